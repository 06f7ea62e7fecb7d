#pragma once

#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>

namespace pelorn::db {
class Database;
}

// The inventory state of every price-list item at the end of the report
// period (3220 by item, 3221 by name), as the warehouse values its stock.
namespace pelorn::reports::invoicing {

inline constexpr int kStockStateByItemType = 3220;
inline constexpr int kStockStateByNameType = 3221;

// The work tables of the stock state; they keep their names and are
// rebuilt at every run.
inline constexpr const char* kStockStateTable = "StavSkl";
inline constexpr const char* kStockStateErrorTable = "StavSklE";

// Rebuilds StavSkl (Sklad, PolozkaSkladu, Nazev, SkladovaCena, Mnozstvi,
// Jednotka, Ucet, TypPolozky as the price list has them, CELKEMSKL the
// warehouse's stock value) with one row per warehouse and item with
// movements up to Date, and StavSklE (Datum, Sklad, PolozkaSkladu, Nazev,
// Mnozstvi) with each movement after which an item's quantity is below
// zero, from the warehouse's stock to a date. True when StavSklE is empty.
bool BuildStockStateTables(db::Database& work, const QDate& date);

// 3220, 3221: the state at the end of the period; without an end, at
// today. The header reads "Inventura k :" and that date.
bool PrepareStockStateByItem(TrppInfo& info);
bool PrepareStockStateByName(TrppInfo& info);

}  // namespace pelorn::reports::invoicing
