#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace pelorn::net::test {

// A minimal HTTP/1.1 server on 127.0.0.1 for the transfer tests: answers
// HEAD and GET of the files put into it, one connection at a time, in its own
// thread. A file may announce more bytes than it sends (a connection that
// breaks off).
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    void Put(const std::string& path, const QByteArray& body, qint64 announced = -1);
    // "http://127.0.0.1:<port>/"
    QString BaseUrl() const;
    int Requests() const { return m_requests; }

private:
    void Serve();
    void Answer(int client);

    struct File {
        QByteArray body;
        qint64 announced;
    };
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::map<std::string, File> m_files;
    std::thread m_thread;
};

}  // namespace pelorn::net::test
