#pragma once

#include <QDialog>

class QLineEdit;

namespace pelorn::invoicing::forms {

// The two VAT-table dialogs, one panel each, opened with OK focused.
// "Úprava tabulky DPH" (paPFDPH): the VAT of an invoice at the basic and the
// reduced rate as the items compute it (read-only) beside the amounts
// actually stated on the invoice, which the user overwrites. "Tabulka DPH
// pro zálohy" (paVFZalohy): the bases and VAT of an advance per rate and
// its amount without VAT, with their total and the advance amount of the
// document beside it.
class TfmSUpravaDPH : public QDialog {
    Q_OBJECT
public:
    explicit TfmSUpravaDPH(QWidget* parent = nullptr);

    QWidget* paPFDPH = nullptr;
    QWidget* paVFZalohy = nullptr;
    // The advance's edits, its total (read-only) and the document's advance.
    QLineEdit *ZaklZ = nullptr, *DPHz = nullptr, *ZaklS = nullptr, *DPHs = nullptr, *BezDane = nullptr;
    QLineEdit *celkem = nullptr, *Zaloha = nullptr;
    // The total of the five advance edits (an edit that is no number counts 0).
    void ZaklZExit();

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

// The VAT table of an advance: the five values start as given, the
// advance amount of the document beside them; they are read back whatever
// the result (an amount that is no number keeps the given value); true on OK.
bool EditAdvanceVatTable(double& zaklZ, double& zaklS, double& dphZ, double& dphS, double& bezDane, double zaloha);

}  // namespace pelorn::invoicing::forms
