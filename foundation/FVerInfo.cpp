/*
 * Reads version data embedded in an ELF program file and uses it to name a per-user local socket
 * that keeps a second copy of the program from starting. The version path runs from the section
 * reader through the key and value parser into TVersionInfo. The guard takes the instance name and
 * the private runtime folder, then either hands its arguments to a running instance or becomes the
 * listening server itself. Both sides of the socket share one frame layout and compare the peer's
 * user id with their own. RunSingleInstanceGuard must run before InstanceManager gives anything
 * but null.
 */
#include "foundation/FVerInfo.h"

#include "foundation/FFileUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorn {

namespace {

// The explicit length 9 makes the terminating NUL part of the magic, so parsing starts right
// behind it.
const QByteArray kMagic("PELORNVI\0", 9);
const QByteArray kSectionName(".pelorn_version");
const QByteArray kFrameMagic("PLIG", 4);
constexpr int kFrameHeader = 12;
constexpr int kLockWaitMs = 5000;
constexpr int kAnswerWaitMs = 5000;

// Reads an unsigned little-endian value of Size bytes at Offset.
quint64 ReadLe(const QByteArray& data, qsizetype offset, int size)
{
    // Goes from the highest byte down: the bytes 34 12 (hex) give 0x12, then 0x1234. The unsigned
    // cast keeps bytes from 0x80 up from being sign-extended.
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
    return value;
}

// Returns exactly size bytes or nothing, so callers need only test for empty.
QByteArray ReadAt(QFile& file, quint64 offset, quint64 size)
{
    // Size is tested first so that the subtraction cannot wrap. In a file of 100 bytes, a block of
    // 40 may start at 60 at the latest.
    if (size > static_cast<quint64>(file.size()) || offset > static_cast<quint64>(file.size()) - size)
        return QByteArray();
    if (!file.seek(static_cast<qint64>(offset)))
        return QByteArray();
    QByteArray bytes = file.read(static_cast<qint64>(size));
    return bytes.size() == static_cast<qsizetype>(size) ? bytes : QByteArray();
}

// The contents of the ELF section ".pelorn_version" of a file; empty when
// the file is no little-endian ELF file or has no such section.
QByteArray ReadVersionSection(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray ident = file.read(64);
    // 52 and 64 bytes are the header lengths of 32-bit and 64-bit ELF; the longer one is demanded
    // below once the class byte is known.
    if (ident.size() < 52 ||
        !ident.startsWith("\x7f"
                          "ELF") ||
        ident[5] != 1)
        return QByteArray();
    const bool is64 = ident[4] == 2;
    if (!is64 && ident[4] != 1)
        return QByteArray();
    if (is64 && ident.size() < 64)
        return QByteArray();
    const quint64 shoff = is64 ? ReadLe(ident, 0x28, 8) : ReadLe(ident, 0x20, 4);
    const quint64 shentsize = ReadLe(ident, is64 ? 0x3A : 0x2E, 2);
    const quint64 shnum = ReadLe(ident, is64 ? 0x3C : 0x30, 2);
    const quint64 shstrndx = ReadLe(ident, is64 ? 0x3E : 0x32, 2);
    // These limits keep the later reads inside headers: the name table's index must be a real
    // entry, and each entry must be long enough for the fields taken from it.
    if (shnum == 0 || shstrndx >= shnum || shentsize < (is64 ? 64u : 40u))
        return QByteArray();
    const QByteArray headers = ReadAt(file, shoff, shentsize * shnum);
    if (headers.isEmpty())
        return QByteArray();
    auto offsetOf = [&](quint64 i) {
        return is64 ? ReadLe(headers, static_cast<qsizetype>(i * shentsize + 0x18), 8)
                    : ReadLe(headers, static_cast<qsizetype>(i * shentsize + 0x10), 4);
    };
    auto sizeOf = [&](quint64 i) {
        return is64 ? ReadLe(headers, static_cast<qsizetype>(i * shentsize + 0x20), 8)
                    : ReadLe(headers, static_cast<qsizetype>(i * shentsize + 0x14), 4);
    };
    const QByteArray names = ReadAt(file, offsetOf(shstrndx), sizeOf(shstrndx));
    if (names.isEmpty())
        return QByteArray();
    for (quint64 i = 0; i < shnum; ++i) {
        const quint64 nameOffset = ReadLe(headers, static_cast<qsizetype>(i * shentsize), 4);
        if (nameOffset >= static_cast<quint64>(names.size()))
            continue;
        const char* name = names.constData() + nameOffset;
        const qsizetype room = names.size() - static_cast<qsizetype>(nameOffset);
        // The length is bounded by the rest of the table, so a name without a terminator is not
        // read past its end. Comparing lengths first also rules out names that merely begin with
        // the wanted one.
        if (static_cast<qsizetype>(qstrnlen(name, static_cast<size_t>(room))) == kSectionName.size() &&
            kSectionName == QByteArray(name, kSectionName.size()))
            return ReadAt(file, offsetOf(i), sizeOf(i));
    }
    return QByteArray();
}

bool ParseFixedVersion(const QString& text, TFixedFileVersion& fixed)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 n[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        if (!ok || value > 0xFFFF)
            return false;
        n[i] = value;
    }
    fixed.MS = (n[0] << 16) | n[1];
    fixed.LS = (n[2] << 16) | n[3];
    return true;
}

// Lives until the process ends, because the listening server is a child of this object.
std::unique_ptr<TInstanceManager> g_instanceManager;

// The user id of the process at the other end of a local socket; -1 when
// not known.
long PeerUid(qintptr descriptor)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    // The kernel supplies these credentials, not the peer. The -1 on failure equals no effective
    // user id, so callers treat an unknown peer as a different user.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return static_cast<long>(cred.uid);
}

// Lays out the magic, the data word, the payload length (both big-endian) and the arguments
// separated by NUL. The arguments "a" and "b" make 3 payload bytes and a frame of 15.
QByteArray Frame(const QStringList& arguments, quint32 dataWord)
{
    QByteArray payload = arguments.join(QChar(0)).toUtf8();
    // Cut before the length is written, so the header matches the bytes sent and the receiver's
    // limit is kept.
    payload.truncate(TInstanceManager::MaxCommandLineBytes);
    QByteArray frame = kFrameMagic;
    char word[4];
    qToBigEndian(dataWord, word);
    frame.append(word, 4);
    qToBigEndian(static_cast<quint32>(payload.size()), word);
    frame.append(word, 4);
    frame.append(payload);
    return frame;
}

}  // namespace

// After the magic come pairs of key, NUL, value, NUL. An empty key or a missing terminator ends
// the list; a value may be empty, and a repeated key keeps its last value. The result is true only
// when FixedFileVersion is present and well formed.
bool ParseVersionResource(const QByteArray& bytes, TFixedFileVersion& fixed, QHash<QString, QString>& strings)
{
    if (!bytes.startsWith(kMagic))
        return false;
    strings.clear();
    qsizetype pos = kMagic.size();
    while (pos < bytes.size()) {
        const qsizetype keyEnd = bytes.indexOf('\0', pos);
        if (keyEnd < 0 || keyEnd == pos)
            break;
        const qsizetype valueEnd = bytes.indexOf('\0', keyEnd + 1);
        if (valueEnd < 0)
            break;
        strings.insert(QString::fromUtf8(bytes.mid(pos, keyEnd - pos)),
                       QString::fromUtf8(bytes.mid(keyEnd + 1, valueEnd - keyEnd - 1)));
        pos = valueEnd + 1;
    }
    fixed = TFixedFileVersion();
    return ParseFixedVersion(strings.value(QStringLiteral("FixedFileVersion")), fixed);
}

TVersionInfo::TVersionInfo(const QString& fileName) : m_fileName(fileName)
{
    m_valid = ParseVersionResource(ReadVersionSection(fileName), m_fixed, m_strings);
    // Parsing can fail after pairs were already stored, so the partial result is dropped.
    if (!m_valid) {
        m_fixed = TFixedFileVersion();
        m_strings.clear();
    }
}

QString TVersionInfo::GetStringValue(const QString& key) const { return m_valid ? m_strings.value(key) : QString(); }

QString TVersionInfo::GetFileVersionText() const { return GetStringValue(QStringLiteral("FileVersion")); }

QDateTime TVersionInfo::GetFileDate() const
{
    if (!m_valid)
        return QDateTime();
    // Asked of the file system at each call, so it reflects the file now, not at construction.
    return QFileInfo(m_fileName).lastModified();
}

QString FileVersionText(const QString& fileName) { return TVersionInfo(fileName).GetFileVersionText(); }

QString PrivateRuntimeDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    struct stat st {};
    // lstat does not follow links, so a symbolic link in place of the folder is refused. Mode 0700
    // passes; 0750 throws.
    if (dir.isEmpty() || ::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw EOSError(QStringLiteral("Soukromou složku běžících programů uživatele (%1) nelze použít.").arg(dir));
    return dir;
}

TInstanceManager::TInstanceManager(const QString& name, const QString& dir, QObject* parent)
    : QObject(parent), m_name(RemoveInvalidFileChars(name)), m_dir(dir)
{
}

TInstanceManager::~TInstanceManager()
{
    if (m_server)
        m_server->close();
}

QString TInstanceManager::ServerPath() const { return AddBackslash(m_dir) + m_name; }

TInstanceManager::TStartResult TInstanceManager::Start(const QStringList& arguments, quint32 dataWord)
{
    // Held until Start returns, so looking for a server and creating one form a single step;
    // otherwise two simultaneous starts could both find none.
    QLockFile lock(ServerPath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);  // stale only when its process has ended
    if (!lock.tryLock(kLockWaitMs))
        return TStartResult::End;

    QLocalSocket socket;
    socket.connectToServer(ServerPath());
    if (socket.waitForConnected(1000)) {
        if (PeerUid(socket.socketDescriptor()) != static_cast<long>(::geteuid()))
            throw EOSError(QStringLiteral("Jiný uživatel obsadil soukromou složku %1.").arg(m_dir));
        const auto [first, second] = Hand(socket, arguments, dataWord);
        socket.disconnectFromServer();
        // A first answer of 0, which includes no answer in time, lets this process run without
        // listening.
        if (first != 0)
            return TStartResult::End;
        m_isOnlyInstance = second != 0;
        return TStartResult::Run;
    }
    Listen();
    return TStartResult::Run;
}

std::pair<int, int> TInstanceManager::Hand(QLocalSocket& socket, const QStringList& arguments, quint32 dataWord)
{
    int answers[2] = {0, 0};
    const QByteArray frame = Frame(arguments, dataWord);
    for (int& answer : answers) {
        socket.write(frame);
        if (!socket.waitForBytesWritten(kAnswerWaitMs))
            break;
        // An answer may already have arrived while the frame was being written; waiting for new
        // data would then run into the timeout.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kAnswerWaitMs))
            break;
        char byte = 0;
        if (socket.read(&byte, 1) == 1)
            answer = static_cast<unsigned char>(byte);
    }
    return {answers[0], answers[1]};
}

void TInstanceManager::Listen()
{
    // The lock is held: a socket file left here belongs to an instance that
    // has ended.
    QLocalServer::removeServer(ServerPath());
    m_server = new QLocalServer(this);
    // Takes effect only if set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(ServerPath()))
        throw EOSError(
            QStringLiteral("Ochranu proti druhému spuštění programu nelze zřídit: %1").arg(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &TInstanceManager::AcceptConnection);
}

void TInstanceManager::AcceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (PeerUid(socket->socketDescriptor()) != static_cast<long>(::geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_pending.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
        // Data may have arrived before readyRead was connected, so it is read once directly.
        ReadFrom(socket);
    }
}

void TInstanceManager::ReadFrom(QLocalSocket* socket)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    QByteArray& buffer = it.value();
    buffer.append(socket->readAll());
    // The socket delivers a stream: a read may hold part of a frame or several. Complete frames
    // are taken in turn and the remainder waits in the buffer for the next call.
    while (buffer.size() >= kFrameHeader) {
        const quint32 length = qFromBigEndian<quint32>(buffer.constData() + 8);
        if (!buffer.startsWith(kFrameMagic) || length > static_cast<quint32>(MaxCommandLineBytes)) {
            // Erased before abort, whose disconnected signal removes the entry too and would leave
            // the iterator dangling.
            m_pending.erase(it);
            socket->abort();
            return;
        }
        if (buffer.size() < kFrameHeader + static_cast<qsizetype>(length))
            return;
        m_lastDataWord = qFromBigEndian<quint32>(buffer.constData() + 4);
        const QString text = QString::fromUtf8(buffer.mid(kFrameHeader, length));
        m_lastCommandLine = text.isEmpty() ? QStringList() : text.split(QChar(0));
        buffer.remove(0, kFrameHeader + length);
        if (OnReceived)
            OnReceived(m_lastCommandLine, m_lastDataWord);
        m_received = true;
        // The answer follows the handler, so the sender waits while OnReceived runs.
        socket->write("\x01", 1);
        socket->flush();
    }
}

// The version is part of the name, so copies with different version texts do not block each other.
QString InstanceName()
{
    return QStringLiteral("PELORNv") + FileVersionText(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
}

void RunSingleInstanceGuard(const QStringList& arguments)
{
    g_instanceManager = std::make_unique<TInstanceManager>(InstanceName(), PrivateRuntimeDir());
    if (g_instanceManager->Start(arguments) == TInstanceManager::TStartResult::End)
        std::exit(0);
}

TInstanceManager* InstanceManager() { return g_instanceManager.get(); }

// Also true while no guard has been set up.
bool IsOnlyInstance() { return !g_instanceManager || g_instanceManager->IsOnlyInstance(); }

}  // namespace pelorn
