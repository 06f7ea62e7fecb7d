#include "admin/forms/QAdminCommands.h"

#include "admin/forms/QFUdrzba.h"
#include "admin/forms/QFUpdate.h"
#include "admin/forms/QFZalArchivace.h"
#include "admin/forms/QFZalObnova.h"
#include "data/QboAccessRights.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "shell/framework/QFAbsMdiData.h"
#include "shell/framework/QFMainLink.h"
#include "shell/framework/QMainCommandRegistry.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace pelorn::admin {

namespace {


// Closes the data windows that hold no unsaved record; false (after the
// message) when one does.
bool CloseDataFormsOrWarn(const QString& text)
{
    QMdiArea* area = shell::MdiArea();
    if (area) {
        for (int pass = 0; pass < 2; ++pass) {
            const QList<QMdiSubWindow*> windows = area->subWindowList();
            for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
                auto* form = qobject_cast<shell::TfmAbsMdiData*>((*it)->widget());
                if (!form || form->IsEditing())
                    continue;
                QPointer<QMdiSubWindow> frame(*it);
                frame->close();
                QCoreApplication::processEvents();
            }
        }
        for (QMdiSubWindow* w : area->subWindowList()) {
            auto* form = qobject_cast<shell::TfmAbsMdiData*>(w->widget());
            if (form && form->IsEditing()) {
                MsgBoxInfo(QString(), text + QStringLiteral("\nUložte nejprve všechny rozpracované záznamy."));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool CloseDataWindowsOrWarn(const QString& text) { return CloseDataFormsOrWarn(text); }

void OpenDataMaintenance()
{
    const QString caption = QStringLiteral("Údržba dat");
    if (data::CurrentUser && !data::CurrentUser->HasRight(data::EntityUdrzbaDat, data::RightPouzit)) {
        MsgBoxError(caption, QStringLiteral("Nemáte přístupové oprávnění pro %1.").arg(caption));
        return;
    }
    if (!CloseDataFormsOrWarn(QStringLiteral("Údržbu dat nelze spustit.")))
        return;
    shell::TFormPtr<TfmUdrzba> window(shell::CreateForm<TfmUdrzba>());
    window->ShowModal();
}

void RegisterAdminFormsCommands()
{
    shell::RegisterMainCommand(QStringLiteral("miYUdrzbaDat"), [] { OpenDataMaintenance(); });
    shell::RegisterMainCommand(QStringLiteral("OpenDataMaintenance"), [] { OpenDataMaintenance(); });
    shell::RegisterMainCommand(QStringLiteral("miYAktualizace"), [] { OpenUpdateWizard(); });
    shell::RegisterMainCommand(QStringLiteral("OpenUpdateWizard"), [] { OpenUpdateWizard(); });
    shell::RegisterMainCommand(QStringLiteral("miYZalohovaniDat"), [] { OpenBackupWizard(false); });
    shell::RegisterMainCommand(QStringLiteral("miYObnovaDat"), [] { OpenRestoreWizard(); });
}

}  // namespace pelorn::admin
