#include "warehouse/data/QSRecord.h"

#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <QHash>
#include <QPair>

#include <stdexcept>

namespace pelorn::warehouse {

namespace {

QVariant EmptyValue(db::FieldType type)
{
    switch (type) {
        case db::FieldType::String:
        case db::FieldType::BlobMemo:
            return QString(QLatin1String(""));
        case db::FieldType::Bool:
            return false;
        case db::FieldType::Int16:
        case db::FieldType::Int32:
            return 0;
        case db::FieldType::Float:
        case db::FieldType::Money:
            return 0.0;
        case db::FieldType::Date:
            return QDate();
        default:
            return QVariant();
    }
}

// The field types of the stored tables read so far, by database and table:
// readers define their records on every read, and the catalogue is read
// once. A field missing from a kept definition reads the catalogue again
// (a table restructured meanwhile).
struct TTableTypes {
    QHash<QString, db::FieldType> types;  // by field name in upper case
    // The empty values of the field lists readers defined last: a reader
    // names the same list on every read.
    std::vector<std::pair<QStringList, QVariantList>> defined;
};
constexpr std::size_t kDefinedKept = 16;
QHash<QPair<const db::Database*, QString>, TTableTypes>& TypeCache()
{
    static QHash<QPair<const db::Database*, QString>, TTableTypes> cache;
    return cache;
}

const TTableTypes& LoadTypes(db::Database& database, const QString& storedTable)
{
    TTableTypes& entry = TypeCache()[{&database, storedTable}];
    entry.types.clear();
    entry.defined.clear();
    for (const db::FieldDef& f : database.tableDef(storedTable).fields)
        entry.types.insert(f.name.toUpper(), f.type);
    return entry;
}

}  // namespace

void TSRecord::Define(db::Database& database, const QString& storedTable, const QStringList& fields)
{
    const auto cached = TypeCache().constFind({&database, storedTable});
    if (cached != TypeCache().constEnd()) {
        for (const auto& [names, empty] : cached.value().defined)
            if (names == fields) {
                m_fields = names;
                m_empty = empty;
                Reset();
                return;
            }
    }
    const TTableTypes* types = cached != TypeCache().constEnd() ? &cached.value() : &LoadTypes(database, storedTable);
    m_fields = fields;
    m_empty.clear();
    bool reloaded = cached == TypeCache().constEnd();
    for (const QString& name : fields) {
        auto it = types->types.constFind(name.toUpper());
        if (it == types->types.constEnd() && !reloaded) {
            types = &LoadTypes(database, storedTable);
            reloaded = true;
            it = types->types.constFind(name.toUpper());
        }
        if (it == types->types.constEnd())
            throw std::logic_error("TSRecord: field " + name.toStdString() + " not in " + storedTable.toStdString());
        m_empty.append(EmptyValue(it.value()));
    }
    TTableTypes& entry = TypeCache()[{&database, storedTable}];
    if (entry.defined.size() >= kDefinedKept)
        entry.defined.erase(entry.defined.begin());
    entry.defined.emplace_back(m_fields, m_empty);
    Reset();
}

void TSRecord::Reset() { m_values = m_empty; }

void TSRecord::Assign(int index, const QVariant& value)
{
    if (value.isNull())
        return;
    // The empty value's type is the field's type (a timestamp's is none).
    const QVariant& empty = m_empty.at(index);
    switch (empty.typeId()) {
        case QMetaType::QString:
            m_values[index] = value.toString();
            break;
        case QMetaType::Bool:
            m_values[index] = value.toBool();
            break;
        case QMetaType::Int:
            m_values[index] = value.toInt();
            break;
        case QMetaType::Double:
            m_values[index] = value.toDouble();
            break;
        case QMetaType::QDate:
            m_values[index] = value.toDate();
            break;
        default:
            m_values[index] = value.toDateTime();
            break;
    }
}

int TSRecord::IndexOf(const QString& field) const
{
    // Readers name the fields as they defined them: the exact spelling is
    // found without folding the case of every name compared.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i) == field)
            return i;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TSRecord::Set(const QString& field, const QVariant& value)
{
    const int i = IndexOf(field);
    if (i < 0)
        throw std::logic_error("TSRecord: no field " + field.toStdString());
    m_values[i] = m_empty.at(i);
    Assign(i, value);
}

QVariant TSRecord::Value(const QString& field) const
{
    const int i = IndexOf(field);
    if (i < 0)
        throw std::logic_error("TSRecord: no field " + field.toStdString());
    return m_values.at(i);
}

}  // namespace pelorn::warehouse
