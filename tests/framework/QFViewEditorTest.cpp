/*
 * Exercises the view editor, the dialog that turns the text lines of a view into ticked lists, a
 * sort direction, widths and filter conditions, and turns the edits back into lines. Init loads a
 * view for the grids of a window, the tests then work the widgets directly, btPouzitSloupce
 * applies the state to the grid without closing, and OK or Accept leaves the result in Lines().
 * Filters can also be kept as files of their own in a history folder. The fixture gives the grid
 * field information, because a view also sets which fields are tabulators and duplicates. Message
 * boxes are recorded and their texts compared.
 */
#include "framework/QFViewEditor.h"

#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFieldsInfo.h"
#include "foundation/forms/DataControlsSupport.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// A window "fmFirmy" with one grid over the company table (with field
// information), the editor opened on a view of it, a program folder of its
// own. Every field but Poznamka is described as shown.
class ViewEditorTest : public ::testing::Test {
protected:
    // The editor is created last, when the program folder is already redirected and the field gate
    // replaced. The field information is tied both to the data source and to the grid, so that an
    // applied view can be checked through it.
    void SetUp() override
    {
        EnsureApp();
        m_previousDir = data::ProgramDir();
        data::SetProgramDir(m_dir.path());
        m_previousGate = SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField& f, bool& readOnly) {
            readOnly = false;
            return f.FieldName() != QLatin1String("Poznamka");
        });
        window.SetBaseCaption(QStringLiteral("Firmy"));
        window.setWindowTitle(QStringLiteral("Firmy - Adresy"));
        grid = new TFDBGrid(&window);
        grid->setObjectName(QStringLiteral("grFirmy"));
        grid->SetDataSource(&data.Source());
        info.SetDataSource(&data.Source());
        grid->SetFieldsInfo(&info);
        editor = std::make_unique<TfmViewSet>();
    }
    // The editor goes first, since it was opened on the window's grid.
    void TearDown() override
    {
        editor.reset();
        // The members are destroyed in reverse order, so info goes before window and the grid in
        // it. The grid has to let go of it here, or it would keep a pointer to a destroyed object.
        grid->SetFieldsInfo(nullptr);
        SetViewFieldGate(std::move(m_previousGate));
        data::SetProgramDir(m_previousDir);
    }

    // The grids are collected on each call, so a grid that a test adds to the window beforehand is
    // offered too. Without a focused field the filter comes from the view alone.
    void Open(const QStringList& view, dataset::TField* focused = nullptr, int page = 0)
    {
        editor->Init(view, CollectViewGrids(&window), focused, page, &window);
    }
    // Entries are found by the field name stored under Qt::UserRole, not by the text shown.
    // Callers use the result without a check, so the field has to be in the list.
    static QListWidgetItem* Entry(QListWidget* list, const QString& field)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == field)
                return list->item(i);
        return nullptr;
    }
    // Field names in row order. With checkedOnly the order of the ticked entries is kept, and for
    // columns that is the order the grid takes over.
    static QStringList Entries(QListWidget* list, bool checkedOnly = false)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (!checkedOnly || list->item(i)->checkState() == Qt::Checked)
                out << list->item(i)->data(Qt::UserRole).toString();
        return out;
    }
    // Visible columns in screen order, found through the visual positions of the header, so moved
    // columns are seen where the user sees them.
    QStringList VisibleFields() const
    {
        QStringList out;
        QHeaderView* h = grid->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int l = h->logicalIndex(v);
            if (!h->isSectionHidden(l))
                out << grid->ColumnField(l)->FieldName();
        }
        return out;
    }
    // The header's logical index is the column number, so moving a column does not matter here. An
    // unknown field gives -1, and Qt reports 0 for a hidden section.
    int Width(const QString& field) const
    {
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c)->FieldName() == field)
                return grid->horizontalHeader()->sectionSize(c);
        return -1;
    }

    QTemporaryDir m_dir;
    QString m_previousDir;
    TViewFieldGate m_previousGate;
    pelorn::test::TFirmyData data{5};
    pelorn::test::TRecordingBoxes boxes;
    TTestForm window{QStringLiteral("fmFirmy")};
    TFDBGrid* grid = nullptr;
    TFFieldsInfo info;
    std::unique_ptr<TfmViewSet> editor;
};

// The sample view. Columns appear in the order of their ENABLE lines, so Mesto stands before
// Nazev. SORTDIR=2 is the descending direction and 1 the ascending one. A COND line holds field,
// condition, first and second value separated by "|", with the second value empty here.
const QStringList kView = {
    QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[COLUMNS]"),
    QStringLiteral("Mesto.ENABLE=1"),   QStringLiteral("Nazev.ENABLE=1"),
    QStringLiteral("Nazev.WIDTH=150"),  QStringLiteral("[ORDER]"),
    QStringLiteral("ORDER.SORTDIR=2"),  QStringLiteral("Nazev.ENABLE=1"),
    QStringLiteral("Nazev.ORDERNO=0"),  QStringLiteral("[TABULATORS]"),
    QStringLiteral("Castka.ENABLE=1"),  QStringLiteral("[DUPLICATORS]"),
    QStringLiteral("[FILTEROPTIONS]"),  QStringLiteral("FILTER.CASESENS=1"),
    QStringLiteral("[FILTER]"),         QStringLiteral("COND=Castka|je větší|15|"),
};

// Ticked fields keep the order of the view and the others follow alphabetically: Mesto, Nazev,
// then Aktivni, Castka, Klic. Poznamka is absent because the gate rejects it. The grid choice is
// disabled since there is just one grid.
TEST_F(ViewEditorTest, PagesShowTheViewTickedFirstAndTheRestSorted)
{
    Open(kView);
    EXPECT_FALSE(editor->cbGrids->isEnabled());
    EXPECT_EQ(Entries(editor->lbSlpc, true), QStringList({QStringLiteral("Mesto"), QStringLiteral("Nazev")}));
    EXPECT_EQ(Entries(editor->lbSlpc),
              QStringList({QStringLiteral("Mesto"), QStringLiteral("Nazev"), QStringLiteral("Aktivni"),
                           QStringLiteral("Castka"), QStringLiteral("Klic")}));
    EXPECT_EQ(Entries(editor->lbOrder, true), QStringList({QStringLiteral("Nazev")}));
    EXPECT_EQ(Entries(editor->lbOrder).first(), QStringLiteral("Nazev"));
    EXPECT_TRUE(editor->rbOrderSest->isChecked());
    EXPECT_EQ(Entries(editor->lbTabs, true), QStringList({QStringLiteral("Castka")}));
    EXPECT_TRUE(Entries(editor->lbDupl, true).isEmpty());
    EXPECT_TRUE(editor->cbCaseSens->isChecked());
    ASSERT_EQ(editor->PSCFltB->ConditionCount(), 1);
    EXPECT_EQ(editor->PSCFltB->Filter().Conditions[0],
              (TViewFilterCondition{QStringLiteral("Castka"), TViewFilterCond::Greater, QStringLiteral("15"), {}}));
    // Row 1 is Nazev. The width box follows the current row and shows the WIDTH=150 of the view.
    editor->lbSlpc->setCurrentRow(1);
    EXPECT_EQ(editor->edSlpcWidth->text(), QStringLiteral("150"));
}

// Takes a view through a full round: applied to the grid, changed in the editor, applied again,
// accepted and opened once more from the resulting text.
TEST_F(ViewEditorTest, ChangesAppliedToTheGrid)
{
    ApplyViewLines(&window, kView);
    data.Table().First();
    // Confirms the starting point. Sorted descending by Nazev, Klic 5 comes first, so a different
    // first record later proves that the new sorting took effect.
    ASSERT_EQ(data.Table().FieldByName(QStringLiteral("Klic"))->AsInteger(), 5);
    Open(kView);
    // Columns: Castka ticked and moved to the top, Mesto unticked.
    Entry(editor->lbSlpc, QStringLiteral("Castka"))->setCheckState(Qt::Checked);
    Entry(editor->lbSlpc, QStringLiteral("Mesto"))->setCheckState(Qt::Unchecked);
    // The row is looked up after the ticks have changed, so the test does not rely on where the
    // list keeps the entry.
    editor->lbSlpc->setCurrentRow(Entries(editor->lbSlpc).indexOf(QStringLiteral("Castka")));
    // The button is disabled on the top row, which ends the loop. The selection must travel with
    // the moved entry, otherwise later clicks would move another field.
    while (editor->bbtnSlpcCUp->isEnabled())
        editor->bbtnSlpcCUp->click();
    EXPECT_EQ(editor->lbSlpc->currentRow(), 0);
    EXPECT_EQ(editor->lbSlpc->item(0)->checkState(), Qt::Checked);
    // The width belongs to the current row, Castka, and is taken over when the view is applied.
    editor->edSlpcWidth->setText(QStringLiteral("99"));
    // Sort ascending by Klic only.
    Entry(editor->lbOrder, QStringLiteral("Nazev"))->setCheckState(Qt::Unchecked);
    Entry(editor->lbOrder, QStringLiteral("Klic"))->setCheckState(Qt::Checked);
    editor->rbOrderVzest->setChecked(true);
    // Marks all fields as duplicates. Mesto is checked below as one of them, although the view's
    // DUPLICATORS section was empty.
    editor->btnDuplVse->click();
    editor->btPouzitSloupce->click();

    EXPECT_EQ(VisibleFields(), QStringList({QStringLiteral("Castka"), QStringLiteral("Nazev")}));
    EXPECT_EQ(Width(QStringLiteral("Castka")), 99);
    EXPECT_EQ(Width(QStringLiteral("Nazev")), 150);
    // Ascending by Klic; the view's filter (Castka > 15) leaves out Klic 1.
    data.Table().First();
    EXPECT_EQ(data.Table().FieldByName(QStringLiteral("Klic"))->AsInteger(), 2);
    // The duplicate mark comes from the edit, the tabulator mark from the unchanged TABULATORS
    // section. Of the five records four remain, because the filter of the view still applies.
    EXPECT_TRUE(info.IsDuplicate(QStringLiteral("Mesto")));
    EXPECT_TRUE(info.IsTabulator(QStringLiteral("Castka")));
    EXPECT_EQ(data.Table().RecordCount(), 4);
    // An edited arrangement is no longer a named view, so the title shows the base caption alone.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Firmy"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();

    // OK leaves the edited text; reopened, the ticked sort field leads the list.
    editor->btnOK->click();
    EXPECT_EQ(editor->Result(), QDialog::Accepted);
    // Copied out because the editor that holds the lines is replaced just below.
    const QStringList edited = editor->Lines();
    EXPECT_TRUE(edited.contains(QStringLiteral("Castka.WIDTH=99")));
    EXPECT_TRUE(edited.contains(QStringLiteral("ORDER.SORTDIR=1")));
    editor = std::make_unique<TfmViewSet>();
    Open(edited);
    EXPECT_EQ(Entries(editor->lbOrder).first(), QStringLiteral("Klic"));
    EXPECT_EQ(Entries(editor->lbSlpc, true), QStringList({QStringLiteral("Castka"), QStringLiteral("Nazev")}));
}

// A zero is a number but out of range, while "abc" is no number at all. Both are refused, each
// with its own message. The messages are compared before the row changes, so nothing reported by
// that change can disturb the comparison.
TEST_F(ViewEditorTest, WidthsAreCheckedAndADefaultWidthIsDropped)
{
    Open(kView);
    editor->lbSlpc->setCurrentRow(0);
    editor->edSlpcWidth->setText(QStringLiteral("0"));
    EXPECT_FALSE(editor->StoreColumnWidth());
    editor->edSlpcWidth->setText(QStringLiteral("abc"));
    EXPECT_FALSE(editor->StoreColumnWidth());
    EXPECT_EQ(boxes.Texts, QStringList({QStringLiteral("Šířka sloupce musí být větší jak 0"),
                                        QStringLiteral("Chyba: 'abc' není platné celé číslo")}));
    // Nazev set back to its default width: no WIDTH line is kept for it.
    editor->lbSlpc->setCurrentRow(1);
    editor->edSlpcWidth->setText(
        QString::number(DefaultColumnWidth(grid, data.Table().FindField(QStringLiteral("Nazev")))));
    editor->edSlpcWidth->setText(editor->edSlpcWidth->text());
    // Writes the state of the widgets into the lines. The view came with Nazev.WIDTH=150, so the
    // missing line shows that the old entry was removed and not just left unwritten.
    editor->StoreGrid();
    EXPECT_FALSE(editor->Lines().join(QLatin1Char('\n')).contains(QStringLiteral("Nazev.WIDTH")));
}

// Opening the editor on a focused field offers a filter for equality with that field's current
// value, and a name made of the field, "je rovno" and the value.
TEST_F(ViewEditorTest, FocusedFieldGivesAFilterCondition)
{
    // The cursor is moved first, because the condition takes its value from the current record.
    // The view passed to Init is empty, so this condition is the only one.
    data.Table().Locate(QStringLiteral("Klic"), 2);
    dataset::TField* castka = data.Table().FieldByName(QStringLiteral("Castka"));
    editor->Init({}, CollectViewGrids(&window), castka, 1, &window);
    EXPECT_EQ(editor->pcSets->currentIndex(), 1);
    ASSERT_EQ(editor->PSCFltB->ConditionCount(), 1);
    EXPECT_EQ(editor->PSCFltB->Filter().Conditions[0],
              (TViewFilterCondition{QStringLiteral("Castka"), TViewFilterCond::Equal, castka->AsString(), {}}));
    EXPECT_EQ(editor->edFltName->text(), QStringLiteral("Castka je rovno ") + castka->AsString());
}

// Saves a filter, clears it, brings it back from the history and deletes it. The file name is
// built from the window, the grid with its table, a five-digit number and the cleaned name.
TEST_F(ViewEditorTest, FilterHistorySavedChosenAndDeleted)
{
    Open(kView);
    // A name with "/" and ":" is saved without them.
    editor->edFltName->setText(QStringLiteral("Velké/částky: nad 15"));
    editor->btFltSave->click();
    const QString prefix = QStringLiteral("fmFirmy-grFirmy_FIRMY");
    EXPECT_EQ(QDir(FilterHistoryDir()).entryList(QDir::Files),
              QStringList({prefix + QStringLiteral("_00000_Velkéčástky nad 15.txt")}));
    ASSERT_EQ(editor->cbHist->count(), 1);
    EXPECT_TRUE(editor->edFltName->text().isEmpty());

    // The conditions are emptied so that the one found after ChooseHistoryEntry can come only from
    // the saved file.
    editor->btFltNew->click();
    EXPECT_EQ(editor->PSCFltB->ConditionCount(), 0);
    editor->ChooseHistoryEntry(0);
    ASSERT_EQ(editor->PSCFltB->ConditionCount(), 1);
    EXPECT_EQ(editor->PSCFltB->Filter().Conditions[0].Value1, QStringLiteral("15"));
    EXPECT_EQ(editor->edFltName->text(), QStringLiteral("Velkéčástky nad 15"));

    boxes.Answer = IDYES;
    editor->btFltDel->click();
    EXPECT_EQ(boxes.Texts, QStringList({QStringLiteral("Chcete opravdu filtr Velkéčástky nad 15?")}));
    EXPECT_TRUE(QDir(FilterHistoryDir()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(editor->cbHist->count(), 0);
}

// Two attempts give two messages, one for the missing name and one for "..". The folder listing is
// also empty when the folder was never created, so the check holds either way.
TEST_F(ViewEditorTest, FilterWithoutANameOrWithAHostileOneIsNotSaved)
{
    Open(kView);
    editor->edFltName->clear();
    editor->SaveFilterToHistory();
    editor->edFltName->setText(QStringLiteral(".."));
    editor->SaveFilterToHistory();
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Zadejte název filtru"));
    EXPECT_TRUE(QDir(FilterHistoryDir()).entryList(QDir::Files).isEmpty());
}

// A history file can hold a field that the gate does not allow. Choosing it must be refused as a
// whole, leaving the current filter untouched.
TEST_F(ViewEditorTest, HostileHistoryFileIsRefused)
{
    // The fixture does not create the history folder. The file has to exist before Open, which
    // fills the list of saved filters.
    QDir().mkpath(FilterHistoryDir());
    QString error;
    ASSERT_TRUE(SaveLinesToFile(
        QDir(FilterHistoryDir()).filePath(QStringLiteral("fmFirmy-grFirmy_FIRMY_00000_Zlý.txt")),
        {QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[FILTER]"), QStringLiteral("COND=Poznamka|obsahuje|x|")},
        error));
    Open(kView);
    // The entry is still listed, since its conditions are checked only when it is chosen.
    ASSERT_EQ(editor->cbHist->count(), 1);
    editor->ChooseHistoryEntry(0);
    EXPECT_EQ(boxes.Texts, QStringList({QStringLiteral("Položku 'Poznamka' nelze použít ve filtru.")}));
    ASSERT_EQ(editor->PSCFltB->ConditionCount(), 1);
    EXPECT_EQ(editor->PSCFltB->Filter().Conditions[0].Field, QStringLiteral("Castka"));
}

// Storno does not undo what was already applied: the grid keeps showing Nazev alone. Only the
// result differs from Accepted, so the edited text counts as not confirmed.
TEST_F(ViewEditorTest, StornoAfterApplyKeepsTheAppliedViewAndLeavesTheText)
{
    Open(kView);
    Entry(editor->lbSlpc, QStringLiteral("Mesto"))->setCheckState(Qt::Unchecked);
    editor->btPouzitSloupce->click();
    const QStringList applied = VisibleFields();
    EXPECT_EQ(applied, QStringList({QStringLiteral("Nazev")}));
    editor->btnStorno->click();
    EXPECT_NE(editor->Result(), QDialog::Accepted);
    EXPECT_EQ(VisibleFields(), applied);
}

// The editor holds one text for all grids of the window. Changing the grid stores the edits of the
// one being left and loads the other, so nothing may be lost when going there and back.
TEST_F(ViewEditorTest, SwitchingGridsKeepsEachGridsEdits)
{
    pelorn::test::TFirmyData other(2);
    auto* second = new TFDBGrid(&window);
    second->setObjectName(QStringLiteral("grDruhy"));
    second->SetDataSource(&other.Source());
    Open(kView);
    ASSERT_TRUE(editor->cbGrids->isEnabled());
    ASSERT_EQ(editor->cbGrids->count(), 2);
    editor->cbGrids->setCurrentIndex(1);
    // The view has no section for grDruhy, so none of its columns starts ticked.
    EXPECT_TRUE(Entries(editor->lbSlpc, true).isEmpty());
    Entry(editor->lbSlpc, QStringLiteral("Klic"))->setCheckState(Qt::Checked);
    editor->cbGrids->setCurrentIndex(0);
    EXPECT_EQ(Entries(editor->lbSlpc, true), QStringList({QStringLiteral("Mesto"), QStringLiteral("Nazev")}));
    editor->cbGrids->setCurrentIndex(1);
    EXPECT_EQ(Entries(editor->lbSlpc, true), QStringList({QStringLiteral("Klic")}));
    editor->Accept();
    QString v;
    // Both grids show the same table, so only the object name in the section, grDruhy_FIRMY
    // against grFirmy_FIRMY, keeps their settings apart.
    EXPECT_TRUE(FindViewValue(QStringLiteral("grDruhy_FIRMY"), QStringLiteral("COLUMNS"), QStringLiteral("Klic"), v,
                              editor->Lines(), QStringLiteral("ENABLE")));
    EXPECT_TRUE(FindViewValue(QStringLiteral("grFirmy_FIRMY"), QStringLiteral("COLUMNS"), QStringLiteral("Mesto"), v,
                              editor->Lines(), QStringLiteral("ENABLE")));
    // The window outlives the local data that this grid shows, so the grid is deleted before that
    // data goes out of scope.
    delete second;
}

// The page number travels through an ini file from one dialog to another. The default of -1 is no
// valid page, so a missing key could not pass for the stored 3.
TEST_F(ViewEditorTest, ShownPageIsKeptInTheSettings)
{
    const QString file = m_dir.filePath(QStringLiteral("uzivatel.ini"));
    {
        TExIniFile ini(file);
        editor->pcSets->setCurrentIndex(3);
        editor->WriteSettings(ini);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("ViewSet"), QStringLiteral("PCSetsActivePage"), -1), 3);
    }
    // A dialog that never had its page set, so index 3 can come only from ReadSettings.
    TfmViewSet next;
    TExIniFile ini(file);
    next.ReadSettings(ini);
    EXPECT_EQ(next.pcSets->currentIndex(), 3);
}

}  // namespace
}  // namespace pelorn::shell::test
