#pragma once

// The program's modules made known to the shell once the main window
// exists: their main-window commands, their window dispatchers and the
// services that windows of one module ask of another (the check-results
// list, the colour dialogs, the program settings, data maintenance).

namespace pelorn::shell {

class TfmMain;

void InstallModuleServices(TfmMain& main);
// Takes back what InstallModuleServices installed (before the main window
// and the data modules go).
void UninstallModuleServices();

}  // namespace pelorn::shell
