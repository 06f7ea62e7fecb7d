/*
 * Builds a backup archive from chosen companies and groups of program data. Each item lists its
 * files, and the list starts with the company descriptions and a content file that tells a restore
 * what is inside. Databases are not packed directly: each is first copied to a snapshot in a
 * private work folder, and then everything is zipped and, if asked for, split into volumes. Entry
 * names are relative to the program folder or carry a prefix for the shared folder. Cancelling
 * travels as an exception from any stage, and the work folder is removed on every way out.
 */
#include "admin/data/QGZaloha.h"

#include "data/tables/MakeTables.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FAmountWords.h"
#include "foundation/FDateUtils.h"
#include "platform/archive/ZipArchive.h"
#include "platform/db/Database.h"
#include "platform/db/DbBackup.h"
#include "platform/db/EngineError.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSysInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>

namespace pelorn::admin {

namespace {

// The argument is the Czech case number: 2 (genitive) fits after "seznam" or "výběr", 4
// (accusative) after "všechny".
QString PluralSubject(int grammaticalCase) { return data::SubjectNounPluralByCase(grammaticalCase); }

// The program data part (false: local "GDATA/L", true: shared "GDATA/S")
// whose creator makes the table.
bool TableIsShared(const QString& fileName)
{
    // Both names pass through storedTableName() and are compared without regard to case, so a name
    // such as "GDane.DB" can match however the definition spells it. A table missing from the
    // local definitions counts as shared.
    const QString stored = db::storedTableName(fileName);
    for (const db::TableDef& def : tables::TablesG1())
        if (db::storedTableName(def.name).compare(stored, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

QString LocalProgramDbFile() { return db::storageFile(db::StoragePart::ProgramLocal, data::ProgramDataDir()); }

QString SharedProgramDbFile() { return db::storageFile(db::StoragePart::ProgramShared, data::SharedProgramDataDir()); }

// Opens a snapshot file made by the backup as a database of the engine layer.
std::unique_ptr<db::Database> OpenSnapshot(const QString& file, bool create)
{
    auto database = std::make_unique<db::Database>();
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = create;
    // The snapshot belongs to this run alone, so it is opened for exclusive use.
    options.shared = false;
    database->setOptions(options);
    database->setPath(file);
    database->open();
    return database;
}

// Copies the listed tables (all when empty) of a server database into a new
// snapshot file, every read in one repeatable-read transaction of the server,
// so that the snapshot is one committed state of the whole schema.
void DumpServerTables(db::Database& source, const QString& target, const QStringList& tables)
{
    auto snapshot = OpenSnapshot(target, true);
    // The transaction is opened first, since the isolation level applies to the current
    // transaction and has to be set before its first query. Moving the statement below
    // tableNames() or findTable() would break that order.
    auto readTx = source.begin();
    if (source.isServer())
        source.exec(QStringLiteral("set transaction isolation level repeatable read, read only"));
    const QStringList names = tables.isEmpty() ? source.tableNames() : tables;
    QStringList present;
    for (const QString& name : names) {
        // A listed table that the source does not have is skipped, so an older schema can still be
        // backed up.
        const QString stored = source.findTable(name);
        if (stored.isEmpty())
            continue;
        db::TableDef def = source.tableDef(stored);
        snapshot->createTable(def);
        present.append(stored);
    }
    // The rows are copied after all tables have been created, and only for those found in the
    // source.
    data::CopyFirmaRows(source, *snapshot, present);
    readTx.commit();
    // The file is closed here because it is packed into the archive afterwards.
    snapshot->close();
}

// Keeps only the listed tables in a snapshot file made by the online backup.
void KeepOnlyTables(const QString& file, const QStringList& tables)
{
    auto snapshot = OpenSnapshot(file, false);
    // Stored names are compared in upper case on both sides, so a difference in case does not get
    // a wanted table dropped.
    QSet<QString> wanted;
    for (const QString& t : tables)
        wanted.insert(db::storedTableName(t).toUpper());
    for (const QString& stored : snapshot->tableNames())
        if (!wanted.contains(stored.toUpper()))
            snapshot->dropTable(stored);
    // Dropped tables leave unused space in the file. Vacuum releases it, so the archive does not
    // grow by the size of tables that are not part of the group.
    snapshot->exec(QStringLiteral("vacuum"));
    snapshot->close();
}

void ThrowIfCancelled(const TBackupRequest& request, const QString& label, double done)
{
    // Without a Progress callback nothing can be cancelled. A callback that returns false ends the
    // backup through the exception.
    if (request.Progress && !request.Progress(label, done))
        throw EUserCancelled();
}

void AddFile(std::vector<TBackupFile>& list, const QString& path)
{
    // The exclusion test comes before the name test, so a lock or temporary file is passed over
    // quietly, while a real file outside both root folders stops the backup. One call adds at most
    // one entry, and AddFiles() relies on that.
    if (IsExcludedFromBackup(QFileInfo(path).fileName()))
        return;
    const QString entry = BackupEntryName(path);
    if (entry.isEmpty())
        throw Exception(QStringLiteral("Soubor %1 neleží ve složce programu ani ve sdílené složce dat; zálohu "
                                       "nelze vytvořit.")
                            .arg(path));
    TBackupFile file;
    file.SourcePath = path;
    file.EntryName = entry;
    list.push_back(file);
}

// The files of group 10: "*.qro" always, "*.qr2" dated on or after the
// executable, and the "*.txt" of every folder holding such a "*.qr2" or a
// "*.txt" of that date or later.
void AddReportFiles(std::vector<TBackupFile>& list)
{
    const QString root = data::ReportsDir();
    if (!QFileInfo(root).isDir())
        return;
    // Without a known date of the executable each file counts as new, so too much is saved rather
    // than too little.
    const QDateTime exeDate = data::PrgParam ? data::PrgParam->VersionFileDate() : QDateTime();
    const auto isNew = [&exeDate](const QFileInfo& info) {
        return !exeDate.isValid() || info.lastModified() >= exeDate;
    };
    QStringList folders{root};
    ListSubDirs(root, folders, true);
    for (const QString& folder : folders) {
        const QFileInfoList files =
            QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        // Two passes are needed, because whether the text files go in depends on all files of the
        // folder. With an old a.qr2, a new b.qr2 and an old b.txt, the second pass takes b.qr2 and
        // b.txt and leaves a.qr2 out.
        bool takeTexts = false;
        for (const QFileInfo& f : files) {
            const QString suffix = f.suffix().toLower();
            if ((suffix == QLatin1String("qr2") || suffix == QLatin1String("txt")) && isNew(f))
                takeTexts = true;
        }
        for (const QFileInfo& f : files) {
            const QString suffix = f.suffix().toLower();
            if (suffix == QLatin1String("qro") || (suffix == QLatin1String("qr2") && isNew(f)) ||
                (suffix == QLatin1String("txt") && takeTexts))
                AddFile(list, f.filePath());
        }
    }
}

void AddTreeFiles(std::vector<TBackupFile>& list, const QString& root)
{
    if (!QFileInfo(root).isDir())
        return;
    QStringList found;
    FindFilesByMask(root, QStringLiteral("*"), true, found);
    // Sorting makes the order in the archive independent of the order in which the file system
    // returns the names.
    found.sort(Qt::CaseInsensitive);
    for (const QString& path : found)
        if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
            AddFile(list, path);
}

}  // namespace

QString Joined(const QString& dir, const QString& name) { return QDir::cleanPath(dir + QLatin1Char('/') + name); }

// --- groups ---------------------------------------------------------------------

QString BackupGroupCaption(int code)
{
    // The caption is shown in the archive comment and can become part of the archive's file name.
    // An unknown code gives an empty text.
    switch (code) {
        case kGroupUzivatelskaNastaveni:
            return QStringLiteral("uživatelská nastavení");
        case kGroupSestavy:
            return QStringLiteral("změněné sestavy");
        case kGroupPohledyAFiltry:
            return QStringLiteral("pohledy a filtry");
        case kGroupSeznamyProgramu:
            return QStringLiteral("společné seznamy %1").arg(PluralSubject(2));
        case kGroupSystemoveTabulky:
            return QStringLiteral("seznam %1 a uživatelů programu").arg(PluralSubject(2));
        default:
            return {};
    }
}

bool BackupGroupParamItem(int code, int* item)
{
    // Stays unset until a case assigns it. The default branch returns before it could be read and
    // leaves the caller's item as it was. A null item is allowed when just the existence of the
    // mapping matters.
    data::TBackupItem value;
    switch (code) {
        case kGroupUzivatelskaNastaveni:
            value = data::TBackupItem::UzivatelskaNastaveni;
            break;
        case kGroupSestavy:
            value = data::TBackupItem::Sestavy;
            break;
        case kGroupPohledyAFiltry:
            value = data::TBackupItem::PohledyAFiltry;
            break;
        case kGroupSeznamyProgramu:
            value = data::TBackupItem::SeznamyProgramu;
            break;
        case kGroupSystemoveTabulky:
            value = data::TBackupItem::SystemoveTabulky;
            break;
        default:
            return false;
    }
    if (item)
        *item = static_cast<int>(value);
    return true;
}

QStringList BackupGroupTables(int code)
{
    // Only these two groups consist of database tables; for the others the list is empty. The
    // order carries no meaning, but each name has to be one that TableIsShared() can sort into the
    // local or the shared part.
    if (code == kGroupSeznamyProgramu)
        return {QStringLiteral("GOBCE.DB"),    QStringLiteral("GBANKY.DB"),    QStringLiteral("GPRAVFRM.DB"),
                QStringLiteral("GKALEND.DB"),  QStringLiteral("GSVATKY.DB"),   QStringLiteral("GDane.DB"),
                QStringLiteral("GTodo.DB"),    QStringLiteral("GSchedule.DB"), QStringLiteral("GSOUVZ.DB"),
                QStringLiteral("GFINURAD.DB"), QStringLiteral("GDPH.DB"),      QStringLiteral("GPARROK.DB"),
                QStringLiteral("GPARSD.DB"),   QStringLiteral("GZALDAN.DB")};
    if (code == kGroupSystemoveTabulky)
        return {QStringLiteral("GFIRMY.DB"),   QStringLiteral("GFIRMAST.DB"), QStringLiteral("GUSR.DB"),
                QStringLiteral("GUSRRI.DB"),   QStringLiteral("GUSRFI.DB"),   QStringLiteral("GSESSION.DB"),
                QStringLiteral("GVERSION.DB"), QStringLiteral("GKLIENTI.DB")};
    return {};
}

QString GroupSnapshotEntry(int code, bool sharedPart)
{
    const QString part = sharedPart ? QStringLiteral("S") : QStringLiteral("L");
    // %1 stands twice in the pattern and both places take the part letter: code 12 with the shared
    // part gives "DATAPRG/GDATA/S/Pelorn-GS-12.db". The code keeps the two table groups apart,
    // otherwise the second snapshot would be dropped as a duplicate entry.
    return QStringLiteral("DATAPRG/GDATA/%1/Pelorn-G%1-%2.db").arg(part).arg(code);
}

// --- errors -----------------------------------------------------------------------

EUserCancelled::EUserCancelled() : Exception(QStringLiteral("Uživatel přerušil zálohování.")) {}

ETooManyFilesForZip::ETooManyFilesForZip(const QString& message, qsizetype count) : Exception(message), m_count(count)
{
}

// --- entry names ------------------------------------------------------------------

QString BackupEntryName(const QString& filePath)
{
    const QString path = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    const auto relative = [&path](const QString& root) -> QString {
        const QString clean = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
        // The slash after the root keeps a neighbour folder out: with the root /app/data, the path
        // /app/data2/x does not match. The root folder itself gives an empty name as well.
        if (clean.isEmpty() || !path.startsWith(clean + QLatin1Char('/')))
            return {};
        return path.mid(clean.size() + 1);
    };
    // The program folder is tried first. A shared folder lying inside it therefore gives plain
    // relative names, and the prefix marks files that are outside the program folder.
    const QString underProgram = relative(data::ProgramDir());
    if (!underProgram.isEmpty())
        return underProgram;
    const QString underShared = relative(data::SharedDataDir());
    if (!underShared.isEmpty())
        return QLatin1String(kSharedEntryPrefix) + underShared;
    return {};
}

bool IsExcludedFromBackup(const QString& fileName)
{
    const QString lower = fileName.toLower();
    // Besides locks and temporary files this leaves out the side files of a SQLite database (-wal,
    // -shm, -journal). They belong to the live database file, while the archive holds a snapshot
    // that is complete without them.
    return lower.endsWith(QLatin1String(".lck")) || lower.endsWith(QLatin1String(".tmp")) ||
           lower.contains(QLatin1String(".~")) || lower.endsWith(QLatin1String("-wal")) ||
           lower.endsWith(QLatin1String("-shm")) || lower.endsWith(QLatin1String("-journal")) ||
           lower.endsWith(QLatin1String(".use"));
}

// --- TArchivaceItem -----------------------------------------------------------------

TArchivaceItem::TArchivaceItem(std::unique_ptr<data::TBoFirma> firma) : m_firma(std::move(firma))
{
    // Read through m_firma, because the parameter is empty after the move. The company must not be
    // null.
    ID = m_firma->ID();
    Caption = m_firma->Oznaceni();
    KdyPouziti = m_firma->KdyPouziti();
    KdyZaloha = m_firma->KdyZaloha();
}

TArchivaceItem::TArchivaceItem(int code)
{
    Code = code;
    Caption = BackupGroupCaption(code);
    int item = 0;
    // Without program parameters or for an unknown code both times stay invalid, and NeedsBackup()
    // then asks for a backup.
    if (data::PrgParam && BackupGroupParamItem(code, &item)) {
        KdyPouziti = data::PrgParam->KdyPouziti(static_cast<data::TBackupItem>(item));
        KdyZaloha = data::PrgParam->KdyZaloha(static_cast<data::TBackupItem>(item));
    }
}

// Defined here, where the company class is a complete type, as deleting it through unique_ptr
// requires.
TArchivaceItem::~TArchivaceItem() = default;

QString TArchivaceItem::LocalFolder() const
{
    return m_firma ? m_firma->LocalDataDir() : Joined(data::ProgramDataDir(), QStringLiteral("GDATA/L"));
}

QString TArchivaceItem::SharedFolder() const
{
    return m_firma ? m_firma->DataDir() : Joined(data::SharedProgramDataDir(), QStringLiteral("GDATA/S"));
}

bool TArchivaceItem::NeedsBackup() const
{
    // An item that has no backup time yet needs one in any case. After that a company is judged by
    // its last use and the configured interval, where 0 stands in when there are no parameters. A
    // group is no longer reported.
    if (!KdyZaloha.isValid())
        return true;
    if (m_firma)
        return data::FirmaNeedsBackup(KdyZaloha, KdyPouziti, data::PrgParam ? data::PrgParam->IntervalProZalohy() : 0);
    return false;
}

void TArchivaceItem::SetBackupTime(const QDateTime& time)
{
    // The time in memory changes before saving, so it already holds the new value when a failed
    // save of the company throws.
    KdyZaloha = time;
    if (m_firma) {
        m_firma->SetKdyZaloha(time);
        if (m_firma->Save() < 0)
            throw Exception(m_firma->LastError());
        return;
    }
    int item = 0;
    if (data::PrgParam && BackupGroupParamItem(Code, &item)) {
        data::PrgParam->SetKdyZaloha(static_cast<data::TBackupItem>(item), time);
        data::PrgParam->Save();
    }
}

QString TArchivaceItem::ContentSection() const
{
    // These names match the sections that WriteContentFile() writes.
    return IsFirma() ? QStringLiteral("Firmy") : QStringLiteral("Program");
}

// The identifier keeps the names of several companies apart in the archive's root: company 7 gives
// "firma7.ini".
QString TArchivaceItem::DescriptionFileName() const { return QStringLiteral("firma%1.ini").arg(ID); }

void TArchivaceItem::WriteDescription(const QString& fileName) const
{
    if (!m_firma)
        return;
    TExIniFile ini(fileName);
    m_firma->WriteToIni(ini);
    ini.UpdateFile();
}

void TArchivaceItem::AddFiles(std::vector<TBackupFile>& list, bool withIndexes) const
{
    if (m_firma) {
        QStringList files;
        m_firma->CollectDataFiles(files, withIndexes);
        const QString localDb = db::storageFile(db::StoragePart::CompanyLocal, m_firma->LocalDataDir());
        const QString sharedDb = db::storageFile(db::StoragePart::CompanyShared, m_firma->DataDir());
        for (const QString& path : files) {
            // AddFile() may skip an excluded file. Comparing the size before and after keeps the
            // database mark from landing on the entry added for an earlier path.
            const size_t before = list.size();
            AddFile(list, path);
            if (list.size() > before && (SamePath(path, localDb) || SamePath(path, sharedDb)))
                list.back().Type = TBackupFile::Kind::Database;
        }
        // A shared part on the database server goes in as a snapshot file
        // under the name the file would have in the company's data folder.
        if (!m_firma->SharedSchema().isEmpty()) {
            TBackupFile dump;
            // For a server dump this path is not read as a file. MakeBackupArchive() opens the
            // database by FirmaId and uses the path just to name the source in an error message.
            dump.SourcePath = m_firma->DataDir();
            dump.EntryName = BackupEntryName(sharedDb);
            dump.Type = TBackupFile::Kind::ServerDump;
            dump.FirmaId = ID;
            // This entry does not go through AddFile(), so the check for a folder outside both
            // roots is repeated here.
            if (dump.EntryName.isEmpty())
                throw Exception(QStringLiteral("Složka dat %1 neleží ve složce programu ani ve sdílené složce dat.")
                                    .arg(m_firma->DataDir()));
            list.push_back(dump);
        }
        return;
    }
    switch (Code) {
        case kGroupUzivatelskaNastaveni: {
            QStringList found;
            FindFilesByMask(data::SharedDataDir(), QStringLiteral("Pelorn*.ini"), false, found);
            found.sort(Qt::CaseInsensitive);
            for (const QString& path : found)
                if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
                    AddFile(list, path);
            break;
        }
        case kGroupSestavy:
            AddReportFiles(list);
            break;
        case kGroupPohledyAFiltry:
            AddTreeFiles(list, data::ViewsDir());
            break;
        case kGroupSeznamyProgramu:
        case kGroupSystemoveTabulky:
            // The tables of one group may be spread over the local and the shared program
            // database. Each part that holds at least one of them gives one snapshot entry, so a
            // group adds up to two.
            for (bool shared : {false, true}) {
                bool any = false;
                for (const QString& table : BackupGroupTables(Code))
                    any = any || TableIsShared(table) == shared;
                if (!any)
                    continue;
                TBackupFile file;
                file.SourcePath = shared ? SharedProgramDbFile() : LocalProgramDbFile();
                file.EntryName = GroupSnapshotEntry(Code, shared);
                file.Type = TBackupFile::Kind::GroupSnapshot;
                file.Group = Code;
                file.SharedPart = shared;
                list.push_back(file);
            }
            break;
        default:
            break;
    }
}

// --- names --------------------------------------------------------------------------

QString EncodeArchiveNameChars(const QString& text)
{
    // The code of a character is its position plus one in hexadecimal: "/" becomes %1, "(" becomes
    // %9 and ")" becomes %a, so "A/B (x)" gives "A%1B %9x%a". The twelve characters fit into one
    // digit each. Beyond fifteen the codes would need two digits and could run into the text that
    // follows. New characters belong at the end, as an insertion would shift the existing codes.
    static const QString chars = QStringLiteral("/\\:*?\"<>()|'");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The percent sign introduces a code, so a real one is doubled to stay distinguishable:
        // "50%" becomes "50%%".
        if (c == QLatin1Char('%')) {
            out += QStringLiteral("%%");
            continue;
        }
        const qsizetype pos = chars.indexOf(c);
        if (pos >= 0)
            out += QLatin1Char('%') + QString::number(pos + 1, 16);
        else
            out += c;
    }
    return out;
}

namespace {

QString Dated(const QDate& today, const QString& text)
{
    // The encoded text can itself contain %1 or %2, so it has to be inserted last. On 5 March
    // "A/B" gives "0305A%1B.zip"; inserted earlier, its %1 would be replaced by a later argument.
    return QStringLiteral("%1%2%3.zip")
        .arg(today.month(), 2, 10, QLatin1Char('0'))
        .arg(today.day(), 2, 10, QLatin1Char('0'))
        .arg(EncodeArchiveNameChars(text));
}

QString GroupsText(int tickedGroups, const QString& singleGroupCaption)
{
    if (tickedGroups == 1)
        return QStringLiteral("dp ") + singleGroupCaption;
    if (tickedGroups == int(kBackupGroupOrder.size()))
        return QStringLiteral("vše");
    return QStringLiteral("výběr");
}

}  // namespace

QString DefaultArchiveFileName(const TArchiveNameChoice& c, const QDate& today)
{
    const int ticked = c.TickedFirmy + c.TickedGroups;
    // With nothing ticked there is no name to offer, and the caller gets an empty text.
    if (ticked == 0)
        return {};
    // A single company is named by its caption even when it is the only one there is, so this test
    // has to come before the one for all companies.
    if (ticked == 1 && c.TickedFirmy == 1)
        return Dated(today, c.SingleFirmaCaption);
    // From here on the cases go from companies alone through groups alone to a mixture. Three of
    // five companies with two groups on 5 March end at the last line as "0305výběr.zip".
    if (c.TickedGroups == 0) {
        if (c.TickedFirmy == c.AllFirmy)
            return Dated(today, QStringLiteral("všechny ") + PluralSubject(4));
        return Dated(today, QStringLiteral("výběr %1").arg(PluralSubject(2)));
    }
    if (c.TickedFirmy == 0)
        return Dated(today, c.TickedGroups == 1 ? QStringLiteral("dp ") + c.SingleGroupCaption
                                                : GroupsText(c.TickedGroups, c.SingleGroupCaption));
    if (c.TickedFirmy == c.AllFirmy && c.TickedGroups == int(kBackupGroupOrder.size()))
        return Dated(today, QStringLiteral("vše"));
    return Dated(today, QStringLiteral("výběr"));
}

QString CompanyArchiveFileName(const QString& oznaceni, const QDate& today) { return Dated(today, oznaceni); }

QString ProgramDataArchiveFileName(int tickedGroups, const QString& singleGroupCaption, const QDate& today)
{
    return Dated(today, QStringLiteral("dp ") + GroupsText(tickedGroups, singleGroupCaption));
}

// --- comment ------------------------------------------------------------------------

QString BackupCommentHeader(const QDateTime& now)
{
    // The part carries its own leading space, so the sentence has no double space when it stays
    // empty. The user is named only if the administrator has a password.
    QString userPart;
    if (data::CurrentUser && data::CurrentUser->SpravceHasPassword())
        userPart = QStringLiteral(" ") + QStringLiteral("uživatelem %1").arg(data::CurrentUser->UserName());
    const QString when = CzechDateText(now.date()) + QLatin1Char(' ') + now.time().toString(QStringLiteral("H:mm:ss"));
    // USER is asked first and LOGNAME is the fallback. If neither is set, the name in the comment
    // is empty.
    QString systemUser = qEnvironmentVariable("USER");
    if (systemUser.isEmpty())
        systemUser = qEnvironmentVariable("LOGNAME");
    const QString title = data::PrgParam ? data::PrgParam->TitleWithVersion() : data::TBoPrgParam::ProductTitle();
    // All five values are passed in one arg() call and replaced at once, so a percent sign in a
    // user or computer name is not taken for another placeholder.
    return QStringLiteral(
               "Záloha programu %1\r\nVytvořena%2 %3, na počítači %4 pod přihlašovacím jménem %5."
               "\r\nObsahuje:")
        .arg(title, userPart, when, QSysInfo::machineHostName(), systemUser);
}

QString BackupCommentText(const QString& userNote, const QStringList& captions, const QDateTime& now)
{
    QString text;
    // The trimmed copy serves the tests: a blank note or the untouched prompt is left out. A real
    // note is written as the user typed it, with its own spaces and line breaks.
    const QString note = userNote.trimmed();
    if (!note.isEmpty() && note != UserNotePrompt())
        text = userNote + QStringLiteral("\r\n");
    text += BackupCommentHeader(now);
    for (const QString& caption : captions)
        text += QStringLiteral("\r\n- ") + caption;
    return text;
}

// --- content file ---------------------------------------------------------------------

void WriteContentFile(const QString& fileName, const std::vector<const TArchivaceItem*>& items, bool withIndexes)
{
    // A leftover file would keep its old keys, and a restore would then find items that are not in
    // this backup.
    QFile::remove(fileName);
    TExIniFile ini(fileName);
    const QString verze = QStringLiteral("Verze");
    // Without program parameters the version is written as 0.0.0, so the keys are present in every
    // content file.
    ini.WriteInteger(verze, QStringLiteral("Major"), data::PrgParam ? data::PrgParam->VersionMajor() : 0);
    ini.WriteInteger(verze, QStringLiteral("Minor"), data::PrgParam ? data::PrgParam->VersionMinor() : 0);
    ini.WriteInteger(verze, QStringLiteral("Release"), data::PrgParam ? data::PrgParam->VersionRelease() : 0);
    ini.WriteInteger(verze, QStringLiteral("VcetneIndexu"), withIndexes ? 1 : 0);
    // The storage of the databases in the archive, so that a restore can
    // refuse what it cannot read.
    ini.WriteString(verze, QStringLiteral("Databaze"), db::snapshotEngineName());
    ini.WriteInteger(verze, QStringLiteral("FormatDatabaze"), db::snapshotFormatVersion());
    // Each section numbers its keys from 0 and counts its own items only. Companies 7 and 12 with
    // a group between them give 0=7 and 1=12 under Firmy, and the group becomes key 0 under
    // Program.
    int firmy = 0;
    for (const TArchivaceItem* item : items)
        if (item->IsFirma())
            ini.WriteInteger(QStringLiteral("Firmy"), QString::number(firmy++), item->ID);
    // Of the configuration only what a restore reads: the station identifier.
    if (data::PrgParam)
        ini.WriteString(QStringLiteral("DataConnect"), QStringLiteral("IdStanice"), data::PrgParam->IdStanice());
    int groups = 0;
    for (const TArchivaceItem* item : items)
        if (item->IsGroup())
            ini.WriteInteger(QStringLiteral("Program"), QString::number(groups++), item->Code);
    ini.UpdateFile();
}

// --- writing --------------------------------------------------------------------------

std::vector<TBackupFile> CollectBackupFiles(const TBackupRequest& request, const QString& workDir)
{
    const QString label = QStringLiteral("Probíhá příprava seznamu souborů");
    std::vector<TBackupFile> list;
    // Each item counts twice, once in each of the two loops, so with three items there are six
    // steps and the progress stands at one half when the content file is written.
    const qsizetype steps = qsizetype(request.Items.size()) * 2;
    qsizetype step = 0;
    // Description files, then the content file.
    for (const TArchivaceItem* item : request.Items) {
        if (item->IsFirma()) {
            const QString file = Joined(workDir, item->DescriptionFileName());
            // The description is written to the work folder at once, so the file exists before it
            // is listed. Groups have no description and just move the progress on.
            item->WriteDescription(file);
            list.push_back({file, item->DescriptionFileName(), TBackupFile::Kind::File, -1, false, -1});
        }
        ThrowIfCancelled(request, label, steps ? double(++step) / double(steps) : 1.0);
    }
    const QString content = Joined(workDir, QLatin1String(kContentFileName));
    WriteContentFile(content, request.Items, request.WithIndexes);
    list.push_back({content, QLatin1String(kContentFileName), TBackupFile::Kind::File, -1, false, -1});

    for (const TArchivaceItem* item : request.Items) {
        // Runs right before the settings files are searched for, so files that the callback writes
        // still get into the list.
        if (item->HasCode(kGroupUzivatelskaNastaveni) && request.BeforeUserSettings)
            request.BeforeUserSettings();
        item->AddFiles(list, request.WithIndexes);
        // Tested after each item, so a huge selection stops early. The count covers the items
        // listed so far together with the description and content files, and it is taken before
        // duplicates are removed.
        if (qsizetype(list.size()) > kMaxZipFiles)
            throw ETooManyFilesForZip(QStringLiteral("Zálohu %1 nelze vytvořit.\n\nZáloha obsahuje %2. \nMaximální "
                                                     "počet souborů v záloze je %3.")
                                          .arg(QFileInfo(request.FileName).fileName())
                                          .arg(QString::number(list.size()) + QLatin1Char(' ') +
                                               CzechNumeralForm(qint64(list.size()), QStringLiteral("soubor"),
                                                                QStringLiteral("soubory"), QStringLiteral("souborů")))
                                          .arg(kMaxZipFiles),
                                      qsizetype(list.size()));
        ThrowIfCancelled(request, label, steps ? double(++step) / double(steps) : 1.0);
    }
    // One file once: a later listing of the same entry is dropped.
    QSet<QString> seen;
    // The first entry of a name wins and the order is kept, so the description files and the
    // content file stay at the front. Names that differ only in case count as the same entry.
    std::vector<TBackupFile> unique;
    unique.reserve(list.size());
    for (TBackupFile& f : list)
        if (!seen.contains(f.EntryName.toLower())) {
            // The name is stored before the move below, which may leave f without it.
            seen.insert(f.EntryName.toLower());
            unique.push_back(std::move(f));
        }
    return unique;
}

qsizetype MakeBackupArchive(const TBackupRequest& request)
{
    if (request.FileName.isEmpty())
        throw Exception(QStringLiteral("Není zadán soubor zálohy."));
    // The target folder is made before any data is collected, so an unusable destination shows up
    // before the long work begins.
    const QFileInfo target(request.FileName);
    if (!QDir().mkpath(target.absolutePath()))
        throw Exception(QStringLiteral("Složku %1 nelze vytvořit.").arg(target.absolutePath()));

    // Content files and snapshots live in a private folder of this run only.
    const QString workRoot = data::CurrentWorkDir().isEmpty() ? QDir::tempPath() : data::CurrentWorkDir();
    QDir().mkpath(workRoot);
    // The folder is deleted with its content when this object goes out of scope, also after an
    // exception. The snapshots have to last until WriteZip() has read them, so the object must
    // live to the end of the function.
    QTemporaryDir work(Joined(workRoot, QStringLiteral("zaloha-XXXXXX")));
    if (!work.isValid())
        throw Exception(QStringLiteral("Pracovní složku zálohy nelze vytvořit ve složce %1.").arg(workRoot));

    std::vector<TBackupFile> files = CollectBackupFiles(request, work.path());

    // Databases become snapshots; a database of this list that cannot be
    // copied consistently stops the backup.
    const QString snapshotLabel = QStringLiteral("Probíhá příprava dat k zálohování");
    std::vector<archive::ZipSource> sources;
    sources.reserve(files.size());
    // Numbers the snapshots of this run, because database files from different folders may share
    // one name.
    int snapshotNo = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const TBackupFile& f = files[i];
        QString path = f.SourcePath;
        // Plain files are packed from where they lie. For the other kinds path is redirected to a
        // snapshot, while the entry name stays the one from the list.
        if (f.Type != TBackupFile::Kind::File) {
            path = Joined(work.path(), QStringLiteral("snapshot-%1.db").arg(++snapshotNo));
            // Remembers that the user stopped the copy. The copy then ends in an engine error like
            // any other failure, and this flag lets the handler below tell the two apart.
            bool cancelled = false;
            try {
                switch (f.Type) {
                    case TBackupFile::Kind::Database:
                        // Progress stands still while one database is copied: for the third of
                        // twelve files it reports 2/12, and the call after the copy moves it to
                        // 3/12. The callback is still asked during the copy, so a long one can be
                        // stopped.
                        db::BackupDatabaseFile(f.SourcePath, path, [&](qint64, qint64) {
                            cancelled =
                                request.Progress && !request.Progress(snapshotLabel, double(i) / double(files.size()));
                            return !cancelled;
                        });
                        break;
                    case TBackupFile::Kind::ServerDump: {
                        // The list carries just the company's identifier, so the company is loaded
                        // again here and its shared database opened for this dump. The empty table
                        // list means all tables.
                        data::TBoFirmy firmy;
                        std::unique_ptr<data::TBoFirma> firma = firmy.LoadFirma(f.FirmaId);
                        std::unique_ptr<db::Database> shared = firma->OpenSharedDatabase(true);
                        DumpServerTables(*shared, path, {});
                        break;
                    }
                    case TBackupFile::Kind::GroupSnapshot: {
                        QStringList tables;
                        // Uses the same split as AddFiles(), so the two snapshots of a group
                        // together hold each of its tables once.
                        for (const QString& t : BackupGroupTables(f.Group))
                            if (TableIsShared(t) == f.SharedPart)
                                tables.append(t);
                        db::Database& programShared = data::ProgramSharedDatabase();
                        if (f.SharedPart && programShared.isServer()) {
                            DumpServerTables(programShared, path, tables);
                        } else {
                            // The whole database is copied first and the unwanted tables are
                            // dropped in the copy. Trimming works on the snapshot, so the live
                            // database keeps all its tables.
                            db::BackupDatabaseFile(f.SourcePath, path);
                            KeepOnlyTables(path, tables);
                        }
                        break;
                    }
                    case TBackupFile::Kind::File:
                        break;
                }
            } catch (const db::EngineError& e) {
                if (cancelled)
                    throw EUserCancelled();
                // The message names the source database and not the snapshot, whose name would
                // mean nothing to the user.
                throw Exception(QStringLiteral("Databázi %1 nelze zálohovat.\n%2").arg(f.SourcePath, e.message()));
            }
        }
        sources.push_back({path, f.EntryName});
        ThrowIfCancelled(request, snapshotLabel, double(i + 1) / double(files.size()));
    }

    archive::ZipOptions options;
    // The requested level is forced into 1 to 9: 0 becomes 1 and 12 becomes 9, so storing without
    // compression cannot be chosen.
    options.level = std::clamp(request.PackLevel, 1, 9);
    QStringList captions;
    for (const TArchivaceItem* item : request.Items)
        captions.append(item->Caption);
    options.comment = BackupCommentText(request.UserNote, captions, QDateTime::currentDateTime());
    const QString zipLabel = QDir::toNativeSeparators(request.FileName);
    archive::ZipProgress progress;
    // Left empty without a callback, because the lambda would otherwise call an empty function and
    // throw.
    if (request.Progress)
        progress = [&](double done) { return request.Progress(zipLabel, done); };
    try {
        archive::WriteZip(request.FileName, sources, options, progress);
        // Splitting works on the finished archive, so it follows WriteZip(). If no size is given
        // for the further volumes, they take the size of the first: 1000 and 0 give volumes of
        // 1000.
        if (request.FirstBlock > 0)
            archive::SplitZip(request.FileName, request.FirstBlock,
                              request.NextBlock > 0 ? request.NextBlock : request.FirstBlock);
    } catch (const archive::ArchiveCancelled&) {
        // A cancel is reported by the same exception as in the earlier stages, so the caller
        // handles one type wherever the user stopped.
        throw EUserCancelled();
    } catch (const archive::ArchiveError& e) {
        throw Exception(e.message());
    }
    // The number of entries in the archive, including the description files, the content file and
    // the snapshots.
    return qsizetype(sources.size());
}

}  // namespace pelorn::admin
