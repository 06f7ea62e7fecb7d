#pragma once

namespace pelorn::dataset {
class TField;
}

namespace pelorn::shell {

class TfmAbsMdiData;

// The calculator on a numeric field of a data window: the body of the
// window's EditFieldByCalculator. The calculator opens first, started on the
// field's value; a cancelled calculator gives false. Then the field is
// refused with the information box "Údaj %s nelze změnit" (its display
// label) when it or its data set is read-only, when the field descriptions
// mark it read-only, or when the window's editors are locked and the field
// belongs to the window's main data set: false. Otherwise the data set goes
// into edit and the field takes the result, rounded to hundredths when it is
// a float field whose display format ends with ".00"; true.
bool EditFieldByCalculator(TfmAbsMdiData* window, dataset::TField* field);

// The body of a data window's OpenCalculator: false without a focused
// field; otherwise EditFieldByCalculator on it, and when a value was stored
// the focus moves on as after any filled-in value (in a grid it stays on
// the field's column); true.
bool OpenCalculatorOnFocusedField(TfmAbsMdiData* window);

}  // namespace pelorn::shell
