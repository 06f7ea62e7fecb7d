/*
 * Measures the valuation of a price list from a million stock movements, and the stock at a given
 * date, each beside a floor of plain SQL over the same rows. company() builds one filled and
 * valued company per engine and keeps it for all the benchmarks, so one that changes stored prices
 * has to leave them right for the next. The floors share orderedScan and pick columns by their
 * position in scanColumns. spoil writes a wrong price into all movements before each pass of the
 * two rewriting benchmarks.
 */
#include "invoicing/data/DataModS.h"

#include "bench/warehouse/WarehouseBenchSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>

using namespace pelorn;
using pelorn::bench::Engine;

namespace {

constexpr int kItems = 10000;
// Should stay a multiple of kItems: fillMovements gives each item kMovements / kItems = 100 rows
// and would drop a remainder, while the reported counts use the full number.
constexpr int kMovements = 1000000;
const QDate kMiddle(2008, 7, 1);

QString S(const char* text) { return QString::fromLatin1(text); }

// A company with the price list of 10,000 items in two warehouses and
// 1,000,000 movements over 2008 (receipts and issues, units of 1 and 12,
// some prices 0, some transfers), valued once so that the stored values are
// right; made once per engine.
struct Company : bench::TWarehouseCompany {
    std::unique_ptr<db::WorkDatabase> work;

    // On PostgreSQL the work database is built on the shared one, so it has to go before the base
    // class and its databases do.
    ~Company() { work.reset(); }
};

std::map<Engine, std::unique_ptr<Company>>& companies()
{
    // Built at the first call. The function main passes to RunBenchmarks clears the map, so the
    // companies need not wait for the destruction of statics.
    static std::map<Engine, std::unique_ptr<Company>> c;
    return c;
}

// Writes the price list and the movements in one transaction. The values follow from the running
// number by remainders and not by chance, so both engines get the same rows.
void fillMovements(db::Database& database)
{
    db::Transaction tx(database);
    const QString cenik = database.requireTable(S("SCENIK.DB"));
    // Even items belong to warehouse 00001 and odd ones to 00002. The movement loop repeats this
    // test, and the two must agree or movements would name items the price list does not have.
    for (int k = 0; k < kItems; ++k)
        database.queue(db::SqlBuilder::insert(
            cenik, {S("Sklad"), S("PolozkaSkladu"), S("Nazev"), S("Jednotka"), S("AktualDodav")},
            {k % 2 ? S("00002") : S("00001"), QString::asprintf("P%05d", k), S("Zboží"), S("ks"), true}));
    const QString pohyby = database.requireTable(S("SPOHYBY.DB"));
    const QStringList fields = {S("Klic"),         S("DoklRada"), S("DoklCislo"),      S("Agenda"),
                                S("KlicPol"),      S("Sklad"),    S("PolozkaSkladu"),  S("Datum"),
                                S("SmerToku"),     S("Prevod"),   S("JednotkovaCena"), S("ZaklJednVJedn"),
                                S("AditMnozstvi"), S("Mnozstvi"), S("Firma"),          S("FirmaNazev")};
    const QString insert = db::SqlBuilder::insert(pohyby, fields, QVariantList(fields.size())).sql();
    // Item by item, so that every index grows at its end.
    const int perItem = kMovements / kItems;
    for (int k = 0; k < kItems; ++k) {
        for (int step = 0; step < perItem; ++step) {
            const int i = k * perItem + step;
            // Steps 0, 1 and 2 of every five receive and the other two issue, so an item has 60
            // receipts and 40 issues and begins with a receipt.
            const bool receipt = step % 5 < 3;
            const double zakl = step % 7 == 0 ? 12.0 : 1.0;
            // The products outgrow a 32-bit int (999,999 * 7919 is about 7.9 billion), hence the
            // 64-bit factor. Quantities run from 1 to 9 and prices from 50 to 149, or 0 at every
            // eleventh step. For i = 107 they are 2 and 53.
            const double quantity = 1 + (std::int64_t(i) * 7919) % 9;
            const double price = step % 11 == 0 ? 0.0 : 50.0 + (std::int64_t(i) * 104729) % 100;
            // The additive quantity is signed and in base units: i = 107 receives 2 units of 12,
            // so it is +24. Dates rise with the step, from 1 January to 27 December, as step 99
            // adds 99 * 365 / 100 = 361 days.
            database.queue(insert, {i + 1, S("SO"), QString::asprintf("%09d", i / 10), S("SO"), i % 10 + 1,
                                    k % 2 ? S("00002") : S("00001"), QString::asprintf("P%05d", k),
                                    QDate(2008, 1, 1).addDays(step * 365 / perItem), receipt ? 1 : -1, step % 13 == 0,
                                    price, zakl, (receipt ? 1 : -1) * quantity * zakl, quantity,
                                    receipt ? S("DODA") : S("ODB"), receipt ? S("Dodavatel") : S("Odběratel")});
        }
    }
    tx.commit();
}

// Returns the kept company of the engine or builds it at the first call. The benchmarks call it
// before their loops, so the building is not in the measured time.
Company& company(Engine engine)
{
    auto& c = companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<Company>();
    c->MakeTables(engine, bench::ProcessSchema(S("warehouse")));
    c->shared->exec(db::SqlBuilder::insert(c->shared->requireTable(S("SPARAMSKL.DB")),
                                           {S("Sklad"), S("MetodaSkladu"), S("OceneniSkladu")},
                                           {S("00001"), S("B"), true}));
    fillMovements(*c->shared);
    // The modules are opened one by one here and not through OpenModules, so lsys stays empty in
    // this company.
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    data::SetCurrentFirma(c->firma.get());
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmS = std::make_unique<invoicing::TdmS>(*c->dmL);
    if (!c->dmS->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error("bench: " + error.toStdString());
    // SQLite gets its work database in the company's own directory, PostgreSQL one built on the
    // shared database.
    c->work = engine == Engine::Postgres ? std::make_unique<db::WorkDatabase>(*c->shared)
                                         : std::make_unique<db::WorkDatabase>(c->dir.path());
    // This has to succeed before any benchmark runs, since RecalcClean measures a recalculation
    // that finds the right values already stored.
    if (!c->dmS->RecalcCenikFromPohyby(true))
        throw std::runtime_error("bench: first valuation");
    // The server keeps the rows the first valuation rewrote until a vacuum:
    // measure on a table as a working company has it.
    if (engine == Engine::Postgres)
        c->shared->exec(S("vacuum analyze ") + db::quoteIdentifier(c->shared->requireTable(S("SPOHYBY.DB"))));
    return *c;
}

const QStringList& scanColumns()
{
    // The order is part of the contract: orderedScan and the callbacks of the floors read by
    // number, such as 5 for JednotkovaCena, 7 for AditMnozstvi and 10 for Klic. Moving a name
    // means changing those numbers.
    static const QStringList columns = {S("Sklad"),      S("PolozkaSkladu"),  S("Datum"),         S("SmerToku"),
                                        S("Prevod"),     S("JednotkovaCena"), S("ZaklJednVJedn"), S("AditMnozstvi"),
                                        S("Firma"),      S("FirmaNazev"),     S("Klic"),          S("SkladovaCena"),
                                        S("AktStavSkl"), S("PorusCasPosl")};
    return columns;
}

// One ordered scan of the movements (up to a date) reading every column the
// valuation reads; calls Row for each.
template <class Row>
void orderedScan(db::Database& database, const QDate& upTo, Row&& row)
{
    db::SqlBuilder q;
    q.raw(S("select ")).identList(scanColumns()).raw(S(" from ")).ident(database.requireTable(S("SPOHYBY.DB")));
    // An invalid date, which the callers pass as QDate(), means no limit; a valid one is included
    // in the range.
    if (upTo.isValid())
        q.raw(S(" where ")).ident(S("Datum")).raw(S(" <= ")).value(upTo);
    // The one true flag turns the order of SmerToku round, so receipts (1) come before issues (-1)
    // of the same day. Klic settles what is still equal.
    q.append(db::SqlBuilder::orderBy({S("Sklad"), S("PolozkaSkladu"), S("Datum"), S("SmerToku"), S("Klic")},
                                     {false, false, false, true, false}));
    db::Statement st = database.prepare(q);
    while (st.next()) {
        // DoNotOptimize keeps the compiler from dropping values nobody uses, so the fetch of each
        // column is really paid for. The callback comes last and may read the same row again.
        benchmark::DoNotOptimize(st.text(0));
        benchmark::DoNotOptimize(st.text(1));
        benchmark::DoNotOptimize(st.date(2));
        benchmark::DoNotOptimize(st.integer(3));
        benchmark::DoNotOptimize(st.boolean(4));
        for (int c = 5; c < 8; ++c)
            benchmark::DoNotOptimize(st.real(c));
        benchmark::DoNotOptimize(st.text(8));
        benchmark::DoNotOptimize(st.text(9));
        benchmark::DoNotOptimize(st.int64(10));
        benchmark::DoNotOptimize(st.real(11));
        benchmark::DoNotOptimize(st.real(12));
        benchmark::DoNotOptimize(st.boolean(13));
        row(st);
    }
}

// The prices given to the movements are 0 or 50 to 149, so -1 stands apart from them and a stored
// price has to be written anew.
void spoil(db::Database& database)
{
    database.exec(S("update ") + db::quoteIdentifier(database.requireTable(S("SPOHYBY.DB"))) +
                  S(" set \"SkladovaCena\" = -1"));
}

// The recalculation of every item on data whose stored values are right.
void RecalcClean(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    // Nothing is reset between passes, because a recalculation of right values leaves them right
    // and the next pass starts from the same state.
    for (auto _ : state)
        if (!c.dmS->RecalcCenikFromPohyby(true))
            state.SkipWithError("recalculation failed");
    state.SetItemsProcessed(state.iterations() * kMovements);
}

// Its floor: one ordered scan of the same rows and columns.
void ScanFloor(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    for (auto _ : state)
        orderedScan(*c.shared, QDate(), [](db::Statement&) {});
    state.SetItemsProcessed(state.iterations() * kMovements);
}

// The recalculation when every movement must be rewritten.
void RecalcRewrite(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    for (auto _ : state) {
        state.PauseTiming();
        // Needed in each pass, as the recalculation of the pass before has put the right prices
        // back. It runs with the timer paused.
        spoil(*c.shared);
        state.ResumeTiming();
        if (!c.dmS->RecalcCenikFromPohyby(true))
            state.SkipWithError("recalculation failed");
    }
    state.SetItemsProcessed(state.iterations() * kMovements);
}

// Its floor: the scan and a keyed update of the three movement columns of
// every row, in one transaction.
void RewriteFloor(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    db::Database& database = *c.shared;
    // Bound below as the three set columns and then the key; the zeros here just hold the places.
    const QString update = db::SqlBuilder::update(database.requireTable(S("SPOHYBY.DB")),
                                                  {S("SkladovaCena"), S("AktStavSkl"), S("PorusCasPosl")},
                                                  {0.0, 0.0, false}, db::SqlBuilder::equals({S("Klic")}, {0}))
                               .sql();
    for (auto _ : state) {
        state.PauseTiming();
        spoil(database);
        state.ResumeTiming();
        // The scan is read to its end into memory before the first update, so the table is not
        // read and changed at the same time. Reserving the full number spares the vector from
        // growing in the timed part.
        std::vector<std::pair<qint64, double>> rows;
        rows.reserve(kMovements);
        orderedScan(database, QDate(), [&](db::Statement& st) { rows.emplace_back(st.int64(10), st.real(5)); });
        db::Transaction tx(database);
        for (const auto& [klic, price] : rows)
            database.queue(update, {price, 1.0, false, QVariant::fromValue(klic)});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kMovements);
    // The loop stores the unit price as the stock price and 1 as AktStavSkl, which are no
    // valuation results. This recalculation, outside the timed loop, puts the right values back
    // for the benchmarks that share the company.
    c.dmS->RecalcCenikFromPohyby(true);
}

// The stock to the middle of the year into the work tables of the check.
void StockToDate(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    for (auto _ : state) {
        QString table;
        c.dmS->CheckStockToDate(c.work->database(), table, kMiddle);
    }
    // Half the movements is a round figure: 1 July is 182 days after 1 January, so steps 0 to 50
    // of an item's 100 are taken in, 510,000 rows in all.
    state.SetItemsProcessed(state.iterations() * kMovements / 2);
}

// Its floor: one ordered scan of the movements up to the date and a result
// row per item written into a work table.
void StockToDateFloor(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    db::Database& work = c.work->database();
    for (auto _ : state) {
        // The table is dropped and made again inside the transaction, so each pass fills an empty
        // one; at the first pass there may be nothing to drop.
        db::Transaction tx(work);
        if (work.tableExists(S("FLOOR")))
            work.dropTable(S("FLOOR"));
        db::TableDef def;
        def.name = S("FLOOR");
        def.fields = {{S("Sklad"), db::FieldType::String, 5},
                      {S("PolozkaSkladu"), db::FieldType::String, 15},
                      {S("Mnozstvi"), db::FieldType::Float, 1}};
        work.createTable(def);
        const QString insert =
            db::SqlBuilder::insert(work.requireTable(S("FLOOR")), {S("Sklad"), S("PolozkaSkladu"), S("Mnozstvi")},
                                   {QVariant(), QVariant(), QVariant()})
                .sql();
        QString last;
        double quantity = 0.0;
        QString sklad, polozka;
        orderedScan(*c.shared, kMiddle, [&](db::Statement& st) {
            // The scan is sorted by warehouse and item, so the rows of one item come together and
            // a changed key means the item before is complete. The warehouse codes all have five
            // characters, so the joined key stays unambiguous.
            const QString key = st.text(0) + st.text(1);
            // An empty last marks the first row of the scan, when there is no finished item to
            // write yet.
            if (key != last && !last.isEmpty())
                work.queue(insert, {sklad, polozka, quantity});
            if (key != last) {
                last = key;
                sklad = st.text(0);
                polozka = st.text(1);
                quantity = 0.0;
            }
            quantity += st.real(7);
        });
        // The loop writes an item when the next one begins, so the last item of the scan has to be
        // written here.
        work.queue(insert, {sklad, polozka, quantity});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kMovements / 2);
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? S("Postgres") : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        // Two passes are enough over a million rows; with the company kept between them, both
        // start from the same data.
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine)
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
    };
    add("RecalcClean", RecalcClean);
    add("ScanFloor", ScanFloor);
    add("RecalcRewrite", RecalcRewrite);
    add("RewriteFloor", RewriteFloor);
    add("StockToDate", StockToDate);
    add("StockToDateFloor", StockToDateFloor);
}

}  // namespace

int main(int argc, char** argv)
{
    // Clearing the map destroys the companies of both engines with their modules and databases.
    return bench::RunBenchmarks(argc, argv, registerAll, [] { companies().clear(); });
}
