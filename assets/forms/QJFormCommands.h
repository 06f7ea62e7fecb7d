#pragma once

#include <QString>

namespace pelorn {
class TExIniFile;
}
namespace pelorn::shell {
class TfmAbs;
}

namespace pelorn::assets {

// Makes the fixed-assets windows available: the commands of the agenda
// windows from their declarations, the wizard's two commands
// ("miJZauctovani", "miJPrenosPZ"), the module's window dispatcher, the
// window hooks the asset rules ask (a family window found by its class
// through the module dispatchers, its dialog the data window's discrepancy
// dialog) and the page "Majetek" of the company settings. Called once by
// the program's start-up.
void RegisterAssetsFormsCommands();
// Takes back what RegisterAssetsFormsCommands registered.
void UnregisterAssetsFormsCommands();

// The module's link in the chain of window dispatchers. A class of the
// module's windows (compared without regard to case): Found is true, and
// with Show the window is brought to front or created (Opened: it existed
// before); the answer is the window, null when it is not open. Any other
// class is handed on to the ledger's dispatcher, which asks the other
// modules in the program's order (the payroll's among them); Found and
// Opened are then theirs.
shell::TfmAbs* OpenJFormByClassName(const QString& className, bool& opened, bool show, bool& found);

// Recreates the module's windows that were open at the last exit (section
// "StartUp" of the user's settings), in the order rates, classification,
// long-term, small and leased assets, each only when its declaration asks
// for it and the open company keeps its kind of books; nothing without an
// open company. The wizard is not restored.
void RestoreJForms(const TExIniFile& ini);

}  // namespace pelorn::assets
