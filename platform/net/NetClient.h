#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace pelorn::net {

// A proxy for every transfer of a client. The port is text as the settings
// keep it; an empty port leaves the proxy's default.
struct TProxySettings {
    bool Use = false;
    QString Address;
    QString Port;
};

// What a client sends besides the address. A user name and password are
// sent only over an encrypted connection (https, ftps, or ftp switched to
// TLS); a plain ftp or http address with a password set is refused before
// anything leaves the computer. Without a password the transfer is
// anonymous and no user name is sent at all.
struct TNetOptions {
    TProxySettings Proxy;
    QString User;
    QString Password;
    // No byte for this long ends the transfer (seconds).
    long TimeoutSeconds = 300;
};

// Called while a transfer runs with the bytes received so far and the total
// the server announced (0 when unknown).
using TNetProgress = std::function<void(qint64 received, qint64 total)>;

// File transfers over libcurl: ftp, ftps, http, https and file addresses.
// Every call blocks until its transfer ends; Abort (from a progress callback
// or another thread) ends the running one at its next block. A failure is
// never an exception: the call answers false and LastError holds a Czech
// text with the library's reason.
class TNetClient {
public:
    explicit TNetClient(TNetOptions options = {});
    ~TNetClient();
    TNetClient(const TNetClient&) = delete;
    TNetClient& operator=(const TNetClient&) = delete;

    void SetOptions(const TNetOptions& options) { m_options = options; }
    const TNetOptions& Options() const { return m_options; }

    // Whether the server of the address answers: the connection (with TLS
    // and, for ftp, the login) is made and closed again; a file address
    // answers when its folder exists.
    bool Connect(const QString& url);
    // The size of the file in bytes as the server gives it (ftp SIZE, http
    // Content-Length, the file's size); -1 when it gives none or the file
    // is missing.
    qint64 RemoteSize(const QString& url);
    // Fetches the file into TargetPath. The bytes go to a new temporary file
    // beside the target; only a complete transfer whose size equals
    // ExpectedSize (any size when ExpectedSize < 0) replaces the target.
    // Otherwise the temporary file is removed and the target is left as it
    // was. True on success.
    bool Download(const QString& url, const QString& targetPath, qint64 expectedSize,
                  const TNetProgress& progress = {});
    // Ends the running transfer (safe from any thread); the flag stays set
    // until the next call starts.
    void Abort() { m_abort = true; }

    const QString& LastError() const { return m_lastError; }
    // Bytes the last Download received.
    qint64 LastReceived() const { return m_lastReceived; }

    // The state of one transfer (kept in the source).
    struct Handle;

private:
    bool Prepare(Handle& handle, const QString& url);
    bool Perform(Handle& handle);

    TNetOptions m_options;
    std::atomic<bool> m_abort{false};
    QString m_lastError;
    qint64 m_lastReceived = 0;
};

// The scheme of the address carries its own encryption (https, ftps, sftp)
// or is a local file.
bool IsSecureUrl(const QString& url);

}  // namespace pelorn::net
