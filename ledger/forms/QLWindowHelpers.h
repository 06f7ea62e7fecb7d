#pragma once

class QLineEdit;
class QWidget;

namespace pelorn {
class TFDBGrid;
}
namespace pelorn::dataset {
class TField;
}

// Small services of the document windows: editors locked and unlocked by
// the company's settings or a record's state, focus that is only moved
// where it can go, and the completion of texts from the company's texts
// register (LTEXTY).
namespace pelorn::ledger {

// Makes an edit editable (tab stop, the window colour) or read-only (no tab
// stop, though a click still enters it, and the button-face colour). Nothing
// changes while the edit has the focus, so the user is never locked out of
// a value being typed. A data edit stays read-only as it follows its
// records; made editable again it is as writable as its field allows.
void SetEditEditable(QLineEdit* edit, bool editable);

// The same for the edit of a field (unless it has the focus) and the
// field's column of a grid: the column is locked for the user only, the
// field itself stays writable for the program's own rules. Grid or Edit may
// be null; without Field the edit's own field is used for the grid.
void SetFieldReadOnlyInControls(dataset::TField* field, TFDBGrid* grid, QLineEdit* edit, bool readOnly);

// Gives the focus to the control when it can take it (shown, enabled,
// focusable, in a shown window); false otherwise.
bool TrySetFocus(QWidget* control);

// Completion of the user's typing from the texts register, for the edit's
// textEdited signal: when the company completes texts and the user has just
// added characters at the end of the text, the first text of the register
// beginning with what was typed is put into the edit with the completed
// part selected, so that the next key either replaces it or keeps typing
// over it. Deleting, typing inside the text, a read-only edit, text put in
// by the program and no company open leave the edit as it is.
void AutoCompleteEditFromTexty(QLineEdit* edit);

// Adds the edit's text to the texts register when the company adds texts
// and the text is not empty and not there yet (Enter in a text edit). True
// when it was added.
bool AddEditTextToTexty(QLineEdit* edit);

}  // namespace pelorn::ledger
