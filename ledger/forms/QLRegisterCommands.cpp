#include "ledger/forms/QLRegisterCommands.h"

#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLAdresy.h"
#include "ledger/forms/QFLDoklRady.h"
#include "ledger/forms/QFLDruhy.h"
#include "ledger/forms/QFLMeny.h"
#include "ledger/forms/QFLRozvrh.h"
#include "ledger/forms/QFLSDph.h"
#include "ledger/forms/QFLSloupce.h"
#include "ledger/forms/QFLStred.h"
#include "ledger/forms/QFLTexty.h"
#include "ledger/forms/QFLTridy.h"
#include "ledger/forms/QFLVykony.h"
#include "ledger/forms/QFLZakazky.h"
#include "ledger/forms/QLFormServices.h"
#include "shell/framework/QFormServices.h"
#include "shell/framework/QMainCommandRegistry.h"

namespace pelorn::ledger {

namespace {

// One register: its class, its menu command, its opener and its global.
template <class T>
void RegisterOne(const char* command, const char* openerName, bool (*opener)(), QPointer<T>& form)
{
    const shell::TMainCommandHandler handler = [opener] { opener(); };
    shell::RegisterMainCommand(QString::fromLatin1(command), handler);
    shell::RegisterMainCommand(QString::fromLatin1(openerName), handler);
    RegisterModuleLForm(shell::FormClassName(&T::staticMetaObject), [opener, &form](bool open) -> shell::TfmAbs* {
        if (open && !form)
            opener();
        return form.data();
    });
}

}  // namespace

void RegisterLedgerRegisterCommands()
{
    if (dmL)
        dmL->SetUpRegisterRules();
    RegisterOne("miLRady", "ShowLDoklRadyForm", &ShowLDoklRadyForm, fmLDoklRady);
    RegisterOne("miLSkupinyDPH", "ShowLSDphForm", &ShowLSDphForm, fmLSDph);
    RegisterOne("miLMeny", "ShowLMenyForm", &ShowLMenyForm, fmLMeny);
    RegisterOne("miLStrediska", "ShowLStredForm", &ShowLStredForm, fmLStred);
    RegisterOne("miLVykony", "ShowLVykonyForm", &ShowLVykonyForm, fmLVykony);
    RegisterOne("miLZakazky", "ShowLZakazkyForm", &ShowLZakazkyForm, fmLZakazky);
    RegisterOne("miLTexty", "ShowLTextyForm", &ShowLTextyForm, fmLTexty);
    RegisterOne("miUDruhyUctovani", "ShowLDruhyForm", &ShowLDruhyForm, fmLDruhy);
    RegisterOne("miUUctovyRozvrh", "ShowLRozvrhForm", &ShowLRozvrhForm, fmLRozvrh);
    RegisterOne("miUUctoveTridy", "ShowLTridyForm", &ShowLTridyForm, fmLTridy);
    RegisterOne("miLSloupce", "ShowLSloupceForm", &ShowLSloupceForm, fmLSloupce);
    RegisterOne("miKAdresy", "ShowLAdresyForm", &ShowLAdresyForm, fmLAdresy);
}

void ReopenLFormsAtStartUp(const TExIniFile& ini)
{
    if (!dmL)
        return;
    dmL->SetUpRegisterRules();
    // One window that cannot be made costs only itself: the refusals for
    // missing rights are skipped by the restore, other errors go on.
    shell::RestoreStartupForm(ini, fmLDoklRady, true);
    shell::RestoreStartupForm(ini, fmLDruhy, true);
    shell::RestoreStartupForm(ini, fmLMeny, true);
    shell::RestoreStartupForm(ini, fmLSDph, true);
    shell::RestoreStartupForm(ini, fmLStred, true);
    shell::RestoreStartupForm(ini, fmLVykony, true);
    shell::RestoreStartupForm(ini, fmLZakazky, true);
    if (dmL->IsDoubleEntry()) {
        shell::RestoreStartupForm(ini, fmLRozvrh, true);
        shell::RestoreStartupForm(ini, fmLTridy, true);
    } else {
        shell::RestoreStartupForm(ini, fmLSloupce, true);
    }
    shell::RestoreStartupForm(ini, fmLAdresy, true);
}

}  // namespace pelorn::ledger
