#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

void RegisterSubledgerReports() {}

}  // namespace pelorn::reports::ledger
