/*
 * Converts between the in-memory workbook and the plain book description used for xlsx files, in
 * both directions. On the way out every stored cell passes through BookCellOf, either gathered
 * into a complete book or produced on demand while the file is being written; both routes share
 * the helpers for sheet layout and defined names. On the way in the order is fixed: sheets, sheet
 * names, then the cells and layout of each sheet, and defined names last, all with undo locked.
 * Dates leave as serial numbers, so the number format is what tells them from plain numbers when
 * they come back.
 */
#include "office/sheet/QWorkbookBook.h"

#include "office/sheet/QWorkbook.h"

#include <cmath>

namespace pelorn::office {

namespace {

// A value of a file's cell in the workbook's terms; a number under a date
// format is a date.
TSheetValue BookCellValue(const xlsx::TBookCell& cell, int numFmt)
{
    const QVariant& v = cell.Value;
    if (v.isNull() || !v.isValid())
        return TSheetValue();
    switch (v.typeId()) {
        case QMetaType::Bool:
            return TSheetValue::FromBool(v.toBool());
        case QMetaType::QString: {
            // A formula's error result may come back as its text.
            const QString text = v.toString();
            // Only a cell flagged as an error or holding a formula has its text tried as an error
            // value; plain text that happens to spell an error stays text.
            if (cell.Error || !cell.Formula.isEmpty())
                if (const TSheetError e = SheetErrorFromText(text); e != TSheetError::None)
                    return TSheetValue::FromError(e);
            return TSheetValue::FromText(text);
        }
        case QMetaType::QDate:
            return TSheetValue::FromDate(SheetSerialFromDateTime(v.toDate().startOfDay()));
        case QMetaType::QDateTime:
            return TSheetValue::FromDate(SheetSerialFromDateTime(v.toDateTime()));
        case QMetaType::QTime:
            // A time without a day becomes the fraction of a day: 6:00 is 21600000 ms, and divided
            // by 86400000 that gives 0.25.
            return TSheetValue::FromDate(v.toTime().msecsSinceStartOfDay() / 86400000.0);
        default:
            break;
    }
    bool ok = false;
    // All numeric types meet here. A value that cannot be read as a number is kept as its text
    // rather than lost.
    const double d = v.toDouble(&ok);
    if (!ok)
        return TSheetValue::FromText(v.toString());
    return IsDateNumFmt(numFmt) ? TSheetValue::FromDate(d) : TSheetValue::FromNumber(d);
}

// Sets the error flag on every call, so a flag left from an earlier cell cannot survive. An error
// value travels as its text with the flag raised, the form that BookCellValue turns back into an
// error.
QVariant BookValueOf(const TSheetValue& value, bool* error)
{
    *error = false;
    switch (value.kind) {
        case TSheetValue::Empty:
            return QVariant();
        case TSheetValue::Number:
        case TSheetValue::Date:
            return value.number;
        case TSheetValue::Text:
            return value.text;
        case TSheetValue::Bool:
            return value.number != 0;
        case TSheetValue::Error:
            *error = true;
            return SheetErrorText(value.error);
    }
    return QVariant();
}

// A cell of the workbook as a cell of the file; every member is set.
void BookCellOf(const TWorkbook& workbook, int sheetIndex, quint64 key, const TSheetCell& cell, xlsx::TBookCell& c)
{
    c.Row = TSheet::RowOf(key);
    c.Col = TSheet::ColumnOf(key);
    c.Value = BookValueOf(cell.value, &c.Error);
    // The "=" is added here because the workbook's formula text comes without it; WorkbookFromBook
    // strips it again.
    if (cell.formula)
        c.Formula = QLatin1Char('=') + workbook.FormulaText(sheetIndex, c.Row, c.Col);
    else
        c.Formula.clear();
    const TCellStyle& s = cell.style;
    c.NumFmt = s.numFmt;
    // A date under a format that is not a date format would come back as a bare number, so a date
    // format is picked from the serial number itself.
    if (cell.value.kind == TSheetValue::Date && !IsDateNumFmt(s.numFmt))
        c.NumFmt = SheetDateFormatOf(cell.value.number);
    c.NumFmtCode.clear();
    c.FontName = s.fontName;
    c.FontSize = s.fontSize;
    c.Bold = s.bold;
    c.Italic = s.italic;
    c.Underline = s.underline;
    c.Strike = s.strike;
    c.HAlign = s.hAlign;
    c.BorderLeft = s.borderLeft;
    c.BorderTop = s.borderTop;
    // A workbook cell keeps only its left and top edges. Its right and bottom edges are the left
    // and top edges of its neighbours and are written with them.
    c.BorderRight = xlsx::kBorderNone;
    c.BorderBottom = xlsx::kBorderNone;
}

// A sheet's name and layout, without its cells.
xlsx::TBookSheet BookSheetOf(const TSheet& sheet)
{
    xlsx::TBookSheet out;
    out.Name = sheet.Name();
    const TSheetLayout& layout = sheet.Layout();
    out.HiddenRows.assign(layout.hiddenRows.begin(), layout.hiddenRows.end());
    out.HiddenCols.assign(layout.hiddenColumns.begin(), layout.hiddenColumns.end());
    for (const TSheetRange& m : layout.merges)
        out.Merges.push_back({m.top, m.left, m.bottom, m.right});
    return out;
}

// The defined names of every sheet.
std::vector<xlsx::TBookDefinedName> BookNamesOf(const TWorkbook& workbook)
{
    std::vector<xlsx::TBookDefinedName> names;
    // The index i is stored as the sheet of the name, which holds because both writers add the
    // sheets in this same order.
    for (int i = 0; i < workbook.SheetCount(); ++i)
        for (const TDefinedName& n : workbook.Sheet(i).Layout().names)
            names.push_back({n.name, i, {n.range.top, n.range.left, n.range.bottom, n.range.right}, n.local});
    return names;
}

}  // namespace

xlsx::TBook WorkbookToBook(const TWorkbook& workbook)
{
    xlsx::TBook book;
    for (int i = 0; i < workbook.SheetCount(); ++i) {
        const TSheet& sheet = workbook.Sheet(i);
        xlsx::TBookSheet out = BookSheetOf(sheet);
        out.Cells.reserve(sheet.Cells().size());
        for (const auto& [key, cell] : sheet.Cells())
            BookCellOf(workbook, i, key, cell, out.Cells.emplace_back());
        book.Sheets.push_back(std::move(out));
    }
    book.Names = BookNamesOf(workbook);
    return book;
}

void WriteWorkbookXlsx(const TWorkbook& workbook, const QString& path)
{
    xlsx::TBook book;
    for (int i = 0; i < workbook.SheetCount(); ++i) {
        const TSheet& sheet = workbook.Sheet(i);
        xlsx::TBookSheet out = BookSheetOf(sheet);
        auto it = sheet.Cells().begin();
        const auto end = sheet.Cells().end();
        // Each sheet's source keeps its own position between calls, hence the mutable lambda, and
        // returns false once the cells run out. It refers to the workbook and to iterators into
        // its cells, so the workbook must stay alive and unchanged until WriteXlsxBook returns.
        out.MoreCells = [&workbook, i, it, end](xlsx::TBookCell& c) mutable {
            if (it == end)
                return false;
            BookCellOf(workbook, i, it->first, it->second, c);
            ++it;
            return true;
        };
        book.Sheets.push_back(std::move(out));
    }
    book.Names = BookNamesOf(workbook);
    xlsx::WriteXlsxBook(book, path);
}

void WorkbookFromBook(TWorkbook& workbook, const xlsx::TBook& book)
{
    workbook.NewBook();
    workbook.LockUndo();
    workbook.BeginUpdate();
    // Counts from 1 because the new workbook is taken to have one sheet already: a file with three
    // sheets adds two.
    for (size_t i = 1; i < book.Sheets.size(); ++i)
        workbook.AddSheet();
    // Names first, all of them, so that formulas find every sheet: the
    // sheets get names the file does not use, then the file's names; a name
    // the workbook refuses (repeated, or not writable) leaves the sheet the
    // next free "List n".
    QStringList fileNames;
    for (const auto& sheet : book.Sheets)
        fileNames << sheet.Name.toLower();
    // The counter n runs on across the sheets, so no interim name is given twice. If the file
    // itself has a sheet "~1", the first sheet becomes "~2".
    for (int i = 0, n = 0; i < workbook.SheetCount(); ++i) {
        QString interim;
        do
            interim = QStringLiteral("~%1").arg(++n);
        while (fileNames.contains(interim));
        workbook.RenameSheet(i, interim);
    }
    std::vector<int> unnamed;
    for (size_t i = 0; i < book.Sheets.size(); ++i)
        if (workbook.RenameSheet(static_cast<int>(i), book.Sheets[i].Name) != TSheetRename::Renamed)
            unnamed.push_back(static_cast<int>(i));
    // Runs after all the file's names are placed, so a substitute cannot take a name that a later
    // sheet needs. If "List 1" is in use, the first refused sheet tries it in vain and gets "List
    // 2".
    for (int i = 0, n = 0; i < static_cast<int>(unnamed.size()); ++i)
        while (workbook.RenameSheet(unnamed[static_cast<size_t>(i)], QStringLiteral("List %1").arg(++n)) !=
               TSheetRename::Renamed) {
        }
    for (size_t i = 0; i < book.Sheets.size(); ++i) {
        const int index = static_cast<int>(i);
        const xlsx::TBookSheet& sheet = book.Sheets[i];
        // Merge, SetRowsHidden and SetColumnsHidden below take no sheet index and work on the
        // active sheet, so each sheet must be made active before its layout is applied.
        workbook.SetActiveSheet(index);
        auto styleAt = [&workbook, index](int row, int col) {
            const TSheetCell* cell = workbook.Sheet(index).Cell(row, col);
            return cell ? cell->style : TCellStyle();
        };
        for (const xlsx::TBookCell& c : sheet.Cells) {
            if (c.Row < 0 || c.Col < 0 || c.Row >= kSheetMaxRows || c.Col >= kSheetMaxColumns)
                continue;
            // Starts from the style already in place, because a neighbour read earlier may have
            // put its right or bottom edge here as this cell's left or top edge.
            TCellStyle s = styleAt(c.Row, c.Col);
            s.numFmt = IsDateNumFmt(c.NumFmt) ? c.NumFmt : nfGeneral;
            // A built-in date format without a code of its own is kept as it is. In other cases
            // DateFormatOf decides, and what does not show a date becomes general.
            if (!c.NumFmtCode.isEmpty() || !IsDateNumFmt(c.NumFmt)) {
                const int kind = xlsx::DateFormatOf(c.NumFmt, c.NumFmtCode);
                s.numFmt = IsDateNumFmt(kind) ? kind : nfGeneral;
            }
            s.fontName = c.FontName;
            // The workbook keeps whole font sizes, so 10.5 becomes 11.
            s.fontSize = static_cast<int>(std::lround(c.FontSize));
            s.bold = c.Bold;
            s.italic = c.Italic;
            s.underline = c.Underline;
            s.strike = c.Strike;
            s.hAlign = c.HAlign;
            // Copied only when the cell has this edge itself; an unconditional copy would wipe the
            // edge handed over by a neighbour.
            if (c.BorderLeft != lsNone)
                s.borderLeft = c.BorderLeft;
            if (c.BorderTop != lsNone)
                s.borderTop = c.BorderTop;
            workbook.SetCellStyle(index, c.Row, c.Col, s);
            // The edge moves to the next column's cell, creating a style there if needed. In the
            // last column there is no neighbour and the edge is dropped.
            if (c.BorderRight != lsNone && c.Col + 1 < kSheetMaxColumns) {
                TCellStyle right = styleAt(c.Row, c.Col + 1);
                right.borderLeft = c.BorderRight;
                workbook.SetCellStyle(index, c.Row, c.Col + 1, right);
            }
            if (c.BorderBottom != lsNone && c.Row + 1 < kSheetMaxRows) {
                TCellStyle below = styleAt(c.Row + 1, c.Col);
                below.borderTop = c.BorderBottom;
                workbook.SetCellStyle(index, c.Row + 1, c.Col, below);
            }
            // Takes the format settled above, not the file's raw one, so a number under a custom
            // date code is also read as a date.
            const TSheetValue value = BookCellValue(c, s.numFmt);
            if (c.Formula.isEmpty())
                workbook.SetCellValue(index, c.Row, c.Col, value);
            else
                workbook.SetCellFormula(index, c.Row, c.Col,
                                        c.Formula.startsWith(QLatin1Char('=')) ? c.Formula.mid(1) : c.Formula, value);
        }
        for (const xlsx::TBookRange& m : sheet.Merges) {
            const TSheetRange r = TSheetRange::Of(m.FirstRow, m.FirstCol, m.LastRow, m.LastCol);
            if (r.Valid())
                workbook.Merge(r);
        }
        for (int row : sheet.HiddenRows)
            workbook.SetRowsHidden(row, row, true);
        for (int col : sheet.HiddenCols)
            workbook.SetColumnsHidden(col, col, true);
    }
    for (const xlsx::TBookDefinedName& n : book.Names) {
        const TSheetRange r = TSheetRange::Of(n.Range.FirstRow, n.Range.FirstCol, n.Range.LastRow, n.Range.LastCol);
        if (n.Sheet >= 0 && n.Sheet < workbook.SheetCount() && r.Valid())
            workbook.DefineName(n.Sheet, n.Name, r, n.Local);
    }
    workbook.SetActiveSheet(0);
    // The changed cells are forgotten before the update ends, so that formulas keep the results
    // read from the file. History and the modified flag are cleared last, after all the calls that
    // alter the workbook.
    workbook.ForgetChangedCells();
    workbook.EndUpdate();
    workbook.UnlockUndo();
    workbook.ClearHistory();
    workbook.SetModified(false);
}

}  // namespace pelorn::office
