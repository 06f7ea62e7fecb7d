#pragma once

#include <QString>
#include <QStringList>

namespace pelorn::invoicing {
class TdmS;
}

namespace pelorn::invoicing::xml {

// What "Aktualizace objednávek skladu" did.
struct TShopOrdersUpdate {
    bool SeriesReady = false;  // the series of shop orders exists (else Error says why)
    QString Error;
    int StatesChanged = 0;  // rows the state synchronisation changed
    QStringList Created;    // the designations of the orders made
    QStringList Failed;     // "Objednávka z obchodu 0001/1001 - <reason>" per shop order not taken over
};

// Makes received orders of the shop's orders that have none yet, each in
// one unit of work with the designation written into every row of the shop
// order: a received order (type "O") in the series of shop orders, dated
// and numbered as an imported order, the partner the customer's IDES when
// the address book knows it (else the customer's names and address as the
// buyer), the remark as the text above the lines; a line per item row, its
// warehouse and item from the item's IDES ("warehouse_item") when the price
// list has it, else the only warehouse and no item. A shop order that
// fails is listed and stores nothing; the others go on.
void CreateOrdersFromShop(TdmS& dm, TShopOrdersUpdate& result);

// The whole command: the series of shop orders (nothing else happens when it
// cannot be made), the state synchronisation, then the new orders. Raises
// dataset::ERefused without the right to change every order.
TShopOrdersUpdate UpdateShopOrders(TdmS& dm, int uid);

}  // namespace pelorn::invoicing::xml
