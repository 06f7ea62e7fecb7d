#pragma once

#include <QString>

namespace pelorn {
class TExIniFile;
}
namespace pelorn::shell {
class TfmAbs;
}

// The office module's windows in the program: their openers' commands, the
// module's link in the chain of window dispatchers and their return at
// start-up.
namespace pelorn::office {

// Registers the module's windows: each window's menu command and opener
// with the rule of its declaration (shell::RegisterAgendaCommand), and the
// module's window dispatcher. The program's start-up calls it once.
void RegisterOfficeKFormsCommands();
// Takes them back.
void UnregisterOfficeKFormsCommands();

// The office window of the class name, compared without regard to case in
// the order TfmKAuta, TfmKTypySpotreb, TfmKcesty, TfmKTypyPosty,
// TfmKZasilky. On a match Handled is set; with Open the window is opened
// or brought to front (Existed tells whether it was open), and the result
// is the window, or nullptr when it is not open and was not opened. Any
// other name is the ledger's dispatcher's question, and its answer is the
// result (Handled then tells whether some module found the window).
shell::TfmAbs* OpenKFormByClassName(const QString& className, bool& existed, bool open, bool& handled);

// Recreates the module's windows open at the last exit (section "StartUp"
// of the user's INI) in the order vehicles, vehicle log, consumption types,
// consumption records, routes, mail types, consignment kinds, mail book;
// each only while a company is open, each timed under its class name.
void RestoreKFormsAtStartUp(const TExIniFile& ini);

}  // namespace pelorn::office
