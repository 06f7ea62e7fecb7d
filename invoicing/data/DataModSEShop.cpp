// The e-shop's received data as the e-shop data window shows them: the
// customers, the orders with their items and the list of the order states.
#include "invoicing/data/DataModS.h"

#include "invoicing/data/QSEShop.h"
#include "data/DRules.h"

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QHash>

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sets up, opens and closes the tables behind the e-shop data window. Order headers and order
// items are rows of one table, told apart by ItemID, and the item dataset follows the current
// header through a master link. SetUpShopComponents defines names, filters, calculated fields and
// rules, and has to run before OpenShopData, which fills the list of order states and then opens
// the tables. Customer names for the orders come from a cache that is read on first need and
// dropped on refresh or close.
void Label(TDataSet& ds, std::initializer_list<std::pair<const char16_t*, const char16_t*>> labels)
{
    // A name the dataset does not have is passed over without an error, so a misspelt name shows
    // up only as a column that keeps its former heading.
    for (const auto& [name, label] : labels)
        if (TField* f = ds.FindField(QString::fromUtf16(name)))
            f->SetDisplayLabel(QString::fromUtf16(label));
}

// The customer's name and town per shop and customer number, read once per
// opening or refresh of the orders.
struct TCustomerNames {
    QHash<QString, std::pair<QString, QString>> Names;
    // A flag of its own is needed because an empty list is a valid result. Testing Names for
    // emptiness would repeat the query for each order row while there are no customers.
    bool Loaded = false;

    // The shop's code is put in upper case, so that a difference in case between the two tables
    // does not lose the customer. The tab keeps the parts apart: shop "A1" with customer 2 and
    // shop "A" with customer 12 would otherwise both give "A12".
    static QString Key(const QString& shop, qint64 number) { return shop.toUpper() + u'\t' + QString::number(number); }
    // Reads the whole customer table in one query, as calculating the order rows one by one would
    // otherwise need a query for each row.
    void Load(db::Database& shared)
    {
        Names.clear();
        // Set ahead of the query, so a read that ends in an exception is not tried again for every
        // order row before the next refresh.
        Loaded = true;
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"EStore"_s).raw(u", "_s).ident(u"CustomerNumber"_s);
        // The order of these columns is bound to the numbers used below: the shop and customer
        // number are 0 and 1, the parts of the name 2 to 5 and the town 6. A column added in the
        // middle would shift them.
        for (const char16_t* f : {u"CompanyName", u"Title", u"FirstName", u"LastName", u"City"})
            q.raw(u", "_s).ident(QString::fromUtf16(f));
        q.raw(u" from "_s).ident(shared.requireTable(u"CUSTOMERS.DB"_s));
        db::Statement st = shared.prepare(q);
        while (st.next())
            Names.insert(Key(st.text(0), st.int64(1)),
                         {eshop::ShopCustomerName(st.text(2), st.text(3), st.text(4), st.text(5)), st.text(6)});
    }
};

}  // namespace

// Meant to run once for a module: the rules are added to the datasets, and the calculated fields
// are defined here too.
void TdmS::SetUpShopComponents()
{
    struct Def {
        TFTable* table;
        dataset::TDataSource* source;
        const char* component;
    };
    const Def defs[] = {
        {&taCustomers, &dsCustomers, "taCustomers"},
        {&qeOrderHeader, &dsOrderHeader, "qeOrderHeader"},
        {&qeOrderDetail, &dsOrderDetail, "qeOrderDetail"},
    };
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        // Both order datasets read ORDERS.DB. Their filters on ItemID, set further down, divide
        // its rows between them.
        d.table->SetTableName(d.table == &taCustomers ? u"CUSTOMERS.DB"_s : u"ORDERS.DB"_s);
        d.table->SetInitNullValues(false);
        // The questions before saving and deleting are turned off on these tables, so asking the
        // user is up to whoever starts the operation.
        d.table->SetConfirmUsrPost(false);
        d.table->SetConfirmUsrDelete(false);
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, data::TModuleDb::Shared);
        RegisterDataSource(d.source);
    }
    taStore.SetName(u"taStore"_s);
    taStore.SetTableName(u"STORE.DB"_s);
    taStore.SetReadOnly(true);
    RegisterDataSet(&taStore, data::TModuleDb::Shared);
    // The states live in a memory table without a database file, and so are not registered with a
    // module database. Its rows come from OpenShopData.
    tmOrderStates.SetName(u"tmOrderStates"_s);
    tmOrderStates.AddFieldDef(u"StateID"_s, TFieldType::ftInteger);
    tmOrderStates.AddFieldDef(u"Stav"_s, TFieldType::ftString, 25);
    dsOrderStates.SetDataSet(&tmOrderStates);

    // The customers: read-only here, filled by the exchange.
    taCustomers.SetReadOnly(true);
    taCustomers.SetIndexFieldNames(u"EStore;CustomerNumber"_s);
    taCustomers.AddCalcField(u"caOdberatel"_s, TFieldType::ftString, 50);
    // The name is put together by the same ShopCustomerName that fills the cache for the orders,
    // so both views show a customer alike.
    data::Rules(taCustomers).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
        ds.FieldByName(u"caOdberatel"_s)
            ->SetValue(eshop::ShopCustomerName(text(u"CompanyName"_s), text(u"Title"_s), text(u"FirstName"_s),
                                               text(u"LastName"_s)));
    });
    // The labels are set after opening, when the fields of the table can be found by name.
    data::Rules(taCustomers).On(data::TRecordEvent::AfterOpen, [](TDataSet& ds) {
        Label(ds, {{u"EStore", u"Obchod"},
                   {u"CustomerNumber", u"Číslo zákazníka"},
                   {u"Type", u"Zákazník"},
                   {u"caOdberatel", u"Odběratel"},
                   {u"City", u"Město"},
                   {u"EMail", u"E-mail"},
                   {u"Phone", u"Telefon"},
                   {u"CompanyName", u"Název firmy"},
                   {u"FirstName", u"Jméno"},
                   {u"LastName", u"Příjmení"},
                   {u"Address", u"Adresa"},
                   {u"ZIP", u"PSČ"},
                   {u"CompanyID", u"IČ"},
                   {u"TaxID", u"DIČ"},
                   {u"IDES", u"Označení zákazníka"},
                   {u"PartnerID", u"Identifikace partnera"},
                   {u"Title", u"Titul"},
                   {u"State", u"Stát"},
                   {u"Country", u"Země"},
                   {u"DeliveringAddress", u"Adresa dodání"},
                   {u"DeliveringZIP", u"PSČ dodání"},
                   {u"DeliveringCity", u"Město dodání"},
                   {u"DeliveringState", u"Stát dodání"},
                   {u"DeliveringCountry", u"Země dodání"},
                   {u"PriceCategory", u"Dealerská kategorie"},
                   {u"Discount", u"Procentní sleva"},
                   {u"OrderedAmount", u"Celkově objednáno"},
                   {u"OrderedAmountWithVat", u"Celkově objednáno s DPH"},
                   {u"CustomerGroup", u"ID skupiny zákazníků"},
                   {u"CustomerGroupActive", u"Aktivní skupina"},
                   {u"Inform", u"Informovat o novinkách"},
                   {u"RequestedPassword", u"Žádost o heslo"},
                   {u"DateSentPassword", u"Datum zaslání hesla"},
                   {u"IsAddressChange", u"Změna adresy"},
                   {u"DateAddressChanged", u"Datum změny zákazníka"},
                   {u"Modified", u"Datum změny údajů"},
                   {u"DateImported", u"Datum přidání zákazníka"},
                   {u"DateRegistered", u"Datum registrace"}});
    });

    // The orders: their rows with ItemID 0.
    auto names = std::make_shared<TCustomerNames>();
    qeOrderHeader.SetIndexFieldNames(u"EStore;DateReceived;OrderNumber"_s);
    // An order is stored as one row with ItemID 0 and further rows for its items. Without the
    // filter the items would be listed as orders.
    qeOrderHeader.SetFilter(u"ItemID = 0"_s);
    qeOrderHeader.SetFiltered(true);
    qeOrderHeader.AddCalcField(u"caOdberatel"_s, TFieldType::ftString, 110);
    qeOrderHeader.AddCalcField(u"caOdberatelMesto"_s, TFieldType::ftString, 50);
    // Shows the text of the state for the number in State_ID. The state table must be open and
    // filled by then, which is why OpenShopData starts with it. The width of 25 equals that of
    // Stav, so the text fits.
    qeOrderHeader.AddLookupField(u"LoStav"_s, TFieldType::ftString, 25, u"State_ID"_s, &tmOrderStates, u"StateID"_s,
                                 u"Stav"_s);
    // The rules hold the cache through a shared pointer, which keeps it alive after this method
    // returns and lets the refresh and close rules reset the very copy used here.
    data::Rules(qeOrderHeader).On(data::TRecordEvent::CalcFields, [this, names](TDataSet& ds) {
        // The cache is read when the first row is calculated, so opening the module without the
        // orders costs no query.
        if (!names->Loaded)
            names->Load(SharedDatabase());
        // The key must be built by the same function as in Load, or the shop's upper case and the
        // separator would not agree.
        const auto it = names->Names.constFind(TCustomerNames::Key(ds.FieldByName(u"EStore"_s)->AsString(),
                                                                   ds.FieldByName(u"CustomerNumber"_s)->AsInteger()));
        const bool found = it != names->Names.constEnd();
        // Both fields are set even when the customer is unknown, so an order does not show a name
        // left over from another row.
        ds.FieldByName(u"caOdberatel"_s)->SetValue(found ? it->first : QString());
        ds.FieldByName(u"caOdberatelMesto"_s)->SetValue(found ? it->second : QString());
    });
    // Dropped before the refresh and not after it, because the rows are calculated again during
    // the refresh and should already see the new customer data.
    data::Rules(qeOrderHeader).On(data::TRecordEvent::BeforeRefresh, [names](TDataSet&) { names->Loaded = false; });
    data::Rules(qeOrderHeader).On(data::TRecordEvent::AfterClose, [names](TDataSet&) { names->Loaded = false; });
    data::Rules(qeOrderHeader).On(data::TRecordEvent::AfterOpen, [](TDataSet& ds) {
        // Only the state is the user's to change.
        for (int i = 0; i < ds.FieldCount(); ++i) {
            // Calculated and lookup fields are left alone: the test takes fields stored in the
            // table, and of these State_ID is the one that stays open to change.
            TField* f = ds.Fields(i);
            if (f->FieldKind() == dataset::TFieldKind::fkData && f->FieldName() != u"State_ID"_s)
                f->SetReadOnly(true);
        }
        Label(ds, {{u"caOdberatel", u"Odběratel"},
                   {u"caOdberatelMesto", u"Místo"},
                   {u"LoStav", u"Stav objednávky"},
                   {u"Klic", u"Klíč"},
                   {u"EStore", u"Obchod"},
                   {u"OrderNumber", u"Číslo objednávky"},
                   {u"DateReceived", u"Přijetí objednávky"},
                   {u"CustomerNumber", u"ID zákazníka"},
                   {u"State_ID", u"Stav objednávky"},
                   {u"DateDelivered", u"Datum doručení"},
                   {u"PaymentMethod", u"Způsob platby"},
                   {u"DeliveryMethod", u"Způsob dopravy"},
                   {u"TaxDocument", u"Daňový doklad"},
                   {u"AmountDiscount", u"Množstevní sleva"},
                   {u"SpDiscount", u"Speciální sleva"},
                   {u"Shipping", u"Poštovné"},
                   {u"ShippingWithVat", u"Poštovné s DPH"},
                   {u"Handling", u"Balné"},
                   {u"HandlingWithVat", u"Balné s DPH"},
                   {u"PriceSumWithoutVat", u"Za výrobky bez DPH"},
                   {u"PriceSumWithVat", u"Za výrobky s DPH"},
                   {u"TotalWithVat", u"Objednávka celkem s DPH"},
                   {u"Remark", u"Poznámka"},
                   {u"Cancel", u"Storno objednávky"},
                   {u"DateChanged", u"Datum změny"},
                   {u"DateFulfilment", u"Datum uzavření"},
                   {u"OnlinePayment", u"Platba Online"},
                   {u"TypePC", u"Typ PK"},
                   {u"NumberPC", u"Číslo PK"},
                   {u"ExpirationPC", u"Expirace PK"},
                   {u"AddressPC", u"Jméno na PK"},
                   {u"Currency", u"Měna"},
                   {u"Rate", u"Kurz"},
                   {u"PartnerID", u"Identifikace partnera"},
                   {u"DokladS", u"Doklad objednávky"}});
    });
    // The shop's data belong to the orders agenda.
    data::Rules(qeOrderHeader).On(data::TRecordEvent::BeforeInsert, [](TDataSet&) { dataset::Abort(); });
    // The check's result is not used, so it can stop the edit only by an exception. It runs before
    // the edit starts and not at saving, so a user does not type in vain.
    data::Rules(qeOrderHeader).On(data::TRecordEvent::BeforeEdit, [](TDataSet&) { eshop::CheckShopRights(); });
    // The rights are checked inside the delete's unit of work, ahead of the delete itself, so a
    // refusal leaves both the order and its items in place.
    data::Rules(qeOrderHeader)
        .InUnit(data::TUnitStep::BeforeDelete, [](TDataSet&) { eshop::CheckShopRights(); })
        // An order goes with its items, in the delete's unit of work.
        .InUnit(data::TUnitStep::AfterDelete,
                [this](TDataSet& ds) {
                    // The condition names the shop and the order but no ItemID, so it covers the
                    // remaining rows of the order. For an order with the rows 0, 1 and 2 the
                    // dataset deletes row 0 and this statement takes 1 and 2. The shop has to be
                    // part of the condition, as order numbers are kept per shop.
                    db::Database& shared = SharedDatabase();
                    shared.exec(SqlBuilder::remove(shared.requireTable(u"ORDERS.DB"_s),
                                                   SqlBuilder::equals({u"EStore"_s, u"OrderNumber"_s},
                                                                      {ds.FieldByName(u"EStore"_s)->AsString(),
                                                                       ds.FieldByName(u"OrderNumber"_s)->Value()})));
                })
        .AfterCommit(data::TSaveOp::Delete, [this](TDataSet&) {
            // The items were deleted by a direct statement that the item dataset knows nothing
            // about. The refresh waits for the commit, so that a delete taken back does not empty
            // the view.
            if (qeOrderDetail.Active())
                qeOrderDetail.Refresh();
        });

    // The items of the current order.
    qeOrderDetail.SetReadOnly(true);
    // The first two columns are the ones linked to the master, and ItemID then puts the items of
    // one order in sequence. A change of the master fields has to be made here as well.
    qeOrderDetail.SetIndexFieldNames(u"EStore;OrderNumber;ItemID"_s);
    qeOrderDetail.SetMasterSource(&dsOrderHeader);
    qeOrderDetail.SetMasterFields(u"EStore;OrderNumber"_s);
    // Leaves out row 0, the header of the same order, which would otherwise appear as its first
    // item.
    qeOrderDetail.SetFilter(u"ItemID > 0"_s);
    qeOrderDetail.SetFiltered(true);
    qeOrderDetail.AddCalcField(u"caSklad"_s, TFieldType::ftString, 5);
    qeOrderDetail.AddCalcField(u"caPolozkaSkladu"_s, TFieldType::ftString, 15);
    data::Rules(qeOrderDetail).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        QString sklad, polozka;
        // One identifier from the shop holds both the store and the item, and the split fills the
        // two strings. They start empty for each row, so nothing is carried over from the row
        // before.
        eshop::SplitShopItemIdes(ds.FieldByName(u"IDES"_s)->AsString(), sklad, polozka);
        ds.FieldByName(u"caSklad"_s)->SetValue(sklad);
        ds.FieldByName(u"caPolozkaSkladu"_s)->SetValue(polozka);
    });
    data::Rules(qeOrderDetail).On(data::TRecordEvent::AfterOpen, [](TDataSet& ds) {
        // The names are matched as they are written, MeasurenmentUnit included. Changing the
        // spelling here alone would lose the label without a message.
        Label(ds, {{u"EStore", u"Obchod"},
                   {u"CatalogueNumber", u"Označení položky"},
                   {u"caSklad", u"Sklad"},
                   {u"caPolozkaSkladu", u"Položka skladu"},
                   {u"Name", u"Text"},
                   {u"Count", u"Počet"},
                   {u"MeasurenmentUnit", u"Jednotka"},
                   {u"Price", u"Cena"},
                   {u"PriceWithVat", u"Cena s DPH"},
                   {u"VAT", u"Sazba DPH"},
                   {u"CustomerNumber", u"Odběratel"},
                   {u"AmountDiscount", u"Množstevní sleva"},
                   {u"ProductDiscount", u"Sleva výrobku"},
                   {u"SpDiscount", u"Zvláštní sleva"},
                   {u"Shipping", u"Poštovné"},
                   {u"ShippingWithVat", u"Poštovné s DPH"},
                   {u"Handling", u"Balné"},
                   {u"HandlingWithVat", u"Balné s DPH"},
                   {u"ShippingVat", u"Sazba DPH poštovné"},
                   {u"HandlingVat", u"Sazba DPH balné"},
                   {u"PriceSumWithoutVat", u"Součet bez DPH"},
                   {u"PriceSumWithVat", u"Součet s DPH"},
                   {u"TotalWithVat", u"Celkem s DPH"},
                   {u"IDES", u"Identifikátor skladu"}});
    });
}

// Can be called again while the data are open: a table already active is skipped and the states
// are not added twice.
void TdmS::OpenShopData()
{
    if (!tmOrderStates.Active())
        tmOrderStates.Open();
    // The row count is asked and not whether the table was just opened, so the list is filled
    // whenever it is found empty and kept otherwise.
    if (tmOrderStates.RecordCount() == 0) {
        tmOrderStates.EmptyTable();
        for (const auto& [id, text] : eshop::ShopOrderStates()) {
            tmOrderStates.Append();
            tmOrderStates.FieldByName(u"StateID"_s)->SetValue(id);
            tmOrderStates.FieldByName(u"Stav"_s)->SetValue(text);
            tmOrderStates.Post();
        }
        // Appending leaves the cursor on the last state, so it is put back to the beginning.
        tmOrderStates.First();
    }
    // The order matters: the header comes before the items, which take their master values from
    // its current row.
    for (TFTable* t : {&taCustomers, &taStore, &qeOrderHeader, &qeOrderDetail})
        if (!t->Active())
            t->Open();
}

void TdmS::CloseShopData()
{
    // An edit still open is finished first: a changed state is posted, and an untouched edit is
    // cancelled. Closing straight away would drop the change. If the posting fails with an
    // exception, the tables stay open.
    if (qeOrderHeader.Active())
        qeOrderHeader.CheckBrowseMode();
    // Closes in the reverse order of opening, so the items go before the header they depend on.
    for (TFTable* t : {&qeOrderDetail, &qeOrderHeader, &taStore, &taCustomers})
        t->Close();
    // Closed last, as the orders look up the text of their state in it.
    tmOrderStates.Close();
}

}  // namespace pelorn::invoicing
