/*
 * Pins the invoice arithmetic to fixed figures: the VAT of one amount, the rounding of a cash
 * total, the recapitulation by rate and the payment state letter. Where a rule has many variants,
 * a struct of inputs and expected results feeds a parameterised fixture without state, and the
 * row's name becomes the name of the test. The recapitulation tests mostly build a header and
 * items with Header2008 and Item, change the few fields they are about and pass them to
 * RecapitulateInvoice. Sums are mostly compared after RoundEx(-2, ...), because added doubles
 * carry a binary remainder. The cash recapitulation takes its rounding order from the function
 * that the cash order table checks.
 */
#include "invoicing/data/QSInvoiceAmounts.h"

#include "foundation/FRounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelorn::invoicing {
namespace {

using namespace Qt::Literals::StringLiterals;

// ---- the VAT of one amount ------------------------------------------------

struct VatCase {
    // It ends up in the gtest name, which takes only letters, digits and underscores and must be
    // unique within the suite.
    const char* name;
    double amount;
    // Set, the amount contains its VAT, which is taken out with rate / (100 + rate) rounded to
    // four places: at 19 % that is 0.1597, so 2380.00 holds 380.09 and not 380.00.
    bool gross;
    double rate;
    // Raises the VAT to tenths away from zero: 23.4555 gives 23.50 and -0.475 gives -0.50.
    bool roundUp;
    // Rounds to the nearest tenth instead, so it can also go down: 23.4555 gives 23.50, but 45.017
    // gives 45.00.
    bool tenths;
    // For a single amount 0, 9 and -2 all end in hundredths and -1 in tenths; 0 and 9 part only in
    // the recapitulation further down.
    int order;
    double vat;
};

class LineVatTest : public ::testing::TestWithParam<VatCase> {};

TEST_P(LineVatTest, VatAndBaseByTheStatutoryRounding)
{
    const VatCase& c = GetParam();
    const TVatRounding r{c.gross, c.roundUp, c.tenths, c.order};
    EXPECT_DOUBLE_EQ(LineVat(r, c.rate, c.amount), c.vat);
    // The base of a gross amount is what the VAT leaves of it, so the two add up to the amount
    // again: 2380.00 - 380.09 = 1999.91. A net amount is its own base.
    const double base = c.gross ? RoundEx(-2, c.amount - c.vat) : c.amount;
    EXPECT_DOUBLE_EQ(RoundEx(-2, LineVatBase(r, c.rate, c.amount)), base);
}

INSTANTIATE_TEST_SUITE_P(Amounts, LineVatTest,
                         ::testing::Values(VatCase{"Base1000", 1000.00, false, 19, false, false, 0, 190.00},
                                           VatCase{"Base12345Statutory", 123.45, false, 19, false, false, 0, 23.46},
                                           VatCase{"Base12345Order9", 123.45, false, 19, false, false, 9, 23.46},
                                           VatCase{"Base12345OrderMinus2", 123.45, false, 19, false, false, -2, 23.46},
                                           VatCase{"Base12345RoundUp", 123.45, false, 19, true, false, 0, 23.50},
                                           VatCase{"Base12345Slovak", 123.45, false, 19, false, true, 0, 23.50},
                                           VatCase{"Base12345OrderMinus1", 123.45, false, 19, false, false, -1, 23.50},
                                           VatCase{"HalfAwayFromZero", 2.50, false, 19, false, false, 0, 0.48},
                                           VatCase{"HalfAwayFromZeroNegative", -2.50, false, 19, false, false, 0,
                                                   -0.48},
                                           VatCase{"NegativeRoundUp", -2.50, false, 19, true, false, 0, -0.50},
                                           VatCase{"Gross119", 119.00, true, 19, false, false, 0, 19.00},
                                           VatCase{"Gross119RoundUp", 119.00, true, 19, true, false, 0, 19.00},
                                           VatCase{"Gross2380Coefficient", 2380.00, true, 19, false, false, 0, 380.09},
                                           VatCase{"Gross2380RoundUp", 2380.00, true, 19, true, false, 0, 380.10},
                                           VatCase{"Gross545Reduced2008", 545.00, true, 9, false, false, 0, 45.02},
                                           VatCase{"Gross545Slovak", 545.00, true, 9, false, true, 0, 45.00},
                                           VatCase{"Gross2100Reduced2007", 2100.00, true, 5, false, false, 0, 99.96},
                                           VatCase{"Gross1220Basic2004", 1220.00, true, 22, false, false, 0, 219.97}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- cash rounding of an issued invoice --------------------------------------

struct CashOrderCase {
    const char* name;
    QDate date;
    const char* payment;
    // Asks for the rounding difference to go into the VAT. On 1.11.2003 this flag alone decides
    // between -5 and -2.
    bool withVat;
    bool slovak;
    // -2 stands for hundredths, -5 for halves of a crown and 0 for whole crowns.
    int order;
};

class CashRoundingOrderTest : public ::testing::TestWithParam<CashOrderCase> {};

TEST_P(CashRoundingOrderTest, PaymentMethodSetsTheRoundingOfTheTotal)
{
    const CashOrderCase& c = GetParam();
    // The table total is 0 because the order expected here follows from the method, the date and
    // the two flags, not from the amount.
    const TCashInvoice cash{QString::fromLatin1(c.payment), c.date, c.withVat, 0, c.slovak};
    EXPECT_EQ(VydaneFaktTotalRoundingOrder(cash, false, -2), c.order);
    // A foreign currency always keeps the company's order.
    EXPECT_EQ(VydaneFaktTotalRoundingOrder(cash, true, -2), -2);
}

// The dates stand directly on both sides of 1.11.2003 and 1.9.2008, so a comparison that is one
// day off fails. The bank and Slovak rows use a date on which cash goes to whole crowns and still
// expect the company's -2.
INSTANTIATE_TEST_SUITE_P(ByDate, CashRoundingOrderTest,
                         ::testing::Values(CashOrderCase{"BeforeHalfCoinRule", {2003, 10, 31}, "H", true, false, -2},
                                           CashOrderCase{"HalvesWithVatSpread", {2003, 11, 1}, "H", true, false, -5},
                                           CashOrderCase{"NoSpreadKeepsDefault", {2003, 11, 1}, "H", false, false, -2},
                                           CashOrderCase{"DayBeforeWholeCrowns", {2008, 8, 31}, "D", false, false, -2},
                                           CashOrderCase{"WholeCrownsPostalOrder", {2008, 9, 1}, "P", false, false, 0},
                                           CashOrderCase{"BankTransfer", {2008, 9, 1}, "B", false, false, -2},
                                           CashOrderCase{"SlovakRules", {2008, 9, 1}, "H", false, true, -2},
                                           // The 0.50 coin is gone: whole crowns, the rounding still goes into the VAT.
                                           CashOrderCase{
                                               "WholeCrownsWithVatSpread", {2008, 9, 1}, "H", true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CashTestCase {
    const char* name;
    QDate date;
    const char* payment;
    bool withVat;
    bool slovak;
    double tableTotal;
    // The first flag tells whether the payment is rounded to whole units, the second whether this
    // total still has hundredths to round: 1234.00 in September 2008 has the first without the
    // second. The last two flags are the same pair for halves.
    bool roundsToUnits, needsUnitRounding, roundingWithVat, needsHalfRounding;
};

class CashTestsTest : public ::testing::TestWithParam<CashTestCase> {};

TEST_P(CashTestsTest, FourCashTests)
{
    const CashTestCase& c = GetParam();
    const TCashInvoice cash{QString::fromLatin1(c.payment), c.date, c.withVat, c.tableTotal, c.slovak};
    EXPECT_EQ(VydaneFaktCashRoundsToUnits(cash), c.roundsToUnits);
    EXPECT_EQ(VydaneFaktCashNeedsUnitRounding(cash), c.needsUnitRounding);
    EXPECT_EQ(VydaneFaktCashRoundingWithVat(cash), c.roundingWithVat);
    EXPECT_EQ(VydaneFaktCashNeedsHalfRounding(cash), c.needsHalfRounding);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CashTestsTest,
    ::testing::Values(
        CashTestCase{"August2008", {2008, 8, 31}, "H", false, false, 1234.37, false, false, false, false},
        CashTestCase{"September2008Cents", {2008, 9, 1}, "H", false, false, 1234.37, true, true, false, false},
        CashTestCase{"September2008Whole", {2008, 9, 1}, "H", false, false, 1234.00, true, false, false, false},
        CashTestCase{"HalfNeedsNoHalfRounding", {2008, 3, 1}, "H", true, false, 1234.50, false, false, true, false},
        CashTestCase{"CentsNeedHalfRounding", {2008, 3, 1}, "H", true, false, 1234.37, false, false, true, true},
        // A credit note is treated as its invoice: -50 hundredths are a half.
        CashTestCase{"CreditNoteHalf", {2008, 3, 1}, "H", true, false, -1234.50, false, false, true, false},
        CashTestCase{"BankAlwaysFalse", {2008, 9, 1}, "B", true, false, 1234.37, false, false, false, false},
        CashTestCase{"SlovakAlwaysFalse", {2008, 9, 1}, "H", true, true, 1234.37, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AmountHundredths, TakenFromTheAmountRoundedToHundredths)
{
    // A sum that arrives a hair below 1234.50 in binary.
    const double sum = std::nextafter(1234.50, 0.0);
    // If the neighbour were not really below 1234.50, the comparison with plain truncation would
    // prove nothing.
    ASSERT_LT(sum, 1234.50);
    // Truncation yields 49, which would make an exact half look as if it still needed rounding to
    // a half.
    EXPECT_EQ(static_cast<int>((sum - 1234) * 100), 49);
    EXPECT_EQ(AmountHundredths(sum), 50);
    EXPECT_EQ(AmountHundredths(1234.50), 50);
    EXPECT_EQ(AmountHundredths(-1234.50), 50);
    EXPECT_EQ(AmountHundredths(1234.37), 37);
    // 0.999 is 1.00 once rounded, so no hundredths remain; cutting the digits off would give 99.
    EXPECT_EQ(AmountHundredths(0.999), 0);
}

// ---- the recapitulation ---------------------------------------------------------

TRecapItem Item(std::optional<double> rate, double caCelkem, double caDph = 0)
{
    TRecapItem i;
    i.SazbaDPH = rate;
    i.CaCelkem = caCelkem;
    i.CaDPH = caDph;
    // The base starts equal to the line price, which fits net prices. A gross item whose own base
    // matters gets it set afterwards, as in the test of deducted advances.
    i.ZakladDPH = caCelkem;
    i.CelkemDPH = caDph;
    return i;
}

TRecapHeader Header2008(bool received)
{
    // The VAT rounding, the cash data and the price mode keep their defaults until a test sets
    // them, so a row differs from an ordinary invoice only in what it is about.
    TRecapHeader h;
    h.Received = received;
    h.HasVatDate = true;
    h.SazbaDPHz = 19;
    h.SazbaDPHs = 9;
    h.ZaokCelkem = -2;
    return h;
}

TEST(Recapitulation, GrossItemsByTheCompanysVatFromItems)
{
    for (const bool fromItems : {false, true}) {
        TRecapHeader h = Header2008(false);
        h.CenySDPH = true;
        h.VatFromItems = fromItems;
        // The item's VAT is already rounded by itself: 1190 * 0.1597 = 190.043, stored as 190.04.
        const TRecapItem item = Item(19, 1190.00, 190.04);
        const TRecapResult r = RecapitulateInvoice(h, {item, item});
        // From items the two rounded amounts add up to 2 * 190.04 = 380.08. From the sums the
        // coefficient meets the whole 2380.00, 380.086, and gives 380.09. The hundredth moves over
        // to the base, as the total stays the same.
        EXPECT_DOUBLE_EQ(*r.DPHz, fromItems ? 380.08 : 380.09) << fromItems;
        EXPECT_DOUBLE_EQ(RoundEx(-2, *r.ZaklDPHz), fromItems ? 1999.92 : 1999.91) << fromItems;
        EXPECT_DOUBLE_EQ(*r.CelkemVlastni, 2380.00);
        EXPECT_TRUE(r.ItemsOutsideRates.empty());
    }
}

TEST(Recapitulation, ReceivedAdvanceItemByTheVatRoundingOrder)
{
    struct {
        int order;
        double dphz, celkem;
    } cases[] = {{9, 189.90, 1189.40}, {0, 189.91, 1189.41}};
    // Order 9 adds the items' own VAT, 190.00 - 0.10 = 189.90. Order 0 computes it from the summed
    // base, 999.50 * 0.19 = 189.905, which rounds to 189.91, and the total follows by the same
    // hundredth.
    for (const auto& c : cases) {
        TRecapHeader h = Header2008(true);
        h.Vat.Order = c.order;
        TRecapItem advance = Item(19, -0.50, -0.10);
        advance.Zaloha = true;
        const TRecapResult r = RecapitulateInvoice(h, {Item(19, 1000.00, 190.00), advance});
        EXPECT_DOUBLE_EQ(RoundEx(-2, *r.DPHz), c.dphz) << c.order;
        EXPECT_DOUBLE_EQ(RoundEx(-2, *r.CelkemVlastni), c.celkem) << c.order;
        EXPECT_DOUBLE_EQ(RoundEx(-2, *r.Celkem), c.celkem) << c.order;
        EXPECT_DOUBLE_EQ(RoundEx(-2, *r.ZaklDPHz), 999.50) << c.order;
    }
}

// An invoice of 10 000 + 1 900 VAT deducting a paid advance of 1 000 + 190,
// its prices kept with or without VAT, its VAT from the sums or from the
// items: the amount to pay is 10 710 in every case, and the VAT differs only
// by the coefficient that takes the VAT out of a gross amount (0.1597 at
// 19 %). The advance line is priced as its invoice keeps prices (gross with
// VAT) and carries the advance's own base and VAT.
TEST(Recapitulation, AdvanceDeductedInPricesWithOrWithoutVat)
{
    struct {
        bool withVat, fromItems;
        int order;
        // At gross prices 1710.39 comes from the remaining sum, 10710 * 0.1597 = 1710.387, while
        // 1710.43 is the items' own VAT, 1900.43 - 190.00. At net prices both ways meet at 9000 *
        // 0.19 = 1710.00.
        double dphz;
    } cases[] = {{false, false, 0, 1710.00}, {false, false, 9, 1710.00}, {true, false, 0, 1710.39},
                 {true, false, 9, 1710.43},  {false, true, 0, 1710.00},  {true, true, 0, 1710.43}};
    for (const bool received : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(received ? "received" : "issued") + (c.withVat ? " gross" : " net") +
                         (c.fromItems ? " from items" : "") + " order " + std::to_string(c.order));
            TRecapHeader h = Header2008(received);
            h.CenySDPH = c.withVat;
            h.VatFromItems = c.fromItems;
            h.Vat.Order = c.order;
            TRecapItem item = Item(19, c.withVat ? 11900.00 : 10000.00, c.withVat ? 1900.43 : 1900.00);
            item.ZakladDPH = c.withVat ? 9999.57 : 10000.00;
            TRecapItem advance = Item(19, c.withVat ? -1190.00 : -1000.00, -190.00);
            advance.ZakladDPH = -1000.00;
            advance.Zaloha = true;
            const TRecapResult r = RecapitulateInvoice(h, {item, advance});
            EXPECT_DOUBLE_EQ(RoundEx(-2, *r.CelkemVlastni), 10710.00);
            EXPECT_DOUBLE_EQ(RoundEx(-2, *r.Celkem), 10710.00);
            EXPECT_DOUBLE_EQ(RoundEx(-2, *r.DPHz), c.dphz);
            EXPECT_DOUBLE_EQ(RoundEx(-2, *r.ZaklDPHz + *r.DPHz), 10710.00);
            // The advance has already lowered the total as a negative line, so it must not show up
            // a second time as a separate advance.
            EXPECT_DOUBLE_EQ(r.ZalohyVlastni, 0.0);
        }
}

struct CashRecapCase {
    const char* name;
    QDate date;
    const char* payment;
    bool withVat;
    double celkem, zaklz, dphz, zakls, dphs;
};

class CashRecapitulationTest : public ::testing::TestWithParam<CashRecapCase> {};

TEST_P(CashRecapitulationTest, RoundingOfTheTotalGoesIntoTheVat)
{
    const CashRecapCase& c = GetParam();
    TRecapHeader h = Header2008(false);
    h.Cash = TCashInvoice{QString::fromLatin1(c.payment), c.date, c.withVat, 0, false};
    // The order is worked out before the recapitulation, which reads it from the header: -5 for
    // March 2008, 0 for cash in September, -2 for the bank.
    h.ZaokCelkem = VydaneFaktTotalRoundingOrder(h.Cash, false, -2);
    // The items add up to 1190.00 + 109.34 = 1299.34, the unrounded total behind the rows below.
    const TRecapResult r = RecapitulateInvoice(h, {Item(19, 1000.00, 190.00), Item(9, 100.31, 9.03)});
    EXPECT_DOUBLE_EQ(*r.CelkemVlastni, c.celkem);
    EXPECT_DOUBLE_EQ(RoundEx(-2, *r.ZaklDPHz), c.zaklz);
    EXPECT_DOUBLE_EQ(RoundEx(-2, *r.DPHz), c.dphz);
    EXPECT_DOUBLE_EQ(RoundEx(-2, *r.ZaklDPHs), c.zakls);
    EXPECT_DOUBLE_EQ(RoundEx(-2, *r.DPHs), c.dphs);
    // No amount is lost: the VAT table is the total.
    EXPECT_DOUBLE_EQ(RoundEx(-2, *r.ZaklDPHz + *r.DPHz + *r.ZaklDPHs + *r.DPHs + *r.BezDane), c.celkem);
}

// With the VAT flag the whole difference lands in the reduced rate: +0.16 makes 109.34 into
// 109.50, that is 100.46 + 9.04. Without it the -0.34 is shared by the size of each rate's part:
// 0.34 * 1190 / 1299.34 takes 0.31 from the basic rate and leaves 0.03 for the reduced one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CashRecapitulationTest,
    ::testing::Values(
        CashRecapCase{"HalvesIntoReducedRate", {2008, 3, 15}, "H", true, 1299.50, 1000.00, 190.00, 100.46, 9.04},
        CashRecapCase{"WholeCrownsSpreadByShare", {2008, 9, 15}, "H", false, 1299.00, 999.74, 189.95, 100.28, 9.03},
        CashRecapCase{"BankTransferUnchanged", {2008, 9, 15}, "B", false, 1299.34, 1000.00, 190.00, 100.31, 9.03},
        CashRecapCase{"WholeCrownsWithVatSpread", {2008, 9, 15}, "H", true, 1299.00, 1000.00, 190.00, 100.00, 9.00}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Recapitulation, ItemAtARateOfNoHeaderRateIsReported)
{
    TRecapHeader h = Header2008(false);
    const TRecapResult r = RecapitulateInvoice(h, {Item(19, 100, 19), Item(5, 250, 12.5), Item(0, 10)});
    // Items are reported by their position from zero, so 1 is the 5 % item. The zero rate needs no
    // header rate and goes to the untaxed sum.
    ASSERT_EQ(r.ItemsOutsideRates, std::vector<int>{1});
    EXPECT_DOUBLE_EQ(*r.BezDane, 10);
}

TEST(Recapitulation, WithoutVatDate)
{
    TRecapHeader h = Header2008(true);
    // Without the date no item counts as taxed: the 19 % item leaves its base at 0, the zero-rate
    // advance still lowers BezDane, and the item without a rate is kept apart in CelkemBezOzn.
    h.HasVatDate = false;
    TRecapItem advance0 = Item(0, -100);
    advance0.Zaloha = true;
    const TRecapResult r = RecapitulateInvoice(h, {Item(19, 1000, 190), advance0, Item(std::nullopt, 50)});
    EXPECT_FALSE(r.DPHz.has_value());
    EXPECT_FALSE(r.DPHs.has_value());
    EXPECT_DOUBLE_EQ(*r.ZaklDPHz, 0);
    EXPECT_DOUBLE_EQ(*r.BezDane, -100);
    EXPECT_DOUBLE_EQ(*r.CelkemBezOzn, 50);
    EXPECT_TRUE(r.BezDaneJ.has_value());
    EXPECT_TRUE(r.ItemsOutsideRates.empty());

    // The same header under order 9 gives a VAT of 0 where the default order gave no value, so a
    // reader of the result has to cope with both.
    h.Vat.Order = 9;
    const TRecapResult r9 = RecapitulateInvoice(h, {Item(19, 1000, 190), advance0});
    EXPECT_DOUBLE_EQ(*r9.DPHz, 0);
}

TEST(Recapitulation, IssuedBankPaymentKeepsItsVat)
{
    TRecapHeader h = Header2008(false);
    // The date and the VAT flag would round cash to whole crowns; the method B alone keeps 1000.37
    // + 190.07 = 1190.44.
    h.Cash = TCashInvoice{u"B"_s, {2008, 9, 15}, true, 0, false};
    const TRecapResult r = RecapitulateInvoice(h, {Item(19, 1000.37, 190.07)});
    EXPECT_DOUBLE_EQ(*r.CelkemVlastni, 1190.44);
    EXPECT_DOUBLE_EQ(*r.DPHz, 190.07);
}

// ---- payment state of the receivable or payable --------------------------------------

struct PaymentCase {
    const char* name;
    const char* typ;
    double celkem, zalohy, uhrazeno;
    bool vse;
    // N is nothing paid, C partly paid, U paid and V overpaid.
    const char* state;
};

class PaymentStateTest : public ::testing::TestWithParam<PaymentCase> {};

TEST_P(PaymentStateTest, StateOfPayments)
{
    const PaymentCase& c = GetParam();
    EXPECT_EQ(PZPaymentState(QString::fromLatin1(c.typ), c.celkem, c.zalohy, c.uhrazeno, 0, c.vse),
              QString::fromLatin1(c.state));
}

// What is left decides, rounded to hundredths: 1000 - 999.996 leaves 0.004, which counts as
// nothing. For a credit note the sign turns the comparison round, so -600 against -500 is
// overpaid. The vse mark gives U whatever is left.
INSTANTIATE_TEST_SUITE_P(Cases, PaymentStateTest,
                         ::testing::Values(PaymentCase{"Nothing", "F", 1000, 0, 0, false, "N"},
                                           PaymentCase{"Partly", "F", 1000, 0, 400, false, "C"},
                                           PaymentCase{"Paid", "F", 1000, 0, 1000, false, "U"},
                                           PaymentCase{"Overpaid", "F", 1000, 0, 1200, false, "V"},
                                           PaymentCase{"RestRoundsToZero", "F", 1000, 0, 999.996, false, "U"},
                                           PaymentCase{"PaidInFullMark", "F", 1000, 0, 400, true, "U"},
                                           PaymentCase{"CreditNotePartly", "D", -500, 0, -200, false, "C"},
                                           PaymentCase{"CreditNoteOverpaid", "D", -500, 0, -600, false, "V"},
                                           PaymentCase{"AdvanceCountsAsPaid", "F", 1000, 300, 0, false, "C"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelorn::invoicing
