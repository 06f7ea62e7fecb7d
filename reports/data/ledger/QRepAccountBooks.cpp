#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

void RegisterAccountBookReports() {}

}  // namespace pelorn::reports::ledger
