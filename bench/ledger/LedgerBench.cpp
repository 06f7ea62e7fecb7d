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
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerReports.h"
#include "reports/engine/QqrLayout.h"
#include "reports/engine/QqrXml.h"
#include "reports/render/QqrRender.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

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
using bench::Engine;

using bench::benchServer;
using bench::findDef;

// One company per engine and size, made once per run: the chart and the
// journal with their indexes (built after the rows, as a restore would).
struct Fixture : bench::TBenchDatabases<std::pair<Engine, int>> {
    std::unique_ptr<db::WorkDatabase> work;

    db::Database& get(Engine engine, int rows)
    {
        return Get(
            {engine, rows}, engine, QStringLiteral("PelornLS"),
            QStringLiteral("pelorn_bench_ledger_%1_%2").arg(QCoreApplication::applicationPid()).arg(rows),
            QStringLiteral("firma%1/Pelorn-S.db").arg(rows), bench::CreateOptions(), [&](db::Database& database) {
                const db::TableDef& chart = findDef(tables::TablesL(), QStringLiteral("Lrozvrh.DB"));
                const db::TableDef& journal = findDef(tables::TablesC(), QStringLiteral("Cdenik.DB"));
                db::TableDef bare = journal;
                bare.indexes.resize(1);  // the primary key; the rest is built once filled
                database.createTable(chart);
                database.createTable(bare);
                bench::fillChart(database);
                bench::fillJournal(database, rows);
                database.rebuildIndexes(journal);
                // What the ledger's reports read besides: the settings (the
                // opening kind "PS"), the classes and the address book.
                for (const char* table : {"LFirma.DB", "Ltridy.DB", "LAdresy.DB"})
                    database.createTable(findDef(tables::TablesL(), QLatin1String(table)));
                database.exec(db::SqlBuilder::insert(database.requireTable(QStringLiteral("LFirma.DB")),
                                                     {QStringLiteral("DruhPS")}, {QStringLiteral("PS")}));
                for (int trida = 0; trida <= 7; ++trida)
                    database.exec(
                        db::SqlBuilder::insert(database.requireTable(QStringLiteral("Ltridy.DB")),
                                               {QStringLiteral("Trida"), QStringLiteral("Nazev")},
                                               {QString::number(trida), QStringLiteral("Třída %1").arg(trida)}));
                // The shipped balance sheet and profit and loss account.
                database.createTable(findDef(tables::TablesL(), QStringLiteral("LAlgorit.DB")));
                QString error;
                for (const char* id : {"RP8", "VP5"})
                    if (ledger::LoadShippedVykaz(database, QStringLiteral("P"), QString::fromLatin1(id), error) == 0)
                        throw std::runtime_error(error.toStdString());
            });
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
        Clear();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The account states of the quarter the benchmarks print, with the opening
// kind.
ledger::TPrepareUcRozvrhParams quarterStates()
{
    ledger::TPrepareUcRozvrhParams p;
    p.DatumOd = QDate(2008, 4, 1);
    p.DatumDo = QDate(2008, 6, 30);
    p.DruhPS = QStringLiteral("PS");
    return p;
}

// The preparation for a quarter with the opening kind: opening balances,
// turnovers, roll-up to the synthetic rows and the work table of 500 rows.
void PrepareUcRozvrh(benchmark::State& state, Engine engine)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    db::Database& work = fixture().workDb();
    const ledger::TPrepareUcRozvrhParams p = quarterStates();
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
    const ledger::TPrepareUcRozvrhParams p = quarterStates();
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

// --- the general ledger (2431) and the trial balance (2435) -----------------------

// The report frame on a company: its reports root with one description
// file per report, the company as the reports' database with the work
// database attached.
struct ReportFrame {
    QTemporaryDir root;
    std::unique_ptr<reports::TReportGroup> tree;
    reports::TReportGroup* group = nullptr;

    reports::TReportRec* report(db::Database& company, int type, const char* source)
    {
        reports::SetReportDatabase(QString(), &company);
        reports::AttachReportWorkDatabase(&company);
        reports::SetReportsRootDir(root.path());
        const QString file = QStringLiteral("%1OS@Sestava %2.txt").arg(type).arg(QLatin1String(source));
        QDir(root.path()).mkpath(QStringLiteral("Ucetnictvi"));
        QFile f(QDir(root.path()).filePath(QStringLiteral("Ucetnictvi/") + file));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("the description file");
        f.write(QStringLiteral("[Nastaveni]\r\nTyp=%1\r\n[Data]\r\nZdroj=%2\r\n[Obdobi]\r\nKdyUcPripad=OdDo\r\n")
                    .arg(type)
                    .arg(QLatin1String(source))
                    .toUtf8());
        f.close();
        tree = std::make_unique<reports::TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        group = tree->AddSubgroup(QStringLiteral("Ucetnictvi"), QStringLiteral("Účetnictví"), QString());
        tree->Reload(reports::TReportCompany::Of(u'P'));
        return group->FindReport(file);
    }
    void clear()
    {
        tree.reset();
        reports::AttachReportWorkDatabase(nullptr);
        reports::ClearReportDatabases();
        reports::SetReportsRootDir(QString());
    }
};

ReportFrame& reportFrame()
{
    static ReportFrame f;
    return f;
}

reports::TPrepareRequest quarter()
{
    reports::TPrepareRequest rq;
    rq.DateFrom = QDate(2008, 4, 1);
    rq.DateTo = QDate(2008, 6, 30);
    rq.FromActive = rq.ToActive = true;
    return rq;
}

const reports::qr::TQrTextMeasurer& measurer()
{
    static reports::qr::TQtTextMeasurer m;
    return m;
}

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The preparation of a report (account states, its work tables, its
// queries) for the quarter; with ToPdf also its shipped template laid out
// and written to a PDF file.
void LedgerReport(benchmark::State& state, Engine engine, int type, const char* source, const char* templateFile,
                  bool toPdf)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    reports::ledger::RegisterLedgerReportTypes();
    reports::TReportRec* r = reportFrame().report(company, type, source);
    if (!r) {
        state.SkipWithError("no report");
        return;
    }
    const reports::qr::TQrReport shipped = reports::qr::LoadTemplateFile(
        QStringLiteral(PELORN_SHIPPED_REPORTS "/Ucetnictvi/") + QLatin1String(templateFile));
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        r->BeginPrepare();
        if (!r->Prepare(quarter())) {
            state.SkipWithError("the preparation failed");
            r->EndPrepare();
            break;
        }
        if (toPdf) {
            reports::qr::TQrReport t = shipped;
            reports::qr::TQrDataSources sources;
            for (const auto& ds : r->Run().PreparedDataSets)
                sources.Add(ds->Name(), ds.get());
            const std::vector<reports::qr::TQrPage> laid = reports::qr::LayoutReport(t, measurer(), sources);
            pages = int(laid.size());
            reports::qr::WritePdf(laid, out.filePath(QStringLiteral("sestava.pdf")), t.Title);
        }
        state.PauseTiming();
        r->EndPrepare();
        state.ResumeTiming();
    }
    reportFrame().clear();
    if (toPdf) {
        state.counters["pages"] = pages;
        state.counters["pages_per_s"] =
            benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
    }
    state.counters["peak_MB"] = peakMegabytes();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void GeneralLedgerPrepare(benchmark::State& state, Engine engine)
{
    LedgerReport(state, engine, 2431, "HlKniha", "Prehledy/HlavniKniha/Predlohy/HlKniha.qr2", false);
}
void GeneralLedgerToPdf(benchmark::State& state, Engine engine)
{
    LedgerReport(state, engine, 2431, "HlKniha", "Prehledy/HlavniKniha/Predlohy/HlKniha.qr2", true);
}
void TrialBalanceToPdf(benchmark::State& state, Engine engine)
{
    LedgerReport(state, engine, 2435, "Predvaha", "Prehledy/Predlohy/Predvaha.qr2", true);
}

// The floor of the general ledger's preparation: the account states and
// one plain INSERT ... SELECT of the same lines (each side of a line of the
// quarter except the opening kind, under its synthetic account).
void GeneralLedgerFloor(benchmark::State& state, Engine engine)
{
    db::Database& company = fixture().get(engine, static_cast<int>(state.range(0)));
    db::Database& work = fixture().workDb();
    const ledger::TPrepareUcRozvrhParams p = quarterStates();
    const QString lines = QStringLiteral("BenchHlKniha");
    company.exec(QStringLiteral("create table %1 (KdyUcPripad date, Ucet varchar(6), CelkemMD numeric(15,2), "
                                "CelkemD numeric(15,2))")
                     .arg(lines));
    for (auto _ : state) {
        const QString table = ledger::PrepareUcRozvrh(company, work, p);
        db::SqlBuilder q;
        q.raw(QStringLiteral("insert into %1 select KdyUcPripad, substr(UcetMD, 1, 3), Celkem, 0 from Cdenik where "
                             "coalesce(UcetMD, '') <> '' and KdyUcPripad between ")
                  .arg(lines))
            .value(p.DatumOd)
            .raw(QStringLiteral(" and "))
            .value(p.DatumDo)
            .raw(QStringLiteral(" and coalesce(Druh, '') <> "))
            .value(p.DruhPS)
            .raw(QStringLiteral(" union all select KdyUcPripad, substr(UcetD, 1, 3), 0, Celkem from Cdenik where "
                                "coalesce(UcetD, '') <> '' and KdyUcPripad between "))
            .value(p.DatumOd)
            .raw(QStringLiteral(" and "))
            .value(p.DatumDo)
            .raw(QStringLiteral(" and coalesce(Druh, '') <> "))
            .value(p.DruhPS);
        company.exec(q);
        state.PauseTiming();
        work.dropTable(table);
        company.exec(QStringLiteral("delete from %1").arg(lines));
        state.ResumeTiming();
    }
    company.dropTable(lines);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A company for the saves: every ledger table, the ledger data module open
// on it with its rules, and the chart of 100 synthetic accounts with four
// analytic ones each; made once per engine.
struct SaveCompany : bench::TBenchCompany {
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
    c->OpenLocal(QStringLiteral("PelornLL"));
    c->OpenShared(engine, QStringLiteral("PelornLS"), bench::ProcessSchema(QStringLiteral("save")));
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
        add("GeneralLedgerFloor", GeneralLedgerFloor)->Arg(rows)->Unit(benchmark::kMillisecond);
        add("GeneralLedgerPrepare", GeneralLedgerPrepare)->Arg(rows)->Unit(benchmark::kMillisecond);
        // The runs to PDF lay out every page: one iteration says enough.
        add("GeneralLedgerToPdf", GeneralLedgerToPdf)->Arg(rows)->Unit(benchmark::kMillisecond)->Iterations(1);
        add("TrialBalanceToPdf", TrialBalanceToPdf)->Arg(rows)->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    add("SaveAnalyticAccount", SaveAnalyticAccount)->Unit(benchmark::kMicrosecond);
    add("SaveAnalyticAccountSql", SaveAnalyticAccountSql)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv)
{
    // The reports lay out their text without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::RunBenchmarks<QGuiApplication>(argc, argv, registerAll, [] {
        saveCompanies().clear();
        fixture().clear();
    });
}
