#include "data/DataTestSupport.h"

#include "data/tables/MakeTables.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "data/QGShippedRegisters.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/crypto/PasswordHash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <vector>

namespace pelorn::data::test {

namespace {

// Users are made and logged on by the hundred in these tests; the slow
// password hash the program uses would take most of their time.
const bool kLightPasswordHashes = (crypto::UseLeastPasswordHashWorkForTests(), true);

}  // namespace

void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int RecordingMsgBoxes::Show(const QString& caption, const QString& text, int flags)
{
    captions.append(caption);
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
    ASSERT_TRUE(tables::MakeTablesG2(ProgramSharedDatabase(), {}, &failures)) << failures.join(u'\n').toStdString();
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

namespace {

// The folder of the built files of this process, removed at exit. A test
// that points the temporary folder elsewhere may remove the folder under it
// (several suites share a process), so a folder that is gone is made again
// and its files built again.
struct TBuiltFiles {
    std::unique_ptr<QTemporaryDir> dir;
    QHash<QString, QString> files;
};

TBuiltFiles& BuiltFiles()
{
    static TBuiltFiles built;
    if (!built.dir || !QFileInfo::exists(built.dir->path())) {
        built.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pelorn-built-XXXXXX"));
        built.files.clear();
    }
    return built;
}

}  // namespace

void CopyBuiltSqliteFile(const QString& key, const QString& file, const std::function<void(db::Database&)>& build)
{
    TBuiltFiles& built = BuiltFiles();
    ASSERT_TRUE(built.dir->isValid());
    QString source = built.files.value(key);
    if (source.isEmpty()) {
        source = built.dir->filePath(QString::number(built.files.size()) + QStringLiteral(".db"));
        db::Database database;
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        options.shared = false;
        database.setOptions(options);
        database.setPath(source);
        database.open();
        build(database);
        if (::testing::Test::HasFatalFailure())
            return;
        database.close();
        built.files.insert(key, source);
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(source, file)) << file.toStdString();
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool MakeFirmaTablesForTest(const QString& localDir, const QString& sharedDir, const QString& sharedSchema)
{
    if (!sharedSchema.isEmpty())
        return DbFirma().MakeFirmaTables(localDir, sharedDir);
    const auto makeAll = [](auto makers) {
        return [makers](db::Database& database) {
            for (const auto& maker : makers) {
                QStringList failures;
                ASSERT_TRUE(maker(database, {}, &failures)) << failures.join(u'\n').toStdString();
            }
        };
    };
    using Maker = bool (*)(db::Database&, const db::TMakeTablesProgress&, QStringList*);
    CopyBuiltSqliteFile(QStringLiteral("firma-local"), db::storageFile(db::StoragePart::CompanyLocal, localDir),
                        makeAll(std::vector<Maker>{&tables::MakeTablesLsys}));
    if (::testing::Test::HasFatalFailure())
        return false;
    for (const char* folder : {"LDATA/S", "CDATA/S", "KDATA/S", "JDATA/S", "SDATA/S", "MDATA/S"})
        QDir().mkpath(QDir(sharedDir).filePath(QString::fromLatin1(folder)));
    CopyBuiltSqliteFile(QStringLiteral("firma-shared"), db::storageFile(db::StoragePart::CompanyShared, sharedDir),
                        makeAll(std::vector<Maker>{&tables::MakeTablesL, &tables::MakeTablesC, &tables::MakeTablesK,
                                                   &tables::MakeTablesJ, &tables::MakeTablesS, &tables::MakeTablesM}));
    return !::testing::Test::HasFatalFailure();
}

std::unique_ptr<db::Database> OpenGeneralLocalWithRegisters(const QString& file)
{
    CopyBuiltSqliteFile(QStringLiteral("general-local-registers"), file, [](db::Database& general) {
        ASSERT_TRUE(tables::MakeTablesG1(general));
        LoadShippedRegisters(general, TShippedPart::Local);
    });
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    auto general = std::make_unique<db::Database>(QStringLiteral("PelornGL"));
    general->setOptions(options);
    general->setPath(file);
    general->open();
    return general;
}

std::unique_ptr<db::Database> ProgramDataTest::OpenLocalGeneralDb(const QString& root)
{
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    auto local = std::make_unique<db::Database>(QStringLiteral("PelornGL"));
    local->setPath(db::storageFile(db::StoragePart::ProgramLocal, root.isEmpty() ? m_dir.path() : root));
    local->setOptions(options);
    local->open();
    return local;
}

QString InstallationTest::path(const QString& relative) const { return m_dir.filePath(relative); }

}  // namespace pelorn::data::test
