// The posting core: every module writes, replaces and removes its journal
// lines here, with every turnover they move, in one unit of work.
#include "documents/data/DataModC.h"

#include "data/DMasterTotals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/DbMaintenance.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QSet>

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by all TdmC instances. When set, it runs after the journal rows are written and before
// the turnovers are flushed, so an exception thrown from it meets the same handling as a failed
// write.
std::function<void()> s_betweenHook;

// An empty text is stored empty (NULL), never as blanks.
QVariant Str(const QString& text, int size)
{
    // Used both for stored values and for search keys: a series of seven characters is cut to five
    // on insert and to the same five on look-up, so the row is found again.
    if (text.isEmpty())
        return {};
    return text.left(size);
}

// The writing operations switch the journal rules off for their duration.
class TUserEditOff {
public:
    // Restores the value found on entry rather than true, so a nested guard leaves the rules off
    // until the outermost one ends. The flag is held by reference and must outlive the guard.
    explicit TUserEditOff(bool& flag) : m_flag(flag), m_previous(flag) { flag = false; }
    TUserEditOff(const TUserEditOff&) = delete;
    TUserEditOff& operator=(const TUserEditOff&) = delete;
    ~TUserEditOff() { m_flag = m_previous; }

private:
    bool& m_flag;
    bool m_previous;
};

// The order is a contract with the readers, which fetch by position: ReadJournalLines reads these
// as columns 0 to 12, ReadEarlierLines as 3 to 15 behind its three key columns. A field moved or
// inserted here must be moved in both.
const QStringList kLineFields{u"Poradi"_s,     u"UcetMD"_s,      u"UcetD"_s,     u"Sloupec"_s,    u"Druh"_s,
                              u"SmerPlatby"_s, u"TypDokladuS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"KdyUcPripad"_s,
                              u"Uhrada"_s,     u"Celkem"_s,      u"DPH"_s};

}  // namespace

void TdmC::SetBetweenJournalAndTurnoversHook(std::function<void()> hook) { s_betweenHook = std::move(hook); }

TdmC::TJournalUnit::TJournalUnit(TdmC& module) : m_module(module)
{
    // The transaction starts before the module learns of the unit, so if starting it throws, the
    // module is not left pointing at an object that was never built.
    m_tx = std::make_unique<db::Transaction>(module.SharedDb());
    module.m_journalUnit = this;
}

// Without a Commit this detaches the module, so later postings do not queue into a dead unit.
// After a Commit the pointer is already cleared and the test leaves it alone.
TdmC::TJournalUnit::~TJournalUnit()
{
    if (m_module.m_journalUnit == this)
        m_module.m_journalUnit = nullptr;
}

// Finishes the unit for all its documents at once: their turnovers were collected in m_turnovers
// and are written here, in the same transaction as the journal rows. If a step before the commit
// throws, the module stays attached until the unit is destroyed.
void TdmC::TJournalUnit::Commit()
{
    db::Database& database = m_module.SharedDb();
    QString updated;
    m_module.TakePendingPaidLocks(*this);
    if (s_betweenHook)
        s_betweenHook();
    m_turnovers.Flush(database, m_module.Captions(), updated);
    // The time of the last journal change belongs to the same transaction, so it is stored only
    // together with the rows it describes.
    database.exec(SqlBuilder::update(database.requireTable(u"LFIRMA.DB"_s), {u"DatumCasZmenyDeniku"_s},
                                     {QDateTime::currentDateTime()}));
    m_tx->commit();
    // Detached only after the commit has succeeded and before the refresh, which then runs with
    // the module outside any unit.
    m_module.m_journalUnit = nullptr;
    m_module.RefreshAfterCore();
}

dataset::TRefusal TdmC::JournalUnsavedRefusal() const
{
    // A search key being entered (dsSetKey) blocks posting just as an edit or an insert does. In
    // other states the refusal is empty and tests as false.
    const auto state = taDenik.State();
    if (state != dataset::TDataSetState::dsEdit && state != dataset::TDataSetState::dsInsert &&
        state != dataset::TDataSetState::dsSetKey)
        return {};
    return dataset::TRefusal(kRefusalJournalUnsaved,
                             u"Nelze provést zaúčtování, protože v deníku je rozpracovaný a neuložený záznam. Uložte "
                             "nejprve rozpracovaný záznam v deníku."_s);
}

// True means the posting must not go on. The reason also stays in m_postRefusal, where it remains
// until the next core call clears it.
bool TdmC::JournalHoldsUnsavedRecord()
{
    const dataset::TRefusal refusal = JournalUnsavedRefusal();
    if (!refusal)
        return false;
    m_postRefusal = refusal.Message();
    // Inside a save the window that started it shows the reason.
    if (dataset::TSaveUnit::Current())
        refusal.Raise();
    MsgBoxError(QString(), m_postRefusal);
    return true;
}

// Falls back to the code it was given when the ledger module is absent, its table is closed or no
// name is found, so the result can be shown in every case.
QString TdmC::AgendaName(const QString& agenda)
{
    if (!ledger::dmL || !ledger::dmL->taAgendy.Active())
        return agenda;
    const QVariant name = ledger::dmL->taAgendy.Lookup(u"Agenda"_s, agenda, u"Nazev"_s);
    return name.isNull() ? agenda : name.toString();
}

void TdmC::RefreshAfterCore()
{
    // While refreshes are deferred the request is only remembered, so a run of many postings costs
    // one flag instead of re-reading the tables after each.
    if (m_refreshDeferrals > 0) {
        m_coreRefreshDue = true;
        return;
    }
    // Only tables that are open and browsing are refreshed; one being edited keeps its unsaved
    // record. The ledger module is tested when the refresh runs, which may be later than when it
    // was requested.
    const auto refresh = [this]() {
        for (TFTable* t : {&taDenik, &taPZ})
            if (t->Active() && t->State() == dataset::TDataSetState::dsBrowse)
                t->Refresh();
        if (ledger::dmL)
            for (TFTable* t :
                 {&ledger::dmL->taRozvrh, &ledger::dmL->taSloupce, &ledger::dmL->taDruhy, &ledger::dmL->taFirma})
                if (t->Active() && t->State() == dataset::TDataSetState::dsBrowse)
                    t->Refresh();
    };
    // Within a save the rows are not final yet, so the refresh waits for its commit. The stored
    // function holds this module's pointer, so the module must still exist then.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current()) {
        unit->AfterCommit(refresh);
        return;
    }
    refresh();
}

// Runs write in one of three ways. In batch mode its turnovers are dropped; in a journal unit they
// join the unit's and wait for its Commit; otherwise rows and turnovers are written here under a
// transaction or savepoint of their own. Only the last way turns exceptions into refusals, offers
// the unposted choice and refreshes the tables.
TPostResult TdmC::RunCoreUnit(bool batchMode, const std::function<void(TJournalTurnovers&, QString&)>& write)
{
    m_postRefusal.clear();
    if (!IsFirmaOpen()) {
        m_postRefusal = u"Data účetních dokladů nejsou otevřena (není otevřena žádná firma)."_s;
        return TPostResult::Refused;
    }
    // Neither a batch nor a posting within a journal unit is stopped by an unsaved journal record;
    // the test applies just to postings that stand alone.
    if (!batchMode && !m_journalUnit && JournalHoldsUnsavedRecord())
        return TPostResult::Refused;
    db::Database& database = SharedDb();
    TUserEditOff userEditOff(m_denikUserEdit);
    QString updated = ledger::dmL->JournalCaption();
    // Batch mode wins over an open unit: the rows still go into the unit, but their turnovers go
    // to discard and are not flushed by anyone.
    if (batchMode || m_journalUnit) {
        // The caller's unit: rows written, failures reach the caller.
        TJournalTurnovers discard;
        write(m_journalUnit && !batchMode ? m_journalUnit->m_turnovers : discard, updated);
        return TPostResult::Written;
    }
    // Inside a save under way the core's writes are a part of it that can
    // fail alone (rolled back to its savepoint); otherwise a unit of its own.
    const bool partOfSave = database.transactionDepth() > 0;
    // The guards live inside the try block, so they are destroyed, and the unfinished work undone,
    // before a handler runs. The refresh in the handlers therefore reads the tables without the
    // failed posting.
    try {
        std::optional<db::Transaction> tx;
        std::optional<db::Savepoint> part;
        if (partOfSave)
            part.emplace(database);
        else
            tx.emplace(database);
        // Removed lines enter with sign -1 and new ones with +1, so a replacement reaches the
        // turnover tables as one net change.
        TJournalTurnovers turnovers;
        write(turnovers, updated);
        if (s_betweenHook)
            s_betweenHook();
        // The text in updated names what is being written at the moment and ends up in the error
        // message. It is set back to the journal's caption afterwards because the next statement
        // no longer concerns turnovers.
        turnovers.Flush(database, Captions(), updated);
        updated = ledger::dmL->JournalCaption();
        database.exec(SqlBuilder::update(database.requireTable(u"LFIRMA.DB"_s), {u"DatumCasZmenyDeniku"_s},
                                         {QDateTime::currentDateTime()}));
        if (part)
            part->release();
        else
            tx->commit();
    } catch (const dataset::EAbort&) {
        // Stands before the general handler so that an abort passes on as it is, without being
        // turned into a refusal about related tables.
        RefreshAfterCore();
        throw;
    } catch (const std::exception& e) {
        RefreshAfterCore();
        // Nothing of the posting stays, and no source record is stored
        // with the lines it should have missing. The module's own paying
        // documents may be stored explicitly unposted when the user says
        // so; a refusal (a row another station holds) is never offered.
        const dataset::TSaveUnit* unit = dataset::TSaveUnit::Current();
        // Null when the failure did not come from the database engine; such failures can still be
        // offered as an unposted save.
        const auto* engine = dynamic_cast<const db::EngineError*>(&e);
        // The code below depends on this call not returning: it uses unit, which may be null here.
        // The choice is offered only if the module allows it and the posting was a savepoint
        // inside a save, since otherwise there is no source record left to store.
        if (!m_offerStoreUnposted || !unit || !partOfSave || dynamic_cast<const dataset::ERefused*>(&e) ||
            (engine && engine->isLockConflict()))
            data::RefuseRelatedUpdate(updated, e);
        // An answer already recorded is honoured without asking again. The posting's savepoint is
        // undone by now, so Unposted lets the save go on with the journal as it was before. No
        // answer counts as no and leads to the question below.
        if (unit->DataSet().Decision(kDecisionStoreUnposted).value_or(false))
            return TPostResult::Unposted;
        const dataset::TRefusal reason = data::RelatedUpdateRefusal(updated, e);
        dataset::TRefusal::Confirm(kDecisionStoreUnposted,
                                   reason.Message() +
                                       u"\r\n\r\nChcete přesto uložit záznam?\r\n\r\nAno - záznam bude uložen, ale "
                                       "nezaktualizují se související tabulky. Vazby lze později opravit údržbou "
                                       "dat.\r\nNe - vrátíte se zpět do editace záznamu.\r\n\r\n"_s)
            .Raise();
    }
    RefreshAfterCore();
    return TPostResult::Written;
}

// Reads the lines of one document. With poradi it narrows to that line, with splitOnly to the
// lines above 0; given both, a line must meet both conditions.
std::vector<TdmC::TStoredLine> TdmC::ReadJournalLines(const QString& doklRada, const QString& doklCislo, int klic,
                                                      std::optional<int> poradi, bool splitOnly)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList(kLineFields).raw(u" from "_s).ident(JournalTable());
    q.raw(u" where "_s)
        .append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s},
                                   {Str(doklRada, 5), Str(doklCislo, 11), klic}));
    if (poradi)
        q.raw(u" and "_s).ident(u"Poradi"_s).raw(u" = "_s).value(*poradi);
    if (splitOnly)
        q.raw(u" and "_s).ident(u"Poradi"_s).raw(u" > 0"_s);
    std::vector<TStoredLine> lines;
    db::Statement st = database.prepare(q);
    while (st.next()) {
        TStoredLine l;
        l.Poradi = st.integer(0);
        l.Line.UcetMD = st.text(1);
        l.Line.UcetD = st.text(2);
        l.Line.Sloupec = st.text(3);
        l.Line.Druh = st.text(4);
        l.Line.SmerPlatby = st.text(5);
        l.Line.TypDokladuS = st.text(6);
        l.Line.DoklSRada = st.text(7);
        l.Line.DoklSCislo = st.text(8);
        l.Line.KdyUcPripad = st.date(9);
        l.Line.Uhrada = st.boolean(10);
        l.Line.Celkem = st.real(11);
        // A NULL stays an unset value and is kept apart from a stored zero.
        if (!st.isNull(12))
            l.Line.DPH = st.real(12);
        lines.push_back(l);
    }
    return lines;
}

// Element i of the result holds the lines of postings[i], empty if there are none. Every line of a
// document is returned; RemoveJournalLines narrows them later. The list must not be empty, because
// the where clause would then have no condition.
std::vector<std::vector<TdmC::TStoredLine>> TdmC::ReadEarlierLines(const std::vector<const TJournalPosting*>& postings)
{
    std::vector<std::vector<TStoredLine>> out(postings.size());
    // The postings of one old identification share its lines (the caller's
    // groups hold each identification once).
    QHash<QString, size_t> byKey;
    // The tab keeps the parts apart: series "A" with number "12" would otherwise give the same key
    // as series "A1" with number "2".
    const auto keyOf = [](const QString& rada, const QString& cislo, int klic) {
        return rada + u'\t' + cislo + u'\t' + QString::number(klic);
    };
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}).raw(u", "_s).identList(kLineFields);
    q.raw(u" from "_s).ident(JournalTable()).raw(u" where "_s);
    for (size_t i = 0; i < postings.size(); ++i) {
        const TJournalPosting& p = *postings[i];
        byKey.insert(keyOf(p.OldDoklRada.left(5), p.OldDoklCislo.left(11), p.OldKlic), i);
        if (i > 0)
            q.raw(u" or "_s);
        q.raw(u"("_s)
            .append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s},
                                       {Str(p.OldDoklRada, 5), Str(p.OldDoklCislo, 11), p.OldKlic}))
            .raw(u")"_s);
    }
    db::Statement st = SharedDb().prepare(q);
    while (st.next()) {
        // A NULL column is read as an empty text, because Str stores an empty identification as
        // NULL while the map holds it as an empty text.
        const auto found = byKey.constFind(
            keyOf(st.isNull(0) ? QString() : st.text(0), st.isNull(1) ? QString() : st.text(1), st.integer(2)));
        if (found == byKey.constEnd())
            continue;
        TStoredLine l;
        l.Poradi = st.integer(3);
        l.Line.UcetMD = st.text(4);
        l.Line.UcetD = st.text(5);
        l.Line.Sloupec = st.text(6);
        l.Line.Druh = st.text(7);
        l.Line.SmerPlatby = st.text(8);
        l.Line.TypDokladuS = st.text(9);
        l.Line.DoklSRada = st.text(10);
        l.Line.DoklSCislo = st.text(11);
        l.Line.KdyUcPripad = st.date(12);
        l.Line.Uhrada = st.boolean(13);
        l.Line.Celkem = st.real(14);
        if (!st.isNull(15))
            l.Line.DPH = st.real(15);
        out[*found].push_back(l);
    }
    return out;
}

// Takes the lines' contributions out of the turnovers, then deletes the rows. The lines must be
// known before the delete, since the amounts are computed from their stored values. Passing
// earlier saves the query; it must then hold all the lines of this very document.
void TdmC::RemoveJournalLines(TJournalTurnovers& turnovers, const QString& doklRada, const QString& doklCislo, int klic,
                              std::optional<int> poradi, bool splitOnly, const std::vector<TStoredLine>* earlier)
{
    const TJournalSettings settings = JournalSettings();
    std::vector<TStoredLine> lines;
    // Repeats in memory the two conditions that ReadJournalLines puts in its query and that the
    // delete below uses. All three must agree, or rows would go whose turnovers stay, or the other
    // way round.
    if (earlier) {
        for (const TStoredLine& l : *earlier)
            if ((!poradi || l.Poradi == *poradi) && (!splitOnly || l.Poradi > 0))
                lines.push_back(l);
    } else {
        lines = ReadJournalLines(doklRada, doklCislo, klic, poradi, splitOnly);
    }
    // With no lines there is nothing to reverse and no delete is sent, so removing a document that
    // was not posted is no error.
    if (lines.empty())
        return;
    // If a line of 121.00 is replaced by one of 150.00 on the same turnover, this step adds
    // -121.00 and the later insert +150.00, leaving a change of +29.00.
    for (const TStoredLine& l : lines)
        turnovers.Add(l.Line, ComputeJournalLineAmounts(l.Line), -1, settings, m_skipPaidDocuments);
    db::Database& database = SharedDb();
    SqlBuilder key =
        SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {Str(doklRada, 5), Str(doklCislo, 11), klic});
    if (poradi)
        key.raw(u" and "_s).ident(u"Poradi"_s).raw(u" = "_s).value(*poradi);
    if (splitOnly)
        key.raw(u" and "_s).ident(u"Poradi"_s).raw(u" > 0"_s);
    // Inside a journal unit the removal goes with the unit's queued rows: a
    // failure reaches the caller, whose unit rolls back.
    if (m_journalUnit)
        database.queue(SqlBuilder::remove(JournalTable(), key));
    else
        database.exec(SqlBuilder::remove(JournalTable(), key));
}

// Writes one journal row and, outside batch mode, adds its turnovers with sign +1. The accounts,
// column and amounts come as parameters because one posting can give several rows that share
// everything else.
void TdmC::InsertJournalRow(TJournalTurnovers& turnovers, const TJournalPosting& p, int poradi, const QString& ucetMD,
                            const QString& ucetD, bool isVatLine, double amount, const QString& sloupec,
                            std::optional<double> dph)
{
    db::Database& database = SharedDb();
    // A VAT line reads "DPH" and the document's text, without a separator
    // left dangling when the document has none.
    const QString text = !isVatLine ? p.Text : p.Text.trimmed().isEmpty() ? u"DPH"_s : u"DPH "_s + p.Text;
    const QDate date = p.KdyUcPripad;
    // Names and values are matched by position, so both lists must be changed together.
    static const QStringList fields{u"DoklRada"_s,    u"DoklCislo"_s,  u"Klic"_s,        u"Poradi"_s,     u"Doklad"_s,
                                    u"DoklSRada"_s,   u"DoklSCislo"_s, u"KdyUcPripad"_s, u"Agenda"_s,     u"DokladS"_s,
                                    u"TypDokladuS"_s, u"VarSym"_s,     u"ParZnak"_s,     u"Text"_s,       u"Druh"_s,
                                    u"Sloupec"_s,     u"UcetMD"_s,     u"UcetD"_s,       u"SmerPlatby"_s, u"Firma"_s,
                                    u"Celkem"_s,      u"DPH"_s,        u"Stredisko"_s,   u"Vykon"_s,      u"Zakazka"_s,
                                    u"Poznamka"_s,    u"Uhrada"_s,     u"Mesic"_s,       u"Rok"_s,        u"Zmeneno"_s};
    // Texts are cut to the widths given here. The prefix of a VAT line counts too: "DPH " before a
    // text of 40 characters leaves room for its first 36. Without a valid date, the date, month
    // and year are all stored as NULL.
    const QVariantList values{Str(p.DoklRada, 5),
                              Str(p.DoklCislo, 11),
                              p.Klic,
                              poradi,
                              Str(p.Doklad, 12),
                              Str(p.DoklSRada, 5),
                              Str(p.DoklSCislo, 11),
                              date.isValid() ? QVariant(date) : QVariant(),
                              Str(p.Agenda, 2),
                              Str(p.DokladS, 12),
                              Str(p.TypDokladuS, 1),
                              Str(p.VarSym, 10),
                              Str(p.ParZnak, 12),
                              Str(text, 40),
                              Str(p.Druh, 5),
                              Str(sloupec, 2),
                              Str(ucetMD, 6),
                              Str(ucetD, 6),
                              Str(p.SmerPlatby, 1),
                              Str(p.Firma, 10),
                              amount,
                              dph ? QVariant(*dph) : QVariant(),
                              Str(p.Stredisko, 5),
                              Str(p.Vykon, 5),
                              Str(p.Zakazka, 12),
                              Str(p.Poznamka, 30),
                              p.Uhrada,
                              date.isValid() ? QVariant(date.month()) : QVariant(),
                              date.isValid() ? QVariant(date.year()) : QVariant(),
                              JournalRowStamp()};
    if (m_journalUnit) {
        // One text for the unit's rows: the values bound to it are queued.
        if (m_journalUnit->m_journalInsert.isEmpty())
            m_journalUnit->m_journalInsert =
                SqlBuilder::insert(JournalTable(), fields, QVariantList(fields.size())).sql();
        database.queue(m_journalUnit->m_journalInsert, values);
        // Renewed at 1,000 rows and whenever the unit's rows have doubled:
        // a few analyses in a unit of any size.
        if (++m_journalUnit->m_journalRows >= m_journalUnit->m_nextStatistics) {
            // From a first threshold of 1,000 the next ones are 2,000 and 4,000, so a unit of
            // 5,000 rows renews the statistics three times.
            m_journalUnit->m_nextStatistics *= 2;
            db::updateStatistics(database, JournalTable());
        }
    } else
        database.exec(SqlBuilder::insert(JournalTable(), fields, values));
    if (p.BatchMode)
        return;
    // The texts are cut to the same widths as in the stored row. A later removal computes its
    // amounts from that row, and its -1 cancels this +1 only if both see the same accounts and
    // codes.
    TJournalLine line;
    line.UcetMD = ucetMD.left(6);
    line.UcetD = ucetD.left(6);
    line.Sloupec = sloupec.left(2);
    line.Druh = p.Druh.left(5);
    line.SmerPlatby = p.SmerPlatby.left(1);
    line.TypDokladuS = p.TypDokladuS.left(1);
    line.DoklSRada = p.DoklSRada.left(5);
    line.DoklSCislo = p.DoklSCislo.left(11);
    line.KdyUcPripad = date;
    line.Uhrada = p.Uhrada;
    line.Celkem = amount;
    line.DPH = dph;
    turnovers.Add(line, ComputeJournalLineAmounts(line), 1, JournalSettings(), m_skipPaidDocuments);
}

// Within a journal unit the table is resolved once and its name kept, as this is called for each
// row and each removal.
QString TdmC::JournalTable()
{
    if (!m_journalUnit)
        return SharedDb().requireTable(u"CDENIK.DB"_s);
    if (m_journalUnit->m_journalTable.isEmpty())
        m_journalUnit->m_journalTable = SharedDb().requireTable(u"CDENIK.DB"_s);
    return m_journalUnit->m_journalTable;
}

// Within a unit the clock is read again only once the last reading is at least 1,000 ms old, so
// neighbouring rows can share a stamp and a stamp can lag by up to about a second.
QDateTime TdmC::JournalRowStamp()
{
    if (!m_journalUnit)
        return QDateTime::currentDateTime();
    TJournalUnit& unit = *m_journalUnit;
    // The validity test must come first: a timer that was not started has no meaningful elapsed
    // time.
    if (!unit.m_stampAge.isValid() || unit.m_stampAge.elapsed() >= 1000) {
        unit.m_stamp = QDateTime::currentDateTime();
        unit.m_stampAge.start();
    }
    return unit.m_stamp;
}

// Returns five texts in the order of the select, which WriteDocumentLines takes apart by index.
// For a type that is not found all five are empty, and the VAT lines then stay on the document's
// own accounts.
QStringList TdmC::VatTypeAccounts(const QString& typDPH)
{
    if (m_journalUnit) {
        const auto found = m_journalUnit->m_vatTypes.constFind(typDPH);
        if (found != m_journalUnit->m_vatTypes.constEnd())
            return *found;
    }
    QStringList accounts(5);
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"UcetDPHz"_s, u"UcetDPHs"_s, u"UcetProtiDPHz"_s, u"UcetProtiDPHs"_s, u"Plneni"_s});
    q.raw(u" from "_s).ident(database.requireTable(u"LSDPH.DB"_s)).raw(u" where "_s).ident(u"TypDPH"_s);
    q.raw(u" = "_s).value(typDPH);
    db::Statement st = database.prepare(q);
    if (st.next())
        for (int i = 0; i < accounts.size(); ++i)
            accounts[i] = st.text(i);
    // A type that was not found is remembered as well, so it is not looked up again. Changes to
    // the VAT types made during the unit are not noticed.
    if (m_journalUnit)
        m_journalUnit->m_vatTypes.insert(typDPH, accounts);
    return accounts;
}

namespace {

// Rounds the total and both VAT amounts before they are split, so that the base line computed from
// them adds up with the VAT lines.
TJournalPosting Rounded(const TJournalPosting& posting)
{
    TJournalPosting p = posting;
    p.Celkem = RoundEx(-2, p.Celkem);
    p.DPHz = RoundEx(-2, p.DPHz);
    p.DPHs = RoundEx(-2, p.DPHs);
    return p;
}

}  // namespace

// Removes what the document had under its old identification, then writes under the new one, so a
// renumbered document moves. Without DeleteAllLines just the line at p.Poradi is removed. Batch
// postings and new keys have nothing to remove. A null earlier makes the removal read the lines
// itself.
void TdmC::WriteDocumentLines(TJournalTurnovers& turnovers, QString& updated, const TJournalPosting& p,
                              const std::vector<TStoredLine>* earlier)
{
    if (!p.BatchMode && !p.KeyIsNew) {
        if (p.DeleteAllLines)
            RemoveJournalLines(turnovers, p.OldDoklRada, p.OldDoklCislo, p.OldKlic, std::nullopt, false, earlier);
        else
            RemoveJournalLines(turnovers, p.OldDoklRada, p.OldDoklCislo, p.OldKlic, p.Poradi, false, earlier);
    }
    updated = ledger::dmL->JournalCaption();
    // One line carries the whole Celkem when the settings or the posting ask for no VAT lines; its
    // own VAT column stays NULL.
    if (!JournalSettings().PlatDPH || !p.WithVatLines) {
        InsertJournalRow(turnovers, p, p.Poradi, p.UcetMD, p.UcetD, false, p.Celkem, {}, std::nullopt);
        return;
    }
    // The base line, then the VAT lines on the VAT type's accounts.
    InsertJournalRow(turnovers, p, p.Poradi, p.UcetMD, p.UcetD, false, RoundEx(-2, p.Celkem - p.DPHz - p.DPHs), {},
                     std::nullopt);
    if (p.DPHz == 0.0 && p.DPHs == 0.0)
        return;
    const QStringList vat = VatTypeAccounts(p.TypDPH);
    const QString &ucetDPHz = vat[0], &ucetDPHs = vat[1], &protiZ = vat[2], &protiS = vat[3], &plneni = vat[4];
    QString md = p.UcetMD, d = p.UcetD;
    // For "U" the VAT account goes to the D side, for "P" to the MD side, and a counter account,
    // if there is one, takes the opposite side. With another value md and d stay as they are.
    const auto vatAccounts = [&plneni, &md, &d](const QString& vat, const QString& counter) {
        if (plneni == u"U"_s) {
            d = vat;
            if (!counter.isEmpty())
                md = counter;
        } else if (plneni == u"P"_s) {
            md = vat;
            if (!counter.isEmpty())
                d = counter;
        }
    };
    vatAccounts(ucetDPHz, protiZ);
    // When both rates share an account they become one line: 21.00 and 210.00 are written as
    // 231.00 at Poradi + 1.
    if (ucetDPHz == ucetDPHs) {
        InsertJournalRow(turnovers, p, p.Poradi + 1, md, d, true, RoundEx(-2, p.DPHz + p.DPHs), {}, std::nullopt);
        return;
    }
    if (p.DPHz != 0.0)
        InsertJournalRow(turnovers, p, p.Poradi + 1, md, d, true, p.DPHz, {}, std::nullopt);
    vatAccounts(ucetDPHs, protiS);
    // The place is fixed whether or not the first VAT line was written: with DPHz zero the lines
    // are Poradi and Poradi + 2, with a gap between them.
    if (p.DPHs != 0.0)
        InsertJournalRow(turnovers, p, p.Poradi + 2, md, d, true, p.DPHs, {}, std::nullopt);
}

// Rounds a copy and leaves the caller's posting untouched. The lines to be replaced are read from
// the journal within the same unit of work.
TPostResult TdmC::PostDocumentToJournal(const TJournalPosting& posting)
{
    const TJournalPosting p = Rounded(posting);
    return RunCoreUnit(p.BatchMode, [this, &p](TJournalTurnovers& turnovers, QString& updated) {
        WriteDocumentLines(turnovers, updated, p, nullptr);
    });
}

// Stops at the first posting that is not Written and returns its result. Inside a journal unit the
// documents are taken in groups whose old lines are read ahead; an empty list counts as Written.
TPostResult TdmC::PostDocumentsToJournal(const std::vector<TJournalPosting>& postings)
{
    // Without a unit each document is posted by itself, so those before a failed one stay written.
    // A closed firm also takes this path, where RunCoreUnit sets the reason and refuses.
    if (!m_journalUnit || !IsFirmaOpen()) {
        for (const TJournalPosting& p : postings)
            if (const TPostResult r = PostDocumentToJournal(p); r != TPostResult::Written)
                return r;
        return TPostResult::Written;
    }
    // A group's look-up runs before any of its rows is written, so a
    // document whose old identification an earlier one of the group writes
    // or removes waits for the next group. The group's earlier lines are read
    // by statements of a hundred keys each (a long "or" of keys plans slowly
    // on a server), sent one after the other before the group writes: on a
    // server only the first waits for the rows still on their way, so the
    // group's rows travel while the program prepares them instead of the
    // program waiting for them every hundred documents.
    constexpr size_t kLookupKeys = 100;
    // Cuts the parts as the stored columns do, so two identifications that differ only beyond the
    // cut count as the same document.
    const auto keyOf = [](const QString& rada, const QString& cislo, int klic) {
        return rada.left(5) + u'\t' + cislo.left(11) + u'\t' + QString::number(klic);
    };
    size_t begin = 0;
    while (begin < postings.size()) {
        std::vector<TJournalPosting> group;
        std::vector<const TJournalPosting*> reads;  // the group's postings that remove earlier lines
        QSet<QString> touched;
        size_t end = begin;
        for (; end < postings.size(); ++end) {
            const TJournalPosting& p = postings[end];
            const QString oldKey = keyOf(p.OldDoklRada, p.OldDoklCislo, p.OldKlic);
            // If the third posting's old key is one the first has touched, the group ends after
            // two and the third opens the next. The first posting of a group meets an empty set,
            // so every group holds at least one and the loop moves on.
            if (!p.BatchMode && touched.contains(oldKey))
                break;
            if (!p.BatchMode)
                touched.insert(oldKey);
            // New keys are noted for batch postings too: they remove nothing themselves, but a
            // later posting may have to remove the rows they write.
            touched.insert(keyOf(p.DoklRada, p.DoklCislo, p.Klic));
            group.push_back(Rounded(p));
        }
        // The pointers lead into group, which must not grow from here on.
        for (const TJournalPosting& p : group)
            if (!p.BatchMode && !p.KeyIsNew)
                reads.push_back(&p);
        std::vector<std::vector<TStoredLine>> earlier;
        earlier.reserve(reads.size());
        // For 250 postings this makes three queries, of 100, 100 and 50 keys. The results are
        // appended in order, so earlier[i] belongs to reads[i].
        for (size_t from = 0; from < reads.size(); from += kLookupKeys) {
            const auto first = reads.begin() + std::ptrdiff_t(from);
            const auto last = reads.begin() + std::ptrdiff_t(std::min(reads.size(), from + kLookupKeys));
            const std::vector<const TJournalPosting*> chunk(first, last);
            for (std::vector<TStoredLine>& lines : ReadEarlierLines(chunk))
                earlier.push_back(std::move(lines));
        }
        size_t read = 0;
        for (const TJournalPosting& p : group) {
            // The condition must stay the exact opposite of the one that filled reads; otherwise
            // the counter slips and a document would be given another one's lines.
            const std::vector<TStoredLine>* lines = p.BatchMode || p.KeyIsNew ? nullptr : &earlier[read++];
            const TPostResult r =
                RunCoreUnit(p.BatchMode, [this, &p, lines](TJournalTurnovers& turnovers, QString& updated) {
                    WriteDocumentLines(turnovers, updated, p, lines);
                });
            if (r != TPostResult::Written)
                return r;
        }
        begin = end;
    }
    return TPostResult::Written;
}

TPostResult TdmC::PostSingleLineToJournal(const TJournalPosting& posting)
{
    const TJournalPosting& p = posting;
    return RunCoreUnit(p.BatchMode, [this, &p](TJournalTurnovers& turnovers, QString&) {
        if (!p.BatchMode && !p.KeyIsNew)
            RemoveJournalLines(turnovers, p.OldDoklRada, p.OldDoklCislo, p.OldKlic, std::nullopt, true);
        // The line 0 is replaced: its old contributions go, the new ones come.
        if (!p.BatchMode && !p.KeyIsNew)
            RemoveJournalLines(turnovers, p.OldDoklRada, p.OldDoklCislo, p.OldKlic, 0, false);
        const TJournalSettings settings = JournalSettings();
        // Stays unset, and so NULL in the row, when the settings have PlatDPH off or the amount is
        // zero.
        std::optional<double> dph;
        if (settings.PlatDPH && p.DPH != 0.0)
            dph = p.DPH;
        InsertJournalRow(turnovers, p, 0, {}, {}, false, p.Celkem, p.Sloupec, dph);
    });
}

// Runs outside batch mode, so the turnovers are always taken back along with the rows. A document
// without lines still gives Written.
TPostResult TdmC::UnpostDocumentFromJournal(const QString& doklRada, const QString& doklCislo, int klic,
                                            bool deleteAllLines, int poradi)
{
    return RunCoreUnit(false, [&](TJournalTurnovers& turnovers, QString&) {
        // With deleteAllLines the given poradi is ignored and the whole document goes; otherwise
        // just that one line.
        RemoveJournalLines(turnovers, doklRada, doklCislo, klic,
                           deleteAllLines ? std::nullopt : std::optional<int>(poradi), false);
    });
}

}  // namespace pelorn::documents
