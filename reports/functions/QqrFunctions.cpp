#include "QRepFunctions.h"

namespace pelorn::reports::functions {

void RegisterQqrFunctions() {}

}  // namespace pelorn::reports::functions
