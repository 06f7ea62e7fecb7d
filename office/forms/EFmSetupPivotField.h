#pragma once

#include "office/pivot/QPivotLayout.h"

#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pelorn::office {

// "Vlastnosti" of one pivot field: its sort order, summary kind, top values
// and grouping, enabled by the field's value type and area.
class TfmSetupPivotField : public QDialog {
    Q_OBJECT
public:
    explicit TfmSetupPivotField(TPivotLayoutField& field, QWidget* parent = nullptr);

    // The dialog's controls from the field; renews the field's caption as
    // its base caption with the suffix of its summary in the data area.
    void LoadFromField();
    // The field's settings from the controls.
    void ApplyToField();

    QRadioButton *rbNetridit, *rbVzestupne, *rbSestupne;
    QRadioButton *rbSoucet, *rbPrumer, *rbMaximum, *rbMinimum, *rbPocet;
    QLabel* lbTop;
    QSpinBox* seTop;
    QCheckBox* cbOthers;
    QGroupBox* gbGroup;
    QRadioButton *rbGroupValue, *rbGroupFirstChar;
    // The eight date groupings: day, day of week, week of month, day of
    // year, week of year, month, quarter, year.
    std::vector<QRadioButton*> rbGroupDates;
    QPushButton *btPotvrdit, *btZrusit;

private:
    void EnableControls();
    TPivotLayoutField& m_field;
    QString m_suffix;
};

}  // namespace pelorn::office
