#pragma once

#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}

// The pieces the routines of the accounting documents' reports share.
namespace pelorn::reports::documents {

// "Alias."Field"".
QString Col(const char* alias, const QString& field);

// The series selected in the window WindowName (SeriesField = the series,
// and the line "Dokladová řada <series> " added to the run's description)
// and the record selection (ApplyReportSelection with Query), series first.
db::SqlBuilder WindowSeriesAndSelection(TrppInfo& info, dataset::TDataSet* query, const QString& windowName,
                                        const QString& seriesField);

// The date of the carried-forward rows of the books, 1.1.1000 (before every
// document), and the mark of their column Prevod.
QDate CarryForwardDate();
inline constexpr const char* kCarryForwardMark = "převod";
// "select <CarryForwardDate()> as DateField", the date bound (typed on a
// server; a file keeps it as it stores dates, where a cast would make it a
// number).
db::SqlBuilder CarryForwardHead(const db::Database& company, const QString& dateField);
// ", 'převod' as Prevod" bound; ", '' as Prevod" for the documents' rows.
db::SqlBuilder CarryForwardMark();
QString NoMark();
// An empty text of a field's width in a table of the accounting documents,
// named as the field.
QString EmptyText(const QString& table, const QString& field);
// " from Table t1 left outer join LDOKLADY t2 on (t1.DoklRada = t2.Rada)".
db::SqlBuilder WithSeries(db::Database& company, const QString& table);
// " order by" the fields, quoted.
QString OrderBy(const QStringList& fields);
// " order by" the fields of the index the window's table TableName (a
// table of a data module, "taBankaP") is ordered by, each of the table
// Alias; empty when the table is not found or has no index fields.
QString OrderAsWindowTable(const QString& tableName, const char* alias);

// ", alias.field" for every field of Def that Taken does not hold yet, each
// name then taken (the names become unique, so the conditions of the
// window's table apply to a derived table). With a Prefix a name already
// taken comes as ", alias.field as PrefixField" (unless that is taken as
// well, or the field is the join's Key).
QString OtherColumns(const db::TableDef& def, const char* alias, QStringList& taken, const QString& prefix = {},
                     const QString& key = {});

// Inserts the rows Rows selects from Company into the run's work table
// Table (its columns Names, in the order of Rows' columns): one INSERT ...
// SELECT when the work database is joined to the company, else the rows
// pass through, bound, in one unit of work.
void InsertRowsIntoWorkTable(db::Database& company, const QString& table, const QStringList& names,
                             const db::SqlBuilder& rows);

// The books of the open company: "P" double-entry (kinds P, N, R, V), "J"
// single-entry (J, C), "H" a household; empty with no company or another
// kind.
QString CompanyBookKind();

// (coalesce(Field, false) = false): an unset flag is not set.
db::SqlBuilder FlagNotSet(const QString& field);

// The definition of the table Name ("CPZ") among Tables (TablesC(),
// TablesL()); EDatabaseError when there is none.
const db::TableDef& DocumentsTableDef(const std::vector<db::TableDef>& tables, const QString& name);

}  // namespace pelorn::reports::documents
