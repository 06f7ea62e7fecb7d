/*
 * Runs maintenance over the program data or one company in two phases: the tables of the selected
 * folders are checked under exclusive use of their databases, then the data modules check their
 * records in steps. Run calls Execute, which goes on to the data phase when the tables passed; the
 * derived items supply folders, databases and modules. Results leave through optional callbacks,
 * some of which can answer true to ask for a stop. Hooks of one shared environment replace the
 * data layer's globals where they are set. Modules find the item they report to through a
 * file-wide pointer, and the free step functions accept a null item.
 */
#include "admin/data/QGUdrzbaItem.h"

#include "admin/data/QGCheckDb.h"
#include "data/tables/MakeTables.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace pelorn::admin {

namespace {

// Not owned. The item's destructor clears it, so it does not outlive the object it points to.
TUdrzbaItem* s_currentItem = nullptr;

// Milliseconds since the first call, which itself starts the timer. The values serve only for
// differences, and a change of the system clock does not disturb them.
std::int64_t Ticks()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// Joins with exactly one slash and drops trailing ones: "D:/Data" and "GDATA/S/" give
// "D:/Data/GDATA/S". An empty base yields the subfolder alone, a relative path, which is why
// AddFolder refuses an empty base.
QString JoinFolder(const QString& base, const QString& sub)
{
    QString folder = base;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    folder += sub;
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The module folder ("CDATA") and part letter ("S") of a data folder.
void SplitFolder(const QString& folder, QString& module, QString& part)
{
    // Only the last two segments count, in upper case: "D:/x/cdata/s" gives CDATA and S. A path of
    // a single segment fills the part and leaves the module empty, which then matches no module.
    const QStringList parts = QDir::cleanPath(folder).split(u'/', Qt::SkipEmptyParts);
    part = parts.size() >= 1 ? parts.last().toUpper() : QString();
    module = parts.size() >= 2 ? parts.at(parts.size() - 2).toUpper() : QString();
}

const std::vector<db::TableDef>* DefinitionsOf(const QString& module, const QString& part)
{
    // For GDATA any part other than L takes the second set of definitions.
    if (module == u"GDATA")
        return part == u"L" ? &tables::TablesG1() : &tables::TablesG2();
    // Outside GDATA, a part L has definitions only in LDATA. A null answer makes RunTableSteps
    // pass over the folder without checking it.
    if (part == u"L")
        return module == u"LDATA" ? &tables::TablesLsys() : nullptr;
    if (module == u"LDATA")
        return &tables::TablesL();
    if (module == u"CDATA")
        return &tables::TablesC();
    if (module == u"KDATA")
        return &tables::TablesK();
    if (module == u"JDATA")
        return &tables::TablesJ();
    if (module == u"SDATA")
        return &tables::TablesS();
    if (module == u"MDATA")
        return &tables::TablesM();
    return nullptr;
}

// The user and the station are filled in independently; whichever global is not set leaves its
// field as constructed.
db::LockOwner DefaultOwner()
{
    db::LockOwner owner;
    if (data::CurrentUser)
        owner.user = data::CurrentUser->UserName();
    if (data::PrgParam)
        owner.station = data::PrgParam->IdStanice();
    return owner;
}

// One line made of a text: line breaks become spaces.
}  // namespace

QString OneLine(const QString& text)
{
    QString s = text;
    // The pair goes first, otherwise a Windows line break would turn into two spaces: "a\r\nb"
    // becomes "a b".
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

QString SilentAbortText() { return QStringLiteral("Záznam nelze uložit, kontroly záznamu uložení odmítly."); }

// An EAbort carries no text meant for the report, so a fixed sentence stands for it; other
// exceptions give their own text, read as UTF-8.
QString FailureText(const std::exception& e)
{
    if (dynamic_cast<const dataset::EAbort*>(&e))
        return SilentAbortText();
    return QString::fromUtf8(e.what());
}

// Mode 0 wins whenever RepairTables is off, even with RebuildAll set. With repair on, 1 leaves
// RebuildAll out, 2 includes it, and 3 is 2 with SkipVerify; SkipVerify without RebuildAll has no
// effect.
int TablePhaseMode(const TUdrzbaOptions& options)
{
    if (!options.RepairTables)
        return 0;
    if (!options.RebuildAll)
        return 1;
    return options.SkipVerify ? 3 : 2;
}

TUdrzbaEnvironment& UdrzbaEnvironment()
{
    // Made on first use and shared by all items, so a hook set here changes the items already
    // constructed as well.
    static TUdrzbaEnvironment environment;
    return environment;
}

TUdrzbaItem* CurrentUdrzbaItem() { return s_currentItem; }
void SetCurrentUdrzbaItem(TUdrzbaItem* item) { s_currentItem = item; }

// --- TUdrzbaItem ----------------------------------------------------------------

TUdrzbaItem::TUdrzbaItem(const QString& caption) : Caption(caption)
{
    // Taken at construction, not in Run, so repeated runs of one item pass the same stamp to
    // CheckDatabase.
    m_runStamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

TUdrzbaItem::~TUdrzbaItem()
{
    // Leaves the pointer alone when another item has become current meanwhile.
    if (s_currentItem == this)
        s_currentItem = nullptr;
}

// The base only empties the list; a derived Init calls it first and then adds its folders, so a
// second Init does not double them.
void TUdrzbaItem::Init(const QString&, const QString&) { Folders.clear(); }

void TUdrzbaItem::ProcessMessages() const
{
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    // A set hook replaces the event loop. Without a hook and without an application object nothing
    // happens. Events handled here can run other code in the middle of a phase, so state must be
    // consistent before each call.
    if (env.ProcessMessages)
        env.ProcessMessages();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TUdrzbaItem::AddFolder(const QString& moduleFolder, const QString& base, const QString& subFolder)
{
    const QString folder = JoinFolder(base, subFolder);
    // A folder that does not exist is left out without a message, so a company that lacks a
    // module's folder simply gets no check of it.
    if (base.isEmpty() || !QFileInfo(folder).isDir())
        return;
    Folders.append(folder);
    const std::vector<data::TdmAbs*> modules = RuleModules(moduleFolder);
    // With no module to supply rules, the folder stays in the list and an existing OCHECK.INI is
    // left untouched.
    if (modules.empty())
        return;
    // The rules of every module of the folder, written anew: no rule of an
    // earlier run stays.
    const QString file = folder + QStringLiteral("/OCHECK.INI");
    QFile::remove(file);
    TExIniFile ini(file);
    for (data::TdmAbs* module : modules)
        module->WriteCheckRules(ini);
    ini.UpdateFile();
}

// Returns true when the item was cancelled, not when it succeeded. The options are copied before
// the first callback, so a handler of OnItemBegin already sees those of this run.
bool TUdrzbaItem::Run(const TUdrzbaOptions& options)
{
    Options = options;
    m_start = Ticks();
    if (OnItemBegin)
        OnItemBegin(*this);
    ProcessMessages();
    try {
        Execute();
    } catch (...) {
        // The elapsed time is set and OnItemEnd is called on this path too, so that each
        // OnItemBegin gets its end before the exception travels on.
        ElapsedMs = Ticks() - m_start;
        if (OnItemEnd)
            OnItemEnd(*this);
        throw;
    }
    ElapsedMs = Ticks() - m_start;
    if (OnItemEnd)
        OnItemEnd(*this);
    ProcessMessages();
    return State() == kCancelled;
}

QString TUdrzbaItem::ElapsedText() const
{
    // Empty until the item has started. 3725000 ms make 3725 s and the text "01:02:05"; hours are
    // not wrapped at 24, they only grow wider than two digits.
    if (State() == kNotStarted)
        return {};
    const std::int64_t seconds = ElapsedMs / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool TUdrzbaItem::RunTablePhase()
{
    TableState = kRunning;
    if (OnTablePhaseBegin)
        OnTablePhaseBegin(*this);
    ProcessMessages();
    RunTableSteps();
    // A state changed by the steps, such as kCancelled, must survive; only a phase still marked as
    // running becomes finished.
    if (TableState == kRunning)
        TableState = kFinished;
    if (OnTablePhaseEnd)
        OnTablePhaseEnd(*this);
    ProcessMessages();
    return TablesPassed();
}

void TUdrzbaItem::RunDataPhase()
{
    DataState = kRunning;
    // The counts start anew with each data phase, and EndStep adds to them step by step.
    WarningCount = ErrorCount = CriticalCount = 0;
    if (OnDataPhaseBegin)
        OnDataPhaseBegin(*this);
    ProcessMessages();
    RunDataSteps();
    if (DataState == kRunning)
        DataState = kFinished;
    if (OnDataPhaseEnd)
        OnDataPhaseEnd(*this);
    ProcessMessages();
}

void TUdrzbaItem::Execute()
{
    // Record checks rely on readable tables, so the data phase is left out when the table phase
    // did not pass. The company item replaces this method to open the company in between.
    if (!RunTablePhase())
        return;
    RunDataPhase();
}

bool TUdrzbaItem::FolderSelected(const QString& folder) const
{
    QString module, part;
    // The choice depends on the module segment alone, so LDATA/L and LDATA/S both follow ModuleL.
    // A folder of an unknown module is not selected.
    SplitFolder(folder, module, part);
    if (module == u"GDATA")
        return true;  // the program data are always checked
    if (module == u"LDATA")
        return Options.ModuleL;
    if (module == u"CDATA")
        return Options.ModuleC;
    if (module == u"SDATA")
        return Options.ModuleS;
    if (module == u"MDATA")
        return Options.ModuleM;
    if (module == u"JDATA")
        return Options.ModuleJ;
    if (module == u"KDATA")
        return Options.ModuleK;
    return false;
}

void TUdrzbaItem::BeginTable(const QString& folder)
{
    // With the name emptied, the first callback of the folder counts as a new table even if the
    // previous folder ended with a table of the same name.
    CurrentTable.clear();
    CurrentFile.clear();
    TableResult = 0;
    m_problemReported = false;
    if (OnTableBegin)
        OnTableBegin(*this, folder);
    ProcessMessages();
}

void TUdrzbaItem::EndTable()
{
    // TableProgressCallback hands on a table's result when the next table begins; the last table
    // of a folder has no successor, so its result is handed on here.
    RaiseLevel(TableLevel, TableResult);
    if (OnTableEnd)
        OnTableEnd(*this);
    ProcessMessages();
}

void TUdrzbaItem::RunTableSteps()
{
    QStringList selected;
    for (const QString& folder : Folders)
        if (FolderSelected(folder))
            selected.append(folder);
    // Exclusive use of every database the phase works on, taken before any
    // table is touched: a station that has the data open keeps them as they are.
    std::vector<std::unique_ptr<db::ExclusiveUse>> uses;
    // Several folders can lie in one database, for instance the S folders of a company. This list
    // makes sure each database is taken once, since a second exclusive use would meet the first.
    std::vector<db::Database*> locked;
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    const db::LockOwner owner = env.Owner ? env.Owner() : DefaultOwner();
    for (const QString& folder : selected) {
        db::Database* database = nullptr;
        try {
            database = FolderDatabase(folder);
            // A folder without a database is passed over here and again in the loop below, so it
            // needs no lock.
            if (!database || std::find(locked.begin(), locked.end(), database) != locked.end())
                continue;
            uses.push_back(std::make_unique<db::ExclusiveUse>(*database, owner));
            locked.push_back(database);
        } catch (const db::EngineError& e) {
            // The locks refer to databases that ReleaseDatabases may destroy, so they have to go
            // first. One refusal gives up all locks already taken and ends the phase before any
            // folder is checked.
            uses.clear();
            ReleaseDatabases();
            RaiseLevel(TableLevel, 4);
            if (e.code() == db::EngineErrorCode::DatabaseInUse)
                ReportMessage(QString(), QStringLiteral("K datům %1 přistupuje jiný program.").arg(folder));
            else
                ReportMessage(QString(), e.message());
            return;
        }
    }
    const int mode = TablePhaseMode(Options);
    for (const QString& folder : selected) {
        BeginTable(folder);
        try {
            QString module, part;
            SplitFolder(folder, module, part);
            const std::vector<db::TableDef>* defs = DefinitionsOf(module, part);
            // The database is asked for again by folder; those opened for the locking above are
            // kept by the item, so the same object comes back.
            db::Database* database = FolderDatabase(folder);
            if (defs && database) {
                TCheckDatabaseParams params;
                params.Item = this;
                params.Database = database;
                params.Folder = folder;
                params.Tables = *defs;
                params.Mode = mode;
                params.Pack = Options.PackTables;
                params.RemoveOrphans = Options.RemoveOrphans;
                params.RunStamp = m_runStamp;
                // Both callbacks capture this item and the parameters live in this block, so they
                // must not be kept beyond CheckDatabase.
                params.OnTableProgress = [this](const TCallbackRecord& r) { return TableProgressCallback(r); };
                params.OnEngineProgress = [this](int client, int percent, const QString& text) {
                    return EngineProgressCallback(client, percent, text);
                };
                CheckDatabase(params);
            }
        } catch (const EUdrzbaAbort&) {
            // Set before EndTable so that handlers see the cancelled state. RunTablePhase keeps
            // it, and the remaining folders are not visited.
            TableState = kCancelled;
            ReportMessage(QString(), QStringLiteral("Proces byl přerušen uživatelem"));
            EndTable();
            break;
        } catch (const db::EngineError& e) {
            // An error in one folder is reported and raises the level, but the loop goes on with
            // the next folder.
            RaiseLevel(TableLevel, 3);
            ReportMessage(QString(), e.message());
        } catch (const std::exception& e) {
            RaiseLevel(TableLevel, 3);
            ReportMessage(QString(), FailureText(e));
        }
        if (TableState == kCancelled)
            break;
        EndTable();
    }
    // The same order as after a refused lock: first the exclusive uses, then the databases under
    // them.
    uses.clear();
    ReleaseDatabases();
}

bool TUdrzbaItem::ReportLine(const TCallbackRecord& record, const QString& line)
{
    // Only a problem found in phase 0 with the unrepairable code counts as 2; any other line
    // counts as 1. The result gathers in TableResult and reaches TableLevel at the next table or
    // in EndTable.
    const int result = (record.Phase == 0 && record.Event == 1 && record.Code == kCodeUnrepairable) ? 2 : 1;
    RaiseLevel(TableResult, result);
    ReportMessage(CurrentFile, line);
    return false;
}

// Turns one progress record into callbacks and report lines. The answer 2 asks the checker to stop
// and 0 lets it go on.
int TUdrzbaItem::TableProgressCallback(const TCallbackRecord& r)
{
    const QString file = r.Name + r.Extension;
    // Tables are told apart by name without extension and without case, files by the full name.
    // "T1.db" followed by "T1.px" is one table with two files: OnTableFile comes once, the status
    // is cleared twice.
    if (r.Name.toUpper() != CurrentTable) {
        RaiseLevel(TableLevel, TableResult);
        CurrentTable = r.Name.toUpper();
        CurrentFile.clear();
        TableResult = 0;
        m_problemReported = false;
        if (OnTableFile)
            OnTableFile(*this, file);
    }
    auto status = [this](const QString& text) { return OnTableStatus && OnTableStatus(*this, text); };
    if (file != CurrentFile) {
        CurrentFile = file;
        // An early stop: the record itself is then not evaluated.
        if (status(QString()))
            return 2;
    }
    int answer = 0;
    // Phase 0 looks for errors, 1 rebuilds, 2 packs and 3 looks for orphaned records. Event 0
    // opens a phase, event 1 carries a finding, and event 2 closes the phase with its code or
    // text.
    switch (r.Phase) {
        case 0:
            if (r.Event == 0) {
                if (status(QStringLiteral("Zjišťuji chyby ...")))
                    answer = 2;
            } else if (r.Event == 1) {
                if (!r.Text.isEmpty()) {
                    // The record count is written once per table, ahead of its first problem, and
                    // left out when negative. A clean table thus produces no line at all.
                    if (!m_problemReported && r.RecordCount >= 0)
                        ReportLine(r, QStringLiteral("%1: %2").arg(QStringLiteral("záznamů")).arg(r.RecordCount));
                    m_problemReported = true;
                    ReportLine(r, r.Text);
                }
            } else if (r.Code != 0) {
                ReportLine(r, r.Text);
            }
            break;
        case 1:
            if (r.Event == 0) {
                if (status(QStringLiteral("Rekonstruuji ...")))
                    answer = 2;
            } else if (r.Event == 2 && !r.Text.isEmpty()) {
                // The success text is recognised by its exact wording, so a change of it at the
                // sender would drop the count. With 120 records the line reads "Chyby opraveny
                // (záznamů: 120)".
                if (r.Text == QLatin1String("Chyby opraveny") && r.RecordCount >= 0)
                    ReportLine(r,
                               QStringLiteral("%1 (%2: %3)").arg(r.Text, QStringLiteral("záznamů")).arg(r.RecordCount));
                else
                    ReportLine(r, r.Text);
            }
            break;
        case 2:
            if (r.Event == 0) {
                // The answers of both callbacks are not used here, so a stop is not requested at
                // the start of packing; EngineProgressCallback can still request one.
                status(QStringLiteral("Komprimuji ..."));
                if (OnTableProgress)
                    OnTableProgress(*this, 0, QStringLiteral("připojuji záznamy"));
            } else if (r.Event == 2 && r.Code != 0) {
                // A successful packing stays silent; only a nonzero code gives a line.
                ReportLine(r, r.Text);
            }
            break;
        case 3:
            if (r.Event == 0) {
                if (status(QStringLiteral("Hledám nepřiřazené záznamy ...")))
                    answer = 2;
            } else if (r.Event == 1) {
                if (!r.Text.isEmpty())
                    ReportLine(r, r.Text);
            } else if (r.Code != 0) {
                ReportLine(r, r.Text);
            }
            break;
        default:
            break;
    }
    ProcessMessages();
    return answer;
}

int TUdrzbaItem::EngineProgressCallback(int, int percent, const QString& text)
{
    // A negative percentage is shown as 0. The client number plays no part in the answer.
    const bool cancel = OnTableProgress && OnTableProgress(*this, std::max(0, percent), text);
    ProcessMessages();
    return cancel ? 2 : 0;
}

void TUdrzbaItem::ReportMessage(const QString& tableFile, const QString& text)
{
    if (OnMessage)
        OnMessage(*this, tableFile, text);
}

void TUdrzbaItem::ReportCritical(const QString& text)
{
    // The same level as an exception caught in the table loop, raised at once instead of through
    // TableResult.
    RaiseLevel(TableLevel, 3);
    ReportMessage(QString(), text);
}

// --- the step protocol ------------------------------------------------------------

void TUdrzbaItem::BeginStep(const QString& caption, QStringList*& warnings, QStringList*& errors,
                            QStringList*& criticalErrors)
{
    // Steps do not nest. A refused step leaves the three pointers as the caller passed them, so
    // callers set them to null beforehand and test one afterwards.
    if (StepOpen()) {
        RaiseLevel(DataLevel, 4);
        ReportMessage(QString(), QStringLiteral("Nebyla dokončena předchozí část údržby"));
        return;
    }
    StepPosition = 0;
    m_stepStart = Ticks();
    // The item owns the lists and lends out plain pointers; they are valid until EndStep and must
    // not be used after it.
    m_warnings = std::make_unique<QStringList>();
    m_errors = std::make_unique<QStringList>();
    m_critical = std::make_unique<QStringList>();
    warnings = m_warnings.get();
    errors = m_errors.get();
    criticalErrors = m_critical.get();
    StepCaption = caption;
    if (OnStepBegin)
        OnStepBegin(*this, caption);
    ProcessMessages();
}

bool TUdrzbaItem::StartStepProgress(const QString& caption, const QString& subCaption, int total)
{
    StepTotal = total;
    // The callback answering true cancels the whole data phase, not just this step.
    if (OnStepStart && OnStepStart(*this, caption, subCaption, total))
        DataState = kCancelled;
    ProcessMessages();
    // True tells the caller to stop its loop, the opposite sense of CanContinueDataSteps.
    return !DataRunning();
}

bool TUdrzbaItem::StepProgress(const QString& caption, const QString& subCaption)
{
    ++StepPosition;
    if (OnStepProgress && OnStepProgress(*this, caption, subCaption, StepPosition))
        DataState = kCancelled;
    // Events are handled about a hundred times per step: with a total of 5000 at each 50th record,
    // with 40 at each one. The lower bound of 1 also keeps a total of zero from dividing by zero.
    if (StepPosition % std::max(1, StepTotal / 100) == 0)
        ProcessMessages();
    return !DataRunning();
}

void TUdrzbaItem::EndStep()
{
    // A second call is harmless, which lets an error handler close a step without knowing whether
    // the module already did.
    if (!StepOpen())
        return;
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    // Suppressed warnings are removed before the counting, so they neither show in WarningCount
    // nor raise the level.
    if (env.ReportWarnings && !env.ReportWarnings())
        m_warnings->clear();
    WarningCount += int(m_warnings->size());
    ErrorCount += int(m_errors->size());
    CriticalCount += int(m_critical->size());
    if (!m_warnings->isEmpty())
        RaiseLevel(DataLevel, 1);
    if (!m_errors->isEmpty())
        RaiseLevel(DataLevel, 2);
    if (!m_critical->isEmpty())
        RaiseLevel(DataLevel, 3);
    // The handler gets references to lists that are destroyed just below, so it has to copy what
    // it wants to keep.
    if (OnStepEnd)
        OnStepEnd(*this, *m_warnings, *m_errors, *m_critical, Ticks() - m_stepStart);
    m_warnings.reset();
    m_errors.reset();
    m_critical.reset();
    ProcessMessages();
}

bool TUdrzbaItem::CanContinueDataSteps() const
{
    const int state = State();
    // An item that has not started does not hold the caller back. A running one does from table
    // level 2 or data level 4 on, so problems of table level 1 and record errors of level 3 still
    // allow further steps. Any other state means stop.
    if (state == kNotStarted)
        return true;
    if (state == kRunning)
        return TableLevel < 2 && DataLevel < 4;
    return false;
}

void BeginStep(TUdrzbaItem* item, const QString& caption, QStringList*& warnings, QStringList*& errors,
               QStringList*& criticalErrors)
{
    // With a null item the pointers are not touched; the caller's own initial values then decide
    // where findings go.
    if (item)
        item->BeginStep(caption, warnings, errors, criticalErrors);
}

bool StartStepProgress(TUdrzbaItem* item, const QString& caption, const QString& subCaption, int total)
{
    // A null item answers false, that is "go on", so module code can run outside maintenance with
    // the same loop.
    return item && item->StartStepProgress(caption, subCaption, total);
}

bool StepProgress(TUdrzbaItem* item, const QString& caption, const QString& subCaption)
{
    return item && item->StepProgress(caption, subCaption);
}

void EndStep(TUdrzbaItem* item)
{
    if (item)
        item->EndStep();
}

bool CanContinueDataSteps(const TUdrzbaItem* item) { return !item || item->CanContinueDataSteps(); }

// --- data phase helpers -------------------------------------------------------------

namespace {

// A module whose maintenance reports through lists of its own runs inside
// a step of the item; any other module reports its own steps through
// CurrentUdrzbaItem().
void MaintainModule(TUdrzbaItem& item, data::TdmAbs* module)
{
    if (!module)
        return;
    QStringList* warnings = nullptr;
    QStringList* errors = nullptr;
    QStringList* critical = nullptr;
    // This kind of module has a check of its own that replaces both the record check and
    // RunMaintenance.
    if (auto* g = dynamic_cast<data::TdmG*>(module)) {
        item.BeginStep(QStringLiteral("Kontrola globálních generátorů klíčů"), warnings, errors, critical);
        // Null lists mean that BeginStep refused because another step is open. The module is then
        // skipped, since there is nowhere to report.
        if (!warnings)
            return;
        try {
            g->CheckGlobalKeyGenerators(*warnings);
        } catch (const std::exception& e) {
            // A failure becomes a critical entry of the step instead of leaving the function, so
            // EndStep is reached and the step is reported and counted.
            critical->append(FailureText(e));
        }
        item.EndStep();
        return;
    }
    if (auto* lsys = dynamic_cast<data::TdmLsys*>(module)) {
        item.BeginStep(QStringLiteral("Kontrola generátoru klíčů"), warnings, errors, critical);
        if (!warnings)
            return;
        try {
            // Here the module fills the critical list itself, next to the warnings.
            lsys->CheckKeyGenerators(*warnings, *critical);
        } catch (const std::exception& e) {
            critical->append(FailureText(e));
        }
        item.EndStep();
        return;
    }
    // An empty caption means that the module has no record check; RunMaintenance follows in either
    // case.
    if (const QString caption = module->RecordCheckCaption(); !caption.isEmpty()) {
        item.BeginStep(caption, warnings, errors, critical);
        if (!warnings)
            return;
        try {
            module->CheckRecords(*warnings, *errors);
        } catch (const std::exception& e) {
            critical->append(FailureText(e));
        }
        item.EndStep();
    }
    // Called with no step of this function open, because BeginStep would refuse the steps the
    // module opens itself. Exceptions from here pass to the caller.
    module->RunMaintenance();
}

}  // namespace

// --- program data ------------------------------------------------------------------

TUdrzbaDataPrgItem::TUdrzbaDataPrgItem() : TUdrzbaItem(QStringLiteral("Data programu"))
{
    ReferenceDir = data::GDataImageDir();
    // In a constructor the call reaches this class's Init. It already writes OCHECK.INI into the
    // folders found, so creating an item changes files before Run is called.
    Init(data::ProgramDataDir(), data::SharedProgramDataDir());
}

TUdrzbaDataPrgItem::TUdrzbaDataPrgItem(const QString& localDataPrgDir, const QString& sharedDataPrgDir)
    : TUdrzbaItem(QStringLiteral("Data programu"))
{
    // ReferenceDir is not set on this path; a caller with its own folders has to supply it if it
    // is needed.
    Init(localDataPrgDir, sharedDataPrgDir);
}

TUdrzbaDataPrgItem::~TUdrzbaDataPrgItem() = default;

void TUdrzbaDataPrgItem::Init(const QString& folder1, const QString& folder2)
{
    TUdrzbaItem::Init(folder1, folder2);
    AddFolder(QStringLiteral("GDATA"), folder1, QStringLiteral("GDATA/L"));
    AddFolder(QStringLiteral("GDATA"), folder2, QStringLiteral("GDATA/S"));
}

std::vector<data::TdmAbs*> TUdrzbaDataPrgItem::RuleModules(const QString&) const
{
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    // The hook is preferred to the global module, and the same choice is made in the table and
    // data steps, so rules, closing and maintenance concern one module.
    data::TdmAbs* general = env.GeneralModule ? env.GeneralModule() : data::dmG;
    if (!general)
        return {};
    return {general};
}

db::Database* TUdrzbaDataPrgItem::FolderDatabase(const QString& folder)
{
    QString module, part;
    SplitFolder(folder, module, part);
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    if (part == u"L") {
        // The databases returned here belong to the data module, the hook or the data layer, not
        // to the item. Null, when neither hook nor module exists, leaves the folder unchecked.
        if (env.ProgramLocalDb)
            return env.ProgramLocalDb();
        return data::dmG ? data::dmG->dbL() : nullptr;
    }
    if (env.ProgramSharedDb)
        return env.ProgramSharedDb();
    // Without a shared database in the module, the data layer's own one is used, so this branch
    // does not end in null.
    if (data::dmG && data::dmG->dbS())
        return data::dmG->dbS();
    return &data::ProgramSharedDatabase();
}

void TUdrzbaDataPrgItem::RunTableSteps()
{
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    data::TdmAbs* general = env.GeneralModule ? env.GeneralModule() : data::dmG;
    // The module's data sets are closed before the exclusive uses are requested, as they work on
    // the very databases to be checked. The pointer is kept, so the module closed here is the one
    // reopened.
    if (general)
        general->CloseDataSets();
    try {
        TUdrzbaItem::RunTableSteps();
    } catch (...) {
        // Reopened on this path too, otherwise the program would go on with closed data sets after
        // a failure.
        if (general)
            general->ReopenDataSets();
        throw;
    }
    if (!general)
        return;
    try {
        // An unsuccessful reopening raises level 4 without a text, an exception gives its text and
        // level 3; neither leaves this method.
        if (!general->ReopenDataSets())
            RaiseLevel(TableLevel, 4);
    } catch (const std::exception& e) {
        ReportMessage(QString(), FailureText(e));
        RaiseLevel(TableLevel, 3);
    }
}

void TUdrzbaDataPrgItem::RunDataSteps()
{
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    MaintainModule(*this, env.GeneralModule ? env.GeneralModule() : data::dmG);
}

// --- a company -------------------------------------------------------------------------

TUdrzbaFirmaItem::TUdrzbaFirmaItem(int firmaId, const QString& caption, const QString& localDir, const QString& dataDir)
    : TUdrzbaItem(caption), m_localDir(localDir), m_dataDir(dataDir)
{
    // These members are set before Init. Init writes the check rules at once, as in the program
    // data item.
    FirmaId = firmaId;
    ReferenceDir = data::NewFirmaCommonImageDir();
    Init(localDir, dataDir);
}

TUdrzbaFirmaItem::~TUdrzbaFirmaItem() = default;

void TUdrzbaFirmaItem::SetDatabases(db::Database* local, db::Database* shared)
{
    // Lent databases take precedence over opening by path. They are not owned, and
    // ReleaseDatabases leaves them open.
    m_givenLocal = local;
    m_givenShared = shared;
}

bool TUdrzbaFirmaItem::DataInUse(QString& folder)
{
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    const db::LockOwner owner = env.Owner ? env.Owner() : DefaultOwner();
    bool inUse = false;
    std::vector<db::Database*> tried;
    // Tests all folders of the item, not just the selected modules. A database shared by several
    // folders is tried once.
    for (const QString& f : Folders) {
        try {
            db::Database* database = FolderDatabase(f);
            if (!database || std::find(tried.begin(), tried.end(), database) != tried.end())
                continue;
            tried.push_back(database);
            // The lock lasts to the end of this block; it is a trial, so the data may be taken
            // again by someone else after the answer.
            db::ExclusiveUse use(*database, owner);
        } catch (const db::EngineError&) {
            // Any engine error counts as in use, a failed opening included. The caller's text is
            // changed only in this case and then names the first folder that refused.
            folder = f;
            inUse = true;
            break;
        }
    }
    // Databases opened for the trial are closed again, so the test itself does not keep the data
    // occupied.
    ReleaseDatabases();
    return inUse;
}

void TUdrzbaFirmaItem::Init(const QString& folder1, const QString& folder2)
{
    TUdrzbaItem::Init(folder1, folder2);
    AddFolder(QStringLiteral("LDATA"), folder1, QStringLiteral("LDATA/L"));
    // LDATA is the one module with a folder under both bases; the others are looked for as
    // "CDATA/S" and so on under the second.
    for (const char* module : {"LDATA", "CDATA", "KDATA", "JDATA", "SDATA", "MDATA"})
        AddFolder(QLatin1String(module), folder2, QLatin1String(module) + QStringLiteral("/S"));
}

std::vector<data::TdmAbs*> TUdrzbaFirmaItem::RuleModules(const QString& moduleFolder) const
{
    std::vector<data::TdmAbs*> modules;
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    if (env.CompanyModules) {
        // More than one module may name the same folder; all of them write their rules into its
        // one OCHECK.INI.
        for (const auto& [flag, module] : env.CompanyModules())
            if (module && module->ModuleFolder().compare(moduleFolder, Qt::CaseInsensitive) == 0)
                modules.push_back(module);
        return modules;
    }
    if (!data::dmG)
        return modules;
    const data::TModuleDataModules& m = data::dmG->Modules();
    // The cast gives the braced list a single element type, without which the loop could not
    // deduce it.
    for (data::TdmAbs* module : {static_cast<data::TdmAbs*>(m.Lsys), m.L, m.C, m.K, m.J, m.S, m.M})
        if (module && module->ModuleFolder().compare(moduleFolder, Qt::CaseInsensitive) == 0)
            modules.push_back(module);
    return modules;
}

db::Database* TUdrzbaFirmaItem::FolderDatabase(const QString& folder)
{
    QString module, part;
    SplitFolder(folder, module, part);
    db::DatabaseOptions options = db::Database::defaultOptions();
    // Maintenance works on existing data, so opening must not make a new database where the file
    // is missing.
    options.create = false;
    if (part == u"L") {
        if (m_givenLocal)
            return m_givenLocal;
        if (!m_local) {
            auto database = std::make_unique<db::Database>(QStringLiteral("UdrzbaL"));
            database->setOptions(options);
            database->setPath(db::storageFile(db::StoragePart::CompanyLocal, m_localDir));
            database->open();
            // Stored only after a successful opening. If open throws, the member stays null and
            // the next call tries again.
            m_local = std::move(database);
        }
        return m_local.get();
    }
    if (m_givenShared)
        return m_givenShared;
    if (!m_shared) {
        const TUdrzbaEnvironment& env = UdrzbaEnvironment();
        std::unique_ptr<db::Database> database;
        // The source is tried in order: the hook, the company's own way of opening when the user
        // database is available, and last the file in the data folder. The options set above apply
        // to the last way only.
        if (env.OpenFirmaShared) {
            database = env.OpenFirmaShared(FirmaId);
        } else if (data::DbUser) {
            data::TBoFirmy firmy;
            std::unique_ptr<data::TBoFirma> firma = firmy.LoadFirma(FirmaId);
            if (firma && firma->Exists())
                database = firma->OpenSharedDatabase(false);
        }
        if (!database) {
            database = std::make_unique<db::Database>(QStringLiteral("UdrzbaS"));
            database->setOptions(options);
            database->setPath(db::storageFile(db::StoragePart::CompanyShared, m_dataDir));
            database->open();
        }
        m_shared = std::move(database);
    }
    return m_shared.get();
}

void TUdrzbaFirmaItem::ReleaseDatabases()
{
    // Destroys only what FolderDatabase opened. Pointers obtained from it become invalid, so locks
    // on them must be gone by now.
    m_local.reset();
    m_shared.reset();
}

void TUdrzbaFirmaItem::Execute()
{
    if (!RunTablePhase())
        return;
    // The company is opened for its data modules between the phases.
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    QString errorText;
    // A missing hook counts as a company that could not be opened. The data phase is then not
    // started and DataLevel goes to 5, with the hook's own text preferred to the general one.
    const bool opened = env.OpenFirmaById ? env.OpenFirmaById(FirmaId, errorText) : false;
    if (!opened) {
        if (errorText.isEmpty())
            errorText = QStringLiteral("Data firmy %1 nelze otevřít.").arg(Caption);
        ReportMessage(QString(), errorText);
        RaiseLevel(DataLevel, 5);
        return;
    }
    RunDataPhase();
}

void TUdrzbaFirmaItem::RunDataSteps()
{
    std::vector<std::pair<char, data::TdmAbs*>> modules;
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    if (env.CompanyModules) {
        modules = env.CompanyModules();
    } else if (data::dmG) {
        const data::TModuleDataModules& m = data::dmG->Modules();
        // The order is the order of the maintenance. Two modules carry the flag L, so ModuleL
        // switches both.
        modules = {{'L', m.Lsys}, {'L', m.L}, {'C', m.C}, {'K', m.K}, {'J', m.J}, {'S', m.S}, {'M', m.M}};
    }
    const auto selected = [this](char flag) {
        return (flag == 'L' && Options.ModuleL) || (flag == 'C' && Options.ModuleC) ||
               (flag == 'K' && Options.ModuleK) || (flag == 'J' && Options.ModuleJ) ||
               (flag == 'S' && Options.ModuleS) || (flag == 'M' && Options.ModuleM);
    };
    // Modules reach their item through the current pointer, so it is set for the duration of one
    // step. The previous value is put back afterwards, also when the step throws one of the two
    // caught kinds.
    const auto run = [this](const std::function<void()>& step) {
        TUdrzbaItem* previous = CurrentUdrzbaItem();
        SetCurrentUdrzbaItem(this);
        try {
            step();
        } catch (const dataset::EAbort&) {
            // A step that showed its message and stopped.
        } catch (const std::exception& e) {
            // A step interrupted by the exception is closed first: its findings get reported, and
            // the next module's BeginStep is not refused.
            if (StepOpen())
                EndStep();
            RaiseLevel(DataLevel, 4);
            ReportMessage(QString(), OneLine(FailureText(e)));
        }
        SetCurrentUdrzbaItem(previous);
    };
    bool first = true;
    for (const auto& [flag, module] : modules) {
        if (!selected(flag) || !module)
            continue;
        // The first selected module runs without this test; from the second on, a cancelled phase
        // ends the loop.
        if (!first && !DataRunning())
            break;
        first = false;
        // The init capture makes a plain copy of the pointer, because a name from a structured
        // binding cannot be captured directly in C++17.
        run([&, m = module] { MaintainModule(*this, m); });
    }
    // The modules that ran get their last step: totals that depend on what
    // every module wrote (the accounting turnovers after the invoices'
    // re-posting).
    for (const auto& [flag, module] : modules)
        if (selected(flag) && module && DataRunning())
            run([m = module] { m->RunMaintenanceAfterModules(); });
}

// --- the list ---------------------------------------------------------------------------

TUdrzbaItems::~TUdrzbaItems() { Clear(); }

void TUdrzbaItems::Clear()
{
    // Items of a list that does not own them are only forgotten; their owner deletes them. The
    // list is empty afterwards either way.
    if (m_owns)
        for (TUdrzbaItem* item : m_items)
            delete item;
    m_items.clear();
}

int TUdrzbaItems::WorstState() const
{
    // Starts at 0, the answer for an empty list. The maximum treats a numerically higher state as
    // worse, so the order of the state values matters.
    int v = 0;
    for (auto* i : m_items)
        v = std::max(v, i->State());
    return v;
}

int TUdrzbaItems::WorstTableLevel() const
{
    int v = 0;
    for (auto* i : m_items)
        v = std::max(v, i->TableLevel);
    return v;
}

int TUdrzbaItems::WorstDataLevel() const
{
    int v = 0;
    for (auto* i : m_items)
        v = std::max(v, i->DataLevel);
    return v;
}

int TUdrzbaItems::TotalErrors() const
{
    // Sums what the latest data phase of each item counted; an item without one contributes its
    // initial value.
    int v = 0;
    for (auto* i : m_items)
        v += i->ErrorCount;
    return v;
}

int TUdrzbaItems::TotalCritical() const
{
    int v = 0;
    for (auto* i : m_items)
        v += i->CriticalCount;
    return v;
}

int TUdrzbaItems::TotalWarnings() const
{
    // Warnings suppressed through the environment are missing here, as EndStep drops them before
    // counting.
    int v = 0;
    for (auto* i : m_items)
        v += i->WarningCount;
    return v;
}

}  // namespace pelorn::admin
