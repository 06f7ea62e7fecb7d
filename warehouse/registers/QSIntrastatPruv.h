#pragma once

#include "invoicing/data/QSIntrastat.h"
#include "framework/QFAbsPruv.h"

#include <QPointer>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace pelorn::warehouse::registers {

// "Průvodce výkazu Intrastat": the period (page 0), the check of the
// period's records (state 1 before, 2 after the check) and the sheets of
// arrivals and dispatches (state 3). The check and the sheets are the
// data module's (invoicing/data/QSIntrastat.h); the wizard asks for the
// period, shows the counts and the outcome, leaves the check's protocol in
// the work folder, and lists the
// sheets with the values of the one chosen; a sheet opened becomes an
// official form of the company.
class TfmSIntrastatPruv : public shell::TfmAbsMdiPruv {
    Q_OBJECT
public:
    explicit TfmSIntrastatPruv(QWidget* parent = nullptr);
    ~TfmSIntrastatPruv() override;

    void StartWizard() override;
    bool NextPage() override;
    bool PriorPage() override;
    void UpdateButtons() override;
    void AfterPageChange() override;

    // A month button chosen: the whole month in the year of the start date.
    void rbMesicClick(int month);
    // Either date changed: the month buttons follow.
    void DatesChanged();
    // The report of the last check's errors and warnings for the period.
    void btKontrolaReportClick();
    // The chosen sheet opened as a new official form (OpenTskpWithData);
    // nothing without a chosen sheet.
    void btnShowFormClick();

    const invoicing::TIntrastatCheckResult& CheckResult() const { return m_check; }
    const std::vector<invoicing::TIntrastatSheet>& Sheets() const { return m_sheets; }
    bool ErrorsFound = false;

    QStackedWidget* Notebook1;
    QWidget *paObdobi, *paKontroly, *paForms;
    std::vector<QRadioButton*> rbMesic;  // leden .. prosinec
    QButtonGroup* grMesic;
    QDateEdit *feDatumOd, *feDatumDo;
    QLabel *laIntrastat, *laErrIntra, *laWarnIntra, *laCntIntra, *laInfoWasErr;
    QCheckBox* ckSkipChk;
    QPushButton* btKontrolaReport;
    QProgressBar* ProgressBar1;
    QListWidget* lbTiskopisy;
    QTableWidget* tbHodnoty;
    QPushButton* btnShowForm;

private:
    bool RunIntrastatChecks();
    void BuildIntrastatForms();
    void ShowSheetValues();
    void SyncMonthButtons();
    void ShowState();
    bool m_syncGuard = false;
    invoicing::TIntrastatCheckResult m_check;
    std::vector<invoicing::TIntrastatSheet> m_sheets;
};

extern QPointer<TfmSIntrastatPruv> fmSIntrastatPruv;
// Brings the wizard to the front (true) or opens it (false).
bool ShowSIntrastatPruvForm();

}  // namespace pelorn::warehouse::registers
