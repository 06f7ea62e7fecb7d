#pragma once

#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>

namespace pelorn::db {
class Database;
}

// The data checks of the fixed assets: the record checks of the data
// module run over every long-term asset with its appreciations and
// depreciation rows (5040), every small asset (5160) and every leased
// asset with its instalments and tax costs (5240), one report row per
// message joined with the record of the asset.
namespace pelorn::reports::assets {

inline constexpr int kAssetCheckType = 5040;
inline constexpr int kSmallAssetCheckType = 5160;
inline constexpr int kLeasingCheckType = 5240;

// The check table: InvCislo, Klic, Datum, TblPolozek (20), TypChyby (2),
// Chyba (150).
void CreateAssetCheckTable(db::Database& work, const QString& tableName);
// One message row; an invalid date is stored as none, the texts whole.
void InsertAssetCheckRow(db::Database& work, const QString& tableName, const QString& invCislo, int klic,
                         const QDate& datum, const QString& tblPolozek, const QString& typChyby, const QString& chyba);

// Every asset's errors ("Ch", Klic -1) and warnings ("V", Klic 0), then
// the errors of its detail rows ("Ch"; Klic the row's key or number, else
// -1; Datum the row's date where it has one). The tables get back their
// filters, links and current rows; a stopped walk marks the report
// incomplete and lists what was found.
bool PrepareAssetCheck(TrppInfo& info);
bool PrepareSmallAssetCheck(TrppInfo& info);
bool PrepareLeasingCheck(TrppInfo& info);

}  // namespace pelorn::reports::assets
