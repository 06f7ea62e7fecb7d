#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

void RegisterStatementAccountReports() {}

}  // namespace pelorn::reports::ledger
