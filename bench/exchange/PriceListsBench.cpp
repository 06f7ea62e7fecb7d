// The conversion of the DOS edition's price lists: 100,000 items in the
// price lists of four warehouses (every item with stock), read from the old
// FAND files of the warehouses' folders through the warehouse's step in one
// unit of work (each item in its own record unit), with one opening receipt
// per warehouse; against plain SQL inserting the same price-list rows, the
// receipts' headers and their lines in one transaction.
#include "bench/BenchCompany.h"
#include "bench/exchange/ConversionBenchSupport.h"
#include "bench/warehouse/WarehouseBenchSupport.h"
#include "data/DataModG.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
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
#include "warehouse/data/QSAgendas.h"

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

// Items are dealt out by stride: item i belongs to warehouse i % kWarehouses, so 100,000 items
// give 25,000 to each. The file writer in company() and the plain SQL loop both walk "i = w; i <
// n; i += kWarehouses", and the two sides hold the same rows only while they keep to the same
// stride.
constexpr int kWarehouses = 4;

// Warehouses are numbered from 1 and padded to five digits, so w = 0 gives "00001", the code that
// the parameter row in company() names. The same text makes the folder name, here FIRMA/S00001.
QString SkladOf(int w) { return QString::number(w + 1).rightJustified(5, u'0'); }

// Item i of warehouse w: its number, quantity and stock price.
QString ItemOf(int i) { return u"P"_s + QString::number(1000000 + i); }
// Runs from 1 to 50 and is never zero, so every item has stock; item 123 gets 1 + 23 = 24.
double QuantityOf(int i) { return 1 + i % 50; }
// Runs from 10 to 259 in steps of a quarter; item 1000 gets 10 + 3 / 4.0 = 10.75. Quarters are
// exact in binary, so quantity times price and the totals summed from it carry no rounding error.
double PriceOf(int i) { return 10 + (i % 997) / 4.0; }

// An item of the old price list.
QByteArray OldItem(int i)
{
    // Number, name, quantity and price come from the same functions that the plain SQL side calls,
    // so a change to one of them moves both sides together. The name is kept to ASCII because the
    // record takes its bytes as they are.
    return data::test::DosPriceListItem(ItemOf(i).toLatin1(), "Zbozi " + ItemOf(i).toLatin1(), "22", QuantityOf(i),
                                        PriceOf(i));
}

// A warehouse company together with the old installation it is converted from. Both live in one
// folder, as the installation is opened on the company's own directory.
struct Company : bench::TWarehouseCompany {
    bench::TOldInstallation old;
    ~Company()
    {
        // The modules go in this order, the warehouse's first, while the old installation and the
        // members of the base are still alive. The body of a destructor runs before any member or
        // base is destroyed, which is what makes this the place for it.
        dmS.reset();
        dmL.reset();
        lsys.reset();
    }
};

std::map<Engine, std::unique_ptr<Company>>& companies()
{
    // Built at the first call and kept for the whole process, so both benchmarks of an engine
    // share one company and the setup is paid for once. main() empties the map explicitly,
    // otherwise the companies would live on until the statics are destroyed.
    static std::map<Engine, std::unique_ptr<Company>> c;
    return c;
}

// Returns the engine's company, building it at the first call. The number n counts only then: a
// later call gets the company with the files already written, whatever n it passes. Both
// benchmarks are therefore registered with the same n.
Company& company(Engine engine, int n)
{
    // The subscript puts in an empty pointer for an engine not seen yet, and c is a reference to
    // that entry, so the assignment below stores the company in the map itself.
    auto& c = companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<Company>();
    const QString schema = bench::ProcessSchema(u"pricelists"_s);
    // A schema on the server outlives the process that made it, so one already standing under this
    // name is dropped before the tables are made.
    if (engine == Engine::Postgres)
        bench::DropServerSchema(schema);
    // The tables come first, since the rows below are written straight into them, and those rows
    // are in place before OpenModules() opens the modules over the tables.
    c->MakeTables(engine, schema);
    c->old.Open(c->dir.path(), false);
    db::Database& s = *c->shared;
    s.exec(db::SqlBuilder::update(s.requireTable(u"LFIRMA.DB"_s), {u"Mena"_s}, {u"CZK"_s}));
    // The company has its warehouse parameters (the default row that the
    // step writes into an empty table names a field the table lacks).
    s.exec(db::SqlBuilder::insert(s.requireTable(u"SPARAMSKL.DB"_s), {u"Sklad"_s, u"MetodaSkladu"_s},
                                  {u"00001"_s, u"A"_s}));
    c->OpenModules();
    c->dmL->SetFirmaKind(u"P"_s);
    // The user converting may write every agenda of the warehouse.
    for (const int firma : {data::FirmaAll, data::CurrentFirma() ? data::CurrentFirma()->FirmaId() : data::FirmaAll})
        for (const warehouse::TSAgenda& agenda : warehouse::WarehouseAgendas())
            for (const int entity : {agenda.Def.Entity, agenda.DataEntity})
                data::CurrentUser->SetRight(firma, entity, true, data::RightFull);
    // The right to every company is set apart from the loop above, since it hangs on an entity of
    // its own and not on an agenda of the warehouse.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);

    // The old installation's layouts, catalog and files: the movement
    // types, the warehouses and a price list in each warehouse's folder.
    data::test::TOlderProgramData& g = c->old.program;
    // Both tables are declared before their fields. The price list is not in this list because
    // DeclareDosPriceList() below describes it.
    for (const char* table : {"SCISPOH", "SCISSKL"})
        g.DeclareTable(u"Pelorn13"_s, QString::fromLatin1(table));
    // The number after the table's name is the field's byte offset in the record, where byte 0 is
    // the zero byte that typ() puts in front. The offsets follow from the widths: 1 + 5 = 6, 6 +
    // 30 = 36, then two fields of one byte each lead to 38, 38 + 6 = 44 and 44 + 6 = 50. The
    // fields of kind B are declared with length 0 yet take one byte. A change here needs the same
    // change in typ().
    g.DeclareField(u"Pelorn13"_s, u"SCISPOH"_s, 1, u"A"_s, u"Pohyb"_s, 5);
    g.DeclareField(u"Pelorn13"_s, u"SCISPOH"_s, 6, u"A"_s, u"Název"_s, 30);
    g.DeclareField(u"Pelorn13"_s, u"SCISPOH"_s, 36, u"B"_s, u"Příjem"_s, 0);
    g.DeclareField(u"Pelorn13"_s, u"SCISPOH"_s, 37, u"B"_s, u"Převod"_s, 0);
    g.DeclareField(u"Pelorn13"_s, u"SCISPOH"_s, 38, u"A"_s, u"ÚčetMD"_s, 6);
    g.DeclareField(u"Pelorn13"_s, u"SCISPOH"_s, 44, u"A"_s, u"ÚčetD"_s, 6);
    g.DeclareField(u"Pelorn13"_s, u"SCISPOH"_s, 50, u"B"_s, u"Poč_Stav"_s, 0);
    // The same layout rule as above: the leading zero byte, five bytes of code from offset 1 and
    // thirty bytes of name from offset 6, as the loop over the warehouses writes them.
    g.DeclareField(u"Pelorn13"_s, u"SCISSKL"_s, 1, u"A"_s, u"Sklad"_s, 5);
    g.DeclareField(u"Pelorn13"_s, u"SCISSKL"_s, 6, u"A"_s, u"Název"_s, 30);
    g.DeclareDosPriceList();

    QDir root(c->dir.path());
    // The catalog names just the three files written below, which is all the old installation has
    // to offer to the step.
    bench::WriteCatalog(root.path(), data::TConversionSource::PelornDos, {"SCISPOH", "SCISSKL", "SCENIK"});
    // Builds one movement type of 51 bytes: 1 + 5 + 30 + 2 + 6 + 6 + 1, in the order of the fields
    // declared for SCISPOH. The flag prijem is the byte at offset 36, set for the receipt and
    // clear for the issue.
    const auto typ = [](const char* code, const char* nazev, bool prijem) {
        return QByteArray(1, '\0') + Text(code, 5) + Text(nazev, 30) + Bytes({prijem ? 1 : 0, 0}) + Text("131", 6) +
               Text("504", 6) + Bytes({0});
    };
    bench::WriteBenchFile(root.filePath(u"DATAPRG/SCISPOH.000"_s),
                          FandFile({typ("PRIJ", "Prijem", true), typ("VYD", "Vydej", false)}));
    QList<QByteArray> sklady;
    // One pass per warehouse collects its record for the common list and writes its price list.
    // The list itself can be written only after the loop, when all its records are known. With n
    // below kWarehouses the last warehouses get a price list without items.
    for (int w = 0; w < kWarehouses; ++w) {
        sklady << QByteArray(1, '\0') + Text(SkladOf(w).toLatin1(), 5) + Text("Sklad", 30);
        QList<QByteArray> items;
        for (int i = w; i < n; i += kWarehouses)
            items << OldItem(i);
        bench::WriteBenchFile(root.filePath(u"FIRMA/S"_s + SkladOf(w) + u"/SCENIK.000"_s), FandFile(items));
    }
    bench::WriteBenchFile(root.filePath(u"DATAPRG/SCISSKL.000"_s), FandFile(sklady));
    return *c;
}

// Empties what either side writes; the warehouse's registers stay.
void EmptyTargets(db::Database& s)
{
    // The rows go without any condition, which is possible because the setup writes nothing into
    // these four tables. Without this a second pass, or the other benchmark on the shared company,
    // would meet the rows of the one before.
    for (const QString& table : {u"SCENIK.DB"_s, u"SKLOPERH.DB"_s, u"SKLOPERP.DB"_s, u"SPOHYBY.DB"_s})
        s.exec(db::SqlBuilder::remove(s.requireTable(table)));
}

// The warehouse's step of the conversion in the company's unit of work.
void ConvertPriceLists(benchmark::State& state, Engine engine)
{
    const int n = int(state.range(0));
    Company& c = *bench::MakeOrSkip(state, [&] { return &company(engine, n); });
    db::Database& s = *c.shared;
    // One run serves all iterations; StartCompany() is called on it before each of them, outside
    // the measured time.
    data::TConversionRun run =
        bench::ConversionRun(data::TConversionSource::PelornDos, c.dir.path(), c.dir.filePath(u"FIRMA"_s), s);
    for (auto _ : state) {
        state.PauseTiming();
        EmptyTargets(s);
        run.StartCompany();
        state.ResumeTiming();
        // As the company's conversion holds it: in exclusive use, in one
        // unit whose savepoints keep their journals in memory.
        const db::ExclusiveUse exclusive(s, db::LockOwner{u"Převod"_s, u"ST-1"_s, 1});
        // The order of these locals matters at the end of the iteration. They are destroyed in
        // reverse, so the transaction ends before the journals' setting and the exclusive use are
        // given up.
        const db::SavepointJournalsInMemory journals(s);
        db::Transaction tx(s);
        data::TActiveConversionRun active(run);
        // A failed conversion leaves by the exception and so passes over the commit. Nothing is
        // reported in the handler, as the reason is read from the run below. An exception of
        // another type is not caught here and goes on to the caller.
        try {
            c.dmS->ImportPelorn5xData(run);
            tx.commit();
        } catch (const data::EConversionFailed&) {
        }
        if (run.Failed()) {
            // The text is held in a named string so that the pointer handed to SkipWithError()
            // stays valid during the call.
            const std::string reason = run.FailureReason().toStdString();
            state.SkipWithError(reason.c_str());
        }
    }
    // The counters are read from the tables after the last iteration, and as each iteration starts
    // from empty tables they show the rows of one pass. They let the two sides be compared by what
    // they wrote and not only by time.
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
    // The names are looked up once before the loop, so the measured part holds no lookup for each
    // row.
    const QString cenik = s.requireTable(u"SCENIK.DB"_s), headers = s.requireTable(u"SKLOPERH.DB"_s),
                  lines = s.requireTable(u"SKLOPERP.DB"_s);
    // Names and values are paired by position: the 26 fields here go with the 26 values of the
    // insert below. A field added or moved in one must be added or moved in the other.
    const QStringList cenikFields = {
        u"Sklad"_s,         u"PolozkaSkladu"_s, u"Nazev"_s,        u"Jednotka"_s,       u"TypPolozky"_s,
        u"Skupina"_s,       u"NakupniCena"_s,   u"ProdejniCena"_s, u"MinMnozstvi"_s,    u"MC"_s,
        u"Mnozstvi"_s,      u"SkladovaCena"_s,  u"PocetMistZ"_s,   u"PocetMistMC"_s,    u"ZaokrNahoruZ"_s,
        u"ZaokrNahoruMC"_s, u"ESazbaDPHn"_s,    u"ESazbaDPHp"_s,   u"GenerovatPohyb"_s, u"CarovyKod"_s,
        u"Dodavatel"_s,     u"ObjednCislo"_s,   u"ZarukaProdej"_s, u"HmotnostKg"_s,     u"UID"_s,
        u"Zmeneno"_s};
    // Again 26 fields matched by position with the values of the line's insert.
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
        // Each line takes two successive keys, klic and klic + 1, hence the step of 2. The counter
        // runs on across the warehouses, so the first line gets 1 and 2, the second 3 and 4, and
        // 100,000 lines end at 200,000 without a repeat. Starting from 1 again in each iteration
        // works because the lines were emptied.
        int klic = 1;
        for (int w = 0; w < kWarehouses; ++w) {
            // The receipt's number within the series "sprij", one per warehouse. It links the
            // lines to their header, whose full designation is made as "sprij" + "1" and so on.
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
                // Item 4, for example, has quantity 5 and price 11 and so adds a line of 55 to its
                // receipt's total.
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
            // The header comes after its lines because the total and the number of lines are known
            // only then. It is written even for a warehouse without items, with both at zero.
            s.queue(db::SqlBuilder::insert(
                headers,
                {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"Text"_s, u"CelkemVlastni"_s,
                 u"PocetPolozek"_s, u"Uctovano"_s},
                {u"sprij"_s, cislo, u"sprij"_s + cislo, u"N"_s, u"Počáteční stav zboží"_s, total, count, u"N"_s}));
        }
        // The commit belongs to the measured time here as on the conversion's side.
        tx.commit();
    }
    state.counters["items"] = double(s.rowCount(cenik));
    state.counters["lines"] = double(s.rowCount(lines));
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll(Engine engine)
{
    // Only the Postgres benchmarks get a suffix, which keeps the names of the two engines apart
    // for a filter.
    const QString suffix = engine == Engine::Postgres ? u"Postgres"_s : QString();
    // Returns the registered benchmark so that the calls below can set its argument, iterations
    // and unit. The name is a temporary that lasts until the end of the statement, which is enough
    // as the library keeps its own copy.
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    // A variable that is not set or is not a number reads as 0, so it falls back to 100,000, as
    // does a negative one.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ITEMS") > 0
                      ? qEnvironmentVariableIntValue("PELORN_BENCH_ITEMS")
                      : 100000;
    // A single iteration is fixed, or the library would repeat the pass until its own minimum time
    // is reached.
    add("ConvertDosPriceLists", ConvertPriceLists)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("InsertDosPriceListsSql", InsertPriceListsSql)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    // The last function destroys the companies, and with them their modules and databases, while
    // the program still runs and not among the statics at its exit.
    return bench::RunBenchmarks(argc, argv, registerAll, [] { companies().clear(); });
}
