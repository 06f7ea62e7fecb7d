#include "invoicing/xml/QXmlValues.h"

#include "foundation/FDateUtils.h"
#include "foundation/FRounding.h"

#include <bit>
#include <charconv>
#include <cmath>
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

bool IsXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

[[noreturn]] void Refuse(const QString& element, const QString& text, const QString& what)
{
    throw EXmlValueError(u"Prvek %1 obsahuje hodnotu '%2', která není %3."_s.arg(element, text, what));
}

}  // namespace

QString FloatToXml(double value)
{
    if (!std::isfinite(value))
        throw EConvertError(u"Hodnotu %1 nelze zapsat jako číslo."_s.arg(value));
    const double rounded = RoundEx(-2, value);
    if (std::fabs(rounded) >= 1e15)
        return QString::number(rounded, 'f', 2);  // beyond exact hundredths; QString::number is locale-free
    // Whole hundredths as an integer, so that the text never depends on the
    // locale and a rounded zero carries no sign.
    const qint64 hundredths = std::llround(rounded * 100.0);
    if (hundredths == 0)
        return u"0.00"_s;
    quint64 magnitude = hundredths < 0 ? quint64(-(hundredths + 1)) + 1 : quint64(hundredths);
    // The digits from the last one backwards: two of the hundredths, the
    // point, the whole part, the sign.
    char text[32];
    char* const end = text + sizeof text;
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
    return QString::fromLatin1(p, end - p);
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

QString IntToXml(int value) { return QString::number(value); }

QString DateToXml(const QDate& date)
{
    if (!date.isValid())
        return {};
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString DateTimeToXml(const QDateTime& dateTime)
{
    if (!dateTime.isValid() || !dateTime.date().isValid())
        return {};
    const QTime t = dateTime.time();
    return DateToXml(dateTime.date())
           + u"T%1:%2:%3.%4"_s.arg(t.hour(), 2, 10, QLatin1Char('0'))
                 .arg(t.minute(), 2, 10, QLatin1Char('0'))
                 .arg(t.second(), 2, 10, QLatin1Char('0'))
                 .arg(t.msec(), t.msec() >= 100 ? 3 : 2, 10, QLatin1Char('0'));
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

QString InvoiceTaxVoucher(const QString& typDokladu)
{
    return BoolToXml(typDokladu == u"F"_s || typDokladu == u"D"_s);
}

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
