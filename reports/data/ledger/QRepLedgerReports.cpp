/*
 * Enters the ledger's report routines by calling each group's registration in turn; the static
 * flag, set before the first group, makes a second call return at once.
 */
#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

void RegisterLedgerReportTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterGeneralLedgerReports();
    RegisterJournalReports();
    RegisterTrialBalanceReports();
    RegisterAccountBookReports();
    RegisterStatementReports();
    RegisterChartBalanceReports();
    RegisterSubledgerReports();
    RegisterStatementAccountReports();
}

}  // namespace pelorn::reports::ledger
