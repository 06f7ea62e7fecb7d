#pragma once

#include "foundation/FFieldsInfo.h"
#include "framework/QFAbsDb.h"

#include <QDate>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;

namespace pelorn {
class TFDBEdit;
class TFDBGrid;
}  // namespace pelorn
namespace pelorn::data {
template <class TForm>
class TFormNotifyAdapter;
}
namespace pelorn::shell {
class TAbsDbTabSet;
}

namespace pelorn::payroll {

// "Měsíční mzdy": the monthly wages (MMZDY) with the wage's detail panel
// above the list; under the list the lower tabs choose the list or one of
// the eight detail tables of the current wage (piece work, supplements,
// compensations, components, tax reliefs, deductions, absences with their
// own list and detail, other benefits); the tabs of the detail panel choose
// the recapitulation, the insurance, the unpaid leave and the tax. The
// local menu creates the wages of a period, attaches a wage to the main
// wage of a concurrent employment and cancels it, locks and unlocks a wage
// and prints the official forms whose report files exist.
//
// The window shows and edits the datasets of the payroll data module
// (TdmM) and decides nothing: the rules, totals and refusals are the
// module's.
class TfmMMzdy : public shell::TfmAbsDb {
    Q_OBJECT
public:
    // The lower tabs, in their order.
    enum TTab { tabSeznam = 0, tabVykaz, tabPripl, tabNahr, tabSlozky, tabNezdC, tabSrazky, tabNeodpr, tabDavky };
    static constexpr int kTabCount = 9;

    explicit TfmMMzdy(QWidget* parent = nullptr);
    ~TfmMMzdy() override;

    void InitAccessEntity() override;
    QString GetReportGroup() override { return QStringLiteral("MesMzdyZakladni"); }
    // A template of a wage is named after its employee.
    QString GetTemplateDefaultName() override;

    // --- what the window shows -----------------------------------------------------------
    // The grid of a lower tab (FDBGrid1 for the list); null for another tab.
    TFDBGrid* GridOfTab(int tab) const;
    // The tabs of the wage panel ("&Rekapitulace", "&Pojistné",
    // "Neplacen&é volno", "&Daň") and of the absence page ("S&eznam",
    // "Deta&il").
    shell::TAbsDbTabSet* TbSSloz() const { return m_tbSSloz; }
    shell::TAbsDbTabSet* tsNeodpr() const { return m_tsNeodpr; }
    // "paRekapitulace", "paPojistne", "paNV", "paDan", the absence page
    // "paNeodpr" and its detail "sbNeodpr"; null for another name.
    QWidget* Panel(const QString& name) const;
    // The panel of the wage panel's tabs shown now.
    QWidget* CurrentPanel() const;
    // The editor of a wage field ("ed" + its name), of the unpaid leave's
    // own editors ("edNV" + the name) and of an absence field ("edN" + its
    // name); null when there is none.
    TFDBEdit* Editor(const QString& name) const;
    // The label "Hrubé mzdy ze souběhů".
    QLabel* laPPSHrubaMzda() const { return m_laPPSHrubaMzda; }
    // An item of the local menu by its name ("Vytvoitvechnymzdy1",
    // "miMSouhPP", "miMSouhPPOd", "muMPPSFindMz", "muMPPSZrus",
    // "miMZamknout", "miMOdemnkout", "miTiskopisy", "miTiskopisyOd",
    // "miTskpELDP", "miTskpPOP", "miTskpVD"); null for another name.
    QAction* MenuItem(const QString& name) const;
    // Shows and enables the items for the current wage, as every popup of
    // the local menu does.
    void UpdateMenuItems();
    // The date a new piece-work row proposes.
    QDate LastVyDatum() const { return m_lastVyDatum; }

    // --- the commands ---------------------------------------------------------------------
    // "Vytvořit mzdy pracovníků": refused (error box) without employees or
    // with an unsaved payroll record; asks; then the period's creation
    // (SetPeriodCreation) runs and its count is told. True when it ran.
    bool CreateWagesOfEmployees();
    // What asks for the period and creates its wages: true unless
    // cancelled, with the period and the number of wages made.
    using TPeriodCreation = std::function<bool(int& rok, int& mesic, int& count)>;
    static void SetPeriodCreation(TPeriodCreation creation);
    // "&Souběh pracovních poměrů": the current wage becomes a secondary
    // wage of the main wage picked in "Vyberte mzdu"; true when linked.
    bool AttachToMainWage();
    // "&Najít mzdu odvádějící daň z této mzdy".
    void FindMainWage();
    // "&Zrušit souběh"; true when a link was removed.
    bool CancelSoubeh();
    // "Z&amknout" (Lock) and "&Odemknout"; true when stored.
    bool SetCurrentWageLock(bool lock);
    // The tax editors are editable only for a wage that is no secondary
    // wage of a concurrent employment.
    void UpdateTaxEditors();
    // The progress bar of the status bar, for the creation of a wage from
    // its employee.
    void ShowProgress(int maximum);
    void StepProgress();
    void HideProgress();

    // --- framework ---------------------------------------------------------------------------
    void TabSet1Change(int newTab, bool& allowChange) override;
    int GetTabImageIndex(int index) override;
    void DataStateChanged(dataset::TDataSource* source) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void LockDetailEditors() override;
    // While the deductions are read-only the navigator refuses with a note.
    bool OpenFieldLookup() override;
    // The wage's year and month are picked in the planning calendar, by
    // both of them.
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;
    dataset::TDataSource* GetActiveDataSource() override;
    bool GetFunctionPanelPos(QPoint& pos) override;
    bool GetDefaultUseRootColors() const override { return false; }
    shell::TColor GetDefaultColorForm() const override;
    // The three tab bars take the window's colour.
    void SetColorForm(shell::TColor color) override;
    // Shows the lower tab of the field's table (the absences' list) and
    // focuses the field's column there.
    void FocusGridField(dataset::TField* field) override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDetail();
    void BuildGrids();
    void BuildNeodprDetail(QWidget* parent);
    void BuildMenu();
    void TbSSlozChange(int newTab);
    void TsNeodprChange(int newTab, bool& allowChange);
    void ApplyCompanyLayout();
    void UpdateNeodprRate();
    void FillDefault(dataset::TField* field);
    void DetailGridEntered(TFDBGrid* grid);
    void Unsubscribe();

    std::array<TFDBGrid*, kTabCount> m_grids{};
    std::array<TFFieldsInfo, kTabCount> m_infos;
    std::unique_ptr<data::TFormNotifyAdapter<shell::TfmAbsDb>> m_notify;
    bool m_subscribed = false;
    shell::TAbsDbTabSet* m_tbSSloz = nullptr;
    shell::TAbsDbTabSet* m_tsNeodpr = nullptr;
    QStackedWidget* m_panels = nullptr;
    QWidget* m_paNeodpr = nullptr;
    QWidget* m_sbNeodpr = nullptr;
    QLabel* m_laPPSHrubaMzda = nullptr;
    QMenu* m_tiskopisy = nullptr;
    QDate m_lastVyDatum;
    // The wage's editors are locked while a detail row is being edited.
    bool m_detailLocked = false;
};

// The one window of the class while it is open.
extern QPointer<TfmMMzdy> fmMMzdy;

}  // namespace pelorn::payroll
