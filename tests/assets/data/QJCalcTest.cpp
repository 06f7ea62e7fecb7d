/*
 * Checks the fixed-assets formulas that need no stored data: percentages, residual prices, leasing
 * instalments, code names, anniversary dates and the conversion of report arguments. The first two
 * tests are tables of cases run by one loop, and the other two call the functions directly.
 * Nothing is shared between the tests and no database is opened, so a formula that starts reading
 * a table does not belong among them.
 */
#include "assets/data/QJCalc.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pelorn::assets;
using namespace Qt::Literals::StringLiterals;

namespace {

struct TFormulaCase {
    const char* name;
    // The call is wrapped and runs only in the loop, so that each result is compared under its
    // case name.
    std::function<double()> formula;
    double expected;
};

TEST(AssetFormulas, GiveTheValuesOfTheirRules)
{
    // Captured by reference in the small asset cases. That works because the loop calls them
    // before this function ends.
    const QDate disposed(2008, 6, 30), posted(2008, 5, 31);
    // Percentages are rounded to hundredths, halves away from zero: 1 of 800 is 0.125 and gives
    // 0.13. A zero price gives 0 percent instead of a division, so the residual percent is then
    // 100. A small asset is worth 0 once disposed, 5000 - 3000 = 2000 once its write-off is
    // posted, and the full 5000 before that. The amount to pay is the instalment less the advance
    // and may be negative: 1190 - 1500 = -310.
    const TFormulaCase cases[] = {
        {"rate 3333 of 10000", [] { return CalcOdpisySazbaOdpisu(3333, 10000); }, 33.33},
        {"rate 1 of 3 rounds down", [] { return CalcOdpisySazbaOdpisu(1, 3); }, 33.33},
        {"rate 2 of 3 rounds up", [] { return CalcOdpisySazbaOdpisu(2, 3); }, 66.67},
        {"rate of a half hundredth goes away from zero", [] { return CalcOdpisySazbaOdpisu(1, 800); }, 0.13},
        {"rate over a zero price", [] { return CalcOdpisySazbaOdpisu(500, 0); }, 0},
        {"tax price with appreciation", [] { return CalcDanovaVstupniCenaZvysena(100000, 30000); }, 130000},
        {"accounting price with appreciation", [] { return CalcUcetniVstupniCenaZvysena(90000, 10000); }, 100000},
        {"written off over a zero price", [] { return CalcDanoveOdepsanoProcent(20000, 0); }, 0},
        {"residual percent over a zero price",
         [] { return CalcDanovaZustatkovaCenaProcent(CalcDanoveOdepsanoProcent(20000, 0)); }, 100},
        {"written off", [] { return CalcUcetneOdepsanoProcent(25000, 100000); }, 25},
        {"a negative price divides", [] { return CalcDanoveOdepsanoProcent(20000, -100000); }, -20},
        {"residual tax price", [] { return CalcDanovaZustatkovaCena(130000, 40000); }, 90000},
        {"residual accounting price", [] { return CalcUcetniZustatkovaCena(100000, 100000); }, 0},
        {"residual accounting percent", [] { return CalcUcetniZustatkovaCenaProcent(25); }, 75},
        {"small asset total", [] { return CalcDrobMajCelkovaCena(1250.5, 4); }, 5002},
        {"disposed small asset without a posted write-off",
         [&] { return CalcDrobMajZustatkovaCena(disposed, QDate(), 5000, 0); }, 0},
        {"small asset with a posted write-off", [&] { return CalcDrobMajZustatkovaCena({}, posted, 5000, 3000); },
         2000},
        {"small asset before its write-off is posted", [] { return CalcDrobMajZustatkovaCena({}, {}, 5000, 3000); },
         5000},
        {"leasing posted percent", [] { return CalcLeasingZauctovanoCelkemProc(30000, 120000); }, 25},
        {"leasing posted percent of a zero price", [] { return CalcLeasingZauctovanoCelkemProc(30000, 0); }, 0},
        {"leasing transferred percent", [] { return CalcLeasingPrenesenoDoPZCelProc(60000, 120000); }, 50},
        {"instalment", [] { return CalcLeasingSplatka(1000, 190, 100, 19, 50, 0, 7); }, 1366},
        {"to pay", [] { return CalcLeasingKUhrade(1000, 190, 100, 19, 50, 0, 7, 366); }, 1000},
        {"advance above the instalment", [] { return CalcLeasingKUhrade(1000, 190, 0, 0, 0, 0, 0, 1500); }, -310},
    };
    for (const TFormulaCase& c : cases)
        EXPECT_DOUBLE_EQ(c.formula(), c.expected) << c.name;
}

TEST(AssetFormulas, NameOnlyTheCodesTheyKnow)
{
    struct TCase {
        // The three naming functions share one signature, so one table covers them all.
        std::function<QString(const QString&)> name;
        const char* code;
        QString expected;
    };
    // Codes are case-sensitive and belong to their own function: D names an accounting method but
    // no tax method, and N the other way round. Anything unknown, the empty code included, gives
    // an empty name.
    const TCase cases[] = {
        {CalcTypNazev, "H", u"Hmotný majetek"_s},
        {CalcTypNazev, "N", u"Nehmotný majetek"_s},
        {CalcTypNazev, "D", u"Drobný dlouhodobý hmotný majetek"_s},
        {CalcTypNazev, "d", QString()},
        {CalcTypNazev, "", QString()},
        {CalcZpusobDanOdepisovaniNazev, "R", u"Rovnoměrné odepisování"_s},
        {CalcZpusobDanOdepisovaniNazev, "Z", u"Zrychlené odepisování"_s},
        {CalcZpusobDanOdepisovaniNazev, "N", u"Neodepisovat"_s},
        {CalcZpusobDanOdepisovaniNazev, "D", QString()},
        {CalcZpusobDanOdepisovaniNazev, "z", QString()},
        {CalcZpusobUcOdepisovaniNazev, "D", u"Rozdělením na stejné díly"_s},
        {CalcZpusobUcOdepisovaniNazev, "R", u"Rovnoměrné odepisování"_s},
        {CalcZpusobUcOdepisovaniNazev, "N", QString()},
        {CalcZpusobUcOdepisovaniNazev, "X", QString()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.name(QString::fromLatin1(c.code)), c.expected) << c.code;
}

TEST(AssetFormulas, CurrentYearDateKeepsTheTwentyNinthOfFebruaryOnlyInLeapYears)
{
    const QDate leapDay(2008, 2, 29);
    // Year 1 is the acquisition date itself, so year n lies n - 1 years later.
    EXPECT_EQ(CalcAktDatumProOdpSazby(1, leapDay), leapDay);
    EXPECT_EQ(CalcAktDatumProOdpSazby(2, leapDay), QDate(2009, 2, 28));
    // The date is counted from the original one. Stepping on from 28.2.2009 year by year would end
    // on 28 February here and lose the leap day.
    EXPECT_EQ(CalcAktDatumProOdpSazby(5, leapDay), QDate(2012, 2, 29));
    // A missing date stays missing, whatever the year.
    EXPECT_FALSE(CalcAktDatumProOdpSazby(3, QDate()).isValid());
    // The report form takes and returns the date as text, and an empty text stays empty.
    EXPECT_EQ(ReportAktDatumProOdpSazby(u"29.2.2008"_s, 2), u"28.2.2009"_s);
    EXPECT_EQ(ReportAktDatumProOdpSazby(QString(), 2), QString());
    // Without an acquisition date the group has no name, and no rate table
    // is read for it.
    EXPECT_EQ(CalcOdpisovaSkupinaNazev(u"1"_s, 0, QDate(), leapDay), QString());
}

TEST(AssetFormulas, ReportArgumentsTakeNumbersAndTexts)
{
    // A report may hand the year over as a number or as text, with spaces around it too. Text that
    // is no number becomes 0 and raises no error.
    EXPECT_EQ(ReportYearArgument(2008), 2008);
    EXPECT_EQ(ReportYearArgument(u"2008"_s), 2008);
    EXPECT_EQ(ReportYearArgument(u" 2007 "_s), 2007);
    EXPECT_EQ(ReportYearArgument(u"rok"_s), 0);
    EXPECT_EQ(ReportDateArgument(u"31.12.2007"_s), QDate(2007, 12, 31));
    EXPECT_EQ(ReportDateArgument(QDate(2008, 1, 1)), QDate(2008, 1, 1));
    // An impossible date turns into an invalid QDate, which callers have to test for.
    EXPECT_FALSE(ReportDateArgument(u"32.13.2007"_s).isValid());
}

}  // namespace
