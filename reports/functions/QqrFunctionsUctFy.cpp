#include "QRepFunctions.h"

namespace pelorn::reports::functions {

void RegisterQqrFunctionsUctFy() {}

}  // namespace pelorn::reports::functions
