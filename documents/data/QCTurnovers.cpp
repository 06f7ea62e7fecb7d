/*
 * Collects the turnover changes of journal lines in memory and writes them to the ledger tables as
 * relative updates. Add puts the signed amounts of a line into maps keyed by account, column, kind
 * or paid document, so several lines on one key add up to one delta; Merge joins two collections.
 * Flush sends the updates table by table and empties the maps once all of them went through. For a
 * receivable or payable it then calls RecomputePZPayments, which reads the stored sums and lets
 * PaymentStateCode choose the state.
 */
#include "documents/data/QCTurnovers.h"

#include "foundation/FRounding.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QStringList>

#include <vector>

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The first three characters are the synthetic part. "311001" has an analytic part, "311" and
// "311" padded with blanks have none; Add uses this so that a synthetic account is not moved a
// second time through m_synthetic.
bool HasAnalyticPart(const QString& ucet) { return ucet.size() > 3 && !ucet.mid(3).trimmed().isEmpty(); }

[[noreturn]] void MissingMaster(const QString& tableName)
{
    throw dataset::EDatabaseError(u"Neexistuje nadřízený záznam - %1"_s.arg(tableName));
}

// Record locks of other stations on the rows a unit writes: taken for the
// write and given back when the unit's writes are done (the engine's row
// lock then holds them until the commit).
class TRowLocks {
public:
    explicit TRowLocks(db::Database& database) : m_locks(database.recordLocks()) {}
    TRowLocks(const TRowLocks&) = delete;
    TRowLocks& operator=(const TRowLocks&) = delete;
    ~TRowLocks()
    {
        // Runs also when an exception leaves Flush, so a failed write keeps none of the locks
        // taken here.
        for (const auto& [table, key] : m_taken)
            m_locks->release(table, key);
    }
    void Take(const QString& table, const QString& key)
    {
        // A lock already held is not put in m_taken, so the destructor does not release a lock
        // that was acquired elsewhere.
        if (!m_locks || m_locks->holds(table, key))
            return;
        db::LockInfo holder;
        if (!m_locks->tryAcquire(table, key, &holder))
            dataset::TRefusal::RecordLocked(holder.user, holder.station).Raise();
        m_taken.emplace_back(table, key);
    }

private:
    db::RecordLocks* m_locks;  // not owned; null without a lock owner
    std::vector<std::pair<QString, QString>> m_taken;
};

SqlBuilder AddTo(const QString& table, const QStringList& fields, const std::vector<std::int64_t>& deltas)
{
    // The statement ends after the set list: the caller must append the where clause, or the whole
    // table would change. There must be a delta for each field, in the same order.
    SqlBuilder q;
    q.raw(u"update "_s).ident(table).raw(u" set "_s);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            q.raw(u", "_s);
        // The database adds to the stored value, so nothing is read first. A null field counts as
        // 0, because null plus a number stays null in SQL. A delta of 12550 adds 125.50.
        q.ident(fields[i]).raw(u" = coalesce("_s).ident(fields[i]).raw(u", 0) + "_s);
        q.value(FromHundredths(deltas[static_cast<size_t>(i)]));
    }
    return q;
}

}  // namespace

void TJournalTurnovers::Add(const TJournalLine& line, const TJournalLineAmounts& a, int sign,
                            const TJournalSettings& settings, bool skipPaid)
{
    if (settings.IsDoubleEntry()) {
        auto& md = m_accounts[line.UcetMD];
        md[0] += sign * a.CastkaPS;
        md[2] += sign * a.CastkaObrat;
        auto& d = m_accounts[line.UcetD];
        d[1] += sign * a.CastkaPS;
        d[3] += sign * a.CastkaObrat;
        // With sign +1 and CastkaObrat 100000, account "311001" and its synthetic row both gain
        // 100000 in slot 2, which is 1000.00 in ObratMD.
        if (HasAnalyticPart(line.UcetMD)) {
            auto& s = m_synthetic[a.SUMD];
            s[0] += sign * a.CastkaPS;
            s[2] += sign * a.CastkaObrat;
        }
        if (HasAnalyticPart(line.UcetD)) {
            auto& s = m_synthetic[a.SUD];
            s[1] += sign * a.CastkaPS;
            s[3] += sign * a.CastkaObrat;
        }
    } else {
        m_columns[line.Sloupec] += sign * a.CastkaMinusDPH;
        // A zero tax must not create an entry: Flush raises an error for an empty or unknown
        // column, even when the delta is 0.
        if (settings.IsSingleEntry() && a.CastkaDPH != 0)
            m_vatColumns[a.SloupecDPH] += sign * a.CastkaDPH;
    }
    // The key goes into m_pz even when the amounts cancel out, so Flush still recomputes the dates
    // and the state of that document.
    if (!skipPaid && line.Uhrada) {
        const std::pair key(line.DoklSRada, line.DoklSCislo);
        auto& pz = m_pz[key];
        pz[0] += sign * a.CastkaZn;
        pz[1] += sign * a.CastkaVlastniZn;
        m_touchedPZ.insert(key);
    }
    if (!line.Druh.isEmpty())
        m_kinds[line.Druh] += sign * a.CastkaObrat;
}

bool TJournalTurnovers::IsEmpty() const
{
    // m_synthetic needs no test, because Add fills it only after m_accounts. Entries whose deltas
    // came to 0 still count as content.
    return m_accounts.empty() && m_columns.empty() && m_vatColumns.empty() && m_kinds.empty() && m_pz.empty();
}

void TJournalTurnovers::Clear()
{
    m_accounts.clear();
    m_synthetic.clear();
    m_columns.clear();
    m_vatColumns.clear();
    m_kinds.clear();
    m_pz.clear();
    m_touchedPZ.clear();
}

void TJournalTurnovers::Merge(const TJournalTurnovers& other)
{
    const auto add = [](auto& into, const auto& from) {
        for (const auto& [key, d] : from) {
            // A key new to this collection starts from zeros, since the map's operator[]
            // value-initialises the array.
            auto& to = into[key];
            for (std::size_t i = 0; i < d.size(); ++i)
                to[i] += d[i];
        }
    };
    const auto addOne = [](auto& into, const auto& from) {
        for (const auto& [key, d] : from)
            into[key] += d;
    };
    add(m_accounts, other.m_accounts);
    add(m_synthetic, other.m_synthetic);
    addOne(m_columns, other.m_columns);
    addOne(m_vatColumns, other.m_vatColumns);
    addOne(m_kinds, other.m_kinds);
    add(m_pz, other.m_pz);
    m_touchedPZ.insert(other.m_touchedPZ.begin(), other.m_touchedPZ.end());
}

void TJournalTurnovers::Flush(db::Database& database, const TTurnoverCaptions& captions, QString& updatedTable)
{
    TRowLocks locks(database);
    if (!m_accounts.empty()) {
        // The caption is set before the table is looked up, so a failure there is already reported
        // under the right name. The later blocks do the same.
        updatedTable = captions.Rozvrh;
        const QString table = database.requireTable(u"LROZVRH.DB"_s);
        const QStringList fields{u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s};
        for (const auto& [ucet, d] : m_accounts) {
            locks.Take(table, ucet);
            SqlBuilder q = AddTo(table, fields, {d[0], d[1], d[2], d[3]});
            q.raw(u" where "_s).ident(u"Ucet"_s).raw(u" = "_s).value(ucet);
            // An empty account raises the error without running the update; otherwise an update
            // that touched no row means the account does not exist.
            if (ucet.isEmpty() || database.exec(q) == 0)
                MissingMaster(u"LROZVRH.DB"_s);
        }
        // The synthetic row takes the same change as its analytic accounts;
        // it is stored as three characters, with or without three blanks.
        for (const auto& [su, d] : m_synthetic) {
            SqlBuilder q = AddTo(table, fields, {d[0], d[1], d[2], d[3]});
            q.raw(u" where ("_s).ident(u"Ucet"_s).raw(u" = "_s).value(su);
            q.raw(u" or "_s).ident(u"Ucet"_s).raw(u" = "_s).value(su + u"   "_s).raw(u")"_s);
            database.exec(q);
        }
    }
    if (!m_columns.empty() || !m_vatColumns.empty()) {
        updatedTable = captions.Columns;
        const QString table = database.requireTable(u"LSLOUPCE.DB"_s);
        for (const auto* columns : {&m_columns, &m_vatColumns}) {
            for (const auto& [sloupec, delta] : *columns) {
                SqlBuilder q = AddTo(table, {u"Obrat"_s}, {delta});
                q.raw(u" where "_s).ident(u"Sloupec"_s).raw(u" = "_s).value(sloupec);
                if (sloupec.isEmpty() || database.exec(q) == 0)
                    MissingMaster(u"LSLOUPCE.DB"_s);
            }
        }
    }
    if (!m_pz.empty()) {
        updatedTable = captions.PZ;
        const QString table = database.requireTable(u"CPZ.DB"_s);
        for (const auto& [key, d] : m_pz) {
            locks.Take(table, key.first + u'\t' + key.second);
            SqlBuilder q = AddTo(table, {u"Uhrazeno"_s, u"UhrazVlastni"_s}, {d[0], d[1]});
            q.raw(u" where "_s).append(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {key.first, key.second}));
            // The recomputation reads Uhrazeno back from the row, so it must follow the update. No
            // touched row means there is no such document, and it is passed over.
            if (database.exec(q) > 0)
                RecomputePZPayments(database, key.first, key.second);
        }
    }
    if (!m_kinds.empty()) {
        updatedTable = captions.Kinds;
        const QString table = database.requireTable(u"LDRUHY.DB"_s);
        for (const auto& [druh, delta] : m_kinds) {
            SqlBuilder q = AddTo(table, {u"Obrat"_s}, {delta});
            q.raw(u" where "_s).ident(u"Druh"_s).raw(u" = "_s).value(druh);
            database.exec(q);
        }
    }
    // Reached only when no update raised an error; after an exception the deltas are still here.
    // TouchedPZ is emptied too, so a caller that needs those keys must copy them before Flush.
    Clear();
}

QString PaymentStateCode(const QString& typDokladu, bool uhrazenoVse, double kUhrade, double vyrovnano)
{
    const double left = RoundEx(-2, kUhrade);
    // Tested before "N", so a document with a zero total and no payment is "U".
    if (uhrazenoVse || left == 0.0)
        return u"U"_s;
    if (RoundEx(-2, vyrovnano) == 0.0)
        return u"N"_s;
    const bool creditNote = typDokladu.startsWith(u'D');
    // A total of 1000 with 400 settled leaves 600 and gives "C"; with 1200 settled it leaves -200
    // and gives "V". A credit note of -1000 with -400 settled leaves -600, which is also "C".
    if (!creditNote)
        return left > 0.0 ? u"C"_s : u"V"_s;
    return left < 0.0 ? u"C"_s : u"V"_s;
}

void RecomputePZPayments(db::Database& database, const QString& doklSRada, const QString& doklSCislo)
{
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo});
    SqlBuilder dates;
    dates.raw(u"select min("_s).ident(u"KdyUcPripad"_s).raw(u"), max("_s).ident(u"KdyUcPripad"_s);
    dates.raw(u") from "_s).ident(denik).raw(u" where "_s).ident(u"Uhrada"_s).raw(u" = "_s).value(true);
    dates.raw(u" and "_s).append(key);
    QVariant first, last;
    {
        db::Statement st = database.prepare(dates);
        if (st.next()) {
            // Without payment lines min and max are null; the empty variants then clear the stored
            // dates.
            first = st.isNull(0) ? QVariant() : QVariant(st.date(0));
            last = st.isNull(1) ? QVariant() : QVariant(st.date(1));
        }
    }
    SqlBuilder row;
    row.raw(u"select "_s)
        .identList({u"TypDokladu"_s, u"UhrazenoVse"_s, u"Celkem"_s, u"Uhrazeno"_s, u"Zalohy"_s, u"UhrazenoDrive"_s});
    row.raw(u" from "_s).ident(pz).raw(u" where "_s).append(key);
    QString stav;
    {
        db::Statement st = database.prepare(row);
        if (!st.next())
            return;
        const double vyrovnano = st.real(3) + st.real(4) + st.real(5);
        stav = PaymentStateCode(st.text(0), st.boolean(1), st.real(2) - vyrovnano, vyrovnano);
    }
    database.exec(SqlBuilder::update(pz, {u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s, u"StavUhrad"_s},
                                     {first, last, stav}, key));
}

}  // namespace pelorn::documents
