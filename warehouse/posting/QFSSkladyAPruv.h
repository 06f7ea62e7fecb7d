#pragma once

#include "framework/QFAbsPruv.h"
#include "warehouse/commands/QSStockPostingA.h"

#include <QPointer>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;

namespace pelorn::warehouse {

// "Průvodce zaúčtováním skladu metodou A": the period, the check of its
// movements, the posting parameters and the posting run with its report.
// The work is done by TStockPostingA; the window only asks and shows.
class TfmSSkladyAPruv : public shell::TfmAbsMdiPruv {
    Q_OBJECT
public:
    TfmSSkladyAPruv(invoicing::TdmS& warehouse, documents::TdmC& documents, QWidget* parent = nullptr);
    ~TfmSSkladyAPruv() override;

    // The one instance, or null.
    static TfmSSkladyAPruv* Instance();

    void StartWizard() override;
    bool NextPage() override;
    bool PriorPage() override;
    void UpdateButtons() override;
    void AfterPageChange() override;

    // The month buttons follow the period (each checked exactly when the
    // period is that whole month).
    void SyncMonthButtons();
    void rbMesicClick(int month);
    void ckPoDokladechClick();

    // The check of the movements; true when Next may go on.
    bool RunMovementChecks();
    // The posting run (state 4); true when it succeeded.
    bool RunPosting();
    // The check's messages as text lines.
    QString CheckReportText() const;
    // The reports of the two buttons, previewed for the period: the check's
    // errors and warnings, and the posting of the period (by warehouses when
    // they are posted separately).
    void btKontrolaReportClick();
    void btnShowUctClick();
    QString PostingReportTemplate() const;

    bool ErrorsFound = false;
    const TStockPostingAResult& LastResult() const { return m_result; }

    QStackedWidget* nbPages;
    QWidget *paObdobi, *paKontroly, *paForms, *paDokonceni;
    QRadioButton* rbMesic[12];
    QDateEdit *feDatumOd, *feDatumDo, *feDatumOldOd, *feDatumOldDo;
    QLabel *laPohyby, *laErrZauct, *laWarnZauct, *laCntZauct, *imZauct, *laInfoWasErr;
    QCheckBox* ckSkipChk;
    QPushButton* btKontrolaReport;
    QCheckBox *ckPoDokladech, *ckPoSkladech, *ckUzavrit;
    QLineEdit *edRadaObdobi, *edRadaDoklady;
    QDateEdit* edUzavritDo;
    QPushButton* btnShowUct;
    QTextEdit* reinfo;
    QProgressBar *ProgressBar1, *ProgressBar2;

protected:
    void FormDestroy() override;

private:
    void AddInfo(const QString& text, bool bold = false, bool red = false);
    TStockPostingAOptions Options() const;
    void ShowCurrentStatePage();

    TStockPostingA m_posting;
    TStockPostingACheck m_check;
    TStockPostingAResult m_result;
    bool m_syncing = false;
};

// Opens the wizard or brings its window to the front.
TfmSSkladyAPruv* ShowSSkladyAPruvForm(invoicing::TdmS& warehouse, documents::TdmC& documents,
                                      QWidget* parent = nullptr);

}  // namespace pelorn::warehouse
