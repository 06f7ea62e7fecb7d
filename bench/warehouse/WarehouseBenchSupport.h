#pragma once

// The company the stock benchmarks share: the ledger's and the warehouse's
// tables in databases of a large page cache (MakeTables), and the key
// generators, the ledger and the stock data module open on them once the
// benchmark has filled its rows (OpenModules, or the modules a benchmark
// opens its own way); they go, with the current company, before the
// databases close.
#include "invoicing/data/DataModS.h"

#include "bench/BenchCompany.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace pelorn::bench {

struct TWarehouseCompany : TBenchCompany {
    std::unique_ptr<data::TdmLsys> lsys;
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<invoicing::TdmS> dmS;

    ~TWarehouseCompany()
    {
        dmS.reset();
        dmL.reset();
        lsys.reset();
        data::SetCurrentFirma(nullptr);
    }

    // The empty tables; on the server in the schema `serverSchema`.
    void MakeTables(Engine engine, const QString& serverSchema)
    {
        using namespace Qt::Literals::StringLiterals;
        db::DatabaseOptions o = CreateOptions();
        o.cacheKiB = 262144;
        OpenLocal(u"PelornSL"_s, o);
        OpenShared(engine, u"PelornSS"_s, serverSchema, o);
        tables::MakeTablesL(*shared);
        if (!tables::MakeTablesS(*shared))
            throw std::runtime_error("bench: warehouse tables");
    }

    // The modules open on the filled tables, this company the current one.
    void OpenModules()
    {
        lsys = std::make_unique<data::TdmLsys>();
        QString error;
        if (!lsys->OpenData(local.get(), shared.get(), false, error))
            throw std::runtime_error("bench: key generators " + error.toStdString());
        firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        data::SetCurrentFirma(firma.get());
        dmL = std::make_unique<ledger::TdmL>();
        dmL->OpenData(local.get(), shared.get(), false, error);
        dmS = std::make_unique<invoicing::TdmS>(*dmL);
        if (!dmS->OpenData(local.get(), shared.get(), false, error))
            throw std::runtime_error("bench: " + error.toStdString());
    }
};

}  // namespace pelorn::bench
