// Tests with a second program instance: the test binary starts itself again
// with PELORN_DB_CHILD naming the part to play; that part runs before any
// test and ends the child process with its result.
#include "DbTestSupport.h"

#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelorn::db::test {
namespace {

constexpr int kRows = 10000;

// A database kept by an object that lives until the program ends and was
// made before any database existed (a program-wide pointer): static
// destruction closes it last, after every function's statics.
std::unique_ptr<Database> s_keptToTheEnd;

// A station on the server: edits record PELORN_DB_KEY of table Lagendy as
// user PELORN_DB_USER, writes what happened to the out file ("upraveno" or
// the refusal's message) and, with PELORN_DB_HOLD, keeps the record in edit
// until it is killed. Exit code 0 when the record was edited, 1 when refused.
int runStation(const QString& out)
{
    auto write = [&](const QString& text) {
        QFile f(out + QStringLiteral(".tmp"));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
        f.close();
        QFile::rename(out + QStringLiteral(".tmp"), out);  // the parent never reads half a file
    };
    Database db(QStringLiteral("Station"));
    db.setServer(qEnvironmentVariable("PELORN_TEST_PG"), qEnvironmentVariable("PELORN_DB_SCHEMA"));
    db.open();
    const QString user = qEnvironmentVariable("PELORN_DB_USER");
    const int key = qEnvironmentVariableIntValue("PELORN_DB_KEY");
    RecordLocks locks(db, LockOwner{user, QStringLiteral("ST-") + user, key});
    try {
        locks.acquire(QStringLiteral("Lagendy"), QString::number(key));
    } catch (const EngineError& e) {
        write(e.message());
        return 1;
    }
    auto tx = db.begin();
    db.exec(QStringLiteral("update Lagendy set Nazev = ? where Kod = ?"), {user, key});
    tx.commit();
    write(QStringLiteral("upraveno"));
    if (std::getenv("PELORN_DB_HOLD"))
        for (;;)
            ::pause();
    locks.release(QStringLiteral("Lagendy"), QString::number(key));
    return 0;
}

// Exit codes: 0 the expected outcome, 1 a different outcome, 2 an error.
int runChildPart(const char* part)
{
    const QString path = QString::fromLocal8Bit(std::getenv("PELORN_DB_FILE"));
    const QString out = QString::fromLocal8Bit(std::getenv("PELORN_DB_OUT"));
    try {
        if (std::strcmp(part, "station") == 0)
            return runStation(out);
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
        if (std::strcmp(part, "kept") == 0) {
            s_keptToTheEnd = std::make_unique<Database>(QStringLiteral("Kept"));
            s_keptToTheEnd->setPath(path);
            s_keptToTheEnd->open();
            return 0;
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

// A database still open when the program ends leaves its session cleanly,
// however late static destruction closes it.
TEST_F(Instances, ADatabaseOpenAtTheProgramsEndClosesCleanly)
{
    openDb(QStringLiteral("Pelorn-S.db"));
    const pid_t child = startChild({QStringLiteral("PELORN_DB_CHILD=kept"),
                                    QStringLiteral("PELORN_DB_FILE=") + file(QStringLiteral("Pelorn-S.db"))});
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitChild(child), 0);
}

TEST_F(Instances, TwoProcessesInsertingAtOnceLoseNoRow)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    db.exec(QStringLiteral("create table Radky(Klic integer primary key, Instance integer, Cislo integer, Text text)"));
    const QString path = QStringLiteral("PELORN_DB_FILE=") + file(QStringLiteral("Pelorn-S.db"));
    const pid_t a =
        startChild({QStringLiteral("PELORN_DB_CHILD=insert"), path, QStringLiteral("PELORN_DB_INSTANCE=1")});
    const pid_t b =
        startChild({QStringLiteral("PELORN_DB_CHILD=insert"), path, QStringLiteral("PELORN_DB_INSTANCE=2")});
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

// Two stations against one server: they edit different records of one table
// at once; a third that wants the record in edit is refused with the
// holder's name; when the holder's process dies, its lock goes with it.
using Stations = DbTest;

QString readWhenWritten(const QString& path, pid_t child)
{
    for (int i = 0; i < 600; ++i) {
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

TEST_F(Stations, EditDifferentRecordsAtOnceAndDeadHoldersLoseTheirLocks)
{
    if (testServer().isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
        GTEST_SKIP() << "PELORN_TEST_PG is not set";
    }
    const QString schema = QStringLiteral("t%1_stations").arg(::getpid());
    struct DropSchema {
        QString schema;
        ~DropSchema()
        {
            Database admin(QStringLiteral("admin"));
            admin.setServer(testServer(), QStringLiteral("public"));
            admin.open();
            admin.exec(QStringLiteral("drop schema if exists ") + quoteIdentifier(schema) + QStringLiteral(" cascade"));
        }
    } dropAtEnd{schema};
    Database db(QStringLiteral("Server"));
    db.setServer(testServer(), schema);
    DatabaseOptions o;
    o.create = true;
    db.setOptions(o);
    db.open();
    db.createTable(agendyDef());
    db.exec(QStringLiteral("insert into Lagendy values (1, 'Pokladna'), (2, 'Banka')"));
    auto station = [&](const QString& user, int key, const QString& out, bool hold) {
        QStringList env = {QStringLiteral("PELORN_DB_CHILD=station"), QStringLiteral("PELORN_DB_SCHEMA=") + schema,
                           QStringLiteral("PELORN_DB_USER=") + user, QStringLiteral("PELORN_DB_KEY=%1").arg(key),
                           QStringLiteral("PELORN_DB_OUT=") + file(out)};
        if (hold)
            env << QStringLiteral("PELORN_DB_HOLD=1");
        return startChild(env);
    };

    const pid_t jana = station(QStringLiteral("Jana"), 1, QStringLiteral("jana.txt"), true);
    ASSERT_GT(jana, 0);
    ASSERT_EQ(readWhenWritten(file(QStringLiteral("jana.txt")), jana), QStringLiteral("upraveno"));
    // Jana still has record 1 in edit: Karel edits record 2 meanwhile.
    const pid_t karel = station(QStringLiteral("Karel"), 2, QStringLiteral("karel.txt"), false);
    ASSERT_GT(karel, 0);
    EXPECT_EQ(waitChild(karel), 0);
    EXPECT_EQ(readWhenWritten(file(QStringLiteral("karel.txt")), -1), QStringLiteral("upraveno"));
    // Petr wants Jana's record: refused with her name.
    const pid_t petr = station(QStringLiteral("Petr"), 1, QStringLiteral("petr.txt"), false);
    ASSERT_GT(petr, 0);
    EXPECT_EQ(waitChild(petr), 1);
    EXPECT_EQ(readWhenWritten(file(QStringLiteral("petr.txt")), -1), QStringLiteral("Záznam uzamčen uživatelem Jana."));

    // Jana's station dies without releasing anything.
    ::kill(jana, SIGKILL);
    EXPECT_EQ(::waitpid(jana, nullptr, 0), jana);
    // The server ends the dead station's session as soon as it sees the
    // connection gone; until then the record stays locked.
    int result = 1;
    for (int attempt = 0; attempt < 50 && result != 0; ++attempt) {
        QFile::remove(file(QStringLiteral("petr2.txt")));
        const pid_t again = station(QStringLiteral("Petr"), 1, QStringLiteral("petr2.txt"), false);
        ASSERT_GT(again, 0);
        result = waitChild(again);
        if (result != 0)
            QThread::msleep(100);
    }
    EXPECT_EQ(result, 0);
    auto st = db.prepare(QStringLiteral("select Nazev from Lagendy order by Kod"));
    QStringList names;
    while (st.next())
        names << st.text(0);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Petr"), QStringLiteral("Karel")}));
}

}  // namespace
}  // namespace pelorn::db::test
