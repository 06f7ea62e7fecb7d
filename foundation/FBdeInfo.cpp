#include "foundation/FBdeInfo.h"

#include "foundation/FFileUtils.h"
#include "foundation/FSysInfo.h"
#include "platform/db/Driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pelorn {

namespace {

const QString kLibraryPrefix = QStringLiteral("libsqlite3");

}  // namespace

TEngineQuery EngineQueryOf(db::driver::DriverConnection& connection)
{
    // Values are fetched as text, which is why QueryInt has to convert them.
    return [&connection](const QString& sql) {
        auto statement = connection.prepare(sql);
        QVariantList rows;
        while (statement->step())
            rows << statement->columnText(0);
        return rows;
    };
}

TBdeInfo::TBdeInfo(TEngineQuery query, const QString& filePath) : m_query(std::move(query)), m_filePath(filePath)
{
    Refresh(true);
}

void TBdeInfo::Refresh(bool full)
{
    if (full) {
        QFile maps(QStringLiteral("/proc/self/maps"));
        // An unreadable map gives an empty text, so the folder and the file list end up empty, as
        // with a statically linked engine.
        const QString mapsText = maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
        m_dllPath = LibraryFolder(mapsText, kLibraryPrefix);
        m_dllList = m_dllPath.isEmpty() ? QStringList() : LibraryFiles(m_dllPath, kLibraryPrefix);
        m_configFile = m_filePath;
        m_sysVersion = ParseVersion(QueryText(QStringLiteral("select sqlite_version()")),
                                    QueryText(QStringLiteral("select sqlite_source_id()")));
    }
    // A fresh record puts bLocalShare and szNetProtocol back to their defaults, which nothing
    // below sets.
    m_sysConfig = TSysConfig();
    m_sysConfig.szIniFile = m_filePath;
    m_sysConfig.bNetShare = !m_sysConfig.szIniFile.isEmpty() && IsNetworkDrive(m_sysConfig.szIniFile);
    m_sysConfig.szNetType = m_sysConfig.bNetShare ? QStringLiteral("síťový") : QStringLiteral("místní");
    m_sysConfig.szUserName = GetWindowsUserName();
    m_sysConfig.szLangDriver = QStringLiteral("anczechw");

    m_sysInfo = TSysInfo();
    // A cache size of -2000 gives 2000 KiB; 500 pages of 4096 bytes give 500 * 4096 / 1024 = 2000
    // KiB as well.
    const qint64 cache = QueryInt(QStringLiteral("pragma cache_size"));
    const qint64 pageSize = QueryInt(QStringLiteral("pragma page_size"));
    // A negative cache size is in KiB, a positive one in pages.
    m_sysInfo.iBufferSpace = cache < 0 ? -cache : cache * pageSize / 1024;
    m_sysInfo.iHeapSpace = QueryInt(QStringLiteral("pragma page_count")) * pageSize / 1024;
    m_sysInfo.iDrivers = 1;
    m_sysInfo.iClients = 1;
    m_sysInfo.iSessions = 1;
    m_sysInfo.iDatabases = QueryRowCount(QStringLiteral("pragma database_list"));
    m_sysInfo.iCursors = 0;
}

QDateTime TBdeInfo::VersionDateTime() const
{
    return QDateTime(m_sysVersion.dateVer, QTime(m_sysVersion.timeVer.hour(), m_sysVersion.timeVer.minute()));
}

QString TBdeInfo::LibraryFolder(const QString& mapsText, const QString& libraryPrefix)
{
    for (const QString& line : mapsText.split(QLatin1Char('\n'))) {
        // The columns before the path hold no slash, so the first one starts the path; anonymous
        // mappings have none and are skipped.
        const qsizetype slash = line.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        const QString path = line.mid(slash).trimmed();
        if (QFileInfo(path).fileName().startsWith(libraryPrefix))
            return QFileInfo(path).path();
    }
    return QString();
}

QStringList TBdeInfo::LibraryFiles(const QString& folder, const QString& libraryPrefix)
{
    QStringList files;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort);
    for (const QString& name : names)
        if (name.startsWith(libraryPrefix))
            files << name;
    return files;
}

TSysVersion TBdeInfo::ParseVersion(const QString& versionText, const QString& sourceId)
{
    TSysVersion v;
    v.szVersion = versionText;
    const QStringList parts = versionText.split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    // "3.40.1" gives 3 * 100 + 40 = 340 and an interface level of 300; the third part survives
    // only in szVersion. A missing part counts as 0.
    v.iVersion = major * 100 + minor;
    v.iIntfLevel = major * 100;
    // The date is in the first 10 characters, the hour and minute in the 5 from position 11. A
    // text that does not parse leaves an invalid date, while the time becomes 00:00.
    v.dateVer = QDate::fromString(sourceId.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(sourceId.mid(11, 5), QStringLiteral("HH:mm"));
    v.timeVer = time.isValid() ? time : QTime(0, 0);
    return v;
}

QString TBdeInfo::QueryText(const QString& sql)
{
    const QVariantList rows = m_query(sql);
    return rows.isEmpty() ? QString() : rows.front().toString();
}

qint64 TBdeInfo::QueryInt(const QString& sql)
{
    const QVariantList rows = m_query(sql);
    return rows.isEmpty() ? 0 : rows.front().toLongLong();
}

int TBdeInfo::QueryRowCount(const QString& sql) { return static_cast<int>(m_query(sql).size()); }

}  // namespace pelorn
