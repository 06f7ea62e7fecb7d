#pragma once

#include "platform/db/SqlBuilder.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace pelorn::dataset {
class TDataSet;
class TField;
class TTable;
}  // namespace pelorn::dataset

// Literals and conditions in the two textual languages of the program: the
// filter expressions of the datasets, and SQL statements.
//
// Filter texts are parsed by the dataset layer into an expression tree and
// never reach SQL as text; their texts are quoted with inner apostrophes
// doubled, so a value can never end its literal early. SQL statements are
// composed as SqlBuilder values: names quoted as identifiers, every value
// bound as a parameter. The SQL literal routines remain for texts that must
// show a value in the engine's literal form; their quoted text doubles
// apostrophes too.

namespace pelorn {

// ---- Filter literals (locale-independent: the filter parser reads dates
// day first with ".", numbers with ".") ----
// X in the general format (up to 15 significant digits) with "." decimals.
QString FilterFloatStr(double x);
// 'TRUE' or 'FALSE'.
QString FilterBoolStr(bool b);
// '15.03.2008'
QString FilterDateStr(const QDate& d);
// '15.03.2008 14:05:09'
QString FilterDateTimeStr(const QDateTime& d);
// '14:05:09'
QString FilterTimeStr(const QTime& t);
// "'" + S + "'" with every apostrophe inside doubled: O'Neil gives 'O''Neil'.
QString FilterQuotedStr(const QString& s);
// The filter literal of a field's current value by its type; "" for NULL.
QString FilterFieldLiteral(const dataset::TField& field);
// A field name as the filter parser reads it: plain, or in brackets when it
// holds characters a plain name cannot.
QString FilterFieldName(const QString& name);

// ---- SQL literals (the engine's literal forms) ----
// X formatted with the number format Format ("0.0000", "#,##0.00") and "."
// as decimal separator, whatever the locale.
QString SqlFloatStr(const QString& format, double x);
QString SqlIntStr(qint64 n);
QString SqlBoolStr(bool b);
// "'" + S + "'" with every apostrophe inside doubled: 'O''Neil'.
QString SqlQuotedStr(const QString& s);
// '03/15/2008'
QString SqlDateStr(const QDate& d);
// '03/15/2008 02:05:09 PM'
QString SqlDateTimeStr(const QDateTime& d);
// '02:05:09 PM'
QString SqlTimeStr(const QTime& t);

// ---- Statements (values bound, names quoted) ----
// Items: names and values alternating (a name is a QString). An odd count
// raises EAssertionFailed "Seznam [Nazev,Hodnota] musi obsahovat sudy pocet
// prvku", an empty list "Seznam nesmi byt prazdny".
db::SqlBuilder SqlInsertText(const QString& tableName, const QVariantList& items);
// update "T" set "A" = ?, "B" = ? [where ...]
db::SqlBuilder SqlUpdateText(const QString& tableName, const QVariantList& items, const db::SqlBuilder& where);
// delete from "T" [where ...]
db::SqlBuilder SqlDeleteText(const QString& tableName, const db::SqlBuilder& where);

// ---- Table references ----
// The SQL reference of a table on its own database: the stored table name
// (file name without ".DB" and without any folder part) as a quoted
// identifier: "FIRMA".
QString SqlTableRef(const dataset::TTable& table);
// The reference of a table in another database attached under the schema
// name Schema (Database::attach): "Schema"."FIRMA".
QString SqlTableRefInDir(const QString& schema, const dataset::TTable& table);
// True when the name is empty or holds ":", "\" or "/" (a folder rather
// than a database name).
bool IsPathName(const QString& databaseName);
// The file holding the table: its database's file; empty without one.
QString TableFilePath(const dataset::TTable& table);
// That path as a quoted literal (apostrophes doubled), for texts that name
// the file; statements name the table by SqlTableRef.
QString SqlTableFileRef(const dataset::TTable& table);

// ---- Conditions on the current record's primary key ----
// (Rada='FA')and(Cislo=12), with "(Cislo IS NULL)" for a null value; empty
// without a primary index. A key field that the dataset lacks raises
// EAssertionFailed "Udaj nenalezen".
QString PrimaryKeyFilterText(dataset::TDataSet* dataSet);
// ("Rada" = ?) and ("Cislo" = ?) with the values bound (stored form), the
// columns prefixed by the quoted Alias when given; empty without a primary index.
db::SqlBuilder PrimaryKeySqlWhere(const QString& alias, dataset::TDataSet* dataSet);

// (A)op(B) when both are non-empty, else the non-empty one, else "". Op is
// "and" or "or", without spaces.
QString CombineConditions(const QString& a, const QString& op, const QString& b);

}  // namespace pelorn
