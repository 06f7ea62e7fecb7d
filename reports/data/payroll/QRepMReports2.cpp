/*
 * Ties a second group of payroll report numbers, covering coin breakdowns, employee lists and
 * payroll listings, to their preparing routines. Numbers with a routine to themselves are entered
 * directly. Neighbouring numbers that share one are entered in a loop, and the number travels
 * along as an argument.
 */
#include "reports/data/payroll/QRepMReports2.h"

#include "reports/data/QRepTypes.h"
#include "reports/data/payroll/QRepMCoins.h"
#include "reports/data/payroll/QRepMDetails.h"
#include "reports/data/payroll/QRepMEmployees.h"
#include "reports/data/payroll/QRepMSummaries.h"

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
    // Capturing by reference would leave the six entries pointing at a dead loop variable; the
    // copy keeps 4100 to 4105 apart when they run later.
    for (int type = 4100; type <= 4105; ++type)
        types.Add(type, [type](TrppInfo& info) { return PrepareEmployeeDetailReport(info, type); });
    types.Add(4106, PrepareInsurerChangesReport);
    types.Add(4127, PrepareEmployeesWithoutWageReport);
    for (int type = 4222; type <= 4225; ++type)
        types.Add(type, [type](TrppInfo& info) { return PrepareAbsencesReport(info, type); });
    types.Add(4255, PrepareNonTaxableAmountsReport);
    for (int type = 4301; type <= 4305; ++type)
        types.Add(type, [type](TrppInfo& info) { return PreparePieceWorkReport(info, type); });
    // Both entries run the same routine and differ only in the letter: Z for 4234, S for 4235.
    types.Add(4234, [](TrppInfo& info) { return PrepareWageTaxKindReport(info, QStringLiteral("Z")); });
    types.Add(4235, [](TrppInfo& info) { return PrepareWageTaxKindReport(info, QStringLiteral("S")); });
    types.Add(4236, PrepareWagesByInsurerReport);
    types.Add(4239, PrepareInsurerCountsReport);
    types.Add(4241, PrepareDuplicateWagesReport);
    types.Add(4202, PrepareWageAveragesReport);
    types.Add(4219, PrepareWorkedTimeReport);
    types.Add(4260, PreparePensionYearReport);
}

}  // namespace pelorn::reports::wages
