#pragma once

// The payroll reports of the wage recapitulations (4200, 4232, 4233, 4242,
// 4250, 4251), the wage lists and sheets (4201, 4211-4218, 4220, 4221,
// 4300), the premium overview (4226) and the lists of the insured
// employees (4237, 4238) and the checks of the payroll data (4110, 4240).
namespace pelorn::reports::wages {

// Registers their routines with the report types; a second call adds
// nothing.
void RegisterPayrollReports1();

}  // namespace pelorn::reports::wages
