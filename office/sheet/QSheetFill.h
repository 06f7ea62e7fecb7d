#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn {
class TMarkedRows;
}
namespace pelorn::dataset {
class TDataSet;
}

namespace pelorn::office {

class TWorkbook;

// The rows of a dataset that a fill sends to a sheet, walked in their
// order; First and Next leave the dataset on the row and answer whether
// there was one.
class TSheetFillRows {
public:
    virtual ~TSheetFillRows() = default;
    virtual int Count() = 0;
    virtual bool First() = 0;
    virtual bool Next() = 0;
};

// Every record of the dataset from the first; the marked rows of a table in
// their order; the rows of a grid's selection (bookmarks) in the order of the list.
std::unique_ptr<TSheetFillRows> SheetFillAllRows(dataset::TDataSet& dataSet);
std::unique_ptr<TSheetFillRows> SheetFillMarkedRows(TMarkedRows& marked);
std::unique_ptr<TSheetFillRows> SheetFillSelectedRows(dataset::TDataSet& dataSet,
                                                      std::vector<dataset::TBookmark> bookmarks);
// The rows a fill takes: the marked rows when there is at least one, else
// the selected rows when there are any, else all records.
std::unique_ptr<TSheetFillRows> ChooseSheetFillRows(dataset::TDataSet& dataSet, TMarkedRows* marked,
                                                    const std::vector<dataset::TBookmark>& selected);

// The step a progress report adds for N rows: 10 up to 100 rows, 100 / (N
// div 100) up to 100 000 rows, 1 above.
double SheetFillStep(int rowCount);

// A column of the grid being filled: its title and the index of its field
// among the dataset's fields. Every column of the grid goes, hidden ones too.
struct TSheetFillColumn {
    QString caption;
    int fieldIndex = -1;
};

// Reports progress with the step and answers whether the user asked to stop.
using TSheetFillProgress = std::function<bool(double step)>;

// Pours rows of a dataset into the workbook. An existing window gets a new
// sheet, a new one starts a new workbook. The captions go from B2 to the
// right, the rows from row 3 down; a date or date-time field goes in as a
// date (an empty one as 0), every other field as its text entered as typed.
// Progress is reported on every row up to 100 rows, otherwise whenever the
// sheet row about to be written is a multiple of 100; a stop ends the walk
// before the next row. The rows are not recorded in the history, the
// dataset's controls are disabled meanwhile and the dataset returns to its
// record at the end, also after an error (which then propagates). Returns
// the number of rows written.
int FillSheetFromDataSet(TWorkbook& book, bool windowExisted, dataset::TDataSet& dataSet,
                         const std::vector<TSheetFillColumn>& columns, TSheetFillRows& rows,
                         const TSheetFillProgress& progress);

}  // namespace pelorn::office
