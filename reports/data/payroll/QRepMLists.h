#pragma once

#include "reports/data/QRepTypes.h"

// The wage lists and wage sheets: the monthly wages of the selection, alone
// (4201; 4220 the wages with unpaid-leave days, 4221 with an unpaid-leave
// premium, both ordered by period first) or each with the rows of one
// detail register as the report's main dataset (4211 piece work, 4212
// supplements, 4213 compensations, 4214 wage components, 4215 non-taxable
// amounts, 4216 deductions, 4217 absences, 4218 benefits; 4300 piece work
// by date under the wages by period and employee). The wages follow the
// order of the wages window, the details that of their window.
namespace pelorn::reports::wages {

bool PrepareWageListReport(TrppInfo& info);             // 4201
bool PrepareWageNVDaysReport(TrppInfo& info);           // 4220
bool PrepareWageNVAmountReport(TrppInfo& info);         // 4221
bool PrepareWagePieceWorkByDateReport(TrppInfo& info);  // 4300
// 4211 to 4218: the detail register of the type.
bool PrepareWageDetailReport(TrppInfo& info, int type);

}  // namespace pelorn::reports::wages
