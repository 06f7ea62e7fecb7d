#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace pelorn::invoicing::forms {

// "Zaokrouhlení částky celkem": how the total of an issued invoice is
// rounded (ZaokCelkem): to crowns (0), tens of hellers (-1), hellers (-2)
// or fifty hellers (-5).
class TfmSZaokr : public QDialog {
    Q_OBJECT
public:
    explicit TfmSZaokr(QWidget* parent = nullptr);

    // Selects the button of the value; another value selects none.
    void SetValue(int value);
    // The value of the selected button; -2 (hellers) when none is selected.
    int Value() const;

    QRadioButton* rbZaokr2 = nullptr;   // "haléře"
    QRadioButton* rbZaokr1 = nullptr;   // "desetníky"
    QRadioButton* rbZaokr0 = nullptr;   // "koruny"
    QRadioButton* rbZaokr05 = nullptr;  // "padesátníky"
    QPushButton* btnOK = nullptr;
    QPushButton* btnStorno = nullptr;
};

// Runs the dialog on Current; on OK NewValue is the chosen rounding.
// Returns the modal result (QDialog::Accepted or Rejected).
int ShowRoundingDialog(int current, int& newValue);

}  // namespace pelorn::invoicing::forms
