#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace pelorn {

// Dates of the program: QDate for a day, QDateTime (local time) where the time
// of day matters. The null QDate is the program's empty date. Texts of dates
// are Czech: day, month and year separated by ".".

// The program's date separator.
inline constexpr QChar DateSeparator = u'.';
// Two-digit years read by the date conversions below lie in the span that
// begins this many years before the current year (in 2008: 38 is 1938, 37 is
// 2037).
inline constexpr int TwoDigitYearCenturyWindow = 70;

// ---- The program's conversions of date and time texts ----
// A date as day, month and year separated by "." (blanks around the numbers
// allowed); day and month alone take the current year; a year of one or two
// digits is placed by TwoDigitYearCenturyWindow.
bool TryStrToDate(const QString& S, QDate& Date);
QDate StrToDate(const QString& S);  // EConvertError "'…' není platné datum"
// A time as hours, minutes and optional seconds (and milliseconds after ".")
// separated by ":".
bool TryStrToTime(const QString& S, QTime& Time);
QTime StrToTime(const QString& S);  // EConvertError "'…' není platný čas"
// A date, optionally followed by blanks and a time.
bool TryStrToDateTime(const QString& S, QDateTime& DateTime);
QDateTime StrToDateTime(const QString& S);  // EConvertError "'…' není platné datum a čas"

// ---- Date entry ----
// Rewrites the typed shorthand ("*", "+3", "-", ".", ".95", "..2", "/", "//3",
// "5", "0504", "050408", "5.4", "5.4.09", ...) into a full "dd.mm.yyyy" text.
// RefDate is today's date in the program. Returns false when the entry cannot
// be a date; an empty Text is left empty and counts as complete.
bool CompleteDateEntry(QString& Text, const QDate& RefDate);
// CompleteDateEntry, then the date conversion. EConvertError "Chybné
// formátování data" for an entry that is no date; the conversion's own error
// for a completed text that is no valid date.
QDate ParseDateEntry(const QString& Text, const QDate& RefDate);
// A null QVariant for a text of blanks only, otherwise the QDate of
// ParseDateEntry.
QVariant DateEntryToVariant(const QString& Text, const QDate& RefDate);
// The current year unless YearText is an integer; an integer of at most two
// characters becomes 20YY below 50 and 19YY otherwise.
int ExpandEntryYear(const QString& YearText);

// ---- Reading by mask ----
// Reads a date from a fixed-layout text by a mask of the same layout
// ("DD.MM.YYYY", "YYYYMMDD", "DDMMYY", "DD-MMM-YYYY", ...). An empty Text gives
// the null date. EConvertError "Chybný formát datumu" when the text is no date.
QDate StrToDateByMask(const QString& Mask, const QString& Text);
// The same with Default in place of the error.
QDate StrToDateByMaskDef(const QString& Mask, const QString& Text, const QDate& Default);
// The steps of the mask reader.
bool TryStrToDateByMask(const QString& Mask, const QString& Text, QDate& Date);
bool ScanDateByMask(const QString& Mask, const QString& Text, QDate& Date);
int ExtractMaskedNumber(const QString& Mask, const QString& Text, QChar Letter, int Count, int Blank, int Default);
// The first month whose Czech name has its first MaxLen characters equal to
// those of Text, ignoring case; 0 when none.
int MonthFromName(const QString& Text, int MaxLen);
int ExpandMaskYear(int Year);
bool IsValidYmd(int Year, int Month, int Day);
enum class TDateOrder { MDY, DMY, YMD };
TDateOrder DateMaskOrder(const QString& Mask);
bool ScanDateBySystemOrder(const QString& Mask, const QString& Text, QDate& Date);

// ---- Calendar ----
int CurrentYear();
QDate FirstDayOfThisYear();
QDate LastDayOfThisYear();
int DayOfDate(const QDate& Date);
int MonthOfDate(const QDate& Date);
int YearOfDate(const QDate& Date);
QDate FirstDayOfMonth(const QDate& Date);
QDate LastDayOfMonth(const QDate& Date);
int DaysInMonthOfDate(const QDate& Date);
int DaysInYearMonth(int Year, int Month);
int QuarterOfDate(const QDate& Date);
QDate QuarterFirstDay(int Year, int Quarter);
QDate QuarterLastDay(int Year, int Quarter);
bool IsCalendarQuarter(const QDate& From, const QDate& To);
bool IsWholeYear(const QDate& From, const QDate& To);
bool IsWholeMonth(int Month, const QDate& From, const QDate& To);
bool IsWholeQuarter(int Quarter, const QDate& From, const QDate& To);
// True when From and To are both null; else From <= Date and (Date <= To or To
// is null). A null From is no lower bound.
bool DateInPeriod(const QDate& Date, const QDate& From, const QDate& To);
bool DateInRange(const QDate& Date, const QDate& From, const QDate& To);
// Years, then months with the day clipped to the new month's length, then days.
QDate IncDate(const QDate& Date, int Days, int Months, int Years);
QDateTime IncDate(const QDateTime& DateTime, int Days, int Months, int Years);
QDate IncDays(const QDate& Date, int Count);
QDate IncMonths(const QDate& Date, int Count);
QDate IncYears(const QDate& Date, int Count);
// The calendar difference of two dates in either order.
void DateDiff(const QDate& Date1, const QDate& Date2, int& Days, int& Months, int& Years);
// Whole months plus a quarter-month rest (0.25 for 2-6 days, 0.5 for 7-14,
// 0.75 for 15-20, 1 for 21 and more).
double MonthsBetween(const QDate& Date1, const QDate& Date2);
QDate EasterMonday(int Year);
// Removes From..To from OldFrom..OldTo and keeps the larger remaining part
// (on a tie, the part after To). A null OldTo is an interval without end.
// Returns false when nothing remains; NewFrom..NewTo is then today..yesterday,
// an interval no date lies in, so a caller that stores it locks everything.
bool ExcludeDTInterval(const QDate& OldFrom, const QDate& OldTo, const QDate& From, const QDate& To, QDate& NewFrom,
                       QDate& NewTo);
// "hh:mm:ss" of a duration; hours are not limited to two digits.
QString MillisecondsToHms(qint64 Milliseconds);
// The Czech short date "13.12.2008" and date with time "13.12.2008 9:05",
// whatever the system's locale; empty for an invalid value.
QString CzechDateText(const QDate& Date);
QString CzechDateTimeText(const QDateTime& DateTime);
// The program's local time as xs:dateTime with its true offset from UTC
// ("2008-03-15T10:20:30+01:00").
QString DateTimeToXmlText(const QDateTime& DateTime);
// DateTime's digits with the given offset written behind them
// ("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d+hh:mm"); DateTime must be the wall time of
// that offset. A negative OffsetHours writes "-".
QString DateTimeToXmlText(const QDateTime& DateTime, int OffsetHours, int OffsetMinutes);
// Reads xs:dateTime ("YYYY-MM-DDThh:mm:ss", optional fraction of a second,
// then "Z", "+hh:mm", "-hh:mm" or nothing) or xs:date, and returns the same
// instant as the program's local time; a text without offset is taken as local
// time. EConvertError "'…' není platné datum a čas" otherwise.
QDateTime XmlTextToDateTime(const QString& Text);

}  // namespace pelorn
