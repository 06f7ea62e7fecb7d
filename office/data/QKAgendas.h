#pragma once

#include "data/QAgendas.h"

#include <vector>

namespace pelorn {
class TFTable;
}

namespace pelorn::office {

class TdmK;

// One agenda window of the office module: its declaration and the tables of
// the module whose changes its access entity guards.
struct TKAgenda {
    data::TAgendaDef Def;
    std::vector<TFTable TdmK::*> Tables;
};

// The module's windows, each declared once: the vehicle log, the
// consumption records, the mail book, the official forms and the five
// registers (vehicles, routes, consumption types, mail types, consignment
// kinds).
const std::vector<TKAgenda>& OfficeAgendas();
// The declaration of a window class of the module; a class not declared is
// a programming error.
const data::TAgendaDef& OfficeAgenda(const char* formClass);

}  // namespace pelorn::office
