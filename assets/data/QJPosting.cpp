// The posting of the fixed-assets events into internal documents and the
// transfer of leasing instalments into payables: each event one part of a
// unit of work (its document or payable, its marker, its recount), units
// of a few hundred events, record locks per source row.
#include "assets/data/DataModJ.h"

#include "assets/data/QJCalc.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "documents/data/DataModC.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace pelorn::assets {

using db::SqlBuilder;
using documents::TdmC;
using namespace Qt::Literals::StringLiterals;

namespace {

// Both of these are shared by the whole process, not kept per module: a clock or hook set once
// stays in force for later runs until another is set. An empty clock means the system time.
std::function<QDateTime()> s_postingClock;
// Called with the event's number once its document is made and its marker update queued. An
// exception from the hook is handled like an error of the engine, because it leaves through the
// same try blocks.
std::function<void(int)> s_postingEventHook;

// One text serves a zero amount, a refused document and an engine error alike, which is why it
// lists several possible causes. A held record lock gives its own message instead.
const QString kReasonMajetek =
    u"Nepodařilo se provést zaúčtování. Důvodem může být nezadaná účetní vstupní cena, omezené zpracovávané "
    "období, nezadané nebo neexistující účty nebo jiné důvody."_s;
const QString kReasonTechZhod =
    u"Nepodařilo se provést zaúčtování. Důvodem může být nezadaná částka technického zhodnocení, omezené "
    "zpracovávané období, nezadané nebo neexistující účty  nebo jiné důvody."_s;
const QString kReasonUcOdpisy =
    u"Nepodařilo se provést zaúčtování. Důvodem může být nezadaná částka odpisů, omezené zpracovávané období, "
    "nezadané nebo neexistující účty nebo jiné důvody."_s;
const QString kReasonDrobMaj =
    u"Nepodařilo se provést zaúčtování. Důvodem může být nezadaná cena, omezené zpracovávané období, nezadané "
    "nebo neexistující účty nebo jiné důvody."_s;
const QString kReasonSplatka =
    u"Nepodařilo se provést zaúčtování. Důvodem může být nezadaná částka, omezené zpracovávané období, nezadané "
    "nebo neexistující účty nebo jiné důvody."_s;
const QString kReasonZaloha =
    u"Nepodařilo se provést zaúčtování. Důvodem může být nezadaná záloha, omezené zpracovávané období, nezadané "
    "nebo neexistující účty nebo jiné důvody."_s;
const QString kReasonDanNakl = u"Nejsou zadány daňové náklady"_s;
const QString kReasonPZ =
    u"Nepodařilo se vytvořit záznam v pohledávkách/závazcích. Důvodem může být nezadaná částka, nezadané nebo "
    "chybně zadané některé údaje nebo jiné důvody"_s;

// A row of a walk: the values read, found by field name. The names are
// the walk's, shared by its rows (a run reads a hundred thousand of them).
class TWalkRow {
public:
    // The values must stand in the order of the names, since a value is found by the position of
    // its name.
    TWalkRow(std::shared_ptr<const QStringList> names, QVariantList values)
        : m_names(std::move(names)), m_values(std::move(values))
    {
    }
    // A name read twice (the row's and its master's) gives the master's.
    QVariant value(const QString& field) const
    {
        // The master's columns are selected after the row's own, so the last match is the
        // master's. An unknown name gives a null value rather than an error, so a field left out
        // of the walk reads as an empty text or 0.
        const qsizetype at = m_names->lastIndexOf(field);
        return at < 0 ? QVariant() : m_values.at(at);
    }

private:
    // One list serves all rows of a walk, and the pointer keeps it alive after ReadWalk has
    // returned.
    std::shared_ptr<const QStringList> m_names;
    QVariantList m_values;
};

// One walk over a table of the module: the rows whose date lies in the
// period and whose marker is empty (and whose named fields are filled),
// joined with their master (the asset, the leased asset) when it has one,
// which drops the rows without one; in the order of the table's key.
struct TWalk {
    QString Table;
    // The key fields also have to be listed in Fields when the events need their values, because
    // the key by itself feeds the ordering and the update condition.
    QStringList Key;
    // The field compared with the period; both of its ends are included.
    QString Date;
    // The name decides the test for emptiness: one starting with "Datum" is compared with null,
    // any other is treated as text.
    QString Marker;
    QStringList Filled;
    QStringList Fields;
    // Joined on InvCislo; an empty name means no join, and then MasterFields must be empty too,
    // because their alias would not exist.
    QString Master;
    QStringList MasterFields;
};

// Reads the whole walk into memory before anything is posted. The updates and commits of the run
// therefore never meet an open cursor over the table whose markers they change, and the set of
// rows is fixed before the first event.
std::vector<TWalkRow> ReadWalk(db::Database& database, const TWalk& w, const QDate& od, const QDate& doDne)
{
    SqlBuilder q;
    q.raw(u"select "_s);
    QStringList names;
    bool first = true;
    // Extends the select list and the list of names in one step, so that position i in a row
    // belongs to name i.
    const auto column = [&](const QString& alias, const QString& field) {
        if (!first)
            q.raw(u", "_s);
        first = false;
        q.raw(alias + u"."_s).ident(field);
        names << field;
    };
    for (const QString& f : w.Fields)
        column(u"d"_s, f);
    for (const QString& f : w.MasterFields)
        column(u"m"_s, f);
    q.raw(u" from "_s).ident(database.requireTable(w.Table)).raw(u" d"_s);
    if (!w.Master.isEmpty()) {
        q.raw(u" join "_s).ident(database.requireTable(w.Master)).raw(u" m on m."_s).ident(u"InvCislo"_s);
        q.raw(u" = d."_s).ident(u"InvCislo"_s);
    }
    // A null date fails both comparisons, so a card without a disposal date does not enter the
    // walk of disposals.
    q.raw(u" where d."_s).ident(w.Date).raw(u" >= "_s).value(od);
    q.raw(u" and d."_s).ident(w.Date).raw(u" <= "_s).value(doDne);
    // A date marker is empty as null; a text one also as an empty text.
    if (w.Marker.startsWith(u"Datum"_s))
        q.raw(u" and d."_s).ident(w.Marker).raw(u" is null"_s);
    else
        q.raw(u" and coalesce(d."_s).ident(w.Marker).raw(u", '') = ''"_s);
    for (const QString& f : w.Filled)
        q.raw(u" and coalesce(d."_s).ident(f).raw(u", '') <> ''"_s);
    // A fixed order makes the events, and with them the protocol lines, follow the key of the
    // source table within a walk.
    q.raw(u" order by "_s);
    for (int i = 0; i < w.Key.size(); ++i)
        q.raw(i ? u", d."_s : u"d."_s).ident(w.Key.at(i));
    db::Statement st = database.prepare(q);
    const auto shared = std::make_shared<const QStringList>(names);
    std::vector<TWalkRow> rows;
    while (st.next()) {
        QVariantList values;
        values.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            values << st.value(i);
        rows.emplace_back(shared, std::move(values));
    }
    return rows;
}

QString RowText(const TWalkRow& row, const QString& field) { return row.value(field).toString(); }
// A null or unreadable number becomes 0, which then meets the zero check in Post and ends as a
// failed event, unless other parts of the amount are filled.
double RowReal(const TWalkRow& row, const QString& field) { return row.value(field).toDouble(); }
QDate RowDate(const TWalkRow& row, const QString& field)
{
    const QVariant v = row.value(field);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    // A text value may carry a time: the first ten characters of 2024-03-31T00:00:00 are the ISO
    // date. Unreadable text gives an invalid date.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// The record lock key of a row as the dataset layer forms it: the stored
// values of the primary key joined by tabs.
QString LockKeyOf(const QVariantList& stored)
{
    QStringList parts;
    // Seventeen significant digits tell any two doubles apart, so different keys cannot share one
    // lock. The key of InvCislo A1 and PorCislo 3 is A1, a tab, and 3.
    for (const QVariant& v : stored)
        parts << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
    return parts.join(u'\t');
}

// The g format drops trailing zeros: 21.0 becomes 21 and 10.5 stays 10.5, the form in which the
// abbreviations are compared.
QString RateText(double rate) { return QString::number(rate, 'g', 10); }

}  // namespace

// --- one event ------------------------------------------------------------------------------

struct TdmJ::TPostingEvent {
    // The source row: its table (whose record locks the run takes, as the
    // dataset layer takes them), key (fields and values).
    TFTable* Source = nullptr;
    // The name as the module uses it, such as JMAJETEK.DB; it goes through requireTable before it
    // reaches SQL or a lock.
    QString Table;
    QStringList KeyFields;
    // Dates are kept as QDate here. Lock converts them to their stored form for the lock key,
    // while the marker update takes them as they are.
    QVariantList KeyValues;
    // The asset whose totals the event moves (accounting depreciation).
    QString RecountInvCislo;
    // The protocol line's first part and the reason of a failure.
    QString Title, Reason;
    // The marker fields written with the designation (first) and the rest.
    QStringList MarkFields;
    // Runs parallel to MarkFields and must not be empty: the first value is a placeholder that
    // Post replaces with the number of the new document.
    QVariantList MarkValues;
    // What is made: an internal document, or a payable.
    bool Payable = false;
    // Payable decides which of the two is filled and read; the other keeps its defaults.
    TdmC::TInternalDocumentData Document;
    TdmC::TOutsidePZData PZ;
    // Rounded before it is compared with zero, so an amount of 0.004 counts as nothing to post.
    // Negative amounts pass.
    double Amount() const { return RoundEx(-2, Payable ? PZ.Celkem : Document.Amount); }
};

// --- the units of work ------------------------------------------------------------------------

class TdmJ::TPostingUnits {
public:
    // The protocol, the counters and the options are held by reference and must outlive this
    // object. The caller gives events to Take and has to call Flush at the end, because the
    // destructor rolls back whatever is still open.
    TPostingUnits(TdmJ& module, TdmC& documents, QStringList& protocol, int& count, int& posted, int& errors,
                  const TPostingOptions& options, const QString& successTail)
        : m_module(module),
          m_documents(documents),
          m_database(module.SharedDb()),
          m_protocol(protocol),
          m_count(count),
          m_posted(posted),
          m_errors(errors),
          m_options(options),
          m_successTail(successTail)
    {
    }
    TPostingUnits(const TPostingUnits&) = delete;
    TPostingUnits& operator=(const TPostingUnits&) = delete;
    // Reached with an open unit when an exception leaves a run. The bulk goes before the
    // transaction it wrote in, and the locks go last, so that no other station can take a row
    // whose changes are still being undone.
    ~TPostingUnits()
    {
        // An unfinished unit rolls back; its locks go.
        m_bulk.reset();
        m_tx.reset();
        ReleaseLocks();
    }

    // Takes one event: false when it failed.
    bool Take(TPostingEvent& event);
    // Commits the open unit and gives its lines to the protocol.
    void Flush();
    // Covers the whole run, across units. Failures of a unit that was undone and made again count
    // by their second outcome.
    bool Failed() const { return m_failed; }

private:
    void Begin();
    // One event in the open unit: in a part of its own when Careful (an
    // error of the engine undoes it alone, commits the unit and escapes),
    // else written straight (an error of the engine escapes).
    bool Post(const TPostingEvent& event, int number, bool careful);
    // The open unit undone and made again, each event in a part of its own.
    bool Replay();
    void Commit();
    // The record locks of the event's row (and of its asset): empty when
    // taken or held by this run, else the refusal naming the holder.
    QString Lock(const TPostingEvent& event);
    void ReleaseLocks();
    void Fail(const TPostingEvent& event, const QString& reason);

    TdmJ& m_module;
    TdmC& m_documents;
    db::Database& m_database;
    // Receives the lines of a unit at its Flush, so the protocol does not report a document that
    // was later rolled back.
    QStringList& m_protocol;
    // They move at different times: m_count when an event is taken, m_errors when it fails, with a
    // correction in Replay, and m_posted after the commit.
    int &m_count, &m_posted, &m_errors;
    const TPostingOptions& m_options;
    QString m_successTail;
    // Made with the first unit and kept as long as this object lives, so it spans the commits
    // between units and ends after the last commit or rollback.
    std::optional<TdmC::TRefreshDeferral> m_deferral;
    // Its presence is the sign of an open unit; Begin and Flush decide by it.
    std::optional<db::Transaction> m_tx;
    std::unique_ptr<TdmC::TInternalDocumentBulk> m_bulk;
    // What the open unit did, kept until its commit.
    QStringList m_lines;
    int m_unitEvents = 0, m_unitPosted = 0;
    // A set, so an asset with twelve posted depreciation rows in one unit is recounted once.
    std::set<QString> m_recount;
    // The locks this run took: held until the unit that wrote the row commits.
    struct TTakenLock {
        db::RecordLocks* Locks;  // not owned
        QString Table, Key;
    };
    std::vector<TTakenLock> m_locks;
    // The same locks as m_locks, for a quick look-up; the two are filled and cleared together.
    std::set<std::pair<QString, QString>> m_lockSet;
    // Runs on through the units and is not reset. A replayed event keeps the number it got at
    // first.
    int m_eventNumber = 0;
    bool m_failed = false;
    // The open unit's events, to be made again carefully, and what they
    // counted; whether it is being made carefully.
    struct TBuffered {
        // A copy, since the caller's event is a loop variable that is gone by the time a later
        // event or Flush calls for a replay.
        TPostingEvent Event;
        int Number = 0;
    };
    std::vector<TBuffered> m_buffer;
    // The share of m_errors that came from the open unit; Replay takes it off before the events
    // are tried again.
    int m_unitErrors = 0;
    // The value of m_failed when the open unit began, to which Replay returns.
    bool m_failedBefore = false;
    // Set by Replay and cleared by Flush, so events that join a replayed unit are posted carefully
    // too, and the next unit is fast again.
    bool m_careful = false;
    // The stamp of the unit's markers, taken once a unit (the time now
    // costs a look at the time zone file).
    QDateTime m_stamp;
};

void TdmJ::TPostingUnits::Begin()
{
    // Take calls this for every event, and an open unit simply goes on. A new one needs the
    // transaction first and the bulk second, so that the bulk's writes fall inside the
    // transaction.
    if (m_tx)
        return;
    if (!m_deferral)
        m_deferral.emplace(m_documents);
    m_tx.emplace(m_database);
    m_bulk = std::make_unique<TdmC::TInternalDocumentBulk>(m_documents);
    m_stamp = PostingNow();
}

QString TdmJ::TPostingUnits::Lock(const TPostingEvent& event)
{
    QVariantList stored;
    // The lock key has to be built from stored values, or a date key would not match the lock an
    // edit window holds on the same row.
    for (const QVariant& v : event.KeyValues)
        stored << (v.typeId() == QMetaType::QDate ? QVariant(db::storedDate(v.toDate())) : v);
    struct TWanted {
        db::RecordLocks* Locks;
        QString Table, Key;
    };
    // The source row comes first, then the asset whose totals Commit will rewrite. If the asset is
    // held elsewhere, the row's lock already taken stays until the unit ends.
    std::vector<TWanted> wanted{{event.Source->RecordLocks(), m_database.requireTable(event.Table), LockKeyOf(stored)}};
    if (!event.RecountInvCislo.isEmpty())
        wanted.push_back(
            {m_module.taMajetek.RecordLocks(), m_database.requireTable(u"JMAJETEK.DB"_s), event.RecountInvCislo});
    for (const TWanted& w : wanted) {
        // Locks of this run must be passed over before the holds test below. Otherwise the second
        // event on one row, such as an advance after its instalment, or the second depreciation of
        // one asset, would be refused as held by this station.
        if (!w.Locks || m_lockSet.count({w.Table, w.Key}))
            continue;
        db::LockInfo holder;
        // A row this station has in edit (an open window) is held too: the
        // window's post would write over the marker.
        if (w.Locks->holds(w.Table, w.Key))
            return dataset::TRefusal::RecordLocked(w.Locks->owner().user, w.Locks->owner().station).Message();
        if (!w.Locks->tryAcquire(w.Table, w.Key, &holder))
            return dataset::TRefusal::RecordLocked(holder.user, holder.station).Message();
        // Noted right after the lock is gained, so that ReleaseLocks finds it whatever happens to
        // the event.
        m_locks.push_back({w.Locks, w.Table, w.Key});
        m_lockSet.emplace(w.Table, w.Key);
    }
    return {};
}

// Must follow the commit or the rollback of the unit. Released earlier, a row could be edited by
// another station before the marker is visible to it.
void TdmJ::TPostingUnits::ReleaseLocks()
{
    if (m_locks.empty())
        return;
    for (const TTakenLock& taken : m_locks)
        taken.Locks->release(taken.Table, taken.Key);
    m_locks.clear();
    m_lockSet.clear();
}

// Writes the line and the counts but undoes nothing; Post has already rolled back the event's
// part, or nothing was written. The line waits in m_lines until Flush.
void TdmJ::TPostingUnits::Fail(const TPostingEvent& event, const QString& reason)
{
    m_lines << event.Title + u" - CHYBA: "_s + reason;
    ++m_errors;
    ++m_unitErrors;
    m_failed = true;
}

// Counts the event, makes sure a unit is open, and posts the event, quickly at first and carefully
// once the unit has met an error. An event counts once in m_count even when it is posted again by
// Replay.
bool TdmJ::TPostingUnits::Take(TPostingEvent& event)
{
    ++m_count;
    const int number = ++m_eventNumber;
    Begin();
    ++m_unitEvents;
    // Stored before the attempt, so that a replay caused by this very event includes it.
    m_buffer.push_back({event, number});
    bool ok = false;
    if (m_careful) {
        ok = Post(event, number, true);
    } else {
        // Updates are queued, so the exception may stem from an earlier event of the unit. For
        // that reason the whole unit is made again instead of failing the current event.
        try {
            ok = Post(event, number, false);
        } catch (const std::exception&) {
            ok = Replay();
        }
    }
    if (m_options.AfterRow)
        m_options.AfterRow();
    // Failed events fill the unit too. A UnitSize of 0 or less works as 1, which commits after
    // each event.
    if (m_unitEvents >= std::max(1, m_options.UnitSize))
        Flush();
    return ok;
}

// Puts the counters, lines and locks back to where they stood when the unit began, then posts its
// events one by one in careful mode. The result is that of the last event, which is the one Take
// is waiting for. m_unitEvents stays, as the events are the same.
bool TdmJ::TPostingUnits::Replay()
{
    // The unit undone whole, its locks and lines with it.
    m_bulk.reset();
    m_tx.reset();
    ReleaseLocks();
    m_recount.clear();
    m_lines.clear();
    m_errors -= m_unitErrors;
    m_unitErrors = 0;
    m_unitPosted = 0;
    m_failed = m_failedBefore;
    // Has to be set before the events run again, because Flush, should Post call it, would
    // otherwise start another replay.
    m_careful = true;
    Begin();
    // The events move to a local list because m_buffer is filled again during the loop, and
    // growing a vector while walking it would break the iteration.
    const std::vector<TBuffered> events = std::move(m_buffer);
    m_buffer.clear();
    bool ok = false;
    for (const TBuffered& b : events) {
        m_buffer.push_back(b);
        ok = Post(b.Event, b.Number, true);
    }
    return ok;
}

// Goes through lock, amount, document and marker in that order, and stops at the first that fails.
// Lines, the recount and the unit's count are noted at the end, so a failed event leaves just its
// error line. Locks it took stay until the unit ends.
bool TdmJ::TPostingUnits::Post(const TPostingEvent& event, int number, bool careful)
{
    if (const QString held = Lock(event); !held.isEmpty()) {
        Fail(event, held);
        return false;
    }
    if (event.Amount() == 0.0) {
        Fail(event, event.Reason);
        return false;
    }
    // Makes the document or payable and queues the marker update that carries its number. Both
    // fall into the same transaction, so a row is not marked without its document, nor a document
    // kept without its marker.
    const auto make = [&](QString& doklad) {
        QString message;
        if (!(event.Payable ? m_documents.PostOutsidePZ(event.PZ, message, doklad)
                            : m_bulk->Create(event.Document, message, doklad)))
            return false;
        QStringList fields = event.MarkFields;
        QVariantList values = event.MarkValues;
        // The number is known only now, so it takes the place of the empty first value; further
        // markers, such as a date, keep what the event gave.
        values.replace(0, doklad);
        fields << u"Zmeneno"_s;
        values << m_stamp;
        // The condition names the full key, so exactly the row whose lock was taken is marked. A
        // database error of this write may show up later than here.
        m_database.queue(SqlBuilder::update(m_database.requireTable(event.Table), fields, values,
                                            SqlBuilder::equals(event.KeyFields, event.KeyValues)));
        if (s_postingEventHook)
            s_postingEventHook(number);
        return true;
    };
    QString doklad;
    bool ok = false;
    if (!careful) {
        // A refusal writes nothing; an error of the engine escapes, and the
        // unit is made again with each event in a part of its own.
        ok = make(doklad);
    } else {
        // The bulk holds state of its own that a savepoint cannot undo, so its position is noted
        // before the event and restored after a rollback.
        const TdmC::TInternalDocumentBulk::TMark mark = m_bulk->Mark();
        db::Savepoint part(m_database);
        // The text is kept rather than thrown at once, because the part must be rolled back and
        // the unit flushed first.
        std::optional<std::string> engineError;
        try {
            ok = make(doklad);
            // The answers of the event's writes, before its part is kept: an
            // error among them is this event's.
            if (ok)
                m_database.scalar(u"select 1"_s);
        } catch (const std::exception& e) {
            engineError = e.what();
            ok = false;
        }
        if (ok) {
            part.release();
        } else {
            // The database goes back to the savepoint, then the bulk to its mark. A payable does
            // not pass through the bulk, so there is nothing to restore for it.
            part.rollback();
            if (!event.Payable)
                m_bulk->Restore(mark);
            if (engineError) {
                // The line has to be in m_lines before the Flush that follows, which brings the
                // failure into the protocol together with the events that were kept.
                Fail(event, event.Reason);
                // What the unit made before stays; the error reaches the caller.
                Flush();
                // Ends the run: the exception passes Take and the posting method, and later events
                // are not tried. Events flushed before stay committed.
                throw std::runtime_error(*engineError);
            }
        }
    }
    if (!ok) {
        Fail(event, event.Reason);
        return false;
    }
    // Noted after success alone, so an asset whose depreciation failed is not recounted on its
    // account.
    if (!event.RecountInvCislo.isEmpty())
        m_recount.insert(event.RecountInvCislo);
    m_lines << event.Title + m_successTail + doklad;
    ++m_unitPosted;
    return true;
}

// Called when a unit is full and once at the end of a run. With a UnitSize of 200 and 400 events
// the second unit is committed by Take, and the closing call finds no open transaction.
void TdmJ::TPostingUnits::Flush()
{
    if (!m_tx) {
        m_protocol << m_lines;
        m_lines.clear();
        return;
    }
    try {
        Commit();
    } catch (const std::exception&) {
        // A careful unit has already been tried event by event, so another replay would gain
        // nothing. The error escapes with the transaction still open, and the destructor rolls it
        // back.
        if (m_careful)
            throw;
        // An error of the engine that the unit's last writes met: the unit
        // made again, each event in a part of its own.
        Replay();
        Commit();
    }
    // The order counts from here on: the commit is done, so the locks may go, and after that the
    // lines and the count are handed to the caller as final.
    ReleaseLocks();
    m_recount.clear();
    m_protocol << m_lines;
    m_lines.clear();
    m_posted += m_unitPosted;
    m_unitPosted = 0;
    m_unitEvents = 0;
    m_unitErrors = 0;
    // The next unit starts from this state; a replay there must not wipe out a failure of this
    // one.
    m_failedBefore = m_failed;
    m_buffer.clear();
    m_careful = false;
}

// Writes the asset totals, finishes the bulk and commits. When a step throws, m_tx is still set,
// so Replay or the destructor can roll everything back.
void TdmJ::TPostingUnits::Commit()
{
    // The totals of the assets whose depreciation was posted, in the unit
    // that posted it.
    if (!m_recount.empty()) {
        const QString table = m_database.requireTable(u"JMAJETEK.DB"_s);
        const QStringList fields = MajetekTotalsFields();
        // The totals are written under the asset locks that Lock took, and in the transaction of
        // the depreciation, so the two are kept or lost together.
        for (const QString& invCislo : m_recount)
            m_database.queue(SqlBuilder::update(table, fields, MajetekTotalsValues(m_database, invCislo),
                                                SqlBuilder::equals({u"InvCislo"_s}, {invCislo})));
    }
    // Before the commit, so that what the bulk still has to write belongs to the same transaction.
    m_bulk->Finish();
    m_bulk.reset();
    m_tx->commit();
    m_tx.reset();
}

// --- the clock and the hook ----------------------------------------------------------------

void TdmJ::SetPostingClock(std::function<QDateTime()> clock) { s_postingClock = std::move(clock); }

// Begin takes it once a unit, so markers of one unit share one value of Zmeneno.
QDateTime TdmJ::PostingNow() { return s_postingClock ? s_postingClock() : QDateTime::currentDateTime(); }

void TdmJ::SetPostingEventHook(std::function<void(int)> hook) { s_postingEventHook = std::move(hook); }

// --- VAT of an instalment -----------------------------------------------------------------

void TdmJ::LeasingVatAbbreviations(const QDate& datum, QString& basic, QString& reduced, QString& zero)
{
    data::TVatParams p;
    data::GetVatParamsAtDate(datum, p);
    // A register without an abbreviation but with a rate of 21 gives the text 21. With neither,
    // the result is empty and matches no part, as SplitLeasingVat passes over empty abbreviations.
    basic = p.ZkrDPHz.isEmpty() && p.SazbaDPHz != 0.0 ? RateText(p.SazbaDPHz) : p.ZkrDPHz;
    reduced = p.ZkrDPHs.isEmpty() && p.SazbaDPHs != 0.0 ? RateText(p.SazbaDPHs) : p.ZkrDPHs;
    zero = p.ZkrDPH0.isEmpty() ? u"0"_s : p.ZkrDPH0;
}

// Sorts the parts of an instalment into zero, reduced and basic sums by their rate abbreviation at
// the given date. With 21 as the basic abbreviation, parts of 1000 with tax 210 at 21 and 500 at 0
// give ZaklDPHz 1000, DPHz 210 and BezDane 500.
TdmJ::TLeasingVat TdmJ::SplitLeasingVat(const QDate& datum, const std::vector<TLeasingVatPart>& parts)
{
    data::TVatParams p;
    data::GetVatParamsAtDate(datum, p);
    QString basic, reduced, zero;
    LeasingVatAbbreviations(datum, basic, reduced, zero);
    TLeasingVat vat;
    for (const TLeasingVatPart& part : parts) {
        const QString sazba = part.Sazba.trimmed();
        // An empty abbreviation adds nothing, whatever the register holds.
        if (sazba.isEmpty())
            continue;
        // Tested in the order zero, reduced, rest, so a text that matches neither of the first two
        // counts as basic. The tax of a zero-rate part is not carried over.
        if (sazba == zero) {
            vat.BezDane += part.Castka;
        } else if (sazba == reduced) {
            vat.ZaklDPHs += part.Castka;
            vat.DPHs += part.DPH;
            vat.SazbaDPHs = p.SazbaDPHs;
        } else {
            vat.ZaklDPHz += part.Castka;
            vat.DPHz += part.DPH;
            // A part marked 22 keeps 22 as its rate whatever the register gives for the date. With
            // several basic parts, the last one sets the rate.
            vat.SazbaDPHz = sazba == u"22"_s ? 22.0 : p.SazbaDPHz;
        }
    }
    // Rounded after summing, so that the rounding of single parts does not add up.
    for (double* amount : {&vat.ZaklDPHz, &vat.DPHz, &vat.ZaklDPHs, &vat.DPHs, &vat.BezDane})
        *amount = RoundEx(-2, *amount);
    return vat;
}

// --- the runs --------------------------------------------------------------------------------

namespace {

// The refusal of a run: no company, no right to run it, no right to
// append internal documents; empty when it may run.
QString RunRefusal(bool companyOpen, int entity, bool internalDocuments)
{
    // Both this module and the documents module need an open company, because an event writes
    // through both.
    if (!companyOpen || !documents::dmC || !documents::dmC->IsFirmaOpen())
        return u"Není otevřena žádná firma."_s;
    if (!data::CurrentUser)
        return {};
    if (!data::CurrentUser->HasRight(entity, data::RightPouzit))
        return data::TBoUser::RefusalText(data::RightPouzit, entity);
    // The condition is true when there is a refusal; the object then carries the message. It is
    // checked for runs that make internal documents, not for the transfer into payables.
    if (internalDocuments)
        if (const dataset::TRefusal refused = data::CurrentUser->AppendRefusal(data::EntityInterniDoklady))
            return refused.Message();
    return {};
}

// An internal document of an event: its date, kind, accounts and amount,
// the partner and analytic fields of the asset, posted at once.
TdmC::TInternalDocumentData PostingDocumentOf(const QString& series, const QDate& date, const QString& druh,
                                              const QString& ucetMD, const QString& ucetD, double amount,
                                              const QString& text, const TWalkRow& owner)
{
    TdmC::TInternalDocumentData d;
    d.Rada = series;
    d.Date = date;
    d.Druh = druh;
    d.UcetMD = ucetMD;
    d.UcetD = ucetD;
    // Rounded to hundredths here already, so the document and the zero check in Post see the same
    // amount.
    d.Amount = RoundEx(-2, amount);
    d.Text = text;
    // The owner row must hold the fields of kOwnerFields; one that was not selected would come out
    // empty without an error.
    d.Firma = RowText(owner, u"Firma"_s);
    d.Stredisko = RowText(owner, u"Stredisko"_s);
    d.Vykon = RowText(owner, u"Vykon"_s);
    d.Zakazka = RowText(owner, u"Zakazka"_s);
    d.PostAutomatically = true;
    return d;
}

// Every walk of the runs below reads these, from the row itself for assets and small assets, or
// from the master for the other tables.
const QStringList kOwnerFields{u"Firma"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s};

QStringList WithFields(QStringList a, const QStringList& b)
{
    a << b;
    return a;
}

}  // namespace

// Runs the three postings one after another over one protocol and one set of counters. False means
// that something was refused or failed, not that nothing was posted: units already committed stay.
bool TdmJ::PostAssetsToJournal(const QString& seriesMajetek, const QString& seriesDrobMaj, const QString& seriesLeasing,
                               const QDate& datumOd, const QDate& datumDo, QStringList& protocol, int& count,
                               const TPostingOptions& options)
{
    // Reset here and not in the three methods, which go on counting from each other.
    count = 0;
    int posted = 0, errors = 0;
    protocol << u"Protokol o zaúčtování majetku"_s << QString();
    if (const QString refused = RunRefusal(IsFirmaOpen(), data::EntityZauctovaniMajetku, true); !refused.isEmpty()) {
        protocol << refused;
        return false;
    }
    bool ok = true;
    const auto run = [&](auto post, const QString& series) {
        // The call stands before the && ok, so a failure in one group does not keep the next from
        // running.
        ok = (this->*post)(series, protocol, count, posted, errors, datumOd, datumDo, options) && ok;
        // The count is the total so far, so the blank line also follows a group without events
        // once an earlier one had some.
        if (count > 0)
            protocol << QString();
    };
    run(&TdmJ::PostMajetekToJournal, seriesMajetek);
    run(&TdmJ::PostDrobMajToJournal, seriesDrobMaj);
    run(&TdmJ::PostLeasingToJournal, seriesLeasing);
    if (posted > 0)
        protocol << u"Počet zaúčtovaných záznamů: %1"_s.arg(posted);
    if (errors > 0)
        protocol << u"Počet nezaúčtovaných záznamů z důvodu chyby: %1"_s.arg(errors);
    return ok;
}

// Posts in the order placings, appreciation, depreciation, disposals through a single
// TPostingUnits, so a unit may hold events of several kinds. The counters are added to, not reset.
bool TdmJ::PostMajetekToJournal(const QString& series, QStringList& protocol, int& count, int& posted, int& errors,
                                const QDate& datumOd, const QDate& datumDo, const TPostingOptions& options)
{
    if (!IsFirmaOpen() || !documents::dmC)
        return false;
    db::Database& database = SharedDb();
    TPostingUnits units(*this, *documents::dmC, protocol, count, posted, errors, options, u" - interní doklad: "_s);
    const QStringList cardFields = WithFields({u"InvCislo"_s, u"UcetniVstupniCena"_s}, kOwnerFields);
    // Placings and disposals of the cards.
    const auto cards = [&](bool placing) {
        // The suffix builds the field names: with placing true, Datum, Doklad and Druh become
        // DatumZarazeni, DokladZarazeni and DruhZarazeni.
        const QString suffix = placing ? u"Zarazeni"_s : u"Vyrazeni"_s;
        // Filled is empty here, so a card without accounts is not left out; it becomes an event
        // and its outcome appears in the protocol. The walk of small assets leaves such rows out.
        const TWalk walk{u"JMAJETEK.DB"_s,
                         {u"InvCislo"_s},
                         u"Datum"_s + suffix,
                         u"Doklad"_s + suffix,
                         {},
                         WithFields(cardFields, {u"Datum"_s + suffix, u"Druh"_s + suffix, u"UcetMD"_s + suffix,
                                                 u"UcetDal"_s + suffix}),
                         {},
                         {}};
        for (const TWalkRow& row : ReadWalk(database, walk, datumOd, datumDo)) {
            const QString invCislo = RowText(row, u"InvCislo"_s);
            TPostingEvent e;
            e.Source = &taMajetek;
            e.Table = walk.Table;
            e.KeyFields = {u"InvCislo"_s};
            e.KeyValues = {invCislo};
            e.Title = (placing ? u"Zařazení majetku inv. č. %1"_s : u"Vyřazení majetku inv. č. %1"_s).arg(invCislo);
            e.Reason = kReasonMajetek;
            e.MarkFields = {u"Doklad"_s + suffix};
            e.MarkValues = {QString()};
            // The accounting entry price is the amount for a placing and a disposal alike; the
            // kind and accounts come from the fields with the suffix.
            e.Document = PostingDocumentOf(series, RowDate(row, u"Datum"_s + suffix), RowText(row, u"Druh"_s + suffix),
                                           RowText(row, u"UcetMD"_s + suffix), RowText(row, u"UcetDal"_s + suffix),
                                           RowReal(row, u"UcetniVstupniCena"_s), e.Title, row);
            // The result is not looked at: a failed event does not stop the walk, and
            // units.Failed() reports it at the end.
            units.Take(e);
        }
    };
    cards(true);
    // Technical appreciation, with the kind and accounts of the placing.
    {
        const TWalk walk{u"JTECHZHOD.DB"_s,
                         {u"InvCislo"_s, u"Klic"_s},
                         u"DatumUplatneni"_s,
                         u"DokladUc"_s,
                         {},
                         {u"InvCislo"_s, u"Klic"_s, u"DatumUplatneni"_s, u"Castka"_s},
                         u"JMAJETEK.DB"_s,
                         WithFields({u"DruhZarazeni"_s, u"UcetMDZarazeni"_s, u"UcetDalZarazeni"_s}, kOwnerFields)};
        for (const TWalkRow& row : ReadWalk(database, walk, datumOd, datumDo)) {
            const QString invCislo = RowText(row, u"InvCislo"_s);
            TPostingEvent e;
            e.Source = &taTechZhod;
            e.Table = walk.Table;
            e.KeyFields = walk.Key;
            // Klic is turned into an integer, so that the update condition and the lock key hold a
            // number and not whatever type the driver delivered.
            e.KeyValues = {invCislo, row.value(u"Klic"_s).toLongLong()};
            e.Title = u"Zařazení tech. zhod. majetku inv. č. %1"_s.arg(invCislo);
            e.Reason = kReasonTechZhod;
            e.MarkFields = {u"DokladUc"_s};
            e.MarkValues = {QString()};
            e.Document = PostingDocumentOf(series, RowDate(row, u"DatumUplatneni"_s), RowText(row, u"DruhZarazeni"_s),
                                           RowText(row, u"UcetMDZarazeni"_s), RowText(row, u"UcetDalZarazeni"_s),
                                           RowReal(row, u"Castka"_s), e.Title, row);
            units.Take(e);
        }
    }
    // Accounting depreciation: the row applied on its date, the asset recounted.
    {
        // The marker is the date of application, tested for null, and not the document number.
        // Depreciation that was already applied is therefore left out even when it has no
        // document.
        const TWalk walk{u"JUCODPISY.DB"_s,
                         {u"InvCislo"_s, u"Datum"_s},
                         u"Datum"_s,
                         u"DatumUplatneni"_s,
                         {},
                         {u"InvCislo"_s, u"Datum"_s, u"Castka"_s},
                         u"JMAJETEK.DB"_s,
                         WithFields({u"DruhUctovaniOdpisu"_s, u"UcetMDOdpisu"_s, u"UcetDalOdpisu"_s}, kOwnerFields)};
        for (const TWalkRow& row : ReadWalk(database, walk, datumOd, datumDo)) {
            const QString invCislo = RowText(row, u"InvCislo"_s);
            const QDate datum = RowDate(row, u"Datum"_s);
            TPostingEvent e;
            e.Source = &taUcOdpisy;
            e.Table = walk.Table;
            e.KeyFields = walk.Key;
            e.KeyValues = {invCislo, datum};
            // Makes Lock take the asset's row as well and Commit rewrite its totals.
            e.RecountInvCislo = invCislo;
            e.Title = u"Odpis majetku inv. č. %1"_s.arg(invCislo);
            e.Reason = kReasonUcOdpisy;
            // DokladUc has to stand first, because the document number replaces the first value.
            // Setting DatumUplatneni is what keeps the row out of the next run.
            e.MarkFields = {u"DokladUc"_s, u"DatumUplatneni"_s};
            e.MarkValues = {QString(), datum};
            e.Document =
                PostingDocumentOf(series, datum, RowText(row, u"DruhUctovaniOdpisu"_s), RowText(row, u"UcetMDOdpisu"_s),
                                  RowText(row, u"UcetDalOdpisu"_s), RowReal(row, u"Castka"_s), e.Title, row);
            units.Take(e);
        }
    }
    // Disposals come last, so that the appreciation and depreciation of the period are posted
    // before the asset leaves.
    cards(false);
    // Must come before the refresh, which would otherwise read a state with the last unit still
    // uncommitted, and before Failed(), since a replay in Flush may change it.
    units.Flush();
    RefreshAfterPosting({&taMajetek, &taTechZhod, &taUcOdpisy});
    return !units.Failed();
}

bool TdmJ::PostDrobMajToJournal(const QString& series, QStringList& protocol, int& count, int& posted, int& errors,
                                const QDate& datumOd, const QDate& datumDo, const TPostingOptions& options)
{
    if (!IsFirmaOpen() || !documents::dmC)
        return false;
    db::Database& database = SharedDb();
    TPostingUnits units(*this, *documents::dmC, protocol, count, posted, errors, options, u" - interní doklad: "_s);
    struct TSmallEvent {
        // Names of fields, not values. DateMarker is empty when the event has no date to write
        // besides its document number.
        QString Date, Marker, Druh, UcetMD, UcetD, DateMarker;
        // Patterns with a place for InvCislo: Text goes into the document, Line into the protocol,
        // and for a placing they differ.
        QString Text, Line;
    };
    const TSmallEvent events[] = {
        {u"DatumZarazeni"_s,
         u"DokladZarazeni"_s,
         u"DruhZarazeni"_s,
         u"UcetMDZarazeni"_s,
         u"UcetDalZarazeni"_s,
         {},
         u"Zařazení drob. majetku inv. č. %1"_s,
         u"Zařazení majetku inv. č. %1"_s},
        {u"DatumZarazeni"_s, u"DokladUctOdpisu"_s, u"DruhUctovaniOdpisu"_s, u"UcetMDOdpisu"_s, u"UcetDalOdpisu"_s,
         u"DatumUctOdpisu"_s, u"Odpis drob. majetku inv. č. %1"_s, u"Odpis drob. majetku inv. č. %1"_s},
        {u"DatumVyrazeni"_s,
         u"DokladVyrazeni"_s,
         u"DruhVyrazeni"_s,
         u"UcetMDVyrazeni"_s,
         u"UcetDalVyrazeni"_s,
         {},
         u"Vyřazení drob. majetku inv. č. %1"_s,
         u"Vyřazení drob. majetku inv. č. %1"_s},
    };
    // One asset can pass through all three events in a run. Placing and write-off share
    // DatumZarazeni but have markers of their own, so one may be posted while the other was posted
    // earlier.
    for (const TSmallEvent& ev : events) {
        // Filled holds the two accounts, so small assets without them are passed over without an
        // error line.
        const TWalk walk{
            u"JDROBMAJ.DB"_s,
            {u"InvCislo"_s},
            ev.Date,
            ev.Marker,
            {ev.UcetMD, ev.UcetD},
            WithFields({u"InvCislo"_s, u"JednCena"_s, u"Mnozstvi"_s, ev.Date, ev.Druh, ev.UcetMD, ev.UcetD},
                       kOwnerFields),
            {},
            {}};
        for (const TWalkRow& row : ReadWalk(database, walk, datumOd, datumDo)) {
            const QString invCislo = RowText(row, u"InvCislo"_s);
            const QDate datum = RowDate(row, ev.Date);
            TPostingEvent e;
            e.Source = &taDrobMaj;
            e.Table = walk.Table;
            e.KeyFields = walk.Key;
            e.KeyValues = {invCislo};
            e.Title = ev.Line.arg(invCislo);
            e.Reason = kReasonDrobMaj;
            e.MarkFields = {ev.Marker};
            e.MarkValues = {QString()};
            if (!ev.DateMarker.isEmpty()) {
                // Appended after the document's marker, which keeps the first position for the
                // number; values and fields grow together.
                e.MarkFields << ev.DateMarker;
                e.MarkValues << datum;
            }
            e.Document =
                PostingDocumentOf(series, datum, RowText(row, ev.Druh), RowText(row, ev.UcetMD), RowText(row, ev.UcetD),
                                  CalcDrobMajCelkovaCena(RowReal(row, u"JednCena"_s), RowReal(row, u"Mnozstvi"_s)),
                                  ev.Text.arg(invCislo), row);
            units.Take(e);
        }
    }
    units.Flush();
    RefreshAfterPosting({&taDrobMaj});
    return !units.Failed();
}

bool TdmJ::PostLeasingToJournal(const QString& series, QStringList& protocol, int& count, int& posted, int& errors,
                                const QDate& datumOd, const QDate& datumDo, const TPostingOptions& options)
{
    if (!IsFirmaOpen() || !documents::dmC)
        return false;
    db::Database& database = SharedDb();
    TPostingUnits units(*this, *documents::dmC, protocol, count, posted, errors, options, u" - interní doklad: "_s);
    // The instalments, each followed by the settlement of its advance.
    {
        // Both the instalment and its advance come out of this single walk, so the fields of the
        // two are read at once and the advance needs no query of its own.
        const TWalk walk{u"JSPLKAL.DB"_s,
                         {u"InvCislo"_s, u"PorCislo"_s},
                         u"Datum"_s,
                         u"DokladUct"_s,
                         {},
                         {u"InvCislo"_s,
                          u"PorCislo"_s,
                          u"Datum"_s,
                          u"Druh"_s,
                          u"UcetMD"_s,
                          u"UcetDal"_s,
                          u"Castka"_s,
                          u"SazbaDPH"_s,
                          u"DPH"_s,
                          u"TypDPH"_s,
                          u"ZpracovatDPH"_s,
                          u"CastkaFinCin"_s,
                          u"SazbaDPHFinCin"_s,
                          u"DPHFinCin"_s,
                          u"CastkaPojisteni"_s,
                          u"SazbaDPHPojisteni"_s,
                          u"DPHPojisteni"_s,
                          u"CastkaMimoDPH"_s,
                          u"DokladUctZaloha"_s,
                          u"DruhZaloha"_s,
                          u"UcetMDZaloha"_s,
                          u"UcetDalZaloha"_s,
                          u"CastkaZaloha"_s},
                         u"JLEASING.DB"_s,
                         kOwnerFields};
        for (const TWalkRow& row : ReadWalk(database, walk, datumOd, datumDo)) {
            const QString invCislo = RowText(row, u"InvCislo"_s);
            const QDate datum = RowDate(row, u"Datum"_s);
            TPostingEvent e;
            e.Source = &taSplatKal;
            e.Table = walk.Table;
            e.KeyFields = walk.Key;
            e.KeyValues = {invCislo, row.value(u"PorCislo"_s).toLongLong()};
            e.Title = u"Splátka leasing. majetku inv. č. %1"_s.arg(invCislo);
            e.Reason = kReasonSplatka;
            e.MarkFields = {u"DokladUct"_s, u"DatumUct"_s};
            e.MarkValues = {QString(), datum};
            // The amount posted is made from all parts of the instalment with their tax; the
            // advance is not among them, as it gets a document of its own below.
            const double amount =
                CalcLeasingSplatka(RowReal(row, u"Castka"_s), RowReal(row, u"DPH"_s), RowReal(row, u"CastkaFinCin"_s),
                                   RowReal(row, u"DPHFinCin"_s), RowReal(row, u"CastkaPojisteni"_s),
                                   RowReal(row, u"DPHPojisteni"_s), RowReal(row, u"CastkaMimoDPH"_s));
            e.Document = PostingDocumentOf(series, datum, RowText(row, u"Druh"_s), RowText(row, u"UcetMD"_s),
                                           RowText(row, u"UcetDal"_s), amount, e.Title, row);
            // Without the flag the tax fields of the document keep their defaults, and the split
            // is not computed.
            if (row.value(u"ZpracovatDPH"_s).toBool()) {
                const TLeasingVat vat = SplitLeasingVat(
                    datum,
                    {{RowReal(row, u"Castka"_s), RowReal(row, u"DPH"_s), RowText(row, u"SazbaDPH"_s)},
                     {RowReal(row, u"CastkaFinCin"_s), RowReal(row, u"DPHFinCin"_s), RowText(row, u"SazbaDPHFinCin"_s)},
                     {RowReal(row, u"CastkaPojisteni"_s), RowReal(row, u"DPHPojisteni"_s),
                      RowText(row, u"SazbaDPHPojisteni"_s)}});
                TdmC::TInternalDocumentData& d = e.Document;
                d.ZpracovatDPH = true;
                d.ZaklDPHz = vat.ZaklDPHz;
                d.DPHz = vat.DPHz;
                d.ZaklDPHs = vat.ZaklDPHs;
                d.DPHs = vat.DPHs;
                d.BezDane = vat.BezDane;
                d.ESazbaDPHz = vat.SazbaDPHz;
                d.ESazbaDPHs = vat.SazbaDPHs;
                // The tax date is the instalment's own date, the same one the document and the
                // DatumUct marker carry.
                d.DatumDPH = datum;
                d.TypDPH = RowText(row, u"TypDPH"_s);
            }
            units.Take(e);
            // The settlement of the advance, whatever the instalment's
            // outcome; one already posted is not posted again.
            if (!RowText(row, u"DokladUctZaloha"_s).isEmpty())
                continue;
            // Works on the same source row as the instalment. The lock taken for that one is
            // recognised in m_lockSet while the unit is open, and taken anew if a Flush came in
            // between.
            TPostingEvent a;
            a.Source = e.Source;
            a.Table = e.Table;
            a.KeyFields = e.KeyFields;
            a.KeyValues = e.KeyValues;
            a.Title = u"Zúčtování zálohy leasing. majetku inv. č. %1"_s.arg(invCislo);
            a.Reason = kReasonZaloha;
            // Differs from the instalment in the document's marker alone; DatumUct is written by
            // both, with the same date.
            a.MarkFields = {u"DokladUctZaloha"_s, u"DatumUct"_s};
            a.MarkValues = {QString(), datum};
            a.Document =
                PostingDocumentOf(series, datum, RowText(row, u"DruhZaloha"_s), RowText(row, u"UcetMDZaloha"_s),
                                  RowText(row, u"UcetDalZaloha"_s), RowReal(row, u"CastkaZaloha"_s), a.Title, row);
            units.Take(a);
        }
    }
    // The tax costs of the leases.
    {
        // Tax costs are keyed by asset and date; the kind and accounts are the row's own, and the
        // leased asset adds the partner and analytic fields.
        const TWalk walk{u"JDANNAKL.DB"_s,
                         {u"InvCislo"_s, u"Datum"_s},
                         u"Datum"_s,
                         u"DokladUct"_s,
                         {},
                         {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"Druh"_s, u"UcetMD"_s, u"UcetDal"_s},
                         u"JLEASING.DB"_s,
                         kOwnerFields};
        for (const TWalkRow& row : ReadWalk(database, walk, datumOd, datumDo)) {
            const QString invCislo = RowText(row, u"InvCislo"_s);
            const QDate datum = RowDate(row, u"Datum"_s);
            TPostingEvent e;
            e.Source = &taDanNakl;
            e.Table = walk.Table;
            e.KeyFields = walk.Key;
            e.KeyValues = {invCislo, datum};
            e.Title = u"Daňové náklady leasing. majetku inv. č. %1"_s.arg(invCislo);
            e.Reason = kReasonDanNakl;
            // DokladUct is the marker the walk tests; DatumUplatneni is written beside it with the
            // date of the row.
            e.MarkFields = {u"DokladUct"_s, u"DatumUplatneni"_s};
            e.MarkValues = {QString(), datum};
            e.Document = PostingDocumentOf(series, datum, RowText(row, u"Druh"_s), RowText(row, u"UcetMD"_s),
                                           RowText(row, u"UcetDal"_s), RowReal(row, u"Castka"_s), e.Title, row);
            units.Take(e);
        }
    }
    units.Flush();
    RefreshAfterPosting({&taLeasing, &taSplatKal, &taDanNakl});
    return !units.Failed();
}

// Turns instalments into payables by the same units as the postings, with Payable set so that Post
// calls PostOutsidePZ. DokladPZ is a marker of its own, so posting an instalment to the journal
// and transferring it do not exclude each other.
bool TdmJ::TransferLeasingToPZ(const QString& series, int leadDays, QStringList& protocol, int& count,
                               const QDate& datumOd, const QDate& datumDo, const TPostingOptions& options)
{
    count = 0;
    int transferred = 0, errors = 0;
    protocol << u"Protokol o přenosu splátek leasingu do pohledávek a závazků"_s << QString();
    if (const QString refused = RunRefusal(IsFirmaOpen(), data::EntityPrenosLeasingu, false); !refused.isEmpty()) {
        protocol << refused;
        return false;
    }
    db::Database& database = SharedDb();
    // Decides below whether a payable gets its tax split: the sums are filled for single-entry
    // books, while ZpracovatDPH is passed on in both cases.
    const bool singleEntry = !m_ledger.IsDoubleEntry();
    bool ok = true;
    {
        // The enclosing block ends the units, and with them the refresh deferral, before taPZ is
        // refreshed below.
        TPostingUnits units(*this, *documents::dmC, protocol, count, transferred, errors, options, u" - doklad: "_s);
        const TWalk walk{
            u"JSPLKAL.DB"_s,
            {u"InvCislo"_s, u"PorCislo"_s},
            u"Datum"_s,
            u"DokladPZ"_s,
            {},
            {u"InvCislo"_s, u"PorCislo"_s, u"Datum"_s, u"Text"_s, u"Druh"_s, u"Castka"_s, u"SazbaDPH"_s, u"DPH"_s,
             u"TypDPH"_s, u"ZpracovatDPH"_s, u"CastkaFinCin"_s, u"SazbaDPHFinCin"_s, u"DPHFinCin"_s,
             u"CastkaPojisteni"_s, u"SazbaDPHPojisteni"_s, u"DPHPojisteni"_s, u"CastkaMimoDPH"_s, u"CastkaZaloha"_s},
            u"JLEASING.DB"_s,
            WithFields({u"SmlouvaVarSym"_s}, kOwnerFields)};
        for (const TWalkRow& row : ReadWalk(database, walk, datumOd, datumDo)) {
            const QString invCislo = RowText(row, u"InvCislo"_s);
            const QDate datum = RowDate(row, u"Datum"_s);
            // An instalment of 10 March with 5 lead days is due on 5 March.
            const QDate due = datum.addDays(-leadDays);
            TPostingEvent e;
            e.Payable = true;
            e.Source = &taSplatKal;
            e.Table = walk.Table;
            e.KeyFields = walk.Key;
            e.KeyValues = {invCislo, row.value(u"PorCislo"_s).toLongLong()};
            e.Title = u"Splátka leasing. majetku inv. č. %1"_s.arg(invCislo);
            e.Reason = kReasonPZ;
            e.MarkFields = {u"DokladPZ"_s, u"DatumPZ"_s};
            // The marker takes the instalment's date, not the date moved by the lead days.
            e.MarkValues = {QString(), datum};
            TdmC::TOutsidePZData& pz = e.PZ;
            pz.Rada = series;
            pz.VarSym = RowText(row, u"SmlouvaVarSym"_s);
            pz.Druh = RowText(row, u"Druh"_s);
            pz.SmerPlatby = u"V"_s;
            pz.Firma = RowText(row, u"Firma"_s);
            // The three dates of the payable are the moved one; DatumDPH further down stays on the
            // instalment's date.
            pz.KdyUcPripad = pz.KdyVystaveno = pz.DatumSpl = due;
            // Unlike the journal posting, the advance enters this calculation, since the payable
            // holds what is to be paid.
            pz.Celkem =
                RoundEx(-2, CalcLeasingKUhrade(RowReal(row, u"Castka"_s), RowReal(row, u"DPH"_s),
                                               RowReal(row, u"CastkaFinCin"_s), RowReal(row, u"DPHFinCin"_s),
                                               RowReal(row, u"CastkaPojisteni"_s), RowReal(row, u"DPHPojisteni"_s),
                                               RowReal(row, u"CastkaMimoDPH"_s), RowReal(row, u"CastkaZaloha"_s)));
            const QString text = RowText(row, u"Text"_s);
            // A text of the instalment's own gets the inventory number added; the title used
            // otherwise already contains it.
            pz.Text = text.isEmpty() ? e.Title : text + u" inv. č. "_s + invCislo;
            pz.Stredisko = RowText(row, u"Stredisko"_s);
            pz.Vykon = RowText(row, u"Vykon"_s);
            pz.Zakazka = RowText(row, u"Zakazka"_s);
            pz.ZpracovatDPH = row.value(u"ZpracovatDPH"_s).toBool();
            if (singleEntry && pz.ZpracovatDPH) {
                const TLeasingVat vat = SplitLeasingVat(
                    datum,
                    {{RowReal(row, u"Castka"_s), RowReal(row, u"DPH"_s), RowText(row, u"SazbaDPH"_s)},
                     {RowReal(row, u"CastkaFinCin"_s), RowReal(row, u"DPHFinCin"_s), RowText(row, u"SazbaDPHFinCin"_s)},
                     {RowReal(row, u"CastkaPojisteni"_s), RowReal(row, u"DPHPojisteni"_s),
                      RowText(row, u"SazbaDPHPojisteni"_s)}});
                pz.ZaklDPHz = vat.ZaklDPHz;
                pz.DPHz = vat.DPHz;
                pz.ZaklDPHs = vat.ZaklDPHs;
                pz.DPHs = vat.DPHs;
                pz.BezDane = vat.BezDane;
                pz.ESazbaDPHz = vat.SazbaDPHz;
                pz.ESazbaDPHs = vat.SazbaDPHs;
                pz.DatumDPH = datum;
                pz.TypDPH = RowText(row, u"TypDPH"_s);
            }
            units.Take(e);
        }
        units.Flush();
        ok = !units.Failed();
    }
    // A table that is being edited or is closed is left alone, because a refresh would disturb the
    // user's unfinished record.
    if (documents::dmC->taPZ.Active() && documents::dmC->taPZ.State() == dataset::TDataSetState::dsBrowse)
        documents::dmC->taPZ.Refresh();
    RefreshAfterPosting({&taSplatKal});
    if (transferred > 0)
        protocol << u"Počet přenesených záznamů: %1"_s.arg(transferred);
    if (errors > 0)
        protocol << u"Počet nezaúčtovaných záznamů z důvodu chyby: %1"_s.arg(errors);
    return ok;
}

// Shows the new markers and totals in open windows. Like taPZ above, a table outside browse state
// is passed over and keeps its old values until its next refresh.
void TdmJ::RefreshAfterPosting(std::initializer_list<TFTable*> tables)
{
    for (TFTable* t : tables)
        if (t->Active() && t->State() == dataset::TDataSetState::dsBrowse)
            t->Refresh();
}

}  // namespace pelorn::assets
