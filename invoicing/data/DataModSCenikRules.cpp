// The price-list record rules the invoicing module carries: a new item's
// code and defaults from its warehouse and the warehouse parameters, the
// record checks before it is stored, the warehouse's next item code moved
// past a stored numeric code, the item code that items with movements keep,
// the calculated prices and quantities and the suggested prices.
#include "invoicing/data/DataModS.h"
#include "warehouse/data/QSkladRules.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QScopeGuard>

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Rounds to whole percent and pads to two places, so 21 gives "21", 5 gives " 5" and 0 gives " 0".
// A fractional rate loses its decimals in the message, although the checks compare the full value.
QString CenikRate2(double rate) { return QString::number(rate, 'f', 0).rightJustified(2, u' '); }

double RoundPrice(bool up, int order, double price) { return up ? RoundUpEx(order, price) : RoundEx(order, price); }

}  // namespace

// --- checks -----------------------------------------------------------------------------------

bool TdmS::CheckCenikErrors(data::TCheckList& list, TField* field)
{
    // With no firm open nothing is looked up, and false here means "not checked" as much as "no
    // errors".
    if (!Ledger().IsFirmaOpen())
        return false;
    TFTable& c = taCenik;
    // A null field asks for the whole record. Otherwise a rule runs only when it hangs on exactly
    // the field object passed in.
    const auto own = [field](TField* f) { return !field || field == f; };
    // The list may already hold entries from the caller, so the result is measured against this
    // count and not against an empty list.
    const int before = list.Count();
    TField* typ = c.FieldByName(u"TypPolozky"_s);
    // The whole value is compared, so an empty type or a longer text such as "ZV" is refused as
    // well as an unknown letter.
    if (own(typ) &&
        !QStringList{u"Z"_s, u"V"_s, u"M"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s}.contains(typ->AsString()))
        list.Add(u"Položka skladu může být pouze Z, V, M, P, O, L, S, N. Změňte zkratku položky skladu."_s, typ);
    QString metoda;
    TField* ucet = c.FieldByName(u"Ucet"_s);
    // The account matters only when the item generates movements and the warehouse method is "A".
    // GetSklParMetodaSkladu has to run before the comparison, because it fills metoda.
    if (IsPU() && c.FieldByName(u"GenerovatPohyb"_s)->AsBoolean() && GetSklParMetodaSkladu(metoda) &&
        metoda == u"A"_s && own(ucet)) {
        warehouse::TSRecord sklad;
        // A warehouse that cannot be read, or that has Uctovat switched off, leaves the account
        // unchecked.
        if (ReadSkladRecord(c.FieldByName(u"Sklad"_s)->AsString(), sklad) && sklad.Bool(u"Uctovat"_s)) {
            db::Database& db = SharedDb();
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"PocetAU"_s).raw(u" from "_s).ident(db.requireTable(u"LROZVRH.DB"_s));
            q.where(SqlBuilder::equals({u"Ucet"_s}, {ucet->AsString()}));
            const QVariant pocetAU = ucet->AsString().isEmpty() ? QVariant() : db.scalar(q);
            // The two tests overlap on purpose of their conditions: an empty account gives only
            // this error, an account without a chart row gives this one and the next, one with
            // PocetAU 3 gives only the next, and one with PocetAU 0 gives neither.
            if (pocetAU.isNull())
                list.Add(u"Zadaný účet neexistuje v účetním rozvrhu"_s, ucet);
            if (!ucet->AsString().isEmpty() && (pocetAU.isNull() || pocetAU.toInt() != 0))
                list.Add(
                    u"Použitý syntetický účet %1 v položce je bez analytiky. Změňte účet (lze zobrazit v pohledu - "
                    u"F5), zkontrolujte v seznamu druhů účtování."_s.arg(ucet->AsString()),
                    ucet);
        }
    }
    return list.Count() > before;
}

// Compares the item's selling and purchase VAT rates with the two rates valid today. It stays
// silent when no firm is open, the firm does not pay VAT, the general databases are not set or
// today's rates cannot be read.
bool TdmS::CheckCenikWarnings(data::TCheckList& list, TField* field)
{
    if (!Ledger().IsFirmaOpen() || !FirmaPlatDPH() || !data::GeneralDatabasesSet())
        return false;
    double z = 0, s = 0;
    if (!data::GetVatRatesAtDate(QDate::currentDate(), z, s))
        return false;
    const int before = list.Count();
    const struct {
        const char16_t* field;
        QString text;
    } rules[] = {
        {u"ESazbaDPHp",
         u"Sazba DPH není v parametrech pro DPH v nastavení firmy. DPH pro prodej může obsahovat pouze "
         u"sazby %1, %2, %3 "_s},
        {u"ESazbaDPHn",
         u"Sazba DPH není v parametrech pro DPH v nastavení firmy. DPH pro nákup může obsahovat sazby %1, %2, %3 "_s},
    };
    for (const auto& r : rules) {
        TField* f = taCenik.FieldByName(QString::fromUtf16(r.field));
        // Allowed are the two current rates and zero, compared exactly. With rates of 21 and 12,
        // an item at 15 gets the warning with "21", "12" and " 0" filled in, while 0 passes.
        if ((!field || field == f) && f->AsFloat() != z && f->AsFloat() != s && f->AsFloat() != 0)
            list.Add(r.text.arg(CenikRate2(z), CenikRate2(s), CenikRate2(0)), f);
    }
    return list.Count() > before;
}

// Errors come first, and as soon as one is found the warnings are not evaluated. True therefore
// means that something was added to one of the lists, and the caller has to look at which one. The
// lists are only appended to here.
bool TdmS::CheckCenik(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    if (!InvoiceCheckSwitches.CenikChecksOn)
        return false;
    if (CheckCenikErrors(errors, field))
        return true;
    return CheckCenikWarnings(warnings, field);
}

// Clears the lists before the check, because CheckCenik appends and would otherwise repeat entries
// of an earlier run. No price-list rule fills the hints, so that list comes back empty.
bool TdmS::RunCheckCenik(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints, TField* field)
{
    TWaitCursorScope wait;
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    return CheckCenik(errors, warnings, field);
}

// --- record rules -----------------------------------------------------------------------------

void TdmS::InstallCenikRules()
{
    // Stops the operation while one of the three registers has an unfinished edit, since the item
    // takes its code and defaults from warehouse data. The handlers below copy this lambda, as it
    // goes out of scope when the installation ends; they still hold the pointer to this module.
    const auto unsavedRegisters = [this] {
        for (TFTable* table : {&taSkupiny, &taSklady, &taSklPar})
            if (data::WarnIfTableEditing(*table))
                dataset::Abort();
    };
    data::Rules(taCenik).On(data::TRecordEvent::BeforeInsert, [this, unsavedRegisters](TDataSet&) {
        unsavedRegisters();
        // In the window a new item belongs to the warehouse chosen in the
        // tree; the root "Vše" has none. The program's own inserts set it.
        if (taCenik.MasterFields().isEmpty() && warehouse::SkladWindowExists(u"TfmSCenik"_s)) {
            MsgBoxError(u"Ceník"_s,
                        u"Nový záznam nelze pořídit bez výběru skladu. Vyberte nejprve sklad v obsahu. "
                        u"(Přejděte do Obsahu klávesou Alt+B, vyberte sklad, stiskněte Enter a můžete "
                        u"pořídit nový záznam.)"_s);
            dataset::Abort();
        }
    });
    data::Rules(taCenik).On(data::TRecordEvent::BeforeEdit, [unsavedRegisters](TDataSet&) { unsavedRegisters(); });
    // Runs once the new record exists, so CenikNewRecord can read the warehouse already set in it.
    data::Rules(taCenik).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) { CenikNewRecord(ds); });
    // The flags and the minimum a stored item always has.
    const auto completeItem = [](TDataSet& ds) {
        // Fills only nulls, so a value entered by the user or taken from the parameters stays.
        // That also makes it harmless to run twice: once before the checks and again inside the
        // save's unit.
        for (const QString& name :
             {u"Prepocet"_s, u"GenerovatPohyb"_s, u"VyrobniCisla"_s, u"Exportovat"_s, u"ZaokrNahoruZ"_s,
              u"ZaokrNahoruMC"_s, u"AktualizacePC"_s, u"AktualizaceNC"_s, u"AktualizaceDC"_s, u"AktualDodav"_s})
            if (ds.FieldByName(name)->IsNull())
                ds.FieldByName(name)->SetAsBoolean(false);
        if (ds.FieldByName(u"MinMnozstvi"_s)->IsNull())
            ds.FieldByName(u"MinMnozstvi"_s)->SetAsFloat(0);
    };
    data::Rules(taCenik)
        .Before(data::TSaveOp::Post,
                [this, unsavedRegisters, completeItem](TDataSet& ds) {
                    // The order matters: the register check may abort before anything is changed,
                    // and the flags are completed before the checks read them. The null field
                    // passed to RunCheckCenik asks for the whole record.
                    unsavedRegisters();
                    completeItem(ds);
                    data::TCheckList errors, warnings, hints;
                    RunCheckCenik(errors, warnings, hints, nullptr);
                    if (data::ShowDiscrepancies(u"Ceník"_s, errors, warnings))
                        dataset::Abort();
                })
        .InUnit(data::TUnitStep::BeforePost, completeItem)
        // A numeric code moves the warehouse's next code past it, in the
        // item's unit; a code that cannot be moved refuses the save.
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) {
            const QString code = ds.FieldByName(u"PolozkaSkladu"_s)->AsString();
            bool numeric = false;
            // Only a code that converts as a whole counts as numeric: "00123" does, "A12" and an
            // empty code do not. A string of digits too long for a 64-bit integer also fails the
            // conversion and leaves the warehouse's next code alone.
            code.toLongLong(&numeric);
            if (!numeric)
                return;
            QString error;
            if (!WriteSkladRecord(ds.FieldByName(u"Sklad"_s)->AsString(), {{u"PristiCislo"_s, IncAlphaNum(code)}},
                                  error, false, false))
                dataset::TRefusal(u"WarehouseCodeNotAdvanced"_s,
                                  u"Nepodařilo se aktualizovat označení ceníkové položky v seznamu skladů z důvodu: "
                                  u"%1"_s.arg(error))
                    .Raise();
        });
    data::Rules(taCenik).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        // IntraKod drives IntraDoplMJ, whose own handler in turn sets the unit text and the
        // coefficient, so the two handlers form a chain and belong together.
        ds.FieldByName(u"IntraKod"_s)->OnChange = [this](TField& f) { CenikIntraKodChanged(f); };
        ds.FieldByName(u"IntraDoplMJ"_s)->OnChange = [this](TField& f) { CenikIntraDoplMJChanged(f); };
        ds.FieldByName(u"PolozkaSkladu"_s)->OnChange = [this](TField& f) {
            TDataSet& cenik = *f.DataSet();
            // While the item is being inserted its code is free to change. This exit also lets
            // CenikNewRecord write the proposed code.
            if (cenik.State() == TDataSetState::dsInsert)
                return;
            // Starts as true so that a lookup that leaves it untouched refuses the change instead
            // of allowing it.
            bool moves = true;
            const QVariant sklad = cenik.FieldByName(u"Sklad"_s)->AsString();
            // Movements are stored under the code the item had before the edit; the field itself
            // already holds the new one.
            const QVariant polozka = f.OldValue().toString();
            ExistRowsWhere(taPohyby, u"Sklad"_s, u"PolozkaSkladu"_s, sklad, polozka, moves);
            if (moves) {
                MsgBoxError(u"Ceník"_s,
                            u"V ceníku nelze změnit číslo položky. Položku můžete smazat a vytvořit novou."_s);
                // Cancel drops the whole pending edit of the item, not just the new code, and
                // Abort then ends the operation that caused the change.
                cenik.Cancel();
                dataset::Abort();
            }
        };
    });
    using dataset::TFieldType;
    for (const char16_t* name : {u"CaHodnotaSkladu", u"CaCenaPokladna", u"CaVyskladMnozs"})
        taCenik.AddCalcField(QString::fromUtf16(name), TFieldType::ftFloat);
    taCenik.AddCalcField(u"CaPrepocetSkl"_s, TFieldType::ftString, 1);
    data::Rules(taCenik).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        const auto num = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
        ds.FieldByName(u"CaHodnotaSkladu"_s)->SetAsFloat(num(u"Mnozstvi"_s) * num(u"SkladovaCena"_s));
        ds.FieldByName(u"CaCenaPokladna"_s)
            ->SetAsFloat(data::RoundPriceWithVat(ds.FieldByName(u"PocetMistMC"_s)->AsInteger(), m_cenikCenyBezDPH,
                                                 ds.FieldByName(u"ZaokrNahoruMC"_s)->AsBoolean(),
                                                 num(u"ProdejniCena"_s), num(u"ESazbaDPHp"_s)));
        // What can still be issued is the stock less the blocked quantity and the minimum: 10 in
        // stock, 2 blocked and a minimum of 3 give 5. The result goes negative when the stock
        // falls below the other two.
        ds.FieldByName(u"CaVyskladMnozs"_s)->SetAsFloat(num(u"Mnozstvi"_s) - num(u"Blokace"_s) - num(u"MinMnozstvi"_s));
        if (ds.FieldByName(u"Prepocet"_s)->AsBoolean())
            ds.FieldByName(u"CaPrepocetSkl"_s)->SetAsString(u"!"_s);
        else
            ds.FieldByName(u"CaPrepocetSkl"_s)->Clear();
    });
    // The item's e-shop department by name; the departments are read with the
    // price list, since a lookup field shows nothing while its register is closed.
    taCenik.AddLookupField(u"EOddeleniNazev"_s, TFieldType::ftString, 35, u"EOddeleniID"_s, &taEOddeleni, u"Klic"_s,
                           u"Oddeleni"_s);
    // The parameter read once per opening, not once per calculated row.
    data::Rules(taCenik).On(data::TRecordEvent::BeforeOpen, [this](TDataSet&) {
        // Has to be set before the rows are calculated, because CaCenaPokladna uses it. A changed
        // parameter shows in the prices only after the price list is opened again.
        m_cenikCenyBezDPH = Ledger().IsFirmaOpen() && GetSklParCenyBezDPH();
        if (!taEOddeleni.Active())
            taEOddeleni.Open();
    });
}

namespace {

// The window shows the supplementary unit read-only, since it follows the
// goods code; the rule writing it lifts that for its own write.
void SetDerivedField(TField& field, const QVariant& value)
{
    const bool readOnly = field.ReadOnly();
    field.SetReadOnly(false);
    // The guard puts the read-only state back on leaving the function, even when SetValue throws.
    const auto restore = qScopeGuard([&field, readOnly] { field.SetReadOnly(readOnly); });
    field.SetValue(value);
}

}  // namespace

// Looks up the supplementary unit for the goods code and writes it to IntraDoplMJ. An empty or
// unknown code yields no unit, and the one left from the previous code is then cleared. Firms
// without the Intrastat flag keep their fields untouched.
void TdmS::CenikIntraKodChanged(TField& field)
{
    if (!Ledger().IsFirmaOpen() || !Ledger().FirmaBool(u"Intrastat"_s))
        return;
    QVariant unit;
    const QString code = field.AsString();
    if (!code.isEmpty()) {
        db::Database& db = SharedDb();
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"DoplnJedn"_s).raw(u" from "_s).ident(db.requireTable(u"SKodyKN.DB"_s));
        q.where(SqlBuilder::equals({u"KodKN"_s}, {code}));
        unit = db.scalar(q);
    }
    // An empty text from the register is turned into null, so the field is either a real unit or
    // unset.
    SetDerivedField(*field.DataSet()->FieldByName(u"IntraDoplMJ"_s), unit.toString().isEmpty() ? QVariant() : unit);
}

void TdmS::CenikIntraDoplMJChanged(TField& field)
{
    if (!Ledger().IsFirmaOpen() || !Ledger().FirmaBool(u"Intrastat"_s))
        return;
    TDataSet& cenik = *field.DataSet();
    const QString code = field.AsString();
    if (code.isEmpty())
        cenik.FieldByName(u"IntraDopMJText"_s)->Clear();
    else
        cenik.FieldByName(u"IntraDopMJText"_s)->SetAsString(data::IntrastatUnitText(code));
    // The coefficient belonged to the previous unit, so any change of unit resets it.
    // CenikFieldDefaultValue suggests 1 for it.
    cenik.FieldByName(u"IntraKoefMJ"_s)->SetAsFloat(0);
}

namespace {
// The price-list fields that a new item takes from the warehouse parameters.
const QStringList& CenikParamFields()
{
    // The one list behind both CenikNewRecord and CenikParamDefault. A field added here must exist
    // in the price list, and needs a branch in CenikParamOf if its parameter has a different name.
    static const QStringList fields{u"Marze"_s,       u"MarzeD1"_s,       u"MarzeD2"_s,       u"MarzeD3"_s,
                                    u"MarzeD4"_s,     u"AktualizacePC"_s, u"AktualizaceNC"_s, u"AktualizaceDC"_s,
                                    u"AktualDodav"_s, u"PocetMistMC"_s,   u"ZaokrNahoruMC"_s, u"PocetMistZ"_s,
                                    u"ZaokrNahoruZ"_s};
    return fields;
}

// The warehouse parameter behind one of those fields.
QString CenikParamOf(const QString& field)
{
    if (field == u"ZaokrNahoruMC"_s)
        return u"ZaokrMCNahoru"_s;
    if (field == u"PocetMistZ"_s)
        return u"PocetMistPC"_s;
    if (field == u"ZaokrNahoruZ"_s)
        return u"ZaokrPCNahoru"_s;
    return field;
}
}  // namespace

// Returns false and leaves the value untouched when the field does not come from the parameters or
// the parameter record lacks it. The parameters are read anew on each call.
bool TdmS::CenikParamDefault(const QString& field, QVariant& value)
{
    if (!CenikParamFields().contains(field))
        return false;
    warehouse::TSRecord par;
    ReadSklParRecord(par);
    const QString param = CenikParamOf(field);
    if (!par.Has(param))
        return false;
    value = par.Value(param);
    return true;
}

// Fills a fresh item in three layers: the code from its warehouse, fixed flags, and the values
// found in the warehouse parameters; quantities start at zero. A parameter that is absent leaves
// its field as it was, and the save later turns flags that are still null into false.
void TdmS::CenikNewRecord(TDataSet& ds)
{
    if (!Ledger().IsFirmaOpen())
        return;
    const auto set = [&ds](const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); };
    warehouse::TSRecord sklad;
    if (ReadSkladRecord(ds.FieldByName(u"Sklad"_s)->AsString(), sklad))
        set(u"PolozkaSkladu"_s, sklad.Text(u"PristiCislo"_s));
    set(u"GenerovatPohyb"_s, true);
    for (const QString& name : {u"Exportovat"_s, u"VyrobniCisla"_s, u"Prepocet"_s, u"ZakazRozpoctu"_s})
        set(name, false);
    warehouse::TSRecord par;
    ReadSklParRecord(par);
    for (const QString& name : CenikParamFields())
        if (const QString param = CenikParamOf(name); par.Has(param))
            set(name, par.Value(param));
    for (const QString& name :
         {u"Blokace"_s, u"MinMnozstvi"_s, u"Objednano"_s, u"Rezervace"_s, u"Mnozstvi"_s, u"AOdmeny"_s, u"CenaRecykl"_s})
        set(name, 0.0);
}

// Only computes a suggestion and writes nothing. A field without a rule of its own gets its
// current value back, and a null field gets an empty value.
QVariant TdmS::CenikFieldDefaultValue(TField* field)
{
    if (!field)
        return {};
    TFTable& c = taCenik;
    const auto num = [&c](const QString& name) { return c.FieldByName(name)->AsFloat(); };
    const bool up = c.FieldByName(u"ZaokrNahoruZ"_s)->AsBoolean();
    const int order = c.FieldByName(u"PocetMistZ"_s)->AsInteger();
    const QString name = field->FieldName();
    if (name == u"ProdejniCena"_s) {
        // With neither a margin nor a surcharge there is nothing to derive a price from, so no
        // suggestion is made.
        if (c.FieldByName(u"Marze"_s)->IsNull() && c.FieldByName(u"Prirazka"_s)->IsNull())
            return {};
        // The margin is a percentage and the surcharge an amount added after it: a purchase price
        // of 100, Marze 20 and Prirazka 5 give 125 before rounding.
        return RoundPrice(up, order, num(u"NakupniCena"_s) * (1 + num(u"Marze"_s) / 100) + num(u"Prirazka"_s));
    }
    // These four prices build on the selling price, not on the purchase price. With ProdejniCena
    // 125 and MarzeD1 -10, CenaD1 is 112.5 before rounding, so the selling price should be settled
    // first.
    for (int i = 1; i <= 4; ++i)
        if (name == u"CenaD%1"_s.arg(i))
            return RoundPrice(up, order, num(u"ProdejniCena"_s) * (1 + num(u"MarzeD%1"_s.arg(i)) / 100));
    if (name == u"IntraKoefMJ"_s)
        return 1;
    if (name == u"NazevDodavatele"_s) {
        const QString dodavatel = c.FieldByName(u"Dodavatel"_s)->AsString();
        if (!dodavatel.isEmpty())
            return Ledger().LookupAdresyField(dodavatel, u"Nazev"_s);
    }
    return field->Value();
}

}  // namespace pelorn::invoicing
