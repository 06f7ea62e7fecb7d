#pragma once

#include "foundation/FFieldsInfo.h"
#include "ledger/forms/QFLRegister.h"

#include <QPointer>

class QAction;
class QGridLayout;
class QLabel;

namespace pelorn {
class TFDBEdit;
class TFDBGrid;
}  // namespace pelorn

namespace pelorn::assets {

// "Leasingový majetek": the leased assets (JLEASING) on the tab "&Seznam",
// the payment calendar of the current one (JSPLKAL) on "S&plátkový
// kalendář" and its tax costs (JDANNAKL) on "&Daňové náklady", one grid at
// a time in the same place. The calendar and the tax costs follow the
// leased asset only while their tab is shown. Its functions repeat a
// calendar row on the dates of a recurrence (Esc stops after the copy under
// way) and generate the yearly tax costs; both are the data module's runs,
// the window asks and reports. Guarded by entity 8030.
class TfmJLeasMaj : public ledger::TfmLRegister {
    Q_OBJECT
public:
    explicit TfmJLeasMaj(QWidget* parent = nullptr);
    ~TfmJLeasMaj() override;

    QString GetReportGroup() override { return QStringLiteral("Leasingovy"); }
    TColor GetDefaultColorForm() const override;
    // The classification and the workplace are picked in their registers.
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;
    bool GetDefaultUseRootColors() const override { return false; }
    // The right end and bottom of paZarazeni.
    bool GetFunctionPanelPos(QPoint& pos) override;
    // Tab 0; the posted totals shown only in double-entry books.
    void FirmaChanged() override;
    // The calendar tab and the tax-cost tab: image 6 while the current
    // leased asset has rows there, 7 otherwise.
    int GetTabImageIndex(int index) override;
    void TabSet1Change(int newTab, bool& allowChange) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;
    // The source of the grid the current tab shows.
    dataset::TDataSource* GetActiveDataSource() override;
    // The CSV import and export of the table the current tab shows, the
    // calendar and the tax costs with the choice of the current leased
    // asset only.
    void DataImport() override;
    void DataExport() override;

    // "&Opakování záznamu splátkového kalendáře".
    void RepeatSplatKal();
    // "&Vytvořit daňové náklady".
    void CreateDanNakl();
    bool Repeating() const { return m_repeating; }

    TFDBGrid* FDBGridSplatKal() const { return m_gridSplatKal; }
    TFDBGrid* FDBGridDanNakl() const { return m_gridDanNakl; }
    QWidget* paZarazeni() const { return m_paZarazeni; }
    QAction* miOpakovani() const { return m_miOpakovani; }
    QAction* miDanNaklady() const { return m_miDanNaklady; }
    TFFieldsInfo& fiSplatKal() { return m_fiSplatKal; }
    TFFieldsInfo& fiDanNakl() { return m_fiDanNakl; }
    TFDBEdit* Edit(const QString& field) const;
    // Shows the grid of tab Index (0 the leased assets, 1 the calendar,
    // 2 the tax costs).
    void ShowTab(int index);

protected:
    void FormCreate() override;
    // The calendar and the tax costs follow their leased asset again, as the
    // data module keeps them without the window.
    void FormDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDetail();
    TFDBEdit* AddGridEdit(QGridLayout* layout, int row, int column, const QString& field, const QString& label,
                          int span = 1, bool readOnly = false);
    TFDBGrid* AddDetailGrid(const QString& name, dataset::TDataSource* source, TFFieldsInfo& info);
    void FillDefault(dataset::TField* field);
    void UpdateCommands();
    // The posted totals shown only in double-entry books.
    void ShowPostedTotalsForFirma();
    // Entering a detail grid after the leased asset was edited stores it first.
    void EnteringDetailGrid(TFDBGrid* grid);

    TFDBGrid* m_gridSplatKal = nullptr;
    TFDBGrid* m_gridDanNakl = nullptr;
    TFFieldsInfo m_fiSplatKal;
    TFFieldsInfo m_fiDanNakl;
    QWidget* m_paZarazeni = nullptr;
    QList<QWidget*> m_zauctovano;
    QAction* m_miOpakovani = nullptr;
    QAction* m_miDanNaklady = nullptr;
    bool m_detailEntry = false;
    bool m_repeating = false;
    bool m_abortRequested = false;
    bool m_enteringGrid = false;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmJLeasMaj> fmJLeasMaj;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowJLeasMajForm();

}  // namespace pelorn::assets
