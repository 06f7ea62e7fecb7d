// The payroll reports over a year of 1,000 employees (12,000 monthly wages
// of 2007, each with ten detail rows: two supplements, two compensations,
// two wage components, a non-taxable amount, a deduction, a benefit and an
// absence, and every third wage a maternity absence):
// - the company recapitulation with the hour rows: writing the heading and
//   value rows of every wage, against inserting the same rows with plain
//   SQL in one transaction; grouping them into the final table, against a
//   plain GROUP BY of the same rows;
// - the premium overview: the figures of every wage by the report's grouped
//   query, against one plain grouped query giving the same figures.
#include "bench/payroll/PayrollReportsBenchSupport.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/payroll/QRepMPremium.h"
#include "reports/data/payroll/QRepMRecap.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace pelorn;
using namespace pelorn::reports::wages;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;
using pelorn::bench::Exec;
using pelorn::bench::InsertStatement;
using pelorn::bench::RegisterOnEngines;
using pelorn::bench::RunBenchmarks;
using pelorn::bench::Table;

namespace {

// 1,000 employees; PELORN_BENCH_EMPLOYEES asks for another number.
const int kEmployees = [] {
    // The variable reads as 0 when it is unset or not a number, so 0 and negative values fall back
    // to 1,000. The value is fixed before main runs; a later change of the environment has no
    // effect.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_EMPLOYEES");
    return n > 0 ? n : 1000;
}();

// The payroll tables of a company with the wages of 2007 and the report
// work database.
struct Company : bench::TPayrollReportsCompany {
    // Writes all wages and their detail rows through prepared statements in one transaction. A
    // detail row belongs to its wage by KlicMzdy, which holds the wage's Klic. The tables must be
    // there already, so OpenReportTables has to come first.
    void Fill()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        // The fields here and the values given to Exec in the loop are matched by position:
        // seventeen of each. A field added, removed or moved here needs the same change there; the
        // same holds for each detail statement.
        db::Statement wages =
            InsertStatement(db, u"MMZDY.DB"_s,
                            {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"HodTarif"_s, u"HodinovaMzdaH"_s,
                             u"HodVMes"_s, u"HrubaMzda"_s, u"CistaMzda"_s, u"ZaklSP"_s, u"SPZa"_s, u"ZaklZP"_s,
                             u"ZPZa"_s, u"TypDan"_s, u"Dan"_s, u"Odvod"_s});
        const auto detail = [&db](const char* table, const QStringList& fields) {
            return InsertStatement(db, QString::fromLatin1(table), fields);
        };
        db::Statement supplements =
            detail("MPRIPL.DB", {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"TypSkladby"_s, u"Hod"_s, u"Sazba"_s});
        db::Statement compensations =
            detail("MNAHR.DB", {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"PrumVydelek"_s, u"Hod"_s});
        db::Statement components = detail("MSLOZKY.DB", {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Celkem"_s});
        db::Statement nonTaxable = detail("MNEZDC.DB", {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s});
        db::Statement deductions = detail("MSRAZKY.DB", {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s});
        db::Statement benefits = detail("MDAVKY.DB", {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s});
        db::Statement absences = detail("MNEODPR.DB", {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"TypSkladby"_s, u"Dny"_s,
                                                       u"Castka"_s, u"DnyMinMes"_s, u"DatumOd"_s});
        // The wage key runs on over all employees, so it equals 12 * (n - 1) + mesic: March of the
        // second employee is 15. The absences need a counter of their own, because a wage has one
        // or two of them and their key can't be worked out from the wage's.
        int klic = 0, absence = 0;
        for (int n = 1; n <= kEmployees; ++n)
            for (int mesic = 1; mesic <= 12; ++mesic) {
                ++klic;
                // Fifty pay levels, the same in each month of an employee: n = 1 gives 20,250, n =
                // 49 gives 32,250 and n = 50 starts again at 20,000. The amounts derived from it
                // below are plain fractions, so every run gets identical data.
                const double hruba = 20000 + (n % 50) * 250;
                Exec(wages, {klic, u"P%1"_s.arg(n, 5, 10, QChar(u'0')), 2007, mesic, QDate(2007, mesic, 1), 120.0,
                             160.0, 168.0, hruba, hruba * 0.77, hruba, hruba * 0.08, hruba, hruba * 0.045,
                             n % 7 ? u"Z"_s : u"S"_s, hruba * 0.12, u"HPP"_s});
                // With two rows a wage, the keys 2 * klic - 1 and 2 * klic stay unique without
                // another counter: wage 1 takes 1 and 2, wage 2 takes 3 and 4. The tables with one
                // row a wage use klic itself as the key.
                Exec(supplements, {2 * klic - 1, klic, u"Noční"_s, u"K"_s, 10.0, 20.0});
                Exec(supplements, {2 * klic, klic, u"Sobota"_s, u"K"_s, 8.0, 25.0});
                Exec(compensations, {2 * klic - 1, klic, u"Dovolená"_s, 150.0, 8.0});
                Exec(compensations, {2 * klic, klic, u"Svátek"_s, 150.0, 8.0});
                Exec(components, {2 * klic - 1, klic, u"Prémie"_s, 1500.0});
                Exec(components, {2 * klic, klic, u"Odměny"_s, 800.0});
                Exec(nonTaxable, {klic, klic, u"Na poplatníka"_s, 600.0});
                Exec(deductions, {klic, klic, u"Odbory"_s, 120.0});
                Exec(benefits, {klic, klic, u"Příspěvek"_s, 300.0});
                Exec(absences, {++absence, klic, u"Nemoc"_s, u"N"_s, 3.0, 450.5, 0.0, QDate(2007, mesic, 3)});
                // Twelve wages an employee make this March, June, September and December of each.
                // DnyMinMes becomes klic % 2, thus 1 for wage 3 and 0 for wage 6, so that both
                // outcomes of the premium query's test on DnyMinMes = 0 occur in the data.
                if (klic % 3 == 0)
                    Exec(absences, {++absence, klic, u"Mateřská"_s, u"P"_s, 20.0, 6000.0, double(klic % 2),
                                    QDate(2007, mesic, 1)});
            }
        tx.commit();
        // Done only for a company that lives in a named schema. The planner gets statistics of the
        // rows just loaded, so the timings don't hang on plans chosen for tables it knows nothing
        // about.
        if (!schema.isEmpty())
            for (const QString& table : {u"MMZDY.DB"_s, u"MNEODPR.DB"_s, u"MPRIPL.DB"_s, u"MNAHR.DB"_s})
                db.exec(u"analyze "_s + db::quoteIdentifier(schema) + u"."_s + Table(db, table));
    }
};

// The order matters: OpenReportTables creates the shared database and its tables, which Fill then
// writes to. Each benchmark function builds its own company before its timed loop, so the filling
// is not measured.
std::unique_ptr<Company> MakeCompany(Engine engine)
{
    auto c = std::make_unique<Company>();
    c->OpenReportTables(engine, u"recap"_s);
    c->Fill();
    return c;
}

// The callers test the result for null and return before their timed loop, so nothing may be read
// from the company ahead of that test.
std::unique_ptr<Company> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
{
    return bench::MakeOrSkip(state, [engine] { return MakeCompany(engine); });
}

// The year must be the one Fill writes; the other parameters keep their defaults.
TSRepParOpis YearOf2007()
{
    TSRepParOpis params;
    params.YearLayout = true;
    params.LayoutYear = 2007;
    return params;
}

// Takes the name as the report returned it, for tables in the work database; tables of the company
// go through Table() instead.
std::int64_t Rows(db::Database& db, const QString& table)
{
    return db.scalar(u"select count(*) from "_s + db::quoteIdentifier(table)).toLongLong();
}

// The first stage: the heading and value rows of every wage.
void BM_RecapRows(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    reports::TrppInfo info;
    TRecapTables tables;
    for (auto _ : state) {
        // Made anew in each pass, so that every run starts from the same parameters.
        TSRepParOpis params = YearOf2007();
        tables = RunRecapitulation(*c->shared, params, info, true);
    }
    // Counted after the loop, outside the timing, in the tables of the last run.
    state.counters["values"] = double(Rows(c->work->database(), tables.Values));
    state.counters["headings"] = double(Rows(c->work->database(), tables.Heading));
}

// The floor of the first stage: the same number of rows of the same width
// inserted with one prepared statement in one transaction.
void BM_PlainInsertRows(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    reports::TrppInfo info;
    TSRepParOpis params = YearOf2007();
    // One real run outside the timing supplies the two tables and the row counts that the loop
    // then reproduces.
    const TRecapTables tables = RunRecapitulation(*c->shared, params, info, true);
    db::Database& work = c->work->database();
    const std::int64_t values = Rows(work, tables.Values), headings = Rows(work, tables.Heading);
    for (auto _ : state) {
        // Empties what the report or the previous pass left, so the tables hold the same number of
        // rows after each pass instead of growing. Both deletes fall within the measured time.
        work.exec(u"delete from "_s + db::quoteIdentifier(tables.Values));
        work.exec(u"delete from "_s + db::quoteIdentifier(tables.Heading));
        db::Transaction tx = work.begin();
        QStringList marks;
        // Eighteen marks: four leading columns, twelve months, the total and the unit. The insert
        // names no columns, so this number and the order of the binds below must fit the table as
        // the report created it.
        for (int i = 0; i < 4 + 12 + 2; ++i)
            marks << u"?"_s;
        db::Statement value = work.prepare(u"insert into "_s + db::quoteIdentifier(tables.Values) + u" values ("_s +
                                           marks.join(u", "_s) + u")"_s);
        db::Statement heading =
            work.prepare(u"insert into "_s + db::quoteIdentifier(tables.Heading) + u" values (?, ?, ?, ?)"_s);
        for (std::int64_t i = 0; i < values; ++i) {
            int p = 1;
            value.bind(p++, u"P00001"_s);
            value.bind(p++, QString());
            value.bind(p++, int(i % 83));
            value.bind(p++, u" Hrubá mzda"_s);
            // One month of each row carries the amount and the others are zero, so the total bound
            // next equals that amount: row 0 fills January, row 13 fills February.
            for (int m = 1; m <= 12; ++m)
                value.bind(p++, m == int(i % 12) + 1 ? 1234.5 : 0.0);
            value.bind(p++, 1234.5);
            value.bind(p++, u"Kč"_s);
            value.exec();
            // Readies the prepared statement for the next row; it is prepared once a pass, not
            // once a row.
            value.reset();
        }
        for (std::int64_t i = 0; i < headings; ++i) {
            heading.bind(1, u"P00001"_s).bind(2, QString()).bind(3, int(i % 83)).bind(4, u"Pojistné"_s);
            heading.exec();
            heading.reset();
        }
        tx.commit();
    }
}

// The second stage: headings and summed figures into the final table.
void BM_RecapGrouping(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    reports::TrppInfo info;
    TSRepParOpis params = YearOf2007();
    // The first stage runs once, untimed. Each pass of the loop then groups the same two tables,
    // so only the second stage is measured.
    const TRecapTables tables = RunRecapitulation(*c->shared, params, info, true);
    QString final;
    for (auto _ : state)
        final = BuildRecapTable(tables, params, true, info);
    state.counters["lines"] = double(Rows(c->work->database(), final));
}

// The floor of the second stage: one plain GROUP BY of the value rows.
void BM_PlainGroupBy(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    reports::TrppInfo info;
    TSRepParOpis params = YearOf2007();
    const TRecapTables tables = RunRecapitulation(*c->shared, params, info, true);
    db::Database& work = c->work->database();
    QString sums;
    // Adds one sum a month, over the columns mo01 to mo12; the number is padded to two digits to
    // match their names.
    for (int m = 1; m <= 12; ++m)
        sums += u", sum("_s + db::quoteIdentifier(u"mo%1"_s.arg(m, 2, 10, QChar(u'0'))) + u")"_s;
    const QString q = u"select \"Skupina\", \"Popis\", \"TypHodnoty\""_s + sums + u", sum(\"Celkem\") from "_s +
                      db::quoteIdentifier(tables.Values) +
                      u" group by \"Skupina\", \"Popis\", \"TypHodnoty\" order by \"Skupina\""_s;
    std::int64_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        // Preparing the query is part of the measured time, and the rows are read to the end so
        // that every group is really delivered.
        db::Statement st = work.prepare(q);
        while (st.next())
            ++lines;
    }
    state.counters["lines"] = double(lines);
}

// The premium overview's figures of every wage.
void BM_PremiumOverview(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = PremiumOverviewRows(*c->shared, {}).size();
    state.counters["wages"] = double(rows);
}

// Its floor: one plain grouped query of the same figures.
void BM_PlainPremiumQuery(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    // The left joins keep a wage without absences or without a matching Odvod; its sums are then
    // 0, and a missing SocPoj gives 1. Wage 6 yields 3 days and 450.5 for N, and a count of 1 with
    // 6,000 for P. Wage 3 has DnyMinMes 1, so its P count is 0 while the 6,000 is still summed.
    const QString q =
        u"select w.\"Klic\", w.\"Rok\", w.\"Mesic\", w.\"ZaklSP\", case when o.\"SocPoj\" = '0' then 0 else 1 end, "
        u"w.\"SPZa\", sum(case when a.\"TypSkladby\" in ('N', 'U') then a.\"Dny\" else 0 end), "
        u"sum(case when a.\"TypSkladby\" in ('N', 'U') then a.\"Castka\" else 0 end), "
        u"sum(case when a.\"TypSkladby\" = 'O' then a.\"Dny\" else 0 end), "
        u"sum(case when a.\"TypSkladby\" = 'O' then a.\"Castka\" else 0 end), "
        u"sum(case when a.\"TypSkladby\" = 'P' and a.\"DnyMinMes\" = 0 and a.\"DatumOd\" is not null then 1 else 0 "
        u"end), sum(case when a.\"TypSkladby\" = 'P' then a.\"Castka\" else 0 end), "
        u"sum(case when a.\"TypSkladby\" = 'V' and a.\"DatumOd\" is not null then 1 else 0 end), "
        u"sum(case when a.\"TypSkladby\" = 'V' then a.\"Castka\" else 0 end) from "_s +
        Table(db, u"MMZDY.DB"_s) + u" w left join "_s + Table(db, u"MODVODY.DB"_s) +
        u" o on o.\"Odvod\" = w.\"Odvod\" left join "_s + Table(db, u"MNEODPR.DB"_s) +
        u" a on a.\"KlicMzdy\" = w.\"Klic\" group by w.\"Klic\", w.\"Rok\", w.\"Mesic\", w.\"ZaklSP\", "
        u"o.\"SocPoj\", w.\"SPZa\" order by w.\"Rok\", w.\"Mesic\", w.\"Klic\""_s;
    std::int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        db::Statement st = db.prepare(q);
        while (st.next())
            ++rows;
    }
    state.counters["wages"] = double(rows);
}

void Register()
{
    // Each measured stage is followed by its plain counterpart, so the pairs stand together for
    // comparison.
    RegisterOnEngines({{"BM_RecapRows", BM_RecapRows},
                       {"BM_PlainInsertRows", BM_PlainInsertRows},
                       {"BM_RecapGrouping", BM_RecapGrouping},
                       {"BM_PlainGroupBy", BM_PlainGroupBy},
                       {"BM_PremiumOverview", BM_PremiumOverview},
                       {"BM_PlainPremiumQuery", BM_PlainPremiumQuery}},
                      1);
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv, Register); }
