#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace pelorn::net::test {

// A minimal FTP server on 127.0.0.1 for the transfer tests: login (any
// user), CWD, PWD, TYPE, SIZE, EPSV/PASV and RETR of the files put into it,
// one control connection at a time, in its own thread. A file may announce
// (SIZE) more bytes than RETR sends.
class LoopbackFtpServer {
public:
    LoopbackFtpServer();
    ~LoopbackFtpServer();

    // Path: "/folder/name".
    void Put(const std::string& path, const QByteArray& body, qint64 announced = -1);
    // "ftp://127.0.0.1:<port>/"
    QString BaseUrl() const;
    int Logins() const { return m_logins; }

private:
    void Serve();
    void Session(int client);

    struct File {
        QByteArray body;
        qint64 announced;
    };
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_logins{0};
    std::mutex m_mutex;
    std::map<std::string, File> m_files;
    std::thread m_thread;
};

}  // namespace pelorn::net::test
