#pragma once

#include "exchange/csv/QCsvExport.h"
#include "framework/QFAbsPruv.h"

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pelorn::exchange::forms {

// One field of the table in the export's list.
struct TCSVUdajInfo {
    dataset::TField* Field = nullptr;  // not owned
    bool Normal = true;
    bool ReadOnly = false;
    bool Checked = true;
    bool IsCalculated() const;
    bool IsNormal() const { return Normal && !IsCalculated(); }
    bool IsSystem() const { return !Normal && !IsCalculated(); }
    QString GetCaption() const;
};

struct TExportCsvOptions {
    bool MasterVisible = false;
    QString MasterCaption;
    bool MasterDefault = false;
    QString MasterHint;
    // Whether a field starts ticked without a stored choice (the calling
    // window's grid shows it); all fields when not set.
    std::function<bool(dataset::TField*)> ShownInGrid;
    // The folder of the main window's import/export files.
    QString ImportExportDir;
    // Asks for the file (the save dialog unless set); empty: cancelled.
    std::function<QString(const QString& proposed)> AskFileName;
};

// The export wizard of the records of an agenda window's table.
class TfmExportCSVPruv : public shell::TfmAbsPruv {
    Q_OBJECT
public:
    TfmExportCSVPruv(dataset::TDataSet& table, TExportCsvOptions options, QWidget* parent = nullptr);
    ~TfmExportCSVPruv() override;

    void Setup();
    void FillFieldList();
    void UpdateButtons();
    void ToggleAll();
    // Moves the list item From to the position of To.
    void MoveItem(int from, int to);
    std::vector<dataset::TField*> GetExportFields() const;
    void NextPage() override;
    void CancelWizard() override;

    QString FileName;
    std::vector<TCSVUdajInfo> Infos;
    QTabWidget* PageControl1;
    QListWidget* lbUdaje;
    QLabel* laZobrazit;
    QCheckBox* ckShowVypoctene;
    QCheckBox* ckShowSystemove;
    QPushButton* btOznacitVse;
    QComboBox* cbSeparator;
    QComboBox* cbDelimiter;
    QComboBox* cbKodovani;
    QRadioButton* rbDelimNone;
    QRadioButton* rbDelimOnText;
    QRadioButton* rbDelimAll;
    QRadioButton* rbOznacene;
    QRadioButton* rbPodleFiltru;
    QRadioButton* rbVsechny;
    QCheckBox* ckDisconnectMaster;
    QPushButton* btFmtExcel;
    QPushButton* btFmtOutlook;
    QProgressBar* pbExport;
    bool Exporting = false;
    bool CancelRequested = false;

private:
    void StoreCheckStates();
    void WriteOptions();
    dataset::TDataSet& m_table;
    TExportCsvOptions m_options;
    bool m_filling = false;
};

void RunExportCSVWizard(dataset::TDataSet& table, const TExportCsvOptions& options, QWidget* parent = nullptr);

}  // namespace pelorn::exchange::forms
