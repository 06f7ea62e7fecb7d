#include "QRepFunctions.h"

namespace pelorn::reports::functions {

void RegisterQqrKFunctions() {}

}  // namespace pelorn::reports::functions
