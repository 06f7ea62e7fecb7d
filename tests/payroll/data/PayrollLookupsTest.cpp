// The payroll lookups by key: the value of a found row, the fallback of a
// key no row has, rows in edit read as stored, errors that are no fallback,
// the employee reader and its wrappers, and the yearly bases written in the
// caller's unit.
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDate>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

// SetUp tops up the filled company with rows whose columns mostly hold different values, so a
// lookup that reads a neighbouring column fails its comparison. Most tests then walk a table of
// cases, each pairing a getter with a key and the value planted for it, and ask again with a key
// that has no row. The cases lean on these rows and on those of the base fixture, so changing a
// value in SetUp means changing the expectation too. Tests that need another state change it
// themselves, after SetUp has run.
class PayrollLookups : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        // The base must run first: the updates below change rows it has already stored, and
        // m_payroll is used right after it.
        PayrollFilledTest::SetUp();
        // A skip or fatal failure inside the base SetUp ends only that function, so it has to be
        // tested here; otherwise the seeding would go on without a usable company.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Only the planning calendar test reads these rows. It also counts on 2007 staying empty.
        m_payroll->SeedPlanKal2008();
        // The arguments are the table, the key columns, the key values, then the columns to change
        // and their new values, paired by position. Only VZP gets these details; the generic
        // lookup test needs OZP to keep a null Klient.
        Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"VZP"_s},
               {u"OrgJednotka"_s, u"Misto"_s, u"Klient"_s, u"VarSym"_s, u"AU"_s, u"KonSym"_s, u"BaUcet"_s,
                u"KodBanky"_s, u"SpecSym"_s},
               {u"1234"_s, u"Praha 3"_s, u"K-77"_s, u"4455"_s, u"336"_s, u"0558"_s, u"1011-7720001"_s, u"0710"_s,
                u"99"_s});
        Update(u"MODVODY.DB"_s, {u"Odvod"_s}, {u"HPP"_s}, {u"Druh"_s, u"OSSZ"_s}, {u"D"_s, u"A"_s});
        Insert(u"MSTAV.DB"_s, {u"Stav"_s, u"Nazev"_s, u"DnyOCR"_s}, {u"SV"_s, u"Svobodný"_s, 9.0});
        Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"UCT"_s, u"Účetní"_s});
        Insert(u"MPRACE.DB"_s, {u"Prace"_s, u"Nazev"_s, u"Sazba"_s}, {u"SVAR"_s, u"Svařování"_s, 12.5});
        Insert(u"MTRIDY.DB"_s, {u"Trida"_s, u"HodTarif"_s, u"MesTarif"_s}, {u"3"_s, 95.5, 16000.0});
        Insert(u"MVZDEL.DB"_s, {u"Vzdelani"_s, u"Nazev"_s}, {u"VS"_s, u"Vysokoškolské"_s});
        // A1 receives both flags, while P1 is left without them as the counterexample of the flag
        // test.
        Update(u"MSKLADBY.DB"_s, {u"Skladba"_s}, {u"A1"_s}, {u"Sazba"_s, u"VyloucDoby"_s, u"OmluvAbs"_s},
               {60.0, true, true});
        // ING1 is the employee with nearly everything filled in. Names and values are two parallel
        // lists, so a column added in one needs its value at the same place in the other.
        // Pracoviste is left out on purpose: the reader test expects it empty. RC and VarSym hold
        // the same text, so these two cannot be told apart by value.
        Insert(u"MZAMEST.DB"_s,
               {u"Prac"_s,          u"Titul"_s,        u"KrestniJmeno"_s,  u"Prijmeni"_s,     u"ZaPrijmenim"_s,
                u"RodnePrijmeni"_s, u"RC"_s,           u"Ulice"_s,         u"PSC"_s,          u"Misto"_s,
                u"MistoNarozeni"_s, u"Odvod"_s,        u"BaUcet"_s,        u"KodBanky"_s,     u"AU"_s,
                u"Pojistovna"_s,    u"PPSPrac"_s,      u"SpecSym"_s,       u"VarSym"_s,       u"KonSym"_s,
                u"Stredisko"_s,     u"Vykon"_s,        u"Zakazka"_s,       u"RodinnyStav"_s,  u"ZdanitPrijemT"_s,
                u"Narozeni"_s,      u"DatumNastupu"_s, u"DatumUkonceni"_s, u"PrumVydelek"_s,  u"PrumerNemoc"_s,
                u"MesTarif"_s,      u"HodTarif"_s,     u"NaUcet"_s,        u"ZaklDanZv"_s,    u"ZaklPrVyd"_s,
                u"TydUvazHod"_s,    u"TydUvazDnu"_s,   u"Zaloha"_s,        u"ZdanitPrijem"_s, u"MzdaNaUcet"_s,
                u"Prohlaseni"_s,    u"Zamestnanec"_s,  u"Vyrazen"_s,       u"PrehlOSSZ"_s,    u"Poznamka"_s},
               {u"ING1"_s,
                u"Ing."_s,
                u"Jan"_s,
                u"Novák"_s,
                u"CSc."_s,
                u"Dvořák"_s,
                u"7001011234"_s,
                u"Dlouhá 5"_s,
                u"10100"_s,
                u"Praha"_s,
                u"Brno"_s,
                u"HPP"_s,
                u"19-2000145399"_s,
                u"0800"_s,
                u"521"_s,
                u"VZP"_s,
                u"NOV1"_s,
                u"11"_s,
                u"7001011234"_s,
                u"0308"_s,
                u"ST1"_s,
                u"VY1"_s,
                u"ZA1"_s,
                u"SV"_s,
                u"B"_s,
                QDate(1970, 1, 1),
                QDate(2005, 3, 1),
                QDate(2008, 12, 31),
                150.25,
                610.5,
                25000.0,
                150.0,
                12000.0,
                1000.0,
                250.0,
                40.0,
                5.0,
                3000.0,
                500.0,
                true,
                true,
                true,
                true,
                true,
                u"poznámka"_s});
        // Forty weekly hours over zero weekly days: the row that would make the daily hours divide
        // by zero.
        Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"Prijmeni"_s, u"TydUvazHod"_s, u"TydUvazDnu"_s},
               {u"NULADNU"_s, u"Nula"_s, 40.0, 0.0});
        // The office's town is reached in two steps: parameter row 3010, updated next, names the
        // partner OSSZ, and this address row gives that partner's town, Kolín.
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Misto"_s}, {u"OSSZ"_s, u"Správa soc. zab."_s, u"Kolín"_s});
        Update(u"MPARUCT.DB"_s, {u"ID"_s}, {3010}, {u"Firma"_s}, {u"OSSZ"_s});
        // Row 3090 feeds the whole group of GetZakPoj getters, one column for each getter.
        Update(u"MPARUCT.DB"_s, {u"ID"_s}, {3090},
               {u"Firma"_s, u"KonSym"_s, u"VarSym"_s, u"Druh"_s, u"Text"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s,
                u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
               {u"KOOP"_s, u"0558"_s, u"123456"_s, u"ZP"_s, u"Zákonné pojištění"_s, u"S1"_s, u"V1"_s, u"Z1"_s,
                u"2226222"_s, u"0800"_s, u"7"_s});
        // No key columns are given, so the change is not tied to a particular row; the pay day
        // test updates this table in the same way.
        Update(u"MPARZPR.DB"_s, {}, {}, {u"VarSymUOSSZ"_s}, {u"80012345"_s});
    }
};

// --- lookups by one text key: the found value, the fallback of a key no
// row has and of an empty key ------------------------------------------------------------------

struct TTextCase {
    // Goes into the failure trace, because the cases share the same assertion lines and would
    // otherwise look alike.
    const char* name;
    // A plain function pointer is enough, as the text getters share this signature; one with
    // further arguments, such as GetSkladbaTypOr, needs a test of its own.
    QString (*lookup)(db::Database&, const QString&);
    QString key;
    QString expected;
};

TEST_P(PayrollLookups, TextLookupsGiveTheStoredValueOrTheEmptyText)
{
    // Keys come either from SetUp or from the filled company. O'BRIEN is among them so that a key
    // with an apostrophe passes through a lookup too.
    const TTextCase cases[] = {
        {"GetPojistovnaNazev", GetPojistovnaNazev, u"VZP"_s, u"Všeobecná zdravotní pojišťovna"_s},
        {"GetPojistovnaKodZP", GetPojistovnaKodZP, u"OZP"_s, u"207"_s},
        {"GetPojistovnaOrgJednotka", GetPojistovnaOrgJednotka, u"VZP"_s, u"1234"_s},
        {"GetPojistovnaMisto", GetPojistovnaMisto, u"VZP"_s, u"Praha 3"_s},
        {"GetPojistovnaKlient", GetPojistovnaKlient, u"VZP"_s, u"K-77"_s},
        {"GetPojistovnaVarSym", GetPojistovnaVarSym, u"VZP"_s, u"4455"_s},
        {"GetPojistovnaAU", GetPojistovnaAU, u"VZP"_s, u"336"_s},
        {"GetPojistovnaKonSym", GetPojistovnaKonSym, u"VZP"_s, u"0558"_s},
        {"GetPojistovnaBaUcet", GetPojistovnaBaUcet, u"VZP"_s, u"1011-7720001"_s},
        {"GetPojistovnaKodBanky", GetPojistovnaKodBanky, u"VZP"_s, u"0710"_s},
        {"GetPojistovnaSpecSym", GetPojistovnaSpecSym, u"VZP"_s, u"99"_s},
        {"GetOdvodyNazev", GetOdvodyNazev, u"DPP"_s, u"Dohoda o provedení práce"_s},
        {"GetOdvodyDruh", GetOdvodyDruh, u"HPP"_s, u"D"_s},
        {"GetOdvodyZdrPoj", GetOdvodyZdrPoj, u"HPP"_s, u"P"_s},
        {"GetOdvodySocPoj", GetOdvodySocPoj, u"DPP"_s, u"0"_s},
        {"GetOdvodyNem", GetOdvodyNem, u"DPP"_s, u"N"_s},
        {"GetOdvodyOSSZ", GetOdvodyOSSZ, u"HPP"_s, u"A"_s},
        {"GetStavNazev", GetStavNazev, u"SV"_s, u"Svobodný"_s},
        {"GetFunkceNazev", GetFunkceNazev, u"UCT"_s, u"Účetní"_s},
        {"GetPracovisteNazev", GetPracovisteNazev, u"DIL"_s, u"Dílna"_s},
        {"GetPraceNazev", GetPraceNazev, u"SVAR"_s, u"Svařování"_s},
        {"GetVzdelaniNazev", GetVzdelaniNazev, u"VS"_s, u"Vysokoškolské"_s},
        {"GetSkladbaNazev", GetSkladbaNazev, u"N1"_s, u"Složka N"_s},
        {"GetSkladbaTyp", GetSkladbaTyp, u"P1"_s, u"P"_s},
        {"GetSkladbaDruh", GetSkladbaDruh, u"S1"_s, u"S"_s},
        {"GetZamestPrijmeni", GetZamestPrijmeni, u"O'BRIEN"_s, u"O'Brien"_s},
        {"GetZamestKrestniJmeno", GetZamestKrestniJmeno, u"NOV2"_s, u"Jana"_s},
        {"GetZamestTitul", GetZamestTitul, u"ING1"_s, u"Ing."_s},
        {"GetZamestRodnePrijmeni", GetZamestRodnePrijmeni, u"ING1"_s, u"Dvořák"_s},
        {"GetZamestRC", GetZamestRC, u"ING1"_s, u"7001011234"_s},
        {"GetZamestUlice", GetZamestUlice, u"ING1"_s, u"Dlouhá 5"_s},
        {"GetZamestPSC", GetZamestPSC, u"ING1"_s, u"10100"_s},
        {"GetZamestMisto", GetZamestMisto, u"ING1"_s, u"Praha"_s},
        {"GetZamestMistoNarozeni", GetZamestMistoNarozeni, u"ING1"_s, u"Brno"_s},
        {"GetZamestOdvod", GetZamestOdvod, u"NOV1"_s, u"HPP"_s},
        {"GetZamestBaUcet", GetZamestBaUcet, u"ING1"_s, u"19-2000145399"_s},
        {"GetZamestKodBanky", GetZamestKodBanky, u"ING1"_s, u"0800"_s},
        {"GetZamestAU", GetZamestAU, u"ING1"_s, u"521"_s},
        {"GetZamestPojistovna", GetZamestPojistovna, u"NOV2"_s, u"OZP"_s},
        {"GetZamestPPSPrac", GetZamestPPSPrac, u"ING1"_s, u"NOV1"_s},
        {"GetZamestSpecSym", GetZamestSpecSym, u"ING1"_s, u"11"_s},
        {"GetZamestVarSym", GetZamestVarSym, u"ING1"_s, u"7001011234"_s},
        {"GetZamestKonSym", GetZamestKonSym, u"ING1"_s, u"0308"_s},
        {"GetZamestStredisko", GetZamestStredisko, u"ING1"_s, u"ST1"_s},
        {"GetZamestVykon", GetZamestVykon, u"ING1"_s, u"VY1"_s},
        {"GetZamestZakazka", GetZamestZakazka, u"ING1"_s, u"ZA1"_s},
        {"GetZamestRodinnyStav", GetZamestRodinnyStav, u"ING1"_s, u"SV"_s},
        {"GetZamestZdanitPrijemT", GetZamestZdanitPrijemT, u"ING1"_s, u"B"_s},
        {"GetZamestFullName", GetZamestFullName, u"NOV1"_s, u"Jan Novák"_s},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lookup(Company(), c.key), c.expected);
        // QString compares a null and an empty text as equal, so this accepts either form of the
        // fallback.
        EXPECT_EQ(c.lookup(Company(), u"NIKDO"_s), QString());
        // An empty key must be answered like an unknown one, without an error.
        EXPECT_EQ(c.lookup(Company(), QString()), QString());
    }
}

// Whole-number columns such as the days of GetStavDnyOCR come back as double as well, so one case
// type covers them.
struct TNumberCase {
    const char* name;
    double (*lookup)(db::Database&, const QString&);
    QString key;
    double expected;
};

TEST_P(PayrollLookups, NumberLookupsGiveTheStoredValueOrZero)
{
    // The daily hours are calculated from two columns: ING1 has 40 hours over 5 days, giving 8,
    // and NULADNU has 40 over 0 days, which must give 0 and not infinity.
    const TNumberCase cases[] = {
        {"GetStavDnyOCR", GetStavDnyOCR, u"SV"_s, 9},
        {"GetPraceSazba", GetPraceSazba, u"SVAR"_s, 12.5},
        {"GetTridaHodTarif", GetTridaHodTarif, u"3"_s, 95.5},
        {"GetTridaMesTarif", GetTridaMesTarif, u"3"_s, 16000},
        {"GetSkladbaSazba", GetSkladbaSazba, u"A1"_s, 60},
        {"GetZamestPrumVydelek", GetZamestPrumVydelek, u"ING1"_s, 150.25},
        {"GetZamestPrumerNemoc", GetZamestPrumerNemoc, u"ING1"_s, 610.5},
        {"GetZamestMesTarif", GetZamestMesTarif, u"ING1"_s, 25000},
        {"GetZamestHodTarif", GetZamestHodTarif, u"ING1"_s, 150},
        {"GetZamestNaUcet", GetZamestNaUcet, u"ING1"_s, 12000},
        {"GetZamestZaklDanZv", GetZamestZaklDanZv, u"ING1"_s, 1000},
        {"GetZamestZaklPrVyd", GetZamestZaklPrVyd, u"ING1"_s, 250},
        {"GetZamestTydUvazHod", GetZamestTydUvazHod, u"ING1"_s, 40},
        {"GetZamestZaloha", GetZamestZaloha, u"ING1"_s, 3000},
        {"GetZamestZdanitPrijem", GetZamestZdanitPrijem, u"ING1"_s, 500},
        {"GetZamestDailyHours", GetZamestDailyHours, u"ING1"_s, 8},
        {"GetZamestDailyHours of no weekly days", GetZamestDailyHours, u"NULADNU"_s, 0},
    };
    for (const TNumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares within a few units of the last binary place, which allows for the rounding of a
        // division or of a value's way through the engine.
        EXPECT_DOUBLE_EQ(c.lookup(Company(), c.key), c.expected);
        EXPECT_DOUBLE_EQ(c.lookup(Company(), u"NIKDO"_s), 0);
    }
}

// There is no expected value here: the key of each case names a row in which the flag was stored
// as true.
struct TFlagCase {
    const char* name;
    bool (*lookup)(db::Database&, const QString&);
    QString key;
};

TEST_P(PayrollLookups, FlagLookupsAreTrueOnlyForAStoredTrue)
{
    const TFlagCase cases[] = {
        {"GetSkladbaVyloucDoby", GetSkladbaVyloucDoby, u"A1"_s},
        {"GetSkladbaOmluvAbs", GetSkladbaOmluvAbs, u"A1"_s},
        {"GetZamestMzdaNaUcet", GetZamestMzdaNaUcet, u"ING1"_s},
        {"GetZamestProhlaseni", GetZamestProhlaseni, u"ING1"_s},
        {"GetZamestZamestnanec", GetZamestZamestnanec, u"ING1"_s},
        {"GetZamestVyrazen", GetZamestVyrazen, u"ING1"_s},
        {"GetZamestPrehlOSSZ", GetZamestPrehlOSSZ, u"ING1"_s},
    };
    // NOV1 and P1 hold no flag (null), NIKDO is no row.
    for (const TFlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.lookup(Company(), c.key));
        // The counterexample must come from the same table as the key: A1 is a component and is
        // paired with P1, ING1 is an employee and is paired with NOV1. A new component key that
        // does not start with A would be paired with NOV1, find no row, and no longer test the
        // null flag.
        EXPECT_FALSE(c.lookup(Company(), c.key.startsWith(u'A') ? u"P1"_s : u"NOV1"_s));
        EXPECT_FALSE(c.lookup(Company(), u"NIKDO"_s));
    }
}

TEST_P(PayrollLookups, DateLookupsGiveTheStoredDateOrNone)
{
    // The key is not part of the case, since the three dates are all read from ING1.
    const struct {
        const char* name;
        QDate (*lookup)(db::Database&, const QString&);
        QDate expected;
    } cases[] = {
        {"GetZamestNarozeni", GetZamestNarozeni, QDate(1970, 1, 1)},
        {"GetZamestDatumNastupu", GetZamestDatumNastupu, QDate(2005, 3, 1)},
        {"GetZamestDatumUkonceni", GetZamestDatumUkonceni, QDate(2008, 12, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lookup(Company(), u"ING1"_s), c.expected);
        // NOV1 is an existing row without these dates, so a null date and a missing row must both
        // come back as an invalid QDate.
        EXPECT_FALSE(c.lookup(Company(), u"NOV1"_s).isValid());
        EXPECT_FALSE(c.lookup(Company(), u"NIKDO"_s).isValid());
    }
}

TEST_P(PayrollLookups, PlanningCalendarByYearAndMonth)
{
    // 2008 is a leap year, hence 29 days in February. The 20 in May fits its 22 weekdays less the
    // Czech holidays on 1 and 8 May, both Thursdays that year.
    EXPECT_DOUBLE_EQ(GetPlanKalKalDny(Company(), 2008, 2), 29);
    EXPECT_DOUBLE_EQ(GetPlanKalPracDny(Company(), 2008, 5), 20);
    EXPECT_DOUBLE_EQ(GetPlanKalSvatek(Company(), 2008, 12), 3);
    EXPECT_EQ(GetPlanKalNazev(Company(), 2008, 3), u"březen"_s);
    // A month no row has: month 13, or a year not seeded.
    EXPECT_DOUBLE_EQ(GetPlanKalKalDny(Company(), 2008, 13), 0);
    EXPECT_DOUBLE_EQ(GetPlanKalPracDny(Company(), 2007, 5), 0);
    EXPECT_EQ(GetPlanKalNazev(Company(), 2008, 13), QString());
}

// Where GetSkladbaTyp answers an empty text, this variant answers the text passed in. X differs
// from the stored P, so the two outcomes cannot be confused.
TEST_P(PayrollLookups, ComponentTypeOrTheCallersText)
{
    const struct {
        QString skladba, expected;
    } cases[] = {{u"P1"_s, u"P"_s}, {u"D1"_s, u"X"_s}, {u"NIKDO"_s, u"X"_s}, {QString(), u"X"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSkladbaTypOr(Company(), c.skladba, u"X"_s), c.expected) << c.skladba.toStdString();
}

TEST_P(PayrollLookups, FullNameWithTitlesAndWithout)
{
    // ING2 has a title before the name and nothing after it. Beside ING1 it shows that the comma
    // appears only together with the text after the surname.
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s},
           {u"ING2"_s, u"Ing."_s, u"Jan"_s, u"Novák"_s});
    const struct {
        QString prac, expected;
    } cases[] = {
        {u"ING1"_s, u"Ing. Jan Novák, CSc."_s}, {u"ING2"_s, u"Ing. Jan Novák"_s},
        {u"NOV2"_s, u"Jana Nováková"_s},  // no title, no leading blank
        {u"O'BRIEN"_s, u"Patrick O'Brien"_s},   {u"NIKDO"_s, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetZamestFullName(Company(), c.prac), c.expected) << c.prac.toStdString();
}

TEST_P(PayrollLookups, TheEmployeeReaderFillsOrClearsEveryValue)
{
    // The same record is used for both reads, so values left over from ING1 would show up in the
    // read of NIKDO.
    TZamestRecord r;
    // Fatal on failure, because the checks that follow would only compare an unfilled record.
    ASSERT_TRUE(ReadZamestRecord(Company(), u"ING1"_s, r));
    EXPECT_EQ(r.Titul, u"Ing."_s);
    EXPECT_EQ(r.ZaPrijmenim, u"CSc."_s);
    EXPECT_EQ(r.Narozeni, QDate(1970, 1, 1));
    EXPECT_DOUBLE_EQ(r.TydUvazDnu, 5);
    EXPECT_TRUE(r.PrehlOSSZ);
    EXPECT_EQ(r.Poznamka, u"poznámka"_s);
    // SetUp stores no workplace for ING1, so a null column has to arrive as an empty text.
    EXPECT_EQ(r.Pracoviste, QString());

    // A missing employee leaves nothing of the previous read.
    EXPECT_FALSE(ReadZamestRecord(Company(), u"NIKDO"_s, r));
    // One field of each kind is checked after the failed read: text, date, number and flag.
    EXPECT_EQ(r.Titul, QString());
    EXPECT_FALSE(r.Narozeni.isValid());
    EXPECT_DOUBLE_EQ(r.TydUvazDnu, 0);
    EXPECT_FALSE(r.PrehlOSSZ);

    // The variables start with a text that is no employee's value, so an output that the call
    // leaves untouched is noticed.
    QString jmeno = u"x"_s, prijmeni = u"x"_s, titul = u"x"_s, za = u"x"_s;
    // The order here is first name, surname, title, text after the name, while
    // GetZamestNameAddress below starts with the title. All are QString references, so the
    // compiler does not catch a swapped pair.
    EXPECT_TRUE(GetZamestNameParts(Company(), u"ING1"_s, jmeno, prijmeni, titul, za));
    EXPECT_EQ(QStringList({jmeno, prijmeni, titul, za}), QStringList({u"Jan"_s, u"Novák"_s, u"Ing."_s, u"CSc."_s}));
    EXPECT_FALSE(GetZamestNameParts(Company(), u"NIKDO"_s, jmeno, prijmeni, titul, za));
    // The joined text is empty only if each of the four outputs was cleared.
    EXPECT_EQ(jmeno + prijmeni + titul + za, QString());

    QString ulice, psc, misto;
    EXPECT_TRUE(GetZamestNameAddress(Company(), u"ING1"_s, titul, jmeno, prijmeni, za, ulice, psc, misto));
    EXPECT_EQ(QStringList({titul, jmeno, prijmeni, za, ulice, psc, misto}),
              QStringList({u"Ing."_s, u"Jan"_s, u"Novák"_s, u"CSc."_s, u"Dlouhá 5"_s, u"10100"_s, u"Praha"_s}));

    TZamestWageDefaults w;
    EXPECT_TRUE(GetZamestWageDefaults(Company(), u"ING1"_s, w));
    EXPECT_DOUBLE_EQ(w.MesTarif, 25000);
    EXPECT_EQ(w.Pojistovna, u"VZP"_s);
    EXPECT_EQ(w.Odvod, u"HPP"_s);
    EXPECT_TRUE(w.Prohlaseni);
    EXPECT_DOUBLE_EQ(w.NaUcet, 12000);
    // Filled by the successful read above, w must come back cleared and not keep the wage of ING1.
    EXPECT_FALSE(GetZamestWageDefaults(Company(), u"NIKDO"_s, w));
    EXPECT_DOUBLE_EQ(w.MesTarif, 0);
    EXPECT_EQ(w.Pojistovna, QString());
}

TEST_P(PayrollLookups, YearlyRowsAndWagesOfAnEmployee)
{
    // The one column zaklZP serves both yearly bases, because the filled company holds the same
    // 40000 in each. NOV1 in 2007 shows that the employee alone is not enough and the year has to
    // match as well.
    const struct {
        QString prac;
        int rok;
        bool dovolena;
        double narok, zaklZP;
    } cases[] = {
        {u"NOV1"_s, 2008, true, 20, 40000},
        {u"O'BRIEN"_s, 2008, true, 20, 40000},
        {u"NOV1"_s, 2007, false, 0, 0},
        {u"NIKDO"_s, 2008, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prac.toStdString() + " " + std::to_string(c.rok));
        EXPECT_EQ(DovolenaExists(Company(), c.prac, c.rok), c.dovolena);
        EXPECT_DOUBLE_EQ(GetDovolenaNarok(Company(), c.prac, c.rok), c.narok);
        // Expected to be 0 for each case, also where the leave row exists.
        EXPECT_DOUBLE_EQ(GetDovolenaZMinRoku(Company(), c.prac, c.rok), 0);
        EXPECT_DOUBLE_EQ(GetRocVzZaklZP(Company(), c.prac, c.rok), c.zaklZP);
        EXPECT_DOUBLE_EQ(GetRocVzZaklSP(Company(), c.prac, c.rok), c.zaklZP);
    }
    EXPECT_TRUE(ZamestHasMzdy(Company(), u"NOV2"_s));
    // O'BRIEN has a leave row and yearly bases for 2008 but no wage, so the answer must depend on
    // the wages and not on those tables.
    EXPECT_FALSE(ZamestHasMzdy(Company(), u"O'BRIEN"_s));
    EXPECT_FALSE(ZamestHasMzdy(Company(), QString()));
}

TEST_P(PayrollLookups, ParameterGetters)
{
    // The first getter reads the partner named in row 3010, the second follows it into the address
    // book, and the third takes its value from MPARZPR.
    EXPECT_EQ(GetOSSZFirma(Company()), u"OSSZ"_s);
    EXPECT_EQ(GetOSSZMisto(Company()), u"Kolín"_s);
    EXPECT_EQ(GetOSSZVarSym(Company()), u"80012345"_s);
    const struct {
        const char* name;
        QString (*getter)(db::Database&);
        QString expected;
    } cases[] = {
        {"GetZakPojFirma", GetZakPojFirma, u"KOOP"_s},
        {"GetZakPojKonSym", GetZakPojKonSym, u"0558"_s},
        {"GetZakPojVarSym", GetZakPojVarSym, u"123456"_s},
        {"GetZakPojDruh", GetZakPojDruh, u"ZP"_s},
        {"GetZakPojText", GetZakPojText, u"Zákonné pojištění"_s},
        {"GetZakPojStredisko", GetZakPojStredisko, u"S1"_s},
        {"GetZakPojVykon", GetZakPojVykon, u"V1"_s},
        {"GetZakPojZakazka", GetZakPojZakazka, u"Z1"_s},
        {"GetZakPojBaUcet", GetZakPojBaUcet, u"2226222"_s},
        {"GetZakPojKodBanky", GetZakPojKodBanky, u"0800"_s},
        {"GetZakPojSpecSym", GetZakPojSpecSym, u"7"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.getter(Company()), c.expected) << c.name;

    // The social-security office's partner missing from the address book.
    Update(u"MPARUCT.DB"_s, {u"ID"_s}, {3010}, {u"Firma"_s}, {u"NEZNAMA"_s});
    // The town was Kolín a few lines earlier, so an empty answer also shows that the getter
    // follows the changed parameter and does not keep the earlier result.
    EXPECT_EQ(GetOSSZMisto(Company()), QString());
}

TEST_P(PayrollLookups, PayDayAsTwoDigits)
{
    const struct {
        int day;
        QString expected;
    } cases[] = {{5, u"05"_s}, {15, u"15"_s}, {8, u"08"_s}};
    for (const auto& c : cases) {
        // The day is stored as a plain number and the leading zero is added on reading: 5 becomes
        // 05, 15 stays as it is.
        Update(u"MPARZPR.DB"_s, {}, {}, {u"DenVyplaty"_s}, {c.day});
        EXPECT_EQ(GetDenVyplaty(Company()), c.expected);
    }
}

TEST_P(PayrollLookups, TheGenericLookupAnswersTheDefaultForNoRowOrANull)
{
    const QVariant dflt(u"?"_s);
    // Compared as text, so the type the engine delivers for the column does not matter; the two
    // checks below compare the variant itself, since the default should come back as passed in.
    EXPECT_EQ(LookupWithDefault(Company(), u"MPOJIST.DB"_s, u"Pojistovna"_s, u"OZP"_s, u"KodZP"_s, dflt).toString(),
              u"207"_s);
    EXPECT_EQ(LookupWithDefault(Company(), u"MPOJIST.DB"_s, u"Pojistovna"_s, u"NIKDO"_s, u"KodZP"_s, dflt), dflt);
    // The OZP row exists but its Klient is null, which is a different way to the default than the
    // missing row above.
    EXPECT_EQ(LookupWithDefault(Company(), u"MPOJIST.DB"_s, u"Pojistovna"_s, u"OZP"_s, u"Klient"_s, dflt), dflt);
    // Several key columns or result columns are joined by semicolons. The key values then go in as
    // a list in the same order, and the results come back as a list too.
    const QVariant two = LookupWithDefault(Company(), u"MROCVZ.DB"_s, u"Prac;Rok"_s, QVariantList{u"O'BRIEN"_s, 2008},
                                           u"ZaklZP;Poznamka"_s, dflt);
    // Fatal on failure: the element checks below make sense only on a list.
    ASSERT_EQ(two.typeId(), QMetaType::QVariantList);
    EXPECT_DOUBLE_EQ(two.toList().value(0).toDouble(), 40000);
    // With several result columns, a null in a found row stays null in the list; the default is
    // not put in its place.
    EXPECT_TRUE(two.toList().value(1).isNull());
}

// A window editing the insurer's row: the lookup reads the stored row and
// leaves the window's row in edit with the user's change.
TEST_P(PayrollLookups, ARowInEditReadsAsStoredAndStaysInEdit)
{
    // This is the module's own table object, as a window would use it, and it is placed on the
    // very row the lookup will ask for.
    TFTable& pojist = m_payroll->taPojist;
    ASSERT_TRUE(pojist.Locate(u"Pojistovna"_s, u"VZP"_s));
    pojist.Edit();
    pojist.FieldByName(u"Nazev"_s)->SetAsString(u"Změněno"_s);
    EXPECT_EQ(GetPojistovnaNazev(Company(), u"VZP"_s), u"Všeobecná zdravotní pojišťovna"_s);
    // Three things must survive the lookup: the edit state, the unsaved text and the position on
    // VZP. A lookup that moved this table's cursor would disturb them.
    EXPECT_EQ(pojist.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(pojist.FieldByName(u"Nazev"_s)->AsString(), u"Změněno"_s);
    EXPECT_EQ(pojist.FieldByName(u"Pojistovna"_s)->AsString(), u"VZP"_s);
    // Drops the unsaved change, so the table is not left in edit when the fixture is taken down.
    pojist.Cancel();
}

// A table the engine cannot read, and a module without a company: errors,
// never the fallback.
TEST_P(PayrollLookups, AnUnreadableTableOrNoCompanyIsAnError)
{
    {
        // The table is dropped only inside this transaction, and the lookup runs on the same
        // connection, which therefore sees it as gone. The rollback brings the table back.
        auto tx = m_shared->begin();
        m_shared->exec(u"drop table %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"MSTAV.DB"_s))));
        EXPECT_THROW(GetStavNazev(*m_shared, u"SV"_s), db::EngineError);
        tx.rollback();
    }
    // Comes last because the module stays without data for the rest of the test. The error type
    // differs from the one above: here the data layer refuses, there the engine did.
    m_payroll->CloseData();
    EXPECT_THROW(GetPojistovnaNazev(m_payroll->SharedDb(), u"VZP"_s), dataset::EDatabaseError);
}

TEST_P(PayrollLookups, YearlyBasesAreStoredOnceAndRollBackWithTheirUnit)
{
    // Counts the rows of NOV1 over all years, so the count before already includes 2008 and the
    // checks below look only at the difference.
    const auto rows = [this] { return CountRows(u"MROCVZ.DB"_s, u"\"Prac\" = ?"_s, {u"NOV1"_s}); };
    const int before = rows();
    // The return value tells whether the row was already there: false when 2009 is first made,
    // true when the second call overwrites it. After both calls there is one more row, holding
    // 3000 and 4000.
    EXPECT_FALSE(StoreRocVzZaklady(*m_payroll, u"NOV1"_s, 2009, 1000, 2000));
    EXPECT_TRUE(StoreRocVzZaklady(*m_payroll, u"NOV1"_s, 2009, 3000, 4000));
    EXPECT_EQ(rows(), before + 1);
    EXPECT_DOUBLE_EQ(GetRocVzZaklZP(Company(), u"NOV1"_s, 2009), 3000);
    EXPECT_DOUBLE_EQ(GetRocVzZaklSP(Company(), u"NOV1"_s, 2009), 4000);
    // The time of the change has to be filled in by the store itself, as the test passes no such
    // value.
    EXPECT_FALSE(Scalar(u"select %1 from %2 where %3 = ? and %4 = ?"_s.arg(
                            db::quoteIdentifier(u"Zmeneno"_s), m_shared->requireTable(u"MROCVZ.DB"_s),
                            db::quoteIdentifier(u"Prac"_s), db::quoteIdentifier(u"Rok"_s)),
                        {u"NOV1"_s, 2009})
                     .isNull());

    // The caller's unit rolls back: neither the new row nor the change stays.
    {
        // The store must take part in a transaction that is already open. If it committed on its
        // own, the row for 2010 and the value 5 for 2009 would outlast this rollback.
        auto unit = m_shared->begin();
        StoreRocVzZaklady(*m_payroll, u"NOV1"_s, 2010, 1, 1);
        StoreRocVzZaklady(*m_payroll, u"NOV1"_s, 2009, 5, 5);
        unit.rollback();
    }
    // Still a single added row, the one for 2009, so the insert for 2010 is gone; the next check
    // shows the same for the overwritten value.
    EXPECT_EQ(rows(), before + 1);
    EXPECT_DOUBLE_EQ(GetRocVzZaklZP(Company(), u"NOV1"_s, 2009), 3000);
    // A personal number with an apostrophe is stored as typed.
    EXPECT_TRUE(StoreRocVzZaklady(*m_payroll, u"O'BRIEN"_s, 2008, 7, 8));
    // The filled company held 40000 here, so reading 8 proves that the existing row was found by
    // its apostrophe key and changed.
    EXPECT_DOUBLE_EQ(GetRocVzZaklSP(Company(), u"O'BRIEN"_s, 2008), 8);
}

// A parameterised test runs only once its suite is instantiated, so without this line none of the
// cases above would be executed.
PELORN_DATA_BOTH_ENGINES(PayrollLookups);

}  // namespace
}  // namespace pelorn::payroll::test
