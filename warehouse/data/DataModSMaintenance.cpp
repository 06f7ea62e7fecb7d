// The warehouse steps of the module's data maintenance: the derived state of
// the warehouse (movements, reservation rows, committed sums, document
// headers, stock quantities and prices) rebuilt from the documents in one
// unit of work, and the record checks of stock documents and movements.
#include "warehouse/data/DataModSSklad.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSklOperMovements.h"

#include <QDateTime>
#include <QHash>

#include <map>
#include <stdexcept>

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// While the record checks of the maintenance store the documents again,
// their own rules show no list of discrepancies: the step has put the
// findings into the protocol already, and nothing is asked in the middle of
// a step. Warnings let the record be stored; errors refuse it, as closing
// the list would.
class TProtocolledDiscrepancies : public data::TErrorWarningListView {
public:
    // SetErrorWarningListView hands back the view it replaces; the destructor installs that one
    // again. The object therefore has to be a local whose scope encloses the posts it silences,
    // and nested objects unwind in reverse order.
    TProtocolledDiscrepancies() : m_previous(data::SetErrorWarningListView(this)) {}
    ~TProtocolledDiscrepancies() override { data::SetErrorWarningListView(m_previous); }
    // A copy would run the destructor a second time and put the previous view back while the first
    // object is still meant to be in force.
    TProtocolledDiscrepancies(const TProtocolledDiscrepancies&) = delete;
    TProtocolledDiscrepancies& operator=(const TProtocolledDiscrepancies&) = delete;
    bool ReportWarnings() const override { return false; }
    data::TErrorWarningAnswer Show(const QString&, const QStringList&, const QStringList&) override { return {}; }
    void FocusField(dataset::TField*) override {}

private:
    data::TErrorWarningListView* m_previous;
};

// The run was cancelled or a step failed: the rebuild is undone.
struct TRebuildStopped {};

// One step of the protocol for its lifetime: its lists from BeginStep,
// EndStep on every path.
class TStep {
public:
    // The three list pointers are null before the body runs and are handed to BeginStep to be
    // filled. They may stay null, which is why the methods below test them before appending.
    TStep(admin::TUdrzbaItem* item, const QString& caption) : m_item(item), m_caption(caption)
    {
        admin::BeginStep(item, caption, m_warnings, m_errors, m_critical);
    }
    // With a copy, EndStep would run twice for the same protocol step.
    TStep(const TStep&) = delete;
    TStep& operator=(const TStep&) = delete;
    ~TStep() { admin::EndStep(m_item); }
    // A critical line does more than inform: runStep in RebuildWarehouseState asks HasCritical
    // after the body, and a single such line undoes the whole rebuild. Use Error or Warning for
    // findings that the rebuild can live with.
    void Critical(const QString& text)
    {
        if (m_critical)
            m_critical->append(admin::OneLine(text));
    }
    void Error(const QString& text)
    {
        if (m_errors)
            m_errors->append(admin::OneLine(text));
    }
    void Warning(const QString& text)
    {
        if (m_warnings)
            m_warnings->append(admin::OneLine(text));
    }
    // False: the maintenance is to stop.
    bool Start(int total) { return !admin::StartStepProgress(m_item, m_caption, QString(), total); }
    // StepProgress answers true when the maintenance should stop; the result is turned round here,
    // so that callers leave their loop on false, the same as with Start.
    bool Progress() { return !admin::StepProgress(m_item, m_caption, QString()); }
    // A missing list counts as no critical line. A step without lists can still stop the rebuild,
    // through the false result of its body.
    bool HasCritical() const { return m_critical && !m_critical->isEmpty(); }

private:
    admin::TUdrzbaItem* m_item;
    QString m_caption;
    QStringList* m_warnings = nullptr;
    QStringList* m_errors = nullptr;
    QStringList* m_critical = nullptr;
};

// The promise in this text holds because the rebuild works in one transaction: whoever adds the
// line also leaves RebuildWarehouseState before tx.commit().
const QString kNotCompleted =
    u"Přestavba skladových údajů nebyla dokončena, všechny tabulky skladu zůstaly beze změny."_s;

// 1 January 1990: movements dated up to it give no date of the last movement.
const QDate kNoDateBefore(1990, 1, 1);

}  // namespace

// Derives a header's posted state from its posted lines, which must come in line order. It counts
// changes of the posting document, not distinct documents: lines U1, U1 give one change and state
// A with U1; lines U1, U2 give two changes and state P with no document; U1, U2, U1 give three and
// also P. No lines at all leave the default state.
TdmSSklad::TSPostedState TdmSSklad::SklOperPostedState(const std::vector<std::pair<QString, QDate>>& postedLines)
{
    TSPostedState state;
    int changes = 0;
    QString last;
    QDate date;
    for (const auto& [doklad, datum] : postedLines) {
        // A posted line without a document neither starts a change nor breaks a run: U1, empty, U1
        // still counts as one document.
        if (doklad.isEmpty())
            continue;
        if (doklad != last)
            ++changes;
        last = doklad;
        // Taken from each line that names a document, so the date kept is that of the last such
        // line in the given order, which need not be the latest date.
        date = datum;
    }
    if (changes == 1) {
        state.Uctovano = u"A"_s;
        state.DokladUctA = last;
        state.DatumUctA = date;
    } else if (changes > 1) {
        // DokladUctA stays empty here, because no single document could stand for the header; only
        // the date of the last line is given.
        state.Uctovano = u"P"_s;
        state.DatumUctA = date;
    }
    return state;
}

// Writes three sums into every price list item with one update, from the reservation rows as they
// are now. Agenda VF goes to Blokace whatever its direction; of the others, a negative SmerToku
// goes to Rezervace and the rest to Objednano. The conditions do not overlap, so no row is counted
// twice: VF with 5, another with direction -1 and 3, and another with direction 1 and 10 give 5, 3
// and 10.
void TdmSSklad::RecountCenikReservationSums()
{
    db::Database& database = SharedDb();
    const QString cenik = database.requireTable(taCenik.TableName());
    const QString rezerv = database.requireTable(taCenikR.TableName());
    // Appends a subselect tied to the outer price list row by warehouse and item number. The sum
    // over no rows is null in SQL, hence the outer coalesce: an item without reservations gets 0.
    // The quantities are added as stored; the direction is used in the conditions alone.
    const auto sum = [&](SqlBuilder& q, const QString& condition) {
        q.raw(u"coalesce((select sum(r."_s).ident(u"AditMnozstvi"_s).raw(u") from "_s).ident(rezerv);
        q.raw(u" r where r."_s).ident(u"Sklad"_s).raw(u" = "_s).ident(cenik).raw(u"."_s).ident(u"Sklad"_s);
        q.raw(u" and r."_s).ident(u"PolozkaSkladu"_s).raw(u" = "_s).ident(cenik).raw(u"."_s).ident(u"PolozkaSkladu"_s);
        q.raw(u" and "_s).raw(condition).raw(u"), 0)"_s);
    };
    // In SQL a null compared with 'VF' is neither equal nor different, and the row would drop out
    // of all three sums. As an empty string it counts as not VF; a null direction likewise becomes
    // 0 and falls to Objednano.
    const QString agenda = u"coalesce(r."_s + db::quoteIdentifier(u"Agenda"_s) + u", '')"_s;
    const QString smer = u"coalesce(r."_s + db::quoteIdentifier(u"SmerToku"_s) + u", 0)"_s;
    SqlBuilder q;
    q.raw(u"update "_s).ident(cenik).raw(u" set "_s).ident(u"Blokace"_s).raw(u" = "_s);
    sum(q, agenda + u" = 'VF'"_s);
    q.raw(u", "_s).ident(u"Rezervace"_s).raw(u" = "_s);
    sum(q, agenda + u" <> 'VF' and "_s + smer + u" < 0"_s);
    q.raw(u", "_s).ident(u"Objednano"_s).raw(u" = "_s);
    sum(q, agenda + u" <> 'VF' and "_s + smer + u" >= 0"_s);
    database.exec(q);
}

// Rewrites stock and last movement dates in two passes: first every item is reset, then the items
// that have movements get their values. The reset must come first, since the second pass touches
// no item without a movement. With an empty movement table the result would be zero stock
// everywhere.
void TdmSSklad::RecountCenikStockFromPohyby()
{
    db::Database& database = SharedDb();
    const QString cenik = database.requireTable(taCenik.TableName());
    const QString pohyby = database.requireTable(taPohyby.TableName());
    // Items without movements keep nothing; the flags left empty become false.
    {
        QStringList fields = {u"Mnozstvi"_s, u"DatPosNakupu"_s, u"DatPosProdeje"_s, u"DatPosPohybu"_s};
        // The dates are nulls that carry the date type, so the columns are emptied rather than
        // given some date.
        QVariantList values = {0.0, QVariant(QMetaType::fromType<QDate>()), QVariant(QMetaType::fromType<QDate>()),
                               QVariant(QMetaType::fromType<QDate>())};
        database.exec(SqlBuilder::update(cenik, fields, values));
        SqlBuilder q;
        q.raw(u"update "_s).ident(cenik).raw(u" set "_s);
        bool first = true;
        for (const QString& flag :
             {u"Prepocet"_s, u"GenerovatPohyb"_s, u"VyrobniCisla"_s, u"Exportovat"_s, u"ZaokrNahoruZ"_s,
              u"ZaokrNahoruMC"_s, u"AktualizacePC"_s, u"AktualizaceNC"_s, u"AktualizaceDC"_s, u"AktualDodav"_s}) {
            if (!first)
                q.raw(u", "_s);
            first = false;
            // Only nulls are replaced; a flag that is already true or false keeps its value.
            q.ident(flag).raw(u" = coalesce("_s).ident(flag).raw(u", "_s).value(false).raw(u")"_s);
        }
        q.raw(u", "_s).ident(u"MinMnozstvi"_s).raw(u" = coalesce("_s).ident(u"MinMnozstvi"_s).raw(u", 0)"_s);
        database.exec(q);
    }
    // One grouped statement: the stock and the last receipt and issue after 1990.
    SqlBuilder q;
    // The stock is the plain sum of AditMnozstvi with its sign: 10 and -4 make 6. SmerToku serves
    // only to tell receipts from issues for the two dates. A case without a match yields null,
    // which max ignores, so an item that was never issued gets a null issue date.
    q.raw(u"select "_s).identList({u"Sklad"_s, u"PolozkaSkladu"_s}).raw(u", sum("_s).ident(u"AditMnozstvi"_s);
    q.raw(u"), max(case when "_s).ident(u"SmerToku"_s).raw(u" > 0 and "_s).ident(u"Datum"_s).raw(u" > "_s);
    q.value(kNoDateBefore).raw(u" then "_s).ident(u"Datum"_s).raw(u" end), max(case when "_s).ident(u"SmerToku"_s);
    q.raw(u" < 0 and "_s).ident(u"Datum"_s).raw(u" > "_s).value(kNoDateBefore).raw(u" then "_s).ident(u"Datum"_s);
    q.raw(u" end) from "_s).ident(pohyby).raw(u" group by "_s).identList({u"Sklad"_s, u"PolozkaSkladu"_s});
    // The members follow the column order of the select above, because the rows are filled by
    // position.
    struct TGroup {
        QString Sklad, PolozkaSkladu;
        double Mnozstvi = 0.0;
        QDate Nakup, Prodej;
    };
    // The groups are read to the end and the statement is closed with its block before the updates
    // are queued, so no cursor is open on the data while the price list is written.
    std::vector<TGroup> groups;
    {
        db::Statement st = database.prepare(q);
        while (st.next())
            groups.push_back({st.text(0), st.text(1), st.real(2), st.value(3).toDate(), st.value(4).toDate()});
    }
    // The values given here only shape the statement; the real ones are bound per group below.
    // They must keep this order: the four set columns first, then warehouse and item number.
    const SqlBuilder update = SqlBuilder::update(
        cenik, {u"Mnozstvi"_s, u"DatPosNakupu"_s, u"DatPosProdeje"_s, u"DatPosPohybu"_s},
        {0.0, QDate(), QDate(), QDate()}, SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {QString(), QString()}));
    const auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>()); };
    for (const TGroup& g : groups) {
        // An invalid QDate sorts before every valid one, so an item with receipts alone gets its
        // receipt date here, and one with neither keeps an invalid date, which is then stored as
        // null.
        const QDate last = std::max(g.Nakup, g.Prodej);
        // The sum is rounded before it is stored, since adding doubles leaves small remainders:
        // 0.1 and 0.2 do not add up to exactly 0.3.
        database.queue(update.sql(),
                       {RoundEx(-6, g.Mnozstvi), date(g.Nakup), date(g.Prodej), date(last), g.Sklad, g.PolozkaSkladu});
    }
}

bool TdmSSklad::CheckCenik(data::TCheckList&, data::TCheckList&, dataset::TField*) { return false; }

// Returns true only once everything is committed. The order of the steps matters: empty flags are
// filled before the queries that test them, header values before the movements that read the
// headers, movements before the stock summed from them, and the reservation sums come last, when
// the rows of both invoices and orders exist.
bool TdmSSklad::RebuildWarehouseState(admin::TUdrzbaItem* item)
{
    db::Database& database = SharedDb();
    const QString cenik = database.requireTable(taCenik.TableName());
    const QString pohyby = database.requireTable(taPohyby.TableName());
    const QString rezerv = database.requireTable(taCenikR.TableName());
    const QString operH = database.requireTable(taSklOperH.TableName());
    const QString operP = database.requireTable(taSklOperP.TableName());
    const QString objH = database.requireTable(taObjH.TableName());
    const QString objP = database.requireTable(taObjP.TableName());
    // The invoice tables are looked up without being required. An empty name is accepted, and the
    // step that blocks stock for invoices then has nothing to do.
    const QString vfH = database.findTable(u"SVFH.DB"_s);
    const QString vfP = database.findTable(u"SVFP.DB"_s);
    const bool methodA = SklOperMethodA();

    // A step runs its body; a failure or a cancel names the rebuild undone
    // in the step's protocol and stops the whole rebuild.
    const auto runStep = [&](const QString& caption, const std::function<bool(TStep&)>& body) {
        // Lives inside the lambda, so the protocol step is closed on the normal way out as well as
        // when TRebuildStopped is thrown below.
        TStep step(item, caption);
        // Stays false if the body throws, which leads into the same branch as a body that returned
        // false.
        bool go = false;
        try {
            go = body(step);
        } catch (const std::exception& e) {
            // Caught here rather than at the end of the method, so that the text lands in the
            // protocol of the step that failed.
            step.Critical(admin::FailureText(e));
        }
        // Three things stop the rebuild: the body gave up or threw, it left a critical line
        // although it returned true, or the maintenance as a whole may not go on.
        if (!go || step.HasCritical() || !admin::CanContinueDataSteps(item)) {
            step.Critical(kNotCompleted);
            // TRebuildStopped does not derive from std::exception. The outer handlers can thus
            // tell a stop that is already in the protocol from a failure that still has to be
            // reported.
            throw TRebuildStopped();
        }
    };
    const auto nullDate = [] { return QVariant(QMetaType::fromType<QDate>()); };
    const auto dateOrNull = [&](const QDate& d) { return d.isValid() ? QVariant(d) : nullDate(); };
    // This order is the contract for both places that queue reservation rows: they bind twenty
    // values by position. A field added here needs its value at the same place in both lists.
    const auto reservationFields = QStringList{
        u"Klic"_s,     u"Sklad"_s,          u"PolozkaSkladu"_s, u"DoklRada"_s, u"DoklCislo"_s,     u"Agenda"_s,
        u"KlicPol"_s,  u"DatumRezervace"_s, u"Mnozstvi"_s,      u"Jednotka"_s, u"ZaklJednVJedn"_s, u"JednCena"_s,
        u"SmerToku"_s, u"AditMnozstvi"_s,   u"FirmaNazev"_s,    u"Poznamka"_s, u"Vyber"_s,         u"Typ"_s,
        u"UID"_s,      u"Zmeneno"_s};
    const SqlBuilder insertReservation =
        SqlBuilder::insert(rezerv, reservationFields, QVariantList(reservationFields.size()));
    // Without a logged-in user the rows are written with an empty UID.
    const QVariant uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();
    // The exception is thrown while a step is writing its rows, so runStep turns it into a
    // critical line and the rebuild is undone.
    const auto nextKey = [](const QString& table) {
        if (!data::dmLsys)
            throw std::logic_error("TdmS: no key generators");
        return data::dmLsys->KeyGenNext(table);
    };

    try {
        // Everything up to tx.commit() belongs to this unit. A step that throws leaves the block
        // without the commit, and the deletions below are undone together with all the later
        // writes.
        auto tx = database.begin();
        // Nothing derived survives: the rows are written again below.
        database.exec(SqlBuilder::remove(rezerv));
        database.exec(SqlBuilder::remove(pohyby));

        runStep(u"Nulování součtů blokací a rezervací a objednávek"_s, [&](TStep& step) {
            if (!step.Start(1))
                return false;
            // The three sums start from zero, so that no old value stands beside the emptied
            // reservation table. RecountCenikReservationSums sets them again for every item in the
            // last step.
            database.exec(SqlBuilder::update(cenik, {u"Blokace"_s, u"Rezervace"_s, u"Objednano"_s}, {0.0, 0.0, 0.0}));
            return step.Progress();
        });

        runStep(u"Nápočet blokovaných položek ve vydaných fakturách"_s, [&](TStep& step) {
            // Without the invoice tables the step still appears in the protocol, with nothing to
            // count, and the rebuild goes on unless the maintenance is to stop.
            if (vfH.isEmpty() || vfP.isEmpty())
                return step.Start(0);
            if (!step.Start(int(database.rowCount(vfH))))
                return false;
            // Open invoices without a stock document that move stock block
            // what their written-off stock items take.
            SqlBuilder q;
            // The columns are read by position below: 0 to 5 come from the header and 6 to 13 from
            // the line. Moving one here means renumbering the r.at() calls.
            q.raw(u"select h."_s).ident(u"DoklSRada"_s).raw(u", h."_s).ident(u"DoklSCislo"_s).raw(u", h."_s);
            q.ident(u"KdyVyhotUD"_s).raw(u", h."_s).ident(u"FirmaNazev"_s).raw(u", h."_s).ident(u"FirmaJmeno"_s);
            q.raw(u", h."_s).ident(u"Agenda"_s).raw(u", p."_s).ident(u"KlicSklad"_s).raw(u", p."_s).ident(u"Sklad"_s);
            q.raw(u", p."_s).ident(u"PolozkaSkladu"_s).raw(u", p."_s).ident(u"Mnozstvi"_s).raw(u", p."_s);
            q.ident(u"Jednotka"_s).raw(u", p."_s).ident(u"ZaklJednVJedn"_s).raw(u", p."_s).ident(u"JednCena"_s);
            q.raw(u", p."_s).ident(u"Poznamka"_s).raw(u" from "_s).ident(vfH).raw(u" h join "_s).ident(vfP);
            q.raw(u" p on p."_s).ident(u"DoklSRada"_s).raw(u" = h."_s).ident(u"DoklSRada"_s).raw(u" and p."_s);
            // Header fields that may be null are given a value before the test: a null Ukonceno
            // counts as open, a null DokladSkladu as no stock document and a null TypDokladu as
            // neither Z nor P. Odepsat of the line has no such default, so a null there leaves the
            // line out.
            q.ident(u"DoklSCislo"_s).raw(u" = h."_s).ident(u"DoklSCislo"_s).raw(u" where coalesce(h."_s);
            q.ident(u"Ukonceno"_s).raw(u", "_s).value(false).raw(u") = "_s).value(false).raw(u" and coalesce(h."_s);
            q.ident(u"DokladSkladu"_s).raw(u", '') = '' and coalesce(h."_s).ident(u"PocetPolozek"_s);
            q.raw(u", 0) > 0 and coalesce(h."_s).ident(u"TypDokladu"_s).raw(u", '') not in ("_s).value(u"Z"_s);
            q.raw(u", "_s).value(u"P"_s).raw(u") and coalesce(p."_s).ident(u"PolozkaSkladu"_s);
            q.raw(u", '') <> '' and p."_s).ident(u"Odepsat"_s).raw(u" = "_s).value(true);
            q.raw(u" order by h."_s).ident(u"DoklSRada"_s).raw(u", h."_s).ident(u"DoklSCislo"_s);
            q.raw(u", p."_s).ident(u"Klic"_s);
            // The rows are collected first and the statement is closed before the inserts and the
            // key generator do their work.
            std::vector<QVariantList> rows;
            {
                db::Statement st = database.prepare(q);
                while (st.next()) {
                    QVariantList r;
                    for (int i = 0; i < 14; ++i)
                        r << st.value(i);
                    rows.push_back(std::move(r));
                }
            }
            for (const QVariantList& r : rows) {
                // The company name wins; the person's name fills in when it is empty.
                const QString nazev = r.at(3).toString().isEmpty() ? r.at(4).toString() : r.at(3).toString();
                const double mnozstvi = r.at(9).toDouble();
                // A missing conversion counts as 1, so the quantity is already in base units. With
                // 3 packs of 12 the row gets Mnozstvi 3 and AditMnozstvi 36.
                const double zakl = r.at(11).isNull() ? 1.0 : r.at(11).toDouble();
                // The direction is -1 while AditMnozstvi keeps the sign of the quantity. The
                // agenda comes from the invoice header and decides the sum the row later joins: VF
                // goes to Blokace.
                database.queue(insertReservation.sql(), {nextKey(taCenikR.TableName()),
                                                         r.at(7),
                                                         r.at(8),
                                                         r.at(0),
                                                         r.at(1),
                                                         r.at(5),
                                                         r.at(6),
                                                         r.at(2),
                                                         mnozstvi,
                                                         r.at(10),
                                                         zakl,
                                                         r.at(12),
                                                         -1,
                                                         mnozstvi * zakl,
                                                         nazev,
                                                         r.at(13),
                                                         QString(),
                                                         u"B"_s,
                                                         uid,
                                                         QDateTime::currentDateTime()});
            }
            // The total was the number of invoices, but the query returns lines of just some of
            // them. Progress is therefore counted off per invoice after the writing; a stop during
            // it still undoes the rebuild.
            for (qint64 i = database.rowCount(vfH); i > 0; --i)
                if (!step.Progress())
                    return false;
            return true;
        });

        runStep(u"Nápočet položek do hlaviček skladových operací"_s, [&](TStep& step) {
            // The keys come from the headers, not from the lines, so that a document without lines
            // is rewritten too.
            std::vector<std::pair<QString, QString>> keys;
            {
                SqlBuilder q;
                q.raw(u"select "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s}).raw(u" from "_s).ident(operH);
                q.append(SqlBuilder::orderBy({u"DoklSRada"_s, u"DoklSCislo"_s}, {false, false}));
                db::Statement st = database.prepare(q);
                while (st.next())
                    keys.emplace_back(st.text(0), st.text(1));
            }
            if (!step.Start(int(keys.size())))
                return false;
            // The lines' empty flags first, then the totals and the posted
            // state of each header from its lines.
            {
                SqlBuilder q;
                q.raw(u"update "_s).ident(operP).raw(u" set "_s);
                for (const QString& f : {u"Prijem"_s, u"PocStav"_s, u"Stornovano"_s})
                    q.ident(f).raw(u" = coalesce("_s).ident(f).raw(u", "_s).value(false).raw(u"), "_s);
                // Unlike the other flags, an empty Odepisovat becomes true. The step that
                // generates the movements selects lines with Odepisovat equal to true, and a null
                // would be left out there.
                q.ident(u"Odepisovat"_s).raw(u" = coalesce("_s).ident(u"Odepisovat"_s).raw(u", "_s).value(true);
                q.raw(u")"_s);
                database.exec(q);
            }
            // Value and number of lines per document: 2 pieces at 50 and 3 at 10 give 130 and 2. A
            // line with a null quantity or price adds nothing to the value but is still counted.
            std::map<std::pair<QString, QString>, std::pair<double, int>> totals;
            {
                SqlBuilder q;
                q.raw(u"select "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s}).raw(u", sum("_s).ident(u"Mnozstvi"_s);
                q.raw(u" * "_s).ident(u"JednCena"_s).raw(u"), count(*) from "_s).ident(operP).raw(u" group by "_s);
                q.identList({u"DoklSRada"_s, u"DoklSCislo"_s});
                db::Statement st = database.prepare(q);
                while (st.next())
                    totals[{st.text(0), st.text(1)}] = {st.real(2), st.integer(3)};
            }
            std::map<std::pair<QString, QString>, std::vector<std::pair<QString, QDate>>> posted;
            if (methodA) {
                SqlBuilder q;
                q.raw(u"select "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladUctA"_s, u"DatumUctA"_s});
                q.raw(u" from "_s).ident(operP).where(SqlBuilder::equals({u"Uctovano"_s}, {true}));
                // SklOperPostedState counts changes between neighbouring lines and keeps the last
                // date, so its result depends on this order by Klic within the document.
                q.append(SqlBuilder::orderBy({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {false, false, false}));
                db::Statement st = database.prepare(q);
                while (st.next())
                    posted[{st.text(0), st.text(1)}].emplace_back(st.text(2), st.value(3).toDate());
            }
            const SqlBuilder update = SqlBuilder::update(
                operH, {u"PocetPolozek"_s, u"CelkemVlastni"_s, u"Uctovano"_s, u"DokladUctA"_s, u"DatumUctA"_s},
                {0, 0.0, QString(), QString(), QDate()},
                SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {QString(), QString()}));
            // Every header is written, also one without lines: it gets 0 items, value 0 and the
            // default posted state, which replaces whatever the header held before. The same
            // default state goes to all headers when method A is not in use.
            for (const auto& key : keys) {
                const auto t = totals.find(key);
                const double celkem = t != totals.end() ? t->second.first : 0.0;
                const int pocet = t != totals.end() ? t->second.second : 0;
                TSPostedState state;
                if (methodA)
                    if (const auto p = posted.find(key); p != posted.end())
                        state = SklOperPostedState(p->second);
                // An empty posting document is stored as null and not as an empty string, the same
                // as a missing date.
                database.queue(update.sql(), {pocet, celkem, state.Uctovano,
                                              state.DokladUctA.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                                         : QVariant(state.DokladUctA),
                                              dateOrNull(state.DatumUctA), key.first, key.second});
                if (!step.Progress())
                    return false;
            }
            // Runs before the movements are generated, and the next step reads the headers afresh
            // with these values in place. An empty Rozpracovano becomes true, the other three
            // flags false; KdyVyhotUD is overwritten from KdyUskutUP in every header.
            SqlBuilder q;
            q.raw(u"update "_s).ident(operH).raw(u" set "_s).ident(u"KdyVyhotUD"_s).raw(u" = "_s);
            q.ident(u"KdyUskutUP"_s);
            for (const QString& f : {u"Prijem"_s, u"Stornovano"_s, u"PocStav"_s})
                q.raw(u", "_s).ident(f).raw(u" = coalesce("_s).ident(f).raw(u", "_s).value(false).raw(u")"_s);
            q.raw(u", "_s).ident(u"Rozpracovano"_s).raw(u" = coalesce("_s).ident(u"Rozpracovano"_s).raw(u", "_s);
            q.value(true).raw(u")"_s);
            database.exec(q);
            return true;
        });

        runStep(u"Generování pohybů ze skladových operací"_s, [&](TStep& step) {
            std::vector<TSklOperHeaderValues> heads;
            // Leads from the document key to the position in heads. The lines then carry that
            // number instead of a copy of the header, and the progress below compares it.
            std::map<std::pair<QString, QString>, std::size_t> byKey;
            {
                SqlBuilder q;
                q.raw(u"select * from "_s).ident(operH);
                q.append(SqlBuilder::orderBy({u"DoklSRada"_s, u"DoklSCislo"_s}, {false, false}));
                db::Statement st = database.prepare(q);
                const int rada = st.columnIndex(u"DoklSRada"_s), cislo = st.columnIndex(u"DoklSCislo"_s);
                while (st.next()) {
                    TSklOperHeaderValues h =
                        TSklOperHeaderValues::Read([&st](const QString& n) { return st.value(st.columnIndex(n)); });
                    // Set on the values in memory, from which the movements are made; the stored
                    // header is not changed here.
                    h.Agenda = u"SO"_s;
                    byKey[{st.text(rada), st.text(cislo)}] = heads.size();
                    heads.push_back(std::move(h));
                }
            }
            if (!step.Start(int(heads.size())))
                return false;
            // Ordered by the same document key as the headers. The header positions in the
            // collected lines therefore do not decrease, and the progress loop below relies on
            // that.
            SqlBuilder q;
            q.raw(u"select * from "_s).ident(operP).where(SqlBuilder::equals({u"Odepisovat"_s}, {true}));
            q.append(SqlBuilder::orderBy({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {false, false, false}));
            std::vector<std::pair<std::size_t, TSklOperLineValues>> lines;
            {
                db::Statement st = database.prepare(q);
                // The columns are looked up once, not per line.
                QHash<QString, int> columns;
                const auto column = [&](const QString& n) {
                    auto it = columns.constFind(n);
                    if (it == columns.constEnd())
                        it = columns.insert(n, st.columnIndex(n));
                    return *it;
                };
                while (st.next()) {
                    TSklOperLineValues p =
                        TSklOperLineValues::Read([&](const QString& n) { return st.value(column(n)); });
                    const auto h = byKey.find({p.DoklSRada, p.DoklSCislo});
                    if (h == byKey.end())
                        continue;  // a line without its document moves nothing
                    lines.emplace_back(h->second, std::move(p));
                }
            }
            // Counts the headers already reported. With lines belonging to headers 0, 0 and 2,
            // nothing is reported for the first two; before the third, headers 0 and 1 are, the
            // latter having no line at all. The loop after Finish reports the rest, so the count
            // ends at the announced total.
            std::size_t done = 0;
            // Spans all the calls of AppendSklOperLinePohyby. Finish is reached only when every
            // line has been gone through; an earlier return skips it, but then the rebuild is
            // undone anyway.
            TPohybBulk bulk(*this);
            for (const auto& [head, line] : lines) {
                while (done < head) {
                    ++done;
                    if (!step.Progress())
                        return false;
                }
                // A line whose movement cannot be created is an error, not a critical line: it is
                // named in the protocol, and the rebuild goes on and may be committed without that
                // movement.
                if (!AppendSklOperLinePohyby(heads[head], line))
                    step.Error(
                        heads[head].DokladS + u": "_s +
                        u"Pohyb řádku %1 nebyl vytvořen, typ pohybu %2 neexistuje."_s.arg(line.Klic).arg(line.Pohyb));
            }
            bulk.Finish();
            while (done < heads.size()) {
                ++done;
                if (!step.Progress())
                    return false;
            }
            return true;
        });

        // The row counts are taken inside the transaction, after the movements were generated. If
        // there are none, the step is left out, and with it the reset that
        // RecountCenikStockFromPohyby would do on all items.
        if (database.rowCount(cenik) > 0 && database.rowCount(pohyby) > 0)
            runStep(u"Přepočet stavu skladu z pohybů"_s, [&](TStep& step) {
                // Without an item there are no options to ask, and the record checks are left out.
                const bool checkRecords = item && item->Options.CheckRecords;
                // One unit of progress for the recount itself and one per item when the records
                // are walked through as well.
                if (!step.Start(checkRecords ? 1 + int(database.rowCount(cenik)) : 1))
                    return false;
                RecountCenikStockFromPohyby();
                if (!step.Progress())
                    return false;
                if (!checkRecords)
                    return true;
                // Every item's findings once, named by its warehouse and number.
                TFTable& c = taCenik;
                if (!c.Active())
                    c.Open();
                for (c.First(); !c.Eof(); c.Next()) {
                    data::TCheckList errors, warnings;
                    CheckCenik(errors, warnings, nullptr);
                    const QString prefix = u"Ceník sklad: "_s + c.FieldByName(u"Sklad"_s)->AsString() + u" "_s +
                                           u" položka: "_s + c.FieldByName(u"PolozkaSkladu"_s)->AsString() + u": "_s;
                    for (const QString& line : errors.Lines)
                        step.Error(prefix + line);
                    for (const QString& line : warnings.Lines)
                        step.Warning(prefix + line);
                    if (!step.Progress())
                        return false;
                }
                return true;
            });

        runStep(u"Přepočet skladové ceny"_s, [&](TStep& step) {
            std::vector<std::pair<QString, QString>> items;
            {
                SqlBuilder q;
                q.raw(u"select "_s).identList({u"Sklad"_s, u"PolozkaSkladu"_s}).raw(u" from "_s).ident(cenik);
                q.append(SqlBuilder::orderBy({u"Sklad"_s, u"PolozkaSkladu"_s}, {false, false}));
                db::Statement st = database.prepare(q);
                while (st.next())
                    items.emplace_back(st.text(0), st.text(1));
            }
            if (!step.Start(int(items.size())))
                return false;
            QStringList failed;
            // RecalcCenikItems takes all items in one call. Each entry in the failed list becomes
            // a critical line, and one is enough for runStep to undo the rebuild, although the
            // body goes on to return true.
            if (!RecalcCenikItems(items, &failed))
                for (const QString& f : failed)
                    step.Critical(f);
            // The progress is counted off afterwards, since the call above gives no chance to
            // report between the items.
            for (std::size_t i = 0; i < items.size(); ++i)
                if (!step.Progress())
                    return false;
            return true;
        });

        runStep(u"Nápočet položek do hlaviček objednávek"_s, [&](TStep& step) {
            if (!step.Start(int(database.rowCount(objH))))
                return false;
            // The empty flags of the orders and their items, then the
            // reservation row of every open reserving stock item.
            {
                SqlBuilder q;
                q.raw(u"update "_s).ident(objH).raw(u" set "_s);
                // What an empty flag becomes. Rezervovat matters for this very step: the query
                // below compares it with true without a default, so an order with a null flag
                // would reserve nothing if this update came later.
                const std::pair<const char*, bool> flags[] = {{"Stornovano", false},
                                                              {"Rezervovat", true},
                                                              {"CenySDPH", false},
                                                              {"ZaokrDPHUp", false},
                                                              {"Rozpracovano", true}};
                bool first = true;
                for (const auto& [name, value] : flags) {
                    const QString f = QString::fromLatin1(name);
                    if (!first)
                        q.raw(u", "_s);
                    first = false;
                    q.ident(f).raw(u" = coalesce("_s).ident(f).raw(u", "_s).value(value).raw(u")"_s);
                }
                database.exec(q);
                SqlBuilder p;
                // The same for the order items, whose Rezervovat is tested by the query as well.
                // An empty delivered quantity becomes 0, so the whole ordered quantity counts as
                // open.
                p.raw(u"update "_s).ident(objP).raw(u" set "_s).ident(u"Stornovano"_s).raw(u" = coalesce("_s);
                p.ident(u"Stornovano"_s).raw(u", "_s).value(false).raw(u"), "_s).ident(u"Rezervovat"_s);
                p.raw(u" = coalesce("_s).ident(u"Rezervovat"_s).raw(u", "_s).value(true).raw(u"), "_s);
                p.ident(u"Dodano"_s).raw(u" = coalesce("_s).ident(u"Dodano"_s).raw(u", 0)"_s);
                database.exec(p);
            }
            SqlBuilder q;
            // Read by position again: 0 to 6 from the order header and 7 to 15 from the item.
            // State V, on the header or on the item, excludes the row, whereas an empty state lets
            // it through.
            q.raw(u"select h."_s).ident(u"DoklSRada"_s).raw(u", h."_s).ident(u"DoklSCislo"_s).raw(u", h."_s);
            q.ident(u"Datum"_s).raw(u", h."_s).ident(u"FirmaNazev"_s).raw(u", h."_s).ident(u"FirmaJmeno"_s);
            q.raw(u", h."_s).ident(u"Agenda"_s).raw(u", h."_s).ident(u"TypDokladu"_s).raw(u", p."_s);
            q.ident(u"KlicSklad"_s).raw(u", p."_s).ident(u"Sklad"_s).raw(u", p."_s).ident(u"PolozkaSkladu"_s);
            q.raw(u", p."_s).ident(u"Mnozstvi"_s).raw(u", p."_s).ident(u"Dodano"_s).raw(u", p."_s);
            q.ident(u"Jednotka"_s).raw(u", p."_s).ident(u"ZaklJednVJedn"_s).raw(u", p."_s).ident(u"JednCena"_s);
            q.raw(u", p."_s).ident(u"Poznamka"_s).raw(u" from "_s).ident(objH).raw(u" h join "_s).ident(objP);
            q.raw(u" p on p."_s).ident(u"DoklSRada"_s).raw(u" = h."_s).ident(u"DoklSRada"_s).raw(u" and p."_s);
            q.ident(u"DoklSCislo"_s).raw(u" = h."_s).ident(u"DoklSCislo"_s).raw(u" where coalesce(h."_s);
            q.ident(u"PocetPolozek"_s).raw(u", 0) > 0 and h."_s).ident(u"Rezervovat"_s).raw(u" = "_s).value(true);
            q.raw(u" and p."_s).ident(u"Rezervovat"_s).raw(u" = "_s).value(true).raw(u" and coalesce(h."_s);
            q.ident(u"Stav"_s).raw(u", '') <> "_s).value(u"V"_s).raw(u" and coalesce(p."_s).ident(u"Stav"_s);
            q.raw(u", '') <> "_s).value(u"V"_s).raw(u" and coalesce(p."_s).ident(u"PolozkaSkladu"_s);
            q.raw(u", '') <> '' order by h."_s).ident(u"DoklSRada"_s).raw(u", h."_s).ident(u"DoklSCislo"_s);
            q.raw(u", p."_s).ident(u"Klic"_s);
            std::vector<QVariantList> rows;
            {
                db::Statement st = database.prepare(q);
                while (st.next()) {
                    QVariantList r;
                    for (int i = 0; i < 16; ++i)
                        r << st.value(i);
                    rows.push_back(std::move(r));
                }
            }
            QString lastRada, lastCislo;
            for (const QVariantList& r : rows) {
                const QString typ = r.at(6).toString();
                // Type O gives a row of kind R and type V one of kind O; any other type leaves the
                // kind empty.
                const QString kind = typ == u"O"_s ? u"R"_s : typ == u"V"_s ? u"O"_s : QString();
                // The direction decides the sum in RecountCenikReservationSums: outside agenda VF,
                // type V with 1 counts as Objednano, and every other type with -1 as Rezervace.
                const int smer = typ == u"V"_s ? 1 : -1;
                const QString nazev = r.at(3).toString().isEmpty() ? r.at(4).toString() : r.at(3).toString();
                // Only what is still to be delivered is reserved. With 10 ordered, 4 delivered and
                // 12 base units in one, the row gets Mnozstvi 6 and AditMnozstvi 72.
                const double open = r.at(10).toDouble() - r.at(11).toDouble();
                const double zakl = r.at(13).isNull() ? 1.0 : r.at(13).toDouble();
                database.queue(insertReservation.sql(), {nextKey(taCenikR.TableName()),
                                                         r.at(8),
                                                         r.at(9),
                                                         r.at(0),
                                                         r.at(1),
                                                         r.at(5),
                                                         r.at(7),
                                                         r.at(2),
                                                         open,
                                                         r.at(12),
                                                         zakl,
                                                         r.at(14),
                                                         smer,
                                                         open * zakl,
                                                         nazev,
                                                         r.at(15),
                                                         QString(),
                                                         kind,
                                                         uid,
                                                         QDateTime::currentDateTime()});
            }
            // Placed here because the reservation rows of both the invoices and the orders have
            // been written by now; an earlier recount would miss the orders.
            RecountCenikReservationSums();
            for (qint64 i = database.rowCount(objH); i > 0; --i)
                if (!step.Progress())
                    return false;
            return true;
        });

        // Reached only when no step has thrown. From here on the rebuild stands and can no longer
        // be undone.
        tx.commit();
    } catch (const TRebuildStopped&) {
        // Nothing is added to the protocol: runStep has already put the reason there before
        // throwing.
        return false;
    } catch (const std::exception& e) {
        // A failure outside a step (the unit itself): reported once.
        TStep step(item, u"Přepočet stavu skladu z pohybů"_s);
        // Covers what runs outside the steps, such as beginning the transaction, deleting the old
        // rows and the commit itself.
        step.Critical(admin::FailureText(e));
        step.Critical(kNotCompleted);
        return false;
    }
    // Open tables still hold the rows from before the rebuild. Those not in browse state are
    // passed over, so a record being edited is not disturbed.
    for (TFTable* table : {&taCenik, &taPohyby, &taCenikR, &taSklOperH, &taSklOperP, &taObjH, &taObjP})
        if (table->Active() && table->State() == dataset::TDataSetState::dsBrowse)
            table->Refresh();
    return true;
}

// The check functions get just the two lists and no record: they work on the current record of the
// tables, which CheckDocuments has placed and put into edit state.
void TdmSSklad::CheckSklOperDocuments(admin::TUdrzbaItem* item)
{
    CheckDocuments(
        item, u"Kontroly skladových operací"_s, taSklOperH, taSklOperP,
        [this](data::TCheckList& errors, data::TCheckList& warnings) { CheckSklOperH(errors, warnings); },
        [this](data::TCheckList& errors, data::TCheckList& warnings) { CheckSklOperP(errors, warnings); });
}

void TdmSSklad::CheckObjDocuments(admin::TUdrzbaItem* item)
{
    CheckDocuments(
        item, u"Kontroly objednávek"_s, taObjH, taObjP,
        [this](data::TCheckList& errors, data::TCheckList& warnings) { CheckObjH(errors, warnings, nullptr); },
        [this](data::TCheckList& errors, data::TCheckList& warnings) { CheckObjP(errors, warnings, nullptr); });
}

// Goes through all documents of a header and line table pair. Each header and each of its lines is
// put into edit state, checked and posted, so whatever the checks or the tables' own rules change
// is stored. No transaction is opened here: documents stored before a stop or a failure stay
// stored.
void TdmSSklad::CheckDocuments(admin::TUdrzbaItem* item, const QString& caption, TFTable& h, TFTable& p,
                               const TDocumentCheck& checkH, const TDocumentCheck& checkP)
{
    TStep step(item, caption);
    // Declared outside the try block, so that the quiet view is in force for every post and also
    // while the handler cancels the edits. It is destroyed before step, and the usual view is back
    // when the protocol step ends.
    const TProtocolledDiscrepancies silent;
    try {
        db::Database& database = SharedDb();
        if (!h.Active())
            h.Open();
        if (!p.Active())
            p.Open();
        // The list is fixed before any record is stored, so the posts in the loop cannot change
        // which documents are visited or in what order.
        std::vector<std::pair<QString, QString>> keys;
        {
            SqlBuilder q;
            q.raw(u"select "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s}).raw(u" from "_s);
            q.ident(database.requireTable(h.TableName()));
            q.append(SqlBuilder::orderBy({u"DoklSRada"_s, u"DoklSCislo"_s}, {false, false}));
            db::Statement st = database.prepare(q);
            while (st.next())
                keys.emplace_back(st.text(0), st.text(1));
        }
        if (!step.Start(int(keys.size())))
            return;
        for (const auto& [rada, cislo] : keys) {
            // A document that can no longer be found under its key is passed over without a
            // finding.
            if (!h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo}), {}))
                continue;
            const QString doklad = h.FieldByName(u"DokladS"_s)->AsString();
            // Edit comes before the check, so that the check can also set fields of the record;
            // the post after it stores them.
            h.Edit();
            data::TCheckList errors, warnings;
            checkH(errors, warnings);
            for (const QString& line : errors.Lines)
                step.Error(doklad + u": "_s + line);
            for (const QString& line : warnings.Lines)
                step.Warning(doklad + u": "_s + line);
            // The findings are in the protocol by now. An exception from this post, or from the
            // one for a line, is caught outside the loop and so ends the step for the remaining
            // documents too.
            data::PostWithoutConfirmation(h);
            // Counts from 1 in the order in which the table delivers the lines, and restarts with
            // each document. It is the number shown in the findings, not the line's key.
            int ordinal = 0;
            for (p.First(); !p.Eof(); p.Next()) {
                // Lines of other documents are skipped by key, so the loop does not depend on the
                // line table being limited to the current header.
                if (p.FieldByName(u"DoklSRada"_s)->AsString() != rada ||
                    p.FieldByName(u"DoklSCislo"_s)->AsString() != cislo)
                    continue;
                ++ordinal;
                p.Edit();
                data::TCheckList itemErrors, itemWarnings;
                checkP(itemErrors, itemWarnings);
                const QString prefix = doklad + u" položka(%1): "_s.arg(ordinal);
                for (const QString& line : itemErrors.Lines)
                    step.Error(prefix + line);
                for (const QString& line : itemWarnings.Lines)
                    step.Warning(prefix + line);
                // The line is posted before the cursor moves on; its changes are thus stored here
                // and not left to the navigation.
                data::PostWithoutConfirmation(p);
            }
            if (!step.Progress())
                break;
        }
    } catch (const std::exception& e) {
        // The failure may have left a line or a header in edit state. Their pending changes are
        // dropped, the line before its header, so that both tables are usable again.
        for (TFTable* t : {&p, &h})
            if (t->Active() && t->State() != dataset::TDataSetState::dsBrowse)
                t->Cancel();
        step.Critical(admin::FailureText(e));
    }
}

// Reads the stock level stored with each movement and changes nothing. An item that stays below
// zero over several movements gives one error for each of them.
void TdmSSklad::CheckNegativeMovements(admin::TUdrzbaItem* item)
{
    TStep step(item, u"Kontroly pohybů do mínusu"_s);
    try {
        db::Database& database = SharedDb();
        const QString pohyby = database.requireTable(taPohyby.TableName());
        if (!step.Start(int(database.rowCount(pohyby))))
            return;
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Datum"_s, u"Doklad"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"AktStavSkl"_s});
        q.raw(u" from "_s).ident(pohyby);
        q.append(SqlBuilder::orderBy({u"Klic"_s}, {false}));
        db::Statement st = database.prepare(q);
        while (st.next()) {
            // Written as a negation so that a value that is not a number is reported too, which a
            // plain test for less than zero would let pass. A level of 0 is in order; -2 is an
            // error.
            if (!(st.real(4) >= 0.0))
                step.Error(st.value(0).toDate().toString(u"d.M.yyyy"_s) + u" "_s + st.text(1) + u" "_s + st.text(2) +
                           u" "_s + st.text(3) + u": "_s + u"Pohybem klesl stav skladu do mínusu"_s);
            if (!step.Progress())
                break;
        }
    } catch (const std::exception& e) {
        step.Critical(admin::FailureText(e));
    }
}

}  // namespace pelorn::warehouse
