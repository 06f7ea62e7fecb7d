#pragma once

#include "reports/data/QRepTypes.h"

// The reports of the issued-invoices window ("fmSVydaneDokl"): the list of
// issued documents, the printed issued invoice in its three variants and
// the items carrying a recycling fee. Each routine lists the documents of
// the series of the issued-invoices agenda ("VF" in LDOKLADY), narrowed to
// the series selected in the window's tree and to the record selection.
namespace pelorn::reports::invoicing {

inline constexpr int kIssuedDocListType = 2800;
inline constexpr int kIssuedInvoiceType = 2801;
inline constexpr int kIssuedInvoicePostingType = 2802;
inline constexpr int kIssuedInvoiceSerialType = 2803;
inline constexpr int kIssuedDocRecyclingType = 2813;

// 2800: SVFH with its series row, ordered by series, issue date and number.
bool PrepareIssuedDocList(TrppInfo& info);
// 2801-2803: SVFH with its series row, the memo texts above ("Poznamka_1")
// and below ("Poznamka_2") the items and the partner's
// address-book row, in the window's index order. One document offers the
// partner's e-mail (EmailAddress), several "@".
bool PrepareIssuedInvoicePrint(TrppInfo& info);
// 2813: the items with a recycling fee (any but zero) with their header and
// the price list's recycling text, ordered by that text, issue date and
// document.
bool PrepareIssuedDocRecyclingItems(TrppInfo& info);

}  // namespace pelorn::reports::invoicing
