#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace pelorn::db::driver {
class DriverConnection;
}

namespace pelorn {

// The engine's system version: version and interface level in hundredths
// (340 is 3.40), the date and time of the engine's build, its version text.
struct TSysVersion {
    qint64 iVersion = 0;
    qint64 iIntfLevel = 0;
    QDate dateVer;
    QTime timeVer;
    QString szVersion;
};

// The engine's configuration as far as it applies to this storage.
struct TSysConfig {
    bool bLocalShare = true;  // files are shared with other processes under the engine's locks
    QString szNetProtocol;    // none: the engine opens files directly
    bool bNetShare = false;   // the database lies on a network file system
    QString szNetType;        // the file system kind: "síťový" or "místní"
    QString szUserName;       // the logged-on user
    QString szIniFile;        // the database file the settings belong to
    QString szLangDriver;     // the collation of the program's tables
};

// The engine's working figures for one connection.
struct TSysInfo {
    qint64 iBufferSpace = 0;  // page cache, KiB
    qint64 iHeapSpace = 0;    // database size, KiB
    int iDrivers = 0;
    int iClients = 0;
    int iSessions = 0;
    int iDatabases = 0;  // databases attached to the connection
    int iCursors = 0;
};

// Runs one statement on an open connection and gives the first column of
// every row; engine errors are raised.
using TEngineQuery = std::function<QVariantList(const QString& sql)>;
// The query of a connection (not owned; it must outlive the query).
TEngineQuery EngineQueryOf(db::driver::DriverConnection& connection);

// Facts about the database engine for the support report. The engine is the
// SQLite library the program is linked with: its folder and files, its
// version and build, and the settings and figures of one open connection.
class TBdeInfo {
public:
    // Reads everything (Refresh(true)) through the query of a connection to
    // the database file FilePath. Engine errors are raised.
    TBdeInfo(TEngineQuery query, const QString& filePath);

    // With Full: the engine's folder and files and its version; always: the
    // configuration and the working figures.
    void Refresh(bool full);

    QString DllPath() const { return m_dllPath; }
    QString ConfigFile() const { return m_configFile; }
    QStringList DllList() const { return m_dllList; }
    const TSysVersion& SysVersion() const { return m_sysVersion; }
    const TSysConfig& SysConfig() const { return m_sysConfig; }
    const TSysInfo& SysInfo() const { return m_sysInfo; }

    QString NetType() const { return m_sysConfig.szNetType; }
    QString NetUserName() const { return m_sysConfig.szUserName; }
    QString LangDriver() const { return m_sysConfig.szLangDriver; }
    // The build's date at its hour and minute (seconds 0).
    QDateTime VersionDateTime() const;

    // The folder of the loaded engine library named by LibraryPrefix
    // ("libsqlite3"), from the process's memory map; empty when it is linked
    // in statically. MapsText is the content of /proc/self/maps.
    static QString LibraryFolder(const QString& mapsText, const QString& libraryPrefix);
    // The files of Folder whose names begin with LibraryPrefix, in the order
    // the listing gives.
    static QStringList LibraryFiles(const QString& folder, const QString& libraryPrefix);
    // The version text and the source identifier ("2022-12-28 14:03:47 …")
    // of the engine turned into the version record.
    static TSysVersion ParseVersion(const QString& versionText, const QString& sourceId);

private:
    QString QueryText(const QString& sql);
    qint64 QueryInt(const QString& sql);
    int QueryRowCount(const QString& sql);

    TEngineQuery m_query;
    QString m_filePath;
    QString m_dllPath;
    QString m_configFile;
    QStringList m_dllList;
    TSysVersion m_sysVersion;
    TSysConfig m_sysConfig;
    TSysInfo m_sysInfo;
};

}  // namespace pelorn
