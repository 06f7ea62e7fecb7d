/*
 * Ties each ledger register window to its declaration and drives the menu commands, the dispatcher
 * entries and the start-up restore from the one resulting list. Bind joins a form class's
 * declaration, opener and global pointer. LedgerRegisterWindows puts the bindings in the order of
 * LedgerAgendas on its first call and keeps them, and the other two functions walk that list. The
 * entries refer to the form globals, so whether a window is open is read at each call.
 */
#include "ledger/forms/QLRegisterCommands.h"

#include "data/QAgendas.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"
#include "ledger/forms/QFLAdresy.h"
#include "ledger/forms/QFLAlgoritmy.h"
#include "ledger/forms/QFLDoklRady.h"
#include "ledger/forms/QFLDruhy.h"
#include "ledger/forms/QFLMeny.h"
#include "ledger/forms/QFLRozvrh.h"
#include "ledger/forms/QFLSDph.h"
#include "ledger/forms/QFLSkupZazPv.h"
#include "ledger/forms/QFLSloupce.h"
#include "ledger/forms/QFLStred.h"
#include "ledger/forms/QFLTexty.h"
#include "ledger/forms/QFLTridy.h"
#include "ledger/forms/QFLVykony.h"
#include "ledger/forms/QFLZakazky.h"
#include "ledger/forms/QLFormServices.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace pelorn::ledger {

namespace {

// A register class bound to its declaration (found by the class's name),
// its opener and its global.
template <class T>
TLRegisterWindow Bind(bool (*opener)(), QPointer<T>& form)
{
    const QByteArray className = shell::FormClassName(&T::staticMetaObject).toLatin1();
    TLRegisterWindow window;
    // The address is kept, not a copy: LedgerRegisterWindows pairs windows with declarations by
    // comparing this pointer with &agenda.Def.
    window.Agenda = &LedgerAgenda(className.constData());
    window.Open = opener;
    window.Window = [&form]() -> shell::TfmAbs* { return form.data(); };
    window.Restore = [&form](const TExIniFile& ini) {
        // One window that cannot be made costs only itself: the refusals
        // for missing rights are skipped by the restore, other errors go on.
        shell::RestoreStartupForm(ini, form, true);
    };
    return window;
}

}  // namespace

const std::vector<TLRegisterWindow>& LedgerRegisterWindows()
{
    // Built on the first call. If the lambda throws, the static stays unset and the next call
    // builds it again.
    static const std::vector<TLRegisterWindow> windows = [] {
        std::vector<TLRegisterWindow> bound = {
            Bind(&ShowLDoklRadyForm, fmLDoklRady),   Bind(&ShowLSDphForm, fmLSDph),
            Bind(&ShowLMenyForm, fmLMeny),           Bind(&ShowLStredForm, fmLStred),
            Bind(&ShowLVykonyForm, fmLVykony),       Bind(&ShowLZakazkyForm, fmLZakazky),
            Bind(&ShowLTextyForm, fmLTexty),         Bind(&ShowLDruhyForm, fmLDruhy),
            Bind(&ShowLRozvrhForm, fmLRozvrh),       Bind(&ShowLTridyForm, fmLTridy),
            Bind(&ShowLSloupceForm, fmLSloupce),     Bind(&ShowLAdresyForm, fmLAdresy),
            Bind(&ShowLAlgoritmyForm, fmLAlgoritmy), Bind(&ShowLSkupZazPvForm, fmLSkupZazPv),
        };
        // In the declarations' order; every declaration has its window.
        std::vector<TLRegisterWindow> ordered;
        for (const TLAgenda& agenda : LedgerAgendas()) {
            const auto it = std::find_if(bound.begin(), bound.end(),
                                         [&](const TLRegisterWindow& w) { return w.Agenda == &agenda.Def; });
            // A declaration added without a Bind line above ends here at the first use of the
            // list, so the two must be extended together.
            if (it == bound.end())
                throw std::logic_error(std::string("okno nedeklarovano: ") + agenda.Def.FormClass);
            ordered.push_back(*it);
        }
        return ordered;
    }();
    return windows;
}

void RegisterLedgerRegisterCommands()
{
    for (const TLRegisterWindow& window : LedgerRegisterWindows()) {
        const std::function<bool()> open = window.Open;
        shell::RegisterAgendaCommand(*window.Agenda, [open] { open(); });
        const std::function<shell::TfmAbs*()> current = window.Window;
        RegisterModuleLForm(window.Agenda->FormClassName(), [open, current](bool show) -> shell::TfmAbs* {
            // With show false this only reports the window. With show true the opener runs only
            // when no window is open, and current() is read again afterwards, so an opening that
            // made no window gives null.
            if (show && !current())
                open();
            return current();
        });
    }
}

void ReopenLFormsAtStartUp(const TExIniFile& ini)
{
    if (!dmL)
        return;
    const data::TBookKinds kind = data::BookKindOf(dmL->FirmaKind());
    for (const TLRegisterWindow& window : LedgerRegisterWindows())
        if (window.Agenda->Restore && window.Agenda->Serves(kind))
            window.Restore(ini);
}

}  // namespace pelorn::ledger
