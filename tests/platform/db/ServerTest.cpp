// What only a server database does: its connection settings, the unit of
// work a failed statement ends, exclusive use across stations and the SQL
// the driver turns into the server's spelling.
#include "DbTestSupport.h"

#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QThread>

namespace pelorn::db::test {
namespace {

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
        Database admin(QStringLiteral("admin"));
        admin.setServer(testServer(), QStringLiteral("public"));
        admin.open();
        admin.exec(QStringLiteral("drop schema if exists ") + quoteIdentifier(m_schema) + QStringLiteral(" cascade"));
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
        db.exec(QStringLiteral("do 'begin raise exception ''relation with OID 1 does not exist'' "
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
    auto st = db.prepare(QStringLiteral("select Nazev, Datum, Castka, Klic, '?' || :tail, 2::int8 from lfirmy"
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
    EXPECT_EQ(keys(QStringLiteral("select count(*) over (order by Nazev rows between unbounded preceding and current row)"
                                  " from Lfirmy order by 1")),
              (QList<int>{1, 2, 3}));
}

}  // namespace
}  // namespace pelorn::db::test
