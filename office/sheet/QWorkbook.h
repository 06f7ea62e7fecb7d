#pragma once

#include "office/sheet/QSheetFormula.h"
#include "office/sheet/QSheetValue.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pelorn::office {

// Line styles of cell borders, numbered as workbook files number them.
enum TSheetLineStyle : int { lsNone = 0, lsThin = 1, lsThick = 5, lsDouble = 6 };
// Horizontal alignment of a cell: general (by the content), left, centre,
// right, filled and justified.
enum TSheetHAlign : int { haGeneral = 0, haLeft = 1, haCenter = 2, haRight = 3, haFill = 4, haJustify = 5 };

// The look of a cell. A cell draws its left and top edges; the right and
// bottom edges of a cell are the left edge of the cell to its right and the
// top edge of the cell below it.
struct TCellStyle {
    QString fontName;  // empty: the workbook's default font
    int fontSize = 0;  // 0: the default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int hAlign = haGeneral;
    int numFmt = nfGeneral;
    int borderLeft = lsNone;
    int borderTop = lsNone;
    bool operator==(const TCellStyle& other) const = default;
};

// One cell: its value (for a formula the computed result) and look.
struct TSheetCell {
    TSheetValue value;
    std::shared_ptr<const TSheetFormula> formula;
    TCellStyle style;
    bool IsBlank() const { return value.IsEmpty() && !formula && style == TCellStyle(); }
};

// What ApplyStyle changes.
enum TStyleWhatFlag : unsigned {
    swAlign = 1u << 0,
    swFontName = 1u << 1,
    swFontSize = 1u << 2,
    swBold = 1u << 3,
    swItalic = 1u << 4,
    swUnderline = 1u << 5,
    swStrike = 1u << 6,
};
using TStyleWhat = unsigned;
// The font style bits ApplyStyle takes from its Style argument.
enum TFontStyleFlag : unsigned { fsBold = 1u << 0, fsItalic = 1u << 1, fsUnderline = 1u << 2, fsStrike = 1u << 3 };
using TFontStyles = unsigned;

// A name given to a range of a sheet; a local name belongs to that sheet
// alone, any other to the whole workbook.
struct TDefinedName {
    QString name;
    TSheetRange range;
    bool local = false;
    bool operator==(const TDefinedName& other) const = default;
};

// The sheet's own state beside its cells.
struct TSheetLayout {
    QString name;
    std::vector<TSheetRange> merges;
    std::vector<TDefinedName> names;  // the names of ranges of this sheet
    std::set<int> hiddenRows;
    std::set<int> hiddenColumns;
    bool operator==(const TSheetLayout& other) const = default;
};

// One sheet of a workbook; its id stays while the workbook lives, so that
// formulas and the history keep finding a renamed or re-inserted sheet.
class TSheet {
public:
    using CellMap = std::map<quint64, TSheetCell>;

    int Id() const { return m_id; }
    const QString& Name() const { return m_layout.name; }
    const TSheetLayout& Layout() const { return m_layout; }
    const std::vector<TSheetRange>& Merges() const { return m_layout.merges; }
    bool RowHidden(int row) const { return m_layout.hiddenRows.count(row) > 0; }
    bool ColumnHidden(int col) const { return m_layout.hiddenColumns.count(col) > 0; }
    // The cell, or null for a cell never written.
    const TSheetCell* Cell(int row, int col) const;
    const CellMap& Cells() const { return m_cells; }
    // The cells in use: the smallest range holding every cell (A1 for an empty sheet).
    TSheetRange UsedRange() const;
    const TSheetRange& Selection() const { return m_selection; }

    static quint64 Key(int row, int col) { return (static_cast<quint64>(row) << 14) | static_cast<quint64>(col); }
    static int RowOf(quint64 key) { return static_cast<int>(key >> 14); }
    static int ColumnOf(quint64 key) { return static_cast<int>(key & 0x3FFF); }

private:
    friend class TWorkbook;
    int m_id = 0;
    TSheetLayout m_layout;
    CellMap m_cells;
    TSheetRange m_selection;
};

// The summary formulas a selection can get.
struct TSummaryFunction {
    QString function;
    QString caption;
    QString hint;
};
const std::vector<TSummaryFunction>& SummaryFunctions();

// The border presets of the borders menu: a line style for the left, top,
// right and bottom edges of a selection and its inner lines; -1 keeps the edge.
struct TBorderPreset {
    int left, top, right, bottom, inner;
};
inline constexpr int kBorderKeep = -1;
const std::vector<TBorderPreset>& BorderPresets();

// The outcome of renaming a sheet.
enum class TSheetRename { Renamed, Duplicate, Invalid };
// The message shown when a sheet's new name is taken.
QString SheetNameTakenMessage(const QString& name);
inline const QString kSheetRenameCaption = QStringLiteral("Přejmenování listu");

// The question about unsaved changes: Yes saves and goes on whatever the
// save gives, No goes on, Cancel stops. Returns whether to go on.
enum class TSaveAnswer { Yes, No, Cancel };
bool ProceedAfterSaveQuestion(TSaveAnswer answer, const std::function<bool()>& save);

// A cell of a workbook: its sheet's id, row and column; ordered by them.
struct TCellAddress {
    int sheetId = 0;
    int row = 0;
    int col = 0;
    auto operator<=>(const TCellAddress& other) const = default;
};

// The workbook: sheets of cells with values, formulas and styles, merged
// cells, hidden rows and columns, recalculation by dependencies and an undo
// history. Every public change is one step of the history, unless the
// history is locked; rows and columns count from 0.
class TWorkbook {
public:
    TWorkbook();
    ~TWorkbook();
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    // Sheets.
    int SheetCount() const { return static_cast<int>(m_sheets.size()); }
    const TSheet& Sheet(int index) const { return *m_sheets.at(static_cast<size_t>(index)); }
    int ActiveSheetIndex() const { return m_active; }
    const TSheet& ActiveSheet() const { return Sheet(m_active); }
    void SetActiveSheet(int index);
    int SheetIndexOfId(int id) const;
    void SetSelection(const TSheetRange& range);

    // Empties the workbook (sheets and history) to one sheet "List 1", not modified.
    void NewBook();
    // Adds the sheet "List n" (n the number of sheets before plus 1, or the
    // next number free), makes the sheet after the active one active and
    // selects its first cell.
    void AddSheet();
    // Deletes the active sheet once Confirm agrees; with a single sheet the
    // workbook becomes new without asking. Returns whether anything changed.
    bool DeleteActiveSheet(const std::function<bool()>& confirm);
    // Renames a sheet unless another sheet has the name in any letter case
    // or the name cannot be written into a workbook file (empty, longer than
    // 31 characters, or holding one of : \ / ? * [ ]); the modified flag is
    // set in every case.
    TSheetRename RenameSheet(int index, const QString& name);

    // Cells of the active sheet.
    // Enters a text as typed: numbers, dates and formulas are interpreted.
    void SetCellText(int col, int row, const QString& text);
    // Stores a date-time (an invalid one as 0) with the date format the
    // value calls for.
    void SetCellDate(int col, int row, const QDateTime& value);
    // Stores a date (an invalid one as 0) with the date format.
    void SetCellDate(int col, int row, const QDate& value);
    // Cells of any sheet.
    void SetCellText(int sheet, int row, int col, const QString& text);
    void SetCellValue(int sheet, int row, int col, const TSheetValue& value);
    // A formula in the notation of workbook files (without "="), with the
    // result the file carried; the result stays until a cell the formula
    // reads changes or everything is recalculated (an empty result is
    // computed at once).
    void SetCellFormula(int sheet, int row, int col, const QString& formula, const TSheetValue& cached);
    void SetCellStyle(int sheet, int row, int col, const TCellStyle& style);
    void ClearCells(int sheet, const TSheetRange& range);

    TSheetValue Value(int sheet, int row, int col) const;
    // The text a cell shows: numbers with a decimal comma, dates by their
    // format, PRAVDA/NEPRAVDA, error values.
    QString DisplayText(int sheet, int row, int col) const;
    // The text to edit: "=" and the formula in the Czech notation, or the value.
    QString EditText(int sheet, int row, int col) const;
    // The formula in the notation of workbook files, without "="; empty for a value.
    QString FormulaText(int sheet, int row, int col) const;
    // The horizontal alignment a cell shows: general resolved by the
    // content (numbers and dates right, the rest left), filled and justified
    // as left.
    int EffectiveHAlign(int sheet, int row, int col) const;

    // Commands over a range of the active sheet. ApplyStyle changes every
    // cell of a range of up to 65 536 cells, and the written cells of a
    // larger one.
    void ApplyStyle(const TSheetRange& range, TStyleWhat what, int align, const QString& fontName, int fontSize,
                    TFontStyles style);
    // Gives the cells of a range the general format or one of the three
    // date formats (14, 22, 21), over the cells ApplyStyle would change. A
    // number under a date format shows as that date; a date value (not a
    // formula's) put under the general format becomes its serial number.
    void SetNumberFormat(const TSheetRange& range, int numFmt);
    // Draws a border preset around and inside a range; a range of more than
    // 65 536 cells is drawn over the part of it the sheet uses.
    void ApplyBorderPreset(const TSheetRange& range, int entry);
    // Writes "=" + the function + "(" + the range's name + ")" one row below
    // the range, in its right column; returns that cell.
    std::pair<int, int> InsertSummaryFormula(const TSheetRange& range, int index);
    void Merge(const TSheetRange& range);
    void Split(const TSheetRange& range);
    // Inserts or deletes cells at a range of the active sheet, by the kinds
    // of the insert/delete dialog: 0 cells shifted sideways (right when
    // inserting, left when deleting), 1 cells shifted vertically (down,
    // up), 2 whole columns, 3 whole rows. Formulas everywhere follow the
    // cells they read; references to deleted cells become #REF!. Merges move
    // with their cells (a merge cut by a deletion is split); hidden rows and
    // columns move with whole rows and columns.
    void InsertCells(const TSheetRange& range, int kind);
    void DeleteCells(const TSheetRange& range, int kind);
    // Sorts the rows of a range of the active sheet by its left column:
    // numbers and dates, then texts (Czech order, letter case aside), then
    // truth values, then errors; empty cells last in either direction. Rows
    // of equal keys keep their order; cells move with their look, and
    // formulas as if copied to their new rows.
    void SortRange(const TSheetRange& range, bool descending);
    // Copies the cells of a range of the active sheet, and pastes them with
    // their top-left cell at a cell: values, looks, and formulas moved by
    // the distance (relative references follow, "$" ones stay). Cells of the
    // copied range left empty empty the cells they land on.
    struct Clip {
        int sourceRow = 0;  // the copied range's top-left cell
        int sourceColumn = 0;
        int rows = 0;
        int columns = 0;
        std::vector<std::pair<std::pair<int, int>, TSheetCell>> cells;  // offsets from the top-left
    };
    Clip CopyCells(const TSheetRange& range) const;
    void PasteCells(const Clip& clip, int row, int col);
    void SetRowsHidden(int top, int bottom, bool hidden);
    void SetColumnsHidden(int left, int right, bool hidden);
    // Hides or shows the rows and the columns of a range, as one step.
    void SetCellsHidden(const TSheetRange& range, bool hidden);

    // Defined names. DefineName gives a range of a sheet a name that a
    // workbook file can hold (others are passed over), in place
    // of a name of the same scope spelled alike in any letter case; a name
    // moves and grows or shrinks with the cells of its range when cells are
    // inserted or deleted, and goes when all of them are deleted. Formulas
    // read names by their current ranges: whenever a name comes, goes or
    // moves, the formulas that use names are computed again.
    void DefineName(int sheet, const QString& name, const TSheetRange& range, bool local);
    // The name whose range is exactly the range of a sheet (the first of
    // them in the order of definition); empty when there is none.
    QString NameOfRange(int sheet, const TSheetRange& range) const;

    // The default font of cells without their own.
    const QString& DefaultFontName() const { return m_defaultFont; }
    void SetDefaultFontName(const QString& name) { m_defaultFont = name; }

    // Recalculation: automatic after each change, or on command.
    bool AutoRecalc() const { return m_autoRecalc; }
    // Switching it on recalculates at once.
    void SetAutoRecalc(bool value);
    // Recalculates every formula of the workbook.
    void Recalculate();
    // Changes inside an update are recalculated once, at its end.
    void BeginUpdate();
    void EndUpdate();
    // Inside an update: the cells changed so far need not recompute their
    // readers (a workbook read from a file, whose formulas came with their
    // results); formulas entered without a result are still computed.
    void ForgetChangedCells()
    {
        m_changed.clear();
        m_recalcAll = false;
        m_namesChanged = false;
    }

    // History.
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    int UndoCount() const { return static_cast<int>(m_undo.size()); }
    void Undo();
    void Redo();
    void ClearHistory();
    // While locked (nested), changes are not recorded.
    void LockUndo() { ++m_undoLock; }
    void UnlockUndo();
    bool UndoLocked() const { return m_undoLock > 0; }
    // Changes between BeginStep and EndStep (nested) form one step.
    void BeginStep();
    void EndStep();

    bool Modified() const { return m_modified; }
    void SetModified(bool value) { m_modified = value; }

    TSheetNameLookup SheetNames() const;

private:
    struct CellChange;
    struct Step;
    class Context;
    friend class Context;

    TSheet& MutableSheet(int index) { return *m_sheets.at(static_cast<size_t>(index)); }
    TSheet* SheetById(int id) const;
    std::shared_ptr<TSheet> CreateSheet(const QString& name);
    QString NextSheetName() const;
    // Every change of a cell goes through here: recorded, marked for recalculation.
    void PutCell(TSheet& sheet, int row, int col, std::optional<TSheetCell> cell);
    void ChangeLayout(TSheet& sheet, const std::function<void(TSheetLayout&)>& change);
    void ChangeSheets(const std::function<void()>& change);
    void Touch(bool modifies);
    void ApplyStepSide(const Step& step, bool undo);
    void ShiftCells(const TSheetRange& range, int kind, bool insert);
    // Stores a cell without recording it; keeps the counts and marks.
    void StoreCell(TSheet& sheet, quint64 key, std::optional<TSheetCell> cell);
    void PutDate(int col, int row, double serial);
    void RecalcPending();
    void RecalcCells(const std::set<TCellAddress>& dirty);
    void EnsureDependencyIndex();
    // The cells a formula of a sheet reads: its references and the ranges of
    // the names it uses as they stand.
    void ForEachPrecedent(const TSheetFormula& formula, int ownSheetId,
                          const std::function<void(int sheetId, const TSheetRange& range)>& fn) const;
    bool ResolveName(int scopeSheetId, const QString& name, int* sheetId, TSheetRange* range) const;
    void NamesChanged();

    std::vector<std::shared_ptr<TSheet>> m_sheets;
    int m_active = 0;
    int m_nextSheetId = 1;
    QString m_defaultFont;
    bool m_autoRecalc = true;
    bool m_modified = false;
    int m_updateDepth = 0;
    int m_undoLock = 0;
    int m_stepDepth = 0;
    std::unique_ptr<Step> m_step;
    std::vector<std::unique_ptr<Step>> m_undo;
    std::vector<std::unique_ptr<Step>> m_redo;
    // Cells changed since the last recalculation (sheet id, row, column),
    // formulas entered since then, and whether everything must be recalculated.
    // Only kept while the workbook holds formulas.
    std::set<TCellAddress> m_changed;
    std::set<TCellAddress> m_newFormulas;
    bool m_recalcAll = false;
    // A name came, went or moved since the last recalculation.
    bool m_namesChanged = false;
    int m_formulaCells = 0;
    // The formulas that read each cell, and those that read ranges.
    bool m_indexValid = false;
    std::map<TCellAddress, std::vector<TCellAddress>> m_cellReaders;
    struct RangeReader {
        int sheetId;
        TSheetRange range;
        TCellAddress reader;
    };
    std::vector<RangeReader> m_rangeReaders;
};

}  // namespace pelorn::office
