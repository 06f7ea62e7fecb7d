/*
 * Restores program data and companies from a backup archive. TZalohaObsah::Load reads the
 * archive's content files and builds the items; once some are ticked, TObnova::Restore works
 * through the program groups first and the companies after them. Companies, reports and views are
 * extracted into a stage folder and moved into place by renames that are undone when one fails,
 * while rows of program tables are replaced in a transaction. TObnovaPrompts carries questions,
 * progress and the cancel. The ticks must be set before TObnova is made, and the loaded content
 * must stay alive during the run, because it owns the items and the work folder.
 */
#include "admin/data/QGObnova.h"

#include "data/tables/MakeTables.h"
#include "data/DataModG.h"
#include "data/QBoFirma.h"
#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "data/QDbSession.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStageDir.h"
#include "platform/db/Database.h"
#include "platform/db/DbBackup.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>

#include <unistd.h>

namespace pelorn::admin {

namespace {

// The entry name read with '/' separators (older archives used '\').
QString Slashed(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

// "DATA\F1\L\x.db" gives "DATA/F1/L"; a file in the archive root gives an empty string.
QString EntryFolder(const QString& name)
{
    const QString s = Slashed(name);
    const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : s.left(slash);
}

QString EntryFile(const QString& name)
{
    const QString s = Slashed(name);
    // For a file in the root lastIndexOf gives -1, and -1 + 1 makes mid() return the whole name.
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

// The slash belongs to the test, so "DATA/F1" does not take in "DATA/F10/x.db". The folder itself
// does not match either.
bool StartsWithFolder(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive);
}

std::unique_ptr<db::Database> OpenFile(const QString& file, bool create)
{
    auto database = std::make_unique<db::Database>();
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = create;
    database->setOptions(options);
    database->setPath(file);
    database->open();
    return database;
}

// A name beside target, inside the same folder, that nothing uses yet.
QString FreeSiblingName(const QString& target, const QString& tag)
{
    // Gives a name such as ".F1.puvodni-0a1b2c3d". Staying in the same folder keeps the later
    // rename on one file system. Links are asked about separately, because exists() follows a link
    // and answers false when its target is gone.
    const QFileInfo info(target);
    for (;;) {
        const QString candidate =
            Joined(info.absolutePath(), QStringLiteral(".%1.%2-%3")
                                            .arg(info.fileName(), tag)
                                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

// Uses the system call because it moves folders and links as they are and, unlike QFile::rename,
// replaces an existing file. It fails between file systems, which is why the stages lie beside or
// inside their targets.
bool RenamePath(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The stage folders of one company swapped in for their targets: each
// target's old folder moved aside, the stage renamed into place; any failure
// puts everything back. The old folders are deleted only after every swap.
void SwapIn(const std::vector<std::pair<QString, QString>>& stagesAndTargets, const QString& caption)
{
    std::vector<std::pair<QString, QString>> doneMoves;  // (from, to) in order
    // The moves are taken back in reverse. After "F1 to aside" and "stage to F1", the new data
    // first returns to the stage, which frees the name F1 for the old folder.
    const auto undo = [&doneMoves] {
        for (auto it = doneMoves.rbegin(); it != doneMoves.rend(); ++it)
            RenamePath(it->second, it->first);
    };
    std::vector<QString> oldFolders;
    // The old folders are locked while aside, so that the start-up of
    // another instance never takes one for the leftover of a killed swap.
    struct Locks {
        // Closed when SwapIn is left, also by an exception, so the locks last until the old
        // folders have been deleted.
        std::vector<int> fds;
        ~Locks()
        {
            for (int fd : fds)
                ::close(fd);
        }
    } locks;
    for (const auto& [stage, target] : stagesAndTargets) {
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            const QString aside = FreeSiblingName(target, QStringLiteral("puvodni"));
            // A link is moved aside as it is and needs no lock, so -1 is normal for it. For a real
            // folder -1 means that no lock was obtained, and the swap is called off.
            const int fd = QFileInfo(target).isSymLink() ? -1 : LockFolder(target);
            if (fd >= 0)
                locks.fds.push_back(fd);
            if ((fd < 0 && !QFileInfo(target).isSymLink()) || !RenamePath(target, aside)) {
                undo();
                throw EObnovaError(QStringLiteral("Složku %1 nelze nahradit obnovenými daty %2.").arg(target, caption));
            }
            doneMoves.emplace_back(target, aside);
            oldFolders.push_back(aside);
        }
        if (!RenamePath(stage, target)) {
            undo();
            throw EObnovaError(QStringLiteral("Obnovená data %1 nelze přesunout do složky %2.").arg(caption, target));
        }
        doneMoves.emplace_back(stage, target);
    }
    for (const QString& old : oldFolders)
        DeleteDirTree(old);
}

// Moves the files extracted into Stage (at the relative paths of Items) to
// the same paths below Root. The old files and every file a new one
// replaces are first moved aside into the stage; any failure puts every
// file back where it was. Nothing is deleted here: what was moved aside goes
// with the stage. No folder on the way below Root may be a link.
void SwapFilesIn(const QString& stage, const QString& root, const std::vector<archive::ZipExtractItem>& items,
                 const QStringList& oldFiles, const QString& caption)
{
    const auto refuse = [&caption](const QString& path) {
        return EObnovaError(QStringLiteral("Soubor %1 nelze nahradit obnovenými daty %2.").arg(path, caption));
    };
    // Every place is checked before the first move.
    for (const archive::ZipExtractItem& item : items) {
        QString path = root;
        const QStringList parts = item.relativePath.split(QLatin1Char('/'));
        // Walks the folders on the way and leaves out the file name: "Sestavy/A/x.txt" checks
        // Sestavy and Sestavy/A. A folder that does not exist yet passes and is made later.
        for (qsizetype k = 0; k + 1 < parts.size(); ++k) {
            path = Joined(path, parts[k]);
            if (QFileInfo(path).isSymLink() || (QFileInfo::exists(path) && !QFileInfo(path).isDir()))
                throw refuse(path);
        }
        const QString target = Joined(root, item.relativePath);
        // A folder standing where a file should go is refused. A link in that place is allowed,
        // since the rename moves the link itself and not what it points to.
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
            throw refuse(target);
    }
    const QString aside = Joined(stage, QStringLiteral(".puvodni"));
    if (!QDir().mkpath(aside))
        throw refuse(aside);
    std::vector<std::pair<QString, QString>> moves;  // (from, to) in order
    const auto undo = [&moves] {
        for (auto it = moves.rbegin(); it != moves.rend(); ++it)
            RenamePath(it->second, it->first);
    };
    // Each successful move is noted for undo; a failed one takes back all the earlier moves before
    // it throws.
    const auto move = [&](const QString& from, const QString& to) {
        if (!RenamePath(from, to)) {
            undo();
            throw refuse(from);
        }
        moves.emplace_back(from, to);
    };
    // Files moved aside get running numbers as names, so files of the same name from different
    // folders do not collide.
    int n = 0;
    const auto exists = [](const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); };
    for (const QString& old : oldFiles)
        if (exists(old))
            move(old, Joined(aside, QString::number(++n)));
    for (const archive::ZipExtractItem& item : items) {
        const QString target = Joined(root, item.relativePath);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            undo();
            throw refuse(target);
        }
        // A file that was also in oldFiles has already been moved, so its place is free by now and
        // it is not moved twice.
        if (exists(target))
            move(target, Joined(aside, QString::number(++n)));
        move(Joined(stage, item.relativePath), target);
    }
}

// A table is local when TablesG1 defines it. The test contains(...) != shared therefore picks the
// local tables for shared = false and the remaining ones for true. Names are compared in their
// stored form and in upper case.
QStringList GroupTablesOfPart(int code, bool shared)
{
    QSet<QString> local;
    for (const db::TableDef& def : tables::TablesG1())
        local.insert(db::storedTableName(def.name).toUpper());
    QStringList tables;
    for (const QString& t : BackupGroupTables(code))
        if (local.contains(db::storedTableName(t).toUpper()) != shared)
            tables.append(t);
    return tables;
}

}  // namespace

// --- content -------------------------------------------------------------------------

QString FindZipRoot(const std::vector<archive::ZipEntryInfo>& entries, const QString& adresar)
{
    // Finds the folder that holds the shared database file, wherever it lies in the archive, if
    // its last part is the company's folder name: with "F1", an entry in "X/DATA/F1" gives that
    // whole path.
    const QString shared = QString::fromLatin1(db::kCompanySharedFile);
    for (const archive::ZipEntryInfo& e : entries) {
        if (EntryFile(e.name).compare(shared, Qt::CaseInsensitive) != 0)
            continue;
        const QString folder = EntryFolder(e.name);
        const QString last = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
        if (!adresar.isEmpty() && last.compare(adresar, Qt::CaseInsensitive) == 0)
            return folder;
    }
    // Stands for "not found": a path under which no entry is expected, so the company stays in the
    // list but no shared files are picked for it.
    return adresar + QStringLiteral("/S-nenalezeno");
}

// The work folder of one read archive: a stage in the instance's work
// folder, locked while it lives, so that what a killed restore extracted is
// removed at the next start (CleanStaleStages).
struct TZalohaObsah::Work {
    TStageDir dir;
    explicit Work(const QString& parent) : dir(parent, QString::fromLatin1(data::kRestoreStagePrefix)) {}
};

TZalohaObsah::TZalohaObsah() = default;
TZalohaObsah::~TZalohaObsah() = default;

// Can be called again for another archive. When the content file is missing or CanRestore()
// refuses, it returns without an exception and with no items, so the caller has to ask for the
// refusal before offering a choice.
void TZalohaObsah::Load(const QString& zipPath)
{
    m_fileName = zipPath;
    m_items.clear();
    const QString workRoot = data::CurrentWorkDir().isEmpty() ? QDir::tempPath() : data::CurrentWorkDir();
    QDir().mkpath(workRoot);
    try {
        m_work = std::make_unique<Work>(workRoot);
    } catch (const EInOutError&) {
        // Turned into ArchiveError, so that a caller handles one kind of failure for the whole
        // reading.
        throw archive::ArchiveError(
            QStringLiteral("Pracovní složku obnovy nelze vytvořit ve složce %1.").arg(workRoot));
    }
    // The parts of a split archive are joined into the work folder first.
    if (archive::IsSplitZip(zipPath)) {
        // From here on m_fileName names the joined file, and later extractions read it as well. It
        // lies in the work folder, so this object has to stay until the restore has ended.
        m_fileName = Joined(m_work->dir.Path(), QStringLiteral("spojena-zaloha.zip"));
        archive::JoinSplitZip(zipPath, m_fileName);
    }
    m_entries = archive::ZipEntries(m_fileName);
    m_comment = archive::ZipComment(m_fileName);

    // Only the content files of the archive root are read here; each is a
    // description of a few kilobytes, so a larger one is no content file of
    // the program and refuses the archive before anything is written.
    std::vector<archive::ZipExtractItem> wanted;
    for (const archive::ZipEntryInfo& e : m_entries) {
        // Only entries of the root qualify; a firma*.ini deeper in the archive belongs to the data
        // and is left out.
        if (e.isDir || e.isLink || Slashed(e.name).contains(QLatin1Char('/')))
            continue;
        const QString lower = e.name.toLower();
        // The file is written under its lower-case name, because the names put together below are
        // in lower case and the file system may tell case apart: "FIRMA3.INI" is stored as
        // "firma3.ini".
        if (lower == QLatin1String(kContentFileName) ||
            (lower.startsWith(QLatin1String("firma")) && lower.endsWith(QLatin1String(".ini"))))
            wanted.push_back({e.name, lower, kDescriptionFileLimit});
    }
    archive::ExtractZipEntries(m_fileName, m_work->dir.Path(), wanted);

    const QString contentFile = Joined(m_work->dir.Path(), QLatin1String(kContentFileName));
    // Reset before the early return, so that a second Load does not show the version of the
    // previous archive.
    m_major.clear();
    m_idStanice.clear();
    m_engine.clear();
    m_format = 0;
    m_vcetneIndexu = false;
    if (!QFileInfo(contentFile).isFile())
        return;
    const TExIniFile ini(contentFile);
    m_major = ini.ReadString(QStringLiteral("Verze"), QStringLiteral("Major"), {});
    m_idStanice = ini.ReadString(QStringLiteral("DataConnect"), QStringLiteral("IdStanice"), {});
    m_vcetneIndexu = ini.ReadInteger(QStringLiteral("Verze"), QStringLiteral("VcetneIndexu"), 0) != 0;
    m_engine = ini.ReadString(QStringLiteral("Verze"), QStringLiteral("Databaze"), {});
    m_format = ini.ReadInteger(QStringLiteral("Verze"), QStringLiteral("FormatDatabaze"), 0);
    if (!CanRestore())
        return;

    QStringList keys;
    ini.ReadSection(QStringLiteral("Firmy"), keys);
    // The keys serve only as a count; the IDs are read under "0", "1", "2", so the numbering in
    // the section has to start at 0 and have no gaps.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        auto item = std::make_unique<TObnovaItem>();
        item->ID = ini.ReadInteger(QStringLiteral("Firmy"), QString::number(i), 0);
        item->DescriptionFile = Joined(m_work->dir.Path(), QStringLiteral("firma%1.ini").arg(item->ID));
        // Without a description file the caption and folder name stay empty, and the company is
        // listed all the same.
        if (QFileInfo(item->DescriptionFile).isFile()) {
            const TExIniFile description(item->DescriptionFile);
            const QString section = QString::number(item->ID);
            item->Caption = description.ReadString(section, QStringLiteral("Oznaceni"), {});
            item->Adresar = description.ReadString(section, QStringLiteral("Adresar"), {});
        }
        item->LocalRelFolder = QStringLiteral("DATA/") + item->Adresar;
        item->ZipRoot = FindZipRoot(m_entries, item->Adresar);
        m_items.push_back(std::move(item));
    }
    QStringList groupLines;
    ini.ReadSectionValues(QStringLiteral("Program"), groupLines);
    QSet<QString> codes;
    // A line "2=40" gives the code "40". Without '=' indexOf returns -1 and the whole line is
    // taken.
    for (const QString& line : groupLines)
        codes.insert(line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed());
    // Items follow the fixed order and not that of the file, and a code the program does not know
    // is ignored. TObnova lists its steps in the order of these items, so it has to agree with the
    // order in which RestoreProgramData runs the groups.
    for (int code : kBackupGroupOrder)
        if (codes.contains(QString::number(code))) {
            auto item = std::make_unique<TObnovaItem>();
            item->Code = code;
            item->Caption = BackupGroupCaption(code);
            m_items.push_back(std::move(item));
        }
}

// Only the major version has to agree. An archive without a version, or a program without its
// parameters loaded, does not pass.
bool TZalohaObsah::VersionOk() const
{
    return data::PrgParam && !m_major.isEmpty() && m_major == QString::number(data::PrgParam->VersionMajor());
}

// Accepts older formats but no newer ones: if the program's own format is 3, then 1 to 3 pass,
// while 4 and the 0 of a missing entry do not.
bool TZalohaObsah::FormatOk() const
{
    return m_engine == db::snapshotEngineName() && m_format >= 1 && m_format <= db::snapshotFormatVersion();
}

// The version is asked about first, so an archive that fails both tests gets the text about the
// version. An empty result means that neither test refuses it.
QString TZalohaObsah::RefusalText() const
{
    if (!VersionOk())
        return QStringLiteral(
                   "Obnovu dat nelze provést.\n\nZáloha byla vytvořena v programu verze %1\nSoučasná verze "
                   "programu je %2\nZálohu je možno obnovit pouze v programu stejné verze, v jakém byla "
                   "vytvořena.")
            .arg(m_major, data::PrgParam ? data::PrgParam->VersionMajorMinor() : QString());
    if (!FormatOk())
        return QStringLiteral(
                   "Obnovu dat nelze provést.\n\nData zálohy jsou uložena ve formátu %1 %2, který tento "
                   "program neumí přečíst.")
            .arg(m_engine.isEmpty() ? QStringLiteral("(neuveden)") : m_engine)
            .arg(m_format);
    return {};
}

// The item belongs to this object; the pointer is invalid after the next Load, and null means the
// archive has no such company.
TObnovaItem* TZalohaObsah::FirmaItem(int id)
{
    for (auto& item : m_items)
        if (item->HasId(id))
            return item.get();
    return nullptr;
}

TObnovaItem* TZalohaObsah::GroupItem(int code)
{
    for (auto& item : m_items)
        if (item->HasCode(code))
            return item.get();
    return nullptr;
}

// The name has to be given with '/' and in the exact case of the entry; only the separators of the
// archive's names are evened out.
bool TZalohaObsah::HasEntry(const QString& name) const
{
    for (const archive::ZipEntryInfo& e : m_entries)
        if (Slashed(e.name) == name)
            return true;
    return false;
}

// --- prompts --------------------------------------------------------------------------

int TObnovaPrompts::AskOverwrite(const QString& text) { return MsgBoxQuestion(QString(), text, MB_YESNOCANCEL); }

// 4 is outside the modes 0 to 3 that DecideFirmy acts on, so without an override a company whose
// location would change is left out.
int TObnovaPrompts::AskRestoreMode(const QString&, bool) { return 4; }

// A refusal by default: DecideFirmy then unticks the company instead of making a new one.
bool TObnovaPrompts::AskNewFirmaName(data::TBoFirmy&, QString&) { return false; }

bool TObnovaPrompts::LogOn(int mode, const QString& proposedUserName)
{
    return data::LogOnUser(mode, proposedUserName);
}

QString OverwriteQuestionText(const QString& caption)
{
    return QStringLiteral(
               "Data %1 %2 budou přepsána daty ze zálohy.\nChcete přepsat stávající data?\n\nAno -  data "
               "budou přepsána\nNe - data budou obnovena do %3 %4\nStorno - data nebudou obnovena")
        .arg(data::SubjectNounByCase(2), caption, QStringLiteral("nové"), data::SubjectNounByCase(2));
}

QString FirmaStepCaption(const TObnovaItem& item)
{
    QString oldLocation;
    QString newLocation;
    // item.Shared is the new location, so the old one is its opposite. A company F moved to the
    // shared data reads "F (lokální data) -> F (sdílená data)".
    if (item.LocationChanged) {
        oldLocation =
            QStringLiteral(" (%1)").arg(item.Shared ? QStringLiteral("lokální data") : QStringLiteral("sdílená data"));
        newLocation =
            QStringLiteral(" (%1)").arg(item.Shared ? QStringLiteral("sdílená data") : QStringLiteral("lokální data"));
    }
    if (item.AsNew)
        return item.Caption + oldLocation + QStringLiteral(" -> ") + item.NewName + newLocation;
    if (item.LocationChanged)
        return item.Caption + oldLocation + QStringLiteral(" -> ") + item.Caption + newLocation;
    return item.Caption;
}

// Shows the message itself when the folder is in use, so a caller only has to drop the company.
bool CheckFolderFree(const QString& folder, const QString& name)
{
    if (!db::ExclusiveUse::folderInUse(folder, true))
        return true;
    MsgBoxError(QString(), QStringLiteral("Data %1 jsou používána.").arg(folder) + QStringLiteral("\n") +
                               QStringLiteral("Obnova %1 nebude provedena.").arg(name));
    return false;
}

// --- the run ------------------------------------------------------------------------------

TObnova::TObnova(TZalohaObsah& obsah, TObnovaPrompts& prompts) : m_obsah(obsah), m_prompts(prompts)
{
    // Only the groups get their steps here. The steps of companies are added in Restore after
    // DecideFirmy, because their captions depend on the answers given there.
    for (const auto& item : m_obsah.Items())
        if (item->IsGroup() && item->Ticked)
            m_steps.append(item->Caption);
}

bool TObnova::AnyFirmaTicked() const
{
    for (const auto& item : m_obsah.Items())
        if (item->IsFirma() && item->Ticked)
            return true;
    return false;
}

// A group the archive does not contain counts as not ticked.
bool TObnova::GroupTicked(int code) const
{
    for (const auto& item : m_obsah.Items())
        if (item->HasCode(code))
            return item->Ticked;
    return false;
}

void TObnova::CheckAbort()
{
    // Waiting events are handled first, so that a click on the cancel button is seen by the
    // question that follows.
    m_prompts.ProcessMessages();
    if (m_prompts.AbortRequested())
        throw EObnovaUserAbort();
}

QString TObnova::FinalMessage(bool success) const
{
    if (success)
        return QStringLiteral("Obnova dat ze zálohy byla dokončena.");
    QString text = QStringLiteral("Obnova dat ze zálohy nebyla dokončena.");
    if (!m_failed.isEmpty())
        text += QStringLiteral("\n\nNeobnoveno kvůli chybě:\n- ") + m_failed.join(QStringLiteral("\n- "));
    if (!m_skipped.isEmpty())
        text += QStringLiteral("\n\nVynecháno:\n- ") + m_skipped.join(QStringLiteral("\n- "));
    return text;
}

// Returns true only when nothing was skipped or failed. Program data goes before the companies,
// because it may replace the very list of companies that DecideFirmy then searches.
bool TObnova::Restore()
{
    // Group 40 replaces the users and their rights: only the administrator
    // may install another user list.
    if (GroupTicked(kGroupSystemoveTabulky) &&
        !(data::CurrentUser && data::CurrentUser->LoggedOn() && data::CurrentUser->IsAdministrator())) {
        MsgBoxError(QString(), QStringLiteral("Seznam %1 a uživatelů programu může obnovit pouze správce programu.\n"
                                              "Obnovu nelze provést.")
                                   .arg(data::SubjectNounPluralByCase(2)));
        m_skipped.append(BackupGroupCaption(kGroupSystemoveTabulky));
        return false;
    }
    // What a killed restore or creation left goes first.
    data::CleanStaleStages();
    int step = 0;
    try {
        bool abandoned = false;
        const bool systemRestored = RestoreProgramData(step, abandoned);
        if (systemRestored) {
            // The users were just replaced and the old one logged off, so somebody has to log on
            // before the companies are restored. Without that, the ticked companies count as
            // skipped.
            if (!m_prompts.LogOn(data::kLogonProposedUser, QStringLiteral("Správce"))) {
                for (const auto& item : m_obsah.Items())
                    if (item->IsFirma() && item->Ticked)
                        m_skipped.append(item->Caption);
                return m_skipped.isEmpty() && m_failed.isEmpty();
            }
        }
        if (abandoned) {
            // RestoreProgramData logs the user off before it asks for exclusive use, so a log-on
            // may be needed here although nothing was replaced.
            if (!data::CurrentUser || !data::CurrentUser->LoggedOn())
                m_prompts.LogOn(data::kLogonOrdinary, QString());
            // The user settings are not listed as skipped: their step was finished before the
            // databases were asked for.
            for (const auto& item : m_obsah.Items())
                if (item->Ticked && !item->HasCode(kGroupUzivatelskaNastaveni))
                    m_skipped.append(item->Caption);
            return false;
        }
        if (AnyFirmaTicked()) {
            data::TBoFirmy list;
            // Loaded only now, so that a list restored in the previous step is the one used.
            list.SetFilterAndLoad(true, true, true, data::PrgParam ? data::PrgParam->IdStanice() : QString());
            DecideFirmy(list, GroupTicked(kGroupSystemoveTabulky));
            for (const auto& item : m_obsah.Items())
                if (item->IsFirma() && item->Ticked)
                    m_steps.append(FirmaStepCaption(*item));
            RestoreFirmy(list, step);
        }
        return m_skipped.isEmpty() && m_failed.isEmpty();
    } catch (const EObnovaUserAbort&) {
        m_skipped.append(QStringLiteral("zbytek obnovy (přerušeno uživatelem)"));
        return false;
    } catch (const Exception& e) {
        // An error that arrives here ends the run. A failing company does not come this far:
        // RestoreFirmy notes it and goes on with the next one.
        m_failed.append(e.message());
        MsgBoxError(QString(), e.message() + QStringLiteral("\n") + QStringLiteral("Obnovu nelze provést."));
        return false;
    } catch (const db::EngineError& e) {
        m_failed.append(e.message());
        MsgBoxError(QString(), e.message() + QStringLiteral("\n") + QStringLiteral("Obnovu nelze provést."));
        return false;
    } catch (const archive::ArchiveError& e) {
        m_failed.append(e.message());
        MsgBoxError(QString(), e.message() + QStringLiteral("\n") + QStringLiteral("Obnovu nelze provést."));
        return false;
    }
}

// Returns true when the system tables were restored, which makes Restore ask for a new log-on.
// abandoned is set when a database could not be taken for exclusive use; the groups that follow
// the user settings are then untouched.
bool TObnova::RestoreProgramData(int& stepIndex, bool& abandoned)
{
    abandoned = false;
    bool result = false;
    // The index moves on only after a success, so on a failure it still names the step that
    // failed, and the exception ends the run. A cancel is looked for after the step, when its work
    // is complete.
    const auto runStep = [&](int code, const std::function<void()>& work) {
        m_prompts.StepRunning(stepIndex);
        try {
            work();
        } catch (...) {
            m_prompts.StepFailed(stepIndex);
            throw;
        }
        m_prompts.StepDone(stepIndex);
        ++stepIndex;
        Q_UNUSED(code);
        CheckAbort();
    };
    if (GroupTicked(kGroupUzivatelskaNastaveni))
        runStep(kGroupUzivatelskaNastaveni, [&] {
            RestoreGroupFiles(kGroupUzivatelskaNastaveni);
            m_prompts.AfterUserSettings();
        });
    const bool localPart = GroupTicked(kGroupSeznamyProgramu);
    // Reports need no database. The program lists count for both parts, so whenever the local
    // database is taken, the shared one is taken as well. Views and filters are files, yet they
    // too wait for the exclusive use of the shared database.
    const bool sharedPart =
        GroupTicked(kGroupPohledyAFiltry) || GroupTicked(kGroupSeznamyProgramu) || GroupTicked(kGroupSystemoveTabulky);
    if (GroupTicked(kGroupSystemoveTabulky) && data::CurrentUser && data::CurrentUser->LoggedOn())
        data::CurrentUser->SetLoggedOn(false);
    // The program databases are used exclusively while their tables are
    // replaced: another station or program that has them open stops the
    // restore of the program data before anything of them changes.
    std::unique_ptr<db::Database> ownLocal;
    // Declared after ownLocal, so that on an exception the exclusive use is given up before the
    // database it refers to is destroyed.
    std::vector<std::unique_ptr<db::ExclusiveUse>> uses;
    m_localDb = nullptr;
    m_sharedDb = nullptr;
    if (localPart || sharedPart) {
        m_prompts.CloseAllDataSets();
        db::LockOwner owner;
        if (data::CurrentUser)
            owner.user = data::CurrentUser->UserName();
        if (data::PrgParam)
            owner.station = data::PrgParam->IdStanice();
        // Set before each attempt, so that the message in the handler names the folder that was
        // refused.
        QString folder;
        try {
            if (sharedPart) {
                folder = Joined(data::SharedProgramDataDir(), QStringLiteral("GDATA/S"));
                m_sharedDb = data::dmG && data::dmG->dbS() ? data::dmG->dbS() : &data::ProgramSharedDatabase();
                uses.push_back(std::make_unique<db::ExclusiveUse>(*m_sharedDb, owner));
            }
            if (localPart) {
                folder = Joined(data::ProgramDataDir(), QStringLiteral("GDATA/L"));
                m_localDb = data::dmG ? data::dmG->dbL() : nullptr;
                if (!m_localDb) {
                    // Without a data module the local database is opened here, and created if need
                    // be; ownLocal then keeps it open until the end of this method.
                    ownLocal = OpenFile(db::storageFile(db::StoragePart::ProgramLocal, data::ProgramDataDir()), true);
                    m_localDb = ownLocal.get();
                }
                uses.push_back(std::make_unique<db::ExclusiveUse>(*m_localDb, owner));
            }
        } catch (const db::EngineError&) {
            // Gives back the shared database when only the local one was refused, before the data
            // sets are opened again.
            uses.clear();
            MsgBoxError(QString(),
                        QStringLiteral("Data %1 jsou používána.").arg(folder) + QStringLiteral("\n") +
                            QStringLiteral("Obnova %1 nebude provedena.").arg(QStringLiteral("dat programu")));
            m_prompts.ReopenDataSets();
            abandoned = true;
            return false;
        }
    }
    for (int code : {kGroupSestavy, kGroupPohledyAFiltry, kGroupSeznamyProgramu, kGroupSystemoveTabulky}) {
        if (!GroupTicked(code))
            continue;
        runStep(code, [&] {
            if (code == kGroupSestavy || code == kGroupPohledyAFiltry)
                RestoreGroupFiles(code);
            else
                RestoreGroupTables(code);
        });
    }
    // Exclusive use ends before the data sets are reopened. The pointers are cleared because the
    // database behind m_localDb may be ownLocal, which closes with this method.
    uses.clear();
    m_localDb = nullptr;
    m_sharedDb = nullptr;
    if (localPart || sharedPart)
        m_prompts.ReopenDataSets();
    if (GroupTicked(kGroupSystemoveTabulky)) {
        // The program takes over the station id stored in the backup, as read by Load.
        data::PrgParam->SetIdStanice(m_obsah.IdStanice());
        data::PrgParam->RenewDataCreation();
        data::PrgParam->Save();
        data::DbSeznamSession->ClearAll();
        result = true;
    }
    return result;
}

namespace {

bool HasSuffix(const QString& name, std::initializer_list<const char*> suffixes)
{
    // Only the part after the last dot counts: "a.b.TXT" has the suffix TXT.
    const QString suffix = QFileInfo(name).suffix();
    for (const char* s : suffixes)
        if (suffix.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The entry name without the shared prefix (the files of the shared data
// folder) and whether it had it.
QString WithoutSharedPrefix(const QString& name, bool* shared)
{
    // The name comes back with '/' separators in either case, so callers can split it without
    // evening it out again.
    const QString s = Slashed(name);
    const QString prefix = QLatin1String(kSharedEntryPrefix);
    *shared = s.startsWith(prefix, Qt::CaseInsensitive);
    return *shared ? s.mid(prefix.size()) : s;
}

}  // namespace

// Picks the entries of the group by folder and suffix and checks their paths. User settings are
// then extracted straight over their namesakes, while reports and views go through a stage and
// SwapFilesIn.
void TObnova::RestoreGroupFiles(int code)
{
    std::vector<archive::ZipExtractItem> items;
    const QString target = code == kGroupUzivatelskaNastaveni ? data::SharedDataDir() : data::ProgramDir();
    for (const archive::ZipEntryInfo& e : m_obsah.Entries()) {
        if (e.isDir)
            continue;
        bool shared = false;
        const QString name = WithoutSharedPrefix(e.name, &shared);
        const QString file = EntryFile(name);
        switch (code) {
            case kGroupUzivatelskaNastaveni:
                // Takes only names without a folder once the shared prefix is off, so files with
                // and without the prefix qualify. The size limit stops an entry too large to be a
                // settings file.
                if (!name.contains(QLatin1Char('/')) && file.startsWith(QLatin1String("Pelorn"), Qt::CaseInsensitive) &&
                    file.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
                    items.push_back({e.name, file, kSettingsFileLimit});
                break;
            case kGroupSestavy:
                // The relative path is kept, so a report returns to the same folder below the
                // program folder it was saved from.
                if (!shared && StartsWithFolder(name, QStringLiteral("Sestavy")) &&
                    HasSuffix(file, {"txt", "qr2", "qro"}))
                    items.push_back({e.name, name});
                break;
            case kGroupPohledyAFiltry:
                // POHLEDY may stand anywhere on the way to the file, but it must be a whole folder
                // name: "POHLEDY2" does not match.
                if (!shared &&
                    EntryFolder(name)
                        .split(QLatin1Char('/'))
                        .contains(QStringLiteral("POHLEDY"), Qt::CaseInsensitive) &&
                    HasSuffix(file, {"txt"}))
                    items.push_back({e.name, name});
                break;
            default:
                break;
        }
    }
    // Every path is checked before anything is deleted.
    for (const archive::ZipExtractItem& item : items)
        if (archive::SafeEntryPath(item.relativePath) != item.relativePath)
            throw EObnovaError(QStringLiteral("Archiv %1: soubor %2 by se rozbalil mimo cílovou složku; skupina %3 "
                                              "nebude obnovena.")
                                   .arg(m_obsah.FileName(), item.entryName, BackupGroupCaption(code)));
    const auto progress = [this](double done) { return m_prompts.Progress(0, int(done * 100), QString(), 100); };
    if (code == kGroupUzivatelskaNastaveni) {
        // Settings files replace their namesakes one by one, each whole.
        archive::ExtractZipEntries(m_obsah.FileName(), target, items, progress);
        return;
    }
    // Reports and views replace a set of old files: the new ones are
    // extracted into a stage beside their place and checked whole (every
    // entry read to its end against its checksum) while the old ones are
    // untouched; only then are the old ones moved aside and the new ones
    // moved in, and the old ones go only when every move succeeded.
    QStringList oldFiles;
    if (code == kGroupSestavy) {
        // Old .txt reports are cleared only in folders for which the archive brings .txt files.
        // Report folders the backup does not know stay as they are, and files with the other
        // suffixes are replaced only by their namesakes.
        QSet<QString> folders;
        for (const archive::ZipExtractItem& item : items)
            if (HasSuffix(item.relativePath, {"txt"}))
                folders.insert(EntryFolder(item.relativePath));
        for (const QString& folder : folders) {
            const QString dir = Joined(data::ProgramDir(), folder);
            // The folder comes from an entry name, so it has to lie within the reports before its
            // files are listed for removal; a link is not followed.
            if (IsPathWithin(dir, data::ReportsDir()) && QFileInfo(dir).isDir() && !QFileInfo(dir).isSymLink())
                for (const QString& name :
                     QDir(dir).entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::System | QDir::Hidden))
                    oldFiles.append(Joined(dir, name));
        }
    } else {
        // Here the old files go whatever their suffix, since the folder is taken as one set; its
        // subfolders are not entered.
        const QString views = data::UserViewsDir();
        if (QFileInfo(views).isDir() && !QFileInfo(views).isSymLink())
            for (const QString& name : QDir(views).entryList(QDir::Files | QDir::System | QDir::Hidden))
                oldFiles.append(Joined(views, name));
    }
    if (!QDir().mkpath(target))
        throw EObnovaError(QStringLiteral("Složku %1 nelze vytvořit.").arg(target));
    // The stage lies inside the target, so the moves stay on one file system. The old files moved
    // aside go with it when it is destroyed.
    TStageDir stage(target, QString::fromLatin1(data::kRestoreStagePrefix));
    archive::ExtractZipEntries(m_obsah.FileName(), stage.Path(), items, progress);
    SwapFilesIn(stage.Path(), target, items, oldFiles, BackupGroupCaption(code));
}

// Handles the local part first and the shared part second, each with its own snapshot and its own
// transaction. A group that has tables in only one of them passes over the other.
void TObnova::RestoreGroupTables(int code)
{
    std::unique_ptr<TStageDir> stageDir;
    try {
        stageDir =
            std::make_unique<TStageDir>(data::CurrentWorkDir().isEmpty() ? QDir::tempPath() : data::CurrentWorkDir(),
                                        QString::fromLatin1(data::kRestoreStagePrefix));
    } catch (const EInOutError&) {
        throw EObnovaError(QStringLiteral("Pracovní složku obnovy nelze vytvořit."));
    }
    const TStageDir& stage = *stageDir;
    for (bool shared : {false, true}) {
        const QStringList tables = GroupTablesOfPart(code, shared);
        if (tables.isEmpty())
            continue;
        const QString entry = GroupSnapshotEntry(code, shared);
        // Asked only for a part in which the group has tables, so a missing snapshot means an
        // incomplete backup and stops before the target is touched.
        if (!m_obsah.HasEntry(entry))
            throw EObnovaError(QStringLiteral("Záloha neobsahuje data skupiny %1.").arg(BackupGroupCaption(code)));
        const QString relative = shared ? QStringLiteral("S.db") : QStringLiteral("L.db");
        archive::ExtractZipEntries(m_obsah.FileName(), stage.Path(), {{entry, relative}});
        const QString snapshotFile = Joined(stage.Path(), relative);
        // The snapshot is tested as a file before it is opened as a database and before tables are
        // made in the target.
        if (!db::IsReadableSnapshot(snapshotFile))
            throw EObnovaError(
                QStringLiteral("Data skupiny %1 v záloze jsou poškozena.").arg(BackupGroupCaption(code)));
        auto snapshot = OpenFile(snapshotFile, false);
        db::Database* target = shared ? m_sharedDb : m_localDb;
        // Both pointers are set only while RestoreProgramData holds the databases for exclusive
        // use, so this method works only when called from there.
        if (!target)
            throw EObnovaError(QStringLiteral("Data programu nejsou připravena k obnově."));
        // Missing tables are made first, so that every table of the group
        // takes its rows; all rows of the part are replaced in one transaction.
        if (shared)
            tables::MakeTablesG2(*target, {});
        else
            tables::MakeTablesG1(*target, {});
        auto tx = target->begin();
        data::CopyFirmaRows(*snapshot, *target, tables);
        tx.commit();
        // Without index files in the archive the tables are gone over again, this time with the
        // rows in place and with progress shown.
        if (!m_obsah.VcetneIndexu()) {
            const auto progress = [this](int step, int total, const QString& table) {
                m_prompts.Progress(-1, step, table, total);
                return true;
            };
            if (shared)
                tables::MakeTablesG2(*target, progress);
            else
                tables::MakeTablesG1(*target, progress);
        }
    }
}

// Settles for each ticked company whether it overwrites, becomes a new one or is left out, and
// stores that in the item's flags. This runs through all companies before RestoreFirmy starts, so
// the questions are answered before the first company is replaced.
void TObnova::DecideFirmy(data::TBoFirmy& list, bool listRestored)
{
    for (const auto& itemPtr : m_obsah.Items()) {
        TObnovaItem& item = *itemPtr;
        if (!item.IsFirma() || !item.Ticked)
            continue;
        // The choice made for the whole run is the starting value; AskRestoreMode below may
        // replace it for one company.
        item.Shared = Shared;
        item.AsNew = false;
        item.Overwrite = false;
        data::TBoFirma* existing = list.FindByOznaceni(item.Caption);
        // A company that is not in the list yet becomes new under its own name and without a
        // question.
        if (!existing) {
            item.AsNew = true;
            item.NewName = item.Caption;
            continue;
        }
        item.FirmaLocalDir = existing->LocalDataDir();
        item.FirmaDataDir = existing->DataDir();
        item.Folder = existing->Adresar();
        // Used from two branches below: a given name makes the company new, a declined one unticks
        // it.
        const auto askNewName = [&]() {
            QString name = item.Caption;
            if (!m_prompts.AskNewFirmaName(list, name)) {
                item.Ticked = false;
                return;
            }
            item.AsNew = true;
            item.NewName = name;
        };
        // When the list itself came from the backup, the company found in it is the one being
        // restored, so it is overwritten without asking.
        if (listRestored) {
            item.Overwrite = true;
            item.LocationChanged = false;
        } else if (existing->SitovaData() == Shared) {
            if (NoAsk) {
                item.Overwrite = true;
            } else {
                const int answer = m_prompts.AskOverwrite(OverwriteQuestionText(item.Caption));
                if (answer == IDYES)
                    item.Overwrite = true;
                else if (answer == IDNO)
                    askNewName();
                else
                    item.Ticked = false;
            }
        } else if (NoAsk) {
            item.Overwrite = true;
            item.LocationChanged = true;
        } else {
            // Modes 0 and 1 overwrite, 2 and 3 make a new company; the odd ones put it into the
            // shared data. For a local company mode 1 gives Shared = true and so LocationChanged =
            // true, while mode 0 leaves it where it is.
            const int mode = m_prompts.AskRestoreMode(item.Caption, existing->SitovaData());
            if (mode == 0 || mode == 1) {
                item.Overwrite = true;
                item.Shared = mode == 1;
            } else if (mode == 2 || mode == 3) {
                item.Shared = mode == 3;
                askNewName();
            } else {
                item.Ticked = false;
            }
            item.LocationChanged = item.Shared != existing->SitovaData();
        }
        // Asked only for overwriting, because a new company gets a folder of its own. The second
        // folder is not asked about once the first is in use, so the user sees one message.
        if (item.Ticked && item.Overwrite &&
            (!CheckFolderFree(item.FirmaDataDir, item.Caption) || !CheckFolderFree(item.FirmaLocalDir, item.Caption))) {
            item.Ticked = false;
            m_skipped.append(item.Caption + QStringLiteral(" (data jsou používána)"));
        }
    }
}

// A company that fails is noted in m_failed and shown, and the next one follows; only a cancel
// gets out. The index grows by one for each ticked company, which matches the steps Restore added
// in the same order.
void TObnova::RestoreFirmy(data::TBoFirmy& list, int& stepIndex)
{
    for (const auto& itemPtr : m_obsah.Items()) {
        CheckAbort();
        TObnovaItem& item = *itemPtr;
        if (!item.IsFirma() || !item.Ticked)
            continue;
        m_prompts.StepRunning(stepIndex);
        try {
            if (item.AsNew) {
                std::unique_ptr<data::TBoFirma> firma =
                    list.NewFirmaObjectBasic(item.NewName, item.Adresar, item.Shared);
                // The folder name comes from the archive and is checked before MakeUniqueFolder
                // builds a folder on it.
                if (!data::IsValidFirmaFolderName(item.Adresar))
                    throw EObnovaError(QStringLiteral("Název složky \"%1\" v záloze není platný.").arg(item.Adresar));
                firma->MakeUniqueFolder();
                // Read back from the company, because MakeUniqueFolder settles the final name and
                // RestoreFirmaFiles takes its targets from item.Folder.
                item.Folder = firma->Adresar();
                RestoreFirmaFiles(*firma, item);
            } else if (item.Overwrite) {
                data::TBoFirma* firma = list.FindByOznaceni(item.Caption);
                if (!firma)
                    throw EObnovaError(
                        QStringLiteral("%1 %2 již neexistuje.").arg(data::SubjectNounByCase(1), item.Caption));
                RestoreFirmaFiles(*firma, item);
            }
            m_prompts.StepDone(stepIndex);
        } catch (const EObnovaUserAbort&) {
            // The cancel is handled apart from the errors below, so that it ends the run and is
            // not noted as a failure of this one company.
            m_prompts.StepFailed(stepIndex);
            throw;
        } catch (const std::exception& e) {
            m_prompts.StepFailed(stepIndex);
            // The program's own exceptions carry their text as a QString, which is preferred; the
            // bytes of what() serve only for other types.
            QString message;
            if (const auto* ex = dynamic_cast<const Exception*>(&e))
                message = ex->message();
            else if (const auto* ee = dynamic_cast<const db::EngineError*>(&e))
                message = ee->message();
            else if (const auto* ae = dynamic_cast<const archive::ArchiveError*>(&e))
                message = ae->message();
            else
                message = QString::fromLocal8Bit(e.what());
            m_failed.append(item.Caption);
            MsgBoxInfo(QString(), QStringLiteral("Obnova dat %1 nebyla dokončena.\n%2").arg(item.Caption, message));
        }
        ++stepIndex;
        m_prompts.ProcessMessages();
    }
}

// Extracts into stages, tests the databases, completes the tables, swaps the folders in and saves
// the company row last. Until SwapIn the company's present folders are not changed, so an
// exception before it merely drops the stages. A shared part on the server is the exception: its
// rows are replaced before the swap.
void TObnova::RestoreFirmaFiles(data::TBoFirma& firma, TObnovaItem& item)
{
    const QString caption = item.Caption;
    if (!data::IsValidFirmaFolderName(item.Folder))
        throw EObnovaError(QStringLiteral("Název složky \"%1\" není platný.").arg(item.Folder));
    const QString localRoot = data::LocalCompaniesDir();
    const QString sharedRoot = item.Shared ? data::SharedCompaniesDir() : localRoot;
    const QString localTarget = Joined(localRoot, item.Folder);
    const QString sharedTarget = Joined(sharedRoot, item.Folder);
    // Both targets must lie strictly below the folder of companies. If a target were the root
    // itself, the swap would move all companies aside and put a single one in their place.
    if (!IsPathWithin(localTarget, localRoot) || SamePath(localTarget, localRoot) ||
        !IsPathWithin(sharedTarget, sharedRoot) || SamePath(sharedTarget, sharedRoot))
        throw EObnovaError(QStringLiteral("Složka %1 neleží ve složce dat.").arg(item.Folder));
    if (!QDir().mkpath(localRoot) || !QDir().mkpath(sharedRoot))
        throw EObnovaError(QStringLiteral("Složku dat %1 nelze vytvořit.").arg(sharedRoot));
    // For local data both roots are the same, and the two parts share one company folder. One
    // stage and one swap then do for both.
    const bool oneFolder = SamePath(localTarget, sharedTarget);

    // Stages beside the targets, so that the swap is a rename on one file
    // system; each is locked while this run lives, so that a stage a killed
    // run left is told from one in use and removed at the next start.
    std::unique_ptr<TStageDir> localStageDir;
    std::unique_ptr<TStageDir> sharedStageDir;
    // The stages are made through pointers so that a failing constructor can be caught here and
    // told as an error of this company.
    try {
        localStageDir = std::make_unique<TStageDir>(localRoot, QString::fromLatin1(data::kRestoreStagePrefix));
        if (!oneFolder)
            sharedStageDir = std::make_unique<TStageDir>(sharedRoot, QString::fromLatin1(data::kRestoreStagePrefix));
    } catch (const EInOutError&) {
        throw EObnovaError(QStringLiteral("Pracovní složku obnovy %1 nelze vytvořit.").arg(caption));
    }
    TStageDir& localStage = *localStageDir;
    const QString sharedStage = sharedStageDir ? sharedStageDir->Path() : localStage.Path();

    std::vector<archive::ZipExtractItem> localItems;
    std::vector<archive::ZipExtractItem> sharedItems;
    const QString localRel = item.LocalRelFolder;
    const QString zipRoot = item.ZipRoot;
    for (const archive::ZipEntryInfo& e : m_obsah.Entries()) {
        if (e.isDir)
            continue;
        const QString name = Slashed(e.name);
        const QString folder = EntryFolder(name);
        // With "DATA/F1" as the local folder, "DATA/F1/L/x.db" is stored as "L/x.db": the length
        // plus one also cuts the slash. The local test comes first, so an entry matching both goes
        // to the local part only.
        if (StartsWithFolder(name, localRel) && folder.endsWith(QLatin1String("/L"), Qt::CaseInsensitive))
            localItems.push_back({e.name, name.mid(localRel.size() + 1)});
        else if (StartsWithFolder(name, zipRoot) && (folder.compare(zipRoot, Qt::CaseInsensitive) == 0 ||
                                                     folder.endsWith(QLatin1String("/S"), Qt::CaseInsensitive) ||
                                                     folder.endsWith(QLatin1String("/VZORY"), Qt::CaseInsensitive) ||
                                                     folder.endsWith(QLatin1String("/PICTURES"), Qt::CaseInsensitive)))
            sharedItems.push_back({e.name, name.mid(zipRoot.size() + 1)});
    }
    const auto progress = [this](double done) { return m_prompts.Progress(0, int(done * 100), QString(), 100); };
    archive::ExtractZipEntries(m_obsah.FileName(), localStage.Path(), localItems, progress);
    archive::ExtractZipEntries(m_obsah.FileName(), sharedStage, sharedItems, progress);

    // The extracted databases must be whole before anything is replaced.
    const QString localDb = db::storageFile(db::StoragePart::CompanyLocal, localStage.Path());
    const QString sharedDb = db::storageFile(db::StoragePart::CompanyShared, sharedStage);
    // A database that is absent passes here, as its tables are made below; only one that is
    // present and unreadable stops the restore.
    for (const QString& file : {localDb, sharedDb})
        if (QFileInfo(file).exists() && !db::IsReadableSnapshot(file))
            throw EObnovaError(QStringLiteral("Databáze %1 v záloze je poškozena.").arg(QFileInfo(file).fileName()));

    // The company row as it will be: identity kept, description from the archive.
    firma.SetAdresar(item.Folder);
    const TExIniFile description(item.DescriptionFile);
    firma.ReadSection(item.ID, description, true);
    firma.SetSitovaData(item.Shared);
    // Asked after the location has been set. An empty name means that the shared part stays in a
    // file; any other means that it lives on the server.
    const QString schema = firma.SharedSchema();

    data::TDbFirma& dbFirma = data::DbFirma();
    dbFirma.SetServerSchemas(schema, {});
    dbFirma.SetProgressCallback([this](int step, int subStep, const QString& table, int total) {
        m_prompts.Progress(step < 0 ? -1 : step, subStep, table, total);
        return true;
    });
    // DbFirma() is an object that lives on after this call, and the callback holds this. The
    // destructor clears the callback and the schemas on every way out, exceptions included.
    struct ResetCreator {
        data::TDbFirma& db;
        ~ResetCreator()
        {
            db.SetProgressCallback({});
            db.SetServerSchemas({}, {});
        }
    } resetCreator{dbFirma};
    // Tables missing in the backup are made and, without index files in the
    // archive, every index rebuilt; on the server the schema gets its tables.
    if (!m_obsah.VcetneIndexu() || !schema.isEmpty() || !QFileInfo(localDb).exists() || !QFileInfo(sharedDb).exists()) {
        // With a server the shared folder is passed empty here; the server's tables are made
        // below, once its database has been opened.
        const bool sharedOnServer = !schema.isEmpty();
        if (!dbFirma.MakeFirmaTables(localStage.Path(), sharedOnServer ? QString() : sharedStage))
            throw EObnovaError(QStringLiteral("Tabulky %1 nelze vytvořit.").arg(caption));
    }
    if (!schema.isEmpty()) {
        // The shared part lives on the server: its rows are replaced in one
        // transaction before any folder is swapped.
        std::unique_ptr<db::Database> server = data::OpenFirmaSharedDatabase(sharedTarget, schema, true);
        if (!dbFirma.MakeFirmaTables({}, sharedStage))
            throw EObnovaError(QStringLiteral("Tabulky %1 nelze vytvořit.").arg(caption));
        if (QFileInfo(sharedDb).exists()) {
            auto snapshot = OpenFile(sharedDb, false);
            data::CopyFirmaRows(*snapshot, *server, {});
            // Closed before the file is removed. Its rows are on the server by now, and the file
            // must not reach the company folder with the swap.
            snapshot->close();
            QFile::remove(sharedDb);
        }
    }

    // The last place where a cancel is accepted for this company; after it the restore runs to its
    // end or to an error.
    CheckAbort();
    // No database of the targets may be open anywhere while it is replaced.
    for (const QString& target : {localTarget, sharedTarget})
        if (db::ExclusiveUse::folderInUse(target, true))
            throw EObnovaError(QStringLiteral("Data %1 jsou používána.").arg(target));
    std::vector<std::pair<QString, QString>> swaps{{localStage.Path(), localTarget}};
    if (!oneFolder)
        swaps.emplace_back(sharedStage, sharedTarget);
    // The order of the pairs is the order of the renames; if the second swap fails, the first is
    // undone as well, so the local and shared parts do not end up from different states.
    SwapIn(swaps, caption);
    // The stage folders have become the company's folders, so the stage objects must not clean up
    // after themselves. This comes after SwapIn, because after a failure there the stages are to
    // be removed as usual.
    localStage.Keep();
    if (sharedStageDir)
        sharedStageDir->Keep();

    // A company whose data moved: the folder it left is removed.
    QString error;
    for (const QString& old : {item.FirmaDataDir, item.FirmaLocalDir}) {
        if (old.isEmpty() || SamePath(old, localTarget) || SamePath(old, sharedTarget))
            continue;
        const QString root =
            IsPathWithin(old, data::SharedCompaniesDir()) ? data::SharedCompaniesDir() : data::LocalCompaniesDir();
        data::DeleteFirmaFolder(old, root, error);
    }
    // The row is saved only when the folders are in place, so the list does not describe restored
    // data that never arrived.
    if (firma.Save() < 0)
        throw EObnovaError(firma.LastError());
}

}  // namespace pelorn::admin
