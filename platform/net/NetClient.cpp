/*
 * Blocking file transfers over libcurl, with the outcome kept in the client. Connect, RemoteSize
 * and Download each build a Handle of their own, let Prepare check the address and set the common
 * options, and, except for a local folder in Connect, run Perform. While Perform blocks, libcurl
 * hands that Handle to WriteToSink and OnTransferInfo, which reach the temporary file, the
 * progress callback and the abort flag through it. The flag is atomic, but the last error and the
 * received count are plain members, so a client serves one call at a time.
 */
#include "platform/net/NetClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace pelorn::net {

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString SchemeOf(const QString& url) { return QUrl(url).scheme().toLower(); }

// libcurl takes a count other than the one it passed as a write error, so the whole block is
// reported as consumed.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

bool IsSecureUrl(const QString& url)
{
    const QString scheme = SchemeOf(url);
    return scheme == QLatin1String("https") || scheme == QLatin1String("ftps") || scheme == QLatin1String("file");
}

struct TNetClient::Handle {
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    // libcurl keeps the pointer and writes here during the transfer, so the buffer has to live as
    // long as the curl handle.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    QByteArray url, user, password, proxy;
    const std::atomic<bool>* abort = nullptr;
    const TNetProgress* progress = nullptr;
    QFile* sink = nullptr;
    qint64 received = 0;
    bool writeFailed = false;

    Handle() { curl = curl_easy_init(); }
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

namespace {

size_t WriteToSink(char* data, size_t size, size_t count, void* userData)
{
    auto* handle = static_cast<TNetClient::Handle*>(userData);
    const qint64 bytes = static_cast<qint64>(size * count);
    // A short write, as on a full disk, returns 0; libcurl then stops with its own write error,
    // and writeFailed lets Download name the target file instead.
    if (handle->sink->write(data, bytes) != bytes) {
        handle->writeFailed = true;
        return 0;
    }
    handle->received += bytes;
    return size * count;
}

int OnTransferInfo(void* userData, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* handle = static_cast<TNetClient::Handle*>(userData);
    if (handle->progress && *handle->progress)
        (*handle->progress)(static_cast<qint64>(now), static_cast<qint64>(total));
    // The flag is read after the callback, so an Abort made inside it takes effect on this very
    // call; a non-zero answer makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK.
    return *handle->abort ? 1 : 0;
}

}  // namespace

TNetClient::TNetClient(TNetOptions options) : m_options(std::move(options)) { GlobalInit(); }

TNetClient::~TNetClient() = default;

bool TNetClient::Prepare(Handle& handle, const QString& url)
{
    m_lastError.clear();
    if (!handle.curl) {
        m_lastError = QStringLiteral("Knihovnu pro přenos souborů nelze inicializovat.");
        return false;
    }
    const QString scheme = SchemeOf(url);
    static const QStringList allowed = {QStringLiteral("ftp"), QStringLiteral("ftps"), QStringLiteral("http"),
                                        QStringLiteral("https"), QStringLiteral("file")};
    if (!allowed.contains(scheme)) {
        m_lastError = QStringLiteral("Adresa %1 nemá podporovaný protokol.").arg(url);
        return false;
    }
    const bool withLogin = !m_options.Password.isEmpty();
    // ftp passes this test because its login below demands TLS; http has no such switch and is
    // refused before a connection is made.
    if (withLogin && scheme == QLatin1String("http")) {
        m_lastError = QStringLiteral("Heslo nelze odeslat nešifrovaným spojením (%1).").arg(url);
        return false;
    }
    CURL* c = handle.curl;
    handle.abort = &m_abort;
    handle.url = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, handle.url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, handle.errorBuffer);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps,http,https,file");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // A redirect may lead to https only: http to https is followed, http to another http address
    // fails.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Without this an http answer such as 404 would count as success and its error page would be
    // stored as the file.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The default of 300 seconds gives 60 for connecting; a setting of 20 gives 20.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(m_options.TimeoutSeconds, 60L));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Ends a transfer that stays under the 1 byte per second set above for this long; a slow but
    // moving one may take its time.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, m_options.TimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    // libcurl calls the transfer-info function only with progress switched on, and Abort depends
    // on that function.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &handle);
    if (withLogin) {
        handle.user = m_options.User.toUtf8();
        handle.password = m_options.Password.toUtf8();
        curl_easy_setopt(c, CURLOPT_USERNAME, handle.user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, handle.password.constData());
        // A login over ftp goes only through a connection switched to TLS.
        if (scheme == QLatin1String("ftp"))
            curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    }
    if (m_options.Proxy.Use && !m_options.Proxy.Address.trimmed().isEmpty()) {
        QString proxy = m_options.Proxy.Address.trimmed();
        if (!m_options.Proxy.Port.trimmed().isEmpty())
            proxy += QLatin1Char(':') + m_options.Proxy.Port.trimmed();
        handle.proxy = proxy.toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXY, handle.proxy.constData());
        // The proxy only relays the connection; what it carries (and any
        // login) stays between the program and the server.
        if (scheme != QLatin1String("http"))
            curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, 1L);
    }
    return true;
}

bool TNetClient::Perform(Handle& handle)
{
    const CURLcode rc = curl_easy_perform(handle.curl);
    if (rc == CURLE_OK)
        return true;
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        m_lastError = QStringLiteral("Přenos byl přerušen.");
        return false;
    }
    // The buffer has the detailed text but can stay empty; the general text for the code is used
    // then.
    QString reason = QString::fromUtf8(handle.errorBuffer).trimmed();
    if (reason.isEmpty())
        reason = QString::fromUtf8(curl_easy_strerror(rc));
    m_lastError = QStringLiteral("Chyba přenosu: %1").arg(reason);
    return false;
}

bool TNetClient::Connect(const QString& url)
{
    // An Abort made before this point is forgotten; it counts only for a call already running.
    m_abort = false;
    Handle handle;
    if (!Prepare(handle, url))
        return false;
    if (SchemeOf(url) == QLatin1String("file")) {
        // A local source answers when its folder exists.
        if (QFileInfo(QUrl(url).toLocalFile()).isDir())
            return true;
        m_lastError = QStringLiteral("Složka %1 neexistuje.").arg(QUrl(url).toLocalFile());
        return false;
    }
    // Connection, TLS and (for ftp) the login; no file is requested.
    curl_easy_setopt(handle.curl, CURLOPT_CONNECT_ONLY, 1L);
    return Perform(handle);
}

qint64 TNetClient::RemoteSize(const QString& url)
{
    m_abort = false;
    Handle handle;
    if (!Prepare(handle, url))
        return -1;
    curl_easy_setopt(handle.curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle.curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
    if (!Perform(handle))
        return -1;
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    return length < 0 ? -1 : static_cast<qint64>(length);
}

bool TNetClient::Download(const QString& url, const QString& targetPath, qint64 expectedSize,
                          const TNetProgress& progress)
{
    m_abort = false;
    m_lastReceived = 0;
    Handle handle;
    if (!Prepare(handle, url))
        return false;
    const QFileInfo target(targetPath);
    // It lies in the target's own folder, so that the final rename stays within one file system;
    // for data.bin the template is .data.bin.part-XXXXXX. After a failure below, the destructor
    // removes the file.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".part-XXXXXX"));
    if (!temp.open()) {
        m_lastError = QStringLiteral("Soubor %1 nelze vytvořit.").arg(temp.fileTemplate());
        return false;
    }
    handle.sink = &temp;
    handle.progress = &progress;
    curl_easy_setopt(handle.curl, CURLOPT_WRITEFUNCTION, &WriteToSink);
    curl_easy_setopt(handle.curl, CURLOPT_WRITEDATA, &handle);
    const bool transferred = Perform(handle);
    // Taken before the result is checked, so LastReceived also tells how far a failed transfer
    // got.
    m_lastReceived = handle.received;
    if (!transferred) {
        if (handle.writeFailed)
            m_lastError = QStringLiteral("Soubor %1 nelze zapsat.").arg(targetPath);
        return false;
    }
    // Writes are buffered, so a full disk may show only here, while the old target can still be
    // kept.
    if (!temp.flush()) {
        m_lastError = QStringLiteral("Soubor %1 nelze zapsat.").arg(targetPath);
        return false;
    }
    // With 1000 bytes expected and 990 received the old target stays; a negative size skips the
    // test.
    if (expectedSize >= 0 && handle.received != expectedSize) {
        m_lastError = QStringLiteral("Soubor %1 nebyl přenesen celý (přijato %2 z %3 bajtů).")
                          .arg(target.fileName())
                          .arg(handle.received)
                          .arg(expectedSize);
        return false;
    }
    // QTemporaryFile creates its file for the owner alone; the finished file is to be readable by
    // others too.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    temp.close();
    // rename() replaces the target in one step; the temporary file object
    // then no longer finds its file to remove.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        m_lastError = QStringLiteral("Soubor %1 nelze zapsat.").arg(targetPath);
        return false;
    }
    temp.setAutoRemove(false);
    return true;
}

}  // namespace pelorn::net
