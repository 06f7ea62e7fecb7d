/*
 * Shows the errors and warnings of a check in a list and moves the focus to the field of the line
 * the user picks. AskDiscrepancies runs the list and tells by its result whether something stands
 * in the way, while a non-null view tells that a line was picked. ShowDiscrepanciesMdi builds on
 * it and sets the focus, by its own search in a TfmAbsDb window and through the view in others.
 */
#include "framework/QFDiscrepancies.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAbsMdiData.h"

namespace pelorn::shell {

using dataset::TField;

namespace {

// isVisible also depends on the parents, so a grid on a hidden page does not count.
bool FocusableWidget(const QWidget* w) { return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

// A grid of the window with a column bound to the field.
bool FindGridColumnOfField(QWidget* form, const TField* field, TFDBGrid*& grid, int& column)
{
    for (TFDBGrid* g : form->findChildren<TFDBGrid*>()) {
        for (int c = 0; c < g->ColumnCount(); ++c) {
            // Compares the field object, not its name; the first match wins, and without one grid
            // and column keep their values.
            if (g->ColumnField(c) == field) {
                grid = g;
                column = c;
                return true;
            }
        }
    }
    return false;
}

void ActivateFirstTabControl(QWidget* form)
{
    if (QWidget* first = FindTabOrderControl(nullptr, form, true))
        first->setFocus(Qt::OtherFocusReason);
}

// Puts the focus of a grid data window on the field of the picked line.
void FocusInGridWindow(TfmAbsDb& form, TField* field)
{
    if (field) {
        // An editor found for the field comes first, then a grid column bound to it, and last the
        // first control in tab order.
        if (QWidget* editor = form.FindEditorForField(field)) {
            editor->setFocus(Qt::OtherFocusReason);
            form.ShowAndActivate();
            return;
        }
        TFDBGrid* grid = nullptr;
        int column = -1;
        if (FindGridColumnOfField(&form, field, grid, column) && FocusableWidget(grid)) {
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

bool AskDiscrepancies(const QString& caption, const data::TCheckList& errors, const data::TCheckList& warnings,
                      TField*& field, data::TErrorWarningListView*& view)
{
    field = nullptr;
    view = nullptr;
    if (errors.IsEmpty() && warnings.IsEmpty())
        return false;
    data::TErrorWarningListView* list = data::ErrorWarningListView();
    const bool reportWarnings = list && list->ReportWarnings();
    // Errors alone make the result true. Warnings count only if one is picked: with no errors and
    // two reported warnings, closing the list gives false and picking one gives true.
    bool result = !errors.IsEmpty();
    if (!list || (errors.IsEmpty() && !reportWarnings))
        return result;
    const data::TErrorWarningAnswer answer = list->Show(QStringLiteral("Nesrovnalosti - ") + caption, errors.Lines,
                                                        reportWarnings ? warnings.Lines : QStringList());
    if (!answer.Ok || answer.PickedIndex < 0)
        return result;
    const data::TCheckList& picked = answer.PickedWarning ? warnings : errors;
    if (answer.PickedIndex >= picked.Count())
        return result;
    if (answer.PickedWarning)
        result = true;
    // Fields may be shorter than the lines, so a picked line can have no field; view is still set.
    field =
        answer.PickedIndex < static_cast<int>(picked.Fields.size()) ? picked.Fields.at(answer.PickedIndex) : nullptr;
    view = list;
    return result;
}

bool ShowDiscrepanciesMdi(TfmAbsMdiData* form, const QString& caption, const data::TCheckList& errors,
                          const data::TCheckList& warnings)
{
    TField* field = nullptr;
    data::TErrorWarningListView* view = nullptr;
    const bool result = AskDiscrepancies(caption, errors, warnings, field, view);
    if (!view)
        return result;
    if (auto* gridWindow = qobject_cast<TfmAbsDb*>(form)) {
        FocusInGridWindow(*gridWindow, field);
    } else if (field) {
        view->FocusField(field);
    }
    return result;
}

int FindGridColumnByFieldName(const TFDBGrid* grid, const QString& fieldName)
{
    if (!grid)
        return -1;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        const TField* field = grid->ColumnField(c);
        // A column without a field is passed over, and the names must match in case too.
        if (field && field->FieldName() == fieldName)
            return c;
    }
    return -1;
}

}  // namespace pelorn::shell
