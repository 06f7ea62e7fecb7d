/*
 * Searches for updates, fetches and installs the offered forms and lists, and prepares and later
 * installs program parts. SearchUpdates loads the catalogues into a fresh working folder and fills
 * the offer tables; RunUpdate works through these offers and, for program parts, leaves checked
 * archives and an instruction file in that folder; InstallProgramParts reads the file, checks the
 * archives again and replaces the program files. The source is a folder or a server, whose current
 * folder must be changed before each kind is fetched. TUpdateContext carries the tables, log,
 * failure list, progress and StopFlag between the steps. The flag can change whenever events are
 * processed, so it is read again after such calls.
 */
#include "admin/update/QGUpdRun.h"

#include "admin/update/QGUpdStartup.h"

#include "data/QGUpdateTables.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "platform/archive/ZipArchive.h"
#include "platform/crypto/Signature.h"
#include "platform/dataset/TField.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdio>
#include <tuple>
#include <vector>

namespace pelorn::admin {

using dataset::TDataSet;
using dataset::TMemTable;

namespace {

const QString kCaption = QStringLiteral("Aktualizace");

QString FolderPart(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash + 1);
}

void Info(const QString& caption, const QString& text) { MsgBoxInfo(caption, text); }

// Logs a failed file and lists it for the final report.
void LogFailure(TUpdateContext& ctx, const QString& fileName, const QString& reason)
{
    ctx.Log.Add(QStringLiteral("    ") + QStringLiteral("Chyba při kopírování souboru %1").arg(fileName));
    if (!reason.isEmpty())
        ctx.Log.Add(QStringLiteral("    ") + QStringLiteral("Popis chyby: %1").arg(reason));
    // A repeated attempt logs its failure again, but the final report names the file once.
    if (!ctx.FailedList.contains(fileName))
        ctx.FailedList << fileName;
}

// One file of the source into LocalDir: copied from the source folder or
// downloaded from the server's current folder. Quiet: a failure is neither
// logged nor listed (optional files).
bool FetchFile(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir, const QString& name,
               const QString& localDir, bool quiet = false)
{
    // Names here are composed from several catalogue fields, so the finished name is checked again
    // although its parts were checked on loading. A refusal throws and ends the run instead of
    // counting as one failed file.
    if (!IsSafeUpdateFileName(name))
        throw EUpdateError(QStringLiteral("Nepřípustný název souboru: %1").arg(name));
    if (!fromFolder) {
        if (quiet) {
            // A negative size means the file cannot be had, and no download is tried. The size
            // found is handed on to the download.
            const qint64 size = ctx.Client.Size(name);
            return size >= 0 && ctx.Client.Retrieve(name, localDir + name, size, {});
        }
        return DownloadUpdateFile(ctx, name, localDir);
    }
    ProcessUpdateMessages();
    const bool ok = CopyFileOverwrite(sourceDir + name, localDir + name);
    if (!ok && !quiet)
        LogFailure(ctx, name,
                   QStringLiteral("Soubor %1 nelze zkopírovat.").arg(QDir::toNativeSeparators(sourceDir + name)));
    return ok;
}

// A fetched file must match the kind's checksum list; a mismatch removes it.
bool Checked(TUpdateContext& ctx, const QString& dir, const QString& name)
{
    QString error;
    if (CheckFileChecksum(dir, name, error))
        return true;
    // InstallFiles copies each named file it finds in the working folder, so a file that failed
    // its check must not stay there.
    QFile::remove(dir + name);
    LogFailure(ctx, name, error);
    return false;
}

bool FetchChecked(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir, const QString& name,
                  const QString& localDir)
{
    // The check runs only for a file that arrived. The checksum list it needs was fetched by
    // SearchKind into the same folder during the search.
    return FetchFile(ctx, fromFolder, sourceDir, name, localDir) && Checked(ctx, localDir, name);
}

// --- search -----------------------------------------------------------------------

bool UpdateServerLogin(TUpdateContext& ctx)
{
    ctx.Major.SetPosition(0);
    const bool ok = ctx.Client.Login();
    if (!ok)
        Info(QString(),
             QStringLiteral("Došlo k chybě při připojení na server s aktualizacemi. Příčinou může být nepřipojení "
                            "vašeho počítače na internet. Pokud není aktivní připojení k internetu, tak se nejprve "
                            "připojte a opakujte spuštění aktualizace. Jestliže jste připojeni přes proxy server, "
                            "zkontrolujte a nastavete jeho adresu v Nastavení programu."));
    ctx.Log.Add(QStringLiteral("Přihlášení"));
    // Set in both directions: a successful login also clears a stop left from before.
    ctx.StopFlag = !ok;
    return ok;
}

void SearchKind(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir, const char* catalogue,
                const QString& localDir)
{
    // The result is not needed: FetchFile has logged a failure, and the loader then finds no file
    // in the fresh folder and leaves its table empty. The checksum list is optional and therefore
    // fetched quietly.
    FetchFile(ctx, fromFolder, sourceDir, QLatin1String(catalogue), localDir);
    FetchFile(ctx, fromFolder, sourceDir, QLatin1String(kChecksumFile), localDir, true);
}

bool SearchUpdateSources(TUpdateContext& ctx, bool fromFolder, const QString& base, bool formsAll,
                         const QString& yearText, bool aktJazVer)
{
    ctx.Major.SetPosition(0);
    ctx.Major.SetMaximum(5);
    if (!fromFolder && !UpdateServerLogin(ctx)) {
        Info(kCaption, QStringLiteral("Aktualizace byla přerušena, nedošlo ke spojení se serverem."));
        ctx.StopFlag = true;
        return false;
    }
    const TUpdateFolders& f = ctx.F;
    // Leftovers of an earlier search must go first, or a catalogue that fails to arrive this time
    // would be replaced by its old copy.
    DeleteDirTree(f.UpdateDir);
    for (const QString& dir : {f.UpdateDir, f.UpdDefsDir(), f.UpdListsDir(), f.UpdPrgsDir()})
        if (!QDir().mkpath(dir))
            throw EUpdateError(QStringLiteral("Složku %1 nelze vytvořit.").arg(QDir::toNativeSeparators(dir)));
    ctx.Major.Step();

    // The three kinds lie below "2008/", while the release notes are taken from the base itself:
    // base "D:/upd" gives "D:/upd/2008/Defs/" for forms.
    const QString b = Slash(base) + QStringLiteral("2008/");
    bool ok = false;
    // A text that is not a number leaves ok false, and year 0 is passed on, which lets dated forms
    // through.
    const int year = yearText.trimmed().toInt(&ok);
    // The server fetches from its current folder and ignores the source path handed to SearchKind,
    // so the change must come before the fetch. The same holds for each kind below.
    if (!fromFolder)
        ctx.Client.ChangeToFormsFolder();
    SearchKind(ctx, fromFolder, b + QStringLiteral("Defs/"), kFormsCatalogue, f.UpdDefsDir());
    // Both tables must be filled before the comparison. A refused catalogue throws here and ends
    // the whole search, including the kinds that would follow.
    LoadServerFormCatalogue(ctx.T, f.UpdDefsDir());
    ReloadLocalFormCatalogue(ctx.T, f);
    CompareFormCatalogues(ctx.T, ok ? year : 0, ctx.StopFlag, formsAll, aktJazVer);
    ctx.Major.Step();

    if (!fromFolder)
        ctx.Client.ChangeToProgramFolder();
    SearchKind(ctx, fromFolder, b + QStringLiteral("pelorn/"), kProgramCatalogue, f.UpdPrgsDir());
    LoadServerProgramCatalogue(ctx.T, f.UpdPrgsDir());
    // Needs no reload of an installed catalogue, as the installed versions are read from the
    // program files.
    CompareProgramCatalogue(ctx.T, f, ctx.StopFlag);
    ctx.Major.Step();

    if (!fromFolder)
        ctx.Client.ChangeToListsFolder();
    SearchKind(ctx, fromFolder, b + QStringLiteral("Lists/"), kListsCatalogue, f.UpdListsDir());
    LoadServerListCatalogue(ctx.T, f.UpdListsDir());
    ReloadLocalListCatalogue(ctx.T, f);
    CompareListCatalogues(ctx.T, ctx.StopFlag);
    ctx.Major.Step();

    // False with StopFlag clear means that nothing new was found; SearchUpdates tells this apart
    // from a failed login by the flag.
    if (ctx.T.mtSelectDefs.IsEmpty() && ctx.T.mtSelectLists.IsEmpty() && ctx.T.mtSelectPrgs.IsEmpty()) {
        ctx.Major.Step();
        if (!fromFolder)
            ctx.Client.Logout();
        ctx.Major.SetPosition(0);
        return false;
    }
    ctx.Major.Step();
    // The release notes.
    if (!fromFolder)
        ctx.Client.ChangeToUpdateRoot();
    FetchFile(ctx, fromFolder, Slash(base), QLatin1String(kReleaseNotes), f.UpdateDir);
    // Drops the lines written during login and fetching, so the release notes open the log.
    ctx.Log.Clear();
    QFile notes(f.UpdateDir + QLatin1String(kReleaseNotes));
    if (notes.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = notes.readAll();
        QStringList lines;
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(bytes);
        // Czech text in windows-1250 is hardly ever valid UTF-8, because a single accented byte
        // such as 0xE1 before a plain letter breaks the encoding. An error therefore selects the
        // older encoding for the whole file.
        if (utf8.hasError())
            text = QStringDecoder("windows-1250").decode(bytes);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines = text.split(QLatin1Char('\n'));
        // A line break at the end of the file leaves one empty piece after the split, which is not
        // a line of the notes.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (!lines.isEmpty()) {
            ctx.Log.Add(QStringLiteral("Informace:"));
            for (const QString& line : lines)
                ctx.Log.Add(line);
            ctx.Log.Add(QString());
        }
    }
    ctx.Major.Step();
    if (!fromFolder)
        ctx.Client.Logout();
    ctx.Major.SetPosition(0);
    return true;
}

}  // namespace

bool SearchUpdates(TUpdateContext& ctx, bool fromFolder, QString& sourcePath, bool formsAll, const QString& yearText,
                   bool aktJazVer)
{
    QString base = sourcePath;
    ctx.FailedList.clear();
    if (fromFolder) {
        // An archive is unpacked first and its folder becomes the base; for any other picked file
        // the base is the folder it lies in. With the server the path stays as given.
        if (IsZipFile(sourcePath))
            base = UnpackUpdateZip(ctx, sourcePath) + QLatin1Char('/');
        else
            base = FolderPart(sourcePath);
    }
    ctx.Log.Clear();
    ProcessUpdateMessages();
    // Cleared only after the pending events have run, so a stop requested before this search does
    // not end it at the first row.
    ctx.StopFlag = false;
    TMemTable* offers[] = {&ctx.T.mtSelectPrgs, &ctx.T.mtSelectDefs, &ctx.T.mtSelectLists};
    // Emptied here, ahead of the comparisons, so a search that fails at login or at a catalogue
    // does not leave the offers of the previous one.
    for (TMemTable* t : offers) {
        t->EmptyTable();
        t->DisableControls();
    }
    // Runs on each way out, also when a refused catalogue throws; otherwise the controls of the
    // three tables would stay suspended. The count of 3 in the loop must match the offers array.
    struct Resume {
        TMemTable** tables;
        ~Resume()
        {
            for (int i = 0; i < 3; ++i) {
                tables[i]->First();
                tables[i]->EnableControls();
            }
        }
    } resume{offers};
    const bool found = SearchUpdateSources(ctx, fromFolder, base, formsAll, yearText, aktJazVer);
    // A stopped search without offers gets neither text; the log then ends with what was written
    // before the stop.
    if (!found && !ctx.StopFlag) {
        ctx.Log.Add(QStringLiteral("Nejsou k dispozici žádné aktualizace. Aktualizaci opakujte později."));
    } else if (found) {
        ctx.Log.Add(QStringLiteral("Aktualizace našla nové: "));
        if (!ctx.T.mtSelectPrgs.IsEmpty())
            ctx.Log.Add(QStringLiteral("  - moduly programu"));
        if (!ctx.T.mtSelectDefs.IsEmpty())
            ctx.Log.Add(QStringLiteral("  - formuláře"));
        if (!ctx.T.mtSelectLists.IsEmpty())
            ctx.Log.Add(QStringLiteral("  - seznamy"));
        ctx.Log.Add(QString());
        ctx.Log.Add(QStringLiteral("Můžete zahájit vlastní aktualizaci tlačítkem Aktualizovat"));
    }
    // Hands back the resolved folder in place of the picked file or archive. When the search
    // throws, the caller's path is unchanged.
    sourcePath = base;
    return found;
}

// --- run --------------------------------------------------------------------------

namespace {

QVariant Val(TDataSet& ds, const char* name) { return ds.FieldByName(QString::fromLatin1(name))->Value(); }
void Set(TDataSet& ds, const char* name, const QVariant& v) { ds.FieldByName(QString::fromLatin1(name))->SetValue(v); }

// The files of one form offer (FetchFormFiles).
bool FetchFormFiles(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir, TDataSet& row, bool formsAll)
{
    const QString defId = row.FieldByName(QStringLiteral("DefID"))->AsString();
    const QString dir = ctx.F.UpdDefsDir();
    const QStringList variants = VariantNames(row.FieldByName(QStringLiteral("VariantySestav"))->AsString());
    const bool bezTisku = row.FieldByName(QStringLiteral("BezTisku"))->AsBoolean();
    const int repLocal = row.FieldByName(QStringLiteral("VerzeRepLocal"))->AsInteger();
    const int repUpdate = row.FieldByName(QStringLiteral("VerzeRepUpdate"))->AsInteger();
    bool result = false;
    if (fromFolder) {
        // The fetch of the layout below stands left of "&& result", so it is tried even after the
        // definition failed, and both failures reach the log.
        result = FetchChecked(ctx, true, sourceDir, defId + QStringLiteral(".fde"), dir);
        // The layout is copied when the source has it; a form may have none.
        if (QFileInfo::exists(sourceDir + defId + QStringLiteral(".fdr")))
            result = FetchChecked(ctx, true, sourceDir, defId + QStringLiteral(".fdr"), dir) && result;
        // Variants are separate layouts named "DefID#variant.fdr". The first failure ends the
        // loop, as the offer then no longer counts as complete.
        for (const QString& v : variants) {
            if (!result)
                break;
            result = FetchChecked(ctx, true, sourceDir, defId + QLatin1Char('#') + v + QStringLiteral(".fdr"), dir);
        }
        return result;
    }
    result = FetchChecked(ctx, false, sourceDir, defId + QStringLiteral(".fde"), dir);
    // From the server the layout is fetched only when needed: no version number given, a newer
    // one, all forms requested, or no installed layout. With local 5, update 5, formsAll off and
    // the file in place, the definition alone is downloaded.
    if (result && !bezTisku &&
        (repUpdate == 0 || repUpdate > repLocal || formsAll ||
         !QFileInfo::exists(ctx.F.LocalFormsDir + defId + QStringLiteral(".fdr"))))
        result = FetchChecked(ctx, false, sourceDir, defId + QStringLiteral(".fdr"), dir);
    // A failed definition or layout leaves result false, and no variant is fetched.
    for (const QString& v : variants) {
        if (!result)
            break;
        if (!bezTisku && (repUpdate == 0 || repUpdate > repLocal))
            result = FetchChecked(ctx, false, sourceDir, defId + QLatin1Char('#') + v + QStringLiteral(".fdr"), dir);
    }
    return result;
}

// Copies the files of one arrived offer from the working folder into the
// installed folder; false (logged) when one cannot be copied.
bool InstallFiles(TUpdateContext& ctx, const QString& fromDir, const QString& toDir, const QStringList& names)
{
    QDir().mkpath(toDir);
    for (const QString& name : names) {
        // A missing file is not an error: the caller lists a layout for each form, although a form
        // may have none or its installed one was current and not fetched.
        if (!QFileInfo::exists(fromDir + name))
            continue;
        if (!CopyFileOverwrite(fromDir + name, toDir + name)) {
            LogFailure(ctx, name,
                       QStringLiteral("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(toDir + name)));
            // Files copied before the failure stay installed. The caller does not store the
            // catalogue row in this case, so the offer appears again at the next search.
            return false;
        }
    }
    return true;
}

// Carries the validity dates of the source catalogue over to installed forms, whether or not their
// offers are ticked. It relies on both tables still holding what the search loaded.
void SyncLocalFormPeriods(TUpdateContext& ctx)
{
    TMemTable& upd = ctx.T.mtUpdDefs;
    TMemTable& local = ctx.T.mtLocalDefs;
    bool changed = false;
    upd.First();
    while (!upd.Eof()) {
        if (local.Locate(QStringLiteral("DefID"), Val(upd, "DefID"))) {
            const QVariant od = Val(upd, "PlatnostOd"), doo = Val(upd, "PlatnostDo");
            if (Val(local, "PlatnostOd") != od || Val(local, "PlatnostDo") != doo) {
                local.Edit();
                Set(local, "PlatnostOd", od);
                Set(local, "PlatnostDo", doo);
                local.Post();
                changed = true;
            }
        }
        upd.Next();
    }
    // Writes an existing catalogue even without changes, but does not create one when nothing is
    // installed and nothing changed.
    if (changed || QFileInfo::exists(ctx.F.LocalFormsDir + QLatin1String(kFormsCatalogue)))
        SaveLocalFormCatalogue(ctx.T, ctx.F);
}

// The local catalogue row of an installed offer; report variants are merged
// into the row's list, each name once.
void StoreLocalFormRow(TUpdateContext& ctx, TDataSet& offer)
{
    TMemTable& local = ctx.T.mtLocalDefs;
    // The result is kept because it decides twice: between editing and appending, and below
    // whether there are earlier variants to merge.
    const bool found = local.Locate(QStringLiteral("DefID"), Val(offer, "DefID"));
    found ? local.Edit() : local.Append();
    Set(local, "DefID", Val(offer, "DefID"));
    Set(local, "Verze", Val(offer, "Verze"));
    // The offer's update number becomes the installed number, which the next CompareFormCatalogues
    // reads as the local version. Without this the form would be offered again.
    Set(local, "VerzeRep", Val(offer, "VerzeRepUpdate"));
    for (const char* name : {"PlatnostOd", "PlatnostDo", "Skupina", "Podskupina", "Nazev", "Barva", "Poradi",
                             "VelikostReport", "VelikostReportVariants", "BezTisku"})
        Set(local, name, Val(offer, name));
    // An offer without variants leaves the stored list as it is. Installed "EN,DE" and offered
    // "DE,PL" give "EN,DE,PL".
    QStringList variants =
        found ? VariantNames(local.FieldByName(QStringLiteral("VariantySestav"))->AsString()) : QStringList();
    for (const QString& v : VariantNames(offer.FieldByName(QStringLiteral("VariantySestav"))->AsString()))
        if (!variants.contains(v))
            variants << v;
    Set(local, "VariantySestav", variants.isEmpty() ? QVariant() : QVariant(variants.join(QLatin1Char(','))));
    local.Post();
}

void StoreCodeListRow(TUpdateContext& ctx, TDataSet& offer)
{
    TMemTable& lists = ctx.T.mtLists;
    const QVariant id = Val(offer, "ID");
    // The ID is written only into a new row; a found one already has it.
    lists.Locate(QStringLiteral("ID"), id) ? lists.Edit() : (lists.Append(), Set(lists, "ID", id));
    for (const char* name : {"Seznam", "PlatiOd", "Caption", "Version"})
        Set(lists, name, Val(offer, name));
    // Taken from the working folder, where this run has just fetched it, and kept whole in
    // InitView. If it cannot be opened, InitView becomes null.
    QFile fav(ctx.F.UpdListsDir() + offer.FieldByName(QStringLiteral("Seznam"))->AsString() + QLatin1Char('_') +
              offer.FieldByName(QStringLiteral("Version"))->AsString() + QStringLiteral(".fav"));
    Set(lists, "InitView", fav.open(QIODevice::ReadOnly) ? QVariant(fav.readAll()) : QVariant());
    lists.Post();
}

void StoreLocalListRow(TUpdateContext& ctx, TDataSet& offer)
{
    // The row that the next CompareListCatalogues reads, by ID and Version. It reaches the disk
    // only when UpdateLists saves the catalogue at its end.
    TMemTable& local = ctx.T.mtLocalLists;
    const QVariant id = Val(offer, "ID");
    local.Locate(QStringLiteral("ID"), id) ? local.Edit() : (local.Append(), Set(local, "ID", id));
    for (const char* name : {"Seznam", "Caption", "Version", "PlatiOd"})
        Set(local, name, Val(offer, name));
    local.Post();
}

// Suspends a table's controls for a scope.
struct ControlsOff {
    // Held by reference, so the table must outlive the guard. The destructor enables the controls
    // again on each way out of the scope, early returns included.
    TDataSet& ds;
    explicit ControlsOff(TDataSet& d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
};

}  // namespace

bool UpdateForms(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir, bool formsAll)
{
    // Runs before any file is fetched, so new validity dates are stored even if the run stops
    // later. It writes the installed table back to disk, so that table must still hold the full
    // installed catalogue.
    SyncLocalFormPeriods(ctx);
    bool result = true;
    TMemTable& sel = ctx.T.mtSelectDefs;
    ControlsOff offLocal(ctx.T.mtLocalDefs), offSel(sel);
    ctx.Log.Add(QStringLiteral("  probíhá aktualizace definic"));
    ctx.Minor.SetPosition(0);
    ctx.Minor.SetMaximum(std::max(0, sel.RecordCount()));
    // Empty for the server, and Slash keeps it so; FetchFile then uses the server's current
    // folder.
    const QString src = Slash(sourceDir);
    int count = 0;
    sel.First();
    while (!sel.Eof()) {
        ProcessUpdateMessages();
        const bool ticked = sel.FieldByName(QStringLiteral("Aktualizovat"))->AsBoolean();
        // One step for each ticked row, which is how RunUpdate counts the maximum when it works
        // with the server.
        if (ticked)
            ctx.Major.Step();
        if (ctx.StopFlag)
            return result;
        if (ticked) {
            // The row is in edit mode during the whole fetch, so a stop in the meantime has to
            // cancel the edit before leaving.
            sel.Edit();
            // An offer that changes only the validity counts as arrived without fetching anything.
            const bool ok = sel.FieldByName(QStringLiteral("OnlyPeriod"))->AsBoolean() ||
                            FetchFormFiles(ctx, fromFolder, src, sel, formsAll);
            // One failed form makes the overall result false, but the walk goes on with the next
            // one.
            if (!ok)
                result = false;
            if (ctx.StopFlag) {
                sel.Cancel();
                dataset::Abort();
            }
            Set(sel, "UploadOK", ok);
            sel.Post();
        }
        ctx.Minor.SetPosition(++count);
        sel.Next();
    }
    if (ctx.StopFlag)
        return result;
    ctx.Major.Step();
    // Only the files of offers that arrived complete are installed; each
    // row enters the local catalogue once its files are in place, and the
    // catalogue itself is written last, so a run that stops half-way leaves
    // the not yet installed forms on offer.
    ctx.Log.Add(QStringLiteral("  probíhá kopírování definic"));
    ctx.Minor.SetPosition(0);
    // Positions are set with count++, starting from 0, so three marked rows give 0, 1, 2 and a
    // maximum of 2. CountMarkedRows also moves the cursor to the first row.
    ctx.Minor.SetMaximum(std::max(0, CountMarkedRows(sel) - 1));
    count = 0;
    sel.First();
    while (!sel.Eof()) {
        ProcessUpdateMessages();
        // The stop is looked at only between rows, so a form's files and its catalogue row are not
        // separated by it.
        if (ctx.StopFlag)
            dataset::Abort();
        if (sel.FieldByName(QStringLiteral("Aktualizovat"))->AsBoolean() &&
            sel.FieldByName(QStringLiteral("UploadOK"))->AsBoolean()) {
            const QString defId = sel.FieldByName(QStringLiteral("DefID"))->AsString();
            QStringList files;
            // With only the validity changed the list of files stays empty, InstallFiles succeeds
            // at once and just the catalogue row is stored.
            if (!sel.FieldByName(QStringLiteral("OnlyPeriod"))->AsBoolean()) {
                files << defId + QStringLiteral(".fde") << defId + QStringLiteral(".fdr");
                for (const QString& v : VariantNames(sel.FieldByName(QStringLiteral("VariantySestav"))->AsString()))
                    files << defId + QLatin1Char('#') + v + QStringLiteral(".fdr");
            }
            if (InstallFiles(ctx, ctx.F.UpdDefsDir(), ctx.F.LocalFormsDir, files)) {
                StoreLocalFormRow(ctx, sel);
            } else {
                // The mark is withdrawn, so that UploadOK keeps meaning "arrived and installed"
                // for a row after this walk.
                result = false;
                sel.Edit();
                Set(sel, "UploadOK", false);
                sel.Post();
            }
            ctx.Minor.SetPosition(count++);
        }
        sel.Next();
    }
    if (ctx.StopFlag)
        return result;
    SaveLocalFormCatalogue(ctx.T, ctx.F);
    return result;
}

bool UpdateLists(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir)
{
    bool result = true;
    TMemTable& sel = ctx.T.mtSelectLists;
    ControlsOff offLocal(ctx.T.mtLocalLists), offSel(sel);
    // Without offers the log lines and the common list file are skipped; the walks then have no
    // rows, and the catalogue is still saved at the end.
    const bool offered = !sel.IsEmpty();
    const QString src = Slash(sourceDir);
    const QString dir = ctx.F.UpdListsDir();
    if (offered) {
        ctx.Log.Add(QStringLiteral("  probíhá aktualizace seznamů"));
        ctx.Minor.SetPosition(0);
        ctx.Minor.SetMaximum(sel.RecordCount());
    }
    int count = 0;
    sel.First();
    while (!sel.Eof()) {
        ProcessUpdateMessages();
        if (ctx.StopFlag)
            dataset::Abort();
        if (sel.FieldByName(QStringLiteral("Aktualizovat"))->AsBoolean()) {
            ctx.Major.Step();
            sel.Edit();
            // The version is part of the name: Seznam "X" in version 7 gives "X_7.fab" and
            // "X_7.fav". The install walk below builds the same stem and must stay in step with
            // this.
            const QString stem = sel.FieldByName(QStringLiteral("Seznam"))->AsString() + QLatin1Char('_') +
                                 sel.FieldByName(QStringLiteral("Version"))->AsString();
            // A list needs both files. If the first fails, the second is not fetched and the offer
            // does not count as arrived.
            const bool ok = FetchChecked(ctx, fromFolder, src, stem + QStringLiteral(".fab"), dir) &&
                            FetchChecked(ctx, fromFolder, src, stem + QStringLiteral(".fav"), dir);
            if (ctx.StopFlag) {
                // The edit opened before the fetch is dropped, so no half-finished mark remains in
                // the offer.
                sel.Cancel();
                dataset::Abort();
            }
            Set(sel, "UploadOK", ok);
            sel.Post();
            if (!ok)
                result = false;
        }
        ctx.Minor.SetPosition(++count);
        sel.Next();
    }
    bool commonArrived = false;
    // One file shared by the lists. It is fetched once when there is any offer, whatever is
    // ticked, and installed ahead of the single lists.
    if (offered)
        commonArrived = FetchChecked(ctx, fromFolder, src, QLatin1String(kCommonListFile), dir);
    if (ctx.StopFlag)
        return result;
    ctx.Major.Step();
    if (offered) {
        ctx.Log.Add(QStringLiteral("  probíhá kopírování seznamů"));
        ctx.Minor.SetPosition(0);
        ctx.Minor.SetMaximum(std::max(0, CountMarkedRows(sel) - 1));
    }
    if (commonArrived && !InstallFiles(ctx, dir, ctx.F.LocalListsDir, {QLatin1String(kCommonListFile)}))
        result = false;
    count = 0;
    sel.First();
    while (!sel.Eof()) {
        ProcessUpdateMessages();
        if (ctx.StopFlag)
            dataset::Abort();
        if (sel.FieldByName(QStringLiteral("Aktualizovat"))->AsBoolean() &&
            sel.FieldByName(QStringLiteral("UploadOK"))->AsBoolean()) {
            const QString stem = sel.FieldByName(QStringLiteral("Seznam"))->AsString() + QLatin1Char('_') +
                                 sel.FieldByName(QStringLiteral("Version"))->AsString();
            // Both tables are written only after both files are in place: mtLists takes the list
            // with its view, mtLocalLists the version for the next comparison.
            if (InstallFiles(ctx, dir, ctx.F.LocalListsDir,
                             {stem + QStringLiteral(".fab"), stem + QStringLiteral(".fav")})) {
                StoreCodeListRow(ctx, sel);
                StoreLocalListRow(ctx, sel);
            } else {
                result = false;
                // As with forms, a list that could not be written loses its mark and keeps its old
                // row, so it is offered again.
                sel.Edit();
                Set(sel, "UploadOK", false);
                sel.Post();
            }
            ctx.Minor.SetPosition(count++);
        }
        sel.Next();
    }
    if (ctx.StopFlag)
        return result;
    // Writes the whole installed table, so it must still hold the rows loaded by the search and
    // not just those stored above. A run that ends before this point leaves the catalogue on disk
    // as it was.
    SaveLocalListCatalogue(ctx.T, ctx.F);
    return result;
}

bool IsProgramFolderReadOnly(const TUpdateFolders& folders) { return !IsDirWritable(folders.ProgramDir); }

QByteArray ProgramPartManifest(const TProgramPart& part, const QString& archiveSha256)
{
    // The signature covers exactly these bytes, so the order of the lines, the "\n" and the
    // lower-case digest must not change. Name, file and version are included so that a signature
    // for one part or version does not fit another. The single call of arg() fills all places at
    // once, so a "%2" inside a name stays text.
    const QString text = QStringLiteral("Pelorn program part 1\nname=%1\nfile=%2\nversion=%3\nsha256=%4\n")
                             .arg(part.UpdateName, part.ProgramFile, part.Version, archiveSha256.toLower());
    return text.toUtf8();
}

QString ProgramPartFile(const QString& path, const QString& programName)
{
    QString folder = path;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "bin\tools\" with "x.exe" gives "bin/tools/x.exe", and an empty folder gives the name alone.
    // The result goes into the signed text, so another spelling of the same path would make the
    // signature fail.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.isEmpty() ? programName : folder + QLatin1Char('/') + programName;
}

bool VerifyProgramPart(const QString& file, const QString& signatureFile, const TProgramPart& part,
                       const QByteArray& publicKey)
{
    QFile sigFile(signatureFile);
    if (!sigFile.open(QIODevice::ReadOnly))
        return false;
    // The signature file may hold the raw bytes or base64 text. Exactly kSignatureBytes bytes are
    // taken as raw, any other length is decoded. At most 4096 bytes are read, however large the
    // file is.
    QByteArray signature = sigFile.read(4096);
    if (signature.size() != crypto::kSignatureBytes)
        signature = QByteArray::fromBase64(signature.trimmed());
    const QString sha = FileSha256(file);
    // An empty digest means the archive could not be read, and it counts as not verified.
    if (sha.isEmpty())
        return false;
    return crypto::VerifySignature(ProgramPartManifest(part, sha), signature, publicKey);
}

bool IsOlderThanInstalled(const QString& programDir, const TProgramPart& part)
{
    const TVersion installed = ParseVersion(LocalFileVersion(Slash(programDir) + part.ProgramFile));
    const TVersion offered = ParseVersion(part.Version);
    const auto key = [](const TVersion& v) { return std::make_tuple(v.Major, v.Minor, v.Release, v.Build); };
    return key(offered) < key(installed);
}

namespace {

TProgramPart PartOfRow(TDataSet& row)
{
    // Used both for the check after the download and for the instruction file, so
    // InstallProgramParts later rebuilds the same signed text.
    return {row.FieldByName(QStringLiteral("UpdateName"))->AsString(),
            ProgramPartFile(row.FieldByName(QStringLiteral("Path"))->AsString(),
                            row.FieldByName(QStringLiteral("ProgramName"))->AsString()),
            row.FieldByName(QStringLiteral("Version"))->AsString()};
}

}  // namespace

bool UpdateProgramParts(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir)
{
    TMemTable& sel = ctx.T.mtSelectPrgs;
    // False means that nothing was prepared. It is no failure by itself: RunUpdate counts it as
    // one only when FailedList has entries.
    if (sel.IsEmpty())
        return false;
    // Only logged and not listed as a failure, so forms and lists can still finish with a good
    // report.
    if (IsProgramFolderReadOnly(ctx.F)) {
        ctx.Log.Add(
            QStringLiteral("Program je nainstalován správcem balíčků a jeho soubory nelze měnit. Části "
                           "programu aktualizujte správcem balíčků systému; formuláře a seznamy se "
                           "aktualizují i tak."));
        return false;
    }
    const QByteArray key = ctx.Client.Server().PublicKey;
    // Tested before anything is downloaded, because without a key of the right length no part
    // could be accepted.
    if (key.size() != crypto::kSignPublicKeyBytes) {
        ctx.Log.Add(
            QStringLiteral("Části programu nelze ověřit: v nastavení chybí veřejný klíč pro ověření "
                           "podpisů. Části programu nebudou nainstalovány."));
        return false;
    }
    const QString src = Slash(sourceDir);
    const QString dir = ctx.F.UpdPrgsDir();
    sel.First();
    // Each offered part is taken; unlike forms and lists these rows are not filtered by a tick.
    while (!sel.Eof()) {
        ProcessUpdateMessages();
        ctx.Major.Step();
        if (ctx.StopFlag)
            dataset::Abort();
        const QString cab = sel.FieldByName(QStringLiteral("UpdateName"))->AsString() + QStringLiteral(".cab");
        const QString sig = cab + QStringLiteral(".sig");
        // Repeats until both the archive and its signature have arrived. A new attempt starts
        // again with the archive, even if only the signature failed.
        while (!(FetchFile(ctx, fromFolder, src, cab, dir) && FetchFile(ctx, fromFolder, src, sig, dir))) {
            if (ctx.StopFlag)
                dataset::Abort();
            if (MsgBoxQuestion(QStringLiteral("Aktualizace programu"),
                               QStringLiteral("Nastala chyba při aktualizaci programu. Chcete se pokusit aktualizační "
                                              "soubor znovu stáhnout?")) != IDYES) {
                // Declining another attempt stops the whole update, not just this part.
                ctx.StopFlag = true;
                dataset::Abort();
            }
        }
        // Downloaded code is kept only when the maker signed it as this part
        // in this version, and never to go back to an older version.
        const TProgramPart part = PartOfRow(sel);
        // Starts as true, so a version that cannot be parsed leaves it set and the part is
        // refused.
        bool older = true;
        try {
            older = IsOlderThanInstalled(ctx.F.ProgramDir, part);
        } catch (const EConvertError&) {
            // A version that is no version is refused like an older one.
        }
        if (older) {
            QFile::remove(dir + cab);
            QFile::remove(dir + sig);
            ctx.Log.Add(
                QStringLiteral("Část programu %1 je starší než nainstalovaná verze a nebude nainstalována.").arg(cab));
            if (!ctx.FailedList.contains(cab))
                ctx.FailedList << cab;
            // One refused part ends the preparation of all. Without the instruction file
            // InstallProgramParts has nothing to start from, even though archives accepted earlier
            // remain in the folder.
            QFile::remove(dir + QLatin1String(kInstructionFile));
            return false;
        }
        if (!VerifyProgramPart(dir + cab, dir + sig, part, key)) {
            QFile::remove(dir + cab);
            QFile::remove(dir + sig);
            ctx.Log.Add(QStringLiteral("Část programu %1 nemá platný podpis a nebude nainstalována.").arg(cab));
            // The entry in FailedList is what makes RunUpdate report the run as failed.
            if (!ctx.FailedList.contains(cab))
                ctx.FailedList << cab;
            QFile::remove(dir + QLatin1String(kInstructionFile));
            return false;
        }
        sel.Next();
    }
    // Reached only when each part has passed both checks, so the instruction file does not list an
    // archive that was refused. Without an application object the program name stays empty.
    return WriteUpdateInstructionFile(
        ctx, QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString());
}

int CountMarkedRows(TDataSet& table)
{
    int n = 0;
    table.First();
    while (!table.Eof()) {
        if (table.FieldByName(QStringLiteral("Aktualizovat"))->AsBoolean())
            ++n;
        table.Next();
    }
    // The cursor ends on the first row, so this must not be called in the middle of a walk over
    // the same table.
    table.First();
    return n;
}

QString NextReleaseVersion(const QString& versionText)
{
    const TVersion v = ParseVersion(versionText);
    return QStringLiteral("%1,%2,%3,%4").arg(v.Major).arg(v.Minor).arg(v.Release + 1).arg(v.Build);
}

bool WriteUpdateInstructionFile(TUpdateContext& ctx, const QString& exeFile)
{
    TMemTable& sel = ctx.T.mtSelectPrgs;
    const QString dir = ctx.F.UpdPrgsDir();
    const QString exeName = QFileInfo(exeFile).fileName();
    QStringList lines;
    // InstructionArchives reads only the numbered file sections and, in them, url, name, file and
    // version. These keys have to be changed in both places.
    lines << QStringLiteral("[update]")
          << QStringLiteral("newversion=%1").arg(NextReleaseVersion(LocalFileVersion(exeFile)))
          << QStringLiteral("localversion=%1").arg(exeName) << QString() << QStringLiteral("[files]")
          << QStringLiteral("count=%1").arg(sel.RecordCount());
    QString comps;
    int i = 0;
    sel.First();
    while (!sel.Eof()) {
        const QString name = sel.FieldByName(QStringLiteral("UpdateName"))->AsString();
        ++i;
        const TProgramPart part = PartOfRow(sel);
        // The url is the path of the archive in the working folder; InstallProgramParts refuses
        // one that points elsewhere. The numbering starts at 1 and ends at the count written
        // above.
        lines << QString() << QStringLiteral("[file%1]").arg(i)
              << QStringLiteral("url=%1").arg(dir + name + QStringLiteral(".cab")) << QStringLiteral("targetdir={APP}")
              << QStringLiteral("compressed=1") << QStringLiteral("name=%1").arg(part.UpdateName)
              << QStringLiteral("file=%1").arg(part.ProgramFile) << QStringLiteral("version=%1").arg(part.Version);
        comps += name + QStringLiteral(".cab") + QLatin1Char(' ');
        sel.Next();
    }
    sel.First();
    lines << QString() << QStringLiteral("[application]") << QStringLiteral("appupdate=%1").arg(1)
          << QStringLiteral("appname=%1").arg(exeName) << QStringLiteral("appcomps=%1").arg(comps);
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write does
    // not leave a partial instruction file.
    QSaveFile file(dir + QLatin1String(kInstructionFile));
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EUpdateError(QStringLiteral("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(file.fileName())));
    return i > 0;
}

QString RunUpdate(TUpdateContext& ctx, bool fromFolder, const QString& base, bool formsAll, bool& programsPrepared,
                  bool updatePrograms)
{
    // Set before the first return, so the caller finds false on each early exit.
    programsPrepared = false;
    // A search that was stopped or could not log in leaves the flag set, and then there is nothing
    // to run.
    if (ctx.StopFlag)
        return QString();
    ctx.Major.SetPosition(0);
    const QString b = Slash(base);
    bool failed = false;
    if (fromFolder) {
        ctx.Major.SetMaximum(5);
        // The call stands left of "||" so that it is made in any case; the other way round an
        // earlier failure would skip the work.
        failed = !UpdateForms(ctx, true, b + QStringLiteral("Defs/"), formsAll) || failed;
        ctx.Major.Step();
        failed = !UpdateLists(ctx, true, b + QStringLiteral("Lists/")) || failed;
        ctx.Major.Step();
        if (updatePrograms)
            programsPrepared = UpdateProgramParts(ctx, true, b + QStringLiteral("pelorn/"));
        ctx.Major.Step();
    } else {
        // One step for each ticked form and list and for each program part, matching the steps
        // taken in the walks. Counting also sets the cursors to the first row.
        ctx.Major.SetMaximum(CountMarkedRows(ctx.T.mtSelectDefs) + CountMarkedRows(ctx.T.mtSelectLists) +
                             ctx.T.mtSelectPrgs.RecordCount());
        // A new login is needed because the search logged out at its end.
        if (!UpdateServerLogin(ctx)) {
            if (ctx.ShowMessages)
                Info(kCaption, QStringLiteral("Aktualizace byla přerušena, nedošlo ke spojení se serverem."));
            ctx.StopFlag = true;
            return QString();
        }
        // UpdateForms gets an empty source folder below and depends on this change of the server's
        // current folder; the lists and program parts do the same.
        ctx.Client.ChangeToFormsFolder();
        failed = !UpdateForms(ctx, false, QString(), formsAll) || failed;
        // A stopped run returns an empty text, which tells the caller that there is no final
        // report.
        if (ctx.StopFlag)
            return QString();
        ctx.Client.ChangeToListsFolder();
        failed = !UpdateLists(ctx, false, QString()) || failed;
        if (ctx.StopFlag)
            return QString();
        if (updatePrograms) {
            ctx.Client.ChangeToProgramFolder();
            programsPrepared = UpdateProgramParts(ctx, false, QString());
        }
        ctx.Log.Add(QString());
        ctx.Client.Logout();
        if (ctx.StopFlag)
            return QString();
    }
    // A program part refused for its signature is a failure of the run too.
    if (updatePrograms && !programsPrepared && !ctx.FailedList.isEmpty())
        failed = true;
    QString report;
    // A failure takes precedence in the report, but programsPrepared keeps its value: parts that
    // were prepared stay ready even if a form or list failed.
    if (failed) {
        if (!ctx.FailedList.isEmpty()) {
            ctx.Log.Add(QString());
            ctx.Log.Add(QStringLiteral("Nebyly aktualizovány soubory:"));
            for (const QString& name : ctx.FailedList)
                ctx.Log.Add(name);
            ctx.Log.Add(QString());
        }
        report =
            QStringLiteral("Během aktualizace došlo při stahování některé součásti k chybě. Zopakujte aktualizaci.");
    } else if (programsPrepared) {
        report = QStringLiteral("Aktualizace je připravena k dokončení. Stiskněte tlačítko \"Dokončit\".");
    } else {
        report = QStringLiteral("Aktualizace proběhla v pořádku.");
    }
    ctx.Log.Add(report);
    if (ctx.ShowMessages)
        Info(kCaption, report);
    if (!fromFolder)
        ctx.Major.SetPosition(0);
    return report;
}

// --- installation of program parts -------------------------------------------------------

namespace {

// One archive the instruction file lists (inside the program parts'
// working folder) and the part it was checked as.
struct TInstructionArchive {
    // Absolute path of the archive; its signature is expected beside it under the same name with
    // ".sig" added.
    QString Path;
    TProgramPart Part;
};

// The archives the instruction file lists, each with the name, program file
// and version of its section.
std::vector<TInstructionArchive> InstructionArchives(const TUpdateFolders& folders, QString& error)
{
    QFile file(folders.UpdPrgsDir() + QLatin1String(kInstructionFile));
    if (!file.open(QIODevice::ReadOnly)) {
        // Failure is told by the error text. An empty result alone is none, since a file without
        // numbered sections gives one as well.
        error = QStringLiteral("Soubor %1 nelze otevřít.").arg(QDir::toNativeSeparators(file.fileName()));
        return {};
    }
    std::vector<TInstructionArchive> archives;
    bool inFile = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // "[files]" also begins with "[file", so the sixth character must be a digit. The test of
        // the length comes first, so that this character exists.
        if (line.startsWith(QLatin1Char('['))) {
            // "[file1]", "[file2]", ...: one archive each; other sections end it.
            inFile = line.size() > 6 && line.startsWith(QLatin1String("[file")) && line.at(5).isDigit();
            if (inFile)
                archives.emplace_back();
            continue;
        }
        // Lines outside the numbered sections, such as count= or appname=, are passed over.
        if (!inFile)
            continue;
        // Taken anew for each line, because adding the next archive may move the elements of the
        // vector.
        TInstructionArchive& a = archives.back();
        if (line.startsWith(QLatin1String("url="))) {
            const QString path = line.mid(4);
            const QFileInfo info(path);
            // The file is read from disk again, so its paths are checked as input: the archive
            // must lie in the program parts' working folder and have an acceptable name.
            if (!IsPathWithin(info.absoluteFilePath(), folders.UpdPrgsDir()) ||
                !IsSafeUpdateFileName(info.fileName())) {
                error = QStringLiteral("Soubor %1 obsahuje nepřípustnou cestu: %2")
                            .arg(QLatin1String(kInstructionFile), path);
                return {};
            }
            a.Path = info.absoluteFilePath();
        } else if (line.startsWith(QLatin1String("name="))) {
            a.Part.UpdateName = line.mid(5);
        } else if (line.startsWith(QLatin1String("file="))) {
            a.Part.ProgramFile = line.mid(5);
        } else if (line.startsWith(QLatin1String("version="))) {
            a.Part.Version = line.mid(8);
        }
    }
    // All four values are needed, the path to find the archive and the rest to rebuild the signed
    // text. One incomplete section refuses the file whole.
    for (const TInstructionArchive& a : archives)
        if (a.Path.isEmpty() || a.Part.UpdateName.isEmpty() || a.Part.ProgramFile.isEmpty() ||
            a.Part.Version.isEmpty()) {
            error = QStringLiteral("Soubor %1 je neúplný.").arg(QLatin1String(kInstructionFile));
            return {};
        }
    return archives;
}

}  // namespace

bool InstallProgramParts(const TUpdateFolders& folders, const QByteArray& publicKey, QStringList& installed,
                         QString& error)
{
    // Works in two phases: all archives are checked and unpacked into a temporary folder, and only
    // then are program files replaced. A failure in the first phase leaves the installed files
    // untouched. After a failure in the second, this list names those already replaced.
    installed.clear();
    if (IsProgramFolderReadOnly(folders)) {
        error = QStringLiteral("Program je nainstalován správcem balíčků a jeho soubory nelze měnit.");
        return false;
    }
    const std::vector<TInstructionArchive> archives = InstructionArchives(folders, error);
    // The text is read as the outcome, so the caller must hand in an empty error.
    if (!error.isEmpty())
        return false;
    // Created inside the program folder so that it lies on the same file system, as rename cannot
    // move files between two. It is deleted with its contents on each way out.
    QTemporaryDir staging(folders.ProgramDir + QStringLiteral(".pelorn-install-XXXXXX"));
    if (!staging.isValid()) {
        error =
            QStringLiteral("Dočasnou složku v %1 nelze vytvořit.").arg(QDir::toNativeSeparators(folders.ProgramDir));
        return false;
    }
    QStringList relPaths;
    try {
        for (const TInstructionArchive& a : archives) {
            const QString& archivePath = a.Path;
            bool older = true;
            try {
                // Checked again although UpdateProgramParts did so, because the installed files
                // and the archives may have changed since.
                older = IsOlderThanInstalled(folders.ProgramDir, a.Part);
            } catch (const EConvertError&) {
                // A version that is no version is refused like an older one.
            }
            if (older) {
                error = QStringLiteral("Část programu %1 je starší než nainstalovaná verze a nebude nainstalována.")
                            .arg(QFileInfo(archivePath).fileName());
                return false;
            }
            if (!VerifyProgramPart(archivePath, archivePath + QStringLiteral(".sig"), a.Part, publicKey)) {
                error = QStringLiteral("Část programu %1 nemá platný podpis a nebude nainstalována.")
                            .arg(QFileInfo(archivePath).fileName());
                return false;
            }
            // One open of the archive for its listing and one for all its
            // files, each streamed under the limit of a program file.
            std::vector<archive::ZipExtractItem> items;
            // The entry's own name is kept for finding it in the archive, while the copy with "/"
            // is checked and becomes the path on disk.
            for (const archive::ZipEntryInfo& info : archive::ZipEntries(archivePath)) {
                QString entry = info.name;
                entry.replace(QLatin1Char('\\'), QLatin1Char('/'));
                // An entry ending in "/" is a folder and has no content to install.
                if (entry.endsWith(QLatin1Char('/')))
                    continue;
                // One such entry refuses the archive before any of its files is extracted. By the
                // rule for names this includes entries with a segment that starts with a dot.
                if (entry.startsWith(QLatin1Char('/')) || !IsSafeUpdateSubPath(entry)) {
                    error = QStringLiteral("Archiv %1 obsahuje nepřípustnou cestu: %2.")
                                .arg(QFileInfo(archivePath).fileName(), info.name);
                    return false;
                }
                items.push_back({info.name, entry, kProgramFileLimit});
            }
            archive::ExtractZipEntries(archivePath, staging.path(), items);
            for (const archive::ZipExtractItem& item : items) {
                const QString target = staging.path() + QLatin1Char('/') + item.relativePath;
                // Execute rights are added to each file, as the permissions stored in the archive
                // are not consulted here.
                QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner |
                                                  QFileDevice::ExeGroup | QFileDevice::ExeOther);
                // The same path may occur in several archives but must be listed once: after the
                // first rename the source is gone, and a second one would fail.
                if (!relPaths.contains(item.relativePath))
                    relPaths << item.relativePath;
            }
        }
    } catch (const archive::ArchiveError& e) {
        error = e.message();
        return false;
    }
    // Everything is unpacked; the files now replace the installed ones, each
    // in one step.
    for (const QString& rel : relPaths) {
        const QString target = folders.ProgramDir + rel;
        QDir().mkpath(QFileInfo(target).absolutePath());
        // A symbolic link is refused, because rename would replace the link itself and not the
        // file it points to. The folder of the target has been created above, since a part may
        // bring new ones.
        if (QFileInfo(target).isSymLink() ||
            std::rename(QFile::encodeName(staging.path() + QLatin1Char('/') + rel).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            error = QStringLiteral("Soubor %1 nelze nahradit.").arg(QDir::toNativeSeparators(target));
            // Files renamed so far stay in place and are listed in installed, but the update is
            // not marked as done.
            return false;
        }
        installed << rel;
    }
    // The next start knows that it follows an update.
    MarkProgramUpdated(folders, installed);
    return true;
}

}  // namespace pelorn::admin
