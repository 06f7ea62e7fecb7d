#pragma once

// What every fuzz target needs before its first input.
namespace pelorn::fuzz {

// Once per process: an application object (a few readers ask for its name
// or events), message boxes answered at once by their default button and a
// private program folder.
void Prepare();

}  // namespace pelorn::fuzz
