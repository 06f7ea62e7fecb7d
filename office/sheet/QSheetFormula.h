#pragma once

#include "office/sheet/QSheetValue.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::office {

// The size of a sheet: rows 0 .. 1048575, columns 0 .. 16383 ("A" .. "XFD").
inline constexpr int kSheetMaxRows = 1048576;
inline constexpr int kSheetMaxColumns = 16384;

// A rectangle of cells, rows and columns counted from 0, corners included.
struct TSheetRange {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    static TSheetRange Cell(int row, int col) { return {row, col, row, col}; }
    // The rectangle of two corners in any order.
    static TSheetRange Of(int row1, int col1, int row2, int col2);
    bool IsCell() const { return top == bottom && left == right; }
    bool Contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
    bool Intersects(const TSheetRange& other) const;
    bool Valid() const;
    bool operator==(const TSheetRange& other) const = default;
};

// Names of columns, cells and ranges in the A1 notation: "A", "AB"; "B3";
// "B3:B12", or a single cell's name for a one-cell range.
QString SheetColumnName(int col);
QString SheetCellName(int row, int col);
QString SheetRangeName(const TSheetRange& range);
// Reads a cell name without "$" ("B3"); false for anything else or a cell
// outside the sheet.
bool ParseSheetCellName(const QString& text, int* row, int* col);

// The two notations of formulas: the Czech one that users type and read
// (decimal comma, ";" between arguments, PRAVDA/NEPRAVDA) and the one of
// workbook files (decimal point, "," between arguments, TRUE/FALSE).
enum class TFormulaSyntax { Czech, File };

// How a formula finds sheets by name and names them again; a sheet is held
// by its id so that a renamed sheet stays referenced. IdOf gives -1 for an
// unknown name.
struct TSheetNameLookup {
    std::function<int(const QString& name)> idOf;
    std::function<QString(int id)> nameOf;
};

// What an evaluation reads of the workbook.
class TFormulaContext {
public:
    virtual ~TFormulaContext() = default;
    virtual bool SheetExists(int sheetId) const = 0;
    virtual TSheetValue CellValue(int sheetId, int row, int col) const = 0;
    // Calls Fn for every cell of the range that holds a value, row by row.
    virtual void ForEachValue(int sheetId, const TSheetRange& range,
                              const std::function<void(const TSheetValue&)>& fn) const = 0;
    // The sheet and range of a defined name as a formula of the sheet
    // ScopeSheetId (or one naming that sheet before the name) sees it: the
    // sheet's own name, else the workbook's; false for an unknown name.
    virtual bool ResolveName(int scopeSheetId, const QString& name, int* sheetId, TSheetRange* range) const
    {
        (void)scopeSheetId;
        (void)name;
        (void)sheetId;
        (void)range;
        return false;
    }
};

// An argument of a function: the values of a reference (its non-empty cells),
// or one value computed from an expression.
struct TFormulaArg {
    bool reference = false;
    std::vector<TSheetValue> values;
};
using TSheetFunctionImpl = std::function<TSheetValue(const std::vector<TFormulaArg>& args)>;
struct TSheetFunction {
    QString name;  // upper case
    int minArgs = 0;
    int maxArgs = -1;  // -1: any number
    TSheetFunctionImpl impl;
};
// The table of functions formulas can call. It holds SUM, AVERAGE, COUNT,
// MAX and MIN from the start; a registered name replaces an earlier entry.
void RegisterSheetFunction(const TSheetFunction& function);
const TSheetFunction* FindSheetFunction(const QString& name);

// A formula parsed from its text (without the leading "="). A text that does
// not parse is kept as it was typed and evaluates to #NAME?. References
// outside the sheet or to a sheet that does not exist evaluate to #REF!,
// unknown names and functions to #NAME?, a division by zero to #DIV/0!, and
// operands of the wrong kind to #VALUE!. A defined name ("Obrat", or
// "'List 2'!Obrat" for a name of another sheet) is kept as written and
// stands for its range when the formula is evaluated, so that the formula
// follows the name wherever its range moves; a name of several cells counts
// only as a function's argument, like a range.
class TSheetFormula {
public:
    struct Node;
    // A cell range the formula reads; SheetId -1 is the formula's own sheet.
    struct Precedent {
        int sheetId = -1;
        TSheetRange range;
    };
    // A defined name the formula reads; SheetId the sheet written before
    // the name, -1 for none.
    struct NameUse {
        int sheetId = -1;
        QString name;
    };

    static std::shared_ptr<const TSheetFormula> Parse(const QString& text, TFormulaSyntax syntax,
                                                      const TSheetNameLookup& sheets);
    ~TSheetFormula();

    bool Valid() const { return m_root != nullptr; }
    QString Text(TFormulaSyntax syntax, const TSheetNameLookup& sheets) const;
    const std::vector<Precedent>& Precedents() const { return m_precedents; }
    const std::vector<NameUse>& Names() const { return m_names; }
    TSheetValue Evaluate(const TFormulaContext& context, int ownSheetId) const;

    // The formula after cells of a sheet moved: along rows (Horizontal:
    // columns from Start on) or along columns (rows from Start on), in the
    // band of rows or columns From..To across, by Count cells inserted or
    // deleted. References into moved cells follow them; references to
    // deleted cells become #REF!; a range grows or shrinks with an insertion
    // or deletion inside it. Null when nothing changes.
    struct Shift {
        int sheetId = 0;
        bool horizontal = false;
        int from = 0, to = 0;
        int start = 0, count = 0;
        bool insert = true;
    };
    std::shared_ptr<const TSheetFormula> Shifted(int ownSheetId, const Shift& shift) const;
    // The formula copied to a cell Rows below and Columns right of its own:
    // relative references move along, absolute ones ("$") stay; a reference
    // pushed off the sheet becomes #REF!. Null when nothing changes.
    std::shared_ptr<const TSheetFormula> Moved(int rows, int columns) const;

private:
    TSheetFormula() = default;
    QString m_source;
    std::unique_ptr<Node> m_root;
    std::vector<Precedent> m_precedents;
    std::vector<NameUse> m_names;
};

// Whether two numbers are equal as a spreadsheet compares them: to fifteen
// significant digits, so that 0,1 + 0,2 equals 0,3.
bool SheetNumbersEqual(double a, double b);

}  // namespace pelorn::office
