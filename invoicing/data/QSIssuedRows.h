#pragma once

#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>

#include <map>
#include <memory>
#include <vector>

namespace pelorn::db {
class Database;
}

namespace pelorn::invoicing {

// Whole rows of a stored table read into memory with the values typed by
// the table's definition (dates, flags, stamps), written back by bound
// statements: what the issued-invoice commands copy documents with.
// The positions of the names of a reader's rows, made once per reader.
struct TIssuedRowNames {
    QStringList Names;
    QHash<QString, int> Positions;
};

struct TIssuedRow {
    QStringList Names;
    QVariantList Values;
    // The positions of Names when they are a reader's names unchanged (the
    // list shared with Known's); a row whose names were changed or made
    // otherwise is searched name by name. A header row has 150 fields, and
    // a copied document looks up and sets dozens of them per row.
    std::shared_ptr<const TIssuedRowNames> Known;
    int IndexOf(const QString& name) const
    {
        if (Known && Names.isSharedWith(Known->Names))
            return Known->Positions.value(name, -1);
        return Names.indexOf(name, 0);
    }
    QVariant Value(const QString& name) const;
    QString Text(const QString& name) const { return Value(name).toString(); }
    double Number(const QString& name) const { return Value(name).toDouble(); }
    void Set(const QString& name, const QVariant& value);
};

// Reads rows of one table (its stored name), its definition read once.
class TIssuedRowReader {
public:
    TIssuedRowReader(db::Database& database, const QString& table);
    // Every row that matches the condition, in the order of OrderBy (field
    // names; none: as stored).
    std::vector<TIssuedRow> Read(const db::SqlBuilder& condition, const QStringList& orderBy = {});

private:
    db::Database& m_database;
    QString m_table;
    QStringList m_names;
    std::shared_ptr<const TIssuedRowNames> m_known;  // of m_names
    std::vector<int> m_types;
    // The select of every field, made once; the statement of the last read,
    // run again when the next read has the same condition and order (only
    // the values differ), as when documents are read one by one.
    QString m_select, m_lastSql;
    db::Statement m_last;
};

std::vector<TIssuedRow> ReadIssuedRows(db::Database& database, const QString& table, const db::SqlBuilder& condition,
                                       const QStringList& orderBy = {});
// Appends rows to a table through prepared statements. A row writes only
// its values that are not null, and the nulls of the fields with a stored
// default (left out, they would take the default): what is stored is the
// same as an insert of every field, with fewer values to bind and convert.
class TIssuedRowWriter {
public:
    TIssuedRowWriter(db::Database& database, const QString& table) : m_database(database), m_table(table) {}
    void Insert(const TIssuedRow& row);

private:
    db::Database& m_database;
    QString m_table;
    bool m_defaultsRead = false;
    QStringList m_defaulted;  // the fields with a stored default
    QStringList m_names;      // the names of the rows the statements are for
    std::vector<bool> m_hasDefault;  // of each of m_names
    // One statement per set of written fields ("1" written, "0" left out),
    // prepared once: the text of a wide row's insert is long, and finding it
    // in the statement cache per row cost more than binding the row.
    std::map<QByteArray, db::Statement> m_statements;
};

// Appends the row to the table by a bound insert.
void InsertIssuedRow(db::Database& database, const QString& table, const TIssuedRow& row);

}  // namespace pelorn::invoicing
