/*
 * Reads table rows into memory as typed values, lets them be changed, and inserts them through
 * prepared statements. A reader returns separate rows or one packed block; an edited row lays its
 * changes over a block row without touching the block. The writer collects pointers to the values
 * of either kind of row and picks a statement by which fields must be written. Fields are matched
 * by their position in the name list throughout, so names, types, values and statement shapes have
 * to keep the same order.
 */
#include "invoicing/data/QSIssuedRows.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"

#include <algorithm>
#include <stdexcept>

namespace pelorn::invoicing {

using db::FieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

QVariant TIssuedRow::Value(const QString& name) const
{
    // An unknown name reads as a null value, the same as a field that is null.
    const int i = IndexOf(name);
    return i < 0 ? QVariant() : Values.at(i);
}

void TIssuedRow::Set(const QString& name, const QVariant& value)
{
    const int i = IndexOf(name);
    if (i >= 0)
        Values[i] = value;
}

TIssuedRowReader::TIssuedRowReader(db::Database& database, const QString& table) : m_database(database), m_table(table)
{
    // m_types runs parallel to m_names; the select below lists the same names, so column i of a
    // result has type m_types[i].
    for (const db::FieldDef& f : database.tableDef(table).fields) {
        m_names << f.name;
        m_types.push_back(int(f.type));
    }
    auto known = std::make_shared<TIssuedRowNames>();
    // This copy shares its data with m_names, and so do the rows given m_names later. IndexOf
    // relies on that sharing to use the position table; a row whose Names were modified detaches
    // and is searched by name.
    known->Names = m_names;
    for (int i = 0; i < m_names.size(); ++i)
        if (!known->Positions.contains(m_names.at(i)))
            known->Positions.insert(m_names.at(i), i);  // a repeated name: its first position
    m_known = std::move(known);
    SqlBuilder q;
    q.raw(u"select "_s).identList(m_names).raw(u" from "_s).ident(m_table);
    m_select = q.sql();
}

// The returned statement is the member m_last, so its rows have to be read before the next Run,
// which resets or replaces it.
db::Statement& TIssuedRowReader::Run(const SqlBuilder& condition, const QStringList& orderBy)
{
    SqlBuilder q;
    q.raw(m_select);
    if (!condition.isEmpty())
        q.where(condition);
    if (!orderBy.isEmpty())
        q.raw(u" order by "_s).identList(orderBy);
    // Only the SQL text is compared. The values are bound separately below, so a reused statement
    // still gets those of the new condition.
    if (!m_last.isValid() || q.sql() != m_lastSql) {
        m_last = m_database.prepare(q.sql());
        m_lastSql = q.sql();
    } else {
        m_last.reset();
    }
    m_last.bindAll(q.values());
    return m_last;
}

QVariant TIssuedRowReader::Converted(int i) const { return m_last.isNull(i) ? QVariant() : ConvertedStored(i); }

// Expects a field already known not to be null. Types without a case of their own are read as
// text.
QVariant TIssuedRowReader::ConvertedStored(int i) const
{
    const db::Statement& st = m_last;
    switch (FieldType(m_types.at(size_t(i)))) {
        case FieldType::Date:
            return st.date(i);
        case FieldType::Time:
            return st.time(i);
        case FieldType::Timestamp:
            return st.timestamp(i);
        case FieldType::Bool:
            return st.boolean(i);
        case FieldType::Int16:
        case FieldType::Int32:
            return st.integer(i);
        case FieldType::Float:
        case FieldType::Money:
            return st.real(i);
        case FieldType::BlobBinary:
            return st.blob(i);
        default:
            return st.text(i);
    }
}

std::vector<TIssuedRow> TIssuedRowReader::Read(const SqlBuilder& condition, const QStringList& orderBy)
{
    db::Statement& st = Run(condition, orderBy);
    std::vector<TIssuedRow> rows;
    const int width = int(m_names.size());
    while (st.next()) {
        TIssuedRow row;
        row.Names = m_names;
        row.Known = m_known;
        row.Values.reserve(width);
        for (int i = 0; i < width; ++i)
            row.Values << Converted(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

TIssuedRowBlock TIssuedRowReader::ReadBlock(const SqlBuilder& condition, const QStringList& orderBy)
{
    db::Statement& st = Run(condition, orderBy);
    TIssuedRowBlock block;
    block.Names = m_names;
    block.Known = m_known;
    // AppendRow asks for a value only after the first function said there is one, so
    // ConvertedStored can be used without a second null test.
    while (st.next())
        block.AppendRow([&st](int i) { return !st.isNull(i); }, [this](int i) { return ConvertedStored(i); });
    return block;
}

std::vector<TIssuedRow> ReadIssuedRows(db::Database& database, const QString& table, const SqlBuilder& condition,
                                       const QStringList& orderBy)
{
    // The reader lives for this one call, so the table definition is read and the select prepared
    // each time; a kept TIssuedRowReader avoids that for repeated reads.
    return TIssuedRowReader(database, table).Read(condition, orderBy);
}

void TIssuedRowChanges::Set(int position, const QVariant& value)
{
    for (auto& [at, changed] : m_changes)
        if (at == position) {
            changed = value;
            return;
        }
    // Growing the list can move its elements, so a pointer from Find or a reference from
    // TIssuedEditedRow::At must not be kept across a Set.
    m_changes.emplace_back(position, value);
}

// A field changed to null gives a pointer to a null value, not nullptr, so the change still hides
// the stored value.
const QVariant* TIssuedRowChanges::Find(int position) const
{
    for (const auto& [at, changed] : m_changes)
        if (at == position)
            return &changed;
    return nullptr;
}

namespace {
// One shared object: At can return a reference to it, and InsertRow recognises an absent value by
// its address.
const QVariant kNull;
}

const QVariant& TIssuedRowBlock::At(qsizetype row, int field) const
{
    const TRow& r = m_rows[size_t(row)];
    const TPage& page = m_pages[r.Page];
    const auto begin = page.Fields.begin() + r.Begin, end = page.Fields.begin() + r.End;
    // The fields of a row ascend because AppendRow visits them in order, which the binary search
    // needs. With fields 0, 4, 9 at places 3 to 5 of the page, field 4 is found at place 4, while
    // field 5 lands on 9 and gives null.
    const auto found = std::lower_bound(begin, end, std::uint16_t(field));
    return found != end && *found == field ? page.Values.at(found - page.Fields.begin()) : kNull;
}

QVariant TIssuedEditedRow::Value(const QString& name) const
{
    const int i = m_block->IndexOf(name);
    if (i < 0)
        return {};
    if (const QVariant* changed = m_changes.Find(i))
        return *changed;
    return m_block->At(m_row, i);
}

const QVariant& TIssuedEditedRow::At(int position) const
{
    if (position < 0)
        return kNull;
    if (const QVariant* changed = m_changes.Find(position))
        return *changed;
    return m_block->At(m_row, position);
}

void TIssuedEditedRow::SetAt(int position, const QVariant& value)
{
    if (position >= 0 && position < m_block->Names.size())
        m_changes.Set(position, value);
}

void TIssuedEditedRow::Set(const QString& name, const QVariant& value)
{
    if (const int i = m_block->IndexOf(name); i >= 0)
        m_changes.Set(i, value);
}

void TIssuedRowWriter::Insert(const TIssuedRow& row)
{
    // Names and values are walked by one index, so unequal lengths would pair them wrongly or read
    // past the end.
    if (row.Values.size() != row.Names.size())
        throw std::invalid_argument("TIssuedRowWriter: a row of more or fewer values than names");
    UseNames(row.Names);
    m_row.resize(size_t(row.Values.size()));
    for (qsizetype i = 0; i < row.Values.size(); ++i)
        m_row[size_t(i)] = &row.Values.at(i);
    InsertRow();
}

void TIssuedRowWriter::Insert(const TIssuedEditedRow& row)
{
    const TIssuedRowBlock& block = row.Block();
    UseNames(block.Names);
    // The layers go in order: null for every field, then the stored values, then the changes,
    // which therefore win. Only pointers are set, so the row and its block must stay unchanged
    // until InsertRow returns.
    m_row.assign(size_t(block.Names.size()), &kNull);
    block.ForEachValue(row.Row(), [this](int field, const QVariant& value) { m_row[size_t(field)] = &value; });
    for (const auto& [at, value] : row.Changes().All())
        if (at >= 0 && size_t(at) < m_row.size())
            m_row[size_t(at)] = &value;
    InsertRow();
}

void TIssuedRowWriter::UseNames(const QStringList& names)
{
    if (!m_defaultsRead) {
        const db::TableDef def = m_database.tableDef(m_table);
        // fieldNo counts from 1, so check 1 belongs to fields.at(0); numbers outside the
        // definition are passed over.
        for (const db::ValCheckDef& c : def.checks)
            if (c.defaultValue.isValid() && !c.defaultValue.isNull() && c.fieldNo >= 1 &&
                c.fieldNo <= int(def.fields.size()))
                m_defaulted << def.fields.at(size_t(c.fieldNo - 1)).name;
        m_defaultsRead = true;
    }
    // A shape such as "101" means fields by position, so statements made for other names would
    // write the wrong columns and are dropped.
    if (names != m_names) {
        m_names = names;
        m_statements.clear();
        m_hasDefault.clear();
        for (const QString& name : m_names)
            m_hasDefault.push_back(m_defaulted.contains(name, Qt::CaseInsensitive));
    }
}

// Needs UseNames and a filled m_row first. With the values 7, null, null and a stored default on
// the third field, the shape is "101": the second field is left out and the third is written as an
// explicit null.
void TIssuedRowWriter::InsertRow()
{
    const qsizetype width = m_names.size();
    QByteArray& shape = m_shape;
    shape.fill('0', width);
    bool any = false;
    // Most fields of a row are the shared null; the others are asked.
    for (qsizetype i = 0; i < width; ++i)
        if ((m_row[size_t(i)] != &kNull && !m_row[size_t(i)]->isNull()) || m_hasDefault[size_t(i)]) {
            shape[i] = '1';
            any = true;
        }
    if (!any)
        shape.fill('1');  // a row of nulls only: every field, as an insert of the whole row
    auto found = m_statements.find(shape);
    if (found == m_statements.end()) {
        QStringList names;
        QVariantList values;
        for (qsizetype i = 0; i < width; ++i)
            if (shape.at(i) == '1') {
                names << m_names.at(i);
                values << *m_row[size_t(i)];
            }
        // Only the SQL text is taken from here; the values are bound below, for new and reused
        // statements alike.
        found = m_statements.emplace(shape, m_database.prepare(SqlBuilder::insert(m_table, names, values).sql())).first;
    } else {
        found->second.reset();
    }
    db::Statement& st = found->second;
    int index = 0;
    // Parameters count from 1 and follow the written fields in order: for "101", field 0 goes to
    // parameter 1 and field 2 to parameter 2.
    for (qsizetype i = 0; i < width; ++i)
        if (shape.at(i) == '1')
            st.bind(++index, *m_row[size_t(i)]);
    st.exec();
}

void InsertIssuedRow(db::Database& database, const QString& table, const TIssuedRow& row)
{
    // Unlike the writer, this names every field of the row, nulls included.
    database.exec(SqlBuilder::insert(table, row.Names, row.Values));
}

}  // namespace pelorn::invoicing
