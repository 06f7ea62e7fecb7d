/*
 * Gives tests databases on either engine and clears the server ones away afterwards. Each openDb
 * configures a Database, opens it and moves it into m_dbs, returning a reference that holds until
 * the fixture lets go of it. On the server, schemaOf derives the schema from the running test,
 * openDb notes it in m_schemas, and TearDown closes the databases before dropping what was noted.
 * The functions at the end build the table definitions.
 */
#include "DbTestSupport.h"

#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/SqlBuilder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace pelorn::db::test {

void dropTestSchema(const QString& schema)
{
    // In a session of its own, so that it is none of the tests' databases;
    // both live as long as the process (the server ends the connection then).
    static Session* const session = new Session;
    static Database* const admin = new Database(QStringLiteral("admin"), session);
    const QString sql = QStringLiteral("drop schema if exists ") + quoteIdentifier(schema) + QStringLiteral(" cascade");
    try {
        if (!admin->isOpen()) {
            admin->setServer(testServer(), QStringLiteral("public"));
            admin->open();
        }
        admin->exec(sql);
    } catch (const EngineError&) {
        // A connection the server ended meanwhile: once more on a new one.
        admin->close();
        // Every EngineError lands here, a failed first open included; an error from this second
        // attempt reaches the caller.
        admin->setServer(testServer(), QStringLiteral("public"));
        admin->open();
        // Because of "if exists", repeating the statement does no harm when the first attempt had
        // already dropped the schema.
        admin->exec(sql);
    }
}

Database& DbTest::openDb(const QString& fileName, const QString& name)
{
    auto db = std::make_unique<Database>(name.isEmpty() ? fileName : name);
    db->setPath(file(fileName));
    DatabaseOptions o;
    o.create = true;
    db->setOptions(o);
    db->open();
    m_dbs.push_back(std::move(db));
    // The vector holds pointers, so references handed out earlier stay valid when it grows.
    return *m_dbs.back();
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

QString testServer() { return qEnvironmentVariable("PELORN_TEST_PG"); }

void EngineTest::SetUp()
{
    if (!server())
        return;
    if (testServer().isEmpty()) {
        // Only the exact value "true" counts: with CI=1 the test is skipped, not failed.
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
        GTEST_SKIP() << "PELORN_TEST_PG is not set";
    }
}

QString EngineTest::schemaOf(const QString& fileName) const
{
    // One schema per test process, test and database name.
    QString base = QFileInfo(fileName).completeBaseName().toLower();
    base.replace(QRegularExpression(QStringLiteral("[^a-z0-9]")), QStringLiteral("_"));
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised test is named like "Reads/Postgres"; the part before the slash is kept,
    // giving "reads".
    const QString test = QString::fromLatin1(info ? info->name() : "t").section(QLatin1Char('/'), 0, 0).toLower();
    // For process 4711, test Reads and file "Pelorn-S.db" this gives "t4711_reads_pelorn_s". The
    // cuts keep the name within PostgreSQL's 63 bytes: even a ten-digit process id makes
    // 1+10+1+30+1+16 = 59.
    return QStringLiteral("t%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(test.left(30), base.left(16));
}

// Does not note the schema in m_schemas: TearDown drops it only if openDb was also called for that
// file name.
void EngineTest::place(Database& db, const QString& fileName)
{
    if (server())
        db.setServer(testServer(), schemaOf(fileName));
    else
        db.setPath(file(fileName));
}

Database& EngineTest::openDb(const QString& fileName, const QString& name)
{
    // Hides the base function rather than overriding it, so the call must be qualified or it would
    // recurse.
    if (!server())
        return DbTest::openDb(fileName, name);
    auto db = std::make_unique<Database>(name.isEmpty() ? fileName : name);
    place(*db, fileName);
    DatabaseOptions o;
    o.create = true;
    db->setOptions(o);
    db->open();
    // A second open of the same file name yields the same schema, which is listed once.
    if (!m_schemas.contains(db->serverSchema()))
        m_schemas << db->serverSchema();
    m_dbs.push_back(std::move(db));
    return *m_dbs.back();
}

void EngineTest::TearDown()
{
    // Connections go first, since locks they still held would make the drop wait.
    m_dbs.clear();
    // TearDown also runs after SetUp skipped or failed; the list is empty then and no server is
    // contacted.
    if (!server() || m_schemas.isEmpty())
        return;
    for (const QString& schema : m_schemas)
        dropTestSchema(schema);
}

TableDef agendyDef()
{
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Lagendy.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Kod"), FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), FieldType::String, 30);
    b.AddPrimaryKey({QStringLiteral("Kod")});
    b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

TableDef firmyDef()
{
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Lfirmy.DB"), 4096);
    b.AddFieldDesc(QStringLiteral("Klic"), FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), FieldType::String, 40);
    b.AddFieldDesc(QStringLiteral("Datum"), FieldType::Date);
    b.AddFieldDesc(QStringLiteral("Castka"), FieldType::Money);
    b.AddPrimaryKey({QStringLiteral("Klic")});
    b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, ixMaintained);
    // Klic, being unique, settles the order of rows with equal Datum.
    b.AddIndexDesc(QStringLiteral("ixDatum"), {QStringLiteral("Datum"), QStringLiteral("Klic")},
                   ixDescending | ixMaintained);
    return b.Finish();
}

TableDef unkeyedDef()
{
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Ltexty.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Text"), FieldType::String, 80);
    b.AddFieldDesc(QStringLiteral("Pozn"), FieldType::BlobMemo, 40);
    return b.Finish();
}

std::vector<TableDef> unitDefs() { return {agendyDef(), firmyDef(), unkeyedDef()}; }

}  // namespace pelorn::db::test
