/*
 * Tests the lookups over the general databases: calendar, VAT, yearly parameters, tax bands,
 * offices, towns, banks, descriptions and import layouts. The fixture opens a local and a shared
 * database with the carried registers in them and makes both known through SetGeneralDatabases,
 * after which the lookup functions find them without being passed one. Tests then call the lookups
 * directly, some after adding or removing rows. A second fixture starts from empty tables and
 * loads the registers itself, to test the loading. Calendar and descriptions are in the local
 * part, VAT rates and yearly parameters in the shared one.
 */
#include "data/DataTestSupport.h"
#include "data/QGDescriptions.h"
#include "data/QGImportLayouts.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"

#include "data/tables/MakeTables.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace pelorn;
using namespace pelorn::data;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The program data of a fresh installation: both general databases made by
// the table structures and filled with the registers the program carries.
// Loading the registers costs most of a test's time, so both parts come
// loaded from databases a test process builds once (a copied file, a schema
// lent from test to test, which gets back the rows a test changed).
class GeneralRegisters : public pelorn::data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip or a fatal failure in the base set-up only ends that function, so it has to be
        // asked for here before its database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The local part is always a file of the station; the shared part
        // runs on the engine under test.
        m_shared = &programDb();
        if (LoadsInTheTest()) {
            // The tables must exist before the registers are loaded into them. The row count is
            // kept for the test that checks the first loading.
            m_local = OpenLocalGeneralDb();
            ASSERT_TRUE(tables::MakeTablesG1(*m_local));
            m_loaded = LoadShippedRegisters(*m_local, *m_shared);
        } else {
            m_local =
                data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
            ASSERT_NE(m_local, nullptr);
        }
        // From here on the lookups work on these two databases, so both must be complete by now.
        SetGeneralDatabases(m_local.get(), m_shared);
    }
    // The two fixtures need different shared data, filled registers or empty tables, so their keys
    // differ. The condition must stay the same as in MakeMoreProgramData.
    QString MoreProgramDataKey() const override { return LoadsInTheTest() ? QString() : u"shipped-registers"_s; }
    void MakeMoreProgramData(db::Database& shared) override
    {
        if (!LoadsInTheTest())
            LoadShippedRegisters(shared, TShippedPart::Shared);
    }
    // The fixture of the tests of the loading itself: empty tables, which
    // the set-up fills (m_loaded rows).
    virtual bool LoadsInTheTest() const { return false; }
    void TearDown() override
    {
        // Taken away before the local database is destroyed, so the lookups are not left with a
        // pointer to it. After a skipped set-up m_local is null and the reset does nothing.
        SetGeneralDatabases(nullptr, nullptr);
        m_local.reset();
        ProgramDataTest::TearDown();
    }

    // Fields and values are paired by position. A column that is not named is left to the table,
    // which some tests use to get a null.
    void Insert(db::Database& db, const QString& table, const QStringList& fields, const QVariantList& values)
    {
        db.exec(SqlBuilder::insert(db.requireTable(table), fields, values));
    }

    std::unique_ptr<db::Database> m_local;
    db::Database* m_shared = nullptr;  // not owned
    // Stays 0 unless the fixture loads the registers in the test itself.
    int m_loaded = 0;
};

PELORN_DATA_BOTH_ENGINES(GeneralRegisters);

class ShippedRegistersLoad : public GeneralRegisters {
protected:
    bool LoadsInTheTest() const override { return true; }
};

PELORN_DATA_BOTH_ENGINES(ShippedRegistersLoad);

QDate D(int y, int m, int d) { return QDate(y, m, d); }

// A value as text of its field's kind, so that a carried cell and the value
// an engine reads back compare alike; NULL has its own mark.
QString ValueText(const db::FieldDef& field, const QVariant& value)
{
    if (value.isNull())
        return u"<null>"_s;
    switch (field.type) {
        case db::FieldType::Bool:
            // A truth value may come as a number or as the word "true", depending on where it was
            // read; both become 1.
            return value.toLongLong() != 0 || value.toString() == u"true"_s ? u"1"_s : u"0"_s;
        case db::FieldType::Int16:
        case db::FieldType::Int32:
            return QString::number(value.toLongLong());
        case db::FieldType::Float:
        case db::FieldType::Money:
            // 17 significant digits tell any two different doubles apart, so a value changed in
            // storage cannot look the same as text.
            return QString::number(value.toDouble(), 'g', 17);
        case db::FieldType::Date:
            // A date that did not arrive as a date value is taken as stored text and converted
            // first, so both forms end as the same ISO text.
            return value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate)
                                                      : db::dateFromStored(value.toString()).toString(Qt::ISODate);
        default:
            return value.toString();
    }
}

}  // namespace

// --- shipped registers ---------------------------------------------------------

TEST_P(ShippedRegistersLoad, RowsLoadOnceAndKeepUsersRows)
{
    EXPECT_GT(m_loaded, 0);
    // Plays a user who has changed a carried row: the reduced rate valid from 1 January 2008
    // becomes 7.
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"GDPH.DB"_s), {u"SazbaDPHs"_s}, {7.0},
                                      SqlBuilder::equals({u"DatumOd"_s}, {D(2008, 1, 1)})));
    // The second loading must add nothing, and the 7 read back for June shows that it did not
    // overwrite the changed row either.
    EXPECT_EQ(LoadShippedRegisters(*m_local, *m_shared), 0);
    double z = 0, s = 0;
    ASSERT_TRUE(GetVatRatesAtDate(D(2008, 6, 1), z, s));
    EXPECT_EQ(s, 7.0);
}

TEST_P(GeneralRegisters, EveryPublicHolidayOf2007And2008IsANonWorkingDay)
{
    // The Czech public holidays of both years, Easter Monday included.
    for (int year : {2007, 2008}) {
        const QList<QDate> holidays{D(year, 1, 1),   D(year, 5, 1),   D(year, 5, 8),   D(year, 7, 5),
                                    D(year, 7, 6),   D(year, 9, 28),  D(year, 10, 28), D(year, 11, 17),
                                    D(year, 12, 24), D(year, 12, 25), D(year, 12, 26)};
        for (const QDate& d : holidays) {
            // Both functions are asked because some of these dates fall on a weekend, where
            // IsNonWorkingDay alone would say yes without the register.
            EXPECT_TRUE(IsCalendarHoliday(d)) << d.toString(Qt::ISODate).toStdString();
            EXPECT_TRUE(IsNonWorkingDay(d)) << d.toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_TRUE(IsNonWorkingDay(D(2007, 4, 9)));  // Easter Monday 2007
    // Eleven flagged rows, as many as the fixed dates listed above. The rows have no year, so the
    // same eleven serve both, and Easter Monday is not among them.
    EXPECT_EQ(m_local->rowCount(m_local->requireTable(u"GSVATKY.DB"_s), SqlBuilder::equals({u"Svatek"_s}, {true})), 11);
}

TEST_P(GeneralRegisters, WorkingDaysAcrossEaster2008)
{
    struct Case {
        QDate date;
        bool nonWorking;
    };
    const Case cases[] = {
        {D(2008, 3, 21), false},                           // Friday (no holiday in 2008)
        {D(2008, 3, 22), true},                            // Saturday
        {D(2008, 3, 23), true},                            // Sunday
        {D(2008, 3, 24), true},                            // Easter Monday, computed
        {D(2008, 3, 25), false},                           // Tuesday
        {D(2008, 2, 29), false},                           // the leap day has its row
        {D(2008, 9, 29), false}, {D(2008, 12, 27), true},  // Saturday
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNonWorkingDay(c.date), c.nonWorking) << c.date.toString(Qt::ISODate).toStdString();
    EXPECT_FALSE(IsCalendarHoliday(D(2008, 3, 24)));  // Easter Monday is not a row of the register
    // Saturday 22 March is followed by Sunday and Easter Monday, so the next working day is
    // Tuesday the 25th.
    EXPECT_EQ(NextWorkingDay(D(2008, 3, 22)), D(2008, 3, 25));
    // The 24th to 26th are holidays and the 27th and 28th a weekend, which leads to Monday the
    // 29th.
    EXPECT_EQ(NextWorkingDay(D(2008, 12, 24)), D(2008, 12, 29));
    // A day that is itself a working day is returned unchanged.
    EXPECT_EQ(NextWorkingDay(D(2008, 3, 25)), D(2008, 3, 25));
}

TEST_P(GeneralRegisters, NullHolidayFlagIsAWorkingDayAndNameDaysAreRead)
{
    const QString svatky = m_local->requireTable(u"GSVATKY.DB"_s);
    // The carried row for 3 March goes first, so that the new one is the only row for the day. It
    // names no Svatek, which leaves the flag null.
    m_local->exec(SqlBuilder::remove(svatky, SqlBuilder::equals({u"Mesic"_s, u"Den"_s}, {3, 3})));
    Insert(*m_local, u"GSVATKY.DB"_s, {u"Mesic"_s, u"Den"_s, u"Jmeno"_s}, {3, 3, u"Kamilka"_s});
    EXPECT_FALSE(IsCalendarHoliday(D(2008, 3, 3)));
    // 3 March 2008 is a Monday, so no weekend hides a wrong answer from the null flag.
    EXPECT_FALSE(IsNonWorkingDay(D(2008, 3, 3)));
    EXPECT_EQ(NameDayName(D(2009, 3, 3)), u"Kamilka"_s);
    // The shipped calendar: a name day, two names on one day, a holiday
    // without a name day and the leap day.
    EXPECT_EQ(NameDayName(D(2008, 3, 19)), u"Josef"_s);
    EXPECT_EQ(NameDayName(D(2008, 7, 5)), u"Cyril, Metoděj"_s);
    EXPECT_EQ(NameDayName(D(2009, 1, 1)), QString());
    EXPECT_EQ(NameDayName(D(2008, 2, 29)), u"Horymír"_s);
    // A day without a row gives an empty name.
    m_local->exec(SqlBuilder::remove(svatky, SqlBuilder::equals({u"Mesic"_s, u"Den"_s}, {3, 4})));
    EXPECT_EQ(NameDayName(D(2009, 3, 4)), QString());
}

// --- VAT ------------------------------------------------------------------------

TEST_P(GeneralRegisters, VatRatesByDate)
{
    struct Case {
        QDate date;
        bool found;
        double standard, reduced;
    };
    // A row counts from its own date until the next one starts: 31 December 2007 still has the
    // reduced rate 5 and the next day has 9.
    const Case cases[] = {
        {D(1992, 12, 31), false, 0, 0}, {D(1993, 1, 1), true, 23, 5},   {D(2004, 3, 15), true, 22, 5},
        {D(2004, 5, 1), true, 19, 5},   {D(2007, 12, 31), true, 19, 5}, {D(2008, 1, 1), true, 19, 9},
        {D(2008, 7, 15), true, 19, 9},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that the lookup sets both rates to 0 when it finds nothing, as for
        // 1992.
        double z = -1, s = -1;
        EXPECT_EQ(GetVatRatesAtDate(c.date, z, s), c.found) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(z, c.standard) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(s, c.reduced) << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST_P(GeneralRegisters, VatMarksAndAbbreviationsOfTheValidRow)
{
    // A row later than the carried ones, so it is the valid one for February 2010. It fills the
    // mark and abbreviation columns with values that cannot be mistaken for each other.
    Insert(*m_shared, u"GDPH.DB"_s,
           {u"DatumOd"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s, u"OznDPHz"_s, u"OznDPHs"_s, u"OznDPH0"_s, u"ZkrDPHz"_s,
            u"ZkrDPHs"_s, u"ZkrDPH0"_s, u"UID"_s},
           {D(2010, 1, 1), 20.0, 10.0, u"Z20"_s, u"S10"_s, u"N0"_s, u"Z"_s, u"S"_s, u"0"_s, 3});
    TVatParams p;
    ASSERT_TRUE(GetVatParamsAtDate(D(2010, 2, 1), p));
    EXPECT_EQ(p.SazbaDPHz, 20.0);
    EXPECT_EQ(p.UID, 3);
    QString z, s, n;
    ASSERT_TRUE(GetVatMarksAtDate(D(2010, 2, 1), z, s, n));
    EXPECT_EQ(QStringList({z, s, n}), QStringList({u"Z20"_s, u"S10"_s, u"N0"_s}));
    ASSERT_TRUE(GetVatAbbreviationsAtDate(D(2010, 2, 1), z, s, n));
    EXPECT_EQ(QStringList({z, s, n}), QStringList({u"Z"_s, u"S"_s, u"0"_s}));
    // Before the first row the answer is false, and the texts left in the variables by the call
    // above must be cleared.
    EXPECT_FALSE(GetVatMarksAtDate(D(1990, 1, 1), z, s, n));
    EXPECT_TRUE(z.isEmpty() && s.isEmpty() && n.isEmpty());
}

TEST_P(GeneralRegisters, FormatVatPercent)
{
    EXPECT_EQ(FormatVatPercent(19), u"19%"_s);
    // The decimal point is a dot whatever the language of the texts, and a zero rate gives no text
    // at all.
    EXPECT_EQ(FormatVatPercent(9.5), u"9.5%"_s);
    EXPECT_EQ(FormatVatPercent(0), QString());
}

TEST_P(GeneralRegisters, LookupLeavesABrowsedOrEditedRegisterAlone)
{
    dataset::TTable window(m_shared);
    window.SetTableName(u"GDPH.DB"_s);
    window.Open();
    // The window stands on the last row and has an unsaved change in it when the lookup runs, so
    // both its position and its edit could be disturbed.
    window.Last();
    const auto bookmark = window.GetBookmark();
    window.Edit();
    window.FieldByName(u"SazbaDPHz"_s)->SetValue(25.0);
    double z = 0, s = 0;
    ASSERT_TRUE(GetVatRatesAtDate(D(2008, 5, 1), z, s));
    EXPECT_EQ(z, 19.0);  // the stored row, not the edit under way
    EXPECT_EQ(window.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(window.FieldByName(u"SazbaDPHz"_s)->Value().toDouble(), 25.0);
    // The edit is given up before the positions are compared.
    window.Cancel();
    EXPECT_EQ(window.CompareBookmarks(window.GetBookmark(), bookmark), 0);
}

// --- yearly parameters ----------------------------------------------------------

TEST_P(GeneralRegisters, YearlyParametersOf2007And2008)
{
    TParRok p;
    // No row covers 2006, so the answer is false and the fields are 0.
    EXPECT_FALSE(GetParRok(D(2006, 12, 31), p));
    EXPECT_EQ(p.SOCPojistneP, 0);

    // Any date in the year will do: 2007 is asked by its middle and 2008 by its first day.
    ASSERT_TRUE(GetParRok(D(2007, 6, 30), p));
    EXPECT_EQ(p.NezdanitelneMinimum, 7200);
    EXPECT_EQ(p.Dite, 6000);
    EXPECT_EQ(p.SOCPojistneP, 8);
    EXPECT_EQ(p.SOCPodnikatel, 26);
    EXPECT_EQ(p.ZDRPojistneP, 4.5);
    EXPECT_EQ(p.ZDRPodnikatel, 9);
    EXPECT_EQ(p.ZDRMinZaklad, 8000);
    EXPECT_EQ(p.ZDRMaxZaklad, 0);  // no yearly maximum before 2008
    EXPECT_EQ(p.DPPOSazba1, 24);
    EXPECT_EQ(p.Poznamka, u"Parametry 2007"_s);

    ASSERT_TRUE(GetParRok(D(2008, 1, 1), p));
    EXPECT_EQ(p.NezdanitelneMinimum, 24840);
    EXPECT_EQ(p.Dite, 10680);
    EXPECT_EQ(p.Student, 4020);
    EXPECT_EQ(p.SOCMaxZaklad, 1034880);
    EXPECT_EQ(p.DPPOSazba1, 21);
    EXPECT_EQ(p.SazZDanNadSD, 15);

    // The same rates by year and month, without a structure to fill.
    EXPECT_EQ(ParZPPracForMonth(2008, 2), 4.5);
    EXPECT_EQ(ParZPPodForMonth(2007, 12), 9);
    EXPECT_EQ(ParSPPracForMonth(2008, 1), 8);
    EXPECT_EQ(ParSPPodForMonth(2008, 1), 26);
    // These short forms have no way to report a missing year; they return 0.
    EXPECT_EQ(ParSPPodForMonth(2006, 1), 0);
    EXPECT_EQ(SrazkovaDanForYear(2008), 5000);
    // Seven outputs of one type are easy to mix up, so the values are compared as a list in the
    // order of the arguments. The 2008 list ends with 16140 and 4020, the values of ZTPP and
    // Student.
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
    ASSERT_TRUE(GetParRokAllowancesForYear(2008, a, b, c, d, e, f, g));
    EXPECT_EQ(QList<double>({a, b, c, d, e, f, g}), QList<double>({24840, 10680, 24840, 2520, 5040, 16140, 4020}));
    ASSERT_TRUE(GetTaxBonusLimitsAtDate(D(2008, 3, 1), a, b));
    EXPECT_EQ(a, 50);
    EXPECT_EQ(b, 4350);
    ASSERT_TRUE(GetDPPORatesAtDate(D(2007, 1, 1), a, b));
    EXPECT_EQ(a, 24);
}

// The legal values of the yearly parameters the program carries, each with
// the law it comes from; a field the law of that year does not know stays 0.
TEST_P(GeneralRegisters, ShippedYearlyParametersCarryTheLegalValues)
{
    struct Case {
        int year;
        const char* field;
        // A pointer to the member, so one loop can read a different field for each row.
        double TParRok::*value;
        double expected;
    };
// Makes the name for the message and the member pointer from one word, so the two cannot drift
// apart. It is undefined again right after the table.
#define PAR(year, field, expected) \
    Case { year, #field, &TParRok::field, expected }
    const Case cases[] = {
        // tax credits, zákon 586/1992 Sb. § 35ba, § 35c; those of 2007 as
        // https://finance.idnes.cz/vyplnte-spravne-danove-odpocty-dnj-/poj.aspx?c=A080211_142304_fi_blind_hla
        // lists them
        PAR(2007, CastInvalDuchod, 1500),
        PAR(2007, InvalDuchod, 3000),
        PAR(2007, ZTPP, 9600),
        PAR(2007, Student, 2400),
        PAR(2008, ZTPP, 16140),
        PAR(2008, Student, 4020),
        // donations, pension and life insurance, § 15
        PAR(2007, DarMinProc, 2),
        PAR(2007, DarMinKc, 1000),
        PAR(2007, DarMaxProc, 10),
        PAR(2008, DarMinProc, 2),
        PAR(2008, DarMinKc, 1000),
        PAR(2008, DarMaxProc, 10),
        PAR(2007, PenzMaxKc, 12000),
        PAR(2007, ZivPojMaxKc, 12000),
        PAR(2008, PenzMaxKc, 12000),
        PAR(2008, ZivPojMaxKc, 12000),
        // no yearly maximum bases before 2008 (zákon 589/1992 Sb., 592/1992 Sb.)
        PAR(2007, SOCMaxZaklad, 0),
        PAR(2007, ZDRMaxZaklad, 0),
        PAR(2008, SOCMaxZaklad, 1034880),
        // sickness insurance, zákon 54/1956 Sb.: income for participation,
        // reduction limits, rates and day limits
        PAR(2007, ZDRMinPrijNP, 400),
        PAR(2008, ZDRMinPrijNP, 400),
        // limits of 2007: nařízení vlády 588/2006 Sb.,
        // https://www.novyepis.cz/pravni-predpisy/61070
        PAR(2007, NDMax1, 550),
        PAR(2007, NDMax2, 790),
        PAR(2007, NDMaxProc, 60),
        // 2007: 25 % for the first three days, 69 % from the fourth; the
        // first two weeks from the base reduced as in 2008 (90 % up to the
        // first limit):
        // https://finance.idnes.cz/spocitejte-si-jakou-dostanete-nemocenskou-f2e-/poj.aspx?c=A080114_140429_fi_blind_hla
        PAR(2007, NDSazba1, 25),
        PAR(2007, NDSazba2, 69),
        PAR(2007, NDNemDny, 3),
        PAR(2007, NDRedDny, 14),
        PAR(2007, NDRedProc, 90),
        PAR(2007, NDSazba3, 0),
        PAR(2007, NDNemDny2, 0),
        // 2008:
        // https://www.cssz.cz/cz/o-cssz/informace/media/tiskove-zpravy/tiskove-zpravy-2007/2007-12-27-dulezite-udaje-pro-rok-2008.htm
        PAR(2008, NDMax1, 550),
        PAR(2008, NDMax2, 790),
        PAR(2008, NDMaxProc, 60),
        PAR(2008, NDRedProc, 90),
        PAR(2008, NDRedDny, 0),
        PAR(2008, NDSazba1, 0),
        PAR(2008, NDSazba2, 60),
        PAR(2008, NDSazba3, 66),
        PAR(2008, NDSazba4, 72),
        PAR(2008, NDNemDny, 3),
        PAR(2008, NDNemDny2, 30),
        PAR(2008, NDNemDny3, 60),
    };
#undef PAR
    for (const Case& c : cases) {
        // A new structure for each case, so a value cannot be left over from the year before.
        TParRok p;
        // 1 March lies before the first change of 2008, which is why the table above expects an
        // NDSazba1 of 0 for that year.
        ASSERT_TRUE(GetParRok(D(c.year, 3, 1), p)) << c.year;
        EXPECT_EQ(p.*c.value, c.expected) << c.year << " " << c.field;
    }

    // 2008 had three rates of the first three days of an incapacity: none
    // up to 29 June, 60 % after the Constitutional Court's decision from
    // 30 June, 25 % from 1 September
    // (https://www.mesec.cz/aktuality/od-zari-dostaneme-za-prvni-tri-dny-nemoci-25pct/,
    // https://www.podnikatel.cz/clanky/nemocenska-2008-vcera-dnes-a-zitra/);
    // every other value of the year stays.
    const struct {
        QDate date;
        // The dates stand on both sides of each change: 29 and 30 June, 31 August and 1 September,
        // together with the first and last day of the year.
        double ndSazba1;
    } prvniDny[] = {{D(2008, 1, 1), 0},   {D(2008, 6, 29), 0}, {D(2008, 6, 30), 60},
                    {D(2008, 8, 31), 60}, {D(2008, 9, 1), 25}, {D(2008, 12, 31), 25}};
    // Collects the fields that must not move during the year. NDSazba1 is left out because it is
    // the one that does.
    const auto ostatni = [](const TParRok& p) {
        return QList<double>({p.NezdanitelneMinimum,
                              p.Dite,
                              p.Student,
                              p.SOCPojistneP,
                              p.SOCMaxZaklad,
                              p.SOCPodnikatel,
                              p.ZDRPojistneP,
                              p.ZDRMaxZaklad,
                              p.SrazkovaDan,
                              p.SazZDanNadSD,
                              p.DPPOSazba1,
                              p.NDMax1,
                              p.NDMax2,
                              p.NDMaxProc,
                              p.NDRedProc,
                              p.NDSazba2,
                              p.NDSazba3,
                              p.NDSazba4,
                              p.NDNemDny,
                              p.NDNemDny2,
                              p.NDNemDny3});
    };
    TParRok leden;
    // January is the model that every later date of the year is compared with.
    ASSERT_TRUE(GetParRok(D(2008, 1, 1), leden));
    for (const auto& c : prvniDny) {
        const std::string datum = c.date.toString(Qt::ISODate).toStdString();
        TParRok p;
        ASSERT_TRUE(GetParRok(c.date, p)) << datum;
        EXPECT_EQ(p.NDSazba1, c.ndSazba1) << datum;
        EXPECT_EQ(ostatni(p), ostatni(leden)) << datum;
    }

    // The same values through the lookups payroll uses; the monthly tax
    // bonus (§ 35d) has a lookup of its own.
    double bonusMin = 0, bonusMax = 0;
    ASSERT_TRUE(GetTaxBonusLimitsAtDate(D(2007, 12, 1), bonusMin, bonusMax));
    EXPECT_EQ(bonusMin, 50);
    EXPECT_EQ(bonusMax, 2500);
    // Reused for both years, so the 0 expected for NDSazba4 in 2007 also shows that the 72 of 2008
    // was not left standing.
    TNDParams nd;
    ASSERT_TRUE(GetNDParamsAtDate(D(2008, 1, 1), nd));
    EXPECT_EQ(QList<double>({nd.NDSazba2, nd.NDSazba3, nd.NDSazba4, nd.NDNemDny3}), QList<double>({60, 66, 72, 60}));
    ASSERT_TRUE(GetNDParamsAtDate(D(2007, 12, 31), nd));
    EXPECT_EQ(QList<double>({nd.NDSazba1, nd.NDSazba2, nd.NDNemDny, nd.NDRedDny, nd.NDRedProc, nd.NDSazba4}),
              QList<double>({25, 69, 3, 14, 90, 0}));
    TZPParams zp;
    ASSERT_TRUE(GetZPParamsForMonthEx(2008, 3, zp));
    EXPECT_EQ(zp.ZDRMinPrijNP, 400);
    EXPECT_EQ(zp.ZDRMinZaklad, 8000);
}

TEST_P(GeneralRegisters, GetParRokIgnoresTheWindowFilterAndPosition)
{
    dataset::TTable window(m_shared);
    window.SetTableName(u"GPARROK.DB"_s);
    // The filter hides the very row that the lookup needs: a search through the window's own view
    // would not find 2008.
    window.SetFilter(u"Poznamka = 'Parametry 2007'"_s);
    window.SetFiltered(true);
    window.Open();
    // Makes sure that the filter really works; otherwise the test would prove nothing.
    ASSERT_EQ(window.RecordCount(), 1);
    const auto bookmark = window.GetBookmark();
    TParRok p;
    ASSERT_TRUE(GetParRok(D(2008, 6, 1), p));
    EXPECT_EQ(p.DPPOSazba1, 21);  // the 2008 row the window does not show
    EXPECT_TRUE(window.Filtered());
    EXPECT_EQ(window.Filter(), u"Poznamka = 'Parametry 2007'"_s);
    EXPECT_EQ(window.CompareBookmarks(window.GetBookmark(), bookmark), 0);
}

// --- tax advances ---------------------------------------------------------------

TEST_P(GeneralRegisters, TaxAdvanceBrackets)
{
    TZalohaBracket z;
    ASSERT_TRUE(GetZalohaBracket(2007, 150000, z));
    // 150000 lies between 121200 and 218400. Rozdil is the tax on what lies below the band: 12
    // percent of 121200 is 14544.
    EXPECT_EQ(z.CastkaOd, 121200);
    EXPECT_EQ(z.CastkaDo, 218400);
    EXPECT_EQ(z.Rozdil, 14544);
    EXPECT_EQ(z.Dan, 19);
    ASSERT_TRUE(GetZalohaBracket(2007, 121200, z));  // the upper bound belongs to its band
    EXPECT_EQ(z.Dan, 12);
    // The amounts come back as twelfths: 27600 stands for a yearly 331200 and 5101 for 61212.
    ASSERT_TRUE(GetZalohaBracketMonthly(2007, 400000, z));
    EXPECT_EQ(z.CastkaOd, 27600);
    EXPECT_EQ(z.Rozdil, 5101);
    EXPECT_EQ(z.Dan, 32);  // a rate: not divided
    ASSERT_TRUE(GetZalohaBracket(2008, 2000000, z));
    EXPECT_EQ(z.Dan, 15);
    // No bands exist for 2009, and the band found before must not stay in the structure.
    EXPECT_FALSE(GetZalohaBracket(2009, 1000, z));
    EXPECT_EQ(z.Dan, 0);
    EXPECT_FALSE(GetZalohaBracket(2007, 2e9, z));  // above every band of the year
    EXPECT_EQ(z.CastkaOd, 0);
}

// --- tax offices, municipalities, banks --------------------------------------------

TEST_P(GeneralRegisters, TaxOfficesMunicipalitiesAndBanks)
{
    // An office made up by the test, so the first checks do not depend on the carried rows.
    Insert(*m_local, u"GFINURAD.DB"_s, {u"CisloFU"_s, u"Nazev"_s, u"Misto"_s, u"PSC"_s},
           {998, u"FÚ Testov"_s, u"Testov"_s, u"12345"_s});
    TFinUrad f;
    ASSERT_TRUE(GetFinUrad(998, f));
    EXPECT_EQ(f.Misto, u"Testov"_s);
    EXPECT_EQ(f.PSC, u"12345"_s);
    EXPECT_EQ(FinUradNazev(998), u"FÚ Testov"_s);
    ASSERT_TRUE(GetFinUrad(451, f));
    EXPECT_EQ(f.Nazev, u"Finanční úřad pro hlavní město Prahu"_s);
    EXPECT_EQ(f.Misto, u"Praha"_s);
    EXPECT_EQ(f.Matrika, u"77628031"_s);
    // The structure still holds office 451 at this point; a failed lookup has to empty it.
    EXPECT_FALSE(GetFinUrad(997, f));
    EXPECT_TRUE(f.Nazev.isEmpty());
    EXPECT_TRUE(f.Matrika.isEmpty());

    EXPECT_EQ(ObecByPSC(u"60200"_s), u"Brno"_s);
    // Spaces around the code are cut off before the search, but a space inside it is not.
    EXPECT_EQ(ObecByPSC(u" 60200 "_s), u"Brno"_s);
    EXPECT_EQ(ObecByPSC(u"602 00"_s), QString());  // six characters: no lookup
    EXPECT_EQ(GetObecOkres(u"37001"_s), u"České Budějovice"_s);
    EXPECT_EQ(ObecCisloFU(u"60200"_s), QString());  // null value
    // A name that is no column of the table gives an empty text, also when it holds a quote and a
    // piece of SQL as below.
    EXPECT_EQ(ObecFieldByPSC(u"60200"_s, u"NoSuchField"_s), QString());
    EXPECT_EQ(ObecFieldByPSC(u"60200"_s, u"Obec\" from x --"_s), QString());

    EXPECT_TRUE(BankCodeExists(u"0800"_s));
    EXPECT_TRUE(BankCodeExists(u"0100"_s));
    EXPECT_FALSE(BankCodeExists(u"9999"_s));
}

// Every row of every register file arrives with every value it carries, on
// the engine of each program part: the rows read back field by field are the
// rows of the files that fill the table, none missing, none changed, none
// added. Some tables take the rows of several files (the descriptions of the
// program's own tables and those of the ledger's).
TEST_P(GeneralRegisters, EveryShippedRowIsStoredWithItsValues)
{
    // The rows of a file or of a table as texts over the given columns.
    const auto carriedRows = [](const std::vector<QStringList>& file, const std::vector<const db::FieldDef*>& fields,
                                QStringList& carried) {
        const QStringList& header = file.front();
        for (size_t r = 1; r < file.size(); ++r) {
            QStringList cells;
            for (const db::FieldDef* field : fields) {
                // Searches the header from the end without regard to case. If the name is missing,
                // c ends at -1 and the assertion stops before it is used as an index.
                qsizetype c = header.size() - 1;
                while (c >= 0 && header[c].compare(field->name, Qt::CaseInsensitive) != 0)
                    --c;
                ASSERT_GE(c, 0) << field->name.toStdString();
                bool ok = false;
                cells << ValueText(*field, DataFileCellValue(*field, file[r][c], ok));
                // A failed assertion leaves only this lambda, so its callers have to ask
                // HasFatalFailure themselves.
                ASSERT_TRUE(ok) << file[r].join(u',').toStdString();
            }
            carried << cells.join(u'|');
        }
    };
    const auto storedRows = [](db::Database& db, const QString& stored,
                               const std::vector<const db::FieldDef*>& fields) {
        QStringList names;
        for (const db::FieldDef* field : fields)
            names << field->name;
        SqlBuilder q;
        // The columns are read in the order of the fields, so a cell's position matches the one on
        // the file's side.
        q.raw(u"select "_s).identList(names).raw(u" from "_s).ident(stored);
        db::Statement st = db.prepare(q);
        QStringList read;
        while (st.next()) {
            QStringList cells;
            for (size_t c = 0; c < fields.size(); ++c)
                cells << ValueText(*fields[c], st.value(int(c)));
            read << cells.join(u'|');
        }
        // The query asks for no order, so the rows are sorted before they are compared.
        read.sort();
        return read;
    };
    const auto difference = [](const QStringList& a, const QStringList& b) {
        QStringList out;
        // Both lists must be sorted. Equal rows are counted, not merged: a row that is twice in a
        // and once in b stays once in the result.
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
        return out;
    };
    for (const auto& reg : ShippedRegisters()) {
        SCOPED_TRACE(reg.file.toStdString());
        // The register says which database it belongs to; the same check runs for both.
        db::Database& db = reg.part == TShippedPart::Local ? *m_local : *m_shared;
        const auto file = ReadShippedRegister(reg.file);
        const QString stored = db.requireTable(reg.tableName);
        const db::TableDef def = db.tableDef(stored);
        // This file's rows, over all its columns.
        std::vector<const db::FieldDef*> fields;
        for (const auto& name : file.front()) {
            fields.push_back(FindFieldDef(def, name));
            ASSERT_NE(fields.back(), nullptr) << name.toStdString();
        }
        QStringList carried;
        carriedRows(file, fields, carried);
        if (HasFatalFailure())
            return;
        carried.sort();
        // Checked in this direction only, because the table may also hold rows of other files.
        const QStringList missing = difference(carried, storedRows(db, stored, fields));
        EXPECT_TRUE(missing.isEmpty()) << "not stored: " << missing.mid(0, 5).join(u"; "_s).toStdString();

        // The table holds the rows of its files and no other, over the
        // columns every one of its files carries.
        std::vector<std::vector<QStringList>> files;
        // The file under test finds itself here too, so the list is never empty.
        for (const auto& other : ShippedRegisters())
            if (other.part == reg.part && other.tableName.compare(reg.tableName, Qt::CaseInsensitive) == 0)
                files.push_back(ReadShippedRegister(other.file));
        // Two files of one table may carry different columns. Comparing over the shared ones lets
        // their rows be put together in one list.
        std::vector<const db::FieldDef*> common;
        for (const db::FieldDef* field : fields) {
            bool everywhere = true;
            for (const auto& f : files)
                everywhere = everywhere && f.front().contains(field->name, Qt::CaseInsensitive);
            if (everywhere)
                common.push_back(field);
        }
        QStringList all;
        for (const auto& f : files)
            carriedRows(f, common, all);
        if (HasFatalFailure())
            return;
        all.sort();
        const QStringList read = storedRows(db, stored, common);
        // Together with the check below this leaves no gap: with equal numbers and nothing extra,
        // nothing can be missing either.
        EXPECT_EQ(read.size(), all.size());
        const QStringList extra = difference(read, all);
        EXPECT_TRUE(extra.isEmpty()) << "stored otherwise: " << extra.mid(0, 5).join(u"; "_s).toStdString();
    }
}

// --- descriptions ---------------------------------------------------------------

TEST_P(GeneralRegisters, ShippedFieldDescriptionsCarryTheStructure)
{
    TFieldInfo info;
    ASSERT_TRUE(FindFieldInfo(u"GOBCE.DB"_s, u"PSC"_s, QString(), info));
    EXPECT_EQ(info.DisplayLabel, u"PSČ"_s);
    // Read from the table directly, to see the number that the loader stored for the type.
    EXPECT_EQ(
        m_local
            ->scalar(u"select \"FieldType\" from "_s + db::quoteIdentifier(m_local->requireTable(u"GZFIELDS.DB"_s)) +
                         u" where \"TableName\" = ? and \"FieldName\" = ?"_s,
                     {u"GOBCE.DB"_s, u"HlavniPosta"_s})
            .toInt(),
        int(dataset::TFieldType::ftBoolean));
    EXPECT_EQ(TableDisplayLabelFor(u"GDPH.DB"_s, 0, QString(), false), u"Sazby DPH"_s);
}

// The invoice windows' columns are described: the loader knows the
// invoicing and warehouse tables, and their stored structure fills the type.
TEST_P(GeneralRegisters, InvoiceTablesCarryFieldDescriptions)
{
    struct Case {
        const char* table;
        const char* field;
        const char* label;
    };
    const Case cases[] = {{"SVFH.DB", "DokladS", "Doklad"},       {"SVFH.DB", "CelkemVlastni", "Celkem"},
                          {"SVFH.DB", "Prijemce", "Příjemce"},    {"SPFH.DB", "KdyUskutUP", "Uskutečněno"},
                          {"SVFP.DB", "ProcSlevy", "Sleva %"},    {"SVFP.DB", "CaCelkem", "Celkem"},
                          {"SPFP.DB", "PolozkaSkladu", "Položka"}};
    // Names and labels go through fromUtf8 because the labels contain Czech letters.
    for (const Case& c : cases) {
        TFieldInfo info;
        ASSERT_TRUE(FindFieldInfo(QString::fromUtf8(c.table), QString::fromUtf8(c.field), QString(), info))
            << c.table << " " << c.field;
        EXPECT_EQ(info.DisplayLabel, QString::fromUtf8(c.label)) << c.table << " " << c.field;
    }
    EXPECT_EQ(
        m_local
            ->scalar(u"select \"FieldType\" from "_s + db::quoteIdentifier(m_local->requireTable(u"GZFIELDS.DB"_s)) +
                         u" where \"TableName\" = ? and \"FieldName\" = ?"_s,
                     {u"SVFH.DB"_s, u"CelkemVlastni"_s})
            .toInt(),
        int(dataset::TFieldType::ftFloat));
    // For kind P the caption of the table is the invoice one, again from the carried rows.
    EXPECT_EQ(TableDisplayLabelFor(u"SVFH.DB"_s, 0, u"P"_s, true), u"Vystavené faktury"_s);
}

TEST_P(GeneralRegisters, FieldDescriptionByKindOfBookkeeping)
{
    const QStringList cols{u"TableName"_s, u"FieldName"_s, u"ProVorm"_s, u"FieldType"_s, u"DisplayLabel"_s};
    // A null ProVorm makes the row valid for every kind. The second row has the same field for P
    // only, so the two compete when P is asked.
    Insert(*m_local, u"GZFIELDS.DB"_s, cols, {u"LTEST.DB"_s, u"Ucet"_s, QVariant(), 1, u"Účet"_s});
    Insert(*m_local, u"GZFIELDS.DB"_s, cols, {u"LTEST.DB"_s, u"Ucet"_s, u"P"_s, 1, u"Účet podvojný"_s});
    Insert(*m_local, u"GZFIELDS.DB"_s, cols, {u"LTEST.DB"_s, u"Strana"_s, u"P"_s, 1, u"Strana"_s});
    TFieldInfo info;
    ASSERT_TRUE(FindFieldInfo(u"LTEST.DB"_s, u"Ucet"_s, u"P"_s, info));
    EXPECT_EQ(info.DisplayLabel, u"Účet"_s);                               // the row for all kinds wins
    EXPECT_TRUE(FindFieldInfo(u"LTEST.DB"_s, u"Strana"_s, u"R"_s, info));  // through the derived code
    // J does not lead to P, so the row is not found, and neither is it without a kind.
    EXPECT_FALSE(FindFieldInfo(u"LTEST.DB"_s, u"Strana"_s, u"J"_s, info));
    EXPECT_FALSE(FindFieldInfo(u"LTEST.DB"_s, u"Strana"_s, QString(), info));
    // The table is named without regard to case, as everywhere in the program.
    ASSERT_TRUE(FindFieldInfo(u"Ltest.db"_s, u"Ucet"_s, u"P"_s, info));
    EXPECT_EQ(info.DisplayLabel, u"Účet"_s);
}

TEST_P(GeneralRegisters, FieldRowsApplyToKinds)
{
    struct Case {
        const char* letters;
        const char* kind;
        bool applies;
    };
    // A row without letters fits every kind. Otherwise the kind's own letter or the one derived
    // from it must occur: C leads to J, so J fits C, but C does not fit J. H leads to itself and
    // finds nothing in P.
    const Case cases[] = {
        {"", "P", true},   {"J", "J", true},  {"J", "C", true},  {"C", "C", true},  {"C", "J", false},
        {"P", "R", true},  {"P", "N", true},  {"R", "R", true},  {"R", "N", false}, {"H", "H", true},
        {"P", "H", false}, {"PV", "V", true}, {"J", "P", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldRowAppliesToKind(QString::fromLatin1(c.letters), QString::fromLatin1(c.kind), true), c.applies)
            << c.letters << " / " << c.kind;
    // With the last argument false even a row without letters does not apply.
    EXPECT_FALSE(FieldRowAppliesToKind(QString(), QString(), false));
    EXPECT_EQ(DerivedKind(u"C"_s), u"J"_s);
    EXPECT_EQ(DerivedKind(u"V"_s), u"P"_s);
    EXPECT_EQ(DerivedKind(u"H"_s), u"H"_s);
}

TEST_P(GeneralRegisters, TableCaptionsByKindAndTag)
{
    // Three captions, one for each group of kinds: H takes the first, C the second and R the
    // third. Without a kind the third is used as well.
    Insert(*m_local, u"GZTABLES.DB"_s, {u"TableName"_s, u"DisplayLabelDU"_s, u"DisplayLabelJU"_s, u"DisplayLabelPU"_s},
           {u"LTEST.DB"_s, u"Domácnost"_s, u"Peněžní deník"_s, u"Účetní deník"_s});
    EXPECT_EQ(TableDisplayLabelFor(u"LTEST.DB"_s, 0, u"H"_s, true), u"Domácnost"_s);
    EXPECT_EQ(TableDisplayLabelFor(u"LTEST.DB"_s, 0, u"C"_s, true), u"Peněžní deník"_s);
    EXPECT_EQ(TableDisplayLabelFor(u"LTEST.DB"_s, 0, u"R"_s, true), u"Účetní deník"_s);
    EXPECT_EQ(TableDisplayLabelFor(u"LTEST.DB"_s, 0, QString(), false), u"Účetní deník"_s);
    EXPECT_EQ(TableDisplayLabelFor(u"LTEST.DB"_s, 2, u"P"_s, true), QString());  // only "LTEST.DB_2" counts
    // The name is compared without regard to case.
    EXPECT_EQ(TableDisplayLabelFor(u"LTest.db"_s, 0, u"H"_s, true), u"Domácnost"_s);
}

// --- import layouts -------------------------------------------------------------

TEST_P(GeneralRegisters, ImportLayoutsOfOlderEditions)
{
    // The newer years share one layout: 2007 leads to Vorm2005, and so does 2006 further down. A
    // year or edition without a layout gives an empty name.
    EXPECT_EQ(VormProgramOfYear(2007), u"Vorm2005"_s);
    EXPECT_EQ(VormProgramOfYear(2000), u"Vorm2K"_s);
    EXPECT_EQ(VormProgramOfYear(1997), QString());
    EXPECT_EQ(FandProgramOfEdition(5), u"Pelorn5"_s);
    EXPECT_EQ(FandProgramOfEdition(14), QString());

    Insert(*m_local, u"GZIETBLS.DB"_s, {u"Program"_s, u"LTable"_s, u"Indexed"_s}, {u"Vorm2005"_s, u"FIRMY"_s, true});
    const QStringList cols{u"Program"_s, u"LTable"_s, u"Offset"_s, u"Typ"_s, u"Field"_s, u"Size"_s, u"L1"_s, u"L2"_s};
    // Put in with offset 31 before offset 1, while the fields are expected in the order 1, 31, 41,
    // 45. The result must therefore be ordered by offset and not by insertion.
    Insert(*m_local, u"GZIEFLDS.DB"_s, cols, {u"Vorm2005"_s, u"FIRMY"_s, 31, u"F"_s, u"Castka"_s, 0, 10, 2});
    Insert(*m_local, u"GZIEFLDS.DB"_s, cols, {u"Vorm2005"_s, u"FIRMY"_s, 1, u"A"_s, u"Nazev"_s, 30, 0, 0});
    Insert(*m_local, u"GZIEFLDS.DB"_s, cols, {u"Vorm2005"_s, u"FIRMY"_s, 41, u"@"_s, u"Datum"_s, 0, 0, 0});
    Insert(*m_local, u"GZIEFLDS.DB"_s, cols, {u"Vorm2005"_s, u"FIRMY"_s, 45, QVariant(), u"X"_s, 0, 0, 0});

    EXPECT_TRUE(IsFandTableIndexed(VormProgramOfYear(2007), u"FIRMY"_s));
    EXPECT_FALSE(IsFandTableIndexed(u"Vorm2004"_s, u"FIRMY"_s));
    std::vector<TFandFieldLayout> fields;
    ASSERT_TRUE(ReadFandLayout(VormProgramOfYear(2006), u"FIRMY"_s, fields));
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].Field, u"Nazev"_s);
    EXPECT_EQ(fields[0].Kind, TFandFieldKind::Text);
    EXPECT_EQ(fields[0].Size, 30);
    EXPECT_EQ(fields[1].Kind, TFandFieldKind::Fixed);
    EXPECT_EQ(fields[1].L2, 2);
    EXPECT_EQ(fields[2].Kind, TFandFieldKind::Date);
    // A row with a null type is kept as Unknown; it does not make the reading fail.
    EXPECT_EQ(fields[3].Kind, TFandFieldKind::Unknown);
    // The vector still holds the four fields from above, and a failed reading must empty it.
    EXPECT_FALSE(ReadFandLayout(u"Pelorn9"_s, u"FIRMY"_s, fields));
    EXPECT_TRUE(fields.empty());
}

TEST(ShippedRegisterFiles, CsvLinesSplitWithQuotes)
{
    // The comma inside quotes does not split, a doubled quote becomes one, and the comma at the
    // end adds an empty fourth cell.
    EXPECT_EQ(SplitCsvLine(u"a,\"b,c\",\"d\"\"e\","_s), QStringList({u"a"_s, u"b,c"_s, u"d\"e"_s, QString()}));
    EXPECT_THROW(ReadShippedRegister(u"Neni.csv"_s), std::runtime_error);
    for (const auto& reg : ShippedRegisters())
        EXPECT_GE(ReadShippedRegister(reg.file).size(), 2u) << reg.file.toStdString();
}
