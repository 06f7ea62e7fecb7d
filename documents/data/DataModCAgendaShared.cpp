// What the document agendas (cash book, bank statements, internal documents,
// payment orders) share: the items under their header's designation, item
// keys and document numbers, the paid receivables and payables with their
// payment dates, the series totals, the posting of a paying record, the
// header's sums from its items, the locks of a header and its items, the
// balance of a bank series and the field validation of the rules.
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

// The old values are a plain list in field order, so a field is found in it by its index in the
// dataset. QVariantList::value gives an invalid QVariant past the end, which is why an empty old
// list reads as an empty value instead of failing.
QVariant OldOf(TDataSet& ds, const QVariantList& old, const QString& name)
{
    return old.value(ds.FieldByName(name)->Index());
}

}  // namespace

// Used by PostPaymentRecord as the debit account of the VAT lines of a received advance. Without a
// ledger module the account is an empty string.
QString TdmC::AdvanceVatAccountReceived() const
{
    return ledger::dmL ? ledger::dmL->FirmaString(u"Filler1"_s) : QString();
}

// The counterpart for an advance paid out: PostPaymentRecord puts this account on the credit side
// of the VAT lines.
QString TdmC::AdvanceVatAccountGiven() const
{
    return ledger::dmL ? ledger::dmL->FirmaString(u"Filler2"_s) : QString();
}

// Both fields must be added before LinkItemsToHeader is called, as it looks for CaItemsRada to
// decide which pair the items follow. A header given these fields also needs
// FollowItemsDesignation, which fills them.
void TdmC::AddItemsDesignationFields(TFTable& header)
{
    header.AddCalcField(u"CaItemsRada"_s, dataset::TFieldType::ftString, 5);
    header.AddCalcField(u"CaItemsCislo"_s, dataset::TFieldType::ftString, 11);
}

QString TdmC::ItemsRadaOf(TDataSet& header)
{
    // The calculated field counts only when the header has it and is open; otherwise the stored
    // series is read. ItemsCisloOf decides the same way, so both halves of the designation come
    // from the same source.
    TField* field = header.FindField(u"CaItemsRada"_s);
    return (field && header.Active() ? field : header.FieldByName(u"DoklRada"_s))->AsString();
}

QString TdmC::ItemsCisloOf(TDataSet& header)
{
    TField* field = header.FindField(u"CaItemsCislo"_s);
    return (field && header.Active() ? field : header.FieldByName(u"DoklCislo"_s))->AsString();
}

// Keeps the items attached to the number they are stored under while the header's own number is
// being edited. The handlers hold a pointer to the entry in m_itemsDesignation and dereference the
// three passed pointers later, so the entry must stay in place and the pointed values must live as
// long as the header's rules can run.
void TdmC::FollowItemsDesignation(TFTable& header, TFTable& items, const QString* startRada, const QString* startCislo,
                                  const bool* lockedByItem)
{
    m_itemsDesignation[&header] = {false, startRada, startCislo, lockedByItem};
    TItemsDesignation* state = &m_itemsDesignation[&header];
    data::Rules(header).On(data::TRecordEvent::CalcFields, [state](TDataSet& ds) {
        // When a header edited from 0012 to 0013 is pinned, CaItemsCislo still gives 0012 while
        // DoklCislo already gives 0013, so the item list does not go empty in the middle of the
        // edit.
        ds.FieldByName(u"CaItemsRada"_s)
            ->SetValue(state->Pinned ? *state->StartRada : ds.FieldByName(u"DoklRada"_s)->AsString());
        ds.FieldByName(u"CaItemsCislo"_s)
            ->SetValue(state->Pinned ? *state->StartCislo : ds.FieldByName(u"DoklCislo"_s)->AsString());
    });
    // Pinned once the edit holds (a refused edit pins nothing).
    data::Rules(header).On(data::TRecordEvent::AfterEdit, [state](TDataSet&) { state->Pinned = true; });
    // After a cancel or a close the stored designation is again the one the items have, so the
    // calculated fields may follow the header's own fields.
    data::Rules(header).On(data::TRecordEvent::AfterCancel, [state](TDataSet&) { state->Pinned = false; });
    data::Rules(header).On(data::TRecordEvent::AfterClose, [state](TDataSet&) { state->Pinned = false; });
    // Another record is not being edited.
    data::Rules(header).On(data::TRecordEvent::BeforeScroll, [state](TDataSet&) { state->Pinned = false; });
    // The header's store has moved the items; stored by an item's save,
    // the items follow once that save is over.
    data::Rules(header).InUnit(data::TUnitStep::AfterPost, [state](TDataSet&) {
        // When an item's save has stored the header, the pin is left for the release handler
        // below, which runs after that save has been committed.
        if (!*state->LockedByItem)
            state->Pinned = false;
    });
    // Ends the pin from the items' side. It does nothing while the header is still being edited or
    // inserted, since the number may then still differ from the one the items are stored under.
    const auto release = [state, &header](TDataSet&) {
        if (!state->Pinned || header.State() != TDataSetState::dsBrowse)
            return;
        state->Pinned = false;
        // Clearing the flag does not recalculate the fields by itself: they can still hold the old
        // number. Only when they differ from the stored designation is the header refreshed, which
        // spares a read after an ordinary item save.
        if (ItemsRadaOf(header) != header.FieldByName(u"DoklRada"_s)->AsString() ||
            ItemsCisloOf(header) != header.FieldByName(u"DoklCislo"_s)->AsString())
            header.Refresh();
    };
    // The release waits for the commit of an item's post or delete, and also follows a cancelled
    // item edit, which may have put the header into edit as well.
    data::Rules(items).AfterCommit(data::TSaveOp::Post, release).AfterCommit(data::TSaveOp::Delete, release);
    data::Rules(items).On(data::TRecordEvent::AfterCancel, release);
}

// Returns true only when the link was really changed, so a caller can tell whether the item list
// has to be brought up to date.
bool TdmC::LinkItemsToHeader(TFTable& items, dataset::TDataSource& header, bool link)
{
    const bool linked = items.MasterSource() == &header;
    if (linked == link)
        return false;
    if (link) {
        // The fields are set before the source, and on unlinking the source is dropped before the
        // fields. Starting from unlinked items, the header is therefore not attached while the
        // field list is still blank.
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

// Fills the shared check lists with the findings for one paid document and returns true if there
// are errors or warnings. The lists are created on first use and cleared each time, so findings of
// an earlier check do not mix in.
bool TdmC::RunPaymentChecks(TPaidMember member, TField* field)
{
    if (!data::CheckErrors)
        data::CreateCheckLists();
    data::CheckErrors->Clear();
    data::CheckWarnings->Clear();
    data::CheckTips->Clear();
    // Both checks run before their results are joined. Written as one || expression, a found error
    // would skip the warnings and leave their list empty.
    const bool e = CheckPaymentErrors(member, *data::CheckErrors, field, true);
    const bool w = CheckPaymentWarnings(member, *data::CheckWarnings, field, true);
    return e || w;
}

// Gives a new item its key just once: a record that is not being inserted, or that already has a
// key, is left as it is, so calling this again within the same insert does not use up another key.
void TdmC::AssignItemKey(TDataSet& ds, const QString& table)
{
    TField* klic = ds.FieldByName(u"Klic"_s);
    if (ds.State() != TDataSetState::dsInsert || klic->AsInteger() != 0)
        return;
    db::Database& database = SharedDb();
    // Without the system module the key is the table's highest one plus 1: a highest key of 41
    // gives 42, and a null maximum counts as 0 and gives 1.
    klic->SetValue(data::dmLsys ? data::dmLsys->KeyGenNext(table)
                                : database.maxValue(database.requireTable(table), u"Klic"_s).toInt() + 1);
    // The generator's step goes back with a failed save; so does the key.
    if (dataset::TSaveUnit* unit = ds.SaveUnit())
        unit->OnRollback([klic] { klic->Clear(); });
}

// Looks for any row with the record's series and number and does not leave out the record itself.
// For a stored record it would find its own row, so it suits only records being inserted, as in
// OfferNextNumberIfUsed.
bool TdmC::DocumentNumberUsed(TDataSet& ds, const QString& table)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select 1 from "_s).ident(database.requireTable(table)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {ds.FieldByName(u"DoklRada"_s)->AsString(),
                                                                  ds.FieldByName(u"DoklCislo"_s)->AsString()}));
    // The query selects the constant 1, so a null result can only mean that no row matched.
    return !database.scalar(q).isNull();
}

// Returns quietly when the number is free or is the one proposed for this record. Otherwise the
// save is always stopped, whichever answer the user gives.
void TdmC::OfferNextNumberIfUsed(TDataSet& ds, const QString& table, const QString& caption)
{
    if (ds.State() != TDataSetState::dsInsert || !DocumentNumberUsed(ds, table))
        return;
    // The number proposed for the record: its save takes the next free one.
    if (ledger::dmL->IsProposedDocumentNumber(ds, ds.FieldByName(u"DoklRada"_s)->AsString(),
                                              ds.FieldByName(u"DoklCislo"_s)->AsString()))
        return;
    if (MsgBoxError(caption, u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s, MB_YESNO) ==
        IDYES)
        ds.FieldByName(u"Doklad"_s)
            ->SetValue(ds.FieldByName(u"DoklRada"_s)->AsString() +
                       IncAlphaNum(ds.FieldByName(u"DoklCislo"_s)->AsString()));
    // Yes has only changed the Doklad field and No has changed nothing. Nothing is stored in
    // either case, and the user has to save again.
    dataset::Abort();
}

void TdmC::TakeDocumentNumber(TDataSet& ds, const QString& table)
{
    // Only the table and the field names are handed over here; the choice of the number is the
    // ledger module's. Without that module the record keeps the number it has.
    if (ledger::dmL)
        ledger::dmL->TakeDocumentNumber(ds, {table, u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, {}});
}

// --- the paid document and the series totals ------------------------------------------------------

bool TdmC::UpdatePaidDocument(TDataSet& ds, const QVariantList& old, bool deleting,
                              [[maybe_unused]] const QString& caption)
{
    // True means that the save may go on, not that anything was updated. With paid documents
    // skipped, none is noted for the date refresh either.
    if (SkipPaidDocuments())
        return true;
    const std::vector<int> keys{ds.FieldByName(u"DoklSRada"_s)->Index(), ds.FieldByName(u"DoklSCislo"_s)->Index()};
    // The document paid before the change is noted too. If a payment is moved from one document to
    // another, both are noted, as the first loses a payment date and the second gains one. The tab
    // between series and number is what RefreshPZPaymentDates splits on.
    if (!old.isEmpty()) {
        const QString rada = old.value(keys[0]).toString(), cislo = old.value(keys[1]).toString();
        if (!cislo.isEmpty())
            m_paidDocsToRefresh << rada + u'\t' + cislo;
    }
    // A deleted record pays nothing any more, so only its old document is noted.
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
        // An abort passes unchanged. Caught by the general handler below, it would be turned into
        // a refusal with a message.
        throw;
    } catch (const std::exception& e) {
        // The paid document stays as it was and the record is not stored.
        data::RefuseRelatedUpdate(ledger::dmL ? ledger::dmL->PZCaption() : u"CPZ"_s, e);
    }
    return true;
}

// Adds the two given amounts to the paid amounts of one receivable or payable; negative amounts
// take a payment back. The new sums are computed here from the values just read, so the read and
// the write belong in the same transaction.
void TdmC::MovePaidAmounts(const QString& doklSRada, const QString& doklSCislo, double zn, double vlastniZn)
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(u"CPZ.DB"_s);
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo});
    SqlBuilder read;
    read.raw(u"select "_s).identList({u"Uhrazeno"_s, u"UhrazVlastni"_s}).raw(u" from "_s).ident(table);
    read.raw(u" where "_s).append(key);
    db::Statement st = database.prepare(read);
    // A payment may name a document that has no row in this table; there is then nothing to move
    // and that is no error.
    if (!st.next())
        return;
    // The sum is made in whole hundredths so that repeated payments do not gather binary rounding
    // errors: 100.10 plus 0.20 is 10010 + 20 = 10030, stored as 100.30. A null amount counts as
    // zero.
    const double uhrazeno = FromHundredths(Hundredths(st.isNull(0) ? 0.0 : st.real(0)) + Hundredths(zn));
    const double vlastni = FromHundredths(Hundredths(st.isNull(1) ? 0.0 : st.real(1)) + Hundredths(vlastniZn));
    database.exec(SqlBuilder::update(table, {u"Uhrazeno"_s, u"UhrazVlastni"_s}, {uhrazeno, vlastni}, key));
}

namespace {

// The records that pay a receivable or payable, with their dates; journal
// lines only where they are payments.
const QString kPayingTables[] = {u"CPOKL.DB"_s,    u"CPOKLSD.DB"_s,    u"CBANKAP.DB"_s,
                                 u"CINTDOKL.DB"_s, u"CINTDOKLSD.DB"_s, u"CDENIK.DB"_s};

// The earliest and latest date seen so far. Both stay invalid until the first valid date comes,
// which then sets both: after 5 March alone, First and Last are 5 March, and 2 March then moves
// only First.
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

// Works out the first and last payment date of one document over all the paying tables and stores
// them with the payment state. The list overload below does the same for many documents with far
// fewer reads.
void TdmC::RefreshPZPaymentDates(const QString& doklSRada, const QString& doklSCislo)
{
    db::Database& database = SharedDb();
    TPaymentSpan span;
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo});
    for (const QString& table : kPayingTables) {
        SqlBuilder q;
        q.raw(u"select min("_s).ident(u"KdyUcPripad"_s).raw(u"), max("_s).ident(u"KdyUcPripad"_s).raw(u") from "_s);
        q.ident(database.requireTable(table)).raw(u" where "_s).append(key);
        // Journal lines that are not payments can name the same document; without this condition
        // their dates would widen the span.
        if (table == u"CDENIK.DB"_s)
            q.raw(u" and "_s).ident(u"Uhrada"_s).raw(u" = "_s).value(true);
        db::Statement st = database.prepare(q);
        // An aggregate without grouping returns a row even when nothing matches, with nulls in it.
        // The null tests, not this one, tell that a table holds no payment.
        if (st.next()) {
            if (!st.isNull(0))
                span.Widen(st.date(0));
            if (!st.isNull(1))
                span.Widen(st.date(1));
        }
    }
    // Called even when no payment was found: the invalid dates are stored as nulls, so a document
    // that has lost its last payment also loses its dates.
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
    // Sorting the numbers by series lets one query compare the series once and list only the
    // numbers. A document noted several times in one save is taken once.
    QMap<QString, QStringList> numbersOf;  // series -> numbers
    QSet<QString> seen;
    for (const QString& doc : docs)
        if (!seen.contains(doc)) {
            seen.insert(doc);
            // The part before the first tab is the series and all the rest is the number, matching
            // the form UpdatePaidDocument writes.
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
        // 9,000 numbers of one series make three groups, of 4,000, 4,000 and 1,000. Numbers of
        // different series never share a group, since each query is bound to a single series.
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
            // One row comes back for each number that has a payment in this table; numbers without
            // one give no row and so add nothing to the spans.
            q.raw(u" group by "_s).ident(u"DoklSCislo"_s);
            db::Statement st = database.prepare(q);
            while (st.next()) {
                // The entry is created by the first table with a payment of the document and
                // widened by the later ones, so the dates span all the paying tables.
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
    // Prepared once for all documents. Only the statement's text is taken here; the values are
    // bound for each row further down, first the three set fields and then the two key fields, and
    // that order must match.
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
        // The states are collected first and the reading statement is closed at the end of the
        // inner block, before the updates of the same table are sent.
        std::vector<TState> states;
        {
            db::Statement st = database.prepare(read);
            while (st.next()) {
                const auto real = [&st](int i) { return st.isNull(i) ? 0.0 : st.real(i); };
                // What settles the document: Uhrazeno, Zalohy and UhrazenoDrive together. With
                // Celkem 1000 and the three at 600, 100 and 50, the settled amount is 750 and the
                // rest handed to PaymentStateCode is 250. The column indexes follow the field list
                // of the query above.
                const double vyrovnano = real(4) + real(5) + real(6);
                states.push_back(
                    {st.text(0), PaymentStateCode(st.text(1), st.boolean(2), real(3) - vyrovnano, vyrovnano)});
            }
        }
        for (const TState& state : states) {
            // A document without any payment has no entry; value() then gives an empty span
            // without adding one, and both dates are stored as null.
            const TPaymentSpan span = spans.value(g.Rada + u'\t' + state.Cislo);
            store.bindAll({span.First.isValid() ? QVariant(span.First) : QVariant(),
                           span.Last.isValid() ? QVariant(span.Last) : QVariant(), state.Stav, g.Rada, state.Cislo});
            store.queue();
        }
    }
}

// Stores the given dates and derives the payment state from the amounts in the row as they are
// now. The paid amounts must therefore be updated before this is called, or the state reflects the
// earlier ones.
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
    // The payment may name a document that is not in the table; nothing is stored then.
    if (!st.next())
        return;
    const auto real = [&st](int i) { return st.isNull(i) ? 0.0 : st.real(i); };
    // The same sum as in the list overload of RefreshPZPaymentDates, only with the column indexes
    // of this query. A change to the rule has to be made in both places, or a document's state
    // would depend on which way it was refreshed.
    const double vyrovnano = real(3) + real(4) + real(5);
    const QString stav = PaymentStateCode(st.text(0), st.boolean(1), real(2) - vyrovnano, vyrovnano);
    database.exec(SqlBuilder::update(
        database.requireTable(u"CPZ.DB"_s), {u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s, u"StavUhrad"_s},
        {first.isValid() ? QVariant(first) : QVariant(), last.isValid() ? QVariant(last) : QVariant(), stav}, key));
}

// Adds an amount to one total of a document series. The field name is given by the caller, so the
// same code serves any numeric total in the series table.
void TdmC::AddToSeriesField(const QString& rada, const QString& field, double amount)
{
    // An amount of zero hundredths would write back the same total, so the series row is not
    // touched and not locked for nothing.
    if (rada.isEmpty() || Hundredths(amount) == 0)
        return;
    db::Database& database = SharedDb();
    const QString table = database.requireTable(u"LDOKLADY.DB"_s);
    const SqlBuilder key = SqlBuilder::equals({u"Rada"_s}, {rada});
    SqlBuilder read;
    read.raw(u"select "_s).ident(field).raw(u" from "_s).ident(table).raw(u" where "_s).append(key);
    // Null comes back both for a field without a value and for a series without a row. In the
    // second case the update below matches nothing.
    const QVariant current = database.scalar(read);
    const double total = FromHundredths(Hundredths(current.isNull() ? 0.0 : current.toDouble()) + Hundredths(amount));
    database.exec(SqlBuilder::update(table, {field}, {total}, key));
}

// Carries a changed document number over to the items and to their journal lines. Both updates
// look for the old designation, so the caller must pass the one the rows are still stored under.
void TdmC::MoveItemsToDesignation(const QString& itemsTable, const QString& oldRada, const QString& oldCislo,
                                  const QString& rada, const QString& cislo, const QString& doklad)
{
    db::Database& database = SharedDb();
    const SqlBuilder key = SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {oldRada, oldCislo});
    database.exec(
        SqlBuilder::update(database.requireTable(itemsTable), {u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo}, key));
    // Journal lines with Klic 0 belong to the header itself and not to an item, and they keep the
    // old designation here. PostPaymentRecord moves those when it posts the header, by way of the
    // old designation it hands over.
    SqlBuilder lines = SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {oldRada, oldCislo});
    lines.raw(u" and "_s).ident(u"Klic"_s).raw(u" <> "_s).value(0);
    database.exec(SqlBuilder::update(database.requireTable(u"CDENIK.DB"_s),
                                     {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {rada, cislo, doklad}, lines));
}

// Puts the header into edit on behalf of an item, so that the document cannot be changed elsewhere
// meanwhile. A lock held by someone else becomes a refusal naming that user; other database errors
// pass on unchanged.
void TdmC::LockHeaderForItem(TDataSet& header, bool& lockedByItem)
{
    // A header already being edited or inserted needs no second lock. The flag stays as it was, so
    // it still tells an edit opened for an item from one the user began.
    if (header.State() != TDataSetState::dsBrowse)
        return;
    const QString text =
        u"Nelze uzamknout hlavičku dokladu. Záznam je blokován uživatelem %1. Položky můžete "
        "editovat až bude doklad uvolněn."_s;
    try {
        header.Edit();
    } catch (const db::EngineError& e) {
        QString user;
        if (!e.isLockConflict(&user))
            throw;
        Refuse(kRefusalHeaderLocked, text.arg(user));
    }
    // Set only after Edit has succeeded. FollowItemsDesignation reads such a flag to decide
    // whether storing the header may end the pin.
    lockedByItem = true;
}

// Before a document is deleted, takes the locks of all its items, or refuses the delete with the
// name and station of the user holding one. Without record locking there is nothing to check.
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
            const QString key = rada + u'\t' + cislo + u'\t' + QString::number(st.int64(0));
            // Locks this session already holds are left out: they belong to its own edits, and the
            // release below must not give them up.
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
    // Both outcomes of the save need the release, as only one of them happens. Outside a save
    // there is no end to wait for, so the locks are returned at once and the call serves just as a
    // check at this moment.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current()) {
        unit->AfterCommit(release);
        unit->OnRollback(release);
    } else {
        release();
    }
}

// --- posting ------------------------------------------------------------------------------------

bool TdmC::PostPaymentRecord(TDataSet& ds, const QVariantList& old, const QString& agenda, const QString& caption,
                             const QString& doklad, bool batchMode, int klic, bool internalHeader)
{
    // Must come before the next line, which dereferences the ledger module without a test of its
    // own.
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
    // How the states are treated here: A is set once the lines are written and N when there are
    // none. R asks for a decision before its lines are replaced or removed, and M is left alone as
    // long as ZpusobUctovani is A.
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
        // Declining keeps the present lines and the state R; the save itself still goes on, hence
        // true.
        if (uctovano == u"R"_s && !HandPostingDecision(ds, batchMode, kDecisionRePost, kRePost, caption))
            return true;
        if (uctovano == u"M"_s)
            return true;
        TJournalPosting p;
        // By default the old designation equals the new one, which is right for an insert and for
        // an unchanged number. Only a renumbered document differs, as set below.
        p.OldDoklRada = p.DoklRada = text(u"DoklRada"_s);
        p.OldDoklCislo = p.DoklCislo = text(u"DoklCislo"_s);
        p.OldKlic = p.Klic = klic;
        p.KeyIsNew = inserting && klic != 0 && m_postingNewKey;
        // Earlier journal lines are stored under the number the record had before. For a document
        // changed from 0012 to 0013, OldDoklCislo is 0012 and DoklCislo 0013, so the old lines are
        // found and replaced rather than left behind. An item also needs its old key; a header,
        // with klic 0, does not.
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
        // Pairs each posting member with the field it is read from. These are text fields that go
        // over unchanged; amounts, dates and accounts depend on the kind of bookkeeping and are
        // set separately.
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
        // Not marked as a payment: RefreshPZPaymentDates reads the paying records from their own
        // tables and takes journal lines only where Uhrada is true.
        p.Uhrada = false;
        const double vlastni = real(u"CastkaVlastni"_s);
        const bool zpracovat = ds.FieldByName(u"ZpracovatDPH"_s)->AsBoolean();
        const QDate datumDPH = ds.FieldByName(u"DatumDPH"_s)->AsDate();
        const QString typDPH = text(u"TypDPH"_s);
        const QString smer = text(u"SmerPlatby"_s);
        // Rounded before the comparisons with 0.0 further down, so a tiny remainder does not
        // produce a VAT line of its own.
        const double dphz = RoundEx(-2, real(u"DPHz"_s));
        const double dphs = RoundEx(-2, real(u"DPHs"_s));
        // An internal document's header posts in one call whatever it holds.
        const bool advance = !internalHeader && ds.FieldByName(u"ZalohaUct"_s)->AsBoolean() && zpracovat &&
                             datumDPH.isValid() && datumDPH >= QDate(2004, 5, 1);
        // An outgoing payment with processed VAT whose Filler2 is set. FindField comes first
        // because a dataset passed here need not have that field. If a record is also an advance,
        // the advance branch below takes precedence.
        const bool selfAssessed = !internalHeader && zpracovat && smer == u"V"_s && ds.FindField(u"Filler2"_s) &&
                                  ds.FieldByName(u"Filler2"_s)->AsBoolean();
        TPostResult result = TPostResult::Written;
        if (l.IsDoubleEntry() && (advance || selfAssessed)) {
            // Up to three lines that count only together.
            db::Database& database = SharedDb();
            std::optional<db::Transaction> tx;
            // A transaction is opened only when none is running. Within a save the lines join the
            // save's own transaction, and committing them is left to it.
            if (database.transactionDepth() == 0)
                tx.emplace(database);
            // Lets the lines be undone together while the rest of a surrounding transaction stays.
            db::Savepoint all(database);
            const auto vatAccount = [&l, &typDPH](const QString& field) {
                return l.taSDph.Lookup(u"TypDPH"_s, typDPH, field).toString();
            };
            // The lines share everything but order, amount and accounts. VAT is taken out of the
            // base, as it gets lines of its own here and would otherwise be posted twice.
            TJournalPosting base = p;
            base.WithVatLines = false;
            base.TypDPH.clear();
            base.DPHz = base.DPHs = 0.0;
            if (advance)
                base.Doklad = p.DoklRada + p.DoklCislo;
            // Writes one line and keeps its result in the shared variable. Once a line has failed,
            // the later calls do nothing, so the first failure is the one reported.
            const auto line = [&](int poradi, double celkem, const QString& md, const QString& dal) {
                if (result != TPostResult::Written)
                    return;
                TJournalPosting x = base;
                x.Poradi = poradi;
                // Only the first line clears what the document had in the journal. If the later
                // ones did so too, they would remove the lines just written.
                x.DeleteAllLines = poradi == 0;
                x.Celkem = celkem;
                x.UcetMD = md;
                x.UcetD = dal;
                // The first line has already dealt with the old designation, so the following ones
                // must look under the new one.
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
                // A received advance has the advance account on the debit side and the VAT account
                // on the credit side; one paid out has them the other way round. Self-assessed VAT
                // takes both accounts from the VAT type, so the two sides cancel out in VAT.
                if (advance)
                    line(poradi, vat, receipt ? AdvanceVatAccountReceived() : vatAccount(u"UcetDPH"_s + rate),
                         receipt ? vatAccount(u"UcetDPH"_s + rate) : AdvanceVatAccountGiven());
                else
                    line(poradi, vat, vatAccount(u"UcetProtiDPH"_s + rate), vatAccount(u"UcetDPH"_s + rate));
            }
            // The savepoint is released before the commit because it lies inside the transaction.
            // With any other result all lines go, including those already written.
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
            // A compound internal document has ZpracovatDPH switched off by
            // SumItemsIntoHeaderFields, although its VAT sums are filled in. The second condition
            // still gives such a header its VAT lines when either amount is not zero.
            p.WithVatLines = zpracovat || (internalHeader && ds.FieldByName(u"SlozenyDokl"_s)->AsBoolean() &&
                                           (dphz != 0.0 || dphs != 0.0));
            p.TypDPH = typDPH;
            p.DPHz = dphz;
            p.DPHs = dphs;
            result = PostDocumentToJournal(p);
        } else {
            // Without double entry there are no account pairs: the document is one line in a
            // column of the journal, with the VAT of both rates added together, so 210 and 15 go
            // in as 225.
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
    // The record is not posted automatically now. There are lines to remove only if it was before;
    // a new record or one that stayed unposted is done here.
    if (old.isEmpty() || OldOf(ds, old, u"ZpusobUctovani"_s).toString() != u"A"_s)
        return true;
    if (uctovano == u"R"_s && !HandPostingDecision(ds, batchMode, kDecisionUnpost, kUnpost, caption))
        return true;
    // From here on a failure is one of removing lines, and storing the record without posting
    // would leave them in the journal. The offer is therefore withdrawn and the failure refuses
    // the save.
    offer.reset();
    // The lines are found by the values before the edit, since the number may have been changed in
    // the same save. Key 0 stands for the header, which has no item key to look up.
    const TPostResult result =
        UnpostDocumentFromJournal(OldOf(ds, old, u"DoklRada"_s).toString(), OldOf(ds, old, u"DoklCislo"_s).toString(),
                                  klic == 0 ? 0 : OldOf(ds, old, u"Klic"_s).toInt(), true, 0);
    if (result == TPostResult::Refused)
        return refused();
    if (Editing(ds))
        ds.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
    return true;
}

// Answers whether lines in state R may be replaced or removed. A batch, or a call outside a save,
// asks the user directly; within a save an answer already given to the dataset is used.
bool TdmC::HandPostingDecision(TDataSet& ds, bool batchMode, const QString& decision, const QString& question,
                               const QString& caption)
{
    if (batchMode || !dataset::TSaveUnit::Current())
        return MsgBoxWarning(caption, question, MB_YESNO) == IDYES;
    if (const std::optional<bool> yes = ds.Decision(decision))
        return *yes;
    // Without an answer the save is stopped and the question goes out with the refusal. Raise does
    // not return, so no value follows it.
    dataset::TRefusal::Choose(decision, question, caption).Raise();
}

// --- the header from its items ----------------------------------------------------------------------

void TdmC::SumItemsIntoHeaderFields(TDataSet& h, const QString& itemsTable)
{
    // Replaces the header's amounts by the sums of its items, read from the table and not from an
    // open item list. Items not yet written are therefore not counted. They are looked up under
    // the pinned designation, so they are found even while the header's number is being changed.
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Castka"_s, u"CastkaVlastni"_s, u"ZpracovatDPH"_s, u"DatumDPH"_s, u"TypDPH"_s, u"ZaklDPHz"_s,
                    u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s});
    q.raw(u" from "_s).ident(database.requireTable(itemsTable)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {ItemsRadaOf(h), ItemsCisloOf(h)}));
    // The order matters for the result: the VAT date and type come from the last matching item,
    // which is the one with the highest key.
    q.raw(u" order by "_s).ident(u"Klic"_s);
    db::Statement st = database.prepare(q);
    int count = 0;
    // Amounts are added as whole hundredths, so items of 0.10 and 0.20 make 10 + 20 = 30 and the
    // header gets exactly what its items show, 0.30.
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
            // Columns 5 to 9 of the query, in the same order as the field names listed below;
            // changing one order means changing the other.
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
    const char* names[] = {"ZaklDPHz", "DPHz", "ZaklDPHs", "DPHs", "BezDane"};
    for (int i = 0; i < 5; ++i)
        set(QString::fromLatin1(names[i]), datumDPH.isValid() ? QVariant(FromHundredths(vat[i])) : QVariant(0.0));
    set(u"ZpracovatDPH"_s, false);
}

// The balance of a bank series up to and including the date, either from the items by their
// accounting date or from the statements by their date of issue. The two can differ when an item's
// date is not that of its statement.
double TdmC::BankBalanceToDate(const QString& doklRada, bool fromItems, const QDate& date)
{
    db::Database& database = SharedDb();
    std::int64_t balance = 0;
    if (fromItems) {
        for (const auto& [smer, sign] : {std::pair{u"P"_s, 1}, std::pair{u"V"_s, -1}}) {
            SqlBuilder q;
            q.raw(u"select sum("_s).ident(u"Castka"_s).raw(u") from "_s);
            q.ident(database.requireTable(u"CBANKAP.DB"_s)).raw(u" where "_s);
            q.append(SqlBuilder::equals({u"DoklRada"_s, u"SmerPlatby"_s}, {doklRada, smer}));
            q.raw(u" and "_s).ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(date);
            // Incoming items count as plus and outgoing ones as minus: 1500.00 in and 400.50 out
            // give 150000 - 40050 = 109950, returned as 1099.50. A sum over no rows is null and
            // reads as 0.
            balance += sign * Hundredths(database.scalar(q).toDouble());
        }
    } else {
        SqlBuilder q;
        q.raw(u"select sum("_s).ident(u"CelkemKredit"_s).raw(u"), sum("_s).ident(u"CelkemDebet"_s).raw(u") from "_s);
        q.ident(database.requireTable(u"CBANKA.DB"_s)).raw(u" where "_s);
        q.append(SqlBuilder::equals({u"DoklRada"_s}, {doklRada}));
        q.raw(u" and "_s).ident(u"KdyVystaveno"_s).raw(u" <= "_s).value(date);
        db::Statement st = database.prepare(q);
        // Credit less debit; a series without statements up to the date gives a row of nulls and
        // so a balance of 0.
        if (st.next())
            balance = Hundredths(st.isNull(0) ? 0.0 : st.real(0)) - Hundredths(st.isNull(1) ? 0.0 : st.real(1));
    }
    return FromHundredths(balance);
}

// --- the rules ---------------------------------------------------------------------------------------

void TdmC::AttachFieldValidation(TDataSet& ds, const QStringList& fields, const QString& caption, TFieldCheck check,
                                 std::function<bool()> whileTrue)
{
    // The fixed caption is wrapped in a function so that the other overload does all the work.
    AttachFieldValidation(ds, fields, std::function<QString()>([caption] { return caption; }), std::move(check),
                          std::move(whileTrue));
}

// Runs a check whenever one of the fields is validated and refuses the value if the check finds
// errors. The caption is a function because it is asked for only when a message is shown and may
// have changed since the rules were attached.
void TdmC::AttachFieldValidation(TDataSet& ds, const QStringList& fields, std::function<QString()> caption,
                                 TFieldCheck check, std::function<bool()> whileTrue)
{
    const auto validate = [caption = std::move(caption), check = std::move(check),
                           whileTrue = std::move(whileTrue)](TField& fl) {
        // An empty value passes, so a field may always be cleared; whether it is required has to
        // be checked elsewhere. Without a whileTrue condition the check applies during every edit.
        if (!Editing(*fl.DataSet()) || fl.AsString().isEmpty() || (whileTrue && !whileTrue()))
            return;
        // A list of its own, so a field check does not disturb the shared lists filled by
        // RunPaymentChecks.
        data::TCheckList errors;
        check(errors, &fl);
        if (!errors.IsEmpty()) {
            data::ShowDiscrepancyList(caption(), errors.Lines);
            dataset::Abort();
        }
    };
    // The handler is assigned and not added: a field named in two calls keeps only the check of
    // the later one. Each field gets its own copy of the functions, so whatever they refer to must
    // outlive the dataset's fields.
    for (const QString& name : fields)
        ds.FieldByName(name)->OnValidate = validate;
}

}  // namespace pelorn::documents
