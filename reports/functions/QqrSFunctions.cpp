#include "QRepFunctions.h"

namespace pelorn::reports::functions {

void RegisterQqrSFunctions() {}

}  // namespace pelorn::reports::functions
