#pragma once

// What the benchmarks of a company share: the engines they run on, the
// company's databases in a temporary folder (the server's schema dropped
// when the company goes), the plain writes their floors make, the names
// they register under and the program's main.
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace pelorn::bench {

enum class Engine { Sqlite, Postgres };

// The test server's connection; empty when the benchmarks run on files only.
inline QString benchServer() { return qEnvironmentVariable("PELORN_TEST_PG"); }

// The quoted name of a table in a database.
inline QString Table(db::Database& db, const QString& name) { return db::quoteIdentifier(db.requireTable(name)); }

// A prepared insert of the fields' values into a table, run by Exec.
inline db::Statement InsertStatement(db::Database& db, const QString& table, const QStringList& fields)
{
    using namespace Qt::Literals::StringLiterals;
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

// One row inserted at once.
inline void Insert(db::Database& db, const QString& table, const QStringList& fields, const QVariantList& values)
{
    db.exec(db::SqlBuilder::insert(db.requireTable(table), fields, values));
}

// Drops a schema of the test server with all it holds.
inline void DropServerSchema(const QString& schema)
{
    using namespace Qt::Literals::StringLiterals;
    db::Database admin;
    admin.setServer(benchServer(), u"public"_s);
    admin.open();
    admin.exec(u"drop schema if exists "_s + db::quoteIdentifier(schema) + u" cascade"_s);
}

// The schema of this process on the server ("pelorn_bench_<what>_<process>").
inline QString ProcessSchema(const QString& what)
{
    using namespace Qt::Literals::StringLiterals;
    return u"pelorn_bench_%1_%2"_s.arg(what).arg(QCoreApplication::applicationPid());
}

// A schema of its own on the server for every company made in this process
// ("pelorn_bench_<what>_<process>_<number>"); none on SQLite.
inline QString NumberedSchema(Engine engine, const QString& what)
{
    using namespace Qt::Literals::StringLiterals;
    static int companies = 0;
    if (engine != Engine::Postgres)
        return {};
    return u"pelorn_bench_%1_%2_%3"_s.arg(what).arg(QCoreApplication::applicationPid()).arg(++companies);
}

// The options of the databases a benchmark creates.
inline db::DatabaseOptions CreateOptions()
{
    db::DatabaseOptions o = db::Database::defaultOptions();
    o.create = true;
    return o;
}

// Databases a benchmark fills once and keeps across its runs, one a key (an
// engine, or an engine and a size): a file in a temporary folder or a
// schema of the test server, filled by the caller's `make` at first use.
// `Clear` closes them and drops the schemas while the application (and the
// server driver) still lives.
template <class Key = Engine>
struct TBenchDatabases {
    QTemporaryDir dir;
    std::map<Key, std::unique_ptr<db::Database>> dbs;
    QStringList schemas;

    // The database of `key`: on the server in the schema `schema`, on
    // SQLite the file `file` of the folder; `name` is the connection's.
    template <class Make>
    db::Database& Get(const Key& key, Engine engine, const QString& name, const QString& schema, const QString& file,
                      const db::DatabaseOptions& options, Make make)
    {
        auto it = dbs.find(key);
        if (it != dbs.end())
            return *it->second;
        auto database = std::make_unique<db::Database>(name);
        database->setOptions(options);
        if (engine == Engine::Postgres) {
            database->setServer(benchServer(), schema);
            schemas << schema;
        } else {
            database->setPath(dir.filePath(file));
        }
        database->open();
        make(*database);
        return *dbs.emplace(key, std::move(database)).first->second;
    }

    void Clear()
    {
        dbs.clear();
        for (const QString& s : schemas)
            DropServerSchema(s);
        schemas.clear();
    }
};

// The databases of a company in a temporary folder: the station's local
// one, the general registers and the company's shared one, a file beside
// them or a schema of the test server. A benchmark's company derives from
// it and holds its data modules, which go (with the current company) in
// its own destructor, before the databases close; the general databases
// are unset and the server's schema dropped here, last.
struct TBenchCompany {
    QTemporaryDir dir;
    QString schema;
    std::unique_ptr<db::Database> local, general, shared;

    TBenchCompany()
    {
        if (!data::CurrentUser)
            data::CreateDataGlobals();
    }
    TBenchCompany(const TBenchCompany&) = delete;
    TBenchCompany& operator=(const TBenchCompany&) = delete;
    ~TBenchCompany()
    {
        if (general)
            data::SetGeneralDatabases(nullptr, nullptr);
        if (shared && !schema.isEmpty()) {
            shared->close();
            DropServerSchema(schema);
        }
    }

    // The station's local database with its system tables.
    db::Database& OpenLocal(const QString& name, const db::DatabaseOptions& options = CreateOptions())
    {
        using namespace Qt::Literals::StringLiterals;
        local = std::make_unique<db::Database>(name);
        local->setOptions(options);
        local->setPath(dir.filePath(u"Pelorn-L.db"_s));
        local->open();
        tables::MakeTablesLsys(*local);
        return *local;
    }

    // The general registers, set with the local database as the program's
    // general databases.
    db::Database& OpenGeneral(const db::DatabaseOptions& options = CreateOptions())
    {
        using namespace Qt::Literals::StringLiterals;
        general = std::make_unique<db::Database>(u"PelornG"_s);
        general->setOptions(options);
        general->setPath(dir.filePath(u"Pelorn-G.db"_s));
        general->open();
        tables::MakeTablesG2(*general);
        data::SetGeneralDatabases(local.get(), general.get());
        return *general;
    }

    // The company's shared database, without tables: on SQLite a file, on
    // the server the schema `serverSchema`.
    db::Database& OpenShared(Engine engine, const QString& name, const QString& serverSchema,
                             const db::DatabaseOptions& options = CreateOptions())
    {
        using namespace Qt::Literals::StringLiterals;
        shared = std::make_unique<db::Database>(name);
        shared->setOptions(options);
        if (engine == Engine::Postgres) {
            schema = serverSchema;
            shared->setServer(benchServer(), schema);
        } else {
            shared->setPath(dir.filePath(u"Pelorn-S.db"_s));
        }
        shared->open();
        return *shared;
    }
};

// What `make` makes (a company), or nothing with the benchmark skipped
// when the making fails (the server refuses, a table is missing).
template <class Make>
auto MakeOrSkip(benchmark::State& state, Make make) -> decltype(make())
{
    try {
        return make();
    } catch (const db::EngineError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    return nullptr;
}

// Registers each benchmark as "<name>/sqlite" and, when the test server is
// given, as "<name>/postgres", in milliseconds, `iterations` runs each
// (three unless told).
using TEngineBench = void (*)(benchmark::State&, Engine);
inline void RegisterOnEngines(std::initializer_list<std::pair<const char*, TEngineBench>> benches, int iterations = 3)
{
    const std::pair<Engine, const char*> engines[] = {{Engine::Sqlite, "sqlite"}, {Engine::Postgres, "postgres"}};
    for (const auto& [engine, name] : engines) {
        if (engine == Engine::Postgres && benchServer().isEmpty())
            continue;
        for (const auto& [bench, run] : benches)
            benchmark::RegisterBenchmark((std::string(bench) + "/" + name).c_str(), run, engine)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
    }
}

// The program's main. `registerBenches` registers the benchmarks: taking
// an engine, it is called for SQLite and, when the test server is given,
// for the server. `release` frees what the benchmarks kept (their
// companies) before the program's globals go.
// The application is a QCoreApplication unless told (the windows' one).
template <class TApplication = QCoreApplication, class Register, class Release>
int RunBenchmarks(int argc, char** argv, Register registerBenches, Release release)
{
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if constexpr (std::is_invocable_v<Register, Engine>) {
        registerBenches(Engine::Sqlite);
        if (!benchServer().isEmpty())
            registerBenches(Engine::Postgres);
    } else {
        registerBenches();
    }
    benchmark::RunSpecifiedBenchmarks();
    release();
    if (data::CurrentUser)
        data::FreeDataGlobals();
    benchmark::Shutdown();
    return 0;
}

template <class Register>
int RunBenchmarks(int argc, char** argv, Register registerBenches)
{
    return RunBenchmarks(argc, argv, registerBenches, [] {});
}

}  // namespace pelorn::bench
