// The life of an invoice item: its new-record values, the header kept in
// edit while its items are worked on, the item's completion and VAT-period
// lock before it is stored, and the header's recapitulation recomputed from
// the stored items and stored in the item's own unit of work, so that an
// item and the totals it moves commit together or not at all.
#include "invoicing/data/DataModS.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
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

void TdmS::InstallInvoiceItemRules()
{
    for (const bool received : {true, false}) {
        TFTable& items = received ? taPrijateFaktP : taVydaneFaktP;
        items.OnNewRecord = [this, received](TDataSet&) { ItemNewRecord(received); };
        items.BeforeInsert = [this, received](TDataSet&) { ItemBeforeChange(received, true); };
        items.BeforeEdit = [this, received](TDataSet&) { ItemBeforeChange(received, false); };
        items.BeforePost = [this, received](TDataSet&) { ItemBeforePost(received); };
        items.AfterPostInUnit = [this, received](TDataSet&) { StoreHeaderOfItems(received); };
        items.BeforeDelete = [this, received](TDataSet&) { ItemBeforeDelete(received); };
        items.AfterDeleteInUnit = [this, received](TDataSet&) { StoreHeaderOfItems(received); };
        items.AfterCancel = [this, received](TDataSet&) {
            // The header's pending changes go with the item's; a new header
            // not yet stored stays as typed.
            TFTable& header = Side(received).header;
            if (header.State() == TDataSetState::dsEdit)
                header.Cancel();
        };
    }
}

void TdmS::ItemNewRecord(bool received)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    // The series and number come from the header through the master link.
    if (data::dmLsys) {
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
    if (received && typ != u"P"_s && typ != u"Z"_s && hasVatDate)
        p.FieldByName(u"TypDPH"_s)->SetValue(h.FieldByName(u"TypDPH"_s)->Value());
    p.FieldByName(u"TypPolozky"_s)->SetAsString(u"Q"_s);
    if (!received && typ != u"Z"_s && hasVatDate) {
        p.FieldByName(u"TypDPH"_s)->SetValue(h.FieldByName(u"TypDPH"_s)->Value());
        p.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(h.FieldByName(u"SouhrnyDoklad"_s)->AsBoolean());
    }
    if (received)
        p.FieldByName(u"Rozpustit"_s)->SetAsBoolean(true);
    m_itemOldValues = RecordToVarArray(&p);
    p.FieldByName(u"Zaloha"_s)->SetAsBoolean(false);
}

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
    if (side.header.State() == TDataSetState::dsBrowse)
        side.header.Edit();
    if (!inserting)
        m_itemOldValues = RecordToVarArray(&side.items);
}

void TdmS::ItemBeforePost(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    TFTable& p = side.items;
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    CompleteItem(received);
    // A changed rate is refused while the VAT date lies outside the open VAT period.
    TField* rate = p.FieldByName(u"SazbaDPH"_s);
    const QVariant oldRate =
        rate->Index() < m_itemOldValues.size() ? m_itemOldValues.at(rate->Index()) : QVariant();
    const bool rateChanged = oldRate.isNull() != rate->IsNull()
                             || (!rate->IsNull() && oldRate.toDouble() != rate->AsFloat());
    if (rateChanged && Ledger().IsFirmaOpen()) {
        const QDate d = h.FieldByName(u"DatumDPH"_s)->AsDate();
        const QDate od = GetFirmaObdobiDPHOd(), doo = GetFirmaObdobiDPHDo();
        if (d.isValid() && ((od.isValid() && od > d) || (doo.isValid() && d > doo))) {
            const QLocale czech(QLocale::Czech);
            data::ShowDiscrepancyList(
                side.caption,
                {u"Nelze měnit údaje v uzavřeném období DPH. Zadejte povolené datum DPH nebo změňte zpracovávané "
                 u"období DPH %1 - %2 v nastavení firmy)."_s.arg(czech.toString(od, QLocale::ShortFormat),
                                                                 czech.toString(doo, QLocale::ShortFormat))});
            dataset::Abort();
        }
    }
}

void TdmS::ItemBeforeDelete(bool received)
{
    TSide side = Side(received);
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    if (!IsInPeriod(side.header)) {
        MsgBoxInfo(side.caption, u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s);
        dataset::Abort();
    }
    if (side.header.State() == TDataSetState::dsBrowse)
        side.header.Edit();
    if (side.items.State() == TDataSetState::dsBrowse)
        m_itemOldValues = RecordToVarArray(&side.items);
}

std::vector<TRecapItem> TdmS::StoredRecapItems(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    // The items stand under the pair they had when the header's edit began
    // until the header is stored.
    const QString rada = side.itemsRada.isEmpty() ? h.FieldByName(u"DoklSRada"_s)->AsString() : side.itemsRada;
    const QString cislo = side.itemsCislo.isEmpty() ? h.FieldByName(u"DoklSCislo"_s)->AsString() : side.itemsCislo;
    QStringList columns = {u"SazbaDPH"_s,  u"Zaloha"_s,     u"ZpracovatDPH"_s, u"Odepsat"_s,  u"ZakladDPH"_s,
                           u"CelkemDPH"_s, u"CelkemDPHC"_s, u"JednCena"_s,     u"JednCenaC"_s, u"Mnozstvi"_s,
                           u"ProcSlevy"_s};
    columns << (received ? QStringList{u"Rozpustit"_s} : QStringList{u"RecyklPopl"_s, u"AOdmenyN"_s});
    db::Database& db = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList(columns).raw(u" from "_s).ident(db.requireTable(side.itemTable));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    q.raw(u" order by "_s).ident(u"Klic"_s);
    const TVatRounding r = HeaderVatRounding(h);
    std::vector<TRecapItem> list;
    db::Statement st = db.prepare(q);
    while (st.next()) {
        const auto stored = [&](const QString& name) -> QVariant {
            const int column = int(columns.indexOf(name));
            if (column < 0 || st.isNull(column))
                return {};
            return name == u"Zaloha"_s || name == u"ZpracovatDPH"_s || name == u"Odepsat"_s || name == u"Rozpustit"_s
                       ? QVariant(st.boolean(column))
                       : QVariant(st.real(column));
        };
        const TItemAmounts a = InvoiceItemAmounts(received, r, ItemValuesOf(stored));
        list.push_back(RecapItemOf(received, [&](const QString& name) -> QVariant {
            if (name == u"CaCelkem"_s)
                return a.CaCelkem ? QVariant(*a.CaCelkem) : QVariant();
            if (name == u"CaCelkemC"_s)
                return a.CaCelkemC ? QVariant(*a.CaCelkemC) : QVariant();
            if (name == u"CaDPH"_s)
                return a.CaDPH;
            return stored(name);
        }));
    }
    return list;
}

void TdmS::StoreHeaderOfItems(bool received)
{
    TSide side = Side(received);
    if (!side.header.Active())
        return;
    side.recalcActive = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{side.recalcActive};
    // The item is written; the totals and the header join its unit, so a
    // header that cannot be stored takes the item back with it.
    ApplyRecapitulation(received, StoredRecapItems(received), true);
}

}  // namespace pelorn::invoicing
