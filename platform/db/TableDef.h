#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace pelorn::db {

// The field types a table definition may use. The original engine's logical
// type and subtype are kept alongside (see engineType()) so that tools which
// speak of them (maintenance, conversion of older data) still can.
enum class FieldType {
    String,  // units1 = length in characters
    Date,
    BlobMemo,  // units1 = bytes of the text the original kept in the record
    BlobBinary,
    Bool,
    Int16,
    Int32,
    Float,
    Money,
    Time,
    Timestamp,
};

struct EngineType {
    int logicalType;
    int subtype;
};

// The original engine's codes of a field type (logical type, subtype).
EngineType engineType(FieldType type);
// The type word of the table notation ("string", "blob memo", ...).
QString fieldTypeWord(FieldType type);
// Bytes a field of this type adds to an index key (string: its length).
int keyBytes(FieldType type, int size);

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // units1: string length, memo in-record bytes, 1 for fixed types, 0 for blob binary
};

enum IndexOption : unsigned {
    ixPrimary = 1u << 0,
    ixUnique = 1u << 1,
    ixDescending = 1u << 2,
    ixMaintained = 1u << 3,
    ixCaseInsensitive = 1u << 4,
};

struct IndexDef {
    QString name;           // empty for the primary key
    QStringList fields;     // key fields in key order
    unsigned options = 0;   // IndexOption bits
    int indexId = 0;        // 0 primary, field number, or 256.. as the original numbered them
    int keyLength = 0;      // bytes
    int restructureNo = 0;  // 1, 2, 3 ... in order of definition

    bool primary() const { return options & ixPrimary; }
    bool unique() const { return options & (ixUnique | ixPrimary); }
    bool descending() const { return options & ixDescending; }
    bool caseInsensitive() const { return options & ixCaseInsensitive; }
    bool maintained() const { return options & ixMaintained; }
};

// A validity check. The only one the program defines is a default value.
struct ValCheckDef {
    int fieldNo = 0;  // counted from 1
    bool required = false;
    QVariant minimum;
    QVariant maximum;
    QVariant defaultValue;
};

struct TableDef {
    QString name;  // file name as the program has always used it, e.g. "Lagendy.DB"
    QString driverType = QStringLiteral("PARADOX");
    QString langDriver = QStringLiteral("anczechw");
    int blockSize = 2048;  // index block size in bytes, kept for fidelity
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;  // primary key first when the table has one
    std::vector<ValCheckDef> checks;

    // Field position counted from 0, or -1.
    int fieldIndex(const QString& fieldName) const;
    const FieldDef* field(const QString& fieldName) const;
    const IndexDef* primaryKey() const;
    // The stored table name: the file name without its extension, as typed
    // in the definition ("Lagendy.DB" -> "Lagendy"). Lookups by name ignore case.
    QString storedName() const;
};

// The stored name of a table file name: drops a trailing ".DB" (any case).
QString storedTableName(const QString& fileName);

// Builds table definitions the way the table units describe them: a new
// table, then its fields in order, then its indexes with the primary key
// first, then any validity check. The index id, key length and restructure
// number follow the numbering the original engine used; they are computed
// when the table is finished.
class TableDescBuilder {
public:
    void NewTableDesc(const QString& fileName, int blockSize, const QString& langDriver = QStringLiteral("anczechw"));
    void AddFieldDesc(const QString& name, FieldType type, int size = 1);
    // Primary key: unnamed, primary, unique and maintained.
    void AddPrimaryKey(const QStringList& fields);
    // Secondary index. Options are IndexOption bits; pass ixMaintained unless
    // the table calls the index not maintained.
    void AddIndexDesc(const QString& name, const QStringList& fields, unsigned options);
    void AddValCheckDesc(const ValCheckDef& check);
    // Finishes the table under construction and returns it. Asserts that every
    // key field names a field of the table.
    TableDef Finish();

private:
    TableDef m_table;
    bool m_open = false;
};

}  // namespace pelorn::db
