/*
 * Fills a field of a data window through the calculator. The entry for the focused control finds
 * the field and the next focus target, then passes the field to the function that runs the
 * calculator, checks permission and stores the result. The value stays in the edited record;
 * nothing here posts it.
 */
#include "framework/QFAbsDbCalc.h"

#include "data/DataModG.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "foundation/FRounding.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsMdiData.h"
#include "framework/QFKalkulacka.h"

namespace pelorn::shell {

using dataset::TDataSetState;
using dataset::TFieldType;

bool EditFieldByCalculator(TfmAbsMdiData* window, dataset::TField* field)
{
    if (!window || !field || !field->DataSet())
        return false;
    double value = 0;
    if (!ShowCalculator(value, FieldAsFloat(field)))
        return false;
    dataset::TDataSet* dataSet = field->DataSet();
    // The editor lock counts only for the main data set, so a field of another data set can still
    // be filled while the editors are locked.
    const bool refused = field->ReadOnly() || !dataSet->CanModify() ||
                         (data::dmG && data::dmG->FieldIsReadOnly(*field)) ||
                         (!window->AreEditorsUnlocked() && dataSet == window->MainDataSet());
    if (refused) {
        MsgBoxInfo(window->windowTitle(), QStringLiteral("Údaj %1 nelze změnit").arg(field->DisplayLabel()));
        return false;
    }
    if (dataSet->State() != TDataSetState::dsEdit && dataSet->State() != TDataSetState::dsInsert)
        dataSet->Edit();
    const bool isFloat = field->DataType() == TFieldType::ftFloat || field->DataType() == TFieldType::ftCurrency;
    // With a format "0.000" the text does not end with ".00", so 1.234 is stored unrounded.
    if (isFloat && field->DisplayFormat().endsWith(QStringLiteral(".00")))
        value = RoundEx(-2, value);
    field->SetAsFloat(value);
    return true;
}

bool OpenCalculatorOnFocusedField(TfmAbsMdiData* window)
{
    dataset::TField* field = window ? window->GetFocusedField() : nullptr;
    if (!field)
        return false;
    // The next control is taken before the modal calculator moves the focus.
    QWidget* next = nullptr;
    dataset::TField* nextField = nullptr;
    window->GetNextFocusTarget(next, nextField);
    if (EditFieldByCalculator(window, field))
        window->FocusControlField(next, nextField);
    // True even after a cancelled or refused entry: the answer tells only that a focused field was
    // found.
    return true;
}

}  // namespace pelorn::shell
