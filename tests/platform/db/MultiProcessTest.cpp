// Tests with a second program instance: the test binary starts itself again
// with PELORN_DB_CHILD naming the part to play; that part runs before any
// test and ends the child process with its result.
#include "DbTestSupport.h"

#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Transaction.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelorn::db::test {
namespace {

constexpr int kRows = 10000;


// Exit codes: 0 the expected outcome, 1 a different outcome, 2 an error.
int runChildPart(const char* part)
{
    const QString path = QString::fromLocal8Bit(std::getenv("PELORN_DB_FILE"));
    const QString out = QString::fromLocal8Bit(std::getenv("PELORN_DB_OUT"));
    try {
        Database db(QStringLiteral("Child"));
        db.setPath(path);
        db.open();
        if (std::strcmp(part, "edit") == 0) {
            RecordLocks locks(db, LockOwner{QStringLiteral("Karel"), QStringLiteral("ST-2"), 2});
            QString message;
            int code = 1;
            try {
                locks.acquire(QStringLiteral("CPOKL"), QStringLiteral("PP\t7"));
                message = QStringLiteral("zamčeno");
                code = std::getenv("PELORN_DB_EXPECT_FREE") ? 0 : 1;
            } catch (const EngineError& e) {
                message = e.message();
                code = e.code() == EngineErrorCode::RecordLocked && !std::getenv("PELORN_DB_EXPECT_FREE") ? 0 : 1;
            }
            QFile f(out);
            if (f.open(QIODevice::WriteOnly))
                f.write(message.toUtf8());
            return code;
        }
        if (std::strcmp(part, "insert") == 0) {
            const int instance = std::atoi(std::getenv("PELORN_DB_INSTANCE"));
            auto st = db.prepare(QStringLiteral("insert into Radky(Instance, Cislo, Text) values (?, ?, ?)"));
            for (int i = 0; i < kRows;) {
                auto tx = db.begin();
                for (int j = 0; j < 100 && i < kRows; ++j, ++i)
                    st.bind(1, instance).bind(2, i).bind(3, QStringLiteral("řádek %1").arg(i)).exec();
                tx.commit();
            }
            return 0;
        }
    } catch (const EngineError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 2;
    }
    return 2;
}

[[maybe_unused]] const bool kChildRan = [] {
    if (const char* part = std::getenv("PELORN_DB_CHILD"))
        std::exit(runChildPart(part));
    return false;
}();

// Starts this test binary as a second instance with the extra environment.
pid_t startChild(const QStringList& env)
{
    std::vector<QByteArray> envBytes;
    for (char** e = environ; *e; ++e)
        envBytes.emplace_back(*e);
    for (const QString& e : env)
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=-*";
    char* argv[] = {self, filter, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

int waitChild(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

using Instances = DbTest;

TEST_F(Instances, SecondProcessEditingALockedRecordLearnsWhoHoldsIt)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    const QString out = file(QStringLiteral("child.txt"));
    const QStringList env = {QStringLiteral("PELORN_DB_CHILD=edit"),
                             QStringLiteral("PELORN_DB_FILE=") + file(QStringLiteral("Pelorn-S.db")),
                             QStringLiteral("PELORN_DB_OUT=") + out};
    {
        RecordLocks jana(db, LockOwner{QStringLiteral("Jana"), QStringLiteral("ST-1"), 1});
        jana.acquire(QStringLiteral("CPOKL"), QStringLiteral("PP\t7"));
        const pid_t child = startChild(env);
        ASSERT_GT(child, 0);
        EXPECT_EQ(waitChild(child), 0);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("Záznam uzamčen uživatelem Jana."));
    }
    // Released at the end of the edit: now the other instance gets the record.
    const pid_t child = startChild(env + QStringList{QStringLiteral("PELORN_DB_EXPECT_FREE=1")});
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitChild(child), 0);
}

TEST_F(Instances, TwoProcessesInsertingAtOnceLoseNoRow)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    db.exec(QStringLiteral("create table Radky(Klic integer primary key, Instance integer, Cislo integer, Text text)"));
    const QString path = QStringLiteral("PELORN_DB_FILE=") + file(QStringLiteral("Pelorn-S.db"));
    const pid_t a = startChild({QStringLiteral("PELORN_DB_CHILD=insert"), path, QStringLiteral("PELORN_DB_INSTANCE=1")});
    const pid_t b = startChild({QStringLiteral("PELORN_DB_CHILD=insert"), path, QStringLiteral("PELORN_DB_INSTANCE=2")});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(waitChild(a), 0);
    EXPECT_EQ(waitChild(b), 0);
    EXPECT_EQ(db.rowCount(QStringLiteral("Radky")), 2 * kRows);
    for (int instance : {1, 2}) {
        SqlBuilder q(QStringLiteral("select count(distinct Cislo) from Radky where Instance = "));
        q.value(instance);
        EXPECT_EQ(db.scalar(q).toInt(), kRows) << instance;
    }
}

}  // namespace
}  // namespace pelorn::db::test
