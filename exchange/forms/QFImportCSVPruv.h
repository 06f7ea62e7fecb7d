#pragma once

#include "exchange/csv/QCsvImportRun.h"
#include "exchange/csv/QCsvSettings.h"
#include "framework/QFAbs.h"
#include "framework/QFAbsPruv.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QCheckBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelorn {
class TFTable;
}
namespace pelorn::data {
class TdmAbs;
}

namespace pelorn::exchange::forms {

// What the calling window passes besides the file and the table.
struct TImportCsvOptions {
    std::vector<dataset::TField*> RequiredFields;
    bool AllowKeepOld = true;
    bool AllowOverwrite = true;
    bool AllowCreateNew = true;
    bool MasterVisible = false;
    QString MasterCaption;
    bool MasterDefault = false;
    QString MasterHint;
};

// The target-field dialog: the table's fields that the import may write.
// A modal dialog of its own (the window base has no modal run).
class TfmCsvExAskUdaj : public QDialog {
    Q_OBJECT
public:
    TfmCsvExAskUdaj(const QString& columnName, dataset::TDataSet& table, dataset::TField* field,
                    QWidget* parent = nullptr);
    QLabel* laInfo;
    QComboBox* cbCil;
    QPushButton* btOk;
    QPushButton* btStorno;
    dataset::TField* SelectedField() const;
};
// True with the chosen field (or none) when closed with "&Ok".
bool AskTargetField(const QString& columnName, dataset::TDataSet& table, dataset::TField*& field);

// The import wizard of a CSV file into the table of an agenda window.
class TfmImportCSVPruv : public shell::TfmAbsPruv {
    Q_OBJECT
public:
    // Module: the data module of the table (its rules post every line).
    TfmImportCSVPruv(const QString& fileName, data::TdmAbs* module, dataset::TDataSet& table, TImportCsvOptions options,
                     QWidget* parent = nullptr);
    ~TfmImportCSVPruv() override;

    // Reads the file (raises the file system's error), the options, and
    // builds the mapping.
    void Setup();
    void BuildMapping();
    void UpdateView();
    void ShowPage() override;
    void ChangeMapping(int index);
    void Navigate(int line);
    QChar SeparatorChar() const;
    QChar DelimiterChar() const;
    void NextPage() override;
    void CancelWizard() override;

    QStringList Lines;
    QStringList Values;
    int CurrentRow = 1;
    std::vector<csv::TImportPair> Pairs;

    QTabWidget* PageControl1;
    QTreeWidget* lbUdaje;
    QPushButton* btFirst;
    QPushButton* btPrior;
    QPushButton* btNext;
    QPushButton* btLast;
    QRadioButton* rbScopeAll;
    QRadioButton* rbScopeFirst;
    QSpinBox* seScopeFirst;
    QCheckBox* ckWithMaster;
    QComboBox* cbSeparator;
    QComboBox* cbDelimiter;
    QRadioButton* rbKVKeepOld;
    QRadioButton* rbKVOverwrite;
    QRadioButton* rbKVCreateNew;
    QPushButton* btFmtExcel;
    QPushButton* btFmtOutlook;
    QProgressBar* pbImport;
    bool Importing = false;
    bool CancelRequested = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CheckChanged(QTreeWidgetItem* item);
    void FillList();
    void ReadOptions();
    void WriteOptions();
    QString m_fileName;
    data::TdmAbs* m_module;  // not owned
    dataset::TDataSet& m_table;
    TImportCsvOptions m_options;
    bool m_filling = false;
};

// The wizard run modally, then the maintenance question after a run.
void RunImportCSVWizard(const QString& fileName, data::TdmAbs* module, dataset::TDataSet& table,
                        const TImportCsvOptions& options, QWidget* parent = nullptr);

}  // namespace pelorn::exchange::forms
