#pragma once

#include "reports/data/QRepTypes.h"

// The control reports of invoicing and the warehouse: the record checks of
// the data module run over every issued and received document, price-list
// item, order and stock operation with their items, their messages listed
// (2820, 2920, 3020, 3120, 3320), and the missing numbers of one document
// series (2821, 2921, 3121, 3321).
namespace pelorn::reports::invoicing {

inline constexpr int kIssuedDocCheckType = 2820;
inline constexpr int kIssuedDocMissingNumbersType = 2821;
inline constexpr int kReceivedDocCheckType = 2920;
inline constexpr int kReceivedDocMissingNumbersType = 2921;
inline constexpr int kCenikCheckType = 3020;
inline constexpr int kObjCheckType = 3120;
inline constexpr int kObjMissingNumbersType = 3121;
inline constexpr int kSklOperCheckType = 3320;
inline constexpr int kSklOperMissingNumbersType = 3321;

// The check reports: every row of the data module's header table (and each
// header's items) is checked whatever the window's filter, one row of the
// check table per message ("Ch" an error, "V" a warning). A header row
// carries the document, its date, series, variable symbol, partner, text
// and total; an item row the series and number run together, no date, the
// item's text and total; a price-list row the item code as FirmaNazev and
// the item's name as Text. The series selected in the window's tree and the
// record selection narrow the rows shown, not the rows checked. The tables
// get back their filters and current rows afterwards; a stopped walk marks
// the report incomplete.
bool PrepareIssuedDocCheck(TrppInfo& info);
bool PrepareReceivedDocCheck(TrppInfo& info);
bool PrepareCenikCheck(TrppInfo& info);
bool PrepareObjCheck(TrppInfo& info);
bool PrepareSklOperCheck(TrppInfo& info);

// The missing numbers of the series the user picks among the series of the
// report's agenda ("VF", "PF", "O", "SO"); false when none is picked
// (nothing made) and after a stopped walk (nothing printed).
bool PrepareIssuedDocMissingNumbers(TrppInfo& info);
bool PrepareReceivedDocMissingNumbers(TrppInfo& info);
bool PrepareObjMissingNumbers(TrppInfo& info);
bool PrepareSklOperMissingNumbers(TrppInfo& info);

}  // namespace pelorn::reports::invoicing
