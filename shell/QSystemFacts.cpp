/*
 * Gathers figures about the program, computer, system, printers, locale and database engine into
 * plain structs, from /proc, sysfs, Qt, the C library and the data layer. Callers reach the source
 * through CurrentSystemFacts, which gives the object set with SetSystemFacts or else one shared
 * Linux object. That object has no fields, so the methods need no order among themselves. Program
 * needs the program parameters to exist, and Engine and EngineSetting need the program database
 * open; otherwise the helpers raise and the methods let the exception pass. The parsers take text
 * instead of paths, so fixed samples can be fed to them.
 */
#include "shell/QSystemFacts.h"

#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FBdeInfo.h"
#include "foundation/FErrors.h"
#include "foundation/FFileUtils.h"
#include "foundation/FSysInfo.h"
#include "foundation/forms/FScreenInfo.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtGlobal>

#include <langinfo.h>
#include <malloc.h>
#include <sys/resource.h>

namespace pelorn::shell {

namespace {

QString ReadProcFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EInOutError(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(path, file.errorString()));
    return QString::fromLocal8Bit(file.readAll());
}

// Looks the global pointer up on every call, so a report asked for before the parameters exist
// ends in a readable message instead of a null dereference.
data::TBoPrgParam& Params()
{
    if (!data::PrgParam)
        throw Exception(QStringLiteral("Parametry programu nejsou k dispozici."));
    return *data::PrgParam;
}

// Tests that the databases are set before asking for the local one, then that it is open. Both
// failures give the same message.
db::Database& EngineDatabase()
{
    // The local part of the program data is always a database file of the
    // engine, also when the shared part lives on a server.
    if (!data::GeneralDatabasesSet())
        throw Exception(QStringLiteral("Databáze programu není otevřena."));
    db::Database& database = data::GeneralLocalDb();
    if (!database.isOpen())
        throw Exception(QStringLiteral("Databáze programu není otevřena."));
    return database;
}

bool IsRemovableDevice(const QString& device)
{
    // "/dev/sdb1" → /sys/class/block/sdb1/../removable (the whole disk's flag).
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    const QString name = device.mid(5);
    QString path = QStringLiteral("/sys/class/block/%1/removable").arg(name);
    if (!QFileInfo::exists(path))
        path = QStringLiteral("/sys/class/block/%1/../removable").arg(name);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "1";
}

// Rounds to the nearest megabyte with halves going up: 1572864 bytes (1.5 MB) give 2, and 512000
// bytes give 0.
qint64 ToMegabytes(qint64 bytes) { return (bytes + 512 * 1024) / (1024 * 1024); }

}  // namespace

// --- parsing ----------------------------------------------------------------------

QHash<QString, qint64> TLinuxSystemFacts::ParseMemInfo(const QString& text)
{
    // The parentheses in the name class admit names such as "Active(anon)". The \s+ also matches
    // the tabs of /proc/self/status, which OperatingSystem parses with this method too.
    static const QRegularExpression line(QStringLiteral("^([A-Za-z0-9_()]+):\\s+(\\d+)(\\s+kB)?\\s*$"));
    QHash<QString, qint64> values;
    for (const QString& row : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(row.trimmed());
        if (!m.hasMatch())
            continue;
        // The kernel's kB means 1024 bytes, so "16318480 kB" becomes 16710123520. A number without
        // the unit is a plain count and stays as it is.
        qint64 value = m.captured(2).toLongLong();
        if (!m.captured(3).isEmpty())
            value *= 1024;
        // If a name occurs twice, the later line replaces the earlier one.
        values.insert(m.captured(1), value);
    }
    return values;
}

void TLinuxSystemFacts::ParseCpuInfo(const QString& text, QString& name, int& mhz)
{
    name.clear();
    mhz = 0;
    bool mhzFound = false;
    for (const QString& row : text.split(QLatin1Char('\n'))) {
        const qsizetype colon = row.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = row.left(colon).trimmed();
        const QString value = row.mid(colon + 1).trimmed();
        // The first of these keys in the order of the text wins, not the first in this list; the
        // blocks of further processors change nothing. A key with an empty value leaves the name
        // open for a later line.
        if (name.isEmpty() && (key == QLatin1String("model name") || key == QLatin1String("Hardware") ||
                               key == QLatin1String("Processor") || key == QLatin1String("cpu model")))
            name = value;
        else if (!mhzFound && key == QLatin1String("cpu MHz")) {
            // A separate flag marks the clock as found, because a first value that is unreadable
            // or rounds to 0 would look like "not found yet" if mhz itself were tested. For
            // example, "2399.998" gives 2400.
            mhz = qRound(value.toDouble());
            mhzFound = true;
        }
    }
}

// The order of the tests decides. An empty type is Unknown even on a removable device, and the
// optical test must come before the removable one, because sysfs marks optical drives removable as
// well.
TDiskKind TLinuxSystemFacts::DiskKindOf(const QString& fileSystemType, const QString& device, bool removable)
{
    static const QStringList remote{
        QStringLiteral("nfs"),   QStringLiteral("nfs4"),       QStringLiteral("cifs"),  QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("9p"),    QStringLiteral("afs"),
        QStringLiteral("ceph"),  QStringLiteral("glusterfs"),  QStringLiteral("davfs"), QStringLiteral("fuse.davfs2")};
    const QString type = fileSystemType.toLower();
    if (type.isEmpty())
        return TDiskKind::Unknown;
    if (remote.contains(type))
        return TDiskKind::Remote;
    if (type == QLatin1String("tmpfs") || type == QLatin1String("ramfs"))
        return TDiskKind::RamDisk;
    if (type == QLatin1String("iso9660") || type == QLatin1String("udf") || device.startsWith(QLatin1String("/dev/sr")))
        return TDiskKind::CdRom;
    if (removable)
        return TDiskKind::Removable;
    return TDiskKind::Fixed;
}

// --- the facts of this computer ---------------------------------------------------------

TProgramFacts TLinuxSystemFacts::Program()
{
    data::TBoPrgParam& params = Params();
    TProgramFacts facts;
    facts.TitleWithVersion = params.TitleWithVersion();
    facts.VersionText4 = params.VersionText4();
    facts.NetworkInstall = params.IsDataOnNetworkDrive() || !params.DatabaseServer().isEmpty();
    facts.ProgramDir = params.ExeDir();
    facts.ProgramDirFreeMB = DiskFreeMegabytes(facts.ProgramDir);
    facts.NetFileDir = params.NetFileDir();
    facts.NetFileDirFreeMB = DiskFreeMegabytes(facts.NetFileDir);
    // The list is loaded anew on each call, so the count belongs to the moment of the report.
    data::TBoFirmy firmy;
    firmy.LoadForThisStation();
    facts.CompanyCount = firmy.Count();
    return facts;
}

TComputerFacts TLinuxSystemFacts::Computer()
{
    TComputerFacts facts;
    facts.Name = GetComputerNameStr();
    ParseCpuInfo(ReadProcFile(QStringLiteral("/proc/cpuinfo")), facts.CpuName, facts.CpuMHz);
    // On some processors, many ARM ones among them, /proc/cpuinfo has none of the name keys; the
    // architecture, such as "arm64", then stands in.
    if (facts.CpuName.isEmpty())
        facts.CpuName = QSysInfo::currentCpuArchitecture();
    // Without a MemTotal line the hash yields 0, while an unreadable file raises and ends the
    // whole section.
    facts.MemoryBytes = ParseMemInfo(ReadProcFile(QStringLiteral("/proc/meminfo"))).value(QStringLiteral("MemTotal"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        facts.HasScreen = true;
        facts.ScreenWidth = screen->geometry().width();
        facts.ScreenHeight = screen->geometry().height();
        facts.NormalDpi = IsNormalDpi();
        facts.ColorBits = screen->depth();
    }
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    // An empty mount list leaves Disks without a value, which readers take as "could not be read",
    // not as a computer with no disks.
    if (!volumes.isEmpty()) {
        QList<TDiskFacts> disks;
        for (const QStorageInfo& volume : volumes) {
            TDiskFacts disk;
            disk.Root = volume.rootPath();
            disk.Label = volume.name();
            const QString device = QString::fromLocal8Bit(volume.device());
            disk.Kind = DiskKindOf(QString::fromLocal8Bit(volume.fileSystemType()), device, IsRemovableDevice(device));
            // A file system that gives no total size counts as unknown, and its two figures stay
            // 0. Readers must test SpaceKnown before using them.
            disk.SpaceKnown = volume.isValid() && volume.isReady() && volume.bytesTotal() > 0;
            if (disk.SpaceKnown) {
                disk.AvailableMB = ToMegabytes(volume.bytesAvailable());
                disk.TotalMB = ToMegabytes(volume.bytesTotal());
            }
            disks << disk;
        }
        facts.Disks = disks;
    }
    return facts;
}

TOperatingSystemFacts TLinuxSystemFacts::OperatingSystem()
{
    TOperatingSystemFacts facts;
    facts.Id = GetWindowsVersionText();
    facts.QtVersion = QString::fromLatin1(qVersion());
    facts.SystemTime = QDateTime::currentDateTime();

    // In these figures arena is the heap space obtained without mmap and hblkhd the bytes in
    // blocks mapped one by one. The mapped blocks are in use until freed, so they are added to
    // both the address space and the allocated total.
    const struct mallinfo2 heap = ::mallinfo2();
    THeapFacts& h = facts.Heap;
    h.TotalAddrSpace = static_cast<qint64>(heap.arena + heap.hblkhd);
    h.TotalUncommitted = static_cast<qint64>(heap.keepcost);
    h.TotalCommitted = static_cast<qint64>(heap.arena + heap.hblkhd - heap.keepcost);
    h.TotalAllocated = static_cast<qint64>(heap.uordblks + heap.hblkhd);
    h.TotalFree = static_cast<qint64>(heap.fordblks);
    h.FreeSmall = static_cast<qint64>(heap.fsmblks);
    // The fields are unsigned, so qMin keeps the difference from wrapping round when fsmblks is
    // the larger. With 5000 free and 1200 of it small, the result is 3800.
    h.FreeBig = static_cast<qint64>(heap.fordblks - qMin(heap.fordblks, heap.fsmblks));
    h.Unused = static_cast<qint64>(heap.keepcost);
    // Both sides become signed before the subtraction, so a shortfall shows as a negative number
    // instead of a huge one.
    h.Overhead = static_cast<qint64>(heap.arena) - static_cast<qint64>(heap.uordblks + heap.fordblks);
    h.HeapErrorCode = 0;

    const QHash<QString, qint64> memory = ParseMemInfo(ReadProcFile(QStringLiteral("/proc/meminfo")));
    facts.Memory.TotalPhys = memory.value(QStringLiteral("MemTotal"));
    // MemAvailable also counts cache that can be reclaimed; kernels that do not report it get the
    // lower MemFree.
    facts.Memory.AvailPhys = memory.value(QStringLiteral("MemAvailable"), memory.value(QStringLiteral("MemFree")));
    facts.Memory.TotalPageFile = memory.value(QStringLiteral("SwapTotal"));
    facts.Memory.AvailPageFile = memory.value(QStringLiteral("SwapFree"));
    // The address space of the process: its limit (the user half of a 64-bit
    // address space without one) less what it has mapped.
    struct rlimit limit {};
    // 2^47 bytes are 128 TiB. The value also stays when getrlimit fails.
    qint64 total = qint64(1) << 47;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        total = static_cast<qint64>(limit.rlim_cur);
    const qint64 mapped =
        ParseMemInfo(ReadProcFile(QStringLiteral("/proc/self/status"))).value(QStringLiteral("VmSize"));
    facts.Memory.TotalVirtual = total;
    // A limit lowered while the program runs can be smaller than what is already mapped, hence the
    // floor of 0.
    facts.Memory.AvailVirtual = qMax<qint64>(0, total - mapped);

    facts.CurrentDir = QDir::currentPath();
    facts.HomeDir = QDir::homePath();
    // Qt builds this path and the next from the application and organisation names, so those must
    // be set before the call.
    facts.SettingsDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    facts.DataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    facts.TempDir = QDir::tempPath();
    return facts;
}

TPrinterFacts TLinuxSystemFacts::Printers()
{
    TPrinterFacts facts;
    facts.DefaultPrinter = GetDefaultPrinterName();
    facts.Printers = QPrinterInfo::availablePrinterNames();
    return facts;
}

TNationalFacts TLinuxSystemFacts::National()
{
    const QLocale locale = QLocale::system();
    TNationalFacts facts;
    facts.LocaleName = locale.name();
    // Asks the C library, so the answer follows the process's LC_CTYPE and not the QLocale used
    // for the other fields.
    facts.Codeset = QString::fromLocal8Bit(::nl_langinfo(CODESET));
    facts.LanguageName = QLocale::languageToString(locale.language());
    facts.LanguageNative = locale.nativeLanguageName();
    facts.CountryName = QLocale::territoryToString(locale.territory());
    facts.CountryNative = locale.nativeTerritoryName();
    facts.LanguageCode = QLocale::languageToCode(locale.language());
    facts.CountryCode = QLocale::territoryToCode(locale.territory());
    // Anything but metric gives 1, the British imperial system included.
    facts.Measure = locale.measurementSystem() == QLocale::MetricSystem ? 0 : 1;
    facts.DecimalSeparator = locale.decimalPoint();
    facts.ThousandSeparator = locale.groupSeparator();
    facts.MonetarySymbolLocal = locale.currencySymbol(QLocale::CurrencySymbol);
    facts.MonetarySymbolIntl = locale.currencySymbol(QLocale::CurrencyIsoCode);
    facts.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    facts.LongDateFormat = locale.dateFormat(QLocale::LongFormat);
    facts.TimeFormatString = locale.timeFormat(QLocale::LongFormat);
    facts.AMDesignator = locale.amText();
    facts.PMDesignator = locale.pmText();
    // Qt numbers the days from Monday = 1 to Sunday = 7, just as the field does, so the cast needs
    // no shift.
    facts.FirstDayOfWeek = static_cast<int>(locale.firstDayOfWeek());
    facts.PositiveSign = locale.positiveSign();
    facts.NegativeSign = locale.negativeSign();
    // Each number is a single digit, so the locale adds no group separator and the text grows to
    // its ten digits in order, "0123456789" for Czech.
    for (int digit = 0; digit <= 9; ++digit)
        facts.NativeDigits += locale.toString(digit);
    return facts;
}

TEngineFacts TLinuxSystemFacts::Engine()
{
    db::Database& database = EngineDatabase();
    const TBdeInfo info(EngineQueryOf(database.connection()), database.path());
    TEngineFacts facts;
    facts.DatabaseFile = info.ConfigFile();
    facts.Version = info.SysVersion().szVersion;
    facts.VersionHundredths = info.SysVersion().iVersion;
    facts.InterfaceHundredths = info.SysVersion().iIntfLevel;
    facts.VersionDate = info.SysVersion().dateVer;
    facts.VersionTime = info.SysVersion().timeVer;
    facts.NetworkType = info.NetType();
    facts.NetUserName = info.NetUserName();
    facts.LanguageDriver = info.LangDriver();
    facts.ActiveDrivers = info.SysInfo().iDrivers;
    facts.ActiveClients = info.SysInfo().iClients;
    facts.ActiveSessions = info.SysInfo().iSessions;
    facts.ActiveDatabases = info.SysInfo().iDatabases;
    facts.ActiveCursors = info.SysInfo().iCursors;
    facts.BufferSizeK = info.SysInfo().iBufferSpace;
    facts.HeapSizeK = info.SysInfo().iHeapSpace;
    return facts;
}

QString TLinuxSystemFacts::EngineSetting(const QString& name)
{
    // Only the report's own setting names come here; a name is an identifier
    // of letters and underscores, never text from outside.
    static const QRegularExpression identifier(QStringLiteral("^[a-z_]+$"));
    if (!identifier.match(name).hasMatch())
        throw EAssertionFailed(QStringLiteral("neplatny nazev nastaveni: ") + name);
    const QVariantList rows = EngineQueryOf(EngineDatabase().connection())(QStringLiteral("pragma ") + name);
    return rows.isEmpty() ? QString() : rows.front().toString();
}

// --- the installed facts --------------------------------------------------------------

namespace {
// Null means that nothing is installed and CurrentSystemFacts falls back to the Linux object.
// Whoever installs an object must keep it alive until another is set.
TSystemFacts* g_installed = nullptr;
}  // namespace

TSystemFacts& CurrentSystemFacts()
{
    static TLinuxSystemFacts linuxFacts;
    return g_installed ? *g_installed : linuxFacts;
}

// The returned pointer lets a caller put the earlier state back by passing it in again; null
// restores the Linux facts. References taken from CurrentSystemFacts before the change still point
// to the former object.
TSystemFacts* SetSystemFacts(TSystemFacts* facts)
{
    TSystemFacts* previous = g_installed;
    g_installed = facts;
    return previous;
}

}  // namespace pelorn::shell
