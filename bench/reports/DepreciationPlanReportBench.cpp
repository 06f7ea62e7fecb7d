// The plan table of the depreciation plan report over 10,000 assets with
// 100,000 depreciation and appreciation rows (five tax and four accounting
// depreciations and one appreciation an asset), filled by walking the
// fixed-assets module's tables as the report does, against one plain
// INSERT ... SELECT writing the same rows into a work table of the same
// columns.
#include "assets/data/DataModJ.h"
#include "bench/BenchCompany.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/assets/QRepDepreciationPlan.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::benchServer;
using pelorn::bench::Engine;

namespace {

// 10,000 assets; PELORN_BENCH_ASSETS asks for another number.
const int kPlanAssets = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ASSETS");
    return n > 0 ? n : 10000;
}();
// Fill writes this many rows an asset, and the walk's final check multiplies by the same
// constants, so the two stay in step when a number changes.
constexpr int kTaxYears = 5, kAccountingYears = 4;

// Quoting keeps the mixed case of the table and column names, which PostgreSQL would otherwise
// fold to lower case.
QString Q(const QString& identifier) { return db::quoteIdentifier(identifier); }

// A company with the fixed-assets module open on its assets, and the work
// database of the instance.
struct TPlanCompany : bench::TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<assets::TdmJ> dmJ;
    std::unique_ptr<db::WorkDatabase> work;

    // The order matters: the work database is attached to the shared one, and dmJ was built on a
    // reference to dmL, so each goes before what it uses. The current firm is a plain pointer to
    // the object firma owns, and is cleared here because the members are destroyed only after this
    // body.
    ~TPlanCompany()
    {
        work.reset();
        dmJ.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }

    // Asset n: placed in 2005, its price between 40,000 and 140,000, five
    // tax and four accounting depreciations at the year ends, one
    // appreciation in 2007, every other one included in the price.
    void Fill()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        // The order of these names is the order of the values queued for each card below; a field
        // added here needs its value at the same place there.
        const QStringList cardFields = {u"InvCislo"_s,
                                        u"Nazev"_s,
                                        u"Typ"_s,
                                        u"RokOdepisovani"_s,
                                        u"DatumPorizeni"_s,
                                        u"DatumZarazeni"_s,
                                        u"OdpisovaSkupina"_s,
                                        u"ZpusobDanOdepisovani"_s,
                                        u"ZpusobUcOdepisovani"_s,
                                        u"DanovaVstupniCena"_s,
                                        u"UcetniVstupniCena"_s,
                                        u"TechZhodnoceni"_s,
                                        u"DanoveOdepsano"_s,
                                        u"UcetneOdepsano"_s};
        // The list of empty values only gives the builder the right number of parameters. Just the
        // SQL text is kept, and the real values come with each queued row.
        const QString card =
            db::SqlBuilder::insert(db.requireTable(u"JMAJETEK.DB"_s), cardFields, QVariantList(cardFields.size()))
                .sql();
        const QStringList rowFields = {u"InvCislo"_s, u"Datum"_s, u"Castka"_s};
        const QString tax =
            db::SqlBuilder::insert(db.requireTable(u"JDANODPISY.DB"_s), rowFields, QVariantList(3)).sql();
        const QString accounting =
            db::SqlBuilder::insert(db.requireTable(u"JUCODPISY.DB"_s), rowFields, QVariantList(3)).sql();
        const QString appreciation =
            db::SqlBuilder::insert(db.requireTable(u"JTECHZHOD.DB"_s),
                                   {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s}, QVariantList(4))
                .sql();
        for (int n = 1; n <= kPlanAssets; ++n) {
            const QString inv = u"M%1"_s.arg(n, 6, 10, QChar(u'0'));
            // The prices run from 40,000 (n = 97) to 139,000 (n = 96).
            const double price = 40000 + (n % 97) * 1031.25;
            // The card carries the appreciation only for even n, the same assets whose
            // appreciation row below is flagged as included in the price.
            const double zhod = n % 2 ? 0.0 : 5000.0;
            // The month of placing is 1 + n % 12, so from 1 to 12, and the 15th exists in each of
            // them. The accounting total of half the price equals the four rows of an eighth
            // written below.
            db.queue(card, {inv, u"Majetek "_s + inv, u"H"_s, 1, QDate(2005, 1, 10), QDate(2005, 1 + n % 12, 15),
                            u"2"_s, u"R"_s, u"R"_s, price, price, zhod, price * 0.55, price * 0.5});
            for (int y = 0; y < kTaxYears; ++y)
                db.queue(tax, {inv, QDate(2005 + y, 12, 31), price * (y == 0 ? 0.11 : 0.2225)});
            for (int y = 0; y < kAccountingYears; ++y)
                db.queue(accounting, {inv, QDate(2005 + y, 12, 31), price / 8});
            db.queue(appreciation, {inv, QDate(2007, 6, 30), 5000.0, n % 2 == 0});
        }
        tx.commit();
        // Only a database with a schema is analyzed, after the commit. PostgreSQL then has
        // statistics of the newly loaded rows when it plans the reads and joins, rather than
        // planning on defaults.
        if (!schema.isEmpty())
            for (const QString& table : {u"JMAJETEK.DB"_s, u"JTECHZHOD.DB"_s, u"JDANODPISY.DB"_s, u"JUCODPISY.DB"_s})
                db.exec(u"analyze "_s + Q(schema) + u"."_s + Q(db.requireTable(table)));
    }
};

// The map owns the companies and is created on first use. Adding one engine's company does not
// move another's, so references handed out earlier stay valid until the map is cleared.
std::map<Engine, std::unique_ptr<TPlanCompany>>& PlanCompanies()
{
    static std::map<Engine, std::unique_ptr<TPlanCompany>> companies;
    return companies;
}

// The company of an engine is built on the first call and then shared by both benchmarks, so the
// load of all the assets is paid once for each engine and stays outside the timed loops.
TPlanCompany& PlanCompany(Engine engine)
{
    auto& c = PlanCompanies()[engine];
    if (c)
        return *c;
    c = std::make_unique<TPlanCompany>();
    db::DatabaseOptions o = bench::CreateOptions();
    // This is 256 MiB, and the same options go to the local, general and shared databases.
    o.cacheKiB = 262144;
    c->OpenLocal(u"PelornLL"_s, o);
    c->OpenGeneral(o);
    data::LoadShippedRegisters(*c->general, data::TShippedPart::Shared);
    c->OpenShared(engine, u"PelornJS"_s, bench::ProcessSchema(u"plan_report"_s), o);
    // The tables have to exist before Fill, which looks them up by name to build its inserts.
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesJ(*c->shared);
    tables::MakeTablesM(*c->shared);
    c->Fill();
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    // The company keeps ownership; its destructor takes this pointer back before the firm is
    // freed.
    data::SetCurrentFirma(c->firma.get());
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(u"P"_s);
    // The assets module holds on to the ledger module it is given, so dmL is made first and
    // released last.
    c->dmJ = std::make_unique<assets::TdmJ>(*c->dmL);
    if (!c->dmJ->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    // On PostgreSQL the work database is made from the shared database itself, on the other engine
    // in the company's own directory. Attaching it lets a statement on the shared database write
    // to its tables under the name work, which the floor's insert relies on.
    c->work = engine == Engine::Postgres ? std::make_unique<db::WorkDatabase>(*c->shared)
                                         : std::make_unique<db::WorkDatabase>(c->dir.path());
    c->work->attachTo(*c->shared);
    return *c;
}

// The pointer is borrowed from the map, so callers must not delete it.
TPlanCompany* PlanCompanyOrSkip(benchmark::State& state, Engine engine)
{
    return bench::MakeOrSkip(state, [engine] { return &PlanCompany(engine); });
}

int PlanRows(db::Database& work, const QString& table)
{
    return work.scalar(u"select count(*) from "_s + Q(table)).toInt();
}

// The report's plan table filled by the walk of the module's tables.
void BM_PlanTableByWalk(benchmark::State& state, Engine engine)
{
    TPlanCompany* c = PlanCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& work = c->work->database();
    int rows = 0;
    for (auto _ : state) {
        // Dropping and creating the table is kept out of the measured time, which leaves only the
        // walk and its writes.
        state.PauseTiming();
        const QString table = u"PlanWalk"_s;
        // The table of the previous pass, or of an earlier run on the same company, is still
        // there, and its rows would add to the count.
        if (work.tableExists(table))
            work.dropTable(table);
        reports::assets::CreateDepreciationPlanTable(work, table);
        state.ResumeTiming();
        if (!reports::assets::FillDepreciationPlanTable(work, table))
            state.SkipWithError("the walk stopped");
        // The rows are counted with the timer stopped. It has to run again before the loop goes
        // round, since the library stops it itself after the last pass.
        state.PauseTiming();
        rows = PlanRows(work, table);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    // With the default number this expects 10,000 * (5 + 4 + 1) = 100,000 rows, so a walk that
    // skips rows is reported as an error and not as a fast result.
    if (rows != kPlanAssets * (kTaxYears + kAccountingYears + 1))
        state.SkipWithError("not every row was written");
}

// The floor: one INSERT ... SELECT of the same rows and values (the
// increased prices, the residual values, the rate of each depreciation and
// the four differences) from the asset and its three kinds of rows.
void BM_PlanTableFloor(benchmark::State& state, Engine engine)
{
    TPlanCompany* c = PlanCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& shared = *c->shared;
    db::Database& work = c->work->database();
    // The server extracts the year from a date; elsewhere the date is read as text beginning with
    // the year, so 2005-12-31 gives 2005.
    const auto year = [&shared](const QString& column) {
        return shared.isServer() ? u"cast(extract(year from "_s + column + u") as integer)"_s
                                 : u"cast(substr("_s + column + u", 1, 4) as integer)"_s;
    };
    const QString m = u"m."_s, r = u"r."_s;
    // The outer brackets of these expressions are needed because they are subtracted from one
    // another further on; without them the signs of the later terms would be wrong. Asset 2 costs
    // 42,062.5 and has 5,000 of appreciation, so its increased price is 47,062.5.
    const QString dVst = u"("_s + m + Q(u"DanovaVstupniCena"_s) + u" + "_s + m + Q(u"TechZhodnoceni"_s) + u")"_s;
    const QString uVst = u"("_s + m + Q(u"UcetniVstupniCena"_s) + u" + "_s + m + Q(u"TechZhodnoceni"_s) + u")"_s;
    // For asset 2 the tax residual is 47,062.5 less 23,134.375 written off, so 23,928.125.
    const QString dZust = u"("_s + dVst + u" - "_s + m + Q(u"DanoveOdepsano"_s) + u")"_s;
    const QString uZust = u"("_s + uVst + u" - "_s + m + Q(u"UcetneOdepsano"_s) + u")"_s;
    const QString castka = r + Q(u"Castka"_s);
    // A zero price gives a rate of 0 instead of a division by zero, and the cast is there because
    // PostgreSQL rounds to a number of places only for numeric. The first tax depreciation of
    // asset 2 is 4,626.875, a rate of 9.83. Accounting rows are divided by the tax price too,
    // which gives the same rate here because Fill sets both prices alike.
    const QString sazba = u"(case when "_s + dVst + u" = 0 then 0 else round(cast("_s + castka + u" * 100.0 / "_s +
                          dVst + u" as numeric), 2) end)"_s;
    // TechZhod, DOdpis, DSazba, UOdpis, USazba of each kind of row.
    const auto part = [&](const QString& source, const QString& techZhod, const QString& dOdpis, const QString& dSazba,
                          const QString& uOdpis, const QString& uSazba) {
        // The insert names no columns, so these fifteen expressions must stand in the order of the
        // plan table's columns. The join gives one row for each source row as long as InvCislo is
        // unique among the assets.
        return u"select "_s + r + Q(u"InvCislo"_s) + u", "_s + year(r + Q(u"Datum"_s)) + u", "_s + techZhod + u", "_s +
               dVst + u", "_s + dOdpis + u", "_s + dSazba + u", "_s + dZust + u", "_s + uVst + u", "_s + uOdpis +
               u", "_s + uSazba + u", "_s + uZust + u", "_s + dVst + u" - "_s + uVst + u", "_s + dOdpis + u" - "_s +
               uOdpis + u", "_s + dSazba + u" - "_s + uSazba + u", "_s + dZust + u" - "_s + uZust + u" from "_s +
               Q(shared.requireTable(source)) + u" r join "_s + Q(shared.requireTable(u"JMAJETEK.DB"_s)) + u" m on "_s +
               m + Q(u"InvCislo"_s) + u" = "_s + r + Q(u"InvCislo"_s);
    };
    const QString zero = u"0"_s;
    // The flag is a number on the server, which takes no number for a
    // condition.
    const QString zhod = u"(case when "_s + r + Q(u"ZahrnoutDoCeny"_s) + u" <> 0 then "_s + castka + u" else 0 end)"_s;
    // Each kind of row fills its own columns and puts zero in the others, so the depreciation
    // difference is positive on a tax row and negative on an accounting row. UNION ALL spares the
    // server a search for duplicates.
    const QString select = part(u"JDANODPISY.DB"_s, zero, castka, sazba, zero, zero) + u" union all "_s +
                           part(u"JUCODPISY.DB"_s, zero, zero, zero, castka, sazba) + u" union all "_s +
                           part(u"JTECHZHOD.DB"_s, zhod, zero, zero, zero, zero);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString table = u"PlanFloor"_s;
        if (work.tableExists(table))
            work.dropTable(table);
        reports::assets::CreateDepreciationPlanTable(work, table);
        state.ResumeTiming();
        // The statement runs on the shared connection, where both the module's tables and the
        // attached work table can be reached.
        shared.exec(u"insert into work."_s + Q(table) + u" "_s + select);
        state.PauseTiming();
        rows = PlanRows(work, table);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void RegisterPlanBenchmarks()
{
    bench::RegisterOnEngines({{"BM_PlanTableByWalk", BM_PlanTableByWalk}, {"BM_PlanTableFloor", BM_PlanTableFloor}}, 3);
}

}  // namespace

int main(int argc, char** argv)
{
    // The last argument empties the map explicitly. Left to the destruction of statics at exit,
    // the companies' destructors would touch the global current firm at a point where the order
    // between source files is not defined.
    return bench::RunBenchmarks(argc, argv, RegisterPlanBenchmarks, [] { PlanCompanies().clear(); });
}
