#pragma once

#include "foundation/FErrors.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pelorn::data {

class TBoSession;
class TBoSeznamSession;
class TDbSession;
class TDbUser;
class TdbSeznamSession;

// The one row of the data-version table "GVERSION.DB": the version of the
// program that owns the shared program data and when the data were created.
struct TDataVersion {
    int VersionMajor = 0;
    int VersionMinor = 0;
    int VersionRelease = 0;
    QDateTime KdyZalozeno;  // null: never stamped
};

// The shared program data cannot be used as they are (a group of tables only
// partly present, a data-module reopen that failed, nobody logged on after a
// switch). The message is Czech and complete.
class EProgramDataError : public Exception {
public:
    using Exception::Exception;
};

// The display the program shows its windows on: the colour depth (colour
// planes times bits per pixel; 0 or less when there is no screen) and the
// opening of the desktop's display settings. The window layer installs its
// own at start; without one the program has no display and nothing is checked.
struct TDisplayHooks {
    std::function<int()> ColorDepth;
    // Empty: the foundation's ShowDisplaySettings.
    std::function<void()> ShowSettings;
};
void SetDisplayHooks(TDisplayHooks hooks);

// The backup items whose last use and last backup the configuration keeps.
enum class TBackupItem { Sestavy, SeznamyProgramu, SystemoveTabulky, PohledyAFiltry, UzivatelskaNastaveni };
inline constexpr int kBackupItemCount = 5;
// The key of an item ("Sestavy", ...).
QString BackupItemKey(TBackupItem item);

// The path of `name` in the folder `dir`, with one separator between them.
QString JoinPath(const QString& dir, const QString& name);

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
    // Payroll offers concurrent employments of one employee ([Param]
    // SoubehMezd of the station's program settings; off by default).
    bool SoubehMezd() const { return m_soubehMezd; }
    void SetSoubehMezd(bool v) { m_soubehMezd = v; }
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

    // --- start-up checks and data version (QBoPrgStart.cpp) -----------------
    // The display shows more than 16 colours (2 to the colour depth, counted
    // in 64 bits). Otherwise the error box "Program nelze spustit. ..." is
    // shown, the display settings are opened and the result is false. True
    // when no display hooks are installed.
    bool CheckColorDepth();
    bool CheckDisplayColors() { return CheckColorDepth(); }
    // The engine's settings the program needs: the page cache and the lock
    // wait of every database made afterwards are raised silently to their
    // minimums. The engine has no configuration shared with other programs
    // that would need a restart, so the result is always false (the program
    // need not end).
    bool CheckBdeConfig(bool askToApply);

    // Attaches the program to the shared data folder NetFileDir: closes the
    // shared program database, makes this instance's private and work folders
    // (new names, created exclusively) and the four view folders, opens the
    // database, clears the record locks of holders that are gone, makes the
    // program tables of a brand-new data folder, stamps the data
    // (InitCreationStamp(forceNewData)) and creates the user and company
    // tables where their whole group is missing, with the administrator (ID
    // 1) in a new users table. A group only partly present raises
    // EProgramDataError pointing to "Údržba dat"; a shared data folder that
    // does not exist raises db::EngineError DatabaseMissing; other engine
    // and file errors reach the caller unchanged. No file is deleted.
    void ConnectData(bool forceNewData);
    // Closes the shared program database and removes the instance folders
    // (CleanInstanceDirs). Raises EInOutError when a folder cannot be removed.
    void DisconnectData();
    // Deletes everything in this instance's private and work folders and
    // removes both; nothing when this instance made none.
    void CleanInstanceDirs();
    bool IsConnected() const { return m_connected; }

    // The data version of the program data under Root (a shared data folder):
    // none when the version table is missing, unreadable, empty or not of
    // its exact structure. Read without holding the other folder's database
    // open; the connected folder is read through its open database.
    std::optional<TDataVersion> ReadDataVersion(const QString& root);
    // "major.minor" of the data under Root; empty when unreadable.
    QString DataVersionText(const QString& root);
    // The major number of the data under Root as text; empty when unreadable.
    QString DataVersionMajor(const QString& root);
    // The data-version rule of the start: true when DataVersionMajor of
    // NetFileDir is the program's major version; otherwise false with
    // errorText "Složka %s již obsahuje data\npro verzi programu %s,\nale
    // vaše verze programu je %s.".
    bool CheckDataVersion(QString& errorText);
    // The version message for a folder (both versions as major.minor).
    QString DataVersionMismatchText(const QString& folder);
    // Writes KdyZalozeno = now when forced or never stamped (an empty version
    // table gets its row with the program's version); derives CreationSeed.
    // True when the stamp was written. Raises when the table is missing.
    bool InitCreationStamp(bool force);
    // A new stamp and the rows of the three user tables signed again under
    // the new seed, in one transaction (the restore of a backup).
    void ResetCreationStamp();
    void RenewDataCreation() { ResetCreationStamp(); }

    // Whether Folder may serve as the shared data folder; asks to create or
    // fill it. Filled tells that FillDataFolder ran. Every error is shown in
    // the error box and gives false.
    bool PrepareDataFolder(const QString& folder, bool& filled);
    // Copies the program tables of the program folder's own shared part into
    // Folder + "DATAPRG/GDATA/S" and removes there the users, company and
    // record-lock contents, so that the next ConnectData(true) makes the
    // administrator alone. Without a source the tables are made empty.
    void FillDataFolder(const QString& folder);
    // Switches the running program to Folder: the current user is logged
    // off, the folder prepared, the data reconnected, the general data
    // reopened (SetOnReopenGeneralData) and the logon run. On a failure the
    // error box "Chyba při připojování dat %s\r\r%s" is shown and the old
    // folder reconnected; the previous user is logged on again (or the
    // ordinary logon asks), never the administrator by default. True when the
    // program now works on Folder. When nobody is logged on at the end, the
    // application is told to terminate (SetOnTerminate).
    bool ChangeDataFolder(const QString& folder);
    // The general data module's reopen from the program data after a switch
    // of the shared data folder: false with the error text when it failed.
    using TReopenGeneralData = std::function<bool(QString& errorText)>;
    void SetOnReopenGeneralData(TReopenGeneralData f) { m_onReopenGeneralData = std::move(f); }
    // Ends the application (default: QCoreApplication::quit).
    void SetOnTerminate(std::function<void()> f) { m_onTerminate = std::move(f); }

    // The running marker, section "AppStarted", key "Kdy" of the local file:
    // the start time in the system's short date and long time format while
    // the program runs, empty after a normal end. Set and Clear write the
    // file at once.
    QString ReadStartedMarker() const;
    bool IsStartedMarkerSet() const { return !ReadStartedMarker().isEmpty(); }
    void SetStartedMarker();
    void ClearStartedMarker();
    QString ReadAppStarted() const { return ReadStartedMarker(); }
    bool IsAppStartedMarked() const { return IsStartedMarkerSet(); }
    void MarkAppStarted() { SetStartedMarker(); }
    void ClearAppStarted() { ClearStartedMarker(); }

    // The shared data folder under the name the start-up uses.
    QString DataDir() const { return NetFileDir(); }
    void SetDataDir(const QString& dir) { SetNetFileDir(dir); }

    // --- folders (with a trailing "/" only where ExeDir says so) --------------
    QString ExeDir() const;  // folder of the executable, with "/"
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
    bool m_soubehMezd = false;
    QDateTime m_kdyPouziti[kBackupItemCount];
    QDateTime m_kdyZaloha[kBackupItemCount];
    quint32 m_tickAtConnect = 0;
    std::int32_t m_creationSeed = 0;

    TBeforeDataFolderChange m_onBefore;
    TDataFolderChanged m_onChanged;
    TSessionEnded m_onSessionEnded;
    TReopenGeneralData m_onReopenGeneralData;
    std::function<void()> m_onTerminate;

    void MakeInstanceDirs();
    void StampAndMakeMissingTables(bool forceNewData);
    void MakeTableGroups(TDbUser& dbUser, const QStringList& missingUsers, const QStringList& missingCompanies,
                         bool stamped);
    void RevertDataFolder(const QString& oldDir, int previousUserId, const QString& previousUserName, bool wasLoggedOn);
    bool ReopenGeneralData(QString& errorText);
    void Terminate();

    bool m_connected = false;
    bool m_instanceDirsMade = false;
};

// The seed of the row signatures derived from the data-creation stamp alone,
// so that every station attached to the same data computes the same seed.
std::int32_t CreationSeedOf(const QDateTime& kdyZalozeno);
// True when a libpq connection text names a password anywhere libpq would
// find one: a key ending in "password" (also sslpassword) as a pair, as a
// URI parameter or in a connection string nested as a value, or a URI's user
// information with a password ("postgresql://user:secret@host"), also inside
// a value such as dbname; escapes and percent-encoding do not hide one. Such
// a text is never kept in the program's files.
bool ConnectionHasPassword(const QString& connection);

}  // namespace pelorn::data
