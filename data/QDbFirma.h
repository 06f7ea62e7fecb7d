#pragma once

#include "data/QDb.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Program and company folders, and the data access of the companies.
//
// Folders: every folder and fixed file name the program uses is derived here
// from two roots.
//
// The program folder is the one writable data root of the installation: the
// first command-line argument when one is given, otherwise the folder
// "Pelorn" in the user's data folder ($XDG_DATA_HOME). The shared data folder
// is NetFileDir of the parameters object (its default is the program folder).
// The program's read-only resources (help, utilities, the resource files and
// the data images new data are copied from) lie in the installation folder
// beside the executable and are never written.
//
// Every folder has one spelling (the one below); names the user types or
// older settings bring are matched without case by db::findPathIgnoringCase.
// All routines return paths without a trailing "/" unless they say otherwise.
//
// Companies: the rows of "GFIRMY.DB" and "GFIRMAST.DB" among the shared
// program tables (TDbFirma, TdbFirmy) and the creation of a company's data
// files and tables (TDataFiles, TDbFirma::MakeFirmaTables).
namespace pelorn::db {
class Statement;
}

namespace pelorn::data {

// Canonical names of the layout.
inline constexpr const char* kProgramDataFolder = "DATAPRG";
inline constexpr const char* kCompaniesFolder = "DATA";
inline constexpr const char* kWorkFolder = "WORK";

// Sets the program folder from the program's arguments (arguments[0] is the
// program itself, as QCoreApplication::arguments() gives them): the first
// argument after it when there is one, otherwise the user's data folder plus
// "Pelorn". Called once at start, before anything reads a folder.
void InitProgramDir(const QStringList& arguments);
// Sets the program folder directly (start-up code and tests).
void SetProgramDir(const QString& dir);
// Sets the installation folder of the read-only resources (by default the
// folder of the executable).
void SetInstallDir(const QString& dir);

// Roots.
QString ProgramDir();
QString InstallDir();
QString SharedDataDir();

// Program-folder routines.
QString ProgramDataDir();        // ProgramDir + "DATAPRG"
QString SharedProgramDataDir();  // SharedDataDir + "DATAPRG"
QString LocalCompaniesDir();     // ProgramDir + "DATA"
QString SharedCompaniesDir();    // SharedDataDir + "DATA"
QString LocalDataSubdir(const QString& name);
QString WorkRootDir();            // ProgramDataDir + "WORK"
QString CurrentWorkDir();         // the running instance's work folder (parameters object)
QString ReportsDir();             // ProgramDir + "Sestavy"
QString TaxOfficeReportsDir();    // ReportsDir + "DanovaKancelar"
QString TaxOfficeTemplatesDir();  // TaxOfficeReportsDir + "Predlohy"
QString SestavyIniFileName();     // CurrentWorkDir + "Sestavy.ini"
QString ViewsDir();               // ProgramDataDir + "POHLEDY"
QString UserViewsDir();           // ViewsDir + "UZIVATELSKE"
QString HistoryViewsDir();        // ViewsDir + "HISTORIE"
QString SystemViewsDir();         // ViewsDir + "SYSTEMOVE"
QString LastViewsDir();           // ViewsDir + "POSLEDNI"
// The templates folder of the open company (set by the company layer), or
// SharedProgramDataDir + "Vzory" when no company is open.
QString TemplatesDir();
void SetOpenFirmaTemplatesDir(const QString& dir);  // empty: no company open
// The backup folder of this program version: the user's home folder +
// "ZALOHY" + "PELORNv" and major and minor version without the dot.
QString VersionBackupDir();

// Read-only resources of the installation.
QString UtilsDir();                  // InstallDir + "UTILS"
QString HelpDir();                   // InstallDir + "HELP"
QString LightHelpFileName();         // HelpDir + "ruzovoduv.chm"
QString InstructionsHelpFileName();  // HelpDir + "Pokyny.chm"
QString ResourceDir();               // InstallDir + "DATAPRG/RESOURCE"
QString ProgramResourceDir();        // the same folder
QString MapResourceDir();            // ResourceDir + "MAPA"
QString OrderTemplateFileName();     // ResourceDir + "Objednavka.rtf"
QString SupplierFileName();          // ResourceDir + "Dodavatel.txt"
QString EmailTemplateFileName();     // ResourceDir + "EmailSablona.txt"
QString XmlSchemaFileName();         // ProgramResourceDir + "XMLDocumentSchema.xsd"

// Data images from which new company data and fresh program tables are
// copied; the program builds them on its first start in the user's program
// data folder.
QString ImagesDir();            // ProgramDataDir + "OBRAZY"
QString GDataImageDir();        // ImagesDir + "GDATA"
QString AccountingImageName();  // "UC"
QString AccountingImageDir();   // ImagesDir + "UC"
QString ExamplesImageDir();     // AccountingImageDir + "PRIKLADY"
QString ExampleFirmaImageDir(const QString& kind);
QString NewFirmaImageRootDir();    // AccountingImageDir + "NOVA"
QString NewFirmaCommonImageDir();  // NewFirmaImageRootDir + "SPOLECNE"
QString NewFirmaImageDir(const QString& kind);
QString NewFirmaYearImageDir(const QString& kind, int year);
// The folder names by kind of bookkeeping (the kind compared as the whole
// text, with case): "J" JU/SPOLECNE, "C" JUNev, "P" PU, "N" PUNev, "R" and "V"
// PURozPri, anything else DU.
QString ExampleFolderOfKind(const QString& kind);
QString NewFirmaFolderOfKind(const QString& kind);

// Work log: a plain text file in the work folder that conversions and
// maintenance steps append to.
void SetWorkLogFile(const QString& name);
void ClearWorkLogFile();
QString WorkLogFileName();
// Appends the text and a line end to the log when one is set; otherwise
// nothing. False when the log is set but cannot be written.
bool WriteWorkLogLine(const QString& text);

// A company folder name ("Adresar") is one non-empty path component: no
// separator, not starting with "." (the program's stage folders do), no
// forbidden character. Names that are not can never reach a path the program
// builds or deletes.
bool IsValidFirmaFolderName(const QString& name);

// Stage folders beside the company folders (and in the program folder): a
// company being created, data being restored. A company folder moved aside
// by a restore's swap is named ".<folder>.puvodni-<8 hex digits>".
inline constexpr const char* kNewFirmaStagePrefix = ".nova-";
inline constexpr const char* kRestoreStagePrefix = ".obnova-";
// What a killed creation or restore left: every stage folder that no live
// process holds is removed, in the local and shared companies folders and
// the program folder, in the reports and views folders (a restore of
// reports and views stages beside the folder it replaces) and in the work
// folders of the instances (a restore's work files); a company folder left
// aside by an unfinished swap is put back when its place is empty and
// removed otherwise. Each is written to the program's log. Runs at the start
// of the program, when the companies manager opens and before each restore
// or creation. Answers the paths removed or put back.
QStringList CleanStaleStages();

// "Složku dat %1 již používá firma %2.": a new company refused the folder
// of another company's row.
QString FolderTakenText(const QString& adresar, const QString& owner);

// --- Companies table -----------------------------------------------------------

// Sizes of the fields the company code cuts or checks.
inline constexpr int kOznaceniSize = 50;
inline constexpr int kAdresarSize = 128;
inline constexpr int kStaniceIdSize = 38;

// One row of the companies table "GFIRMY.DB" without its Id: the fields in
// table order. Dates and date-times are null for "none"; logical fields read
// NULL as false.
struct TFirmaRow {
    QString Oznaceni;
    QString Nazev;
    QString TypOrganizace;
    QDate DatumOtevUcetKnih;
    QString Adresar;
    QDateTime KdyPouziti;
    QDateTime KdyZaloha;
    bool SitovaData = false;
    QString ObchJmeno;
    QString DodatekObJmena;
    QString Oddeleni;
    QString Jmeno;
    QString Prijmeni;
    QString RodnePrijmeni;
    QString Titul;
    QString RodneCislo;
    QString CisloOP;
    QString StatniPrislusnost;
    QString Ulice;
    QString CisloPopisne;
    QString CisloOrientacni;
    QString POBox;
    QString PSC;
    QString Misto;
    QString Okres;
    QString Stat;
    QString ICO;
    QString DIC;
    QString UTO;
    QString Telefon;
    QString Fax;
    QString Mobil;
    QString Email;
    QString WWW;
    QString KodBanky;
    QString BaUcet;
    QString SpecSym;
    QString NazevBaUctu;
    QString MistoBaUctu;
    bool PlatDPH = false;
    bool CtvrtletniPlatceDPH = false;
    bool AktualJazVer = false;
    bool PravnickaOsoba = false;
    QString Poznamka;

    // The field names after Id, in table order.
    static const QStringList& FieldNames();
    // The values in the order of FieldNames, texts cut to their field sizes.
    QVariantList Values() const;
    // Reads the fields from the columns firstColumn .. firstColumn + 43.
    void ReadFrom(const db::Statement& st, int firstColumn);
    bool operator==(const TFirmaRow& other) const = default;
};

// Progress of the creation of a company's data: the steps of the company
// (step counted from 0, subStep 0, no table name, the total of steps), and
// the steps of the table creators (step -1, their table step, the table's
// name and their total). A false answer stops the work.
using TFirmaProgress = std::function<bool(int step, int subStep, const QString& tableName, int total)>;

// The data access of one company: its row in "GFIRMY.DB", its station rows in
// "GFIRMAST.DB" (one per station that lists it), its ID, and the creation of a
// company's data (files copied from the data images or another company, then
// the tables made by the table creators in the company's engine databases:
// the local part "LDATA/L/Pelorn-L.db" and the shared part "Pelorn-S.db").
class TDbFirma : public TDb {
public:
    using TDb::TDb;
    ~TDbFirma() override;

    QString TableName() const override { return QStringLiteral("GFIRMY.DB"); }
    static QString StationTableName() { return QStringLiteral("GFIRMAST.DB"); }
    std::unique_ptr<TTblInfo> TableInfo() const override;
    std::unique_ptr<TTblInfo> StationTableInfo() const;
    bool TablesExist();
    // Creates both tables from their descriptions (EngineError TableExists
    // when one is there).
    void CreateTables();

    // 2 for an empty table (1 stands for all companies in the rights
    // tables), else the maximum plus one.
    int NewId() override;
    // Deletes the company row, its station rows and the users' access to the
    // company and their rights in it, in one transaction. The files stay.
    void Delete(int id) override;

    // Reads the row and its stations (in index order). False with everything
    // empty when there is no such row.
    bool ReadFirma(int id, TFirmaRow& row, QStringList& stations);
    // Stores the row and replaces its station rows, in one transaction: an
    // existing row is updated in place, a positive ID without a row is
    // inserted with that ID, an ID of 0 or less takes a new one (a new ID
    // that another station took meanwhile is retried with the next one).
    // Empty and repeated station lines are skipped; station IDs are cut to
    // 38 characters. Returns the ID written, or -1 with nothing changed and
    // LastError telling why.
    int WriteFirma(int id, const TFirmaRow& row, const QStringList& stations);
    // Sets the time of last use of one company and nothing else, so that
    // opening a company never writes back older values of its other fields.
    // False (LastError set) when the row is missing or cannot be written.
    bool UpdateKdyPouziti(int id, const QDateTime& when);
    const QString& LastError() const { return m_lastError; }
    // The designation of a company other than exceptId whose row names the
    // folder (compared without case); empty when none does.
    QString FolderOwner(const QString& adresar, int exceptId = 0);

    // The company's shared database (the file under dir, or with a schema
    // that schema on the program's database server) exists and has the
    // ledger's bank-account table "LFirmaUc".
    static bool HasLedgerData(const QString& dir, const QString& schema = {});

    // Where the shared parts of the following creations lie: with
    // sharedSchema the new company's shared database is that schema on the
    // program's database server (its folder still holds the record templates
    // and the module folders); with sourceSchema the other company's shared
    // database is read from that schema. Empty: the file under the folder
    // given to the creation.
    void SetServerSchemas(const QString& sharedSchema, const QString& sourceSchema);
    const QString& SharedSchema() const { return m_sharedSchema; }
    const QString& SourceSchema() const { return m_sourceSchema; }
    // Drops the server schema of the networked company with that ID, as its
    // row names it: false with the Czech reason in LastError when the row is
    // missing or not networked, the program's shared tables are not on a
    // server, another company row maps to the same schema, or a station
    // still has the schema open. A schema that is not there is nothing to
    // do (true).
    bool DropFirmaSchema(int id);
    // True when that schema is on the program's database server.
    static bool HasServerSchema(const QString& schema);
    // Drops the server schema that a failed or stopped creation made for
    // its new company. False with the Czech reason in LastError when a
    // company row maps to the schema (it is that company's data) or a station
    // has it open. A schema that is not there is nothing to do (true).
    bool DropNewFirmaSchema(const QString& schema);
    // A new company's schema is made with a mark naming the creating
    // program's server session and held in use while the creation runs;
    // WriteFirma removes the mark in the unit that stores the new company's
    // row, so that only a creation that ended without its row leaves a
    // marked schema.
    // The marked schemas of this installation's program schema whose
    // creating program has ended (its server session is gone), that no
    // company row names and that nobody has open are dropped, each written
    // to the program's log; answers the schemas dropped. Nothing with the
    // program's data in a file.
    QStringList CleanStaleFirmaSchemas();

    // The progress of the following creations (none: no reports).
    void SetProgressCallback(TFirmaProgress progress) { m_progress = std::move(progress); }
    // Makes the company's tables: the program-system tables in the local part
    // under localDir (when given), the six modules' tables in the shared part
    // under sharedDir (when given). Missing databases and folders are
    // created. True unless stopped through the progress; engine errors reach
    // the caller.
    bool MakeFirmaTables(const QString& localDir, const QString& sharedDir);
    // The local part of the common new-company image copied into localDir,
    // then its tables made.
    bool CreateLocalPart(const QString& localDir, bool overwrite);
    // The new-company image of the kind and year (common part, the kind's,
    // then the year's, each later file winning): local part, shared part,
    // then the tables; each step only after the previous one succeeded.
    bool CreateFromNewImage(const QString& kind, int year, bool overwrite, const QString& sharedDir,
                            const QString& localDir);
    // The periods of a company made from new data, in its settings row
    // (LFirma) under sharedDir or in the creation's schema: the processed,
    // monitored and taxable periods run from the opening date to the end of
    // its year, and so does the VAT period of a VAT payer (a company that
    // pays no VAT keeps it empty). An image without the settings row leaves
    // it to the ledger. Engine errors reach the caller.
    void SetOpeningPeriods(const QString& sharedDir, const QDate& opening, bool vatPayer);
    // The same from the example image of the kind.
    bool CreateFromExample(const QString& kind, const QString& localDir, bool overwrite, const QString& sharedDir);
    // The local part from the common image, the shared part from the
    // company in sourceDir. With a table list the new-company image of the
    // kind and year is laid first and the listed tables then take the other
    // company's rows; without one the other company's shared files are
    // copied whole.
    bool CreateFromOtherFirma(const QString& kind, int year, bool overwrite, const QStringList& tableList,
                              const QString& sharedDir, const QString& localDir, const QString& sourceDir);

private:
    int WriteFirmaOnce(db::Database& database, int id, const TFirmaRow& row, const QStringList& stations);
    bool Report(int step, int subStep, const QString& tableName, int total);
    bool CopyImagePart(const QStringList& sourceDirs, bool sharedPart, const QString& destDir, bool overwrite);
    void CopyTablesFrom(const QString& sourceDir, const QString& sharedDir, const QStringList& tableList);
    bool ServerShared() const { return !m_sharedSchema.isEmpty(); }
    // The shared part on the server: the image's files other than the
    // database into sharedDir, the tables made, then the rows of the image's
    // database (the last of imageDirs that has one) copied into the schema
    // unless the schema was there already and is kept.
    bool CreateServerShared(const QStringList& imageDirs, bool overwrite, const QString& sharedDir,
                            const QString& localDir);
    // Makes the new company's schema ready: an existing one is dropped with
    // overwrite (when no other company maps to it) or kept without it; a
    // new one is made marked and guarded (CleanStaleFirmaSchemas).
    // Answers whether the schema is new (its rows are to be filled).
    bool PrepareServerSchema(bool overwrite);
    void CleanStaleFirmaSchemasInto(QStringList& dropped);
    // CreateFromOtherFirma when the new or the other company's shared part is
    // on the server: the files beside the databases copied as files, the
    // rows of the databases row by row.
    bool CreateFromOtherOnServer(const QString& kind, int year, bool overwrite, const QStringList& tableList,
                                 const QString& sharedDir, const QString& localDir, const QString& sourceDir);
    // The rows of an image's shared database file copied into target.
    static void CopyImageRows(const QString& imageFile, db::Database& target, const QStringList& tableList);
    std::unique_ptr<db::Database> OpenShared(const QString& dir, const QString& schema, bool create) const;

    QString m_lastError;
    QString m_sharedSchema;
    QString m_sourceSchema;
    // Holds the new schema in use while this creation builds it.
    std::unique_ptr<db::Database> m_schemaGuard;
    TFirmaProgress m_progress;
    bool m_stopped = false;
};

// The list queries of the companies.
class TdbFirmy : public TDbList {
public:
    using TDbList::TDbList;
    QString TableName() const override { return QStringLiteral("GFIRMY.DB"); }

    // Designations with their company IDs: first (when network) the
    // companies whose data are shared that have a station row for the
    // station, then (when local) those whose data are local; by ID within
    // each group. The station ID is used up to 38 characters.
    std::vector<std::pair<QString, int>> ListOznaceni(bool local, bool network, const QString& stationId);
    // The IDs of the same list, sorted.
    std::unique_ptr<TIdList> ListIds(bool local, bool network, const QString& stationId);
    // One of the listed companies needs a backup (FirmaNeedsBackup).
    bool AnyNeedsBackup(const TIdList& ids, int intervalDays);
};

// Last backup plus the interval in days (calendar days of the wall clock)
// lies before the last use. No last use: false; no backup yet: true.
bool FirmaNeedsBackup(const QDateTime& kdyZaloha, const QDateTime& kdyPouziti, int intervalDays);

// The program-wide data access of the companies and of their list (they
// hold no rows and serve the whole run).
TDbFirma& DbFirma();
TdbFirmy& DbFirmy();

// One data file of a set: its path relative to its source folder, and that folder.
struct TDataFile {
    QString Name;
    QString SourceDir;
};

// A set of data files gathered from one or several source folders and copied
// into a company folder. Names keep the case they have on disk and are
// compared without case, so a set laid over another replaces its files.
class TDataFiles {
public:
    // The module folders ("LDATA" always; with the shared part also "CDATA",
    // "KDATA", "JDATA", "SDATA", "MDATA") and the files of the part: for the
    // shared part the record templates "Vzory/*.txt" and the shared
    // database; then in each module folder's part ("S" or "L") the files
    // "*.db" and "*.mb" (no sub-folders). Lock and control files (".lck",
    // ".net") are left out; with a table list only files named like a listed
    // table stay. A missing source folder gives no files.
    TDataFiles(const QString& sourceDir, const QStringList& tableFilter, bool sharedPart);

    const std::vector<TDataFile>& Files() const { return m_files; }
    const QStringList& Folders() const { return m_folders; }
    bool SharedPart() const { return m_sharedPart; }
    // Creates "Vzory" (shared part) and every module folder with its part
    // letter under destDir. False when one cannot be created.
    bool ForceFolders(const QString& destDir) const;
    // Copies every file in order. Without overwrite an existing target is
    // kept and counts as in place; with it a target is replaced through a
    // temporary file, and a target that cannot be replaced counts as in
    // place when its content equals the source. A target that is a symbolic
    // link is never written through. Stops at the first file not in place;
    // true when all are.
    bool CopyTo(const QString& destDir, bool overwrite) const;
    // Adds the other set's files; a file present in both takes the other's source.
    void Merge(const TDataFiles& other);
    // Takes the file of that relative name (without case) out of the set and
    // answers its source path; empty when the set has no such file.
    QString TakeFile(const QString& name);
    QString SourceFileName(int index) const;

private:
    void AddFilesOf(const QString& sourceDir, const QString& relativeDir, const QString& mask);

    std::vector<TDataFile> m_files;
    QStringList m_folders;
    bool m_sharedPart;
};

// --- Shared parts on the database server ---------------------------------------------

// The connection text of the database server that holds the program's shared
// tables; empty when they lie in a file.
QString ProgramServerConnection();
// The schema of a networked company's shared part on the database server,
// made from the schema of the program's shared tables that hold its row and
// its folder name alone: "pelorn_firma_", the folder name's ASCII letters and
// digits in lower case (any other character as "_", at most 24), "_" and the
// first 12 hex digits of the SHA-1 of the program's schema, "/" and the folder
// name in lower case (folder names are compared without case). The same
// installation and name always give the same schema; another installation
// on the same server or another name gives another one. Empty for an invalid
// folder name or an empty program schema.
QString FirmaServerSchema(const QString& adresar, const QString& programSchema);
// Opens a company's shared database: with a schema that schema on the
// program's database server, otherwise the file "Pelorn-S.db" under dir.
// create makes a missing database; without it a missing one raises
// DatabaseMissing. A schema while the program's tables are in a file raises
// the program's exception "Data programu nejsou na databázovém serveru; data
// firmy ze serveru nelze otevřít."
std::unique_ptr<db::Database> OpenFirmaSharedDatabase(const QString& dir, const QString& schema, bool create,
                                                      bool readOnly = false);
// Replaces the rows of the tables both databases have (the listed ones, or
// every table of the target when the list is empty) by the source's rows,
// field by field for the fields both structures have (a field the source
// lacks keeps its default). The databases may be of either engine; one
// transaction on the target.
void CopyFirmaRows(db::Database& source, db::Database& target, const QStringList& tableList);

// Deletes a company folder tree: dir must lie inside companiesRoot (both
// resolved, never the root itself) and its last component must be a valid
// company folder name; symbolic links are deleted as links, never entered.
// A folder that does not exist is nothing to do (true). False with the Czech
// reason in errorText when the folder is refused or could not be deleted.
bool DeleteFirmaFolder(const QString& dir, const QString& companiesRoot, QString& errorText);

}  // namespace pelorn::data
