/*
 * Opens test windows in a fake main window's MDI area and checks that the window, its
 * QMdiSubWindow frame, the main window's form list and a window bar stay in step while the window
 * is shown, closed, deleted or reopened. Other tests write placement values to the test INI file
 * or read them back, and compare bounds with the size of the area's viewport. A test that leaves
 * its window open ends with FreeForm; where closing or deleting the frame has destroyed the
 * window, the form pointer must not be used again. Flush stands between a close and the checks on
 * what is gone.
 */
#include "FrameworkTestSupport.h"

#include "foundation/FExIniFiles.h"
#include "framework/QFormServices.h"
#include "framework/QWindowBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTest>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>

namespace pelorn::shell::test {
namespace {

class MdiWindow : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the main window goes first,
    // while the user and the INI file still exist.
    TTestIni ini;
    TLoggedOnUser user;
    TFakeMain main;
};

TEST_F(MdiWindow, LivesInTheMainWindowsArea)
{
    auto* form = CreateForm<TTestMdiForm>();
    ASSERT_NE(form->SubWindow(), nullptr);
    EXPECT_EQ(form->SubWindow()->mdiArea(), main.Area);
    EXPECT_TRUE(form->SubWindow()->isVisible()) << "an MDI window shows itself when created";
    EXPECT_EQ(form->size(), QSize(300, 200)) << "the frame is built around the designed size";
    // For an MDI window FormWindow() is the frame, not the inner form, so the two sizes differ:
    // the designed 300x200 is the form's, while SetBounds sets the frame's.
    EXPECT_EQ(form->FormWindow(), form->SubWindow());
    FreeForm(form);
}

TEST_F(MdiWindow, EntersTheListWhenShownAndLeavesItWhenDestroyed)
{
    TWindowBar bar;
    // The list is attached before the window is created, so the bar's item can only come from
    // following the list's changes, not from a first fill.
    bar.SetFormList(&main.List);
    QSignalSpy changes(&main.List, &TAllFormList::Changed);

    auto* form = CreateForm<TTestMdiForm>();
    ASSERT_EQ(main.List.Count(), 1);
    EXPECT_TRUE(main.List.Items(0).Shown);
    EXPECT_EQ(main.List.Items(0).Caption, QStringLiteral("Testovací okno"));
    EXPECT_EQ(main.List.Items(0).Hint, QStringLiteral("Testovací okno"));
    EXPECT_EQ(main.List.Items(0).ImageIndex, 0);
    EXPECT_TRUE(main.List.ContainsFormClass(QStringLiteral("TTestMdiForm")));
    ASSERT_EQ(bar.count(), 1);
    EXPECT_EQ(bar.item(0)->text(), QStringLiteral("Testovací okno"));
    EXPECT_EQ(bar.ItemWindow(0), form);
    ASSERT_GE(changes.size(), 1);
    // The first argument of Changed tells the kind of change: 1 comes last after showing, 2 after
    // closing, and 3 after a new icon in the icon test. Showing may signal more than once, so only
    // the last signal is compared.
    EXPECT_EQ(changes.last().at(0).toInt(), 1);

    // Taken just before the close, so updates caused by creating the window do not count.
    const int menuUpdates = main.WindowMenuUpdates;
    form->SubWindow()->close();
    Flush();
    EXPECT_EQ(main.Area->subWindowList().size(), 0) << "a closed MDI window is freed";
    ASSERT_EQ(main.List.Count(), 1) << "the entry stays";
    EXPECT_FALSE(main.List.Items(0).Shown);
    // The entry is still in the list here, so ContainsFormClass must look at shown entries only.
    EXPECT_FALSE(main.List.ContainsFormClass(QStringLiteral("TTestMdiForm")));
    EXPECT_EQ(bar.count(), 0) << "the bar is rebuilt";
    EXPECT_EQ(changes.last().at(0).toInt(), 2);
    EXPECT_GT(main.WindowMenuUpdates, menuUpdates) << "the Okno menu is refreshed";
}

// A window that closes itself (its own "Zavřít" button) takes its frame
// along: no empty frame stays in the area, and the bar loses the window.
TEST_F(MdiWindow, ClosingTheWindowItselfClosesItsFrame)
{
    TWindowBar bar;
    bar.SetFormList(&main.List);
    auto* form = CreateForm<TTestMdiForm>();
    // QPointer turns null when the frame is destroyed, which a raw pointer could not show.
    QPointer<QMdiSubWindow> frame = form->SubWindow();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(form->close());
    Flush();
    EXPECT_TRUE(frame.isNull()) << "the frame is freed with the window";
    EXPECT_TRUE(main.Area->subWindowList().isEmpty());
    EXPECT_EQ(bar.count(), 0);
}

TEST_F(MdiWindow, TheBarAndTheFrameFollowTheWindowsIconAndReuseItsImages)
{
    TWindowBar bar;
    bar.SetFormList(&main.List);
    auto* form = CreateForm<TTestMdiForm>();
    ASSERT_EQ(bar.count(), 1);
    // The count is taken after creation, so the window's first image is already in it.
    const int images = int(main.List.Images().size());
    auto icon = [](Qt::GlobalColor color) {
        QPixmap pixmap(16, 16);
        pixmap.fill(color);
        return QIcon(pixmap);
    };
    const QIcon red = icon(Qt::red), green = icon(Qt::green);
    QSignalSpy changes(&main.List, &TAllFormList::Changed);
    // Red and green each add an image on their first turn and find it again on their second: four
    // changes, two new images.
    for (const QIcon& shown : {red, green, red, green}) {
        form->setWindowIcon(shown);
        ASSERT_EQ(bar.count(), 1);
        // Copies of a QIcon share one cache key, so equal keys prove that the bar holds this icon
        // and not an older one.
        EXPECT_EQ(bar.item(0)->icon().cacheKey(), shown.cacheKey()) << "the bar shows the present icon";
        EXPECT_EQ(form->SubWindow()->windowIcon().cacheKey(), shown.cacheKey());
    }
    EXPECT_EQ(int(main.List.Images().size()), images + 2) << "an icon shown again takes its image again";
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes.last().at(0).toInt(), 3);
    FreeForm(form);
}

TEST_F(MdiWindow, PlainDeleteLeavesTheListWithoutWritingSettings)
{
    TWindowBar bar;
    bar.SetFormList(&main.List);
    auto* form = CreateForm<TTestMdiForm>();
    ASSERT_EQ(bar.count(), 1);
    // Deleting the frame takes the form with it at once, without a close and without FreeForm, so
    // the list is checked with no Flush between.
    delete form->SubWindow();
    EXPECT_EQ(bar.count(), 0);
    EXPECT_FALSE(main.List.Items(0).Shown);
    EXPECT_TRUE(ini.Text().isEmpty()) << "the derived class's settings cannot be written from a destructor";

    {
        TFormPtr<TTestMdiForm> owned(CreateForm<TTestMdiForm>());
    }
    // Opened only after the inner scope has ended, because the settings are written when TFormPtr
    // lets the window go.
    TExIniFile file(ini.FileName());
    EXPECT_TRUE(file.ValueExists(QStringLiteral("TestMdi"), QStringLiteral("W"))) << "TFormPtr frees with FreeForm";
}

TEST_F(MdiWindow, ReopenedWindowGetsANewShownEntry)
{
    TWindowBar bar;
    bar.SetFormList(&main.List);
    auto* first = CreateForm<TTestMdiForm>();
    FreeForm(first);
    Flush();
    auto* second = CreateForm<TTestMdiForm>();
    ASSERT_EQ(main.List.Count(), 2);
    EXPECT_FALSE(main.List.Items(0).Shown);
    EXPECT_TRUE(main.List.Items(1).Shown);
    EXPECT_EQ(bar.count(), 1);
    // Bar positions are not list positions: the second window is entry 1 in the list but item 0 in
    // the bar, since the closed one has no item.
    EXPECT_EQ(bar.ItemWindow(0), second);
    FreeForm(second);
}

TEST_F(MdiWindow, ShowingAgainKeepsOneItemWithTheNewCaption)
{
    TWindowBar bar;
    bar.SetFormList(&main.List);
    auto* form = CreateForm<TTestMdiForm>();
    form->SetCaptionText(QStringLiteral("Pokladna 2008"));
    EXPECT_EQ(form->BaseCaption(), QStringLiteral("Pokladna 2008"));
    // Hiding and showing again passes through the listing a second time; it must find the existing
    // entry instead of adding another.
    form->SubWindow()->hide();
    form->ShowAndActivate();
    ASSERT_EQ(main.List.Count(), 1);
    ASSERT_EQ(bar.count(), 1);
    EXPECT_EQ(bar.item(0)->text(), QStringLiteral("Pokladna 2008"));
    EXPECT_EQ(bar.item(0)->toolTip(), QStringLiteral("Pokladna 2008"));
    FreeForm(form);
}

TEST_F(MdiWindow, MaximisedStateRestoresTheNormalRectangleFirst)
{
    {
        // The values must be in the file before CreateForm, which reads them. WS 2 means
        // maximised, and L, T, W and H then describe the rectangle beneath that state.
        TExIniFile file(ini.FileName());
        for (const auto& [key, value] :
             {std::pair{"L", 20}, std::pair{"T", 30}, std::pair{"W", 350}, std::pair{"H", 250}, std::pair{"WS", 2}})
            file.WriteInteger(QStringLiteral("TestMdi"), QString::fromLatin1(key), value);
        file.UpdateFile();
    }
    auto* form = CreateForm<TTestMdiForm>();
    EXPECT_EQ(form->WindowStateCode(), 2);
    EXPECT_EQ(form->NormalRect(), QRect(20, 30, 350, 250));
    form->SubWindow()->showNormal();
    EXPECT_EQ(form->SubWindow()->geometry(), QRect(20, 30, 350, 250))
        << "un-maximising returns to the stored rectangle";
    FreeForm(form);
}

TEST_F(MdiWindow, SettingsRoundTripInClientCoordinates)
{
    auto* form = CreateForm<TTestMdiForm>();
    // Set before maximising, so this is the normal rectangle. The file must get these numbers and
    // not the maximised frame's.
    form->SetBounds(40, 50, 320, 240);
    form->SubWindow()->showMaximized();
    FreeForm(form);
    {
        TExIniFile file(ini.FileName());
        const QString s = QStringLiteral("TestMdi");
        // The default -9 differs from each expected value, so a missing key fails the check
        // instead of passing unnoticed.
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("WS"), -9), 2);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("L"), -9), 40);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("T"), -9), 50);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("W"), -9), 320);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("H"), -9), 240);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("MaxX"), -9), 0);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("MaxY"), -9), 0);
    }
    auto* again = CreateForm<TTestMdiForm>();
    EXPECT_EQ(again->WindowStateCode(), 2);
    EXPECT_EQ(again->NormalRect(), QRect(40, 50, 320, 240));
    FreeForm(again);
}

TEST_F(MdiWindow, FirstOpenIsCentredInTheClientArea)
{
    auto* form = CreateForm<TTestMdiForm>();
    // The viewport's size is the client area that child windows are placed in; the area itself may
    // be larger by its frame and scroll bars.
    const QSize client = main.Area->viewport()->size();
    EXPECT_EQ(form->Left(), (client.width() - form->Width()) / 2) << "the frame is centred";
    EXPECT_EQ(form->Top(), (client.height() - form->Height()) / 2);
    FreeForm(form);
}

TEST_F(MdiWindow, KeepOnScreenPullsTheWindowInside)
{
    auto* form = CreateForm<TTestMdiForm>();
    const QSize client = main.Area->viewport()->size();
    // In a client area 800 wide the window runs from 700 to 1000 and must be moved to end at 796.
    form->SetBounds(client.width() - 100, 10, 300, 200);
    form->KeepOnScreen();
    EXPECT_EQ(form->Left() + form->Width(), client.width() - 4) << "ends 4 pixels inside";
    // Too wide to fit at both sides, so the left edge wins and the right one stays outside.
    form->SetBounds(50, 10, client.width() + 100, 200);
    form->KeepOnScreen();
    EXPECT_EQ(form->Left(), 0) << "a window wider than the area stands at left 0";
    FreeForm(form);
}

TEST_F(MdiWindow, DefaultSizeCommandTogglesBetweenTheTwoSizes)
{
    auto* form = CreateForm<TTestMdiForm>();
    form->SetBounds(10, 10, 500, 400);
    EXPECT_FALSE(IsFormAtDefaultPlacement(form));
    form->RestoreDefaultSize();
    EXPECT_EQ(form->size(), QSize(300, 200));
    EXPECT_TRUE(IsFormAtDefaultPlacement(form));
    form->RestoreUserSize();
    // Compared on the frame, because SetBounds gave the frame 500x400; the check of the default
    // size above looks at the inner form.
    EXPECT_EQ(form->FormWindow()->size(), QSize(500, 400)) << "back to the size before the first press";
    FreeForm(form);
}

struct TPlacementCase {
    int l, t, w, h;
    bool within;
};

TEST_F(MdiWindow, WithinMainClientCases)
{
    auto* form = CreateForm<TTestMdiForm>();
    const QSize c = main.Area->viewport()->size();
    // With a client area of 800x600, {10, 10, 800, 100} ends at x 810 and fails, yet {0, 10, 850,
    // 100} ends at 850 and passes, because left 0 excuses the width as top 0 excuses the height. A
    // negative left fails even if the rest fits.
    const TPlacementCase cases[] = {
        {10, 10, 100, 100, true},
        {0, 0, c.width() + 50, c.height() + 50, true},  // top-left corner, whatever its size
        {0, 10, c.width() + 50, 100, true},             // left 0, bottom inside
        {10, 0, 100, c.height() + 50, true},            // top 0, right edge inside
        {10, 10, c.width(), 100, false},
        {10, 10, 100, c.height(), false},
        {-1, 10, 100, 100, false},
    };
    for (const auto& k : cases) {
        form->SetBounds(k.l, k.t, k.w, k.h);
        EXPECT_EQ(IsWithinMainClient(form), k.within) << k.l << "," << k.t << " " << k.w << "x" << k.h;
    }
    FreeForm(form);
}

TEST_F(MdiWindow, EscapeOnTheFrameClosesTheWindowNotTheMainWindow)
{
    auto* form = CreateForm<TTestMdiForm>();
    QApplication::setActiveWindow(&main.Window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.Window));
    // The focus goes to the frame itself, so Esc arrives there and not in a control of the form.
    form->SubWindow()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->SubWindow());
    QTest::keyClick(form->SubWindow(), Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(main.Area->subWindowList().isEmpty());
    EXPECT_TRUE(main.Window.isVisible());
}

TEST_F(MdiWindow, SystemMenuOpensTheColourDialog)
{
    auto* form = CreateForm<TTestMdiForm>();
    QAction* item = nullptr;
    // The item is found by its exact text, mnemonic sign included, so a changed caption fails the
    // assertion below.
    for (QAction* a : form->SubWindow()->systemMenu()->actions())
        if (a->text() == QStringLiteral("Z&měnit barvu ..."))
            item = a;
    ASSERT_NE(item, nullptr);
    // The runner stands in for the modal dialog, which would otherwise wait for a user; returning
    // true counts as OK. It must be set before the trigger and cleared after it, as it does not
    // belong to this form.
    SetColorDialogRunner([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(0x10, 0x20, 0x30));
        return true;
    });
    item->trigger();
    SetColorDialogRunner({});
    // The colour value keeps red in its lowest byte, so red 0x10, green 0x20 and blue 0x30 give
    // 0x302010.
    EXPECT_EQ(form->GetColorForm(), 0x00302010u);
    EXPECT_FALSE(form->UseRootColors()) << "the window keeps its own colour from now on";
    FreeForm(form);
}

TEST_F(MdiWindow, ActivationRefreshesTheMenus)
{
    auto* first = CreateForm<TTestMdiForm>();
    auto* second = CreateForm<TTestMdiOther>();
    const int before = main.AllMenuUpdates;
    // Whichever window is active after creation, activating the first and then the second makes at
    // least one real change.
    main.Area->setActiveSubWindow(first->SubWindow());
    main.Area->setActiveSubWindow(second->SubWindow());
    EXPECT_GT(main.AllMenuUpdates, before);
    FreeForm(first);
    FreeForm(second);
}

}  // namespace
}  // namespace pelorn::shell::test
