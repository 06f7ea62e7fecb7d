#include "DbTestSupport.h"

#include "platform/db/DbMaintenance.h"
#include "platform/db/EngineError.h"
#include "platform/db/SavepointJournal.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionSerial.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace pelorn::db::test {
namespace {

using Tx = DbTest;
using TxBoth = EngineTest;
PELORN_BOTH_ENGINES(TxBoth);

TEST_P(TxBoth, CommitKeepsAndScopeEndRollsBack)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    {
        auto tx = db.begin();
        db.exec(QStringLiteral("insert into Lagendy values (1, 'a')"));
        tx.commit();
    }
    {
        auto tx = db.begin();
        db.exec(QStringLiteral("insert into Lagendy values (2, 'b')"));
    }
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 1);
    EXPECT_EQ(db.transactionDepth(), 0);
}

TEST_P(TxBoth, NestedUnitsCommitOnlyWithTheOutermost)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    {
        auto outer = db.begin();
        {
            auto inner = db.begin();
            db.exec(QStringLiteral("insert into Lagendy values (1, 'a')"));
            inner.commit();
        }
        EXPECT_EQ(db.transactionDepth(), 1);
        outer.rollback();
    }
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 0);

    auto outer = db.begin();
    db.exec(QStringLiteral("insert into Lagendy values (2, 'b')"));
    {
        auto inner = db.begin();
        db.exec(QStringLiteral("insert into Lagendy values (3, 'c')"));
    }  // the inner unit rolls back: the whole transaction is lost
    try {
        outer.commit();
        FAIL() << "commit of a doomed transaction succeeded";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::TransactionAborted);
        EXPECT_EQ(e.message(), QStringLiteral("Transakce byla zrušena, žádná změna nebyla uložena."));
    }
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 0);
    EXPECT_EQ(db.transactionDepth(), 0);
}

// Work that waits for the outermost commit runs once it has committed, in
// the order given, and never after a rollback, a doomed commit or a close.
TEST_P(TxBoth, WorkAfterTheOutermostCommit)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    QStringList log;
    const auto note = [&](const QString& what) {
        return [&log, &db, what] {
            log << what +
                       QStringLiteral(":%1:%2").arg(db.transactionDepth()).arg(db.rowCount(QStringLiteral("Lagendy")));
        };
    };
    runAfterOutermostCommit(db, note(QStringLiteral("hned")));
    EXPECT_EQ(log, QStringList{QStringLiteral("hned:0:0")});
    log.clear();
    {
        auto outer = db.begin();
        {
            auto inner = db.begin();
            db.exec(QStringLiteral("insert into Lagendy values (1, 'a')"));
            runAfterOutermostCommit(db, note(QStringLiteral("prvni")));
            inner.commit();
        }
        runAfterOutermostCommit(db, note(QStringLiteral("druha")));
        runAfterOutermostCommit(db, [] { throw std::runtime_error("pohled"); });
        EXPECT_TRUE(log.isEmpty());
        outer.commit();  // what the action raised does not fail the commit
    }
    EXPECT_EQ(log, (QStringList{QStringLiteral("prvni:0:1"), QStringLiteral("druha:0:1")}));
    log.clear();
    {
        auto tx = db.begin();
        runAfterOutermostCommit(db, note(QStringLiteral("odvolano")));
        tx.rollback();
    }
    {
        auto outer = db.begin();
        runAfterOutermostCommit(db, note(QStringLiteral("zmarena")));
        {
            auto inner = db.begin();
        }  // the inner unit rolls back and dooms the whole transaction
        EXPECT_THROW(outer.commit(), EngineError);
    }
    {
        auto tx = db.begin();
        runAfterOutermostCommit(db, note(QStringLiteral("zavreno")));
        db.close();
    }
    db.open();
    db.begin().commit();
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(' ')).toStdString();
}

// Each database keeps the work that waits for its own commit and the serial
// of its own transaction: another database's commit or rollback neither runs
// nor drops it.
TEST_P(TxBoth, EachDatabaseKeepsItsOwnWorkAfterCommit)
{
    Database& first = openDb(QStringLiteral("a.db"));
    Database& second = openDb(QStringLiteral("b.db"));
    QStringList log;
    auto a = first.begin();
    auto b = second.begin();
    const std::uint64_t serialA = first.transactionSerial();
    const std::uint64_t serialB = second.transactionSerial();
    EXPECT_NE(serialA, 0u);
    EXPECT_NE(serialB, 0u);
    EXPECT_NE(serialA, serialB);
    EXPECT_EQ(currentTransactionSerial(first), serialA);
    first.runAfterOutermostCommit([&] { log << QStringLiteral("první"); });
    runAfterOutermostCommit(second, [&] { log << QStringLiteral("druhá"); });
    b.rollback();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(second.transactionSerial(), 0u);
    EXPECT_EQ(first.transactionSerial(), serialA);
    a.commit();
    EXPECT_EQ(log, QStringList{QStringLiteral("první")});
    EXPECT_EQ(first.transactionSerial(), 0u);
    auto again = first.begin();
    EXPECT_GT(first.transactionSerial(), serialB);
    again.commit();
}

// A write that meets another station's unit waits for it: a short unit is
// waited out and the write goes in on top of the other's; a unit that
// outlasts the wait refuses the write with the engine's Czech message, only
// once the wait is over.
TEST_P(TxBoth, AWriteWaitsForAnotherStationsUnitThenRefuses)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    db.exec(QStringLiteral("insert into Lagendy values (1, 'a')"));
    Database& other = openDb(QStringLiteral("t.db"), QStringLiteral("Jiná stanice"));
    const auto write = [&](const QString& name) {
        auto tx = db.begin();
        db.exec(QStringLiteral("update Lagendy set Nazev = Nazev || ? where Kod = 1"), {name});
        tx.commit();
    };
    struct Case {
        int holdMs;
        int waitMs;
        bool stored;
    };
    for (const Case& c : {Case{300, 5000, true}, Case{3000, 400, false}}) {
        SCOPED_TRACE(c.holdMs);
        db.connection().setBusyTimeout(c.waitMs);
        std::atomic<bool> holding = false;
        std::thread station([&] {
            auto tx = other.begin();
            other.exec(QStringLiteral("update Lagendy set Nazev = Nazev || 'b' where Kod = 1"));
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
            tx.commit();
        });
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QElapsedTimer waited;
        waited.start();
        try {
            write(QStringLiteral("c"));
            EXPECT_TRUE(c.stored);
            EXPECT_GE(waited.elapsed(), c.holdMs - 100);
        } catch (const EngineError& e) {
            EXPECT_FALSE(c.stored) << e.message().toStdString();
            EXPECT_EQ(e.code(), EngineErrorCode::Busy);
            EXPECT_TRUE(e.message().endsWith(QStringLiteral(" je zaneprázdněna jinou stanicí. Opakujte akci později.")))
                << e.message().toStdString();
            EXPECT_GE(waited.elapsed(), c.waitMs - 50);
            EXPECT_LT(waited.elapsed(), c.holdMs);
        }
        station.join();
        EXPECT_EQ(db.transactionDepth(), 0);
    }
    // The short unit's change and the write after it are both there; the
    // refused write left nothing.
    EXPECT_EQ(db.scalar(QStringLiteral("select Nazev from Lagendy where Kod = 1")).toString(), QStringLiteral("abcb"));
}

// A posting writes the document into the company's shared part and its
// journal line, and updates a counter in the local part, as one unit of work.
class Posting : public DbTest {
protected:
    void SetUp() override
    {
        Database& local = openDb(QStringLiteral("Pelorn-L.db"));
        local.exec(QStringLiteral("create table Citac(Rada text primary key, Cislo integer)"));
        local.exec(QStringLiteral("insert into Citac values ('PP', 10)"));
        Database& shared = openDb(QStringLiteral("Pelorn-S.db"));
        shared.exec(QStringLiteral("create table Cpokl(Doklad integer primary key, Castka real)"));
        shared.exec(QStringLiteral("create table Cdenik(Klic integer primary key, Doklad integer, MD real)"));
        m_dbs.erase(m_dbs.begin());  // the local part is reached through the shared connection
        shared.attach(QStringLiteral("L"), file(QStringLiteral("Pelorn-L.db")));
    }
    Database& shared() { return *m_dbs.back(); }

    void post(int doklad, double castka, bool failInJournal)
    {
        Database& db = shared();
        auto tx = db.begin();
        db.exec(QStringLiteral("update L.Citac set Cislo = Cislo + 1 where Rada = 'PP'"));
        db.exec(QStringLiteral("insert into Cpokl values (?, ?)"), {doklad, castka});
        if (failInJournal)
            throw std::runtime_error("posting failed half-way");
        db.exec(QStringLiteral("insert into Cdenik(Doklad, MD) values (?, ?)"), {doklad, castka});
        tx.commit();
    }
};

TEST_F(Posting, FailureHalfWayLeavesNeitherDatabaseChanged)
{
    post(1, 100.0, false);
    EXPECT_THROW(post(2, 50.0, true), std::runtime_error);
    Database& db = shared();
    EXPECT_EQ(db.scalar(QStringLiteral("select Cislo from L.Citac")).toInt(), 11);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from Cpokl")).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from Cdenik")).toInt(), 1);

    // A fresh connection to each file sees the same.
    Database local;
    local.setPath(file(QStringLiteral("Pelorn-L.db")));
    db.detach(QStringLiteral("L"));
    local.open();
    EXPECT_EQ(local.scalar(QStringLiteral("select Cislo from Citac")).toInt(), 11);
}

}  // namespace
}  // namespace pelorn::db::test

namespace pelorn::db::test {
namespace {

TEST_F(Tx, ClosingTheDatabaseEndsItsUnitsOfWork)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    auto stale = db.begin();
    db.exec(QStringLiteral("insert into Lagendy values (1, 'a')"));
    db.close();  // rolls back
    db.open();
    auto current = db.begin();
    db.exec(QStringLiteral("insert into Lagendy values (2, 'b')"));
    try {
        stale.commit();
        FAIL() << "a unit of work of a closed connection committed";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::TransactionAborted);
    }
    current.commit();  // the stale unit did not touch the new transaction
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(Kod) from Lagendy")).toString(), QStringLiteral("2"));
}

// Writes queued in a unit of work (sent to a server without waiting for each
// answer) are all stored at the commit, and a statement that waits for its
// answer sees the queued rows before it.
TEST_P(TxBoth, QueuedWritesAreStoredAndSeenByTheNextRead)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    const int rows = 2650;  // more than the server reads answers after, and not whole groups of rows
    {
        auto tx = db.begin();
        Statement ins = db.prepare(QStringLiteral("insert into Lagendy (Kod, Nazev) values (?, ?)"));
        for (int k = 1; k <= rows; ++k) {
            ins.bind(1, k).bind(2, QStringLiteral("Agenda č. %1").arg(k));
            ins.queue();
        }
        // The last rows inserted are changed by the next statement: it finds them.
        Statement upd = db.prepare(QStringLiteral("update Lagendy set Nazev = ? where Kod = ?"));
        upd.bind(1, QStringLiteral("Účetní deník")).bind(2, rows - 3);
        upd.queue();
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from Lagendy")).toLongLong(), rows);
        EXPECT_EQ(db.scalar(QStringLiteral("select Nazev from Lagendy where Kod = ?"), {rows - 3}).toString(),
                  QStringLiteral("Účetní deník"));
        ins.bind(1, rows + 1).bind(2, QStringLiteral("poslední"));
        ins.queue();
        tx.commit();
    }
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), rows + 1);
    EXPECT_EQ(db.scalar(QStringLiteral("select Nazev from Lagendy where Kod = ?"), {rows + 1}).toString(),
              QStringLiteral("poslední"));
}

// Rows queued in a unit of work go to a server several at a time, as many
// as the protocol's parameters allow for the width of the row: every row
// lands whole, each value in its own column, for narrow and wide rows, in
// whole groups and in the rows left after them.
TEST_P(TxBoth, QueuedRowsLandInTheirColumnsWhateverTheirWidth)
{
    Database& db = openDb(QStringLiteral("t.db"));
    struct Case {
        int columns;
        int rows;
    };
    // 1 and 7 columns: groups of 200 rows; 400 columns: groups of 163 rows,
    // 1500 columns: of 43 rows (65,535 parameters); fewer rows than a group.
    for (const Case c : {Case{1, 450}, Case{7, 203}, Case{400, 330}, Case{1500, 45}, Case{3, 5}}) {
        SCOPED_TRACE(c.columns);
        TableDescBuilder b;
        const QString table = QStringLiteral("Sirka%1").arg(c.columns);
        b.NewTableDesc(table + QStringLiteral(".DB"), 2048);
        QStringList names;
        for (int k = 1; k <= c.columns; ++k) {
            names << QStringLiteral("C%1").arg(k);
            b.AddFieldDesc(names.last(), FieldType::Int32);
        }
        db.createTable(b.Finish());
        QString sql = QStringLiteral("insert into %1 (%2) values (?").arg(table, names.join(u','));
        sql += QStringLiteral(", ?").repeated(c.columns - 1) + QLatin1Char(')');
        {
            auto tx = db.begin();
            Statement ins = db.prepare(sql);
            for (int r = 0; r < c.rows; ++r) {
                for (int k = 1; k <= c.columns; ++k)
                    ins.bind(k, r * 10000 + k);
                ins.queue();
            }
            tx.commit();
        }
        EXPECT_EQ(db.rowCount(table), c.rows);
        // Each row's first, middle and last value, in the order queued.
        const QString middle = names.at(c.columns / 2);
        Statement rows =
            db.prepare(QStringLiteral("select C1, %1, %2 from %3 order by C1").arg(middle, names.last(), table));
        int r = 0;
        for (; rows.next(); ++r) {
            ASSERT_EQ(rows.integer(0), r * 10000 + 1);
            ASSERT_EQ(rows.integer(1), r * 10000 + c.columns / 2 + 1);
            ASSERT_EQ(rows.integer(2), r * 10000 + c.columns);
        }
        EXPECT_EQ(r, c.rows);
        // Every value lies in its own column: the sums per column agree.
        const QString c2 = names.value(1, names.first());
        EXPECT_EQ(db.sum(table, c2) - db.sum(table, names.first()), double(c.columns > 1 ? c.rows : 0));
    }
}

// Statistics taken inside a unit count the rows the unit has queued so far
// (a server plans the unit's next statements by them), and leave the unit
// going: its rows are kept by the commit, or go with a rollback.
TEST_P(TxBoth, StatisticsInsideAUnitCountItsQueuedRows)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    const int rows = 2500;
    const auto fill = [&db](int from, int to) {
        Statement ins = db.prepare(QStringLiteral("insert into Lagendy (Kod, Nazev) values (?, ?)"));
        for (int k = from; k <= to; ++k) {
            ins.bind(1, k).bind(2, QStringLiteral("Agenda %1").arg(k));
            ins.queue();
        }
    };
    {
        auto tx = db.begin();
        fill(1, rows);
        updateStatistics(db, QStringLiteral("LAGENDY.DB"));
        if (server()) {
            EXPECT_GE(db.scalar(QStringLiteral("select reltuples from pg_class where oid = ?::regclass"),
                                {db.requireTable(QStringLiteral("Lagendy"))})
                          .toDouble(),
                      rows);
        }
        fill(rows + 1, rows + 10);
        EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), rows + 10);
        tx.commit();
    }
    {
        auto tx = db.begin();
        fill(rows + 11, rows + 20);
        updateStatistics(db, QStringLiteral("Lagendy"));
    }
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), rows + 10);
}

// A queued write that breaks a key fails the unit as a whole: the error names
// the key violation and the table as the program spells it, whether it comes
// from the next read or from the commit, and nothing of the unit is stored.
TEST_P(TxBoth, QueuedKeyViolationFailsTheWholeUnit)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    db.exec(QStringLiteral("insert into Lagendy values (5, 'stará')"));
    for (const bool readAfter : {false, true}) {
        SCOPED_TRACE(readAfter ? "read after" : "commit");
        try {
            auto tx = db.begin();
            Statement ins = db.prepare(QStringLiteral("insert into Lagendy (Kod, Nazev) values (?, ?)"));
            for (int k = 1; k <= 9; ++k) {
                ins.bind(1, k).bind(2, QStringLiteral("nová"));
                ins.queue();
            }
            if (readAfter)
                db.scalar(QStringLiteral("select count(*) from Lagendy"));
            tx.commit();
            FAIL() << "a unit with a key violation was committed";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), EngineErrorCode::KeyViolation);
            EXPECT_EQ(e.table(), QStringLiteral("Lagendy"));
        }
        EXPECT_EQ(db.transactionDepth(), 0);
        EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 1);
        EXPECT_EQ(db.scalar(QStringLiteral("select Nazev from Lagendy where Kod = 5")).toString(),
                  QStringLiteral("stará"));
    }
    // The connection works on afterwards.
    auto tx = db.begin();
    Statement ins = db.prepare(QStringLiteral("insert into Lagendy (Kod, Nazev) values (?, ?)"));
    ins.bind(1, 6).bind(2, QStringLiteral("nová"));
    ins.queue();
    tx.commit();
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 2);
}

// Savepoints, the record units of a long run, undo only their own writes and
// those of savepoints inside them, and give back a unit that an inner unit
// doomed. A savepoint already ended (with an outer one, or with its whole
// transaction) never reaches a later savepoint of the same depth.
TEST_P(TxBoth, SavepointsUndoOnlyTheirOwnAndNeverALaterOne)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    const QString insert = QStringLiteral("insert into Lagendy (Kod, Nazev) values (?, ?)");
    QList<int> expected;
    {
        auto tx = db.begin();
        // Each record a row and a line in a unit of its own: every third
        // record undone whole, the line of every fifth undone alone.
        for (int r = 1; r <= 30; ++r) {
            Savepoint record(db);
            db.queue(insert, {r, QStringLiteral("záznam")});
            {
                Savepoint line(db);
                db.queue(insert, {100 + r, QStringLiteral("řádek")});
                if (r % 5 == 0) {
                    line.rollback();
                } else {
                    line.release();
                    if (r % 3 != 0)
                        expected << 100 + r;
                }
            }
            if (r % 3 == 0) {
                record.rollback();
            } else {
                record.release();
                expected << r;
            }
        }
        // An inner unit that rolled back dooms the unit; undoing the
        // savepoint around it gives the unit back.
        {
            Savepoint record(db);
            {
                auto inner = db.begin();
                db.exec(insert, {500, QStringLiteral("zrušený")});
                inner.rollback();
            }
        }
        // An inner savepoint undone with its outer one: its release raises
        // and leaves alone the savepoints of the same depths begun since.
        {
            auto outer = std::make_unique<Savepoint>(db);
            auto inner = std::make_unique<Savepoint>(db);
            db.exec(insert, {600, QStringLiteral("vnitřní")});
            outer->rollback();
            Savepoint again(db);
            Savepoint againInner(db);
            db.exec(insert, {601, QStringLiteral("znovu")});
            try {
                inner->release();
                FAIL() << "a savepoint undone with its outer one was released";
            } catch (const EngineError& e) {
                EXPECT_EQ(e.code(), EngineErrorCode::TransactionAborted);
            }
            inner.reset();
            outer.reset();
            againInner.release();
            again.release();
            expected << 601;
        }
        tx.commit();
    }
    // A savepoint that outlived its transaction undoes nothing of the next one.
    {
        std::unique_ptr<Savepoint> stale;
        {
            auto first = db.begin();
            stale = std::make_unique<Savepoint>(db);
            db.exec(insert, {700, QStringLiteral("první")});
            first.commit();
        }
        auto second = db.begin();
        Savepoint fresh(db);
        db.exec(insert, {701, QStringLiteral("druhá")});
        stale->rollback();
        stale.reset();
        fresh.release();
        second.commit();
        expected << 700 << 701;
    }
    std::sort(expected.begin(), expected.end());
    QList<int> stored;
    Statement read = db.prepare(QStringLiteral("select Kod from Lagendy order by Kod"));
    while (read.next())
        stored << read.value(0).toInt();
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(db.transactionDepth(), 0);
}

// A long unit whose savepoints keep their journals in memory: records that
// write far more than 64 KiB each are kept or undone whole as before, and the
// connection's setting is given back afterwards.
TEST_P(TxBoth, SavepointJournalsInMemoryUndoAsBeforeAndAreGivenBack)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    const auto setting = [&] { return db.scalar(QStringLiteral("pragma temp_store")).toInt(); };
    const int before = db.isServer() ? 0 : setting();
    constexpr int kRows = 3000;
    {
        const SavepointJournalsInMemory journals(db);
        if (!db.isServer()) {
            EXPECT_EQ(setting(), 2);
        }
        auto tx = db.begin();
        Statement insert = db.prepare(QStringLiteral("insert into Lagendy (Kod, Nazev) values (?, ?)"));
        for (int r = 0; r < 3; ++r) {
            Savepoint record(db);
            for (int k = 0; k < kRows; ++k) {
                insert.bind(1, r * kRows + k).bind(2, QStringLiteral("Záznam %1 řádek %2").arg(r).arg(k));
                insert.queue();
            }
            if (r == 1)
                record.rollback();
            else
                record.release();
        }
        tx.commit();
    }
    if (!db.isServer()) {
        EXPECT_EQ(setting(), before);
    }
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 2 * kRows);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from Lagendy where Kod >= ? and Kod < ?"), {kRows, 2 * kRows})
                  .toInt(),
              0);
}

// Outside a unit of work a queued write runs at once: its error comes from
// the call itself.
TEST_P(TxBoth, QueuedWriteOutsideAUnitRunsAtOnce)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    Statement ins = db.prepare(QStringLiteral("insert into Lagendy (Kod, Nazev) values (?, ?)"));
    ins.bind(1, 1).bind(2, QStringLiteral("a"));
    ins.queue();
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 1);
    try {
        ins.queue();
        FAIL() << "a repeated key was stored";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::KeyViolation);
    }
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 1);
}

// A statement given up while its writes are on their way does not disturb
// them, and a rollback discards them quietly.
TEST_P(TxBoth, QueuedWritesSurviveTheirStatementAndRollBackQuietly)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    {
        auto tx = db.begin();
        for (int k = 1; k <= 3; ++k) {
            // A new SQL text each time: the statement is not one the cache keeps.
            Statement ins = db.prepare(QStringLiteral("insert into Lagendy (Kod, Nazev) values (%1, ?)").arg(k));
            ins.bind(1, QStringLiteral("x"));
            ins.queue();
        }
        tx.commit();
    }
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 3);
    try {
        auto tx = db.begin();
        Statement ins = db.prepare(QStringLiteral("insert into Lagendy (Kod, Nazev) values (?, ?)"));
        ins.bind(1, 1).bind(2, QStringLiteral("dvojí"));
        ins.queue();  // breaks the key: a file says so at once, a server not yet
    } catch (const EngineError& e) {
        EXPECT_FALSE(server());
        EXPECT_EQ(e.code(), EngineErrorCode::KeyViolation);
    }
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 3);
}

}  // namespace
}  // namespace pelorn::db::test
