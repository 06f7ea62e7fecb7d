/*
 * Decides at program start whether an update search is due, writes and consumes the one-time mark
 * of an installed update, and merges tax dates into the calendar table. The due check reaches the
 * program only through its hooks, and an empty hook means a default value or a skipped step. The
 * mark is a file in UpdateDir: MarkProgramUpdated writes it, TakeProgramUpdatedMark deletes it,
 * and AfterProgramUpdate goes on only when it was found. Calendar rows are loaded into the memory
 * table mtUpdateDane first and then copied to taDane one by one.
 */
#include "admin/update/QGUpdStartup.h"

#include "admin/update/QGUpdCatalog.h"

#include "data/QGUpdateTables.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QNetworkInterface>

namespace pelorn::admin {

QString StartupOfflineQuestion()
{
    return QStringLiteral("Vypršel interval pro kontrolu aktualizace.") + QStringLiteral("\r\n") +
           QStringLiteral("Chcete nyní zjistit, zda je na internetu nová aktualizace?") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("Pokud ano, připojte se na internet a po připojení") + QStringLiteral("\r\n") +
           QStringLiteral("stiskněte tlačítko OK. Otevře se průvodce aktualizací.") + QStringLiteral("\r\n") +
           QStringLiteral("Pokud nechce provést aktualizaci, stiskněte tlačítko Ne.");
}

TStartupCheckResult StartupUpdateCheck(const TStartupCheckHooks& hooks)
{
    // An empty HasRight hook does not block the check; only a hook that answers false does.
    if (hooks.HasRight && !hooks.HasRight())
        return TStartupCheckResult::NoRight;
    const int interval = hooks.Interval ? hooks.Interval() : 0;
    if (interval <= 0)
        return TStartupCheckResult::Off;
    const QDate today = hooks.Today ? hooks.Today() : QDate::currentDate();
    // Calendar days are counted, not hours. With an interval of 7 and a last check on 1 March at
    // 23:50, 7 March gives 6 and is not due, while 8 March gives 7 and is due. A last check dated
    // in the future gives a negative count, so it is not due either.
    const QDateTime last = hooks.LastCheck ? hooks.LastCheck() : QDateTime();
    // A never-made check counts as due.
    if (last.isValid() && last.date().daysTo(today) < interval)
        return TStartupCheckResult::NotDue;
    if (hooks.IsInternetConnected && hooks.IsInternetConnected()) {
        // The date is stored before the search runs, so a search that finds nothing or throws
        // still counts as this interval's check. Searched therefore means that the online branch
        // was taken, not that an update was found.
        if (hooks.SetLastCheck)
            hooks.SetLastCheck(today.startOfDay());
        if (hooks.SilentUpdateSearch)
            hooks.SilentUpdateSearch();
        return TStartupCheckResult::Searched;
    }
    if (hooks.AskYes && hooks.AskYes(StartupOfflineQuestion())) {
        if (hooks.ShowUpdateWizard)
            hooks.ShowUpdateWizard();
        return TStartupCheckResult::Asked;
    }
    return TStartupCheckResult::Declined;
}

bool MarkProgramUpdated(const TUpdateFolders& folders, const QStringList& installed)
{
    if (!QDir().mkpath(folders.UpdateDir))
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves no partial mark. With an empty list the file holds a single newline and still works
    // as a mark.
    QSaveFile file(folders.UpdateDir + QString::fromLatin1(kProgramUpdatedMark));
    return file.open(QIODevice::WriteOnly) && file.write((installed.join(u'\n') + u'\n').toUtf8()) >= 0 &&
           file.commit();
}

bool TakeProgramUpdatedMark(const TUpdateFolders& folders)
{
    const QString mark = folders.UpdateDir + QString::fromLatin1(kProgramUpdatedMark);
    const QFileInfo info(mark);
    // exists() follows links and answers false for a dangling one, so isSymLink() is needed to
    // count and remove such a mark too.
    if (!info.exists() && !info.isSymLink())
        return false;
    QFile::remove(mark);
    return true;
}

bool AfterProgramUpdate(const TUpdateFolders& folders, const QString& version, const std::function<QString()>& grant)
{
    if (!TakeProgramUpdatedMark(folders))
        return false;
    QString error;
    try {
        // An empty text means success. A missing grant function and a thrown exception are both
        // turned into a text, so each failure ends in the same error box below.
        error = grant ? grant() : QStringLiteral("Práva nelze nastavit.");
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    if (!error.isEmpty()) {
        MsgBoxError(QString(), QStringLiteral("Chyba při aktualizaci programu na verzi %1.\n%2").arg(version, error));
        return false;
    }
    MsgBoxInfo(QString(), QStringLiteral("Byla provedena aktualizace programu na verzi %1.").arg(version));
    return true;
}

bool IsInternetConnected()
{
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        // A link-local address is what an interface gives itself when no network assigned one, so
        // it does not count as a connection. Only the local interface state is read; no server is
        // contacted.
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (!entry.ip().isLoopback() && !entry.ip().isLinkLocal())
                return true;
    }
    return false;
}

bool ImportTaxCalendarFile(data::TGUpdateTables& t, const QString& fileName, dataset::TDataSet& taDane)
{
    if (!QFileInfo::exists(fileName))
        return false;
    try {
        // An import that ended in an exception leaves its rows in this shared table, so it is
        // emptied before the new file is loaded.
        dataset::TMemTable& rows = t.mtUpdateDane;
        rows.Close();
        rows.EmptyTable();
        rows.Open();
        t.mtCSVStream.LoadFromFile(rows, fileName);
        rows.First();
        while (!rows.Eof()) {
            const QVariant datum = rows.FieldByName(QStringLiteral("Datum"))->Value();
            // Rows without a date are skipped. When the file repeats a date, the first row is
            // already posted when the second is looked up, so the first one wins.
            if (!datum.isNull() && !taDane.Locate(QStringLiteral("Datum"), datum)) {
                taDane.Append();
                for (const char* name : {"Datum", "System", "Popis", "Comment"})
                    taDane.FieldByName(QString::fromLatin1(name))
                        ->SetValue(rows.FieldByName(QString::fromLatin1(name))->Value());
                taDane.Post();
            }
            rows.Next();
        }
        rows.EmptyTable();
        return true;
    } catch (const dataset::EAbort&) {
        // A row appended but not yet posted is cancelled, otherwise the calendar would stay in
        // insert state after the error. EAbort is passed on to the caller without a box, which is
        // why it is caught ahead of the general handler.
        if (taDane.State() == dataset::TDataSetState::dsInsert || taDane.State() == dataset::TDataSetState::dsEdit)
            taDane.Cancel();
        throw;
    } catch (const std::exception& e) {
        if (taDane.State() == dataset::TDataSetState::dsInsert || taDane.State() == dataset::TDataSetState::dsEdit)
            taDane.Cancel();
        MsgBoxError(QString(),
                    QStringLiteral("Chyba aktualizace seznamu daní.\r\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

bool ImportTaxCalendarUpdate(data::TGUpdateTables& t, const QString& dir, dataset::TDataSet& taDane)
{
    // An empty dir stays empty, so the file is then looked for in the current directory.
    QString file = dir;
    if (!file.isEmpty() && !file.endsWith(QLatin1Char('/')))
        file += QLatin1Char('/');
    file += QStringLiteral("dane.txt");
    if (!QFileInfo::exists(file))
        return true;
    // A file that fails stays on disk. Merging it again does no harm, because the dates appended
    // the first time are found and skipped.
    if (!ImportTaxCalendarFile(t, file, taDane))
        return false;
    QFile::remove(file);
    return true;
}

}  // namespace pelorn::admin
