#pragma once

#include "forms-official/data/QTskpVatDate.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace pelorn::forms_official {

// "Rozdíl data DPH a data pro zaúčtování": which difference between a
// document's VAT date and the date of its accounting event to look for.
// "Z&kontrolovat" answers the chosen radio's kind, "&Zavřít", Esc and the
// close box answer vdcNone.
class TfmRCheckDPH : public QDialog {
    Q_OBJECT
public:
    explicit TfmRCheckDPH(QWidget* parent = nullptr);

    QRadioButton* rbDen;  // chosen at first
    QRadioButton* rbMes;
    QRadioButton* rbRok;
    QPushButton* btnOk;
    QPushButton* Button2;

    // The answer of the last showing (TVatDateCheck).
    int CheckKind() const { return m_checkKind; }
    // The kind of the radio that is on; vdcNone when none is.
    int ChosenKind() const;
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int m_checkKind = vdcNone;
};

// The dialog of the check for the whole run of the program: created on its
// first showing and kept, so it offers the last choice again; deleted when
// the application quits.
TfmRCheckDPH* VatCheckDialogForm();

// Installs the dialog as the VAT date check's question (SetVatCheckDialog).
void InstallVatCheckDialog();

}  // namespace pelorn::forms_official
