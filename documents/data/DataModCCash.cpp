// Cash documents (CPOKL) and the items of summary cash documents (CPOKLSD):
// defaults, refusals, checks, the paid receivables and payables, the
// series totals, posting, the header's sums and the delete with items;
// the balances of cash and bank series. Every store moves its totals and
// its journal lines in the record's own save.
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DAbs.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;
using namespace payments;

namespace {

const QString kCashItemsCaption = u"Položky souhrnného pokladního dokladu"_s;

// A snapshot is a plain list in field order, so the value is found through the field's Index() in
// ds. It must therefore have been taken from a record with the same fields. From an empty list the
// result is an invalid QVariant, which converts to an empty string or 0.
QVariant OldOf(TDataSet& ds, const QVariantList& old, const QString& name)
{
    return old.value(ds.FieldByName(name)->Index());
}

}  // namespace

// The account stands in the company's Filler1 setting. PostPaymentRecord debits it with the VAT of
// a received advance, against the VAT account of the rate. Without a ledger module the result is
// empty.
QString TdmC::AdvanceVatAccountReceived() const
{
    return ledger::dmL ? ledger::dmL->FirmaString(u"Filler1"_s) : QString();
}

// The counterpart for advances paid out, read from the company's Filler2 setting.
// PostPaymentRecord puts it on the credit side, with the VAT account of the rate on the debit
// side.
QString TdmC::AdvanceVatAccountGiven() const
{
    return ledger::dmL ? ledger::dmL->FirmaString(u"Filler2"_s) : QString();
}

// Works for a header and for an item alike, because both carry DoklRada. The currency is the one
// set for the series; a series that is not found or has no currency falls back to the company's
// own, so the result is empty only if that is empty too or there is no ledger module.
QString TdmC::CashCurrency(TDataSet& ds) const
{
    if (!ledger::dmL)
        return {};
    const QString mena =
        ledger::dmL->taDoklRady.Lookup(u"Rada"_s, ds.FieldByName(u"DoklRada"_s)->AsString(), u"Mena"_s).toString();
    return mena.isEmpty() ? ledger::dmL->FirmaString(u"Mena"_s) : mena;
}

// These two fields hold the designation under which the header's items are stored at the moment.
// LinkItemsToHeader links by them when they exist, so they must be added before the link is made,
// and FollowItemsDesignation fills them.
void TdmC::AddItemsDesignationFields(TFTable& header)
{
    header.AddCalcField(u"CaItemsRada"_s, dataset::TFieldType::ftString, 5);
    header.AddCalcField(u"CaItemsCislo"_s, dataset::TFieldType::ftString, 11);
}

// Code that looks for a header's items must ask here and not read DoklRada, which may already hold
// a new series while the items still lie under the old one. A header without the calculated field,
// or one that is not open, answers with DoklRada.
QString TdmC::ItemsRadaOf(TDataSet& header)
{
    TField* field = header.FindField(u"CaItemsRada"_s);
    return (field && header.Active() ? field : header.FieldByName(u"DoklRada"_s))->AsString();
}

QString TdmC::ItemsCisloOf(TDataSet& header)
{
    TField* field = header.FindField(u"CaItemsCislo"_s);
    return (field && header.Active() ? field : header.FieldByName(u"DoklCislo"_s))->AsString();
}

// While a header is edited its number may change on screen, but its items keep the old number in
// the table until the save moves them. Pinned makes the calculated fields show the starting
// designation for that time, so the item link does not lose its rows. The three pointers are kept,
// not their values: what they point to must outlive the header's rules and hold the current start
// values.
void TdmC::FollowItemsDesignation(TFTable& header, TFTable& items, const QString* startRada, const QString* startCislo,
                                  const bool* lockedByItem)
{
    m_itemsDesignation[&header] = {false, startRada, startCislo, lockedByItem};
    // The handlers below keep this address, so the entry must stay in place for as long as the
    // header's rules can run.
    TItemsDesignation* state = &m_itemsDesignation[&header];
    // With a document opened for edit as number 12 and retyped to 15, DoklCislo reads 15 while
    // CaItemsCislo still gives the 12 held in StartCislo. Once Pinned falls, both give 15.
    data::Rules(header).On(data::TRecordEvent::CalcFields, [state](TDataSet& ds) {
        ds.FieldByName(u"CaItemsRada"_s)
            ->SetValue(state->Pinned ? *state->StartRada : ds.FieldByName(u"DoklRada"_s)->AsString());
        ds.FieldByName(u"CaItemsCislo"_s)
            ->SetValue(state->Pinned ? *state->StartCislo : ds.FieldByName(u"DoklCislo"_s)->AsString());
    });
    // Pinned once the edit holds (a refused edit pins nothing).
    data::Rules(header).On(data::TRecordEvent::AfterEdit, [state](TDataSet&) { state->Pinned = true; });
    data::Rules(header).On(data::TRecordEvent::AfterCancel, [state](TDataSet&) { state->Pinned = false; });
    data::Rules(header).On(data::TRecordEvent::AfterClose, [state](TDataSet&) { state->Pinned = false; });
    // Another record is not being edited.
    data::Rules(header).On(data::TRecordEvent::BeforeScroll, [state](TDataSet&) { state->Pinned = false; });
    // The header's store has moved the items; stored by an item's save,
    // the items follow once that save is over.
    data::Rules(header).InUnit(data::TUnitStep::AfterPost, [state](TDataSet&) {
        if (!*state->LockedByItem)
            state->Pinned = false;
    });
    // Runs when an item's save or delete is committed or its edit cancelled. It waits for a header
    // that is back in browse, as a header still in edit needs its pin. The calculated fields may
    // still hold the values computed under the pin, so they are compared with the real ones and
    // the header is read again only when they differ.
    const auto release = [state, &header](TDataSet&) {
        if (!state->Pinned || header.State() != TDataSetState::dsBrowse)
            return;
        state->Pinned = false;
        if (ItemsRadaOf(header) != header.FieldByName(u"DoklRada"_s)->AsString() ||
            ItemsCisloOf(header) != header.FieldByName(u"DoklCislo"_s)->AsString())
            header.Refresh();
    };
    data::Rules(items).AfterCommit(data::TSaveOp::Post, release).AfterCommit(data::TSaveOp::Delete, release);
    data::Rules(items).On(data::TRecordEvent::AfterCancel, release);
}

// Returns true only when the link was really changed, so a repeated call costs nothing and does
// not reopen the items. The direction is decided by link, and the state is read from MasterSource
// itself instead of being kept in a flag.
bool TdmC::LinkItemsToHeader(TFTable& items, dataset::TDataSource& header, bool link)
{
    const bool linked = items.MasterSource() == &header;
    if (linked == link)
        return false;
    if (link) {
        // The field list is set before the source is attached, and on unlinking the source goes
        // before the list, so the items are not tied to a header without the fields that select
        // their rows. A header without the calculated fields is linked by its real designation.
        items.SetMasterFields(header.DataSet() && header.DataSet()->FindField(u"CaItemsRada"_s)
                                  ? u"CaItemsRada;CaItemsCislo"_s
                                  : u"DoklRada;DoklCislo"_s);
        items.SetMasterSource(&header);
    } else {
        items.SetMasterSource(nullptr);
        items.SetMasterFields(QString());
    }
    return true;
}

bool TdmC::LinkPokladnaItems() { return LinkItemsToHeader(taPokladnaSD, dsPokladna, true); }

void TdmC::UnlinkPokladnaItems() { LinkItemsToHeader(taPokladnaSD, dsPokladna, false); }

// --- checks ---------------------------------------------------------------------------------

bool TdmC::CheckPokladnaErrors(data::TCheckList& errors, TField* field, bool full)
{
    return CheckPokladnaErrors(errors, taPokladna, field, full);
}

// The result says whether this call added something, not whether the list is empty: the count is
// taken before and compared after, so a caller may gather several checks in one list. Without an
// open company nothing is checked and the answer is false, which also guards the use of the ledger
// module below.
bool TdmC::CheckPokladnaErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    if (!IsFirmaOpen())
        return false;
    ledger::TdmL& l = *ledger::dmL;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const int before = errors.Count();
    // Only a check of the whole record asks for the required fields and the document number. A
    // check of a single field would otherwise report fields the user has not reached yet.
    if (full && !field) {
        int count = 0;
        for (const QString& name : {u"Doklad"_s, u"KdyVystaveno"_s})
            ledger::CheckRequiredField(f(name), errors, count, true);
        l.CheckDocumentDesignationKeys(f(u"Doklad"_s), f(u"DoklRada"_s), f(u"DoklCislo"_s), count, errors);
        if (!f(u"Doklad"_s)->AsString().isEmpty())
            l.ValidateDocumentNumber(errors, f(u"Doklad"_s), u"P"_s, true, nullptr);
    }
    if (f(u"ZpusobUctovani"_s)->AsString() == u"S"_s) {
        // A summary document: its items carry kind, accounts and posting.
        data::TCheckList all;
        // The shared check runs into a list of its own, from which just the entries for
        // ZpusobUctovani, DatumDPH and TypDPH are passed on. An error on UcetMD, for example, is
        // dropped here, because a summary header is not required to have accounts. The comparison
        // is by field pointer, so it needs the fields of this same record.
        CheckPaymentErrors(TPaidMember::CashHeader, all, ds, field, full);
        for (int i = 0; i < all.Count(); ++i)
            if (all.Fields[static_cast<size_t>(i)] == f(u"ZpusobUctovani"_s) ||
                all.Fields[static_cast<size_t>(i)] == f(u"DatumDPH"_s) ||
                all.Fields[static_cast<size_t>(i)] == f(u"TypDPH"_s))
                errors.Add(all.Lines[i], all.Fields[static_cast<size_t>(i)]);
    } else {
        CheckPaymentErrors(TPaidMember::CashHeader, errors, ds, field, full);
    }
    return errors.Count() > before;
}

bool TdmC::CheckPokladnaWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return CheckPokladnaWarnings(warnings, taPokladna, field, full);
}

bool TdmC::CheckPokladnaWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool full)
{
    // There are no warnings for a single field: they are gathered only when the whole record is
    // checked.
    if (field || !IsFirmaOpen())
        return false;
    return CheckPaymentWarnings(TPaidMember::CashHeader, warnings, record, field, full);
}

bool TdmC::CheckPokladnaSDErrors(data::TCheckList& errors, TField* field, bool full)
{
    return CheckPaymentErrors(TPaidMember::CashItem, errors, field, full);
}

bool TdmC::CheckPokladnaSDWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return CheckPaymentWarnings(TPaidMember::CashItem, warnings, field, full);
}

bool TdmC::RunPokladnaSDChecks(TField* field) { return RunPaymentChecks(TPaidMember::CashItem, field); }

// The results stay in the shared lists data::CheckErrors, data::CheckWarnings and data::CheckTips,
// which are created on first use and emptied on each call, so a caller must read them before the
// next run.
bool TdmC::RunPaymentChecks(TPaidMember member, TField* field)
{
    if (!data::CheckErrors)
        data::CreateCheckLists();
    data::CheckErrors->Clear();
    data::CheckWarnings->Clear();
    data::CheckTips->Clear();
    // Both checks are called before their results are joined. Written as one expression with ||,
    // an error would skip the second call and leave the list of warnings empty.
    const bool e = CheckPaymentErrors(member, *data::CheckErrors, field, true);
    const bool w = CheckPaymentWarnings(member, *data::CheckWarnings, field, true);
    return e || w;
}

// Gives a new item its Klic once: a record that is not being inserted, or already has a nonzero
// key, is left alone. Without the system module the key is the highest one in the table plus one,
// so 41 gives 42. A key left after a rollback would be taken for an assigned one on the next try,
// which is why it is cleared there.
void TdmC::AssignItemKey(TDataSet& ds, const QString& table)
{
    TField* klic = ds.FieldByName(u"Klic"_s);
    if (ds.State() != TDataSetState::dsInsert || klic->AsInteger() != 0)
        return;
    db::Database& database = SharedDb();
    klic->SetValue(data::dmLsys ? data::dmLsys->KeyGenNext(table)
                                : database.maxValue(database.requireTable(table), u"Klic"_s).toInt() + 1);
    // The generator's step goes back with a failed save; so does the key.
    if (dataset::TSaveUnit* unit = ds.SaveUnit())
        unit->OnRollback([klic] { klic->Clear(); });
}

// The query selects a constant 1, so a null answer means that no row matched. It does not leave
// out the record itself: for a stored document it would find its own row, and so it is of use only
// for a record still being inserted.
bool TdmC::DocumentNumberUsed(TDataSet& ds, const QString& table)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select 1 from "_s).ident(database.requireTable(table)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {ds.FieldByName(u"DoklRada"_s)->AsString(),
                                                                  ds.FieldByName(u"DoklCislo"_s)->AsString()}));
    return !database.scalar(q).isNull();
}

void TdmC::OfferNextNumberIfUsed(TDataSet& ds, const QString& table, const QString& caption)
{
    if (ds.State() != TDataSetState::dsInsert || !DocumentNumberUsed(ds, table))
        return;
    // The number proposed for the record: its save takes the next free one.
    if (ledger::dmL->IsProposedDocumentNumber(ds, ds.FieldByName(u"DoklRada"_s)->AsString(),
                                              ds.FieldByName(u"DoklCislo"_s)->AsString()))
        return;
    // Either answer ends in Abort, so this attempt to save is over. After Yes the record holds the
    // raised number in Doklad and the user saves again, which checks the new number in turn.
    if (MsgBoxError(caption, u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s, MB_YESNO) ==
        IDYES)
        ds.FieldByName(u"Doklad"_s)
            ->SetValue(ds.FieldByName(u"DoklRada"_s)->AsString() +
                       IncAlphaNum(ds.FieldByName(u"DoklCislo"_s)->AsString()));
    dataset::Abort();
}

void TdmC::TakeDocumentNumber(TDataSet& ds, const QString& table)
{
    if (ledger::dmL)
        ledger::dmL->TakeDocumentNumber(ds, {table, u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, {}});
}

// Joins the name of the counter kind with the series, whose spaces are removed. A kind named
// Převod and the series "P 1" give "Převod (P1)"; a kind that is not found gives just "(P1)".
QString TdmC::PairedTransferText(const QString& protiDruh, const QString& doklRada)
{
    const QString name =
        ledger::dmL ? ledger::dmL->taDruhy.Lookup(u"Druh"_s, protiDruh, u"Nazev"_s).toString().trimmed() : QString();
    const QString series = u'(' + QString(doklRada).remove(u' ') + u')';
    return name.isEmpty() ? series : name + u' ' + series;
}

// --- defaults ---------------------------------------------------------------------------------

QVariant TdmC::GetPokladnaDefaultValue(TField* field)
{
    // An invalid QVariant means that the field has no default. The NewRecord rule relies on this
    // to leave such a field null instead of writing an empty value into it.
    if (!field || !IsFirmaOpen())
        return {};
    ledger::TdmL& l = *ledger::dmL;
    const QString name = field->FieldName();
    if (name == u"KdyVystaveno"_s || name == u"KdyUcPripad"_s)
        return ProposedDocumentDate(TDatedAgenda::Cash);
    if (name == u"ZpusobUctovani"_s)
        return l.FirmaString(u"ImplZpusobUctovani"_s);
    if (name == u"Uctovano"_s)
        return u"N"_s;
    if (name == u"ZpracovatDPH"_s || name == u"ZalohaUct"_s || name == u"SlozenyDokl"_s || name == u"Filler2"_s)
        return false;
    if (name == u"KurzMn"_s)
        return 1;
    if (name == u"Kurz"_s) {
        // A rate other than 1 is looked up only when the company uses foreign currencies and the
        // series is kept in another one than the company's. The answer depends on DoklRada and
        // KdyUcPripad of the record, so it must be asked again once they are filled in.
        TDataSet& ds = *field->DataSet();
        const QString mena = CashCurrency(ds);
        if (l.FirmaBool(u"PouzitCiziMeny"_s) && mena != l.FirmaString(u"Mena"_s)) {
            // The rate of the document's date, or of the date it is proposed.
            const QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
            return l.GetCurrencyRateForDate(mena, date.isValid() ? date : ProposedDocumentDate(TDatedAgenda::Cash));
        }
        return 1.0;
    }
    if (name == u"Castka"_s || name == u"CastkaVlastni"_s || name == u"PocetPolozek"_s)
        return 0;
    return {};
}

// --- the paid document and the series totals ------------------------------------------------------

bool TdmC::UpdatePaidDocument(TDataSet& ds, const QVariantList& old, bool deleting,
                              [[maybe_unused]] const QString& caption)
{
    // Moves the paid amounts of the receivable or payable this record pays, and notes which
    // documents need new payment dates. A true result also covers the cases where nothing had to
    // be done; a failed update leaves by exception instead.
    if (SkipPaidDocuments())
        return true;
    const std::vector<int> keys{ds.FieldByName(u"DoklSRada"_s)->Index(), ds.FieldByName(u"DoklSCislo"_s)->Index()};
    // The document paid before and the one paid now are both noted, as series, tab and number.
    // When a payment is moved from document 5 to document 7, number 5 may lose a payment date and
    // number 7 gain one, so both must be worked out again after the write. On a delete only the
    // old one matters.
    if (!old.isEmpty()) {
        const QString rada = old.value(keys[0]).toString(), cislo = old.value(keys[1]).toString();
        if (!cislo.isEmpty())
            m_paidDocsToRefresh << rada + u'\t' + cislo;
    }
    if (!deleting && !ds.FieldByName(u"DoklSCislo"_s)->AsString().isEmpty())
        m_paidDocsToRefresh << ds.FieldByName(u"DoklSRada"_s)->AsString() + u'\t' +
                                   ds.FieldByName(u"DoklSCislo"_s)->AsString();
    // A record that neither paid nor pays a document moves no paid amount
    // (its amounts towards a paid document are 0 both ways): the master
    // table is not touched.
    if ((old.isEmpty() || old.value(keys[1]).toString().isEmpty()) &&
        ds.FieldByName(u"DoklSCislo"_s)->AsString().isEmpty())
        return true;
    try {
        // Both paid amounts of the document move in one write of its row.
        data::UpdateMasterTotals(taPZ, u"DoklSRada;DoklSCislo"_s, keys,
                                 {{ds.FieldByName(u"CaCastkaZn"_s), u"Uhrazeno"_s},
                                  {ds.FieldByName(u"CaCastkaVlastniZn"_s), u"UhrazVlastni"_s}},
                                 old, deleting, true, false);
    } catch (const dataset::EAbort&) {
        // Passed on unchanged, ahead of the general handler, so that an abort that has already
        // been dealt with does not come up again as a failed update.
        throw;
    } catch (const std::exception& e) {
        // The paid document stays as it was and the record is not stored.
        data::RefuseRelatedUpdate(ledger::dmL ? ledger::dmL->PZCaption() : u"CPZ"_s, e);
    }
    return true;
}

// Adds signed amounts to a paid document's totals; a delete passes them negated. The sum is made
// in whole hundredths, so repeated moves do not gather binary fractions: 1000.10 less 200.05 is
// 100010 - 20005 = 80005, stored as 800.05. Null counts as zero and a document that is not found
// is skipped. The read and the write belong in one unit of the caller.
void TdmC::MovePaidAmounts(const QString& doklSRada, const QString& doklSCislo, double zn, double vlastniZn)
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(u"CPZ.DB"_s);
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo});
    SqlBuilder read;
    read.raw(u"select "_s).identList({u"Uhrazeno"_s, u"UhrazVlastni"_s}).raw(u" from "_s).ident(table);
    read.raw(u" where "_s).append(key);
    db::Statement st = database.prepare(read);
    if (!st.next())
        return;
    const double uhrazeno = FromHundredths(Hundredths(st.isNull(0) ? 0.0 : st.real(0)) + Hundredths(zn));
    const double vlastni = FromHundredths(Hundredths(st.isNull(1) ? 0.0 : st.real(1)) + Hundredths(vlastniZn));
    database.exec(SqlBuilder::update(table, {u"Uhrazeno"_s, u"UhrazVlastni"_s}, {uhrazeno, vlastni}, key));
}

namespace {

// The records that pay a receivable or payable, with their dates; journal
// lines only where they are payments.
const QString kPayingTables[] = {u"CPOKL.DB"_s,    u"CPOKLSD.DB"_s,    u"CBANKAP.DB"_s,
                                 u"CINTDOKL.DB"_s, u"CINTDOKLSD.DB"_s, u"CDENIK.DB"_s};

// Gathers the earliest and latest of the dates it is given, in whatever order they come. After 5
// May, 2 May and 9 May it holds 2 May and 9 May. Invalid dates are passed over, so if both members
// are still invalid at the end there was no payment.
struct TPaymentSpan {
    QDate First, Last;
    void Widen(const QDate& d)
    {
        if (!d.isValid())
            return;
        if (!First.isValid() || d < First)
            First = d;
        if (!Last.isValid() || d > Last)
            Last = d;
    }
};

}  // namespace

// Works the dates out anew from all paying tables instead of adjusting the stored ones, since
// removing a payment may uncover an earlier or later one. It must run after the paying record is
// written or deleted, because it sees only what the tables hold. An aggregate without grouping
// gives a row even when nothing matches, hence the tests for null.
void TdmC::RefreshPZPaymentDates(const QString& doklSRada, const QString& doklSCislo)
{
    db::Database& database = SharedDb();
    TPaymentSpan span;
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo});
    for (const QString& table : kPayingTables) {
        SqlBuilder q;
        q.raw(u"select min("_s).ident(u"KdyUcPripad"_s).raw(u"), max("_s).ident(u"KdyUcPripad"_s).raw(u") from "_s);
        q.ident(database.requireTable(table)).raw(u" where "_s).append(key);
        if (table == u"CDENIK.DB"_s)
            q.raw(u" and "_s).ident(u"Uhrada"_s).raw(u" = "_s).value(true);
        db::Statement st = database.prepare(q);
        if (st.next()) {
            if (!st.isNull(0))
                span.Widen(st.date(0));
            if (!st.isNull(1))
                span.Widen(st.date(1));
        }
    }
    StorePZPaymentState(doklSRada, doklSCislo, span.First, span.Last);
}

void TdmC::RefreshPZPaymentDates(const QStringList& docs)
{
    // The paying records are not indexed by the document they pay: each
    // table is read once for all the documents of a series, with the
    // numbers bound in groups, instead of once per document. Each group is
    // a scan of every paying table, so the groups are large (a statement
    // of 10,000 items pays some thousands of documents: one scan each);
    // the bound numbers stay well under either engine's limit of a
    // statement's parameters.
    constexpr int kGroup = 4000;
    QMap<QString, QStringList> numbersOf;  // series -> numbers
    QSet<QString> seen;
    for (const QString& doc : docs)
        if (!seen.contains(doc)) {
            // The series is the part before the first tab and the number all that follows. A
            // document paid by several records is noted several times but goes into the groups
            // once.
            seen.insert(doc);
            numbersOf[doc.section(u'\t', 0, 0)] << doc.section(u'\t', 1);
        }
    // The groups: a series and up to kGroup of its numbers, made once for
    // the paying tables' reads and the documents' own.
    struct TGroup {
        QString Rada;
        QVariantList Numbers;
    };
    std::vector<TGroup> groups;
    for (auto it = numbersOf.cbegin(); it != numbersOf.cend(); ++it) {
        const QStringList& numbers = it.value();
        // Cuts the numbers of one series into runs of at most kGroup: 9,000 numbers make groups of
        // 4,000, 4,000 and 1,000.
        for (qsizetype from = 0; from < numbers.size(); from += kGroup) {
            TGroup& g = groups.emplace_back(TGroup{it.key(), {}});
            for (qsizetype i = from; i < std::min(numbers.size(), from + kGroup); ++i)
                g.Numbers << numbers[i];
        }
    }
    db::Database& database = SharedDb();
    QHash<QString, TPaymentSpan> spans;  // series \t number -> dates
    for (const QString& table : kPayingTables) {
        for (const TGroup& g : groups) {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"DoklSCislo"_s).raw(u", min("_s).ident(u"KdyUcPripad"_s);
            q.raw(u"), max("_s).ident(u"KdyUcPripad"_s).raw(u") from "_s).ident(database.requireTable(table));
            q.raw(u" where "_s).append(SqlBuilder::equals({u"DoklSRada"_s}, {g.Rada}));
            q.raw(u" and "_s).ident(u"DoklSCislo"_s).raw(u" in ("_s).valueList(g.Numbers).raw(u")"_s);
            if (table == u"CDENIK.DB"_s)
                q.raw(u" and "_s).ident(u"Uhrada"_s).raw(u" = "_s).value(true);
            q.raw(u" group by "_s).ident(u"DoklSCislo"_s);
            db::Statement st = database.prepare(q);
            while (st.next()) {
                // Grouping returns rows only for numbers that have payments in this table, and the
                // same entry is widened table after table. A document with no payment at all gets
                // no entry; the write below then reads an empty span for it and stores null dates.
                TPaymentSpan& span = spans[g.Rada + u'\t' + st.text(0)];
                if (!st.isNull(1))
                    span.Widen(st.date(1));
                if (!st.isNull(2))
                    span.Widen(st.date(2));
            }
        }
    }
    // The documents' rows are read in the same groups and their dates and
    // states written by one prepared update each, sent without waiting for
    // its answer (a failure fails the unit at its next statement or its
    // commit), as StorePZPaymentState writes them one by one.
    const QString pzTable = database.requireTable(u"CPZ.DB"_s);
    const QStringList stateFields{u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s, u"StavUhrad"_s};
    // Only the text of the update is taken from the builder; its values come later with bindAll.
    // Their order there must follow the text: the three stateFields as listed, then the series and
    // number of the key.
    db::Statement store = database.prepare(
        SqlBuilder::update(pzTable, stateFields, QVariantList(stateFields.size()),
                           SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {QString(), QString()}))
            .sql());
    for (const TGroup& g : groups) {
        SqlBuilder read;
        read.raw(u"select "_s)
            .identList({u"DoklSCislo"_s, u"TypDokladu"_s, u"UhrazenoVse"_s, u"Celkem"_s, u"Uhrazeno"_s, u"Zalohy"_s,
                        u"UhrazenoDrive"_s});
        read.raw(u" from "_s).ident(pzTable).raw(u" where "_s);
        read.append(SqlBuilder::equals({u"DoklSRada"_s}, {g.Rada}));
        read.raw(u" and "_s).ident(u"DoklSCislo"_s).raw(u" in ("_s).valueList(g.Numbers).raw(u")"_s);
        struct TState {
            QString Cislo, Stav;
        };
        // The states are collected first and the reading statement ends with its block, so the
        // updates of the same table are not queued while it is still being read.
        std::vector<TState> states;
        {
            db::Statement st = database.prepare(read);
            while (st.next()) {
                const auto real = [&st](int i) { return st.isNull(i) ? 0.0 : st.real(i); };
                // Settled is the sum of Uhrazeno, Zalohy and UhrazenoDrive, and the rest is Celkem
                // less that. The column numbers are one higher than in StorePZPaymentState,
                // because DoklSCislo is read first here; the two must keep giving the same state.
                const double vyrovnano = real(4) + real(5) + real(6);
                states.push_back(
                    {st.text(0), PaymentStateCode(st.text(1), st.boolean(2), real(3) - vyrovnano, vyrovnano)});
            }
        }
        for (const TState& state : states) {
            const TPaymentSpan span = spans.value(g.Rada + u'\t' + state.Cislo);
            store.bindAll({span.First.isValid() ? QVariant(span.First) : QVariant(),
                           span.Last.isValid() ? QVariant(span.Last) : QVariant(), state.Stav, g.Rada, state.Cislo});
            store.queue();
        }
    }
}

// The state is computed from the amounts stored in the row, so those must have been moved already:
// the save moves them before its record is written and comes here afterwards. A document that is
// not found is left out without an error.
void TdmC::StorePZPaymentState(const QString& doklSRada, const QString& doklSCislo, const QDate& first,
                               const QDate& last)
{
    db::Database& database = SharedDb();
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo});
    SqlBuilder read;
    read.raw(u"select "_s)
        .identList({u"TypDokladu"_s, u"UhrazenoVse"_s, u"Celkem"_s, u"Uhrazeno"_s, u"Zalohy"_s, u"UhrazenoDrive"_s});
    read.raw(u" from "_s).ident(database.requireTable(u"CPZ.DB"_s)).raw(u" where "_s).append(key);
    db::Statement st = database.prepare(read);
    if (!st.next())
        return;
    const auto real = [&st](int i) { return st.isNull(i) ? 0.0 : st.real(i); };
    // With Celkem 1000, Uhrazeno 300, Zalohy 200 and a null UhrazenoDrive, 500 is settled and 500
    // remains. PaymentStateCode gets both figures.
    const double vyrovnano = real(3) + real(4) + real(5);
    const QString stav = PaymentStateCode(st.text(0), st.boolean(1), real(2) - vyrovnano, vyrovnano);
    // An invalid date is written as null, so a document whose last payment has gone loses its
    // earlier dates too.
    database.exec(SqlBuilder::update(
        database.requireTable(u"CPZ.DB"_s), {u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s, u"StavUhrad"_s},
        {first.isValid() ? QVariant(first) : QVariant(), last.isValid() ? QVariant(last) : QVariant(), stav}, key));
}

// Adds a document to its series' totals with sign 1 and takes it off with -1. For the amount 500
// and direction V, an ordinary kind adds 500 to Vydej, while the opening balance kind adds -500 to
// PS, which holds both directions in one signed figure. A direction other than P or V moves
// nothing unless the kind is that of the opening balance.
void TdmC::AddPokladnaToSeriesTotals(const QString& rada, const QString& druh, const QString& smer, double castka,
                                     int sign)
{
    if (rada.isEmpty() || RoundEx(-2, castka) == 0.0)
        return;
    QString field;
    double amount = sign * castka;
    if (!druh.isEmpty() && druh == JournalSettings().DruhPS) {
        field = u"PS"_s;
        if (smer == u"V"_s)
            amount = -amount;
    } else if (smer == u"P"_s) {
        field = u"Prijem"_s;
    } else if (smer == u"V"_s) {
        field = u"Vydej"_s;
    } else {
        return;
    }
    AddToSeriesField(rada, field, amount);
}

// The total is read, raised in whole hundredths and written back. The read does not go through
// taDoklRady, so an open table of series shows the new figure only after a refresh. A series
// without a row reads as null and the update then changes nothing.
void TdmC::AddToSeriesField(const QString& rada, const QString& field, double amount)
{
    if (rada.isEmpty() || Hundredths(amount) == 0)
        return;
    db::Database& database = SharedDb();
    const QString table = database.requireTable(u"LDOKLADY.DB"_s);
    const SqlBuilder key = SqlBuilder::equals({u"Rada"_s}, {rada});
    SqlBuilder read;
    read.raw(u"select "_s).ident(field).raw(u" from "_s).ident(table).raw(u" where "_s).append(key);
    const QVariant current = database.scalar(read);
    const double total = FromHundredths(Hundredths(current.isNull() ? 0.0 : current.toDouble()) + Hundredths(amount));
    database.exec(SqlBuilder::update(table, {field}, {total}, key));
}

// Item rows and their journal lines move together, so that a later posting or removal still finds
// the lines by the item's designation and Klic.
void TdmC::MoveItemsToDesignation(const QString& itemsTable, const QString& oldRada, const QString& oldCislo,
                                  const QString& rada, const QString& cislo, const QString& doklad)
{
    db::Database& database = SharedDb();
    const SqlBuilder key = SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {oldRada, oldCislo});
    database.exec(
        SqlBuilder::update(database.requireTable(itemsTable), {u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo}, key));
    // Lines with Klic 0 belong to the header and are left out: the header's own posting, which
    // follows in the same save, takes care of them with the help of the old designation from the
    // snapshot.
    SqlBuilder lines = SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {oldRada, oldCislo});
    lines.raw(u" and "_s).ident(u"Klic"_s).raw(u" <> "_s).value(0);
    database.exec(SqlBuilder::update(database.requireTable(u"CDENIK.DB"_s),
                                     {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {rada, cislo, doklad}, lines));
}

void TdmC::LockHeaderForItem(TDataSet& header, bool& lockedByItem)
{
    // A header that is already being edited is left as it is and the flag is not raised.
    // Cancelling the item therefore does not cancel an edit that the user had begun on the header.
    if (header.State() != TDataSetState::dsBrowse)
        return;
    const QString text =
        u"Nelze uzamknout hlavičku dokladu. Záznam je blokován uživatelem %1. Položky můžete "
        "editovat až bude doklad uvolněn."_s;
    try {
        // Only a lock conflict is turned into the refusal that names the holder; any other engine
        // error goes on unchanged. The flag below is raised only after Edit has succeeded, so a
        // failed try leaves nothing to release.
        header.Edit();
    } catch (const db::EngineError& e) {
        QString user;
        if (!e.isLockConflict(&user))
            throw;
        Refuse(kRefusalHeaderLocked, text.arg(user));
    }
    lockedByItem = true;
}

// Takes the locks of a document's items before they are deleted together, and refuses the delete
// when another station holds one. Without record locks there is nothing to ask.
void TdmC::RefuseItemsLockedElsewhere(TFTable& header, const QString& itemsTable, const QString& rada,
                                      const QString& cislo)
{
    db::RecordLocks* locks = header.RecordLocks();
    if (!locks)
        return;
    db::Database& database = SharedDb();
    const QString table = database.requireTable(itemsTable);
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(table).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo}));
    QStringList keys;
    {
        db::Statement st = database.prepare(q);
        // The key an item's edit locks: its primary key joined by tabs.
        while (st.next()) {
            // A lock this session already holds is not taken again and, above all, stays out of
            // the list released below. Otherwise the end of the delete would drop a lock that
            // belongs to an item's own edit.
            const QString key = rada + u'\t' + cislo + u'\t' + QString::number(st.int64(0));
            if (!locks->holds(table, key))
                keys << key;
        }
    }
    if (keys.isEmpty())
        return;
    db::LockInfo holder;
    if (!locks->tryAcquireAll(table, keys, &holder))
        dataset::TRefusal(kRefusalItemsLocked,
                          u"Chyba při mazání položek (%1). \rOtevřte záložku Položky a zrušte nejprve všechny položky "
                          "dokladu."_s.arg(dataset::TRefusal::RecordLocked(holder.user, holder.station).Message()))
            .Raise();
    // Held until the delete is committed or undone, as the items' own
    // edits would hold them.
    const auto release = [locks, table, keys] {
        try {
            locks->release(table, keys);
        } catch (const std::exception&) {
            // A lock left behind ends with the session.
        }
    };
    // Inside a save the locks go with its outcome, whichever it is, so both endings are
    // registered. Without a unit there is no later moment to wait for and they are released at
    // once.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current()) {
        unit->AfterCommit(release);
        unit->OnRollback(release);
    } else {
        release();
    }
}

// Leans on OldPokladnaValues: empty for a new record, so that only the new amount is added; filled
// for an edit or a delete. A receipt of 500 changed to 700 moves Prijem by -500 and then +700.
// Since the old series, kind and direction come from the snapshot too, a change of any of them
// moves the amount between totals.
bool TdmC::UpdatePokladnaDependentTotals(bool deleting)
{
    TDataSet& ds = taPokladna;
    const QString caption = ledger::dmL->CashCaption();
    if (!UpdatePaidDocument(ds, OldPokladnaValues, deleting, caption))
        return true;
    // The series totals: the old document off, the stored one on.
    if (!OldPokladnaValues.isEmpty())
        AddPokladnaToSeriesTotals(OldOf(ds, OldPokladnaValues, u"DoklRada"_s).toString(),
                                  OldOf(ds, OldPokladnaValues, u"Druh"_s).toString(),
                                  OldOf(ds, OldPokladnaValues, u"SmerPlatby"_s).toString(),
                                  OldOf(ds, OldPokladnaValues, u"Castka"_s).toDouble(), -1);
    if (!deleting)
        AddPokladnaToSeriesTotals(ds.FieldByName(u"DoklRada"_s)->AsString(), ds.FieldByName(u"Druh"_s)->AsString(),
                                  ds.FieldByName(u"SmerPlatby"_s)->AsString(), ds.FieldByName(u"Castka"_s)->AsFloat(),
                                  1);
    // The table of series is read again only after the commit, when the new totals are final, and
    // only while it is in browse, so that an edit going on there is not disturbed.
    if (ledger::dmL->taDoklRady.Active())
        if (dataset::TSaveUnit* unit = ds.SaveUnit())
            unit->AfterCommit([] {
                if (ledger::dmL && ledger::dmL->taDoklRady.State() == TDataSetState::dsBrowse)
                    ledger::dmL->taDoklRady.Refresh();
            });
    return true;
}

// Items move only the paid documents. The series totals follow from the header's amount, which
// changes when RecalcPokladnaFromItems saves the new sums.
bool TdmC::UpdatePokladnaSDDependentTotals(bool deleting)
{
    return UpdatePaidDocument(taPokladnaSD, OldPokladnaSDValues, deleting, kCashItemsCaption);
}

// --- posting ------------------------------------------------------------------------------------

bool TdmC::PostPaymentRecord(TDataSet& ds, const QVariantList& old, const QString& agenda, const QString& caption,
                             const QString& doklad, bool batchMode, int klic, bool internalHeader)
{
    // Brings the journal into line with the record. Under ZpusobUctovani A its lines are written
    // anew; under any other value the lines left from an earlier A are removed. Lines are told
    // apart by klic: 0 for a header, the item's key otherwise. False means that no company is open
    // or that a batch posting failed; in a save a failure leaves as a refusal.
    if (!IsFirmaOpen())
        return false;
    ledger::TdmL& l = *ledger::dmL;
    // A save's own document may be stored unposted when its writing fails
    // and the user says so.
    std::optional<TStoreUnpostedOffer> offer;
    if (!batchMode)
        offer.emplace(*this);
    const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
    const auto real = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
    const QString uctovano = text(u"Uctovano"_s);
    const bool inserting = ds.State() == TDataSetState::dsInsert;
    // A failure in a save refuses it with the reason; a batch caller decides itself.
    const auto refused = [&] {
        if (!batchMode)
            Refuse(kRefusalPostingFailed, kPostingFailed);
        MsgBoxError(caption, kPostingFailed);
        return false;
    };
    if (text(u"ZpusobUctovani"_s) == u"A"_s) {
        // R stands for lines posted by hand, which are replaced only with consent; a No keeps them
        // and lets the save go on. M leaves at once, with neither the journal nor Uctovano
        // touched.
        if (uctovano == u"R"_s && !HandPostingDecision(ds, batchMode, kDecisionRePost, kRePost, caption))
            return true;
        if (uctovano == u"M"_s)
            return true;
        TJournalPosting p;
        p.OldDoklRada = p.DoklRada = text(u"DoklRada"_s);
        p.OldDoklCislo = p.DoklCislo = text(u"DoklCislo"_s);
        p.OldKlic = p.Klic = klic;
        p.KeyIsNew = inserting && klic != 0 && m_postingNewKey;
        // After a renumbering the existing lines still stand under the old designation, so the
        // posting is told both. A batch posting works on records as stored, where the old and the
        // new are the same.
        if (!batchMode && !inserting && !old.isEmpty() &&
            (OldOf(ds, old, u"DoklRada"_s).toString() != p.DoklRada ||
             OldOf(ds, old, u"DoklCislo"_s).toString() != p.DoklCislo)) {
            p.OldDoklRada = OldOf(ds, old, u"DoklRada"_s).toString();
            p.OldDoklCislo = OldOf(ds, old, u"DoklCislo"_s).toString();
            if (klic != 0)
                p.OldKlic = OldOf(ds, old, u"Klic"_s).toInt();
        }
        p.KdyUcPripad = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
        p.Agenda = agenda;
        p.Doklad = doklad;
        // Fields copied under their own names; each record posted through here, whether header or
        // item, must have all of them.
        for (const auto& [target, name] :
             std::initializer_list<std::pair<QString*, QString>>{{&p.DokladS, u"DokladS"_s},
                                                                 {&p.TypDokladuS, u"TypDokladuS"_s},
                                                                 {&p.DoklSRada, u"DoklSRada"_s},
                                                                 {&p.DoklSCislo, u"DoklSCislo"_s},
                                                                 {&p.VarSym, u"VarSym"_s},
                                                                 {&p.Text, u"Text"_s},
                                                                 {&p.Druh, u"Druh"_s},
                                                                 {&p.SmerPlatby, u"SmerPlatby"_s},
                                                                 {&p.Firma, u"Firma"_s},
                                                                 {&p.Stredisko, u"Stredisko"_s},
                                                                 {&p.Vykon, u"Vykon"_s},
                                                                 {&p.Zakazka, u"Zakazka"_s},
                                                                 {&p.Poznamka, u"Poznamka"_s}})
            *target = text(name);
        if (l.IsDoubleEntry())
            p.ParZnak = text(u"ParZnak"_s);
        p.BatchMode = batchMode;
        // The payment dates count only journal lines marked Uhrada. Lines written here are not,
        // because the paying record is already counted from its own table.
        p.Uhrada = false;
        const double vlastni = real(u"CastkaVlastni"_s);
        const bool zpracovat = ds.FieldByName(u"ZpracovatDPH"_s)->AsBoolean();
        const QDate datumDPH = ds.FieldByName(u"DatumDPH"_s)->AsDate();
        const QString typDPH = text(u"TypDPH"_s);
        const QString smer = text(u"SmerPlatby"_s);
        const double dphz = RoundEx(-2, real(u"DPHz"_s));
        const double dphs = RoundEx(-2, real(u"DPHs"_s));
        // An internal document's header posts in one call whatever it holds.
        const bool advance = !internalHeader && ds.FieldByName(u"ZalohaUct"_s)->AsBoolean() && zpracovat &&
                             datumDPH.isValid() && datumDPH >= QDate(2004, 5, 1);
        // Filler2 is looked for first because not every record posted here need have it. Only
        // payments out (V) with processed VAT can qualify.
        const bool selfAssessed = !internalHeader && zpracovat && smer == u"V"_s && ds.FindField(u"Filler2"_s) &&
                                  ds.FieldByName(u"Filler2"_s)->AsBoolean();
        TPostResult result = TPostResult::Written;
        if (l.IsDoubleEntry() && (advance || selfAssessed)) {
            // Up to three lines that count only together.
            db::Database& database = SharedDb();
            // A transaction is opened only when none is running. Inside a save the savepoint alone
            // holds the lines together, so they can be undone without undoing the rest of the
            // save.
            std::optional<db::Transaction> tx;
            if (database.transactionDepth() == 0)
                tx.emplace(database);
            db::Savepoint all(database);
            const auto vatAccount = [&l, &typDPH](const QString& field) {
                return l.taSDph.Lookup(u"TypDPH"_s, typDPH, field).toString();
            };
            // The common part of all the lines carries no VAT: here each VAT amount gets a line of
            // its own, and leaving it in would post it twice.
            TJournalPosting base = p;
            base.WithVatLines = false;
            base.TypDPH.clear();
            base.DPHz = base.DPHs = 0.0;
            if (advance)
                base.Doklad = p.DoklRada + p.DoklCislo;
            const auto line = [&](int poradi, double celkem, const QString& md, const QString& dal) {
                if (result != TPostResult::Written)
                    return;
                TJournalPosting x = base;
                x.Poradi = poradi;
                x.DeleteAllLines = poradi == 0;
                x.Celkem = celkem;
                x.UcetMD = md;
                x.UcetD = dal;
                if (poradi != 0) {
                    x.OldDoklRada = x.DoklRada;
                    x.OldDoklCislo = x.DoklCislo;
                    x.OldKlic = x.Klic;
                }
                result = PostDocumentToJournal(x);
            };
            line(0, vlastni, text(u"UcetMD"_s), text(u"UcetD"_s));
            const bool receipt = smer == u"P"_s;
            for (const auto& [poradi, vat, rate] : {std::tuple{1, dphz, u"z"_s}, std::tuple{2, dphs, u"s"_s}}) {
                if (vat == 0.0)
                    continue;
                if (advance)
                    line(poradi, vat, receipt ? AdvanceVatAccountReceived() : vatAccount(u"UcetDPH"_s + rate),
                         receipt ? vatAccount(u"UcetDPH"_s + rate) : AdvanceVatAccountGiven());
                else
                    line(poradi, vat, vatAccount(u"UcetProtiDPH"_s + rate), vatAccount(u"UcetDPH"_s + rate));
            }
            if (result == TPostResult::Written) {
                all.release();
                if (tx)
                    tx->commit();
            } else {
                all.rollback();
            }
        } else if (l.IsDoubleEntry()) {
            p.Celkem = vlastni;
            p.UcetMD = text(u"UcetMD"_s);
            p.UcetD = text(u"UcetD"_s);
            // The header of a composed internal document has ZpracovatDPH switched off by
            // SumItemsIntoHeaderFields, so its VAT lines are asked for on the strength of the
            // summed amounts instead.
            p.WithVatLines = zpracovat || (internalHeader && ds.FieldByName(u"SlozenyDokl"_s)->AsBoolean() &&
                                           (dphz != 0.0 || dphs != 0.0));
            p.TypDPH = typDPH;
            p.DPHz = dphz;
            p.DPHs = dphs;
            result = PostDocumentToJournal(p);
        } else {
            // Single entry has one line per record, with a column in place of the two accounts and
            // the VAT of both rates added together.
            p.Sloupec = text(u"Sloupec"_s);
            p.Celkem = vlastni;
            p.DPH = l.VatTypeAmountOrZero(typDPH, dphz + dphs);
            result = PostSingleLineToJournal(p);
        }
        if (result == TPostResult::Refused)
            return refused();
        if (result == TPostResult::Unposted) {
            // Stored without its lines: an edited document's earlier lines
            // go too (their removal failing refuses the save).
            offer.reset();
            if (!inserting && !old.isEmpty() && OldOf(ds, old, u"Uctovano"_s).toString() != u"N"_s &&
                UnpostDocumentFromJournal(p.OldDoklRada, p.OldDoklCislo, p.OldKlic, true, 0) != TPostResult::Written)
                return refused();
        }
        // Stored without its lines, the record stays unposted.
        if (Editing(ds))
            ds.FieldByName(u"Uctovano"_s)->SetValue(result == TPostResult::Written ? u"A"_s : u"N"_s);
        return true;
    }
    // Only a record that was under automatic posting before this save can have lines to take away.
    // A new record has no snapshot and a batch posting passes none, so both end here.
    if (old.isEmpty() || OldOf(ds, old, u"ZpusobUctovani"_s).toString() != u"A"_s)
        return true;
    if (uctovano == u"R"_s && !HandPostingDecision(ds, batchMode, kDecisionUnpost, kUnpost, caption))
        return true;
    offer.reset();
    // The old designation and key are used, because the lines were written under them even if the
    // record has been renumbered in this same edit.
    const TPostResult result =
        UnpostDocumentFromJournal(OldOf(ds, old, u"DoklRada"_s).toString(), OldOf(ds, old, u"DoklCislo"_s).toString(),
                                  klic == 0 ? 0 : OldOf(ds, old, u"Klic"_s).toInt(), true, 0);
    if (result == TPostResult::Refused)
        return refused();
    if (Editing(ds))
        ds.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
    return true;
}

bool TdmC::HandPostingDecision(TDataSet& ds, bool batchMode, const QString& decision, const QString& question,
                               const QString& caption)
{
    // Outside a save, or in a batch, the user is asked directly. Inside a save no box is opened
    // while the unit holds its writes: an answer already recorded with the record is used, and
    // without one the question leaves as a refusal that carries the choice.
    if (batchMode || !dataset::TSaveUnit::Current())
        return MsgBoxWarning(caption, question, MB_YESNO) == IDYES;
    if (const std::optional<bool> yes = ds.Decision(decision))
        return *yes;
    dataset::TRefusal::Choose(decision, question, caption).Raise();
}

bool TdmC::PostPokladnaToJournal(bool batchMode)
{
    TDataSet& ds = taPokladna;
    // The 0 at the end marks the lines as the header's own, apart from those of its items. A batch
    // passes no snapshot, so it posts under the designation the record has now.
    return PostPaymentRecord(ds, batchMode ? QVariantList() : OldPokladnaValues, u"P"_s,
                             ledger::dmL ? ledger::dmL->CashCaption() : QString(),
                             ds.FieldByName(u"Doklad"_s)->AsString(), batchMode, 0);
}

bool TdmC::PostPokladnaSDToJournal(bool batchMode)
{
    TDataSet& ds = taPokladnaSD;
    // Item lines carry the header's full document number when a header is at hand; otherwise it is
    // put together from the item's series and number.
    const QString doklad = taPokladna.Active() && !taPokladna.IsEmpty()
                               ? taPokladna.FieldByName(u"Doklad"_s)->AsString()
                               : ds.FieldByName(u"DoklRada"_s)->AsString() + ds.FieldByName(u"DoklCislo"_s)->AsString();
    return PostPaymentRecord(ds, batchMode ? QVariantList() : OldPokladnaSDValues, u"P"_s, kCashItemsCaption, doklad,
                             batchMode, ds.FieldByName(u"Klic"_s)->AsInteger());
}

// --- the header from its items ----------------------------------------------------------------------

void TdmC::SumItemsIntoHeaderFields(TDataSet& h, const QString& itemsTable)
{
    // Adds up the items as stored in the table, so it must run after the item's row is written or
    // deleted. Amounts are added in whole hundredths: 100.10 and 50.05 make 10010 + 5005 = 15015,
    // that is 150.15. With no items the count and the sums are zero and SlozenyDokl is false.
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Castka"_s, u"CastkaVlastni"_s, u"ZpracovatDPH"_s, u"DatumDPH"_s, u"TypDPH"_s, u"ZaklDPHz"_s,
                    u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s});
    q.raw(u" from "_s).ident(database.requireTable(itemsTable)).raw(u" where "_s);
    // The items are sought under the designation they are stored with, which can differ from
    // DoklRada and DoklCislo while the header is being edited.
    q.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {ItemsRadaOf(h), ItemsCisloOf(h)}));
    // The order matters for more than tidiness: the VAT date and type are taken from the last
    // suitable item, so with a fixed order by Klic the same items give the same header.
    q.raw(u" order by "_s).ident(u"Klic"_s);
    db::Statement st = database.prepare(q);
    int count = 0;
    std::int64_t castka = 0, vlastni = 0;
    std::int64_t vat[5] = {0, 0, 0, 0, 0};
    QDate datumDPH;
    QString typDPH;
    while (st.next()) {
        ++count;
        castka += Hundredths(st.isNull(0) ? 0.0 : st.real(0));
        vlastni += Hundredths(st.isNull(1) ? 0.0 : st.real(1));
        // Only items with processed VAT and a VAT date; the last one gives the date and type.
        if (st.boolean(2) && !st.isNull(3) && st.date(3).isValid()) {
            datumDPH = st.date(3);
            typDPH = st.text(4);
            for (int i = 0; i < 5; ++i)
                vat[i] += Hundredths(st.isNull(5 + i) ? 0.0 : st.real(5 + i));
        }
    }
    const auto set = [&h](const QString& name, const QVariant& v) { h.FieldByName(name)->SetValueQuietly(v); };
    set(u"SlozenyDokl"_s, count > 0);
    set(u"PocetPolozek"_s, count);
    // The items' own amounts, each converted at its own rate: what their
    // journal lines carry, and what the maintenance adds up. The last item
    // gone, the header holds nothing of them: no amount and no VAT.
    set(u"Castka"_s, FromHundredths(castka));
    set(u"CastkaVlastni"_s, FromHundredths(vlastni));
    set(u"DatumDPH"_s, datumDPH.isValid() ? QVariant(datumDPH) : QVariant());
    set(u"TypDPH"_s, typDPH.isEmpty() ? QVariant() : QVariant(typDPH));
    // The names must stay in the order of columns 5 to 9 of the query above, since the sums are
    // matched to them by position alone.
    const char* names[] = {"ZaklDPHz", "DPHz", "ZaklDPHs", "DPHs", "BezDane"};
    for (int i = 0; i < 5; ++i)
        set(QString::fromLatin1(names[i]), datumDPH.isValid() ? QVariant(FromHundredths(vat[i])) : QVariant(0.0));
    set(u"ZpracovatDPH"_s, false);
}

// Stores the sums through the header's ordinary save, so its rules move the series totals and the
// journal as well. In an item's save the header is already in edit, locked when the item was
// opened; only a header in browse is put into edit here.
void TdmC::RecalcPokladnaFromItems()
{
    if (!IsFirmaOpen() || !taPokladna.Active() || taPokladna.IsEmpty())
        return;
    TDataSet& h = taPokladna;
    if (h.State() == TDataSetState::dsBrowse)
        h.Edit();
    SumItemsIntoHeaderFields(h, u"CPOKLSD.DB"_s);
    data::PostWithoutConfirmation(taPokladna);
}

// --- balances --------------------------------------------------------------------------------------

double TdmC::CashBalanceToDate(const QString& doklRada, const QDate& date)
{
    // Receipts are added and payments subtracted, the day itself included. Receipts of 1000.50 and
    // payments of 200.25 give 100050 - 20025 = 80025, so 800.25. A sum over no rows is null and
    // counts as zero.
    db::Database& database = SharedDb();
    std::int64_t balance = 0;
    for (const auto& [smer, sign] : {std::pair{u"P"_s, 1}, std::pair{u"V"_s, -1}}) {
        SqlBuilder q;
        q.raw(u"select sum("_s).ident(u"Castka"_s).raw(u") from "_s).ident(database.requireTable(u"CPOKL.DB"_s));
        q.raw(u" where "_s).append(SqlBuilder::equals({u"DoklRada"_s, u"SmerPlatby"_s}, {doklRada, smer}));
        q.raw(u" and "_s).ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(date);
        balance += sign * Hundredths(database.scalar(q).toDouble());
    }
    return FromHundredths(balance);
}

double TdmC::BankBalanceToDate(const QString& doklRada, bool fromItems, const QDate& date)
{
    db::Database& database = SharedDb();
    std::int64_t balance = 0;
    // The two ways differ in their date as well as their table: items count by the KdyUcPripad of
    // each movement, statements by the KdyVystaveno of the whole statement. A movement dated
    // before its statement can thus be in one balance and not yet in the other.
    if (fromItems) {
        for (const auto& [smer, sign] : {std::pair{u"P"_s, 1}, std::pair{u"V"_s, -1}}) {
            SqlBuilder q;
            q.raw(u"select sum("_s).ident(u"Castka"_s).raw(u") from "_s);
            q.ident(database.requireTable(u"CBANKAP.DB"_s)).raw(u" where "_s);
            q.append(SqlBuilder::equals({u"DoklRada"_s, u"SmerPlatby"_s}, {doklRada, smer}));
            q.raw(u" and "_s).ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(date);
            balance += sign * Hundredths(database.scalar(q).toDouble());
        }
    } else {
        SqlBuilder q;
        q.raw(u"select sum("_s).ident(u"CelkemKredit"_s).raw(u"), sum("_s).ident(u"CelkemDebet"_s).raw(u") from "_s);
        q.ident(database.requireTable(u"CBANKA.DB"_s)).raw(u" where "_s);
        q.append(SqlBuilder::equals({u"DoklRada"_s}, {doklRada}));
        q.raw(u" and "_s).ident(u"KdyVystaveno"_s).raw(u" <= "_s).value(date);
        db::Statement st = database.prepare(q);
        if (st.next())
            balance = Hundredths(st.isNull(0) ? 0.0 : st.real(0)) - Hundredths(st.isNull(1) ? 0.0 : st.real(1));
    }
    return FromHundredths(balance);
}

// --- the delete of a header with its items -------------------------------------------------------

void TdmC::DeletePokladnaItems(TDataSet& header)
{
    // Does by hand what an item's own delete would do: removes its journal lines, takes its
    // amounts off the paid document, then deletes the row. The header's save unit must be running,
    // so that a refusal at any item brings back the earlier ones.
    db::Database& database = SharedDb();
    const QString rada = header.FieldByName(u"DoklRada"_s)->AsString();
    const QString cislo = header.FieldByName(u"DoklCislo"_s)->AsString();
    // Every item goes through its table in the header's unit, its rules
    // (paid documents, journal lines) with it; the item rules do not
    // recompute the header that is going away.
    TFTable items(&database);
    items.SetTableName(u"CPOKLSD.DB"_s);
    // CalcPaidAmounts writes into these fields, so this separate table needs them just as
    // taPokladnaSD does. The currency is looked up once, since all items share the header's
    // series.
    items.AddCalcField(u"CaCastkaZn"_s, dataset::TFieldType::ftFloat);
    items.AddCalcField(u"CaCastkaVlastniZn"_s, dataset::TFieldType::ftFloat);
    const QString mena = CashCurrency(header);
    data::Rules(items).On(data::TRecordEvent::CalcFields, [this, mena](TDataSet& ds) { CalcPaidAmounts(ds, mena); });
    items.Open();
    // The range fixes the first two parts of the item key, the series and number, and leaves Klic
    // free, which selects all items of the document.
    items.SetRange({rada, cislo}, {rada, cislo});
    items.First();
    while (!items.Eof()) {
        const QString uctovano = items.FieldByName(u"Uctovano"_s)->AsString();
        const int klic = items.FieldByName(u"Klic"_s)->AsInteger();
        if ((uctovano == u"A"_s || uctovano == u"R"_s) &&
            UnpostDocumentFromJournal(rada, cislo, klic, true, 0) == TPostResult::Refused)
            Refuse(kRefusalPostingFailed, kPostingFailed);
        const QString paidRada = items.FieldByName(u"DoklSRada"_s)->AsString();
        const QString paidCislo = items.FieldByName(u"DoklSCislo"_s)->AsString();
        if (!paidCislo.isEmpty() && !SkipPaidDocuments()) {
            // Noted for the refresh of dates after the delete. The calculated amounts are read and
            // taken off with a minus while the row is still there.
            m_paidDocsToRefresh << paidRada + u'\t' + paidCislo;
            MovePaidAmounts(paidRada, paidCislo, -items.FieldByName(u"CaCastkaZn"_s)->AsFloat(),
                            -items.FieldByName(u"CaCastkaVlastniZn"_s)->AsFloat());
        }
        // The row goes by a statement and not through the table object, so the loop itself must
        // step on with Next.
        database.exec(
            SqlBuilder::remove(database.requireTable(u"CPOKLSD.DB"_s),
                               SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {rada, cislo, klic})));
        items.Next();
    }
}

// --- the rules ---------------------------------------------------------------------------------------

void TdmC::AttachFieldValidation(TDataSet& ds, const QStringList& fields, const QString& caption, TFieldCheck check,
                                 std::function<bool()> whileTrue)
{
    // A fixed caption is wrapped into a function, so that both forms share one implementation.
    AttachFieldValidation(ds, fields, std::function<QString()>([caption] { return caption; }), std::move(check),
                          std::move(whileTrue));
}

void TdmC::AttachFieldValidation(TDataSet& ds, const QStringList& fields, std::function<QString()> caption,
                                 TFieldCheck check, std::function<bool()> whileTrue)
{
    // An empty value passes, so a field can be cleared; whether it is required is for the check of
    // the whole record. Code that sets fields outside an edit is not checked, nor is anything
    // while whileTrue answers false. The caption is worked out only when there is something to
    // show, and Abort then refuses the value.
    const auto validate = [caption = std::move(caption), check = std::move(check),
                           whileTrue = std::move(whileTrue)](TField& fl) {
        if (!Editing(*fl.DataSet()) || fl.AsString().isEmpty() || (whileTrue && !whileTrue()))
            return;
        data::TCheckList errors;
        check(errors, &fl);
        if (!errors.IsEmpty()) {
            data::ShowDiscrepancyList(caption(), errors.Lines);
            dataset::Abort();
        }
    };
    for (const QString& name : fields)
        ds.FieldByName(name)->OnValidate = validate;
}

// Ties the cash tables to their rules. A header's save goes through the questions before the unit,
// then number, totals, items and journal before the row is written, then series and payment dates
// after it. An item's save ends by saving its header inside the same unit. The snapshots and
// m_paidDocsToRefresh carry the state from one step to the next.
void TdmC::AttachCashRules()
{
    taPokladna.AddCalcField(u"CaCastkaZn"_s, dataset::TFieldType::ftFloat);
    taPokladna.AddCalcField(u"CaCastkaVlastniZn"_s, dataset::TFieldType::ftFloat);
    taPokladna.AddCalcField(u"CaNazevDruhu"_s, dataset::TFieldType::ftString, 30)->SetReadOnly(true);
    taPokladnaSD.AddCalcField(u"CaMena"_s, dataset::TFieldType::ftString, 3);
    taPokladnaSD.AddCalcField(u"CaCastkaZn"_s, dataset::TFieldType::ftFloat);
    taPokladnaSD.AddCalcField(u"CaCastkaVlastniZn"_s, dataset::TFieldType::ftFloat);
    taPokladnaSD.AddCalcField(u"CaKdyVystaveno"_s, dataset::TFieldType::ftDate);
    LinkPokladnaItems();

    data::Rules(taPokladna).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        CalcPaidAmounts(ds, CashCurrency(ds));
        // The kind's name beside the kind in the window.
        const QString druh = ds.FieldByName(u"Druh"_s)->AsString();
        QVariant nazev;
        if (!druh.isEmpty() && ledger::dmL && ledger::dmL->taDruhy.Active())
            nazev = ledger::dmL->taDruhy.Lookup(u"Druh"_s, druh, u"Nazev"_s);
        ds.FieldByName(u"CaNazevDruhu"_s)->SetValue(nazev);
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        const QString mena = CashCurrency(ds);
        ds.FieldByName(u"CaMena"_s)->SetValue(mena);
        CalcPaidAmounts(ds, mena);
        // An item without a date of its own takes the header's, if a header is open; otherwise the
        // field stays null.
        QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
        if (!date.isValid() && taPokladna.Active() && !taPokladna.IsEmpty())
            date = taPokladna.FieldByName(u"KdyUcPripad"_s)->AsDate();
        ds.FieldByName(u"CaKdyVystaveno"_s)->SetValue(date.isValid() ? QVariant(date) : QVariant());
    });

    // Field rules: the shared paid-document cascade, the designation and
    // the rate and VAT date of a new date.
    data::Rules(taPokladna).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        AttachPaidFieldRules(TPaidMember::CashHeader, ds);
        // The VAT date gives the rates and the flag, a base its VAT.
        AttachVatFieldRules(ds, true);
        // Doklad is the field that leads: a value set into it is split into DoklRada and
        // DoklCislo. Code that gives the document a new number therefore sets Doklad alone.
        ds.FieldByName(u"Doklad"_s)->OnChange = [](TField& fl) {
            if (ledger::dmL)
                ledger::dmL->SplitDocumentNumberToFields(&fl, ledger::dmL->CashCaption(),
                                                         fl.DataSet()->FieldByName(u"DoklCislo"_s),
                                                         fl.DataSet()->FieldByName(u"DoklRada"_s));
        };
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        AttachPaidFieldRules(TPaidMember::CashItem, ds);
        // The VAT date gives the rates and the flag, a base its VAT.
        AttachVatFieldRules(ds, true);
        // One field's checks refuse the value it is given.
        AttachFieldValidation(
            ds, {u"VarSym"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"Sloupec"_s, u"SmerPlatby"_s, u"ZpusobUctovani"_s},
            ledger::dmL ? ledger::dmL->CashCaption() : QString(),
            [this](data::TCheckList& errors, TField* fl) { return CheckPokladnaSDErrors(errors, fl, true); });
    });

    // --- the header ---
    data::Rules(taPokladna).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        // A snapshot left from an earlier edit would make the new document's save take a foreign
        // amount off the series totals.
        OldPokladnaValues.clear();
        if (!IsFirmaOpen())
            return;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField* field = ds.Fields(i);
            // Only real, still empty fields get a default, so values already filled in, such as a
            // series taken from the master link, are kept.
            if (field->FieldKind() != dataset::TFieldKind::fkData || !field->IsNull())
                continue;
            const QVariant v = GetPokladnaDefaultValue(field);
            if (v.isValid())
                field->SetValue(v);
        }
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        if (!rada.isEmpty()) {
            ds.FieldByName(u"Doklad"_s)->SetValue(ledger::dmL->ProposeDocumentNumber(ds, rada));
            // In the loop above the rate may have come before the date or the series it depends
            // on. Here both are known, so it is asked for again.
            ds.FieldByName(u"Kurz"_s)->SetValue(GetPokladnaDefaultValue(ds.FieldByName(u"Kurz"_s)));
        }
    });
    const auto refuseBusy = [this]() {
        if (HasUnsavedDependencies())
            dataset::Abort();
        if (JournalHoldsUnsavedRecord())
            dataset::Abort();
    };
    data::Rules(taPokladna).On(data::TRecordEvent::BeforeInsert, [this, refuseBusy](TDataSet& ds) {
        PaidDocChosenByVarSym = false;
        refuseBusy();
        // The series comes from the master link to the contents. Without it there is nothing to
        // number the document in, so the insert is refused before it begins.
        if (!static_cast<TFTable&>(ds).MasterSource()) {
            MsgBoxError(ledger::dmL->CashCaption(),
                        u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. "
                        "Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový "
                        "záznam."_s);
            dataset::Abort();
        }
    });
    data::Rules(taPokladna).On(data::TRecordEvent::BeforeEdit, [this, refuseBusy](TDataSet& ds) {
        PaidDocChosenByVarSym = false;
        refuseBusy();
        // Taken before the first change, after the refusals: this is the state that the save takes
        // off the totals and under which it finds the old journal lines.
        OldPokladnaValues = Snapshot(ds);
    });
    data::Rules(taPokladna).On(data::TRecordEvent::BeforeCancel, [this](TDataSet&) { PaidDocChosenByVarSym = false; });
    // The offer of a free number and the check lists, before the save's unit.
    data::Rules(taPokladna).Before(data::TSaveOp::Post, [this](TDataSet& ds) {
        ledger::TdmL& l = *ledger::dmL;
        const QString caption = l.CashCaption();
        const bool inserting = ds.State() == TDataSetState::dsInsert;
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString oldRada = inserting ? QString() : OldOf(ds, OldPokladnaValues, u"DoklRada"_s).toString();
        const QString oldCislo = inserting ? QString() : OldOf(ds, OldPokladnaValues, u"DoklCislo"_s).toString();
        QString proposal;
        // When the offer was made this save is over, whatever the answer. A proposed number is put
        // into Doklad first, so the user sees it and can save again.
        if (l.OfferNextFreeDocumentNumberOnChange(ds.FieldByName(u"DoklRada"_s), ds.FieldByName(u"DoklCislo"_s),
                                                  oldRada, oldCislo, caption, proposal)) {
            if (!proposal.isEmpty())
                ds.FieldByName(u"Doklad"_s)->SetValue(rada + proposal);
            dataset::Abort();
        }
        if (HasUnsavedDependencies())
            dataset::Abort();
        // While a master's sums are being updated, as when an item's save stores its header, the
        // checks are left out so that no list interrupts the running save. Errors stop the save in
        // any case; with warnings alone the result of the shown list decides.
        if (data::MasterSumUpdateIdle()) {
            data::TCheckList errors, warnings;
            CheckPokladnaErrors(errors, nullptr, true);
            CheckPokladnaWarnings(warnings, nullptr, true);
            if (data::ShowDiscrepancies(caption, errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taPokladna).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        // Comes first because it may change the number, and the totals, the move of the items and
        // the posting must all use the one that is really stored.
        TakeDocumentNumber(ds, u"CPOKL.DB"_s);
        const bool inserting = ds.State() == TDataSetState::dsInsert;
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        const QString oldRada = inserting ? QString() : OldOf(ds, OldPokladnaValues, u"DoklRada"_s).toString();
        const QString oldCislo = inserting ? QString() : OldOf(ds, OldPokladnaValues, u"DoklCislo"_s).toString();
        // Totals come before the posting, yet both lie in the unit: a refusal from the journal
        // takes the moved totals back as well.
        UpdatePokladnaDependentTotals(false);
        // A renamed document takes its items and their lines along, bound
        // and inside this save, before the posting writes the new lines.
        if (!inserting && (rada != oldRada || cislo != oldCislo))
            MoveItemsToDesignation(u"CPOKLSD.DB"_s, oldRada, oldCislo, rada, cislo,
                                   ds.FieldByName(u"Doklad"_s)->AsString());
        if (!PostPokladnaToJournal(false))
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
    data::Rules(taPokladna).InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) {
        AdvanceSeriesOfStored(ds, u"DoklRada"_s, u"DoklCislo"_s);
        // The list is copied and emptied before the work, so nothing noted for this save is left
        // for the next one. The dates can be worked out only now, since they are read from the
        // stored row.
        const QStringList docs = m_paidDocsToRefresh;
        m_paidDocsToRefresh.clear();
        for (const QString& doc : docs)
            RefreshPZPaymentDates(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
    });
    data::Rules(taPokladna).AfterCommit(data::TSaveOp::Post, [this](TDataSet&) {
        // The snapshot is dropped once the save is final. The paired transfer is offered only
        // here, so it starts from a document that is certain to exist.
        OldPokladnaValues.clear();
        m_paidDocsToRefresh.clear();
        if (PaidDocHooks().OfferPairedTransfer)
            PaidDocHooks().OfferPairedTransfer();
    });
    data::Rules(taPokladna).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        UnsavedDependenciesRefusal().RaiseIfRefused();
        JournalUnsavedRefusal().RaiseIfRefused();
        // Every refusal before the first write.
        if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"R"_s)
            Refuse(kRefusalPostedByHand, kManualPosting);
        db::Database& database = SharedDb();
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        SqlBuilder manual;
        // Items posted by hand are counted before anything is written. One found halfway through
        // DeletePokladnaItems would mean undoing work already done.
        manual.raw(u"select count(*) from "_s).ident(database.requireTable(u"CPOKLSD.DB"_s)).raw(u" where "_s);
        manual.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Uctovano"_s}, {rada, cislo, u"R"_s}));
        if (database.scalar(manual).toInt() > 0)
            Refuse(kRefusalPostedByHand, kManualPosting);
        // The list must be emptied before the items are deleted, because they add their paid
        // documents to it. A delete passes through no edit, so the snapshot is taken here; the
        // totals take the document off by its values.
        m_paidDocsToRefresh.clear();
        OldPokladnaValues = Snapshot(ds);
        DeletePokladnaItems(ds);
        UpdatePokladnaDependentTotals(true);
        if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"A"_s &&
            UnpostDocumentFromJournal(rada, cislo, 0, true, 0) == TPostResult::Refused)
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
    data::Rules(taPokladna).InUnit(data::TUnitStep::AfterDelete, [this](TDataSet&) {
        const QStringList docs = m_paidDocsToRefresh;
        m_paidDocsToRefresh.clear();
        for (const QString& doc : docs)
            RefreshPZPaymentDates(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
    });
    data::Rules(taPokladna).AfterCommit(data::TSaveOp::Delete, [this](TDataSet&) {
        OldPokladnaValues.clear();
        // The items were deleted past this table, so it must be read again to stop showing them.
        if (taPokladnaSD.Active())
            taPokladnaSD.Refresh();
    });

    // --- the items ---
    // The header is put into edit, which takes its record lock; another
    // station's lock names its holder.
    const auto lockHeader = [this]() { LockHeaderForItem(taPokladna, m_cashHeaderLockedByItem); };
    // Cancels the header only if an item's edit had opened it and it is still in edit. The flag
    // falls either way, so the next item starts afresh.
    const auto releaseHeader = [this]() {
        if (m_cashHeaderLockedByItem && taPokladna.State() == TDataSetState::dsEdit)
            taPokladna.Cancel();
        m_cashHeaderLockedByItem = false;
    };
    const auto refuseOutsidePeriod = [](TDataSet& ds) {
        if (!ledger::dmL->IsDateFieldInZpracovavaneObdobi(ds.FieldByName(u"KdyUcPripad"_s)))
            Refuse(kRefusalDocumentOutOfPeriod, u"Záznam nelze editovat, protože není ve zpracovávaném období"_s);
    };
    data::Rules(taPokladnaSD).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        OldPokladnaSDValues.clear();
        if (!IsFirmaOpen() || !taPokladna.Active() || taPokladna.IsEmpty())
            return;
        TDataSet& h = taPokladna;
        ds.FieldByName(u"Druh"_s)->SetValue(h.FieldByName(u"Druh"_s)->Value());
        ds.FieldByName(u"KdyUcPripad"_s)->SetValue(h.FieldByName(u"KdyUcPripad"_s)->Value());
        // The posting way of a summary header applies to the header alone; its items start with
        // the company's default. Under other headers the field is left unset here.
        if (h.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"S"_s)
            ds.FieldByName(u"ZpusobUctovani"_s)->SetValue(ledger::dmL->FirmaString(u"ImplZpusobUctovani"_s));
        ds.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
        ds.FieldByName(u"ZpracovatDPH"_s)->SetValue(false);
        ds.FieldByName(u"ZalohaUct"_s)->SetValue(false);
        ds.FieldByName(u"Kurz"_s)->SetValue(h.FieldByName(u"Kurz"_s)->Value());
        ds.FieldByName(u"KurzMn"_s)->SetValue(h.FieldByName(u"KurzMn"_s)->Value());
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::BeforeInsert, [this, lockHeader](TDataSet&) {
        if (!taPokladna.Active() || taPokladna.IsEmpty())
            dataset::Abort();
        // The period is checked before the header is locked, so a refused insert leaves no lock
        // behind.
        if (!taPokladna.IsInDTInterval()) {
            MsgBoxInfo(kCashItemsCaption, u"Záznam nelze editovat, protože není ve zpracovávaném období"_s);
            dataset::Abort();
        }
        lockHeader();
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::BeforeEdit, [this, lockHeader, refuseOutsidePeriod](TDataSet& ds) {
        refuseOutsidePeriod(ds);
        // Putting the header into edit also runs its BeforeEdit rule, which takes the header's
        // snapshot. The header's save at the end of the item's unit needs it to move the series
        // totals by the difference.
        lockHeader();
        OldPokladnaSDValues = Snapshot(ds);
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::AfterCancel, [releaseHeader](TDataSet&) { releaseHeader(); });
    data::Rules(taPokladnaSD).Before(data::TSaveOp::Post, [this](TDataSet&) {
        if (HasUnsavedDependencies())
            dataset::Abort();
        if (data::MasterSumUpdateIdle()) {
            data::TCheckList errors, warnings;
            CheckPokladnaSDErrors(errors, nullptr, true);
            CheckPokladnaSDWarnings(warnings, nullptr, true);
            if (data::ShowDiscrepancies(ledger::dmL->CashCaption(), errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taPokladnaSD).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        // The key must be there before the posting: item lines are told from the header's by a
        // nonzero Klic, and with 0 they would be written as the header's own.
        AssignItemKey(ds, u"CPOKLSD.DB"_s);
        UpdatePokladnaSDDependentTotals(false);
        if (!PostPokladnaSDToJournal(false))
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
    const auto afterItemWritten = [this](TDataSet&) {
        const QStringList docs = m_paidDocsToRefresh;
        // Emptied before the header is stored below, because the header's own save uses the same
        // list and would otherwise work through the item's documents again.
        m_paidDocsToRefresh.clear();
        for (const QString& doc : docs)
            RefreshPZPaymentDates(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
        // The header's sums are stored in the item's unit.
        RecalcPokladnaFromItems();
        // Lowered only after the header's save, so that the save still counts as one made for an
        // item. The save has ended the header's edit, so nothing remains for a cancel to release.
        m_cashHeaderLockedByItem = false;
    };
    data::Rules(taPokladnaSD).InUnit(data::TUnitStep::AfterPost, afterItemWritten);
    data::Rules(taPokladnaSD).InUnit(data::TUnitStep::AfterDelete, afterItemWritten);
    data::Rules(taPokladnaSD).AfterCommit(data::TSaveOp::Post, [this](TDataSet&) { OldPokladnaSDValues.clear(); });
    data::Rules(taPokladnaSD)
        .InUnit(data::TUnitStep::BeforeDelete, [this, lockHeader, refuseOutsidePeriod](TDataSet& ds) {
            // The refusals come before the lock and the lock before the writes, so a refused
            // delete leaves the header free, and a header held elsewhere stops the delete with
            // nothing changed.
            refuseOutsidePeriod(ds);
            if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"R"_s)
                Refuse(kRefusalPostedByHand, kManualPosting);
            JournalUnsavedRefusal().RaiseIfRefused();
            lockHeader();
            // As with the header, a delete passes through no edit, so the snapshot is taken here.
            // Without it the paid document would keep the amount of the deleted item.
            OldPokladnaSDValues = Snapshot(ds);
            m_paidDocsToRefresh.clear();
            UpdatePokladnaSDDependentTotals(true);
            if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"A"_s &&
                UnpostDocumentFromJournal(ds.FieldByName(u"DoklRada"_s)->AsString(),
                                          ds.FieldByName(u"DoklCislo"_s)->AsString(),
                                          ds.FieldByName(u"Klic"_s)->AsInteger(), true, 0) == TPostResult::Refused)
                Refuse(kRefusalPostingFailed, kPostingFailed);
        });
}

}  // namespace pelorn::documents
