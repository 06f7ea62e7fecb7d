// The monthly wages of 5,000 employees (April 2008, salaries with the
// declaration, each with a recurring deduction, two recurring wage
// components and the taxpayer's credit):
// - the computation of the month's wages as the wages table reads them
//   (every calculated figure, nothing stored), against reading the wage
//   rows and the rows the computation reads once by plain SQL;
// - the creation of the period by the payroll module (one unit of work a
//   wage: its detail rows copied from the recurring items, its totals,
//   defaults and computed results, the employee's bases of the year),
//   against plain inserts of the same wage and detail rows, a transaction
//   a wage.
#include "bench/payroll/PayrollBenchSupport.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/data/QMWageCreation.h"
#include "platform/dataset/TField.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QDateTime>

#include <optional>

using namespace pelorn;
using namespace pelorn::bench::payroll;
using namespace Qt::Literals::StringLiterals;

namespace {

// 5,000 employees; PELORN_BENCH_EMPLOYEES asks for another number.
const int kEmployees = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_EMPLOYEES");
    return n > 0 ? n : 5000;
}();

constexpr int kRok = 2008, kMesic = 4;

double Tarif(int n) { return 15000 + (n % 40) * 500; }

// The registers, the employees and their recurring items; no wages.
void FillEmployees(Company& c)
{
    data::LoadShippedRegisters(*c.general, data::TShippedPart::Shared);
    db::Database& db = *c.shared;
    db::Transaction tx = db.begin();
    db.exec(u"insert into "_s + Table(db, u"MODVODY.DB"_s) +
                u" (\"Odvod\", \"Nazev\", \"ZdrPoj\", \"SocPoj\", \"Nem\") values (?, ?, ?, ?, ?)"_s,
            {u"HPP"_s, u"Hlavní pracovní poměr"_s, u"P"_s, u"P"_s, u"A"_s});
    db.exec(u"insert into "_s + Table(db, u"MPLANKAL.DB"_s) +
                u" (\"Rok\", \"Mesic\", \"KalDny\", \"PracDny\", \"Svatek\") values (?, ?, ?, ?, ?)"_s,
            {kRok, kMesic, 30.0, 22.0, 0.0});
    db::Statement zamest = InsertStatement(db, u"MZAMEST.DB"_s,
                                           {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Pojistovna"_s, u"Odvod"_s,
                                            u"MesTarif"_s, u"TydUvazHod"_s, u"TydUvazDnu"_s, u"Prohlaseni"_s});
    db::Statement opsr = InsertStatement(db, u"MOPSR.DB"_s, {u"Klic"_s, u"Prac"_s, u"Nazev"_s, u"Castka"_s});
    db::Statement opsloz = InsertStatement(
        db, u"MOPSLOZ.DB"_s,
        {u"Klic"_s, u"Prac"_s, u"Skladba"_s, u"DruhSkladby"_s, u"TypSkladby"_s, u"Nazev"_s, u"Sazba"_s});
    db::Statement opnezdc =
        InsertStatement(db, u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"Nazev"_s, u"MesCastka"_s});
    for (int n = 1; n <= kEmployees; ++n) {
        Exec(zamest, {Prac(n), u"Jan"_s, u"Novák %1"_s.arg(n), u"111"_s, u"HPP"_s, Tarif(n), 40.0, 5.0, true});
        Exec(opsr, {n, Prac(n), u"Spoření"_s, 500.0});
        Exec(opsloz, {2 * n - 1, Prac(n), u"PREM"_s, u"S"_s, u"C"_s, u"Prémie"_s, 1500.0});
        Exec(opsloz, {2 * n, Prac(n), u"ODM"_s, u"S"_s, u"C"_s, u"Odměny"_s, 800.0});
        Exec(opnezdc, {n, Prac(n), kRok, u"Z"_s, u"Poplatník"_s, 2070.0});
    }
    tx.commit();
}

const QStringList& WageFields()
{
    static const QStringList fields{
        u"Klic"_s,         u"Prac"_s,         u"Rok"_s,          u"Mesic"_s,      u"MzOb"_s,    u"KrestniJmeno"_s,
        u"Prijmeni"_s,     u"Pojistovna"_s,   u"Odvod"_s,        u"MesTarif"_s,   u"DnyVMes"_s, u"HodVMes"_s,
        u"OdpracovaneD"_s, u"OdpracovaneH"_s, u"MesicniMzdaH"_s, u"Prohlaseni"_s, u"Slozky"_s,  u"Srazky"_s,
        u"DanSleva"_s,     u"HrubaMzda"_s,    u"ZaklZP"_s,       u"ZPZa"_s,       u"ZaklSP"_s,  u"SPZa"_s,
        u"TypDan"_s,       u"Dan"_s,          u"ZaklDan"_s,      u"CistaMzda"_s,  u"Dobirka"_s, u"Zmeneno"_s};
    return fields;
}

// The wage row of employee N as the creation stores it.
QVariantList WageValues(int n, int klic)
{
    const double hruba = Tarif(n) + 2300, zp = hruba * 0.045, sp = hruba * 0.08, dan = hruba * 1.35 * 0.15 - 2070;
    return {klic,
            Prac(n),
            kRok,
            kMesic,
            QDate(kRok, kMesic, 1),
            u"Jan"_s,
            u"Novák %1"_s.arg(n),
            u"111"_s,
            u"HPP"_s,
            Tarif(n),
            22.0,
            176.0,
            22.0,
            176.0,
            176.0,
            true,
            2300.0,
            500.0,
            2070.0,
            hruba,
            hruba,
            zp,
            hruba,
            sp,
            u"Z"_s,
            dan,
            hruba * 1.35,
            hruba - zp - sp - dan,
            hruba - zp - sp - dan - 500,
            QDateTime::currentDateTime()};
}

const QStringList kWageDetails{u"MSRAZKY.DB"_s, u"MNEZDC.DB"_s, u"MSLOZKY.DB"_s, u"MROCVZ.DB"_s};

void DeleteWages(Company& c)
{
    db::Database& db = *c.shared;
    db::Transaction tx = db.begin();
    for (const QString& table : kWageDetails + QStringList{u"MMZDY.DB"_s})
        db.exec(u"delete from "_s + Table(db, table));
    tx.commit();
}

// Plain inserts of the month's wages with their detail rows: all in one
// transaction, or each wage with its rows in one of its own (as the
// creation of a period commits them).
void InsertWages(Company& c, bool unitPerWage = false)
{
    db::Database& db = *c.shared;
    std::optional<db::Transaction> tx(db.begin());
    db::Statement wages = InsertStatement(db, u"MMZDY.DB"_s, WageFields());
    db::Statement srazky =
        InsertStatement(db, u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s, u"UID"_s});
    db::Statement nezdc =
        InsertStatement(db, u"MNEZDC.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Typ"_s, u"Castka"_s, u"UID"_s});
    db::Statement slozky = InsertStatement(
        db, u"MSLOZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"Nazev"_s, u"TypSkladby"_s, u"Celkem"_s});
    for (int n = 1; n <= kEmployees; ++n) {
        Exec(wages, WageValues(n, n));
        Exec(srazky, {n, n, u"Spoření"_s, 500.0, 1});
        Exec(nezdc, {n, n, u"Poplatník"_s, u"Z"_s, 2070.0, 1});
        Exec(slozky, {2 * n - 1, n, u"PREM"_s, u"Prémie"_s, u"C"_s, 1500.0});
        Exec(slozky, {2 * n, n, u"ODM"_s, u"Odměny"_s, u"C"_s, 800.0});
        if (unitPerWage && n < kEmployees) {
            tx->commit();
            tx.reset();
            tx.emplace(db.begin());
        }
    }
    tx->commit();
}

std::unique_ptr<Company> MakeWageCompany(benchmark::State& state, Engine engine, bool withWages)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return nullptr;
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
    for (const payroll::TMAgenda& agenda : payroll::PayrollAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    FillEmployees(*c);
    if (withWages) {
        InsertWages(*c);
        c->dmM->taMzdy.Refresh();
    }
    return c;
}

// Every wage of the month read by the wages table with its calculated
// figures, the facts of the period and the employees read afresh.
void BM_ComputeWages(benchmark::State& state, Engine engine)
{
    auto c = MakeWageCompany(state, engine, true);
    if (!c)
        return;
    TFTable& mzdy = c->dmM->taMzdy;
    double total = 0;
    int wages = 0;
    for (auto _ : state) {
        c->dmM->ClearMzdaKontext();
        mzdy.Refresh();
        total = 0;
        wages = 0;
        // A walk of the table, as a report or a check of the month walks it.
        mzdy.DisableControls();
        for (mzdy.First(); !mzdy.Eof(); mzdy.Next()) {
            total += mzdy.FieldByName(u"CaCistaMzda"_s)->AsFloat();
            ++wages;
        }
        mzdy.EnableControls();
    }
    state.counters["wages"] = wages;
    state.counters["net"] = total;
}

// Reads every value of the rows of a statement.
int ReadAll(db::Database& db, const QString& sql, const QVariantList& values = {})
{
    db::Statement st = db.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    int rows = 0;
    while (st.next()) {
        for (int i = 0; i < st.columnCount(); ++i)
            benchmark::DoNotOptimize(st.value(i));
        ++rows;
    }
    return rows;
}

// The floor: the month's wage rows and the rows the computation reads
// (employees, categories, insurers, yearly bases, the calendar's month,
// the yearly parameters and tax bands) each read once.
void BM_ComputeWagesSqlFloor(benchmark::State& state, Engine engine)
{
    auto c = MakeWageCompany(state, engine, true);
    if (!c)
        return;
    db::Database& db = *c->shared;
    int wages = 0;
    for (auto _ : state) {
        wages = ReadAll(db, u"select * from "_s + Table(db, u"MMZDY.DB"_s) + u" where \"Rok\" = ? and \"Mesic\" = ?"_s,
                        {kRok, kMesic});
        ReadAll(db, u"select \"Prac\", \"TydUvazHod\", \"TydUvazDnu\" from "_s + Table(db, u"MZAMEST.DB"_s));
        for (const QString& table : {u"MODVODY.DB"_s, u"MPOJIST.DB"_s})
            ReadAll(db, u"select * from "_s + Table(db, table));
        ReadAll(db, u"select * from "_s + Table(db, u"MROCVZ.DB"_s) + u" where \"Rok\" = ?"_s, {kRok});
        ReadAll(db, u"select * from "_s + Table(db, u"MPLANKAL.DB"_s) + u" where \"Rok\" = ? and \"Mesic\" = ?"_s,
                {kRok, kMesic});
        for (const QString& table : {u"GPARROK.DB"_s, u"GZALDAN.DB"_s})
            ReadAll(*c->general, u"select * from "_s + Table(*c->general, table));
    }
    state.counters["wages"] = wages;
}

// The module's creation of the period, as the command runs it.
void BM_CreatePeriod(benchmark::State& state, Engine engine)
{
    auto c = MakeWageCompany(state, engine, false);
    if (!c)
        return;
    int created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DeleteWages(*c);
        state.ResumeTiming();
        payroll::TMzCreateRun run(*c->dmM, kRok, kMesic);
        QString error;
        while (run.Step(error))
            if (!error.isEmpty()) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
        run.Finish();
        created = run.State().Pocet;
    }
    state.counters["wages"] = created;
}

// The floor: the same wage and detail rows by plain inserts, each wage
// with its rows committed in a transaction of its own.
void BM_CreatePeriodSqlFloor(benchmark::State& state, Engine engine)
{
    auto c = MakeWageCompany(state, engine, false);
    if (!c)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        DeleteWages(*c);
        state.ResumeTiming();
        InsertWages(*c, true);
    }
    state.counters["wages"] = c->shared->scalar(u"select count(*) from "_s + Table(*c->shared, u"MMZDY.DB"_s)).toInt();
}

void Register()
{
    RegisterOnEngines({{"BM_ComputeWages", BM_ComputeWages},
                       {"BM_ComputeWagesSqlFloor", BM_ComputeWagesSqlFloor},
                       {"BM_CreatePeriod", BM_CreatePeriod},
                       {"BM_CreatePeriodSqlFloor", BM_CreatePeriodSqlFloor}},
                      1);
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv, Register); }
