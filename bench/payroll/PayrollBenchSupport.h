#pragma once

// The company the payroll benchmarks share: a double-entry company on each
// engine with the ledger's and the payroll's tables and the payroll data
// module open on them, and the plain writes that fill it.
#include "payroll/data/DataModM.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace pelorn::bench::payroll {

using namespace Qt::Literals::StringLiterals;

enum class Engine { Sqlite, Postgres };

inline QString benchServer() { return qEnvironmentVariable("PELORN_TEST_PG"); }

inline QString Table(db::Database& db, const QString& name) { return db::quoteIdentifier(db.requireTable(name)); }

inline db::Statement InsertStatement(db::Database& db, const QString& table, const QStringList& fields)
{
    QStringList quoted, marks;
    for (const QString& f : fields) {
        quoted << db::quoteIdentifier(f);
        marks << u"?"_s;
    }
    return db.prepare(u"insert into "_s + Table(db, table) + u" ("_s + quoted.join(u", "_s) + u") values ("_s +
                      marks.join(u", "_s) + u")"_s);
}

inline void Exec(db::Statement& st, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.exec();
    st.reset();
}

inline QString Prac(int n) { return u"P%1"_s.arg(n, 5, 10, QChar(u'0')); }

// A double-entry company with the payroll module open on its employees.
struct Company {
    QTemporaryDir dir;
    QString schema;
    std::unique_ptr<db::Database> local, shared, general;
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<data::TdmLsys> dmLsys;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<pelorn::payroll::TdmM> dmM;

    ~Company()
    {
        dmM.reset();
        dmL.reset();
        dmLsys.reset();
        data::SetCurrentFirma(nullptr);
        data::SetGeneralDatabases(nullptr, nullptr);
        if (shared && !schema.isEmpty()) {
            shared->close();
            db::Database admin;
            admin.setServer(benchServer(), u"public"_s);
            admin.open();
            admin.exec(u"drop schema if exists "_s + db::quoteIdentifier(schema) + u" cascade"_s);
        }
    }
};

inline std::unique_ptr<Company> MakeCompany(Engine engine)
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
        c->schema = u"pelorn_bench_payroll_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++companies);
        c->shared->setServer(benchServer(), c->schema);
    } else {
        c->shared->setPath(c->dir.filePath(u"Pelorn-S.db"_s));
    }
    c->shared->open();
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesM(*c->shared);
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    data::SetCurrentFirma(c->firma.get());
    QString error;
    // The key generators of the archive rows, as the program has them open.
    c->dmLsys = std::make_unique<data::TdmLsys>();
    c->dmLsys->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(u"P"_s);
    c->dmM = std::make_unique<pelorn::payroll::TdmM>(*c->dmL);
    if (!c->dmM->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    c->dmM->SetTableConfirmations(false, false);
    return c;
}

inline std::unique_ptr<Company> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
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

inline int Rows(db::Database& db, const QString& table)
{
    return db.scalar(u"select count(*) from "_s + Table(db, table)).toInt();
}

// Registers each benchmark on SQLite and, when the test server is given,
// on the server, three iterations each in milliseconds.
using TEngineBench = void (*)(benchmark::State&, Engine);
inline void RegisterOnEngines(std::initializer_list<std::pair<const char*, TEngineBench>> benches)
{
    const std::pair<Engine, const char*> engines[] = {{Engine::Sqlite, "sqlite"}, {Engine::Postgres, "postgres"}};
    for (const auto& [engine, name] : engines) {
        if (engine == Engine::Postgres && benchServer().isEmpty())
            continue;
        for (const auto& [bench, run] : benches)
            benchmark::RegisterBenchmark((std::string(bench) + "/" + name).c_str(), run, engine)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    }
}

}  // namespace pelorn::bench::payroll
