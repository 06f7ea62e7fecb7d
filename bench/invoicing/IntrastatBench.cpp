/*
 * Measures building the monthly Intrastat sheets and checking the month's records, each followed
 * by a plain SQL query over the same period as its lower bound. All four benchmarks share one
 * database of a million records, created on first use, and read the same month from it. The check
 * also receives a second, separate work database. The plain queries only step through their rows,
 * without reading the columns.
 */
#include "invoicing/data/QSIntrastat.h"

#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRecords = 1'000'000;
// Both days are included in the plain queries. The 30 days hold 2,732 records each, 81,960 in all.
const QDate kFrom(2008, 6, 1), kTo(2008, 6, 30);

// One company file with a year of Intrastat records (2008), spread evenly
// over the days, in 400 goods codes, both directions, a few countries; and
// a work file for the check's table.
struct Records {
    // Declared before the databases so that it is destroyed after them, once both files are
    // closed.
    QTemporaryDir dir;
    std::unique_ptr<db::Database> shared, work;
    QString intra;

    Records()
    {
        db::DatabaseOptions o = db::Database::defaultOptions();
        o.create = true;
        shared = std::make_unique<db::Database>(u"PelornSS"_s);
        shared->setOptions(o);
        shared->setPath(dir.filePath(u"Pelorn-S.db"_s));
        shared->open();
        tables::MakeTablesS(*shared);
        work = std::make_unique<db::Database>(u"PelornWork"_s);
        work->setOptions(o);
        work->setPath(dir.filePath(u"Pelorn-Work.db"_s));
        work->open();
        intra = shared->requireTable(u"SIntrastat.DB"_s);
        const QStringList fields = {u"Klic"_s,        u"Source"_s,      u"Doklad"_s,      u"Datum"_s,
                                    u"DovozVyvoz"_s,  u"KodPol"_s,      u"ZemeOdPrij"_s,  u"ZemePuvodu"_s,
                                    u"Transakce"_s,   u"DodPodminky"_s, u"DruhDopravy"_s, u"HodnotaFakt"_s,
                                    u"HodnotaStat"_s, u"VlHmotnost"_s,  u"MnozstviMJ"_s};
        // Fifteen nulls make the builder write fifteen placeholders. The values bound in the loop
        // must follow the order of the field list.
        const db::SqlBuilder insert = db::SqlBuilder::insert(intra, fields, QVariantList(fields.size()));
        const char* const countries[] = {"DE", "AT", "SK", "PL", "HU"};
        auto tx = shared->begin();
        db::Statement st = shared->prepare(insert.sql());
        for (int i = 1; i <= kRecords; ++i) {
            // The remainders spread the data: 366 covers each day of the leap year, and even
            // numbers get direction 1, odd ones 2. Record 2 is dated 3 January, has direction 1,
            // country SK, code 84713002 and value 12.0. As 400 is divisible by both 2 and 5, a
            // goods code always comes with the same direction and country. ZemeOdPrij is filled
            // for direction 1 only and stays null for 2.
            const int direction = i % 2 + 1;
            const QString country = QString::fromLatin1(countries[i % 5]);
            st.bindAll({i, u"SO"_s, u"D%1"_s.arg(i / 10), QDate(2008, 1, 1).addDays(i % 366), direction,
                        u"8471%1"_s.arg(3000 + i % 400), direction == 1 ? QVariant(country) : QVariant(), country,
                        u"11"_s, u"EXW"_s, u"3"_s, 10.0 + i % 90, 10.0 + i % 90, 0.5 + i % 7, double(i % 3)});
            st.exec();
            // The one prepared statement serves all the records, so it is reset before the next
            // values are bound.
            st.reset();
        }
        tx.commit();
    }
};

Records& Data()
{
    // The million inserts run on the first call, outside the timed loops.
    static Records records;
    return records;
}

// The sheets of one month: two grouped queries and the data texts.
void BM_IntrastatSheetsOfAMonth(benchmark::State& state)
{
    Records& r = Data();
    invoicing::TIntrastatReporter reporter;
    reporter.DIC = u"12345678"_s;
    for (auto _ : state) {
        const auto sheets = invoicing::BuildIntrastatSheets(*r.shared, kFrom, kTo, reporter, QDate(2008, 7, 1));
        benchmark::DoNotOptimize(sheets.size());
    }
}
BENCHMARK(BM_IntrastatSheetsOfAMonth)->Unit(benchmark::kMillisecond);

// The floor: the same GROUP BY of the month in plain SQL, rows read.
void BM_PlainSqlGroupByOfAMonth(benchmark::State& state)
{
    Records& r = Data();
    // Columns not filled in the records hold one value throughout and split no groups, and group
    // by treats nulls as equal. Each direction therefore gives 200 rows, one per goods code, or
    // 400 for both.
    const QString sql =
        u"select KodPol, ZemeOdPrij, ZemePuvodu, KrajOdPrij, Transakce, DodPodminky, DruhDopravy, StatZnak, "
        u"ZvlPohyb, sum(HodnotaFakt), sum(HodnotaStat), sum(VlHmotnost), sum(MnozstviMJ) from %1 where "
        u"DovozVyvoz = ? and Datum >= ? and Datum <= ? group by KodPol, ZemeOdPrij, ZemePuvodu, KrajOdPrij, "
        u"Transakce, DodPodminky, DruhDopravy, StatZnak, ZvlPohyb"_s.arg(r.intra);
    for (auto _ : state) {
        int rows = 0;
        for (int direction : {1, 2}) {
            // Preparing the statement is inside the loop, so its cost counts in every iteration,
            // once for each direction.
            db::Statement st = r.shared->prepare(sql);
            st.bindAll({direction, kFrom, kTo});
            while (st.next())
                ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_PlainSqlGroupByOfAMonth)->Unit(benchmark::kMillisecond);

// The check walk of one month into the work table.
void BM_IntrastatCheckOfAMonth(benchmark::State& state)
{
    // The check gets the shared database with the records and the work database for its table, and
    // the same work database is used again in each iteration.
    Records& r = Data();
    for (auto _ : state) {
        const auto result = invoicing::CheckIntrastatPeriod(*r.shared, *r.work, kFrom, kTo);
        benchmark::DoNotOptimize(result.Records);
    }
}
BENCHMARK(BM_IntrastatCheckOfAMonth)->Unit(benchmark::kMillisecond);

// The floor: one ordered scan of the month's records.
void BM_PlainSqlOrderedScanOfAMonth(benchmark::State& state)
{
    Records& r = Data();
    // Thousands of records share a date, so Klic as the second sort key makes their order
    // definite.
    const QString sql =
        u"select Klic, Source, Doklad, Datum, DovozVyvoz, Sklad, PolozkaSkl, NazevPolSkl, KodPol, "
        u"StatZnak, DruhDopravy, DodPodminky, VlHmotnost, MnozstviMJ, HodnotaFakt, HodnotaStat "
        u"from %1 where Datum >= ? and Datum <= ? order by Datum, Klic"_s.arg(r.intra);
    for (auto _ : state) {
        int rows = 0;
        db::Statement st = r.shared->prepare(sql);
        st.bindAll({kFrom, kTo});
        while (st.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_PlainSqlOrderedScanOfAMonth)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
