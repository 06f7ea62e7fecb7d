#pragma once

#include "admin/update/QGUpdCatalog.h"
#include "platform/net/NetClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace pelorn {
class TExIniFile;
}

namespace pelorn::admin {

// Where the update server is and how the program logs on to it; section
// "Aktualizace" of the local "Pelorn.cfg". The program keeps no password of
// its own: by default the download is anonymous over https and the
// integrity of program parts comes from their signatures. A user name and
// password put into the file are sent only over an encrypted connection and
// are never written back by the program.
struct TUpdateServerSettings {
    QString Url = QStringLiteral("https://aktualizace.pelorn.cz/");  // "Server"
    QString User = QStringLiteral("pelorn_updates");                 // "Uzivatel"
    QString Password;                                                // "Heslo"
    // The public key (Base64 of 32 bytes) that program parts must be signed
    // for; "VerejnyKlic". Empty: no program part can be installed.
    QByteArray PublicKey;

    static TUpdateServerSettings Read(const TExIniFile& ini);
};

// The lines the update writes for the user (the wizard's memo).
class TUpdateLog {
public:
    QStringList Lines;
    // Called after every change (the wizard repaints its memo).
    std::function<void()> OnChanged;

    // Appends Text; with Bytes > 0 the line is Text + "      (" + Bytes +
    // " bajtů)". Lets the application process pending events.
    void Add(const QString& text, qint64 bytes = 0);
    // The last line L becomes L + " ...  " + Text.
    void AppendToLast(const QString& text);
    void Clear();

private:
    void Changed();
};

// One progress bar of the update (the steps of the whole job, or the items
// or bytes of the current step).
class TUpdateBar {
public:
    int Position = 0;
    int Maximum = 0;
    std::function<void()> OnChanged;

    void SetPosition(int position);
    void SetMaximum(int maximum);
    void Step(int by = 1) { SetPosition(Position + by); }
};

// The connection to the update server and the server folder the next file
// names are taken from. The folders of the server:
//   "pelorn_updates/" (release notes), "pelorn_updates/2008/defs/",
//   "pelorn_updates/2008/lists/", "pelorn_updates/2008/pelorn/".
class TUpdateClient {
public:
    TUpdateClient();

    void SetServer(const TUpdateServerSettings& server);
    void SetProxy(const net::TProxySettings& proxy);
    const TUpdateServerSettings& Server() const { return m_server; }

    // Connects to the server (and logs in where a login is set); false
    // with LastReply holding the reason.
    bool Login();
    void Logout() {}
    void ChangeToUpdateRoot() { m_folder = QStringLiteral("pelorn_updates/"); }
    void ChangeToFormsFolder() { m_folder = QStringLiteral("pelorn_updates/2008/defs/"); }
    void ChangeToListsFolder() { m_folder = QStringLiteral("pelorn_updates/2008/lists/"); }
    void ChangeToProgramFolder() { m_folder = QStringLiteral("pelorn_updates/2008/pelorn/"); }
    // The address of a file of the current folder.
    QString FileUrl(const QString& fileName) const;
    // The size the server gives for the file, -1 when none.
    qint64 Size(const QString& fileName);
    bool Retrieve(const QString& fileName, const QString& target, qint64 expectedSize,
                  const net::TNetProgress& progress);
    // Ends a running transfer.
    void Abort() { m_net.Abort(); }
    QString LastReply() const { return m_net.LastError(); }

private:
    TUpdateServerSettings m_server;
    net::TNetClient m_net;
    QString m_folder;
};

// Everything one search and run share: the tables and folders, the server
// client, the log, the failed list, the two bars and the stop flag the wizard
// sets to interrupt.
class TUpdateContext {
public:
    TUpdateContext(data::TGUpdateTables& tables, TUpdateFolders folders);
    ~TUpdateContext();
    TUpdateContext(const TUpdateContext&) = delete;
    TUpdateContext& operator=(const TUpdateContext&) = delete;

    data::TGUpdateTables& T;
    TUpdateFolders F;
    TUpdateClient Client;
    TUpdateLog Log;
    QStringList FailedList;
    bool StopFlag = false;
    TUpdateBar Major, Minor;
    // Messages are shown in boxes (the wizard), not only logged.
    bool ShowMessages = true;
    // The per-file bar while a download runs: (received, expected).
    std::function<void(qint64, qint64)> OnFileProgress;
    // The private folder an update archive was unpacked into; it lives until
    // the next search or the end of the context.
    std::unique_ptr<QTemporaryDir> Unpacked;
};

// Fetches FileName of the server's current folder into LocalDir (with
// "/"): logs "Probíhá kopírování souboru %s" with the size the server
// gives, and then " ...  OK" or the two error lines (the name also goes to
// the failed list). The file counts as arrived only when complete and of
// the size the server gave; a failed transfer leaves an earlier file of
// that name untouched. StopFlag set before the transfer aborts silently,
// during it answers false without logging.
bool DownloadUpdateFile(TUpdateContext& ctx, const QString& fileName, const QString& localDir);
// Copies Source over Target through a temporary file beside it, checked by
// size, then leaves the target writable for its owner. True on success.
bool CopyFileOverwrite(const QString& source, const QString& target);
// The path names an existing file with the extension "zip" in any case.
bool IsZipFile(const QString& path);
// Unpacks the archive into a new private temporary folder (kept in
// ctx.Unpacked) and answers that folder. Every entry name is made relative
// ("\" read as "/"); an absolute name, a drive or a ".." segment refuses the
// whole archive with EUpdateError "Archiv %s obsahuje nepřípustnou cestu:
// %s." and nothing of it stays on disk.
QString UnpackUpdateZip(TUpdateContext& ctx, const QString& archivePath);
// When Dir holds the checksum list, the file must be listed there with its
// SHA-256; false with Error otherwise. Without a list, true.
bool CheckFileChecksum(const QString& dir, const QString& fileName, QString& error);
// The SHA-256 of a file as lower-case hex; empty when it cannot be read.
QString FileSha256(const QString& fileName);

}  // namespace pelorn::admin
