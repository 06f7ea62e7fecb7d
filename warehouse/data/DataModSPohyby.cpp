/*
 * Keeps stock movements and the price-list row of their item in step. SavePohybRow locks the
 * items, values the movement on the item's stored state, writes it, and passes the difference
 * against the old row to ApplyPohybToCenik, which updates quantity, prices and dates. Removal
 * gives the stock back before it deletes the rows. A change that the running price cannot absorb
 * marks the item with Prepocet instead of altering its stock price. The rest counts quantities
 * again from the movements, tests for rows by field values and sets the rules of the movement
 * table.
 */
#include "warehouse/data/DataModSSklad.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FRounding.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QCenikItemLocks.h"
#include "warehouse/data/QSkladRules.h"
#include "warehouse/data/QStockValuation.h"

#include <algorithm>

namespace pelorn::warehouse {

using dataset::TDataSet;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by all instances of the data module; the guard in InstallMovementRules reads it each time
// it runs, so a change takes effect at once.
bool g_pohybyWindowActive = false;

// DeletePohybyOfDokladItem recognises this message by the text before the placeholder, so that
// text must stay non-empty and differ from the other messages.
const QString kItemMissing = u"Nebyla nalezena ceníková položka číslo: %1. Operaci nelze provést."_s;

// The valuation state of an item as the price list stores it.
TStockState StateOf(const TSRecord& item)
{
    // SupplierChanged is not a stored value and is not filled here; CenikStockUpdateOf reads it
    // after StockStep has worked on the state.
    TStockState state;
    state.Mnozstvi = item.Float(u"Mnozstvi"_s);
    state.SkladovaCena = item.Float(u"SkladovaCena"_s);
    state.DatPosNakupu = item.Date(u"DatPosNakupu"_s);
    state.DatPosProdeje = item.Date(u"DatPosProdeje"_s);
    state.PosNakcena = item.Float(u"PosNakcena"_s);
    state.PosProdCena = item.Float(u"PosProdCena"_s);
    state.Dodavatel = item.Text(u"Dodavatel"_s);
    state.NazevDodavatele = item.Text(u"NazevDodavatele"_s);
    return state;
}

// Whether a movement dated Datum breaks the time order of the item: it lies
// before the item's last movement, or it is a receipt on (or before) the
// day of the item's last issue, which the recalculation puts before that
// issue while the running price took the issue first.
bool BreaksTimeOrder(const TSRecord& item, const QDate& datum, bool prijem)
{
    // The comparison is strict: with the last movement on 10 May, another on 10 May passes this
    // test and one on 9 May breaks the order.
    const QDate last = item.Date(u"DatPosPohybu"_s);
    if (last.isValid() && last > datum)
        return true;
    // Here the same day counts as well: after an issue on 10 May, a receipt dated 10 May breaks
    // the order, while a second issue on that day does not.
    const QDate lastIssue = item.Date(u"DatPosProdeje"_s);
    return prijem && lastIssue.isValid() && lastIssue >= datum;
}

// An invalid date means no such movement yet, so the other date wins. If both are invalid the
// result is invalid too, and CenikStockUpdateValues stores it as null.
QDate Later(const QDate& a, const QDate& b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    return std::max(a, b);
}

}  // namespace

void TdmSSklad::SetPohybyWindowActive(bool active) { g_pohybyWindowActive = active; }

QString TdmSSklad::ZaklJednVJednError()
{
    return u"Počet základních jednotek v jednotce řádku musí být větší než nula. Pohyb nelze uložit."_s;
}

// --- the movement writer ---------------------------------------------------------------------------

bool TdmSSklad::SavePohybRow(const TSPohybRow& row, QString& pohybError, QString& cenikError)
{
    pohybError.clear();
    cenikError.clear();
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values. It stands before the locks and the writes, so a refusal leaves nothing behind.
    if (!(row.ZaklJednVJedn > 0.0)) {
        pohybError = ZaklJednVJednError();
        return false;
    }
    db::Database& database = SharedDb();
    TSRecord old;
    // The old row is found by its document key, not by its item, so an edit may have moved the row
    // to another warehouse or item.
    const bool exists = ReadPohybRecordByDoklad(row.DoklRada, row.DoklCislo, row.Agenda, row.KlicPol, old);
    TCenikItemLocks locks(database, taCenik);
    // Both the new and the old item are locked, because a moved row changes two price-list rows.
    // The lock object lives to the end of the function and so covers the whole savepoint unit.
    if (!locks.Acquire({{row.Sklad, row.PolozkaSkladu}, {old.Text(u"Sklad"_s), old.Text(u"PolozkaSkladu"_s)}},
                       cenikError))
        return false;

    const bool sameItem =
        exists && old.Text(u"Sklad"_s) == row.Sklad && old.Text(u"PolozkaSkladu"_s) == row.PolozkaSkladu;
    const double oldAdit = exists ? old.Float(u"AditMnozstvi"_s) : 0.0;
    // These are the fields that touch valuation or supplier data. An edit of the note alone leaves
    // changed false, so the price list is not written and the stored valuation stays.
    const bool changed =
        !exists || !sameItem || old.Text(u"Firma"_s) != row.Firma || old.Text(u"FirmaNazev"_s) != row.FirmaNazev ||
        old.Float(u"JednotkovaCena"_s) != row.JednotkovaCena || old.Float(u"ZaklJednVJedn"_s) != row.ZaklJednVJedn ||
        old.Date(u"Datum"_s) != row.Datum || oldAdit != row.AditMnozstvi;

    // The movement and the price-list change belong to one savepoint unit, since the stock would
    // not match the movements if just one were kept. An engine error from either write is reported
    // through pohybError.
    return RunInSavepointUnit(
        database,
        [&] {
            TSRecord item;
            // A missing price-list item does not stop the save: the valuation runs on an empty
            // record and ApplyPohybToCenik later finds no row to update.
            const bool itemFound = ReadCenikRecord(row.Sklad, row.PolozkaSkladu, item);
            // The item's stock already contains the old amount of this row, so the step takes the
            // difference. An edit from 5 to 8 on the same item steps by 3; a row moved here from
            // another item steps by the full 8.
            const TPohybValuation step = PohybValuationOf(item, row, row.AditMnozstvi - (sameItem ? oldAdit : 0.0));

            TSFieldValues values = PohybRowValues(row);
            // A row saved again unchanged keeps the valuation it was given.
            if (changed)
                for (auto& value : PohybValuationValues(step))
                    values.push_back(std::move(value));
            bool ok = WritePohybyRecord(row.DoklRada, row.DoklCislo, row.Agenda, row.KlicPol, values, !exists, false,
                                        pohybError);
            if (ok && changed) {
                // Carries the price from the valuation step, and the old row if there was one, so
                // that the price-list update can see what has changed.
                const TSPohybChange change = PohybChangeOf(row, step.SkladovaCena, exists ? &old : nullptr);
                // The movement's own write leaves the item as it was read.
                ok = ApplyPohybToCenik(change, cenikError, itemFound ? &item : nullptr);
            }
            return ok;
        },
        [&](const db::EngineError& e) { pohybError = e.message(); });
}

// knownItem must be the current price-list record of c.Sklad and c.PolozkaSkladu; it saves a
// second read. Without it the record is read here. Messages from both items are joined in
// errorText.
bool TdmSSklad::ApplyPohybToCenik(const TSPohybChange& c, QString& errorText, const TSRecord* knownItem)
{
    errorText.clear();
    bool ok = true;
    double oldAdit = c.OldAditMnozstvi;
    // The row has left its old item, so that item gets the whole old amount back. An issue of -4
    // moved from one item to another raises the first by 4 and lowers the second by 4.
    if (c.OldSklad != c.Sklad || c.OldPolozkaSkladu != c.PolozkaSkladu) {
        TSRecord oldItem;
        if (ReadCenikRecord(c.OldSklad, c.OldPolozkaSkladu, oldItem)) {
            const QDate last = oldItem.Date(u"DatPosPohybu"_s);
            // Later movements of the old item were valued with this one in place, so taking it
            // away calls for a recalculation. An existing mark is kept.
            const bool prepocet = oldItem.Bool(u"Prepocet"_s) || (last.isValid() && last > c.OldDatum);
            QString message;
            ok = SetCenikMnozstvi(c.OldSklad, c.OldPolozkaSkladu, prepocet,
                                  oldItem.Float(u"Mnozstvi"_s) - c.OldAditMnozstvi, true, message, false);
            errorText += message;
        }
        // The new item has not seen this row before, so nothing may be subtracted from its amount.
        oldAdit = 0.0;
    }
    TSRecord read;
    // With no such item there is no stock to update, and the result is that of the old item's
    // part, which is true if there was none.
    if (!knownItem && !ReadCenikRecord(c.Sklad, c.PolozkaSkladu, read))
        return ok;
    const TSRecord& item = knownItem ? *knownItem : read;
    // A copy carries the corrected old amount, because CenikStockUpdateOf subtracts whatever
    // OldAditMnozstvi holds.
    TSPohybChange own = c;
    own.OldAditMnozstvi = oldAdit;
    const TCenikStockUpdate update = CenikStockUpdateOf(item, own, GetSklParOceneniSkladu());
    QString message;
    // The write stands before "&& ok" so that it runs even after a failure on the old item; in the
    // other order it would be skipped and its message lost.
    ok = WriteCenikStockUpdate(c.Sklad, c.PolozkaSkladu, update, message, false) && ok;
    errorText += message;
    return ok;
}

TdmSSklad::TPohybValuation TdmSSklad::PohybValuationOf(const TSRecord& item, const TSPohybRow& row, double aditMnozstvi)
{
    // The movement's stock price and the stock after it, as the valuation
    // step gives them on the item's stored state.
    TStockState state = StateOf(item);
    // The step works on a local state that is dropped afterwards. Just the price and the stock
    // after the movement are used; the item itself is updated through CenikStockUpdateOf.
    const TStockStepResult step = StockStep(state,
                                            {.Datum = row.Datum,
                                             .Prijem = row.Prijem,
                                             .Prevod = row.Prevod,
                                             .JednotkovaCena = row.JednotkovaCena,
                                             .ZaklJednVJedn = row.ZaklJednVJedn,
                                             .AditMnozstvi = aditMnozstvi,
                                             .Firma = row.Firma,
                                             .FirmaNazev = row.FirmaNazev},
                                            false);
    return {step.SkladovaCena, step.AktStavSkl, BreaksTimeOrder(item, row.Datum, row.Prijem)};
}

// Celkem is derived here, so 3 pieces at 12.5 give 37.5. The valuation columns are left out on
// purpose of the unchanged save: SavePohybRow appends them when the row has to be valued again.
TSFieldValues TdmSSklad::PohybRowValues(const TSPohybRow& row)
{
    return {
        {u"DoklRada"_s, row.DoklRada},
        {u"DoklCislo"_s, row.DoklCislo},
        {u"Agenda"_s, row.Agenda},
        {u"KlicPol"_s, row.KlicPol},
        {u"Doklad"_s, row.Doklad},
        {u"Datum"_s, row.Datum},
        {u"TypPohybu"_s, row.TypPohybu},
        {u"NazevPohybu"_s, row.NazevPohybu},
        {u"SmerToku"_s, row.SmerToku},
        {u"Prevod"_s, row.Prevod},
        {u"PocatecniStav"_s, row.PocatecniStav},
        {u"Firma"_s, row.Firma},
        {u"FirmaNazev"_s, row.FirmaNazev},
        {u"FirmaJmeno"_s, row.FirmaJmeno},
        {u"FirmaOddeleni"_s, row.FirmaOddeleni},
        {u"FirmaUlice"_s, row.FirmaUlice},
        {u"FirmaPSC"_s, row.FirmaPSC},
        {u"FirmaMisto"_s, row.FirmaMisto},
        {u"FirmaStat"_s, row.FirmaStat},
        {u"FirmaICO"_s, row.FirmaICO},
        {u"FirmaDIC"_s, row.FirmaDIC},
        {u"Sklad"_s, row.Sklad},
        {u"PolozkaSkladu"_s, row.PolozkaSkladu},
        {u"Nazev"_s, row.Nazev},
        {u"Stornovano"_s, row.Stornovano},
        {u"Mnozstvi"_s, row.Mnozstvi},
        {u"Jednotka"_s, row.Jednotka},
        {u"ZaklJednVJedn"_s, row.ZaklJednVJedn},
        {u"AditMnozstvi"_s, row.AditMnozstvi},
        {u"Celkem"_s, row.Mnozstvi * row.JednotkovaCena},
        {u"JednotkovaCena"_s, row.JednotkovaCena},
        {u"Stredisko"_s, row.Stredisko},
        {u"Vykon"_s, row.Vykon},
        {u"Zakazka"_s, row.Zakazka},
        {u"Poznamka"_s, row.Poznamka},
        {u"UcetMD"_s, row.UcetMD},
        {u"UcetDal"_s, row.UcetDal},
        {u"Faktura"_s, row.Faktura},
    };
}

TSFieldValues TdmSSklad::PohybValuationValues(const TPohybValuation& v)
{
    // A row that breaks the item's time order has no stock after it until
    // the recalculation gives it one.
    return {{u"SkladovaCena"_s, v.SkladovaCena},
            {u"AktStavSkl"_s, v.PorusCasPosl ? 0.0 : v.AktStavSkl},
            {u"PorusCasPosl"_s, v.PorusCasPosl}};
}

// Without an old row the old item and date equal the new ones and the old amount is 0, so a new
// movement looks like an edit on the same item that starts from nothing.
TSPohybChange TdmSSklad::PohybChangeOf(const TSPohybRow& row, double skladovaCena, const TSRecord* old)
{
    TSPohybChange change;
    change.Sklad = row.Sklad;
    change.PolozkaSkladu = row.PolozkaSkladu;
    change.OldSklad = old ? old->Text(u"Sklad"_s) : row.Sklad;
    change.OldPolozkaSkladu = old ? old->Text(u"PolozkaSkladu"_s) : row.PolozkaSkladu;
    change.Firma = row.Firma;
    change.FirmaNazev = row.FirmaNazev;
    change.JednotkovaCena = row.JednotkovaCena;
    change.ZaklJednVJedn = row.ZaklJednVJedn;
    change.Datum = row.Datum;
    change.OldDatum = old ? old->Date(u"Datum"_s) : row.Datum;
    change.SkladovaCena = skladovaCena;
    change.Prijem = row.Prijem;
    change.Prevod = row.Prevod;
    change.AditMnozstvi = row.AditMnozstvi;
    change.OldAditMnozstvi = old ? old->Float(u"AditMnozstvi"_s) : 0.0;
    const bool sameItem = !old || (change.OldSklad == row.Sklad && change.OldPolozkaSkladu == row.PolozkaSkladu);
    // A receipt whose price, unit factor or date changes may have a quantity difference of 0, as
    // with 10 pieces repriced from 10 to 12. The step cannot correct the earlier price from that,
    // so the item has to be recalculated. A change of quantity alone does not set this.
    change.Revalued = old && sameItem && row.Prijem &&
                      (old->Float(u"JednotkovaCena"_s) != row.JednotkovaCena ||
                       old->Float(u"ZaklJednVJedn"_s) != row.ZaklJednVJedn || old->Date(u"Datum"_s) != row.Datum);
    return change;
}

TSFieldValues TdmSSklad::CenikStockUpdateValues(const TCenikStockUpdate& v)
{
    // An invalid date must reach the database as null, so that it reads back as no movement.
    const auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    return {{u"Prepocet"_s, v.Prepocet},
            {u"Mnozstvi"_s, v.Mnozstvi},
            {u"SkladovaCena"_s, v.SkladovaCena},
            {u"NakupniCena"_s, v.NakupniCena},
            {u"ProdejniCena"_s, v.ProdejniCena},
            {u"CenaD1"_s, v.CenaD1},
            {u"CenaD2"_s, v.CenaD2},
            {u"CenaD3"_s, v.CenaD3},
            {u"CenaD4"_s, v.CenaD4},
            {u"Dodavatel"_s, v.Dodavatel},
            {u"NazevDodavatele"_s, v.NazevDodavatele},
            {u"DatPosNakupu"_s, date(v.DatPosNakupu)},
            {u"DatPosProdeje"_s, date(v.DatPosProdeje)},
            {u"DatPosPohybu"_s, date(v.DatPosPohybu)},
            {u"PosNakcena"_s, v.PosNakcena},
            {u"PosProdCena"_s, v.PosProdCena}};
}

// Works out the new price-list values without writing them. c.OldAditMnozstvi must be the part
// already contained in this item's stock, which is 0 for a row that came from elsewhere.
TdmSSklad::TCenikStockUpdate TdmSSklad::CenikStockUpdateOf(const TSRecord& item, const TSPohybChange& c, bool oceneni)
{
    const double oldAdit = c.OldAditMnozstvi;
    TCenikStockUpdate update;
    // The mark is sticky: an item already waiting for recalculation stays marked, and a new breach
    // of time order or a revalued receipt adds it.
    update.Prepocet = item.Bool(u"Prepocet"_s) || BreaksTimeOrder(item, c.Datum, c.Prijem) || c.Revalued;
    TStockState state = StateOf(item);
    // The quantity is again the difference, so saving 8 over an earlier 5 moves the stock by 3.
    const TStockMovement movement{.Datum = c.Datum,
                                  .Prijem = c.Prijem,
                                  .Prevod = c.Prevod,
                                  .JednotkovaCena = c.JednotkovaCena,
                                  .ZaklJednVJedn = c.ZaklJednVJedn,
                                  .AditMnozstvi = c.AditMnozstvi - oldAdit,
                                  .Firma = c.Firma,
                                  .FirmaNazev = c.FirmaNazev};
    // A marked item keeps its stock price until it is recalculated.
    StockStep(state, movement, oceneni && !update.Prepocet);

    update.Mnozstvi = state.Mnozstvi;
    update.SkladovaCena = state.SkladovaCena;
    // The stored prices and supplier are the starting values, so whatever the item's switches do
    // not ask for is written back unchanged.
    update.NakupniCena = item.Float(u"NakupniCena"_s);
    update.ProdejniCena = item.Float(u"ProdejniCena"_s);
    update.CenaD1 = item.Float(u"CenaD1"_s);
    update.CenaD2 = item.Float(u"CenaD2"_s);
    update.CenaD3 = item.Float(u"CenaD3"_s);
    update.CenaD4 = item.Float(u"CenaD4"_s);
    update.Dodavatel = item.Text(u"Dodavatel"_s);
    update.NazevDodavatele = item.Text(u"NazevDodavatele"_s);
    if (state.SupplierChanged) {
        // The latest priced purchase from a partner: the supplier and the
        // prices that follow the purchase price, each as the item asks.
        if (item.Bool(u"AktualDodav"_s)) {
            update.Dodavatel = state.Dodavatel;
            update.NazevDodavatele = state.NazevDodavatele;
        }
        // The movement's price is per unit of the row, while the price list keeps it per base
        // unit.
        if (item.Bool(u"AktualizaceNC"_s))
            update.NakupniCena = PricePerBaseUnit(c.JednotkovaCena, c.ZaklJednVJedn);
        const int places = item.Int(u"PocetMistZ"_s);
        const bool up = item.Bool(u"ZaokrNahoruZ"_s);
        // Builds on update.NakupniCena, so this step must follow the one above. With AktualizaceNC
        // off, it starts from the stored purchase price.
        if (item.Bool(u"AktualizacePC"_s))
            update.ProdejniCena = data::PriceWithSurcharge(places, up, item.Float(u"Prirazka"_s),
                                                           item.Float(u"Marze"_s), update.NakupniCena);
        if (item.Bool(u"AktualizaceDC"_s)) {
            double* prices[] = {&update.CenaD1, &update.CenaD2, &update.CenaD3, &update.CenaD4};
            // The four prices start from the selling price just set, not from the purchase price.
            // Level 0 reads MarzeD1 and fills CenaD1, level 3 reads MarzeD4 and fills CenaD4; the
            // surcharge is passed as 0, which leaves the margin.
            for (int level = 0; level < 4; ++level)
                *prices[level] = data::PriceWithSurcharge(
                    places, up, 0.0, item.Float(u"MarzeD"_s + QString::number(level + 1)), update.ProdejniCena);
        }
    }
    update.DatPosNakupu = state.DatPosNakupu;
    update.DatPosProdeje = state.DatPosProdeje;
    // The last movement is derived from the other two dates: a purchase on 5 March and a sale on 9
    // March give 9 March. BreaksTimeOrder compares later movements with it.
    update.DatPosPohybu = Later(state.DatPosNakupu, state.DatPosProdeje);
    update.PosNakcena = state.PosNakcena;
    update.PosProdCena = state.PosProdCena;
    return update;
}

// --- removal ------------------------------------------------------------------------------------------

bool TdmSSklad::CancelCenikMnozstvi(const QString& sklad, const QString& polozkaSkladu, double mnozstvi,
                                    const QDate& datum, bool checkDate, QString& message)
{
    // Takes one movement's amount back out of the item. A missing item is a failure here, with the
    // message that the removal looks for.
    message.clear();
    TSRecord item;
    if (!ReadCenikRecord(sklad, polozkaSkladu, item)) {
        message = kItemMissing.arg(polozkaSkladu);
        return false;
    }
    bool prepocet = item.Bool(u"Prepocet"_s);
    const QDate last = item.Date(u"DatPosPohybu"_s);
    // A movement with later ones after it has influenced their valuation, so the item is marked.
    // One dated on the last day does not set the mark.
    if (checkDate && last.isValid() && last > datum)
        prepocet = true;
    // The amount is signed: with 20 in stock, removing a receipt of 5 leaves 15 and removing an
    // issue of -5 leaves 25.
    return SetCenikMnozstvi(sklad, polozkaSkladu, prepocet, item.Float(u"Mnozstvi"_s) - mnozstvi, true, message, false);
}

bool TdmSSklad::DeletePohybyOfDokladItem(const QString& sklad, const QString& polozkaSkladu, const QString& doklRada,
                                         const QString& doklCislo, const QString& agenda, const QDate& datum,
                                         int klicPol, double mnozstvi, bool isTransfer, int klicPol2,
                                         const QString& sklad2, bool& notFound, QString& message)
{
    notFound = false;
    message.clear();
    db::Database& database = SharedDb();
    TCenikItemLocks locks(database, taCenik);
    // A transfer has one row in each warehouse for the same item, so both price-list rows are
    // locked in a single request before anything is changed.
    std::vector<std::pair<QString, QString>> items = {{sklad, polozkaSkladu}};
    if (isTransfer)
        items.emplace_back(sklad2, polozkaSkladu);
    if (!locks.Acquire(items, message))
        return false;

    bool ok = true;
    ok = RunInSavepointUnit(
        database,
        [&] {
            // The stock goes back in both warehouses, a missing item only
            // reported; a refused write refuses the whole removal.
            const auto cancel = [&](const QString& s, double q) {
                QString text;
                if (CancelCenikMnozstvi(s, polozkaSkladu, q, datum, true, text))
                    return;
                message += text;
                // The text before the placeholder tells a missing item from a refused write. A
                // missing item sets notFound and the rows are still deleted; other failures clear
                // ok and stop the deletion.
                if (text.startsWith(kItemMissing.section(u'%', 0, 0)))
                    notFound = true;
                else
                    ok = false;
            };
            cancel(sklad, mnozstvi);
            // The second warehouse took the opposite amount. For a transfer stored as -5 in the
            // first, the first gets 5 back and the second loses 5.
            if (isTransfer)
                cancel(sklad2, -mnozstvi);
            // The rows go last, and just when each stock correction was either written or found
            // its item missing.
            if (ok) {
                SqlBuilder condition =
                    IndexedEquals({u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s}, {doklRada, doklCislo, agenda});
                // The brackets hold the two keys together under the "and"; without them the second
                // key could match rows of other documents.
                SqlBuilder keys;
                keys.raw(u"("_s).ident(u"KlicPol"_s).raw(u" = "_s).value(klicPol);
                if (isTransfer)
                    keys.raw(u" or "_s).ident(u"KlicPol"_s).raw(u" = "_s).value(klicPol2);
                keys.raw(u")"_s);
                database.exec(SqlBuilder::remove(database.requireTable(taPohyby.TableName()),
                                                 SqlBuilder::combine(condition, u"and"_s, keys)));
            }
            return ok;
        },
        [&](const db::EngineError& e) {
            QString holder;
            // isLockConflict fills holder before it is tested, so the order of the two conditions
            // matters. A conflict without a known holder falls back to the engine's own text.
            message += e.isLockConflict(&holder) && !holder.isEmpty() ? RecordLockedText(holder) : e.message();
        });
    // Refreshing is limited to browse state so that a record being edited or inserted is left
    // alone.
    if (ok && taPohyby.Active() && taPohyby.State() == dataset::TDataSetState::dsBrowse)
        taPohyby.Refresh();
    return ok;
}

// --- the row-existence query and the recount --------------------------------------------------------

bool TdmSSklad::ExistRowsWhere(TFTable& table, const QString& fieldName1, const QString& fieldName2,
                               const QVariant& value1, const QVariant& value2, bool& exists)
{
    // Until the query has answered, exists is true, so a caller that ignores a false return still
    // takes the cautious view that rows are there.
    exists = true;
    try {
        db::Database& database = SharedDb();
        const QString stored = database.requireTable(table.TableName());
        const db::TableDef def = database.tableDef(stored);
        QStringList fields;
        QVariantList values;
        // Either name may be empty and is then left out, which allows a query on one field. A name
        // the table does not know ends the call with false.
        for (const auto& [name, value] : {std::pair{fieldName1, value1}, std::pair{fieldName2, value2}}) {
            if (name.isEmpty())
                continue;
            const db::FieldDef* field = def.field(name);
            if (!field)
                return false;
            fields << field->name;
            values << value;
        }
        // With no condition the query would count the whole table and answer a question nobody
        // asked.
        if (fields.isEmpty())
            return false;
        SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(stored).where(SqlBuilder::equals(fields, values));
        exists = database.scalar(q).toLongLong() != 0;
        return true;
    } catch (const db::EngineError&) {
        exists = true;
        return false;
    }
}

bool TdmSSklad::UpdateCenikMnozstviBySql(bool oneItem, const QString& sklad, bool all)
{
    // No scope was chosen, which counts as success with nothing to do. Otherwise oneItem comes
    // first, then a named warehouse, then the whole price list.
    if (!oneItem && sklad.isEmpty() && !all)
        return true;
    try {
        db::Database& database = SharedDb();
        const QString cenik = database.requireTable(taCenik.TableName());
        const QString pohyby = database.requireTable(taPohyby.TableName());
        // Stays empty when the whole price list is asked for, so the update is not narrowed to a
        // warehouse or item.
        SqlBuilder condition;
        if (oneItem) {
            if (!taCenik.Active() || taCenik.IsEmpty())
                return false;
            condition = SqlBuilder::equals(
                {u"Sklad"_s, u"PolozkaSkladu"_s},
                {taCenik.FieldByName(u"Sklad"_s)->AsString(), taCenik.FieldByName(u"PolozkaSkladu"_s)->AsString()});
        } else if (!sklad.isEmpty()) {
            // An unknown warehouse would otherwise update no rows and still report success.
            SqlBuilder known;
            known.raw(u"select count(*) from "_s).ident(database.requireTable(taSklady.TableName()));
            known.where(SqlBuilder::equals({u"Sklad"_s}, {sklad}));
            if (database.scalar(known).toLongLong() == 0)
                return false;
            condition = SqlBuilder::equals({u"Sklad"_s}, {sklad});
        }
        // The quantity is the exact sum of the movements; 0 without any.
        SqlBuilder sum;
        // The subquery is tied to the outer row by warehouse and item, so each price-list row gets
        // its own sum: movements of 10, -3 and -2 give 5. Prices, dates and the Prepocet mark are
        // not touched.
        sum.raw(u"coalesce((select sum(poh."_s).ident(u"AditMnozstvi"_s).raw(u") from "_s).ident(pohyby);
        sum.raw(u" poh where poh."_s).ident(u"Sklad"_s).raw(u" = "_s).ident(cenik).raw(u"."_s).ident(u"Sklad"_s);
        sum.raw(u" and poh."_s).ident(u"PolozkaSkladu"_s).raw(u" = "_s).ident(cenik).raw(u"."_s);
        sum.ident(u"PolozkaSkladu"_s).raw(u"), 0)"_s);
        SqlBuilder q;
        q.raw(u"update "_s).ident(cenik).raw(u" set "_s).ident(u"Mnozstvi"_s).raw(u" = "_s).append(sum);
        q.where(condition);
        database.exec(q);
    } catch (const db::EngineError&) {
        return false;
    }
    if (taCenik.Active() && taCenik.State() == dataset::TDataSetState::dsBrowse)
        taCenik.Refresh();
    return true;
}

// --- rules of the movement views ------------------------------------------------------------------

void TdmSSklad::InstallMovementRules()
{
    // A new movement starts as one piece in base units with its flags off. The unit factor of 1
    // also meets the rule in SavePohybRow that it must be above zero.
    data::Rules(taPohyby).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        // Without the system data module no key is generated and Klic keeps the value it had.
        if (data::dmLsys)
            ds.FieldByName(u"Klic"_s)->SetValue(data::dmLsys->KeyGenNext(taPohyby.TableName()));
        ds.FieldByName(u"ZaklJednVJedn"_s)->SetValue(1.0);
        ds.FieldByName(u"Mnozstvi"_s)->SetValue(1.0);
        for (const QString& flag :
             {u"Stornovano"_s, u"Prevod"_s, u"PocatecniStav"_s, u"PorusCasPosl"_s, u"Zauctovano"_s})
            ds.FieldByName(flag)->SetValue(false);
        ds.FieldByName(u"SmerToku"_s)->SetValue(1);
        db::Database& database = SharedDb();
        const QString sklady = database.requireTable(taSklady.TableName());
        // With exactly one warehouse there is nothing to choose, so it is filled in; with none or
        // several the field is left to the user.
        if (database.rowCount(sklady) == 1) {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(sklady);
            ds.FieldByName(u"Sklad"_s)->SetValue(database.scalar(q).toString());
        }
    });
    // Movements are the system's: while their window is the active form
    // nobody changes them by hand there (the rights are the table's own).
    const auto guard = [](TDataSet&) {
        // Both conditions are needed: the flag alone could still be set when the window no longer
        // exists, and an open window that is not active must not block changes made elsewhere.
        if (SkladWindowExists(u"TfmSPohyb"_s) && g_pohybyWindowActive)
            dataset::Abort();
    };
    // The same guard covers insert, edit and delete, so no one of these ways round the window's
    // rule stays open.
    data::Rules(taPohyby).On(data::TRecordEvent::BeforeInsert, guard);
    data::Rules(taPohyby).On(data::TRecordEvent::BeforeEdit, guard);
    data::Rules(taPohyby).Before(data::TSaveOp::Delete, guard);
}

}  // namespace pelorn::warehouse
