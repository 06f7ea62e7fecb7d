/*
 * Times opening, paging, searching and scanning a generated table through TTable, with the same
 * paging and scanning done by bare prepared statements for comparison. The benchmarks take their
 * database from one shared fixture, keyed by engine and row count, which creates and fills it on
 * first request. Because later benchmarks reuse that database, a benchmark here must only read
 * from it. The main function registers the set for SQLite, adds it again for PostgreSQL when a
 * server is configured, runs what was selected, and clears the fixture while the application
 * object still exists.
 */
#include "platform/dataset/TTable.h"

#include "bench/BenchCompany.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <utility>

using namespace pelorn;
using namespace pelorn::dataset;

namespace {

// The engines the layer runs on: a SQLite file, and (with PELORN_TEST_PG set
// to a libpq connection string) a schema of its own on a PostgreSQL server,
// dropped at the end of the run.
using bench::benchServer;
using bench::Engine;

// The benchmarks pick the name order by the index name ixNazev and read the fields by name, and
// both fill functions name the columns in their SQL, so a rename here has to be followed in all of
// them.
db::TableDef firmyDef()
{
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Firmy.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 30);
    b.AddFieldDesc(QStringLiteral("Castka"), db::FieldType::Money);
    b.AddFieldDesc(QStringLiteral("Datum"), db::FieldType::Date);
    b.AddPrimaryKey({QStringLiteral("Klic")});
    b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, db::ixMaintained | db::ixCaseInsensitive);
    return b.Finish();
}

// The rows through the layer, one prepared insert in one unit of work.
void fillThroughLayer(db::Database& database, int rows)
{
    db::Transaction tx = database.begin();
    db::Statement st =
        database.prepare(QStringLiteral("insert into Firmy (Klic, Nazev, Castka, Datum) values (?, ?, ?, ?)"));
    // The fixed seed gives the same names in the same order in any run, which keeps timings
    // comparable. Draws may repeat, so names are not unique; the key is what tells rows apart.
    std::mt19937 rng(42);
    for (int i = 1; i <= rows; ++i) {
        st.bind(1, i);
        // Seven digits with leading zeros: a draw ending in 012345 gives Firma 0012345, and text
        // order agrees with numeric order.
        st.bind(2, QStringLiteral("Firma %1").arg(rng() % 1000000, 7, 10, QLatin1Char('0')));
        // Amounts run from 0.00 to 99.99 and repeat: row 1234 gets 12.34 and row 10000 gets 0.00.
        // The dates below repeat after 365 rows, from 1 January to 30 December, as 2008 is a leap
        // year.
        st.bind(3, (i % 10000) / 100.0);
        st.bind(4, QDate(2008, 1, 1).addDays(i % 365));
        st.exec();
        st.reset();
    }
    tx.commit();
}

// The same kind of rows made by the server itself: a round trip per row
// would make the million-row table take minutes. The names are spread over
// the same range by a multiplicative hash in place of the generator.
void fillOnServer(db::Database& database, int rows)
{
    // Row 1 gets (7919 + 13) % 1000000, that is Firma 0007932. As 7919 shares no factor with
    // 1000000, the first million rows all get different names. The cast to bigint is needed
    // because the product passes the 32-bit limit from about row 271,000 on.
    database.exec(QStringLiteral("insert into Firmy (Klic, Nazev, Castka, Datum)"
                                 " select r, 'Firma ' || lpad(((r::bigint * 7919 + 13) % 1000000)::text, 7, '0'),"
                                 " (r % 10000) / 100.0, date '2008-01-01' + (r % 365) from generate_series(1, ?) r"),
                  {rows});
    // A bulk load leaves the planner without statistics on the table; gathering them now keeps the
    // first benchmark from being planned blind.
    database.exec(QStringLiteral("analyze Firmy"));
}

// One database per engine and size, made once per run: the table "Firmy"
// with an integer primary key, a case-insensitive name index and a few values.
struct Fixture : bench::TBenchDatabases<std::pair<Engine, int>> {
    db::Database& get(Engine engine, int rows)
    {
        db::DatabaseOptions o;
        o.create = true;
        o.shared = false;
        // The row count is part of the database, schema and file names, so the small and the large
        // table never meet. The process id in the schema name also keeps two runs on one server
        // apart.
        return Get({engine, rows}, engine, QStringLiteral("BENCH%1").arg(rows),
                   QStringLiteral("bench_dataset_%1_%2").arg(QCoreApplication::applicationPid()).arg(rows),
                   QStringLiteral("bench%1.db").arg(rows), o, [&](db::Database& database) {
                       database.createTable(firmyDef());
                       if (engine == Engine::Postgres)
                           fillOnServer(database, rows);
                       else
                           fillThroughLayer(database, rows);
                   });
    }
};

Fixture& fixture()
{
    // Built on first use. The main function empties it explicitly, because this static outlives
    // the application object.
    static Fixture f;
    return f;
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The kernel's line looks like "VmRSS:  12345 kB": cutting the six characters of the label
        // and taking the first word leaves 12345. Where there is no such file the result is 0, and
        // the memory counters then show 0 as well.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

void OpenInIndexOrder(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine, static_cast<int>(state.range(0)));
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.SetIndexName(QStringLiteral("ixNazev"));
    for (auto _ : state) {
        // One iteration is open, read a field of the first record in name order, close. Fetching
        // the database before the loop keeps its creation out of the time.
        t.Open();
        benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("Nazev"))->AsString());
        t.Close();
    }
}

void LastRecord(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine, static_cast<int>(state.range(0)));
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.SetIndexName(QStringLiteral("ixNazev"));
    t.Open();
    for (auto _ : state) {
        // The table stays open across iterations, so only the jump is timed. In ixNazev order the
        // last record is the one with the greatest name, not the greatest key.
        t.Last();
        benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("Klic"))->AsInteger());
    }
}

void Page50(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine, static_cast<int>(state.range(0)));
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.SetIndexName(QStringLiteral("ixNazev"));
    t.Open();
    for (auto _ : state) {
        // MoveBy returns how many records it really moved, so a short move means the end was
        // reached. With 1000 rows, nineteen moves lead from record 1 to 951, the twentieth manages
        // only 49, and First starts over.
        if (t.MoveBy(50) < 50)
            t.First();
        benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("Nazev"))->AsString());
    }
}

// The same pages read by the engine's statement alone: the floor the
// dataset stands on.
void Page50Engine(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine, static_cast<int>(state.range(0)));
    QVariant last;
    for (auto _ : state) {
        db::Statement st = database.prepare(
            QStringLiteral("select rowid, Klic, Nazev, Castka, Datum from Firmy where Nazev collate CZ_CI > ? "
                           "order by Nazev collate CZ_CI, rowid limit 50"));
        // Paging by value: a page begins after the last name of the page before, and a single
        // space, which sorts before any Firma name, begins the first one. The collation in the
        // condition and in the order is the case-insensitive one.
        st.bind(1, last.isNull() ? QStringLiteral(" ") : last.toString());
        int n = 0;
        while (st.next()) {
            last = st.text(2);
            benchmark::DoNotOptimize(st.integer(1) + st.real(3));
            benchmark::DoNotOptimize(st.date(4));
            ++n;
        }
        // A short page marks the end and sends the next iteration back to the start. With 1000
        // different names there are twenty full pages, and the empty twenty-first triggers the
        // restart.
        if (n < 50)
            last = QVariant();
    }
}

void LocateKey(benchmark::State& state, Engine engine)
{
    const int rows = static_cast<int>(state.range(0));
    db::Database& database = fixture().get(engine, rows);
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.SetIndexName(QStringLiteral("ixNazev"));
    t.Open();
    std::mt19937 rng(7);
    for (auto _ : state) {
        // Both fill functions number the rows from 1 to rows without gaps, so a drawn key must
        // exist and a miss is an error. The search is by Klic while the table stands in name
        // order.
        const int key = static_cast<int>(rng() % rows) + 1;
        if (!t.Locate(QStringLiteral("Klic"), key))
            state.SkipWithError("key not found");
    }
}

void ScanDataSet(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine, static_cast<int>(state.range(0)));
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.Open();
    // The field objects follow the current record, so looking them up by name once is enough for
    // the whole scan.
    TField* klic = t.FieldByName(QStringLiteral("Klic"));
    TField* nazev = t.FieldByName(QStringLiteral("Nazev"));
    TField* castka = t.FieldByName(QStringLiteral("Castka"));
    for (auto _ : state) {
        double sum = 0;
        qint64 len = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            sum += klic->AsInteger() + castka->AsFloat();
            len += nazev->AsString().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(len);
    }
    // Reported as rows per second: three iterations over a million rows count as 3,000,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ScanEngineStatement(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        qint64 len = 0;
        // Sorted by Klic and read by position: 0 is rowid, 1 Klic, 2 Nazev, 3 Castka, 4 Datum.
        db::Statement st =
            database.prepare(QStringLiteral("select rowid, Klic, Nazev, Castka, Datum from Firmy order by Klic"));
        while (st.next()) {
            sum += st.integer(1) + st.real(3);
            len += st.text(2).size();
            benchmark::DoNotOptimize(st.date(4));
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(len);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Memory of an open big table that has been to its end, paged and searched.
void OpenTableMemory(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Taken after the fixture has its database and before the table object exists, so filling
        // is not counted as growth. Memory the process had already claimed and can reuse does not
        // show up either.
        const long before = residentKiB();
        TTable t(&database);
        t.SetTableName(QStringLiteral("Firmy"));
        t.SetIndexName(QStringLiteral("ixNazev"));
        t.Open();
        t.Last();
        // Twenty steps of 50 take it 1000 records back from the end.
        for (int i = 0; i < 20; ++i)
            t.MoveBy(-50);
        t.Locate(QStringLiteral("Klic"), 500);
        // Both counters are read while the table is still open, since its destructor would give
        // back what is being measured.
        state.counters["RSS_growth_KiB"] = static_cast<double>(residentKiB() - before);
        state.counters["RSS_total_KiB"] = static_cast<double>(residentKiB());
    }
}

// Registers every benchmark on one engine; the server's names end in "Postgres".
void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? QStringLiteral("Postgres") : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        // The converted name is a temporary that lives until the call ends; the library keeps its
        // own copy.
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    add("OpenInIndexOrder", OpenInIndexOrder)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
    add("LastRecord", LastRecord)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
    add("Page50", Page50)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
    add("Page50Engine", Page50Engine)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
    add("LocateKey", LocateKey)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
    // The million-row scans have a fixed number of iterations, as does the memory benchmark,
    // instead of leaving the count to the library.
    add("ScanDataSet", ScanDataSet)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
    add("ScanEngineStatement", ScanEngineStatement)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
    add("OpenTableMemory", OpenTableMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Initialize takes the library's own options out of argv; anything left over ends the program
    // with 1 before a database is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll(Engine::Sqlite);
    if (!benchServer().isEmpty())
        registerAll(Engine::Postgres);
    benchmark::RunSpecifiedBenchmarks();
    // Has to come before the return, while app is still alive; this is also where the schemas on
    // the server go.
    fixture().Clear();
    benchmark::Shutdown();
    return 0;
}
