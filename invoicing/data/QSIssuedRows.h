#pragma once

#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>

#include <algorithm>
#include <cstdint>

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

// Rows of one table read by one statement, only their values that are not
// null kept, row after row in lists of about 64 KiB: a run that holds
// thousands of rows keeps them without a list of its own per row (a wide
// row's list was one of the slowest allocations of a run) and without a
// place for each null (most of a header's 150 fields and an item's 60 are
// null), and writes them with their changes without copying them.
class TIssuedRowBlock {
public:
    QStringList Names;
    std::shared_ptr<const TIssuedRowNames> Known;  // the positions of Names

    qsizetype Rows() const { return qsizetype(m_rows.size()); }
    int IndexOf(const QString& name) const { return Known ? Known->Positions.value(name, -1) : -1; }
    // The value of field `field` (a position in Names) of row `row`; null
    // when the row holds none.
    const QVariant& At(qsizetype row, int field) const;
    QVariant Value(qsizetype row, const QString& name) const
    {
        const int i = IndexOf(name);
        return i < 0 ? QVariant() : At(row, i);
    }
    // Calls visit(field, value) for each value of the row that is not null,
    // in the order of the fields.
    template <typename F>
    void ForEachValue(qsizetype row, F&& visit) const
    {
        const TRow& r = m_rows[size_t(row)];
        const TPage& page = m_pages[r.Page];
        for (std::uint32_t k = r.Begin; k < r.End; ++k)
            visit(int(page.Fields[k]), page.Values.at(k));
    }
    // Appends a row of Names.size() fields: `stored(i)` tells whether field
    // i holds a value, `value(i)` gives it (asked only when it does; a null
    // value is not kept either).
    template <typename S, typename F>
    void AppendRow(S&& stored, F&& value)
    {
        const qsizetype width = Names.size();
        if (m_pages.empty() || m_pages.back().Values.size() + width > kPageValues) {
            m_pages.emplace_back();
            m_pages.back().Values.reserve(std::max(kPageValues, width));
            m_pages.back().Fields.reserve(size_t(std::max(kPageValues, width)));
        }
        TPage& page = m_pages.back();
        TRow r{std::uint32_t(m_pages.size() - 1), std::uint32_t(page.Values.size()), 0};
        for (int i = 0; i < int(width); ++i) {
            if (!stored(i))
                continue;
            QVariant v = value(i);
            if (v.isNull())
                continue;
            page.Values.emplace_back(std::move(v));
            page.Fields.push_back(std::uint16_t(i));
        }
        r.End = std::uint32_t(page.Values.size());
        m_rows.push_back(r);
    }

private:
    static constexpr qsizetype kPageValues = 2048;
    struct TPage {
        QVariantList Values;
        std::vector<std::uint16_t> Fields;  // of each value
    };
    struct TRow {
        std::uint32_t Page, Begin, End;  // its values in its page
    };
    std::vector<TPage> m_pages;
    std::vector<TRow> m_rows;
};

// Values of a stored row changed for its write, by position in the row; a
// position set twice keeps the last value.
class TIssuedRowChanges {
public:
    void Set(int position, const QVariant& value);
    // The changed value of the position, or null when it is not changed.
    const QVariant* Find(int position) const;
    void Clear() { m_changes.clear(); }
    const std::vector<std::pair<int, QVariant>>& All() const { return m_changes; }

private:
    std::vector<std::pair<int, QVariant>> m_changes;
};

// A row of a block with changes for its write: reads as a copy of the row
// changed by Set would read, and writes what that copy would write,
// without copying the row's values. The block must outlive it.
class TIssuedEditedRow {
public:
    TIssuedEditedRow(const TIssuedRowBlock& block, qsizetype row) : m_block(&block), m_row(row) {}
    // Another row of the same block, with no changes.
    void MoveTo(qsizetype row)
    {
        m_row = row;
        m_changes.Clear();
    }
    QVariant Value(const QString& name) const;
    // The value of the field at `position` of the block's Names (changed or
    // as read); null for a position the row does not have (-1).
    const QVariant& At(int position) const;
    QString Text(const QString& name) const { return Value(name).toString(); }
    double Number(const QString& name) const { return Value(name).toDouble(); }
    // A name the row does not have is ignored, as by TIssuedRow::Set.
    void Set(const QString& name, const QVariant& value);
    // The field at `position` of the block's Names; a position the row does
    // not have (-1) is ignored.
    void SetAt(int position, const QVariant& value);
    const TIssuedRowBlock& Block() const { return *m_block; }
    qsizetype Row() const { return m_row; }
    const TIssuedRowChanges& Changes() const { return m_changes; }

private:
    const TIssuedRowBlock* m_block;
    qsizetype m_row;
    TIssuedRowChanges m_changes;
};

// Reads rows of one table (its stored name), its definition read once.
class TIssuedRowReader {
public:
    TIssuedRowReader(db::Database& database, const QString& table);
    // Every row that matches the condition, in the order of OrderBy (field
    // names; none: as stored).
    std::vector<TIssuedRow> Read(const db::SqlBuilder& condition, const QStringList& orderBy = {});
    // The same rows in one block.
    TIssuedRowBlock ReadBlock(const db::SqlBuilder& condition, const QStringList& orderBy = {});

private:
    // The select run, its statement before its first row.
    db::Statement& Run(const db::SqlBuilder& condition, const QStringList& orderBy);
    // Field i of the statement's row, typed by the table's definition.
    QVariant Converted(int i) const;
    // The same of a field that is not null.
    QVariant ConvertedStored(int i) const;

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
    // The row with its changes.
    void Insert(const TIssuedEditedRow& row);

private:
    // Makes the writer's statements those of rows of these names.
    void UseNames(const QStringList& names);
    // Writes the row whose values m_row points to (m_names' fields).
    void InsertRow();
    std::vector<const QVariant*> m_row;  // the values of the row being written
    QByteArray m_shape;                  // of the row being written, its buffer kept from row to row
    db::Database& m_database;
    QString m_table;
    bool m_defaultsRead = false;
    QStringList m_defaulted;         // the fields with a stored default
    QStringList m_names;             // the names of the rows the statements are for
    std::vector<bool> m_hasDefault;  // of each of m_names
    // One statement per set of written fields ("1" written, "0" left out),
    // prepared once: the text of a wide row's insert is long, and finding it
    // in the statement cache per row cost more than binding the row.
    std::map<QByteArray, db::Statement> m_statements;
};

// Appends the row to the table by a bound insert.
void InsertIssuedRow(db::Database& database, const QString& table, const TIssuedRow& row);

}  // namespace pelorn::invoicing
