/*
 * Types and clicks into edits, a check box and a spin edit in an active window and checks text,
 * focus and frame. The edit has two states that the tests keep crossing: framed on entry, when
 * keys move between controls or replace the whole content, and unframed once typing has begun.
 * Leaving the edit completes or formats the entry, and Escape goes back to the framed state. The
 * fixture's Czech locale decides the decimal comma and the grouping space in the expected texts.
 */
#include "foundation/forms/FStdCtrls.h"

#include "foundation/forms/FSpin.h"

#include "DataControlsSupport.h"
#include "FormsTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTest>

namespace pelorn {
namespace {

using test::Press;
using test::Type;

class StdCtrlsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        // The default locale is global to the process, which is why TearDown puts the C locale
        // back.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        form.resize(300, 200);
        // The order of creation is the tab order and the positions run downwards in the same
        // order, so Enter and the Down key both lead from `edit` to `last`.
        first = new TFEdit(&form);
        first->setGeometry(10, 10, 120, 22);
        edit = new TFEdit(&form);
        edit->setGeometry(10, 40, 120, 22);
        last = new TFEdit(&form);
        last->setGeometry(10, 70, 120, 22);
        box = new TFCheckBox(QStringLiteral("Plátce DPH"), &form);
        box->setGeometry(10, 100, 120, 22);
        // Keyboard focus works only in an active window, so this must follow the creation of the
        // controls and precede any key press.
        test::ShowActive(&form);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The application exists before the window member is made.
    bool m_appReady = (test::EnsureApp(), true);
    QWidget form;
    // The controls are children of `form` and are deleted with it.
    TFEdit* first = nullptr;
    TFEdit* edit = nullptr;
    TFEdit* last = nullptr;
    TFCheckBox* box = nullptr;
};

TEST_F(StdCtrlsFixture, FramedEditReplacesContentAndEnterMovesOn)
{
    edit->SetEditValueType(TEditValueType::evtFloat);
    EXPECT_EQ(edit->DisplayFormat(), QStringLiteral(",0.00"));
    edit->setText(QStringLiteral("1234,5"));
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(edit->Frame());
    // Entering selects the whole text, so the next typed character replaces 1234,5 and ends the
    // framed state.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1234,5"));
    Type(QStringLiteral("7"));
    EXPECT_FALSE(edit->Frame());
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), last);
    // The format applies once focus has left: 7 is shown as 7,00, while the text itself was just
    // 7.
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("7,00"));
    edit->setText(QStringLiteral("-1234,5"));
    // The grouping separator is a no-break space, so a plain space would not match.
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("-1\u00A0234,50"));
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red)) << "negative numbers in NegNumberColor";
}

TEST_F(StdCtrlsFixture, FloatEditRefusesAThirdDecimal)
{
    edit->SetEditValueType(TEditValueType::evtFloat);
    edit->setFocus();
    // The typed point turns into the Czech decimal comma, and the 5 is dropped because two
    // decimals are already there: 12.345 becomes 12,34.
    Type(QStringLiteral("12.345"));
    EXPECT_EQ(edit->text(), QStringLiteral("12,34"));
    EXPECT_DOUBLE_EQ(edit->AsFloat(), 12.34);
}

TEST_F(StdCtrlsFixture, LoneMinusShowsNoValue)
{
    edit->setText(QStringLiteral("-"));
    edit->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("---"));
    EXPECT_FALSE(edit->IsValidDate());
    EXPECT_FALSE(edit->IsValidInteger());
}

TEST_F(StdCtrlsFixture, SpaceFillsTheDefaultValue)
{
    edit->setText(QStringLiteral("x"));
    // The handler only sets the text; selecting it and dropping the frame is left to the edit, as
    // the checks below show.
    edit->OnDefaultValue = [this](QObject*) { edit->setText(QStringLiteral("1.1.2008")); };
    edit->setFocus();
    Press(Qt::Key_Space);
    EXPECT_EQ(edit->text(), QStringLiteral("1.1.2008"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1.1.2008"));
    EXPECT_FALSE(edit->Frame());
}

TEST_F(StdCtrlsFixture, DateEntryIsCompletedOnEnter)
{
    edit->SetEditValueType(TEditValueType::evtDate);
    edit->setFocus();
    // Day comes first, so 5.4.2008 is 5 April. Enter pads it to 05.04.2008 before the focus moves
    // on.
    Type(QStringLiteral("5.4.2008"));
    Press(Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("05.04.2008"));
    EXPECT_EQ(edit->AsDate(), QDate(2008, 4, 5));
    EXPECT_EQ(QApplication::focusWidget(), last);
}

TEST_F(StdCtrlsFixture, EscUndoesTheEditAndFramesAgain)
{
    edit->setText(QStringLiteral("původní"));
    edit->setFocus();
    Type(QStringLiteral("nový"));
    EXPECT_FALSE(edit->Frame());
    Press(Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("původní"));
    EXPECT_TRUE(edit->Frame());
}

TEST_F(StdCtrlsFixture, ArrowsMoveBetweenControlsWhileFramed)
{
    edit->setFocus();
    Press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), last);
    // Coming back frames `edit` again, so the next key still navigates instead of moving the text
    // cursor.
    Press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    Press(Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), first);
    Press(Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), box);
}

TEST_F(StdCtrlsFixture, CheckBoxLettersAndEsc)
{
    box->setChecked(true);
    // The state to restore is the one at entry, so the box is checked before it gets the focus.
    box->setFocus();
    Press(Qt::Key_N);
    EXPECT_FALSE(box->isChecked());
    Press(Qt::Key_Escape);
    EXPECT_TRUE(box->isChecked()) << "Esc restores the state on entry";
    // F clears the box just as N does, and A sets it.
    Press(Qt::Key_F);
    EXPECT_FALSE(box->isChecked());
    Press(Qt::Key_A);
    EXPECT_TRUE(box->isChecked());
}

TEST(FSpinEdit, ValueBoundsAndKeys)
{
    test::EnsureApp();
    QWidget form;
    auto* above = new QLineEdit(&form);
    above->setGeometry(10, 10, 100, 22);
    auto* spin = new TFSpinEdit(&form);
    spin->setGeometry(10, 40, 100, 22);
    test::ShowActive(&form);
    spin->SetValue(5);
    EXPECT_EQ(spin->Value(), 0) << "with MinValue = MaxValue = 0 the value is always 0";
    spin->SetMinValue(1);
    spin->SetMaxValue(99);
    spin->SetIncrement(5);
    spin->SetValue(10);
    QTest::mouseClick(spin->Button()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin->Value(), 15);
    QTest::mouseClick(spin->Button()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin->Value(), 10);
    // Values are clamped to the bounds, so 500 becomes 99; text that is no number reads as 1, the
    // lower bound.
    spin->SetValue(500);
    EXPECT_EQ(spin->Value(), 99);
    spin->setText(QStringLiteral("abc"));
    EXPECT_EQ(spin->Value(), 1);
    spin->setFocus();
    // Up moves the focus to the control above instead of stepping the value.
    Press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), above);
    EXPECT_EQ(spin->text(), QStringLiteral("abc")) << "the text stays as typed within the bounds";
    spin->SetEditorEnabled(false);
    spin->setText(QStringLiteral("3"));
    spin->setFocus();
    // With the cursor at the end and the editor enabled, the 4 would make 34; disabled, it is
    // ignored. The buttons still work: 3 + 5 = 8.
    spin->setCursorPosition(1);
    QTest::keyClicks(spin, QStringLiteral("4"));
    EXPECT_EQ(spin->text(), QStringLiteral("3"));
    QTest::mouseClick(spin->Button()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin->Value(), 8);
}

TEST(FSpinEdit, HeldButtonRepeats)
{
    test::EnsureApp();
    TFSpinEdit spin;
    spin.SetMinValue(0);
    spin.SetMaxValue(1000);
    spin.SetValue(0);
    spin.show();
    QTest::mousePress(spin.Button()->UpButton(), Qt::LeftButton);
    // Steps fall at about 400, 500 and 600 ms, plus one on release, which makes 4. The accepted
    // range of 3 to 6 leaves room for timer jitter.
    QTest::qWait(650);
    QTest::mouseRelease(spin.Button()->UpButton(), Qt::LeftButton);
    EXPECT_GE(spin.Value(), 3) << "one after 400 ms, then every 100 ms, and once on release";
    EXPECT_LE(spin.Value(), 6);
}

}  // namespace
}  // namespace pelorn
