#pragma once

namespace pelorn::payroll {

// Opens the window "Funkce" or brings it to the front (restored when
// minimised): true when it existed. Nothing without the payroll data
// module; a window refused for the user's rights (its message shown) is not
// made.
bool ShowMFunkceForm();
// The same for "Docházka".
bool ShowMDochForm();

// The main-window commands of the payroll windows built so far, each by its
// declaration (PayrollAgendas): registered at start-up, taken back at the end.
void RegisterPayrollFormsCommands();
void UnregisterPayrollFormsCommands();

}  // namespace pelorn::payroll
