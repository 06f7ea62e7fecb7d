#pragma once

#include "platform/xlsx/XlsxBook.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// Workbook files made by the tests: Excel 97 workbooks written from the
// published BIFF8 record layout inside a compound file, and Office Open
// XML workbooks put together from their parts, as other programs write them.
namespace pelorn::xlsx::test {

// One cell of an Excel 97 sheet. A double goes as a NUMBER record, an int
// as an RK record, a QString as an entry of the shared string table; XF is
// the cell's format: 0 general, 1 the date format 14, 2 the date-and-time
// format 22, 3 the time format 21.
struct TBiffCell {
    int Row = 0, Col = 0;
    QVariant Value;
    int XF = 0;
};

struct TBiffSheet {
    QString Name;
    std::vector<TBiffCell> Cells;
};

// The bytes of an Excel 97 workbook (".xls") of the sheets.
QByteArray BiffWorkbook(const std::vector<TBiffSheet>& sheets);

// Writes a zip archive of the named parts (name, content) to path, packed
// at the deflate level (0 stores).
void WriteZipParts(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts, int level = 9);

// The parts of a minimal Office Open XML workbook whose sheets are given
// as their XML (the name and the content of the sheet's <sheetData> and
// what follows it); shared strings and styles, when not empty, are the
// complete parts.
std::vector<std::pair<QString, QByteArray>> XlsxParts(const std::vector<std::pair<QString, QByteArray>>& sheets,
                                                      const QByteArray& sharedStrings = {},
                                                      const QByteArray& styles = {},
                                                      const QByteArray& workbookProperties = {});

// The cell of a sheet at row and column (from 0); null when there is none.
inline const TBookCell* CellAt(const TBookSheet& sheet, int row, int col)
{
    for (const TBookCell& c : sheet.Cells)
        if (c.Row == row && c.Col == col)
            return &c;
    return nullptr;
}

}  // namespace pelorn::xlsx::test
