// Two invoicing reports through the report catalogue on a large company:
// - the inventory state at a date (3220) over 1,000,000 movements of
//   100,000 items, against the warehouse's stock at the same date alone;
// - the check of the issued invoices (2820) over 50,000 invoices with
//   250,000 items, against the same record checks over the same rows
//   without writing the check table.
#include "bench/BenchCompany.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/tables/MakeTables.h"
#include "foundation/FDBTable.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/invoicing/QRepChecks.h"
#include "reports/data/invoicing/QRepInvoicingReports.h"
#include "reports/data/invoicing/QRepStockState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::benchServer;
using pelorn::bench::Engine;

namespace {

int SizeOr(const char* variable, int fallback)
{
    const int n = qEnvironmentVariableIntValue(variable);
    return n > 0 ? n : fallback;
}
// PELORN_BENCH_ITEMS, PELORN_BENCH_MOVEMENTS and PELORN_BENCH_INVOICES ask
// for other sizes.
const int kStockItems = SizeOr("PELORN_BENCH_ITEMS", 100000);
const int kStockMovements = SizeOr("PELORN_BENCH_MOVEMENTS", 1000000);
const int kInvoices = SizeOr("PELORN_BENCH_INVOICES", 50000);
constexpr int kItemsPerInvoice = 5;
const QDate kStateDate(2008, 7, 1);

// The company: the price list in two warehouses, the movements over 2008
// (receipts and issues, units of 1 and 12, some transfers), the issued
// invoices of one series with their items; the invoicing module open on
// it, the reports folder with the two descriptions and the work database.
struct TReportsCompany : bench::TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<invoicing::TdmS> dmS;
    std::unique_ptr<db::WorkDatabase> work;
    std::unique_ptr<reports::TReportGroup> root;

    ~TReportsCompany()
    {
        root.reset();
        reports::SetReportsRootDir(QString());
        reports::ClearReportDatabases();
        work.reset();
        dmS.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }

    void FillStock()
    {
        db::Database& db = *shared;
        db::Transaction tx(db);
        const QString cenik = db.requireTable(u"SCENIK.DB"_s);
        for (int k = 0; k < kStockItems; ++k)
            db.queue(db::SqlBuilder::insert(cenik,
                                            {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Jednotka"_s, u"Ucet"_s},
                                            {k % 2 ? u"00002"_s : u"00001"_s, u"P%1"_s.arg(k, 6, 10, QChar(u'0')),
                                             u"Zboží %1"_s.arg(k), u"ks"_s, u"132000"_s}));
        const QStringList fields = {u"Klic"_s,         u"DoklRada"_s, u"DoklCislo"_s,      u"Agenda"_s,
                                    u"KlicPol"_s,      u"Sklad"_s,    u"PolozkaSkladu"_s,  u"Datum"_s,
                                    u"SmerToku"_s,     u"Prevod"_s,   u"JednotkovaCena"_s, u"ZaklJednVJedn"_s,
                                    u"AditMnozstvi"_s, u"Mnozstvi"_s};
        const QString insert =
            db::SqlBuilder::insert(db.requireTable(u"SPOHYBY.DB"_s), fields, QVariantList(fields.size())).sql();
        // Item by item, so that every index grows at its end.
        const int perItem = std::max(1, kStockMovements / kStockItems);
        for (int k = 0; k < kStockItems; ++k)
            for (int step = 0; step < perItem; ++step) {
                const int i = k * perItem + step;
                const bool receipt = step % 5 < 3;
                const double zakl = step % 7 == 0 ? 12.0 : 1.0;
                const double quantity = 1 + (std::int64_t(i) * 7919) % 9;
                const double price = step % 11 == 0 ? 0.0 : 50.0 + (std::int64_t(i) * 104729) % 100;
                db.queue(insert, {i + 1, u"SO"_s, QString::asprintf("%09d", i / 10), u"SO"_s, i % 10 + 1,
                                  k % 2 ? u"00002"_s : u"00001"_s, u"P%1"_s.arg(k, 6, 10, QChar(u'0')),
                                  QDate(2008, 1, 1).addDays(step * 365 / perItem), receipt ? 1 : -1, step % 13 == 0,
                                  price, zakl, (receipt ? 1 : -1) * quantity * zakl, quantity});
            }
        tx.commit();
    }

    // Every tenth invoice lacks its partner, every seventh item its
    // quantity: the check has something to say.
    void FillInvoices()
    {
        db::Database& db = *shared;
        db::Transaction tx(db);
        const QStringList headerFields = {u"DoklSRada"_s,  u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s,
                                          u"KdyVyhotUD"_s, u"Firma"_s,      u"Text"_s};
        const QString header =
            db::SqlBuilder::insert(db.requireTable(u"SVFH.DB"_s), headerFields, QVariantList(headerFields.size()))
                .sql();
        const QStringList itemFields = {u"DoklSRada"_s, u"DoklSCislo"_s,    u"Klic"_s,
                                        u"Sklad"_s,     u"PolozkaSkladu"_s, u"Text"_s,
                                        u"Mnozstvi"_s,  u"JednCena"_s,      u"SazbaDPH"_s};
        const QString item =
            db::SqlBuilder::insert(db.requireTable(u"SVFP.DB"_s), itemFields, QVariantList(itemFields.size())).sql();
        for (int n = 1; n <= kInvoices; ++n) {
            const QString cislo = u"%1"_s.arg(n, 6, 10, QChar(u'0'));
            db.queue(header, {u"VF1"_s, cislo, u"F"_s + cislo, u"VF"_s, QDate(2008, 1, 1).addDays(n % 365),
                              n % 10 == 0 ? QVariant() : QVariant(u"K%1"_s.arg(n % 500)), u"Faktura za zboží"_s});
            for (int k = 1; k <= kItemsPerInvoice; ++k) {
                const int polozka = (n * kItemsPerInvoice + k) % kStockItems;
                db.queue(item, {u"VF1"_s, cislo, k, polozka % 2 ? u"00002"_s : u"00001"_s,
                                u"P%1"_s.arg(polozka, 6, 10, QChar(u'0')), u"Zboží %1"_s.arg(polozka),
                                (n * k) % 7 == 0 ? QVariant() : QVariant(1.0 + k), 100.0 + k, k % 2 ? 21.0 : 15.0});
            }
        }
        tx.commit();
    }

    void WriteDescription(const QString& file, int type, const char* marked, bool period)
    {
        QFile f(QDir(root_dir()).filePath(u"Prodej/VydaneFaktury/"_s + file));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("bench: description");
        QByteArray text = "[Nastaveni]\r\nTyp=" + QByteArray::number(type) + "\r\nZdrojOznacenychZaznamu=" + marked +
                          "\r\n[Data]\r\nZdroj=Doklady\r\n";
        if (period)
            text += "[Obdobi]\r\nDatum=Do\r\n";
        f.write(text);
    }
    QString root_dir() const { return dir.filePath(u"Sestavy"_s); }
};

// The companies live until main ends them: the report registries they
// unhook are statics of their own, gone when the program's statics go.
std::map<Engine, std::unique_ptr<TReportsCompany>>& Companies()
{
    static std::map<Engine, std::unique_ptr<TReportsCompany>> companies;
    return companies;
}

TReportsCompany& ReportsCompany(Engine engine)
{
    auto& c = Companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<TReportsCompany>();
    db::DatabaseOptions o = bench::CreateOptions();
    o.cacheKiB = 262144;
    c->OpenLocal(u"PelornSL"_s, o);
    c->OpenShared(engine, u"PelornSS"_s, bench::ProcessSchema(u"invoicing_reports"_s), o);
    tables::MakeTablesL(*c->shared);
    if (!tables::MakeTablesS(*c->shared))
        throw std::runtime_error("bench: warehouse tables");
    c->FillStock();
    c->FillInvoices();
    if (engine == Engine::Postgres)
        for (const QString& table : {u"SCENIK.DB"_s, u"SPOHYBY.DB"_s, u"SVFH.DB"_s, u"SVFP.DB"_s})
            c->shared->exec(u"vacuum analyze "_s + db::quoteIdentifier(c->shared->requireTable(table)));
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    data::SetCurrentFirma(c->firma.get());
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(u"P"_s);
    c->dmS = std::make_unique<invoicing::TdmS>(*c->dmL);
    if (!c->dmS->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error("bench: " + error.toStdString());
    c->work = engine == Engine::Postgres ? std::make_unique<db::WorkDatabase>(*c->shared)
                                         : std::make_unique<db::WorkDatabase>(c->dir.path());

    reports::RegisterFrameworkReportTypes();
    reports::invoicing::RegisterInvoicingReportTypes();
    reports::SetReportDatabase(QString(), c->shared.get());
    reports::SetReportDatabase(u"WORK"_s, &c->work->database());
    QDir().mkpath(QDir(c->root_dir()).filePath(u"Prodej/VydaneFaktury"_s));
    reports::SetReportsRootDir(c->root_dir());
    c->WriteDescription(u"00100OS@Inventurní stav.txt"_s, reports::invoicing::kStockStateByItemType, "taCenik", true);
    c->WriteDescription(u"00200OS@Kontrola.txt"_s, reports::invoicing::kIssuedDocCheckType, "taVydaneFaktH", false);
    c->root = std::make_unique<reports::TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
    c->root->AddSubgroup(u"Prodej"_s, u"Prodej"_s, QString())
        ->AddSubgroup(u"VydaneFaktury"_s, u"Vydané faktury"_s, QString());
    c->root->Reload(reports::TReportCompany::Of(u'P'));
    // The stock read once before anything is measured, so that the first
    // program measured (the report) does not alone pay for the pages the
    // fill left to be read back.
    std::vector<warehouse::TSStockRow> stock;
    std::vector<warehouse::TSStockError> errors;
    c->dmS->StockToDate(QString(), true, kStateDate, stock, errors);
    return *c;
}

TReportsCompany* ReportsCompanyOrSkip(benchmark::State& state, Engine engine)
{
    return bench::MakeOrSkip(state, [engine] { return &ReportsCompany(engine); });
}

// One preparation of the report of the file, as the reports manager asks
// it (all records, the period's end when given); the rows of its main
// dataset counted outside the measure.
int PrepareReport(benchmark::State& state, TReportsCompany& c, const QString& file, const QDate& to)
{
    reports::TReportGroup* group = c.root->FindGroup(u"VydaneFaktury"_s);
    reports::TReportRec* report = group ? group->FindReport(file) : nullptr;
    if (!report) {
        state.SkipWithError("no report");
        return 0;
    }
    report->BeginPrepare();
    reports::TPrepareRequest rq;
    rq.DateTo = to;
    rq.ToActive = to.isValid();
    int rows = 0;
    if (!report->Prepare(rq)) {
        state.SkipWithError("the report was not prepared");
    } else if (dataset::TDataSet* ds = report->Run().MainDataSet) {
        // Counting reads every row, which is the preview's work, not the
        // preparation's: not measured.
        state.PauseTiming();
        rows = ds->RecordCount();
        state.ResumeTiming();
    }
    report->EndPrepare();
    return rows;
}

// The inventory state at the date through the report.
void BM_StockStateReport(benchmark::State& state, Engine engine)
{
    TReportsCompany* c = ReportsCompanyOrSkip(state, engine);
    if (!c)
        return;
    int rows = 0;
    for (auto _ : state)
        rows = PrepareReport(state, *c, u"00100OS@Inventurní stav.txt"_s, kStateDate);
    state.counters["rows"] = rows;
}

// Its floor: the warehouse's stock at the same date alone.
void BM_StockStateFloor(benchmark::State& state, Engine engine)
{
    TReportsCompany* c = ReportsCompanyOrSkip(state, engine);
    if (!c)
        return;
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<warehouse::TSStockRow> stock;
        std::vector<warehouse::TSStockError> errors;
        c->dmS->StockToDate(QString(), true, kStateDate, stock, errors);
        rows = stock.size();
    }
    state.counters["rows"] = double(rows);
}

// The check of every issued invoice and item through the report.
void BM_IssuedCheckReport(benchmark::State& state, Engine engine)
{
    TReportsCompany* c = ReportsCompanyOrSkip(state, engine);
    if (!c)
        return;
    int rows = 0;
    for (auto _ : state)
        rows = PrepareReport(state, *c, u"00200OS@Kontrola.txt"_s, QDate());
    state.counters["rows"] = rows;
}

// Its floor: the same record checks over the same rows, the tables walked
// as the report walks them, and the messages only counted.
void BM_IssuedCheckFloor(benchmark::State& state, Engine engine)
{
    TReportsCompany* c = ReportsCompanyOrSkip(state, engine);
    if (!c)
        return;
    invoicing::TdmS& s = *c->dmS;
    int messages = 0;
    for (auto _ : state) {
        messages = 0;
        reports::TTableWalkGuard keepItems(&s.taVydaneFaktP);
        reports::TTableWalkGuard keepHeader(&s.taVydaneFaktH);
        TFTable& header = s.taVydaneFaktH;
        TFTable& items = s.taVydaneFaktP;
        for (TFTable* t : {&header, &items})
            if (!t->Active())
                t->Open();
        for (header.First(); !header.Eof(); header.Next()) {
            data::TCheckList he, hw;
            if (s.CheckVydaneFaktHErrors(he, nullptr, true))
                messages += int(he.Lines.size());
            if (s.CheckVydaneFaktHWarnings(hw, nullptr, true))
                messages += int(hw.Lines.size());
            items.MasterChanged(false);
            for (items.First(); !items.Eof(); items.Next()) {
                data::TCheckList pe, pw;
                if (s.CheckVydaneFaktPErrors(pe, nullptr, true))
                    messages += int(pe.Lines.size());
                if (s.CheckVydaneFaktPWarnings(pw, nullptr, true))
                    messages += int(pw.Lines.size());
            }
        }
    }
    state.counters["messages"] = messages;
}

void RegisterReportBenchmarks()
{
    bench::RegisterOnEngines({{"BM_StockStateReport", BM_StockStateReport},
                              {"BM_StockStateFloor", BM_StockStateFloor},
                              {"BM_IssuedCheckReport", BM_IssuedCheckReport},
                              {"BM_IssuedCheckFloor", BM_IssuedCheckFloor}},
                             3);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, RegisterReportBenchmarks, [] { Companies().clear(); });
}
