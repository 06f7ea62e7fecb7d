// The payroll steps of the data maintenance over a year of wages: 10,000
// employees × 12 months (120,000 wages; PELORN_BENCH_EMPLOYEES asks for
// another number), every twentieth employee's wages concurrent wages of the
// previous employee's, with 1,000,000 detail rows (two components, two
// absences, two compensations of taken or paid-out leave, a deduction and a
// supplement a wage, a benefit every third wage):
// - the wage step (every wage's detail totals, name and computed figures
//   stored), against reading every wage and detail row in order and
//   updating each wage with one prepared statement in one transaction;
// - the concurrent-employment totals, the yearly bases and the leave, each
//   against a plain grouped query writing the same rows with one prepared
//   statement in one transaction.
#include "bench/payroll/PayrollBenchSupport.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FRounding.h"
#include "payroll/data/QMAgendas.h"

#include <QDate>
#include <QDateTime>

#include <array>

using namespace pelorn;
using namespace pelorn::bench::payroll;
using namespace Qt::Literals::StringLiterals;

namespace {

// Read once at program start. An unset variable, text that is no number, zero or a negative number
// all come out as n <= 0 and give 10000.
const int kEmployees = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_EMPLOYEES");
    return n > 0 ? n : 10000;
}();

// Gives every employee a block of twelve consecutive keys, so a wage's key follows from employee
// and month without a lookup: (1, 1) is 1, (1, 12) is 12, (2, 1) is 13. It holds for mesic from 1
// to 12; a month outside that range would fall into a neighbour's block.
int WageKey(int n, int mesic) { return (n - 1) * 12 + mesic; }

// Derives every employee and wage row from n and mesic alone, so both engines get the same data
// and any figure can be worked out by hand.
void Fill(Company& c)
{
    data::LoadShippedRegisters(*c.general, data::TShippedPart::Shared);
    db::Database& db = *c.shared;
    // One transaction holds the whole load, over a million inserts at the default size; without it
    // each insert would be committed on its own.
    db::Transaction tx = db.begin();
    db.exec(db::SqlBuilder::insert(db.requireTable(u"MODVODY.DB"_s),
                                   {u"Odvod"_s, u"Nazev"_s, u"ZdrPoj"_s, u"SocPoj"_s, u"Nem"_s},
                                   {u"HPP"_s, u"Hlavní pracovní poměr"_s, u"P"_s, u"P"_s, u"A"_s}));
    db::Statement zamest = InsertStatement(
        db, u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Pojistovna"_s, u"Odvod"_s, u"MesTarif"_s});
    db::Statement rocvz = InsertStatement(db, u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s, u"ZaklZP"_s, u"ZaklSP"_s});
    db::Statement dovol = InsertStatement(db, u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s});
    db::Statement mzdy = InsertStatement(
        db, u"MMZDY.DB"_s,
        {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"Pojistovna"_s, u"Odvod"_s, u"MesTarif"_s,
         u"HrubaMzda"_s, u"ZaklZP"_s, u"ZPZa"_s, u"ZaklSP"_s, u"SPZa"_s, u"TypDan"_s, u"PPSKlicMzdy"_s});
    db::Statement slozky =
        InsertStatement(db, u"MSLOZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"TypSkladby"_s, u"Celkem"_s});
    db::Statement neodpr =
        InsertStatement(db, u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"TypSkladby"_s, u"DnyPrac"_s, u"Castka"_s});
    db::Statement nahr = InsertStatement(
        db, u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prac"_s, u"Rok"_s, u"TypSkladby"_s, u"Dny"_s, u"Celkem"_s});
    db::Statement srazky = InsertStatement(db, u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s});
    db::Statement pripl = InsertStatement(
        db, u"MPRIPL.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"TypSkladby"_s, u"Sazba"_s, u"Hod"_s});
    db::Statement davky = InsertStatement(db, u"MDAVKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s});
    // One counter runs through all six detail tables, so a key is unique within its table but the
    // keys there have gaps.
    int detail = 0;
    for (int n = 1; n <= kEmployees; ++n) {
        // Forty different rates from 15000 to 34500 that repeat: employees 1 and 41 both get
        // 15500, employee 40 gets 15000.
        const double tarif = 15000 + (n % 40) * 500;
        Exec(zamest, {Prac(n), u"Jan"_s, u"Novák %1"_s.arg(n), u"111"_s, u"HPP"_s, tarif});
        // The year rows must exist beforehand, because the plain SQL counterparts update MROCVZ
        // and MDOVOL and insert nothing.
        Exec(rocvz, {Prac(n), 2008, 0.0, 0.0});
        Exec(dovol, {Prac(n), 2008, 20.0});
        // True for employees 20, 40 and so on, so the employee n - 1 that the wages point to is
        // always there and is never concurrent itself.
        const bool concurrent = n % 20 == 0 && n > 1;
        for (int mesic = 1; mesic <= 12; ++mesic) {
            const int klic = WageKey(n, mesic);
            // The 2300 over the rate is the sum of the two components inserted below, 1500 + 800.
            // Employee 1 has 15500 + 2300 = 17800, which gives 801 for ZPZa and 1424 for SPZa. The
            // last value links a concurrent wage to the main wage of the same month: employee 20
            // in March has key 231 and points to 219. 0 means no main wage, and the grouped query
            // filters on that.
            Exec(mzdy, {klic, Prac(n), 2008, mesic, QDate(2008, mesic, 1), u"111"_s, u"HPP"_s, tarif, tarif + 2300,
                        tarif + 2300, RoundEx(0, (tarif + 2300) * 0.045), tarif + 2300,
                        RoundEx(0, (tarif + 2300) * 0.08), u"Z"_s, concurrent ? WageKey(n - 1, mesic) : 0});
            Exec(slozky, {++detail, klic, u"PREM"_s, u"C"_s, 1500.0});
            Exec(slozky, {++detail, klic, u"ODM"_s, u"C"_s, 800.0});
            Exec(neodpr, {++detail, klic, u"N"_s, 1.0, 0.0});
            Exec(neodpr, {++detail, klic, u"O"_s, 0.5, 0.0});
            Exec(nahr, {++detail, klic, Prac(n), 2008, u"D"_s, 1.0, 800.0});
            // Together with the D row above, an employee's year has twelve days of D, one of P in
            // December and eleven of S. The leave query sums D and P and passes over S, so the S
            // rows are there to be filtered out.
            Exec(nahr, {++detail, klic, Prac(n), 2008, mesic == 12 ? u"P"_s : u"S"_s, 1.0, 800.0});
            Exec(srazky, {++detail, klic, u"Spoření"_s, 500.0});
            Exec(pripl, {++detail, klic, u"NOC"_s, u"NOC"_s, 10.0, 8.0});
            // The key's block starts at a multiple of 12, so this picks months 3, 6, 9 and 12 for
            // every employee. With the eight rows above that makes 8 × 120,000 + 40,000 =
            // 1,000,000 details at the default size.
            if (klic % 3 == 0)
                Exec(davky, {++detail, klic, u"Nemocenská"_s, 350.0});
        }
    }
    tx.commit();
    // Run after the commit, so that the planner's statistics describe the filled tables and not
    // the empty ones. A company without a schema skips this.
    if (!c.schema.isEmpty())
        for (const QString& t : {u"MMZDY.DB"_s, u"MZAMEST.DB"_s, u"MROCVZ.DB"_s, u"MDOVOL.DB"_s, u"MSLOZKY.DB"_s,
                                 u"MNEODPR.DB"_s, u"MNAHR.DB"_s, u"MSRAZKY.DB"_s, u"MPRIPL.DB"_s, u"MDAVKY.DB"_s})
            db.exec(u"analyze "_s + db::quoteIdentifier(c.schema) + u"."_s + Table(db, t));
    // The rights are set on data::CurrentUser and not in the company, so filling the second
    // engine's company sets the same ones again.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
    for (const pelorn::payroll::TMAgenda& agenda : pelorn::payroll::PayrollAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
}

// The company of each engine, filled once for all the benchmarks of the
// program and taken down before it ends.
std::array<std::unique_ptr<Company>, 2> g_companies;

// Makes and fills the company on the first call for an engine and hands out the same one
// afterwards. The benchmarks call it ahead of their state loop, which keeps the filling out of the
// measured time. On null the state is already marked as skipped and the caller just returns. The
// pointer stays owned by g_companies.
Company* TheCompany(benchmark::State& state, Engine engine)
{
    std::unique_ptr<Company>& c = g_companies[engine == Engine::Postgres ? 1 : 0];
    if (!c) {
        c = MakeCompanyOrSkip(state, engine);
        if (!c)
            return nullptr;
        // A company whose filling failed is dropped, so no benchmark measures half the data. The
        // empty slot makes the next benchmark of that engine try again.
        try {
            Fill(*c);
        } catch (const db::EngineError& e) {
            state.SkipWithError(e.message().toStdString().c_str());
            c.reset();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            c.reset();
        }
    }
    return c.get();
}

// --- the wage step -----------------------------------------------------------------------

void BM_MaintWages(benchmark::State& state, Engine engine)
{
    Company* c = TheCompany(state, engine);
    if (!c)
        return;
    for (auto _ : state)
        c->dmM->MaintRecalcMzdy(nullptr);
    // Counted after the loop, so the query is not part of the measured time.
    state.counters["wages"] = Rows(*c->shared, u"MMZDY.DB"_s);
}

// Fetches each column of each row and drops the value, so that the time covers getting the data
// out and not just stepping through the rows. Returns the number of rows, 0 for an empty table.
int ReadToTheEnd(db::Database& db, const QString& sql)
{
    db::Statement st = db.prepare(sql);
    int rows = 0;
    while (st.next()) {
        for (int i = 0; i < st.columnCount(); ++i)
            st.value(i);
        ++rows;
    }
    return rows;
}

// Every wage and detail row read in order, each wage updated with one
// prepared statement (the figures the step stores), in one transaction.
void BM_MaintWagesPlainSql(benchmark::State& state, Engine engine)
{
    Company* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    // The order is binding: the values passed to the update below are matched to these fourteen
    // names by position, followed by the key for the where clause.
    const QStringList fields{u"Slozky"_s, u"Srazky"_s,    u"Davky"_s,     u"KrestniJmeno"_s, u"Prijmeni"_s,
                             u"Titul"_s,  u"HrubaMzda"_s, u"CistaMzda"_s, u"FillDbl1"_s,     u"FillDbl2"_s,
                             u"Dluh"_s,   u"Dobirka"_s,   u"ZaklDanSn"_s, u"MzOb"_s};
    for (auto _ : state) {
        db::Transaction tx = db.begin();
        std::vector<std::pair<int, QDate>> wages;
        {
            // The keys are collected first, and the enclosing block ends this statement before the
            // updates of the same table begin.
            db::Statement st = db.prepare(u"select * from "_s + Table(db, u"MMZDY.DB"_s) + u" order by \"Klic\""_s);
            // A column position, not a key. With select * both this 0 and the 4 used for MzOb
            // depend on the column order of MMZDY, so a column added ahead of them would shift
            // what is read.
            const int klic = 0;
            while (st.next()) {
                for (int i = 0; i < st.columnCount(); ++i)
                    st.value(i);
                wages.emplace_back(st.integer(klic), st.date(4));
            }
        }
        int details = 0;
        // Fill puts no rows into MNEZDC and MVYKAZ; they are still queried, as part of the cost of
        // reading all the detail tables.
        for (const QString& t : {u"MSLOZKY.DB"_s, u"MNEODPR.DB"_s, u"MNAHR.DB"_s, u"MSRAZKY.DB"_s, u"MPRIPL.DB"_s,
                                 u"MDAVKY.DB"_s, u"MNEZDC.DB"_s, u"MVYKAZ.DB"_s})
            details += ReadToTheEnd(db, u"select * from "_s + Table(db, t) + u" order by \"KlicMzdy\", \"Klic\""_s);
        QStringList sets;
        for (const QString& f : fields)
            sets << db::quoteIdentifier(f) + u" = ?"_s;
        db::Statement update = db.prepare(u"update "_s + Table(db, u"MMZDY.DB"_s) + u" set "_s + sets.join(u", "_s) +
                                          u" where \"Klic\" = ?"_s);
        // Every wage gets the same fixed figures, with just mzOb and the key its own, so this
        // measures reading and storing without any payroll calculation.
        for (const auto& [klic, mzOb] : wages)
            Exec(update, {2300.0, 500.0, 350.0, u"Jan"_s, u"Novák"_s, QString(), 20000.0, 15000.0, 0.0, 0.0, 0.0,
                          15000.0, 0.0, mzOb, klic});
        tx.commit();
        state.counters["details"] = details;
    }
    state.counters["wages"] = Rows(db, u"MMZDY.DB"_s);
}

// --- the grouped steps -------------------------------------------------------------------

void BM_MaintConcurrent(benchmark::State& state, Engine engine)
{
    Company* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    const QString mzdy = db.requireTable(u"MMZDY.DB"_s);
    for (auto _ : state) {
        // The step is handed the connection and works inside the transaction opened here, so the
        // commit belongs to the measured time.
        db::Transaction tx = db.begin();
        c->dmM->UpdateAllPPSTotals(db, mzdy);
        tx.commit();
    }
}

// Every wage's totals set to 0, the sums of the secondary wages by main
// wage read by one grouped query and written with one prepared update.
void BM_MaintConcurrentPlainSql(benchmark::State& state, Engine engine)
{
    Company* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    const QString mzdy = Table(db, u"MMZDY.DB"_s);
    for (auto _ : state) {
        db::Transaction tx = db.begin();
        // Needed because the grouped query returns no row for a wage without secondary wages; a
        // total left from earlier would otherwise stay.
        db.exec(u"update "_s + mzdy +
                u" set \"PPSHrubaMzda\" = 0, \"PPSZPZa\" = 0, \"PPSSPZa\" = 0, \"PPSZaklZP\" = 0, \"PPSZaklSP\" = 0"_s);
        db::Statement update =
            db.prepare(u"update "_s + mzdy +
                       u" set \"PPSHrubaMzda\" = ?, \"PPSZPZa\" = ?, \"PPSSPZa\" = ?, \"PPSZaklZP\" = ?, "
                       u"\"PPSZaklSP\" = ? where \"Klic\" = ? and \"Rok\" = ? and \"Mesic\" = ?"_s);
        // At the default size 500 concurrent employees over 12 months give 6,000 groups of one
        // wage each. The updates made while this is read change the PPS totals, none of which the
        // query uses.
        db::Statement st = db.prepare(
            u"select \"Rok\", \"Mesic\", \"PPSKlicMzdy\", sum(\"HrubaMzda\"), sum(\"ZPZa\"), "
            u"sum(\"SPZa\"), sum(\"ZaklZP\"), sum(\"ZaklSP\") from "_s +
            mzdy + u" where \"PPSKlicMzdy\" <> 0 group by 1, 2, 3"_s);
        int groups = 0;
        while (st.next()) {
            // Columns 3 to 7 are the sums; then come the main wage's key, the year and the month
            // for the where clause. A total therefore reaches a main wage only if its year and
            // month match those of the secondary wages.
            Exec(update, {st.real(3), st.real(4), st.real(5), st.real(6), st.real(7), st.integer(2), st.integer(0),
                          st.integer(1)});
            ++groups;
        }
        tx.commit();
        state.counters["groups"] = groups;
    }
}

void BM_MaintYearlyBases(benchmark::State& state, Engine engine)
{
    Company* c = TheCompany(state, engine);
    if (!c)
        return;
    for (auto _ : state)
        c->dmM->MaintRecalcRocVz(nullptr);
}

void BM_MaintLeave(benchmark::State& state, Engine engine)
{
    Company* c = TheCompany(state, engine);
    if (!c)
        return;
    for (auto _ : state)
        c->dmM->MaintRecalcDovol(nullptr);
}

// The rows of the year table set to 0, the grouped sums written into them
// with one prepared update, in one transaction.
void GroupedYearSums(benchmark::State& state, Engine engine, const QString& table, const QString& fieldA,
                     const QString& fieldB, const QString& query)
{
    // The query passed in must return Prac, Rok, the sum for fieldA and the sum for fieldB in this
    // order, since the columns are read by position.
    Company* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    const QString year = Table(db, table);
    const QString a = db::quoteIdentifier(fieldA), b = db::quoteIdentifier(fieldB);
    for (auto _ : state) {
        db::Transaction tx = db.begin();
        // Clears the employees and years that the query returns no row for, which the updates
        // below would leave untouched.
        db.exec(u"update "_s + year + u" set "_s + a + u" = 0, "_s + b + u" = 0"_s);
        // A group without a row in the year table updates nothing and is still counted in rows.
        // Zmeneno changes just on the rows matched here, not on those merely set to 0.
        db::Statement update = db.prepare(u"update "_s + year + u" set "_s + a + u" = ?, "_s + b +
                                          u" = ?, \"Zmeneno\" = ? where \"Prac\" = ? and \"Rok\" = ?"_s);
        db::Statement st = db.prepare(query);
        const QDateTime now = QDateTime::currentDateTime();
        int rows = 0;
        while (st.next()) {
            Exec(update, {st.real(2), st.real(3), now, st.text(0), st.integer(1)});
            ++rows;
        }
        tx.commit();
        state.counters["rows"] = rows;
    }
}

void BM_MaintYearlyBasesPlainSql(benchmark::State& state, Engine engine)
{
    Company* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    // Employee 1 has twelve wages of 17800, so both bases come to 213600 for 2008 as long as the
    // wages are as Fill left them.
    GroupedYearSums(state, engine, u"MROCVZ.DB"_s, u"ZaklZP"_s, u"ZaklSP"_s,
                    u"select \"Prac\", \"Rok\", sum(\"ZaklZP\"), sum(\"ZaklSP\") from "_s + Table(db, u"MMZDY.DB"_s) +
                        u" group by \"Prac\", \"Rok\""_s);
}

void BM_MaintLeavePlainSql(benchmark::State& state, Engine engine)
{
    Company* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    // Wages supply the employee and year, the joined MNAHR rows the days. One pass yields both
    // sums by sorting each row's days into its own column: with the filled data 12 for D and 1 for
    // P per employee.
    GroupedYearSums(state, engine, u"MDOVOL.DB"_s, u"Vybrana"_s, u"Proplacena"_s,
                    u"select w.\"Prac\", w.\"Rok\", sum(case when n.\"TypSkladby\" = 'D' then n.\"Dny\" else 0 end), "
                    u"sum(case when n.\"TypSkladby\" = 'P' then n.\"Dny\" else 0 end) from "_s +
                        Table(db, u"MMZDY.DB"_s) + u" w join "_s + Table(db, u"MNAHR.DB"_s) +
                        u" n on n.\"KlicMzdy\" = w.\"Klic\" where n.\"TypSkladby\" in ('D', 'P') group by w.\"Prac\", "
                        u"w.\"Rok\""_s);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(
        argc, argv,
        [] {
            // The companies are shared, so what one benchmark writes the later ones see. The plain
            // wage step stands last in the list; it sets HrubaMzda, which the concurrent totals
            // add up, to 20000 on every wage.
            RegisterOnEngines({{"BM_MaintConcurrent", BM_MaintConcurrent},
                               {"BM_MaintConcurrentPlainSql", BM_MaintConcurrentPlainSql},
                               {"BM_MaintYearlyBases", BM_MaintYearlyBases},
                               {"BM_MaintYearlyBasesPlainSql", BM_MaintYearlyBasesPlainSql},
                               {"BM_MaintLeave", BM_MaintLeave},
                               {"BM_MaintLeavePlainSql", BM_MaintLeavePlainSql},
                               {"BM_MaintWages", BM_MaintWages},
                               {"BM_MaintWagesPlainSql", BM_MaintWagesPlainSql}});
        },
        [] {
            // Releases the companies here and not with the other globals at program exit, where
            // the order of destruction across source files is not fixed. A slot that was never
            // filled is null, and resetting it does nothing.
            for (std::unique_ptr<Company>& c : g_companies)
                c.reset();
        });
}
