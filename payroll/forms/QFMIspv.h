#pragma once

#include "framework/QFAbsPruv.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace pelorn {
class TFDBGrid;
}
namespace pelorn::dataset {
class TDataSource;
class TMemTable;
}  // namespace pelorn::dataset

namespace pelorn::payroll {

// "Zpracování dat pro statistické šetření struktury mezd": the wizard of
// the quarterly earnings survey. Pages: the introduction with the survey's
// web link, the period (year and quarter), the employer's codes and local
// unit, the average numbers of employees, the employees gathered from the
// wages (their codes and texts edited in the grid), and the export of the
// XML file. The employees' codes are kept in the payroll's folder when the
// window closes. Access entity 5060. One window at most.
class TfmMStat : public shell::TfmAbsMdiPruv {
    Q_OBJECT
public:
    explicit TfmMStat(QWidget* parent = nullptr);
    ~TfmMStat() override;

    void InitAccessEntity() override;
    void StartWizard() override;
    bool NextPage() override;
    void UpdateButtons() override;
    void SetNextCaption(bool isLast) override;
    void ShowCurrentPage() override;
    void DoneWizard() override;
    // The period, the local unit, the average counts, the path and the
    // employer's four codes, per company (section + "_" + its designation).
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // "Exportovat": the XML written into the path of the edit.
    bool ExportovatClick();
    bool eventFilter(QObject* watched, QEvent* event) override;

    dataset::TMemTable& mtPrac() { return *m_prac; }
    dataset::TMemTable& mtFirma() { return *m_firma; }
    dataset::TMemTable& CodeList(int index) { return *m_lists[size_t(index)]; }

    QStackedWidget* Pages = nullptr;
    QLabel* laWWW = nullptr;
    QLabel* laHint = nullptr;
    QSpinBox* seRok = nullptr;
    QComboBox* cbCtvrtleti = nullptr;
    QLineEdit* edIdLokJ = nullptr;
    QComboBox* cbNUTS4 = nullptr;
    QComboBox* cbOKEC = nullptr;
    QComboBox* cbFINKONT = nullptr;
    QComboBox* cbKSMLOUVA = nullptr;
    QPushButton* btPar = nullptr;
    QLineEdit* fePPZamF = nullptr;
    QLineEdit* fePPZamFP = nullptr;
    TFDBGrid* grZamestnanci = nullptr;
    QLineEdit* edPath = nullptr;
    QPushButton* btExportovat = nullptr;

private:
    void LoadCodeLists();
    static void FillCombo(QComboBox* combo, dataset::TMemTable& list, const QString& code);
    QString SettingsSection();
    QComboBox* CodeCombo(int index) const;
    QString m_codes[4];  // the employer's codes as read, until the lists are loaded
    std::unique_ptr<dataset::TMemTable> m_prac, m_firma, m_ext;
    std::vector<std::unique_ptr<dataset::TMemTable>> m_lists;
    std::unique_ptr<dataset::TDataSource> m_ds;
};

// Opens the wizard or brings it to the front; true when it existed.
// Nothing without the payroll data module and an open company.
bool ShowMStatForm();

}  // namespace pelorn::payroll
