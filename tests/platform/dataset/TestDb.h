#pragma once

#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pelorn::dataset::test {

// The engines the dataset layer runs on: a SQLite file in a temporary
// folder, and a schema of its own on the PostgreSQL server named by the
// environment variable PELORN_TEST_PG (a libpq connection string). Without
// the variable the server runs are skipped, except in CI (CI=true), where
// they fail.
enum class Engine { Sqlite, Postgres };
std::string engineName(const ::testing::TestParamInfo<Engine>& info);
// Names the engine in the messages of a failed test.
void PrintTo(Engine engine, std::ostream* os);
// The test server's connection string; empty when none is configured.
QString testServer();

// A test run on each engine; SetUp skips (or in CI fails) the server run
// when no server is configured. Derived fixtures call it first and stop
// when it skipped.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    bool server() const { return GetParam() == Engine::Postgres; }
    bool stopped() const { return IsSkipped() || HasFatalFailure(); }
};

#define PELORN_BOTH_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName)

// A fresh database with the table "Firmy":
//   Klic int32 (primary key), Nazev string(20), Mesto string(20),
//   Pocet int16, Castka money, Datum date, Aktivni bool, Poznamka memo;
//   index ixNazev on Nazev (case-insensitive), ixMesto on Mesto;Nazev,
//   ixPocet on Pocet (descending).
// and the table "Polozky" (detail of Firmy): Firma int32, Radek int32,
// Text string(30); primary key Firma;Radek.
// On SQLite a file in its own temporary folder; on PostgreSQL a schema of
// its own on the test server, dropped with the object. A server database
// without a configured server is left closed (the fixture skips).
class TestDb {
public:
    explicit TestDb(Engine engine = Engine::Sqlite);
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    Engine engine() const { return m_engine; }
    db::Database& database() { return *m_db; }
    // Points another Database at this one (another station), not opening it.
    void place(db::Database& other) const;
    // A second connection to the same database (another station).
    std::unique_ptr<db::Database> openSecond();
    // Adds a row to Firmy directly through SQL.
    void addFirma(int klic, const QString& nazev, const QString& mesto = {}, int pocet = 0);
    void addPolozka(int firma, int radek, const QString& text);

    static db::TableDef firmyDef();
    static db::TableDef polozkyDef();

private:
    QString path() const { return m_dir.filePath(QStringLiteral("test.db")); }

    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_schema;  // on the server; empty for a file
    std::unique_ptr<db::Database> m_db;
};

}  // namespace pelorn::dataset::test
