#pragma once

#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>
#include <type_traits>
#include <variant>

// The readers of whole payroll rows into typed records: one bound query by
// key, every member reset first, so a row that is not found (or a null
// value) reads as the empty text, 0, false and no date.
namespace pelorn::payroll::detail {

// A key with an empty text or a null value finds no row.
inline bool IsEmptyKey(const QVariantList& values)
{
    for (const QVariant& v : values)
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            return true;
    return false;
}

template <typename Record>
struct TRecordColumn {
    const char16_t* name;
    std::variant<QString Record::*, QDate Record::*, double Record::*, bool Record::*> member;
};

template <typename Record>
QStringList RecordColumnNames(std::span<const TRecordColumn<Record>> columns)
{
    QStringList names;
    for (const TRecordColumn<Record>& c : columns)
        names << QString::fromUtf16(c.name);
    return names;
}

// The row of Table whose KeyFields hold KeyValues into Out; false when there
// is none or a key value is empty.
template <typename Record>
bool ReadRecord(db::Database& company, const QString& table, const QStringList& keyFields,
                const QVariantList& keyValues, std::span<const TRecordColumn<Record>> columns, Record& out)
{
    out = Record();
    if (IsEmptyKey(keyValues))
        return false;
    db::SqlBuilder q;
    q.raw(QStringLiteral("select ")).identList(RecordColumnNames(columns));
    q.raw(QStringLiteral(" from ")).ident(company.requireTable(table));
    q.where(db::SqlBuilder::equals(keyFields, keyValues));
    db::Statement st = company.prepare(q);
    if (!st.next())
        return false;
    int at = 0;
    for (const TRecordColumn<Record>& c : columns) {
        const int column = at++;
        if (st.isNull(column))
            continue;
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(out.*member)>;
                if constexpr (std::is_same_v<T, QString>)
                    out.*member = st.text(column);
                else if constexpr (std::is_same_v<T, QDate>)
                    out.*member = st.date(column);
                else if constexpr (std::is_same_v<T, double>)
                    out.*member = st.real(column);
                else
                    out.*member = st.boolean(column);
            },
            c.member);
    }
    return true;
}

}  // namespace pelorn::payroll::detail
