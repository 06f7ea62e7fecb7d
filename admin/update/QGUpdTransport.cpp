/*
 * Fetches update files from the server, unpacks archives and compares checksums, while keeping the
 * wizard's log and bars current. A caller sets the server, logs in, chooses a server folder and
 * then downloads names from that folder; the folder is only a prefix kept in the client, so
 * choosing it sends nothing. TUpdateContext carries the state the steps share: the log, the failed
 * names, the stop flag and the unpacked folder. Log changes and transfer progress both process
 * pending events, which is how a stop can arrive in the middle of a step, and why the flag is
 * tested repeatedly.
 */
#include "admin/update/QGUpdTransport.h"

#include "data/QGUpdateTables.h"
#include "foundation/FExIniFiles.h"
#include "platform/archive/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

namespace pelorn::admin {

namespace {

const QString kSection = QStringLiteral("Aktualizace");

}  // namespace

TUpdateServerSettings TUpdateServerSettings::Read(const TExIniFile& ini)
{
    TUpdateServerSettings s;
    s.Url = ini.ReadString(kSection, QStringLiteral("Server"), s.Url).trimmed();
    // FileUrl joins address, folder and name without adding separators, so a value ending in "upd"
    // would give "updpelorn_updates/". An empty address stays empty.
    if (!s.Url.isEmpty() && !s.Url.endsWith(QLatin1Char('/')))
        s.Url += QLatin1Char('/');
    s.User = ini.ReadString(kSection, QStringLiteral("Uzivatel"), s.User);
    s.Password = ini.ReadString(kSection, QStringLiteral("Heslo"), QString());
    s.PublicKey = QByteArray::fromBase64(ini.ReadString(kSection, QStringLiteral("VerejnyKlic"), QString()).toLatin1());
    return s;
}

// --- log and bars ---------------------------------------------------------------

void TUpdateLog::Add(const QString& text, qint64 bytes)
{
    Lines << (bytes > 0 ? text + QStringLiteral("      (") + QString::number(bytes) + QStringLiteral(" bajtů)") : text);
    Changed();
}

void TUpdateLog::AppendToLast(const QString& text)
{
    // With no line yet, an empty one is added so that Lines.last() is valid; the text then stands
    // alone after the dots.
    if (Lines.isEmpty())
        Lines << QString();
    Lines.last() += QStringLiteral(" ...  ") + text;
    Changed();
}

void TUpdateLog::Clear()
{
    Lines.clear();
    Changed();
}

void TUpdateLog::Changed()
{
    // The wizard is told first, so that the event processing that follows can already paint the
    // new text. Since events run here, a handler may change the context during any log call, and
    // callers must read StopFlag again afterwards.
    if (OnChanged)
        OnChanged();
    ProcessUpdateMessages();
}

void TUpdateBar::SetPosition(int position)
{
    // The value is stored before the callback, so the handler reads the new state. It is not
    // limited to Maximum; keeping it in range is up to the caller.
    Position = position;
    if (OnChanged)
        OnChanged();
}

void TUpdateBar::SetMaximum(int maximum)
{
    Maximum = maximum;
    if (OnChanged)
        OnChanged();
}

// --- client ---------------------------------------------------------------------

TUpdateClient::TUpdateClient() { SetServer(m_server); }

// The constructor runs this with the default settings, so the net client has a user name even if
// no settings are ever read. The options are read, changed and written back, which keeps a proxy
// set earlier by SetProxy.
void TUpdateClient::SetServer(const TUpdateServerSettings& server)
{
    m_server = server;
    net::TNetOptions options = m_net.Options();
    options.User = server.User;
    options.Password = server.Password;
    m_net.SetOptions(options);
}

void TUpdateClient::SetProxy(const net::TProxySettings& proxy)
{
    net::TNetOptions options = m_net.Options();
    options.Proxy = proxy;
    m_net.SetOptions(options);
}

bool TUpdateClient::Login()
{
    // Logging in forgets the chosen folder, so one of the ChangeTo methods must be called before
    // the next file name is used. Without it the name would be taken directly below the server
    // address.
    m_folder.clear();
    return m_net.Connect(m_server.Url);
}

QString TUpdateClient::FileUrl(const QString& fileName) const
{
    // Only the name is encoded, because the slashes of the folder must stay. "a b.zip" becomes
    // "a%20b.zip", and a slash inside a name becomes "%2F" instead of starting a subfolder.
    return m_server.Url + m_folder + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

qint64 TUpdateClient::Size(const QString& fileName) { return m_net.RemoteSize(FileUrl(fileName)); }

bool TUpdateClient::Retrieve(const QString& fileName, const QString& target, qint64 expectedSize,
                             const net::TNetProgress& progress)
{
    return m_net.Download(FileUrl(fileName), target, expectedSize, progress);
}

// --- context --------------------------------------------------------------------

TUpdateContext::TUpdateContext(data::TGUpdateTables& tables, TUpdateFolders folders) : T(tables), F(std::move(folders))
{
}

// Defined here because the header only declares QTemporaryDir, and deleting the Unpacked folder
// needs the complete type.
TUpdateContext::~TUpdateContext() = default;

// --- transfers ------------------------------------------------------------------

bool DownloadUpdateFile(TUpdateContext& ctx, const QString& fileName, const QString& localDir)
{
    ProcessUpdateMessages();
    // The name is later joined to localDir, so it is checked before the server is asked or a file
    // is written. A refused name throws and does not go to the failed list.
    if (!IsSafeUpdateFileName(fileName))
        throw EUpdateError(QStringLiteral("Nepřípustný název souboru: %1").arg(fileName));
    // An unknown size of -1 becomes 0, which makes the log line leave out the byte count and
    // passes 0 as the expected size.
    const qint64 size = std::max<qint64>(ctx.Client.Size(fileName), 0);
    if (ctx.StopFlag)
        dataset::Abort();
    // Logging processes events, so a stop can arrive between the two tests. Before the line is
    // written a stop ends in Abort; after it the function just answers false.
    ctx.Log.Add(QStringLiteral("Probíhá kopírování souboru %1").arg(fileName), size);
    if (ctx.StopFlag)
        return false;
    // A transfer the wizard interrupts ends at its next block.
    const net::TNetProgress progress = [&ctx](qint64 received, qint64) {
        // The expected size is reported once, by the call before the transfer; the calls for
        // single blocks pass 0 in its place.
        if (ctx.OnFileProgress)
            ctx.OnFileProgress(received, 0);
        ProcessUpdateMessages();
        if (ctx.StopFlag)
            ctx.Client.Abort();
    };
    if (ctx.OnFileProgress)
        ctx.OnFileProgress(0, size);
    const bool ok = ctx.Client.Retrieve(fileName, localDir + fileName, size, progress);
    // An interrupted transfer is neither logged as an error nor added to the failed list. The
    // answer can still be true when the file was complete before the stop took effect.
    if (ctx.StopFlag)
        return ok;
    if (ok) {
        ctx.Log.AppendToLast(QStringLiteral("OK"));
    } else {
        ctx.Log.Add(QStringLiteral("    ") + QStringLiteral("Chyba při kopírování souboru %1").arg(fileName));
        ctx.Log.Add(QStringLiteral("    ") + QStringLiteral("Popis chyby: %1").arg(ctx.Client.LastReply()));
        ctx.FailedList << fileName;
    }
    ProcessUpdateMessages();
    return ok;
}

bool CopyFileOverwrite(const QString& source, const QString& target)
{
    QFile in(source);
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    // A rename would replace a link itself and not the file behind it, and it cannot put a file in
    // place of a folder, so both are refused.
    const QFileInfo targetInfo(target);
    if (targetInfo.isSymLink() || targetInfo.isDir())
        return false;
    // The temporary file lies beside the target because a rename works only within one file
    // system. Until that rename the old target is untouched, and an early return removes the
    // temporary file automatically.
    QTemporaryFile temp(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                        QStringLiteral(".part-XXXXXX"));
    if (!temp.open())
        return false;
    qint64 copied = 0;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (temp.write(block) != block.size())
            return false;
        copied += block.size();
    }
    // A source that shrank or grew while being read shows up as a size difference. The flush must
    // succeed before the rename, or an incomplete file could replace the good one.
    if (copied != sourceInfo.size() || !temp.flush())
        return false;
    // QTemporaryFile creates its file for the owner alone, so reading is opened to group and
    // others here. The permissions of the source are not carried over.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    temp.close();
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(targetInfo.absoluteFilePath()).constData()) != 0)
        return false;
    // The rename has already moved the file to its final name, so there is nothing left for the
    // automatic removal to delete.
    temp.setAutoRemove(false);
    return true;
}

bool IsZipFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
}

namespace {

// The entry name as a relative path below the target, or empty when it may
// not be written there (absolute, a drive, "..", "." or an empty segment).
QString SafeEntryPath(QString name)
{
    // "a\b.txt" becomes "a/b.txt", while "C:x", "/x", "a/../b" and "a//b" give an empty result. In
    // "a/" the last segment is empty, which marks a folder and is accepted. An empty name comes
    // back empty and so counts as refused.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name[1] == QLatin1Char(':')))
        return QString();
    const QStringList segments = name.split(QLatin1Char('/'));
    for (int i = 0; i < segments.size(); ++i) {
        const QString& s = segments[i];
        const bool lastOfFolder = i == segments.size() - 1 && s.isEmpty();
        if (lastOfFolder)
            continue;
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
            return QString();
    }
    return name;
}

}  // namespace

QString UnpackUpdateZip(TUpdateContext& ctx, const QString& archivePath)
{
    // The folder is held locally until extraction has succeeded, so an exception on the way
    // deletes it with whatever was already written.
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pelorn-update-XXXXXX"));
    if (!dir->isValid())
        throw EUpdateError(QStringLiteral("Dočasnou složku pro rozbalení archivu %1 nelze vytvořit.").arg(archivePath));
    const QString root = dir->path();
    // The archive is listed and extracted with one open each; every entry
    // streams to its file under the size limit of update files.
    std::vector<archive::ZipExtractItem> items;
    // Names are checked for the whole archive before any file is extracted. Folder entries are
    // created at once, files are collected for a single extraction call.
    for (const archive::ZipEntryInfo& entry : archive::ZipEntries(archivePath)) {
        const QString rel = SafeEntryPath(entry.name);
        if (rel.isEmpty())
            throw EUpdateError(QStringLiteral("Archiv %1 obsahuje nepřípustnou cestu: %2.")
                                   .arg(QFileInfo(archivePath).fileName(), entry.name));
        if (rel.endsWith(QLatin1Char('/')))
            QDir(root).mkpath(rel);
        else
            items.push_back({entry.name, rel, kUpdateFileLimit});
    }
    try {
        archive::ExtractZipEntries(archivePath, root, items);
    } catch (const archive::ArchiveError& e) {
        throw EUpdateError(e.message());
    }
    // Taking over the new folder deletes the one from an earlier call, so paths into that one are
    // no longer valid.
    ctx.Unpacked = std::move(dir);
    return root;
}

QString FileSha256(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool CheckFileChecksum(const QString& dir, const QString& fileName, QString& error)
{
    QFile list(dir + QString::fromLatin1(kChecksumFile));
    if (!list.exists())
        return true;
    if (!list.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Seznam kontrolních součtů nelze přečíst.");
        return false;
    }
    QString expected;
    for (const QByteArray& raw : list.readAll().split('\n')) {
        // A line is the sum, blanks and the name, optionally with "*" before it. From "ab12
        // *x.zip" the blank is at 4, the sum is "ab12" and the name "x.zip". Only the first blank
        // separates, so names may contain blanks, and trimming also drops a carriage return. Lines
        // without a blank are skipped, and the first matching name decides.
        const QString line = QString::fromUtf8(raw).trimmed();
        const int blank = line.indexOf(QLatin1Char(' '));
        if (blank <= 0)
            continue;
        QString name = line.mid(blank).trimmed();
        if (name.startsWith(QLatin1Char('*')))
            name.remove(0, 1);
        if (name == fileName) {
            expected = line.left(blank).toLower();
            break;
        }
    }
    if (expected.isEmpty()) {
        error = QStringLiteral("Soubor %1 chybí v seznamu kontrolních součtů.").arg(fileName);
        return false;
    }
    // FileSha256 answers lower-case hex, which is why the listed sum was lowered. An unreadable
    // file gives an empty sum, which cannot equal the expected one and is reported as a mismatch.
    if (FileSha256(dir + fileName) != expected) {
        error = QStringLiteral("Kontrolní součet souboru %1 nesouhlasí.").arg(fileName);
        return false;
    }
    return true;
}

}  // namespace pelorn::admin
