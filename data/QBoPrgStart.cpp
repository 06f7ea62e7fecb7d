// The operations of the parameters object that decide whether the program
// may start and that attach it to a shared data folder: the display check,
// the engine settings, the running marker, connecting and switching the
// shared data folder, and the data-version table.

#include "data/QBoPrgParam.h"
#include "foundation/FErrors.h"
#include "foundation/FDateUtils.h"

#include "data/tables/MakeTables.h"
#include "data/QBoLogon.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "data/QDbUser.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FExtPrograms.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocale>

#include <limits>

namespace pelorn::data {

namespace {

using db::SqlBuilder;

TDisplayHooks g_display;

const QString kAppStarted = QStringLiteral("AppStarted");
const QString kKdy = QStringLiteral("Kdy");
const QString kVersionTable = QStringLiteral("GVERSION.DB");

// The engine settings the program needs at least: page cache (KiB) and the
// wait for other stations' locks (ms).
constexpr int kMinCacheKiB = 16384;
constexpr int kMinBusyTimeoutMs = 10000;

// The tables ConnectData makes when their whole group is missing.
const QStringList& UserTables()
{
    static const QStringList names{QStringLiteral("GUSR.DB"), QStringLiteral("GUSRFI.DB"), QStringLiteral("GUSRRI.DB")};
    return names;
}

const QStringList& CompanyTables()
{
    static const QStringList names{QStringLiteral("GFIRMAST.DB"), QStringLiteral("GFIRMY.DB")};
    return names;
}

QString Slashless(QString dir)
{
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

// The shared program tables' database file under a shared data folder, found
// without regard to case for folders brought from older installations.
QString SharedProgramFileOf(const QString& root)
{
    const QString file = db::storageFile(db::StoragePart::ProgramShared,
                                         AddBackslash(Slashless(root)) + QString::fromLatin1(kProgramDataFolder));
    if (QFileInfo::exists(file))
        return file;
    return db::findPathIgnoringCase(file);
}

std::optional<TDataVersion> ReadVersionFrom(db::Database& database)
{
    const QString stored = database.findTable(kVersionTable);
    if (stored.isEmpty())
        return std::nullopt;
    const std::unique_ptr<TTblInfo> info = TTblInfo::FromTableDef(SharedProgramTableDef(kVersionTable));
    if (!info->MatchesTable(database, stored))
        return std::nullopt;
    SqlBuilder q;
    q.raw(QStringLiteral("select VersionMajor, VersionMinor, VersionRelease, KdyZalozeno from ")).ident(stored);
    db::Statement st = database.prepare(q);
    if (!st.next())
        return std::nullopt;
    TDataVersion version;
    version.VersionMajor = st.integer(0);
    version.VersionMinor = st.integer(1);
    version.VersionRelease = st.integer(2);
    if (!st.isNull(3))
        version.KdyZalozeno = st.timestamp(3);
    return version;
}

}  // namespace

void SetDisplayHooks(TDisplayHooks hooks) { g_display = std::move(hooks); }

// --- display and engine settings ---------------------------------------------

bool TBoPrgParam::CheckColorDepth()
{
    if (!g_display.ColorDepth)
        return true;
    const int depth = g_display.ColorDepth();
    quint64 colors = 1;
    if (depth >= 64)
        colors = std::numeric_limits<quint64>::max();
    else if (depth > 0)
        colors = quint64(1) << depth;
    if (colors > 16)
        return true;
    MsgBoxError(
        QString(),
        QStringLiteral("Program nelze spustit.\n\nProgram vyžaduje minimálně 256 barev. Nastavte vyšší "
                       "barevné rozlišení (v menu Start / Ovládací panely / Zobrazení) a spustťe program znovu."));
    if (g_display.ShowSettings)
        g_display.ShowSettings();
    else
        ShowDisplaySettings();
    return false;
}

bool TBoPrgParam::CheckBdeConfig(bool)
{
    db::DatabaseOptions options = db::Database::defaultOptions();
    bool raised = false;
    if (options.cacheKiB < kMinCacheKiB) {
        options.cacheKiB = kMinCacheKiB;
        raised = true;
    }
    if (options.busyTimeoutMs < kMinBusyTimeoutMs) {
        options.busyTimeoutMs = kMinBusyTimeoutMs;
        raised = true;
    }
    if (raised)
        db::Database::setDefaultOptions(options);
    return false;
}

// --- the running marker ------------------------------------------------------

QString TBoPrgParam::ReadStartedMarker() const
{
    TExIniFile ini(ConfigFileName());
    return ini.ReadString(kAppStarted, kKdy, QString());
}

void TBoPrgParam::SetStartedMarker()
{
    QDir().mkpath(LocalProgramDataDir());
    // Shown to the user after an unclean end: Czech whatever the system's locale.
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = CzechDateText(now.date()) + QLatin1Char(' ') + now.time().toString(QStringLiteral("H:mm:ss"));
    TExIniFile ini(ConfigFileName());
    ini.WriteString(kAppStarted, kKdy, text);
    ini.UpdateFile();
}

void TBoPrgParam::ClearStartedMarker()
{
    QDir().mkpath(LocalProgramDataDir());
    TExIniFile ini(ConfigFileName());
    ini.WriteString(kAppStarted, kKdy, QString());
    ini.UpdateFile();
}

// --- connecting the shared data folder -----------------------------------------

void TBoPrgParam::MakeInstanceDirs()
{
    const QString workRoot = AddBackslash(LocalProgramDataDir()) + QString::fromLatin1(kWorkFolder);
    if (!QDir().mkpath(workRoot))
        throw EInOutError(QStringLiteral("Nelze vytvořit složku %1.").arg(workRoot));
    // The tick count names the folders; a name another instance already
    // uses is skipped, so two instances never share their folders.
    quint32 tick = static_cast<quint32>(QDeadlineTimer::current().deadline());
    for (int tries = 0; tries < 1000; ++tries, ++tick) {
        m_tickAtConnect = tick;
        if (!QDir().mkdir(PrivateDir()))
            continue;
        if (!QDir().mkdir(WorkDir())) {
            QDir().rmdir(PrivateDir());
            continue;
        }
        m_instanceDirsMade = true;
        return;
    }
    throw EInOutError(QStringLiteral("Nelze vytvořit pracovní složky programu ve složce %1.").arg(workRoot));
}

void TBoPrgParam::ConnectData(bool forceNewData)
{
    CloseProgramSharedDatabase();
    m_connected = false;
    // A shared data folder that cannot be reached is reported, never made
    // anew in its place (a network folder that is away would otherwise
    // silently start empty data).
    if (m_databaseServer.isEmpty() && !QFileInfo(NetFileDir()).isDir())
        throw db::EngineError(db::EngineErrorCode::DatabaseMissing,
                              QStringLiteral("Složka s daty programu %1 není dostupná.").arg(NetFileDir()));
    MakeInstanceDirs();
    // Stage folders of a creation or restore that was killed are removed (a
    // company folder left aside by a killed swap is put back).
    CleanStaleStages();
    for (const QString& dir : {SystemViewsDir(), LastViewsDir(), UserViewsDir(), HistoryViewsDir()})
        if (!QDir().mkpath(dir))
            throw EInOutError(QStringLiteral("Nelze vytvořit složku %1.").arg(dir));

    db::Database& shared = ProgramSharedDatabase();
    m_connected = true;
    // From here on editing a record of any stored table takes its record
    // lock, naming this station (and the user once logged on).
    SyncRecordLockOwner();
    // Locks of stations and instances that ended without releasing them are
    // cleared through the lock table; lock and journal files are never
    // deleted, as that would corrupt the data of a running station.
    db::RecordLocks::clearDeadHolders(shared);

    // A brand-new data folder (no program table at all) gets the program
    // tables; the version row follows with the stamp.
    bool anyTable = false;
    for (const db::TableDef& def : tables::TablesG2())
        if (shared.tableExists(def.name)) {
            anyTable = true;
            break;
        }
    if (!anyTable) {
        QStringList failures;
        if (!tables::MakeTablesG2(shared, {}, &failures))
            throw EProgramDataError(QStringLiteral("Tabulky dat programu nelze vytvořit:\n") + failures.join(u'\n'));
    }

    StampAndMakeMissingTables(forceNewData);
    // A company's schema that a creation killed on the server left goes too.
    DbFirma().CleanStaleFirmaSchemas();
}

void TBoPrgParam::StampAndMakeMissingTables(bool forceNewData)
{
    db::Database& shared = ProgramSharedDatabase();
    auto missingOf = [&](const QStringList& names) {
        QStringList missing;
        for (const QString& name : names)
            if (!shared.tableExists(name))
                missing.append(name);
        return missing;
    };
    // A group is made only as a whole: a table missing beside its
    // neighbours means damaged data, which only the maintenance may repair
    // without losing the rows of the others.
    auto requireWholeOrNothing = [&](const QStringList& missing, const QStringList& group) {
        if (!missing.isEmpty() && missing.size() < group.size())
            throw EProgramDataError(QStringLiteral("Ve sdílených datech programu %1 chybí tabulky %2.\n"
                                                   "Data programu opravte v Údržbě dat.")
                                        .arg(NetFileDir(), missing.join(QStringLiteral(", "))));
    };
    const QStringList missingUsers = missingOf(UserTables());
    const QStringList missingCompanies = missingOf(CompanyTables());
    requireWholeOrNothing(missingUsers, UserTables());
    requireWholeOrNothing(missingCompanies, CompanyTables());

    // The stamp, the new tables and the signatures under the new seed are
    // one unit of work: a failure leaves the data as they were.
    const std::int32_t previousSeed = m_creationSeed;
    try {
        TDbUser dbUser;
        auto tx = shared.begin();
        const bool stamped = InitCreationStamp(forceNewData);
        MakeTableGroups(dbUser, missingUsers, missingCompanies, stamped);
        tx.commit();
    } catch (...) {
        m_creationSeed = previousSeed;
        throw;
    }
}

void TBoPrgParam::MakeTableGroups(TDbUser& dbUser, const QStringList& missingUsers, const QStringList& missingCompanies,
                                  bool stamped)
{
    db::Database& shared = ProgramSharedDatabase();
    if (!missingUsers.isEmpty())
        dbUser.CreateUserTables();
    else if (stamped)
        // The rows were signed under the previous stamp; the new one must not
        // lock their users out.
        dbUser.ResignAllUserTables();
    if (!missingCompanies.isEmpty())
        for (const QString& name : CompanyTables())
            shared.createTable(SharedProgramTableDef(name));
    if (shared.rowCount(shared.requireTable(QStringLiteral("GUSR.DB"))) == 0) {
        TBoUser admin(&dbUser);
        admin.SetupAdministrator();
        if (admin.Save() <= 0)
            throw EProgramDataError(QStringLiteral("Správce programu nelze uložit: ") + admin.LastError());
    }
}

void TBoPrgParam::DisconnectData()
{
    CloseProgramSharedDatabase();
    m_connected = false;
    CleanInstanceDirs();
}

void TBoPrgParam::CleanInstanceDirs()
{
    if (!m_instanceDirsMade)
        return;
    m_instanceDirsMade = false;
    QStringList failed;
    for (const QString& dir : {PrivateDir(), WorkDir()})
        if (QFileInfo::exists(dir) && !DeleteDirTree(dir))
            failed.append(dir);
    if (!failed.isEmpty())
        throw EInOutError(QStringLiteral("Nelze odstranit složku %1.").arg(failed.join(QStringLiteral(", "))));
}

// --- the data version ---------------------------------------------------------

std::optional<TDataVersion> TBoPrgParam::ReadDataVersion(const QString& root)
{
    try {
        if (m_connected && SamePath(Slashless(root), NetFileDir()))
            return ReadVersionFrom(ProgramSharedDatabase());
        const QString file = SharedProgramFileOf(root);
        if (file.isEmpty())
            return std::nullopt;
        db::Database database(QStringLiteral("GVersionRead"));
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = false;
        options.readOnly = true;
        database.setOptions(options);
        database.setPath(file);
        database.open();
        return ReadVersionFrom(database);
    } catch (const db::EngineError&) {
        return std::nullopt;
    }
}

QString TBoPrgParam::DataVersionText(const QString& root)
{
    const std::optional<TDataVersion> version = ReadDataVersion(root);
    if (!version)
        return {};
    return QStringLiteral("%1.%2").arg(version->VersionMajor).arg(version->VersionMinor);
}

QString TBoPrgParam::DataVersionMajor(const QString& root)
{
    const std::optional<TDataVersion> version = ReadDataVersion(root);
    return version ? QString::number(version->VersionMajor) : QString();
}

QString TBoPrgParam::DataVersionMismatchText(const QString& folder)
{
    return QStringLiteral("Složka %1 již obsahuje data\npro verzi programu %2,\nale vaše verze programu je %3.")
        .arg(folder, DataVersionText(folder), VersionMajorMinor());
}

bool TBoPrgParam::CheckDataVersion(QString& errorText)
{
    errorText.clear();
    if (DataVersionMajor(NetFileDir()) == QString::number(VersionMajor()))
        return true;
    errorText = DataVersionMismatchText(NetFileDir());
    return false;
}

bool TBoPrgParam::InitCreationStamp(bool force)
{
    db::Database& shared = ProgramSharedDatabase();
    const QString stored = shared.findTable(kVersionTable);
    if (stored.isEmpty())
        throw db::EngineError::make(db::EngineErrorCode::TableMissing, kVersionTable);
    auto tx = shared.begin();
    QDateTime stamp;
    bool hasRow = false;
    {
        SqlBuilder q;
        q.raw(QStringLiteral("select KdyZalozeno from ")).ident(stored);
        db::Statement st = shared.prepare(q);
        if (st.next()) {
            hasRow = true;
            if (!st.isNull(0))
                stamp = st.timestamp(0);
        }
    }
    bool written = false;
    if (force || !stamp.isValid()) {
        stamp = QDateTime::currentDateTime();
        if (hasRow) {
            shared.exec(SqlBuilder::update(stored, {QStringLiteral("KdyZalozeno")}, {stamp}));
        } else {
            // Data without a version row are new data of this program.
            shared.exec(SqlBuilder::insert(stored,
                                           {QStringLiteral("VersionMajor"), QStringLiteral("VersionMinor"),
                                            QStringLiteral("VersionRelease"), QStringLiteral("KdyZalozeno")},
                                           {VersionMajor(), VersionMinor(), VersionRelease(), stamp}));
        }
        written = true;
    }
    tx.commit();
    m_creationSeed = CreationSeedOf(stamp);
    return written;
}

void TBoPrgParam::ResetCreationStamp()
{
    db::Database& shared = ProgramSharedDatabase();
    const std::int32_t previousSeed = m_creationSeed;
    try {
        auto tx = shared.begin();
        InitCreationStamp(true);
        TDbUser dbUser;
        dbUser.ResignAllUserTables();
        tx.commit();
    } catch (...) {
        m_creationSeed = previousSeed;
        throw;
    }
}

// --- choosing and switching the shared data folder --------------------------------

bool TBoPrgParam::PrepareDataFolder(const QString& folder, bool& filled)
{
    filled = false;
    try {
        if (!QFileInfo(folder).isDir()) {
            if (MsgBoxQuestion(QString(), QStringLiteral("Složka %1 neexistuje.\nChcete složku vytvořit?").arg(folder),
                               MB_YESNO) != IDYES)
                return false;
            if (!QDir().mkpath(folder))
                throw EInOutError(QStringLiteral("Nelze vytvořit složku %1.").arg(folder));
            FillDataFolder(folder);
            filled = true;
            return true;
        }
        const QString major = DataVersionMajor(folder);
        if (major.isEmpty()) {
            if (MsgBoxQuestion(QString(),
                               QStringLiteral("Složka %1 neobsahuje data programu.\n"
                                              "Chcete naplnit složku daty programu?")
                                   .arg(folder),
                               MB_YESNO) != IDYES)
                return false;
            FillDataFolder(folder);
            filled = true;
            return true;
        }
        if (major != QString::number(VersionMajor())) {
            MsgBoxError(QString(), DataVersionMismatchText(folder) + QStringLiteral("\n\n") +
                                       QStringLiteral("Vyberte prosím jinou složku pro sdílená dat programu."));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        MsgBoxError(QString(), ErrorText(e));
        return false;
    }
}

void TBoPrgParam::FillDataFolder(const QString& folder)
{
    TWaitCursorScope wait;
    const QString source = AddBackslash(LocalProgramDataDir()) + QStringLiteral("GDATA/S");
    const QString target = AddBackslash(AddBackslash(Slashless(folder)) + QString::fromLatin1(kProgramDataFolder)) +
                           QStringLiteral("GDATA/S");
    const QString sourceFile = db::storageFile(db::StoragePart::ProgramShared, LocalProgramDataDir());
    if (QFileInfo::exists(sourceFile)) {
        // Committed changes of the open database go into its file first, so
        // that the copy holds them.
        if (m_connected && m_databaseServer.isEmpty() && SamePath(ProgramSharedDatabase().path(), sourceFile))
            ProgramSharedDatabase().flush();
        if (CopyDirTree(source, target) < 0)
            throw EInOutError(QStringLiteral("Data programu nelze zkopírovat do složky %1.").arg(target));
    } else if (!QDir().mkpath(target)) {
        throw EInOutError(QStringLiteral("Nelze vytvořit složku %1.").arg(target));
    }

    const QString targetFile = db::storageFile(
        db::StoragePart::ProgramShared, AddBackslash(Slashless(folder)) + QString::fromLatin1(kProgramDataFolder));
    db::Database copy(QStringLiteral("GDataFill"));
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    copy.setOptions(options);
    copy.setPath(targetFile);
    copy.open();
    QStringList failures;
    if (!QFileInfo::exists(sourceFile) && !tables::MakeTablesG2(copy, {}, &failures))
        throw EProgramDataError(QStringLiteral("Tabulky dat programu nelze vytvořit:\n") + failures.join(u'\n'));
    // The copy starts without users and companies and without the record
    // locks of the folder it came from.
    auto tx = copy.begin();
    for (const QStringList* group : {&UserTables(), &CompanyTables()})
        for (const QString& name : *group) {
            const QString stored = copy.findTable(name);
            if (!stored.isEmpty())
                copy.dropTable(stored);
        }
    if (copy.tableExists(QString::fromLatin1(db::kLockTable)))
        copy.exec(QStringLiteral("delete from ") + db::quoteIdentifier(QString::fromLatin1(db::kLockTable)));
    tx.commit();
    copy.close();
}

bool TBoPrgParam::ReopenGeneralData(QString& errorText)
{
    errorText.clear();
    if (!m_onReopenGeneralData)
        return true;
    return m_onReopenGeneralData(errorText);
}

void TBoPrgParam::Terminate()
{
    if (m_onTerminate)
        m_onTerminate();
    else
        QCoreApplication::quit();
}

bool TBoPrgParam::ChangeDataFolder(const QString& folder)
{
    bool result = false;
    if (!IsDirWritable(folder)) {
        MsgBoxError(QString(), QStringLiteral("Nemáte právo zápisu do adresáře %1.\n\n"
                                              "Adresář s daty programu musíte mít přístupný pro zápis.")
                                   .arg(folder));
    } else {
        const bool wasLoggedOn = CurrentUser && CurrentUser->LoggedOn();
        const int previousUserId = CurrentUser ? CurrentUser->ID() : 0;
        const QString previousUserName = CurrentUser ? CurrentUser->UserName() : QString();
        if (CurrentUser)
            CurrentUser->SetLoggedOn(false);
        const QString oldDir = m_netFileDir;
        bool filled = false;
        if (!PrepareDataFolder(folder, filled)) {
            if (wasLoggedOn && CurrentUser)
                CurrentUser->SetLoggedOn(true);
        } else {
            try {
                DoBeforeDataFolderChange(oldDir, folder);
                DisconnectData();
                m_netFileDir = folder;
                ConnectData(filled);
                QString errorText;
                if (!ReopenGeneralData(errorText))
                    throw EProgramDataError(errorText);
                if (CurrentUser && previousUserId > 0) {
                    CurrentUser->SetID(previousUserId);
                    CurrentUser->Load();
                }
                LogOnUser(kLogonProposedUser, previousUserName);
                if (!CurrentUser || !CurrentUser->LoggedOn())
                    throw EProgramDataError(QStringLiteral("Uživatel nebyl přihlášen."));
                result = true;
            } catch (const std::exception& e) {
                MsgBoxError(QString(), QStringLiteral("Chyba při připojování dat %1\r\r%2").arg(folder, ErrorText(e)));
                RevertDataFolder(oldDir, previousUserId, previousUserName, wasLoggedOn);
            }
        }
        DoDataFolderChanged(NetFileDir());
    }
    if (!CurrentUser || !CurrentUser->LoggedOn())
        Terminate();
    return result;
}

void TBoPrgParam::RevertDataFolder(const QString& oldDir, int previousUserId, const QString& previousUserName,
                                   bool wasLoggedOn)
{
    try {
        if (CurrentUser)
            CurrentUser->SetLoggedOn(false);
        if (m_connected)
            DisconnectData();
        m_netFileDir = oldDir;
        ConnectData(false);
        QString errorText;
        if (!ReopenGeneralData(errorText)) {
            MsgBoxError(QString(), errorText);
            return;
        }
        // The user who worked before the switch comes back; the
        // administrator is never logged on in anybody's place.
        if (wasLoggedOn && previousUserId > 0 && DbUser) {
            auto user = std::make_unique<TBoUser>(DbUser);
            user->SetID(previousUserId);
            user->Load();
            if (!user->UserName().isEmpty() && user->SignatureValid() && user->UserName() == previousUserName)
                ReplaceCurrentUser(std::move(user));
        }
        if (!CurrentUser || !CurrentUser->LoggedOn())
            LogOnUser(kLogonProposedUser, previousUserName);
    } catch (const std::exception& e) {
        MsgBoxError(QString(), ErrorText(e));
    }
}

}  // namespace pelorn::data
