#include "data/DataTestSupport.h"

#include "data/tables/MakeTables.h"
#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "data/QDbUser.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <deque>

using namespace pelorn;
using namespace pelorn::data;
using pelorn::data::test::InstallationTest;
using pelorn::data::test::ProgramDataTest;

namespace {

// Answers the boxes from a script (the default button once it runs out) and
// records every text.
class ScriptedBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        texts.append(text);
        if (answers.empty())
            return MsgBoxDefaultButton(flags);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BringToFront() override {}
    std::deque<int> answers;
    QStringList texts;
};

// Answers the logon from a script; an empty script cancels.
class StartPrompt : public TLogonPrompt {
public:
    bool Ask(const QString& proposedName, int, QString& userName, QString& password) override
    {
        proposed.append(proposedName);
        if (answers.empty())
            return false;
        userName = answers.front().first;
        password = answers.front().second;
        answers.pop_front();
        return true;
    }
    std::deque<std::pair<QString, QString>> answers;
    QStringList proposed;
};

int UserCount(db::Database& database)
{
    return static_cast<int>(database.rowCount(database.requireTable(QStringLiteral("GUSR.DB"))));
}

void SetVersionRow(db::Database& database, int major, int minor)
{
    const QString table = database.requireTable(QStringLiteral("GVERSION.DB"));
    database.exec(db::SqlBuilder::update(table, {QStringLiteral("VersionMajor"), QStringLiteral("VersionMinor")},
                                         {major, minor}));
}

QDateTime StoredStamp(db::Database&)
{
    const std::optional<TDataVersion> version = PrgParam->ReadDataVersion(PrgParam->NetFileDir());
    return version ? version->KdyZalozeno : QDateTime();
}

// The display hooks of a test: a fixed depth and a counted settings opener.
struct DisplayProbe {
    int settingsOpened = 0;
    void install(int depth)
    {
        SetDisplayHooks({[depth] { return depth; }, [this] { ++settingsOpened; }});
    }
};

const QString kColourMessage = QStringLiteral(
    "Program nelze spustit.\n\nProgram vyžaduje minimálně 256 barev. Nastavte vyšší barevné rozlišení (v menu Start "
    "/ Ovládací panely / Zobrazení) a spustťe program znovu.");

}  // namespace

// --- display and engine settings ---------------------------------------------------

class StartChecks : public InstallationTest {
protected:
    void TearDown() override
    {
        SetDisplayHooks({});
        InstallationTest::TearDown();
    }
};

TEST_F(StartChecks, DisplayNeedsMoreThanSixteenColours)
{
    struct Case {
        int depth;
        bool passes;
    };
    const Case cases[] = {{4, false}, {0, false}, {3, false}, {8, true}, {24, true}, {64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        DisplayProbe probe;
        probe.install(c.depth);
        m_boxes.texts.clear();
        EXPECT_EQ(PrgParam->CheckColorDepth(), c.passes);
        EXPECT_EQ(PrgParam->CheckDisplayColors(), c.passes);
        EXPECT_EQ(probe.settingsOpened, c.passes ? 0 : 2);
        if (c.passes) {
            EXPECT_TRUE(m_boxes.texts.isEmpty());
        } else {
            ASSERT_EQ(m_boxes.texts.size(), 2);
            EXPECT_EQ(m_boxes.texts.first(), kColourMessage);
            EXPECT_EQ(m_boxes.icons.first(), MB_ICONERROR);
        }
    }
    SetDisplayHooks({});
    EXPECT_TRUE(PrgParam->CheckColorDepth());  // no display: nothing to check
}

TEST_F(StartChecks, EngineSettingsAreRaisedSilentlyAndNeverEndTheProgram)
{
    const db::DatabaseOptions saved = db::Database::defaultOptions();
    db::DatabaseOptions low = saved;
    low.cacheKiB = 1024;
    low.busyTimeoutMs = 200;
    db::Database::setDefaultOptions(low);
    EXPECT_FALSE(PrgParam->CheckBdeConfig(true));
    EXPECT_EQ(db::Database::defaultOptions().cacheKiB, 16384);
    EXPECT_EQ(db::Database::defaultOptions().busyTimeoutMs, 10000);

    db::DatabaseOptions high = saved;
    high.cacheKiB = 65536;
    high.busyTimeoutMs = 30000;
    db::Database::setDefaultOptions(high);
    EXPECT_FALSE(PrgParam->CheckBdeConfig(false));
    EXPECT_EQ(db::Database::defaultOptions().cacheKiB, 65536);  // never lowered
    EXPECT_EQ(db::Database::defaultOptions().busyTimeoutMs, 30000);
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    db::Database::setDefaultOptions(saved);
}

TEST_F(StartChecks, RunningMarkerIsWrittenAtOnceAndSurvivesSave)
{
    EXPECT_FALSE(PrgParam->IsStartedMarkerSet());
    EXPECT_EQ(PrgParam->ReadAppStarted(), QString());

    PrgParam->MarkAppStarted();
    const QString text = PrgParam->ReadStartedMarker();
    EXPECT_FALSE(text.isEmpty());
    // The Czech date and time, whatever the system's locale.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d{1,2}:\\d{2}:\\d{2}$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(QDate::currentDate().year())));
    EXPECT_TRUE(PrgParam->IsAppStartedMarked());
    QFile file(PrgParam->ConfigFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString onDisk = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(onDisk.contains(QStringLiteral("[AppStarted]")));
    EXPECT_TRUE(onDisk.contains(QStringLiteral("Kdy=") + text));

    PrgParam->Save();  // the configuration keeps its hands off the marker
    EXPECT_EQ(PrgParam->ReadStartedMarker(), text);

    PrgParam->ClearAppStarted();
    EXPECT_FALSE(PrgParam->IsStartedMarkerSet());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Kdy=") + text));
}

// --- connecting a fresh data folder (files only) -----------------------------------------

class FreshData : public InstallationTest {};

TEST_F(FreshData, FirstConnectionMakesTheProgramDataWithTheAdministratorAlone)
{
    PrgParam->ConnectData(false);
    ASSERT_TRUE(PrgParam->IsConnected());
    db::Database& shared = ProgramSharedDatabase();
    for (const db::TableDef& def : tables::TablesG2())
        EXPECT_TRUE(shared.tableExists(def.name)) << def.name.toStdString();
    ASSERT_EQ(UserCount(shared), 1);
    TBoUser admin(DbUser);
    admin.SetID(1);
    admin.Load();
    EXPECT_EQ(admin.UserName(), QStringLiteral("Správce"));
    EXPECT_TRUE(admin.SignatureValid());
    EXPECT_FALSE(admin.HasPassword());
    EXPECT_EQ(shared.rowCount(shared.requireTable(QStringLiteral("GFIRMY.DB"))), 0);

    const std::optional<TDataVersion> version = PrgParam->ReadDataVersion(PrgParam->NetFileDir());
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->VersionMajor, PrgParam->VersionMajor());
    EXPECT_TRUE(version->KdyZalozeno.isValid());
    EXPECT_EQ(PrgParam->CreationSeed(), CreationSeedOf(version->KdyZalozeno));
    QString error;
    EXPECT_TRUE(PrgParam->CheckDataVersion(error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    for (const QString& dir : {PrgParam->PrivateDir(), PrgParam->WorkDir(), SystemViewsDir(), LastViewsDir(),
                               UserViewsDir(), HistoryViewsDir()})
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
    EXPECT_TRUE(PrgParam->PrivateDir().endsWith(QStringLiteral("Pri") + QString::number(PrgParam->TickAtConnect())));
}

TEST_F(FreshData, InstanceFoldersAreNewPerConnectionAndGoWithDisconnect)
{
    PrgParam->ConnectData(false);
    const QString firstPrivate = PrgParam->PrivateDir();
    const QString firstWork = PrgParam->WorkDir();
    ASSERT_TRUE(QFile(firstWork + QStringLiteral("/report.tmp")).open(QIODevice::WriteOnly));

    // Another instance holding the next names makes this one skip them.
    PrgParam->ConnectData(false);
    EXPECT_NE(PrgParam->PrivateDir(), firstPrivate);
    EXPECT_TRUE(QFileInfo(firstPrivate).isDir());  // left behind without a disconnect
    EXPECT_TRUE(QFileInfo(firstWork).isDir());

    const QString secondPrivate = PrgParam->PrivateDir();
    const QString secondWork = PrgParam->WorkDir();
    PrgParam->DisconnectData();
    EXPECT_FALSE(PrgParam->IsConnected());
    EXPECT_FALSE(QFileInfo::exists(secondPrivate));
    EXPECT_FALSE(QFileInfo::exists(secondWork));
    PrgParam->CleanInstanceDirs();  // nothing left to remove: no error
}

TEST_F(FreshData, UnreachableSharedFolderIsReportedNotMadeAnew)
{
    const QString away = path(QStringLiteral("network/share"));
    PrgParam->SetDataDir(away);
    try {
        PrgParam->ConnectData(false);
        FAIL() << "connected to a folder that does not exist";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.code(), db::EngineErrorCode::DatabaseMissing);
        EXPECT_EQ(e.message(), QStringLiteral("Složka s daty programu %1 není dostupná.").arg(away));
    }
    EXPECT_FALSE(QFileInfo::exists(away));
    EXPECT_FALSE(PrgParam->IsConnected());
}

TEST_F(FreshData, LockFilesAreNeverDeleted)
{
    PrgParam->ConnectData(false);
    PrgParam->DisconnectData();
    const QStringList lockFiles{PrgParam->GDataSDir() + QStringLiteral("/PDOXUSRS.LCK"),
                                PrgParam->GDataSDir() + QStringLiteral("/GUSR.lck")};
    QDir().mkpath(PrgParam->GDataLDir());
    for (const QString& name : lockFiles) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    PrgParam->ConnectData(false);
    for (const QString& name : lockFiles)
        EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString();
}

TEST_F(FreshData, LocksOfEndedProcessesAreClearedThroughTheLockTable)
{
    PrgParam->ConnectData(false);
    db::Database& shared = ProgramSharedDatabase();
    const QString insert = QStringLiteral(
        "insert into pelorn_locks (TableName, RecordKey, UserName, Station, SessionId, Since, Host, Pid, Token) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString host = QSysInfo::machineHostName();
    shared.exec(insert,
                {QStringLiteral("GFIRMY"), QStringLiteral("2"), QStringLiteral("Eva"), QStringLiteral("A"), 7,
                 QStringLiteral("2008-01-02 10:00:00.000"), host, qlonglong(0x7ffffff0), QStringLiteral("dead")});
    shared.exec(insert, {QStringLiteral("GFIRMY"), QStringLiteral("3"), QStringLiteral("Petr"), QStringLiteral("B"), 8,
                         QStringLiteral("2008-01-02 10:00:00.000"), host, qlonglong(QCoreApplication::applicationPid()),
                         QStringLiteral("alive")});
    PrgParam->DisconnectData();
    PrgParam->ConnectData(false);
    db::Database& again = ProgramSharedDatabase();
    EXPECT_EQ(
        again.scalar(QStringLiteral("select count(*) from pelorn_locks where Token = ?"), {QStringLiteral("dead")})
            .toInt(),
        0);
    EXPECT_EQ(
        again.scalar(QStringLiteral("select count(*) from pelorn_locks where Token = ?"), {QStringLiteral("alive")})
            .toInt(),
        1);
}

// --- connecting existing data (both engines) -------------------------------------------------

class ConnectData : public ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        if (IsSkipped())
            return;
        if (GetParam() == pelorn::data::test::Engine::Postgres) {
            ASSERT_TRUE(PrgParam->SetDatabaseServer(qEnvironmentVariable("PELORN_TEST_PG")));
        }
    }
    int addUser(const QString& login, const QString& password)
    {
        TBoUser u(DbUser);
        u.SetUserName(login);
        u.SetPassword(password);
        const int id = u.Save();
        EXPECT_GT(id, 0) << u.LastError().toStdString();
        return id;
    }
};

TEST_P(ConnectData, NewDataGetTheVersionRowTheStampAndTheAdministrator)
{
    EXPECT_EQ(PrgParam->DataVersionMajor(PrgParam->NetFileDir()), QString());  // empty version table
    PrgParam->ConnectData(false);
    EXPECT_EQ(PrgParam->DataVersionMajor(PrgParam->NetFileDir()), QString::number(PrgParam->VersionMajor()));
    EXPECT_EQ(PrgParam->DataVersionText(PrgParam->NetFileDir()),
              QStringLiteral("%1.%2").arg(PrgParam->VersionMajor()).arg(PrgParam->VersionMinor()));
    EXPECT_EQ(UserCount(programDb()), 1);
    EXPECT_FALSE(PrgParam->InitCreationStamp(false));  // stamped once is stamped
}

TEST_P(ConnectData, ExistingUsersAndCompaniesAreKeptAcrossConnections)
{
    PrgParam->ConnectData(false);
    const int eva = addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    programDb().exec(QStringLiteral("insert into GFIRMY (Id, Oznaceni) values (2, 'Alfa')"));
    const QDateTime stamp = StoredStamp(programDb());

    PrgParam->DisconnectData();
    PrgParam->ConnectData(false);
    EXPECT_EQ(StoredStamp(programDb()), stamp);
    EXPECT_EQ(UserCount(programDb()), 2);
    EXPECT_EQ(programDb().rowCount(QStringLiteral("GFIRMY")), 1);
    TBoUser loaded(DbUser);
    loaded.SetID(eva);
    loaded.Load();
    EXPECT_TRUE(loaded.CheckPassword(QStringLiteral("heslo")));
}

TEST_P(ConnectData, ForcedOrMissingStampKeepsUsersAndSignsThemAnew)
{
    PrgParam->ConnectData(false);
    const int eva = addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    const std::int32_t seed = PrgParam->CreationSeed();

    // Data never stamped count as new: stamped now, the users stay valid.
    programDb().exec(QStringLiteral("update GVERSION set KdyZalozeno = NULL"));
    PrgParam->DisconnectData();
    PrgParam->ConnectData(false);
    EXPECT_TRUE(StoredStamp(programDb()).isValid());
    EXPECT_NE(PrgParam->CreationSeed(), seed);
    EXPECT_EQ(UserCount(programDb()), 2);
    TBoUser loaded(DbUser);
    loaded.SetID(eva);
    loaded.Load();
    EXPECT_TRUE(loaded.SignatureValid());
    EXPECT_TRUE(loaded.CheckPassword(QStringLiteral("heslo")));

    const std::int32_t before = PrgParam->CreationSeed();
    PrgParam->DisconnectData();
    PrgParam->ConnectData(true);
    EXPECT_NE(PrgParam->CreationSeed(), before);
    TBoUser again(DbUser);
    again.SetID(eva);
    again.Load();
    EXPECT_TRUE(again.CheckPassword(QStringLiteral("heslo")));
}

TEST_P(ConnectData, ResetStampSignsTheUserTablesUnderTheNewSeed)
{
    PrgParam->ConnectData(false);
    const int eva = addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    const QDateTime stamp = StoredStamp(programDb());
    PrgParam->RenewDataCreation();
    EXPECT_NE(StoredStamp(programDb()), stamp);
    EXPECT_EQ(PrgParam->CreationSeed(), CreationSeedOf(StoredStamp(programDb())));
    TBoUser loaded(DbUser);
    loaded.SetID(eva);
    loaded.Load();
    EXPECT_TRUE(loaded.SignatureValid());
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
}

TEST_P(ConnectData, WholeMissingGroupIsMadePartlyMissingGroupIsRefused)
{
    PrgParam->ConnectData(false);
    const int eva = addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));

    // The company tables are gone: both made empty, the users kept.
    programDb().dropTable(programDb().requireTable(QStringLiteral("GFIRMY.DB")));
    programDb().dropTable(programDb().requireTable(QStringLiteral("GFIRMAST.DB")));
    PrgParam->DisconnectData();
    PrgParam->ConnectData(false);
    EXPECT_TRUE(programDb().tableExists(QStringLiteral("GFIRMY.DB")));
    EXPECT_TRUE(programDb().tableExists(QStringLiteral("GFIRMAST.DB")));
    EXPECT_EQ(UserCount(programDb()), 2);

    // One user table is gone: nothing is re-created or stamped, the rest stays.
    programDb().dropTable(programDb().requireTable(QStringLiteral("GUSRFI.DB")));
    const QDateTime stamp = StoredStamp(programDb());
    const std::int32_t seed = PrgParam->CreationSeed();
    PrgParam->DisconnectData();
    try {
        PrgParam->ConnectData(true);
        FAIL() << "a partly missing user group was accepted";
    } catch (const EProgramDataError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ve sdílených datech programu %1 chybí tabulky GUSRFI.DB.\n"
                                              "Data programu opravte v Údržbě dat.")
                                   .arg(PrgParam->NetFileDir()));
    }
    EXPECT_EQ(UserCount(programDb()), 2);
    EXPECT_FALSE(programDb().tableExists(QStringLiteral("GUSRFI.DB")));
    EXPECT_EQ(StoredStamp(programDb()), stamp);
    EXPECT_EQ(PrgParam->CreationSeed(), seed);
    EXPECT_EQ(
        programDb().scalar(QStringLiteral("select ID from GUSR where UserName = ?"), {QStringLiteral("Eva")}).toInt(),
        eva);
}

TEST_P(ConnectData, DataOfAnotherMajorVersionAreRefusedWithBothVersions)
{
    PrgParam->ConnectData(false);
    SetVersionRow(programDb(), PrgParam->VersionMajor() + 9, 3);
    QString error;
    EXPECT_FALSE(PrgParam->CheckDataVersion(error));
    EXPECT_EQ(error,
              QStringLiteral("Složka %1 již obsahuje data\npro verzi programu %2.3,\nale vaše verze programu je %3.")
                  .arg(PrgParam->NetFileDir())
                  .arg(PrgParam->VersionMajor() + 9)
                  .arg(PrgParam->VersionMajorMinor()));
}

PELORN_DATA_BOTH_ENGINES(ConnectData);

// --- data version of other folders (files) --------------------------------------------------

class DataFolders : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        m_previous = SetMsgBoxHandler(&m_script);
        m_previousPrompt = SetLogonPrompt(&m_prompt);
        PrgParam->ConnectData(false);
    }
    void TearDown() override
    {
        SetLogonPrompt(m_previousPrompt);
        SetMsgBoxHandler(m_previous);
        InstallationTest::TearDown();
    }
    // A data folder with program data of the given version.
    QString otherData(const QString& name, int major, int minor)
    {
        const QString folder = path(name);
        const QString file = db::storageFile(db::StoragePart::ProgramShared, folder + QStringLiteral("/DATAPRG"));
        db::Database other(QStringLiteral("Other"));
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        other.setOptions(options);
        other.setPath(file);
        other.open();
        EXPECT_TRUE(tables::MakeTablesG2(other));
        other.exec(db::SqlBuilder::insert(other.requireTable(QStringLiteral("GVERSION.DB")),
                                          {QStringLiteral("VersionMajor"), QStringLiteral("VersionMinor")},
                                          {major, minor}));
        return folder;
    }
    int addUser(const QString& login, const QString& password)
    {
        TBoUser u(DbUser);
        u.SetUserName(login);
        u.SetPassword(password);
        const int id = u.Save();
        EXPECT_GT(id, 0) << u.LastError().toStdString();
        return id;
    }

    ScriptedBoxes m_script;
    StartPrompt m_prompt;
    TMsgBoxHandler* m_previous = nullptr;
    TLogonPrompt* m_previousPrompt = nullptr;
};

TEST_F(DataFolders, VersionOfAnyFolderIsReadWithoutTouchingIt)
{
    const QString nine = otherData(QStringLiteral("nine"), 9, 3);
    EXPECT_EQ(PrgParam->DataVersionMajor(nine), QStringLiteral("9"));
    EXPECT_EQ(PrgParam->DataVersionText(nine), QStringLiteral("9.3"));
    EXPECT_EQ(PrgParam->DataVersionText(nine + QStringLiteral("/")), QStringLiteral("9.3"));

    EXPECT_EQ(PrgParam->DataVersionText(path(QStringLiteral("nowhere"))), QString());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));

    // A version table of another structure reads as no version.
    const QString odd = path(QStringLiteral("odd"));
    {
        db::Database other(QStringLiteral("Odd"));
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        other.setOptions(options);
        other.setPath(db::storageFile(db::StoragePart::ProgramShared, odd + QStringLiteral("/DATAPRG")));
        other.open();
        db::TableDef def = SharedProgramTableDef(QStringLiteral("GVERSION.DB"));
        def.fields.push_back(def.fields.front());
        def.fields.back().name = QStringLiteral("Navic");
        other.createTable(def);
        other.exec(QStringLiteral("insert into GVERSION (VersionMajor, VersionMinor) values (10, 1)"));
    }
    EXPECT_EQ(PrgParam->DataVersionMajor(odd), QString());
}

TEST_F(DataFolders, PrepareAsksBeforeCreatingOrFillingAndRefusesOtherVersions)
{
    addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    bool filled = true;

    const QString missing = path(QStringLiteral("new/data"));
    m_script.answers = {IDNO};
    EXPECT_FALSE(PrgParam->PrepareDataFolder(missing, filled));
    EXPECT_FALSE(filled);
    EXPECT_EQ(m_script.texts.last(), QStringLiteral("Složka %1 neexistuje.\nChcete složku vytvořit?").arg(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));

    m_script.answers = {IDYES};
    EXPECT_TRUE(PrgParam->PrepareDataFolder(missing, filled));
    EXPECT_TRUE(filled);
    EXPECT_EQ(PrgParam->DataVersionMajor(missing), QString::number(PrgParam->VersionMajor()));

    const QString empty = path(QStringLiteral("empty"));
    QDir().mkpath(empty);
    m_script.answers = {IDNO};
    EXPECT_FALSE(PrgParam->PrepareDataFolder(empty, filled));
    EXPECT_EQ(m_script.texts.last(),
              QStringLiteral("Složka %1 neobsahuje data programu.\nChcete naplnit složku daty programu?").arg(empty));

    const QString nine = otherData(QStringLiteral("nine"), PrgParam->VersionMajor() + 9, 3);
    m_script.texts.clear();
    EXPECT_FALSE(PrgParam->PrepareDataFolder(nine, filled));
    EXPECT_FALSE(filled);
    ASSERT_EQ(m_script.texts.size(), 1);
    EXPECT_EQ(m_script.texts.first(),
              QStringLiteral("Složka %1 již obsahuje data\npro verzi programu %2.3,\nale vaše verze programu je %3.\n\n"
                             "Vyberte prosím jinou složku pro sdílená dat programu.")
                  .arg(nine)
                  .arg(PrgParam->VersionMajor() + 9)
                  .arg(PrgParam->VersionMajorMinor()));

    const QString same = otherData(QStringLiteral("same"), PrgParam->VersionMajor(), 7);
    m_script.texts.clear();
    EXPECT_TRUE(PrgParam->PrepareDataFolder(same, filled));
    EXPECT_FALSE(filled);
    EXPECT_TRUE(m_script.texts.isEmpty());
}

TEST_F(DataFolders, FilledFolderStartsWithTheAdministratorAlone)
{
    addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    ProgramSharedDatabase().exec(QStringLiteral("insert into GFIRMY (Id, Oznaceni) values (2, 'Alfa')"));
    const QString target = path(QStringLiteral("filled"));
    QDir().mkpath(target);
    PrgParam->FillDataFolder(target);

    const QString file = db::storageFile(db::StoragePart::ProgramShared, target + QStringLiteral("/DATAPRG"));
    {
        db::Database copy(QStringLiteral("Copy"));
        copy.setPath(file);
        copy.open();
        for (const QString& name : {QStringLiteral("GUSR.DB"), QStringLiteral("GUSRFI.DB"), QStringLiteral("GUSRRI.DB"),
                                    QStringLiteral("GFIRMY.DB"), QStringLiteral("GFIRMAST.DB")})
            EXPECT_FALSE(copy.tableExists(name)) << name.toStdString();
        EXPECT_TRUE(copy.tableExists(QStringLiteral("GVERSION.DB")));
    }

    PrgParam->DisconnectData();
    PrgParam->SetDataDir(target);
    PrgParam->ConnectData(true);
    EXPECT_EQ(UserCount(ProgramSharedDatabase()), 1);
    EXPECT_EQ(ProgramSharedDatabase().scalar(QStringLiteral("select ID from GUSR")).toInt(), 1);
    EXPECT_EQ(ProgramSharedDatabase().rowCount(QStringLiteral("GFIRMY")), 0);
}

TEST_F(DataFolders, SwitchLogsOnInTheNewFolder)
{
    addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    m_prompt.answers = {{QStringLiteral("Eva"), QStringLiteral("heslo")}};
    ASSERT_TRUE(LogOnUser(kLogonOrdinary, QString()));
    const QString oldDir = PrgParam->NetFileDir();

    QStringList events;
    PrgParam->SetOnBeforeDataFolderChange(
        [&](const QString& from, const QString& to) { events << QStringLiteral("before %1 %2").arg(from, to); });
    PrgParam->SetOnDataFolderChanged([&](const QString& dir) { events << QStringLiteral("changed ") + dir; });
    int reopened = 0;
    PrgParam->SetOnReopenGeneralData([&](QString&) {
        ++reopened;
        return true;
    });
    int terminated = 0;
    PrgParam->SetOnTerminate([&] { ++terminated; });

    const QString target = path(QStringLiteral("share"));
    QDir().mkpath(target);
    m_script.answers = {IDYES};  // fill the empty folder
    EXPECT_TRUE(PrgParam->ChangeDataFolder(target));
    EXPECT_EQ(PrgParam->NetFileDir(), target);
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("before %1 %2").arg(oldDir, target), QStringLiteral("changed ") + target}));
    // The new data hold the administrator alone without a password: no question.
    EXPECT_EQ(m_prompt.proposed.size(), 1);
    ASSERT_TRUE(CurrentUser->LoggedOn());
    EXPECT_EQ(CurrentUser->ID(), 1);
    EXPECT_EQ(UserCount(ProgramSharedDatabase()), 1);
}

TEST_F(DataFolders, FailedSwitchBringsBackThePreviousUserNeverTheAdministrator)
{
    const int eva = addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    m_prompt.answers = {{QStringLiteral("Eva"), QStringLiteral("heslo")}};
    ASSERT_TRUE(LogOnUser(kLogonOrdinary, QString()));
    const QString oldDir = PrgParam->NetFileDir();
    const int oldSession = PrgParam->StationSessionId();

    QStringList changed;
    PrgParam->SetOnDataFolderChanged([&](const QString& dir) { changed << dir; });
    // The general data cannot be opened from the new folder, but from the old one.
    PrgParam->SetOnReopenGeneralData([&](QString& errorText) {
        if (PrgParam->NetFileDir() == oldDir)
            return true;
        errorText = QStringLiteral("Obecné tabulky nelze otevřít.");
        return false;
    });
    int terminated = 0;
    PrgParam->SetOnTerminate([&] { ++terminated; });

    const QString target = path(QStringLiteral("share"));
    QDir().mkpath(target);
    m_script.answers = {IDYES};
    m_script.texts.clear();
    EXPECT_FALSE(PrgParam->ChangeDataFolder(target));
    EXPECT_EQ(PrgParam->NetFileDir(), oldDir);
    ASSERT_EQ(m_script.texts.size(), 2);
    EXPECT_EQ(m_script.texts.at(1),
              QStringLiteral("Chyba při připojování dat %1\r\rObecné tabulky nelze otevřít.").arg(target));
    EXPECT_EQ(changed, QStringList{oldDir});
    ASSERT_TRUE(CurrentUser->LoggedOn());
    EXPECT_EQ(CurrentUser->ID(), eva);
    EXPECT_EQ(CurrentUser->UserName(), QStringLiteral("Eva"));
    EXPECT_NE(PrgParam->StationSessionId(), oldSession);
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(m_prompt.proposed.size(), 1);  // no further question
}

TEST_F(DataFolders, FailedSwitchWithoutThePreviousUserAsksInsteadOfTheAdministrator)
{
    // Nobody was logged on before: the ordinary logon asks, and a cancel
    // leaves nobody logged on and ends the program.
    addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    PrgParam->SetOnReopenGeneralData([&](QString& errorText) {
        errorText = QStringLiteral("Obecné tabulky nelze otevřít.");
        return PrgParam->NetFileDir() != path(QStringLiteral("share"));
    });
    int terminated = 0;
    PrgParam->SetOnTerminate([&] { ++terminated; });
    const QString target = path(QStringLiteral("share"));
    QDir().mkpath(target);
    m_script.answers = {IDYES};
    EXPECT_FALSE(PrgParam->ChangeDataFolder(target));
    EXPECT_EQ(m_prompt.proposed.size(), 1);
    EXPECT_FALSE(CurrentUser->LoggedOn());
    EXPECT_NE(CurrentUser->ID(), 1);
    EXPECT_EQ(terminated, 1);
}

TEST_F(DataFolders, RefusedFolderKeepsTheUserLoggedOn)
{
    addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    m_prompt.answers = {{QStringLiteral("Eva"), QStringLiteral("heslo")}};
    ASSERT_TRUE(LogOnUser(kLogonOrdinary, QString()));
    int changed = 0;
    PrgParam->SetOnDataFolderChanged([&](const QString&) { ++changed; });

    const QString missing = path(QStringLiteral("missing"));
    m_script.texts.clear();
    EXPECT_FALSE(PrgParam->ChangeDataFolder(missing));  // not writable: it does not exist
    EXPECT_EQ(m_script.texts.last(),
              QStringLiteral("Nemáte právo zápisu do adresáře %1.\n\nAdresář s daty programu musíte mít přístupný "
                             "pro zápis.")
                  .arg(missing));
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(CurrentUser->LoggedOn());

    const QString nine = otherData(QStringLiteral("nine"), PrgParam->VersionMajor() + 9, 0);
    EXPECT_FALSE(PrgParam->ChangeDataFolder(nine));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(CurrentUser->LoggedOn());
    EXPECT_EQ(CurrentUser->UserName(), QStringLiteral("Eva"));
    EXPECT_NE(PrgParam->NetFileDir(), nine);
}
