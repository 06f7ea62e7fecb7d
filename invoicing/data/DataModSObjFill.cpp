// Orders into invoices: the stock check of an order, the one copier of an
// order's header and lines into an issued or received invoice behind the
// header rules' fill and the window's take-over, and the blocking rows of
// issued-invoice items.
//
// The lines are appended with the invoice's item checks held off and its
// header-storing rule detached, and are stored in one unit of work together
// with the invoice's recomputed totals and the order's Faktura: a line that
// cannot be stored leaves the invoice's lines and the order as they were.

#include "invoicing/data/DataModS.h"

#include "data/DRules.h"
#include "data/DataModUtils.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSkladRules.h"

#include <functional>
#include <optional>
#include <vector>

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Process-wide and empty by default. FillInvoiceFromOrder calls it just before each line it is
// about to append, inside the try block, so a standard exception thrown by the hook takes the same
// path as a line that cannot be stored.
std::function<void(int)> g_orderFillLineHook;

// The order header fields copied into every invoice, in the order of the
// copy; the issued kinds add the recipient.
const QStringList kOrderPartnerFields = {u"FirmaNazev"_s, u"FirmaOddeleni"_s, u"FirmaJmeno"_s,
                                         u"FirmaUlice"_s, u"FirmaPSC"_s,      u"FirmaMisto"_s,
                                         u"FirmaStat"_s,  u"FirmaICO"_s,      u"FirmaDIC"_s};
// The invoice spells one of these differently: the copy maps PrijemceOddeleni to PrijemceOddele,
// so this list can name order fields in the query but not invoice fields directly.
const QStringList kOrderRecipientFields = {u"Prijemce"_s,      u"PrijemceNazev"_s, u"PrijemceOddeleni"_s,
                                           u"PrijemceJmeno"_s, u"PrijemceUlice"_s, u"PrijemcePSC"_s,
                                           u"PrijemceMisto"_s, u"PrijemceStat"_s};
// The sums copied from the order are provisional, because the recalculation at the end of
// FillInvoiceFromOrder runs over the lines really appended, which may be fewer or smaller than the
// order's.
const QStringList kOrderAmountFields = {u"Stredisko"_s,     u"Vykon"_s,      u"Zakazka"_s,      u"Celkem"_s,
                                        u"CelkemVlastni"_s, u"CenySDPH"_s,   u"PocetPolozek"_s, u"CelkemBezOzn"_s,
                                        u"ZaklDPHz"_s,      u"ZaklDPHs"_s,   u"DPHz"_s,         u"DPHs"_s,
                                        u"BezDane"_s,       u"ZaokCelkem"_s, u"ZaokrDPHUp"_s};

// One order line as the copier reads it.
struct TOrderLine {
    // The order line's key; issued items keep it in KlicPolObj, which ties them back to the line
    // they came from.
    int Klic = 0;
    QString Sklad, PolozkaSkladu, CarovyKod, Text, Jednotka;
    double Mnozstvi = 0.0, Dodano = 0.0, ZaklJednVJedn = 1.0, JednCena = 0.0;
    // A variant, not a double, so that a line without a rate reaches the invoice as null and not
    // as a rate of zero.
    QVariant SazbaDPH;
};

using TRow = QHash<QString, QVariant>;

// Reads with a statement of its own instead of moving taObjH, so an order open in another window
// keeps its position. Gives nullopt when no order has this number; the caller then stops before it
// has touched the invoice.
std::optional<TRow> ReadOrderHeader(db::Database& database, const QString& table, const QString& rada,
                                    const QString& cislo)
{
    // The select list and the loop below both use this list, so a column's position is also the
    // index of its name. A field added here needs no other change to be read, but it must exist in
    // the order header table.
    QStringList fields = {u"Firma"_s, u"VarSym"_s, u"Text"_s, u"ZpusobDopravy"_s, u"ZpusobUhrady"_s};
    fields << kOrderPartnerFields << kOrderRecipientFields << kOrderAmountFields;
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(database.requireTable(table));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    db::Statement st = database.prepare(q);
    if (!st.next())
        return std::nullopt;
    TRow row;
    // Nulls become empty variants, which setFilled later treats like empty text, so a missing
    // order value does not wipe out one the invoice already has.
    for (int i = 0; i < fields.size(); ++i)
        row.insert(fields.at(i), st.isNull(i) ? QVariant() : st.value(i));
    return row;
}

// Returns the order's lines by ascending Klic, which is also the order in which the invoice items
// are appended. An order without lines gives an empty vector, and the fill then stores just the
// header values and totals.
std::vector<TOrderLine> ReadOrderLines(db::Database& database, const QString& table, const QString& rada,
                                       const QString& cislo)
{
    // The numeric column indexes used in the loop below follow this order; inserting a name in the
    // middle shifts each index after it.
    const QStringList fields = {u"Klic"_s,          u"Sklad"_s,    u"PolozkaSkladu"_s, u"CarovyKod"_s,
                                u"Text"_s,          u"Jednotka"_s, u"Mnozstvi"_s,      u"Dodano"_s,
                                u"ZaklJednVJedn"_s, u"JednCena"_s, u"SazbaDPH"_s};
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(database.requireTable(table));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    q.raw(u" order by "_s).ident(u"Klic"_s);
    db::Statement st = database.prepare(q);
    std::vector<TOrderLine> lines;
    while (st.next()) {
        TOrderLine l;
        l.Klic = st.integer(0);
        l.Sklad = st.text(1);
        l.PolozkaSkladu = st.text(2);
        l.CarovyKod = st.text(3);
        l.Text = st.text(4);
        l.Jednotka = st.text(5);
        l.Mnozstvi = st.real(6);
        l.Dodano = st.real(7);
        // A missing factor means the line's unit is the base unit: 5 pieces with a null factor
        // count as 5 base units. A stored zero passes through unchanged and is replaced by 1 where
        // the take-over divides by it.
        l.ZaklJednVJedn = st.isNull(8) ? 1.0 : st.real(8);
        l.JednCena = st.real(9);
        l.SazbaDPH = st.isNull(10) ? QVariant() : QVariant(st.real(10));
        lines.push_back(l);
    }
    return lines;
}

}  // namespace

// Hooks the two fields that can pull lines into an invoice. The handlers are attached after
// opening, when the fields can be looked up, and are set again on each later opening; a table
// without one of the fields goes without that handler.
void TdmS::InstallOrderFillRules()
{
    for (const bool received : {false, true}) {
        TFTable& header = received ? taPrijateFaktH : taVydaneFaktH;
        data::Rules(header).On(data::TRecordEvent::AfterOpen, [this, received](TDataSet& ds) {
            if (dataset::TField* f = ds.FindField(u"Objednavka"_s))
                f->OnChange = [this, received](dataset::TField& field) { InvoiceObjednavkaChange(received, field); };
            if (dataset::TField* f = ds.FindField(u"DokladSkladu"_s))
                f->OnChange = [this, received](dataset::TField& field) { InvoiceDokladSkladuChange(received, field); };
        });
    }
}

// Offers to fill an existing invoice from the order just typed in. Only a changed, non-empty
// number of an invoice in edit state gets this far; OfferOrderFillAtFirstStore covers an invoice
// still being inserted.
void TdmS::InvoiceObjednavkaChange(bool received, dataset::TField& field)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    bool& busy = received ? PFObjednavkaBusy : VFObjednavkaBusy;
    // The switch is on while a fill runs, so a change of Objednavka made by the fill does not
    // start a second one. The change that finds it on also uses it up.
    if (busy) {
        busy = false;
        return;
    }
    const QString value = field.AsString();
    const int index = field.Index();
    // The value the field had when the edit began, or the one last offered, since the end of this
    // method overwrites it. An index beyond the remembered values counts as an empty start value.
    const QVariant started = index < side.oldValues.size() ? side.oldValues.at(index) : QVariant();
    if (value.isEmpty() || value == started.toString() || side.header.State() != TDataSetState::dsEdit)
        return;  // a new invoice is offered the fill at its first store
    QString rada, cislo;
    // The number must split into series and number before the count runs, because the split fills
    // rada and cislo. An unknown order asks nothing and is still remembered below as offered.
    const bool found = Ledger().SplitDocumentNumber(value, rada, cislo) && !cislo.isEmpty() &&
                       CountRowsWhereTwoFields(taObjH.TableName(), u"DoklSRada"_s, rada, u"DoklSCislo"_s, cislo) > 0;
    if (found &&
        MsgBoxQuestion(side.caption, u"Naplnit doklad podle vybrané objednávky %1 ?"_s.arg(value), MB_YESNO) == IDYES) {
        // Evaluated left to right: a received invoice skips the stock check, and for an issued one
        // the second question comes up only when CheckOrderItemsStock finds a shortage.
        const bool fill = received || CheckOrderItemsStock(rada, cislo) ||
                          MsgBoxQuestion(u"Převzetí objednávky"_s,
                                         u"Na skladě není dostatečné množství pro vyřízení objednávky.\r\nChcete "
                                         u"opravdu načíst položky objednávky?"_s,
                                         MB_YESNO) == IDYES;
        if (fill) {
            if (received)
                FillPrijateFaktFromObjednavka(rada, cislo);
            else
                FillVydaneFaktFromObjednavka(rada, cislo);
        }
    }
    busy = false;
    // The designation is offered once.
    if (index < side.oldValues.size())
        side.oldValues[index] = value;
    // The question boxes took the focus away, so it goes back to the order field, also after a
    // refusal. Without installed window hooks, as when no window is in play, nothing happens.
    if (found)
        if (warehouse::TSkladWindowHooks* hooks = warehouse::SkladWindowHooks()) {
            const QString window = received ? u"TfmSPrijateDokl"_s : u"TfmSVydaneDokl"_s;
            if (hooks->WindowExists(window))
                hooks->FocusEditor(window, u"Objednavka"_s);
        }
}

// Loads the lines of the stock document just named into an invoice in edit state. An empty value
// returns early, which also makes it harmless that CheckNamedStockDocument clears this same field.
void TdmS::InvoiceDokladSkladuChange(bool received, dataset::TField& field)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    const QString doklad = field.AsString();
    // A new invoice is offered the lines at its first store; an ended one
    // has its stock document already.
    if (!Ledger().IsFirmaOpen() || h.State() != TDataSetState::dsEdit || doklad.isEmpty() ||
        !IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()) || h.FieldByName(u"Ukonceno"_s)->AsBoolean())
        return;
    QString rada, cislo;
    if (!Ledger().SplitDocumentNumber(doklad, rada, cislo) || cislo.isEmpty() ||
        CountRowsWhereTwoFields(taSklOperH.TableName(), u"DoklSRada"_s, rada, u"DoklSCislo"_s, cislo) == 0)
        return;
    // Issued invoices look at the stock documents first, received ones at
    // the price list.
    LoadNamedStockDocument(side, field, rada, cislo, !received);
}

// Takes the function over by move; passing an empty one removes the hook, since the fill tests it
// before calling.
void TdmS::SetOrderFillLineHook(std::function<void(int)> hook) { g_orderFillLineHook = std::move(hook); }

// Builds the blocking row from the current header and item records of the issued invoice, so both
// tables must stand on the item meant. Other agendas go to the base class; the texts are cleared
// first so that no message of an earlier call survives.
bool TdmS::ReserveDocumentItem(const QString& agenda, QString& errorText, QString& warningText)
{
    if (agenda != u"VF"_s)
        return TdmSSklad::ReserveDocumentItem(agenda, errorText, warningText);
    errorText.clear();
    warningText.clear();
    const TFTable& h = taVydaneFaktH;
    const TFTable& p = taVydaneFaktP;
    warehouse::TSRezervaceRow row;
    row.Typ = u"B"_s;
    row.SmerToku = -1;
    row.FirmaNazev = h.FieldByName(u"FirmaNazev"_s)->AsString();
    // A partner without a company name is entered under the person's name.
    if (row.FirmaNazev.isEmpty())
        row.FirmaNazev = h.FieldByName(u"FirmaJmeno"_s)->AsString();
    row.DoklRada = p.FieldByName(u"DoklSRada"_s)->AsString();
    row.DoklCislo = p.FieldByName(u"DoklSCislo"_s)->AsString();
    // The key of the stock line behind this item, as LoadSklOperIntoInvoice stores it, not the
    // item's own key.
    row.KlicPol = p.FieldByName(u"KlicSklad"_s)->AsInteger();
    row.Agenda = u"VF"_s;
    row.Poznamka = p.FieldByName(u"Poznamka"_s)->AsString();
    row.Mnozstvi = p.FieldByName(u"Mnozstvi"_s)->AsFloat();
    row.ZaklJednVJedn = p.FieldByName(u"ZaklJednVJedn"_s)->AsFloat();
    // The quantity in base units: 3 packs of 12 give Mnozstvi 3 and AditMnozstvi 36. The row
    // carries both, along with the factor that links them.
    row.AditMnozstvi = row.Mnozstvi * row.ZaklJednVJedn;
    row.JednCena = p.FieldByName(u"JednCena"_s)->AsFloat();
    row.Jednotka = p.FieldByName(u"Jednotka"_s)->AsString();
    row.DatumRezervace = h.FieldByName(u"KdyVyhotUD"_s)->AsDate();
    row.Sklad = p.FieldByName(u"Sklad"_s)->AsString();
    row.PolozkaSkladu = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
    return SaveRezervaceRow(row, errorText, warningText);
}

// Tells whether stock covers what is still open on the order, and on a shortage lists the lines
// concerned. It returns false for a shortage and leaves the decision to go on to its callers.
// Lines without a matching price-list row drop out of the join, so free-text lines cannot cause a
// shortage.
bool TdmS::CheckOrderItemsStock(const QString& rada, const QString& cislo)
{
    db::Database& database = SharedDb();
    const auto col = [](const QString& alias, const QString& name) {
        return SqlBuilder().raw(alias + u"."_s).ident(name);
    };
    SqlBuilder q;
    q.raw(u"select "_s).append(col(u"pol"_s, u"Sklad"_s)).raw(u", "_s).append(col(u"pol"_s, u"PolozkaSkladu"_s));
    q.raw(u", "_s).append(col(u"pol"_s, u"Text"_s)).raw(u", "_s);
    // Stock less blocked and minimum quantity, less the open order quantity in base units. With
    // stock 10, blocked 2, minimum 1, ordered 5, delivered 2 and a factor of 3 this is 10 - 2 - 1
    // - (5 - 2) * 3 = -2, so the line is listed as 2 short. Nulls count as 0, a null factor as 1.
    SqlBuilder shortage;
    shortage.raw(u"(coalesce("_s).append(col(u"cen"_s, u"Mnozstvi"_s)).raw(u", 0) - coalesce("_s);
    shortage.append(col(u"cen"_s, u"Blokace"_s)).raw(u", 0) - coalesce("_s).append(col(u"cen"_s, u"MinMnozstvi"_s));
    shortage.raw(u", 0) - (coalesce("_s).append(col(u"pol"_s, u"Mnozstvi"_s)).raw(u", 0) - coalesce("_s);
    shortage.append(col(u"pol"_s, u"Dodano"_s)).raw(u", 0)) * coalesce("_s).append(col(u"pol"_s, u"ZaklJednVJedn"_s));
    shortage.raw(u", 1))"_s);
    q.append(shortage).raw(u" as "_s).ident(u"Chybí"_s).raw(u", "_s).append(col(u"pol"_s, u"Jednotka"_s));
    q.raw(u" from "_s).ident(database.requireTable(taObjP.TableName())).raw(u" pol join "_s);
    q.ident(database.requireTable(taCenik.TableName())).raw(u" cen on "_s);
    q.append(col(u"pol"_s, u"Sklad"_s)).raw(u" = "_s).append(col(u"cen"_s, u"Sklad"_s)).raw(u" and "_s);
    q.append(col(u"pol"_s, u"PolozkaSkladu"_s)).raw(u" = "_s).append(col(u"cen"_s, u"PolozkaSkladu"_s));
    q.raw(u" where "_s).append(col(u"pol"_s, u"DoklSRada"_s)).raw(u" = "_s).value(rada);
    q.raw(u" and "_s).append(col(u"pol"_s, u"DoklSCislo"_s)).raw(u" = "_s).value(cislo);
    // The same expression serves as column and as condition, so the figure shown and the test
    // cannot drift apart. Exactly zero is enough stock.
    q.raw(u" and "_s).append(shortage).raw(u" < 0"_s);
    bool missing = false;
    {
        // One row settles the answer. The block ends this statement before the picker runs the
        // same query again for its list.
        db::Statement st = database.prepare(q);
        missing = st.next();
    }
    if (missing)
        if (warehouse::TSkladPickers* pickers = warehouse::SkladPickers()) {
            // Whatever the user picks is dropped; the list is there for information.
            QString chosen;
            pickers->SelectFromRecordList(u"Chybějící položky"_s, database, q, chosen);
        }
    return !missing;
}

// Fills an issued invoice with the open quantities, the header rules running. The guard keeps the
// Objednavka handler from offering a fill during this one and restores the switch on every way
// out, exceptions included.
bool TdmS::FillVydaneFaktFromObjednavka(const QString& rada, const QString& cislo)
{
    TSwitchGuard busy(VFObjednavkaBusy, true);
    return FillInvoiceFromOrder(TOrderFill::Issued, rada, cislo, false);
}

// The window's take-over: header rules are held off and quantities are limited to available stock,
// unless takeAllItems asks for the full open quantities.
bool TdmS::TakeOverOrderToVydaneFakt(const QString& rada, const QString& cislo, bool takeAllItems)
{
    TSwitchGuard busy(VFObjednavkaBusy, true);
    return FillInvoiceFromOrder(TOrderFill::TakeOver, rada, cislo, takeAllItems);
}

// Fills a received invoice. Its lines take the ordered quantity as it stands, without subtracting
// Dodano and without a look at stock.
bool TdmS::FillPrijateFaktFromObjednavka(const QString& rada, const QString& cislo)
{
    TSwitchGuard busy(PFObjednavkaBusy, true);
    return FillInvoiceFromOrder(TOrderFill::Received, rada, cislo, false);
}

// Copies header, then lines, then marks the order and recomputes the totals. It returns false when
// the order does not exist or, with a transaction of its own, when a line was refused; inside a
// save unit a refused line raises instead, so that the enclosing store fails too. Errors while
// recalculating or committing are passed on in both cases.
bool TdmS::FillInvoiceFromOrder(TOrderFill mode, const QString& rada, const QString& cislo, bool takeAllItems)
{
    const bool received = mode == TOrderFill::Received;
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    db::Database& database = SharedDb();
    const std::optional<TRow> order = ReadOrderHeader(database, taObjH.TableName(), rada, cislo);
    if (!order)
        return false;

    // --- the header ---
    const QVariantList headerBefore = RecordToVarArray(&h);
    {
        // The take-over holds the header's own rules off; the fill lets
        // them run on every field it sets.
        // The edit begins with the header's own rules: they remember the
        // key its items and receivable stand under.
        if (h.State() == TDataSetState::dsBrowse)
            h.Edit();
        const bool quiet = mode == TOrderFill::TakeOver;
        const auto setValue = [&](const QString& target, const QVariant& value) {
            // Target fields are looked up by name in the invoice header, sources in the order row;
            // they differ for PrijemceOddeleni alone.
            TField* field = h.FieldByName(target);
            quiet ? field->SetValueQuietly(value) : field->SetValue(value);
        };
        const auto set = [&](const QString& target, const QString& source) { setValue(target, order->value(source)); };
        // Leaves the invoice's own value in place when the order has none; plain set overwrites it
        // even with null.
        const auto setFilled = [&](const QString& name) {
            if (!order->value(name).toString().isEmpty())
                set(name, name);
        };
        set(u"Firma"_s, u"Firma"_s);
        if (received) {
            setFilled(u"Text"_s);
            // The received invoice's own VarSym has priority, and the order's only fills a gap. On
            // issued invoices the order's value replaces what is there.
            if (h.FieldByName(u"VarSym"_s)->AsString().isEmpty())
                set(u"VarSym"_s, u"VarSym"_s);
        } else {
            setFilled(u"VarSym"_s);
            setFilled(u"Text"_s);
            setFilled(u"ZpusobDopravy"_s);
        }
        for (const QString& name : kOrderPartnerFields)
            set(name, name);
        if (!received)
            for (const QString& name : kOrderRecipientFields)
                set(name == u"PrijemceOddeleni"_s ? u"PrijemceOddele"_s : name, name);
        for (const QString& name : kOrderAmountFields)
            set(name, name);
        if (!received) {
            const warehouse::TSPartner partner = ReadPartnerFromAdresy(order->value(u"Firma"_s).toString());
            // A negative Splatnost means the partner has no term of its own, while 0 is a real
            // term, due on the day of issue. With 14 days an invoice issued on the 1st falls due
            // on the 15th; without a valid issue date DatumSpl is left alone.
            const int days = partner.Splatnost >= 0 ? partner.Splatnost : GetFirmaSplatnostPohl();
            const QDate vyhotoveno = h.FieldByName(u"KdyVyhotUD"_s)->AsDate();
            if (vyhotoveno.isValid())
                setValue(u"DatumSpl"_s, vyhotoveno.addDays(days));
            setFilled(u"ZpusobUhrady"_s);
        }
    }

    // --- the lines, the totals and the order's Faktura, all or none ---
    const std::vector<TOrderLine> lines = ReadOrderLines(database, taObjP.TableName(), rada, cislo);
    // Read after the header copy and kept in locals, so each appended item gets the same key and
    // the order the same designation.
    const QString invoiceRada = h.FieldByName(u"DoklSRada"_s)->AsString();
    const QString invoiceCislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    const QString designation = h.FieldByName(u"DokladS"_s)->AsString();
    // Stays in force until the method returns, and so covers the recalculation as well as the
    // lines.
    TCheckSwitchOff checks(received ? InvoiceCheckSwitches.PFPChecksOn : InvoiceCheckSwitches.VFPChecksOn);
    // The lines' own totals and after-commit rules held: the fill stores
    // the invoice's totals itself once the lines are in.
    std::optional<dataset::THeldEvents> events(std::in_place, p, dataset::heAfterWrite | dataset::heAfterCommit);
    // Inside the invoice's own store the lines join its unit (a savepoint
    // of their own, so that a refused line takes the others back before the
    // store is refused); otherwise they form one unit of their own.
    std::optional<db::Transaction> own;
    std::optional<db::Savepoint> part;
    if (!dataset::TSaveUnit::Current())
        own.emplace(database.begin());
    else
        part.emplace(database);
    QString reason;
    bool ok = true;
    try {
        // Counts lines that are going to be stored, not lines read: if the first order line is
        // skipped, the second reaches the hook as 0.
        int index = 0;
        for (const TOrderLine& line : lines) {
            double quantity = line.Mnozstvi;
            bool store = true;
            // Issued invoices take what is still to be delivered. An item ordered 5 and delivered
            // 5 is left out, but a line without PolozkaSkladu stays even at zero, so texts between
            // the items are not lost.
            if (mode == TOrderFill::Issued) {
                quantity = line.Mnozstvi - line.Dodano;
                store = !(quantity == 0.0 && !line.PolozkaSkladu.isEmpty());
            } else if (mode == TOrderFill::TakeOver) {
                double mnozstvi = 0, minimum = 0, objednano = 0, rezervace = 0, blokace = 0;
                GetCenikStavy(line.Sklad, line.PolozkaSkladu, mnozstvi, minimum, objednano, rezervace, blokace);
                // The order's own reservation counts as available.
                const double available = mnozstvi - blokace - rezervace + line.Mnozstvi;
                // Nothing available means no line, unless all items were asked for. Written as a
                // negated comparison so that a NaN is skipped as well.
                if (!(available > 0) && !takeAllItems)
                    continue;
                // The open quantity and the available stock are compared in
                // base units; the line keeps the order line's unit.
                const double factor = line.ZaklJednVJedn > 0 ? line.ZaklJednVJedn : 1.0;
                // With 5 ordered, 1 delivered, a factor of 12 and 30 base units available, the
                // open 48 are cut to 30 and the line gets 30 / 12 = 2.5 units. With takeAllItems
                // it gets the full 4.
                quantity = takeAllItems ? line.Mnozstvi - line.Dodano
                                        : std::min((line.Mnozstvi - line.Dodano) * factor, available) / factor;
                store = !(quantity <= 0 && !line.PolozkaSkladu.isEmpty() && !takeAllItems);
            }
            if (!store)
                continue;
            if (g_orderFillLineHook)
                g_orderFillLineHook(index);
            ++index;
            p.Append();
            p.FieldByName(u"DoklSRada"_s)->SetValue(invoiceRada);
            p.FieldByName(u"DoklSCislo"_s)->SetValue(invoiceCislo);
            p.FieldByName(u"Sklad"_s)->SetValue(line.Sklad);
            if (!received && !line.CarovyKod.isEmpty())
                p.FieldByName(u"CarovyKod"_s)->SetValue(line.CarovyKod);
            p.FieldByName(u"PolozkaSkladu"_s)->SetValue(line.PolozkaSkladu);
            p.FieldByName(u"Text"_s)->SetValue(line.Text);
            // Replaces the order's quantity by the one worked out above; unit, price and rate are
            // taken from the order line unchanged.
            p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(quantity);
            p.FieldByName(u"Jednotka"_s)->SetValue(line.Jednotka);
            p.FieldByName(u"JednCena"_s)->SetAsFloat(line.JednCena);
            p.FieldByName(u"SazbaDPH"_s)->SetValue(line.SazbaDPH);
            if (!received) {
                // Issued items remember both the order and the exact line, so two order lines with
                // the same stock item remain distinguishable.
                p.FieldByName(u"DokladObj"_s)->SetValue(rada + cislo);
                p.FieldByName(u"KlicPolObj"_s)->SetAsInteger(line.Klic);
            }
            data::PostWithoutConfirmation(p);
        }
    } catch (const dataset::EAbort&) {
        ok = false;
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
        ok = false;
    }
    // The sequence matters: the half-entered item is cancelled while its rules are still held,
    // then the database is rolled back, and only then is the table refreshed, so that it reads the
    // state without the new lines.
    if (!ok) {
        if (p.State() == TDataSetState::dsInsert || p.State() == TDataSetState::dsEdit)
            p.Cancel();
        events.reset();
        if (own)
            own->rollback();
        if (part)
            part->rollback();
        if (p.Active())
            p.Refresh();
        // The header takes back what the copy set, its rules held off.
        for (int i = 0; i < h.FieldCount() && i < headerBefore.size(); ++i)
            if (h.Fields(i)->FieldKind() == dataset::TFieldKind::fkData)
                h.Fields(i)->SetValueQuietly(headerBefore.at(i));
        if (!own) {
            // The invoice's own store goes with its lines: refused with the
            // reason, which the window shows once the unit has rolled back.
            if (!reason.isEmpty())
                dataset::TRefusal(u"OrderLinesNotFilled"_s, reason).Raise();
            dataset::Abort();
        }
        if (!reason.isEmpty())
            MsgBoxError(side.caption, reason);
        return false;
    }
    events.reset();
    // The order names the invoice; a failure is reported and the invoice
    // stays filled.
    const bool marked = warehouse::RunInSavepointUnit(
        database,
        [&] {
            database.exec(SqlBuilder::update(database.requireTable(taObjH.TableName()), {u"Faktura"_s}, {designation},
                                             SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
            return true;
        },
        [&](const db::EngineError& e) {
            QString holder;
            // A lock conflict with a known holder is worded for the user; any other engine error
            // shows its own message.
            reason = e.isLockConflict(&holder) && !holder.isEmpty() ? warehouse::RecordLockedText(holder) : e.message();
        });
    if (!marked) {
        // Told once the invoice is stored: a box inside the invoice's unit
        // would keep the company locked while it is open.
        const QString text =
            u"Nepodařilo se zapsat doklad faktury do objednávky %1 z důvodu:\n%2\nAktualizujete "
            u"objednávku ručně"_s.arg(mode == TOrderFill::TakeOver ? designation : rada + cislo, reason);
        const QString caption = side.caption;
        // The lambda copies caption and text, because it may run after this method has returned
        // and its locals are gone.
        if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
            unit->AfterCommit([caption, text] { MsgBoxError(caption, text); });
        else
            MsgBoxError(caption, text);
    }
    // The totals are computed from the stored items, so this comes after the lines and before the
    // commit; an error here still takes the lines back.
    try {
        if (received)
            RecalcPrijateFaktTotals(false);
        else
            RecalcVydaneFaktTotals(mode == TOrderFill::TakeOver);
        if (own)
            own->commit();
        if (part)
            part->release();
    } catch (...) {
        // The take-over's header save refused: its lines and the order's
        // Faktura go with it, and the item view shows what is stored.
        if (own) {
            own->rollback();
            if (p.Active() && p.State() == TDataSetState::dsBrowse)
                p.Refresh();
        }
        // Rethrown after the clean-up, so the caller learns of the failure and an enclosing save
        // does not go on as if the fill had worked.
        throw;
    }
    return true;
}

// ---- the first store of a new invoice --------------------------------------------------------

namespace {

// The wait cursor for the length of a scope.
struct TWaitScope {
    TWaitScope() { BeginWaitCursor(); }
    ~TWaitScope() { EndWaitCursor(); }
    // A copy would end the wait cursor a second time when it is destroyed.
    TWaitScope(const TWaitScope&) = delete;
    TWaitScope& operator=(const TWaitScope&) = delete;
};

// The fields of the lines of one document, in key order; an empty value is
// kept as an empty variant.
std::vector<QVariantList> ReadDocumentLines(db::Database& database, const QString& table, const QStringList& fields,
                                            const QString& rada, const QString& cislo)
{
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(database.requireTable(table));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    q.raw(u" order by "_s).ident(u"Klic"_s);
    std::vector<QVariantList> rows;
    db::Statement st = database.prepare(q);
    while (st.next()) {
        // Values stand in the order of the field list passed in, so callers must use that same
        // list to find a value by position.
        QVariantList row;
        for (int i = 0; i < fields.size(); ++i)
            row << (st.isNull(i) ? QVariant() : st.value(i));
        rows.push_back(row);
    }
    return rows;
}

// Appends one item per row to the items table, with its store rules
// detached (Fill completes each item), then runs After; all in one unit of
// work: a savepoint of the save under way, or a transaction of its own. A
// failure takes every appended item back and reaches the caller.
void AppendItemsInOneUnit(db::Database& database, TFTable& items, const std::vector<QVariantList>& rows,
                          const std::function<void(const QVariantList&)>& fill, const std::function<void()>& after)
{
    const auto cancelEdit = [&items] {
        if (items.State() == TDataSetState::dsInsert || items.State() == TDataSetState::dsEdit)
            items.Cancel();
    };
    std::optional<db::Transaction> own;
    std::optional<db::Savepoint> partial;
    if (!dataset::TSaveUnit::Current())
        own.emplace(database.begin());
    else
        partial.emplace(database);
    try {
        {
            // Held around the appending alone. The scope ends before After runs, so totals and
            // other follow-up work happen with the table's rules back in force.
            const dataset::THeldEvents events(items, dataset::heAskBeforeSave | dataset::heBeforeWrite |
                                                         dataset::heAfterWrite | dataset::heAfterCommit);
            try {
                for (const QVariantList& row : rows) {
                    items.Append();
                    fill(row);
                    data::PostWithoutConfirmation(items);
                }
            } catch (...) {
                // Cancels while the rules are still detached, since leaving this scope would
                // attach them to a half-filled item. The outer handler repeats the call for
                // failures in After, and it does nothing when no edit is open.
                cancelEdit();
                throw;
            }
        }
        after();
        if (own)
            own->commit();
        if (partial)
            partial->release();
    } catch (...) {
        cancelEdit();
        if (own)
            own->rollback();
        if (partial)
            partial->rollback();
        // Follows the rollback, so the table drops the items it still shows from the failed run.
        if (items.Active())
            items.Refresh();
        throw;
    }
}

}  // namespace

// Offers the order's lines while a new invoice is being stored. An unanswered question refuses the
// store, which then starts again with the answer, so this method can run several times: once up to
// the first question, once up to the shortage question, and once through to the fill.
void TdmS::OfferOrderFillAtFirstStore(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    if (h.State() != TDataSetState::dsInsert)
        return;
    TField* field = h.FindField(u"Objednavka"_s);
    const QString value = field ? field->AsString() : QString();
    QString rada, cislo;
    if (value.isEmpty() || !Ledger().SplitDocumentNumber(value, rada, cislo) || cislo.isEmpty() ||
        CountRowsWhereTwoFields(taObjH.TableName(), u"DoklSRada"_s, rada, u"DoklSCislo"_s, cislo) == 0)
        return;
    // Inside the unit nobody is asked: the save asks and comes back with
    // the answers.
    const std::optional<bool> fill = h.Decision(kDecisionOrderFill);
    // No answer yet differs from the answer no: the first refuses the store in order to ask, the
    // second lets the invoice be stored without lines.
    if (!fill)
        dataset::TRefusal::Choose(kDecisionOrderFill, u"Naplnit doklad podle vybrané objednávky %1 ?"_s.arg(value),
                                  side.caption)
            .Raise();
    if (!*fill)
        return;
    if (!received) {
        bool enough = false;
        {
            TWaitScope wait;
            enough = CheckOrderItemsStock(rada, cislo);
        }
        if (!enough) {
            const std::optional<bool> anyway = h.Decision(kDecisionOrderShortOfStock);
            if (!anyway)
                dataset::TRefusal::Choose(kDecisionOrderShortOfStock,
                                          u"Na skladě není dostatečné množství pro vyřízení objednávky.\r\nChcete "
                                          u"přesto načíst položky objednávky?"_s,
                                          u"Převzetí objednávky"_s)
                    .Raise();
            if (!*anyway)
                return;
        }
    }
    // The fill's own switch is put back whatever happens, so no later
    // change of Objednavka is skipped.
    TWaitScope wait;
    // The result is not needed: within a save unit a refused line leaves the fill as an exception
    // and takes the store with it.
    if (received)
        FillPrijateFaktFromObjednavka(rada, cislo);
    else
        FillVydaneFaktFromObjednavka(rada, cislo);
}

// Returns the field when a new invoice names an existing stock document, and null otherwise.
// Callers may use rada and cislo only after a non-null result, because a failed check can leave
// them partly filled.
TField* TdmS::StockDocumentAtFirstStore(bool received, QString& rada, QString& cislo)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    if (h.State() != TDataSetState::dsInsert)
        return nullptr;
    if (!received && !IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()))
        return nullptr;
    TField* field = h.FindField(u"DokladSkladu"_s);
    const QString doklad = field ? field->AsString() : QString();
    if (doklad.isEmpty() || !Ledger().SplitDocumentNumber(doklad, rada, cislo) || cislo.isEmpty() ||
        CountRowsWhereTwoFields(taSklOperH.TableName(), u"DoklSRada"_s, rada, u"DoklSCislo"_s, cislo) == 0)
        return nullptr;
    return field;
}

// Shows message boxes and may clear the field or abort. The result can be ignored: once the field
// has been cleared, LoadStockDocumentAtFirstStore finds no document and does nothing.
void TdmS::CheckStockDocumentAtFirstStore(bool received)
{
    QString rada, cislo;
    if (TField* field = StockDocumentAtFirstStore(received, rada, cislo))
        CheckNamedStockDocument(Side(received), *field, rada, cislo, false);
}

// Works through refusals and remembered answers instead of boxes. It tests again whether the
// document is free, and quietly loads nothing if another invoice has it.
void TdmS::LoadStockDocumentAtFirstStore(bool received)
{
    TSide side = Side(received);
    QString rada, cislo;
    TField* field = StockDocumentAtFirstStore(received, rada, cislo);
    if (!field || !StockDocumentFree(side, *field, rada, cislo))
        return;
    const std::optional<bool> load = side.header.Decision(kDecisionStockDocumentFill);
    if (!load)
        dataset::TRefusal::Choose(kDecisionStockDocumentFill, u"Vytvořit doklad podle zadaného dokladu ?"_s,
                                  side.caption)
            .Raise();
    if (!*load)
        return;
    QString error;
    // The last argument keeps the loader from asking again, as the answer is already known here. A
    // failed read becomes a refusal, so the invoice is not stored without the lines the user asked
    // for.
    if (!LoadSklOperIntoInvoice(side.agenda, rada, cislo, error, false))
        dataset::TRefusal(u"StockDocumentNotLoaded"_s,
                          u"Položky skladové operace %1 nelze načíst: %2"_s.arg(field->AsString(), error))
            .Raise();
}

// A document is free when it names no invoice, names this one, or names one that cannot be found.
// If it names an invoice that no longer exists, the count is 0 and its lines may be loaded again.
bool TdmS::StockDocumentFree(const TSide& side, const TField& field, const QString& rada, const QString& cislo)
{
    const TFTable& h = side.header;
    // The invoice the document already names, when it exists in this
    // agenda (read by statements: the header table may be the one being stored).
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Faktura"_s).raw(u" from "_s).ident(SharedDb().requireTable(taSklOperH.TableName()));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    const QString faktura = SharedDb().scalar(q).toString();
    QString fakturaRada, fakturaCislo;
    Q_UNUSED(field);
    // The split has to come before the count, which uses the two parts it fills; a designation
    // that cannot be split counts as free.
    return faktura.isEmpty() || faktura == h.FieldByName(u"DokladS"_s)->AsString() ||
           !Ledger().SplitDocumentNumber(faktura, fakturaRada, fakturaCislo) ||
           CountRowsWhereTwoFields(h.TableName(), u"DoklSRada"_s, fakturaRada, u"DoklSCislo"_s, fakturaCislo) == 0;
}

// Returns false after clearing the field when another invoice holds the document, aborts when a
// table involved has an unsaved record, and returns true otherwise.
bool TdmS::CheckNamedStockDocument(const TSide& side, TField& field, const QString& rada, const QString& cislo,
                                   bool stockDocumentsFirst)
{
    // Kept before the field is cleared, since the message still needs the number.
    const QString doklad = field.AsString();
    if (!StockDocumentFree(side, field, rada, cislo)) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Faktura"_s).raw(u" from "_s).ident(SharedDb().requireTable(taSklOperH.TableName()));
        q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
        MsgBoxInfo(side.caption, u"Skladová operace %1 má vazbu na fakturu %2. Položky nebudou načteny."_s.arg(
                                     doklad, SharedDb().scalar(q).toString()));
        field.Clear();
        return false;
    }
    const auto cenikBusy = [this, &side] {
        if (!data::WarnIfTableEditing(taCenik))
            return false;
        MsgBoxError(side.caption,
                    u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s);
        return true;
    };
    const auto sklOperBusy = [this, &side] {
        if (!data::WarnIfTableEditing(taSklOperH) && !data::WarnIfTableEditing(taSklOperP))
            return false;
        MsgBoxError(side.caption,
                    u"Ve skladových operacích je rozpracovaný a neuložený záznam. Uložte záznam ve "
                    u"skladových operacích a funkci opakujte."_s);
        return true;
    };
    // The flag decides which table is looked at first. As the second check is skipped once the
    // first has reported, the user gets one message even when both tables are being edited.
    if (stockDocumentsFirst ? (sklOperBusy() || cenikBusy()) : (cenikBusy() || sklOperBusy()))
        dataset::Abort();
    return true;
}

// The interactive path for an invoice in edit state: checks with boxes first, then the load. A
// document held elsewhere ends it quietly, as the check has already told the user.
void TdmS::LoadNamedStockDocument(const TSide& side, TField& field, const QString& rada, const QString& cislo,
                                  bool stockDocumentsFirst)
{
    if (!CheckNamedStockDocument(side, field, rada, cislo, stockDocumentsFirst))
        return;
    const QString doklad = field.AsString();
    QString error;
    if (!LoadSklOperIntoInvoice(side.agenda, rada, cislo, error))
        dataset::TRefusal(u"StockDocumentNotLoaded"_s,
                          u"Položky skladové operace %1 nelze načíst: %2"_s.arg(doklad, error))
            .Raise();
}

// True means no error, not that lines were loaded: a closed company, another agenda or the answer
// no also give true. False with errorText comes from a failed read of the source lines; errors
// while appending, totalling or marking the document are thrown.
bool TdmS::LoadSklOperIntoInvoice(const QString& agenda, const QString& rada, const QString& cislo, QString& errorText,
                                  bool ask)
{
    errorText.clear();
    if (!Ledger().IsFirmaOpen() || (agenda != u"VF"_s && agenda != u"PF"_s))
        return true;
    const bool received = agenda == u"PF"_s;
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    if (ask && MsgBoxQuestion(side.caption, u"Vytvořit doklad podle zadaného dokladu ?"_s, MB_YESNO) != IDYES)
        return true;
    db::Database& database = SharedDb();
    const QStringList fields = {u"Klic"_s,       u"Sklad"_s,     u"PolozkaSkladu"_s, u"TypPolozky"_s,
                                u"Text"_s,       u"Jednotka"_s,  u"ZaklJednVJedn"_s, u"Mnozstvi"_s,
                                u"Odepisovat"_s, u"Stredisko"_s, u"Vykon"_s,         u"Zakazka"_s};
    std::vector<QVariantList> rows;
    try {
        // The source is read completely before the first item is appended, so a failed read leaves
        // the invoice unchanged.
        rows = ReadDocumentLines(database, taSklOperP.TableName(), fields, rada, cislo);
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
        return false;
    }
    const auto at = [&fields](const QVariantList& row, const QString& name) {
        // The name must be one of the fields above; an unknown one gives index -1, which is out of
        // range.
        return row.at(int(fields.indexOf(name)));
    };
    const QString invoiceRada = h.FieldByName(u"DoklSRada"_s)->AsString();
    const QString invoiceCislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    const QString designation = h.FieldByName(u"DokladS"_s)->AsString();
    // The lines are completed here, not by the item's own store rules (the
    // stock document has moved their stock already).
    TCheckSwitchOff checks(received ? InvoiceCheckSwitches.PFPChecksOn : InvoiceCheckSwitches.VFPChecksOn);
    AppendItemsInOneUnit(
        database, p, rows,
        [&](const QVariantList& row) {
            p.FieldByName(u"DoklSRada"_s)->SetValue(invoiceRada);
            p.FieldByName(u"DoklSCislo"_s)->SetValue(invoiceCislo);
            // Links the item to its stock line; ReserveDocumentItem later reads the same field.
            p.FieldByName(u"KlicSklad"_s)->SetValue(at(row, u"Klic"_s));
            for (const QString& name : {u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s, u"Text"_s, u"Jednotka"_s,
                                        u"ZaklJednVJedn"_s, u"Mnozstvi"_s})
                p.FieldByName(name)->SetValue(at(row, name));
            // The flag has a different name on each side, so it cannot join the loops that copy by
            // name. A null becomes false.
            p.FieldByName(u"Odepsat"_s)->SetAsBoolean(at(row, u"Odepisovat"_s).toBool());
            for (const QString& name : {u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s})
                p.FieldByName(name)->SetValue(at(row, name));
            // Comes last, when the copied values are in place, and stands in for the item rules
            // that AppendItemsInOneUnit holds detached.
            if (received)
                CompletePrijateFaktPItem();
            else
                CompleteVydaneFaktPItem();
        },
        [&] {
            // Runs in the same unit as the items, so a failure in the totals or in the update
            // below takes the items back too. It also runs for a document without lines, which is
            // then still marked with this invoice.
            if (received)
                RecalcPrijateFaktTotals(false);
            else
                RecalcVydaneFaktTotals(false);
            // The stock document names its invoice.
            database.exec(SqlBuilder::update(database.requireTable(taSklOperH.TableName()), {u"Faktura"_s},
                                             {designation},
                                             SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
        });
    // Refreshes only a table that is being browsed, so an edit in progress is not disturbed.
    // Inside a save unit it waits for the commit, because until then the new Faktura could still
    // be rolled back.
    const auto refresh = [this] {
        if (taSklOperH.Active() && taSklOperH.State() == TDataSetState::dsBrowse)
            taSklOperH.Refresh();
    };
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->AfterCommit(refresh);
    else
        refresh();
    return true;
}

// Copies the items of a received invoice into the issued invoice that is current. The source is
// not marked and the items get no link back to it. The result is true whenever it returns;
// failures, including a failed read, leave as exceptions.
bool TdmS::LoadPrijateFaktItemsIntoVF(const QString& rada, const QString& cislo)
{
    db::Database& database = SharedDb();
    const QStringList fields = {u"Sklad"_s,    u"PolozkaSkladu"_s, u"Text"_s,    u"Mnozstvi"_s,
                                u"Jednotka"_s, u"JednCena"_s,      u"SazbaDPH"_s};
    const std::vector<QVariantList> rows = ReadDocumentLines(database, taPrijateFaktP.TableName(), fields, rada, cislo);
    TFTable& h = taVydaneFaktH;
    TFTable& p = taVydaneFaktP;
    const QString invoiceRada = h.FieldByName(u"DoklSRada"_s)->AsString();
    const QString invoiceCislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    TCheckSwitchOff checks(InvoiceCheckSwitches.VFPChecksOn);
    AppendItemsInOneUnit(
        database, p, rows,
        [&](const QVariantList& row) {
            p.FieldByName(u"DoklSRada"_s)->SetValue(invoiceRada);
            p.FieldByName(u"DoklSCislo"_s)->SetValue(invoiceCislo);
            // Source and target share these field names, so one list serves the query and the
            // copy, position by position.
            for (int i = 0; i < fields.size(); ++i)
                p.FieldByName(fields.at(i))->SetValue(row.at(i));
            CompleteVydaneFaktPItem();
        },
        [this] { RecalcVydaneFaktTotals(false); });
    return true;
}

}  // namespace pelorn::invoicing
