#pragma once

#include <QString>

namespace pelorn::data {
struct TCheckList;
}

namespace pelorn::assets {

// The three families of asset windows whose discrepancy dialogs the rules
// show: long-term assets (TfmJMajetek), small assets (TfmJDrobMaj) and
// leased assets (TfmJLeasMaj).
enum class TAssetWindow { Majetek, DrobMaj, Leasing };

// What the asset rules ask of the family's window while it is open. The
// windows layer installs it (SetAssetWindowHooks) and takes it out when the
// program ends; with none installed every window counts as closed, and a
// record checked before its post only fills the lists (batch work, imports).
class TAssetWindowHooks {
public:
    virtual ~TAssetWindowHooks() = default;
    virtual bool WindowExists(TAssetWindow window) = 0;
    // Shows the record's errors and warnings in the window's discrepancy
    // dialog under "Nesrovnalosti - <Caption>"; true when the post is to be
    // refused (errors, or a warning the user picked).
    virtual bool ShowDiscrepancies(TAssetWindow window, const QString& caption, const data::TCheckList& errors,
                                   const data::TCheckList& warnings) = 0;
};

// Installs the hooks (not owned; null takes them out); answers the previous ones.
TAssetWindowHooks* SetAssetWindowHooks(TAssetWindowHooks* hooks);
TAssetWindowHooks* AssetWindowHooks();
bool AssetWindowExists(TAssetWindow window);

}  // namespace pelorn::assets
