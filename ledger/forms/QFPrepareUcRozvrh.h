#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TTable;
}

namespace pelorn::ledger {

// Where the account states are prepared from: the company's chart and
// journal, the work database that receives the table, and the company
// settings the preparation reads.
struct TUcRozvrhSource {
    db::Database* Company = nullptr;  // not owned
    db::Database* Work = nullptr;     // not owned
    QString DruhPS;                   // the opening-balance kind
    QDate SledovaneOd, SledovaneDo;   // the monitored period (null: none)
};

// The source of the open company (the ledger data module's database and
// settings, the instance's work database); Company is null when no company
// is open.
TUcRozvrhSource LedgerUcRozvrhSource();

// The dialog "Aktualizace stavu účtů": the period (an empty edit is an open
// bound), the choice "Použít aktuální hodnoty účtového rozvrhu bez
// přepočtu" (offered only without a journal filter and for the monitored
// period), and the computation with its progress. Closing or Storno while
// it runs asks "Probíhá přepočet stavu účtů účetního rozvrhu.\nOpravdu chcete
// výpočet přerušit?"; Yes stops it and the dialog ends cancelled.
class TfmPrepareUcRozvrh : public QDialog {
    Q_OBJECT
public:
    explicit TfmPrepareUcRozvrh(QWidget* parent = nullptr);
    ~TfmPrepareUcRozvrh() override;

    // Mode 1 starts the computation as soon as the dialog shows.
    void Prepare(const TUcRozvrhSource& source, const QDate& datumOd, const QDate& datumDo, int mode,
                 const QString& journalFilter);

    QDate DatumOd() const { return m_datumOd; }
    QDate DatumDo() const { return m_datumDo; }
    // The work table made, empty until a computation ended well.
    const QString& ResultTable() const { return m_resultTable; }
    bool Running() const { return m_running; }

    QLineEdit* edDatumOd;
    QLineEdit* edDatumDo;
    QCheckBox* cbBezPrepoctu;
    QLabel* laAkce;
    QProgressBar* pbPrubeh;
    QPushButton* btOK;
    QPushButton* btStorno;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateShortcut();
    // Reads the dates; false after an error box naming the bad entry.
    bool ReadDates();
    // Runs the preparation; accepts the dialog when it ended well.
    void Compute();
    // While running: asks the stop question; true when the user stops.
    bool AskStop();

    TUcRozvrhSource m_source;
    QString m_journalFilter;
    QDate m_datumOd, m_datumDo;
    QString m_resultTable;
    int m_mode = 0;
    bool m_started = false;
    bool m_running = false;
    bool m_stop = false;
};

// Shows the dialog for the period DatumOd..DatumDo (a null date leaves its
// edit empty) and prepares the account-state table. JournalFilter is a
// filter expression over the journal: only the lines passing it are summed.
// FilterOptions and HeaderText are accepted for the callers' sake and not
// read. The confirmed dates are written back. Result: the open table (the
// caller owns it), or null when cancelled, interrupted or no company is open.
std::unique_ptr<dataset::TTable> ExecutePrepareUcRozvrh(QDate& datumOd, QDate& datumDo, int mode,
                                                        const QString& journalFilter = {}, int filterOptions = 0,
                                                        const QString& headerText = {});
// The same over an explicit source.
std::unique_ptr<dataset::TTable> ExecutePrepareUcRozvrh(const TUcRozvrhSource& source, QDate& datumOd, QDate& datumDo,
                                                        int mode, const QString& journalFilter = {});

}  // namespace pelorn::ledger
