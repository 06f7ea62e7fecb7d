#pragma once

// The company the payroll report benchmarks share: the ledger's and the
// payroll's tables of a company on either engine, without its data
// modules, and the work database of the instance, both given to the
// reports.
#include "bench/BenchCompany.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepRun.h"

#include <memory>

namespace pelorn::bench {

struct TPayrollReportsCompany : TBenchCompany {
    std::unique_ptr<db::WorkDatabase> work;

    ~TPayrollReportsCompany()
    {
        reports::ClearReportDatabases();
        work.reset();
    }

    // The databases, the empty tables and the report databases; on the
    // server in a schema of its own named after `what`.
    void OpenReportTables(Engine engine, const QString& what)
    {
        using namespace Qt::Literals::StringLiterals;
        OpenLocal(u"PelornLL"_s);
        OpenGeneral();
        OpenShared(engine, u"PelornMS"_s, NumberedSchema(engine, what));
        tables::MakeTablesL(*shared);
        tables::MakeTablesM(*shared);
        work = engine == Engine::Postgres ? std::make_unique<db::WorkDatabase>(*shared)
                                          : std::make_unique<db::WorkDatabase>(dir.path());
        reports::SetReportDatabase(QString(), shared.get());
        reports::SetReportDatabase(u"WORK"_s, &work->database());
    }
};

}  // namespace pelorn::bench
