#include "FuzzFiles.h"
#include "FuzzTargets.h"

#include "office/sheet/QWorkbook.h"
#include "office/sheet/QWorkbookBook.h"
#include "platform/archive/ZipArchive.h"
#include "platform/xlsx/XlsxBook.h"

#include <QTemporaryDir>

namespace pelorn::fuzz {

namespace {

// Limits small enough for the fuzzer's memory, large enough for its inputs.
xlsx::TBookReadLimits FuzzLimits()
{
    xlsx::TBookReadLimits limits;
    limits.EntryBytes = 4 * 1024 * 1024;
    limits.TotalBytes = 16 * 1024 * 1024;
    limits.FileBytes = 4 * 1024 * 1024;
    limits.Cells = 100000;
    limits.Sheets = 64;
    return limits;
}

// Reads a workbook; one that reads is written again and read back, and
// goes into the spreadsheet's workbook as the window opens it: its names
// defined, its formulas over them computed again, cells moved under the
// names, and the workbook described for a file once more.
void ReadWriteRead(const QString& path, const QString& copy,
                   xlsx::TBook (*read)(const QString&, const xlsx::TBookReadLimits&))
{
    try {
        const xlsx::TBook book = read(path, FuzzLimits());
        xlsx::WriteXlsxBook(book, copy);
        (void)xlsx::ReadXlsxBook(copy, FuzzLimits());
        office::TWorkbook workbook;
        office::WorkbookFromBook(workbook, book);
        workbook.Recalculate();
        workbook.InsertCells({1, 1, 2, 2}, 3);
        workbook.DeleteCells({0, 0, 1, 1}, 2);
        workbook.Undo();
        (void)office::WorkbookToBook(workbook);
    } catch (const xlsx::TBookFileError&) {
    }
}

}  // namespace

int FuzzXlsxBook(const std::uint8_t* data, std::size_t size)
{
    QTemporaryDir& dir = InputFolder();
    const QString path = dir.filePath(QStringLiteral("sesit.xlsx"));
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (input.startsWith("PK")) {
        WriteInputBytes(path, input.constData(), input.size());
    } else {
        // The parts of a workbook, cut at form feeds: the sheet, the shared
        // strings, the styles and the workbook, packed as the reader finds
        // them in a workbook file.
        const QList<QByteArray> cut = input.split('\f');
        const char* const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                     "xl/workbook.xml"};
        const QByteArray defaults[] = {
            QByteArray(), QByteArray(), QByteArray(),
            "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"List 1\" r:id=\"rId1\"/></sheets></workbook>"};
        std::vector<std::pair<QString, QByteArray>> parts = {
            {QStringLiteral("_rels/.rels"),
             "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
             "</Relationships>"},
            {QStringLiteral("xl/_rels/workbook.xml.rels"),
             "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
             "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"/xl/styles.xml\"/></Relationships>"}};
        for (int i = 0; i < 4; ++i)
            parts.emplace_back(QString::fromLatin1(names[i]), i < cut.size() ? cut[i] : defaults[i]);
        std::vector<archive::ZipSource> sources;
        for (size_t i = 0; i < parts.size(); ++i) {
            const QString file = dir.filePath(QString::number(i));
            WriteInputBytes(file, parts[i].second.constData(), parts[i].second.size());
            sources.push_back({file, parts[i].first});
        }
        try {
            archive::ZipOptions stored;
            stored.level = 0;
            archive::WriteZip(path, sources, stored);
        } catch (const archive::ArchiveError&) {
            return 0;
        }
    }
    ReadWriteRead(path, dir.filePath(QStringLiteral("kopie.xlsx")), &xlsx::ReadXlsxBook);
    return 0;
}

int FuzzXlsBook(const std::uint8_t* data, std::size_t size)
{
    QTemporaryDir& dir = InputFolder();
    const QString path = dir.filePath(QStringLiteral("sesit.xls"));
    WriteInputBytes(path, reinterpret_cast<const char*>(data), qsizetype(size));
    ReadWriteRead(path, dir.filePath(QStringLiteral("kopie.xlsx")), &xlsx::ReadXlsBook);
    return 0;
}

}  // namespace pelorn::fuzz
