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

// How a cell of an Excel 97 sheet is written.
enum class TBiffKind {
    Auto,           // by the value: a double a NUMBER, an int an RK, a QString a shared text
    Label,          // a text of the cell's own (LABEL)
    Bool,           // a boolean (BOOLERR)
    Error,          // an error (BOOLERR) of the code in Value
    FormulaNumber,  // a formula whose last result is the number in Value
    FormulaText,    // a formula whose last result is the text in Value (a STRING record after it)
    FormulaBool,    // a formula whose last result is the boolean in Value
    FormulaError,   // a formula whose last result is the error of the code in Value
    MulRk,          // ints in a row from the cell on, Value a QVariantList (MULRK)
};

// One cell. XF is the cell's format: 0 general, 1 the date format 14, 2
// the date-and-time format 22, 3 the time format 21, 4 the workbook's own
// date format (TBiffOptions::DateFormat, number 164).
struct TBiffCell {
    int Row = 0, Col = 0;
    QVariant Value;
    int XF = 0;
    TBiffKind Kind = TBiffKind::Auto;
};

struct TBiffSheet {
    QString Name;
    std::vector<TBiffCell> Cells;
};

struct TBiffOptions {
    bool Date1904 = false;
    // The shared texts are cut into a CONTINUE record in the middle of the
    // last text, whose rest is written in the other width.
    bool SplitSharedTexts = false;
    // The stream is not padded to 4096 bytes: it lives in the mini stream.
    bool SmallStream = false;
    QString DateFormat = QStringLiteral("d/m/yyyy");
    QString StreamName = QStringLiteral("Workbook");
    int Version = 0x0600;  // BIFF8
};

// The bytes of an Excel 97 workbook (".xls") of the sheets.
QByteArray BiffWorkbook(const std::vector<TBiffSheet>& sheets, const TBiffOptions& options = {});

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
