#pragma once

#include "reports/data/QRepTypes.h"

#include <QString>

namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::db {
class Database;
}

// The depreciation plan of the long-term assets (5018 all, 5019 in use,
// 5020 discarded): under each asset of the list its plan year by year, the
// appreciation included in the price, the tax and the accounting values
// and their differences.
namespace pelorn::reports::assets {

// The plan table of the work database (one row per tax depreciation,
// accounting depreciation and appreciation row of every asset, whatever
// the report's selection) and over it the run's main dataset: the years of
// the current asset of Assets, the amounts and rates summed exactly in
// hundredths, the prices and residual values averaged. A stopped walk
// marks the report incomplete. False when the plan query cannot be made or
// does not open.
bool AddDepreciationPlan(TrppInfo& info, dataset::TDataSet& assets);

// The plan table of the work database (InvCislo, Rok and the thirteen value
// columns as money) and its filling: one row per tax depreciation,
// accounting depreciation and appreciation row of every asset of the
// fixed-assets module, whatever its tables' filters, the prices calculated
// as the module calculates them; a step an asset in the order of the
// inventory numbers. False when the walk was stopped (the rows written so
// far stay) or the module is not open.
void CreateDepreciationPlanTable(db::Database& work, const QString& tableName);
bool FillDepreciationPlanTable(db::Database& work, const QString& tableName);

}  // namespace pelorn::reports::assets
