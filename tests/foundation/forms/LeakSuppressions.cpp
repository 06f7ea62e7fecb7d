// Leaks inside the system libraries under Qt's font and desktop support that
// the program does not own; the same list as tests/lsan.supp, built into this
// test program so that it holds however the tests are started.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n";
}
