#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

#include <functional>

class QLabel;

namespace pelorn::ledger {

// The kinds register ("Druhy", LDRUHY): the kinds of posting, or of receipts
// and expenditure, with their accounts, VAT type, column of the cash journal,
// turnover and budget. The status bar shows the sums of the turnovers and
// budgets of all kinds, refreshed after every stored or deleted kind.
class TfmLDruhy : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLDruhy(QWidget* parent = nullptr);
    ~TfmLDruhy() override;

    // Refreshes the totals shown in the status bar (TdmL::DruhyTotalsText).
    void UpdateTotalsStatus();
    QLabel* laTotals() const { return m_totals; }

    void DataStateChanged(dataset::TDataSource* source) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void FirmaChanged() override;

    // The monitored-period dialog, installed by the documents module (this
    // window offers it from its functions menu and on a double click on its
    // totals); empty while no module installed it.
    static std::function<void()> ShowSledovaneObdobiDialogHook;
    // The command of the functions menu; true when the dialog was shown.
    bool ShowSledovaneObdobi();

protected:
    void FormCreate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_totals;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLDruhy> fmLDruhy;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLDruhyForm();

}  // namespace pelorn::ledger
