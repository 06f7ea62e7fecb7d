#pragma once

#include <QDialog>

class QLineEdit;

namespace pelorn::invoicing::forms {

// "Úprava tabulky DPH": the VAT of an invoice at the basic and the reduced
// rate as the items compute it (read-only) beside the amounts actually
// stated on the invoice, which the user overwrites. Opens with OK focused.
class TfmSUpravaDPH : public QDialog {
    Q_OBJECT
public:
    explicit TfmSUpravaDPH(QWidget* parent = nullptr);

    QLineEdit* feZakladniOld = nullptr;
    QLineEdit* feSnizenaOld = nullptr;
    QLineEdit* feZakladni = nullptr;
    QLineEdit* feSnizena = nullptr;
    class QPushButton* Button1 = nullptr;  // OK
    class QPushButton* Button2 = nullptr;  // Cancel
};

// The amounts in the dialog's format: two decimals, thousands separated.
QString FormatVatAmount(double value);
// The typed amount (Czech or plain decimal mark, spaces allowed); false
// when it is no number.
bool ParseVatAmount(const QString& text, double& value);

// The correction of the VAT table: computed = VAT - correction, shown
// beside the current VAT for each rate. The two actual amounts are read
// back whatever the result (an amount that is no number keeps the current
// VAT); true on OK.
bool EditVatCorrection(double vatZ, double vatS, double correctionZ, double correctionS, double& actualZ,
                       double& actualS);

}  // namespace pelorn::invoicing::forms
