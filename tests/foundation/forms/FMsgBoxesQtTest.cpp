/*
 * Shows real message boxes through the installed handler and checks their look and the Win32-style
 * result code. A box blocks its caller until it is answered, so ShowAndAnswer first registers a
 * callback, then shows the box; the callback runs in the box's own event loop, copies what it sees
 * into a TSeenBox and presses a button or Escape. The fixture installs the window services before
 * each test and clears the handlers afterwards. The last tests bypass showing: one inspects boxes
 * that are only built, the other the wait cursor.
 */
#include "foundation/forms/FMsgBoxesQt.h"

#include "foundation/forms/FormsTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace pelorn {
namespace {

using test::EnsureApp;
using test::WhenModalShown;

// What the shown box looked like.
struct TSeenBox {
    // Captions are stored as Qt reports them, with the & of the mnemonic included.
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
    QString DefaultButton;
};

// Shows a box through the installed handler; the test's Act sees it and
// clicks the button with caption Click (Escape when empty).
int ShowAndAnswer(const std::function<int()>& show, const QString& click, TSeenBox& seen)
{
    // This has to come before show(), which does not return until the box closes. Capturing `seen`
    // by reference works because the caller's object outlives that blocking call.
    WhenModalShown<QMessageBox>([&seen, click](QMessageBox* box) {
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen.Buttons << button->text();
        // A box without a default button is recorded as an empty caption.
        seen.DefaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        if (click.isEmpty()) {
            // Escape goes through the box's own key handling, so the result shows which button the
            // box treats as its escape button.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            return;
        }
        // The caption must match exactly, so "&Ano" and not "Ano". If nothing matches, no button
        // is pressed and the box stays open, which keeps show() waiting.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == click)
                button->click();
    });
    return show();
}

class QtMessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        // Boxes called with an empty caption take this name as their title, so it is set to a
        // known value here.
        QApplication::setApplicationName(QStringLiteral("Pelorn 2008"));
        InstallWindowMessageServices();
    }
    void TearDown() override
    {
        // Handler and cursor hook outlive the fixture object; resetting them keeps one test's
        // services from leaking into the next.
        SetMsgBoxHandler(nullptr);
        SetScreenCursor(nullptr);
    }
};

TEST_F(QtMessageBoxes, ErrorBoxWithApplicationTitle)
{
    TSeenBox seen;
    // The empty caption is the point of this call: the title must fall back to the application
    // name.
    const int result = ShowAndAnswer([] { return MsgBoxError(QString(), QStringLiteral("Soubor nelze otevřít.")); },
                                     QStringLiteral("OK"), seen);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(seen.Title, QStringLiteral("Pelorn 2008"));
    EXPECT_EQ(seen.Text, QStringLiteral("Soubor nelze otevřít."));
    EXPECT_EQ(seen.Icon, QMessageBox::Critical);
    EXPECT_EQ(seen.Buttons, QStringList{QStringLiteral("OK")});
}

TEST_F(QtMessageBoxes, ButtonsDefaultsAndAnswers)
{
    // One row per kind of box: how to show it, what it must look like, what to press and the code
    // that must come back. An empty `click` means Escape.
    struct TCase {
        const char* name;
        std::function<int()> show;
        QMessageBox::Icon icon;
        QStringList buttons;
        QString defaultButton;
        QString click;
        int result;
    };
    const QString ano = QStringLiteral("&Ano");
    const QString ne = QStringLiteral("&Ne");
    const QString storno = QStringLiteral("Storno");
    const TCase cases[] = {
        {"question yes/no/cancel, second default, cancel",
         [] {
             // Button flags are added up. MB_DEFBUTTON2 moves the default to the second of yes, no
             // and cancel, so "&Ne" is expected as default although "Storno" is clicked.
             return MsgBoxQuestion(QStringLiteral("Uložit"), QStringLiteral("Uložit změny?"),
                                   MB_YESNOCANCEL + MB_DEFBUTTON2);
         },
         QMessageBox::Question,
         {ano, ne, storno},
         ne,
         storno,
         IDCANCEL},
        {"warning ok/cancel, escape is cancel",
         [] { return MsgBoxWarning(QStringLiteral("Pozor"), QStringLiteral("Období je uzavřeno."), MB_OKCANCEL); },
         QMessageBox::Warning,
         {QStringLiteral("OK"), storno},
         QStringLiteral("OK"),
         QString(),
         IDCANCEL},
        {"information ok, escape is ok",
         [] { return MsgBoxInfo(QStringLiteral("Záloha"), QStringLiteral("Záloha byla vytvořena."), MB_OK); },
         QMessageBox::Information,
         {QStringLiteral("OK")},
         QStringLiteral("OK"),
         QString(),
         IDOK},
        {"save despite warnings, no",
         [] { return AskSaveDespiteWarnings(QStringLiteral("Faktura"), {QStringLiteral("Chybí IČ.")}); },
         QMessageBox::Warning,
         {ano, ne},
         ano,
         ne,
         IDNO},
        {"abort/retry/ignore, retry",
         [] {
             // Without an MB_DEFBUTTON flag the first button, here abort, is the default; clicking
             // the second must give IDRETRY.
             return MsgBoxError(QStringLiteral("Tisk"), QStringLiteral("Tiskárna neodpovídá."), MB_ABORTRETRYIGNORE);
         },
         QMessageBox::Critical,
         {QStringLiteral("&Přerušit"), QStringLiteral("&Opakovat"), QStringLiteral("&Ignorovat")},
         QStringLiteral("&Přerušit"),
         QStringLiteral("&Opakovat"),
         IDRETRY},
    };
    // A box appears only when its row is reached, since the rows hold functions and not results.
    for (const TCase& c : cases) {
        TSeenBox seen;
        EXPECT_EQ(ShowAndAnswer(c.show, c.click, seen), c.result) << c.name;
        EXPECT_EQ(seen.Icon, c.icon) << c.name;
        // The desktop decides the order of the buttons; the set is the one asked for.
        QStringList shown = seen.Buttons;
        // Sorting both lists compares them as sets and still notices a missing, extra or
        // duplicated button.
        QStringList expected = c.buttons;
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected) << c.name;
        EXPECT_EQ(seen.DefaultButton, c.defaultButton) << c.name;
    }
}

TEST_F(QtMessageBoxes, SaveDespiteWarningsText)
{
    TSeenBox seen;
    ShowAndAnswer(
        [] {
            return AskSaveDespiteWarnings(QStringLiteral("Pokladna"),
                                          {QStringLiteral("Datum je mimo období."), QStringLiteral("Chybí text.")});
        },
        QStringLiteral("&Ano"), seen);
    EXPECT_EQ(seen.Title, QStringLiteral("Pokladna"));
    // Each warning is followed by \r\n, then come a lone \n and the question. The two spaces
    // before "přesto" belong to the expected text.
    EXPECT_EQ(seen.Text, QStringLiteral("Datum je mimo období.\r\nChybí text.\r\n\nChcete záznam  přesto uložit?"));
}

TEST_F(QtMessageBoxes, BoxBuiltForAnIconSumThatIsNoIconHasNone)
{
    // CreateBox builds the box without showing it, so no callback is needed; the test takes
    // ownership of the result.
    std::unique_ptr<QMessageBox> box(
        TQMessageBoxHandler::CreateBox(QStringLiteral("K"), QStringLiteral("T"), MB_ICONWARNING + MB_ICONERROR));
    EXPECT_EQ(box->icon(), QMessageBox::Information);  // 48 + 16 is the information value
    // 96 is none of the icon values 16, 32, 48 and 64, so the box must have no icon.
    std::unique_ptr<QMessageBox> none(TQMessageBoxHandler::CreateBox(QStringLiteral("K"), QStringLiteral("T"), 96));
    EXPECT_EQ(none->icon(), QMessageBox::NoIcon);
}

TEST_F(QtMessageBoxes, WaitCursorIsTheOverrideCursor)
{
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    BeginWaitCursor();
    // Wait cursors nest: after two begins the first end must leave the cursor in place, and only
    // the second removes it.
    BeginWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace pelorn
