#pragma once

#include "platform/db/RecordLock.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace pelorn::db {
class Database;
class ExclusiveUse;
}  // namespace pelorn::db
namespace pelorn::data {
class TdmAbs;
}

// Data maintenance ("Údržba dat"): maintenance items (the program data, one
// company), their two phases (tables, then the data modules' steps), the
// step protocol through which every data module reports its maintenance
// steps, and the result levels a run ends with.
namespace pelorn::admin {

// The run options (one value, copied into each item by Run).
struct TUdrzbaOptions {
    bool RepairTables = false;   // repair tables; off: check and report only
    bool RemoveOrphans = false;  // delete records without their master record
    bool PackTables = false;     // compact every table that is in order
    bool RebuildAll = false;     // rebuild every table, not only damaged ones
    bool SkipVerify = false;     // with RebuildAll: rebuild without checking first
    bool CheckRecords = false;   // data steps report records; the protocol lists them
    bool Repost = false;         // data steps post documents again
    bool ShortProtocol = false;  // the protocol holds error messages only
    bool ModuleL = false;        // basic lists and data
    bool ModuleC = false;        // accounting
    bool ModuleK = false;        // office
    bool ModuleS = false;        // invoicing and warehouse
    bool ModuleM = false;        // payroll
    bool ModuleJ = false;        // fixed assets
};

// Table phase mode: 0 check and report, 1 repair what is damaged, 2 check
// then rebuild every table, 3 rebuild every table without checking.
int TablePhaseMode(const TUdrzbaOptions& options);

// The record the table engine reports every step with.
struct TCallbackRecord {
    int PercentDone = 0;            // Round(table number x 100 / tables)
    int Phase = 0;                  // 0 check, 1 repair, 2 pack, 3 orphan records
    int Event = 0;                  // 0 start, 1 a message, 2 end
    std::int64_t RecordCount = -1;  // rows of the table; -1 while unknown
    QString Directory;              // the data folder
    QString Name;                   // the table's stored name
    QString Extension;              // ".DB"
    int Code = 0;                   // 0 none; 200 unrepairable; 203 orphans; 39 an exception
    QString Text;
};

// Codes the table engine reports.
inline constexpr int kCodeUnrepairable = 200;
inline constexpr int kCodeOrphans = 203;
inline constexpr int kCodeException = 39;
inline constexpr int kCodeMissingTable = 1;
inline constexpr int kCodeIndex = 2;
inline constexpr int kCodeDamagedRows = 3;
// A field of the definition the stored table lacks (a table of an earlier build).
inline constexpr int kCodeMissingField = 4;

// Phase states.
enum : int { kNotStarted = 0, kRunning = 1, kFinished = 2, kCancelled = 3 };

class TUdrzbaItem;

// What data maintenance needs of the running program. The program sets the
// parts it has at start-up; each part left empty has the default named.
struct TUdrzbaEnvironment {
    // The general data module (default: the program's dmG).
    std::function<data::TdmAbs*()> GeneralModule;
    // A company's data modules in the order of the data phase, each with the
    // module flag that governs it ('L', 'C', 'K', 'J', 'S', 'M'); default:
    // the modules the general data module knows.
    std::function<std::vector<std::pair<char, data::TdmAbs*>>()> CompanyModules;
    // Opens a company and makes it current (the main window's
    // OpenFirmaByIdEx); false with the error text. Default: refuses.
    std::function<bool(int firmaId, QString& errorText)> OpenFirmaById;
    // The program databases of the program-data item (default: those of the
    // general data module, else the shared program database and the local
    // program file).
    std::function<db::Database*()> ProgramLocalDb;
    std::function<db::Database*()> ProgramSharedDb;
    // The shared part of a company (default: the company's own, a server
    // schema or the file under its data folder); null: the file.
    std::function<std::unique_ptr<db::Database>(int firmaId)> OpenFirmaShared;
    // Warnings are reported (the main window's "HlasitVarovani"; default true).
    std::function<bool()> ReportWarnings;
    // Who holds the exclusive use (default: the current user and station).
    std::function<db::LockOwner()> Owner;
    // One pass of the message loop (default: Qt's, when an application exists).
    std::function<void()> ProcessMessages;
    // The open company (the main window's): its identifier (-1 none),
    // closing it. Default: none is open.
    std::function<int()> OpenFirmaId;
    std::function<void()> CloseFirma;
    // The address the protocol is mailed to ("&Odeslat"); default empty (the
    // user fills it in in the mail program).
    std::function<QString()> SupportAddress;
};
TUdrzbaEnvironment& UdrzbaEnvironment();

// The item being run, which the table engine's callbacks report to; null
// while no item runs.
TUdrzbaItem* CurrentUdrzbaItem();
void SetCurrentUdrzbaItem(TUdrzbaItem* item);

// One body of data to maintain: the program data or one company.
class TUdrzbaItem {
public:
    TUdrzbaItem(const TUdrzbaItem&) = delete;
    TUdrzbaItem& operator=(const TUdrzbaItem&) = delete;
    virtual ~TUdrzbaItem();

    // --- events (all optional; a true answer asks to cancel) -----------------
    std::function<void(TUdrzbaItem&)> OnItemBegin, OnItemEnd;
    std::function<void(TUdrzbaItem&)> OnTablePhaseBegin, OnTablePhaseEnd;
    std::function<void(TUdrzbaItem&, const QString& folder)> OnTableBegin;
    std::function<void(TUdrzbaItem&)> OnTableEnd;
    std::function<void(TUdrzbaItem&, const QString& fileName)> OnTableFile;
    std::function<bool(TUdrzbaItem&, const QString& text)> OnTableStatus;
    std::function<bool(TUdrzbaItem&, int percent, const QString& text)> OnTableProgress;
    std::function<void(TUdrzbaItem&, const QString& tableFile, const QString& text)> OnMessage;
    std::function<void(TUdrzbaItem&)> OnDataPhaseBegin, OnDataPhaseEnd;
    std::function<void(TUdrzbaItem&, const QString& caption)> OnStepBegin;
    std::function<bool(TUdrzbaItem&, const QString& caption, const QString& subCaption, int total)> OnStepStart;
    std::function<bool(TUdrzbaItem&, const QString& caption, const QString& subCaption, int position)> OnStepProgress;
    std::function<void(TUdrzbaItem&, const QStringList& warnings, const QStringList& errors,
                       const QStringList& criticalErrors, std::int64_t elapsedMs)>
        OnStepEnd;

    // --- fields -----------------------------------------------------------
    TUdrzbaOptions Options;
    QString ProtocolFileName;  // the saved protocol; empty when not saved
    int FirmaId = 0;
    QString Caption;
    QStringList Folders;
    QString ReferenceDir;
    std::int64_t ElapsedMs = 0;
    QString CurrentTable;  // upper case
    QString CurrentFile;
    int TableResult = 0;  // 0 nothing reported, 1 problems, 2 unrepairable
    int StepTotal = 0;
    int StepPosition = 0;
    int TableState = kNotStarted;
    int DataState = kNotStarted;
    int TableLevel = 0;  // 0 ok, 1 repaired or reported, 2 unrepairable, 3 system error, 4 data not available
    int DataLevel = 0;   // 0 ok, 1 warnings, 2 errors, 3 critical, 4 system error, 5 data not available
    int WarningCount = 0;
    int ErrorCount = 0;
    int CriticalCount = 0;
    QString StepCaption;

    // --- running ------------------------------------------------------------
    // Runs both phases with the options; true when the item was cancelled
    // (no further item is to run).
    bool Run(const TUdrzbaOptions& options);
    int State() const { return DataState != kNotStarted ? DataState : TableState; }
    bool DataRunning() const { return DataState == kNotStarted || DataState == kRunning; }
    bool TablesPassed() const { return TableState == kFinished && TableLevel <= 1; }
    // "hh:mm:ss" of ElapsedMs once the item started; empty before.
    QString ElapsedText() const;

    // --- the step protocol (called by data modules in the data phase) ---------
    // Hands back three new lists (warnings, errors, critical errors) kept by
    // the item until EndStep. A step still open: data level 4 and
    // "Nebyla dokončena předchozí část údržby"; the pointers stay unchanged.
    void BeginStep(const QString& caption, QStringList*& warnings, QStringList*& errors, QStringList*& criticalErrors);
    // True when the data phase no longer runs (the step is to stop).
    bool StartStepProgress(const QString& caption, const QString& subCaption, int total);
    bool StepProgress(const QString& caption, const QString& subCaption);
    // Counts the lists (warnings dropped first unless warnings are
    // reported), raises the data level, reports the step and frees the lists.
    void EndStep();
    bool CanContinueDataSteps() const;
    bool StepOpen() const { return m_warnings != nullptr; }

    // --- messages ------------------------------------------------------------
    void ReportMessage(const QString& tableFile, const QString& text);
    void ReportCritical(const QString& text);

    // --- the table engine's callbacks -----------------------------------------
    // 0 continue, 2 abort.
    int TableProgressCallback(const TCallbackRecord& record);
    int EngineProgressCallback(int clientData, int percent, const QString& text);

    // Run id shared by the problem tables and kept files of this run.
    const QString& RunStamp() const { return m_runStamp; }

protected:
    TUdrzbaItem(const QString& caption);
    // Fills Folders (the base clears them).
    virtual void Init(const QString& folder1, const QString& folder2);
    virtual void RunTableSteps();
    virtual void RunDataSteps() {}
    virtual void Execute();
    // The table phase with its events; true when its tables passed and the
    // data phase may follow.
    bool RunTablePhase();
    // The data phase with its events and counters.
    void RunDataPhase();
    // Adds Base/SubFolder when that folder exists and has the module's
    // check rules written into it.
    void AddFolder(const QString& moduleFolder, const QString& base, const QString& subFolder);
    // The engine database of a folder (its module folder and part letter);
    // null when the item has none for it.
    virtual db::Database* FolderDatabase(const QString& folder) = 0;
    // Releases the databases of the table phase.
    virtual void ReleaseDatabases() {}
    // Modules writing the check rules of a module folder.
    virtual std::vector<data::TdmAbs*> RuleModules(const QString& moduleFolder) const = 0;
    void ProcessMessages() const;

    void RaiseLevel(int& level, int value) { level = std::max(level, value); }

private:
    bool FolderSelected(const QString& folder) const;
    void BeginTable(const QString& folder);
    void EndTable();
    bool ReportLine(const TCallbackRecord& record, const QString& line);

    std::unique_ptr<QStringList> m_warnings;
    std::unique_ptr<QStringList> m_errors;
    std::unique_ptr<QStringList> m_critical;
    std::int64_t m_stepStart = 0;
    std::int64_t m_start = 0;
    bool m_problemReported = false;  // the table's first problem was reported
    QString m_runStamp;
    friend class TUdrzbaDataPrgItem;
    friend class TUdrzbaFirmaItem;
};

// The program data: "GDATA/L" under the local program data folder and
// "GDATA/S" under the shared one.
class TUdrzbaDataPrgItem : public TUdrzbaItem {
public:
    TUdrzbaDataPrgItem();
    // The folders given explicitly (tests, the data folder being switched).
    TUdrzbaDataPrgItem(const QString& localDataPrgDir, const QString& sharedDataPrgDir);
    ~TUdrzbaDataPrgItem() override;

protected:
    void Init(const QString& folder1, const QString& folder2) override;
    void RunTableSteps() override;
    void RunDataSteps() override;
    db::Database* FolderDatabase(const QString& folder) override;
    std::vector<data::TdmAbs*> RuleModules(const QString& moduleFolder) const override;
};

// One company: "LDATA/L" under its local folder, the module folders
// "LDATA/S", "CDATA/S", "KDATA/S", "JDATA/S", "SDATA/S", "MDATA/S" under its
// data folder.
class TUdrzbaFirmaItem : public TUdrzbaItem {
public:
    TUdrzbaFirmaItem(int firmaId, const QString& caption, const QString& localDir, const QString& dataDir);
    ~TUdrzbaFirmaItem() override;

    // Open databases of the company to use in place of the item's own (not
    // owned; they must be this program's only connections to the company).
    void SetDatabases(db::Database* local, db::Database* shared);
    // True when another program or station has the company's data open
    // (exclusive use cannot be had); Folder names the part in use. Leaves
    // nothing open or locked.
    bool DataInUse(QString& folder);

protected:
    void Init(const QString& folder1, const QString& folder2) override;
    void Execute() override;
    void RunDataSteps() override;
    db::Database* FolderDatabase(const QString& folder) override;
    void ReleaseDatabases() override;
    std::vector<data::TdmAbs*> RuleModules(const QString& moduleFolder) const override;

private:
    QString m_localDir;
    QString m_dataDir;
    db::Database* m_givenLocal = nullptr;   // not owned
    db::Database* m_givenShared = nullptr;  // not owned
    std::unique_ptr<db::Database> m_local;
    std::unique_ptr<db::Database> m_shared;
};

// A list of items; owns them only when made owning.
class TUdrzbaItems {
public:
    explicit TUdrzbaItems(bool owns = false) : m_owns(owns) {}
    ~TUdrzbaItems();
    TUdrzbaItems(const TUdrzbaItems&) = delete;
    TUdrzbaItems& operator=(const TUdrzbaItems&) = delete;

    void Add(TUdrzbaItem* item) { m_items.push_back(item); }
    int Count() const { return int(m_items.size()); }
    TUdrzbaItem* Item(int index) const { return m_items.at(index); }
    void Clear();

    int WorstState() const;
    int WorstTableLevel() const;
    int WorstDataLevel() const;
    int TotalErrors() const;
    int TotalCritical() const;
    int TotalWarnings() const;

private:
    std::vector<TUdrzbaItem*> m_items;
    bool m_owns;
};

// Free forms of the step protocol for data modules that may run without an
// item: with a null item each does nothing (BeginStep hands back null lists
// and StartStepProgress, StepProgress answer false).
void BeginStep(TUdrzbaItem* item, const QString& caption, QStringList*& warnings, QStringList*& errors,
               QStringList*& criticalErrors);
bool StartStepProgress(TUdrzbaItem* item, const QString& caption, const QString& subCaption, int total);
bool StepProgress(TUdrzbaItem* item, const QString& caption, const QString& subCaption);
void EndStep(TUdrzbaItem* item);
bool CanContinueDataSteps(const TUdrzbaItem* item);

// A text on one line: its line breaks become spaces (for the protocol).
QString OneLine(const QString& text);
// The text of a failure for the protocol. A silent abort carries no text
// of its own (the record's checks refused the store and told the user, or
// had nothing to tell): the protocol names the refusal instead.
QString FailureText(const std::exception& e);
QString SilentAbortText();

}  // namespace pelorn::admin
