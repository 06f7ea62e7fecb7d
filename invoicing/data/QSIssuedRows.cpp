#include "invoicing/data/QSIssuedRows.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"

namespace pelorn::invoicing {

using db::FieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

QVariant TIssuedRow::Value(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? QVariant() : Values.at(i);
}

void TIssuedRow::Set(const QString& name, const QVariant& value)
{
    const int i = IndexOf(name);
    if (i >= 0)
        Values[i] = value;
}

TIssuedRowReader::TIssuedRowReader(db::Database& database, const QString& table)
    : m_database(database), m_table(table)
{
    for (const db::FieldDef& f : database.tableDef(table).fields) {
        m_names << f.name;
        m_types.push_back(int(f.type));
    }
    auto known = std::make_shared<TIssuedRowNames>();
    known->Names = m_names;
    for (int i = 0; i < m_names.size(); ++i)
        if (!known->Positions.contains(m_names.at(i)))
            known->Positions.insert(m_names.at(i), i);  // a repeated name: its first position
    m_known = std::move(known);
    SqlBuilder q;
    q.raw(u"select "_s).identList(m_names).raw(u" from "_s).ident(m_table);
    m_select = q.sql();
}

std::vector<TIssuedRow> TIssuedRowReader::Read(const SqlBuilder& condition, const QStringList& orderBy)
{
    SqlBuilder q;
    q.raw(m_select);
    if (!condition.isEmpty())
        q.where(condition);
    if (!orderBy.isEmpty())
        q.raw(u" order by "_s).identList(orderBy);
    if (!m_last.isValid() || q.sql() != m_lastSql) {
        m_last = m_database.prepare(q.sql());
        m_lastSql = q.sql();
    } else {
        m_last.reset();
    }
    db::Statement& st = m_last;
    st.bindAll(q.values());
    std::vector<TIssuedRow> rows;
    while (st.next()) {
        TIssuedRow row;
        row.Names = m_names;
        row.Known = m_known;
        row.Values.reserve(m_names.size());
        for (int i = 0; i < m_names.size(); ++i) {
            if (st.isNull(i)) {
                row.Values << QVariant();
                continue;
            }
            switch (FieldType(m_types.at(size_t(i)))) {
            case FieldType::Date: row.Values << st.date(i); break;
            case FieldType::Time: row.Values << st.time(i); break;
            case FieldType::Timestamp: row.Values << st.timestamp(i); break;
            case FieldType::Bool: row.Values << st.boolean(i); break;
            case FieldType::Int16:
            case FieldType::Int32: row.Values << st.integer(i); break;
            case FieldType::Float:
            case FieldType::Money: row.Values << st.real(i); break;
            case FieldType::BlobBinary: row.Values << st.blob(i); break;
            default: row.Values << st.text(i); break;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TIssuedRow> ReadIssuedRows(db::Database& database, const QString& table, const SqlBuilder& condition,
                                       const QStringList& orderBy)
{
    return TIssuedRowReader(database, table).Read(condition, orderBy);
}

void TIssuedRowWriter::Insert(const TIssuedRow& row)
{
    if (!m_defaultsRead) {
        const db::TableDef def = m_database.tableDef(m_table);
        for (const db::ValCheckDef& c : def.checks)
            if (c.defaultValue.isValid() && !c.defaultValue.isNull() && c.fieldNo >= 1 &&
                c.fieldNo <= int(def.fields.size()))
                m_defaulted << def.fields.at(size_t(c.fieldNo - 1)).name;
        m_defaultsRead = true;
    }
    if (row.Names != m_names) {
        m_names = row.Names;
        m_statements.clear();
        m_hasDefault.clear();
        for (const QString& name : m_names)
            m_hasDefault.push_back(m_defaulted.contains(name, Qt::CaseInsensitive));
    }
    QByteArray shape(row.Values.size(), '0');
    for (int i = 0; i < row.Values.size(); ++i)
        if (!row.Values.at(i).isNull() || (size_t(i) < m_hasDefault.size() && m_hasDefault[size_t(i)]))
            shape[i] = '1';
    if (!shape.contains('1'))
        shape.fill('1');  // a row of nulls only: every field, as an insert of the whole row
    auto found = m_statements.find(shape);
    if (found == m_statements.end()) {
        QStringList names;
        QVariantList values;
        for (int i = 0; i < row.Values.size(); ++i)
            if (shape.at(i) == '1') {
                names << row.Names.at(i);
                values << row.Values.at(i);
            }
        found = m_statements.emplace(shape, m_database.prepare(SqlBuilder::insert(m_table, names, values).sql())).first;
    } else {
        found->second.reset();
    }
    db::Statement& st = found->second;
    int index = 0;
    for (int i = 0; i < row.Values.size(); ++i)
        if (shape.at(i) == '1')
            st.bind(++index, row.Values.at(i));
    st.exec();
}

void InsertIssuedRow(db::Database& database, const QString& table, const TIssuedRow& row)
{
    database.exec(SqlBuilder::insert(table, row.Names, row.Values));
}

}  // namespace pelorn::invoicing
