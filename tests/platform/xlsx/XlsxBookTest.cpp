/*
 * Checks the Office Open XML side: what WriteXlsxBook writes, what ReadXlsxBook makes of it and of
 * other files, and the helpers for serial dates, date formats and range names. SampleBook feeds
 * both the round trip and the check through openpyxl, so its cells, their expected values and the
 * references in the Python script must change together. Foreign and damaged workbooks are put
 * together from raw XML parts with XlsxParts and WriteZipParts, which lets a test contain things
 * the writer does not produce. The refusal tests expect TBookFileError with the path in its
 * message, and the last one sets limits right at the size of its files.
 */
#include "platform/xlsx/XlsxBook.h"

#include "platform/archive/ZipArchive.h"

#include "WorkbookTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace pelorn::xlsx {
namespace {

using namespace Qt::Literals::StringLiterals;

using test::CellAt;
using test::WriteZipParts;
using test::XlsxParts;

// Leaves all formatting at the defaults of TBookCell. Callers set the rest on the cell after they
// have added it.
TBookCell Cell(int row, int col, QVariant value, QString formula = {})
{
    TBookCell c;
    c.Row = row;
    c.Col = col;
    c.Value = std::move(value);
    c.Formula = std::move(formula);
    return c;
}

// A workbook with something of everything the spreadsheet keeps.
TBook SampleBook()
{
    // Each Cells.back() line changes the cell added just before it, so a cell inserted in between
    // would take over the format. Rows and columns count from 0: Cell(1, 1) is B2 in a formula and
    // in the Python script.
    TBook book;
    TBookSheet first;
    first.Name = QStringLiteral("Přehled");
    first.Cells.push_back(Cell(1, 1, QStringLiteral("Účet")));
    first.Cells.back().Bold = true;
    first.Cells.push_back(Cell(1, 2, QStringLiteral("Částka")));
    first.Cells.back().Bold = true;
    first.Cells.back().HAlign = kAlignRight;
    first.Cells.back().BorderBottom = kBorderDouble;
    first.Cells.push_back(Cell(2, 1, QStringLiteral("Žluťoučký kůň")));
    first.Cells.back().Italic = true;
    first.Cells.back().Underline = true;
    first.Cells.back().Strike = true;
    first.Cells.push_back(Cell(2, 2, 1234.5));
    first.Cells.back().FontName = QStringLiteral("DejaVu Sans");
    first.Cells.back().FontSize = 14;
    first.Cells.push_back(Cell(3, 2, -0.25));
    first.Cells.back().BorderLeft = kBorderThin;
    first.Cells.back().BorderTop = kBorderThick;
    first.Cells.back().BorderRight = kBorderThin;
    first.Cells.back().BorderBottom = kBorderThin;
    // The result is given by hand beside the formula, as nothing here calculates: C3 and C4 hold
    // 1234.5 and -0.25, which makes 1234.25.
    first.Cells.push_back(Cell(4, 2, 1234.25, QStringLiteral("=SUM(C3:C4)")));
    // An error result is its text together with the Error flag.
    first.Cells.push_back(Cell(5, 2, QStringLiteral("#DIV/0!"), QStringLiteral("=C3/0")));
    first.Cells.back().Error = true;
    first.Cells.push_back(Cell(6, 2, QStringLiteral("Účet2"), QStringLiteral("=B2&\"2\"")));
    first.Cells.push_back(Cell(7, 1, true));
    // The next three cells set no NumFmt. The writer takes the format from the type of the value,
    // so they are expected back as a date, a date with time and a time.
    first.Cells.push_back(Cell(8, 1, QDate(2008, 2, 1)));
    first.Cells.push_back(Cell(8, 2, QDateTime(QDate(2008, 2, 1), QTime(18, 30))));
    first.Cells.push_back(Cell(8, 3, QTime(12, 0)));
    first.Cells.push_back(Cell(8, 4, 0.0));  // an empty date
    first.Cells.back().NumFmt = kNumFmtDate;
    first.Cells.push_back(Cell(9, 1, QVariant()));  // a formatted empty cell
    first.Cells.back().HAlign = kAlignCenter;
    first.Cells.push_back(Cell(10, 1, QStringLiteral("Sloučeno")));
    first.Cells.back().HAlign = kAlignCenter;
    // A range is first row, first column, last row, last column, all inclusive, so this one is
    // B11:D12.
    first.Merges.push_back(TBookRange{10, 1, 11, 3});
    // Row 12 has no cells, so the writer must store a row just because it is hidden. Likewise
    // column 8 is hidden without a width of its own, while column 6 has both.
    first.HiddenRows = {5, 12};
    first.HiddenCols = {6, 8};
    first.ColumnWidths = {{1, 20}, {2, 12.57}, {6, 3}};
    book.Sheets.push_back(first);
    TBookSheet second;
    second.Name = QStringLiteral("List 2");
    // An int goes in, but the file knows only one kind of number, so it is expected back as the
    // double 7.0.
    second.Cells.push_back(Cell(0, 0, 7));
    book.Sheets.push_back(second);
    // Names of the workbook and of a sheet, on a sheet whose name needs apostrophes.
    book.Names = {{QStringLiteral("Castky"), 0, TBookRange{2, 2, 4, 2}, false},
                  {QStringLiteral("Hlava"), 1, TBookRange{0, 0, 0, 0}, true},
                  {QStringLiteral("Tabulka"), 1, TBookRange{0, 0, 3, 2}, false}};
    return book;
}

// Takes a copy and sorts it by name, so that two lists can be compared whatever order the reader
// returns them in.
std::vector<TBookDefinedName> SortedNames(std::vector<TBookDefinedName> names)
{
    std::sort(names.begin(), names.end(),
              [](const TBookDefinedName& a, const TBookDefinedName& b) { return a.Name < b.Name; });
    return names;
}

// Writes the sample book and reads it back with this library's own reader. A mistake that writer
// and reader share would cancel out here; the test through openpyxl covers that side.
TEST(XlsxBook, WrittenBookReadsBackAsItWasWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sesit.xlsx"));
    WriteXlsxBook(SampleBook(), path);
    const TBook book = ReadXlsxBook(path);
    ASSERT_EQ(book.Sheets.size(), 2u);
    EXPECT_EQ(book.Sheets[0].Name, QStringLiteral("Přehled"));
    EXPECT_EQ(book.Sheets[1].Name, QStringLiteral("List 2"));
    const TBookSheet& s = book.Sheets[0];

    // Values: dates come back as numbers with their date format; a formula
    // with its result, and a result other than a number as its text.
    const struct {
        int Row, Col;
        QVariant Value;
        QString Formula;
        int NumFmt;
    } values[] = {
        {1, 1, QStringLiteral("Účet"), {}, kNumFmtGeneral},
        {2, 1, QStringLiteral("Žluťoučký kůň"), {}, kNumFmtGeneral},
        {2, 2, 1234.5, {}, kNumFmtGeneral},
        {3, 2, -0.25, {}, kNumFmtGeneral},
        {4, 2, 1234.25, QStringLiteral("=SUM(C3:C4)"), kNumFmtGeneral},
        {5, 2, QStringLiteral("#DIV/0!"), QStringLiteral("=C3/0"), kNumFmtGeneral},
        {6, 2, QStringLiteral("Účet2"), QStringLiteral("=B2&\"2\""), kNumFmtGeneral},
        {7, 1, true, {}, kNumFmtGeneral},
        {8, 1, 39479.0, {}, kNumFmtDate},
        {8, 2, 39479.0 + 18.5 / 24, {}, kNumFmtDateTime},
        {8, 3, 0.5, {}, kNumFmtTime},
        {8, 4, 0.0, {}, kNumFmtDate},
        {9, 1, QVariant(), {}, kNumFmtGeneral},
        {10, 1, QStringLiteral("Sloučeno"), {}, kNumFmtGeneral},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(testing::Message() << v.Row << "," << v.Col);
        const TBookCell* c = CellAt(s, v.Row, v.Col);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Formula, v.Formula);
        EXPECT_EQ(c->NumFmt, v.NumFmt);
        // All formats in the sample are built-in ones, so no format code of the file's own may
        // appear.
        EXPECT_TRUE(c->NumFmtCode.isEmpty());
        // Doubles are compared with a tolerance, because 18.5/24 has no exact binary value. An
        // empty cell must come back as an invalid QVariant, not as an empty text or a zero.
        switch (v.Value.typeId()) {
            case QMetaType::Double:
                ASSERT_EQ(c->Value.typeId(), QMetaType::Double);
                EXPECT_NEAR(c->Value.toDouble(), v.Value.toDouble(), 1e-9);
                break;
            case QMetaType::UnknownType:
                EXPECT_FALSE(c->Value.isValid());
                break;
            default:
                EXPECT_EQ(c->Value, v.Value);
        }
    }
    // The exact comparison holds although the serial's fraction is inexact, since the conversion
    // rounds to the moment meant.
    EXPECT_EQ(SerialToDateTime(CellAt(s, 8, 2)->Value.toDouble()), QDateTime(QDate(2008, 2, 1), QTime(18, 30)));

    // Fonts, alignment and edges.
    const TBookCell* heading = CellAt(s, 1, 2);
    EXPECT_TRUE(heading->Bold);
    EXPECT_EQ(heading->HAlign, kAlignRight);
    EXPECT_EQ(heading->BorderBottom, kBorderDouble);
    EXPECT_EQ(heading->BorderTop, kBorderNone);
    const TBookCell* styled = CellAt(s, 2, 1);
    EXPECT_FALSE(styled->Bold);
    EXPECT_TRUE(styled->Italic && styled->Underline && styled->Strike);
    EXPECT_TRUE(styled->FontName.isEmpty()) << "the default font is no font of the cell's own";
    EXPECT_EQ(styled->FontSize, 0);
    EXPECT_EQ(CellAt(s, 2, 2)->FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(CellAt(s, 2, 2)->FontSize, 14);
    const TBookCell* boxed = CellAt(s, 3, 2);
    EXPECT_EQ(boxed->BorderLeft, kBorderThin);
    EXPECT_EQ(boxed->BorderTop, kBorderThick);
    EXPECT_EQ(boxed->BorderRight, kBorderThin);
    EXPECT_EQ(boxed->BorderBottom, kBorderThin);
    EXPECT_EQ(CellAt(s, 9, 1)->HAlign, kAlignCenter);

    // The sheet's layout.
    ASSERT_EQ(s.Merges.size(), 1u);
    EXPECT_EQ(s.Merges[0], (TBookRange{10, 1, 11, 3}));
    EXPECT_EQ(s.HiddenRows, (std::vector<int>{5, 12}));
    EXPECT_EQ(s.HiddenCols, (std::vector<int>{6, 8}));
    // Turned into pairs so that the whole list compares with one ==, order included. The widths
    // must return exactly, 12.57 too, although the number in the file also counts the cell's
    // padding.
    std::vector<std::pair<int, double>> widths;
    for (const TBookColumnWidth& w : s.ColumnWidths)
        widths.emplace_back(w.Col, w.Width);
    EXPECT_EQ(widths, (std::vector<std::pair<int, double>>{{1, 20}, {2, 12.57}, {6, 3}}));
    ASSERT_EQ(book.Sheets[1].Cells.size(), 1u);
    EXPECT_EQ(book.Sheets[1].Cells[0].Value, QVariant(7.0));
    EXPECT_EQ(SortedNames(book.Names), SortedNames(SampleBook().Names));
}

// The written workbook as an independent reader, openpyxl, sees it.
TEST(XlsxBook, WrittenBookReadsInAnotherProgram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sesit.xlsx"));
    WriteXlsxBook(SampleBook(), path);
    // /usr/bin is searched first and the PATH only when nothing is found there. Without python3
    // the test fails and is not skipped, and the script also needs openpyxl to be installed.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty());
    // The script loads the file twice: with data_only False openpyxl gives the formulas, with True
    // the stored results. Dates and times are printed in ISO form and other values by repr, which
    // puts texts in apostrophes. Rows count from 1 here, so rows 6 and 13 and column G are the
    // hidden rows 5 and 12 and the hidden column 6 of the sample.
    const char* script = R"(
import sys, openpyxl
for data_only in (False, True):
    wb = openpyxl.load_workbook(sys.argv[1], data_only=data_only)
    print("|".join(wb.sheetnames))
    ws = wb["Přehled"]
    for ref in ("B2", "C2", "B3", "C3", "C5", "C6", "C7", "B8", "B9", "C9", "D9", "E9"):
        c = ws[ref]
        v = c.value
        v = v.isoformat() if hasattr(v, "isoformat") else repr(v)
        print(ref, v, c.number_format, int(bool(c.font.b)), int(bool(c.font.i)), c.font.u or "-",
              int(bool(c.font.strike)), c.alignment.horizontal or "-", c.border.bottom.style or "-")
    print(" ".join(str(r) for r in ws.merged_cells.ranges))
    print(int(ws.row_dimensions[6].hidden), int(ws.row_dimensions[13].hidden), int(ws.column_dimensions["G"].hidden))
    print(" ".join(sorted("%s=%s@%s" % (n.name, n.attr_text, n.localSheetId) for n in wb.defined_names.definedName)))
)";
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // Also false when the process could not be started, so a broken interpreter ends the test
    // here.
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    // Without the trim, the newline after the last print would add an empty line to the list.
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    // The fields follow the script's print: reference, value, number format, bold, italic,
    // underline, strike, horizontal alignment, bottom border. %0 to %2 stand for the three formula
    // cells, whose value differs between the two passes.
    const QStringList cells = {
        u"B2 'Účet' General 1 0 - 0 - -"_s,
        u"C2 'Částka' General 1 0 - 0 right double"_s,
        u"B3 'Žluťoučký kůň' General 0 1 single 1 - -"_s,
        u"C3 1234.5 General 0 0 - 0 - -"_s,
        u"C5 %0 General 0 0 - 0 - -"_s,
        u"C6 %1 General 0 0 - 0 - -"_s,
        u"C7 %2 General 0 0 - 0 - -"_s,
        u"B8 True General 0 0 - 0 - -"_s,
        u"B9 2008-02-01T00:00:00 mm-dd-yy 0 0 - 0 - -"_s,
        u"C9 2008-02-01T18:30:00 m/d/yy h:mm 0 0 - 0 - -"_s,
        u"D9 12:00:00 h:mm:ss 0 0 - 0 - -"_s,
        // The number 0 of the empty date: openpyxl takes a number below 1
        // for a time of day.
        u"E9 00:00:00 mm-dd-yy 0 0 - 0 - -"_s,
    };
    // Formulas as written, then (data_only) their results.
    const QStringList formulas = {u"'=SUM(C3:C4)'"_s, u"'=C3/0'"_s, u"'=B2&\"2\"'"_s};
    const QStringList results = {u"1234.25"_s, u"'#DIV/0!'"_s, u"'Účet2'"_s};
    QStringList expected;
    for (const QStringList& shown : {formulas, results}) {
        expected << u"Přehled|List 2"_s;
        // Fills in a placeholder by cutting the line at its spaces. "C5 %0 General 0 0 - 0 - -"
        // gives "C5", then index 0 of the shown list, then the rest from "General" on, so the
        // first pass expects "C5 '=SUM(C3:C4)' General 0 0 - 0 - -". Lines without a percent sign
        // are taken as they are.
        for (const QString& c : cells)
            expected << (c.contains(u'%') ? c.section(u' ', 0, 0) + u' ' + shown[c.section(u' ', 1, 1).mid(1).toInt()] +
                                                u' ' + c.section(u' ', 2)
                                          : c);
        // The merged range, the three hidden flags and the names sorted by the script. After the @
        // stands the scope: None for a name of the whole workbook, 1 for a name that belongs to
        // the sheet with index 1. "List 2" needs apostrophes because of its space.
        expected << u"B11:D12"_s << u"1 1 1"_s
                 << u"Castky=Přehled!$C$3:$C$5@None Hlava='List 2'!$A$1@1 Tabulka='List 2'!$A$1:$C$4@None"_s;
    }
    // Comparing one joined text also catches missing or extra lines.
    EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

// A workbook that openpyxl writes, as another program's workbook.
TEST(XlsxBook, ReadsWorkbookWrittenByAnotherProgram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("openpyxl.xlsx"));
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty());
    // The raw string needs the delimiter py, because the script contains a closing bracket
    // followed by a quotation mark in "=SUM(A2:A3)", which would end a plain raw string early.
    const char* script = R"py(
import sys, datetime, openpyxl
from openpyxl.styles import Font, Alignment, Border, Side
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Účty"
ws["A1"] = "Částka"
ws["A1"].font = Font(bold=True, italic=True)
ws["A2"] = 10.5
ws["A3"] = 2
ws["A4"] = "=SUM(A2:A3)"
ws["B1"] = datetime.datetime(2008, 2, 1)
ws["B1"].number_format = "d.m.yyyy"
ws["B2"] = True
ws["B3"].alignment = Alignment(horizontal="center")
ws["B3"].border = Border(bottom=Side(style="thick"))
ws.merge_cells("C1:D2")
ws.row_dimensions[3].hidden = True
ws.column_dimensions["E"].hidden = True
ws.column_dimensions["A"].width = 20
wb.create_sheet("Druhý")["A1"] = "x"
wb.save(sys.argv[1])
)py";
    QProcess writer;
    writer.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    ASSERT_TRUE(writer.waitForFinished(60000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();

    // From here on the positions count from 0 again: the script's A4 is row 3, column 0.
    const TBook book = ReadXlsxBook(path);
    ASSERT_EQ(book.Sheets.size(), 2u);
    EXPECT_EQ(book.Sheets[0].Name, u"Účty"_s);
    EXPECT_EQ(book.Sheets[1].Name, u"Druhý"_s);
    const TBookSheet& s = book.Sheets[0];
    const TBookCell* heading = CellAt(s, 0, 0);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->Value, QVariant(u"Částka"_s));
    EXPECT_TRUE(heading->Bold && heading->Italic);
    EXPECT_EQ(CellAt(s, 1, 0)->Value, QVariant(10.5));
    EXPECT_EQ(CellAt(s, 2, 0)->Value, QVariant(2.0));
    // openpyxl keeps no result of a formula.
    EXPECT_EQ(CellAt(s, 3, 0)->Formula, u"=SUM(A2:A3)"_s);
    EXPECT_FALSE(CellAt(s, 3, 0)->Value.isValid());
    // A format of the file's own yields two things: the built-in kind nearest to it in NumFmt, and
    // the code itself in NumFmtCode.
    const TBookCell* date = CellAt(s, 0, 1);
    EXPECT_EQ(date->NumFmt, kNumFmtDate);
    EXPECT_EQ(date->NumFmtCode, u"d.m.yyyy"_s);
    EXPECT_EQ(SerialToDateTime(date->Value.toDouble()).date(), QDate(2008, 2, 1));
    EXPECT_EQ(CellAt(s, 1, 1)->Value, QVariant(true));
    // B3 has a format but no value, and must still come in as a cell, or its alignment and border
    // would be lost.
    ASSERT_NE(CellAt(s, 2, 1), nullptr);
    EXPECT_EQ(CellAt(s, 2, 1)->HAlign, kAlignCenter);
    EXPECT_EQ(CellAt(s, 2, 1)->BorderBottom, kBorderThick);
    ASSERT_EQ(s.Merges.size(), 1u);
    // C1:D2 in the script. The hidden row 3 and the hidden column E below likewise become 2 and 4.
    EXPECT_EQ(s.Merges[0], (TBookRange{0, 2, 1, 3}));
    EXPECT_EQ(s.HiddenRows, (std::vector<int>{2}));
    EXPECT_EQ(s.HiddenCols, (std::vector<int>{4}));
    ASSERT_FALSE(s.ColumnWidths.empty());
    EXPECT_EQ(s.ColumnWidths[0].Col, 0);
    // The width in a file includes 5 pixels of padding at 7 pixels for a digit, which the reader
    // takes off: 20 becomes about 19.29.
    EXPECT_NEAR(s.ColumnWidths[0].Width, 20 - 5.0 / 7, 0.01) << "openpyxl stores the width as given";
}

// A refused write must not touch the file that is already at the path. Every case writes to the
// same path, so the old content has to survive all of them in turn.
TEST(XlsxBook, WriteRefusalsLeaveAnOlderFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sesit.xlsx"));
    {
        // The inner block closes the file before the first write is tried, so that "older" is
        // really on the disk.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    // Builds a book with one sheet for each name and one number on it. Apart from the names it is
    // a book the writer accepts, so each case below breaks just one rule.
    const auto withSheets = [](std::vector<QString> names) {
        TBook book;
        for (const QString& n : names) {
            TBookSheet s;
            s.Name = n;
            s.Cells.push_back(Cell(0, 0, 1.0));
            book.Sheets.push_back(s);
        }
        return book;
    };
    TBook longText = withSheets({QStringLiteral("List 1")});
    // One character more than the 32767 that a cell may hold.
    longText.Sheets[0].Cells.push_back(Cell(1, 0, QString(32768, u'x')));
    TBook outside = withSheets({QStringLiteral("List 1")});
    // A sheet has 1048576 rows, numbered here from 0, so this is the first row after the last one.
    outside.Sheets[0].Cells.push_back(Cell(1048576, 0, 1.0));
    TBook overlapping = withSheets({QStringLiteral("List 1")});
    // The two ranges share a single cell, row 1 and column 1, which is already enough for a
    // refusal.
    overlapping.Sheets[0].Merges = {{0, 0, 1, 1}, {1, 1, 2, 2}};
    const struct {
        const char* Name;
        TBook Book;
    } cases[] = {
        {"no sheet", TBook{}},
        {"repeated name in another case", withSheets({QStringLiteral("List 1"), QStringLiteral("LIST 1")})},
        {"bad character in a name", withSheets({QStringLiteral("A/B")})},
        {"empty name", withSheets({QString()})},
        {"text too long", longText},
        {"cell outside the sheet", outside},
        {"overlapping merges", overlapping},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            WriteXlsxBook(c.Book, path);
            ADD_FAILURE() << "written";
        } catch (const TBookFileError& e) {
            // Only the start is compared, so the message may go on after the path. The reading
            // errors in these tests are compared whole.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Chyba při uložení souboru ") + path))
                << e.message().toStdString();
            EXPECT_FALSE(e.detail().isEmpty());
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("older"));
        // Hidden files are listed too, so a leftover with a leading dot would be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sesit.xlsx")})
            << "no temporary file is left";
    }
    // A folder that does not exist takes no file.
    EXPECT_THROW(WriteXlsxBook(SampleBook(), dir.filePath(QStringLiteral("chybi/sesit.xlsx"))), TBookFileError);
    // A good book replaces the older file.
    WriteXlsxBook(withSheets({QStringLiteral("List 1")}), path);
    EXPECT_EQ(ReadXlsxBook(path).Sheets.size(), 1u);
}

TEST(XlsxBook, SerialNumbersOfMoments)
{
    const struct {
        QDateTime Moment;
        double Serial;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0},
        {QDateTime(QDate(1899, 12, 30), QTime(6, 0)), 0.25},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 1},
        {QDateTime(QDate(1900, 2, 28), QTime(0, 0)), 59},
        {QDateTime(QDate(1900, 3, 1), QTime(0, 0)), 61},
        {QDateTime(QDate(2008, 2, 1), QTime(0, 0)), 39479},
        {QDateTime(QDate(2008, 2, 1), QTime(18, 30)), 39479 + 18.5 / 24},
        {QDateTime(QDate(9999, 12, 31), QTime(0, 0)), 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Moment.toString(Qt::ISODate).toStdString());
        EXPECT_NEAR(DateTimeToSerial(c.Moment), c.Serial, 1e-9);
        // The way back must hit the moment exactly, so the conversion has to round: 18.5/24 is not
        // exact as a double, and cutting it off could give a time just before 18:30.
        EXPECT_EQ(SerialToDateTime(c.Serial), c.Moment);
    }
    // 29.2.1900, which the count has and the calendar has not.
    EXPECT_EQ(SerialToDateTime(60).date(), QDate(1900, 2, 28));
    // A moment a hair before midnight rounds to the next day's start.
    EXPECT_EQ(SerialToDateTime(39479.9999999999), QDateTime(QDate(2008, 2, 2), QTime(0, 0)));
    // 2958465 is 31 December 9999, the last day of the count, so the next number is out of range.
    // Bad numbers give an invalid QDateTime and throw nothing.
    for (double bad : {-1.0, 2958466.0, std::nan("")})
        EXPECT_FALSE(SerialToDateTime(bad).isValid()) << bad;
}

// Built-in formats are judged by their number with an empty code, own formats (here number 164) by
// their code. The result is 0 for anything that is not a date or time.
TEST(XlsxBook, DateFormatsByNumberAndCode)
{
    // The codes are chosen for letters that mislead. An m is a month in "mmm yy" but minutes in
    // "mm:ss". [h] counts as a time, while [Red] and the language tag [$-405] must be passed over
    // although they stand in brackets too. The d and y in the quoted "dny" are plain text, and so
    // is the character after an underscore or a backslash.
    const struct {
        int NumFmt;
        const char16_t* Code;
        int Expected;
    } cases[] = {
        {0, u"", 0},
        {2, u"", 0},
        {14, u"", kNumFmtDate},
        {17, u"", kNumFmtDate},
        {20, u"", kNumFmtTime},
        {21, u"", kNumFmtTime},
        {22, u"", kNumFmtDateTime},
        {46, u"", kNumFmtTime},
        {164, u"d.m.yyyy", kNumFmtDate},
        {164, u"[$-405]d. mmmm yyyy", kNumFmtDate},
        {164, u"mmm yy", kNumFmtDate},
        {164, u"h:mm", kNumFmtTime},
        {164, u"mm:ss", kNumFmtTime},
        {164, u"[h]:mm", kNumFmtTime},
        {164, u"h:mm AM/PM", kNumFmtTime},
        {164, u"d.m.yyyy h:mm", kNumFmtDateTime},
        {164, u"General", 0},
        {164, u"#,##0.00\\ \"Kč\"", 0},
        {164, u"\"dny\"0", 0},
        {164, u"[Red]0.00;[Blue]-0.00", 0},
        {164, u"0.00E+00", 0},
        {164, u"#,##0 _K_č", 0},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromUtf16(c.Code);
        EXPECT_EQ(DateFormatOf(c.NumFmt, code), c.Expected) << c.NumFmt << " " << code.toStdString();
    }
}

// The names of another program's workbook: those of single ranges come in,
// with their scope; hidden and built-in names, names of constants, formulas
// or several areas, and names of sheets the book does not hold stay out.
TEST(XlsxBook, ReadsTheNamesOfRanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("jmena.xlsx"));
    // An apostrophe inside a quoted sheet name is doubled, so 'Don''s list' is the sheet Don's
    // list. localSheetId counts the sheets from 0. JinyList belongs to sheet 1 but points at a
    // range on sheet 0, and B2 and "Dve slova" cannot name a range; all three are left out without
    // refusing the file.
    const QByteArray names =
        "<definedNames>"
        "<definedName name=\"Obrat\">'Don''s list'!$B$2:$D$10</definedName>"
        "<definedName name=\"Jedna\" localSheetId=\"0\">Data!C3</definedName>"
        "<definedName name=\"Obracene\">Data!$D$10:$B$2</definedName>"
        "<definedName name=\"JinyList\" localSheetId=\"1\">Data!$A$1</definedName>"
        "<definedName name=\"Skryte\" hidden=\"1\">Data!$A$1</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Data!$A$1:$B$2</definedName>"
        "<definedName name=\"Sazba\">0.21</definedName>"
        "<definedName name=\"Vzorec\">SUM(Data!$A$1:$A$3)</definedName>"
        "<definedName name=\"Dve\">Data!$A$1,Data!$C$3</definedName>"
        "<definedName name=\"Chybi\">Nikde!$A$1</definedName>"
        "<definedName name=\"Ztracene\">Data!#REF!</definedName>"
        "<definedName name=\"B2\">Data!$A$1</definedName>"
        "<definedName name=\"Dve slova\">Data!$A$1</definedName>"
        "</definedNames>";
    // The sheet names are given as XML text, which is why the apostrophe is written as an entity
    // here and read back as a plain one below. The block of names goes in through the argument for
    // workbook properties.
    WriteZipParts(
        path, XlsxParts({{QStringLiteral("Data"), "<sheetData/>"}, {QStringLiteral("Don&apos;s list"), "<sheetData/>"}},
                        {}, {}, names));
    const TBook book = ReadXlsxBook(path);
    ASSERT_EQ(book.Sheets.size(), 2u);
    EXPECT_EQ(book.Sheets[1].Name, QStringLiteral("Don's list"));
    // Written in the order of the names, as the result is sorted before the comparison. Data!C3
    // without dollar signs counts like an absolute reference, and $D$10:$B$2 is turned round to
    // run from its upper left to its lower right corner. The last field is true only for a name
    // with a sheet of its own.
    const std::vector<TBookDefinedName> expected = {
        {QStringLiteral("Jedna"), 0, TBookRange{2, 2, 2, 2}, true},
        {QStringLiteral("Obracene"), 0, TBookRange{1, 1, 9, 3}, false},
        {QStringLiteral("Obrat"), 1, TBookRange{1, 1, 9, 3}, false},
    };
    EXPECT_EQ(SortedNames(book.Names), expected);
}

// Which texts can name a range; the writer refuses the others.
TEST(XlsxBook, NamesOfRanges)
{
    // A name must not look like a reference, in either case of letters. XFD1048576 is the last
    // cell of a sheet, so xfd1048576 is refused, while XFE1 and A1048577 lie just beyond it and
    // are allowed. R, c, R1C1 and r12c are references in the row and column notation; RC1x is not,
    // because of its last letter.
    const std::pair<const char*, bool> cases[] = {
        {"Obrat", true},  {"Účty_2008", true}, {"_x.y", true},        {"\\zpětné", true}, {"XFE1", true},
        {"ABCD12", true}, {"RC1x", true},      {"", false},           {"2008", false},    {"Dve slova", false},
        {"x!y", false},   {"B2", false},       {"xfd1048576", false}, {"R", false},       {"c", false},
        {"R1C1", false},  {"r12c", false},     {"A1048577", true},    {"1abc", false},    {"tržby-2008", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(IsDefinedName(QString::fromUtf8(name)), valid) << name;
    QTemporaryDir dir;
    TBook book = SampleBook();
    // One bad name is enough to refuse a book that is otherwise written without complaint.
    book.Names.push_back({QStringLiteral("A1"), 0, TBookRange{0, 0, 0, 0}, false});
    EXPECT_THROW(WriteXlsxBook(book, dir.filePath(QStringLiteral("spatne.xlsx"))), TBookFileError);
}

// Parts the way other programs write them: shared formulas, texts of
// several runs, formats of the file's own, cells without references.
TEST(XlsxBook, ReadsWorkbooksOfOtherPrograms)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cizi.xlsx"));
    // A text of several runs is joined, the space at the end of the first run included, and the
    // phonetic text in rPh is left out. _x000D_ is the escape for a carriage return, so the third
    // text is read with "\r\n" in it.
    const QByteArray strings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\" uniqueCount=\"3\">"
        "<si><t>Příjem</t></si>"
        "<si><r><rPr><b/></rPr><t>Tučně </t></r><r><t xml:space=\"preserve\">a dál</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>fonetika</t></rPh></si>"
        "<si><t>řádek_x000D_\nnový</t></si></sst>";
    // A cell's s attribute counts within cellXfs only. The xf in cellStyleXfs and the font in dxfs
    // are there as traps: counting the first would shift all indexes by one, and taking in the
    // second would add a font that belongs to no cell. A font switch may be an empty element,
    // "true" or "0", and the last means off.
    const QByteArray styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"d/m/yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\\ &quot;Kč&quot;\"/></numFmts>"
        "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/></font>"
        "<font><b val=\"true\"/><i val=\"0\"/><u/><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
        "<borders count=\"2\"><border/><border><left style=\"medium\"/><right/><top/><bottom style=\"hair\"/></border>"
        "</borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\" fontId=\"1\"/></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\"/>"
        "<xf numFmtId=\"164\" fontId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"165\" fontId=\"1\" borderId=\"1\"><alignment horizontal=\"centerContinuous\"/></xf>"
        "<xf numFmtId=\"22\" fontId=\"0\"/></cellXfs>"
        "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs></styleSheet>";
    // A cell without a reference follows the one before it, so the second and third cell of row 1
    // are B1 and C1, and the row without a number after row 3 is row 4. For a shared formula, the
    // cell with the ref attribute carries the text and the others name it by si alone.
    const QByteArray sheet1 =
        "<cols><col min=\"2\" max=\"3\" width=\"15.7109375\" customWidth=\"1\"/>"
        "<col min=\"5\" max=\"5\" width=\"0\" hidden=\"1\"/></cols>"
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><t>vložený</t></is>"
        "</c></row>"
        "<row r=\"3\" hidden=\"true\"><c r=\"A3\" s=\"1\"><v>40000</v></c><c r=\"B3\" s=\"2\"><v>1500.5</v></c>"
        "<c r=\"C3\" t=\"b\"><v>0</v></c><c r=\"D3\" t=\"e\"><v>#N/A</v></c><c r=\"E3\" t=\"s\"><v>2</v></c></row>"
        "<row><c r=\"A4\"><f t=\"shared\" ref=\"A4:C5\" si=\"0\">A1+$B$1+SUM(A1:A3)+List2!C1+\"A1\"</f><v>3</v></c>"
        "<c r=\"B4\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"C4\" t=\"str\"><f>A1&amp;\"x\"</f><v>Příjemx</v></c>"
        "</row>"
        "<row r=\"5\"><c r=\"B5\"><f t=\"shared\" si=\"0\"/><v>5</v></c>"
        "<c r=\"D5\"><f t=\"shared\" ref=\"D5:D6\" si=\"1\">SUM(B:B)*D4</f><v>1</v></c></row>"
        "<row r=\"6\"><c r=\"D6\"><f t=\"shared\" si=\"1\"/></c><c r=\"F6\" s=\"3\"><v>39479.5</v></c></row>"
        "<row r=\"7\"><c r=\"A7\"><f t=\"shared\" ref=\"A7:A8\" si=\"2\">A1-1</f><v>0</v></c>"
        "<c r=\"A8\"><f t=\"shared\" si=\"2\"/></c><c r=\"B8\"><f t=\"shared\" ref=\"B8:A8\" si=\"3\">A6</f></c></row>"
        "<row r=\"9\"><c r=\"A9\"><f>A1</f></c><c r=\"A9\"><v>2</v></c></row>"
        "<row r=\"10\"><c r=\"A10\"><f t=\"shared\" si=\"3\"/></c></row>"
        "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"B1:C2\"/></mergeCells>";
    // The second sheet has no sheetData at all and must read as an empty sheet, not as a damaged
    // one.
    WriteZipParts(path, XlsxParts({{QStringLiteral("Data"), sheet1}, {QStringLiteral("Prázdný"), QByteArray()}},
                                  strings, styles, "<workbookPr date1904=\"1\"/>"));
    const TBook book = ReadXlsxBook(path);
    ASSERT_EQ(book.Sheets.size(), 2u);
    EXPECT_EQ(book.Sheets[1].Name, QStringLiteral("Prázdný"));
    EXPECT_TRUE(book.Sheets[1].Cells.empty());
    const TBookSheet& s = book.Sheets[0];

    // A shared formula moves with the distance from its first cell. B5 is one row down and one
    // column right of A4, so A1 becomes B2, A1:A3 becomes B2:B4 and List2!C1 becomes List2!D2,
    // while $B$1 and the quoted "A1" stay. Whole columns do not move with the row, so D6 keeps
    // B:B. A10 is one column left of B8, and column A has nothing to its left, hence #REF!. The
    // date in A3 is 40000 plus the 1462 days between the two date bases.
    const struct {
        const char* Ref;
        int Row, Col;
        QVariant Value;
        QString Formula;
    } cases[] = {
        {"A1", 0, 0, QStringLiteral("Příjem"), {}},
        {"B1 (no reference)", 0, 1, QStringLiteral("Tučně a dál"), {}},
        {"C1 inline", 0, 2, QStringLiteral("vložený"), {}},
        {"A3 1904 date", 2, 0, 41462.0, {}},
        {"B3", 2, 1, 1500.5, {}},
        {"C3", 2, 2, false, {}},
        {"E3", 2, 4, QStringLiteral("řádek\r\nnový"), {}},
        {"A4 shared first", 3, 0, 3.0, QStringLiteral("=A1+$B$1+SUM(A1:A3)+List2!C1+\"A1\"")},
        {"B4 shared", 3, 1, 4.0, QStringLiteral("=B1+$B$1+SUM(B1:B3)+List2!D1+\"A1\"")},
        {"C4 text result", 3, 2, QStringLiteral("Příjemx"), QStringLiteral("=A1&\"x\"")},
        {"B5 shared", 4, 1, 5.0, QStringLiteral("=B2+$B$1+SUM(B2:B4)+List2!D2+\"A1\"")},
        {"D6 column moved", 5, 3, QVariant(), QStringLiteral("=SUM(B:B)*D5")},
        {"A8 shared", 7, 0, QVariant(), QStringLiteral("=A2-1")},
        {"B8 shared first", 7, 1, QVariant(), QStringLiteral("=A6")},
        {"A9 the later of two", 8, 0, 2.0, {}},
        {"A10 moved off the sheet", 9, 0, QVariant(), QStringLiteral("=#REF!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ref);
        const TBookCell* cell = CellAt(s, c.Row, c.Col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Value, c.Value);
        EXPECT_EQ(cell->Formula, c.Formula);
    }
    // A9 stands twice in the file and the later one wins, formula and all. CellAt stops at the
    // first match, so only counting shows that no second cell was kept.
    int nines = 0;
    for (const TBookCell& c : s.Cells)
        nines += c.Row == 8 && c.Col == 0;
    EXPECT_EQ(nines, 1);
    const TBookCell* error = CellAt(s, 2, 3);
    EXPECT_TRUE(error->Error);
    EXPECT_EQ(error->Value, QVariant(QStringLiteral("#N/A")));

    // Formats: a date format of the file's own stands with the nearest
    // built-in one; a number format of its own stays its own.
    const TBookCell* date = CellAt(s, 2, 0);
    EXPECT_EQ(date->NumFmt, kNumFmtDate);
    EXPECT_EQ(date->NumFmtCode, QStringLiteral("d/m/yyyy"));
    EXPECT_EQ(SerialToDateTime(date->Value.toDouble()).date(), QDate(2013, 7, 7)) << "40000 counted from 1904";
    const TBookCell* money = CellAt(s, 2, 1);
    // The code decides nothing about dates here, so NumFmt stays general and the format lives in
    // NumFmtCode alone.
    EXPECT_EQ(money->NumFmt, kNumFmtGeneral);
    EXPECT_EQ(money->NumFmtCode, QStringLiteral("#,##0.00\\ \"Kč\""));
    EXPECT_TRUE(money->Bold && money->Underline);
    EXPECT_FALSE(money->Italic);
    // Arial is also the file's first font, its default, so the cell reports no font name of its
    // own.
    EXPECT_TRUE(money->FontName.isEmpty());
    EXPECT_EQ(money->BorderLeft, kBorderMedium);
    EXPECT_EQ(money->BorderBottom, 7) << "hair";
    EXPECT_EQ(money->BorderRight, kBorderNone);
    EXPECT_EQ(money->HAlign, 6) << "centred across the selection";
    EXPECT_EQ(CellAt(s, 5, 5)->NumFmt, kNumFmtDateTime);
    // A built-in date format triggers the move from the 1904 count just as an own one does:
    // 39479.5 becomes 40941.5. The 1500.5 in B3 has a plain number format and stays.
    EXPECT_DOUBLE_EQ(CellAt(s, 5, 5)->Value.toDouble(), 39479.5 + 1462);
    EXPECT_FALSE(CellAt(s, 0, 0)->Bold) << "the formats of conditional formatting are no cell formats";

    EXPECT_EQ(s.HiddenRows, (std::vector<int>{2}));
    EXPECT_EQ(s.HiddenCols, (std::vector<int>{4}));
    // The hidden column's zero width is no width of its own.
    ASSERT_EQ(s.ColumnWidths.size(), 2u);
    EXPECT_EQ(s.ColumnWidths[0].Col, 1);
    // 15 digits of 7 pixels and 5 pixels of padding are 110/7, which cut down to 256ths is
    // 15.7109375. Taking 5/7 off again gives a little less than 15, so the reader has to round to
    // get the whole number.
    EXPECT_DOUBLE_EQ(s.ColumnWidths[0].Width, 15);
    EXPECT_EQ(s.ColumnWidths[1].Col, 2);
    ASSERT_EQ(s.Merges.size(), 1u);
    EXPECT_EQ(s.Merges[0], (TBookRange{0, 1, 1, 2}));
}

// Expects ReadXlsxBook to refuse the file with the user's message, the path included, and with
// some detail. Any other type of exception leaves this function and fails the test.
void ExpectRefused(const QString& path, const TBookReadLimits& limits = {})
{
    try {
        (void)ReadXlsxBook(path, limits);
        ADD_FAILURE() << "read";
    } catch (const TBookFileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chybný formát souboru ") + path);
        EXPECT_FALSE(e.detail().isEmpty());
    }
}

// The damage goes from the outside in: no file, no archive, an archive that is no workbook, and
// then sound archives with a single fault in one part.
TEST(XlsxBook, DamagedFilesAreRefusedWithTheirName)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("dobry.xlsx"));
    WriteXlsxBook(SampleBook(), good);
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    // Half of these bytes make a cut-off archive further down. A zip keeps its directory at the
    // end, so that half has lost it.
    const QByteArray goodBytes = goodFile.readAll();
    QByteArray noise(5000, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);

    // The two helpers write a file and return its path, so the table of cases below can create its
    // files while it is being built. This one takes raw bytes.
    const auto bytesFile = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // Wraps the XML of one sheet in an otherwise complete workbook, so the fault lies in the given
    // sheet or shared strings and nowhere else.
    const auto partsFile = [&](const char* name, const QByteArray& sheet, const QByteArray& strings = {}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        WriteZipParts(path, XlsxParts({{QStringLiteral("List 1"), sheet}}, strings));
        return path;
    };
    const QByteArray oneString =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si></sst>";
    // All parts but the workbook itself, so the archive opens and the refusal comes from what it
    // lacks.
    std::vector<std::pair<QString, QByteArray>> noWorkbook = XlsxParts({{QStringLiteral("List 1"), {}}});
    std::erase_if(noWorkbook, [](const auto& p) { return p.first == u"xl/workbook.xml"; });
    const QString noWorkbookPath = dir.filePath(QStringLiteral("bez_sesitu.xlsx"));
    WriteZipParts(noWorkbookPath, noWorkbook);
    const QString otherZip = dir.filePath(QStringLiteral("jiny.zip"));
    WriteZipParts(otherZip, {{QStringLiteral("readme.txt"), "text"}});

    // The limits are missed by one: XFE is the column after the last, XFD, and 1048577 the row
    // after the last. The text index 1 fails because oneString holds only the text 0, and 1,5
    // because a file's numbers take a point. In the last case the entity b would grow to just 60
    // characters, so it must be the declaration of entities that is refused, not their size.
    const QString cases[] = {
        dir.filePath(QStringLiteral("chybi.xlsx")),
        bytesFile("prazdny.xlsx", {}),
        bytesFile("sum.xlsx", noise),
        bytesFile("pulka.xlsx", goodBytes.left(goodBytes.size() / 2)),
        otherZip,
        noWorkbookPath,
        partsFile("neuzavreny.xlsx", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"),
        partsFile("spatny_odkaz.xlsx", "<sheetData><row r=\"1\"><c r=\"1A\"><v>1</v></c></row></sheetData>"),
        partsFile("mimo_list.xlsx", "<sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData>"),
        partsFile("radek_mimo.xlsx", "<sheetData><row r=\"1048577\"><c><v>1</v></c></row></sheetData>"),
        partsFile("cislo.xlsx", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1,5</v></c></row></sheetData>"),
        partsFile("text_mimo.xlsx", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row></sheetData>",
                  oneString),
        partsFile("druh.xlsx", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"q\"><v>1</v></c></row></sheetData>"),
        partsFile("dtd.xlsx", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>",
                  "<!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                  "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&b;</t></si></sst>"),
    };
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        ExpectRefused(path);
    }
}

// Archive bombs and workbooks blown up to many cells are refused before
// they take the memory; within the limits the same files read.
TEST(XlsxBook, LimitsRefuseBombs)
{
    QTemporaryDir dir;
    // 100 rows of 10 cells make 1000 cells. They have no references, so the reader has to count
    // the columns itself.
    QByteArray rows = "<sheetData>";
    for (int r = 1; r <= 100; ++r) {
        rows += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < 10; ++c)
            rows += "<c><v>" + QByteArray::number(r * c) + "</v></c>";
        rows += "</row>";
    }
    rows += "</sheetData>";
    const QString thousand = dir.filePath(QStringLiteral("tisic.xlsx"));
    WriteZipParts(thousand, XlsxParts({{QStringLiteral("A"), rows}, {QStringLiteral("B"), rows}}));
    // The limit of cells holds for the whole book: both sheets together have 2000, which is still
    // allowed, and 1999 is too few although neither sheet alone comes near it.
    EXPECT_EQ(ReadXlsxBook(thousand, TBookReadLimits{.Cells = 2000}).Sheets[1].Cells.size(), 1000u);
    ExpectRefused(thousand, TBookReadLimits{.Cells = 1999});
    // The entry is picked by its place in the archive, so this depends on the order in which
    // XlsxParts returns the parts.
    const qint64 sheetBytes = archive::ZipEntries(thousand)[2].size;
    ExpectRefused(thousand, TBookReadLimits{.EntryBytes = sheetBytes - 1});
    // The two sheets have the same content and use up this total by themselves, so the other parts
    // of the workbook carry it over the limit.
    ExpectRefused(thousand, TBookReadLimits{.TotalBytes = 2 * sheetBytes});
    TBookReadLimits oneSheet;
    oneSheet.Sheets = 1;
    ExpectRefused(thousand, oneSheet);

    // A sheet of 65 MB of spaces packs into a few hundred kilobytes: the
    // default limits refuse it.
    const QString bomb = dir.filePath(QStringLiteral("bomba.xlsx"));
    // The spaces stand between elements, where XML ignores them, and the rows after them are the
    // good ones from above, so nothing but the size speaks against this sheet. Level 1 is enough
    // to pack them tightly.
    WriteZipParts(bomb, XlsxParts({{QStringLiteral("A"), QByteArray(65 * 1024 * 1024, ' ') + rows}}), 1);
    // Makes sure that the file on the disk really is small, as the test would otherwise not show
    // that the unpacked size counts.
    EXPECT_LT(QFileInfo(bomb).size(), 1024 * 1024);
    ExpectRefused(bomb);
}

}  // namespace
}  // namespace pelorn::xlsx
