/*
 * Runs a small FTP server for tests on a thread of its own. The constructor opens the control
 * socket and starts the accept loop, which handles one client's commands to the end before taking
 * the next. Downloads go over a second listening socket that EPSV or PASV opens and RETR uses up.
 * The test thread adds files while the server thread looks them up, so the file map is guarded by
 * a mutex; the stop flag and login counter are atomic.
 */
#include "LoopbackFtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelorn::net::test {

namespace {

// Leaves the port in the zeroed address at 0, so the system picks a free one, which getsockname
// then reads back. The socket is already listening on return, so a client can connect before
// accept is called. The caller owns the descriptor and must close it.
int ListenOnLoopback(int& port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(s, 4);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return s;
}

void Reply(int s, const std::string& text)
{
    // MSG_NOSIGNAL makes a send to a closed connection return an error; otherwise SIGPIPE could
    // end the test process.
    const std::string line = text + "\r\n";
    ::send(s, line.data(), line.size(), MSG_NOSIGNAL);
}

// One command line, without its line end; false when the peer is gone.
bool ReadLine(int s, std::string& buffer, std::string& line)
{
    // Bytes past the first line end stay in the buffer for the next call. If "USER a\r\nPASS
    // b\r\n" arrives at once, the first call returns "USER a" and erases 6 + 2 bytes, and the
    // second finds "PASS b" without waiting. Five seconds of silence count as a lost peer.
    while (buffer.find("\r\n") == std::string::npos) {
        pollfd pfd{s, POLLIN, 0};
        if (::poll(&pfd, 1, 5000) <= 0)
            return false;
        char chunk[1024];
        const ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    const size_t end = buffer.find("\r\n");
    line = buffer.substr(0, end);
    buffer.erase(0, end + 2);
    return true;
}

}  // namespace

LoopbackFtpServer::LoopbackFtpServer()
{
    m_listen = ListenOnLoopback(m_port);
    // Started last, since the thread reads m_listen at once.
    m_thread = std::thread([this] { Serve(); });
}

LoopbackFtpServer::~LoopbackFtpServer()
{
    // The flag must be set before the join, or the loop would not end. The listening socket is
    // closed only after the thread that polls it has finished.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

void LoopbackFtpServer::Put(const std::string& path, const QByteArray& body, qint64 announced)
{
    std::lock_guard lock(m_mutex);
    // A negative size means the real one. A larger size makes SIZE promise more than RETR
    // delivers; an existing path is replaced.
    m_files[path] = File{body, announced < 0 ? body.size() : announced};
}

QString LoopbackFtpServer::BaseUrl() const { return QStringLiteral("ftp://127.0.0.1:%1/").arg(m_port); }

void LoopbackFtpServer::Serve()
{
    while (!m_stop) {
        pollfd pfd{m_listen, POLLIN, 0};
        // The short timeout lets the loop look at m_stop again even when no client comes.
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        Session(client);
        ::close(client);
    }
}

void LoopbackFtpServer::Session(int client)
{
    Reply(client, "220 loopback");
    std::string buffer, line, cwd;
    // Listening socket for the next transfer, or -1 when no passive command is pending.
    int data = -1;
    while (!m_stop && ReadLine(client, buffer, line)) {
        const std::string cmd = line.substr(0, line.find(' '));
        const std::string arg = line.find(' ') == std::string::npos ? std::string() : line.substr(line.find(' ') + 1);
        auto find = [&](const std::string& name, File& file) {
            // The entry is copied under the lock, so a slow transfer does not block Put.
            std::lock_guard lock(m_mutex);
            auto it = m_files.find(cwd + "/" + name);
            if (it == m_files.end())
                return false;
            file = it->second;
            return true;
        };
        File file;
        if (cmd == "USER") {
            Reply(client, "331 password please");
        } else if (cmd == "PASS") {
            ++m_logins;
            Reply(client, "230 logged in");
        } else if (cmd == "PWD") {
            Reply(client, "257 \"/\"");
        } else if (cmd == "CWD") {
            // The root is kept as an empty string because find adds the slash: "/name" at the
            // root, "/folder/name" after CWD folder.
            if (arg == "/")
                cwd.clear();
            else
                cwd += "/" + arg;
            Reply(client, "250 ok");
        } else if (cmd == "TYPE") {
            Reply(client, "200 ok");
        } else if (cmd == "SIZE") {
            if (find(arg, file))
                Reply(client, "213 " + std::to_string(file.announced));
            else
                Reply(client, "550 no such file");
        } else if (cmd == "REST") {
            Reply(client, "350 ok");
        } else if (cmd == "EPSV" || cmd == "PASV") {
            if (data >= 0)
                ::close(data);
            int port = 0;
            data = ListenOnLoopback(port);
            // PASV sends the port as two bytes, high one first: 50000 becomes 195,80, as 195 * 256
            // + 80 = 50000.
            if (cmd == "EPSV")
                Reply(client, "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
            else
                Reply(client, "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                                  std::to_string(port % 256) + ")");
        } else if (cmd == "RETR") {
            if (!find(arg, file) || data < 0) {
                Reply(client, "550 no such file");
                continue;
            }
            pollfd pfd{data, POLLIN, 0};
            const int conn = ::poll(&pfd, 1, 5000) > 0 ? ::accept(data, nullptr, nullptr) : -1;
            Reply(client, "150 sending");
            if (conn >= 0) {
                ::send(conn, file.body.constData(), static_cast<size_t>(file.body.size()), MSG_NOSIGNAL);
                ::close(conn);
            }
            ::close(data);
            // Marks the socket as used up, so another RETR needs a new EPSV or PASV and the
            // cleanup below does not close it twice.
            data = -1;
            Reply(client, file.body.size() == file.announced ? "226 done" : "426 connection closed");
        } else if (cmd == "QUIT") {
            Reply(client, "221 bye");
            break;
        } else {
            Reply(client, "502 not implemented");
        }
    }
    if (data >= 0)
        ::close(data);
}

}  // namespace pelorn::net::test
