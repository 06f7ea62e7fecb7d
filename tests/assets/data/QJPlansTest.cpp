#include "assets/data/QJPlans.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <vector>

using namespace pelorn;
using namespace pelorn::assets;
using namespace Qt::Literals::StringLiterals;

namespace {

// One dated row of the rate register; group, increase and date together decide whether it is used.
struct TRateRow {
    QDate DatumOd;
    QString Skupina;
    int Zvyseni = 0;
    data::TOdpSazby Rates;
};

// Rate rows, appreciation and applied sums of one asset, answered as the
// database answers them: the row of the group and the increase with the
// latest DatumOd not after the date.
class TCasePlanData : public TPlanData {
public:
    std::vector<TRateRow> RateRows;
    // Both maps are keyed by calendar year, not by the order of the year in the plan.
    std::map<int, double> TechZhod, Odpisy;
    // Grows with each lookup, failed ones included, and is not cleared between plans made with the
    // same object.
    std::vector<QDate> LookedUp;

    bool Rates(const QString& skupina, int zvyseni, const QDate& datum, data::TOdpSazby& out) override
    {
        LookedUp.push_back(datum);
        // Points into RateRows and is copied out before returning, so the caller keeps no
        // reference to the list.
        const TRateRow* best = nullptr;
        for (const TRateRow& row : RateRows)
            if (row.Skupina == skupina && row.Zvyseni == zvyseni && row.DatumOd <= datum &&
                (!best || row.DatumOd > best->DatumOd))
                best = &row;
        // A miss resets the result to zeros, just as the real lookup does, so no rates of an
        // earlier year remain.
        out = best ? best->Rates : data::TOdpSazby();
        return best != nullptr;
    }
    // A year without an entry answers 0, the same as an entry of 0. The plan therefore cannot tell
    // applied rows that add up to 0 from no applied rows.
    double TechZhodVRoce(int rok) override { return TechZhod.count(rok) ? TechZhod.at(rok) : 0.0; }
    double OdpisyVRoce(int rok) override { return Odpisy.count(rok) ? Odpisy.at(rok) : 0.0; }
};

// The percentages s1 to s3 serve the straight-line method and the coefficients k1 to k3 the
// accelerated one; each triple goes first year, further years, increased price.
data::TOdpSazby Rates(int doba, double s1, double s2, double s3, double k1, double k2, double k3)
{
    data::TOdpSazby r;
    r.Nazev = u"Skupina"_s;
    r.DobaOdepisovani = doba;
    r.SazbaPrvniRok = s1;
    r.SazbaDalsiRoky = s2;
    r.SazbaZvysenaCena = s3;
    r.KoefPrvniRok = k1;
    r.KoefDalsiRoky = k2;
    r.KoefZvysCena = k3;
    return r;
}

// The rates the examples of the plans work with: straight-line 11, 22.25
// and 20 after an increase of the price; accelerated 5, 6 and 5.
const data::TOdpSazby kGroup2 = Rates(5, 11, 22.25, 20, 5, 6, 5);

struct TPlanCase {
    const char* name;
    QString zpusob;
    double cena;
    int zvyseni = 0;
    std::map<int, double> techZhod;
    std::map<int, double> odpisy;
    // An invalid date, the default, means that the asset is still in use.
    QDate vyrazeni;
    // Matters only to method D, which takes its number of years from here and not from the rates.
    int pocetDilu = 0;
    std::vector<double> expected;
};

TEST(DepreciationPlan, FollowsTheMethodAndTheRatesOfItsGroup)
{
    const TPlanCase cases[] = {
        {"straight-line, last year takes what is left",
         u"R"_s,
         100001,
         0,
         {},
         {},
         {},
         0,
         {11001, 22251, 22251, 22251, 22247}},
        {"accelerated", u"Z"_s, 100000, 0, {}, {}, {}, 0, {20000, 32000, 24000, 16000, 8000}},
        {"accelerated with a first-year increase of 20",
         u"Z"_s,
         100000,
         20,
         {},
         {},
         {},
         0,
         {40000, 24000, 18000, 12000, 6000}},
        {"straight-line, appreciation in year 3 switches to the increased rate",
         u"R"_s,
         100001,
         0,
         {{2010, 30000}},
         {},
         {},
         0,
         {11001, 22251, 26001, 26001, 26001, 18746}},
        {"accelerated, appreciation in year 3 counts down from KoefZvysCena",
         u"Z"_s,
         100000,
         0,
         {{2010, 30000}},
         {},
         {},
         0,
         {20000, 32000, 31200, 23400, 15600, 7800}},
        {"appreciation in the first year only raises the price",
         u"R"_s,
         100001,
         0,
         {{2008, 10000}},
         {},
         {},
         0,
         {12101, 24476, 24476, 24476, 24472}},
        {"disposal in year 3 halves it before rounding up",
         u"R"_s,
         100001,
         0,
         {},
         {},
         QDate(2010, 5, 1),
         0,
         {11001, 22251, 11126}},
        {"an applied year stands and the plan goes on from what is left",
         u"R"_s,
         100001,
         0,
         {},
         {{2009, 15000}},
         {},
         0,
         {11001, 15000, 22251, 22251, 22251, 7247}},
        {"applied rows adding up to 0 are computed as no applied rows",
         u"R"_s,
         100001,
         0,
         {},
         {{2009, 0}},
         {},
         0,
         {11001, 22251, 22251, 22251, 22247}},
        {"equal parts", u"D"_s, 100000, 0, {}, {}, {}, 4, {25000, 25000, 25000, 25000}},
        {"equal parts rounded up, the last takes the rest", u"D"_s, 100000, 0, {}, {}, {}, 3, {33334, 33334, 33332}},
        {"method N makes no plan", u"N"_s, 100000, 0, {}, {}, {}, 0, {}},
        {"no method makes no plan", QString(), 100000, 0, {}, {}, {}, 0, {}},
    };
    for (const TPlanCase& c : cases) {
        TCasePlanData data;
        // The row is stored under the increase of the case so that it is found, but its rates are
        // those of kGroup2. The extra 20 % of the price in the first year, 20000 + 20000 = 40000,
        // thus comes from the input and not from the row.
        data.RateRows = {{QDate(2004, 1, 1), u"2"_s, c.zvyseni, kGroup2}};
        data.TechZhod = c.techZhod;
        data.Odpisy = c.odpisy;
        TPlanInput input;
        input.InvCislo = u"M-1"_s;
        input.OdpisovaSkupina = u"2"_s;
        input.Zpusob = c.zpusob;
        input.VstupniCena = c.cena;
        input.ZvyseniSazProc = c.zvyseni;
        // Year 1 is 2008, so the map entries for 2009 and 2010 fall into years 2 and 3.
        input.DatumZarazeni = QDate(2008, 4, 15);
        input.DatumVyrazeni = c.vyrazeni;
        input.PocetDilu = c.pocetDilu;
        const TPlanResult plan = CalcPlanOdpisu(input, data);
        EXPECT_FALSE(plan.Refusal) << c.name << ": " << plan.Refusal.Message().toStdString();
        // The amounts are whole numbers, which a double holds exactly, so the vectors can be
        // compared without a tolerance.
        EXPECT_EQ(plan.Amounts, c.expected) << c.name;
    }
}

TEST(DepreciationPlan, TakesEachYearsRatesAtThatYearsDate)
{
    // The straight-line rates change from 2008 on; an asset placed on
    // 29 February 2004 looks each year up on its anniversary (28 February
    // in common years).
    TCasePlanData data;
    data.RateRows = {{QDate(2004, 1, 1), u"1"_s, 0, Rates(4, 14.2, 28.6, 25, 4, 5, 4)},
                     {QDate(2008, 1, 1), u"1"_s, 0, Rates(3, 20, 20, 33.3, 3, 4, 3)}};
    TPlanInput input;
    input.OdpisovaSkupina = u"1"_s;
    input.Zpusob = u"R"_s;
    input.VstupniCena = 10000;
    input.DatumZarazeni = QDate(2004, 2, 29);
    const TPlanResult plan = CalcPlanOdpisu(input, data);
    ASSERT_FALSE(plan.Refusal);
    // 14.2 % and three times 28.6 % of 10000 make exactly 10000, so the plan ends in 2007 and
    // never reaches the row of 2008.
    EXPECT_EQ(plan.Amounts, (std::vector<double>{1420, 2860, 2860, 2860}));
    // Guards the indexing below; a shorter list would be read past its end.
    ASSERT_GE(data.LookedUp.size(), 4u);
    EXPECT_EQ(data.LookedUp[1], QDate(2005, 2, 28));
    EXPECT_EQ(data.LookedUp[3], QDate(2007, 2, 28));

    // Placed a year later, the fourth year is looked up in 2008 and takes
    // the further-year rate of the new row.
    input.DatumZarazeni = QDate(2005, 3, 1);
    // Year 4 falls on 1.3.2008 and takes 20 %, so 2000. That leaves 860 of the 10000 for a fifth
    // year.
    EXPECT_EQ(CalcPlanOdpisu(input, data).Amounts, (std::vector<double>{1420, 2860, 2860, 2000, 860}));
}

TEST(DepreciationPlan, RefusesWhatCouldNeverEndOrDividesByZero)
{
    struct TCase {
        const char* name;
        QString zpusob;
        data::TOdpSazby rates;
        int pocetDilu;
        QString code;
        QString message;
    };
    // The date in each message is that of the year whose rate is zero: 2008 for the first-year
    // values, 2009 for the further ones. Method D does not look at the rates and is refused for
    // its zero number of parts.
    const TCase cases[] = {
        {"zero further-year rate", u"R"_s, Rates(5, 11, 0, 20, 5, 6, 5), 0, kPlanZeroRate,
         u"Odpisová skupina 2 má k datu 15.4.2009 nulovou hodnotu údaje „Sazba pro další roky“. Opravte odpisové "
         u"sazby. Plán odpisů "
         u"nebyl vytvořen."_s},
        {"zero first-year rate", u"R"_s, Rates(5, 0, 22.25, 20, 5, 6, 5), 0, kPlanZeroRate,
         u"Odpisová skupina 2 má k datu 15.4.2008 nulovou hodnotu údaje „Sazba pro první rok“. Opravte odpisové sazby. "
         u"Plán odpisů "
         u"nebyl vytvořen."_s},
        {"zero first-year coefficient", u"Z"_s, Rates(5, 11, 22.25, 20, 0, 6, 5), 0, kPlanZeroRate,
         u"Odpisová skupina 2 má k datu 15.4.2008 nulovou hodnotu údaje „Koeficient pro první rok“. Opravte odpisové "
         u"sazby. Plán odpisů "
         u"nebyl vytvořen."_s},
        {"zero further-year coefficient", u"Z"_s, Rates(5, 11, 22.25, 20, 5, 0, 5), 0, kPlanZeroRate,
         u"Odpisová skupina 2 má k datu 15.4.2009 nulovou hodnotu údaje „Koeficient pro další roky“. Opravte odpisové "
         u"sazby. Plán odpisů "
         u"nebyl vytvořen."_s},
        {"zero equal parts", u"D"_s, kGroup2, 0, kPlanZeroParts,
         u"Počet let pro odepisování majetku M-1 musí být alespoň 1. Plán odpisů nebyl vytvořen."_s},
    };
    for (const TCase& c : cases) {
        TCasePlanData data;
        data.RateRows = {{QDate(2004, 1, 1), u"2"_s, 0, c.rates}};
        TPlanInput input;
        input.InvCislo = u"M-1"_s;
        input.OdpisovaSkupina = u"2"_s;
        input.Zpusob = c.zpusob;
        input.VstupniCena = 100000;
        input.DatumZarazeni = QDate(2008, 4, 15);
        input.PocetDilu = c.pocetDilu;
        const TPlanResult plan = CalcPlanOdpisu(input, data);
        EXPECT_EQ(plan.Refusal.Code(), c.code) << c.name;
        EXPECT_EQ(plan.Refusal.Message(), c.message) << c.name;
        // A zero rate for further years is found only after year 1 was calculated, and still no
        // partial plan may be returned.
        EXPECT_TRUE(plan.Amounts.empty()) << c.name;
    }
}

TEST(DepreciationPlan, WithoutARateRowNamesThePlacingDate)
{
    TCasePlanData data;
    data.RateRows = {{QDate(2004, 1, 1), u"2"_s, 0, kGroup2}};
    TPlanInput input;
    input.OdpisovaSkupina = u"2"_s;
    input.Zpusob = u"R"_s;
    input.VstupniCena = 100000;
    // Ten months before the only rate row starts, so the very first lookup fails and the message
    // names this date.
    input.DatumZarazeni = QDate(2003, 3, 1);
    TPlanResult plan = CalcPlanOdpisu(input, data);
    EXPECT_EQ(plan.Refusal.Code(), kPlanNoRates);
    EXPECT_EQ(plan.Refusal.Message(), u"Nenalezen záznam odpisových sazeb pro datum 1.3.2003."_s);
    // Another increase has no row either.
    input.DatumZarazeni = QDate(2008, 3, 1);
    // The date is covered now, but the row is stored for an increase of 0, and there is no falling
    // back to it.
    input.ZvyseniSazProc = 10;
    plan = CalcPlanOdpisu(input, data);
    EXPECT_EQ(plan.Refusal.Code(), kPlanNoRates);
}

TEST(DepreciationPlan, EndsWithinItsBoundWhateverTheRates)
{
    // A tiny positive rate would take thousands of years: refused, not cut.
    TCasePlanData data;
    // 0.01 % of 1000000 is 100 a year, so writing the price off would take 10000 years.
    data.RateRows = {{QDate(2004, 1, 1), u"6"_s, 0, Rates(50, 0.01, 0.01, 0.01, 50, 51, 50)}};
    TPlanInput input;
    input.InvCislo = u"B-7"_s;
    input.OdpisovaSkupina = u"6"_s;
    input.Zpusob = u"R"_s;
    input.VstupniCena = 1000000;
    input.DatumZarazeni = QDate(2008, 1, 1);
    const TPlanResult plan = CalcPlanOdpisu(input, data);
    EXPECT_EQ(plan.Refusal.Code(), kPlanTooLong);
    EXPECT_TRUE(plan.Amounts.empty());
    // The longest real group ends well inside the bound.
    data.RateRows = {{QDate(2004, 1, 1), u"6"_s, 0, Rates(50, 1.02, 2.02, 2.0, 50, 51, 50)}};
    const TPlanResult real = CalcPlanOdpisu(input, data);
    EXPECT_FALSE(real.Refusal);
    // 10200 in the first year and 49 times 20200 make exactly 1000000, so the plan needs all 50
    // years and no more. A bound lowered to fewer than 50 would refuse such an asset.
    EXPECT_EQ(real.Amounts.size(), 50u);
    EXPECT_DOUBLE_EQ(std::accumulate(real.Amounts.begin(), real.Amounts.end(), 0.0), 1000000.0);
}

struct TRowsCase {
    const char* name;
    std::vector<double> amounts;
    QDate start;
    // yearly gives one row a year; spread matters to monthly rows and decides whether an amount
    // stays within its calendar year.
    bool yearly, spread;
    // The year reported as already having posted rows; 0 matches no year of the cases and so skips
    // none.
    int skippedYear;
    std::vector<int> rowsPerYear;  // from the start year on
    QDate firstDate, lastDate;
};

TEST(DepreciationPlanRows, SpreadTheYearsAsAsked)
{
    // Spread from April, 9000 goes over the nine months left in 2008 and the last 3000 over the
    // three months that complete the final twelve. Not spread, 12000 makes twelve rows running on
    // into March 2009. A January start leaves no months for the last amount, so December 2008
    // takes it: 1000 + 6000 = 7000.
    const TRowsCase cases[] = {
        {"yearly",
         {12000, 24000, 24000},
         QDate(2008, 4, 15),
         true,
         false,
         0,
         {1, 1, 1},
         QDate(2008, 12, 31),
         QDate(2010, 12, 31)},
        {"monthly spread from April",
         {9000, 12000, 3000},
         QDate(2008, 4, 15),
         false,
         true,
         0,
         {9, 12, 3},
         QDate(2008, 4, 30),
         QDate(2010, 3, 31)},
        {"monthly not spread from April",
         {12000},
         QDate(2008, 4, 15),
         false,
         false,
         0,
         {9, 3},
         QDate(2008, 4, 30),
         QDate(2009, 3, 31)},
        {"monthly spread skips a year with posted rows",
         {9000, 12000, 3000},
         QDate(2008, 4, 15),
         false,
         true,
         2009,
         {9, 0, 3},
         QDate(2008, 4, 30),
         QDate(2010, 3, 31)},
        {"a January start gives the last amount to the last month written",
         {12000, 6000},
         QDate(2008, 1, 1),
         false,
         true,
         0,
         {12},
         QDate(2008, 1, 31),
         QDate(2008, 12, 31)},
    };
    for (const TRowsCase& c : cases) {
        const std::vector<TPlanRow> rows =
            PlanRows(c.amounts, c.start, c.yearly, c.spread, [&](int year) { return year == c.skippedYear; });
        // Sized by the expected years, so a year without rows is compared as 0 and a row outside
        // the range stops the test before it is counted.
        std::vector<int> perYear(c.rowsPerYear.size(), 0);
        double total = 0;
        for (const TPlanRow& r : rows) {
            const int i = r.Datum.year() - c.start.year();
            ASSERT_GE(i, 0) << c.name;
            ASSERT_LT(size_t(i), perYear.size()) << c.name;
            ++perYear[size_t(i)];
            // Moves the date to the end of its month; being equal shows that rows are dated on the
            // last day of a month, yearly ones included.
            EXPECT_EQ(r.Datum, r.Datum.addDays(r.Datum.daysInMonth() - r.Datum.day())) << c.name;
            total += r.Castka;
        }
        EXPECT_EQ(perYear, c.rowsPerYear) << c.name;
        // Has to come before front() and back(), which are undefined on an empty vector.
        ASSERT_FALSE(rows.empty()) << c.name;
        EXPECT_EQ(rows.front().Datum, c.firstDate) << c.name;
        EXPECT_EQ(rows.back().Datum, c.lastDate) << c.name;
        // With a year skipped the rows need not add up to the amounts, so the sum is compared only
        // without one.
        if (c.skippedYear == 0) {
            EXPECT_DOUBLE_EQ(total, std::accumulate(c.amounts.begin(), c.amounts.end(), 0.0)) << c.name;
        }
    }
}

TEST(DepreciationPlanRows, MonthlyAmountsAreRoundedToHundredths)
{
    // 10000 / 12 is 833.333, and each of the twelve rows is rounded on its own, so none of them
    // carries the remainder. The empty last argument skips no year.
    const std::vector<TPlanRow> rows = PlanRows({10000}, QDate(2008, 4, 1), false, false, {});
    ASSERT_EQ(rows.size(), 12u);
    for (const TPlanRow& r : rows)
        EXPECT_DOUBLE_EQ(r.Castka, 833.33);
    // October to December are three months, so 10000 / 3 gives 3333.33 a month.
    const std::vector<TPlanRow> spread = PlanRows({10000}, QDate(2008, 10, 1), false, true, {});
    ASSERT_EQ(spread.size(), 3u);
    EXPECT_DOUBLE_EQ(spread[0].Castka, 3333.33);
    // A January start whose last amount joins December keeps hundredths.
    const std::vector<TPlanRow> january = PlanRows({1000, 0.005}, QDate(2008, 1, 1), false, true, {});
    ASSERT_EQ(january.size(), 12u);
    // December has its own 83.33 and the 0.005 of the last amount added; the result must be
    // rounded again to 83.34 and not stay at thousandths.
    EXPECT_DOUBLE_EQ(january.back().Castka, 83.34);
}

TEST(LeasingTaxCosts, SpreadTheRentOverTheCalendarYears)
{
    struct TCase {
        double rent;
        int months;
        QDate placed;
        std::vector<double> expected;
    };
    // The monthly share times the months used in the year: 120000 / 24 = 5000, six months of 2008
    // give 30000. The month of placing counts whole, so 10 March still gives ten months. The last
    // year takes the rest, 1000 - 333.33 = 666.67, which keeps the total equal to the rent.
    const TCase cases[] = {
        {120000, 24, QDate(2008, 7, 1), {30000, 60000, 30000}},
        {36000, 36, QDate(2008, 3, 10), {10000, 12000, 12000, 2000}},
        {1000, 3, QDate(2008, 12, 1), {333.33, 666.67}},
    };
    for (const TCase& c : cases) {
        const TPlanResult plan = CalcPlanDanNakladu(c.rent, c.months, c.placed);
        EXPECT_FALSE(plan.Refusal);
        // An ASSERT, since the loop below indexes both vectors by the expected length.
        ASSERT_EQ(plan.Amounts.size(), c.expected.size()) << c.rent;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(plan.Amounts[i], c.expected[i], 1e-9) << c.rent << " " << i;
    }
}

TEST(LeasingTaxCosts, RefuseZeroMonthsAndAmountsThatNeverEnd)
{
    // Zero months would divide the rent by zero, so it is refused before any year is calculated.
    EXPECT_EQ(CalcPlanDanNakladu(120000, 0, QDate(2008, 7, 1)).Refusal.Code(), kPlanZeroMonths);
    // 0.01 / 36 * 6 is about 0.0017 and rounds to 0.00. Yearly amounts of 0 would never use up the
    // rent, so this is refused too, under the same code as zero months.
    const TPlanResult tiny = CalcPlanDanNakladu(0.01, 36, QDate(2008, 7, 1));
    EXPECT_EQ(tiny.Refusal.Code(), kPlanZeroMonths);
    EXPECT_EQ(tiny.Refusal.Message(),
              u"Roční daňový náklad leasingu od 1.7.2008 vychází nulový. Zkontrolujte celkové "
              u"nájemné a počet měsíců leasingu. Plán daňových nákladů nebyl vytvořen."_s);
    EXPECT_TRUE(tiny.Amounts.empty());
}

}  // namespace
