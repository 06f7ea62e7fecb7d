#include "assets/forms/QJFormCommands.h"

#include "assets/data/QJAgendas.h"
#include "assets/data/QJWindowHooks.h"
#include "assets/forms/QFJKlasifikace.h"
#include "assets/forms/QFJOdpSazby.h"
#include "assets/forms/QFJParametry.h"
#include "shell/framework/QFAbsMdiData.h"
#include "shell/framework/QFDiscrepancies.h"
#include "shell/framework/QFormServices.h"
#include "shell/framework/QMainCommandRegistry.h"

namespace pelorn::assets {

namespace {

using namespace Qt::Literals::StringLiterals;

// The asset rules' view of the family windows: a window is open when a
// module's dispatcher finds it by its class, and its dialog is the data
// window's discrepancy dialog.
class TAssetWindows : public TAssetWindowHooks {
public:
    bool WindowExists(TAssetWindow window) override { return Window(window) != nullptr; }
    bool ShowDiscrepancies(TAssetWindow window, const QString& caption, const data::TCheckList& errors,
                           const data::TCheckList& warnings) override
    {
        return shell::ShowDiscrepanciesMdi(Window(window), caption, errors, warnings);
    }

private:
    static shell::TfmAbsMdiData* Window(TAssetWindow window)
    {
        const QString className = window == TAssetWindow::Majetek   ? u"TfmJMajetek"_s
                                  : window == TAssetWindow::DrobMaj ? u"TfmJDrobMaj"_s
                                                                    : u"TfmJLeasMaj"_s;
        return dynamic_cast<shell::TfmAbsMdiData*>(shell::FindModuleFormByClassName(className, false));
    }
};

}  // namespace

void RegisterAssetFormCommands()
{
    shell::RegisterAgendaCommand(AssetAgenda("TfmJKlasifikace"), [] { ShowJKlasifikaceForm(); });
    shell::RegisterAgendaCommand(OdpSazbyAgenda(), [] { ShowJOdpSazbyForm(); });
    static TAssetWindows windows;
    SetAssetWindowHooks(&windows);
    RegisterJParametryPage();
}

}  // namespace pelorn::assets
