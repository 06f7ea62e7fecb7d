#include "platform/db/RecordLock.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace pelorn::db {

namespace {

const QString& hostName()
{
    static const QString host = QSysInfo::machineHostName();
    return host;
}

bool processAlive(std::int64_t pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// A lock whose holder has ended: on a server, a connection the server no
// longer has; otherwise a process of this host that no longer runs.
bool isStale(Database& db, const LockInfo& l)
{
    if (db.isServer() && l.serverSession != 0)
        return !db.connection().sessionAlive(l.serverSession);
    return l.host == hostName() && l.pid != ::getpid() && !processAlive(l.pid);
}

// Written as a plain literal: used from static initialisation of other units.
constexpr QLatin1String kSelectColumns("TableName, RecordKey, UserName, Station, SessionId, Since, Host, Pid, Token");

// The lock table's columns on this database (a server adds the holder's connection).
QString lockColumns(Database& db)
{
    return db.isServer() ? kSelectColumns + QStringLiteral(", ServerSession") : QString(kSelectColumns);
}

QString lockValues(Database& db)
{
    return db.isServer() ? QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?, ?") : QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?");
}

QVariantList lockRow(Database& db, const QString& table, const QString& key, const LockOwner& owner,
                     const QString& token)
{
    QVariantList row{table,
                     key,
                     owner.user,
                     owner.station,
                     qlonglong(owner.session),
                     storedTimestamp(QDateTime::currentDateTime()),
                     hostName(),
                     qlonglong(::getpid()),
                     token};
    if (db.isServer())
        row << qlonglong(db.connection().sessionKey());
    return row;
}

LockInfo readLock(const Statement& st)
{
    LockInfo l;
    l.table = st.text(0);
    l.recordKey = st.text(1);
    l.user = st.text(2);
    l.station = st.text(3);
    l.session = st.int64(4);
    l.since = st.timestamp(5);
    l.host = st.text(6);
    l.pid = st.int64(7);
    l.token = st.text(8);
    if (st.columnCount() > 9)
        l.serverSession = st.int64(9);
    return l;
}

}  // namespace

void RecordLocks::ensureLockTable(Database& shared) { shared.connection().ensureLockTable(); }

RecordLocks::RecordLocks(Database& shared, LockOwner owner) : m_db(shared), m_owner(std::move(owner))
{
    const quint64 a = QRandomGenerator::system()->generate64();
    m_token = QStringLiteral("%1-%2-%3").arg(hostName()).arg(::getpid()).arg(a, 16, 16, QLatin1Char('0'));
    ensureLockTable(m_db);
}

RecordLocks::~RecordLocks()
{
    try {
        if (m_db.isOpen())
            releaseAll();
    } catch (const EngineError&) {
        // The rows name this object's token; clearSession() removes them.
    }
}

std::optional<LockInfo> RecordLocks::holder(const QString& table, const QString& recordKey)
{
    Statement st = m_db.prepare(QStringLiteral("select ") + lockColumns(m_db) +
                                QStringLiteral(" from pelorn_locks where TableName = ? and RecordKey = ?"));
    st.bind(1, table).bind(2, recordKey);
    if (st.next())
        return readLock(st);
    return std::nullopt;
}

bool RecordLocks::tryAcquire(const QString& table, const QString& recordKey, LockInfo* holderOut)
{
    Transaction tx(m_db);
    if (auto exclusive = holder(ExclusiveUse::allRecords(), ExclusiveUse::allRecords())) {
        const bool ours = exclusive->host == hostName() && exclusive->pid == ::getpid() &&
                          (!m_db.isServer() || exclusive->serverSession == m_db.connection().sessionKey());
        if (!ours && !isStale(m_db, *exclusive)) {
            if (holderOut)
                *holderOut = *exclusive;
            tx.commit();
            return false;
        }
    }
    if (auto current = holder(table, recordKey)) {
        if (current->token == m_token) {
            tx.commit();
            return true;
        }
        if (!isStale(m_db, *current)) {
            if (holderOut)
                *holderOut = *current;
            tx.commit();
            return false;
        }
        m_db.exec(QStringLiteral("delete from pelorn_locks where TableName = ? and RecordKey = ?"), {table, recordKey});
    }
    // Two stations of a server may both have found the record free just
    // now; the one whose row does not go in has lost it to the other.
    const std::int64_t taken =
        m_db.exec(QStringLiteral("insert into pelorn_locks(") + lockColumns(m_db) + QStringLiteral(") values (") +
                      lockValues(m_db) + QStringLiteral(") on conflict(TableName, RecordKey) do nothing"),
                  lockRow(m_db, table, recordKey, m_owner, m_token));
    if (taken == 0) {
        if (auto winner = holder(table, recordKey); winner && holderOut)
            *holderOut = *winner;
        tx.commit();
        return false;
    }
    tx.commit();
    noteHeld(table, recordKey);
    return true;
}

bool RecordLocks::tryAcquireAll(const QString& table, const QStringList& recordKeys, LockInfo* holderOut)
{
    QStringList wanted;
    {
        QSet<QString> seen;
        for (const QString& key : recordKeys)
            if (!holds(table, key) && !seen.contains(key)) {
                seen.insert(key);
                wanted << key;
            }
    }
    if (wanted.isEmpty())
        return true;
    // A refusal takes back whatever this call removed or took, and only
    // that: inside a unit of work the call is a part of it undone alone.
    std::optional<Transaction> tx;
    std::optional<Savepoint> part;
    if (m_db.transactionDepth() > 0)
        part.emplace(m_db);
    else
        tx.emplace(m_db);
    if (auto exclusive = holder(ExclusiveUse::allRecords(), ExclusiveUse::allRecords())) {
        const bool ours = exclusive->host == hostName() && exclusive->pid == ::getpid() &&
                          (!m_db.isServer() || exclusive->serverSession == m_db.connection().sessionKey());
        if (!ours && !isStale(m_db, *exclusive)) {
            if (holderOut)
                *holderOut = *exclusive;
            return false;
        }
    }
    // A few hundred keys a statement keep every statement within the
    // engines' limits of bound values.
    constexpr qsizetype kChunk = 200;
    const auto placeholders = [](qsizetype n, const QString& one) {
        QStringList list;
        for (qsizetype i = 0; i < n; ++i)
            list << one;
        return list.join(QStringLiteral(", "));
    };
    for (qsizetype from = 0; from < wanted.size(); from += kChunk) {
        const QStringList chunk = wanted.mid(from, kChunk);
        std::vector<LockInfo> found;
        {
            Statement st = m_db.prepare(QStringLiteral("select ") + lockColumns(m_db) +
                                        QStringLiteral(" from pelorn_locks where TableName = ? and RecordKey in (") +
                                        placeholders(chunk.size(), QStringLiteral("?")) + QStringLiteral(")"));
            st.bind(1, table);
            for (qsizetype i = 0; i < chunk.size(); ++i)
                st.bind(int(i) + 2, chunk.at(i));
            while (st.next())
                found.push_back(readLock(st));
        }
        for (const LockInfo& current : found) {
            if (current.token == m_token)
                continue;
            if (!isStale(m_db, current)) {
                if (holderOut)
                    *holderOut = current;
                return false;
            }
            m_db.exec(QStringLiteral("delete from pelorn_locks where TableName = ? and RecordKey = ?"),
                      {current.table, current.recordKey});
        }
        QStringList missing;
        for (const QString& key : chunk)
            if (std::none_of(found.begin(), found.end(),
                             [&](const LockInfo& l) { return l.token == m_token && l.recordKey == key; }))
                missing << key;
        if (missing.isEmpty())
            continue;
        QVariantList values;
        for (const QString& key : missing)
            values << lockRow(m_db, table, key, m_owner, m_token);
        // Another station that found a record free just now may have taken
        // it first: then not every row goes in, and none is kept.
        const std::int64_t taken =
            m_db.exec(QStringLiteral("insert into pelorn_locks(") + lockColumns(m_db) + QStringLiteral(") values ") +
                          placeholders(missing.size(), QStringLiteral("(") + lockValues(m_db) + QStringLiteral(")")) +
                          QStringLiteral(" on conflict(TableName, RecordKey) do nothing"),
                      values);
        if (taken != missing.size())
            return false;
    }
    if (part)
        part->release();
    else
        tx->commit();
    for (const QString& key : wanted)
        noteHeld(table, key);
    return true;
}

void RecordLocks::acquire(const QString& table, const QString& recordKey)
{
    LockInfo h;
    if (!tryAcquire(table, recordKey, &h))
        throw EngineError::recordLocked(h.user, table, recordKey).withHolderStation(h.station);
}

void RecordLocks::release(const QString& table, const QString& recordKey)
{
    m_db.exec(QStringLiteral("delete from pelorn_locks where TableName = ? and RecordKey = ? and Token = ?"),
              {table, recordKey, m_token});
    forgetHeld(
        [&](const auto& h) { return h.second == recordKey && h.first.compare(table, Qt::CaseInsensitive) == 0; });
}

void RecordLocks::release(const QString& table, const QStringList& recordKeys)
{
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < recordKeys.size(); from += kChunk) {
        const QStringList chunk = recordKeys.mid(from, kChunk);
        QStringList marks;
        QVariantList values{table, m_token};
        for (const QString& key : chunk) {
            marks << QStringLiteral("?");
            values << key;
        }
        m_db.exec(QStringLiteral("delete from pelorn_locks where TableName = ? and Token = ? and RecordKey in (") +
                      marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                  values);
    }
    const QSet<QString> released(recordKeys.begin(), recordKeys.end());
    forgetHeld(
        [&](const auto& h) { return released.contains(h.second) && h.first.compare(table, Qt::CaseInsensitive) == 0; });
}

void RecordLocks::releaseAll()
{
    m_db.exec(QStringLiteral("delete from pelorn_locks where Token = ?"), {m_token});
    m_held.clear();
    m_heldKeys.clear();
}

void RecordLocks::noteHeld(const QString& table, const QString& recordKey)
{
    m_held.emplace_back(table, recordKey);
    ++m_heldKeys[recordKey];
}

void RecordLocks::forgetHeld(const std::function<bool(const std::pair<QString, QString>&)>& gone)
{
    for (const auto& held : m_held)
        if (gone(held))
            if (auto count = m_heldKeys.find(held.second); count != m_heldKeys.end() && --count.value() <= 0)
                m_heldKeys.erase(count);
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(), gone), m_held.end());
}

bool RecordLocks::holds(const QString& table, const QString& recordKey) const
{
    if (!m_heldKeys.contains(recordKey))
        return false;
    // The key first: it differs from most held ones at once, where the
    // table compared without case would be read to its end.
    return std::any_of(m_held.begin(), m_held.end(), [&](const auto& h) {
        return h.second == recordKey && h.first.compare(table, Qt::CaseInsensitive) == 0;
    });
}

std::vector<LockInfo> RecordLocks::locks()
{
    std::vector<LockInfo> all;
    Statement st = m_db.prepare(QStringLiteral("select ") + lockColumns(m_db) +
                                QStringLiteral(" from pelorn_locks order by TableName, RecordKey"));
    while (st.next())
        all.push_back(readLock(st));
    return all;
}

std::int64_t RecordLocks::clearSession(Database& shared, std::int64_t session)
{
    ensureLockTable(shared);
    return shared.exec(QStringLiteral("delete from pelorn_locks where SessionId = ?"), {qlonglong(session)});
}

std::int64_t RecordLocks::clearDeadHolders(Database& shared)
{
    ensureLockTable(shared);
    auto tx = shared.begin();
    std::vector<LockInfo> all;
    {
        Statement st =
            shared.prepare(QStringLiteral("select ") + lockColumns(shared) + QStringLiteral(" from pelorn_locks"));
        while (st.next())
            all.push_back(readLock(st));
    }
    std::int64_t removed = 0;
    for (const LockInfo& l : all)
        if (isStale(shared, l))
            removed += shared.exec(
                QStringLiteral("delete from pelorn_locks where TableName = ? and RecordKey = ? and Token = ?"),
                {l.table, l.recordKey, l.token});
    tx.commit();
    return removed;
}

// --- exclusive use ------------------------------------------------------------

ExclusiveUse::ExclusiveUse(Database& db, const LockOwner& owner) : m_db(db)
{
    // The connection holds the database already (a table opened for batch
    // work inside a unit that has it in exclusive use): nothing more to take,
    // and nothing to give back before the outer use ends.
    if (db.isOpen() && db.m_exclusiveUses > 0) {
        m_nested = true;
        ++db.m_exclusiveUses;
        return;
    }
    const QString where = db.displayName();
    const bool server = db.isServer();
    const int fd = db.m_useLockFd;
    if (!db.isOpen() || (!server && fd < 0))
        throw EngineError::make(EngineErrorCode::DatabaseInUse, where, QStringLiteral("no use lock"));
    if (server) {
        if (!db.connection().tryExclusiveUse())
            throw EngineError::make(EngineErrorCode::DatabaseInUse, where);
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::flock(fd, LOCK_SH | LOCK_NB);  // the conversion may have dropped the shared lock
        throw EngineError::make(EngineErrorCode::DatabaseInUse, where);
    }
    auto giveBack = [&] {
        if (server) {
            try {
                db.connection().endExclusiveUse();
            } catch (const EngineError&) {
                // Closing the connection ends it as well.
            }
        } else {
            ::flock(fd, LOCK_SH | LOCK_NB);
        }
    };
    try {
        RecordLocks::ensureLockTable(db);
        auto tx = db.begin();
        std::vector<LockInfo> foreign;
        {
            Statement st =
                db.prepare(QStringLiteral("select ") + lockColumns(db) + QStringLiteral(" from pelorn_locks"));
            while (st.next())
                foreign.push_back(readLock(st));
        }
        for (const LockInfo& l : foreign) {
            if (isStale(db, l))
                db.exec(QStringLiteral("delete from pelorn_locks where Token = ?"), {l.token});
            else if (server ? l.serverSession != db.connection().sessionKey()
                            : !(l.host == hostName() && l.pid == ::getpid()))
                throw EngineError::make(EngineErrorCode::DatabaseInUse, where,
                                        QStringLiteral("record locks of %1").arg(l.user));
        }
        m_token = QStringLiteral("%1-%2-exclusive").arg(hostName()).arg(::getpid());
        db.exec(QStringLiteral("delete from pelorn_locks where TableName = ? and RecordKey = ?"),
                {allRecords(), allRecords()});
        db.exec(QStringLiteral("insert into pelorn_locks(") + lockColumns(db) + QStringLiteral(") values (") +
                    lockValues(db) + QStringLiteral(")"),
                lockRow(db, allRecords(), allRecords(), owner, m_token));
        tx.commit();
        // SQLite's own lock on this file, held from the next write until exclusive use ends.
        // Only on the main schema: the work database attached to this connection is also
        // open on the program's own work connection, and an exclusive lock on it would wait
        // for that connection for ever.
        if (!server) {
            const bool callersUnit = db.connection().inTransaction();
            try {
                db.connection().execScript(
                    QStringLiteral("pragma main.locking_mode=exclusive; begin immediate; commit"));
            } catch (...) {
                // A commit refused for a reader elsewhere leaves the transaction open and the
                // connection in exclusive mode, which would keep every other reader out.
                try {
                    if (!callersUnit && db.connection().inTransaction())
                        db.connection().execScript(QStringLiteral("rollback"));
                    db.connection().execScript(
                        QStringLiteral("pragma main.locking_mode=normal; select count(*) from main.sqlite_schema"));
                    db.exec(QStringLiteral("delete from pelorn_locks where Token = ?"), {m_token});
                } catch (const EngineError&) {
                    // Closing the connection ends both.
                }
                throw;
            }
        }
    } catch (...) {
        giveBack();
        throw;
    }
    db.m_exclusiveUses = 1;
}

ExclusiveUse::~ExclusiveUse()
{
    if (m_nested) {
        if (m_db.m_exclusiveUses > 0)
            --m_db.m_exclusiveUses;
        return;
    }
    m_db.m_exclusiveUses = 0;
    if (!m_db.isOpen())
        return;
    try {
        m_db.exec(QStringLiteral("delete from pelorn_locks where Token = ?"), {m_token});
        if (m_db.isServer()) {
            m_db.connection().endExclusiveUse();
            return;
        }
        // Normal locking takes effect when the database is next read.
        m_db.connection().execScript(
            QStringLiteral("pragma main.locking_mode=normal; select count(*) from main.sqlite_schema"));
    } catch (const EngineError&) {
        // Closing the connection releases the lock as well.
    }
    if (!m_db.isServer())
        ::flock(m_db.m_useLockFd, LOCK_SH | LOCK_NB);
}

bool ExclusiveUse::inUse(const QString& databaseFile)
{
    const QByteArray file = QFile::encodeName(databaseFile + QStringLiteral(".use"));
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;  // never opened by the program
    const bool used = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);  // closing drops the test lock when it was granted
    return used;
}

bool ExclusiveUse::folderInUse(const QString& folder, bool subfolders)
{
    QDirIterator it(folder, {QStringLiteral("*.db")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                    subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        if (inUse(it.next()))
            return true;
    }
    return false;
}

void ExclusiveUse::checkNotInUse(const QString& folder)
{
    if (folderInUse(folder))
        throw EngineError::make(EngineErrorCode::DatabaseInUse, folder);
}

}  // namespace pelorn::db
