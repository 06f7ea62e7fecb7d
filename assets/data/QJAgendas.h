#pragma once

#include "data/QAgendas.h"

#include <vector>

namespace pelorn {
class TFTable;
}

namespace pelorn::assets {

class TdmJ;

// One agenda window of the fixed-assets module: its declaration and the
// tables of the module whose changes its access entity guards.
struct TJAgenda {
    data::TAgendaDef Def;
    std::vector<TFTable TdmJ::*> Tables;
};

// The module's windows, each declared once: the asset cards with their four
// detail tables, the small assets, the leased assets with their payment
// calendar and tax costs, and the classification register.
const std::vector<TJAgenda>& AssetAgendas();
// The declaration of a window class of the module; a class not declared is
// a programming error.
const data::TAgendaDef& AssetAgenda(const char* formClass);

}  // namespace pelorn::assets
