/*
 * Exercises the data-bound edit, check box, label and radio group against a live table, using key
 * and mouse events. The panel binds three edits and a check box to one source, so a key handled by
 * one control shows in the table's state, in the focus and in the other controls. A typical test
 * focuses a control, sends keys and compares the field, the state and the stored value. Saves are
 * refused by a BeforePost that throws, and the message is read from the recorded boxes.
 */
#include "foundation/forms/FDBCtrls.h"

#include "foundation/FFieldsInfo.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FStdCtrls.h"

#include "DataControlsSupport.h"
#include "FormsTestSupport.h"

#include "platform/dataset/TField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>

namespace pelorn {
namespace {

using dataset::TDataSet;
using dataset::TDataSetState;
using test::Press;
using test::Type;

// A detail panel:  Nazev (10,10)   Castka (150,10)
//                  Mesto (10,40)   Aktivni (150,40)
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(320, 120);
        nazev = Edit("Nazev", 10, 10);
        castka = Edit("Castka", 150, 10);
        mesto = Edit("Mesto", 10, 40);
        aktivni = new TFDBCheckBox(&form);
        aktivni->setText(QStringLiteral("Aktivní"));
        aktivni->SetDataSource(&data.Source());
        aktivni->SetDataField(QStringLiteral("Aktivni"));
        aktivni->setGeometry(150, 40, 120, 22);
        // The chain runs Nazev, Mesto, Castka, Aktivni and differs from the order of creation, in
        // which Castka comes before Mesto. The tests on Enter, Home and End depend on its first
        // and last member.
        QWidget::setTabOrder(nazev, mesto);
        QWidget::setTabOrder(mesto, castka);
        QWidget::setTabOrder(castka, aktivni);
        test::ShowActive(&form);
    }
    TFDBEdit* Edit(const char* field, int x, int y)
    {
        auto* e = new TFDBEdit(&form);
        e->SetDataSource(&data.Source());
        e->SetDataField(QLatin1String(field));
        e->setGeometry(x, y, 120, 22);
        return e;
    }
    int Klic() { return data.Table().FieldByName(QStringLiteral("Klic"))->AsInteger(); }

    // Declared before the form and so destroyed after it: members go in reverse order, and the
    // child controls stay bound to this source until the form deletes them.
    test::TFirmyData data;
    test::TRecordingBoxes boxes;
    QWidget form;
    TFDBEdit *nazev = nullptr, *castka = nullptr, *mesto = nullptr;
    TFDBCheckBox* aktivni = nullptr;
};

TEST_F(PanelFixture, TypingReplacesTheFramedTextAndEnterMovesOn)
{
    nazev->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(nazev->Frame());
    EXPECT_EQ(nazev->text(), QStringLiteral("Firma 1"));
    // Entered by Tab, the edit is framed, and the first letter replaces the whole text instead of
    // being added to it: "Firma 1" becomes "a", not "Firma 1a".
    Type(QStringLiteral("a"));
    EXPECT_FALSE(nazev->Frame());
    EXPECT_EQ(nazev->text(), QStringLiteral("a"));
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
    // Enter only writes the text into the record buffer and moves the focus. The file is read
    // after F9, since that key does the post.
    Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), mesto);
    EXPECT_TRUE(mesto->Frame());
    EXPECT_EQ(data.Table().FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("a"));
    Press(Qt::Key_F9);
    EXPECT_EQ(data.Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("a"));
}

TEST_F(PanelFixture, FramedArrowsAndHomeEndMoveTheFocus)
{
    nazev->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), mesto);
    Press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), nazev);
    Press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), mesto);
    // End skips Castka and goes straight from Mesto to the last control of the chain; Home goes
    // back to the first.
    Press(Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), aktivni);
    Press(Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), nazev);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), nazev);
    EXPECT_FALSE(nazev->Frame()) << "Shift+Right starts editing";
}

TEST_F(PanelFixture, EnterOnTheLastControlMovesToTheNextRecord)
{
    castka->setFocus(Qt::TabFocusReason);
    aktivni->setFocus(Qt::TabFocusReason);
    // There is no control after this one, so the table steps to row 2 and the focus starts again
    // at the head of the chain.
    Press(Qt::Key_Return);
    EXPECT_EQ(Klic(), 2);
    EXPECT_EQ(QApplication::focusWidget(), nazev);
    EXPECT_EQ(nazev->text(), QStringLiteral("Firma 2"));
}

TEST_F(PanelFixture, RecordKeysOfTheFramedEdit)
{
    nazev->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Klic(), 2) << "Ctrl+End moves one record, not to the last";
    Press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Klic(), 5);
    // Without Ctrl the page key moves a single record, here from 5 to 4.
    Press(Qt::Key_PageUp);
    EXPECT_EQ(Klic(), 4);
}

TEST_F(PanelFixture, SpaceClearsAndFillsTheDefaultValue)
{
    // The edit passes its bound field to this handler on Space. What the handler writes is shown
    // fully selected, so the next letter typed replaces it.
    nazev->OnDefaultDBValue = [](QObject*, TDataSet*, dataset::TField* f) {
        f->SetAsString(QStringLiteral("Výchozí"));
    };
    nazev->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Space);
    EXPECT_EQ(nazev->text(), QStringLiteral("Výchozí"));
    EXPECT_EQ(nazev->selectedText(), QStringLiteral("Výchozí"));
    EXPECT_EQ(data.Table().FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Výchozí"));
}

TEST_F(PanelFixture, RefusedSaveFromAnEditIsShownAndTheRecordStaysInEdit)
{
    // Throwing before the post makes every save fail, so the same outcome can be checked for F9
    // and then for Ctrl+Enter.
    data.Table().BeforePost = [](TDataSet&) { throw dataset::EDatabaseError(QStringLiteral("Firma už existuje")); };
    nazev->setFocus(Qt::TabFocusReason);
    Type(QStringLiteral("Nová"));
    Press(Qt::Key_F9);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Firma už existuje")});
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
    Press(Qt::Key_Escape);  // frame on again
    boxes.Texts.clear();
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Firma už existuje")});
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
    EXPECT_EQ(nazev->text(), QStringLiteral("Nová"));
    EXPECT_EQ(data.Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("Firma 1"));
}

TEST_F(PanelFixture, CheckBoxEscAfterAClickRestoresTheEntryStateOnly)
{
    aktivni->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(aktivni->isChecked());
    QTest::mouseClick(aktivni, Qt::LeftButton);
    EXPECT_FALSE(aktivni->isChecked());
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
    Press(Qt::Key_Escape);
    EXPECT_TRUE(aktivni->isChecked());
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit) << "the record is not cancelled";
    // N changes the value without a click, so the Escapes that follow lead back to browsing
    // instead of only resetting the box.
    Press(Qt::Key_N);
    EXPECT_FALSE(data.Table().FieldByName(QStringLiteral("Aktivni"))->AsBoolean());
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse) << "without a click Esc cancels the record";
}

// A box its window disabled stays disabled while the records move, are
// edited and stored; only a box without a field is disabled by the box
// itself, and that box comes back enabled with its field.
TEST_F(PanelFixture, CheckBoxKeepsTheEnablingItsWindowSet)
{
    aktivni->setEnabled(false);
    data.Table().Next();
    EXPECT_FALSE(aktivni->isEnabled()) << "another record";
    data.Table().Edit();
    // The edit goes through another field, so the box meets the change of state and the post
    // without its own value being touched.
    data.Table().FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Beta"));
    data.Table().Post();
    EXPECT_FALSE(aktivni->isEnabled()) << "the record stored";
    aktivni->setEnabled(true);
    aktivni->SetDataField(QString());
    EXPECT_FALSE(aktivni->isEnabled()) << "no field";
    aktivni->SetDataField(QStringLiteral("Aktivni"));
    EXPECT_TRUE(aktivni->isEnabled()) << "the field again";
    data.Table().Prior();
    EXPECT_TRUE(aktivni->isEnabled());
}

TEST_F(PanelFixture, LabelShowsTheFlagsOfItsField)
{
    TFFieldsInfo info;
    info.SetDataSource(&data.Source());
    auto* label = new TFLabel(QStringLiteral("&Název:"), &form);
    label->SetFocusControl(nazev);
    label->SetFieldsInfo(&info);
    EXPECT_EQ(label->ImageIndex(), -1);
    info.SetTabelator(QStringLiteral("Nazev"), true);
    info.SetDuplikace(QStringLiteral("Nazev"), true);
    // Both flags together give image 2, the duplication flag alone gives 1, and no flag gives -1,
    // which stands for no image.
    EXPECT_EQ(label->ImageIndex(), 2);
    info.SetTabelator(QStringLiteral("Nazev"), false);
    EXPECT_EQ(label->ImageIndex(), 1);
    info.SetDuplikace(QStringLiteral("Nazev"), false);
    EXPECT_EQ(label->ImageIndex(), -1);
    // The field information is a local and dies before the form, so the label has to let go of it
    // here.
    label->SetFieldsInfo(nullptr);
}

TEST(FDBRadioGroup, ChoosesTheFieldValueAndPagesTheGrid)
{
    // Forty rows are more than a grid 200 pixels high can show, which gives the page key somewhere
    // to go.
    test::TFirmyData data(40);
    QWidget form;
    form.resize(400, 300);
    auto* grid = new TFDBGrid(&form);
    grid->setGeometry(0, 0, 400, 200);
    grid->SetDataSource(&data.Source());
    auto* group = new TFDBRadioGroup(&form);
    group->setGeometry(0, 200, 200, 100);
    group->SetDataSource(&data.Source());
    group->SetDataField(QStringLiteral("Mesto"));
    group->SetItems({QStringLiteral("Praha"), QStringLiteral("Brno")});
    test::ShowActive(&form);
    // Row 1 holds "Mesto 1", which is not among the items, so no button is chosen.
    EXPECT_EQ(group->ItemIndex(), -1);
    group->Button(1)->click();
    EXPECT_EQ(data.Table().FieldByName(QStringLiteral("Mesto"))->AsString(), QStringLiteral("Brno"));
    ReportedCall([&] { data.Table().Post(); });
    group->setFocus(Qt::TabFocusReason);
    // The group hands the focus to its chosen button. Page and arrow keys pressed there move the
    // grid's record and leave the choice alone.
    EXPECT_EQ(QApplication::focusWidget(), group->Button(1));
    Press(Qt::Key_PageDown);
    EXPECT_GT(data.Table().FieldByName(QStringLiteral("Klic"))->AsInteger(), 2) << "the grid pages";
    // How far a page reaches depends on the row height, so the next step is measured from wherever
    // the page key ended.
    const int klic = data.Table().FieldByName(QStringLiteral("Klic"))->AsInteger();
    Press(Qt::Key_Down);
    EXPECT_EQ(data.Table().FieldByName(QStringLiteral("Klic"))->AsInteger(), klic + 1);
}

}  // namespace
}  // namespace pelorn
