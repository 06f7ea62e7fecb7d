#pragma once

#include <functional>
#include <vector>

namespace pelorn {
class TExIniFile;
}
namespace pelorn::data {
struct TAgendaDef;
}
namespace pelorn::shell {
class TfmAbs;
}

// The ledger's register windows in the program: their main-window commands,
// their entries in the ledger's window dispatcher and their return at
// start-up, all driven by their declarations (LedgerAgendas).
namespace pelorn::ledger {

// A register window as the program knows it: its declaration, its opener
// (true when the window existed and came to front) and the window open
// now, if any.
struct TLRegisterWindow {
    const data::TAgendaDef* Agenda;  // not owned; LedgerAgendas
    std::function<bool()> Open;
    std::function<shell::TfmAbs*()> Window;
    std::function<void(const TExIniFile& ini)> Restore;
};
// Every register window of the ledger, in the order of LedgerAgendas.
const std::vector<TLRegisterWindow>& LedgerRegisterWindows();

// Registers each declared register's menu command and opener with the rule
// of its declaration (shell::RegisterAgendaCommand) and makes the register
// classes known to the ledger's dispatcher. Called once by the program's
// start-up, after the data modules exist.
void RegisterLedgerRegisterCommands();

// Recreates the registers that were open at the last exit (section
// "StartUp" of the user's settings) whose declaration asks for it and whose
// kinds of bookkeeping the open company keeps; nothing without a company.
void ReopenLFormsAtStartUp(const TExIniFile& ini);

}  // namespace pelorn::ledger
