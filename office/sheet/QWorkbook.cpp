/*
 * Keeps the sheets of a workbook in memory, records edits for undo and recalculates formulas after
 * them. An edit opens a WorkbookStepScope; PutCell and ChangeLayout note the state before and
 * after in the open step, and StoreCell writes the cell and marks its address as changed. When the
 * outermost scope closes, the step goes to the undo list and RecalcPending follows the dependency
 * index from the marked addresses to the formulas that read them. RecalcCells then evaluates these
 * in dependency order. Undo and redo put a recorded side back through StoreCell, so they are
 * recalculated but not recorded again.
 */
#include "office/sheet/QWorkbook.h"

#include "platform/dataset/FilterExpr.h"
#include "platform/xlsx/XlsxBook.h"

#include <QLocale>

#include <algorithm>
#include <deque>

namespace pelorn::office {

// One cell before and after a step. An empty optional means that no cell is stored at the address,
// so undoing the first entry into an unwritten cell removes the cell again.
struct TWorkbook::CellChange {
    std::optional<TSheetCell> before;
    std::optional<TSheetCell> after;
};

// Everything one undo takes back. Layouts are keyed by sheet id, because indexes shift when sheets
// come and go. The sheet lists share their sheets with the workbook: a deleted sheet lives on in
// the step with its cells, and no cell is copied for it.
struct TWorkbook::Step {
    std::map<TCellAddress, CellChange> cells;
    std::map<int, std::pair<TSheetLayout, TSheetLayout>> layouts;
    bool hasSheets = false;
    std::vector<std::shared_ptr<TSheet>> sheetsBefore, sheetsAfter;
    int activeBefore = 0, activeAfter = 0;
    bool Empty() const { return cells.empty() && layouts.empty() && !hasSheets; }
};

// The workbook as formulas read it.
class TWorkbook::Context : public TFormulaContext {
public:
    explicit Context(const TWorkbook& book) : m_book(book) {}
    bool SheetExists(int sheetId) const override { return m_book.SheetById(sheetId) != nullptr; }
    TSheetValue CellValue(int sheetId, int row, int col) const override
    {
        const TSheet* sheet = m_book.SheetById(sheetId);
        // A missing sheet and an unwritten cell both read as an empty value.
        const TSheetCell* cell = sheet ? sheet->Cell(row, col) : nullptr;
        return cell ? cell->value : TSheetValue();
    }
    void ForEachValue(int sheetId, const TSheetRange& range,
                      const std::function<void(const TSheetValue&)>& fn) const override
    {
        const TSheet* sheet = m_book.SheetById(sheetId);
        if (!sheet)
            return;
        const auto& cells = sheet->Cells();
        // Cells are ordered by row and then by column, so the keys between two corners also cover
        // cells beside the range. For B2:C4 the walk passes D2 and A3, which the column test below
        // drops.
        const auto end = cells.upper_bound(TSheet::Key(range.bottom, range.right));
        for (auto it = cells.lower_bound(TSheet::Key(range.top, range.left)); it != end; ++it) {
            const int col = TSheet::ColumnOf(it->first);
            if (col < range.left || col > range.right || it->second.value.IsEmpty())
                continue;
            fn(it->second.value);
        }
    }
    bool ResolveName(int scopeSheetId, const QString& name, int* sheetId, TSheetRange* range) const override
    {
        return m_book.ResolveName(scopeSheetId, name, sheetId, range);
    }

private:
    const TWorkbook& m_book;
};

namespace {

// One step of the history and one recalculation around a public change.
class WorkbookStepScope {
public:
    // Scopes may nest, since both calls count their depth: the outermost one makes the step and
    // triggers the recalculation, so a command built from other commands is undone at once.
    explicit WorkbookStepScope(TWorkbook& book) : m_book(book)
    {
        m_book.BeginUpdate();
        m_book.BeginStep();
    }
    ~WorkbookStepScope()
    {
        // The step is closed before the recalculation runs. Calculated results belong to no step;
        // after an undo they are computed anew.
        m_book.EndStep();
        m_book.EndUpdate();
    }
    WorkbookStepScope(const WorkbookStepScope&) = delete;
    WorkbookStepScope& operator=(const WorkbookStepScope&) = delete;

private:
    TWorkbook& m_book;
};

// A range larger than this is not filled cell by cell: only the cells
// already written in it change (a whole column selected must not create a
// million cells).
constexpr qint64 kWorkbookDenseCells = 65536;

// Compares without regard to letter case by Czech rules, whatever the system locale is. The locale
// is built once and kept.
bool SheetNamesEqual(const QString& a, const QString& b)
{
    static const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    return czech.toLower(a) == czech.toLower(b);
}

// Keeps to the sheet names an xlsx file can carry: 31 characters at most, not blank, no apostrophe
// at either end and none of the listed characters.
bool SheetNameWritable(const QString& name)
{
    if (name.trimmed().isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) ||
        name.endsWith(QLatin1Char('\'')))
        return false;
    for (QChar c : name)
        if (QStringLiteral(":\\/?*[]").contains(c))
            return false;
    return true;
}

}  // namespace

// ---- sheets ----------------------------------------------------------------

const TSheetCell* TSheet::Cell(int row, int col) const
{
    const quint64 key = Key(row, col);
    // A key beyond the last one is answered without a search. The empty test must come first, as
    // rbegin() of an empty map must not be read.
    if (m_cells.empty() || key > m_cells.rbegin()->first)
        return nullptr;
    const auto it = m_cells.find(key);
    return it == m_cells.end() ? nullptr : &it->second;
}

// The smallest range around the stored cells. An empty sheet gives A1 and not an invalid range, so
// callers can intersect the result without a special case.
TSheetRange TSheet::UsedRange() const
{
    if (m_cells.empty())
        return TSheetRange::Cell(0, 0);
    // The first and last keys give the rows at once, because the map is ordered by row. The
    // columns start crossed over, left at the maximum and right at 0, so that the first cell
    // visited sets both.
    TSheetRange r{RowOf(m_cells.begin()->first), kSheetMaxColumns, RowOf(m_cells.rbegin()->first), 0};
    for (const auto& [key, cell] : m_cells) {
        r.left = std::min(r.left, ColumnOf(key));
        r.right = std::max(r.right, ColumnOf(key));
    }
    return r;
}

const std::vector<TSummaryFunction>& SummaryFunctions()
{
    // The position in this list is the index InsertSummaryFormula takes, so reordering the entries
    // changes what a given index inserts: 0 writes SUM, 1 writes AVERAGE.
    static const std::vector<TSummaryFunction> functions = {
        {QStringLiteral("SUM"), QStringLiteral("Součet (SUM)"), QStringLiteral("Součet položek SUM (A1:A5)")},
        {QStringLiteral("AVERAGE"), QStringLiteral("Průměr (AVERAGE)"),
         QStringLiteral("Průměrná hodnota položek AVERAGE(A1:A5)")},
        {QStringLiteral("COUNT"), QStringLiteral("Počet (COUNT)"), QStringLiteral("Počet položek COUNT(A1:A5)")},
        {QStringLiteral("MAX"), QStringLiteral("Maximum (MAX)"), QStringLiteral("Maximální hodnota MAX(A1:A5)")},
        {QStringLiteral("MIN"), QStringLiteral("Minimum (MIN)"), QStringLiteral("Minimální hodnota MIN(A1:A5)")},
    };
    return functions;
}

const std::vector<TBorderPreset>& BorderPresets()
{
    // An edge marked k stays as it is, whereas 0 is written over the edge like any other style.
    // The position of a preset is the entry number ApplyBorderPreset takes.
    constexpr int k = kBorderKeep;
    static const std::vector<TBorderPreset> presets = {
        {0, 0, 0, 0, 0}, {k, k, k, 6, k}, {k, 1, k, 5, k}, {k, k, k, 1, k}, {k, k, k, 5, k}, {1, 1, 1, 1, 1},
        {1, k, k, k, k}, {k, 1, k, 1, k}, {1, 1, 1, 1, k}, {k, k, 1, k, k}, {k, 1, k, 6, k}, {5, 5, 5, 5, k},
    };
    return presets;
}

QString SheetNameTakenMessage(const QString& name)
{
    return QStringLiteral("Jméno listu ") + name + QStringLiteral(" již existuje");
}

bool ProceedAfterSaveQuestion(TSaveAnswer answer, const std::function<bool()>& save)
{
    switch (answer) {
        case TSaveAnswer::Yes:
            if (save)
                save();
            return true;
        case TSaveAnswer::No:
            return true;
        case TSaveAnswer::Cancel:
            break;
    }
    return false;
}

// ---- workbook --------------------------------------------------------------

TWorkbook::TWorkbook() { NewBook(); }

TWorkbook::~TWorkbook() = default;

// Finds a sheet by the id that formulas, history steps and the dependency index hold. Null means
// that the sheet is not in the workbook now, though a step may still keep it.
TSheet* TWorkbook::SheetById(int id) const
{
    for (const auto& s : m_sheets)
        if (s->m_id == id)
            return s.get();
    return nullptr;
}

int TWorkbook::SheetIndexOfId(int id) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->m_id == id)
            return static_cast<int>(i);
    return -1;
}

std::shared_ptr<TSheet> TWorkbook::CreateSheet(const QString& name)
{
    auto sheet = std::make_shared<TSheet>();
    // The counter runs on through NewBook, so a new sheet does not take the id of an earlier one
    // and old addresses cannot match it by chance.
    sheet->m_id = m_nextSheetId++;
    sheet->m_layout.name = name;
    return sheet;
}

QString TWorkbook::NextSheetName() const
{
    // Starts one above the number of sheets and counts up past names in use: with three sheets it
    // tries "List 4", then "List 5" if that is taken. It ends because the names in use are finite.
    for (int n = SheetCount() + 1;; ++n) {
        const QString name = QStringLiteral("List ") + QString::number(n);
        bool taken = false;
        for (const auto& s : m_sheets)
            taken = taken || SheetNamesEqual(s->Name(), name);
        if (!taken)
            return name;
    }
}

// Translates between sheet names and ids for parsing formulas and for writing them out. An unknown
// name gives -1, an unknown id an empty text. Both functions hold a pointer to this workbook, so
// the lookup must not outlive it.
TSheetNameLookup TWorkbook::SheetNames() const
{
    TSheetNameLookup lookup;
    lookup.idOf = [this](const QString& name) {
        for (const auto& s : m_sheets)
            if (SheetNamesEqual(s->Name(), name))
                return s->m_id;
        return -1;
    };
    lookup.nameOf = [this](int id) {
        const TSheet* s = SheetById(id);
        return s ? s->Name() : QString();
    };
    return lookup;
}

// An index out of range is ignored. The change makes no history step of its own; the active index
// is recorded just when a step changes the sheet list.
void TWorkbook::SetActiveSheet(int index)
{
    if (index >= 0 && index < SheetCount())
        m_active = index;
}

void TWorkbook::SetSelection(const TSheetRange& range)
{
    if (range.Valid())
        MutableSheet(m_active).m_selection = range;
}

// Starts over with one empty sheet. The history goes as well, because its steps describe sheets
// that are no longer there.
void TWorkbook::NewBook()
{
    m_sheets.clear();
    m_sheets.push_back(CreateSheet(QStringLiteral("List 1")));
    m_active = 0;
    m_undo.clear();
    m_redo.clear();
    // Resetting the depth matters when this runs inside an open scope: the EndStep of that scope
    // then finds 0 and returns without filing a step.
    m_step.reset();
    m_stepDepth = 0;
    m_changed.clear();
    m_newFormulas.clear();
    m_recalcAll = false;
    m_namesChanged = false;
    m_formulaCells = 0;
    m_indexValid = false;
    m_modified = false;
}

void TWorkbook::Touch(bool modifies)
{
    if (modifies)
        m_modified = true;
}

// Runs a change of the sheet list or its order and records the list and the active index on both
// sides of it. Changes inside the sheets themselves are recorded separately by PutCell and
// ChangeLayout.
void TWorkbook::ChangeSheets(const std::function<void()>& change)
{
    WorkbookStepScope scope(*this);
    const auto before = m_sheets;
    const int activeBefore = m_active;
    change();
    if (m_step && !UndoLocked()) {
        // The state before is taken once per step and the state after is replaced each time, so
        // several changes in one step undo to the very first state.
        if (!m_step->hasSheets) {
            m_step->hasSheets = true;
            m_step->sheetsBefore = before;
            m_step->activeBefore = activeBefore;
        }
        m_step->sheetsAfter = m_sheets;
        m_step->activeAfter = m_active;
    } else {
        // Without a step the change cannot be undone, but the redo steps must go all the same:
        // they were recorded against a state that no longer exists.
        m_redo.clear();
    }
    // References to sheets and names may resolve differently now, so everything is computed again
    // and the index is rebuilt.
    m_recalcAll = true;
    m_indexValid = false;
}

void TWorkbook::AddSheet()
{
    ChangeSheets([this] {
        m_sheets.push_back(CreateSheet(NextSheetName()));
        m_active = std::min(m_active + 1, SheetCount() - 1);
        MutableSheet(m_active).m_selection = TSheetRange::Cell(0, 0);
    });
}

// Deletes the active sheet. The last remaining sheet is replaced by a new workbook instead,
// without asking and with the history emptied, so that there is at least one sheet at any time. An
// empty confirm function counts as consent.
bool TWorkbook::DeleteActiveSheet(const std::function<bool()>& confirm)
{
    if (SheetCount() < 2) {
        NewBook();
        return true;
    }
    if (confirm && !confirm())
        return false;
    ChangeSheets([this] {
        // The sheet leaves with its cells and StoreCell sees none of them go, so the formula count
        // is taken afresh from the sheets that stay.
        m_formulaCells = 0;
        m_sheets.erase(m_sheets.begin() + m_active);
        // The index stays, which makes the following sheet active; after the last one is deleted
        // the one before it is. With three sheets and index 2 the result is 1.
        m_active = std::min(m_active, SheetCount() - 1);
        for (const auto& s : m_sheets)
            for (const auto& [key, cell] : s->m_cells)
                m_formulaCells += cell.formula ? 1 : 0;
    });
    Touch(true);
    return true;
}

TSheetRename TWorkbook::RenameSheet(int index, const QString& name)
{
    Touch(true);
    if (index < 0 || index >= SheetCount() || !SheetNameWritable(name))
        return TSheetRename::Invalid;
    // The sheet itself is left out of the comparison, so changing just the letter case of its own
    // name is not a duplicate.
    for (int i = 0; i < SheetCount(); ++i)
        if (i != index && SheetNamesEqual(Sheet(i).Name(), name))
            return TSheetRename::Duplicate;
    WorkbookStepScope scope(*this);
    // The name is part of the layout, which gives renaming its undo without a record of its own.
    ChangeLayout(MutableSheet(index), [&name](TSheetLayout& l) { l.name = name; });
    return TSheetRename::Renamed;
}

// The single way to change a layout with history. It compares the layout before and after, so a
// change that alters nothing adds nothing to the step and does not mark the workbook as modified.
void TWorkbook::ChangeLayout(TSheet& sheet, const std::function<void(TSheetLayout&)>& change)
{
    const TSheetLayout before = sheet.m_layout;
    change(sheet.m_layout);
    if (before == sheet.m_layout)
        return;
    // Formulas find their cells through names, so a changed list affects the dependency index as
    // well as the results.
    if (before.names != sheet.m_layout.names)
        NamesChanged();
    if (m_step && !UndoLocked()) {
        // The first state before is kept and the state after overwritten, as for cells in PutCell.
        auto it = m_step->layouts.find(sheet.m_id);
        if (it == m_step->layouts.end())
            m_step->layouts.emplace(sheet.m_id, std::make_pair(before, sheet.m_layout));
        else
            it->second.second = sheet.m_layout;
    } else {
        m_redo.clear();
    }
    Touch(true);
}

// ---- cells -----------------------------------------------------------------

void TWorkbook::StoreCell(TSheet& sheet, quint64 key, std::optional<TSheetCell> cell)
{
    // A fill writes its cells in key order: a key beyond the last needs no search.
    auto& cells = sheet.m_cells;
    auto it = cells.empty() || key > cells.rbegin()->first ? cells.end() : cells.lower_bound(key);
    // The old formula must be noted here, since the erase or the assignment below destroys it.
    const bool found = it != cells.end() && it->first == key;
    const bool hadFormula = found && it->second.formula;
    const bool hasFormula = cell && cell->formula;
    // A blank cell is removed instead of stored, so clearing cells also shrinks the map and the
    // used range.
    if (!cell || cell->IsBlank()) {
        if (found)
            cells.erase(it);
    } else if (found) {
        it->second = std::move(*cell);
    } else {
        cells.emplace_hint(it, key, std::move(*cell));
    }
    // Counts the formulas of all sheets. Replacing one formula by another leaves the count as it
    // is, yet the index still becomes invalid, because the new one may read other cells.
    m_formulaCells += (hasFormula ? 1 : 0) - (hadFormula ? 1 : 0);
    if (hadFormula || hasFormula)
        m_indexValid = false;
    // With no formula in the workbook nothing can read this cell, so large plain tables are filled
    // without collecting addresses.
    if (!hasFormula && m_formulaCells == 0)
        return;
    const TCellAddress address{sheet.m_id, TSheet::RowOf(key), TSheet::ColumnOf(key)};
    // The address stays marked even if the formula is removed again before the recalculation;
    // RecalcCells leaves out addresses without a formula.
    if (hasFormula)
        m_newFormulas.insert(address);
    if (m_formulaCells > 0)
        m_changed.insert(address);
}

// Writes one cell with history; an empty optional removes it. Positions outside the sheet are
// ignored, which lets callers run over its edge. The old cell has to be copied into the step
// before StoreCell replaces or erases it.
void TWorkbook::PutCell(TSheet& sheet, int row, int col, std::optional<TSheetCell> cell)
{
    if (row < 0 || col < 0 || row >= kSheetMaxRows || col >= kSheetMaxColumns)
        return;
    const quint64 key = TSheet::Key(row, col);
    if (m_step && !UndoLocked()) {
        const TCellAddress address{sheet.m_id, row, col};
        auto it = m_step->cells.find(address);
        // Just the first write to an address in a step records the state before. A cell holding 1
        // that is set to 2 and then to 3 keeps before = 1 and after = 3, so one undo returns it to
        // 1.
        if (it == m_step->cells.end()) {
            CellChange change;
            if (const TSheetCell* old = sheet.Cell(row, col))
                change.before = *old;
            it = m_step->cells.emplace(address, std::move(change)).first;
        }
        it->second.after = cell;
    } else {
        m_redo.clear();
    }
    StoreCell(sheet, key, std::move(cell));
    Touch(true);
}

// Takes the column first, whereas the overload it calls takes the row first.
void TWorkbook::SetCellText(int col, int row, const QString& text) { SetCellText(m_active, row, col, text); }

void TWorkbook::SetCellText(int sheetIndex, int row, int col, const QString& text)
{
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(sheetIndex);
    const TSheetCell* old = sheet.Cell(row, col);
    // Working on a copy of the old cell keeps its style while the content is replaced.
    TSheetCell cell = old ? *old : TSheetCell();
    TSheetTypedInput in = ParseSheetInput(text);
    cell.formula.reset();
    cell.value = TSheetValue();
    switch (in.kind) {
        case TSheetTypedInput::Empty:
            break;
        case TSheetTypedInput::Formula:
            // The value is still empty here. StoreCell marks the formula as new, and the closing
            // scope computes it, even when automatic recalculation is off.
            cell.formula = TSheetFormula::Parse(in.formula, TFormulaSyntax::Czech, SheetNames());
            break;
        case TSheetTypedInput::Value:
            cell.value = std::move(in.value);
            // A typed "1.2.2008" brings the date format with it; a plain number comes with -1 and
            // leaves the format of the cell alone.
            if (in.numFmt >= 0)
                cell.style.numFmt = in.numFmt;
            break;
    }
    PutCell(sheet, row, col, std::move(cell));
}

void TWorkbook::SetCellDate(int col, int row, const QDateTime& value)
{
    // An invalid date-time is stored as serial 0.
    PutDate(col, row, value.isValid() ? SheetSerialFromDateTime(value) : 0.0);
}

void TWorkbook::SetCellDate(int col, int row, const QDate& value) { PutDate(col, row, SheetSerialFromDate(value)); }

void TWorkbook::PutDate(int col, int row, double serial)
{
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(m_active);
    const TSheetCell* old = sheet.Cell(row, col);
    TSheetCell cell = old ? *old : TSheetCell();
    cell.formula.reset();
    // The format follows the value and replaces the earlier one: 39479 takes nfDate, 39479.5
    // nfDateTime and 0.5 nfTime.
    cell.style.numFmt = SheetDateFormatOf(serial);
    cell.value = TSheetValue::FromDate(serial);
    PutCell(sheet, row, col, std::move(cell));
}

// Stores the value as given. Unlike SetCellText it neither interprets a text nor changes the
// number format, so the text "1,5" stays a text.
void TWorkbook::SetCellValue(int sheetIndex, int row, int col, const TSheetValue& value)
{
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(sheetIndex);
    const TSheetCell* old = sheet.Cell(row, col);
    TSheetCell cell = old ? *old : TSheetCell();
    cell.formula.reset();
    cell.value = value;
    PutCell(sheet, row, col, std::move(cell));
}

void TWorkbook::SetCellFormula(int sheetIndex, int row, int col, const QString& formula, const TSheetValue& cached)
{
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(sheetIndex);
    const TSheetCell* old = sheet.Cell(row, col);
    TSheetCell cell = old ? *old : TSheetCell();
    // Formulas from files use the file notation, while SetCellText reads the Czech one. Mixing
    // them up would misread decimal numbers, which are written 1.5 here and 1,5 there.
    cell.formula = TSheetFormula::Parse(formula, TFormulaSyntax::File, SheetNames());
    cell.value = cached;
    PutCell(sheet, row, col, std::move(cell));
    // The result the file carried stays until what the formula reads
    // changes, so that a function this workbook does not know still shows
    // the value the file was saved with.
    if (!cached.IsEmpty())
        m_newFormulas.erase({sheet.m_id, row, col});
}

void TWorkbook::SetCellStyle(int sheetIndex, int row, int col, const TCellStyle& style)
{
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(sheetIndex);
    const TSheetCell* old = sheet.Cell(row, col);
    TSheetCell cell = old ? *old : TSheetCell();
    // An unwritten cell compares as the default style, so giving it that style neither creates a
    // cell nor leaves a step in the history.
    if (cell.style == style)
        return;
    cell.style = style;
    PutCell(sheet, row, col, std::move(cell));
}

void TWorkbook::ClearCells(int sheetIndex, const TSheetRange& range)
{
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(sheetIndex);
    // The keys are collected first, because PutCell may erase a cell and with it the position of a
    // running iterator. Styles survive the clearing; cells left blank by it are dropped in
    // StoreCell.
    std::vector<quint64> keys;
    const auto end = sheet.m_cells.upper_bound(TSheet::Key(range.bottom, range.right));
    for (auto it = sheet.m_cells.lower_bound(TSheet::Key(range.top, range.left)); it != end; ++it)
        if (range.Contains(TSheet::RowOf(it->first), TSheet::ColumnOf(it->first)))
            keys.push_back(it->first);
    for (quint64 key : keys) {
        TSheetCell cell = *sheet.Cell(TSheet::RowOf(key), TSheet::ColumnOf(key));
        cell.formula.reset();
        cell.value = TSheetValue();
        PutCell(sheet, TSheet::RowOf(key), TSheet::ColumnOf(key), cell);
    }
}

TSheetValue TWorkbook::Value(int sheetIndex, int row, int col) const
{
    const TSheetCell* cell = Sheet(sheetIndex).Cell(row, col);
    return cell ? cell->value : TSheetValue();
}

QString TWorkbook::DisplayText(int sheetIndex, int row, int col) const
{
    const TSheetCell* cell = Sheet(sheetIndex).Cell(row, col);
    if (!cell)
        return QString();
    const TSheetValue& v = cell->value;
    switch (v.kind) {
        case TSheetValue::Empty:
            return QString();
        case TSheetValue::Number:
            // A plain number under a date format is shown as a date. Its kind stays Number, so
            // returning to the general format shows the number again.
            if (IsDateNumFmt(cell->style.numFmt))
                return SheetDateText(v.number, cell->style.numFmt);
            return SheetNumberText(v.number);
        case TSheetValue::Date:
            // A date under a format that is no date format is still shown as a date, in the form
            // its own serial suggests.
            return SheetDateText(v.number,
                                 IsDateNumFmt(cell->style.numFmt) ? cell->style.numFmt : SheetDateFormatOf(v.number));
        case TSheetValue::Text:
            return v.text;
        case TSheetValue::Bool:
            return v.number != 0 ? QStringLiteral("PRAVDA") : QStringLiteral("NEPRAVDA");
        case TSheetValue::Error:
            return SheetErrorText(v.error);
    }
    return QString();
}

QString TWorkbook::EditText(int sheetIndex, int row, int col) const
{
    const TSheetCell* cell = Sheet(sheetIndex).Cell(row, col);
    // A formula comes back in the Czech notation that SetCellText reads, so confirming an
    // unchanged text enters the same formula. FormulaText gives the file notation instead.
    if (cell && cell->formula)
        return QLatin1Char('=') + cell->formula->Text(TFormulaSyntax::Czech, SheetNames());
    if (cell && cell->value.kind == TSheetValue::Date && cell->style.numFmt == nfDateTime) {
        // The seconds are kept, so that entering the text again keeps the value.
        const QDateTime dt = SheetDateTimeFromSerial(cell->value.number);
        // The date-time format shows hours and minutes alone. Editing 13:05:09 through the
        // displayed text would store 13:05:00.
        if (dt.time().second() != 0)
            return dt.toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    }
    return DisplayText(sheetIndex, row, col);
}

QString TWorkbook::FormulaText(int sheetIndex, int row, int col) const
{
    const TSheetCell* cell = Sheet(sheetIndex).Cell(row, col);
    if (!cell || !cell->formula)
        return QString();
    return cell->formula->Text(TFormulaSyntax::File, SheetNames());
}

// Resolves the general alignment to a concrete side: numbers and dates go right, while texts,
// truth values and errors go left.
int TWorkbook::EffectiveHAlign(int sheetIndex, int row, int col) const
{
    const TSheetCell* cell = Sheet(sheetIndex).Cell(row, col);
    if (!cell)
        return haLeft;
    switch (cell->style.hAlign) {
        case haCenter:
        case haRight:
            return cell->style.hAlign;
        case haGeneral:
            return cell->value.IsNumeric() ? haRight : haLeft;
        default:
            return haLeft;
    }
}

// ---- commands over ranges --------------------------------------------------

namespace {

// Calls Fn for every cell position of the range, or, for a very large range,
// for the cells already written in it.
void ForEachWorkbookRangeCell(const TSheet& sheet, const TSheetRange& range, const std::function<void(int, int)>& fn)
{
    // Widened to 64 bits before multiplying, because the cell count of a whole sheet need not fit
    // an int. A block of 256 by 256 has exactly 65536 cells and is still visited position by
    // position; one more row switches to written cells.
    const qint64 count =
        static_cast<qint64>(range.bottom - range.top + 1) * static_cast<qint64>(range.right - range.left + 1);
    if (count <= kWorkbookDenseCells) {
        for (int r = range.top; r <= range.bottom; ++r)
            for (int c = range.left; c <= range.right; ++c)
                fn(r, c);
        return;
    }
    // Collected before the calls, since fn usually writes to the sheet and may add or erase cells
    // during the walk.
    std::vector<std::pair<int, int>> cells;
    const auto end = sheet.Cells().upper_bound(TSheet::Key(range.bottom, range.right));
    for (auto it = sheet.Cells().lower_bound(TSheet::Key(range.top, range.left)); it != end; ++it)
        if (range.Contains(TSheet::RowOf(it->first), TSheet::ColumnOf(it->first)))
            cells.emplace_back(TSheet::RowOf(it->first), TSheet::ColumnOf(it->first));
    for (const auto& [r, c] : cells)
        fn(r, c);
}

}  // namespace

// Changes just the attributes whose bits are set in what and leaves the others of each cell as
// they are, so a selection of mixed styles can be made bold without losing its fonts.
void TWorkbook::ApplyStyle(const TSheetRange& range, TStyleWhat what, int align, const QString& fontName, int fontSize,
                           TFontStyles style)
{
    if (!range.Valid())
        return;
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(m_active);
    ForEachWorkbookRangeCell(sheet, range, [&](int r, int c) {
        const TSheetCell* old = sheet.Cell(r, c);
        TSheetCell cell = old ? *old : TSheetCell();
        TCellStyle& s = cell.style;
        if (what & swAlign)
            s.hAlign = align;
        if (what & swFontName)
            s.fontName = fontName;
        if (what & swFontSize)
            s.fontSize = fontSize;
        if (what & swBold)
            s.bold = (style & fsBold) != 0;
        if (what & swItalic)
            s.italic = (style & fsItalic) != 0;
        if (what & swUnderline)
            s.underline = (style & fsUnderline) != 0;
        if (what & swStrike)
            s.strike = (style & fsStrike) != 0;
        // A written cell whose style did not change stays out of the step. The comparison must
        // come before PutCell, which may replace the cell that old points to.
        if (!old || !(old->style == s))
            PutCell(sheet, r, c, cell);
    });
}

// Accepts the general format and the three date formats; any other number is ignored without a
// step.
void TWorkbook::SetNumberFormat(const TSheetRange& range, int numFmt)
{
    if (!range.Valid() || (numFmt != nfGeneral && !IsDateNumFmt(numFmt)))
        return;
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(m_active);
    ForEachWorkbookRangeCell(sheet, range, [&](int r, int c) {
        const TSheetCell* old = sheet.Cell(r, c);
        TSheetCell cell = old ? *old : TSheetCell();
        cell.style.numFmt = numFmt;
        // Under the general format a date entered as such shows its number.
        if (numFmt == nfGeneral && !cell.formula && cell.value.kind == TSheetValue::Date)
            cell.value = TSheetValue::FromNumber(cell.value.number);
        // The value is compared too: a date stored by SetCellValue may already have the general
        // format, and then just its kind changes.
        if (!old || !(old->style == cell.style) || !(old->value == cell.value))
            PutCell(sheet, r, c, std::move(cell));
    });
}

// Draws a preset around and inside a selection. Cells store left and top borders, so the right and
// bottom edges of the selection are written into the neighbouring column and row.
void TWorkbook::ApplyBorderPreset(const TSheetRange& selection, int entry)
{
    if (!selection.Valid() || entry < 0 || entry >= static_cast<int>(BorderPresets().size()))
        return;
    // A selection too large to draw cell by cell (whole columns or rows) is
    // drawn over the part of it the sheet uses.
    TSheetRange range = selection;
    if (static_cast<qint64>(range.bottom - range.top + 1) * static_cast<qint64>(range.right - range.left + 1) >
        kWorkbookDenseCells) {
        // On an empty sheet the used range is A1, so selecting all of column A draws on A1, and
        // selecting column C draws nothing.
        const TSheetRange used = ActiveSheet().UsedRange();
        if (!used.Intersects(range))
            return;
        range = {std::max(range.top, used.top), std::max(range.left, used.left), std::min(range.bottom, used.bottom),
                 std::min(range.right, used.right)};
    }
    const TBorderPreset& p = BorderPresets().at(static_cast<size_t>(entry));
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(m_active);
    auto edge = [&](int r, int c, bool left, int style) {
        // This covers a selection that ends in the last column or row: the neighbour that would
        // hold its right or bottom edge does not exist, and that edge is left out.
        if (style == kBorderKeep || r >= kSheetMaxRows || c >= kSheetMaxColumns)
            return;
        const TSheetCell* old = sheet.Cell(r, c);
        TSheetCell cell = old ? *old : TSheetCell();
        (left ? cell.style.borderLeft : cell.style.borderTop) = style;
        if (!old || !(old->style == cell.style))
            PutCell(sheet, r, c, cell);
    };
    // For B2:C3 the right edge becomes the left border of D2 and D3, and the bottom edge the top
    // border of B4 and C4.
    for (int r = range.top; r <= range.bottom; ++r) {
        edge(r, range.left, true, p.left);
        edge(r, range.right + 1, true, p.right);
    }
    for (int c = range.left; c <= range.right; ++c) {
        edge(range.top, c, false, p.top);
        edge(range.bottom + 1, c, false, p.bottom);
    }
    if (p.inner != kBorderKeep)
        ForEachWorkbookRangeCell(sheet, range, [&](int r, int c) {
            // The first row and column are left out, because their top and left borders are the
            // outer edges already drawn above.
            if (r > range.top)
                edge(r, c, false, p.inner);
            if (c > range.left)
                edge(r, c, true, p.inner);
        });
}

// Writes the formula into the row under the range, in its rightmost column, and returns that
// position counted from 0. For B2:B6 and index 0 the sum goes to B7 and the result is {6, 1}. A
// bad index or a range that ends in the last row gives {-1, -1}. What stood in the target cell is
// replaced.
std::pair<int, int> TWorkbook::InsertSummaryFormula(const TSheetRange& range, int index)
{
    if (!range.Valid() || index < 0 || index >= static_cast<int>(SummaryFunctions().size()) ||
        range.bottom + 1 >= kSheetMaxRows)
        return {-1, -1};
    const TSummaryFunction& f = SummaryFunctions().at(static_cast<size_t>(index));
    const int row = range.bottom + 1;
    SetCellText(m_active, row, range.right,
                QLatin1Char('=') + f.function + QLatin1Char('(') + SheetRangeName(range) + QLatin1Char(')'));
    return {row, range.right};
}

void TWorkbook::Merge(const TSheetRange& range)
{
    if (!range.Valid() || range.IsCell())
        return;
    WorkbookStepScope scope(*this);
    ChangeLayout(MutableSheet(m_active), [&range](TSheetLayout& l) {
        // Merges that touch the new one are removed first, so the merges made here do not overlap.
        std::erase_if(l.merges, [&range](const TSheetRange& m) { return m.Intersects(range); });
        l.merges.push_back(range);
    });
}

void TWorkbook::Split(const TSheetRange& range)
{
    WorkbookStepScope scope(*this);
    ChangeLayout(MutableSheet(m_active), [&range](TSheetLayout& l) {
        // A merge is removed whole even if the range touches a part of it.
        std::erase_if(l.merges, [&range](const TSheetRange& m) { return m.Intersects(range); });
    });
}

void TWorkbook::InsertCells(const TSheetRange& range, int kind) { ShiftCells(range, kind, true); }

void TWorkbook::DeleteCells(const TSheetRange& range, int kind) { ShiftCells(range, kind, false); }

namespace {

// A named range after cells of its sheet moved (as a range a formula reads):
// the part of it from the start on moves, an insertion inside it makes it
// larger, a deletion smaller; false when all of its cells were deleted or it
// was pushed off the sheet.
bool ShiftNamedRange(TSheetRange& range, const TSheetFormula::Shift& shift, int limit)
{
    // Low and high refer to the edges of the range along the direction of the shift, so one
    // calculation serves rows and columns and writes straight into the range.
    int& low = shift.horizontal ? range.left : range.top;
    int& high = shift.horizontal ? range.right : range.bottom;
    const int acrossLow = shift.horizontal ? range.top : range.left;
    const int acrossHigh = shift.horizontal ? range.bottom : range.right;
    // A range that reaches beyond the shifted band to either side would be torn apart, so it stays
    // where it is, as does one that ends before the start.
    if (acrossLow < shift.from || acrossHigh > shift.to || high < shift.start)
        return true;
    if (shift.insert) {
        if (low >= shift.start)
            low += shift.count;
        // An end pushed off the sheet is cut at the last position; the name is lost when the
        // beginning is pushed off too. Inserting 2 at 4 turns 2..6 into 2..8.
        high = std::min(high + shift.count, limit - 1);
        return low < limit;
    }
    const int end = shift.start + shift.count;  // the first cell after the deleted ones
    // Positions inside the deleted part collapse onto its start. Deleting 4 and 5 turns 2..6 into
    // 2..4. Deleting 1 to 4 turns 2..3 into 1..0, whose end lies before its beginning, so the name
    // goes.
    const int newLow = low < shift.start ? low : std::max(low - shift.count, shift.start);
    const int newHigh = high >= end ? high - shift.count : shift.start - 1;
    if (newHigh < newLow)
        return false;
    low = newLow;
    high = newHigh;
    return true;
}

}  // namespace

void TWorkbook::DefineName(int sheetIndex, const QString& name, const TSheetRange& range, bool local)
{
    if (!xlsx::IsDefinedName(name) || !range.Valid())
        return;
    WorkbookStepScope scope(*this);
    // A workbook name is one across the sheets; a local name one on its sheet.
    for (int i = 0; i < SheetCount(); ++i) {
        if (local && i != sheetIndex)
            continue;
        // The old definition is looked for on each sheet, as a workbook name is kept in the layout
        // of the sheet its range lies on and may be moving from another one. A local name may
        // share its text with a workbook name; ResolveName then prefers the local one.
        TSheet& other = MutableSheet(i);
        const auto same = [&](const TDefinedName& n) {
            return n.local == local && n.name.compare(name, Qt::CaseInsensitive) == 0;
        };
        if (std::any_of(other.m_layout.names.begin(), other.m_layout.names.end(), same))
            ChangeLayout(other, [&](TSheetLayout& l) { std::erase_if(l.names, same); });
    }
    ChangeLayout(MutableSheet(sheetIndex), [&](TSheetLayout& l) {
        l.names.push_back(TDefinedName{name, range, local});
    });
}

// Returns the first match in the order of definition, local or not, and an empty text when no name
// covers exactly this range.
QString TWorkbook::NameOfRange(int sheetIndex, const TSheetRange& range) const
{
    for (const TDefinedName& n : Sheet(sheetIndex).Layout().names)
        if (n.range == range)
            return n.name;
    return QString();
}

// Inserts or deletes cells on the active sheet and moves what follows. Kind 0 shifts cells
// sideways within the rows of the range, kind 1 up or down within its columns, kind 2 moves whole
// columns and kind 3 whole rows; any other kind is ignored.
void TWorkbook::ShiftCells(const TSheetRange& range, int kind, bool insert)
{
    if (!range.Valid() || kind < 0 || kind > 3)
        return;
    TSheet& sheet = MutableSheet(m_active);
    TSheetFormula::Shift shift;
    shift.sheetId = sheet.m_id;
    shift.insert = insert;
    shift.horizontal = kind == 0 || kind == 2;
    const bool whole = kind >= 2;
    if (shift.horizontal) {
        // From and to bound the band across the shift direction, start and count the place and
        // size along it. Inserting B2:C3 with kind 0 gives rows 1 to 2, start 1 and count 2, all
        // counted from 0.
        shift.from = whole ? 0 : range.top;
        shift.to = whole ? kSheetMaxRows - 1 : range.bottom;
        shift.start = range.left;
        shift.count = range.right - range.left + 1;
    } else {
        shift.from = whole ? 0 : range.left;
        shift.to = whole ? kSheetMaxColumns - 1 : range.right;
        shift.start = range.top;
        shift.count = range.bottom - range.top + 1;
    }
    const int limit = shift.horizontal ? kSheetMaxColumns : kSheetMaxRows;
    WorkbookStepScope scope(*this);
    // The formulas of every sheet first, in their cells as they stand.
    for (const auto& s : m_sheets) {
        std::vector<std::pair<quint64, std::shared_ptr<const TSheetFormula>>> changed;
        // Formulas on the other sheets may read the shifted cells as well, so all sheets are
        // searched. An empty result of Shifted means that the formula stays as it is.
        for (const auto& [key, cell] : s->m_cells)
            if (cell.formula)
                if (auto f = cell.formula->Shifted(s->m_id, shift))
                    changed.emplace_back(key, std::move(f));
        for (auto& [key, f] : changed) {
            TSheetCell cell = s->m_cells.at(key);
            cell.formula = std::move(f);
            PutCell(*s, TSheet::RowOf(key), TSheet::ColumnOf(key), cell);
        }
    }
    // Then the cells of the band from the start on move.
    std::vector<std::pair<quint64, TSheetCell>> moving;
    // Copied after the formulas were adjusted, so the moving cells carry the new formulas with
    // them.
    for (const auto& [key, cell] : sheet.m_cells) {
        const int along = shift.horizontal ? TSheet::ColumnOf(key) : TSheet::RowOf(key);
        const int across = shift.horizontal ? TSheet::RowOf(key) : TSheet::ColumnOf(key);
        if (along >= shift.start && across >= shift.from && across <= shift.to)
            moving.emplace_back(key, cell);
    }
    // All moving cells are removed before the first one is put back. The target of one is often
    // the place of another, so removing and writing in turn would wipe cells already moved.
    for (const auto& [key, cell] : moving)
        PutCell(sheet, TSheet::RowOf(key), TSheet::ColumnOf(key), std::nullopt);
    for (const auto& [key, cell] : moving) {
        int row = TSheet::RowOf(key), col = TSheet::ColumnOf(key);
        int& along = shift.horizontal ? col : row;
        if (insert) {
            along += shift.count;
        } else {
            // Cells in the deleted part are not put back. Deleting rows 3 and 4 drops both and
            // brings row 5 to row 3.
            if (along < shift.start + shift.count)
                continue;
            along -= shift.count;
        }
        // Cells pushed past the edge of the sheet are dropped; an undo brings them back from the
        // step.
        if (along < limit)
            PutCell(sheet, row, col, cell);
    }
    ChangeLayout(sheet, [&](TSheetLayout& l) {
        std::vector<TSheetRange> merges;
        for (TSheetRange m : l.merges) {
            int& low = shift.horizontal ? m.left : m.top;
            int& high = shift.horizontal ? m.right : m.bottom;
            const int acrossLow = shift.horizontal ? m.top : m.left;
            const int acrossHigh = shift.horizontal ? m.bottom : m.right;
            // A merge that does not lie within the band, or ends before the start, keeps its
            // place.
            if (acrossLow < shift.from || acrossHigh > shift.to || high < shift.start) {
                merges.push_back(m);
                continue;
            }
            if (insert) {
                // An insertion before the merge moves it as a whole, one inside it moves just the
                // end and so makes it larger. A merge that would cross the edge of the sheet is
                // dropped.
                if (low >= shift.start)
                    low += shift.count;
                high += shift.count;
                if (high >= limit)
                    continue;
            } else {
                if (low < shift.start + shift.count)
                    continue;  // cut by the deletion: split
                low -= shift.count;
                high -= shift.count;
            }
            merges.push_back(m);
        }
        l.merges = std::move(merges);
        std::vector<TDefinedName> names;
        for (TDefinedName n : l.names)
            if (ShiftNamedRange(n.range, shift, limit))
                names.push_back(std::move(n));
        l.names = std::move(names);
        // Hidden rows and columns follow when whole ones move. A partial shift moves cells through
        // them and leaves the rows and columns themselves in place.
        if (!whole)
            return;
        std::set<int>& hidden = shift.horizontal ? l.hiddenColumns : l.hiddenRows;
        std::set<int> moved;
        // With row 5 hidden, inserting two rows at 3 hides row 7 instead, and deleting rows 3 and
        // 4 hides row 3. A hidden row that is itself deleted leaves the set.
        for (int h : hidden) {
            if (h < shift.start)
                moved.insert(h);
            else if (insert && h + shift.count < limit)
                moved.insert(h + shift.count);
            else if (!insert && h >= shift.start + shift.count)
                moved.insert(h - shift.count);
        }
        hidden = std::move(moved);
    });
    m_recalcAll = true;
}

namespace {

// The order of sort keys: numbers and dates, texts, truth values, errors;
// empty cells are placed by the caller.
int CompareSortKeys(const TSheetValue& a, const TSheetValue& b)
{
    auto rank = [](const TSheetValue& v) {
        switch (v.kind) {
            case TSheetValue::Number:
            case TSheetValue::Date:
                return 0;
            case TSheetValue::Text:
                return 1;
            case TSheetValue::Bool:
                return 2;
            default:
                return 3;
        }
    };
    // Values of different ranks are ordered by rank alone, so a number comes before a text
    // whatever they hold. Truth values reach the numeric comparison below, which puts false before
    // true, and errors follow the order of their enumeration.
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1)
        return dataset::CzechCompare(a.text, b.text, true);
    if (ra == 3)
        return static_cast<int>(a.error) - static_cast<int>(b.error);
    if (SheetNumbersEqual(a.number, b.number))
        return 0;
    return a.number < b.number ? -1 : 1;
}

}  // namespace

// Sorts the rows of the range by its leftmost column. It builds the sorted block as a Clip and
// pastes it over the range, which makes the sort a single history step and leaves cells beside the
// range alone.
void TWorkbook::SortRange(const TSheetRange& range, bool descending)
{
    if (!range.Valid() || range.top == range.bottom)
        return;
    const TSheet& sheet = ActiveSheet();
    std::vector<int> order;
    for (int r = range.top; r <= range.bottom; ++r)
        order.push_back(r);
    auto key = [&sheet, &range](int row) {
        const TSheetCell* c = sheet.Cell(row, range.left);
        return c ? c->value : TSheetValue();
    };
    // Rows with equal keys keep their order in both directions, since descending turns the
    // comparison around and not the result. Empty keys go last either way; two empty ones count as
    // equal, which the sort requires.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TSheetValue ka = key(a), kb = key(b);
        if (ka.IsEmpty() || kb.IsEmpty())
            return !ka.IsEmpty() && kb.IsEmpty();
        const int c = CompareSortKeys(ka, kb);
        return descending ? c > 0 : c < 0;
    });
    Clip clip;
    clip.sourceRow = range.top;
    clip.sourceColumn = range.left;
    clip.rows = range.bottom - range.top + 1;
    clip.columns = range.right - range.left + 1;
    for (int i = 0; i < clip.rows; ++i) {
        const int from = order[static_cast<size_t>(i)];
        for (int c = range.left; c <= range.right; ++c)
            if (const TSheetCell* cell = sheet.Cell(from, c)) {
                TSheetCell moved = *cell;
                // A formula is adjusted for the distance its row travels: one going from row 5 to
                // row 2 is moved by -3. The paste lands on the source position, so PasteCells adds
                // no further distance.
                if (moved.formula)
                    if (auto f = moved.formula->Moved(range.top + i - from, 0))
                        moved.formula = std::move(f);
                clip.cells.push_back({{i, c - range.left}, moved});
            }
    }
    PasteCells(clip, range.top, range.left);
}

// Copies the written cells with their offsets from the top left corner. Unwritten positions are
// left out of the list but count in rows and columns, so that pasting can empty them.
TWorkbook::Clip TWorkbook::CopyCells(const TSheetRange& range) const
{
    Clip clip;
    if (!range.Valid())
        return clip;
    clip.sourceRow = range.top;
    clip.sourceColumn = range.left;
    clip.rows = range.bottom - range.top + 1;
    clip.columns = range.right - range.left + 1;
    const TSheet& sheet = ActiveSheet();
    const auto end = sheet.Cells().upper_bound(TSheet::Key(range.bottom, range.right));
    for (auto it = sheet.Cells().lower_bound(TSheet::Key(range.top, range.left)); it != end; ++it) {
        const int r = TSheet::RowOf(it->first), c = TSheet::ColumnOf(it->first);
        if (range.Contains(r, c))
            clip.cells.push_back({{r - range.top, c - range.left}, it->second});
    }
    return clip;
}

void TWorkbook::PasteCells(const Clip& clip, int row, int col)
{
    if (clip.rows <= 0 || clip.columns <= 0 || row < 0 || col < 0)
        return;
    WorkbookStepScope scope(*this);
    TSheet& sheet = MutableSheet(m_active);
    // The target is cut at the last row and column; cells of the copy beyond them are skipped
    // below.
    const TSheetRange target{row, col, std::min(row + clip.rows, kSheetMaxRows) - 1,
                             std::min(col + clip.columns, kSheetMaxColumns) - 1};
    // What the copy holds lands; what it does not empties the cell there.
    std::set<std::pair<int, int>> filled;
    for (const auto& [offset, cell] : clip.cells) {
        const int r = row + offset.first, c = col + offset.second;
        if (r >= kSheetMaxRows || c >= kSheetMaxColumns)
            continue;
        filled.insert({r, c});
    }
    // Gathered before anything is removed, because removing a cell would invalidate the iterator
    // that stands on it.
    std::vector<std::pair<int, int>> emptied;
    const auto end = sheet.m_cells.upper_bound(TSheet::Key(target.bottom, target.right));
    for (auto it = sheet.m_cells.lower_bound(TSheet::Key(target.top, target.left)); it != end; ++it) {
        const int r = TSheet::RowOf(it->first), c = TSheet::ColumnOf(it->first);
        if (target.Contains(r, c) && !filled.count({r, c}))
            emptied.emplace_back(r, c);
    }
    for (const auto& [r, c] : emptied)
        PutCell(sheet, r, c, std::nullopt);
    for (const auto& [offset, cell] : clip.cells) {
        const int r = row + offset.first, c = col + offset.second;
        if (r >= kSheetMaxRows || c >= kSheetMaxColumns)
            continue;
        TSheetCell placed = cell;
        // The distance is taken from the copied block to its new place, the same for each cell: a
        // block from B2 pasted at D5 moves its formulas by 3 rows and 2 columns.
        if (placed.formula)
            if (auto f = placed.formula->Moved(row - clip.sourceRow, col - clip.sourceColumn))
                placed.formula = std::move(f);
        PutCell(sheet, r, c, placed);
    }
}

void TWorkbook::SetRowsHidden(int top, int bottom, bool hidden)
{
    // The limits are clamped to the sheet. If nothing remains between them the loop does not run,
    // and ChangeLayout finds no difference to record.
    top = std::max(top, 0);
    bottom = std::min(bottom, kSheetMaxRows - 1);
    WorkbookStepScope scope(*this);
    ChangeLayout(MutableSheet(m_active), [&](TSheetLayout& l) {
        for (int r = top; r <= bottom; ++r)
            hidden ? void(l.hiddenRows.insert(r)) : void(l.hiddenRows.erase(r));
    });
}

void TWorkbook::SetColumnsHidden(int left, int right, bool hidden)
{
    left = std::max(left, 0);
    right = std::min(right, kSheetMaxColumns - 1);
    WorkbookStepScope scope(*this);
    ChangeLayout(MutableSheet(m_active), [&](TSheetLayout& l) {
        for (int c = left; c <= right; ++c)
            hidden ? void(l.hiddenColumns.insert(c)) : void(l.hiddenColumns.erase(c));
    });
}

void TWorkbook::SetCellsHidden(const TSheetRange& range, bool hidden)
{
    if (!range.Valid())
        return;
    // Joins the rows and the columns into one step, so a single undo shows both again.
    WorkbookStepScope scope(*this);
    SetRowsHidden(range.top, range.bottom, hidden);
    SetColumnsHidden(range.left, range.right, hidden);
}

// ---- history ---------------------------------------------------------------

void TWorkbook::BeginStep()
{
    // The depth counts even while the history is locked, so that each EndStep still has its
    // partner. Just the outermost call creates a step.
    if (m_stepDepth++ == 0 && !UndoLocked())
        m_step = std::make_unique<Step>();
}

void TWorkbook::EndStep()
{
    if (m_stepDepth == 0 || --m_stepDepth > 0)
        return;
    std::unique_ptr<Step> step = std::move(m_step);
    // A command that changed nothing leaves no entry to undo and keeps the redo list usable.
    if (step && !step->Empty()) {
        m_undo.push_back(std::move(step));
        m_redo.clear();
    }
}

void TWorkbook::UnlockUndo()
{
    // Locks are counted, so the history resumes after as many unlocks as there were locks; a
    // surplus unlock is ignored.
    if (m_undoLock > 0)
        --m_undoLock;
}

void TWorkbook::ClearHistory()
{
    m_undo.clear();
    m_redo.clear();
}

// Puts one side of a step back. The sheet list must come first, because layouts and cells are
// looked up by sheet id; entries for a sheet that is not in the restored list are skipped.
void TWorkbook::ApplyStepSide(const Step& step, bool undo)
{
    BeginUpdate();
    if (step.hasSheets) {
        m_sheets = undo ? step.sheetsBefore : step.sheetsAfter;
        m_active = undo ? step.activeBefore : step.activeAfter;
        // The formulas are counted anew for the restored list before any cell is stored, as
        // StoreCell adjusts the count by differences from here on.
        m_formulaCells = 0;
        for (const auto& s : m_sheets)
            for (const auto& [key, cell] : s->m_cells)
                m_formulaCells += cell.formula ? 1 : 0;
        m_recalcAll = true;
        m_indexValid = false;
    }
    for (const auto& [id, layouts] : step.layouts)
        if (TSheet* sheet = SheetById(id)) {
            TSheetLayout& layout = sheet->m_layout;
            const TSheetLayout& restored = undo ? layouts.first : layouts.second;
            if (layout.names != restored.names)
                NamesChanged();
            layout = restored;
        }
    for (const auto& [address, change] : step.cells)
        if (TSheet* sheet = SheetById(address.sheetId))
            StoreCell(*sheet, TSheet::Key(address.row, address.col), undo ? change.before : change.after);
    m_modified = true;
    EndUpdate();
}

void TWorkbook::Undo()
{
    // Refused while a step is open, since the open step has recorded states that an undo would
    // change beneath it.
    if (m_undo.empty() || m_stepDepth > 0)
        return;
    std::unique_ptr<Step> step = std::move(m_undo.back());
    m_undo.pop_back();
    ApplyStepSide(*step, true);
    m_redo.push_back(std::move(step));
}

void TWorkbook::Redo()
{
    if (m_redo.empty() || m_stepDepth > 0)
        return;
    std::unique_ptr<Step> step = std::move(m_redo.back());
    m_redo.pop_back();
    ApplyStepSide(*step, false);
    m_undo.push_back(std::move(step));
}

// ---- recalculation ---------------------------------------------------------

void TWorkbook::BeginUpdate() { ++m_updateDepth; }

void TWorkbook::EndUpdate()
{
    // A surplus call is ignored, and just the outermost one recalculates, so a long series of
    // edits between BeginUpdate and EndUpdate is computed once.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    RecalcPending();
}

void TWorkbook::SetAutoRecalc(bool value)
{
    m_autoRecalc = value;
    // Switching on computes everything, because the changes made in the meantime were forgotten by
    // RecalcPending and cannot be caught up one by one.
    if (value)
        Recalculate();
}

// Computes each formula of the workbook, whether automatic recalculation is on or off. The pending
// marks are dropped, as this covers them all.
void TWorkbook::Recalculate()
{
    std::set<TCellAddress> all;
    for (const auto& s : m_sheets)
        for (const auto& [key, cell] : s->m_cells)
            if (cell.formula)
                all.insert({s->m_id, TSheet::RowOf(key), TSheet::ColumnOf(key)});
    m_changed.clear();
    m_newFormulas.clear();
    m_recalcAll = false;
    m_namesChanged = false;
    RecalcCells(all);
}

// Finds the cells a name stands for, regardless of letter case. When the name is unknown it
// returns false and leaves both outputs untouched.
bool TWorkbook::ResolveName(int scopeSheetId, const QString& name, int* sheetId, TSheetRange* range) const
{
    const auto same = [&name](const TDefinedName& n) { return n.name.compare(name, Qt::CaseInsensitive) == 0; };
    // The sheet's own name first; a local name belongs to the sheet of its range.
    if (const TSheet* scope = SheetById(scopeSheetId))
        for (const TDefinedName& n : scope->m_layout.names)
            if (n.local && same(n)) {
                *sheetId = scope->m_id;
                *range = n.range;
                return true;
            }
    for (const auto& s : m_sheets)
        for (const TDefinedName& n : s->m_layout.names)
            if (!n.local && same(n)) {
                *sheetId = s->m_id;
                *range = n.range;
                return true;
            }
    return false;
}

// Calls fn for each range a formula reads, directly or through a name. A negative sheet id stands
// for the sheet of the formula itself, and names that do not resolve are passed over. Names are
// resolved at the time of the call, so an index built from this is outdated once a name changes.
void TWorkbook::ForEachPrecedent(const TSheetFormula& formula, int ownSheetId,
                                 const std::function<void(int sheetId, const TSheetRange& range)>& fn) const
{
    for (const auto& p : formula.Precedents())
        fn(p.sheetId >= 0 ? p.sheetId : ownSheetId, p.range);
    for (const auto& use : formula.Names()) {
        int sheetId = 0;
        TSheetRange range;
        if (ResolveName(use.sheetId >= 0 ? use.sheetId : ownSheetId, use.name, &sheetId, &range))
            fn(sheetId, range);
    }
}

void TWorkbook::NamesChanged()
{
    m_namesChanged = true;
    m_indexValid = false;
}

// Records for each cell and range which formulas read it. Single cells go into a map for direct
// lookup, larger ranges into a list that is searched in full. For =A1+SUM(B1:B9) in C1, C1 is
// listed under A1 and beside B1:B9.
void TWorkbook::EnsureDependencyIndex()
{
    if (m_indexValid)
        return;
    m_cellReaders.clear();
    m_rangeReaders.clear();
    for (const auto& s : m_sheets)
        for (const auto& [key, cell] : s->m_cells) {
            if (!cell.formula)
                continue;
            const TCellAddress reader{s->m_id, TSheet::RowOf(key), TSheet::ColumnOf(key)};
            ForEachPrecedent(*cell.formula, s->m_id, [&](int sheetId, const TSheetRange& range) {
                if (range.IsCell())
                    m_cellReaders[{sheetId, range.top, range.left}].push_back(reader);
                else
                    m_rangeReaders.push_back({sheetId, range, reader});
            });
        }
    m_indexValid = true;
}

void TWorkbook::RecalcPending()
{
    if (!m_autoRecalc) {
        // A formula entered while recalculation waits for the command still
        // shows its own result; the cells reading others keep theirs.
        const std::set<TCellAddress> entered = std::move(m_newFormulas);
        // A set that was moved from is in an unspecified state, so it is emptied explicitly.
        m_newFormulas.clear();
        m_changed.clear();
        m_recalcAll = false;
        m_namesChanged = false;
        RecalcCells(entered);
        return;
    }
    if (m_recalcAll) {
        Recalculate();
        return;
    }
    if (m_namesChanged) {
        // The formulas that use names are computed again, and so are their readers.
        m_namesChanged = false;
        for (const auto& s : m_sheets)
            for (const auto& [key, cell] : s->m_cells)
                if (cell.formula && !cell.formula->Names().empty())
                    m_newFormulas.insert({s->m_id, TSheet::RowOf(key), TSheet::ColumnOf(key)});
    }
    if (m_changed.empty() && m_newFormulas.empty())
        return;
    EnsureDependencyIndex();
    // New formulas need computing themselves; cells that merely changed are just starting points
    // for finding their readers. That is why a formula stored with its file result keeps it here.
    std::set<TCellAddress> dirty = m_newFormulas;
    std::deque<TCellAddress> queue(m_changed.begin(), m_changed.end());
    queue.insert(queue.end(), m_newFormulas.begin(), m_newFormulas.end());
    m_changed.clear();
    m_newFormulas.clear();
    std::set<TCellAddress> seen;
    while (!queue.empty()) {
        const TCellAddress a = queue.front();
        queue.pop_front();
        // Visiting each address once lets the search end even when formulas read each other in a
        // circle.
        if (!seen.insert(a).second)
            continue;
        auto reach = [&](const TCellAddress& reader) {
            // Marked even if the cell was visited before: a formula among the changed cells must
            // still be computed when another change reaches it. With B1 reading A1 and C1 reading
            // B1, a change of A1 marks both.
            dirty.insert(reader);
            if (!seen.count(reader))
                queue.push_back(reader);
        };
        if (const auto it = m_cellReaders.find(a); it != m_cellReaders.end())
            for (const TCellAddress& r : it->second)
                reach(r);
        for (const RangeReader& rr : m_rangeReaders)
            if (rr.sheetId == a.sheetId && rr.range.Contains(a.row, a.col))
                reach(rr.reader);
    }
    RecalcCells(dirty);
}

void TWorkbook::RecalcCells(const std::set<TCellAddress>& dirtyIn)
{
    // Only formulas are computed; they go in the order of their
    // dependencies, and those left over read each other in a circle.
    std::set<TCellAddress> dirty;
    // Marked addresses may be outdated by now, their sheet deleted or their formula replaced by a
    // value. Filtering them here allows the unchecked lookups further down.
    for (const TCellAddress& a : dirtyIn) {
        const TSheet* s = SheetById(a.sheetId);
        const TSheetCell* c = s ? s->Cell(a.row, a.col) : nullptr;
        if (c && c->formula)
            dirty.insert(a);
    }
    if (dirty.empty())
        return;
    std::map<TCellAddress, int> waiting;
    std::map<TCellAddress, std::vector<TCellAddress>> readers;
    for (const TCellAddress& a : dirty) {
        // Creates the entry with 0, so that a formula reading none of the others is found ready at
        // once. The count is the number of its precedents still to be computed.
        waiting[a];
        const TSheetCell* c = SheetById(a.sheetId)->Cell(a.row, a.col);
        ForEachPrecedent(*c->formula, a.sheetId, [&](int sheetId, const TSheetRange& range) {
            const auto end = dirty.upper_bound({sheetId, range.bottom, range.right});
            for (auto it = dirty.lower_bound({sheetId, range.top, range.left}); it != end; ++it) {
                if (it->col < range.left || it->col > range.right)
                    continue;
                // A cell read twice by one formula is counted twice and listed twice, so the
                // countdown below still ends at 0.
                ++waiting[a];
                readers[*it].push_back(a);
            }
        });
    }
    std::deque<TCellAddress> ready;
    for (const auto& [a, n] : waiting)
        if (n == 0)
            ready.push_back(a);
    const Context context(*this);
    while (!ready.empty()) {
        const TCellAddress a = ready.front();
        ready.pop_front();
        TSheet* sheet = SheetById(a.sheetId);
        auto& cell = sheet->m_cells.at(TSheet::Key(a.row, a.col));
        // The result goes straight into the cell, without PutCell, so calculating neither enters
        // the history nor marks the workbook as modified. Its precedents already hold their final
        // values at this point.
        cell.value = cell.formula->Evaluate(context, a.sheetId);
        waiting.erase(a);
        if (const auto it = readers.find(a); it != readers.end())
            for (const TCellAddress& r : it->second)
                if (--waiting[r] == 0)
                    ready.push_back(r);
    }
    // What remains waits for a member of a circle. With A1 reading B1 and B1 reading A1 both
    // counts stay at 1 and both get the Ref error, and so does a formula that merely reads one of
    // them.
    for (const auto& [a, n] : waiting)
        SheetById(a.sheetId)->m_cells.at(TSheet::Key(a.row, a.col)).value = TSheetValue::FromError(TSheetError::Ref);
}

}  // namespace pelorn::office
