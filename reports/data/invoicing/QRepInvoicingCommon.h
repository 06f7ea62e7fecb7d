#pragma once

#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepTypes.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn {
class TFTable;
}

// What the report routines of invoicing and the warehouse share: the
// joined document query with its columns named once each, the navigation
// of the calling window and the hand-over to the report.
namespace pelorn::reports::invoicing {

// The header line of every navigation condition of these reports, for
// document series as well as warehouses.
inline constexpr const char* kNavigLineFormat = "Sklad %s ";

// A quoted identifier of the routines' SQL.
inline QString Id(const QString& name) { return db::quoteIdentifier(name); }

// A table of the company, quoted, with its alias.
QString CompanyTable(db::Database& company, const QString& logicalName, const QString& alias);
// (Alias.Field = Value) with the value bound.
db::SqlBuilder AliasEquals(const QString& alias, const QString& field, const QVariant& value);

// "<Header> t1 left outer join LDOKLADY t2" on the document's series.
QString HeaderWithSeries(db::Database& company, const QString& headerTable);
// The memo texts of the header t1: above the items t3, below them t4.
QString MemoJoins(db::Database& company);

// Gives the query Statement and opens it (the friendly message on an
// engine error); opened, it is the run's main dataset with its formats and
// name, and Hook (when set) is the run's template hook. False when it did
// not open.
bool OpenAndHandOver(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement,
                     const std::function<void(TReportRec&)>& hook);

// One report query of the module: the SELECT over the joined tables with
// the routine's own condition, and around it the navigation and the record
// selection over the result's column names, ordered by OrderBy (quoted
// fields joined by ", "; empty: no order).
struct TDocumentQuery {
    QString Select;            // "select <list> from <joins>"
    db::SqlBuilder Own;        // over the aliases of Select; empty: none
    db::SqlBuilder Period;     // over the result's names; empty: none
    QString NavigWindow;       // "fmSVydaneDokl"
    QString NavigField;        // a column of the result ("DoklSRada")
    bool NavigByNode = false;  // the node's code (a warehouse), not a document series
    QString OrderBy;
    std::function<void(TReportRec&)> Hook;
};

// The company the module's routines read; null without a report or company.
db::Database* InvoicingCompany(const TrppInfo& info);
// The ORDER BY list of the data module's table's active index; empty when
// the table is unknown or has none.
QString WindowIndexOrder(const QString& tableName);
// Runs the common steps: the report query under the run's source name on
// the company, the selection, the navigation line, the hand-over and the
// hook. False when the query cannot be made or does not open; the query
// opened otherwise (Opened).
bool RunDocumentQuery(TrppInfo& info, db::Database& company, const TDocumentQuery& spec, TAuxQuery** opened = nullptr);

// A label report's work table: the rows of Select (over the alias t1 of
// the documents) narrowed by the navigation, the record selection and Own,
// copied in their order into a work table of the run with the column
// "Poradi" first and Columns after it (Select gives them in that order).
struct TLabelTable {
    QString Select;
    std::vector<db::FieldDef> Columns;
    db::SqlBuilder Own;
    QString NavigWindow;
    QString NavigField;  // a column of t1
    QString Order;       // quoted fields joined by ", "; empty: none
};
// The label routines' common steps: the report query under the run's
// source name on the work database; unless the template is being designed,
// the number of labels to leave empty (false when cancelled, nothing made);
// the work table with that many empty labels first (Poradi 1..n, the
// documents after them); the query reads it in that order. False when the
// query cannot be made or does not open.
bool RunLabelTable(TrppInfo& info, db::Database& company, const TLabelTable& spec);
// The column Field of the company table as the label table has it, renamed.
db::FieldDef CompanyColumn(db::Database& company, const QString& table, const QString& field, const QString& name = {});

}  // namespace pelorn::reports::invoicing
