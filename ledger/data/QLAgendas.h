#pragma once

#include "data/QAgendas.h"

#include <vector>

namespace pelorn {
class TFTable;
}

namespace pelorn::ledger {

class TdmL;

// One agenda window of the ledger: its declaration and the tables of the
// ledger data module whose changes its access entity guards.
struct TLAgenda {
    data::TAgendaDef Def;
    std::vector<TFTable TdmL::*> Tables;
};

// The ledger's register windows, each declared once: the series, the chart
// of accounts, kinds, VAT types, currencies with their rates, the
// cash-journal columns, the address book with the partner's accounts,
// addresses and persons, centres, activities, jobs, texts and account
// classes, and the rows of the financial statements. The chart of
// accounts, the account classes and the statements serve double-entry
// books, the columns the others; the texts register is not reopened at the
// next start.
const std::vector<TLAgenda>& LedgerAgendas();
// The declaration of a ledger window class; a class not declared is a
// programming error.
const data::TAgendaDef& LedgerAgenda(const char* formClass);

}  // namespace pelorn::ledger
