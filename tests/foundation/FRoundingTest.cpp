#include "foundation/FErrors.h"
#include "foundation/FRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace pelorn;

namespace {

struct RoundCase {
    int order;
    double x;
    double expected;
};

// The result must be the double nearest to the decimal result, so the cases
// compare exactly.
void PrintTo(const RoundCase& c, std::ostream* os) { *os << "order " << c.order << ", x " << c.x; }

class RoundExTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundExTest, RoundsToTheDecimalResult)
{
    const RoundCase& c = GetParam();
    EXPECT_EQ(RoundEx(c.order, c.x), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Orders, RoundExTest,
                         ::testing::Values(
                             // Hundredths: binary values a hair below the half still round up.
                             RoundCase{-2, 1.005, 1.01}, RoundCase{-2, 2.675, 2.68}, RoundCase{-2, 0.285, 0.29},
                             RoundCase{-2, -1.005, -1.01}, RoundCase{-2, -2.675, -2.68}, RoundCase{-2, 1.004, 1.0},
                             RoundCase{-2, -1.004, -1.0}, RoundCase{-2, 1234567.895, 1234567.9},
                             RoundCase{-2, 0.0, 0.0},
                             // Tenths.
                             RoundCase{-1, 0.15, 0.2}, RoundCase{-1, 2.25, 2.3}, RoundCase{-1, -2.25, -2.3},
                             RoundCase{-1, 2.24, 2.2}, RoundCase{-1, -0.05, -0.1},
                             // Whole units: halves away from zero.
                             RoundCase{0, 2.5, 3.0}, RoundCase{0, -2.5, -3.0}, RoundCase{0, 2.4999, 2.0},
                             RoundCase{0, -0.5, -1.0}, RoundCase{0, 0.0, 0.0},
                             // Hundreds and six decimals.
                             RoundCase{2, 1250.0, 1300.0}, RoundCase{2, -1250.0, -1300.0},
                             RoundCase{2, 1249.99, 1200.0}, RoundCase{-6, 25.1234565, 25.123457},
                             RoundCase{-6, -25.1234565, -25.123457}, RoundCase{-6, 0.1234564, 0.123456},
                             // Halves of the unit: only the hundredths decide.
                             RoundCase{-5, 12.00, 12.0}, RoundCase{-5, 12.01, 12.0}, RoundCase{-5, 12.24, 12.0},
                             RoundCase{-5, 12.25, 12.5}, RoundCase{-5, 12.49, 12.5}, RoundCase{-5, 12.50, 12.5},
                             RoundCase{-5, 12.51, 12.5}, RoundCase{-5, 12.74, 12.5}, RoundCase{-5, 12.75, 13.0},
                             RoundCase{-5, 12.99, 13.0}, RoundCase{-5, -12.26, -12.5}, RoundCase{-5, -12.75, -13.0},
                             RoundCase{-5, 100.01, 100.0},
                             // Amounts with more digits than hundredths are rounded too.
                             RoundCase{-5, 12.004, 12.0}, RoundCase{-5, 12.504, 12.5}, RoundCase{-5, 12.509, 12.5},
                             RoundCase{-5, -12.004, -12.0}, RoundCase{-5, 12.249, 12.0}, RoundCase{-5, 12.7499, 12.5}));

TEST(RoundEx, RefusesOrdersOutsideTheTable)
{
    for (int order : {21, -21, 100}) {
        try {
            RoundEx(order, 1.0);
            FAIL() << "order " << order;
        } catch (const ERangeError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("RoundEx, chybná hodnota Order"));
        }
    }
    EXPECT_EQ(RoundEx(20, 1.0), 0.0);
    EXPECT_EQ(RoundEx(-20, 1.5), 1.5);
}

TEST(RoundUpEx, RoundsAwayFromZeroButKeepsExactMultiples)
{
    const RoundCase cases[] = {
        {0, 2.1, 3.0},       {0, 2.0, 2.0},    {0, -2.1, -3.0}, {-2, 1.001, 1.01}, {-2, 1.01, 1.01},  {0, 0.0, 0.0},
        {-2, -1.001, -1.01}, {-2, 0.29, 0.29}, {-1, 0.11, 0.2}, {2, 101.0, 200.0}, {2, 300.0, 300.0}, {-2, 2.675, 2.68},
    };
    for (const RoundCase& c : cases)
        EXPECT_EQ(RoundUpEx(c.order, c.x), c.expected) << c.order << " " << c.x;
}

TEST(RoundDownEx, TruncatesTowardZeroButKeepsExactMultiples)
{
    const RoundCase cases[] = {
        {-2, 2.999, 2.99}, {-2, 0.29, 0.29},    {-2, -2.999, -2.99}, {0, 2.9, 2.0},
        {0, -2.9, -2.0},   {2, 1299.0, 1200.0}, {-2, 1.15, 1.15},    {-1, 0.7, 0.7},
    };
    for (const RoundCase& c : cases)
        EXPECT_EQ(RoundDownEx(c.order, c.x), c.expected) << c.order << " " << c.x;
}

TEST(RoundUpDownEx, RefuseOrdersOutsideTheTable)
{
    EXPECT_THROW(RoundUpEx(21, 1.0), ERangeError);
    EXPECT_THROW(RoundDownEx(-21, 1.0), ERangeError);
}

TEST(TruncEx, CountsAFractionShortOfOneAsOne)
{
    EXPECT_EQ(TruncEx(-3.7), -3.0);
    EXPECT_EQ(TruncEx(3.7), 3.0);
    EXPECT_EQ(TruncEx(0.9999999999999999), 1.0);
    EXPECT_EQ(TruncEx(-0.9999999999999999), -1.0);
    EXPECT_EQ(TruncEx(0.99999), 0.0);
    // Whole part and tolerated fraction digits make 15 significant digits, so
    // the tolerance grows with the whole part.
    EXPECT_EQ(TruncEx(12345678901234.95), 12345678901235.0);
    EXPECT_EQ(TruncEx(12345678901234.8), 12345678901234.0);
    EXPECT_EQ(TruncEx(1.99999999999), 1.0);
    EXPECT_EQ(RoundToWhole(0.0), 0.0);
    EXPECT_EQ(RoundToWhole(-0.5), -1.0);
    EXPECT_EQ(SignOf(0.0), 1);
    EXPECT_EQ(SignOf(-0.1), -1);
}

TEST(RoundToWholeEven, HalvesGoToTheEvenNeighbour)
{
    const std::vector<std::pair<double, double>> cases = {
        {100.5, 100.0},
        {101.5, 102.0},
        {-100.5, -100.0},
        {-101.5, -102.0},
        {0.5, 0.0},
        {1.5, 2.0},
        {100.51, 101.0},
        {100.49, 100.0},
        {-0.51, -1.0},
        {7.0, 7.0},
        // A binary value a hair below or above the half is the half.
        {2.4999999999999996, 2.0},
        {3.5000000000000004, 4.0},
        {0.1 + 0.2 + 2.2, 2.0},
    };
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(RoundToWholeEven(x), expected) << x;
}

}  // namespace

namespace {

// Every amount with three decimals up to 1,000 (positive and negative) rounds
// to hundredths as its decimal text would, whatever its binary value.
TEST(RoundEx, RoundsEveryThreeDecimalAmountAsItsDecimalForm)
{
    int wrong = 0;
    for (qint64 k = 0; k <= 1000000 && wrong < 5; ++k) {
        const double x = double(k) / 1000.0;
        const double expected = double((k + 5) / 10) / 100.0;
        if (RoundEx(-2, x) != expected || RoundEx(-2, -x) != -expected) {
            ADD_FAILURE() << "x = " << k << "/1000";
            ++wrong;
        }
    }
}

// Amounts with two decimals are multiples of the hundredth already: rounding
// up or down to hundredths keeps them, and to halves keeps the whole part plus
// the half chosen by their hundredths.
TEST(RoundUpDownEx, KeepEveryTwoDecimalAmount)
{
    int wrong = 0;
    for (qint64 c = 0; c <= 1000000 && wrong < 5; ++c) {
        const double x = double(c) / 100.0;
        const qint64 h = c % 100;
        const double halves = double(c / 100) + (h >= 75 ? 1.0 : h >= 25 ? 0.5 : 0.0);
        if (RoundUpEx(-2, x) != x || RoundDownEx(-2, x) != x || RoundEx(-2, x) != x ||
            RoundEx(RoundHalves, x) != halves || RoundEx(RoundHalves, -x) != -halves) {
            ADD_FAILURE() << "x = " << c << "/100";
            ++wrong;
        }
    }
}

}  // namespace
