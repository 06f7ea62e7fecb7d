/*
 * Checks the dialog that asks for a value and an operation with which to change a field. A fixture
 * supplies one in-memory record, whose values the dialog shows at the start. The tests either set
 * up a dialog and read its operator list, or run AskFieldChangeValue with a queued answer and
 * compare the button result, the value and the operation. The operation is the index in the
 * operator list, so 0 stands for "=", 1 for "+" and 4 for "/".
 */
#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FStdCtrls.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "framework/QFAskZadaniHodnoty.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

namespace pelorn::shell::test {
namespace {

using dataset::TFieldType;

// One record with a field of every kind the dialog tells apart.
class FieldChange : public ::testing::Test {
protected:
    // The fields are defined before Open, and the record is filled between Append and Post. The
    // tests rely on these exact values as the dialog's starting content.
    void SetUp() override
    {
        EnsureApp();
        t.AddFieldDef(QStringLiteral("Platce"), TFieldType::ftBoolean);
        t.AddFieldDef(QStringLiteral("Nazev"), TFieldType::ftString, 10);
        t.AddFieldDef(QStringLiteral("Datum"), TFieldType::ftDate);
        t.AddFieldDef(QStringLiteral("Castka"), TFieldType::ftCurrency);
        t.AddFieldDef(QStringLiteral("Pocet"), TFieldType::ftInteger);
        t.Open();
        t.Append();
        t.FieldByName(QStringLiteral("Platce"))->SetAsBoolean(true);
        t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Žofie"));
        t.FieldByName(QStringLiteral("Datum"))->SetAsDate(QDate(2008, 3, 15));
        t.FieldByName(QStringLiteral("Castka"))->SetAsFloat(120.5);
        t.FieldByName(QStringLiteral("Pocet"))->SetAsInteger(3);
        t.Post();
    }
    // Returns a reference into the table, so it holds only as long as the fixture does.
    const dataset::TField& F(const char* name) { return *t.FieldByName(QString::fromLatin1(name)); }
    dataset::TMemTable t;
};

// Keeps the order of the list, since the position of an operator is what the caller gets back.
QStringList Operators(const TfmZadaniHodnoty& d)
{
    QStringList list;
    for (int i = 0; i < d.cmbOperace->count(); ++i)
        list << d.cmbOperace->itemText(i);
    return list;
}

// Text can be replaced or appended to, numbers allow all five operators, and a boolean or a date
// can only be replaced. With "=" as the single choice the operator box is disabled.
TEST_F(FieldChange, OperatorsFollowTheFieldType)
{
    const struct {
        const char* Field;
        QStringList Ops;
        bool OpsEnabled;
    } cases[] = {
        {"Platce", {QStringLiteral("=")}, false},
        {"Nazev", {QStringLiteral("="), QStringLiteral("+")}, true},
        {"Datum", {QStringLiteral("=")}, false},
        {"Castka",
         {QStringLiteral("="), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/")},
         true},
        {"Pocet",
         {QStringLiteral("="), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/")},
         true},
    };
    for (const auto& c : cases) {
        TfmZadaniHodnoty d;
        d.Setup(F(c.Field));
        EXPECT_EQ(Operators(d), c.Ops) << c.Field;
        EXPECT_EQ(d.cmbOperace->isEnabled(), c.OpsEnabled) << c.Field;
        EXPECT_EQ(d.cmbOperace->currentIndex(), 0) << c.Field;
    }
    // This dialog gets no Setup call: its title and button caption are there from construction.
    TfmZadaniHodnoty d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Zadání hodnoty údaje pro změnu"));
    EXPECT_EQ(d.btnCancel->text(), QStringLiteral("&Zrušit"));
}

TEST_F(FieldChange, BooleanFieldReturnsTheCheckState)
{
    QVariant value;
    // Starts at -1, which is no list index, so the 0 expected below shows that the call really
    // wrote it.
    int operation = -1;
    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<TfmZadaniHodnoty*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->chkHodnota->isChecked()) << "ticked with the current value";
        d->chkHodnota->setChecked(false);
        d->btnOK->click();
    });
    EXPECT_EQ(AskFieldChangeValue(nullptr, F("Platce"), value, operation), IDOK);
    EXPECT_EQ(value, QVariant(false));
    EXPECT_EQ(operation, 0);
}

// Zero is refused only when OK is pressed, and the dialog stays open for a correction. The same
// open dialog then accepts 2.5, so exactly one message is recorded.
TEST_F(FieldChange, DivisionByZeroIsRefusedAndTheDialogStays)
{
    TAnsweringBoxes boxes(IDOK);
    QVariant value;
    int operation = -1;
    bool stayed = false;
    WhenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfmZadaniHodnoty*>(w);
        ASSERT_NE(d, nullptr);
        d->cmbOperace->setCurrentIndex(4);
        d->edText->setText(QStringLiteral("0"));
        d->btnOK->click();
        stayed = d->isVisible();
        // Set as a number, so the test does not depend on how a decimal is written.
        d->edText->SetAsFloat(2.5);
        d->btnOK->click();
    });
    EXPECT_EQ(AskFieldChangeValue(nullptr, F("Castka"), value, operation), IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Nelze dělit číslem nula")});
    EXPECT_DOUBLE_EQ(value.toDouble(), 2.5);
    EXPECT_EQ(operation, 4);
}

// The edit does not calculate: "2*3" is reported as a wrong number, not taken as 6. Had OK closed
// the dialog, the result would be IDOK, so IDCANCEL also shows that it stayed open. After Cancel
// the value is invalid and the operation is 0, not the -1 passed in.
TEST_F(FieldChange, TextThatIsNoNumberIsRefused)
{
    TAnsweringBoxes boxes(IDOK);
    QVariant value;
    int operation = -1;
    WhenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfmZadaniHodnoty*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edText->text(), QStringLiteral("3"));
        d->edText->setText(QStringLiteral("2*3"));
        d->btnOK->click();
        d->btnCancel->click();
    });
    EXPECT_EQ(AskFieldChangeValue(nullptr, F("Pocet"), value, operation), IDCANCEL);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Chybné číslo: 2*3")});
    EXPECT_FALSE(value.isValid()) << "Cancel: Value empty";
    EXPECT_EQ(operation, 0);
}

TEST_F(FieldChange, TextAndDateValues)
{
    QVariant value;
    int operation = -1;
    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<TfmZadaniHodnoty*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edText->text(), QStringLiteral("Žofie"));
        // With "+" the call returns just the typed text, leading space included, and not "Žofie
        // s.r.o."; joining the two is left to the caller.
        d->cmbOperace->setCurrentIndex(1);
        d->edText->setText(QStringLiteral(" s.r.o."));
        d->btnOK->click();
    });
    EXPECT_EQ(AskFieldChangeValue(nullptr, F("Nazev"), value, operation), IDOK);
    EXPECT_EQ(value.toString(), QStringLiteral(" s.r.o."));
    EXPECT_EQ(operation, 1);

    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<TfmZadaniHodnoty*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edText->AsDate(), QDate(2008, 3, 15));
        // Day and month may be typed without leading zeros, and the day comes first: this is 1
        // April, not 4 January.
        d->edText->setText(QStringLiteral("1.4.2008"));
        d->btnOK->click();
    });
    EXPECT_EQ(AskFieldChangeValue(nullptr, F("Datum"), value, operation), IDOK);
    EXPECT_EQ(value.toDate(), QDate(2008, 4, 1));
}

}  // namespace
}  // namespace pelorn::shell::test
