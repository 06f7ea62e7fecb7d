#pragma once

#include "platform/db/TableDef.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace pelorn::db {
class Database;
}

// The data-access side of the program tables (users and rights, companies,
// station sessions): a TDb per table that knows where the table lives, its
// structure, how to allocate a new ID and how to delete a row; a TDbList per
// list query; the ID lists the queries return; table descriptions; and the
// row signatures of the user tables.
namespace pelorn::data {

// The engine database of the shared program tables ("GDATA/S"): the file
// under the shared data folder of the parameters object, or the schema
// "pelorn_gdata_s" on the configured database server. Opened on first use and
// reopened when the shared data folder or server changes; the database is
// created when missing. Raises EngineError when it cannot be opened.
db::Database& ProgramSharedDatabase();
// Closes it (switching the data folder, end of the run, tests).
void CloseProgramSharedDatabase();
// Makes an open database given by the caller the database of the shared
// program tables (not owned; it must outlive its use); null returns to the
// one made from the configuration.
void SetProgramSharedDatabase(db::Database* database);
// Schema of the shared program tables on a database server.
inline constexpr const char* kProgramSharedSchema = "pelorn_gdata_s";

class TTblInfo;

// The definition of a shared program table ("GUSR.DB", ...) from the table
// structures, the name compared without case. Asserts that it exists.
const db::TableDef& SharedProgramTableDef(const QString& fileName);

// A data-access object of one program table. Holds no per-row state; one
// instance serves the whole run.
class TDb {
public:
    // database: the engine database the table lives in; null means the shared
    // program database (ProgramSharedDatabase). Not owned.
    explicit TDb(db::Database* database = nullptr) : m_database(database) {}
    virtual ~TDb() = default;
    TDb(const TDb&) = delete;
    TDb& operator=(const TDb&) = delete;

    // The next free ID: the table's maximum plus one, or the table's first ID
    // when it holds no row. The base returns -1.
    virtual int NewId();
    // Deletes the row with that ID and whatever belongs to it. The base does nothing.
    virtual void Delete(int id);

    // A new description of the table (the caller owns it); none in the base.
    virtual std::unique_ptr<TTblInfo> TableInfo() const;
    virtual bool TableExists();
    // True when the stored table matches its description (no description: true).
    virtual bool CheckTable();
    static bool CheckTableInfo(db::Database& database, const QString& tableName, const TTblInfo* info);
    virtual void CreateTable();
    static void CreateTableFromInfo(db::Database& database, const QString& tableName, const TTblInfo& info);
    // The table's file name with extension ("GUSR.DB"); empty in the base.
    virtual QString TableName() const { return {}; }
    // The folder of the program tables: shared data folder + "DATAPRG/GDATA/S".
    virtual QString DatabaseName() const;
    QString FullTableName() const;
    virtual void BeginLoad() {}
    virtual void EndLoad() {}

    db::Database& Database() const;

protected:
    // "select MAX(ID) from" the table: the maximum plus one, firstId for an empty table.
    int NextIdFrom(const QString& tableName, int firstId);

private:
    db::Database* m_database;  // not owned; null: the shared program database
};

// A data-access object of list queries. Holds no state.
class TDbList {
public:
    explicit TDbList(db::Database* database = nullptr) : m_database(database) {}
    virtual ~TDbList() = default;
    TDbList(const TDbList&) = delete;
    TDbList& operator=(const TDbList&) = delete;
    virtual QString DatabaseName() const;
    virtual QString TableName() const { return {}; }
    db::Database& Database() const;

private:
    db::Database* m_database;  // not owned
};

// What a sorted TIdList does with an ID it already holds.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

// A list of integer IDs: sorted and ignoring duplicates after construction.
class TIdList {
public:
    TIdList() = default;
    int Count() const { return static_cast<int>(m_ids.size()); }
    // The index at which the ID stands. Sorted: an existing ID is found
    // (ignore), inserted before its equals (accept) or refused with
    // ERangeError "Duplicitní ID v seznamu není povoleno" (error).
    int Add(int id);
    int GetId(int index) const { return m_ids.at(static_cast<size_t>(index)); }
    int operator[](int index) const { return GetId(index); }
    // Binary search of a sorted list: true when found; index is where the ID
    // stands or would be inserted.
    bool Find(int id, int& index) const;
    int IndexOf(int id) const;
    bool Contains(int id) const { return IndexOf(id) >= 0; }
    void Delete(int index);
    void Remove(int id);
    void Clear() { m_ids.clear(); }
    bool Sorted() const { return m_sorted; }
    // Switching on sorts the present IDs; switching off keeps the order.
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates value) { m_duplicates = value; }
    const std::vector<int>& Ids() const { return m_ids; }

private:
    std::vector<int> m_ids;
    bool m_sorted = true;
    TDuplicates m_duplicates = TDuplicates::dupIgnore;
};

struct TTblFieldInfo {
    QString Name;
    db::FieldType DataType = db::FieldType::String;
    int Size = 0;  // characters for strings, 1 for memos, 0 for fixed-size types
};

struct TTblIndexInfo {
    QString Name;          // empty for the primary index
    QString Fields;        // field names joined by ";"
    unsigned Options = 0;  // db::IndexOption bits (ixMaintained is not compared)
};

// The expected structure of a table: its fields and indexes.
class TTblInfo {
public:
    TTblInfo() = default;
    TTblInfo(const QString& databaseName, const QString& tableName) : DatabaseName(databaseName), TableName(tableName)
    {
    }
    // The description of a table definition of the table structures.
    static std::unique_ptr<TTblInfo> FromTableDef(const db::TableDef& def);

    void AddField(const QString& name, db::FieldType type, int size);
    void AddIndex(const QString& name, const QString& fields, unsigned options);
    // A field of that name (without case) with exactly that type and size.
    bool HasField(const QString& name, db::FieldType type, int size) const;
    // An index of that name with exactly that fields text (with case) and options.
    bool HasIndex(const QString& name, const QString& fields, unsigned options) const;
    // Every field and index the stored table has is described; described
    // fields or indexes the table lacks are not detected.
    bool MatchesTable(db::Database& database, const QString& tableName) const;
    // The definition CreateTableFromTblInfo makes.
    db::TableDef ToTableDef(const QString& tableName) const;

    const std::vector<TTblFieldInfo>& Fields() const { return m_fields; }
    const std::vector<TTblIndexInfo>& Indexes() const { return m_indexes; }

    QString DatabaseName;
    QString TableName;

private:
    std::vector<TTblFieldInfo> m_fields;
    std::vector<TTblIndexInfo> m_indexes;
};

// Creates the described table in the database (an empty table name takes the
// description's). Raises EngineError (TableExists when it is there).
void CreateTableFromTblInfo(const TTblInfo& info, db::Database& database, const QString& tableName = {});

// The canonical text of one value of a signed row: integers in decimal, texts
// as they are, date-times "yyyy-MM-dd hh:mm:ss.zzz", booleans 0/1, null empty.
QString SignatureValueText(const QVariant& value);
// The 32-bit signature of a row's values under the seed: deterministic for
// equal values and seed, different (with overwhelming likelihood) when any
// value or the seed differs.
std::int32_t RowSignature(const QVariantList& values, std::int32_t seed);
// RowSignature under the seed of the parameters object (0 before it exists).
std::int32_t RowSignature(const QVariantList& values);

}  // namespace pelorn::data
