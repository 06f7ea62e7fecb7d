#pragma once

#include "platform/db/TableDef.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The boundary between the engine layer and a storage engine. Everything the
// program does with its data goes through these three interfaces: SQLite for
// the embedded files, PostgreSQL for the shared data of several stations. What
// differs between the engines' SQL (DDL, the catalogue, collations, the
// transaction start, the parameter syntax) stays behind the connection, so the
// layer above and every module write one SQL for both.
namespace pelorn::db::driver {

enum class ValueKind { Null, Integer, Real, Text, Blob };

// What is done with a savepoint of the open transaction.
enum class SavepointStep {
    Mark,      // begins it
    Release,   // keeps what was written since it began, and ends it
    RollBack,  // undoes what was written since it began, and ends it
};

// A savepoint is named by its nesting depth (1 for the outermost): the
// savepoints open at one time never share a depth, and the same few
// statements serve every unit of a long run.
inline QString savepointName(int depth) { return QStringLiteral("pelorn_sp%1").arg(depth); }

// A compiled statement. Parameters are numbered from 1; columns from 0.
// Errors are raised as EngineError.
class DriverStatement {
public:
    virtual ~DriverStatement() = default;

    virtual QString sql() const = 0;
    virtual int parameterCount() const = 0;
    // Position of a named parameter (":Name", "@Name" or "$Name" with its
    // prefix), or 0 when the statement has no such parameter.
    virtual int parameterIndex(const QByteArray& name) const = 0;

    virtual void bindNull(int index) = 0;
    virtual void bindInt64(int index, std::int64_t value) = 0;
    virtual void bindDouble(int index, double value) = 0;
    virtual void bindText(int index, const QString& value) = 0;
    // UTF-8 bytes the caller keeps alive until the next bind of this index,
    // reset or destruction (the fast path of bulk work).
    virtual void bindUtf8(int index, const char* data, int bytes) = 0;
    // UTF-8 bytes copied into the statement (short texts made on the fly).
    virtual void bindUtf8Copy(int index, const char* data, int bytes) = 0;
    virtual void bindBlob(int index, const QByteArray& value) = 0;
    virtual void clearBindings() = 0;

    // Runs to the next row: true when a row is available, false when done.
    virtual bool step() = 0;
    // Runs a statement that changes rows and returns none, whose outcome the
    // caller does not read: a server engine inside a transaction sends it
    // without waiting for the answer, and raises its error from a later
    // statement that waits, at the latest from the commit. The statement is
    // ready to run again afterwards.
    virtual void queue()
    {
        while (step()) {
        }
        reset();
    }
    // Makes the statement ready to run again; bindings stay.
    virtual void reset() = 0;
    virtual bool readOnly() const = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual ValueKind columnKind(int column) const = 0;
    virtual std::int64_t columnInt64(int column) const = 0;
    virtual double columnDouble(int column) const = 0;
    virtual QString columnText(int column) const = 0;
    // The bytes columnText decodes as UTF-8, valid until the next step,
    // reset or read of the column in another form; false (and nothing set)
    // when the engine gives this column's text another way.
    virtual bool columnUtf8(int column, const char*& data, int& bytes) const
    {
        Q_UNUSED(column);
        Q_UNUSED(data);
        Q_UNUSED(bytes);
        return false;
    }
    virtual QByteArray columnBlob(int column) const = 0;
};

struct ConnectionOptions {
    bool create = false;  // create the file when missing
    bool readOnly = false;
    bool fullSync = true;       // synchronous=FULL (shared data); NORMAL otherwise
    int busyTimeoutMs = 10000;  // how long to wait for another process's lock
    int cacheKiB = 16384;       // page cache of this connection
};

// One open connection to one database file (or server database).
class DriverConnection {
public:
    virtual ~DriverConnection() = default;

    virtual std::unique_ptr<DriverStatement> prepare(const QString& sql) = 0;
    // Runs statements without values and without results (schema, pragmas).
    virtual void execScript(const QString& sql) = 0;
    // Runs a step of the savepoint at `depth` (savepointName()) of the open
    // transaction; a rollback releases the savepoint too. Raises what the
    // engine raises. An engine may keep the statements compiled.
    virtual void savepoint(SavepointStep step, int depth)
    {
        const QString name = savepointName(depth);
        switch (step) {
            case SavepointStep::Mark:
                execScript(QStringLiteral("savepoint ") + name);
                break;
            case SavepointStep::Release:
                execScript(QStringLiteral("release savepoint ") + name);
                break;
            case SavepointStep::RollBack:
                execScript(QStringLiteral("rollback to savepoint ") + name + QStringLiteral("; release savepoint ") +
                           name);
                break;
        }
    }

    virtual std::int64_t lastInsertRowId() const = 0;
    virtual std::int64_t changes() const = 0;
    virtual std::int64_t totalChanges() const = 0;
    // Changes committed by other connections since this one opened: any
    // difference between two readings means the data may have changed.
    virtual std::int64_t dataVersion() = 0;
    virtual bool inTransaction() const = 0;
    virtual void setBusyTimeout(int ms) = 0;
    // The file, or for a server the schema as "<schema>@<database>".
    virtual QString filePath() const = 0;

    // --- the dialect --------------------------------------------------------
    // True for a server engine (several stations, no database file).
    virtual bool isServer() const = 0;
    // The column type of a field type, with the Czech collation for strings.
    virtual QString columnType(FieldType type) const = 0;
    // Text after the closing parenthesis of "create table" (SQLite: " strict").
    virtual QString tableOptions() const = 0;
    // Extra column definitions of every table the layer creates (the row
    // identity "rowid" a server table needs; SQLite has its own).
    virtual QString tableExtraColumns() const = 0;
    // Appended to the columns of a non-unique index so that an order by the
    // index's fields and then the row identity is read from the index alone.
    virtual QString indexTieBreak(bool descending) const = 0;
    // After an index column: where its NULLs go, so that the index gives the
    // layer's order (NULL before every value) without a sort.
    virtual QString indexNulls(bool descending) const = 0;
    virtual QString beginTransaction() const = 0;
    // Creates the layer's catalogue tables (and the lock table) when missing.
    virtual void ensureCatalog() = 0;
    virtual void ensureLockTable() = 0;
    // The stored name of a table looked up without case; empty when none.
    virtual QString findTable(const QString& name) = 0;
    // The stored names of the words of a statement that has just run, each
    // looked up as findTable() does (empty for a word that names no table).
    // The answer for the same words may be kept as long as the tables found
    // are kept: the statement ran, so every table it names was found when
    // it was first asked for, and the other words are no table of it.
    virtual QStringList findStatementTables(const QStringList& words)
    {
        QStringList stored;
        stored.reserve(words.size());
        for (const QString& w : words)
            stored << findTable(w);
        return stored;
    }
    // A number that moves whenever the connection forgets the tables it
    // found (its own changes of tables or of the catalogue, a rollback, a
    // table missing or already there); what is read of the catalogue may be
    // kept while it stays. -1: nothing may be kept (the engine looks tables
    // up at no cost).
    virtual std::int64_t tablesGeneration() const { return -1; }
    // The program's tables, the layer's own tables left out, in name order.
    virtual QStringList tableNames() = 0;
    // Names of the indexes made on a table (not the engine's own).
    virtual QStringList tableIndexes(const QString& storedTable) = 0;
    // Columns of a table in order: name and declared type in capitals.
    virtual QList<QPair<QString, QString>> tableColumns(const QString& storedTable) = 0;
    // Total of a column, 0.0 for no rows; `column` is quoted already.
    virtual QString sumExpression(const QString& column) const = 0;
    // Makes committed changes durable in the database file (nothing on a server).
    virtual void flush() = 0;
    // Makes "<alias>.<table>" in statements name the tables of the work
    // database this connection reaches (a server: its session's temporary
    // tables). Answers false when the engine attaches files instead.
    virtual bool mapWorkSchema(const QString& alias) = 0;
    virtual void unmapWorkSchema(const QString& alias) = 0;
    // Checks, without running it, that `sql` is one statement that only
    // reads and reads none of `refusedTables` (compared without case);
    // answers false with the reason in Czech otherwise. Engines that cannot
    // tell refuse every statement.
    virtual bool checkReadingOnly(const QString& sql, const QStringList& refusedTables, QString& reason)
    {
        Q_UNUSED(sql);
        Q_UNUSED(refusedTables);
        reason = QStringLiteral("Databáze neumožňuje ověřit, že dotaz data jen čte.");
        return false;
    }

    // --- stations (server engines) ------------------------------------------
    // A key the server holds for exactly as long as this connection lives; 0
    // for engines without server sessions.
    virtual std::int64_t sessionKey() const = 0;
    // True while the connection whose sessionKey() is `key` is alive.
    virtual bool sessionAlive(std::int64_t key) = 0;
    // Takes or gives back exclusive use of the database (no other connection
    // may have it open while held). Answers false when another one has it open.
    virtual bool tryExclusiveUse() = 0;
    virtual void endExclusiveUse() = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual QString name() const = 0;
    virtual std::unique_ptr<DriverConnection> open(const QString& path, const ConnectionOptions& options) = 0;
};

// The SQLite driver: every connection gets the Czech collations and the
// search-folding functions; files run in write-ahead logging.
Driver& sqliteDriver();

// The PostgreSQL driver. open() takes a server location: a libpq connection
// string ("host=... dbname=...") or a service name from the libpq service
// file, then "#" and the schema ("service=pelorn#firma_12"); see
// serverLocation(). The password is never part of it: libpq reads it from
// its password file (~/.pgpass) or the service file. Every connection
// works in its schema with the Czech ICU collations and the search-folding
// function made there; options.create creates a missing schema.
Driver& postgresDriver();

// A connection to the temporary tables of a server connection's session:
// the work database of one instance on the server, which statements of the
// server database reach as "<work alias>.<table>" (mapWorkSchema). `server`
// must outlive it. Raises InvalidStatement for a connection of another engine.
std::unique_ptr<DriverConnection> temporaryTablesOf(DriverConnection& server);

// The location text postgresDriver().open() takes.
QString serverLocation(const QString& connection, const QString& schema);

}  // namespace pelorn::db::driver
