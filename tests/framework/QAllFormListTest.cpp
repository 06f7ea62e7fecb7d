/*
 * Tests the list of open windows by itself and the window bar that displays it. The list tests
 * fill a list by hand, while the bar tests create and free forms under a fake main window and
 * watch the bar follow main.List. An entry outlives its window in the list, so the bar must pick
 * out the shown ones and translate its own positions into windows.
 */
#include "FrameworkTestSupport.h"

#include "framework/QWindowBar.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>

namespace pelorn::shell::test {
namespace {

TEST(OpenWindowList, OperationsFindEntriesByWindow)
{
    EnsureApp();
    TAllFormList list;
    TTestForm a(QStringLiteral("fmA"));
    TTestForm b(QStringLiteral("fmB"));
    EXPECT_FALSE(list.ShowForm(&a)) << "no entry yet";
    list.UpdateForm(&a, true, QStringLiteral("nic"));
    EXPECT_EQ(list.Count(), 0) << "UpdateForm does not add";

    TWinObj entry;
    entry.Window = &a;
    entry.Caption = entry.Hint = QStringLiteral("Okno A");
    list.Add(entry);
    // The test never set ClassName: Add takes it from the window.
    EXPECT_EQ(list.Items(0).ClassName, QStringLiteral("TTestForm"));
    list.HideForm(&b);  // absent: nothing
    list.HideForm(&a);
    EXPECT_FALSE(list.Items(0).Shown);
    // The entry is still in the list, but a hidden one does not count as an open form of its
    // class.
    EXPECT_FALSE(list.ContainsFormClass(QStringLiteral("TTestForm")));
    EXPECT_TRUE(list.ShowForm(&a));
    list.UpdateForm(&a, true, QStringLiteral("Nový titulek"));
    EXPECT_EQ(list.Items(0).Caption, QStringLiteral("Nový titulek"));
    EXPECT_EQ(list.Items(0).Hint, QStringLiteral("Nový titulek"));
    EXPECT_TRUE(list.ContainsFormClass(QStringLiteral("TTestForm")));
    EXPECT_FALSE(list.ContainsFormClass(QStringLiteral("ttestform"))) << "case-sensitive";
    EXPECT_FALSE(list.ContainsFormClass(QStringLiteral("TfmAbs"))) << "exactly the class, not a base";
}

TEST(OpenWindowList, DestroyedWindowNeverMatchesAgain)
{
    EnsureApp();
    TAllFormList list;
    auto* a = new TTestForm(QStringLiteral("fmA"));
    TWinObj entry;
    entry.Window = a;
    list.Add(entry);
    // The entry stays counted, yet neither its class nor the old address may find it, as a later
    // window could be given the same address.
    delete a;
    EXPECT_FALSE(list.ContainsFormClass(QStringLiteral("TTestForm")));
    EXPECT_EQ(list.Find(a), nullptr);
    EXPECT_EQ(list.Count(), 1);
}

TEST(OpenWindowList, ImagesStayForTheRun)
{
    EnsureApp();
    TAllFormList list;
    // Even empty icons get an index each, counted from 0.
    EXPECT_EQ(list.AddImage(QIcon()), 0);
    EXPECT_EQ(list.AddImage(QIcon()), 1);
    EXPECT_EQ(list.Images().size(), 2);
}

// The fixture's members outlive the bar, which is local to each test, so the list is still there
// when the bar is destroyed.
class WindowBar : public ::testing::Test {
protected:
    TTestIni ini;
    TLoggedOnUser user;
    TFakeMain main;
};

TEST_F(WindowBar, ShowsShownEntriesInListOrder)
{
    TWindowBar bar;
    bar.SetFormList(&main.List);
    auto* a = CreateForm<TTestMdiForm>(QStringLiteral("fmA"), QStringLiteral("Pokladna"));
    auto* b = CreateForm<TTestMdiOther>(QStringLiteral("Banka"));
    auto* c = CreateForm<TTestMdiForm>(QStringLiteral("fmC"), QStringLiteral("Deník"));
    // Freeing the middle window leaves entries 0 and 2 shown, so bar item 1 must now lead to c,
    // the third entry of the list.
    FreeForm(b);
    ASSERT_EQ(bar.count(), 2);
    EXPECT_EQ(bar.item(0)->text(), QStringLiteral("Pokladna"));
    EXPECT_EQ(bar.item(1)->text(), QStringLiteral("Deník"));
    EXPECT_EQ(bar.ItemWindow(1), c);
    FreeForm(a);
    FreeForm(c);
    EXPECT_EQ(bar.count(), 0) << "closing the last window empties the bar";
    EXPECT_EQ(main.List.Count(), 3);
}

TEST_F(WindowBar, ClickRestoresMinimisedAndKeepsMaximised)
{
    TWindowBar bar;
    bar.SetFormList(&main.List);
    auto* a = CreateForm<TTestMdiForm>(QStringLiteral("fmA"), QStringLiteral("Pokladna"));
    auto* b = CreateForm<TTestMdiOther>(QStringLiteral("Banka"));
    a->SubWindow()->showMinimized();
    bar.ActivateItem(0);
    // The state codes seen in these tests are 0 for a restored window, 1 for a minimised and 2 for
    // a maximised one.
    EXPECT_EQ(a->WindowStateCode(), 0);
    EXPECT_EQ(main.Area->activeSubWindow(), a->SubWindow());

    b->SubWindow()->showMaximized();
    // Makes the other window active first, so that the click on item 1 has something to change.
    main.Area->setActiveSubWindow(a->SubWindow());
    bar.ActivateItem(1);
    EXPECT_EQ(b->WindowStateCode(), 2);
    EXPECT_EQ(main.Area->activeSubWindow(), b->SubWindow());
    FreeForm(a);
    FreeForm(b);
}

TEST_F(WindowBar, PopupClosesOrMinimisesAllWindows)
{
    TWindowBar bar;
    bar.SetFormList(&main.List);
    auto* a = CreateForm<TTestMdiForm>(QStringLiteral("fmA"), QStringLiteral("Pokladna"));
    auto* b = CreateForm<TTestMdiOther>(QStringLiteral("Banka"));
    const QList<QAction*> actions = bar.PopupMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.at(0)->text(), QStringLiteral("Zavřít všechna okna"));
    EXPECT_EQ(actions.at(1)->text(), QStringLiteral("Minimalizovat všechna okna"));
    // Minimising comes first, since closing leaves no window to try it on.
    actions.at(1)->trigger();
    EXPECT_EQ(a->WindowStateCode(), 1);
    EXPECT_EQ(b->WindowStateCode(), 1);
    actions.at(0)->trigger();
    Flush();
    EXPECT_TRUE(main.Area->subWindowList().isEmpty());
    EXPECT_EQ(bar.count(), 0);
}

// The switch lies between 7 and 8: widths 72 and 8 count as open and give 0, while 7 and 0 count
// as closed and give 72.
TEST(WindowBarWidth, ToggleHidesAndShows)
{
    EXPECT_EQ(TWindowBar::ToggledWidth(72), 0);
    EXPECT_EQ(TWindowBar::ToggledWidth(8), 0);
    EXPECT_EQ(TWindowBar::ToggledWidth(7), 72);
    EXPECT_EQ(TWindowBar::ToggledWidth(0), 72);
}

}  // namespace
}  // namespace pelorn::shell::test
