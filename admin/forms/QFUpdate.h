#pragma once

#include "admin/update/QGUpdRun.h"
#include "framework/QFAbsPruv.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::dataset {
class TMemTable;
}

namespace pelorn::admin {

// The update wizard "Aktualizace programu a formulářů": the source and
// options (step 0), the offers of forms, lists and program parts (steps 1
// to 3), the recapitulation and the run (step 4), the finish that installs
// checked program parts and restarts the program (step 5) and the end
// (step 6). One instance at a time (ActiveUpdateWizard). Its options live
// in the parameters object (proxy, interval, language versions) and in
// section "Aktualizace" of the local "Pelorn.cfg" (source, path history,
// year, and the server settings the transport reads).
class TfmAktual : public shell::TfmAbsMdiPruv {
    Q_OBJECT
public:
    TfmAktual(data::TGUpdateTables& tables, TUpdateFolders folders, QWidget* parent = nullptr);
    ~TfmAktual() override;

    // Opens at step 1 with the offers of a search made elsewhere (Found),
    // else at step 0; the search's log and failed files are taken over.
    void StartAtStep(bool found, const QStringList* log, const QStringList* failed);

    void StartWizard() override;
    bool NextPage() override;
    bool PriorPage() override;
    void UpdateButtons() override;
    void AfterPageChange() override;
    void DoneWizard() override;
    // "&Storno" (and Esc): interrupts the run at step 4, else closes.
    void bibStornoClicked();
    void FormKeyDown(QKeyEvent* event) override;
    void InterruptUpdate();
    void ResetSelection();
    void UpdateSizeLabels();
    // The run of the ticked offers; true when program parts wait.
    bool RunSelectedUpdate();
    // Installs the checked program parts and restarts the program.
    void FinishProgramUpdate();
    int CountOpenDataWindows();
    bool CloseDataWindows();
    void MarkAll(dataset::TMemTable& table, bool value);

    TUpdateContext& Context() { return *m_ctx; }
    bool FromFolder() const { return m_fromFolder; }
    const QString& SourcePath() const { return m_sourcePath; }
    // Restarts the program after program parts were installed (tests put
    // their own).
    std::function<void()> OnRestart;

    QStackedWidget* Notebook1;
    QRadioButton* rbAdresar;
    QRadioButton* rbInternet;
    QComboBox* cbPath;
    QPushButton* btProchazet;
    QLineEdit* edRokAkt;
    QPushButton* btnDefGr;
    QCheckBox* chkFormsAll;
    QCheckBox* chkAktJazVer;
    QLineEdit* edInterval;
    QLabel* laDatAkt;
    QCheckBox* chkProxy;
    QLineEdit* edProxyAdr;
    QLineEdit* edProxyPort;
    TFDBGrid* grForms;
    QLabel* laFormSize;
    QPushButton* btnFormOzn;
    QPushButton* btnFormZrus;
    TFDBGrid* grSezn;
    QLabel* laListSize;
    QPushButton* Button1;
    QPushButton* Button2;
    TFDBGrid* grPrgs;
    QLabel* laPrgSize;
    QCheckBox* chkAktualPrgs;
    QPlainTextEdit* meInfo;
    QLabel* laSumCaption;
    QLabel* laSumSize;
    QProgressBar* pgBarMajor;
    QProgressBar* pgBarMinor;

protected:
    void InitAccessEntity() override;

private:
    void BuildPages();
    void LoadUpdateSettings();
    void SaveUpdateSettings();
    void ShowPageByStep();
    void btProchazetClick();
    void btnDefGrClick();
    void SyncLog();

    data::TGUpdateTables& m_tables;
    TUpdateFolders m_folders;
    std::unique_ptr<TUpdateContext> m_ctx;
    bool m_fromFolder = false;
    QString m_sourcePath;
};

// The main window's command "Aktualizace": refused without the right to run
// the update (entity 7070), otherwise ShowUpdateWizard.
void OpenUpdateWizard();
// What the main window prepares at its creation: the form-group selection
// and the tax-calendar file an update left behind.
void PrepareUpdateAtStart();
// The one open wizard, null when none.
TfmAktual* ActiveUpdateWizard();
// Creates the wizard at step 0 and shows it, or shows the open one; true
// when it existed.
bool ShowUpdateWizard();
// A search from the update server without a window; when anything is found
// the user is asked to install it in the wizard. True when found.
bool SilentUpdateSearch();
// The automatic check at start-up (interval, right 7070/101, connection).
void RunStartupUpdateCheck();
// The tax-calendar file left in the program folder by an update, merged
// into the calendar (main-window creation).
bool ImportTaxCalendarAtStart();

}  // namespace pelorn::admin
