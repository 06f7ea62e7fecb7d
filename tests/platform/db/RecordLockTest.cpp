#include "DbTestSupport.h"

#include "platform/db/EngineError.h"
#include "platform/db/Driver.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSysInfo>

namespace pelorn::db::test {
namespace {

using Locks = DbTest;
using LocksBoth = EngineTest;
PELORN_BOTH_ENGINES(LocksBoth);

TEST_P(LocksBoth, SecondOwnerIsRefusedWithTheHoldersName)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    RecordLocks jana(db, LockOwner{QStringLiteral("Jana"), QStringLiteral("ST-1"), 11});
    RecordLocks karel(db, LockOwner{QStringLiteral("Karel"), QStringLiteral("ST-2"), 12});
    jana.acquire(QStringLiteral("CPOKL"), QStringLiteral("PP\t7"));
    jana.acquire(QStringLiteral("cpokl"), QStringLiteral("PP\t7"));  // held already: fine
    EXPECT_TRUE(jana.holds(QStringLiteral("CPOKL"), QStringLiteral("PP\t7")));

    LockInfo holder;
    EXPECT_FALSE(karel.tryAcquire(QStringLiteral("Cpokl"), QStringLiteral("PP\t7"), &holder));
    EXPECT_EQ(holder.user, QStringLiteral("Jana"));
    EXPECT_EQ(holder.station, QStringLiteral("ST-1"));
    EXPECT_EQ(holder.session, 11);
    try {
        karel.acquire(QStringLiteral("CPOKL"), QStringLiteral("PP\t7"));
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::RecordLocked);
        EXPECT_EQ(e.message(), QStringLiteral("Záznam uzamčen uživatelem Jana."));
        EXPECT_EQ(e.legacyCode(), 10241);
        QString user;
        EXPECT_TRUE(e.isLockConflict(&user));
        EXPECT_EQ(user, QStringLiteral("Jana"));
    }
    karel.acquire(QStringLiteral("CPOKL"), QStringLiteral("PP\t8"));  // another record is free

    jana.release(QStringLiteral("CPOKL"), QStringLiteral("PP\t7"));
    EXPECT_TRUE(karel.tryAcquire(QStringLiteral("CPOKL"), QStringLiteral("PP\t7")));
    EXPECT_EQ(karel.locks().size(), 2u);
}

// Many records of one table taken together: all of them or none, the
// holder named, inside a unit of work without spoiling it; the keys held
// already are fine, and a release of many gives back only this owner's.
TEST_P(LocksBoth, ManyRecordsAreTakenAllOrNone)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    RecordLocks jana(db, LockOwner{QStringLiteral("Jana"), QStringLiteral("ST-1"), 11});
    RecordLocks karel(db, LockOwner{QStringLiteral("Karel"), QStringLiteral("ST-2"), 12});
    const QString table = QStringLiteral("SCENIK");
    const QStringList keys = {QStringLiteral("00001\tA"), QStringLiteral("00001\tB"), QStringLiteral("00001\tC")};
    jana.acquire(table, keys.at(1));
    {
        auto tx = db.begin();
        db.exec(QStringLiteral("create table kept (x integer)"));
        LockInfo holder;
        EXPECT_FALSE(karel.tryAcquireAll(table, keys, &holder));
        EXPECT_EQ(holder.user, QStringLiteral("Jana"));
        // The unit goes on: what it wrote before the refusal commits.
        db.exec(QStringLiteral("insert into kept values (1)"));
        tx.commit();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from kept")).toInt(), 1);
    EXPECT_EQ(jana.locks().size(), 1u);
    EXPECT_FALSE(karel.holds(table, keys.at(0)));

    jana.release(table, keys.at(1));
    karel.acquire(table, keys.at(2));
    // Many keys, some twice, one held already; more than one statement's worth.
    QStringList many = keys + keys;
    for (int i = 0; i < 450; ++i)
        many << QStringLiteral("00002\t%1").arg(i);
    EXPECT_TRUE(karel.tryAcquireAll(table, many));
    EXPECT_EQ(karel.locks().size(), 453u);
    EXPECT_TRUE(karel.holds(table, QStringLiteral("00002\t449")));
    LockInfo holder;
    EXPECT_FALSE(jana.tryAcquire(table, keys.at(0), &holder));
    EXPECT_EQ(holder.user, QStringLiteral("Karel"));

    jana.acquire(table, QStringLiteral("00003\tX"));
    karel.release(table, many);
    EXPECT_FALSE(karel.holds(table, keys.at(0)));
    const std::vector<LockInfo> left = jana.locks();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().user, QStringLiteral("Jana"));
}

TEST_F(Locks, SessionClearAndDeadHoldersFreeTheirLocks)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    {
        RecordLocks jana(db, LockOwner{QStringLiteral("Jana"), QStringLiteral("ST-1"), 11});
        jana.acquire(QStringLiteral("CPOKL"), QStringLiteral("1"));
        jana.acquire(QStringLiteral("CPOKL"), QStringLiteral("2"));
        EXPECT_EQ(RecordLocks::clearSession(db, 11), 2);
        EXPECT_TRUE(jana.locks().empty());
    }
    RecordLocks karel(db, LockOwner{QStringLiteral("Karel"), QStringLiteral("ST-2"), 12});
    // A lock left by a process of this host that no longer runs.
    db.exec(QStringLiteral("insert into pelorn_locks(TableName, RecordKey, UserName, SessionId, Host, Pid, Token)"
                           " values ('CPOKL', '3', 'Petr', 13, ?, 2147483000, 'mrtvy')"),
            {QSysInfo::machineHostName()});
    // A lock of another station is respected whatever its age.
    db.exec(
        QStringLiteral("insert into pelorn_locks(TableName, RecordKey, UserName, SessionId, Host, Pid, Token)"
                       " values ('CPOKL', '4', 'Eva', 14, 'jina-stanice', 1, 'cizi')"));
    EXPECT_TRUE(karel.tryAcquire(QStringLiteral("CPOKL"), QStringLiteral("3")));
    EXPECT_EQ(karel.holder(QStringLiteral("CPOKL"), QStringLiteral("3"))->user, QStringLiteral("Karel"));
    LockInfo holder;
    EXPECT_FALSE(karel.tryAcquire(QStringLiteral("CPOKL"), QStringLiteral("4"), &holder));
    EXPECT_EQ(holder.user, QStringLiteral("Eva"));
}

TEST_F(Locks, ExclusiveUseNeedsTheOnlyConnectionAndDeletesNoFile)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    const QString dbFile = file(QStringLiteral("Pelorn-S.db"));
    const QString inUseMessage = QStringLiteral("Databáze %1 je právě používána").arg(folder());

    EXPECT_TRUE(ExclusiveUse::inUse(dbFile));
    EXPECT_TRUE(ExclusiveUse::folderInUse(folder()));
    {
        Database other;
        other.setPath(dbFile);
        other.open();
        try {
            ExclusiveUse ex(db, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-9"), 9});
            FAIL() << "exclusive use granted while another connection is open";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), EngineErrorCode::DatabaseInUse);
            EXPECT_EQ(e.message(), inUseMessage);
        }
    }
    {
        ExclusiveUse ex(db, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-9"), 9});
        Database late;
        late.setPath(dbFile);
        try {
            late.open();
            FAIL() << "a database in exclusive use was opened";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), EngineErrorCode::DatabaseInUse);
        }
        db.exec(QStringLiteral("create table Udrzba(a)"));
    }
    Database after;
    after.setPath(dbFile);
    after.open();  // exclusive use has ended
    EXPECT_TRUE(after.tableExists(QStringLiteral("Udrzba")));
    after.close();
    m_dbs.clear();
    EXPECT_FALSE(ExclusiveUse::inUse(dbFile));
    EXPECT_NO_THROW(ExclusiveUse::checkNotInUse(folder()));
    // The checks removed nothing: the lock file stays, as deleting it could
    // never tell anything safely (the log files are SQLite's own business).
    EXPECT_TRUE(QFileInfo::exists(dbFile));
    EXPECT_TRUE(QFileInfo::exists(dbFile + QStringLiteral(".use")));
}

// The program's company connection has its work database attached, and the work
// database's own connection keeps reading it. Exclusive use of the company file
// must neither wait for that connection nor shut it out.
TEST_F(Locks, ExclusiveUseLeavesTheAttachedWorkDatabaseToItsOwnConnection)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    db.exec(QStringLiteral("create table Doklady(a)"));
    WorkDatabase work(folder());
    work.database().exec(QStringLiteral("create table Tmp(a)"));
    work.attachTo(db);
    db.exec(QStringLiteral("insert into work.Tmp values (1)"));
    EXPECT_EQ(work.database().scalar(QStringLiteral("select count(*) from Tmp")).toInt(), 1);

    db.connection().setBusyTimeout(200);
    QElapsedTimer took;
    took.start();
    {
        ExclusiveUse ex(db, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-9"), 9});
        db.exec(QStringLiteral("insert into Doklady values (1)"));
        db.exec(QStringLiteral("insert into work.Tmp values (2)"));
        work.database().exec(QStringLiteral("insert into Tmp values (3)"));
        EXPECT_EQ(work.database().scalar(QStringLiteral("select count(*) from Tmp")).toInt(), 3);
    }
    EXPECT_LT(took.elapsed(), 2000);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from work.Tmp")).toInt(), 3);
}

// Another connection that opened the file past the program's use lock keeps a read
// open: exclusive use is refused, and the refusal leaves neither an open transaction,
// nor SQLite's exclusive mode, nor the lock of every record behind.
TEST_F(Locks, RefusedExclusiveUseLeavesTheDatabaseAsItWas)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    db.exec(QStringLiteral("create table Doklady(a)"));
    db.exec(QStringLiteral("insert into Doklady values (1), (2)"));
    db.connection().setBusyTimeout(50);
    std::unique_ptr<driver::DriverConnection> reader =
        driver::sqliteDriver().open(file(QStringLiteral("Pelorn-S.db")), driver::ConnectionOptions{});
    {
        std::unique_ptr<driver::DriverStatement> open = reader->prepare(QStringLiteral("select a from Doklady"));
        ASSERT_TRUE(open->step());  // the read stays open
        EXPECT_THROW((ExclusiveUse{db, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-9"), 9}}), EngineError);
        EXPECT_FALSE(db.connection().inTransaction());
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from pelorn_locks")).toInt(), 0);
    }
    // Normal locking again: the other connection reads and writes as before.
    reader->execScript(QStringLiteral("insert into Doklady values (3)"));
    std::unique_ptr<driver::DriverStatement> count = reader->prepare(QStringLiteral("select count(*) from Doklady"));
    ASSERT_TRUE(count->step());
    EXPECT_EQ(count->columnInt64(0), 3);
    count.reset();
    reader.reset();
    EXPECT_NO_THROW((ExclusiveUse{db, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-9"), 9}}));
}

TEST_F(Locks, ExclusiveUseRefusedWhileAnotherStationHoldsRecordLocks)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    RecordLocks::ensureLockTable(db);
    db.exec(
        QStringLiteral("insert into pelorn_locks(TableName, RecordKey, UserName, SessionId, Host, Pid, Token)"
                       " values ('CPOKL', '4', 'Eva', 14, 'jina-stanice', 1, 'cizi')"));
    EXPECT_THROW((ExclusiveUse{db, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-9"), 9}}), EngineError);
    EXPECT_EQ(RecordLocks::clearSession(db, 14), 1);
    EXPECT_NO_THROW((ExclusiveUse{db, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-9"), 9}}));
}

}  // namespace
}  // namespace pelorn::db::test

namespace pelorn::db::test {
namespace {

TEST_F(Locks, FolderCheckSeesReadersAndSubfoldersWhenAsked)
{
    Database& db = openDb(QStringLiteral("SDATA/S/Pelorn-S.db"));
    db.close();
    EXPECT_FALSE(ExclusiveUse::folderInUse(folder(), true));
    Database reader;
    reader.setPath(file(QStringLiteral("SDATA/S/Pelorn-S.db")));
    reader.setOptions(DatabaseOptions{.readOnly = true});
    reader.open();
    EXPECT_FALSE(ExclusiveUse::folderInUse(folder()));
    EXPECT_TRUE(ExclusiveUse::folderInUse(folder(), true));
    try {
        ExclusiveUse::checkNotInUse(file(QStringLiteral("SDATA/S")));
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Databáze %1 je právě používána").arg(file(QStringLiteral("SDATA/S"))));
    }
}

}  // namespace
}  // namespace pelorn::db::test

namespace pelorn::db::test {
namespace {

TEST_P(LocksBoth, ExclusiveUseIsRecordedAsTheLockOfEveryRecord)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    RecordLocks own(db, LockOwner{QStringLiteral("Jana"), QStringLiteral("ST-1"), 1});
    {
        ExclusiveUse ex(db, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-9"), 9});
        const auto row = own.holder(QStringLiteral("*"), QStringLiteral("*"));
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->user, QStringLiteral("Správce"));
        EXPECT_TRUE(own.tryAcquire(QStringLiteral("CPOKL"), QStringLiteral("1")));  // the maintenance's own work
        own.releaseAll();
    }
    EXPECT_FALSE(own.holder(QStringLiteral("*"), QStringLiteral("*")).has_value());

    // Exclusive use by another station (seen where file locks do not reach).
    db.exec(
        QStringLiteral("insert into pelorn_locks(TableName, RecordKey, UserName, SessionId, Host, Pid, Token)"
                       " values ('*', '*', 'Správce', 9, 'jina-stanice', 1, 'udrzba')"));
    try {
        own.acquire(QStringLiteral("CPOKL"), QStringLiteral("1"));
        FAIL() << "a record was locked during another station's exclusive use";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Záznam uzamčen uživatelem Správce."));
    }
}

// A unit that holds the database in exclusive use (a conversion) opens a
// table for batch work, which asks for exclusive use again: the inner use
// is granted inside the unit and, ended, leaves the outer one whole.
TEST_P(LocksBoth, ExclusiveUseWithinTheConnectionsOwnIsGrantedAndLeavesItWhole)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    db.exec(QStringLiteral("create table Sklady(a integer)"));
    const LockOwner owner{QStringLiteral("Správce"), QStringLiteral("ST-9"), 9};
    {
        ExclusiveUse outer(db, owner);
        Transaction tx = db.begin();
        for (int round = 0; round < 2; ++round) {
            ExclusiveUse inner(db, owner);
            db.exec(QStringLiteral("insert into Sklady(a) values (?)"), {round});
        }
        tx.commit();
        // The outer use still stands: its row and, on a file, the file.
        RecordLocks other(db, LockOwner{QStringLiteral("Jana"), QStringLiteral("ST-1"), 1});
        const auto row = other.holder(QStringLiteral("*"), QStringLiteral("*"));
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->user, QStringLiteral("Správce"));
        if (!db.isServer()) {
            Database late;
            late.setPath(file(QStringLiteral("Pelorn-S.db")));
            EXPECT_THROW(late.open(), EngineError);
        }
    }
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from Sklady")).toInt(), 2);
    // Ended, the use can be taken anew from the start.
    EXPECT_NO_THROW((ExclusiveUse{db, owner}));
    RecordLocks after(db, LockOwner{QStringLiteral("Jana"), QStringLiteral("ST-1"), 1});
    EXPECT_FALSE(after.holder(QStringLiteral("*"), QStringLiteral("*")).has_value());
}

}  // namespace
}  // namespace pelorn::db::test
