/*
 * Checks when a list of errors and warnings refuses a post, and where the focus goes once the user
 * has picked a line. A fake list view stands in for the message list: a test sets its answer,
 * calls ShowDiscrepanciesMdi and reads back what was shown or focused. The view is registered
 * globally, so the previous one has to be put back at the end. In a grid data window the focus
 * goes to an editor, a grid column or the first control; in another window, or without one, it is
 * left to the view's FocusField. The last test covers the column lookup by field name.
 */
#include "framework/QFDiscrepancies.h"

#include "FrameworkTestSupport.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "framework/QFAbsDb.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Returns the prepared answer at once instead of opening a window, and records the calls. An
// answer holds whether OK was chosen, the index within its own list, and whether that list is the
// warnings.
class TFakeListView : public data::TErrorWarningListView {
public:
    bool ReportWarnings() const override { return reportWarnings; }
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors,
                                   const QStringList& warnings) override
    {
        ++shown;
        lastTitle = title;
        lastWarnings = warnings;
        (void)errors;
        return answer;
    }
    void FocusField(dataset::TField* field) override { focused = field; }
    bool reportWarnings = true;
    data::TErrorWarningAnswer answer;
    int shown = 0;
    QString lastTitle;
    QStringList lastWarnings;
    dataset::TField* focused = nullptr;
};

// A grid data window over a memory table of three fields: Kod and Nazev
// have detail editors (a plain line edit first in tab order, then the
// editor of Nazev), Poznamka only a grid column.
class DiscrepanciesInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        // The fake is a member of the fixture, so TearDown must unregister it before it is
        // destroyed.
        previous = data::SetErrorWarningListView(&view);
        table.AddFieldDef(u"Kod"_s, dataset::TFieldType::ftString, 4);
        table.AddFieldDef(u"Nazev"_s, dataset::TFieldType::ftString, 30);
        table.AddFieldDef(u"Poznamka"_s, dataset::TFieldType::ftString, 30);
        table.Open();
        table.Append();
        table.FieldByName(u"Kod"_s)->SetValue(u"0100"_s);
        table.Post();
        source.SetDataSet(&table);

        form = std::make_unique<TfmAbsDb>();
        first = new QLineEdit(form->DetailPanel());
        first->setObjectName(u"edFirst"_s);
        nazev = new TFDBEdit(form->DetailPanel());
        nazev->SetDataSource(&source);
        nazev->SetDataField(u"Nazev"_s);
        nazev->move(0, 30);
        // The order matters for the last fallback: with no editor and no visible grid column to go
        // to, the first control in tab order is expected, which has to be the plain line edit and
        // not the editor of Nazev.
        QWidget::setTabOrder(first, nazev);
        // The scroll box around the detail panel would otherwise be the
        // first control in tab order.
        form->ScrollBox1()->setFocusPolicy(Qt::NoFocus);
        form->FDBGrid1()->SetDataSource(&source);
        form->show();
        // QApplication::focusWidget() reports a widget only in an active window, so the focus
        // checks need the activation to be complete.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        // The form goes first because its grid and editor are bound to the source; the source then
        // lets go of the table.
        form.reset();
        source.SetDataSet(nullptr);
        data::SetErrorWarningListView(previous);
    }
    dataset::TField* Field(const char* name) { return table.FieldByName(QString::fromLatin1(name)); }

    TFakeListView view;
    data::TErrorWarningListView* previous = nullptr;
    dataset::TMemTable table;
    dataset::TDataSource source;
    std::unique_ptr<TfmAbsDb> form;
    QLineEdit* first = nullptr;
    TFDBEdit* nazev = nullptr;
    data::TCheckList errors, warnings;
};

TEST_F(DiscrepanciesInWindow, AnswersWhetherThePostIsRefused)
{
    // Two empty lists refuse nothing, and neither do warnings while their reporting is off. In
    // both cases the view must not even be asked, hence the count of 0 below.
    EXPECT_FALSE(ShowDiscrepanciesMdi(form.get(), u"Banky"_s, errors, warnings));
    warnings.Add(u"G004 Krátký název"_s, Field("Nazev"));
    view.reportWarnings = false;
    EXPECT_FALSE(ShowDiscrepanciesMdi(form.get(), u"Banky"_s, errors, warnings));
    EXPECT_EQ(view.shown, 0);

    view.reportWarnings = true;
    view.answer = {false, 0, true};  // closed without OK
    EXPECT_FALSE(ShowDiscrepanciesMdi(form.get(), u"Banky"_s, errors, warnings));
    EXPECT_EQ(view.lastTitle, u"Nesrovnalosti - Banky"_s);
    EXPECT_EQ(view.lastWarnings, QStringList{u"G004 Krátký název"_s});
    view.answer = {true, 0, true};  // OK on the warning
    // Choosing OK on a warning means going back to correct it, so the post is refused; closing the
    // list without OK lets it through.
    EXPECT_TRUE(ShowDiscrepanciesMdi(form.get(), u"Banky"_s, errors, warnings));

    errors.Add(u"G001 Chybí kód"_s, Field("Kod"));
    // With an error in the list the answer no longer matters: the post is refused although nothing
    // was picked, and also when no view is installed to show the list.
    view.answer = {false, -1, false};
    EXPECT_TRUE(ShowDiscrepanciesMdi(form.get(), u"Banky"_s, errors, warnings));
    data::TErrorWarningListView* none = data::SetErrorWarningListView(nullptr);
    EXPECT_TRUE(ShowDiscrepanciesMdi(form.get(), u"Banky"_s, errors, warnings));
    data::SetErrorWarningListView(none);
}

struct TFocusCase {
    const char* name;
    const char* field;  // of the picked error line; null: a line without a field
    bool hideGrid;
    const char* expectedFocus;  // object: "editor", "grid", "first"
    int expectedColumn;         // selected grid column when the grid takes the focus
};

TEST_F(DiscrepanciesInWindow, PickedLineFocusesEditorElseGridColumnElseFirstControl)
{
    const TFocusCase cases[] = {
        {"bound editor", "Nazev", false, "editor", -1},
        {"grid column", "Poznamka", false, "grid", 2},
        {"grid hidden", "Poznamka", true, "first", -1},
        {"no field", nullptr, false, "first", -1},
    };
    for (const TFocusCase& c : cases) {
        // The fixture's lists live on through the loop, so the errors are emptied to keep the
        // picked index 0 on the line of this case.
        errors.Clear();
        errors.Add(u"G001 Chyba"_s, c.field ? Field(c.field) : nullptr);
        // Set in each pass, so the last case gets back the grid that the one before it hid.
        form->FDBGrid1()->setVisible(!c.hideGrid);
        form->FDBGrid1()->SetSelectedIndex(0);
        // Moves the focus off the widget where the previous case left it; otherwise a call that
        // does nothing could pass.
        form->setFocus();
        view.answer = {true, 0, false};
        EXPECT_TRUE(ShowDiscrepanciesMdi(form.get(), u"Banky"_s, errors, warnings)) << c.name;
        QWidget* expected = qstrcmp(c.expectedFocus, "editor") == 0 ? static_cast<QWidget*>(nazev)
                            : qstrcmp(c.expectedFocus, "grid") == 0 ? static_cast<QWidget*>(form->FDBGrid1())
                                                                    : static_cast<QWidget*>(first);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << c.name << " " << QApplication::focusWidget()->metaObject()->className() << " "
            << QApplication::focusWidget()->objectName().toStdString();
        if (c.expectedColumn >= 0) {
            EXPECT_EQ(form->FDBGrid1()->SelectedIndex(), c.expectedColumn) << c.name;
        }
        // The grid window places the focus itself, even for a line without a field, so FocusField
        // must stay unused.
        EXPECT_EQ(view.focused, nullptr) << c.name;
    }
}

// A data window that is not a grid data window leaves the focus to the
// field's own data links.
TEST(DiscrepanciesInOtherWindow, PickedFieldGetsTheFocusThroughTheListView)
{
    EnsureApp();
    TFakeListView view;
    data::TErrorWarningListView* previous = data::SetErrorWarningListView(&view);
    dataset::TMemTable table;
    table.AddFieldDef(u"Nazev"_s, dataset::TFieldType::ftString, 30);
    table.Open();
    TfmAbsMdiData form;
    data::TCheckList errors, warnings;
    warnings.Add(u"G004 Krátký název"_s, table.FieldByName(u"Nazev"_s));
    view.answer = {true, 0, true};
    EXPECT_TRUE(ShowDiscrepanciesMdi(&form, u"Obce"_s, errors, warnings));
    EXPECT_EQ(view.focused, table.FieldByName(u"Nazev"_s));
    // Cleared so that the second call, made without a window, has to set it again.
    view.focused = nullptr;
    EXPECT_TRUE(ShowDiscrepanciesMdi(nullptr, u"Obce"_s, errors, warnings));
    EXPECT_EQ(view.focused, table.FieldByName(u"Nazev"_s));
    data::SetErrorWarningListView(previous);
}

TEST(GridColumnByFieldName, FindsTheFirstColumnWithExactName)
{
    EnsureApp();
    dataset::TMemTable table;
    table.AddFieldDef(u"Kod"_s, dataset::TFieldType::ftString, 4);
    table.AddFieldDef(u"Nazev"_s, dataset::TFieldType::ftString, 30);
    table.Open();
    dataset::TDataSource source(&table);
    TFDBGrid grid;
    grid.SetDataSource(&source);
    // The grid has no columns set up by hand; they follow the order of the table's fields, which
    // makes Kod 0 and Nazev 1. A missing name or a null grid gives -1.
    EXPECT_EQ(FindGridColumnByFieldName(&grid, u"Nazev"_s), 1);
    EXPECT_EQ(FindGridColumnByFieldName(&grid, u"Kod"_s), 0);
    EXPECT_EQ(FindGridColumnByFieldName(&grid, u"nazev"_s), -1);  // case counts
    EXPECT_EQ(FindGridColumnByFieldName(&grid, u"Mesto"_s), -1);
    EXPECT_EQ(FindGridColumnByFieldName(nullptr, u"Kod"_s), -1);
    // The grid was declared last and the source before it; unbinding here cuts the link before
    // either is destroyed.
    grid.SetDataSource(nullptr);
}

}  // namespace
}  // namespace pelorn::shell::test
