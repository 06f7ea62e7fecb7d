#include "data/DataTestSupport.h"

#include "admin/tables/MakeTables.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QCoreApplication>
#include <QDir>

namespace pelorn::data::test {

int RecordingMsgBoxes::Show(const QString&, const QString& text, int flags)
{
    texts.append(text);
    icons.append(flags & MB_ICONMASK);
    return MsgBoxDefaultButton(flags);
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

namespace {

void StartInstallation(const QTemporaryDir& dir)
{
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("prog")));
    QDir().mkpath(dir.filePath(QStringLiteral("install")));
    SetProgramDir(dir.filePath(QStringLiteral("prog")));
    SetInstallDir(dir.filePath(QStringLiteral("install")));
    CreateDataGlobals();
    PrgParam->SetNetFileDir(dir.filePath(QStringLiteral("prog")));
}

void EndInstallation()
{
    SetCurrentFirma(nullptr);
    SetProgramSharedDatabase(nullptr);
    CloseProgramSharedDatabase();
    FreeDataGlobals();
    SetOpenFirmaTemplatesDir({});
    ClearWorkLogFile();
    SetProgramDir({});
    SetInstallDir({});
}

}  // namespace

void ProgramDataTest::SetUp()
{
    m_previousBoxes = SetMsgBoxHandler(&m_boxes);
    if (GetParam() == Engine::Postgres) {
        const QString server = qEnvironmentVariable("PELORN_TEST_PG");
        if (server.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
            GTEST_SKIP() << "PELORN_TEST_PG is not set";
        }
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_schema = QStringLiteral("pelorn_data_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(qHash(QString::fromUtf8(info->test_suite_name()) + QString::fromUtf8(info->name())));
        m_server = std::make_unique<db::Database>(QStringLiteral("PelornGS"));
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        m_server->setOptions(options);
        m_server->setServer(server, m_schema);
        m_server->open();
        SetProgramSharedDatabase(m_server.get());
    }
    StartInstallation(m_dir);
    PrgParam->SetCreationSeed(CreationSeedOf(QDateTime(QDate(2008, 1, 2), QTime(10, 20, 30))));
    QStringList failures;
    ASSERT_TRUE(admin::MakeTablesG2(ProgramSharedDatabase(), {}, &failures)) << failures.join(u'\n').toStdString();
}

void ProgramDataTest::TearDown()
{
    EndInstallation();
    if (m_server) {
        m_server.reset();
        db::Database admin;
        admin.setServer(qEnvironmentVariable("PELORN_TEST_PG"), QStringLiteral("public"));
        admin.open();
        admin.exec(QStringLiteral("drop schema if exists ") + db::quoteIdentifier(m_schema) + QStringLiteral(" cascade"));
    }
    SetMsgBoxHandler(m_previousBoxes);
}

QString ProgramDataTest::path(const QString& relative) const { return m_dir.filePath(relative); }

db::Database& ProgramDataTest::programDb() { return ProgramSharedDatabase(); }

void InstallationTest::SetUp()
{
    m_previousBoxes = SetMsgBoxHandler(&m_boxes);
    StartInstallation(m_dir);
}

void InstallationTest::TearDown()
{
    EndInstallation();
    SetMsgBoxHandler(m_previousBoxes);
}

QString InstallationTest::path(const QString& relative) const { return m_dir.filePath(relative); }

}  // namespace pelorn::data::test
