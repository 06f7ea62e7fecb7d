#include "invoicing/xml/QXmlValues.h"

#include "foundation/FDateUtils.h"
#include "foundation/FRounding.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace pelorn::invoicing::xml {

using namespace Qt::Literals::StringLiterals;

namespace {

struct TPaymentWord {
    const char16_t* letter;
    const char16_t* word;
};

// The letters of ZpusobUhrady and the words of PaymentType.
constexpr TPaymentWord kPaymentWords[] = {
    {u"H", u"Cash"},        {u"D", u"CashOnDelivery"}, {u"B", u"BankTransfer"},
    {u"O", u"DownPayment"}, {u"P", u"PostTransfer"},   {u"N", u"NonSpecific"},
    {u"K", u"CreditCard"},  {u"J", u"Other"},          {u"Z", u"Inclusion"},
};

bool IsXmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

[[noreturn]] void Refuse(const QString& element, const QString& text, const QString& what)
{
    throw EXmlValueError(u"Prvek %1 obsahuje hodnotu '%2', která není %3."_s.arg(element, text, what));
}

}  // namespace

namespace {

[[noreturn]] void RefuseNumber(double value)
{
    throw EConvertError(u"Hodnotu %1 nelze zapsat jako číslo."_s.arg(value));
}

// FloatToXml's text of a finite value that rounds below 1e15 in magnitude,
// written backwards so that it ends at End; answers where it begins.
// Whole hundredths as an integer, so that the text never depends on the
// locale and a rounded zero carries no sign.
char* HundredthsText(double rounded, char* end)
{
    const qint64 hundredths = std::llround(rounded * 100.0);
    quint64 magnitude = hundredths < 0 ? quint64(-(hundredths + 1)) + 1 : quint64(hundredths);
    // The digits from the last one backwards: two of the hundredths, the
    // point, the whole part, the sign.
    char* p = end;
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
    *--p = '.';
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (hundredths < 0)
        *--p = '-';
    return p;
}

// Rounded to hundredths as FloatToXml rounds; EConvertError for an infinite
// or undefined value.
double RoundedForXml(double value)
{
    if (!std::isfinite(value))
        RefuseNumber(value);
    return RoundEx(-2, value);
}

// Whether FloatToXml writes the rounded value by HundredthsText.
bool InHundredths(double rounded) { return std::fabs(rounded) < 1e15; }

}  // namespace

QString FloatToXml(double value)
{
    const double rounded = RoundedForXml(value);
    if (!InHundredths(rounded))
        return QString::number(rounded, 'f', 2);  // beyond exact hundredths; QString::number is locale-free
    char text[32];
    char* const end = text + sizeof text;
    const char* const begin = HundredthsText(rounded, end);
    return QString::fromLatin1(begin, end - begin);
}

QString TXmlNumberTexts::Text(double value)
{
    const quint64 bits = std::bit_cast<quint64>(value);
    TSlot& slot = m_slots[size_t((bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits))];
    if (slot.Bits != bits || slot.Text.isNull()) {
        slot.Text = FloatToXml(value);
        slot.Bits = bits;
    }
    return slot.Text;
}

QByteArrayView TXmlNumberBytes::Bytes(double value)
{
    const quint64 bits = std::bit_cast<quint64>(value);
    TSlot& slot = m_slots[size_t((bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits))];
    if (slot.Bits == bits && slot.Size >= 0)
        return QByteArrayView(slot.Text, slot.Size);
    const double rounded = RoundedForXml(value);
    if (!InHundredths(rounded)) {
        m_long = FloatToXml(value).toUtf8();
        return m_long;
    }
    char* const end = slot.Text + sizeof slot.Text;
    const char* const begin = HundredthsText(rounded, end);
    const qsizetype size = end - begin;
    std::memmove(slot.Text, begin, size_t(size));
    slot.Bits = bits;
    slot.Size = qint8(size);
    return QByteArrayView(slot.Text, size);
}

QString IntToXml(int value) { return QString::number(value); }

namespace {

// Two digits of a number below 100 at d.
char16_t* PutTwoDigits(char16_t* d, int n)
{
    *d++ = char16_t(u'0' + n / 10);
    *d++ = char16_t(u'0' + n % 10);
    return d;
}

// "yyyy-mm-dd" of a valid date of the years 1 to 9999 at d; answers the
// end, or null for a year outside them.
char16_t* PutDate(char16_t* d, const QDate& date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return nullptr;
    d = PutTwoDigits(d, year / 100);
    d = PutTwoDigits(d, year % 100);
    *d++ = u'-';
    d = PutTwoDigits(d, month);
    *d++ = u'-';
    return PutTwoDigits(d, day);
}

// A date of a year outside 1 to 9999 (a sign, or more than four digits),
// padded as QString::arg pads it.
QString DateToXmlByArg(const QDate& date)
{
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString TimeToXml(const QDate& date, const QTime& t)
{
    // "yyyy-mm-ddThh:nn:ss.zzz"
    char16_t text[23];
    char16_t* d = PutDate(text, date);
    if (!d)
        return DateToXmlByArg(date) + u"T%1:%2:%3.%4"_s.arg(t.hour(), 2, 10, QLatin1Char('0'))
                                          .arg(t.minute(), 2, 10, QLatin1Char('0'))
                                          .arg(t.second(), 2, 10, QLatin1Char('0'))
                                          .arg(t.msec(), t.msec() >= 100 ? 3 : 2, 10, QLatin1Char('0'));
    *d++ = u'T';
    d = PutTwoDigits(d, t.hour());
    *d++ = u':';
    d = PutTwoDigits(d, t.minute());
    *d++ = u':';
    d = PutTwoDigits(d, t.second());
    *d++ = u'.';
    const int ms = t.msec();
    if (ms >= 100)
        *d++ = char16_t(u'0' + ms / 100);
    d = PutTwoDigits(d, ms % 100);
    return QString(reinterpret_cast<const QChar*>(text), d - text);
}

}  // namespace

QString DateToXml(const QDate& date)
{
    if (!date.isValid())
        return {};
    char16_t text[10];
    const char16_t* const end = PutDate(text, date);
    if (!end)
        return DateToXmlByArg(date);
    return QString(reinterpret_cast<const QChar*>(text), end - text);
}

QString DateTimeToXml(const QDateTime& dateTime)
{
    if (!dateTime.isValid() || !dateTime.date().isValid())
        return {};
    return TimeToXml(dateTime.date(), dateTime.time());
}

QString MidnightToXml(const QDate& date)
{
    if (!date.isValid())
        return {};
    return TimeToXml(date, QTime(0, 0));
}

QString BoolToXml(bool value) { return value ? u"true"_s : u"false"_s; }

QString StrToXml(const QString& text) { return text; }

QStringView XmlTrimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsXmlSpace(text[begin]))
        ++begin;
    while (end > begin && IsXmlSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString XmlTrim(const QString& text)
{
    const QStringView t = XmlTrimmed(text);
    return t.size() == text.size() ? text : t.toString();
}

namespace {

// An optional sign and digits, with one decimal separator ("." or ",")
// among them when Decimals; at least one digit.
bool IsNumberText(QStringView t, bool decimals)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    bool digit = false, separator = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (decimals && !separator && (c == u'.' || c == u','))
            separator = true;
        else
            return false;
    }
    return digit;
}

}  // namespace

bool XmlTextToFloat(QStringView t, double& value)
{
    if (!IsNumberText(t, true))
        return false;
    // Checked above: ASCII digits, a sign and one separator. The separator
    // becomes "." and the digits are read by from_chars, which knows no
    // locale; a leading "+" is not in its form.
    if (t.front() == u'+')
        t = t.sliced(1);
    char local[64];
    std::string heap;
    char* digits = local;
    if (t.size() > qsizetype(sizeof local)) {
        heap.resize(size_t(t.size()));
        digits = heap.data();
    }
    for (qsizetype i = 0; i < t.size(); ++i)
        digits[i] = t[i] == u',' ? '.' : char(t[i].unicode());
    double read = 0;
    const auto [end, error] = std::from_chars(digits, digits + t.size(), read);
    if (error != std::errc() || end != digits + t.size() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

double XmlToFloat(const QString& text, const QString& element)
{
    const QStringView t = XmlTrimmed(text);
    if (t.isEmpty())
        return 0;
    double value = 0;
    if (!XmlTextToFloat(t, value))
        Refuse(element, t.toString(), u"číslo"_s);
    return value;
}

int XmlToInt(const QString& text, const QString& element)
{
    const QString t = XmlTrim(text);
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int value = IsNumberText(t, false) ? t.toInt(&ok) : 0;
    if (!ok)
        Refuse(element, t, u"celé číslo"_s);
    return value;
}

QDate XmlToDate(const QString& text, const QString& element)
{
    const QString t = XmlTrim(text);
    if (t.isEmpty())
        return {};
    try {
        (void)XmlTextToDateTime(t);
    } catch (const EConvertError&) {
        Refuse(element, t, u"datum"_s);
    }
    // The date as written, whatever offset follows it.
    return QDate(t.left(4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt());
}

QDateTime XmlToDateTime(const QString& text, const QString& element)
{
    const QString t = XmlTrim(text);
    if (t.isEmpty())
        return {};
    QDateTime value;
    try {
        value = XmlTextToDateTime(t);
    } catch (const EConvertError&) {
        Refuse(element, t, u"datum a čas"_s);
    }
    const QTime time = value.time();
    return QDateTime(value.date(), QTime(time.hour(), time.minute(), time.second()));
}

QString XmlToStr(const QString& text) { return XmlTrim(text); }

QString PaymentTypeToXml(const QString& letter)
{
    for (const TPaymentWord& p : kPaymentWords)
        if (letter == QStringView(p.letter))
            return QString::fromUtf16(p.word);
    return u"NonSpecific"_s;
}

QString XmlToPaymentType(const QString& word)
{
    for (const TPaymentWord& p : kPaymentWords)
        if (word == QStringView(p.word))
            return QString::fromUtf16(p.letter);
    return u"N"_s;
}

QString InvoiceCaption(const QString& typDokladu)
{
    if (typDokladu == u"F"_s)
        return u"FAKTURA - daňový doklad"_s;
    if (typDokladu == u"Z"_s)
        return u"ZÁLOHOVÁ FAKTURA"_s;
    if (typDokladu == u"P"_s)
        return u"PROFORMA FAKTURA"_s;
    if (typDokladu == u"D"_s)
        return u"DOBROPIS - daňový doklad"_s;
    if (typDokladu == u"J"_s)
        return u"JCD - daňový doklad"_s;
    return {};
}

QString InvoiceTaxVoucher(const QString& typDokladu) { return BoolToXml(typDokladu == u"F"_s || typDokladu == u"D"_s); }

QString VatSourceToXml(bool pricesWithVat) { return pricesWithVat ? u"NetPayment"_s : u"TaxableValue"_s; }

TVatGroup VatGroupOfRate(double rate)
{
    const double r = RoundEx(-2, rate);
    if (r >= 10)
        return TVatGroup::Basic;
    if (r > 0)
        return TVatGroup::Reduced;
    return TVatGroup::Zero;
}

}  // namespace pelorn::invoicing::xml
