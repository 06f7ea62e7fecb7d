/*
 * Converts between date and time texts and Qt's date types, and computes with calendar spans:
 * quarters, shifts by months, differences, Easter. The Try functions report failure by their
 * result and write their output only on success; their throwing partners wrap them in an
 * EConvertError. Short forms typed by a user pass through CompleteDateEntry, which writes a full
 * day-month-year text that StrToDate then reads, while masked texts are read first by position and
 * then by field order. Nothing is kept between calls, but several readers ask the clock for a
 * missing or short year, so the same text can give another date in another year.
 */
#include "foundation/FDateUtils.h"

#include "foundation/FErrors.h"
#include "foundation/FStrUtils.h"

#include <QRegularExpression>

#include <cstdlib>

namespace pelorn {

namespace {

QString dateText(int Day, int Month, int Year) { return QString::asprintf("%.2d.%.2d.%.4d", Day, Month, Year); }

// Places a year of one or two digits into the span that begins
// TwoDigitYearCenturyWindow years before the current year.
int windowYear(int Year)
{
    // The first year of the span. With a window of 50 in 2024 it is 1974: year 80 becomes 1980 and
    // stays, year 30 becomes 1930, lies before 1974 and moves to 2030.
    const int century = CurrentYear() - TwoDigitYearCenturyWindow;
    int year = Year + century / 100 * 100;
    if (year < century)
        year += 100;
    return year;
}

// A small cursor over a text for the date and time scanners.
struct Scanner {
    // Held by reference, so the scanned text must outlive the scanner.
    const QString& s;
    qsizetype pos = 0;

    void skipBlanks()
    {
        while (pos < s.size() && s[pos] == u' ')
            ++pos;
    }
    bool atEnd() const { return pos >= s.size(); }
    bool scanChar(QChar c)
    {
        // Blanks are passed even when the character then fails to match, so blanks may stand
        // before a separator and the position can move on a false answer.
        skipBlanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Blanks, then 1..maxDigits digits.
    bool scanNumber(int maxDigits, int& value, int& digits)
    {
        skipBlanks();
        value = 0;
        digits = 0;
        // Digits beyond maxDigits stay unread; the next scanChar or the atEnd check then refuses
        // the text, so an overlong number is rejected and not cut.
        while (pos < s.size() && IsDigitChar(s[pos]) && digits < maxDigits) {
            value = value * 10 + (s[pos].unicode() - '0');
            ++pos;
            ++digits;
        }
        return digits > 0;
    }
};

}  // namespace

// ---- The program's conversions of date and time texts ----

bool TryStrToDate(const QString& S, QDate& Date)
{
    Scanner sc{S};
    int n1 = 0, n2 = 0, n3 = 0, d1 = 0, d2 = 0, d3 = 0;
    if (!sc.scanNumber(4, n1, d1) || !sc.scanChar(DateSeparator) || !sc.scanNumber(4, n2, d2))
        return false;
    // The current year only for a date without its year: asking the clock
    // costs more than the rest of the reading.
    int year = 0;
    bool yearGiven = false;
    // The separator may end the text: "1.2." takes the current year, and one more separator is
    // accepted after a given year, as in "1.2.2024.".
    if (sc.scanChar(DateSeparator)) {
        if (sc.scanNumber(4, n3, d3)) {
            // The number of digits decides, not the value: "24" is placed into the window, while
            // "024" means the year 24.
            year = d3 <= 2 ? windowYear(n3) : n3;
            yearGiven = true;
            sc.scanChar(DateSeparator);
        }
    }
    if (!yearGiven)
        year = CurrentYear();
    sc.skipBlanks();
    // Anything left after the date makes the whole text invalid; Date is then untouched.
    if (!sc.atEnd() || !IsValidYmd(year, n2, n1))
        return false;
    Date = QDate(year, n2, n1);
    return true;
}

QDate StrToDate(const QString& S)
{
    QDate d;
    if (!TryStrToDate(S, d))
        throw EConvertError(QStringLiteral("'%1' není platné datum").arg(S));
    return d;
}

bool TryStrToTime(const QString& S, QTime& Time)
{
    Scanner sc{S};
    int h = 0, m = 0, sec = 0, ms = 0, digits = 0;
    if (!sc.scanNumber(2, h, digits) || !sc.scanChar(u':') || !sc.scanNumber(2, m, digits))
        return false;
    if (sc.scanChar(u':')) {
        // A second colon promises seconds, so "12:30:" is refused while "12:30" is accepted.
        if (!sc.scanNumber(2, sec, digits))
            return false;
        // Read without skipping blanks: the point must follow the seconds directly.
        if (sc.pos < S.size() && S[sc.pos] == u'.') {
            ++sc.pos;
            if (!sc.scanNumber(3, ms, digits))
                return false;
            // The fraction is scaled by its digits: "5" becomes 500 ms and "05" becomes 50 ms. A
            // fourth digit stays unread and fails the end check below.
            for (; digits < 3; ++digits)
                ms *= 10;
        }
    }
    sc.skipBlanks();
    if (!sc.atEnd() || !QTime::isValid(h, m, sec, ms))
        return false;
    Time = QTime(h, m, sec, ms);
    return true;
}

QTime StrToTime(const QString& S)
{
    QTime t;
    if (!TryStrToTime(S, t))
        throw EConvertError(QStringLiteral("'%1' není platný čas").arg(S));
    return t;
}

bool TryStrToDateTime(const QString& S, QDateTime& DateTime)
{
    const QString t = S.trimmed();
    const qsizetype colon = t.indexOf(u':');
    QDate date;
    QTime time(0, 0);
    // Without a colon the whole text is a date and the time is midnight. A time alone is refused
    // below, because it has no blank to split at.
    if (colon < 0) {
        if (!TryStrToDate(t, date))
            return false;
    } else {
        // Searches backwards from the first colon, so blanks inside the date part do not split it.
        const qsizetype blank = t.lastIndexOf(u' ', colon);
        if (blank < 0 || !TryStrToDate(t.left(blank), date) || !TryStrToTime(t.mid(blank + 1), time))
            return false;
    }
    DateTime = QDateTime(date, time);
    return true;
}

QDateTime StrToDateTime(const QString& S)
{
    QDateTime dt;
    if (!TryStrToDateTime(S, dt))
        throw EConvertError(QStringLiteral("'%1' není platné datum a čas").arg(S));
    return dt;
}

// ---- Date entry ----

int ExpandEntryYear(const QString& YearText)
{
    int year = 0;
    // A year that cannot be read is no error here; it falls back to the current year.
    if (!TryStrToInt(YearText, year))
        return CurrentYear();
    // The pivot is fixed, unlike the moving window of TryStrToDate: "49" gives 2049 and "50" gives
    // 1950. The length of the text counts, so "005" stays the year 5.
    if (YearText.size() <= 2)
        return year < 50 ? year + 2000 : year + 1900;
    return year;
}

namespace {

bool integerPart(const QString& Text, int& Value) { return IsIntegerStr(Text) && TryStrToInt(Text, Value); }

}  // namespace

bool CompleteDateEntry(QString& Text, const QDate& RefDate)
{
    // An empty entry counts as complete and stays empty; ParseDateEntry and DateEntryToVariant
    // decide what that means.
    if (Text.isEmpty())
        return true;
    QString t = Text;
    t.replace(u',', u'.');
    // A leading slash introduces the end-of-year and end-of-quarter forms, so the slashes must
    // survive there; elsewhere "5/2/2024" becomes "5.2.2024".
    if (!t.startsWith(u'/'))
        t.replace(u'/', u'.');

    QDate result;
    QString completed;
    const QChar first = t[0];
    const QChar second = t.size() > 1 ? t[1] : QChar();
    if (t == QStringLiteral("*")) {
        result = RefDate;
    } else if (first == u'+' || first == u'-') {
        // At least one day is moved, so a bare "+" is tomorrow relative to RefDate and a bare "-"
        // the day before it.
        const int n = qMax(StrToIntDef0(t.mid(1)), 1);
        result = RefDate.addDays(first == u'+' ? n : -n);
    } else if (first == u'.' && second != u'.') {
        const int n = qMax(0, StrToIntDef0(t.mid(1)));
        // ".24" gives 1 January 2024 and a bare "." this year's 1 January. The number is turned
        // back into text, so ".05" reaches ExpandEntryYear as "5" and becomes 2005.
        const int year = n == 0 ? CurrentYear() : ExpandEntryYear(QString::number(n));
        completed = dateText(1, 1, year);
    } else if (first == u'.') {
        const int q = qMax(0, StrToIntDef0(t.mid(2)));
        // First month of the quarter: "..2" gives 3 * 2 - 2 = 4, so 1 April. A number outside 1 to
        // 4 falls back to January.
        const int month = q >= 1 && q <= 4 ? 3 * q - 2 : 1;
        completed = dateText(1, month, CurrentYear());
    } else if (first == u'/' && second != u'/') {
        const int n = qMax(0, StrToIntDef0(t.mid(1)));
        const int year = n == 0 ? CurrentYear() : ExpandEntryYear(QString::number(n));
        completed = dateText(31, 12, year);
    } else if (first == u'/') {
        const int q = qMax(0, StrToIntDef0(t.mid(2)));
        const int year = CurrentYear();
        // A quarter outside 1..4 gives day 0 of January, which the date
        // conversion rejects.
        completed = q >= 1 && q <= 4 ? dateText(QuarterLastDay(year, q).day(), 3 * q, year) : dateText(0, 1, year);
    } else {
        QString dayText, monthText;
        int year = 0;
        // Without points the digits are cut by position: "050224" is day 05, month 02, year 24,
        // thus 5 February 2024. Characters after the eighth are ignored.
        if (!t.contains(u'.')) {
            dayText = t.mid(0, 2);
            monthText = t.mid(2, 2);
            const QString yearText = t.mid(4, 4);
            if (yearText.isEmpty()) {
                // The undotted form takes a missing year from RefDate, while the dotted form below
                // takes it from the clock.
                year = RefDate.year();
            } else {
                if (!integerPart(yearText, year))
                    return false;
                if (yearText.size() <= 2)
                    year += year < 50 ? 2000 : 1900;
            }
        } else {
            const qsizetype dot = t.indexOf(u'.');
            dayText = t.left(dot);
            const QString rest = t.mid(dot + 1);
            const qsizetype dot2 = rest.indexOf(u'.');
            // A second point means that a year part follows: "5.2.24" splits into 5, 2 and 24.
            if (dot2 >= 0) {
                monthText = rest.left(dot2);
                year = ExpandEntryYear(rest.mid(dot2 + 1));
            } else {
                monthText = rest;
                year = CurrentYear();
            }
        }
        if (dayText.isEmpty())
            return false;
        int day = 0;
        // A missing month keeps the month of RefDate, so "5" and "5." both mean the fifth of that
        // month.
        int month = RefDate.month();
        if (!integerPart(dayText, day))
            return false;
        if (!monthText.isEmpty() && !integerPart(monthText, month))
            return false;
        if (!IsValidYmd(year, month, day))
            return false;
        completed = dateText(day, month, year);
    }
    // An empty text marks the forms that computed a date in result ("*", "+n", "-n"). An invalid
    // RefDate ends here with false.
    if (completed.isEmpty()) {
        if (!result.isValid())
            return false;
        completed = dateText(result.day(), result.month(), result.year());
    }
    // The forms above are built with points; StrToDate expects DateSeparator, so the replacement
    // must come before the text is handed back.
    completed.replace(u'.', DateSeparator);
    Text = completed;
    return true;
}

QDate ParseDateEntry(const QString& Text, const QDate& RefDate)
{
    QString t = Text;
    // An empty Text passes this check and is then refused by StrToDate with its own message;
    // DateEntryToVariant filters blank texts out beforehand.
    if (!CompleteDateEntry(t, RefDate))
        throw EConvertError(QStringLiteral("Chybné formátování data"));
    return StrToDate(t);
}

QVariant DateEntryToVariant(const QString& Text, const QDate& RefDate)
{
    if (Text.trimmed().isEmpty())
        return QVariant();
    return QVariant(ParseDateEntry(Text, RefDate));
}

// ---- Reading by mask ----

int ExtractMaskedNumber(const QString& Mask, const QString& Text, QChar Letter, int Count, int Blank, int Default)
{
    // A text longer than the mask cannot be matched by position; it gives Default, just as a mask
    // without the field does.
    if (Text.size() > Mask.size())
        return Default;
    const QString mask = Mask.toUpper();
    const QChar letter = Letter.toUpper();
    // Count is the shortest run of the letter that qualifies as the field, but the reading below
    // covers the whole run: asking for one "Y" in "dd.mm.yyyy" reads four characters.
    const qsizetype start = mask.indexOf(QString(Count, letter));
    if (start < 0)
        return Default;
    QString collected;
    // Text and mask share their indexes: with "dd.mm.yyyy" and "05.02.2024" the letter M covers
    // indexes 3 and 4 and collects "02". The separators are not compared.
    for (qsizetype k = start; k < mask.size() && mask[k] == letter && k < Text.size(); ++k) {
        if (Text[k] != u' ' && collected.size() < 20)
            collected += Text[k];
    }
    // The field exists but holds only blanks, or the text ends before it. This is kept apart from
    // Default so that callers can refuse a field left blank.
    if (collected.isEmpty())
        return Blank;
    // Three letters ask for a month name instead of a number; an unknown name gives -1, as does a
    // number that cannot be read.
    if (Count == 3) {
        const int month = MonthFromName(collected, 3);
        return month == 0 ? -1 : month;
    }
    int value = 0;
    return TryStrToInt(collected, value) ? value : -1;
}

int MonthFromName(const QString& Text, int MaxLen)
{
    static const char16_t* const names[12] = {u"leden",    u"únor",  u"březen", u"duben", u"květen",   u"červen",
                                              u"červenec", u"srpen", u"září",   u"říjen", u"listopad", u"prosinec"};
    // Both sides are cut to MaxLen and must then be equal, ignoring case: with 3, "leden" and
    // "LED" match January, but "le" matches nothing.
    const QString text = Text.left(MaxLen);
    if (text.isEmpty())
        return 0;
    for (int m = 0; m < 12; ++m) {
        const QString name = QString::fromUtf16(names[m]).left(MaxLen);
        if (QString::compare(name, text, Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    return 0;
}

int ExpandMaskYear(int Year)
{
    if (Year >= 100)
        return Year;
    const int current = CurrentYear();
    const int c = 100 * (current / 100);
    // In 2024 the limit is 24 + 30 - 100 = -46, so the years 0 to 99 all land in 2000 to 2099. In
    // 2085 it is 15, so 15 becomes 2115 and 16 becomes 2016.
    return Year > (current - c) + 30 - 100 ? c + Year : c + 100 + Year;
}

bool IsValidYmd(int Year, int Month, int Day)
{
    // The scanners ask this before they build a QDate; the month is tested before its length is
    // looked up.
    return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInYearMonth(Year, Month);
}

TDateOrder DateMaskOrder(const QString& Mask)
{
    // The first of the letters D, Y and M decides and the rest of the mask is not read; a mask
    // with none of them counts as month first.
    for (QChar c : Mask) {
        const QChar u = c.toUpper();
        if (u == u'D')
            return TDateOrder::DMY;
        if (u == u'Y')
            return TDateOrder::YMD;
        if (u == u'M')
            return TDateOrder::MDY;
    }
    return TDateOrder::MDY;
}

bool ScanDateByMask(const QString& Mask, const QString& Text, QDate& Date)
{
    // A month name is tried first. Zero means there was no such field, so the numeric month is
    // read; an unknown or blank name gives -1 and is refused by the validity check.
    int month = ExtractMaskedNumber(Mask, Text, u'M', 3, -1, 0);
    if (month == 0)
        month = ExtractMaskedNumber(Mask, Text, u'M', 1, -1, 0);
    // A mask without a day field means the first of the month: "05/2024" under "mm/yyyy" is 1 May
    // 2024. A blank day field gives -1 and is refused.
    const int day = ExtractMaskedNumber(Mask, Text, u'D', 1, -1, 1);
    int year = ExtractMaskedNumber(Mask, Text, u'Y', 1, -1, CurrentYear());
    // A year field of blanks names no year: the text is then no date by
    // position.
    if (year < 0)
        return false;
    year = ExpandMaskYear(year);
    if (!IsValidYmd(year, month, day))
        return false;
    Date = QDate(year, month, day);
    return true;
}

bool ScanDateBySystemOrder(const QString& Mask, const QString& Text, QDate& Date)
{
    Scanner sc{Text};
    int n1 = 0, n2 = 0, n3 = 0, digits = 0;
    if (!sc.scanNumber(4, n1, digits) || !sc.scanChar(DateSeparator) || !sc.scanNumber(4, n2, digits))
        return false;
    const TDateOrder order = DateMaskOrder(Mask);
    int day = 0, month = 0, year = 0;
    // The third number is optional. When only its separator is present, that separator is already
    // consumed and the text is read as a date without a year.
    if (sc.scanChar(DateSeparator) && sc.scanNumber(4, n3, digits)) {
        switch (order) {
            case TDateOrder::DMY:
                day = n1;
                month = n2;
                year = n3;
                break;
            case TDateOrder::YMD:
                year = n1;
                month = n2;
                day = n3;
                break;
            case TDateOrder::MDY:
                month = n1;
                day = n2;
                year = n3;
                break;
        }
        year = ExpandMaskYear(year);
        sc.scanChar(DateSeparator);
    } else {
        year = CurrentYear();
        // With two numbers a year-first mask behaves like a month-first one: the numbers are month
        // and day.
        if (order == TDateOrder::DMY) {
            day = n1;
            month = n2;
        } else {
            month = n1;
            day = n2;
        }
    }
    sc.skipBlanks();
    if (!sc.atEnd() || !IsValidYmd(year, month, day))
        return false;
    Date = QDate(year, month, day);
    return true;
}

bool TryStrToDateByMask(const QString& Mask, const QString& Text, QDate& Date)
{
    // An empty text is a valid answer, the null date, so callers must not take true to mean that a
    // date is present.
    if (Text.isEmpty()) {
        Date = QDate();
        return true;
    }
    // Position goes first because it understands month names and missing days. A text such as
    // "5.2.2024" under "dd.mm.yyyy" does not line up with the mask and is read by field order.
    return ScanDateByMask(Mask, Text, Date) || ScanDateBySystemOrder(Mask, Text, Date);
}

QDate StrToDateByMask(const QString& Mask, const QString& Text)
{
    QDate d;
    if (!TryStrToDateByMask(Mask, Text, d))
        throw EConvertError(QStringLiteral("Chybný formát datumu"));
    return d;
}

QDate StrToDateByMaskDef(const QString& Mask, const QString& Text, const QDate& Default)
{
    QDate d;
    // Default replaces only a text that cannot be read; an empty text gives the null date.
    return TryStrToDateByMask(Mask, Text, d) ? d : Default;
}

// ---- Calendar ----

int CurrentYear() { return QDate::currentDate().year(); }
QDate FirstDayOfThisYear() { return QDate(CurrentYear(), 1, 1); }
QDate LastDayOfThisYear() { return QDate(CurrentYear(), 12, 31); }
int DayOfDate(const QDate& Date) { return Date.day(); }
int MonthOfDate(const QDate& Date) { return Date.month(); }
int YearOfDate(const QDate& Date) { return Date.year(); }
QDate FirstDayOfMonth(const QDate& Date) { return QDate(Date.year(), Date.month(), 1); }
QDate LastDayOfMonth(const QDate& Date) { return QDate(Date.year(), Date.month(), Date.daysInMonth()); }
int DaysInMonthOfDate(const QDate& Date) { return Date.daysInMonth(); }

int DaysInYearMonth(int Year, int Month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Zero days for an impossible month keeps the table index in range.
    if (Month < 1 || Month > 12)
        return 0;
    if (Month == 2 && QDate::isLeapYear(Year))
        return 29;
    return days[Month - 1];
}

// Months 1 to 3 give 1 and month 5 gives (5 - 1) / 3 + 1 = 2. An invalid date has month 0 and
// would also give 1, so IsCalendarQuarter tests validity first.
int QuarterOfDate(const QDate& Date) { return (Date.month() - 1) / 3 + 1; }

QDate QuarterFirstDay(int Year, int Quarter)
{
    if (Quarter < 1 || Quarter > 4)
        return QDate();
    // The null date for a quarter outside 1 to 4 must be handled by the caller; within the range,
    // quarter 3 starts in month 3 * 3 - 2 = 7.
    return QDate(Year, 3 * Quarter - 2, 1);
}

QDate QuarterLastDay(int Year, int Quarter)
{
    if (Quarter < 1 || Quarter > 4)
        return QDate();
    return QDate(Year, 3 * Quarter, DaysInYearMonth(Year, 3 * Quarter));
}

bool IsCalendarQuarter(const QDate& From, const QDate& To)
{
    if (!From.isValid())
        return false;
    const int q = QuarterOfDate(From);
    // Both ends are compared within the year of From, so a span reaching into another year is no
    // quarter.
    return From == QuarterFirstDay(From.year(), q) && To == QuarterLastDay(From.year(), q);
}

bool IsWholeYear(const QDate& From, const QDate& To)
{
    return From.isValid() && From == QDate(From.year(), 1, 1) && To == QDate(From.year(), 12, 31);
}

bool IsWholeMonth(int Month, const QDate& From, const QDate& To)
{
    if (!From.isValid() || Month < 1 || Month > 12)
        return false;
    const int y = From.year();
    return From == QDate(y, Month, 1) && To == QDate(y, Month, DaysInYearMonth(y, Month));
}

bool IsWholeQuarter(int Quarter, const QDate& From, const QDate& To)
{
    if (!From.isValid() || Quarter < 1 || Quarter > 4)
        return false;
    return From == QuarterFirstDay(From.year(), Quarter) && To == QuarterLastDay(From.year(), Quarter);
}

bool DateInPeriod(const QDate& Date, const QDate& From, const QDate& To)
{
    // A null bound means no limit on that side, and both bounds are inclusive.
    if (From.isNull() && To.isNull())
        return true;
    if (!From.isNull() && Date < From)
        return false;
    return To.isNull() || Date <= To;
}

// Here null bounds are compared as they are: a null To lies before every valid date, so no valid
// date matches, unlike in DateInPeriod.
bool DateInRange(const QDate& Date, const QDate& From, const QDate& To) { return From <= Date && Date <= To; }

QDate IncDate(const QDate& Date, int Days, int Months, int Years)
{
    if (!Date.isValid())
        return Date;
    // Division and remainder both round towards zero, so the remainder stays within -11 to 11 and
    // one correction of the month below is enough. January 2024 less 14 months starts as month -1
    // of 2023 and ends as November 2022.
    int year = Date.year() + Years + Months / 12;
    int month = Date.month() + Months % 12;
    if (month < 1) {
        month += 12;
        --year;
    } else if (month > 12) {
        month -= 12;
        ++year;
    }
    // The day is cut to the length of the target month before the days are added: 31 January 2024
    // plus one month and one day goes to 29 February and then to 1 March.
    const int day = qMin(Date.day(), DaysInYearMonth(year, month));
    return QDate(year, month, day).addDays(Days);
}

QDateTime IncDate(const QDateTime& DateTime, int Days, int Months, int Years)
{
    // Only the date part moves, so a day added across a change of summer time is not necessarily
    // 24 hours.
    return QDateTime(IncDate(DateTime.date(), Days, Months, Years), DateTime.time(), DateTime.timeSpec());
}

QDate IncDays(const QDate& Date, int Count) { return Date.addDays(Count); }
QDate IncMonths(const QDate& Date, int Count) { return IncDate(Date, 0, Count, 0); }
// 29 February becomes 28 February when the target year is not a leap year, by the cut in IncDate.
QDate IncYears(const QDate& Date, int Count) { return IncDate(Date, 0, 0, Count); }

void DateDiff(const QDate& Date1, const QDate& Date2, int& Days, int& Months, int& Years)
{
    // The dates are put in order first, so the result is the same whichever is given first and
    // carries no sign.
    const QDate a = Date1 <= Date2 ? Date1 : Date2;
    const QDate b = Date1 <= Date2 ? Date2 : Date1;
    Years = b.year() - a.year();
    Months = 0;
    Days = 0;
    if (b.month() < a.month()) {
        Months += 12;
        --Years;
    }
    Months += b.month() - a.month();
    // An incomplete month is borrowed as days, using the length of the earlier date's month: 31
    // January to 1 March 2024 starts as 2 months and ends as 1 month and 31 + 1 - 31 = 1 day.
    if (b.day() < a.day()) {
        Days += DaysInYearMonth(a.year(), a.month());
        // With no month left, a year is broken up: 15 March 2023 to 10 March 2024 gives 0 years,
        // 11 months and 26 days. The ordering above guarantees that there is a year to take.
        if (Months == 0) {
            --Years;
            Months = 11;
        } else {
            --Months;
        }
    }
    Days += b.day() - a.day();
}

double MonthsBetween(const QDate& Date1, const QDate& Date2)
{
    int days = 0, months = 0, years = 0;
    DateDiff(Date1, Date2, days, months, years);
    double result = 12.0 * years + months;
    // The remaining days count in quarters of a month: up to 1 day nothing, from 2 a quarter, from
    // 7 a half, from 15 three quarters, from 21 a whole month. So 11 months and 26 days give 12.0.
    if (days >= 21)
        result += 1.0;
    else if (days >= 15)
        result += 0.75;
    else if (days >= 7)
        result += 0.5;
    else if (days >= 2)
        result += 0.25;
    return result;
}

QDate EasterMonday(int Year)
{
    // Gauss's rule for the Gregorian calendar; its constants m and n are 24 and
    // 5 throughout 1900-2099 and are derived from the century elsewhere.
    const int k = Year / 100;
    const int p = (13 + 8 * k) / 25;
    const int q = k / 4;
    const int m = (15 - p + k - q) % 30;
    const int n = (4 + k - q) % 7;
    // For 2024 m is 24 and n is 5, so d = (19 * 10 + 24) % 30 = 4 and e = (0 + 4 + 24 + 5) % 7 =
    // 5. Their sum 9 gives Sunday 31 March, and the function returns 1 April.
    const int d = (19 * (Year % 19) + m) % 30;
    const int e = (2 * (Year % 4) + 4 * (Year % 7) + 6 * d + n) % 7;
    QDate sunday;
    if (d + e <= 9) {
        sunday = QDate(Year, 3, 22 + d + e);
    } else {
        int day = d + e - 9;
        // The two exceptions of the rule pull the latest April dates back by a week; without them
        // Easter would fall too late in those years.
        if (day == 26)
            day = 19;
        else if (day == 25 && d == 28 && e == 6 && Year % 19 > 10)
            day = 18;
        sunday = QDate(Year, 4, day);
    }
    return sunday.addDays(1);
}

bool ExcludeDTInterval(const QDate& OldFrom, const QDate& OldTo, const QDate& From, const QDate& To, QDate& NewFrom,
                       QDate& NewTo)
{
    // A null OldTo means an interval without end, so its order is checked only when an end exists.
    if (!OldTo.isNull() && OldFrom > OldTo)
        throw EAssertionFailed(QStringLiteral("Neplatne hodnoty parametru AOldOdDo ExcludeDTInterval"));
    if (From > To)
        throw EAssertionFailed(QStringLiteral("Neplatne hodnoty parametru ExcludeDTInterval"));

    // Days of the old interval before From and after To.
    const qint64 before = qMax<qint64>(0, OldFrom.daysTo(OldTo.isNull() ? From : qMin(From, OldTo.addDays(1))));
    const bool openEnd = OldTo.isNull();
    // Only one remaining part can be returned, so the lengths are compared. Taking 10 to 12
    // January out of 1 to 31 January leaves 9 days before and 19 after, and the result is 13 to 31
    // January.
    const qint64 after = openEnd ? 0 : qMax<qint64>(0, To.daysTo(OldTo));

    if (openEnd) {
        // An interval without end always keeps its endless part after To.
        NewFrom = qMax(OldFrom, To.addDays(1));
        NewTo = QDate();
        return true;
    }
    // The earlier part wins only when it is strictly longer; at equal lengths the later one is
    // kept. The minimum keeps OldTo when the old interval ends before From.
    if (before > after) {
        NewFrom = OldFrom;
        NewTo = qMin(OldTo, From.addDays(-1));
        return true;
    }
    if (after > 0) {
        NewFrom = qMax(OldFrom, To.addDays(1));
        NewTo = OldTo;
        return true;
    }
    const QDate today = QDate::currentDate();
    // Nothing is left: the output is deliberately an empty interval, its start one day after its
    // end, and the false answer tells the caller so.
    NewFrom = today;
    NewTo = today.addDays(-1);
    return false;
}

QString MillisecondsToHms(qint64 Milliseconds)
{
    // Parts of a second are dropped, and the hours do not wrap at a day: 90000000 ms gives
    // "25:00:00".
    const qint64 seconds = Milliseconds / 1000;
    return QString::asprintf("%.2lld:%.2lld:%.2lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

QString CzechDateText(const QDate& Date)
{
    if (!Date.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    Date.getDate(&year, &month, &day);
    // The buffer and the digit loop below hold exactly four year digits, so other years must leave
    // here.
    if (year < 1000 || year > 9999)
        return Date.toString(QStringLiteral("d.M.yyyy"));
    // The years of four digits written by hand: a report writes a date for
    // every date field of every row, and the calendar's general formatting
    // costs many times more.
    char16_t text[10];
    int n = 0;
    // Writes a leading digit only from 10 up, so 5 February 2024 becomes "5.2.2024". The longest
    // text fills all ten characters; no terminator is needed because the length is passed on.
    const auto twoDigits = [&](int v) {
        if (v >= 10)
            text[n++] = char16_t(u'0' + v / 10);
        text[n++] = char16_t(u'0' + v % 10);
    };
    twoDigits(day);
    text[n++] = u'.';
    twoDigits(month);
    text[n++] = u'.';
    for (int divisor = 1000; divisor > 0; divisor /= 10)
        text[n++] = char16_t(u'0' + year / divisor % 10);
    return QString(reinterpret_cast<const QChar*>(text), n);
}

QString CzechDateTimeText(const QDateTime& DateTime)
{
    return DateTime.isValid()
               ? CzechDateText(DateTime.date()) + QLatin1Char(' ') + DateTime.time().toString(QStringLiteral("H:mm"))
               : QString();
}

namespace {

QString xmlDigits(const QDateTime& DateTime)
{
    const QDate d = DateTime.date();
    const QTime t = DateTime.time();
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QString xmlOffset(int TotalMinutes)
{
    // The sign is taken from the total and the parts from its absolute value; otherwise -30
    // minutes, whose hour part is zero, would lose its minus.
    const int a = std::abs(TotalMinutes);
    return QString::asprintf("%c%.2d:%.2d", TotalMinutes < 0 ? '-' : '+', a / 60, a % 60);
}

}  // namespace

QString DateTimeToXmlText(const QDateTime& DateTime)
{
    // The offset is the one valid at that moment, in seconds, so local times in summer and winter
    // can carry different ones.
    return xmlDigits(DateTime) + xmlOffset(DateTime.offsetFromUtc() / 60);
}

QString DateTimeToXmlText(const QDateTime& DateTime, int OffsetHours, int OffsetMinutes)
{
    // One negative part makes the whole offset negative: both (-5, 30) and (0, -30) work, giving
    // "-05:30" and "-00:30". The clock digits are written as they are, not converted to the
    // offset.
    const bool negative = OffsetHours < 0 || OffsetMinutes < 0;
    const int total = std::abs(OffsetHours) * 60 + std::abs(OffsetMinutes);
    return xmlDigits(DateTime) + xmlOffset(negative ? -total : total);
}

QDateTime XmlTextToDateTime(const QString& Text)
{
    // The time is optional, but when present it needs its seconds; the zone is optional and may
    // also follow a date alone.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?)?(Z|[+-]\\d{2}:\\d{2})?\\s*$"));
    const auto fail = [&Text]() { return EConvertError(QStringLiteral("'%1' není platné datum a čas").arg(Text)); };
    const QRegularExpressionMatch m = re.match(Text);
    if (!m.hasMatch())
        throw fail();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        throw fail();
    int h = 0, mi = 0, s = 0, ms = 0;
    if (m.capturedLength(4) > 0) {
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
        // The fraction is cut or padded to three digits, not rounded: "5" gives 500 ms and
        // "123987" gives 123 ms. A missing fraction becomes "000".
        ms = m.captured(7).left(3).leftJustified(3, u'0').toInt();
    }
    // 24:00:00 is the end of the day, the midnight that begins the next one.
    const bool endOfDay = h == 24 && mi == 0 && s == 0 && ms == 0;
    if (!endOfDay && !QTime::isValid(h, mi, s, ms))
        throw fail();
    const QDate day = endOfDay ? date.addDays(1) : date;
    const QTime time = endOfDay ? QTime(0, 0) : QTime(h, mi, s, ms);
    const QString zone = m.captured(8);
    // A text without a zone is taken as local time with its digits unchanged.
    if (zone.isEmpty())
        return QDateTime(day, time, Qt::LocalTime);
    int offsetSeconds = 0;
    if (zone != QStringLiteral("Z")) {
        const int oh = zone.mid(1, 2).toInt();
        const int om = zone.mid(4, 2).toInt();
        if (oh > 14 || om > 59)
            throw fail();
        // "-01:30" gives (1 * 60 + 30) * 60 = 5400 seconds, made negative by the sign; "Z" leaves
        // the offset at zero.
        offsetSeconds = (oh * 60 + om) * 60 * (zone[0] == u'-' ? -1 : 1);
    }
    // The moment is kept but shown in local time, so the date can change: 23:30 at "Z" is 00:30 of
    // the next day where local time is one hour ahead.
    return QDateTime(day, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
}

}  // namespace pelorn
