// The computation of a monthly wage: the pass as a function of the wage's
// values and its period, and the wage of the data module whose stored
// fields follow their proposals until the clerk types over them.
#include "data/QGShippedRegisters.h"
#include "data/DataModLsys.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMCheckTexts.h"
#include "payroll/data/QMChecks.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageCompute.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"

#include <QDate>

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// The parameters of 2008 as the shipped registers hold them: 4.5 % + 9 %
// health, 8 % + 26 % social, a minimum base of 8 000, a flat tax of 15 %
// and a withholding limit of 5 000.
TMzdaKontext Kontext2008(const QString& zdrPoj = u"P"_s)
{
    TMzdaKontext k;
    k.ParMesice.Platne = true;
    TParRok& p = k.ParMesice.Par;
    p.ZDRPojistneP = 4.5;
    p.ZDRPodnikatel = 9;
    p.SOCPojistneP = 8;
    p.SOCPodnikatel = 26;
    p.ZDRMinZaklad = 8000;
    p.ZDRMaxZaklad = p.SOCMaxZaklad = 1034880;
    p.SrazkovaDan = 5000;
    p.SazZDanDoSD = p.SazZDanNadSD = 15;
    k.ParMesice.DanZvyhMin = 50;
    k.ParMesice.DanZvyhMax = 4350;
    k.SrazkovaDanLedna = 5000;
    k.ZDRMinZakladLedna = 8000;
    TZalohaBracket pasmo;
    pasmo.CastkaDo = 999999999;
    pasmo.Dan = 15;
    k.Pasma = {pasmo};
    k.Odvod = {zdrPoj, u"P"_s, u"A"_s};
    k.KalDny = 31;
    k.HodinyDenne = 8;
    k.RocniZP = k.RocniSP = {true, 0};
    return k;
}

// A salary of 20 000 for a full month of March 2008 with the declaration.
TMzdaVstup Mzda2008()
{
    TMzdaVstup v;
    v.Rok = 2008;
    v.Mesic = 3;
    v.Prac = u"NOV1"_s;
    v.MesTarif = 20000;
    v.DnyVMes = 21;
    v.HodVMes = 168;
    v.Prohlaseni = true;
    v.Ulozene = {21, 168, 0, 168, 20000, 900, 20000, 1600, 4050, 0, 0, u"Z"_s};
    return v;
}

TEST(PayrollWageComputePass, EdgeCasesOfThePass)
{
    const struct {
        const char* what;
        std::function<void(TMzdaVstup&, TMzdaKontext&, TMzdaSledovane& posledni, TMzdaRezim&)> setUp;
        std::function<void(const TMzdaVypocet&)> check;
    } cases[] = {
        {"no fund hours: no average and no monthly wage", [](TMzdaVstup& v, auto&, auto&, auto&) { v.HodVMes = 0; },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.CaMesicniPrumer, 0);
             EXPECT_EQ(r.CaMesMzda, 0);
         }},
        {"hours equal to the fund: the salary exactly",
         [](TMzdaVstup& v, auto&, auto&, auto&) {
             v.MesTarif = 20001;
             v.HodVMes = v.Ulozene.MesicniMzdaH = 161;
         },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.CaMesMzda, 20001);
             EXPECT_EQ(r.CaMesicniPrumer, 124.23);
         }},
        {"both tariffs: each hour count follows the other's value of the same pass",
         [](TMzdaVstup& v, auto&, TMzdaSledovane& posledni, TMzdaRezim& rezim) {
             v.HodTarif = 100;
             v.Ulozene.MesicniMzdaH = 100;
             posledni = v.Ulozene;
             posledni.MesicniMzdaH = 100;
             rezim.Editace = true;
         },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.Ulozene.HodinovaMzdaH, 68);
             EXPECT_EQ(r.Ulozene.MesicniMzdaH, 100);
             EXPECT_EQ(r.CaHodMzda, 6800);
             EXPECT_EQ(r.CaHrubaMzda, 6800 + r.CaMesMzda);
         }},
        {"a category of insurance entered by hand marks R even when equal",
         [](auto&, TMzdaKontext& k, auto&, auto&) { k.Odvod.ZdrPoj = u"R"_s; },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.CaNesouladZaklZPZP, u"R"_s);
             EXPECT_EQ(r.CaNesouladZP, u"R"_s);
             EXPECT_EQ(r.CaNesouladZaklZP, QString());
             EXPECT_EQ(r.CaNesouladZaklSP, QString());
         }},
        {"no declaration filled in: the kind follows to empty and the base stays unrounded",
         [](TMzdaVstup& v, auto&, TMzdaSledovane& posledni, TMzdaRezim& rezim) {
             v.Prohlaseni.reset();
             v.ZaklDanZv = 0.4;
             posledni = v.Ulozene;
             rezim.Editace = true;
         },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.Navrhy.TypDan, QString());
             EXPECT_EQ(r.Ulozene.TypDan, QString());
             EXPECT_EQ(r.CaZakladRound, 27000.4);
             EXPECT_EQ(r.CaNazevDane, QString());
         }},
        {"a secondary wage of a concurrent employment pays no tax",
         [](TMzdaVstup& v, auto&, TMzdaSledovane& posledni, TMzdaRezim& rezim) {
             v.PPSKlicMzdy = 7;
             posledni = v.Ulozene;
             rezim.Editace = true;
         },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.CaZakladDane, 0);
             EXPECT_EQ(r.Ulozene.TypDan, u"N"_s);
             EXPECT_EQ(r.CaNazevDane, u"Neodvádí tato m"_s);
             EXPECT_EQ(r.Ulozene.Dan, 0);
         }},
        {"2008 in edit: the yearly cap takes the base the wage had when its edit began",
         [](TMzdaVstup& v, TMzdaKontext& k, TMzdaSledovane& posledni, TMzdaRezim& rezim) {
             k.RocniZP = {true, 1030000};
             v.Ulozene.ZaklZP = 5000;  // typed since
             posledni = v.Ulozene;
             posledni.ZaklZP = 20000;
             rezim = {true, 20000, 20000};
         },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.Navrhy.ZaklZP, 20000);
             EXPECT_EQ(r.Ulozene.ZaklZP, 5000);
             EXPECT_EQ(r.CaNesouladZaklZP, u"!"_s);
         }},
        {"2008 browsed: the cap takes the stored base",
         [](TMzdaVstup& v, TMzdaKontext& k, auto&, auto&) {
             k.RocniZP = {true, 1030000};
             v.Ulozene.ZaklZP = 5000;
         },
         [](const TMzdaVypocet& r) { EXPECT_EQ(r.Navrhy.ZaklZP, 9880); }},
        {"more to the account than due: the debt, nothing in cash",
         [](TMzdaVstup& v, auto&, auto&, auto&) { v.NaUcet = 16000; },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.CaCistaMzda, 13450);
             EXPECT_EQ(r.CaDobirka, 13450);
             EXPECT_EQ(r.CaDluh, 2550);
             EXPECT_EQ(r.CaVHotovosti, 0);
         }},
        {"deductions and advance above the net wage",
         [](TMzdaVstup& v, auto&, auto&, auto&) {
             v.Srazky = 10000;
             v.Zaloha = 5000;
             v.NaUcet = 1000;
         },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.CaSrazkyCel, 15000);
             EXPECT_EQ(r.CaVyplata, 3450);
             EXPECT_EQ(r.CaDobirka, 0);
             EXPECT_EQ(r.CaDluh, 2550);
         }},
        {"a minimum health base: the employee pays the part below it in full",
         [](TMzdaVstup& v, TMzdaKontext& k, TMzdaSledovane& posledni, TMzdaRezim& rezim) {
             k.Odvod.ZdrPoj = u"M"_s;
             v.MesTarif = 5000;
             posledni = v.Ulozene;
             rezim.Editace = true;
         },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.Ulozene.ZaklZP, 8000);
             EXPECT_EQ(r.Ulozene.NVZa, 3000);
             EXPECT_EQ(r.Ulozene.ZPZa, 630);
             EXPECT_EQ(r.CaZPCelkem, 1080);
             EXPECT_EQ(r.Ulozene.SPZa, 400);
             EXPECT_EQ(r.CaZakladDane, 6750);
             EXPECT_EQ(r.Ulozene.Dan, 1020);
         }},
        // The bases are rounded as the income-tax law rounds them: an
        // advance base up to whole hundreds, a withholding base down to
        // whole crowns.
        {"an advance base a crown above a hundred goes up to the next hundred",
         [](TMzdaVstup& v, auto&, auto&, auto&) { v.ZaklDanZv = 0.99; },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.CaZakladDane, 27000.99);
             EXPECT_EQ(r.CaZakladRound, 27100);
             EXPECT_EQ(r.Navrhy.Dan, 4065);
         }},
        {"a withholding base goes down to whole crowns",
         [](TMzdaVstup& v, auto&, TMzdaSledovane& posledni, TMzdaRezim& rezim) {
             v.Prohlaseni = false;
             v.MesTarif = 4000;
             v.ZaklDanZv = 0.99;
             posledni = v.Ulozene;
             rezim.Editace = true;
         },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.Ulozene.TypDan, u"S"_s);
             EXPECT_EQ(r.CaZakladDane, 5400.99);
             EXPECT_EQ(r.CaZakladRound, 5400);
             EXPECT_EQ(r.Ulozene.Dan, 810);
             EXPECT_EQ(r.CaNazevDane, u"Srážková daň"_s);
         }},
        {"no period: only the wage, no insurance or tax", [](TMzdaVstup& v, auto&, auto&, auto&) { v.Rok = 0; },
         [](const TMzdaVypocet& r) {
             EXPECT_EQ(r.CaHrubaMzda, 20000);
             EXPECT_EQ(r.CaNavrhy.ZaklZP, 0);
             EXPECT_EQ(r.CaZPSazba, 0);
             EXPECT_EQ(r.CaCistaMzda, 0);
             EXPECT_EQ(r.CaNesouladZaklZP, QString());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMzdaVstup v = Mzda2008();
        TMzdaKontext k = Kontext2008();
        TMzdaSledovane posledni = v.Ulozene;
        TMzdaRezim rezim;
        c.setUp(v, k, posledni, rezim);
        c.check(ComputeMzda(v, k, posledni, rezim));
    }
}

// --- the wage of the data module -----------------------------------------------------------------

// The company with the shipped yearly parameters and tax table, NOV1
// working 8 hours a day, a category whose health base has a minimum, and a
// wage of NOV1 for March 2007 (key 5) beside the fixture's of 2008.
class PayrollWageCompute : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"TydUvazHod"_s, u"TydUvazDnu"_s}, {40.0, 5.0});
        Insert(u"MODVODY.DB"_s, {u"Odvod"_s, u"Nazev"_s, u"ZdrPoj"_s, u"SocPoj"_s, u"Nem"_s},
               {u"MIN"_s, u"Minimální základ"_s, u"M"_s, u"P"_s, u"A"_s});
        AddWage(5, u"NOV1"_s, 2007, 3, 0);
        m_payroll->taMzdy.Refresh();
    }
    TField* F(const QString& name) { return m_payroll->taMzdy.FieldByName(name); }
    double Stored(int klic, const QString& field)
    {
        return Scalar(u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(field),
                                                              m_shared->requireTable(u"MMZDY.DB"_s),
                                                              db::quoteIdentifier(u"Klic"_s)),
                      {klic})
            .toDouble();
    }
    void EditWage(int klic)
    {
        ASSERT_TRUE(LocateByKlic(m_payroll->taMzdy, klic));
        m_payroll->taMzdy.Edit();
    }
    TPayrollDiscrepancies m_shown;
};

TEST_P(PayrollWageCompute, WagesEnteredThroughTheModuleComputeAndStoreThePublishedFigures)
{
    // Each wage starts with every stored field equal to its proposal, so
    // that all of them follow. Figures checked by hand; the rates, credits
    // and the tax of 2007 and 2008 as the shipped registers give them.
    const struct {
        const char* what;
        int klic;
        double mesTarif, hodTarif, tydHod, typedHours;
        QString odvod;
        double neodprPracDny, neodpr, danSleva, danZvyh;
        double hruba, zpZa, spZa, zaklDane, dan, cista, vyplata;
    } cases[] = {
        {"2007 salary 20 000 with the declaration", 5, 20000, 0, 40, 0, u"HPP"_s, 0, 0, 600, 0, 20000, 900, 1600, 17500,
         2018, 15482, 15482},
        {"2008 salary 20 000 with a child", 3, 20000, 0, 40, 0, u"HPP"_s, 0, 0, 2070, 890, 20000, 900, 1600, 27000,
         1090, 16410, 16410},
        // 84 hours at 120: 10 080; base 13 608 up to 13 700, 2 055 all
        // taken by the taxpayer's credit. The wage's worked hours, which
        // no longer equal their proposal of 8 hours a day once the weekly
        // hours are halved, are typed.
        {"2008 part-time, hourly wage", 3, 0, 120, 20, 84, u"HPP"_s, 0, 0, 2070, 0, 10080, 454, 807, 13700, 0, 8819,
         8819},
        // 5 days ill: 128 hours at 119.05 = 15 238; base 20 572 up to
        // 20 600, 3 090 less 2 070; the benefits paid beside.
        {"2008 a month with sickness", 3, 20000, 0, 40, 128, u"HPP"_s, 5, 2000, 2070, 0, 15238, 686, 1220, 20600, 1020,
         12312, 14312},
        {"2008 minimum wage with a child: the bonus", 3, 8000, 0, 40, 168, u"HPP"_s, 0, 0, 2070, 890, 8000, 360, 640,
         10800, -890, 7890, 7890},
        // 5 000 under the minimum base of 8 000: the employee pays 4.5 %
        // of 5 000 and 13.5 % of the 3 000 below the minimum.
        {"2008 minimum health base", 3, 5000, 0, 40, 0, u"MIN"_s, 0, 0, 2070, 0, 5000, 630, 400, 6800, 0, 3970, 3970},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"TydUvazHod"_s}, {c.tydHod});
        EditWage(c.klic);
        F(u"Odvod"_s)->SetValue(c.odvod);
        F(u"Prohlaseni"_s)->SetValue(true);
        F(u"DanSleva"_s)->SetValue(c.danSleva);
        F(u"DanZvyh"_s)->SetValue(c.danZvyh);
        F(u"NeodprPracDny"_s)->SetValue(c.neodprPracDny);
        F(u"Neodpr"_s)->SetValue(c.neodpr);
        F(u"MesTarif"_s)->SetValue(c.mesTarif);
        F(u"HodTarif"_s)->SetValue(c.hodTarif);
        F(u"DnyVMes"_s)->SetValue(21.0);
        F(u"HodVMes"_s)->SetValue(168.0);
        if (c.typedHours > 0)
            F(u"OdpracovaneH"_s)->SetValue(c.typedHours);
        EXPECT_EQ(F(u"CaHrubaMzda"_s)->AsFloat(), c.hruba);
        EXPECT_EQ(F(u"ZPZa"_s)->AsFloat(), c.zpZa);
        EXPECT_EQ(F(u"SPZa"_s)->AsFloat(), c.spZa);
        EXPECT_EQ(F(u"CaZakladRound"_s)->AsFloat(), c.zaklDane);
        EXPECT_EQ(F(u"Dan"_s)->AsFloat(), c.dan);
        EXPECT_EQ(F(u"CaCistaMzda"_s)->AsFloat(), c.cista);
        EXPECT_EQ(F(u"CaVyplata"_s)->AsFloat(), c.vyplata);
        EXPECT_EQ(F(u"TypDan"_s)->AsString(), u"Z"_s);
        EXPECT_EQ(F(u"CaNesouladDanTyp"_s)->AsString(), QString());
        m_payroll->taMzdy.Post();
        EXPECT_EQ(Stored(c.klic, u"HrubaMzda"_s), c.hruba);
        EXPECT_EQ(Stored(c.klic, u"CistaMzda"_s), c.cista);
        EXPECT_EQ(Stored(c.klic, u"Dobirka"_s), c.vyplata);
        EXPECT_EQ(Stored(c.klic, u"Dan"_s), c.dan);
        EXPECT_EQ(Stored(c.klic, u"FillDbl1"_s), std::max(-c.dan, 0.0));
    }
}

TEST_P(PayrollWageCompute, ThePassReadsEachDataSetsOwnFieldsWhereverItWasMade)
{
    // Every input of the wage a value of its own, so that a field read in
    // another's place shows.
    Update(
        u"MMZDY.DB"_s, {u"Klic"_s}, {3},
        {u"MesTarif"_s, u"HodTarif"_s, u"DnyVMes"_s, u"HodVMes"_s, u"Srazky"_s, u"DanSleva"_s, u"ZaklZP"_s, u"Odvod"_s},
        {21000.0, 131.0, 19.0, 152.0, 777.0, 2070.0, 20500.0, u"HPP"_s});
    const auto expectWage = [](const TMzdaVstup& v, bool complete) {
        EXPECT_EQ(v.Rok, 2008);
        EXPECT_EQ(v.Prac, u"NOV1"_s);
        EXPECT_EQ(v.MesTarif, 21000.0);
        EXPECT_EQ(v.HodTarif, complete ? 131.0 : 0.0);
        EXPECT_EQ(v.DnyVMes, complete ? 19.0 : 0.0);
        EXPECT_EQ(v.HodVMes, complete ? 152.0 : 0.0);
        EXPECT_EQ(v.Srazky, complete ? 777.0 : 0.0);
        EXPECT_EQ(v.DanSleva, complete ? 2070.0 : 0.0);
        EXPECT_EQ(v.Ulozene.ZaklZP, complete ? 20500.0 : 0.0);
        EXPECT_EQ(v.Odvod, complete ? u"HPP"_s : QString());
    };
    const QString table = m_shared->requireTable(u"MMZDY.DB"_s);
    // The same wage read through queries made one after another in one
    // place: all columns, all columns in the opposite order, a few of
    // them, and all again.
    QStringList reversed;
    for (const db::FieldDef& f : m_shared->tableDef(u"MMZDY.DB"_s).fields)
        reversed.prepend(db::quoteIdentifier(f.name));
    const struct {
        const char* what;
        QString columns;
        bool complete;
    } cases[] = {
        {"every column", u"*"_s, true},
        {"every column, the other way round", reversed.join(u", "_s), true},
        {"a few columns", u"\"Klic\", \"Rok\", \"Mesic\", \"Prac\", \"MesTarif\""_s, false},
        {"every column again", u"*"_s, true},
        {"the other way round again", reversed.join(u", "_s), true},
    };
    std::optional<dataset::TQuery> query;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        query.reset();
        query.emplace(m_shared.get());
        query->SetSQL(u"select %1 from %2 where \"Klic\" = 3"_s.arg(c.columns, table));
        query->Open();
        expectWage(ReadMzdaVstup(*query), c.complete);
        // Twice: the second read finds the fields the first found.
        expectWage(ReadMzdaVstup(*query), c.complete);
    }
    // The wages table between them reads its own record.
    m_payroll->taMzdy.Refresh();
    ASSERT_TRUE(LocateByKlic(m_payroll->taMzdy, 3));
    expectWage(ReadMzdaVstup(m_payroll->taMzdy), true);
}

TEST_P(PayrollWageCompute, StoredFiguresFollowTheirProposalsUntilTheClerkTypesOverThem)
{
    // A salary of 20 000 entered on NOV1's wage of March 2008, stored.
    EditWage(3);
    F(u"Odvod"_s)->SetValue(u"HPP"_s);
    F(u"MesTarif"_s)->SetValue(20000.0);
    F(u"DnyVMes"_s)->SetValue(21.0);
    F(u"HodVMes"_s)->SetValue(168.0);
    ASSERT_EQ(F(u"ZaklZP"_s)->AsFloat(), 20000);
    m_payroll->taMzdy.Post();

    // Typed over: it stays, the premium still follows, the marks show it.
    m_payroll->taMzdy.Edit();
    F(u"ZaklZP"_s)->SetValue(25000.0);
    EXPECT_EQ(F(u"ZPZa"_s)->AsFloat(), 1125);
    F(u"MesTarif"_s)->SetValue(21000.0);
    EXPECT_EQ(F(u"ZaklZP"_s)->AsFloat(), 25000);
    EXPECT_EQ(F(u"CaZaklZPPr"_s)->AsFloat(), 21000);
    EXPECT_EQ(F(u"ZaklSP"_s)->AsFloat(), 21000);
    EXPECT_EQ(F(u"CaNesouladZaklZP"_s)->AsString(), u"!"_s);
    EXPECT_EQ(F(u"CaNesouladZaklZPZP"_s)->AsString(), u"!"_s);
    EXPECT_EQ(F(u"CaNesouladZP"_s)->AsString(), QString());
    EXPECT_EQ(F(u"CaNesouladZaklSP"_s)->AsString(), QString());
    m_payroll->taMzdy.Post();
    EXPECT_EQ(Stored(3, u"ZaklZP"_s), 25000);

    // Browsing changes nothing stored and keeps the mark.
    ASSERT_TRUE(LocateByKlic(m_payroll->taMzdy, 1));
    ASSERT_TRUE(LocateByKlic(m_payroll->taMzdy, 3));
    EXPECT_EQ(F(u"CaNesouladZaklZP"_s)->AsString(), u"!"_s);
    EXPECT_EQ(Stored(3, u"ZaklZP"_s), 25000);
    EXPECT_EQ(Stored(1, u"ZaklZP"_s), 0);

    // Typed back to the proposal it follows again from the next change.
    m_payroll->taMzdy.Edit();
    F(u"ZaklZP"_s)->SetValue(21000.0);
    EXPECT_EQ(F(u"CaNesouladZaklZP"_s)->AsString(), QString());
    F(u"MesTarif"_s)->SetValue(22000.0);
    EXPECT_EQ(F(u"ZaklZP"_s)->AsFloat(), 22000);
    m_payroll->taMzdy.Cancel();

    // A new wage's first pass starts from the proposals of the wage it was
    // inserted from: after wage 3 (21 days proposed) its 0 days do not
    // follow; after wage 1 (nothing proposed) they do.
    for (const auto& [from, follows] : {std::pair{3, false}, std::pair{1, true}}) {
        SCOPED_TRACE(from);
        ASSERT_TRUE(LocateByKlic(m_payroll->taMzdy, from));
        m_payroll->taMzdy.Insert();
        F(u"DnyVMes"_s)->SetValue(21.0);
        EXPECT_EQ(F(u"CaOdpracovaneDPr"_s)->AsFloat(), 21);
        EXPECT_EQ(F(u"OdpracovaneD"_s)->AsFloat(), follows ? 21 : 0);
        m_payroll->taMzdy.Cancel();
    }
}

// A saved detail row stores its wage's total and the wage's results in
// the row's unit.
TEST_P(PayrollWageCompute, ADeductionStoresTheWagesPayOutWithItsTotal)
{
    EditWage(3);
    F(u"Odvod"_s)->SetValue(u"HPP"_s);
    F(u"Prohlaseni"_s)->SetValue(true);
    F(u"MesTarif"_s)->SetValue(20000.0);
    F(u"DnyVMes"_s)->SetValue(21.0);
    F(u"HodVMes"_s)->SetValue(168.0);
    m_payroll->taMzdy.Post();
    const double cista = Stored(3, u"CistaMzda"_s);
    TFTable& srazky = m_payroll->taMz2Srazky;
    srazky.Insert();
    srazky.FieldByName(u"Klic"_s)->SetValue(90);
    srazky.FieldByName(u"Castka"_s)->SetValue(1000.0);
    srazky.Post();
    EXPECT_EQ(Stored(3, u"Srazky"_s), 1000);
    EXPECT_EQ(Stored(3, u"CistaMzda"_s), cista);
    EXPECT_EQ(Stored(3, u"Dobirka"_s), cista - 1000);
    EXPECT_EQ(F(u"CaDobirka"_s)->AsFloat(), cista - 1000);
}

// A deduction of a wage that is not the current one: its results are
// written by its key; the premiums the wage holds, which differ from their
// proposals, stay.
TEST_P(PayrollWageCompute, ADeductionOfAnotherWageStoresThatWagesResults)
{
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1},
           {u"Odvod"_s, u"Prohlaseni"_s, u"MesTarif"_s, u"DnyVMes"_s, u"HodVMes"_s, u"MesicniMzdaH"_s},
           {u"HPP"_s, true, 20000.0, 21.0, 168.0, 168.0});
    m_payroll->taMzdy.Refresh();
    ASSERT_TRUE(LocateByKlic(m_payroll->taMzdy, 3));
    TFTable& srazky = m_payroll->taMz2Srazky;
    srazky.Insert();
    srazky.FieldByName(u"Klic"_s)->SetValue(91);
    srazky.FieldByName(u"KlicMzdy"_s)->SetValue(1);
    srazky.FieldByName(u"Castka"_s)->SetValue(1000.0);
    srazky.Post();
    EXPECT_EQ(Stored(1, u"Srazky"_s), 1000);
    EXPECT_EQ(Stored(1, u"HrubaMzda"_s), 20000);
    EXPECT_EQ(Stored(1, u"ZaklZP"_s), 0);
    EXPECT_EQ(Stored(1, u"CistaMzda"_s), 20000);
    EXPECT_EQ(Stored(1, u"Dobirka"_s), 19000);
    EXPECT_EQ(Stored(1, u"ZaklDan"_s), 20000);
    EXPECT_EQ(m_payroll->taMzdy.FieldByName(u"Klic"_s)->AsInteger(), 3);
}

// A wage of a month no yearly parameter row is valid for is computed with
// zero rates and no tax; the wage's checks warn of it.
TEST_P(PayrollWageCompute, AWageOfAMonthWithoutParametersIsComputedWithZerosAndWarned)
{
    const struct {
        int rok;
        bool warned;
    } cases[] = {{2008, false}, {2006, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rok);
        EditWage(5);
        F(u"Rok"_s)->SetValue(c.rok);
        F(u"Odvod"_s)->SetValue(u"HPP"_s);
        F(u"Prohlaseni"_s)->SetValue(true);
        F(u"MesTarif"_s)->SetValue(20000.0);
        F(u"DnyVMes"_s)->SetValue(21.0);
        F(u"HodVMes"_s)->SetValue(168.0);
        EXPECT_EQ(F(u"CaHrubaMzda"_s)->AsFloat(), 20000);
        EXPECT_EQ(F(u"CaZPSazba"_s)->AsFloat(), c.warned ? 0 : 13.5);
        data::TCheckList warnings;
        CheckMzdyWarnings(*m_payroll, m_payroll->taMzdy, warnings);
        EXPECT_EQ(warnings.Lines.join(u'\n').contains(u"nejsou platné žádné roční parametry"_s), c.warned);
        m_payroll->taMzdy.Cancel();
    }
}

// The wage's own checks read the computed figures of the wages table: a
// base and a tax typed over their proposals are stored with a warning each,
// typed back they pass quietly, and a warning the user picks refuses the
// save with the record kept in edit.
TEST_P(PayrollWageCompute, TheWageChecksReadTheComputedFiguresOfTheWagesTable)
{
    const auto stored = [&](const QString& field) { return Stored(3, field); };
    const auto num = [&](const QString& field) { return F(field)->AsFloat(); };
    EditWage(3);
    F(u"Odvod"_s)->SetValue(u"HPP"_s);
    F(u"Prohlaseni"_s)->SetValue(true);
    F(u"MesTarif"_s)->SetValue(20000.0);
    F(u"DnyVMes"_s)->SetValue(21.0);
    F(u"HodVMes"_s)->SetValue(168.0);
    const double zaklZP = num(u"CaZaklZPPr"_s);
    const double dan = num(u"CaDanPr"_s);
    ASSERT_GT(zaklZP, 0);
    ASSERT_GT(dan, 0);
    F(u"ZaklZP"_s)->SetAsFloat(zaklZP + 1000);
    F(u"Dan"_s)->SetAsFloat(dan + 100);
    m_shown.Warnings.clear();
    m_payroll->taMzdy.Post();
    EXPECT_TRUE(m_shown.Errors.isEmpty()) << m_shown.Errors.join(u'|').toStdString();
    EXPECT_TRUE(m_shown.Warnings.contains(checktext::ZaklZPDiffers)) << m_shown.Warnings.join(u'|').toStdString();
    EXPECT_TRUE(m_shown.Warnings.contains(checktext::DanDiffers)) << m_shown.Warnings.join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(stored(u"ZaklZP"_s), zaklZP + 1000);
    EXPECT_DOUBLE_EQ(stored(u"Dan"_s), dan + 100);

    // The user picks the base's warning: nothing is stored.
    m_payroll->taMzdy.Edit();
    F(u"Dan"_s)->SetAsFloat(num(u"CaDanPr"_s));
    m_shown.Warnings.clear();
    m_shown.PickWarning = true;
    m_shown.Pick = 0;
    EXPECT_THROW(m_payroll->taMzdy.Post(), dataset::EAbort);
    m_shown.Pick = -1;
    m_shown.PickWarning = false;
    EXPECT_EQ(m_shown.Warnings.value(0), checktext::ZaklZPDiffers);
    EXPECT_EQ(m_payroll->taMzdy.State(), TDataSetState::dsEdit);
    EXPECT_DOUBLE_EQ(stored(u"Dan"_s), dan + 100);

    F(u"ZaklZP"_s)->SetAsFloat(num(u"CaZaklZPPr"_s));
    m_shown.Warnings.clear();
    m_payroll->taMzdy.Post();
    EXPECT_FALSE(m_shown.Warnings.contains(checktext::ZaklZPDiffers)) << m_shown.Warnings.join(u'|').toStdString();
    EXPECT_FALSE(m_shown.Warnings.contains(checktext::DanDiffers)) << m_shown.Warnings.join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(stored(u"ZaklZP"_s), zaklZP);
    EXPECT_DOUBLE_EQ(stored(u"Dan"_s), dan);
}

PELORN_DATA_BOTH_ENGINES(PayrollWageCompute);

}  // namespace
}  // namespace pelorn::payroll::test
