/*
 * Restarts the running test program as a child that does one named job or a filtered set of tests,
 * and waits for it or kills it. Everything the child must know travels in environment variables:
 * StartChildJob names the job, ChildJobRunner looks it up in the registered jobs before the first
 * test, and the job's answer becomes the exit code. InstallationEnv in the parent and
 * ChildInstallation in the child are two halves of one protocol, so a variable added to one needs
 * its counterpart in the other. A started child stays a zombie until one of the waiting functions
 * collects it.
 */
#include "data/KillLoopSupport.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "platform/db/EngineError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelorn::data::test {

namespace {

// A local static is built on first use, so a job registered during the static initialisation of
// another source file finds the map ready.
std::map<std::string, ChildJob>& Jobs()
{
    static std::map<std::string, ChildJob> jobs;
    return jobs;
}

// Runs the job the environment names, once the program has started.
class ChildJobRunner : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* name = std::getenv("PELORN_CHILD_JOB");
        if (!name)
            return;
        // Exit code 3 marks a name nobody registered. _exit ends the child here, so neither its
        // tests nor its static destructors run.
        const auto it = Jobs().find(name);
        ::_exit(it == Jobs().end() ? 3 : it->second());
    }
};

[[maybe_unused]] ::testing::Environment* const kRunner = ::testing::AddGlobalTestEnvironment(new ChildJobRunner);

// The child job "spust": the program's start on the installation (its data
// connected, which cleans what killed runs left) and its end.
int StartProgramInChild()
{
    // An exception becomes exit code 1 with its text on stderr, which StartChildJob leaves
    // connected to the parent's.
    try {
        ChildInstallation installation;
        PrgParam->ConnectData(false);
        PrgParam->DisconnectData();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
[[maybe_unused]] const bool kStartJob = RegisterChildJob(kStartProgramJob, &StartProgramInChild);

}  // namespace

// Registering a name a second time replaces its earlier job.
bool RegisterChildJob(const char* name, ChildJob job)
{
    Jobs()[name] = job;
    return true;
}

pid_t StartSelf(const QString& filter, const QStringList& env, bool quiet)
{
    std::vector<QByteArray> envBytes;
    for (char** e = environ; *e; ++e)
        envBytes.emplace_back(*e);
    for (const QString& e : env)
        envBytes.push_back(e.toUtf8());
    // These pointers lead into the byte arrays of envBytes, which must stay unchanged until
    // posix_spawn returns; the null pointer ends the list.
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QByteArray filterArg = QByteArray("--gtest_filter=") + filter.toUtf8();
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filterArg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The redirections of descriptors 1 and 2 happen in the child only; the parent's output stays
    // as it is.
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, self, &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

pid_t StartChildJob(const char* name, const QStringList& env)
{
    // The child runs the current test's filter only, so that the job runs
    // (the environments run only when a test is selected).
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Must be called while a test runs, since current_test_info is null otherwise. The filter is
    // the full name, for instance Engines/SomeSuite.SomeTest/Sqlite.
    return StartSelf(QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name()),
                     QStringList{QStringLiteral("PELORN_CHILD_JOB=") + QString::fromUtf8(name)} + env);
}

// Waits without a time limit, and also answers -1 when waitpid fails, as for a child already
// collected.
int WaitChild(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void KillChild(pid_t pid)
{
    ::kill(pid, SIGKILL);
    // Once the wait returns, the child's process is gone and its open files are closed, so the
    // caller can examine what it left.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void OpenAfterKill(db::Database& database)
{
    for (int attempt = 0;; ++attempt) {
        try {
            database.open();
            return;
        } catch (const db::EngineError& e) {
            // Attempts 0 to 299 are each followed by a pause of 100 ms, 30 seconds in all; the
            // 301st refusal is thrown. Any other error is thrown at once.
            if (e.code() != db::EngineErrorCode::DatabaseInUse || attempt >= 300)
                throw;
        }
        QThread::msleep(100);
    }
}

int RunStart()
{
    const pid_t child = StartChildJob(kStartProgramJob, InstallationEnv());
    return child > 0 ? WaitChild(child) : -1;
}

bool WaitUntilReady(pid_t pid, const QString& readyFile)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(readyFile)) {
        int status = 0;
        // With WNOHANG, waitpid answers 0 while the child still runs. A child that has ended is
        // collected here, whereas one that ran out of time is still running when false is
        // returned.
        if (waitpid(pid, &status, WNOHANG) != 0 || waited.elapsed() > 120000)
            return false;
        QThread::msleep(20);
    }
    return QFile::remove(readyFile);
}

int KillCount(int defaultCount)
{
    // An unset variable or one that is no number reads as 0, so it gives the default, as 0 and
    // negative numbers do.
    const int set = qEnvironmentVariableIntValue("PELORN_KILLS");
    return set > 0 ? set : defaultCount;
}

QStringList InstallationEnv()
{
    const db::Database& shared = ProgramSharedDatabase();
    return {QStringLiteral("PELORN_CHILD_PROG=") + ProgramDir(),
            QStringLiteral("PELORN_CHILD_INSTALL=") + InstallDir(),
            QStringLiteral("PELORN_CHILD_SHARED=") + PrgParam->NetFileDir(),
            QStringLiteral("PELORN_CHILD_STATION=") + PrgParam->IdStanice(),
            QStringLiteral("PELORN_CHILD_SEED=%1").arg(PrgParam->CreationSeed()),
            QStringLiteral("PELORN_CHILD_SCHEMA=") + (shared.isServer() ? shared.serverSchema() : QString())};
}

// An empty schema means the shared tables are in files, and m_server then stays null.
ChildInstallation::ChildInstallation()
{
    const QString schema = qEnvironmentVariable("PELORN_CHILD_SCHEMA");
    if (!schema.isEmpty()) {
        m_server = std::make_unique<db::Database>(QStringLiteral("PelornGS"));
        m_server->setServer(qEnvironmentVariable("PELORN_TEST_PG"), schema);
        m_server->open();
        SetProgramSharedDatabase(m_server.get());
    }
    SetProgramDir(qEnvironmentVariable("PELORN_CHILD_PROG"));
    SetInstallDir(qEnvironmentVariable("PELORN_CHILD_INSTALL"));
    CreateDataGlobals();
    PrgParam->SetNetFileDir(qEnvironmentVariable("PELORN_CHILD_SHARED"));
    PrgParam->SetIdStanice(qEnvironmentVariable("PELORN_CHILD_STATION"));
    PrgParam->SetCreationSeed(qEnvironmentVariableIntValue("PELORN_CHILD_SEED"));
}

ChildInstallation::~ChildInstallation()
{
    // The program must let go of m_server's database before the last line frees it.
    SetProgramSharedDatabase(nullptr);
    CloseProgramSharedDatabase();
    FreeDataGlobals();
    SetProgramDir({});
    SetInstallDir({});
    m_server.reset();
}

void OpenStationDatabases(db::Database& local, db::Database& shared)
{
    local.setPath(qEnvironmentVariable("PELORN_KILL_LOCAL"));
    local.open();
    // Being set is enough here, even with an empty value, unlike PELORN_CHILD_SCHEMA, where empty
    // means files.
    if (qEnvironmentVariableIsSet("PELORN_KILL_SCHEMA"))
        shared.setServer(qEnvironmentVariable("PELORN_TEST_PG"), qEnvironmentVariable("PELORN_KILL_SCHEMA"));
    else
        shared.setPath(qEnvironmentVariable("PELORN_KILL_SHARED"));
    shared.open();
}

bool KillWhenDone(pid_t pid, const std::function<bool()>& done)
{
    // Asked once before any pause, so work already done costs no wait. The child is killed after a
    // timeout too.
    bool finished = done();
    QElapsedTimer timer;
    timer.start();
    while (!finished && timer.elapsed() < 120000) {
        QThread::msleep(200);
        finished = done();
    }
    KillChild(pid);
    return finished;
}

}  // namespace pelorn::data::test
