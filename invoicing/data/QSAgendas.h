#pragma once

#include "data/QAgendas.h"

#include <vector>

namespace pelorn {
class TFTable;
}

namespace pelorn::invoicing {

class TdmS;

// One agenda window of the invoicing half of the invoicing and warehouse
// module: its declaration and the tables of the module whose changes its
// access entity guards. The warehouse half declares its own
// (warehouse::WarehouseAgendas).
struct TSInvoicingAgenda {
    data::TAgendaDef Def;
    std::vector<TFTable TdmS::*> Tables;
};

// The received and the issued invoices (a header with its items), the
// Intrastat records and goods codes, and the e-shop's producers and
// departments.
const std::vector<TSInvoicingAgenda>& InvoicingAgendas();
// The declaration of a window class of the invoicing half; a class not
// declared is a programming error.
const data::TAgendaDef& InvoicingAgenda(const char* formClass);

}  // namespace pelorn::invoicing
