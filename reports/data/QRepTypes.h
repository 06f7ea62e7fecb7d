#pragma once

#include "platform/dataset/DataSetTypes.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::dataset {
class TDataSet;
}

// The report-type registry and the record a data-preparation routine gets.
//
// A report's description file names a type number ([Nastaveni] Typ); each
// report-data module registers its routines by number at start, and the
// preparation run calls the routine of the report's number with a TrppInfo
// filled with everything the run worked out.
//
// Other names of the same things, as routines of the report data call them:
//   TrppInfo: MainDataSet = DataSet, TemplateName = TemplateFile,
//     ConditionText = Description, EMail = EmailAddress, DatumOd/DatumDo =
//     DateFrom/DateTo, DatumOdOn/DatumDoOn = UseDateFrom/UseDateTo;
//   TReportRec (QRepRun.h): TableList = DataSets, SourceTable =
//     MarkedSource, TemplateHook = AfterLoadHook, SaveTableFilters =
//     SaveFilters, ReportTemplateLoaded = AfterReportLoaded;
//   helpers (QRepHelpers.h): SqlCountOfRows = SqlCountOfTable,
//     IndexOrderByFields = IndexFieldsForOrderBy, FindDataModuleTable =
//     FindTableByName, PrepareSelectionWorkTable = CopySelectionToTable,
//     CreateTableFromQueryResult = CopyQueryToTable, AddDateBoundsCondition
//     = AddNumberRangeCondition, FillReportLogoAndLabels =
//     SetReportLogoAndLabels;
//   questions (QRepQuestions.h): AskReportColumn = AskColumn,
//     AskPowerOfAttorneySubject = AskPowerOfAttorneyText,
//     AskCollectiveNoticeDates = AskEmployerNoticeParams,
//     AskPremiumOverviewDates = AskPrintDatesParams;
//   groups (QRepFiles.h): BuildReportGroups = BuildReportGroupTree,
//     ReloadReportGroups; ReportFitsFirma = TReportRec::IsShownForCompany,
//     TReportRec.AsksPeriod = HasPeriod, TReportRec.GetFileName = FullFileName.
namespace pelorn::reports {

class TReportRec;

// What the run is for.
enum TReportPurpose : int { rpPreview = 0, rpPrint = 1, rpDesign = 2 };
// Which rows of the marked-records table the report takes.
enum TSelectionKind : int { skAll = 0, skCurrent = 1, skMarked = 2, skFilter = 3 };

// Page margins in millimetres.
struct TReportMargins {
    int Left = 10;
    int Top = 10;
    int Right = 10;
    int Bottom = 10;
    bool operator==(const TReportMargins&) const = default;
};

// The record a data-preparation routine receives. The SQL conditions are
// statements' conditions with every value bound; the filter conditions are
// filter texts of the dataset layer (parsed, evaluated in memory or turned
// into bound SQL, never pasted into SQL).
struct TrppInfo {
    TReportRec* Report = nullptr;          // not owned
    dataset::TDataSet* DataSet = nullptr;  // the main dataset; not owned
    QStringList DataSetNames;              // datasets offered to the template
    int Purpose = rpPreview;
    QString TemplateFile;  // empty: the template is generated
    int SelectionKind = skAll;
    QString SelectionFilter;
    QString PeriodFilter;
    dataset::TFilterOptions FilterOptions = dataset::foNoPartialCompare;
    db::SqlBuilder SelectionSql;
    db::SqlBuilder PeriodSql;
    QString OrderBy;
    QStringList OrderFields;
    QDate DateFrom;  // invalid: none
    QDate DateTo;
    bool UseDateFrom = true;
    bool UseDateTo = true;
    TReportMargins Margins;
    QString Description;
    QString EmailAddress;
};

// True when there is something to show; false ends the run quietly (the
// routine showed its own message). A routine that raises ends the run with
// the exception's message.
using TReportRoutine = std::function<bool(TrppInfo&)>;

struct TReportType {
    int Number = 0;
    TReportRoutine Routine;
};

// The process-wide registry of report types. Entries are never removed
// while the program runs.
class TReportTypes {
public:
    static TReportTypes& Instance();
    void Add(int number, TReportRoutine routine);
    // The first entry of the number; null when there is none.
    const TReportType* Find(int number) const;

private:
    std::vector<TReportType> m_types;
};

// For routines of financial statements: true when the company's statement
// algorithm of StatementId exists. Otherwise the information "Nelze
// zobrazit sestavu %s." with the report's title, the reason and, when the
// period begins in another year than the statement's layout, the advice
// "Pro období %s doporučujeme použít sestavu ze složky %s."; false.
bool CheckStatementReportPeriod(const TrppInfo& info, const QString& statementId);

// The report engine's after-load hooks that routines attach to their run
// (TReportRunState::AfterLoadHook): the company's logo with the labels named
// by the field descriptions, and the optional sections of document reports.
// The engine installs them; until then they are empty.
struct TTemplateHooks {
    std::function<void(TReportRec&)> LogoAndLabels;
    std::function<void(TReportRec&)> DocumentBands;
};
void SetTemplateHooks(TTemplateHooks hooks);
const TTemplateHooks& TemplateHooks();

// Registers the framework's own types (3: no preparation, 1100: companies
// and their official forms, 20001: the financial overview as at a date).
// Called once at start; a second call adds nothing.
void RegisterFrameworkReportTypes();

}  // namespace pelorn::reports
