#pragma once

// The report types of single-entry books: the money journal and what is
// read from it. RegisterCashJournalReportTypes enters every routine under
// its number; it is called once at start, and a second call adds nothing.
namespace pelorn::reports::cashjournal {

void RegisterCashJournalReportTypes();

}  // namespace pelorn::reports::cashjournal
