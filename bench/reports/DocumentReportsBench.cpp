// Four reports of the accounting documents through the report catalogue on
// a large double-entry company, each against a plain-SQL or plain-check
// floor on the same database:
// - the receivables and payables to a date (2709) over 100,000 documents
//   and 1,000,000 payments in cash, bank, internal documents and the
//   journal, against one GROUP BY of the same payments per paid document;
// - the check of the journal (2420) over 1,000,000 journal lines, in rows
//   per second, against the same record checks over the same rows without
//   the check table;
// - the VAT documents entered twice by their amounts (20101) over
//   1,000,000 VAT documents, against one GROUP BY ... HAVING over the same
//   union;
// - the aging of the open documents (2730) over 100,000 documents, against
//   a plain SELECT of the same rows.
#include "bench/ledger/BenchJournal.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QReportsIni.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/documents/QRepDocumentReports.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/documents/QRepJournal.h"
#include "reports/data/documents/QRepReceivables.h"
#include "reports/data/documents/QRepVatDuplicates.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

int SizeOr(const char* variable, int fallback)
{
    const int n = qEnvironmentVariableIntValue(variable);
    return n > 0 ? n : fallback;
}
// PELORN_BENCH_PZ, PELORN_BENCH_PAYMENTS and PELORN_BENCH_LINES ask for
// other sizes.
const int kDocuments = SizeOr("PELORN_BENCH_PZ", 100000);
const int kPayments = SizeOr("PELORN_BENCH_PAYMENTS", 1000000);
const int kLines = SizeOr("PELORN_BENCH_LINES", 1000000);
// The payments: 40 % cash documents, 25 % bank items (a hundred to a
// statement), 25 % internal documents, 10 % journal lines marked as
// payments (among the journal's lines).
const int kCash = kPayments * 4 / 10;
const int kBank = kPayments / 4;
const int kInternal = kPayments / 4;
const int kJournalPayments = kPayments - kCash - kBank - kInternal;
const QDate kStart(2008, 1, 1);
const QDate kToday(2008, 6, 30);
const QDate kPaymentsTo(2008, 9, 30);

using bench::benchServer;
enum class ReportEngine { Sqlite, Postgres };

QString Name(const QString& name) { return db::quoteIdentifier(name); }

// Answers the date question of the state to a date.
class TDateAnswer : public reports::TReportQuestions {
public:
    bool AskDateTime(const QString&, const QString&, QDateTime& value) override
    {
        value = QDateTime(kPaymentsTo, QTime());
        return true;
    }
    bool AskInteger(const QString&, const QString&, int&) override { return false; }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
};

// The VAT amounts of the n-th VAT document: a base in hundredths, every
// hundredth document repeating the one before it.
QVariantList VatAmounts(int n)
{
    const int key = n % 100 == 1 ? n - 1 : n;
    const double base = 100.0 + (key % 5000000) / 100.0;
    return {base, std::round(base * 21.0) / 100.0, 0.0, 0.0, 0.0};
}

const QStringList kVatFields = {u"ZpracovatDPH"_s, u"DatumDPH"_s, u"TypDPH"_s, u"ZaklDPHz"_s,
                                u"DPHz"_s,         u"ZaklDPHs"_s, u"DPHs"_s,   u"BezDane"_s};

// The company: 500 partners; the receivables and payables of the series
// FV and FP spread over 2008, all open, due around today; their payments
// in the cash series PO, the bank series BA, the internal series ID and
// the journal; the journal's other lines; every document of the four
// agendas marked for the VAT return. The documents module open on it, the
// reports folder with the four descriptions and the work database.
struct TDocumentsCompany {
    QTemporaryDir dir;
    QString schema;
    std::unique_ptr<db::Database> local, shared;
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<documents::TdmC> dmC;
    std::unique_ptr<reports::TReportGroup> root;
    TDateAnswer answer;
    int vatNumber = 0;

    ~TDocumentsCompany()
    {
        root.reset();
        reports::SetReportQuestions(nullptr);
        reports::documents::SetReceivablesToday({});
        reports::SetReportsRootDir(QString());
        reports::ClearReportDatabases();
        dmC.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
        if (shared && !schema.isEmpty()) {
            shared->close();
            db::Database admin;
            admin.setServer(benchServer(), u"public"_s);
            admin.open();
            admin.exec(u"drop schema if exists "_s + db::quoteIdentifier(schema) + u" cascade"_s);
        }
    }

    // Queues one row a call of Row for every i below Rows.
    template <typename RowFn>
    void Fill(const QString& table, const QStringList& fields, int rows, RowFn row)
    {
        db::Database& db = *shared;
        const QString insert =
            db::SqlBuilder::insert(db.requireTable(table), fields, QVariantList(fields.size())).sql();
        for (int i = 0; i < rows; ++i)
            db.queue(insert, row(i));
    }

    // A payment of a document (series, number and direction of the paid
    // document), with its VAT values.
    QVariantList Payment(int i, const QString& rada, const QString& cislo, int key = -1)
    {
        const int record = int((std::int64_t(i) * 7919) % kDocuments);
        const bool payable = record % 2;
        QVariantList v = {rada,
                          cislo,
                          rada + cislo,
                          kStart.addDays(i % 365),
                          payable ? u"V"_s : u"P"_s,
                          500.0,
                          500.0,
                          payable ? u"FP"_s : u"FV"_s,
                          QString::number(record),
                          u"K%1"_s.arg(i % 500),
                          u"Úhrada"_s};
        if (key >= 0) {
            v.removeAt(2);  // a bank item takes its statement's designation
            v << key;
        }
        v << true << kStart.addDays(i % 365) << u"T"_s;
        v << VatAmounts(++vatNumber);
        return v;
    }

    void FillData()
    {
        db::Database& db = *shared;
        db::Transaction tx(db);
        db.exec(db::SqlBuilder::update(db.requireTable(u"LFIRMA.DB"_s), {u"Mena"_s, u"BlizkaSplat"_s}, {u"CZK"_s, 7}));
        for (const auto& [rada, agenda] : {std::pair{u"PO"_s, u"P"_s},
                                           {u"BA"_s, u"B"_s},
                                           {u"ID"_s, u"ID"_s},
                                           {u"FV"_s, u"PZ"_s},
                                           {u"FP"_s, u"PZ"_s}})
            db.exec(db::SqlBuilder::insert(db.requireTable(u"LDOKLADY.DB"_s),
                                           {u"Rada"_s, u"Nazev"_s, u"Agenda"_s, u"Mena"_s},
                                           {rada, u"Řada "_s + rada, agenda, u"CZK"_s}));
        // The journal's accounts are in the chart: its lines give the
        // messages of their own faults only (an account missing, an amount
        // of zero), as a company's journal would.
        for (const QString& ucet : {u"211000"_s, u"311000"_s})
            db.exec(db::SqlBuilder::insert(db.requireTable(u"LROZVRH.DB"_s), {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s},
                                           {ucet, u"A"_s, 0}));
        Fill(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Misto"_s}, 500, [](int i) -> QVariantList {
            return {u"K%1"_s.arg(i), u"Odběratel %1 s.r.o."_s.arg(i), u"Brno"_s};
        });
        Fill(u"CPZ.DB"_s,
             QStringList{u"DoklSRada"_s,  u"DoklSCislo"_s,    u"DokladS"_s,       u"Agenda"_s,      u"SmerPlatby"_s,
                         u"TypDokladu"_s, u"StavUhrad"_s,     u"KdyVystaveno"_s,  u"KdyUcPripad"_s, u"DatumSpl"_s,
                         u"Mena"_s,       u"Celkem"_s,        u"CelkemVlastni"_s, u"Uhrazeno"_s,    u"UhrazVlastni"_s,
                         u"Zalohy"_s,     u"UhrazenoDrive"_s, u"UhrazenoVse"_s,   u"Stornovano"_s,  u"Firma"_s,
                         u"Text"_s} +
                 kVatFields,
             kDocuments, [this](int i) -> QVariantList {
                 const bool payable = i % 2;
                 const QString rada = payable ? u"FP"_s : u"FV"_s;
                 const QDate issued = kStart.addDays(i % 365);
                 QVariantList v = {rada,
                                   QString::number(i),
                                   rada + QString::number(i),
                                   u"PZ"_s,
                                   payable ? u"V"_s : u"P"_s,
                                   u"F"_s,
                                   i % 3 ? u"N"_s : u"C"_s,
                                   issued,
                                   issued,
                                   kToday.addDays(i % 800 - 400),
                                   u"CZK"_s,
                                   100000.0,
                                   100000.0,
                                   0.0,
                                   0.0,
                                   0.0,
                                   0.0,
                                   false,
                                   false,
                                   u"K%1"_s.arg(i % 500),
                                   u"Faktura"_s,
                                   true,
                                   issued,
                                   u"T"_s};
                 v << VatAmounts(++vatNumber);
                 return v;
             });
        const QStringList payment = QStringList{u"DoklRada"_s,   u"DoklCislo"_s, u"Doklad"_s,        u"KdyUcPripad"_s,
                                                u"SmerPlatby"_s, u"Castka"_s,    u"CastkaVlastni"_s, u"DoklSRada"_s,
                                                u"DoklSCislo"_s, u"Firma"_s,     u"Text"_s};
        Fill(u"CPOKL.DB"_s, payment + kVatFields, kCash,
             [this](int i) { return Payment(i, u"PO"_s, QString::number(i)); });
        Fill(u"CINTDOKL.DB"_s, payment + kVatFields, kInternal,
             [this](int i) { return Payment(i, u"ID"_s, QString::number(i)); });
        const int statements = (kBank + 99) / 100;
        Fill(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s}, statements,
             [](int i) -> QVariantList {
                 return {u"BA"_s, QString::number(i), u"BA"_s + QString::number(i), kStart.addDays(i % 365)};
             });
        QStringList item = payment;
        item.removeAt(2);
        Fill(u"CBANKAP.DB"_s, item + QStringList{u"Klic"_s} + kVatFields, kBank,
             [this](int i) { return Payment(i, u"BA"_s, QString::number(i / 100), i + 1); });
        // The journal: every line of a cash, bank or internal document; one
        // in (lines / payments) marked as the payment of a document.
        const int every = std::max(1, kLines / std::max(1, kJournalPayments));
        Fill(u"CDENIK.DB"_s,
             {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Agenda"_s,
              u"Text"_s, u"SmerPlatby"_s, u"Firma"_s, u"Celkem"_s, u"UcetMD"_s, u"UcetD"_s, u"Uhrada"_s, u"DoklSRada"_s,
              u"DoklSCislo"_s},
             kLines, [every](int i) -> QVariantList {
                 const int agenda = i % 3;
                 const QString rada = agenda == 0 ? u"PO"_s : agenda == 1 ? u"BA"_s : u"ID"_s;
                 const QString cislo = QString::number(i / 3);
                 const bool pays = i % every == 0 && i / every < kJournalPayments;
                 const int record = int((std::int64_t(i) * 7919) % kDocuments);
                 const bool payable = record % 2;
                 return {rada,
                         cislo,
                         i % 7 + 1,
                         1,
                         rada + cislo,
                         kStart.addDays(i % 365),
                         agenda == 0   ? u"P"_s
                         : agenda == 1 ? u"B"_s
                                       : u"ID"_s,
                         u"Řádek deníku"_s,
                         payable ? u"V"_s : u"P"_s,
                         i % 10 == 0 ? QVariant() : QVariant(u"K%1"_s.arg(i % 500)),
                         i % 13 == 0 ? 0.0 : 100.0 + i % 1000,
                         u"211000"_s,
                         i % 17 == 0 ? QVariant() : QVariant(u"311000"_s),
                         pays,
                         pays ? QVariant(payable ? u"FP"_s : u"FV"_s) : QVariant(),
                         pays ? QVariant(QString::number(record)) : QVariant()};
             });
        tx.commit();
    }

    void WriteDescription(const QString& group, const QString& file, int type, const char* source, const char* marked)
    {
        QDir(root_dir()).mkpath(group);
        QFile f(QDir(root_dir()).filePath(group + u"/"_s + file));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("bench: description");
        f.write("[Nastaveni]\r\nTyp=" + QByteArray::number(type) + "\r\nZdrojOznacenychZaznamu=" + marked +
                "\r\n[Data]\r\nZdroj=" + source + "\r\n");
    }
    QString root_dir() const { return dir.filePath(u"Sestavy"_s); }
};

// The companies live until main ends them: the report registries they
// unhook are statics of their own, gone when the program's statics go.
std::map<ReportEngine, std::unique_ptr<TDocumentsCompany>>& Companies()
{
    static std::map<ReportEngine, std::unique_ptr<TDocumentsCompany>> companies;
    return companies;
}

TDocumentsCompany& DocumentsCompany(ReportEngine engine)
{
    auto& c = Companies()[engine];
    if (c)
        return *c;
    // One company at a time: the report registries are global.
    Companies().clear();
    auto& fresh = Companies()[engine];
    if (!data::CurrentUser)
        data::CreateDataGlobals();
    fresh = std::make_unique<TDocumentsCompany>();
    TDocumentsCompany& co = *fresh;
    db::DatabaseOptions o = db::Database::defaultOptions();
    o.create = true;
    o.cacheKiB = 262144;
    co.local = std::make_unique<db::Database>(u"PelornDL"_s);
    co.local->setOptions(o);
    co.local->setPath(co.dir.filePath(u"Pelorn-L.db"_s));
    co.local->open();
    tables::MakeTablesLsys(*co.local);
    co.shared = std::make_unique<db::Database>(u"PelornDS"_s);
    co.shared->setOptions(o);
    if (engine == ReportEngine::Postgres) {
        co.schema = u"pelorn_bench_document_reports_%1"_s.arg(QCoreApplication::applicationPid());
        co.shared->setServer(benchServer(), co.schema);
    } else {
        co.shared->setPath(co.dir.filePath(u"Pelorn-S.db"_s));
    }
    co.shared->open();
    tables::MakeTablesL(*co.shared);
    if (!tables::MakeTablesC(*co.shared))
        throw std::runtime_error("bench: document tables");
    co.FillData();
    if (engine == ReportEngine::Postgres)
        bench::analyzeOwnTables(*co.shared);
    co.firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    data::SetCurrentFirma(co.firma.get());
    QString error;
    co.dmL = std::make_unique<ledger::TdmL>();
    co.dmL->OpenData(co.local.get(), co.shared.get(), false, error);
    co.dmL->SetFirmaKind(u"P"_s);
    co.dmC = std::make_unique<documents::TdmC>();
    if (!co.dmC->OpenData(co.local.get(), co.shared.get(), false, error))
        throw std::runtime_error("bench: " + error.toStdString());

    reports::RegisterFrameworkReportTypes();
    reports::documents::RegisterDocumentReportTypes();
    reports::SetReportDatabase(QString(), co.shared.get());
    // The work database joined to the company as the program joins it when
    // a company opens (on a file the instance's work file in the temporary
    // folder, on a server the connection's temporary tables).
    reports::AttachReportWorkDatabase(co.shared.get());
    data::SetReportsIniFileName(co.dir.filePath(u"Reports.Ini"_s));
    reports::SetReportQuestions(&co.answer);
    reports::documents::SetReceivablesToday([] { return kToday; });
    reports::SetReportsRootDir(co.root_dir());
    co.WriteDescription(u"Ucetnictvi/PohledavkyZavazky"_s, u"00100OS@Stav ke dni.txt"_s,
                        reports::documents::kPZToDateByDirectionType, "PZ", "taPZ");
    co.WriteDescription(u"Ucetnictvi/PohledavkyZavazky"_s, u"00200OS@Členění podle splatnosti.txt"_s,
                        reports::documents::kPZAgingType, "PZ", "taPZ");
    co.WriteDescription(u"Ucetnictvi/Denik"_s, u"00100OS@Kontrola deníku.txt"_s, reports::documents::kJournalCheckType,
                        "Kontrola", "taDenik");
    co.WriteDescription(u"Ucetnictvi/DPH"_s, u"00100OS@Duplicitní doklady.txt"_s,
                        reports::documents::kVatDuplicatesByAmountsType, "DPH", "");
    co.root = std::make_unique<reports::TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
    reports::TReportGroup* ucetnictvi = co.root->AddSubgroup(u"Ucetnictvi"_s, u"Účetnictví"_s, QString());
    ucetnictvi->AddSubgroup(u"PohledavkyZavazky"_s, u"Pohledávky a závazky"_s, QString());
    ucetnictvi->AddSubgroup(u"Denik"_s, u"Deník"_s, QString());
    ucetnictvi->AddSubgroup(u"DPH"_s, u"DPH"_s, QString());
    co.root->Reload(reports::TReportCompany::Of(u'P'));
    return co;
}

TDocumentsCompany* CompanyOrSkip(benchmark::State& state, ReportEngine engine)
{
    if (engine == ReportEngine::Postgres && benchServer().isEmpty()) {
        state.SkipWithError("PELORN_TEST_PG is not set");
        return nullptr;
    }
    try {
        return &DocumentsCompany(engine);
    } catch (const db::EngineError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    return nullptr;
}

// Wall and processor time of this process (on a loaded machine the
// processor time of the file engine is the steadier measure).
double ProcessCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct TTimer {
    QElapsedTimer Wall;
    double Cpu0 = 0;
    void start()
    {
        Wall.start();
        Cpu0 = ProcessCpu();
    }
    void restart() { start(); }
    double Cpu() const { return ProcessCpu() - Cpu0; }
};

double Seconds(const TTimer& t) { return double(t.Wall.nsecsElapsed()) / 1e9; }

// One preparation of the report of the file in the group, as the reports
// manager asks it (all records, no period); the rows of its main dataset
// read to the end and counted.
int PrepareReport(benchmark::State& state, TDocumentsCompany& c, const QString& group, const QString& file)
{
    reports::TReportGroup* g = c.root->FindGroup(group);
    reports::TReportRec* report = g ? g->FindReport(file) : nullptr;
    if (!report) {
        state.SkipWithError("no report");
        return 0;
    }
    report->BeginPrepare();
    reports::TPrepareRequest rq;
    int rows = 0;
    if (!report->Prepare(rq))
        state.SkipWithError("the report was not prepared");
    else if (dataset::TDataSet* ds = report->Run().MainDataSet)
        rows = ds->RecordCount();
    report->EndPrepare();
    return rows;
}

// The rows of a statement read to the end.
int ReadAll(db::Database& db, const db::SqlBuilder& q)
{
    db::Statement st = db.prepare(q);
    int rows = 0;
    while (st.next())
        ++rows;
    return rows;
}

// Every column of the receivables and payables with those of their
// partners (a name both hold taken once, the partner's as "Adr..."), in the
// order of 2709's rows.
db::SqlBuilder ListedDocuments(db::Database& db)
{
    QStringList columns, taken;
    for (const db::FieldDef& f : reports::documents::DocumentsTableDef(tables::TablesC(), u"CPZ"_s).fields) {
        columns << u"tP."_s + Name(f.name);
        taken << f.name;
    }
    for (const db::FieldDef& f : reports::documents::DocumentsTableDef(tables::TablesL(), u"LADRESY"_s).fields)
        columns << u"tA."_s + Name(f.name) +
                       (taken.contains(f.name, Qt::CaseInsensitive) ? u" as "_s + Name(u"Adr"_s + f.name) : QString());
    db::SqlBuilder q(u"select "_s + columns.join(u", "_s) + u" from "_s);
    q.ident(db.requireTable(u"CPZ.DB"_s)).raw(u" tP left outer join "_s).ident(db.requireTable(u"LADRESY.DB"_s));
    q.raw(u" tA on (tP.\"Firma\" = tA.\"Firma\") order by tP.\"SmerPlatby\", tP.\"DatumSpl\", tP.\"DokladS\""_s);
    return q;
}

// The rows of a query read to the end through the reader the reports read
// their rows with.
int ReadListed(db::Database& db, const db::SqlBuilder& q)
{
    dataset::TQuery query(&db);
    reports::SetReportQueryStatement(query, q);
    query.Open();
    return query.RecordCount();
}

void ReportCpu(benchmark::State& state, double ours, double floor)
{
    state.counters["ours_cpu_s"] = ours;
    state.counters["floor_cpu_s"] = floor;
    state.counters["ratio_cpu"] = floor > 0 ? ours / floor : 0;
}

void Report(benchmark::State& state, double ours, double floor, int rows)
{
    state.counters["ours_s"] = ours;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    state.counters["rows"] = rows;
}

// 2709 against one GROUP BY of the payments of every source up to the
// date per paid document (the journal's lines marked as payments only).
void BM_PZToDate(benchmark::State& state, ReportEngine engine)
{
    TDocumentsCompany* c = CompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    double ours = 0, floor = 0, read = 0, oursCpu = 0, floorCpu = 0, readCpu = 0;
    int rows = 0, listed = 0;
    for (auto _ : state) {
        TTimer t;
        t.start();
        rows = PrepareReport(state, *c, u"PohledavkyZavazky"_s, u"00100OS@Stav ke dni.txt"_s);
        ours = Seconds(t);
        oursCpu = t.Cpu();
        t.restart();
        db::SqlBuilder q(u"select r, c, sum(v) from ("_s);
        bool first = true;
        for (const auto& [table, amount] : {std::pair{"CPOKL.DB", "CastkaVlastni"},
                                            {"CPOKLSD.DB", "CastkaVlastni"},
                                            {"CBANKAP.DB", "CastkaVlastni"},
                                            {"CINTDOKL.DB", "CastkaVlastni"},
                                            {"CINTDOKLSD.DB", "CastkaVlastni"},
                                            {"CDENIK.DB", "Celkem"}}) {
            if (!first)
                q.raw(u" union all "_s);
            first = false;
            q.raw(u"select \"DoklSRada\" r, \"DoklSCislo\" c, "_s + Name(QString::fromLatin1(amount)) + u" v from "_s);
            q.ident(db.requireTable(QString::fromLatin1(table))).raw(u" where \"KdyUcPripad\" <= "_s);
            q.value(kPaymentsTo);
            if (QLatin1String(table) == "CDENIK.DB"_L1)
                q.raw(u" and \"Uhrada\" = "_s).value(true);
        }
        q.raw(u") p group by r, c"_s);
        benchmark::DoNotOptimize(ReadAll(db, q));
        floor = Seconds(t);
        floorCpu = t.Cpu();
        t.restart();
        listed = ReadListed(db, ListedDocuments(db));
        read = Seconds(t);
        readCpu = t.Cpu();
    }
    Report(state, ours, floor, rows);
    ReportCpu(state, oursCpu, floorCpu);
    // The report lists every document with its partner; the sums alone do
    // not read them. Against the sums and the same documents read through
    // the same reader:
    state.counters["floor_listed_s"] = floor + read;
    state.counters["ratio_listed"] = floor + read > 0 ? ours / (floor + read) : 0;
    state.counters["ratio_listed_cpu"] = floorCpu + readCpu > 0 ? oursCpu / (floorCpu + readCpu) : 0;
    state.counters["listed"] = listed;
}

// 2420 against the journal's record checks over the same lines in the same
// order, the messages only counted.
void BM_JournalCheck(benchmark::State& state, ReportEngine engine)
{
    TDocumentsCompany* c = CompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    double ours = 0, floor = 0, oursCpu = 0, floorCpu = 0;
    int rows = 0, messages = 0;
    for (auto _ : state) {
        TTimer t;
        t.start();
        rows = PrepareReport(state, *c, u"Denik"_s, u"00100OS@Kontrola deníku.txt"_s);
        ours = Seconds(t);
        oursCpu = t.Cpu();
        t.restart();
        db::SqlBuilder records(u"select * from "_s);
        records.ident(db.requireTable(u"CDENIK.DB"_s));
        records.raw(u" order by \"DoklRada\", \"DoklCislo\", \"Klic\", \"Poradi\""_s);
        dataset::TQuery cursor(&db);
        reports::SetReportQueryStatement(cursor, records);
        cursor.Open();
        messages = 0;
        for (cursor.First(); !cursor.Eof(); cursor.Next()) {
            data::TCheckList errors, warnings;
            c->dmC->CheckDenikErrors(errors, cursor, nullptr);
            c->dmC->CheckDenikWarnings(warnings, cursor, nullptr);
            messages += int(errors.Lines.size() + warnings.Lines.size());
        }
        floor = Seconds(t);
        floorCpu = t.Cpu();
    }
    Report(state, ours, floor, rows);
    ReportCpu(state, oursCpu, floorCpu);
    state.counters["messages"] = messages;
    state.counters["lines_per_s"] = ours > 0 ? kLines / ours : 0;
}

// 20101 against one GROUP BY ... HAVING of the amounts in hundredths over
// the union of the same VAT documents.
void BM_VatDuplicates(benchmark::State& state, ReportEngine engine)
{
    TDocumentsCompany* c = CompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    const QStringList amounts = {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s};
    QStringList compared;
    for (const QString& a : amounts)
        compared << reports::SqlHundredths(db, u"coalesce(t."_s + Name(a) + u", 0)"_s);
    double ours = 0, floor = 0, oursCpu = 0, floorCpu = 0;
    int rows = 0;
    for (auto _ : state) {
        TTimer t;
        t.start();
        rows = PrepareReport(state, *c, u"DPH"_s, u"00100OS@Duplicitní doklady.txt"_s);
        ours = Seconds(t);
        oursCpu = t.Cpu();
        t.restart();
        db::SqlBuilder q(u"select "_s + compared.join(u", "_s) + u", count(*) from ("_s);
        bool first = true;
        for (const char* table : {"CPOKL.DB", "CPOKLSD.DB", "CPZ.DB", "CBANKAP.DB", "CINTDOKL.DB"}) {
            if (!first)
                q.raw(u" union all "_s);
            first = false;
            q.raw(u"select "_s).identList(amounts).raw(u" from "_s);
            q.ident(db.requireTable(QString::fromLatin1(table))).raw(u" where \"ZpracovatDPH\" = "_s).value(true);
        }
        q.raw(u") t group by "_s + compared.join(u", "_s) + u" having count(*) > 1"_s);
        benchmark::DoNotOptimize(ReadAll(db, q));
        floor = Seconds(t);
        floorCpu = t.Cpu();
    }
    Report(state, ours, floor, rows);
    ReportCpu(state, oursCpu, floorCpu);
}

// 2730 against a plain SELECT of the same open documents by due date.
void BM_PZAging(benchmark::State& state, ReportEngine engine)
{
    TDocumentsCompany* c = CompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    double ours = 0, floor = 0, read = 0, oursCpu = 0, floorCpu = 0, readCpu = 0;
    int rows = 0;
    db::SqlBuilder q(u"select * from "_s);
    q.ident(db.requireTable(u"CPZ.DB"_s)).raw(u" where \"StavUhrad\" in ('N', 'C') and coalesce(\"Stornovano\", "_s);
    q.value(false).raw(u") = "_s).value(false).raw(u" and coalesce(\"UhrazenoVse\", "_s).value(false);
    q.raw(u") = "_s).value(false).raw(u" order by \"DatumSpl\""_s);
    // Read once before measuring: whichever reads the rows first would
    // otherwise take the memory for them from the system alone.
    benchmark::DoNotOptimize(ReadListed(db, q));
    for (auto _ : state) {
        TTimer t;
        t.start();
        rows = PrepareReport(state, *c, u"PohledavkyZavazky"_s, u"00200OS@Členění podle splatnosti.txt"_s);
        ours = Seconds(t);
        oursCpu = t.Cpu();
        t.restart();
        benchmark::DoNotOptimize(ReadAll(db, q));
        floor = Seconds(t);
        floorCpu = t.Cpu();
        t.restart();
        benchmark::DoNotOptimize(ReadListed(db, q));
        read = Seconds(t);
        readCpu = t.Cpu();
    }
    Report(state, ours, floor, rows);
    ReportCpu(state, oursCpu, floorCpu);
    // The report's rows are read into the reader the reports read them
    // with; the plain SELECT only steps over them. Against the same SELECT
    // read through that reader:
    state.counters["floor_read_s"] = read;
    state.counters["ratio_read"] = read > 0 ? ours / read : 0;
    state.counters["ratio_read_cpu"] = readCpu > 0 ? oursCpu / readCpu : 0;
}

void RegisterDocumentReportBenchmarks()
{
    using TBench = void (*)(benchmark::State&, ReportEngine);
    const auto add = [](const std::string& name, TBench bench, ReportEngine engine) {
        benchmark::RegisterBenchmark(name.c_str(), bench, engine)->Unit(benchmark::kSecond)->Iterations(1);
    };
    const std::pair<ReportEngine, const char*> engines[] = {{ReportEngine::Sqlite, "sqlite"},
                                                            {ReportEngine::Postgres, "postgres"}};
    for (const auto& [engine, name] : engines) {
        const std::string suffix = std::string("/") + name;
        add("BM_PZToDate" + suffix, BM_PZToDate, engine);
        add("BM_JournalCheck" + suffix, BM_JournalCheck, engine);
        add("BM_VatDuplicates" + suffix, BM_VatDuplicates, engine);
        add("BM_PZAging" + suffix, BM_PZAging, engine);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterDocumentReportBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Companies().clear();
    return 0;
}
