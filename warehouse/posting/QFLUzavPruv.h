#pragma once

#include <QDialog>

#include <functional>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;

namespace pelorn::db {
class Database;
}
namespace pelorn::documents {
class TdmC;
}

namespace pelorn::warehouse {

class TdmSSklad;

// "Průvodce datovou uzávěrkou": the closing date, the internal-document
// series of the ledger's opening documents and, for a company keeping
// stock, the receipt series and the opening movement type of the stock's
// opening receipt. "Provést" checks the warehouse inputs, asks, and runs
// the whole year-end closing (the ledger's and the warehouse's part in one
// unit of work) through TdmC::YearEndClosing; the window only asks and
// shows what the closing answers.
class TfmLUzavPruv : public QDialog {
    Q_OBJECT
public:
    // Sklad and Work may be null: the closing then has no warehouse part.
    TfmLUzavPruv(documents::TdmC& documents, TdmSSklad* sklad, db::Database* work, QWidget* parent = nullptr);

    QDateEdit* feDatum;
    QLineEdit* edRadaID;
    QGroupBox* gbSklad;
    QLineEdit* edRadaPrijemek;
    QLineEdit* edTypPohybu;
    QLabel* laStav;
    // The closing's steps while it runs.
    QProgressBar* pbPrubeh;
    QPushButton* btProvest;
    QPushButton* btStorno;

    // True when the warehouse part is offered (the company has stock tables).
    bool WarehouseShown() const { return m_warehouse; }
    // Checks, asks and runs the closing; true when it was done (the dialog
    // then closes), false after a refusal or an error shown in a box.
    bool btProvestClick();

private:
    documents::TdmC& m_documents;
    TdmSSklad* m_sklad;
    db::Database* m_work;
    bool m_warehouse = false;
};

// What the wizard runs at the end of a closing that was done: the data
// maintenance with re-posting over the company (installed by the program's
// start-up; none: nothing more runs).
void SetYearEndMaintenance(std::function<void()> maintenance);

// Shows the wizard modally for the open company (with its warehouse part
// when the warehouse data module is open).
void ShowLUzavPruvForm(documents::TdmC& documents, TdmSSklad* sklad, db::Database* work);

}  // namespace pelorn::warehouse
