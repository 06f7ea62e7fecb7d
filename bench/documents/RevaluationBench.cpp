// The revaluation of open foreign-currency receivables and payables at a
// balance-sheet date, without making its internal documents: the candidate
// records read with the sums of their payments from the five payment sources
// and every candidate computed, against one plain SQL query summing the payments per paid
// document up to the date on the same file. 100,000 records, a tenth of them
// in euros, and 300,000 payments.
#include "documents/data/QCSettlements.h"

#include "bench/BenchCompany.h"
#include "bench/ledger/BenchJournal.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;

namespace {

using bench::benchServer;

// The seeding arithmetic depends on these two counts. The payments go round the records evenly, so
// 300,000 over 100,000 gives each record exactly three, and the payment count must stay divisible
// by the five sources or the integer division drops the rest.
constexpr int kRecords = 100000;
constexpr int kPayments = 300000;
// These dates bound both the revaluation and the plain query. Seeded days run from kStart to
// kStart + 359, which in the leap year 2008 is 25 December, so only payments deliberately put
// after kDate fall outside.
const QDate kStart(2008, 1, 1);
const QDate kDate(2008, 12, 31);

// Quotes a table or column name for use in SQL text; values go through bound parameters or
// literals instead.
QString Name(const QString& name) { return db::quoteIdentifier(name); }

// The company: the records in series FV (receivables) and FP (payables),
// every tenth in euros at 26.000; the payments spread evenly over the cash
// documents, the bank items, the internal documents and the items of cash
// and internal summary documents, a few of them after the date; the rate of
// the date 25.500.
struct Company : bench::TBenchCompany {
    explicit Company(Engine engine)
    {
        // The shared database has to be open before the tables are made in it, because everything
        // below works through the shared pointer.
        OpenLocal(u"PelornLL"_s);
        OpenShared(engine, u"PelornLS"_s, bench::ProcessSchema(u"revaluation"_s));
        tables::MakeTablesL(*shared);
        tables::MakeTablesC(*shared);
        db::Database& db = *shared;
        // One transaction covers all the seeding, so the several hundred thousand inserts are not
        // committed one by one.
        db::Transaction tx = db.begin();
        // One row for each document series used below. The bank series BE is kept in EUR, matching
        // the foreign currency bound to the bank items.
        for (const auto& [rada, agenda, mena] :
             {std::tuple{u"FV"_s, u"PZ"_s, u"CZK"_s}, std::tuple{u"FP"_s, u"PZ"_s, u"CZK"_s},
              std::tuple{u"PK"_s, u"P"_s, u"CZK"_s}, std::tuple{u"BE"_s, u"B"_s, u"EUR"_s},
              std::tuple{u"ID"_s, u"ID"_s, u"CZK"_s}})
            db.exec(db::SqlBuilder::insert(db.requireTable(u"LDOKLADY.DB"_s), {u"Rada"_s, u"Agenda"_s, u"Mena"_s},
                                           {rada, agenda, mena}));
        // The rate differs from the 26.0 at which the euro records are booked, so there is a
        // difference to compute: 1,000 euros booked as 26,000 come to 25,500 at this rate.
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LMENYKURZY.DB"_s), {u"Mena"_s, u"Datum"_s, u"Kurz"_s},
                                       {u"EUR"_s, kDate, 25.5}));
        {
            // Fifteen columns but ten parameters: the agenda, the document type, both paid amounts
            // (0) and the rate's quantity (1) are literals. Inserting a column or turning a
            // literal into a parameter shifts the bind numbers in the loop. The second arg call
            // fills the placeholders %12 to %16 left by the first.
            db::Statement st = db.prepare(
                u"insert into %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16) values (?, ?, "
                "?, 'PZ', ?, 'F', ?, ?, 0, 0, ?, ?, 1, ?, ?)"_s
                    .arg(Name(db.requireTable(u"CPZ.DB"_s)), Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s),
                         Name(u"DokladS"_s), Name(u"Agenda"_s), Name(u"SmerPlatby"_s), Name(u"TypDokladu"_s),
                         Name(u"Celkem"_s), Name(u"CelkemVlastni"_s), Name(u"Uhrazeno"_s), Name(u"UhrazVlastni"_s))
                    .arg(Name(u"Mena"_s), Name(u"Kurz"_s), Name(u"KurzMn"_s), Name(u"KdyUcPripad"_s),
                         Name(u"UcetMD"_s)));
            for (int i = 0; i < kRecords; ++i) {
                // Odd numbers are payables and even ones receivables. Multiples of ten are even,
                // so the 10,000 euro records all fall in series FV.
                const bool payable = i % 2;
                const bool euro = i % 10 == 0;
                const QString rada = payable ? u"FP"_s : u"FV"_s;
                st.bind(1, rada);
                st.bind(2, QString::number(i));
                st.bind(3, rada + QString::number(i));
                st.bind(4, payable ? u"V"_s : u"P"_s);
                // Celkem is in the record's own currency and the next value in crowns. Both kinds
                // are worth the same 26,000: 1,000 euros at 26.0, or 26,000 crowns at 1.0.
                st.bind(5, euro ? 1000.0 : 26000.0);
                st.bind(6, 26000.0);
                st.bind(7, euro ? u"EUR"_s : u"CZK"_s);
                st.bind(8, euro ? 26.0 : 1.0);
                st.bind(9, kStart.addDays(i % 360));
                st.bind(10, payable ? u"321000"_s : u"311000"_s);
                st.exec();
                st.reset();
            }
        }
        // The payments: one source after the other, each a fifth.
        const QString cashH = Name(db.requireTable(u"CPOKL.DB"_s));
        const QString intH = Name(db.requireTable(u"CINTDOKL.DB"_s));
        struct Source {
            QString table, rada;
            bool item;  // an item of a header of the same number
        };
        const Source sources[] = {{u"CPOKL.DB"_s, u"PK"_s, false},
                                  {u"CBANKAP.DB"_s, u"BE"_s, true},
                                  {u"CINTDOKL.DB"_s, u"ID"_s, false},
                                  {u"CPOKLSD.DB"_s, u"PK"_s, true},
                                  {u"CINTDOKLSD.DB"_s, u"ID"_s, true}};
        // 60,000 payments for each source. The serial number runs on across the sources while k
        // starts again, so record 0 is paid by serials 0, 100,000 and 200,000: a cash document, a
        // bank item and an item of a cash summary document.
        const int perSource = kPayments / 5;
        int serial = 0;
        for (const Source& s : sources) {
            const bool bank = s.table == u"CBANKAP.DB"_s;
            // The order of this list, with the optional fields appended after it, is the order of
            // the binds in the loop below. A field added here needs its bind at the same place
            // there.
            QStringList fields{u"DoklRada"_s,   u"DoklCislo"_s,     u"DoklSRada"_s, u"DoklSCislo"_s,
                               u"SmerPlatby"_s, u"CastkaVlastni"_s, u"Castka"_s,    u"KdyUcPripad"_s};
            if (s.item)
                fields << u"Klic"_s;
            if (bank)
                fields << u"CastkaCizi"_s << u"MenaCizi"_s;
            if (s.table == u"CINTDOKL.DB"_s)
                fields << u"Mena"_s;
            // Names and question marks grow from the same list, so their counts agree whichever
            // optional fields the source has.
            QStringList names, marks;
            for (const QString& f : fields) {
                names << Name(f);
                marks << u"?"_s;
            }
            db::Statement st = db.prepare(u"insert into %1 (%2) values (%3)"_s.arg(
                Name(db.requireTable(s.table)), names.join(u", "_s), marks.join(u", "_s)));
            for (int k = 0; k < perSource; ++k, ++serial) {
                const int record = serial % kRecords;
                // The same parity rule as for the records, so the series and number bound here
                // name an existing record: 7 gives FP 7, and 10 gives FV 10.
                const bool payable = record % 2;
                // Four consecutive items share one document number, so 60,000 items spread over
                // the numbers 0 to 14,999. A source without items gets a new number for each row,
                // and the key k below tells items of one document apart.
                const QString number = QString::number(s.item ? k / 4 : k);
                int b = 0;
                st.bind(++b, s.rada);
                st.bind(++b, number);
                st.bind(++b, payable ? u"FP"_s : u"FV"_s);
                st.bind(++b, QString::number(record));
                st.bind(++b, payable ? u"V"_s : u"P"_s);
                // Three payments of 2,600 make 7,800 of the 26,000 owed, so no record is paid in
                // full.
                st.bind(++b, 2600.0);
                st.bind(++b, 2600.0);
                // One payment in twenty comes after the date.
                st.bind(++b, k % 20 == 0 ? kDate.addDays(5) : kStart.addDays(k % 360));
                if (s.item)
                    st.bind(++b, k);
                if (bank) {
                    // 100 euros at 26.0 equal the 2,600 crowns bound above, so the two amounts of
                    // a bank item agree.
                    st.bind(++b, 100.0);
                    st.bind(++b, u"EUR"_s);
                }
                if (s.table == u"CINTDOKL.DB"_s)
                    st.bind(++b, u"CZK"_s);
                st.exec();
                st.reset();
            }
        }
        // The headers of the items of summary documents.
        db.exec(
            u"insert into %1 (%2, %3) select distinct %2, %3 from %4 where not exists (select 1 from %1 h where "
            "h.%2 = %4.%2 and h.%3 = %4.%3)"_s.arg(cashH, Name(u"DoklRada"_s), Name(u"DoklCislo"_s),
                                                   Name(db.requireTable(u"CPOKLSD.DB"_s))));
        // The condition keeps a number from getting a second header when an internal document
        // inserted above already has it; both sources use series ID and count from 0.
        db.exec(
            u"insert into %1 (%2, %3) select distinct %2, %3 from %4 where not exists (select 1 from %1 h where "
            "h.%2 = %4.%2 and h.%3 = %4.%3)"_s.arg(intH, Name(u"DoklRada"_s), Name(u"DoklCislo"_s),
                                                   Name(db.requireTable(u"CINTDOKLSD.DB"_s))));
        tx.commit();
        // Runs after the commit, when the seeded rows are in place, and for Postgres alone.
        if (engine == Engine::Postgres)
            bench::analyzeOwnTables(db);
    }

    ~Company() {}
};

// The revaluation asks nothing while it only computes.
class TNoQuestions : public documents::TSettlementUi {
public:
    // Choices are declined by returning false and reference arguments stay as the caller set them,
    // so no call here can stop the run to wait for an answer.
    bool SelectSeries(const QString&, const QString&, QString&) override { return false; }
    void AskDate(const QString&, const QString&, QDate&) override {}
    bool AskDatePair(const QString&, const QString&, const QString&, QDate&, QDate&) override { return false; }
    void AskInt(const QString&, const QString&, int&) override {}
    bool SelectRecord(const QString&, const documents::TSettlementQuery&, QVariantList&) override { return false; }
    void ShowProtocol(const QString&, const QString&) override {}
    void SetCaption(const QString&) override {}
    void ShowStatus(const QString&) override {}
};

// The ledger and the documents modules open on the company.
struct Modules {
    // Members are destroyed in reverse order, so the company object outlives both modules. The
    // modules get raw pointers to the databases of Company, which therefore has to outlive this
    // struct.
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<documents::TdmC> dmC;

    explicit Modules(Company& c)
    {
        firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        data::SetCurrentFirma(firma.get());
        // Access and the right to change company settings are granted before either module opens,
        // both for all companies and for this one.
        data::CurrentUser->SetFirmaAccess(firma->ID(), true);
        for (int firmaId : {data::FirmaAll, firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
        QString error;
        dmL = std::make_unique<ledger::TdmL>();
        dmL->OpenData(c.local.get(), c.shared.get(), false, error);
        dmL->SetFirmaKind(u"P"_s);
        c.shared->exec(db::SqlBuilder::update(c.shared->requireTable(u"LFIRMA.DB"_s), {u"Mena"_s, u"PouzitCiziMeny"_s},
                                              {u"CZK"_s, true}));
        // The currency settings were written by SQL straight to the table, so the ledger's own
        // view of it is refreshed before the documents module opens.
        dmL->taFirma.Refresh();
        dmC = std::make_unique<documents::TdmC>();
        dmC->OpenData(c.local.get(), c.shared.get(), false, error);
    }

    ~Modules()
    {
        // The documents module goes before the ledger opened ahead of it, and the current company
        // is cleared last, while the object it points to still exists.
        dmC.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }
};

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// The floor: the payments of every paid document up to the date summed by
// one query over the five sources.
int PlainSums(db::Database& db)
{
    const auto name = [&](const QString& t) { return Name(db.requireTable(t)); };
    // The dates are the only parameters, two in each part; the short aliases give all five sources
    // the same column names for the outer grouping.
    const QString part = u"select %1 r, %2 c, %3 v from %4 where %5 between ? and ?"_s;
    QStringList parts;
    for (const char* table : {"CPOKL.DB", "CBANKAP.DB", "CINTDOKL.DB", "CPOKLSD.DB", "CINTDOKLSD.DB"})
        parts << part.arg(Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s), Name(u"CastkaVlastni"_s),
                          name(QString::fromLatin1(table)), Name(u"KdyUcPripad"_s));
    // It must be union all: a plain union would merge equal payments of one document, turning
    // three of 2,600 into a sum of 2,600 instead of 7,800.
    db::Statement st = db.prepare(u"select r, c, sum(v) from (%1) p group by r, c"_s.arg(parts.join(u" union all "_s)));
    // Part i takes parameters 2i + 1 and 2i + 2, so the last part, i = 4, takes 9 and 10.
    for (int i = 0; i < 5; ++i) {
        st.bind(2 * i + 1, kStart);
        st.bind(2 * i + 2, kDate);
    }
    int rows = 0;
    // Reading to the end makes the database deliver every group. A late payment falls on every
    // twentieth k, and 60,000 and 100,000 are multiples of 20, so all three payments of records 0,
    // 20, 40 and so on are late; the seeded data gives 95,000 rows.
    while (st.next())
        ++rows;
    return rows;
}

void Revaluation(benchmark::State& state, Engine engine)
{
    if (engine == Engine::Postgres && benchServer().isEmpty()) {
        state.SkipWithError("PELORN_TEST_PG is not set");
        return;
    }
    // Seeding and opening the modules happen before the loop and stay out of the measured time.
    // The declaration order also makes the modules close before the databases.
    Company company(engine);
    Modules modules(company);
    TNoQuestions ui;
    double run = 0, floor = 0;
    size_t found = 0;
    // The time the library reports for an iteration covers both the revaluation and the plain
    // query. The separate timers tell them apart, and the counters keep the values of the last
    // iteration only.
    for (auto _ : state) {
        documents::TPZSettlements settlements(*modules.dmC, ui);
        QElapsedTimer t;
        t.start();
        found = settlements.ComputeRevaluations(kStart, kDate).size();
        run = Seconds(t);
        t.restart();
        benchmark::DoNotOptimize(PlainSums(*company.shared));
        floor = Seconds(t);
    }
    state.counters["revaluation_s"] = run;
    state.counters["floor_s"] = floor;
    // A ratio of 1.5 means the revaluation took half as long again as the plain query; a floor of
    // zero gives 0 instead of a division by zero.
    state.counters["ratio"] = floor > 0 ? run / floor : 0;
    state.counters["revalued"] = double(found);
}

void RevaluationSqlite(benchmark::State& state) { Revaluation(state, Engine::Sqlite); }
void RevaluationPostgres(benchmark::State& state) { Revaluation(state, Engine::Postgres); }

}  // namespace

// The count is fixed at three, so the library does not choose its own number of iterations.
BENCHMARK(RevaluationSqlite)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(RevaluationPostgres)->Iterations(3)->Unit(benchmark::kSecond);

// The benchmarks register themselves.
int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, [] {});
}
