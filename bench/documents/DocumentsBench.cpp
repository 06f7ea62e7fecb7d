#include "documents/data/DataModC.h"

#include "bench/BenchCompany.h"
#include "bench/ledger/BenchChart.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSource.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace pelorn;
using pelorn::bench::Engine;

namespace {

// A double-entry VAT payer with the chart of 500 accounts, a kind and a VAT
// type, the ledger and the documents modules open on it; made once per engine.
struct Company : bench::TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<documents::TdmC> dmC;

    ~Company()
    {
        dmC.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }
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
    c->OpenLocal(QStringLiteral("PelornLL"));
    c->OpenShared(engine, QStringLiteral("PelornLS"), bench::ProcessSchema(QStringLiteral("documents")));
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesC(*c->shared);
    bench::fillChart(*c->shared);
    c->shared->exec(db::SqlBuilder::insert(c->shared->requireTable(QStringLiteral("LDRUHY.DB")),
                                           {QStringLiteral("Druh"), QStringLiteral("SmerPlatby")},
                                           {QStringLiteral("PR"), QStringLiteral("P")}));
    c->shared->exec(db::SqlBuilder::insert(
        c->shared->requireTable(QStringLiteral("LSDPH.DB")),
        {QStringLiteral("TypDPH"), QStringLiteral("Plneni"), QStringLiteral("UcetDPHz"), QStringLiteral("UcetDPHs")},
        {QStringLiteral("U22"), QStringLiteral("U"), QStringLiteral("199001"), QStringLiteral("199002")}));
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    c->firma->SetPlatDPH(true);
    data::SetCurrentFirma(c->firma.get());
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(QStringLiteral("P"));
    c->dmC = std::make_unique<documents::TdmC>();
    c->dmC->OpenData(c->local.get(), c->shared.get(), false, error);
    return *c;
}

documents::TJournalPosting CashDocument(int i)
{
    documents::TJournalPosting p;
    p.OldDoklRada = p.DoklRada = QStringLiteral("P");
    p.OldDoklCislo = p.DoklCislo = QString::number(i);
    p.KdyUcPripad = QDate(2008, 1, 1).addDays(i % 366);
    p.Agenda = QStringLiteral("P");
    p.Doklad = QStringLiteral("P") + p.DoklCislo;
    p.Text = QStringLiteral("Tržba");
    p.Druh = QStringLiteral("PR");
    p.SmerPlatby = QStringLiteral("P");
    p.Celkem = 1210.0;
    p.WithVatLines = true;
    p.UcetMD = QStringLiteral("100001");
    p.UcetD = QStringLiteral("160001");
    p.TypDPH = QStringLiteral("U22");
    p.DPHz = 210.0;
    return p;
}

void ClearJournal(db::Database& database)
{
    database.exec(QStringLiteral("delete from ") +
                  db::quoteIdentifier(database.requireTable(QStringLiteral("CDENIK.DB"))));
    database.exec(QStringLiteral("update ") + db::quoteIdentifier(database.requireTable(QStringLiteral("LROZVRH.DB"))) +
                  QStringLiteral(" set \"ObratMD\" = 0, \"ObratD\" = 0, \"PSMD\" = 0, \"PSD\" = 0"));
}

// The journal lines of N cash documents (base line and one VAT line each)
// through the posting core in one unit of work, with the turnovers of both
// accounts, their synthetic rows and the kind.
void PostCashDocuments(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        documents::TdmC::TJournalUnit unit(*c.dmC);
        for (int i = 1; i <= n; ++i)
            c.dmC->PostDocumentToJournal(CashDocument(i));
        unit.Commit();
        state.PauseTiming();
        ClearJournal(*c.shared);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The same postings handed to the core a thousand at a time (as a bulk
// import has them): the earlier lines of each group of documents are read
// by one statement.
void PostCashDocumentsGrouped(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        documents::TdmC::TJournalUnit unit(*c.dmC);
        std::vector<documents::TJournalPosting> postings;
        for (int i = 1; i <= n; ++i) {
            postings.push_back(CashDocument(i));
            if (postings.size() == 1000 || i == n) {
                c.dmC->PostDocumentsToJournal(postings);
                postings.clear();
            }
        }
        unit.Commit();
        state.PauseTiming();
        ClearJournal(*c.shared);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The floor: the same 2N journal rows inserted by plain SQL in one transaction.
void InsertJournalRowsSql(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    db::Database& database = *c.shared;
    const int n = static_cast<int>(state.range(0));
    const QString table = database.requireTable(QStringLiteral("CDENIK.DB"));
    for (auto _ : state) {
        db::Transaction tx(database);
        for (int i = 1; i <= n; ++i) {
            const documents::TJournalPosting p = CashDocument(i);
            for (int line = 0; line < 2; ++line)
                database.queue(db::SqlBuilder::insert(
                    table,
                    {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic"),
                     QStringLiteral("Poradi"), QStringLiteral("Doklad"), QStringLiteral("KdyUcPripad"),
                     QStringLiteral("Agenda"), QStringLiteral("Text"), QStringLiteral("Druh"), QStringLiteral("UcetMD"),
                     QStringLiteral("UcetD"), QStringLiteral("SmerPlatby"), QStringLiteral("Celkem"),
                     QStringLiteral("Uhrada"), QStringLiteral("Mesic"), QStringLiteral("Rok"),
                     QStringLiteral("Zmeneno")},
                    {p.DoklRada, p.DoklCislo, 0, line, p.Doklad, p.KdyUcPripad, p.Agenda,
                     line ? QStringLiteral("DPH ") + p.Text : p.Text, p.Druh, p.UcetMD,
                     line ? QStringLiteral("199001") : p.UcetD, p.SmerPlatby, line ? 210.0 : 1000.0, false,
                     p.KdyUcPripad.month(), p.KdyUcPripad.year(), QDateTime::currentDateTime()}));
        }
        tx.commit();
        state.PauseTiming();
        ClearJournal(database);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// One interactive posting with its own unit of work: the document's lines
// replaced and its turnovers moved.
void PostOneDocument(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    for (auto _ : state)
        c.dmC->PostDocumentToJournal(CashDocument(1));
    state.SetItemsProcessed(state.iterations());
    ClearJournal(*c.shared);
}

// The statement items of the series "BU" and of another series, half of
// them receipts, made by doubling 1,000 rows to about a million (bound
// values, plain SQL); once per engine.
void FillStatementItems(Company& c)
{
    static std::map<db::Database*, bool> filled;
    db::Database& database = *c.shared;
    if (filled[&database])
        return;
    filled[&database] = true;
    const QString table = database.requireTable(QStringLiteral("CBANKAP.DB"));
    {
        db::Transaction tx(database);
        for (int i = 1; i <= 1000; ++i)
            database.queue(db::SqlBuilder::insert(
                table,
                {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic"),
                 QStringLiteral("SmerPlatby"), QStringLiteral("Castka"), QStringLiteral("CastkaVlastni")},
                {i % 2 ? QStringLiteral("BU") : QStringLiteral("BV"), QString::number(i % 50), i,
                 i % 3 ? QStringLiteral("P") : QStringLiteral("V"), 100.25, 100.25}));
        tx.commit();
    }
    const QString quoted = db::quoteIdentifier(table);
    for (int step = 1000; step < 1000000; step *= 2) {
        db::Transaction tx(database);
        database.exec(QStringLiteral("insert into %1 (\"DoklRada\", \"DoklCislo\", \"Klic\", \"SmerPlatby\", "
                                     "\"Castka\", \"CastkaVlastni\") select \"DoklRada\", \"DoklCislo\", "
                                     "\"Klic\" + %2, \"SmerPlatby\", \"Castka\", \"CastkaVlastni\" from %1")
                          .arg(quoted)
                          .arg(step));
        tx.commit();
    }
}

// The series "BS" of a bank account with 1,000 statement items of its own.
void FillSmallSeries(Company& c)
{
    static std::map<db::Database*, bool> filled;
    db::Database& database = *c.shared;
    if (filled[&database])
        return;
    filled[&database] = true;
    db::Transaction tx(database);
    database.queue(db::SqlBuilder::insert(database.requireTable(QStringLiteral("LDOKLADY.DB")),
                                          {QStringLiteral("Rada"), QStringLiteral("Agenda"), QStringLiteral("Nazev")},
                                          {QStringLiteral("BS"), QStringLiteral("B"), QStringLiteral("Malý účet")}));
    const QString table = database.requireTable(QStringLiteral("CBANKAP.DB"));
    for (int i = 1; i <= 1000; ++i)
        database.queue(db::SqlBuilder::insert(
            table,
            {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic"),
             QStringLiteral("SmerPlatby"), QStringLiteral("Castka"), QStringLiteral("CastkaVlastni")},
            {QStringLiteral("BS"), QString::number(i % 20), 5000000 + i, QStringLiteral("P"), 10.0, 10.0}));
    tx.commit();
    c.dmL->taDoklRady.Refresh();
}

// The page of the items of every statement as the bank window opens it:
// the items leave their statement and follow the series list positioned
// on "BS" (1,000 items), or nothing at the root "Vše" (every item,
// 1,001,000), and the first screen of rows is read.
void AllItemsPage(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    FillStatementItems(c);
    FillSmallSeries(c);
    TFTable& items = c.dmC->taBankaP;
    dataset::TDataSource series(&c.dmL->taDoklRady);
    const bool root = state.range(0) > 1000;
    c.dmL->taDoklRady.Locate(QStringLiteral("Rada"), QStringLiteral("BS"));
    int rows = 0;
    for (auto _ : state) {
        items.SetMasterSource(nullptr);
        items.SetMasterFields(QString());
        if (!root) {
            items.SetMasterFields(QStringLiteral("Rada"));
            items.SetMasterSource(&series);
        }
        items.First();
        for (rows = 0; rows < 40 && !items.Eof(); ++rows)
            items.Next();
    }
    state.counters["rows"] = rows;
    items.SetMasterSource(nullptr);
    items.SetMasterFields(QString());
    c.dmC->LinkBankaItems();
}

// The status-bar balance of one bank series through the module.
void SeriesBalance(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    FillStatementItems(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.dmC->DocumentsBalance(documents::TdmC::TWindowDocument::Bank, QStringLiteral("BU")));
}

// The floor: one plain SUM over the same series.
void SeriesSumSql(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    FillStatementItems(c);
    db::Database& database = *c.shared;
    db::SqlBuilder q;
    q.raw(QStringLiteral("select sum(")).ident(QStringLiteral("Castka")).raw(QStringLiteral(") from "));
    q.ident(database.requireTable(QStringLiteral("CBANKAP.DB"))).raw(QStringLiteral(" where "));
    q.append(db::SqlBuilder::equals({QStringLiteral("DoklRada")}, {QStringLiteral("BU")}));
    for (auto _ : state)
        benchmark::DoNotOptimize(database.scalar(q));
}

// The journal's lines of one account: a million lines posted as 500,000
// cash documents by plain SQL (base and VAT line), once per engine.
void FillJournal(Company& c)
{
    static std::map<db::Database*, bool> filled;
    db::Database& database = *c.shared;
    if (filled[&database])
        return;
    filled[&database] = true;
    ClearJournal(database);
    const QString table = database.requireTable(QStringLiteral("CDENIK.DB"));
    {
        db::Transaction tx(database);
        for (int i = 1; i <= 1000; ++i)
            database.queue(db::SqlBuilder::insert(
                table,
                {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic"),
                 QStringLiteral("Poradi"), QStringLiteral("KdyUcPripad"), QStringLiteral("Druh"),
                 QStringLiteral("UcetMD"), QStringLiteral("UcetD"), QStringLiteral("Celkem")},
                {QStringLiteral("P"), QString::number(i), 0, 0, QDate(2008, 1, 1).addDays(i % 366),
                 QStringLiteral("PR"), QStringLiteral("100001"), QStringLiteral("160001"), 1000.0}));
        tx.commit();
    }
    const QString quoted = db::quoteIdentifier(table);
    for (int step = 1000; step < 1000000; step *= 2) {
        db::Transaction tx(database);
        database.exec(QStringLiteral("insert into %1 (\"DoklRada\", \"DoklCislo\", \"Klic\", \"Poradi\", "
                                     "\"KdyUcPripad\", \"Druh\", \"UcetMD\", \"UcetD\", \"Celkem\") select "
                                     "\"DoklRada\", \"DoklCislo\", \"Klic\" + %2, \"Poradi\", \"KdyUcPripad\", "
                                     "\"Druh\", \"UcetMD\", \"UcetD\", \"Celkem\" from %1")
                          .arg(quoted)
                          .arg(step));
        tx.commit();
    }
}

// The balance of an account at a date through the module.
void AccountBalance(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    FillJournal(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.dmC->AccountBalanceToDate(QStringLiteral("100001"), QDate(2008, 12, 31)));
}

// The floor: one plain SUM of the account's debit lines up to the date.
void AccountSumSql(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    FillJournal(c);
    db::Database& database = *c.shared;
    db::SqlBuilder q;
    q.raw(QStringLiteral("select sum(")).ident(QStringLiteral("Celkem")).raw(QStringLiteral(") from "));
    q.ident(database.requireTable(QStringLiteral("CDENIK.DB"))).raw(QStringLiteral(" where "));
    q.append(db::SqlBuilder::equals({QStringLiteral("UcetMD")}, {QStringLiteral("100001")}));
    q.raw(QStringLiteral(" and "))
        .ident(QStringLiteral("KdyUcPripad"))
        .raw(QStringLiteral(" <= "))
        .value(QDate(2008, 12, 31));
    for (auto _ : state)
        benchmark::DoNotOptimize(database.scalar(q));
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? QStringLiteral("Postgres") : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    // On a server shared with other work the 100,000 documents may take long:
    // a tenth of them gives its rate sooner (choose with a filter "/10000/").
    auto* post = add("PostCashDocuments", PostCashDocuments);
    auto* grouped = add("PostCashDocumentsGrouped", PostCashDocumentsGrouped);
    auto* floor = add("InsertJournalRowsSql", InsertJournalRowsSql);
    if (engine == Engine::Postgres) {
        post->Arg(10000);
        grouped->Arg(10000);
        floor->Arg(10000);
    }
    post->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
    grouped->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
    floor->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
    add("PostOneDocument", PostOneDocument)->Unit(benchmark::kMicrosecond);
    add("SeriesBalance", SeriesBalance)->Unit(benchmark::kMillisecond);
    add("SeriesSumSql", SeriesSumSql)->Unit(benchmark::kMillisecond);
    add("AccountBalance", AccountBalance)->Unit(benchmark::kMillisecond);
    add("AccountSumSql", AccountSumSql)->Unit(benchmark::kMillisecond);
    add("AllItemsPage", AllItemsPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, registerAll, [] { companies().clear(); });
}
