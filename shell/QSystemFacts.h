#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The facts about the program, the computer, the operating system, the
// printers, the national settings and the database engine that the support
// report shows. All of them come through the one interface TSystemFacts, so
// that the report's text depends on nothing else: the program gathers them
// from Linux, a test gives fixed ones. A method that cannot gather its facts
// raises an exception with a readable message; the report shows that message
// in place of the section's remaining lines.

namespace pelorn::shell {

struct TProgramFacts {
    QString TitleWithVersion;     // the program's title with the short version
    QString VersionText4;         // the four-part version
    int CompanyCount = 0;         // companies this station lists
    bool NetworkInstall = false;  // the shared data lie on a network file system or a database server
    QString ProgramDir;           // folder of the executable
    qint64 ProgramDirFreeMB = -1;
    QString NetFileDir;  // the shared data folder
    qint64 NetFileDirFreeMB = -1;
};

// The kinds of file systems, named in the report as the drive types were.
enum class TDiskKind { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };

struct TDiskFacts {
    QString Root;   // the mount point
    QString Label;  // the volume label, empty when it has none
    TDiskKind Kind = TDiskKind::Unknown;
    bool SpaceKnown = false;  // the free and total space could be read
    qint64 AvailableMB = 0;   // free space available to the user
    qint64 TotalMB = 0;
};

struct TComputerFacts {
    QString Name;  // the host name
    QString CpuName;
    int CpuMHz = 0;
    qint64 MemoryBytes = 0;  // installed physical memory
    bool HasScreen = false;
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    bool NormalDpi = true;  // 96 logical dots per inch
    int ColorBits = 0;
    std::optional<QList<TDiskFacts>> Disks;  // none: the mount list could not be read
};

// The program's heap in the figures of the C library's allocator (bytes).
struct THeapFacts {
    qint64 TotalAddrSpace = 0;
    qint64 TotalUncommitted = 0;
    qint64 TotalCommitted = 0;
    qint64 TotalAllocated = 0;
    qint64 TotalFree = 0;
    qint64 FreeSmall = 0;
    qint64 FreeBig = 0;
    qint64 Unused = 0;
    qint64 Overhead = 0;
    qint64 HeapErrorCode = 0;
};

// The system's memory (bytes).
struct TMemoryFacts {
    qint64 TotalPhys = 0;
    qint64 AvailPhys = 0;
    qint64 TotalPageFile = 0;  // swap
    qint64 AvailPageFile = 0;
    qint64 TotalVirtual = 0;  // the process's address space
    qint64 AvailVirtual = 0;
};

struct TOperatingSystemFacts {
    QString Id;         // kernel and distribution
    QString QtVersion;  // the Qt library the program runs on
    QDateTime SystemTime;
    THeapFacts Heap;
    TMemoryFacts Memory;
    QString CurrentDir;
    QString HomeDir;
    QString SettingsDir;  // the user's settings folder of the program
    QString DataDir;      // the user's data folder of the program
    QString TempDir;
};

struct TPrinterFacts {
    QString DefaultPrinter;  // empty: none
    QStringList Printers;
};

// The user's national settings as the program's number, date and currency
// formatting sees them. Single characters are given as that character.
struct TNationalFacts {
    QString LocaleName;      // "cs_CZ"
    QString Codeset;         // the character set of the system locale, "UTF-8"
    QString LanguageName;    // "Czech"
    QString LanguageNative;  // "čeština"
    QString CountryName;     // "Czechia"
    QString CountryNative;   // "Česko"
    QString LanguageCode;    // ISO 639, "cs"
    QString CountryCode;     // ISO 3166, "CZ"
    int Measure = 0;         // 0 metric, 1 U.S.
    QString DecimalSeparator;
    QString ThousandSeparator;
    QString MonetarySymbolLocal;  // "Kč"
    QString MonetarySymbolIntl;   // "CZK"
    QString ShortDateFormat;
    QString LongDateFormat;
    QString TimeFormatString;
    QString AMDesignator;
    QString PMDesignator;
    int FirstDayOfWeek = 1;  // 1 Monday … 7 Sunday
    QString PositiveSign;
    QString NegativeSign;
    QString NativeDigits;  // the ten digits
};

// The database engine of the program's own data (SQLite).
struct TEngineFacts {
    QString DatabaseFile;            // the file the settings below belong to
    QString Version;                 // "3.40.1"
    qint64 VersionHundredths = 0;    // 340
    qint64 InterfaceHundredths = 0;  // 300
    QDate VersionDate;               // of the engine's build
    QTime VersionTime;
    QString NetworkType;  // "místní" or "síťový"
    QString NetUserName;
    QString LanguageDriver;
    int ActiveDrivers = 0;
    int ActiveClients = 0;
    int ActiveSessions = 0;
    int ActiveDatabases = 0;
    int ActiveCursors = 0;
    qint64 BufferSizeK = 0;  // page cache
    qint64 HeapSizeK = 0;    // database size
};

class TSystemFacts {
public:
    virtual ~TSystemFacts() = default;
    virtual TProgramFacts Program() = 0;
    virtual TComputerFacts Computer() = 0;
    virtual TOperatingSystemFacts OperatingSystem() = 0;
    virtual TPrinterFacts Printers() = 0;
    virtual TNationalFacts National() = 0;
    virtual TEngineFacts Engine() = 0;
    // One setting of the engine (a pragma) on the program's database, as
    // text; raises with the engine's message when it cannot be read.
    virtual QString EngineSetting(const QString& name) = 0;
};

// The facts of this computer: the program parameters and companies of the
// data layer, /proc, statfs and sysfs, the screen and printers of Qt, the
// system locale and the engine of the general program database.
class TLinuxSystemFacts : public TSystemFacts {
public:
    TProgramFacts Program() override;
    TComputerFacts Computer() override;
    TOperatingSystemFacts OperatingSystem() override;
    TPrinterFacts Printers() override;
    TNationalFacts National() override;
    TEngineFacts Engine() override;
    QString EngineSetting(const QString& name) override;

    // The figures of /proc/meminfo ("MemTotal: 16318480 kB" …) in bytes by
    // name; lines that are not "name: number [kB]" are skipped.
    static QHash<QString, qint64> ParseMemInfo(const QString& text);
    // Processor name and clock (MHz, rounded) from /proc/cpuinfo: the first
    // "model name" (or "Hardware", "Processor", "cpu model") and "cpu MHz".
    static void ParseCpuInfo(const QString& text, QString& name, int& mhz);
    // The kind of a mounted file system from its type and device; Removable
    // tells whether sysfs marks the device removable.
    static TDiskKind DiskKindOf(const QString& fileSystemType, const QString& device, bool removable);
};

// The facts the report uses: the installed ones, or this computer's.
TSystemFacts& CurrentSystemFacts();
// Installs Facts (not owned; nullptr: this computer's) and returns the one
// installed before.
TSystemFacts* SetSystemFacts(TSystemFacts* facts);

}  // namespace pelorn::shell
