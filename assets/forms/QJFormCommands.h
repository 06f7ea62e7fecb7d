#pragma once

namespace pelorn::assets {

// Makes the fixed-assets windows available: the commands of the two
// registers ("miJKlasifikace" from its declaration, "miJOdpSazby"), the
// window hooks the asset rules ask (a family window found by its class
// through the module dispatchers, its dialog the data window's discrepancy
// dialog) and the page "Majetek" of the company settings. Called once by the program's start-up.
void RegisterAssetFormCommands();

}  // namespace pelorn::assets
