/*
 * Builds and tears down the databases the dataset tests run on, either a SQLite file or a schema
 * on a PostgreSQL server. The constructor points a Database at its place, lets it create what is
 * missing, opens it and adds the two tables, and the destructor closes it before the schema is
 * dropped. The name in m_schema ties these steps together: it is set when a server is configured,
 * used by place() for further connections, and tells the destructor whether there is something to
 * drop. The fixture's SetUp decides beforehand whether a server run can take place at all.
 */
#include "TestDb.h"

#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/SqlBuilder.h"

#include <QCoreApplication>

#include <atomic>

namespace pelorn::dataset::test {

std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

void PrintTo(Engine engine, std::ostream* os) { *os << (engine == Engine::Sqlite ? "Sqlite" : "Postgres"); }

QString testServer() { return qEnvironmentVariable("PELORN_TEST_PG"); }

void EngineTest::SetUp()
{
    // A SQLite run needs no server, so the variable matters to the PostgreSQL run alone.
    if (!server() || !testServer().isEmpty())
        return;
    if (qEnvironmentVariable("CI") == QLatin1String("true")) {
        // FAIL returns from SetUp, so the skip below is not reached and a CI run without a server
        // cannot pass unnoticed.
        FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
    }
    GTEST_SKIP() << "PELORN_TEST_PG is not set";
}

db::TableDef TestDb::firmyDef()
{
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Firmy.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 20);
    b.AddFieldDesc(QStringLiteral("Mesto"), db::FieldType::String, 20);
    b.AddFieldDesc(QStringLiteral("Pocet"), db::FieldType::Int16);
    b.AddFieldDesc(QStringLiteral("Castka"), db::FieldType::Money);
    b.AddFieldDesc(QStringLiteral("Datum"), db::FieldType::Date);
    b.AddFieldDesc(QStringLiteral("Aktivni"), db::FieldType::Bool);
    b.AddFieldDesc(QStringLiteral("Poznamka"), db::FieldType::BlobMemo, 20);
    b.AddPrimaryKey({QStringLiteral("Klic")});
    b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, db::ixMaintained | db::ixCaseInsensitive);
    b.AddIndexDesc(QStringLiteral("ixMesto"), {QStringLiteral("Mesto"), QStringLiteral("Nazev")}, db::ixMaintained);
    b.AddIndexDesc(QStringLiteral("ixPocet"), {QStringLiteral("Pocet")}, db::ixMaintained | db::ixDescending);
    return b.Finish();
}

db::TableDef TestDb::polozkyDef()
{
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Polozky.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Firma"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Radek"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 30);
    b.AddPrimaryKey({QStringLiteral("Firma"), QStringLiteral("Radek")});
    return b.Finish();
}

TestDb::TestDb(Engine engine) : m_engine(engine)
{
    m_db = std::make_unique<db::Database>(QStringLiteral("TEST"));
    if (m_engine == Engine::Postgres) {
        // Returning here leaves m_schema empty and the database closed, so the destructor has no
        // schema to drop.
        if (testServer().isEmpty())
            return;
        // One schema per process and object, so that parallel test runs
        // and the objects of one test never meet.
        static std::atomic<int> counter{0};
        // The second object of process 4711 gets dataset_4711_2. The counter is atomic, so objects
        // made on several threads still get different numbers.
        m_schema = QStringLiteral("dataset_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    }
    // The place and the create option must both be set before open(), because neither the file nor
    // the schema exists yet.
    place(*m_db);
    db::DatabaseOptions o;
    o.create = true;
    m_db->setOptions(o);
    m_db->open();
    m_db->createTable(firmyDef());
    m_db->createTable(polozkyDef());
}

namespace {

// Drops a test schema through one connection the process keeps: a
// connection costs the server a process of its own. In a session of its
// own, so that it is none of the tests' databases; both live as long as the
// process (the server ends the connection then).
void dropSchema(const QString& schema)
{
    static db::Session* const session = new db::Session;
    static db::Database* const admin = new db::Database(QStringLiteral("admin"), session);
    const QString sql =
        QStringLiteral("drop schema if exists ") + db::quoteIdentifier(schema) + QStringLiteral(" cascade");
    // The first failure may only mean a dead connection, so the drop is tried a second time. "if
    // exists" makes the repetition harmless when the first drop did succeed. An error of the
    // second try goes on to the caller.
    try {
        if (!admin->isOpen()) {
            admin->setServer(testServer(), QStringLiteral("public"));
            admin->open();
        }
        admin->exec(sql);
    } catch (const db::EngineError&) {
        // A connection the server ended meanwhile: once more on a new one.
        admin->close();
        admin->setServer(testServer(), QStringLiteral("public"));
        admin->open();
        admin->exec(sql);
    }
}

}  // namespace

TestDb::~TestDb()
{
    // The test's own connection is closed first, since a transaction still open on it would hold
    // locks that the drop has to wait for.
    m_db.reset();
    if (m_schema.isEmpty())
        return;
    try {
        // An exception leaving a destructor ends the program, so a failed drop is reported as a
        // test failure instead.
        dropSchema(m_schema);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the test schema stays on the server: " << e.what();
    }
}

void TestDb::place(db::Database& other) const
{
    if (m_engine == Engine::Postgres)
        other.setServer(testServer(), m_schema);
    else
        other.setPath(path());
}

std::unique_ptr<db::Database> TestDb::openSecond()
{
    auto second = std::make_unique<db::Database>(QStringLiteral("TEST2"));
    place(*second);
    second->open();
    return second;
}

void TestDb::addFirma(int klic, const QString& nazev, const QString& mesto, int pocet)
{
    // An empty name or town is stored as NULL, not as an empty string; addPolozka passes its text
    // on unchanged.
    m_db->exec(
        QStringLiteral("insert into Firmy (Klic, Nazev, Mesto, Pocet) values (?, ?, ?, ?)"),
        {klic, nazev.isEmpty() ? QVariant() : QVariant(nazev), mesto.isEmpty() ? QVariant() : QVariant(mesto), pocet});
}

void TestDb::addPolozka(int firma, int radek, const QString& text)
{
    m_db->exec(QStringLiteral("insert into Polozky (Firma, Radek, Text) values (?, ?, ?)"), {firma, radek, text});
}

}  // namespace pelorn::dataset::test
