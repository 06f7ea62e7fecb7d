// The 28 invoicing and warehouse tables of a company (folder "SDATA\S"): price list, stock,
// invoices, orders, Intrastat and the e-shop exchange.

#include "data/tables/MakeTables.h"

#include "platform/db/TableCreator.h"

namespace pelorn::tables {

using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Customers of the e-shop, per e-shop (EStore) and customer number.
TableDef TableCustomers()
{
    using enum FieldType;
    // The builder collects a definition step by step: the name first, then the fields in column
    // order, then the primary key and the indexes, and Finish() hands over the TableDef. Every
    // Table... function below works this way with its own local builder, so no definition depends
    // on another. Nothing is created in a database here; that starts when MakeTablesS passes the
    // finished list on.
    TableDescBuilder b;
    // Customers.DB, Orders.DB and Store.DB name the Czech language driver anczech themselves,
    // while the warehouse tables leave this argument out. A language driver decides the code page
    // and sort order of String fields and of the indexes over them, so it cannot be changed for
    // existing data without converting the text and rebuilding the indexes.
    b.NewTableDesc(u"Customers.DB"_s, 16384, u"anczech"_s);
    // An ordinary Int32, so the table does not number its rows itself: code that adds a row must
    // supply a value that is still free. The same holds for the other Klic columns below.
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"EStore"_s, String, 4);
    b.AddFieldDesc(u"CustomerNumber"_s, Int32);
    b.AddFieldDesc(u"IDES"_s, String, 30);
    b.AddFieldDesc(u"PartnerID"_s, String, 50);
    b.AddFieldDesc(u"Type"_s, String, 15);
    b.AddFieldDesc(u"FirstName"_s, String, 50);
    b.AddFieldDesc(u"LastName"_s, String, 50);
    b.AddFieldDesc(u"Title"_s, String, 10);
    // 255 is the longest String field a Paradox table can hold. A text that may grow beyond that
    // needs a BlobMemo field, as EPopis in SCenik.DB does.
    b.AddFieldDesc(u"Address"_s, String, 255);
    b.AddFieldDesc(u"ZIP"_s, String, 10);
    b.AddFieldDesc(u"City"_s, String, 50);
    b.AddFieldDesc(u"State"_s, String, 50);
    b.AddFieldDesc(u"Country"_s, String, 50);
    b.AddFieldDesc(u"EMail"_s, String, 255);
    b.AddFieldDesc(u"CompanyName"_s, String, 150);
    b.AddFieldDesc(u"DeliveringAddress"_s, String, 255);
    b.AddFieldDesc(u"DeliveringZIP"_s, String, 10);
    b.AddFieldDesc(u"DeliveringCity"_s, String, 50);
    b.AddFieldDesc(u"DeliveringState"_s, String, 50);
    b.AddFieldDesc(u"DeliveringCountry"_s, String, 50);
    b.AddFieldDesc(u"CompanyID"_s, String, 25);
    b.AddFieldDesc(u"TaxID"_s, String, 25);
    b.AddFieldDesc(u"Phone"_s, String, 255);
    b.AddFieldDesc(u"Fax"_s, String, 255);
    b.AddFieldDesc(u"Dealer"_s, Bool);
    b.AddFieldDesc(u"PriceCategory"_s, String, 1);
    b.AddFieldDesc(u"Discount"_s, Float);
    b.AddFieldDesc(u"OrderedAmount"_s, Float);
    b.AddFieldDesc(u"OrderedAmountWithVat"_s, Float);
    b.AddFieldDesc(u"CustomerGroup"_s, Int32);
    b.AddFieldDesc(u"CustomerGroupActive"_s, Bool);
    b.AddFieldDesc(u"Inform"_s, Bool);
    b.AddFieldDesc(u"RequestedPassword"_s, Bool);
    b.AddFieldDesc(u"DateSentPassword"_s, Date);
    b.AddFieldDesc(u"IsAddressChange"_s, Bool);
    // A Date has no time of day, so two address changes on one day look the same here. Modified
    // and DateImported below are Timestamps and do keep the time; comparing one kind with the
    // other needs a conversion that settles what happens within the day.
    b.AddFieldDesc(u"DateAddressChanged"_s, Date);
    b.AddFieldDesc(u"Modified"_s, Timestamp);
    b.AddFieldDesc(u"DateImported"_s, Timestamp);
    b.AddFieldDesc(u"DateRegistered"_s, Date);
    // A Paradox table takes its primary key from the leading fields only. All keyed tables here
    // keep to this: the key fields are the first AddFieldDesc calls, in key order. Putting a new
    // field in front of them, or reordering them, breaks the definition.
    b.AddPrimaryKey({u"Klic"_s});
    // Klic is the key, so the pair EStore, CustomerNumber needs its own index to be found without
    // reading the table. The order matters: all customers of one EStore lie together, while a
    // search by CustomerNumber alone gets no help. Neither flag asks for uniqueness, so code that
    // imports customers must look the pair up before adding a row.
    b.AddIndexDesc(u"ix_ECustomer"_s, {u"EStore"_s, u"CustomerNumber"_s}, ixCaseInsensitive | ixMaintained);
    // EStore is left out of this index, so customers of different e-shops that carry the same IDES
    // come out next to each other.
    b.AddIndexDesc(u"ix_SFirma"_s, {u"IDES"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Orders taken over from the e-shop. An order's header row has ItemID 0 and its item rows a
// positive ItemID; the e-shop data window reads the headers with the condition ItemID=0 ordered by
// EStore, DateReceived, OrderNumber.
TableDef TableOrders()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Orders.DB"_s, 16384, u"anczech"_s);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"EStore"_s, String, 4);
    b.AddFieldDesc(u"OrderNumber"_s, Int32);
    b.AddFieldDesc(u"DocumentNumber"_s, String, 15);
    b.AddFieldDesc(u"DateReceived"_s, Date);
    b.AddFieldDesc(u"ItemID"_s, Int32);
    b.AddFieldDesc(u"CatalogueNumber"_s, String, 25);
    b.AddFieldDesc(u"Name"_s, String, 65);
    // Amounts in this table are mostly Money, while the percentages and rates are Float.
    // SpDiscount is Money although AmountDiscount and ProductDiscount before it are Float, so the
    // three cannot be added up or treated alike.
    b.AddFieldDesc(u"Price"_s, Money);
    b.AddFieldDesc(u"PriceWithVat"_s, Money);
    // Whole numbers only: a rate of 10.5 would lose its fraction here. ShippingVat and HandlingVat
    // below, and Vat in Store.DB, are Float and can keep it, so a copy from Store.DB to this field
    // has to round.
    b.AddFieldDesc(u"VAT"_s, Int32);
    b.AddFieldDesc(u"Count"_s, Float);
    // Together with EStore this has the types of the index ix_ECustomer in Customers.DB, so the
    // customer of an order is found by the pair. The number alone can belong to customers of
    // several e-shops.
    b.AddFieldDesc(u"CustomerNumber"_s, Int32);
    b.AddFieldDesc(u"Level_ID"_s, Int32);
    b.AddFieldDesc(u"State"_s, String, 20);
    b.AddFieldDesc(u"State_ID"_s, Int32);
    b.AddFieldDesc(u"DateDelivered"_s, Date);
    b.AddFieldDesc(u"PaymentMethod"_s, String, 65);
    b.AddFieldDesc(u"PaymentMethodID"_s, Int32);
    b.AddFieldDesc(u"DeliveryMethod"_s, String, 65);
    b.AddFieldDesc(u"DeliveryMethodID"_s, Int32);
    b.AddFieldDesc(u"TaxDocument"_s, Bool);
    b.AddFieldDesc(u"AmountDiscount"_s, Float);
    b.AddFieldDesc(u"ProductDiscount"_s, Float);
    b.AddFieldDesc(u"SpDiscount"_s, Money);
    b.AddFieldDesc(u"Shipping"_s, Money);
    b.AddFieldDesc(u"ShippingWithVat"_s, Money);
    b.AddFieldDesc(u"Handling"_s, Money);
    b.AddFieldDesc(u"HandlingWithVat"_s, Money);
    b.AddFieldDesc(u"ShippingVat"_s, Float);
    b.AddFieldDesc(u"HandlingVat"_s, Float);
    b.AddFieldDesc(u"PriceSumWithoutVat"_s, Money);
    b.AddFieldDesc(u"PriceSumWithVat"_s, Money);
    b.AddFieldDesc(u"TotalWithVat"_s, Money);
    b.AddFieldDesc(u"Remark"_s, String, 255);
    b.AddFieldDesc(u"Cancel"_s, Bool);
    b.AddFieldDesc(u"DateChanged"_s, Timestamp);
    // The column is spelled differently from MeasurementUnit in Store.DB and is narrower, 15
    // characters against 20. Code that reads fields by name has to use this table's spelling, and
    // a copied unit has to be checked for length.
    b.AddFieldDesc(u"MeasurenmentUnit"_s, String, 15);
    b.AddFieldDesc(u"DateFulfilment"_s, Timestamp);
    b.AddFieldDesc(u"Properties"_s, Int32);
    b.AddFieldDesc(u"GroupOrder"_s, Int32);
    b.AddFieldDesc(u"OnlinePayment"_s, Int16);
    // Payment-card data taken from the e-shop (type, number, expiry, billing address, text): never
    // shown, printed or exported in full.
    b.AddFieldDesc(u"TypePC"_s, Int32);
    // Text and not a number: a card number can have up to 19 digits, far beyond the Int32 limit of
    // 2147483647. The 32 characters also leave room for separators.
    b.AddFieldDesc(u"NumberPC"_s, String, 32);
    b.AddFieldDesc(u"ExpirationPC"_s, Date);
    b.AddFieldDesc(u"AddressPC"_s, String, 255);
    b.AddFieldDesc(u"TextPC"_s, String, 255);
    b.AddFieldDesc(u"Currency"_s, String, 15);
    b.AddFieldDesc(u"Rate"_s, Float);
    b.AddFieldDesc(u"PartnerID"_s, String, 50);
    b.AddFieldDesc(u"IDES"_s, String, 32);
    // DokladS, DoklSCislo and DoklSRada have the same widths (12, 11 and 5) as in SObjH.DB, so
    // they can name the warehouse order that belongs to the e-shop order. Here the number stands
    // before the series; in SObjH.DB it is the other way round, so copy by name and not by
    // position.
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddPrimaryKey({u"Klic"_s});
    // Leads from a warehouse order (series, number) back to its e-shop rows. ItemID comes last, so
    // within one document the header row with ItemID 0 is read first and the item rows follow in
    // rising order.
    b.AddIndexDesc(u"ix_Objednavka"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"ItemID"_s},
                   ixCaseInsensitive | ixMaintained);
    // Finds one order of one e-shop. For order 17 with two items the rows come out as ItemID 0, 1,
    // 2: seeking the exact triple with 0 gives the header, and seeking only the first two fields
    // gives the whole order.
    b.AddIndexDesc(u"ix_EOrderNumber"_s, {u"EStore"_s, u"OrderNumber"_s, u"ItemID"_s},
                   ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// The price list: one row per warehouse (Sklad) and item number (PolozkaSkladu).
TableDef TableSCenik()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SCenik.DB"_s, 16384);
    // Sklad is 5 characters and PolozkaSkladu 15 in the price list and in its detail tables
    // SCenikCeny.DB, SPohyby.DB, SREZERV.DB and SVyrCis.DB. The detail links match on these two
    // fields, so a wider column has to be widened in all of them or longer values stop matching.
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    b.AddFieldDesc(u"TypPolozky"_s, String, 1);
    // Kept as text: a 13-digit EAN does not fit an Int32, and leading zeros are part of the code.
    // The index ixEAN below sorts it as text as well.
    b.AddFieldDesc(u"CarovyKod"_s, String, 20);
    b.AddFieldDesc(u"Nazev"_s, String, 50);
    // As wide as the key Skupina of SSkupiny.DB. The row holds the group's text and not a number,
    // so renaming a group there leaves the old name here until the price list is updated too.
    b.AddFieldDesc(u"Skupina"_s, String, 30);
    b.AddFieldDesc(u"ObjednCislo"_s, String, 20);
    b.AddFieldDesc(u"Jednotka"_s, String, 10);
    b.AddFieldDesc(u"Jednotka1"_s, String, 10);
    b.AddFieldDesc(u"MnozstviJ1"_s, Float);
    b.AddFieldDesc(u"Jednotka2"_s, String, 10);
    b.AddFieldDesc(u"MnozstviJ2"_s, Float);
    // SazbaDPHn and SazbaDPHp are two-character codes. ESazbaDPHn and ESazbaDPHp further down are
    // Float, so despite the similar names the two pairs cannot be compared or assigned to each
    // other.
    b.AddFieldDesc(u"SazbaDPHn"_s, String, 2);
    b.AddFieldDesc(u"SazbaDPHp"_s, String, 2);
    b.AddFieldDesc(u"Dodavatel"_s, String, 10);
    b.AddFieldDesc(u"NazevDodavatele"_s, String, 30);
    // Prices and quantities here are Float, and binary floating point cannot hold most decimal
    // fractions exactly: 0.1 + 0.2 gives 0.30000000000000004. Round before comparing two amounts
    // for equality or before showing them.
    b.AddFieldDesc(u"NakupniCena"_s, Float);
    b.AddFieldDesc(u"Rabat"_s, Float);
    b.AddFieldDesc(u"Marze"_s, Float);
    b.AddFieldDesc(u"Prirazka"_s, Float);
    b.AddFieldDesc(u"ProdejniCena"_s, Float);
    b.AddFieldDesc(u"MC"_s, Float);
    b.AddFieldDesc(u"SkladovaCena"_s, Float);
    // Mnozstvi, Rezervace and Objednano are plain stored columns. The definition has no link to
    // the movement rows of SPohyby.DB or the reservation rows of SREZERV.DB, so code that writes
    // those rows must update this row as well if the figures are to agree.
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"HmotnostKg"_s, Float);
    b.AddFieldDesc(u"MinMnozstvi"_s, Float);
    b.AddFieldDesc(u"MaxMnozstvi"_s, Float);
    b.AddFieldDesc(u"Rezervace"_s, Float);
    b.AddFieldDesc(u"Objednano"_s, Float);
    b.AddFieldDesc(u"DatumPoslObj"_s, Date);
    b.AddFieldDesc(u"Prepocet"_s, Bool);
    b.AddFieldDesc(u"PDatumU"_s, Date);
    b.AddFieldDesc(u"PMnozstviU"_s, Float);
    b.AddFieldDesc(u"PSkladovaCenaU"_s, Float);
    b.AddFieldDesc(u"DatPosPohybu"_s, Date);
    b.AddFieldDesc(u"DatPosNakupu"_s, Date);
    // Written with a small c, unlike PosProdCena two lines below. A field name put together in
    // code from parts has to follow this spelling.
    b.AddFieldDesc(u"PosNakcena"_s, Float);
    b.AddFieldDesc(u"DatPosProdeje"_s, Date);
    b.AddFieldDesc(u"PosProdCena"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"DatumPocSt"_s, Date);
    b.AddFieldDesc(u"MnozstviPocSt"_s, Float);
    b.AddFieldDesc(u"CenaPocSt"_s, Float);
    b.AddFieldDesc(u"Ucet"_s, String, 6);
    b.AddFieldDesc(u"GenerovatPohyb"_s, Bool);
    b.AddFieldDesc(u"VyrobniCisla"_s, Bool);
    b.AddFieldDesc(u"KodObalu"_s, String, 15);
    b.AddFieldDesc(u"ObvyklaZaruka"_s, String, 10);
    b.AddFieldDesc(u"CisObr"_s, Int32);
    b.AddFieldDesc(u"KlicPopis"_s, Int32);
    b.AddFieldDesc(u"KlicPopisPol"_s, Int32);
    b.AddFieldDesc(u"Exportovat"_s, Bool);
    b.AddFieldDesc(u"ZaokrNahoruZ"_s, Bool);
    b.AddFieldDesc(u"ZaokrNahoruMC"_s, Bool);
    b.AddFieldDesc(u"PocetMistZ"_s, Int32);
    b.AddFieldDesc(u"PocetMistMC"_s, Int32);
    // Four pairs of margin and price, numbered 1 to 4. SParamSkl.DB has the margins MarzeD1 to
    // MarzeD4 per warehouse under the same names but without the prices, so a fifth pair would
    // need a change in both tables.
    b.AddFieldDesc(u"MarzeD1"_s, Float);
    b.AddFieldDesc(u"CenaD1"_s, Float);
    b.AddFieldDesc(u"MarzeD2"_s, Float);
    b.AddFieldDesc(u"CenaD2"_s, Float);
    b.AddFieldDesc(u"MarzeD3"_s, Float);
    b.AddFieldDesc(u"CenaD3"_s, Float);
    b.AddFieldDesc(u"MarzeD4"_s, Float);
    b.AddFieldDesc(u"CenaD4"_s, Float);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"AktualizacePC"_s, Bool);
    b.AddFieldDesc(u"AktualizaceNC"_s, Bool);
    b.AddFieldDesc(u"AktualizaceDC"_s, Bool);
    b.AddFieldDesc(u"AktualDodav"_s, Bool);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Blokace"_s, Float);
    b.AddFieldDesc(u"DealerZPC"_s, Bool);
    b.AddFieldDesc(u"Poloha"_s, String, 45);
    b.AddFieldDesc(u"ZakazSlevP"_s, Bool);
    b.AddFieldDesc(u"KlicPopisZ"_s, Int32);
    b.AddFieldDesc(u"ESazbaDPHn"_s, Float);
    b.AddFieldDesc(u"ESazbaDPHp"_s, Float);
    b.AddFieldDesc(u"ZakazRozpoctu"_s, Bool);
    b.AddFieldDesc(u"PovolenyUbytek"_s, Float);
    // The Filler columns are part of the stored row like any others, and other tables repeat them
    // with different widths. FillerA1 takes 20 characters here and FillerA2 takes 10;
    // SIntrastat.DB and SObjP.DB have 10 and 20. Copying them by name between such tables can cut
    // the text.
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerB2"_s, Bool);
    b.AddFieldDesc(u"ObrFileName"_s, String, 255);
    b.AddFieldDesc(u"IntraStatZnak"_s, String, 3);
    // As wide as the key KodKN of SKodyKN.DB, so a code from that list fits without being cut.
    b.AddFieldDesc(u"IntraKod"_s, String, 10);
    b.AddFieldDesc(u"IntraKoefMJ"_s, Float);
    b.AddFieldDesc(u"IntraVlHmMJ"_s, Float);
    b.AddFieldDesc(u"IntraDoplMJ"_s, String, 3);
    b.AddFieldDesc(u"IntraDopMJText"_s, String, 50);
    b.AddFieldDesc(u"ZarukaProdej"_s, String, 10);
    b.AddFieldDesc(u"CenaRecykl"_s, Float);
    // Has the type of the key Klic in SEOddeleni.DB. The table definition does not enforce any
    // link, so deleting a department does not clear the number here.
    b.AddFieldDesc(u"EOddeleniID"_s, Int32);
    b.AddFieldDesc(u"ENovinka"_s, Bool);
    b.AddFieldDesc(u"EVyprodej"_s, Bool);
    b.AddFieldDesc(u"ETip"_s, Bool);
    b.AddFieldDesc(u"ENeodeslat"_s, Bool);
    b.AddFieldDesc(u"EDodani"_s, Float);
    b.AddFieldDesc(u"EPridano"_s, Date);
    // Takes a name from SVyrobci.DB (45 characters) with room to spare, and has the width of
    // Producer in Store.DB. In the other direction, towards SVyrobci.DB, a name of 46 to 50
    // characters would not fit.
    b.AddFieldDesc(u"EVyrobce"_s, String, 50);
    // A BlobMemo can hold text longer than 255 characters, but Paradox cannot index such a field,
    // so a search in it has to read the rows.
    b.AddFieldDesc(u"EPopis"_s, BlobMemo, 230);
    b.AddFieldDesc(u"TextRecykl"_s, String, 45);
    b.AddFieldDesc(u"AOdmeny"_s, Float);
    // KodRecyklace (15) and TextRecykl (45) have the widths of the code and text in SCisRecykl.DB.
    // The price-list row has columns for the text and CenaRecykl as well as the code, so an edit
    // in the code list does not reach items by itself.
    b.AddFieldDesc(u"KodRecyklace"_s, String, 15);
    b.AddFieldDesc(u"RecyklsDPH"_s, Bool);
    b.AddFieldDesc(u"Neaktivni"_s, Bool);
    // The warehouse comes first, so the same item number may exist in several warehouses as
    // separate rows, each with its own prices and stock. An item is fully named only by both
    // fields.
    b.AddPrimaryKey({u"Sklad"_s, u"PolozkaSkladu"_s});
    // Sklad comes first, so this serves a bar code looked up within one known warehouse. A search
    // for a bar code across all warehouses has to repeat the seek for each of them.
    b.AddIndexDesc(u"ixEAN"_s, {u"Sklad"_s, u"CarovyKod"_s}, ixCaseInsensitive | ixMaintained);
    // Here the warehouse is left out, so the list sorted by Nazev mixes the warehouses. Rows with
    // the same name stand together whatever their Sklad.
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    // The item number alone without case: a lookup by an item number typed
    // in part (whatever the warehouse) seeks it instead of reading the list.
    b.AddIndexDesc(u"ixPolozkaSkladu"_s, {u"PolozkaSkladu"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Named price definitions for single price-list items, with validity, margin, discount and
// Zaokrouhleni. The invoicing and warehouse data module opens it as a detail of SCenik.DB on
// Sklad, PolozkaSkladu through ixCenyPol. The primary key is Nazev alone.
TableDef TableSCenikCeny()
{
    using enum FieldType;
    // This table and SGlobalCeny.DB share their price-definition fields with the same types and
    // widths. Keep them in step when one changes, so that a definition can be moved between them
    // without loss.
    TableDescBuilder b;
    b.NewTableDesc(u"SCenikCeny.DB"_s, 4096);
    // Only 10 characters, while Nazev in SCenik.DB has 50: here it is the short name of a price
    // definition and also the key, and the longer text goes to Popis.
    b.AddFieldDesc(u"Nazev"_s, String, 10);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    b.AddFieldDesc(u"KlicPol"_s, Int32);
    b.AddFieldDesc(u"Popis"_s, String, 50);
    b.AddFieldDesc(u"DealerCenik"_s, Bool);
    b.AddFieldDesc(u"Platnost"_s, String, 1);
    b.AddFieldDesc(u"PlatnostOd"_s, Date);
    b.AddFieldDesc(u"PlatnostDo"_s, Date);
    b.AddFieldDesc(u"TvoritZCeny"_s, String, 2);
    b.AddFieldDesc(u"Marze"_s, Float);
    b.AddFieldDesc(u"Rabat"_s, Float);
    b.AddFieldDesc(u"Sleva"_s, Float);
    // An Int32, whereas Zaokrouhleni in the invoice headers SPFH.DB and Svfh.DB is a Float. The
    // shared name does not mean a shared meaning or range, so do not pass values between them.
    b.AddFieldDesc(u"Zaokrouhleni"_s, Int32);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Nazev"_s});
    // The key starts with Nazev, which is of no use for finding the rows of one item, so the
    // detail link from the price list needs this index. Without it that link has no order to work
    // on.
    b.AddIndexDesc(u"ixCenyPol"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Rows attached to a price-list item: the invoicing and warehouse data module opens it as a detail
// of SCenik.DB, matching the item's Sklad, PolozkaSkladu against SkladZ, PolozkaSkladuZ.
TableDef TableSCenikPol()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SCenikPol.DB"_s, 4096);
    // A row names two items: SkladZ, PolozkaSkladuZ is the price-list item it belongs to, and
    // Sklad, PolozkaSkladu is the item it points at. Both pairs have the same widths, so mixing
    // them up raises no error and only gives wrong links. Only the first pair is covered by the
    // key.
    b.AddFieldDesc(u"SkladZ"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladuZ"_s, String, 15);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    b.AddFieldDesc(u"KlicPol"_s, Int32);
    b.AddFieldDesc(u"Text"_s, String, 50);
    b.AddFieldDesc(u"Jednotka"_s, String, 10);
    b.AddFieldDesc(u"ZaklJednVJedn"_s, Float);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"Naskladnit"_s, Bool);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"SkladZ"_s, u"PolozkaSkladuZ"_s});
    return b.Finish();
}

// Code list of recycling fees.
TableDef TableSCisRecykl()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SCisRecykl.DB"_s, 4096);
    b.AddFieldDesc(u"KodRecyklace"_s, String, 15);
    b.AddFieldDesc(u"TextRecyklace"_s, String, 45);
    b.AddFieldDesc(u"CenaRecyklace"_s, Float);
    b.AddFieldDesc(u"VcetneDPH"_s, Bool);
    // A two-character code here, like SazbaDPHn in SCenik.DB. In SklOperP.DB, SObjP.DB, SPohyby.DB
    // and both invoice item tables the same name is a Float, so this value cannot be copied there
    // directly.
    b.AddFieldDesc(u"SazbaDPH"_s, String, 2);
    b.AddPrimaryKey({u"KodRecyklace"_s});
    return b.Finish();
}

// Departments of the e-shop.
TableDef TableSEOddeleni()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SEOddeleni.DB"_s, 4096);
    // The department's own number is the key, and Oddeleni has no index. Two departments may
    // therefore bear the same name, and finding one by its name means reading the table, which is
    // acceptable for a short list.
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Oddeleni"_s, String, 35);
    b.AddFieldDesc(u"RodicID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddPrimaryKey({u"Klic"_s});
    return b.Finish();
}

// Named price definitions for the whole price list: the fields of SCenikCeny.DB without the item
// fields Sklad, PolozkaSkladu and KlicPol.
TableDef TableSGlobalCeny()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SGlobalCeny.DB"_s, 4096);
    b.AddFieldDesc(u"Nazev"_s, String, 10);
    b.AddFieldDesc(u"Popis"_s, String, 50);
    b.AddFieldDesc(u"DealerCenik"_s, Bool);
    b.AddFieldDesc(u"Platnost"_s, String, 1);
    b.AddFieldDesc(u"PlatnostOd"_s, Date);
    b.AddFieldDesc(u"PlatnostDo"_s, Date);
    b.AddFieldDesc(u"TvoritZCeny"_s, String, 2);
    b.AddFieldDesc(u"Marze"_s, Float);
    b.AddFieldDesc(u"Rabat"_s, Float);
    b.AddFieldDesc(u"Sleva"_s, Float);
    b.AddFieldDesc(u"Zaokrouhleni"_s, Int32);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Names must differ within this table only. The same Nazev may also exist in SCenikCeny.DB, so
    // code that looks a price definition up by name has to know which of the two tables it means.
    b.AddPrimaryKey({u"Nazev"_s});
    return b.Finish();
}

// Intrastat records.
TableDef TableSIntrastat()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SIntrastat.DB"_s, 4096);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Source"_s, String, 2);
    // Doklad (12) stands beside DoklSRada (5) and DoklSCislo (11). Rows are tied to their source
    // document through the last two, since the index ixSelect below uses them and not Doklad.
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    // An Int32 here, but a Bool under the same name in SPFH.DB and Svfh.DB. Taking the value over
    // from an invoice header needs an explicit translation of true and false into the numbers used
    // in this table.
    b.AddFieldDesc(u"DovozVyvoz"_s, Int32);
    b.AddFieldDesc(u"IDPolozky"_s, Int32);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    // Five characters wider than PolozkaSkladu in the price list (15), so every item number fits.
    // In the other direction a value of 16 to 20 characters could not match any price-list row.
    b.AddFieldDesc(u"PolozkaSkl"_s, String, 20);
    b.AddFieldDesc(u"NazevPolSkl"_s, String, 50);
    b.AddFieldDesc(u"KodPol"_s, String, 8);
    b.AddFieldDesc(u"ZemeOdPrij"_s, String, 2);
    b.AddFieldDesc(u"KrajOdPrij"_s, String, 2);
    b.AddFieldDesc(u"ZemePuvodu"_s, String, 2);
    b.AddFieldDesc(u"DruhObchodu"_s, String, 2);
    b.AddFieldDesc(u"DruhDopravy"_s, String, 1);
    b.AddFieldDesc(u"DodPodminky"_s, String, 3);
    b.AddFieldDesc(u"ZvlPohyb"_s, String, 2);
    b.AddFieldDesc(u"StatZnak"_s, String, 2);
    b.AddFieldDesc(u"NazevZbozi"_s, String, 80);
    b.AddFieldDesc(u"VlHmotnost"_s, Float);
    b.AddFieldDesc(u"MnozstviMJ"_s, Float);
    b.AddFieldDesc(u"HodnotaFakt"_s, Float);
    b.AddFieldDesc(u"HodnotaStat"_s, Float);
    b.AddFieldDesc(u"Transakce"_s, String, 2);
    b.AddFieldDesc(u"Pozn1"_s, String, 40);
    b.AddFieldDesc(u"Pozn2"_s, String, 40);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    // The widths are swapped against most other tables: FillerA1 has 10 characters and FillerA2
    // has 20.
    b.AddFieldDesc(u"FillerA1"_s, String, 10);
    b.AddFieldDesc(u"FillerA2"_s, String, 20);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerB2"_s, Bool);
    b.AddPrimaryKey({u"Klic"_s});
    // Goes from the source of a record down to the single document item. Source comes first
    // because a series and number may mean different documents in different sources. A seek on the
    // first three fields gives all records of one document, for example to replace them when the
    // document changes.
    b.AddIndexDesc(u"ixSelect"_s, {u"Source"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"IDPolozky"_s},
                   ixCaseInsensitive | ixMaintained);
    // Splits the records by DovozVyvoz alone. Rows with the same value are not sorted by date or
    // document, so a report that needs such an order has to sort them itself.
    b.AddIndexDesc(u"ixDovozVyvoz"_s, {u"DovozVyvoz"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Headers of warehouse operations, keyed by document series and number.
TableDef TableSklOperH()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SklOperH.DB"_s, 4096);
    // The pair DoklSRada (5) and DoklSCislo (11) opens the header tables SklOperH.DB, SObjH.DB,
    // SPFH.DB and Svfh.DB and their item tables. The items are linked through it, so both widths
    // must stay equal in header and items.
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    // At 12 characters this field cannot hold the series and number at their full widths, since 5
    // + 11 = 16. Links between headers and items use the two key fields, and this one serves as
    // the shorter document label.
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"SouvisejiciDoklad"_s, String, 12);
    b.AddFieldDesc(u"TypDokladu"_s, String, 2);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"NazevSkladu"_s, String, 30);
    b.AddFieldDesc(u"Pohyb"_s, String, 5);
    b.AddFieldDesc(u"NazevPohybu"_s, String, 30);
    b.AddFieldDesc(u"Prijem"_s, Bool);
    b.AddFieldDesc(u"PocStav"_s, Bool);
    b.AddFieldDesc(u"Prevod"_s, Bool);
    b.AddFieldDesc(u"KdyUskutUP"_s, Date);
    b.AddFieldDesc(u"KdyVyhotUD"_s, Date);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"CelkemVlastni"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    // Takes 12 characters, like DokladS. Objednavka in the invoice headers has 40, so a longer
    // text from there does not fit here.
    b.AddFieldDesc(u"Objednavka"_s, String, 12);
    b.AddFieldDesc(u"Faktura"_s, String, 12);
    b.AddFieldDesc(u"PocetPolozek"_s, Int32);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaOddeleni"_s, String, 30);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    b.AddFieldDesc(u"FirmaICO"_s, String, 10);
    // Fits the longest VAT numbers used in the EU, a two-letter country code with 12 characters
    // after it: 2 + 12 = 14. A Czech one has CZ and 8 to 10 digits, so at most 12.
    b.AddFieldDesc(u"FirmaDIC"_s, String, 14);
    b.AddFieldDesc(u"TypCeny"_s, String, 5);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"Rozpracovano"_s, Bool);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerB2"_s, Bool);
    b.AddFieldDesc(u"TypPlneni"_s, String, 1);
    // A one-character String here, as in the invoice headers, but a Bool in the item table
    // SklOperP.DB. Header and item states under this name have to be translated and cannot be
    // compared directly.
    b.AddFieldDesc(u"Uctovano"_s, String, 1);
    b.AddFieldDesc(u"DatumUctA"_s, Date);
    b.AddFieldDesc(u"DokladUctA"_s, String, 12);
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s});
    // For browsing one series by date. DoklSCislo at the end gives documents of the same day a
    // fixed order; without it their order would not follow the document number.
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklSRada"_s, u"KdyUskutUP"_s, u"DoklSCislo"_s},
                   ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    // The same three fields as ixRadaDatum with the date moved to the front, for browsing all
    // series together. For example, a document of 2 January in series B comes after one of 1
    // January in series C here, while ixRadaDatum lists the whole of B before C.
    b.AddIndexDesc(u"ixDatum"_s, {u"KdyUskutUP"_s, u"DoklSRada"_s, u"DoklSCislo"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Items of warehouse operations; the invoicing and warehouse data module opens them as details of
// SklOperH.DB by DoklSRada, DoklSCislo.
TableDef TableSklOperP()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SklOperP.DB"_s, 4096);
    // The first two fields repeat the header's key with the same types and widths, and Klic then
    // tells the items of one document apart. An item written with a series or number that has no
    // header is accepted by the table but will not appear under any document.
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KlicSklad"_s, Int32);
    // KlicSkladP stands to KlicSklad as the other fields ending in P stand to their namesakes: it
    // belongs to the receiving side of a transfer.
    b.AddFieldDesc(u"KlicSkladP"_s, Int32);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    b.AddFieldDesc(u"CarovyKod"_s, String, 20);
    b.AddFieldDesc(u"TypPolozky"_s, String, 1);
    b.AddFieldDesc(u"Text"_s, String, 50);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"Jednotka"_s, String, 10);
    // Both sides of a row have such a factor, this one and ZaklJednVJednP. The quantities Mnozstvi
    // and MnozstviP are therefore given in units that can differ, and they must not be compared
    // without taking the factors into account.
    b.AddFieldDesc(u"ZaklJednVJedn"_s, Float);
    b.AddFieldDesc(u"JednCena"_s, Float);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"AditMnozstvi"_s, Float);
    b.AddFieldDesc(u"Pohyb"_s, String, 5);
    b.AddFieldDesc(u"NazevPohybu"_s, String, 30);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    b.AddFieldDesc(u"Prijem"_s, Bool);
    b.AddFieldDesc(u"PocStav"_s, Bool);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetDal"_s, String, 6);
    b.AddFieldDesc(u"Odepisovat"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Inventura"_s, Bool);
    b.AddFieldDesc(u"Prevod"_s, Bool);
    b.AddFieldDesc(u"StrediskoP"_s, String, 5);
    b.AddFieldDesc(u"VykonP"_s, String, 5);
    // A job code of the receiving side, as wide as Zakazka.
    b.AddFieldDesc(u"ZakazkaP"_s, String, 12);
    b.AddFieldDesc(u"PCMnozstvi"_s, Float);
    // Spelled with a small v, while SObjP.DB, SPohyby.DB, Spfp.DB and Svfp.DB write CastkaVCizi.
    // Code shared by the item tables has to treat this name separately if it compares names
    // exactly.
    b.AddFieldDesc(u"CastkavCizi"_s, Float);
    b.AddFieldDesc(u"SazbaDPH"_s, Float);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerB2"_s, Bool);
    // A Bool per item; the header SklOperH.DB has a one-character String of the same name.
    // DokladUctA and DatumUctA exist in both tables with equal types, though in the opposite
    // order.
    b.AddFieldDesc(u"Uctovano"_s, Bool);
    b.AddFieldDesc(u"DokladUctA"_s, String, 12);
    b.AddFieldDesc(u"DatumUctA"_s, Date);
    // From here on come the receiving side's copies of the item fields, each named as its original
    // with P added and with the same type and width. When an original is widened, its P field must
    // follow, or a transfer would cut the value. CarovyKod and UcetDal have no such copy.
    b.AddFieldDesc(u"SkladP"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladuP"_s, String, 15);
    b.AddFieldDesc(u"TextP"_s, String, 50);
    b.AddFieldDesc(u"TypPolozkyP"_s, String, 1);
    b.AddFieldDesc(u"JednotkaP"_s, String, 10);
    b.AddFieldDesc(u"MnozstviP"_s, Float);
    b.AddFieldDesc(u"ZaklJednVJednP"_s, Float);
    b.AddFieldDesc(u"JednCenaP"_s, Float);
    b.AddFieldDesc(u"CelkemP"_s, Float);
    b.AddFieldDesc(u"UcetMDP"_s, String, 6);
    b.AddFieldDesc(u"PohybP"_s, String, 5);
    b.AddFieldDesc(u"NazevPohybuP"_s, String, 30);
    // Klic has to be unique only within its own document: item 1 may exist in each of them. Since
    // the series and number lead, all items of a document lie together in the order of Klic, which
    // is what the link from SklOperH.DB needs.
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s});
    // Text is the first and only field, so the index finds items across all documents. The result
    // has to be traced back to its header through DoklSRada and DoklSCislo.
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Code list of KodKN codes with a description and a supplementary unit.
TableDef TableSKodyKN()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SKodyKN.DB"_s, 4096);
    // The code itself is the key and is kept as text, so leading zeros survive. Codes also sort by
    // characters and not by value: 10 comes before 9.
    b.AddFieldDesc(u"KodKN"_s, String, 10);
    b.AddFieldDesc(u"Popis"_s, String, 100);
    b.AddFieldDesc(u"DoplnJedn"_s, String, 5);
    b.AddPrimaryKey({u"KodKN"_s});
    return b.Finish();
}

// Headers of issued and received orders, keyed by document series and number.
TableDef TableSObjH()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SObjH.DB"_s, 4096);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"DokladSkladu"_s, String, 12);
    b.AddFieldDesc(u"SouvisejiciDoklad"_s, String, 12);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    // Text and not a number. A variable symbol of a Czech payment may have 10 digits, up to
    // 9999999999, which is more than an Int32 can hold. As text, 0012 and 12 are different values,
    // in the index ixVarSym too.
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"TypDokladu"_s, String, 2);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"DatumDodani"_s, Date);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"CelkemVlastni"_s, Float);
    // Long enough for a three-letter ISO 4217 code such as CZK. Kurz and KurzMn follow it and have
    // to be read together with it: the table keeps the rate in the document, so it does not move
    // when a newer rate is entered elsewhere.
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    // The tax amounts form sets of a base and a tax: ZaklDPHz with DPHz, ZaklDPHs with DPHs, and
    // BezDane for the part without tax. The same five return further down with a C at the end. A
    // change to how one set is computed usually concerns the other set too.
    b.AddFieldDesc(u"ZaklDPHz"_s, Float);
    b.AddFieldDesc(u"DPHz"_s, Float);
    b.AddFieldDesc(u"ZaklDPHs"_s, Float);
    b.AddFieldDesc(u"DPHs"_s, Float);
    b.AddFieldDesc(u"BezDane"_s, Float);
    b.AddFieldDesc(u"CelkemBezOzn"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"ZpusobUhrady"_s, String, 1);
    // Only 10 characters here against 40 in SPFH.DB and Svfh.DB. A value taken from an order into
    // an invoice fits; the other way it may not.
    b.AddFieldDesc(u"ZpusobDopravy"_s, String, 10);
    // A stored number of items. The definition does not tie it to the rows of SObjP.DB, so code
    // that adds or deletes items must write this column too if it is to stay right.
    b.AddFieldDesc(u"PocetPolozek"_s, Int32);
    b.AddFieldDesc(u"TextNahoruKlic"_s, Int32);
    b.AddFieldDesc(u"TextDoluKlic"_s, Int32);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    // The partner's name and address are stored in the document and not only the code in Firma.
    // The row keeps these texts when the partner's details change elsewhere, so a reprint shows
    // what was saved with the document.
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaOddeleni"_s, String, 30);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    b.AddFieldDesc(u"FirmaICO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDIC"_s, String, 14);
    b.AddFieldDesc(u"TypCeny"_s, String, 5);
    b.AddFieldDesc(u"Rezervovat"_s, Bool);
    b.AddFieldDesc(u"CenySDPH"_s, Bool);
    b.AddFieldDesc(u"ZaokCelkem"_s, Int32);
    b.AddFieldDesc(u"ZaokrDPHUp"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"Stav"_s, String, 2);
    // CelkemVykryto and KVykryti are two stored amounts beside Celkem. Nothing in the table
    // computes one from the other, so code that changes one has to consider all three together.
    b.AddFieldDesc(u"CelkemVykryto"_s, Float);
    b.AddFieldDesc(u"KVykryti"_s, Float);
    b.AddFieldDesc(u"Rozpracovano"_s, Bool);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Faktura"_s, String, 12);
    b.AddFieldDesc(u"Vyhotovil"_s, String, 30);
    b.AddFieldDesc(u"TelefonV"_s, String, 20);
    b.AddFieldDesc(u"CiziSDPH"_s, String, 1);
    b.AddFieldDesc(u"FirmaZeme"_s, String, 25);
    // A second full set of partner fields, named as the first with DO after Firma. It goes further
    // than the first one in this table: it also has SWIFT, IBAN and the bank's place, for which
    // the plain Firma set has no columns here.
    b.AddFieldDesc(u"FirmaDO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDONazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaDOOddeleni"_s, String, 30);
    b.AddFieldDesc(u"FirmaDOJmeno"_s, String, 30);
    b.AddFieldDesc(u"FirmaDOUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaDOPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaDOMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaDOStat"_s, String, 4);
    b.AddFieldDesc(u"FirmaDOICO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDODIC"_s, String, 14);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"FirmaDOSWIFT"_s, String, 11);
    // 34 is the greatest length ISO 13616 allows; a Czech IBAN has 24 characters. A full-length
    // one fits only without the printed spaces: in groups of four it would need 8 more, 42 in all.
    b.AddFieldDesc(u"FirmaDOIBAN"_s, String, 34);
    b.AddFieldDesc(u"FirmaDOZeme"_s, String, 25);
    b.AddFieldDesc(u"FirmaDOMistoBanky"_s, String, 50);
    b.AddFieldDesc(u"ZaklDPHzC"_s, Float);
    b.AddFieldDesc(u"ZaklDPHsC"_s, Float);
    b.AddFieldDesc(u"DPHzC"_s, Float);
    b.AddFieldDesc(u"DPHsC"_s, Float);
    b.AddFieldDesc(u"BezDaneC"_s, Float);
    b.AddFieldDesc(u"CelkemBezOznC"_s, Float);
    b.AddFieldDesc(u"SazbaDPHz"_s, Float);
    b.AddFieldDesc(u"SazbaDPHs"_s, Float);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerB2"_s, Bool);
    // A third set of address fields, for the recipient. It has no registration or tax number,
    // unlike the Firma and FirmaDO sets, so a loop over the same endings for all three sets would
    // ask for columns that do not exist.
    b.AddFieldDesc(u"Prijemce"_s, String, 10);
    b.AddFieldDesc(u"PrijemceNazev"_s, String, 50);
    b.AddFieldDesc(u"PrijemceOddeleni"_s, String, 30);
    b.AddFieldDesc(u"PrijemceJmeno"_s, String, 30);
    b.AddFieldDesc(u"PrijemceUlice"_s, String, 25);
    b.AddFieldDesc(u"PrijemcePSC"_s, String, 10);
    b.AddFieldDesc(u"PrijemceMisto"_s, String, 30);
    b.AddFieldDesc(u"PrijemceStat"_s, String, 4);
    b.AddFieldDesc(u"PrijemceZeme"_s, String, 25);
    b.AddFieldDesc(u"TypPlneni"_s, String, 1);
    b.AddFieldDesc(u"DPHZaokMist"_s, Int32);
    // IDEStore and IDEObjedn have the types of EStore and OrderNumber in Orders.DB, so they can
    // point back to the e-shop order. Orders.DB points the other way with DoklSRada and
    // DoklSCislo; code that links or unlinks an order should keep both directions in step.
    b.AddFieldDesc(u"IDEStore"_s, String, 4);
    b.AddFieldDesc(u"IDEObjedn"_s, Int32);
    b.AddFieldDesc(u"Zdroj"_s, String, 1);
    b.AddFieldDesc(u"DPHZpol"_s, Bool);
    // Series and number together name a document, so numbering may start anew in each series.
    // DoklSCislo is text and therefore sorts by characters: 10 comes before 9 unless the numbers
    // are padded to equal length.
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s});
    // The ten indexes come in five pairs: date, DokladS, Firma, Text and VarSym, each once over
    // all series and once with DoklSRada in front (the names with Rada) for one series. A new sort
    // order in a list of documents needs both forms to work in both views.
    b.AddIndexDesc(u"ixDatum"_s, {u"Datum"_s, u"DoklSRada"_s, u"DoklSCislo"_s}, ixCaseInsensitive | ixMaintained);
    // DokladS is not the key, so the table itself accepts the same value twice. Code that looks a
    // document up here and expects one row has to allow for more.
    b.AddIndexDesc(u"ixDokladS"_s, {u"DokladS"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    // Within one series, by date and then by number. Seeking the series with a first and a last
    // date gives a period without reading the rest of the series.
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklSRada"_s, u"Datum"_s, u"DoklSCislo"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaDokladS"_s, {u"DoklSRada"_s, u"DokladS"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaFirma"_s, {u"DoklSRada"_s, u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklSRada"_s, u"Text"_s}, ixCaseInsensitive | ixMaintained);
    // The name ends in sym with a small s, while the matching index of SPFH.DB is ixRadaVarSym.
    // Code that chooses an index by its name for several tables must not build one spelling for
    // both.
    b.AddIndexDesc(u"ixRadaVarsym"_s, {u"DoklSRada"_s, u"VarSym"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixVarSym"_s, {u"VarSym"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Items of orders; the invoicing and warehouse data module opens them as details of SObjH.DB by
// DoklSRada, DoklSCislo.
TableDef TableSObjP()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SObjP.DB"_s, 4096);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    // Numbers the items within their order. Svfp.DB has KlicPolObj of the same type, so changing
    // the Klic of an existing item would cut the invoice items that refer to it loose.
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KlicSklad"_s, Int32);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    b.AddFieldDesc(u"CarovyKod"_s, String, 20);
    b.AddFieldDesc(u"Text"_s, String, 50);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"Jednotka"_s, String, 10);
    b.AddFieldDesc(u"ZaklJednVJedn"_s, Float);
    b.AddFieldDesc(u"JednCena"_s, Float);
    // The two-character tax code, while SazbaDPH further down holds a rate as a Float. Keeping
    // both in the item means that a later change of the rate behind a code does not alter an order
    // already saved.
    b.AddFieldDesc(u"ZkrDPH"_s, String, 2);
    b.AddFieldDesc(u"ZakladDPH"_s, Float);
    b.AddFieldDesc(u"CelkemDPH"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    b.AddFieldDesc(u"Stav"_s, String, 2);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    // A Float like Mnozstvi, so part deliveries of fractional quantities can be recorded. A test
    // whether the item is fully delivered should allow for rounding: three deliveries of 0.1 add
    // up to 0.30000000000000004, which is not equal to 0.3.
    b.AddFieldDesc(u"Dodano"_s, Float);
    b.AddFieldDesc(u"ObjCislo"_s, String, 20);
    b.AddFieldDesc(u"TypSazby"_s, String, 1);
    b.AddFieldDesc(u"Rezervovat"_s, Bool);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"CastkaVCizi"_s, Float);
    b.AddFieldDesc(u"JednCenaC"_s, Float);
    b.AddFieldDesc(u"CelkemC"_s, Float);
    // The item has its own Mena, Kurz and KurzMn beside those in the header SObjH.DB. The table
    // does not force them to agree, so code that changes the header's currency has to go through
    // the items as well.
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"SazbaDPH"_s, Float);
    b.AddFieldDesc(u"ZakladDPHC"_s, Float);
    b.AddFieldDesc(u"CelkemDPHC"_s, Float);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    // The text widths are 10 and 20 here, the reverse of Spfp.DB and Svfp.DB (20 and 10). An item
    // copied from an order to an invoice can therefore lose characters from FillerA2.
    b.AddFieldDesc(u"FillerA1"_s, String, 10);
    b.AddFieldDesc(u"FillerA2"_s, String, 20);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s});
    // The same three fields as the primary key, but compared without case. The index ixPolObj of
    // Svfp.DB shares the name and has other fields, so the name alone does not tell what can be
    // sought.
    b.AddIndexDesc(u"ixPolObj"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, ixCaseInsensitive | ixMaintained);
    // Finds the orders of an item across all series. The index of the same name in SCenik.DB holds
    // PolozkaSkladu alone; here Sklad comes first, so a seek has to supply the warehouse before
    // the item number.
    b.AddIndexDesc(u"ixPolozkaSkladu"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, ixCaseInsensitive | ixMaintained);
    // The same search limited to one series. Putting DoklSRada in front is what allows the limit:
    // a seek always works from the first index field onwards.
    b.AddIndexDesc(u"ixRadaPolozkaSkladu"_s, {u"DoklSRada"_s, u"Sklad"_s, u"PolozkaSkladu"_s},
                   ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklSRada"_s, u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Warehouse parameters, one row per warehouse (Sklad), edited on the warehouse pages of the
// company settings. The table has no primary key and no index.
TableDef TableSParamSkl()
{
    using enum FieldType;
    // Since no key is declared, the table does not refuse a second row for the same Sklad. Code
    // that adds a row must first check that the warehouse has none. Paradox also allows maintained
    // indexes only on keyed tables, so an index here would need a primary key first.
    TableDescBuilder b;
    b.NewTableDesc(u"SParamSkl.DB"_s, 2048);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    // As wide as PolozkaSkladu in the price list (15), so a value from here can be used as an item
    // number as it stands. PristiCislo in SSklady.DB has the same width.
    b.AddFieldDesc(u"PristiCisloCenPol"_s, String, 15);
    // A Float holding a sequence number. Whole numbers stay exact in a double up to 2 to the power
    // of 53, so counting in steps of 1 is reliable as long as no fractions are written.
    b.AddFieldDesc(u"PristiPoradiPolozky"_s, Float);
    b.AddFieldDesc(u"OznDealerCeny"_s, String, 1);
    // Marze and MarzeD1 to MarzeD4 repeat the margin names of SCenik.DB, there per item and here
    // per warehouse. Code that reads both tables at once has to say which of them it means.
    b.AddFieldDesc(u"Marze"_s, Float);
    b.AddFieldDesc(u"MarzeD1"_s, Float);
    b.AddFieldDesc(u"MarzeD2"_s, Float);
    b.AddFieldDesc(u"MarzeD3"_s, Float);
    b.AddFieldDesc(u"MarzeD4"_s, Float);
    b.AddFieldDesc(u"AktualizaceNC"_s, Bool);
    b.AddFieldDesc(u"AktualizacePC"_s, Bool);
    b.AddFieldDesc(u"AktualizaceDC"_s, Bool);
    b.AddFieldDesc(u"AktualDodav"_s, Bool);
    b.AddFieldDesc(u"PocetMistPC"_s, Int32);
    b.AddFieldDesc(u"PocetMistMC"_s, Int32);
    b.AddFieldDesc(u"ZaokrPCNahoru"_s, Bool);
    b.AddFieldDesc(u"ZaokrMCNahoru"_s, Bool);
    // Here starts a group of eight movement types with the endings Z, M, V, P, O, L, S, N. The
    // group returns with the prefixes VTypPohybu, SPTypP, SVTypP, IPTypP and IVTypP: 6 groups of
    // 8, 48 fields. A new ending needs a column in each group. All are 5 characters, like the key
    // TypPohybu of STypPoh.DB.
    b.AddFieldDesc(u"PTypPohybuZ"_s, String, 5);
    b.AddFieldDesc(u"PTypPohybuM"_s, String, 5);
    b.AddFieldDesc(u"PTypPohybuV"_s, String, 5);
    b.AddFieldDesc(u"PTypPohybuP"_s, String, 5);
    b.AddFieldDesc(u"PTypPohybuO"_s, String, 5);
    b.AddFieldDesc(u"PTypPohybuL"_s, String, 5);
    b.AddFieldDesc(u"PTypPohybuS"_s, String, 5);
    b.AddFieldDesc(u"PTypPohybuN"_s, String, 5);
    b.AddFieldDesc(u"VTypPohybuZ"_s, String, 5);
    b.AddFieldDesc(u"VTypPohybuM"_s, String, 5);
    b.AddFieldDesc(u"VTypPohybuV"_s, String, 5);
    b.AddFieldDesc(u"VTypPohybuP"_s, String, 5);
    b.AddFieldDesc(u"VTypPohybuO"_s, String, 5);
    b.AddFieldDesc(u"VTypPohybuL"_s, String, 5);
    b.AddFieldDesc(u"VTypPohybuS"_s, String, 5);
    b.AddFieldDesc(u"VTypPohybuN"_s, String, 5);
    b.AddFieldDesc(u"MetodaSkladu"_s, String, 1);
    b.AddFieldDesc(u"OceneniSkladu"_s, Bool);
    b.AddFieldDesc(u"CenyBezDPH"_s, Bool);
    b.AddFieldDesc(u"MinusProdej"_s, Bool);
    // After VFTextUD come pairs of a Druh code (5) and a text (30). Their endings are the eight of
    // the movement types and in addition X and Zaokr, so 10 pairs. The PF fields below repeat the
    // same pattern.
    b.AddFieldDesc(u"VFTextUD"_s, String, 30);
    b.AddFieldDesc(u"VFDruhZ"_s, String, 5);
    b.AddFieldDesc(u"VFTextZ"_s, String, 30);
    b.AddFieldDesc(u"VFDruhM"_s, String, 5);
    b.AddFieldDesc(u"VFTextM"_s, String, 30);
    b.AddFieldDesc(u"VFDruhV"_s, String, 5);
    b.AddFieldDesc(u"VFTextV"_s, String, 30);
    b.AddFieldDesc(u"VFDruhP"_s, String, 5);
    b.AddFieldDesc(u"VFTextP"_s, String, 30);
    b.AddFieldDesc(u"VFDruhO"_s, String, 5);
    b.AddFieldDesc(u"VFTextO"_s, String, 30);
    b.AddFieldDesc(u"VFDruhL"_s, String, 5);
    b.AddFieldDesc(u"VFTextL"_s, String, 30);
    b.AddFieldDesc(u"VFDruhS"_s, String, 5);
    b.AddFieldDesc(u"VFTextS"_s, String, 30);
    b.AddFieldDesc(u"VFDruhN"_s, String, 5);
    b.AddFieldDesc(u"VFTextN"_s, String, 30);
    b.AddFieldDesc(u"VFDruhX"_s, String, 5);
    b.AddFieldDesc(u"VFTextX"_s, String, 30);
    // The ending Zaokr is a word and not a letter, and it exists only in the VF and PF pairs. A
    // loop over one-letter endings misses it.
    b.AddFieldDesc(u"VFDruhZaokr"_s, String, 5);
    b.AddFieldDesc(u"VFTextZaokr"_s, String, 30);
    b.AddFieldDesc(u"PFTextUD"_s, String, 30);
    b.AddFieldDesc(u"PFDruhZ"_s, String, 5);
    b.AddFieldDesc(u"PFTextZ"_s, String, 30);
    b.AddFieldDesc(u"PFDruhM"_s, String, 5);
    b.AddFieldDesc(u"PFTextM"_s, String, 30);
    b.AddFieldDesc(u"PFDruhV"_s, String, 5);
    b.AddFieldDesc(u"PFTextV"_s, String, 30);
    b.AddFieldDesc(u"PFDruhP"_s, String, 5);
    b.AddFieldDesc(u"PFTextP"_s, String, 30);
    b.AddFieldDesc(u"PFDruhO"_s, String, 5);
    b.AddFieldDesc(u"PFTextO"_s, String, 30);
    b.AddFieldDesc(u"PFDruhL"_s, String, 5);
    b.AddFieldDesc(u"PFTextL"_s, String, 30);
    b.AddFieldDesc(u"PFDruhS"_s, String, 5);
    b.AddFieldDesc(u"PFTextS"_s, String, 30);
    b.AddFieldDesc(u"PFDruhN"_s, String, 5);
    b.AddFieldDesc(u"PFTextN"_s, String, 30);
    b.AddFieldDesc(u"PFDruhX"_s, String, 5);
    b.AddFieldDesc(u"PFTextX"_s, String, 30);
    b.AddFieldDesc(u"PFDruhZaokr"_s, String, 5);
    b.AddFieldDesc(u"PFTextZaokr"_s, String, 30);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    // These four groups shorten the name to TypP followed by the ending, so SPTypPZ ends in Z and
    // SPTypPP in P. The P before the ending is part of the name; do not take it for an ending.
    b.AddFieldDesc(u"SPTypPZ"_s, String, 5);
    b.AddFieldDesc(u"SPTypPM"_s, String, 5);
    b.AddFieldDesc(u"SPTypPV"_s, String, 5);
    b.AddFieldDesc(u"SPTypPP"_s, String, 5);
    b.AddFieldDesc(u"SPTypPO"_s, String, 5);
    b.AddFieldDesc(u"SPTypPL"_s, String, 5);
    b.AddFieldDesc(u"SPTypPS"_s, String, 5);
    b.AddFieldDesc(u"SPTypPN"_s, String, 5);
    b.AddFieldDesc(u"SVTypPZ"_s, String, 5);
    b.AddFieldDesc(u"SVTypPM"_s, String, 5);
    b.AddFieldDesc(u"SVTypPV"_s, String, 5);
    b.AddFieldDesc(u"SVTypPP"_s, String, 5);
    b.AddFieldDesc(u"SVTypPO"_s, String, 5);
    b.AddFieldDesc(u"SVTypPL"_s, String, 5);
    b.AddFieldDesc(u"SVTypPS"_s, String, 5);
    b.AddFieldDesc(u"SVTypPN"_s, String, 5);
    b.AddFieldDesc(u"IPTypPZ"_s, String, 5);
    b.AddFieldDesc(u"IPTypPM"_s, String, 5);
    b.AddFieldDesc(u"IPTypPV"_s, String, 5);
    b.AddFieldDesc(u"IPTypPP"_s, String, 5);
    b.AddFieldDesc(u"IPTypPO"_s, String, 5);
    b.AddFieldDesc(u"IPTypPL"_s, String, 5);
    b.AddFieldDesc(u"IPTypPS"_s, String, 5);
    b.AddFieldDesc(u"IPTypPN"_s, String, 5);
    b.AddFieldDesc(u"IVTypPZ"_s, String, 5);
    b.AddFieldDesc(u"IVTypPM"_s, String, 5);
    b.AddFieldDesc(u"IVTypPV"_s, String, 5);
    b.AddFieldDesc(u"IVTypPP"_s, String, 5);
    b.AddFieldDesc(u"IVTypPO"_s, String, 5);
    b.AddFieldDesc(u"IVTypPL"_s, String, 5);
    b.AddFieldDesc(u"IVTypPS"_s, String, 5);
    b.AddFieldDesc(u"IVTypPN"_s, String, 5);
    // Takes 128 characters, half of ObrFileName in SCenik.DB (255). If the two are joined into one
    // path, the result can have up to 383 characters and a separator, so a buffer or column for it
    // must not stop at 255.
    b.AddFieldDesc(u"ObrRoot"_s, String, 128);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerN3"_s, Float);
    b.AddFieldDesc(u"FillerN4"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 20);
    b.AddFieldDesc(u"FillerA3"_s, String, 20);
    b.AddFieldDesc(u"FillerA4"_s, String, 20);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerD3"_s, Date);
    b.AddFieldDesc(u"FillerD4"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"FillerI3"_s, Int32);
    b.AddFieldDesc(u"FillerI4"_s, Int32);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerB2"_s, Bool);
    b.AddFieldDesc(u"FillerB3"_s, Bool);
    b.AddFieldDesc(u"FillerB4"_s, Bool);
    b.AddFieldDesc(u"UctovatPrubezneA"_s, Bool);
    b.AddFieldDesc(u"DatumOdZauctA"_s, Date);
    b.AddFieldDesc(u"DatumDoZauctA"_s, Date);
    b.AddFieldDesc(u"DoklRadaUctObd"_s, String, 5);
    b.AddFieldDesc(u"DoklRadaUctDokl"_s, String, 5);
    b.AddFieldDesc(u"UctovatPoDokl"_s, Bool);
    b.AddFieldDesc(u"ZauctSklADo"_s, Date);
    b.AddFieldDesc(u"EObchod"_s, Bool);
    b.AddFieldDesc(u"EDoklRadaObj"_s, String, 5);
    // The pairs ending in Q belong with the VF and PF pairs above, though they stand apart near
    // the end of the table. With them each prefix has 11 pairs. Code that walks the columns by
    // position has to pick these up separately.
    b.AddFieldDesc(u"VFDruhQ"_s, String, 5);
    b.AddFieldDesc(u"VFTextQ"_s, String, 30);
    b.AddFieldDesc(u"PFDruhQ"_s, String, 5);
    b.AddFieldDesc(u"PFTextQ"_s, String, 30);
    b.AddFieldDesc(u"ZobrazitAO"_s, Bool);
    b.AddFieldDesc(u"TextAOPoplatku"_s, String, 40);
    b.AddFieldDesc(u"VystavilFa"_s, String, 40);
    // No primary key and no index.
    return b.Finish();
}

// Headers of received invoices, keyed by document series (DoklSRada) and number (DoklSCislo).
TableDef TableSPFH()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SPFH.DB"_s, 4096);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"Ukonceno"_s, Bool);
    b.AddFieldDesc(u"DokladSkladu"_s, String, 12);
    b.AddFieldDesc(u"SouvisejiciDoklad"_s, String, 12);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"TypDokladu"_s, String, 2);
    b.AddFieldDesc(u"KdyUskutUP"_s, Date);
    b.AddFieldDesc(u"KdyVyhotUD"_s, Date);
    b.AddFieldDesc(u"DatumSpl"_s, Date);
    b.AddFieldDesc(u"Text"_s, String, 40);
    // Five characters, like the Druh fields of the VF and PF pairs in SParamSkl.DB and Druh in the
    // item tables, so a code can pass between them unchanged.
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetDal"_s, String, 6);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"Zalohy"_s, Float);
    b.AddFieldDesc(u"CelkemVlastni"_s, Float);
    b.AddFieldDesc(u"ZalohyVlastni"_s, Float);
    b.AddFieldDesc(u"UhrazenoVse"_s, Bool);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"ZaokrDPHUp"_s, Bool);
    b.AddFieldDesc(u"ZaklDPHz"_s, Float);
    b.AddFieldDesc(u"UpravDPHz"_s, Float);
    b.AddFieldDesc(u"DPHz"_s, Float);
    b.AddFieldDesc(u"ZaklDPHs"_s, Float);
    b.AddFieldDesc(u"DPHs"_s, Float);
    b.AddFieldDesc(u"UpravDPHs"_s, Float);
    b.AddFieldDesc(u"BezDane"_s, Float);
    b.AddFieldDesc(u"CelkemBezOzn"_s, Float);
    b.AddFieldDesc(u"CelkemRozpustit"_s, Float);
    b.AddFieldDesc(u"CelkemOdepsat"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    // Free enough for a longer text (40), unlike Objednavka in SklOperH.DB (12). It is not indexed
    // in this table, while Svfh.DB has ixObjednavka and ixRadaObjednavka for the field of the same
    // name.
    b.AddFieldDesc(u"Objednavka"_s, String, 40);
    b.AddFieldDesc(u"ZpusobUhrady"_s, String, 1);
    b.AddFieldDesc(u"ZpusobDopravy"_s, String, 40);
    b.AddFieldDesc(u"ProcPenale"_s, Float);
    b.AddFieldDesc(u"DovozVyvoz"_s, Bool);
    // A Float in the invoice headers, unlike the Int32 of the same name in SCenikCeny.DB and
    // SGlobalCeny.DB. ZaokCelkem and DPHZaokMist in this table are the Int32 fields and are
    // separate from it.
    b.AddFieldDesc(u"Zaokrouhleni"_s, Float);
    b.AddFieldDesc(u"PocetPolozek"_s, Int32);
    b.AddFieldDesc(u"ZpusobUctovani"_s, String, 1);
    b.AddFieldDesc(u"Uctovano"_s, String, 1);
    b.AddFieldDesc(u"TextNahoruKlic"_s, Int32);
    b.AddFieldDesc(u"TextDoluKlic"_s, Int32);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    // A Czech account number has up to 6 digits of prefix, a hyphen and up to 10 digits, 17
    // characters in all, so it fits into 20. The bank code goes to KodBanky and is text, so a
    // leading zero is kept.
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaOddeleni"_s, String, 30);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    b.AddFieldDesc(u"FirmaICO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDIC"_s, String, 14);
    b.AddFieldDesc(u"TypCeny"_s, String, 5);
    b.AddFieldDesc(u"Rezervovat"_s, Bool);
    b.AddFieldDesc(u"CenySDPH"_s, Bool);
    b.AddFieldDesc(u"ZaokCelkem"_s, Int32);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    // This set spells ZakladDPHzJ in full, while the basic set and the sets ending in C and CJ
    // have ZaklDPHz. Adding J to the basic name therefore gives a column that does not exist.
    b.AddFieldDesc(u"ZakladDPHzJ"_s, Float);
    b.AddFieldDesc(u"DPHzJ"_s, Float);
    b.AddFieldDesc(u"ZakladDPHsJ"_s, Float);
    b.AddFieldDesc(u"DPHsJ"_s, Float);
    b.AddFieldDesc(u"BezDaneJ"_s, Float);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"CiziSDPH"_s, String, 1);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"TypDodani"_s, Bool);
    b.AddFieldDesc(u"SouhrnyDoklad"_s, Bool);
    b.AddFieldDesc(u"SazbaDPHz"_s, Float);
    b.AddFieldDesc(u"SazbaDPHs"_s, Float);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"FirmaSWIFT"_s, String, 11);
    b.AddFieldDesc(u"FirmaIBAN"_s, String, 34);
    b.AddFieldDesc(u"FirmaMistoBanky"_s, String, 50);
    b.AddFieldDesc(u"FirmaZeme"_s, String, 25);
    b.AddFieldDesc(u"ZaklDPHzC"_s, Float);
    b.AddFieldDesc(u"ZaklDPHsC"_s, Float);
    b.AddFieldDesc(u"DPHzC"_s, Float);
    b.AddFieldDesc(u"DPHsC"_s, Float);
    // The part without tax is called BezDPHC here and in Svfh.DB, but BezDaneC in SObjH.DB. Its
    // neighbours BezDane, BezDaneJ and BezDaneCJ keep the other form, so this one needs its name
    // written out when amounts are taken from an order.
    b.AddFieldDesc(u"BezDPHC"_s, Float);
    b.AddFieldDesc(u"ZaklDPHzCJ"_s, Float);
    b.AddFieldDesc(u"ZaklDPHsCJ"_s, Float);
    b.AddFieldDesc(u"DPHzCJ"_s, Float);
    b.AddFieldDesc(u"DPHsCJ"_s, Float);
    b.AddFieldDesc(u"BezDaneCJ"_s, Float);
    b.AddFieldDesc(u"DICVlastni"_s, String, 14);
    b.AddFieldDesc(u"KurzDPH"_s, Float);
    b.AddFieldDesc(u"UpravZaklS"_s, Float);
    b.AddFieldDesc(u"UpravZaklZ"_s, Float);
    // The endings of UpravZaklSc and UpravZaklZc have a small c, while UpravDPHzC and UpravDPHsC
    // have a capital one. Names derived by a rule from one pair do not match the other exactly.
    b.AddFieldDesc(u"UpravZaklSc"_s, Float);
    b.AddFieldDesc(u"UpravZaklZc"_s, Float);
    b.AddFieldDesc(u"UpravDPHzC"_s, Float);
    b.AddFieldDesc(u"UpravDPHsC"_s, Float);
    b.AddFieldDesc(u"TypPlneni"_s, String, 1);
    b.AddFieldDesc(u"CelkemBezOznC"_s, Float);
    b.AddFieldDesc(u"DPHZaokMist"_s, Int32);
    // Written DPHZPol here and DPHZpol in SObjH.DB and Svfh.DB. A comparison of names that
    // respects case takes them for different fields.
    b.AddFieldDesc(u"DPHZPol"_s, Bool);
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s});
    // Uses KdyUskutUP, while the index ixDatum of SObjH.DB uses Datum. The name is shared but a
    // seek has to fill in a different field; DatumDPH and DatumSpl are not indexed at all.
    b.AddIndexDesc(u"ixDatum"_s, {u"KdyUskutUP"_s, u"DoklSRada"_s, u"DoklSCislo"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDokladS"_s, {u"DokladS"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklSRada"_s, u"KdyUskutUP"_s, u"DoklSCislo"_s},
                   ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaDokladS"_s, {u"DoklSRada"_s, u"DokladS"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaFirma"_s, {u"DoklSRada"_s, u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklSRada"_s, u"Text"_s}, ixCaseInsensitive | ixMaintained);
    // The series comes first, so this finds a payment symbol within one series. When the series is
    // not known, as may happen with an incoming payment, ixVarSym is the one to use.
    b.AddIndexDesc(u"ixRadaVarSym"_s, {u"DoklSRada"_s, u"VarSym"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixVarSym"_s, {u"VarSym"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Items of received invoices; the invoicing and warehouse data module opens them as details of
// SPFH.DB by DoklSRada, DoklSCislo.
TableDef TableSpfp()
{
    using enum FieldType;
    TableDescBuilder b;
    // Mind the case of the name: Spfp.DB beside SPFH.DB. On a case-sensitive file system SPFP.DB
    // would be another file, so the spelling has to be the same wherever the table is opened.
    b.NewTableDesc(u"Spfp.DB"_s, 4096);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KlicSklad"_s, Int32);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    b.AddFieldDesc(u"TypPolozky"_s, String, 1);
    b.AddFieldDesc(u"CarovyKod"_s, String, 20);
    b.AddFieldDesc(u"Text"_s, String, 50);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"Jednotka"_s, String, 10);
    b.AddFieldDesc(u"ZaklJednVJedn"_s, Float);
    b.AddFieldDesc(u"JednCena"_s, Float);
    b.AddFieldDesc(u"Zaloha"_s, Bool);
    b.AddFieldDesc(u"ZkrDPH"_s, String, 2);
    b.AddFieldDesc(u"ProcSlevy"_s, Float);
    b.AddFieldDesc(u"ZakladDPH"_s, Float);
    b.AddFieldDesc(u"CelkemDPH"_s, Float);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetDal"_s, String, 6);
    // Rozpustit and Odepsat are marks on single items; the header has the matching sums
    // CelkemRozpustit and CelkemOdepsat. Changing a mark without recomputing the header leaves its
    // sums as they were. Svfp.DB has only Odepsat.
    b.AddFieldDesc(u"Rozpustit"_s, Bool);
    b.AddFieldDesc(u"Odepsat"_s, Bool);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"TypSazby"_s, String, 1);
    b.AddFieldDesc(u"ZalohaProforma"_s, Bool);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"CastkaVCizi"_s, Float);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    // Amounts with C at the end go with Mena, Kurz and KurzMn of the same item. They are stored
    // beside JednCena and the other plain amounts, so a new exchange rate calls for one of the two
    // sets to be recomputed.
    b.AddFieldDesc(u"JednCenaC"_s, Float);
    b.AddFieldDesc(u"CelkemC"_s, Float);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"ZakladDPHC"_s, Float);
    b.AddFieldDesc(u"CelkemDPHC"_s, Float);
    b.AddFieldDesc(u"SazbaDPH"_s, Float);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s});
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklSRada"_s, u"Text"_s}, ixCaseInsensitive | ixMaintained);
    // Answers what was bought of an item within one series; ixPolozkaSkladu below does so over all
    // series. Neither holds a date, so the latest purchase has to be picked from the matching rows
    // through their headers.
    b.AddIndexDesc(u"ixRadaPolozkaSkladu"_s, {u"DoklSRada"_s, u"Sklad"_s, u"PolozkaSkladu"_s},
                   ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixPolozkaSkladu"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Stock movements of price-list items; the invoicing and warehouse data module opens the table
// both on its own and, read-only, as a detail of SCenik.DB on Sklad, PolozkaSkladu through
// ixSklPol.
TableDef TableSPohyby()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SPohyby.DB"_s, 4096);
    b.AddFieldDesc(u"Klic"_s, Int32);
    // The document fields are DoklRada and DoklCislo here, without the S of DoklSRada and
    // DoklSCislo in the document tables, though the widths 5 and 11 are the same. A link has to
    // pair them by hand because the names do not match.
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    // Has the type of Klic in the item tables, so with the agenda, series and number it leads to
    // the document item behind the movement. It differs from Klic above, which numbers the
    // movements themselves.
    b.AddFieldDesc(u"KlicPol"_s, Int32);
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"TypPohybu"_s, String, 5);
    b.AddFieldDesc(u"NazevPohybu"_s, String, 30);
    // An Int32, where SklOperH.DB and SklOperP.DB have the Bool Prijem. Code that creates
    // movements from those rows has to turn the flag into a number.
    b.AddFieldDesc(u"SmerToku"_s, Int32);
    b.AddFieldDesc(u"Prevod"_s, Bool);
    b.AddFieldDesc(u"PocatecniStav"_s, Bool);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaOddeleni"_s, String, 30);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    // Copied from the partner's registration number (10).
    b.AddFieldDesc(u"FirmaICO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDIC"_s, String, 14);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    b.AddFieldDesc(u"Nazev"_s, String, 50);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"Jednotka"_s, String, 10);
    b.AddFieldDesc(u"ZaklJednVJedn"_s, Float);
    b.AddFieldDesc(u"AditMnozstvi"_s, Float);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"SkladovaCena"_s, Float);
    // The stock figure is saved with the movement. Inserting, changing or cancelling an earlier
    // movement of the same item does not alter the later rows by itself; they need a recalculation
    // in date order.
    b.AddFieldDesc(u"AktStavSkl"_s, Float);
    b.AddFieldDesc(u"PorusCasPosl"_s, Bool);
    b.AddFieldDesc(u"JednotkovaCena"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"DokladUct"_s, String, 12);
    b.AddFieldDesc(u"DoklRadaUct"_s, String, 5);
    b.AddFieldDesc(u"DoklCisloUct"_s, String, 11);
    b.AddFieldDesc(u"Zauctovano"_s, Bool);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetDal"_s, String, 6);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"CastkaVCizi"_s, Float);
    b.AddFieldDesc(u"SazbaDPH"_s, Float);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerB2"_s, Bool);
    b.AddFieldDesc(u"DatumUctA"_s, Date);
    b.AddFieldDesc(u"UIDUctA"_s, Int32);
    b.AddFieldDesc(u"Faktura"_s, String, 12);
    b.AddPrimaryKey({u"Klic"_s});
    // Serves the detail link from the price list. Datum is not part of it, so the movements of an
    // item do not come out by date from this index.
    b.AddIndexDesc(u"ixSklPol"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, ixCaseInsensitive | ixMaintained);
    // Sklad is also the first field of ixSklPol, so both indexes bring the movements of one
    // warehouse together. This one leaves out the item, so rows are not grouped by item within the
    // warehouse.
    b.AddIndexDesc(u"ixSklad"_s, {u"Sklad"_s}, ixCaseInsensitive | ixMaintained);
    // Finds the movements of a document, and with KlicPol those of a single item. Agenda takes
    // part because the same series and number may occur in two agendas; leaving it out of a seek,
    // for instance before deleting, would also hit the other document's movements.
    b.AddIndexDesc(u"ixDoklad"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s},
                   ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Reservations of price-list items; the invoicing and warehouse data module opens them as details
// of SCenik.DB on Sklad, PolozkaSkladu through ixPolozka.
TableDef TableSREZERV()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SREZERV.DB"_s, 4096);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"KlicPol"_s, Int32);
    b.AddFieldDesc(u"DatumRezervace"_s, Date);
    // A whole number beside the Date in DatumRezervace. The table holds no end date, so the end of
    // a reservation has to be worked out from the two fields and cannot be sought by an index.
    b.AddFieldDesc(u"DelkaRezervace"_s, Int32);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"Jednotka"_s, String, 10);
    b.AddFieldDesc(u"ZaklJednVJedn"_s, Float);
    b.AddFieldDesc(u"JednCena"_s, Float);
    b.AddFieldDesc(u"SmerToku"_s, Int32);
    b.AddFieldDesc(u"AditMnozstvi"_s, Float);
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    // Takes 50 characters, while Poznamka in the order and invoice items has 30. A note copied
    // from an item fits here, but not always back.
    b.AddFieldDesc(u"Poznamka"_s, String, 50);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerB2"_s, Bool);
    b.AddFieldDesc(u"Typ"_s, String, 1);
    b.AddPrimaryKey({u"Klic"_s});
    b.AddIndexDesc(u"ixPolozka"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, ixCaseInsensitive | ixMaintained);
    // Built like ixDoklad of SPohyby.DB, so the same four values find both the reservation and the
    // movements of a document item.
    b.AddIndexDesc(u"ixDoklad"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s},
                   ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Warehouses.
TableDef TableSSklady()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SSklady.DB"_s, 4096);
    // The code of a warehouse is repeated as text in the price list, documents, movements and
    // parameters. No link is enforced here, so changing or deleting a code has to be carried
    // through those tables, or their rows lose their warehouse.
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Uctovat"_s, Bool);
    b.AddFieldDesc(u"PristiCislo"_s, String, 15);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Sklad"_s});
    return b.Finish();
}

// Stock groups.
TableDef TableSSkupiny()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SSkupiny.DB"_s, 4096);
    // The group's name is itself the key, so two groups cannot share one, and a rename means a new
    // key value. SCenik.DB stores the same 30-character text.
    b.AddFieldDesc(u"Skupina"_s, String, 30);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Skupina"_s});
    return b.Finish();
}

// Goods offered in the e-shop, per e-shop (EStore) and item (ItemID).
TableDef TableStore()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Store.DB"_s, 16384, u"anczech"_s);
    b.AddFieldDesc(u"EStore"_s, String, 4);
    b.AddFieldDesc(u"ItemID"_s, Int32);
    // CatalogueNumber (25) and Name (65) are as wide as in Orders.DB, so an ordered item can carry
    // them without being cut. If they are widened here, Orders.DB has to follow.
    b.AddFieldDesc(u"CatalogueNumber"_s, String, 25);
    b.AddFieldDesc(u"Name"_s, String, 65);
    b.AddFieldDesc(u"Producer"_s, String, 50);
    b.AddFieldDesc(u"Description"_s, BlobMemo, 4);
    b.AddFieldDesc(u"EnhDescription"_s, BlobMemo, 4);
    b.AddFieldDesc(u"Discount"_s, Float);
    b.AddFieldDesc(u"IsNew"_s, Bool);
    // Prices are Float in this table but Money in Orders.DB. Comparing an ordered price with the
    // offered one therefore crosses two field types and should be done after rounding.
    b.AddFieldDesc(u"Price"_s, Float);
    b.AddFieldDesc(u"PriceWithVat"_s, Float);
    b.AddFieldDesc(u"Vat"_s, Float);
    b.AddFieldDesc(u"Added"_s, Timestamp);
    b.AddFieldDesc(u"ValidTo"_s, Timestamp);
    b.AddFieldDesc(u"Picture"_s, String, 255);
    b.AddFieldDesc(u"BigPicture"_s, String, 255);
    b.AddFieldDesc(u"PriceA"_s, Float);
    b.AddFieldDesc(u"PriceB"_s, Float);
    b.AddFieldDesc(u"PriceC"_s, Float);
    b.AddFieldDesc(u"PriceD"_s, Float);
    // AmountPrice1 to AmountPrice4 and, further down, MinAmount1 to MinAmount4 are numbered alike,
    // four of each. Another step would need a new column in both groups.
    b.AddFieldDesc(u"AmountPrice1"_s, Float);
    b.AddFieldDesc(u"AmountPrice2"_s, Float);
    b.AddFieldDesc(u"AmountPrice3"_s, Float);
    b.AddFieldDesc(u"AmountPrice4"_s, Float);
    b.AddFieldDesc(u"Properties"_s, Int32);
    b.AddFieldDesc(u"Weight"_s, Float);
    b.AddFieldDesc(u"WeightOfPacking"_s, Float);
    b.AddFieldDesc(u"CountInPacking"_s, Float);
    b.AddFieldDesc(u"SaleAllPacking"_s, Bool);
    b.AddFieldDesc(u"Guaranty"_s, Int32);
    b.AddFieldDesc(u"Term"_s, Int32);
    b.AddFieldDesc(u"MeasurementUnit"_s, String, 20);
    b.AddFieldDesc(u"Preparing"_s, Bool);
    b.AddFieldDesc(u"NotInStore"_s, Bool);
    b.AddFieldDesc(u"Changed"_s, Timestamp);
    // An Int16, while StoreLinks.DB has a Bool of the same name. Paradox cannot index a logical
    // field, so the index ixDeleteRecord below depends on this being a number.
    b.AddFieldDesc(u"DeleteRecord"_s, Int16);
    b.AddFieldDesc(u"SendPicture"_s, Bool);
    b.AddFieldDesc(u"SendBigPicture"_s, Bool);
    b.AddFieldDesc(u"IDES"_s, String, 32);
    b.AddFieldDesc(u"SendingNotAllowed"_s, Bool);
    b.AddFieldDesc(u"SellingNotAllowed"_s, Bool);
    b.AddFieldDesc(u"Hidden"_s, Bool);
    b.AddFieldDesc(u"CountInStore"_s, Float);
    b.AddFieldDesc(u"Sale"_s, Bool);
    b.AddFieldDesc(u"AmountPriceByDealer"_s, Bool);
    b.AddFieldDesc(u"MinAmount1"_s, Float);
    b.AddFieldDesc(u"MinAmount2"_s, Float);
    b.AddFieldDesc(u"MinAmount3"_s, Float);
    b.AddFieldDesc(u"MinAmount4"_s, Float);
    b.AddFieldDesc(u"NeverInTopTen"_s, Bool);
    b.AddFieldDesc(u"AlwaysInTopTen"_s, Bool);
    b.AddFieldDesc(u"SimulateDailySale"_s, Float);
    b.AddFieldDesc(u"NonEnumerable"_s, Bool);
    b.AddFieldDesc(u"SupplyStoreID"_s, Int32);
    b.AddFieldDesc(u"OnePerParcel"_s, Bool);
    b.AddFieldDesc(u"StayOnTop"_s, Bool);
    b.AddFieldDesc(u"BuyingPrice"_s, Float);
    b.AddFieldDesc(u"RecommendedPrice"_s, Float);
    b.AddFieldDesc(u"Surcharge"_s, Float);
    b.AddFieldDesc(u"ProviderID"_s, Int32);
    b.AddFieldDesc(u"ProviderCode"_s, String, 100);
    // Stored twice: Categorized as a Bool and ICategorized as an Int16. Only the second can be
    // indexed, and ixCategorized uses it. The definition does not keep the two in step, so code
    // that sets one must set the other.
    b.AddFieldDesc(u"Categorized"_s, Bool);
    b.AddFieldDesc(u"ICategorized"_s, Int16);
    b.AddFieldDesc(u"HidePrice"_s, Bool);
    b.AddFieldDesc(u"ParamGroupID"_s, Int32);
    b.AddFieldDesc(u"MarkForNews"_s, Bool);
    b.AddFieldDesc(u"ServerItemID"_s, Int32);
    b.AddFieldDesc(u"InputFields"_s, String, 255);
    b.AddFieldDesc(u"BuyingForPoints"_s, Bool);
    b.AddFieldDesc(u"PointsGain"_s, Float);
    b.AddFieldDesc(u"PriceInPoints"_s, Float);
    b.AddFieldDesc(u"PointsForBrowse"_s, Float);
    // EStore comes first, so an ItemID is unique only within its e-shop: item 5 may exist in two
    // of them. Looking up by ItemID alone can return the goods of the wrong e-shop.
    b.AddPrimaryKey({u"EStore"_s, u"ItemID"_s});
    b.AddIndexDesc(u"ixBigPicture"_s, {u"BigPicture"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixPicture"_s, {u"Picture"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDeleteRecord"_s, {u"DeleteRecord"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixCategorized"_s, {u"ICategorized"_s}, ixCaseInsensitive | ixMaintained);
    // Only the catalogue number without EStore, so the same goods offered in several e-shops come
    // out together. Rows that got the default "0" set below also gather under that one value.
    b.AddIndexDesc(u"ixCatalogueNumber"_s, {u"CatalogueNumber"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixServerItemID"_s, {u"ServerItemID"_s}, ixCaseInsensitive | ixMaintained);
    // Without ixCaseInsensitive, so upper and lower case count as different here and in the index
    // Name below. Paradox requires a case-sensitive index over a single field to bear the name of
    // that field, which is why these two have no ix in front.
    b.AddIndexDesc(u"Producer"_s, {u"Producer"_s}, ixMaintained);
    b.AddIndexDesc(u"Name"_s, {u"Name"_s}, ixMaintained);
    // A new row gets "0" in CatalogueNumber unless a value is given.
    ValCheckDef check;
    // The position counts from 1: EStore is 1, ItemID is 2, CatalogueNumber is 3. The check is
    // tied to this number and not to the name, so a field inserted before CatalogueNumber would
    // move the default to another column unless the number is raised too.
    check.fieldNo = 3;  // CatalogueNumber
    // The default is given as text because CatalogueNumber is a String field. It is an ordinary
    // value and not a blank, so code that tests for a missing catalogue number has to look for "0"
    // as well.
    check.defaultValue = QVariant(u"0"_s);
    b.AddValCheckDesc(check);
    return b.Finish();
}

// Links between e-shop items. No other part of the program opens this table.
TableDef TableStoreLinks()
{
    using enum FieldType;
    TableDescBuilder b;
    // Names another language driver than the other e-shop tables. The table has no String field,
    // so the driver has no text to sort or convert.
    b.NewTableDesc(u"StoreLinks.DB"_s, 4096, u"DBWINUS0"_s);
    b.AddFieldDesc(u"ItemID"_s, Int32);
    b.AddFieldDesc(u"LinkType"_s, Int32);
    b.AddFieldDesc(u"Ordering"_s, Int32);
    b.AddFieldDesc(u"Linked_ID"_s, Int32);
    b.AddFieldDesc(u"Editing"_s, Int32);
    b.AddFieldDesc(u"DeleteRecord"_s, Bool);
    b.AddFieldDesc(u"Modified"_s, Timestamp);
    b.AddFieldDesc(u"ServerItemID"_s, Int32);
    b.AddFieldDesc(u"ServerLinked_ID"_s, Int32);
    // All five leading fields form the key, so two rows may agree in four of them and differ only
    // in Editing. A seek by ItemID alone still works through the key because that field comes
    // first.
    b.AddPrimaryKey({u"ItemID"_s, u"LinkType"_s, u"Ordering"_s, u"Linked_ID"_s, u"Editing"_s});
    // Not maintained.
    b.AddIndexDesc(u"iItemID"_s, {u"ItemID"_s}, ixCaseInsensitive);
    // Not maintained.
    b.AddIndexDesc(u"iLinkType"_s, {u"LinkType"_s}, ixCaseInsensitive);
    // The only one of the three indexes with ixMaintained, so it follows each change of the rows.
    // The two before it do not, and have to be rebuilt after changes before a search through them
    // can be relied on.
    b.AddIndexDesc(u"iOrdering"_s, {u"Ordering"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Types of stock movements.
TableDef TableSTypPoh()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"STypPoh.DB"_s, 4096);
    // The 5-character code is repeated in TypPohybu of SPohyby.DB, in Pohyb of the warehouse
    // operations and in the movement types of SParamSkl.DB. Widening it means widening all of
    // those.
    b.AddFieldDesc(u"TypPohybu"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Ucet"_s, String, 6);
    // PocStav, Prijem and Prevod are repeated in SklOperH.DB and SklOperP.DB, so a document has
    // its own copy of these marks. Changing them for a movement type does not change documents
    // already saved.
    b.AddFieldDesc(u"PocStav"_s, Bool);
    b.AddFieldDesc(u"Prijem"_s, Bool);
    b.AddFieldDesc(u"Prevod"_s, Bool);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"TypPohybu"_s});
    return b.Finish();
}

// Headers of issued invoices, keyed by document series and number.
TableDef TableSvfh()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Svfh.DB"_s, 16384);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"Ukonceno"_s, Bool);
    b.AddFieldDesc(u"DokladSkladu"_s, String, 12);
    b.AddFieldDesc(u"SouvisejiciDoklad"_s, String, 12);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"TypDokladu"_s, String, 2);
    b.AddFieldDesc(u"KdyUskutUP"_s, Date);
    b.AddFieldDesc(u"KdyVyhotUD"_s, Date);
    b.AddFieldDesc(u"DatumSpl"_s, Date);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetDal"_s, String, 6);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"Zalohy"_s, Float);
    b.AddFieldDesc(u"CelkemVlastni"_s, Float);
    b.AddFieldDesc(u"ZalohyVlastni"_s, Float);
    b.AddFieldDesc(u"CelkemOdepsat"_s, Float);
    b.AddFieldDesc(u"UhrazenoVse"_s, Bool);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"ZaokrDPHUp"_s, Bool);
    b.AddFieldDesc(u"ZaklDPHz"_s, Float);
    b.AddFieldDesc(u"DPHz"_s, Float);
    b.AddFieldDesc(u"UpravDPHz"_s, Float);
    b.AddFieldDesc(u"ZaklDPHs"_s, Float);
    b.AddFieldDesc(u"DPHs"_s, Float);
    b.AddFieldDesc(u"UpravDPHs"_s, Float);
    b.AddFieldDesc(u"BezDane"_s, Float);
    b.AddFieldDesc(u"CelkemBezOzn"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    // Wide enough for a customer's own order text (40). Unlike in SPFH.DB the field is indexed,
    // both alone and within a series, so invoices can be sought by it.
    b.AddFieldDesc(u"Objednavka"_s, String, 40);
    b.AddFieldDesc(u"ZpusobUhrady"_s, String, 1);
    b.AddFieldDesc(u"ZpusobDopravy"_s, String, 40);
    b.AddFieldDesc(u"ProcPenale"_s, Float);
    b.AddFieldDesc(u"DovozVyvoz"_s, Bool);
    b.AddFieldDesc(u"Zaokrouhleni"_s, Float);
    b.AddFieldDesc(u"PocetPolozek"_s, Int32);
    b.AddFieldDesc(u"ZpusobUctovani"_s, String, 1);
    b.AddFieldDesc(u"Uctovano"_s, String, 1);
    b.AddFieldDesc(u"TextNahoruKlic"_s, Int32);
    b.AddFieldDesc(u"TextDoluKlic"_s, Int32);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaOddeleni"_s, String, 30);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    b.AddFieldDesc(u"FirmaICO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDIC"_s, String, 14);
    b.AddFieldDesc(u"TypCeny"_s, String, 5);
    b.AddFieldDesc(u"Prijemce"_s, String, 10);
    b.AddFieldDesc(u"PrijemceNazev"_s, String, 50);
    // Ends in Oddele here, while SObjH.DB has PrijemceOddeleni. When a recipient is taken from an
    // order into an invoice, this one field has to be assigned separately; a copy by equal names
    // passes it over.
    b.AddFieldDesc(u"PrijemceOddele"_s, String, 30);
    b.AddFieldDesc(u"PrijemceJmeno"_s, String, 30);
    b.AddFieldDesc(u"PrijemceUlice"_s, String, 25);
    b.AddFieldDesc(u"PrijemcePSC"_s, String, 10);
    b.AddFieldDesc(u"PrijemceMisto"_s, String, 30);
    b.AddFieldDesc(u"PrijemceStat"_s, String, 4);
    b.AddFieldDesc(u"Rezervovat"_s, Bool);
    b.AddFieldDesc(u"CenySDPH"_s, Bool);
    b.AddFieldDesc(u"ZaokCelkem"_s, Int32);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"ZakladDPHzJ"_s, Float);
    b.AddFieldDesc(u"DPHzJ"_s, Float);
    b.AddFieldDesc(u"ZakladDPHsJ"_s, Float);
    b.AddFieldDesc(u"DPHsJ"_s, Float);
    b.AddFieldDesc(u"BezDaneJ"_s, Float);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"CiziSDPH"_s, String, 1);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"TypDodani"_s, Bool);
    b.AddFieldDesc(u"SouhrnyDoklad"_s, Bool);
    b.AddFieldDesc(u"SazbaDPHz"_s, Float);
    b.AddFieldDesc(u"SazbaDPHs"_s, Float);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    // The supplier's details with the prefix Dod are stored in each invoice, like the Firma and
    // Prijemce sets. An old invoice can thus be printed with the bank and address saved in it even
    // after the company's settings change.
    b.AddFieldDesc(u"Dodavatel"_s, String, 10);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"DodSWIFT"_s, String, 11);
    b.AddFieldDesc(u"DodIBAN"_s, String, 34);
    b.AddFieldDesc(u"DodMistoBanky"_s, String, 50);
    b.AddFieldDesc(u"DodZeme"_s, String, 25);
    b.AddFieldDesc(u"DodNazev"_s, String, 50);
    b.AddFieldDesc(u"DodOddeleni"_s, String, 30);
    b.AddFieldDesc(u"DodJmeno"_s, String, 30);
    b.AddFieldDesc(u"DodUlice"_s, String, 25);
    b.AddFieldDesc(u"DodPSC"_s, String, 10);
    b.AddFieldDesc(u"DodMisto"_s, String, 30);
    b.AddFieldDesc(u"DodStat"_s, String, 4);
    b.AddFieldDesc(u"DodICO"_s, String, 10);
    b.AddFieldDesc(u"DodDIC"_s, String, 14);
    b.AddFieldDesc(u"DodBaUcet"_s, String, 20);
    b.AddFieldDesc(u"DodKodBanky"_s, String, 4);
    b.AddFieldDesc(u"DodKonSym"_s, String, 4);
    b.AddFieldDesc(u"ZaklDPHzC"_s, Float);
    b.AddFieldDesc(u"ZaklDPHsC"_s, Float);
    b.AddFieldDesc(u"DPHzC"_s, Float);
    b.AddFieldDesc(u"DPHsC"_s, Float);
    b.AddFieldDesc(u"BezDPHC"_s, Float);
    b.AddFieldDesc(u"ZaklDPHzCJ"_s, Float);
    b.AddFieldDesc(u"ZaklDPHsCJ"_s, Float);
    b.AddFieldDesc(u"DPHzCJ"_s, Float);
    b.AddFieldDesc(u"DPHsCJ"_s, Float);
    b.AddFieldDesc(u"BezDaneCJ"_s, Float);
    b.AddFieldDesc(u"TypPlneni"_s, String, 1);
    b.AddFieldDesc(u"CelkemBezOznC"_s, Float);
    // KorekceDPHz and KorekceDPHs exist only in the issued invoices. Code shared with SPFH.DB must
    // not expect them there.
    b.AddFieldDesc(u"KorekceDPHz"_s, Float);
    b.AddFieldDesc(u"KorekceDPHs"_s, Float);
    b.AddFieldDesc(u"DPHZaokMist"_s, Int32);
    b.AddFieldDesc(u"DodPodm"_s, String, 50);
    b.AddFieldDesc(u"PlatPodm"_s, String, 50);
    b.AddFieldDesc(u"DPHZpol"_s, Bool);
    b.AddFieldDesc(u"Vystavil"_s, String, 35);
    b.AddFieldDesc(u"RozpocetDPHZaok"_s, Bool);
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s});
    // Five fields are indexed both alone and within a series: Text, Objednavka, Firma, DokladS and
    // the date.
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklSRada"_s, u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaObjednavka"_s, {u"DoklSRada"_s, u"Objednavka"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaFirma"_s, {u"DoklSRada"_s, u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaDokladS"_s, {u"DoklSRada"_s, u"DokladS"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklSRada"_s, u"KdyUskutUP"_s, u"DoklSCislo"_s},
                   ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixObjednavka"_s, {u"Objednavka"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDokladS"_s, {u"DokladS"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDatum"_s, {u"KdyUskutUP"_s, u"DoklSRada"_s, u"DoklSCislo"_s}, ixCaseInsensitive | ixMaintained);
    // VarSym is indexed over all series only. Unlike SPFH.DB there is no ixRadaVarSym, so a list
    // limited to one series and sorted by VarSym has to filter the rows of this index.
    b.AddIndexDesc(u"ixVarSym"_s, {u"VarSym"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Items of issued invoices; the invoicing and warehouse data module opens them as details of
// Svfh.DB by DoklSRada, DoklSCislo.
TableDef TableSvfp()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Svfp.DB"_s, 4096);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"Klic"_s, Int32);
    // KlicPol stands directly after the key fields and is missing from Spfp.DB. The columns of the
    // two item tables are thus shifted against each other from here on, and rows can be copied
    // between them only by field name.
    b.AddFieldDesc(u"KlicPol"_s, Int32);
    b.AddFieldDesc(u"KlicSklad"_s, Int32);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    b.AddFieldDesc(u"TypPolozky"_s, String, 1);
    b.AddFieldDesc(u"CarovyKod"_s, String, 20);
    b.AddFieldDesc(u"Text"_s, String, 50);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"Jednotka"_s, String, 10);
    b.AddFieldDesc(u"ZaklJednVJedn"_s, Float);
    b.AddFieldDesc(u"JednCena"_s, Float);
    b.AddFieldDesc(u"Zaloha"_s, Bool);
    b.AddFieldDesc(u"ZkrDPH"_s, String, 2);
    b.AddFieldDesc(u"ProcSlevy"_s, Float);
    b.AddFieldDesc(u"ZakladDPH"_s, Float);
    b.AddFieldDesc(u"CelkemDPH"_s, Float);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetDal"_s, String, 6);
    b.AddFieldDesc(u"Odepsat"_s, Bool);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"TypSazby"_s, String, 1);
    b.AddFieldDesc(u"ZalohaProforma"_s, Bool);
    // UID comes before ID here; Spfp.DB and the other tables with both have ID first. Both are
    // Int32, so a copy by position would swap them without any error.
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"CastkaVCizi"_s, Float);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"JednCenaC"_s, Float);
    b.AddFieldDesc(u"CelkemC"_s, Float);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"ZakladDPHC"_s, Float);
    b.AddFieldDesc(u"CelkemDPHC"_s, Float);
    b.AddFieldDesc(u"SazbaDPH"_s, Float);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    b.AddFieldDesc(u"RecyklPopl"_s, Float);
    b.AddFieldDesc(u"AOdmenyN"_s, Float);
    // Two references follow: DokladObj with KlicPolObj to an order item, and DokladSkl with
    // KlicPolSkl to a warehouse item. Each names the document by a 12-character label, as wide as
    // DokladS, and not by series and number, so reaching the header takes a search by DokladS.
    b.AddFieldDesc(u"DokladObj"_s, String, 12);
    b.AddFieldDesc(u"KlicPolObj"_s, Int32);
    b.AddFieldDesc(u"DokladSkl"_s, String, 12);
    b.AddFieldDesc(u"KlicPolSkl"_s, Int32);
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s});
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklSRada"_s, u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaPolozkaSkladu"_s, {u"DoklSRada"_s, u"Sklad"_s, u"PolozkaSkladu"_s},
                   ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixPolozkaSkladu"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, ixCaseInsensitive | ixMaintained);
    // Finds the invoice items made from a given order item, for example to add up how much of it
    // has been invoiced. One order item may have several rows here, as with a delivery split over
    // two invoices. There is no such index for DokladSkl.
    b.AddIndexDesc(u"ixPolObj"_s, {u"DokladObj"_s, u"KlicPolObj"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Serial numbers of price-list items with the receipt document (fields ending in P, index
// ixPrijem) and the issue document (fields ending in V, index ixVydej); the invoicing and
// warehouse data module opens the table both on its own and as a detail of SCenik.DB on Sklad,
// PolozkaSkladu through ixPolozka.
TableDef TableSVyrCis()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SVyrCis.DB"_s, 16384);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Sklad"_s, String, 5);
    b.AddFieldDesc(u"PolozkaSkladu"_s, String, 15);
    // The seven fields with P return below with V in the same order and with the same types:
    // agenda, document, series, number, item, date and warranty. In SklOperP.DB the ending P marks
    // the receiving side of a transfer, which is something else.
    b.AddFieldDesc(u"AgendaP"_s, String, 2);
    b.AddFieldDesc(u"DokladP"_s, String, 12);
    b.AddFieldDesc(u"DoklRadaP"_s, String, 5);
    b.AddFieldDesc(u"DoklCisloP"_s, String, 11);
    b.AddFieldDesc(u"KlicPolP"_s, Int32);
    b.AddFieldDesc(u"DatumP"_s, Date);
    b.AddFieldDesc(u"ZarukaDoP"_s, String, 10);
    // One serial number per row, shared by the receipt and the issue. Issuing a piece therefore
    // fills in the V fields of its existing row; a second row would count the same piece twice.
    b.AddFieldDesc(u"VyrCislo"_s, String, 30);
    b.AddFieldDesc(u"AgendaV"_s, String, 2);
    b.AddFieldDesc(u"DokladV"_s, String, 12);
    b.AddFieldDesc(u"DoklRadaV"_s, String, 5);
    b.AddFieldDesc(u"DoklCisloV"_s, String, 11);
    b.AddFieldDesc(u"KlicPolV"_s, Int32);
    b.AddFieldDesc(u"DatumV"_s, Date);
    b.AddFieldDesc(u"ZarukaDoV"_s, String, 10);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerN2"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 10);
    b.AddFieldDesc(u"FillerD1"_s, Date);
    b.AddFieldDesc(u"FillerD2"_s, Date);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddFieldDesc(u"FillerI2"_s, Int32);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerB2"_s, Bool);
    b.AddPrimaryKey({u"Klic"_s});
    b.AddIndexDesc(u"ixPolozka"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, ixCaseInsensitive | ixMaintained);
    // Finds all serial numbers received by one document. KlicPolP is not part of the index, so
    // picking those of a single item means filtering the rows found. ixVydej does the same for the
    // issue document.
    b.AddIndexDesc(u"ixPrijem"_s, {u"DoklRadaP"_s, u"DoklCisloP"_s, u"AgendaP"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixVydej"_s, {u"DoklRadaV"_s, u"DoklCisloV"_s, u"AgendaV"_s}, ixCaseInsensitive | ixMaintained);
    // The serial number comes last, so the warehouse and item must be known to seek it. The first
    // two fields are there because different items may bear equal serial numbers. The index does
    // not ask for uniqueness, so a check for a number entered twice is up to the code.
    b.AddIndexDesc(u"ixVyrCis"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Manufacturers, the e-shop's register.
TableDef TableSVyrobci()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"SVyrobci.DB"_s, 4096);
    // The key is a number, yet EVyrobce in SCenik.DB holds 50 characters of text. A renamed
    // manufacturer thus keeps its Klic, while names already written in the price list stay as they
    // were.
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Vyrobce"_s, String, 45);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddPrimaryKey({u"Klic"_s});
    return b.Finish();
}

// The tables in the order the creator makes them: progress step i is table i.
std::vector<TableDef> BuildTablesS()
{
    // Each call below builds one complete definition and moves it into the vector. A new table
    // needs its own function and one line here; without that line its definition is never part of
    // the list, and the compiler may at most warn of an unused function.
    std::vector<TableDef> tables;
    // One place for each of the 28 calls below, so the vector does not have to move its contents
    // while it grows. It is no limit: with a 29th call the vector would still grow, only with one
    // more allocation.
    tables.reserve(28);
    // The position in this list is what the progress steps refer to. Counted from 0, Customers.DB
    // is 0, SCenik.DB is 2 and SVyrobci.DB is 27. Inserting a table in the middle shifts all later
    // steps.
    tables.push_back(TableCustomers());
    tables.push_back(TableOrders());
    tables.push_back(TableSCenik());
    tables.push_back(TableSCenikCeny());
    tables.push_back(TableSCenikPol());
    tables.push_back(TableSCisRecykl());
    tables.push_back(TableSEOddeleni());
    tables.push_back(TableSGlobalCeny());
    tables.push_back(TableSIntrastat());
    tables.push_back(TableSklOperH());
    tables.push_back(TableSklOperP());
    tables.push_back(TableSKodyKN());
    tables.push_back(TableSObjH());
    tables.push_back(TableSObjP());
    tables.push_back(TableSParamSkl());
    tables.push_back(TableSPFH());
    tables.push_back(TableSpfp());
    tables.push_back(TableSPohyby());
    tables.push_back(TableSREZERV());
    tables.push_back(TableSSklady());
    tables.push_back(TableSSkupiny());
    tables.push_back(TableStore());
    tables.push_back(TableStoreLinks());
    tables.push_back(TableSTypPoh());
    tables.push_back(TableSvfh());
    tables.push_back(TableSvfp());
    tables.push_back(TableSVyrCis());
    tables.push_back(TableSVyrobci());
    return tables;
}

}  // namespace

// Gives read access to the shared list, so callers can inspect the definitions without creating
// any table. The reference stays valid until the static objects are destroyed at the end of the
// program; a caller that needs a changed definition has to work on a copy.
const std::vector<TableDef>& TablesS()
{
    // Built on the first call and reused by all later ones. C++ guarantees that only one thread
    // runs the initialization while others wait for it, so no lock is needed. If building throws,
    // the list counts as not built and the next call tries again.
    static const std::vector<TableDef> tables = BuildTablesS();
    return tables;
}

// Joins the shared list with the general creator: TablesS() says what to make and MakeTables makes
// it in db.
bool MakeTablesS(Database& db, const TMakeTablesProgress& progress, QStringList* failures)
{
    // The progress callback and the failures pointer are passed on as they came, without a check
    // for null here, and the result is that of MakeTables. Any rule about what they may be or when
    // creation counts as successful is therefore set there.
    return MakeTables(db, TablesS(), progress, failures);
}

}  // namespace pelorn::tables
