/*
 * Assembles table definitions step by step and answers lookups on them, with fixed mappings from a
 * field type to engine codes, a notation word and key bytes. The builder gathers one table at a
 * time: it is opened, fields follow, then indexes with a primary key first, and finishing hands
 * the result over. Key lengths and index ids wait until the finish, because they depend on field
 * sizes, field positions and the full index list. Asserts guard this order, and builds with
 * QT_NO_DEBUG normally leave them out.
 */
#include "platform/db/TableDef.h"

#include <QtGlobal>

namespace pelorn::db {

// Money shares logical type 7 with Float, and the two blob kinds share 3, so a caller must compare
// the subtype too. The final {0, 0} answers a value outside the enumeration.
EngineType engineType(FieldType type)
{
    switch (type) {
        case FieldType::String:
            return {1, 0};
        case FieldType::Date:
            return {2, 0};
        case FieldType::BlobMemo:
            return {3, 22};
        case FieldType::BlobBinary:
            return {3, 23};
        case FieldType::Bool:
            return {4, 0};
        case FieldType::Int16:
            return {5, 0};
        case FieldType::Int32:
            return {6, 0};
        case FieldType::Float:
            return {7, 0};
        case FieldType::Money:
            return {7, 21};
        case FieldType::Time:
            return {10, 0};
        case FieldType::Timestamp:
            return {11, 0};
    }
    return {0, 0};
}

QString fieldTypeWord(FieldType type)
{
    switch (type) {
        case FieldType::String:
            return QStringLiteral("string");
        case FieldType::Date:
            return QStringLiteral("date");
        case FieldType::BlobMemo:
            return QStringLiteral("blob memo");
        case FieldType::BlobBinary:
            return QStringLiteral("blob binary");
        case FieldType::Bool:
            return QStringLiteral("bool");
        case FieldType::Int16:
            return QStringLiteral("int16");
        case FieldType::Int32:
            return QStringLiteral("int32");
        case FieldType::Float:
            return QStringLiteral("float");
        case FieldType::Money:
            return QStringLiteral("money");
        case FieldType::Time:
            return QStringLiteral("time");
        case FieldType::Timestamp:
            return QStringLiteral("timestamp");
    }
    return {};
}

// A string counts its declared size, while the other types ignore the size passed in. Finish sums
// these per key field: a string of 30 and an Int32 give 30 + 4 = 34.
int keyBytes(FieldType type, int size)
{
    switch (type) {
        case FieldType::String:
            return size;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::Int32:
            return 4;
        case FieldType::Int16:
            return 2;
        case FieldType::Bool:
            return 1;
        case FieldType::Float:
        case FieldType::Money:
        case FieldType::Timestamp:
            return 8;
        case FieldType::BlobMemo:
        case FieldType::BlobBinary:
            return 0;
    }
    return 0;
}

// Of two fields whose names differ at most in case, the first one wins.
int TableDef::fieldIndex(const QString& fieldName) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The pointer leads into the fields vector, so adding a field can make it stale.
const FieldDef* TableDef::field(const QString& fieldName) const
{
    const int i = fieldIndex(fieldName);
    return i < 0 ? nullptr : &fields[size_t(i)];
}

const IndexDef* TableDef::primaryKey() const
{
    if (!indexes.empty() && indexes.front().primary())
        return &indexes.front();
    return nullptr;
}

QString TableDef::storedName() const { return storedTableName(name); }

QString storedTableName(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
        return fileName.left(fileName.size() - 3);
    return fileName;
}

void TableDescBuilder::NewTableDesc(const QString& fileName, int blockSize, const QString& langDriver)
{
    Q_ASSERT_X(!m_open, "NewTableDesc", "predchozi tabulka neni dokoncena");
    // Finish moves the previous table out, so a fresh value is needed here to restore empty lists
    // and the default driver type.
    m_table = TableDef{};
    m_table.name = fileName;
    m_table.blockSize = blockSize;
    m_table.langDriver = langDriver;
    m_open = true;
}

void TableDescBuilder::AddFieldDesc(const QString& name, FieldType type, int size)
{
    Q_ASSERT_X(m_open && m_table.indexes.empty(), "AddFieldDesc", "pole az po NewTableDesc a pred indexy");
    // The size argument defaults to 1, so a binary blob is set to 0 whatever the caller passed.
    if (type == FieldType::BlobBinary)
        size = 0;
    m_table.fields.push_back(FieldDef{name, type, size});
}

void TableDescBuilder::AddPrimaryKey(const QStringList& fields)
{
    Q_ASSERT_X(m_open && m_table.indexes.empty(), "AddPrimaryKey", "primarni klic musi byt prvni index");
    m_table.indexes.push_back(IndexDef{QString(), fields, ixPrimary | ixUnique | ixMaintained});
}

void TableDescBuilder::AddIndexDesc(const QString& name, const QStringList& fields, unsigned options)
{
    Q_ASSERT_X(m_open && !name.isEmpty(), "AddIndexDesc", "sekundarni index musi mit jmeno");
    Q_ASSERT_X(!(options & ixPrimary), "AddIndexDesc", "primarni klic pres AddPrimaryKey");
    m_table.indexes.push_back(IndexDef{name, fields, options});
}

void TableDescBuilder::AddValCheckDesc(const ValCheckDef& check)
{
    Q_ASSERT_X(m_open, "AddValCheckDesc", "kontrola az po NewTableDesc");
    m_table.checks.push_back(check);
}

TableDef TableDescBuilder::Finish()
{
    Q_ASSERT_X(m_open, "Finish", "zadna tabulka");
    m_open = false;

    // Secondary indexes on one ascending, case-sensitive, non-unique field take
    // that field's number; the others are numbered from 256 upwards, counted
    // downwards in order of definition.
    int special = 0;
    for (const IndexDef& ix : m_table.indexes) {
        if (ix.primary())
            continue;
        const bool simple = ix.fields.size() == 1 && !(ix.options & (ixUnique | ixDescending | ixCaseInsensitive));
        if (!simple)
            ++special;
    }
    // The ids run downwards, so the count must be known before the first is given. Three such
    // indexes start at 256 + 3 - 1 = 258 and get 258, 257, 256; with none, 255 goes unused.
    int nextSpecial = 256 + special - 1;
    int restructure = 0;
    for (IndexDef& ix : m_table.indexes) {
        ix.restructureNo = ++restructure;
        int length = 0;
        for (const QString& f : ix.fields) {
            const FieldDef* fd = m_table.field(f);
            Q_ASSERT_X(fd, "Finish", "klicove pole neexistuje");
            if (fd)
                length += keyBytes(fd->type, fd->size);
        }
        ix.keyLength = length;
        // The single-field test below must match the one in the counting pass, or the ids would
        // stop short of 256 or run below it.
        if (ix.primary()) {
            ix.indexId = 0;
        } else if (ix.fields.size() == 1 && !(ix.options & (ixUnique | ixDescending | ixCaseInsensitive))) {
            // Positions count from 0 and field numbers from 1: an index on the third field gets 2
            // + 1 = 3.
            ix.indexId = m_table.fieldIndex(ix.fields.front()) + 1;
        } else {
            ix.indexId = nextSpecial--;
        }
    }
    // A member is not moved implicitly on return; std::move spares copying the vectors.
    return std::move(m_table);
}

}  // namespace pelorn::db
