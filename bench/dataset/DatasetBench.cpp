#include "platform/dataset/TTable.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

using namespace pelorn;
using namespace pelorn::dataset;

namespace {

// One database per size, made once per run: the table "Firmy" with an
// integer primary key, a case-insensitive name index and a few values.
struct Fixture {
    QTemporaryDir dir;
    std::map<int, std::unique_ptr<db::Database>> dbs;

    db::Database& get(int rows) {
        auto it = dbs.find(rows);
        if (it != dbs.end()) return *it->second;
        auto database = std::make_unique<db::Database>(QStringLiteral("BENCH%1").arg(rows));
        database->setPath(dir.filePath(QStringLiteral("bench%1.db").arg(rows)));
        db::DatabaseOptions o;
        o.create = true;
        o.shared = false;
        database->setOptions(o);
        database->open();
        db::TableDescBuilder b;
        b.NewTableDesc(QStringLiteral("Firmy.DB"), 2048);
        b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
        b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 30);
        b.AddFieldDesc(QStringLiteral("Castka"), db::FieldType::Money);
        b.AddFieldDesc(QStringLiteral("Datum"), db::FieldType::Date);
        b.AddPrimaryKey({QStringLiteral("Klic")});
        b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, db::ixMaintained | db::ixCaseInsensitive);
        database->createTable(b.Finish());
        {
            db::Transaction tx = database->begin();
            db::Statement st = database->prepare(
                QStringLiteral("insert into Firmy (Klic, Nazev, Castka, Datum) values (?, ?, ?, ?)"));
            std::mt19937 rng(42);
            for (int i = 1; i <= rows; ++i) {
                st.bind(1, i);
                st.bind(2, QStringLiteral("Firma %1").arg(rng() % 1000000, 7, 10, QLatin1Char('0')));
                st.bind(3, (i % 10000) / 100.0);
                st.bind(4, QDate(2008, 1, 1).addDays(i % 365));
                st.exec();
                st.reset();
            }
            tx.commit();
        }
        return *dbs.emplace(rows, std::move(database)).first->second;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

long residentKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

void OpenInIndexOrder(benchmark::State& state) {
    db::Database& database = fixture().get(static_cast<int>(state.range(0)));
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.SetIndexName(QStringLiteral("ixNazev"));
    for (auto _ : state) {
        t.Open();
        benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("Nazev"))->AsString());
        t.Close();
    }
}

void LastRecord(benchmark::State& state) {
    db::Database& database = fixture().get(static_cast<int>(state.range(0)));
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.SetIndexName(QStringLiteral("ixNazev"));
    t.Open();
    for (auto _ : state) {
        t.Last();
        benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("Klic"))->AsInteger());
    }
}

void Page50(benchmark::State& state) {
    db::Database& database = fixture().get(static_cast<int>(state.range(0)));
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.SetIndexName(QStringLiteral("ixNazev"));
    t.Open();
    for (auto _ : state) {
        if (t.MoveBy(50) < 50) t.First();
        benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("Nazev"))->AsString());
    }
}

// The same pages read by the engine's statement alone: the floor the
// dataset stands on.
void Page50Engine(benchmark::State& state) {
    db::Database& database = fixture().get(static_cast<int>(state.range(0)));
    QVariant last;
    for (auto _ : state) {
        db::Statement st = database.prepare(QStringLiteral(
            "select rowid, Klic, Nazev, Castka, Datum from Firmy where Nazev collate CZ_CI > ? "
            "order by Nazev collate CZ_CI, rowid limit 50"));
        st.bind(1, last.isNull() ? QStringLiteral(" ") : last.toString());
        int n = 0;
        while (st.next()) {
            last = st.text(2);
            benchmark::DoNotOptimize(st.integer(1) + st.real(3));
            benchmark::DoNotOptimize(st.date(4));
            ++n;
        }
        if (n < 50) last = QVariant();
    }
}

void LocateKey(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    db::Database& database = fixture().get(rows);
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.SetIndexName(QStringLiteral("ixNazev"));
    t.Open();
    std::mt19937 rng(7);
    for (auto _ : state) {
        const int key = static_cast<int>(rng() % rows) + 1;
        if (!t.Locate(QStringLiteral("Klic"), key)) state.SkipWithError("key not found");
    }
}

void ScanDataSet(benchmark::State& state) {
    db::Database& database = fixture().get(static_cast<int>(state.range(0)));
    TTable t(&database);
    t.SetTableName(QStringLiteral("Firmy"));
    t.Open();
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
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ScanEngineStatement(benchmark::State& state) {
    db::Database& database = fixture().get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        qint64 len = 0;
        db::Statement st = database.prepare(
            QStringLiteral("select rowid, Klic, Nazev, Castka, Datum from Firmy order by Klic"));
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
void OpenTableMemory(benchmark::State& state) {
    db::Database& database = fixture().get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const long before = residentKiB();
        TTable t(&database);
        t.SetTableName(QStringLiteral("Firmy"));
        t.SetIndexName(QStringLiteral("ixNazev"));
        t.Open();
        t.Last();
        for (int i = 0; i < 20; ++i) t.MoveBy(-50);
        t.Locate(QStringLiteral("Klic"), 500);
        state.counters["RSS_growth_KiB"] = static_cast<double>(residentKiB() - before);
        state.counters["RSS_total_KiB"] = static_cast<double>(residentKiB());
    }
}

}  // namespace

BENCHMARK(OpenInIndexOrder)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LastRecord)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Page50)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Page50Engine)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LocateKey)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScanDataSet)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ScanEngineStatement)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenTableMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
