/*
 * Exercises reading a version resource back from an executable, and the guard that lets one
 * instance per name run in a folder. Both meet in the version number compiled into the test
 * binary, which the process test expects to find in the instance name. Where a second start talks
 * to a first one, the first must answer from its event loop, so the second runs on a worker thread
 * or in a child process while the test thread serves events. Sockets and locks live in temporary
 * folders, which keeps the tests apart.
 */
#include "foundation/FVerInfo.h"

#include "foundation/FFileUtils.h"
#include "foundation/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtEndian>

#include <atomic>
#include <cstdlib>
#include <thread>

// The version resource of the test program itself.
PELORN_VERSION_RESOURCE(pelornTestVersion, "10.5.7.2213",
                        "FileVersion\0"
                        "10.5.7.2213\0"
                        "ProductName\0"
                        "Pelorn – zkouška\0");

namespace pelorn {
namespace {

using test::EnsureCoreApp;

// The link target is the path of the running binary, so the test does not depend on where or under
// what name it was started.
QString OwnExecutable() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

TEST(VersionInfo, ReadsTheResourceOfAProgram)
{
    ASSERT_EQ(pelornTestVersion[0], 'P');  // keeps the resource referenced
    const TVersionInfo info(OwnExecutable());
    ASSERT_TRUE(info.Valid());
    const TFixedFileVersion v = info.GetFileVersion();
    // Each half packs two 16-bit parts, the higher one first: 10 and 5 give 655365, 7 and 2213
    // give 460965.
    EXPECT_EQ(v.MS, (10u << 16) | 5u);
    EXPECT_EQ(v.LS, (7u << 16) | 2213u);
    EXPECT_EQ(info.GetFileVersionText(), QStringLiteral("10.5.7.2213"));
    EXPECT_EQ(info.GetStringValue(QStringLiteral("ProductName")), QStringLiteral("Pelorn – zkouška"));
    // An unknown name is no error; the comparison accepts a null as well as an empty string.
    EXPECT_EQ(info.GetStringValue(QStringLiteral("CompanyName")), QString());
    EXPECT_TRUE(info.GetFileDate().isValid());
    EXPECT_EQ(GetFileVersionText(OwnExecutable()), QStringLiteral("10.5.7.2213"));
    EXPECT_EQ(FileVersionText(OwnExecutable()), QStringLiteral("10.5.7.2213"));
}

TEST(VersionInfo, FilesWithoutResourceGiveEmptyTextsNeverErrors)
{
    QTemporaryDir tmp;
    QFile text(tmp.filePath("readme.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The literal is split because "\01" would be read as one octal escape, and the length is
    // passed because the text contains NULs.
    text.write(
        "PELORNVI\0FixedFileVersion\0"
        "1.2.3.4\0",
        30);  // not an ELF section
    text.close();
    QFile elfStub(tmp.filePath("short.elf"));
    ASSERT_TRUE(elfStub.open(QIODevice::WriteOnly));
    // Split for a similar reason: a hex escape takes all the hex digits that follow, so the E and
    // F of "ELF" would be swallowed.
    elfStub.write(
        "\x7f"
        "ELF\x02\x01",
        6);  // truncated header
    elfStub.close();
    // The last entry is an existing program without the resource, so finding the file is not
    // enough to get a file date.
    for (const QString& file : {tmp.filePath("readme.txt"), tmp.filePath("short.elf"), tmp.filePath("missing"),
                                QStringLiteral("/bin/true")}) {
        const TVersionInfo info(file);
        EXPECT_FALSE(info.Valid()) << file.toStdString();
        EXPECT_EQ(info.GetFileVersionText(), QString());
        EXPECT_EQ(info.GetFileVersion().MS, 0u);
        EXPECT_FALSE(info.GetFileDate().isValid());
        EXPECT_EQ(GetFileVersionText(file), QString());
    }
}

TEST(VersionInfo, ParseVersionResource)
{
    TFixedFileVersion fixed;
    QHash<QString, QString> strings;
    // The length covers the embedded NULs: 8 + 1 + 16 + 1 for the two names, then 11 + 2 for the
    // version, is 39. 65535 is the largest part that fits 16 bits.
    EXPECT_TRUE(ParseVersionResource(QByteArray("PELORNVI\0FixedFileVersion\0"
                                                "1.2.3.65535\0\0",
                                                39),
                                     fixed, strings));
    EXPECT_EQ(fixed.Major(), 1);
    EXPECT_EQ(fixed.Build(), 65535);
    // A number beyond 16 bits, a missing part or a wrong magic is no resource.
    EXPECT_FALSE(ParseVersionResource(QByteArray("PELORNVI\0FixedFileVersion\0"
                                                 "1.2.3.65536\0",
                                                 38),
                                      fixed, strings));
    EXPECT_FALSE(ParseVersionResource(QByteArray("PELORNVI\0FixedFileVersion\0"
                                                 "1.2.3\0",
                                                 32),
                                      fixed, strings));
    EXPECT_FALSE(ParseVersionResource(QByteArray("PELORNVX\0FixedFileVersion\0"
                                                 "1.2.3.4\0",
                                                 34),
                                      fixed, strings));
}

// Runs Work on another thread while this thread serves the event loop.
template <typename Work>
void WhileServing(Work work)
{
    // Set as the last step of the worker, after the work has stored its results. There is no time
    // limit here, so the work must end by itself.
    std::atomic<bool> done = false;
    std::thread thread([&] {
        work();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.join();
    // Handles what arrived between the last pass of the loop and the end of the work, so the
    // caller's checks see it.
    QCoreApplication::processEvents();
}

TEST(InstanceGuard, SecondStartHandsItsCommandLineToTheFirstAndEnds)
{
    EnsureCoreApp();
    QTemporaryDir dir;
    TInstanceManager first(QStringLiteral("PELORNv10.5.7.2213"), dir.path());
    ASSERT_EQ(first.Start({QStringLiteral("pelorn")}), TInstanceManager::TStartResult::Run);
    EXPECT_TRUE(first.IsOnlyInstance());
    EXPECT_FALSE(first.Received());

    // Spaces, quotes and a non-ASCII letter must arrive unchanged and still split into the same
    // three arguments.
    const QStringList arguments{QStringLiteral("pelorn"), QStringLiteral("/data/Firma \"Novák\" 1"),
                                QStringLiteral("--x=ž")};
    // Starts with the opposite of the expected result, so a start that never reports back fails
    // the check.
    TInstanceManager::TStartResult second = TInstanceManager::TStartResult::Run;
    WhileServing([&] {
        // Created and destroyed on the worker thread, because Qt objects such as sockets belong to
        // the thread that makes them.
        TInstanceManager other(QStringLiteral("PELORNv10.5.7.2213"), dir.path());
        second = other.Start(arguments, 7);
    });
    EXPECT_EQ(second, TInstanceManager::TStartResult::End);
    EXPECT_TRUE(first.Received());
    EXPECT_EQ(first.LastCommandLine(), arguments);
    EXPECT_EQ(first.LastDataWord(), 7u);
}

TEST(InstanceGuard, AnotherVersionRunsBeside)
{
    EnsureCoreApp();
    QTemporaryDir dir;
    TInstanceManager first(QStringLiteral("PELORNv10.5.7.2213"), dir.path());
    // Same folder, different name: the name alone keeps the two instances from finding each other.
    TInstanceManager other(QStringLiteral("PELORNv10.6.0.1"), dir.path());
    EXPECT_EQ(first.Start({}), TInstanceManager::TStartResult::Run);
    EXPECT_EQ(other.Start({}), TInstanceManager::TStartResult::Run);
    EXPECT_TRUE(first.IsOnlyInstance());
    EXPECT_TRUE(other.IsOnlyInstance());
}

TEST(InstanceGuard, RunningInstanceThatDoesNotTakeTheLineLetsTheStartGoOnNotAlone)
{
    EnsureCoreApp();
    QTemporaryDir dir;
    QLocalServer refusing;
    // Socket options take effect only when set before listen().
    refusing.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(refusing.listen(dir.filePath("PELORNv1.0.0.1")));
    // Plays a running instance that reads the message but answers with a single zero byte. The
    // handlers run on the test thread, served by WhileServing below.
    QObject::connect(&refusing, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = refusing.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            socket->readAll();
            // The length is needed: without it the text would end at the NUL and nothing would be
            // sent.
            socket->write("\0", 1);
        });
    });
    bool only = true;
    TInstanceManager::TStartResult result = TInstanceManager::TStartResult::End;
    WhileServing([&] {
        TInstanceManager second(QStringLiteral("PELORNv1.0.0.1"), dir.path());
        result = second.Start({QStringLiteral("pelorn")});
        // Read before the worker's instance goes out of scope. Run together with false means that
        // the start goes on although another instance holds the name.
        only = second.IsOnlyInstance();
    });
    EXPECT_EQ(result, TInstanceManager::TStartResult::Run);
    EXPECT_FALSE(only);
}

TEST(InstanceGuard, OversizedOrForeignMessagesAreRefused)
{
    EnsureCoreApp();
    QTemporaryDir dir;
    TInstanceManager first(QStringLiteral("PELORNv2.0.0.0"), dir.path());
    ASSERT_EQ(first.Start({}), TInstanceManager::TStartResult::Run);
    // Both frames go to the same instance, so it must still accept connections after refusing the
    // first one.
    for (const QByteArray& frame :
         {QByteArray("PLIG\0\0\0\0\x7f\xff\xff\xff", 12), QByteArray("HTTP/1.1 200 OK\r\n\r\n")}) {
        bool disconnected = false;
        WhileServing([&] {
            QLocalSocket socket;
            socket.connectToServer(first.ServerPath());
            // A failed assertion leaves only the lambda, so WhileServing still ends; disconnected
            // then stays false and the check after it fails.
            ASSERT_TRUE(socket.waitForConnected(2000));
            socket.write(frame);
            socket.waitForBytesWritten(2000);
            // Refused means closed without an answer. A server that merely stays silent lets the
            // wait time out with the socket still connected, which counts as a failure.
            disconnected = !socket.waitForReadyRead(2000) && socket.state() != QLocalSocket::ConnectedState;
        });
        EXPECT_TRUE(disconnected);
    }
    EXPECT_FALSE(first.Received());
}

TEST(InstanceGuard, LeftoverSocketFileOfAnEndedInstanceIsReplaced)
{
    EnsureCoreApp();
    QTemporaryDir dir;
    // An ordinary empty file stands at the socket's path; nobody listens there, so it must not be
    // taken for a running instance.
    QFile leftover(dir.filePath("PELORNv3.0.0.0"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    TInstanceManager first(QStringLiteral("PELORNv3.0.0.0"), dir.path());
    EXPECT_EQ(first.Start({}), TInstanceManager::TStartResult::Run);
    EXPECT_TRUE(first.IsOnlyInstance());
}

TEST(InstanceGuard, StartEndsWhenTheStartLockIsNotHadWithinFiveSeconds)
{
    EnsureCoreApp();
    QTemporaryDir dir;
    TInstanceManager guard(QStringLiteral("PELORNv4.0.0.0"), dir.path());
    QLockFile held(guard.ServerPath() + QStringLiteral(".lock"));
    // Takes the lock at once or fails the test. It stays held during Start(), which therefore has
    // to give up and report End rather than run unguarded.
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(guard.Start({}), TInstanceManager::TStartResult::End);
}

TEST(InstanceGuard, PrivateRuntimeDirIsClosedToOthers)
{
    const QString dir = PrivateRuntimeDir();
    EXPECT_FALSE(dir.isEmpty());
    // Masks out the owner's bits and compares the rest with no permissions at all; group and other
    // execute bits are not looked at.
    EXPECT_EQ(
        QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
}

}  // namespace
}  // namespace pelorn

namespace pelorn {
namespace {

// Started as a second process by the test below (never on its own): runs the
// program's guard with its own version and reports with its exit code that
// the start went on (3); a start the guard ended exits 0 inside the guard.
TEST(InstanceGuardProcess, DISABLED_SecondProgramStart)
{
    test::EnsureCoreApp();
    RunSingleInstanceGuard({QStringLiteral("pelorn"), QStringLiteral("/data/Firma 2")});
    // _Exit leaves at once, so the test framework cannot replace the exit code with its own
    // result. Code 4 would mean that the start went on beside another instance.
    std::_Exit(IsOnlyInstance() ? 3 : 4);
}

// Points the user's private runtime folder at a folder of the test.
class TRuntimeDirScope {
public:
    // The old value is saved before the body overwrites it. Child processes inherit the new one,
    // which lets both starts meet in the same folder.
    explicit TRuntimeDirScope(const QString& dir) : m_previous(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
    ~TRuntimeDirScope()
    {
        // A null value means the variable was not set at all, which differs from set but empty, so
        // it is removed again instead of being written.
        if (m_previous.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_previous);
    }

private:
    QByteArray m_previous;
};

TEST(InstanceGuardProcess, SecondProgramEndsAfterHandingItsCommandLine)
{
    test::EnsureCoreApp();
    QTemporaryDir runtime;
    // Declared after the folder, so the variable is restored before the folder is deleted.
    TRuntimeDirScope scope(runtime.path());
    ASSERT_EQ(InstanceName(), QStringLiteral("PELORNv10.5.7.2213"));
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // The child is this same binary; a DISABLED_ test is skipped even when the filter names it,
    // unless the second switch is given.
    const QStringList arguments{QStringLiteral("--gtest_filter=InstanceGuardProcess.DISABLED_SecondProgramStart"),
                                QStringLiteral("--gtest_also_run_disabled_tests")};
    {
        // The block ends the first instance before the second half of the test, which needs the
        // name to be free.
        TInstanceManager first(InstanceName(), PrivateRuntimeDir());
        ASSERT_EQ(first.Start({QStringLiteral("pelorn")}), TInstanceManager::TStartResult::Run);

        QProcess second;
        second.setProgram(program);
        second.setArguments(arguments);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start();
        ASSERT_TRUE(second.waitForStarted(5000));
        QElapsedTimer clock;
        clock.start();
        // waitForFinished() would block this thread and with it the first instance, whose answer
        // the child is waiting for. The loop gives up after 30 seconds.
        while (second.state() != QProcess::NotRunning && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(second.state(), QProcess::NotRunning);
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        // Code 0 could also come from a run in which no test matched the filter; the command line
        // received below proves the handover.
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(first.Received());
        EXPECT_EQ(first.LastCommandLine(), (QStringList{QStringLiteral("pelorn"), QStringLiteral("/data/Firma 2")}));
    }

    // Without a running instance the program's start goes on alone.
    QProcess alone;
    alone.setProgram(program);
    alone.setArguments(arguments);
    alone.setProcessChannelMode(QProcess::ForwardedChannels);
    alone.start();
    // Blocking is fine here, as no instance on this thread has to answer the child.
    ASSERT_TRUE(alone.waitForFinished(30000));
    EXPECT_EQ(alone.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(alone.exitCode(), 3);
    EXPECT_EQ(alone.exitCode(), 3);
}

}  // namespace
}  // namespace pelorn
