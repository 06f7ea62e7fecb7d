// The year-end archive of the wages: what moves into the archive and the
// absence history, what goes, what stays, and that a refused or failed run
// changes nothing.
#include "data/DataModLsys.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMYearEnd.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDate>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class PayrollArchive : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s}, {2007, 12, 31.0});
        AddWage(11, u"NOV1"_s, 2007, 12, 21000);
        AddWage(12, u"NOV2"_s, 2007, 6, 17000);
        AddWage(13, u"NOV1"_s, 2006, 12, 19000);
        AddWage(14, u"NOV1"_s, 2008, 1, 20000);
        Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"DatumDo"_s, u"Dny"_s},
               {21, 11, u"Nemoc"_s, QDate(2007, 12, 10), 4.0});
        Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"DatumDo"_s},
               {22, 13, u"OČR"_s, QDate(2006, 12, 5)});
        Insert(u"MSLOZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s}, {23, 12});
        Insert(u"MARMZ.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s}, {31, u"NOV2"_s, 2006, 11});
        Insert(u"MARMZ.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s}, {32, u"NOV2"_s, 2007, 1});
        Insert(u"MARMZ.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s}, {33, u"NOV2"_s, 1980, 1});
        Insert(u"MNESCH.DB"_s, {u"Klic"_s, u"Prac"_s, u"DatumDo"_s}, {41, u"NOV1"_s, QDate(2006, 6, 30)});
        Insert(u"MNESCH.DB"_s, {u"Klic"_s, u"Prac"_s, u"DatumDo"_s}, {42, u"NOV1"_s, QDate(2007, 6, 30)});
    }

    // The keys of each table the archive touches.
    QList<QList<int>> Keys()
    {
        QList<QList<int>> all;
        for (const QString& t : {u"MMZDY.DB"_s, u"MARMZ.DB"_s, u"MNESCH.DB"_s, u"MNEODPR.DB"_s, u"MSLOZKY.DB"_s}) {
            QList<int> keys;
            db::Statement st = m_shared->prepare(
                u"select \"Klic\" from %1 order by \"Klic\""_s.arg(db::quoteIdentifier(m_shared->requireTable(t))));
            while (st.next())
                keys << st.integer(0);
            all << keys;
        }
        return all;
    }
    const QDate m_d{2007, 12, 31};
};

TEST_P(PayrollArchive, WagesUpToTheDateMoveIntoTheArchive)
{
    QString error;
    ASSERT_TRUE(m_payroll->ArchiveWagesUpTo(m_d, error)) << error.toStdString();
    const QList<QList<int>> keys = Keys();
    EXPECT_EQ(keys[0], QList<int>({1, 2, 3, 4, 14}));  // the wages of 2008 stay
    EXPECT_EQ(keys[3], QList<int>({1}));               // with their details only
    EXPECT_EQ(keys[4], QList<int>({1, 2}));
    // December and June 2007 archived; December 2006 archived and dropped
    // with the other rows of a year before and of no valid month.
    EXPECT_EQ(CountRows(u"MARMZ.DB"_s), 3);
    EXPECT_EQ(CountRows(u"MARMZ.DB"_s, u"\"Klic\" = 32"_s), 1);
    EXPECT_EQ(CountRows(u"MARMZ.DB"_s,
                        u"\"Prac\" = ? and \"Rok\" = 2007 and \"Mesic\" = 12 and \"KalDny\" = 31 and "
                        u"\"HrubaMzda\" = 21000"_s,
                        {u"NOV1"_s}),
              1);
    EXPECT_EQ(CountRows(u"MARMZ.DB"_s, u"\"Prac\" = ? and \"Rok\" = 2007 and \"Mesic\" = 6 and \"KalDny\" = 0"_s,
                        {u"NOV2"_s}),
              1);
    EXPECT_EQ(CountRows(u"MARMZ.DB"_s, u"\"Rok\" = 2007 and \"Zmeneno\" is not null and \"UID\" is not null"_s), 2);
    // The absence of December 2007 kept in the history; the history of a
    // year before goes.
    EXPECT_EQ(CountRows(u"MNESCH.DB"_s), 2);
    EXPECT_EQ(CountRows(u"MNESCH.DB"_s, u"\"Klic\" = 42"_s), 1);
    EXPECT_EQ(
        CountRows(u"MNESCH.DB"_s,
                  u"\"Prac\" = ? and \"Nazev\" = ? and \"CisPozn\" = -1 and \"Dny\" = 4 and \"Zmeneno\" is not null"_s,
                  {u"NOV1"_s, u"Nemoc"_s}),
        1);
}

TEST_P(PayrollArchive, AWageAnotherStationEditsRefusesTheWholeRun)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    const std::unique_ptr<db::Database> other = OtherStation();
    db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
    m_payroll->taMzdy.SetRecordLocks(&mine);
    const QString details = m_shared->requireTable(u"MSLOZKY.DB"_s);
    theirs.acquire(details, u"23"_s);  // an item of the June 2007 wage

    const QList<QList<int>> before = Keys();
    QString error;
    EXPECT_FALSE(m_payroll->ArchiveWagesUpTo(m_d, error));
    EXPECT_TRUE(error.contains(u"Svoboda"_s)) << error.toStdString();
    EXPECT_EQ(Keys(), before);
    // What the run took it gave back.
    const QString wages = m_shared->requireTable(u"MMZDY.DB"_s);
    EXPECT_FALSE(mine.holds(wages, u"11"_s));

    theirs.release(details, u"23"_s);
    EXPECT_TRUE(m_payroll->ArchiveWagesUpTo(m_d, error)) << error.toStdString();
    EXPECT_FALSE(mine.holds(wages, u"11"_s));
    EXPECT_FALSE(mine.holds(details, u"23"_s));
    m_payroll->taMzdy.SetRecordLocks(nullptr);
}

// A key of the archive taken meanwhile: the run fails after the history
// and part of the archive were written, and leaves every table as it was.
TEST_P(PayrollArchive, AFailureInTheMiddleChangesNothing)
{
    const int next = data::dmLsys->KeyGenNext(u"MARMZ.DB"_s);
    Insert(u"MARMZ.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s}, {next + 2, u"NOV2"_s, 2007, 5});
    const QList<QList<int>> before = Keys();
    QString error;
    EXPECT_FALSE(m_payroll->ArchiveWagesUpTo(m_d, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Keys(), before);
}

// Offered to the year-end closing, the archive joins the closing's unit: a
// closing rolled back takes the archive back with it.
TEST_P(PayrollArchive, ThePartOfTheClosingRunsInItsUnit)
{
    const documents::TYearEndModule module = PayrollYearEndModule(*m_payroll);
    EXPECT_EQ(module.Caption, u"Mzdy"_s);
    const QList<QList<int>> before = Keys();
    {
        auto closing = m_shared->begin();
        QString error;
        ASSERT_TRUE(module.Run(m_d, error)) << error.toStdString();
        EXPECT_NE(Keys(), before);
        closing.rollback();
    }
    module.Refresh();
    EXPECT_EQ(Keys(), before);
}

PELORN_DATA_BOTH_ENGINES(PayrollArchive);

}  // namespace
}  // namespace pelorn::payroll::test
