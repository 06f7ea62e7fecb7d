// The amounts of invoice items and the VAT recapitulation of invoice
// headers: the items' calculated fields and amount cascade, their completion
// before a store, the header's VAT-date, base and price-mode cascades and
// the totals recalculation.
#include "invoicing/data/DataModS.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QGRegisters.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QLocale>

namespace pelorn::invoicing {

using data::InvoiceLineTotal;
using data::PostWithoutConfirmation;
using data::PriceAfterDiscount;
using data::ShowDiscrepancyList;
using data::SumOfFive;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

// An empty field reads here as a plain number, so callers for whom "no value" differs from zero
// ask IsNullField first, as CompleteItem does before it trusts CaCelkem.
double Num(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsFloat(); }
bool Flag(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsBoolean(); }
bool IsNullField(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->IsNull(); }
// An absent value is written as null and not as 0, so an amount that could not be calculated stays
// distinguishable from a real zero. ItemAmountChanged and CompleteItem test CaCelkem for null on
// that account.
void SetNum(TDataSet& ds, const QString& name, const std::optional<double>& value)
{
    ds.FieldByName(name)->SetValue(value ? QVariant(*value) : QVariant());
}

bool IsEditing(const TDataSet& ds)
{
    return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

}  // namespace

// Lets one implementation serve received and issued invoices. Both lists are positional, so a
// member added to TSide has to be inserted at the same place in each of them. Callers keep
// `Side(received).header` as a reference after the returned object is gone and write the recount
// flag through `side.recalcActive`; both work only while those members are bound to the data
// module's own tables and flags and are not copies.
TdmS::TSide TdmS::Side(bool received)
{
    if (received)
        return TSide{true,
                     taPrijateFaktH,
                     taPrijateFaktP,
                     u"PF"_s,
                     u"Přijaté faktury"_s,
                     u"SPFP.DB"_s,
                     PrijateFaktRecalcActive,
                     PrijateFaktEditRada,
                     PrijateFaktEditCislo,
                     PrijateFaktItemsRada,
                     PrijateFaktItemsCislo,
                     PrijateFaktPostRada,
                     PrijateFaktPostCislo,
                     PrijateFaktNumberChanged,
                     PrijateFaktHOldValues};
    return TSide{false,
                 taVydaneFaktH,
                 taVydaneFaktP,
                 u"VF"_s,
                 u"Vydané faktury"_s,
                 u"SVFP.DB"_s,
                 VydaneFaktRecalcActive,
                 VydaneFaktEditRada,
                 VydaneFaktEditCislo,
                 VydaneFaktItemsRada,
                 VydaneFaktItemsCislo,
                 VydaneFaktPostRada,
                 VydaneFaktPostCislo,
                 VydaneFaktNumberChanged,
                 VydaneFaktHOldValues};
}

// Collects the rounding settings that the line amounts depend on. The header fields are read only
// when there is a row to read: a closed header, or an empty one that is not being edited, yields
// the default settings with just ToTenths filled in. Calculated item fields can therefore be
// evaluated while no header is present. A first header still being inserted counts as a row
// through IsEditing.
TVatRounding TdmS::HeaderVatRounding(TFTable& header) const
{
    TVatRounding r;
    r.ToTenths = Ledger().IsFirmaOpen() && GetFirmaDPHSlovensko();
    if (!header.Active() || (header.IsEmpty() && !IsEditing(header)))
        return r;
    r.PricesWithVat = Flag(header, u"CenySDPH"_s);
    r.RoundUp = Flag(header, u"ZaokrDPHUp"_s);
    r.Order = header.FieldByName(u"DPHZaokMist"_s)->AsInteger();
    return r;
}

// A plain text comparison with the company's currency. A header whose Mena is still empty
// therefore counts as foreign as soon as the company has a currency set.
bool TdmS::IsForeign(TFTable& header) const { return header.FieldByName(u"Mena"_s)->AsString() != GetFirmaMena(); }

// Turns typed text into a field value. Blank text gives a null value, which clears the field;
// Czech notation applies, so "12,5" becomes 12.5; text that is no number throws EConvertError
// before the field is touched.
QVariant TdmS::ParseAmountText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    bool ok = false;
    const double value = QLocale(QLocale::Czech).toDouble(trimmed, &ok);
    if (!ok)
        throw EConvertError(u"'%1' není platné číslo"_s.arg(trimmed));
    return RoundEx(-6, value);
}

// Converts with the currency, KurzMn and Kurz that the header holds at this moment, including
// edits not yet stored. On false the caller decides what the text in errorText leads to: a warning
// in the field handlers and in ApplyRecapitulation, a refusal in CompleteItem and
// RepriceItemsAtStore.
bool TdmS::ConvertForHeader(TFTable& header, double amount, double& result, QString& errorText)
{
    return Ledger().ConvertCurrencyAmount(header.FieldByName(u"Mena"_s)->AsString(), Num(header, u"KurzMn"_s),
                                          Num(header, u"Kurz"_s), amount, result, errorText);
}

// ---- items ------------------------------------------------------------------------------

void TdmS::InstallInvoiceAmountRules()
{
    // The calculated fields go to both the invoice's own items and the all-items table, but the
    // CalcFields rule below is set for the first only. The all-items table gets its own rule in
    // InstallAllItemsFields, because its rows belong to many headers and cannot use the one
    // currently open.
    for (const bool received : {true, false}) {
        TFTable& items = received ? taPrijateFaktP : taVydaneFaktP;
        // The all-items tables show the same calculated amounts.
        for (TFTable* table : {&items, received ? &taPFAllP : &taVFAllP}) {
            table->AddCalcField(u"CaCelkem"_s, dataset::TFieldType::ftFloat);
            table->AddCalcField(u"CaCelkemC"_s, dataset::TFieldType::ftFloat);
            table->AddCalcField(u"CaDPH"_s, dataset::TFieldType::ftFloat);
            if (!received) {
                table->AddCalcField(u"CaJednCenaSL"_s, dataset::TFieldType::ftFloat);
                table->AddCalcField(u"CaJednCenaSlC"_s, dataset::TFieldType::ftFloat);
            }
        }
        data::Rules(items).On(data::TRecordEvent::CalcFields,
                              [this, received](TDataSet& ds) { CalcInvoiceItem(ds, received); });
        InstallAllItemsFields(received);
        // The handlers belong to the field objects, so they are attached each time the table has
        // opened. They cooperate through field writes: a foreign price sets JednCena, whose change
        // recounts the line's VAT and base through ItemAmountChanged.
        data::Rules(items).On(data::TRecordEvent::AfterOpen, [this, received](TDataSet& ds) {
            for (const QString& name : {u"Mnozstvi"_s, u"ZaklJednVJedn"_s, u"JednCena"_s, u"ProcSlevy"_s})
                ds.FieldByName(name)->OnChange = [this, received](TField& f) {
                    ItemAmountChanged(*f.DataSet(), received);
                };
            // Only a summary document has its base typed in, so only there does the VAT follow the
            // base. For other documents the early return matters: ItemAmountChanged writes
            // CelkemDPH and then ZakladDPH, and without it the second write would replace the VAT
            // just taken from the line total.
            ds.FieldByName(u"ZakladDPH"_s)->OnChange = [this, received](TField& f) {
                TDataSet& item = *f.DataSet();
                TFTable& header = Side(received).header;
                if (!Flag(header, u"SouhrnyDoklad"_s) || f.IsNull())
                    return;
                TVatRounding r = HeaderVatRounding(header);
                // The typed amount is a base without VAT, whatever the header says about its
                // prices, so the price mode is switched off in this local copy. The rounding place
                // and direction of the header still apply.
                r.PricesWithVat = false;
                item.FieldByName(u"CelkemDPH"_s)->SetAsFloat(LineVat(r, Num(item, u"SazbaDPH"_s), f.AsFloat()));
            };
            ds.FieldByName(u"JednCenaC"_s)->OnChange = [this, received](TField& f) {
                TFTable& header = Side(received).header;
                if (!IsForeign(header))
                    return;
                double price = 0;
                QString error;
                if (ConvertForHeader(header, f.AsFloat(), price, error))
                    f.DataSet()->FieldByName(u"JednCena"_s)->SetAsFloat(price);
                else
                    // The price stays as it was; the completion refuses the
                    // store while the foreign price cannot be converted.
                    MsgBoxWarning(QString(), error);
            };
            ds.FieldByName(u"SazbaDPH"_s)->OnChange = [this, received](TField& f) {
                ItemRateChanged(*f.DataSet(), received);
            };
            // An item is processed for VAT on its own account only when its type departs from the
            // header's. With header type "A", an item of type "B" gets ZpracovatDPH true if the
            // company pays VAT; an item of type "A" or with an empty type gets false.
            ds.FieldByName(u"TypDPH"_s)->OnChange = [this, received](TField& f) {
                if (!Ledger().IsFirmaOpen())
                    return;
                const QString headerTyp = Side(received).header.FieldByName(u"TypDPH"_s)->AsString();
                f.DataSet()
                    ->FieldByName(u"ZpracovatDPH"_s)
                    ->SetAsBoolean(FirmaPlatDPH() && !f.AsString().isEmpty() && f.AsString() != headerTyp);
            };
            if (received)
                for (const QString& name : {u"Mnozstvi"_s, u"ZaklJednVJedn"_s})
                    ds.FieldByName(name)->OnSetText = [](TField& f, const QString& text) {
                        const QVariant value = ParseAmountText(text);
                        f.SetValue(value.isNull() ? QVariant() : QVariant(RoundEx(-3, value.toDouble())));
                    };
            // The own price of an issued item can be typed in and is parsed like the foreign one.
            // For received items only JednCenaC gets this parsing.
            const QStringList priceFields =
                received ? QStringList{u"JednCenaC"_s} : QStringList{u"JednCena"_s, u"JednCenaC"_s};
            for (const QString& name : priceFields)
                ds.FieldByName(name)->OnSetText = [](TField& f, const QString& text) {
                    f.SetValue(ParseAmountText(text));
                };
        });
    }
}

// Reads through a callback so that the same conversion serves a live record, a row of a query and
// a row with replaced prices. The two prices keep their null state, since a missing price means no
// total, while null quantities, discounts, fees and rates become 0.
TItemValues TdmS::ItemValuesOf(const TFieldReader& value)
{
    const auto num = [&value](const QString& name) { return value(name).toDouble(); };
    const auto optional = [&value](const QString& name) {
        const QVariant v = value(name);
        return v.isNull() ? std::optional<double>() : std::optional<double>(v.toDouble());
    };
    TItemValues v;
    v.JednCena = optional(u"JednCena"_s);
    v.JednCenaC = optional(u"JednCenaC"_s);
    v.Mnozstvi = num(u"Mnozstvi"_s);
    v.ProcSlevy = num(u"ProcSlevy"_s);
    v.RecyklPopl = num(u"RecyklPopl"_s);
    v.AOdmenyN = num(u"AOdmenyN"_s);
    v.SazbaDPH = num(u"SazbaDPH"_s);
    return v;
}

// Runs as the CalcFields rule of an invoice's items and takes the rounding from the header
// currently open. It writes nothing but calculated fields; the stored VAT and base are the
// business of ItemAmountChanged and CompleteItem.
void TdmS::CalcInvoiceItem(TDataSet& item, bool received)
{
    const TItemAmounts a = InvoiceItemAmounts(received, HeaderVatRounding(Side(received).header),
                                              ItemValuesOf([&item](const QString& name) {
                                                  // The received items have no fees.
                                                  const TField* f = item.FindField(name);
                                                  return f ? f->Value() : QVariant();
                                              }));
    SetNum(item, u"CaCelkem"_s, a.CaCelkem);
    SetNum(item, u"CaCelkemC"_s, a.CaCelkemC);
    item.FieldByName(u"CaDPH"_s)->SetAsFloat(a.CaDPH);
    if (!received) {
        SetNum(item, u"CaJednCenaSL"_s, a.CaJednCenaSL);
        SetNum(item, u"CaJednCenaSlC"_s, a.CaJednCenaSlC);
    }
}

// Gives each row of the all-items table the price mode and rounding of its own invoice, looked up
// by series and number in a separate read-only header cursor. The data module owns that cursor in
// m_allItemsHeaders, while the lookup fields and the rules below hold only raw pointers to it. A
// second call for the same side would replace the cursor under them, so this is to run once per
// side.
void TdmS::InstallAllItemsFields(bool received)
{
    TFTable& all = received ? taPFAllP : taVFAllP;
    auto& headers = m_allItemsHeaders[received ? 0 : 1];
    headers = std::make_unique<TFTable>();
    headers->SetName(received ? u"taPFAllH"_s : u"taVFAllH"_s);
    headers->SetTableName(received ? u"SPFH.DB"_s : u"SVFH.DB"_s);
    headers->SetReadOnly(true);
    const QString key = u"DoklSRada;DoklSCislo"_s;
    all.AddLookupField(u"LoCenySDPH"_s, dataset::TFieldType::ftBoolean, 0, key, headers.get(), key, u"CenySDPH"_s);
    all.AddLookupField(u"LoZaokrDPHUp"_s, dataset::TFieldType::ftBoolean, 0, key, headers.get(), key, u"ZaokrDPHUp"_s);
    all.AddLookupField(u"LoDPHZaokMist"_s, dataset::TFieldType::ftInteger, 0, key, headers.get(), key,
                       u"DPHZaokMist"_s);
    all.AddCalcField(u"CaDoklad"_s, dataset::TFieldType::ftString, 17);
    data::Rules(all).On(data::TRecordEvent::CalcFields,
                        [this, received](TDataSet& ds) { CalcAllItemsRow(ds, received); });
    TFTable* cursor = headers.get();
    // The lookup fields need an open header cursor as soon as the first row is calculated, hence
    // BeforeOpen and not AfterOpen. The database is taken over here because it is the one the
    // items are about to open with.
    data::Rules(all).On(data::TRecordEvent::BeforeOpen, [&all, cursor](TDataSet&) {
        cursor->SetDatabase(all.Database());
        if (!cursor->Active())
            cursor->Open();
    });
    data::Rules(all).On(data::TRecordEvent::AfterClose, [cursor](TDataSet&) { cursor->Close(); });
}

// The counterpart of CalcInvoiceItem for the all-items table. The rounding is built from the row's
// lookup fields, not from the open header, since neighbouring rows may belong to invoices with
// different price modes. HeaderVatRounding must not be used here for the same reason.
void TdmS::CalcAllItemsRow(TDataSet& row, bool received)
{
    TVatRounding r;
    r.ToTenths = Ledger().IsFirmaOpen() && GetFirmaDPHSlovensko();
    r.PricesWithVat = row.FieldByName(u"LoCenySDPH"_s)->AsBoolean();
    r.RoundUp = row.FieldByName(u"LoZaokrDPHUp"_s)->AsBoolean();
    r.Order = row.FieldByName(u"LoDPHZaokMist"_s)->AsInteger();
    TItemValues v = ItemValuesOf([&row](const QString& name) {
        const TField* f = row.FindField(name);
        return f ? f->Value() : QVariant();
    });
    // The issued rows' totals here hold the recycling fee but not the
    // royalty levy.
    v.AOdmenyN = 0;
    const TItemAmounts a = InvoiceItemAmounts(received, r, v);
    SetNum(row, u"CaCelkem"_s, a.CaCelkem);
    SetNum(row, u"CaCelkemC"_s, a.CaCelkemC);
    row.FieldByName(u"CaDPH"_s)->SetAsFloat(a.CaDPH);
    if (!received) {
        SetNum(row, u"CaJednCenaSL"_s, a.CaJednCenaSL);
        SetNum(row, u"CaJednCenaSlC"_s, a.CaJednCenaSlC);
    }
    row.FieldByName(u"CaDoklad"_s)
        ->SetAsString(row.FieldByName(u"DoklSRada"_s)->AsString() + row.FieldByName(u"DoklSCislo"_s)->AsString());
}

// Carries a changed quantity, unit base, price or discount into the stored VAT and base of the
// line. It starts from the calculated total, and when that is null, as with a missing price, the
// stored amounts stay as they were.
void TdmS::ItemAmountChanged(TDataSet& item, bool received)
{
    TField* celkem = item.FieldByName(u"CaCelkem"_s);
    if (celkem->IsNull())
        return;
    const TVatRounding r = HeaderVatRounding(Side(received).header);
    const double rate = Num(item, u"SazbaDPH"_s);
    const double amount = celkem->AsFloat();
    item.FieldByName(u"CelkemDPH"_s)->SetAsFloat(LineVat(r, rate, amount));
    item.FieldByName(u"ZakladDPH"_s)->SetAsFloat(LineVatBase(r, rate, amount));
}

namespace {

// "Z" for the basic rate, "S" for the reduced one, "0" for none; an empty
// text when the rate is another one (the class then stays as it was).
QString RateClass(double rate, double basic, double reduced)
{
    if (rate == basic)
        return u"Z"_s;
    if (rate == reduced)
        return u"S"_s;
    if (rate == 0)
        return u"0"_s;
    return {};
}

}  // namespace

// Derives the item's VAT type, rate class and, on a summary document, its VAT from the newly
// entered rate. The VAT type is proposed only for a first rate, so that correcting a rate later
// does not overwrite a type the user has chosen.
void TdmS::ItemRateChanged(TDataSet& item, bool received)
{
    TFTable& header = Side(received).header;
    TField* rate = item.FieldByName(u"SazbaDPH"_s);
    const bool hasVatDate = !IsNullField(header, u"DatumDPH"_s);
    const QString headerTyp = header.FieldByName(u"TypDPH"_s)->AsString();
    // A first rate is one entered while the item is being inserted, or one that replaces a null in
    // a stored item.
    const bool firstRate = item.State() == TDataSetState::dsInsert || rate->OldValue().isNull();
    if (firstRate && !rate->IsNull() && hasVatDate && (!received || !IsForeign(header))) {
        const QString typ = header.FieldByName(u"TypDokladu"_s)->AsString();
        TField* druh = item.FieldByName(u"Druh"_s);
        const bool refusedTyp = received ? (typ == u"P"_s || typ == u"Z"_s) : typ == u"Z"_s;
        // Without a Druh the item takes the header's type, except on the document types refused
        // above. With a Druh the type comes from the taDruhy table, whatever the document type.
        if (!refusedTyp && druh->IsNull())
            item.FieldByName(u"TypDPH"_s)->SetAsString(headerTyp);
        if (!druh->IsNull())
            item.FieldByName(u"TypDPH"_s)
                ->SetAsString(Ledger().taDruhy.Lookup(u"Druh"_s, druh->AsString(), u"TypDPH"_s).toString());
        // An issued invoice in foreign currency must end with a foreign VAT type. If the type
        // found so far, for instance through the Druh, is not one, the header's type replaces it.
        // This has to come after both assignments above, as it corrects their result.
        if (!received && IsForeign(header) && !IsTypDPHZahranicni(item.FieldByName(u"TypDPH"_s)->AsString()))
            item.FieldByName(u"TypDPH"_s)->SetAsString(headerTyp);
    }
    if (!hasVatDate || rate->IsNull()) {
        item.FieldByName(u"TypSazby"_s)->Clear();
        item.FieldByName(u"TypDPH"_s)->Clear();
    } else {
        const QString cls = RateClass(rate->AsFloat(), Num(header, u"SazbaDPHz"_s), Num(header, u"SazbaDPHs"_s));
        if (!cls.isEmpty())
            item.FieldByName(u"TypSazby"_s)->SetAsString(cls);
        // On a summary document the base is entered and fixed, so a new rate changes the VAT and
        // leaves the base alone. This is the same calculation that the ZakladDPH handler makes
        // when the base changes instead.
        if (Flag(header, u"SouhrnyDoklad"_s) && !IsNullField(item, u"ZakladDPH"_s)) {
            TVatRounding r = HeaderVatRounding(header);
            r.PricesWithVat = false;
            item.FieldByName(u"CelkemDPH"_s)->SetAsFloat(LineVat(r, rate->AsFloat(), Num(item, u"ZakladDPH"_s)));
        }
    }
    // Fills the type of a received item that the steps above left blank, for example on a foreign
    // header, where the first-rate step does not apply. An item without a rate is left blank.
    if (received && !rate->IsNull() && IsNullField(item, u"TypDPH"_s) && !headerTyp.isEmpty())
        item.FieldByName(u"TypDPH"_s)->SetAsString(headerTyp);
}

void TdmS::CompletePrijateFaktPItem() { CompleteItem(true); }
void TdmS::CompleteVydaneFaktPItem() { CompleteItem(false); }

// Brings the record of the item into its final shape before it is stored. The order matters: the
// own price is settled first because the calculated totals come from it, the VAT and base are then
// taken from those totals, and the rate of an undated document is cleared only after it has been
// used.
void TdmS::CompleteItem(bool received)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& header = side.header;
    TFTable& item = side.items;
    if (IsNullField(item, u"TypPolozky"_s) && !IsNullField(item, u"JednCena"_s))
        item.FieldByName(u"TypPolozky"_s)->SetAsString(u"L"_s);
    const bool foreign = IsForeign(header);
    const bool advance = Flag(item, u"Zaloha"_s);
    const bool summary = Flag(header, u"SouhrnyDoklad"_s);
    // The own price is always derived afresh from the foreign one, so a rate changed on the header
    // after the price was typed still takes effect. Advances and summary documents keep their
    // entered amounts. In the company's own currency the foreign price is cleared; a foreign
    // advance or summary takes neither branch.
    if (foreign && !advance && !summary) {
        double price = 0;
        QString error;
        // The field handler only warns about a failed conversion and leaves the old price in
        // place. Here the store itself is refused, otherwise an own price that does not match the
        // foreign one would be saved.
        if (!ConvertForHeader(header, Num(item, u"JednCenaC"_s), price, error))
            dataset::TRefusal(u"ConversionFailed"_s, error).Raise();
        item.FieldByName(u"JednCena"_s)->SetAsFloat(price);
    } else if (!foreign) {
        item.FieldByName(u"JednCenaC"_s)->Clear();
    }
    const bool hasVatDate = !IsNullField(header, u"DatumDPH"_s);
    const double basic = Num(header, u"SazbaDPHz"_s);
    const double reduced = Num(header, u"SazbaDPHs"_s);
    if (received) {
        if (!hasVatDate) {
            item.FieldByName(u"TypSazby"_s)->Clear();
            item.FieldByName(u"TypDPH"_s)->Clear();
        } else if (const QString cls = RateClass(Num(item, u"SazbaDPH"_s), basic, reduced); !cls.isEmpty()) {
            item.FieldByName(u"TypSazby"_s)->SetAsString(cls);
        }
    }
    const TVatRounding r = HeaderVatRounding(header);
    const double rate = Num(item, u"SazbaDPH"_s);
    // Tells whether the item's VAT and base follow its line total. Advances and summary documents
    // carry entered amounts, and a received item without a rate has nothing to calculate VAT from;
    // an issued item without a rate is calculated with 0.
    const bool ownVat = !advance && !summary && (!received || !IsNullField(item, u"SazbaDPH"_s));
    if (ownVat && !IsNullField(item, u"CaCelkem"_s))
        item.FieldByName(u"CelkemDPH"_s)->SetAsFloat(LineVat(r, rate, Num(item, u"CaCelkem"_s)));
    // The VAT in the invoice's currency does not depend on ownVat, so foreign advances and items
    // of foreign summary documents receive it too.
    if (foreign && !IsNullField(item, u"CaCelkemC"_s))
        item.FieldByName(u"CelkemDPHC"_s)->SetAsFloat(LineVat(r, rate, Num(item, u"CaCelkemC"_s)));
    if (ownVat) {
        const double celkem = Num(item, u"CaCelkem"_s);
        const double vat = received ? Num(item, u"CaDPH"_s) : Num(item, u"CelkemDPH"_s);
        // With prices including VAT the base is what remains after the VAT: a total of 121 with a
        // VAT of 21 gives 100. With prices excluding VAT the total is itself the base. The VAT
        // subtracted is the calculated CaDPH for received items and the stored CelkemDPH, written
        // just above, for issued ones.
        item.FieldByName(u"ZakladDPH"_s)->SetAsFloat(r.PricesWithVat ? celkem - vat : celkem);
    }
    if (received) {
        // The local copy of the rate has already served the calculations above. Clearing the field
        // here also makes the SazbaDPH test below fail, so ZpracovatDPH of a received item without
        // a VAT date is not set from the type.
        if (!hasVatDate)
            item.FieldByName(u"SazbaDPH"_s)->Clear();
    } else if (!hasVatDate) {
        item.FieldByName(u"TypSazby"_s)->Clear();
    } else {
        // The class of an issued item is judged by the rates valid on the VAT date, not by the
        // rates kept in the header as on the received side above. A rate that matches neither of
        // them, nor zero, leaves the class untouched.
        double z = 0, s = 0;
        if (data::GeneralDatabasesSet())
            data::GetVatRatesAtDate(header.FieldByName(u"DatumDPH"_s)->AsDate(), z, s);
        if (const QString cls = RateClass(rate, z, s); !cls.isEmpty())
            item.FieldByName(u"TypSazby"_s)->SetAsString(cls);
    }
    const bool typDiffers = item.FieldByName(u"TypDPH"_s)->AsString() != header.FieldByName(u"TypDPH"_s)->AsString();
    // A received item takes the company's VAT duty only while its header is being inserted;
    // afterwards its flag is left as it stands. On the issued side it applies at every store,
    // except to advances.
    const bool applies = received ? header.State() == TDataSetState::dsInsert : !advance;
    if (typDiffers && !IsNullField(item, u"SazbaDPH"_s) && applies)
        item.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(FirmaPlatDPH());
    QStringList flags = {u"Zaloha"_s, u"ZpracovatDPH"_s, u"Odepsat"_s, u"Stornovano"_s, u"ZalohaProforma"_s};
    if (received)
        flags << u"Rozpustit"_s;
    // Flags left empty are stored as false, and values already set are not touched. FindField is
    // used so that a table without one of these columns is simply passed over.
    for (const QString& name : flags)
        if (TField* f = item.FindField(name); f && f->IsNull())
            f->SetAsBoolean(false);
}

// ---- totals ------------------------------------------------------------------------------

bool TdmS::FirmaPlatDPH() const
{
    // The VAT payer is a property of the open company itself.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    // The cast gives null when no company is open or the current one is of another kind, and the
    // answer is then false.
    return firma && firma->PlatDPH();
}

bool TdmS::IsTypDPHSelfAssessed(const QString& typDPH)
{
    // A VAT-return line of self-assessed tax at either rate.
    return !typDPH.isEmpty() && IsTypDPHTaxed(typDPH);
}

// Gathers what the cash rounding of an issued invoice is decided from. The amount is the sum of
// the two bases, the two VAT amounts and BezDane as the header holds them at the moment of the
// call.
TCashInvoice TdmS::VydaneFaktCash()
{
    TFTable& h = taVydaneFaktH;
    return TCashInvoice{h.FieldByName(u"ZpusobUhrady"_s)->AsString(), h.FieldByName(u"KdyVyhotUD"_s)->AsDate(),
                        Flag(h, u"RozpocetDPHZaok"_s),
                        SumOfFive(Num(h, u"ZaklDPHz"_s), Num(h, u"ZaklDPHs"_s), Num(h, u"DPHz"_s), Num(h, u"DPHs"_s),
                                  Num(h, u"BezDane"_s)),
                        Ledger().IsFirmaOpen() && GetFirmaDPHSlovensko()};
}

void TdmS::RecalcPrijateFaktTotals(bool postHeader) { RecalcTotals(true, postHeader); }
void TdmS::RecalcVydaneFaktTotals(bool postHeader) { RecalcTotals(false, postHeader); }

// Reprices the items in memory, sums them and writes the sums to the header; the item rows
// themselves are not changed. With postHeader false the header is left in edit state for the
// caller to store or cancel.
void TdmS::RecalcTotals(bool received, bool postHeader)
{
    TSide side = Side(received);
    TFTable& items = side.items;
    // A recount asked for while another one runs (a header field's cascade
    // inside the store an item's save makes) leaves the flag as it found it.
    struct TFlag {
        bool& flag;
        bool previous;
        ~TFlag() { flag = previous; }
    } flag{side.recalcActive, side.recalcActive};
    // While this is set, VatBaseChanged does nothing. Otherwise each base written to the header
    // would trigger a fresh VAT calculation over the VAT that was summed from the items.
    side.recalcActive = true;
    // While an item is being stored the cursor of the items must not move:
    // the stored items are read instead, the item's own row among them.
    if (items.State() != TDataSetState::dsBrowse) {
        ApplyRecapitulation(received, StoredRecapItems(received), postHeader);
        return;
    }
    // The bookmark is declared before the guard that refers to it, so it still exists when the
    // guard runs. The guard puts the cursor back and re-enables the controls on every way out,
    // including an exception thrown by the recapitulation.
    const dataset::TBookmark current = items.GetBookmark();
    items.DisableControls();
    struct TRestore {
        TFTable& items;
        const dataset::TBookmark& bookmark;
        ~TRestore()
        {
            if (!bookmark.isEmpty() && items.BookmarkValid(bookmark))
                items.GotoBookmark(bookmark);
            items.EnableControls();
        }
    } restore{items, current};

    std::vector<TRecapItem> list;
    for (items.First(); !items.Eof(); items.Next())
        list.push_back(RepriceItem(received, [&items](const QString& name) {
                           const TField* f = items.FindField(name);
                           return f ? f->Value() : QVariant();
                       }).Recap);
    ApplyRecapitulation(received, list, postHeader);
}

// The columns that RepriceItem and RecapItemOf read from a stored row. RepriceItemsAtStore selects
// exactly these and answers null for any other name, so a newly read column must be added here or
// it silently counts as 0 or false there.
QStringList TdmS::RepricedItemColumns(bool received)
{
    QStringList columns = {u"SazbaDPH"_s,  u"Zaloha"_s,    u"ZpracovatDPH"_s, u"Odepsat"_s,
                           u"ZakladDPH"_s, u"CelkemDPH"_s, u"CelkemDPHC"_s,   u"JednCena"_s,
                           u"JednCenaC"_s, u"Mnozstvi"_s,  u"ProcSlevy"_s,    u"TypSazby"_s};
    columns << (received ? QStringList{u"Rozpustit"_s} : QStringList{u"RecyklPopl"_s, u"AOdmenyN"_s});
    return columns;
}

// Works out an item's amounts under the header's present settings without writing anything. The
// same rules as in CompleteItem apply to price, VAT and base, so a change in one usually needs its
// twin in the other. The caller receives both the new column values and the entry for the
// recapitulation.
TdmS::TRepricedItem TdmS::RepriceItem(bool received, const TFieldReader& stored)
{
    TFTable& header = Side(received).header;
    const TVatRounding r = HeaderVatRounding(header);
    const bool foreign = IsForeign(header);
    const bool summary = Flag(header, u"SouhrnyDoklad"_s);
    const bool advance = stored(u"Zaloha"_s).toBool();
    const QVariant rate = stored(u"SazbaDPH"_s);
    TRepricedItem p;
    p.JednCena = stored(u"JednCena"_s);
    p.JednCenaC = stored(u"JednCenaC"_s);
    p.CelkemDPH = stored(u"CelkemDPH"_s);
    p.ZakladDPH = stored(u"ZakladDPH"_s);
    p.CelkemDPHC = stored(u"CelkemDPHC"_s);
    p.TypSazby = stored(u"TypSazby"_s);
    // The own price of a foreign one follows the header's currency and rate.
    if (foreign && !advance && !summary && !p.JednCenaC.isNull()) {
        double price = 0;
        // On failure the stored price stays and the reason is left in Error. RecalcTotals uses the
        // result regardless, whereas RepriceItemsAtStore refuses the store because of it.
        if (ConvertForHeader(header, p.JednCenaC.toDouble(), price, p.Error))
            p.JednCena = price;
    } else if (!foreign) {
        p.JednCenaC = QVariant();
    }
    // The totals must be counted from the converted prices, so these two names are answered from
    // the new values and the rest from the stored row.
    const TItemAmounts a = InvoiceItemAmounts(received, r, ItemValuesOf([&](const QString& name) {
                                                  if (name == u"JednCena"_s)
                                                      return p.JednCena;
                                                  if (name == u"JednCenaC"_s)
                                                      return p.JednCenaC;
                                                  return stored(name);
                                              }));
    if (IsNullField(header, u"DatumDPH"_s)) {
        p.TypSazby = QVariant();
    } else if (!rate.isNull()) {
        const QString cls = RateClass(rate.toDouble(), Num(header, u"SazbaDPHz"_s), Num(header, u"SazbaDPHs"_s));
        if (!cls.isEmpty())
            p.TypSazby = cls;
    }
    // The VAT and base of an ordinary item follow its line total; a summary
    // document's bases are entered and an advance keeps its own amounts.
    const bool ownVat = !advance && !summary && (!received || !rate.isNull());
    if (ownVat && a.CaCelkem) {
        const double vat = LineVat(r, rate.toDouble(), *a.CaCelkem);
        p.CelkemDPH = vat;
        p.ZakladDPH = r.PricesWithVat ? *a.CaCelkem - vat : *a.CaCelkem;
    }
    if (foreign && a.CaCelkemC)
        p.CelkemDPHC = LineVat(r, rate.toDouble(), *a.CaCelkemC);
    // The recapitulation has to see the repriced amounts, not the stored ones. Each name changed
    // above is answered from the new values, and the remaining ones, such as the rate and the
    // flags, fall through to the stored row.
    p.Recap = RecapItemOf(received, [&](const QString& name) -> QVariant {
        if (name == u"CaCelkem"_s)
            return a.CaCelkem ? QVariant(*a.CaCelkem) : QVariant();
        if (name == u"CaCelkemC"_s)
            return a.CaCelkemC ? QVariant(*a.CaCelkemC) : QVariant();
        if (name == u"CaDPH"_s)
            return a.CaDPH;
        if (name == u"ZakladDPH"_s)
            return p.ZakladDPH;
        if (name == u"CelkemDPH"_s)
            return p.CelkemDPH;
        if (name == u"CelkemDPHC"_s)
            return p.CelkemDPHC;
        return stored(name);
    });
    return p;
}

// Compares the header with the values it had before the edit and stops at the first difference. A
// change between null and a value counts even if the value is 0. A field beyond the end of the old
// values is treated as previously null, so on a header without old values any filled field of the
// list counts as a change.
bool TdmS::HeaderPricingChanged(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    // What an item's amounts come from, and what the sums of the header read.
    QStringList fields = {u"CenySDPH"_s, u"ZaokrDPHUp"_s, u"DPHZaokMist"_s, u"Mena"_s,      u"Kurz"_s,
                          u"KurzMn"_s,   u"DatumDPH"_s,   u"SazbaDPHz"_s,   u"SazbaDPHs"_s, u"SouhrnyDoklad"_s,
                          u"TypDPH"_s,   u"UpravDPHz"_s,  u"UpravDPHs"_s};
    fields << (received ? QStringList{u"Zaokrouhleni"_s}
                        : QStringList{u"ZaokCelkem"_s, u"ZpusobUhrady"_s, u"KdyVyhotUD"_s, u"RozpocetDPHZaok"_s});
    for (const QString& name : fields) {
        TField* f = h.FieldByName(name);
        const QVariant old = f->Index() < side.oldValues.size() ? side.oldValues.at(f->Index()) : QVariant();
        if (old.isNull() != f->IsNull() || (!old.isNull() && old != f->Value()))
            return true;
    }
    return false;
}

// Writes the new prices and VAT to the stored items when the header is saved, then refreshes the
// header's sums from the same figures. It first joins the header's save unit, so that items and
// header are stored together.
void TdmS::RepriceItemsAtStore(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    db::Database& db = SharedDb();
    data::TdmAbs::JoinSaveUnit(h, db);
    const QString itemTable = db.requireTable(side.itemTable);
    // The items may still be stored under the number the invoice had earlier; a non-empty
    // itemsRada or itemsCislo then names it. The header's own number is the fallback for each part
    // separately.
    const QString rada = side.itemsRada.isEmpty() ? h.FieldByName(u"DoklSRada"_s)->AsString() : side.itemsRada;
    const QString cislo = side.itemsCislo.isEmpty() ? h.FieldByName(u"DoklSCislo"_s)->AsString() : side.itemsCislo;
    const db::SqlBuilder key = db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo});
    QStringList columns = RepricedItemColumns(received);
    columns.prepend(u"Klic"_s);
    struct TRow {
        QVariant klic;
        TRepricedItem item;
    };
    // All rows are read and repriced before the first update. A price that cannot be converted
    // therefore refuses the store while no item has been written, and the inner block ends the
    // reading statement before the updates start.
    std::vector<TRow> rows;
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).identList(columns).raw(u" from "_s).ident(itemTable).where(key);
        q.append(db::SqlBuilder::orderBy({u"Klic"_s}, {false}));
        db::Statement st = db.prepare(q);
        while (st.next()) {
            // Klic was put in front of the columns, so the position in the list equals the
            // position in the result row. Names that were not selected and null values both come
            // back as a null value; text and flags are read by name, everything else as a number.
            const auto stored = [&](const QString& name) -> QVariant {
                const int column = int(columns.indexOf(name));
                if (column < 0 || st.isNull(column))
                    return {};
                if (name == u"TypSazby"_s)
                    return st.text(column);
                return name == u"Zaloha"_s || name == u"ZpracovatDPH"_s || name == u"Odepsat"_s ||
                               name == u"Rozpustit"_s
                           ? QVariant(st.boolean(column))
                           : QVariant(st.real(column));
            };
            rows.push_back({st.value(0), RepriceItem(received, stored)});
            if (!rows.back().item.Error.isEmpty())
                dataset::TRefusal(u"ConversionFailed"_s, rows.back().item.Error).Raise();
        }
    }
    const QStringList written = RepricedItemWrites();
    std::vector<TRecapItem> list;
    for (const TRow& row : rows) {
        db::SqlBuilder itemKey = key;
        itemKey.raw(u" and "_s).ident(u"Klic"_s).raw(u" = "_s).value(row.klic);
        const TRepricedItem& p = row.item;
        db.exec(db::SqlBuilder::update(itemTable, written,
                                       {p.JednCena, p.JednCenaC, p.CelkemDPH, p.ZakladDPH, p.CelkemDPHC, p.TypSazby},
                                       itemKey));
        list.push_back(p.Recap);
    }
    // The header's bases must not take their VAT afresh while the
    // recapitulation writes them.
    struct TFlag {
        bool& flag;
        bool previous;
        ~TFlag() { flag = previous; }
    } flag{side.recalcActive, side.recalcActive};
    side.recalcActive = true;
    // The header is already on its way to being stored, so it is not posted here. The mark below
    // is set last: an exception in any earlier step leaves it as it was.
    ApplyRecapitulation(received, list, false);
    m_itemsRepriced[received ? 0 : 1] = true;
}

// The order of these names is a contract. RepriceItemsAtStore pairs it with its list of values,
// and KeepItemsAtEditStart and RestoreItemsAtEditStart save and write back by the same positions.
// The six columns are the only ones that repricing alters in an item.
QStringList TdmS::RepricedItemWrites()
{
    return {u"JednCena"_s, u"JednCenaC"_s, u"CelkemDPH"_s, u"ZakladDPH"_s, u"CelkemDPHC"_s, u"TypSazby"_s};
}

// Remembers the repriced columns of the stored items so that an abandoned header edit can put them
// back. Only the first call during an edit takes the rows; later ones would pick up amounts
// already changed. Outside edit and insert nothing is taken.
void TdmS::KeepItemsAtEditStart(bool received)
{
    TSide side = Side(received);
    TItemsAtEditStart& kept = m_itemsAtEditStart[received ? 0 : 1];
    const TDataSetState state = side.header.State();
    if (kept.Taken || (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert))
        return;
    db::Database& db = SharedDb();
    TItemsAtEditStart rows;
    rows.Rada = side.itemsRada.isEmpty() ? side.header.FieldByName(u"DoklSRada"_s)->AsString() : side.itemsRada;
    rows.Cislo = side.itemsCislo.isEmpty() ? side.header.FieldByName(u"DoklSCislo"_s)->AsString() : side.itemsCislo;
    const QStringList columns = RepricedItemWrites();
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"Klic"_s).raw(u", "_s).identList(columns).raw(u" from "_s);
    q.ident(db.requireTable(side.itemTable));
    q.where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rows.Rada, rows.Cislo}));
    db::Statement st = db.prepare(q);
    while (st.next()) {
        QVariantList values;
        for (int c = 0; c < columns.size(); ++c) {
            // Shifted by one because Klic is selected in front of the listed columns.
            const int column = c + 1;
            values << (st.isNull(column)                ? QVariant()
                       : columns.at(c) == u"TypSazby"_s ? QVariant(st.text(column))
                                                        : QVariant(st.real(column)));
        }
        rows.Rows.emplace_back(st.value(0), std::move(values));
    }
    rows.Taken = true;
    // The rows are gathered in a local object and handed over complete, so a failed query does not
    // leave a half-filled snapshot marked as taken.
    kept = std::move(rows);
}

// Writes the remembered amounts back under the number the items had when they were taken. The
// snapshot is emptied at once, so a second call does nothing and the next edit can take a new one.
// Only the repriced columns return: items added or deleted in the meantime are not undone here.
void TdmS::RestoreItemsAtEditStart(bool received)
{
    TItemsAtEditStart kept = std::exchange(m_itemsAtEditStart[received ? 0 : 1], TItemsAtEditStart());
    if (!kept.Taken)
        return;
    TSide side = Side(received);
    db::Database& db = SharedDb();
    const QString itemTable = db.requireTable(side.itemTable);
    const QStringList columns = RepricedItemWrites();
    // One unit: every item back, or none.
    auto tx = db.begin();
    for (const auto& [klic, values] : kept.Rows)
        db.exec(db::SqlBuilder::update(
            itemTable, columns, values,
            db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {kept.Rada, kept.Cislo, klic})));
    tx.commit();
    // The table is reread only while it is browsing, so that an item being edited is not
    // disturbed.
    if (side.items.Active() && side.items.State() == TDataSetState::dsBrowse)
        side.items.Refresh();
}

// Translates one item into the form the recapitulation sums. A missing rate stays missing and is
// not turned into a zero rate; other empty numbers become 0 and empty flags false. Rozpustit is
// ignored for issued items, which do not have it.
TRecapItem TdmS::RecapItemOf(bool received, const TFieldReader& value)
{
    const auto num = [&value](const QString& name) { return value(name).toDouble(); };
    const auto flag = [&value](const QString& name) { return value(name).toBool(); };
    TRecapItem i;
    if (const QVariant rate = value(u"SazbaDPH"_s); !rate.isNull())
        i.SazbaDPH = rate.toDouble();
    i.Zaloha = flag(u"Zaloha"_s);
    i.ZpracovatDPH = flag(u"ZpracovatDPH"_s);
    i.Rozpustit = received && flag(u"Rozpustit"_s);
    i.Odepsat = flag(u"Odepsat"_s);
    i.ZakladDPH = num(u"ZakladDPH"_s);
    i.CelkemDPH = num(u"CelkemDPH"_s);
    i.CelkemDPHC = num(u"CelkemDPHC"_s);
    i.CaCelkem = num(u"CaCelkem"_s);
    i.CaDPH = num(u"CaDPH"_s);
    i.CaCelkemC = num(u"CaCelkemC"_s);
    return i;
}

// The single place where the item sums reach the header. It gathers the header's settings, lets
// RecapitulateInvoice do the arithmetic and writes the results back. Callers hold the recount flag
// while it runs, because the bases and VAT amounts are written here one after another.
void TdmS::ApplyRecapitulation(bool received, const std::vector<TRecapItem>& list, bool postHeader)
{
    TFTable& header = Side(received).header;
    // A header already being edited or inserted keeps its state and its unsaved changes; only a
    // browsing one is switched to edit.
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    TRecapHeader h;
    h.Received = received;
    h.HasVatDate = !IsNullField(header, u"DatumDPH"_s);
    h.VatFromItems = GetFirmaPocitatDPHZPol();
    h.Foreign = IsForeign(header);
    h.SazbaDPHz = Num(header, u"SazbaDPHz"_s);
    h.SazbaDPHs = Num(header, u"SazbaDPHs"_s);
    h.SouhrnyDoklad = Flag(header, u"SouhrnyDoklad"_s);
    h.CenySDPH = Flag(header, u"CenySDPH"_s);
    h.Vat = HeaderVatRounding(header);
    h.UpravDPHz = Num(header, u"UpravDPHz"_s);
    h.UpravDPHs = Num(header, u"UpravDPHs"_s);
    const QString typDPH = header.FieldByName(u"TypDPH"_s)->AsString();
    h.TypDPHIsEU = IsTypDPHEU(typDPH);
    if (received) {
        h.Zaokrouhleni = Num(header, u"Zaokrouhleni"_s);
        h.TypDPHSelfAssessed = IsTypDPHSelfAssessed(typDPH);
        h.CenyBezDPH = GetSklParCenyBezDPH();
    } else {
        h.ZaokCelkem = header.FieldByName(u"ZaokCelkem"_s)->AsInteger();
        h.Cash = VydaneFaktCash();
    }
    const TRecapResult r = RecapitulateInvoice(h, list);

    // The C and CJ amounts are reset on every recount: to 0 on a dated document and to null on one
    // without a VAT date. FindField skips those that the header table does not have.
    const QVariant resetValue = h.HasVatDate ? QVariant(0.0) : QVariant();
    for (const QString& name : {u"ZaklDPHzC"_s, u"ZaklDPHsC"_s, u"DPHzC"_s, u"DPHsC"_s, u"BezDPHC"_s, u"ZaklDPHzCJ"_s,
                                u"ZaklDPHsCJ"_s, u"DPHzCJ"_s, u"DPHsCJ"_s})
        if (TField* f = header.FindField(name))
            f->SetValue(resetValue);
    SetNum(header, u"ZaklDPHz"_s, r.ZaklDPHz);
    SetNum(header, u"DPHz"_s, r.DPHz);
    SetNum(header, u"ZaklDPHs"_s, r.ZaklDPHs);
    SetNum(header, u"DPHs"_s, r.DPHs);
    SetNum(header, u"BezDane"_s, r.BezDane);
    SetNum(header, u"ZakladDPHzJ"_s, r.ZakladDPHzJ);
    SetNum(header, u"DPHzJ"_s, r.DPHzJ);
    SetNum(header, u"ZakladDPHsJ"_s, r.ZakladDPHsJ);
    SetNum(header, u"DPHsJ"_s, r.DPHsJ);
    SetNum(header, u"BezDaneJ"_s, r.BezDaneJ);
    SetNum(header, u"CelkemBezOzn"_s, r.CelkemBezOzn);
    if (!received)
        SetNum(header, u"CelkemBezOznC"_s, r.CelkemBezOznC);
    else
        header.FieldByName(u"CelkemRozpustit"_s)->SetAsFloat(r.CelkemRozpustit);
    header.FieldByName(u"CelkemOdepsat"_s)->SetAsFloat(r.CelkemOdepsat);
    header.FieldByName(u"PocetPolozek"_s)->SetAsInteger(r.PocetPolozek);
    header.FieldByName(u"Zalohy"_s)->SetAsFloat(r.Zalohy);
    if (r.ConvertZalohy) {
        // A failed conversion is reported and keeps the previous value.
        double own = 0;
        QString error;
        if (ConvertForHeader(header, r.Zalohy, own, error))
            header.FieldByName(u"ZalohyVlastni"_s)->SetAsFloat(own);
        else
            MsgBoxWarning(QString(), error);
    } else {
        header.FieldByName(u"ZalohyVlastni"_s)->SetAsFloat(r.ZalohyVlastni);
    }
    SetNum(header, u"Celkem"_s, r.Celkem);
    if (received && h.Foreign) {
        double own = 0;
        QString error;
        // The total is read back from the header field, so Celkem has to be written before this
        // point. The advances' own-currency part is added after the conversion and is not
        // converted again: a converted total of 2500 and a part of 300 store 2800. A failed
        // conversion leaves CelkemVlastni as it was.
        if (ConvertForHeader(header, Num(header, u"Celkem"_s), own, error))
            header.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(own + r.CelkemVlastniAdvances);
        else
            MsgBoxWarning(QString(), error);
    } else {
        SetNum(header, u"CelkemVlastni"_s, r.CelkemVlastni);
    }
    if (!received && !h.Foreign)
        header.FieldByName(u"Zaokrouhleni"_s)->SetAsFloat(IssuedRounding());
    if (postHeader)
        PostWithoutConfirmation(header);
}

// ---- header cascades ----------------------------------------------------------------------

void TdmS::VatDateChanged(bool received)
{
    if (received && !Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& header = side.header;
    const QDate date = header.FieldByName(u"DatumDPH"_s)->AsDate();
    if (!date.isValid()) {
        for (const QString& name : {u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
            header.FieldByName(name)->Clear();
        header.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(false);
        header.FieldByName(u"SazbaDPHs"_s)->Clear();
        header.FieldByName(u"SazbaDPHz"_s)->Clear();
    } else {
        double z = 0, s = 0;
        if (data::GeneralDatabasesSet() && data::GetVatRatesAtDate(date, z, s)) {
            header.FieldByName(u"SazbaDPHz"_s)->SetAsFloat(z);
            header.FieldByName(u"SazbaDPHs"_s)->SetAsFloat(s);
        }
        // Only empty amounts are set to 0, so bases already entered on a document without items
        // survive a change of date.
        for (const QString& name : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
            if (IsNullField(header, name))
                header.FieldByName(name)->SetAsFloat(0);
        const QString typ = header.FieldByName(u"TypDokladu"_s)->AsString();
        // Document types "P" and "Z" are not processed for VAT. Other received documents are
        // processed if the company pays VAT, other issued ones in every case.
        const bool process = typ == u"P"_s || typ == u"Z"_s ? false : received ? FirmaPlatDPH() : true;
        header.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(process);
        if (header.FieldByName(u"TypDPH"_s)->AsString().isEmpty())
            header.FieldByName(u"TypDPH"_s)
                ->SetValue(Ledger().taDruhy.Lookup(u"Druh"_s, header.FieldByName(u"Druh"_s)->AsString(), u"TypDPH"_s));
    }
    // Without items there is nothing to sum, and a recount would replace amounts entered directly
    // in the header with empty sums. The header is not posted, since the user is still editing it.
    if (header.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0)
        RecalcTotals(received, false);
    side.recalcActive = false;
}

QString TdmS::ClosedVatPeriodMessage()
{
    const QString format = QLocale(QLocale::Czech).dateFormat(QLocale::ShortFormat);
    return u"Nelze měnit údaje v uzavřeném období DPH. Zadejte povolené datum DPH nebo změňte "
           u"zpracovávané období DPH %1 - %2 v nastavení firmy)."_s.arg(GetFirmaObdobiDPHOd().toString(format),
                                                                        GetFirmaObdobiDPHDo().toString(format));
}

// Refuses a VAT date when the old and the new date together do not fit the open VAT period.
// Documents not processed for VAT are free to change. A record without old values passes an
// invalid old date. The reason is shown before Abort ends the change.
void TdmS::VatDateValidate(bool received, TField& field)
{
    TSide side = Side(received);
    if (!Flag(side.header, u"ZpracovatDPH"_s))
        return;
    QDate old;
    if (field.Index() < side.oldValues.size())
        old = side.oldValues.at(field.Index()).toDate();
    if (!Ledger().IsOutsideObdobiDPH(old, field.AsDate()))
        return;
    ShowDiscrepancyList(side.caption, {ClosedVatPeriodMessage()});
    dataset::Abort();
}

// Runs the record's checks limited to one field and refuses the value only for errors. An empty
// value is accepted here, so a field can be left blank while the rest of the form is being filled
// in.
void TdmS::HeaderFieldValidate(bool received, TField& field)
{
    // A value the header's own cascades derive is judged with the record at
    // its store: refusing it here would leave the field that started the
    // cascade changed and the rest of the cascade undone.
    if (m_headerCascadeDepth[received ? 0 : 1] > 0)
        return;
    if (field.AsString().isEmpty() || !Ledger().IsFirmaOpen())
        return;
    data::TCheckList errors, warnings, hints;
    if (received)
        RunCheckPrijateFaktH(errors, warnings, hints, &field);
    else
        RunCheckVydaneFaktH(errors, warnings, hints, &field);
    // Warnings of one field wait for the record's store.
    if (errors.IsEmpty())
        return;
    data::ShowDiscrepancies(Side(received).caption, errors, data::TCheckList());
    dataset::Abort();
}

// Cancelling an issued invoice, or taking the cancellation back, alters the VAT of its period, so
// it is refused when the VAT date lies outside the open one. Setting the flag to its old value
// passes. On a record without old values the old flag counts as false.
void TdmS::VydaneFaktStornovanoValidate(TField& field)
{
    TSide side = Side(false);
    bool old = false;
    if (field.Index() < side.oldValues.size())
        old = side.oldValues.at(field.Index()).toBool();
    if (field.AsBoolean() == old || !Ledger().IsFirmaOpen())
        return;
    TField* datumDPH = side.header.FieldByName(u"DatumDPH"_s);
    if (!Ledger().IsOutsideObdobiDPH(QDate(), datumDPH->AsDate()))
        return;
    data::TCheckList errors;
    errors.Add(ClosedVatPeriodMessage(), datumDPH);
    data::ShowDiscrepancies(side.caption, errors, data::TCheckList());
    dataset::Abort();
}

// Recounts the VAT when a base is typed directly into the header. Any name other than ZaklDPHz is
// treated as the reduced rate's base. It keeps still during a recount, where the VAT comes from
// the items, and on the issued side also while VydaneFaktCelkemVlastniActive is set.
void TdmS::VatBaseChanged(bool received, const QString& base)
{
    TSide side = Side(received);
    if (side.recalcActive || (!received && VydaneFaktCelkemVlastniActive))
        return;
    TFTable& header = side.header;
    const bool basic = base == u"ZaklDPHz"_s;
    TField* vat = header.FieldByName(basic ? u"DPHz"_s : u"DPHs"_s);
    if (IsNullField(header, u"DatumDPH"_s)) {
        vat->Clear();
        return;
    }
    TVatRounding r = HeaderVatRounding(header);
    // A header base is free of VAT even when the item prices include it, so the price mode is
    // switched off for this calculation, as it is for the bases of summary items.
    r.PricesWithVat = false;
    vat->SetAsFloat(LineVat(r, Num(header, basic ? u"SazbaDPHz"_s : u"SazbaDPHs"_s), Num(header, base)));
}

}  // namespace pelorn::invoicing
