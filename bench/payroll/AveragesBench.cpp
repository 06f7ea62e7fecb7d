// The averages of 10,000 employees (PELORN_BENCH_EMPLOYEES asks for another
// number) from the twelve wages of 2007 of each (120,000 wages) and a year
// of wage archive rows of 2006 (120,000 rows):
//  - the average earnings of the fourth quarter of 2007 computed into the
//    work table (ComputePrumVydelekTable), against the plain grouped sums of
//    the period's wages read to the end;
//  - the sickness averages of 1.7.2006-30.6.2007 (six archive months, six
//    wage months; ComputePrumNemTable), against the two plain grouped
//    queries they rest on, read to the end.
#include "bench/payroll/PayrollBenchSupport.h"
#include "payroll/data/QMAverages.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepRun.h"

#include <QDate>

using namespace pelorn;
using namespace pelorn::bench::payroll;
using namespace Qt::Literals::StringLiterals;

namespace {

// Read once at program start. An unset, non-numeric, zero or negative value falls back to 10,000,
// since the conversion gives 0 when it can't read a number.
const int kEmployees = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_EMPLOYEES");
    return n > 0 ? n : 10000;
}();

// The company with its employees, wages, archive and planning calendar, and
// the instance's work database joined to it.
struct TAveragesCompany {
    // Declared before the work database because on Postgres that one is built on this company's
    // shared connection and must go first.
    std::unique_ptr<Company> c;
    std::unique_ptr<db::WorkDatabase> work;

    // The report registry holds a plain pointer to the work database, so it is cleared before that
    // database goes. It also runs for a half-made object, where resetting an empty pointer does
    // nothing.
    ~TAveragesCompany()
    {
        reports::ClearReportDatabases();
        work.reset();
    }
};

// Runs once for each company and only inserts, so it counts on the tables having no rows with the
// same keys. One transaction holds all the rows.
void Fill(Company& c)
{
    db::Database& db = *c.shared;
    db::Transaction tx = db.begin();
    db::Statement employees = InsertStatement(
        db, u"MZAMEST.DB"_s,
        {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"PrumVydelek"_s, u"PrumerNemoc"_s, u"DatumNastupu"_s});
    db::Statement wages =
        InsertStatement(db, u"MMZDY.DB"_s,
                        {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"HrubaMzda"_s, u"MMzPr"_s,
                         u"Nahrady"_s, u"OdpracovaneH"_s, u"ZdanitPrijem"_s, u"OmluvAbsence"_s});
    db::Statement archive = InsertStatement(db, u"MARMZ.DB"_s,
                                            {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"HrubaMzda"_s,
                                             u"ZdanitPrijem"_s, u"OmluvAbsence"_s});
    db::Statement calendar = InsertStatement(db, u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s});
    // Both years are needed, 24 rows in all: the sickness period takes half of 2006 and half of
    // 2007.
    for (int rok = 2006; rok <= 2007; ++rok)
        for (int mesic = 1; mesic <= 12; ++mesic)
            Exec(calendar, {rok, mesic, QDate(rok, mesic, 1).daysInMonth()});
    int klic = 0;
    for (int n = 1; n <= kEmployees; ++n) {
        // Every tenth employee joined in 2007, on the 10th of his month.
        const QDate nastup = n % 10 == 0 ? QDate(2007, 1 + n % 12, 10) : QDate(2000, 1, 1);
        Exec(employees, {Prac(n), u"Jan"_s, u"Novák"_s, 150.0, 500.0, nastup});
        // Fifty wage levels from 20,000 to 32,250: employee 1 gets 20,250, employee 50 gets 20,000
        // again.
        const double hruba = 20000 + (n % 50) * 250;
        for (int mesic = 1; mesic <= 12; ++mesic) {
            // Counted up even for a month that gets no row, so the keys stay unique but have gaps.
            // A wage and an archive row may share a number, as they lie in different tables.
            ++klic;
            // Compared by the first of the month, so the month of joining has a wage too. Employee
            // 10 joins on 10 November 2007 (1 + 10 % 12 = 11) and gets the wages of November and
            // December only.
            if (QDate(2007, mesic, 1) >= QDate(nastup.year(), nastup.month(), 1))
                Exec(wages, {klic, Prac(n), 2007, mesic, QDate(2007, mesic, 1), hruba, 500.0, 1000.0, 160.0, 200.0,
                             mesic % 4 == 0 ? 3.0 : 0.0});
            // Those who joined in 2007 have no rows for 2006; the others get all twelve months.
            if (nastup.year() < 2006)
                Exec(archive, {klic, Prac(n), 2006, mesic, QDate(2006, mesic, 1).daysInMonth(), hruba, 200.0, 0.0});
        }
    }
    tx.commit();
    // Only a company kept in a named schema is analyzed, and only after the commit, so that the
    // planner's statistics count the new rows.
    if (!c.schema.isEmpty())
        for (const QString& table : {u"MZAMEST.DB"_s, u"MMZDY.DB"_s, u"MARMZ.DB"_s})
            db.exec(u"analyze "_s + db::quoteIdentifier(c.schema) + u"."_s + Table(db, table));
}

// Gives null when the company can't be made; the caller must then return without touching the
// state's loop.
std::unique_ptr<TAveragesCompany> MakeFilled(benchmark::State& state, Engine engine)
{
    auto a = std::make_unique<TAveragesCompany>();
    a->c = MakeCompanyOrSkip(state, engine);
    if (!a->c)
        return nullptr;
    Fill(*a->c);
    // On Postgres the work tables share the company's connection; otherwise they are kept in the
    // company's directory.
    a->work = engine == Engine::Postgres ? std::make_unique<db::WorkDatabase>(*a->c->shared)
                                         : std::make_unique<db::WorkDatabase>(a->c->dir.path());
    // Registered by address, so the returned object has to live as long as the computations run;
    // its destructor takes the entry back.
    reports::SetReportDatabase(u"WORK"_s, &a->work->database());
    return a;
}

// Reads every row of the statement to the end.
int ReadAll(db::Database& db, const QString& sql)
{
    db::Statement st = db.prepare(sql);
    int rows = 0;
    while (st.next())
        ++rows;
    return rows;
}

// The filling lies before the loop and is not timed. The computation leaves the wages as they are
// needed for the next run.
void BM_PrumVydelek(benchmark::State& state, Engine engine)
{
    auto a = MakeFilled(state, engine);
    if (!a)
        return;
    for (auto _ : state) {
        const pelorn::payroll::TAveragesComputation result =
            pelorn::payroll::ComputePrumVydelekTable(*a->c->dmM, QDate(2007, 10, 1), QDate(2007, 12, 31), -2);
        if (result.Refusal)
            state.SkipWithError(result.Refusal.Message().toStdString().c_str());
        state.counters["rows"] = result.Rows;
    }
}

void BM_PrumVydelekPlainSql(benchmark::State& state, Engine engine)
{
    auto a = MakeFilled(state, engine);
    if (!a)
        return;
    db::Database& db = *a->c->shared;
    // Year and month are folded into one number to compare them as a range: 2007 * 12 + 10 = 24094
    // is October and 24096 December 2007.
    const QString sql = u"select \"Prac\", sum(\"OdpracovaneH\"), sum(\"HrubaMzda\"), sum(\"Nahrady\") from "_s +
                        Table(db, u"MMZDY.DB"_s) +
                        u" where (\"Rok\" * 12 + \"Mesic\") between 24094 and 24096 group by \"Prac\""_s;
    for (auto _ : state)
        state.counters["rows"] = ReadAll(db, sql);
}

void BM_PrumNem(benchmark::State& state, Engine engine)
{
    auto a = MakeFilled(state, engine);
    if (!a)
        return;
    for (auto _ : state) {
        const pelorn::payroll::TAveragesComputation result =
            pelorn::payroll::ComputePrumNemTable(*a->c->dmM, QDate(2006, 7, 1), QDate(2007, 6, 30));
        if (result.Refusal)
            state.SkipWithError(result.Refusal.Message().toStdString().c_str());
        state.counters["rows"] = result.Rows;
    }
}

void BM_PrumNemPlainSql(benchmark::State& state, Engine engine)
{
    auto a = MakeFilled(state, engine);
    if (!a)
        return;
    db::Database& db = *a->c->shared;
    // From 2006 * 12 + 7 = 24079 (July 2006) to 2007 * 12 + 6 = 24090 (June 2007). The same
    // condition serves both tables, as the wages begin in 2007 and the archive ends in 2006.
    const QString period =
        u" where (\"Rok\" * 12 + \"Mesic\") between 24079 and 24090 group by \"Prac\", \"Rok\", "
        u"\"Mesic\""_s;
    const QString wages =
        u"select \"Prac\", \"Rok\", \"Mesic\", sum(\"HrubaMzda\" + \"MMzPr\"), "
        u"sum(\"ZdanitPrijem\"), sum(\"OmluvAbsence\"), count(*) from "_s +
        Table(db, u"MMZDY.DB"_s) + period;
    // Differs from the wage query in its columns: the archive rows carry their calendar days,
    // which are summed here, and have no MMzPr added.
    const QString archive =
        u"select \"Prac\", \"Rok\", \"Mesic\", sum(\"HrubaMzda\"), sum(\"ZdanitPrijem\"), "
        u"sum(\"OmluvAbsence\"), sum(\"KalDny\"), count(*) from "_s +
        Table(db, u"MARMZ.DB"_s) + period;
    // The counter adds up the groups of both queries. An employee of 2000 gives 6 wage months and
    // 6 archive months, 12 rows.
    for (auto _ : state)
        state.counters["rows"] = ReadAll(db, wages) + ReadAll(db, archive);
}

void Register()
{
    RegisterOnEngines({{"BM_PrumVydelek", BM_PrumVydelek},
                       {"BM_PrumVydelekPlainSql", BM_PrumVydelekPlainSql},
                       {"BM_PrumNem", BM_PrumNem},
                       {"BM_PrumNemPlainSql", BM_PrumNemPlainSql}});
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv, Register); }
