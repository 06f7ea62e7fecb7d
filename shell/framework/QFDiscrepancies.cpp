/*
 * Shows the errors and warnings of a data check in a list and moves the focus to the field behind
 * the line the user picks. The boolean answer tells the caller whether discrepancies stand in the
 * way: errors always count, warnings only when the user picks one. For a grid window the focus
 * goes to the field's editor, else to a grid column bound to it, else to the first control in tab
 * order. Other windows leave the focusing to the list view.
 */
#include "shell/framework/QFDiscrepancies.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TField.h"
#include "shell/framework/QFAbsDb.h"
#include "shell/framework/QFAbsMdiData.h"

namespace pelorn::shell {

using dataset::TField;

namespace {

// isVisible is also false when a parent is hidden, so a grid on a covered tab page is refused and
// the caller falls back to the first tab control.
bool CanTakeFocus(const QWidget* w) { return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

// A grid of the window with a column bound to the field.
bool FindGridColumnOfField(QWidget* form, const TField* field, TFDBGrid*& grid, int& column) {
    // Columns are matched by field pointer, not by name, and the first hit wins. Without a hit
    // grid and column keep the caller's values.
    for (TFDBGrid* g : form->findChildren<TFDBGrid*>()) {
        for (int c = 0; c < g->ColumnCount(); ++c) {
            if (g->ColumnField(c) == field) {
                grid = g;
                column = c;
                return true;
            }
        }
    }
    return false;
}

void ActivateFirstTabControl(QWidget* form) {
    if (QWidget* first = FindTabOrderControl(nullptr, form, true)) first->setFocus(Qt::OtherFocusReason);
}

// Puts the focus of a grid data window on the field of the picked line.
void FocusInGridWindow(TfmAbsDb& form, TField* field) {
    if (field) {
        if (QWidget* editor = form.FindEditorForField(field)) {
            editor->setFocus(Qt::OtherFocusReason);
            form.ShowAndActivate();
            return;
        }
        TFDBGrid* grid = nullptr;
        int column = -1;
        // The search comes first in the condition because grid stays null when it finds nothing.
        if (FindGridColumnOfField(&form, field, grid, column) && CanTakeFocus(grid)) {
            grid->setFocus(Qt::OtherFocusReason);
            grid->SetSelectedIndex(column);
        } else {
            ActivateFirstTabControl(&form);
        }
    } else {
        ActivateFirstTabControl(&form);
    }
    form.ShowAndActivate();
}

}  // namespace

bool ShowDiscrepanciesMdi(TfmAbsMdiData* form, const QString& caption, const data::TCheckList& errors,
                          const data::TCheckList& warnings) {
    if (errors.IsEmpty() && warnings.IsEmpty()) return false;
    data::TErrorWarningListView* view = data::ErrorWarningListView();
    const bool reportWarnings = view && view->ReportWarnings();
    bool result = !errors.IsEmpty();
    // Without a view nothing can be shown, yet errors still give true. Warnings alone are passed
    // over when their reporting is off.
    if (!view || (errors.IsEmpty() && !reportWarnings)) return result;

    const data::TErrorWarningAnswer answer = view->Show(QStringLiteral("Nesrovnalosti - ") + caption, errors.Lines,
                                                        reportWarnings ? warnings.Lines : QStringList());
    if (!answer.Ok || answer.PickedIndex < 0) return result;
    const data::TCheckList& list = answer.PickedWarning ? warnings : errors;
    if (answer.PickedIndex >= list.Count()) return result;
    // Example: no errors and two warnings give false when the list is closed, but true when a
    // warning is picked, because the user wants to go to it.
    if (answer.PickedWarning) result = true;

    // Fields may be shorter than Lines; a line without a field gives nullptr and not an exception
    // from at().
    TField* field = answer.PickedIndex < static_cast<int>(list.Fields.size()) ? list.Fields.at(answer.PickedIndex)
                                                                             : nullptr;
    if (auto* gridWindow = qobject_cast<TfmAbsDb*>(form)) {
        FocusInGridWindow(*gridWindow, field);
    } else if (field) {
        view->FocusField(field);
    }
    return result;
}

// The name is compared with regard to case, columns without a field are passed over, and -1 stands
// for a null grid as well as for no match.
int FindGridColumnByFieldName(const TFDBGrid* grid, const QString& fieldName) {
    if (!grid) return -1;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        const TField* field = grid->ColumnField(c);
        if (field && field->FieldName() == fieldName) return c;
    }
    return -1;
}

}  // namespace pelorn::shell
