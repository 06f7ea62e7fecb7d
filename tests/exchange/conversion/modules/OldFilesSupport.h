#pragma once

// Old FAND files of the conversion tests written byte by byte: the layouts
// the tests lay into the import metadata and the records of the files.
#include "foundation/fand/FandTestFiles.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>
#include <QVariant>
#include <QtEndian>

#include <vector>

namespace pelorn::exchange::conversion::test {

// One field of an old layout: its name, kind (A text, R number, B flag,
// D date, M memo) and, for a text, its width.
struct TOldField {
    const char16_t* name;
    char kind;
    int size = 0;
};
using TLayout = std::vector<TOldField>;

// The bytes a field takes in a record.
inline int OldFieldWidth(const TOldField& f)
{
    return f.kind == 'A' ? f.size : f.kind == 'B' ? 1 : f.kind == 'M' ? 4 : 6;
}

// The layout of Table in the import metadata of Program ("Pelorn13",
// "Vorm2005" …): its table row and a field row each.
inline void DeclareOldLayout(db::Database& general, const QString& program, const QString& table, const TLayout& layout)
{
    using db::SqlBuilder;
    general.exec(SqlBuilder::insert(general.requireTable(QStringLiteral("GZIETBLS.DB")),
                                    {QStringLiteral("Program"), QStringLiteral("LTable"), QStringLiteral("Indexed")},
                                    {program, table, true}));
    int offset = 1;
    for (const TOldField& f : layout) {
        general.exec(SqlBuilder::insert(general.requireTable(QStringLiteral("GZIEFLDS.DB")),
                                        {QStringLiteral("Program"), QStringLiteral("LTable"), QStringLiteral("Offset"),
                                         QStringLiteral("Typ"), QStringLiteral("Field"), QStringLiteral("Size"),
                                         QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("Coded")},
                                        {program, table, offset, QString(QChar::fromLatin1(f.kind)),
                                         QString::fromUtf16(f.name), f.kind == 'A' ? f.size : 0, 0, 0, false}));
        offset += OldFieldWidth(f);
    }
}

// One record of the layout from its values in order: a text as Encode
// gives its bytes, a number, a flag, a date (none: zero) or a memo text,
// which is appended to Memo (its file, begun with 16 bytes) when not empty.
template <typename Encode>
QByteArray OldRecord(const TLayout& layout, const QVariantList& values, Encode encode, QByteArray* memo = nullptr)
{
    using namespace exchange::test;
    QByteArray record(1, '\0');
    for (size_t i = 0; i < layout.size(); ++i) {
        const TOldField& f = layout[i];
        const QVariant v = values.value(int(i));
        if (f.kind == 'A') {
            record += Text(encode(v.toString()), f.size);
        } else if (f.kind == 'R') {
            record += Real48(v.toDouble());
        } else if (f.kind == 'B') {
            record += Bytes({v.toBool() ? 1 : 0});
        } else if (f.kind == 'M') {
            const QByteArray text = encode(v.toString());
            if (text.isEmpty() || !memo) {
                record += Le32(0);
                continue;
            }
            record += Le32(static_cast<quint32>(memo->size()));
            QByteArray count(2, '\0');
            qToLittleEndian<quint16>(static_cast<quint16>(text.size()), count.data());
            *memo += count + text;
        } else {
            const QDate d = v.toDate();
            record += d.isValid() ? FandDate(d.year(), d.month(), d.day()) : Real48(0);
        }
    }
    return record;
}

// The length of a record of the layout (with its leading byte).
inline int OldRecordLength(const TLayout& layout)
{
    int length = 1;
    for (const TOldField& f : layout)
        length += OldFieldWidth(f);
    return length;
}

}  // namespace pelorn::exchange::conversion::test
