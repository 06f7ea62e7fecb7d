/*
 * Checks the calendar on two levels. The key table feeds NavigateDate directly, with a fixed date
 * for today, so the date arithmetic is tested without a window. The dialog tests read the set-up
 * of a TfmKalendar, then run it through ShowCalendarDialog. That call blocks until the dialog
 * closes, so the steps to take inside are handed to WhenModal beforehand and the caller's date is
 * compared afterwards.
 */
#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "foundation/FDateUtils.h"
#include "framework/QFCalendar.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace pelorn::shell::test {
namespace {

// An invalid Expected means that the key does not navigate; two null QDate values compare equal,
// so such a case needs no branch of its own.
struct KeyCase {
    const char* Name;
    QDate From;
    int Key;
    bool Ctrl;
    QDate Expected;
};

// Keeps the jumps to the current month off the clock: from 20 November 2007 plain Home must give 1
// June 2008, while Ctrl+Home stays in 2007 and gives 1 January.
const QDate kToday(2008, 6, 18);

class CalendarKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CalendarKey, MovesTheDate)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(TFKalendar::NavigateDate(c.From, c.Key, c.Ctrl, kToday), c.Expected);
}

// Month and year steps clip the day: 31 January 2008 plus a month is 29 February, 29 February 2008
// plus a year is 28 February 2009. Name ends up in the test name, so it must be unique and valid
// there.
INSTANTIATE_TEST_SUITE_P(
    Keys, CalendarKey,
    ::testing::Values(KeyCase{"PageDownClipsTheDay", QDate(2008, 1, 31), Qt::Key_PageDown, false, QDate(2008, 2, 29)},
                      KeyCase{"PageUp", QDate(2008, 3, 31), Qt::Key_PageUp, false, QDate(2008, 2, 29)},
                      KeyCase{"CtrlPageDownFromLeapDay", QDate(2008, 2, 29), Qt::Key_PageDown, true,
                              QDate(2009, 2, 28)},
                      KeyCase{"CtrlPageUp", QDate(2008, 5, 10), Qt::Key_PageUp, true, QDate(2007, 5, 10)},
                      KeyCase{"HomeGoesToTodaysMonth", QDate(2007, 11, 20), Qt::Key_Home, false, QDate(2008, 6, 1)},
                      KeyCase{"EndGoesToTodaysMonth", QDate(2007, 11, 20), Qt::Key_End, false, QDate(2008, 6, 30)},
                      KeyCase{"CtrlHome", QDate(2007, 11, 20), Qt::Key_Home, true, QDate(2007, 1, 1)},
                      KeyCase{"CtrlEnd", QDate(2007, 11, 20), Qt::Key_End, true, QDate(2007, 12, 31)},
                      KeyCase{"Left", QDate(2008, 3, 1), Qt::Key_Left, false, QDate(2008, 2, 29)},
                      KeyCase{"Right", QDate(2008, 12, 31), Qt::Key_Right, false, QDate(2009, 1, 1)},
                      KeyCase{"CtrlLeft", QDate(2007, 11, 20), Qt::Key_Left, true, QDate(2008, 6, 1)},
                      KeyCase{"CtrlRight", QDate(2007, 11, 20), Qt::Key_Right, true, QDate(2008, 6, 30)},
                      KeyCase{"Up", QDate(2008, 3, 3), Qt::Key_Up, false, QDate(2008, 2, 25)},
                      KeyCase{"CtrlDown", QDate(2008, 2, 25), Qt::Key_Down, true, QDate(2008, 3, 3)},
                      KeyCase{"OtherKey", QDate(2008, 2, 25), Qt::Key_A, false, QDate()}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.Name); });

TEST(CalendarDialog, IsCzechWithWeeksFromMonday)
{
    EnsureApp();
    TfmKalendar dialog;
    EXPECT_EQ(dialog.Calendar()->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(dialog.Calendar()->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    EXPECT_EQ(dialog.Calendar()->locale().language(), QLocale::Czech);
    EXPECT_EQ(dialog.btOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("&Storno"));
    EXPECT_TRUE(dialog.btOK->isDefault());
}

TEST(CalendarDialog, PicksADateWithTheKeyboard)
{
    EnsureApp();
    QDate date(2008, 1, 31);
    WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TfmKalendar*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Datum splatnosti"));
        auto* days = dialog->Calendar()->findChild<QTableView*>();
        ASSERT_NE(days, nullptr);
        // The keys go to the inner day table: PageDown clips 31 January to 29 February, Left then
        // gives the 28th.
        QTest::keyClick(days, Qt::Key_PageDown);
        QTest::keyClick(days, Qt::Key_Left);
        EXPECT_EQ(dialog->Calendar()->selectedDate(), QDate(2008, 2, 28));
        dialog->btOK->click();
    });
    ASSERT_TRUE(ShowCalendarDialog(date, QStringLiteral("Datum splatnosti"), QPoint(10, 10)));
    EXPECT_EQ(date, QDate(2008, 2, 28));
}

TEST(CalendarDialog, CancelLeavesTheCallersDate)
{
    EnsureApp();
    QDate date(2008, 1, 31);
    WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TfmKalendar*>(w);
        ASSERT_NE(dialog, nullptr);
        // This changes the dialog's own selection; Esc must drop it instead of passing it on to
        // the caller.
        dialog->Calendar()->setSelectedDate(QDate(2008, 5, 5));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowCalendarDialog(date, QStringLiteral("Datum"), QPoint(0, 0)));
    EXPECT_EQ(date, QDate(2008, 1, 31));
}

}  // namespace
}  // namespace pelorn::shell::test
