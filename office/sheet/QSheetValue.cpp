/*
 * Converts between sheet values and their text: typed input becomes a number, date, truth value,
 * error, formula or plain text, and numbers, dates and errors become text again. Dates and times
 * travel as serials, the days since a fixed epoch with the time of day as the fraction. Reading a
 * serial back goes through one split into whole days and milliseconds, so that the date, its text
 * and its chosen format agree. ParseSheetInput ties the readers together by trying them in a fixed
 * order and keeping as text whatever none of them accepts.
 */
#include "office/sheet/QSheetValue.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <cmath>

namespace pelorn::office {

namespace {

// Day 0 of the serials. 1.1.2024 is 45292 days later, so noon of that day is 45292.5.
const QDate kSheetEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// The regular expressions of typed input, built once.
const QRegularExpression& SheetDatePattern()
{
    // The pattern checks only the shape, with at most one space after each dot. 31.2.2024 matches
    // and is refused later by the validity of its QDate.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})\\. ?(\\d{1,2})\\. ?(\\d{4})(?: +(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    return re;
}

const QRegularExpression& SheetTimePattern()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    return re;
}

}  // namespace

QString SheetErrorText(TSheetError error)
{
    switch (error) {
        case TSheetError::Name:
            return QStringLiteral("#NAME?");
        case TSheetError::Ref:
            return QStringLiteral("#REF!");
        case TSheetError::Div0:
            return QStringLiteral("#DIV/0!");
        case TSheetError::Value:
            return QStringLiteral("#VALUE!");
        case TSheetError::None:
            break;
    }
    return QString();
}

// Compares with the texts of SheetErrorText, ignoring case, so both directions share one spelling.
// A new error kind has to join the list here as well as the switch there.
TSheetError SheetErrorFromText(const QString& text)
{
    for (TSheetError e : {TSheetError::Name, TSheetError::Ref, TSheetError::Div0, TSheetError::Value})
        if (text.compare(SheetErrorText(e), Qt::CaseInsensitive) == 0)
            return e;
    return TSheetError::None;
}

// An infinite or undefined result becomes #VALUE! here, so callers can pass the outcome of a
// calculation unchecked. FromDate does the same.
TSheetValue TSheetValue::FromNumber(double value)
{
    TSheetValue v;
    if (!std::isfinite(value))
        return FromError(TSheetError::Value);
    v.kind = Number;
    v.number = value;
    return v;
}

TSheetValue TSheetValue::FromText(const QString& value)
{
    TSheetValue v;
    v.kind = Text;
    v.text = value;
    return v;
}

TSheetValue TSheetValue::FromDate(double serial)
{
    TSheetValue v;
    if (!std::isfinite(serial))
        return FromError(TSheetError::Value);
    v.kind = Date;
    v.number = serial;
    return v;
}

TSheetValue TSheetValue::FromBool(bool value)
{
    TSheetValue v;
    v.kind = Bool;
    v.number = value ? 1 : 0;
    return v;
}

TSheetValue TSheetValue::FromError(TSheetError value)
{
    TSheetValue v;
    v.kind = Error;
    v.error = value;
    return v;
}

// Values of different kinds are never equal, so the number 1 differs from the truth value that
// also stores 1.
bool TSheetValue::operator==(const TSheetValue& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
        case Empty:
            return true;
        case Text:
            return text == other.text;
        case Error:
            return error == other.error;
        default:
            // Number, Date and Bool all keep their value in this field. The comparison is exact,
            // without rounding to fifteen digits.
            return number == other.number;
    }
}

// Uses the date and time as the value shows them, with no time zone conversion. An invalid value
// gives 0, which is also the serial of midnight on the epoch day.
double SheetSerialFromDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    const double days = static_cast<double>(kSheetEpoch.daysTo(value.date()));
    const double ms = static_cast<double>(value.time().msecsSinceStartOfDay());
    return days + ms / kMsPerDay;
}

namespace {

// The whole days and the milliseconds of the day of a serial, rounded to
// the millisecond (no local time involved).
struct SerialParts {
    qint64 days;
    int ms;
};

SerialParts SplitSerial(double serial)
{
    // Rounding comes before the split so that a time a fraction of a millisecond short of midnight
    // carries into the next day instead of giving 24:00.
    const qint64 totalMs = std::llround(serial * kMsPerDay);
    qint64 days = totalMs / static_cast<qint64>(kMsPerDay);
    qint64 ms = totalMs % static_cast<qint64>(kMsPerDay);
    // Division truncates towards zero, so a negative serial needs a borrow to keep the
    // milliseconds within 0 .. 86399999. For -0.25 the split gives day 0 and -21600000 ms,
    // corrected to day -1 and 64800000 ms, which is 18:00 on 29.12.1899.
    if (ms < 0) {
        ms += static_cast<qint64>(kMsPerDay);
        --days;
    }
    return {days, static_cast<int>(ms)};
}

}  // namespace

QDateTime SheetDateTimeFromSerial(double serial)
{
    const SerialParts parts = SplitSerial(serial);
    return QDateTime(kSheetEpoch.addDays(parts.days), QTime::fromMSecsSinceStartOfDay(parts.ms));
}

double SheetSerialFromDate(const QDate& value)
{
    return value.isValid() ? static_cast<double>(kSheetEpoch.daysTo(value)) : 0.0;
}

int SheetDateFormatOf(double serial)
{
    const SerialParts parts = SplitSerial(serial);
    // Midnight is tested first, so serial 0 counts as a date. 0.5 is then a time, and 45292.5 a
    // date with time.
    if (parts.ms == 0)
        return nfDate;
    if (parts.days == 0)
        return nfTime;
    return nfDateTime;
}

QString SheetNumberFileText(double value)
{
    // Catches negative zero too, which would otherwise be written as "-0".
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 comes out as 0.3.
    QString s = QString::number(value, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+20 as spreadsheets write it: 1E+20.
        QString exponent = s.mid(e + 1);
        const QChar sign = exponent.at(0);
        exponent = exponent.mid(1);
        while (exponent.size() > 2 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        s = s.left(e) + QLatin1Char('E') + sign + exponent;
    }
    return s;
}

QString SheetNumberText(double value)
{
    QString s = SheetNumberFileText(value);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// The time format drops the whole days and the combined one cuts off the seconds without rounding.
// Any other format number is shown as a plain date.
QString SheetDateText(double serial, int numFmt)
{
    const SerialParts parts = SplitSerial(serial);
    const QTime time = QTime::fromMSecsSinceStartOfDay(parts.ms);
    switch (numFmt) {
        case nfTime:
            return time.toString(QStringLiteral("H:mm:ss"));
        case nfDateTime:
            return kSheetEpoch.addDays(parts.days).toString(QStringLiteral("d.M.yyyy")) + QLatin1Char(' ') +
                   time.toString(QStringLiteral("H:mm"));
        default:
            return kSheetEpoch.addDays(parts.days).toString(QStringLiteral("d.M.yyyy"));
    }
}

// Writes the result only on success. "1 234,5" reaches the conversion as "1234.5", while "1 23",
// "1234 567", "5," and "1.5" are refused.
bool SheetTextToNumber(const QString& text, double* value)
{
    // Read by hand rather than by a pattern, since a fill sends every number
    // of a dataset through here: a sign, the whole part (plain digits, or
    // groups of three after one to three digits, split by a space or a
    // no-break space), a decimal comma with digits, and an exponent of one
    // to three digits. The digits without their spaces go to the conversion.
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    if (n == 0)
        return false;
    // The text's characters and at most a leading "0" more.
    QVarLengthArray<char, 64> buffer(n + 1);
    qsizetype out = 0;
    qsizetype i = 0;
    // Checks the bounds itself, so the loops below may call it at the end of the text.
    const auto digit = [&t](qsizetype at) { return at < t.size() && t.at(at) >= u'0' && t.at(at) <= u'9'; };
    if (t.at(0) == u'+' || t.at(0) == u'-') {
        if (t.at(0) == u'-')
            buffer[out++] = '-';
        ++i;
    }
    // The whole part.
    const qsizetype wholeStart = i;
    qsizetype run = 0;  // digits since the start or the last space
    bool grouped = false;
    while (i < n) {
        if (digit(i)) {
            buffer[out++] = static_cast<char>(t.at(i).unicode());
            ++run;
            ++i;
        } else if (t.at(i) == u' ' || t.at(i) == QChar(0x00A0)) {
            // A group separator: one to three digits before the first, three before any other.
            if (run < 1 || run > 3 || (grouped && run != 3))
                return false;
            grouped = true;
            run = 0;
            ++i;
        } else {
            break;
        }
    }
    // The last group has no separator after it to check its length, so it is checked here.
    if (grouped && run != 3)
        return false;
    const bool hasWhole = i > wholeStart;
    // ",5" is passed on as "0.5"; this zero is the extra character the buffer has room for.
    if (!hasWhole)
        buffer[out++] = '0';
    bool hasFraction = false;
    if (i < n && t.at(i) == u',') {
        ++i;
        buffer[out++] = '.';
        while (digit(i)) {
            buffer[out++] = static_cast<char>(t.at(i).unicode());
            hasFraction = true;
            ++i;
        }
        if (!hasFraction)
            return false;
    }
    // Without this, a lone sign or "E5" would pass as zero on the strength of the added "0".
    if (!hasWhole && !hasFraction)
        return false;
    if (i < n && (t.at(i) == u'E' || t.at(i) == u'e')) {
        ++i;
        buffer[out++] = 'e';
        if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
            buffer[out++] = static_cast<char>(t.at(i++).unicode());
        int digits = 0;
        while (digit(i)) {
            buffer[out++] = static_cast<char>(t.at(i).unicode());
            ++digits;
            ++i;
        }
        if (digits < 1 || digits > 3)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    const double d = QByteArrayView(buffer.data(), out).toDouble(&ok);
    // Refuses numbers too large for a double, such as "1E999".
    if (!ok || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

// The order matters: the formula test looks at the untrimmed text, so "=" after a space does not
// start a formula, and a lone "=" stays text. The other readers get the trimmed text, but a text
// value keeps its spaces as typed.
TSheetTypedInput ParseSheetInput(const QString& text)
{
    TSheetTypedInput in;
    if (text.isEmpty())
        return in;
    if (text.size() > 1 && text.at(0) == QLatin1Char('=')) {
        in.kind = TSheetTypedInput::Formula;
        in.formula = text.mid(1);
        return in;
    }
    in.kind = TSheetTypedInput::Value;
    const QString t = text.trimmed();
    // Most texts start with a letter: no number, date or time can follow.
    if (!t.isEmpty() && t.at(0).isLetter() && t.compare(QStringLiteral("PRAVDA"), Qt::CaseInsensitive) != 0 &&
        t.compare(QStringLiteral("NEPRAVDA"), Qt::CaseInsensitive) != 0) {
        // A new kind of input that begins with a letter must be exempted in the condition above,
        // or it ends here as text. Error texts begin with "#" and pass by.
        in.value = TSheetValue::FromText(text);
        return in;
    }
    double number = 0;
    if (SheetTextToNumber(t, &number)) {
        in.value = TSheetValue::FromNumber(number);
        return in;
    }
    if (const auto m = SheetDatePattern().match(t); m.hasMatch()) {
        const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        QTime time(0, 0);
        // Group 4 is empty when no time was typed. Missing seconds read as 0, because an empty
        // capture converts to 0.
        if (m.capturedLength(4) > 0)
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (date.isValid() && time.isValid()) {
            const double serial = SheetSerialFromDateTime(QDateTime(date, time));
            in.value = TSheetValue::FromDate(serial);
            in.numFmt = m.capturedLength(4) > 0 ? nfDateTime : nfDate;
            return in;
        }
    }
    if (const auto m = SheetTimePattern().match(t); m.hasMatch()) {
        const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (time.isValid()) {
            // A time alone is a fraction of day 0: 6:00 gives 0.25. An impossible one such as
            // 25:00 falls through and ends as text.
            in.value = TSheetValue::FromDate(time.msecsSinceStartOfDay() / kMsPerDay);
            in.numFmt = nfTime;
            return in;
        }
    }
    if (const TSheetError error = SheetErrorFromText(t); error != TSheetError::None) {
        in.value = TSheetValue::FromError(error);
        return in;
    }
    if (t.compare(QStringLiteral("PRAVDA"), Qt::CaseInsensitive) == 0) {
        in.value = TSheetValue::FromBool(true);
        return in;
    }
    if (t.compare(QStringLiteral("NEPRAVDA"), Qt::CaseInsensitive) == 0) {
        in.value = TSheetValue::FromBool(false);
        return in;
    }
    in.value = TSheetValue::FromText(text);
    return in;
}

}  // namespace pelorn::office
