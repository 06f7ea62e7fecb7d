#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace pelorn::data {

class TBoSession;
class TBoSeznamSession;
class TDbSession;
class TdbSeznamSession;

// The backup items whose last use and last backup the configuration keeps.
enum class TBackupItem { Sestavy, SeznamyProgramu, SystemoveTabulky, PohledyAFiltry, UzivatelskaNastaveni };
inline constexpr int kBackupItemCount = 5;
// The key of an item ("Sestavy", ...).
QString BackupItemKey(TBackupItem item);

// The program-wide parameters object: the station's configuration in the two
// "Pelorn.cfg" files (a local one in the program data folder and a shared one
// in the shared data folder), the folders derived from the program and shared
// data folders, the current station session and the program's version and
// product texts. One instance lives for the whole run (PrgParam).
//
// The configuration goes through TExIniFile; a missing or empty value reads
// as its default. The shared program data may live on a PostgreSQL server:
// key "DatabaseServer" of section "DataConnect" holds the libpq connection
// string or service name (never a password; the server takes it from
// ~/.pgpass or the service file). Empty means the shared program data are
// files under NetFileDir.
class TBoPrgParam {
public:
    using TBeforeDataFolderChange = std::function<void(const QString& oldDir, const QString& newDir)>;
    using TDataFolderChanged = std::function<void(const QString& dir)>;
    using TSessionEnded = std::function<void()>;

    // Creation touches no file: empty station ID, NetFileDir the program data
    // folder until Load, no session. The access objects are not owned.
    TBoPrgParam(TDbSession* dbSession, TdbSeznamSession* dbSeznamSession);
    ~TBoPrgParam();
    TBoPrgParam(const TBoPrgParam&) = delete;
    TBoPrgParam& operator=(const TBoPrgParam&) = delete;

    // --- configuration -------------------------------------------------------
    // Reads both files. A missing local file is written with the defaults and
    // copied to "Pelorn N.bak" (the first free N from 1). File errors reach
    // the caller (EIniFileError).
    void Load();
    // Writes every key of the local file and the eight dates of the shared
    // one; nothing else in either file is touched.
    void Save();
    QString ConfigFileName() const;
    QString SharedConfigFileName() const;

    const QString& IdStanice() const { return m_idStanice; }
    void SetIdStanice(const QString& v) { m_idStanice = v; }
    // The shared data folder as configured (QString, no trailing "/" added).
    const QString& NetFileDirValue() const { return m_netFileDir; }
    void SetNetFileDir(const QString& v) { m_netFileDir = v; }
    const QString& DatabaseServer() const { return m_databaseServer; }
    // Refuses (false, nothing changed) a connection text that carries a password.
    bool SetDatabaseServer(const QString& v);
    const QString& LastIni() const { return m_lastIni; }
    void SetLastIni(const QString& v) { m_lastIni = v; }
    const QString& LastUser() const { return m_lastUser; }
    void SetLastUser(const QString& v) { m_lastUser = v; }
    int IntervalProZalohy() const { return m_intervalProZalohy; }
    void SetIntervalProZalohy(int v) { m_intervalProZalohy = v; }
    int AktualizaceInterval() const { return m_aktualizaceInterval; }
    void SetAktualizaceInterval(int v) { m_aktualizaceInterval = v; }
    const QDateTime& AktualizaceDatumKontroly() const { return m_aktualizaceDatumKontroly; }
    void SetAktualizaceDatumKontroly(const QDateTime& v) { m_aktualizaceDatumKontroly = v; }
    bool Proxy() const { return m_proxy; }
    void SetProxy(bool v) { m_proxy = v; }
    const QString& ProxyAdr() const { return m_proxyAdr; }
    void SetProxyAdr(const QString& v) { m_proxyAdr = v; }
    const QString& ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(const QString& v) { m_proxyPort = v; }
    bool AktJazVer() const { return m_aktJazVer; }
    void SetAktJazVer(bool v) { m_aktJazVer = v; }
    // Null date-time stands for "never" (the value 0 of the files).
    QDateTime KdyPouziti(TBackupItem item) const;
    void SetKdyPouziti(TBackupItem item, const QDateTime& v);
    QDateTime KdyZaloha(TBackupItem item) const;
    void SetKdyZaloha(TBackupItem item, const QDateTime& v);
    quint32 TickAtConnect() const { return m_tickAtConnect; }
    void SetTickAtConnect(quint32 v) { m_tickAtConnect = v; }
    // The seed of the row signatures of the user tables (derived from the
    // data-creation stamp with CreationSeedOf).
    std::int32_t CreationSeed() const { return m_creationSeed; }
    void SetCreationSeed(std::int32_t v) { m_creationSeed = v; }

    // --- station session -----------------------------------------------------
    // Records the user as LastUser/LastIni and opens a session row for the
    // user, this station and now. False when the row could not be written.
    bool StartStationSession(int userId, const QString& userName, const QString& iniFileName);
    // Writes the end time of the open session, clears the record locks it
    // held, frees it and calls OnSessionEnded. Nothing when none is open.
    void EndStationSession();
    // ID of the open session, -1 when none.
    int StationSessionId() const;
    TBoSeznamSession& SessionList() { return *m_sessionList; }

    void SetOnBeforeDataFolderChange(TBeforeDataFolderChange f) { m_onBefore = std::move(f); }
    void SetOnDataFolderChanged(TDataFolderChanged f) { m_onChanged = std::move(f); }
    void SetOnSessionEnded(TSessionEnded f) { m_onSessionEnded = std::move(f); }
    // Called by the data-folder switch; each is skipped when none is registered.
    void DoBeforeDataFolderChange(const QString& oldDir, const QString& newDir);
    void DoDataFolderChanged(const QString& dir);

    // --- folders (with a trailing "/" only where ExeDir says so) --------------
    QString ExeDir() const;                // folder of the executable, with "/"
    QString ProgramDir() const;
    QString NetFileDir() const;            // the shared data folder
    QString LocalProgramDataDir() const;   // program folder + "DATAPRG"
    QString SharedProgramDataDir() const;  // shared folder + "DATAPRG"
    QString GDataLDir() const;             // program data + "GDATA/L"
    QString GDataSDir() const;             // shared folder + "DATAPRG/GDATA/S"
    QString LocalDataRootDir() const;      // program folder + "DATA"
    QString SharedDataRootDir() const;     // shared folder + "DATA"
    QString PrivateDir() const;            // program data + "WORK/Pri<tick>"
    QString WorkDir() const;               // program data + "WORK/Wrk<tick>"
    QString ExportsDir() const;            // program folder + "Exporty"
    QString HelpFileName() const;          // help folder + "p.chm"
    bool IsDataOnNetworkDrive() const;
    bool IsDataOnLocalDrive() const { return !IsDataOnNetworkDrive(); }

    // --- version and product texts -------------------------------------------
    int VersionMajor() const;
    int VersionMinor() const;
    int VersionRelease() const;
    int VersionBuild() const;
    QString VersionText4() const;
    QString VersionText3() const;
    QString VersionMajorMinor() const;
    QString VersionCaption() const;
    QString VersionShort() const;
    QString TitleWithVersion() const;
    QString BuildText() const;
    QDateTime VersionFileDate() const;
    int BuildKind() const { return 2; }
    bool IsInternalBuild() const { return BuildKind() == 0; }
    bool IsReleaseBuild() const { return BuildKind() == 2; }
    bool IsInternalUseBuild() const { return false; }
    QString VersionKindText() const;
    static QString ProductName();
    static QString ProductSubtitle();
    static QString ProductTitle();
    static QString VendorName();
    static QString CreatedByText();
    // The maker's web address, named in exported documents.
    static QString MakerWebAddress();
    QString DataLocationText() const;

private:
    void LoadShared();
    void SaveShared();

    TDbSession* m_dbSession;  // not owned
    std::unique_ptr<TBoSeznamSession> m_sessionList;
    std::unique_ptr<TBoSession> m_session;

    QString m_idStanice;
    QString m_netFileDir;
    QString m_databaseServer;
    QString m_lastIni;
    QString m_lastUser;
    int m_intervalProZalohy = 0;
    int m_aktualizaceInterval = 1;
    QDateTime m_aktualizaceDatumKontroly;
    bool m_proxy = false;
    QString m_proxyAdr;
    QString m_proxyPort;
    bool m_aktJazVer = false;
    QDateTime m_kdyPouziti[kBackupItemCount];
    QDateTime m_kdyZaloha[kBackupItemCount];
    quint32 m_tickAtConnect = 0;
    std::int32_t m_creationSeed = 0;

    TBeforeDataFolderChange m_onBefore;
    TDataFolderChanged m_onChanged;
    TSessionEnded m_onSessionEnded;
};

// The seed of the row signatures derived from the data-creation stamp alone,
// so that every station attached to the same data computes the same seed.
std::int32_t CreationSeedOf(const QDateTime& kdyZalozeno);
// True when a libpq connection text names a password (key "password" or a
// password in a URI); such a text is never kept in the program's files.
bool ConnectionHasPassword(const QString& connection);

}  // namespace pelorn::data
