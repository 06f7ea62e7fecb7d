/*
 * Tests the network client against local files, a loopback HTTP server and a TLS server run by the
 * openssl tool. Most tests write a source or register it with a server, start a download into a
 * temporary folder, then check the result, the error text and what is left on disk. A recurring
 * rule is that a failed download leaves an already installed file unchanged. Error messages are
 * compared with their Czech wording, so changing those texts in the client breaks these tests.
 */
#include "platform/net/NetClient.h"

#include "LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace pelorn::net {
namespace {

// An unreadable file gives an empty array, which differs from the non-empty contents the tests
// expect.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT leaves this helper but not the calling test; the failure is still recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Only the target and nothing else may be left in the folder (no temporary
// file of a failed transfer).
QStringList Entries(const QString& dir)
{
    // Hidden files are included so that a leftover with a leading dot is seen too. The list comes
    // sorted by name, which the comparisons with fixed lists rely on.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Each test gets a new fixture and with it an empty folder of its own, removed when the test ends.
class NetClientFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
};

TEST_F(NetClientFixture, DownloadsLocalFileAndReportsSize)
{
    Write(Path(QStringLiteral("src.bin")), QByteArray(5000, 'x'));
    TNetClient client;
    const QString url = QUrl::fromLocalFile(Path(QStringLiteral("src.bin"))).toString();
    EXPECT_EQ(client.RemoteSize(url), 5000);
    // Keeps the last reported count, which must reach the full 5000 bytes by the end.
    qint64 lastSeen = 0;
    ASSERT_TRUE(client.Download(url, Path(QStringLiteral("dst.bin")), 5000, [&](qint64 received, qint64) {
        lastSeen = received;
    })) << client.LastError().toStdString();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("dst.bin"))), QByteArray(5000, 'x'));
    EXPECT_EQ(lastSeen, 5000);
    // A size that cannot be determined is reported as -1, which differs from the 0 of an empty
    // file.
    EXPECT_EQ(client.RemoteSize(QUrl::fromLocalFile(Path(QStringLiteral("missing"))).toString()), -1);
}

TEST_F(NetClientFixture, SizeMismatchKeepsInstalledFile)
{
    Write(Path(QStringLiteral("src.bin")), QByteArray(100, 'n'));
    Write(Path(QStringLiteral("dst.bin")), "old content");
    TNetClient client;
    // The source holds 100 bytes but 200 are expected. The copy itself could succeed, so it is the
    // size check that has to refuse it, before dst.bin is replaced.
    EXPECT_FALSE(client.Download(QUrl::fromLocalFile(Path(QStringLiteral("src.bin"))).toString(),
                                 Path(QStringLiteral("dst.bin")), 200));
    EXPECT_TRUE(client.LastError().contains(QStringLiteral("nebyl přenesen celý"))) << client.LastError().toStdString();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("dst.bin"))), QByteArray("old content"));
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("dst.bin"), QStringLiteral("src.bin")}));
}

TEST_F(NetClientFixture, HttpDownloadAndBrokenConnection)
{
    test::LoopbackHttpServer server;
    server.Put("/ok.txt", "hello world");
    // Sends 1000 bytes but announces 4000, which to the client looks like a connection lost
    // midway.
    server.Put("/cut.txt", QByteArray(1000, 'c'), 4000);
    TNetClient client;
    EXPECT_EQ(client.RemoteSize(server.BaseUrl() + QStringLiteral("ok.txt")), 11);
    ASSERT_TRUE(client.Download(server.BaseUrl() + QStringLiteral("ok.txt"), Path(QStringLiteral("ok.txt")), 11))
        << client.LastError().toStdString();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("ok.txt"))), QByteArray("hello world"));

    // An older version is in place, so the broken download has something it could damage.
    Write(Path(QStringLiteral("cut.txt")), "installed");
    EXPECT_FALSE(client.Download(server.BaseUrl() + QStringLiteral("cut.txt"), Path(QStringLiteral("cut.txt")), 4000));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("cut.txt"))), QByteArray("installed"));
    // The server answers 404 here; neither an empty file nor an error page may end up under the
    // target name.
    EXPECT_FALSE(client.Download(server.BaseUrl() + QStringLiteral("missing.txt"), Path(QStringLiteral("m.txt")), -1));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("m.txt"))));
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("cut.txt"), QStringLiteral("ok.txt")}));
}

TEST_F(NetClientFixture, AbortFromProgressStopsTransfer)
{
    test::LoopbackHttpServer server;
    // 4 MiB (4 << 20 bytes) is large enough that the transfer is normally still running when the
    // first bytes are reported.
    server.Put("/big.bin", QByteArray(4 << 20, 'b'));
    TNetClient client;
    EXPECT_FALSE(client.Download(server.BaseUrl() + QStringLiteral("big.bin"), Path(QStringLiteral("big.bin")), -1,
                                 [&](qint64 received, qint64) {
                                     // Waits for real data, so the abort hits a transfer under way
                                     // and not one that has yet to begin.
                                     if (received > 0)
                                         client.Abort();
                                 }));
    EXPECT_EQ(client.LastError(), QStringLiteral("Přenos byl přerušen."));
    // Neither the target nor a partial file may remain.
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

TEST_F(NetClientFixture, RefusesPasswordOverPlainHttpAndUnknownSchemes)
{
    test::LoopbackHttpServer server;
    server.Put("/a.txt", "a");
    TNetOptions options;
    options.User = QStringLiteral("pelorn_updates");
    options.Password = QStringLiteral("secret");
    TNetClient client(options);
    EXPECT_FALSE(client.Download(server.BaseUrl() + QStringLiteral("a.txt"), Path(QStringLiteral("a.txt")), -1));
    EXPECT_TRUE(client.LastError().startsWith(QStringLiteral("Heslo nelze odeslat")))
        << client.LastError().toStdString();
    // No request reached the server, so the refusal came before the password could travel
    // unencrypted.
    EXPECT_EQ(server.Requests(), 0);
    // Unsupported schemes must fail in Download as well as in Connect.
    EXPECT_FALSE(client.Download(QStringLiteral("scp://host/a"), Path(QStringLiteral("a.txt")), -1));
    EXPECT_FALSE(client.Connect(QStringLiteral("gopher://host/")));
}

TEST_F(NetClientFixture, ProxyRelaysPlainHttpRequests)
{
    // The loopback server stands in for a proxy: an http request through a
    // proxy goes to the proxy with the full address in its request line.
    test::LoopbackHttpServer proxy;
    // Names under .invalid are reserved and do not resolve, so the download can succeed only
    // through the proxy. The full address is the key because the server looks up the request
    // target as it stands.
    proxy.Put("http://update.invalid/f.txt", "via proxy");
    TNetOptions options;
    const QString base = proxy.BaseUrl();
    options.Proxy.Use = true;
    options.Proxy.Address = QStringLiteral("127.0.0.1");
    options.Proxy.Port = base.section(QLatin1Char(':'), 2).remove(QLatin1Char('/'));
    TNetClient client(options);
    ASSERT_TRUE(client.Download(QStringLiteral("http://update.invalid/f.txt"), Path(QStringLiteral("f.txt")), 9))
        << client.LastError().toStdString();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("f.txt"))), QByteArray("via proxy"));
}

// An https server with a certificate nobody vouches for, on the loopback
// address (the openssl tool's test server).
class UntrustedHttpsServer {
public:
    // Creates a certificate, picks a port, starts the server and waits until it accepts
    // connections. If a step fails, Ready stays false and the test can skip.
    explicit UntrustedHttpsServer(const QString& dir)
    {
        QProcess req;
        req.setWorkingDirectory(dir);
        // With -x509 the certificate is signed by its own key, so no trusted authority stands
        // behind it. -nodes leaves the key without a passphrase, so the server can start without
        // asking for one.
        req.start(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("1"),
             QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"), QStringLiteral("cert.pem")});
        // Also covers a machine without the openssl tool: a process that did not start makes
        // waitForFinished return false.
        if (!req.waitForFinished(30000) || req.exitCode() != 0)
            return;
        // A free port: bound, read and released again.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        // Must be read before close, since a server that is not listening reports port 0.
        m_port = probe.serverPort();
        probe.close();
        // With -WWW the server delivers files relative to its working directory, and it finds
        // cert.pem and key.pem there too.
        m_server.setWorkingDirectory(dir);
        m_server.start(
            QStringLiteral("openssl"),
            {QStringLiteral("s_server"), QStringLiteral("-accept"), QStringLiteral("127.0.0.1:%1").arg(m_port),
             QStringLiteral("-cert"), QStringLiteral("cert.pem"), QStringLiteral("-key"), QStringLiteral("key.pem"),
             QStringLiteral("-WWW"), QStringLiteral("-quiet")});
        // A started process may not be listening yet, so a plain TCP connection is tried up to 100
        // times. With at most 100 ms of waiting and a 50 ms pause per try, this gives up after
        // about 15 seconds.
        for (int i = 0; i < 100 && !m_ready; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
            m_ready = socket.waitForConnected(100);
            if (!m_ready)
                QThread::msleep(50);
        }
    }
    ~UntrustedHttpsServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            // The server does not exit by itself. Waiting after the kill makes sure it is gone
            // before the fixture removes the folder it works in.
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    bool Ready() const { return m_ready; }
    QString Url(const QString& name) const { return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_port).arg(name); }

private:
    QProcess m_server;
    int m_port = 0;
    bool m_ready = false;
};

TEST_F(NetClientFixture, HttpsRefusesAnUntrustedCertificate)
{
    // Lies in the folder the server delivers from, so the file exists and a refusal is not just a
    // missing page.
    Write(Path(QStringLiteral("notes.txt")), "served over tls");
    UntrustedHttpsServer server(dir.path());
    // Without the tool there is nothing to connect to, and the refusals below would pass for the
    // wrong reason.
    if (!server.Ready())
        GTEST_SKIP() << "the openssl test server could not be started";
    TNetClient client;
    EXPECT_FALSE(client.Download(server.Url(QStringLiteral("notes.txt")), Path(QStringLiteral("copy.txt")), -1));
    EXPECT_TRUE(client.LastError().startsWith(QStringLiteral("Chyba přenosu: "))) << client.LastError().toStdString();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("copy.txt"))));
    // The size query must refuse the certificate as well, not just the download.
    EXPECT_EQ(client.RemoteSize(server.Url(QStringLiteral("notes.txt"))), -1);
}

TEST(NetClient, ConnectToLocalFolder)
{
    QTemporaryDir dir;
    TNetClient client;
    EXPECT_TRUE(client.Connect(QUrl::fromLocalFile(dir.path() + QLatin1Char('/')).toString()));
    // For a file address, connecting depends on the folder being there: the same path with a
    // missing subfolder is refused.
    EXPECT_FALSE(client.Connect(QUrl::fromLocalFile(dir.path() + QStringLiteral("/none/")).toString()));
    EXPECT_TRUE(IsSecureUrl(QStringLiteral("https://x/")));
    EXPECT_FALSE(IsSecureUrl(QStringLiteral("ftp://x/")));
}

}  // namespace
}  // namespace pelorn::net
