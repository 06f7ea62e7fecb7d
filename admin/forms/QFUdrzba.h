#pragma once

#include "admin/data/QGUdrzbaItem.h"
#include "framework/QFAbs.h"

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pelorn::admin {

// The options window "Údržba dat": what to maintain (the program data and
// any companies), how, and which modules. OK builds the run's options and
// hands the ticked items to RunMaintenance. Settings in the user's INI,
// section "Udrzba".
class TfmUdrzba : public shell::TfmAbs {
    Q_OBJECT
public:
    // The program-data item and one item per company of this station (sorted).
    explicit TfmUdrzba(QWidget* parent = nullptr);
    // The given items (the first one the program data); OpenFirmaId is the
    // open company's (-1: none).
    TfmUdrzba(std::vector<std::unique_ptr<TUdrzbaItem>> items, int openFirmaId, QWidget* parent = nullptr);
    ~TfmUdrzba() override;

    // Shows the window modally; true when it ended with OK.
    bool ShowModal();
    // OK: the run of the ticked items (RunMaintenance unless set otherwise).
    using TRunEvent = std::function<void(TUdrzbaItems& items, const TUdrzbaOptions& options)>;
    TRunEvent OnRun;

    // The options the window's boxes give.
    TUdrzbaOptions Options() const;
    void Accept();

    QTabWidget* pcObsah;
    QListWidget* cklbObsah;
    QCheckBox* fckVsechnyFirmy;
    QCheckBox* fckRepairRemoveOrphans;
    QCheckBox* fckRepairPackTables;
    QRadioButton* rbRepairCorrupted;
    QRadioButton* rbRepairAllTables;
    QCheckBox* fckVypoctyKontrolaZaznamu;
    QCheckBox* fckVypoctyZnovuZauctovat;
    QCheckBox* fckLogOnlyErrors;
    QCheckBox* fckModulyL;
    QCheckBox* fckModulyC;
    QCheckBox* fckModulyS;
    QCheckBox* fckModulyM;
    QCheckBox* fckModulyJ;
    QCheckBox* fckModulyK;
    QPushButton* btCheckAllModules;
    QLabel* laInfoDilciUdrzba;
    QPushButton* btOK;
    QPushButton* btCancel;

    TUdrzbaItem* RowItem(int row) const { return m_items.at(std::size_t(row)).get(); }

protected:
    QString GetIniSection() override { return QStringLiteral("Udrzba"); }
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

private:
    void Build();
    void FillList();
    void cklbObsahClickCheck();
    void fckVsechnyFirmyClick();
    void fckModulyClick();
    void UpdateOK();
    std::vector<QCheckBox*> ModuleBoxes() const;

    std::vector<std::unique_ptr<TUdrzbaItem>> m_items;
    std::vector<bool> m_savedStates;  // company rows before "všechny firmy" was ticked
    int m_openFirmaId = -1;
    bool m_inAllClick = false;
    bool m_ckDataPrg = true;
    bool m_accepted = false;
};

}  // namespace pelorn::admin
