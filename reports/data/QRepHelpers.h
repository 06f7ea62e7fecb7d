#pragma once

#include "platform/dataset/TQuery.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

namespace pelorn {
class TFTable;
}
namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
class TDataSource;
class TField;
class TTable;
}  // namespace pelorn::dataset

// The small library every data-preparation routine builds its datasets
// with: the report's query, the record selection and period as bound SQL
// conditions and header texts, single aggregate values, and work tables in
// the instance's work database. Values never enter SQL as text.
namespace pelorn::reports {

// --- the report's queries ---------------------------------------------------------------

// The query class of report preparation: a query that opens with a friendly
// error.
class TAuxQuery : public dataset::TQuery {
public:
    using dataset::TQuery::TQuery;
    // Opens; true. A database error shows "Pro tisk sestavy nelze použít
    // nastavený filtr" and answers false; other exceptions pass.
    bool OpenChecked();
};

// A new report query on Database named Name (the report's SourceName, a
// detail with its suffix), owned by the report's run (PreparedDataSets).
// Null after the warning "Prosím vyčtejte až bude dokončena příprava
// sestavy." when a run in progress already has a dataset of that name.
TAuxQuery* CreateReportQuery(const QString& name, TReportRec& report, db::Database& database);

// The report query of the run (its source name) on Database with the
// record selection's condition in Selection (the query carrying the
// selection's filter); null after the warning when the name is busy.
TAuxQuery* CreateRunReportQuery(TrppInfo& info, db::Database& database, db::SqlBuilder& selection);

// Sets the query's text to Statement, its values bound as the query's
// parameters (the query is closed).
void SetReportQueryStatement(dataset::TQuery& query, const db::SqlBuilder& statement);

// The condition of the record selection (all rows: the period; current or
// marked: the selection; the table filter: the period with a query, which
// then carries the filter, the selection without one). With a query the
// query also gets the selection's filter text and options (an empty text
// switches its filter off).
void ApplyReportSelection(const TrppInfo& info, dataset::TDataSet* query, db::SqlBuilder& condition);

// The detail of Master under the run's source name + "P" as the run's
// main dataset: Statement, whose parameters are named like the master's
// KeyFields, set from the master's current row (empty texts without one)
// and reopened by the engine for every master row. False when the query
// cannot be made or does not open.
bool OpenReportDetailQuery(TrppInfo& info, db::Database& company, dataset::TDataSet& master,
                           const db::SqlBuilder& statement, const QStringList& keyFields);

// The fields of the table's active index joined by ", " (quoted), for an
// ORDER BY; empty without one.
QString IndexFieldsForOrderBy(dataset::TTable& table);

// The value of the dataset's first field named EMAIL in any letter case, as
// text; empty when it has none.
QString QueryEmailFieldValue(dataset::TDataSet& dataSet);

// The select list of a join: every column once under its own name; a name
// already taken gets "_1", "_2", ... appended, so that "t2.Agenda" beside
// "t1.Agenda" reads "Agenda_1".
class TSelectList {
public:
    explicit TSelectList(db::Database& database) : m_db(database) {}
    // Alias.Field under its name (or the next free one).
    TSelectList& Column(const QString& alias, const QString& field);
    // Every column of the company table (its logical name, "SVFH.DB") in
    // its order, skipping the fields already listed from the same alias.
    TSelectList& AllOf(const QString& table, const QString& alias);
    QString Sql() const { return m_items.join(QStringLiteral(", ")); }

private:
    db::Database& m_db;
    QStringList m_items;
    QSet<QString> m_taken;   // output names, lower case
    QSet<QString> m_listed;  // "alias.field", lower case
};

// A data module's table walked whole by a report: while the guard lives
// the table's controls are disabled and its filter is off; at its end
// (also when leaving by an exception) the table gets back its filter, its
// filter options and handler, its index, its master link and its current
// row, and its controls are enabled. Guard a detail after its master, so
// that the master's row is back before the detail looks for its own.
class TTableWalkGuard {
public:
    explicit TTableWalkGuard(dataset::TTable* table);
    ~TTableWalkGuard();
    TTableWalkGuard(const TTableWalkGuard&) = delete;
    TTableWalkGuard& operator=(const TTableWalkGuard&) = delete;

private:
    dataset::TTable* m_table;  // not owned
    QString m_filter;
    bool m_filtered = false;
    dataset::TFilterOptions m_filterOptions = 0;
    dataset::TFilterRecordEvent m_onFilterRecord;
    QString m_indexName;
    dataset::TDataSource* m_masterSource = nullptr;  // not owned
    QString m_masterFields;
    bool m_hadRow = false;
    dataset::TBookmark m_row;
};

// --- conditions and texts --------------------------------------------------------------

// Adds (Field >= from) and (Field <= to) (each only when used and set) to
// Condition with "and", and replaces Description by "Období %s až %s (%s)",
// "Období od %s (%s)", "Období do %s (%s)" or nothing.
void AddDateRangeCondition(const QString& fieldName, bool useFrom, bool useTo, const QDate& from, const QDate& to,
                           db::SqlBuilder& condition, QString& description);
// Condition := the bounds that are set, joined with "and"; empty when none.
void AddNumberRangeCondition(const QString& fieldName, db::SqlBuilder& condition, const QDate& from, const QDate& to);
// The navigation of an agenda window: whether a node below the root is
// selected and the value it stands for (a document series, a code).
class TNavigSelection {
public:
    virtual ~TNavigSelection() = default;
    virtual bool HasSelection() const = 0;
    virtual QString SelectedValue() const = 0;
};
// False when Navig is null (Condition emptied). With a selection: Condition
// := (Field = series) with the series bound, Description += CR LF +
// Format(DescriptionFormat, series). True whenever Navig is given.
bool AddNavigSeriesCondition(const TNavigSelection* navig, db::SqlBuilder& condition, QString& description,
                             const QString& fieldName, const QString& descriptionFormat);
bool AddNavigNodeCondition(const TNavigSelection* navig, db::SqlBuilder& condition, QString& description,
                           const QString& fieldName, const QString& descriptionFormat);
bool NavigHasSelection(const TNavigSelection* navig);
// The navigation of an open agenda window by the window's name ("fmCDenik");
// the windows layer installs the lookup. Null when the window is closed or
// no lookup is installed.
using TWindowNavigLookup = std::function<const TNavigSelection*(const QString& windowName)>;
void SetWindowNavigLookup(TWindowNavigLookup lookup);
const TNavigSelection* FindWindowNavig(const QString& windowName);
// "A, B"; the non-empty one; or empty.
QString JoinWithComma(const QString& a, const QString& b);
QString Parenthesize(const QString& s);
// Whether the open company keeps double-entry books (kinds P, N, R and V);
// false with no company.
bool CompanyKeepsDoubleEntryBooks();
// Empty for a company keeping double-entry books (P, N, R), else S.
QString TextUnlessFirmaTypePRN(const QString& s);

// --- aggregates ---------------------------------------------------------------------------

// SUM(Field) of the table's matching rows, summed in whole hundredths and
// rounded to hundredths; 0 for no rows.
double SqlSumOfField(db::Database& db, const QString& table, const QString& field, const db::SqlBuilder& condition);
// The SQL of the sum of Expression (a column, quoted, perhaps with its
// table's alias) in whole hundredths: the same integer on both engines,
// each value rounded halves away from zero; null for no rows.
QString SqlHundredthsSum(const db::Database& database, const QString& expression);
// The SQL of Expression in whole hundredths (rounded halves away from zero),
// the same integer on both engines; compare amounts with it.
QString SqlHundredths(const db::Database& database, const QString& expression);
double SqlCountOfTable(db::Database& db, const QString& table, const db::SqlBuilder& condition);
std::int64_t SqlRecordCount(db::Database& db, const QString& table, const db::SqlBuilder& condition);
// Value := 0 when the statement gives no row, Default when its first value
// is null, else that value.
void SqlScalarValue(db::Database& db, const db::SqlBuilder& statement, const QVariant& defaultValue, QVariant& value);
// The first value as text read as a 64-bit number; 0 without a row or for
// a text that is not a number.
std::int64_t SqlInt64Value(db::Database& db, const db::SqlBuilder& statement);
std::int64_t StrToInt64OrZero(const QString& s);

// --- work tables ---------------------------------------------------------------------------

// The work database of the running instance (registered as "WORK", else
// the ledger's).
db::Database& ReportWorkDatabase();
// A work table name unique in this run of the program ("Rep" + number).
QString NewWorkTableName(const QString& prefix = QStringLiteral("Rep"));
// The column of a field: its name, the engine's type and size (texts with
// the Czech collation); amounts of two decimals become money columns.
db::FieldDef SqlColumnDef(const dataset::TField& field);
// Creates the table (dropping one of that name first).
void CreateWorkTable(db::Database& work, const QString& tableName, const std::vector<db::FieldDef>& columns);
// Copies the rows of Statement into a new table of Work (columns as the
// query gives them); the rows copied. Source and work may be one database.
std::int64_t CopyQueryToTable(db::Database& source, db::Database& work, const QString& tableName,
                              const db::SqlBuilder& statement);
// Statement (a SELECT without WHERE) with the record selection as its
// WHERE, copied into a new work table; the rows copied, or -1 when the
// report query's name is busy (the warning was shown).
std::int64_t CopySelectionToTable(db::Database& source, const QString& statement, const QString& tableName,
                                  const TrppInfo& info);

// The size of a field of a table of the accounting documents (CDENIK,
// CPOKL, CPZ ...); EAssertionFailed "Udaj nenalezen" for an unknown field.
int DocumentsFieldSize(const QString& table, const QString& field);

// The check-error table: Datum, Doklad, DoklRada, DokladS, VarSym,
// FirmaNazev, Text (sizes of the journal and the cash book), Castka
// (money), TypChyby (2: "Ch" error, "V" warning), Chyba (150).
void CreateCheckErrorTable(db::Database& work, const QString& tableName);
void InsertCheckErrorRow(db::Database& work, const QString& tableName, const QString& doklad, const QDate& datum,
                         const QString& doklRada, const QString& dokladS, const QString& varSym,
                         const QString& firmaNazev, const QString& text, double castka, const QString& typChyby,
                         const QString& chyba);
// The missing-numbers table: Doklad, Cislo, Rozmezi (30), Msg (40).
void CreateMissingNumbersTable(db::Database& work, const QString& tableName);
void InsertMissingNumberRow(db::Database& work, const QString& tableName, const QString& prefix, std::int64_t number,
                            const QString& range);
// Fills the missing-numbers table ReportTableName with the gaps of
// NumberField in the rows of Table (Condition: the routine's conditions,
// empty for all rows), walking them under the step runner ("Příprava dat",
// "Probíhá příprava dat pro sestavu"). A walk that is stopped shows "Byla
// přerušena příprava dat", keeps the ranges found so far, marks the report
// incomplete and answers false.
bool PrepareMissingNumbersTable(db::Database& source, const QString& table, const QString& reportTableName,
                                const db::SqlBuilder& condition, const QString& seriesField, const QString& numberField,
                                TrppInfo& info);

}  // namespace pelorn::reports
