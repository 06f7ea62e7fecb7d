// The colour dialogs of a window, of a data window and of the messages
// window, and the about box.

#include "CompanyFormsTestSupport.h"

#include "company/forms/QFAbout.h"
#include "company/forms/QFBarvy.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pelorn::company::test {
namespace {

using shell::TColor;
using shell::test::TTestForm;

// The colour dialog answers with Colour.
void AnswerColour(const QColor& colour)
{
    // The colour is captured by value because the runner is called later, when a colour button is
    // clicked. It stays in force for further clicks until another runner is set.
    shell::SetColorDialogRunner([colour](QColorDialog& dialog) {
        dialog.setCurrentColor(colour);
        return true;
    });
}

class FormColours : public ::testing::Test {
protected:
    // The runner is set outside the fixture and would otherwise answer in later tests. The
    // destructor also runs when an assertion ends a test early.
    ~FormColours() override { shell::SetColorDialogRunner({}); }
    shell::test::TTestIni m_ini;
    shell::test::TLoggedOnUser m_user;
    shell::test::TFakeMain m_main;
};

TEST_F(FormColours, OwnColourAndBackToTheProgramsColoursReachWindowAndSettings)
{
    shell::TFormPtr<TTestForm> form(shell::CreateForm<TTestForm>());
    // The rest of the test starts from a window that follows the main window's colour, so it stops
    // here if that does not hold.
    ASSERT_TRUE(form->UseRootColors());
    EXPECT_EQ(form->GetColorForm(), m_main.RootColor);
    {
        TfmBarvy dialog(form.get());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Barva formuláře"));
        EXPECT_TRUE(dialog.cbRootColors->isChecked());
        EXPECT_FALSE(dialog.btColorForm->isEnabled());
        // Own colours can be chosen only once the root colours are switched off, so the box is
        // cleared before the button is clicked.
        dialog.cbRootColors->setChecked(false);
        EXPECT_TRUE(dialog.btColorForm->isEnabled());
        AnswerColour(QColor(0x11, 0x22, 0x33));
        dialog.btColorForm->click();
        // TColor keeps red in the lowest byte: red 0x11, green 0x22 and blue 0x33 give 0x332211.
        EXPECT_EQ(dialog.ColorForm(), TColor(0x332211u));
        dialog.btOK->click();
    }
    EXPECT_FALSE(form->UseRootColors());
    EXPECT_EQ(form->GetColorForm(), TColor(0x332211u));
    EXPECT_TRUE(m_ini.Text().contains(QStringLiteral("RootColors=0")));
    // The number is formatted in decimal, so the text looked for is "clForm=3351057".
    EXPECT_TRUE(m_ini.Text().contains(QStringLiteral("clForm=%1").arg(0x332211)));
    {
        // A new dialog on the same window must start from the stored choice, here own colours.
        TfmBarvy dialog(form.get());
        EXPECT_FALSE(dialog.cbRootColors->isChecked());
        dialog.cbRootColors->setChecked(true);
        dialog.btOK->click();
    }
    EXPECT_TRUE(form->UseRootColors());
    EXPECT_EQ(form->GetColorForm(), m_main.RootColor);
    EXPECT_TRUE(m_ini.Text().contains(QStringLiteral("RootColors=1")));
    {
        // Cancelling after a change must leave the window on the root colours.
        TfmBarvy dialog(form.get());
        dialog.cbRootColors->setChecked(false);
        dialog.btStorno->click();
    }
    EXPECT_TRUE(form->UseRootColors());
}

TEST_F(FormColours, DataColoursGoThroughTheWindowsSetters)
{
    shell::TFormPtr<TTestForm> form(shell::CreateForm<TTestForm>());
    TfmBarvyDb dialog(form.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Barvy formuláře"));
    EXPECT_FALSE(dialog.btColorGrid->isEnabled());
    dialog.cbRootColors->setChecked(false);
    ASSERT_TRUE(dialog.btColorGrid->isEnabled());
    AnswerColour(QColor(0x01, 0x02, 0x03));
    dialog.btColorGrid->click();
    // Replaces the first answer, so the grid and the selection get different colours and a mix-up
    // of the two would show.
    AnswerColour(QColor(0x04, 0x05, 0x06));
    dialog.btColorSel->click();
    dialog.cbHighlight->setChecked(true);
    dialog.btOK->click();
    EXPECT_EQ(form->ColorGrid(), TColor(0x030201u));
    EXPECT_EQ(form->ColorSel(), TColor(0x060504u));
    EXPECT_TRUE(form->HighlightCurrentRow());
    EXPECT_FALSE(form->UseRootColors());
}

TEST_F(FormColours, MessageColoursAreHandedBackOnlyOnOk)
{
    TMessageColors current;
    current.ErrorColor = 0x0000FFu;
    current.WarningColor = 0x00FFFFu;
    current.TipColor = 0x008000u;
    current.InvalidColor = 0x808080u;
    int applied = 0;
    TMessageColors got;
    // Counts the calls as well as keeping the colours, so that a cancelled dialog can be told from
    // one handing back the same values.
    auto apply = [&](const TMessageColors& colours) {
        ++applied;
        got = colours;
    };
    AnswerColour(QColor(0x10, 0x20, 0x30));
    // Must be armed before ChangeMessageColors, which returns only after the dialog is closed. The
    // timer polls every 5 ms until a TfmBarvyMsg is the active modal widget, then clicks its
    // buttons from within the dialog's own event loop.
    WhenModal<TfmBarvyMsg>([](TfmBarvyMsg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Změnit barvy"));
        EXPECT_EQ(dialog->parent(), nullptr);
        dialog->btWarningColor->click();
        dialog->btOK->click();
    });
    EXPECT_TRUE(ChangeMessageColors(current, apply));
    ASSERT_EQ(applied, 1);
    // Only the warning colour was clicked, so the other three must come back as they were passed
    // in.
    EXPECT_EQ(got.ErrorColor, current.ErrorColor);
    EXPECT_EQ(got.WarningColor, TColor(0x302010u));
    EXPECT_EQ(got.TipColor, current.TipColor);
    EXPECT_EQ(got.InvalidColor, current.InvalidColor);

    // The colour runner is still set, so the error colour does change inside the dialog before it
    // is cancelled. The count staying at 1 shows that the change was dropped.
    WhenModal<TfmBarvyMsg>([](TfmBarvyMsg* dialog) {
        dialog->btErrorColor->click();
        dialog->btStorno->click();
    });
    EXPECT_FALSE(ChangeMessageColors(current, apply));
    EXPECT_EQ(applied, 1);
}

// The support link depends on the command "miHotline" being registered. The first box is opened
// without it and has the link disabled, the second is created after the registration and has it
// enabled.
TEST(AboutBox, NamesTheProductAndMailsSupportWhenTheCommandExists)
{
    shell::test::EnsureApp();
    {
        TfmAbout about;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("O aplikaci"));
        EXPECT_EQ(about.laProdukt->text(), QStringLiteral("Pelorn 2008 - ekonomický software"));
        EXPECT_EQ(about.laVyrobce->text(), QStringLiteral("Trelvik software s.r.o."));
        EXPECT_FALSE(about.laEmail->isEnabled());
        EXPECT_FALSE(about.MailToSupport());
    }
    int mailed = 0;
    shell::RegisterMainCommand(QStringLiteral("miHotline"), [&] { ++mailed; });
    {
        TfmAbout about;
        EXPECT_TRUE(about.laEmail->isEnabled());
        // Emits the label's signal directly in place of a mouse click; the handler must run
        // exactly once.
        emit about.laEmail->linkActivated(QStringLiteral("mail"));
        EXPECT_EQ(mailed, 1);
    }
    // The registered handler holds a reference to the local counter, so it is replaced by an empty
    // one before the counter goes out of scope.
    shell::RegisterMainCommand(QStringLiteral("miHotline"), {});
}

}  // namespace
}  // namespace pelorn::company::test
