/*
 * Checks the support report, and how it is handed to a mail program, against invented facts of one
 * computer, so that the expected text can be written out word for word. The section builders ask
 * TFixedFacts for groups of facts, and it returns fixed values or throws when a test has set a
 * flag. The constants hold the text each section must give for those values, and Report joins them
 * as BuildSystemReport is expected to, so values and constants have to change together. Other
 * tests parse Linux texts and read this computer's own facts. The last ones install the fixed
 * facts globally and follow MailToSupport to the mail program or the viewer.
 */
#include "framework/FrameworkTestSupport.h"
#include "framework/MailTestSupport.h"
#include "framework/QFAskTestSupport.h"

#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "shell/QMainSupport.h"
#include "shell/QSystemFacts.h"
#include "framework/QFShowRTF.h"
#include "framework/QMailClient.h"

#include <QDir>
#include <QFile>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace pelorn::shell::test {

namespace {

// A no-break space looks like a plain one in the source, so it is made from its code. It must stay
// above the section texts: strings at namespace scope are initialised in the order of their
// definition, and several of those texts take it in while they are built.
const QString kNb = QString(QChar(0x00A0));
const QString kSeparator = QString(40, QLatin1Char('-'));

// Puts CRLF between the lines but none after the last, so a section ends with its own last
// character and Report adds the break before the separator.
QString Lines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// A computer with fixed facts; each group can be made to fail.
class TFixedFacts : public TSystemFacts {
public:
    // Describes a local installation where every group can be read; a test takes a fresh object
    // and changes only the members it is about. The braced lists fill the structs by position, so
    // their order must follow the fields of the facts' declarations.
    TFixedFacts()
    {
        // The false is the kind of installation and gives the line "Lokální instalace"; with
        // NetworkInstall set to true the report says "Síťová instalace" instead.
        program = {QStringLiteral("Pelorn 2008 v.1.0.0"),
                   QStringLiteral("1.0.0.17"),
                   3,
                   false,
                   QStringLiteral("/opt/pelorn/"),
                   1234,
                   QStringLiteral("/srv/pelorn"),
                   56789};
        computer.Name = QStringLiteral("kancelar");
        computer.CpuName = QStringLiteral("AMD Ryzen 5 3600");
        computer.CpuMHz = 3600;
        // One byte over 16 * 1024 = 16384 MB. The expected line says 16 385 MB, so a report that
        // dropped the started megabyte would fail.
        computer.MemoryBytes = 16LL * 1024 * 1024 * 1024 + 1;
        computer.HasScreen = true;
        computer.ScreenWidth = 1920;
        computer.ScreenHeight = 1080;
        computer.NormalDpi = true;
        computer.ColorBits = 24;
        // The disks cover the different endings of a disk line. The fixed one shows available and
        // total, the cdrom flagged false shows only its kind, the remote one with the same flag
        // shows "Error: statvfs", and the RAM disk shows no sizes although it has them (800 and
        // 800).
        computer.Disks = QList<TDiskFacts>{
            {QStringLiteral("/"), QStringLiteral("SYSTEM"), TDiskKind::Fixed, true, 12345, 476940},
            {QStringLiteral("/media/cdrom"), QString(), TDiskKind::CdRom, false, 0, 0},
            {QStringLiteral("/mnt/data"), QString(), TDiskKind::Remote, false, 0, 0},
            {QStringLiteral("/run"), QString(), TDiskKind::RamDisk, true, 800, 800},
        };
        os.Id = QStringLiteral("Linux 6.1.0-13-amd64 Debian GNU/Linux 12 (bookworm)");
        os.QtVersion = QStringLiteral("6.4.2");
        // Day 13 cannot be taken for a month, and the one-digit hour, minute and second show the
        // padding: 9:05:07, with no zero before the hour.
        os.SystemTime = QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7));
        // The figures agree with each other: 524288 allocated and 524288 free make 1048576, and
        // the free part is 1024 + 523264.
        os.Heap = {1048576, 0, 1048576, 524288, 524288, 1024, 523264, 4096, 0, 0};
        // The last two values also give the printed AllocVirtual, which is no fact of its own:
        // 140737488355328 - 140737000000000 = 488355328.
        os.Memory = {17179869184, 8589934592, 2147483648, 2147483648, 140737488355328, 140737000000000};
        os.CurrentDir = QStringLiteral("/home/jan");
        os.HomeDir = QStringLiteral("/home/jan");
        os.SettingsDir = QStringLiteral("/home/jan/.config/Pelorn");
        os.DataDir = QStringLiteral("/home/jan/.local/share/Pelorn");
        os.TempDir = QStringLiteral("/tmp");
        printers.DefaultPrinter = QStringLiteral("Kancelar_HP");
        printers.Printers = {QStringLiteral("Kancelar_HP"), QStringLiteral("PDF")};
        // The report prints these in another order: the codes cs and CZ are seventh and eighth
        // here but close the section, and the digits, last here, follow the thousands separator
        // there.
        national = {QStringLiteral("cs_CZ"),
                    QStringLiteral("UTF-8"),
                    QStringLiteral("Czech"),
                    QStringLiteral("čeština"),
                    QStringLiteral("Czechia"),
                    QStringLiteral("Česko"),
                    QStringLiteral("cs"),
                    QStringLiteral("CZ"),
                    0,
                    QStringLiteral(","),
                    kNb,
                    QStringLiteral("Kč"),
                    QStringLiteral("CZK"),
                    QStringLiteral("dd.MM.yy"),
                    QStringLiteral("dddd d. MMMM yyyy"),
                    QStringLiteral("H:mm:ss"),
                    QStringLiteral("dop."),
                    QStringLiteral("odp."),
                    1,
                    QStringLiteral("+"),
                    QStringLiteral("-"),
                    QStringLiteral("0123456789")};
        // The numbers 340 and 300 are versions in hundredths, printed as 3,40 and 3,00. The time
        // is printed without seconds, as 14:03.
        engine = {QStringLiteral("/home/jan/.local/share/Pelorn/DATAPRG/GDATA/L/Pelorn-GL.db"),
                  QStringLiteral("3.40.1"),
                  340,
                  300,
                  QDate(2022, 12, 28),
                  QTime(14, 3),
                  QStringLiteral("místní"),
                  QStringLiteral("jan"),
                  QStringLiteral("anczechw"),
                  1,
                  1,
                  1,
                  2,
                  0,
                  8000,
                  120};
        // A hash keeps no order, so the order of these settings in kEngine, and their grouping
        // under "* DATABASE" and "* CONNECTION", comes from the section builder alone.
        settings = {{QStringLiteral("page_size"), QStringLiteral("4096")},
                    {QStringLiteral("encoding"), QStringLiteral("UTF-8")},
                    {QStringLiteral("journal_mode"), QStringLiteral("wal")},
                    {QStringLiteral("auto_vacuum"), QStringLiteral("0")},
                    {QStringLiteral("synchronous"), QStringLiteral("2")},
                    {QStringLiteral("locking_mode"), QStringLiteral("normal")},
                    {QStringLiteral("cache_size"), QStringLiteral("-8000")},
                    {QStringLiteral("busy_timeout"), QStringLiteral("5000")},
                    {QStringLiteral("foreign_keys"), QStringLiteral("0")},
                    {QStringLiteral("temp_store"), QStringLiteral("0")}};
    }

    // The comma operator runs Fail first. If the flag is set it throws and nothing is returned;
    // otherwise the caller gets a copy of the member after the comma. The other groups work the
    // same way.
    TProgramFacts Program() override { return Fail(failProgram), program; }
    TComputerFacts Computer() override { return Fail(failComputer), computer; }
    TOperatingSystemFacts OperatingSystem() override { return Fail(failOs), os; }
    TPrinterFacts Printers() override { return Fail(failPrinters), printers; }
    TNationalFacts National() override { return Fail(failNational), national; }
    TEngineFacts Engine() override { return Fail(failEngine), engine; }
    QString EngineSetting(const QString& name) override
    {
        // An unknown name throws instead of giving an empty string, so a setting the builder asks
        // for and the hash lacks appears in the report as a message and breaks the comparison with
        // kEngine.
        if (!settings.contains(name))
            throw Exception(QStringLiteral("no such pragma: %1").arg(name));
        return settings.value(name);
    }

    TProgramFacts program;
    TComputerFacts computer;
    TOperatingSystemFacts os;
    TPrinterFacts printers;
    TNationalFacts national;
    TEngineFacts engine;
    QHash<QString, QString> settings;
    // The flags are read when a group is asked for, so a test can set them at any time before it
    // builds the section.
    bool failProgram = false, failComputer = false, failOs = false, failPrinters = false, failNational = false,
         failEngine = false;

private:
    // Throws the same message for whichever group fails, even one that has nothing to do with
    // memory; the tests expect this text word for word below the section's heading.
    static void Fail(bool fail)
    {
        if (fail)
            throw EInOutError(QStringLiteral("Soubor /proc/meminfo nelze přečíst: Přístup odepřen"));
    }
};

// Free space is printed ungrouped here (56789 MB), while memory and disk sizes in kComputer have
// no-break spaces between the thousands.
const QString kProgram = Lines({
    QStringLiteral("PROGRAM"),
    QStringLiteral("ID = Pelorn 2008 v.1.0.0"),
    QStringLiteral("Verze = 1.0.0.17"),
    QStringLiteral("Firem: 3"),
    QStringLiteral("Lokální instalace"),
    QStringLiteral("Složky"),
    QStringLiteral("  Program = /opt/pelorn/"),
    QStringLiteral("  volných = 1234 MB"),
    QStringLiteral("  NetFileDir = /srv/pelorn"),
    QStringLiteral("  volných = 56789 MB"),
});

// Disks are numbered from 0 in the order of the list, and a disk without a label keeps its empty
// brackets. The screen size stays ungrouped.
const QString kComputer = Lines({
    QStringLiteral("COMPUTER"),
    QStringLiteral("Name = kancelar"),
    QStringLiteral("Cpu = AMD Ryzen 5 3600 3600 MHz"),
    QStringLiteral("Memory = 16") + kNb + QStringLiteral("385 MB"),
    QStringLiteral("Screen = 1920 x 1080, small fonts, 24 bits"),
    QStringLiteral("Disks"),
    QStringLiteral("  0 = /, [SYSTEM], available = 12") + kNb + QStringLiteral("345, total = 476") + kNb +
        QStringLiteral("940, fixed"),
    QStringLiteral("  1 = /media/cdrom, [], cdrom"),
    QStringLiteral("  2 = /mnt/data, [], Error: statvfs, remote"),
    QStringLiteral("  3 = /run, [], ramdisk"),
});

// Lets the grouped numbers below be typed with plain spaces: "1 048 576" comes out with two
// no-break spaces. A plain space left in the expected text would not match the report.
QString N(const char* digits) { return QString::fromLatin1(digits).replace(QLatin1Char(' '), kNb); }

const QString kOperatingSystem = Lines({
    QStringLiteral("OPERATING SYSTEM"),
    QStringLiteral("ID = Linux 6.1.0-13-amd64 Debian GNU/Linux 12 (bookworm)"),
    QStringLiteral("Qt = 6.4.2"),
    QStringLiteral("System time = 13.12.2026 9:05:07"),
    QStringLiteral("HeapStatus"),
    QStringLiteral("  TotalAddrSpace = ") + N("1 048 576"),
    QStringLiteral("  TotalUncommitted = 0"),
    QStringLiteral("  TotalCommitted = ") + N("1 048 576"),
    QStringLiteral("  TotalAllocated = ") + N("524 288"),
    QStringLiteral("  TotalFree = ") + N("524 288"),
    QStringLiteral("  FreeSmall = ") + N("1 024"),
    QStringLiteral("  FreeBig = ") + N("523 264"),
    QStringLiteral("  Unused = ") + N("4 096"),
    QStringLiteral("  Overhead = 0"),
    QStringLiteral("  HeapErrorCode = 0"),
    QStringLiteral("GlobalMemoryStatus"),
    QStringLiteral("  TotalPhys = ") + N("17 179 869 184"),
    QStringLiteral("  AvailPhys = ") + N("8 589 934 592"),
    QStringLiteral("  TotalPageFile = ") + N("2 147 483 648"),
    QStringLiteral("  AvailPageFile = ") + N("2 147 483 648"),
    QStringLiteral("  TotalVirtual = ") + N("140 737 488 355 328"),
    QStringLiteral("  AvailVirtual = ") + N("140 737 000 000 000"),
    QStringLiteral("  AllocVirtual = ") + N("488 355 328"),
    QStringLiteral("Folders"),
    QStringLiteral("  Current = /home/jan"),
    QStringLiteral("  Home = /home/jan"),
    QStringLiteral("  Settings = /home/jan/.config/Pelorn"),
    QStringLiteral("  Data = /home/jan/.local/share/Pelorn"),
    QStringLiteral("  Temp = /tmp"),
});

// The default printer is expected twice, on its own line and again in the numbered list.
const QString kPrinters = Lines({
    QStringLiteral("PRINTERS"),
    QStringLiteral("DefaultPrinter = Kancelar_HP"),
    QStringLiteral("0 = Kancelar_HP"),
    QStringLiteral("1 = PDF"),
});

// The ThousandSeparator line ends in a bare no-break space, so in a failure message it looks as if
// it had no value.
const QString kNational = Lines({
    QStringLiteral("NATIONAL SETTINGS"),
    QStringLiteral("Locale = cs_CZ, UTF-8"),
    QStringLiteral("Language = Czech, čeština"),
    QStringLiteral("Country = Czechia, Česko"),
    QStringLiteral("Measure = 0"),
    QStringLiteral("DecimalSeparator = ,"),
    QStringLiteral("ThousandSeparator = ") + kNb,
    QStringLiteral("NativeDigits = 0123456789"),
    QStringLiteral("MonetarySymbolLocal = Kč"),
    QStringLiteral("MonetarySymbolIntl = CZK"),
    QStringLiteral("ShortDateFormat = dd.MM.yy"),
    QStringLiteral("LongDateFormat = dddd d. MMMM yyyy"),
    QStringLiteral("TimeFormatString = H:mm:ss"),
    QStringLiteral("AMDesignator = dop."),
    QStringLiteral("PMDesignator = odp."),
    QStringLiteral("FirstDayOfWeek = 1"),
    QStringLiteral("PositiveSign = +"),
    QStringLiteral("NegativeSign = -"),
    QStringLiteral("ISOAbbreviatedLangName = cs"),
    QStringLiteral("ISOAbbreviatedCountryName = CZ"),
});

// The lines above "* DATABASE" come from one call of Engine, the indented ones from EngineSetting,
// name by name. A failing Engine therefore leaves only the heading, while a failing setting
// changes just its own line.
const QString kEngine = Lines({
    QStringLiteral("DATABASE ENGINE"),
    QStringLiteral("/home/jan/.local/share/Pelorn/DATAPRG/GDATA/L/Pelorn-GL.db"),
    QStringLiteral("Engine = SQLite 3.40.1"),
    QStringLiteral("Engine Version = 3,40"),
    QStringLiteral("Interface Level = 3,00"),
    QStringLiteral("Version Date = 28.12.2022"),
    QStringLiteral("Version Time = 14:03"),
    QStringLiteral("Network Type = místní"),
    QStringLiteral("Net User Name = jan"),
    QStringLiteral("Language Driver = anczechw"),
    QStringLiteral("Active Drivers = 1"),
    QStringLiteral("Active Clients = 1"),
    QStringLiteral("Active Sessions = 1"),
    QStringLiteral("Active Databases = 2"),
    QStringLiteral("Active Cursors = 0"),
    QStringLiteral("Buffer Size = 8000 K"),
    QStringLiteral("Heap Size = 120 K"),
    QStringLiteral("* DATABASE"),
    QStringLiteral("  page_size = 4096"),
    QStringLiteral("  encoding = UTF-8"),
    QStringLiteral("  journal_mode = wal"),
    QStringLiteral("  auto_vacuum = 0"),
    QStringLiteral("* CONNECTION"),
    QStringLiteral("  synchronous = 2"),
    QStringLiteral("  locking_mode = normal"),
    QStringLiteral("  cache_size = -8000"),
    QStringLiteral("  busy_timeout = 5000"),
    QStringLiteral("  foreign_keys = 0"),
    QStringLiteral("  temp_store = 0"),
});

// Puts together the whole expected text: the invitation to write a message, an empty line and a
// separator, then each section followed by a separator. Six sections thus give seven separators,
// and the text ends with CRLF. A failed section is passed in as its heading and message.
QString Report(const QStringList& sections)
{
    QString text = QStringLiteral("... zde můžete napsat svoje sdělení\r\n\r\n") + kSeparator + QStringLiteral("\r\n");
    for (const QString& section : sections)
        text += section + QStringLiteral("\r\n") + kSeparator + QStringLiteral("\r\n");
    return text;
}

// Installs facts for the length of a test.
class TInstalledFacts {
public:
    // SetSystemFacts hands back the facts installed before, and the destructor restores them, also
    // when an ASSERT leaves the test early. The facts are not owned and must outlive this object,
    // so tests declare TFixedFacts first.
    explicit TInstalledFacts(TSystemFacts* facts) : m_previous(SetSystemFacts(facts)) {}
    ~TInstalledFacts() { SetSystemFacts(m_previous); }

private:
    TSystemFacts* m_previous;
};

}  // namespace

// --- the report's text ------------------------------------------------------------------

TEST(SupportReport, WholeTextFromFixedFacts)
{
    TFixedFacts facts;
    // Comparing the complete text also covers the order of the sections, the line breaks and the
    // separators, which the tests of single sections cannot see.
    EXPECT_EQ(BuildSystemReport(facts), Report({kProgram, kComputer, kOperatingSystem, kPrinters, kNational, kEngine}));
}

TEST(SupportReport, NetworkInstallationAndNoScreen)
{
    TFixedFacts facts;
    facts.program.NetworkInstall = true;
    facts.computer.HasScreen = false;
    // The breaks on both sides make sure that the words fill a whole line.
    EXPECT_TRUE(BuildProgramSection(facts).contains(QStringLiteral("\r\nSíťová instalace\r\n")));
    EXPECT_TRUE(BuildComputerSection(facts).contains(QStringLiteral("\r\nScreen = none\r\n")));
}

TEST(SupportReport, FailingSectionEndsWithTheErrorAndTheReportGoesOn)
{
    TFixedFacts facts;
    facts.failComputer = true;
    const QString error = QStringLiteral("Soubor /proc/meminfo nelze přečíst: Přístup odepřen");
    // Computer() throws before it has given a single value, so only the heading and the message
    // are left of that section; the four sections after it must still be complete.
    EXPECT_EQ(BuildSystemReport(facts), Report({kProgram, QStringLiteral("COMPUTER\r\n") + error, kOperatingSystem,
                                                kPrinters, kNational, kEngine}));
}

TEST(SupportReport, EverySectionReportsItsOwnFailure)
{
    // Pairs each builder with the flag that makes its group fail. The flag is a pointer to member,
    // so one loop can set a different one for each case. The COMPUTER section is covered by the
    // test above.
    struct TCase {
        const char* heading;
        bool TFixedFacts::*flag;
        QString (*build)(TSystemFacts&);
    };
    const TCase cases[] = {
        {"PROGRAM", &TFixedFacts::failProgram, &BuildProgramSection},
        {"OPERATING SYSTEM", &TFixedFacts::failOs, &BuildOperatingSystemSection},
        {"PRINTERS", &TFixedFacts::failPrinters, &BuildPrintersSection},
        {"NATIONAL SETTINGS", &TFixedFacts::failNational, &BuildNationalSettingsSection},
        {"DATABASE ENGINE", &TFixedFacts::failEngine, &BuildBdeSection},
    };
    for (const TCase& c : cases) {
        // Fresh facts for each case; with shared ones the flags of earlier cases would stay set.
        TFixedFacts facts;
        facts.*c.flag = true;
        EXPECT_EQ(c.build(facts), QString::fromLatin1(c.heading) +
                                      QStringLiteral("\r\nSoubor /proc/meminfo nelze přečíst: Přístup odepřen"))
            << c.heading;
    }
}

TEST(SupportReport, DisksWithoutListAndPrintersWithoutAny)
{
    TFixedFacts facts;
    // A missing list is not the same as an empty one: it is reported as an error below the "Disks"
    // heading.
    facts.computer.Disks.reset();
    EXPECT_TRUE(BuildComputerSection(facts).endsWith(QStringLiteral("\r\nDisks\r\nError: mountinfo")));

    // Default facts name no printer, and then the DefaultPrinter line is left out as well, with no
    // break after the heading.
    facts.printers = TPrinterFacts();
    EXPECT_EQ(BuildPrintersSection(facts), QStringLiteral("PRINTERS"));
}

TEST(SupportReport, UnreadableEngineSettingShowsTheErrorInItsPlace)
{
    TFixedFacts facts;
    // EngineSetting now throws for this one name. Its message must take the place of the value,
    // and the break after it shows that the section goes on.
    facts.settings.remove(QStringLiteral("busy_timeout"));
    EXPECT_TRUE(
        BuildBdeSection(facts).contains(QStringLiteral("\r\n  busy_timeout = no such pragma: busy_timeout\r\n")));
}

TEST(SupportReport, ThousandsSeparator)
{
    struct TCase {
        qint64 value;
        const char* text;
    };
    // The values 999 and 1000 lie on either side of the first separator, and 1234567 needs two.
    // The minus sign is not counted as a digit: -1234 gives -1.234.
    const TCase cases[] = {{0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {-1234, "-1.234"}};
    for (const TCase& c : cases)
        EXPECT_EQ(FormatThousands(c.value, QStringLiteral(".")), QString::fromLatin1(c.text)) << c.value;
}

// --- the facts of this computer -----------------------------------------------------------

TEST(LinuxSystemFacts, ParsesMemInfoAndCpuInfo)
{
    // Values in kB become bytes, a value without a unit stays as it is, and the line without a
    // colon is dropped, which leaves three entries.
    const QHash<QString, qint64> memory = TLinuxSystemFacts::ParseMemInfo(QStringLiteral(
        "MemTotal:       16318480 kB\nMemAvailable:    8000000 kB\nHugePages_Total:       0\nbad line\n"));
    EXPECT_EQ(memory.value(QStringLiteral("MemTotal")), 16318480LL * 1024);
    EXPECT_EQ(memory.value(QStringLiteral("MemAvailable")), 8000000LL * 1024);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(memory.value(QStringLiteral("HugePages_Total"), -1), 0);
    EXPECT_EQ(memory.size(), 3);

    QString name;
    int mhz = 0;
    // Of the two processors the first one counts, so "jiny" and 2200 must not replace its values.
    // The speed 3599.6 is rounded to 3600; cutting off the fraction would give 3599.
    TLinuxSystemFacts::ParseCpuInfo(
        QStringLiteral("processor\t: 0\nmodel name\t: AMD Ryzen 5 3600\ncpu MHz\t\t: 3599.6\n"
                       "processor\t: 1\nmodel name\t: jiny\ncpu MHz\t\t: 2200.0\n"),
        name, mhz);
    EXPECT_EQ(name, QStringLiteral("AMD Ryzen 5 3600"));
    EXPECT_EQ(mhz, 3600);
}

TEST(LinuxSystemFacts, KindOfFileSystem)
{
    struct TCase {
        const char* type;
        const char* device;
        bool removable;
        TDiskKind kind;
    };
    // The removable flag alone does not decide: it is set for both vfat on /dev/sdb1 and iso9660
    // on /dev/sr0, yet the second must be CdRom. Without a type and a device the answer is
    // Unknown, not Fixed.
    const TCase cases[] = {
        {"ext4", "/dev/sda1", false, TDiskKind::Fixed},
        {"vfat", "/dev/sdb1", true, TDiskKind::Removable},
        {"nfs4", "srv:/data", false, TDiskKind::Remote},
        {"cifs", "//srv/data", false, TDiskKind::Remote},
        {"iso9660", "/dev/sr0", true, TDiskKind::CdRom},
        {"tmpfs", "tmpfs", false, TDiskKind::RamDisk},
        {"", "", false, TDiskKind::Unknown},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(
            TLinuxSystemFacts::DiskKindOf(QString::fromLatin1(c.type), QString::fromLatin1(c.device), c.removable),
            c.kind)
            << c.type;
}

TEST(LinuxSystemFacts, ReportOfThisComputerHasEverySection)
{
    EnsureApp();
    // Without an argument the report uses the facts of the machine that runs the test. Its values
    // are not known beforehand, so only the headings, their order and the closing separator are
    // checked.
    const QString report = BuildSystemReport();
    qsizetype at = 0;
    for (const char* heading : {"\r\nPROGRAM\r\n", "\r\nCOMPUTER\r\n", "\r\nOPERATING SYSTEM\r\n", "\r\nPRINTERS",
                                "\r\nNATIONAL SETTINGS\r\n", "\r\nDATABASE ENGINE\r\n"}) {
        // Searching on from the previous heading checks the order too; a heading that is not found
        // gives -1 and fails the comparison.
        const qsizetype found = report.indexOf(QString::fromLatin1(heading), at);
        EXPECT_GT(found, at) << heading;
        at = found;
    }
    EXPECT_TRUE(report.endsWith(QStringLiteral("\r\n") + kSeparator + QStringLiteral("\r\n")));
}

// --- the mail to support ------------------------------------------------------------------

TEST(MailToSupport, HandsTheReportAsTheBodyAndKeepsACopy)
{
    EnsureApp();
    TFixedFacts facts;
    // MailToSupport takes no facts as an argument, so the fixed ones have to be installed before
    // it is called.
    TInstalledFacts installed(&facts);
    TWorkFolder work;
    TCapturedDesktop desktop(true, true);
    TRecordingBoxes boxes;

    MailToSupport();

    // Built a second time from the same facts. Their system time is fixed, so the text equals the
    // one MailToSupport has already made.
    const QString report = BuildSystemReport(facts);
    ASSERT_EQ(desktop.Starts.size(), 1);
    EXPECT_EQ(desktop.Starts[0].Program, QStringLiteral("xdg-email"));
    EXPECT_EQ(desktop.Starts[0].Arguments,
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--body"), report, SupportMailAddress()}));
    // Opened without QIODevice::Text, which would turn CRLF into a plain line feed and make the
    // copy differ from the report.
    QFile copy(QDir(work.Path()).filePath(QStringLiteral("email.txt")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(copy.readAll()), report);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST(MailToSupport, WithoutAMailProgramTheReportOpensInTheViewer)
{
    TTestIni ini;
    TFixedFacts facts;
    TInstalledFacts installed(&facts);
    TWorkFolder work;
    TCapturedDesktop desktop(false, false);
    TRecordingBoxes boxes;
    QString caption;
    QString text;
    // Has to be set up before MailToSupport is called, because the viewer is open only while that
    // call runs. The lambda copies the caption and the text out and closes the window, so they can
    // be checked after the call returns.
    WhenModal([&](QWidget* window) {
        auto* form = qobject_cast<TfmShowRTF*>(window);
        ASSERT_NE(form, nullptr);
        caption = form->windowTitle();
        text = form->RichEdit1->toPlainText();
        form->close();
    });

    MailToSupport();

    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Zprávu nelze předat poštovnímu programu: v systému není program "
                                             "xdg-email a žádný program neotevírá adresy mailto:."));
    EXPECT_EQ(caption, QStringLiteral("Pelorn 2008"));
    // The document's plain text gives no-break spaces as plain ones.
    EXPECT_EQ(text, BuildSystemReport(facts)
                        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                        .replace(QChar(0x00A0), QLatin1Char(' ')));
}

}  // namespace pelorn::shell::test
