#pragma once

#include "reports/data/QRepTypes.h"

// The reports of the journal window over the journal itself: the journal
// with the names of its series, kinds, columns and partners, the record
// checks of every line, the lines without a source document and the
// numbers missing in a series.
namespace pelorn::reports::documents {

inline constexpr int kJournalByDateType = 2402;
inline constexpr int kJournalByColumnType = 2411;
inline constexpr int kJournalCheckType = 2420;
inline constexpr int kJournalWithoutSourceType = 2421;
inline constexpr int kJournalMissingNumbersType = 2422;

// 2402 (by date and document) and 2411 (by column, kind, date and
// document): the journal lines of the series selected in the journal
// window and of the record selection with every column of their series
// (LDOKLADY), kind (LDRUHY), column (LSLOUPCE) and partner (LADRESY) that
// the line lacks; a name already there comes prefixed with "Rada", "Druh",
// "Sloupec" or "Adr" (the series' Nazev, then DruhNazev, SloupecNazev,
// AdrNazev).
bool PrepareJournalByDateReport(TrppInfo& info);
bool PrepareJournalByColumnReport(TrppInfo& info);
// 2420: the record checks of the journal lines (errors, then warnings) as
// the check table lists them: Datum = KdyUcPripad, the partner's name from
// the address book, Castka = Celkem.
bool PrepareJournalCheckReport(TrppInfo& info);
// 2421: Doklad, KdyUcPripad, Druh, Text, Firma, Celkem and Chyba "Doklad
// neexistuje v prvotní evidenci" of every line of the series and selection
// with no bank item (series, number, key), cash document or internal
// document (series, number) behind it; in double-entry books a receivable or
// payable of that series and number is a source too. By date and document.
bool PrepareJournalWithoutSourceReport(TrppInfo& info);
// 2422: the numbers missing in one series of the cash book, bank or
// internal documents (in double-entry books also of the receivables,
// payables and invoices) as the journal lines show them.
bool PrepareJournalMissingNumbersReport(TrppInfo& info);

}  // namespace pelorn::reports::documents
