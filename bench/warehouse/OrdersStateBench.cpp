// The fulfilment state of every order recounted from its items' states
// (RecalcObjStav over all orders of the header dataset) against plain SQL
// doing the same: one grouped read of the item states and a keyed update
// of every header in one transaction.
#include "invoicing/data/DataModS.h"

#include "bench/warehouse/WarehouseBenchSupport.h"
#include "data/DataModLsys.h"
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

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace pelorn;
using pelorn::bench::Engine;

namespace {

QString S(const char* text) { return QString::fromLatin1(text); }

constexpr int kItemsPerOrder = 5;
// 20,000 orders of 5 items; PELORN_BENCH_ORDERS runs fewer.
int Orders()
{
    // An unset, non-numeric, zero or negative value falls back to the default. The data, the
    // expected count in RecountAll and the reported throughput all use this number, so it must not
    // change during a run.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ORDERS");
    return n > 0 ? n : 20000;
}

// A company whose orders are stored as rows: of every three orders one is
// not delivered, one in part and one in full.
struct Company : bench::TWarehouseCompany {
    // Rows are written and committed before the modules are opened, so the header dataset opened
    // at the end already sees every order.
    explicit Company(Engine engine)
    {
        MakeTables(engine, bench::ProcessSchema(S("orders")));
        db::Database& d = *shared;
        {
            db::Transaction tx(d);
            const QStringList hf = {S("DoklSRada"), S("DoklSCislo"), S("DokladS"),      S("Agenda"),    S("TypDokladu"),
                                    S("Datum"),     S("Stav"),       S("PocetPolozek"), S("Rezervovat")};
            const QStringList pf = {S("DoklSRada"),     S("DoklSCislo"), S("Klic"),     S("KlicSklad"), S("Sklad"),
                                    S("PolozkaSkladu"), S("Text"),       S("Mnozstvi"), S("Dodano"),    S("Stav")};
            const QString hs = db::SqlBuilder::insert(d.requireTable(S("SOBJH.DB")), hf, QVariantList(hf.size())).sql();
            const QString ps = db::SqlBuilder::insert(d.requireTable(S("SOBJP.DB")), pf, QVariantList(pf.size())).sql();
            // Runs on across the orders, so each item row has its own key. The item codes repeat
            // after 10,000.
            int klic = 0;
            for (int n = 0; n < Orders(); ++n) {
                const QString cislo = QString::asprintf("%06d", n + 1);
                d.queue(hs, {S("OP"), cislo, S("OP") + cislo, S("O"), S("O"), QDate(2008, 3, 1), S("N"), kItemsPerOrder,
                             true});
                for (int l = 0; l < kItemsPerOrder; ++l) {
                    ++klic;
                    const int kind = n % 3;  // 0 none, 1 part, 2 all delivered
                    const double dodano = kind == 0 ? 0.0 : kind == 2 || l % 2 == 0 ? 10.0 : 0.0;
                    d.queue(ps, {S("OP"), cislo, klic, klic, S("00001"), QString::asprintf("P%05d", klic % 10000),
                                 S("Zboží"), 10.0, dodano, dodano == 10.0 ? S("V") : S("N")});
                }
            }
            tx.commit();
        }
        OpenModules();
        if (!dmS->taObjH.Active())
            dmS->taObjH.Open();
    }
};

// One company is held at a time, with the engine it was built for. The starting value of the
// engine does not matter while the pointer is empty.
std::unique_ptr<Company> g_company;
Engine g_engine = Engine::Sqlite;

Company& CompanyFor(Engine engine)
{
    if (!g_company || g_engine != engine) {
        // The old company is dropped before the new one is built, so the two do not exist
        // together. If the constructor throws, the pointer stays empty and the next call tries
        // again.
        g_company.reset();
        g_engine = engine;
        g_company = std::make_unique<Company>(engine);
    }
    return *g_company;
}

// The states spoiled before each run, so that every header is written.
void Spoil(db::Database& d) { d.exec(db::SqlBuilder::update(d.requireTable(S("SOBJH.DB")), {S("Stav")}, {S("X")})); }

void RecountAll(benchmark::State& state, Engine engine)
{
    Company& c = CompanyFor(engine);
    for (auto _ : state) {
        state.PauseTiming();
        Spoil(*c.shared);
        state.ResumeTiming();
        if (!c.dmS->RecalcObjStav(true, false))
            state.SkipWithError("the recount failed");
    }
    // Checked once after the loop, outside the timing. Orders with n % 3 == 1 are the
    // part-delivered ones: of 20,000 these are 1, 4 and so on up to 19,999, and (20000 + 1) / 3 =
    // 6667. Only state "C" is counted here.
    db::SqlBuilder q;
    q.raw(S("select count(*) from ")).ident(c.shared->requireTable(S("SOBJH.DB")));
    q.raw(S(" where ")).ident(S("Stav")).raw(S(" = 'C'"));
    if (c.shared->scalar(q).toInt() != (Orders() + 1) / 3)
        state.SkipWithError("wrong states");
    state.SetItemsProcessed(state.iterations() * Orders());
}

// The floor: the same grouped read of the item states and a keyed update
// of every header in one transaction, in plain SQL.
void RecountFloor(benchmark::State& state, Engine engine)
{
    Company& c = CompanyFor(engine);
    db::Database& d = *c.shared;
    const QString headers = d.requireTable(S("SOBJH.DB"));
    const QString update =
        db::SqlBuilder::update(headers, {S("Stav")}, {QString()},
                               db::SqlBuilder::equals({S("DoklSRada"), S("DoklSCislo")}, {QString(), QString()}))
            .sql();
    for (auto _ : state) {
        state.PauseTiming();
        Spoil(d);
        state.ResumeTiming();
        // An item in a state other than these two counts only in the total, which is enough to
        // keep its order from being "N" or "V".
        QHash<QString, std::pair<int, int>> counts;  // "N" and "V" items, and all
        QHash<QString, int> all;
        std::vector<std::pair<QString, QString>> orders;
        {
            // Orders come from the headers and not from the items, so one without items is updated
            // as well.
            db::SqlBuilder q;
            q.raw(S("select ")).identList({S("DoklSRada"), S("DoklSCislo")}).raw(S(" from ")).ident(headers);
            db::Statement st = d.prepare(q);
            while (st.next())
                orders.emplace_back(st.text(0), st.text(1));
        }
        {
            db::SqlBuilder q;
            q.raw(S("select ")).identList({S("DoklSRada"), S("DoklSCislo"), S("Stav")}).raw(S(", count(*) from "));
            q.ident(d.requireTable(S("SOBJP.DB")));
            q.raw(S(" group by ")).identList({S("DoklSRada"), S("DoklSCislo"), S("Stav")});
            db::Statement st = d.prepare(q);
            while (st.next()) {
                // The tab keeps the parts apart; without it, series "A" with number "BC" and
                // series "AB" with number "C" would share a key.
                const QString key = st.text(0) + u'\t' + st.text(1);
                const int n = st.integer(3);
                if (st.text(2) == S("N"))
                    counts[key].first += n;
                else if (st.text(2) == S("V"))
                    counts[key].second += n;
                all[key] += n;
            }
        }
        db::Transaction tx(d);
        for (const auto& [rada, cislo] : orders) {
            const QString key = rada + u'\t' + cislo;
            // A missing key yields zeros. An order without items thus has 0 == 0 in the first test
            // below and becomes "N". A part-delivered order has n = 2, v = 3 and total = 5,
            // matches neither and becomes "C".
            const auto [n, v] = counts.value(key);
            const int total = all.value(key);
            d.queue(update, {n == total ? S("N") : v == total ? S("V") : S("C"), rada, cislo});
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * Orders());
}

// The benchmarks of one engine are registered together and by default run in that order, so they
// share the company. Alternating the engines would make CompanyFor rebuild it each time.
void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? S("/Postgres") : S("/Sqlite");
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    };
    add("OrdersState/Floor", RecountFloor);
    add("OrdersState/RecalcObjStavAll", RecountAll);
}

}  // namespace

int main(int argc, char** argv)
{
    // The callback lets the company be released from within the run instead of at the destruction
    // of globals.
    return bench::RunBenchmarks(argc, argv, registerAll, [] { g_company.reset(); });
}
