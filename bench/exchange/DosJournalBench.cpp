// The conversion of the DOS edition's journal: 100,000 money-journal
// records (by thirds cash documents, items of bank statements of 100 items
// and internal documents) with two allocations each, read from the old
// FAND files through the module's steps in one unit of work (each record in
// its own record unit), against plain SQL inserting the same document rows
// and journal lines in one transaction.
#include "bench/BenchCompany.h"
#include "bench/exchange/ConversionBenchSupport.h"
#include "bench/ledger/BenchChart.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "exchange/conversion/modules/OldFilesSupport.h"
#include "exchange/conversion/modules/QCnvCDosJournal.h"
#include "foundation/fand/QGFandCatalog.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SavepointJournal.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

using namespace pelorn;
using namespace pelorn::exchange::conversion::test;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;

namespace {

// Builds one company per engine together with an old installation in the same folder, then fills
// the document and journal tables in two ways. LineOf decides for record i which document it
// belongs to, and both the old files and the plain SQL take their series, numbers and accounts
// from it, so the two sides describe the same bookings. The benchmarks empty the target tables
// with the clock stopped, then time one transaction including its commit. The order of entries in
// the layouts is also the order of the values in the generated rows; changing one means changing
// the other.
const TLayout kMoneyJournal = {
    {u"Datum", 'D'},      {u"Doklad1", 'A', 12}, {u"Doklad2", 'A', 12}, {u"PárZn", 'A', 12},    {u"Symboly", 'A', 20},
    {u"Text", 'A', 20},   {u"Druh", 'A', 5},     {u"Firma", 'A', 5},    {u"Středisko", 'A', 5}, {u"Výkon", 'A', 5},
    {u"Zakázka", 'A', 5}, {u"Pozn", 'A', 20},    {u"ÚčetMD", 'A', 6},   {u"ÚčetD", 'A', 6},     {u"Celkem", 'R'},
    {u"DatumDPH", 'D'},   {u"DPHz", 'R'},        {u"DPHs", 'R'},        {u"Kdo_Edit", 'A', 5},  {u"Kdy_Edit", 'D'},
    {u"Částka", 'R'},     {u"VCizíMěně", 'R'},   {u"TypDPH", 'A', 5},   {u"ZáklDPHz", 'R'},     {u"ZáklDPHs", 'R'},
    {u"BezDaně", 'R'},    {u"Kurz", 'R'},        {u"Měna", 'A', 3},     {u"Kdy_Poř", 'R'},      {u"Pořadí", 'R'},
    {u"RozúčVět", 'R'}};
// The last two fields, Kdy_Poř and Pořadí, occur in the money journal too; company() writes the
// same pair to a journal record and its two allocations.
const TLayout kAllocations = {{u"Středisko", 'A', 5}, {u"Výkon", 'A', 5},  {u"Zakázka", 'A', 5},
                              {u"Pozn", 'A', 20},     {u"ÚčetMD", 'A', 6}, {u"ÚčetD", 'A', 6},
                              {u"Částka", 'R'},       {u"Kdy_Poř", 'R'},   {u"Pořadí", 'R'}};

// Record i of the money journal: its series and number, accounts and amount.
struct TBenchLine {
    QString rada, cislo, agenda, ucetMD, ucetD;
    // Tells the items of one bank statement apart; stays 0 for cash and internal documents.
    int klic = 0;
};
TBenchLine LineOf(int i)
{
    switch (i % 3) {
        case 0:
            return {u"PP"_s, QString::number(100000 + i), u"P"_s, u"100001"_s, u"160001"_s};
        case 1:
            // Dividing by 300 gives a statement 100 items, because a third of the records are bank
            // lines: i = 1, 4, ... 298 share number 10000, and i = 301 opens 10001. The key i + 1
            // differs for each of them.
            return {u"BV"_s, QString::number(10000 + i / 300), u"B"_s, u"110001"_s, u"120001"_s, i + 1};
        default:
            return {u"ID"_s, QString::number(100000 + i), u"ID"_s, u"170001"_s, u"180001"_s};
    }
}

// A double-entry company with the chart of 500 accounts and the series of
// the three agendas, and the old installation with the two files.
struct Company : bench::TBenchCompany {
    int records = 0;
    bench::TOldInstallation old;
    std::unique_ptr<data::TdmLsys> dmLsys;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<exchange::TPelorn5xCatalog> catalog;

    // Releases the catalog and the data modules in the reverse order of their creation, while the
    // old installation and the base, with the databases and the folder, still exist.
    ~Company()
    {
        catalog.reset();
        dmL.reset();
        dmLsys.reset();
    }
};

std::map<Engine, std::unique_ptr<Company>>& companies()
{
    static std::map<Engine, std::unique_ptr<Company>> c;
    return c;
}

// Returns the engine's company, building it on the first call. The size n counts in that call
// alone; later calls get the existing files whatever n they pass, so both benchmarks of an engine
// must ask for the same number.
Company& company(Engine engine, int n)
{
    auto& c = companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<Company>();
    c->records = n;
    c->old.Open(c->dir.path(), false);
    c->OpenLocal(u"PelornLL"_s);
    const QString schema = bench::ProcessSchema(u"dosjournal"_s);
    // Dropped before OpenShared so that the tables are created in an empty schema.
    if (engine == Engine::Postgres)
        bench::DropServerSchema(schema);
    c->OpenShared(engine, u"PelornLS"_s, schema);
    db::Database& s = *c->shared;
    tables::MakeTablesL(s);
    tables::MakeTablesC(s);
    bench::fillChart(s);
    // Series, agendas and accounts repeat what LineOf hands out: PP with 100001, BV with 110001,
    // and ID without an account of its own. A new series in LineOf needs a row here.
    for (const auto& [rada, agenda, ucet] :
         {std::tuple{"PP", "P", "100001"}, std::tuple{"BV", "B", "110001"}, std::tuple{"ID", "ID", ""}})
        s.exec(db::SqlBuilder::insert(
            s.requireTable(u"LDOKLADY.DB"_s), {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"Ucet"_s},
            {QString::fromLatin1(rada), u"Řada"_s, u"1"_s, QString::fromLatin1(agenda), QString::fromLatin1(ucet)}));
    QString error;
    c->dmLsys = std::make_unique<data::TdmLsys>();
    c->dmLsys->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(u"P"_s);
    // Written straight to the table, past the data module, which is why taFirma has to be
    // refreshed afterwards. The old records carry the same currency, CZK, at rate 1.
    s.exec(db::SqlBuilder::update(s.requireTable(u"LFIRMA.DB"_s), {u"Mena"_s}, {u"CZK"_s}));
    c->dmL->taFirma.Refresh();

    // The old installation: the layouts, the catalog and the two files.
    c->old.Declare(u"Pelorn13"_s, u"UDENIK"_s, kMoneyJournal);
    c->old.Declare(u"Pelorn13"_s, u"UDENIK1"_s, kAllocations);
    // The catalog entries name paths in the old installation's form, such as
    // C:\UCTO\DATAPRG\UDENIK.000; the files themselves are written below to DATAPRG in the
    // benchmark's folder.
    bench::WriteCatalog(c->dir.path(), data::TConversionSource::PelornDos, {"UDENIK", "UDENIK1"});
    std::vector<QVariantList> lines, allocations;
    lines.reserve(size_t(n));
    allocations.reserve(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        const TBenchLine l = LineOf(i);
        // Values go by position through the 31 fields of kMoneyJournal, with null dates and
        // strings for the empty ones. Days stop at 28, so the date is valid in whichever month i
        // selects. Record 1234 becomes BV10004 of 3 November 2008 with symbol 8001234 and the
        // closing pair 2 and 234.
        lines.push_back({QDate(2008, 1 + i % 12, 1 + i % 28),
                         l.rada + l.cislo,
                         QString(),
                         u"PZ"_s,
                         QString::number(8000000 + i),
                         u"Radek"_s,
                         QString(),
                         QString(),
                         u"S1"_s,
                         u"V1"_s,
                         u"Z1"_s,
                         u"Pozn"_s,
                         l.ucetMD,
                         l.ucetD,
                         1210.0,
                         QDate(),
                         0.0,
                         0.0,
                         u"ADM"_s,
                         QDate(2008, 2, 1),
                         1210.0,
                         0.0,
                         QString(),
                         0.0,
                         0.0,
                         0.0,
                         1.0,
                         u"CZK"_s,
                         double(1 + i / 1000),
                         double(i % 1000),
                         0.0});
        // The two allocations add up to the record's total, 1000 + 210 = 1210, and repeat its pair
        // of numbers so that they can be matched to it. The second takes 343100 in place of the
        // record's own ÚčetD.
        allocations.push_back(
            {u"S1"_s, u"V1"_s, u"Z1"_s, u"A"_s, l.ucetMD, l.ucetD, 1000.0, double(1 + i / 1000), double(i % 1000)});
        allocations.push_back(
            {u"S1"_s, u"V1"_s, u"Z1"_s, u"B"_s, l.ucetMD, u"343100"_s, 210.0, double(1 + i / 1000), double(i % 1000)});
    }
    bench::WriteOldFile(c->dir.filePath(u"DATAPRG/UDENIK.000"_s), kMoneyJournal, lines);
    bench::WriteOldFile(c->dir.filePath(u"DATAPRG/UDENIK1.000"_s), kAllocations, allocations);
    c->catalog = std::make_unique<exchange::TPelorn5xCatalog>(c->dir.path() + u'/', 13);
    c->catalog->SetActive(true);
    return *c;
}

// Empties the tables both sides write.
void EmptyTargets(db::Database& s)
{
    // Both benchmarks use the same company and the same document numbers, so leftovers of an
    // earlier run would mix with the new rows. CPZ.DB is emptied as well, though the plain SQL
    // below does not fill it.
    for (const QString& table :
         {u"CPOKL.DB"_s, u"CBANKA.DB"_s, u"CBANKAP.DB"_s, u"CINTDOKL.DB"_s, u"CDENIK.DB"_s, u"CPZ.DB"_s})
        s.exec(db::SqlBuilder::remove(s.requireTable(table)));
}

// The steps: the money journal and its allocations in the company's unit
// of work, as the conversion runs them.
void ConvertJournal(benchmark::State& state, Engine engine)
{
    const int n = int(state.range(0));
    Company& c = company(engine, n);
    db::Database& s = *c.shared;
    data::TConversionRun run = bench::ConversionRun(data::TConversionSource::PelornDos, c.dir.path(), c.dir.path(), s);
    for (auto _ : state) {
        state.PauseTiming();
        EmptyTargets(s);
        run.StartCompany();
        state.ResumeTiming();
        // Destruction runs in reverse: the transaction ends first, then the in-memory savepoint
        // journals, then the active run. Keep the declarations in this order so that neither of
        // the other two is withdrawn while the transaction is open.
        data::TActiveConversionRun active(run);
        const db::SavepointJournalsInMemory journals(s);
        db::Transaction tx(s);
        // The other old files are not there: their steps are skipped.
        exchange::conversion::ImportDosJournalSteps(*c.dmL, run, *c.catalog, 1, 8);
        tx.commit();
        if (run.Failed()) {
            const std::string reason = run.FailureReason().toStdString();
            state.SkipWithError(reason.c_str());
        }
    }
    // Counted from the table after the loop, so a conversion that lost or added lines shows up
    // against the plain SQL's two lines per record.
    state.counters["journal_lines"] = double(s.rowCount(s.requireTable(u"CDENIK.DB"_s)));
    state.SetItemsProcessed(state.iterations() * n);
}

// The floor: the same document rows and journal lines by plain SQL in one
// transaction.
void InsertJournalSql(benchmark::State& state, Engine engine)
{
    const int n = int(state.range(0));
    Company& c = company(engine, n);
    db::Database& s = *c.shared;
    const QString pokl = s.requireTable(u"CPOKL.DB"_s), banka = s.requireTable(u"CBANKA.DB"_s),
                  bankap = s.requireTable(u"CBANKAP.DB"_s), intdokl = s.requireTable(u"CINTDOKL.DB"_s),
                  denik = s.requireTable(u"CDENIK.DB"_s);
    for (auto _ : state) {
        state.PauseTiming();
        EmptyTargets(s);
        state.ResumeTiming();
        db::Transaction tx(s);
        for (int i = 0; i < n; ++i) {
            const TBenchLine l = LineOf(i);
            const QDate date(2008, 1 + i % 12, 1 + i % 28);
            const QString doklad = l.rada + l.cislo;
            // These 22 names pair by position with the values below and serve the cash and
            // internal documents as they are; the bank items take a trimmed copy.
            const QStringList fields{u"Doklad"_s,      u"DoklRada"_s,    u"DoklCislo"_s, u"KdyVystaveno"_s,
                                     u"KdyUcPripad"_s, u"VarSym"_s,      u"ParZnak"_s,   u"UcetMD"_s,
                                     u"UcetD"_s,       u"Text"_s,        u"Castka"_s,    u"CastkaVlastni"_s,
                                     u"SmerPlatby"_s,  u"Kurz"_s,        u"KurzMn"_s,    u"Stredisko"_s,
                                     u"Vykon"_s,       u"Zakazka"_s,     u"Poznamka"_s,  u"ZpusobUctovani"_s,
                                     u"Uctovano"_s,    u"ZpracovatDPH"_s};
            const QVariantList values{doklad,    l.rada,   l.cislo, date,       date,    QString::number(8000000 + i),
                                      u"PZ"_s,   l.ucetMD, l.ucetD, u"Radek"_s, 1210.0,  1210.0,
                                      u"P"_s,    1.0,      1,       u"S1"_s,    u"V1"_s, u"Z1"_s,
                                      u"Pozn"_s, u"A"_s,   u"A"_s,  false};
            if (l.agenda == u"P"_s) {
                s.queue(db::SqlBuilder::insert(pokl, fields, values));
            } else if (l.agenda == u"ID"_s) {
                s.queue(db::SqlBuilder::insert(intdokl, fields, values));
            } else {
                // The first item of a statement (i = 1, 301, 601) also inserts the statement
                // itself, ahead of its items. The test has to match the i / 300 in LineOf, or
                // items would be left without their statement row.
                if (i % 300 == 1)
                    s.queue(db::SqlBuilder::insert(banka,
                                                   {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s,
                                                    u"ZaznamPS"_s, u"Kurz"_s, u"KurzMn"_s},
                                                   {doklad, l.rada, l.cislo, date, false, 1.0, 1}));
                // The item: no designation and no date of issue of its own.
                QStringList itemFields = fields.mid(1);
                QVariantList itemValues = values.mid(1);
                // After mid(1) has dropped Doklad, DoklRada is at 0, DoklCislo at 1 and
                // KdyVystaveno at 2. Names and values are cut alike to stay paired.
                itemFields.removeAt(2);
                itemValues.removeAt(2);
                itemFields << u"Klic"_s;
                itemValues << l.klic;
                s.queue(db::SqlBuilder::insert(bankap, itemFields, itemValues));
            }
            for (int k = 0; k < 2; ++k)
                s.queue(db::SqlBuilder::insert(
                    denik,
                    {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s,  u"Klic"_s,      u"Poradi"_s,     u"KdyUcPripad"_s,
                     u"Agenda"_s,   u"VarSym"_s,    u"ParZnak"_s, u"Text"_s,      u"SmerPlatby"_s, u"UcetMD"_s,
                     u"UcetD"_s,    u"Celkem"_s,    u"DPH"_s,     u"Stredisko"_s, u"Vykon"_s,      u"Zakazka"_s,
                     u"Poznamka"_s, u"Uhrada"_s,    u"Mesic"_s,   u"Rok"_s},
                    {l.rada,
                     l.cislo,
                     doklad,
                     l.klic,
                     2 * i + k,
                     date,
                     l.agenda,
                     QString::number(8000000 + i),
                     u"PZ"_s,
                     u"Radek"_s,
                     u"P"_s,
                     l.ucetMD,
                     k ? u"343100"_s : l.ucetD,
                     k ? 210.0 : 1000.0,
                     0.0,
                     u"S1"_s,
                     u"V1"_s,
                     u"Z1"_s,
                     k ? u"B"_s : u"A"_s,
                     false,
                     date.month(),
                     date.year()}));
        }
        tx.commit();
    }
    state.counters["journal_lines"] = double(s.rowCount(denik));
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? u"Postgres"_s : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    // An unset, non-numeric, zero or negative variable falls back to 100000.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_DOS_JOURNAL") > 0
                      ? qEnvironmentVariableIntValue("PELORN_BENCH_DOS_JOURNAL")
                      : 100000;
    // Registered first, the conversion normally builds the engine's company, before its timed loop
    // starts; the plain SQL then reuses it.
    add("ConvertDosJournal", ConvertJournal)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("InsertDosJournalSql", InsertJournalSql)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, registerAll, [] { companies().clear(); });
}
