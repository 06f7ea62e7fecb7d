#pragma once

#include "data/QAgendas.h"

#include <vector>

namespace pelorn {
class TFTable;
}

namespace pelorn::documents {

class TdmC;

// One agenda window of the documents module: its declaration and the tables
// of the module whose changes its access entity guards.
struct TCAgenda {
    data::TAgendaDef Def;
    std::vector<TFTable TdmC::*> Tables;
};

// The module's windows, each declared once: the cash book, the bank
// statements, the internal documents, the payment orders (each a header
// with its items), the receivables and payables with their payments rows,
// the journal and the closing operations of single-entry books.
const std::vector<TCAgenda>& DocumentAgendas();
// The declaration of a window class of the module; a class not declared is
// a programming error.
const data::TAgendaDef& DocumentAgenda(const char* formClass);

}  // namespace pelorn::documents
