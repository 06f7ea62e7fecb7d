#pragma once

#include "forms-official/data/QDphKontroly.h"
#include "forms-official/data/QDphPruvodce.h"
#include "forms-official/data/QDphSouhrnne.h"
#include "framework/QFAbsPruv.h"

#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelorn::forms_official {

// "Průvodce zpracováním DPH": one VAT period of the open company from the
// period's choice over the lock of the VAT period, the checks of the
// documents, the VAT records with the return's line sums and the record
// groups, to the return and the EC sales list handed to the forms manager.
// The rules are the data layer's (QDphPruvodce.h and the files it names);
// the window asks, shows and calls.
class TfmDPHPruv : public shell::TfmAbsMdiPruv {
    Q_OBJECT
public:
    explicit TfmDPHPruv(QWidget* parent = nullptr);
    ~TfmDPHPruv() override;

    // The one instance, or null.
    static TfmDPHPruv* Instance();

    void StartWizard() override;
    bool NextPage() override;
    bool PriorPage() override;
    void CloseWizard(bool finished) override;
    void UpdateButtons() override;
    void AfterPageChange() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

    QDate DatumOd() const;
    QDate DatumDo() const;
    // GetFormVersion of the period's start.
    QString Version() const;

    void rbMesicClick(int month);
    void rbCtvrtletiClick(int quarter);
    // Each month and quarter button checked exactly when the period is that
    // whole month or quarter; Next enabled while To >= From.
    void SyncPeriodButtons();

    // The computation of step 3.
    void ComputeVatReturn();
    // "&Vytvořit": the return of versions 13 and 14 goes to the forms
    // manager; false when nothing was handed over.
    bool CreateReturnForm();
    // "&Otevřít": the EC sales list goes to the forms manager.
    bool OpenEcList();
    // "Z&obrazit": the check messages "ChybyDPH.QR2" for the period.
    void btKontrolaReportClick();
    // The selected group previewed or printed (with a template and records).
    void PreviewGroup();
    void PrintGroup();
    // Every group marked for printing that has records.
    void PrintAll(bool preview);
    // The print mark of the selected group turned over.
    void TogglePrintMark();
    // One step back, and the groups' register window on the group.
    void miUpravitSkZazPvClick();

    TSkZazPv* SelectedGroup() const;
    const TVatComputation& Computation() const { return m_computation; }
    bool ErrorsFound = false;
    const TVatCheckResult& CheckResult() const { return m_checkResult; }
    // The EC sales list of the last complete computation (empty otherwise).
    TEcSalesList& EcSalesList() { return *m_ecSalesList; }
    // Where the return's and the list's form data texts go: the forms
    // manager's new form (OpenTskpWithData).
    std::function<void(const QString& data)> OpenFormData;

    QStackedWidget* nbPages;
    QWidget *paObdobi, *paKontroly, *paVypocetDPH, *paPlneni, *paTiskopis;
    QDateEdit *feDatumOd, *feDatumDo;
    QRadioButton* rbMesic[12];
    QRadioButton* rbCtvrtleti[4];
    // The check page: per agenda its caption, counts and tick.
    QLabel* laAgenda[6];
    QLabel* laPocet[6];
    QLabel* laChyby[6];
    QLabel* laVarovani[6];
    QLabel* imAgenda[6];
    QLabel* laVysledek;
    QPushButton* btKontrolaReport;
    QCheckBox* ckSkipChk;
    // The computation page: the agendas and the return with their ticks.
    QLabel* laVypAgenda[7];
    QLabel* imVypAgenda[7];
    QLabel *laInfo1, *laInfo2;
    // Amounts on lines the version does not hold.
    QLabel* laNeznameRadky;
    QProgressBar* ProgressBar1;
    // The records page.
    QTreeWidget* twSkZazPv;
    QRadioButton *rbDatumDPH, *rbDoklad;
    QPushButton *btNahled, *btPrint, *btPrintAll;
    QMenu* pmZazPv;
    // The form page.
    QListWidget* lbVzoryDPH;
    QTableWidget* dbgrSH;
    QCheckBox* ckSetObd;
    QDateEdit *feNoveDatumDPHOd, *feNoveDatumDPHDo;
    QPushButton *btCreateTskpDPH, *Button1;
    QLabel* laNeuplny;

signals:
    // A pass of the generation began (position 0) or wrote a slice.
    void generationProgressed(const QString& agenda, qint64 position, qint64 count);

protected:
    void closeEvent(QCloseEvent* event) override;
    void DoneWizard() override;

private:
    enum class TWork { None, Checking, Generating, Summing, Printing };
    void ShowStepPage();
    bool HandleExistingLock();
    bool LockPeriod();
    void UnlockPeriod();
    void RunChecks();
    void FillGroupTree();
    void FillFormPage();
    void FillEcGrid();
    void SetBold(QLabel* label, bool bold);
    void RunGroupReport(const TSkZazPv& group, bool preview);
    QString FromText() const;
    QString ToText() const;

    TWork m_work = TWork::None;
    bool m_stop = false;
    bool m_syncing = false;
    bool m_locked = false;  // the wizard holds the VAT-period lock
    TVatCheckResult m_checkResult;
    TVatComputation m_computation;
    std::unique_ptr<TEcSalesList> m_ecSalesList = std::make_unique<TEcSalesList>();
};

// "DP&H": brings the wizard to front, or opens it when no window of the
// receivables and payables, bank statements, cash or internal documents
// keeps an unsaved record (that window is brought to front with the
// message). Null when no wizard opened.
TfmDPHPruv* OpenVatReturnWizard();

// The main command "miLDPH" of the wizard.
void RegisterVatReturnWizardCommands();
void UnregisterVatReturnWizardCommands();

}  // namespace pelorn::forms_official
