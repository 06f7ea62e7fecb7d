/*
 * Finds the program's folders and keeps the list of companies, from a company's row in the table
 * to the creation, copying and removal of its data. The path functions build on a few settings
 * made at start. A company has a row, its station lines, a local part and a shared part, which is
 * a database file or a schema on the program's server. Creation collects files from image folders,
 * later folders overriding earlier ones, then makes the tables and copies rows. For a server
 * company the order is SetServerSchemas, one of the Create methods, then WriteFirma, which removes
 * the mark of an unfinished creation.
 */
#include "data/QDbFirma.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/tables/MakeTables.h"
#include "foundation/FErrors.h"
#include "foundation/FFileUtils.h"
#include "foundation/FStageDir.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace pelorn::data {

using db::SqlBuilder;

namespace {

// An empty string means "not set" in these four variables. They are shared by the whole process
// and have no lock, so a setter must not run while another thread asks for a path.
QString g_programDir;
QString g_installDir;
// While this is set it replaces the shared Vzory folder in TemplatesDir; passing an empty string
// to the setter brings the default back.
QString g_openFirmaTemplatesDir;
// Holds a full path, worked out once when the log is set. A later change of the work folder does
// not move a log that is already in use.
QString g_workLogFile;

// Left + "/" + right, with no doubled separator and nothing added to an empty left.
QString StripTrailingSeparator(QString dir)
{
    // The size test keeps the root folder: "/" stays "/", while "/data//" loses both separators
    // and becomes "/data".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

}  // namespace

void InitProgramDir(const QStringList& arguments)
{
    // The first argument after the program name wins. An empty one counts as missing, so the
    // program then uses the user's data location, on Linux usually .local/share/Pelorn in the home
    // folder.
    if (arguments.size() > 1 && !arguments.at(1).isEmpty()) {
        SetProgramDir(arguments.at(1));
        return;
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    SetProgramDir(JoinPath(base, QStringLiteral("Pelorn")));
}

void SetProgramDir(const QString& dir) { g_programDir = StripTrailingSeparator(dir); }

void SetInstallDir(const QString& dir) { g_installDir = StripTrailingSeparator(dir); }

QString ProgramDir()
{
    // The fallback is worked out on each call and not stored, so a later SetProgramDir still takes
    // effect. Paths asked for before it are not corrected.
    if (g_programDir.isEmpty())
        return StripTrailingSeparator(GetExeDir());
    return g_programDir;
}

QString InstallDir()
{
    if (g_installDir.isEmpty())
        return StripTrailingSeparator(GetExeDir());
    return g_installDir;
}

QString SharedDataDir()
{
    // PrgParam may still be null early in the start. Until it exists the shared data are looked
    // for in the program folder, so a path taken too early can differ from the one returned later.
    if (PrgParam)
        return PrgParam->NetFileDir();
    return ProgramDir();
}

QString ProgramDataDir() { return JoinPath(ProgramDir(), QString::fromLatin1(kProgramDataFolder)); }
QString SharedProgramDataDir() { return JoinPath(SharedDataDir(), QString::fromLatin1(kProgramDataFolder)); }
QString LocalCompaniesDir() { return JoinPath(ProgramDir(), QString::fromLatin1(kCompaniesFolder)); }
QString SharedCompaniesDir() { return JoinPath(SharedDataDir(), QString::fromLatin1(kCompaniesFolder)); }

// An empty result means the name was refused. Callers must test for it before they join anything
// to it, because it does not stand for the companies folder.
QString LocalDataSubdir(const QString& name)
{
    // A company folder name is one path component; anything else would
    // reach outside the companies folder.
    if (!IsValidFirmaFolderName(name))
        return {};
    return JoinPath(LocalCompaniesDir(), name);
}

QString WorkRootDir() { return JoinPath(ProgramDataDir(), QString::fromLatin1(kWorkFolder)); }

QString CurrentWorkDir()
{
    // Without the parameters object the first instance folder, Wrk0, is used. It lies under
    // WorkRootDir, the folder whose instance folders CleanStaleStages goes through.
    if (PrgParam)
        return PrgParam->WorkDir();
    return JoinPath(WorkRootDir(), QStringLiteral("Wrk0"));
}

QString ReportsDir() { return JoinPath(ProgramDir(), QStringLiteral("Sestavy")); }
QString TaxOfficeReportsDir() { return JoinPath(ReportsDir(), QStringLiteral("DanovaKancelar")); }
QString TaxOfficeTemplatesDir() { return JoinPath(TaxOfficeReportsDir(), QStringLiteral("Predlohy")); }
QString SestavyIniFileName() { return JoinPath(CurrentWorkDir(), QStringLiteral("Sestavy.ini")); }
QString ViewsDir() { return JoinPath(ProgramDataDir(), QStringLiteral("POHLEDY")); }
QString UserViewsDir() { return JoinPath(ViewsDir(), QStringLiteral("UZIVATELSKE")); }
QString HistoryViewsDir() { return JoinPath(ViewsDir(), QStringLiteral("HISTORIE")); }
QString SystemViewsDir() { return JoinPath(ViewsDir(), QStringLiteral("SYSTEMOVE")); }
QString LastViewsDir() { return JoinPath(ViewsDir(), QStringLiteral("POSLEDNI")); }

QString TemplatesDir()
{
    // The open company's own templates come before the shared ones. There is no mixing of the two:
    // a file missing in the company's folder is not looked for in the shared one here.
    if (!g_openFirmaTemplatesDir.isEmpty())
        return g_openFirmaTemplatesDir;
    return JoinPath(SharedProgramDataDir(), QStringLiteral("Vzory"));
}

void SetOpenFirmaTemplatesDir(const QString& dir) { g_openFirmaTemplatesDir = StripTrailingSeparator(dir); }

QString VersionBackupDir()
{
    // The dot is removed to form the folder name: version "7.4" gives ZALOHY/PELORNv74 in the home
    // folder, and without the parameters object the name ends in v00.
    QString majorMinor = QStringLiteral("0.0");
    if (PrgParam)
        majorMinor = PrgParam->VersionMajorMinor();
    majorMinor.remove(QLatin1Char('.'));
    return JoinPath(JoinPath(QDir::homePath(), QStringLiteral("ZALOHY")), QStringLiteral("PELORNv") + majorMinor);
}

QString UtilsDir() { return JoinPath(InstallDir(), QStringLiteral("UTILS")); }
QString HelpDir() { return JoinPath(InstallDir(), QStringLiteral("HELP")); }
QString LightHelpFileName() { return JoinPath(HelpDir(), QStringLiteral("ruzovoduv.chm")); }
QString InstructionsHelpFileName() { return JoinPath(HelpDir(), QStringLiteral("Pokyny.chm")); }
QString ResourceDir()
{
    return JoinPath(JoinPath(InstallDir(), QString::fromLatin1(kProgramDataFolder)), QStringLiteral("RESOURCE"));
}
QString ProgramResourceDir() { return ResourceDir(); }
QString MapResourceDir() { return JoinPath(ResourceDir(), QStringLiteral("MAPA")); }
QString OrderTemplateFileName() { return JoinPath(ResourceDir(), QStringLiteral("Objednavka.rtf")); }
QString SupplierFileName() { return JoinPath(ResourceDir(), QStringLiteral("Dodavatel.txt")); }
QString EmailTemplateFileName() { return JoinPath(ResourceDir(), QStringLiteral("EmailSablona.txt")); }
QString XmlSchemaFileName() { return JoinPath(ProgramResourceDir(), QStringLiteral("XMLDocumentSchema.xsd")); }

QString ImagesDir()
{
    // Built on the first start, so they live with the user's program data,
    // not beside a program that may be installed read-only.
    return JoinPath(ProgramDataDir(), QStringLiteral("OBRAZY"));
}
QString GDataImageDir() { return JoinPath(ImagesDir(), QStringLiteral("GDATA")); }
QString AccountingImageName() { return QStringLiteral("UC"); }
QString AccountingImageDir() { return JoinPath(ImagesDir(), AccountingImageName()); }
QString ExamplesImageDir() { return JoinPath(AccountingImageDir(), QStringLiteral("PRIKLADY")); }
QString ExampleFirmaImageDir(const QString& kind) { return JoinPath(ExamplesImageDir(), ExampleFolderOfKind(kind)); }
QString NewFirmaImageRootDir() { return JoinPath(AccountingImageDir(), QStringLiteral("NOVA")); }
QString NewFirmaCommonImageDir() { return JoinPath(NewFirmaImageRootDir(), QStringLiteral("SPOLECNE")); }
QString NewFirmaImageDir(const QString& kind) { return JoinPath(NewFirmaImageRootDir(), NewFirmaFolderOfKind(kind)); }
QString NewFirmaYearImageDir(const QString& kind, int year)
{
    return JoinPath(NewFirmaImageDir(kind), QString::number(year));
}

// Maps a kind letter to the folder name used under the image folders. The comparison is
// case-sensitive, R and V share one folder, and any other text, the empty one included, ends as
// DU.
QString ExampleFolderOfKind(const QString& kind)
{
    if (kind == QLatin1String("J"))
        return QStringLiteral("JU");
    if (kind == QLatin1String("C"))
        return QStringLiteral("JUNev");
    if (kind == QLatin1String("P"))
        return QStringLiteral("PU");
    if (kind == QLatin1String("N"))
        return QStringLiteral("PUNev");
    if (kind == QLatin1String("R") || kind == QLatin1String("V"))
        return QStringLiteral("PURozPri");
    return QStringLiteral("DU");
}

// For J the common and the kind folder are the same one, so a creation lists it twice. That does
// no harm, because TDataFiles::Merge then replaces each entry by an equal one.
QString NewFirmaFolderOfKind(const QString& kind)
{
    // Single-entry bookkeeping has no image of its own: it is the part common
    // to all kinds, spelled as that folder is.
    if (kind == QLatin1String("J"))
        return QStringLiteral("SPOLECNE");
    return ExampleFolderOfKind(kind);
}

// The path is fixed here, so the work folder must already be the right one when the log is set.
void SetWorkLogFile(const QString& name) { g_workLogFile = JoinPath(CurrentWorkDir(), name); }
void ClearWorkLogFile() { g_workLogFile.clear(); }
QString WorkLogFileName() { return g_workLogFile; }

bool WriteWorkLogLine(const QString& text)
{
    // No log set is a normal state and counts as success. False therefore means that a line really
    // could not be written.
    if (g_workLogFile.isEmpty())
        return true;
    return AppendStrToFile(g_workLogFile, text + QStringLiteral("\r\n"));
}

// The gate for names that become folders and, through FirmaServerSchema, schemas. A leading dot is
// refused, which rules out "." and ".." and also keeps company names apart from the hidden
// ".name.puvodni-" folders that CleanStaleStages handles. Blanks at either end are refused, not
// trimmed, so the stored name and the folder stay the same text.
bool IsValidFirmaFolderName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('.')))
        return false;
    if (trimmed != name)
        return false;
    return !ContainsAnyChar(name, ForbiddenFileNameChars()) && !name.contains(QChar(0));
}

namespace {

// The folder and, below it, every folder that is not hidden (stage folders
// are; links are never followed).
QStringList FolderTree(const QString& root)
{
    QStringList folders;
    // A root that is missing, is no folder or is itself a link gives an empty list, so the
    // caller's loop simply does nothing.
    if (!QFileInfo(root).isDir() || QFileInfo(root).isSymLink())
        return folders;
    // The iterator lists only what lies below the root, so the root is added by hand.
    folders.append(root);
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    return folders;
}

// The text must contain %1, which the path replaces.
void LogCleaned(const QString& what, const QString& path)
{
    qInfo().noquote() << what.arg(QDir::toNativeSeparators(path));
}

}  // namespace

// Clears what interrupted creations and restores left behind, in three passes: the company and
// program folders, the trees of reports and views, and the work folders of the instances. The
// returned list mixes removed paths with company folders that were put back in place, so it must
// not be read as a list of deletions.
QStringList CleanStaleStages()
{
    QStringList cleaned;
    const QStringList stagePrefixes{QString::fromLatin1(kNewFirmaStagePrefix),
                                    QString::fromLatin1(kRestoreStagePrefix)};
    const QString removedText =
        QStringLiteral("Odstraněna pracovní složka přerušeného zakládání firmy nebo obnovy dat: %1");
    QStringList roots{LocalCompaniesDir(), SharedCompaniesDir(), ProgramDir()};
    // The local and the shared companies folder are the same path when the shared data lie in the
    // program folder. Without this step that folder would be gone through twice.
    roots.removeDuplicates();
    // Matches a company folder set aside during a restore: ".Firma1.puvodni-0a1b2c3d" gives
    // "Firma1". The first group is greedy, so a company name that itself contains ".puvodni-" is
    // kept whole up to the last such ending.
    static const QRegularExpression aside(QStringLiteral("^\\.(.+)\\.puvodni-[0-9a-f]{8}$"));
    for (const QString& root : std::as_const(roots)) {
        if (!QFileInfo(root).isDir())
            continue;
        for (const QString& path : RemoveStaleStageDirs(root, stagePrefixes)) {
            LogCleaned(removedText, path);
            cleaned.append(path);
        }
        const QStringList names =
            QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : names) {
            const QRegularExpressionMatch m = aside.match(name);
            // The captured name becomes a path below, so it must pass the same test as any company
            // folder. From "..X.puvodni-0a1b2c3d" the group would be ".X", which is refused.
            if (!m.hasMatch() || !IsValidFirmaFolderName(m.captured(1)))
                continue;
            const QString path = JoinPath(root, name);
            // The lock is held until the close at the end of the loop body, so the test of the
            // place and the rename or deletion happen under one lock.
            const int fd = LockFolder(path);
            if (fd < 0)
                continue;  // a swap in progress
            const QString place = JoinPath(root, m.captured(1));
            // exists() is false for a link whose target is gone, so links are asked for
            // separately. The folder goes back only when nothing at all holds the name; otherwise
            // the place is taken and the folder set aside is deleted as a leftover.
            if (!QFileInfo::exists(place) && !QFileInfo(place).isSymLink()) {
                // Both names lie in the same parent folder, so this is a plain rename and no data
                // are copied. If it fails, the folder stays set aside and the next run can try
                // again.
                if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(place).constData()) == 0) {
                    LogCleaned(
                        QStringLiteral("Složka firmy %1 odložená přerušenou obnovou dat byla vrácena na své místo."),
                        place);
                    cleaned.append(place);
                }
            } else if (DeleteDirTree(path)) {
                LogCleaned(removedText, path);
                cleaned.append(path);
            }
            ::close(fd);
        }
    }
    // A restore of reports and views stages beside the folders it replaces.
    for (const QString& tree : {ReportsDir(), ViewsDir()})
        for (const QString& folder : FolderTree(tree))
            for (const QString& path : RemoveStaleStageDirs(folder, {QString::fromLatin1(kRestoreStagePrefix)})) {
                LogCleaned(removedText, path);
                cleaned.append(path);
            }
    // A restore's work files (an archive joined from its parts, extracted
    // tables) lie in stages in the work folder of its instance.
    const QString workRoot = WorkRootDir();
    // A work folder that is a link is skipped, so the cleaning does not reach into whatever the
    // link points to.
    if (QFileInfo(workRoot).isDir() && !QFileInfo(workRoot).isSymLink())
        for (const QString& instance : QDir(workRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            for (const QString& path :
                 RemoveStaleStageDirs(JoinPath(workRoot, instance), {QString::fromLatin1(kRestoreStagePrefix)})) {
                LogCleaned(removedText, path);
                cleaned.append(path);
            }
    return cleaned;
}

// --- Companies table -----------------------------------------------------------

namespace {

// These constants are the program's names of the tables. SQL needs the stored name, which
// findTable returns (empty when the table is missing) or requireTable returns for a table that has
// to exist.
const QString kFirmy = QStringLiteral("GFIRMY.DB");
// One row for each pair of company and station, in the columns FirmaId and StaniceId.
const QString kFirmaSt = QStringLiteral("GFIRMAST.DB");

// How many times a new company ID is taken again when another station took
// the same one between the look-up and the insert.
constexpr int kNewIdAttempts = 10;

// The text of an error for a message: the engine's and the program's own
// Czech messages as they are.
// The sizes of the row's text fields as the companies table defines them
// (0 for the memo and the other types: not cut).
const std::vector<int>& FirmaFieldSizes()
{
    // Built once, on the first call, and kept for the life of the process. Position n belongs to
    // name n of TFirmaRow::FieldNames; a name the table definition does not have as a String field
    // keeps size 0 and is not cut.
    static const std::vector<int> sizes = [] {
        std::vector<int> result;
        const db::TableDef& def = SharedProgramTableDef(kFirmy);
        for (const QString& name : TFirmaRow::FieldNames()) {
            int size = 0;
            for (const db::FieldDef& f : def.fields)
                if (f.name.compare(name, Qt::CaseInsensitive) == 0 && f.type == db::FieldType::String)
                    size = f.size;
            result.push_back(size);
        }
        return result;
    }();
    return sizes;
}

// A text as the table keeps it: cut to its field size, the empty text NULL
// (an empty string and NULL are one value for the program).
QVariant TextValue(const QString& text, int fieldIndex)
{
    if (text.isEmpty())
        return {};
    // The index is the field's position in FieldNames. A wrong but existing index would cut the
    // text to another field's size without any error, while one past the end throws. With a size
    // of 20, a text of 25 characters keeps its first 20.
    const int size = FirmaFieldSizes().at(static_cast<size_t>(fieldIndex));
    return size > 0 ? QVariant(text.left(size)) : QVariant(text);
}

// The station lines as they are stored: cut to the field size, empty and
// repeated lines left out, in the given order.
QStringList StoredStations(const QStringList& stations)
{
    QStringList result;
    for (const QString& line : stations) {
        // Cut before the test for repeats: two lines that differ only beyond the field size become
        // the same station and must be stored once.
        const QString station = line.left(kStaniceIdSize);
        if (!station.isEmpty() && !result.contains(station))
            result.append(station);
    }
    return result;
}

// The designation of the first company (by ID) other than exceptId whose row
// names the folder, compared without case as folder names are; empty when
// none does. A company without a designation is named by its ID.
QString OwnerOfFolder(db::Database& database, const QString& adresar, int exceptId)
{
    // Without the companies table no company names any folder.
    const QString table = adresar.isEmpty() ? QString() : database.findTable(kFirmy);
    if (table.isEmpty())
        return {};
    SqlBuilder q;
    q.raw(QStringLiteral("select Id, Oznaceni, Adresar from ")).ident(table).raw(QStringLiteral(" order by Id"));
    db::Statement st = database.prepare(q);
    while (st.next()) {
        // The folder name is compared here and not in the SQL, so accented letters are folded by
        // Qt's Unicode rules whichever engine holds the table. exceptId lets a company keep its
        // own folder when its row is saved again.
        if (st.integer(0) == exceptId || st.text(2).compare(adresar, Qt::CaseInsensitive) != 0)
            continue;
        const QString oznaceni = st.text(1);
        return oznaceni.isEmpty() ? QString::number(st.integer(0)) : oznaceni;
    }
    return {};
}

// Opens a company's engine database file, created (with its folder) when missing.
std::unique_ptr<db::Database> OpenFirmaDatabase(db::StoragePart part, const QString& root, bool create)
{
    // The create flag is also the write switch: false opens the file read-only. A caller that
    // wants to write or flush has to pass true even when the file is known to exist.
    auto database = std::make_unique<db::Database>(QStringLiteral("dbPelornCreateIndexes"));
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = create;
    options.readOnly = !create;
    database->setOptions(options);
    database->setPath(db::storageFile(part, root));
    database->open();
    return database;
}

// Replaces target by a copy of source through a temporary file created
// exclusively beside it, so an interrupted copy never leaves half a file.
bool CopyFileReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile collects the data in a temporary file and puts it in place of the target only in
    // commit(). Until then, and after any failure below, the old target remains as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        // An empty block alone is no error, since the loop may meet the end of the file here; only
        // together with a device error does it stop the copy. Blocks are 1 << 20 bytes, that is 1
        // MiB, so large databases are not read into memory whole.
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return false;
        }
        if (out.write(block) != block.size()) {
            out.cancelWriting();
            return false;
        }
    }
    // False also when an earlier write failed or the final rename did not succeed, so this result
    // decides whether the target was replaced.
    return out.commit();
}

bool SameContentNoThrow(const QString& a, const QString& b)
{
    // A file that cannot be read counts as different. CopyTo then reports a failed copy through
    // its result and no exception leaves it.
    try {
        return SameFileContent(a, b);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// The order of these names is a contract. Values() writes and ReadFrom() reads by the same
// positions, 0 (Oznaceni) to 43 (Poznamka), and the numbers given to TextValue point into this
// list as well. A field added in the middle shifts each later number in all of these places.
const QStringList& TFirmaRow::FieldNames()
{
    static const QStringList names = {QStringLiteral("Oznaceni"),
                                      QStringLiteral("Nazev"),
                                      QStringLiteral("TypOrganizace"),
                                      QStringLiteral("DatumOtevUcetKnih"),
                                      QStringLiteral("Adresar"),
                                      QStringLiteral("KdyPouziti"),
                                      QStringLiteral("KdyZaloha"),
                                      QStringLiteral("SitovaData"),
                                      QStringLiteral("ObchJmeno"),
                                      QStringLiteral("DodatekObJmena"),
                                      QStringLiteral("Oddeleni"),
                                      QStringLiteral("Jmeno"),
                                      QStringLiteral("Prijmeni"),
                                      QStringLiteral("RodnePrijmeni"),
                                      QStringLiteral("Titul"),
                                      QStringLiteral("RodneCislo"),
                                      QStringLiteral("CisloOP"),
                                      QStringLiteral("StatniPrislusnost"),
                                      QStringLiteral("Ulice"),
                                      QStringLiteral("CisloPopisne"),
                                      QStringLiteral("CisloOrientacni"),
                                      QStringLiteral("POBox"),
                                      QStringLiteral("PSC"),
                                      QStringLiteral("Misto"),
                                      QStringLiteral("Okres"),
                                      QStringLiteral("Stat"),
                                      QStringLiteral("ICO"),
                                      QStringLiteral("DIC"),
                                      QStringLiteral("UTO"),
                                      QStringLiteral("Telefon"),
                                      QStringLiteral("Fax"),
                                      QStringLiteral("Mobil"),
                                      QStringLiteral("Email"),
                                      QStringLiteral("WWW"),
                                      QStringLiteral("KodBanky"),
                                      QStringLiteral("BaUcet"),
                                      QStringLiteral("SpecSym"),
                                      QStringLiteral("NazevBaUctu"),
                                      QStringLiteral("MistoBaUctu"),
                                      QStringLiteral("PlatDPH"),
                                      QStringLiteral("CtvrtletniPlatceDPH"),
                                      QStringLiteral("AktualJazVer"),
                                      QStringLiteral("PravnickaOsoba"),
                                      QStringLiteral("Poznamka")};
    return names;
}

// Returns the values in the order of FieldNames, ready for an insert or update with that list.
// Empty texts and invalid dates become NULL, and texts are cut to their field size, so a row read
// back can be shorter than the one written.
QVariantList TFirmaRow::Values() const
{
    QVariantList values;
    values << TextValue(Oznaceni, 0);
    values << TextValue(Nazev, 1);
    values << TextValue(TypOrganizace, 2);
    values << (DatumOtevUcetKnih.isValid() ? QVariant(DatumOtevUcetKnih) : QVariant());
    values << TextValue(Adresar, 4);
    values << (KdyPouziti.isValid() ? QVariant(KdyPouziti) : QVariant());
    values << (KdyZaloha.isValid() ? QVariant(KdyZaloha) : QVariant());
    // Flags are written as a definite true or false. Queries on this column still use coalesce, so
    // a row that holds NULL counts as a company without networked data.
    values << QVariant(SitovaData);
    values << TextValue(ObchJmeno, 8);
    values << TextValue(DodatekObJmena, 9);
    values << TextValue(Oddeleni, 10);
    values << TextValue(Jmeno, 11);
    values << TextValue(Prijmeni, 12);
    values << TextValue(RodnePrijmeni, 13);
    values << TextValue(Titul, 14);
    values << TextValue(RodneCislo, 15);
    values << TextValue(CisloOP, 16);
    values << TextValue(StatniPrislusnost, 17);
    values << TextValue(Ulice, 18);
    values << TextValue(CisloPopisne, 19);
    values << TextValue(CisloOrientacni, 20);
    values << TextValue(POBox, 21);
    values << TextValue(PSC, 22);
    values << TextValue(Misto, 23);
    values << TextValue(Okres, 24);
    values << TextValue(Stat, 25);
    values << TextValue(ICO, 26);
    values << TextValue(DIC, 27);
    values << TextValue(UTO, 28);
    values << TextValue(Telefon, 29);
    values << TextValue(Fax, 30);
    values << TextValue(Mobil, 31);
    values << TextValue(Email, 32);
    values << TextValue(WWW, 33);
    values << TextValue(KodBanky, 34);
    values << TextValue(BaUcet, 35);
    values << TextValue(SpecSym, 36);
    values << TextValue(NazevBaUctu, 37);
    values << TextValue(MistoBaUctu, 38);
    values << QVariant(PlatDPH);
    values << QVariant(CtvrtletniPlatceDPH);
    values << QVariant(AktualJazVer);
    values << QVariant(PravnickaOsoba);
    values << TextValue(Poznamka, 43);
    return values;
}

// Reads 44 neighbouring columns selected in the order of FieldNames. firstColumn skips what
// precedes them: for "select Id" followed by the fields, pass 1, and Poznamka is then read from
// column 44.
void TFirmaRow::ReadFrom(const db::Statement& st, int firstColumn)
{
    const int c = firstColumn;
    Oznaceni = st.text(c + 0);
    Nazev = st.text(c + 1);
    TypOrganizace = st.text(c + 2);
    DatumOtevUcetKnih = st.date(c + 3);
    Adresar = st.text(c + 4);
    KdyPouziti = st.timestamp(c + 5);
    KdyZaloha = st.timestamp(c + 6);
    SitovaData = st.boolean(c + 7);
    ObchJmeno = st.text(c + 8);
    DodatekObJmena = st.text(c + 9);
    Oddeleni = st.text(c + 10);
    Jmeno = st.text(c + 11);
    Prijmeni = st.text(c + 12);
    RodnePrijmeni = st.text(c + 13);
    Titul = st.text(c + 14);
    RodneCislo = st.text(c + 15);
    CisloOP = st.text(c + 16);
    StatniPrislusnost = st.text(c + 17);
    Ulice = st.text(c + 18);
    CisloPopisne = st.text(c + 19);
    CisloOrientacni = st.text(c + 20);
    POBox = st.text(c + 21);
    PSC = st.text(c + 22);
    Misto = st.text(c + 23);
    Okres = st.text(c + 24);
    Stat = st.text(c + 25);
    ICO = st.text(c + 26);
    DIC = st.text(c + 27);
    UTO = st.text(c + 28);
    Telefon = st.text(c + 29);
    Fax = st.text(c + 30);
    Mobil = st.text(c + 31);
    Email = st.text(c + 32);
    WWW = st.text(c + 33);
    KodBanky = st.text(c + 34);
    BaUcet = st.text(c + 35);
    SpecSym = st.text(c + 36);
    NazevBaUctu = st.text(c + 37);
    MistoBaUctu = st.text(c + 38);
    PlatDPH = st.boolean(c + 39);
    CtvrtletniPlatceDPH = st.boolean(c + 40);
    AktualJazVer = st.boolean(c + 41);
    PravnickaOsoba = st.boolean(c + 42);
    Poznamka = st.text(c + 43);
}

// --- TDbFirma ------------------------------------------------------------------------

std::unique_ptr<TTblInfo> TDbFirma::TableInfo() const { return TTblInfo::FromTableDef(SharedProgramTableDef(kFirmy)); }

std::unique_ptr<TTblInfo> TDbFirma::StationTableInfo() const
{
    return TTblInfo::FromTableDef(SharedProgramTableDef(kFirmaSt));
}

bool TDbFirma::TablesExist()
{
    db::Database& database = Database();
    // Both tables are needed. One without the other counts as not existing.
    return database.tableExists(kFirmy) && database.tableExists(kFirmaSt);
}

void TDbFirma::CreateTables()
{
    CreateTable();
    CreateTableFromInfo(Database(), StationTableName(), *StationTableInfo());
}

// Only proposes an ID and reserves nothing. Another station can get the same number until the row
// is inserted, which is why WriteFirma repeats the attempt after a key violation.
int TDbFirma::NewId() { return NextIdFrom(kFirmy, 2); }

// Removes the company's rows in one transaction: its own, its stations and its entries in the user
// tables. The data folder and the server schema are not touched. DropFirmaSchema finds the schema
// through the company's row, so it has to run before this. An ID without rows deletes nothing and
// raises no error.
void TDbFirma::Delete(int id)
{
    db::Database& database = Database();
    auto tx = database.begin();
    database.exec(SqlBuilder::remove(database.requireTable(kFirmy), SqlBuilder::equals({QStringLiteral("Id")}, {id})));
    database.exec(
        SqlBuilder::remove(database.requireTable(kFirmaSt), SqlBuilder::equals({QStringLiteral("FirmaId")}, {id})));
    // These two tables may be missing, so they are looked up with findTable and skipped. The two
    // tables above must exist.
    for (const QString& userTable : {QStringLiteral("GUSRFI.DB"), QStringLiteral("GUSRRI.DB")}) {
        const QString stored = database.findTable(userTable);
        if (!stored.isEmpty())
            database.exec(SqlBuilder::remove(stored, SqlBuilder::equals({QStringLiteral("FirmaID")}, {id})));
    }
    tx.commit();
}

bool TDbFirma::ReadFirma(int id, TFirmaRow& row, QStringList& stations)
{
    // Both outputs are cleared first, so after a false result they are empty and hold nothing of a
    // previously read company.
    row = TFirmaRow();
    stations.clear();
    db::Database& database = Database();
    SqlBuilder q;
    q.raw(QStringLiteral("select "))
        .identList(TFirmaRow::FieldNames())
        .raw(QStringLiteral(" from "))
        .ident(database.requireTable(kFirmy))
        .raw(QStringLiteral(" where Id = "))
        .value(id);
    {
        db::Statement st = database.prepare(q);
        if (!st.next())
            return false;
        row.ReadFrom(st, 0);
    }
    SqlBuilder s;
    s.raw(QStringLiteral("select StaniceId from "))
        .ident(database.requireTable(kFirmaSt))
        .raw(QStringLiteral(" where FirmaId = "))
        .value(id)
        .raw(QStringLiteral(" order by StaniceId"));
    db::Statement st = database.prepare(s);
    while (st.next())
        stations.append(st.text(0));
    return true;
}

// Returns the ID of the stored company, or -1 with the reason in m_lastError. An id of 0 or less
// asks for a new company. Each attempt is a whole new transaction with a newly taken ID.
int TDbFirma::WriteFirma(int id, const TFirmaRow& row, const QStringList& stations)
{
    m_lastError.clear();
    for (int attempt = 1;; ++attempt) {
        try {
            return WriteFirmaOnce(Database(), id, row, stations);
        } catch (const db::EngineError& e) {
            // Only a new company is tried again: for a given ID the same key would collide again.
            // With kNewIdAttempts at 10, nine collisions are repeated and the tenth is reported as
            // an error.
            if (id <= 0 && e.isKeyViolation() && attempt < kNewIdAttempts)
                continue;
            m_lastError = QStringLiteral("Firmu %1 se nepodařilo uložit. %2").arg(row.Oznaceni, e.message());
            return -1;
        } catch (const std::exception& e) {
            m_lastError = QStringLiteral("Firmu %1 se nepodařilo uložit. %2").arg(row.Oznaceni, ErrorText(e));
            return -1;
        }
    }
}

// Does the whole save in one transaction: finds out whether the row exists, updates or inserts it,
// and replaces the stations. Failures leave as exceptions, which WriteFirma turns into a new
// attempt or a message.
int TDbFirma::WriteFirmaOnce(db::Database& database, int id, const TFirmaRow& row, const QStringList& stations)
{
    auto tx = database.begin();
    const QString table = database.requireTable(kFirmy);
    const QString stationTable = database.requireTable(kFirmaSt);
    bool exists = false;
    bool unmarked = false;
    // A positive ID without a row is not an error: the company is then inserted under exactly that
    // ID.
    if (id > 0) {
        SqlBuilder q;
        q.raw(QStringLiteral("select Id from ")).ident(table).raw(QStringLiteral(" where Id = ")).value(id);
        exists = !database.scalar(q).isNull();
    } else {
        // Taken inside the write transaction: a second station that took the
        // same maximum meets the key on insert and takes the next one.
        id = NewId();
    }
    if (exists) {
        database.exec(SqlBuilder::update(table, TFirmaRow::FieldNames(), row.Values(),
                                         SqlBuilder::equals({QStringLiteral("Id")}, {id})));
    } else {
        QStringList fields = TFirmaRow::FieldNames();
        // The ID goes to the front of both lists, because names and values are paired by position.
        fields.prepend(QStringLiteral("Id"));
        QVariantList values = row.Values();
        values.prepend(id);
        database.exec(SqlBuilder::insert(table, fields, values));
        // The schema this creation made is the company's from this commit
        // on: its mark goes in the same unit, so that no moment leaves a
        // company without its data or a schema that nobody removes.
        if (m_schemaGuard && row.SitovaData && database.isServer() &&
            FirmaServerSchema(row.Adresar, database.serverSchema()) == m_sharedSchema) {
            // Setting the comment to null removes the mark in PostgreSQL. The schema name cannot
            // be a bound parameter in this statement, so it is quoted as an identifier.
            database.exec(QStringLiteral("comment on schema ") + db::quoteIdentifier(m_sharedSchema) +
                          QStringLiteral(" is null"));
            unmarked = true;
        }
    }
    // The stored stations are replaced as a whole. An empty list therefore leaves the company with
    // no station, and ListOznaceni will not return it for any.
    database.exec(SqlBuilder::remove(stationTable, SqlBuilder::equals({QStringLiteral("FirmaId")}, {id})));
    for (const QString& station : StoredStations(stations))
        database.exec(
            SqlBuilder::insert(stationTable, {QStringLiteral("FirmaId"), QStringLiteral("StaniceId")}, {id, station}));
    tx.commit();
    // The guard is let go only after the commit. If the save fails earlier, the schema stays
    // marked and in use, and WriteFirma can be called again or the creation undone with
    // DropNewFirmaSchema.
    if (unmarked)
        m_schemaGuard.reset();
    return id;
}

QString TDbFirma::FolderOwner(const QString& adresar, int exceptId)
{
    return OwnerOfFolder(Database(), adresar, exceptId);
}

QString FolderTakenText(const QString& adresar, const QString& owner)
{
    return QStringLiteral("Složku dat %1 již používá firma %2.").arg(adresar, owner);
}

bool TDbFirma::UpdateKdyPouziti(int id, const QDateTime& when)
{
    m_lastError.clear();
    try {
        db::Database& database = Database();
        auto tx = database.begin();
        // An invalid time is stored as NULL, and FirmaNeedsBackup treats a company without a time
        // of use as one that needs no backup.
        const std::int64_t changed = database.exec(SqlBuilder::update(
            database.requireTable(kFirmy), {QStringLiteral("KdyPouziti")},
            {when.isValid() ? QVariant(when) : QVariant()}, SqlBuilder::equals({QStringLiteral("Id")}, {id})));
        // An update that hits no row is no error for the engine, so the count is the only sign
        // that the company does not exist.
        if (changed == 0) {
            m_lastError = QStringLiteral("Firma s ID %1 neexistuje.").arg(id);
            return false;
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        m_lastError = QStringLiteral("Čas použití firmy se nepodařilo uložit. %1").arg(ErrorText(e));
        return false;
    }
}

// Asks whether the table LFirmaUc is present, not whether it has rows. Any failure to open the
// data counts as "no", so false does not prove that the data are missing.
bool TDbFirma::HasLedgerData(const QString& dir, const QString& schema)
{
    // Without a schema the data must be an existing file. Testing that first avoids an attempt to
    // open a database that is not there.
    if (schema.isEmpty() &&
        (dir.isEmpty() || !QFileInfo(db::storageFile(db::StoragePart::CompanyShared, dir)).isFile()))
        return false;
    try {
        const std::unique_ptr<db::Database> shared = OpenFirmaSharedDatabase(dir, schema, false, true);
        return shared->tableExists(QStringLiteral("LFirmaUc"));
    } catch (const std::exception&) {
        return false;
    }
}

TDbFirma::~TDbFirma() = default;

// Must be called before a Create method, because OpenShared and the creation steps choose between
// file and server by these names. It also drops the guard of an earlier creation. Called between a
// creation and its WriteFirma, it would leave the new schema marked, since the mark is removed
// only while the guard is held.
void TDbFirma::SetServerSchemas(const QString& sharedSchema, const QString& sourceSchema)
{
    m_schemaGuard.reset();
    m_sharedSchema = sharedSchema;
    m_sourceSchema = sourceSchema;
}

std::unique_ptr<db::Database> TDbFirma::OpenShared(const QString& dir, const QString& schema, bool create) const
{
    // An empty schema means the database file in dir. With a schema the data are found by its name
    // alone and dir plays no part.
    if (schema.isEmpty())
        return OpenFirmaDatabase(db::StoragePart::CompanyShared, dir, create);
    return OpenFirmaSharedDatabase(dir, schema, create);
}

namespace {

// The IDs of the networked companies whose shared part is that schema.
QList<int> FirmyOfSchema(db::Database& program, const QString& schema)
{
    // A schema name contains a hash and cannot be turned back into a folder name. So the schema of
    // each networked company is worked out again from its Adresar and compared. More than one ID
    // can come back, because names that differ only in case give the same schema.
    QList<int> ids;
    SqlBuilder q;
    q.raw(QStringLiteral("select Id, Adresar from "))
        .ident(program.requireTable(kFirmy))
        .raw(QStringLiteral(" where coalesce(SitovaData, 0) = "))
        .value(1)
        .raw(QStringLiteral(" order by Id"));
    db::Statement st = program.prepare(q);
    while (st.next())
        if (FirmaServerSchema(st.text(1), program.serverSchema()) == schema)
            ids.append(st.integer(0));
    return ids;
}

// True when the schema is on the program's database server.
bool ServerSchemaExists(const QString& schema)
{
    // Existence is tested by opening the schema read-only; the connection is closed at once. Only
    // the code DatabaseMissing means "no". Other errors go on to the caller, so a server that does
    // not answer is not mistaken for a missing schema.
    try {
        OpenFirmaSharedDatabase({}, schema, false, true);
        return true;
    } catch (const db::EngineError& e) {
        if (e.code() == db::EngineErrorCode::DatabaseMissing)
            return false;
        throw;
    }
}

// Used to build the names, to recognise leftovers and to allow a drop. Names are worked out anew
// from the company's row and not stored there, so changing this prefix would cut existing
// companies off from their data.
const QString kSchemaPrefix = QStringLiteral("pelorn_firma_");

// The comment a schema carries while a creation builds it (NewSchemaMark).
QVariant SchemaComment(db::Database& database, const QString& schema)
{
    // The result is null both for a schema without a comment and for one that does not exist.
    SqlBuilder q;
    q.raw(QStringLiteral("select obj_description(oid, 'pg_namespace') from pg_namespace where nspname = "))
        .value(schema);
    return database.scalar(q);
}

// Drops a company schema while no other connection has it open. Only the
// schemas made for company shared parts are ever dropped. With expectedMark
// the schema goes only while it still carries that mark once it is held
// exclusively (a creation that took the name again meanwhile keeps it).
bool DropServerSchema(const QString& schema, const QString& expectedMark = {})
{
    // The last barrier before "drop schema ... cascade": a name without the company prefix is
    // refused here, whatever the caller worked out.
    if (!schema.startsWith(kSchemaPrefix))
        throw Exception(QStringLiteral("Schéma %1 nepatří datům firmy; nebylo odstraněno.").arg(schema));
    const std::unique_ptr<db::Database> database = OpenFirmaSharedDatabase({}, schema, false);
    if (!database->connection().tryExclusiveUse())
        throw Exception(QStringLiteral("Data firmy na databázovém serveru (%1) právě používá jiná stanice; "
                                       "data nebyla smazána.")
                            .arg(database->displayName()));
    // The mark is compared after exclusive use has been gained. Compared earlier, it could change
    // before the drop, when another creation takes the same name.
    if (!expectedMark.isEmpty() && SchemaComment(*database, schema).toString() != expectedMark) {
        database->close();
        return false;
    }
    database->exec(QStringLiteral("drop schema ") + db::quoteIdentifier(schema) + QStringLiteral(" cascade"));
    database->close();
    return true;
}

// The mark of a schema that a creation is building: the program's schema
// (hex digits of its UTF-8) and the key of the creating program's server
// session, which the server holds exactly as long as that program lives.
// "pelorn-nova <hex> <key>".
const QString kNewSchemaMarkWord = QStringLiteral("pelorn-nova");

QString NewSchemaMark(const QString& programSchema, std::int64_t sessionKey)
{
    // Schema "ab" and key 42 give "pelorn-nova 6162 42". Hex digits contain no blank, so splitting
    // at blanks yields three words whatever the schema is called.
    return kNewSchemaMarkWord + QLatin1Char(' ') + QString::fromLatin1(programSchema.toUtf8().toHex()) +
           QLatin1Char(' ') + QString::number(sessionKey);
}

}  // namespace

// Deletes the server data of a stored company. The row is still needed, as the schema name is
// derived from it. Refusals and errors return false with the reason in m_lastError; the row itself
// stays and is removed by Delete.
bool TDbFirma::DropFirmaSchema(int id)
{
    m_lastError.clear();
    try {
        TFirmaRow row;
        QStringList stations;
        if (!ReadFirma(id, row, stations)) {
            m_lastError = QStringLiteral("Firma s ID %1 neexistuje.").arg(id);
            return false;
        }
        if (!row.SitovaData) {
            m_lastError = QStringLiteral("Firma %1 nemá síťová data; na serveru nemá žádné schéma.").arg(row.Oznaceni);
            return false;
        }
        if (!Database().isServer()) {
            m_lastError = QStringLiteral(
                              "Data programu nejsou na databázovém serveru; schéma firmy %1 nelze "
                              "odstranit.")
                              .arg(row.Oznaceni);
            return false;
        }
        const QString schema = FirmaServerSchema(row.Adresar, Database().serverSchema());
        if (schema.isEmpty()) {
            m_lastError =
                QStringLiteral("Název složky dat firmy „%1“ není platný; data nebyla smazána.").arg(row.Adresar);
            return false;
        }
        const QList<int> owners = FirmyOfSchema(Database(), schema);
        // The list must hold exactly this company. A second ID means shared data, which the
        // deletion would take from the other company too.
        if (owners != QList<int>{id}) {
            m_lastError =
                QStringLiteral("Schéma %1 na databázovém serveru sdílí i jiná firma; data nebyla smazána.").arg(schema);
            return false;
        }
        // A schema that is already gone counts as success, so a deletion interrupted before the
        // row was removed can be repeated.
        if (!ServerSchemaExists(schema))
            return true;
        DropServerSchema(schema);
        return true;
    } catch (const std::exception& e) {
        m_lastError = QStringLiteral("Data firmy na databázovém serveru se nepodařilo smazat. %1").arg(ErrorText(e));
        return false;
    }
}

// An empty name is answered without asking the server. Errors other than a missing schema leave as
// exceptions, unlike in the Drop methods.
bool TDbFirma::HasServerSchema(const QString& schema) { return !schema.isEmpty() && ServerSchemaExists(schema); }

// Undoes a creation whose company was not stored. Unlike DropFirmaSchema it works from the schema
// name, and it refuses as soon as any stored company maps to that schema.
bool TDbFirma::DropNewFirmaSchema(const QString& schema)
{
    m_lastError.clear();
    // Our own guard is a connection that has the schema open. It must go first, or
    // DropServerSchema could not gain exclusive use.
    m_schemaGuard.reset();
    try {
        if (schema.isEmpty() || !ServerSchemaExists(schema))
            return true;
        // A row that maps to the schema, stored meanwhile by another station,
        // makes it that company's data.
        if (!FirmyOfSchema(Database(), schema).isEmpty()) {
            m_lastError =
                QStringLiteral("Schéma %1 na databázovém serveru patří jiné firmě; nebylo odstraněno.").arg(schema);
            return false;
        }
        DropServerSchema(schema);
        return true;
    } catch (const std::exception& e) {
        m_lastError =
            QStringLiteral("Data nové firmy na databázovém serveru se nepodařilo smazat. %1").arg(ErrorText(e));
        return false;
    }
}

// Returns true when a new, empty schema was made and false when an existing one was kept because
// overwriting was not allowed. Callers copy starting rows only after true, since copying empties
// the target tables first.
bool TDbFirma::PrepareServerSchema(bool overwrite)
{
    if (ServerSchemaExists(m_sharedSchema)) {
        if (!overwrite)
            return false;
        // Permission to overwrite covers only a schema that no company in the table names.
        // Otherwise the creation stops with an exception before anything is dropped.
        if (!FirmyOfSchema(Database(), m_sharedSchema).isEmpty())
            throw Exception(QStringLiteral("Schéma %1 na databázovém serveru patří jiné firmě; data nebyla přepsána.")
                                .arg(m_sharedSchema));
        DropServerSchema(m_sharedSchema);
    }
    // The schema is made together with its mark, so that no moment exists
    // at which a killed creation would leave an unmarked schema; the guard
    // keeps it in use until the creation ends.
    db::Database& program = Database();
    {
        auto tx = program.begin();
        program.exec(QStringLiteral("create schema ") + db::quoteIdentifier(m_sharedSchema));
        program.exec(QStringLiteral("comment on schema ") + db::quoteIdentifier(m_sharedSchema) +
                     QStringLiteral(" is ") +
                     db::quoteLiteral(NewSchemaMark(program.serverSchema(), program.serverSessionKey())));
        tx.commit();
    }
    m_schemaGuard = OpenFirmaSharedDatabase({}, m_sharedSchema, true);
    return true;
}

QStringList TDbFirma::CleanStaleFirmaSchemas()
{
    QStringList dropped;
    try {
        // The list is filled through a reference, so the schemas dropped before an error are still
        // returned. The error itself is only logged, because the cleaning must not stop its
        // caller.
        CleanStaleFirmaSchemasInto(dropped);
    } catch (const std::exception& e) {
        qWarning().noquote()
            << QStringLiteral("Schémata přerušeného zakládání firem nelze zjistit: %1").arg(ErrorText(e));
    }
    return dropped;
}

void TDbFirma::CleanStaleFirmaSchemasInto(QStringList& dropped)
{
    db::Database& program = Database();
    if (!program.isServer())
        return;
    const QString programHex = QString::fromLatin1(program.serverSchema().toUtf8().toHex());
    // The names are collected and the query is finished before the first drop, so the list is not
    // read while the schemas it describes are disappearing.
    std::vector<std::pair<QString, QString>> marked;
    {
        SqlBuilder q;
        // The prefix contains underscores, which stand for any character in LIKE. They are escaped
        // so that only the literal prefix matches; the percent sign added behind it remains a
        // wildcard.
        q.raw(QStringLiteral("select nspname, obj_description(oid, 'pg_namespace') from pg_namespace"
                             " where nspname like "))
            .value(db::escapeLike(kSchemaPrefix) + QLatin1Char('%'))
            .raw(QStringLiteral(" escape '\\' and obj_description(oid, 'pg_namespace') like "))
            .value(db::escapeLike(kNewSchemaMarkWord + QLatin1Char(' ')) + QLatin1Char('%'))
            .raw(QStringLiteral(" escape '\\' order by nspname"));
        db::Statement st = program.prepare(q);
        while (st.next())
            marked.emplace_back(st.text(0), st.text(1));
    }
    for (const auto& [schema, mark] : marked) {
        // Only this installation's schemas, whose creating program has
        // ended, and that no company of it names.
        const QStringList words = mark.split(QLatin1Char(' '));
        bool keyOk = false;
        // value(2) gives an empty string when there is no third word, so the conversion fails and
        // keyOk stays false. No index error can arise from a damaged mark.
        const std::int64_t key = words.value(2).toLongLong(&keyOk);
        // The number of words is tested first, which makes at(1) valid. The questions to the
        // server, whether the session lives and whether a company owns the schema, come last and
        // only for marks that passed the rest.
        if (words.size() != 3 || words.at(1) != programHex || !keyOk || program.serverSessionAlive(key) ||
            !FirmyOfSchema(program, schema).isEmpty())
            continue;
        // Each schema has its own handler, so one that is in use does not keep the others from
        // being removed.
        try {
            // The mark from the list is passed along. If the name was taken by a new creation
            // meanwhile, the mark differs, DropServerSchema returns false and that schema stays.
            if (DropServerSchema(schema, mark)) {
                dropped.append(schema);
                qInfo().noquote() << QStringLiteral(
                                         "Odstraněno schéma %1, které na databázovém serveru zanechalo "
                                         "přerušené zakládání firmy.")
                                         .arg(schema);
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Schéma %1 přerušeného zakládání firmy nelze odstranit: %2")
                                        .arg(schema, ErrorText(e));
        }
    }
}

// Makes the shared part of a new company on the server: the files beside the database are copied
// into sharedDir, the tables are made in the schema, and the rows of the image database are copied
// in. On false, the files and tables made so far remain.
bool TDbFirma::CreateServerShared(const QStringList& imageDirs, bool overwrite, const QString& sharedDir,
                                  const QString& localDir)
{
    // value(0) is an empty string for an empty list, and TDataFiles then holds no files. The
    // folders that follow override the files of earlier ones.
    TDataFiles files(imageDirs.value(0), {}, true);
    for (qsizetype i = 1; i < imageDirs.size(); ++i)
        files.Merge(TDataFiles(imageDirs.at(i), {}, true));
    // After the merge at most one database file is listed, that of the last folder that has one.
    // It is taken off the list so that CopyTo does not place it in sharedDir; its rows go into the
    // schema instead.
    const QString imageDb = files.TakeFile(QString::fromLatin1(db::kCompanySharedFile));
    // A schema that belongs to another company refuses the creation before
    // any file of the shared part is written.
    const bool fresh = PrepareServerSchema(overwrite);
    if (!files.ForceFolders(sharedDir) || !files.CopyTo(sharedDir, overwrite))
        return false;
    // The tables have to exist before rows are copied, because CopyFirmaRows skips a table that
    // the target does not have.
    if (!MakeFirmaTables(localDir, sharedDir))
        return false;
    // A schema that was kept holds data already, and copying the image would replace them with
    // starting rows.
    if (fresh && !imageDb.isEmpty()) {
        const std::unique_ptr<db::Database> target = OpenShared(sharedDir, m_sharedSchema, true);
        CopyImageRows(imageDb, *target, {});
    }
    return true;
}

bool TDbFirma::Report(int step, int subStep, const QString& tableName, int total)
{
    // Without a callback the work goes on. A refusal is remembered in m_stopped, and
    // MakeFirmaTables is the place that clears it.
    if (m_progress && !m_progress(step, subStep, tableName, total)) {
        m_stopped = true;
        return false;
    }
    return true;
}

bool TDbFirma::MakeFirmaTables(const QString& localDir, const QString& sharedDir)
{
    m_stopped = false;
    // The first report and the six modules of the shared part all count as steps: with both parts
    // the total is 3 + 1 + 3 = 7 and the reported steps run from 0 to 7.
    const int total = 3 + (localDir.isEmpty() ? 0 : 1) + (sharedDir.isEmpty() ? 0 : 3);
    int step = 0;
    Report(step++, 0, {}, total);
    // Step -1 tells the callback that this report concerns a single table within the current step,
    // and that the last number is then the count of tables, not of steps.
    const db::TMakeTablesProgress makerProgress = [this](int tableStep, int tableTotal, const QString& name) {
        return Report(-1, tableStep, name, tableTotal);
    };
    // A creator reports a table it could not make instead of raising; the
    // company's data are then not usable, so the failure goes on as an error.
    const auto make = [&](auto maker, db::Database& database) {
        QStringList failures;
        maker(database, makerProgress, &failures);
        if (!failures.isEmpty())
            throw db::EngineError(db::EngineErrorCode::IoError,
                                  QStringLiteral("Tabulky firmy se nepodařilo vytvořit:\n") + failures.join(u'\n'));
    };
    // An empty folder name leaves that part out. CreateLocalPart uses this to make the local
    // tables alone.
    if (!localDir.isEmpty()) {
        const std::unique_ptr<db::Database> local = OpenFirmaDatabase(db::StoragePart::CompanyLocal, localDir, true);
        make(&tables::MakeTablesLsys, *local);
        Report(step++, 0, {}, total);
    }
    if (!sharedDir.isEmpty()) {
        const std::unique_ptr<db::Database> shared = OpenShared(sharedDir, m_sharedSchema, true);
        using Maker = bool (*)(db::Database&, const db::TMakeTablesProgress&, QStringList*);
        const std::pair<const char*, Maker> modules[] = {
            {"LDATA/S", &tables::MakeTablesL}, {"CDATA/S", &tables::MakeTablesC}, {"KDATA/S", &tables::MakeTablesK},
            {"JDATA/S", &tables::MakeTablesJ}, {"SDATA/S", &tables::MakeTablesS}, {"MDATA/S", &tables::MakeTablesM},
        };
        for (const auto& [folder, maker] : modules) {
            // The module folder is made even when the tables go into a server schema, because the
            // files beside the database are kept in folders either way.
            QDir().mkpath(JoinPath(sharedDir, QString::fromLatin1(folder)));
            make(maker, *shared);
            Report(step++, 0, {}, total);
        }
    }
    // The direct calls of Report above do not test its answer. A refusal reaches the caller here,
    // through m_stopped, after the chosen parts have had their turn.
    return !m_stopped;
}

// Copies one part, local or shared, from several folders, where a file of a later folder replaces
// the same file of an earlier one. With no source files the folders are still made and the result
// is true.
bool TDbFirma::CopyImagePart(const QStringList& sourceDirs, bool sharedPart, const QString& destDir, bool overwrite)
{
    TDataFiles files(sourceDirs.value(0), {}, sharedPart);
    for (qsizetype i = 1; i < sourceDirs.size(); ++i)
        files.Merge(TDataFiles(sourceDirs.at(i), {}, sharedPart));
    return files.ForceFolders(destDir) && files.CopyTo(destDir, overwrite);
}

bool TDbFirma::CreateLocalPart(const QString& localDir, bool overwrite)
{
    return CopyImagePart({NewFirmaCommonImageDir()}, false, localDir, overwrite) && MakeFirmaTables(localDir, {});
}

bool TDbFirma::CreateFromNewImage(const QString& kind, int year, bool overwrite, const QString& sharedDir,
                                  const QString& localDir)
{
    // The order sets the priority: the year's files win over the kind's, and those over the common
    // ones. A folder that has no file for some table leaves the more general one in place.
    const QStringList images = {NewFirmaCommonImageDir(), NewFirmaImageDir(kind), NewFirmaYearImageDir(kind, year)};
    if (ServerShared())
        return CopyImagePart(images, false, localDir, overwrite) &&
               CreateServerShared(images, overwrite, sharedDir, localDir);
    // The steps are joined by &&, so the first failure skips the rest. The tables come last,
    // because they are made in the database files that the copying has just put in place.
    return CopyImagePart(images, false, localDir, overwrite) && CopyImagePart(images, true, sharedDir, overwrite) &&
           MakeFirmaTables(localDir, sharedDir);
}

void TDbFirma::SetOpeningPeriods(const QString& sharedDir, const QDate& opening, bool vatPayer)
{
    // Without a valid date the periods of the starting data stay as they are.
    if (!opening.isValid())
        return;
    // The periods end with the calendar year: an opening on 1 April gives 1 April to 31 December
    // of the same year. For a VAT payer the VAT period gets the same two dates.
    const QDate yearEnd(opening.year(), 12, 31);
    QStringList fields = {QStringLiteral("ZpracovavaneObdobiOd"), QStringLiteral("ZpracovavaneObdobiDo"),
                          QStringLiteral("SledovaneObdobiOd"),    QStringLiteral("SledovaneObdobiDo"),
                          QStringLiteral("ZdanovaciObdobiOd"),    QStringLiteral("ZdanovaciObdobiDo")};
    QVariantList values = {opening, yearEnd, opening, yearEnd, opening, yearEnd};
    if (vatPayer) {
        fields << QStringLiteral("ObdobiDPHOd") << QStringLiteral("ObdobiDPHDo");
        values << opening << yearEnd;
    }
    // Needs the tables of the shared part, so it can only follow a finished creation with the same
    // schema settings.
    const std::unique_ptr<db::Database> shared = OpenShared(sharedDir, m_sharedSchema, true);
    // The settings row of the starting data (an image without one leaves
    // the row to the ledger, which makes it with its defaults).
    shared->exec(db::SqlBuilder::update(shared->requireTable(QStringLiteral("LFirma")), fields, values));
}

bool TDbFirma::CreateFromExample(const QString& kind, const QString& localDir, bool overwrite, const QString& sharedDir)
{
    // An example is the kind's starting data of its newest year with the
    // example's own files over them: a company made from an example folder
    // that brings only some tables (or none) still has its document series,
    // kinds and the other registers every company works with.
    QStringList images = {NewFirmaCommonImageDir(), NewFirmaImageDir(kind)};
    // Picks the highest number among the folder names: from "2019", "2021" and "Stare" it takes
    // 2021. Names that are not whole numbers are skipped, and with no year folder the value stays
    // 0 and none is added.
    int newestYear = 0;
    for (const QString& name : QDir(NewFirmaImageDir(kind)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isYear = false;
        const int year = name.toInt(&isYear);
        if (isYear && year > newestYear)
            newestYear = year;
    }
    if (newestYear > 0)
        images << NewFirmaYearImageDir(kind, newestYear);
    // Added last so that the example's own files win over the starting data of the same name.
    images << ExampleFirmaImageDir(kind);
    if (ServerShared())
        return CopyImagePart(images, false, localDir, overwrite) &&
               CreateServerShared(images, overwrite, sharedDir, localDir);
    return CopyImagePart(images, false, localDir, overwrite) && CopyImagePart(images, true, sharedDir, overwrite) &&
           MakeFirmaTables(localDir, sharedDir);
}

bool TDbFirma::CreateFromOtherFirma(const QString& kind, int year, bool overwrite, const QStringList& tableList,
                                    const QString& sharedDir, const QString& localDir, const QString& sourceDir)
{
    // A schema on either side, source or target, rules out working with database files alone, so
    // both cases go the row-copying way.
    if (ServerShared() || !m_sourceSchema.isEmpty())
        return CreateFromOtherOnServer(kind, year, overwrite, tableList, sharedDir, localDir, sourceDir);
    if (!CreateLocalPart(localDir, overwrite))
        return false;
    // The other company's committed changes are written from its log into
    // its database file before the file is read.
    if (QFileInfo(db::storageFile(db::StoragePart::CompanyShared, sourceDir)).isFile()) {
        // Opened for writing, because a flush changes the file. The test above matters here:
        // opening with create would otherwise make an empty database in the source folder.
        const std::unique_ptr<db::Database> source = OpenFirmaDatabase(db::StoragePart::CompanyShared, sourceDir, true);
        source->flush();
    }
    TDataFiles files(sourceDir, tableList, true);
    // With a table list the company starts from the image of its kind and year, and only the
    // listed files of the source are laid over it. Without a list the source's files, the database
    // file included, are taken whole and no image is needed.
    if (!tableList.isEmpty()) {
        TDataFiles image(NewFirmaCommonImageDir(), {}, true);
        image.Merge(TDataFiles(NewFirmaImageDir(kind), {}, true));
        image.Merge(TDataFiles(NewFirmaYearImageDir(kind, year), {}, true));
        image.Merge(files);
        if (!image.ForceFolders(sharedDir) || !image.CopyTo(sharedDir, overwrite))
            return false;
    } else if (!files.ForceFolders(sharedDir) || !files.CopyTo(sharedDir, overwrite)) {
        return false;
    }
    if (!MakeFirmaTables(localDir, sharedDir))
        return false;
    // The filter matches file names, so tables stored inside the database file are not covered by
    // it. Their rows are copied now, when both the image and MakeFirmaTables have made the target
    // tables.
    if (!tableList.isEmpty())
        CopyTablesFrom(sourceDir, sharedDir, tableList);
    return true;
}

bool TDbFirma::CreateFromOtherOnServer(const QString& kind, int year, bool overwrite, const QStringList& tableList,
                                       const QString& sharedDir, const QString& localDir, const QString& sourceDir)
{
    if (!CreateLocalPart(localDir, overwrite))
        return false;
    // Opened first: a source that cannot be reached stops the creation
    // before anything of the shared part is made.
    const std::unique_ptr<db::Database> source = OpenFirmaSharedDatabase(sourceDir, m_sourceSchema, false);
    if (!source->isServer())
        source->flush();
    // The files beside the databases (record templates, module folders)
    // come as files; the rows of the databases are copied row by row.
    const bool fresh = ServerShared() ? PrepareServerSchema(overwrite) : true;
    TDataFiles files(sourceDir, tableList, true);
    // The database file is taken off the list and the returned path is not needed: its rows come
    // through the open source connection.
    files.TakeFile(QString::fromLatin1(db::kCompanySharedFile));
    QString imageDb;
    if (!tableList.isEmpty()) {
        TDataFiles image(NewFirmaCommonImageDir(), {}, true);
        image.Merge(TDataFiles(NewFirmaImageDir(kind), {}, true));
        image.Merge(TDataFiles(NewFirmaYearImageDir(kind, year), {}, true));
        // Only a server target needs the image's rows copied. For a file target the image database
        // stays on the list and goes over as a file.
        if (ServerShared())
            imageDb = image.TakeFile(QString::fromLatin1(db::kCompanySharedFile));
        image.Merge(files);
        if (!image.ForceFolders(sharedDir) || !image.CopyTo(sharedDir, overwrite))
            return false;
    } else if (!files.ForceFolders(sharedDir) || !files.CopyTo(sharedDir, overwrite)) {
        return false;
    }
    if (!MakeFirmaTables(localDir, sharedDir))
        return false;
    // A kept schema keeps its rows as well; only files and missing tables were added to it.
    if (!fresh)
        return true;
    const std::unique_ptr<db::Database> target = OpenShared(sharedDir, m_sharedSchema, true);
    if (!imageDb.isEmpty())
        CopyImageRows(imageDb, *target, {});
    // Comes after the image rows. Each copied table is emptied first, so the source's rows replace
    // the starting ones, while tables outside the list keep what the image gave them.
    CopyFirmaRows(*source, *target, tableList);
    return true;
}

void TDbFirma::CopyImageRows(const QString& imageFile, db::Database& target, const QStringList& tableList)
{
    // The image lies in the read-only installation: it is read from a
    // private copy, so that opening it never needs to write beside it.
    QTemporaryDir copyDir;
    // The copy gets the standard file name, because the opening function is given a folder and
    // works out the file name itself.
    const QString copy = copyDir.filePath(QString::fromLatin1(db::kCompanySharedFile));
    if (!copyDir.isValid() || !QFile::copy(imageFile, copy))
        throw Exception(QStringLiteral("Obraz dat %1 se nepodařilo přečíst.").arg(imageFile));
    const std::unique_ptr<db::Database> image = OpenFirmaSharedDatabase(copyDir.path(), {}, false);
    CopyFirmaRows(*image, target, tableList);
}

void TDbFirma::CopyTablesFrom(const QString& sourceDir, const QString& sharedDir, const QStringList& tableList)
{
    const QString sourceFile = db::storageFile(db::StoragePart::CompanyShared, sourceDir);
    if (!QFileInfo(sourceFile).isFile())
        return;
    // This read-only connection only supplies table names and structures. The rows travel through
    // the attachment below, inside the target's own engine.
    const std::unique_ptr<db::Database> source = OpenFirmaDatabase(db::StoragePart::CompanyShared, sourceDir, false);
    const std::unique_ptr<db::Database> target = OpenFirmaDatabase(db::StoragePart::CompanyShared, sharedDir, true);
    const QString schema = QStringLiteral("zdroj");
    target->attach(schema, sourceFile);
    // The transaction lives inside the try block, so it has ended by the time detach runs, both on
    // success and on failure.
    try {
        auto tx = target->begin();
        for (const QString& name : tableList) {
            const QString from = source->findTable(name);
            const QString to = target->findTable(name);
            // A listed table that either side lacks is skipped without an error, and the target's
            // rows of it stay.
            if (from.isEmpty() || to.isEmpty())
                continue;
            // The fields both structures have; a field the other company's
            // older structure lacks keeps its default.
            QStringList common;
            const db::TableDef sourceDef = source->tableDef(from);
            for (const db::FieldDef& f : target->tableDef(to).fields)
                for (const db::FieldDef& g : sourceDef.fields)
                    if (f.name.compare(g.name, Qt::CaseInsensitive) == 0)
                        common.append(f.name);
            // The target's starting rows go first. A table that is empty in the source therefore
            // ends empty in the target.
            target->exec(SqlBuilder::remove(to));
            SqlBuilder copy;
            copy.raw(QStringLiteral("insert into "))
                .ident(to)
                .raw(QStringLiteral(" ("))
                .identList(common)
                .raw(QStringLiteral(") select "))
                .identList(common)
                .raw(QStringLiteral(" from "))
                .table(from, schema);
            target->exec(copy);
        }
        tx.commit();
    } catch (...) {
        target->detach(schema);
        throw;
    }
    target->detach(schema);
}

// --- TdbFirmy -----------------------------------------------------------------------

std::vector<std::pair<QString, int>> TdbFirmy::ListOznaceni(bool local, bool network, const QString& stationId)
{
    std::vector<std::pair<QString, int>> result;
    db::Database& database = Database();
    const QString table = database.requireTable(kFirmy);
    const QString stationTable = database.requireTable(kFirmaSt);
    // Runs one query for each group, so the result has the networked companies first and the local
    // ones after them, each group ordered by ID. The station is cut to the size used by
    // StoredStations; a longer name would otherwise match no stored line.
    const auto addGroup = [&](bool shared) {
        SqlBuilder q;
        q.raw(QStringLiteral("select f.Id, f.Oznaceni from "))
            .ident(table)
            .raw(QStringLiteral(" f where coalesce(f.SitovaData, 0) = "))
            .value(shared ? 1 : 0)
            .raw(QStringLiteral(" and exists (select 1 from "))
            .ident(stationTable)
            .raw(QStringLiteral(" s where s.FirmaId = f.Id and s.StaniceId = "))
            .value(stationId.left(kStaniceIdSize))
            .raw(QStringLiteral(") order by f.Id"));
        db::Statement st = database.prepare(q);
        while (st.next())
            result.emplace_back(st.text(1), st.integer(0));
    };
    if (network)
        addGroup(true);
    if (local)
        addGroup(false);
    return result;
}

std::unique_ptr<TIdList> TdbFirmy::ListIds(bool local, bool network, const QString& stationId)
{
    auto ids = std::make_unique<TIdList>();
    // Keeps the order of ListOznaceni: networked companies first, then local ones.
    for (const auto& entry : ListOznaceni(local, network, stationId))
        ids->Add(entry.second);
    return ids;
}

bool TdbFirmy::AnyNeedsBackup(const TIdList& ids, int intervalDays)
{
    db::Database& database = Database();
    const QString table = database.requireTable(kFirmy);
    for (int id : ids.Ids()) {
        SqlBuilder q;
        q.raw(QStringLiteral("select KdyZaloha, KdyPouziti from "))
            .ident(table)
            .raw(QStringLiteral(" where Id = "))
            .value(id);
        db::Statement st = database.prepare(q);
        // An ID without a row is passed over, and the first company that is due ends the search.
        if (st.next() && FirmaNeedsBackup(st.timestamp(0), st.timestamp(1), intervalDays))
            return true;
    }
    return false;
}

// Compares the last backup with the last use, not with the present time, so a company nobody opens
// does not become due. One never used needs no backup; one used but never backed up does.
bool FirmaNeedsBackup(const QDateTime& kdyZaloha, const QDateTime& kdyPouziti, int intervalDays)
{
    if (!kdyPouziti.isValid())
        return false;
    if (!kdyZaloha.isValid())
        return true;
    // A backup on 1 March at 10:00 with an interval of 7 days falls due on 8 March at 10:00. Use
    // at that very minute is not yet past it; use at 10:01 is. Days are added to the date alone,
    // so the time of day stays the same across a clock change.
    const QDateTime due(kdyZaloha.date().addDays(intervalDays), kdyZaloha.time());
    return due < kdyPouziti;
}

TDbFirma& DbFirma()
{
    // One object for the whole process, made on the first call. Its callers share the last error,
    // the schema names and the guard, so m_lastError should be read before the next call.
    static TDbFirma instance;
    return instance;
}

TdbFirmy& DbFirmy()
{
    static TdbFirmy instance;
    return instance;
}

// --- Shared parts on the database server ---------------------------------------------

QString ProgramServerConnection()
{
    db::Database& program = ProgramSharedDatabase();
    if (!program.isServer())
        return {};
    // A server database's path is "<connection>#<schema>"; schemas hold no "#".
    const QString location = program.path();
    // The last "#" is used because the connection text may contain one itself: "a#b#main" gives
    // "a#b".
    return location.left(location.lastIndexOf(QLatin1Char('#')));
}

QString FirmaServerSchema(const QString& adresar, const QString& programSchema)
{
    // An invalid folder name or a missing program schema gives an empty name. Elsewhere an empty
    // schema means a database file, so a caller working with the server must test for it.
    if (!IsValidFirmaFolderName(adresar) || programSchema.isEmpty())
        return {};
    // Lower case makes the name follow the rule for folders: "Firma1" and "FIRMA1" lead to the
    // same schema.
    const QString lower = adresar.toLower();
    QString readable;
    for (const QChar c : lower) {
        if (readable.size() == 24)
            break;
        const bool plain =
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        // Characters outside a-z and 0-9 become underscores, so "Firma č. 1" reads "firma____1".
        // At most 24 characters are kept; with the prefix of 13, one underscore and 12 hash digits
        // the name has at most 50, below PostgreSQL's limit of 63 bytes.
        readable += plain ? c : QLatin1Char('_');
    }
    // The hash separates what the readable part merges, such as "a-b" and "a b". The program's
    // schema is part of the key, so two installations on one server get different schemas for
    // equal folder names. The formula must stay stable, as existing data are found only by working
    // the name out again.
    const QByteArray key = programSchema.toLower().toUtf8() + '/' + lower.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12);
    return kSchemaPrefix + readable + QLatin1Char('_') + QString::fromLatin1(hash);
}

std::unique_ptr<db::Database> OpenFirmaSharedDatabase(const QString& dir, const QString& schema, bool create,
                                                      bool readOnly)
{
    auto database = std::make_unique<db::Database>(QStringLiteral("PelornFirmaS"));
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = create;
    // A request to create wins over a request for read-only access.
    options.readOnly = readOnly && !create;
    database->setOptions(options);
    if (schema.isEmpty()) {
        database->setPath(db::storageFile(db::StoragePart::CompanyShared, dir));
    } else {
        // A company schema always lies on the server of the program's own data and uses the same
        // connection text. When the program's data are in a file there is no such server, and the
        // call ends with an exception.
        const QString connection = ProgramServerConnection();
        if (connection.isEmpty())
            throw Exception(
                QStringLiteral("Data programu nejsou na databázovém serveru; data firmy ze serveru nelze otevřít."));
        database->setServer(connection, schema);
    }
    database->open();
    return database;
}

namespace {

// Binds the source row's value of one field to the insert, by the field's type.
void BindField(db::Statement& insert, int index, const db::Statement& row, int column, db::FieldType type)
{
    // NULL is passed on before any typed read, so it stays NULL and does not depend on what a
    // typed read would return for it.
    if (row.isNull(column)) {
        insert.bindNull(index);
        return;
    }
    // The type is that of the target's field, so the source value is read in the form the target
    // keeps. There is no default branch: a new field type needs its own case, or its parameter is
    // not bound here.
    switch (type) {
        case db::FieldType::String:
        case db::FieldType::BlobMemo:
            insert.bind(index, row.text(column));
            break;
        case db::FieldType::BlobBinary:
            insert.bind(index, row.blob(column));
            break;
        case db::FieldType::Bool:
        case db::FieldType::Int16:
        case db::FieldType::Int32:
            insert.bind(index, row.int64(column));
            break;
        case db::FieldType::Float:
        case db::FieldType::Money:
            insert.bind(index, row.real(column));
            break;
        case db::FieldType::Date:
            insert.bind(index, row.date(column));
            break;
        case db::FieldType::Time:
            insert.bind(index, row.time(column));
            break;
        case db::FieldType::Timestamp:
            insert.bind(index, row.timestamp(column));
            break;
    }
}

}  // namespace

// Replaces the rows of the listed tables, or of the target's tables when the list is empty, in one
// target transaction. Works between a file and a server in either direction, since rows pass
// through the program one by one. Tables missing on either side are skipped and keep their rows.
void CopyFirmaRows(db::Database& source, db::Database& target, const QStringList& tableList)
{
    // The stored names are read once: a company has some hundred tables.
    const QStringList sourceTables = source.tableNames();
    const QStringList targetTables = target.tableNames();
    const auto stored = [](const QStringList& tables, const QString& name) {
        // The given name may carry the program's form, such as an ending, so it is turned into the
        // stored form before the comparison. The name returned is the one the database really
        // uses.
        const QString wanted = db::storedTableName(name);
        for (const QString& table : tables)
            if (table.compare(wanted, Qt::CaseInsensitive) == 0)
                return table;
        return QString();
    };
    const QStringList names = tableList.isEmpty() ? targetTables : tableList;
    auto tx = target.begin();
    for (const QString& name : names) {
        const QString from = stored(sourceTables, name);
        const QString to = stored(targetTables, name);
        if (from.isEmpty() || to.isEmpty())
            continue;
        // Sent without waiting for its answer (a round trip per table on a
        // server); the rows queued after it reach the table after it.
        target.queue(SqlBuilder::remove(to));
        // The removal is already queued, so an empty source table leaves the target table empty
        // too.
        if (source.rowCount(from) == 0)
            continue;
        const db::TableDef sourceDef = source.tableDef(from);
        // The two lists run in parallel: types holds the target's type for the name at the same
        // position. Fields that only one side has are left out of both.
        QStringList common;
        std::vector<db::FieldType> types;
        for (const db::FieldDef& f : target.tableDef(to).fields)
            for (const db::FieldDef& g : sourceDef.fields)
                if (f.name.compare(g.name, Qt::CaseInsensitive) == 0) {
                    common.append(f.name);
                    types.push_back(f.type);
                }
        if (common.isEmpty())
            continue;
        SqlBuilder select;
        select.raw(QStringLiteral("select ")).identList(common).raw(QStringLiteral(" from ")).ident(from);
        SqlBuilder insertSql;
        insertSql.raw(QStringLiteral("insert into "))
            .ident(to)
            .raw(QStringLiteral(" ("))
            .identList(common)
            .raw(QStringLiteral(") values ("));
        for (qsizetype i = 0; i < common.size(); ++i)
            insertSql.raw(i == 0 ? QStringLiteral("?") : QStringLiteral(", ?"));
        insertSql.raw(QStringLiteral(")"));
        db::Statement rows = source.prepare(select);
        db::Statement insert = target.prepare(insertSql);
        while (rows.next()) {
            // Parameters are numbered from 1 and result columns from 0, hence i + 1 beside i.
            for (int i = 0; i < static_cast<int>(common.size()); ++i)
                BindField(insert, i + 1, rows, i, types[static_cast<size_t>(i)]);
            insert.queue();
        }
    }
    tx.commit();
}

// --- TDataFiles ---------------------------------------------------------------------

TDataFiles::TDataFiles(const QString& sourceDir, const QStringList& tableFilter, bool sharedPart)
    : m_sharedPart(sharedPart)
{
    // The list of folders is filled even without a source, because ForceFolders makes the
    // company's folders from it. The local part has this one folder only.
    m_folders.append(QStringLiteral("LDATA/"));
    if (sharedPart)
        for (const char* folder : {"CDATA/", "KDATA/", "JDATA/", "SDATA/", "MDATA/"})
            m_folders.append(QString::fromLatin1(folder));
    if (sourceDir.isEmpty())
        return;
    const QString part = sharedPart ? QStringLiteral("S") : QStringLiteral("L");
    // Templates and the database file belong to the shared part, so a local list does not contain
    // them.
    if (sharedPart) {
        AddFilesOf(sourceDir, QStringLiteral("Vzory"), QStringLiteral("*.txt"));
        AddFilesOf(sourceDir, {}, QString::fromLatin1(db::kCompanySharedFile));
    }
    for (const QString& folder : m_folders) {
        // The part letter completes the folder name: "LDATA/" and "S" give "LDATA/S". A table's
        // .DB and .MB files share their base name, so one filter entry keeps both.
        AddFilesOf(sourceDir, folder + part, QStringLiteral("*.DB"));
        AddFilesOf(sourceDir, folder + part, QStringLiteral("*.MB"));
    }
    std::erase_if(m_files, [&](const TDataFile& file) {
        const QString suffix = QFileInfo(file.Name).suffix();
        if (suffix.compare(QLatin1String("LCK"), Qt::CaseInsensitive) == 0 ||
            suffix.compare(QLatin1String("NET"), Qt::CaseInsensitive) == 0)
            return true;
        // The filter applies to the whole list, templates and database file included. With the
        // filter "LFirma" only files of that base name remain, in any case of letters.
        return !tableFilter.isEmpty() && !tableFilter.contains(ExtractFileNameNoExt(file.Name), Qt::CaseInsensitive);
    });
}

void TDataFiles::AddFilesOf(const QString& sourceDir, const QString& relativeDir, const QString& mask)
{
    const QString dir = relativeDir.isEmpty() ? sourceDir : JoinPath(sourceDir, relativeDir);
    QStringList found;
    // No match and a failed search are treated alike: nothing is added and no error is reported.
    if (FindFilesByMask(dir, mask, false, found) <= 0)
        return;
    for (const QString& path : found) {
        const QFileInfo info(path);
        // Only plain files: a link is never followed into another tree.
        if (info.isSymLink() || !info.isFile())
            continue;
        // Stored relative to the source folder, so the same name can be joined to the target and
        // compared between sources in Merge.
        const QString name = relativeDir.isEmpty() ? info.fileName() : JoinPath(relativeDir, info.fileName());
        auto it = std::find_if(m_files.begin(), m_files.end(),
                               [&](const TDataFile& f) { return f.Name.compare(name, Qt::CaseInsensitive) == 0; });
        // Within one source the first file of a name is kept, whereas Merge lets the later source
        // win.
        if (it == m_files.end())
            m_files.push_back({name, sourceDir});
    }
}

bool TDataFiles::ForceFolders(const QString& destDir) const
{
    bool ok = true;
    const QString part = m_sharedPart ? QStringLiteral("S") : QStringLiteral("L");
    // mkpath stands before "&& ok" so that it runs even after a failure: the remaining folders are
    // still attempted and the result stays false.
    if (m_sharedPart)
        ok = QDir().mkpath(JoinPath(destDir, QStringLiteral("Vzory"))) && ok;
    for (const QString& folder : m_folders)
        ok = QDir().mkpath(JoinPath(destDir, folder + part)) && ok;
    return ok;
}

// Copies the listed files one after another and stops at the first that cannot be put in place;
// the ones copied before it remain. The folders must exist already, so ForceFolders comes first.
bool TDataFiles::CopyTo(const QString& destDir, bool overwrite) const
{
    for (int i = 0; i < static_cast<int>(m_files.size()); ++i) {
        const QString source = SourceFileName(i);
        const QString target = JoinPath(destDir, m_files[static_cast<size_t>(i)].Name);
        const QFileInfo targetInfo(target);
        // A target that is a link is refused. An existing target without overwrite is kept,
        // provided the source is still a file. Otherwise the file is copied, and a failed copy is
        // accepted only when the target already has the same content.
        bool inPlace = false;
        if (targetInfo.isSymLink())
            inPlace = false;
        else if (targetInfo.exists() && !overwrite)
            inPlace = QFileInfo(source).isFile();
        else
            inPlace = CopyFileReplacing(source, target) || (targetInfo.exists() && SameContentNoThrow(source, target));
        if (!inPlace)
            return false;
    }
    return true;
}

void TDataFiles::Merge(const TDataFiles& other)
{
    if (&other == this)
        return;
    for (const TDataFile& file : other.m_files) {
        // An entry of the same name is replaced together with its source folder, so SourceFileName
        // then leads to the newer source. The position in the list does not change.
        auto it = std::find_if(m_files.begin(), m_files.end(),
                               [&](const TDataFile& f) { return f.Name.compare(file.Name, Qt::CaseInsensitive) == 0; });
        if (it == m_files.end())
            m_files.push_back(file);
        else
            *it = file;
    }
}

// Takes an entry off the list and returns its full source path, or an empty string when it is not
// listed. The file on the disk is not touched.
QString TDataFiles::TakeFile(const QString& name)
{
    auto it = std::find_if(m_files.begin(), m_files.end(),
                           [&](const TDataFile& f) { return f.Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == m_files.end())
        return {};
    // The path is put together before the erase, which makes the iterator invalid.
    const QString path = JoinPath(it->SourceDir, it->Name);
    m_files.erase(it);
    return path;
}

QString TDataFiles::SourceFileName(int index) const
{
    const TDataFile& file = m_files.at(static_cast<size_t>(index));
    return JoinPath(file.SourceDir, file.Name);
}

bool DeleteFirmaFolder(const QString& dir, const QString& companiesRoot, QString& errorText)
{
    errorText.clear();
    if (dir.isEmpty()) {
        errorText = QStringLiteral("Složka dat firmy není určena; data nebyla smazána.");
        return false;
    }
    const QFileInfo info(dir);
    // A link whose target is gone does not "exist" but can still be removed, so it is not passed
    // over here. When nothing is there, the deletion counts as done.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A path ending in a separator has an empty file name, so the test below refuses it.
    const QString name = info.fileName();
    if (!IsValidFirmaFolderName(name)) {
        errorText = QStringLiteral("Název složky dat firmy „%1“ není platný; data nebyla smazána.").arg(name);
        return false;
    }
    // The folder itself may be a link (then only the link goes); its parent,
    // resolved, must be the companies folder.
    const bool inside = SamePath(info.absolutePath(), companiesRoot) &&
                        (info.isSymLink() || (IsPathWithin(dir, companiesRoot) && !SamePath(dir, companiesRoot)));
    if (!inside) {
        errorText =
            QStringLiteral("Složka %1 neleží ve složce dat firem %2; data nebyla smazána.").arg(dir, companiesRoot);
        return false;
    }
    // On failure part of the folder may be gone already, and the message says only that it was not
    // deleted whole.
    if (!DeleteDirTree(dir)) {
        errorText = QStringLiteral("Složku %1 se nepodařilo smazat celou.").arg(dir);
        return false;
    }
    return true;
}

}  // namespace pelorn::data
