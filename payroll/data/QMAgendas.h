#pragma once

#include "data/QAgendas.h"

#include <vector>

namespace pelorn {
class TFTable;
}

namespace pelorn::payroll {

class TdmM;

// One agenda window of the payroll module: its declaration and the tables
// of the module whose changes its access entity guards.
struct TMAgenda {
    data::TAgendaDef Def;
    std::vector<TFTable TdmM::*> Tables;
};

// The module's windows, each declared once: the employees with their detail
// tables, the monthly wages with theirs, and the registers (insurers,
// employee categories, component types, kinds of piece work, family
// states, workplaces, job functions, education levels, tariff classes, the
// planning calendar, notes and coins, attendance).
const std::vector<TMAgenda>& PayrollAgendas();
// The declaration of a window class of the module; a class not declared is
// a programming error.
const data::TAgendaDef& PayrollAgenda(const char* formClass);

}  // namespace pelorn::payroll
