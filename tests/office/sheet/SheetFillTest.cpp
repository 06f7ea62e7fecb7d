#include "office/sheet/QSheetFill.h"

#include "foundation/DataTestSupport.h"
#include "foundation/FDBTable.h"
#include "foundation/SystemTestSupport.h"
#include "office/sheet/QWorkbook.h"
#include "platform/dataset/TMemTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelorn;
using namespace pelorn::office;
using dataset::TFieldType;

namespace {

// Records: a name, an amount, a date (empty on every fifth record) and a
// time stamp with a time of day on odd records.
class SheetFill : public ::testing::Test {
protected:
    void Load(int count)
    {
        table.AddFieldDef(QStringLiteral("Nazev"), TFieldType::ftString, 30);
        table.AddFieldDef(QStringLiteral("Castka"), TFieldType::ftFloat);
        table.AddFieldDef(QStringLiteral("Datum"), TFieldType::ftDate);
        table.AddFieldDef(QStringLiteral("Zmeneno"), TFieldType::ftDateTime);
        table.Open();
        for (int i = 1; i <= count; ++i) {
            table.Append();
            table.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Položka %1").arg(i));
            table.FieldByName(QStringLiteral("Castka"))->SetValue(i + 0.5);
            if (i % 5 != 0)
                table.FieldByName(QStringLiteral("Datum"))->SetValue(QDate(2008, 1, 1).addDays(i));
            table.FieldByName(QStringLiteral("Zmeneno"))
                ->SetValue(QDateTime(QDate(2008, 2, 1), i % 2 ? QTime(9, 30) : QTime(0, 0)));
            table.Post();
        }
        table.First();
    }
    // The grid's columns: its title and field, in the grid's order.
    std::vector<TSheetFillColumn> Columns() const
    {
        return {{QStringLiteral("Datum"), 2},
                {QStringLiteral("Název"), 0},
                {QStringLiteral("Částka"), 1},
                {QStringLiteral("Změněno"), 3}};
    }
    int Fill(bool existed, const TSheetFillProgress& progress = {})
    {
        auto rows = SheetFillAllRows(table);
        return FillSheetFromDataSet(book, existed, table, Columns(), *rows, progress);
    }

    dataset::TMemTable table;
    TWorkbook book;
};

// Captions from B2 rightwards, the first record in row 3, column A and row 1
// empty; numbers, texts and dates in their kinds.
TEST_F(SheetFill, LayoutOfAFilledSheet)
{
    Load(5);
    book.AddSheet();
    EXPECT_EQ(Fill(false), 5);
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.Sheet(0).Name(), QStringLiteral("List 1"));
    const QStringList captions = {QStringLiteral("Datum"), QStringLiteral("Název"), QStringLiteral("Částka"),
                                  QStringLiteral("Změněno")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(book.DisplayText(0, 1, c + 1), captions[c]);
    for (const auto& [key, cell] : book.Sheet(0).Cells()) {
        EXPECT_GT(TSheet::ColumnOf(key), 0);
        EXPECT_GT(TSheet::RowOf(key), 0);
    }
    EXPECT_EQ(book.Sheet(0).UsedRange(), (TSheetRange{1, 1, 6, 4}));
    // The first record.
    EXPECT_EQ(book.DisplayText(0, 2, 1), QStringLiteral("2.1.2008"));
    EXPECT_EQ(book.Sheet(0).Cell(2, 1)->style.numFmt, nfDate);
    EXPECT_EQ(book.DisplayText(0, 2, 2), QStringLiteral("Položka 1"));
    EXPECT_EQ(book.Value(0, 2, 3), TSheetValue::FromNumber(1.5));
    EXPECT_EQ(book.Sheet(0).Cell(2, 4)->style.numFmt, nfDateTime);
    EXPECT_EQ(book.DisplayText(0, 2, 4), QStringLiteral("1.2.2008 9:30"));
    EXPECT_EQ(book.Sheet(0).Cell(3, 4)->style.numFmt, nfDate);
    // The fifth record has no date: it arrives as the date value 0.
    EXPECT_EQ(book.Value(0, 6, 1), TSheetValue::FromDate(0));
    EXPECT_EQ(book.Sheet(0).Cell(6, 1)->style.numFmt, nfDate);
    // The rows are not in the history; the captions are one step.
    EXPECT_EQ(book.UndoCount(), 1);
}

// A fill into an open window adds the next sheet and leaves the others alone,
// whichever sheet was active.
TEST_F(SheetFill, IntoAnOpenWindowAddsASheet)
{
    Load(3);
    Fill(false);
    book.AddSheet();
    book.SetCellText(0, 0, QStringLiteral("mine"));
    book.SetActiveSheet(0);
    const size_t before0 = book.Sheet(0).Cells().size();
    Fill(true);
    ASSERT_EQ(book.SheetCount(), 3);
    EXPECT_EQ(book.Sheet(2).Name(), QStringLiteral("List 3"));
    EXPECT_EQ(book.ActiveSheetIndex(), 2);
    EXPECT_EQ(book.DisplayText(2, 4, 2), QStringLiteral("Položka 3"));
    EXPECT_EQ(book.Sheet(0).Cells().size(), before0);
    EXPECT_EQ(book.Sheet(1).Cells().size(), 1u);
    EXPECT_EQ(book.DisplayText(1, 0, 0), QStringLiteral("mine"));
}

// The step table and the rows at which progress is reported.
TEST_F(SheetFill, ProgressReports)
{
    EXPECT_DOUBLE_EQ(SheetFillStep(0), 10);
    EXPECT_DOUBLE_EQ(SheetFillStep(100), 10);
    EXPECT_DOUBLE_EQ(SheetFillStep(101), 100);
    EXPECT_DOUBLE_EQ(SheetFillStep(250), 50);
    EXPECT_DOUBLE_EQ(SheetFillStep(100000), 0.1);
    EXPECT_DOUBLE_EQ(SheetFillStep(100001), 1);

    Load(250);
    std::vector<std::pair<int, double>> reports;  // rows written before the report, step
    Fill(false, [&](double step) {
        reports.emplace_back(static_cast<int>(book.Sheet(0).Cells().size()) / 4 - 1, step);
        return false;
    });
    // Rows 100 and 200 of the sheet: 98 and 198 records written before.
    EXPECT_EQ(reports, (std::vector<std::pair<int, double>>{{98, 50}, {198, 50}}));
    EXPECT_EQ(book.DisplayText(0, 251, 2), QStringLiteral("Položka 250"));
}

TEST_F(SheetFill, SmallFillReportsEveryRecord)
{
    Load(7);
    int reports = 0;
    Fill(false, [&reports](double step) {
        EXPECT_DOUBLE_EQ(step, 10);
        return ++reports < 0;
    });
    EXPECT_EQ(reports, 7);
}

// A stop at the second report leaves the first row written; the dataset is
// back on its record with its controls enabled.
TEST_F(SheetFill, StopKeepsTheRowsWrittenAndTheRecord)
{
    Load(20);
    table.MoveBy(6);
    int reports = 0;
    EXPECT_EQ(Fill(false,
                   [&](double) {
                       EXPECT_TRUE(table.ControlsDisabled());
                       return ++reports == 2;
                   }),
              1);
    EXPECT_EQ(book.DisplayText(0, 2, 2), QStringLiteral("Položka 1"));
    EXPECT_EQ(book.Sheet(0).Cell(3, 2), nullptr);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Položka 7"));
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_FALSE(book.UndoLocked());
}

// An error inside the fill propagates after the clean-up and leaves the
// rows written so far.
TEST_F(SheetFill, ErrorPropagatesAfterTheCleanUp)
{
    Load(150);
    table.MoveBy(3);
    EXPECT_THROW(Fill(false, [](double) -> bool { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_EQ(book.DisplayText(0, 99, 2), QStringLiteral("Položka 98"));
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_FALSE(book.UndoLocked());
    EXPECT_EQ(table.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Položka 4"));
}

// Selected rows go in the order of the selection; with neither marks nor a
// selection every record goes from the first.
TEST_F(SheetFill, SelectedRowsOrAll)
{
    Load(6);
    std::vector<dataset::TBookmark> selected;
    for (int i : {5, 2, 4}) {
        table.First();
        table.MoveBy(i - 1);
        selected.push_back(table.GetBookmark());
    }
    table.Last();
    auto rows = ChooseSheetFillRows(table, nullptr, selected);
    EXPECT_EQ(rows->Count(), 3);
    FillSheetFromDataSet(book, false, table, Columns(), *rows, {});
    EXPECT_EQ(book.DisplayText(0, 2, 2), QStringLiteral("Položka 5"));
    EXPECT_EQ(book.DisplayText(0, 3, 2), QStringLiteral("Položka 2"));
    EXPECT_EQ(book.DisplayText(0, 4, 2), QStringLiteral("Položka 4"));
    EXPECT_EQ(book.Sheet(0).Cell(5, 2), nullptr);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Položka 6"));

    auto all = ChooseSheetFillRows(table, nullptr, {});
    EXPECT_EQ(FillSheetFromDataSet(book, true, table, Columns(), *all, {}), 6);
    EXPECT_EQ(book.DisplayText(1, 2, 2), QStringLiteral("Položka 1"));
}

// A grid of more than 256 columns goes whole.
TEST_F(SheetFill, EveryColumnGoes)
{
    Load(2);
    std::vector<TSheetFillColumn> columns;
    for (int i = 0; i < 300; ++i)
        columns.push_back({QStringLiteral("S%1").arg(i), i % 4});
    auto rows = SheetFillAllRows(table);
    FillSheetFromDataSet(book, false, table, columns, *rows, {});
    EXPECT_EQ(book.DisplayText(0, 1, 300), QStringLiteral("S299"));
    EXPECT_EQ(book.DisplayText(0, 3, 297), QStringLiteral("Položka 2"));
}

// Marked rows go, and only they, in the table's order.
TEST(SheetFillMarked, OnlyMarkedRowsGo)
{
    test::EnsureCoreApp();
    test::TDataTestDb db;
    for (int i = 1; i <= 6; ++i)
        db.AddFaktura(i, QStringLiteral("Faktura %1").arg(i));
    TFTable t(&db.Database());
    t.SetTableName(QStringLiteral("FAKTURY.DB"));
    t.Open();
    for (int key : {5, 2}) {
        ASSERT_TRUE(t.Locate(QStringLiteral("Klic"), key));
        t.MarkedRows().SetMarked(true);
    }
    t.Locate(QStringLiteral("Klic"), 3);
    const int nazev = t.FieldByName(QStringLiteral("Nazev"))->Index();
    TWorkbook book;
    std::vector<dataset::TBookmark> selection = {t.GetBookmark()};
    auto rows = ChooseSheetFillRows(t, &t.MarkedRows(), selection);
    EXPECT_EQ(FillSheetFromDataSet(book, false, t, {{QStringLiteral("Název"), nazev}}, *rows, {}), 2);
    EXPECT_EQ(book.DisplayText(0, 2, 1), QStringLiteral("Faktura 2"));
    EXPECT_EQ(book.DisplayText(0, 3, 1), QStringLiteral("Faktura 5"));
    EXPECT_EQ(book.Sheet(0).Cell(4, 1), nullptr);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Klic"))->AsInteger(), 3);
}

}  // namespace
