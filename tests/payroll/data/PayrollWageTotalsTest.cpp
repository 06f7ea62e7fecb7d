// The stored totals of a monthly wage: the sums of its detail tables and
// the rules of the non-taxable parts by the wage's year.
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageTotals.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// AddNezdCRow adds one row to running totals and needs no database, so the rules are tested on
// plain lists. The year decides which total a type goes to; the rows' order matters only for
// FillInt1, where a later C or P with a positive amount replaces the earlier value.
TEST(PayrollWageTotalsYearRules, NonTaxablePartsCountByTheWagesYearAndTheLastQualifyingRowSetsTheCut)
{
    using Rows = std::vector<std::pair<QString, double>>;
    // The four expected numbers are NezdCastky, DanZvyh, DanSleva and FillInt1. In the negative
    // case, 10 + 0 - 5 = 5 is still summed, but FillInt1 stays at the 50 of C, because neither P
    // row is above zero.
    const struct {
        const char* what;
        int rok;
        Rows rows;
        TNezdCTotals expected;
    } cases[] = {
        {"up to 2004 every row is non-taxable", 2004, {{u"D"_s, 100}, {u"S"_s, 50}}, {150, 0, 0, 0}},
        {"2005: D is the tax bonus", 2005, {{u"D"_s, 100}, {u"S"_s, 50}}, {50, 100, 0, 0}},
        {"from 2006: credits, the bonus and the rest",
         2008,
         {{u"S"_s, 50}, {u"D"_s, 100}, {u"X"_s, 30}},
         {30, 100, 50, 0}},
        {"every credit letter",
         2006,
         {{u"Z"_s, 1}, {u"N"_s, 1}, {u"T"_s, 1}, {u"S"_s, 1}, {u"V"_s, 1}, {u"L"_s, 1}},
         {0, 0, 6, 0}},
        {"C then P: the last decides (75)", 2008, {{u"C"_s, 10}, {u"P"_s, 10}}, {0, 0, 20, 75}},
        {"P then C: the last decides (50)", 2008, {{u"P"_s, 10}, {u"C"_s, 10}}, {0, 0, 20, 50}},
        {"a zero or negative amount does not qualify", 2008, {{u"C"_s, 10}, {u"P"_s, 0}, {u"P"_s, -5}}, {0, 0, 5, 50}},
        {"before 2006 the cut is set as well", 2004, {{u"P"_s, 10}}, {10, 0, 0, 75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh totals for each case; they must start at zero, as the rows are only added to them.
        TNezdCTotals t;
        for (const auto& [typ, castka] : c.rows)
            AddNezdCRow(c.rok, typ, castka, t);
        EXPECT_DOUBLE_EQ(t.NezdCastky, c.expected.NezdCastky);
        EXPECT_DOUBLE_EQ(t.DanZvyh, c.expected.DanZvyh);
        EXPECT_DOUBLE_EQ(t.DanSleva, c.expected.DanSleva);
        EXPECT_EQ(t.FillInt1, c.expected.FillInt1);
    }
}

// Adds detail rows to one wage of the filled payroll, so that the totals read back can be worked
// out by hand from the rows in the test.
class PayrollWageTotals : public PayrollFilledTest {
protected:
    void AddDetail(const QString& table, const QStringList& fields, const QVariantList& values)
    {
        // The wage's key is put in front of both lists, so callers give only the other fields,
        // with the values in the same order.
        Insert(table, QStringList{u"KlicMzdy"_s} + fields, QVariantList{kWage} + values);
    }
    // The wage of NOV1 for March 2008.
    static constexpr int kWage = 3;
};

// Fills the detail tables of one wage so that each total has rows to count and, in several tables,
// rows to leave out, then reads all totals in one call. Row 14 belongs to wage 1 and would show up
// as 99 in the amount and 7 in the days.
TEST_P(PayrollWageTotals, EveryTotalSumsOnlyTheWagesOwnRows)
{
    // 40 hours in 5 days: 8 hours a day.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"TydUvazHod"_s, u"TydUvazDnu"_s}, {40.0, 5.0});
    // The flags sit on the component, not on the absence row: N1 counts as excused absence and D1
    // as an excluded period. The two N1 rows therefore give 5 + 1 = 6 days and the D1 row gives 2.
    Update(u"MSKLADBY.DB"_s, {u"Skladba"_s}, {u"N1"_s}, {u"OmluvAbs"_s}, {true});
    Update(u"MSKLADBY.DB"_s, {u"Skladba"_s}, {u"D1"_s}, {u"VyloucDoby"_s}, {true});
    const QStringList neodpr{u"Klic"_s,    u"Skladba"_s, u"TypSkladby"_s, u"Castka"_s,  u"Dny"_s,
                             u"DnyPrac"_s, u"DatumOd"_s, u"HodZac"_s,     u"DatumDo"_s, u"HodKon"_s};
    // Amounts 1000 + 500.5 = 1500.5, sick days 5 + 2 = 7, working days 3 + 2 = 5. The rows below
    // without working days add nothing to the last sum.
    AddDetail(u"MNEODPR.DB"_s, neodpr, {10, u"N1"_s, u"N"_s, 1000.0, 5.0, 3.0, QVariant(), 0.0, QVariant(), 0.0});
    AddDetail(u"MNEODPR.DB"_s, neodpr, {11, u"D1"_s, u"U"_s, 500.5, 2.0, 2.0, QVariant(), 0.0, QVariant(), 0.0});
    // Unpaid leave from the 10th (4 hours) to the 12th (whole): 2.5 days.
    AddDetail(u"MNEODPR.DB"_s, neodpr,
              {12, u"P1"_s, u"E"_s, 0.0, 3.0, QVariant(), QDate(2008, 3, 10), 4.0, QDate(2008, 3, 12), 0.0});
    AddDetail(u"MNEODPR.DB"_s, neodpr, {13, u"N1"_s, u"O"_s, 0.0, 1.0, QVariant(), QVariant(), 0.0, QVariant(), 0.0});
    // A row of another wage counts nowhere.
    Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"TypSkladby"_s, u"Castka"_s, u"Dny"_s},
           {14, 1, u"N"_s, 99.0, 7.0});

    const QStringList nahr{u"Klic"_s, u"TypSkladby"_s, u"Celkem"_s, u"Dny"_s, u"VlivNaOdpracD"_s};
    // All three rows add to the amount: 1200 + 800 + 300.25 = 2300.25. Leave takes types D and P,
    // 3 + 2 = 5 days; FillDbl3 takes the rows with VlivNaOdpracD set, 3 + 1 = 4 days.
    AddDetail(u"MNAHR.DB"_s, nahr, {20, u"D"_s, 1200.0, 3.0, true});
    AddDetail(u"MNAHR.DB"_s, nahr, {21, u"P"_s, 800.0, 2.0, false});
    AddDetail(u"MNAHR.DB"_s, nahr, {22, u"S"_s, 300.25, 1.0, true});

    // Type P is a percentage of the average earnings: 150 x 25 % x 10 = 375. Type C is a rate per
    // hour: 20.4 x 3 = 61.2, rounded to 61. Together 436.
    const QStringList pripl{u"Klic"_s, u"TypSkladby"_s, u"Hod"_s, u"Sazba"_s, u"PrumVydelek"_s};
    // 25 % of 150 for 10 hours; 20.40 for 3 hours rounded to whole crowns.
    AddDetail(u"MPRIPL.DB"_s, pripl, {30, u"P"_s, 10.0, 25.0, 150.0});
    AddDetail(u"MPRIPL.DB"_s, pripl, {31, u"C"_s, 3.0, 20.4, 0.0});

    // Piece work 2.5 x 3 and 1.333 x 3.
    AddDetail(u"MVYKAZ.DB"_s, {u"Klic"_s, u"Mnozstvi"_s, u"Sazba"_s}, {32, 2.5, 3.0});
    AddDetail(u"MVYKAZ.DB"_s, {u"Klic"_s, u"Mnozstvi"_s, u"Sazba"_s}, {33, 1.333, 3.0});

    // Gives an amount to the component row the wage has from the fixture, so the total is 1000 +
    // 250.5 = 1250.5.
    Update(u"MSLOZKY.DB"_s, {u"Klic"_s}, {2}, {u"Celkem"_s}, {1000.0});
    AddDetail(u"MSLOZKY.DB"_s, {u"Klic"_s, u"Celkem"_s}, {40, 250.5});
    AddDetail(u"MSRAZKY.DB"_s, {u"Klic"_s, u"Castka"_s}, {41, 300.0});
    AddDetail(u"MSRAZKY.DB"_s, {u"Klic"_s, u"Castka"_s}, {42, 200.0});
    AddDetail(u"MDAVKY.DB"_s, {u"Klic"_s, u"Castka"_s}, {43, 100.0});

    const QStringList nezdc{u"Klic"_s, u"Typ"_s, u"Castka"_s};
    // In 2008, Z and C are credits, 2070 + 100 = 2170; D goes to DanZvyh and X to NezdCastky. The
    // P row comes after C but has a zero amount, so FillInt1 stays 50.
    AddDetail(u"MNEZDC.DB"_s, nezdc, {50, u"Z"_s, 2070.0});
    AddDetail(u"MNEZDC.DB"_s, nezdc, {51, u"D"_s, 890.0});
    AddDetail(u"MNEZDC.DB"_s, nezdc, {52, u"C"_s, 100.0});
    AddDetail(u"MNEZDC.DB"_s, nezdc, {53, u"P"_s, 0.0});
    AddDetail(u"MNEZDC.DB"_s, nezdc, {54, u"X"_s, 1000.0});

    // The employee is passed as well as the wage, because the part-day absence needs the hours of
    // a working day, 40 / 5 = 8, and these stand in the employee's record.
    const TMzdaTotals t = ReadMzdaTotals(Company(), kWage, 2008, u"NOV1"_s);
    EXPECT_DOUBLE_EQ(t.Neodpr.Neodpr, 1500.5);
    EXPECT_DOUBLE_EQ(t.Neodpr.NemocD, 7);
    // Sickness, work injury and nursing: 5 + 2 + 1.
    EXPECT_DOUBLE_EQ(t.Neodpr.NeprKalDny, 8);
    EXPECT_DOUBLE_EQ(t.Neodpr.OmluvAbsencePr, 6);
    EXPECT_DOUBLE_EQ(t.Neodpr.VylouceneDobyPr, 2);
    // Three calendar days less the 4 hours of the first day: 3 - 4 / 8 = 2.5. The row's own 3.0
    // days are not used for this total.
    EXPECT_DOUBLE_EQ(t.Neodpr.FillDbl4, 2.5);
    EXPECT_DOUBLE_EQ(t.Neodpr.NeodprPracDny, 5);
    EXPECT_DOUBLE_EQ(t.Nahr.Nahrady, 2300.25);
    EXPECT_DOUBLE_EQ(t.Nahr.DovolenaD, 5);
    EXPECT_DOUBLE_EQ(t.Nahr.FillDbl3, 4);
    EXPECT_DOUBLE_EQ(t.Priplatky, 436);
    EXPECT_DOUBLE_EQ(t.UkolovaMzda, 11.5);
    EXPECT_DOUBLE_EQ(t.Slozky, 1250.5);
    EXPECT_DOUBLE_EQ(t.Srazky, 500);
    EXPECT_DOUBLE_EQ(t.Davky, 100);
    EXPECT_DOUBLE_EQ(t.NezdC.DanSleva, 2170);
    EXPECT_DOUBLE_EQ(t.NezdC.DanZvyh, 890);
    EXPECT_DOUBLE_EQ(t.NezdC.NezdCastky, 1000);
    EXPECT_EQ(t.NezdC.FillInt1, 50);
}

TEST_P(PayrollWageTotals, AWageWithoutRowsHasZeroTotals)
{
    // The fixture's component row of wage 3 has no amount; wage 4 has a compensation row without values.
    const TMzdaTotals t = ReadMzdaTotals(Company(), 99, 2008, u"NOV1"_s);
    // With no rows to sum, the totals must come out as plain zeros that can be stored in the wage.
    for (double x : {t.Neodpr.Neodpr, t.Neodpr.NemocD, t.Neodpr.FillDbl4, t.Nahr.Nahrady, t.Nahr.DovolenaD, t.Priplatky,
                     t.Slozky, t.UkolovaMzda, t.Srazky, t.Davky, t.NezdC.NezdCastky, t.NezdC.DanSleva})
        EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_EQ(t.NezdC.FillInt1, 0);
}

// Covers only the tests of this fixture; the fixture derived from it below is a suite of its own
// and needs its own line.
PELORN_DATA_BOTH_ENGINES(PayrollWageTotals);

// The totals written by the saves and deletes of detail rows.
class PayrollWageTotalRules : public PayrollWageTotals {
protected:
    TFTable& Mzdy() { return m_payroll->taMzdy; }
    void GoToWage(int klic)
    {
        // The refresh picks up what a test wrote by SQL; the position then decides which wage the
        // detail tables show and which wage a new detail row falls under.
        Mzdy().Refresh();
        ASSERT_TRUE(Mzdy().Locate(u"Klic"_s, klic));
    }
    // Reads the wage table by SQL, so it sees what was saved and not the edit buffer. A wage that
    // is not there gives an invalid value, which a test below relies on.
    QVariant Stored(int klic, const QString& field)
    {
        return Scalar(
            u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(field), Company().requireTable(u"MMZDY.DB"_s),
                                                    db::quoteIdentifier(u"Klic"_s)),
            {klic});
    }
    // Appends through the data set, so the rules run, unlike the direct inserts of the base
    // fixture. KlicMzdy may be left out when the wage table stands on the wage: the detail link
    // supplies it.
    void AppendRow(TFTable& table, const std::vector<std::pair<QString, QVariant>>& values)
    {
        table.Append();
        for (const auto& [name, value] : values)
            table.FieldByName(name)->SetValue(value);
        table.Post();
        ASSERT_TRUE(m_list.Errors.isEmpty()) << m_list.Errors.join(u'\n').toStdString();
    }
    TPayrollDiscrepancies m_list;
};

// Follows one total through two inserts, an edit and two deletes: 300, 500.5, 400, 100 and 0. The
// stored wage is read after each step, so each save must have brought the total with it.
TEST_P(PayrollWageTotalRules, ASavedEditedOrDeletedRowMovesItsWagesTotalInItsOwnSave)
{
    GoToWage(kWage);
    TFTable& sr = m_payroll->taMz2Srazky;
    AppendRow(sr, {{u"Klic"_s, 60}, {u"Castka"_s, 300.0}});
    EXPECT_DOUBLE_EQ(Stored(kWage, u"Srazky"_s).toDouble(), 300);
    AppendRow(sr, {{u"Klic"_s, 61}, {u"Castka"_s, 200.5}});
    EXPECT_DOUBLE_EQ(Stored(kWage, u"Srazky"_s).toDouble(), 500.5);
    // The total was written without leaving the wage in edit, so the user's wage has no change
    // waiting to be saved.
    EXPECT_EQ(Mzdy().State(), dataset::TDataSetState::dsBrowse);
    ASSERT_TRUE(sr.Locate(u"Klic"_s, 61));
    sr.Edit();
    sr.FieldByName(u"Castka"_s)->SetAsFloat(100);
    sr.Post();
    EXPECT_DOUBLE_EQ(Stored(kWage, u"Srazky"_s).toDouble(), 400);
    ASSERT_TRUE(sr.Locate(u"Klic"_s, 60));
    // Row 61 was edited to 100, so that is what remains once the 300 of row 60 is gone.
    DeleteWithoutConfirmation(sr);
    EXPECT_DOUBLE_EQ(Stored(kWage, u"Srazky"_s).toDouble(), 100);
    ASSERT_TRUE(sr.Locate(u"Klic"_s, 61));
    DeleteWithoutConfirmation(sr);
    EXPECT_DOUBLE_EQ(Stored(kWage, u"Srazky"_s).toDouble(), 0);
    // The other wage of the employee is untouched.
    EXPECT_DOUBLE_EQ(Stored(1, u"Srazky"_s).toDouble(), 0);
}

TEST_P(PayrollWageTotalRules, NonTaxablePartsSetTheirTotalsByTheWagesYear)
{
    GoToWage(kWage);
    TFTable& nezdc = m_payroll->taMz2NezdC;
    // For a wage of 2008, P goes to DanSleva and sets FillInt1 to 75; D goes to DanZvyh and leaves
    // FillInt1 alone, though it is added later.
    AppendRow(nezdc, {{u"Klic"_s, 70}, {u"Typ"_s, u"P"_s}, {u"Castka"_s, 600.0}});
    AppendRow(nezdc, {{u"Klic"_s, 71}, {u"Typ"_s, u"D"_s}, {u"Castka"_s, 890.0}});
    EXPECT_DOUBLE_EQ(Stored(kWage, u"DanSleva"_s).toDouble(), 600);
    EXPECT_DOUBLE_EQ(Stored(kWage, u"DanZvyh"_s).toDouble(), 890);
    EXPECT_EQ(Stored(kWage, u"FillInt1"_s).toInt(), 75);
    ASSERT_TRUE(nezdc.Locate(u"Klic"_s, 70));
    // With only D left, FillInt1 falls back to 0: it is worked out from the remaining rows and not
    // kept from the former save.
    DeleteWithoutConfirmation(nezdc);
    EXPECT_DOUBLE_EQ(Stored(kWage, u"DanSleva"_s).toDouble(), 0);
    EXPECT_EQ(Stored(kWage, u"FillInt1"_s).toInt(), 0);
}

// OmluvAbsencePr is the sum of the rows and OmluvAbsence the value the user may type. As long as
// the two are equal the second follows the first; once they differ it is taken as typed and kept.
TEST_P(PayrollWageTotalRules, ATypedExcusedAbsenceStaysAndAnUntouchedOneFollows)
{
    Update(u"MSKLADBY.DB"_s, {u"Skladba"_s}, {u"A1"_s}, {u"OmluvAbs"_s}, {true});
    // Both set to 0, the state of a value nobody has typed.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {kWage}, {u"OmluvAbsence"_s, u"OmluvAbsencePr"_s}, {0.0, 0.0});
    GoToWage(kWage);
    TFTable& neodpr = m_payroll->taMz2Neodpr;
    const auto absence = [&](int klic, double dny) {
        AppendRow(neodpr, {{u"Klic"_s, klic}, {u"Skladba"_s, u"A1"_s}, {u"TypSkladby"_s, u"P"_s}, {u"Dny"_s, dny}});
    };
    // A refused post throws before AppendRow can look at the errors, so they are printed here to
    // say which rule refused the row.
    try {
        absence(80, 5);
    } catch (...) {
        ADD_FAILURE() << m_list.Errors.join(u'\n').toStdString();
        return;
    }
    EXPECT_DOUBLE_EQ(Stored(kWage, u"OmluvAbsencePr"_s).toDouble(), 5);
    EXPECT_DOUBLE_EQ(Stored(kWage, u"OmluvAbsence"_s).toDouble(), 5);
    EXPECT_DOUBLE_EQ(Stored(kWage, u"NeprKalDny"_s).toDouble(), 5);
    // 9 against the summed 5 stands for a typed value. It is written by SQL, so the wage must be
    // read again before the next row is added.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {kWage}, {u"OmluvAbsence"_s}, {9.0});
    GoToWage(kWage);
    absence(81, 2);
    // The sum moves on to 5 + 2 = 7, while the typed 9 stays.
    EXPECT_DOUBLE_EQ(Stored(kWage, u"OmluvAbsencePr"_s).toDouble(), 7);
    EXPECT_DOUBLE_EQ(Stored(kWage, u"OmluvAbsence"_s).toDouble(), 9);
}

// The wage has no stored row yet, so the total has nowhere to go but the record being inserted,
// and saving the detail must not post that record.
TEST_P(PayrollWageTotalRules, ARowOfAWageBeingInsertedChangesOnlyTheEditBuffer)
{
    Mzdy().Append();
    Mzdy().FieldByName(u"Klic"_s)->SetAsInteger(10);
    Mzdy().FieldByName(u"Prac"_s)->SetAsString(u"NOV1"_s);
    Mzdy().FieldByName(u"Rok"_s)->SetAsInteger(2008);
    Mzdy().FieldByName(u"Mesic"_s)->SetAsInteger(4);
    // The wage's key is given here explicitly, as the wage exists only in the edit buffer.
    AppendRow(m_payroll->taMz2Srazky, {{u"Klic"_s, 62}, {u"KlicMzdy"_s, 10}, {u"Castka"_s, 250.0}});
    EXPECT_EQ(Mzdy().State(), dataset::TDataSetState::dsInsert);
    EXPECT_DOUBLE_EQ(Mzdy().FieldByName(u"Srazky"_s)->AsFloat(), 250);
    // An invalid value means that no wage 10 was stored.
    EXPECT_FALSE(Stored(10, u"Klic"_s).isValid());
    Mzdy().Cancel();
}

// The total is written in the same save as the row, so a wage locked elsewhere has to stop both;
// otherwise the row would be stored and the total would not match it.
TEST_P(PayrollWageTotalRules, AWageHeldByAnotherStationRefusesTheRowAndStoresNeither)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    const std::unique_ptr<db::Database> other = OtherStation();
    db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
    // From here the wage table takes its locks as station ST1, while the wage itself is held by
    // ST2 through a second connection.
    Mzdy().SetRecordLocks(&mine);
    theirs.acquire(Company().requireTable(u"MMZDY.DB"_s), QString::number(kWage));
    GoToWage(kWage);
    TFTable& sr = m_payroll->taMz2Srazky;
    sr.Append();
    sr.FieldByName(u"Klic"_s)->SetAsInteger(63);
    sr.FieldByName(u"Castka"_s)->SetAsFloat(300);
    EXPECT_THROW(sr.Post(), std::exception);
    // The refused row stays in insert with its amount, so the user can try again without typing it
    // anew.
    EXPECT_EQ(sr.State(), dataset::TDataSetState::dsInsert);
    EXPECT_DOUBLE_EQ(sr.FieldByName(u"Castka"_s)->AsFloat(), 300);
    EXPECT_FALSE(Scalar(u"select %1 from %2 where %1 = ?"_s.arg(db::quoteIdentifier(u"Klic"_s),
                                                                Company().requireTable(u"MSRAZKY.DB"_s)),
                        {63})
                     .isValid());
    EXPECT_DOUBLE_EQ(Stored(kWage, u"Srazky"_s).toDouble(), 0);
    sr.Cancel();
    // The refused save may have left the wage out of browse; it is cancelled so that the fixture
    // closes without a waiting record.
    if (Mzdy().State() != dataset::TDataSetState::dsBrowse)
        Mzdy().Cancel();
    // The lock object is local to the test, so the table must let go of it before it is destroyed.
    Mzdy().SetRecordLocks(nullptr);
}

// Runs the tests of the stored totals on both engines, separately from those that only read them.
PELORN_DATA_BOTH_ENGINES(PayrollWageTotalRules);

}  // namespace
}  // namespace pelorn::payroll::test
