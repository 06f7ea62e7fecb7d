#include "platform/xlsx/XlsxBook.h"

#include "WorkbookTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::xlsx {
namespace {

using test::BiffWorkbook;
using test::CellAt;
using test::TBiffCell;
using test::TBiffSheet;

QString WriteXlsFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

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
    EXPECT_EQ(SerialToDateTime(CellAt(sheet, 2, 1)->Value.toDouble()).date(), QDate(2008, 2, 1));
    ASSERT_EQ(book.Sheets[1].Cells.size(), 1u);
    EXPECT_DOUBLE_EQ(book.Sheets[1].Cells[0].Value.toDouble(), -7.25);
}

TEST(XlsBook, UnreadableAndOversizedFilesAreRefusedWithTheirName)
{
    QTemporaryDir dir;
    const QByteArray good = BiffWorkbook(Fixture());
    QByteArray noise(4096, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QByteArray badStream = good;
    // The workbook stream's first record is no longer a BOF.
    badStream[1536] = char(0x33);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = WriteXlsFile(dir, QString::fromLatin1(c.Name), c.Bytes);
        try {
            (void)ReadXlsBook(path, c.Limits);
            ADD_FAILURE() << "read";
        } catch (const TBookFileError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Chybný formát souboru ") + path);
            EXPECT_FALSE(e.detail().isEmpty());
        }
    }
    // Nine cells in all: a limit of nine takes the file.
    EXPECT_NO_THROW(ReadXlsBook(WriteXlsFile(dir, QStringLiteral("ok.xls"), good), TBookReadLimits{.Cells = 9}));
    EXPECT_THROW(ReadXlsBook(dir.filePath(QStringLiteral("missing.xls"))), TBookFileError);
}

}  // namespace
}  // namespace pelorn::xlsx
