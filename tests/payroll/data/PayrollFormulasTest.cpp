// The insurance and tax formulas of a monthly wage, without a database: the
// parameters are given as values (illustrative amounts of the size the
// yearly parameters have).
#include "payroll/data/QMFormulas.h"

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// One set of parameters serves several tests, so changing an amount here moves expected results in
// more than one of them. The yearly credits divide by twelve into whole crowns, for example 24840
// / 12 = 2070 and 10680 / 12 = 890, which lets the monthly amounts be compared exactly.
TParRok Parametry()
{
    TParRok par;
    par.ZDRPojistneP = 4.5;
    par.ZDRPodnikatel = 9;
    par.ZDRMinZaklad = 8000;
    par.ZDRMaxZaklad = 1034880;
    par.ZDRDuchodce = 1000;
    par.ZDRMinPrijNP = 2000;
    par.SOCPojistneP = 6.5;
    par.SOCPodnikatel = 26;
    par.SOCMinZaklad = 7500;
    par.SOCMaxZaklad = 1034880;
    par.SrazkovaDan = 5000;
    par.SazZDanDoSD = 15;
    par.SazZDanNadSD = 20;
    par.NezdanitelneMinimum = 24840;
    par.Dite = 10680;
    par.Manzelka = 24840;
    par.CastInvalDuchod = 2520;
    par.InvalDuchod = 5040;
    par.ZTPP = 16140;
    par.Student = 4020;
    return par;
}

// The codes go in by position: health, social, sickness. A test that looks at one base varies its
// own code and keeps the others constant.
TOdvodKody Odvod(const char* zdr, const char* soc, const char* nem)
{
    return {QString::fromLatin1(zdr), QString::fromLatin1(soc), QString::fromLatin1(nem)};
}

// Expected bases are whole crowns, so exact comparison of doubles works. The prorated minimum of
// the first row is 8000 × 20 / 30 = 5333.33, taken as 5333. Unpaid leave with code Z adds 3 × 8000
// / 30 = 800 to the 9000 earned, which gives 9800.
TEST(PayrollFormulas, HealthBase)
{
    const TParRok par = Parametry();
    // The rows are filled by position and the seven doubles look alike, so a new column must be
    // added at the same place in each row. An empty {} for rocni means no yearly base and a false
    // flag. From 2008 the base is capped by what is left of the year: 1034880 - 1020000 = 14880.
    // On a recomputation the month's previous base of 30000 is first taken off the yearly sum, so
    // the month does not use up its own room.
    const struct {
        const char* pravidlo;
        int rok, mesic;
        TRocniZaklad rocni;
        double hruba, vylouceno, nvDny, vylDoby, neprKalDny, predchozi, pridany;
        const char *zdr, *nem;
        double vysledek;
    } cases[] = {
        {"M below the prorated minimum, 10 of 30 days absent", 2007, 4, {}, 3000, 0, 0, 0, 10, 0, 0, "M", "A", 5333},
        {"M above the minimum", 2007, 4, {}, 9000, 0, 0, 0, 10, 0, 0, "M", "A", 9000},
        {"M with unpaid leave below the minimum", 2007, 4, {}, 3000, 0, 3, 0, 0, 0, 0, "M", "A", 8000},
        {"D less the pensioner's amount", 2007, 4, {}, 9000, 0, 0, 0, 0, 0, 0, "D", "A", 8000},
        {"D never below 0", 2007, 4, {}, 500, 0, 0, 0, 0, 0, 0, "D", "A", 0},
        {"0 no base", 2007, 4, {}, 9000, 0, 0, 0, 0, 0, 0, "0", "A", 0},
        {"R no base", 2007, 4, {}, 9000, 0, 0, 0, 0, 0, 0, "R", "A", 0},
        {"other code from earnings less excluded income", 2007, 4, {}, 9000, 1000, 0, 0, 0, 0, 500, "Z", "", 8500},
        {"unpaid leave adds the minimum base of its days", 2007, 4, {}, 9000, 0, 3, 0, 0, 0, 0, "Z", "A", 9800},
        {"Nem P below the limit", 2007, 4, {}, 1500, 0, 0, 0, 0, 0, 0, "Z", "P", 0},
        {"Nem P above the limit prorated by excluded days", 2007, 4, {}, 1500, 0, 0, 15, 0, 0, 0, "Z", "P", 1500},
        {"Nem other: no earnings", 2007, 4, {}, 9000, 0, 0, 0, 0, 0, 0, "Z", "N", 0},
        {"2008 yearly maximum reached", 2008, 4, {true, 1034880}, 30000, 0, 0, 0, 0, 0, 0, "Z", "A", 0},
        {"2008 recomputing adds its base back", 2008, 4, {true, 1034880}, 30000, 0, 0, 0, 0, 30000, 0, "Z", "A", 30000},
        {"2008 the rest up to the maximum", 2008, 4, {true, 1020000}, 30000, 0, 0, 0, 0, 0, 0, "Z", "A", 14880},
        {"2008 without a personal number", 2008, 4, {false, 1034880}, 30000, 0, 0, 0, 0, 0, 0, "Z", "A", 30000},
        {"2007 has no yearly maximum", 2007, 4, {true, 1034880}, 30000, 0, 0, 0, 0, 0, 0, "Z", "A", 30000},
        {"month 13", 2007, 13, {}, 9000, 0, 0, 0, 0, 0, 0, "M", "A", 0},
        {"month 0", 2007, 0, {}, 9000, 0, 0, 0, 0, 0, 0, "M", "A", 0},
    };
    // The rule's text is printed on a failure, since the numbers alone would not tell which row
    // broke. The social code stays at P because only the health and sickness codes vary here.
    for (const auto& c : cases)
        EXPECT_EQ(ComputeZPZaklad(par, c.rok, c.mesic, c.rocni, c.hruba, c.vylouceno, c.nvDny, c.vylDoby, c.neprKalDny,
                                  c.predchozi, c.pridany, Odvod(c.zdr, "P", c.nem)),
                  c.vysledek)
            << c.pravidlo;
}

// Unlike the health base, this one takes no month and no day counts, so code M gives the full
// 7500. Fractions go up to whole crowns: 9000.4 becomes 9001 with code P, and 8001 with code D
// after the 1000 for a pensioner. An unknown code yields 0 and not the earnings.
TEST(PayrollFormulas, SocialBase)
{
    const TParRok par = Parametry();
    const struct {
        const char* pravidlo;
        int rok;
        TRocniZaklad rocni;
        double hruba, vylouceno, predchozi, pridany;
        const char* soc;
        double vysledek;
    } cases[] = {
        {"M the minimum base", 2007, {}, 3000, 0, 0, 0, "M", 7500},
        {"D rounded up, less the pensioner's amount", 2007, {}, 9000.4, 0, 0, 0, "D", 8001},
        {"D never below 0", 2007, {}, 500, 0, 0, 0, "D", 0},
        {"P from earnings rounded up", 2007, {}, 9000.4, 0, 0, 0, "P", 9001},
        {"P less excluded income plus added base", 2007, {}, 9000, 1000, 0, 200, "P", 8200},
        {"0 no base", 2007, {}, 9000, 0, 0, 0, "0", 0},
        {"R no base", 2007, {}, 9000, 0, 0, 0, "R", 0},
        {"unknown code", 2007, {}, 9000, 0, 0, 0, "X", 0},
        {"2008 the rest up to the maximum", 2008, {true, 1020000}, 30000, 0, 0, 0, "P", 14880},
        {"2008 recomputation", 2008, {true, 1034880}, 30000, 0, 30000, 0, "P", 30000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ComputeSPZaklad(par, c.rok, c.rocni, c.hruba, c.vylouceno, c.predchozi, c.pridany, Odvod("Z", c.soc, "A")),
            c.vysledek)
            << c.pravidlo;

    // The minimum base is spread over the days given last: 3 × 8000 / 30 = 800, and 8000 / 31 =
    // 258.06 goes down to 258. Zero or negative leave days give 0, and so does a month length of
    // 0, which would otherwise be a division by zero.
    EXPECT_EQ(ComputeNVZakladDny(3, 8000, 30), 800);
    EXPECT_EQ(ComputeNVZakladDny(1, 8000, 31), 258);
    EXPECT_EQ(ComputeNVZakladDny(0, 8000, 30), 0);
    EXPECT_EQ(ComputeNVZakladDny(-2, 8000, 30), 0);
    EXPECT_EQ(ComputeNVZakladDny(3, 8000, 0), 0);

    // Reaching the maximum exactly counts as reached, and one crown less does not. With the flag
    // false, or in a year before 2008, the answer is false however high the sum is.
    EXPECT_TRUE(DosazenMaxZaklad(2008, {true, 1034880}, 1034880));
    EXPECT_FALSE(DosazenMaxZaklad(2008, {true, 1034879}, 1034880));
    EXPECT_FALSE(DosazenMaxZaklad(2008, {false, 2000000}, 1034880));
    EXPECT_FALSE(DosazenMaxZaklad(2007, {true, 2000000}, 1034880));
}

// Premiums are rounded up to whole crowns. In the unpaid-leave case the ordinary part is 9800 -
// 800 = 9000 at 4.5 %, which is 405, and the 800 is charged at 4.5 + 9 = 13.5 %, which is 108;
// together 513.
TEST(PayrollFormulas, Premiums)
{
    EXPECT_EQ(ComputeZPPrac(20000, 0, 4.5, 9), 900);
    EXPECT_EQ(ComputeZPPrac(10001, 0, 4.5, 9), 451);  // 450.045 up
    // The employee pays the whole premium on the unpaid-leave part.
    EXPECT_EQ(ComputeZPPrac(9800, 800, 4.5, 9), 513);
    EXPECT_EQ(ComputeZPPrac(0, 0, 4.5, 9), 0);
    EXPECT_EQ(ComputeZPPrac(-10, 0, 4.5, 9), 0);
    // The total is rounded as one sum: 10001 × 13.5 % = 1350.135, up to 1351. The employer's share
    // is then the total less the employee's 451, so the two shares add up to the total. Rounding
    // the employer's 9 % by itself would give 901 and one crown too many.
    EXPECT_EQ(ComputeZPSazbami(10001, 4.5, 9), 1351);
    EXPECT_EQ(ComputeZPPodnikSazbami(10001, 4.5, 9, 451), 900);
    // The difference is not cut at zero: with no base the employee's 513 comes back as -513.
    EXPECT_EQ(ComputeZPPodnikSazbami(0, 4.5, 9, 513), -513);
    EXPECT_EQ(ComputeSPPrac(10001, 6.5), 651);
    EXPECT_EQ(ComputeSPPrac(0, 6.5), 0);
    EXPECT_EQ(ComputePojistneSazbou(10001, 26), 2601);
    EXPECT_EQ(ComputePojistneSazbou(0, 26), 0);
}

// The values of TPojistneZdaneni are the gross wage, the employee's health premium, the total
// health premium, the employee's social premium and the employer's social premium. Health is thus
// held as a total and social as the employer's part, so the employer's health premium has to be
// worked out as 2700 - 900 = 1800.
TEST(PayrollFormulas, TaxBase)
{
    // For 2007 the wage gives 20000 - 900 - 1600 = 17500 and the second one 5000 - 225 - 400 =
    // 4375; with the 100 and 50 added this makes 22025. For 2008 they give 20000 + 1800 + 5200 =
    // 27000 and 5000 + 450 + 1300 = 6750, which makes 33900 with the same additions.
    const TPojistneZdaneni mzda{20000, 900, 2700, 1600, 5200};
    const TPojistneZdaneni soubeh{5000, 225, 675, 400, 1300};
    // Before 2008 the employee's premiums come off the gross wages.
    EXPECT_EQ(ComputeZaklDane(2007, 0, mzda, 100, soubeh, 50), 22025);
    // From 2008 the employer's premiums are added.
    EXPECT_EQ(ComputeZaklDane(2008, 0, mzda, 100, soubeh, 50), 33900);
    EXPECT_EQ(ComputeZaklDane(2008, 0, mzda, 0, {}, 0), 27000);
    EXPECT_EQ(ComputeZaklDane(2008, 7, mzda, 100, soubeh, 50), 0);  // taxed on the linked row
    EXPECT_EQ(ComputeZaklDanePoOdpoctu(10000, 2500), 7500);
    // A deduction larger than the base leaves 0, not a negative base.
    EXPECT_EQ(ComputeZaklDanePoOdpoctu(2000, 2500), 0);
}

TEST(PayrollFormulas, TaxBaseRounding)
{
    // The kind of tax chooses the rounding: Z goes up, S goes down, N has no base. An unknown kind
    // leaves the fraction as it is, but a negative base still becomes 0. The 1234.995 row would
    // turn into 1235 if the value were first rounded to two decimals.
    const struct {
        const char* typ;
        double zaklad, vysledek;
    } cases[] = {
        {"Z", 10000, 10000},
        {"Z", 10001, 10100},
        {"Z", 10000.5, 10100},  // up to whole hundreds, a fraction of a
                                // crown too
        {"Z", 100, 100},
        {"Z", 100.2, 200},
        {"Z", 50.5, 51},  // up to 100 crowns: up to whole crowns
        {"Z", 0, 0},
        {"Z", -5, 0},
        {"S", 1234.5, 1234},
        {"S", 1234.98, 1234},
        {"S", 1234.995, 1234},  // the withholding base goes down to whole crowns
        {"S", 0.5, 0},
        {"N", 5000, 0},
        {"X", 50.5, 50.5},
        {"X", -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeZaklDaneRound(QString::fromLatin1(c.typ), c.zaklad), c.vysledek) << c.typ << " " << c.zaklad;

    // With the declaration the kind is Z even for a wage under the limit. Without it a wage equal
    // to the limit is still S, and 5000.01 is already Z.
    EXPECT_EQ(TypDaneZLimitu(true, 3000, 5000), u"Z"_s);
    EXPECT_EQ(TypDaneZLimitu(false, 5000, 5000), u"S"_s);
    EXPECT_EQ(TypDaneZLimitu(false, 5000.01, 5000), u"Z"_s);
}

// The bands hold yearly amounts. Each Rozdil is the tax on all lower bands: 121200 × 12 % = 14544,
// and 14544 + 97200 × 19 % = 33012. If a bound or a rate changes, the later Rozdil values have to
// be worked out again.
QList<TZalohaBracket> Pasma()
{
    // The underscore in do_ is needed because do is a C++ keyword.
    auto pasmo = [](double od, double do_, double rozdil, double dan) {
        TZalohaBracket p;
        p.CastkaOd = od;
        p.CastkaDo = do_;
        p.Rozdil = rozdil;
        p.Dan = dan;
        return p;
    };
    return {pasmo(0, 121200, 0, 12), pasmo(121200, 218400, 14544, 19), pasmo(218400, 331200, 33012, 25),
            pasmo(331200, 999999999, 61212, 32)};
}

TEST(PayrollFormulas, AdvanceAndWithholdingTax)
{
    const TParRok par = Parametry();
    // A monthly base is looked up in yearly bands, so the bounds and Rozdil come back divided by
    // twelve: 121200 / 12 = 10100 and 14544 / 12 = 1212. The rate is not divided.
    const TZalohaBracket druhe = MesicniPasmo(Pasma(), 15000);
    EXPECT_EQ(druhe.CastkaOd, 10100);
    EXPECT_EQ(druhe.Rozdil, 1212);
    EXPECT_EQ(druhe.Dan, 19);
    EXPECT_EQ(MesicniPasmo(Pasma(), 10100).Dan, 12);  // the band's upper bound belongs to it
    // The last band ends at 999999999 / 12 = 83333333.25 a month, so 90000000 fits none. The
    // result is then a band with a zero rate, the same as for an empty list.
    EXPECT_EQ(MesicniPasmo(Pasma(), 90000000).Dan, 0);
    EXPECT_EQ(MesicniPasmo({}, 100).Dan, 0);

    // The band tax on 15050 is 1212 + (15050 - 10100) × 19 % = 2152.5, which shows the direction
    // of rounding: Z gives 2153 and S gives 2152. The limit of 5000 is compared with the gross
    // wage, while the tax is taken from the base: 3999 × 15 % = 599.85, down to 599. Without the
    // declaration a gross wage above the limit brings in the 20 % rate, so 15050 gives 3010.
    const struct {
        const char* pravidlo;
        const char* typ;
        bool prohlaseni;
        double hruba, zaklad;
        double vysledek;
    } cases[] = {
        {"Z with the declaration: the band, up", "Z", true, 20000, 15050, 2153},
        {"Z without it above the limit: the higher of band and rate", "Z", false, 20000, 15000, 3000},
        {"Z without it above the limit, band higher", "Z", false, 20000, 30000, 6000},
        {"Z up to the limit: the lower rate, down", "Z", false, 5000, 3999, 599},
        {"S with the declaration above the limit: the band, down", "S", true, 20000, 15050, 2152},
        {"S without it above the limit: the higher rate", "S", false, 20000, 15050, 3010},
        {"S up to the limit: the lower rate", "S", false, 4000, 3999, 599},
        {"N no tax", "N", true, 20000, 15000, 0},
        {"unknown kind", "X", true, 20000, 15000, 0},
    };
    for (const auto& c : cases) {
        // The band has to be found for the same base that is then taxed, because the calculation
        // subtracts the band's lower bound from it.
        const TZalohaBracket pasmo = MesicniPasmo(Pasma(), c.zaklad);
        EXPECT_EQ(ComputeZalohaDane(par, pasmo, QString::fromLatin1(c.typ), c.prohlaseni, c.hruba, c.zaklad),
                  c.vysledek)
            << c.pravidlo;
    }
    // Band 30000: (30000 - 27600) × 32 % + 5101 = 5869 < 6000 at the higher rate.
    EXPECT_EQ(ComputeZalohaDane(par, MesicniPasmo(Pasma(), 30000), u"Z"_s, true, 40000, 30000), 5869);
    // Beyond the last band the band gives nothing.
    EXPECT_EQ(ComputeZalohaDane(par, TZalohaBracket(), u"Z"_s, true, 20000, 15000), 0);
}

TEST(PayrollFormulas, CreditsAndBonus)
{
    TBonusPodminka podminka;
    podminka.ZDRMinZakladLedna = 8001;  // the income test: 4000 (half, down)
    // The expected result lists the child credit used, the bonus and the other credits used. Other
    // credits come off the tax first: 1000 - 500 leaves 500, the child credit of 890 uses those
    // 500 and the remaining 390 becomes the bonus.
    const struct {
        const char* pravidlo;
        int rok;
        double sleva, hruba, dan, jine;
        TDanZvyhodneni vysledek;
    } cases[] = {
        {"no credits", 2008, 0, 20000, 1000, 0, {0, 0, 0}},
        {"other credits above the tax", 2008, 0, 20000, 1000, 2070, {0, 0, 1000}},
        {"child credit above the tax left", 2008, 890, 20000, 1000, 500, {500, 390, 500}},
        {"bonus below the smallest", 2008, 890, 20000, 870, 0, {870, 0, 0}},
        {"bonus cut to the largest", 2008, 5000, 20000, 0, 0, {0, 4350, 0}},
        {"gross below half the minimum base", 2008, 890, 3999, 0, 0, {0, 0, 0}},
        {"gross at half the minimum base", 2008, 890, 4000, 0, 0, {0, 890, 0}},
        {"negative child credit", 2008, -890, 4000, 100, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The last two arguments are the smallest and the largest bonus. A remainder of 890 - 870
        // = 20 is under 50 and is dropped entirely, while 5000 is cut to 4350.
        const TDanZvyhodneni out = ComputeDanZvyhodneni(c.rok, podminka, c.sleva, c.hruba, c.dan, c.jine, 50, 4350);
        EXPECT_EQ(out.SlevaUplatnena, c.vysledek.SlevaUplatnena) << c.pravidlo;
        EXPECT_EQ(out.Bonus, c.vysledek.Bonus) << c.pravidlo;
        EXPECT_EQ(out.JineSlevy, c.vysledek.JineSlevy) << c.pravidlo;
    }

    // 2005: the minimum base of the month prorated by the fund and the
    // hours worked, reduced by the disability percentage.
    TBonusPodminka rok2005;
    // The income test is 8000 × 84 / 168 = 4000, and 50 % off leaves 2000. Earnings of 2000
    // therefore bring the bonus and 1999 do not.
    rok2005.MinZaklad = 8000;
    rok2005.FondDny = 21;
    rok2005.FondHod = 168;
    rok2005.OdpracHod = 84;
    rok2005.InvalidProc = 50;
    rok2005.ZDRMinZakladLedna = 100000;  // not read in 2005
    EXPECT_EQ(ComputeDanZvyhodneni(2005, rok2005, 600, 2000, 0, 0, 50, 4350).Bonus, 600);
    EXPECT_EQ(ComputeDanZvyhodneni(2005, rok2005, 600, 1999, 0, 0, 50, 4350).Bonus, 0);
    // Without the disability reduction the threshold returns to 4000, so 3999 fails.
    rok2005.InvalidProc = 0;
    EXPECT_EQ(ComputeDanZvyhodneni(2005, rok2005, 600, 3999, 0, 0, 50, 4350).Bonus, 0);
    // With no fund of days and hours there is nothing to prorate by, so the full 8000 applies
    // although OdpracHod is still 84.
    rok2005.FondDny = 0;
    rok2005.FondHod = 0;
    EXPECT_EQ(ComputeDanZvyhodneni(2005, rok2005, 600, 7999, 0, 0, 50, 4350).Bonus, 0);
    EXPECT_EQ(ComputeDanZvyhodneni(2005, rok2005, 600, 8000, 0, 0, 50, 4350).Bonus, 600);

    // The tax of 1000 is used up by the two credits of 500, and the bonus of 390 then makes the
    // result negative, meaning money paid to the employee.
    EXPECT_EQ(ComputeDanPoSlevach(1000, 390, 500, 500), -390);
}

TEST(PayrollFormulas, CreditAmountsAndTypes)
{
    const TParRok par = Parametry();
    // The monthly amount is a twelfth of the yearly one, except for N: the spouse credit exists
    // only for the year, so its monthly amount is 0. It is also the only code with a value in the
    // third column. Codes without an amount, the empty one included, give 0.
    const struct {
        const char* kod;
        double rocni, mesicni, manzel;
    } cases[] = {
        {"Z", 24840, 2070, 0}, {"D", 10680, 890, 0}, {"N", 24840, 0, 24840}, {"C", 2520, 210, 0}, {"P", 5040, 420, 0},
        {"T", 16140, 1345, 0}, {"S", 4020, 335, 0},  {"V", 0, 0, 0},         {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const QString kod = QString::fromLatin1(c.kod);
        EXPECT_EQ(AnnualTaxCreditAmount(kod, par), c.rocni) << c.kod;
        EXPECT_EQ(MonthlyTaxCreditAmount(kod, par), c.mesicni) << c.kod;
        EXPECT_EQ(AnnualSpouseCreditAmount(kod, par), c.manzel) << c.kod;
    }

    // The meaning of a code depends on the year. D is a non-taxable part in 2004 and a child
    // credit from 2005; Z turns into a tax credit in 2006. In each row exactly one of the three
    // questions is answered yes.
    const struct {
        int rok;
        const char* typ;
        bool nezdanitelna, deti, slevy;
    } typy[] = {
        {2004, "D", true, false, false}, {2004, "Z", true, false, false}, {2004, "A", true, false, false},
        {2005, "D", false, true, false}, {2005, "Z", true, false, false}, {2005, "A", true, false, false},
        {2006, "D", false, true, false}, {2006, "Z", false, false, true}, {2006, "L", false, false, true},
        {2006, "A", true, false, false}, {2008, "R", true, false, false}, {2008, "V", false, false, true},
    };
    for (const auto& c : typy) {
        const QString typ = QString::fromLatin1(c.typ);
        EXPECT_EQ(IsNezdanitelnaCastTyp(c.rok, typ), c.nezdanitelna) << c.rok << c.typ;
        EXPECT_EQ(IsSlevaNaDetiTyp(c.rok, typ), c.deti) << c.rok << c.typ;
        EXPECT_EQ(IsSlevaNaDaniTyp(c.rok, typ), c.slevy) << c.rok << c.typ;
    }
    // The amounts match the monthly credits of codes P (420) and C (210) above. When both are
    // present, the first one decides and gives 75.
    EXPECT_EQ(InvaliditaProcentoBonusu(420, 210), 75);
    EXPECT_EQ(InvaliditaProcentoBonusu(0, 210), 50);
    EXPECT_EQ(InvaliditaProcentoBonusu(0, 0), 0);
}

TEST(PayrollFormulas, NetWageAndPayOut)
{
    // Premiums and tax are subtracted and the last amount is added: 20000 - 900 - 1300 - 2000 +
    // 100 = 15900.
    EXPECT_EQ(ComputeCistaMzda(20000, 900, 1300, 2000, 100), 15900);
    // The starting value of -1 shows that the call really writes the output, even when the
    // uncovered amount is 0.
    double nepokryto = -1;
    EXPECT_EQ(ComputeKVyplate(15900, 1000, 2000, 500, 300, 0, nepokryto), 13700);
    EXPECT_EQ(nepokryto, 0);
    // The sum is 15900 - 1000 - 2000 + 500 + 300 = 13700. An amount of 15000 to be covered does
    // not change the pay-out; the missing 1300 is only reported.
    EXPECT_EQ(ComputeKVyplate(15900, 1000, 2000, 500, 300, 15000, nepokryto), 13700);
    EXPECT_EQ(nepokryto, 1300);
    // A negative result is paid out as 0, and its 1500 is added to the 800 to be covered, which
    // makes 2300.
    EXPECT_EQ(ComputeKVyplate(1000, 2000, 500, 0, 0, 800, nepokryto), 0);  // F is -1500
    EXPECT_EQ(nepokryto, 2300);
    EXPECT_EQ(ComputeSrazkyCelkem(1000, 2000), 3000);
    EXPECT_EQ(ComputeVyplataSDavkami(15900, 1000, 500, 300), 15700);
    EXPECT_EQ(ComputeDobVHot(13700, 10000), 3700);
    EXPECT_EQ(ComputeDobVHot(13700, 15000), 0);
}

TEST(PayrollFormulas, AverageNetEarnings)
{
    TMzdParametry par;
    par.Platne = true;
    par.Par = Parametry();
    par.DanZvyhMin = 50;
    par.DanZvyhMax = 4350;
    // One band from zero with a rate of 15 makes the tax flat, so the result can be followed by
    // hand.
    const QList<TZalohaBracket> pasma2008 = {[] {
        TZalohaBracket p;
        p.CastkaDo = 999999999;
        p.Dan = 15;
        return p;
    }()};
    // Hours and average earnings give the gross wage: 40 × 4.348 weeks × 100 = 17392. The tax base
    // is 17392 + (2348 - 783) + 4522 = 23479. The tax left after credits is 3525 - 2070 - 890 =
    // 565, and the net wage is 17392 - 783 - 1131 - 565 = 14913.
    TPrumCistVydelZamest zamest;
    zamest.TydUvazHod = 40;
    zamest.PrumVydelek = 100;
    zamest.Odvod = Odvod("Z", "P", "A");
    zamest.Prohlaseni = true;
    zamest.SlevyNaDani = 2070;
    zamest.SlevaNaDeti = 890;
    // Gross 17392; premiums 783 + 1131 of the employee, 2348 + 4522 in
    // total and of the employer; tax base 23479 rounded to 23500; tax 3525
    // less the credits 2070 and 890.
    TPrumCistVydel out = ComputePrumCistVydel(2008, 4, par, par, pasma2008, zamest);
    EXPECT_DOUBLE_EQ(out.CistyVydelek, 14913);
    EXPECT_EQ(out.Bonus, 0);
    // The tax left after the other credits is 3525 - 2070 = 1455, so 2670 - 1455 = 1215 is paid as
    // a bonus. No tax is taken, and the net wage becomes 17392 - 1914 + 1215 = 16693.
    zamest.SlevaNaDeti = 2670;
    out = ComputePrumCistVydel(2008, 4, par, par, pasma2008, zamest);
    EXPECT_EQ(out.Bonus, 1215);
    EXPECT_DOUBLE_EQ(out.CistyVydelek, 16693);

    // A year or month out of range gives zeros. The employee still has the child credit of 2670
    // that has just produced a bonus, so the zero bonus for month 0 comes from the date.
    EXPECT_EQ(ComputePrumCistVydel(1899, 4, par, par, pasma2008, zamest).CistyVydelek, 0);
    EXPECT_EQ(ComputePrumCistVydel(2008, 13, par, par, pasma2008, zamest).CistyVydelek, 0);
    EXPECT_EQ(ComputePrumCistVydel(2008, 0, par, par, pasma2008, zamest).Bonus, 0);
}

TEST(PayrollFormulas, AccidentInsurance)
{
    // The rate is per thousand: 123456 × 2.8 / 1000 = 345.6768. The first number is the power of
    // ten to round to and the second the way: 0 down, 1 to the nearest, 2 up. So {1, 1} gives 350
    // and {-2, 1} gives 345.68. An unknown way or a power out of range, such as 5 or 25, leaves
    // the amount unrounded. The minimum of 400 replaces a lower result.
    const struct {
        int rad, zpusob;
        double zaklad, minimum, vysledek;
    } cases[] = {
        {0, 0, 123456, 0, 345},   {0, 1, 123456, 0, 346},    {0, 2, 123456, 0, 346},       {1, 0, 123456, 0, 340},
        {1, 1, 123456, 0, 350},   {-1, 2, 123456, 0, 345.7}, {-2, 1, 123456, 0, 345.68},   {0, 5, 123456, 0, 345.6768},
        {0, 1, 123456, 400, 400}, {0, 1, 100000, 0, 280},    {25, 1, 123456, 0, 345.6768},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ComputeUrazovePojisteni(c.rad, c.zpusob, c.zaklad, 2.8, c.minimum), c.vysledek)
            << c.rad << " " << c.zpusob;

    EXPECT_EQ(ZaokrouhleniTypText(0), u"dolů"_s);
    EXPECT_EQ(ZaokrouhleniTypText(1), u"aritmeticky"_s);
    EXPECT_EQ(ZaokrouhleniTypText(2), u"nahoru"_s);
    EXPECT_EQ(ZaokrouhleniTypText(3), QString());
    // The keys are the same powers of ten as above, here with their Czech names. Values outside -2
    // to 2 have no name and give an empty text.
    const struct {
        int rad;
        const char* text;
    } rady[] = {{0, "koruny"}, {1, "desetikoruny"}, {2, "stokoruny"}, {-1, "desetníky"}, {-2, "haléře"}, {3, ""},
                {-3, ""}};
    for (const auto& c : rady)
        EXPECT_EQ(ZaokrouhleniRadText(c.rad), QString::fromUtf8(c.text)) << c.rad;
}

}  // namespace
}  // namespace pelorn::payroll::test
