/*
 * Serves stored byte arrays over HTTP from a background thread, so download tests need no outside
 * network. The accept loop answers one request per connection and then closes it. Files are added
 * from the test thread under a mutex that the lookup also takes, while the stop flag and request
 * counter are atomic.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

namespace pelorn::net::test {

LoopbackHttpServer::LoopbackHttpServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_listen, 8);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // The port is already known here, so BaseUrl is valid as soon as the constructor returns.
    m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_stop = true;
    // Waits for a request in progress; an idle loop notices the flag within about 50 ms.
    m_thread.join();
    ::close(m_listen);
}

void LoopbackHttpServer::Put(const std::string& path, const QByteArray& body, qint64 announced)
{
    std::lock_guard lock(m_mutex);
    m_files[path] = File{body, announced < 0 ? body.size() : announced};
}

QString LoopbackHttpServer::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

void LoopbackHttpServer::Serve()
{
    while (!m_stop) {
        pollfd pfd{m_listen, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        Answer(client);
        ::close(client);
    }
}

void LoopbackHttpServer::Answer(int client)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd pfd{client, POLLIN, 0};
        if (::poll(&pfd, 1, 2000) <= 0)
            return;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<size_t>(n));
    }
    // Counts requests whose headers arrived in full, including those answered with 404.
    ++m_requests;
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, path;
    // From "GET /a.txt HTTP/1.1" this takes "GET" and "/a.txt". The target is matched as sent, so
    // a file stored under a full address answers a proxy request.
    line >> method >> path;
    File file;
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_files.find(path);
        if (it != m_files.end()) {
            file = it->second;
            found = true;
        }
    }
    std::string head;
    if (!found)
        head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    else
        head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(file.announced) + "\r\nConnection: close\r\n\r\n";
    ::send(client, head.data(), head.size(), MSG_NOSIGNAL);
    // HEAD gets the same headers without the body. When fewer bytes than announced are sent, the
    // close that follows cuts the transfer short.
    if (found && method == "GET")
        ::send(client, file.body.constData(), static_cast<size_t>(file.body.size()), MSG_NOSIGNAL);
}

}  // namespace pelorn::net::test
