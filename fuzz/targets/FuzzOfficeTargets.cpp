#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "office/sheet/QWorkbook.h"

#include <QRegularExpression>
#include <QStringList>

namespace pelorn::fuzz {

using namespace Qt::Literals::StringLiterals;

int FuzzSheetFormula(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = text.split(u'\n');
    office::TWorkbook book;
    book.AddSheet();
    book.RenameSheet(1, u"Data"_s);
    // Names the formulas may read: of the workbook, of a sheet, of one cell.
    book.DefineName(0, u"Obrat"_s, {0, 0, 7, 2}, false);
    book.DefineName(1, u"Obrat"_s, {2, 0, 4, 1}, true);
    book.DefineName(1, u"Jedna"_s, {1, 1, 1, 1}, false);
    book.BeginUpdate();
    int row = 0;
    for (const QString& line : lines) {
        if (row >= 64)
            break;
        // As typed on the first sheet, as a formula of a file on the second.
        book.SetCellText(0, row, row % 3, line);
        book.SetCellFormula(1, row, row % 3, line, office::TSheetValue());
        ++row;
    }
    // Every word of the input that a workbook holds as a name becomes one,
    // so that generated formulas read names, not only the seeds' above: its
    // sheet, scope and range follow from its letters. Defined after the
    // formulas, the names make those reading them compute again.
    static const QRegularExpression word(u"[\\p{L}_\\\\][\\p{L}\\p{N}_.]*"_s);
    int defined = 0;
    for (auto it = word.globalMatch(text); it.hasNext() && defined < 16; ++defined) {
        const QString name = it.next().captured();
        std::uint32_t h = 0;
        for (QChar c : name)
            h = h * 31 + c.unicode();
        const int top = int(h % 8), left = int((h >> 3) % 3);
        book.DefineName(int((h >> 8) % 2), name, {top, left, top + int((h >> 5) % 3), left + int((h >> 7) % 2)},
                        ((h >> 9) & 1) != 0);
    }
    book.EndUpdate();
    book.Recalculate();
    for (int sheet = 0; sheet < book.SheetCount(); ++sheet)
        for (int r = 0; r < row; ++r)
            for (int c = 0; c < 3; ++c) {
                (void)book.DisplayText(sheet, r, c);
                (void)book.EditText(sheet, r, c);
                (void)book.FormulaText(sheet, r, c);
            }
    // Cells move under the formulas: each kind inserted and deleted, a sort,
    // a copy pasted elsewhere; every step undone again.
    const int at = size > 0 ? data[0] % 8 : 0;
    for (int kind = 0; kind < 4; ++kind) {
        book.InsertCells({at, at % 3, at + 1, at % 3 + 1}, kind);
        book.DeleteCells({at / 2, 0, at / 2 + 2, 1}, kind);
    }
    book.SortRange({0, 0, row, 2}, at % 2 == 1);
    book.PasteCells(book.CopyCells({0, 0, 4, 2}), at, 1);
    for (int r = 0; r < row; ++r)
        (void)book.EditText(0, r, 0);
    while (book.CanUndo())
        book.Undo();
    book.Redo();
    return 0;
}

}  // namespace pelorn::fuzz
