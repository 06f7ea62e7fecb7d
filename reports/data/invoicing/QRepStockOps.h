#pragma once

#include "reports/data/QRepTypes.h"

// The reports of the stock-operations window ("fmSklOper"): the operations
// in the window's order (3300) and the operations with their items (3301).
namespace pelorn::reports::invoicing {

inline constexpr int kSklOperByIndexType = 3300;
inline constexpr int kSklOperWithItemsType = 3301;

// 3300: SKLOPERH with its series row ("Nazev" the series' name follows as
// its own column), the series of the window's tree and the record
// selection, in the window's index order.
bool PrepareSklOperByIndex(TrppInfo& info);
// 3301: the same headers by series, date and number as the master; the
// main dataset their items (SKLOPERP with the price-list row of each item,
// empty where the item has none), reopened for every header. The record
// selection does not apply to the items.
bool PrepareSklOperWithItems(TrppInfo& info);

}  // namespace pelorn::reports::invoicing
