// The payroll services over several tables: the rename of a personal
// number in the employee's save, the usual items of a new employee, the
// compensation rows of a wage, the wage lock, the concurrent-employment
// link and the reminder of a new period.
#include "data/DataModLsys.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

// Each test starts from a company in which NOV1 has rows in all the tables of PracTables, acts
// through m_payroll, and then judges the outcome by counting stored rows. Tests that rename go
// through RenameInWindow and compare the RowsUnder lists taken before and after.
class PayrollServices : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns to here. Without this check the
        // inserts below would run on a fixture that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // NOV1 in each of the eleven tables that hold a personal number.
        Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {u"NOV1"_s, u"Petr"_s});
        Insert(u"MPRIJM.DB"_s, {u"Prac"_s, u"Prijmeni"_s}, {u"NOV1"_s, u"Starý"_s});
        Insert(u"MOPSR.DB"_s, {u"Klic"_s, u"Prac"_s}, {101, u"NOV1"_s});
        Insert(u"MOPSLOZ.DB"_s, {u"Klic"_s, u"Prac"_s}, {101, u"NOV1"_s});
        Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s}, {101, u"NOV1"_s});
        Insert(u"MNESCH.DB"_s, {u"Klic"_s, u"Prac"_s}, {101, u"NOV1"_s});
        Insert(u"MARMZ.DB"_s, {u"Klic"_s, u"Prac"_s}, {101, u"NOV1"_s});
        // The keys cross on purpose: compensation 8 belongs to wage 3, while compensation 3
        // belongs to wage 4. Code that mixes up Klic and KlicMzdy then hits NOV2's row and is
        // noticed.
        Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prac"_s, u"Rok"_s}, {8, 3, u"NOV1"_s, 2008});
        Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prac"_s, u"Rok"_s}, {3, 4, u"NOV2"_s, 2008});
    }

    // MDOVOL, MROCVZ and MMZDY get no row in SetUp, so their NOV1 rows must come from the base
    // fixture. MZAMEST is left out because its row is the one being edited; the tests count it
    // separately.
    static QStringList PracTables()
    {
        return {u"MDETI.DB"_s,  u"MDOVOL.DB"_s, u"MOPSR.DB"_s,  u"MPRIJM.DB"_s, u"MOPSLOZ.DB"_s, u"MOPNEZDC.DB"_s,
                u"MNESCH.DB"_s, u"MARMZ.DB"_s,  u"MROCVZ.DB"_s, u"MMZDY.DB"_s,  u"MNAHR.DB"_s};
    }
    int RowsOf(const QString& table, const QString& prac) { return CountRows(table, u"\"Prac\" = ?"_s, {prac}); }
    // The rows of each table under the personal number.
    QList<int> RowsUnder(const QString& prac)
    {
        // One count per table in the order of PracTables, so comparing two lists with == compares
        // them table by table.
        QList<int> rows;
        for (const QString& t : PracTables())
            rows << RowsOf(t, prac);
        return rows;
    }
    // Changes the personal number in the employees' table as a user does;
    // the refusal's code, empty when stored.
    QString RenameInWindow(const QString& from, const QString& to)
    {
        TFTable& zamest = m_payroll->taZamest;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed Locate is
        // reported here and the function goes on.
        EXPECT_TRUE(zamest.Locate(u"Prac"_s, from));
        zamest.Edit();
        zamest.FieldByName(u"Prac"_s)->SetAsString(to);
        try {
            zamest.Post();
        } catch (const dataset::ERefused& e) {
            // Only a refusal is turned into a code; another exception leaves the function and
            // fails the test. After a refusal the row is still in edit, so the caller must cancel
            // or post it before the next rename.
            m_refusal = e.Refusal().Message();
            return e.Refusal().Code();
        }
        return {};
    }
    // The message of the last refusal. A rename that succeeds does not clear it, so read it only
    // after a refused one.
    QString m_refusal;
};

TEST_P(PayrollServices, RenamingAPersonalNumberMovesEveryRowInTheSave)
{
    // Every count must be above zero at the start, or a table the rename forgets would pass by
    // comparing 0 with 0.
    const QList<int> before = RowsUnder(u"NOV1"_s);
    for (int rows : before)
        ASSERT_GT(rows, 0);
    EXPECT_EQ(RenameInWindow(u"NOV1"_s, u"NOV3"_s), QString());
    EXPECT_EQ(RowsUnder(u"NOV3"_s), before);
    EXPECT_EQ(RowsUnder(u"NOV1"_s), QList<int>(before.size(), 0));
    EXPECT_EQ(RowsOf(u"MZAMEST.DB"_s, u"NOV3"_s), 1);
    // NOV2's rows stay NOV2's; the wage details follow by their wage.
    EXPECT_EQ(RowsOf(u"MMZDY.DB"_s, u"NOV2"_s), 2);
    EXPECT_EQ(RowsOf(u"MNAHR.DB"_s, u"NOV2"_s), 1);
    // MSLOZKY is counted by the wage's key, not by a personal number, so the rows of wages 1 and 3
    // must still be found under the same keys.
    EXPECT_EQ(CountRows(u"MSLOZKY.DB"_s, u"\"KlicMzdy\" in (1, 3)"_s), 2);

    // A personal number with an apostrophe, found and stored as typed.
    EXPECT_EQ(RenameInWindow(u"NOV3"_s, u"O'NEIL"_s), QString());
    // The list taken under NOV1 still holds after two renames, NOV1 to NOV3 and NOV3 to O'NEIL.
    EXPECT_EQ(RowsUnder(u"O'NEIL"_s), before);
}

TEST_P(PayrollServices, ARenameThatWouldCollideMovesNothing)
{
    // NOV3 is no employee yet, but a leave row for 2008 already bears that number. NOV1's own 2008
    // row would become a second one for the same person and year, so the refusal has to name the
    // table and the year.
    Insert(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s}, {u"NOV3"_s, 2008, 5.0});
    const QList<int> before = RowsUnder(u"NOV1"_s);
    EXPECT_EQ(RenameInWindow(u"NOV1"_s, u"NOV3"_s), kRefusalPracCollision);
    EXPECT_TRUE(m_refusal.contains(u"MDOVOL"_s)) << m_refusal.toStdString();
    EXPECT_TRUE(m_refusal.contains(u"2008"_s)) << m_refusal.toStdString();
    EXPECT_EQ(RowsUnder(u"NOV1"_s), before);
    EXPECT_EQ(RowsOf(u"MZAMEST.DB"_s, u"NOV1"_s), 1);
    // The refused Post keeps the user's edit open, hence the Cancel before the next rename starts.
    EXPECT_EQ(m_payroll->taZamest.State(), dataset::TDataSetState::dsEdit);
    m_payroll->taZamest.Cancel();

    // A rename to another employee's number is refused as well.
    const QList<int> nov2 = RowsUnder(u"NOV2"_s);
    EXPECT_EQ(RenameInWindow(u"NOV1"_s, u"NOV2"_s), kRefusalPracCollision);
    m_payroll->taZamest.Cancel();
    EXPECT_EQ(RowsUnder(u"NOV1"_s), before);
    EXPECT_EQ(RowsUnder(u"NOV2"_s), nov2);
}

TEST_P(PayrollServices, ARenameWhileAnotherStationEditsAWageMovesNothing)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    // A second connection plays the other station, so the two lock holders meet in the database as
    // two programs would.
    const std::unique_ptr<db::Database> other = OtherStation();
    db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
    m_payroll->taMzdy.SetRecordLocks(&mine);
    const QString wages = m_shared->requireTable(u"MMZDY.DB"_s);
    // Of NOV1's wages 1 and 3 only the second is held. The rename thus meets both a free wage and
    // a locked one.
    theirs.acquire(wages, u"3"_s);  // NOV1's March wage

    const QList<int> before = RowsUnder(u"NOV1"_s);
    EXPECT_EQ(RenameInWindow(u"NOV1"_s, u"NOV3"_s), kRefusalPracLocked);
    EXPECT_TRUE(m_refusal.contains(u"Svoboda"_s)) << m_refusal.toStdString();
    EXPECT_EQ(RowsUnder(u"NOV1"_s), before);
    EXPECT_EQ(m_payroll->taZamest.State(), dataset::TDataSetState::dsEdit);
    // The wage not held was taken for the rename and given back.
    EXPECT_FALSE(mine.holds(wages, u"1"_s));

    theirs.release(wages, u"3"_s);
    // No new Edit is needed: the row is still in edit with NOV3 typed in, and the same save goes
    // through once the lock is gone.
    ASSERT_NO_THROW(m_payroll->taZamest.Post());
    EXPECT_EQ(RowsUnder(u"NOV3"_s), before);
    EXPECT_FALSE(mine.holds(wages, u"1"_s));
    // The lock object is local to this test while m_payroll belongs to the fixture, so the pointer
    // is taken back before the object goes.
    m_payroll->taMzdy.SetRecordLocks(nullptr);
}

TEST_P(PayrollServices, UsualItemsOfANewEmployee)
{
    const int rok = QDate::currentDate().year();
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOVY"_s});
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"PROHL"_s});
    m_payroll->CreateZamestDefaults(u"NOVY"_s, false);
    EXPECT_EQ(RowsOf(u"MOPSLOZ.DB"_s, u"NOVY"_s), 24);
    EXPECT_EQ(RowsOf(u"MOPSR.DB"_s, u"NOVY"_s), 4);
    EXPECT_EQ(RowsOf(u"MOPNEZDC.DB"_s, u"NOVY"_s), 0);
    EXPECT_DOUBLE_EQ(Scalar(u"select \"Narok\" from %1 where \"Prac\" = ? and \"Rok\" = ?"_s.arg(
                                m_shared->requireTable(u"MDOVOL.DB"_s)),
                            {u"NOVY"_s, rok})
                         .toDouble(),
                     20);
    EXPECT_EQ(CountRows(u"MOPSLOZ.DB"_s, u"\"Prac\" = ? and \"Skladba\" = ? and \"Nazev\" = ?"_s,
                        {u"NOVY"_s, u"SAN"_s, u"Penále"_s}),
              1);

    // The flag decides about MOPNEZDC: with false NOVY got no row there, with true PROHL gets 12,
    // one of them with Typ T for the current year.
    m_payroll->CreateZamestDefaults(u"PROHL"_s, true);
    EXPECT_EQ(RowsOf(u"MOPNEZDC.DB"_s, u"PROHL"_s), 12);
    EXPECT_EQ(CountRows(u"MOPNEZDC.DB"_s, u"\"Prac\" = ? and \"Typ\" = ? and \"Rok\" = ?"_s, {u"PROHL"_s, u"T"_s, rok}),
              1);
    // Every row has a key of its own.
    EXPECT_EQ(CountRows(u"MOPSLOZ.DB"_s, u"\"Klic\" is null"_s), 0);
    // PROHL, NOVY and the row 101 from SetUp share the table, so keys must differ between
    // employees too. Count distinct skips nulls, which the check above rules out.
    EXPECT_EQ(Scalar(u"select count(distinct \"Klic\") from %1"_s.arg(m_shared->requireTable(u"MOPSLOZ.DB"_s))).toInt(),
              CountRows(u"MOPSLOZ.DB"_s));
}

// A key the generator hands out taken meanwhile: the write fails in the
// middle and none of the items stays.
TEST_P(PayrollServices, UsualItemsAreAllOrNone)
{
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOVY"_s});
    const int next = data::dmLsys->KeyGenNext(u"MOPSLOZ.DB"_s);
    // If next is 500, key 506 is taken. It lies among the keys the 24 or so items need, so some
    // inserts succeed before one fails. The row belongs to JINY and does not disturb the counts of
    // NOVY.
    Insert(u"MOPSLOZ.DB"_s, {u"Klic"_s, u"Prac"_s}, {next + 6, u"JINY"_s});
    EXPECT_THROW(m_payroll->CreateZamestDefaults(u"NOVY"_s, true), db::EngineError);
    for (const QString& t : {u"MOPSLOZ.DB"_s, u"MOPSR.DB"_s, u"MOPNEZDC.DB"_s, u"MDOVOL.DB"_s})
        EXPECT_EQ(RowsOf(t, u"NOVY"_s), 0) << t.toStdString();
}

TEST_P(PayrollServices, CompensationRowsFollowTheirWageOnly)
{
    // Compensation 3 belongs to wage 4 of NOV2; compensation 8 to wage 3,
    // whose key is 3 as well.
    m_payroll->MoveMzdaNahr(u"NOV3"_s, 2009, 3);
    EXPECT_EQ(CountRows(u"MNAHR.DB"_s, u"\"Klic\" = 8 and \"Prac\" = ? and \"Rok\" = 2009"_s, {u"NOV3"_s}), 1);
    EXPECT_EQ(CountRows(u"MNAHR.DB"_s, u"\"Klic\" = 3 and \"Prac\" = ? and \"Rok\" = 2008"_s, {u"NOV2"_s}), 1);
    // A compensation without a personal number must not be given one by the move.
    EXPECT_EQ(CountRows(u"MNAHR.DB"_s, u"\"Klic\" = 7 and \"Prac\" is null"_s), 1);
}

TEST_P(PayrollServices, WageLockAndTheLinkOfAConcurrentEmployment)
{
    m_payroll->SetMzdaUkonceno(3, true);
    // The count runs over all wages, so 1 also shows that no wage besides the one asked for was
    // locked.
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Ukonceno\" = ?"_s, {true}), 1);
    m_payroll->SetMzdaUkonceno(3, false);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Ukonceno\" = ?"_s, {true}), 0);

    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"MMZDY.DB"_s), {u"PPSKlicMzdy"_s}, {1},
                                      SqlBuilder::equals({u"Klic"_s}, {2})));
    TFTable& mzdy = m_payroll->taMzdy;
    // The link was written by SQL, past the open table, which has to read its rows again to see
    // it.
    mzdy.Refresh();
    ASSERT_TRUE(mzdy.Locate(u"Klic"_s, 1));
    // The question concerns the current wage's own link. Wage 1 is the target of wage 2's link but
    // has none itself, so there is nothing to clear and ClearPPSLink returns false.
    EXPECT_TRUE(m_payroll->HasNoPPSLink());
    EXPECT_FALSE(m_payroll->ClearPPSLink());
    ASSERT_TRUE(mzdy.Locate(u"Klic"_s, 2));
    EXPECT_FALSE(m_payroll->HasNoPPSLink());
    EXPECT_TRUE(m_payroll->ClearPPSLink());
    // ClearPPSLink stores the change itself and leaves no edit open; the link becomes 0, not null.
    EXPECT_EQ(mzdy.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Klic\" = 2 and \"PPSKlicMzdy\" = 0"_s), 1);
}

TEST(PayrollPeriodReminder, PhrasesDueBeforeANewPeriod)
{
    const QString lead = u"Před zahájením pořizování měsíčních mezd v novém období vypočtěte \r\n"_s;
    using S = TdmM::TPeriodState;
    const QDate dec31(2007, 12, 31), mar31(2008, 3, 31), apr1(2008, 4, 1), may1(2008, 5, 1);
    // The state holds the year and month of the parameters, the small organisation flag, then the
    // dates of the sickness averages, the earnings averages and the insurance. With all three at
    // 31 December 2007, April 2008 names all three. In May the last two are not named despite the
    // same old dates, and a missing sickness date counts only when the flag is false.
    const struct {
        const char* name;
        S state;
        int rok, mesic;
        QString expected;
    } cases[] = {
        {"April after March", {2008, 3, false, apr1, dec31, mar31}, 2008, 4, lead + u"průměry pro průměrný výdělek"_s},
        {"April, all due",
         {2008, 3, false, dec31, dec31, dec31},
         2008,
         4,
         lead + u"průměry pro nemocenské dávky, průměry pro průměrný výdělek, zákonné pojištění"_s},
        {"May", {2008, 4, false, may1, dec31, dec31}, 2008, 5, QString()},
        {"small organisation", {2008, 4, true, {}, dec31, dec31}, 2008, 5, QString()},
        {"no sickness averages yet",
         {2008, 4, false, {}, dec31, dec31},
         2008,
         5,
         lead + u"průměry pro nemocenské dávky"_s},
        {"the same period", {2008, 4, false, {}, {}, {}}, 2008, 4, QString()},
        {"invalid parameters", {1989, 3, false, {}, {}, {}}, 2008, 4, QString()},
        {"invalid period", {2008, 3, false, {}, {}, {}}, 2008, 13, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TdmM::PeriodComputationsReminder(c.state, c.rok, c.mesic), c.expected) << c.name;
}

TEST_P(PayrollServices, TheReminderIsShownForTheStoredParameters)
{
    // For April the sickness date of 1 April and the insurance date of 31 March are recent enough.
    // Only the earnings averages, last done on 31 December, remain, so the text ends with that
    // single phrase.
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"MPARZPR.DB"_s),
                                      {u"Rok"_s, u"Mesic"_s, u"LastPrumNem"_s, u"LastPrumVyd"_s, u"LastZakPoj"_s},
                                      {2008, 3, QDate(2008, 4, 1), QDate(2007, 12, 31), QDate(2008, 3, 31)}));
    EXPECT_TRUE(m_payroll->RemindPeriodComputations(2008, 4));
    ASSERT_EQ(m_boxes.captions.size(), 1);
    EXPECT_EQ(m_boxes.captions.value(0), u"Měsíční mzdy"_s);
    EXPECT_TRUE(m_boxes.texts.value(0).endsWith(u"průměry pro průměrný výdělek"_s));
    // March is the period already stored, so nothing is due and the number of boxes stays at one.
    EXPECT_FALSE(m_payroll->RemindPeriodComputations(2008, 3));
    EXPECT_EQ(m_boxes.captions.size(), 1);
}

// The TEST_P bodies run only for the parameters the fixture is instantiated with; the plain
// PayrollPeriodReminder test does not depend on this.
PELORN_DATA_BOTH_ENGINES(PayrollServices);

}  // namespace
}  // namespace pelorn::payroll::test
