// The reports of single-entry books on a generated company of 1,000,000
// money-journal lines, each against a plain-SQL floor on the same database:
// the money journal built as a work table (2401) against one INSERT ...
// SELECT writing the same rows with the spreading as CASE expressions; the
// income and expenses by kind (10001) through the catalogue against a
// plain GROUP BY of the same sums; the statement of assets and liabilities
// (2412) over 100,000 receivables and payables and 1,000,000 payments
// against one GROUP BY of the payments per paid document.
#include "bench/BenchCompany.h"
#include "bench/ledger/BenchJournal.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalReports.h"
#include "reports/data/cashjournal/QRepSingleEntryStatements.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include <time.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;

namespace {

using bench::benchServer;

// An unset variable, a text that is no number, zero and a negative number all give the fallback,
// so a size read from the environment is positive.
int Size(const char* variable, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(variable, &ok);
    return ok && n > 0 ? n : fallback;
}

// Read while the program's globals are set up, so the variables have to be in the environment
// before the start; a smaller number gives a quicker run.
const int kLines = Size("PELORN_BENCH_LINES", 1000000);
const int kDocuments = Size("PELORN_BENCH_PZ", 100000);
const int kPayments = Size("PELORN_BENCH_PAYMENTS", 1000000);
const QDate kStart(2008, 1, 1);
const QDate kEnd(2008, 12, 31);

QString Name(const QString& name) { return db::quoteIdentifier(name); }

// Fills Table by one prepared insert per row of Rows (values from Row).
template <typename RowFn>
void Fill(db::Database& db, const QString& table, const QStringList& fields, int rows, RowFn row)
{
    // The names and the marks are built in the same order; row has to return its values in the
    // order of fields, one for each.
    QStringList names, marks;
    for (const QString& f : fields) {
        names << Name(f);
        marks << u"?"_s;
    }
    db::Statement st = db.prepare(u"insert into %1 (%2) values (%3)"_s.arg(Name(db.requireTable(table)),
                                                                           names.join(u", "_s), marks.join(u", "_s)));
    for (int i = 0; i < rows; ++i) {
        const QVariantList values = row(i);
        for (int k = 0; k < values.size(); ++k)
            st.bind(k + 1, values[k]);
        st.exec();
        st.reset();
    }
}

// A single-entry company of kind J paying VAT: the column register 05 to
// 30, ten kinds, the journal lines in cash and bank spread over the year
// and the columns, every twentieth a credit note; receivables and payables
// paid by cash documents, bank items and internal documents.
struct Company : bench::TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;

    explicit Company(Engine engine)
    {
        OpenLocal(u"PelornLL"_s);
        OpenShared(engine, u"PelornLS"_s, bench::ProcessSchema(u"single_entry"_s));
        tables::MakeTablesL(*shared);
        tables::MakeTablesC(*shared);
        tables::MakeTablesJ(*shared);
        db::Database& db = *shared;
        // One transaction around all the rows: a commit for each insert would make the filling far
        // slower, above all on a file database.
        db::Transaction tx = db.begin();
        db.exec(db::SqlBuilder::update(db.requireTable(u"LFIRMA.DB"_s), {u"DruhPS"_s}, {u"PS"_s}));
        for (int n = 5; n <= 30; ++n) {
            // Column 5 gets X, 18 and 25 get D, 6 to 11 get P and the rest V. PlainCashJournal
            // totals the P and V columns and puts the VAT into 18 and 25, so the numbers have to
            // agree with it.
            const QString typ = n == 5 ? u"X"_s : n == 18 || n == 25 ? u"D"_s : n < 12 ? u"P"_s : u"V"_s;
            db.exec(db::SqlBuilder::insert(db.requireTable(u"LSLOUPCE.DB"_s), {u"Sloupec"_s, u"Nazev"_s, u"Typ"_s},
                                           {QString::number(n).rightJustified(2, u'0'), u"Sloupec %1"_s.arg(n), typ}));
        }
        for (int k = 0; k < 10; ++k)
            db.exec(db::SqlBuilder::insert(db.requireTable(u"LDRUHY.DB"_s), {u"Druh"_s, u"Nazev"_s},
                                           {u"D%1"_s.arg(k), u"Druh %1"_s.arg(k)}));
        for (const auto& [rada, mena] : {std::pair{u"PO"_s, u""_s}, {u"BA"_s, u""_s}, {u"ID"_s, u""_s}})
            db.exec(db::SqlBuilder::insert(db.requireTable(u"LDOKLADY.DB"_s), {u"Rada"_s, u"Mena"_s}, {rada, mena}));
        Fill(db, u"CDENIK.DB"_s,
             {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Agenda"_s,
              u"TypDokladuS"_s, u"Text"_s, u"Druh"_s, u"Sloupec"_s, u"SmerPlatby"_s, u"Celkem"_s, u"DPH"_s},
             kLines, [](int i) -> QVariantList {
                 // All the traits follow from i: 6 gives a bank receipt (it divides by 3 and by 2)
                 // of 7 January in column 15 and of kind D6, with a total of 127 and VAT of 21.
                 const bool bank = i % 3 == 0;
                 const bool receipt = i % 2 == 0;
                 const int column = 9 + i % 22;
                 // Every fourth line has a null VAT instead of a zero, which is why
                 // PlainCashJournal reads the field through coalesce.
                 return {bank ? u"BA"_s : u"PO"_s,
                         QString::number(i),
                         1,
                         1,
                         u"D%1"_s.arg(i),
                         kStart.addDays(i % 365),
                         bank ? u"B"_s : u"P"_s,
                         i % 20 == 0 ? u"D"_s : u""_s,
                         u"Řádek"_s,
                         u"D%1"_s.arg(i % 10),
                         QString::number(column),
                         receipt ? u"P"_s : u"V"_s,
                         121.0 + i % 100,
                         i % 4 == 0 ? QVariant() : QVariant(21.0)};
             });
        Fill(db, u"CPZ.DB"_s,
             {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s,
              u"Mena"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Zalohy"_s, u"ZalohyVlastni"_s, u"UhrazenoDrive"_s,
              u"UhrazenoDriveVlastni"_s, u"UhrazenoVse"_s, u"Stornovano"_s},
             kDocuments, [](int i) -> QVariantList {
                 // Even numbers are receivables (FV), odd ones payables (FP); the payments below
                 // derive the series from the number by the same rule, so both have to change
                 // together.
                 const bool payable = i % 2;
                 const QString rada = payable ? u"FP"_s : u"FV"_s;
                 // The dates run from 2 December 2007 to 30 November 2008, so some documents
                 // precede the year that is reported. Nothing is marked as paid here: the payments
                 // come from the three tables below.
                 return {rada,
                         QString::number(i),
                         rada + QString::number(i),
                         u"F"_s,
                         kStart.addDays(i % 365 - 30),
                         payable ? u"V"_s : u"P"_s,
                         u""_s,
                         10000.0,
                         10000.0,
                         0.0,
                         0.0,
                         0.0,
                         0.0,
                         false,
                         false};
             });
        struct Source {
            QString table, rada;
            bool bank;
        };
        const Source sources[] = {
            {u"CPOKL.DB"_s, u"PO"_s, false}, {u"CBANKAP.DB"_s, u"BA"_s, true}, {u"CINTDOKL.DB"_s, u"ID"_s, false}};
        // The division drops the remainder: 1,000,000 payments become 333,333 in each table,
        // 999,999 in all.
        const int perSource = kPayments / 3;
        for (const Source& s : sources) {
            QStringList fields = {u"DoklRada"_s, u"DoklCislo"_s,     u"KdyUcPripad"_s, u"SmerPlatby"_s,
                                  u"Castka"_s,   u"CastkaVlastni"_s, u"DoklSRada"_s,   u"DoklSCislo"_s};
            // Only the bank items have a Klic; it is appended last here and in the values below,
            // as Fill matches them by position.
            if (s.bank)
                fields << u"Klic"_s;
            Fill(db, s.table, fields, perSource, [&s](int k) -> QVariantList {
                // 7 and 100,000 share no factor, so each 100,000 payments of a table reach every
                // document once: 333,333 give three rounds and a fourth payment for a third of the
                // documents. Over the three tables a document of 10,000 thus gets 9 or 12 payments
                // of 1000 and ends under- or overpaid.
                const int record = (k * 7) % kDocuments;
                const bool payable = record % 2;
                // A hundred bank items share one document number: k = 250 belongs to 2 and is told
                // apart by its Klic 250. The dates reach from 12 December 2007 to 14 January 2009,
                // past both ends of the year.
                QVariantList v = {s.rada,
                                  s.bank ? QString::number(k / 100) : QString::number(k),
                                  kStart.addDays(k % 400 - 20),
                                  payable ? u"V"_s : u"P"_s,
                                  1000.0,
                                  1000.0,
                                  payable ? u"FP"_s : u"FV"_s,
                                  QString::number(record)};
                if (s.bank)
                    v << k;
                return v;
            });
        }
        tx.commit();
        if (engine == Engine::Postgres)
            bench::analyzeOwnTables(db);
        // The reports find the company and their databases through globals, set only when the data
        // is complete. The same connection serves as the report database, under the empty name,
        // and as the work database.
        firma = std::make_unique<data::TBoFirma>(nullptr);
        firma->SetTypOrganizace(u"J"_s);
        firma->SetPlatDPH(true);
        data::SetCurrentFirma(firma.get());
        SetReportDatabase(QString(), shared.get());
        AttachReportWorkDatabase(shared.get());
        cashjournal::RegisterCashJournalReportTypes();
    }

    ~Company()
    {
        // The body runs before firma and the databases of the base class are destroyed, so these
        // globals are not left pointing at dead objects.
        AttachReportWorkDatabase(nullptr);
        ClearReportDatabases();
        data::SetCurrentFirma(nullptr);
    }
};

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// The processor time of the whole process (on a loaded machine the
// processor time of the file engine is the steadier measure).
double ProcessCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void Report(benchmark::State& state, double run, double floor)
{
    state.counters["ours_s"] = run;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = floor > 0 ? run / floor : 0;
}

// The floor of 2401: the same rows written by one INSERT ... SELECT, the
// spreading of each line written as CASE expressions.
void PlainCashJournal(db::Database& company, db::Database& work)
{
    const QString table = NewWorkTableName(u"PlainPenDen"_s);
    std::vector<db::FieldDef> columns = {{u"KdyUcPripad"_s, db::FieldType::Date, 1},
                                         {u"Doklad"_s, db::FieldType::String, 12}};
    for (const QString& c : cashjournal::CashJournalAmountColumns())
        columns.push_back({c, db::FieldType::Money, 1});
    CreateWorkTable(work, table, columns);
    // A null VAT would turn the net amount into null as well, and with it the cells that hold it.
    const QString vat = u"coalesce(t.\"DPH\", 0)"_s;
    const QString credit = u"t.\"TypDokladuS\" = 'D'"_s;
    const QString net = u"(case when %1 then -(t.\"Celkem\" + %2) else t.\"Celkem\" - %2 end)"_s.arg(credit, vat);
    const QString p = u"t.\"SmerPlatby\" = 'P'"_s, v = u"t.\"SmerPlatby\" = 'V'"_s;
    // PostgreSQL does not compare a text with an integer, so the column code is cast before it
    // meets the number n.
    const QString number = u"cast(t.\"Sloupec\" as integer)"_s;
    // The insert pairs names and items by position: date and document, six totals, then columns 9
    // to 30 make 30 items, so CashJournalAmountColumns has to give 28 names in this order.
    QStringList items = {
        u"t.\"KdyUcPripad\""_s,
        u"t.\"Doklad\""_s,
        u"case when %1 and t.\"Agenda\" = 'P' then t.\"Celkem\" else 0 end"_s.arg(p),
        u"case when %1 and t.\"Agenda\" = 'P' then t.\"Celkem\" else 0 end"_s.arg(v),
        u"case when %1 and t.\"Agenda\" = 'B' then t.\"Celkem\" else 0 end"_s.arg(p),
        u"case when %1 and t.\"Agenda\" = 'B' then t.\"Celkem\" else 0 end"_s.arg(v),
        u"case when s.\"Typ\" = 'P' then %1 else 0 end"_s.arg(net),
        u"case when s.\"Typ\" = 'V' then %1 else 0 end"_s.arg(net),
    };
    for (int n = 9; n <= 30; ++n) {
        QString item = u"case when %1 = %2 then %3 else 0 end"_s.arg(number).arg(n).arg(net);
        // Column 18 also collects the VAT of receipts and of credit notes among the payments, 25
        // the reverse. A receipt of 121 with VAT of 21 in column 15 puts 100 there and 21 into 18.
        if (n == 18)
            item += u" + case when (%1 and not %2) or (%3 and %2) then %4 else 0 end"_s.arg(p, credit, v, vat);
        if (n == 25)
            item += u" + case when (%1 and not %2) or (%3 and %2) then %4 else 0 end"_s.arg(v, credit, p, vat);
        items << item;
    }
    QStringList names = {Name(u"KdyUcPripad"_s), Name(u"Doklad"_s)};
    for (const QString& c : cashjournal::CashJournalAmountColumns())
        names << Name(c);
    const QString target = db::quoteIdentifier(ReportWorkSchema()) + u"."_s + Name(table);
    // The left join keeps lines whose column is not in the register; their P and V totals become
    // 0. The target carries the work schema unless both databases are the same connection object.
    company.exec(u"insert into %1 (%2) select %3 from %4 t left join %5 s on s.\"Sloupec\" = t.\"Sloupec\""_s.arg(
        &company == &work ? Name(table) : target, names.join(u", "_s), items.join(u", "_s),
        Name(company.requireTable(u"CDENIK.DB"_s)), Name(company.requireTable(u"LSLOUPCE.DB"_s))));
    work.dropTable(table);
}

void CashJournal(benchmark::State& state, Engine engine)
{
    // Left before the company is built, since without a server there is nothing to open.
    if (engine == Engine::Postgres && benchServer().isEmpty()) {
        state.SkipWithError("PELORN_TEST_PG is not set");
        return;
    }
    Company company(engine);
    db::Database& work = ReportWorkDatabase();
    // Overwritten by each iteration, so the counters show the last one; the benchmarks are
    // registered with a single iteration.
    double run = 0, floor = 0;
    for (auto _ : state) {
        TDirectStepRunner runner;
        QElapsedTimer t;
        t.start();
        const cashjournal::TCashJournalBuild build =
            cashjournal::BuildCashJournalTable(*company.shared, work, runner, true);
        run = Seconds(t);
        work.dropTable(build.Table);
        t.restart();
        PlainCashJournal(*company.shared, work);
        floor = Seconds(t);
    }
    Report(state, run, floor);
}

// 10001 through the catalogue: the description file in a group of a
// temporary reports root, prepared for the year.
void KindOverview(benchmark::State& state, Engine engine)
{
    if (engine == Engine::Postgres && benchServer().isEmpty()) {
        state.SkipWithError("PELORN_TEST_PG is not set");
        return;
    }
    Company company(engine);
    QTemporaryDir reports;
    QDir(reports.path()).mkpath(u"Druhy"_s);
    QFile f(QDir(reports.path()).filePath(u"Druhy/100010OS@JCH@Příjmy a výdaje podle druhů.txt"_s));
    f.open(QIODevice::WriteOnly);
    f.write("[Nastaveni]\r\nTyp=10001\r\n[Data]\r\nZdroj=DruhyPrehlPVDVydaje\r\n[Obdobi]\r\nKdyUcPripad=OdDo\r\n");
    f.close();
    SetReportsRootDir(reports.path());
    TReportGroup root(QString(), QString(), QString(), nullptr, false, false);
    TReportGroup* group = root.AddSubgroup(u"Druhy"_s, u"Druhy"_s, QString());
    root.Reload(TReportCompany::Of(u'J'));
    TReportRec* report = group->FindReport(u"100010OS@JCH@Příjmy a výdaje podle druhů.txt"_s);
    TPrepareRequest rq;
    rq.DateFrom = kStart;
    rq.DateTo = kEnd;
    // Both ends count, so the report is asked for the same dates that the plain query binds below.
    rq.FromActive = rq.ToActive = true;
    double run = 0, floor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        report->BeginPrepare();
        if (!report->Prepare(rq))
            state.SkipWithError("the report did not prepare");
        // Taken before EndPrepare, so the time covers BeginPrepare and Prepare. After a failure
        // the iteration still goes on, so EndPrepare is called in that case too.
        run = Seconds(t);
        report->EndPrepare();
        t.restart();
        db::Database& db = *company.shared;
        // The same sums in one statement: both directions, transit columns
        // and opening balances left out.
        db::Statement st = db.prepare(
            u"select t2.\"Druh\", t1.\"Nazev\", t2.\"SmerPlatby\", sum(t2.\"Celkem\") from %1 t2 left join %2 t1 on "
            "t1.\"Druh\" = t2.\"Druh\" left join %3 tS on tS.\"Sloupec\" = t2.\"Sloupec\" where t2.\"KdyUcPripad\" "
            "between ? and ? and coalesce(tS.\"Typ\", '') <> 'X' and coalesce(t2.\"Druh\", '') <> 'PS' and "
            "t2.\"SmerPlatby\" in ('P', 'V') group by t2.\"Druh\", t1.\"Nazev\", t2.\"SmerPlatby\" order by 1, 2, 3"_s
                .arg(Name(db.requireTable(u"CDENIK.DB"_s)), Name(db.requireTable(u"LDRUHY.DB"_s)),
                     Name(db.requireTable(u"LSLOUPCE.DB"_s))));
        st.bind(1, kStart);
        st.bind(2, kEnd);
        // SQLite computes rows as they are fetched, so the statement is read to its end. The
        // generated lines give 10 rows, not 20: i % 10 and i % 2 have the same parity, so each
        // kind has one direction.
        int rows = 0;
        while (st.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
        floor = Seconds(t);
    }
    // Reset while the temporary folder still exists, so the setting does not outlive the folder it
    // names.
    SetReportsRootDir(QString());
    Report(state, run, floor);
}

// 2412 against one GROUP BY of the payments per paid document.
void AssetsLiabilities(benchmark::State& state, Engine engine)
{
    if (engine == Engine::Postgres && benchServer().isEmpty()) {
        state.SkipWithError("PELORN_TEST_PG is not set");
        return;
    }
    Company company(engine);
    double run = 0, floor = 0, runCpu = 0, floorCpu = 0;
    for (auto _ : state) {
        TDirectStepRunner runner;
        QElapsedTimer t;
        t.start();
        double cpu = ProcessCpu();
        benchmark::DoNotOptimize(
            cashjournal::ComputeAssetsAndLiabilities(*company.shared, ReportWorkDatabase(), runner, kStart, kEnd));
        run = Seconds(t);
        runCpu = ProcessCpu() - cpu;
        t.restart();
        cpu = ProcessCpu();
        db::Database& db = *company.shared;
        QStringList parts;
        for (const char* table : {"CPOKL.DB", "CBANKAP.DB", "CINTDOKL.DB"})
            parts << u"select \"DoklSRada\" r, \"DoklSCislo\" c, \"CastkaVlastni\" v from %1 where \"KdyUcPripad\" "
                     "<= ?"_s.arg(Name(db.requireTable(QString::fromLatin1(table))));
        // Payments of one document are often equal rows, so it has to be union all: a plain union
        // would merge three payments of 1000 and sum them to 1000.
        db::Statement st =
            db.prepare(u"select r, c, sum(v) from (%1) p group by r, c"_s.arg(parts.join(u" union all "_s)));
        // Each of the three parts has its own mark for the same closing date; payments of January
        // 2009 stay out.
        for (int i = 1; i <= 3; ++i)
            st.bind(i, kEnd);
        int rows = 0;
        while (st.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
        floor = Seconds(t);
        floorCpu = ProcessCpu() - cpu;
    }
    Report(state, run, floor);
    // SQLite works inside this process, PostgreSQL in its server, so for PostgreSQL the CPU
    // counters cover only the client's part.
    state.counters["ours_cpu_s"] = runCpu;
    state.counters["floor_cpu_s"] = floorCpu;
    state.counters["ratio_cpu"] = floorCpu > 0 ? runCpu / floorCpu : 0;
}

// BENCHMARK takes a function of the state alone and names the result after it, so each engine gets
// its own.
void CashJournalSqlite(benchmark::State& state) { CashJournal(state, Engine::Sqlite); }
void CashJournalPostgres(benchmark::State& state) { CashJournal(state, Engine::Postgres); }
void KindOverviewSqlite(benchmark::State& state) { KindOverview(state, Engine::Sqlite); }
void KindOverviewPostgres(benchmark::State& state) { KindOverview(state, Engine::Postgres); }
void AssetsLiabilitiesSqlite(benchmark::State& state) { AssetsLiabilities(state, Engine::Sqlite); }
void AssetsLiabilitiesPostgres(benchmark::State& state) { AssetsLiabilities(state, Engine::Postgres); }

}  // namespace

// Without a fixed count the library may call the function again with growing counts, and every
// call that is not skipped builds the whole company anew.
BENCHMARK(CashJournalSqlite)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(CashJournalPostgres)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(KindOverviewSqlite)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(KindOverviewPostgres)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(AssetsLiabilitiesSqlite)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(AssetsLiabilitiesPostgres)->Iterations(1)->Unit(benchmark::kSecond);

// The benchmarks register themselves.
int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, [] {});
}
