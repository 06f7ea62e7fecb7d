#include "assets/forms/QJFormCommands.h"

#include "assets/data/DataModJ.h"
#include "assets/data/QJAgendas.h"
#include "assets/data/QJWindowHooks.h"
#include "assets/forms/QFJDrobMaj.h"
#include "assets/forms/QFJKlasifikace.h"
#include "assets/forms/QFJLeasMaj.h"
#include "assets/forms/QFJMajetek.h"
#include "assets/forms/QFJOdpSazby.h"
#include "assets/forms/QFJParametry.h"
#include "assets/forms/QFJZauctPruv.h"
#include "data/QBoUser.h"
#include "foundation/FExIniFiles.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLFormServices.h"
#include "framework/QFAbsMdiData.h"
#include "framework/QFDiscrepancies.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <functional>
#include <utility>
#include <vector>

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

// A window of the module as the program knows it: its declaration, its
// opener, the window open now and its return at start-up.
struct TJWindow {
    const data::TAgendaDef& Agenda;
    std::function<bool()> Open;
    std::function<shell::TfmAbs*()> Current;
    std::function<void(const TExIniFile&)> Restore;
};

template <class T>
TJWindow Bind(const data::TAgendaDef& agenda, bool (*opener)(), QPointer<T>& form)
{
    return {agenda, opener, [&form]() -> shell::TfmAbs* { return form.data(); },
            // A window refused for missing rights is skipped by the restore.
            [&form](const TExIniFile& ini) { shell::RestoreStartupForm(ini, form, true); }};
}

// The module's windows in the order of their return at start-up: the
// rates, the classification, then the long-term, small and leased assets.
const std::vector<TJWindow>& JWindows()
{
    static const std::vector<TJWindow> windows = {
        Bind(OdpSazbyAgenda(), &ShowJOdpSazbyForm, fmJOdpSazby),
        Bind(AssetAgenda("TfmJKlasifikace"), &ShowJKlasifikaceForm, fmJKlasifikace),
        Bind(AssetAgenda("TfmJMajetek"), &ShowJMajetekForm, fmJMajetek),
        Bind(AssetAgenda("TfmJDrobMaj"), &ShowJDrobMajForm, fmJDrobMaj),
        Bind(AssetAgenda("TfmJLeasMaj"), &ShowJLeasMajForm, fmJLeasMaj),
    };
    return windows;
}

const TJWindow* FindJWindow(const QString& className)
{
    for (const TJWindow& window : JWindows())
        if (window.Agenda.FormClassName().compare(className, Qt::CaseInsensitive) == 0)
            return &window;
    return nullptr;
}

// The module's own windows only: its slot in the program's chain.
shell::TfmAbs* DispatchJForm(const QString& className, bool open)
{
    const TJWindow* window = FindJWindow(className);
    if (!window)
        return nullptr;
    if (open)
        window->Open();
    return window->Current();
}

// The wizard's commands, each with its opener's name for the program map.
const std::pair<const char*, bool (*)()> kWizardCommands[] = {
    {"miJZauctovani", &ShowJZauctovaniForm},
    {"miJPrenosPZ", &ShowJPrenosPZForm},
};

}  // namespace

void RegisterAssetsFormsCommands()
{
    for (const TJWindow& window : JWindows()) {
        const std::function<bool()> open = window.Open;
        shell::RegisterAgendaCommand(window.Agenda, [open] { open(); });
    }
    for (const auto& command : kWizardCommands) {
        bool (*opener)() = command.second;
        shell::RegisterMainCommand(QString::fromLatin1(command.first), [opener] { opener(); });
    }
    shell::RegisterFormDispatcher(shell::TFormModule::Assets, DispatchJForm);
    static TAssetWindows windows;
    SetAssetWindowHooks(&windows);
    RegisterJParametryPage();
}

void UnregisterAssetsFormsCommands()
{
    for (const TJWindow& window : JWindows())
        shell::RegisterAgendaCommand(window.Agenda, {});
    for (const auto& command : kWizardCommands)
        shell::RegisterMainCommand(QString::fromLatin1(command.first), {});
    shell::RegisterFormDispatcher(shell::TFormModule::Assets, {});
    SetAssetWindowHooks(nullptr);
}

shell::TfmAbs* OpenJFormByClassName(const QString& className, bool& opened, bool show, bool& found)
{
    opened = false;
    found = true;
    if (const TJWindow* window = FindJWindow(className)) {
        if (show)
            opened = window->Open();
        return window->Current();
    }
    found = false;
    return ledger::FindOrShowModuleLForm(className, opened, show, found);
}

void RestoreJForms(const TExIniFile& ini)
{
    if (!data::CurrentFirma() || !dmJ || !dmJ->IsFirmaOpen() || !ledger::dmL)
        return;
    const data::TBookKinds kind = data::BookKindOf(ledger::dmL->FirmaKind());
    for (const TJWindow& window : JWindows())
        if (window.Agenda.Restore && window.Agenda.Serves(kind))
            window.Restore(ini);
}

}  // namespace pelorn::assets
