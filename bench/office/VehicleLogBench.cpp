// "Přepočet knihy jízd" of the office maintenance over 100,000 trips of 50
// vehicles entered with readings that do not follow and keys out of date
// order: each vehicle's odometer chain, its totals and its trips' keys
// renumbered in the order of date and departure, one unit a vehicle, run
// as the office module's data phase without record checks. The floor: one
// ordered scan of the same trips and the same updates (readings and key of
// every trip, the totals of every vehicle) by prepared statements in one
// transaction.
#include "bench/BenchCompany.h"
#include "office/data/DataModK.h"

#include "admin/data/QGUdrzbaItem.h"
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

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;
using pelorn::bench::Exec;
using pelorn::bench::InsertStatement;

namespace {

// 100,000 trips; PELORN_BENCH_TRIPS asks for another number.
const int kTrips = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_TRIPS");
    return n > 0 ? n : 100000;
}();
const int kVehicles = 50;

QString Vehicle(int n) { return u"V%1"_s.arg(n, 2, 10, QChar(u'0')); }

// The data phase alone, never cancelled, with no folder or rule module.
class TBenchItem : public admin::TUdrzbaItem {
public:
    TBenchItem() : TUdrzbaItem(u"Firma"_s)
    {
        OnStepEnd = [this](TUdrzbaItem&, const QStringList&, const QStringList&, const QStringList& critical,
                           std::int64_t) { Critical << critical; };
    }
    QStringList Critical;

protected:
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }
};

// A company with the office module open on its 50 vehicles and their trips:
// dates over 2008 with a departure time, keys drawn at random, readings
// that do not follow.
struct Company : bench::TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<data::TdmLsys> dmLsys;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<office::TdmK> dmK;

    ~Company()
    {
        dmK.reset();
        dmL.reset();
        dmLsys.reset();
        data::SetCurrentFirma(nullptr);
        data::SetGeneralDatabases(nullptr, nullptr);
    }

    void Fill()
    {
        db::Database& db = *shared;
        std::mt19937 rng(83);
        std::vector<int> keys(kTrips);
        for (int i = 0; i < kTrips; ++i)
            keys[i] = i + 1;
        std::shuffle(keys.begin(), keys.end(), rng);
        db::Transaction tx = db.begin();
        db::Statement vehicles = InsertStatement(
            db, u"KAUTA.DB"_s, {u"Vozidlo"_s, u"Nazev"_s, u"PocStavKm"_s, u"KonStavTach"_s, u"PrumSpotreba"_s});
        for (int v = 1; v <= kVehicles; ++v)
            Exec(vehicles, {Vehicle(v), u"Vozidlo %1"_s.arg(v), 1000 * v, 0, 7.5});
        db::Statement trips = InsertStatement(
            db, u"KJIZDY.DB"_s,
            {u"Vozidlo"_s, u"Klic"_s, u"Datum"_s, u"CasOdjezdu"_s, u"PocStavTachometru"_s, u"KonStavTachometru"_s,
             u"Vzdalenost"_s, u"PHM"_s, u"PlacenoPHM"_s, u"Soukrome"_s, u"TamZpet"_s, u"Prives"_s});
        std::uniform_int_distribution<int> day(0, 365), minute(0, 24 * 60 - 1), km(1, 600);
        for (int i = 0; i < kTrips; ++i) {
            const int d = km(rng);
            Exec(trips, {Vehicle(1 + i % kVehicles), keys[i], QDate(2008, 1, 1).addDays(day(rng)),
                         QTime(0, 0).addSecs(60 * minute(rng)), 0, d, d, d * 0.07, d * 2.5, false, false, false});
        }
        tx.commit();
    }

    void Analyze()
    {
        if (schema.isEmpty())
            return;
        for (const QString& table : {u"KAUTA.DB"_s, u"KJIZDY.DB"_s})
            shared->exec(u"analyze "_s + db::quoteIdentifier(schema) + u"."_s +
                         db::quoteIdentifier(shared->requireTable(table)));
    }
};

std::unique_ptr<Company> MakeCompany(Engine engine)
{
    auto c = std::make_unique<Company>();
    c->OpenLocal(u"PelornLL"_s);
    data::SetGeneralDatabases(c->local.get(), c->local.get());
    c->OpenShared(engine, u"PelornKS"_s, bench::NumberedSchema(engine, u"office"_s));
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesK(*c->shared);
    c->Fill();
    c->Analyze();
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    data::SetCurrentFirma(c->firma.get());
    data::CurrentUser->SetFirmaAccess(c->firma->FirmaId(), true);
    QString error;
    c->dmLsys = std::make_unique<data::TdmLsys>();
    if (!c->dmLsys->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    c->dmL = std::make_unique<ledger::TdmL>();
    if (!c->dmL->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    c->dmL->SetFirmaKind(u"P"_s);
    c->dmK = std::make_unique<office::TdmK>(*c->dmL);
    if (!c->dmK->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    return c;
}

std::unique_ptr<Company> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
{
    return bench::MakeOrSkip(state, [engine] { return MakeCompany(engine); });
}

// The vehicles' stored kilometres, which both paths bring to the sum of
// every trip's distance.
qint64 StoredKm(db::Database& db)
{
    return db.scalar(u"select sum(\"CelkemUjeteKm\") from "_s + db::quoteIdentifier(db.requireTable(u"KAUTA.DB"_s)))
        .toLongLong();
}

// The office module's data phase without record checks: the totals reset,
// the consumption recount (no types), the vehicle log recount and the
// forms' memo keys (no forms), with the init and finish steps.
void BM_RecalcJizdy(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    for (auto _ : state) {
        TBenchItem item;
        item.Options.CheckRecords = false;
        c->dmK->MaintainData(&item);
        if (!item.Critical.isEmpty())
            state.SkipWithError(item.Critical.join(u'\n').toStdString().c_str());
    }
    state.counters["km"] = double(StoredKm(*c->shared));
}

// One ordered scan of every trip, then each trip's readings and new key
// (above every stored key) and each vehicle's last reading and totals, by
// prepared statements (the trips' updates on a server sent without
// waiting); in one transaction, or in a unit a vehicle.
void PlainSqlRecalc(db::Database& db, bool unitAVehicle)
{
    const QString trips = db::quoteIdentifier(db.requireTable(u"KJIZDY.DB"_s));
    const QString vehicles = db::quoteIdentifier(db.requireTable(u"KAUTA.DB"_s));
    struct TTrip {
        int klic, vzdalenost;
        double phm, placeno;
    };
    std::map<QString, std::vector<TTrip>> byVehicle;
    int key = 0;
    {
        db::Statement st = db.prepare(u"select \"Vozidlo\", \"Klic\", \"Vzdalenost\", \"PHM\", \"PlacenoPHM\" from "_s +
                                      trips + u" order by \"Vozidlo\", \"Datum\", \"CasOdjezdu\", \"Klic\""_s);
        while (st.next()) {
            byVehicle[st.text(0)].push_back({st.integer(1), st.integer(2), st.real(3), st.real(4)});
            key = std::max(key, st.integer(1));
        }
    }
    std::optional<db::Transaction> whole;
    if (!unitAVehicle)
        whole.emplace(db.begin());
    db::Statement start = db.prepare(u"select \"PocStavKm\" from "_s + vehicles + u" where \"Vozidlo\" = ?"_s);
    db::Statement trip =
        db.prepare(u"update "_s + trips +
                   u" set \"PocStavTachometru\" = ?, \"KonStavTachometru\" = ?, \"Klic\" = ? where \"Vozidlo\" = ? "
                   u"and \"Klic\" = ?"_s);
    db::Statement vehicle = db.prepare(u"update "_s + vehicles +
                                       u" set \"KonStavTach\" = ?, \"CelkemUjeteKm\" = ?, \"CelkemCerpano\" = ?, "
                                       u"\"Celkem\" = ? where \"Vozidlo\" = ?"_s);
    for (const auto& [code, list] : byVehicle) {
        std::optional<db::Transaction> unit;
        if (unitAVehicle)
            unit.emplace(db.begin());
        start.bind(1, code);
        int reading = start.next() ? start.integer(0) : 0;
        start.reset();
        int km = 0;
        double fuel = 0, paid = 0;
        for (const TTrip& t : list) {
            const int end = reading + t.vzdalenost;
            trip.bindAll({reading, end, ++key, code, t.klic});
            trip.queue();
            reading = end;
            km += t.vzdalenost;
            fuel += t.phm;
            paid += t.placeno;
        }
        Exec(vehicle, {reading, km, fuel, paid, code});
        if (unit)
            unit->commit();
    }
    if (whole)
        whole->commit();
}

// The floor: the recount in plain SQL in one transaction.
void BM_PlainSqlFloor(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    for (auto _ : state)
        PlainSqlRecalc(*c->shared, false);
    state.counters["km"] = double(StoredKm(*c->shared));
}

// The floor with a commit a vehicle, which rewrites the same pages again.
void BM_PlainSqlFloorUnitAVehicle(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    for (auto _ : state)
        PlainSqlRecalc(*c->shared, true);
    state.counters["km"] = double(StoredKm(*c->shared));
}

void Register()
{
    bench::RegisterOnEngines({{"BM_RecalcJizdy", BM_RecalcJizdy},
                              {"BM_PlainSqlFloor", BM_PlainSqlFloor},
                              {"BM_PlainSqlFloorUnitAVehicle", BM_PlainSqlFloorUnitAVehicle}},
                             3);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, Register); }
