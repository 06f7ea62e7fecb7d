#include "data/QBoPrgParam.h"

#include "data/QBoSession.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "data/QDbSession.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FVerInfo.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace pelorn::data {

namespace {

const QString kConfigName = QStringLiteral("Pelorn.cfg");
const QString kDataConnect = QStringLiteral("DataConnect");
const QString kLogon = QStringLiteral("Logon");
const QString kParam = QStringLiteral("Param");
const QString kKdyPouziti = QStringLiteral("KdyPouziti");
const QString kKdyZaloha = QStringLiteral("KdyZaloha");
const QString kDefaultUser = QStringLiteral("Správce");

QDateTime TodayMidnight() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

// The running executable, for its version resource.
QString ExecutableFile() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

TFixedFileVersion ExeVersion() { return TVersionInfo(ExecutableFile()).GetFileVersion(); }

constexpr TBackupItem kSharedItems[] = {TBackupItem::SeznamyProgramu, TBackupItem::SystemoveTabulky,
                                        TBackupItem::PohledyAFiltry, TBackupItem::UzivatelskaNastaveni};

}  // namespace

QString JoinPath(const QString& dir, const QString& name)
{
    QString l = dir;
    while (l.size() > 1 && l.endsWith(QLatin1Char('/')))
        l.chop(1);
    return AddBackslash(l) + name;
}

QString BackupItemKey(TBackupItem item)
{
    switch (item) {
        case TBackupItem::Sestavy:
            return QStringLiteral("Sestavy");
        case TBackupItem::SeznamyProgramu:
            return QStringLiteral("SeznamyProgramu");
        case TBackupItem::SystemoveTabulky:
            return QStringLiteral("SystemoveTabulky");
        case TBackupItem::PohledyAFiltry:
            return QStringLiteral("PohledyAFiltry");
        case TBackupItem::UzivatelskaNastaveni:
            return QStringLiteral("UzivatelskaNastaveni");
    }
    return {};
}

std::int32_t CreationSeedOf(const QDateTime& kdyZalozeno)
{
    if (!kdyZalozeno.isValid())
        return 0;
    const QByteArray text = kdyZalozeno.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    std::uint32_t seed = 0;
    for (int i = 0; i < 4; ++i)
        seed = (seed << 8) | static_cast<std::uint8_t>(digest.at(i));
    return static_cast<std::int32_t>(seed);
}

namespace {

// The spellings under which libpq could read a connection text or a value
// nested in it: as written, without the backslashes that escape characters
// of a key=value string, and each of them percent-decoded as a URI's parts
// are (again while that changes it).
QStringList ConnectionSpellings(const QString& connection)
{
    QStringList spellings;
    for (QString text : {connection, QString(connection).remove(QLatin1Char('\\'))}) {
        for (int round = 0; round < 8 && !spellings.contains(text); ++round) {
            spellings.append(text);
            text = QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
        }
    }
    return spellings;
}

// A URI anywhere in the text (at its start or as a value that libpq
// expands, such as dbname) whose user information carries a password:
// "postgresql://user:secret@host". libpq ends the user information at the
// first "@" before any "/".
bool UriWithPassword(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("postgres(ql)?://"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (auto it = scheme.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (qsizetype i = m.capturedEnd(); i < text.size() && text.at(i) != QLatin1Char('/'); ++i) {
            if (text.at(i) == QLatin1Char('@')) {
                if (text.mid(m.capturedEnd(), i - m.capturedEnd()).contains(QLatin1Char(':')))
                    return true;
                break;
            }
        }
    }
    return false;
}

}  // namespace

bool ConnectionHasPassword(const QString& connection)
{
    // Any key that ends in "password" (password, sslpassword), in any case,
    // as a key=value pair, in a nested connection string or as a URI
    // parameter; a rare database or host name that merely looks so is
    // refused with them.
    static const QRegularExpression keyword(QStringLiteral("password\\s*="), QRegularExpression::CaseInsensitiveOption);
    for (const QString& text : ConnectionSpellings(connection))
        if (keyword.match(text).hasMatch() || UriWithPassword(text))
            return true;
    return false;
}

TBoPrgParam::TBoPrgParam(TDbSession* dbSession, TdbSeznamSession* dbSeznamSession)
    : m_dbSession(dbSession),
      m_sessionList(std::make_unique<TBoSeznamSession>(dbSession, dbSeznamSession)),
      m_netFileDir(ProgramDataDir())
{
}

TBoPrgParam::~TBoPrgParam() = default;

QString TBoPrgParam::ConfigFileName() const { return JoinPath(LocalProgramDataDir(), kConfigName); }

QString TBoPrgParam::SharedConfigFileName() const { return JoinPath(SharedProgramDataDir(), kConfigName); }

bool TBoPrgParam::SetDatabaseServer(const QString& v)
{
    if (ConnectionHasPassword(v))
        return false;
    m_databaseServer = v.trimmed();
    return true;
}

void TBoPrgParam::Load()
{
    const QString localName = ConfigFileName();
    const bool localExisted = QFileInfo::exists(localName);
    {
        TExIniFile ini(localName);
        // The new station ID is made before the read and kept only when the
        // file has none; it reaches the file with the next Save.
        const QString newGuid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        m_idStanice = ini.ReadString(kDataConnect, QStringLiteral("IdStanice"), newGuid);
        m_netFileDir = ini.ReadString(kDataConnect, QStringLiteral("NetFileDir"), data::ProgramDir());
        const QString server = ini.ReadString(kDataConnect, QStringLiteral("DatabaseServer"), QString());
        // A password in the file is never used: the setting is dropped, the
        // shared data stay where NetFileDir says, and the file is written
        // without it at once rather than at the next save.
        if (ConnectionHasPassword(server)) {
            m_databaseServer.clear();
            ini.DeleteKey(kDataConnect, QStringLiteral("DatabaseServer"));
            ini.UpdateFile();
        } else {
            m_databaseServer = server.trimmed();
        }
        m_lastIni = ini.ReadString(kLogon, QStringLiteral("LastIni"), QString());
        m_lastUser = ini.ReadString(kLogon, QStringLiteral("LastUser"), kDefaultUser);
        m_intervalProZalohy = ini.ReadInteger(kParam, QStringLiteral("IntervalProZalohy"), 0);
        m_kdyPouziti[int(TBackupItem::Sestavy)] =
            ini.ReadDateTime(kKdyPouziti, BackupItemKey(TBackupItem::Sestavy), QDateTime());
        m_kdyZaloha[int(TBackupItem::Sestavy)] =
            ini.ReadDateTime(kKdyZaloha, BackupItemKey(TBackupItem::Sestavy), QDateTime());
        m_aktualizaceInterval = ini.ReadInteger(kParam, QStringLiteral("AktualizaceInterval"), 1);
        m_aktualizaceDatumKontroly =
            ini.ReadDateTime(kParam, QStringLiteral("AktualizaceDatumKontroly"), TodayMidnight());
        m_proxy = ini.ReadBool(kParam, QStringLiteral("Proxy"), false);
        m_proxyAdr = ini.ReadString(kParam, QStringLiteral("ProxyAdr"), QString());
        m_proxyPort = ini.ReadString(kParam, QStringLiteral("ProxyPort"), QString());
        m_aktJazVer = ini.ReadBool(kParam, QStringLiteral("AktJazVer"), false);
        m_soubehMezd = ini.ReadBool(kParam, QStringLiteral("SoubehMezd"), false);
    }
    LoadShared();
    if (!localExisted) {
        Save();
        const QString base = RemoveFileExt(localName);
        for (int n = 1;; ++n) {
            const QString backup = base + QStringLiteral(" %1.bak").arg(n);
            if (QFileInfo::exists(backup))
                continue;
            if (!QFile::copy(localName, backup))
                throw EIniFileError(QStringLiteral("Nelze vytvořit záložní kopii souboru %1.").arg(localName));
            break;
        }
    }
}

void TBoPrgParam::LoadShared()
{
    TExIniFile ini(SharedConfigFileName());
    for (TBackupItem item : kSharedItems) {
        m_kdyPouziti[int(item)] = ini.ReadDateTime(kKdyPouziti, BackupItemKey(item), QDateTime());
        m_kdyZaloha[int(item)] = ini.ReadDateTime(kKdyZaloha, BackupItemKey(item), QDateTime());
    }
}

void TBoPrgParam::Save()
{
    QDir().mkpath(LocalProgramDataDir());
    {
        TExIniFile ini(ConfigFileName());
        ini.WriteString(kDataConnect, QStringLiteral("IdStanice"), m_idStanice);
        ini.WriteString(kDataConnect, QStringLiteral("NetFileDir"), m_netFileDir);
        ini.WriteString(kDataConnect, QStringLiteral("DatabaseServer"), m_databaseServer);
        ini.WriteString(kLogon, QStringLiteral("LastIni"), m_lastIni);
        ini.WriteString(kLogon, QStringLiteral("LastUser"), m_lastUser);
        ini.WriteInteger(kParam, QStringLiteral("IntervalProZalohy"), m_intervalProZalohy);
        ini.WriteDateTime(kKdyPouziti, BackupItemKey(TBackupItem::Sestavy), m_kdyPouziti[int(TBackupItem::Sestavy)]);
        ini.WriteDateTime(kKdyZaloha, BackupItemKey(TBackupItem::Sestavy), m_kdyZaloha[int(TBackupItem::Sestavy)]);
        ini.WriteInteger(kParam, QStringLiteral("AktualizaceInterval"), m_aktualizaceInterval);
        ini.WriteDateTime(kParam, QStringLiteral("AktualizaceDatumKontroly"), m_aktualizaceDatumKontroly);
        ini.WriteBool(kParam, QStringLiteral("Proxy"), m_proxy);
        ini.WriteString(kParam, QStringLiteral("ProxyAdr"), m_proxyAdr);
        ini.WriteString(kParam, QStringLiteral("ProxyPort"), m_proxyPort);
        ini.WriteBool(kParam, QStringLiteral("AktJazVer"), m_aktJazVer);
        ini.WriteBool(kParam, QStringLiteral("SoubehMezd"), m_soubehMezd);
        ini.UpdateFile();
    }
    SaveShared();
}

void TBoPrgParam::SaveShared()
{
    QDir().mkpath(SharedProgramDataDir());
    TExIniFile ini(SharedConfigFileName());
    for (TBackupItem item : kSharedItems) {
        ini.WriteDateTime(kKdyPouziti, BackupItemKey(item), m_kdyPouziti[int(item)]);
        ini.WriteDateTime(kKdyZaloha, BackupItemKey(item), m_kdyZaloha[int(item)]);
    }
    ini.UpdateFile();
}

QDateTime TBoPrgParam::KdyPouziti(TBackupItem item) const { return m_kdyPouziti[int(item)]; }
void TBoPrgParam::SetKdyPouziti(TBackupItem item, const QDateTime& v) { m_kdyPouziti[int(item)] = v; }
QDateTime TBoPrgParam::KdyZaloha(TBackupItem item) const { return m_kdyZaloha[int(item)]; }
void TBoPrgParam::SetKdyZaloha(TBackupItem item, const QDateTime& v) { m_kdyZaloha[int(item)] = v; }

bool TBoPrgParam::StartStationSession(int userId, const QString& userName, const QString& iniFileName)
{
    m_lastUser = userName;
    m_lastIni = iniFileName;
    if (m_session)
        EndStationSession();
    auto session = m_sessionList->NewSession(userId, m_idStanice.left(255), QDateTime::currentDateTime());
    if (session->Save() <= 0)
        return false;
    m_session = std::move(session);
    return true;
}

void TBoPrgParam::EndStationSession()
{
    if (!m_session)
        return;
    const int id = m_session->ID();
    m_session->SetCasOdhlaseni(QDateTime::currentDateTime());
    m_session->Save();
    m_session.reset();
    if (id > 0 && m_dbSession)
        db::RecordLocks::clearSession(m_dbSession->Database(), id);
    if (m_onSessionEnded)
        m_onSessionEnded();
}

int TBoPrgParam::StationSessionId() const { return m_session ? m_session->ID() : -1; }

void TBoPrgParam::DoBeforeDataFolderChange(const QString& oldDir, const QString& newDir)
{
    if (m_onBefore)
        m_onBefore(oldDir, newDir);
}

void TBoPrgParam::DoDataFolderChanged(const QString& dir)
{
    if (m_onChanged)
        m_onChanged(dir);
}

QString TBoPrgParam::ExeDir() const { return AddBackslash(QFileInfo(ExecutableFile()).absolutePath()); }
QString TBoPrgParam::ProgramDir() const { return data::ProgramDir(); }

QString TBoPrgParam::NetFileDir() const
{
    QString dir = m_netFileDir.isEmpty() ? data::ProgramDir() : m_netFileDir;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString TBoPrgParam::LocalProgramDataDir() const
{
    return JoinPath(ProgramDir(), QString::fromLatin1(kProgramDataFolder));
}
QString TBoPrgParam::SharedProgramDataDir() const
{
    return JoinPath(NetFileDir(), QString::fromLatin1(kProgramDataFolder));
}
QString TBoPrgParam::GDataLDir() const { return JoinPath(LocalProgramDataDir(), QStringLiteral("GDATA/L")); }
QString TBoPrgParam::GDataSDir() const { return JoinPath(SharedProgramDataDir(), QStringLiteral("GDATA/S")); }
QString TBoPrgParam::LocalDataRootDir() const { return JoinPath(ProgramDir(), QString::fromLatin1(kCompaniesFolder)); }
QString TBoPrgParam::SharedDataRootDir() const { return JoinPath(NetFileDir(), QString::fromLatin1(kCompaniesFolder)); }

QString TBoPrgParam::PrivateDir() const
{
    return JoinPath(JoinPath(LocalProgramDataDir(), QString::fromLatin1(kWorkFolder)),
                    QStringLiteral("Pri") + QString::number(m_tickAtConnect));
}

QString TBoPrgParam::WorkDir() const
{
    return JoinPath(JoinPath(LocalProgramDataDir(), QString::fromLatin1(kWorkFolder)),
                    QStringLiteral("Wrk") + QString::number(m_tickAtConnect));
}

QString TBoPrgParam::ExportsDir() const { return JoinPath(ProgramDir(), QStringLiteral("Exporty")); }
QString TBoPrgParam::HelpFileName() const { return JoinPath(HelpDir(), QStringLiteral("p.chm")); }
bool TBoPrgParam::IsDataOnNetworkDrive() const { return IsNetworkDrive(NetFileDir()); }

int TBoPrgParam::VersionMajor() const { return ExeVersion().Major(); }
int TBoPrgParam::VersionMinor() const { return ExeVersion().Minor(); }
int TBoPrgParam::VersionRelease() const { return ExeVersion().Release(); }
int TBoPrgParam::VersionBuild() const { return ExeVersion().Build(); }

QString TBoPrgParam::VersionText4() const
{
    const TFixedFileVersion v = ExeVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v.Major()).arg(v.Minor()).arg(v.Release()).arg(v.Build());
}

QString TBoPrgParam::VersionText3() const
{
    const TFixedFileVersion v = ExeVersion();
    return QStringLiteral("%1.%2.%3").arg(v.Major()).arg(v.Minor()).arg(v.Release());
}

QString TBoPrgParam::VersionMajorMinor() const
{
    const TFixedFileVersion v = ExeVersion();
    return QStringLiteral("%1.%2").arg(v.Major()).arg(v.Minor());
}

QString TBoPrgParam::VersionCaption() const { return QStringLiteral("verze ") + VersionText4(); }
QString TBoPrgParam::VersionShort() const { return QStringLiteral("v.") + VersionText3(); }
QString TBoPrgParam::TitleWithVersion() const { return ProductName() + QLatin1Char(' ') + VersionShort(); }
QString TBoPrgParam::BuildText() const { return QStringLiteral("Sestavení %1").arg(VersionBuild()); }

QDateTime TBoPrgParam::VersionFileDate() const
{
    const TVersionInfo info(ExecutableFile());
    return info.Valid() ? info.GetFileDate() : QDateTime();
}

QString TBoPrgParam::VersionKindText() const
{
    QString text;
    switch (BuildKind()) {
        case 0:
            text = QStringLiteral("interní ověřovací verze");
            break;
        case 1:
            text = QStringLiteral("ověřovací verze");
            break;
        default:
            text = QStringLiteral("verze");
            break;
    }
    if (IsInternalUseBuild())
        text += QStringLiteral(" pro interní použití");
    return text;
}

QString TBoPrgParam::ProductName() { return QStringLiteral("Pelorn 2008"); }
QString TBoPrgParam::ProductSubtitle() { return QStringLiteral("ekonomický software"); }
QString TBoPrgParam::ProductTitle() { return ProductName() + QStringLiteral(" - ") + ProductSubtitle(); }
QString TBoPrgParam::VendorName() { return QStringLiteral("Trelvik software s.r.o."); }

QString TBoPrgParam::CreatedByText()
{
    return QStringLiteral("Vytvořeno v programu ") + ProductName() + QStringLiteral(" - ") + MakerWebAddress();
}

QString TBoPrgParam::MakerWebAddress() { return QStringLiteral("www.pelorn.cz"); }

QString TBoPrgParam::DataLocationText() const
{
    QString dir = m_netFileDir;
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return QStringLiteral("Umístění dat programu: %1").arg(dir);
}

}  // namespace pelorn::data
