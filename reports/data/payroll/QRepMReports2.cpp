#include "reports/data/payroll/QRepMReports2.h"

#include "reports/data/QRepTypes.h"
#include "reports/data/payroll/QRepMCoins.h"
#include "reports/data/payroll/QRepMEmployees.h"

namespace pelorn::reports::wages {

void RegisterPayrollReports2()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TReportTypes& types = TReportTypes::Instance();
    types.Add(4125, PrepareAdvanceCoinBreakdownReport);
    types.Add(4230, PrepareWageAdvanceCoinBreakdownReport);
    types.Add(4231, PrepareWageCashCoinBreakdownReport);
    types.Add(4120, PrepareEmployeeListReport);
    types.Add(4121, PrepareEmployeeListWithDateReport);
    types.Add(4122, PrepareEmployeeRegistrationReport);
    for (int type = 4100; type <= 4105; ++type)
        types.Add(type, [type](TrppInfo& info) { return PrepareEmployeeDetailReport(info, type); });
    types.Add(4106, PrepareInsurerChangesReport);
    types.Add(4127, PrepareEmployeesWithoutWageReport);
}

}  // namespace pelorn::reports::wages
