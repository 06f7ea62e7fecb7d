#pragma once

#include "foundation/FDBTable.h"
#include "framework/QFAbsPruv.h"
#include "payroll/data/QMBatch.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace pelorn::reports {
class TReportRec;
}

namespace pelorn::payroll {

// The payroll batch wizard: page 0 the period and the grouping, page 1 the
// checks of the settings and the run, page 2 the problems of the batch,
// page 3 the batch; Finish writes the documents. The work is done by
// TPayrollBatch; the window only asks and shows. The progress bar is the
// run's progress.
class TfmMPruv : public shell::TfmAbsMdiPruv, public TBatchProgress {
    Q_OBJECT
public:
    TfmMPruv(TBatchKind kind, TdmM& payroll, documents::TdmC& documents, QWidget* parent = nullptr);
    ~TfmMPruv() override;

    void StartWizard() override;
    bool NextPage() override;
    bool PriorPage() override;
    void UpdateButtons() override;
    void CloseWizard(bool finished) override;

    // The period check of page 0 and the settings check of page 1; each
    // shows its label and disables Next when it fails.
    void CheckPeriod();
    void CheckSettings();
    TBatchOptions Options() const;
    TPayrollBatch& Batch() { return m_batch; }
    const TBatchRun& LastRun() const { return m_run; }

    void btPreviewUOClick();
    void btParClick();
    void btReportChybClick();
    // "Opis dokladů" of the batch grid's popup: the batch as a report made
    // from the grid's columns.
    void miOpisClick();

    // TBatchProgress
    void Start(int total) override;
    void Step(int position) override;
    void Finish() override;

    QStackedWidget* Notebook1;
    QLineEdit *feMesic, *feRok;
    QCheckBox *fchkStred, *fchkVykony, *fchkZakaz;
    QCheckBox* fchkSumMzHot = nullptr;  // the transfer's own option
    QLabel *laChyba, *laChybaDR, *laChyby;
    QProgressBar* pbZpracovani;
    QPushButton *btPreviewUO, *btPar, *btReportChyb;
    QTableWidget* FDBGrid1;
    QTableWidget* grChyby;
    // The batch table of the run, for the report of "Opis dokladů".
    TFTable taDavka;

protected:
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void InitAccessEntity() override;

private:
    void ShowPage();
    void FillGrid(QTableWidget* grid, const QString& table, const QStringList& columns, const QStringList& labels);
    bool m_built = false;
    documents::TdmC& m_documents;
    TPayrollBatch m_batch;
    TBatchRun m_run;
    QStringList m_columns;
    std::unique_ptr<reports::TReportRec> m_report;  // outlives its preview
};

class TfmMPrenosPZ : public TfmMPruv {
    Q_OBJECT
public:
    TfmMPrenosPZ(TdmM& payroll, documents::TdmC& documents, QWidget* parent = nullptr);
};

class TfmMZauctovani : public TfmMPruv {
    Q_OBJECT
public:
    TfmMZauctovani(TdmM& payroll, documents::TdmC& documents, QWidget* parent = nullptr);
};

extern QPointer<TfmMPrenosPZ> fmMPrenosPZ;
extern QPointer<TfmMZauctovani> fmMZauctovani;

// Opens the wizard or brings its window to the front.
bool ShowMPrenosPZForm();
bool ShowMZauctovaniForm();
// The main-window commands "miMZauctovani" and "miMPrenosPZ".
void RegisterPayrollBatchCommands();
void UnregisterPayrollBatchCommands();

}  // namespace pelorn::payroll
