// The fill-in of an invoice item from the price list and the kinds: a
// chosen stock item or bar code brings its name, unit, price, rate and kind;
// a changed unit recounts the price between units; a kind brings its
// accounts and VAT type; the advance flag its release rule; and the issued
// item's quantity is checked against the stock it takes.
#include "invoicing/data/DataModS.h"

#include "data/DRules.h"
#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QLocale>

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// One value of the first row of a bound select, or null.
QVariant FirstValue(db::Database& db, const QString& table, const QString& resultField, const QStringList& keys,
                    const QVariantList& values)
{
    // Keys and values pair by position, so both lists must keep the same order. The select sets no
    // row order, so when several rows match, the database decides which one comes first. No row at
    // all and a first row holding null look the same to the caller.
    SqlBuilder q;
    q.raw(u"select "_s).ident(resultField).raw(u" from "_s).ident(db.requireTable(table));
    q.where(SqlBuilder::equals(keys, values));
    db::Statement st = db.prepare(q);
    return st.next() ? st.value(0) : QVariant();
}

}  // namespace

// Gives the price of one base unit at the level named by typCeny; the callers multiply it by
// ZaklJednVJedn to get the price of the item's own unit.
double TdmS::PriceOfLevel(const warehouse::TSRecord& cenik, const QString& typCeny)
{
    // The level is the first two characters of typCeny. With the prefix "D", the text "D2" matches
    // at i = 2 and reads CenaD2. An empty prefix matches nothing here; without that test a
    // discount text "1" would be taken for the first dealer price.
    const QString prefix = GetSklParOznDealerCeny();
    const QString level = typCeny.left(2);
    for (int i = 1; i <= 4; ++i)
        if (!prefix.isEmpty() && level == prefix + QString::number(i))
            return cenik.Float(u"CenaD%1"_s.arg(i));
    // A stored MC price wins when it is not zero. Otherwise it is worked out from the selling
    // price and its VAT rate, with the rounding settings of the same record.
    if (level == u"MC"_s) {
        if (cenik.Float(u"MC"_s) != 0)
            return cenik.Float(u"MC"_s);
        return data::RoundPriceWithVat(cenik.Int(u"PocetMistMC"_s), GetSklParCenyBezDPH(),
                                       cenik.Bool(u"ZaokrNahoruMC"_s), cenik.Float(u"ProdejniCena"_s),
                                       cenik.Float(u"ESazbaDPHp"_s));
    }
    // An empty level, an unknown one or a discount text such as "10" ends here with the plain
    // selling price. The discount is not taken off here; it goes to ProcSlevy.
    return cenik.Float(u"ProdejniCena"_s);
}

// The field handlers are attached in AfterOpen, once the fields can be looked up. They drive each
// other: the bar code writes the stock item, the stock item writes the unit and the kind, so the
// order of writes inside the handlers matters.
void TdmS::InstallItemFillRules()
{
    for (const bool received : {true, false}) {
        TFTable& items = received ? taPrijateFaktP : taVydaneFaktP;
        data::Rules(items).On(data::TRecordEvent::AfterOpen, [this, received](TDataSet& ds) {
            ds.FieldByName(u"PolozkaSkladu"_s)->OnChange = [this, received](TField&) { StockItemChanged(received); };
            ds.FieldByName(u"CarovyKod"_s)->OnChange = [this, received](TField& f) { BarCodeChanged(received, f); };
            ds.FieldByName(u"Jednotka"_s)->OnChange = [this, received](TField&) { UnitChanged(received); };
            ds.FieldByName(u"Druh"_s)->OnChange = [this, received](TField&) { ItemKindChanged(received); };
            ds.FieldByName(u"Zaloha"_s)->OnChange = [this, received](TField& f) { AdvanceChanged(received, f); };
            if (!received)
                // The stock check follows the amount cascade of the quantity.
                for (const QString& name : {u"Mnozstvi"_s, u"ZaklJednVJedn"_s}) {
                    TField* field = ds.FieldByName(name);
                    // The handler already on the field is copied before it is replaced, and the
                    // new one calls the copy. A handler assigned to these two fields later,
                    // without the same chaining, would drop the stock check.
                    auto cascade = field->OnChange;
                    field->OnChange = [this, cascade](TField& f) {
                        if (cascade)
                            cascade(f);
                        IssuedStockCheck();
                    };
                }
        });
    }
}

// Fills the item from the price list. The values that later steps read back, such as the unit
// factor, Odepsat and the VAT rate, are written before those steps.
void TdmS::StockItemChanged(bool received)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    const auto set = [&p](const QString& name, const QVariant& value) { p.FieldByName(name)->SetValue(value); };
    const QString sklad = p.FieldByName(u"Sklad"_s)->AsString();
    const QString polozka = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
    const bool vatDate = !h.FieldByName(u"DatumDPH"_s)->IsNull();
    warehouse::TSRecord c;
    bool found = false;
    if (received) {
        set(u"Mnozstvi"_s, 1.0);
        // An empty stock item skips the lookup and counts as not found, so the name and price
        // already in the item stay, while the quantity has been set to 1.
        found = !polozka.isEmpty() && GetCenikNakupInfo(sklad, polozka, c);
        if (found) {
            set(u"Text"_s, c.Text(u"Nazev"_s));
            set(u"ZaklJednVJedn"_s, 1.0);
            set(u"JednCena"_s, c.Float(u"NakupniCena"_s));
            // A new stock item starts from its base unit and its own price.
            set(u"Jednotka"_s, c.Text(u"Jednotka"_s));
            set(u"Odepsat"_s, c.Bool(u"GenerovatPohyb"_s));
            set(u"TypPolozky"_s, c.Text(u"TypPolozky"_s));
            // The rate is filled only when the header has a VAT date. It has to stand before Druh
            // is written at the end, because ItemKindChanged takes the VAT type only when SazbaDPH
            // is not null.
            if (vatDate)
                set(u"SazbaDPH"_s, c.Float(u"ESazbaDPHn"_s));
            // Reads back the flag written above: only an item that makes no stock movement takes
            // its release flag from the price list. For the others Rozpustit keeps its value.
            if (!p.FieldByName(u"Odepsat"_s)->AsBoolean())
                set(u"Rozpustit"_s, !GetCenikZakazRozpoctu(sklad, polozka));
        }
    } else {
        // TypCeny holds either a price level or a discount. "10" gives a discount of 10 on the
        // plain selling price, while "MC" gives no discount and selects the price instead.
        const QString typCeny = h.FieldByName(u"TypCeny"_s)->AsString();
        set(u"ProcSlevy"_s, !typCeny.isEmpty() && IsFloatStr(typCeny) ? StrToFloatOrZero(typCeny) : 0.0);
        found = !polozka.isEmpty() && GetCenikProdejInfo(sklad, polozka, c);
        // Odepsat is written before Mnozstvi because the quantity's handler runs IssuedStockCheck,
        // which passes over items that are not written off. The other way round it would judge the
        // new stock item by the old flag.
        if (found) {
            set(u"Text"_s, c.Text(u"Nazev"_s));
            set(u"ZaklJednVJedn"_s, 1.0);
            set(u"Jednotka"_s, c.Text(u"Jednotka"_s));
            set(u"Odepsat"_s, c.Bool(u"GenerovatPohyb"_s));
            set(u"TypPolozky"_s, c.Text(u"TypPolozky"_s));
            set(u"Mnozstvi"_s, 1.0);
            set(u"RecyklPopl"_s, GetCenikCenaRecykl(sklad, polozka));
            set(u"AOdmenyN"_s, GetCenikAOdmeny(sklad, polozka));
            if (vatDate)
                set(u"SazbaDPH"_s, c.Float(u"ESazbaDPHp"_s));
            // The factor is read from the field instead of being taken as 1, since writing
            // Jednotka has run UnitChanged, which may have stored another one. With a factor of 12
            // and a level price of 10 the unit price is 120.
            const double price = p.FieldByName(u"ZaklJednVJedn"_s)->AsFloat() * PriceOfLevel(c, typCeny);
            set(u"JednCena"_s, price);
            // A foreign invoice takes the same price level, converted into
            // its currency at the header's rate.
            const double kurz = h.FieldByName(u"Kurz"_s)->AsFloat();
            // Kurz applies to KurzMn units of the currency. A price of 250 at rate 25 gives 10
            // when KurzMn is 1, and 1000 when it is 100. A missing or zero KurzMn counts as 1, and
            // without a positive Kurz the foreign price is left alone.
            const double kurzMn = h.FieldByName(u"KurzMn"_s)->AsFloat();
            if (IsForeign(h) && kurz > 0)
                set(u"JednCenaC"_s, RoundEx(-6, price * (kurzMn > 0 ? kurzMn : 1.0) / kurz));
        }
    }
    // An item outside the price list moves no stock and gets the type "Q". Both values must be set
    // before Druh, which is derived from TypPolozky.
    if (!found) {
        set(u"Odepsat"_s, false);
        set(u"TypPolozky"_s, u"Q"_s);
    }
    set(u"Druh"_s, SklParInvoiceItemDruh(received, IsPU(), p.FieldByName(u"TypPolozky"_s)->AsString(),
                                         h.FieldByName(u"Druh"_s)->AsString()));
}

void TdmS::BarCodeChanged(bool received, TField& field)
{
    const QString code = field.AsString();
    // Clearing the bar code leaves the chosen stock item as it is.
    if (code.isEmpty())
        return;
    TFTable& p = Side(received).items;
    // The bar code of the item's own warehouse only.
    const QVariant polozka = FirstValue(SharedDb(), u"SCENIK.DB"_s, u"PolozkaSkladu"_s, {u"Sklad"_s, u"CarovyKod"_s},
                                        {p.FieldByName(u"Sklad"_s)->AsString(), code});
    // An unknown code clears the stock item, so StockItemChanged then treats the line as one
    // outside the price list.
    p.FieldByName(u"PolozkaSkladu"_s)->SetAsString(polozka.isNull() ? QString() : polozka.toString());
}

// Recounts the unit price by way of the base unit. At 10 per base unit, a change to a unit of 12
// gives 120; from there a unit of 50 gives 120 / 12 * 50 = 500.
void TdmS::UnitChanged(bool received)
{
    TFTable& p = Side(received).items;
    warehouse::TSRecord units;
    GetCenikJednotky(p.FieldByName(u"Sklad"_s)->AsString(), p.FieldByName(u"PolozkaSkladu"_s)->AsString(), units);
    const QString jednotka = p.FieldByName(u"Jednotka"_s)->AsString();
    // A unit that matches neither alternative, or whose amount is not positive, counts as the base
    // unit with factor 1. If both alternatives bear the same name, the first one with a positive
    // amount wins.
    double factor = 1;
    if (!jednotka.isEmpty() && jednotka == units.Text(u"Jednotka1"_s) && units.Float(u"MnozstviJ1"_s) > 0)
        factor = units.Float(u"MnozstviJ1"_s);
    else if (!jednotka.isEmpty() && jednotka == units.Text(u"Jednotka2"_s) && units.Float(u"MnozstviJ2"_s) > 0)
        factor = units.Float(u"MnozstviJ2"_s);
    TField* cena = p.FieldByName(u"JednCena"_s);
    TField* zaklad = p.FieldByName(u"ZaklJednVJedn"_s);
    // The price goes back to one base unit under any positive factor.
    double price = cena->AsFloat();
    if (zaklad->AsFloat() > 0)
        price /= zaklad->AsFloat();
    // The old factor has been used for the division above, so it may be overwritten only now. The
    // new factor is stored even when the price is null; such a price stays null instead of turning
    // into 0.
    zaklad->SetAsFloat(factor);
    if (!cena->IsNull())
        cena->SetAsFloat(RoundEx(-6, price * factor));
}

// Brings accounts and VAT type from the kind. It writes only when the header and the rate allow
// it, so a kind chosen before the rate is known may leave TypDPH untouched.
void TdmS::ItemKindChanged(bool received)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    TField* druh = p.FieldByName(u"Druh"_s);
    db::Database& db = SharedDb();
    // Each call runs its own select for the current kind. A kind that is not in the table gives an
    // empty text.
    const auto kind = [&](const QString& field) {
        return FirstValue(db, u"LDRUHY.DB"_s, field, {u"Druh"_s}, {druh->AsString()}).toString();
    };
    const bool vatDate = !h.FieldByName(u"DatumDPH"_s)->IsNull();
    const bool withRate = !p.FieldByName(u"SazbaDPH"_s)->IsNull();
    // Documents of type "Z" and items without a kind get no accounts. Only a received item that
    // has a kind still takes its VAT type here.
    if (h.FieldByName(u"TypDokladu"_s)->AsString() == u"Z"_s || druh->IsNull()) {
        if (received && vatDate && withRate && !druh->IsNull())
            p.FieldByName(u"TypDPH"_s)->SetAsString(kind(u"TypDPH"_s));
        return;
    }
    if (received) {
        if (IsPU()) {
            // One account comes from the kind and the opposite one from the header. On issued
            // invoices below the roles are swapped.
            p.FieldByName(u"UcetMD"_s)->SetAsString(kind(u"UcetMD"_s));
            p.FieldByName(u"UcetDal"_s)->SetAsString(h.FieldByName(u"UcetDal"_s)->AsString());
        }
        if (vatDate && withRate)
            p.FieldByName(u"TypDPH"_s)->SetAsString(kind(u"TypDPH"_s));
        return;
    }
    if (IsPU()) {
        p.FieldByName(u"UcetDal"_s)->SetAsString(kind(u"UcetD"_s));
        p.FieldByName(u"UcetMD"_s)->SetAsString(h.FieldByName(u"UcetMD"_s)->AsString());
    }
    const QString typ = kind(u"TypDPH"_s);
    // An issued item keeps its VAT type when the kind has none; a received one takes over the
    // empty text.
    if (typ.isEmpty())
        return;
    // A foreign VAT type of the kind is stored even without a VAT date or rate. With any other
    // type on a foreign invoice the header's type is written last and so wins over the kind's.
    const bool foreign = IsTypDPHZahranicni(typ);
    if ((vatDate && withRate) || foreign)
        p.FieldByName(u"TypDPH"_s)->SetAsString(typ);
    if (!foreign && IsForeign(h))
        p.FieldByName(u"TypDPH"_s)->SetValue(h.FieldByName(u"TypDPH"_s)->Value());
}

void TdmS::AdvanceChanged(bool received, TField& field)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    // Compares with the snapshot in m_itemOldValues, whose entry this method renews at its end.
    // Switching on, off and on again is therefore seen as three separate changes, not measured
    // against the stored record.
    const bool oldValue = ItemOldValue(received, u"Zaloha"_s).toBool();
    const bool newValue = field.AsBoolean();
    if (received && !oldValue && newValue)
        p.FieldByName(u"Rozpustit"_s)->SetAsBoolean(false);
    // When the flag is taken off, the item returns to what it would have had without it: the kind,
    // the rate of its stock item and, if received, the release flag. An item without a stock item
    // may be released as long as it is not written off.
    if (oldValue && !newValue) {
        const QString sklad = p.FieldByName(u"Sklad"_s)->AsString();
        const QString polozka = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
        p.FieldByName(u"Druh"_s)->SetAsString(SklParInvoiceItemDruh(
            received, IsPU(), p.FieldByName(u"TypPolozky"_s)->AsString(), h.FieldByName(u"Druh"_s)->AsString()));
        if (!polozka.isEmpty() && !h.FieldByName(u"DatumDPH"_s)->IsNull()) {
            double sazba = 0;
            GetCenikSazbaDPH(sklad, polozka, received, sazba);
            p.FieldByName(u"SazbaDPH"_s)->SetAsFloat(sazba);
        }
        if (received)
            p.FieldByName(u"Rozpustit"_s)
                ->SetAsBoolean(!p.FieldByName(u"Odepsat"_s)->AsBoolean() &&
                               (polozka.isEmpty() || !GetCenikZakazRozpoctu(sklad, polozka)));
    }
    TField* snapshot = p.FieldByName(u"Zaloha"_s);
    if (snapshot->Index() < m_itemOldValues.size())
        m_itemOldValues[snapshot->Index()] = newValue;
}

QVariant TdmS::PrijateFaktPDefaultValue(TField* field) { return FaktPDefaultValue(true, field); }

QVariant TdmS::VydaneFaktPDefaultValue(TField* field) { return FaktPDefaultValue(false, field); }

// Gives the value to offer for one field, computed from the header and the other fields of the
// item. A field without a rule, or whose condition fails, gets back its current value.
QVariant TdmS::FaktPDefaultValue(bool received, TField* field)
{
    if (!field)
        return {};
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    const QString name = field->FieldName();
    const bool vatDate = !h.FieldByName(u"DatumDPH"_s)->IsNull();
    const QString polozka = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
    if (name == u"SazbaDPH"_s && vatDate) {
        // The rate of the stock item in any warehouse.
        return FirstValue(SharedDb(), u"SCENIK.DB"_s, received ? u"ESazbaDPHn"_s : u"ESazbaDPHp"_s,
                          {u"PolozkaSkladu"_s}, {polozka});
    }
    if (name == u"CelkemDPH"_s || name == u"ZakladDPH"_s) {
        if (name == u"ZakladDPH"_s) {
            TField* celkem = p.FieldByName(u"CaCelkem"_s);
            if (celkem->IsNull())
                return {};
            return LineVatBase(HeaderVatRounding(h), p.FieldByName(u"SazbaDPH"_s)->AsFloat(), celkem->AsFloat());
        }
        TField* zaklad = p.FieldByName(u"ZakladDPH"_s);
        if (zaklad->IsNull())
            return {};
        // ZakladDPH is already without VAT, so the header's rounding rules are used with
        // PricesWithVat switched off. Left on, the VAT would be computed as if the base still
        // contained it.
        TVatRounding r = HeaderVatRounding(h);
        r.PricesWithVat = false;
        return LineVat(r, p.FieldByName(u"SazbaDPH"_s)->AsFloat(), zaklad->AsFloat());
    }
    if (!received) {
        if (name == u"Mnozstvi"_s)
            return 1;
        if (name == u"ProcSlevy"_s) {
            TField* typCeny = h.FieldByName(u"TypCeny"_s);
            if (typCeny->IsNull())
                return {};
            return StrToFloatOrZero(typCeny->AsString());
        }
        if (name == u"JednCena"_s && !polozka.isEmpty()) {
            warehouse::TSRecord c;
            GetCenikProdejInfo(p.FieldByName(u"Sklad"_s)->AsString(), polozka, c);
            // The same product as in StockItemChanged: level price of a base unit times the units
            // in the item's unit, for instance 10 * 12 = 120.
            return p.FieldByName(u"ZaklJednVJedn"_s)->AsFloat() *
                   PriceOfLevel(c, h.FieldByName(u"TypCeny"_s)->AsString());
        }
    }
    return field->Value();
}

}  // namespace pelorn::invoicing
