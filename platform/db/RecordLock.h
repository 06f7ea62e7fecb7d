#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pelorn::db {

class Database;

// Who holds locks: the logged-on user, the station, the station session
// (GSESSION ID). The host and process are filled in by the layer.
struct LockOwner {
    QString user;
    QString station;
    std::int64_t session = 0;
};

struct LockInfo {
    QString table;
    QString recordKey;
    QString user;
    QString station;
    std::int64_t session = 0;
    QDateTime since;
    QString host;
    std::int64_t pid = 0;
    QString token;
    // On a server: the liveness key of the holder's connection (the lock is
    // stale once the server no longer holds it); 0 for a file database.
    std::int64_t serverSession = 0;
};

// Record locks that name their holder, kept in the lock table of the shared
// database so that every instance and station sees them. The dataset layer
// takes a lock when a record goes into edit and releases it at post or
// cancel. A lock whose holder process is gone (same host, process no longer
// running) is taken over; other stale locks go when their session is cleared.
// On a server database the server itself tells whether the holder lives: a
// lock whose holder's connection has ended (a station that died or lost the
// network) is taken over from any station.
class RecordLocks {
public:
    RecordLocks(Database& shared, LockOwner owner);
    RecordLocks(const RecordLocks&) = delete;
    RecordLocks& operator=(const RecordLocks&) = delete;
    // Releases every lock this object still holds.
    ~RecordLocks();

    // Takes the lock of one record (table compared without case, key as the
    // caller forms it, e.g. the primary-key values joined by a tab). Holding
    // it already is fine. Raises RecordLocked naming the holder's user when
    // another owner holds it, or another instance has the database in
    // exclusive use.
    void acquire(const QString& table, const QString& recordKey);
    // As acquire(), but answers false (and the holder) instead of raising.
    bool tryAcquire(const QString& table, const QString& recordKey, LockInfo* holder = nullptr);
    // Takes the locks of many records of one table in a few statements,
    // all of them or none: false (with a holder when one is known) when
    // another owner holds any of them, or another instance has the database
    // in exclusive use. Keys held already are fine.
    bool tryAcquireAll(const QString& table, const QStringList& recordKeys, LockInfo* holder = nullptr);
    void release(const QString& table, const QString& recordKey);
    // Releases this object's locks of the keys in a few statements.
    void release(const QString& table, const QStringList& recordKeys);
    void releaseAll();
    bool holds(const QString& table, const QString& recordKey) const;

    std::optional<LockInfo> holder(const QString& table, const QString& recordKey);
    std::vector<LockInfo> locks();
    const LockOwner& owner() const { return m_owner; }
    // Locks taken from now on name Owner (a user logged on or off); locks
    // already held keep the holder they were taken for.
    void setOwner(const LockOwner& owner) { m_owner = owner; }

    // Removes every lock of a session (its logoff, or an administrator
    // removing a dead station's session). Answers the locks removed.
    static std::int64_t clearSession(Database& shared, std::int64_t session);
    // Removes every lock whose holder is found dead: on a server, locks of
    // connections the server no longer has (a station that stopped or lost
    // the network); on a file, locks of ended processes of this host.
    // Answers the locks removed.
    static std::int64_t clearDeadHolders(Database& shared);
    // Creates the lock table when missing.
    static void ensureLockTable(Database& shared);

private:
    Database& m_db;  // not owned
    LockOwner m_owner;
    QString m_token;  // tells this object's locks from those of any other
    std::vector<std::pair<QString, QString>> m_held;
    // How many entries of m_held name each record key: a look-up of a key
    // this object does not hold answers without reading m_held.
    QHash<QString, int> m_heldKeys;
    void noteHeld(const QString& table, const QString& recordKey);
    void forgetHeld(const std::function<bool(const std::pair<QString, QString>&)>& gone);
};

// Exclusive use of a database for maintenance or restore. Every open Database
// holds a shared advisory lock on the file "<database file>.use", which is
// never deleted; exclusive use takes that lock exclusively (so no other
// process or connection has the database open), refuses while another
// owner's record locks exist, records itself in the lock table as the lock
// of every record (table and key "*", so that record locks of other
// instances name its owner) and holds SQLite's own exclusive lock while it
// lasts. The database given must be this instance's only connection to it.
// On a server database the use lock is the schema's advisory lock on the
// server, held shared by every open connection of every station.
class ExclusiveUse {
public:
    // Raises DatabaseInUse ("Databáze %1 je právě používána") when another
    // connection has the database open or another owner holds record locks.
    ExclusiveUse(Database& db, const LockOwner& owner);
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;
    ~ExclusiveUse();

    // True when any connection (this process or another) has the database
    // file open; never deletes or changes any file to find out.
    static bool inUse(const QString& databaseFile);
    // True when any database file ("*.db") in the folder, or with subfolders
    // in any folder below it (links not followed), is in use.
    static bool folderInUse(const QString& folder, bool subfolders = false);
    // Raises DatabaseInUse naming the folder when folderInUse().
    static void checkNotInUse(const QString& folder);

    // Table and key of the row that stands for exclusive use.
    static QString allRecords() { return QStringLiteral("*"); }

private:
    Database& m_db;  // not owned
    QString m_token;
    bool m_nested = false;  // within an exclusive use this connection already holds
};

}  // namespace pelorn::db
