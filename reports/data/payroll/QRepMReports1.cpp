/*
 * Enters the preparing routine of each report number of this payroll group into the shared
 * TReportTypes instance. A routine takes the run's TrppInfo and reports success as a bool. Two
 * numbers may share one routine, as 4233 and 4242 do, and the wage detail numbers also hand their
 * own number on.
 */
#include "reports/data/payroll/QRepMReports1.h"

#include "reports/data/QRepTypes.h"
#include "reports/data/payroll/QRepMChecks.h"
#include "reports/data/payroll/QRepMInsured.h"
#include "reports/data/payroll/QRepMLists.h"
#include "reports/data/payroll/QRepMPremium.h"
#include "reports/data/payroll/QRepMRecap.h"

namespace pelorn::reports::wages {

void RegisterPayrollReports1()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TReportTypes& types = TReportTypes::Instance();
    types.Add(4200, PrepareCompanyRecapReport);
    types.Add(4233, PrepareCompanyRecapHoursReport);
    types.Add(4242, PrepareCompanyRecapHoursReport);
    types.Add(4232, PrepareEmployeeRecapReport);
    types.Add(4250, PrepareEmployeeYearRecapHoursReport);
    types.Add(4251, PrepareEmployeeYearRecapReport);
    types.Add(4201, PrepareWageListReport);
    types.Add(4220, PrepareWageNVDaysReport);
    types.Add(4221, PrepareWageNVAmountReport);
    // The number is captured by value, so each of the eight entries, 4211 to 4218, still holds its
    // own once the loop variable is gone.
    for (int type = 4211; type <= 4218; ++type)
        types.Add(type, [type](TrppInfo& info) { return PrepareWageDetailReport(info, type); });
    types.Add(4300, PrepareWagePieceWorkByDateReport);
    types.Add(4226, PreparePremiumOverviewReport);
    types.Add(4110, PrepareEmployeeCheckReport);
    types.Add(4240, PrepareWageCheckReport);
    types.Add(4237, PrepareInsuredEmployeesReport);
    types.Add(4238, PrepareInsuredEmployeesLongReport);
}

}  // namespace pelorn::reports::wages
