#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

void RegisterTrialBalanceReports() {}

}  // namespace pelorn::reports::ledger
