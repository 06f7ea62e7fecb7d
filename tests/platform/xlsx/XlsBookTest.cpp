/*
 * Checks how Excel 97 workbooks are read, with files built in memory by BiffWorkbook. Each test
 * puts the bytes into a file of a temporary folder, reads that file with ReadXlsBook and compares
 * the book with a table of expected cells, or expects a TBookFileError. The first and the last
 * test share one small fixture, and the last one damages copies of its bytes at fixed places, so a
 * change to the fixture or to the layout the support code writes can move those places.
 */
#include "platform/xlsx/XlsxBook.h"

#include "WorkbookTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace pelorn::xlsx {
namespace {

using test::BiffWorkbook;
using test::CellAt;
using test::TBiffCell;
using test::TBiffKind;
using test::TBiffOptions;
using test::TBiffSheet;

// The file is flushed and closed when f goes out of scope at the return, so the caller reads all
// of the bytes. A failed open is only recorded here, because gtest's ASSERT macros cannot be used
// in a function that returns a value.
QString WriteXlsFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Nine cells in all, eight here and one on the second sheet. The limits of 8 and 9 cells in the
// refusal test depend on that count.
std::vector<TBiffSheet> Fixture()
{
    return {
        {QStringLiteral("Přehled"),
         {
             {0, 0, QStringLiteral("Účetní období"), 0},
             {0, 1, 1234.5, 0},
             {1, 0, QStringLiteral("Žluťoučký kůň"), 0},
             {1, 1, 42, 0},
             {2, 1, 39479.0, 1},   // 1.2.2008
             {3, 1, 39479.75, 2},  // 1.2.2008 18:00
             {4, 1, 0.5, 3},       // 12:00
             {5, 3, QStringLiteral("Účetní období"), 0},
         }},
        {QStringLiteral("List 2"), {{0, 0, -7.25, 0}}},
    };
}

TEST(XlsBook, ValuesDatesAndCzechTextsOfEverySheet)
{
    QTemporaryDir dir;
    const TBook book = ReadXlsBook(WriteXlsFile(dir, QStringLiteral("sesit.xls"), BiffWorkbook(Fixture())));
    ASSERT_EQ(book.Sheets.size(), 2u);
    EXPECT_EQ(book.Sheets[0].Name, QStringLiteral("Přehled"));
    EXPECT_EQ(book.Sheets[1].Name, QStringLiteral("List 2"));

    // All numbers are expected as doubles, the int 42 included. A date stays a serial number and
    // only its format tells it apart: 39479.75 is day 39479 and three quarters of a day, 18:00.
    const struct {
        int Row, Col;
        QVariant Value;
        int NumFmt;
    } cases[] = {
        {0, 0, QStringLiteral("Účetní období"), kNumFmtGeneral},
        {0, 1, 1234.5, kNumFmtGeneral},
        {1, 0, QStringLiteral("Žluťoučký kůň"), kNumFmtGeneral},
        {1, 1, 42.0, kNumFmtGeneral},
        {2, 1, 39479.0, kNumFmtDate},
        {3, 1, 39479.75, kNumFmtDateTime},
        {4, 1, 0.5, kNumFmtTime},
        {5, 3, QStringLiteral("Účetní období"), kNumFmtGeneral},
    };
    const TBookSheet& sheet = book.Sheets[0];
    // The equal count and the lookup of each listed cell together show that the sheet holds
    // exactly these cells, as no position is listed twice.
    EXPECT_EQ(sheet.Cells.size(), std::size(cases)) << "no cell beyond the written ones";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Row << "," << c.Col);
        const TBookCell* cell = CellAt(sheet, c.Row, c.Col);
        ASSERT_NE(cell, nullptr);
        if (c.Value.typeId() == QMetaType::QString) {
            EXPECT_EQ(cell->Value.toString(), c.Value.toString());
        } else {
            EXPECT_EQ(cell->Value.typeId(), QMetaType::Double);
            EXPECT_NEAR(cell->Value.toDouble(), c.Value.toDouble(), 1e-9);
        }
        EXPECT_EQ(cell->NumFmt, c.NumFmt);
        EXPECT_TRUE(cell->Formula.isEmpty());
    }
    // Ties the serial number to the calendar: day 39479 is 1 February 2008.
    EXPECT_EQ(SerialToDateTime(CellAt(sheet, 2, 1)->Value.toDouble()).date(), QDate(2008, 2, 1));
    ASSERT_EQ(book.Sheets[1].Cells.size(), 1u);
    EXPECT_DOUBLE_EQ(book.Sheets[1].Cells[0].Value.toDouble(), -7.25);
}

// Every kind of value record, the workbook's own date format, texts split
// between records, a stream small enough for the mini stream, dates
// counted from 1904.
TEST(XlsBook, ValueRecordsOfEveryKind)
{
    // Eleven entries give thirteen cells, since the MulRk entry at row 2, column 1 spreads its
    // three ints over columns 1 to 3. The text in row 4 is the only one written as a shared text,
    // so it is the one that gets cut when the texts are split.
    const std::vector<TBiffSheet> sheets = {
        {QStringLiteral("Hodnoty"),
         {
             {0, 0, QStringLiteral("Vlastní text"), 0, TBiffKind::Label},
             {0, 1, true, 0, TBiffKind::Bool},
             {0, 2, 0x07, 0, TBiffKind::Error},
             {1, 0, 12.5, 0, TBiffKind::FormulaNumber},
             {1, 1, QStringLiteral("Výsledek"), 0, TBiffKind::FormulaText},
             {1, 2, false, 0, TBiffKind::FormulaBool},
             {1, 3, 0x1D, 0, TBiffKind::FormulaError},
             {1, 4, 39479.0, 1, TBiffKind::FormulaNumber},
             {2, 1, QVariantList{3, -4, 5}, 0, TBiffKind::MulRk},
             {3, 0, 39479.0, 4},
             {4, 0, QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy")},
         }},
    };
    // All eight combinations of the three options are read, because the place of the stream, the
    // cut text and the date base must not influence each other.
    for (const bool small : {false, true})
        for (const bool split : {false, true})
            for (const bool from1904 : {false, true}) {
                SCOPED_TRACE(testing::Message() << "small " << small << " split " << split << " 1904 " << from1904);
                TBiffOptions options;
                options.SmallStream = small;
                options.SplitSharedTexts = split;
                options.Date1904 = from1904;
                QTemporaryDir dir;
                const TBook book =
                    ReadXlsBook(WriteXlsFile(dir, QStringLiteral("sesit.xls"), BiffWorkbook(sheets, options)));
                ASSERT_EQ(book.Sheets.size(), 1u);
                const TBookSheet& s = book.Sheets[0];
                // Serials counted from 1904 come back moved to the 1900 count, so a written 39479
                // is read as 40941. Only cells with a date format move: 12.5 is expected unchanged
                // in both cases.
                const double dateShift = from1904 ? 1462 : 0;
                const struct {
                    int Row, Col;
                    QVariant Value;
                    bool Error;
                    int NumFmt;
                } cases[] = {
                    {0, 0, QStringLiteral("Vlastní text"), false, kNumFmtGeneral},
                    {0, 1, true, false, kNumFmtGeneral},
                    {0, 2, QStringLiteral("#DIV/0!"), true, kNumFmtGeneral},
                    {1, 0, 12.5, false, kNumFmtGeneral},
                    {1, 1, QStringLiteral("Výsledek"), false, kNumFmtGeneral},
                    {1, 2, false, false, kNumFmtGeneral},
                    {1, 3, QStringLiteral("#NAME?"), true, kNumFmtGeneral},
                    {1, 4, 39479.0 + dateShift, false, kNumFmtDate},
                    {2, 1, 3.0, false, kNumFmtGeneral},
                    {2, 2, -4.0, false, kNumFmtGeneral},
                    {2, 3, 5.0, false, kNumFmtGeneral},
                    {3, 0, 39479.0 + dateShift, false, kNumFmtDate},
                    {4, 0, QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"), false, kNumFmtGeneral},
                };
                EXPECT_EQ(s.Cells.size(), std::size(cases));
                for (const auto& c : cases) {
                    SCOPED_TRACE(testing::Message() << c.Row << "," << c.Col);
                    const TBookCell* cell = CellAt(s, c.Row, c.Col);
                    ASSERT_NE(cell, nullptr);
                    // The values can be compared exactly, since 12.5, 39479 and 40941 have exact
                    // doubles.
                    EXPECT_EQ(cell->Value, c.Value);
                    EXPECT_EQ(cell->Error, c.Error);
                    EXPECT_EQ(cell->NumFmt, c.NumFmt);
                }
            }
}

// Each case spoils one thing in a file that is otherwise readable, or sets one limit just too low,
// so a refusal can be traced to that one cause.
TEST(XlsBook, UnreadableAndOversizedFilesAreRefusedWithTheirName)
{
    QTemporaryDir dir;
    const QByteArray good = BiffWorkbook(Fixture());
    // A fixed formula instead of random bytes, so that a failure repeats with the same content.
    QByteArray noise(4096, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    // The stream starts at byte 1536 of this file: 512 bytes of header, then one sector of 512 for
    // the sector table and one for the directory.
    QByteArray badStream = good;
    // The workbook stream's first record is no longer a BOF.
    badStream[1536] = char(0x33);
    // The old version number and the old stream name are tried separately, each with the other
    // left at its default, so either one alone must lead to a refusal.
    TBiffOptions olderVersion;
    olderVersion.Version = 0x0500;
    TBiffOptions olderStream;
    olderStream.StreamName = QStringLiteral("Book");
    // The last shared text claims more characters than its records hold.
    TBiffOptions split;
    split.SplitSharedTexts = true;
    QByteArray splitTooShort = BiffWorkbook(Fixture(), split);
    // A CONTINUE record has the type 0x003C, stored low byte first, then two bytes of length and
    // then its data. The search starts at the stream, so that header and directory bytes cannot
    // match.
    const qsizetype continueAt = splitTooShort.indexOf(QByteArray::fromHex("3C00"), 1536);
    ASSERT_GT(continueAt, 0);
    // The length goes down by two and two data bytes are taken out, so the next record still
    // starts where the length says. The two zeros appended afterwards keep the file at its old
    // size.
    splitTooShort[continueAt + 2] = char(splitTooShort[continueAt + 2] - 2);
    splitTooShort.remove(continueAt + 4, 2);
    splitTooShort.append(2, '\0');
    // The first sheet's offset points beyond the stream.
    QByteArray sheetOutside = good;
    // In a BOUNDSHEET record (type 0x0085) the sheet's offset takes the bytes 4 to 7, low byte
    // first. Byte 7 is the highest, so 0x7F there makes the offset at least 0x7F000000, about two
    // thousand million.
    const qsizetype sheetRecord = sheetOutside.indexOf(QByteArray::fromHex("8500"), 1536);
    ASSERT_GT(sheetRecord, 0);
    sheetOutside[sheetRecord + 7] = char(0x7F);
    // The directory's chain of sectors runs in a circle.
    QByteArray fatLoop = good;
    // The sector table starts at byte 512 with four bytes for each sector. Entry 1, at byte 516,
    // now names sector 1 as its own successor, so a reader that simply follows the chain would
    // never reach an end.
    qToLittleEndian<quint32>(1, fatLoop.data() + 512 + 4 * 1);
    const struct {
        const char* Name;
        QByteArray Bytes;
        TBookReadLimits Limits;
    } cases[] = {
        {"empty.xls", QByteArray(), {}},
        {"noise.xls", noise, {}},
        {"truncated.xls", good.left(700), {}},
        {"header_only.xls", good.left(512), {}},
        {"no_bof.xls", badStream, {}},
        {"too_large.xls", good, TBookReadLimits{.FileBytes = good.size() - 1}},
        {"too_many_cells.xls", good, TBookReadLimits{.Cells = 8}},
        {"older_version.xls", BiffWorkbook(Fixture(), olderVersion), {}},
        {"older_stream.xls", BiffWorkbook(Fixture(), olderStream), {}},
        {"split_too_short.xls", splitTooShort, {}},
        {"sheet_outside.xls", sheetOutside, {}},
        {"fat_loop.xls", fatLoop, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = WriteXlsFile(dir, QString::fromLatin1(c.Name), c.Bytes);
        try {
            (void)ReadXlsBook(path, c.Limits);
            ADD_FAILURE() << "read";
        } catch (const TBookFileError& e) {
            // The user's message is compared whole, with the path in it. The detail only has to be
            // there, so its wording is free to change.
            EXPECT_EQ(e.message(), QStringLiteral("Chybný formát souboru ") + path);
            EXPECT_FALSE(e.detail().isEmpty());
        }
    }
    // Nine cells in all: a limit of nine takes the file.
    EXPECT_NO_THROW(ReadXlsBook(WriteXlsFile(dir, QStringLiteral("ok.xls"), good), TBookReadLimits{.Cells = 9}));
    // A file that cannot be opened gives the same type of error as a damaged one, so callers need
    // one handler.
    EXPECT_THROW(ReadXlsBook(dir.filePath(QStringLiteral("missing.xls"))), TBookFileError);
}

}  // namespace
}  // namespace pelorn::xlsx
