#pragma once

#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelorn::db::test {

// Drops a test schema on the test server (with everything in it) through
// one connection the process keeps: a connection costs the server a
// process of its own, so every test's own would cost each test that.
void dropTestSchema(const QString& schema);

// A fresh temporary folder per test with helpers to open databases in it.
class DbTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    const QString& folder() const { return m_folder; }
    // Opens (creating) a database file in the test folder; the fixture owns it.
    Database& openDb(const QString& fileName, const QString& name = {});

    QTemporaryDir m_dir;
    QString m_folder = m_dir.path();
    std::vector<std::unique_ptr<Database>> m_dbs;
};

// The engines the layer runs on. Tests that are not about database files run
// on both: SQLite files in the test folder, and PostgreSQL schemas on the
// server named by the environment variable PELORN_TEST_PG (a libpq
// connection string). Without the variable the server runs are skipped,
// except in CI (CI=true), where they fail.
enum class Engine { Sqlite, Postgres };
std::string engineName(const ::testing::TestParamInfo<Engine>& info);
// The test server's connection string; empty when none is configured.
QString testServer();

class EngineTest : public DbTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool server() const { return GetParam() == Engine::Postgres; }
    // Opens (creating) a database: a file in the test folder, or a schema of
    // its own on the test server (dropped when the test ends). The same name
    // opened twice reaches the same database.
    Database& openDb(const QString& fileName, const QString& name = {});
    // Points `db` at the database openDb(fileName) opens, without opening it.
    void place(Database& db, const QString& fileName);
    QString schemaOf(const QString& fileName) const;

    QStringList m_schemas;
};

#define PELORN_BOTH_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName)

// Small definitions shaped like the program's tables.
TableDef agendyDef();   // "Lagendy.DB": Kod int32 key, Nazev string 30, ixNazev case-insensitive
TableDef firmyDef();    // "Lfirmy.DB": Klic int32 key, Nazev string 40 (ixNazev too), Datum date, Castka money
TableDef unkeyedDef();  // "Ltexty.DB": no index at all
std::vector<TableDef> unitDefs();  // the three above in order

}  // namespace pelorn::db::test
