#pragma once

namespace pelorn::reports::wages {

// Registers the report types of the coin breakdown, the employee reports
// and the payroll listings once.
void RegisterPayrollReports2();

}  // namespace pelorn::reports::wages
