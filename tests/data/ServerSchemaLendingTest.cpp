// The test company's shared part on the server is one schema lent to one
// test after another, its connection kept open between them: each test must
// still find the schema and the connection as the first test found them.

#include "data/DataTestSupport.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::data::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Checks the lending by playing two tests in a row inside one body: borrow a schema under a key,
// open it, change something, hand back the connection and then the schema, and borrow again under
// the same key. The second loan is then judged by its schema name, its server session and its
// rows. The tests differ in what the first borrower leaves behind: changed rows, a changed
// connection or a changed table.
class ServerSchemaLending : public ::testing::Test {
protected:
    // A failure or skip raised here keeps the test body from running, so no test tries to connect
    // without a server. A variable set to nothing counts as not set.
    void SetUp() override
    {
        if (qEnvironmentVariable("PELORN_TEST_PG").isEmpty()) {
            if (qEnvironmentVariable("CI") == "true"_L1)
                FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
            GTEST_SKIP() << "PELORN_TEST_PG is not set";
        }
    }

    // A schema of one table of two rows; Key keeps the suites' schemas apart.
    static QString Lend(const QString& key)
    {
        // The table has to be created before the inserts, since requireTable looks it up. These
        // two rows are what Rows must show on a new loan: 1=Jedna,2=Dvě.
        return LendServerSchema(u"lending-test-"_s + key, [](db::Database& database) {
            db::TableDescBuilder b;
            b.NewTableDesc(u"Polozky.DB"_s, 2048);
            b.AddFieldDesc(u"Klic"_s, db::FieldType::Int32);
            b.AddFieldDesc(u"Nazev"_s, db::FieldType::String, 20);
            b.AddPrimaryKey({u"Klic"_s});
            database.createTable(b.Finish());
            for (const auto& [klic, nazev] : {std::pair{1, u"Jedna"_s}, std::pair{2, u"Dvě"_s}})
                database.exec(db::SqlBuilder::insert(database.requireTable(u"Polozky.DB"_s), {u"Klic"_s, u"Nazev"_s},
                                                     {klic, nazev}));
        });
    }
    static std::unique_ptr<db::Database> Open(const QString& schema)
    {
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        return OpenServerDatabase(u"PelornLending"_s, schema, options);
    }
    // Reads the whole table as one string, ordered by Klic so that the result does not depend on
    // where the rows are stored. An empty table would give SQL null and so an empty string.
    static QString Rows(db::Database& database)
    {
        return database
            .scalar(u"select string_agg(\"Klic\" || '=' || \"Nazev\", ',' order by \"Klic\") from "_s +
                    db::quoteIdentifier(database.requireTable(u"Polozky.DB"_s)))
            .toString();
    }
};

TEST_F(ServerSchemaLending, NextTestGetsTheBuiltRowsOverTheKeptConnection)
{
    const QString schema = Lend(u"rows"_s);
    ASSERT_FALSE(schema.isEmpty());
    auto database = Open(schema);
    // Read before the database object is given away: the same number after the second loan shows
    // that the kept session came back.
    const std::int64_t session = database->serverSessionKey();
    const QString table = db::quoteIdentifier(database->requireTable(u"Polozky.DB"_s));
    // One update, one delete and one insert, so that restoring must handle a changed, a missing
    // and a surplus row.
    database->exec(u"update "_s + table + u" set \"Nazev\" = 'Změněno' where \"Klic\" = 1"_s);
    database->exec(u"delete from "_s + table + u" where \"Klic\" = 2"_s);
    database->exec(u"insert into "_s + table + u" values (3, 'Tři')"_s);
    // Shows that the changes arrived; without it the last check could pass because nothing had
    // changed.
    EXPECT_EQ(Rows(*database), u"1=Změněno,3=Tři"_s);
    KeepServerDatabase(std::move(database));
    ReleaseServerSchema(schema);

    ASSERT_EQ(Lend(u"rows"_s), schema);
    database = Open(schema);
    EXPECT_EQ(database->serverSessionKey(), session);
    EXPECT_EQ(Rows(*database), u"1=Jedna,2=Dvě"_s);
    KeepServerDatabase(std::move(database));
    ReleaseServerSchema(schema);
}

// What a test leaves on its connection that the next one must not find: the
// connection is closed instead of kept, and the next test gets a new one.
TEST_F(ServerSchemaLending, ConnectionLeftChangedIsNotHandedOn)
{
    const struct {
        const char* left;
        std::function<void(db::Database&)> change;
    } cases[] = {
        {"an open transaction", [](db::Database& d) { d.connection().execScript(u"begin"_s); }},
        {"a temporary table",
         [](db::Database& d) { d.connection().execScript(u"create temporary table t (a int)"_s); }},
        {"an advisory lock", [](db::Database& d) { d.connection().execScript(u"select pg_advisory_lock(7, 7)"_s); }},
        {"a setting", [](db::Database& d) { d.connection().execScript(u"set lock_timeout = 1234"_s); }},
        {"a listened channel", [](db::Database& d) { d.connection().execScript(u"listen pelorn_lending"_s); }},
        {"the connection closed", [](db::Database& d) { d.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        const QString schema = Lend(u"left"_s);
        ASSERT_FALSE(schema.isEmpty());
        auto database = Open(schema);
        const std::int64_t session = database->serverSessionKey();
        c.change(*database);
        KeepServerDatabase(std::move(database));
        ReleaseServerSchema(schema);

        ASSERT_EQ(Lend(u"left"_s), schema);
        database = Open(schema);
        EXPECT_NE(database->serverSessionKey(), session);
        // In pg_locks the second number of a two-number advisory lock stands in objid, here 7. The
        // pid condition counts the locks of this session only.
        EXPECT_EQ(database
                      ->scalar(u"select count(*) from pg_locks where pid = pg_backend_pid()"
                               u" and locktype = 'advisory' and objid = 7"_s)
                      .toInt(),
                  0);
        // The server prints a timeout of 1234 milliseconds as 1234ms, so this is the text a
        // leftover setting would give.
        EXPECT_NE(database->scalar(u"select current_setting('lock_timeout')"_s).toString(), u"1234ms"_s);
        EXPECT_EQ(Rows(*database), u"1=Jedna,2=Dvě"_s);
        KeepServerDatabase(std::move(database));
        ReleaseServerSchema(schema);
    }
}

// A test that changed the schema's tables gets it dropped: the next test
// gets a schema built anew, under another name.
TEST_F(ServerSchemaLending, SchemaWithChangedTablesIsBuiltAgain)
{
    const QString schema = Lend(u"ddl"_s);
    ASSERT_FALSE(schema.isEmpty());
    auto database = Open(schema);
    // The rows stay as built, so only the table's structure tells that the schema was changed.
    database->exec(u"alter table "_s + db::quoteIdentifier(database->requireTable(u"Polozky.DB"_s)) +
                   u" add column navic int"_s);
    KeepServerDatabase(std::move(database));
    ReleaseServerSchema(schema);

    const QString next = Lend(u"ddl"_s);
    ASSERT_FALSE(next.isEmpty());
    EXPECT_NE(next, schema);
    database = Open(next);
    // pg_namespace lists the schemas of the connected database; a count of 0 shows that the old
    // one was dropped and not merely set aside.
    EXPECT_EQ(database->scalar(u"select count(*) from pg_namespace where nspname = ?"_s, {schema}).toInt(), 0);
    EXPECT_EQ(database
                  ->scalar(u"select count(*) from information_schema.columns where table_schema = ?"
                           u" and column_name = 'navic'"_s,
                           {next})
                  .toInt(),
              0);
    EXPECT_EQ(Rows(*database), u"1=Jedna,2=Dvě"_s);
    KeepServerDatabase(std::move(database));
    ReleaseServerSchema(next);
}

}  // namespace
}  // namespace pelorn::data::test
