/*
 * Copies the rows of a dataset into a workbook sheet, the captions first and then one sheet row
 * for each record. The source of the rows is hidden behind a small walker, so the fill loop is the
 * same for all records, marked rows or a list of bookmarks. The walker moves the dataset itself,
 * and the loop then reads the fields of whatever record is current. Two scope objects bracket the
 * work: one for the workbook's update, one for the undo lock, the controls and the record
 * position, so an exception unwinds them as well.
 */
#include "office/sheet/QSheetFill.h"

#include "foundation/FDBTable.h"
#include "office/sheet/QWorkbook.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

namespace pelorn::office {

namespace {

class SheetFillAll : public TSheetFillRows {
public:
    explicit SheetFillAll(dataset::TDataSet& dataSet) : m_dataSet(dataSet) {}
    int Count() override { return m_dataSet.RecordCount(); }
    bool First() override
    {
        m_dataSet.First();
        return !m_dataSet.Eof();
    }
    bool Next() override
    {
        m_dataSet.Next();
        return !m_dataSet.Eof();
    }

private:
    dataset::TDataSet& m_dataSet;
};

// First and Next of the marked rows move and report in one call. The end test comes second, so it
// is asked only after a move that succeeded.
class SheetFillMarked : public TSheetFillRows {
public:
    explicit SheetFillMarked(TMarkedRows& marked) : m_marked(marked) {}
    int Count() override { return m_marked.Count(); }
    bool First() override { return m_marked.First() && !m_marked.Eof(); }
    bool Next() override { return m_marked.Next() && !m_marked.Eof(); }

private:
    TMarkedRows& m_marked;
};

class SheetFillSelected : public TSheetFillRows {
public:
    SheetFillSelected(dataset::TDataSet& dataSet, std::vector<dataset::TBookmark> bookmarks)
        : m_dataSet(dataSet), m_bookmarks(std::move(bookmarks))
    {
    }
    // Counts the bookmarks held, including those Reach will pass over, so a fill may write fewer
    // rows than this says.
    int Count() override { return static_cast<int>(m_bookmarks.size()); }
    bool First() override
    {
        m_index = 0;
        return Reach();
    }
    bool Next() override
    {
        ++m_index;
        return Reach();
    }

private:
    // Goes to the bookmark at the index; one that cannot be reached any more
    // is passed over.
    bool Reach()
    {
        // The index stays on the bookmark reached, which is why Next steps past it before
        // searching again. With three bookmarks and the middle one invalid, First stops at 0 and
        // Next at 2.
        for (; m_index < m_bookmarks.size(); ++m_index)
            if (m_dataSet.BookmarkValid(m_bookmarks[m_index])) {
                m_dataSet.GotoBookmark(m_bookmarks[m_index]);
                return true;
            }
        return false;
    }

    dataset::TDataSet& m_dataSet;
    std::vector<dataset::TBookmark> m_bookmarks;
    size_t m_index = 0;
};

// Puts the dataset and the workbook back whatever way the fill ends.
class SheetFillGuard {
public:
    SheetFillGuard(TWorkbook& book, dataset::TDataSet& dataSet) : m_book(book), m_dataSet(dataSet)
    {
        m_book.LockUndo();
        m_dataSet.DisableControls();
        m_bookmark = m_dataSet.GetBookmark();
    }
    ~SheetFillGuard()
    {
        // The position is restored while the controls are still disabled, so they do not follow
        // the jump. Exceptions must be caught here: one leaving a destructor would end the
        // program.
        m_book.UnlockUndo();
        try {
            if (!m_bookmark.isEmpty() && m_dataSet.BookmarkValid(m_bookmark))
                m_dataSet.GotoBookmark(m_bookmark);
        } catch (...) {
            // The record may be gone; the dataset stays where the walk left it.
        }
        m_dataSet.EnableControls();
    }
    SheetFillGuard(const SheetFillGuard&) = delete;
    SheetFillGuard& operator=(const SheetFillGuard&) = delete;

private:
    TWorkbook& m_book;
    dataset::TDataSet& m_dataSet;
    dataset::TBookmark m_bookmark;
};

class SheetFillUpdate {
public:
    explicit SheetFillUpdate(TWorkbook& book) : m_book(book) { m_book.BeginUpdate(); }
    ~SheetFillUpdate() { m_book.EndUpdate(); }
    SheetFillUpdate(const SheetFillUpdate&) = delete;
    SheetFillUpdate& operator=(const SheetFillUpdate&) = delete;

private:
    TWorkbook& m_book;
};

}  // namespace

std::unique_ptr<TSheetFillRows> SheetFillAllRows(dataset::TDataSet& dataSet)
{
    return std::make_unique<SheetFillAll>(dataSet);
}

std::unique_ptr<TSheetFillRows> SheetFillMarkedRows(TMarkedRows& marked)
{
    return std::make_unique<SheetFillMarked>(marked);
}

std::unique_ptr<TSheetFillRows> SheetFillSelectedRows(dataset::TDataSet& dataSet,
                                                      std::vector<dataset::TBookmark> bookmarks)
{
    return std::make_unique<SheetFillSelected>(dataSet, std::move(bookmarks));
}

std::unique_ptr<TSheetFillRows> ChooseSheetFillRows(dataset::TDataSet& dataSet, TMarkedRows* marked,
                                                    const std::vector<dataset::TBookmark>& selected)
{
    // A null or empty set of marks falls through to the selection.
    if (marked && marked->Count() > 0)
        return SheetFillMarkedRows(*marked);
    if (!selected.empty())
        return SheetFillSelectedRows(dataSet, selected);
    return SheetFillAllRows(dataSet);
}

double SheetFillStep(int rowCount)
{
    if (rowCount <= 100)
        return 10;
    // The inner division is of integers: 250 rows give 250 / 100 = 2 and a step of 50.
    if (rowCount <= 100000)
        return 100.0 / static_cast<double>(rowCount / 100);
    return 1;
}

int FillSheetFromDataSet(TWorkbook& book, bool windowExisted, dataset::TDataSet& dataSet,
                         const std::vector<TSheetFillColumn>& columns, TSheetFillRows& rows,
                         const TSheetFillProgress& progress)
{
    if (windowExisted) {
        book.AddSheet();
        // The rows go into the sheet just added, whichever sheet was active.
        book.SetActiveSheet(book.SheetCount() - 1);
    } else {
        book.NewBook();
    }
    // Declared before the guard and so destroyed after it: undo is unlocked and the record
    // restored before the update ends.
    SheetFillUpdate update(book);
    // The captions form a step of their own, made before the guard locks undo for the rows.
    book.BeginStep();
    for (size_t i = 0; i < columns.size(); ++i)
        book.SetCellValue(book.ActiveSheetIndex(), 1, static_cast<int>(i) + 1,
                          TSheetValue::FromText(columns[i].caption));
    book.EndStep();

    const int count = rows.Count();
    const double step = SheetFillStep(count);
    SheetFillGuard guard(book, dataSet);
    int written = 0;
    int sheetRow = 2;
    for (bool more = rows.First(); more; more = rows.Next()) {
        // For 250 rows the sheet row runs from 2 to 251 and reports at 100 and 200, two steps of
        // 50. An empty progress function is not called.
        if ((count <= 100 || sheetRow % 100 == 0) && progress && progress(step))
            break;
        for (size_t k = 0; k < columns.size(); ++k) {
            const int col = static_cast<int>(k) + 1;
            const int index = columns[k].fieldIndex;
            // A column without a usable field keeps its caption and its place, so the columns
            // after it do not slide left.
            if (index < 0 || index >= dataSet.FieldCount())
                continue;
            const dataset::TField* field = dataSet.Fields(index);
            const auto type = field->DataType();
            // Both date types are tested before the null check, since an empty date is written
            // too.
            if (type == dataset::TFieldType::ftDate)
                book.SetCellDate(col, sheetRow, field->AsDate());
            else if (type == dataset::TFieldType::ftDateTime)
                book.SetCellDate(col, sheetRow, field->AsDateTime());
            else if (!field->IsNull())  // an empty field leaves the new sheet's cell empty
                book.SetCellText(col, sheetRow, field->AsString());
        }
        ++sheetRow;
        ++written;
    }
    return written;
}

}  // namespace pelorn::office
