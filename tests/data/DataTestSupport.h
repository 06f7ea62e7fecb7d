#pragma once

#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace pelorn::data::test {

// Writes a file of the test (its folders made first); a failure fails the test.
void WriteFile(const QString& path, const QByteArray& content);
// The bytes of a file; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

// Records every message box instead of showing it; answers with the default button.
class RecordingMsgBoxes : public TMsgBoxHandler {
public:
    int Show(const QString& caption, const QString& text, int flags) override;
    void BringToFront() override {}
    QStringList texts;
    QStringList captions;
    QList<int> icons;
};

// The engines the shared program tables run on: SQLite files under the
// shared data folder, and a schema of its own per test on the PostgreSQL
// server named by PELORN_TEST_PG (a libpq connection string). Without the
// variable the server runs are skipped, except in CI (CI=true), where they fail.
enum class Engine { Sqlite, Postgres };
std::string engineName(const ::testing::TestParamInfo<Engine>& info);

// A fresh installation per test: the program folder, the installation
// folder and the shared data folder (the program folder itself unless a test
// moves it) in a temporary folder, the data-layer globals created, and the
// shared program tables made by the table structures in a real engine
// database. Message boxes are recorded.
class ProgramDataTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;
    QString path(const QString& relative) const;
    db::Database& programDb();
    // The station's local part of the general data, a new database file
    // in Root (the test's folder when empty), opened.
    std::unique_ptr<db::Database> OpenLocalGeneralDb(const QString& root = {});
    // Tables or rows more of the shared program data that every test of a
    // fixture needs: made with the program tables, so that a test process
    // makes them once (a copied file, or a schema lent to one test after
    // another). A fixture names them by a key of its own (a derived fixture
    // extends its base's).
    virtual QString MoreProgramDataKey() const { return {}; }
    virtual void MakeMoreProgramData(db::Database&) {}

    QTemporaryDir m_dir;
    RecordingMsgBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    std::unique_ptr<db::Database> m_server;  // the server database of a Postgres run
    QString m_schema;
    // The program's schema keeps its name from test to test and its
    // connection stays open between them (LendServerSchema); otherwise each
    // test gets the schema under a name of its own and a new connection.
    bool m_keepServerConnections = false;
};

#define PELORN_DATA_BOTH_ENGINES(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(                                                                            \
        Engines, Suite,                                                                                  \
        ::testing::Values(::pelorn::data::test::Engine::Sqlite, ::pelorn::data::test::Engine::Postgres), \
        ::pelorn::data::test::engineName)

// Makes the SQLite database File as Build makes it in a fresh file. Making a
// set of tables costs far more than copying the finished file, so each test
// process builds the file of one Key once (in a folder of its own, removed at
// exit) and copies it for every later request. The built database is closed
// before it is copied; File's folder is created when missing.
void CopyBuiltSqliteFile(const QString& key, const QString& file, const std::function<void(db::Database&)>& build);

// The station's local part of the general data in the file File, opened:
// its tables (MakeTablesG1) with the rows of the registers the program
// carries for it, copied from a file built once per test process.
std::unique_ptr<db::Database> OpenGeneralLocalWithRegisters(const QString& file);

// The company tables TDbFirma::MakeFirmaTables makes in LocalDir and
// SharedDir, copied from files built once per test process. A shared part
// on the server (SharedSchema, set on the company access object by the
// caller) is a schema lent by AcquireServerSchema: the test gives it back
// with ReleaseServerSchema (or drops it).
bool MakeFirmaTablesForTest(const QString& localDir, const QString& sharedDir, const QString& sharedSchema);

// A schema on the PostgreSQL test server (PELORN_TEST_PG) named Schema, in
// the state Build leaves a fresh schema in (Build gets a database opened on
// it). Making a company's tables on the server takes seconds, so each test
// process builds the schema of one Key once and lends it to one test after
// another under the test's own name: ReleaseServerSchema puts back the rows
// the test changed and the sequences it moved, or drops the schema when the
// test changed its tables, indexes or functions (the next test of the Key
// then gets a new one built). The lent schemas are dropped when the process
// ends.
void AcquireServerSchema(const QString& key, const QString& schema, const std::function<void(db::Database&)>& build);
// Ends a test's use of Schema once every connection to it is closed (or
// kept by KeepServerDatabase): a lent schema is made as it was lent and kept
// for the next test, any other schema is dropped.
void ReleaseServerSchema(const QString& schema);

// A schema of Key lent as AcquireServerSchema lends one, but under a name of
// its own that stays the same from one test to the next, so that the
// connections to it can stay open between the tests (OpenServerDatabase,
// KeepServerDatabase). Returns the name (empty after a fatal failure); the
// test gives it back with ReleaseServerSchema.
QString LendServerSchema(const QString& key, const std::function<void(db::Database&)>& build);
// A connection named Name to the lent schema Schema, opened with Options: the
// one an earlier test of the process kept (KeepServerDatabase) when there is
// one, else a new one.
std::unique_ptr<db::Database> OpenServerDatabase(const QString& name, const QString& schema,
                                                 const db::DatabaseOptions& options);
// Keeps a connection OpenServerDatabase gave for the next test of its schema
// when the test left it as it was opened: open on its schema, in no
// transaction, nothing attached, no temporary tables, and the session's
// locks, listened channels and settings as they were. Any other connection
// is closed. Call before ReleaseServerSchema of its schema.
void KeepServerDatabase(std::unique_ptr<db::Database> database);

// The same without any tables (configuration and folder tests).
class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString path(const QString& relative) const;

    QTemporaryDir m_dir;
    RecordingMsgBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
};

}  // namespace pelorn::data::test
