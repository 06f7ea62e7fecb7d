#include "platform/db/RecordLock.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

// A lock whose holder ran on this host in a process that has ended.
bool isStale(const LockInfo& l)
{
    return l.host == hostName() && l.pid != ::getpid() && !processAlive(l.pid);
}

// Written as a plain literal: used from static initialisation of other units.
constexpr QLatin1String kSelectColumns("TableName, RecordKey, UserName, Station, SessionId, Since, Host, Pid, Token");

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
    return l;
}

}  // namespace

void RecordLocks::ensureLockTable(Database& shared)
{
    shared.connection().execScript(QStringLiteral(
        "create table if not exists pelorn_locks("
        " TableName text not null collate nocase, RecordKey text not null, UserName text, Station text,"
        " SessionId integer, Since text, Host text, Pid integer, Token text not null,"
        " primary key(TableName, RecordKey));"
        "create index if not exists \"pelorn_locks$Session\" on pelorn_locks(SessionId);"));
}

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
    Statement st = m_db.prepare(QStringLiteral("select ") + kSelectColumns
                                + QStringLiteral(" from pelorn_locks where TableName = ? and RecordKey = ?"));
    st.bind(1, table).bind(2, recordKey);
    if (st.next())
        return readLock(st);
    return std::nullopt;
}

bool RecordLocks::tryAcquire(const QString& table, const QString& recordKey, LockInfo* holderOut)
{
    Transaction tx(m_db);
    if (auto exclusive = holder(ExclusiveUse::allRecords(), ExclusiveUse::allRecords())) {
        const bool ours = exclusive->host == hostName() && exclusive->pid == ::getpid();
        if (!ours && !isStale(*exclusive)) {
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
        if (!isStale(*current)) {
            if (holderOut)
                *holderOut = *current;
            tx.commit();
            return false;
        }
        m_db.exec(QStringLiteral("delete from pelorn_locks where TableName = ? and RecordKey = ?"),
                  {table, recordKey});
    }
    m_db.exec(QStringLiteral("insert into pelorn_locks(") + kSelectColumns
                  + QStringLiteral(") values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {table, recordKey, m_owner.user, m_owner.station, qlonglong(m_owner.session),
               storedTimestamp(QDateTime::currentDateTime()), hostName(), qlonglong(::getpid()), m_token});
    tx.commit();
    m_held.emplace_back(table, recordKey);
    return true;
}

void RecordLocks::acquire(const QString& table, const QString& recordKey)
{
    LockInfo h;
    if (!tryAcquire(table, recordKey, &h))
        throw EngineError::recordLocked(h.user, table, recordKey);
}

void RecordLocks::release(const QString& table, const QString& recordKey)
{
    m_db.exec(QStringLiteral("delete from pelorn_locks where TableName = ? and RecordKey = ? and Token = ?"),
              {table, recordKey, m_token});
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                [&](const auto& h) {
                                    return h.first.compare(table, Qt::CaseInsensitive) == 0 && h.second == recordKey;
                                }),
                 m_held.end());
}

void RecordLocks::releaseAll()
{
    m_db.exec(QStringLiteral("delete from pelorn_locks where Token = ?"), {m_token});
    m_held.clear();
}

bool RecordLocks::holds(const QString& table, const QString& recordKey) const
{
    return std::any_of(m_held.begin(), m_held.end(), [&](const auto& h) {
        return h.first.compare(table, Qt::CaseInsensitive) == 0 && h.second == recordKey;
    });
}

std::vector<LockInfo> RecordLocks::locks()
{
    std::vector<LockInfo> all;
    Statement st = m_db.prepare(QStringLiteral("select ") + kSelectColumns
                                + QStringLiteral(" from pelorn_locks order by TableName, RecordKey"));
    while (st.next())
        all.push_back(readLock(st));
    return all;
}

std::int64_t RecordLocks::clearSession(Database& shared, std::int64_t session)
{
    ensureLockTable(shared);
    return shared.exec(QStringLiteral("delete from pelorn_locks where SessionId = ?"), {qlonglong(session)});
}

// --- exclusive use ------------------------------------------------------------

ExclusiveUse::ExclusiveUse(Database& db, const LockOwner& owner) : m_db(db)
{
    const QString where = db.folder();
    const int fd = db.m_useLockFd;
    if (!db.isOpen() || fd < 0)
        throw EngineError::make(EngineErrorCode::DatabaseInUse, where, QStringLiteral("no use lock"));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::flock(fd, LOCK_SH | LOCK_NB);  // the conversion may have dropped the shared lock
        throw EngineError::make(EngineErrorCode::DatabaseInUse, where);
    }
    try {
        RecordLocks::ensureLockTable(db);
        auto tx = db.begin();
        std::vector<LockInfo> foreign;
        {
            Statement st = db.prepare(QStringLiteral("select ") + kSelectColumns + QStringLiteral(" from pelorn_locks"));
            while (st.next())
                foreign.push_back(readLock(st));
        }
        for (const LockInfo& l : foreign) {
            if (isStale(l))
                db.exec(QStringLiteral("delete from pelorn_locks where Token = ?"), {l.token});
            else if (!(l.host == hostName() && l.pid == ::getpid()))
                throw EngineError::make(EngineErrorCode::DatabaseInUse, where,
                                        QStringLiteral("record locks of %1").arg(l.user));
        }
        m_token = QStringLiteral("%1-%2-exclusive").arg(hostName()).arg(::getpid());
        db.exec(QStringLiteral("insert or replace into pelorn_locks(") + kSelectColumns
                    + QStringLiteral(") values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {allRecords(), allRecords(), owner.user, owner.station, qlonglong(owner.session),
                 storedTimestamp(QDateTime::currentDateTime()), hostName(), qlonglong(::getpid()), m_token});
        tx.commit();
        // SQLite's own lock: held from the next write until exclusive use ends.
        db.connection().execScript(QStringLiteral("pragma locking_mode=exclusive; begin immediate; commit"));
    } catch (...) {
        ::flock(fd, LOCK_SH | LOCK_NB);
        throw;
    }
}

ExclusiveUse::~ExclusiveUse()
{
    if (!m_db.isOpen())
        return;
    try {
        m_db.exec(QStringLiteral("delete from pelorn_locks where Token = ?"), {m_token});
        // Normal locking takes effect when the database is next read.
        m_db.connection().execScript(QStringLiteral("pragma locking_mode=normal; select count(*) from sqlite_schema"));
    } catch (const EngineError&) {
        // Closing the connection releases the lock as well.
    }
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
