// The conversion of the DOS edition's price lists: 100,000 items in the
// price lists of four warehouses (every item with stock), read from the old
// FAND files of the warehouses' folders through the warehouse's step in one
// unit of work (each item in its own record unit), with one opening receipt
// per warehouse; against plain SQL inserting the same price-list rows, the
// receipts' headers and their lines in one transaction.
#include "bench/BenchCompany.h"
#include "bench/warehouse/WarehouseBenchSupport.h"
#include "data/DataModG.h"
#include "data/QGConversionRun.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/fand/FandTestFiles.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SavepointJournal.h"
#include "platform/db/Session.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace pelorn;
using namespace pelorn::exchange::test;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;

namespace {

constexpr int kWarehouses = 4;

QString SkladOf(int w) { return QString::number(w + 1).rightJustified(5, u'0'); }

// Item i of warehouse w: its number, quantity and stock price.
QString ItemOf(int i) { return u"P"_s + QString::number(1000000 + i); }
double QuantityOf(int i) { return 1 + i % 50; }
double PriceOf(int i) { return 10 + (i % 997) / 4.0; }

// An item of the old price list (the layout below).
QByteArray OldItem(int i)
{
    return QByteArray(1, '\0') + Text(ItemOf(i).toLatin1(), 15) + Text("Zbozi " + ItemOf(i).toLatin1(), 30) +
           Text("ks", 3) + Text("22", 2) + Text("Z", 1) + Text("DOD1", 8) + Real48(QuantityOf(i)) +
           Text("8590001", 13) + Text("K1", 5) + Real48(10) + Real48(20) + Real48(PriceOf(i)) + Real48(25) +
           Bytes({2}) + Bytes({1}) + Bytes({1}) + Real48(1) + Bytes({0}) + Bytes({0x00, 0x18}) + Text("X-1", 10) +
           Real48(0.5);
}

struct Company : bench::TWarehouseCompany {
    std::unique_ptr<data::TdmG> dmG;
    ~Company()
    {
        dmS.reset();
        dmL.reset();
        lsys.reset();
        dmG.reset();
    }
};

std::map<Engine, std::unique_ptr<Company>>& companies()
{
    static std::map<Engine, std::unique_ptr<Company>> c;
    return c;
}

void Field(db::Database& g, const QString& table, int offset, const QString& typ, const QString& name, int size,
           int l1 = 0)
{
    g.exec(db::SqlBuilder::insert(
        g.requireTable(u"GZIEFLDS.DB"_s),
        {u"Program"_s, u"LTable"_s, u"Offset"_s, u"Typ"_s, u"Field"_s, u"Size"_s, u"L1"_s, u"L2"_s, u"Coded"_s},
        {u"Pelorn13"_s, table, offset, typ, name, size, l1, 0, false}));
}

Company& company(Engine engine, int n)
{
    auto& c = companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<Company>();
    const QString schema = bench::ProcessSchema(u"pricelists"_s);
    if (engine == Engine::Postgres)
        bench::DropServerSchema(schema);
    c->MakeTables(engine, schema);
    c->general = std::make_unique<db::Database>(u"PelornGL"_s);
    c->general->setOptions(bench::CreateOptions());
    c->general->setPath(c->dir.filePath(u"Pelorn-G.db"_s));
    c->general->open();
    db::Database& g = *c->general;
    tables::MakeTablesG1(g);
    tables::MakeTablesG2(g);
    data::SetGeneralDatabases(&g, &g);
    c->dmG = std::make_unique<data::TdmG>();
    db::Database& s = *c->shared;
    s.exec(db::SqlBuilder::update(s.requireTable(u"LFIRMA.DB"_s), {u"Mena"_s}, {u"CZK"_s}));
    // The company has its warehouse parameters (the default row that the
    // step writes into an empty table names a field the table lacks).
    s.exec(db::SqlBuilder::insert(s.requireTable(u"SPARAMSKL.DB"_s), {u"Sklad"_s, u"MetodaSkladu"_s},
                                  {u"00001"_s, u"A"_s}));
    c->OpenModules();
    c->dmL->SetFirmaKind(u"P"_s);

    // The old installation's layouts, catalog and files: the movement
    // types, the warehouses and a price list in each warehouse's folder.
    for (const char* table : {"SCISPOH", "SCISSKL", "SCENIK"})
        g.exec(db::SqlBuilder::insert(g.requireTable(u"GZIETBLS.DB"_s), {u"Program"_s, u"LTable"_s, u"Indexed"_s},
                                      {u"Pelorn13"_s, QString::fromLatin1(table), true}));
    Field(g, u"SCISPOH"_s, 1, u"A"_s, u"Pohyb"_s, 5);
    Field(g, u"SCISPOH"_s, 6, u"A"_s, u"Název"_s, 30);
    Field(g, u"SCISPOH"_s, 36, u"B"_s, u"Příjem"_s, 0);
    Field(g, u"SCISPOH"_s, 37, u"B"_s, u"Převod"_s, 0);
    Field(g, u"SCISPOH"_s, 38, u"A"_s, u"ÚčetMD"_s, 6);
    Field(g, u"SCISPOH"_s, 44, u"A"_s, u"ÚčetD"_s, 6);
    Field(g, u"SCISPOH"_s, 50, u"B"_s, u"Poč_Stav"_s, 0);
    Field(g, u"SCISSKL"_s, 1, u"A"_s, u"Sklad"_s, 5);
    Field(g, u"SCISSKL"_s, 6, u"A"_s, u"Název"_s, 30);
    const struct {
        int offset;
        const char16_t *typ, *name;
        int size, l1;
    } scenik[] = {
        {1, u"A", u"Číslo", 15, 0},       {16, u"A", u"Název", 30, 0},      {46, u"A", u"Jednotka", 3, 0},
        {49, u"A", u"SazbaDPH", 2, 0},    {51, u"A", u"Typ_Zásoby", 1, 0},  {52, u"A", u"Dodavatel", 8, 0},
        {60, u"R", u"Množství", 0, 0},    {66, u"A", u"ČárovýKód", 13, 0},  {79, u"A", u"Klasif", 5, 0},
        {84, u"R", u"NákupCena", 0, 0},   {90, u"R", u"ProCena", 0, 0},     {96, u"R", u"SkladCena", 0, 0},
        {102, u"R", u"CenaNa_Pok", 0, 0}, {108, u"F", u"ZaoCenPokl", 0, 2}, {109, u"B", u"ZaoUp_Pokl", 0, 0},
        {110, u"F", u"ZaoCenProd", 0, 2}, {111, u"R", u"MinimMnož", 0, 0},  {117, u"B", u"ZaoUp_Prod", 0, 0},
        {118, u"F", u"ZárukaMěs", 0, 3},  {120, u"A", u"Dod_Číslo", 10, 0}, {130, u"R", u"JednHmot", 0, 0},
    };
    for (const auto& f : scenik)
        Field(g, u"SCENIK"_s, f.offset, QString::fromUtf16(f.typ), QString::fromUtf16(f.name), f.size, f.l1);

    QDir root(c->dir.path());
    root.mkpath(u"DATAPRG"_s);
    QList<QByteArray> catalog;
    for (const char* table : {"SCISPOH", "SCISSKL", "SCENIK"})
        catalog << CatalogRecord(table, 0x09, QByteArray("C:\\UCTO\\DATAPRG\\") + table + QByteArray(".000"));
    if (!WriteFile(root.filePath(u"S.CAT"_s), FandFile(catalog)))
        throw std::runtime_error("catalog not written");
    const auto typ = [](const char* code, const char* nazev, bool prijem) {
        return QByteArray(1, '\0') + Text(code, 5) + Text(nazev, 30) + Bytes({prijem ? 1 : 0, 0}) + Text("131", 6) +
               Text("504", 6) + Bytes({0});
    };
    if (!WriteFile(root.filePath(u"DATAPRG/SCISPOH.000"_s),
                   FandFile({typ("PRIJ", "Prijem", true), typ("VYD", "Vydej", false)})))
        throw std::runtime_error("movement types not written");
    QList<QByteArray> sklady;
    for (int w = 0; w < kWarehouses; ++w) {
        sklady << QByteArray(1, '\0') + Text(SkladOf(w).toLatin1(), 5) + Text("Sklad", 30);
        QList<QByteArray> items;
        for (int i = w; i < n; i += kWarehouses)
            items << OldItem(i);
        root.mkpath(u"FIRMA/S"_s + SkladOf(w));
        if (!WriteFile(root.filePath(u"FIRMA/S"_s + SkladOf(w) + u"/SCENIK.000"_s), FandFile(items)))
            throw std::runtime_error("price list not written");
    }
    if (!WriteFile(root.filePath(u"DATAPRG/SCISSKL.000"_s), FandFile(sklady)))
        throw std::runtime_error("warehouses not written");
    return *c;
}

// Empties what either side writes; the warehouse's registers stay.
void EmptyTargets(db::Database& s)
{
    for (const QString& table : {u"SCENIK.DB"_s, u"SKLOPERH.DB"_s, u"SKLOPERP.DB"_s, u"SPOHYBY.DB"_s})
        s.exec(db::SqlBuilder::remove(s.requireTable(table)));
}

// The warehouse's step of the conversion in the company's unit of work.
void ConvertPriceLists(benchmark::State& state, Engine engine)
{
    const int n = int(state.range(0));
    Company& c = *bench::MakeOrSkip(state, [&] { return &company(engine, n); });
    db::Database& s = *c.shared;
    data::TConversionRun run;
    run.Source = data::TConversionSource::PelornDos;
    run.Root = c.dir.path() + u'/';
    run.CatalogDir = run.Root;
    run.CompanyDir = run.DataDir = c.dir.filePath(u"FIRMA"_s);
    run.Version = 13;
    run.Unit = &s;
    for (auto _ : state) {
        state.PauseTiming();
        EmptyTargets(s);
        run.StartCompany();
        state.ResumeTiming();
        data::TActiveConversionRun active(run);
        // The step holds its tables for exclusive batch work, which cannot
        // yet be had inside the company's unit of work: it runs in its own
        // units, as the warehouse's tests run it.
        c.dmS->ImportPelorn5xData(run);
        if (run.Failed()) {
            const std::string reason = run.FailureReason().toStdString();
            state.SkipWithError(reason.c_str());
        }
    }
    state.counters["items"] = double(s.rowCount(s.requireTable(u"SCENIK.DB"_s)));
    state.counters["lines"] = double(s.rowCount(s.requireTable(u"SKLOPERP.DB"_s)));
    state.SetItemsProcessed(state.iterations() * n);
}

// The floor: the same price-list rows, one receipt header per warehouse and
// the receipts' lines by plain SQL in one transaction.
void InsertPriceListsSql(benchmark::State& state, Engine engine)
{
    const int n = int(state.range(0));
    Company& c = *bench::MakeOrSkip(state, [&] { return &company(engine, n); });
    db::Database& s = *c.shared;
    const QString cenik = s.requireTable(u"SCENIK.DB"_s), headers = s.requireTable(u"SKLOPERH.DB"_s),
                  lines = s.requireTable(u"SKLOPERP.DB"_s);
    const QStringList cenikFields = {
        u"Sklad"_s,         u"PolozkaSkladu"_s, u"Nazev"_s,        u"Jednotka"_s,       u"TypPolozky"_s,
        u"Skupina"_s,       u"NakupniCena"_s,   u"ProdejniCena"_s, u"MinMnozstvi"_s,    u"MC"_s,
        u"Mnozstvi"_s,      u"SkladovaCena"_s,  u"PocetMistZ"_s,   u"PocetMistMC"_s,    u"ZaokrNahoruZ"_s,
        u"ZaokrNahoruMC"_s, u"ESazbaDPHn"_s,    u"ESazbaDPHp"_s,   u"GenerovatPohyb"_s, u"CarovyKod"_s,
        u"Dodavatel"_s,     u"ObjednCislo"_s,   u"ZarukaProdej"_s, u"HmotnostKg"_s,     u"UID"_s,
        u"Zmeneno"_s};
    const QStringList lineFields = {
        u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,       u"KlicSkladP"_s,    u"Sklad"_s,       u"PolozkaSkladu"_s,
        u"Text"_s,      u"Jednotka"_s,   u"Mnozstvi"_s,   u"ZaklJednVJedn"_s, u"JednCena"_s,    u"AditMnozstvi"_s,
        u"Celkem"_s,    u"Odepisovat"_s, u"TypPolozky"_s, u"Pohyb"_s,         u"NazevPohybu"_s, u"Prijem"_s,
        u"PocStav"_s,   u"Prevod"_s,     u"Inventura"_s,  u"UcetMD"_s,        u"Stornovano"_s,  u"Uctovano"_s,
        u"UID"_s,       u"Zmeneno"_s};
    for (auto _ : state) {
        state.PauseTiming();
        EmptyTargets(s);
        state.ResumeTiming();
        db::Transaction tx(s);
        int klic = 1;
        for (int w = 0; w < kWarehouses; ++w) {
            const QString cislo = QString::number(w + 1);
            double total = 0;
            int count = 0;
            for (int i = w; i < n; i += kWarehouses) {
                const QDateTime now = QDateTime::currentDateTime();
                s.queue(db::SqlBuilder::insert(cenik, cenikFields,
                                               {SkladOf(w),
                                                ItemOf(i),
                                                u"Zbozi "_s + ItemOf(i),
                                                u"ks"_s,
                                                u"Z"_s,
                                                u"K1"_s,
                                                10.0,
                                                20.0,
                                                1.0,
                                                25.0,
                                                QuantityOf(i),
                                                PriceOf(i),
                                                -1,
                                                -2,
                                                true,
                                                true,
                                                19.0,
                                                19.0,
                                                true,
                                                u"8590001"_s,
                                                u"DOD1"_s,
                                                u"X-1"_s,
                                                24,
                                                0.5,
                                                1,
                                                now}));
                const double celkem = QuantityOf(i) * PriceOf(i);
                s.queue(db::SqlBuilder::insert(lines, lineFields,
                                               {u"sprij"_s,
                                                cislo,
                                                klic,
                                                klic + 1,
                                                SkladOf(w),
                                                ItemOf(i),
                                                u"Zbozi "_s + ItemOf(i),
                                                u"ks"_s,
                                                QuantityOf(i),
                                                1.0,
                                                PriceOf(i),
                                                QuantityOf(i),
                                                celkem,
                                                true,
                                                u"Z"_s,
                                                u"PSPR"_s,
                                                u"Počáteční stav"_s,
                                                true,
                                                true,
                                                false,
                                                false,
                                                u"701"_s,
                                                false,
                                                false,
                                                1,
                                                now}));
                klic += 2;
                total += celkem;
                ++count;
            }
            s.queue(db::SqlBuilder::insert(
                headers,
                {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"Text"_s, u"CelkemVlastni"_s,
                 u"PocetPolozek"_s, u"Uctovano"_s},
                {u"sprij"_s, cislo, u"sprij"_s + cislo, u"N"_s, u"Počáteční stav zboží"_s, total, count, u"N"_s}));
        }
        tx.commit();
    }
    state.counters["items"] = double(s.rowCount(cenik));
    state.counters["lines"] = double(s.rowCount(lines));
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? u"Postgres"_s : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ITEMS") > 0
                      ? qEnvironmentVariableIntValue("PELORN_BENCH_ITEMS")
                      : 100000;
    add("ConvertDosPriceLists", ConvertPriceLists)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("InsertDosPriceListsSql", InsertPriceListsSql)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, registerAll, [] { companies().clear(); });
}
