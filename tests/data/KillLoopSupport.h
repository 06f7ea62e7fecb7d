#pragma once

#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <sys/types.h>

// Kill loops: a test starts its own program again as a child that does one
// job (a restore, a company creation) and kills it with SIGKILL at chosen
// moments, then checks what the next start finds.
namespace pelorn::data::test {

// A job of a child process: runs once the test program has started, before
// any test, and its answer becomes the child's exit code.
using ChildJob = int (*)();
// Registers the job under Name (at namespace scope, during static
// initialisation); answers true.
bool RegisterChildJob(const char* name, ChildJob job);
// Starts the test program again with the variables of Env added (NAME=value)
// to run the job Name; answers the child's process ID, -1 on failure.
pid_t StartChildJob(const char* name, const QStringList& env);
// Starts the test program again with the variables of Env added (NAME=value)
// to run the tests Filter selects (a --gtest_filter pattern); with Quiet its
// output goes nowhere. Answers the child's process ID, -1 on failure.
pid_t StartSelf(const QString& filter, const QStringList& env, bool quiet = false);
// The child's exit code once it ends; -1 when it was killed.
int WaitChild(pid_t pid);
// Kills the child with SIGKILL and waits for it.
void KillChild(pid_t pid);
// Opens Database again after its child was killed. A server ends a killed
// client's session only once the statement it was running is over, and until
// then the child's use of the database still counts: an open refused for
// that use is tried again for up to half a minute.
void OpenAfterKill(db::Database& database);
// The job of a child that starts the program on the installation (its
// data connected) and ends it, as the next start after a kill does.
inline constexpr const char* kStartProgramJob = "spust";
// Runs that child for the running ProgramDataTest and waits for it: its
// exit code, 0 when the start succeeded.
int RunStart();
// How many kills a loop makes: PELORN_KILLS when set, otherwise Default.
int KillCount(int defaultCount);
// Waits until the child Pid has written ReadyFile (it has opened the
// company and its work begins), however loaded the machine, and removes the
// file; false when the child ended first or two minutes passed.
bool WaitUntilReady(pid_t pid, const QString& readyFile);

// In a station: opens Local on the company file PELORN_KILL_LOCAL names and
// Shared on PELORN_KILL_SCHEMA of PELORN_TEST_PG when set, otherwise on the
// file PELORN_KILL_SHARED; throws what the engine throws.
void OpenStationDatabases(db::Database& local, db::Database& shared);

// Answers Yes to every question a station's work asks.
class TYesAnswers : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString&, int) override { return IDYES; }
    void BringToFront() override {}
};

// Lets the child Pid work until Done answers true (asked every 200 ms, for
// two minutes at most), then kills it; answers Done's last answer. A kill
// loop whose random moments all came too early on a loaded machine runs one
// more station with it, so that it is known to have checked real work.
bool KillWhenDone(pid_t pid, const std::function<bool()>& done);

// The installation of the running ProgramDataTest as variables for a child:
// program and installation folders, shared data folder, station, the seed
// of the signatures and, on a server, the schema of the program tables.
QStringList InstallationEnv();

// In the child: the installation the parent's variables describe, made the
// program's for the life of this object (folders, data-layer globals, the
// shared program database on its file or server schema).
class ChildInstallation {
public:
    ChildInstallation();
    ~ChildInstallation();
    ChildInstallation(const ChildInstallation&) = delete;
    ChildInstallation& operator=(const ChildInstallation&) = delete;
    bool OnServer() const { return m_server != nullptr; }

private:
    std::unique_ptr<db::Database> m_server;
};

}  // namespace pelorn::data::test
