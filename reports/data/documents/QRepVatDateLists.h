#pragma once

#include "reports/data/QRepTypes.h"

// The documents whose VAT date differs from the date of their accounting
// event, in the kind the user picks in "Rozdíl data DPH a data pro
// zaúčtování" (the day, the month or the year; only documents marked for
// the VAT return). Each dataset is named "PrijVydS"; a cancelled question
// prepares nothing and answers false.
namespace pelorn::reports::documents {

inline constexpr int kCashVatDateType = 2025;
inline constexpr int kBankVatDateType = 2125;
inline constexpr int kIntDoklVatDateType = 2224;
inline constexpr int kPZVatDateType = 2725;

// 2025 and 2224: Doklad, DatumDPH, KdyUcPripad, Text, Firma, Castka and the
// VAT columns of the cash documents (internal documents) and of the items
// of their summary documents, each row with its own dates and VAT columns
// and an item with its document's designation; the documents of the series
// selected in the window and of the record selection; by document and
// date.
bool PrepareCashVatDateReport(TrppInfo& info);
bool PrepareIntDoklVatDateReport(TrppInfo& info);
// 2125: the bank items with the columns of their statement that they lack,
// of the series selected in the bank window and the record selection,
// ordered as the statements' window.
bool PrepareBankVatDateReport(TrppInfo& info);
// 2725: the receivables and payables that are not cancelled, of the series
// selected in the receivables window and the record selection, ordered as
// the receivables' window.
bool PreparePZVatDateReport(TrppInfo& info);

}  // namespace pelorn::reports::documents
