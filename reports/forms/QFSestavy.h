#pragma once

#include "reports/data/QRepFiles.h"
#include "reports/data/QRepManager.h"
#include "framework/QFAbsMdi.h"

#include <QPointer>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The reports manager "Sestavy": the tree of report groups and reports the
// open company's kind of bookkeeping sees (each group's default report in
// bold), and the copies, printer, record selection, period and order a
// report runs with; previewing, printing, copying, renaming, deleting,
// restoring and marking the default report; the printers' margins.
namespace pelorn::reports {

class TReportGroup;
class TReportRec;

class TfmSestavy : public shell::TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmSestavy(QWidget* parent = nullptr);
    ~TfmSestavy() override;

    // Selects and expands the first group node of that name with children
    // (unless the selection lies below it already); false when none.
    bool SelectGroup(const QString& groupName);
    // The tree anew from the named group (the root when not found).
    void RebuildTree(const QString& groupName = {});
    // Selects the report node of the file name; false when none.
    bool SelectReport(const QString& fileName);
    TReportRec* SelectedReport() const;
    TReportGroup* SelectedGroup() const;
    QTreeWidget* Tree() const { return m_tree; }
    QAction* Action(const QString& name) const;
    const TManagerControls& Controls() const { return m_controls; }
    // The checked record choice (skAll ...).
    int CheckedChoice() const;
    void SetCheckedChoice(int kind);

    // The commands (each checks its right again).
    bool PreviewReport();
    bool PrintReport();
    bool CopyReportAsked();
    bool RenameReportAsked();
    bool DeleteReportAsked();
    bool RestoreReportAsked();
    // "Upravit": an envelope's properties first, then the run prepared for
    // design, the template's one-time ".qro" backup, the template editor,
    // and after it the state S→R or K→X when the template changed. True
    // when the template was saved.
    bool EditReportAsked();
    bool ToggleDefault();
    bool SwitchLanguage(const QString& code);
    void TakeMonitoredPeriod();
    // The period edits from [RozsahTisku] of the user's INI (an unset date
    // leaves its edit empty); also when the window is activated and when
    // the company changes, as other windows write the period too.
    void LoadPeriod();
    void UpdateControls();

    // The rights on the reports entity; the logged-on user's by default.
    std::function<bool(int right)> MayDo;
    // Whether a printer is installed; QPrinterInfo by default.
    std::function<bool()> PrinterInstalled;
    // The open company the tree is shown for; the program's by default.
    std::function<TReportCompany()> CompanySource;

    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void PreviewDefaultReport() override;
    void PrintDefaultReport() override;
    bool HasDefaultReport() override;
    void FirmaChanged() override;
    void ReloadContents() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void FormActivate() override;

private:
    void BuildWindow();
    QAction* AddAction(const QString& name, const QString& caption, const QKeySequence& key = {});
    void AddGroupNodes(QTreeWidgetItem* parent, TReportGroup* group, bool withGroupNode);
    void PaintNodes();
    void LeaveReport();
    bool RunSelected(bool preview);
    void LoadPrinterControls();
    void SavePrinterControls();
    void WritePeriod();
    QString ReportPrinter() const;
    // After a command that may have renamed the selected report's file: the
    // node keeps the new name, the tree and controls are refreshed, a
    // failure is shown; true without one.
    bool ReportRenamed(const TReportRec& report, const QString& error);
    // The run request of the controls: the record choice, the printer's
    // margins and placement, the period and the order; PrintsCopies is the
    // printer's "UmiKopie".
    TPrepareRequest RequestFromControls(const QString& printer, bool& printsCopies);
    TReportCompany Company() const;

    QTreeWidget* m_tree = nullptr;
    QLabel* m_description = nullptr;
    QPushButton* m_nahled = nullptr;
    QPushButton* m_tisk = nullptr;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_datumOd = nullptr;
    QLineEdit* m_datumDo = nullptr;
    QPushButton* m_setObdobi = nullptr;
    QSpinBox* m_kopii = nullptr;
    QRadioButton* m_aktualni = nullptr;
    QRadioButton* m_oznacene = nullptr;
    QRadioButton* m_vsechny = nullptr;
    QRadioButton* m_podleFiltru = nullptr;
    QRadioButton* m_vychoziTiskarna = nullptr;
    QRadioButton* m_jinaTiskarna = nullptr;
    QComboBox* m_repTiskarny = nullptr;
    QLabel* m_laOrder = nullptr;
    QComboBox* m_order = nullptr;
    QComboBox* m_tiskarny = nullptr;
    QPushButton* m_vlastnosti = nullptr;
    QSpinBox* m_horni = nullptr;
    QSpinBox* m_spodni = nullptr;
    QSpinBox* m_levy = nullptr;
    QSpinBox* m_pravy = nullptr;
    QCheckBox* m_umiKopie = nullptr;
    QRadioButton* m_vpravoNahoru = nullptr;
    QRadioButton* m_vpravoNaStred = nullptr;
    QRadioButton* m_vlevoDolu = nullptr;
    QMenu* m_popup = nullptr;
    QMenu* m_languages = nullptr;
    std::vector<QAction*> m_actions;
    TManagerControls m_controls;
    QString m_currentFile;  // the description file the controls were set for
    bool m_loadingPrinter = false;
    bool m_updating = false;
};

// The one manager of the program; opens it or brings it forward.
TfmSestavy* OpenReportsManager();
TfmSestavy* ReportsManager();

}  // namespace pelorn::reports
