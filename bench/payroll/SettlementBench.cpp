// The annual tax settlement's data of 1,000 employees (12,000 monthly wages
// of 2007 paying the tax advance, each with two non-taxable items): the three
// passes (the wages with the tax and credits of every month, the yearly
// amounts, the totals) against one plain grouped query giving the same sums
// without the tax computation.
#include "bench/payroll/PayrollReportsBenchSupport.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QReportsIni.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/payroll-forms/QRepMTskpRocZuct.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace pelorn;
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
    // The Qt call gives 0 for a variable that is unset or not a whole number, so the test for a
    // positive n sends these cases, zero and negative numbers alike to the default of 1000.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_EMPLOYEES");
    return n > 0 ? n : 1000;
}();

struct Company : bench::TPayrollReportsCompany {
    // The statements are prepared once and run again with new values for each row, all in one
    // transaction, so the load does not pay for a commit a row.
    void Fill()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        db::Statement employees = InsertStatement(db, u"MZAMEST.DB"_s, {u"Prac"_s, u"Prijmeni"_s, u"Prohlaseni"_s});
        db::Statement wages =
            InsertStatement(db, u"MMZDY.DB"_s,
                            {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"HrubaMzda"_s, u"ZPZa"_s, u"SPZa"_s,
                             u"ZaklDan"_s, u"ZaklDanSn"_s, u"TypDan"_s, u"Dan"_s, u"Prohlaseni"_s, u"DanZvyh"_s});
        db::Statement items = InsertStatement(db, u"MNEZDC.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Typ"_s, u"Castka"_s});
        // Klic runs on across the employees and does not restart with each one, so it is unique
        // for a wage: employee 2 has the wages 13 to 24.
        int klic = 0;
        for (int n = 1; n <= kEmployees; ++n) {
            const QString prac = u"P%1"_s.arg(n, 5, 10, QChar(u'0'));
            Exec(employees, {prac, u"Zaměstnanec %1"_s.arg(n), true});
            for (int mesic = 1; mesic <= 12; ++mesic) {
                ++klic;
                // Gross wages run from 20,000 (n = 50) to 32,250 (n = 49) and then repeat.
                const double hruba = 20000 + (n % 50) * 250;
                // The values follow the order of the field list above. Employee 1 has a gross wage
                // of 20,250, insurance of 911.25 and 1,620, a base of 27,337.5 and an advance of
                // 2,430. June alone has a negative advance, which gives the grouped query's test
                // for positive advances something to leave out.
                Exec(wages, {klic, prac, 2007, mesic, hruba, hruba * 0.045, hruba * 0.08, hruba * 1.35,
                             hruba * 1.35 - 3000, u"Z"_s, mesic == 6 ? -100.0 : hruba * 0.12, true, 500.0});
                // Two keys are derived from each wage key, so they never meet: wage 1 has the
                // items 1 and 2, wage 2 the items 3 and 4.
                Exec(items, {2 * klic - 1, klic, u"Z"_s, 600.0});
                Exec(items, {2 * klic, klic, u"D"_s, 500.0});
            }
        }
        tx.commit();
    }
};

// The tables are opened before Fill, which works on the shared database, and the ini file is set
// to a path in this company's own directory.
std::unique_ptr<Company> MakeCompany(Engine engine)
{
    auto c = std::make_unique<Company>();
    c->OpenReportTables(engine, u"settlement"_s);
    // The run period is kept in the user's Reports.Ini.
    data::SetReportsIniFileName(c->dir.filePath(u"Pelorn.Reports.Ini"_s));
    c->Fill();
    return c;
}

// The result can be null, so both benchmarks test it and return before their timed loop.
std::unique_ptr<Company> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
{
    return bench::MakeOrSkip(state, [engine] { return MakeCompany(engine); });
}

void BM_SettlementData(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    std::int64_t rows = 0;
    for (auto _ : state) {
        reports::TrppInfo info;
        // The period covers the twelve months that Fill writes, both all in 2007.
        info.DateFrom = QDate(2007, 1, 1);
        info.DateTo = QDate(2007, 12, 31);
        const auto data = reports::payroll_forms::PrepareSettlementData(info);
        // The pointer is tested before Complete is read through it. The count of the prepared
        // table's rows below is part of the timed pass.
        if (!data || !data->Complete)
            state.SkipWithError("the settlement was not prepared");
        else
            rows =
                c->work->database().scalar(u"select count(*) from "_s + db::quoteIdentifier(data->Table)).toLongLong();
    }
    state.counters["rows"] = double(rows);
}

// The floor: the same sums per employee (income, insurance, base, positive
// advances, the items by kind) by one grouped query, read to the end.
void BM_PlainGroupedQuery(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    const auto id = [](const QString& name) { return db::quoteIdentifier(name); };
    // The items are summed to one row a wage before the join; joined directly, the two items of a
    // wage would double its income, insurance and base. Fill gives ZaklDanZv no value, and without
    // coalesce a null there would make the whole addition null. For employee 1 the sums are
    // 243,000 income, 30,375 insurance, 328,050 base, 26,730 advances (eleven months of 2,430),
    // 6,000 of kind D and 7,200 of kind Z.
    const QString sql = u"select m."_s + id(u"Prac"_s) + u", sum(m."_s + id(u"HrubaMzda"_s) + u" + coalesce(m."_s +
                        id(u"ZaklDanZv"_s) + u", 0)), sum(m."_s + id(u"ZPZa"_s) + u" + m."_s + id(u"SPZa"_s) +
                        u"), sum(m."_s + id(u"ZaklDan"_s) + u"), sum(case when m."_s + id(u"Dan"_s) +
                        u" > 0 then m."_s + id(u"Dan"_s) + u" else 0 end), sum(n.d), sum(n.z) from "_s +
                        Table(db, u"MMZDY.DB"_s) + u" m left join (select "_s + id(u"KlicMzdy"_s) +
                        u" k, sum(case when "_s + id(u"Typ"_s) + u" = 'D' then "_s + id(u"Castka"_s) +
                        u" else 0 end) d, sum(case when "_s + id(u"Typ"_s) + u" = 'Z' then "_s + id(u"Castka"_s) +
                        u" else 0 end) z from "_s + Table(db, u"MNEZDC.DB"_s) + u" group by "_s + id(u"KlicMzdy"_s) +
                        u") n on n.k = m."_s + id(u"Klic"_s) + u" where m."_s + id(u"TypDan"_s) +
                        u" = 'Z' group by m."_s + id(u"Prac"_s);
    std::int64_t rows = 0;
    for (auto _ : state) {
        // Preparing the statement is timed with the reading, since it is done anew in each pass.
        db::Statement st = db.prepare(sql);
        // Starting again from zero keeps the counter at the rows of one pass, one an employee,
        // however many passes are run.
        rows = 0;
        while (st.next())
            ++rows;
    }
    state.counters["rows"] = double(rows);
}

void Register()
{
    RegisterOnEngines({{"BM_SettlementData", BM_SettlementData}, {"BM_PlainGroupedQuery", BM_PlainGroupedQuery}}, 1);
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv, Register); }
