// Final invoices made from 1,000 marked advance invoices of 10 items each
// (in units of work of 250 invoices: each header numbered with the retry,
// its receivable, its items and the settlement item, the source's link and
// receivable; the series' next number once per unit) against plain SQL
// inserting the same header and item rows (every value the generation
// stores, taken from a run of it) in one transaction; and against plain SQL
// writing every row the generation writes (the receivables too, and the
// sources' links).
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSIssuedCommands.h"
#include "invoicing/data/QSIssuedRows.h"

#include "bench/BenchCompany.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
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

#include <map>
#include <memory>
#include <stdexcept>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::benchServer;
using pelorn::bench::Engine;
using pelorn::bench::Exec;
using pelorn::bench::InsertStatement;
using pelorn::bench::RegisterOnEngines;

namespace {

constexpr int kAdvances = 1000;
constexpr int kItems = 10;

const QStringList kHeaderFields = {u"DoklSRada"_s,     u"DoklSCislo"_s,   u"DokladS"_s,       u"Agenda"_s,
                                   u"TypDokladu"_s,    u"Firma"_s,        u"KdyVyhotUD"_s,    u"KdyUskutUP"_s,
                                   u"DatumDPH"_s,      u"Mena"_s,         u"Druh"_s,          u"TypDPH"_s,
                                   u"SazbaDPHz"_s,     u"ZaklDPHz"_s,     u"DPHz"_s,          u"Celkem"_s,
                                   u"CelkemVlastni"_s, u"PocetPolozek"_s, u"ZpusobUctovani"_s};
const QStringList kItemFields = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,          u"KlicPol"_s,
                                 u"Text"_s,      u"Mnozstvi"_s,   u"ZaklJednVJedn"_s, u"JednCena"_s,
                                 u"ZakladDPH"_s, u"SazbaDPH"_s,   u"CelkemDPH"_s,     u"Zaloha"_s};

QVariantList HeaderValues(const QString& rada, const QString& cislo, const QString& typ)
{
    const QDate date(2008, 3, 15);
    return {rada,     cislo,   rada + cislo, u"VF"_s, typ,    u"P1"_s, date,   date,   date,
            u"CZK"_s, u"PR"_s, u"U"_s,       19.0,    1000.0, 190.0,   1190.0, 1190.0, kItems + (typ == u"F"_s ? 1 : 0),
            u"P"_s};
}

QVariantList ItemValues(const QString& rada, const QString& cislo, int klic)
{
    return {rada, cislo, klic, klic, u"Položka %1"_s.arg(klic), 1.0, 1.0, 100.0, 100.0, 19.0, 19.0, false};
}

// A double-entry company with the series "ZF" (advances) and "FV"
// (invoices) and 1,000 paid advance invoices of 10 items each.
struct Company : bench::TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<invoicing::TdmS> dmS;
    std::vector<invoicing::TIssuedKey> sources;

    ~Company()
    {
        dmS.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }

    void Fill()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        for (const auto& [rada, typ] : {std::pair{u"ZF"_s, u"Z"_s}, std::pair{u"FV"_s, u"F"_s}})
            db.exec(db::SqlBuilder::insert(
                db.requireTable(u"LDOKLADY.DB"_s),
                {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s, u"Ucet"_s},
                {rada, rada, u"0000001"_s, u"VF"_s, typ, u"311000"_s}));
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LDRUHY.DB"_s), {u"Druh"_s, u"UcetMD"_s, u"UcetD"_s},
                                       {u"PR"_s, u"311000"_s, u"602000"_s}));
        db::Statement headers = InsertStatement(db, u"SVFH.DB"_s, kHeaderFields);
        db::Statement items = InsertStatement(db, u"SVFP.DB"_s, kItemFields);
        db::Statement pz = InsertStatement(
            db, u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Uhrazeno"_s, u"DatumPoslUhrady"_s});
        for (int n = 1; n <= kAdvances; ++n) {
            const QString cislo = QString::number(n).rightJustified(7, u'0');
            Exec(headers, HeaderValues(u"ZF"_s, cislo, u"Z"_s));
            for (int k = 1; k <= kItems; ++k)
                Exec(items, ItemValues(u"ZF"_s, cislo, k));
            Exec(pz, {u"ZF"_s, cislo, u"ZF"_s + cislo, 1190.0, QDate(2008, 3, 20)});
            sources.push_back({u"ZF"_s, cislo});
        }
        tx.commit();
    }

    // The generated invoices removed and the advances unlinked again.
    void Reset()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        const auto fv = db::SqlBuilder::equals({u"DoklSRada"_s}, {u"FV"_s});
        for (const QString& table : {u"SVFH.DB"_s, u"SVFP.DB"_s, u"CPZ.DB"_s, u"CPZZ.DB"_s})
            db.exec(db::SqlBuilder::remove(db.requireTable(table), fv));
        db.exec(db::SqlBuilder::update(db.requireTable(u"SVFH.DB"_s), {u"SouvisejiciDoklad"_s}, {QVariant()}));
        db.exec(db::SqlBuilder::update(db.requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0000001"_s},
                                       db::SqlBuilder::equals({u"Rada"_s}, {u"FV"_s})));
        tx.commit();
    }
};

std::unique_ptr<Company> MakeCompany(Engine engine)
{
    auto c = std::make_unique<Company>();
    c->OpenLocal(u"PelornLL"_s);
    c->OpenShared(engine, u"PelornLS"_s, bench::NumberedSchema(engine, u"issued"_s));
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesC(*c->shared);
    tables::MakeTablesS(*c->shared);
    c->Fill();
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    c->firma->SetPlatDPH(true);
    data::SetCurrentFirma(c->firma.get());
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(u"P"_s);
    c->dmS = std::make_unique<invoicing::TdmS>(*c->dmL);
    c->dmS->OpenData(c->local.get(), c->shared.get(), false, error);
    if (engine == Engine::Postgres) {
        // The statistics of this company's tables; other schemas of the
        // server may come and go meanwhile.
        for (const QString& table : {u"SVFH.DB"_s, u"SVFP.DB"_s, u"CPZ.DB"_s, u"LDOKLADY.DB"_s})
            c->shared->exec(u"analyze "_s + db::quoteIdentifier(c->schema) + u"."_s +
                            db::quoteIdentifier(c->shared->requireTable(table)));
    }
    return c;
}

// The company of the engine, or the reason it could not be made.
std::unique_ptr<Company> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
{
    try {
        return MakeCompany(engine);
    } catch (const db::EngineError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
    return nullptr;
}

void BM_FinalInvoicesFromAdvances(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    invoicing::TSIssuedDocs docs(*c->dmS);
    for (auto _ : state) {
        const auto result = docs.Generate(c->sources, u"FV"_s);
        if (result.Created.size() != size_t(kAdvances))
            state.SkipWithError("not every invoice was made");
        state.PauseTiming();
        c->Reset();
        state.ResumeTiming();
    }
}

// The rows a generation stored, every value as stored, and the plain SQL
// that writes them again: per table one prepared insert of the fields that
// hold a value in any of its rows.
struct TStoredRows {
    struct TTableRows {
        QString table;
        QStringList fields;
        std::vector<QVariantList> rows;
    };
    std::vector<TTableRows> tables;
    std::vector<invoicing::TIssuedKey> sources;  // for the links: each source names its invoice
    QStringList designations;                    // of the invoices, in the order of the sources

    static TStoredRows Of(Company& c, const QStringList& tableNames)
    {
        db::Database& db = *c.shared;
        invoicing::TSIssuedDocs docs(*c.dmS);
        const auto result = docs.Generate(c.sources, u"FV"_s);
        if (result.Created.size() != size_t(kAdvances))
            throw std::runtime_error("not every invoice was made");
        TStoredRows stored;
        stored.sources = c.sources;
        for (const invoicing::TIssuedKey& key : result.Created)
            stored.designations << key.Rada + key.Cislo;
        for (const QString& name : tableNames) {
            const QString table = db.requireTable(name);
            const std::vector<invoicing::TIssuedRow> rows = invoicing::ReadIssuedRows(
                db, table, db::SqlBuilder::equals({u"DoklSRada"_s}, {u"FV"_s}), {u"DoklSRada"_s, u"DoklSCislo"_s});
            TTableRows t{name, {}, {}};
            if (rows.empty())
                continue;
            std::vector<int> used;
            for (int i = 0; i < rows.front().Names.size(); ++i)
                for (const invoicing::TIssuedRow& row : rows)
                    if (!row.Values.at(i).isNull()) {
                        used.push_back(i);
                        t.fields << row.Names.at(i);
                        break;
                    }
            for (const invoicing::TIssuedRow& row : rows) {
                QVariantList values;
                for (const int i : used)
                    values << row.Values.at(i);
                t.rows.push_back(std::move(values));
            }
            stored.tables.push_back(std::move(t));
        }
        c.Reset();
        return stored;
    }

    // The rows inserted, and with links the sources' two links set, in one
    // transaction.
    void Write(db::Database& db, bool links) const
    {
        db::Transaction tx = db.begin();
        for (const TTableRows& t : tables) {
            db::Statement insert = InsertStatement(db, t.table, t.fields);
            for (const QVariantList& row : t.rows)
                Exec(insert, row);
        }
        if (links) {
            const auto key = db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV"_s, u"FV"_s});
            for (const QString& name : {u"SVFH.DB"_s, u"CPZ.DB"_s}) {
                db::Statement link =
                    db.prepare(db::SqlBuilder::update(db.requireTable(name), {u"SouvisejiciDoklad"_s}, {u"FV"_s}, key));
                for (size_t n = 0; n < sources.size(); ++n)
                    Exec(link, {designations.at(qsizetype(n)), sources[n].Rada, sources[n].Cislo});
            }
        }
        tx.commit();
    }
};

// The floor: the same header and item rows (the settlement items among
// them) inserted by prepared statements in one transaction.
void BM_PlainSqlFloor(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    const TStoredRows stored = TStoredRows::Of(*c, {u"SVFH.DB"_s, u"SVFP.DB"_s});
    for (auto _ : state) {
        stored.Write(*c->shared, false);
        state.PauseTiming();
        c->Reset();
        state.ResumeTiming();
    }
}

// Every row the generation writes by plain SQL in one transaction: the
// headers, items, receivables and their payments rows, and the sources'
// links in their headers and receivables.
void BM_PlainSqlAllRows(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    const TStoredRows stored = TStoredRows::Of(*c, {u"SVFH.DB"_s, u"SVFP.DB"_s, u"CPZ.DB"_s, u"CPZZ.DB"_s});
    for (auto _ : state) {
        stored.Write(*c->shared, true);
        state.PauseTiming();
        c->Reset();
        state.ResumeTiming();
    }
}

void Register()
{
    RegisterOnEngines({{"BM_FinalInvoicesFromAdvances", BM_FinalInvoicesFromAdvances},
                       {"BM_PlainSqlFloor", BM_PlainSqlFloor},
                       {"BM_PlainSqlAllRows", BM_PlainSqlAllRows}},
                      3);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, Register); }
