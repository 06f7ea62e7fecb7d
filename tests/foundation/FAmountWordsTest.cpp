/*
 * Checks the conversion of amounts into Czech number words, of single groups below a thousand, and
 * the choice of noun form by count. The expected texts show an amount cut into groups of three
 * digits, each group word joined to its noun and the groups parted by spaces. Past twelve digits
 * the amount comes back as plain digits. The tests share no state and need no set order.
 */
#include "foundation/FAmountWords.h"
#include "foundation/FErrors.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pelorn;

namespace {

struct WordsCase {
    double amount;
    const char* words;
};

TEST(AmountToWords, WritesCzechWordsWithFittingNouns)
{
    // Fractions are cut toward zero, so -15.7 gives "minus patnáct" and -0.5 gives "nula" without
    // a sign. Zero groups are left out: 1002000 is 1, 002 and 000, hence "jedenmilión dvatisíce".
    // Gender follows the noun, so 2000 takes "dva" and two milliards take "dvě".
    const WordsCase cases[] = {
        {0, "nula"},
        {0.99, "nula"},
        {-0.5, "nula"},
        {1, "jedna"},
        {2, "dvě"},
        {5, "pět"},
        {21, "dvacetjedna"},
        {22, "dvacetdvě"},
        {31, "třicetjedna"},
        {101, "stojedna"},
        {123, "stodvacettři"},
        {212, "dvěstědvanáct"},
        {1000, "jedentisíc"},
        {1001, "jedentisíc jedna"},
        {2000, "dvatisíce"},
        {5000, "pěttisíc"},
        {12345, "dvanácttisíc třistačtyřicetpět"},
        {22000, "dvacetdvatisíce"},
        {32000, "třicetdvatisíce"},
        {111000, "stojedenácttisíc"},
        {112000, "stodvanácttisíc"},
        {131000, "stotřicetjedentisíc"},
        {1000000, "jedenmilión"},
        {3000000, "třimilióny"},
        {1002000, "jedenmilión dvatisíce"},
        {21000000, "dvacetjedenmilión"},
        {31000000, "třicetjedenmilión"},
        {34000000, "třicetčtyřimilióny"},
        {35000000, "třicetpětmiliónů"},
        {1000000000, "jednamiliarda"},
        {2147483647, "dvěmiliardy stočtyřicetsedmmiliónů čtyřistaosmdesáttřitisíce šestsetčtyřicetsedm"},
        {3000000000.0, "třimiliardy"},
        {51000000000.0, "padesátjednamiliarda"},
        {999999999999.0,
         "devětsetdevadesátdevětmiliard devětsetdevadesátdevětmiliónů devětsetdevadesátdevěttisíc "
         "devětsetdevadesátdevět"},
        {-15.7, "minus patnáct"},
        {-2000001, "minus dvamilióny jedna"},
        {1000000000000.0, "1000000000000"},
        {-1000000000000.0, "-1000000000000"},
    };
    for (const WordsCase& c : cases)
        EXPECT_EQ(AmountToWords(c.amount), QString::fromUtf8(c.words)) << c.amount;
}

TEST(AmountToWords, TakesWholeSixtyFourBitAmounts)
{
    // This amount is 2 to the power of 32, so a cut to 32 bits would give zero. Its groups are 4,
    // 294, 967 and 296.
    EXPECT_EQ(AmountToWords(qint64(4294967296LL)),
              QStringLiteral("čtyřimiliardy dvěstědevadesátčtyřimilióny devětsetšedesátsedmtisíc dvěstědevadesátšest"));
    // The limit is 999999999999; one more already falls back to digits.
    EXPECT_EQ(AmountToWords(MaxAmountInWords + 1), QStringLiteral("1000000000000"));
    // The lowest 64-bit value has no positive counterpart in its type, so negating it would
    // overflow; the digits must come out without that step.
    EXPECT_EQ(AmountToWords(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
}

TEST(NumberBelowThousandToWords, ChoosesOneAndTwoByGender)
{
    EXPECT_EQ(NumberBelowThousandToWords(2, ngMasculine), QStringLiteral("dva"));
    EXPECT_EQ(NumberBelowThousandToWords(2, ngFeminine), QStringLiteral("dvě"));
    EXPECT_EQ(NumberBelowThousandToWords(2, ngNeuter), QStringLiteral("dvě"));
    EXPECT_EQ(NumberBelowThousandToWords(1, ngMasculine), QStringLiteral("jeden"));
    EXPECT_EQ(NumberBelowThousandToWords(1, ngFeminine), QStringLiteral("jedna"));
    // A gender outside the named ones, here 7, still yields the neuter "jedno".
    EXPECT_EQ(NumberBelowThousandToWords(1, 7), QStringLiteral("jedno"));
    EXPECT_EQ(NumberBelowThousandToWords(0, ngMasculine), QString());
    EXPECT_EQ(NumberBelowThousandToWords(999, ngMasculine), QStringLiteral("devětsetdevadesátdevět"));
    // 999 is the last number accepted; 1000 must raise the assertion with exactly this text.
    try {
        NumberBelowThousandToWords(1000, ngMasculine);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("chyba v OdectiMax"));
    }
}

TEST(CzechNumeralForm, DecidesByTheLastTwoDigits)
{
    const QString one = QStringLiteral("soubor"), few = QStringLiteral("soubory"), many = QStringLiteral("souborů");
    const struct {
        // The last two digits decide before the last one: 112 ends in 12 and takes the many form,
        // while 1002 ends in 02 and takes the few form. The sign is ignored, so -3 counts as 3.
        qint64 count;
        const QString& form;
    } cases[] = {
        {0, many},  {1, one},    {2, few},    {4, few},    {5, many},  {11, many},  {12, many},
        {14, many}, {20, many},  {21, one},   {22, few},   {25, many}, {31, one},   {34, few},
        {101, one}, {111, many}, {112, many}, {114, many}, {121, one}, {1002, few}, {-3, few},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CzechNumeralForm(c.count, one, few, many), c.form) << c.count;
}

}  // namespace
