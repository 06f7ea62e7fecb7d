#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace pelorn::dataset {

// The Czech formatting settings every display and edit text uses: decimal
// comma, a non-breaking space between thousands, dates day first with dots.
struct CzechFormat {
    static QChar decimalSeparator() { return QLatin1Char(','); }
    static QChar thousandSeparator() { return QChar(0x00A0); }
    static QChar dateSeparator() { return QLatin1Char('.'); }
    static QChar timeSeparator() { return QLatin1Char(':'); }
    static QString shortDateFormat() { return QStringLiteral("d.m.yyyy"); }
    static QString longTimeFormat() { return QStringLiteral("h:nn:ss"); }
    // Two-digit years: a year within 70 years back from now is taken as past,
    // the rest as future (the program's two-digit-year window).
    static int twoDigitYearWindow() { return 70; }
};

// Formats a number by a number format of the program's notation:
// "0" digit, "#" optional digit, "." decimal separator, "," thousands
// separator, quoted literals, up to three sections "positive;negative;zero".
// An empty format gives the general format (up to 15 significant digits).
QString FormatFloat(const QString& format, double value);

// Formats a date-time by a date format of the program's notation:
// d dd ddd dddd, m mm mmm mmmm, yy yyyy, h hh, n nn (minutes; "m" right after
// an hour also means minutes), s ss, z zzz, am/pm, "/" date separator,
// ":" time separator, "c" short date and time, quoted literals.
QString FormatDateTime(const QString& format, const QDateTime& value);

// The Czech weekday name of the date ("pondělí" … "neděle", as the format
// "dddd" writes it); empty for a null date.
QString ShortDayNameOfDate(const QDate& date);

// Reads a number typed in Czech notation: decimal comma or point, blanks
// and non-breaking spaces between thousands ignored. Empty: no value.
std::optional<double> ParseFloatText(const QString& text);
// Reads a date typed day first: d.m.yyyy, d.m.yy (two-digit-year window),
// d.m (this year). Returns no value for anything else.
std::optional<QDate> ParseDateText(const QString& text);
std::optional<QTime> ParseTimeText(const QString& text);
// A date, optionally followed by a blank and a time.
std::optional<QDateTime> ParseDateTimeText(const QString& text);

}  // namespace pelorn::dataset
