#pragma once

// The company the payroll benchmarks share: a double-entry company on each
// engine with the ledger's and the payroll's tables and the payroll data
// module open on them, and the plain writes that fill it.
#include "payroll/data/DataModM.h"

#include "bench/BenchCompany.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace pelorn::bench::payroll {

using namespace Qt::Literals::StringLiterals;

using bench::benchServer;
using bench::Engine;
using bench::Exec;
using bench::Insert;
using bench::InsertStatement;
using bench::RegisterOnEngines;
using bench::RunBenchmarks;
using bench::Table;

inline QString Prac(int n) { return u"P%1"_s.arg(n, 5, 10, QChar(u'0')); }

// A double-entry company with the payroll module open on its employees.
struct Company : TBenchCompany {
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
    }
};

inline std::unique_ptr<Company> MakeCompany(Engine engine)
{
    auto c = std::make_unique<Company>();
    c->OpenLocal(u"PelornLL"_s);
    c->OpenGeneral();
    c->OpenShared(engine, u"PelornMS"_s, NumberedSchema(engine, u"payroll"_s));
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
    return bench::MakeOrSkip(state, [engine] { return MakeCompany(engine); });
}

inline int Rows(db::Database& db, const QString& table)
{
    return db.scalar(u"select count(*) from "_s + Table(db, table)).toInt();
}

}  // namespace pelorn::bench::payroll
