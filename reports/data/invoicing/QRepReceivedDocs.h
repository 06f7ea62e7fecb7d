#pragma once

#include "reports/data/QRepTypes.h"

// The reports of the received-invoices window ("fmSPrijateDokl"): the
// printed received document (without and with its posting lines) and the
// list of received documents, over the series of the received-invoices
// agenda ("PF" in LDOKLADY).
namespace pelorn::reports::invoicing {

inline constexpr int kReceivedInvoiceType = 2900;
inline constexpr int kReceivedDocListType = 2901;
inline constexpr int kReceivedInvoicePostingType = 2902;

// 2900, 2902: SPFH with its series row and the memo texts above
// ("Poznamka_1") and below ("Poznamka_2") the items, in the window's index
// order (none without an active index).
bool PrepareReceivedInvoicePrint(TrppInfo& info);
// 2901: the same rows ordered by the document's designation.
bool PrepareReceivedDocList(TrppInfo& info);

}  // namespace pelorn::reports::invoicing
