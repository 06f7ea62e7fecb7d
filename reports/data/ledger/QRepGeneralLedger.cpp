#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

void RegisterGeneralLedgerReports() {}

}  // namespace pelorn::reports::ledger
