/*
 * Registers the function units of all program areas once per process; a static flag turns repeated
 * calls into no-ops.
 */
#include "QRepFunctions.h"

namespace pelorn::reports::functions {

void RegisterProgramReportFunctions()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterQqrJFunctions();
    RegisterQqrKFunctions();
    RegisterQqrFunctions();
    RegisterQqrMFunctions();
    RegisterQqrMNDFunctions();
    RegisterQqrSFunctions();
    RegisterQqrFunctionsUctFy();
}

}  // namespace pelorn::reports::functions
