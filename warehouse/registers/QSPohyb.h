#pragma once

#include "framework/QFAbsDbNvg.h"

#include <QPointer>

class QGroupBox;
namespace pelorn {
class TFDBEdit;
}

namespace pelorn::warehouse::registers {

// How a movement's row is drawn: struck out when cancelled, red when the
// stock after it is negative or the movements' time order is broken.
struct TPohybRowStyle {
    bool StrikeOut = false, Red = false;
};
TPohybRowStyle PohybRowStyle(bool stornovano, double aktStavSkl, bool porusCasPosl);

// "Pohyby skladových položek": the stock movements of every warehouse
// ("Vše") or of the warehouse chosen in the tree, read-only. The grid reads
// the movements through the table's keyset cursor, the warehouse's through
// the index ixSklPol and the master link to the tree's table.
class TfmSPohyb : public shell::TfmAbsDbNvg {
    Q_OBJECT
public:
    explicit TfmSPohyb(QWidget* parent = nullptr);
    ~TfmSPohyb() override;

    void InitAccessEntity() override;
    // The warehouses table changed: the tree is rebuilt, the chosen
    // warehouse kept when it still exists.
    void RefreshNavigatorFor(TFTable* table) override;
    // The warehouses' register.
    void NavigatorAction() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

    // The root "Vše", then one node per warehouse "<Sklad> ... <Nazev>".
    void FillWarehouseNavigator();
    // The code of the chosen warehouse, empty for the root or none.
    QString SelectedSklad() const;
    // Chooses the node of the warehouse (the root for an empty code).
    void SelectSklad(const QString& sklad);
    // The reports started from the window narrow their data to the chosen
    // warehouse.
    QString NavigatorSelectedCode() const override { return SelectedSklad(); }

    QString GetReportGroup() override { return QStringLiteral("Pohyby"); }
    // On a display of 256 colours or fewer the window is drawn in the
    // button face; the tab set takes the form's colour.
    TColor GetDefaultColorForm() const override;
    void SetColorForm(TColor color) override;
    // The posting fields of method A are never typed over here: the grid's
    // column and the edits are read-only while the window's editors are
    // unlocked.
    void LockPostingFields();
    // The read-only edit of a movement's field in the detail panel, or null.
    TFDBEdit* DetailEdit(const QString& field) const;
    // The group of the posting by method A: shown for double-entry books
    // whose stock is kept by method A.
    QGroupBox* paUctovanoA() const { return m_paUctovanoA; }

protected:
    void FormCreate() override;
    // The movements leave the window without its master link and index.
    void FormDestroy() override;

private:
    void BuildDetailPanel();
    void NodeChanged();
    void ShowWarehouseMovements(const QString& sklad);
    void ShowAllWarehouses();
    QGroupBox* m_paUctovanoA = nullptr;
};

extern QPointer<TfmSPohyb> fmSPohyb;
bool ShowSPohybForm();

}  // namespace pelorn::warehouse::registers
