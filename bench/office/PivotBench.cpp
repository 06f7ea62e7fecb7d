// The pivot of the analysis grid over 1,000,000 journal lines: rows are the
// debit accounts, columns the month of the posting date, the data the sum
// and the count of the amount. Ours: the engine reads the fields in areas in
// one query and computes the grid. The floor: one GROUP BY of the engine
// giving the same cells, read to the end.
#include "office/pivot/QPivotEngine.h"

#include "../ledger/BenchJournal.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

// PELORN_BENCH_LINES asks for another number of lines.
const int kLines = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_LINES");
    return n > 0 ? n : 1000000;
}();

using bench::Engine;

// The journal of kLines lines, its secondary indexes built once filled.
struct Fixture : bench::TBenchDatabases<> {
    db::Database& get(Engine engine)
    {
        return Get(engine, engine, u"PelornPivot"_s, bench::ProcessSchema(u"pivot"_s), u"Pelorn-S.db"_s,
                   bench::CreateOptions(), [](db::Database& database) {
                       const db::TableDef& journal = bench::findDef(tables::TablesC(), u"Cdenik.DB"_s);
                       db::TableDef bare = journal;
                       bare.indexes.resize(1);
                       database.createTable(bare);
                       bench::fillJournal(database, kLines);
                       database.rebuildIndexes(journal);
                   });
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::vector<office::TPivotField> Fields()
{
    office::TPivotField account, month, sum, count;
    account.fieldName = u"UcetMD"_s;
    account.area = office::paRow;
    month.fieldName = u"KdyUcPripad"_s;
    month.area = office::paColumn;
    month.groupInterval = office::pgMonth;
    sum.fieldName = u"Celkem"_s;
    sum.area = office::paData;
    sum.summaryKind = office::psSum;
    count = sum;
    count.areaIndex = 1;
    count.summaryKind = office::psCount;
    return {account, month, sum, count};
}

void Pivot(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine);
    size_t cells = 0;
    for (auto _ : state) {
        office::TPivotEngine pivot(Fields());
        pivot.ReadTable(
            database, u"Cdenik.DB"_s,
            {{u"KdyUcPripad"_s, dataset::TFieldType::ftDate}, {u"UcetMD"_s, dataset::TFieldType::ftString}});
        const office::TPivotResult result = pivot.Compute();
        cells = result.Rows().size() * result.Columns().size();
        benchmark::DoNotOptimize(result.Cell(0, 0, 0));
    }
    state.counters["cells"] = double(cells);
}

void GroupBy(benchmark::State& state, Engine engine)
{
    db::Database& database = fixture().get(engine);
    const QString month = u"cast(substr(cast(KdyUcPripad as varchar(10)), 6, 2) as integer)"_s;
    const QString sql = u"select UcetMD, %1, sum(Celkem), count(Celkem) from %2 group by UcetMD, %1"_s.arg(
        month, db::quoteIdentifier(database.requireTable(u"Cdenik.DB"_s)));
    size_t groups = 0;
    for (auto _ : state) {
        auto st = database.prepare(sql);
        groups = 0;
        double total = 0;
        while (st.next()) {
            total += st.real(2);
            benchmark::DoNotOptimize(st.text(0));
            ++groups;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["groups"] = double(groups);
}

void Register()
{
    const std::pair<Engine, const char*> engines[] = {{Engine::Sqlite, "sqlite"}, {Engine::Postgres, "postgres"}};
    for (const auto& [engine, name] : engines) {
        if (engine == Engine::Postgres && bench::benchServer().isEmpty())
            continue;
        benchmark::RegisterBenchmark((std::string("Pivot/") + name).c_str(), Pivot, engine)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("GroupBySql/") + name).c_str(), GroupBy, engine)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fixture().Clear();
    benchmark::Shutdown();
    return 0;
}
