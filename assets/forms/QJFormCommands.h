#pragma once

namespace pelorn {
class TExIniFile;
}

namespace pelorn::assets {

// Makes the fixed-assets windows available: the commands of the two
// registers ("miJKlasifikace" from its declaration, "miJOdpSazby"), the
// module's window dispatcher (the two register classes, found or opened by
// their names), the window hooks the asset rules ask (a family window found
// by its class through the module dispatchers, its dialog the data window's
// discrepancy dialog) and the page "Majetek" of the company settings.
// Called once by the program's start-up.
void RegisterAssetFormCommands();
// Takes back the dispatcher and the hooks of RegisterAssetFormCommands.
void UnregisterAssetFormCommands();

// Recreates the module's windows that were open at the last exit (section
// "StartUp" of the user's settings) whose declaration asks for it and whose
// kinds of bookkeeping the open company keeps; nothing without a company.
void ReopenJFormsAtStartUp(const TExIniFile& ini);

}  // namespace pelorn::assets
