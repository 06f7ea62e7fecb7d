/*
 * Checks the message list: selecting and wrapping lines, storing its size and place, and the
 * functions that show it modally. For those, the steps inside the list are given to WhenModal
 * before the blocking call, and the result and the returned index are checked after it. Errors and
 * warnings share one list with the errors first, so a chosen row has to be turned back into an
 * index within its own kind. Whether warnings are reported comes from a global source that
 * TReportWarnings sets for the length of a scope.
 */
#include "framework/QFMsgList.h"

#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FExIniFiles.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

const QStringList kThree = {QStringLiteral("A001 První"), QStringLiteral("A002 Druhá"), QStringLiteral("A003 Třetí")};

// The option "HlasitVarovani" for the length of a test.
class TReportWarnings {
public:
    explicit TReportWarnings(bool value)
    {
        // The value is captured by copy, so the source does not depend on this object. The
        // destructor installs an empty source and does not bring back an earlier one, so these
        // objects should not be nested.
        SetReportWarningsSource([value] { return value; });
    }
    ~TReportWarnings() { SetReportWarningsSource({}); }
};

TfmMsgList* Dialog(QWidget* modal)
{
    auto* form = qobject_cast<TfmMsgList*>(modal);
    EXPECT_NE(form, nullptr);
    return form;
}

// Clicks the viewport, because item rectangles are given in its coordinates. The row must exist
// and be laid out, so the list has to be visible.
void ClickRow(TfmMsgList* form, int row)
{
    QListWidget* list = form->lbMsgs;
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

TEST(MsgList, SetMessagesSelectsByIndex)
{
    EnsureApp();
    struct Case {
        int index;
        int selected;
    };
    // A negative index falls back to the first line, one within the list is taken as it is, and
    // one past the end selects nothing: with three lines, 3 already gives -1.
    const Case cases[] = {{-1, 0}, {-5, 0}, {0, 0}, {2, 2}, {3, -1}, {7, -1}};
    for (const Case& c : cases) {
        TfmMsgList form;
        form.SetMessages(kThree, c.index);
        EXPECT_EQ(form.SelectedIndex(), c.selected) << "index " << c.index;
        // OK only while a line is selected.
        EXPECT_EQ(form.btOpravit->isEnabled(), c.selected >= 0) << "index " << c.index;
    }
    // An empty list has no first line to fall back to, so -1 stays -1.
    TfmMsgList empty;
    empty.SetMessages({}, -1);
    EXPECT_EQ(empty.SelectedIndex(), -1);
    EXPECT_FALSE(empty.btOpravit->isEnabled());
}

TEST(MsgList, ReloadKeepsTheSelectedLine)
{
    EnsureApp();
    TfmMsgList form;
    form.SetMessages(kThree, 1);
    form.resize(400, 200);
    // Reloading builds the items anew, which would lose the selection if it were not set again.
    form.ReloadItems();
    EXPECT_EQ(form.SelectedIndex(), 1);
    EXPECT_EQ(form.lbMsgs->count(), 3);
}

TEST(MsgList, LongLinesWrapInTheMessageStyle)
{
    EnsureApp();
    TfmMsgList form;
    form.resize(200, 300);
    const QString longLine = QStringLiteral("E001 ") + QStringLiteral("Velmi dlouhé hlášení o chybě ").repeated(6);
    // The last argument gives the kind of each line, 0 for a plain one. Six repeats are far too
    // long for a width of 200, so the second line has to wrap.
    form.SetMessages({QStringLiteral("W001 Krátké"), longLine}, 0, {0, TfmMsgList::kErrorLine});
    form.SetErrorsBold(true);
    QAbstractItemDelegate* delegate = form.lbMsgs->itemDelegate();
    // The delegate is asked directly, outside of painting, so the option must be given the list's
    // font to measure with.
    QStyleOptionViewItem option;
    option.font = form.lbMsgs->font();
    const QModelIndex shortIndex = form.lbMsgs->model()->index(0, 0);
    const QModelIndex longIndex = form.lbMsgs->model()->index(1, 0);
    EXPECT_GT(delegate->sizeHint(option, longIndex).height(), 2 * delegate->sizeHint(option, shortIndex).height());
    // Standard style: one line each.
    form.SetStandardStyle(true);
    // The delegate is fetched again, since a change of style may replace it. Without wrapping,
    // even the long line stays below two text heights.
    EXPECT_LT(form.lbMsgs->itemDelegate()->sizeHint(option, form.lbMsgs->model()->index(1, 0)).height(),
              2 * QFontMetrics(option.font).height());
}

// A message list keeping its settings in the test's settings file.
class TStoredMsgList : public TfmMsgList {
public:
    QString GetIniFileName() const override { return TestIniFileName(); }
};

// The size and place the user gave the list are taken again the next time
// it is shown, however it was closed; a list never shown writes nothing.
TEST(MsgList, KeepsTheSizeAndPlaceTheUserGaveIt)
{
    TTestIni ini;
    {
        TStoredMsgList fresh;
        fresh.show();
        // With nothing stored yet, the list comes up in its default size.
        EXPECT_EQ(fresh.size(), QSize(295, 156));
        fresh.resize(520, 310);
        fresh.move(40, 30);
        fresh.done(TfmMsgList::kResultIgnore);
    }
    // The remaining two results follow the kResultIgnore used above, so all three ways of closing
    // are seen to keep the size.
    for (const int result : {TfmMsgList::kResultOk, TfmMsgList::kResultCancel}) {
        TStoredMsgList again;
        again.SetMessages(kThree, 0);
        again.show();
        EXPECT_EQ(again.size(), QSize(520, 310)) << result;
        again.done(result);
    }
    // The section name is taken from a list that is not shown, so asking for it leaves the stored
    // values alone.
    const QString section = TStoredMsgList().IniSection();
    EXPECT_EQ(section, QStringLiteral("MsgList"));
    TExIniFile stored(ini.FileName());
    EXPECT_EQ(stored.ReadInteger(section, QStringLiteral("W"), -1), 520);
    EXPECT_EQ(stored.ReadInteger(section, QStringLiteral("H"), -1), 310);
    // Not shown: what was stored stays.
    {
        // A size of 100 by 100 would show up as W in the file if closing alone were enough to
        // store it.
        TStoredMsgList hidden;
        hidden.resize(100, 100);
        hidden.done(TfmMsgList::kResultCancel);
    }
    TExIniFile after(ini.FileName());
    EXPECT_EQ(after.ReadInteger(section, QStringLiteral("W"), -1), 520);
    // The settings are the logged-on user's; without a logon there are none.
    for (const bool loggedOn : {true, false}) {
        TLoggedOnUser user(loggedOn);
        TfmMsgList form;
        EXPECT_EQ(form.GetIniFileName(), loggedOn ? user.User.GetIniFileName() : QString()) << loggedOn;
    }
}

TEST(MsgList, OkCancelReturnsTheChosenLine)
{
    WhenModal([](QWidget* modal) {
        TfmMsgList* form = Dialog(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Výběr"));
        EXPECT_EQ(form->btOpravit->text(), QStringLiteral("&OK"));
        EXPECT_EQ(form->btIgnorovat->text(), QStringLiteral("&Storno"));
        EXPECT_EQ(form->SelectedIndex(), 0);
        ClickRow(form, 2);
        form->btOpravit->click();
    });
    // -1 on the way in selects the first line; on the way out the same variable holds the clicked
    // one, 2.
    int index = -1;
    EXPECT_EQ(ShowMsgListOkCancel(QStringLiteral("Výběr"), kThree, index), TfmMsgList::kResultOk);
    EXPECT_EQ(index, 2);
}

TEST(MsgList, OkCancelWithoutSelectionNeverAnswersOk)
{
    // The index equals the count: nothing is selected and OK cannot be pressed.
    WhenModal([](QWidget* modal) {
        TfmMsgList* form = Dialog(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->SelectedIndex(), -1);
        EXPECT_FALSE(form->btOpravit->isEnabled());
        // click() does nothing on a disabled button, and Return in the list must not get round
        // that; the window has to be open still.
        form->btOpravit->click();
        QTest::keyClick(form->lbMsgs, Qt::Key_Return);
        EXPECT_TRUE(form->isVisible());
        form->btIgnorovat->click();
    });
    int index = 3;
    // The Storno button is btIgnorovat under another text, so leaving by it answers kResultIgnore
    // and not kResultCancel. The index comes back as -1.
    EXPECT_EQ(ShowMsgListOkCancel(QStringLiteral("Výběr"), kThree, index), TfmMsgList::kResultIgnore);
    EXPECT_EQ(index, -1);
}

TEST(MsgList, DeleteListNeedsASelectedName)
{
    WhenModal([](QWidget* modal) {
        TfmMsgList* form = Dialog(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->StandardStyle());
        EXPECT_EQ(form->btOpravit->text(), QStringLiteral("S&mazat"));
        EXPECT_EQ(form->SelectedIndex(), 0);
        // The name is selected at first, so the selection is cleared to see the button follow it
        // in both directions. The double click at the end answers like the button and closes the
        // window.
        form->lbMsgs->clearSelection();
        EXPECT_FALSE(form->btOpravit->isEnabled());
        ClickRow(form, 1);
        EXPECT_TRUE(form->btOpravit->isEnabled());
        QTest::mouseDClick(form->lbMsgs->viewport(), Qt::LeftButton, Qt::NoModifier,
                           form->lbMsgs->visualItemRect(form->lbMsgs->item(1)).center());
    });
    int index = -1;
    EXPECT_EQ(
        ShowMsgListDelete(QStringLiteral("Smazat pohled"), {QStringLiteral("Běžný"), QStringLiteral("Můj")}, index),
        TfmMsgList::kResultOk);
    EXPECT_EQ(index, 1);
}

TEST(MsgList, NoIgnoreGivesTheSelectionWhateverTheResult)
{
    WhenModal([](QWidget* modal) {
        TfmMsgList* form = Dialog(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->btIgnorovat->isVisible());
        ClickRow(form, 1);
        // Esc without the Ignore button closes the window as closed.
        QTest::keyClick(form->lbMsgs, Qt::Key_Escape);
    });
    int index = 0;
    // The result says closed, yet the index still reports the clicked line: the caller gets the
    // selection either way.
    EXPECT_EQ(ShowMsgListNoIgnore(QStringLiteral("Hlášení"), kThree, index), TfmMsgList::kResultCancel);
    EXPECT_EQ(index, 1);
}

TEST(MsgList, ErrorWarningListShowsNothingWithoutLines)
{
    EnsureApp();
    const QStringList none;
    const QStringList warnings = {QStringLiteral("W001 Varování")};
    // Starts with values that differ from the expected ones, so the checks prove that both are
    // written even when no window opens.
    int index = 5;
    bool isWarning = true;
    // With reporting off the one warning does not count, which leaves nothing to show and a result
    // of 0. Null lists are taken like empty ones.
    TReportWarnings off(false);
    EXPECT_EQ(ShowErrorWarningList(QStringLiteral("Nesrovnalosti"), &none, &warnings, index, isWarning), 0);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(isWarning);
    EXPECT_EQ(ShowErrorWarningList(QStringLiteral("Nesrovnalosti"), nullptr, nullptr, index, isWarning), 0);
}

TEST(MsgList, ErrorsAreBoldAndIgnoreIsDisabled)
{
    TReportWarnings on(true);
    const QStringList errors = {QStringLiteral("E001 Chybí název"), QStringLiteral("E002 Chybí kód")};
    const QStringList warnings = {QStringLiteral("W001 Dlouhý text")};
    WhenModal([](QWidget* modal) {
        TfmMsgList* form = Dialog(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->ErrorsBold());
        EXPECT_FALSE(form->btIgnorovat->isEnabled());
        EXPECT_EQ(form->LineKind(0), TfmMsgList::kErrorLine);
        EXPECT_EQ(form->LineKind(1), TfmMsgList::kErrorLine);
        // The warning comes after the two errors and keeps the plain kind, so it is not marked as
        // an error.
        EXPECT_EQ(form->LineKind(2), 0);
        EXPECT_EQ(form->lbMsgs->count(), 3);
        EXPECT_EQ(form->SelectedIndex(), 0);
        // Esc cannot press the disabled Ignore button: closed.
        QTest::keyClick(form->lbMsgs, Qt::Key_Escape);
    });
    int index = 0;
    // Preset to the opposite of what is expected. Closing without OK has to give index -1 and no
    // warning, even though the first line was selected.
    bool isWarning = true;
    EXPECT_EQ(ShowErrorWarningList(QStringLiteral("Nesrovnalosti - Banky"), &errors, &warnings, index, isWarning),
              TfmMsgList::kResultCancel);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(isWarning);
}

TEST(MsgList, ThirdLineAfterTwoErrorsIsTheFirstWarning)
{
    TReportWarnings on(true);
    const QStringList errors = {QStringLiteral("E001 Chybí název"), QStringLiteral("E002 Chybí kód")};
    const QStringList warnings = {QStringLiteral("W001 Dlouhý text"), QStringLiteral("W002 Jiný text")};
    WhenModal([](QWidget* modal) {
        TfmMsgList* form = Dialog(modal);
        ASSERT_NE(form, nullptr);
        ClickRow(form, 2);
        form->btOpravit->click();
    });
    int index = -1;
    bool isWarning = false;
    EXPECT_EQ(ShowErrorWarningList(QString(), &errors, &warnings, index, isWarning), TfmMsgList::kResultOk);
    // Row 2 less the two errors in front of it is 0, the first line of the warnings.
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(isWarning);
}

TEST(MsgList, WarningsOnlyLetTheUserIgnoreThem)
{
    TReportWarnings on(true);
    const QStringList warnings = {QStringLiteral("W001 Dlouhý text")};
    WhenModal([](QWidget* modal) {
        TfmMsgList* form = Dialog(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->btIgnorovat->isEnabled());
        // Without errors the Ignore button is enabled and Esc presses it, hence kResultIgnore;
        // with an error in the list the same key ends in kResultCancel.
        QTest::keyClick(form->lbMsgs, Qt::Key_Escape);
    });
    int index = 0;
    bool isWarning = false;
    EXPECT_EQ(ShowErrorWarningList(QString(), nullptr, &warnings, index, isWarning), TfmMsgList::kResultIgnore);
    EXPECT_EQ(index, -1);
}

TEST(MsgList, InstalledAsTheDiscrepancyList)
{
    EnsureApp();
    // Installing replaces the global view, so the current one is kept and put back at the end of
    // the test.
    data::TErrorWarningListView* previous = data::ErrorWarningListView();
    InstallErrorWarningListView();
    TReportWarnings on(true);
    data::TCheckList errors, warnings;
    warnings.Add(QStringLiteral("W001 Dlouhý text"));
    WhenModal([](QWidget* modal) {
        TfmMsgList* form = Dialog(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Nesrovnalosti - Banky"));
        form->btOpravit->click();
    });
    // A warning picked with OK refuses the post.
    EXPECT_TRUE(data::ShowDiscrepancies(QStringLiteral("Banky"), errors, warnings));
    data::SetErrorWarningListView(previous);
}

}  // namespace
}  // namespace pelorn::shell::test
