// Two stations on one shared data folder, each brought up by the program's
// own start-up: the test program plays station B and starts itself again as
// station A (PELORN_STATION_CHILD names the test's folder). Station A opens
// the last company, puts one account of the chart of accounts into edit and
// reports it; it saves once told to, or with PELORN_STATION_HOLD keeps the
// record until it is killed.
#include "shell/QStartUp.h"
#include "StartUpTestSupport.h"

#include "data/DataModG.h"
#include "data/DataTestSupport.h"
#include "data/KillLoopSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FVerInfo.h"
#include "foundation/forms/FormsTestSupport.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/dataset/TField.h"
#include "shell/QFMain.h"
#include "framework/FrameworkTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace pelorn::shell {
namespace {

using data::test::Engine;
using namespace Qt::Literals::StringLiterals;

const QString kAccount = QStringLiteral("311000");

// Answers every message box with its default button and keeps the texts.
class QuietBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    QStringList texts;
};

// The administrator has no password and is alone: nobody is asked.
class NoPrompt : public data::TLogonPrompt {
public:
    bool Ask(const QString&, int, QString&, QString&) override { return false; }
};

// One station of the installation below Root: its program folder
// "<Root>/<name>", the shared data folder "<Root>/shared" and, on a server,
// the program's shared tables in Schema.
class Station {
public:
    Station(const QString& root, const QString& name, const QString& schema) : m_schema(schema)
    {
        test::EnsureApp();
        m_previousBoxes = SetMsgBoxHandler(&boxes);
        const QString program = root + QLatin1Char('/') + name;
        QDir().mkpath(program + QStringLiteral("/DATAPRG"));
        {
            TExIniFile cfg(program + QStringLiteral("/DATAPRG/Pelorn.cfg"));
            cfg.WriteString(QStringLiteral("DataConnect"), QStringLiteral("NetFileDir"),
                            root + QStringLiteral("/shared"));
            cfg.UpdateFile();
        }
        data::InitProgramDir({QStringLiteral("pelorn"), program});
        data::SetInstallDir(root + QStringLiteral("/install"));
        data::CreateDataGlobals();
        data::TDisplayHooks hooks;
        hooks.ColorDepth = [] { return 32; };
        data::SetDisplayHooks(std::move(hooks));
        if (!m_schema.isEmpty()) {
            m_server = std::make_unique<db::Database>(QStringLiteral("PelornGS"));
            db::DatabaseOptions options = db::Database::defaultOptions();
            options.create = true;
            m_server->setOptions(options);
            m_server->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_schema);
            m_server->open();
            data::SetProgramSharedDatabase(m_server.get());
        }
    }
    ~Station()
    {
        m_startUp.reset();
        data::SetDisplayHooks({});
        data::SetProgramSharedDatabase(nullptr);
        data::CloseProgramSharedDatabase();
        data::FreeDataGlobals();
        m_server.reset();
        data::SetProgramDir({});
        data::SetInstallDir({});
        SetMsgBoxHandler(m_previousBoxes);
    }

    // The program's start-up up to the message loop (logon and last company included).
    TStartUpResult Start()
    {
        m_startUp = std::make_unique<TStartUp>();
        m_startUp->SetPrinterCheck([] { return true; });
        m_startUp->SetLogonPrompt(&m_prompt);
        TStartUp* raw = m_startUp.get();
        m_startUp->SetMessageLoop([raw] { raw->MainForm()->close(); });
        return m_startUp->Start();
    }
    // The rest of the run: the loop (closing the main window) and the shutdown.
    void Finish()
    {
        m_startUp->Run();
        m_startUp->Shutdown();
        m_startUp.reset();
    }
    // The chart of accounts of the open company, on the test's account.
    dataset::TDataSet& Account()
    {
        dataset::TDataSet& table = ledger::dmL->taRozvrh;
        if (!table.Locate(QStringLiteral("Ucet"), kAccount))
            throw std::runtime_error("account missing");
        return table;
    }

    QuietBoxes boxes;

private:
    QString m_schema;
    std::unique_ptr<db::Database> m_server;
    std::unique_ptr<TStartUp> m_startUp;
    NoPrompt m_prompt;
    TMsgBoxHandler* m_previousBoxes = nullptr;
};

void WriteText(const QString& path, const QString& text)
{
    QFile f(path + QStringLiteral(".tmp"));
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    f.close();
    QFile::rename(path + QStringLiteral(".tmp"), path);  // never read half written
}

// The text of the file once it exists; "ukončeno" when the child ended
// first, empty after a minute.
QString ReadWhenWritten(const QString& path, pid_t child)
{
    for (int i = 0; i < 1200; ++i) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, WNOHANG) == child)
            return QStringLiteral("ukončeno");
        QThread::msleep(50);
    }
    return {};
}

// Station A in the child process. Exit code 0 when everything it was asked
// went as expected.
int RunStationA(const QString& root)
{
    const QString out = root + QStringLiteral("/a.txt");
    try {
        Station a(root, QStringLiteral("a"), qEnvironmentVariable("PELORN_STATION_SCHEMA"));
        if (a.Start() != TStartUpResult::LoggedOn || !IsFirmaOpen()) {
            WriteText(out, QStringLiteral("nespuštěno: ") + a.boxes.texts.join(u'|'));
            return 1;
        }
        dataset::TDataSet& account = a.Account();
        account.Edit();
        account.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Odběratelé stanice A"));
        WriteText(out, QStringLiteral("upraveno"));
        if (qEnvironmentVariableIsSet("PELORN_STATION_HOLD"))
            for (;;)
                ::pause();
        if (ReadWhenWritten(root + QStringLiteral("/ulozit"), -1) != QStringLiteral("ano"))
            return 1;
        account.Post();
        WriteText(root + QStringLiteral("/a-ulozeno.txt"), QStringLiteral("uloženo"));
        a.Finish();
        return 0;
    } catch (const std::exception& e) {
        WriteText(out, QStringLiteral("chyba: ") + QString::fromLocal8Bit(e.what()));
        return 2;
    }
}

// The child's part runs once the test program has started, before any test.
class StationChild : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString root = qEnvironmentVariable("PELORN_STATION_CHILD");
        if (!root.isEmpty())
            ::_exit(RunStationA(root));
    }
};
[[maybe_unused]] ::testing::Environment* const kStationChild = ::testing::AddGlobalTestEnvironment(new StationChild);

pid_t StartStationA(const QString& root, const QString& schema, bool hold)
{
    QStringList env{u"PELORN_STATION_CHILD="_s + root, u"PELORN_STATION_SCHEMA="_s + schema,
                    u"QT_QPA_PLATFORM=offscreen"_s};
    if (hold)
        env << u"PELORN_STATION_HOLD=1"_s;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return data::test::StartSelf(QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name()),
                                 env);
}

using data::test::WaitChild;

class TwoStations : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (GetParam() == Engine::Postgres) {
            if (qEnvironmentVariable("PELORN_TEST_PG").isEmpty()) {
                if (qEnvironmentVariable("CI") == QLatin1String("true"))
                    FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
                GTEST_SKIP() << "PELORN_TEST_PG is not set";
            }
            m_schema = QStringLiteral("pelorn_stanice_%1").arg(QCoreApplication::applicationPid());
        }
        // The start-up refuses a program folder in the system's temporary
        // folder: the test's own folder stands for it (the child inherits it).
        m_previousTmp = qgetenv("TMPDIR");
        QDir().mkpath(root() + QStringLiteral("/systmp"));
        qputenv("TMPDIR", QFile::encodeName(root() + QStringLiteral("/systmp")));
        QDir().mkpath(root() + QStringLiteral("/shared"));
        QDir().mkpath(root() + QStringLiteral("/install"));
    }
    void TearDown() override
    {
        if (m_previousTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTmp);
        if (!m_schema.isEmpty()) {
            db::Database admin;
            admin.setServer(qEnvironmentVariable("PELORN_TEST_PG"), QStringLiteral("public"));
            admin.open();
            admin.exec(QStringLiteral("drop schema if exists ") + db::quoteIdentifier(m_schema) +
                       QStringLiteral(" cascade"));
            if (!m_firmaSchema.isEmpty())
                data::test::ReleaseServerSchema(m_firmaSchema);
        }
    }
    QString root() const { return m_dir.path(); }
    // The temporary folder the tests run with (before SetUp pointed it here).
    QString CacheParent() const
    {
        return m_previousTmp.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(m_previousTmp);
    }

    // In the system's temporary folder as the tests found it (a memory file
    // system in CI): SetUp points the start-up's temporary folder into it.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/stanice-XXXXXX")};
    QString m_schema;
    QString m_firmaSchema;
    QByteArray m_previousTmp;
};

TEST_P(TwoStations, ARecordInEditOnOneStationIsLockedForTheOtherUntilSavedOrItsHolderDies)
{
    // Station A's first run makes its station identity.
    QString stationA;
    {
        Station a(root(), QStringLiteral("a"), m_schema);
        // The reference database of a first start, made once per process.
        test::UseBuiltReferenceDatabase(CacheParent());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(a.Start(), TStartUpResult::LoggedOn) << a.boxes.texts.join(u'|').toStdString();
        stationA = data::PrgParam->IdStanice();
        a.Finish();
    }
    Station b(root(), QStringLiteral("b"), m_schema);
    test::UseBuiltReferenceDatabase(CacheParent());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(b.Start(), TStartUpResult::LoggedOn) << b.boxes.texts.join(u'|').toStdString();
    const QString userIni = data::CurrentUser->GetIniFileName();
    const QString locked = QStringLiteral("Záznam uzamčen uživatelem %1.").arg(data::CurrentUser->UserName());
    b.Finish();
    const QString stationB = data::PrgParam->IdStanice();
    ASSERT_NE(stationA, stationB);

    // A networked company both stations work with, one account in its chart.
    data::TBoFirma firma(&data::DbFirma());
    firma.SetOznaceni(QStringLiteral("Alfa"));
    firma.SetNazev(QStringLiteral("Firma Alfa"));
    firma.SetAdresar(QStringLiteral("ALFA"));
    firma.SetTypOrganizace(QStringLiteral("P"));
    firma.SetSitovaData(true);
    firma.SetStations({stationA, stationB});
    const int id = firma.Save();
    ASSERT_GT(id, 1) << firma.LastError().toStdString();
    m_firmaSchema = firma.SharedSchema();
    data::DbFirma().SetServerSchemas(firma.SharedSchema(), {});
    ASSERT_TRUE(data::test::MakeFirmaTablesForTest(firma.LocalDataDir(), firma.DataDir(), firma.SharedSchema()));
    ASSERT_TRUE(data::DbFirma().MakeFirmaTables(root() + QStringLiteral("/a/DATA/ALFA"), QString()));
    data::DbFirma().SetServerSchemas({}, {});
    {
        auto shared = firma.OpenSharedDatabase(false);
        shared->exec(
            db::SqlBuilder::insert(QStringLiteral("LROZVRH"),
                                   {QStringLiteral("Ucet"), QStringLiteral("SU"), QStringLiteral("AU"),
                                    QStringLiteral("Nazev"), QStringLiteral("TypUctu"), QStringLiteral("Danovy")},
                                   {kAccount, QStringLiteral("311"), QStringLiteral("000"),
                                    QStringLiteral("Odběratelé"), QStringLiteral("A"), false}));
    }
    {
        // The administrator's settings, shared by both stations, name the company to open.
        TExIniFile ini(userIni);
        ini.WriteInteger(QStringLiteral("StartUp"), QStringLiteral("FirmaId"), id);
        ini.UpdateFile();
    }

    // A puts the account into edit; B, started meanwhile, is refused and
    // told who holds it.
    const pid_t a = StartStationA(root(), m_schema, false);
    ASSERT_GT(a, 0);
    ASSERT_EQ(ReadWhenWritten(root() + QStringLiteral("/a.txt"), a), QStringLiteral("upraveno"));
    ASSERT_EQ(b.Start(), TStartUpResult::LoggedOn) << b.boxes.texts.join(u'|').toStdString();
    ASSERT_TRUE(IsFirmaOpen()) << b.boxes.texts.join(u'|').toStdString();
    dataset::TDataSet& account = b.Account();
    try {
        account.Edit();
        ADD_FAILURE() << "the record was not locked";
        account.Cancel();
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.message(), locked);
    }
    // A saves; B then edits the record as A left it and keeps A's change.
    WriteText(root() + QStringLiteral("/ulozit"), QStringLiteral("ano"));
    EXPECT_EQ(WaitChild(a), 0);
    EXPECT_EQ(ReadWhenWritten(root() + QStringLiteral("/a-ulozeno.txt"), -1), QStringLiteral("uloženo"));
    account.Edit();
    EXPECT_EQ(account.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Odběratelé stanice A"));
    account.FieldByName(QStringLiteral("Danovy"))->SetAsBoolean(true);
    account.Post();

    // A holder that is killed loses its lock: B edits after A died.
    QFile::remove(root() + QStringLiteral("/a.txt"));
    const pid_t holder = StartStationA(root(), m_schema, true);
    ASSERT_GT(holder, 0);
    ASSERT_EQ(ReadWhenWritten(root() + QStringLiteral("/a.txt"), holder), QStringLiteral("upraveno"));
    EXPECT_THROW(b.Account().Edit(), db::EngineError);
    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);
    dataset::TDataSet& again = b.Account();
    // The server ends the dead client's session when it notices the closed
    // connection, which on a busy server takes a moment.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            again.Edit();
            break;
        } catch (const db::EngineError&) {
            if (waited.elapsed() > 20000)
                throw;
            QThread::msleep(100);
        }
    }
    again.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Odběratelé stanice B"));
    again.Post();
    b.Finish();

    auto shared = firma.OpenSharedDatabase(true);
    db::SqlBuilder q(QStringLiteral("select Nazev, Danovy from LROZVRH where Ucet = "));
    q.value(kAccount);
    db::Statement st = shared->prepare(q);
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), QStringLiteral("Odběratelé stanice B"));
    EXPECT_EQ(st.int64(1), 1);
}

PELORN_DATA_BOTH_ENGINES(TwoStations);

}  // namespace
}  // namespace pelorn::shell
