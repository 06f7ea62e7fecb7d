/*
 * Checks a pivot layout over a dataset: which fields may enter areas and how they move, the
 * computed grid, the rows behind a cell with their filter and sums, and the preview and workbook
 * outputs. PivotLayoutFixture holds six trips and a ready layout of distances by vehicle and
 * month. A test places fields first and then calls Compute, whose row and column positions
 * CellDetail takes. The current record of the source table is shared state that computing, detail
 * and filter lines must leave in place. The tests of moves and filter lines change one layout step
 * by step, so the order of their cases matters.
 */
#include "office/pivot/QPivotLayout.h"

#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pelorn;
using namespace pelorn::office;

namespace {

// Trips of two vehicles: vehicle, date, distance (one unknown), note.
class PivotLayoutFixture : public ::testing::Test {
protected:
    // By vehicle and month the distances are: AU1 20 + 7 = 27 in March and 40 in April, AU2 30 in
    // March and 15 in April, together 112. The trip with an unknown distance belongs to AU1 in
    // March. The order of the trips matters as well, because notes are compared in record order
    // and Tábor must be the last record.
    void SetUp() override
    {
        m_table.AddFieldDef(QStringLiteral("Vozidlo"), dataset::TFieldType::ftString, 10);
        m_table.AddFieldDef(QStringLiteral("Datum"), dataset::TFieldType::ftDate);
        m_table.AddFieldDef(QStringLiteral("Vzdalenost"), dataset::TFieldType::ftInteger);
        m_table.AddFieldDef(QStringLiteral("Poznamka"), dataset::TFieldType::ftString, 40);
        m_table.Open();
        const struct {
            const char* vozidlo;
            QDate datum;
            QVariant km;
            const char* poznamka;
        } trips[] = {
            {"AU1", QDate(2008, 3, 3), 20, "Brno"},    {"AU2", QDate(2008, 3, 4), 30, "Zlín"},
            {"AU1", QDate(2008, 4, 5), 40, "Olomouc"}, {"AU1", QDate(2008, 3, 9), QVariant(), "Praha"},
            {"AU2", QDate(2008, 4, 1), 15, "Jihlava"}, {"AU1", QDate(2008, 3, 20), 7, "Tábor"},
        };
        for (const auto& t : trips) {
            m_table.Append();
            m_table.FieldByName(QStringLiteral("Vozidlo"))->SetValue(QString::fromLatin1(t.vozidlo));
            m_table.FieldByName(QStringLiteral("Datum"))->SetValue(t.datum);
            m_table.FieldByName(QStringLiteral("Vzdalenost"))->SetValue(t.km);
            m_table.FieldByName(QStringLiteral("Poznamka"))->SetValue(QString::fromUtf8(t.poznamka));
            m_table.Post();
        }
        m_table.FieldByName(QStringLiteral("Vozidlo"))->SetDisplayLabel(QStringLiteral("Vozidlo"));
        m_table.FieldByName(QStringLiteral("Vzdalenost"))->SetDisplayLabel(QStringLiteral("Vzdálenost"));
        // This label differs from the field name, so a caption taken from the name instead of the
        // label would show up in the tests.
        m_table.FieldByName(QStringLiteral("Datum"))->SetDisplayLabel(QStringLiteral("Odjezd"));
    }
    // Vehicles in rows, the month of the date in columns, the distance summed.
    TPivotLayout MonthlyDistances()
    {
        // The offered names are in lower case while the table's are not, so the layout has to
        // match names without regard to case.
        TPivotLayout layout(m_table,
                            {QStringLiteral("vozidlo"), QStringLiteral("datum"), QStringLiteral("vzdalenost")});
        layout.PutInArea(layout.IndexOf(QStringLiteral("Vozidlo")), paRow);
        const int datum = layout.IndexOf(QStringLiteral("datum"));
        layout.PutInArea(datum, paColumn);
        // Without the grouping each departure date would be a column of its own; with it the
        // columns are the months 3 and 4 and the grand total.
        layout.Fields()[size_t(datum)].groupInterval = pgMonth;
        layout.PutInArea(layout.IndexOf(QStringLiteral("Vzdalenost")), paData);
        return layout;
    }
    // Gives -1 when no row has the caption, so a result that is used as a cell position has to be
    // checked first.
    int RowOf(const TPivotResult& r, const QString& caption)
    {
        for (size_t i = 0; i < r.Rows().size(); ++i)
            if (r.Rows()[i].caption == caption)
                return int(i);
        return -1;
    }
    int ColumnOf(const TPivotResult& r, const QString& caption)
    {
        for (size_t i = 0; i < r.Columns().size(); ++i)
            if (r.Columns()[i].caption == caption)
                return int(i);
        return -1;
    }
    dataset::TMemTable m_table;
};

TEST(PivotLayoutLetter, KindsOfCompanyGiveTheirLetters)
{
    // H and P keep their own letters and N, R and V share P. The remaining kinds tried, an empty
    // one among them, give J.
    const struct {
        const char* kind;
        const char* letter;
    } cases[] = {{"H", "H"}, {"P", "P"}, {"N", "P"}, {"R", "P"}, {"V", "P"}, {"C", "J"}, {"F", "J"}, {"", "J"}};
    for (const auto& c : cases)
        EXPECT_EQ(PivotBookkeepingLetter(QString::fromLatin1(c.kind)), QString::fromLatin1(c.letter)) << c.kind;
}

TEST_F(PivotLayoutFixture, OnlyOfferedFieldsEnterAreasAndTheChooserListsTheRestByCaption)
{
    // Offering a field does not place it: each one starts outside the areas and thus in the
    // chooser.
    TPivotLayout layout(m_table, {QStringLiteral("vozidlo"), QStringLiteral("datum"), QStringLiteral("vzdalenost")});
    for (const auto& f : layout.Fields())
        EXPECT_EQ(f.area, paNone) << f.fieldName.toStdString();
    auto captions = [&](const std::vector<int>& fields) {
        QStringList out;
        for (int f : fields)
            out << layout.Fields()[size_t(f)].caption;
        return out;
    };
    // The note is not offered: never in the chooser, refused by an area.
    EXPECT_EQ(captions(layout.Chooser()), (QStringList{"Odjezd", "Vozidlo", "Vzdálenost"}));
    EXPECT_FALSE(layout.PutInArea(layout.IndexOf(QStringLiteral("Poznamka")), paRow));
    EXPECT_TRUE(layout.PutInArea(layout.IndexOf(QStringLiteral("Vozidlo")), paRow));
    EXPECT_EQ(captions(layout.Chooser()), (QStringList{"Odjezd", "Vzdálenost"}));
    // A hidden field goes back to its place by caption in the chooser, not to the end.
    layout.Hide(layout.IndexOf(QStringLiteral("Vozidlo")));
    EXPECT_EQ(captions(layout.Chooser()), (QStringList{"Odjezd", "Vozidlo", "Vzdálenost"}));
}

TEST_F(PivotLayoutFixture, MovesKeepTheAreaOrderAndTheMenuFollowsIt)
{
    TPivotLayout layout(m_table, {QStringLiteral("vozidlo"), QStringLiteral("datum"), QStringLiteral("vzdalenost")});
    const int v = layout.IndexOf(QStringLiteral("Vozidlo"));
    const int d = layout.IndexOf(QStringLiteral("Datum"));
    const int k = layout.IndexOf(QStringLiteral("Vzdalenost"));
    // Putting a field in an area appends it, which gives the starting order v, d, k.
    for (int f : {v, d, k})
        layout.PutInArea(f, paRow);
    // Each move works on the order the previous one left. MoveFirst(k) gives k, v, d and
    // MoveLast(k) brings back v, d, k. The two moves past an end change nothing. Hiding d then
    // leaves v, k, and sending v to the columns leaves k alone.
    const struct {
        const char* what;
        std::function<void()> move;
        std::vector<int> order;
    } cases[] = {
        {"as put", [] {}, {v, d, k}},
        {"last to the front", [&] { layout.MoveFirst(k); }, {k, v, d}},
        {"first to the end", [&] { layout.MoveLast(k); }, {v, d, k}},
        {"middle left", [&] { layout.MoveLeft(d); }, {d, v, k}},
        {"first right", [&] { layout.MoveRight(d); }, {v, d, k}},
        {"last right stays", [&] { layout.MoveRight(k); }, {v, d, k}},
        {"first left stays", [&] { layout.MoveLeft(v); }, {v, d, k}},
        {"hidden leaves no gap", [&] { layout.Hide(d); }, {v, k}},
        {"into another area", [&] { layout.PutInArea(v, paColumn); }, {k}},
    };
    for (const auto& c : cases) {
        c.move();
        EXPECT_EQ(layout.InArea(paRow), c.order) << c.what;
        // The stored indexes must run from 0 without gaps after each step, also when a field has
        // left the area.
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(layout.Fields()[size_t(c.order[i])].areaIndex, int(i)) << c.what;
    }
    // The rows are now k, d, so d is the last field and k the first, which decides the menu states
    // checked below.
    layout.PutInArea(d, paRow);
    // "Přesun vpravo" is disabled for the last field of an area.
    EXPECT_FALSE(layout.MenuState(d).moveRight);
    EXPECT_TRUE(layout.MenuState(d).moveLeft);
    EXPECT_TRUE(layout.MenuState(k).moveRight);
    EXPECT_FALSE(layout.MenuState(k).moveFirst);
    layout.PutInArea(k, paFilter);
    // The settings entry is not offered for a field in the filter area.
    EXPECT_FALSE(layout.MenuState(k).settingsVisible);
}

TEST_F(PivotLayoutFixture, ComputeKeepsTheRecordAndTheCellDetailHoldsExactlyItsRows)
{
    TPivotLayout layout = MonthlyDistances();
    // Moves to the third record, neither the first nor the last, so that a walk over the table
    // that does not restore its position would be noticed.
    m_table.First();
    m_table.Next();
    m_table.Next();
    const dataset::TBookmark before = m_table.GetBookmark();
    const TPivotResult& r = layout.Compute(m_table);
    EXPECT_EQ(m_table.CompareBookmarks(m_table.GetBookmark(), before), 0);

    const int au1 = RowOf(r, QStringLiteral("AU1"));
    const int march = ColumnOf(r, QStringLiteral("3"));
    // Both positions go straight into CellText, so a caption that was not found has to stop the
    // test here.
    ASSERT_GE(au1, 0);
    ASSERT_GE(march, 0);
    EXPECT_EQ(r.CellText(au1, march, 0), QStringLiteral("27"));
    // The notes prove which rows were picked, for the field is not offered to the layout and yet
    // comes along in the detail. The last two cases are totals: AU1 over both months is 20 + 40 +
    // 7 = 67, and March over both vehicles is 20 + 30 + 7 = 57.
    const struct {
        int row, column;
        QStringList notes;
        double sum;
    } cases[] = {
        {au1, march, {"Brno", "Praha", "Tábor"}, 27},  // the unknown distance is a row of the cell
        {RowOf(r, QStringLiteral("AU2")), ColumnOf(r, QStringLiteral("4")), {"Jihlava"}, 15},
        {au1, ColumnOf(r, QStringLiteral("Celkový součet")), {"Brno", "Olomouc", "Praha", "Tábor"}, 67},
        {RowOf(r, QStringLiteral("Celkový součet")), march, {"Brno", "Zlín", "Praha", "Tábor"}, 57},
    };
    // One table takes each cell's rows in turn.
    dataset::TMemTable detail;
    for (const auto& c : cases) {
        ASSERT_TRUE(layout.CellDetail(m_table, c.row, c.column, detail));
        QStringList notes;
        for (detail.First(); !detail.Eof(); detail.Next())
            notes << detail.FieldByName(QStringLiteral("Poznamka"))->AsString();
        EXPECT_EQ(notes, c.notes) << c.row << "," << c.column;
        // The detail takes over the labels of the source, and the sums below use them as captions.
        EXPECT_EQ(detail.FieldByName(QStringLiteral("Vzdalenost"))->DisplayLabel(), QStringLiteral("Vzdálenost"));
        const auto sums = PivotDetailSums(detail);
        // One sum, since the distance is the only numeric column; texts and dates get none.
        ASSERT_EQ(sums.size(), 1u);
        EXPECT_EQ(sums[0], (TPivotDetailSum{QStringLiteral("Vzdalenost"), QStringLiteral("Vzdálenost"), c.sum}));
    }
    // A hidden column has no sum.
    detail.FieldByName(QStringLiteral("Vzdalenost"))->SetVisible(false);
    EXPECT_TRUE(PivotDetailSums(detail).empty());
    EXPECT_EQ(m_table.CompareBookmarks(m_table.GetBookmark(), before), 0);
    dataset::TMemTable outside;
    // The number of rows is one past the last valid position, and such a cell must be refused.
    EXPECT_FALSE(layout.CellDetail(m_table, int(r.Rows().size()), 0, outside));
}

// The footer of a detail: a sum under each visible numeric column over the
// rows the filter row keeps, nulls left out, rounded to hundredths only at
// the end; the record stays where it was.
TEST(PivotDetailSums, EachNumericColumnSumsTheRowsShown)
{
    dataset::TMemTable t;
    // Five columns of which two may be summed: Text and Datum are not numeric, and Skryte has 1.5
    // in each row but is made invisible below.
    t.AddFieldDef(QStringLiteral("Text"), dataset::TFieldType::ftString, 10);
    t.AddFieldDef(QStringLiteral("Kusy"), dataset::TFieldType::ftInteger);
    t.AddFieldDef(QStringLiteral("Castka"), dataset::TFieldType::ftFloat);
    t.AddFieldDef(QStringLiteral("Skryte"), dataset::TFieldType::ftFloat);
    t.AddFieldDef(QStringLiteral("Datum"), dataset::TFieldType::ftDate);
    t.Open();
    const struct {
        const char* text;
        QVariant kusy, castka;
    } rows[] = {
        {"a", 3, 0.1}, {"b", QVariant(), 0.004}, {"b", -5, 0.004}, {"c", 7, QVariant()}, {"ab", 1, -1000.3},
    };
    for (const auto& r : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("Text"))->SetValue(QString::fromLatin1(r.text));
        t.FieldByName(QStringLiteral("Kusy"))->SetValue(r.kusy);
        t.FieldByName(QStringLiteral("Castka"))->SetValue(r.castka);
        t.FieldByName(QStringLiteral("Skryte"))->SetValue(1.5);
        t.FieldByName(QStringLiteral("Datum"))->SetValue(QDate(2008, 3, 3));
        t.Post();
    }
    t.FieldByName(QStringLiteral("Castka"))->SetDisplayLabel(QStringLiteral("Částka"));
    t.FieldByName(QStringLiteral("Skryte"))->SetVisible(false);
    // The filter handler holds this list by reference, so a later change of the text reaches it
    // without a new handler.
    std::vector<std::pair<QString, QString>> filters{{QStringLiteral("Text"), QString()}};
    t.SetOnFilterRecord(
        [&filters](dataset::TDataSet& ds, bool& accept) { accept = PivotDetailRecordPasses(ds, filters); });
    // The filter looks for a part of the text, so "b" keeps both b rows and ab: -5 + 1 = -4 pieces
    // and 0.004 + 0.004 - 1000.3 = -1000.292, shown as -1000.29. For "c" the only amount is null
    // and the sum is 0. With "x" no row is left, yet both columns still report a sum of 0.
    const struct {
        const char* filter;
        double kusy, castka;
    } cases[] = {
        // 0.1 + 0.004 + 0.004 - 1000.3 = -1000.192: rounded once, at the end,
        // not each value first (-1000.2).
        {"", 6, -1000.19}, {"a", 4, -1000.2}, {"b", -4, -1000.29}, {"c", 7, 0}, {"x", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        filters[0].second = QString::fromLatin1(c.filter);
        // The table is not told that the text has changed, so the filter is switched off and on to
        // have the records judged again.
        t.SetFiltered(false);
        t.SetFiltered(true);
        // Puts the table on its last visible record, whose text is compared after the sums have
        // walked the rows. With no rows left there is no text to read.
        t.Last();
        const QString current = t.IsEmpty() ? QString() : t.FieldByName(QStringLiteral("Text"))->AsString();
        const std::vector<TPivotDetailSum> sums = PivotDetailSums(t);
        ASSERT_EQ(sums.size(), 2u);
        EXPECT_EQ(sums[0].fieldName, QStringLiteral("Kusy"));
        EXPECT_EQ(sums[0].caption, QStringLiteral("Kusy"));
        EXPECT_DOUBLE_EQ(sums[0].sum, c.kusy);
        EXPECT_EQ(sums[1].fieldName, QStringLiteral("Castka"));
        EXPECT_EQ(sums[1].caption, QStringLiteral("Částka"));
        EXPECT_DOUBLE_EQ(sums[1].sum, c.castka);
        if (!t.IsEmpty()) {
            EXPECT_EQ(t.FieldByName(QStringLiteral("Text"))->AsString(), current);
        }
    }
    // The list is declared after the table and so is destroyed before it; the handler that refers
    // to it is removed first.
    t.SetOnFilterRecord({});
}

// The filter row of a detail keeps the records whose every filtered column
// shows its text, letter case aside; empty texts and unknown fields keep all.
TEST_F(PivotLayoutFixture, DetailFilterRowKeepsTheRecordsOfEveryColumnText)
{
    using Filters = std::vector<std::pair<QString, QString>>;
    // Texts match anywhere inside the shown value: "LO" finds Olomouc, "3.2008" finds the dates in
    // March, and "0" finds 20, 30 and 40 but neither 15 nor the unknown distance. A text of blanks
    // counts as empty. With several columns each must match, so "0" together with vehicle "1"
    // drops the 30 of AU2.
    const struct {
        const char* what;
        Filters filters;
        QStringList notes;
    } cases[] = {
        {"no filter", {}, {"Brno", "Zlín", "Olomouc", "Praha", "Jihlava", "Tábor"}},
        {"empty texts",
         {{"Vozidlo", ""}, {"Poznamka", "  "}},
         {"Brno", "Zlín", "Olomouc", "Praha", "Jihlava", "Tábor"}},
        {"one column", {{"Vozidlo", "au2"}}, {"Zlín", "Jihlava"}},
        {"a part of a text", {{"Poznamka", "LO"}}, {"Olomouc"}},
        {"a date as shown", {{"Datum", "3.2008"}}, {"Brno", "Zlín", "Praha", "Tábor"}},
        {"two columns together", {{"Vozidlo", "AU1"}, {"Datum", "3.2008"}}, {"Brno", "Praha", "Tábor"}},
        {"a number", {{"Vzdalenost", "0"}, {"Vozidlo", "1"}}, {"Brno", "Olomouc"}},
        {"nothing passes", {{"Vozidlo", "AU2"}, {"Poznamka", "Brno"}}, {}},
        {"an unknown field", {{"Neni", "x"}}, {"Brno", "Zlín", "Olomouc", "Praha", "Jihlava", "Tábor"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList notes;
        for (m_table.First(); !m_table.Eof(); m_table.Next())
            if (PivotDetailRecordPasses(m_table, c.filters))
                notes << m_table.FieldByName(QStringLiteral("Poznamka"))->AsString();
        EXPECT_EQ(notes, c.notes);
    }
}

// Above the printed grid: each filter field with the values it keeps.
TEST_F(PivotLayoutFixture, FilterLinesNameTheFilterFieldsAndTheirKeptValues)
{
    TPivotLayout layout = MonthlyDistances();
    const int vozidlo = layout.IndexOf(QStringLiteral("Vozidlo"));
    const int datum = layout.IndexOf(QStringLiteral("Datum"));
    using Lines = std::vector<QStringList>;
    // The changes add up: the vehicle filter of the second case is still there in the later ones.
    // An empty line follows the filter lines, but with no filter field there is no line at all.
    const struct {
        const char* what;
        std::function<void()> change;
        Lines lines;
    } cases[] = {
        {"no filter field", [] {}, {}},
        {"a field keeping every value", [&] { layout.PutInArea(vozidlo, paFilter); }, {{"Vozidlo", ""}, {""}}},
        {"a field keeping one value",
         [&] { layout.Fields()[size_t(vozidlo)].filterValues = {QStringLiteral("AU2")}; },
         {{"Vozidlo", "AU2"}, {""}}},
        {"a grouped date keeping two months, in the order of the values",
         [&] {
             layout.PutInArea(datum, paFilter);
             // The date is still grouped by month, so the values to keep are month numbers. They
             // are given as 4, 3 and must come out as 3, 4.
             layout.Fields()[size_t(datum)].filterValues = {4, 3};
         },
         {{"Vozidlo", "AU2"}, {"Odjezd", "3, 4"}, {""}}},
        {"a value no row has is not named",
         [&] {
             // AU9 occurs in no trip and is left out of the line, while AU1 is still named.
             layout.Fields()[size_t(vozidlo)].filterValues = {QStringLiteral("AU9"), QStringLiteral("AU1")};
         },
         {{"Vozidlo", "AU1"}, {"Odjezd", "3, 4"}, {""}}},
    };
    // Gives the table a known record, Tábor, which must still be the current one after the filter
    // lines have been collected.
    m_table.Last();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(PivotFilterLines(layout, m_table), c.lines);
        EXPECT_EQ(m_table.FieldByName(QStringLiteral("Poznamka"))->AsString(), QStringLiteral("Tábor"));
    }
}

TEST_F(PivotLayoutFixture, PreviewDataSetCarriesTheGridTable)
{
    TPivotLayout layout = MonthlyDistances();
    const TPivotResult& r = layout.Compute(m_table);
    dataset::TMemTable table;
    // The heading lines become records too. Two headings, two vehicles and the total make five
    // records, each with a field for the row heading, the two months and the grand total.
    PivotTableToDataSet(r, table);
    std::vector<QStringList> lines;
    for (table.First(); !table.Eof(); table.Next()) {
        QStringList line;
        for (int i = 0; i < table.FieldCount(); ++i)
            line << table.Fields(i)->AsString();
        lines.push_back(line);
    }
    EXPECT_EQ(lines, r.Table());
}

// The workbook read back by an independent reader: the values, the bold
// headings and the sheet's name.
TEST_F(PivotLayoutFixture, WorkbookIsReadBackByAnIndependentReader)
{
    // The vehicles with their distance and their latest departure.
    TPivotLayout layout = MonthlyDistances();
    const int datum = layout.IndexOf(QStringLiteral("Datum"));
    // Moves the date from the columns to the data area, behind the distance. Its month grouping
    // remains set, but the expected cells hold whole dates, so the maximum is taken from the date
    // itself and not from its month.
    layout.PutInArea(datum, paData);
    layout.Fields()[size_t(datum)].summaryKind = psMax;
    const TPivotResult& r = layout.Compute(m_table);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Pelorn_AT.xlsx"));
    QString error;
    ASSERT_TRUE(PivotToWorkbook(r, file, &error)) << error.toStdString();

    // The reader is the system's package: the system's interpreter first.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    // Falls back to the search path when the usual folder has no interpreter. Having none at all
    // fails the test rather than skipping it.
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty());
    // Prints the sheet name and then one line per row. A star marks a bold cell and repr puts
    // quotes around texts, so a number stored as text would read '67' and not 67. Dates are
    // printed with their number format after the @. The raw string leaves \t for Python to
    // interpret.
    const char* script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print(ws.title)
for row in ws.iter_rows():
    print("\t".join(("*" if c.font.bold else "") + ("" if c.value is None else
          (c.value.strftime("%Y-%m-%d") + "@" + c.number_format if hasattr(c.value, "strftime") else
           repr(c.value))) for c in row))
)";
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), file});
    // The output is read after the process has ended, so it is complete; the exit code also tells
    // a missing openpyxl from a wrong workbook.
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The sheet name, the captions, two vehicles and the total make five lines; the final line
    // break adds an empty one, hence the comparison with at least five.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Analytická mřížka"));
    // No column field: the captions line first, the headings bold, the
    // distances as numbers and the latest departures as dates.
    EXPECT_EQ(lines[1], QStringLiteral("*'Vozidlo'\t*'Vzdálenost'\t*'Odjezd'"));
    // The largest date of AU1 is 5 April and its distances add up to 67. The format after the @ is
    // how openpyxl names the built-in short date, which shows that the cell is a real date.
    EXPECT_EQ(lines[2], QStringLiteral("*'AU1'\t67\t2008-04-05@mm-dd-yy"));
    EXPECT_EQ(lines[3], QStringLiteral("*'AU2'\t45\t2008-04-01@mm-dd-yy"));
    EXPECT_EQ(lines[4], QStringLiteral("*'Celkový součet'\t112\t2008-04-05@mm-dd-yy"));

    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(PivotToWorkbook(r, dir.filePath(QStringLiteral("missing/a.xlsx")), &error));
    // A failed write must also leave a message for the caller to show, not just return false.
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
