#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

void RegisterJournalReports() {}

}  // namespace pelorn::reports::ledger
