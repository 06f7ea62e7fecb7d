#pragma once

#include "platform/dataset/DataSetTypes.h"
#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pelorn {
class TFTable;
class TExIniFile;
}  // namespace pelorn
namespace pelorn::db {
class Database;
class SqlBuilder;
}  // namespace pelorn::db
namespace pelorn::dataset {
class TDataSet;
class TQuery;
}  // namespace pelorn::dataset
namespace pelorn::reports::qr {
class TQrReport;
}

// The preparation run of a report: TReportRec::BeginPrepare, Prepare, the
// engine's action (preview, print, design), EndPrepare. The run reads the
// description file, finds or opens its datasets, works out the record
// selection and the period, calls the routine of the report's type or
// filters the tables itself, and leaves everything the engine needs in the
// run state. EndPrepare gives the borrowed tables back as they were and
// frees every dataset the run created.
namespace pelorn::reports {

// --- finding tables by name ------------------------------------------------------------

// The tables that open windows own, by component name; the windows layer
// installs the lookup (nullptr: none). Not owned.
using TWindowTableLookup = std::function<TFTable*(const QString& name)>;
void SetWindowTableLookup(TWindowTableLookup lookup);
// Null for an empty name; else the first table of that component name among
// the data modules' tables (in the modules' order), then the windows' tables.
TFTable* FindTableByName(const QString& name);
// Whether a window, not a data module, owns the table of that name.
bool IsWindowTable(const QString& name);

// The condition of a filter text of the dataset layer over the dataset's
// fields as SQL with every value bound; empty when the text is empty or a
// part of it cannot be said in SQL exactly as the dataset decides it.
// EDatabaseError for a text that does not parse.
db::SqlBuilder DataSetFilterToSql(const dataset::TDataSet& dataSet, const QString& filter,
                                  dataset::TFilterOptions options);

// --- the databases a Data section may name -------------------------------------------------

// The names a description file's Database key may use, registered by the
// company layer when a company opens (and by tests): empty or "PELORNSS"
// the company's shared part (the default), "PELORNLS" its local part,
// "PELORNPRG" the program data, "WORK" the work database. Not owned.
void SetReportDatabase(const QString& name, db::Database* database);
// Takes every name out (and the work database's attachment down).
void ClearReportDatabases();
// The database of a name (case-insensitive; empty: the shared part), or
// null for a name not registered. Without a registration the shared and
// the local part are the open company's (the ledger data module's),
// "PELORNPRG" the program data and "WORK" the instance's work database.
db::Database* FindReportDatabase(const QString& name);

// The work database joined with the open company's tables. When a company
// opens, the company layer attaches the work database to its shared part
// under ReportWorkSchema(), so that one statement of the shared part reads
// work tables beside company tables ("... join work.Rep7 w on ..."): on a
// file the instance's work database, on a server the temporary tables of
// the shared part's own connection (private to this instance, gone with
// it). The work database is then the one registered as "WORK", where
// ReportWorkDatabase() makes work tables. Null takes the attachment down
// (before the company's databases are closed); a new company replaces the
// old one's. Attaching needs no unit of work in progress; an engine error
// leaves nothing attached and passes on.
QString ReportWorkSchema();
void AttachReportWorkDatabase(db::Database* company);
// The company database the work database is attached to; null for none.
db::Database* ReportWorkAttachedTo();
// Keeps the attachment true when the instance's work file was removed under
// the running program and made anew: the company then joins the new file.
// ReportWorkDatabase() calls it; outside a unit of work of the company only.
void KeepReportWorkAttached();

// --- long walks ---------------------------------------------------------------------------

// One walk of steps. The runner calls Step while Counter is below Maximum
// and the user has not stopped it; every step that returns true counts one.
// A step may raise Maximum or set Counter to Maximum to end the walk.
struct TStepWalk {
    QString Caption;
    QString Action;
    std::int64_t Counter = 0;
    std::int64_t Maximum = 0;
    std::function<bool(TStepWalk& walk)> Step;
};

// Runs walks. The windows show a progress window with "Storno"; tests run
// them directly. Run answers true when every step ran, false when the walk
// was stopped (by the user or by a step returning false).
class TStepRunner {
public:
    virtual ~TStepRunner() = default;
    virtual bool Run(TStepWalk& walk) = 0;
};
// Runs the steps at once; StopBeforeStep (when >= 0) stops the walk as a
// user would before that step.
class TDirectStepRunner : public TStepRunner {
public:
    bool Run(TStepWalk& walk) override;
    std::int64_t StopBeforeStep = -1;
};
// The runner installed (not owned); a TDirectStepRunner when none.
void SetStepRunner(TStepRunner* runner);
TStepRunner& StepRunner();

// The text every page of a report shows when its preparation was stopped.
QString IncompleteReportText();

// --- run state -------------------------------------------------------------------------

// The saved filter state of a borrowed table.
struct TFilterInfo {
    QString Filter;
    bool Filtered = false;
    dataset::TFilterOptions Options = 0;
    dataset::TFilterRecordEvent OnFilterRecord;
    bool HasPosition = false;
    dataset::TBookmark Position;
};

// A table of Tabulky. Table is null for a table a window owns: it is found
// by name each time.
struct TDataSetEntry {
    QString Name;
    TFTable* Table = nullptr;  // not owned
};

// A detail query of the report whose parameters are named like fields of
// its master (":Ucet"): the engine reopens it for every master row.
struct TDetailLink {
    dataset::TQuery* Detail = nullptr;    // not owned
    dataset::TDataSet* Master = nullptr;  // not owned
};

// The settings of a generated template ([Vzhled], [Nazev2Navesti],
// [MinSirkaMM], [MaxSirkaMM], CaptionSestavaJePrazdna).
struct TAutoTemplateSettings {
    QString EmptyText = QStringLiteral("sestava je prázdná");
    QString Columns, Sums, Groups;
    int DateFormat = 1;
    int Orientation = 0;
    bool SeparateFirstLevelGroups = false;
    bool TotalsOnly = false;
    bool RowsMayWrap = true;
    QString Font = QStringLiteral("Arial");
    int FontSize = 8;
    int MinFontSize = 2;
    bool PageHeader = true, PageNumber = true, ColumnHeaders = true, GroupHeaders = true, GroupLevel = true,
         RecordCount = true, GroupSeparators = true, GrandTotalSeparator = true;
    QStringList MinWidths, MaxWidths;  // "field=mm" lines
    QStringList Captions;              // [Nazev2Navesti] "field=caption" lines
};
// Reads the settings; the apostrophe rule of CaptionSestavaJePrazdna: a
// leading apostrophe is removed, every trailing apostrophe becomes a blank.
TAutoTemplateSettings ReadAutoTemplateSettings(const TExIniFile& description);

// The generator of templates from a dataset (the report engine installs
// it). It keeps the generated template in memory for the run.
class TAutoTemplateGenerator {
public:
    virtual ~TAutoTemplateGenerator() = default;
    virtual void Generate(TReportRec& report, dataset::TDataSet& dataSet, const TAutoTemplateSettings& settings,
                          const TReportMargins& margins) = 0;
};
void SetAutoTemplateGenerator(TAutoTemplateGenerator* generator);  // not owned
TAutoTemplateGenerator* AutoTemplateGenerator();

// One visible column of a grid a report is generated from: its field and
// its width divided by the column's default width.
struct TGridColumn {
    QString FieldName;
    double WidthRatio = 1.0;
};
// What a window may set of its grid's report besides the columns: the
// caption of the preview window (the report's title when empty) and page
// margins in millimetres in place of the printer's (a negative one keeps
// the printer's).
struct TGridReportPage {
    QString PreviewCaption;
    double Left = -1, Top = -1, Right = -1, Bottom = -1;
};

// A work table a routine made for this run; dropped when the run ends.
struct TRunWorkTable {
    db::Database* Database = nullptr;  // not owned
    QString Name;
};

struct TReportRunState {
    std::vector<std::unique_ptr<dataset::TDataSet>> PreparedDataSets;
    // Dropped at EndPrepare, after the datasets that read them are freed.
    std::vector<TRunWorkTable> WorkTables;
    std::vector<TDataSetEntry> DataSets;
    std::vector<std::optional<TFilterInfo>> FilterInfos;  // one per entry of DataSets
    QStringList DataSetNames;
    dataset::TDataSet* MainDataSet = nullptr;  // not owned
    QString SourceName;
    TFTable* MarkedSource = nullptr;  // not owned
    bool FromDataModule = false;
    QString Description;
    QString EmailAddress;
    QString TemplateFile;
    bool TemplateGiven = false;
    // A template generated in memory for this run (with its settings).
    std::optional<TAutoTemplateSettings> AutoTemplate;
    bool MarginsFromTemplate = false;
    TReportMargins Margins;
    // A grid's report: the preview caption and margins its window asked for.
    TGridReportPage GridPage;
    bool SmallerThanA4 = false;
    int SmallerHeight = 0;
    int SmallerWidth = 0;
    int SmallerPlacement = 1;
    bool DetachDataSet = false;
    std::vector<TDetailLink> DetailLinks;
    std::function<void(TReportRec&)> AfterLoadHook;
    // Captions the routine gives labels of the template, by the label's name
    // (set when the template is loaded; a template without the label
    // ignores it).
    std::vector<std::pair<QString, QString>> LabelCaptions;
    // What the routine gives components of the template by their names,
    // where the columns are known only when the data are: a data field gets
    // the field, an expression the expression's text (set when the template
    // is loaded; a template without the component ignores it); an empty
    // text hides the component.
    std::vector<std::pair<QString, QString>> FieldBindings;
    std::function<void()> BeforeOpenHook;
    // The preparation was stopped; every page says so.
    bool Incomplete = false;
    // The template the engine loaded or generated for this run (owned by
    // the run); the after-load hooks find its bands and components by name.
    std::shared_ptr<qr::TQrReport> Template;
    // The grid's visible columns of an automatic report of a grid.
    std::vector<TGridColumn> GridColumns;
    // A preview still produces the pages from the run's datasets: it ends
    // the run itself when the last page is made.
    bool HeldByPreview = false;
};

// What Prepare is asked for.
struct TPrepareRequest {
    int Purpose = rpPreview;
    int SelectionKind = skAll;
    TReportMargins Margins;
    int SmallerPlacement = 1;
    QDate DateFrom;
    QDate DateTo;
    bool FromActive = false;
    bool ToActive = false;
    // The order chosen in the reports manager (a field of the main
    // dataset); empty: the description's own.
    QString OrderBy;
};

// The selection of BuildSelectionDescription.
struct TSelectionDescription {
    dataset::TFilterOptions FilterOptions = dataset::foNoPartialCompare;
    QString SelectionFilter;
    db::SqlBuilder SelectionSql;
    QString Description;
};
// The record selection of a table: all rows "Všechny záznamy"; the current
// record "Aktuální záznam" with conditions on its key; marked rows
// "Označené záznamy" with conditions on the marked keys; the table's filter
// "Podle filtru '%s'" (", rozlišovat malá a velká písmena" when it is
// case-sensitive) with its conditions and options.
TSelectionDescription BuildSelectionDescription(TFTable* table, int kind);

// The readable text, the filter expression and the SQL condition of a
// table's saved filter (the windows' filter definitions); the windows layer
// installs the conversions. Without them the table's own filter text is the
// saved filter.
struct TSavedFilterForms {
    QString Expression;
    db::SqlBuilder Sql;
    QString Text;
};
using TSavedFilterConversion = std::function<std::optional<TSavedFilterForms>(TFTable& table)>;
void SetSavedFilterConversion(TSavedFilterConversion conversion);

// The period of [Obdobi] over a table.
struct TPeriodCondition {
    QString Filter;
    db::SqlBuilder Sql;
    QString Text;
};
TPeriodCondition ReadPeriodCondition(const TExIniFile& description, dataset::TDataSet* table, const QDate& from,
                                     const QDate& to, bool fromActive, bool toActive);

// A statement with its "?" values turned into named parameters for the
// dataset layer's queries (":pelornRozsah1" ...), the names and values
// appended to Params.
QString NamedParameters(const db::SqlBuilder& q, QList<QPair<QString, QVariant>>& params);

// "%%Rozsah" -> "and " + condition; "%%WhereRozsah" -> "WHERE " + condition
// (nothing when the condition is empty); the condition's values stay bound.
db::SqlBuilder ApplyRangeToSql(const QString& sql, const db::SqlBuilder& condition);

// The placement of a form smaller than A4 on a page of Width x Length mm:
// the page margins and the detail height (placement 1 right top, 2 right
// middle, 3 left bottom; other values keep Current).
struct TSmallerPlacementResult {
    double Top = 0, Left = 0, Bottom = 0, Right = 0;
    int DetailHeight = 0;
    bool Applied = false;
};
TSmallerPlacementResult PlaceSmallerForm(double pageWidth, double pageLength, int smallerWidth, int smallerHeight,
                                         int placement);

// The run's own filtering of the main dataset (reports without a routine
// and type 3): marked rows by their keys; the current record by its key
// when the dataset has the key's fields; all rows and the table's filter by
// the selection and the period joined with "and".
void FilterMainDataSet(dataset::TDataSet* main, int kind, const QString& selectionFilter,
                       dataset::TFilterOptions options, const QString& periodFilter);

// Whether a report in a preparation run has a dataset of that name.
bool ReportQueryNameBusy(const QString& name);

// "d.m.yyyy" whatever the locale.
QString CzechDateText(const QDate& date);

}  // namespace pelorn::reports
