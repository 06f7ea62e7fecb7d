#pragma once

#include "invoicing/data/QSEShop.h"
#include "framework/QFAbs.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace pelorn::invoicing::forms {

// "Přenosy dat elektronického obchodu Marvix": sends the catalogue and the
// order updates to the shop or receives its orders and customers, step by
// step through the exchange folder and the exchange program of the
// settings (eshop::RunShopStep). The dialog stays responsive while the
// program runs; "Zastavit" ends it, and closing is refused meanwhile. Each
// step's outcome is written into the dialog's list; a failed step stops
// the run and stores nothing. The settings are read from the company's shop
// settings file when the dialog is made and written when it closes.
class TfmEPrenos : public shell::TfmAbs {
    Q_OBJECT
public:
    TfmEPrenos(bool send, const QString& settingsFile, QWidget* parent = nullptr);
    ~TfmEPrenos() override;

    bool Send() const { return m_send; }
    bool Busy() const { return m_busy; }
    // The dialog's settings as its controls hold them.
    eshop::TShopDialogSettings Settings() const;
    // The run of the OK button; false when a step failed (the list says why).
    bool RunExchange();
    // Asks the running program to end.
    void StopExchange() { m_stop = true; }
    // Shown modally until closed.
    void ShowModal();

    QTabWidget* tsMain = nullptr;
    QCheckBox* cbAktualizaceObj = nullptr;  // send
    QCheckBox* cbZakazniciOdesl = nullptr;  // send
    QCheckBox* cbKatalog = nullptr;         // send
    QCheckBox* cbObjednavky = nullptr;      // receive
    QCheckBox* cbZakaznici = nullptr;       // receive
    QLineEdit* edCesta = nullptr;
    QToolButton* btCesta = nullptr;
    QLineEdit* edProdejna = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btZastavit = nullptr;
    QPushButton* btZavrit = nullptr;
    QProgressBar* pbZaznamy = nullptr;
    QProgressBar* pbKroky = nullptr;
    QPlainTextEdit* meVysledky = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetBusy(bool busy);
    void ChooseFolder();

    bool m_send;
    QString m_settingsFile;
    eshop::TShopDialogSettings m_settings;
    bool m_busy = false;
    bool m_stop = false;
};

// Opens the dialog for sending (true) or receiving (false) with the open
// company's settings; true.
bool ShowEPrenosDialog(bool send);

void RegisterEPrenosDialog();
void UnregisterEPrenosDialog();

}  // namespace pelorn::invoicing::forms
