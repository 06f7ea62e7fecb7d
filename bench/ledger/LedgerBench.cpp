#include "ledger/data/DataModLRozvrh.h"

#include "bench/ledger/BenchChart.h"
#include "bench/ledger/BenchJournal.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLVykazCompute.h"
#include "ledger/data/QLVykazy.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace pelorn;

namespace {

// The engines: a SQLite company file, and (with PELORN_TEST_PG set to a
// libpq connection string) a schema of its own on a PostgreSQL server,
// dropped at the end of the run.
enum class Engine { Sqlite, Postgres };

using bench::benchServer;
using bench::findDef;

// One company per engine and size, made once per run: the chart and the
// journal with their indexes (built after the rows, as a restore would).
struct Fixture {
    QTemporaryDir dir;
    std::map<std::pair<Engine, int>, std::unique_ptr<db::Database>> dbs;
    QStringList schemas;
    std::unique_ptr<db::WorkDatabase> work;

    db::Database& get(Engine engine, int rows)
    {
        auto it = dbs.find({engine, rows});
        if (it != dbs.end())
            return *it->second;
        auto database = std::make_unique<db::Database>(QStringLiteral("PelornLS"));
        db::DatabaseOptions o = db::Database::defaultOptions();
        o.create = true;
        database->setOptions(o);
        if (engine == Engine::Postgres) {
            const QString schema =
                QStringLiteral("pelorn_bench_ledger_%1_%2").arg(QCoreApplication::applicationPid()).arg(rows);
            database->setServer(benchServer(), schema);
            schemas << schema;
        } else {
            database->setPath(dir.filePath(QStringLiteral("firma%1/Pelorn-S.db").arg(rows)));
        }
        database->open();
        const db::TableDef& chart = findDef(tables::TablesL(), QStringLiteral("Lrozvrh.DB"));
        const db::TableDef& journal = findDef(tables::TablesC(), QStringLiteral("Cdenik.DB"));
        db::TableDef bare = journal;
        bare.indexes.resize(1);  // the primary key; the rest is built once filled
        database->createTable(chart);
        database->createTable(bare);
        bench::fillChart(*database);
        bench::fillJournal(*database, rows);
        database->rebuildIndexes(journal);
        // The shipped balance sheet and profit and loss account.
        database->createTable(findDef(tables::TablesL(), QStringLiteral("LAlgorit.DB")));
        QString error;
        for (const char* id : {"RP8", "VP5"})
            if (ledger::LoadShippedVykaz(*database, QStringLiteral("P"), QString::fromLatin1(id), error) == 0)
                throw std::runtime_error(error.toStdString());
        return *dbs.emplace(std::make_pair(engine, rows), std::move(database)).first->second;
    }

    db::Database& workDb()
    {
        if (!work)
            work = std::make_unique<db::WorkDatabase>(dir.path());
        return work->database();
    }

    void clear()
    {
        work.reset();
        dbs.clear();
        if (!schemas.isEmpty()) {
            db::Database admin;
            admin.setServer(benchServer(), QStringLiteral("public"));
            admin.open();
            for (const QString& s : schemas)
                admin.exec(QStringLiteral("drop schema if exists ") + db::quoteIdentifier(s) +
                           QStringLiteral(" cascade"));
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The preparation for a quarter with the opening kind: opening balances,
// turnovers, roll-up to the synthetic rows and the work table of 500 rows.
void PrepareUcRozvrh(benchmark::State& state, Engine engine)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    db::Database& work = fixture().workDb();
    ledger::TPrepareUcRozvrhParams p;
    p.DatumOd = QDate(2008, 4, 1);
    p.DatumDo = QDate(2008, 6, 30);
    p.DruhPS = QStringLiteral("PS");
    for (auto _ : state) {
        const QString table = ledger::PrepareUcRozvrh(company, work, p);
        state.PauseTiming();
        work.dropTable(table);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The account states of the quarter and both statements computed over them
// (each into a copy of its rows and stored), as a statement report does.
void PrepareUcRozvrhAndVykazy(benchmark::State& state, Engine engine)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    db::Database& work = fixture().workDb();
    ledger::TPrepareUcRozvrhParams p;
    p.DatumOd = QDate(2008, 4, 1);
    p.DatumDo = QDate(2008, 6, 30);
    p.DruhPS = QStringLiteral("PS");
    for (auto _ : state) {
        const QString table = ledger::PrepareUcRozvrh(company, work, p);
        for (const char* id : {"RP8", "VP5"}) {
            ledger::TComputeVykazParams params;
            params.VykazId = QString::fromLatin1(id);
            params.UcRozvrhTable = table;
            params.CopyTable = QStringLiteral("Kopie") + params.VykazId;
            ledger::TComputeVykazResult result;
            if (!ledger::ComputeVykaz(company, work, params, result))
                state.SkipWithError(result.ErrorText.toUtf8().constData());
        }
        state.PauseTiming();
        work.dropTable(table);
        work.dropTable(QStringLiteral("KopieRP8"));
        work.dropTable(QStringLiteral("KopieVP5"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The engine's plain aggregation over the same journal: the debit side per
// account (GROUP BY account), read to the end.
void GroupByDebitAccount(benchmark::State& state, Engine engine)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        db::Statement st = company.prepare(QStringLiteral("select UcetMD, sum(Celkem) from Cdenik group by UcetMD"));
        while (st.next())
            sum += st.real(1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same for both sides: what a trial balance needs at the least.
void GroupByBothSides(benchmark::State& state, Engine engine)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        for (const char* sql : {"select UcetMD, sum(Celkem) from Cdenik group by UcetMD",
                                "select UcetD, sum(Celkem) from Cdenik group by UcetD"}) {
            db::Statement st = company.prepare(QLatin1String(sql));
            while (st.next())
                sum += st.real(1);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A company for the saves: every ledger table, the ledger data module open
// on it with its rules, and the chart of 100 synthetic accounts with four
// analytic ones each; made once per engine.
struct SaveCompany {
    QTemporaryDir dir;
    QString schema;
    std::unique_ptr<db::Database> local;
    std::unique_ptr<db::Database> shared;
    std::unique_ptr<ledger::TdmL> dm;
};

std::map<Engine, std::unique_ptr<SaveCompany>>& saveCompanies()
{
    static std::map<Engine, std::unique_ptr<SaveCompany>> companies;
    return companies;
}

SaveCompany& saveCompany(Engine engine)
{
    auto& c = saveCompanies()[engine];
    if (c)
        return *c;
    if (!data::CurrentUser) {
        data::CreateDataGlobals();
        data::CurrentUser->SetRight(data::FirmaAll, 1110, true, data::RightFull);
    }
    c = std::make_unique<SaveCompany>();
    db::DatabaseOptions o = db::Database::defaultOptions();
    o.create = true;
    c->local = std::make_unique<db::Database>(QStringLiteral("PelornLL"));
    c->local->setOptions(o);
    c->local->setPath(c->dir.filePath(QStringLiteral("Pelorn-L.db")));
    c->local->open();
    tables::MakeTablesLsys(*c->local);
    c->shared = std::make_unique<db::Database>(QStringLiteral("PelornLS"));
    c->shared->setOptions(o);
    if (engine == Engine::Postgres) {
        c->schema = QStringLiteral("pelorn_bench_save_%1").arg(QCoreApplication::applicationPid());
        c->shared->setServer(benchServer(), c->schema);
        fixture().schemas << c->schema;
    } else {
        c->shared->setPath(c->dir.filePath(QStringLiteral("Pelorn-S.db")));
    }
    c->shared->open();
    tables::MakeTablesL(*c->shared);
    bench::fillChart(*c->shared);
    c->dm = std::make_unique<ledger::TdmL>();
    QString error;
    if (!c->dm->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    c->dm->SetTableConfirmations(false, false);
    return *c;
}

// The analytic account of step I: each synthetic account in turn, each of
// its four analytic ones.
QString analyticAccount(int i)
{
    return QString::number(100 + i % 100) + QStringLiteral("%1").arg(1 + (i / 100) % 4, 3, 10, QLatin1Char('0'));
}

// An analytic account's new opening balance stored through the ledger data
// module, as a window stores it: the record found, edited and posted; the
// save's unit of work holds the record's write and the roll-up of its
// synthetic account (the row locked, the sums and count of its analytic
// accounts read and written), and commits them together.
void SaveAnalyticAccount(benchmark::State& state, Engine engine)
{
    TFTable& t = saveCompany(engine).dm->taRozvrh;
    int i = 0;
    for (auto _ : state) {
        t.Locate(QStringLiteral("Ucet"), analyticAccount(i));
        t.Edit();
        t.FieldByName(QStringLiteral("PSMD"))->SetValue(static_cast<double>(i % 1000) + 0.25);
        t.Post();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor: the same change in plain bound SQL in one transaction: the
// row's update, the synthetic row locked, its analytic sums and count read
// and written.
void SaveAnalyticAccountSql(benchmark::State& state, Engine engine)
{
    db::Database& company = *saveCompany(engine).shared;
    const QString table = db::quoteIdentifier(company.requireTable(QStringLiteral("Lrozvrh.DB")));
    int i = 0;
    for (auto _ : state) {
        const QString ucet = analyticAccount(i);
        const QString su = ucet.left(3);
        db::Transaction tx = company.begin();
        company.exec(QStringLiteral("update %1 set PSMD = ? where Ucet = ?").arg(table),
                     {static_cast<double>(i % 1000) + 0.25, ucet});
        company.exec(QStringLiteral("update %1 set PocetAU = PocetAU where Ucet = ?").arg(table), {su});
        db::Statement st =
            company.prepare(QStringLiteral("select sum(PSMD), sum(PSD), sum(ObratMD), sum(ObratD), count(*) from %1"
                                           " where substr(Ucet, 1, 3) = ? and length(rtrim(Ucet)) > 3")
                                .arg(table));
        st.bind(1, su);
        st.next();
        const QVariantList sums{st.real(0), st.real(1), st.real(2), st.real(3), qlonglong(st.int64(4)), su};
        st = db::Statement();
        company.exec(
            QStringLiteral("update %1 set PSMD = ?, PSD = ?, ObratMD = ?, ObratD = ?, PocetAU = ? where Ucet = ?")
                .arg(table),
            sums);
        tx.commit();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? QStringLiteral("Postgres") : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    for (int rows : {10000, 1000000}) {
        add("PrepareUcRozvrh", PrepareUcRozvrh)->Arg(rows)->Unit(benchmark::kMillisecond);
        add("PrepareUcRozvrhAndVykazy", PrepareUcRozvrhAndVykazy)->Arg(rows)->Unit(benchmark::kMillisecond);
        add("GroupByDebitAccount", GroupByDebitAccount)->Arg(rows)->Unit(benchmark::kMillisecond);
        add("GroupByBothSides", GroupByBothSides)->Arg(rows)->Unit(benchmark::kMillisecond);
    }
    add("SaveAnalyticAccount", SaveAnalyticAccount)->Unit(benchmark::kMicrosecond);
    add("SaveAnalyticAccountSql", SaveAnalyticAccountSql)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll(Engine::Sqlite);
    if (!benchServer().isEmpty())
        registerAll(Engine::Postgres);
    benchmark::RunSpecifiedBenchmarks();
    saveCompanies().clear();
    fixture().clear();
    if (data::CurrentUser)
        data::FreeDataGlobals();
    benchmark::Shutdown();
    return 0;
}
