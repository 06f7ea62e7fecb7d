#pragma once

#include "data/QGConversionRun.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::data {
class TdmAbs;
class TdmG;
}  // namespace pelorn::data
namespace pelorn::exchange {
class TVormCatalog;
}

// The transfer of one old company into a new company of this program: the
// company is made, filled module by module inside one unit of work on its
// shared database, and either kept whole with "Data byla převedena." or
// removed whole with "Data nebyla převedena.".
namespace pelorn::exchange::conversion {

// The modules of a conversion, one bit each, and the sets the sources run.
enum TConversionModuleBit : int {
    kModuleG = 1,
    kModuleL = 2,
    kModuleC = 4,
    kModuleM = 8,
    kModuleS = 16,
    kModuleJ = 32,
    kModuleK = 64,
};
inline constexpr int kPelornDosModules = 62;  // L, C, S, M, J
inline constexpr int kVormModules = 22;       // L, C, S

struct TConversionModule {
    int Bit;
    QString Folder;   // the data module's folder ("LDATA" ...)
    QString Caption;  // "Seznamy" ...
};
// The modules in the order a run takes them: G, L, C, S, M, J, K.
const std::vector<TConversionModule>& ConversionModules();
// Those of the set, in that order.
std::vector<TConversionModule> ConversionModulesOf(int moduleSet);

// The old tables a module's steps read for a source (by their catalog
// names), installed with the steps; the wizard checks their layouts before
// it makes any company.
void InstallConversionTables(const QString& moduleFolder, data::TConversionSource source, const QStringList& tables);
// The tables the modules of the set read for the source whose layout (rows
// of GZIETBLS and GZIEFLDS for the program key of the version or year) is
// missing; empty when every one has its layout.
QStringList MissingConversionLayouts(data::TConversionSource source, int version, int moduleSet);
// The refusal that lists them: "Chybí popis struktury v metadatech." and
// the tables, one a line; empty when none is missing.
QString MissingLayoutsText(const QStringList& tables);

// The other product's files that its export programs write on Windows and
// that the steps of the module set read: for each company key, every file
// the catalog names for an installed table and that the folder does not
// hold (found without case), as "key: file". The export is never run here;
// the user runs it in the other product and copies its folder over.
QStringList MissingExportedFiles(TVormCatalog& catalog, const QString& root, const QString& addressDir,
                                 const QStringList& keys, int moduleSet);
// The refusal that lists them; empty when none is missing.
QString MissingExportedFilesText(const QStringList& files);

// The server path of a DOS-edition company: "CestaServ" of its "GPAR"
// (trimmed, with a trailing "\"; empty when the company keeps its data in
// its own folder), read through the general data module. It is the old
// installation's Windows path, never opened as written: the wizard maps it
// to the folder the user gave for it. A GPAR that the
// catalog does not name, that does not exist or open, or whose layout lacks
// the field fails the company (EConversionFailed, the reason in the run's
// protocol): its data could not be found.
QString ReadPelornServerPath(data::TdmG& g, data::TConversionRun& run);

// The user's Storno during a conversion, read by the next progress call:
// the question "Chcete ukončit převod všech dat? ..." (Yes/No/Cancel). Yes
// stops the run and the whole conversion (StopAll), No only the company
// under way, Cancel goes on. Answers whether the run goes on.
bool AskConversionCancel(data::TConversionRun& run);

// What the transfer needs of the program; the wizard implements it over the
// companies, the company switch and data maintenance, tests over their own
// databases.
class TConversionHost {
public:
    virtual ~TConversionHost() = default;
    // Makes the new company; its ID, or -1 with the reason in message.
    virtual int CreateCompany(const QString& oznaceni, const QString& nazev, QString& message) = 0;
    // Makes the company current with its data modules open, and its work and
    // local databases attached to the shared one where the engine allows;
    // false with the reason.
    virtual bool OpenCompany(int id, QString& message) = 0;
    // The open company's folder (the marker of an unfinished conversion).
    virtual QString CompanyFolder() = 0;
    // The open company's shared database: the unit of work of the fill.
    virtual db::Database* SharedDatabase() = 0;
    // The open company's data module of the folder; null when it has none.
    virtual data::TdmAbs* Module(const QString& folder) = 0;
    virtual void CloseCompany() = 0;
    // Removes the company: its rows, its stations' rows, its folders and its
    // server schema, without asking; false with the reason.
    virtual bool DeleteCompany(int id, QString& message) = 0;
    // Data maintenance of the converted company; the lines of its protocol.
    virtual QStringList RunMaintenance() { return {}; }
    // Every data module of the open company (the copy of the 2007 edition
    // takes each by its kind); by default those Module gives for the
    // modules' folders.
    virtual std::vector<data::TdmAbs*> Modules();
};

// The copy of a company of the 2007 edition: the whole fill of the new
// company from the old company's Paradox tables (Root and Key of the run),
// run inside the company's unit of work. The conversion's modules install
// it; without one a company of that edition fails. Returns the copy before.
using TOlderEditionCopy = std::function<void(TConversionHost& host, data::TConversionRun& run)>;
TOlderEditionCopy InstallOlderEditionCopy(TOlderEditionCopy copy);

// The lock files of the Paradox engine ("PDOXUSRS.LCK", "PDOXUSRS.NET",
// "PARADOX.LCK", names without regard to case) in the folder and every
// folder below it (links not followed). Nothing is deleted: a folder
// copied from another computer keeps stale ones, which only the user can
// tell from those of a program still at work.
QStringList ParadoxLockFiles(const QString& folder);
// The question shown for them before the old data are read: only Yes, the
// user's word that no other program works with the data, lets it go on.
QString ParadoxLockQuestion(const QString& folder, const QStringList& lockFiles);

// The file in a new company's folder while its conversion runs: a company
// that still has it after a crash was not converted whole.
inline constexpr char16_t kConversionMarker[] = u"PREVOD.RUN";
bool IsConversionUnfinished(const QString& companyFolder);

// The work log the module steps append to ("LogImport.txt" of the work
// folder), read into the protocol.
inline constexpr char16_t kConversionLogName[] = u"LogImport.txt";

struct TCompanyConversion {
    QString OldKey;    // the old company's key (its folder, or the other product's key)
    QString Oznaceni;  // the new company's designation
    QString Nazev;
    int ModuleSet = kPelornDosModules;
};

struct TCompanyConversionResult {
    int NewId = -1;          // the new company's ID while it exists
    bool Converted = false;  // kept whole
    bool StopAll = false;    // the user ended the whole run
};

// Converts one company. The run's source and folders name the old data; the
// protocol lines of the company are appended to protocol (and stay in the
// run). What fails the company: a file that exists and does not open, a
// missing field definition, a table that cannot be written, an engine error
// or any other exception, and a stop by the user. A failure rolls the unit
// back and removes the company; the protocol gives the company's key, the
// step, the file, the reason and "Data nebyla převedena.". The period check
// is off for the run's unit and restored afterwards. Nothing is shown.
TCompanyConversionResult ConvertCompany(TConversionHost& host, data::TConversionRun& run,
                                        const TCompanyConversion& company, QStringList& protocol);

}  // namespace pelorn::exchange::conversion
