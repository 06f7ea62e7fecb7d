/*
 * Checks the calculator in four parts: the arithmetic evaluator with its loose number reader, the
 * number formatting, the VAT grid and the adding-machine tape. The evaluator and grid figures come
 * from tables of cases, while the tape is driven by a sequence of key calls whose order decides
 * each sign and sum. Tests whose expected texts depend on the Czech locale, or which install
 * company VAT providers, run on the fixture, because the locale and both providers are shared by
 * the whole process and have to be put back afterwards.
 */
#include "framework/QKalkExpr.h"
#include "framework/QKalkTape.h"
#include "framework/QKalkVat.h"

#include "data/DataModUtils.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// Czech number display for the length of one test.
class CalculatorNumbers : public ::testing::Test {
protected:
    // The default locale is process-wide, so it is set before the test body formats anything.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic)); }
    void TearDown() override
    {
        QLocale::setDefault(m_previous);
        // Cleared here and not in the test bodies, so a provider is removed even when a body ends
        // early on a failure.
        data::SetFirmaVatFlagsProvider(nullptr);
        SetFirmaVatPlacesProvider(nullptr);
    }

private:
    // Default-constructed together with the fixture, before SetUp runs, so it holds the locale
    // that was the default until then.
    QLocale m_previous;
};

// --- arithmetic ------------------------------------------------------------------------------

struct ExprCase {
    const char* Text;
    bool Ok;
    // Compared only when Ok is true; Error is compared only when it is false.
    double Value;
    const char* Error;
};

TEST(EvaluateArithmetic, ComputesOrRefusesWithTheReason)
{
    // Equal operators group from the left: 10-4-3 is 3, not 9, and 100/8/5 is 2.5, not 62.5.
    // Positions in the messages count characters from 1, so the second comma of "1,5,5" is
    // reported at 4.
    const ExprCase cases[] = {
        {"2*(3+4)", true, 14, ""},
        {"1,5+1.5", true, 3, ""},
        {"2+3*4", true, 14, ""},
        {"(2+3)*4", true, 20, ""},
        {"10-4-3", true, 3, ""},
        {"100/8/5", true, 2.5, ""},
        {"-5+2", true, -3, ""},
        {"-(2+3)*-2", true, 10, ""},
        {"--4", true, 4, ""},
        {"+7", true, 7, ""},
        {" 1 234,50 + 0,5 ", true, 1235, ""},
        {"3 * ( 2 )", true, 6, ""},
        {",5*4", true, 2, ""},
        {"1/0", false, 0, "dělení nulou"},
        {"5/(3-3)", false, 0, "dělení nulou"},
        {"", false, 0, "prázdný výraz"},
        {"   ", false, 0, "prázdný výraz"},
        {"2+", false, 0, "neočekávaný konec výrazu"},
        {"(2+3", false, 0, "chybí pravá závorka"},
        {"2)", false, 0, "neočekávaný znak \u201E)\u201C na pozici 2"},
        {"abc", false, 0, "neočekávaný znak \u201Ea\u201C na pozici 1"},
        {"1,5,5", false, 0, "neočekávaný znak \u201E,\u201C na pozici 4"},
        {"2^3", false, 0, "neočekávaný znak \u201E^\u201C na pozici 2"},
        {"1e3", false, 0, "neočekávaný znak \u201Ee\u201C na pozici 2"},
        {"system(1)", false, 0, "neočekávaný znak \u201Es\u201C na pozici 1"},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TExprResult r = EvaluateArithmetic(QString::fromUtf8(c.Text));
        EXPECT_EQ(r.Ok, c.Ok);
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(r.Value, c.Value);
        } else {
            EXPECT_EQ(r.Error, QString::fromUtf8(c.Error));
        }
    }
}

TEST(EvaluateArithmetic, RefusesNestingThatWouldExhaustTheStack)
{
    // The parser has to give up on depth by itself; a missing bracket would be reported with
    // another message.
    const TExprResult r = EvaluateArithmetic(QString(100000, QLatin1Char('(')) + QStringLiteral("1"));
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, QStringLiteral("výraz je příliš složitý"));
}

TEST(EvaluateArithmetic, ResultOutsideTheRangeIsRefused)
{
    // Each factor has 301 digits, about 1e301, and still fits a double. Only the product, about
    // 1e602, overflows, so the refusal concerns the result and not the reading of a number.
    const QString huge = QStringLiteral("9") + QString(300, QLatin1Char('9'));
    const TExprResult r = EvaluateArithmetic(huge + QStringLiteral("*") + huge);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, QStringLiteral("výsledek je mimo rozsah"));
}

TEST(StrToFloatLoose, EitherSeparatorBlanksAndUnreadableText)
{
    bool ok = false;
    EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("1,25"), &ok), 1.25);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("1.25")), 1.25);
    EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("1\u00A0234,50")), 1234.5);
    // An expression is not evaluated here. The result is 0 with ok set to false, so a caller needs
    // ok to tell unreadable text from a real zero.
    EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("2*3"), &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(StrToFloatLoose(QString(), &ok), 0);
    EXPECT_FALSE(ok);
}

TEST_F(CalculatorNumbers, AmountsShowWithCzechGroupsAndComma)
{
    EXPECT_EQ(FormatAmountN(1000), QStringLiteral("1\u00A0000,00"));
    EXPECT_EQ(FormatAmountN(-1234.5), QStringLiteral("-1\u00A0234,50"));
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(FormatAmountN(-0.001), QStringLiteral("0,00"));
    // This form has no group separator and no padding zeros, but still uses the decimal comma.
    EXPECT_EQ(CalcFloatToStr(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(CalcFloatToStr(14), QStringLiteral("14"));
}

// --- VAT page arithmetic --------------------------------------------------------------------------

struct VatCase {
    int Row;
    double Amount;
    double Base, Vat, Total;
};

TEST_F(CalculatorNumbers, VatRowsComputeBaseVatAndTotalAsTheirRoundingSays)
{
    TKalkVat vat;
    vat.SetRates(5, 19);
    // Rows 1 to 4 use the first rate and 5 to 8 the second; odd rows start from the base, even
    // rows from the total. The first two rows of each rate round by the company, the other two to
    // hundredths. For 1234 in row 6, 1234 × 0.1597 = 197.0698 goes up to 197.1 and leaves a base
    // of 1036.9. Rows 0 and 9 lie outside the grid and give zeros.
    const VatCase cases[] = {
        // The documented case: 19 % of 1000 from the base and from the total
        // (the coefficient 19/119 taken to four places, 0,1597).
        {7, 1000, 1000, 190, 1190},
        {8, 1000, 840.30, 159.70, 1000},
        // Rounded by the company (no company: up to tenths).
        {5, 1234, 1234, 234.5, 1468.5},
        {6, 1234, 1036.9, 197.1, 1234},
        {7, 1234, 1234, 234.46, 1468.46},
        {8, 1234, 1036.93, 197.07, 1234},
        {1, 1234, 1234, 61.7, 1295.7},
        {2, 1234, 1175.2, 58.8, 1234},
        {3, 1234, 1234, 61.70, 1295.70},
        {4, 1234, 1175.26, 58.74, 1234},
        {0, 1234, 0, 0, 0},
        {9, 1234, 0, 0, 0},
    };
    for (const VatCase& c : cases) {
        SCOPED_TRACE(c.Row);
        const TVatRowValues v = vat.RowValues(c.Row, c.Amount);
        EXPECT_NEAR(v.Base, c.Base, 1e-9);
        EXPECT_NEAR(v.Vat, c.Vat, 1e-9);
        EXPECT_NEAR(v.Total, c.Total, 1e-9);
        // CellValue has to agree with RowValues: columns 1 to 3 are base, VAT and total, and
        // column 0 gives 0.
        EXPECT_NEAR(vat.CellValue(1, c.Row, c.Amount), c.Base, 1e-9);
        EXPECT_NEAR(vat.CellValue(2, c.Row, c.Amount), c.Vat, 1e-9);
        EXPECT_NEAR(vat.CellValue(3, c.Row, c.Amount), c.Total, 1e-9);
        EXPECT_EQ(vat.CellValue(0, c.Row, c.Amount), 0);
    }
}

TEST_F(CalculatorNumbers, CompanyRowsFollowTheCompanyPlacesAndSlovakRule)
{
    TKalkVat vat;
    vat.SetRates(5, 19);
    // 1234,4 × 0,19 = 234,536: up to tenths by default...
    EXPECT_NEAR(vat.RowValues(5, 1234.4).Vat, 234.6, 1e-9);
    // ...the company's own places when it has them...
    SetFirmaVatPlacesProvider([] { return -1; });
    // With -1 the same 234.536 is rounded to the nearest tenth, 234.5, instead of up to 234.6.
    EXPECT_NEAR(vat.RowValues(5, 1234.4).Vat, 234.5, 1e-9);
    // Removed first, so that the next figure can come only from the Slovak flag.
    SetFirmaVatPlacesProvider(nullptr);
    // ...and to tenths under the Slovak rule.
    data::SetFirmaVatFlagsProvider([] {
        data::TFirmaVatFlags f;
        f.DPHSlovensko = true;
        return f;
    });
    EXPECT_NEAR(vat.RowValues(5, 1234.4).Vat, 234.5, 1e-9);
    // The hundredths rows never follow the company.
    EXPECT_NEAR(vat.RowValues(7, 1234.4).Vat, 234.54, 1e-9);
}

TEST_F(CalculatorNumbers, RowLabelsUseMarksOrTheRates)
{
    TKalkVat vat;
    vat.SetRates(5, 19, QStringLiteral("S"), QStringLiteral("Z"));
    EXPECT_EQ(vat.RowLabel(1), QStringLiteral("S zaokr. ze základu"));
    EXPECT_EQ(vat.RowLabel(2), QStringLiteral("S zaokr. z celkové částky"));
    EXPECT_EQ(vat.RowLabel(3), QStringLiteral("S ze základu"));
    EXPECT_EQ(vat.RowLabel(8), QStringLiteral("Z z celkové částky"));
    // Setting the rates without marks drops the earlier marks, and the labels fall back to the
    // percentages.
    vat.SetRates(5, 19);
    EXPECT_EQ(vat.RowLabel(1), QStringLiteral("5% zaokr. ze základu"));
    EXPECT_EQ(vat.RowLabel(7), QStringLiteral("19% ze základu"));
    vat.SetRates(9.5, 19);
    EXPECT_EQ(vat.RowLabel(4), QStringLiteral("9,5% z celkové částky"));
    EXPECT_EQ(TKalkVat::HeadingText(0), QStringLiteral("Sazba"));
    EXPECT_EQ(TKalkVat::HeadingText(3), QStringLiteral("Celkem"));
}

TEST(KalkVat, InitialRowAndSlovakGrid)
{
    TKalkVat vat;
    EXPECT_EQ(vat.LastRow(), 8);
    // The first argument picks the reduced rate, the second the company rounding, the third the
    // total as the start. So false, true, true gives 4 + 2 = 6.
    EXPECT_EQ(vat.InitialRow(false, true, true), 6);
    EXPECT_EQ(vat.InitialRow(false, false, true), 8);
    EXPECT_EQ(vat.InitialRow(true, true, true), 2);
    EXPECT_EQ(vat.InitialRow(true, false, false), 3);
    vat.SetSlovakMode(true);
    EXPECT_EQ(vat.LastRow(), 4);
    // Only the rounded rows remain in this grid, so a false second argument still lands on row 2
    // or 4.
    EXPECT_EQ(vat.InitialRow(true, false, true), 2);
    EXPECT_EQ(vat.InitialRow(false, false, true), 4);
    EXPECT_TRUE(vat.IsReducedRow(2));
    EXPECT_FALSE(vat.IsReducedRow(3));
    EXPECT_EQ(vat.RowLabel(3), QStringLiteral("19% zaokr. ze základu"));
    // A row past the last one has an empty label.
    EXPECT_EQ(vat.RowLabel(5), QString());
}

// --- adding machine ----------------------------------------------------------------------------

TEST_F(CalculatorNumbers, TapeAddsWithTheSignOfThePreviousKey)
{
    TKalkTape tape;
    tape.Add(100);
    // A key applies the sign left by the key before it: 30 is added after the plus, giving 130,
    // and the minus pressed now takes effect on the 20, giving 110.
    tape.Subtract(30);
    tape.OtherKey();  // the next amount is typed
    EXPECT_DOUBLE_EQ(tape.Total(20), 110);
    const QStringList expected = {
        QStringLiteral("+              100,00"), QStringLiteral("+               30,00"),
        QStringLiteral("-               20,00"), QString(21, QLatin1Char('-')),
        QStringLiteral("               110,00"), QString(),
    };
    EXPECT_EQ(tape.Lines(), expected);
    // Amount lines are as wide as the dashed line under them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tape.Lines().at(i).size(), 21);
    EXPECT_TRUE(tape.TotalShown());
}

TEST_F(CalculatorNumbers, TotalRightAfterAnOperatorAddsNothingTwice)
{
    TKalkTape tape;
    EXPECT_DOUBLE_EQ(tape.Add(100), 100);
    EXPECT_DOUBLE_EQ(tape.Add(50), 150);
    // The edit shows the running sum 150; the total does not add it again.
    EXPECT_DOUBLE_EQ(tape.Total(150), 150);
    // Two amounts, the dashes, the total and an empty line; no third amount was written.
    EXPECT_EQ(tape.Lines().size(), 5);
}

TEST_F(CalculatorNumbers, NewSumAfterATotalStartsAfreshAndPositive)
{
    TKalkTape tape;
    tape.Add(100);
    tape.Subtract(30);
    tape.OtherKey();
    tape.Total(20);
    // The finished total of 110 is not carried over, and the minus that was pending before it is
    // gone.
    EXPECT_DOUBLE_EQ(tape.Add(50), 50);
    EXPECT_TRUE(tape.Lines().last().startsWith(QLatin1Char('+')));
    tape.OtherKey();
    EXPECT_DOUBLE_EQ(tape.Total(0.125), 50.13);
}

TEST_F(CalculatorNumbers, ClearEmptiesTapeAndSum)
{
    TKalkTape tape;
    // Leaves a minus pending, so Clear has to reset the sign as well as the sum; otherwise the 7
    // below would count as -7.
    tape.Subtract(5);
    tape.Clear();
    EXPECT_TRUE(tape.Lines().isEmpty());
    EXPECT_EQ(tape.Accumulator(), 0);
    EXPECT_EQ(tape.Sign(), 1);
    EXPECT_DOUBLE_EQ(tape.Add(7), 7);
}

}  // namespace
}  // namespace pelorn::shell::test
