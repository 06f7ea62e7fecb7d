#pragma once

#include "framework/QFAbsMdi.h"

#include <QPointer>

class QAction;
class QMenu;
class QStackedWidget;
class QTabBar;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::invoicing::forms {

// "Data elektronického obchodu": the orders received from the e-shop with
// the items of the current order below them, and the shop's customers on
// the tab "Adresy". The user changes an order's state in its drop-down
// column (stored when the row is left) and may delete an order with its
// items. "Aktualizace objednávek skladu" makes the series of shop orders,
// lets the shop orders follow the program's orders and takes the new shop
// orders over into received orders; "Otevřít objednávku" shows the order
// made from the current shop order.
class TfmEData : public shell::TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmEData(QWidget* parent = nullptr);
    ~TfmEData() override;

    // The orders' colours: the state column on the info colour, the other
    // cells of a dispatched order (2) green, of a cancelled one (10) red; no
    // colour (invalid) otherwise.
    static QColor OrderCellColor(int stateId, bool stateColumn);

    // 0 the orders, 1 the customers.
    void SelectTab(int index);
    // The commands' enabled states for the tab and the current order.
    void UpdateActions();
    // The commands of the local menu.
    void UpdateOrders();
    bool OpenOrderDocument();

    QTabBar* TabSet1 = nullptr;
    TFDBGrid* grMain = nullptr;       // the orders
    TFDBGrid* grItems = nullptr;      // the current order's items
    TFDBGrid* grCustomers = nullptr;  // the customers
    QMenu* pmForm = nullptr;
    QAction* actUpdateOrders = nullptr;
    QAction* actOpenObjedn = nullptr;

protected:
    void InitAccessEntity() override;
    void FormDestroy() override;

private:
    QStackedWidget* m_pages = nullptr;
};

extern QPointer<TfmEData> fmEData;
// Opens the window or brings it to front; true when it existed.
bool ShowEDataForm();
// Opens the orders window on the order of the series and number; false when
// the window is not part of the program or the order is not found.
bool ShowSObjednavkaByDoklad(const QString& rada, const QString& cislo);

void RegisterEDataForm();
void UnregisterEDataForm();

}  // namespace pelorn::invoicing::forms
