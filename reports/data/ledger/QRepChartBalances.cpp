#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

void RegisterChartBalanceReports() {}

}  // namespace pelorn::reports::ledger
