// The life of employee and monthly wage records and of the wage's detail
// rows: new records' defaults, the questions of a changed employee, a
// cancel or a delete, the locked wage, the leave that compensations move,
// and the employee's delete with its detail rows in one unit.
#include "data/QGShippedRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMShared.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"

#include <QDate>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace pelorn::payroll::test {
namespace {

using dataset::TDataSetState;
using namespace Qt::Literals::StringLiterals;

// NewWagePeriod is static and gets today's date as an argument, so it is tested without a
// database. With no stored period, 15 January 2008 gives December 2007, across the year's end, and
// 31 May gives April although April has no 31st. A stored 3/2008 wins even when today is in 2010.
TEST(PayrollNewWagePeriod, TheParametersPeriodElseTheMonthBeforeToday)
{
    const struct {
        int parRok, parMesic;
        QDate today;
        int rok, mesic;
    } cases[] = {
        {0, 0, QDate(2008, 1, 15), 2007, 12},
        {0, 0, QDate(2008, 5, 31), 2008, 4},
        {2008, 3, QDate(2010, 1, 1), 2008, 3},
    };
    for (const auto& c : cases) {
        int rok = 0, mesic = 0;
        TdmM::NewWagePeriod(c.parRok, c.parMesic, c.today, rok, mesic);
        EXPECT_EQ(rok, c.rok) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(mesic, c.mesic) << c.today.toString(Qt::ISODate).toStdString();
    }
}

// Answers the questions in the order given (then the default button) and
// remembers every box.
class TScriptedBoxes : public TMsgBoxHandler {
public:
    // The previous handler is kept so that Uninstall can put it back. Install must be called once
    // per Uninstall: a second call would store this object as its own predecessor.
    void Install() { m_previous = SetMsgBoxHandler(this); }
    void Uninstall() { SetMsgBoxHandler(m_previous); }
    int Show(const QString& caption, const QString& text, int flags) override
    {
        // The box is recorded before it is answered, so boxes that fall through to the default
        // button are in the lists as well.
        Captions << caption;
        Texts << text;
        Icons << (flags & MB_ICONMASK);
        // The low four bits of the flags hold the set of buttons. Only Yes/No boxes use up a
        // scripted answer, so a plain notice in between does not shift the answers.
        if (!Answers.empty() && (flags & 0x0F) == MB_YESNO) {
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        }
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    // Answers that were not used stay in the queue. The tests assign a new list and do not add to
    // it, which drops such leftovers.
    std::deque<int> Answers;
    QStringList Captions, Texts;
    QList<int> Icons;

private:
    TMsgBoxHandler* m_previous = nullptr;
};

// Puts scripted answers in place of the real message boxes for the length of a test and offers
// helpers that read the tables directly. Comparing a dataset's fields with the stored row shows
// what was really written.
class PayrollRecordLife : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, so it has to be
        // checked here before the payroll module is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The key generators continue after the rows the fixture wrote.
        ReopenPayroll();
        // Installed after the reopening, so the recorded boxes begin with the test's own actions.
        m_questions.Install();
    }
    void TearDown() override
    {
        // The handler is taken out first, because m_questions is destroyed with the fixture and
        // must not be called after that.
        m_questions.Uninstall();
        PayrollFilledTest::TearDown();
    }
    TFTable& Mzdy() { return m_payroll->taMzdy; }
    void GoToWage(int klic)
    {
        // Rows written straight to the database with Update or Insert are not in the dataset until
        // it is refreshed. The ASSERT below leaves only this helper, so a test goes on after a
        // failed Locate.
        Mzdy().Refresh();
        ASSERT_TRUE(Mzdy().Locate(u"Klic"_s, klic));
    }
    // Builds one "key = ?" condition per key, joined with "and", and binds the values in the same
    // order, so keys and values must be lists of equal length. It asks the database and not a
    // dataset, so unsaved edits are not seen.
    QVariant Stored(const QString& table, const QStringList& keys, const QVariantList& values, const QString& field)
    {
        QStringList where;
        for (const QString& key : keys)
            where << db::quoteIdentifier(key) + u" = ?"_s;
        return Scalar(u"select %1 from %2 where %3"_s.arg(db::quoteIdentifier(field), Company().requireTable(table),
                                                          where.join(u" and "_s)),
                      values);
    }
    int Count(const QString& table, const QString& key, const QVariant& value)
    {
        return Scalar(u"select count(*) from %1 where %2 = ?"_s.arg(Company().requireTable(table),
                                                                    db::quoteIdentifier(key)),
                      {value})
            .toInt();
    }
    QVariant Leave(const QString& prac, int rok, const QString& field)
    {
        return Stored(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {prac, rok}, field);
    }
    // The fields are set in the order given, and that order matters: setting Skladba can fill
    // TypSkladby, so a type of one's own has to come after it.
    void AppendRow(TFTable& table, const std::vector<std::pair<QString, QVariant>>& values)
    {
        table.Append();
        for (const auto& [name, value] : values)
            table.FieldByName(name)->SetValue(value);
        // A refused Post becomes a test failure that carries the collected errors and warnings. A
        // test that expects a refusal therefore appends its row by hand.
        try {
            table.Post();
        } catch (const std::exception& e) {
            FAIL() << e.what() << ": " << m_list.Errors.join(u'\n').toStdString() << " "
                   << m_list.Warnings.join(u'\n').toStdString();
        }
        // A Post that went through must not have left an error behind either.
        ASSERT_TRUE(m_list.Errors.isEmpty()) << m_list.Errors.join(u'\n').toStdString();
    }
    // The engine refuses every delete from (or update of) the table.
    void RefuseWrites(const QString& table, const QString& operation)
    {
        // The trigger fires once per row, so a statement that touches no row is not refused and
        // the table needs a matching row. Trigger and function are named after the operation, so
        // one test can block a given operation on one table only. The server needs a separate
        // trigger function; the other engine takes the body inside the trigger.
        const QString name = db::quoteIdentifier(Company().requireTable(table));
        if (Company().isServer()) {
            Company().exec(
                u"create function pelorn_refuse_%1() returns trigger language plpgsql as "
                u"$$ begin raise exception 'odmítnuto'; end $$"_s.arg(operation));
            Company().exec(
                u"create trigger refuse_%1 before %1 on %2 for each row execute function "
                u"pelorn_refuse_%1()"_s.arg(operation, name));
        } else {
            Company().exec(
                u"create trigger refuse_%1 before %1 on %2 begin select raise(abort, 'odmítnuto'); end"_s.arg(operation,
                                                                                                              name));
        }
    }
    // Errors and warnings of the record checks; the tests print them to explain a Post that
    // failed.
    TPayrollDiscrepancies m_list;
    TScriptedBoxes m_questions;
};

TEST_P(PayrollRecordLife, ALockedWageRefusesEditDeleteAndChangesOfItsRows)
{
    // The lock is written to the table directly, so it takes effect in the dataset with the
    // refresh in GoToWage.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"Ukonceno"_s}, {true});
    GoToWage(3);
    // Only ERefused with the lock's code and message counts. Any other exception leaves the lambda
    // and fails the test, and a change that goes through reaches ADD_FAILURE.
    const auto refusedAsLocked = [](const std::function<void()>& change) {
        try {
            change();
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), kRefusalWageLocked);
            EXPECT_TRUE(e.Refusal().Message().startsWith(u"Mzda je uzamčena a nelze ji měnit."_s));
            return;
        }
        ADD_FAILURE() << "not refused";
    };
    refusedAsLocked([&] { Mzdy().Edit(); });
    // The refusal comes before the state changes, so no half-open edit is left to cancel.
    EXPECT_EQ(Mzdy().State(), TDataSetState::dsBrowse);
    refusedAsLocked([&] { DeleteWithoutConfirmation(Mzdy()); });
    // The detail rows are guarded by the lock of their wage: adding, editing and deleting are each
    // refused, though the rows carry no lock in this test.
    refusedAsLocked([&] { m_payroll->taMz2Srazky.Append(); });
    refusedAsLocked([&] { m_payroll->taMz2Slozky.Edit(); });
    refusedAsLocked([&] { DeleteWithoutConfirmation(m_payroll->taMz2Slozky); });
    EXPECT_EQ(Count(u"MMZDY.DB"_s, u"Klic"_s, 3), 1);
    EXPECT_EQ(Count(u"MSLOZKY.DB"_s, u"KlicMzdy"_s, 3), 1);
    // No question was asked about a wage that cannot go.
    EXPECT_TRUE(m_questions.Texts.isEmpty());
}

TEST_P(PayrollRecordLife, ANewWageTakesItsEmployeeAndCancellingItLeavesNoRows)
{
    // Empty key lists make this an update of the whole table. The new wage below takes April 2008
    // from it.
    Update(u"MPARZPR.DB"_s, {}, {}, {u"Rok"_s, u"Mesic"_s}, {2008, 4});
    Mzdy().Append();
    EXPECT_EQ(Mzdy().FieldByName(u"Rok"_s)->AsInteger(), 2008);
    EXPECT_EQ(Mzdy().FieldByName(u"Mesic"_s)->AsInteger(), 4);
    const int klic = Mzdy().FieldByName(u"Klic"_s)->AsInteger();
    // The fixture's wages use the keys 1 to 4, so a new key must lie above them.
    EXPECT_GT(klic, 4);
    // The first employee is taken without a question.
    Mzdy().FieldByName(u"Prac"_s)->SetValue(u"NOV1"_s);
    EXPECT_TRUE(m_questions.Texts.isEmpty());
    EXPECT_EQ(Mzdy().FieldByName(u"Prijmeni"_s)->AsString(), u"Novák"_s);
    EXPECT_EQ(Mzdy().FieldByName(u"Pojistovna"_s)->AsString(), u"VZP"_s);
    AppendRow(m_payroll->taMz2Srazky, {{u"Castka"_s, 250.0}});
    // The deduction is stored at once, while the wage itself is still being entered. This is why a
    // change of employee or a cancel has to delete rows.
    EXPECT_EQ(Count(u"MSRAZKY.DB"_s, u"KlicMzdy"_s, klic), 1);
    // A second employee asks; Yes takes the new one without the old rows.
    m_questions.Answers = {IDYES};
    // Answered Yes, the same assignment changes the employee, fills in the new name and deletes
    // the deduction entered for the old one.
    Mzdy().FieldByName(u"Prac"_s)->SetValue(u"NOV2"_s);
    ASSERT_EQ(m_questions.Texts.size(), 1);
    EXPECT_TRUE(m_questions.Texts.first().startsWith(u"Chcete změnit zkratku pracovníka"_s));
    EXPECT_EQ(m_questions.Icons.value(0), MB_ICONQUESTION);
    EXPECT_EQ(Mzdy().FieldByName(u"Prijmeni"_s)->AsString(), u"Nováková"_s);
    EXPECT_EQ(Count(u"MSRAZKY.DB"_s, u"KlicMzdy"_s, klic), 0);
    // No keeps the employee.
    m_questions.Answers = {IDNO};
    // Answered No, the assignment is undone before it returns, so the field reads NOV2 again.
    Mzdy().FieldByName(u"Prac"_s)->SetValue(u"NOV1"_s);
    EXPECT_EQ(Mzdy().FieldByName(u"Prac"_s)->AsString(), u"NOV2"_s);
    AppendRow(m_payroll->taMz2Srazky, {{u"Castka"_s, 100.0}});
    // Two days of type D raise NOV2's Vybrana from 0 to 2 as soon as the row is saved, not first
    // when the wage is.
    AppendRow(m_payroll->taMz2Nahr, {{u"Skladba"_s, u"N1"_s}, {u"TypSkladby"_s, u"D"_s}, {u"Dny"_s, 2.0}});
    EXPECT_DOUBLE_EQ(Leave(u"NOV2"_s, 2008, u"Vybrana"_s).toDouble(), 2);
    // The cancel removes every row entered for the wage and gives the leave back.
    Mzdy().Cancel();
    // These rows were already in their tables, so dropping the wage's buffer would not be enough:
    // the cancel has to delete them and take the two days back from the leave year.
    EXPECT_EQ(Count(u"MSRAZKY.DB"_s, u"KlicMzdy"_s, klic), 0);
    EXPECT_EQ(Count(u"MNAHR.DB"_s, u"KlicMzdy"_s, klic), 0);
    EXPECT_EQ(Count(u"MMZDY.DB"_s, u"Klic"_s, klic), 0);
    EXPECT_DOUBLE_EQ(Leave(u"NOV2"_s, 2008, u"Vybrana"_s).toDouble(), 0);
}

TEST_P(PayrollRecordLife, ASavedWageRemembersItsPeriodAndTheYearlyBasesFollowItsSaveAndDelete)
{
    // Gives both stored wages of NOV1 a base of 20 000, so the year stands at 40 000 before the
    // new wage is added.
    Update(u"MMZDY.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"ZaklZP"_s, u"ZaklSP"_s}, {20000.0, 20000.0});
    Mzdy().Append();
    const int klic = Mzdy().FieldByName(u"Klic"_s)->AsInteger();
    Mzdy().FieldByName(u"Prac"_s)->SetValue(u"NOV1"_s);
    Mzdy().FieldByName(u"Rok"_s)->SetValue(2008);
    Mzdy().FieldByName(u"Mesic"_s)->SetValue(5);
    // The two bases differ, so a sum that took the wrong column would show.
    Mzdy().FieldByName(u"ZaklZP"_s)->SetValue(15000.0);
    Mzdy().FieldByName(u"ZaklSP"_s)->SetValue(14000.0);
    try {
        Mzdy().Post();
    } catch (const std::exception& e) {
        FAIL() << e.what() << " " << m_list.Errors.join(u'\n').toStdString();
    }
    // Saving a wage for May moves the period in the parameters to May.
    EXPECT_EQ(
        Scalar(u"select %1 from %2"_s.arg(db::quoteIdentifier(u"Mesic"_s), Company().requireTable(u"MPARZPR.DB"_s)))
            .toInt(),
        5);
    // MzOb is derived from year and month as the first day of the period.
    EXPECT_EQ(Stored(u"MMZDY.DB"_s, {u"Klic"_s}, {klic}, u"MzOb"_s).toDate(), QDate(2008, 5, 1));
    // 20 000 + 20 000 + 15 000 = 55 000, and with the other base 20 000 + 20 000 + 14 000 = 54
    // 000.
    EXPECT_DOUBLE_EQ(Stored(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008}, u"ZaklZP"_s).toDouble(), 55000);
    EXPECT_DOUBLE_EQ(Stored(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008}, u"ZaklSP"_s).toDouble(), 54000);
    // A delete asks; No keeps the wage and its rows.
    GoToWage(3);
    m_questions.Answers = {IDNO};
    // The module asks its own question even on this call. No is reported as EAbort, so the caller
    // learns that nothing was deleted.
    EXPECT_THROW(DeleteWithoutConfirmation(Mzdy()), dataset::EAbort);
    ASSERT_EQ(m_questions.Texts.size(), 1);
    EXPECT_TRUE(m_questions.Texts.first().startsWith(u"Chcete opravdu zrušit mzdu 3.2008 pracovníka "_s))
        << m_questions.Texts.first().toStdString();
    EXPECT_EQ(Count(u"MMZDY.DB"_s, u"Klic"_s, 3), 1);
    // Yes deletes the wage with its rows; the bases are without it.
    m_questions.Answers = {IDYES};
    DeleteWithoutConfirmation(Mzdy());
    EXPECT_EQ(Count(u"MMZDY.DB"_s, u"Klic"_s, 3), 0);
    EXPECT_EQ(Count(u"MSLOZKY.DB"_s, u"KlicMzdy"_s, 3), 0);
    // Without the March wage 20 000 + 15 000 = 35 000 remain. The sum is brought up to date on a
    // delete as well as on a save.
    EXPECT_DOUBLE_EQ(Stored(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008}, u"ZaklZP"_s).toDouble(), 35000);
    // With the question off the rows stay for the caller.
    m_payroll->SetConfirmWageDelete(false);
    GoToWage(1);
    DeleteWithoutConfirmation(Mzdy());
    EXPECT_EQ(Count(u"MMZDY.DB"_s, u"Klic"_s, 1), 0);
    EXPECT_EQ(Count(u"MSLOZKY.DB"_s, u"KlicMzdy"_s, 1), 1);
}

TEST_P(PayrollRecordLife, ChangingTheEmployeeOfAStoredWageAsksAndNoKeepsTheOldOne)
{
    GoToWage(3);
    Mzdy().Edit();
    // A stored wage asks with another text than a new one. After No the number and the name filled
    // in from it must both be the old ones.
    m_questions.Answers = {IDNO};
    Mzdy().FieldByName(u"Prac"_s)->SetValue(u"NOV2"_s);
    EXPECT_EQ(m_questions.Texts.value(0), u"Chcete změnit pracovníka"_s);
    EXPECT_EQ(m_questions.Icons.value(0), MB_ICONQUESTION);
    EXPECT_EQ(Mzdy().FieldByName(u"Prac"_s)->AsString(), u"NOV1"_s);
    EXPECT_EQ(Mzdy().FieldByName(u"Prijmeni"_s)->AsString(), u"Novák"_s);
    // The same assignment with Yes goes through, and the name follows the new number while the
    // wage is still in edit.
    m_questions.Answers = {IDYES};
    Mzdy().FieldByName(u"Prac"_s)->SetValue(u"NOV2"_s);
    EXPECT_EQ(Mzdy().FieldByName(u"Prijmeni"_s)->AsString(), u"Nováková"_s);
    Mzdy().Cancel();
}

TEST_P(PayrollRecordLife, AWageGivenToAnotherEmployeeTakesOnlyItsOwnCompensationsAndTheirLeave)
{
    // NOV2's leave: 2 days in the March wage (4), 1 in the February one (2).
    Update(u"MNAHR.DB"_s, {u"Klic"_s}, {7}, {u"Prac"_s, u"Rok"_s, u"TypSkladby"_s, u"Dny"_s},
           {u"NOV2"_s, 2008, u"D"_s, 2.0});
    // Row 8 belongs to wage 2 and must stay with NOV2, although it has the same employee and year
    // as row 7 of wage 4.
    Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prac"_s, u"Rok"_s, u"TypSkladby"_s, u"Dny"_s},
           {8, 2, u"NOV2"_s, 2008, u"D"_s, 1.0});
    // The leave taken is set to match the two rows: 2 + 1 = 3 days.
    Update(u"MDOVOL.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"Vybrana"_s}, {3.0});
    Update(u"MMZDY.DB"_s, {}, {}, {u"ZaklZP"_s, u"ZaklSP"_s}, {10000.0, 10000.0});
    GoToWage(4);
    Mzdy().Edit();
    m_questions.Answers = {IDYES};
    // Agreeing changes only the record in edit; the checks below look at the tables after the
    // Post.
    Mzdy().FieldByName(u"Prac"_s)->SetValue(u"NOV1"_s);
    try {
        Mzdy().Post();
    } catch (const std::exception& e) {
        FAIL() << e.what() << " " << m_list.Errors.join(u'\n').toStdString();
    }
    // The rows to move are chosen by their wage and not by employee and year, so 7 goes to NOV1
    // and 8 stays.
    EXPECT_EQ(Stored(u"MNAHR.DB"_s, {u"Klic"_s}, {7}, u"Prac"_s).toString(), u"NOV1"_s);
    EXPECT_EQ(Stored(u"MNAHR.DB"_s, {u"Klic"_s}, {8}, u"Prac"_s).toString(), u"NOV2"_s);
    // NOV2 gives back the two days of row 7, 3 - 2 = 1, and NOV1 gets them, 0 + 2 = 2.
    EXPECT_DOUBLE_EQ(Leave(u"NOV2"_s, 2008, u"Vybrana"_s).toDouble(), 1);
    EXPECT_DOUBLE_EQ(Leave(u"NOV1"_s, 2008, u"Vybrana"_s).toDouble(), 2);
    // The yearly bases of both employees follow.
    EXPECT_DOUBLE_EQ(Stored(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008}, u"ZaklZP"_s).toDouble(), 30000);
    // At 10 000 a wage, NOV1 now has wages 1, 3 and 4, which make 30 000, and NOV2 keeps wage 2
    // alone. Updating only the new owner would leave NOV2 with a wage it no longer has.
    EXPECT_DOUBLE_EQ(Stored(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV2"_s, 2008}, u"ZaklZP"_s).toDouble(), 10000);
}

TEST_P(PayrollRecordLife, CompensationsMoveTheLeaveYearAndAHeldLeaveYearRefusesTheRow)
{
    // No leave year of 2008: the first compensation creates it.
    Company().exec(db::SqlBuilder::remove(Company().requireTable(u"MDOVOL.DB"_s),
                                          db::SqlBuilder::equals({u"Prac"_s}, {u"NOV1"_s})));
    GoToWage(3);
    TFTable& nahr = m_payroll->taMz2Nahr;
    AppendRow(nahr, {{u"Skladba"_s, u"N1"_s}, {u"TypSkladby"_s, u"D"_s}, {u"Dny"_s, 3.0}, {u"Celkem"_s, 1500.0}});
    const int klic = nahr.FieldByName(u"Klic"_s)->AsInteger();
    // The compensation was appended without an employee; it takes the one of its wage.
    EXPECT_EQ(Stored(u"MNAHR.DB"_s, {u"Klic"_s}, {klic}, u"Prac"_s).toString(), u"NOV1"_s);
    // The missing leave year is created with an entitlement of 20 days, and the three days of this
    // row are counted into it.
    EXPECT_DOUBLE_EQ(Leave(u"NOV1"_s, 2008, u"Narok"_s).toDouble(), 20);
    EXPECT_DOUBLE_EQ(Leave(u"NOV1"_s, 2008, u"Vybrana"_s).toDouble(), 3);
    // The wage's stored total follows the row in the same save.
    EXPECT_DOUBLE_EQ(Stored(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, u"Nahrady"_s).toDouble(), 1500);
    ASSERT_TRUE(nahr.Locate(u"Klic"_s, klic));
    nahr.Edit();
    nahr.FieldByName(u"Dny"_s)->SetValue(5.0);
    nahr.Post();
    // Raising the days from 3 to 5 must give 5 and not 8: the row's old days are taken off before
    // the new ones count.
    EXPECT_DOUBLE_EQ(Leave(u"NOV1"_s, 2008, u"Vybrana"_s).toDouble(), 5);
    // Paid-out leave counts apart.
    nahr.Edit();
    nahr.FieldByName(u"TypSkladby"_s)->SetValue(u"P"_s);
    nahr.Post();
    // A change of type withdraws the five days from Vybrana and adds them to Proplacena, so they
    // are not counted twice.
    EXPECT_DOUBLE_EQ(Leave(u"NOV1"_s, 2008, u"Vybrana"_s).toDouble(), 0);
    EXPECT_DOUBLE_EQ(Leave(u"NOV1"_s, 2008, u"Proplacena"_s).toDouble(), 5);
    // The delete takes the row's days from the field of its current type and its amount from the
    // wage's total; both end at 0.
    DeleteWithoutConfirmation(nahr);
    EXPECT_DOUBLE_EQ(Leave(u"NOV1"_s, 2008, u"Proplacena"_s).toDouble(), 0);
    EXPECT_DOUBLE_EQ(Stored(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, u"Nahrady"_s).toDouble(), 0);

    // Another station holds the leave year: the row is refused with the
    // holder's name and nothing is stored.
    db::RecordLocks::ensureLockTable(*m_shared);
    // Two stations on two connections: the payroll module works with the locks of ST1, while ST2
    // holds the row.
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    const std::unique_ptr<db::Database> other = OtherStation();
    db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
    m_payroll->taZa2Dovol.SetRecordLocks(&mine);
    // The lock is keyed by the key fields joined with a tab, employee and then year. It stops the
    // save only if it equals the key the leave table asks for.
    theirs.acquire(Company().requireTable(u"MDOVOL.DB"_s), u"NOV1\t2008"_s);
    // Filled in by hand, because AppendRow would report the refusal expected here as a failure.
    nahr.Append();
    nahr.FieldByName(u"Skladba"_s)->SetValue(u"N1"_s);
    nahr.FieldByName(u"TypSkladby"_s)->SetValue(u"D"_s);
    nahr.FieldByName(u"Dny"_s)->SetValue(2.0);
    nahr.FieldByName(u"Celkem"_s)->SetValue(700.0);
    try {
        nahr.Post();
        ADD_FAILURE() << "stored";
    } catch (const dataset::ERefused& e) {
        EXPECT_TRUE(e.Refusal().Message().contains(u"Svoboda"_s)) << e.Refusal().Message().toStdString();
    }
    // The refused row stays in insert with its values, so the user can try again once the other
    // station lets go. The row, the leave year and the wage's total are all unchanged in the
    // tables.
    EXPECT_EQ(nahr.State(), TDataSetState::dsInsert);
    EXPECT_DOUBLE_EQ(nahr.FieldByName(u"Dny"_s)->AsFloat(), 2);
    EXPECT_EQ(Count(u"MNAHR.DB"_s, u"KlicMzdy"_s, 3), 0);
    EXPECT_DOUBLE_EQ(Leave(u"NOV1"_s, 2008, u"Vybrana"_s).toDouble(), 0);
    EXPECT_DOUBLE_EQ(Stored(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, u"Nahrady"_s).toDouble(), 0);
    nahr.Cancel();
    // The wage may have been put into edit for its total, so it is returned to browse if needed.
    if (Mzdy().State() != TDataSetState::dsBrowse)
        Mzdy().Cancel();
    // The lock object is local to this test and the payroll module outlives it, so the pointer has
    // to be taken back before the test ends.
    m_payroll->taZa2Dovol.SetRecordLocks(nullptr);
}

TEST_P(PayrollRecordLife, AnAbsenceAsksWhetherTheIncapacityEndsAndAWageRowNeedsItsWage)
{
    GoToWage(3);
    TFTable& neodpr = m_payroll->taMz2Neodpr;
    m_questions.Answers = {IDNO};
    AppendRow(neodpr, {{u"Skladba"_s, u"A1"_s}, {u"Dny"_s, 2.0}});
    EXPECT_TRUE(m_questions.Texts.value(0).startsWith(u"Je pracovní neschopnost ukončena"_s));
    const int klic = neodpr.FieldByName(u"Klic"_s)->AsInteger();
    // The answer is stored in the row: No leaves Ukonceno false, and Yes sets it for the next row.
    EXPECT_FALSE(Stored(u"MNEODPR.DB"_s, {u"Klic"_s}, {klic}, u"Ukonceno"_s).toBool());
    // The type was not entered; it comes from the component A1.
    EXPECT_EQ(Stored(u"MNEODPR.DB"_s, {u"Klic"_s}, {klic}, u"TypSkladby"_s).toString(), u"P"_s);
    m_questions.Answers = {IDYES};
    AppendRow(neodpr, {{u"Skladba"_s, u"A1"_s}, {u"Dny"_s, 1.0}});
    EXPECT_TRUE(
        Stored(u"MNEODPR.DB"_s, {u"Klic"_s}, {neodpr.FieldByName(u"Klic"_s)->AsInteger()}, u"Ukonceno"_s).toBool());
    // A small organisation shows no benefit figures.
    Update(u"MPARZPR.DB"_s, {}, {}, {u"MalaOrg"_s}, {true});
    // The setting was changed directly in the database, and the refresh makes the calculated
    // fields work with it.
    neodpr.Refresh();
    EXPECT_DOUBLE_EQ(neodpr.FieldByName(u"CaCastkaPr"_s)->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(neodpr.FieldByName(u"CaDny4"_s)->AsFloat(), 0);
    // A row of a wage that does not exist is refused, nothing stored.
    TFTable& sr = m_payroll->taMz2Srazky;
    sr.Append();
    // Replaces the current wage's key with one that no wage has, so the row would be left without
    // an owner.
    sr.FieldByName(u"KlicMzdy"_s)->SetValue(999);
    sr.FieldByName(u"Castka"_s)->SetValue(10.0);
    try {
        sr.Post();
        ADD_FAILURE() << "stored";
    } catch (const dataset::ERefused& e) {
        // The code identifies the reason, so another refusal, such as one by the field checks,
        // would not pass for this one.
        EXPECT_EQ(e.Refusal().Code(), u"PayrollDetailWithoutWage"_s);
    }
    EXPECT_EQ(sr.State(), TDataSetState::dsInsert);
    EXPECT_EQ(Count(u"MSRAZKY.DB"_s, u"KlicMzdy"_s, 999), 0);
    sr.Cancel();
}

TEST_P(PayrollRecordLife, ANewEmployeeTakesItsDefaultsAndTheAddressBookPartnerOfItsNumber)
{
    TFTable& z = m_payroll->taZamest;
    z.Append();
    // The pending flag holds from Append until the record is saved or cancelled; both ends are
    // checked below.
    EXPECT_TRUE(m_payroll->NewEmployeePending());
    EXPECT_TRUE(z.FieldByName(u"Prohlaseni"_s)->AsBoolean());
    EXPECT_TRUE(z.FieldByName(u"Zamestnanec"_s)->AsBoolean());
    EXPECT_FALSE(z.FieldByName(u"Vyrazen"_s)->AsBoolean());
    EXPECT_FALSE(z.FieldByName(u"PrehlOSSZ"_s)->AsBoolean());
    EXPECT_FALSE(z.FieldByName(u"MzdaNaUcet"_s)->AsBoolean());
    EXPECT_EQ(z.FieldByName(u"Vyber"_s)->AsString(), u"F"_s);
    // The partner "VZP" of the address book: its address and bank data,
    // and its town whatever town the postal code names.
    z.FieldByName(u"Prac"_s)->SetValue(u"VZP"_s);
    EXPECT_EQ(z.FieldByName(u"Ulice"_s)->AsString(), u"Orlická 4"_s);
    EXPECT_EQ(z.FieldByName(u"PSC"_s)->AsString(), u"13000"_s);
    EXPECT_EQ(z.FieldByName(u"Misto"_s)->AsString(), u"Praha 3"_s);
    EXPECT_EQ(z.FieldByName(u"BaUcet"_s)->AsString(), u"1011-7720001"_s);
    // Cancelled, it asks nothing.
    z.Cancel();
    EXPECT_FALSE(m_payroll->NewEmployeePending());
    EXPECT_TRUE(m_questions.Texts.isEmpty());

    // Saved, it offers the usual items; the text names the non-taxable
    // parts only with a declaration.
    for (const bool prohlaseni : {true, false}) {
        // The same steps run with and without the declaration, under two numbers so that the
        // counts of one do not mix with those of the other.
        const QString prac = prohlaseni ? u"NEW1"_s : u"NEW2"_s;
        m_questions.Texts.clear();
        m_questions.Icons.clear();
        m_questions.Answers = {IDYES};
        z.Append();
        z.FieldByName(u"Prac"_s)->SetValue(prac);
        z.FieldByName(u"Prijmeni"_s)->SetValue(u"Dvořák"_s);
        z.FieldByName(u"KrestniJmeno"_s)->SetValue(u"Petr"_s);
        z.FieldByName(u"Prohlaseni"_s)->SetValue(prohlaseni);
        try {
            z.Post();
        } catch (const std::exception& e) {
            FAIL() << e.what() << " " << m_list.Errors.join(u'\n').toStdString();
        }
        ASSERT_EQ(m_questions.Texts.size(), 1);
        EXPECT_EQ(m_questions.Texts.first().contains(u"nezdanitelné částky"_s), prohlaseni);
        EXPECT_TRUE(m_questions.Texts.first().contains(u"Petr Dvořák"_s));
        EXPECT_EQ(m_questions.Icons.value(0), MB_ICONQUESTION);
        // The 24 recurring items come in both cases. Rows in MOPNEZDC are made only with the
        // declaration, which is the same condition that adds the words to the question.
        EXPECT_EQ(Count(u"MOPSLOZ.DB"_s, u"Prac"_s, prac), 24);
        EXPECT_EQ(Count(u"MOPNEZDC.DB"_s, u"Prac"_s, prac) > 0, prohlaseni);
        EXPECT_FALSE(m_payroll->NewEmployeePending());
    }
    // An edit and save of a stored employee asks nothing; a personal
    // number changed and changed back renames nothing.
    m_questions.Texts.clear();
    z.Refresh();
    ASSERT_TRUE(z.Locate(u"Prac"_s, u"NOV2"_s));
    z.Edit();
    // The rename is decided from the stored and the final number. Reacting to each assignment
    // would have moved NOV2's wages to NOV9 and back, or asked about it.
    z.FieldByName(u"Prac"_s)->SetValue(u"NOV9"_s);
    z.FieldByName(u"Prac"_s)->SetValue(u"NOV2"_s);
    z.FieldByName(u"Telefon"_s)->SetValue(u"123"_s);
    z.Post();
    EXPECT_TRUE(m_questions.Texts.isEmpty());
    // NOV2 still has both its wages, and no employee NOV9 was created.
    EXPECT_EQ(Count(u"MMZDY.DB"_s, u"Prac"_s, u"NOV2"_s), 2);
    EXPECT_EQ(Count(u"MZAMEST.DB"_s, u"Prac"_s, u"NOV9"_s), 0);
}

TEST_P(PayrollRecordLife, TheCalculatedFieldsOfEmployeesAndTheirLeave)
{
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"TydUvazHod"_s, u"TydUvazDnu"_s, u"ZPS"_s, u"Titul"_s},
           {40.0, 5.0, u"ZTP"_s, u"Ing."_s});
    // Hours without days are the edge case for the hours per day, which are a quotient of the two.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"TydUvazHod"_s, u"TydUvazDnu"_s}, {40.0, 0.0});
    Update(u"MDOVOL.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"ZMinRoku"_s, u"Vybrana"_s, u"Proplacena"_s}, {5.0, 12.0, 2.0});
    TFTable& z = m_payroll->taZamest;
    z.Refresh();
    ASSERT_TRUE(z.Locate(u"Prac"_s, u"NOV1"_s));
    // 40 hours over 5 days make 8 hours a day.
    EXPECT_DOUBLE_EQ(z.FieldByName(u"CaUvazHodDen"_s)->AsFloat(), 8);
    EXPECT_EQ(z.FieldByName(u"CaCeleJmeno"_s)->AsString(), u"Ing. Jan Novák"_s);
    EXPECT_EQ(z.FieldByName(u"CaNazevPojist"_s)->AsString(), u"Všeobecná zdravotní pojišťovna"_s);
    EXPECT_EQ(z.FieldByName(u"CaNazevOdvodu"_s)->AsString(), u"Hlavní pracovní poměr"_s);
    EXPECT_EQ(z.FieldByName(u"CaNazevPracoviste"_s)->AsString(), u"Dílna"_s);
    EXPECT_EQ(z.FieldByName(u"CaZPSNazev"_s)->AsString(), u"Zvlášť tělesně postižený"_s);
    TFTable& dovol = m_payroll->taZa2Dovol;
    dovol.Refresh();
    ASSERT_TRUE(dovol.Locate(u"Rok"_s, 2008));
    // Taken and paid-out days together are 12 + 2 = 14. What remains is the entitlement and the
    // days brought from last year less these: 20 + 5 - 14 = 11.
    EXPECT_DOUBLE_EQ(dovol.FieldByName(u"CaCelkemVybr"_s)->AsFloat(), 14);
    EXPECT_DOUBLE_EQ(dovol.FieldByName(u"CaZbyva"_s)->AsFloat(), 11);
    ASSERT_TRUE(z.Locate(u"Prac"_s, u"NOV2"_s));
    // With zero days the result is 0 and no division takes place.
    EXPECT_DOUBLE_EQ(z.FieldByName(u"CaUvazHodDen"_s)->AsFloat(), 0);
}

TEST_P(PayrollRecordLife, AnEmployeeGoesWithItsDetailRowsInOneUnitAndNeverWithWages)
{
    TFTable& z = m_payroll->taZamest;
    z.Refresh();
    // With a wage: refused before the question.
    ASSERT_TRUE(z.Locate(u"Prac"_s, u"NOV1"_s));
    // An employee with wages gets a notice in place of the question, so no answer is scripted.
    // EAbort tells the caller that the delete did not happen.
    EXPECT_THROW(DeleteWithoutConfirmation(z), dataset::EAbort);
    ASSERT_EQ(m_questions.Texts.size(), 1);
    EXPECT_EQ(m_questions.Texts.first(), u"Pracovníka lze smazat až po zrušení všech jeho měsíčních mezd"_s);
    EXPECT_EQ(Count(u"MZAMEST.DB"_s, u"Prac"_s, u"NOV1"_s), 1);
    // Without wages, one failing delete keeps everything.
    Insert(u"MARMZ.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s}, {1, u"O'BRIEN"_s, 2007, 12});
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {u"O'BRIEN"_s, u"Sean"_s});
    // The MARMZ row added above is needed here, since the trigger fires per row and an empty table
    // would let the delete pass.
    RefuseWrites(u"MARMZ.DB"_s, u"delete"_s);
    z.Refresh();
    ASSERT_TRUE(z.Locate(u"Prac"_s, u"O'BRIEN"_s));
    m_questions.Texts.clear();
    m_questions.Answers = {IDYES};
    EXPECT_THROW(DeleteWithoutConfirmation(z), std::exception);
    EXPECT_EQ(m_questions.Texts.value(0), u"Chcete opravdu zrušit pracovníka O'Brien v personalistice"_s);
    // The employee and its rows in the other tables are all still there. Deletes made before the
    // refused one must have been rolled back with it.
    EXPECT_EQ(Count(u"MZAMEST.DB"_s, u"Prac"_s, u"O'BRIEN"_s), 1);
    EXPECT_EQ(Count(u"MDETI.DB"_s, u"Prac"_s, u"O'BRIEN"_s), 1);
    EXPECT_EQ(Count(u"MDOVOL.DB"_s, u"Prac"_s, u"O'BRIEN"_s), 1);
    EXPECT_EQ(Count(u"MROCVZ.DB"_s, u"Prac"_s, u"O'BRIEN"_s), 1);
    // The server wants the table's name when a trigger is dropped; the other engine knows it by
    // the trigger's name alone.
    Company().exec(u"drop trigger refuse_delete%1"_s.arg(
        Company().isServer() ? u" on "_s + db::quoteIdentifier(Company().requireTable(u"MARMZ.DB"_s)) : QString()));
    // No keeps the employee; Yes deletes it with every detail row.
    m_questions.Answers = {IDNO};
    EXPECT_THROW(DeleteWithoutConfirmation(z), dataset::EAbort);
    EXPECT_EQ(Count(u"MZAMEST.DB"_s, u"Prac"_s, u"O'BRIEN"_s), 1);
    m_questions.Answers = {IDYES};
    DeleteWithoutConfirmation(z);
    // Without the trigger the same delete empties the employee's row and the four detail tables.
    for (const QString& table : {u"MZAMEST.DB"_s, u"MDETI.DB"_s, u"MDOVOL.DB"_s, u"MROCVZ.DB"_s, u"MARMZ.DB"_s})
        EXPECT_EQ(Count(table, u"Prac"_s, u"O'BRIEN"_s), 0) << table.toStdString();
    // The delete is limited to the chosen employee, so another employee's leave stays.
    EXPECT_EQ(Count(u"MDOVOL.DB"_s, u"Prac"_s, u"NOV2"_s), 1);
}

TEST_P(PayrollRecordLife, ARowWhoseWageCannotBeStoredIsNotStoredEither)
{
    // The insert of a detail row itself still works; what fails is the update of the wage's total
    // that follows it. The row has to be undone with it.
    RefuseWrites(u"MMZDY.DB"_s, u"update"_s);
    GoToWage(3);
    using TValues = std::vector<std::pair<QString, QVariant>>;
    // For each detail table: the field of the wage that takes its total, and values that are
    // enough to pass the row's own checks.
    const struct {
        TFTable* table;
        QString total;
        TValues values;
    } cases[] = {
        {&m_payroll->taMz2Srazky, u"Srazky"_s, {{u"Castka"_s, 10.0}}},
        {&m_payroll->taMz2Davky, u"Davky"_s, {{u"Skladba"_s, u"D1"_s}, {u"Castka"_s, 10.0}}},
        {&m_payroll->taMz2Vykaz, u"UkolovaMzda"_s, {{u"Mnozstvi"_s, 2.5}, {u"Sazba"_s, 3.0}}},
        {&m_payroll->taMz2Pripl, u"Priplatky"_s, {{u"Skladba"_s, u"P1"_s}, {u"Hod"_s, 2.0}, {u"Sazba"_s, 10.0}}},
        {&m_payroll->taMz2Nahr,
         u"Nahrady"_s,
         {{u"Skladba"_s, u"N1"_s}, {u"TypSkladby"_s, u"D"_s}, {u"Dny"_s, 1.0}, {u"Celkem"_s, 10.0}}},
        {&m_payroll->taMz2Slozky, u"Slozky"_s, {{u"Skladba"_s, u"S1"_s}, {u"Celkem"_s, 10.0}}},
        {&m_payroll->taMz2NezdC, u"DanSleva"_s, {{u"Typ"_s, u"Z"_s}, {u"Castka"_s, 10.0}}},
        {&m_payroll->taMz2Neodpr, u"Neodpr"_s, {{u"Skladba"_s, u"A1"_s}, {u"Castka"_s, 10.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table->TableName().toStdString());
        // Counted first, because wage 3 already has a row in MSLOZKY, so the expected count is not
        // 0 everywhere.
        const int before = Count(c.table->TableName(), u"KlicMzdy"_s, 3);
        c.table->Append();
        for (const auto& [name, value] : c.values)
            c.table->FieldByName(name)->SetValue(value);
        // The abort has to be caught ahead of the general handler, or a row stopped by its own
        // checks would pass for one refused by the engine and the rollback would go untested.
        try {
            c.table->Post();
            ADD_FAILURE() << "stored";
        } catch (const dataset::EAbort&) {
            ADD_FAILURE() << "refused by the checks: " << m_list.Errors.join(u'\n').toStdString();
        } catch (const std::exception&) {
            // The engine refused the wage's write after the row's.
        }
        // The row stays in insert with nothing stored, neither itself nor its amount in the wage's
        // total.
        EXPECT_EQ(c.table->State(), TDataSetState::dsInsert);
        EXPECT_EQ(Count(c.table->TableName(), u"KlicMzdy"_s, 3), before);
        EXPECT_DOUBLE_EQ(Stored(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, c.total).toDouble(), 0);
        c.table->Cancel();
        // A failed save can leave the wage in edit, which would carry over into the next table's
        // turn.
        if (Mzdy().State() != TDataSetState::dsBrowse)
            Mzdy().Cancel();
    }
    // The compensation in the list counts one day of leave; that day must have been rolled back
    // with its row.
    EXPECT_DOUBLE_EQ(Leave(u"NOV1"_s, 2008, u"Vybrana"_s).toDouble(), 0);
}

TEST_P(PayrollRecordLife, TheCalculatedFieldsOfTheDetailRows)
{
    Insert(u"MPRACE.DB"_s, {u"Prace"_s, u"Nazev"_s}, {u"SOU"_s, u"Soustružení"_s});
    Insert(u"MVYKAZ.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prace"_s, u"Mnozstvi"_s, u"Sazba"_s},
           {90, 3, u"SOU"_s, 2.5, 3.0});
    Insert(u"MPRIPL.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"TypSkladby"_s, u"Hod"_s, u"Sazba"_s, u"PrumVydelek"_s},
           {91, 3, u"P"_s, 10.0, 25.0, 150.0});
    Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Firma"_s}, {92, 3, u"VZP"_s});
    Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"TypSkladby"_s, u"Dny"_s}, {93, 3, u"P"_s, 2.0});
    GoToWage(3);
    // The rows were inserted directly into the tables, so each detail table has to read them again
    // before its calculated fields are checked.
    for (TFTable* t : m_payroll->WageDetailTables())
        t->Refresh();
    EXPECT_EQ(m_payroll->taMz2Vykaz.FieldByName(u"CaNazevPrace"_s)->AsString(), u"Soustružení"_s);
    // Quantity times rate: 2.5 x 3 = 7.5.
    EXPECT_DOUBLE_EQ(m_payroll->taMz2Vykaz.FieldByName(u"CaCelkem"_s)->AsFloat(), 7.5);
    EXPECT_EQ(m_payroll->taMz2Pripl.FieldByName(u"CaNazevTypu"_s)->AsString(), u"Procentuální"_s);
    // A percentage supplement takes its rate as per cent of the average earnings: 10 hours x 150 x
    // 25 % = 375.
    EXPECT_DOUBLE_EQ(m_payroll->taMz2Pripl.FieldByName(u"CaCelkem"_s)->AsFloat(), 375);
    EXPECT_EQ(m_payroll->taMz2Srazky.FieldByName(u"CaNazevFirmy"_s)->AsString(), u"Všeobecná zdravotní pojišťovna"_s);
    EXPECT_EQ(m_payroll->taMz2Nahr.FieldByName(u"CaNazevTypu"_s)->AsString(), u"Proplacená dovolená"_s);
    // Days of type P belong to the paid-out column, so the two days appear there and the column of
    // leave taken stays at 0.
    EXPECT_DOUBLE_EQ(m_payroll->taMz2Nahr.FieldByName(u"CaDovolenaD"_s)->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(m_payroll->taMz2Nahr.FieldByName(u"CaDovolenaPropD"_s)->AsFloat(), 2);
}

TEST_P(PayrollRecordLife, AnAbsenceAmountFollowsItsProposalUntilTypedOver)
{
    data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
    Insert(u"MSKLADBY.DB"_s, {u"Skladba"_s, u"Nazev"_s, u"DruhSkladby"_s, u"TypSkladby"_s},
           {u"NEM"_s, u"Nemoc"_s, u"A"_s, u"N"_s});
    GoToWage(3);
    TFTable& neodpr = m_payroll->taMz2Neodpr;
    const auto set = [&neodpr](const char16_t* name, const QVariant& value) {
        neodpr.FieldByName(QString::fromUtf16(name))->SetValue(value);
    };
    const auto castka = [&neodpr] { return neodpr.FieldByName(u"Castka"_s)->AsFloat(); };
    // The row stays in insert through the following steps, so the amount changes with the
    // assignments alone and without a save.
    neodpr.Append();
    set(u"Skladba", u"NEM"_s);
    EXPECT_EQ(neodpr.FieldByName(u"TypSkladby"_s)->AsString(), u"N"_s);
    // A daily base of 500 from 3 to 12 March 2008: 7 days of 270.
    set(u"PrumDav", 500.0);
    set(u"ZacNep", QDate(2008, 3, 3));
    set(u"DatumOd", QDate(2008, 3, 3));
    set(u"DatumDo", QDate(2008, 3, 12));
    // 3 to 12 March are ten calendar days, of which seven are paid: 7 x 270 = 1890. The field
    // takes the proposal because nothing was typed into it.
    EXPECT_DOUBLE_EQ(castka(), 1890);
    EXPECT_DOUBLE_EQ(neodpr.FieldByName(u"CaCastkaPr"_s)->AsFloat(), 1890);
    // Typed over, it stays; typed back to the proposal, it follows again.
    set(u"Castka", 1000.0);
    set(u"DatumDo", QDate(2008, 3, 11));
    // One day less lowers the proposal to 6 x 270 = 1620, but the typed 1000 is kept.
    EXPECT_DOUBLE_EQ(castka(), 1000);
    set(u"Castka", 1620.0);
    set(u"DatumDo", QDate(2008, 3, 12));
    // The 1620 typed just before equals the proposal up to 11 March, so the field counts as
    // untouched again and moves to 1890 with the added day.
    EXPECT_DOUBLE_EQ(castka(), 1890);
    m_questions.Answers = {IDYES};
    try {
        neodpr.Post();
    } catch (const std::exception& e) {
        FAIL() << e.what() << m_list.Errors.join(u'\n').toStdString();
    }
    // The saved absence is carried into the wage's stored total.
    EXPECT_DOUBLE_EQ(Stored(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, u"Neodpr"_s).toDouble(), 1890);
    // An incapacity that began in 2007 knows three bands only.
    neodpr.Append();
    set(u"Skladba", u"NEM"_s);
    set(u"PrumDav", 500.0);
    set(u"ZacNep", QDate(2007, 12, 3));
    set(u"DatumOd", QDate(2008, 3, 1));
    set(u"DatumDo", QDate(2008, 3, 10));
    set(u"DnyMinMes", 60.0);
    // The amount is still proposed; only the figures of the fourth band stay at 0.
    EXPECT_GT(neodpr.FieldByName(u"CaCastkaPr"_s)->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(neodpr.FieldByName(u"CaDny4"_s)->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(neodpr.FieldByName(u"CaCelkem4"_s)->AsFloat(), 0);
    neodpr.Cancel();
}

TEST_P(PayrollRecordLife, APersonalNumberInUseOrUnknownIsRefusedAndTheRecordKept)
{
    // A second employee NOV1: refused, the typed values kept, nothing stored.
    TFTable& z = m_payroll->taZamest;
    z.Append();
    z.FieldByName(u"Prac"_s)->SetValue(u"NOV1"_s);
    z.FieldByName(u"Prijmeni"_s)->SetValue(u"Druhý"_s);
    // The duplicate number is refused at the Post. The record stays in insert and keeps the typed
    // surname, so the user can correct the number without entering everything again.
    EXPECT_THROW(z.Post(), std::exception);
    EXPECT_EQ(z.State(), TDataSetState::dsInsert);
    EXPECT_EQ(z.FieldByName(u"Prijmeni"_s)->AsString(), u"Druhý"_s);
    // Still one NOV1: the second record was not stored and did not replace the first.
    EXPECT_EQ(Count(u"MZAMEST.DB"_s, u"Prac"_s, u"NOV1"_s), 1);
    z.Cancel();
    // A wage of an unknown employee is not stored.
    Mzdy().Append();
    const int klic = Mzdy().FieldByName(u"Klic"_s)->AsInteger();
    // Both steps are inside the try because the test accepts a refusal when the number is set as
    // well as at the Post. Reaching ADD_FAILURE means that neither refused.
    try {
        Mzdy().FieldByName(u"Prac"_s)->SetValue(u"NEZNAMY"_s);
        Mzdy().Post();
        ADD_FAILURE() << "stored";
    } catch (const std::exception&) {
    }
    // The wage is still open after the refusal, so the entry can be corrected or, as here,
    // cancelled.
    EXPECT_NE(Mzdy().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Count(u"MMZDY.DB"_s, u"Klic"_s, klic), 0);
    Mzdy().Cancel();
}

PELORN_DATA_BOTH_ENGINES(PayrollRecordLife);

}  // namespace
}  // namespace pelorn::payroll::test
