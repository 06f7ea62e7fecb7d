// What only a server database does: its connection settings, the unit of
// work a failed statement ends, exclusive use across stations and the SQL
// the driver turns into the server's spelling.
#include "DbTestSupport.h"

#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/ServerRequests.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>

namespace pelorn::db::test {
namespace {

constexpr double kZero = 0.0;

class Server : public DbTest {
protected:
    void SetUp() override
    {
        if (testServer().isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
            GTEST_SKIP() << "PELORN_TEST_PG is not set";
        }
        m_schema = QStringLiteral("t%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                .toLower()
                                .left(40));
    }
    void TearDown() override
    {
        m_dbs.clear();
        if (testServer().isEmpty())
            return;
        dropTestSchema(m_schema);
    }
    // A new connection (a station) to the test schema.
    Database& station(const QString& name, bool create = true)
    {
        auto db = std::make_unique<Database>(name);
        db->setServer(testServer(), m_schema);
        DatabaseOptions o;
        o.create = create;
        db->setOptions(o);
        db->open();
        m_dbs.push_back(std::move(db));
        return *m_dbs.back();
    }
    QString display() const
    {
        // The test database's name as libpq reads it from the connection string.
        const QString dbname = testServer().section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
        return m_schema + QLatin1Char('@') + dbname;
    }

    QString m_schema;
};

TEST_F(Server, ConnectionSettingsKeepNoPasswordAndNameMissingPlaces)
{
    Database withPassword(QStringLiteral("S"));
    withPassword.setServer(testServer() + QStringLiteral(" password=tajne"), QStringLiteral("firma"));
    try {
        withPassword.open();
        FAIL() << "a password in the connection setting was accepted";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::InvalidStatement);
        EXPECT_EQ(e.message(), QStringLiteral("Chybný databázový příkaz: heslo nepatří do nastavení připojení, "
                                              "uložte je do souboru ~/.pgpass"));
        EXPECT_FALSE(e.detail().contains(QLatin1String("tajne")));
    }

    Database missing(QStringLiteral("S"));
    missing.setServer(testServer(), m_schema);  // not created: options().create is false
    try {
        missing.open();
        FAIL() << "a missing schema was opened";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::DatabaseMissing);
        EXPECT_EQ(e.message(), QStringLiteral("Databáze %1 neexistuje.").arg(display()));
    }
    EXPECT_FALSE(missing.isOpen());

    Database unreachable(QStringLiteral("S"));
    unreachable.setServer(QStringLiteral("host=/nonexistent/socket dbname=pelorn connect_timeout=2"), m_schema);
    try {
        unreachable.open();
        FAIL() << "an unreachable server was opened";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::IoError);
        EXPECT_EQ(e.message(), QStringLiteral("Chyba při čtení nebo zápisu databáze %1@pelorn.").arg(m_schema));
    }

    Database& db = station(QStringLiteral("A"));
    db.createTable(agendyDef());
    Database reader(QStringLiteral("R"));
    reader.setServer(testServer(), m_schema);
    DatabaseOptions ro;
    ro.readOnly = true;
    reader.setOptions(ro);
    reader.open();
    EXPECT_EQ(reader.rowCount(QStringLiteral("Lagendy")), 0);
    try {
        reader.exec(QStringLiteral("insert into Lagendy values (1, 'x')"));
        FAIL() << "a read-only connection wrote";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::ReadOnly);
    }
    EXPECT_TRUE(db.isServer());
    EXPECT_EQ(db.folder(), QString());
    EXPECT_EQ(db.displayName(), display());
}

// A station opens its databases often: a connection to a schema that is
// there asks the server once, and comes up with the session the layer
// relies on (its settings, the search path, the use lock, the catalogue
// known). The row identity of the last insert costs nothing before the
// connection has inserted anything, and answers the row after an insert.
TEST_F(Server, OpeningTakesOneRoundTripAndSetsTheSession)
{
    Database& a = station(QStringLiteral("A"));
    a.createTable(unkeyedDef());
    a.createTable(agendyDef());
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        Database b(QStringLiteral("B"));
        b.setServer(testServer(), m_schema);
        DatabaseOptions o;
        o.readOnly = readOnly;
        b.setOptions(o);
        ServerRequestCount before = serverRequestCount();
        b.open();
        EXPECT_EQ(serverRequestCount().roundTrips - before.roundTrips, 1);
        before = serverRequestCount();
        EXPECT_EQ(b.lastInsertRowId(), 0);
        EXPECT_FALSE(b.findTable(QStringLiteral("pelorn_checks")).isEmpty());
        EXPECT_EQ(serverRequestCount().roundTrips - before.roundTrips, 0);
        const auto setting = [&b](const char* name) {
            return b.scalar(QStringLiteral("select current_setting(?)"), {QString::fromLatin1(name)}).toString();
        };
        EXPECT_EQ(setting("DateStyle"), QStringLiteral("ISO, YMD"));
        EXPECT_EQ(setting("IntervalStyle"), QStringLiteral("iso_8601"));
        EXPECT_EQ(setting("standard_conforming_strings"), QStringLiteral("on"));
        EXPECT_EQ(setting("client_encoding"), QStringLiteral("UTF8"));
        EXPECT_EQ(setting("application_name"), QStringLiteral("Pelorn"));
        // The server shows a plain lower-case name without quotes.
        EXPECT_EQ(setting("search_path"), m_schema + QStringLiteral(", pg_temp"));
        EXPECT_EQ(setting("default_transaction_read_only"), readOnly ? QStringLiteral("on") : QStringLiteral("off"));
        // The connection holds the schema's use lock shared.
        EXPECT_EQ(b.scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory'"
                                          " and pid = pg_backend_pid() and mode = 'ShareLock'"))
                      .toLongLong(),
                  1);
        if (readOnly)
            continue;
        // A unit of work that asks before inserting goes on unharmed.
        auto tx = b.begin();
        EXPECT_EQ(b.lastInsertRowId(), 0);
        b.exec(QStringLiteral("insert into Lagendy(Kod, Nazev) values (7, 'x')"));
        b.exec(QStringLiteral("insert into Ltexty(Text) values ('první')"));
        const std::int64_t row = b.lastInsertRowId();
        tx.commit();
        EXPECT_GT(row, 0);
        EXPECT_EQ(a.scalar(QStringLiteral("select Text from Ltexty where rowid = ?"), {qlonglong(row)}).toString(),
                  QStringLiteral("první"));
    }
}

// A station that closes leaves its server session to the next station that
// opens (a new session costs the server a process): nothing the first one
// held stays with it (its liveness key and use lock, temporary tables,
// prepared statements, settings), and other stations see it gone at once.
// A kept session the server ended meanwhile gives way to a new one.
TEST_F(Server, ClosedStationsSessionServesTheNextWithNothingItHeld)
{
    Database& other = station(QStringLiteral("B"));
    const auto pidOf = [](Database& db) { return db.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong(); };
    auto a = std::make_unique<Database>(QStringLiteral("A"));
    a->setServer(testServer(), m_schema);
    a->open();
    const qlonglong pid = pidOf(*a);
    const std::int64_t key = a->serverSessionKey();
    a->exec(QStringLiteral("create temporary table pouze_a (x integer)"));
    a->connection().setBusyTimeout(1234);
    EXPECT_TRUE(other.serverSessionAlive(key));
    a.reset();
    EXPECT_FALSE(other.serverSessionAlive(key)) << "seen gone as soon as it closed";

    Database c(QStringLiteral("C"));
    c.setServer(testServer(), m_schema);
    DatabaseOptions ro;
    ro.readOnly = true;
    c.setOptions(ro);
    c.open();
    EXPECT_EQ(pidOf(c), pid) << "the closed station's session serves again";
    EXPECT_EQ(c.scalar(QStringLiteral("select coalesce(to_regclass('pg_temp.pouze_a')::text, '-')")).toString(),
              QStringLiteral("-"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from pg_prepared_statements where statement like"
                                      " '%' || 'tempor' || 'ary%'"))
                  .toLongLong(),
              0);
    EXPECT_EQ(c.scalar(QStringLiteral("select current_setting('lock_timeout')")).toString(), QStringLiteral("10s"));
    EXPECT_EQ(c.scalar(QStringLiteral("select current_setting('default_transaction_read_only')")).toString(),
              QStringLiteral("on"));
    // Its own key and the use lock, nothing of A's.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory'"
                                      " and pid = pg_backend_pid()"))
                  .toLongLong(),
              2);
    EXPECT_TRUE(other.serverSessionAlive(c.serverSessionKey()));
    EXPECT_FALSE(other.serverSessionAlive(key));

    // Kept again when C closes; the server ends it meanwhile.
    c.close();
    EXPECT_TRUE(other.scalar(QStringLiteral("select pg_terminate_backend(?, 5000)"), {pid}).toBool());
    Database d(QStringLiteral("D"));
    d.setServer(testServer(), m_schema);
    d.open();
    EXPECT_NE(pidOf(d), pid);
    EXPECT_EQ(d.scalar(QStringLiteral("select current_setting('default_transaction_read_only')")).toString(),
              QStringLiteral("off"));
}

// A station opening a module's tables asks the server once: the first
// look-up takes every table of the schema with its spelling. A table not
// among them is asked for each time, so one another station makes later is
// found.
TEST_F(Server, FirstLookUpTakesEveryTableInOneRequest)
{
    Database& a = station(QStringLiteral("A"));
    a.createTable(agendyDef());
    a.createTable(firmyDef());
    Database& b = station(QStringLiteral("B"));
    const ServerRequestCount before = serverRequestCount();
    EXPECT_EQ(b.findTable(QStringLiteral("LAGENDY")), QStringLiteral("Lagendy"));
    EXPECT_EQ(b.findTable(QStringLiteral("lfirmy.db")), QStringLiteral("Lfirmy"));
    EXPECT_EQ(b.findTable(QStringLiteral("pelorn_tables")), QStringLiteral("pelorn_tables"));
    EXPECT_EQ(serverRequestCount().roundTrips - before.roundTrips, 1);
    EXPECT_TRUE(b.findTable(QStringLiteral("Ltexty")).isEmpty());
    a.createTable(unkeyedDef());
    EXPECT_EQ(b.findTable(QStringLiteral("LTEXTY")), QStringLiteral("Ltexty"));
    EXPECT_EQ(b.rowCount(QStringLiteral("Ltexty")), 0);

    // A table the station makes or drops itself forgets only that table.
    b.exec(QStringLiteral("create table Lnove (x integer)"));
    b.dropTable(QStringLiteral("Lfirmy"));
    const ServerRequestCount after = serverRequestCount();
    EXPECT_EQ(b.findTable(QStringLiteral("Lagendy")), QStringLiteral("Lagendy"));
    EXPECT_EQ(b.findTable(QStringLiteral("Ltexty")), QStringLiteral("Ltexty"));
    EXPECT_EQ(serverRequestCount().roundTrips - after.roundTrips, 0);
    EXPECT_TRUE(b.findTable(QStringLiteral("Lfirmy")).isEmpty());
    EXPECT_FALSE(b.findTable(QStringLiteral("LNOVE")).isEmpty());
    EXPECT_FALSE(a.findTable(QStringLiteral("lnove")).isEmpty());
}

// The start of a unit of work, a savepoint and its release wait for no
// answer: they go to the server with the next request that waits. One that
// the server refuses fails that request and the unit, never passes unseen;
// a savepoint undone keeps the rows written before it.
TEST_F(Server, StartAndSavepointsGoWithTheNextRequest)
{
    Database& db = station(QStringLiteral("A"));
    db.createTable(agendyDef());
    const auto trips = [](const ServerRequestCount& since) {
        return serverRequestCount().roundTrips - since.roundTrips;
    };
    const QString insert = QStringLiteral("insert into Lagendy values (?, ?)");
    db.exec(insert, {99, QStringLiteral("prepared before")});
    ServerRequestCount before = serverRequestCount();
    {
        auto tx = db.begin();
        Savepoint sp(db);
        db.exec(insert, {1, QStringLiteral("Pokladna")});
        sp.release();
        tx.commit();
    }
    // The start and the savepoint with the insert, the release with the commit.
    EXPECT_EQ(trips(before), 4);

    {
        auto tx = db.begin();
        db.queue(insert, {2, QStringLiteral("Banka")});
        Savepoint sp(db);
        db.queue(insert, {3, QStringLiteral("Pošta")});
        sp.rollback();
        tx.commit();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("select string_agg(Kod::text, ',' order by Kod) from Lagendy")).toString(),
              QStringLiteral("1,2,99"));

    {
        auto tx = db.begin();
        db.connection().execScript(QStringLiteral("release savepoint nikde"));
        EXPECT_THROW(db.exec(insert, {4, QStringLiteral("Sklad")}), EngineError);
        try {
            tx.commit();
            FAIL() << "the unit of a refused savepoint release was committed";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), EngineErrorCode::TransactionAborted);
        }
    }
    EXPECT_FALSE(db.connection().inTransaction());
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 3);
}

// A statement that fails inside a unit of work ends the whole transaction on
// the server: its commit must say so and keep nothing, never look like success.
TEST_F(Server, FailedStatementEndsTheUnitOfWorkAndCommitSaysSo)
{
    Database& db = station(QStringLiteral("A"));
    db.createTable(agendyDef());
    db.exec(QStringLiteral("insert into Lagendy values (1, 'Pokladna')"));
    auto tx = db.begin();
    db.exec(QStringLiteral("insert into Lagendy values (2, 'Banka')"));
    EXPECT_THROW(db.exec(QStringLiteral("insert into Lagendy values (1, 'znovu')")), EngineError);
    try {
        db.exec(QStringLiteral("insert into Lagendy values (3, 'Pošta')"));
        FAIL() << "the failed transaction went on";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::TransactionAborted);
    }
    try {
        tx.commit();
        FAIL() << "the commit of a failed transaction succeeded";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::TransactionAborted);
        EXPECT_EQ(e.message(), QStringLiteral("Transakce byla zrušena, žádná změna nebyla uložena."));
    }
    EXPECT_FALSE(db.connection().inTransaction());
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 1);
}

// The server names a table that another session dropped while a statement
// read it by its number alone ("relation with OID 1 does not exist", as a
// database-wide ANALYZE meets it): the message then names no table rather
// than an empty one.
TEST_F(Server, MissingTableKnownOnlyByItsNumberGivesAWholeMessage)
{
    Database& db = station(QStringLiteral("A"));
    try {
        db.exec(
            QStringLiteral("do 'begin raise exception ''relation with OID 1 does not exist'' "
                           "using errcode = ''42P01''; end'"));
        FAIL() << "the error was not raised";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::TableMissing);
        EXPECT_EQ(e.message(), QStringLiteral("Tabulka neexistuje."));
    }
    try {
        db.exec(QStringLiteral("select * from Chybi"));
        FAIL() << "the error was not raised";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tabulka Chybi neexistuje."));
    }
}

TEST_F(Server, ExclusiveUseWaitsForEveryOtherStationAndKeepsThemOut)
{
    Database& a = station(QStringLiteral("A"));
    const QString inUse = QStringLiteral("Databáze %1 je právě používána").arg(display());
    {
        Database& b = station(QStringLiteral("B"));
        try {
            ExclusiveUse ex(a, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-1"), 1});
            FAIL() << "exclusive use while another station has the database open";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), EngineErrorCode::DatabaseInUse);
            EXPECT_EQ(e.message(), inUse);
        }
        b.close();
    }
    {
        ExclusiveUse ex(a, LockOwner{QStringLiteral("Správce"), QStringLiteral("ST-1"), 1});
        Database late(QStringLiteral("C"));
        late.setServer(testServer(), m_schema);
        try {
            late.open();
            FAIL() << "a station opened the database during exclusive use";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), EngineErrorCode::DatabaseInUse);
            EXPECT_EQ(e.message(), inUse);
        }
        EXPECT_FALSE(late.isOpen());
    }
    Database& after = station(QStringLiteral("D"), false);
    EXPECT_TRUE(after.isOpen());
    RecordLocks locks(after, LockOwner{QStringLiteral("Karel"), QStringLiteral("ST-2"), 2});
    EXPECT_TRUE(locks.tryAcquire(QStringLiteral("CPOKL"), QStringLiteral("1")));
}

// A station whose connection ended leaves its lock rows behind; the server
// tells they are dead, and they are cleared or taken over.
TEST_F(Server, LocksOfAStationThatIsGoneAreFoundDead)
{
    Database& a = station(QStringLiteral("A"));
    auto b = std::make_unique<Database>(QStringLiteral("B"));
    b->setServer(testServer(), m_schema);
    b->open();
    const std::int64_t bKey = b->serverSessionKey();
    EXPECT_NE(bKey, 0);
    EXPECT_TRUE(a.serverSessionAlive(bKey));
    {
        RecordLocks bLocks(*b, LockOwner{QStringLiteral("Karel"), QStringLiteral("ST-2"), 2});
        bLocks.acquire(QStringLiteral("CPOKL"), QStringLiteral("1"));
        bLocks.acquire(QStringLiteral("CPOKL"), QStringLiteral("2"));
        b->close();  // the station is gone; its rows stay
    }
    RecordLocks aLocks(a, LockOwner{QStringLiteral("Jana"), QStringLiteral("ST-1"), 1});
    std::int64_t cleared = 0;
    for (int i = 0; i < 100 && cleared == 0; ++i) {
        cleared = RecordLocks::clearDeadHolders(a);
        if (cleared == 0)
            QThread::msleep(50);
    }
    EXPECT_EQ(cleared, 2);
    EXPECT_FALSE(a.serverSessionAlive(bKey));
    EXPECT_TRUE(aLocks.locks().empty());
    EXPECT_EQ(RecordLocks::clearDeadHolders(a), 0);
}

// The one SQL of the layer in the server's spelling: names without case,
// parameters of every form, literals and casts left as they are.
TEST_F(Server, OneSqlForBothEnginesReadsTheSame)
{
    Database& db = station(QStringLiteral("A"));
    db.createTable(firmyDef());
    db.exec(QStringLiteral("insert into LFIRMY (KLIC, nazev, \"Datum\", Castka) values (?, ?, ?, ?)"),
            {1, QStringLiteral("Kde je ? a :x"), QDate(2026, 12, 13), 12.5});
    auto st =
        db.prepare(QStringLiteral("select Nazev, Datum, Castka, Klic, '?' || :tail, 2::int8 from lfirmy"
                                  " where Klic = :klic and Nazev = :nazev -- ? v poznámce"));
    st.bind(QStringLiteral(":klic"), 1).bind(QStringLiteral(":nazev"), QStringLiteral("Kde je ? a :x"));
    st.bind(QStringLiteral(":tail"), QStringLiteral("!"));
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), QStringLiteral("Kde je ? a :x"));
    EXPECT_EQ(st.kind(1), driver::ValueKind::Text);
    EXPECT_EQ(st.date(1), QDate(2026, 12, 13));
    EXPECT_EQ(st.kind(2), driver::ValueKind::Real);
    EXPECT_DOUBLE_EQ(st.real(2), 12.5);
    EXPECT_EQ(st.kind(3), driver::ValueKind::Integer);
    EXPECT_EQ(st.text(4), QStringLiteral("?!"));
    EXPECT_EQ(st.int64(5), 2);
    EXPECT_EQ(st.columnIndex(QStringLiteral("NAZEV")), 0);
    EXPECT_FALSE(st.next());
    // A record inserted through the layer has its row identity.
    db.exec(QStringLiteral("insert into Lfirmy(Klic) values (2)"));
    EXPECT_EQ(db.lastInsertRowId(), db.scalar(QStringLiteral("select rowid from Lfirmy where Klic = 2")).toLongLong());
    // NULL orders before every value, as on SQLite, however the order is written.
    db.exec(QStringLiteral("insert into Lfirmy(Klic, Nazev) values (3, 'Alfa')"));
    auto keys = [&](const QString& sql) {
        QList<int> out;
        auto q = db.prepare(sql);
        while (q.next())
            out << q.integer(0);
        return out;
    };
    EXPECT_EQ(keys(QStringLiteral("select Klic from Lfirmy order by Nazev")), (QList<int>{2, 3, 1}));
    EXPECT_EQ(keys(QStringLiteral("select Klic from Lfirmy order by Nazev desc, Klic limit 3")), (QList<int>{1, 3, 2}));
    EXPECT_EQ(keys(QStringLiteral("select Klic from (select Klic, Nazev from Lfirmy order by Nazev asc limit 2) x"
                                  " order by Klic desc")),
              (QList<int>{3, 2}));
    EXPECT_EQ(keys(QStringLiteral("select Klic from Lfirmy order by Nazev nulls last")), (QList<int>{3, 1, 2}));
    EXPECT_EQ(
        keys(QStringLiteral("select count(*) over (order by Nazev rows between unbounded preceding and current row)"
                            " from Lfirmy order by 1")),
        (QList<int>{1, 2, 3}));
}

// A bound double comes back as the same double, whatever its size, and a
// negative zero as zero; in a number context the text sent reads as the
// value's seventeen digits.
TEST_F(Server, BoundDoublesComeBackExactly)
{
    Database& db = station(QStringLiteral("A"));
    db.exec(QStringLiteral("create table Cisla (n integer, x double precision)"));
    const double values[] = {0.1,
                             1.0 / 3,
                             0.285,
                             99999999.99,
                             -1234.5,
                             3.6175918579101562,  // halfway between two texts of seventeen digits
                             1e-300,
                             5e-324,
                             1.7976931348623157e308,
                             123456789012345678.0,
                             -0.0};
    int n = 0;
    for (const double value : values)
        db.exec(QStringLiteral("insert into Cisla (n, x) values (?, ?)"), {++n, value});
    auto st = db.prepare(QStringLiteral("select x, x::text from Cisla order by n"));
    for (const double value : values) {
        SCOPED_TRACE(QByteArray::number(value, 'g', 17).toStdString());
        ASSERT_TRUE(st.next());
        const double back = st.real(0);
        EXPECT_EQ(std::memcmp(&back, value == 0 ? &kZero : &value, sizeof back), 0);
    }
    auto numeric = db.prepare(QStringLiteral("select cast(? as numeric)::text"));
    numeric.bind(1, 0.285);
    ASSERT_TRUE(numeric.next());
    EXPECT_EQ(numeric.text(0), QStringLiteral("0.28499999999999998"));
}

// A connection keeps the tables it has found, and what it keeps stays true:
// its own changes show at once (a unit of work undone too), a table another
// station makes is found at once, and a table another station drops fails
// the statements using it as missing and is forgotten with that; made again,
// it is found and read, by the statements kept too. The temporary tables of
// the work database and the schema's tables are found each on their own side.
TEST_F(Server, TablesFoundFollowOwnAndOtherStationsChanges)
{
    Database& a = station(QStringLiteral("A"));
    Database& b = station(QStringLiteral("B"));
    const QString name = QStringLiteral("Lagendy");
    const QString read = QStringLiteral("select Nazev from Lagendy where Kod = ?");
    EXPECT_TRUE(a.findTable(name).isEmpty());
    b.createTable(agendyDef());
    b.exec(QStringLiteral("insert into Lagendy values (1, 'Pokladna')"));
    EXPECT_EQ(a.requireTable(QStringLiteral("LAGENDY.DB")), name);
    EXPECT_EQ(a.scalar(read, {1}).toString(), QStringLiteral("Pokladna"));

    b.dropTable(name);
    EXPECT_EQ(a.findTable(name), name) << "kept while no statement of A met the change";
    try {
        a.scalar(read, {1});
        FAIL() << "a dropped table was read";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::TableMissing);
        EXPECT_EQ(e.table(), name);
    }
    EXPECT_TRUE(a.findTable(name).isEmpty());

    b.createTable(agendyDef());
    b.exec(QStringLiteral("insert into Lagendy values (2, 'Banka'), (3, 'Pošta')"));
    EXPECT_EQ(a.findTable(QStringLiteral("lagendy")), name);
    EXPECT_EQ(a.scalar(read, {2}).toString(), QStringLiteral("Banka"));
    EXPECT_EQ(a.rowCount(name), 2);

    // A's own statements.
    a.exec(QStringLiteral("drop table Lagendy"));
    EXPECT_TRUE(a.findTable(name).isEmpty());
    a.exec(QStringLiteral("create table LAGENDY as select 7 as Kod, 'nová' as Nazev"));
    EXPECT_EQ(a.findTable(name), name) << "spelled as the catalogue keeps it";
    const QString readNew = QStringLiteral("select Nazev from Lagendy where Kod = 7");  // of the new shape
    EXPECT_EQ(a.scalar(readNew).toString(), QStringLiteral("nová"));
    {
        auto tx = a.begin();
        a.createTable(firmyDef());
        EXPECT_EQ(a.findTable(QStringLiteral("LFIRMY")), QStringLiteral("Lfirmy"));
    }  // undone
    EXPECT_TRUE(a.findTable(QStringLiteral("Lfirmy")).isEmpty());
    EXPECT_TRUE(b.findTable(QStringLiteral("Lfirmy")).isEmpty());

    // The work database: its temporary tables, never the schema's, and the
    // schema's table of the same name stays found and read on its side.
    WorkDatabase work(a);
    Database& w = work.database();
    EXPECT_TRUE(w.findTable(name).isEmpty());
    w.createTable(agendyDef());
    w.createTable(unkeyedDef());
    w.exec(QStringLiteral("insert into Lagendy values (9, 'pracovní'), (10, 'pracovní')"));
    EXPECT_EQ(w.findTable(name), name);
    EXPECT_EQ(w.findTable(QStringLiteral("Ltexty")), QStringLiteral("Ltexty"));
    EXPECT_TRUE(a.findTable(QStringLiteral("Ltexty")).isEmpty());
    EXPECT_EQ(w.rowCount(name), 2);
    EXPECT_EQ(a.rowCount(name), 1);
    EXPECT_EQ(a.scalar(readNew).toString(), QStringLiteral("nová"));
    w.dropTable(name);
    EXPECT_TRUE(w.findTable(name).isEmpty());
    EXPECT_EQ(a.findTable(name), name);
    EXPECT_EQ(a.rowCount(name), 1);
}

// What typical work asks of the server: the definition of a table read again
// is one request, and the statements ended when a table is dropped go to the
// server together (one by one that would be a request each). A long run of
// ever new statement texts keeps a bounded number of them on the server.
TEST_F(Server, TableDefinitionsAndEndedStatementsCostFewRequests)
{
    Database& db = station(QStringLiteral("A"));
    db.createTable(firmyDef());
    const TableDef first = db.tableDef(QStringLiteral("Lfirmy"));
    ServerRequestCount before = serverRequestCount();
    const TableDef again = db.tableDef(QStringLiteral("LFIRMY.DB"));
    EXPECT_EQ(serverRequestCount().roundTrips - before.roundTrips, 0) << "kept while nothing changed";
    ASSERT_EQ(again.fields.size(), 4u);
    EXPECT_EQ(again.fields[3].name, QStringLiteral("Castka"));
    EXPECT_EQ(again.indexes.size(), first.indexes.size());
    // A change of the catalogue, and a unit of work undone, read it again.
    db.setLanguageDriver(QStringLiteral("Lfirmy"), QStringLiteral("ascii"));
    EXPECT_EQ(db.tableDef(QStringLiteral("Lfirmy")).langDriver, QStringLiteral("ascii"));
    {
        auto tx = db.begin();
        db.setLanguageDriver(QStringLiteral("Lfirmy"), QStringLiteral("czech"));
        EXPECT_EQ(db.tableDef(QStringLiteral("Lfirmy")).langDriver, QStringLiteral("czech"));
    }
    before = serverRequestCount();
    EXPECT_EQ(db.tableDef(QStringLiteral("Lfirmy")).langDriver, QStringLiteral("ascii"));
    // The table looked up again (after a rollback, with whether the
    // catalogue is there) and the definition.
    EXPECT_LE(serverRequestCount().roundTrips - before.roundTrips, 3);

    auto kept = [&db] {
        // Not naming the table itself: this statement is one of them too.
        return db
            .scalar(QStringLiteral("select count(*) from pg_prepared_statements where statement like"
                                   " '%' || 'lfirm' || 'y%'"))
            .toLongLong();
    };
    for (int i = 0; i < 64; ++i)
        db.scalar(QStringLiteral("select count(*) + %1 from Lfirmy").arg(i));
    EXPECT_GE(kept(), 64);
    before = serverRequestCount();
    db.dropTable(QStringLiteral("Lfirmy"));
    EXPECT_LE(serverRequestCount().roundTrips - before.roundTrips, 16);
    EXPECT_EQ(kept(), 0);

    db.createTable(firmyDef());
    for (int i = 0; i < 400; ++i)
        db.scalar(QStringLiteral("select %1 from Lfirmy").arg(i));
    EXPECT_LE(kept(), 256 + 32);
}

// A statement new to the connection is prepared together with its first
// run (or its description) in one round trip; inside a unit of work its
// preparation goes out with its rows without waiting. A preparation that
// failed raises its error from that run, or from the commit, and the
// statement is prepared again when it runs next.
TEST_F(Server, NewStatementIsPreparedWithItsFirstRunInOneRoundTrip)
{
    Database& db = station(QStringLiteral("A"));
    db.createTable(firmyDef());
    const auto trips = [](const ServerRequestCount& since) {
        return serverRequestCount().roundTrips - since.roundTrips;
    };
    const QString count = QStringLiteral("select count(*) from Lfirmy where Klic > ?");
    ServerRequestCount before = serverRequestCount();
    EXPECT_EQ(db.scalar(count, {0}).toInt(), 0);
    EXPECT_EQ(trips(before), 1);
    EXPECT_EQ(serverRequestCount().requests - before.requests, 2) << "prepared and run";
    before = serverRequestCount();
    EXPECT_EQ(db.scalar(count, {-1}).toInt(), 0);
    EXPECT_EQ(trips(before), 1);
    EXPECT_EQ(serverRequestCount().requests - before.requests, 1) << "kept: run only";
    {
        // Columns asked for before the first row.
        Statement st = db.prepare(QStringLiteral("select Klic, Nazev from Lfirmy order by Klic"));
        before = serverRequestCount();
        EXPECT_EQ(st.columnCount(), 2);
        EXPECT_EQ(st.columnName(1).toLower(), QStringLiteral("nazev"));
        EXPECT_EQ(trips(before), 1);
        EXPECT_FALSE(st.next());
        EXPECT_EQ(trips(before), 2);
    }

    // A table missing at the first run: the error names it as written, and
    // the same statement runs once the table is there.
    const QString payments = QStringLiteral("select count(*) from Lplatby");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db.scalar(payments);
            FAIL() << "a statement on a missing table ran";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), EngineErrorCode::TableMissing);
            EXPECT_EQ(e.message(), QStringLiteral("Tabulka Lplatby neexistuje."));
        }
    }
    db.exec(QStringLiteral("create table Lplatby (Kod integer)"));
    EXPECT_EQ(db.scalar(payments).toInt(), 0);

    // Queued in a unit of work: no wait until the commit, and the rows of
    // the inserts held for a multi-row insert reach the server before the
    // statement queued after them.
    const QString insert = QStringLiteral("insert into Lplatby (Kod) values (?)");
    const QString update = QStringLiteral("update Lchyby set Kod = Kod + ?");
    {
        auto tx = db.begin();
        before = serverRequestCount();
        for (int kod = 1; kod <= 3; ++kod)
            db.queue(insert, {kod});
        db.queue(QStringLiteral("update Lplatby set Kod = Kod * ?"), {10});
        EXPECT_EQ(trips(before), 0);
        tx.commit();
        EXPECT_LE(trips(before), 2);
    }
    EXPECT_EQ(db.scalar(QStringLiteral("select sum(Kod) from Lplatby")).toInt(), 60);
    // A queued statement whose preparation fails fails the unit of work ...
    {
        auto tx = db.begin();
        db.queue(insert, {4});
        db.queue(update, {1});
        try {
            tx.commit();
            FAIL() << "a unit of work with a statement on a missing table was committed";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), EngineErrorCode::TableMissing);
            EXPECT_EQ(e.message(), QStringLiteral("Tabulka Lchyby neexistuje."));
        }
    }
    EXPECT_EQ(db.rowCount(QStringLiteral("Lplatby")), 3);
    // ... and is prepared again with its next run.
    db.exec(QStringLiteral("create table Lchyby (Kod integer)"));
    db.exec(QStringLiteral("insert into Lchyby values (5)"));
    {
        auto tx = db.begin();
        db.queue(update, {1});
        db.queue(insert, {4});
        tx.commit();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("select Kod from Lchyby")).toInt(), 6);
    EXPECT_EQ(db.rowCount(QStringLiteral("Lplatby")), 4);
}

// A table dropped and made anew, or changed, by a plain statement (not
// dropTable()) or by another station: the statements kept that name it read
// the table as it is now. The server refuses a prepared statement whose
// table's rows changed their shape.
TEST_F(Server, StatementsFollowTablesChangedByPlainStatements)
{
    Database& a = station(QStringLiteral("A"));
    Database& b = station(QStringLiteral("B"));
    a.exec(QStringLiteral("create table Lagendy (Kod integer, Nazev text)"));
    a.exec(QStringLiteral("insert into Lagendy values (1, 'Pokladna')"));
    const QString all = QStringLiteral("select * from Lagendy where Kod = ?");
    auto columnsOf = [&](Database& db, int kod) {
        Statement st = db.prepare(all);
        st.bind(1, kod);
        EXPECT_TRUE(st.next()) << kod;
        QStringList values;
        for (int c = 0; c < st.columnCount(); ++c)
            values << st.value(c).toString();
        return values;
    };
    EXPECT_EQ(columnsOf(a, 1), (QStringList{QStringLiteral("1"), QStringLiteral("Pokladna")}));

    // Own statements, outside and inside a unit of work.
    a.exec(QStringLiteral("drop table Lagendy"));
    a.exec(QStringLiteral("create table Lagendy (Kod integer, Nazev text, Pozn text)"));
    a.exec(QStringLiteral("insert into Lagendy values (2, 'Banka', 'nová')"));
    EXPECT_EQ(columnsOf(a, 2), (QStringList{QStringLiteral("2"), QStringLiteral("Banka"), QStringLiteral("nová")}));
    {
        auto tx = a.begin();
        a.exec(QStringLiteral("alter table Lagendy add column Poradi integer"));
        a.exec(QStringLiteral("update Lagendy set Poradi = 5"));
        EXPECT_EQ(columnsOf(a, 2).size(), 4);
        tx.commit();
    }
    {
        auto tx = a.begin();
        a.exec(QStringLiteral("alter table Lagendy drop column Pozn"));
        EXPECT_EQ(columnsOf(a, 2), (QStringList{QStringLiteral("2"), QStringLiteral("Banka"), QStringLiteral("5")}));
    }  // undone: the column is back
    EXPECT_EQ(columnsOf(a, 2).size(), 4);

    // Another station: outside a unit of work the statement is prepared
    // anew at once; inside one the unit fails and the next one reads.
    b.exec(QStringLiteral("drop table Lagendy"));
    b.exec(QStringLiteral("create table Lagendy (Kod integer, Nazev text)"));
    b.exec(QStringLiteral("insert into Lagendy values (3, 'Pošta')"));
    EXPECT_EQ(columnsOf(a, 3), (QStringList{QStringLiteral("3"), QStringLiteral("Pošta")}));
    b.exec(QStringLiteral("alter table Lagendy add column Pozn text"));
    try {
        auto tx = a.begin();
        columnsOf(a, 3);
        FAIL() << "a statement of the old shape was read in a unit of work";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::InvalidStatement) << e.message().toStdString();
    }
    {
        auto tx = a.begin();
        EXPECT_EQ(columnsOf(a, 3), (QStringList{QStringLiteral("3"), QStringLiteral("Pošta"), QString()}));
        tx.commit();
    }
}

// The words of a statement that ran are looked up in one request, and the
// same words again in none, until the connection's tables may have changed.
TEST_F(Server, WordsOfAStatementCostOneRequestOnce)
{
    Database& a = station(QStringLiteral("A"));
    Database& b = station(QStringLiteral("B"));
    a.createTable(agendyDef());
    a.createTable(firmyDef());
    const QStringList words = {QStringLiteral("select"),  QStringLiteral("Nazev"), QStringLiteral("from"),
                               QStringLiteral("LAGENDY"), QStringLiteral("join"),  QStringLiteral("lfirmy"),
                               QStringLiteral("on"),      QStringLiteral("Klic"),  QStringLiteral("Kod")};
    const QStringList expected = {
        QString(), QString(), QString(), QStringLiteral("Lagendy"), QString(), QStringLiteral("Lfirmy"),
        QString(), QString(), QString()};
    a.tableNames();  // the catalogue is known
    ServerRequestCount before = serverRequestCount();
    EXPECT_EQ(a.findStatementTables(words), expected);
    // The table looked up again (after a rollback, with whether the
    // catalogue is there) and the definition.
    EXPECT_LE(serverRequestCount().roundTrips - before.roundTrips, 3);
    before = serverRequestCount();
    EXPECT_EQ(a.findStatementTables(words), expected);
    EXPECT_EQ(serverRequestCount().roundTrips - before.roundTrips, 0);

    // Another station's new table: the words of a statement naming it are
    // asked for (a statement that ran before did not name it as a table).
    b.createTable(unkeyedDef());
    EXPECT_EQ(a.findTable(QStringLiteral("Ltexty")), QStringLiteral("Ltexty"));
    QStringList withTexts = words;
    withTexts << QStringLiteral("ltexty");
    QStringList expectedWithTexts = expected;
    expectedWithTexts << QStringLiteral("Ltexty");
    EXPECT_EQ(a.findStatementTables(withTexts), expectedWithTexts);

    // Own drop and a unit undone forget the answers.
    a.dropTable(QStringLiteral("Lfirmy"));
    QStringList withoutFirmy = expected;
    withoutFirmy[5].clear();
    EXPECT_EQ(a.findStatementTables(words), withoutFirmy);
    {
        auto tx = a.begin();
        a.createTable(firmyDef());
        EXPECT_EQ(a.findStatementTables(words), expected);
    }
    EXPECT_EQ(a.findStatementTables(words), withoutFirmy);

    // The work database's side keeps its own answers.
    WorkDatabase work(a);
    Database& w = work.database();
    w.createTable(firmyDef());
    QStringList onlyFirmy(words.size());
    onlyFirmy[5] = QStringLiteral("Lfirmy");
    EXPECT_EQ(w.findStatementTables(words), onlyFirmy);
    EXPECT_EQ(a.findStatementTables(words), withoutFirmy);
}

}  // namespace
}  // namespace pelorn::db::test
