/*
 * Sends synthetic key presses and status tips to a real main window and reads the results back
 * from the panels of its status bar. The fixture swaps the bar's lock-key query for a lambda over
 * `keys`, so a test sets that state, triggers a refresh and compares texts, while `queries` counts
 * how often the bar asked. Hints start at the central button, and a test that expects one to
 * appear has to call SetShowAppHint(true) first.
 */
#include "foundation/forms/FMainStatusBar.h"

#include "foundation/forms/FormsTestSupport.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusTipEvent>

namespace pelorn {
namespace {

using test::EnsureApp;

class MainStatusBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        owner = std::make_unique<QMainWindow>();
        owner->resize(800, 600);
        bar = new TFMainStatusBar(owner.get());
        // Answering from the fixture keeps the results independent of the lock keys on the machine
        // that runs the tests.
        bar->LockKeyState = [this] {
            ++queries;
            return keys;
        };
        owner->setStatusBar(bar);
        button = new QPushButton(QStringLiteral("Uložit"), owner.get());
        owner->setCentralWidget(button);
    }

    void PressOnOwner(Qt::Key key)
    {
        // sendEvent delivers before it returns, so the event can live on the stack and the panels
        // can be checked right after the call.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(owner.get(), &press);
    }

    void Hint(const QString& text)
    {
        // Qt passes an unhandled status tip up the parent chain, so a tip sent to the button
        // reaches the window as it would when the mouse hovers there.
        QStatusTipEvent tip(text);
        QApplication::sendEvent(button, &tip);
    }

    std::unique_ptr<QMainWindow> owner;
    TFMainStatusBar* bar = nullptr;  // owned by the window
    QPushButton* button = nullptr;   // owned by the window
    TLockKeyState keys;
    int queries = 0;
};

TEST_F(MainStatusBar, FivePanelsWithTheirWidths)
{
    ASSERT_EQ(bar->PanelCount(), 5);
    // Together the widths fill the 800 pixels the fixture gives the window: 600 + 3 * 35 + 95.
    // Equal minimum and maximum make each panel fixed.
    const int widths[] = {600, 35, 35, 35, 95};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bar->Panel(i)->minimumWidth(), widths[i]) << i;
        EXPECT_EQ(bar->Panel(i)->maximumWidth(), widths[i]) << i;
    }
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(bar->Panel(i)->alignment(), Qt::AlignCenter) << i;
    EXPECT_TRUE(bar->ShowAppHint());
    EXPECT_TRUE(bar->ShowKeyStatus());
}

TEST_F(MainStatusBar, LockKeysShowWhileOnAndNotAfterSwitchedOff)
{
    keys.Caps = true;
    keys.Num = true;
    PressOnOwner(Qt::Key_CapsLock);
    EXPECT_EQ(bar->Panel(1)->text(), QStringLiteral("CAPS"));
    EXPECT_EQ(bar->Panel(2)->text(), QString());
    EXPECT_EQ(bar->Panel(3)->text(), QStringLiteral("NUM"));

    // Caps is now off and scroll lock on, yet panel 1 keeps the old CAPS until a lock key is
    // pressed.
    keys = TLockKeyState{false, true, false};
    PressOnOwner(Qt::Key_A);  // other keys do not refresh
    EXPECT_EQ(bar->Panel(1)->text(), QStringLiteral("CAPS"));
    PressOnOwner(Qt::Key_ScrollLock);
    EXPECT_EQ(bar->Panel(1)->text(), QString());
    EXPECT_EQ(bar->Panel(2)->text(), QStringLiteral("SCRL"));

    bar->SetShowKeyStatus(false);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(bar->Panel(i)->text(), QString()) << i;
    // While key status is off the bar must not even ask for the state, neither on a lock key nor
    // on an explicit Refresh, so the count stays put.
    const int before = queries;
    keys.Caps = true;
    PressOnOwner(Qt::Key_CapsLock);
    bar->Refresh();
    EXPECT_EQ(bar->Panel(1)->text(), QString());
    EXPECT_EQ(queries, before);
}

TEST_F(MainStatusBar, HintShownOnOneLineOnlyWhileSwitchedOn)
{
    Hint(QStringLiteral("Uloží záznam"));
    EXPECT_EQ(bar->Panel(0)->text(), QString());  // on since creation, but not yet installed

    bar->SetShowAppHint(true);
    // The \r\n inside the hint has to come out as a single space.
    Hint(QStringLiteral("Uloží záznam\r\ndo deníku"));
    EXPECT_EQ(bar->Panel(0)->text(), QStringLiteral("Uloží záznam do deníku"));

    // Switching off freezes the panel: the last hint stays and the next one is ignored.
    bar->SetShowAppHint(false);
    Hint(QStringLiteral("Jiná nápověda"));
    EXPECT_EQ(bar->Panel(0)->text(), QStringLiteral("Uloží záznam do deníku"));

    bar->SetShowAppHint(true);
    // Switching on twice in a row must still let hints through.
    bar->SetShowAppHint(true);
    Hint(QStringLiteral("Smaže záznam"));
    EXPECT_EQ(bar->Panel(0)->text(), QStringLiteral("Smaže záznam"));
}

TEST_F(MainStatusBar, ShownOffscreenWithItsTexts)
{
    keys.Caps = true;
    bar->Refresh();
    bar->SetShowAppHint(true);
    owner->show();
    QApplication::processEvents();
    Hint(QStringLiteral("Otevře pokladní knihu"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->Panel(0)->isVisible());
    EXPECT_EQ(bar->Panel(0)->text(), QStringLiteral("Otevře pokladní knihu"));
    EXPECT_EQ(bar->Panel(1)->text(), QStringLiteral("CAPS"));
    owner->hide();
}

}  // namespace
}  // namespace pelorn
