#pragma once

#include <QVariant>

namespace pelorn::dataset {
class TField;
}

// The mass change of an agenda window: one field of the focused grid takes
// a new value, or is changed by an operator, in the marked records or, when
// none are marked, in every record the grid shows.

namespace pelorn::shell {

class TfmAbsDb;

// Operators of the value dialog.
enum TChangeOperator : int { coSet = 0, coAdd = 1, coSubtract = 2, coMultiply = 3, coDivide = 4 };

// Field := Field (Operator) Value for operators 1 to 4: a string field
// appends the value's text ("+" only); an integer field computes in whole
// numbers, "/" rounding the quotient to the nearest integer with halves to
// even; a float field computes in doubles. An empty value counts as 0. A
// division by zero, or an operator the field type does not offer, raises
// EDatabaseError and leaves the field as it was.
void ApplyChangeOperator(int op, dataset::TField& field, const QVariant& value);

// "Změna hodnoty údaje" of the window's local menu, on the field of the
// focused grid: the two questions, the key refusal, the value dialog, then
// every marked record (or every record) changed and posted. The window's
// edit right is checked first, and every changed record is stamped with the
// user and the time like any other post. A record that cannot be stored
// stops the change there with an error box; the records before it keep
// their new value. Answers the number of records changed, -1 when nothing
// was started.
int ChangeFieldGlobally(TfmAbsDb* window);

// The field is part of the field list of a unique index of its table.
bool IsUniqueKeyField(const dataset::TField& field);

}  // namespace pelorn::shell
