#include "office/sheet/QSheetValue.h"

#include <QRegularExpression>

#include <cmath>

namespace pelorn::office {

namespace {

const QDate kSheetEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// The regular expressions of typed input, built once.
const QRegularExpression& SheetNumberPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^([+-]?)((?:\\d{1,3}(?:[ \\x{00A0}]\\d{3})+)|\\d*)(?:,(\\d+))?(?:[Ee]([+-]?\\d{1,3}))?$"));
    return re;
}

const QRegularExpression& SheetDatePattern()
{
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

TSheetError SheetErrorFromText(const QString& text)
{
    for (TSheetError e : {TSheetError::Name, TSheetError::Ref, TSheetError::Div0, TSheetError::Value})
        if (text.compare(SheetErrorText(e), Qt::CaseInsensitive) == 0)
            return e;
    return TSheetError::None;
}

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
            return number == other.number;
    }
}

double SheetSerialFromDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    const double days = static_cast<double>(kSheetEpoch.daysTo(value.date()));
    const double ms = static_cast<double>(value.time().msecsSinceStartOfDay());
    return days + ms / kMsPerDay;
}

QDateTime SheetDateTimeFromSerial(double serial)
{
    const qint64 totalMs = std::llround(serial * kMsPerDay);
    qint64 days = totalMs / static_cast<qint64>(kMsPerDay);
    qint64 ms = totalMs % static_cast<qint64>(kMsPerDay);
    if (ms < 0) {
        ms += static_cast<qint64>(kMsPerDay);
        --days;
    }
    return QDateTime(kSheetEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

int SheetDateFormatOf(double serial)
{
    const QDateTime dt = SheetDateTimeFromSerial(serial);
    if (dt.time().msecsSinceStartOfDay() == 0)
        return nfDate;
    if (dt.date() == kSheetEpoch)
        return nfTime;
    return nfDateTime;
}

QString SheetNumberFileText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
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

QString SheetDateText(double serial, int numFmt)
{
    const QDateTime dt = SheetDateTimeFromSerial(serial);
    switch (numFmt) {
        case nfTime:
            return dt.time().toString(QStringLiteral("H:mm:ss"));
        case nfDateTime:
            return dt.toString(QStringLiteral("d.M.yyyy H:mm"));
        default:
            return dt.date().toString(QStringLiteral("d.M.yyyy"));
    }
}

bool SheetTextToNumber(const QString& text, double* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const auto m = SheetNumberPattern().match(t);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return false;
    QString digits = m.captured(2);
    digits.remove(QLatin1Char(' '));
    digits.remove(QChar(0x00A0));
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    QString number = m.captured(1) + digits;
    if (m.capturedLength(3) > 0)
        number += QLatin1Char('.') + m.captured(3);
    if (m.capturedLength(4) > 0)
        number += QLatin1Char('e') + m.captured(4);
    bool ok = false;
    const double d = number.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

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
