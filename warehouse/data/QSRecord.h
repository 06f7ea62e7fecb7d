#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace pelorn::db {
class Database;
}  // namespace pelorn::db

namespace pelorn::warehouse {

// The values of one stored record, read by key: the fields a reader names,
// in its order, each typed as its table defines it. A reader first resets
// every value to its type's empty value (an empty text, 0, false, no date),
// so a record that is not found reads as those values.
class TSRecord {
public:
    TSRecord() = default;

    // The fields, in order, and their empty values by the stored table's types.
    void Define(db::Database& database, const QString& storedTable, const QStringList& fields);
    void Reset();
    // Takes the row's values (a NULL stays the field's empty value).
    void Assign(int index, const QVariant& value);
    // Sets a defined field's value (a writer's change kept in memory).
    void Set(const QString& field, const QVariant& value);

    const QStringList& Fields() const { return m_fields; }
    bool Has(const QString& field) const { return m_fields.contains(field, Qt::CaseInsensitive); }
    QVariant Value(const QString& field) const;
    QString Text(const QString& field) const { return Value(field).toString(); }
    double Float(const QString& field) const { return Value(field).toDouble(); }
    int Int(const QString& field) const { return Value(field).toInt(); }
    bool Bool(const QString& field) const { return Value(field).toBool(); }
    QDate Date(const QString& field) const { return Value(field).toDate(); }

private:
    int IndexOf(const QString& field) const;

    QStringList m_fields;
    QVariantList m_empty;
    QVariantList m_values;
};

// The flagged values of a writer: each field the caller wants written with
// its value; a field not listed keeps its stored value (on insert, its
// default).
using TSFieldValues = std::vector<std::pair<QString, QVariant>>;

}  // namespace pelorn::warehouse
