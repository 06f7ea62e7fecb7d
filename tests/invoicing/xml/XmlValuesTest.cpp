/*
 * Checks the routines that turn numbers, dates, flags and invoice codes into the texts of the XML
 * format and back. The parameterised tests set a decimal point or a decimal comma through
 * TLocaleScope first, so the same tables of texts have to hold under both. The two stores of kept
 * number texts and bytes are compared with FloatToXml itself, and dates with ArgDate and
 * ArgDateTime, which build the same form with QString::arg. Where a text must be refused, the
 * tests also pin the message, which names the element and quotes the text.
 */
#include "invoicing/xml/QXmlValues.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <limits>
#include <string>
#include <vector>

using namespace pelorn;
using namespace pelorn::invoicing::xml;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a test body with the default locale of Qt and the C library's
// numeric locale set to one with "." or "," as the decimal separator, and
// puts both back afterwards.
class TLocaleScope {
public:
    // Both old settings are taken in the initialiser list, before the body changes either. The
    // name from setlocale is copied into a std::string because a later setlocale call may
    // overwrite the buffer it points to.
    explicit TLocaleScope(bool comma)
        : m_qt(QLocale()), m_c(std::setlocale(LC_NUMERIC, nullptr) ? std::setlocale(LC_NUMERIC, nullptr) : "C")
    {
        // This changes what a plain QLocale() means for the whole process, not just for this
        // object, so the scope must end with the test.
        QLocale::setDefault(comma ? QLocale(QLocale::Czech, QLocale::CzechRepublic) : QLocale::c());
        // The locales installed differ between machines, so three names are tried and the first
        // one that exists is kept. When none exists, setlocale returns null each time and leaves
        // the C setting alone, while Qt's comma still applies.
        if (comma)
            for (const char* name : {"cs_CZ.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"})
                if (std::setlocale(LC_NUMERIC, name))
                    break;
    }
    ~TLocaleScope()
    {
        // Restoring in a destructor also covers a test left early by an ASSERT or an exception.
        QLocale::setDefault(m_qt);
        std::setlocale(LC_NUMERIC, m_c.c_str());
    }

private:
    QLocale m_qt;
    std::string m_c;
};

// The parameter is true for the decimal comma and false for the point. Each TEST_P of the suite
// passes it to a TLocaleScope before it converts anything.
class XmlValues : public ::testing::TestWithParam<bool> {};

TEST_P(XmlValues, NumbersAreWrittenWithTwoDecimalsAndAPoint)
{
    TLocaleScope locale(GetParam());
    // Proves that the scope took effect; without it, a point in the results would say nothing
    // about independence from the locale.
    EXPECT_EQ(QLocale().decimalPoint(), GetParam() ? u","_s : u"."_s);
    // Halves go away from zero: -0.005 gives "-0.01", while -0.004 rounds to zero and loses its
    // minus sign. The double nearest to 1.005 is slightly smaller (1.00499...), yet "1.01" is
    // wanted, so rounding by the exact binary value would fail here.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234.5, "1234.50"}, {1000000, "1000000.00"}, {1234.565, "1234.57"}, {-0.004, "0.00"}, {-0.005, "-0.01"},
        {0, "0.00"},         {-1234.5, "-1234.50"},   {0.1 + 0.2, "0.30"},   {19, "19.00"},    {1.005, "1.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToXml(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST_P(XmlValues, NumbersAreReadWithPointOrCommaWhateverTheLocale)
{
    TLocaleScope locale(GetParam());
    // White space around the number is ignored, an empty text counts as 0, and digits may be
    // missing on one side of the separator (".5", "7.").
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5}, {"12,5", 12.5}, {" 12.5 \r\n", 12.5}, {"-3", -3}, {"+4.25", 4.25}, {"", 0},
        {".5", 0.5},    {"7.", 7},      {"0.00", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(XmlToFloat(QString::fromLatin1(c.text), u"Quantity"_s), c.value) << c.text;
    // Refused are grouped thousands, a second separator, exponents, a unit after the number and a
    // doubled sign. "1.234,5" must not be read as either 1.234 or 1234.5.
    for (const char* text : {"1 234,5", "1.234,5", "12.5.1", "abc", "1e3", "12,5 Kč", "--1"}) {
        try {
            // The second argument is the element path that the message repeats, so a user can find
            // the value in the file.
            XmlToFloat(QString::fromUtf8(text), u"Rows/Row/Quantity"_s);
            ADD_FAILURE() << text << " was read";
        } catch (const EXmlValueError& e) {
            EXPECT_EQ(e.message(), u"Prvek Rows/Row/Quantity obsahuje hodnotu '%1', která není číslo."_s.arg(
                                       QString::fromUtf8(text)));
        }
    }
}

// Instances are created when the tests are registered at start-up, so the XmlValues test further
// down the file gets both locales too.
INSTANTIATE_TEST_SUITE_P(Locales, XmlValues, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // GoogleTest accepts just letters, digits and underscores in these
                             // names, hence words instead of the separator itself.
                             return std::string(info.param ? "DecimalComma" : "DecimalPoint");
                         });

// The kept texts are FloatToXml's for every value: values at the rounding
// edges, both zeros, the largest and smallest doubles, and thousands of
// amounts that meet in the same places of the store, asked for again in
// another order and in turns.
TEST(XmlValueFormats, KeptNumberTextsAreThoseOfTheConversion)
{
    std::vector<double> values = {0.0,          -0.0,          0.005,   -0.005,   0.0049999,    1.005,   2.675,
                                  -2.675,       0.125,         0.135,   19.0,     0.19,         1e15,    -1e15,
                                  1e15 - 0.005, 123456789.995, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, DBL_MAX, -DBL_MAX};
    // Adds amounts of alternating sign with a third decimal to round: i = 8 gives 2.96 + 0.001 =
    // 2.961, and i = 1 gives -0.371.
    for (int i = 0; i < 6000; ++i)
        values.push_back((i % 2 ? -1 : 1) * (i * 0.37 + i % 7 * 0.001));
    TXmlNumberTexts texts;
    const auto check = [&texts](double v) { EXPECT_EQ(texts.Text(v), FloatToXml(v)) << v; };
    for (double v : values)
        check(v);
    // The reverse pass asks for values that may still be kept or may have been displaced by later
    // ones; either way the text has to be right.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        check(*it);
    // Takes values from both ends in turn, so two that share a place in the store can push each
    // other out repeatedly. With 6021 values the first pair is 0.0 and -2219.63.
    for (size_t i = 0; i < values.size(); ++i) {
        check(values[i]);
        check(values[values.size() - 1 - i]);
    }
    // Asked twice on purpose: a failed conversion must not leave anything behind that the second
    // call would return as a kept text.
    for (double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(texts.Text(v), EConvertError);
        EXPECT_THROW(texts.Text(v), EConvertError);
    }
}

TEST(XmlValueFormats, IntegersAreReadStrictly)
{
    // White space is ignored and an empty text is 0, as for XmlToFloat.
    EXPECT_EQ(XmlToInt(u" 3 "_s, u"N"_s), 3);
    EXPECT_EQ(XmlToInt(u"-2"_s, u"N"_s), -2);
    EXPECT_EQ(XmlToInt(QString(), u"N"_s), 0);
    EXPECT_EQ(IntToXml(-15), u"-15"_s);
    // A whole number written with decimals is refused even when they are zero, and 99999999999
    // does not fit a 32-bit int, whose largest value is 2147483647.
    for (const QString& text : {u"3.0"_s, u"99999999999"_s, u"tři"_s}) {
        try {
            XmlToInt(text, u"DocumentTotals/NumberOfLines"_s);
            ADD_FAILURE() << text.toStdString();
        } catch (const EXmlValueError& e) {
            EXPECT_EQ(e.message(),
                      u"Prvek DocumentTotals/NumberOfLines obsahuje hodnotu '%1', která není celé číslo."_s.arg(text));
        }
    }
}

TEST(XmlValueFormats, DatesAndTimesAreWrittenInTheirForms)
{
    const QDate day(2008, 11, 19);
    EXPECT_EQ(DateToXml(day), u"2008-11-19"_s);
    EXPECT_EQ(DateToXml(QDate()), QString());
    // The year is padded to four digits, so year 5 becomes "0005".
    EXPECT_EQ(DateToXml(QDate(5, 1, 2)), u"0005-01-02"_s);
    // The digits after the point are the count of milliseconds, padded to two places and growing
    // to three from 100 on: 5 gives ".05", 50 gives ".50" and 500 gives ".500".
    const struct {
        int ms;
        const char* text;
    } cases[] = {{0, "2008-11-19T10:20:30.00"},
                 {5, "2008-11-19T10:20:30.05"},
                 {50, "2008-11-19T10:20:30.50"},
                 {500, "2008-11-19T10:20:30.500"},
                 {999, "2008-11-19T10:20:30.999"}};
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeToXml(QDateTime(day, QTime(10, 20, 30, c.ms))), QString::fromLatin1(c.text)) << c.ms;
    EXPECT_EQ(DateTimeToXml(QDateTime()), QString());
    EXPECT_EQ(BoolToXml(true), u"true"_s);
    EXPECT_EQ(BoolToXml(false), u"false"_s);
}

// The forms of dates and times as QString::arg pads their numbers: the
// reference for the digits the routines write.
QString ArgDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    // The width is a minimum, so a year such as 10000 keeps its five digits. Plain %1 places,
    // unlike %L1, do not follow the default locale, which lets this serve as the reference under
    // both.
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString ArgDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid() || !dateTime.date().isValid())
        return {};
    const QTime t = dateTime.time();
    // The width of the last place depends on the value: 99 stays "99" and 100 becomes "100".
    return ArgDate(dateTime.date()) + u"T%1:%2:%3.%4"_s.arg(t.hour(), 2, 10, QLatin1Char('0'))
                                          .arg(t.minute(), 2, 10, QLatin1Char('0'))
                                          .arg(t.second(), 2, 10, QLatin1Char('0'))
                                          .arg(t.msec(), t.msec() >= 100 ? 3 : 2, 10, QLatin1Char('0'));
}

// Dates and times written by their digits give the texts of the formatted
// form in either locale: years of one to four digits and beyond, the
// milliseconds with two digits and with three, midnight, the invalid date.
TEST_P(XmlValues, DatesByDigitsAreThoseOfTheFormattedForm)
{
    TLocaleScope locale(GetParam());
    const QDate dates[] = {QDate(1, 1, 1),      QDate(5, 1, 2),      QDate(99, 12, 31),   QDate(999, 6, 15),
                           QDate(1000, 1, 1),   QDate(1899, 12, 30), QDate(1970, 1, 1),   QDate(2000, 2, 29),
                           QDate(2008, 11, 19), QDate(2026, 12, 31), QDate(9999, 12, 31), QDate(10000, 1, 1),
                           QDate(123456, 7, 8), QDate(-44, 3, 15),   QDate(-1, 12, 31),   QDate()};
    // The milliseconds 99 and 100 stand on both sides of the change from two digits to three.
    const QTime times[] = {QTime(0, 0),           QTime(23, 59, 59, 999), QTime(10, 20, 30, 5),
                           QTime(10, 20, 30, 99), QTime(10, 20, 30, 100), QTime(1, 2, 3, 50),
                           QTime(12, 0, 0, 500)};
    for (const QDate& date : dates) {
        EXPECT_EQ(DateToXml(date), ArgDate(date)) << date.toString(Qt::ISODate).toStdString();
        // MidnightToXml gets a date alone and must write what the full routine writes for 00:00.
        // An invalid date gives an empty text in both.
        EXPECT_EQ(MidnightToXml(date),
                  ArgDateTime(date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC) : QDateTime()))
            << date.toString(Qt::ISODate).toStdString();
        for (const QTime& time : times) {
            // In UTC every time of day exists on every date, whereas a local time may fall into a
            // daylight-saving gap and come back changed.
            const QDateTime dateTime(date, time, Qt::UTC);
            EXPECT_EQ(DateTimeToXml(dateTime), ArgDateTime(dateTime))
                << date.toString(Qt::ISODate).toStdString() << ' ' << time.msec();
        }
    }
    // Two literal texts tie the forms down independently of ArgDate and ArgDateTime.
    EXPECT_EQ(MidnightToXml(QDate(2008, 11, 19)), u"2008-11-19T00:00:00.00"_s);
    EXPECT_EQ(DateTimeToXml(QDateTime(QDate(5, 1, 2), QTime(1, 2, 3, 123), Qt::UTC)), u"0005-01-02T01:02:03.123"_s);
}

// The kept bytes are those of FloatToXml's text for every value: the
// rounding halves, both zeros and values rounding to zero, the edge of
// exact hundredths and the longest texts beyond it, and thousands of
// amounts meeting in the same places of the store; an infinite or undefined
// value raises the conversion's error.
TEST(XmlValueFormats, KeptNumberBytesAreThoseOfTheConversion)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.005,
                                  -0.005,
                                  -0.004,
                                  0.0049999,
                                  1.005,
                                  2.675,
                                  -2.675,
                                  0.125,
                                  -0.125,
                                  0.135,
                                  19.0,
                                  0.19,
                                  1234.565,
                                  1e15,
                                  -1e15,
                                  1e15 - 0.005,
                                  999999999999999.99,
                                  123456789.995,
                                  DBL_MIN,
                                  -DBL_MIN,
                                  DBL_TRUE_MIN,
                                  DBL_MAX,
                                  -DBL_MAX};
    for (int i = 0; i < 6000; ++i)
        values.push_back((i % 2 ? -1 : 1) * (i * 0.37 + i % 7 * 0.001));
    TXmlNumberBytes bytes;
    const auto check = [&bytes](double v) {
        // FloatToXml is called afresh for each check, so the expectation does not come from the
        // store under test.
        const QByteArray expected = FloatToXml(v).toUtf8();
        EXPECT_EQ(bytes.Bytes(v).toByteArray(), expected) << v;
    };
    for (double v : values)
        check(v);
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        check(*it);
    for (size_t i = 0; i < values.size(); ++i) {
        check(values[i]);
        check(values[values.size() - 1 - i]);
    }
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        // The expected message is taken from FloatToXml for the same value; if that did not throw,
        // the text stays empty and the assertion after it ends the test.
        QString expected;
        try {
            (void)FloatToXml(v);
        } catch (const EConvertError& e) {
            expected = e.message();
        }
        ASSERT_FALSE(expected.isEmpty());
        // The second round shows that the error is raised again and that no bytes were kept from
        // the first.
        for (int round = 0; round < 2; ++round) {
            try {
                (void)bytes.Bytes(v);
                ADD_FAILURE() << v;
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.message(), expected);
            }
        }
    }
}

TEST(XmlValueFormats, DatesAndTimesAreReadInEitherForm)
{
    const QDate day(2008, 11, 19);
    // Reading drops the fraction of a second, so ".05" and ".500" both give 10:20:30. A date alone
    // is midnight, and XmlToDate ignores a valid time of day.
    const struct {
        const char* text;
        QDate date;
        QDateTime dateTime;
    } cases[] = {
        {"2008-11-19", day, QDateTime(day, QTime(0, 0))},
        {"2008-11-19T10:20:30.05", day, QDateTime(day, QTime(10, 20, 30))},
        {"2008-11-19T10:20:30", day, QDateTime(day, QTime(10, 20, 30))},
        {" 2008-11-19T10:20:30.500 ", day, QDateTime(day, QTime(10, 20, 30))},
        {"", QDate(), QDateTime()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlToDate(QString::fromLatin1(c.text), u"D"_s), c.date) << c.text;
        EXPECT_EQ(XmlToDateTime(QString::fromLatin1(c.text), u"D"_s), c.dateTime) << c.text;
    }
    // An offset keeps the written date and gives the same instant in local time.
    const QString withOffset = u"2008-11-19T23:30:00+01:00"_s;
    // 23:30 at +01:00 is 22:30 UTC. On a machine two hours ahead of UTC that is 00:30 on the 20th,
    // yet XmlToDate must still give the 19th as written.
    EXPECT_EQ(XmlToDate(withOffset, u"D"_s), day);
    EXPECT_EQ(XmlToDateTime(withOffset, u"D"_s), QDateTime(day, QTime(23, 30), Qt::OffsetFromUTC, 3600).toLocalTime());
    // XmlToDate refuses hour 25 although it returns no time: the whole text has to be valid.
    for (const char* text : {"19.11.2008", "2008-02-30", "2008-11-19T25:00:00", "2008-11", "zítra"}) {
        const QString t = QString::fromUtf8(text);
        try {
            XmlToDate(t, u"Payment/DueDate"_s);
            ADD_FAILURE() << text;
        } catch (const EXmlValueError& e) {
            EXPECT_EQ(e.message(), u"Prvek Payment/DueDate obsahuje hodnotu '%1', která není datum."_s.arg(t));
        }
        try {
            XmlToDateTime(t, u"Issue/IssueDate"_s);
            ADD_FAILURE() << text;
        } catch (const EXmlValueError& e) {
            EXPECT_EQ(e.message(), u"Prvek Issue/IssueDate obsahuje hodnotu '%1', která není datum a čas."_s.arg(t));
        }
    }
}

TEST(XmlValueFormats, PaymentLettersAndWordsBothWays)
{
    const std::pair<const char*, const char*> table[] = {
        {"H", "Cash"},        {"D", "CashOnDelivery"}, {"B", "BankTransfer"},
        {"O", "DownPayment"}, {"P", "PostTransfer"},   {"N", "NonSpecific"},
        {"K", "CreditCard"},  {"J", "Other"},          {"Z", "Inclusion"},
    };
    for (const auto& [letter, word] : table) {
        EXPECT_EQ(PaymentTypeToXml(QString::fromLatin1(letter)), QString::fromLatin1(word));
        EXPECT_EQ(XmlToPaymentType(QString::fromLatin1(word)), QString::fromLatin1(letter));
    }
    // An unknown letter writes "NonSpecific"; an unknown word reads "N".
    EXPECT_EQ(PaymentTypeToXml(u"X"_s), u"NonSpecific"_s);
    EXPECT_EQ(PaymentTypeToXml(QString()), u"NonSpecific"_s);
    EXPECT_EQ(XmlToPaymentType(u"Barter"_s), u"N"_s);
    // Words are matched by exact case, so "cash" counts as unknown.
    EXPECT_EQ(XmlToPaymentType(u"cash"_s), u"N"_s);
}

TEST(XmlValueFormats, CaptionAndTaxVoucherPerDocumentType)
{
    // The flag does not follow from the caption: "J" has "daňový doklad" in its caption and still
    // gives "false". An unknown type gets an empty caption and "false".
    const struct {
        const char* type;
        const char* caption;
        const char* taxVoucher;
    } cases[] = {
        {"F", "FAKTURA - daňový doklad", "true"}, {"Z", "ZÁLOHOVÁ FAKTURA", "false"},
        {"P", "PROFORMA FAKTURA", "false"},       {"D", "DOBROPIS - daňový doklad", "true"},
        {"J", "JCD - daňový doklad", "false"},    {"X", "", "false"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InvoiceCaption(QString::fromLatin1(c.type)), QString::fromUtf8(c.caption)) << c.type;
        EXPECT_EQ(InvoiceTaxVoucher(QString::fromLatin1(c.type)), QString::fromLatin1(c.taxVoucher)) << c.type;
    }
    EXPECT_EQ(VatSourceToXml(true), u"NetPayment"_s);
    EXPECT_EQ(VatSourceToXml(false), u"TaxableValue"_s);
}

TEST(XmlValueFormats, VatRowsAreGroupedByRate)
{
    // The limits are fixed here: from 10 up a rate is Basic, above 0 and below 10 it is Reduced,
    // and 0 or less is Zero.
    const std::pair<double, TVatGroup> cases[] = {
        {19, TVatGroup::Basic},     {10, TVatGroup::Basic}, {9.99, TVatGroup::Reduced}, {5, TVatGroup::Reduced},
        {0.01, TVatGroup::Reduced}, {0, TVatGroup::Zero},   {-1, TVatGroup::Zero},
    };
    for (const auto& [rate, group] : cases)
        EXPECT_EQ(VatGroupOfRate(rate), group) << rate;
}

TEST(XmlValueFormats, TrimmingTakesOnlyXmlWhiteSpace)
{
    EXPECT_EQ(XmlTrim(u" \t\r\n a b \n"_s), u"a b"_s);
    // A no-break space is text.
    EXPECT_EQ(XmlTrim(u"\u00A0a"_s), u"\u00A0a"_s);
    // Reading trims the text, writing leaves it as it is.
    EXPECT_EQ(XmlToStr(u"  Šroub  "_s), u"Šroub"_s);
    EXPECT_EQ(StrToXml(u" x "_s), u" x "_s);
}

}  // namespace
