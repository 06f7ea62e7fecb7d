#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>

class QComboBox;
class QLabel;
class QPushButton;

namespace pelorn {
class TFCheckBox;
class TFEdit;
}  // namespace pelorn
namespace pelorn::dataset {
class TField;
}

namespace pelorn::shell {

// The operators of a field change, by index.
enum class TChangeOperation { Assign = 0, Add = 1, Subtract = 2, Multiply = 3, Divide = 4 };

// "Zadání hodnoty údaje pro změnu": the new value of one field and the
// operator the caller applies to the field of every selected record. The
// operators depend on the field's type: Boolean, date and other fields only
// "="; text "=" and "+"; numbers "=", "+", "-", "*", "/".
class TfmZadaniHodnoty : public QDialog {
    Q_OBJECT
public:
    explicit TfmZadaniHodnoty(QWidget* parent = nullptr);
    // Lays the dialog out for the field and presets its current value.
    void Setup(const dataset::TField& field);
    // The entered value by the field's type; an invalid QVariant when the
    // text is no value of that type.
    QVariant EnteredValue() const;
    int Operation() const;

    QLabel* laUdajName;
    QComboBox* cmbOperace;
    TFEdit* edText;
    TFCheckBox* chkHodnota;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void btnOKClick();

    enum class TKind { Boolean, Text, Date, Float, Integer, Other };
    TKind m_kind = TKind::Other;
};

// Asks for the new value of Field. Answers the modal result (IDOK or
// IDCANCEL); on OK Value and Operation (0 "=", 1 "+", 2 "-", 3 "*", 4 "/"),
// otherwise Operation 0 and Value empty. A division by zero and a text that
// is no value of the field's type are refused in the dialog with a message.
int AskFieldChangeValue(QWidget* owner, const dataset::TField& field, QVariant& value, int& operation);

}  // namespace pelorn::shell
