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
inline constexpr int kIssuedDocFirmaLabelsType = 2810;
inline constexpr int kIssuedDocHeaderLabelsType = 2811;
inline constexpr int kIssuedDocPrijemceLabelsType = 2812;
inline constexpr int kIssuedDocRecyclingType = 2813;

// 2800: SVFH with its series row, ordered by series, issue date and number.
bool PrepareIssuedDocList(TrppInfo& info);
// 2801-2803: SVFH with its series row, the memo texts above ("Poznamka_1")
// and below ("Poznamka_2") the items and the partner's
// address-book row, in the window's index order. One document offers the
// partner's e-mail (EmailAddress), several "@".
bool PrepareIssuedInvoicePrint(TrppInfo& info);
// 2810 (the partner's address), 2812 (the recipient's): label rows
// DoklSRada, Radek1 (name), Radek2 (department), Radek3 (contact), Radek4
// (street), Radek5 (postcode, place and country joined by single blanks,
// an empty part left out). 2811: every column of SVFH in the window's index
// order, of documents whose own agenda is "VF". Unless the template is
// being designed, the labels to leave empty come first; a cancelled
// question gives false and makes nothing.
bool PrepareIssuedDocFirmaLabels(TrppInfo& info);
bool PrepareIssuedDocHeaderLabels(TrppInfo& info);
bool PrepareIssuedDocPrijemceLabels(TrppInfo& info);
// 2813: the items with a recycling fee (any but zero) with their header and
// the price list's recycling text, ordered by that text, issue date and
// document.
bool PrepareIssuedDocRecyclingItems(TrppInfo& info);

}  // namespace pelorn::reports::invoicing
