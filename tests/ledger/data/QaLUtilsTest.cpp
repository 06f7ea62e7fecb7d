#include "data/DataModLsys.h"
#include "foundation/FErrors.h"
#include "ledger/data/QaLUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::ledger;
using namespace Qt::Literals::StringLiterals;

namespace {

struct TextCase {
    const char* input;
    bool valid;
};

}  // namespace

// Identification numbers of real registered firms and near misses.
TEST(LedgerIco, ChecksTheModulo11Digit)
{
    const TextCase cases[] = {
        {"00006947", true},   // check digit 7
        {"6947", true},       // padded with zeros to 8 digits
        {"27082440", true},   // 11 − sum mod 11 is 10: the check digit is 0
        {"25596641", true},   // sum mod 11 is 0: the check digit is 1
        {"45274649", true},
        {" 45274649 ", true},
        {"45274648", false},
        {"27082441", false},
        {"12345678", false},
        {"123456789", false},  // nine digits
        {"4527464a", false},
        {"", false},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(IsValidIco(QString::fromUtf8(c.input)), c.valid) << c.input;
}

TEST(LedgerBankAccount, ChecksPrefixAndNumberByModulo11)
{
    const TextCase cases[] = {
        {"19-2000145399", true},
        {"2000145399", true},
        {"000019-2000145399", true},
        {"19-2000145398", false},  // number fails
        {"1-2000145399", false},   // prefix fails
        {"1", false},              // a number has at least two digits
        {"12345678901", false},    // eleven digits
        {"19-20001453x9", false},
        {"", false},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(IsValidBankAccount(QString::fromUtf8(c.input)), c.valid) << c.input;
}

TEST(LedgerBankAccount, NormalisesAndDenormalises)
{
    EXPECT_EQ(NormalizeBankAccountNumber(u"19-2000145399"_s), u"000019-2000145399"_s);
    EXPECT_EQ(NormalizeBankAccountNumber(u"2000145399"_s), u"000000-2000145399"_s);
    EXPECT_EQ(NormalizeBankAccountNumber(u"123"_s), u"000000-0000000123"_s);
    // A "-" among the last four characters is no prefix separator.
    EXPECT_EQ(NormalizeBankAccountNumber(u"20001453-99"_s), u"000000-2000145399"_s);
    EXPECT_EQ(DenormalizeBankAccountNumber(u"0000192000145399"_s), u"19-2000145399"_s);
    EXPECT_EQ(DenormalizeBankAccountNumber(u"000019-2000145399"_s), u"19-2000145399"_s);
    EXPECT_EQ(DenormalizeBankAccountNumber(u"0000000000000123"_s), u"123"_s);
    EXPECT_EQ(AboAccountToStandard(u"ABCDEFGHIJKLMNOP"_s), u"KLMNOPEFGHIDJBCA"_s);
    EXPECT_EQ(AboAccountToStandard(u"ABCDEFGHIJKLMNO"_s), QString());
}

TEST(LedgerCsv, QuotedCommasDoNotSplitFields)
{
    const QString line = u"2,\"Novák, s.r.o.\",1234.50,\"1,5\",„Text”"_s;
    EXPECT_EQ(CsvField(line, 1), u"2"_s);
    EXPECT_EQ(CsvField(line, 2), u"Novák, s.r.o."_s);
    EXPECT_EQ(CsvField(line, 3), u"1234.50"_s);
    EXPECT_EQ(CsvField(line, 5), u"„Text"_s);
    EXPECT_EQ(CsvField(line, 6), QString());
    EXPECT_EQ(CsvField(line, 0), QString());
    EXPECT_DOUBLE_EQ(CsvFloat(line, 3), 1234.5);
    EXPECT_DOUBLE_EQ(CsvFloat(line, 4), 1.5);
    EXPECT_DOUBLE_EQ(CsvFloat(line, 2), 0.0);
    // Unquoted lines split at every comma.
    EXPECT_EQ(CsvField(u"a,b,,d"_s, 3), QString());
    EXPECT_EQ(CsvField(u"a,b,,d"_s, 4), u"d"_s);
}

TEST(LedgerTexts, CodesAndNames)
{
    EXPECT_EQ(ZpusobUctovaniText(u"A"_s), u"Automaticky"_s);
    EXPECT_EQ(ZpusobUctovaniText(u"S"_s), u"V položkách souhrnného dokladu"_s);
    EXPECT_EQ(ZpusobUctovaniText(u"X"_s), QString());
    EXPECT_EQ(SloupecTypText(u"OV"_s), u"Ostatní výdaje"_s);
    EXPECT_EQ(SloupecTypText(u"Z"_s), QString());
    EXPECT_EQ(FormatNazevInformativni(u"Alfa s.r.o."_s, u"Novák"_s, u"Brno"_s), u"Alfa s.r.o./ Brno"_s);
    EXPECT_EQ(FormatNazevInformativni(QString(), u"Novák"_s, QString()), u"Novák"_s);
    EXPECT_EQ(FormatKurzJednotka(1), QString());
    EXPECT_EQ(FormatKurzJednotka(100), u"/100"_s);
    EXPECT_EQ(NazevPlneni(u"P"_s, true, true), u"Pořízení z EU"_s);
    EXPECT_EQ(NazevPlneni(u"U"_s, false, true), u"Vývoz mimo EU"_s);
    EXPECT_EQ(NazevPlneni(u"U"_s, false, false), u"Prodej tuzemsko"_s);
    EXPECT_EQ(EscapeLineBreaks(u"a\r\nb"_s), u"a"_s + QChar(0xFF) + u"#b"_s);
    EXPECT_TRUE(NewGuidString().startsWith(u'{'));
    EXPECT_EQ(NewGuidString().size(), 38);
}

TEST(LedgerAmounts, ParsesAndCompares)
{
    EXPECT_TRUE(ParseAmountToVariant(u"  "_s).isNull());
    EXPECT_DOUBLE_EQ(ParseAmountToVariant(u"12,345"_s).toDouble(), 12.35);
    EXPECT_DOUBLE_EQ(ParseAmountToVariant(u"1 000.5"_s).toDouble(), 1000.5);
    try {
        ParseAmountToVariant(u"12x"_s);
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), u"'12x' není platná číselná hodnota"_s);
    }
    EXPECT_TRUE(AmountsDifferByOneOrMore(10.0, 11.0));
    EXPECT_FALSE(AmountsDifferByOneOrMore(10.0, 10.994));
    EXPECT_TRUE(AmountsDifferByOneOrMore(10.0, 10.995));  // 11.00 in hundredths
    EXPECT_TRUE(AmountsDifferByOneOrMore(-5.0, -6.0));
    QStringList list{u"první"_s, u"druhá"_s}, target;
    AppendPrefixedMessages(list, u"Doklad"_s, u"P0001"_s, target);
    AppendPrefixedMessages(target, u"Kontrola"_s, QString(), list);
    EXPECT_EQ(list, (QStringList{u"Kontrola: Doklad(P0001): první"_s, u"Kontrola: Doklad(P0001): druhá"_s}));
    EXPECT_TRUE(target.isEmpty());
}

TEST(LedgerFiles, NumberedFileNameTakesTheFirstFreeNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = NumberedFileName(dir.path(), u"Výkaz"_s, u".pdf"_s);
    EXPECT_EQ(first, dir.path() + u"/Výkaz(1).pdf"_s);
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(NumberedFileName(dir.path(), u"Výkaz"_s, u".pdf"_s), dir.path() + u"/Výkaz(2).pdf"_s);
}
