#include "warehouse/data/QSRecord.h"

#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <algorithm>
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

}  // namespace

void TSRecord::Define(db::Database& database, const QString& storedTable, const QStringList& fields)
{
    const db::TableDef def = database.tableDef(storedTable);
    m_fields = fields;
    m_empty.clear();
    for (const QString& name : fields) {
        const auto it = std::find_if(def.fields.begin(), def.fields.end(),
                                     [&](const db::FieldDef& f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == def.fields.end())
            throw std::logic_error("TSRecord: field " + name.toStdString() + " not in " + storedTable.toStdString());
        m_empty.append(EmptyValue(it->type));
    }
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
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TSRecord::Value(const QString& field) const
{
    const int i = IndexOf(field);
    if (i < 0)
        throw std::logic_error("TSRecord: no field " + field.toStdString());
    return m_values.at(i);
}

}  // namespace pelorn::warehouse
