#pragma once

#include "reports/data/QRepTypes.h"

// The reports of the orders window ("fmSObjednavky"), issued and received
// orders together: the order headers in a state (3100-3104), their items
// in a state (3110-3113) and the ordered quantities per stock item (3106).
namespace pelorn::reports::invoicing {

inline constexpr int kObjHListType = 3100;
inline constexpr int kObjHProcessedType = 3101;
inline constexpr int kObjHUnprocessedType = 3102;
inline constexpr int kObjHPartlyProcessedType = 3103;
inline constexpr int kObjHByIndexType = 3104;
inline constexpr int kObjPItemTotalsType = 3106;
inline constexpr int kObjPListType = 3110;
inline constexpr int kObjPProcessedType = 3111;
inline constexpr int kObjPUnprocessedType = 3112;
inline constexpr int kObjPPartlyProcessedType = 3113;

// 3100-3104: SOBJH with its memo texts ("Poznamka_1" above, "Poznamka_2"
// below the items), its series row and the partner's address-book row; 3101-3103 only the orders in the
// state "V", "N" or "C"; ordered by series, date and number, 3104 in the
// window's index order. One order offers the partner's e-mail, several
// "@".
bool PrepareObjHList(TrppInfo& info);
bool PrepareObjHProcessed(TrppInfo& info);
bool PrepareObjHUnprocessed(TrppInfo& info);
bool PrepareObjHPartlyProcessed(TrppInfo& info);
bool PrepareObjHByIndex(TrppInfo& info);
// 3110-3113: SOBJP with its series row and its order header; 3111-3113
// only the items in the state "V", "N" or "C".
bool PrepareObjPList(TrppInfo& info);
bool PrepareObjPProcessed(TrppInfo& info);
bool PrepareObjPUnprocessed(TrppInfo& info);
bool PrepareObjPPartlyProcessed(TrppInfo& info);
// 3106: Sklad, PolozkaSkladu, Text, Jednotka and SumMnozstvi, the quantity
// ordered over the selected orders' items that name a warehouse and an
// item; one row per item, text and unit. No navigation condition.
bool PrepareObjPItemTotals(TrppInfo& info);

}  // namespace pelorn::reports::invoicing
