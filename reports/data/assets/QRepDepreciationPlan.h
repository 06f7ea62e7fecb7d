#pragma once

#include "reports/data/QRepTypes.h"

namespace pelorn::dataset {
class TDataSet;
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

}  // namespace pelorn::reports::assets
