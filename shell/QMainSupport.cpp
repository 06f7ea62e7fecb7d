/*
 * Turns facts about the program and the machine, asked from a TSystemFacts object, into one plain
 * text and hands it to the mail client. Each section builder passes a lambda to Section, which
 * runs it at once and turns an exception into text, so a failing source costs only the rest of its
 * own section. BuildSystemReport joins the sections, and MailToSupport uses that one text for the
 * saved copy, the mail and the fallback viewer. The separators for numbers are fetched outside
 * Section, so NumberFormatOf has to absorb its own failures.
 */
#include "shell/QMainSupport.h"
#include "foundation/FErrors.h"

#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "shell/QSystemFacts.h"
#include "framework/QFMainLink.h"
#include "framework/QFShowRTF.h"
#include "framework/QMailClient.h"

#include <QWidget>

#include <exception>

namespace pelorn::shell {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString SeparatorLine() { return QString(40, QLatin1Char('-')) + kCrLf; }

// Builds one section: Fill adds the lines; an exception ends the section
// with CR LF and its message after the lines added so far.
template <class Fill>
QString Section(const QString& heading, Fill fill)
{
    QStringList lines{heading};
    // The builders query the facts inside fill, not before calling Section; a query made earlier
    // would throw past this handler and end the whole report.
    try {
        fill(lines);
    } catch (const std::exception& e) {
        return lines.join(kCrLf) + kCrLf + ErrorText(e);
    } catch (...) {
        // Something thrown that is not a std::exception carries no message to show, so a fixed
        // text stands in.
        return lines.join(kCrLf) + kCrLf + QStringLiteral("Neznámá chyba.");
    }
    return lines.join(kCrLf);
}

// The program's date format: "d.M.yyyy".
QString DateText(const QDate& date) { return date.toString(QStringLiteral("d.M.yyyy")); }

// Each text starts with a comma because it is appended to a finished disk line. The switch has no
// default; a value outside the enumerators falls through to the last return.
QString DiskKindText(TDiskKind kind)
{
    switch (kind) {
        case TDiskKind::Unknown:
            return QStringLiteral(", unknown");
        case TDiskKind::NoRootDir:
            return QStringLiteral(", no_root_dir");
        case TDiskKind::Removable:
            return QStringLiteral(", removable");
        case TDiskKind::Fixed:
            return QStringLiteral(", fixed");
        case TDiskKind::Remote:
            return QStringLiteral(", remote");
        case TDiskKind::CdRom:
            return QStringLiteral(", cdrom");
        case TDiskKind::RamDisk:
            return QStringLiteral(", ramdisk");
    }
    return QStringLiteral(", else unknown");
}

// Hundredths as a number with two decimals ("3,40").
QString Hundredths(qint64 value, const QString& decimalSeparator)
{
    // The sign is split off first because integer division drops it for small values: -5 / 100 is
    // 0, yet the result must be "-0,05". The remainder is padded to two digits, so 305 gives
    // "3,05" and not "3,5".
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const qint64 magnitude = value < 0 ? -value : value;
    return sign + QString::number(magnitude / 100) + decimalSeparator +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// The separators the report formats its numbers with; the national settings
// of the computer, or a blank and a comma when they cannot be read.
struct TNumberFormat {
    QString Thousands = QStringLiteral(" ");
    QString Decimal = QStringLiteral(",");
};

// Called before Section, so nothing may escape from here. When National throws, neither field has
// been assigned yet and both defaults stay, which lets the computer, system and engine sections
// still print their numbers.
TNumberFormat NumberFormatOf(TSystemFacts& facts)
{
    TNumberFormat format;
    try {
        const TNationalFacts national = facts.National();
        format.Thousands = national.ThousandSeparator;
        // An empty decimal separator would run the whole part and the hundredths together ("340"
        // for 3,40), hence the comma. An empty thousands separator is accepted as it is and just
        // leaves the digits ungrouped.
        format.Decimal = national.DecimalSeparator.isEmpty() ? QStringLiteral(",") : national.DecimalSeparator;
    } catch (...) {
        // The national settings section reports the failure itself.
    }
    return format;
}

const char* const kFileSettings[] = {"page_size", "encoding", "journal_mode", "auto_vacuum"};
const char* const kConnectionSettings[] = {"synchronous",  "locking_mode", "cache_size",
                                           "busy_timeout", "foreign_keys", "temp_store"};

}  // namespace

QString FormatThousands(qint64 value, const QString& separator)
{
    const bool negative = value < 0;
    // The negation is done unsigned because the lowest qint64 has no positive counterpart in that
    // type; as quint64 its magnitude is exact.
    QString digits = QString::number(negative ? -static_cast<quint64>(value) : static_cast<quint64>(value));
    // Works from the right, so an insertion never shifts the positions still to come. For 1234567
    // i is 4, then 1, giving "1 234 567"; for 123 it starts at 0 and the loop is skipped, so no
    // separator ever leads the number.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    // The minus is added after grouping; counted as a digit, it would turn -123 into "- 123".
    return negative ? QStringLiteral("-") + digits : digits;
}

QString BuildProgramSection(TSystemFacts& facts)
{
    // Capturing by reference is fine in these builders, since Section calls the lambda before it
    // returns and does not keep it.
    return Section(QStringLiteral("PROGRAM"), [&](QStringList& lines) {
        const TProgramFacts program = facts.Program();
        lines << QStringLiteral("ID = %1").arg(program.TitleWithVersion);
        lines << QStringLiteral("Verze = %1").arg(program.VersionText4);
        lines << QStringLiteral("%1: %2")
                     .arg(CapitalizeFirst(data::SubjectNounPluralByCase(2)))
                     .arg(program.CompanyCount);
        lines << (program.NetworkInstall ? QStringLiteral("Síťová instalace") : QStringLiteral("Lokální instalace"));
        lines << QStringLiteral("Složky");
        lines << QStringLiteral("  Program = %1").arg(program.ProgramDir);
        lines << QStringLiteral("  volných = %1 MB").arg(program.ProgramDirFreeMB);
        lines << QStringLiteral("  NetFileDir = %1").arg(program.NetFileDir);
        lines << QStringLiteral("  volných = %1 MB").arg(program.NetFileDirFreeMB);
    });
}

QString BuildComputerSection(TSystemFacts& facts)
{
    const TNumberFormat format = NumberFormatOf(facts);
    return Section(QStringLiteral("COMPUTER"), [&](QStringList& lines) {
        const TComputerFacts computer = facts.Computer();
        lines << QStringLiteral("Name = %1").arg(computer.Name);
        lines << QStringLiteral("Cpu = %1 %2 MHz").arg(computer.CpuName).arg(computer.CpuMHz);
        // A fraction of a megabyte counts as a whole one.
        const qint64 megabytes = (computer.MemoryBytes + 1024 * 1024 - 1) / (1024 * 1024);
        // With a blank as separator, one byte less than 4 GB rounds up to 4096 and prints as "4
        // 096 MB".
        lines << QStringLiteral("Memory = %1 MB").arg(FormatThousands(megabytes, format.Thousands));
        if (computer.HasScreen)
            lines << QStringLiteral("Screen = %1 x %2, %3, %4 bits")
                         .arg(computer.ScreenWidth)
                         .arg(computer.ScreenHeight)
                         .arg(computer.NormalDpi ? QStringLiteral("small fonts") : QStringLiteral("large fonts"))
                         .arg(computer.ColorBits);
        else
            lines << QStringLiteral("Screen = none");
        lines << QStringLiteral("Disks");
        // A missing list means the disks could not be read and is reported; an empty list leaves
        // just the "Disks" heading. The return leaves only the lambda, so Section still joins the
        // lines gathered so far.
        if (!computer.Disks) {
            lines << QStringLiteral("Error: mountinfo");
            return;
        }
        int number = 0;
        for (const TDiskFacts& disk : *computer.Disks) {
            // The two-argument arg replaces both places in one pass, so a percent sign in a disk's
            // root or label is not taken for a placeholder.
            QString line = QStringLiteral("  %1 = %2, [%3]").arg(number++).arg(disk.Root, disk.Label);
            // Space figures are given for fixed and remote disks only; the other kinds show root,
            // label and kind. A finished line reads "  0 = /, [data], available = 1 234, total = 5
            // 678, fixed".
            if (disk.Kind == TDiskKind::Fixed || disk.Kind == TDiskKind::Remote) {
                if (disk.SpaceKnown)
                    line += QStringLiteral(", available = %1, total = %2")
                                .arg(FormatThousands(disk.AvailableMB, format.Thousands),
                                     FormatThousands(disk.TotalMB, format.Thousands));
                else
                    line += QStringLiteral(", Error: statvfs");
            }
            lines << line + DiskKindText(disk.Kind);
        }
    });
}

QString BuildOperatingSystemSection(TSystemFacts& facts)
{
    const TNumberFormat format = NumberFormatOf(facts);
    const auto n = [&](qint64 value) { return FormatThousands(value, format.Thousands); };
    return Section(QStringLiteral("OPERATING SYSTEM"), [&](QStringList& lines) {
        const TOperatingSystemFacts os = facts.OperatingSystem();
        lines << QStringLiteral("ID = %1").arg(os.Id);
        lines << QStringLiteral("Qt = %1").arg(os.QtVersion);
        // H writes the hour without a leading zero while mm and ss are padded, as in 9:05:03.
        lines << QStringLiteral("System time = %1 %2")
                     .arg(DateText(os.SystemTime.date()), os.SystemTime.time().toString(QStringLiteral("H:mm:ss")));
        const THeapFacts& h = os.Heap;
        lines << QStringLiteral("HeapStatus");
        lines << QStringLiteral("  TotalAddrSpace = %1").arg(n(h.TotalAddrSpace));
        lines << QStringLiteral("  TotalUncommitted = %1").arg(n(h.TotalUncommitted));
        lines << QStringLiteral("  TotalCommitted = %1").arg(n(h.TotalCommitted));
        lines << QStringLiteral("  TotalAllocated = %1").arg(n(h.TotalAllocated));
        lines << QStringLiteral("  TotalFree = %1").arg(n(h.TotalFree));
        lines << QStringLiteral("  FreeSmall = %1").arg(n(h.FreeSmall));
        lines << QStringLiteral("  FreeBig = %1").arg(n(h.FreeBig));
        lines << QStringLiteral("  Unused = %1").arg(n(h.Unused));
        lines << QStringLiteral("  Overhead = %1").arg(n(h.Overhead));
        lines << QStringLiteral("  HeapErrorCode = %1").arg(n(h.HeapErrorCode));
        const TMemoryFacts& m = os.Memory;
        lines << QStringLiteral("GlobalMemoryStatus");
        lines << QStringLiteral("  TotalPhys = %1").arg(n(m.TotalPhys));
        lines << QStringLiteral("  AvailPhys = %1").arg(n(m.AvailPhys));
        lines << QStringLiteral("  TotalPageFile = %1").arg(n(m.TotalPageFile));
        lines << QStringLiteral("  AvailPageFile = %1").arg(n(m.AvailPageFile));
        lines << QStringLiteral("  TotalVirtual = %1").arg(n(m.TotalVirtual));
        lines << QStringLiteral("  AvailVirtual = %1").arg(n(m.AvailVirtual));
        // The one figure here that is computed, not supplied: total less available address space.
        lines << QStringLiteral("  AllocVirtual = %1").arg(n(m.TotalVirtual - m.AvailVirtual));
        lines << QStringLiteral("Folders");
        lines << QStringLiteral("  Current = %1").arg(os.CurrentDir);
        lines << QStringLiteral("  Home = %1").arg(os.HomeDir);
        lines << QStringLiteral("  Settings = %1").arg(os.SettingsDir);
        lines << QStringLiteral("  Data = %1").arg(os.DataDir);
        lines << QStringLiteral("  Temp = %1").arg(os.TempDir);
    });
}

QString BuildPrintersSection(TSystemFacts& facts)
{
    return Section(QStringLiteral("PRINTERS"), [&](QStringList& lines) {
        const TPrinterFacts printers = facts.Printers();
        // The line is left out when there is no default printer. The list below is numbered from
        // 0, and without printers the section is its heading alone.
        if (!printers.DefaultPrinter.isEmpty())
            lines << QStringLiteral("DefaultPrinter = %1").arg(printers.DefaultPrinter);
        for (int i = 0; i < printers.Printers.size(); ++i)
            lines << QStringLiteral("%1 = %2").arg(i).arg(printers.Printers[i]);
    });
}

QString BuildNationalSettingsSection(TSystemFacts& facts)
{
    return Section(QStringLiteral("NATIONAL SETTINGS"), [&](QStringList& lines) {
        // Values are printed as received, so an empty decimal separator shows as empty here even
        // though NumberFormatOf puts a comma in its place for the other sections.
        const TNationalFacts s = facts.National();
        lines << QStringLiteral("Locale = %1, %2").arg(s.LocaleName, s.Codeset);
        lines << QStringLiteral("Language = %1, %2").arg(s.LanguageName, s.LanguageNative);
        lines << QStringLiteral("Country = %1, %2").arg(s.CountryName, s.CountryNative);
        lines << QStringLiteral("Measure = %1").arg(s.Measure);
        lines << QStringLiteral("DecimalSeparator = %1").arg(s.DecimalSeparator);
        lines << QStringLiteral("ThousandSeparator = %1").arg(s.ThousandSeparator);
        lines << QStringLiteral("NativeDigits = %1").arg(s.NativeDigits);
        lines << QStringLiteral("MonetarySymbolLocal = %1").arg(s.MonetarySymbolLocal);
        lines << QStringLiteral("MonetarySymbolIntl = %1").arg(s.MonetarySymbolIntl);
        lines << QStringLiteral("ShortDateFormat = %1").arg(s.ShortDateFormat);
        lines << QStringLiteral("LongDateFormat = %1").arg(s.LongDateFormat);
        lines << QStringLiteral("TimeFormatString = %1").arg(s.TimeFormatString);
        lines << QStringLiteral("AMDesignator = %1").arg(s.AMDesignator);
        lines << QStringLiteral("PMDesignator = %1").arg(s.PMDesignator);
        lines << QStringLiteral("FirstDayOfWeek = %1").arg(s.FirstDayOfWeek);
        lines << QStringLiteral("PositiveSign = %1").arg(s.PositiveSign);
        lines << QStringLiteral("NegativeSign = %1").arg(s.NegativeSign);
        lines << QStringLiteral("ISOAbbreviatedLangName = %1").arg(s.LanguageCode);
        lines << QStringLiteral("ISOAbbreviatedCountryName = %1").arg(s.CountryCode);
    });
}

QString BuildBdeSection(TSystemFacts& facts)
{
    const TNumberFormat format = NumberFormatOf(facts);
    return Section(QStringLiteral("DATABASE ENGINE"), [&](QStringList& lines) {
        // If this call throws, the section ends with the message and both settings blocks below
        // are skipped as well.
        const TEngineFacts e = facts.Engine();
        lines << e.DatabaseFile;
        lines << QStringLiteral("Engine = SQLite %1").arg(e.Version);
        lines << QStringLiteral("Engine Version = %1").arg(Hundredths(e.VersionHundredths, format.Decimal));
        lines << QStringLiteral("Interface Level = %1").arg(Hundredths(e.InterfaceHundredths, format.Decimal));
        lines << QStringLiteral("Version Date = %1").arg(DateText(e.VersionDate));
        lines << QStringLiteral("Version Time = %1").arg(e.VersionTime.toString(QStringLiteral("hh:mm")));
        lines << QStringLiteral("Network Type = %1").arg(e.NetworkType);
        lines << QStringLiteral("Net User Name = %1").arg(e.NetUserName);
        lines << QStringLiteral("Language Driver = %1").arg(e.LanguageDriver);
        lines << QStringLiteral("Active Drivers = %1").arg(e.ActiveDrivers);
        lines << QStringLiteral("Active Clients = %1").arg(e.ActiveClients);
        lines << QStringLiteral("Active Sessions = %1").arg(e.ActiveSessions);
        lines << QStringLiteral("Active Databases = %1").arg(e.ActiveDatabases);
        lines << QStringLiteral("Active Cursors = %1").arg(e.ActiveCursors);
        lines << QStringLiteral("Buffer Size = %1 K").arg(e.BufferSizeK);
        lines << QStringLiteral("Heap Size = %1 K").arg(e.HeapSizeK);
        // One line per setting; a setting that cannot be read shows the
        // engine's message in place of its value.
        const auto settings = [&](const QString& heading, const auto& names) {
            lines << heading;
            for (const char* name : names) {
                QString value;
                // Caught per setting so that one unreadable value does not cut off those after it.
                // Only std::exception is handled here; anything else passes on to Section and ends
                // the section.
                try {
                    value = facts.EngineSetting(QString::fromLatin1(name));
                } catch (const std::exception& error) {
                    value = ErrorText(error);
                }
                lines << QStringLiteral("  %1 = %2").arg(QString::fromLatin1(name), value);
            }
        };
        settings(QStringLiteral("* DATABASE"), kFileSettings);
        settings(QStringLiteral("* CONNECTION"), kConnectionSettings);
    });
}

QString BuildSystemReport(TSystemFacts& facts)
{
    TWaitCursorScope wait;
    QString report = QStringLiteral("... zde můžete napsat svoje sdělení") + kCrLf + kCrLf;
    report += SeparatorLine();
    // The braced list is evaluated from left to right and completely before the first section is
    // appended; its order is the order in the report.
    for (const QString& section :
         {BuildProgramSection(facts), BuildComputerSection(facts), BuildOperatingSystemSection(facts),
          BuildPrintersSection(facts), BuildNationalSettingsSection(facts), BuildBdeSection(facts)})
        report += section + kCrLf + SeparatorLine();
    return report;
}

QString BuildSystemReport() { return BuildSystemReport(CurrentSystemFacts()); }

void MailToSupport()
{
    const QString report = BuildSystemReport();
    const QString folder = TfmShowRTF::MailAttachmentFolder();
    // Without a folder the copy is skipped and the mail still goes out.
    if (!folder.isEmpty())
        // A copy for the user and support; the message carries the report
        // itself, so a copy that cannot be written costs nothing.
        SaveStrToFile(AddBackslash(folder) + QStringLiteral("email.txt"), report);
    QString messageText;
    // The report travels as the body, so the message does not depend on the file saved above.
    // messageText is read only when the hand-over fails.
    const TMailHandOver result = HandMailToClient({SupportMailAddress(), QString(), report, {}}, messageText);
    // May be null when no main window is linked; both uses below check it.
    QWidget* main = MainFormLink() ? MainFormLink()->MainWidget() : nullptr;
    // Every result other than Failed counts as success, including any value added to the
    // enumeration later.
    if (result != TMailHandOver::Failed) {
        if (main) {
            main->raise();
            main->activateWindow();
        }
        return;
    }
    MsgBoxError(QString(), messageText);
    // Shows the same string that was meant for the mail, not a newly built report. Without a main
    // window the product name serves as the caption.
    ShowRtfText(main ? main->windowTitle() : data::TBoPrgParam::ProductName(), report, QString(), 0, QString());
}

}  // namespace pelorn::shell
