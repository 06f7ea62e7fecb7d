/*
 * Runs one connection to an SQLite file or a PostgreSQL schema: it opens and closes it, keeps
 * compiled statements, nests transactions, and creates, alters and describes tables. connection()
 * hands out the driver and raises when the database is not open. Compiled statements are lent out
 * by prepare and come back through giveBack, matched against the generation of the connection that
 * made them. Methods that change a table write the engine's table and its rows in the pelorn_
 * catalogue inside one Transaction; tableDef reads those rows back and keeps the result until the
 * driver's table generation moves.
 */
#include "platform/db/Database.h"

#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Session.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionSerial.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <unordered_map>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pelorn::db {

namespace {

// Compiled copies kept for one text. Several exist only when statements with the same text were
// alive at once, since prepare takes a copy out of the cache while it is in use.
constexpr int kCachedPerStatement = 4;
// Statement texts kept at most: a server keeps each prepared statement
// until it is ended, so a long run making ever new texts must not keep them all.
constexpr size_t kCachedTexts = 256;

// Ends the statements kept whose text names `table` (or one of its indexes,
// named after it): they were compiled for the table as it was. The others
// stay compiled.
template <typename Cache>
void forgetStatementsOn(Cache& cache, const QString& table)
{
    // erase returns the iterator after the removed entry, so only the other branch steps forward.
    for (auto it = cache.begin(); it != cache.end();) {
        // A plain substring test: for table ORDER it also drops statements on ORDERS. That costs a
        // new compilation and nothing else, while a missed statement would run against a table
        // that has changed.
        if (it->first.contains(table, Qt::CaseInsensitive))
            it = cache.erase(it);
        else
            ++it;
    }
}

// For data.db this gives data.db.use. Locking a companion leaves SQLite's own locks alone: a
// process loses its POSIX record locks on a file as soon as it closes any descriptor of that file.
QString useLockPath(const QString& databaseFile) { return databaseFile + QStringLiteral(".use"); }

// Opens the companion lock file of a database and takes a shared advisory
// lock on it; -1 when it cannot be made (a read-only folder: nothing to guard).
// Raises DatabaseInUse when another connection holds it exclusively.
int takeUseLock(const QString& databaseFile, bool create = true)
{
    // encodeName turns the name into the bytes the file system uses, which ::open needs.
    const QByteArray file = QFile::encodeName(useLockPath(databaseFile));
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would hold the lock
    // after this process closed its own. O_NOFOLLOW makes the open fail when the name is a
    // symbolic link.
    int fd = ::open(file.constData(), O_RDWR | (create ? O_CREAT : 0) | O_CLOEXEC | O_NOFOLLOW, 0664);
    if (fd < 0 && errno == EACCES)  // made by another user: a shared lock needs reading only
        fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    // Shared locks do not hinder each other, so many connections can be open together. LOCK_NB
    // makes a conflict with an exclusive holder fail at once instead of waiting.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        throw EngineError::make(EngineErrorCode::DatabaseInUse, QFileInfo(databaseFile).absolutePath());
    }
    return fd;
}

// Takes the descriptor by reference and sets it to -1, so a second call on the same variable does
// nothing. A copy held elsewhere is not reset and must be cleared by its owner.
void dropUseLock(int& fd)
{
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        fd = -1;
    }
}

bool isStringLike(FieldType t) { return t == FieldType::String || t == FieldType::BlobMemo; }

// The inverse of fieldTypeWord, found by trying each listed type. An unknown word gives String
// with ok set to false.
FieldType fieldTypeFromWord(const QString& word, bool* ok)
{
    // A field type added to the enumeration must be listed here too; otherwise its word is written
    // to the catalogue but not recognised when read back.
    static const FieldType all[] = {FieldType::String, FieldType::Date,  FieldType::BlobMemo, FieldType::BlobBinary,
                                    FieldType::Bool,   FieldType::Int16, FieldType::Int32,    FieldType::Float,
                                    FieldType::Money,  FieldType::Time,  FieldType::Timestamp};
    for (FieldType t : all)
        if (fieldTypeWord(t) == word) {
            *ok = true;
            return t;
        }
    *ok = false;
    return FieldType::String;
}

// The literal of a definition's default value in the column's stored form.
QString defaultLiteral(FieldType type, const QVariant& v)
{
    switch (type) {
        case FieldType::Bool:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case FieldType::Int16:
        case FieldType::Int32:
            return QString::number(v.toLongLong());
        case FieldType::Float:
        case FieldType::Money:
            // Seventeen significant digits bring back exactly the same double: 0.1 is written as
            // 0.10000000000000001. With the default six digits, 1234567.5 would become
            // 1.23457e+06.
            return QString::number(v.toDouble(), 'g', 17);
        case FieldType::Date:
            return quoteLiteral(storedDate(v.toDate()));
        case FieldType::Time:
            return quoteLiteral(storedTime(v.toTime()));
        case FieldType::Timestamp:
            return quoteLiteral(storedTimestamp(v.toDateTime()));
        // String and blob defaults end up here and are quoted as text.
        default:
            return quoteLiteral(v.toString());
    }
}

// A static inside a function is built on first use, so a Database constructed during static
// initialisation in another source file still finds the options ready.
DatabaseOptions& programDefaults()
{
    static DatabaseOptions options;
    return options;
}

}  // namespace

DatabaseOptions Database::defaultOptions() { return programDefaults(); }

// Reaches only databases constructed afterwards, because the constructor copies the options into
// m_options.
void Database::setDefaultOptions(const DatabaseOptions& options) { programDefaults() = options; }

// A null session means the default session, so m_session is set from the start. Nothing is opened
// here; a path or server must be set before open().
Database::Database(QString databaseName, Session* session)
    : m_name(std::move(databaseName)),
      m_options(programDefaults()),
      m_session(session ? session : &Session::defaultSession())
{
}

Database::~Database() { close(); }

// An open connection is closed first, since it belongs to the old location. Clearing m_schema
// undoes an earlier setServer.
void Database::setPath(const QString& filePath)
{
    if (isOpen())
        close();
    m_path = filePath;
    m_schema.clear();
}

void Database::setServer(const QString& connection, const QString& schema)
{
    if (isOpen())
        close();
    // The schema is lowered before the location is built from it, so m_path and m_schema carry the
    // same spelling.
    m_schema = schema.toLower();
    m_path = driver::serverLocation(connection, m_schema);
}

QString Database::folder() const { return isServer() ? QString() : QFileInfo(m_path).absolutePath(); }

QString Database::displayName() const
{
    if (m_conn)
        return isServer() ? m_conn->filePath() : folder();
    return isServer() ? m_schema : folder();
}

// The check that the other methods rely on: they call this instead of testing m_conn, and a closed
// database raises DatabaseMissing with its name, or with its path when it has no name.
driver::DriverConnection& Database::connection()
{
    if (!m_conn)
        throw EngineError::make(EngineErrorCode::DatabaseMissing, m_name.isEmpty() ? m_path : m_name,
                                QStringLiteral("database is not open"));
    return *m_conn;
}

// Calling it on an open database does nothing. Any failure leaves the object closed, with no lock
// held and not registered with the session, so open() can be tried again.
void Database::open()
{
    if (isOpen())
        return;
    if (m_path.isEmpty())
        throw EngineError::make(EngineErrorCode::DatabaseMissing, m_name);
    if (isServer()) {
        driver::ConnectionOptions o;
        o.create = m_options.create;
        o.readOnly = m_options.readOnly;
        o.busyTimeoutMs = m_options.busyTimeoutMs;
        m_conn = driver::postgresDriver().open(m_path, o);
        // A new generation makes giveBack discard statements compiled by an earlier connection.
        ++m_generation;
        try {
            if (!m_options.readOnly)
                ensureCatalog();
        } catch (...) {
            // Without this a failed catalogue would leave m_conn set, and the half-opened database
            // would be taken for a usable one.
            m_conn.reset();
            throw;
        }
        if (m_session)
            m_session->addDatabase(this);
        return;
    }
    // Looked up before the driver runs, because the driver may create the file. A missing file is
    // an error unless the options allow creating it; then its folder is made first.
    const bool exists = QFileInfo::exists(m_path);
    if (!exists && !m_options.create)
        throw EngineError::make(EngineErrorCode::DatabaseMissing, m_path);
    if (!exists && !QDir().mkpath(folder()))
        throw EngineError::make(EngineErrorCode::ReadOnly, folder());
    // The lock comes before the connection, so a file held exclusively is never opened. A
    // read-only open does not create the lock file but still takes the lock when the file is
    // there. The result may be -1, and opening goes on.
    int fd = takeUseLock(m_path, !m_options.readOnly);
    try {
        driver::ConnectionOptions o;
        o.create = m_options.create;
        o.readOnly = m_options.readOnly;
        // A shared database asks the driver for full synchronisation; attach makes the same choice
        // for attached files.
        o.fullSync = m_options.shared;
        o.busyTimeoutMs = m_options.busyTimeoutMs;
        o.cacheKiB = m_options.cacheKiB;
        m_conn = driver::sqliteDriver().open(m_path, o);
        ++m_generation;
        m_useLockFd = fd;
        if (!m_options.readOnly)
            ensureCatalog();
    } catch (...) {
        m_conn.reset();
        dropUseLock(fd);
        // dropUseLock reset only the local fd. m_useLockFd may already hold the same number, and
        // leaving it would make a later close() act on a descriptor that is no longer ours.
        m_useLockFd = -1;
        throw;
    }
    // Registered last, so the session only learns of a database that opened completely.
    if (m_session)
        m_session->addDatabase(this);
}

// Takes ownership of a connection opened elsewhere. No path check and no use lock apply, and the
// schema pg_temp, PostgreSQL's alias for a session's temporary schema, makes recordLocks() return
// null.
void Database::openOn(std::unique_ptr<driver::DriverConnection> conn, const QString& location)
{
    // close() must run before the members are replaced, as it still works with the old connection
    // and its session entry.
    close();
    m_path = location;
    m_schema = QStringLiteral("pg_temp");
    m_conn = std::move(conn);
    ++m_generation;
    try {
        ensureCatalog();
    } catch (...) {
        m_conn.reset();
        throw;
    }
    if (m_session)
        m_session->addDatabase(this);
}

// Makes the lock keeper on first demand and returns the same one until close() or
// dropRecordLocks(). Callers must expect null, which means record locks do not apply here.
RecordLocks* Database::recordLocks()
{
    if (m_recordLocks)
        return m_recordLocks.get();
    // Record locks need an open, writable, shared database and a session with a lock owner; one
    // missing condition is enough for null. Nothing is remembered then, so a later call can
    // succeed once the session has an owner.
    if (!m_conn || !m_session || !m_session->recordLockOwner() || m_options.readOnly || !m_options.shared ||
        m_schema == QLatin1String("pg_temp"))
        return nullptr;
    m_recordLocks = std::make_unique<RecordLocks>(*this, *m_session->recordLockOwner());
    return m_recordLocks.get();
}

// Only an existing keeper has to be told; one made later takes its owner from the session.
void Database::setRecordLockOwner(const LockOwner& owner)
{
    if (m_recordLocks)
        m_recordLocks->setOwner(owner);
}

void Database::dropRecordLocks() { m_recordLocks.reset(); }

// May be called repeatedly and on a database that was never opened. The order matters: what
// depends on the connection goes first, then the connection, then the file locks.
void Database::close()
{
    // The locks are released while the connection still lives.
    m_recordLocks.reset();
    if (!m_conn)
        return;
    if (m_session)
        m_session->removeDatabase(this);
    // Compiled statements must be gone before the connection that made them is destroyed.
    m_cache.clear();
    m_defs.clear();
    m_defsGeneration = -1;
    if (m_conn->inTransaction()) {
        try {
            m_conn->execScript(QStringLiteral("rollback"));
        } catch (const EngineError&) {
            // Closing the connection rolls back anyway.
        }
    }
    // Callbacks waiting for a commit are thrown away unrun, because their transaction was rolled
    // back.
    m_txDepth = 0;
    m_exclusiveUses = 0;
    m_txDoomed = false;
    m_afterCommit.clear();
    m_savepointMarks.clear();
    m_conn.reset();
    // The locks outlive the connection on purpose: released earlier, they would let someone take a
    // file exclusively while this connection still had it open.
    for (auto it = m_attachedLocks.begin(); it != m_attachedLocks.end(); ++it)
        dropUseLock(it.value());
    m_attachedLocks.clear();
    m_attached.clear();
    dropUseLock(m_useLockFd);
}

std::int64_t Database::serverSessionKey() { return connection().sessionKey(); }

// On a file database the answer is false and the driver is not asked.
bool Database::serverSessionAlive(std::int64_t key)
{
    return connection().isServer() && connection().sessionAlive(key);
}

// Moves a compiled statement out of the cache when one is there, otherwise compiles a new one. As
// the cached copy leaves the cache, two Statements with the same text never share a cursor or
// bindings.
Statement Database::prepare(const QString& sql)
{
    // Called before the cache lookup so that a closed database raises here.
    auto& conn = connection();
    auto it = m_cache.find(sql);
    if (it != m_cache.end() && !it->second.empty()) {
        auto stmt = std::move(it->second.back());
        it->second.pop_back();
        return Statement(this, std::move(stmt), sql);
    }
    return Statement(this, conn.prepare(sql), sql);
}

Statement Database::prepare(const SqlBuilder& query)
{
    Statement st = prepare(query.sql());
    st.bindAll(query.values());
    return st;
}

// Takes back ownership of a statement. Whatever is not put in the cache is destroyed when stmt
// goes out of scope.
void Database::giveBack(std::unique_ptr<driver::DriverStatement> stmt, int generation, const QString& sql)
{
    // After a close or a reopening the statement belongs to a connection that is gone, so it must
    // not enter the cache of the present one.
    if (!m_conn || generation != m_generation)
        return;
    // Resetting ends a read that was left half way, which in SQLite would hold its read
    // transaction open. Clearing the bindings keeps old values from reaching the next user.
    stmt->reset();
    stmt->clearBindings();
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        // Only a text not yet known can push another out. A text whose copies are all lent out
        // keeps its empty slot and still counts towards the 256.
        if (m_cache.size() >= kCachedTexts)
            m_cache.erase(m_cache.begin());  // any other text: compiled again when used again
        it = m_cache.emplace(sql, std::vector<std::unique_ptr<driver::DriverStatement>>()).first;
    }
    auto& slot = it->second;
    // With five statements of one text alive at once, the first four returned are kept and the
    // fifth is destroyed.
    if (int(slot.size()) < kCachedPerStatement)
        slot.push_back(std::move(stmt));
}

std::int64_t Database::exec(const QString& sql, const QVariantList& values)
{
    Statement st = prepare(sql);
    st.bindAll(values);
    return st.exec();
}

std::int64_t Database::exec(const SqlBuilder& query) { return exec(query.sql(), query.values()); }

void Database::queue(const QString& sql, const QVariantList& values)
{
    Statement st = prepare(sql);
    st.bindAll(values);
    st.queue();
}

void Database::queue(const SqlBuilder& query) { queue(query.sql(), query.values()); }

// Gives the first column of the first row. An invalid QVariant means there was no row; the rest of
// the result is not read.
QVariant Database::scalar(const QString& sql, const QVariantList& values)
{
    Statement st = prepare(sql);
    st.bindAll(values);
    return st.next() ? st.value(0) : QVariant();
}

QVariant Database::scalar(const SqlBuilder& query) { return scalar(query.sql(), query.values()); }

std::int64_t Database::lastInsertRowId() { return connection().lastInsertRowId(); }

ChangeStamp Database::changeStamp()
{
    auto& conn = connection();
    return ChangeStamp{conn.dataVersion(), conn.totalChanges()};
}

// --- transactions -----------------------------------------------------------

namespace {

// The serial of the outermost transaction begun last by any connection of
// the process (the GUI thread's and any worker's databases alike).
std::atomic<std::uint64_t> s_lastTransactionSerial{0};

}  // namespace

// Outside a transaction the action runs at once and its exceptions reach the caller. Inside one it
// waits for the outermost commit, and is dropped if the unit is rolled back.
void Database::runAfterOutermostCommit(std::function<void()> action)
{
    if (m_txDepth == 0) {
        action();
        return;
    }
    m_afterCommit.push_back(std::move(action));
}

void Database::runAfterCommitActions()
{
    // The list is moved to a local first, since an action may begin a transaction of its own and
    // beginTx clears m_afterCommit. The depth is already 0 here, so an action registered by
    // another action runs immediately.
    const std::vector<std::function<void()>> actions = std::move(m_afterCommit);
    m_afterCommit.clear();
    for (const auto& action : actions) {
        try {
            action();
        } catch (...) {
            // The data are committed; a view that could not follow is read
            // again later.
        }
    }
}

void runAfterOutermostCommit(Database& db, std::function<void()> action)
{
    db.runAfterOutermostCommit(std::move(action));
}

std::uint64_t currentTransactionSerial(const Database& db) { return db.transactionSerial(); }

Transaction Database::begin() { return Transaction(*this); }

// Only the outermost call talks to the engine; inner ones just raise the depth. If the engine
// refuses to begin, the exception leaves the depth at 0.
void Database::beginTx()
{
    auto& conn = connection();
    if (m_txDepth == 0) {
        if (!m_attachedLocks.isEmpty() && !m_options.readOnly) {
            // "begin immediate" would take the write lock of every attached file too. An
            // attached work database is also written by its own connection, which would
            // then wait on this unit for ever; only this file's write lock is taken at
            // once, by a write that changes nothing, and an attached file's when this
            // unit first writes it.
            conn.execScript(QStringLiteral("begin deferred; delete from main.pelorn_tables where 0"));
        } else {
            conn.execScript(conn.beginTransaction());
        }
        m_txDoomed = false;
        // The counter is shared by the whole process, so two outermost transactions never have the
        // same serial, even on different databases. Nested ones keep the serial of the outer one.
        m_txSerial = ++s_lastTransactionSerial;
        m_afterCommit.clear();
        m_savepointMarks.clear();
    }
    // Raised last, so a depth above 0 means the engine really has a transaction open.
    ++m_txDepth;
}

// An inner commit only lowers the depth; the data become permanent with the outermost one. That
// one raises TransactionAborted instead if an inner unit was rolled back.
void Database::commitTx()
{
    Q_ASSERT(m_txDepth > 0);
    if (m_txDepth > 1) {
        --m_txDepth;
        return;
    }
    // Set to 0 before the engine is asked, so that whatever happens next the object counts as
    // outside a transaction and the after-commit actions can begin their own.
    m_txDepth = 0;
    m_savepointMarks.clear();
    auto& conn = connection();
    // For example: begin, begin, rollbackTx, commitTx. The inner rollback leaves depth 1 and marks
    // the unit doomed; the commit then rolls everything back and raises, so the caller cannot take
    // the work for saved.
    if (m_txDoomed) {
        m_txDoomed = false;
        m_afterCommit.clear();
        conn.execScript(QStringLiteral("rollback"));
        throw EngineError::make(EngineErrorCode::TransactionAborted);
    }
    try {
        conn.execScript(QStringLiteral("commit"));
    } catch (const EngineError&) {
        m_afterCommit.clear();
        // A failed commit may leave the transaction open, as SQLite does when the file is busy, or
        // may have ended it already. Only an open one can be rolled back.
        if (conn.inTransaction())
            conn.execScript(QStringLiteral("rollback"));
        throw;
    }
    runAfterCommitActions();
}

// An inner rollback cannot undo its own part alone, so it marks the whole unit doomed and leaves
// the engine's rollback to the outermost level.
void Database::rollbackTx()
{
    Q_ASSERT(m_txDepth > 0);
    if (m_txDepth > 1) {
        --m_txDepth;
        m_txDoomed = true;
        return;
    }
    m_txDepth = 0;
    m_txDoomed = false;
    m_afterCommit.clear();
    m_savepointMarks.clear();
    auto& conn = connection();
    // The engine may have ended the transaction itself after an error; a second rollback would
    // then fail.
    if (conn.inTransaction())
        conn.execScript(QStringLiteral("rollback"));
}

// Makes another SQLite file readable and writable under the name schema on this connection. Must
// be called outside any transaction, because SQLite cannot switch a file to WAL inside one.
void Database::attach(const QString& schema, const QString& filePath)
{
    auto& conn = connection();
    if (conn.isServer())
        throw EngineError::make(EngineErrorCode::InvalidStatement,
                                QStringLiteral("k databázi na serveru nelze připojit soubor %1").arg(filePath));
    if (m_txDepth > 0 || conn.inTransaction())
        throw EngineError::make(EngineErrorCode::InvalidStatement,
                                QStringLiteral("databázi nelze připojit uprostřed transakce"));
    if (!QFileInfo::exists(filePath))
        throw EngineError::make(EngineErrorCode::DatabaseMissing, filePath);
    // As in open(), the attached file is protected by its own shared lock, taken before the engine
    // touches the file. On failure the catch block gives it back.
    int fd = takeUseLock(filePath);
    try {
        exec(QStringLiteral("attach database ? as ") + quoteIdentifier(schema), {filePath});
        const QString s = quoteIdentifier(schema);
        // The attached file reads through a page cache as large as the
        // connection's own (the engine gives it a small one otherwise).
        conn.execScript(QStringLiteral("pragma %1.journal_mode=WAL; pragma %1.synchronous=%2; pragma %1.cache_size=-%3")
                            .arg(s, m_options.shared ? QStringLiteral("FULL") : QStringLiteral("NORMAL"))
                            .arg(m_options.cacheKiB));
    } catch (...) {
        dropUseLock(fd);
        throw;
    }
    m_attached.insert(schema, filePath);
    m_attachedLocks.insert(schema, fd);
}

void Database::detach(const QString& schema)
{
    m_cache.clear();  // cached statements may read the attached database
    // On a server there is no file and no lock, only the mapping of the schema name to remove.
    if (connection().isServer()) {
        connection().unmapWorkSchema(schema);
        m_attached.remove(schema);
        return;
    }
    exec(QStringLiteral("detach database ") + quoteIdentifier(schema));
    m_attached.remove(schema);
    // Reached only when the engine has let go of the file; if detaching raises, the lock stays in
    // place.
    auto it = m_attachedLocks.find(schema);
    if (it != m_attachedLocks.end()) {
        dropUseLock(it.value());
        m_attachedLocks.erase(it);
    }
}

QStringList Database::attachedSchemas() const { return m_attached.keys(); }

// --- tables -------------------------------------------------------------------

void Database::ensureCatalog() { connection().ensureCatalog(); }

// Table ORDERS gets ORDERS$PK for its key and ORDERS$ix1 for a first unnamed index. Index names
// share one namespace within a schema, so the table's name keeps equal index names of two tables
// apart. forgetStatementsOn also relies on finding the table's name inside.
QString Database::sqlIndexName(const QString& storedTable, const QString& indexName)
{
    return storedTable + QLatin1Char('$') + (indexName.isEmpty() ? QStringLiteral("PK") : indexName);
}

// Returns the name as the engine has it, or an empty string when there is no such table or the
// name yields no stored name. requireTable turns that empty answer into an exception.
QString Database::findTable(const QString& name)
{
    const QString stored = storedTableName(name);
    if (stored.isEmpty())
        return {};
    return connection().findTable(stored);
}

// Looks up many words in one driver call. Answers match the words by position, so a word that is
// no table leaves an empty string in its place.
QStringList Database::findStatementTables(const QStringList& words)
{
    QStringList stored;
    stored.reserve(words.size());
    for (const QString& w : words)
        stored << storedTableName(w);
    QStringList found = connection().findStatementTables(stored);
    // A word without a stored name can never be a table, so its answer is blanked whatever the
    // driver returned.
    for (int i = 0; i < found.size(); ++i)
        if (stored.at(i).isEmpty())
            found[i].clear();
    return found;
}

QString Database::requireTable(const QString& name)
{
    const QString stored = findTable(name);
    if (stored.isEmpty())
        throw EngineError::make(EngineErrorCode::TableMissing, name);
    return stored;
}

QStringList Database::tableNames() { return connection().tableNames(); }

// Uses m_conn without the check in connection(), so the database must be open.
QString Database::sqlType(FieldType type) const { return m_conn->columnType(type); }

namespace {

// The statements that make the indexes of a table, each ended by ";".
QString indexScript(driver::DriverConnection& connection, const TableDef& def, const QString& stored)
{
    QString script;
    // Unnamed indexes are numbered in definition order, and named ones do not advance the count.
    // writeCatalog counts the same way; if the two differed, the catalogue would record index
    // names that do not exist.
    int unnamed = 0;
    for (const IndexDef& ix : def.indexes) {
        QString name = ix.primary() ? QString() : ix.name;
        if (!ix.primary() && name.isEmpty())
            name = QStringLiteral("ix%1").arg(++unnamed);
        SqlBuilder q;
        q.raw(ix.unique() ? QStringLiteral("create unique index ") : QStringLiteral("create index "));
        q.ident(Database::sqlIndexName(stored, name))
            .raw(QStringLiteral(" on "))
            .ident(stored)
            .raw(QStringLiteral(" ("));
        for (int i = 0; i < ix.fields.size(); ++i) {
            // A field the definition does not know is still written under the name given, without
            // a collation.
            const FieldDef* f = def.field(ix.fields.at(i));
            if (i)
                q.raw(QStringLiteral(", "));
            q.ident(f ? f->name : ix.fields.at(i));
            // Only text columns take the Czech case-insensitive collation; other types keep their
            // own order even if the index is marked case-insensitive.
            if (f && isStringLike(f->type) && ix.caseInsensitive())
                q.raw(QStringLiteral(" collate ") + QLatin1String(kCollationCzechCI));
            if (ix.descending())
                q.raw(QStringLiteral(" desc"));
            q.raw(connection.indexNulls(ix.descending()));
        }
        // A unique index gets no tie-break: an extra column would make every key distinct and the
        // uniqueness would no longer hold for the fields themselves.
        if (!ix.unique())
            q.raw(connection.indexTieBreak(ix.descending()));
        q.raw(QStringLiteral(");\n"));
        script += q.sql();
    }
    return script;
}

}  // namespace

void Database::createIndexes(const TableDef& def, const QString& stored)
{
    const QString script = indexScript(connection(), def, stored);
    if (!script.isEmpty())
        connection().execScript(script);
}

// Always inside a unit of work: the catalogue rows are queued.
void Database::writeCatalog(const TableDef& def, const QString& stored, bool fields)
{
    queue(QStringLiteral("insert into pelorn_tables(TableName, FileName, DriverType, LangDriver, BlockSize)"
                         " values (?, ?, ?, ?, ?) on conflict(TableName) do update set FileName = excluded.FileName,"
                         " DriverType = excluded.DriverType, LangDriver = excluded.LangDriver,"
                         " BlockSize = excluded.BlockSize"),
          {stored, def.name, def.driverType, def.langDriver, def.blockSize});
    // rebuildIndexes passes false when the table's fields are already recorded, so their numbering
    // survives. Otherwise the old rows go first, so that fields no longer defined do not linger.
    if (fields) {
        queue(QStringLiteral("delete from pelorn_fields where TableName = ?"), {stored});
        Statement st = prepare(QStringLiteral(
            "insert into pelorn_fields(TableName, FieldNo, FieldName, FieldType, Size) values (?, ?, ?, ?, ?)"));
        for (size_t i = 0; i < def.fields.size(); ++i) {
            const FieldDef& f = def.fields[i];
            // Field numbers start at 1, and the checks refer to fields by these numbers.
            st.bind(1, stored).bind(2, int(i) + 1).bind(3, f.name).bind(4, fieldTypeWord(f.type)).bind(5, f.size);
            st.queue();
        }
    }
    queue(QStringLiteral("delete from pelorn_indexes where TableName = ?"), {stored});
    Statement ix = prepare(QStringLiteral(
        "insert into pelorn_indexes(TableName, IndexNo, IndexName, SqlName, Fields, Options, IndexId, KeyLength,"
        " RestructureNo) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int unnamed = 0;
    for (size_t i = 0; i < def.indexes.size(); ++i) {
        const IndexDef& x = def.indexes[i];
        QString name = x.primary() ? QString() : x.name;
        // The counter moves only when an index is neither primary nor named, just as in
        // indexScript.
        const QString sqlName =
            sqlIndexName(stored, name.isEmpty() && !x.primary() ? QStringLiteral("ix%1").arg(++unnamed) : name);
        ix.bind(1, stored)
            .bind(2, int(i) + 1)
            .bind(3, x.name)
            .bind(4, sqlName)
            .bind(5, x.fields.join(QLatin1Char(';')));
        // Widened to 64 bits so that a set top bit is not stored as a negative number; tableDef
        // narrows it back to unsigned.
        ix.bind(6, std::int64_t(x.options)).bind(7, x.indexId).bind(8, x.keyLength).bind(9, x.restructureNo);
        ix.queue();
    }
    queue(QStringLiteral("delete from pelorn_checks where TableName = ?"), {stored});
    Statement ck = prepare(QStringLiteral(
        "insert into pelorn_checks(TableName, FieldNo, Required, MinValue, MaxValue, DefaultValue)"
        " values (?, ?, ?, ?, ?, ?) on conflict(TableName, FieldNo) do update set Required = excluded.Required,"
        " MinValue = excluded.MinValue, MaxValue = excluded.MaxValue, DefaultValue = excluded.DefaultValue"));
    // When a definition has two checks for one field, the later one wins through the conflict
    // clause.
    for (const ValCheckDef& c : def.checks) {
        // An invalid value stays null in the catalogue, which means no limit or no default; any
        // other is stored as text.
        auto text = [](const QVariant& v) { return v.isValid() ? QVariant(v.toString()) : QVariant(); };
        ck.bind(1, stored).bind(2, c.fieldNo).bind(3, c.required).bind(4, text(c.minimum)).bind(5, text(c.maximum));
        // A date default is written in the stored form of dates, not in the form
        // QVariant::toString would give it.
        ck.bind(6, text(c.defaultValue.typeId() == QMetaType::QDate ? QVariant(storedDate(c.defaultValue.toDate()))
                                                                    : c.defaultValue));
        ck.queue();
    }
}

// Builds the table and its indexes, then records them. Everything that can be refused from the
// definition alone is checked before the transaction begins.
void Database::createTable(const TableDef& def)
{
    const QString stored = def.storedName();
    if (stored.isEmpty() || def.fields.empty())
        throw EngineError::make(EngineErrorCode::InvalidStatement,
                                QStringLiteral("tabulka %1 nemá název nebo údaje").arg(def.name));
    if (!findTable(stored).isEmpty())
        throw EngineError::make(EngineErrorCode::TableExists, def.name);
    SqlBuilder q;
    q.raw(QStringLiteral("create table ")).ident(stored).raw(QStringLiteral(" ("));
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        if (i)
            q.raw(QStringLiteral(", "));
        q.ident(f.name).raw(QLatin1Char(' ') + sqlType(f.type));
        // Checks name their field by its number from 1, so index i is compared as i + 1. Only a
        // real default goes into the column definition; required and the limits are kept in the
        // catalogue alone.
        for (const ValCheckDef& c : def.checks)
            if (c.fieldNo == int(i) + 1 && c.defaultValue.isValid() && !c.defaultValue.isNull())
                q.raw(QStringLiteral(" default ") + defaultLiteral(f.type, c.defaultValue));
    }
    const QString extra = connection().tableExtraColumns();
    if (!extra.isEmpty())
        q.raw(QStringLiteral(", ") + extra);
    q.raw(QStringLiteral(")") + connection().tableOptions() + QStringLiteral(";\n"));
    // The table and its indexes go to the engine as one script (on the
    // server one request).
    QString script = q.sql() + indexScript(connection(), def, stored);
    if (!extra.isEmpty() && !def.primaryKey()) {
        // A table without a key is walked by its row identity.
        SqlBuilder ix(QStringLiteral("create unique index "));
        ix.ident(sqlIndexName(stored, QStringLiteral("rowid"))).raw(QStringLiteral(" on ")).ident(stored);
        ix.raw(QStringLiteral(" (rowid)"));
        script += ix.sql();
    }
    // One unit for the script and the catalogue rows, so a failure in either leaves neither a
    // table without its record nor a record without its table.
    Transaction tx(*this);
    connection().execScript(script);
    writeCatalog(def, stored, true);
    tx.commit();
}

// Drops the indexes the table has and makes those of the definition, then rewrites the catalogue
// to match. The fields of the table itself are not altered.
void Database::rebuildIndexes(const TableDef& def)
{
    Transaction tx(*this);
    const QString stored = requireTable(def.storedName());
    const QString rowidIndex = sqlIndexName(stored, QStringLiteral("rowid"));
    QString drops;
    // The row identity index made by createTable is no part of the definition; dropped here, it
    // would not be made again.
    for (const QString& ix : connection().tableIndexes(stored))
        if (ix.compare(rowidIndex, Qt::CaseInsensitive) != 0)
            drops += QStringLiteral("drop index ") + quoteIdentifier(ix) + QStringLiteral(";\n");
    if (!drops.isEmpty())
        connection().execScript(drops);
    createIndexes(def, stored);
    // Having field rows is the test for a table the catalogue knows. A row in pelorn_tables alone
    // is not enough, as createTableFromQuery writes one without any fields.
    const bool hasFields =
        scalar(QStringLiteral("select count(*) from pelorn_fields where TableName = ?"), {stored}).toLongLong() > 0;
    if (!hasFields) {
        // A table the catalogue does not know: record the defined fields it has.
        TableDef present = def;
        present.fields.clear();
        // Walking the table's columns rather than the definition gives the numbers in the table's
        // real order.
        for (const auto& column : connection().tableColumns(stored))
            if (const FieldDef* f = def.field(column.first))
                present.fields.push_back(*f);
        writeCatalog(present, stored, true);
    } else {
        // The checks are numbered by the catalogue's fields, whose order is
        // the table's: a field added by a later build stands after the
        // fields the table had, wherever the definition puts it.
        const TableDef recorded = tableDef(stored);
        TableDef placed = def;
        placed.checks.clear();
        for (ValCheckDef c : def.checks) {
            // A check that points outside the definition has no field name to look up and is left
            // out.
            if (c.fieldNo < 1 || c.fieldNo > int(def.fields.size()))
                continue;
            const QString& name = def.fields[size_t(c.fieldNo - 1)].name;
            for (size_t i = 0; i < recorded.fields.size(); ++i)
                if (recorded.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                    // For example, the definition has A, B, C but B was added later, so the
                    // catalogue holds A, C, B. A check on field 2 is looked up as B and stored
                    // under number 3; unchanged it would apply to C.
                    c.fieldNo = int(i) + 1;
                    placed.checks.push_back(c);
                    break;
                }
        }
        writeCatalog(placed, stored, false);
    }
    tx.commit();
    // Done after the commit, when the new indexes are in place, so the next use compiles for them.
    forgetStatementsOn(m_cache, stored);
}

// Compares names only, without regard to case; a column with another type counts as present. The
// result keeps the order of the definition.
QStringList Database::missingFields(const TableDef& def)
{
    const QString stored = requireTable(def.storedName());
    QStringList present;
    for (const auto& column : connection().tableColumns(stored))
        present << column.first;
    QStringList missing;
    for (const FieldDef& f : def.fields)
        if (!present.contains(f.name, Qt::CaseInsensitive))
            missing << f.name;
    return missing;
}

// Adds the defined fields the table lacks at its end and returns their names; an empty list means
// nothing had to change.
QStringList Database::addMissingFields(const TableDef& def)
{
    Transaction tx(*this);
    const QString stored = requireTable(def.storedName());
    const QStringList missing = missingFields(def);
    if (missing.isEmpty())
        return {};
    // What the catalogue knows of the table; a table it does not know has
    // the defined fields it holds recorded first.
    TableDef recorded = tableDef(stored);
    const bool catalogued =
        scalar(QStringLiteral("select count(*) from pelorn_fields where TableName = ?"), {stored}).toLongLong() > 0;
    // For a table without field rows tableDef guesses types from the columns, so that guess is
    // replaced by the definition's own fields.
    if (!catalogued) {
        recorded.fields.clear();
        for (const auto& column : connection().tableColumns(stored))
            if (const FieldDef* f = def.field(column.first))
                recorded.fields.push_back(*f);
        recorded.checks.clear();
    }
    QString script;
    for (const QString& name : missing) {
        // The names come from missingFields, which took them from this same def, so the lookup
        // finds each one.
        const FieldDef& f = *def.field(name);
        SqlBuilder q;
        q.raw(QStringLiteral("alter table ")).ident(stored).raw(QStringLiteral(" add column "));
        q.ident(f.name).raw(QLatin1Char(' ') + sqlType(f.type));
        // The place in the definition, counted from 1, worked out from the field's address. This
        // holds because field() points into def.fields and does not return a copy.
        const int definedNo = int(&f - def.fields.data()) + 1;
        recorded.fields.push_back(f);
        for (const ValCheckDef& c : def.checks) {
            if (c.fieldNo != definedNo)
                continue;
            if (c.defaultValue.isValid() && !c.defaultValue.isNull())
                q.raw(QStringLiteral(" default ") + defaultLiteral(f.type, c.defaultValue));
            // The check goes with the field to its place in the catalogue.
            ValCheckDef moved = c;
            // The new field was just appended, so the size is its number. With five recorded
            // fields, one that is third in the definition becomes number 6, and its check moves
            // from 3 to 6.
            moved.fieldNo = int(recorded.fields.size());
            recorded.checks.push_back(moved);
        }
        script += q.sql() + QStringLiteral(";\n");
    }
    connection().execScript(script);
    // Written whole, with the old fields first and the new ones after them, so the recorded order
    // equals the table's.
    writeCatalog(recorded, stored, true);
    tx.commit();
    forgetStatementsOn(m_cache, stored);
    return missing;
}

// Raises when the table does not exist. The table and its rows in the four catalogue tables go in
// one unit.
void Database::dropTable(const QString& name)
{
    Transaction tx(*this);
    const QString stored = requireTable(name);
    connection().execScript(QStringLiteral("drop table ") + quoteIdentifier(stored));
    for (const char* t : {"pelorn_tables", "pelorn_fields", "pelorn_indexes", "pelorn_checks"})
        exec(QStringLiteral("delete from %1 where TableName = ?").arg(QLatin1String(t)), {stored});
    tx.commit();
    forgetStatementsOn(m_cache, stored);
}

// Reads a definition from the catalogue, or derives one from the columns when no fields are
// recorded. The result is a copy, so callers may change it freely.
TableDef Database::tableDef(const QString& name)
{
    const QString stored = requireTable(name);
    // Kept while the connection keeps the tables it found: every change of
    // the catalogue or of a table by this connection, and any rollback,
    // moves the generation.
    const std::int64_t generation = connection().tablesGeneration();
    // A negative generation means the driver offers no way to notice changes, so nothing is kept
    // and each call reads the catalogue.
    if (generation >= 0) {
        if (generation != m_defsGeneration) {
            m_defs.clear();
            m_defsGeneration = generation;
        }
        const auto kept = m_defs.find(stored);
        if (kept != m_defs.end())
            return kept->second;
    }
    TableDef def;
    def.name = stored;
    // The four parts of the catalogue in one statement (one request to a
    // server): the kind of each row, its order, three texts, four numbers.
    Statement st = prepare(QStringLiteral(
        "select 0, 0, FileName, DriverType, LangDriver, BlockSize, cast(null as integer), cast(null as integer),"
        " cast(null as integer) from pelorn_tables"
        " where TableName = ?1"
        " union all select 1, FieldNo, FieldName, FieldType, null, Size, null, null, null from pelorn_fields"
        " where TableName = ?1"
        " union all select 2, IndexNo, IndexName, Fields, null, Options, IndexId, KeyLength, RestructureNo"
        " from pelorn_indexes where TableName = ?1"
        " union all select 3, FieldNo, MinValue, MaxValue, DefaultValue, Required, null, null, null"
        " from pelorn_checks where TableName = ?1"
        " order by 1, 2"));
    st.bind(1, stored);
    while (st.next()) {
        switch (st.integer(0)) {
            case 0:
                // The recorded name replaces the stored one set above, which remains when the
                // table has no row in pelorn_tables.
                def.name = st.text(2);
                def.driverType = st.text(3);
                def.langDriver = st.text(4);
                def.blockSize = st.integer(5);
                break;
            // Rows come sorted by field number, so the position in def.fields plus 1 is the number
            // that the checks use.
            case 1: {
                bool ok = false;
                const FieldType t = fieldTypeFromWord(st.text(3), &ok);
                def.fields.push_back(FieldDef{st.text(2), t, st.integer(5)});
                break;
            }
            case 2: {
                IndexDef ix;
                ix.name = st.text(2);
                ix.fields = st.text(3).split(QLatin1Char(';'), Qt::SkipEmptyParts);
                ix.options = unsigned(st.int64(5));
                ix.indexId = st.integer(6);
                ix.keyLength = st.integer(7);
                ix.restructureNo = st.integer(8);
                def.indexes.push_back(ix);
                break;
            }
            // Limits and default are handed over as stored, that is as text or null, and not
            // converted to the field's type.
            default: {
                ValCheckDef c;
                c.fieldNo = st.integer(1);
                c.required = st.boolean(5);
                c.minimum = st.value(2);
                c.maximum = st.value(3);
                c.defaultValue = st.value(4);
                def.checks.push_back(c);
                break;
            }
        }
    }
    if (def.fields.empty()) {
        // Not made from a definition (e.g. a table made from a query): the
        // storage classes tell the nearest field types.
        for (const auto& column : connection().tableColumns(stored)) {
            const QString& t = column.second;
            FieldType ft = FieldType::String;
            // The tests run in order and the first match decides: BIGINT gives Int32, DOUBLE
            // PRECISION and NUMERIC give Float, and a type that matches none, such as VARCHAR,
            // stays String.
            if (t.contains(QLatin1String("INT")))
                ft = FieldType::Int32;
            else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
                     t.contains(QLatin1String("DOUB")) || t.startsWith(QLatin1String("NUM")))
                ft = FieldType::Float;
            else if (t.contains(QLatin1String("BLOB")))
                ft = FieldType::BlobBinary;
            def.fields.push_back(FieldDef{column.first, ft, ft == FieldType::String ? 255 : 1});
        }
    }
    // Kept only if the generation did not move while reading; otherwise the definition might mix
    // old and new and would be filed under the wrong generation.
    if (generation >= 0 && connection().tablesGeneration() == generation)
        m_defs.emplace(stored, def);
    return def;
}

// Returns an empty string when the table has no catalogue row.
QString Database::languageDriver(const QString& table)
{
    const QString stored = requireTable(table);
    return scalar(QStringLiteral("select LangDriver from pelorn_tables where TableName = ?"), {stored}).toString();
}

void Database::setLanguageDriver(const QString& table, const QString& driver)
{
    const QString stored = requireTable(table);
    // For a table already recorded only LangDriver changes. The other values serve a table that
    // has no row yet.
    exec(QStringLiteral("insert into pelorn_tables(TableName, FileName, DriverType, LangDriver, BlockSize)"
                        " values (?, ?, 'PARADOX', ?, 2048)"
                        " on conflict(TableName) do update set LangDriver = excluded.LangDriver"),
         {stored, stored + QStringLiteral(".DB"), driver});
}

// --- utilities ----------------------------------------------------------------

std::int64_t Database::rowCount(const QString& table, const SqlBuilder& condition)
{
    SqlBuilder q(QStringLiteral("select count(*) from "));
    // requireTable raises for an unknown table and gives the stored spelling, which is then quoted
    // as an identifier.
    q.ident(requireTable(table)).where(condition);
    return scalar(q).toLongLong();
}

// With no matching rows max() still returns one row holding null, so the caller gets a null value
// and not 0.
QVariant Database::maxValue(const QString& table, const QString& field, const SqlBuilder& condition)
{
    SqlBuilder q(QStringLiteral("select max("));
    q.ident(field).raw(QStringLiteral(") from ")).ident(requireTable(table)).where(condition);
    return scalar(q);
}

double Database::sum(const QString& table, const QString& field, const SqlBuilder& condition)
{
    SqlBuilder q(QStringLiteral("select "));
    q.raw(connection().sumExpression(quoteIdentifier(field)));
    q.raw(QStringLiteral(" from ")).ident(requireTable(table)).where(condition);
    // A null result, as from a sum over no rows, becomes 0.
    return scalar(q).toDouble();
}

// Replaces any table of that name with the rows of a query and returns their number. The old table
// is dropped before the query runs, so the query must not read it; being one unit, a failure
// brings the old table back.
std::int64_t Database::createTableFromQuery(const QString& table, const SqlBuilder& query)
{
    const QString stored = storedTableName(table);
    Transaction tx(*this);
    if (!findTable(stored).isEmpty())
        dropTable(stored);
    SqlBuilder q(QStringLiteral("create table "));
    q.ident(stored).raw(QStringLiteral(" as ")).append(query);
    exec(q);
    // A table made from a query has just the query's columns, so the extra ones that createTable
    // writes directly are added afterwards.
    if (!connection().tableExtraColumns().isEmpty()) {
        SqlBuilder add(QStringLiteral("alter table "));
        add.ident(stored).raw(QStringLiteral(" add column ") + connection().tableExtraColumns());
        exec(add);
    }
    // No field rows are written, so tableDef works out the types from the columns.
    exec(QStringLiteral("insert into pelorn_tables(TableName, FileName, DriverType, LangDriver, BlockSize)"
                        " values (?, ?, 'PARADOX', 'anczechw', 2048) on conflict(TableName) do update set"
                        " FileName = excluded.FileName, DriverType = excluded.DriverType,"
                        " LangDriver = excluded.LangDriver, BlockSize = excluded.BlockSize"),
         {stored, table});
    const std::int64_t rows = rowCount(stored);
    tx.commit();
    return rows;
}

// Replaces null by 0 in the number and boolean fields named, or in all such fields when the list
// is empty. Text, date and blob fields are passed over even if named.
std::int64_t Database::nullsToZero(const QString& table, const QStringList& fields)
{
    const TableDef def = tableDef(table);
    const QString stored = requireTable(table);
    Transaction tx(*this);
    std::int64_t changed = 0;
    for (const FieldDef& f : def.fields) {
        if (!fields.isEmpty() && !fields.contains(f.name, Qt::CaseInsensitive))
            continue;
        if (f.type != FieldType::Bool && f.type != FieldType::Int16 && f.type != FieldType::Int32 &&
            f.type != FieldType::Float && f.type != FieldType::Money)
            continue;
        SqlBuilder q(QStringLiteral("update "));
        q.ident(stored).raw(QStringLiteral(" set ")).ident(f.name).raw(QStringLiteral(" = 0 where "));
        q.ident(f.name).raw(QStringLiteral(" is null"));
        // One update runs for each field and the results are added, so a row with nulls in two
        // fields counts twice.
        changed += exec(q);
    }
    tx.commit();
    return changed;
}

void Database::flush() { connection().flush(); }

}  // namespace pelorn::db
