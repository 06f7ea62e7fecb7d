#pragma once

#include "platform/db/Driver.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pelorn::db {

class RecordLocks;
struct LockOwner;

class Session;
class Transaction;

// Names of the layer's own tables inside every database file.
inline constexpr const char* kCatalogTables = "pelorn_tables";
inline constexpr const char* kCatalogFields = "pelorn_fields";
inline constexpr const char* kCatalogIndexes = "pelorn_indexes";
inline constexpr const char* kCatalogChecks = "pelorn_checks";
inline constexpr const char* kLockTable = "pelorn_locks";

// Collation names registered on every connection.
inline constexpr const char* kCollationCzech = "CZ";       // Czech, case-sensitive
inline constexpr const char* kCollationCzechCI = "CZ_CI";  // Czech, case-insensitive
// SQL function folding case and accents the Czech way for the fast search:
// pelorn_fold('Čech') = 'cech'. Compare pelorn_fold(col) like ? escape '\'
// with a pattern made by searchPattern().
inline constexpr const char* kFoldFunction = "pelorn_fold";

// The text foldForSearch() gives (the same as pelorn_fold in SQL).
QString foldForSearch(const QString& text);
// A LIKE pattern finding values that begin with (or, with anywhere, contain)
// the typed text, folded and escaped; use with ESCAPE '\'.
QString searchPattern(const QString& typed, bool anywhere = false);
// Czech comparison as the collations do it (<0, 0, >0).
int compareCzech(const QString& a, const QString& b, bool caseInsensitive = false);

// What a dataset needs to know to see whether data changed since it looked:
// two stamps differ when this connection or another one committed changes.
struct ChangeStamp {
    std::int64_t dataVersion = 0;
    std::int64_t ownChanges = 0;
    bool operator==(const ChangeStamp&) const = default;
};

struct DatabaseOptions {
    bool create = false;  // create the file (and its folder) when missing
    bool readOnly = false;
    bool shared = true;         // shared data: synchronous=FULL; private work data: NORMAL
    int busyTimeoutMs = 10000;  // wait for other processes' locks this long
    int cacheKiB = 16384;
};

// One engine database: one file (the program data's L or S part, a company's
// local or shared part, a work database) or one schema of a PostgreSQL
// server (the shared parts when several stations work on them), under a name
// the program knows it by (the counterpart of an engine alias). It may be closed; open() connects.
// The database registers itself with its session while it is open.
//
// Statements are cached per SQL text; a Statement must not outlive the
// Database it came from. Not thread-safe: one thread uses one Database.
class Database {
public:
    // A null session means the program's default session.
    explicit Database(QString databaseName = {}, Session* session = nullptr);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // --- connection --------------------------------------------------------
    const QString& databaseName() const { return m_name; }
    // An embedded database: one SQLite file.
    void setPath(const QString& filePath);
    // The file, or for a server database "<connection>#<schema>".
    const QString& path() const { return m_path; }
    // A database on a PostgreSQL server (the shared data of several
    // stations): `connection` is a libpq connection string
    // ("host=srv dbname=pelorn user=ucetni") or the name of a service in
    // the libpq service file; `schema` is the database's own schema there
    // (one per company shared part, one for the program data), folded to
    // lower case. The connection never carries a password: open() refuses
    // one and libpq takes it from ~/.pgpass or the service file. With
    // options().create a missing schema is made.
    void setServer(const QString& connection, const QString& schema);
    bool isServer() const { return !m_schema.isEmpty(); }
    const QString& serverSchema() const { return m_schema; }
    // The folder the database file lives in (the folder behind the alias);
    // empty for a server database.
    QString folder() const;
    // How messages name the database: its folder, or "<schema>@<database>".
    QString displayName() const;
    void setOptions(const DatabaseOptions& options) { m_options = options; }
    // The engine settings of the program: the options every Database made
    // afterwards starts with (page cache, lock wait). Changing them does not
    // touch databases already made.
    static DatabaseOptions defaultOptions();
    static void setDefaultOptions(const DatabaseOptions& options);
    const DatabaseOptions& options() const { return m_options; }
    // Connects. A missing file raises DatabaseMissing unless options().create;
    // a file that is not a database raises DatabaseUnreadable; a database in
    // exclusive use elsewhere raises DatabaseInUse.
    void open();
    void close();
    bool isOpen() const { return m_conn != nullptr; }
    Session* session() const { return m_session; }  // not owned; may be null

    // --- record locks ----------------------------------------------------------
    // The record locks of this database under its session's lock owner,
    // made on first use (the lock table with them): what editing a record of
    // one of its tables takes. Null while the session has no owner, and for a
    // database that is not open, is read-only, is private work data
    // (options().shared false) or is a server session's temporary schema.
    // Closing the database releases them.
    RecordLocks* recordLocks();
    // For the session: a new owner for the locks taken from now on, and the
    // locks released when the owner goes.
    void setRecordLockOwner(const LockOwner& owner);
    void dropRecordLocks();
    driver::DriverConnection& connection();

    // --- stations (server databases) ----------------------------------------
    // A key the server holds for exactly as long as this connection lives
    // (keep it with the station's session to tell later whether that
    // station still works); 0 for a database file.
    std::int64_t serverSessionKey();
    // True while the connection that had `key` lives; false for a file.
    bool serverSessionAlive(std::int64_t key);

    // --- statements --------------------------------------------------------
    Statement prepare(const QString& sql);
    // Prepares the builder's text and binds its values.
    Statement prepare(const SqlBuilder& query);
    // Runs one statement to its end with the values bound; answers the rows changed.
    std::int64_t exec(const QString& sql, const QVariantList& values = {});
    std::int64_t exec(const SqlBuilder& query);
    // Runs a statement that changes rows and returns none without waiting
    // for its answer where the engine allows it (Statement::queue()): the
    // bulk writes of a unit of work.
    void queue(const QString& sql, const QVariantList& values = {});
    void queue(const SqlBuilder& query);
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const SqlBuilder& query);
    std::int64_t lastInsertRowId();
    ChangeStamp changeStamp();

    // --- transactions ------------------------------------------------------
    // A scoped unit of work; nested units share the outer transaction. A
    // part of it undone alone is a Savepoint (Transaction.h).
    Transaction begin();
    int transactionDepth() const { return m_txDepth; }
    // The outermost transaction under way as a number that no other
    // transaction of this process had; 0 when none is under way. A value
    // read inside a transaction can be kept while the number stays the same.
    std::uint64_t transactionSerial() const { return m_txDepth > 0 ? m_txSerial : 0; }
    // Runs Action once the outermost transaction under way has committed
    // (at once when none is under way); a rollback, or closing the database
    // first, drops it. The actions run in the order given; what they raise
    // is dropped, since the commit has succeeded.
    void runAfterOutermostCommit(std::function<void()> action);
    // Attaches another database file under a schema name on this connection,
    // so that one transaction and one query can span both.
    void attach(const QString& schema, const QString& filePath);
    void detach(const QString& schema);
    QStringList attachedSchemas() const;

    // --- tables ------------------------------------------------------------
    // The stored name of a table as this database spells it, looked up
    // without case (names are compared without case in the program); an
    // empty string when there is no such table. Accepts "Lagendy.DB" too.
    QString findTable(const QString& name);
    bool tableExists(const QString& name) { return !findTable(name).isEmpty(); }
    // findTable() of each word of a statement that has just run (the words
    // in their order, each once): its answer for the same words is kept
    // where the engine keeps the tables it found.
    QStringList findStatementTables(const QStringList& words);
    // Like findTable(), but raises TableMissing.
    QString requireTable(const QString& name);
    // Stored names of the program's tables (the layer's own tables left out).
    QStringList tableNames();
    // The table's definition read back from the catalogue: fields with their
    // types and sizes, indexes, language driver. Raises TableMissing.
    TableDef tableDef(const QString& name);
    // Creates the table of a definition with its indexes and catalogue rows.
    // Raises TableExists when a table of that name is there.
    void createTable(const TableDef& def);
    // Drops the table's own indexes and makes the definition's anew, records
    // the definition's indexes, checks and language driver in the catalogue;
    // the fields and records stay. One transaction: on failure nothing changes.
    void rebuildIndexes(const TableDef& def);
    // Adds to an existing table the fields of the definition it lacks (a
    // table made by an earlier build of the definition), each with the
    // definition's default, and records them in the catalogue after the
    // fields it knows; the fields and rows it has stay. One transaction: on
    // failure nothing changes. Answers the names of the fields added, in
    // the definition's order. Raises TableMissing.
    QStringList addMissingFields(const TableDef& def);
    // The fields of the definition the stored table lacks, in the
    // definition's order. Raises TableMissing.
    QStringList missingFields(const TableDef& def);
    void dropTable(const QString& name);
    QString languageDriver(const QString& table);
    void setLanguageDriver(const QString& table, const QString& driver);
    // SQL name of an index: unique per database, made of the table's stored
    // name and the index name ("Lagendy$ixNazev"; the primary key "Lagendy$PK").
    static QString sqlIndexName(const QString& storedTable, const QString& indexName);

    // --- utilities the program calls on tables ------------------------------
    std::int64_t rowCount(const QString& table, const SqlBuilder& condition = {});
    // MAX(field), or a null QVariant for an empty table or no match.
    QVariant maxValue(const QString& table, const QString& field, const SqlBuilder& condition = {});
    // SUM(field) of the matching rows, 0 when none.
    double sum(const QString& table, const QString& field, const SqlBuilder& condition = {});
    // Replaces the table `table` (an existing one is dropped first) by the
    // rows of the query, columns named and typed as the query gives them;
    // answers the number of rows. One transaction.
    std::int64_t createTableFromQuery(const QString& table, const SqlBuilder& query);
    // Sets NULL bool, integer, float and money fields to 0 (fields: the named
    // ones that exist, or all when empty); answers the values set.
    std::int64_t nullsToZero(const QString& table, const QStringList& fields = {});
    // Writes committed changes from the write-ahead log into the database file.
    void flush();

private:
    friend class Transaction;
    friend class Savepoint;
    friend class Statement;
    friend class ExclusiveUse;
    friend class FileSalvage;
    friend class WorkDatabase;
    // Opens on a connection made elsewhere (the temporary tables of a server
    // session); `location` names it in messages.
    void openOn(std::unique_ptr<driver::DriverConnection> conn, const QString& location);
    void beginTx();
    void commitTx();
    void rollbackTx();
    void runAfterCommitActions();
    void giveBack(std::unique_ptr<driver::DriverStatement> stmt, int generation, const QString& sql);
    void ensureCatalog();
    void writeCatalog(const TableDef& def, const QString& stored, bool fields);
    void createIndexes(const TableDef& def, const QString& stored);
    QString sqlType(FieldType type) const;

    QString m_name;
    QString m_path;
    QString m_schema;  // of a server database; empty for a file
    DatabaseOptions m_options;
    Session* m_session = nullptr;  // not owned
    std::unique_ptr<RecordLocks> m_recordLocks;
    std::unique_ptr<driver::DriverConnection> m_conn;
    int m_useLockFd = -1;
    int m_generation = 0;  // counts connections, so statements of a closed one never return to the cache
    std::unordered_map<QString, std::vector<std::unique_ptr<driver::DriverStatement>>> m_cache;
    // Definitions read, by stored name, while the connection's
    // tablesGeneration() is m_defsGeneration (a server's: each costs a request).
    std::unordered_map<QString, TableDef> m_defs;
    std::int64_t m_defsGeneration = -1;
    int m_txDepth = 0;
    bool m_txDoomed = false;
    std::uint64_t m_txSerial = 0;  // of the outermost transaction begun last
    // What waits for the outermost transaction under way to commit.
    std::vector<std::function<void()>> m_afterCommit;
    // The savepoints open in the transaction under way, outermost first:
    // each one's serial (a savepoint is named by its depth, so the serial
    // tells it from a later one of the same depth).
    std::vector<std::uint64_t> m_savepointMarks;
    std::uint64_t m_savepointSerial = 0;  // of the savepoint begun last
    QHash<QString, QString> m_attached;   // schema -> file
    QHash<QString, int> m_attachedLocks;  // schema -> shared use lock of the attached file
    int m_exclusiveUses = 0;              // ExclusiveUse objects of this connection, the outermost holding it
};

}  // namespace pelorn::db
