#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Version information of program files and the single-instance guard.
//
// Linux executables carry no version resource, so the program's own
// executables and libraries carry one of their own: a section
// ".pelorn_version" that PELORN_VERSION_RESOURCE puts into the binary. It
// holds "PELORNVI" and a zero byte, then pairs of zero-terminated key and value texts (UTF-8),
// ended by an empty key; the pair "FixedFileVersion" holds the fixed file
// version as "major.minor.release.build". Files without such a section (other
// programs, data files) have no version information.

// Puts a version resource into the executable or library whose source
// expands it (at namespace scope, once per binary). Fixed is the fixed file
// version text "major.minor.release.build"; Strings further pairs as one
// literal, each key and value followed by "\0", for example
// "FileVersion\0" "10.5.7.2213\0".
#define PELORN_VERSION_RESOURCE(Id, Fixed, Strings)                                \
    extern "C" __attribute__((section(".pelorn_version"), used)) const char Id[] = \
        "PELORNVI\0FixedFileVersion\0" Fixed "\0" Strings

namespace pelorn {

// The fixed file version as two 32-bit words, most significant first; the
// four numbers are their high and low halves.
struct TFixedFileVersion {
    quint32 MS = 0;
    quint32 LS = 0;
    int Major() const { return static_cast<int>(MS >> 16); }
    int Minor() const { return static_cast<int>(MS & 0xFFFF); }
    int Release() const { return static_cast<int>(LS >> 16); }
    int Build() const { return static_cast<int>(LS & 0xFFFF); }
};

class TVersionInfo {
public:
    // Copies the name and reads the file's version resource; Valid() is false
    // when the file has none or cannot be read. Never throws for that.
    explicit TVersionInfo(const QString& fileName);

    QString FileName() const { return m_fileName; }
    bool Valid() const { return m_valid; }
    // Zeros when not valid.
    TFixedFileVersion GetFileVersion() const { return m_fixed; }
    // The string value Key; empty when not valid or not present.
    QString GetStringValue(const QString& key) const;
    // GetStringValue("FileVersion").
    QString GetFileVersionText() const;
    // The file's modification time; an invalid QDateTime when not valid.
    QDateTime GetFileDate() const;

private:
    QString m_fileName;
    bool m_valid = false;
    TFixedFileVersion m_fixed;
    QHash<QString, QString> m_strings;
};

// The "FileVersion" string of a file, empty when it has none.
QString FileVersionText(const QString& fileName);

// Parses the bytes of a version section. False when they are no version
// resource; the fixed version and strings are filled otherwise.
bool ParseVersionResource(const QByteArray& bytes, TFixedFileVersion& fixed, QHash<QString, QString>& strings);

// The private folder of this user's running programs (XDG_RUNTIME_DIR or
// Qt's private fallback); throws EOSError when it does not exist or is not
// owned by the user and closed to everybody else.
QString PrivateRuntimeDir();

// The single-instance guard. The first start of a program version listens on
// a local socket that only this user can reach, in the user's private runtime
// folder; a later start of the same version hands its command line to it and
// ends. Starts are serialised by a lock file beside the socket, waited for at
// most 5000 ms. The handed-over command line is untrusted text: it is length
// limited, taken only from a peer running as the same user, and only stored.
class TInstanceManager : public QObject {
    Q_OBJECT
public:
    enum class TStartResult {
        Run,  // go on with the start
        End,  // another instance took the command line (or could not be
              // waited for): this start ends
    };

    // Name: the instance name ("PELORNv" + the program's FileVersion); Dir:
    // the private folder for the socket and lock (PrivateRuntimeDir()).
    TInstanceManager(const QString& name, const QString& dir, QObject* parent = nullptr);
    ~TInstanceManager() override;

    // Runs the guard with this start's arguments. Run: this is the first
    // instance (now listening) or the running instance did not take the
    // command line; IsOnlyInstance() then tells which. Throws EOSError when
    // the socket cannot be set up.
    TStartResult Start(const QStringList& arguments, quint32 dataWord = 0);

    bool IsOnlyInstance() const { return m_isOnlyInstance; }
    QString Name() const { return m_name; }
    QString ServerPath() const;

    // What the last start of another process handed over.
    bool Received() const { return m_received; }
    QStringList LastCommandLine() const { return m_lastCommandLine; }
    quint32 LastDataWord() const { return m_lastDataWord; }
    // Called whenever a command line arrives (never set by the program).
    std::function<void(const QStringList&, quint32)> OnReceived;

    // Longest command line accepted, in bytes of UTF-8.
    static constexpr int MaxCommandLineBytes = 64 * 1024;

private:
    void Listen();
    void AcceptConnection();
    void ReadFrom(QLocalSocket* socket);
    // Hands the arguments to the running instance; the answers of the two
    // sends in a row, 0 for no answer.
    std::pair<int, int> Hand(QLocalSocket& socket, const QStringList& arguments, quint32 dataWord);

    QString m_name;
    QString m_dir;
    QLocalServer* m_server = nullptr;  // owned through QObject parenthood
    QHash<QLocalSocket*, QByteArray> m_pending;
    bool m_isOnlyInstance = true;
    bool m_received = false;
    QStringList m_lastCommandLine;
    quint32 m_lastDataWord = 0;
};

// "PELORNv" + the FileVersion of the running executable.
QString InstanceName();

// The program's guard: creates the process-wide TInstanceManager and runs it
// with the program's arguments; when another instance took them the process
// ends at once with exit code 0. Call once, after the application object
// exists and before any window.
void RunSingleInstanceGuard(const QStringList& arguments);
// The process-wide guard (nullptr before RunSingleInstanceGuard).
TInstanceManager* InstanceManager();
// True unless the guard found another instance that did not take the
// command line.
bool IsOnlyInstance();

}  // namespace pelorn
