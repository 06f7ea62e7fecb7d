#include "QRepFunctions.h"

namespace pelorn::reports::functions {

void RegisterQqrJFunctions() {}

}  // namespace pelorn::reports::functions
