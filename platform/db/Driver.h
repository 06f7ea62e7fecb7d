#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// The boundary between the engine layer and a storage engine. Everything the
// program does with its data goes through these three interfaces; SQLite is
// the one implementation today, and a server engine for the shared data slots
// in behind the same interfaces without any module noticing.
namespace pelorn::db::driver {

enum class ValueKind { Null, Integer, Real, Text, Blob };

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
    // Makes the statement ready to run again; bindings stay.
    virtual void reset() = 0;
    virtual bool readOnly() const = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual ValueKind columnKind(int column) const = 0;
    virtual std::int64_t columnInt64(int column) const = 0;
    virtual double columnDouble(int column) const = 0;
    virtual QString columnText(int column) const = 0;
    virtual QByteArray columnBlob(int column) const = 0;
};

struct ConnectionOptions {
    bool create = false;         // create the file when missing
    bool readOnly = false;
    bool fullSync = true;        // synchronous=FULL (shared data); NORMAL otherwise
    int busyTimeoutMs = 10000;   // how long to wait for another process's lock
    int cacheKiB = 16384;        // page cache of this connection
};

// One open connection to one database file (or server database).
class DriverConnection {
public:
    virtual ~DriverConnection() = default;

    virtual std::unique_ptr<DriverStatement> prepare(const QString& sql) = 0;
    // Runs statements without values and without results (schema, pragmas).
    virtual void execScript(const QString& sql) = 0;

    virtual std::int64_t lastInsertRowId() const = 0;
    virtual std::int64_t changes() const = 0;
    virtual std::int64_t totalChanges() const = 0;
    // Changes committed by other connections since this one opened: any
    // difference between two readings means the data may have changed.
    virtual std::int64_t dataVersion() = 0;
    virtual bool inTransaction() const = 0;
    virtual void setBusyTimeout(int ms) = 0;
    virtual QString filePath() const = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual QString name() const = 0;
    virtual std::unique_ptr<DriverConnection> open(const QString& path,
                                                   const ConnectionOptions& options) = 0;
};

// The SQLite driver: every connection gets the Czech collations and the
// search-folding functions; files run in write-ahead logging.
Driver& sqliteDriver();

}  // namespace pelorn::db::driver
