#pragma once

#include <QString>

namespace pelorn {
class TFDBGrid;
}
namespace pelorn::dataset {
class TField;
}
namespace pelorn::data {
struct TCheckList;
class TErrorWarningListView;
}  // namespace pelorn::data

namespace pelorn::shell {

class TfmAbsMdiData;

// Shows the record's check results of a record edited in a data window
// under "Nesrovnalosti - <Caption>" (the list window installed for
// ShowDiscrepancies; warnings only when the user has them reported).
//
// Answers true — the caller refuses the post — when there are errors, or
// when the user closed the list with OK on a warning. False with nothing
// shown when both lists are empty or there are only warnings and warnings
// are not reported.
//
// After OK on a line of a grid data window (TfmAbsDb) the window is brought
// to front with the focus on the line's field: its visible, focusable
// editor, else the grid column of the field when that grid is visible and
// focusable (the column becomes the selected one), else the window's first
// control in tab order (also for a line without a field). In any other
// window the line's field gets the focus through its data links.
bool ShowDiscrepanciesMdi(TfmAbsMdiData* form, const QString& caption, const data::TCheckList& errors,
                          const data::TCheckList& warnings);

// The list part of both: shows the results and answers as above; Field is
// the field of the line chosen with OK (null for a line without a field),
// and View the list window, set only when a line was chosen with OK.
bool AskDiscrepancies(const QString& caption, const data::TCheckList& errors, const data::TCheckList& warnings,
                      dataset::TField*& field, data::TErrorWarningListView*& view);

// The first column of the grid whose field name equals FieldName (compared
// with regard to case); -1 when none (or no grid).
int FindGridColumnByFieldName(const TFDBGrid* grid, const QString& fieldName);

}  // namespace pelorn::shell
