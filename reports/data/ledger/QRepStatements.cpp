#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

void RegisterStatementReports() {}

}  // namespace pelorn::reports::ledger
