// The fixed-assets data module on a company: its parameters row, the rate
// lookup, the yearly sums, the code lists, the names it reads from other
// registers and the rights its agendas put on its tables.
#include "assets/data/AssetsTestSupport.h"
#include "assets/data/QJCalc.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

namespace pelorn::assets::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Gives the tests below a suite name of their own. The module, the two databases and the helpers
// such as AddAsset and Insert are inherited from AssetsTest.
class FixedAssetsModule : public AssetsTest {};

TEST_P(FixedAssetsModule, KeepsOneParametersRow)
{
    // The row is already there before the test calls anything, so opening the module in the
    // fixture has to create it, with 0 and false as the values of the two parameters read next.
    EXPECT_EQ(CountRows(u"JPARAMMAJ.DB"_s), 1);
    EXPECT_EQ(m_assets->ParamValue(u"OdpisDrobMajPriZarazeni"_s).toDouble(), 0.0);
    EXPECT_FALSE(m_assets->ParamValue(u"UctovatPoPredmMaj"_s).toBool());
    // Opening again, or a second station opening at once, appends none.
    m_assets->EnsureParamRow();
    // The data has to be closed first, so that OpenData runs its whole opening path again and
    // meets the row stored by the first opening.
    m_assets->CloseData();
    QString error;
    // An ASSERT, because the checks below mean nothing on a module that did not open; the text in
    // error tells why it failed.
    ASSERT_TRUE(m_assets->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    EXPECT_EQ(CountRows(u"JPARAMMAJ.DB"_s), 1);
    EXPECT_TRUE(m_assets->IsFirmaOpen());
}

TEST_P(FixedAssetsModule, RateLookupTakesTheLatestRowNotAfterTheDate)
{
    // After the length in years come three percentages (first year, further years, increased
    // price) and then three coefficients in the same order. Group 1 gets two rows with different
    // dates, so a lookup has to choose between 28.6 and 40 by the date alone.
    AddRates(QDate(2004, 1, 1), u"1"_s, 0, u"Skupina 1 (2004)"_s, 4, 14.2, 28.6, 25, 4, 5, 4);
    AddRates(QDate(2008, 1, 1), u"1"_s, 0, u"Skupina 1"_s, 3, 20, 40, 33.3, 3, 4, 3);
    AddRates(QDate(2008, 1, 1), u"1"_s, 10, u"Skupina 1 + 10 %"_s, 3, 30, 35, 33.3, 3, 4, 3);
    // The apostrophe is part of the group code, so a lookup that pasted the code into a quoted SQL
    // text unescaped would break on this row.
    AddRates(QDate(2008, 1, 1), u"2'"_s, 0, u"Skupina s apostrofem"_s, 5, 11, 22.25, 20, 5, 6, 5);
    struct TCase {
        const char* name;
        QString skupina;
        int zvyseni;
        QDate datum;
        bool found;
        QString nazev;
        int doba;
        double sazbaDalsiRoky;
    };
    // The chosen row is the latest one whose date is not after the asked date: 31.12.2007 still
    // gives the 2004 row, 1.1.2008 already gives the new one. Group and increase must match
    // exactly, so an increase of 20 finds nothing although rows for 0 and 10 exist, and an invalid
    // date finds nothing either.
    const TCase cases[] = {
        {"the day before the new row", u"1"_s, 0, QDate(2007, 12, 31), true, u"Skupina 1 (2004)"_s, 4, 28.6},
        {"the new row's first day", u"1"_s, 0, QDate(2008, 1, 1), true, u"Skupina 1"_s, 3, 40},
        {"years later", u"1"_s, 0, QDate(2015, 6, 30), true, u"Skupina 1"_s, 3, 40},
        {"before every row", u"1"_s, 0, QDate(2003, 12, 31), false, QString(), 0, 0},
        {"another increase", u"1"_s, 20, QDate(2008, 6, 1), false, QString(), 0, 0},
        {"the increase's own row", u"1"_s, 10, QDate(2008, 6, 1), true, u"Skupina 1 + 10 %"_s, 3, 35},
        {"another group", u"3"_s, 0, QDate(2008, 6, 1), false, QString(), 0, 0},
        {"a group with an apostrophe", u"2'"_s, 0, QDate(2008, 6, 1), true, u"Skupina s apostrofem"_s, 5, 22.25},
        {"no date", u"1"_s, 0, QDate(), false, QString(), 0, 0},
    };
    for (const TCase& c : cases) {
        data::TOdpSazby out;
        // The result is filled with leftovers on purpose. A lookup that finds nothing must clear
        // them, or a caller reusing the structure would calculate with the rates of the previous
        // asset.
        out.Nazev = u"z minula"_s;
        out.KoefZvysCena = 99;
        EXPECT_EQ(data::GetOdpSazby(c.skupina, c.zvyseni, c.datum, out), c.found) << c.name;
        EXPECT_EQ(out.Nazev, c.nazev) << c.name;
        EXPECT_EQ(out.DobaOdepisovani, c.doba) << c.name;
        EXPECT_DOUBLE_EQ(out.SazbaDalsiRoky, c.sazbaDalsiRoky) << c.name;
        // Checked on a miss only, since a found row brings a coefficient of its own.
        if (!c.found) {
            EXPECT_DOUBLE_EQ(out.KoefZvysCena, 0) << c.name;
        }
        // The two short forms must agree with the full lookup, and give an empty name and 0 years
        // where it returns false.
        EXPECT_EQ(data::GetOdpSazbyNazev(c.skupina, c.zvyseni, c.datum), c.nazev) << c.name;
        EXPECT_EQ(data::GetOdpSazbyDoba(c.skupina, c.zvyseni, c.datum), c.doba) << c.name;
    }
    // The name a card shows is the row of its current depreciation year.
    EXPECT_EQ(CalcOdpisovaSkupinaNazev(u"1"_s, 0, QDate(2007, 3, 1), CalcAktDatumProOdpSazby(2, QDate(2007, 3, 1))),
              u"Skupina 1"_s);
}

TEST_P(FixedAssetsModule, RateLookupIgnoresAnUnstoredEditOfTheRegister)
{
    // The stored rate is 22.25; the edit below holds 30 without posting it, so the value returned
    // shows which of the two the lookup read.
    AddRates(QDate(2008, 1, 1), u"2"_s, 0, u"Skupina 2"_s, 5, 11, 22.25, 20, 5, 6, 5);
    // Another connection has the register row in edit with a new rate.
    dataset::TTable other(&programDb());
    other.SetTableName(u"GODPSAZ.DB"_s);
    other.Open();
    ASSERT_TRUE(other.Locate(u"OdpSkupina"_s, u"2"_s));
    other.Edit();
    other.FieldByName(u"SazbaDalsiRoky"_s)->SetAsFloat(30);
    data::TOdpSazby out;
    ASSERT_TRUE(data::GetOdpSazby(u"2"_s, 0, QDate(2008, 5, 1), out));
    EXPECT_DOUBLE_EQ(out.SazbaDalsiRoky, 22.25);
    // The lookup must neither post nor cancel the edit somebody else has open: the table stays in
    // dsEdit and keeps its 30.
    EXPECT_EQ(other.State(), dataset::TDataSetState::dsEdit);
    EXPECT_DOUBLE_EQ(other.FieldByName(u"SazbaDalsiRoky"_s)->AsFloat(), 30);
    // Once stored it counts.
    other.Post();
    ASSERT_TRUE(data::GetOdpSazby(u"2"_s, 0, QDate(2008, 5, 1), out));
    EXPECT_DOUBLE_EQ(out.SazbaDalsiRoky, 30);
}

TEST_P(FixedAssetsModule, YearlySumsCountTheirKindOfRows)
{
    // The apostrophe in the inventory number tests the key handling of all the sums and counts
    // below.
    const QString inv = u"O'Brien 1"_s;
    AddAsset(inv);
    AddAsset(u"JINY"_s);
    const QDate applied(2009, 3, 31);
    // A row with DatumUplatneni filled in counts as applied, one with a null there as planned. The
    // two kinds go into different sums.
    const auto tax = [&](const QString& i, const QDate& d, double castka, const QVariant& uplatneno) {
        Insert(u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s},
               {i, d, castka, uplatneno});
    };
    // The rows stand on both edges of 2008 and just outside them. Applied in 2008 are 1000 +
    // 2000.5 = 3000.5 and planned is 300; the 4000 belongs to 2009 and the 50000 to 2007. The
    // amounts differ so much that a wrong sum tells which row slipped in.
    tax(inv, QDate(2008, 1, 1), 1000, applied);
    tax(inv, QDate(2008, 12, 31), 2000.5, applied);
    tax(inv, QDate(2008, 6, 30), 300, QVariant());
    tax(inv, QDate(2009, 1, 1), 4000, QVariant());
    tax(inv, QDate(2007, 12, 31), 50000, applied);
    // Same day as a counted row but another asset, so it would show up if the inventory number
    // were left out of the condition.
    tax(u"JINY"_s, QDate(2008, 12, 31), 70000, applied);
    Insert(u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s},
           {inv, QDate(2008, 5, 31), 125.25, applied});
    // Has the same amount as the row before but no applied date. The accounting sum must stay
    // 125.25; 250.5 would mean that planned rows were added.
    Insert(u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {inv, QDate(2008, 6, 30), 125.25});
    Insert(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s},
           {inv, 1, QDate(2008, 8, 1), 30000, true});
    // Not to be included in the price, so appreciation in 2008 is 30000 and not 37000.
    Insert(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s},
           {inv, 2, QDate(2008, 9, 1), 7000, false});
    Insert(u"JDANNAKL.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s},
           {inv, QDate(2008, 12, 31), 30000, applied});
    db::Database& db = *m_shared;
    EXPECT_DOUBLE_EQ(CalcDanOdpisyVRoceCastka(db, inv, 2008), 3000.5);
    EXPECT_DOUBLE_EQ(CalcPlanDanOdpisyVRoceCastka(db, inv, 2008), 300);
    EXPECT_DOUBLE_EQ(CalcPlanDanOdpisyVRoceCastka(db, inv, 2009), 4000);
    EXPECT_DOUBLE_EQ(CalcUcOdpisyVRoceCastka(db, inv, 2008), 125.25);
    EXPECT_DOUBLE_EQ(CalcTechZhodVRoceCastka(db, inv, 2008), 30000);
    // Counts follow the same split as the sums: two applied tax rows in 2008, without the planned
    // one of 30 June.
    EXPECT_EQ(CountDanOdpisyVRoce(db, inv, 2008), 2);
    EXPECT_EQ(CountUcOdpisyVRoce(db, inv, 2008), 1);
    EXPECT_EQ(CountDanNaklVRoce(db, inv, 2008), 1);
    // A year without rows sums to 0, never to null.
    EXPECT_DOUBLE_EQ(CalcDanOdpisyVRoceCastka(db, inv, 2010), 0);
    EXPECT_DOUBLE_EQ(CalcTechZhodVRoceCastka(db, inv, 2010), 0);
    EXPECT_EQ(CountDanOdpisyVRoce(db, inv, 2010), 0);
    // The year as the report functions hand it over.
    EXPECT_DOUBLE_EQ(CalcDanOdpisyVRoceCastka(db, inv, ReportYearArgument(u"2007"_s)), 50000);
}

TEST_P(FixedAssetsModule, NamesComeFromTheirRegisters)
{
    Insert(u"JKLASIF.DB"_s, {u"Klasifikace"_s, u"Nazev"_s}, {u"CZ-CPA 28'"_s, u"Stroje a zařízení"_s});
    Insert(u"MPRACOV.DB"_s, {u"Pracoviste"_s, u"Nazev"_s}, {u"DIL1"_s, u"Dílna"_s});
    // The full name puts the title before the first name and the degree after the surname, the
    // latter behind a comma.
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s},
           {u"007"_s, u"Ing."_s, u"Jan"_s, u"Novák"_s, u"CSc."_s});
    // Without titles the name must come out as "Eva Malá", with no leading space and no comma left
    // at the end.
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s}, {u"008"_s, u"Eva"_s, u"Malá"_s});
    db::Database& db = *m_shared;
    EXPECT_EQ(GetMajKlasifikaceNazev(db, u"CZ-CPA 28'"_s), u"Stroje a zařízení"_s);
    // An unknown code gives an empty text, not an error; the same holds for the workplace and
    // employee lookups below.
    EXPECT_EQ(GetMajKlasifikaceNazev(db, u"CZ-CPA 29"_s), QString());
    EXPECT_EQ(payroll::GetPracovisteNazev(db, u"DIL1"_s), u"Dílna"_s);
    EXPECT_EQ(payroll::GetPracovisteNazev(db, u"DIL2"_s), QString());
    EXPECT_EQ(payroll::GetZamestFullName(db, u"007"_s), u"Ing. Jan Novák, CSc."_s);
    EXPECT_EQ(payroll::GetZamestFullName(db, u"008"_s), u"Eva Malá"_s);
    EXPECT_EQ(payroll::GetZamestFullName(db, u"009"_s), QString());
}

TEST_P(FixedAssetsModule, CodeListsOfferTheCodesOfTheField)
{
    Insert(u"JDROBMAJ.DB"_s, {u"InvCislo"_s, u"Typ"_s}, {u"D1"_s, u"N"_s});
    AddAsset(u"M1"_s, u"D"_s);
    // The tables were open before the rows were inserted, so they are read again before Locate
    // looks for them.
    m_assets->taDrobMaj.Refresh();
    m_assets->taMajetek.Refresh();
    ASSERT_TRUE(m_assets->taDrobMaj.Locate(u"InvCislo"_s, u"D1"_s));
    ASSERT_TRUE(m_assets->taMajetek.Locate(u"InvCislo"_s, u"M1"_s));
    QStringList items;
    // Neither a position nor the -1 of "not in the list", so an index the call leaves untouched is
    // noticed.
    int index = -2;
    ASSERT_TRUE(m_assets->FillFieldCodeList(m_assets->taDrobMaj.FieldByName(u"Typ"_s), items, index));
    EXPECT_EQ(items, (QStringList{u"H ... Hmotný majetek"_s, u"N ... Nehmotný majetek"_s}));
    // The index is the zero-based position of the field's current code: N is the second item, so
    // 1.
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(m_assets->FillFieldCodeList(m_assets->taMajetek.FieldByName(u"Typ"_s), items, index));
    // The same field name offers a third code here, so the list depends on the table and not on
    // the name alone.
    EXPECT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(2), u"D ... Drobný dlouhodobý hmotný majetek"_s);
    EXPECT_EQ(index, 2);
    ASSERT_TRUE(m_assets->FillFieldCodeList(m_assets->taMajetek.FieldByName(u"ZpusobUcOdepisovani"_s), items, index));
    EXPECT_EQ(items, (QStringList{u"Z ... Zrychlené odepisování"_s, u"R ... Rovnoměrné odepisování"_s,
                                  u"D ... Odepisování rozdělením na stejné díly"_s}));
    // The list is filled even though the current value matches none of its codes; -1 then means
    // that nothing is preselected.
    EXPECT_EQ(index, -1);
    // A free text field has no code list, which the call reports by returning false.
    EXPECT_FALSE(m_assets->FillFieldCodeList(m_assets->taMajetek.FieldByName(u"Nazev"_s), items, index));
}

TEST_P(FixedAssetsModule, TypedCodesAreStoredUpperCasedAndDatesCompleted)
{
    AddAsset(u"M1"_s);
    m_assets->taMajetek.Refresh();
    ASSERT_TRUE(m_assets->taMajetek.Locate(u"InvCislo"_s, u"M1"_s));
    m_assets->taMajetek.Edit();
    // SetText is the way typed input enters a field. The code fields compare case-sensitively
    // elsewhere, so a typed z has to be stored as Z, while the name on the next line keeps its
    // small letters.
    m_assets->taMajetek.FieldByName(u"ZpusobDanOdepisovani"_s)->SetText(u"z"_s);
    m_assets->taMajetek.FieldByName(u"Nazev"_s)->SetText(u"soustruh"_s);
    m_assets->taMajetek.FieldByName(u"DatumZarazeni"_s)->SetText(u"15.4.2008"_s);
    EXPECT_EQ(m_assets->taMajetek.FieldByName(u"ZpusobDanOdepisovani"_s)->AsString(), u"Z"_s);
    EXPECT_EQ(m_assets->taMajetek.FieldByName(u"Nazev"_s)->AsString(), u"soustruh"_s);
    EXPECT_EQ(m_assets->taMajetek.FieldByName(u"DatumZarazeni"_s)->AsDate(), QDate(2008, 4, 15));
    // Clearing the text stores null and not some default date.
    m_assets->taMajetek.FieldByName(u"DatumZarazeni"_s)->SetText(QString());
    EXPECT_TRUE(m_assets->taMajetek.FieldByName(u"DatumZarazeni"_s)->IsNull());
    // Nothing was posted, so the edited row goes back to what it was.
    m_assets->taMajetek.Cancel();
}

TEST_P(FixedAssetsModule, AgendaRightsGuardTheirTables)
{
    data::CurrentUser->SetRight(data::FirmaAll, 8110, false, data::RightFull);
    TFTable& klasifikace = m_assets->taKlasifikace;
    try {
        // The whole sequence is inside the try, so the test does not depend on whether Append or
        // Post is the step that refuses.
        klasifikace.Append();
        klasifikace.FieldByName(u"Klasifikace"_s)->SetAsString(u"K1"_s);
        klasifikace.Post();
        ADD_FAILURE() << "a user without the right stored a classification";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Message(), u"Nemáte přístupové oprávnění\n'zápis nových' pro Klasifikace."_s);
    }
    // A refusal may leave the table with the new row still open; it is dropped so that the second
    // Append starts from browsing.
    if (klasifikace.State() != dataset::TDataSetState::dsBrowse)
        klasifikace.Cancel();
    EXPECT_EQ(CountRows(u"JKLASIF.DB"_s), 0);
    // With the right given back the very same steps succeed, which shows that the refusal came
    // from the right and from nothing else.
    data::CurrentUser->SetRight(data::FirmaAll, 8110, true, data::RightFull);
    klasifikace.Append();
    klasifikace.FieldByName(u"Klasifikace"_s)->SetAsString(u"K1"_s);
    klasifikace.Post();
    EXPECT_EQ(CountRows(u"JKLASIF.DB"_s), 1);
}

// A TEST_P suite runs only once it is instantiated; this line does it for the tests above.
PELORN_DATA_BOTH_ENGINES(FixedAssetsModule);

}  // namespace
}  // namespace pelorn::assets::test
