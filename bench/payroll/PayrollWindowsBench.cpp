// The personnel window over 10,000 employees with 1,000,000 rows in its
// nine detail tables and the monthly wages window over 120,000 wages (1,000
// employees, ten years) with 960,000 rows in its eight detail tables (one
// row of each a wage), against the same steps on 100 employees and 1,200
// wages: the windows read their tables through keyset cursors, so a step
// must not grow with the tables. Beside them two commands over many rows against the plain SQL
// that does the same: the new leave year of every employee against one
// INSERT ... SELECT, and the lock of every wage up to a date against one
// UPDATE, each in one transaction.
#include "bench/payroll/PayrollBenchSupport.h"

#include "bench/BenchWindows.h"
#include "data/QAccessEntities.h"
#include "data/QReportsIni.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFAbsDbTabs.h"
#include "payroll/data/QMBulk.h"
#include "payroll/forms/EMMzdy.h"
#include "payroll/forms/EMZamest.h"
#include "payroll/forms/QMFormsCommands.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

using bench::Flush;
using bench::TBenchMain;
using bench::payroll::Prac;

// The detail rows of one employee in the personnel window's tables: a
// hundred in all.
constexpr int kOpSloz = 15, kOpSr = 15, kOpNezdC = 15, kDovol = 10, kDeti = 10, kPrijm = 10, kNesch = 10, kArMz = 10,
              kRocVz = 5;
// The last year of the wages and of the leave rows.
constexpr int kLastYear = 2008;

// Answers every question Yes and every box OK.
class TYesToAll : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString&, int flags) override
    {
        return (flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    void BringToFront() override {}
};

// The year and the date the commands ask.
class TBulkAnswers : public payroll::TMBulkAsk {
public:
    bool AskYear(const QString&, const QString&, int& year) override
    {
        year = kLastYear + 1;
        return true;
    }
    bool AskDate(const QString&, const QString&, QDate& date) override
    {
        date = QDate(kLastYear, 12, 31);
        return true;
    }
};

void InsertRows(db::Database& database, const QString& table, const QStringList& fields,
                const std::function<void(db::Statement&)>& rows)
{
    db::Statement st = bench::payroll::InsertStatement(database, table, fields);
    rows(st);
}

// Employees P00000.. with their name and address; a hundred detail rows of
// each in the personnel window's nine tables.
void FillEmployees(db::Database& database, int employees, bool details)
{
    db::Transaction tx(database);
    InsertRows(database, u"MZAMEST.DB"_s,
               {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s,
                u"Odvod"_s, u"DatumNastupu"_s},
               [&](db::Statement& st) {
                   static const char16_t* const names[] = {u"Novák", u"Dvořák", u"Černý", u"Procházková"};
                   for (int e = 0; e < employees; ++e)
                       bench::payroll::Exec(
                           st, {Prac(e), u"Jan"_s, QString::fromUtf16(names[e % 4]), QString::number(e),
                                u"Dlouhá %1"_s.arg(e % 200), u"110 00"_s, u"Praha"_s, u"HPP"_s, QDate(2000, 1, 1)});
               });
    if (!details) {
        tx.commit();
        return;
    }
    int klic = 0;
    const auto keyed = [&](const QString& table, const QStringList& more, int perEmployee,
                           const std::function<QVariantList(int e, int i)>& values) {
        InsertRows(database, table, QStringList{u"Klic"_s, u"Prac"_s} + more, [&](db::Statement& st) {
            for (int e = 0; e < employees; ++e)
                for (int i = 0; i < perEmployee; ++i)
                    bench::payroll::Exec(st, QVariantList{++klic, Prac(e)} + values(e, i));
        });
    };
    keyed(u"MOPSLOZ.DB"_s, {u"Skladba"_s, u"Nazev"_s, u"Sazba"_s}, kOpSloz, [](int, int i) {
        return QVariantList{u"S%1"_s.arg(i), u"Složka %1"_s.arg(i), 100.0 + i};
    });
    keyed(u"MOPSR.DB"_s, {u"Nazev"_s, u"Castka"_s}, kOpSr, [](int, int i) {
        return QVariantList{u"Srážka %1"_s.arg(i), 50.0 + i};
    });
    keyed(u"MOPNEZDC.DB"_s, {u"Rok"_s, u"Typ"_s, u"MesCastka"_s}, kOpNezdC, [](int, int i) {
        return QVariantList{kLastYear - i, u"Z"_s, 2070.0};
    });
    keyed(u"MNESCH.DB"_s, {u"Skladba"_s, u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s}, kNesch, [](int, int i) {
        const QDate from(kLastYear - i, 3, 3);
        return QVariantList{u"NEM"_s, from, from.addDays(4), 5.0};
    });
    keyed(u"MARMZ.DB"_s, {u"Rok"_s, u"Mesic"_s, u"HrubaMzda"_s}, kArMz, [](int, int i) {
        return QVariantList{kLastYear - 1 - i / 12, i % 12 + 1, 20000.0};
    });
    const auto perYear = [&](const QString& table, const QStringList& more, int years,
                             const std::function<QVariantList(int year)>& values) {
        InsertRows(database, table, QStringList{u"Prac"_s, u"Rok"_s} + more, [&](db::Statement& st) {
            for (int e = 0; e < employees; ++e)
                for (int y = 0; y < years; ++y)
                    bench::payroll::Exec(st, QVariantList{Prac(e), kLastYear - y} + values(kLastYear - y));
        });
    };
    perYear(u"MDOVOL.DB"_s, {u"Narok"_s, u"Vybrana"_s, u"Proplacena"_s, u"ZMinRoku"_s}, kDovol, [](int) {
        return QVariantList{25.0, 20.0, 0.0, 0.0};
    });
    perYear(u"MROCVZ.DB"_s, {u"ZaklSP"_s}, kRocVz, [](int) { return QVariantList{240000.0}; });
    const auto named = [&](const QString& table, const QString& nameField, const QString& prefix, int count) {
        InsertRows(database, table, {u"Prac"_s, nameField}, [&](db::Statement& st) {
            for (int e = 0; e < employees; ++e)
                for (int i = 0; i < count; ++i)
                    bench::payroll::Exec(st, {Prac(e), prefix + QString::number(i)});
        });
    };
    named(u"MDETI.DB"_s, u"Jmeno"_s, u"Dítě "_s, kDeti);
    named(u"MPRIJM.DB"_s, u"Prijmeni"_s, u"Příjmení "_s, kPrijm);
    tx.commit();
}

// The wages of every employee for Years years to December of the last
// year, each with one row in each of the wages window's eight detail
// tables: 120,000 wages give 960,000 detail rows.
void FillWages(db::Database& database, int employees, int years)
{
    db::Transaction tx(database);
    int klic = 0;
    db::Statement wage =
        bench::payroll::InsertStatement(database, u"MMZDY.DB"_s,
                                        {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"Pojistovna"_s,
                                         u"HrubaMzda"_s, u"CistaMzda"_s, u"Ukonceno"_s});
    struct TDetail {
        QString table;
        QStringList fields;
        QVariantList values;
    };
    const TDetail details[] = {
        {u"MVYKAZ.DB"_s, {u"Datum"_s, u"Mnozstvi"_s, u"Sazba"_s}, {QDate(2008, 3, 5), 10.0, 12.5}},
        {u"MPRIPL.DB"_s, {u"Skladba"_s, u"Nazev"_s, u"Hod"_s, u"Sazba"_s}, {u"P1"_s, u"Přesčas"_s, 4.0, 25.0}},
        {u"MNAHR.DB"_s, {u"Skladba"_s, u"Nazev"_s}, {u"DOV"_s, u"Dovolená"_s}},
        {u"MSLOZKY.DB"_s, {u"Skladba"_s, u"Nazev"_s, u"Celkem"_s}, {u"S1"_s, u"Odměna"_s, 500.0}},
        {u"MNEZDC.DB"_s, {u"Typ"_s, u"Castka"_s}, {u"Z"_s, 2070.0}},
        {u"MSRAZKY.DB"_s, {u"Nazev"_s, u"Castka"_s}, {u"Spoření"_s, 500.0}},
        {u"MNEODPR.DB"_s, {u"Skladba"_s, u"Nazev"_s}, {u"A1"_s, u"Nemoc"_s}},
        {u"MDAVKY.DB"_s, {u"Skladba"_s, u"Nazev"_s}, {u"NEM"_s, u"Nemocenská"_s}},
    };
    std::vector<db::Statement> detail;
    for (const TDetail& d : details)
        detail.push_back(
            bench::payroll::InsertStatement(database, d.table, QStringList{u"Klic"_s, u"KlicMzdy"_s} + d.fields));
    for (int e = 0; e < employees; ++e)
        for (int y = kLastYear - years + 1; y <= kLastYear; ++y)
            for (int m = 1; m <= 12; ++m) {
                ++klic;
                bench::payroll::Exec(
                    wage, {klic, Prac(e), y, m, QDate(y, m, 1), u"111"_s, 20000.0 + e % 100, 15000.0, false});
                for (size_t i = 0; i < detail.size(); ++i)
                    bench::payroll::Exec(detail[i], QVariantList{klic, klic} + details[i].values);
            }
    tx.commit();
}

// A company of one size: Employees with their personnel details, or the
// employees of the wages with Years of wages.
struct TSize {
    int employees = 0;
    int years = 0;  // 0: the personnel company
    bool operator==(const TSize&) const = default;
};

struct TBenchCompany {
    TSize size;
    std::unique_ptr<bench::payroll::Company> company;
};

std::unique_ptr<TBenchCompany>& current()
{
    static std::unique_ptr<TBenchCompany> c;
    return c;
}

payroll::TdmM& company(const TSize& size)
{
    auto& c = current();
    if (c && c->size == size)
        return *c->company->dmM;
    c.reset();
    c = std::make_unique<TBenchCompany>();
    c->size = size;
    c->company = bench::payroll::MakeCompany(bench::payroll::Engine::Sqlite);
    db::Database& database = *c->company->shared;
    FillEmployees(database, size.employees, size.years == 0);
    if (size.years > 0)
        FillWages(database, size.employees, size.years);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
    for (int entity : {data::EntityPersonalistika, data::EntityMesicniMzdy})
        data::CurrentUser->SetRight(data::FirmaAll, entity, true, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityUzavreniMezd, true, data::RightPouzit);
    payroll::TdmM& m = *c->company->dmM;
    for (TFTable* t : m.Tables())
        if (t->Active())
            t->Refresh();
    return m;
}

TSize Size(const benchmark::State& state) { return {int(state.range(0)), int(state.range(1))}; }

// The window of the benchmark: the personnel window for the personnel
// company, the wages window for the other.
shell::TfmAbsDb* OpenWindow(const TSize& size)
{
    if (size.years == 0) {
        payroll::ShowMZamestForm();
        Flush();
        return payroll::fmMZamest.data();
    }
    payroll::ShowMMzdyForm();
    Flush();
    return payroll::fmMMzdy.data();
}

TFTable& ListTable(payroll::TdmM& m, const TSize& size) { return size.years == 0 ? m.taZamest : m.taMzdy; }

// The window created and its list painted. One opening before the timing
// reads the tables' index pages into the engine's cache, as any earlier work
// of the company would.
void WindowOpen(benchmark::State& state)
{
    const TSize size = Size(state);
    company(size);
    TBenchMain main;
    if (shell::TfmAbsDb* w = OpenWindow(size))
        shell::FreeForm(w);
    Flush();
    for (auto _ : state) {
        shell::TfmAbsDb* w = OpenWindow(size);
        if (!w) {
            state.SkipWithError("the window did not open");
            break;
        }
        state.PauseTiming();
        shell::FreeForm(w);
        Flush();
        state.ResumeTiming();
    }
}

// One step in the opened window on the first record (set up outside the
// timing), timed alone.
template <class Step>
void WindowStep(benchmark::State& state, Step step)
{
    const TSize size = Size(state);
    payroll::TdmM& m = company(size);
    TBenchMain main;
    shell::TfmAbsDb* w = OpenWindow(size);
    if (!w) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        w->TabSet1()->setCurrentIndex(0);
        ListTable(m, size).First();
        Flush();
        state.ResumeTiming();
        step(state, m, *w);
        if (state.error_occurred())
            break;
        Flush();
    }
    w->TabSet1()->setCurrentIndex(0);
    Flush();
    shell::FreeForm(w);
    Flush();
}

// The last record of the list (Ctrl+End), its page painted.
void WindowLast(benchmark::State& state)
{
    const TSize size = Size(state);
    WindowStep(state, [size](benchmark::State& s, payroll::TdmM& m, shell::TfmAbsDb&) {
        TFTable& list = ListTable(m, size);
        list.Last();
        Flush();
        if (!list.Eof())
            s.SkipWithError("not at the last record");
    });
}

// The lower tab Tab of the employee or the wage in the middle of the list,
// its detail grid painted.
void WindowTab(benchmark::State& state)
{
    const TSize size = Size(state);
    const int tab = int(state.range(2));
    WindowStep(state, [size, tab](benchmark::State& s, payroll::TdmM& m, shell::TfmAbsDb& w) {
        if (size.years == 0) {
            if (!m.taZamest.Locate(u"Prac"_s, Prac(size.employees / 2)))
                s.SkipWithError("no employee");
        } else if (!m.taMzdy.Locate(u"Klic"_s, size.employees * size.years * 6)) {
            s.SkipWithError("no wage");
        }
        Flush();
        w.TabSet1()->setCurrentIndex(tab);
        Flush();
        if (w.TabSet1()->currentIndex() != tab)
            s.SkipWithError("the tab was refused");
    });
}

// The new leave year of every employee (a row of the last year each) by
// the personnel command, against the plain INSERT ... SELECT of the same
// rows; the rows made are taken away outside the timing.
void NewLeaveYear(benchmark::State& state, bool plain)
{
    const TSize size = Size(state);
    payroll::TdmM& m = company(size);
    db::Database& database = m.SharedDb();
    const QString dovol = bench::payroll::Table(database, u"MDOVOL.DB"_s);
    TYesToAll boxes;
    TMsgBoxHandler* before = SetMsgBoxHandler(&boxes);
    TBulkAnswers answers;
    const int rok = kLastYear + 1;
    for (auto _ : state) {
        int made = 0;
        if (plain) {
            db::Transaction tx(database);
            made = int(database.exec(
                u"insert into %1 (\"Prac\", \"Rok\", \"Narok\", \"Vybrana\", \"Proplacena\", \"ZMinRoku\", "
                u"\"Zmeneno\", \"UID\") select p.\"Prac\", ?, coalesce(p.\"Narok\", 0), 0, 0, 0, ?, ? from %1 p "
                u"where p.\"Rok\" = ? and not exists (select 1 from %1 c where c.\"Prac\" = p.\"Prac\" and "
                u"c.\"Rok\" = ?)"_s.arg(dovol),
                {rok, QDateTime::currentDateTime(), 1, rok - 1, rok}));
            tx.commit();
        } else {
            const payroll::TMBulkResult result = payroll::CreateLeaveYearForEmployees(m, answers);
            if (result.Refusal) {
                state.SkipWithError(result.Refusal.Message().toStdString().c_str());
                break;
            }
            made = result.Count;
        }
        state.PauseTiming();
        if (made != size.employees)
            state.SkipWithError("not every employee got the new year");
        database.exec(u"delete from %1 where \"Rok\" = ?"_s.arg(dovol), {rok});
        m.taZa2Dovol.MarkedRows().Clear();
        state.ResumeTiming();
        if (state.error_occurred())
            break;
    }
    SetMsgBoxHandler(before);
}

void NewLeaveYearCommand(benchmark::State& state) { NewLeaveYear(state, false); }
void NewLeaveYearSql(benchmark::State& state) { NewLeaveYear(state, true); }

// Every wage locked up to the last day of the wages by the command of the
// main menu, against the plain UPDATE of the same rows; unlocked again
// outside the timing.
void LockWages(benchmark::State& state, bool plain)
{
    const TSize size = Size(state);
    payroll::TdmM& m = company(size);
    db::Database& database = m.SharedDb();
    const QString mzdy = bench::payroll::Table(database, u"MMZDY.DB"_s);
    TYesToAll boxes;
    TMsgBoxHandler* before = SetMsgBoxHandler(&boxes);
    QTemporaryDir dir;
    data::SetReportsIniFileName(dir.filePath(u"Reports.Ini"_s));
    TBulkAnswers answers;
    for (auto _ : state) {
        int locked = 0;
        if (plain) {
            db::Transaction tx(database);
            locked = int(database.exec(u"update %1 set \"Ukonceno\" = ? where \"MzOb\" <= ?"_s.arg(mzdy),
                                       {true, QDate(kLastYear, 12, 31)}));
            tx.commit();
        } else {
            const payroll::TMBulkResult result = payroll::LockWagesUpTo(m, answers, payroll::TWageLockCaller::MainMenu);
            if (result.Refusal) {
                state.SkipWithError(result.Refusal.Message().toStdString().c_str());
                break;
            }
            locked = result.Count;
        }
        state.PauseTiming();
        if (locked != size.employees * size.years * 12)
            state.SkipWithError("not every wage was locked");
        database.exec(u"update %1 set \"Ukonceno\" = ?"_s.arg(mzdy), {false});
        state.ResumeTiming();
        if (state.error_occurred())
            break;
    }
    data::SetReportsIniFileName({});
    SetMsgBoxHandler(before);
}

void LockWagesCommand(benchmark::State& state) { LockWages(state, false); }
void LockWagesSql(benchmark::State& state) { LockWages(state, true); }

// A step that throws is that step's error: it is reported as skipped with
// the exception's message and the run goes on with the next step.
template <void (*Step)(benchmark::State&)>
void Guarded(benchmark::State& state)
{
    const auto fail = [&state](const char* message) {
        if (!state.error_occurred())
            state.SkipWithError(message);
    };
    try {
        Step(state);
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("an exception of an unknown type");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunWindowBenchmarks(
        argc, argv,
        [] {
            payroll::RegisterPayrollFormsCommands();
            // Grouped by size, so that each company is made once: the small
            // personnel company, the large one, then the wages of each size.
            const int employees = qEnvironmentVariableIntValue("PELORN_BENCH_EMPLOYEES");
            const int wageEmployees = qEnvironmentVariableIntValue("PELORN_BENCH_WAGE_EMPLOYEES");
            const TSize personnel[] = {{100, 0}, {employees > 0 ? employees : 10000, 0}};
            const TSize wages[] = {{100, 1}, {wageEmployees > 0 ? wageEmployees : 1000, 10}};
            const auto add = [](const char* name, void (*fn)(benchmark::State&), const TSize& size,
                                std::optional<int> tab = std::nullopt) {
                std::vector<int64_t> args{size.employees, size.years};
                if (tab)
                    args.push_back(*tab);
                benchmark::RegisterBenchmark(name, fn)->Args(args)->Unit(benchmark::kMillisecond)->MinTime(0.5);
            };
            for (const auto* sizes : {personnel, wages}) {
                for (int i = 0; i < 2; ++i) {
                    const TSize& size = sizes[i];
                    const bool isPersonnel = size.years == 0;
                    add(isPersonnel ? "PersonnelOpen" : "WagesOpen", Guarded<WindowOpen>, size);
                    add(isPersonnel ? "PersonnelLast" : "WagesLast", Guarded<WindowLast>, size);
                    const int tabs =
                        isPersonnel ? payroll::TfmMZamest::kLowerTabCount : payroll::TfmMMzdy::tabDavky + 1;
                    for (int tab = 1; tab < tabs; ++tab)
                        add(isPersonnel ? "PersonnelTab" : "WagesTab", Guarded<WindowTab>, size, tab);
                    if (isPersonnel) {
                        add("NewLeaveYearCommand", Guarded<NewLeaveYearCommand>, size);
                        add("NewLeaveYearSql", Guarded<NewLeaveYearSql>, size);
                    } else {
                        add("LockWagesCommand", Guarded<LockWagesCommand>, size);
                        add("LockWagesSql", Guarded<LockWagesSql>, size);
                    }
                }
            }
        },
        [] {
            payroll::UnregisterPayrollFormsCommands();
            current().reset();
        });
}
