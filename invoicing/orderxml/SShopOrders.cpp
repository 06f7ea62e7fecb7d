// The shop's orders taken over into the orders agenda: each through the
// import of a received order, in its own unit of work together with the
// designation written back into the shop order's rows.
#include "invoicing/orderxml/SShopOrders.h"

#include "data/DataModUtils.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSEShop.h"
#include "invoicing/orderxml/SOrderExchange.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDateTime>

namespace pelorn::invoicing::xml {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Takes shop orders that have no designation yet and stores them as received orders.
// UpdateShopOrders first makes sure of the number series, then synchronises the order states, then
// calls CreateOrdersFromShop, which builds a TOrderImportDocument for each order from its head
// row, its customer and its items and passes it to ImportOrderDocument. ORDERS.DB holds heads and
// items together: ItemID 0 is the head, higher values are the items. The designation written back
// takes an order out of the next run's selection, while a failed order stays in it and is tried
// again.
struct TShopOrder {
    QString Shop;
    qint64 Number = 0;
    qint64 Customer = 0;
    QDate Received;
    QString Remark, DeliveryMethod;
};

QList<TShopOrder> OrdersWithoutDesignation(db::Database& shared)
{
    SqlBuilder q;
    // The parentheses around the two DokladS tests are needed: "and" binds tighter than "or", so
    // without them item rows could be selected too. The order of the columns must match the
    // indexes read below.
    q.raw(u"select "_s)
        .ident(u"EStore"_s)
        .raw(u", "_s)
        .ident(u"OrderNumber"_s)
        .raw(u", "_s)
        .ident(u"CustomerNumber"_s)
        .raw(u", "_s)
        .ident(u"DateReceived"_s)
        .raw(u", "_s)
        .ident(u"Remark"_s)
        .raw(u", "_s)
        .ident(u"DeliveryMethod"_s)
        .raw(u" from "_s)
        .ident(shared.requireTable(u"ORDERS.DB"_s))
        .raw(u" where "_s)
        .ident(u"ItemID"_s)
        .raw(u" = "_s)
        .value(0)
        .raw(u" and ("_s)
        .ident(u"DokladS"_s)
        .raw(u" is null or "_s)
        .ident(u"DokladS"_s)
        .raw(u" = '')"_s)
        .raw(u" order by "_s)
        .ident(u"EStore"_s)
        .raw(u", "_s)
        .ident(u"OrderNumber"_s);
    // The whole result is read into a list before any order is processed, so the later updates of
    // the same table do not meet a statement still being read.
    QList<TShopOrder> orders;
    db::Statement st = shared.prepare(q);
    while (st.next())
        orders.append({st.text(0), st.int64(1), st.int64(2), st.date(3), st.text(4), st.text(5)});
    return orders;
}

// The buyer and the recipient from the shop's customer; the customer's IDES
// is the partner when the address book has it.
void FillBuyer(TdmS& dm, const TShopOrder& order, TOrderImportDocument& doc, QString& firma)
{
    db::Database& shared = dm.SharedDatabase();
    // The position in this list is the column index used below, from IDES at 0 to
    // DeliveringCountry at 13. A name added in the middle shifts all that follow.
    static const QStringList fields = {u"IDES"_s,           u"CompanyName"_s,       u"FirstName"_s,
                                       u"LastName"_s,       u"Address"_s,           u"ZIP"_s,
                                       u"City"_s,           u"Country"_s,           u"CompanyID"_s,
                                       u"TaxID"_s,          u"DeliveringAddress"_s, u"DeliveringZIP"_s,
                                       u"DeliveringCity"_s, u"DeliveringCountry"_s};
    SqlBuilder q;
    q.raw(u"select "_s);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            q.raw(u", "_s);
        q.ident(fields[i]);
    }
    q.raw(u" from "_s).ident(shared.requireTable(u"CUSTOMERS.DB"_s)).raw(u" where "_s);
    // A customer is looked up by shop and number together, not by the number alone.
    q.append(SqlBuilder::equals({u"EStore"_s, u"CustomerNumber"_s}, {order.Shop, order.Customer}));
    db::Statement st = shared.prepare(q);
    // Without a customer row the buyer, the recipient and the partner stay empty, and the caller
    // still passes the order on to the import.
    if (!st.next())
        return;
    // An IDES missing from the address book leaves the partner code as it was, so the order then
    // carries the buyer's texts only.
    const QString ides = st.text(0).trimmed();
    if (!ides.isEmpty() && dm.PartnerExists(ides))
        firma = ides;
    TXmlPartyHeader& b = doc.Header.Buyer;
    b.Company = st.text(1);
    b.FirstName = st.text(2);
    b.LastName = st.text(3);
    b.Street = st.text(4);
    b.PostalCode = st.text(5);
    b.City = st.text(6);
    b.State = st.text(7);
    b.CompanyRegistrationNo = st.text(8);
    b.CompanyTaxRegistrationNo = st.text(9);
    // Only the address is taken over for the recipient; the name fields keep their initial values.
    TXmlPartyHeader& d = doc.Header.Delivery;
    d.Street = st.text(10);
    d.PostalCode = st.text(11);
    d.City = st.text(12);
    d.State = st.text(13);
}

// Adds one document row for each item of the order, in ItemID order. An item whose stock number is
// not found is still imported with its text, quantity and price.
void FillRows(TdmS& dm, const TShopOrder& order, const QString& defaultSklad, TOrderImportDocument& doc)
{
    db::Database& shared = dm.SharedDatabase();
    SqlBuilder q;
    q.raw(u"select "_s)
        .ident(u"IDES"_s)
        .raw(u", "_s)
        .ident(u"Name"_s)
        .raw(u", "_s)
        .ident(u"Count"_s)
        .raw(u", "_s)
        .ident(u"MeasurenmentUnit"_s)
        .raw(u", "_s)
        .ident(u"Price"_s)
        .raw(u", "_s)
        .ident(u"VAT"_s)
        .raw(u" from "_s)
        .ident(shared.requireTable(u"ORDERS.DB"_s))
        .raw(u" where "_s);
    q.append(SqlBuilder::equals({u"EStore"_s, u"OrderNumber"_s}, {order.Shop, order.Number}));
    // Leaves out the head row, which has ItemID 0 and is not an item.
    q.raw(u" and "_s).ident(u"ItemID"_s).raw(u" > "_s).value(0).raw(u" order by "_s).ident(u"ItemID"_s);
    db::Statement st = shared.prepare(q);
    while (st.next()) {
        TDocumentRow row;
        QString sklad, polozka;
        eshop::SplitShopItemIdes(st.text(0).trimmed(), sklad, polozka);
        // The price list is asked only when both parts are present, and the pair has to exist
        // there as a whole.
        const bool known =
            !sklad.isEmpty() && !polozka.isEmpty() &&
            shared.rowCount(u"SCENIK.DB"_s, SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozka})) > 0;
        // Warehouse and item number are kept or replaced together, so an unknown item never brings
        // its own warehouse with it.
        row.WareHouse = known ? sklad : defaultSklad;
        row.ItemID = known ? polozka : QString();
        row.LineText = st.text(1);
        row.Quantity = st.real(2);
        row.UnitOfMeasure = st.text(3);
        row.UnitPrice = st.real(4);
        row.LineVATRate = st.real(5);
        // The query reads no line total, so it is worked out from the unit price and the quantity.
        row.LineNet = data::InvoiceLineTotal(row.UnitPrice, row.Quantity);
        doc.Rows.push_back(row);
    }
}

}  // namespace

void CreateOrdersFromShop(TdmS& dm, TShopOrdersUpdate& result)
{
    eshop::CheckShopRights();
    db::Database& shared = dm.SharedDatabase();
    // The series, the default warehouse and the table name are fetched once and used for all
    // orders of the run.
    const QString rada = eshop::ShopOrderSeriesCode(shared);
    const QString defaultSklad = dm.OnlySklad();
    const QString orders = shared.requireTable(u"ORDERS.DB"_s);
    for (const TShopOrder& order : OrdersWithoutDesignation(shared)) {
        TOrderImportDocument doc;
        // Order 15 of shop "A" becomes "Objednávka z obchodu A/15", the text that starts its entry
        // in Failed.
        doc.Caption = u"Objednávka z obchodu %1/%2"_s.arg(order.Shop).arg(order.Number);
        doc.Header.DocumentID = QString::number(order.Number);
        // An order without a received date leaves IssueDate invalid, and the import then uses
        // today in the order's text.
        if (order.Received.isValid())
            doc.Header.IssueDate = QDateTime(order.Received, QTime(0, 0));
        doc.Header.TextAbove = order.Remark;
        doc.Header.GoodsTraffic = order.DeliveryMethod;
        QString firma;
        FillBuyer(dm, order, doc, firma);
        FillRows(dm, order, defaultSklad, doc);
        TOrderImportOptions options;
        options.Rada = rada;
        // FillRows has already chosen the warehouse and item number of each row, so the import has
        // to take them from the rows.
        options.ImportSkladAPolozku = true;
        options.DefaultSklad = defaultSklad;
        options.Firma = firma;
        // The customer's remark is the whole text above the lines; the bank and orderer lines
        // would have no values, as nothing here fills them.
        options.TextAboveAsIs = true;
        options.ErrorTitle = u"Objednávku nelze vytvořit"_s;
        QString made;
        // Runs before the import commits, on the same shared database, so the order and its
        // designation are stored or undone together. The condition has no ItemID, so the head and
        // all items are marked. The captured references hold because the call happens inside
        // ImportOrderDocument, while the order and the text are still alive.
        options.InUnit = [&shared, &orders, &order, &made](const QString& r, const QString& cislo) {
            made = r + cislo;
            shared.exec(
                SqlBuilder::update(orders, {u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s}, {made, r, cislo},
                                   SqlBuilder::equals({u"EStore"_s, u"OrderNumber"_s}, {order.Shop, order.Number})));
        };
        QString reason;
        // The designation is reported only after success; a callback that ran before a failed
        // commit may have filled it as well.
        if (ImportOrderDocument(dm, doc, options, reason))
            result.Created << made;
        else
            result.Failed << doc.Caption + u" - "_s + reason;
    }
}

TShopOrdersUpdate UpdateShopOrders(TdmS& dm, int uid)
{
    TShopOrdersUpdate result;
    db::Database& shared = dm.SharedDatabase();
    // Without the series no number could be drawn, so a failure here returns with Error set before
    // states or orders are touched.
    result.SeriesReady = eshop::EnsureShopOrderSeries(shared, uid, result.Error);
    if (!result.SeriesReady)
        return result;
    // Done before the new orders are created, so this count does not cover orders taken over in
    // the same run.
    result.StatesChanged = eshop::SyncShopOrderStates(shared);
    CreateOrdersFromShop(dm, result);
    return result;
}

}  // namespace pelorn::invoicing::xml
