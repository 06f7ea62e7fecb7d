// The annual tax settlement's data of 1,000 employees (12,000 monthly wages
// of 2007 paying the tax advance, each with two non-taxable items): the three
// passes (the wages with the tax and credits of every month, the yearly
// amounts, the totals) against one plain grouped query giving the same sums
// without the tax computation.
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

namespace {

// 1,000 employees; PELORN_BENCH_EMPLOYEES asks for another number.
const int kEmployees = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_EMPLOYEES");
    return n > 0 ? n : 1000;
}();

enum class Engine { Sqlite, Postgres };

QString benchServer() { return qEnvironmentVariable("PELORN_TEST_PG"); }

QString Table(db::Database& db, const QString& name) { return db::quoteIdentifier(db.requireTable(name)); }

db::Statement InsertStatement(db::Database& db, const QString& table, const QStringList& fields)
{
    QStringList quoted, marks;
    for (const QString& f : fields) {
        quoted << db::quoteIdentifier(f);
        marks << u"?"_s;
    }
    return db.prepare(u"insert into "_s + table + u" ("_s + quoted.join(u", "_s) + u") values ("_s +
                      marks.join(u", "_s) + u")"_s);
}

void Exec(db::Statement& st, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.exec();
    st.reset();
}

struct Company {
    QTemporaryDir dir;
    QString schema;
    std::unique_ptr<db::Database> local, general, shared;
    std::unique_ptr<db::WorkDatabase> work;

    ~Company()
    {
        reports::ClearReportDatabases();
        work.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        if (shared && !schema.isEmpty()) {
            shared->close();
            db::Database admin;
            admin.setServer(benchServer(), u"public"_s);
            admin.open();
            admin.exec(u"drop schema if exists "_s + db::quoteIdentifier(schema) + u" cascade"_s);
        }
    }

    void Fill()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        db::Statement employees =
            InsertStatement(db, Table(db, u"MZAMEST.DB"_s), {u"Prac"_s, u"Prijmeni"_s, u"Prohlaseni"_s});
        db::Statement wages =
            InsertStatement(db, Table(db, u"MMZDY.DB"_s),
                            {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"HrubaMzda"_s, u"ZPZa"_s, u"SPZa"_s,
                             u"ZaklDan"_s, u"ZaklDanSn"_s, u"TypDan"_s, u"Dan"_s, u"Prohlaseni"_s, u"DanZvyh"_s});
        db::Statement items =
            InsertStatement(db, Table(db, u"MNEZDC.DB"_s), {u"Klic"_s, u"KlicMzdy"_s, u"Typ"_s, u"Castka"_s});
        int klic = 0;
        for (int n = 1; n <= kEmployees; ++n) {
            const QString prac = u"P%1"_s.arg(n, 5, 10, QChar(u'0'));
            Exec(employees, {prac, u"Zaměstnanec %1"_s.arg(n), true});
            for (int mesic = 1; mesic <= 12; ++mesic) {
                ++klic;
                const double hruba = 20000 + (n % 50) * 250;
                Exec(wages, {klic, prac, 2007, mesic, hruba, hruba * 0.045, hruba * 0.08, hruba * 1.35,
                             hruba * 1.35 - 3000, u"Z"_s, mesic == 6 ? -100.0 : hruba * 0.12, true, 500.0});
                Exec(items, {2 * klic - 1, klic, u"Z"_s, 600.0});
                Exec(items, {2 * klic, klic, u"D"_s, 500.0});
            }
        }
        tx.commit();
    }
};

std::unique_ptr<Company> MakeCompany(Engine engine)
{
    if (!data::CurrentUser)
        data::CreateDataGlobals();
    auto c = std::make_unique<Company>();
    db::DatabaseOptions o = db::Database::defaultOptions();
    o.create = true;
    c->local = std::make_unique<db::Database>(u"PelornLL"_s);
    c->local->setOptions(o);
    c->local->setPath(c->dir.filePath(u"Pelorn-L.db"_s));
    c->local->open();
    tables::MakeTablesLsys(*c->local);
    c->general = std::make_unique<db::Database>(u"PelornG"_s);
    c->general->setOptions(o);
    c->general->setPath(c->dir.filePath(u"Pelorn-G.db"_s));
    c->general->open();
    tables::MakeTablesG2(*c->general);
    data::SetGeneralDatabases(c->local.get(), c->general.get());
    c->shared = std::make_unique<db::Database>(u"PelornMS"_s);
    c->shared->setOptions(o);
    if (engine == Engine::Postgres) {
        static int companies = 0;
        c->schema = u"pelorn_bench_settlement_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++companies);
        c->shared->setServer(benchServer(), c->schema);
    } else {
        c->shared->setPath(c->dir.filePath(u"Pelorn-S.db"_s));
    }
    c->shared->open();
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesM(*c->shared);
    c->work = engine == Engine::Postgres ? std::make_unique<db::WorkDatabase>(*c->shared)
                                         : std::make_unique<db::WorkDatabase>(c->dir.path());
    reports::SetReportDatabase(QString(), c->shared.get());
    reports::SetReportDatabase(u"WORK"_s, &c->work->database());
    // The run period is kept in the user's Reports.Ini.
    data::SetReportsIniFileName(c->dir.filePath(u"Pelorn.Reports.Ini"_s));
    c->Fill();
    return c;
}

std::unique_ptr<Company> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
{
    try {
        return MakeCompany(engine);
    } catch (const db::EngineError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    return nullptr;
}

void BM_SettlementData(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    std::int64_t rows = 0;
    for (auto _ : state) {
        reports::TrppInfo info;
        info.DateFrom = QDate(2007, 1, 1);
        info.DateTo = QDate(2007, 12, 31);
        const auto data = reports::payroll_forms::PrepareSettlementData(info);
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
        db::Statement st = db.prepare(sql);
        rows = 0;
        while (st.next())
            ++rows;
    }
    state.counters["rows"] = double(rows);
}

void Register()
{
    using TBench = void (*)(benchmark::State&, Engine);
    const auto add = [](const std::string& name, TBench bench, Engine engine) {
        benchmark::RegisterBenchmark(name.c_str(), bench, engine)->Unit(benchmark::kMillisecond)->Iterations(1);
    };
    const std::pair<Engine, const char*> engines[] = {{Engine::Sqlite, "sqlite"}, {Engine::Postgres, "postgres"}};
    for (const auto& [engine, name] : engines) {
        if (engine == Engine::Postgres && benchServer().isEmpty())
            continue;
        const std::string suffix = std::string("/") + name;
        add("BM_SettlementData" + suffix, BM_SettlementData, engine);
        add("BM_PlainGroupedQuery" + suffix, BM_PlainGroupedQuery, engine);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
