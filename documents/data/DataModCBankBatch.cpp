// The batch form of the bank statement items: an item filled through its
// field rules is stored by the rules of its save, its row and the paid
// amounts of the document it pays written by statements prepared once for
// the whole batch.
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DMasterTotals.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FDBTable.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/StorageValues.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDateTime>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The record lock key of a receivable or payable as an edit of its row
// takes it: the primary key's values (series, number) joined by a tab.
QString PaidDocumentLockKey(const QString& doklSRada, const QString& doklSCislo)
{
    return doklSRada + u'\t' + doklSCislo;
}

}  // namespace

struct TdmC::TBankItemsBatch::TState {
    bool PreviousDefer = false;
    // The stored fields of an item, in the order of the prepared insert.
    std::vector<TField*> Fields;
    db::Statement InsertItem;
    db::Statement MovePaid;
    // The record locks of the paid documents (none without a session),
    // and those the batch took: they are given back when it ends.
    db::RecordLocks* Locks = nullptr;
    QString PZTable;
    QStringList LocksTaken;
    // The item keys taken from the generator in blocks that grow with the
    // batch: a few items waste few keys, many ask seldom.
    int KeyNext = 0, KeyEnd = 0, KeyBlock = 8;

    int TakeKey()
    {
        if (KeyNext == KeyEnd) {
            KeyBlock = std::min(KeyBlock * 2, 1024);
            KeyNext = data::dmLsys->KeyGenBlock(u"CBANKAP.DB"_s, KeyBlock);
            KeyEnd = KeyNext + KeyBlock;
        }
        return KeyNext++;
    }
    void ReleaseLocks()
    {
        if (!Locks || LocksTaken.isEmpty())
            return;
        try {
            Locks->release(PZTable, std::exchange(LocksTaken, {}));
        } catch (const std::exception&) {
            // A lock left behind ends with the session.
        }
    }
};

TdmC::TBankItemsBatch::TBankItemsBatch(TdmC& module) : m_module(module), m_state(std::make_unique<TState>())
{
    if (!module.m_journalUnit)
        throw std::logic_error("TBankItemsBatch needs a journal unit");
    if (module.m_bankItemsBatch)
        throw std::logic_error("TBankItemsBatch already open");
    TState& st = *m_state;
    db::Database& database = module.SharedDb();
    TFTable& items = module.taBankaP;
    QStringList names;
    QVariantList placeholders;
    for (int i = 0; i < items.FieldCount(); ++i) {
        TField* f = items.Fields(i);
        if (f->FieldKind() != dataset::TFieldKind::fkData)
            continue;
        st.Fields.push_back(f);
        names << f->FieldName();
        placeholders << QVariant();
    }
    st.InsertItem =
        database.prepare(SqlBuilder::insert(database.requireTable(u"CBANKAP.DB"_s), names, placeholders).sql());
    st.PZTable = database.requireTable(u"CPZ.DB"_s);
    // The row's two paid amounts move by one write, as the master totals
    // move them (a missing amount counts 0), and the row is stamped as a
    // store of it stamps it.
    SqlBuilder move;
    move.raw(u"update "_s).ident(st.PZTable).raw(u" set "_s);
    move.ident(u"Uhrazeno"_s).raw(u" = coalesce("_s).ident(u"Uhrazeno"_s).raw(u", 0) + ?, "_s);
    move.ident(u"UhrazVlastni"_s).raw(u" = coalesce("_s).ident(u"UhrazVlastni"_s).raw(u", 0) + ?, "_s);
    move.ident(u"Zmeneno"_s).raw(u" = ? where "_s).ident(u"DoklSRada"_s).raw(u" = ? and "_s);
    move.ident(u"DoklSCislo"_s).raw(u" = ?"_s);
    st.MovePaid = database.prepare(move.sql());
    st.Locks = module.taPZ.RecordLocks();
    st.PreviousDefer = module.DeferBankRecount;
    module.DeferBankRecount = true;
    module.m_batchRegisters.clear();
    module.m_batchPostingAccounts.clear();
    module.m_batchSeriesCodes.reset();
    module.m_batchPaidRow.reset();
    module.m_batchPaidRowSelect.clear();
    module.m_batchVarSyms.clear();
    module.m_bankItemsBatch = this;
}

TdmC::TBankItemsBatch::~TBankItemsBatch()
{
    TdmC& m = m_module;
    TState& st = *m_state;
    m.m_bankItemsBatch = nullptr;
    m.m_batchRegisters.clear();
    m.m_batchPostingAccounts.clear();
    m.m_batchSeriesCodes.reset();
    m.DeferBankRecount = st.PreviousDefer;
    m.m_batchPaidRow.reset();
    m.m_batchPaidRowSelect.clear();
    m.m_batchVarSyms.clear();
    st.ReleaseLocks();
    // The tables show what the batch stored; a batch ended by a failure
    // leaves them to the caller, who reads them after the rollback.
    if (std::uncaught_exceptions() > 0)
        return;
    for (TFTable* t : {&m.taBankaP, &m.taPZ}) {
        try {
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
        } catch (const std::exception&) {
            // The next read shows it.
        }
    }
}

void TdmC::TBankItemsBatch::LookAhead(const QStringList& varSyms) { m_module.ReadVarSymsAhead(varSyms); }

void TdmC::TBankItemsBatch::Store()
{
    TdmC& m = m_module;
    TFTable& ds = m.taBankaP;
    // A record the program filled is stored without the user's "save the
    // record?" question (as the master totals store their rows).
    if (ds.State() != TDataSetState::dsInsert) {
        // Its save may move any paid document's amounts: the documents
        // read ahead are read again.
        m.m_batchVarSyms.clear();
        data::PostWithoutConfirmation(ds);
        return;
    }
    TState& st = *m_state;
    // The post's own check of the right to add a record.
    if (const int entity = m.AccessEntity(ds); entity > 0 && data::CurrentUser)
        data::CurrentUser->AppendRefusal(entity).RaiseIfRefused();
    // --- the item's save rules, in the order of its BeforePost
    if (!ds.AutoCalcFields()) {
        ds.SetAutoCalcFields(true);
        TField* klic = ds.FieldByName(u"Klic"_s);
        klic->SetValue(klic->Value());
    }
    if (ds.FieldByName(u"KdyUcPripad"_s)->IsNull() && m.taBanka.Active() && !m.taBanka.IsEmpty())
        ds.FieldByName(u"KdyUcPripad"_s)->SetValue(m.taBanka.FieldByName(u"KdyVystaveno"_s)->Value());
    // The batch runs inside the caller's unit: nothing is asked there. An
    // item with errors refuses the batch with them; warnings do not stop
    // an item the program filled.
    m.UnsavedDependenciesRefusal().RaiseIfRefused();
    if (m.IsRecordInPeriod(ds)) {
        if (data::MasterSumUpdateIdle() && m.Interactive) {
            data::TCheckList errors;
            m.CheckBankaPErrors(errors, nullptr, true);
            if (!errors.IsEmpty())
                Refuse(kRefusalDiscrepancies, errors.Lines.join(u"\r\n"_s));
        }
        bool keyIsNew = false;
        if (TField* klic = ds.FieldByName(u"Klic"_s); data::dmLsys && klic->AsInteger() == 0) {
            klic->SetValue(st.TakeKey());
            keyIsNew = true;
        } else {
            m.AssignItemKey(ds, u"CBANKAP.DB"_s);
        }
        m.BatchPaidDocument(st, ds);
        // A key the generator has just handed out has no journal lines to
        // look for: the posting writes its lines without reading.
        const bool previousNewKey = std::exchange(m.m_postingNewKey, keyIsNew);
        bool posted = false;
        try {
            posted = m.PostBankaPToJournal(false);
        } catch (...) {
            m.m_postingNewKey = previousNewKey;
            throw;
        }
        m.m_postingNewKey = previousNewKey;
        if (!posted)
            Refuse(kRefusalPostingFailed, payments::kPostingFailed);
    }
    // --- the table's part of the post. The calculated fields were worked
    // out for the rules above; what follows sets only stored values (nulls
    // filled, the stamps) and the row is written from the stored fields, so
    // they are not worked out again for each value set.
    ds.SetAutoCalcFields(false);
    if (ds.InitNullValues())
        ds.FillNullValues();
    if (ds.OnSysBeforePost)
        ds.OnSysBeforePost(ds);
    for (size_t i = 0; i < st.Fields.size(); ++i)
        st.InsertItem.bind(int(i) + 1, dataset::StorageValue(st.Fields[i], st.Fields[i]->Value()));
    st.InsertItem.queue();
    // --- after the row: the paid documents' dates wait for the statement's recount
    m.m_deferredPaidDocs << std::exchange(m.m_paidDocsToRefresh, {});
    // The record is stored: the insert buffer goes without the cancel's rules.
    {
        const dataset::THeldEvents quiet(ds, dataset::heCancel | dataset::heScroll);
        ds.Cancel();
    }
    m.OldBankaPValues.clear();
    m.PaidDocChosenByVarSym = false;
    ds.SetAutoCalcFields(true);
    m.m_bankItemSeriesCurrency.Filling = false;
}

bool TdmC::BatchPaidDocument(TBankItemsBatch::TState& batch, TDataSet& ds)
{
    if (SkipPaidDocuments())
        return true;
    const QString rada = ds.FieldByName(u"DoklSRada"_s)->AsString();
    const QString cislo = ds.FieldByName(u"DoklSCislo"_s)->AsString();
    if (cislo.isEmpty())
        return true;
    m_paidDocsToRefresh << rada + u'\t' + cislo;
    try {
        // The row's record lock. Another station's lock (or a stale one)
        // goes the way an edit of the row takes it: refused with its user,
        // or taken over and kept to the batch's end. A row no station holds
        // is locked with the unit's others before it commits (its update
        // holds the row until then anyway). A lock this station holds
        // already (its own edit of the row) stays its own.
        const QString key = PaidDocumentLockKey(rada, cislo);
        if (batch.Locks && !batch.Locks->holds(batch.PZTable, key) &&
            !(m_journalUnit && m_journalUnit->m_paidLocksPending.contains(key))) {
            if (!m_journalUnit || batch.Locks->holder(batch.PZTable, key)) {
                try {
                    batch.Locks->acquire(batch.PZTable, key);
                } catch (const db::EngineError& e) {
                    QString user;
                    if (e.isLockConflict(&user) && !user.isEmpty())
                        dataset::TRefusal::RecordLocked(user, e.holderStation()).Raise();
                    throw;
                }
                batch.LocksTaken << key;
            } else {
                m_journalUnit->m_paidLocks = batch.Locks;
                m_journalUnit->m_paidLocksTable = batch.PZTable;
                m_journalUnit->m_paidLocksPending << key;
            }
        }
        const auto number = [&ds](const QString& name) {
            const QVariant v = ds.FieldByName(name)->Value();
            return v.isNull() ? 0.0 : v.toDouble();
        };
        // The row's stamp is the unit's (renewed each second), as the
        // journal lines of the unit take theirs.
        batch.MovePaid.bindAll(
            {number(u"CaCastkaZn"_s), number(u"CaCastkaVlastniZn"_s), JournalRowStamp(), rada, cislo});
        // Sent without waiting for its answer: on a server a failed update
        // spoils the unit, which then fails as a whole at its next
        // statement or its commit; on a file it runs at once.
        batch.MovePaid.queue();
        // The row read for the item's fill holds the amounts before it.
        m_batchPaidRow.reset();
        ForgetVarSymsOf(rada, cislo);
    } catch (const dataset::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The paid document stays as it was and the item is not stored.
        data::RefuseRelatedUpdate(ledger::dmL ? ledger::dmL->PZCaption() : u"CPZ"_s, e);
    }
    // The locks left to the unit's end are taken a few hundred at a time,
    // each group in a few statements; a station holding one refuses the
    // batch (its unit stores nothing of it).
    if (m_journalUnit && m_journalUnit->m_paidLocksPending.size() >= 256)
        TakePendingPaidLocks(*m_journalUnit);
    return true;
}

QVariant TdmC::RegisterValue(TDataSet& reg, const QString& keyField, const QVariant& key, const QString& field)
{
    if (!m_bankItemsBatch)
        return reg.Lookup(keyField, key, field);
    // The register (by its dataset), the key field, the key (a null key
    // apart from an empty one) and the field asked for.
    const QString id = QString::number(quintptr(&reg), 16) + u'\x1f' + keyField + u'\x1f' +
                       (key.isNull() ? u"N"_s : u"V"_s + key.toString()) + u'\x1f' + field;
    if (const auto found = m_batchRegisters.constFind(id); found != m_batchRegisters.constEnd())
        return *found;
    const QVariant value = reg.Lookup(keyField, key, field);
    m_batchRegisters.insert(id, value);
    return value;
}

bool TdmC::PostingAccountsOf(const QString& rada, const QString& druh, QString& ucetD, QString& ucetMD)
{
    ledger::TdmL& l = *ledger::dmL;
    if (!m_bankItemsBatch)
        return l.GetPostingAccounts(rada, druh, ucetD, ucetMD);
    const QString id = rada + u'\x1f' + druh;
    auto found = m_batchPostingAccounts.constFind(id);
    if (found == m_batchPostingAccounts.constEnd()) {
        TPostingAccounts a;
        a.Found = l.GetPostingAccounts(rada, druh, a.UcetD, a.UcetMD);
        found = m_batchPostingAccounts.insert(id, a);
    }
    ucetD = found->UcetD;
    ucetMD = found->UcetMD;
    return found->Found;
}

QString TdmC::SeriesAgendaOf(const QString& rada)
{
    ledger::TdmL& l = *ledger::dmL;
    if (!m_bankItemsBatch)
        return l.LookupDoklRadyAgenda(rada);
    const QString id = u"agenda\x1f"_s + rada;
    if (const auto found = m_batchRegisters.constFind(id); found != m_batchRegisters.constEnd())
        return found->toString();
    const QString agenda = l.LookupDoklRadyAgenda(rada);
    m_batchRegisters.insert(id, agenda);
    return agenda;
}

void TdmC::SplitPaidDesignation(TField* designation, const QString& caption, TField* numberField, TField* seriesField)
{
    ledger::TdmL& l = *ledger::dmL;
    if (m_bankItemsBatch) {
        if (!m_batchSeriesCodes)
            m_batchSeriesCodes = l.SeriesCodes();
        QString rada, cislo;
        if (ledger::TdmL::SplitDocumentNumber(designation->AsString(), *m_batchSeriesCodes, rada, cislo)) {
            seriesField->SetAsString(rada);
            numberField->SetAsString(cislo);
            return;
        }
    }
    l.SplitDocumentNumberToFields(designation, caption, numberField, seriesField);
}

}  // namespace pelorn::documents

namespace pelorn::documents {

void TdmC::TakePendingPaidLocks(TJournalUnit& unit)
{
    if (!unit.m_paidLocks || unit.m_paidLocksPending.isEmpty())
        return;
    db::RecordLocks& locks = *unit.m_paidLocks;
    QStringList keys;
    for (const QString& key : std::exchange(unit.m_paidLocksPending, {}))
        if (!locks.holds(unit.m_paidLocksTable, key))
            keys << key;
    db::LockInfo holder;
    if (!locks.tryAcquireAll(unit.m_paidLocksTable, keys, &holder)) {
        if (!holder.user.isEmpty())
            dataset::TRefusal::RecordLocked(holder.user, holder.station).Raise();
        throw db::EngineError::recordLocked(holder.user, unit.m_paidLocksTable);
    }
    // Taken and given back inside the unit, as the edits of the rows would.
    locks.release(unit.m_paidLocksTable, keys);
}

}  // namespace pelorn::documents
