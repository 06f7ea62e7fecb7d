#pragma once

#include "foundation/FFieldsInfo.h"
#include "payroll/data/QMBulk.h"
#include "payroll/forms/EMRegister.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QGridLayout;
class QMenu;
class QStackedWidget;

namespace pelorn {
class TFDBEdit;
}
namespace pelorn::shell {
class TAbsDbTabSet;
}

namespace pelorn::payroll {

// "Personalistika": the employees (MZAMEST) with their personal data and,
// on the three pages of the detail, the employment, the classification and
// further data, and the two addresses; under the list, on the lower tabs,
// the employee's recurring wage components, recurring deductions, tax
// reliefs, leave, children, former surnames, the archives of absences and
// wages and the yearly assessment bases. Guarded by entity 5010.
//
// The rules of the records are the payroll data module's; the window
// proposes the next personal number and the last category entered, asks
// the data module's default providers for the rest, and offers the
// commands over many employees (QMBulk.h).
class TfmMZamest : public TfmMRegisterBase {
    Q_OBJECT
public:
    enum TLowerTab {
        tabSeznam = 0,
        tabOpSloz,
        tabOpSr,
        tabOpNezdC,
        tabDovol,
        tabDeti,
        tabPrijm,
        tabNesch,
        tabArMz,
        tabRocVz,
        kLowerTabCount
    };

    explicit TfmMZamest(QWidget* parent = nullptr);
    ~TfmMZamest() override;

    // --- what the window shows ---------------------------------------------------------------
    // The grid of a lower tab (FDBGrid1 for the list); null for another.
    TFDBGrid* GridOfTab(int tab) const;
    // The table of a lower tab.
    TFTable* TableOfTab(int tab) const;
    // The upper tab bars: the three pages of the employee, the two addresses.
    shell::TAbsDbTabSet* TbSZam() const { return m_tbSZam; }
    shell::TAbsDbTabSet* TSBydl() const { return m_tsBydl; }
    // The page of TbSZam shown now ("paPracPomer", "paZarazeni", "paOstatni").
    QWidget* CurrentPage() const;
    QWidget* CurrentAddressPage() const;
    // The editor of an employee field ("ed" + its name: an edit or a check
    // box); null when there is none.
    QWidget* Editor(const QString& field) const;
    // The "Funkce" commands and the "Tiskopisy" submenu with its two items.
    QAction* Command(const QString& name) const;
    QMenu* miTiskopisy() const { return m_miTiskopisy; }
    // Shows the "Tiskopisy" items whose report files exist (and the
    // submenu when any does).
    void UpdateTiskopisy();

    // The personal number and insurance category entered last in the
    // window, for the whole run.
    static QString& LastZaPrac();
    static QString& LastZaOdvod();
    // The default of a field of a new employee: for Prac, while the last
    // number entered is an integer, the largest integer personal number + 1;
    // for Odvod the last category entered; else the data module's provider.
    QVariant ZamestFieldDefault(dataset::TField* field);
    // The year and date dialogs of the commands (not owned; null: the
    // program's own dialogs).
    void SetBulkAsk(TMBulkAsk* ask) { m_ask = ask; }

    // --- framework ----------------------------------------------------------------------------
    int GetDefaultViewMode() override { return 5; }
    QString GetReportGroup() override { return QStringLiteral("Personalistika"); }
    // A template of an employee is named after the surname.
    QString GetTemplateDefaultName() override;
    bool GetDefaultUseRootColors() const override { return false; }
    shell::TColor GetDefaultColorForm() const override;
    // The three tab bars take the window's colour.
    void SetColorForm(shell::TColor color) override;
    // Shows the lower tab of the field's table and focuses the field's
    // column there.
    void FocusGridField(dataset::TField* field) override;
    void FirmaChanged() override;
    void AdaptToFirma() override;
    void TabSet1Change(int newTab, bool& allowChange) override;
    int GetTabImageIndex(int index) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void DataStateChanged(dataset::TDataSource* source) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;
    dataset::TDataSource* GetActiveDataSource() override;
    bool GetFunctionPanelPos(QPoint& pos) override;
    // The bank account of a recurring deduction is chosen among the
    // partner's accounts; a read-only deduction table opens nothing.
    bool OpenFieldLookup() override;
    // The municipality gives the postcode and the town together; a
    // component type gives the recurring component its code, kind, type and
    // name, an absence of the archive its code, type and name.
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // Shows a page of TbSZam and focuses its first editor.
    void ShowPage(int page);

protected:
    void FormCreate() override;
    void FormDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDetail();
    void BuildGrids();
    void BuildCommands();
    QWidget* AddEditor(QWidget* parent, QGridLayout* layout, int row, int column, const QString& field,
                       const QString& label, bool check = false, const QString& nameField = QString());
    void DetailGridEntered(TFDBGrid* grid);
    void RunBulk(const std::function<TMBulkResult()>& command);
    TMBulkAsk& Ask();
    void PrintTiskopis(const QString& file);

    std::array<TFDBGrid*, kLowerTabCount> m_grids{};
    std::array<TFTable*, kLowerTabCount> m_tables{};
    std::array<TFFieldsInfo, kLowerTabCount> m_infos;
    std::vector<std::unique_ptr<data::TFormNotifyAdapter<shell::TfmAbsDb>>> m_detailNotify;
    shell::TAbsDbTabSet* m_tbSZam = nullptr;
    shell::TAbsDbTabSet* m_tsBydl = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_addresses = nullptr;
    QMenu* m_miTiskopisy = nullptr;
    QAction* m_miTskPrihl = nullptr;
    QAction* m_miTskPZ = nullptr;
    TMBulkAsk* m_ask = nullptr;  // not owned
    bool m_detailSubscribed = false;
};

// The one window of the class while it is open.
extern QPointer<TfmMZamest> fmMZamest;

// The folder of the personnel forms' reports below the reports folder.
QString PersonnelFormsReportDir();

}  // namespace pelorn::payroll
