// The life of an invoice item: its new-record values, the header kept in
// edit while its items are worked on, the item's completion and VAT-period
// lock before it is stored, and the header's recapitulation recomputed from
// the stored items and stored in the item's own unit of work, so that an
// item and the totals it moves commit together or not at all.
#include "invoicing/data/DataModS.h"

#include "data/DRules.h"
#include "data/DAbs.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QLocale>

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReservationCaption = QStringLiteral("Položky vydaných faktur");

// Shared by the saving and the deleting of an item, so both refusals read the same.
QString ReservationNotDeletedText(const QString& reason)
{
    return u"Nepodařilo se smazat blokaci operace z důvodu:\n%1.\nOpakujte operaci později"_s.arg(reason);
}

}  // namespace

// Saving and deleting run in three phases. The Before steps may ask the user and abort; the InUnit
// steps run inside the unit of work and refuse by raising, which undoes the whole unit; the
// AfterCommit steps touch only what may follow a lasting change.
void TdmS::InstallInvoiceItemRules()
{
    for (const bool received : {true, false}) {
        TFTable& items = received ? taPrijateFaktP : taVydaneFaktP;
        data::Rules(items).On(data::TRecordEvent::NewRecord, [this, received](TDataSet&) { ItemNewRecord(received); });
        data::Rules(items).On(data::TRecordEvent::BeforeInsert,
                              [this, received](TDataSet&) { ItemBeforeChange(received, true); });
        data::Rules(items).On(data::TRecordEvent::BeforeEdit,
                              [this, received](TDataSet&) { ItemBeforeChange(received, false); });
        data::Rules(items)
            .Before(data::TSaveOp::Post, [this, received](TDataSet&) { ItemAskBeforePost(received); })
            .InUnit(data::TUnitStep::BeforePost, [this, received](TDataSet&) { ItemBeforePost(received); })
            .InUnit(data::TUnitStep::AfterPost, [this, received](TDataSet&) { StoreHeaderOfItems(received); })
            .AfterCommit(data::TSaveOp::Post, [this, received](TDataSet&) { ItemAfterCommit(received); })
            .Before(data::TSaveOp::Delete, [this, received](TDataSet&) { ItemAskBeforeDelete(received); })
            .InUnit(data::TUnitStep::BeforeDelete, [this, received](TDataSet&) { ItemBeforeDelete(received); })
            .InUnit(data::TUnitStep::AfterDelete,
                    [this, received](TDataSet&) {
                        // ItemBeforeDelete leaves either four values or none, in the order series,
                        // number, stock item, warehouse. An empty list means there are no serial
                        // numbers to release.
                        if (m_deletedItemStock.size() == 4)
                            ReleaseDokladPolozkaVyrCisla(m_deletedItemStock.at(0), m_deletedItemStock.at(1),
                                                         m_deletedItemStock.at(2), m_deletedItemStock.at(3));
                        // Runs after the row is gone, so the recapitulation reads only the
                        // remaining items.
                        StoreHeaderOfItems(received);
                    })
            .AfterCommit(data::TSaveOp::Delete, [this, received](TDataSet&) { ItemAfterCommit(received); });
        data::Rules(items).On(data::TRecordEvent::AfterCancel, [this, received](TDataSet&) {
            // The item is cancelled alone: the header returns to browse only
            // when the item's work alone put it into edit, so the user's own
            // unsaved header changes stay. An item begun in a series without
            // documents started the document itself (an edit of an empty
            // header inserts one); that unsaved document goes with it.
            TFTable& header = Side(received).header;
            // A reference, so clearing it below writes the member itself. Slot 0 belongs to
            // received invoices and slot 1 to issued ones, here and wherever else the flag is
            // used.
            bool& byItem = m_headerEditedByItem[received ? 0 : 1];
            if (byItem && (header.State() == TDataSetState::dsEdit || header.State() == TDataSetState::dsInsert))
                header.Cancel();
            byItem = false;
        });
    }
}

// Prepares a new record from the header. Several writes have handlers that fill further fields, so
// the old-value snapshot is taken near the end, just before the advance flag.
void TdmS::ItemNewRecord(bool received)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    // The series and number come from the header through the master link.
    if (data::dmLsys) {
        // An issued item uses one key for both Klic and KlicPol. KlicSklad comes from the key
        // sequence of another table and later identifies the item's reservation.
        const int klic = data::dmLsys->KeyGenNext(side.itemTable);
        p.FieldByName(u"Klic"_s)->SetAsInteger(klic);
        if (!received)
            p.FieldByName(u"KlicPol"_s)->SetAsInteger(klic);
        p.FieldByName(u"KlicSklad"_s)->SetAsInteger(data::dmLsys->KeyGenNext(u"SKLOPERP.DB"_s));
    }
    p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(1);
    p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(1);
    p.FieldByName(u"Stornovano"_s)->SetAsBoolean(h.FieldByName(u"Stornovano"_s)->AsBoolean());
    const QString typ = h.FieldByName(u"TypDokladu"_s)->AsString();
    p.FieldByName(u"ZalohaProforma"_s)->SetAsBoolean(typ == u"Z"_s || typ == u"P"_s);
    const bool hasVatDate = !h.FieldByName(u"DatumDPH"_s)->IsNull();
    // The VAT type needs a VAT date on the header. Received documents of types "P" and "Z" go
    // without it, while among issued ones only "Z" does.
    if (received && typ != u"P"_s && typ != u"Z"_s && hasVatDate)
        p.FieldByName(u"TypDPH"_s)->SetValue(h.FieldByName(u"TypDPH"_s)->Value());
    p.FieldByName(u"TypPolozky"_s)->SetAsString(u"Q"_s);
    if (!received && typ != u"Z"_s && hasVatDate) {
        p.FieldByName(u"TypDPH"_s)->SetValue(h.FieldByName(u"TypDPH"_s)->Value());
        p.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(h.FieldByName(u"SouhrnyDoklad"_s)->AsBoolean());
    }
    // The kind is derived for the type "Q" that the new item has just been given; choosing a stock
    // item later derives it again.
    if (IsPU() && typ != u"Z"_s)
        p.FieldByName(u"Druh"_s)->SetAsString(
            SklParInvoiceItemDruh(received, true, u"Q"_s, h.FieldByName(u"Druh"_s)->AsString()));
    if (received)
        p.FieldByName(u"Rozpustit"_s)->SetAsBoolean(true);
    // The only warehouse of the company is the item's.
    {
        db::Database& db = SharedDb();
        const QString sklady = db.requireTable(u"SSKLADY.DB"_s);
        SqlBuilder count;
        count.raw(u"select count(*) from "_s).ident(sklady);
        // With no warehouse, or with more than one, Sklad is left for the user to choose.
        if (db.scalar(count).toLongLong() == 1) {
            SqlBuilder one;
            one.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(sklady);
            p.FieldByName(u"Sklad"_s)->SetAsString(db.scalar(one).toString());
        }
    }
    // The snapshot must come before Zaloha is written. The write runs AdvanceChanged, which would
    // otherwise compare with the previously edited item; had that one been an advance, the new
    // record would look like an advance being switched off.
    m_itemOldValues = RecordToVarArray(&p);
    p.FieldByName(u"Zaloha"_s)->SetAsBoolean(false);
}

// Gate for starting work on an item. Both refusals come before the header is touched, so a refused
// start leaves neither the header in edit nor the flag set.
void TdmS::ItemBeforeChange(bool received, bool inserting)
{
    TSide side = Side(received);
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    if (!IsInPeriod(side.header)) {
        MsgBoxInfo(side.caption, inserting ? u"Záznam nelze pořídit, protože doklad není ve zpracovávaném období"_s
                                           : u"Záznam nelze změnit, protože doklad není ve zpracovávaném období"_s);
        dataset::Abort();
    }
    // The header stays in edit while its items are worked on; the item's
    // store stores it with the new totals.
    if (side.header.State() == TDataSetState::dsBrowse) {
        // The flag is set only when this code opened the header. If the user was already editing
        // it, the flag stays as it was and cancelling the item does not cancel the header.
        side.header.Edit();
        m_headerEditedByItem[received ? 0 : 1] = true;
    }
    // A new record gets its snapshot in ItemNewRecord, after its first values are filled in.
    if (!inserting)
        m_itemOldValues = RecordToVarArray(&side.items);
}

// Looks the value up by field index in the one snapshot that both invoice sides share, so it is
// meaningful only for the side whose item was worked on last. An index beyond the snapshot gives
// null, which reads as false, 0 or an empty text.
QVariant TdmS::ItemOldValue(bool received, const QString& fieldName)
{
    TField* field = Side(received).items.FieldByName(fieldName);
    return field->Index() < m_itemOldValues.size() ? m_itemOldValues.at(field->Index()) : QVariant();
}

// True when the header's VAT date lies outside the company's VAT period. Both ends belong to the
// period: with 1 January to 31 March, 31 March is still open and 1 April is closed. A missing end
// sets no limit on its side, and a missing VAT date is never closed.
bool TdmS::IsInClosedVatPeriod(bool received)
{
    if (!Ledger().IsFirmaOpen())
        return false;
    const QDate d = Side(received).header.FieldByName(u"DatumDPH"_s)->AsDate();
    const QDate od = GetFirmaObdobiDPHOd(), doo = GetFirmaObdobiDPHDo();
    return d.isValid() && ((od.isValid() && od > d) || (doo.isValid() && d > doo));
}

// Tells whether storing the item would move the tax base or the VAT. The base and VAT are compared
// too, so CompleteItem has to run first or they would still hold values from before the change.
bool TdmS::ItemChangesVat(bool received)
{
    TFTable& p = Side(received).items;
    if (p.State() == TDataSetState::dsInsert)
        return true;
    // Everything an item's base or VAT follows from.
    QStringList fields = {u"Mnozstvi"_s,  u"ZaklJednVJedn"_s, u"JednCena"_s,  u"JednCenaC"_s,
                          u"ProcSlevy"_s, u"SazbaDPH"_s,      u"ZakladDPH"_s, u"CelkemDPH"_s};
    for (const QString& name : fields) {
        TField* field = p.FieldByName(name);
        const QVariant old = ItemOldValue(received, name);
        // Null and 0 count as different here, so filling an empty rate with 0 is a change. Numbers
        // are compared exactly, without a tolerance.
        if (old.isNull() != field->IsNull() || (!field->IsNull() && old.toDouble() != field->AsFloat()))
            return true;
    }
    return false;
}

// Ends in Abort, and the callers rely on not getting control back: the steps after the call are
// meant for allowed changes only.
void TdmS::RefuseClosedVatPeriod(bool received)
{
    const QLocale czech(QLocale::Czech);
    data::ShowDiscrepancyList(
        Side(received).caption,
        {u"Nelze měnit údaje v uzavřeném období DPH. Zadejte povolené datum DPH nebo změňte zpracovávané "
         u"období DPH %1 - %2 v nastavení firmy)."_s.arg(czech.toString(GetFirmaObdobiDPHOd(), QLocale::ShortFormat),
                                                         czech.toString(GetFirmaObdobiDPHDo(), QLocale::ShortFormat))});
    dataset::Abort();
}

// Compares only what a stock document would show: item, warehouse, text, unit and quantity. A
// changed price alone does not count. Unlike in ItemChangesVat, null equals an empty text or 0.
bool TdmS::ItemStockFieldsChanged(bool received)
{
    TFTable& p = Side(received).items;
    for (const QString& name : {u"Sklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Jednotka"_s})
        if (ItemOldValue(received, name).toString() != p.FieldByName(name)->AsString())
            return true;
    for (const QString& name : {u"Mnozstvi"_s, u"ZaklJednVJedn"_s})
        if (ItemOldValue(received, name).toDouble() != p.FieldByName(name)->AsFloat())
            return true;
    return false;
}

// Tells the user what the save means for stock. Most branches only inform; the one that stops the
// save is an unsaved price-list record while the reservation would change.
void TdmS::ItemStockNotices(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    if (!IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()))
        return;
    const QString dokladSkladu = h.FieldByName(u"DokladSkladu"_s)->AsString();
    QString rada, cislo;
    // The number on the header is not enough; the stock document must also be found.
    const bool stockDocument = !dokladSkladu.isEmpty() && LocateSklOperByDoklad(dokladSkladu, rada, cislo);
    const bool closed = h.FieldByName(u"Ukonceno"_s)->AsBoolean();
    const bool isNew = p.State() == TDataSetState::dsInsert;
    const bool odepsat = p.FieldByName(u"Odepsat"_s)->AsBoolean();
    const bool checksOn = received ? InvoiceCheckSwitches.PFPChecksOn : InvoiceCheckSwitches.VFPChecksOn;
    const QString notice =
        u"K tomuto dokladu již existuje příslušný skladový doklad.\nKaždou změnu musíte provést také "
        u"ve skladovém dokladu %1."_s.arg(dokladSkladu);
    // Speaks up only for a closed document that has a written-off total, since otherwise there is
    // no stock effect to warn about.
    const auto closedNotice = [&] {
        if (checksOn && closed && h.FieldByName(u"CelkemOdepsat"_s)->AsFloat() != 0)
            MsgBoxInfo(side.caption, u"Doklad je ukončený. Změna položky nebude mít vliv na stav skladu."_s);
    };
    if (received) {
        // On the received side a changed item gets the notice whether or not it is written off,
        // but a new one only when it is. A closed document gets the other notice instead.
        if (stockDocument && !closed && checksOn && (ItemStockFieldsChanged(true) || (isNew && odepsat)))
            MsgBoxInfo(side.caption, notice);
        closedNotice();
        return;
    }
    // On the issued side the item must be written off. A new item is announced even on a closed
    // document, a changed one only on an open document.
    if (stockDocument && odepsat && checksOn && (isNew || (!closed && ItemStockFieldsChanged(false))))
        MsgBoxInfo(side.caption, notice);
    // The price list must hold no unsaved record while the reservation changes.
    if (ItemReservationChanges(received) && data::WarnIfTableEditing(taCenik)) {
        MsgBoxError(u"Vydané faktury"_s,
                    u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s);
        dataset::Abort();
    }
    if (odepsat)
        closedNotice();
}

// True when the save has to make, renew or release a reservation. That holds for an open issued
// stock document that has no stock document yet.
bool TdmS::ItemReservationChanges(bool received)
{
    if (received)
        return false;
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    if (!IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()) || h.FieldByName(u"Ukonceno"_s)->AsBoolean())
        return false;
    const QString dokladSkladu = h.FieldByName(u"DokladSkladu"_s)->AsString();
    QString rada, cislo;
    if (!dokladSkladu.isEmpty() && LocateSklOperByDoklad(dokladSkladu, rada, cislo))
        return false;
    // The old flag counts as well as the new one: an item whose write-off was just switched off
    // still has a reservation to release. If both are off, there is nothing to do.
    return p.FieldByName(u"Odepsat"_s)->AsBoolean() || ItemOldValue(false, u"Odepsat"_s).toBool();
}

void TdmS::ItemReservation(bool received)
{
    // The reservation of an issued stock item follows its write-off flag
    // (ReserveDocumentItem, DeleteDokladRezervace of the orders engine).
    if (!ItemReservationChanges(received))
        return;
    // From here on each failure raises a refusal, so the item, its reservation and the header
    // totals are all given up together.
    TFTable& p = Side(received).items;
    QString busy;
    if (data::CollectEditingTable(taCenik, busy))
        dataset::TRefusal(u"PriceListBusy"_s,
                          u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s)
            .Raise();
    // The reservation row and the blocked quantity it moves join the
    // item's unit: an item that is not stored leaves them as they were.
    data::TdmAbs::JoinSaveUnit(p, SharedDb());
    // An item that is written off is reserved anew; otherwise the earlier reservation is deleted.
    // It is looked up by the old KlicSklad, the key the item had when the edit began.
    QString error, warning;
    if (p.FieldByName(u"Odepsat"_s)->AsBoolean()) {
        if (!ReserveDocumentItem(u"VF"_s, error, warning))
            dataset::TRefusal(u"ReservationFailed"_s, error).Raise();
        // Shown once the item has committed.
        m_itemReservationWarning = warning;
    } else if (!DeleteDokladRezervace(p.FieldByName(u"DoklSRada"_s)->AsString(),
                                      p.FieldByName(u"DoklSCislo"_s)->AsString(), u"VF"_s,
                                      ItemOldValue(false, u"KlicSklad"_s).toInt(), false, warning, error)) {
        dataset::TRefusal(u"ReservationsNotDeleted"_s, ReservationNotDeletedText(error)).Raise();
    }
    // The price lists are refreshed only after the commit, since before it they could show amounts
    // that are then rolled back. A table that is not in browse is skipped, so its unsaved record
    // is not disturbed.
    if (dataset::TSaveUnit* unit = p.SaveUnit())
        unit->AfterCommit([this] {
            for (TFTable* table : {&taCenik, &taCenikR})
                if (table->Active() && table->State() == TDataSetState::dsBrowse)
                    table->Refresh();
        });
}

// Runs after both saving and deleting. The header has been handled in the same unit, so the item
// no longer has a claim on its edit state, and a later cancel must not act on it.
void TdmS::ItemAfterCommit(bool received)
{
    m_headerEditedByItem[received ? 0 : 1] = false;
    // The text is taken out and cleared before the message is shown, so it cannot appear again
    // after the next save.
    const QString warning = std::exchange(m_itemReservationWarning, QString());
    if (!warning.isEmpty())
        MsgBoxWarning(kReservationCaption, warning);
}

// Runs after a change of quantity or of unit factor and sets the quantity to 0 when the stock does
// not suffice. It judges only written-off items of stock documents, and only while the checks are
// switched on.
void TdmS::IssuedStockCheck()
{
    TFTable& h = taVydaneFaktH;
    TFTable& p = taVydaneFaktP;
    if (!Ledger().IsFirmaOpen() || !h.Active() || !InvoiceCheckSwitches.VFPChecksOn ||
        !IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()) || !p.FieldByName(u"Odepsat"_s)->AsBoolean())
        return;
    // Both quantities are counted in base units: 3 boxes of 12 make 36. If the stored item had 2
    // such boxes, the check gets -24 as the old amount and 36 as the new one.
    const double now = p.FieldByName(u"Mnozstvi"_s)->AsFloat() * p.FieldByName(u"ZaklJednVJedn"_s)->AsFloat();
    // What the item blocks already counts as available: the stock check
    // takes the line's old quantity signed as an issue. A new item, or one
    // that was not written off or stood on another stock item, blocks nothing here.
    const QString sklad = p.FieldByName(u"Sklad"_s)->AsString();
    const QString polozka = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
    const bool blocked = p.State() != TDataSetState::dsInsert && ItemOldValue(false, u"Odepsat"_s).toBool() &&
                         ItemOldValue(false, u"Sklad"_s).toString() == sklad &&
                         ItemOldValue(false, u"PolozkaSkladu"_s).toString() == polozka;
    const double old =
        blocked ? ItemOldValue(false, u"Mnozstvi"_s).toDouble() * ItemOldValue(false, u"ZaklJednVJedn"_s).toDouble()
                : 0.0;
    // Writing 0 runs this check once more through the field's handler. The quantity is then no
    // longer positive, so the second run ends here without asking again.
    if (now > 0 && !CheckStockAvailability(sklad, polozka, -old, now))
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(0);
}

// Holds the questions and lists that need the user, before the unit of work begins. Anything that
// must hold for the stored data is decided in ItemBeforePost.
void TdmS::ItemAskBeforePost(bool received)
{
    TSide side = Side(received);
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    // The list judges the item as it will be stored.
    CompleteItem(received);
    if (IsInClosedVatPeriod(received) && ItemChangesVat(received))
        return;  // the unit refuses it
    // The early returns skip the check lists and notices but do not stop the save by themselves.
    if (!IsInPeriod(side.header))
        return;
    data::TCheckList errors, warnings, hints;
    // For issued items the discrepancy list comes before the stock notices, for received ones
    // after them. Either list can abort the save.
    if (!received) {
        RunCheckVydaneFaktP(errors, warnings, hints, nullptr);
        if (data::ShowDiscrepancies(side.caption, errors, warnings))
            dataset::Abort();
    }
    ItemStockNotices(received);
    if (received) {
        RunCheckPrijateFaktP(errors, warnings, hints, nullptr);
        if (data::ShowDiscrepancies(side.caption, errors, warnings))
            dataset::Abort();
    }
}

// The binding part of the save, run inside the unit. The item is completed again first, so the
// comparison with the old values sees the derived base and VAT as they will be stored.
void TdmS::ItemBeforePost(bool received)
{
    TSide side = Side(received);
    CompleteItem(received);
    // Nothing that moves the tax base or the VAT changes while the VAT date
    // lies outside the open VAT period: a new item, or a changed quantity,
    // unit, price, discount, rate, base or VAT.
    if (IsInClosedVatPeriod(received) && ItemChangesVat(received))
        RefuseClosedVatPeriod(received);
    // Outside the processed period no reservation is touched. ItemBeforeChange already keeps the
    // user from starting work on such an item.
    if (!IsInPeriod(side.header))
        return;
    ItemReservation(received);
}

// Asks and informs before the delete's unit begins. The period is tested again in
// ItemBeforeDelete, where failing it refuses the unit instead of showing a message.
void TdmS::ItemAskBeforeDelete(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    // A warning left by an earlier attempt that never committed would otherwise be shown after
    // this delete.
    m_itemReservationWarning.clear();
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    if (!received && data::WarnIfTableEditing(taCenik)) {
        MsgBoxError(u"Vydané faktury"_s,
                    u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s);
        dataset::Abort();
    }
    if (!IsInPeriod(h)) {
        MsgBoxInfo(side.caption, u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s);
        dataset::Abort();
    }
    // In a closed VAT period the unit will refuse the delete, so a notice about stock documents
    // would be pointless.
    if (IsInClosedVatPeriod(received) || !IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()))
        return;
    const QString dokladSkladu = h.FieldByName(u"DokladSkladu"_s)->AsString();
    QString rada, cislo;
    const bool stockDocument = !dokladSkladu.isEmpty() && LocateSklOperByDoklad(dokladSkladu, rada, cislo);
    const bool closed = h.FieldByName(u"Ukonceno"_s)->AsBoolean();
    if ((stockDocument || closed) && (received || p.FieldByName(u"Odepsat"_s)->AsBoolean()))
        MsgBoxInfo(side.caption,
                   u"K tomuto dokladu již existuje příslušný skladový doklad.\nKaždou změnu musíte "
                   u"provést také ve skladovém dokladu %1."_s.arg(dokladSkladu));
}

// Does the part of the delete that must precede the loss of the row: the refusals, the release of
// the reservation, and noting the values that the later steps need.
void TdmS::ItemBeforeDelete(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    if (!IsInPeriod(h))
        dataset::TRefusal(u"OutOfPeriod"_s, u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s)
            .Raise();
    // A deleted item takes its base and VAT out of a closed VAT period.
    if (IsInClosedVatPeriod(received))
        RefuseClosedVatPeriod(received);
    if (IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString())) {
        const QString dokladSkladu = h.FieldByName(u"DokladSkladu"_s)->AsString();
        QString rada, cislo;
        const bool stockDocument = !dokladSkladu.isEmpty() && LocateSklOperByDoklad(dokladSkladu, rada, cislo);
        const bool closed = h.FieldByName(u"Ukonceno"_s)->AsBoolean();
        const bool odepsat = p.FieldByName(u"Odepsat"_s)->AsBoolean();
        // The item's reservation goes with it, in the delete's unit.
        if (!received && odepsat && !closed && !stockDocument) {
            // Unlike a save, which uses the old key, the delete takes KlicSklad from the row
            // itself. A failure refuses the whole delete, so an item is not removed while its
            // reservation stays.
            QString busy;
            if (data::CollectEditingTable(taCenik, busy))
                dataset::TRefusal(u"PriceListBusy"_s,
                                  u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam "
                                  u"v ceníku a funkci opakujte."_s)
                    .Raise();
            data::TdmAbs::JoinSaveUnit(p, SharedDb());
            QString warning, error;
            if (!DeleteDokladRezervace(p.FieldByName(u"DoklSRada"_s)->AsString(),
                                       p.FieldByName(u"DoklSCislo"_s)->AsString(), u"VF"_s,
                                       p.FieldByName(u"KlicSklad"_s)->AsInteger(), false, warning, error))
                dataset::TRefusal(u"ReservationsNotDeleted"_s, ReservationNotDeletedText(error)).Raise();
            // A warning does not stop the delete. It waits in the member until ItemAfterCommit
            // shows it.
            if (!warning.isEmpty())
                m_itemReservationWarning =
                    u"Nepodařilo se aktualizovat Blokaci ceníkové položky v ceníku z důvodu :\n%1.\nSpusťte "
                    u"údržbu skladu pro aktualizaci množství na skladě."_s.arg(warning);
        }
    }
    if (h.State() == TDataSetState::dsBrowse) {
        h.Edit();
        m_headerEditedByItem[received ? 0 : 1] = true;
    }
    // The serial numbers the item took are released with its delete.
    m_deletedItemStock = {};
    // The list was emptied first, so the values of an earlier delete cannot release anything here.
    // It stays empty for an item without a stock item and on a closed document.
    if (!p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty() && !h.FieldByName(u"Ukonceno"_s)->AsBoolean())
        m_deletedItemStock = {h.FieldByName(u"DoklSRada"_s)->AsString(), h.FieldByName(u"DoklSCislo"_s)->AsString(),
                              p.FieldByName(u"PolozkaSkladu"_s)->AsString(), p.FieldByName(u"Sklad"_s)->AsString()};
    if (p.State() == TDataSetState::dsBrowse)
        m_itemOldValues = RecordToVarArray(&p);
}

// Reads the items back from the database rather than from the open table, so it must run after the
// item's own write or delete.
std::vector<TRecapItem> TdmS::StoredRecapItems(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    // The items stand under the pair they had when the header's edit began
    // until the header is stored.
    const QString rada = side.itemsRada.isEmpty() ? h.FieldByName(u"DoklSRada"_s)->AsString() : side.itemsRada;
    const QString cislo = side.itemsCislo.isEmpty() ? h.FieldByName(u"DoklSCislo"_s)->AsString() : side.itemsCislo;
    // The same list serves the select and the lookup by name below, so a name's position in it is
    // also its column number in the result.
    const QStringList columns = RepricedItemColumns(received);
    db::Database& db = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList(columns).raw(u" from "_s).ident(db.requireTable(side.itemTable));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    q.raw(u" order by "_s).ident(u"Klic"_s);
    std::vector<TRecapItem> list;
    db::Statement st = db.prepare(q);
    while (st.next()) {
        // Hands RepriceItem the values of the current row by name. A column outside the list or
        // holding null gives a null value. Everything except TypSazby and the four flags is read
        // as a number, so a column of another type added to the list needs its own case here.
        const auto stored = [&](const QString& name) -> QVariant {
            const int column = int(columns.indexOf(name));
            if (column < 0 || st.isNull(column))
                return {};
            if (name == u"TypSazby"_s)
                return st.text(column);
            return name == u"Zaloha"_s || name == u"ZpracovatDPH"_s || name == u"Odepsat"_s || name == u"Rozpustit"_s
                       ? QVariant(st.boolean(column))
                       : QVariant(st.real(column));
        };
        list.push_back(RepriceItem(received, stored).Recap);
    }
    return list;
}

// Recomputes the header totals from the stored items and stores them. Used after both saving and
// deleting an item, inside the unit of that operation.
void TdmS::StoreHeaderOfItems(bool received)
{
    TSide side = Side(received);
    if (!side.header.Active())
        return;
    // The flag marks the recount as running. The guard below lowers it on every way out, also when
    // storing the header raises; otherwise it would stay up after a refused save.
    side.recalcActive = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{side.recalcActive};
    // The issued invoice's recount is a timed section of its own.
    struct TTimed {
        // Remembers whether the section was started, so that the destructor stops only what the
        // constructor began. Leaving through an exception closes the section as well.
        bool timed;
        explicit TTimed(bool on) : timed(on)
        {
            if (timed)
                TimeMeasure().Start(u"FA prepocet"_s);
        }
        ~TTimed()
        {
            if (timed)
                TimeMeasure().Stop(u"FA prepocet"_s);
        }
    } timed(!received);
    // The item is written; the totals and the header join its unit, so a
    // header that cannot be stored takes the item back with it.
    ApplyRecapitulation(received, StoredRecapItems(received), true);
}

}  // namespace pelorn::invoicing
