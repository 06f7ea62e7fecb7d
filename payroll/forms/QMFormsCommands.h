#pragma once

#include <QString>

namespace pelorn {
class TExIniFile;
}
namespace pelorn::shell {
class TfmAbs;
}

namespace pelorn::payroll {

// Opens the window "Funkce" or brings it to the front (restored when
// minimised): true when it existed. Nothing without the payroll data
// module; a window refused for the user's rights (its message shown) is not
// made.
bool ShowMFunkceForm();
// The same for "Docházka".
bool ShowMDochForm();
// The same for the registers of insurers, employee categories, the
// planning calendar, notes and coins, kinds of piece work, component
// types, workplaces, family states, tariff classes and education levels.
bool ShowMPojistForm();
bool ShowMOdvodyForm();
bool ShowMPlankalForm();
bool ShowMPlatidlForm();
bool ShowMPraceForm();
bool ShowMSkladbyForm();
bool ShowMPracovForm();
bool ShowMStavForm();
bool ShowMTridyForm();
bool ShowMVzdelForm();
// The same for "Měsíční mzdy"; while a new wage is being entered and the
// window is not open, the information box "Nelze otevřít formulář mezd, ..."
// instead and no window (false).
bool ShowMMzdyForm();
// The same for "Personalistika".
bool ShowMZamestForm();
// The same for the wizards "Zpracování průměrného výdělku" and
// "Zpracování průměrů pro nemocenské dávky", started again at their first
// page.
bool ShowMPrumVydelekForm();
bool ShowMPrumNemForm();

// The payroll's link of the chain of the modules' window dispatchers: the
// window of the class (compared without regard to case) among the
// registers and agendas reached by name, opened first when Open is set;
// nullptr for a class of no payroll window so reached ("TfmMDoch" and the
// wizards are not), which the chain hands on.
shell::TfmAbs* DispatchMForm(const QString& className, bool open);
// Recreates, with a company open, the payroll windows that the section
// "StartUp" of the main window's settings lists as open at the last exit,
// in their fixed order.
void RestoreMForms(const TExIniFile& ini);
// Whether the monthly wages window is open (the period closing asks).
bool IsMMzdyFormOpen();

// The main-window commands of the payroll windows built so far, each by its
// declaration (PayrollAgendas), the dispatcher and the payroll pages of the
// company settings: registered at start-up, taken back at the end.
void RegisterPayrollFormsCommands();
void UnregisterPayrollFormsCommands();

}  // namespace pelorn::payroll
