#include "platform/xlsx/XlsxBook.h"

#include <QRegularExpression>

#include <cmath>

namespace pelorn::xlsx {

namespace {

const QDate kSerialDayZero(1899, 12, 30);

}  // namespace

bool IsDefinedName(const QString& name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    const QChar first = name.at(0);
    if (!first.isLetter() && first != u'_' && first != u'\\')
        return false;
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'.' && c != u'\\')
            return false;
    // Not a cell in either notation: "AB12" (up to XFD1048576), "R", "C", "R1C1".
    qsizetype i = 0;
    int col = 0;
    while (i < name.size() && name.at(i).unicode() < 128 && name.at(i).isLetter() && i < 3)
        col = col * 26 + (name.at(i++).toUpper().unicode() - u'A' + 1);
    qsizetype digits = i;
    while (digits < name.size() && name.at(digits) >= u'0' && name.at(digits) <= u'9')
        ++digits;
    if (i > 0 && digits > i && digits == name.size() && col <= 16384 && name.mid(i).toLongLong() <= 1048576 &&
        name.mid(i).toLongLong() > 0)
        return false;
    static const QRegularExpression r1c1(QStringLiteral("^[RrCc]$|^[Rr]\\d*[Cc]\\d*$"));
    return !r1c1.match(name).hasMatch();
}

TBookFileError::TBookFileError(const QString& message, const QString& detail)
    : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail)
{
}

double DateTimeToSerial(const QDateTime& moment)
{
    const QDate date = moment.date();
    double days = double(kSerialDayZero.daysTo(date));
    // The system counts a 29.2.1900 that never was: the days before March
    // of 1900 are one lower than the plain count.
    if (date >= QDate(1900, 1, 1) && date < QDate(1900, 3, 1))
        days -= 1;
    return days + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime SerialToDateTime(double serial)
{
    if (!(serial >= 0) || serial >= 2958466.0)
        return {};
    double whole = std::floor(serial);
    qint64 ms = std::llround((serial - whole) * 86400000.0);
    if (ms >= 86400000) {
        whole += 1;
        ms -= 86400000;
    }
    const auto days = qint64(whole);
    QDate date;
    if (days == 0)
        date = kSerialDayZero;
    else if (days < 60)
        date = kSerialDayZero.addDays(days + 1);
    else if (days == 60)
        date = QDate(1900, 2, 28);
    else
        date = kSerialDayZero.addDays(days);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

int DateFormatOf(int numFmt, const QString& code)
{
    if (numFmt >= 14 && numFmt <= 17)
        return kNumFmtDate;
    if ((numFmt >= 18 && numFmt <= 21) || (numFmt >= 45 && numFmt <= 47))
        return kNumFmtTime;
    if (numFmt == 22)
        return kNumFmtDateTime;
    // Only the fields of the code count: quoted texts, escaped characters,
    // fills and paddings say nothing; of the bracketed parts only elapsed
    // times ("[h]", "[mm]", "[ss]") do.
    bool day = false, time = false;
    bool afterHour = false;  // the last field was an hour: "m" is its minute
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i).toLower();
        if (ch == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else if (ch == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && inner.count(inner.at(0)) == inner.size() &&
                (inner.at(0) == u'h' || inner.at(0) == u'm' || inner.at(0) == u's')) {
                time = true;
                afterHour = inner.at(0) == u'h';
            }
            i = end;
        } else if (ch == u'g' && code.mid(i, 7).compare(QStringLiteral("general"), Qt::CaseInsensitive) == 0) {
            i += 6;
        } else if (ch == u'd' || ch == u'y') {
            day = true;
            afterHour = false;
        } else if (ch == u'h' || ch == u's') {
            time = true;
            afterHour = ch == u'h';
        } else if (ch == u'm') {
            qsizetype j = i;
            while (j < code.size() && code.at(j).toLower() == u'm')
                ++j;
            // A minute follows an hour or precedes a second.
            qsizetype k = j;
            while (k < code.size() && !code.at(k).isLetter())
                ++k;
            const bool beforeSecond = k < code.size() && code.at(k).toLower() == u's';
            if ((afterHour || beforeSecond) && j - i <= 2)
                time = true;
            else
                day = true;
            afterHour = false;
            i = j - 1;
        } else if (ch == u'a' && code.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
            time = true;
            i += 4;
        }
    }
    if (day && time)
        return kNumFmtDateTime;
    if (time)
        return kNumFmtTime;
    return day ? kNumFmtDate : 0;
}

}  // namespace pelorn::xlsx
