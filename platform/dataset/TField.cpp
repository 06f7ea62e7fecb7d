/*
 * Converts field values between typed variants and Czech text, checks them against limits and
 * leaves the storing to the dataset; the field itself holds just the description. Writing goes
 * from SetText through SetAsString and ParseText to SetValue, with ConvertValue deciding the
 * stored type and throwing EDatabaseError on what it can't accept. Reading goes through ValueRef
 * for the typed getters, and through FormatValue and then OnGetText for Text and DisplayText. An
 * invalid QVariant stands for null throughout.
 */
#include "platform/dataset/TField.h"

#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TDataSet.h"

#include <cmath>
#include <limits>

namespace pelorn::dataset {

// m_utf8 is made from the member, not from the parameter that has just been moved away, so
// m_message must stay declared before m_utf8.
EDatabaseError::EDatabaseError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

void Abort() { throw EAbort(); }

namespace {

// All three texts go into one arg call, so a "%2" typed by the user is not taken for a
// placeholder. Being noreturn, it lets callers dereference a parsed value right after the check.
// The adjective is part of what because its Czech ending follows the noun: "platné datum", but
// "platný čas".
[[noreturn]] void badValue(const QString& text, const TField& field, const char* what)
{
    throw EDatabaseError(
        QStringLiteral("'%1' není %2 pro položku '%3'").arg(text, QString::fromUtf8(what), field.DisplayName()));
}

[[noreturn]] void rangeError(double value, const TField& field, double lo, double hi)
{
    throw EDatabaseError(QStringLiteral("%1 není platná hodnota pro položku '%2'. Povolený rozsah je %3 až %4")
                             .arg(FormatFloat(QString(), value), field.DisplayName(), FormatFloat(QString(), lo),
                                  FormatFloat(QString(), hi)));
}

bool isStringType(TFieldType t) { return t == TFieldType::ftString || t == TFieldType::ftMemo; }

}  // namespace

TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size, TFieldKind kind)
    : m_dataSet(dataSet), m_fieldName(fieldName), m_dataType(dataType), m_size(size), m_kind(kind)
{
}

TField::~TField() = default;

bool TField::IsNumeric() const
{
    switch (m_dataType) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return true;
        default:
            return false;
    }
}

int TField::DisplayWidth() const
{
    // Zero means that no width was set. A string field then takes its size, or 20 without one. The
    // 6 and 11 below are just enough for -32768 and -2147483648 with their signs.
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_dataType) {
        case TFieldType::ftString:
            return m_size > 0 ? m_size : 20;
        case TFieldType::ftSmallint:
            return 6;
        case TFieldType::ftInteger:
            return 11;
        case TFieldType::ftLargeint:
            return 15;
        case TFieldType::ftBoolean:
            return 5;
        case TFieldType::ftDate:
            return 10;
        case TFieldType::ftTime:
            return 8;
        case TFieldType::ftDateTime:
            return 18;
        default:
            return 10;
    }
}

bool TField::CanModify() const
{
    if (m_readOnly || !m_dataSet)
        return false;
    const TDataSetState s = m_dataSet->State();
    // In these two states a field of any kind can be written, and the dataset's own CanModify is
    // not asked. Elsewhere a field that is not fkData is refused, even in edit or insert;
    // m_readOnly refuses in all states.
    if (s == TDataSetState::dsSetKey || s == TDataSetState::dsCalcFields)
        return true;
    if (m_kind != TFieldKind::fkData)
        return false;
    return (s == TDataSetState::dsEdit || s == TDataSetState::dsInsert) && m_dataSet->CanModify();
}

QVariant TField::Value() const { return m_dataSet ? m_dataSet->GetFieldValue(this) : QVariant(); }

const QVariant& TField::ValueRef() const
{
    // Static, because the function returns a reference and needs something that outlives the call
    // when there is no dataset.
    static const QVariant none;
    return m_dataSet ? m_dataSet->FieldValueRef(this) : none;
}

QVariant TField::OldValue() const { return m_dataSet ? m_dataSet->GetOldFieldValue(this) : QVariant(); }

void TField::SetValue(const QVariant& value)
{
    // Converted before the dataset is called, so a value that can't be accepted throws with
    // nothing handed over.
    const QVariant converted = ConvertValue(value);
    m_dataSet->SetFieldValueChecked(this, converted);
}

void TField::SetValueQuietly(const QVariant& value)
{
    const QVariant converted = ConvertValue(value);
    m_dataSet->SetFieldValueChecked(this, converted, false);
}

bool TField::IsNull() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return true;
    // An empty text counts as null here just as ConvertValue turns it into null on the way in. A
    // text of spaces is not empty and does not count.
    return isStringType(m_dataType) && v.toString().isEmpty();
}

// Gives the value in the type the field stores: int or qint64, double, bool, QDate and so on. Null
// stays null, and blank text becomes null for numbers, booleans, dates and times. Nothing is
// stored, so it also serves ParseText and AsBoolean.
QVariant TField::ConvertValue(const QVariant& value) const
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (m_dataType) {
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            QString s;
            // Doubles and dates get the text FormatValue would give them in a field without a
            // format, not Qt's own toString form.
            if (value.typeId() == QMetaType::Double)
                s = FormatFloat(QString(), value.toDouble());
            else if (value.typeId() == QMetaType::QDate)
                s = FormatDateTime(CzechFormat::shortDateFormat(), value.toDate().startOfDay());
            else
                s = value.toString();
            // Too long a text is cut without an error: with size 3, "abcd" becomes "abc". Size 0
            // sets no limit, and a memo is not cut.
            if (m_dataType == TFieldType::ftString && m_size > 0 && s.size() > m_size)
                s.truncate(m_size);
            if (s.isEmpty())
                return QVariant();
            return s;
        }
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: {
            double d = 0;
            if (value.typeId() == QMetaType::QString) {
                const QString text = value.toString();
                if (text.trimmed().isEmpty())
                    return QVariant();
                const auto parsed = ParseFloatText(text);
                // Typed text must be a whole number, so one that parses to 2.5 is refused, whereas
                // the double 2.5 is rounded to 3 below.
                if (!parsed || std::floor(*parsed) != *parsed)
                    badValue(text, *this, "platné celé číslo");
                d = *parsed;
            } else {
                bool ok = false;
                d = value.toDouble(&ok);
                if (!ok)
                    badValue(value.toString(), *this, "platné celé číslo");
                d = std::round(d);
            }
            double lo, hi;
            if (m_dataType == TFieldType::ftSmallint) {
                lo = -32768;
                hi = 32767;
            } else if (m_dataType == TFieldType::ftInteger) {
                lo = std::numeric_limits<qint32>::min();
                hi = std::numeric_limits<qint32>::max();
            } else {
                // Set a little under the qint64 limit of about 9.223e18. That limit has no exact
                // double; it would round up to 2^63, which no longer fits.
                lo = -9.2e18;
                hi = 9.2e18;
            }
            // The field's own limits replace those of the type. Both zero means none were set;
            // once either differs from zero both apply, so 0 and 100 refuse -1 and 101.
            if (m_minValue != 0 || m_maxValue != 0) {
                lo = m_minValue;
                hi = m_maxValue;
            }
            if (d < lo || d > hi)
                rangeError(d, *this, lo, hi);
            if (m_dataType == TFieldType::ftLargeint)
                return static_cast<qint64>(d);
            return static_cast<int>(d);
        }
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: {
            double d = 0;
            if (value.typeId() == QMetaType::QString) {
                const QString text = value.toString();
                if (text.trimmed().isEmpty())
                    return QVariant();
                const auto parsed = ParseFloatText(text);
                if (!parsed)
                    badValue(text, *this, "platné číslo");
                d = *parsed;
            } else {
                bool ok = false;
                d = value.toDouble(&ok);
                // NaN has to be stopped here: its comparisons are all false, so the range test
                // below would let it through.
                if (!ok || !std::isfinite(d))
                    badValue(value.toString(), *this, "platné číslo");
            }
            if ((m_minValue != 0 || m_maxValue != 0) && (d < m_minValue || d > m_maxValue))
                rangeError(d, *this, m_minValue, m_maxValue);
            return d;
        }
        case TFieldType::ftBoolean: {
            if (value.typeId() == QMetaType::QString) {
                const QString s = value.toString().trimmed();
                if (s.isEmpty())
                    return QVariant();
                // The field's own pair, true word first, is tried before the fixed words. With
                // "Zap;Vyp" the text "vyp" gives false, and with "N;A" the text "N" gives true
                // although the list below has it as false.
                const QStringList pair = m_displayValues.split(QLatin1Char(';'));
                if (s.compare(pair.value(0), Qt::CaseInsensitive) == 0)
                    return true;
                if (pair.size() > 1 && s.compare(pair.value(1), Qt::CaseInsensitive) == 0)
                    return false;
                const QString u = s.toUpper();
                if (u == QLatin1String("TRUE") || u == QLatin1String("ANO") || u == QLatin1String("A") ||
                    u == QLatin1String("1"))
                    return true;
                if (u == QLatin1String("FALSE") || u == QLatin1String("NE") || u == QLatin1String("N") ||
                    u == QLatin1String("0"))
                    return false;
                badValue(s, *this, "platná logická hodnota");
            }
            return value.toBool();
        }
        case TFieldType::ftDate: {
            if (value.typeId() == QMetaType::QString) {
                const QString s = value.toString();
                if (s.trimmed().isEmpty())
                    return QVariant();
                const auto d = ParseDateText(s);
                if (!d)
                    badValue(s, *this, "platné datum");
                return *d;
            }
            // A date with time loses its time part here, so a date field stores a plain QDate.
            const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
            if (!d.isValid())
                badValue(value.toString(), *this, "platné datum");
            return d;
        }
        case TFieldType::ftTime: {
            if (value.typeId() == QMetaType::QString) {
                const QString s = value.toString();
                if (s.trimmed().isEmpty())
                    return QVariant();
                const auto t = ParseTimeText(s);
                if (!t)
                    badValue(s, *this, "platný čas");
                return *t;
            }
            const QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
            if (!t.isValid())
                badValue(value.toString(), *this, "platný čas");
            return t;
        }
        case TFieldType::ftDateTime: {
            if (value.typeId() == QMetaType::QString) {
                const QString s = value.toString();
                if (s.trimmed().isEmpty())
                    return QVariant();
                const auto dt = ParseDateTimeText(s);
                if (!dt)
                    badValue(s, *this, "platné datum a čas");
                return *dt;
            }
            // A plain date is taken as the start of that day.
            const QDateTime dt = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
            if (!dt.isValid())
                badValue(value.toString(), *this, "platné datum a čas");
            return dt;
        }
        case TFieldType::ftBlob:
            return value.toByteArray();
        case TFieldType::ftUnknown:
            return value;
    }
    return value;
}

QString TField::FormatValue(const QVariant& v, bool display) const
{
    if (v.isNull() || !v.isValid())
        return QString();
    // Display and edit formats don't stand in for each other: an empty one leads to the default of
    // the type, even if the other is set.
    const QString& format = display ? m_displayFormat : (m_editFormat.isEmpty() ? QString() : m_editFormat);
    switch (m_dataType) {
        case TFieldType::ftString:
        case TFieldType::ftMemo:
            return v.toString();
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            // Without a format the number stays an integer. Through a double, 9007199254740993
            // (2^53 + 1) would come out ending in 2.
            if (format.isEmpty())
                return QString::number(v.toLongLong());
            return FormatFloat(format, v.toDouble());
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            if (!format.isEmpty())
                return FormatFloat(format, v.toDouble());
            // Decided by the m_currency flag, not by ftCurrency, and for display alone, so the
            // text offered for editing carries no "Kč".
            if (display && m_currency)
                return FormatFloat(QStringLiteral("#,##0.00 Kč"), v.toDouble());
            return FormatFloat(QString(), v.toDouble());
        case TFieldType::ftBoolean: {
            const QStringList pair = m_displayValues.split(QLatin1Char(';'));
            // Without a semicolon in m_displayValues there is no second word, and false gives an
            // empty text.
            return v.toBool() ? pair.value(0) : pair.value(1);
        }
        case TFieldType::ftDate:
            return FormatDateTime(format.isEmpty() ? CzechFormat::shortDateFormat() : format, v.toDate().startOfDay());
        case TFieldType::ftTime:
            // The formatter takes a date with time, so the time is placed on 30.12.1899, the day
            // AsFloat counts from.
            return FormatDateTime(format.isEmpty() ? CzechFormat::longTimeFormat() : format,
                                  QDateTime(QDate(1899, 12, 30), v.toTime()));
        case TFieldType::ftDateTime:
            return FormatDateTime(format.isEmpty() ? QStringLiteral("c") : format, v.toDateTime());
        case TFieldType::ftBlob:
            return QStringLiteral("(BLOB)");
        case TFieldType::ftUnknown:
            return v.toString();
    }
    return v.toString();
}

QVariant TField::ParseText(const QString& text) const { return ConvertValue(text); }

// Uses the edit format and does not call OnGetText, unlike Text. A blob is decoded as UTF-8, where
// FormatValue would give just "(BLOB)".
QString TField::AsString() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return QString();
    if (m_dataType == TFieldType::ftBlob)
        return QString::fromUtf8(v.toByteArray());
    return FormatValue(v, false);
}

void TField::SetAsString(const QString& value)
{
    // Encoded as AsString decodes it, so a text written to a blob reads back the same.
    if (m_dataType == TFieldType::ftBlob) {
        SetValue(value.toUtf8());
        return;
    }
    // SetValue converts once more, but by then it gets the typed result of ParseText, not the
    // text.
    SetValue(ParseText(value));
}

int TField::AsInteger() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const auto d = ParseFloatText(v.toString());
        if (!d)
            badValue(v.toString(), *this, "platné celé číslo");
        return static_cast<int>(std::round(*d));
    }
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::round(v.toDouble()));
}

qint64 TField::AsLargeInt() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return 0;
    // Integers skip the detour through AsFloat, since a double can't hold every whole number above
    // 2^53.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    return static_cast<qint64>(std::llround(AsFloat()));
}

double TField::AsFloat() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        const auto d = ParseFloatText(v.toString());
        if (!d)
            badValue(v.toString(), *this, "platné číslo");
        return *d;
    }
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
        // Days since 30.12.1899, as date values were counted.
        const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        // Whole days plus the part of the day: 1.1.1900 12:00 is 2 days and 43200000 of 86400000
        // ms, so 2.5.
        return QDate(1899, 12, 30).daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    return v.toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString)
        return ConvertValue(v).toBool();
    return v.toBool();
}

QDate TField::AsDate() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QString) {
        const auto d = ParseDateText(v.toString());
        if (!d)
            badValue(v.toString(), *this, "platné datum");
        return *d;
    }
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

QTime TField::AsTime() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return QTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return v.toTime();
}

// Supplies the half a value lacks: a date gets the start of its day, a time gets 30.12.1899 as in
// FormatValue. Null gives an invalid QDateTime, while text that can't be parsed throws.
QDateTime TField::AsDateTime() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QString) {
        const auto dt = ParseDateTimeText(v.toString());
        if (!dt)
            badValue(v.toString(), *this, "platné datum a čas");
        return *dt;
    }
    return v.toDateTime();
}

QByteArray TField::AsBytes() const
{
    const QVariant& v = ValueRef();
    if (v.isNull())
        return QByteArray();
    // The same encoding SetAsString uses for blobs.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

QString TField::Text() const
{
    QString text = FormatValue(Value(), false);
    // The handler receives the finished default text and may keep or replace it. It is skipped
    // while the dataset holds heFieldText events; a field without a dataset still calls it. The
    // const_cast is needed because the handler takes a changeable field and this getter is const.
    if (OnGetText && !(m_dataSet && m_dataSet->EventsHeld(heFieldText)))
        OnGetText(const_cast<TField&>(*this), text, false);
    return text;
}

void TField::SetText(const QString& text)
{
    // A handler takes over completely: nothing is stored unless it does so itself, for example
    // through SetAsString. Calling SetText from it would lead back into the handler.
    if (OnSetText && !(m_dataSet && m_dataSet->EventsHeld(heFieldText))) {
        OnSetText(*this, text);
        return;
    }
    SetAsString(text);
}

QString TField::DisplayText() const
{
    // Differs from Text in passing true, which selects the display format and the currency form
    // and tells the handler which text is wanted.
    QString text = FormatValue(Value(), true);
    if (OnGetText && !(m_dataSet && m_dataSet->EventsHeld(heFieldText)))
        OnGetText(const_cast<TField&>(*this), text, true);
    return text;
}

void TField::FocusControl()
{
    // The field knows no controls, so the request travels as an event; TDataSource::DataEvent
    // answers it by calling FocusControl on its links.
    if (m_dataSet)
        m_dataSet->DataEvent(TDataEvent::deFocusControl, this);
}

}  // namespace pelorn::dataset
