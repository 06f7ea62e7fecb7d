// The libFuzzer entry of one target; PELORN_FUZZ_FUNCTION names it.
#include "targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return pelorn::fuzz::PELORN_FUZZ_FUNCTION(data, size);
}
