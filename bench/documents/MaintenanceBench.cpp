// The accounting maintenance's recount of every turnover from the journal
// against plain SQL grouping the same sums over the same company, on
// 100,000 and 1,000,000 journal lines.
#include "documents/data/QCMaintRecount.h"

#include "bench/ledger/BenchChart.h"
#include "bench/ledger/BenchJournal.h"

#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

using namespace pelorn;

namespace {

using bench::Engine;

using bench::benchServer;
using bench::findDef;

// The monitored period of the benchmark companies.
const QDate kOd(2008, 4, 1);
const QDate kDo(2008, 9, 30);

// A double-entry company per engine and size: the chart of 500 accounts,
// the journal of the ledger benchmark with every line not of the opening
// kind of kind "PR", every hundredth line paying one of 1,000 receivables.
struct Fixture : bench::TBenchDatabases<std::pair<Engine, int>> {
    db::Database& get(Engine engine, int rows)
    {
        return Get(
            {engine, rows}, engine, QStringLiteral("PelornCS"),
            QStringLiteral("pelorn_bench_maint_%1_%2").arg(QCoreApplication::applicationPid()).arg(rows),
            QStringLiteral("firma%1/Pelorn-S.db").arg(rows), bench::CreateOptions(), [&](db::Database& database) {
                for (const char* name : {"Lrozvrh.DB", "Ldruhy.DB", "Lsloupce.DB"})
                    database.createTable(findDef(tables::TablesL(), QLatin1String(name)));
                database.createTable(findDef(tables::TablesC(), QStringLiteral("Cpz.DB")));
                const db::TableDef& journal = findDef(tables::TablesC(), QStringLiteral("Cdenik.DB"));
                db::TableDef bare = journal;
                bare.indexes.resize(1);
                database.createTable(bare);
                bench::fillChart(database);
                bench::fillJournal(database, rows);
                {
                    db::Transaction tx = database.begin();
                    database.exec(QStringLiteral("update Cdenik set Druh = 'PR' where Druh = ''"));
                    database.exec(QStringLiteral("update Cdenik set Uhrada = ?, SmerPlatby = 'P', DoklSRada = 'FV', "
                                                 "DoklSCislo = cast(cast(DoklCislo as integer) % 1000 as text) "
                                                 "where cast(DoklCislo as integer) % 100 = 0"),
                                  {true});
                    for (const char* druh : {"PR", "PS"})
                        database.exec(QStringLiteral("insert into Ldruhy (Druh, Nazev, SmerPlatby) values (?, ?, 'P')"),
                                      {QLatin1String(druh), QLatin1String(druh)});
                    db::Statement st = database.prepare(QStringLiteral(
                        "insert into Cpz (DoklSRada, DoklSCislo, DokladS, Agenda, SmerPlatby, Mena, Celkem) "
                        "values ('FV', ?, ?, 'PZ', 'P', 'CZK', 100000)"));
                    for (int i = 0; i < 1000; ++i) {
                        st.bind(1, QString::number(i));
                        st.bind(2, QStringLiteral("FV") + QString::number(i));
                        st.exec();
                        st.reset();
                    }
                    tx.commit();
                }
                database.rebuildIndexes(journal);
                if (engine == Engine::Postgres)
                    bench::analyzeOwnTables(database);
                // The months and years of the lines written once, as a first
                // maintenance would.
                documents::RecountJournalTotals(database, Settings(), {});
            });
    }

    static documents::TJournalSettings Settings()
    {
        documents::TJournalSettings s;
        s.DruhPS = QStringLiteral("PS");
        s.SledovaneOd = kOd;
        s.SledovaneDo = kDo;
        s.Mena = QStringLiteral("CZK");
        return s;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Every turnover the journal moves: accounts with their synthetic rows,
// kinds and the journal's payments of receivables, zeroed and rebuilt in
// one unit of work.
void RecountTurnovers(benchmark::State& state, Engine engine)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    documents::TRecountScope scope;
    scope.MesicRok = false;
    for (auto _ : state)
        documents::RecountJournalTotals(company, Fixture::Settings(), scope);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same with the months and years of the lines checked (none changes).
void RecountTurnoversAndMonths(benchmark::State& state, Engine engine)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    for (auto _ : state)
        documents::RecountJournalTotals(company, Fixture::Settings(), {});
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: plain SQL grouping the same sums, classed by the same kind and
// period, read to the end and written nowhere.
void PlainGroupBy(benchmark::State& state, Engine engine)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    const QString ps = QStringLiteral("sum(case when Druh = 'PS' or KdyUcPripad < ? then Celkem else 0 end)");
    const QString obrat =
        QStringLiteral("sum(case when Druh <> 'PS' and KdyUcPripad >= ? and KdyUcPripad <= ? then Celkem else 0 end)");
    const QVariantList three{kOd, kOd, kDo};
    for (auto _ : state) {
        double sum = 0;
        for (const QString& side : {QStringLiteral("UcetMD"), QStringLiteral("UcetD")}) {
            db::Statement st =
                company.prepare(QStringLiteral("select %1, %2, %3 from Cdenik group by %1").arg(side, ps, obrat));
            for (int i = 0; i < 3; ++i)
                st.bind(i + 1, three[i].toDate());
            while (st.next())
                sum += st.real(1) + st.real(2);
        }
        {
            db::Statement st = company.prepare(QStringLiteral("select Druh, %1 from Cdenik group by Druh").arg(obrat));
            st.bind(1, kOd);
            st.bind(2, kDo);
            while (st.next())
                sum += st.real(1);
        }
        {
            db::Statement st = company.prepare(QStringLiteral(
                "select d.DoklSRada, d.DoklSCislo, sum(d.Celkem), min(d.KdyUcPripad), max(d.KdyUcPripad) "
                "from Cdenik d join Cpz p on p.DoklSRada = d.DoklSRada and p.DoklSCislo = d.DoklSCislo "
                "where d.Uhrada = ? group by d.DoklSRada, d.DoklSCislo"));
            st.bind(1, true);
            while (st.next())
                sum += st.real(2);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? QStringLiteral("Postgres") : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    for (int rows : {100000, 1000000}) {
        add("RecountTurnovers", RecountTurnovers)->Arg(rows)->Unit(benchmark::kMillisecond);
        add("RecountTurnoversAndMonths", RecountTurnoversAndMonths)->Arg(rows)->Unit(benchmark::kMillisecond);
        add("PlainGroupBy", PlainGroupBy)->Arg(rows)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, registerAll, [] { fixture().Clear(); });
}
