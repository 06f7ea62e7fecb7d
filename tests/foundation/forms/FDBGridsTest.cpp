/*
 * Exercises the data grid with keys, wheel turns and mouse presses and checks three levels: what
 * the grid shows, what the record buffer holds and what a second table reads from the file. The
 * base fixture puts a focused grid over five companies; derived fixtures add a lookup column
 * before its setup or field information after it. Refusals come from handlers that throw and are
 * read back from the recorded message boxes. Further parts cover marking, the cell check box, the
 * memo editor, layout locks, sorting and a saved screenshot.
 */
#include "foundation/forms/FDBGrids.h"

#include "foundation/FFieldsInfo.h"

#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FEdPopMenu.h"
#include "foundation/forms/FMemoEdt.h"
#include "foundation/forms/FStdCtrls.h"

#include "DataControlsSupport.h"
#include "FormsTestSupport.h"

#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/EngineError.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pelorn {
namespace {

using dataset::TDataSet;
using dataset::TDataSetState;
using test::Press;
using test::TFirmyData;
using test::TRecordingBoxes;
using test::Type;

// A window with the grid over the companies table, focused on row 1.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(640, 300);
        auto* layout = new QVBoxLayout(window.get());
        grid = new TFDBGrid(window.get());
        grid->setObjectName(QStringLiteral("dbgFirmy"));
        layout->addWidget(grid);
        grid->SetDataSource(&data.Source());
        test::ShowActive(window.get());
        grid->setFocus();
        // Pending show, layout and focus events are worked off here, so that column positions and
        // row heights are settled before a test aims at them.
        QApplication::processEvents();
    }

    // Finds the logical column by asking the grid for the field behind each one. The number stays
    // valid when a test hides or moves columns, since both change only how sections are shown. An
    // unknown name gives -1.
    int Column(const QString& field) const
    {
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            if (grid->ColumnField(c)->FieldName() == field)
                return c;
        }
        return -1;
    }
    // Only the column of Field is a tab stop: Enter there ends the record.
    void OnlyTabColumn(const QString& field)
    {
        // Writes the stop for all columns, false as well as true, so nothing is left of an earlier
        // setting or of the grid's default.
        for (int c = 0; c < grid->ColumnCount(); ++c)
            grid->SetColumnTabStop(c, c == Column(field));
    }
    int Klic() { return data.Table().FieldByName(QStringLiteral("Klic"))->AsInteger(); }
    QString Text(const QString& field) { return data.Table().FieldByName(field)->AsString(); }

    TFirmyData data;
    TRecordingBoxes boxes;
    // Declared after the data and therefore destroyed before it, so the grid goes while its source
    // and table are still alive.
    std::unique_ptr<QWidget> window;
    TFDBGrid* grid = nullptr;
};

TEST_F(GridFixture, TypingIntoACellAndEnterStoresTheRecord)
{
    OnlyTabColumn(QStringLiteral("Nazev"));
    grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));
    // The first letter reaches the grid, which opens the editor, and the others reach the editor.
    // Comparing the whole word shows that the opening letter is not lost on the way.
    Type(QStringLiteral("Účetní"));
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr)
        << "the cell editor opens on the first key";
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("Účetní"));
    // One Enter closes the editor, writes the field, posts the record and returns the focus to the
    // grid, because the row has no further tab column to step to.
    Press(Qt::Key_Return);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(data.Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("Účetní"));
    EXPECT_EQ(grid->SelectedIndex(), Column(QStringLiteral("Nazev")));
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST_F(GridFixture, EnterWalksTheTabColumnsAndOnBrowsingMovesToTheNextRecord)
{
    OnlyTabColumn(QStringLiteral("Nazev"));
    grid->SetColumnTabStop(Column(QStringLiteral("Mesto")), true);
    grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));
    // The record is only browsed, so there is nothing to post: the first Enter steps from Nazev to
    // Mesto within row 1, the second runs off the last stop.
    Press(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), Column(QStringLiteral("Mesto")));
    EXPECT_EQ(Klic(), 1);
    Press(Qt::Key_Return);
    EXPECT_EQ(Klic(), 2) << "after the last tab column a browsing record moves on";
    EXPECT_EQ(grid->SelectedIndex(), Column(QStringLiteral("Nazev")));
}

// Tab and Enter walk the tab columns in the order they are shown (a window
// or a view may move them) and skip the hidden ones; after the last one
// shown the record is stored and the first one shown is selected again.
TEST_F(GridFixture, TabWalksTheShownColumnsInTheirOrder)
{
    QHeaderView* header = grid->horizontalHeader();
    const int nazev = Column(QStringLiteral("Nazev"));
    const int mesto = Column(QStringLiteral("Mesto"));
    // Nazev has to stand before Mesto at first, so that showing Mesto first really sets the shown
    // order against the logical one. Were the two orders equal, a walk by column number would pass
    // as well.
    ASSERT_LT(nazev, mesto);
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        // All columns become tab stops on purpose: then only their being hidden keeps the other
        // four out of the walk.
        grid->SetColumnTabStop(c, true);
        grid->setColumnHidden(c, c != nazev && c != mesto);
    }
    // moveSection works on visual positions, so each is looked up just before the move. Taking
    // Mesto from 2 to 0 pushes Nazev from 1 to 2, and the second call must start from 2 to bring
    // it next to Mesto.
    header->moveSection(header->visualIndex(mesto), 0);
    header->moveSection(header->visualIndex(nazev), 1);
    QApplication::processEvents();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Enter");
        // Read anew in each pass, because a pass leaves the table one record further: Tab goes
        // from 1 to 2, Enter then from 2 to 3.
        const int before = Klic();
        grid->SetSelectedIndex(mesto);
        Press(key);
        EXPECT_EQ(grid->SelectedIndex(), nazev);
        EXPECT_EQ(Klic(), before);
        Press(key);
        EXPECT_EQ(grid->SelectedIndex(), mesto) << "the first column shown";
        EXPECT_EQ(Klic(), before + 1) << "after the last column shown a browsing record moves on";
    }
}

// A refusal of the table is shown and the record stays in edit, whichever
// key asked for the save.
TEST_F(GridFixture, RefusedPostIsShownAndTheRecordStaysInEdit)
{
    // The handler refuses at the level of the record, after the field has taken its text. The
    // typed value therefore stays in the buffer and only the post fails.
    data.Table().BeforePost = [](TDataSet&) {
        throw dataset::EDatabaseError(QStringLiteral("Název firmy je již použit"));
    };
    OnlyTabColumn(QStringLiteral("Nazev"));
    grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
    } keys[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier}, {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier},
        {"F9", Qt::Key_F9, Qt::NoModifier},        {"Down", Qt::Key_Down, Qt::NoModifier},
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        boxes.Texts.clear();
        // True in the first pass only. It types X, and the refused Enter leaves the record in edit
        // with X in the field; each later pass starts from that state, since its own key is
        // refused too.
        if (data.Table().State() == TDataSetState::dsBrowse) {
            Type(QStringLiteral("X"));
            Press(Qt::Key_Return);  // closes the editor; the refusal is shown
            boxes.Texts.clear();
        }
        ASSERT_EQ(data.Table().State(), TDataSetState::dsEdit);
        // The key under test has to reach the grid itself and not whatever had the focus after the
        // previous refusal.
        grid->setFocus();
        Press(k.key, k.mods);
        EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Název firmy je již použit")});
        EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
        EXPECT_EQ(Klic(), 1);
        EXPECT_EQ(Text(QStringLiteral("Nazev")), QStringLiteral("X"));
    }
    // Five keys asked for the save and none got through: the file still has the name the row was
    // created with.
    EXPECT_EQ(data.Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("Firma 1"));
}

TEST_F(GridFixture, RefusedPostFromTheCellEditorKeepsTheEditorOpen)
{
    data.Table().BeforePost = [](TDataSet&) { throw dataset::EDatabaseError(QStringLiteral("Chybí město")); };
    grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));
    Type(QStringLiteral("Nová"));
    // Pressed while the editor is open. The text has to go into the field before the post is
    // tried, which is why the field holds the new name although the post was refused.
    Press(Qt::Key_F9);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Chybí město")});
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Text(QStringLiteral("Nazev")), QStringLiteral("Nová"));
}

// The cell editor left for another control of the window: the text is
// written; a text the field refuses is told, stays typed in the editor and
// the editor takes the focus back; a text it takes closes the editor.
TEST_F(GridFixture, LeavingTheCellEditorWithARefusedTextKeepsTheTextAndTheFocus)
{
    auto* other = new QLineEdit(window.get());
    window->layout()->addWidget(other);
    QApplication::processEvents();
    // The field refuses one value, and it does so when the text is written to it, before any post.
    // The message therefore comes from leaving the editor and not from saving the record.
    data.Table().FieldByName(QStringLiteral("Mesto"))->OnValidate = [](dataset::TField& field) {
        if (field.AsString() == QStringLiteral("XYZ"))
            throw dataset::EDatabaseError(QStringLiteral("Neznámé město XYZ"));
    };
    const QString before = Text(QStringLiteral("Mesto"));
    grid->SetSelectedIndex(Column(QStringLiteral("Mesto")));
    Type(QStringLiteral("XYZ"));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    other->setFocus();
    // The focus has gone to the other control by now. Running the events lets a queued return of
    // the focus happen before the checks.
    QApplication::processEvents();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Neznámé město XYZ")});
    ASSERT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("XYZ"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Text(QStringLiteral("Mesto")), before);

    // Corrected, the text goes into the field and the editor closes.
    boxes.Texts.clear();
    // A closing editor may be hidden or deleted. The guarded pointer turns null on deletion, so
    // both outcomes can be checked without touching a dead object.
    QPointer<QLineEdit> guard(editor);
    // The refused text is still in the editor; without selecting it, the new letters would be
    // added to XYZ instead of replacing it.
    editor->selectAll();
    Type(QStringLiteral("Brno"));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), other);
    EXPECT_TRUE(!guard || !guard->isVisible());
    EXPECT_EQ(Text(QStringLiteral("Mesto")), QStringLiteral("Brno"));
}

// A save started by a button of the window (the cell editor keeps the
// focus) takes the text typed into the open editor first; a text the field
// refuses is told once and the record stays unsaved with the text typed.
TEST_F(GridFixture, SaveStartedElsewhereTakesTheTextOfTheOpenCellEditor)
{
    data.Table().FieldByName(QStringLiteral("Mesto"))->OnValidate = [](dataset::TField& field) {
        if (field.AsString() == QStringLiteral("XYZ"))
            throw dataset::EDatabaseError(QStringLiteral("Neznámé město XYZ"));
    };
    const QString before = data.Stored(1, QStringLiteral("Mesto")).toString();
    // The refused case runs first and must leave the file as it was. Both cases start on row 1,
    // whose stored town was read once before the loop.
    const struct {
        const char* name;
        QString typed;
        bool stored;
    } cases[] = {{"a text the field refuses", QStringLiteral("XYZ"), false},
                 {"a text the field takes", QStringLiteral("Jihlava"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Texts.clear();
        ASSERT_TRUE(data.Table().Locate(QStringLiteral("Klic"), 1));
        grid->setFocus();
        grid->SetSelectedIndex(Column(QStringLiteral("Mesto")));
        Type(c.typed);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(data.Table().State(), TDataSetState::dsEdit);
        // A refusal shows itself twice: as an exception to the caller of Post, kept in this flag,
        // and as a single message box, kept in the recorded texts.
        bool posted = true;
        try {
            data.Table().Post();  // the window's save button
        } catch (const std::exception&) {
            posted = false;
        }
        EXPECT_EQ(posted, c.stored);
        if (c.stored) {
            EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
            EXPECT_EQ(data.Stored(1, QStringLiteral("Mesto")).toString(), c.typed);
            EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
        } else {
            EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
            EXPECT_EQ(data.Stored(1, QStringLiteral("Mesto")).toString(), before);
            EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Neznámé město XYZ")});
            EXPECT_EQ(editor->text(), c.typed);
            // The refused pass ends with the record in edit and the text still typed. Cancelling
            // and focusing the grid give the next pass a browsing record, which Locate and the
            // state check after typing build on.
            data.Table().Cancel();
            grid->setFocus();
        }
    }
}

TEST_F(GridFixture, CtrlNInsertsAndEscCancels)
{
    // The count is read from the file, so equal numbers before and after show that the cancelled
    // insert left no row behind.
    const int before = data.StoredCount();
    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsInsert);
    Press(Qt::Key_Escape);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(data.StoredCount(), before);
}

TEST_F(GridFixture, CtrlHomeAndCtrlEndMoveOneRecord)
{
    // From row 1 two steps lead to 3 and one step back to 2. Only Ctrl+PageDown goes to the last
    // row, 5.
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Klic(), 2);
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Klic(), 3);
    Press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Klic(), 2);
    Press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Klic(), 5);
}

// A layout that hides the first column and moves the others to the front
// (a register's columns, a view) leaves the grid scrolled to its left edge
// on the first shown column, not to where the hidden sections lie.
TEST_F(GridFixture, HiddenFirstColumnIsNeverTheCurrentOne)
{
    // Two shown columns of 150 pixels need 300, more than the 260 of the window. The grid can
    // therefore scroll sideways, and a scroll position of 0 at the end means something.
    window->resize(260, 300);
    QHeaderView* header = grid->horizontalHeader();
    const int nazev = Column(QStringLiteral("Nazev"));
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        header->resizeSection(c, 150);
        grid->setColumnHidden(c, c != nazev && c != Column(QStringLiteral("Mesto")));
    }
    header->moveSection(header->visualIndex(nazev), 0);
    header->moveSection(header->visualIndex(Column(QStringLiteral("Mesto"))), 1);
    QApplication::processEvents();
    ASSERT_TRUE(grid->isColumnHidden(0));
    // A move to another record makes the grid place its current cell in a new row, now under the
    // changed layout. Column 0 is hidden, so a fall-back to it would show as a wrong selection.
    Press(Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(grid->SelectedIndex(), nazev);
    EXPECT_EQ(grid->SelectedField()->FieldName(), QStringLiteral("Nazev"));
    EXPECT_EQ(grid->currentIndex().column(), nazev);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
}

// The title row is as high as the titles of the shown columns need: a
// hidden column's caption of many words, which would wrap word by word in
// its empty width, does not heighten it.
TEST_F(GridFixture, AHiddenColumnsTitleDoesNotHeightenTheTitleRow)
{
    grid->SetMultiLineHeader(true);
    grid->UpdateTitleHeight();
    QApplication::processEvents();
    // The reference is taken while the column is still shown with its short caption. An equal
    // height later means that the long caption had no part in the measuring.
    const int shown = grid->horizontalHeader()->sizeHint().height();
    const int nazev = Column(QStringLiteral("Nazev"));
    grid->ColumnField(nazev)->SetDisplayLabel(QStringLiteral("Název firmy tak jak jej uvádí obchodní rejstřík"));
    grid->setColumnHidden(nazev, true);
    grid->UpdateTitleHeight();
    QApplication::processEvents();
    EXPECT_EQ(grid->horizontalHeader()->sizeHint().height(), shown);
}

// A hidden column chosen as the current one (by a window focusing its field,
// by a view) takes no typed text: the key opens the editor of the column the
// grid shows as current, where the user sees what is typed and stored.
TEST_F(GridFixture, TypingWithAHiddenColumnChosenEditsTheShownCurrentColumn)
{
    const int nazev = Column(QStringLiteral("Nazev"));
    const int castka = Column(QStringLiteral("Castka"));
    grid->setColumnHidden(Column(QStringLiteral("Klic")), true);
    grid->setColumnHidden(castka, true);
    QApplication::processEvents();
    // Castka is hidden and cannot become current. With Klic hidden too, Nazev is the first column
    // shown, and the selection lands there. The grid's own index and the view's current index have
    // to agree on it, as the editor opens at the current cell.
    grid->SetSelectedIndex(castka);
    EXPECT_EQ(grid->SelectedIndex(), nazev);
    EXPECT_EQ(grid->currentIndex().column(), nazev);
    Type(QStringLiteral("Ab"));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the typed key opens an editor that keeps the focus";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("Ab"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(data.Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("Ab"));
    // Row 1 was created with 1 * 10.0, so 10.0 shows that nothing typed went into the hidden
    // column that had been asked for.
    EXPECT_EQ(data.Stored(1, QStringLiteral("Castka")).toDouble(), 10.0);
}

TEST_F(GridFixture, CtrlDeleteDeletesTheMarkedRowsNotTheCurrentOne)
{
    TMarkedRows& marks = data.Table().MarkedRows();
    // A mark is set on the current record, so the table has to stand on each row first.
    for (int n : {2, 3, 4}) {
        data.Table().Locate(QStringLiteral("Klic"), n);
        marks.SetMarked(true);
    }
    // Row 1 becomes current and carries no mark. Of five rows the marked 2, 3 and 4 go, which
    // leaves 1 and 5: had the current row been deleted instead, row 1 would be missing.
    data.Table().First();
    Press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(data.StoredCount(), 2);
    EXPECT_TRUE(data.Stored(1, QStringLiteral("Klic")).isValid());
    EXPECT_TRUE(data.Stored(5, QStringLiteral("Klic")).isValid());
}

// The keys of the marked rows, in key order.
QList<int> MarkedKeys(TFTable& table)
{
    QList<int> keys;
    // Walking the marks moves the table from record to record, so the position is remembered and
    // restored. Callers check the current Klic right after this and must not notice the walk.
    const dataset::TBookmark bm = table.GetBookmark();
    for (bool ok = table.MarkedRows().First(); ok; ok = table.MarkedRows().Next()) {
        keys << table.FieldByName(QStringLiteral("Klic"))->AsInteger();
    }
    table.GotoBookmark(bm);
    return keys;
}

// Counts the data-control Enter events a window receives.
class TEnterCounter : public QObject {
public:
    int count = 0;
    QWidget* control = nullptr;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The filter sees all events sent to the window. Only the type makes the cast below valid,
        // so it is compared first.
        if (e->type() == TDataControlEnterEvent::kType) {
            ++count;
            control = static_cast<TDataControlEnterEvent*>(e)->Control();
        }
        // False lets the event go on to the window, so counting does not change what the window
        // does with it.
        return false;
    }
};

TEST_F(GridFixture, EnterTellsTheWindow)
{
    TEnterCounter counter;
    // The filter sits on the window and not on the grid, because the window is the one to be told.
    // The control kept in the event then says which of its children was meant.
    window->installEventFilter(&counter);
    Press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.control, grid);
}

TEST_F(GridFixture, SpaceOpensTheEditorWithTheDefaultValueSelected)
{
    // The handler's value takes the place of "Mesto 1" in the cell. It appears selected in the
    // open editor, so typing on replaces it and Enter would keep it.
    grid->OnDefaultDBValue = [](QObject*, TDataSet*, dataset::TField* f) { f->SetAsString(QStringLiteral("Brno")); };
    grid->SetSelectedIndex(Column(QStringLiteral("Mesto")));
    Press(Qt::Key_Space);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Brno"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Brno"));
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
}

TEST_F(GridFixture, WheelMovesAndMarksWithShift)
{
    // Sends one wheel notch to the viewport. Qt counts the turn in eighths of a degree, so 120 is
    // the usual step of 15 degrees; a negative value turns towards the user and moves down the
    // rows.
    auto wheel = [this](int delta, Qt::KeyboardModifiers mods) {
        const QPointF pos(20, 20);
        QWheelEvent e(pos, grid->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &e);
    };
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(Klic(), 2);
    // A step down toggles the row it leaves, and a step up toggles the row it reaches. Going from
    // 2 to 3 and back therefore touches row 2 twice and row 3 not at all.
    wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(Klic(), 3);
    wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(Klic(), 2);
    EXPECT_TRUE(MarkedKeys(data.Table()).isEmpty()) << "down marked row 2, up unmarked it again";
    // Ctrl with the wheel marks as well: the step down from row 2 marks the row that is left.
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{2}));
}

// --- marking rows -------------------------------------------------------------

QPoint IndicatorPoint(TFDBGrid* grid, int row)
{
    // The row is counted from 0, so row 1 is Klic 2 while the table is in key order. The viewport
    // position already allows for scrolling, and half the section's size puts the press in the
    // middle, away from the borders.
    QHeaderView* v = grid->verticalHeader();
    return QPoint(v->width() / 2, v->sectionViewportPosition(row) + v->sectionSize(row) / 2);
}

TEST_F(GridFixture, IndicatorPressesMarkRows)
{
    // The presses go to the header's viewport, since in Qt's item views that is the widget that
    // receives the mouse, not the header around it.
    QWidget* indicator = grid->verticalHeader()->viewport();
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::NoModifier, IndicatorPoint(grid, 1));
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{2}));
    EXPECT_EQ(Klic(), 2);
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::ControlModifier, IndicatorPoint(grid, 3));
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{2, 4}));
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::ControlModifier, IndicatorPoint(grid, 1));
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{4})) << "Ctrl toggles only the pressed row";
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::NoModifier, IndicatorPoint(grid, 0));
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{1})) << "a plain press replaces the marks";
    // The plain press before this left the table on Klic 1, which is where the range begins. The
    // pressed row 2 is Klic 3, so the marks cover 1 to 3.
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::ShiftModifier, IndicatorPoint(grid, 2));
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{1, 2, 3})) << "Shift marks the range from the previous record";
    // Two presses are needed: the first replaces the marks 1, 2 and 3 by row 1 alone, and only
    // then does the second meet a row that is the only marked one.
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::NoModifier, IndicatorPoint(grid, 0));
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::NoModifier, IndicatorPoint(grid, 0));
    EXPECT_TRUE(MarkedKeys(data.Table()).isEmpty()) << "a press on the only marked row unmarks it";
}

TEST_F(GridFixture, MarkingKeys)
{
    // Going down marks the row that is left: three presses from row 1 mark 1, 2 and 3 and end on
    // row 4, which stays unmarked.
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Klic(), 4);
    Press(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_TRUE(MarkedKeys(data.Table()).isEmpty());
    // Going up marks the row that is reached: from row 4 the three presses mark 3, 2 and 1. Both
    // directions thus give the same marks over the same stretch.
    Press(Qt::Key_Up, Qt::ShiftModifier);
    Press(Qt::Key_Up, Qt::ShiftModifier);
    Press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Klic(), 1);
    // The table stands on row 1, which is marked, so the toggle takes that mark away and leaves 2
    // and 3.
    Press(Qt::Key_F8);
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{2, 3})) << "F8 toggles the current row";
    EXPECT_EQ(Klic(), 2) << "and moves on";
}

TEST_F(GridFixture, MarkedRowsArePaintedInTheMarkColour)
{
    // Green lies in the middle byte, so the expected colour is the same whichever end of the
    // number holds red.
    data.Table().SetMarkColor(0x00FF00);
    data.Table().Locate(QStringLiteral("Klic"), 3);
    data.Table().MarkedRows().SetMarked(true);
    // The current record is taken off the marked row, so that the colour found there can only come
    // from the mark.
    data.Table().First();
    bool highlighted = false;
    // Cells are addressed by rows counted from 0: row 2 is Klic 3, the marked one, and row 1 is an
    // unmarked neighbour that keeps the palette's base colour.
    EXPECT_EQ(grid->CellBackground(2, 1, false, highlighted), QColor(0, 255, 0));
    EXPECT_EQ(grid->CellBackground(1, 1, false, highlighted), grid->palette().color(QPalette::Base));
    bool seenMarked = false;
    // The handler is called for cells of other rows too, so only what it is told about row 2 is
    // kept.
    grid->OnCalcCellColor = [&](TFDBGrid*, int, int row, bool&, bool marked, QColor&) {
        if (row == 2)
            seenMarked = marked;
    };
    grid->CellBackground(2, 1, false, highlighted);
    EXPECT_TRUE(seenMarked);
}

TEST_F(GridFixture, MarkAllFromThePopupMarksEveryRow)
{
    TFEdPopMenu menu(grid);
    grid->SetPopupMenu(&menu);
    grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));
    // The items are brought up to date before each click, because this one item does two things:
    // without marks it marks all rows, with marks it removes them.
    menu.UpdateItems(grid);
    QAction* all = menu.Item(QStringLiteral("miOznacVse"));
    ASSERT_NE(all, nullptr);
    menu.ItemClick(all);
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{1, 2, 3, 4, 5}));
    menu.UpdateItems(grid);
    menu.ItemClick(all);
    EXPECT_TRUE(MarkedKeys(data.Table()).isEmpty()) << "with rows marked the item removes the marks";
}

// --- in-cell check box --------------------------------------------------------

TEST_F(GridFixture, CheckBoxTakesTheBooleanCell)
{
    grid->SetSelectedIndex(Column(QStringLiteral("Aktivni")));
    TFInplaceCkBox* box = grid->CheckBox();
    // Choosing a boolean column attaches the box and gives it the focus. From here on the keys go
    // to the box and no longer to the grid.
    ASSERT_TRUE(box->Attached());
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_TRUE(box->Selected());
    EXPECT_TRUE(box->Checked()) << "row 1 is active";
    Press(Qt::Key_Space);
    EXPECT_FALSE(box->Checked());
    EXPECT_FALSE(box->Selected());
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
    // Down does four things in order: it writes the value, posts the record, moves to row 2 and
    // attaches the box there. Row 2 is even and was created inactive, so the box shows false.
    Press(Qt::Key_Down);
    EXPECT_EQ(data.Stored(1, QStringLiteral("Aktivni")).toBool(), false) << "leaving with Down writes and posts";
    EXPECT_EQ(Klic(), 2);
    EXPECT_TRUE(box->Attached()) << "the box follows to the next row";
    EXPECT_FALSE(box->Checked());
}

TEST_F(GridFixture, CheckBoxValueKeysAndEsc)
{
    data.Table().Next();  // row 2 is not active
    grid->SetSelectedIndex(Column(QStringLiteral("Aktivni")));
    TFInplaceCkBox* box = grid->CheckBox();
    ASSERT_TRUE(box->Attached());
    Press(Qt::Key_N);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse) << "N on a false cell changes nothing";
    // Three toggles from false end at true, so Escape has something to take back. It returns to
    // the value on entry and not by one toggle, which would also give false here but only by the
    // odd count.
    Press(Qt::Key_Space);
    Press(Qt::Key_Space);
    Press(Qt::Key_Space);
    EXPECT_TRUE(box->Checked());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(box->Checked()) << "Esc returns to the value shown on entry";
    EXPECT_TRUE(box->Selected());
    // T writes true, and Ctrl+Enter then posts the record from within the box, without a move to
    // another column first.
    Press(Qt::Key_T);
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(data.Stored(2, QStringLiteral("Aktivni")).toBool(), true);
}

// The check box shows what the field holds when the program or another
// control writes it, so leaving the box after a save started elsewhere
// neither writes an old value back nor puts the stored record into edit;
// a value the user chose in the box is stored by such a save.
TEST_F(GridFixture, CheckBoxFollowsTheFieldAndASaveStartedElsewhere)
{
    // Row 1 is active; the user (Space in the box) or the program (the
    // field) turns it off while another field is changed.
    const struct {
        const char* name;
        bool byUser;
    } cases[] = {{"the program's value", false}, {"the user's value", true}};
    const int aktivni = Column(QStringLiteral("Aktivni"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(data.Table().Locate(QStringLiteral("Klic"), 1));
        grid->setFocus();
        // Passing over Nazev makes the choice of Aktivni a real change of column, so that the box
        // is attached afresh and takes its value from row 1.
        grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));
        grid->SetSelectedIndex(aktivni);
        TFInplaceCkBox* box = grid->CheckBox();
        ASSERT_TRUE(box->Attached());
        ASSERT_TRUE(box->Checked()) << "row 1 is active";
        data.Table().Edit();
        // Mesto changes in both passes, so the record has something to save apart from the flag,
        // whoever turned the flag off.
        data.Table().FieldByName(QStringLiteral("Mesto"))->SetValue(QStringLiteral("Brno"));
        if (c.byUser)
            Press(Qt::Key_Space);
        else
            data.Table().FieldByName(QStringLiteral("Aktivni"))->SetValue(false);
        EXPECT_FALSE(box->Checked());
        data.Table().Post();  // a button's save: the box keeps the focus
        EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
        EXPECT_FALSE(data.Stored(1, QStringLiteral("Aktivni")).toBool());
        EXPECT_FALSE(box->Checked());
        grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));  // leaves the box
        EXPECT_FALSE(box->Attached());
        EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse) << "leaving wrote nothing";
        EXPECT_FALSE(data.Stored(1, QStringLiteral("Aktivni")).toBool());
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
        // Both passes expect an active row 1, and this one has just stored false, so the flag is
        // turned on again in the file.
        data.Table().Edit();
        data.Table().FieldByName(QStringLiteral("Aktivni"))->SetValue(true);
        data.Table().Post();
    }
}

TEST_F(GridFixture, MouseClickOnTheBoxNeverToggles)
{
    grid->SetSelectedIndex(Column(QStringLiteral("Aktivni")));
    TFInplaceCkBox* box = grid->CheckBox();
    ASSERT_TRUE(box->Attached());
    // The press only takes away the selected look. The value of row 1 stays true, so clicking into
    // a cell changes no data.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->Checked());
    EXPECT_FALSE(box->Selected());
}

TEST_F(GridFixture, CheckBoxOnAReadOnlyTableWritesNothing)
{
    data.Table().SetReadOnly(true);
    // The refusal is silent: Space does nothing, Down has no change to write and still moves to
    // row 2, and no message is shown.
    grid->SetSelectedIndex(Column(QStringLiteral("Aktivni")));
    Press(Qt::Key_Space);
    Press(Qt::Key_Down);
    EXPECT_EQ(data.Stored(1, QStringLiteral("Aktivni")).toBool(), true);
    EXPECT_EQ(Klic(), 2);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST_F(GridFixture, RefusedPostWhenLeavingTheCheckBoxIsShown)
{
    data.Table().BeforePost = [](TDataSet&) { throw dataset::EDatabaseError(QStringLiteral("Období je uzavřeno")); };
    grid->SetSelectedIndex(Column(QStringLiteral("Aktivni")));
    Press(Qt::Key_Space);
    // Down would write, post and move on. The refused post stops it after the first step: the
    // field holds the user's false, and the table stays on row 1 in edit.
    Press(Qt::Key_Down);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Období je uzavřeno")});
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Klic(), 1);
    EXPECT_FALSE(data.Table().FieldByName(QStringLiteral("Aktivni"))->AsBoolean());
}

// A column locked by the grid refuses every way the user changes a value
// (typing, Space, F4, the check box) while the field stays writable for the
// program; the lock follows the field's name and is lifted again.
TEST_F(GridFixture, ReadOnlyColumnRefusesTheUserButNotTheProgram)
{
    const int nazev = Column(QStringLiteral("Nazev"));
    grid->SetSelectedIndex(nazev);
    Type(QStringLiteral("Ab"));
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    // An editor with unsaved text is open at this moment, and the lock has to discard that text.
    // The lower-case name shows that fields are matched without regard to case.
    grid->SetColumnReadOnly(QStringLiteral("nazev"), true);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "an open editor of the locked column closes without writing";
    EXPECT_EQ(Text(QStringLiteral("Nazev")), QStringLiteral("Firma 1"));
    ASSERT_TRUE(grid->ColumnReadOnly(nazev));
    EXPECT_TRUE(grid->ColumnReadOnlyFlag(nazev));
    EXPECT_FALSE(data.Table().FieldByName(QStringLiteral("Nazev"))->ReadOnly());
    // Typing had put the record into edit, and the lock did not end that. Escape returns to
    // browsing, without which the state check after the next keys would prove nothing.
    Press(Qt::Key_Escape);
    ASSERT_EQ(data.Table().State(), TDataSetState::dsBrowse);

    // Three ways into an editor are tried in a row. One that got through would take the focus from
    // the grid or put the record into edit.
    Type(QStringLiteral("X"));
    Press(Qt::Key_Space);
    Press(Qt::Key_F4);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(grid->ColumnReadOnly(Column(QStringLiteral("Mesto"))));

    grid->SetColumnReadOnly(Column(QStringLiteral("Aktivni")), true);
    grid->SetSelectedIndex(Column(QStringLiteral("Aktivni")));
    Press(Qt::Key_Space);
    Press(Qt::Key_N);
    // Leaving the box is the moment when a changed value would be written and posted, so the file
    // is read only after this key.
    Press(Qt::Key_Down);
    EXPECT_EQ(data.Stored(1, QStringLiteral("Aktivni")).toBool(), true) << "the check box writes nothing";

    // The program's write is compared with the stored name of row 1, so the table is brought back
    // there first.
    data.Table().First();
    data.Table().Edit();
    data.Table().FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Programem"));
    data.Table().Post();
    EXPECT_EQ(data.Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("Programem"));

    // Taking the source away and giving it back makes the grid work out its columns again. A lock
    // kept only by column number need not outlast that.
    grid->SetDataSource(nullptr);
    grid->SetDataSource(&data.Source());
    EXPECT_TRUE(grid->ColumnReadOnly(Column(QStringLiteral("Nazev")))) << "the lock belongs to the field name";
    grid->SetColumnReadOnly(QStringLiteral("Nazev"), false);
    grid->setFocus();
    grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));
    Type(QStringLiteral("Nová"));
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(data.Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("Nová"));
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// --- memo editor ------------------------------------------------------------

TEST_F(GridFixture, TypedCharacterOpensTheMemoEditorAndEscStoresTheText)
{
    grid->SetSelectedIndex(Column(QStringLiteral("Poznamka")));
    QString shown;
    // The callback is set up before the key is pressed, because the editor runs modally within
    // that key press: when Press returns, the editor has already closed.
    test::WhenModalShown<TMemoEdit>([&](TMemoEdit* memo) {
        shown = memo->GetText();
        QTest::keyClicks(memo->RichEdit1(), QStringLiteral("hoj"));
        QTest::keyClick(memo->RichEdit1(), Qt::Key_Escape);
    });
    // The row was created without a note, so the opening letter is the whole text at first. "a"
    // from the grid and "hoj" typed in the editor make "ahoj".
    Press(Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(shown, QStringLiteral("a"));
    EXPECT_EQ(Text(QStringLiteral("Poznamka")), QStringLiteral("ahoj"));
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
    // Escape in the editor wrote the text into the field only. The record stays in edit until this
    // key posts it.
    QTest::keyClick(grid, Qt::Key_F9);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(data.Stored(1, QStringLiteral("Poznamka")).toString(), QStringLiteral("ahoj"));
}

TEST_F(GridFixture, CtrlUInTheMemoEditorRestoresTheFormerText)
{
    grid->SetSelectedIndex(Column(QStringLiteral("Poznamka")));
    test::WhenModalShown<TMemoEdit>([&](TMemoEdit* memo) {
        QTest::keyClicks(memo->RichEdit1(), QStringLiteral("bc"));
        // Ctrl+U goes back to the text from before the opening letter, not to the "a" the editor
        // started with: "abc" becomes empty. Escape then has no change to write, and the record
        // stays in browse.
        QTest::keyClick(memo->RichEdit1(), Qt::Key_U, Qt::ControlModifier);
        EXPECT_EQ(memo->GetText(), QString());
        QTest::keyClick(memo->RichEdit1(), Qt::Key_Escape);
    });
    Press(Qt::Key_A);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse) << "nothing changed";
}

TEST_F(GridFixture, MemoCellsShowTheStoredText)
{
    data.Table().Locate(QStringLiteral("Klic"), 3);
    data.Table().Edit();
    data.Table().SetFieldValue(QStringLiteral("Poznamka"), QStringLiteral("první řádek\ndruhý"));
    data.Table().Post();
    const int column = Column(QStringLiteral("Poznamka"));
    // The number only picks which record is current: 0 puts the table on Klic 3, which has the
    // note, and 2 puts it on Klic 1. Grid row 2 is thus read once as the current record and once
    // from outside it, and both must give the full text with its line break.
    for (int row : {0, 2}) {
        data.Table().Locate(QStringLiteral("Klic"), row == 0 ? 3 : 1);
        // Starts as true, so the false expected below has to be set by the call.
        bool unreadable = true;
        EXPECT_EQ(grid->MemoCellText(2, column, unreadable), QStringLiteral("první řádek\ndruhý")) << row;
        EXPECT_FALSE(unreadable);
        EXPECT_EQ(grid->MemoCellText(3, column, unreadable), QString());
        EXPECT_FALSE(unreadable) << "an empty memo is readable";
    }
}

// Notes whose other rows the engine cannot read while FailPeek is set.
class TUnreadableNotes : public dataset::TMemTable {
public:
    bool FailPeek = false;

protected:
    void InternalPeekRecords(int first, int count, std::vector<dataset::TRecordBuffer>& out) override
    {
        // Fails the way a busy engine does. Only rows fetched through this call are hit; the
        // current record comes from the table's own buffer and stays readable.
        if (FailPeek)
            throw db::EngineError::make(db::EngineErrorCode::Busy, QStringLiteral("Poznamky"));
        dataset::TMemTable::InternalPeekRecords(first, count, out);
    }
};

TEST(GridMemoCells, UnreadableMemoIsShownAsMemoPlus)
{
    test::EnsureApp();
    TRecordingBoxes boxes;
    TUnreadableNotes notes;
    notes.AddFieldDef(QStringLiteral("Klic"), dataset::TFieldType::ftInteger);
    notes.AddFieldDef(QStringLiteral("Text"), dataset::TFieldType::ftMemo);
    notes.Open();
    for (int klic : {1, 2}) {
        notes.Append();
        notes.FieldByName(QStringLiteral("Klic"))->SetAsInteger(klic);
        notes.FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("poznámka %1").arg(klic));
        notes.Post();
    }
    notes.First();
    // Raised only when both notes are in place and the first one is current, so neither filling
    // nor opening the table runs into the error.
    notes.FailPeek = true;
    dataset::TDataSource source;
    source.SetDataSet(&notes);
    QWidget window;
    window.resize(400, 200);
    auto* grid = new TFDBGrid(&window);
    grid->resize(400, 200);
    grid->SetDataSource(&source);
    bool unreadable = true;
    // Row 0 is current and needs no peek. Row 1 does, and its failure is reported through the flag
    // instead of an exception that would reach the caller.
    EXPECT_EQ(grid->MemoCellText(0, 1, unreadable), QStringLiteral("poznámka 1"));
    EXPECT_FALSE(unreadable) << "the current record is at hand";
    grid->MemoCellText(1, 1, unreadable);
    EXPECT_TRUE(unreadable) << "the cell shows (Memo)+";
    // grab paints at once, so a read that fails within painting happens here, inside the test, and
    // not in some later repaint.
    EXPECT_FALSE(grid->grab().isNull()) << "painting the unreadable cell";
    // Lowered before the window, the source and the table go, so that a read on the way down meets
    // no error.
    notes.FailPeek = false;
}

TEST_F(GridFixture, UpdateAndLayoutLocksNest)
{
    // Two update levels and one layout level are opened. One end of each leaves an update level of
    // 1 and a layout level of 0, and painting stays off until the last update level ends.
    grid->BeginUpdate();
    grid->BeginLayout();
    grid->BeginUpdate();
    EXPECT_FALSE(grid->updatesEnabled());
    grid->EndUpdate();
    grid->EndLayout();
    EXPECT_FALSE(grid->updatesEnabled()) << "the outer update lock still holds";
    EXPECT_EQ(grid->UpdateLock(), 1);
    EXPECT_EQ(grid->LayoutLock(), 0);
    grid->EndUpdate();
    EXPECT_TRUE(grid->updatesEnabled());
    // These ends have no begin. The counters stop at 0: a level of -1 would be lifted only to 0 by
    // the next BeginUpdate, and painting would stay on under a lock.
    grid->EndUpdate();
    grid->EndLayout();
    EXPECT_EQ(grid->UpdateLock(), 0) << "an end without a begin is ignored";
    EXPECT_EQ(grid->LayoutLock(), 0);
    grid->BeginUpdate();
    EXPECT_FALSE(grid->updatesEnabled()) << "the ignored ends left no debt";
    grid->EndUpdate();
}

TEST_F(GridFixture, LastLayoutLevelRelaysTheTitles)
{
    const int before = grid->horizontalHeader()->sizeHint().height();
    // A width of 40 pixels is far too little for the four words of the new label, so the title
    // needs several lines once it is measured.
    grid->horizontalHeader()->resizeSection(Column(QStringLiteral("Nazev")), 40);
    data.Table()
        .FieldByName(QStringLiteral("Nazev"))
        ->SetDisplayLabel(QStringLiteral("Název odběratele nebo dodavatele"));
    // Two levels are opened. The first end brings the nesting from 2 to 1 and leaves the titles
    // alone; the second brings it to 0 and measures them again.
    DBGridBeginLayout(grid);
    DBGridBeginLayout(grid);
    DBGridEndLayout(grid);
    EXPECT_EQ(grid->horizontalHeader()->sizeHint().height(), before) << "inner level ends without re-layout";
    DBGridEndLayout(grid);
    EXPECT_GT(grid->horizontalHeader()->sizeHint().height(), before);
    EXPECT_TRUE(grid->updatesEnabled());
}

TEST_F(GridFixture, ColumnsResizedWithinALayoutLockAreMeasuredAtItsEnd)
{
    QHeaderView* h = grid->horizontalHeader();
    const int c = Column(QStringLiteral("Nazev"));
    data.Table()
        .FieldByName(QStringLiteral("Nazev"))
        ->SetDisplayLabel(QStringLiteral("Název odběratele nebo dodavatele"));
    // At 400 pixels the long label fits on one line, which gives the height to compare with. The
    // change to 40 pixels under the lock is then the only thing that can make the row higher.
    h->resizeSection(c, 400);
    const int oneLine = h->sizeHint().height();
    grid->BeginLayout();
    h->resizeSection(c, 40);
    EXPECT_EQ(h->sizeHint().height(), oneLine) << "the titles wait for the end of the lock";
    grid->EndLayout();
    const int wrapped = h->sizeHint().height();
    EXPECT_GT(wrapped, oneLine) << "the narrow title wraps once the lock ends";
    h->resizeSection(c, 400);
    EXPECT_EQ(h->sizeHint().height(), oneLine) << "without a lock a resize measures at once";
}

TEST_F(GridFixture, TitlePressWithoutFieldsInformationShowsNoFeedback)
{
    QHeaderView* h = grid->horizontalHeader();
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
    // Without field information a title cannot sort, so the grid names no pressed title and gives
    // -1.
    EXPECT_EQ(grid->PressedTitle(), -1);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
}

// The companies with a lookup column "MestoJmeno": the town's name from a
// list of towns keyed by the company's Mesto.
class GridLookupFixture : public GridFixture {
protected:
    void SetUp() override
    {
        mesta.AddFieldDef(QStringLiteral("Kod"), dataset::TFieldType::ftString, 20);
        mesta.AddFieldDef(QStringLiteral("Jmeno"), dataset::TFieldType::ftString, 30);
        mesta.Open();
        // Only three towns get a name. The companies of "Mesto 4" and "Mesto 5" have no match in
        // this list.
        for (auto [kod, jmeno] : {std::pair{"Mesto 1", "Brno"}, {"Mesto 2", "Olomouc"}, {"Mesto 3", "Plzeň"}}) {
            mesta.Append();
            mesta.FieldByName(QStringLiteral("Kod"))->SetAsString(QString::fromUtf8(kod));
            mesta.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QString::fromUtf8(jmeno));
            mesta.Post();
        }
        // The lookup field is added while the table is closed, and opening it brings the field in
        // with the others. The base setup runs after that, so the grid finds the column when it is
        // given its source.
        data.Table().Close();
        data.Table().AddLookupField(QStringLiteral("MestoJmeno"), dataset::TFieldType::ftString, 30,
                                    QStringLiteral("Mesto"), &mesta, QStringLiteral("Kod"), QStringLiteral("Jmeno"));
        data.Table().Open();
        GridFixture::SetUp();
        // Row 2 has "Mesto 2" and shows Olomouc, the middle one of three items, so a step in
        // either direction leads to another town.
        data.Table().Locate(QStringLiteral("Klic"), 2);
        grid->SetSelectedIndex(Column(QStringLiteral("MestoJmeno")));
    }
    // The list of towns belongs to this class and is destroyed before the members of the base. The
    // window is dropped here first, so the grid cannot ask for a town after the list has gone.
    void TearDown() override { window.reset(); }

    QStringList Items(QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }

    // The lookup field keeps the address of this table, so it has to stay alive while the
    // companies are read through it.
    dataset::TMemTable mesta;
};

TEST_F(GridLookupFixture, F7ListsTheLookupValuesAndTheChoiceSetsTheKey)
{
    QTest::keyClick(grid, Qt::Key_F7);
    QComboBox* list = grid->LookupList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Items(list), (QStringList{"Brno", "Olomouc", "Plzeň"}));
    EXPECT_EQ(list->currentIndex(), 1) << "the record's own town is selected";
    EXPECT_TRUE(list->view()->isVisible()) << "the list drops down at once";
    // One step down from item 1 picks Plzeň. Its Kod, "Mesto 3", goes into the company's key
    // field, and the name shown in the lookup column follows from that.
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid->LookupList(), nullptr);
    // The window's own focus widget is asked, which does not depend on the window being the active
    // one after the drop-down has closed.
    EXPECT_EQ(window->focusWidget(), grid) << "the grid takes the focus back";
    EXPECT_EQ(data.Table().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Text(QStringLiteral("Mesto")), QStringLiteral("Mesto 3"));
    EXPECT_EQ(Text(QStringLiteral("MestoJmeno")), QStringLiteral("Plzeň"));
    QTest::keyClick(grid, Qt::Key_F9);
    EXPECT_EQ(data.Stored(2, QStringLiteral("Mesto")).toString(), QStringLiteral("Mesto 3"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(GridLookupFixture, EscClosesTheListWithoutAChange)
{
    QTest::keyClick(grid, Qt::Key_F7);
    QComboBox* list = grid->LookupList();
    ASSERT_NE(list, nullptr);
    // The key goes to the open list and not to the grid. It ends the choice only: the record was
    // never put into edit, so there is nothing to cancel.
    QTest::keyClick(list->view(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(grid->LookupList(), nullptr);
    EXPECT_EQ(window->focusWidget(), grid) << "the grid takes the focus back";
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Text(QStringLiteral("Mesto")), QStringLiteral("Mesto 2"));
}

TEST_F(GridLookupFixture, F7OpensNothingOutsideAWritableLookupColumn)
{
    grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));
    QTest::keyClick(grid, Qt::Key_F7);
    EXPECT_EQ(grid->LookupList(), nullptr) << "not a lookup column";
    grid->SetSelectedIndex(Column(QStringLiteral("MestoJmeno")));
    grid->SetReadOnly(true);
    QTest::keyClick(grid, Qt::Key_F7);
    EXPECT_EQ(grid->LookupList(), nullptr) << "read-only grid";
    // Each obstacle is removed before the next is set up, so that only one reason can keep the
    // list from opening at a time. The closed list of towns comes last, as it is not opened again.
    grid->SetReadOnly(false);
    data.Table().FieldByName(QStringLiteral("Mesto"))->SetReadOnly(true);
    QTest::keyClick(grid, Qt::Key_F7);
    EXPECT_EQ(grid->LookupList(), nullptr) << "read-only key field";
    data.Table().FieldByName(QStringLiteral("Mesto"))->SetReadOnly(false);
    mesta.Close();
    QTest::keyClick(grid, Qt::Key_F7);
    EXPECT_EQ(grid->LookupList(), nullptr) << "closed lookup table";
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
}

TEST(MemoEditorBounds, OpensBelowOrAboveTheCell)
{
    test::EnsureApp();
    TFDBGrid grid;
    // The cell covers y 10 to 29, so an editor below it starts at 30. With 120 by 45 pixels it
    // ends at x 10 + 119 = 129 and y 30 + 44 = 74, which is 29 + 45, since both corners count as
    // inside a QRect.
    grid.SetMemoEditWidth(120);
    grid.SetMemoEditHeight(45);
    const QRect screen = grid.screen()->geometry();
    const QRect below = grid.MemoEditorBounds(QRect(10, 10, 50, 20));
    EXPECT_EQ(below, QRect(QPoint(10, 30), QPoint(129, 29 + 45)));
    // Only a few pixels are left under this cell, far less than 45, so the editor goes above and
    // ends one pixel over it. Begun at the cell's left edge, 40 pixels from the border, 120 pixels
    // would run off the screen, so the right edges are lined up instead.
    const QRect corner(screen.width() - 40, screen.height() - 20, 30, 15);
    const QRect above = grid.MemoEditorBounds(corner);
    EXPECT_EQ(above.bottom(), corner.top() - 1);
    EXPECT_EQ(above.right(), corner.right());
    EXPECT_EQ(above.width(), 120);
}

// --- with the field information ------------------------------------------------

class GridInfoFixture : public GridFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because it creates the grid that the field information is attached
        // to.
        GridFixture::SetUp();
        info.SetDataSource(&data.Source());
        grid->SetFieldsInfo(&info);
        // Klic is the primary key, and a new record comes without one. Counting on from 100 gives
        // the first new record 101, clear of the rows 1 to 5.
        data.Table().OnNewRecord = [this](TDataSet& ds) {
            ds.FieldByName(QStringLiteral("Klic"))->SetAsInteger(++lastKlic);
        };
    }
    // The field information belongs to this class and is destroyed before the window of the base,
    // so the grid has to let go of it here.
    void TearDown() override { grid->SetFieldsInfo(nullptr); }

    QStringList Names()
    {
        QStringList names;
        std::vector<dataset::TRecordBuffer> rows;
        // Peeking reads the rows in the table's present order without moving the current record. A
        // hundred is more than the table has in these tests, so the list is complete.
        data.Table().PeekRecords(0, 100, rows);
        // A peeked record holds its values by field position, so the name is turned into that
        // position once, before the loop.
        const int i = data.Table().FieldByName(QStringLiteral("Nazev"))->Index();
        for (const auto& r : rows)
            names << r.values.at(i).toString();
        return names;
    }
    void ClickTitle(const QString& field, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The column number is logical. The header turns it into the place where the title is now
        // shown, and ten pixels further in the press is clear of the edge, where it would start a
        // resize.
        QHeaderView* h = grid->horizontalHeader();
        const int c = Column(field);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods,
                          QPoint(h->sectionViewportPosition(c) + 10, h->height() / 2));
    }

    TFFieldsInfo info;
    int lastKlic = 100;
};

TEST_F(GridInfoFixture, TabFieldsBecomeTheTabStops)
{
    EXPECT_TRUE(grid->HasFieldsInfo());
    for (int c = 0; c < grid->ColumnCount(); ++c)
        EXPECT_TRUE(grid->ColumnTabStop(c));
    // The first flagged field turns the rule round: with no flags all columns are stops, with at
    // least one only the flagged columns are.
    info.SetTabelator(QStringLiteral("Nazev"), true);
    info.SetTabelator(QStringLiteral("Castka"), true);
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        const QString name = grid->ColumnField(c)->FieldName();
        EXPECT_EQ(grid->ColumnTabStop(c), name == QStringLiteral("Nazev") || name == QStringLiteral("Castka"))
            << name.toStdString();
    }
    grid->SetSelectedIndex(Column(QStringLiteral("Nazev")));
    // Mesto lies between the two flagged columns and is passed over.
    Press(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), Column(QStringLiteral("Castka")));
}

TEST_F(GridInfoFixture, CellEditorReportsTheGridsDataInfo)
{
    grid->SetSelectedIndex(Column(QStringLiteral("Mesto")));
    // The letter opens the editor, which now has the focus. The call below therefore starts from a
    // plain line edit and has to find the grid around it to report the grid's marks, information
    // and field.
    Type(QStringLiteral("x"));
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* fieldsInfo = nullptr;
    dataset::TField* field = nullptr;
    GetActiveControlDataInfo(marks, fieldsInfo, field);
    EXPECT_EQ(fieldsInfo, &info);
    EXPECT_EQ(field, data.Table().FieldByName(QStringLiteral("Mesto")));
    EXPECT_EQ(marks, &grid->MarkedRows());
}

TEST_F(GridInfoFixture, DuplicatingInsertCopiesTheDuplicationFieldsOfTheLastRecord)
{
    info.SetTabelator(QStringLiteral("Nazev"), true);
    info.SetDuplikace(QStringLiteral("Mesto"), true);
    int afterInsert = 0;
    // The copying is done around the insert by way of the table's AfterInsert. The counter shows
    // that the table's own handler ran exactly once meanwhile.
    data.Table().AfterInsert = [&afterInsert](TDataSet&) { ++afterInsert; };
    Press(Qt::Key_PageDown, Qt::ControlModifier);
    Press(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(data.Table().State(), TDataSetState::dsInsert);
    EXPECT_EQ(Text(QStringLiteral("Mesto")), QStringLiteral("Mesto 5"));
    EXPECT_EQ(Text(QStringLiteral("Klic")), QStringLiteral("101")) << "the new-record handler still runs";
    EXPECT_TRUE(data.Table().Modified()) << "the copied values count as a change";
    EXPECT_EQ(grid->SelectedIndex(), Column(QStringLiteral("Nazev"))) << "the first tab column is selected";
    EXPECT_EQ(afterInsert, 1);
    // Called directly, the handler must be the plain counter again, so one call adds exactly one.
    data.Table().AfterInsert(data.Table());
    EXPECT_EQ(afterInsert, 2) << "the dataset's own AfterInsert is back";
    Type(QStringLiteral("Nová"));
    // Nazev is the only tab column, so Enter ends the record and posts it. The copied town is
    // stored with it although the user never entered that cell.
    Press(Qt::Key_Return);
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(data.Stored(101, QStringLiteral("Mesto")).toString(), QStringLiteral("Mesto 5"));
    EXPECT_EQ(data.Stored(101, QStringLiteral("Nazev")).toString(), QStringLiteral("Nová"));
}

TEST_F(GridInfoFixture, DuplicatingInsertTakesTheRecordBeforeTheInsertPosition)
{
    info.SetDuplikace(QStringLiteral("Mesto"), true);
    // The new record goes in before row 3, so the one ahead of it is row 2 and gives its town. On
    // row 1 there is none ahead, and the field stays null.
    data.Table().Locate(QStringLiteral("Klic"), 3);
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(data.Table().State(), TDataSetState::dsInsert);
    EXPECT_EQ(Text(QStringLiteral("Mesto")), QStringLiteral("Mesto 2"));
    Press(Qt::Key_Escape);
    data.Table().First();
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(data.Table().State(), TDataSetState::dsInsert);
    EXPECT_TRUE(data.Table().FieldByName(QStringLiteral("Mesto"))->IsNull())
        << "before the first record nothing is copied";
    Press(Qt::Key_Escape);
}

TEST_F(GridInfoFixture, RefusedNewRecordKeepsTheAfterInsertPairing)
{
    info.SetDuplikace(QStringLiteral("Mesto"), true);
    int afterInsert = 0;
    data.Table().AfterInsert = [&afterInsert](TDataSet&) { ++afterInsert; };
    bool refuse = true;
    // The first attempt fails in the middle of the insert, after the grid has prepared its
    // copying. The grid has to put the table's own AfterInsert back on this path too, which the
    // counts of 1 and then 2 confirm.
    data.Table().OnNewRecord = [&](TDataSet& ds) {
        if (refuse)
            throw dataset::EDatabaseError(QStringLiteral("Nelze přidat"));
        ds.FieldByName(QStringLiteral("Klic"))->SetAsInteger(200);
    };
    Press(Qt::Key_PageDown, Qt::ControlModifier);
    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Nelze přidat")});
    EXPECT_EQ(data.Table().State(), TDataSetState::dsBrowse);
    refuse = false;
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(data.Table().State(), TDataSetState::dsInsert);
    EXPECT_EQ(Text(QStringLiteral("Mesto")), QStringLiteral("Mesto 5"))
        << "at the end the last record gives the values";
    EXPECT_EQ(afterInsert, 1);
    data.Table().AfterInsert(data.Table());
    EXPECT_EQ(afterInsert, 2);
    Press(Qt::Key_Escape);
}

TEST_F(GridInfoFixture, TitleClicksSortAndKeepTheMarks)
{
    // The names are chosen so that their order differs from that of the keys: sorted upwards they
    // stand for Klic 2, 4, 1, 5, 3. An order left unchanged would be noticed.
    for (auto [klic, name] : {std::pair{1, "Cyril"}, {2, "Adam"}, {3, "Eva"}, {4, "Bohdan"}, {5, "Dana"}}) {
        data.Table().Locate(QStringLiteral("Klic"), klic);
        data.Table().Edit();
        data.Table().SetFieldValue(QStringLiteral("Nazev"), QString::fromLatin1(name));
        data.Table().Post();
    }
    for (int klic : {2, 4}) {
        data.Table().Locate(QStringLiteral("Klic"), klic);
        data.Table().MarkedRows().SetMarked(true);
    }
    ClickTitle(QStringLiteral("Nazev"));
    EXPECT_EQ(Names(), (QStringList{"Adam", "Bohdan", "Cyril", "Dana", "Eva"}));
    int pos = -1;
    EXPECT_EQ(info.GetFieldOrder(QStringLiteral("Nazev"), pos), 1);
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{2, 4})) << "marks survive the re-sort";
    // The second click turns the order round, so Bohdan, Klic 4, now stands before Adam, Klic 2.
    // The marks are still listed as 2, 4, which shows that walking them does not follow the shown
    // order.
    ClickTitle(QStringLiteral("Nazev"));
    EXPECT_EQ(Names(), (QStringList{"Eva", "Dana", "Cyril", "Bohdan", "Adam"}));
    EXPECT_EQ(MarkedKeys(data.Table()), (QList<int>{2, 4}));
    ClickTitle(QStringLiteral("Nazev"));
    EXPECT_EQ(Names(), (QStringList{"Cyril", "Adam", "Eva", "Bohdan", "Dana"}))
        << "the third click returns to the primary order";
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(GridInfoFixture, PressedTitleIsShownUntilRelease)
{
    QHeaderView* h = grid->horizontalHeader();
    const int c = Column(QStringLiteral("Nazev"));
    const QPoint at(h->sectionViewportPosition(c) + 10, h->height() / 2);
    // Two pictures of the same header are compared only for being different, so the check does not
    // depend on the colours or fonts of the style in use.
    const QImage plain = h->grab().toImage();
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(grid->PressedTitle(), c);
    EXPECT_NE(h->grab().toImage(), plain) << "the pressed title is drawn inverted";
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(grid->PressedTitle(), -1);
    QTest::mousePress(h->viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(grid->PressedTitle(), -1) << "only a left press may re-sort";
    QTest::mouseRelease(h->viewport(), Qt::RightButton, Qt::NoModifier, at);
}

TEST_F(GridInfoFixture, PopupSortAndFlagItems)
{
    TFEdPopMenu menu(grid);
    grid->SetSelectedIndex(Column(QStringLiteral("Mesto")));
    menu.UpdateItems(grid);
    EXPECT_TRUE(menu.Item(QStringLiteral("miNOorder"))->isChecked());
    EXPECT_TRUE(menu.Item(QStringLiteral("miOznacVse"))->isEnabled());
    EXPECT_EQ(menu.Item(QStringLiteral("miOznacVse"))->text(), QStringLiteral("Označit &všechny"));
    // The order from Z to A is reported as 2, while the first title click gives 1. The table then
    // stands on the first row of the new order, which is "Mesto 5".
    menu.Item(QStringLiteral("miZAorder"))->trigger();
    int pos = -1;
    EXPECT_EQ(info.GetFieldOrder(QStringLiteral("Mesto"), pos), 2);
    EXPECT_EQ(Text(QStringLiteral("Mesto")), QStringLiteral("Mesto 5")) << "the table shows the new order";
    // The sort has changed the state behind the menu, so the items are brought up to date before
    // the flag items are triggered for the same column.
    menu.UpdateItems(grid);
    menu.Item(QStringLiteral("miTabelator"))->trigger();
    EXPECT_TRUE(info.IsTabulator(QStringLiteral("Mesto")));
    menu.Item(QStringLiteral("miDuplikace"))->trigger();
    EXPECT_TRUE(info.IsDuplicate(QStringLiteral("Mesto")));
    data.Table().Edit();
    menu.UpdateItems(grid);
    EXPECT_FALSE(menu.Item(QStringLiteral("miOznacVse"))->isEnabled()) << "no marking while the record is edited";
    // Ends the edit, so that the fixture is taken down with the table in browse.
    data.Table().Cancel();
}

// --- screenshot ---------------------------------------------------------------

// A grid with a detail panel, grabbed under the offscreen platform and kept
// beside the test program as an artefact of the run.
TEST(GridScreenshot, GridWithDetailPanel)
{
    TFirmyData data(12);
    data.Table().FieldByName(QStringLiteral("Nazev"))->SetDisplayLabel(QStringLiteral("Název firmy"));
    data.Table().FieldByName(QStringLiteral("Mesto"))->SetDisplayLabel(QStringLiteral("Město"));
    data.Table().FieldByName(QStringLiteral("Castka"))->SetDisplayLabel(QStringLiteral("Částka"));
    data.Table().FieldByName(QStringLiteral("Aktivni"))->SetDisplayLabel(QStringLiteral("Aktivní"));
    data.Table().FieldByName(QStringLiteral("Poznamka"))->SetDisplayLabel(QStringLiteral("Poznámka"));
    QWidget window;
    window.resize(640, 420);
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new TFDBGrid(&window);
    grid->SetDataSource(&data.Source());
    layout->addWidget(grid, 1);
    auto* panel = new TFScrollBox(&window);
    // Created without a parent; setWidget below hands it to the scroll box, which deletes it
    // together with the window.
    auto* inner = new QWidget;
    auto* form = new QGridLayout(inner);
    auto* nazev = new TFDBEdit(inner);
    nazev->SetDataSource(&data.Source());
    nazev->SetDataField(QStringLiteral("Nazev"));
    auto* mesto = new TFDBEdit(inner);
    mesto->SetDataSource(&data.Source());
    mesto->SetDataField(QStringLiteral("Mesto"));
    auto* castka = new TFDBEdit(inner);
    castka->SetDataSource(&data.Source());
    castka->SetDataField(QStringLiteral("Castka"));
    auto* aktivni = new TFDBCheckBox(inner);
    aktivni->setText(QStringLiteral("Aktivní"));
    aktivni->SetDataSource(&data.Source());
    aktivni->SetDataField(QStringLiteral("Aktivni"));
    auto* lNazev = new TFLabel(QStringLiteral("&Název:"), inner);
    lNazev->SetFocusControl(nazev);
    lNazev->SetLkpMode(true);
    auto* lMesto = new TFLabel(QStringLiteral("&Město:"), inner);
    lMesto->SetFocusControl(mesto);
    auto* lCastka = new TFLabel(QStringLiteral("Čá&stka:"), inner);
    lCastka->SetFocusControl(castka);
    form->addWidget(lNazev, 0, 0);
    form->addWidget(nazev, 0, 1);
    form->addWidget(lMesto, 1, 0);
    form->addWidget(mesto, 1, 1);
    form->addWidget(lCastka, 0, 2);
    form->addWidget(castka, 0, 3);
    form->addWidget(aktivni, 1, 3);
    panel->setWidget(inner);
    panel->setWidgetResizable(true);
    layout->addWidget(panel);
    // Rows 3 and 5 are marked and row 2 is made current, so the picture shows marked, plain and
    // current rows side by side.
    data.Table().Locate(QStringLiteral("Klic"), 3);
    data.Table().MarkedRows().SetMarked(true);
    data.Table().Locate(QStringLiteral("Klic"), 5);
    data.Table().MarkedRows().SetMarked(true);
    data.Table().Locate(QStringLiteral("Klic"), 2);
    test::ShowActive(&window);
    grid->setFocus();
    grid->SetSelectedIndex(1);
    QApplication::processEvents();
    const QImage shot = window.grab().toImage();
    // grab draws in device pixels, so the size is scaled before comparing: at 640 by 420 and a
    // ratio of 2 the picture is 1280 by 840.
    EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatio());
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("grid_with_detail_panel.png"));
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    // The panel shares the grid's source, so its edit shows the row the table was left on.
    EXPECT_EQ(nazev->text(), QStringLiteral("Firma 2"));
}

}  // namespace
}  // namespace pelorn
