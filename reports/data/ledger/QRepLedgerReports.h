#pragma once

// The ledger's report types and their data-preparation routines.
// RegisterLedgerReportTypes enters every routine under its numbers; it is
// called once at start, and a second call adds nothing.
namespace pelorn::reports::ledger {

void RegisterLedgerReportTypes();

// Each group of routines enters its own types.
void RegisterGeneralLedgerReports();     // 2431
void RegisterJournalReports();           // 2430, 2433, 2434, 2437
void RegisterTrialBalanceReports();      // 2435, 2436, 2438
void RegisterAccountBookReports();       // 2432, 2439
void RegisterStatementReports();         // 10300 to 10307
void RegisterChartBalanceReports();      // 10200 to 10202, 10204, 10205
void RegisterSubledgerReports();         // 10400, 10401
void RegisterStatementAccountReports();  // 10203

}  // namespace pelorn::reports::ledger
