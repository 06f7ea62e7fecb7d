#pragma once

#include "reports/data/QRepTypes.h"

// The reports of the price-list window ("fmSCenik"): the price list, the
// items in stock and below their minimum, the price list with each item's
// movements, and price-list labels. The lists are narrowed to the warehouse
// selected in the window's tree and to the record selection, and ordered by
// warehouse and item.
namespace pelorn::reports::invoicing {

inline constexpr int kCenikListType = 3000;
inline constexpr int kCenikMovementsByDateType = 3001;
inline constexpr int kCenikInStockType = 3002;
inline constexpr int kCenikBelowMinimumType = 3003;
inline constexpr int kCenikMovementsByTypeType = 3004;
inline constexpr int kCenikLabelsType = 3005;

// 3000: every row of SCENIK.
bool PrepareCenikList(TrppInfo& info);
// 3002: the items with a quantity above zero.
bool PrepareCenikInStock(TrppInfo& info);
// 3003: the items whose quantity is strictly below their minimum plus their
// reservation (no reservation counts as none; no minimum lists nothing).
bool PrepareCenikBelowMinimum(TrppInfo& info);
// 3001, 3004: the price list as master and, as the main dataset, the
// movements (SPOHYBY) of the master's current item and warehouse in the
// run's period (each bound only when set), ordered by date and document
// (3001) or by movement type (3004). The detail is named SourceName + "P"
// and reopened for every master row.
bool PrepareCenikMovementsByDate(TrppInfo& info);
bool PrepareCenikMovementsByType(TrppInfo& info);
// 3005: every column of the selected price-list rows as labels, the empty
// labels asked for first (the labels question of the issued documents).
bool PrepareCenikLabels(TrppInfo& info);

}  // namespace pelorn::reports::invoicing
