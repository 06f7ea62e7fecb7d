/*
 * Turns numbers and date-times into text by format strings, and typed text back into values, both
 * by the fixed settings of CzechFormat rather than the system locale. A number format is split
 * into sections; FormatFloat picks one by the sign of the value, and formatSection fills it with
 * digits that fixedDecimals has rounded on decimal text. Date formats are read once from left to
 * right, one run of equal letters at a time. The parsers answer std::nullopt for text they can't
 * read instead of throwing. The only outside state is today's date, which supplies a missing year
 * and places a two-digit one.
 */
#include "platform/dataset/DisplayFormat.h"

#include <QLocale>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <string>

namespace pelorn::dataset {

namespace {

// Indexed by month() - 1. The names are narrow strings that the callers read with
// QString::fromUtf8, so the file has to stay in UTF-8.
const char* const kMonthShort[12] = {"led", "úno", "bře", "dub", "kvě", "čvn",
                                     "čvc", "srp", "zář", "říj", "lis", "pro"};
const char* const kMonthLong[12] = {"leden",    "únor",  "březen", "duben", "květen",   "červen",
                                    "červenec", "srpen", "září",   "říjen", "listopad", "prosinec"};
// Monday comes first, to match QDate::dayOfWeek(), which counts from 1 for Monday; the callers
// subtract 1.
const char* const kDayShort[7] = {"po", "út", "st", "čt", "pá", "so", "ne"};
const char* const kDayLong[7] = {"pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota", "neděle"};

// Splits a number format into its sections, respecting quoted literals.
QStringList splitSections(const QString& format)
{
    // The quotes stay in the sections, because formatSection reads them again to tell literals
    // from placeholders. The last section is added even when empty, so the result has at least one
    // entry and sections[0] exists.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

QString generalFloat(double value)
{
    QString text = QString::number(value, 'g', 15);
    // 'g' turns to an exponent for very large and very small values. Those are written again with
    // 14 decimals, which is also 15 significant digits: 1e20 becomes "1,00000000000000E+20".
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(value, 'E', 14);
    }
    text.replace(QLatin1Char('.'), CzechFormat::decimalSeparator());
    return text;
}

// Formats the absolute value by one section.
// The value with the given number of decimals, rounded half away from zero
// on its shortest decimal text, so that 0.285 shows as 0.29 although the
// double lies a hair below it.
QString fixedDecimals(double value, int decimals)
{
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    // 400 characters hold any finite double in fixed notation, whose integer part has at most 309
    // digits.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString::number(value, 'f', decimals);
    std::string text(buf, res.ptr);
    std::string intPart = text;
    std::string fracPart;
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        intPart = text.substr(0, dot);
        fracPart = text.substr(dot + 1);
    }
    // Only the first dropped digit decides. For 0.285 and two decimals the fraction is "285": the
    // third digit is 5, the fraction is cut to "28" and the carry below makes it "29". The resize
    // also pads a short fraction, so "5" becomes "50".
    const bool roundUp = fracPart.size() > size_t(decimals) && fracPart[size_t(decimals)] >= '5';
    fracPart.resize(size_t(decimals), '0');
    std::string all = intPart + fracPart;
    if (roundUp) {
        // The carry runs over integer and fraction digits joined together. 9.995 with two decimals
        // gives "999", which turns to "000" and then "1000", read as "10.00". A minus sign would
        // break this, so formatSection passes the absolute value.
        int i = int(all.size()) - 1;
        while (i >= 0 && all[size_t(i)] == '9')
            all[size_t(i--)] = '0';
        if (i >= 0)
            ++all[size_t(i)];
        else
            all.insert(all.begin(), '1');
    }
    // Counted from the back, since the carry may have made the integer part one digit longer.
    const size_t intLen = all.size() - size_t(decimals);
    QString out = QString::fromLatin1(all.data(), qsizetype(intLen));
    if (decimals > 0)
        out += QLatin1Char('.') + QString::fromLatin1(all.data() + intLen, decimals);
    return out;
}

// Works in two passes: the first measures the digit pattern, the second copies the literals and
// puts the finished number in the pattern's place. The sign of the value is dropped here; showing
// it is up to FormatFloat or to a literal in the section.
QString formatSection(const QString& section, double value)
{
    // Find the digit pattern: placeholders and separators between the first
    // and the last placeholder; everything else is literal text kept in place.
    int first = -1, last = -1;
    bool thousands = false;
    int decimalPos = -1;
    int intZeros = 0;
    int fracZeros = 0, fracHashes = 0;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
            if (decimalPos < 0) {
                if (c == QLatin1Char('0'))
                    ++intZeros;
            } else if (c == QLatin1Char('0')) {
                // A "0" makes the "#" places before it compulsory too: ".#0" counts as two fixed
                // decimals, not one optional and one fixed.
                fracZeros += 1 + fracHashes;
                fracHashes = 0;
            } else {
                ++fracHashes;
            }
        } else if (c == QLatin1Char('.') && decimalPos < 0 && first >= 0) {
            // The pattern's end is not moved here, only by a placeholder after the point. In "0."
            // the dot therefore lies behind the pattern and is printed as literal text.
            decimalPos = i;
        } else if (c == QLatin1Char('.') && decimalPos < 0) {
            // A leading point starts the pattern itself, so ".00" has no compulsory integer digit
            // and 0.5 shows as ",50".
            decimalPos = i;
            if (first < 0)
                first = i;
            last = i;
        } else if (c == QLatin1Char(',')) {
            // A comma anywhere in the section asks for thousand separators
            // (",0.00" as well as "#,##0.00"); it is never printed itself.
            thousands = true;
        }
    }
    if (first < 0) {
        // A section without placeholders is literal text only.
        QString out;
        QChar q;
        for (QChar c : section) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    }
    // Rounds to all the places, optional ones included, then drops trailing zeros down to the
    // compulsory ones. With "0.0#", 1.5 gives "50" and shows as "1,5", while 1 gives "00" and
    // shows as "1,0".
    const int decimals = fracZeros + fracHashes;
    QString digits = fixedDecimals(std::fabs(value), decimals);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString fracPart = decimals > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    while (fracPart.size() > fracZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // Without a "0" before the point a zero integer part disappears: "#.##" shows 0.5 as ",5", and
    // "#" shows 0 as an empty text.
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    // Padding comes before grouping, so that the added zeros are grouped as well.
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    if (thousands) {
        QString grouped;
        for (int i = 0; i < intPart.size(); ++i) {
            // A separator goes in wherever the number of digits still to come is a multiple of
            // three: in "1234567" before the 2 and before the 5.
            if (i > 0 && (intPart.size() - i) % 3 == 0)
                grouped += CzechFormat::thousandSeparator();
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    // The decimal separator is written only with a fraction behind it, so "0.##" shows 5 as "5"
    // and not "5,".
    QString number = intPart;
    if (!fracPart.isEmpty())
        number += CzechFormat::decimalSeparator() + fracPart;

    QString out;
    quote = QChar();
    bool numberWritten = false;
    for (int i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        // The first character of the pattern writes the whole number; the other unquoted
        // characters up to the last placeholder are swallowed. Quoted text inside the pattern was
        // handled above and lands after the number.
        if (i >= first && i <= last) {
            if (!numberWritten) {
                out += number;
                numberWritten = true;
            }
            continue;
        }
        if (c == QLatin1Char(','))
            continue;
        out += c;
    }
    return out;
}

int twoDigitYear(int yy)
{
    const int thisYear = QDate::currentDate().year();
    // The result lies between pivot and pivot + 99. With 2024 as the current year the pivot is
    // 1954: 54 gives 1954, while 53 gives 1953, which is below the pivot and becomes 2053. Expects
    // yy from 0 to 99.
    const int pivot = thisYear - CzechFormat::twoDigitYearWindow();
    int year = (pivot / 100) * 100 + yy;
    if (year < pivot)
        year += 100;
    return year;
}

}  // namespace

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty())
        return generalFloat(value);
    const QStringList sections = splitSections(format);
    // Only an exact zero takes the third section; a value that merely rounds to zero is shown by
    // the section for its sign. An empty second or third section falls back to the first.
    if (sections.size() >= 3 && value == 0.0 && !sections[2].isEmpty())
        return formatSection(sections[2], 0.0);
    // No minus is added here, so the section has to carry its own mark: "0.00;(0.00)" shows -5 as
    // "(5,00)".
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], value);
    QString text = formatSection(sections[0], value);
    if (value < 0) {
        // Rounding may have produced a zero: no minus in front of it.
        bool allZero = true;
        for (QChar c : text) {
            if (c.isDigit() && c != QLatin1Char('0'))
                allZero = false;
        }
        // The minus goes in front of the whole text, leading literals included. -0.004 in "0.00"
        // rounds to "0,00" and stays without one.
        if (!allZero)
            text.prepend(QLatin1Char('-'));
    }
    return text;
}

QString ShortDayNameOfDate(const QDate& date)
{
    // dayOfWeek() is 0 for an invalid date, which would index before the table, so validity is
    // checked first.
    return date.isValid() ? QString::fromUtf8(kDayLong[date.dayOfWeek() - 1]) : QString();
}

QString FormatDateTime(const QString& format, const QDateTime& value)
{
    const QString fmt = format.isEmpty() ? QStringLiteral("c") : format;
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    // Decides whether "m" means minutes. Literals and separators leave it set, so the "mm" in
    // "h:mm" is minutes; d, m and s clear it, so a later "m" is a month again.
    bool lastWasHour = false;
    int i = 0;
    // Length of the run of one letter from i on, in either case. It doesn't advance i; each branch
    // does that after writing.
    auto count = [&](QChar c) {
        int n = 0;
        while (i + n < fmt.size() && fmt[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < fmt.size()) {
        const QChar c = fmt[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A literal without its closing quote runs to the end of the format; i then passes the
            // end and the loop stops.
            int j = fmt.indexOf(c, i + 1);
            if (j < 0)
                j = fmt.size();
            out += fmt.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (lc == QLatin1Char('c')) {
            // The formats passed on contain no "c", so the recursion ends after one level. The
            // time is left out at exact midnight, so a pure date shows as a date only.
            out += FormatDateTime(CzechFormat::shortDateFormat(), value);
            if (t != QTime(0, 0))
                out += QLatin1Char(' ') + FormatDateTime(CzechFormat::longTimeFormat(), value);
            ++i;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            // Beyond the names, five letters give the short date and six or more the long Czech
            // date of QLocale.
            const int n = count(QLatin1Char('d'));
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
            else if (n == 3)
                out += QString::fromUtf8(kDayShort[d.dayOfWeek() - 1]);
            else if (n == 4)
                out += ShortDayNameOfDate(d);
            else if (n == 5)
                out += FormatDateTime(CzechFormat::shortDateFormat(), value);
            else
                out += QLocale(QLocale::Czech).toString(d, QLocale::LongFormat);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('m')) {
            const int n = count(QLatin1Char('m'));
            // Three or more letters are a month name even after an hour.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute())
                              : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
            } else if (n == 3) {
                out += QString::fromUtf8(kMonthShort[d.month() - 1]);
            } else {
                out += QString::fromUtf8(kMonthLong[d.month() - 1]);
            }
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int n = count(QLatin1Char('y'));
            out +=
                n <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0')) : QString::number(d.year());
            i += n;
            continue;
        }
        if (lc == QLatin1Char('h')) {
            const int n = count(QLatin1Char('h'));
            int hour = t.hour();
            // The marker is looked for from this hour onwards, so it switches to twelve hours only
            // when it follows. Hour 0 then shows as 12 and 13 as 1.
            const bool twelve = fmt.mid(i).contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
            if (twelve) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
            i += n;
            lastWasHour = true;
            continue;
        }
        if (lc == QLatin1Char('n')) {
            const int n = count(QLatin1Char('n'));
            out += n == 1 ? QString::number(t.minute()) : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            i += n;
            continue;
        }
        if (lc == QLatin1Char('s')) {
            const int n = count(QLatin1Char('s'));
            out += n == 1 ? QString::number(t.second()) : QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('z')) {
            const int n = count(QLatin1Char('z'));
            out += n == 1 ? QString::number(t.msec()) : QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            i += n;
            continue;
        }
        // Taken whole at its "a"; otherwise its "m" would be read as a month or minutes.
        if (fmt.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        if (c == QLatin1Char('/'))
            out += CzechFormat::dateSeparator();
        else if (c == QLatin1Char(':'))
            out += CzechFormat::timeSeparator();
        else
            out += c;
        ++i;
    }
    return out;
}

std::optional<double> ParseFloatText(const QString& text)
{
    QString s = text.trimmed();
    s.remove(QChar(0x00A0));
    // Blanks go wherever they stand, so "12 345,6" reads as 12345.6. A point is a decimal point,
    // not a thousands separator: "1.234,5" ends up with two points and is refused.
    s.remove(QLatin1Char(' '));
    if (s.isEmpty())
        return std::nullopt;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = s.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QDate> ParseDateText(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const QStringList parts = s.split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    bool okD = false, okM = false, okY = true;
    const int day = parts[0].trimmed().toInt(&okD);
    const int month = parts[1].trimmed().toInt(&okM);
    int year = QDate::currentDate().year();
    // The closing dot of "5.3." leaves an empty third part, which counts as no year and keeps the
    // current one.
    if (parts.size() == 3 && !parts[2].trimmed().isEmpty()) {
        const QString y = parts[2].trimmed();
        year = y.toInt(&okY);
        // The length of the text decides, not the value: "24" goes through the window, "0024" is
        // taken as the year 24.
        if (okY && y.size() <= 2)
            year = twoDigitYear(year);
    }
    if (!okD || !okM || !okY)
        return std::nullopt;
    // QDate does the range check, so 31.2. is refused here.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> ParseTimeText(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    // okS starts as true because the seconds may be missing; "9:05" would fail otherwise.
    bool okH = false, okM = false, okS = true;
    const int h = parts[0].toInt(&okH);
    const int m = parts[1].toInt(&okM);
    int sec = 0, ms = 0;
    if (parts.size() == 3) {
        const QStringList sp = parts[2].split(QLatin1Char(','));
        sec = sp[0].toInt(&okS);
        // The digits after the comma are a fraction of a second: "7,5" is padded to "500" and
        // gives 500 ms. Digits past the third are cut off, not rounded.
        if (okS && sp.size() == 2)
            ms = sp[1].left(3).leftJustified(3, QLatin1Char('0')).toInt(&okS);
    }
    if (!okH || !okM || !okS)
        return std::nullopt;
    const QTime time(h, m, sec, ms);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<QDateTime> ParseDateTimeText(const QString& text)
{
    const QString s = text.trimmed();
    const int blank = s.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        const auto date = ParseDateText(s);
        if (!date)
            return std::nullopt;
        // A date alone means midnight, which the format "c" shows again without a time.
        return QDateTime(*date, QTime(0, 0));
    }
    const auto date = ParseDateText(s.left(blank));
    // ParseTimeText trims its text, so several blanks before the time do no harm. A date followed
    // by an unreadable time is refused as a whole.
    const auto time = ParseTimeText(s.mid(blank + 1));
    if (!date || !time)
        return std::nullopt;
    return QDateTime(*date, *time);
}

}  // namespace pelorn::dataset
