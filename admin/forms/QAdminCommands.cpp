/*
 * Connects the registered names of the administration commands to the backup, restore, update and
 * maintenance openers, and prepares the two kinds of maintenance run. The run started by the user
 * passes a rights check, the closing of the data windows and a modal options window, whose
 * callback starts the work. The re-posting of the open company skips all three and builds its item
 * list and options itself. Both end in RunMaintenance, and its result is what their callers
 * receive.
 */
#include "admin/forms/QAdminCommands.h"

#include "admin/data/QGUdrzbaItem.h"
#include "admin/forms/QFPrgsUdrzba.h"
#include "admin/forms/QFUdrzba.h"
#include "admin/forms/QFUpdate.h"
#include "admin/forms/QFZalArchivace.h"
#include "admin/forms/QFZalObnova.h"
#include "data/QBoFirma.h"
#include "data/QboAccessRights.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFAbsMdiData.h"
#include "framework/QFMainLink.h"
#include "framework/QMainCommandRegistry.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace pelorn::admin {

namespace {

// Closes the data windows that hold no unsaved record (client management
// stays), each freed at once, before the work on the data begins; false
// (after the message) when one holds such a record.
bool CloseDataFormsOrWarn(const QString& text)
{
    // Without an MDI area there are no windows to close, which counts as success.
    QMdiArea* area = shell::MdiArea();
    if (!area)
        return true;
    // Gives null for an empty frame, for a widget that is no data form and for TfmGPoplatnici, so
    // the loops below pass over all three.
    const auto dataForm = [](QMdiSubWindow* frame) -> shell::TfmAbsMdiData* {
        auto* form = frame ? qobject_cast<shell::TfmAbsMdiData*>(frame->widget()) : nullptr;
        return form && shell::FormClassName(form) != QLatin1String("TfmGPoplatnici") ? form : nullptr;
    };
    // The second pass collects the windows anew and so also takes one that stopped editing or
    // appeared while the first pass handled events.
    for (int pass = 0; pass < 2; ++pass) {
        // Closing one window may close others: each is taken only while it exists.
        QList<QPointer<shell::TfmAbsMdiData>> forms;
        for (QMdiSubWindow* frame : area->subWindowList())
            if (shell::TfmAbsMdiData* form = dataForm(frame))
                forms.append(form);
        for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
            if (!*it || (*it)->IsEditing())
                continue;
            shell::CloseFormNow(*it);
            QCoreApplication::processEvents();
        }
    }
    // The refusal is decided only after the closing passes, so the forms without unsaved records
    // are already gone when false is returned.
    for (QMdiSubWindow* frame : area->subWindowList()) {
        shell::TfmAbsMdiData* form = dataForm(frame);
        if (form && form->IsEditing()) {
            MsgBoxInfo(QString(), text + QStringLiteral("\nUložte nejprve všechny rozpracované záznamy."));
            return false;
        }
    }
    return true;
}

}  // namespace

bool CloseDataWindowsOrWarn(const QString& text) { return CloseDataFormsOrWarn(text); }

bool OpenDataMaintenance()
{
    const QString caption = QStringLiteral("Údržba dat");
    if (data::CurrentUser && !data::CurrentUser->HasRight(data::EntityUdrzbaDat, data::RightPouzit)) {
        MsgBoxError(caption, QStringLiteral("Nemáte přístupové oprávnění pro %1.").arg(caption));
        return false;
    }
    if (!CloseDataFormsOrWarn(QStringLiteral("Údržbu dat nelze spustit.")))
        return false;
    shell::TFormPtr<TfmUdrzba> window(shell::CreateForm<TfmUdrzba>());
    bool ran = false;
    // The callback writes into the local ran, which is valid because ShowModal returns before this
    // function does. When the window ends without calling OnRun, ran stays false.
    window->OnRun = [&ran](TUdrzbaItems& items, const TUdrzbaOptions& options) {
        ran = RunMaintenance(items, options, false, -1, -1);
    };
    window->ShowModal();
    return ran;
}

bool RunRepostMaintenanceOfOpenFirma()
{
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    // An environment without the OpenFirmaId callback is treated like one with no open company.
    const int firmaId = env.OpenFirmaId ? env.OpenFirmaId() : -1;
    if (firmaId < 0 || !data::DbUser)
        return false;
    data::TBoFirmy firmy;
    firmy.LoadForThisStation();
    firmy.LoadAllSorted();
    // The open company is looked up by its ID among the loaded ones; when it is not there, the
    // loop runs out and the answer is false.
    for (int i = 0; i < firmy.Count(); ++i) {
        data::TBoFirma* f = firmy.GetFirma(i);
        if (f->ID() != firmaId)
            continue;
        TUdrzbaItems items(true);
        items.Add(new TUdrzbaFirmaItem(f->ID(), f->Nazev(), f->LocalDataDir(), f->DataDir()));
        TUdrzbaOptions options;
        options.Repost = true;
        options.ModuleL = options.ModuleC = options.ModuleK = options.ModuleS = options.ModuleM = options.ModuleJ =
            true;
        return RunMaintenance(items, options, true, -1, -1);
    }
    return false;
}

void RegisterAdminFormsCommands()
{
    // The lambdas drop the openers' results, as a registered command has nobody to hand them to.
    shell::RegisterMainCommand(QStringLiteral("miYUdrzbaDat"), [] { OpenDataMaintenance(); });
    shell::RegisterMainCommand(QStringLiteral("OpenDataMaintenance"), [] { OpenDataMaintenance(); });
    shell::RegisterMainCommand(QStringLiteral("miYAktualizace"), [] { OpenUpdateWizard(); });
    shell::RegisterMainCommand(QStringLiteral("OpenUpdateWizard"), [] { OpenUpdateWizard(); });
    shell::RegisterMainCommand(QStringLiteral("miYZalohovaniDat"), [] { OpenBackupWizard(false); });
    shell::RegisterMainCommand(QStringLiteral("miYObnovaDat"), [] { OpenRestoreWizard(); });
}

}  // namespace pelorn::admin
