#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace pelorn::warehouse::forms {

// "Vytvoření inventury": the series, the date and the warehouse (or all of
// them, optionally one document per warehouse) of a stock inventory, made
// by the warehouse module when the entries hold.
class TfmSInvAsk : public QDialog {
    Q_OBJECT
public:
    explicit TfmSInvAsk(QWidget* parent = nullptr);

    // The entry errors in their order, each with the control it concerns.
    QStringList Errors(QList<QWidget*>* controls = nullptr) const;
    // "&OK": the errors listed (the chosen one's control focused), or the
    // inventory made and its outcome told.
    void Confirm();
    // "&Storno".
    void Cancel();
    // F12 or Ctrl+Up: the series or the warehouse from their lists.
    void PickSeries();
    void PickWarehouse();
    void ApplyWarehouseChoice();

    QLineEdit* feDoklRada = nullptr;
    QDateEdit* feDatumInv = nullptr;
    QRadioButton* rbSelSklad = nullptr;
    QRadioButton* rbAllSklad = nullptr;
    QLabel* laSklad = nullptr;
    QLineEdit* feSklad = nullptr;
    QCheckBox* chkDivSkl = nullptr;
    QProgressBar* pbSklady = nullptr;
    QProgressBar* pbPolozky = nullptr;
    QPushButton* Button2 = nullptr;  // OK
    QPushButton* Button1 = nullptr;  // Storno

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the dialog modally.
void ShowInventoryDialog();

}  // namespace pelorn::warehouse::forms
