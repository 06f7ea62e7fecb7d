/*
 * Checks the conversion between a TWorkbook and the plain xlsx::TBook description, and the trip
 * through an .xlsx file. One sample workbook serves the first three tests: its description is
 * inspected, read back into another workbook, and sent through a file by two writing routes. After
 * the comparisons, edits show that the formulas still follow their cells. The last test builds a
 * description by hand, for content the sample does not produce.
 */
#include "office/sheet/QWorkbookBook.h"

#include "office/sheet/QWorkbook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::office;

namespace {

// Two sheets with every kind of value, formulas across them and over names, date formats,
// fonts, alignment, edges, merges and hidden rows and columns.
void BuildSample(TWorkbook& book)
{
    // Without a sheet index the call takes the column before the row, both from 0, and writes to
    // the active sheet, so this is B2. Ranges in braces run top, left, bottom, right.
    book.SetCellText(1, 1, QStringLiteral("Název"));
    book.SetCellText(1, 2, QStringLiteral("1,5"));
    book.SetCellText(1, 3, QStringLiteral("2,25"));
    book.SetCellText(2, 2, QStringLiteral("1.2.2008"));
    book.SetCellText(2, 3, QStringLiteral("PRAVDA"));
    book.SetCellDate(3, 2, QDateTime(QDate(2008, 2, 1), QTime(13, 30)));
    book.SetCellDate(3, 3, QDateTime(QDate(1899, 12, 30), QTime(6, 15, 10)));
    // Index 0 is SUM, and the formula lands below the range: B5 becomes =SUM(B3:B4), 1.5 + 2.25 =
    // 3.75.
    book.InsertSummaryFormula({2, 1, 3, 1}, 0);
    book.SetCellText(2, 4, QStringLiteral("=B3/0"));
    book.ApplyStyle({1, 1, 1, 3}, swBold | swItalic | swAlign | swFontName | swFontSize, haCenter,
                    QStringLiteral("DejaVu Sans"), 12, fsBold | fsItalic);
    book.ApplyStyle({2, 1, 2, 1}, swUnderline | swStrike, 0, QString(), 0, fsUnderline | fsStrike);
    book.ApplyBorderPreset({1, 1, 4, 3}, 8);
    // This must follow the thin outline of B2:D5: it replaces only the bottom edge of the title
    // row with a double line and keeps its other edges.
    book.ApplyBorderPreset({1, 1, 1, 3}, 1);
    book.Merge({6, 1, 7, 3});
    book.SetRowsHidden(5, 5, true);
    book.SetColumnsHidden(6, 7, true);
    // The added sheet becomes the active one, so the calls below that give no sheet index write to
    // it.
    book.AddSheet();
    book.RenameSheet(1, QStringLiteral("Souhrn 2008"));
    book.SetCellText(0, 0, QStringLiteral("='List 1'!B5*2"));
    book.SetCellText(0, 1, QStringLiteral("=AVERAGE('List 1'!B3:B4;1,5)"));
    // A formula over a name defined after it.
    book.SetCellText(0, 2, QStringLiteral("=SUM(Castky)*2"));
    // Until now A3 of the second sheet reads an unknown name; with Castky standing for B3:B4 it
    // becomes 3.75 * 2 = 7.5.
    book.DefineName(0, QStringLiteral("Castky"), {2, 1, 3, 1}, false);
    // With true the name belongs to its sheet alone, with false to the workbook; either way it is
    // kept in the layout of the sheet its range lies on.
    book.DefineName(0, QStringLiteral("Nadpis"), {1, 1, 1, 3}, true);
    book.DefineName(1, QStringLiteral("Souhrn"), {0, 0, 1, 0}, false);
}

// Both workbooks hold the same sheets, cells, formulas, styles and layouts.
void ExpectSameWorkbook(const TWorkbook& a, const TWorkbook& b)
{
    ASSERT_EQ(a.SheetCount(), b.SheetCount());
    for (int s = 0; s < a.SheetCount(); ++s) {
        EXPECT_EQ(a.Sheet(s).Layout(), b.Sheet(s).Layout()) << s;
        // Equal counts make the one-way walk below enough: if every cell of a is found in b, b has
        // no extra ones.
        ASSERT_EQ(a.Sheet(s).Cells().size(), b.Sheet(s).Cells().size()) << s;
        for (const auto& [key, cell] : a.Sheet(s).Cells()) {
            const int row = TSheet::RowOf(key), col = TSheet::ColumnOf(key);
            const QString where = a.Sheet(s).Name() + QLatin1Char('!') + SheetCellName(row, col);
            const TSheetCell* other = b.Sheet(s).Cell(row, col);
            ASSERT_NE(other, nullptr) << where.toStdString();
            EXPECT_EQ(other->value, cell.value) << where.toStdString();
            EXPECT_EQ(b.FormulaText(s, row, col), a.FormulaText(s, row, col)) << where.toStdString();
            EXPECT_EQ(other->style, cell.style) << where.toStdString();
            EXPECT_EQ(b.DisplayText(s, row, col), a.DisplayText(s, row, col)) << where.toStdString();
        }
    }
}

// Searches the cells in order and returns null when the position is not stored. The pointer refers
// into the sheet's own list, so it is good only while that list stays unchanged.
const xlsx::TBookCell* FindBookCell(const xlsx::TBookSheet& sheet, int row, int col)
{
    for (const auto& c : sheet.Cells)
        if (c.Row == row && c.Col == col)
            return &c;
    return nullptr;
}

TEST(WorkbookBook, DescriptionCarriesWhatTheFileNeeds)
{
    TWorkbook book;
    BuildSample(book);
    const xlsx::TBook out = WorkbookToBook(book);
    ASSERT_EQ(out.Sheets.size(), 2u);
    const xlsx::TBookSheet& s = out.Sheets[0];
    EXPECT_EQ(s.Name, QStringLiteral("List 1"));
    EXPECT_EQ(out.Sheets[1].Name, QStringLiteral("Souhrn 2008"));
    const xlsx::TBookCell* sum = FindBookCell(s, 4, 1);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->Formula, QStringLiteral("=SUM(B3:B4)"));
    EXPECT_DOUBLE_EQ(sum->Value.toDouble(), 3.75);
    const xlsx::TBookCell* avg = FindBookCell(out.Sheets[1], 1, 0);
    ASSERT_NE(avg, nullptr);
    // The description uses the file's notation: the typed "B3:B4;1,5" has its separator turned
    // into a comma and its decimal comma into a point.
    EXPECT_EQ(avg->Formula, QStringLiteral("=AVERAGE('List 1'!B3:B4,1.5)"));
    const xlsx::TBookCell* named = FindBookCell(out.Sheets[1], 2, 0);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Formula, QStringLiteral("=SUM(Castky)*2"));
    EXPECT_DOUBLE_EQ(named->Value.toDouble(), 7.5);
    const xlsx::TBookCell* err = FindBookCell(s, 4, 2);
    ASSERT_NE(err, nullptr);
    // An error is carried as its text plus this flag, which tells it from a cell that merely
    // contains the same characters.
    EXPECT_TRUE(err->Error);
    EXPECT_EQ(err->Value.toString(), QStringLiteral("#DIV/0!"));
    struct DateCase {
        int row, col, numFmt;
    };
    // C3 is a date alone, D3 has a time of day as well, and D4 falls on day 0, 30.12.1899, so only
    // its time counts.
    for (const DateCase& d : {DateCase{2, 2, 14}, DateCase{2, 3, 22}, DateCase{3, 3, 21}}) {
        const xlsx::TBookCell* c = FindBookCell(s, d.row, d.col);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->NumFmt, d.numFmt);
    }
    EXPECT_DOUBLE_EQ(FindBookCell(s, 2, 2)->Value.toDouble(), 39479);
    EXPECT_EQ(FindBookCell(s, 3, 2)->Value.typeId(), QMetaType::Bool);
    const xlsx::TBookCell* title = FindBookCell(s, 1, 1);
    EXPECT_TRUE(title->Bold);
    EXPECT_TRUE(title->Italic);
    EXPECT_EQ(title->HAlign, xlsx::kAlignCenter);
    EXPECT_EQ(title->FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(title->FontSize, 12);
    EXPECT_EQ(title->BorderLeft, xlsx::kBorderThin);
    EXPECT_EQ(title->BorderTop, xlsx::kBorderThin);
    // The double bottom edge of the title row is the top edge of the row below.
    EXPECT_EQ(FindBookCell(s, 2, 2)->BorderTop, xlsx::kBorderDouble);
    EXPECT_EQ(s.Merges, (std::vector<xlsx::TBookRange>{{6, 1, 7, 3}}));
    EXPECT_EQ(s.HiddenRows, std::vector<int>{5});
    EXPECT_EQ(s.HiddenCols, (std::vector<int>{6, 7}));
}

TEST(WorkbookBook, DescriptionReadsBackIntoTheSameWorkbook)
{
    TWorkbook book;
    BuildSample(book);
    TWorkbook back;
    // Gives the target a cell, a modified flag and an undo step to lose. The sample has nothing in
    // A1 of its first sheet, so a leftover would break the cell count.
    back.SetCellText(0, 0, QStringLiteral("old"));
    WorkbookFromBook(back, WorkbookToBook(book));
    ExpectSameWorkbook(book, back);
    EXPECT_FALSE(back.Modified());
    EXPECT_FALSE(back.CanUndo());
    // The sample was left with its second sheet active, yet the workbook read back starts on the
    // first.
    EXPECT_EQ(back.ActiveSheetIndex(), 0);
    // The formulas read live cells again.
    back.SetCellText(0, 2, 1, QStringLiteral("10"));
    // B5 is now 10 + 2.25 = 12.25, and both formulas on the other sheet that double it, one by
    // reference and one by name, give 24.5.
    EXPECT_EQ(back.DisplayText(0, 4, 1), QStringLiteral("12,25"));
    EXPECT_EQ(back.DisplayText(1, 0, 0), QStringLiteral("24,5"));
    EXPECT_EQ(back.DisplayText(1, 2, 0), QStringLiteral("24,5"));
}

// Through a file: written by the workbook writer, read by the workbook reader.
TEST(WorkbookBook, FileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sesit.xlsx"));
    TWorkbook book;
    BuildSample(book);
    // From its description, and with the cells handed over one by one.
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole);
        if (whole)
            xlsx::WriteXlsxBook(WorkbookToBook(book), path);
        else
            WriteWorkbookXlsx(book, path);
        // Each pass reads into a new workbook, so nothing from the first route can hide a loss in
        // the second.
        TWorkbook back;
        WorkbookFromBook(back, xlsx::ReadXlsxBook(path));
        ExpectSameWorkbook(book, back);
        // Castky and Nadpis point at this sheet; Souhrn is kept with the second one.
        EXPECT_EQ(back.Sheet(0).Layout().names.size(), 2u);
        // The name read from the file is the one its formula reads.
        back.SetCellText(0, 3, 1, QStringLiteral("0,25"));
        // B4 lies inside Castky, so (1.5 + 0.25) * 2 = 3.5.
        EXPECT_EQ(back.DisplayText(1, 2, 0), QStringLiteral("3,5"));
    }
}

// What other programs write: results of functions this workbook does not
// know, right and bottom edges, own date formats, names that clash.
TEST(WorkbookBook, ForeignDescriptions)
{
    xlsx::TBook in;
    xlsx::TBookSheet s;
    s.Name = QStringLiteral("Data");
    auto cell = [](int row, int col, const QVariant& value, const QString& formula = {}) {
        xlsx::TBookCell c;
        c.Row = row;
        c.Col = col;
        c.Value = value;
        c.Formula = formula;
        return c;
    };
    // VLOOKUP is unknown to this workbook, so 42 can only come from the description; the next cell
    // reads it and must show 84.
    s.Cells.push_back(cell(0, 0, 42.0, QStringLiteral("=VLOOKUP(1,C1:D9,2)")));
    s.Cells.push_back(cell(0, 1, 84.0, QStringLiteral("=A1*2")));
    s.Cells.push_back(cell(0, 2, 1.0));
    xlsx::TBookCell edged;
    edged.Row = 3;
    edged.Col = 3;
    edged.Value = QStringLiteral("x");
    // A workbook cell holds only left and top edges, so the right edge of D4 has to arrive as the
    // left edge of E4, and its bottom edge as the top edge of D5.
    edged.BorderRight = xlsx::kBorderThick;
    edged.BorderBottom = xlsx::kBorderDouble;
    s.Cells.push_back(edged);
    xlsx::TBookCell dated;
    dated.Row = 4;
    dated.Value = 39479.0;
    // The format is described by its own code, so the cell must be recognized as a date from
    // "d/m/yyyy". It is then shown in the workbook's notation, 1.2.2008.
    dated.NumFmt = 165;
    dated.NumFmtCode = QStringLiteral("d/m/yyyy");
    s.Cells.push_back(dated);
    in.Sheets.push_back(s);
    xlsx::TBookSheet twin;
    // Differs from the first sheet's name only in letter case, which counts as a clash; the sheet
    // gets the free name "List 1" instead.
    twin.Name = QStringLiteral("DATA");
    in.Sheets.push_back(twin);
    TWorkbook book;
    WorkbookFromBook(book, in);
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("42")) << "the file's result stays";
    EXPECT_EQ(book.DisplayText(0, 0, 1), QStringLiteral("84"));
    EXPECT_EQ(book.Sheet(0).Cell(3, 4)->style.borderLeft, lsThick);
    EXPECT_EQ(book.Sheet(0).Cell(4, 3)->style.borderTop, lsDouble);
    EXPECT_EQ(book.Value(0, 4, 0).kind, TSheetValue::Date);
    EXPECT_EQ(book.DisplayText(0, 4, 0), QStringLiteral("1.2.2008"));
    EXPECT_EQ(book.Sheet(1).Name(), QStringLiteral("List 1"));
    // Recalculation computes what it can.
    book.Recalculate();
    // Recalculating drops the stored 42, and the error spreads to the formula that reads it.
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("#NAME?"));
    EXPECT_EQ(book.DisplayText(0, 0, 1), QStringLiteral("#NAME?"));
}

}  // namespace
