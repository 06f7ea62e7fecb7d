// The payroll formulas as the wage computation calls them: the yearly
// parameters read on the date each rule names, and the payroll sums by
// bound queries, on both engines.
#include "data/QGShippedRegisters.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMFormulasDb.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

// Two parameter rows of a year: the second starts on 1 July.
class PayrollFormulasDb : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db::Database& general = programDb();
        const QString table = general.requireTable(u"GPARROK.DB"_s);
        SqlBuilder later;
        later.ident(u"DatumOd"_s).raw(u" >= "_s).value(QDate(2031, 1, 1));
        general.exec(SqlBuilder::remove(table, later));
        const QStringList fields = {u"DatumOd"_s,      u"ZDRPojistneP"_s,  u"ZDRPodnikatel"_s, u"ZDRMinZaklad"_s,
                                    u"ZDRMaxZaklad"_s, u"SOCPodnikatel"_s, u"SrazkovaDan"_s,   u"NezdanitelneMinimum"_s,
                                    u"NDNemDny"_s,     u"NDNemDny2"_s,     u"NDNemDny3"_s,     u"NDSazba1"_s,
                                    u"NDSazba2"_s,     u"NDMax1"_s,        u"NDMax2"_s,        u"NDRedProc"_s,
                                    u"SOCMaxZaklad"_s};
        general.exec(SqlBuilder::insert(table, fields,
                                        {QDate(2031, 1, 1), 4.5, 9.0, 8000.0, 100000.0, 26.0, 5000.0, 24840.0, 3.0,
                                         30.0, 60.0, 25.0, 60.0, 480.0, 690.0, 40.0, 100000.0}));
        general.exec(SqlBuilder::insert(table, fields,
                                        {QDate(2031, 7, 1), 5.0, 9.0, 9000.0, 100000.0, 25.0, 6000.0, 30000.0, 3.0,
                                         30.0, 60.0, 50.0, 60.0, 480.0, 690.0, 40.0, 100000.0}));
    }
};

TEST_P(PayrollFormulasDb, AMidYearRowCountsFromItsDayForRatesFromJanuaryForCreditsAndTheKind)
{
    // Rates and bases: the row valid on the first day of the month.
    EXPECT_EQ(ComputeZPCelkem(2031, 6, 10000), 1350);
    EXPECT_EQ(ComputeZPCelkem(2031, 7, 10000), 1400);
    EXPECT_EQ(ComputeSPPodnik(2031, 6, 10000), 2600);
    EXPECT_EQ(ComputeSPPodnik(2031, 7, 10000), 2500);
    EXPECT_EQ(ComputeZPPodnik(2031, 7, 10000, 500), 900);
    EXPECT_TRUE(MzdParametryMesice(2031, 7).Platne);
    EXPECT_EQ(MzdParametryMesice(2031, 7).Par.ZDRMinZaklad, 9000);
    EXPECT_FALSE(MzdParametryMesice(1800, 1).Platne);
    EXPECT_FALSE(MzdParametryMesice(2031, 13).Platne);
    EXPECT_EQ(ComputeZPCelkem(2031, 13, 10000), 0);

    // Credits and the withholding kind: the row valid on 1 January.
    EXPECT_EQ(AnnualTaxCreditAmount(u"Z"_s, 2031), 24840);
    EXPECT_EQ(AnnualTaxCreditAmount(u"Z"_s, 2032), 30000);
    EXPECT_EQ(MonthlyTaxCreditAmount(u"Z"_s, 2031), 2070);
    EXPECT_EQ(AnnualTaxCreditAmount(u"Z"_s, 0), 0);
    EXPECT_EQ(TypDaneForPrijem(2031, false, 5500), u"Z"_s);
    EXPECT_EQ(TypDaneForPrijem(2032, false, 5500), u"S"_s);
    EXPECT_EQ(TypDaneForPrijem(2032, true, 5500), u"Z"_s);

    // Sickness benefits: the row valid on the first day of the incapacity.
    TNemDavkyVstup v;
    v.TypSkladby = u"N"_s;
    v.PrumDav = 400;  // base Up(400 × 40 %) = 160
    v.ZacNep = QDate(2031, 6, 30);
    v.DatumOd = QDate(2031, 7, 1);
    v.DatumDo = QDate(2031, 7, 2);
    v.DnyMinMes = 1;
    EXPECT_EQ(ComputeNemocenskeDavky(Company(), false, u"NOV1"_s, v).Dav[0], 40);
    v.ZacNep = QDate(2031, 7, 1);
    v.DnyMinMes = 0;
    EXPECT_EQ(ComputeNemocenskeDavky(Company(), false, u"NOV1"_s, v).Dav[0], 80);
    EXPECT_EQ(ComputeNemocenskeDavky(Company(), true, u"NOV1"_s, v).CastkaPr, 0);
}

TEST_P(PayrollFormulasDb, YearlyBasesAndTheirMaximum)
{
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, {u"ZaklZP"_s, u"ZaklSP"_s}, {20000.0, 20001.0});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"ZaklZP"_s, u"ZaklSP"_s}, {20000.5, 20000.0});
    EXPECT_DOUBLE_EQ(SumZaklZPRok(Company(), u"NOV1"_s, 2008), 40000.5);
    EXPECT_DOUBLE_EQ(SumZaklSPRok(Company(), u"NOV1"_s, 2008), 40001);
    EXPECT_EQ(SumZaklZPRok(Company(), u"NOV1"_s, 2007), 0);
    EXPECT_EQ(SumZaklZPRok(Company(), u"NEZNAMY"_s, 2008), 0);
    // The yearly base so far (MROCVZ) against the month's maximum.
    Insert(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s, u"ZaklZP"_s, u"ZaklSP"_s}, {u"NOV1"_s, 2031, 100000.0, 99999.0});
    EXPECT_TRUE(DosazenZPZakl(Company(), u"NOV1"_s, 2031, 8));
    EXPECT_FALSE(DosazenSPZakl(Company(), u"NOV1"_s, 2031, 8));
    EXPECT_FALSE(DosazenZPZakl(Company(), QString(), 2031, 8));
    EXPECT_FALSE(DosazenZPZakl(Company(), u"NOV2"_s, 2031, 8));
    Insert(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s, u"ZaklZP"_s, u"ZaklSP"_s}, {u"NOV1"_s, 2007, 1e9, 1e9});
    EXPECT_FALSE(DosazenZPZakl(Company(), u"NOV1"_s, 2007, 8));
    // The health base of the next month after the maximum; recomputed with
    // its stored base added back.
    EXPECT_EQ(ComputeZPZaklad(Company(), u"NOV1"_s, 2031, 8, 30000, 0, 0, 0, 0, 0, 0, u"HPP"_s), 0);
    EXPECT_EQ(ComputeZPZaklad(Company(), u"NOV1"_s, 2031, 8, 30000, 0, 0, 0, 0, 30000, 0, u"HPP"_s), 30000);
    EXPECT_EQ(ComputeSPZaklad(Company(), u"NOV1"_s, 2031, 8, 30000, 0, 0, 0, u"HPP"_s), 1);
    EXPECT_EQ(ComputeZPZaklad(Company(), u"NOV1"_s, 2031, 8, 30000, 0, 0, 0, 0, 0, 0, u"DPP"_s), 0);

    // The social bases of a range of periods.
    EXPECT_DOUBLE_EQ(SumZaklSPObdobi(Company(), QDate(), QDate()), 40001);
    EXPECT_DOUBLE_EQ(SumZaklSPObdobi(Company(), QDate(2008, 3, 1), QDate()), 20000);
    EXPECT_DOUBLE_EQ(SumZaklSPObdobi(Company(), QDate(), QDate(2008, 2, 1)), 20001);
    EXPECT_EQ(SumZaklSPObdobi(Company(), QDate(2008, 4, 1), QDate(2008, 12, 1)), 0);
}

TEST_P(PayrollFormulasDb, PayrollSumsAndCounts)
{
    // Unpaid days: unpaid leave and unexcused absence only.
    Update(u"MNEODPR.DB"_s, {u"Klic"_s}, {1}, {u"TypSkladby"_s, u"DnyPrac"_s}, {u"E"_s, 2.5});
    Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"TypSkladby"_s, u"DnyPrac"_s}, {2, 2, u"R"_s, 1.0});
    Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"TypSkladby"_s, u"DnyPrac"_s}, {3, 2, u"N"_s, 4.0});
    Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"TypSkladby"_s, u"DnyPrac"_s}, {4, 4, u"E"_s, 7.0});
    EXPECT_DOUBLE_EQ(SumNeplaceneDny(Company(), 2), 3.5);
    EXPECT_EQ(SumNeplaceneDny(Company(), 1), 0);

    // Days of excluded periods and of excused absences by the flags of each
    // row's component; a component with both flags counts in both.
    Update(u"MSKLADBY.DB"_s, {u"Skladba"_s}, {u"N1"_s}, {u"VyloucDoby"_s}, {true});
    Update(u"MSKLADBY.DB"_s, {u"Skladba"_s}, {u"D1"_s}, {u"OmluvAbs"_s}, {true});
    Update(u"MSKLADBY.DB"_s, {u"Skladba"_s}, {u"S1"_s}, {u"VyloucDoby"_s, u"OmluvAbs"_s}, {true, true});
    const struct {
        int klic;
        const char* skladba;
        double dny;
    } neodpr[] = {{1, "N1", 5}, {2, "D1", 2}, {3, "S1", 1}, {4, "N1", 7}};
    for (const auto& r : neodpr)
        Update(u"MNEODPR.DB"_s, {u"Klic"_s}, {r.klic}, {u"Skladba"_s, u"Dny"_s},
               {QString::fromLatin1(r.skladba), r.dny});
    Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"Dny"_s}, {5, 2, u"N1"_s, 0.5});
    Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"Dny"_s}, {6, 2, u"P1"_s, 3.0});
    double vylDoby = -1, omlAbs = -1;
    SumNeodprCa(Company(), 2, vylDoby, omlAbs);
    EXPECT_DOUBLE_EQ(vylDoby, 6.5);
    EXPECT_DOUBLE_EQ(omlAbs, 3);
    SumNeodprCa(Company(), 4, vylDoby, omlAbs);
    EXPECT_DOUBLE_EQ(vylDoby, 7);
    EXPECT_EQ(omlAbs, 0);
    SumNeodprCa(Company(), 1, vylDoby, omlAbs);
    EXPECT_EQ(vylDoby, 0);
    EXPECT_EQ(omlAbs, 0);

    // Leave days of the year up to and including the month.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, {u"DovolenaD"_s}, {2.0});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"DovolenaD"_s}, {1.5});
    EXPECT_DOUBLE_EQ(SumDovolenaDnyRok(Company(), u"NOV1"_s, 2008, 2), 2);
    EXPECT_DOUBLE_EQ(SumDovolenaDnyRok(Company(), u"NOV1"_s, 2008, 3), 3.5);
    EXPECT_EQ(SumDovolenaDnyRok(Company(), u"NOV1"_s, 2008, 1), 0);
    EXPECT_EQ(GetDovolenaNarokKlon(Company(), u"NOV1"_s, 2008), 20);
    EXPECT_EQ(GetDovolenaNarokKlon(Company(), u"NOV1"_s, 2007), 0);

    // Children and earlier surnames by bound queries (a quote in the key).
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {u"O'BRIEN"_s, u"Sean"_s});
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {u"O'BRIEN"_s, u"Mary"_s});
    EXPECT_EQ(PocetDeti(Company(), u"O'BRIEN"_s), 2);
    EXPECT_EQ(PocetDeti(Company(), u"NOV1"_s), 0);
    Insert(u"MPRIJM.DB"_s, {u"Prac"_s, u"Prijmeni"_s}, {u"NOV2"_s, u"Svobodová"_s});
    Insert(u"MPRIJM.DB"_s, {u"Prac"_s, u"Prijmeni"_s}, {u"NOV2"_s, u"Dvořáková"_s});
    EXPECT_EQ(SeznamPrijmeni(Company(), u"NOV2"_s), u"Dvořáková, Svobodová"_s);
    EXPECT_EQ(SeznamPrijmeni(Company(), u"NOV1"_s), QString());

    // The credits and non-taxable parts of a year by type.
    const struct {
        const char* typ;
        double castka;
    } radky[] = {{"Z", 2070}, {"D", 890}, {"A", 100}, {"C", 210}};
    int klic = 1;
    for (const auto& r : radky)
        Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"MesCastka"_s},
               {klic++, u"NOV1"_s, 2008, QString::fromLatin1(r.typ), r.castka});
    EXPECT_DOUBLE_EQ(SumNezdanitelneCasti(Company(), u"NOV1"_s, 2008), 100);
    EXPECT_DOUBLE_EQ(SumSlevaNaDeti(Company(), u"NOV1"_s, 2008), 890);
    EXPECT_DOUBLE_EQ(SumSlevyNaDani(Company(), u"NOV1"_s, 2008), 2280);
    EXPECT_EQ(InvaliditaProcentoBonusu(Company(), u"NOV1"_s, 2008), 50);
    EXPECT_EQ(SumSlevyNaDani(Company(), u"NOV1"_s, 2007), 0);

    // The planning calendar's calendar days prorate the unpaid-leave base.
    Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s},
           {2031, 8, 31.0, 21.0, 1.0});
    EXPECT_EQ(ComputeNVZakladDny(Company(), 2031, 8, 3, 9000), 871);
    EXPECT_EQ(ComputeNVZakl(Company(), 2031, 8, 3), 871);
    EXPECT_EQ(ComputeNVZakladDny(Company(), 2031, 9, 3, 9000), 0);
    EXPECT_EQ(ComputeFondDny(Company(), 2031, 8, 20000), 22);
    EXPECT_EQ(ComputeFondDny(Company(), 2031, 8, 0), 21);
}

// Within a scope each day's parameters are read once: an edit of the
// register meanwhile is seen only after the outermost scope ends; nested
// scopes keep the days of the outer one.
TEST_P(PayrollFormulasDb, ParametersReadOncePerDayWithinAScope)
{
    db::Database& general = programDb();
    const auto setRate = [&](double rate) {
        SqlBuilder row;
        row.ident(u"DatumOd"_s).raw(u" = "_s).value(QDate(2031, 7, 1));
        general.exec(SqlBuilder::update(general.requireTable(u"GPARROK.DB"_s), {u"ZDRPojistneP"_s}, {rate}, row));
    };
    {
        const TMzdParametryScope scope;
        EXPECT_EQ(ComputeZPCelkem(2031, 7, 10000), 1400);
        setRate(6.0);
        {
            const TMzdParametryScope inner;
            EXPECT_EQ(ComputeZPCelkem(2031, 7, 10000), 1400);
        }
        EXPECT_EQ(ComputeZPCelkem(2031, 7, 10000), 1400);
        // Another day is read when first asked.
        EXPECT_EQ(ComputeZPCelkem(2031, 8, 10000), 1500);
    }
    EXPECT_EQ(ComputeZPCelkem(2031, 7, 10000), 1500);
    setRate(5.0);
    EXPECT_EQ(ComputeZPCelkem(2031, 7, 10000), 1400);
}

TEST_P(PayrollFormulasDb, EasterMondayIsNoWorkingDay)
{
    // 24 to 30 March 2008: Easter Monday on the 24th.
    EXPECT_TRUE(IsSvatek(QDate(2008, 3, 24)));
    EXPECT_FALSE(IsSvatek(QDate(2008, 3, 25)));
    EXPECT_EQ(ComputePocetPracDnu(false, QDate(2008, 3, 24), QDate(2008, 3, 30)), 4);
    EXPECT_EQ(ComputePocetPracDnu(true, QDate(2008, 3, 24), QDate(2008, 3, 30)), 5);
}

PELORN_DATA_BOTH_ENGINES(PayrollFormulasDb);

// The yearly parameters and the tax table the program ships.
class PayrollFormulasShipped : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
    }

    struct TMzda {
        double ZPPrac = 0, SPPrac = 0, ZaklDane = 0, Dan = 0, Bonus = 0, DanPoSlevach = 0, CistaMzda = 0;
    };
    // A monthly wage of category HPP computed as the wage computation
    // does, with the taxpayer's credit when the declaration is signed.
    // prac: the employee whose yearly bases so far cap the month's bases.
    TMzda Mzda(int rok, int mesic, double hruba, bool prohlaseni, int deti, const QString& prac = QString())
    {
        TMzda m;
        const TParRok par = MzdParametryMesice(rok, mesic).Par;
        const double zaklZP = ComputeZPZaklad(Company(), prac, rok, mesic, hruba, 0, 0, 0, 0, 0, 0, u"HPP"_s);
        const double zaklSP = ComputeSPZaklad(Company(), prac, rok, mesic, hruba, 0, 0, 0, u"HPP"_s);
        TPojistneZdaneni pojistne;
        pojistne.HrubaMzda = hruba;
        pojistne.ZPPrac = m.ZPPrac = ComputeZPPrac(zaklZP, 0, par.ZDRPojistneP, par.ZDRPodnikatel);
        pojistne.ZPCelkem = ComputeZPCelkem(rok, mesic, zaklZP);
        pojistne.SPPrac = m.SPPrac = ComputeSPPrac(zaklSP, par.SOCPojistneP);
        pojistne.SPPodnik = ComputeSPPodnik(rok, mesic, zaklSP);
        const QString typ = TypDaneForPrijem(rok, prohlaseni, hruba);
        m.ZaklDane = ComputeZaklDaneRound(typ, ComputeZaklDane(rok, 0, pojistne, 0, {}, 0));
        m.Dan = ComputeZalohaDane(rok, mesic, typ, prohlaseni, hruba, m.ZaklDane);
        const double sleva = prohlaseni ? MonthlyTaxCreditAmount(u"Z"_s, rok) : 0;
        const double naDeti = deti * MonthlyTaxCreditAmount(u"D"_s, rok);
        const TDanZvyhodneni zv =
            ComputeDanZvyhodneni(rok, mesic, 0, 0, 0, naDeti, hruba, par.ZDRMinZaklad, m.Dan, 0, sleva);
        m.Bonus = zv.Bonus;
        m.DanPoSlevach = ComputeDanPoSlevach(m.Dan, zv.Bonus, zv.SlevaUplatnena, zv.JineSlevy);
        m.CistaMzda = ComputeCistaMzda(hruba, m.ZPPrac, m.SPPrac, m.DanPoSlevach, 0);
        return m;
    }
};

// Within a parameter scope the year's tax table is read once: the advance
// is the one computed without a scope, at each band's bound, just above it,
// inside the band, below every band and above every band.
TEST_P(PayrollFormulasShipped, TheAdvanceWithinAScopeIsTheOneWithout)
{
    for (const int rok : {2007, 2008}) {
        const QList<TZalohaBracket> pasma = ReadZalohaPasma(rok);
        ASSERT_FALSE(pasma.isEmpty()) << rok;
        QList<double> zaklady = {-500, 0, 1e9};
        for (const TZalohaBracket& p : pasma)
            zaklady << p.CastkaDo / 12 << p.CastkaDo / 12 + 0.01 << (p.CastkaOd + p.CastkaDo) / 24;
        for (const double zaklad : zaklady) {
            SCOPED_TRACE(std::to_string(rok) + " " + std::to_string(zaklad));
            const double without = ComputeZalohaDane(rok, 3, u"Z"_s, true, zaklad, zaklad);
            const TMzdParametryScope scope;
            EXPECT_EQ(ComputeZalohaDane(rok, 3, u"Z"_s, true, zaklad, zaklad), without);
            EXPECT_EQ(ComputeZalohaDane(rok, 3, u"Z"_s, true, zaklad, zaklad), without);
        }
    }
}

TEST_P(PayrollFormulasShipped, MonthlyWagesOf2007And2008)
{
    const struct {
        const char* pripad;
        int rok;
        double hruba;
        bool prohlaseni;
        int deti;
        TMzda vysledek;
    } cases[] = {
        // Worked by hand from the published rates; no worked wage example
        // of a ministry, the tax administration or an insurer was found.
        // 2007: the advance from the monthly band 10 100 to 18 200 crowns
        // (1 212 + 19 % of the excess) less the credit of 600 a month; the
        // yearly bands and credits as
        // https://finance.idnes.cz/vyplnte-spravne-danove-odpocty-dnj-/poj.aspx?c=A080211_142304_fi_blind_hla
        // gives them.
        {"2007 20 000 with the declaration", 2007, 20000, true, 0, {900, 1600, 17500, 2618, 0, 2018, 15482}},
        {"2007 20 000 with a child", 2007, 20000, true, 1, {900, 1600, 17500, 2618, 0, 1518, 15982}},
        // 2008: 15 % of the gross wage with the employer's premiums, the
        // base up to whole hundreds; credits 2 070 and 890 a month. The
        // premiums of 8 % and 26 % as
        // https://www.cssz.cz/cz/o-cssz/informace/media/tiskove-zpravy/tiskove-zpravy-2007/2007-12-27-dulezite-udaje-pro-rok-2008.htm
        // gives them.
        {"2008 20 000 with the declaration", 2008, 20000, true, 0, {900, 1600, 27000, 4050, 0, 1980, 15520}},
        {"2008 25 000: the base rounded up", 2008, 25000, true, 0, {1125, 2000, 33800, 5070, 0, 3000, 18875}},
        {"2008 20 000 with a child", 2008, 20000, true, 1, {900, 1600, 27000, 4050, 0, 1090, 16410}},
        {"2008 minimum wage", 2008, 8000, true, 0, {360, 640, 10800, 1620, 0, 0, 7000}},
        {"2008 minimum wage with a child: the bonus", 2008, 8000, true, 1, {360, 640, 10800, 1620, 890, -890, 7890}},
        {"2008 4 000 without the declaration: withholding", 2008, 4000, false, 0, {180, 320, 5400, 810, 0, 810, 2690}},
    };
    for (const auto& c : cases) {
        const TMzda m = Mzda(c.rok, 3, c.hruba, c.prohlaseni, c.deti);
        EXPECT_EQ(m.ZPPrac, c.vysledek.ZPPrac) << c.pripad;
        EXPECT_EQ(m.SPPrac, c.vysledek.SPPrac) << c.pripad;
        EXPECT_EQ(m.ZaklDane, c.vysledek.ZaklDane) << c.pripad;
        EXPECT_EQ(m.Dan, c.vysledek.Dan) << c.pripad;
        EXPECT_EQ(m.Bonus, c.vysledek.Bonus) << c.pripad;
        EXPECT_EQ(m.DanPoSlevach, c.vysledek.DanPoSlevach) << c.pripad;
        EXPECT_EQ(m.CistaMzda, c.vysledek.CistaMzda) << c.pripad;
    }
}

// A December wage of 2008 once the yearly bases come near the maximum of
// 1 034 880 (the press release of the social security administration of
// 27 December 2007 above): premiums only from what is left under it, and
// the tax base without the employer's premiums of the part above it
// (computed: no published example reaches the maximum).
TEST_P(PayrollFormulasShipped, A2008WageAfterTheYearlyMaximumBases)
{
    const struct {
        const char* pripad;
        double dosud;
        TMzda vysledek;
    } cases[] = {
        // 34 880 left: premiums 1 570 + 3 139 and 2 791 + 9 069; the tax
        // base 112 208 up to 112 300, 15 % = 16 845 less 2 070.
        {"34 880 left under the maximum", 1000000, {1570, 2791, 112300, 16845, 0, 14775, 80864}},
        // Reached: no premiums, the tax base is the gross wage.
        {"the maximum reached", 1034880, {0, 0, 100000, 15000, 0, 12930, 87070}},
    };
    for (const auto& c : cases) {
        Update(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008}, {u"ZaklZP"_s, u"ZaklSP"_s},
               {c.dosud, c.dosud});
        const TMzda m = Mzda(2008, 12, 100000, true, 0, u"NOV1"_s);
        EXPECT_EQ(m.ZPPrac, c.vysledek.ZPPrac) << c.pripad;
        EXPECT_EQ(m.SPPrac, c.vysledek.SPPrac) << c.pripad;
        EXPECT_EQ(m.ZaklDane, c.vysledek.ZaklDane) << c.pripad;
        EXPECT_EQ(m.Dan, c.vysledek.Dan) << c.pripad;
        EXPECT_EQ(m.DanPoSlevach, c.vysledek.DanPoSlevach) << c.pripad;
        EXPECT_EQ(m.CistaMzda, c.vysledek.CistaMzda) << c.pripad;
    }
}

TEST_P(PayrollFormulasShipped, SicknessBenefitOf2008BeforeThirtiethJune)
{
    // A daily base of 500: reduced to 90 % of it, 450; 60 % from the 4th
    // day, 270 a day; nothing for the first three days before 30 June.
    TNemDavkyVstup v;
    v.TypSkladby = u"N"_s;
    v.PrumDav = 500;
    v.ZacNep = QDate(2008, 3, 3);
    v.DatumOd = v.ZacNep;
    v.DatumDo = QDate(2008, 3, 12);
    const TNemDavkyVystup out = ComputeNemocenskeDavky(Company(), false, u"NOV1"_s, v);
    EXPECT_EQ(out.VymZak[0], 450);
    EXPECT_EQ(out.Dav[0], 0);
    EXPECT_EQ(out.Dav[1], 270);
    EXPECT_EQ(out.Dny[0], 3);
    EXPECT_EQ(out.Dny[1], 7);
    EXPECT_EQ(out.CastkaPr, 1890);
}

// A row of an incapacity with a daily base of 1 000.
TNemDavkyVstup Neschopnost(const QString& typ, QDate zacNep, QDate od, QDate do_, double dnyMinMes = 0,
                           double sazba = 0, double dnyOCR = 0)
{
    TNemDavkyVstup v;
    v.TypSkladby = typ;
    v.ZacNep = zacNep;
    v.DatumOd = od;
    v.DatumDo = do_;
    v.DnyMinMes = dnyMinMes;
    v.Sazba = sazba;
    v.DnyOCR = dnyOCR;
    v.PrumDav = 1000;
    return v;
}

// Published benefits of incapacities that began in 2007, in 2008 before
// 30 June, from 30 June and from 1 September 2008, run through the wrapper
// with the shipped parameters. A daily base of 1 000 lies above the second
// reduction limit, so each row gives the largest benefit of its band: the
// reduced base 550 × 90 % + 240 × 60 % = 639 (2007: 550 + 144 = 694 from
// the 15th day). Rows marked "computed" have no published figure of their
// own; they follow from the published rates.
TEST_P(PayrollFormulasShipped, PublishedSicknessBenefitsOf2007And2008)
{
    using D = QDate;
    const struct {
        const char* pripad;
        TNemDavkyVstup vstup;
        double dav[4], dny[4], castka;
    } cases[] = {
        // 2007: at most 160 a day for the first three days
        // (https://finance.idnes.cz/nemocenska-bude-od-ledna-nizsi-spocitejte-si-kolik-presne-dostanete-11k-/p_dane.aspx?c=A071210_124024_fi_osobni_amr),
        // at most 479 a day once the first two weeks are over
        // (https://finance.idnes.cz/spocitejte-si-jakou-dostanete-nemocenskou-f2e-/poj.aspx?c=A080114_140429_fi_blind_hla);
        // days 4 to 14: 69 % of 639, 441 (computed).
        {"2007, 20 days",
         Neschopnost(u"N"_s, D(2007, 3, 5), D(2007, 3, 5), D(2007, 3, 24)),
         {160, 441, 479, 0},
         {3, 11, 6, 0},
         480 + 4851 + 2874},
        // 2008 before 30 June: nothing for the first three days, 60 % to the
        // 30th day, 66 % to the 60th, 72 % after
        // (https://www.cssz.cz/cz/o-cssz/informace/media/tiskove-zpravy/tiskove-zpravy-2007/2007-12-27-dulezite-udaje-pro-rok-2008.htm);
        // at most 461 a day (the idnes article of 14 January 2008 above).
        {"2008 February, days 1 to 26",
         Neschopnost(u"N"_s, D(2008, 2, 4), D(2008, 2, 4), D(2008, 2, 29)),
         {0, 384, 422, 461},
         {3, 23, 0, 0},
         8832},
        {"2008 April, days 58 to 87",
         Neschopnost(u"N"_s, D(2008, 2, 4), D(2008, 4, 1), D(2008, 4, 30), 57),
         {0, 384, 422, 461},
         {0, 0, 3, 27},
         1266 + 12447},
        // From 30 June 2008 60 % from the first day
        // (https://www.mesec.cz/aktuality/od-zari-dostaneme-za-prvni-tri-dny-nemoci-25pct/,
        // https://www.podnikatel.cz/clanky/nemocenska-2008-vcera-dnes-a-zitra/).
        {"2008 from 30 June",
         Neschopnost(u"N"_s, D(2008, 7, 7), D(2008, 7, 7), D(2008, 7, 16)),
         {384, 384, 422, 461},
         {3, 7, 0, 0},
         3840},
        // From 1 September 2008 25 % for the first three days (mesec.cz above).
        {"2008 from 1 September",
         Neschopnost(u"N"_s, D(2008, 9, 8), D(2008, 9, 8), D(2008, 9, 17)),
         {160, 384, 422, 461},
         {3, 7, 0, 0},
         480 + 2688},
        // Nursing at 60 % and maternity at 69 % of the daily base (the press
        // release of the social security administration above); the rates
        // are the rows' own. The maternity base keeps the part up to the
        // first limit whole, 694 (computed).
        {"2008 nursing, 9 of 10 days",
         Neschopnost(u"O"_s, D(2008, 3, 10), D(2008, 3, 10), D(2008, 3, 19), 0, 60, 9),
         {384, 0, 0, 0},
         {9, 0, 0, 0},
         3456},
        {"2008 maternity, March",
         Neschopnost(u"P"_s, D(2008, 2, 15), D(2008, 3, 1), D(2008, 3, 31), 15, 69),
         {479, 0, 0, 0},
         {31, 0, 0, 0},
         14849},
    };
    for (const auto& c : cases) {
        const TNemDavkyVystup out = ComputeNemocenskeDavky(Company(), false, u"NOV1"_s, c.vstup);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out.Dav[i], c.dav[i]) << c.pripad << " band " << i + 1;
            EXPECT_EQ(out.Dny[i], c.dny[i]) << c.pripad << " band " << i + 1;
        }
        EXPECT_EQ(out.CastkaPr, c.castka) << c.pripad;
    }
}

TEST_P(PayrollFormulasShipped, AverageNetEarningsOfAnEmployee)
{
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"TydUvazHod"_s, u"PrumVydelek"_s, u"Prohlaseni"_s},
           {40.0, 100.0, true});
    // Gross 40 × 100 × 4.348 = 17 392; premiums 783 and 1 392 of the
    // employee, 2 348 and 4 522 in total and of the employer; tax base
    // 23 479 up to 23 500, tax 3 525 less the taxpayer's credit 2 070.
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"MesCastka"_s},
           {1, u"NOV1"_s, 2008, u"Z"_s, 2070.0});
    EXPECT_DOUBLE_EQ(ComputePrumCistVydel(Company(), u"NOV1"_s, 2008, 3).CistyVydelek, 13762);
    EXPECT_EQ(ComputePrumCistVydelDanBonus(Company(), u"NOV1"_s, 2008, 3), 0);
    // Three children: 2 670 against the 1 455 left, a bonus of 1 215.
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"MesCastka"_s},
           {2, u"NOV1"_s, 2008, u"D"_s, 2670.0});
    EXPECT_EQ(ComputePrumCistVydelDanBonus(Company(), u"NOV1"_s, 2008, 3), 1215);
    EXPECT_DOUBLE_EQ(ComputePrumCistVydel(Company(), u"NOV1"_s, 2008, 3).CistyVydelek, 16432);
    EXPECT_EQ(ComputePrumCistVydel(Company(), u"NOV1"_s, 1899, 3).CistyVydelek, 0);
    EXPECT_EQ(ComputePrumCistVydel(Company(), u"NOV1"_s, 2008, 13).CistyVydelek, 0);
}

PELORN_DATA_BOTH_ENGINES(PayrollFormulasShipped);

}  // namespace
}  // namespace pelorn::payroll::test
