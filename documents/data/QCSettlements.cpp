/*
 * Settles receivable and payable records of CPZ.DB by creating internal documents and moving the
 * paid amounts of the records with them. The three user-driven settlements (a paid advance,
 * payment differences, a mutual offset) ask their questions through m_ui, read records into
 * TRecord, build TDocument values and hand them to SettleRecord, which handles one record as one
 * transaction. Its TUnitOutcome comes back either as a message box or as a line in m_protocol,
 * which Finish offers to show. The revaluation part only reads: it returns candidate records with
 * their payments already summed. The static query builders fix a column order that their readers
 * rely on by position.
 */
#include "documents/data/QCSettlements.h"

#include "documents/data/DataModC.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/db/ByteCollation.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace pelorn::documents {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

namespace {
// Shared by every instance in the process, so a hook set through SetBeforeAdjustHook stays in
// force until it is replaced; an empty function switches it off.
std::function<void()> s_beforeAdjust;

// The same three types are excluded in the SQL of RevaluationCondition; a change to one list must
// be made in the other too.
bool IsAdvanceType(const QString& typ) { return typ == u"P"_s || typ == u"Z"_s || typ == u"J"_s; }

// The account of a settled advance: the advance account's three leading
// characters followed by characters 4 to 6 of the journal line's account,
// or the advance account itself when the line has none.
QString AdvanceSideAccount(const QString& advance, const QString& lineAccount)
{
    const QString analytic = lineAccount.mid(3, 3);
    // With the advance account 324100 and a line account 324205 the result is 324205. A line
    // account of only 324 has no characters from the fourth on, so the result is 324100 unchanged.
    return analytic.isEmpty() ? advance : advance.left(3) + analytic;
}
}  // namespace

// Today is read once, here. Document dates, default periods and protocol headings all come from
// it, so an object kept past midnight goes on using the day it was created.
TPZSettlements::TPZSettlements(TdmC& module, TSettlementUi& ui)
    : Today(QDate::currentDate()), m_module(module), m_ui(ui)
{
}

void TPZSettlements::SetBeforeAdjustHook(std::function<void()> hook) { s_beforeAdjust = std::move(hook); }

// Called by SettleRecord inside the open transaction, after the documents are created and before
// the paid amounts change. A standard exception thrown by the hook therefore ends the unit as
// Failed, before the commit.
void TPZSettlements::BeforeAdjust()
{
    if (s_beforeAdjust)
        s_beforeAdjust();
}

QString TPZSettlements::NoSeriesText() { return u"Nebyla vybrána dokladová řada, zúčtování nebylo provedeno."_s; }

// Returned with its placeholders open: AddOutcomeLine fills %1 with the record's designation and
// %2 with the user who holds the lock.
QString TPZSettlements::LockText()
{
    return u"U dokladu %1 se vyskytla chyba blokování záznamu uživatelem %2. Zúčtování nebylo provedeno."_s;
}

// Empty while the ledger module does not exist, so a caption can be asked for at any time.
QString TPZSettlements::Caption() const { return ledger::dmL ? ledger::dmL->PZCaption() : QString(); }

// --- reading the records --------------------------------------------------------------------

namespace {
// The order is a contract with ReadRecord, which takes the columns by position: 19 texts, 11
// numbers, 2 flags and 2 dates. A field added here must be added there at the same place. The
// list's length also tells ReadRevaluationCandidates where its two sums begin.
const QStringList kRecordFields{u"DoklSRada"_s,      u"DoklSCislo"_s,    u"DokladS"_s,
                                u"TypDokladu"_s,     u"SmerPlatby"_s,    u"Mena"_s,
                                u"Firma"_s,          u"ParZnak"_s,       u"UcetMD"_s,
                                u"UcetD"_s,          u"Stredisko"_s,     u"Vykon"_s,
                                u"Zakazka"_s,        u"Text"_s,          u"BaUcet"_s,
                                u"KodBanky"_s,       u"SpecSym"_s,       u"VarSym"_s,
                                u"KonSym"_s,         u"Celkem"_s,        u"Uhrazeno"_s,
                                u"Zalohy"_s,         u"UhrazenoDrive"_s, u"CelkemVlastni"_s,
                                u"UhrazVlastni"_s,   u"ZalohyVlastni"_s, u"UhrazenoDriveVlastni"_s,
                                u"Kurz"_s,           u"KurzMn"_s,        u"UhrazenoPrevPrik"_s,
                                u"Stornovano"_s,     u"UhrazenoVse"_s,   u"KdyUcPripad"_s,
                                u"DatumPoslUhrady"_s};

// Expects the statement to stand on a row whose first columns are kRecordFields in their order.
// Columns after them are left alone, which lets the revaluation query append its sums.
TPZSettlements::TRecord ReadRecord(db::Statement& st)
{
    TPZSettlements::TRecord r;
    int i = 0;
    // The four readers share the counter i, and each call moves it by exactly one, on null as
    // well; without the step on null, all later fields would shift by a column. A null becomes an
    // empty text, 0.0, false or an invalid date, so later code cannot tell a null amount from a
    // zero one.
    const auto text = [&] { return st.isNull(i) ? (++i, QString()) : st.text(i++); };
    const auto real = [&] { return st.isNull(i) ? (++i, 0.0) : st.real(i++); };
    const auto flag = [&] { return st.isNull(i) ? (++i, false) : st.boolean(i++); };
    const auto date = [&] { return st.isNull(i) ? (++i, QDate()) : st.date(i++); };
    // The assignments must stay in this sequence, because each call consumes the next column.
    r.DoklSRada = text();
    r.DoklSCislo = text();
    r.DokladS = text();
    r.TypDokladu = text();
    r.SmerPlatby = text();
    r.Mena = text();
    r.Firma = text();
    r.ParZnak = text();
    r.UcetMD = text();
    r.UcetD = text();
    r.Stredisko = text();
    r.Vykon = text();
    r.Zakazka = text();
    r.Text = text();
    r.BaUcet = text();
    r.KodBanky = text();
    r.SpecSym = text();
    r.VarSym = text();
    r.KonSym = text();
    r.Celkem = real();
    r.Uhrazeno = real();
    r.Zalohy = real();
    r.UhrazenoDrive = real();
    r.CelkemVlastni = real();
    r.UhrazVlastni = real();
    r.ZalohyVlastni = real();
    r.UhrazenoDriveVlastni = real();
    r.Kurz = real();
    r.KurzMn = real();
    r.UhrazenoPrevPrik = real();
    r.Stornovano = flag();
    r.UhrazenoVse = flag();
    r.KdyUcPripad = date();
    r.DatumPoslUhrady = date();
    return r;
}
}  // namespace

// Runs one query per key and keeps the order of the keys. A key with no row is skipped without an
// error, so the result can be shorter than the input; callers have to check its size before they
// index it.
std::vector<TPZSettlements::TRecord> TPZSettlements::ReadRecords(const std::vector<TPZKey>& keys)
{
    db::Database& database = *m_module.dbS();
    std::vector<TRecord> out;
    for (const TPZKey& key : keys) {
        SqlBuilder q;
        q.raw(u"select "_s).identList(kRecordFields).raw(u" from "_s).ident(database.requireTable(u"CPZ.DB"_s));
        q.raw(u" where "_s)
            .append(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {key.DoklSRada, key.DoklSCislo}));
        db::Statement st = database.prepare(q);
        if (st.next())
            out.push_back(ReadRecord(st));
    }
    return out;
}

// Reads the whole table into memory before anything is settled, so the settlement loop works on a
// snapshot and its own writes do not disturb an open cursor. The ordering by key also sets the
// order in which documents are created and protocol lines appear.
std::vector<TPZSettlements::TRecord> TPZSettlements::ReadAllRecords()
{
    db::Database& database = *m_module.dbS();
    SqlBuilder q;
    q.raw(u"select "_s).identList(kRecordFields).raw(u" from "_s).ident(database.requireTable(u"CPZ.DB"_s));
    q.raw(u" order by "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s});
    std::vector<TRecord> out;
    db::Statement st = database.prepare(q);
    while (st.next())
        out.push_back(ReadRecord(st));
    return out;
}

namespace {

// The candidate condition of the revaluation on the receivables and
// payables table under the alias A: a foreign currency, the accounting
// date in the range, no advance. (Cancelled records and records marked as
// paid are left out by the caller: a server plans the conditions on those
// flags as if they left next to no rows, and then runs the sums once per
// candidate.)
void RevaluationCondition(SqlBuilder& q, const QString& a, const QString& home, const QDate& start, const QDate& date)
{
    // Writes the alias and the column name and returns the same builder, so that the rest of the
    // condition can be chained on.
    const auto col = [&](const QString& name) -> SqlBuilder& { return q.raw(a + u'.').ident(name); };
    col(u"Mena"_s).raw(u" is not null and "_s);
    col(u"Mena"_s).raw(u" <> '' and "_s);
    col(u"Mena"_s).raw(u" <> "_s).value(home).raw(u" and "_s);
    // The range includes both end dates. The bracket opened here closes after the type list and is
    // needed: without it the "or" would let through advances-free rows of any date or currency.
    col(u"KdyUcPripad"_s).raw(u" between "_s).value(start).raw(u" and "_s).value(date).raw(u" and ("_s);
    // A null type needs its own test, because "not in" yields unknown for null and the row would
    // be dropped.
    col(u"TypDokladu"_s).raw(u" is null or "_s);
    col(u"TypDokladu"_s).raw(u" not in ('P', 'Z', 'J'))"_s);
}

}  // namespace

// Returns the sums as whole hundredths, not as amounts: 80.15 comes back as 8015. Cancelled
// records and records marked as paid are still in the result and have to be dropped by the caller.
std::vector<TPZSettlements::TCandidate> TPZSettlements::ReadRevaluationCandidates(const QString& home,
                                                                                  const QDate& start, const QDate& date)
{
    // One statement: the candidates (c), the payments of the five sources
    // that point at one of them and are dated in the range (u), summed per
    // candidate (t), and the candidates' rows with their sums. Only the
    // candidates' payments are joined to their series and headers and
    // grouped. Each amount is rounded to hundredths before it is added, so
    // the sums are exact; a payment in the other direction than the record
    // counts negative. The currency sum takes a bank item's foreign amount
    // when it is in the record's currency, else the payment's amount when
    // the payment's currency (of its series, or its own) is the record's.
    // Keys compare by their bytes: the columns' Czech collation holds only
    // identical texts equal, so the matches are the same.
    db::Database& database = *m_module.dbS();
    const auto name = [&](const QString& t) { return database.requireTable(t); };
    const QString bytes = u" collate "_s + db::quoteIdentifier(QString::fromLatin1(db::kCollationBytes));
    const QString pz = name(u"CPZ.DB"_s);
    SqlBuilder q;
    q.raw(u"with c(k0, k1, s, m) as (select p."_s).ident(u"DoklSRada"_s).raw(u", p."_s).ident(u"DoklSCislo"_s);
    q.raw(u", p."_s).ident(u"SmerPlatby"_s).raw(u", p."_s).ident(u"Mena"_s).raw(u" from "_s).ident(pz);
    q.raw(u" p where "_s);
    RevaluationCondition(q, u"p"_s, home, start, date);
    q.raw(u"), u(k0, k1, g, v, a, mena, cz, mc, m) as ("_s);
    // Describes how the five payment tables differ, so that one loop can write all branches of the
    // union with the same nine columns.
    struct Source {
        const char* table;
        const char* header;   // the header of an item, joined by series and number
        bool seriesCurrency;  // the currency of the payment's series, else its own
        bool foreign;         // a bank item's foreign amount and currency
    };
    const Source sources[] = {{"CPOKL.DB", nullptr, true, false},
                              {"CBANKAP.DB", nullptr, true, true},
                              {"CINTDOKL.DB", nullptr, false, false},
                              {"CPOKLSD.DB", "CPOKL.DB", true, false},
                              {"CINTDOKLSD.DB", "CINTDOKL.DB", false, false}};
    bool first = true;
    for (const Source& s : sources) {
        // "Union all" is required, since a plain union would merge two identical payments into one
        // and lower the sum.
        if (!first)
            q.raw(u" union all "_s);
        first = false;
        // Two missing directions count as equal through coalesce, giving 1. A missing direction
        // against a filled one gives -1.
        q.raw(
            u"select c.k0, c.k1, case when coalesce(p.\"SmerPlatby\", '') = coalesce(c.s, '') then 1 else -1 "
            "end, p.\"CastkaVlastni\", p.\"Castka\", "_s);
        q.raw(s.seriesCurrency ? u"r.\"Mena\""_s : u"p.\"Mena\""_s);
        // Sources without a foreign amount supply nulls to keep the columns of the union aligned.
        // In the later case expression "mc = m" is then not true, and the test on the payment's
        // own currency decides.
        q.raw(s.foreign ? u", p.\"CastkaCizi\", p.\"MenaCizi\""_s : u", null, null"_s);
        q.raw(u", c.m from "_s).ident(name(QString::fromLatin1(s.table)));
        q.raw(u" p join c on c.k0 = p.\"DoklSRada\""_s + bytes + u" and c.k1 = p.\"DoklSCislo\""_s + bytes);
        // An inner join, so an item whose header row does not exist is left out of both sums.
        if (s.header)
            q.raw(u" join "_s)
                .ident(name(QString::fromLatin1(s.header)))
                .raw(u" h on h.\"DoklRada\" = p.\"DoklRada\" and h.\"DoklCislo\" = p.\"DoklCislo\""_s);
        // A left join, unlike the one to the header: a payment with an unknown series still counts
        // in the home sum, but with no currency it adds nothing to the currency sum unless its
        // foreign currency matches.
        if (s.seriesCurrency)
            q.raw(u" left join "_s).ident(name(u"LDOKLADY.DB"_s)).raw(u" r on r.\"Rada\" = p.\"DoklRada\""_s);
        q.raw(u" where p.\"KdyUcPripad\" between "_s).value(start).raw(u" and "_s).value(date);
    }
    // For a record with direction P, a P payment of 100.25 and an opposite one of 20.10 give h =
    // 10025 - 2010 = 8015. For f, a payment of which neither currency is the record's adds 0,
    // though it still counts in full in h.
    q.raw(u"), t(k0, k1, h, f) as (select k0"_s + bytes + u", k1"_s + bytes +
          u", sum(g * round(v * 100)), sum(g * case when mc = m then round(cz * 100) when mena = m then "
          "round(a * 100) else 0 end) from u group by 1, 2) select "_s);
    for (int i = 0; i < kRecordFields.size(); ++i)
        q.raw(i ? u", p."_s : u"p."_s).ident(kRecordFields[i]);
    // The left join keeps candidates without payments in the range; their sums are null and are
    // read as 0 below.
    q.raw(u", t.h, t.f from "_s)
        .ident(pz)
        .raw(u" p left join t on t.k0 = p.\"DoklSRada\""_s + bytes + u" and t.k1 = p.\"DoklSCislo\""_s + bytes +
             u" where "_s);
    // The condition is repeated on the outer table because the left join does not restrict it.
    // Both uses must get the same arguments, or rows would appear that were never candidates and
    // would show zero sums.
    RevaluationCondition(q, u"p"_s, home, start, date);
    q.raw(u" order by p."_s).ident(u"DoklSRada"_s).raw(u", p."_s).ident(u"DoklSCislo"_s);
    std::vector<TCandidate> out;
    db::Statement st = database.prepare(q);
    // The two sums follow the record's columns, so h is at this index (34 with the present field
    // list) and f at the next.
    const int sums = static_cast<int>(kRecordFields.size());
    const auto hundredths = [&st](int i) { return st.isNull(i) ? std::int64_t(0) : std::llround(st.real(i)); };
    while (st.next()) {
        TCandidate c;
        c.Record = ReadRecord(st);
        c.PaidHome = hundredths(sums);
        c.PaidCurrency = hundredths(sums + 1);
        out.push_back(std::move(c));
    }
    return out;
}

// --- one record, one unit of work -----------------------------------------------------------

TPZSettlements::TUnitOutcome TPZSettlements::SettleRecord(const TRecord& record,
                                                          const std::vector<TDocument>& documents, double uhrazeno,
                                                          double uhrazVlastni, const QString& pairAgenda,
                                                          const QString& pairDoklad, int pairKlic,
                                                          const QString& pairMark)
{
    // Creates the documents and adjusts the record as one transaction, reporting the result in the
    // outcome instead of throwing standard exceptions. Result becomes Settled only after the
    // commit has returned. Text holds the lock owner's name for Locked and an error message for
    // DocumentFailed or Failed. Documents lists the created documents only when the unit was
    // settled.
    TUnitOutcome outcome;
    db::Database& database = *m_module.dbS();
    const QString table = database.requireTable(u"CPZ.DB"_s);
    // The tab keeps the two parts of the key apart: series A1 with number 2 and series A with
    // number 12 would otherwise both give A12.
    const QString lockKey = record.DoklSRada + u'\t' + record.DoklSCislo;
    // With both amounts zero the record itself is not changed, so neither a lock nor an adjustment
    // is needed. The advance settlement works this way.
    const bool adjusts = uhrazeno != 0.0 || uhrazVlastni != 0.0;
    db::RecordLocks* locks = adjusts ? database.recordLocks() : nullptr;
    bool taken = false;
    // A lock that is already held is used as it is and stays held afterwards; only a lock taken
    // here is given back here, which is what "taken" records.
    if (locks && !locks->holds(table, lockKey)) {
        db::LockInfo holder;
        if (!locks->tryAcquire(table, lockKey, &holder)) {
            outcome.Result = TUnitResult::Locked;
            outcome.Text = holder.user;
            return outcome;
        }
        taken = true;
    }
    try {
        // The transaction lives inside the try block, so it has ended, committed or not, before
        // the lock is released below. Releasing earlier would let another user at the record while
        // its change was still pending.
        db::Transaction tx(database);
        for (const TDocument& d : documents) {
            QString message, doklad;
            // The first document that fails ends the unit. The commit is then skipped, and the
            // designations collected so far are cleared because they must not be reported as
            // created.
            if (!m_module.CreateInternalDocument(d, message, doklad)) {
                outcome.Result = TUnitResult::DocumentFailed;
                outcome.Text = message;
                outcome.Documents.clear();
                break;
            }
            outcome.Documents << doklad;
        }
        if (outcome.Result != TUnitResult::DocumentFailed) {
            BeforeAdjust();
            if (adjusts)
                AdjustPaidAmounts(database, record, uhrazeno, uhrazVlastni);
            tx.commit();
            outcome.Result = TUnitResult::Settled;
        }
    } catch (const std::exception& e) {
        // An exception can come from the documents, the hook, the adjustment or the commit itself;
        // in each case Settled has not been set yet, so the pairing mark below is not written
        // either.
        outcome.Result = TUnitResult::Failed;
        outcome.Text = QString::fromUtf8(e.what());
        outcome.Documents.clear();
    }
    if (taken)
        locks->release(table, lockKey);
    // The pairing mark of the paying document follows the settlement in a
    // unit of its own: the settlement stays when the mark cannot be written,
    // which the pairing tells the user once its own unit has ended, so that
    // the mark is set by hand.
    if (outcome.Result == TUnitResult::Settled && !pairAgenda.isEmpty())
        m_module.SetPairingMarkOfPayment(pairAgenda, pairDoklad, pairKlic, pairMark);
    return outcome;
}

QString TPZSettlements::ErrorInSentence(const QString& text)
{
    // The messages put an error text inside a sentence of their own, which
    // ends with its own full stop.
    QString s = text;
    while (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

void TPZSettlements::RefreshTables()
{
    // Closed tables and tables in the middle of an edit are skipped; the user's unsaved input is
    // not touched by a settlement.
    for (TFTable* t :
         {&m_module.taPZ, &m_module.taIntDokl, &m_module.taDenik, &m_module.taPrevPrik, &m_module.taPrevPrikP})
        if (t->Active() && t->State() == dataset::TDataSetState::dsBrowse)
            t->Refresh();
    if (ledger::dmL && ledger::dmL->taDoklRady.Active() &&
        ledger::dmL->taDoklRady.State() == dataset::TDataSetState::dsBrowse)
        ledger::dmL->taDoklRady.Refresh();
}

// Ends a settlement that keeps a protocol. The question, with the series filled in, appears when
// something was settled or when askAlways is set, and the protocol is shown only on Yes. Otherwise
// noneInfo is shown, so a caller that passes askAlways may leave it empty.
void TPZSettlements::Finish(const QString& series, int count, const QString& doneQuestion, const QString& noneInfo,
                            bool askAlways)
{
    RefreshTables();
    // The settlement loops put the text of the current operation in the caption; this puts the
    // normal one back.
    m_ui.SetCaption(Caption());
    if (count >= 1 || askAlways) {
        if (MsgBoxQuestion(Caption(), doneQuestion.arg(series)) == IDYES)
            m_ui.ShowProtocol(Caption(), m_protocol.join(u"\r\n"_s));
    } else {
        MsgBoxInfo(Caption(), noneInfo);
    }
}

// --- advances ---------------------------------------------------------------------------------

TSettlementQuery TPZSettlements::AdvanceJournalLinesQuery(const QString& firma, const QString& advanceAccount)
{
    db::Database& database = *m_module.dbS();
    const QString denik = db::quoteIdentifier(database.requireTable(u"CDENIK.DB"_s));
    TSettlementQuery q;
    // SettleAdvance reads this row by position: 0 the document, 3 and 4 the accounts, 5 the
    // amount, 7 the agenda, 8 the key. Columns must not be reordered without changing it.
    q.SqlText =
        u"SELECT \"Doklad\", \"KdyUcPripad\", \"Text\", \"UcetMD\", \"UcetD\", \"Celkem\", \"Firma\", "
        "\"Agenda\", \"Klic\" FROM %1 WHERE (\"Firma\" IS NULL OR \"Firma\" = '' OR \"Firma\" = :Firma) "
        "AND (\"ParZnak\" IS NULL OR \"ParZnak\" = '') AND (substr(\"UcetMD\", 1, 3) = :Ucet OR "
        "substr(\"UcetD\", 1, 3) = :Ucet) ORDER BY \"KdyUcPripad\""_s.arg(denik);
    // Only the first three characters of the account are compared, so an advance account 324100
    // also finds lines on 324205, on either side.
    q.Params = {{u"Firma"_s, firma}, {u"Ucet"_s, advanceAccount.left(3)}};
    return q;
}

TSettlementQuery TPZSettlements::AdvancePaymentsQuery(const QString& firma, const QString& advanceAccount)
{
    db::Database& database = *m_module.dbS();
    const auto name = [&](const QString& t) { return db::quoteIdentifier(database.requireTable(t)); };
    // %1 is a column prefix: empty for the cash and internal documents, and "i." for bank items,
    // whose columns must be told apart from those of the joined header.
    const QString match =
        u"(%1\"Firma\" IS NULL OR %1\"Firma\" = '' OR %1\"Firma\" = :Firma) AND (%1\"ParZnak\" IS "
        "NULL OR %1\"ParZnak\" = '') AND (substr(%1\"UcetMD\", 1, 3) = :Ucet OR "
        "substr(%1\"UcetD\", 1, 3) = :Ucet)"_s;
    TSettlementQuery q;
    // Cash documents, bank items and internal documents are brought to one row shape, which
    // SettleAdvance reads by position: 5 the amount, 7 and 8 the VAT parts, 9 the agenda, 10 the
    // key. Bank items take their document designation from the header. The agenda constants are
    // the same codes SettleAdvance accepts for pairing. Sorting is by column number, here the
    // date, as it applies to the union as a whole.
    q.SqlText =
        u"SELECT \"Doklad\", \"KdyUcPripad\", \"Text\", \"UcetMD\", \"UcetD\", \"CastkaVlastni\", \"Firma\", "
        "\"DPHz\", \"DPHs\", 'P' AS \"Agenda\", 0 AS \"Klic\" FROM %1 WHERE %4\r\nUNION ALL\r\n"
        "SELECT h.\"Doklad\", i.\"KdyUcPripad\", i.\"Text\", i.\"UcetMD\", i.\"UcetD\", i.\"CastkaVlastni\", "
        "i.\"Firma\", i.\"DPHz\", i.\"DPHs\", 'B' AS \"Agenda\", i.\"Klic\" FROM %2 i JOIN %3 h ON "
        "h.\"DoklRada\" = i.\"DoklRada\" AND h.\"DoklCislo\" = i.\"DoklCislo\" WHERE %5\r\nUNION ALL\r\n"
        "SELECT \"Doklad\", \"KdyUcPripad\", \"Text\", \"UcetMD\", \"UcetD\", \"CastkaVlastni\", \"Firma\", "
        "\"DPHz\", \"DPHs\", 'ID' AS \"Agenda\", 0 AS \"Klic\" FROM %6 WHERE %4\r\nORDER BY 2"_s.arg(
            name(u"CPOKL.DB"_s), name(u"CBANKAP.DB"_s), name(u"CBANKA.DB"_s), match.arg(QString()), match.arg(u"i."_s),
            name(u"CINTDOKL.DB"_s));
    q.Params = {{u"Firma"_s, firma}, {u"Ucet"_s, advanceAccount.left(3)}};
    return q;
}

// The partner's row in the one table and its rows in the other are returned together; "union all"
// keeps an account that is listed in both twice.
TSettlementQuery TPZSettlements::PartnerAccountsQuery(db::Database& database, const QString& firma)
{
    TSettlementQuery q;
    q.SqlText =
        u"SELECT \"BaUcet\", \"KodBanky\", \"SpecSym\" FROM %1 WHERE \"Firma\" = :Firma\r\nUNION ALL\r\n"
        "SELECT \"BaUcet\", \"KodBanky\", \"SpecSym\" FROM %2 WHERE \"Firma\" = :Firma"_s.arg(
            db::quoteIdentifier(database.requireTable(u"LADRESY.DB"_s)),
            db::quoteIdentifier(database.requireTable(u"LADRUCT.DB"_s)));
    q.Params = {{u"Firma"_s, firma}};
    return q;
}

bool TPZSettlements::SettleAdvanceWithoutVat(const TPZKey& key) { return SettleAdvance(key, false); }

bool TPZSettlements::SettleAdvanceWithVat(const TPZKey& key) { return SettleAdvance(key, true); }

// Checks and questions come first and nothing is written until SettleRecord, so giving up at any
// dialog leaves the data as it was. Returns true only when the documents were created and
// committed.
bool TPZSettlements::SettleAdvance(const TPZKey& key, bool withVat)
{
    const std::vector<TRecord> records = ReadRecords({key});
    if (records.empty())
        return false;
    const TRecord& r = records.front();
    ledger::TdmL& l = *ledger::dmL;
    const bool receivable = r.SmerPlatby == u"P"_s;
    // The record's direction picks the account: P uses the one for received advances, any other
    // value the one for given advances.
    const QString advance = l.FirmaString(receivable ? u"UcetZalohyPrijate"_s : u"UcetZalohyPoskytnute"_s);
    if (advance.isEmpty()) {
        MsgBoxError(Caption(), u"V nastavení firmy není zadán účet pro zúčtování záloh."_s);
        return false;
    }
    QVariantList row;
    if (withVat) {
        if (!m_ui.SelectRecord(u"Úhrady"_s, AdvancePaymentsQuery(r.Firma, advance), row))
            return false;
    } else if (!m_ui.SelectRecord(u"Vyberte zaplacenou zálohu pro zúčtování"_s,
                                  AdvanceJournalLinesQuery(r.Firma, advance), row)) {
        return false;
    }
    if (row.size() < 9)
        return false;
    const QString doklad = row.at(0).toString();
    TDocument base;
    TDocument vat;
    QString pairAgenda;
    int pairKlic = 0;
    if (withVat) {
        const QString vatAccount =
            receivable ? m_module.AdvanceVatAccountReceived() : m_module.AdvanceVatAccountGiven();
        const double vatAmount = RoundEx(-2, row.at(7).toDouble() + row.at(8).toDouble());
        // The payment is split so that both documents add up to it. With an amount of 1210.00 and
        // VAT parts of 0 and 210.00, vat gets 210.00 and base gets 1000.00.
        base.Amount = RoundEx(-2, row.at(5).toDouble()) - vatAmount;
        vat.Amount = vatAmount;
        base.UcetMD = receivable ? advance : r.UcetMD;
        base.UcetD = receivable ? r.UcetD : advance;
        vat.UcetMD = receivable ? advance : vatAccount;
        vat.UcetD = receivable ? vatAccount : advance;
        pairAgenda = row.at(9).toString();
        pairKlic = row.at(10).toInt();
    } else {
        base.Amount = RoundEx(-2, row.at(5).toDouble());
        // The line's account is taken from the side where the advance was posted: UcetD (index 4)
        // for a receivable, UcetMD (index 3) for a payable. The settlement then posts it on the
        // opposite side, against the record's own account.
        if (receivable) {
            base.UcetMD = AdvanceSideAccount(advance, row.at(4).toString());
            base.UcetD = r.UcetMD;
        } else {
            base.UcetMD = r.UcetD;
            base.UcetD = AdvanceSideAccount(advance, row.at(3).toString());
        }
        // The record's account is one side of the document, so an empty one stops the settlement
        // before a series is asked for.
        if ((receivable ? r.UcetMD : r.UcetD).isEmpty()) {
            MsgBoxError(Caption(),
                        u"V aktuálním záznamu pohledávek a závazků není vyplněn účet. Zadejte nejprve "
                        "účty nebo záznam zaúčtujte."_s);
            return false;
        }
        pairAgenda = row.at(7).toString();
        pairKlic = row.at(8).toInt();
    }
    QString series;
    if (!m_ui.SelectSeries(u"interních dokladů pro zúčtování zálohy"_s, u"ID"_s, series)) {
        MsgBoxInfo(Caption(), NoSeriesText());
        return false;
    }
    std::vector<TDocument> documents;
    // The loop goes through pointers so that the shared fields are written into base and vat
    // themselves, and each is copied into the list once complete. The base document comes first
    // and is thus created first.
    for (TDocument* d : withVat ? std::vector<TDocument*>{&base, &vat} : std::vector<TDocument*>{&base}) {
        d->Rada = series;
        d->ParZnak = r.ParZnak;
        d->Date = Today;
        d->Firma = r.Firma;
        d->Text = u"Zúčtování zálohy"_s;
        d->Poznamka = u"Zúčtování zálohy "_s + doklad;
        d->Stredisko = r.Stredisko;
        d->Vykon = r.Vykon;
        d->Zakazka = r.Zakazka;
        d->PostAutomatically = true;
        documents.push_back(*d);
    }
    // The journal's pairing agenda is the source's; only cash, bank and
    // internal documents carry a mark the pairing writes.
    if (pairAgenda != u"P"_s && pairAgenda != u"B"_s && pairAgenda != u"ID"_s)
        pairAgenda.clear();
    // Zero amounts leave the record's paid amounts alone here and take no lock. Both documents
    // share one transaction, so a failure of the VAT document also prevents the base document from
    // being committed. The record's designation is passed as the mark for the payment.
    const TUnitOutcome outcome = SettleRecord(r, documents, 0.0, 0.0, pairAgenda, doklad, pairKlic, r.DokladS);
    RefreshTables();
    if (outcome.Result != TUnitResult::Settled) {
        QString text = outcome.Text;
        if (outcome.Result == TUnitResult::Locked)
            text = u"Záznam uzamčen uživatelem %1."_s.arg(outcome.Text);
        MsgBoxError(Caption(), u"Při zúčtování zálohy %1 se vyskytla chyba %2. Zúčtování nebylo provedeno."_s.arg(
                                   r.DokladS, ErrorInSentence(text)));
        return false;
    }
    MsgBoxInfo(Caption(), u"Záloha %1 byla zúčtována dokladem %2"_s.arg(doklad, outcome.Documents.join(u", "_s)));
    return true;
}

// --- payment differences ----------------------------------------------------------------------

int TPZSettlements::SettlePaymentDifferences()
{
    m_protocol.clear();
    if (MsgBoxQuestion(Caption(), u"Zúčtovat haléřové vyrovnání a kurzové rozdíly?"_s) != IDYES)
        return 0;
    QString series;
    if (!m_ui.SelectSeries(u"interních dokladů pro zúčtování rozdílů plateb"_s, u"ID"_s, series)) {
        MsgBoxInfo(Caption(), NoSeriesText());
        return 0;
    }
    QDate from = BooksOpeningDate(), to = Today;
    if (!m_ui.AskDatePair(u"Zadejte období pro výběr záznamů"_s, u"Datum od"_s, u"Datum do"_s, from, to))
        return 0;
    ledger::TdmL& l = *ledger::dmL;
    const QString home = l.FirmaString(u"Mena"_s);
    // Stays 1 if the dialog leaves it unchanged. It limits only rounding differences; exchange
    // differences are settled at any size.
    int limit = 1;
    m_ui.AskInt(Caption(), u"Maximální nedoplatek nebo přeplatek, který se má automaticky zúčtovat (%1)"_s.arg(home),
                limit);
    m_protocol << u"Protokol o zúčtování haléřového vyrovnání a kurzových rozdílů \r\n(menších nebo rovno %1 %2)"_s
                      .arg(limit)
                      .arg(home)
               << u"Dne %1"_s.arg(Today.toString(u"d.M.yyyy"_s)) << QString();
    const std::vector<TRecord> records = ReadAllRecords();
    int count = 0, within = 0;
    for (const TRecord& r : records) {
        // A record without a valid accounting date is never settled here; both ends of the period
        // belong to it.
        if (!r.KdyUcPripad.isValid() || r.KdyUcPripad < from || r.KdyUcPripad > to)
            continue;
        ++within;
        if (within % 10 == 0)
            m_ui.ShowStatus(u"Probíhá zúčtování rozdílů plateb ... %1/%2"_s.arg(within).arg(records.size()));
        const double homeRest = r.HomeRemainder();
        const double docRest = r.DocumentRemainder();
        const bool homeCurrency = r.Mena == home || r.Mena.isEmpty();
        QString text, lossAccount, gainAccount;
        // 0.009 stands just below one hundredth: a remainder of 0.01 passes while floating-point
        // residue such as 0.000001 does not. With a limit of 1, a remainder of 0.40 is settled and
        // one of 1.50 is left open.
        if (!IsAdvanceType(r.TypDokladu) && !r.Stornovano && homeCurrency && std::abs(homeRest) > 0.009 &&
            std::abs(homeRest) <= limit) {
            text = u"Haléřové vyrovnání"_s;
            lossAccount = l.FirmaString(u"UcetNedoplatkuNaklady"_s);
            gainAccount = l.FirmaString(u"UcetNedoplatkuVynosy"_s);
        } else if (!homeCurrency && std::abs(docRest) < 0.01 && std::abs(homeRest) > 0.009) {
            text = u"Kurzový rozdíl"_s;
            lossAccount = l.FirmaString(u"UcetKurzRozNaklady"_s);
            gainAccount = l.FirmaString(u"UcetKurzRozVynosy"_s);
        } else {
            continue;
        }
        // The last payment's date is preferred. Without one, a record covered by advances alone
        // gets its own accounting date, and any other gets Today.
        QDate date = r.DatumPoslUhrady;
        if (!date.isValid())
            date = (r.Uhrazeno != 0.0 || r.UhrazenoDrive != 0.0 || r.Zalohy == 0.0) ? Today : r.KdyUcPripad;
        m_ui.SetCaption(text);
        // A receivable (P) with 0.40 still open is a loss: the loss account goes to UcetMD, the
        // record's UcetMD to UcetD, and the direction is P. For a payable (V) the signs are the
        // other way round, so an open 0.40 is a gain and goes to the gain account with direction
        // V.
        const bool loss = (r.SmerPlatby == u"P"_s && homeRest > 0.009) || (r.SmerPlatby == u"V"_s && homeRest <= -0.01);
        const QString partner = r.SmerPlatby == u"P"_s ? r.UcetMD : r.UcetD;
        TDocument d;
        d.UcetMD = loss ? lossAccount : partner;
        d.UcetD = loss ? partner : gainAccount;
        d.SmerPlatby = loss ? u"P"_s : u"V"_s;
        if (d.UcetMD.isEmpty() || d.UcetD.isEmpty()) {
            m_protocol << u"Chyba při zúčtování rozdílů plateb. Není zadán účet u dokladové řady %1 nebo účet pro "
                          "rozdíly plateb v Nastavení firmy. Zúčtování neprovedeno."_s.arg(r.DoklSRada);
            continue;
        }
        // Tested for each record, because the date can differ from one record to the next.
        if (!l.IsDateInZpracovavaneObdobi(date)) {
            m_protocol << u"Chyba při zúčtování rozdílů plateb. Datum zúčtování spadá mimo zpracovávané období. "
                          "Zúčtování neprovedeno."_s;
            continue;
        }
        const double amount = RoundEx(-2, std::abs(homeRest));
        FillRecordDocument(d, r, series, date, amount, text);
        // The document carries the amount without a sign, while the record's paid amounts need it:
        // an overpayment of 0.40 gives a document of 0.40 and an adjustment of -0.40.
        const double signedAmount = homeRest > 0 ? amount : -amount;
        // For a foreign record the first amount is 0, since its remainder in its own currency is
        // already below a hundredth; only the home amount moves.
        const TUnitOutcome outcome = SettleRecord(r, {d}, homeCurrency ? signedAmount : 0.0, signedAmount);
        if (AddOutcomeLine(r, outcome))
            ++count, m_protocol << u"Úhrada dokladu %1 byla dorovnána dokladem %2"_s.arg(r.Designation(),
                                                                                         outcome.Documents.value(0));
    }
    m_protocol << QString()
               << (count > 0 ? u"Zúčtováno %1 záznamů haléřového vyrovnání a kurzových rozdílů"_s.arg(count)
                             : u"Nenalezen žádný rozdíl platby ani kurzový rozdíl ke zúčtování."_s);
    Finish(series, count,
           u"Haléřové vyrovnání a kurzové rozdíly byly zúčtovány v interních dokladech, řada %1. Zobrazit protokol o "
           "zúčtování?"_s,
           QString(), true);
    return count;
}

// Fills what every document for a record has in common and ties it to the record by series and
// number. The two accounts and SmerPlatby are left to the caller, which sets them beforehand.
void TPZSettlements::FillRecordDocument(TDocument& d, const TRecord& r, const QString& series, const QDate& date,
                                        double amount, const QString& text)
{
    d.Rada = series;
    d.DoklSRada = r.DoklSRada;
    d.DoklSCislo = r.DoklSCislo;
    d.TypDokladuS = r.TypDokladu;
    d.ParZnak = r.ParZnak;
    d.Date = date;
    d.Firma = r.Firma;
    d.Amount = amount;
    d.Text = text;
    d.Poznamka = text + u' ' + r.Designation();
    d.Stredisko = r.Stredisko;
    d.Vykon = r.Vykon;
    d.Zakazka = r.Zakazka;
    d.PostAutomatically = true;
}

// Writes a protocol line only for a failure. On true the caller counts the record and writes its
// own success line.
bool TPZSettlements::AddOutcomeLine(const TRecord& r, const TUnitOutcome& outcome)
{
    switch (outcome.Result) {
        case TUnitResult::Settled:
            return true;
        case TUnitResult::Locked:
            m_protocol << LockText().arg(r.Designation(), outcome.Text);
            return false;
        case TUnitResult::DocumentFailed:
        case TUnitResult::Failed:
            m_protocol << u"U dokladu %1 se vyskytla chyba %2. Zúčtování neprovedeno."_s.arg(
                r.Designation(), ErrorInSentence(outcome.Text));
            return false;
    }
    return false;
}

// Falls back to 1 January of Today's year when there is no current firm, when it is of another
// type, or when its opening date is not valid.
QDate TPZSettlements::BooksOpeningDate() const
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    return firma && firma->DatumOtevUcetKnih().isValid() ? firma->DatumOtevUcetKnih() : QDate(Today.year(), 1, 1);
}

// --- mutual offset ----------------------------------------------------------------------------

int TPZSettlements::SettleMutualOffset(const std::vector<TPZKey>& marked)
{
    m_protocol.clear();
    if (marked.size() != 2) {
        MsgBoxInfo(Caption(),
                   u"Nejsou označené dva záznamy. Pro zúčtování vzájemného zápočtu označte klávesou F8 "
                   "dva záznamy, které chcete proti sobě započíst. Pokud máte označeno více záznamů, "
                   "můžete označení zrušit klávesou Shift+F8."_s);
        return 0;
    }
    const std::vector<TRecord> records = ReadRecords(marked);
    // ReadRecords skips keys that have no row, so two marks do not guarantee two records, and the
    // code below indexes both.
    if (records.size() != 2)
        return 0;
    ledger::TdmL& l = *ledger::dmL;
    const QString home = l.FirmaString(u"Mena"_s);
    // A receivable against a payable of one partner only.
    if (records[0].SmerPlatby == records[1].SmerPlatby || records[0].Firma != records[1].Firma) {
        MsgBoxInfo(Caption(), OffsetPartiesText());
        return 0;
    }
    if (MsgBoxQuestion(Caption(), u"Zúčtovat vzájemný zápočet vybraných pohledávek a závazků?"_s) != IDYES)
        return 0;
    QString series;
    if (!m_ui.SelectSeries(u"interních dokladů pro zúčtování vzájemného zápočtu"_s, u"ID"_s, series)) {
        MsgBoxInfo(Caption(), NoSeriesText());
        return 0;
    }
    QDate date = Today;
    m_ui.AskDate(Caption(), u"Datum, ke kterému provést zúčtování vzájemného zápočtu"_s, date);
    m_protocol << u"Protokol o zúčtování vzájemného zápočtu"_s << u"Dne %1"_s.arg(Today.toString(u"d.M.yyyy"_s))
               << QString();
    // An empty currency counts as the home currency. The test runs for both records before the
    // first document is created, so a foreign one stops the whole offset.
    for (const TRecord& r : records)
        if (r.Mena != home && !r.Mena.isEmpty()) {
            MsgBoxInfo(Caption(),
                       u"Vybrané záznamy jsou v jiné měně, než je vlastní měna. Vzájemně započítat lze "
                       "pouze pohledávky a závazky ve vlastní měně. Zápočet neproveden."_s);
            m_ui.SetCaption(Caption());
            return 0;
        }
    // Taken once, before the loop, so that settling the first record cannot change the amount for
    // the second. With remainders of 1000 and 300 both records are moved by 300, and 700 stays
    // open on the first.
    const double homeOffset = std::min(std::abs(records[0].HomeRemainder()), std::abs(records[1].HomeRemainder()));
    const double docOffset =
        std::min(std::abs(records[0].DocumentRemainder()), std::abs(records[1].DocumentRemainder()));
    const QString clearing = l.FirmaString(u"UcetVnitrniZuctovani"_s);
    int count = 0;
    for (int i = 0; i < 2; ++i) {
        const TRecord& r = records[i];
        const TRecord& other = records[1 - i];
        if (IsAdvanceType(r.TypDokladu) || r.Stornovano || std::abs(homeOffset) <= 0.009)
            continue;
        const QString text = u"Vzáj. zápočet s dokladem "_s + other.Designation();
        m_ui.SetCaption(text);
        const bool creditNote = r.TypDokladu == u"D"_s;
        const bool expense = r.SmerPlatby == u"V"_s;
        TDocument d;
        // The clearing account takes opposite sides in the two documents and so evens out. For
        // 300, a receivable posts clearing to UcetMD and its own UcetMD account to UcetD, while a
        // payable posts its UcetD account to UcetMD and clearing to UcetD. A credit note (type D)
        // swaps the sides of its direction.
        if (!creditNote && !expense) {
            d.SmerPlatby = u"P"_s, d.UcetMD = clearing, d.UcetD = r.UcetMD;
        } else if (!creditNote) {
            d.SmerPlatby = u"V"_s, d.UcetMD = r.UcetD, d.UcetD = clearing;
        } else if (!expense) {
            d.SmerPlatby = u"V"_s, d.UcetMD = r.UcetMD, d.UcetD = clearing;
        } else {
            d.SmerPlatby = u"P"_s, d.UcetMD = clearing, d.UcetD = r.UcetD;
        }
        if (d.UcetMD.isEmpty() || d.UcetD.isEmpty()) {
            m_protocol << u"Chyba při zúčtování vzájemného zápočtu. Není zadán účet u dokladové řady %1. Zúčtování "
                          "neprovedeno."_s.arg(r.DoklSRada);
            continue;
        }
        if (!l.IsDateInZpracovavaneObdobi(date)) {
            m_protocol << u"Chyba při zúčtování vzájemného zápočtu. Datum zúčtování spadá mimo zpracovávané období. "
                          "Zúčtování neprovedeno."_s;
            continue;
        }
        const double amount = RoundEx(-2, std::abs(homeOffset));
        if (amount == 0.0)
            continue;
        FillRecordDocument(d, r, series, date, amount, text);
        // A credit note's paid amounts move downwards, so an offset of 300 is passed as -300 while
        // its document still carries 300.
        const double sign = creditNote ? -1.0 : 1.0;
        const TUnitOutcome outcome = SettleRecord(r, {d}, sign * docOffset, sign * homeOffset);
        if (AddOutcomeLine(r, outcome)) {
            ++count;
            m_protocol << u"Zúčtování vzájemného zápočtu dokladu %1 bylo provedeno dokladem %2"_s.arg(
                r.Designation(), outcome.Documents.value(0));
        }
    }
    m_ui.ShowStatus(u"Probíhá zúčtování vzájemného zápočtu  ... "_s);
    // Anything other than two settled records is reported as incomplete, since a single one leaves
    // the clearing account uneven and needs a settlement by hand.
    m_protocol << QString()
               << (count == 2 ? u"Zúčtováno %1 záznamů"_s.arg(count)
                              : u"Nebyly zúčtovány dva záznamy. Zkontrolujte zúčtování a proveďte další zúčtování "
                                "ručně."_s);
    Finish(series, count,
           u"Vzájemný zápočet byl zúčtován v interních dokladech, řada %1. Zobrazit protokol o zúčtování?"_s,
           u"Zúčtování vzájemného zápočtu bylo dokončeno. Nebyly zúčtovány dva záznamy. Zkontrolujte zúčtování a "
           "proveďte další zúčtování ručně."_s,
           false);
    return count;
}

QString TPZSettlements::OffsetPartiesText()
{
    return u"Vzájemně započítat lze pouze pohledávku proti závazku téže firmy. Zápočet neproveden."_s;
}

}  // namespace pelorn::documents
