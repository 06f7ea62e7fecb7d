#pragma once

#include "platform/dataset/DataSetTypes.h"
#include "framework/QFAbsDbNvg.h"
#include "warehouse/commands/QSCenikBulk.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QStackedWidget;
class QTabBar;

namespace pelorn {
class TFDBEdit;
class TFDBGrid;
}  // namespace pelorn

namespace pelorn::warehouse::forms {

// --- pictures of the price-list items ---------------------------------------------------------------------

// The largest picture read, in pixels of each side: a larger one is refused
// rather than read whole into memory.
inline constexpr int kCenikPictureMaxSide = 8000;

// The path of an item's picture: the picture folder joined with the stored
// file name, which must be one plain file name (no folder separator, not
// "." or ".."). Empty, with the reason in Error, otherwise.
QString CenikPicturePath(const QString& folder, const QString& fileName, QString* error = nullptr);
// Reads a JPEG, BMP or PNG picture within the size limit; a null image when
// the file cannot be read as one.
QImage LoadCenikPicture(const QString& path);

// The file dialog of "Načti": a picture chosen starting in Folder, empty when
// none. Replaceable (the tests answer it); empty restores the window's own.
using TCenikPictureDialog = std::function<QString(const QString& folder)>;
void SetCenikPictureDialog(TCenikPictureDialog dialog);

// --- the dialog of the sale-price recalculation ----------------------------------------------------------------

// "Vyberte marže pro přepočet ceníku": the five margins (base, D1 to D4),
// whether all rows change and whether the margins are added to the rows'.
class TfmSCenikMarze : public QDialog {
    Q_OBJECT
public:
    explicit TfmSCenikMarze(const double margins[5], QWidget* parent = nullptr);
    void Read(double margins[5], bool& allRows, bool& add) const;

    QDoubleSpinBox* edMarze[5] = {};
    QCheckBox* cbVsechny = nullptr;
    QCheckBox* cbPricist = nullptr;
};

// "Ceník ": the card file of the stock items of every warehouse ("Vše") or
// of the warehouse chosen in the tree, with the item's detail on six pages
// and four lists under it (the price list, the item's movements, its
// blockings, reservations and orders, its serial numbers). Every list reads
// its table through the table's keyset cursor; the three lists of the item
// follow the price list by master links on (Sklad, PolozkaSkladu). The
// rules of the items are the warehouse module's; the window remembers the
// user's last values for new items and offers the bulk commands.
class TfmSCenik : public shell::TfmAbsDbNvg {
    Q_OBJECT
public:
    enum TBottomTab { tabSeznam = 0, tabPohyby = 1, tabRezervace = 2, tabVyrCis = 3 };

    explicit TfmSCenik(QWidget* parent = nullptr);
    ~TfmSCenik() override;

    void InitAccessEntity() override;
    QString GetReportGroup() override { return QStringLiteral("Cenik"); }
    QString GetIniSection() override;
    shell::TfmAbsMdiData* OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                             bool create) override;
    // The item's e-shop department (the looked-up name `EOddeleniNazev`) is
    // picked in the e-shop departments register; the register's `Klic`
    // returns into the item's `EOddeleniID`.
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;
    void MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                         QString& callerFields) override;

    // --- the tree of warehouses ---------------------------------------------------------------
    void RefreshNavigatorFor(TFTable* table) override;
    // The root "Vše", then "<Sklad> ... <Nazev>" per warehouse.
    void FillWarehouseNavigator();
    QString SelectedSklad() const;
    // The reports started from the window narrow their data to the chosen
    // warehouse.
    QString NavigatorSelectedCode() const override { return SelectedSklad(); }
    // Chooses the warehouse's node (the root for an empty code); false when
    // the change was refused (the price list's row could not be saved).
    bool SelectSklad(const QString& sklad);

    // --- pages and lists ----------------------------------------------------------------------
    QTabBar* TabSet2() const { return m_tabSet2; }
    QStringList PageCaptions() const;
    // The page of TabSet2 (from 0) shown, with its first field focused.
    void ShowPage(int index);
    int CurrentPage() const;
    QWidget* PagePanel(const QString& name) const;
    TFDBGrid* grPohyby() const { return m_grPohyby; }
    TFDBGrid* grRezervace() const { return m_grRezervace; }
    TFDBGrid* grVyrCis() const { return m_grVyrCis; }
    TFDBEdit* Edit(const QString& field) const;
    QLabel* lblPath() const { return m_lblPath; }
    QLabel* imObrazek() const { return m_imObrazek; }
    void TabSet1Change(int newTab, bool& allowChange) override;
    // F7: to the movements, or from them back to the price list.
    void ChangeGrid();

    // --- pictures -----------------------------------------------------------------------------
    // The picture of the current item in the picture page (empty when it
    // has none or it cannot be read).
    void ShowPicture();
    // "Načti": a picture from the picture folder becomes the item's.
    void LoadPictureCommand();
    // The service SQL console, opened by a click on the label " Cena " of
    // the prices page: for the program's administrator only, the statement
    // asked for in the selection dialog, confirmed, and run on the
    // company's data in one transaction; for anybody else nothing.
    void ServiceSqlConsole();
    QLabel* laCena() const { return m_laCena; }

    // --- the functions ------------------------------------------------------------------------
    QAction* Command(const QString& name) const;
    void UpdateCommands();
    void PrepocetPC();
    void PrepoctiSklCenu();
    void NaplnSklNak();
    void PrepStavuSkl();
    void KopieCeniku();
    void ZmenaSazbyDPH();
    void FillUcty();
    void OpenReservationDocument();
    void OpenMovementDocument();

    // --- framework ----------------------------------------------------------------------------
    void FirmaChanged() override;
    void AdaptToFirma() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;
    // A new price-list row takes the remembered values.
    void DataStateChanged(dataset::TDataSource* source) override;
    void OnLoadPohledMetaData() override { ApplyStockPriceReadOnly(); }
    void SetLookupCaller(shell::TfmAbsMdiData* caller) override;
    void GridDoubleClicked() override;
    void FormKeyDown(QKeyEvent* event) override;
    // The window keeps its own colours; on a display of 256 colours or
    // fewer it is drawn in the button face. Both tab sets take the form's
    // colour.
    bool GetDefaultUseRootColors() const override { return false; }
    shell::TColor GetDefaultColorForm() const override;
    void SetColorForm(shell::TColor color) override;

    // The values remembered for new items.
    struct TLast {
        QString TypPolozky, Jednotka;
        double DPHn = 0, Prirazka = 0, Rabat = 0;
    };
    const TLast& Last() const { return m_last; }
    // The value a new row's field starts with (the remembered values, the
    // warehouse parameters' margins and flags); invalid for others.
    QVariant CenikDefaultValue(const QString& field) const;
    // Sets the default of a price-list field the user asked for: the
    // window's own, else the module's (prices from the margins, the
    // supplier's name).
    void FillCenikDefault(dataset::TField* field);

protected:
    void FormCreate() override;
    void FormDestroy() override;
    // The warehouses' register.
    void NavigatorAction() override;

private:
    void BuildDetail();
    QWidget* AddPage(const QString& name, const QStringList& fields, const QStringList& checks = {});
    void NodeChanging(QTreeWidgetItem* current, bool& allow);
    void NodeChanged();
    void ApplyStockPriceReadOnly();
    void AfterNewRecord();
    bool WarehouseParamFlag(const QString& field) const;
    // Runs a bulk command with the window's progress bar (Esc stops it) and
    // reports its outcome under "Ceník".
    bool RunBulk(const std::function<bool(TCenikBulk& bulk, QString& error)>& work, QString& error);
    // Yes (whole warehouse), No (current row) or Cancel (-1).
    int AskWholeOrCurrent(const QString& text);
    void OpenRelated(const QString& agenda, const QString& rada, const QString& cislo);

    QTabBar* m_tabSet2 = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStringList m_pageNames;
    TFDBGrid* m_grPohyby = nullptr;
    TFDBGrid* m_grRezervace = nullptr;
    TFDBGrid* m_grVyrCis = nullptr;
    QLabel* m_lblPath = nullptr;
    QLabel* m_laCena = nullptr;
    QLabel* m_imObrazek = nullptr;
    QWidget* m_ucetWidgets[2] = {};
    std::map<QString, QAction*> m_commands;
    QTreeWidgetItem* m_previousNode = nullptr;
    TLast m_last;
    QString m_lastPolozka, m_lastSklad;
    QString m_reservationIndex;
    std::vector<std::pair<QString, bool>> m_fieldsReadOnly;
    dataset::TDataSetState m_lastState = dataset::TDataSetState::dsInactive;
    bool m_syncing = false;
    bool m_bulkRunning = false;
    bool m_stopRequested = false;
};

extern QPointer<TfmSCenik> fmSCenik;

// The window's opener (true when it existed) and its registration.
bool ShowSCenikForm();
void RegisterCenikFormServices();
void UnregisterCenikFormServices();

}  // namespace pelorn::warehouse::forms
