#pragma once

namespace pelorn::reports::wages {

// Registers the report types of the coin breakdown and the employee
// reports once.
void RegisterPayrollReports2();

}  // namespace pelorn::reports::wages
