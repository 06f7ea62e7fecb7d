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
        {"00006947", true},  // check digit 7
        {"6947", true},      // padded with zeros to 8 digits
        {"27082440", true},  // 11 − sum mod 11 is 10: the check digit is 0
        {"25596641", true},  // sum mod 11 is 0: the check digit is 1
        {"45274649", true},  {" 45274649 ", true}, {"45274648", false},
        {"27082441", false}, {"12345678", false},  {"123456789", false},  // nine digits
        {"4527464a", false}, {"", false},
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

// Prefixes of 0 to 6 digits and numbers of 2 to 10 digits, with and
// without their dash and bank code: normalised (split at the dash wherever
// it stands), shown, and the shown form normalised back to the same
// account.
TEST(LedgerBankAccount, NormalisesAndShowsEveryLength)
{
    const struct {
        const char16_t* Account;
        const char16_t* Normalized;
        const char16_t* Shown;
    } cases[] = {
        {u"19-19", u"000019-0000000019", u"19-0000000019"},
        {u"123-123", u"000123-0000000123", u"123-0000000123"},
        {u"19", u"000000-0000000019", u"19"},
        {u"-19", u"000000-0000000019", u"19"},
        {u"0-369", u"000000-0000000369", u"369"},
        {u"369-3113", u"000369-0000003113", u"369-0000003113"},
        {u"3113-71845", u"003113-0000071845", u"3113-0000071845"},
        {u"71845-264866", u"071845-0000264866", u"71845-0000264866"},
        {u"264866-3070258", u"264866-0003070258", u"264866-0003070258"},
        {u"19-23025411", u"000019-0023025411", u"19-0023025411"},
        {u"369-649832418", u"000369-0649832418", u"369-0649832418"},
        {u"264866-9407570735", u"264866-9407570735", u"264866-9407570735"},
        {u"9407570735", u"000000-9407570735", u"9407570735"},
        {u"19-2000145399/0800", u"000019-2000145399", u"19-2000145399"},
        {u"19 - 19 / 0100", u"000019-0000000019", u"19-0000000019"},
        {u"0000190000000019", u"000019-0000000019", u"19-0000000019"},
        {u"000019-0000000019", u"000019-0000000019", u"19-0000000019"},
    };
    for (const auto& c : cases) {
        const QString account = QString::fromUtf16(c.Account);
        SCOPED_TRACE(account.toStdString());
        const QString normalized = NormalizeBankAccountNumber(account);
        EXPECT_EQ(normalized, QString::fromUtf16(c.Normalized));
        const QString shown = DenormalizeBankAccountNumber(normalized);
        EXPECT_EQ(shown, QString::fromUtf16(c.Shown));
        EXPECT_EQ(NormalizeBankAccountNumber(shown), normalized);
        // The 16 digits the statement readers compare show the same.
        if (normalized.size() == 17) {
            EXPECT_EQ(DenormalizeBankAccountNumber(QString(normalized).remove(u'-')), shown);
        }
    }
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
    EXPECT_TRUE(NewGuidString().startsWith(u'{'));
    EXPECT_EQ(NewGuidString().size(), 38);
}

TEST(LedgerTexts, LineBreaksEscapeToTheDotAboveAndBothMarksReadBack)
{
    // The dot above is the byte 255 of the exchange files' code page; the
    // y with diaeresis that earlier texts hold is read as well.
    EXPECT_EQ(EscapeLineBreaks(u"a\r\nb\r\n"_s), u"a\u02D9#b\u02D9#"_s);
    EXPECT_EQ(UnescapeLineBreaks(u"a\u02D9#b\u00FF#c"_s), u"a\r\nb\r\nc"_s);
    EXPECT_EQ(UnescapeLineBreaks(EscapeLineBreaks(u"x\r\ny"_s)), u"x\r\ny"_s);
    // A mark without "#" and a lone LF stay as they are.
    EXPECT_EQ(UnescapeLineBreaks(u"\u02D9a\u00FF"_s), u"\u02D9a\u00FF"_s);
    EXPECT_EQ(EscapeLineBreaks(u"a\nb"_s), u"a\nb"_s);
}

TEST(LedgerTexts, NestedSectionsShareOneContainer)
{
    const QString first = AddNestedSection(QString(), u"{A}"_s, u"[FormHead]\r\nDefID=x\r\n"_s);
    EXPECT_EQ(first, u"[NestedSections]\r\n[{A}]\r\n[FormHead]\r\nDefID=x\r\n[/{A}]\r\n[/NestedSections]"_s);
    // The second section goes inside the same container: the old closing
    // line is dropped and one closes the whole.
    const QString both = AddNestedSection(first, u"{B}"_s, u"R=1\r\n"_s);
    EXPECT_EQ(both,
              u"[NestedSections]\r\n[{A}]\r\n[FormHead]\r\nDefID=x\r\n[/{A}]\r\n"
              u"[{B}]\r\nR=1\r\n[/{B}]\r\n[/NestedSections]"_s);
    EXPECT_EQ(both.count(u"[/NestedSections]"_s), 1);
    // An empty key (no GUID could be made) still gives a section.
    EXPECT_EQ(AddNestedSection(QString(), QString(), u"v\r\n"_s),
              u"[NestedSections]\r\n[]\r\nv\r\n[/]\r\n[/NestedSections]"_s);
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
