#include "office/sheet/QWorkbook.h"
#include "office/sheet/QWorkbookBook.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace pelorn::office;

namespace {

QString Shown(const TWorkbook& book, int row, int col) { return book.DisplayText(book.ActiveSheetIndex(), row, col); }

// ---- recalculation ----------------------------------------------------------

// A change reaches every formula that reads it, through chains, ranges and
// other sheets, each formula computed after those it reads.
TEST(WorkbookRecalc, ChangesFollowDependencies)
{
    TWorkbook book;
    book.SetCellText(0, 0, QStringLiteral("1"));
    book.SetCellText(0, 1, QStringLiteral("=A1*10"));       // 10
    book.SetCellText(0, 2, QStringLiteral("=A2+A1"));       // 11
    book.SetCellText(1, 0, QStringLiteral("=SUM(A1:A3)"));  // 22
    book.SetCellText(1, 1, QStringLiteral("=B1-A3"));       // 11
    book.AddSheet();
    book.SetCellText(1, 0, 0, QStringLiteral("='List 1'!B2*2"));  // 22
    book.SetActiveSheet(0);
    EXPECT_EQ(book.DisplayText(0, 1, 1), QStringLiteral("11"));
    book.SetCellText(0, 0, QStringLiteral("2"));
    EXPECT_EQ(book.DisplayText(0, 1, 0), QStringLiteral("20"));
    EXPECT_EQ(book.DisplayText(0, 2, 0), QStringLiteral("22"));
    EXPECT_EQ(book.DisplayText(0, 0, 1), QStringLiteral("44"));
    EXPECT_EQ(book.DisplayText(0, 1, 1), QStringLiteral("22"));
    EXPECT_EQ(book.DisplayText(1, 0, 0), QStringLiteral("44"));
    // A cell written later inside a range that a formula reads.
    book.SetCellText(0, 9, QStringLiteral("100"));
    book.SetCellText(2, 0, QStringLiteral("=SUM(A1:A20)"));
    book.SetCellText(0, 15, QStringLiteral("1"));
    EXPECT_EQ(Shown(book, 0, 2), QStringLiteral("145"));
    // Replacing a formula by a value keeps its readers right.
    book.SetCellText(0, 1, QStringLiteral("5"));
    EXPECT_EQ(Shown(book, 2, 0), QStringLiteral("7"));
    EXPECT_EQ(Shown(book, 0, 2), QStringLiteral("115"));
}

// A long chain is computed without deep recursion.
TEST(WorkbookRecalc, LongChain)
{
    TWorkbook book;
    book.BeginUpdate();
    book.SetCellText(0, 0, QStringLiteral("1"));
    for (int r = 1; r < 10000; ++r)
        book.SetCellText(0, r, QStringLiteral("=A%1+1").arg(r));
    book.EndUpdate();
    EXPECT_EQ(Shown(book, 9999, 0), QStringLiteral("10000"));
    book.SetCellText(0, 0, QStringLiteral("101"));
    EXPECT_EQ(Shown(book, 9999, 0), QStringLiteral("10100"));
}

// With automatic calculation off, an entered formula shows its own result
// but its readers wait for the command; switching it on recalculates.
TEST(WorkbookRecalc, AutomaticOffWaitsForTheCommand)
{
    for (const bool byCommand : {true, false}) {
        TWorkbook book;
        book.SetCellText(0, 0, QStringLiteral("2"));
        book.SetCellText(1, 0, QStringLiteral("=A1*3"));
        book.SetAutoRecalc(false);
        book.SetCellText(0, 0, QStringLiteral("5"));
        book.SetCellText(2, 0, QStringLiteral("=B1+1"));
        EXPECT_EQ(Shown(book, 0, 1), QStringLiteral("6"));
        EXPECT_EQ(Shown(book, 0, 2), QStringLiteral("7"));
        if (byCommand)
            book.Recalculate();
        else
            book.SetAutoRecalc(true);
        EXPECT_EQ(Shown(book, 0, 1), QStringLiteral("15"));
        EXPECT_EQ(Shown(book, 0, 2), QStringLiteral("16"));
    }
}

// A cycle gives #REF! in its cells and in those that read them; breaking it
// computes them again.
TEST(WorkbookRecalc, CycleGivesItsError)
{
    TWorkbook book;
    book.SetCellText(0, 0, QStringLiteral("=A1+1"));
    EXPECT_EQ(Shown(book, 0, 0), QStringLiteral("#REF!"));
    book.SetCellText(1, 0, QStringLiteral("=C1"));
    book.SetCellText(2, 0, QStringLiteral("=SUM(B1:B2)"));
    book.SetCellText(3, 0, QStringLiteral("=C1*2"));
    book.SetCellText(4, 0, QStringLiteral("7"));
    EXPECT_EQ(Shown(book, 0, 1), QStringLiteral("#REF!"));
    EXPECT_EQ(Shown(book, 0, 2), QStringLiteral("#REF!"));
    EXPECT_EQ(Shown(book, 0, 3), QStringLiteral("#REF!"));
    EXPECT_EQ(Shown(book, 0, 4), QStringLiteral("7"));
    book.SetCellText(1, 0, QStringLiteral("=E1"));
    EXPECT_EQ(Shown(book, 0, 1), QStringLiteral("7"));
    EXPECT_EQ(Shown(book, 0, 2), QStringLiteral("7"));
    EXPECT_EQ(Shown(book, 0, 3), QStringLiteral("14"));
}

// ---- history ----------------------------------------------------------------

// Every command is one step; undo and redo restore values, formulas with
// their results, styles, merges, hidden rows and sheets.
TEST(WorkbookHistory, UndoAndRedoRestoreEachStep)
{
    TWorkbook book;
    EXPECT_FALSE(book.CanUndo());
    book.SetCellText(0, 0, QStringLiteral("1"));
    book.SetCellText(0, 1, QStringLiteral("2"));
    book.InsertSummaryFormula({0, 0, 1, 0}, 0);
    book.ApplyStyle({0, 0, 2, 0}, swBold | swAlign, haRight, QString(), 0, fsBold);
    book.Merge({0, 1, 1, 2});
    book.SetRowsHidden(1, 1, true);
    book.AddSheet();
    ASSERT_EQ(book.UndoCount(), 7);
    EXPECT_EQ(book.DisplayText(0, 2, 0), QStringLiteral("3"));

    book.Undo();  // the sheet
    EXPECT_EQ(book.SheetCount(), 1);
    book.Undo();  // the hidden row
    EXPECT_FALSE(book.Sheet(0).RowHidden(1));
    book.Undo();  // the merge
    EXPECT_TRUE(book.Sheet(0).Merges().empty());
    book.Undo();  // the style of three cells at once
    EXPECT_FALSE(book.Sheet(0).Cell(0, 0)->style.bold);
    EXPECT_FALSE(book.Sheet(0).Cell(2, 0)->style.bold);
    book.Undo();  // the summary
    EXPECT_EQ(book.Sheet(0).Cell(2, 0), nullptr);
    book.Undo();  // the second value
    EXPECT_EQ(book.DisplayText(0, 1, 0), QString());
    EXPECT_TRUE(book.CanUndo());
    EXPECT_TRUE(book.CanRedo());

    for (int i = 0; i < 6; ++i)
        book.Redo();
    EXPECT_FALSE(book.CanRedo());
    EXPECT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.DisplayText(0, 2, 0), QStringLiteral("3"));
    EXPECT_TRUE(book.Sheet(0).Cell(2, 0)->style.bold);
    EXPECT_EQ(book.Sheet(0).Cell(2, 0)->style.hAlign, haRight);
    EXPECT_TRUE(book.Sheet(0).RowHidden(1));
    ASSERT_EQ(book.Sheet(0).Merges().size(), 1u);

    // Undoing a value recomputes the formulas that read it.
    book.SetCellText(0, 0, 0, QStringLiteral("10"));
    EXPECT_EQ(book.DisplayText(0, 2, 0), QStringLiteral("12"));
    book.Undo();
    EXPECT_EQ(book.DisplayText(0, 2, 0), QStringLiteral("3"));
    // A new change drops what could be redone.
    book.SetCellText(0, 0, 5, QStringLiteral("x"));
    EXPECT_FALSE(book.CanRedo());
}

// While the history is locked nothing is recorded; New empties it.
TEST(WorkbookHistory, LockedChangesAreNotRecorded)
{
    TWorkbook book;
    book.SetCellText(0, 0, QStringLiteral("1"));
    book.LockUndo();
    book.SetCellText(0, 1, QStringLiteral("2"));
    book.SetCellDate(0, 2, QDateTime(QDate(2008, 1, 1), QTime(0, 0)));
    book.UnlockUndo();
    EXPECT_EQ(book.UndoCount(), 1);
    EXPECT_TRUE(book.Modified());
    book.NewBook();
    EXPECT_FALSE(book.CanUndo());
    EXPECT_FALSE(book.Modified());
    EXPECT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.Sheet(0).Name(), QStringLiteral("List 1"));
    EXPECT_TRUE(book.Sheet(0).Cells().empty());
}

// ---- sheets -----------------------------------------------------------------

TEST(WorkbookSheets, AddSheetNamesTheNextFreeNumber)
{
    TWorkbook book;
    book.AddSheet();
    book.AddSheet();
    EXPECT_EQ(book.Sheet(1).Name(), QStringLiteral("List 2"));
    EXPECT_EQ(book.Sheet(2).Name(), QStringLiteral("List 3"));
    EXPECT_EQ(book.ActiveSheetIndex(), 2);
    EXPECT_EQ(book.ActiveSheet().Selection(), TSheetRange::Cell(0, 0));
    EXPECT_FALSE(book.Modified());
    // With "List 2" gone, the count would give "List 3" a second time.
    book.SetActiveSheet(1);
    ASSERT_TRUE(book.DeleteActiveSheet([] { return true; }));
    book.AddSheet();
    EXPECT_EQ(book.Sheet(2).Name(), QStringLiteral("List 4"));
}

// Renaming to a name another sheet has, in any letter case, is refused and
// the old name stays; the modified flag is set either way.
TEST(WorkbookSheets, RenameRefusesTakenAndUnwritableNames)
{
    struct Case {
        const char* name;
        TSheetRename result;
    };
    const Case cases[] = {
        {"list 1", TSheetRename::Duplicate},     {"LIST 1", TSheetRename::Duplicate},
        {"ŽIVOTNÍ", TSheetRename::Duplicate},    {"", TSheetRename::Invalid},
        {"a/b", TSheetRename::Invalid},          {"0123456789012345678901234567890123", TSheetRename::Invalid},
        {"Přehled 2008", TSheetRename::Renamed},
    };
    for (const Case& c : cases) {
        TWorkbook book;
        book.AddSheet();
        book.AddSheet();
        book.RenameSheet(2, QStringLiteral("životní"));
        book.SetModified(false);
        EXPECT_EQ(book.RenameSheet(1, QString::fromUtf8(c.name)), c.result) << c.name;
        EXPECT_EQ(book.Sheet(1).Name(),
                  c.result == TSheetRename::Renamed ? QString::fromUtf8(c.name) : QStringLiteral("List 2"));
        EXPECT_TRUE(book.Modified());
    }
    // Its own name in another case is no clash.
    TWorkbook book;
    EXPECT_EQ(book.RenameSheet(0, QStringLiteral("LIST 1")), TSheetRename::Renamed);
    EXPECT_EQ(SheetNameTakenMessage(QStringLiteral("Data")), QStringLiteral("Jméno listu Data již existuje"));
}

TEST(WorkbookSheets, DeletingTheOnlySheetStartsANewBookWithoutAsking)
{
    TWorkbook book;
    book.SetCellText(0, 0, QStringLiteral("x"));
    book.RenameSheet(0, QStringLiteral("Data"));
    int asked = 0;
    EXPECT_TRUE(book.DeleteActiveSheet([&asked] { return ++asked > 0; }));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.Sheet(0).Name(), QStringLiteral("List 1"));
    EXPECT_TRUE(book.Sheet(0).Cells().empty());
    EXPECT_FALSE(book.CanUndo());

    // With two sheets the answer decides.
    book.AddSheet();
    book.SetModified(false);
    EXPECT_FALSE(book.DeleteActiveSheet([] { return false; }));
    EXPECT_EQ(book.SheetCount(), 2);
    EXPECT_FALSE(book.Modified());
    EXPECT_TRUE(book.DeleteActiveSheet([] { return true; }));
    EXPECT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.ActiveSheetIndex(), 0);
    EXPECT_TRUE(book.Modified());
}

// Closing a modified workbook: Yes saves and closes even when the save is
// cancelled, No closes, Cancel stays.
TEST(WorkbookSheets, SaveQuestion)
{
    int saves = 0;
    const auto cancelledSave = [&saves] {
        ++saves;
        return false;
    };
    EXPECT_TRUE(ProceedAfterSaveQuestion(TSaveAnswer::Yes, cancelledSave));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(ProceedAfterSaveQuestion(TSaveAnswer::No, cancelledSave));
    EXPECT_FALSE(ProceedAfterSaveQuestion(TSaveAnswer::Cancel, cancelledSave));
    EXPECT_EQ(saves, 1);
}

// ---- commands over a selection ------------------------------------------

TEST(WorkbookCommands, SummaryGoesBelowTheSelectionInItsRightColumn)
{
    struct Case {
        TSheetRange selection;
        int index;
        int row, col;
        const char* formula;
        const char* shown;
    };
    const Case cases[] = {
        {{2, 1, 11, 1}, 0, 12, 1, "=SUM(B3:B12)", "55"}, {{2, 0, 3, 1}, 1, 4, 1, "=AVERAGE(A3:B4)", "2,5"},
        {{5, 1, 5, 1}, 2, 6, 1, "=COUNT(B6)", "1"},      {{2, 1, 11, 1}, 3, 12, 1, "=MAX(B3:B12)", "10"},
        {{2, 0, 4, 0}, 4, 5, 0, "=MIN(A3:A5)", "3"},
    };
    for (const Case& c : cases) {
        TWorkbook book;
        for (int r = 2; r < 12; ++r) {
            book.SetCellText(0, r, QString::number(r + 1));
            book.SetCellText(1, r, QString::number(r - 1));
            book.SetCellText(2, r, QString::number(r + 10));
        }
        EXPECT_EQ(book.InsertSummaryFormula(c.selection, c.index), std::make_pair(c.row, c.col));
        EXPECT_EQ(book.EditText(0, c.row, c.col), QString::fromUtf8(c.formula));
        EXPECT_EQ(book.DisplayText(0, c.row, c.col), QString::fromUtf8(c.shown));
    }
    ASSERT_EQ(SummaryFunctions().size(), 5u);
    EXPECT_EQ(SummaryFunctions()[1].caption, QStringLiteral("Průměr (AVERAGE)"));
}

// The presets draw the selection's edges on the cells around it: the left
// edge of column L, the top edge of row T, the left edge of column R+1, the
// top edge of row B+1, and the inner lines; "keep" leaves an edge alone.
TEST(WorkbookCommands, BorderPresets)
{
    constexpr int k = kBorderKeep;
    const int expected[12][5] = {
        {0, 0, 0, 0, 0}, {k, k, k, 6, k}, {k, 1, k, 5, k}, {k, k, k, 1, k}, {k, k, k, 5, k}, {1, 1, 1, 1, 1},
        {1, k, k, k, k}, {k, 1, k, 1, k}, {1, 1, 1, 1, k}, {k, k, 1, k, k}, {k, 1, k, 6, k}, {5, 5, 5, 5, k},
    };
    // The selection B2:C3; every edge starts double-lined (6) so that a kept
    // edge can be told from a drawn one.
    const TSheetRange sel{1, 1, 2, 2};
    for (int entry = 0; entry < 12; ++entry) {
        TWorkbook book;
        book.SetSelection(sel);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) {
                TCellStyle s;
                s.borderLeft = s.borderTop = 2;
                book.SetCellStyle(0, r, c, s);
            }
        book.ApplyBorderPreset(sel, entry);
        const TSheet& sh = book.Sheet(0);
        // A cell left with no style at all is no longer stored.
        auto left = [&sh](int r, int c) { return sh.Cell(r, c) ? sh.Cell(r, c)->style.borderLeft : 0; };
        auto top = [&sh](int r, int c) { return sh.Cell(r, c) ? sh.Cell(r, c)->style.borderTop : 0; };
        auto want = [](int v) { return v == kBorderKeep ? 2 : v; };
        const int* e = expected[entry];
        for (int r = 1; r <= 2; ++r) {
            EXPECT_EQ(left(r, 1), want(e[0])) << entry;
            EXPECT_EQ(left(r, 3), want(e[2])) << entry;
            EXPECT_EQ(left(r, 2), want(e[4])) << entry;  // the inner vertical line
        }
        for (int c = 1; c <= 2; ++c) {
            EXPECT_EQ(top(1, c), want(e[1])) << entry;
            EXPECT_EQ(top(3, c), want(e[3])) << entry;
            EXPECT_EQ(top(2, c), want(e[4])) << entry;  // the inner horizontal line
        }
        // Nothing outside the selection's edges changes.
        EXPECT_EQ(left(0, 1), 2);
        EXPECT_EQ(top(1, 0), 2);
        EXPECT_EQ(left(3, 3), 2);
        EXPECT_EQ(top(3, 3), 2);
        EXPECT_EQ(left(1, 4), 2);
        EXPECT_EQ(top(4, 1), 2);
        EXPECT_EQ(book.UndoCount(), 26) << "the preset is one step";
    }
}

// A style member takes its bit from the style set and leaves the others.
TEST(WorkbookCommands, ApplyStyleChangesOnlyWhatIsAsked)
{
    TWorkbook book;
    book.ApplyStyle({0, 0, 1, 1}, swBold | swItalic | swFontName | swFontSize, 0, QStringLiteral("Serif"), 12,
                    fsBold | fsItalic | fsStrike);
    const TCellStyle s = book.Sheet(0).Cell(1, 1)->style;
    EXPECT_TRUE(s.bold);
    EXPECT_TRUE(s.italic);
    EXPECT_FALSE(s.strike) << "strike-out was not asked for";
    EXPECT_EQ(s.fontName, QStringLiteral("Serif"));
    EXPECT_EQ(s.fontSize, 12);
    book.ApplyStyle({0, 0, 1, 1}, swItalic | swUnderline | swAlign, haCenter, QString(), 0, fsUnderline);
    const TCellStyle t = book.Sheet(0).Cell(0, 1)->style;
    EXPECT_TRUE(t.bold);
    EXPECT_FALSE(t.italic);
    EXPECT_TRUE(t.underline);
    EXPECT_EQ(t.hAlign, haCenter);
    EXPECT_EQ(t.fontName, QStringLiteral("Serif"));
    // A whole column changes its written cells only.
    book.SetCellText(4, 700000, QStringLiteral("x"));
    book.ApplyStyle({0, 4, kSheetMaxRows - 1, 4}, swBold, 0, QString(), 0, fsBold);
    EXPECT_TRUE(book.Sheet(0).Cell(700000, 4)->style.bold);
    EXPECT_EQ(book.Sheet(0).Cells().size(), 5u);
}

TEST(WorkbookCommands, EffectiveAlignment)
{
    TWorkbook book;
    book.SetCellText(0, 0, QStringLiteral("1,5"));
    book.SetCellText(0, 1, QStringLiteral("text"));
    book.SetCellText(0, 2, QStringLiteral("1.2.2008"));
    book.SetCellText(0, 3, QStringLiteral("2"));
    book.ApplyStyle({3, 0, 3, 0}, swAlign, haJustify, QString(), 0, 0);
    book.SetCellText(0, 4, QStringLiteral("text"));
    book.ApplyStyle({4, 0, 4, 0}, swAlign, haCenter, QString(), 0, 0);
    const int expected[] = {haRight, haLeft, haRight, haLeft, haCenter, haLeft};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(book.EffectiveHAlign(0, r, 0), expected[r]) << r;
}

TEST(WorkbookCommands, MergesAndHiddenRowsAndColumns)
{
    TWorkbook book;
    book.SetModified(false);
    book.Merge({0, 0, 0, 0});
    EXPECT_TRUE(book.Sheet(0).Merges().empty()) << "one cell is no merge";
    EXPECT_FALSE(book.CanUndo());
    book.Merge({0, 0, 1, 2});
    book.Merge({5, 5, 6, 6});
    book.Merge({1, 2, 3, 3});  // overlaps the first: it replaces it
    EXPECT_EQ(book.Sheet(0).Merges(), (std::vector<TSheetRange>{{5, 5, 6, 6}, {1, 2, 3, 3}}));
    EXPECT_TRUE(book.Modified());
    book.Split({6, 6, 6, 6});
    EXPECT_EQ(book.Sheet(0).Merges(), (std::vector<TSheetRange>{{1, 2, 3, 3}}));

    book.SetRowsHidden(2, 4, true);
    book.SetColumnsHidden(1, 1, true);
    book.SetRowsHidden(3, 3, false);
    EXPECT_EQ(book.Sheet(0).Layout().hiddenRows, (std::set<int>{2, 4}));
    EXPECT_EQ(book.Sheet(0).Layout().hiddenColumns, (std::set<int>{1}));
    const int steps = book.UndoCount();
    book.SetColumnsHidden(5, 5, false);  // nothing to show: no step
    EXPECT_EQ(book.UndoCount(), steps);
    book.SetCellsHidden({7, 8, 8, 9}, true);  // rows and columns at once, one step
    EXPECT_EQ(book.Sheet(0).Layout().hiddenRows, (std::set<int>{2, 4, 7, 8}));
    EXPECT_EQ(book.Sheet(0).Layout().hiddenColumns, (std::set<int>{1, 8, 9}));
    book.Undo();
    EXPECT_EQ(book.Sheet(0).Layout().hiddenRows, (std::set<int>{2, 4}));
    EXPECT_EQ(book.Sheet(0).Layout().hiddenColumns, (std::set<int>{1}));
}

}  // namespace

// ---- inserting and deleting cells -----------------------------------------

namespace {

struct ShiftCase {
    const char* what;
    bool insert;
    int kind;
    TSheetRange range;
    std::vector<std::pair<const char*, const char*>> cells;  // cell of the first sheet, edit text
    const char* otherSheet;                                  // 'List 2'!A1 afterwards
};

// Columns A and B hold 1..5 and 10..50; D1 =SUM(A1:A5), D2 =A3, D3 =B4*2,
// D4 =SUM(A2:B3); the second sheet reads 'List 1'!A3.
void BuildShiftSample(TWorkbook& book)
{
    for (int r = 0; r < 5; ++r) {
        book.SetCellText(0, r, QString::number(r + 1));
        book.SetCellText(1, r, QString::number((r + 1) * 10));
    }
    book.SetCellText(3, 0, QStringLiteral("=SUM(A1:A5)"));
    book.SetCellText(3, 1, QStringLiteral("=A3"));
    book.SetCellText(3, 2, QStringLiteral("=B4*2"));
    book.SetCellText(3, 3, QStringLiteral("=SUM(A2:B3)"));
    book.AddSheet();
    book.SetCellText(0, 0, QStringLiteral("='List 1'!A3"));
    book.SetActiveSheet(0);
}

class WorkbookShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(WorkbookShift, CellsAndFormulasFollow)
{
    const ShiftCase& c = GetParam();
    TWorkbook book;
    BuildShiftSample(book);
    std::map<QString, QString> before;
    for (const auto& [key, cell] : book.Sheet(0).Cells())
        before[SheetCellName(TSheet::RowOf(key), TSheet::ColumnOf(key))] =
            book.EditText(0, TSheet::RowOf(key), TSheet::ColumnOf(key));
    const int steps = book.UndoCount();
    if (c.insert)
        book.InsertCells(c.range, c.kind);
    else
        book.DeleteCells(c.range, c.kind);
    for (const auto& [name, text] : c.cells) {
        int row = 0, col = 0;
        ASSERT_TRUE(ParseSheetCellName(QString::fromLatin1(name), &row, &col));
        EXPECT_EQ(book.EditText(0, row, col), QString::fromUtf8(text)) << c.what << " " << name;
    }
    EXPECT_EQ(book.EditText(1, 0, 0), QString::fromUtf8(c.otherSheet)) << c.what;
    EXPECT_EQ(book.UndoCount(), steps + 1) << c.what;
    book.Undo();
    std::map<QString, QString> after;
    for (const auto& [key, cell] : book.Sheet(0).Cells())
        after[SheetCellName(TSheet::RowOf(key), TSheet::ColumnOf(key))] =
            book.EditText(0, TSheet::RowOf(key), TSheet::ColumnOf(key));
    EXPECT_EQ(after, before) << c.what;
    EXPECT_EQ(book.EditText(1, 0, 0), QStringLiteral("='List 1'!A3"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkbookShift,
    ::testing::Values(
        ShiftCase{"insert a row",
                  true,
                  3,
                  {1, 0, 1, 0},
                  {{"A2", ""},
                   {"A3", "2"},
                   {"A6", "5"},
                   {"D1", "=SUM(A1:A6)"},
                   {"D2", ""},
                   {"D3", "=A4"},
                   {"D4", "=B5*2"},
                   {"D5", "=SUM(A3:B4)"}},
                  "='List 1'!A4"},
        ShiftCase{"delete two rows",
                  false,
                  3,
                  {1, 3, 2, 3},
                  {{"A2", "4"}, {"A3", "5"}, {"A4", ""}, {"D1", "=SUM(A1:A3)"}, {"D2", "=SUM(#REF!)"}, {"D3", ""}},
                  "=#REF!"},
        ShiftCase{"insert cells shifted right",
                  true,
                  0,
                  {1, 0, 1, 0},
                  {{"A2", ""},
                   {"B2", "2"},
                   {"C2", "20"},
                   {"E2", "=A3"},
                   {"D1", "=SUM(A1:A5)"},
                   {"D3", "=B4*2"},
                   {"D4", "=SUM(A2:B3)"}},
                  "='List 1'!A3"},
        ShiftCase{"delete a column",
                  false,
                  2,
                  {0, 0, 0, 0},
                  {{"A1", "10"}, {"C1", "=SUM(#REF!)"}, {"C2", "=#REF!"}, {"C3", "=A4*2"}, {"C4", "=SUM(A2:A3)"}},
                  "=#REF!"},
        ShiftCase{"delete cells shifted up",
                  false,
                  1,
                  {0, 1, 1, 1},
                  {{"B1", "30"}, {"B3", "50"}, {"B4", ""}, {"A1", "1"}, {"D3", "=B2*2"}, {"D4", "=SUM(A2:B3)"}},
                  "='List 1'!A3"},
        ShiftCase{"insert columns inside a range",
                  true,
                  2,
                  {0, 1, 0, 2},
                  {{"D1", "10"}, {"F1", "=SUM(A1:A5)"}, {"F4", "=SUM(A2:D3)"}, {"F3", "=D4*2"}},
                  "='List 1'!A3"}));

// The results follow too: a deleted row leaves the sums of what stays.
TEST(WorkbookShiftResults, SumsFollow)
{
    TWorkbook book;
    BuildShiftSample(book);
    book.DeleteCells({1, 0, 1, 0}, 3);
    EXPECT_EQ(book.DisplayText(0, 0, 3), QStringLiteral("13"));
    EXPECT_EQ(book.DisplayText(0, 1, 3), QStringLiteral("80")) << "=B4*2 is now =B3*2";
    book.InsertCells({0, 0, 0, 0}, 3);
    EXPECT_EQ(book.DisplayText(0, 1, 3), QStringLiteral("13"));
}

TEST(WorkbookShiftResults, MergesAndHiddenMove)
{
    TWorkbook book;
    book.Merge({1, 1, 2, 2});
    book.SetRowsHidden(3, 3, true);
    book.SetColumnsHidden(3, 3, true);
    book.InsertCells({0, 0, 0, 0}, 3);
    EXPECT_EQ(book.Sheet(0).Merges(), std::vector<TSheetRange>{TSheetRange({2, 1, 3, 2})});
    EXPECT_EQ(book.Sheet(0).Layout().hiddenRows, std::set<int>{4});
    book.DeleteCells({0, 0, 0, 0}, 2);
    EXPECT_EQ(book.Sheet(0).Merges(), std::vector<TSheetRange>{TSheetRange({2, 0, 3, 1})});
    EXPECT_EQ(book.Sheet(0).Layout().hiddenColumns, std::set<int>{2});
    book.InsertCells({3, 0, 3, 0}, 3);  // inside the merge: it grows
    EXPECT_EQ(book.Sheet(0).Merges(), std::vector<TSheetRange>{TSheetRange({2, 0, 4, 1})});
    book.DeleteCells({2, 0, 2, 0}, 3);  // cuts it: split
    EXPECT_TRUE(book.Sheet(0).Merges().empty());
}

}  // namespace

// ---- sorting, copying and pasting -------------------------------------------

namespace {

QStringList ColumnTexts(const TWorkbook& book, int col, int top, int bottom)
{
    QStringList texts;
    for (int r = top; r <= bottom; ++r)
        texts << book.EditText(0, r, col);
    return texts;
}

// Rows sort by the range's left column: numbers, texts in Czech order,
// truth values, errors, and empty keys last both ways; equal keys keep
// their order, the other columns move with their key.
TEST(WorkbookSort, RowsFollowTheirKey)
{
    const QStringList keys = {QStringLiteral("chata"),   QStringLiteral("10"),     QString(),
                              QStringLiteral("Cena"),    QStringLiteral("PRAVDA"), QStringLiteral("2"),
                              QStringLiteral("#DIV/0!"), QStringLiteral("čáp"),    QStringLiteral("10")};
    struct Case {
        bool descending;
        QStringList keys;
        QStringList second;
    };
    const Case cases[] = {
        {false,
         {"2", "10", "10", "Cena", "čáp", "chata", "PRAVDA", "#DIV/0!", ""},
         {"r6", "r2", "r9", "r4", "r8", "r1", "r5", "r7", "r3"}},
        {true,
         {"#DIV/0!", "PRAVDA", "chata", "čáp", "Cena", "10", "10", "2", ""},
         {"r7", "r5", "r1", "r8", "r4", "r2", "r9", "r6", "r3"}},
    };
    for (const Case& c : cases) {
        TWorkbook book;
        for (int i = 0; i < keys.size(); ++i) {
            book.SetCellText(1, i + 1, keys[i]);
            book.SetCellText(2, i + 1, QStringLiteral("r%1").arg(i + 1));
        }
        book.SetCellText(1, 0, QStringLiteral("header stays"));
        book.SortRange({1, 1, 9, 2}, c.descending);
        EXPECT_EQ(ColumnTexts(book, 1, 1, 9), c.keys);
        EXPECT_EQ(ColumnTexts(book, 2, 1, 9), c.second);
        EXPECT_EQ(book.EditText(0, 0, 1), QStringLiteral("header stays"));
        book.Undo();
        EXPECT_EQ(book.EditText(0, 1, 2), QStringLiteral("r1"));
    }
}

// A formula moved by sorting reads its own row again.
TEST(WorkbookSort, FormulasMoveWithTheirRow)
{
    TWorkbook book;
    for (int i = 0; i < 3; ++i) {
        book.SetCellText(0, i, QString::number(3 - i));
        book.SetCellText(1, i, QStringLiteral("=A%1*$A$1").arg(i + 1));
    }
    book.SortRange({0, 0, 2, 1}, false);
    EXPECT_EQ(ColumnTexts(book, 1, 0, 2), (QStringList{"=A1*$A$1", "=A2*$A$1", "=A3*$A$1"}));
    EXPECT_EQ(book.DisplayText(0, 2, 1), QStringLiteral("3"));
}

// Pasting moves relative references by the distance and keeps "$" ones;
// a reference pushed off the sheet gives #REF!; empty cells of the copy
// empty the cells they land on; the paste is one step.
TEST(WorkbookClipboard, CopyAndPaste)
{
    TWorkbook book;
    book.SetCellText(0, 0, QStringLiteral("1"));
    book.SetCellText(0, 1, QStringLiteral("2"));
    book.SetCellText(1, 0, QStringLiteral("=A1+$A$2"));
    book.SetCellText(1, 1, QStringLiteral("=A2*2"));
    book.ApplyStyle({0, 1, 0, 1}, swBold, 0, QString(), 0, fsBold);
    const TWorkbook::Clip clip = book.CopyCells({0, 0, 2, 1});
    book.SetCellText(0, 12, QStringLiteral("to be emptied"));
    book.SetCellText(3, 10, QStringLiteral("outside"));
    const int steps = book.UndoCount();
    book.PasteCells(clip, 10, 0);
    EXPECT_EQ(book.UndoCount(), steps + 1);
    EXPECT_EQ(book.EditText(0, 10, 1), QStringLiteral("=A11+$A$2"));
    EXPECT_EQ(book.EditText(0, 11, 1), QStringLiteral("=A12*2"));
    EXPECT_EQ(book.DisplayText(0, 10, 1), QStringLiteral("3"));
    EXPECT_TRUE(book.Sheet(0).Cell(10, 1)->style.bold);
    EXPECT_EQ(book.Sheet(0).Cell(12, 0), nullptr);
    EXPECT_EQ(book.EditText(0, 10, 3), QStringLiteral("outside"));
    book.PasteCells(book.CopyCells({0, 1, 0, 1}), 0, 0);  // =A1+$A$2 one column left
    EXPECT_EQ(book.EditText(0, 0, 0), QStringLiteral("=#REF!+$A$2"));
    book.Undo();
    EXPECT_EQ(book.EditText(0, 0, 0), QStringLiteral("1"));
}

}  // namespace

namespace {

// A border preset over whole columns draws around the used part only.
TEST(WorkbookLargeRanges, BorderOverWholeColumns)
{
    TWorkbook book;
    book.SetCellText(1, 2, QStringLiteral("a"));
    book.SetCellText(2, 5, QStringLiteral("b"));
    book.ApplyBorderPreset({0, 1, kSheetMaxRows - 1, 2}, 8);
    const TSheet& sheet = book.Sheet(0);
    EXPECT_LT(sheet.Cells().size(), 30u);
    EXPECT_EQ(sheet.Cell(2, 1)->style.borderTop, lsThin);
    EXPECT_EQ(sheet.Cell(5, 1)->style.borderLeft, lsThin);
    EXPECT_EQ(sheet.Cell(6, 2)->style.borderTop, lsThin);
    EXPECT_EQ(sheet.Cell(3, 3)->style.borderLeft, lsThin);
}

// A defined name follows the cells of its range as a formula's range
// would: it moves, grows with an insertion inside it, shrinks with a
// deletion, and goes when all its cells are deleted; undo brings it back.
TEST(WorkbookNames, NamesFollowTheirCells)
{
    struct Case {
        const char* what;
        bool insert;
        int kind;  // as the insert/delete dialog: 0 sideways, 1 vertically, 2 columns, 3 rows
        TSheetRange at;
        std::optional<TSheetRange> after;  // the range B3:D6 becomes; none: the name goes
    };
    const TSheetRange named{2, 1, 5, 3};
    const Case cases[] = {
        {"rows inserted above", true, 3, {0, 0, 0, 0}, TSheetRange{3, 1, 6, 3}},
        {"rows inserted inside", true, 3, {3, 0, 4, 0}, TSheetRange{2, 1, 7, 3}},
        {"rows inserted below", true, 3, {9, 0, 9, 0}, named},
        {"rows deleted inside", false, 3, {3, 0, 4, 0}, TSheetRange{2, 1, 3, 3}},
        {"rows deleted over its top", false, 3, {1, 0, 2, 0}, TSheetRange{1, 1, 3, 3}},
        {"rows deleted over its bottom", false, 3, {5, 0, 7, 0}, TSheetRange{2, 1, 4, 3}},
        {"all its rows deleted", false, 3, {1, 0, 6, 0}, std::nullopt},
        {"rows deleted below", false, 3, {6, 0, 8, 0}, named},
        {"a column inserted before", true, 2, {0, 0, 0, 0}, TSheetRange{2, 2, 5, 4}},
        {"a column deleted inside", false, 2, {0, 2, 0, 2}, TSheetRange{2, 1, 5, 2}},
        {"cells shifted down over its width", true, 1, {0, 1, 0, 3}, TSheetRange{3, 1, 6, 3}},
        {"cells shifted down over part of its width", true, 1, {0, 2, 0, 2}, named},
        {"cells deleted to its left, shifted left", false, 0, {2, 0, 5, 0}, TSheetRange{2, 0, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWorkbook book;
        book.DefineName(0, QStringLiteral("Obrat"), named, false);
        EXPECT_EQ(book.NameOfRange(0, named), QStringLiteral("Obrat"));
        if (c.insert)
            book.InsertCells(c.at, c.kind);
        else
            book.DeleteCells(c.at, c.kind);
        const auto& names = book.Sheet(0).Layout().names;
        if (c.after) {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].range, *c.after);
            EXPECT_EQ(book.NameOfRange(0, *c.after), QStringLiteral("Obrat"));
        } else {
            EXPECT_TRUE(names.empty());
        }
        // A shift that moved nothing is no step of its own.
        if (c.after != named) {
            book.Undo();
            EXPECT_EQ(book.NameOfRange(0, named), QStringLiteral("Obrat"));
        }
    }
}

// A name replaces one of its scope spelled alike; a sheet's own name and a
// workbook name may share the spelling; a deleted sheet takes its names along.
TEST(WorkbookNames, ScopesAndReplacement)
{
    TWorkbook book;
    book.AddSheet();
    book.DefineName(0, QStringLiteral("Data"), {0, 0, 1, 1}, false);
    book.DefineName(1, QStringLiteral("DATA"), {2, 2, 3, 3}, false);  // the workbook name moves to List 2
    EXPECT_TRUE(book.Sheet(0).Layout().names.empty());
    EXPECT_EQ(book.NameOfRange(1, {2, 2, 3, 3}), QStringLiteral("DATA"));
    book.DefineName(1, QStringLiteral("Data"), {0, 0, 0, 0}, true);
    EXPECT_EQ(book.Sheet(1).Layout().names.size(), 2u);
    EXPECT_EQ(book.NameOfRange(1, {0, 0, 0, 0}), QStringLiteral("Data"));
    EXPECT_EQ(book.NameOfRange(1, {0, 0, 1, 1}), QString());
    book.DefineName(1, QStringLiteral(" "), {5, 5, 5, 5}, false);  // no name
    EXPECT_EQ(book.Sheet(1).Layout().names.size(), 2u);
    book.Undo();
    EXPECT_EQ(book.Sheet(1).Layout().names.size(), 1u);
    book.SetActiveSheet(1);
    EXPECT_TRUE(book.DeleteActiveSheet([] { return true; }));
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_TRUE(book.Sheet(0).Layout().names.empty());
}

// A cell or a range of the A1 notation ("B3", "B2:B4").
TSheetRange RangeAt(const char* text)
{
    const QStringList corners = QString::fromLatin1(text).split(QLatin1Char(':'));
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    EXPECT_TRUE(ParseSheetCellName(corners.front(), &row1, &col1)) << text;
    EXPECT_TRUE(ParseSheetCellName(corners.back(), &row2, &col2)) << text;
    return TSheetRange::Of(row1, col1, row2, col2);
}

void Put(TWorkbook& book, int sheet, const char* cell, const char* text)
{
    const TSheetRange at = RangeAt(cell);
    book.SetCellText(sheet, at.top, at.left, QString::fromUtf8(text));
}

// A formula reads a defined name as the range it names: the sheet's own
// name before the workbook's, another sheet's name after that sheet's name,
// letter case aside; a name of several cells only as a function's argument;
// an unknown name gives #NAME? even where its function would pass over
// errors. The formula's text keeps the name as it was typed.
TEST(WorkbookNames, FormulasReadNamesAsTheirRanges)
{
    struct Case {
        int sheet;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {0, "=SUM(Trzby)", "6"},        {0, "=SUM(trzby)*Sazba", "3"},     {1, "=SUM(Trzby)*Sazba", "60"},
        {0, "='List 2'!Sazba", "10"},   {1, "='List 1'!Sazba", "0,5"},     {0, "=Sazba+1", "1,5"},
        {0, "=Trzby", "#VALUE!"},       {0, "=AVERAGE(Trzby;Čísla)", "3"}, {0, "=COUNT(Trzby)", "3"},
        {0, "=MAX(Trzby)>2", "PRAVDA"}, {0, "=SUM(Neznámé)", "#NAME?"},    {0, "=COUNT(Neznámé;Trzby)", "#NAME?"},
        {0, "=Neznámé+1", "#NAME?"},    {0, "='List 9'!Sazba", "#REF!"},
    };
    TWorkbook book;
    Put(book, 0, "B2", "1");
    Put(book, 0, "B3", "2");
    Put(book, 0, "B4", "3");
    Put(book, 0, "C1", "0,5");
    book.AddSheet();
    Put(book, 1, "A1", "10");
    Put(book, 1, "B1", "4");
    Put(book, 1, "B2", "5");
    book.DefineName(0, QStringLiteral("Trzby"), RangeAt("B2:B4"), false);
    book.DefineName(0, QStringLiteral("Sazba"), RangeAt("C1"), false);
    book.DefineName(1, QStringLiteral("Sazba"), RangeAt("A1"), true);
    book.DefineName(1, QStringLiteral("Čísla"), RangeAt("B1:B2"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Put(book, c.sheet, "E10", c.typed);
        EXPECT_EQ(book.DisplayText(c.sheet, 9, 4), QString::fromUtf8(c.shown));
        EXPECT_EQ(book.EditText(c.sheet, 9, 4), QString::fromUtf8(c.typed));
    }
}

// A formula follows its name: it is computed when the name comes, goes or
// moves (by a definition, an insertion or deletion of cells, undo and redo),
// and when a cell of the name's range changes; with automatic calculation
// off the name waits for the command like any change.
TEST(WorkbookNames, FormulasFollowTheirNames)
{
    TWorkbook book;
    Put(book, 0, "B2", "1");
    Put(book, 0, "B3", "2");
    Put(book, 0, "B4", "3");
    book.AddSheet();
    Put(book, 1, "A1", "=SUM(Obrat)");
    book.SetActiveSheet(0);
    EXPECT_EQ(book.DisplayText(1, 0, 0), QStringLiteral("#NAME?"));
    struct Step {
        const char* what;
        std::function<void(TWorkbook&)> act;
        const char* shown;
        const char* named;  // the range of "Obrat" afterwards; null: no name
    };
    const Step steps[] = {
        {"the name defined", [](TWorkbook& b) { b.DefineName(0, QStringLiteral("Obrat"), RangeAt("B2:B4"), false); },
         "6", "B2:B4"},
        {"its definition undone", [](TWorkbook& b) { b.Undo(); }, "#NAME?", nullptr},
        {"and redone", [](TWorkbook& b) { b.Redo(); }, "6", "B2:B4"},
        {"a cell of the range changed", [](TWorkbook& b) { Put(b, 0, "B3", "20"); }, "24", "B2:B4"},
        {"a cell beside it changed", [](TWorkbook& b) { Put(b, 0, "B6", "100"); }, "24", "B2:B4"},
        {"a row inserted inside", [](TWorkbook& b) { b.InsertCells(RangeAt("A3"), 3); }, "24", "B2:B5"},
        {"the new row written", [](TWorkbook& b) { Put(b, 0, "B3", "1000"); }, "1024", "B2:B5"},
        {"a row inserted above", [](TWorkbook& b) { b.InsertCells(RangeAt("A1"), 3); }, "1024", "B3:B6"},
        {"the cell it left written", [](TWorkbook& b) { Put(b, 0, "B2", "5000"); }, "1024", "B3:B6"},
        {"cells shifted up inside", [](TWorkbook& b) { b.DeleteCells(RangeAt("B4"), 1); }, "24", "B3:B5"},
        {"all its rows deleted", [](TWorkbook& b) { b.DeleteCells(RangeAt("A3:A5"), 3); }, "#NAME?", nullptr},
        {"the deletion undone", [](TWorkbook& b) { b.Undo(); }, "24", "B3:B5"},
        {"a cell of the range reads the formula", [](TWorkbook& b) { Put(b, 0, "B4", "='List 2'!A1"); }, "#REF!",
         "B3:B5"},
        {"the circle undone", [](TWorkbook& b) { b.Undo(); }, "24", "B3:B5"},
        {"the name given another range",
         [](TWorkbook& b) { b.DefineName(0, QStringLiteral("OBRAT"), RangeAt("B2"), false); }, "5000", "B2"},
        {"a local name of the formula's sheet",
         [](TWorkbook& b) {
             b.SetCellText(1, 1, 0, QStringLiteral("7"));
             b.DefineName(1, QStringLiteral("Obrat"), RangeAt("A2"), true);
         },
         "7", "B2"},
        {"automatic calculation off, the local name moved",
         [](TWorkbook& b) {
             b.SetAutoRecalc(false);
             b.DefineName(1, QStringLiteral("Obrat"), RangeAt("A3"), true);
         },
         "7", "B2"},
        {"recalculated", [](TWorkbook& b) { b.Recalculate(); }, "0", "B2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(book);
        EXPECT_EQ(book.DisplayText(1, 0, 0), QString::fromUtf8(step.shown));
        EXPECT_EQ(book.FormulaText(1, 0, 0), QStringLiteral("SUM(Obrat)"));
        const auto& names = book.Sheet(0).Layout().names;
        if (step.named) {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].range, RangeAt(step.named));
        } else {
            EXPECT_TRUE(names.empty());
        }
    }
}

// The number formats of the format dialog: a number shows as a date, a date
// as its number; what is saved carries the format; undo restores both.
TEST(WorkbookCommands, NumberFormats)
{
    struct Case {
        const char* typed;
        int numFmt;
        const char* shown;
        TSheetValue::Kind kind;
    };
    const Case cases[] = {
        {"39479", nfDate, "1.2.2008", TSheetValue::Number},
        {"39479,75", nfDateTime, "1.2.2008 18:00", TSheetValue::Number},
        {"0,5", nfTime, "12:00:00", TSheetValue::Number},
        {"1.2.2008", nfGeneral, "39479", TSheetValue::Number},
        {"1.2.2008 18:00", nfTime, "18:00:00", TSheetValue::Date},
        {"text", nfDate, "text", TSheetValue::Text},
        {"", nfDateTime, "", TSheetValue::Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TWorkbook book;
        book.SetCellText(1, 1, QString::fromUtf8(c.typed));
        const TSheetValue before = book.Value(0, 1, 1);
        const QString shownBefore = book.DisplayText(0, 1, 1);
        book.SetNumberFormat({1, 1, 1, 1}, c.numFmt);
        EXPECT_EQ(book.DisplayText(0, 1, 1), QString::fromUtf8(c.shown));
        EXPECT_EQ(book.Value(0, 1, 1).kind, c.kind);
        const TSheetCell* cell = book.Sheet(0).Cell(1, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->style.numFmt, c.numFmt);
        book.Undo();
        EXPECT_EQ(book.Value(0, 1, 1), before);
        EXPECT_EQ(book.DisplayText(0, 1, 1), shownBefore);
    }
    // Only the general and the date formats are taken.
    TWorkbook book;
    book.SetCellText(0, 0, QStringLiteral("5"));
    book.SetNumberFormat({0, 0, 0, 0}, 4);
    EXPECT_EQ(book.Sheet(0).Cell(0, 0)->style.numFmt, nfGeneral);
    EXPECT_EQ(book.UndoCount(), 1);
    // The file gets the format chosen.
    book.SetNumberFormat({0, 0, 0, 0}, nfDateTime);
    const pelorn::xlsx::TBook file = WorkbookToBook(book);
    ASSERT_EQ(file.Sheets[0].Cells.size(), 1u);
    EXPECT_EQ(file.Sheets[0].Cells[0].NumFmt, nfDateTime);
    EXPECT_EQ(file.Sheets[0].Cells[0].Value, QVariant(5.0));
}

}  // namespace
