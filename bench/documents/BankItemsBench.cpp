// Storing bank statement items through the item rules (questions off: the
// paid receivable found by its variable symbol among 10,000, its paid
// amounts, the posting and the statement's totals), ten statements of
// 10,000 items in one unit of work per statement, against plain SQL
// writing the same item rows, journal rows and paid-amount updates in one
// transaction; and the cost of an item early and late in a statement. The
// items are stored one by one (Post) and in the batch form of the items.
#include "documents/data/DataModC.h"

#include "bench/documents/BankBenchSupport.h"
#include "bench/ledger/BenchChart.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/DataModLsys.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSource.h"
#include "platform/db/Database.h"
#include "platform/db/ServerRequests.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::benchServer;
using pelorn::bench::Engine;
using pelorn::bench::Insert;

namespace {

constexpr int kReceivables = bench::kBankReceivables;
constexpr int kStatementItems = 10000;
constexpr int kLookAhead = 256;

class SilentBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString&, int flags) override
    {
        ++shown;
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    int shown = 0;
};

// A double-entry company with the chart of 500 accounts, the statement
// series "BU" (rules) and "BS" (floor) of the account 100001 and 10,000
// open receivables of 1,210 each with the variable symbols 8000001 to
// 8010000.
struct Company : bench::TBankCompany {
    dataset::TDataSource series;
    // The statements and items the floor has written in earlier runs
    // (repetitions): each run goes on with new numbers and keys.
    int floorStatements = 0, floorItems = 0;
};

std::map<Engine, std::unique_ptr<Company>>& companies()
{
    static std::map<Engine, std::unique_ptr<Company>> c;
    return c;
}

Company& company(Engine engine)
{
    auto& c = companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<Company>();
    c->OpenLocal(u"PelornLL"_s);
    const QString schema = bench::ProcessSchema(u"bankitems"_s);
    // A run that was stopped before its end leaves its schema behind; a
    // later run of the same process number (a container numbers its
    // processes alike every time) would find its statements and
    // receivables there and store them again.
    if (engine == Engine::Postgres)
        bench::DropServerSchema(schema);
    c->OpenShared(engine, u"PelornLS"_s, schema);
    c->FillStatementCompany(u"1"_s);
    c->OpenModules({1020, 1050, 1070});
    c->series.SetDataSet(&c->dmL->taDoklRady);
    return *c;
}

// Item i of a statement: every third pays a receivable by its variable
// symbol, the others are receipts of 100 without one.
bool Pays(int i) { return i % 3 == 0; }
int ReceivableOf(int i) { return 1 + (i / 3) % kReceivables; }

// The server's requests and waits for its answers per item (none on a file).
void countServerRequests(benchmark::State& state, const db::ServerRequestCount& before, int n)
{
    const db::ServerRequestCount after = db::serverRequestCount();
    const double items = double(state.iterations()) * n;
    state.counters["requests/item"] = double(after.requests - before.requests) / items;
    state.counters["waits/item"] = double(after.roundTrips - before.roundTrips) / items;
}

// The items through the rules: a statement per 10,000 items, each in one
// unit of work with its totals recounted once at its end. The counters
// compare the mean cost of the statement's first 100 items with that of
// its last 100.
void StoreItemsWith(benchmark::State& state, Engine engine, bool batchForm)
{
    Company& c = company(engine);
    documents::TdmC& m = *c.dmC;
    const int n = int(state.range(0));
    SilentBoxes boxes;
    TMsgBoxHandler* previous = SetMsgBoxHandler(&boxes);
    TFTable& h = m.taBanka;
    TFTable& p = m.taBankaP;
    h.SetMasterFields(u"Rada"_s);
    h.SetMasterSource(&c.series);
    c.dmL->taDoklRady.Locate(u"Rada"_s, u"BU"_s);
    qint64 firstNs = 0, lastNs = 0;
    int statementsStored = 0;
    const db::ServerRequestCount requestsBefore = db::serverRequestCount();
    for (auto _ : state) {
        documents::TdmC::TQuietScope quiet(m);
        const bool deferred = m.DeferBankRecount;
        m.DeferBankRecount = true;
        QElapsedTimer item;
        for (int i = 0; i < n; ++i) {
            const int inStatement = i % kStatementItems;
            if (inStatement == 0) {
                documents::TdmC::TJournalUnit unit(m);
                h.Append();
                h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 25));
                h.Post();
                std::optional<documents::TdmC::TBankItemsBatch> batch;
                if (batchForm)
                    batch.emplace(m);
                for (int k = 0; k < kStatementItems && i + k < n; ++k) {
                    const int at = i + k;
                    item.start();
                    // The batch reads the documents of the symbols of the
                    // next items at once, as an import knows its file's.
                    if (batch && k % kLookAhead == 0) {
                        QStringList symbols;
                        for (int next = at; next < at + kLookAhead && next - i < kStatementItems && next < n; ++next)
                            if (Pays(next))
                                symbols << QString::number(8000000 + ReceivableOf(next));
                        batch->LookAhead(symbols);
                    }
                    p.Append();
                    p.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
                    p.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
                    p.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 25));
                    if (Pays(at))
                        p.FieldByName(u"VarSym"_s)->SetValue(QString::number(8000000 + ReceivableOf(at)));
                    p.FieldByName(u"Castka"_s)->SetValue(Pays(at) ? 1210.0 : 100.0);
                    p.FieldByName(u"CastkaVlastni"_s)->SetValue(Pays(at) ? 1210.0 : 100.0);
                    if (p.FieldByName(u"Text"_s)->AsString().isEmpty())
                        p.FieldByName(u"Text"_s)->SetValue(u"Platba %1"_s.arg(at));
                    p.FieldByName(u"ZpusobUctovani"_s)->SetValue(Pays(at) ? u"A"_s : u"N"_s);
                    if (batch)
                        batch->Store();
                    else
                        p.Post();
                    const qint64 ns = item.nsecsElapsed();
                    if (statementsStored == 0 && k < 100)
                        firstNs += ns;
                    if (statementsStored == 0 && k >= kStatementItems - 100)
                        lastNs += ns;
                }
                m.RecalcBankaFromItems();
                batch.reset();
                unit.Commit();
                ++statementsStored;
            }
        }
        m.DeferBankRecount = deferred;
    }
    h.SetMasterSource(nullptr);
    SetMsgBoxHandler(previous);
    state.counters["boxes"] = boxes.shown;
    state.counters["first100_us"] = double(firstNs) / 100.0 / 1000.0;
    state.counters["last100_us"] = double(lastNs) / 100.0 / 1000.0;
    state.counters["last/first"] = firstNs ? double(lastNs) / double(firstNs) : 0.0;
    countServerRequests(state, requestsBefore, n);
    state.SetItemsProcessed(state.iterations() * n);
}

// The items one by one through Post, and in the batch form.
void StoreItems(benchmark::State& state, Engine engine) { StoreItemsWith(state, engine, false); }
void StoreItemsBatch(benchmark::State& state, Engine engine) { StoreItemsWith(state, engine, true); }

// The floor: the same headers, items, journal lines of the posted items and
// updates of the paid receivables by plain SQL in one transaction.
void StoreItemsSql(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    db::Database& s = *c.shared;
    const int n = int(state.range(0));
    const QString banka = s.requireTable(u"CBANKA.DB"_s), bankap = s.requireTable(u"CBANKAP.DB"_s),
                  denik = s.requireTable(u"CDENIK.DB"_s), pz = s.requireTable(u"CPZ.DB"_s);
    const QDate date(2008, 3, 25);
    const db::ServerRequestCount requestsBefore = db::serverRequestCount();
    for (auto _ : state) {
        db::Transaction tx(s);
        QString cislo;
        const int firstKey = c.floorItems + 1;
        for (int i = 0; i < n; ++i) {
            if (i % kStatementItems == 0) {
                cislo = QString::number(++c.floorStatements);
                s.queue(db::SqlBuilder::insert(
                    banka,
                    {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s, u"CelkemKredit"_s, u"CelkemDebet"_s,
                     u"PocetPolozek"_s, u"ZaznamPS"_s, u"Kurz"_s, u"KurzMn"_s},
                    {u"BS"_s + cislo, u"BS"_s, cislo, date, 0.0, 0.0, kStatementItems, false, 1.0, 1.0}));
            }
            const bool pays = Pays(i);
            const int fv = ReceivableOf(i);
            const double castka = pays ? 1210.0 : 100.0;
            s.queue(db::SqlBuilder::insert(
                bankap,
                {u"Klic"_s, u"DoklRada"_s, u"DoklCislo"_s, u"SmerPlatby"_s, u"Castka"_s, u"CastkaVlastni"_s,
                 u"VarSym"_s, u"Text"_s, u"KdyUcPripad"_s, u"ZpusobUctovani"_s, u"Uctovano"_s, u"ZpracovatDPH"_s,
                 u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s},
                {firstKey + i, u"BS"_s, cislo, u"P"_s, castka, castka, pays ? QString::number(8000000 + fv) : QString(),
                 u"Platba %1"_s.arg(i), date, pays ? u"A"_s : u"N"_s, pays ? u"A"_s : u"N"_s, false,
                 pays ? u"FV"_s + QString::number(fv) : QString(), pays ? u"FV"_s : QString(),
                 pays ? QString::number(fv) : QString(), u"PR"_s, u"100001"_s, u"110001"_s}));
            if (!pays)
                continue;
            s.queue(db::SqlBuilder::insert(
                denik,
                {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Agenda"_s,
                 u"Text"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"SmerPlatby"_s, u"Celkem"_s, u"Uhrada"_s,
                 u"DoklSRada"_s, u"DoklSCislo"_s, u"Mesic"_s, u"Rok"_s, u"Zmeneno"_s},
                {u"BS"_s, cislo, firstKey + i, 0, u"BS"_s + cislo, date, u"B"_s, u"Platba"_s, u"PR"_s, u"100001"_s,
                 u"110001"_s, u"P"_s, castka, false, u"FV"_s, QString::number(fv), 3, 2008,
                 QDateTime::currentDateTime()}));
            s.queue(
                u"update %1 set \"Uhrazeno\" = \"Uhrazeno\" + ?, \"UhrazVlastni\" = \"UhrazVlastni\" + ? where "
                "\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s.arg(db::quoteIdentifier(pz)),
                {castka, castka, u"FV"_s, QString::number(fv)});
        }
        tx.commit();
        c.floorItems += n;
    }
    countServerRequests(state, requestsBefore, n);
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? u"Postgres"_s : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_BANK_ITEMS") > 0
                      ? qEnvironmentVariableIntValue("PELORN_BENCH_BANK_ITEMS")
                      : 100000;
    add("StoreBankItemsThroughRules", StoreItems)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("StoreBankItemsBatch", StoreItemsBatch)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("StoreBankItemsSql", StoreItemsSql)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, registerAll, [] { companies().clear(); });
}
