#include "bench/payroll/PayrollBenchSupport.h"

#include "data/QGShippedRegisters.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "reports/engine/QqrExpr.h"
#include "reports/functions/QRepFunctions.h"

#include <QDate>

#include <algorithm>
#include <vector>

// The payroll's report functions as the rows of a list call them:
// - 10,000 absence rows of 1,000 employees (sickness, injury, nursing and
//   maternity, incapacities begun in 2007 and in 2008, some with a partial
//   first day), each evaluated through the twenty sickness-benefit
//   functions, against the same rows read by one plain query and the
//   payroll's computation called once a row;
// - 100,000 wage rows of 10,000 employees whose columns call
//   GetZamestPrijmeni, NazevPojistovny and GetNazevOdvodu, against the same
//   rows with the three names joined in one SQL query.
// Ours walks the rows as a report does (a query dataset) and evaluates the
// parsed expressions of a run; the floor reads the rows by one statement.
// On SQLite and, when PELORN_TEST_PG names the local test server, on the
// server too.

using namespace pelorn;
using namespace pelorn::bench::payroll;
using namespace Qt::Literals::StringLiterals;

namespace {

int EnvOr(const char* name, int fallback)
{
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : fallback;
}

// PELORN_BENCH_ABSENCES and PELORN_BENCH_WAGES ask for other sizes.
const int kAbsences = EnvOr("PELORN_BENCH_ABSENCES", 10000);
const int kWages = EnvOr("PELORN_BENCH_WAGES", 100000);
constexpr int kAbsenceEmployees = 1000;
constexpr int kWagesAnEmployee = 10;
constexpr int kInsurers = 7;
constexpr int kCategories = 12;

QString Pojistovna(int n) { return u"ZP%1"_s.arg(n % kInsurers); }
QString Odvod(int n) { return u"K%1"_s.arg(n % kCategories, 2, 10, QChar(u'0')); }

// The company of the benchmark: the registers, the employees, a wage for
// each absence row and the wages of the lists; the yearly parameters the
// program ships.
struct FunctionsCompany {
    Engine engine;
    std::unique_ptr<Company> company;

    explicit FunctionsCompany(Engine e) : engine(e), company(MakeCompany(e))
    {
        data::LoadShippedRegisters(*company->general, data::TShippedPart::Shared);
        Fill(*company->shared);
        reports::functions::RegisterProgramReportFunctions();
    }

    static void Fill(db::Database& db)
    {
        db::Transaction tx = db.begin();
        db::Statement pojist = InsertStatement(db, u"MPOJIST.DB"_s, {u"Pojistovna"_s, u"KodZP"_s, u"Nazev"_s});
        for (int i = 0; i < kInsurers; ++i)
            Exec(pojist, {Pojistovna(i), QString::number(111 + i), u"Zdravotní pojišťovna číslo %1"_s.arg(i)});
        db::Statement odvody = InsertStatement(db, u"MODVODY.DB"_s, {u"Odvod"_s, u"Nazev"_s});
        for (int i = 0; i < kCategories; ++i)
            Exec(odvody, {Odvod(i), u"Kategorie pracovníků %1"_s.arg(i)});
        const int employees = std::max(kAbsenceEmployees, (kWages + kWagesAnEmployee - 1) / kWagesAnEmployee);
        db::Statement zamest = InsertStatement(db, u"MZAMEST.DB"_s,
                                               {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Pojistovna"_s,
                                                u"Odvod"_s, u"TydUvazHod"_s, u"TydUvazDnu"_s});
        for (int n = 1; n <= employees; ++n)
            Exec(zamest, {Prac(n), u"Jan"_s, u"Dvořák %1"_s.arg(n), Pojistovna(n), Odvod(n), 40.0, 5.0});
        db::Statement mzdy = InsertStatement(
            db, u"MMZDY.DB"_s,
            {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"Pojistovna"_s, u"Odvod"_s, u"HrubaMzda"_s});
        // The wages of the lists: ten months of each employee.
        for (int k = 1; k <= kWages; ++k) {
            const int n = (k - 1) / kWagesAnEmployee + 1;
            const int mesic = (k - 1) % kWagesAnEmployee + 1;
            Exec(mzdy, {k, Prac(n), 2008, mesic, QDate(2008, mesic, 1), Pojistovna(n), Odvod(n), 20000.0 + n % 50});
        }
        // Each absence row on a wage of its own.
        db::Statement neodpr = InsertStatement(
            db, u"MNEODPR.DB"_s,
            {u"Klic"_s, u"KlicMzdy"_s, u"ZacNep"_s, u"DatumOd"_s, u"DatumDo"_s, u"Skladba"_s, u"TypSkladby"_s,
             u"Sazba"_s, u"PrumDav"_s, u"HodZac"_s, u"HodKon"_s, u"DnyMinMes"_s, u"DnyOCR"_s});
        static const char16_t* const types[] = {u"N", u"N", u"N", u"U", u"O", u"P"};
        for (int i = 1; i <= kAbsences; ++i) {
            const int klicMzdy = kWages + i;
            const int n = (i - 1) % kAbsenceEmployees + 1;
            const int rok = i % 2 ? 2007 : 2008;
            const int mesic = (i / 2) % 12 + 1;
            const QString typ = QString::fromUtf16(types[i % 6]);
            const QDate od(rok, mesic, 1 + i % 20);
            const bool pokracuje = i % 5 == 0;  // begun the month before
            const QDate zacNep = pokracuje ? od.addDays(-10) : od;
            const QDate do_ = od.addDays(i % 9 + 1);
            Exec(mzdy, {klicMzdy, Prac(n), rok, mesic, QDate(rok, mesic, 1), Pojistovna(n), Odvod(n), 20000.0});
            Exec(neodpr, {i, klicMzdy, zacNep, od, do_, typ + u"1"_s, typ, typ == u"O"_s ? 60.0 : 69.0,
                          400.0 + (i * 37) % 900, i % 7 == 0 ? 4.0 : 0.0, 0.0, pokracuje ? 10.0 : 0.0, 9.0});
        }
        tx.commit();
    }
};

// One company at a time, kept for the benchmarks of its engine.
std::unique_ptr<FunctionsCompany>& Slot()
{
    static std::unique_ptr<FunctionsCompany> company;
    return company;
}

FunctionsCompany* TheCompany(benchmark::State& state, Engine engine)
{
    if (Slot() && Slot()->engine != engine)
        Slot().reset();
    if (!Slot()) {
        try {
            Slot() = std::make_unique<FunctionsCompany>(engine);
        } catch (const db::EngineError& e) {
            state.SkipWithError(e.message().toStdString().c_str());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    return Slot().get();
}

// The rows of a list as a template sees them: one dataset by its name.
class RowsContext : public reports::qr::TQrEvalContext {
public:
    explicit RowsContext(dataset::TDataSet& rows) : m_rows(rows) {}
    dataset::TDataSet* FindDataSet(const QString& name) override
    {
        return name.compare(m_rows.Name(), Qt::CaseInsensitive) == 0 ? &m_rows : nullptr;
    }

private:
    dataset::TDataSet& m_rows;
};

QString F(const QString& name) { return db::quoteIdentifier(name); }

const QStringList kAbsenceFields = {u"ZacNep"_s,  u"Skladba"_s, u"TypSkladby"_s, u"Sazba"_s,  u"DatumOd"_s,
                                    u"DatumDo"_s, u"PrumDav"_s, u"HodZac"_s,     u"HodKon"_s, u"DnyMinMes"_s,
                                    u"DnyOCR"_s,  u"UprZv"_s,   u"UprSn"_s};

// The absence rows with their employee, in key order.
QString AbsenceRowsSql(db::Database& db)
{
    QStringList fields;
    for (const QString& f : kAbsenceFields)
        fields << u"n."_s + F(f);
    return u"select m.%1, %2 from %3 n join %4 m on m.%5 = n.%6 order by n.%5"_s.arg(
        F(u"Prac"_s), fields.join(u", "_s), Table(db, u"MNEODPR.DB"_s), Table(db, u"MMZDY.DB"_s), F(u"Klic"_s),
        F(u"KlicMzdy"_s));
}

// Ours: the twenty functions of every absence row, as twenty columns of a
// template call them.
void BM_SicknessFunctions(benchmark::State& state, Engine engine)
{
    FunctionsCompany* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->company->shared;
    const QString arguments =
        u"(Nemoc.ZacNep, Nemoc.Prac, Nemoc.Skladba, Nemoc.TypSkladby, Nemoc.Sazba, Nemoc.DatumOd, Nemoc.DatumDo, "
        u"Nemoc.PrumDav, Nemoc.HodZac, Nemoc.HodKon, Nemoc.DnyMinMes, Nemoc.DnyOCR, Nemoc.UprZv, Nemoc.UprSn)"_s;
    QStringList texts;
    for (const char16_t* figure : {u"Dav", u"Dny", u"Sazba", u"VymZak", u"NDCas"})
        for (int band = 1; band <= 4; ++band)
            texts << u"CalcNemDav%1%2"_s.arg(QString::fromUtf16(figure)).arg(band) + arguments;
    double total = 0;
    int rows = 0, errors = 0;
    for (auto _ : state) {
        dataset::TQuery nemoc(&db);
        nemoc.SetName(u"Nemoc"_s);
        nemoc.SetUniDirectional(true);
        nemoc.SetSQL(AbsenceRowsSql(db));
        nemoc.Open();
        RowsContext context(nemoc);
        std::vector<reports::qr::TQrExpression> columns;
        for (const QString& t : texts)
            columns.push_back(reports::qr::TQrExpression::Parse(t));
        rows = 0;
        for (; !nemoc.Eof(); nemoc.Next()) {
            for (reports::qr::TQrExpression& e : columns) {
                const reports::qr::TQrValue v = e.Evaluate(context);
                errors += v.IsError();
                total += v.Float;
            }
            ++rows;
        }
    }
    state.counters["rows"] = rows;
    state.counters["errors"] = errors;
    state.counters["total"] = total / double(state.iterations());
}

// The floor: the same rows by one statement and the payroll's computation
// once a row.
void BM_SicknessComputationOnce(benchmark::State& state, Engine engine)
{
    FunctionsCompany* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->company->shared;
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        const bool malaOrg = pelorn::payroll::GetMalaOrg(db);
        db::Statement st = db.prepare(AbsenceRowsSql(db));
        while (st.next()) {
            pelorn::payroll::TNemDavkyVstup v;
            v.ZacNep = st.date(1);
            v.TypSkladby = st.text(3);
            v.Sazba = st.real(4);
            v.DatumOd = st.date(5);
            v.DatumDo = st.date(6);
            v.PrumDav = st.real(7);
            v.HodZac = st.real(8);
            v.HodKon = st.real(9);
            v.DnyMinMes = st.real(10);
            v.DnyOCR = st.real(11);
            v.UprZv = st.real(12);
            v.UprSn = st.real(13);
            const pelorn::payroll::TNemDavkyVystup out =
                pelorn::payroll::ComputeNemocenskeDavky(db, malaOrg, st.text(0), v);
            for (int band = 0; band < 4; ++band)
                total += out.Dav[band] + out.Dny[band] + out.Sazba[band] + out.VymZak[band] + out.Celkem[band];
            ++rows;
        }
    }
    state.counters["rows"] = rows;
    state.counters["total"] = total / double(state.iterations());
}

// Ours: the three names of every wage row of the list.
void BM_NameFunctions(benchmark::State& state, Engine engine)
{
    FunctionsCompany* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->company->shared;
    const QStringList texts = {u"GetZamestPrijmeni(Mzdy.Prac)"_s, u"NazevPojistovny(Mzdy.Pojistovna)"_s,
                               u"GetNazevOdvodu(Mzdy.Odvod)"_s};
    qint64 chars = 0;
    int rows = 0, errors = 0;
    for (auto _ : state) {
        dataset::TQuery mzdy(&db);
        mzdy.SetName(u"Mzdy"_s);
        mzdy.SetUniDirectional(true);
        mzdy.SetSQL(u"select %1, %2, %3 from %4 where %5 <= :Klic order by %5"_s.arg(
            F(u"Prac"_s), F(u"Pojistovna"_s), F(u"Odvod"_s), Table(db, u"MMZDY.DB"_s), F(u"Klic"_s)));
        mzdy.ParamByName(u"Klic"_s).SetAsInteger(kWages);
        mzdy.Open();
        RowsContext context(mzdy);
        std::vector<reports::qr::TQrExpression> columns;
        for (const QString& t : texts)
            columns.push_back(reports::qr::TQrExpression::Parse(t));
        rows = 0;
        for (; !mzdy.Eof(); mzdy.Next()) {
            for (reports::qr::TQrExpression& e : columns) {
                const reports::qr::TQrValue v = e.Evaluate(context);
                errors += v.IsError();
                chars += v.Text.size();
            }
            ++rows;
        }
    }
    state.counters["rows"] = rows;
    state.counters["errors"] = errors;
    benchmark::DoNotOptimize(chars);
}

// The floor: the same rows with the three names joined in one query.
void BM_NamesJoinedSql(benchmark::State& state, Engine engine)
{
    FunctionsCompany* c = TheCompany(state, engine);
    if (!c)
        return;
    db::Database& db = *c->company->shared;
    const QString sql =
        u"select m.%1, z.%2, p.%3, o.%3 from %4 m left join %5 z on z.%1 = m.%1 left join %6 p on p.%7 = m.%7 "
        u"left join %8 o on o.%9 = m.%9 where m.%10 <= ? order by m.%10"_s.arg(
            F(u"Prac"_s), F(u"Prijmeni"_s), F(u"Nazev"_s), Table(db, u"MMZDY.DB"_s), Table(db, u"MZAMEST.DB"_s),
            Table(db, u"MPOJIST.DB"_s), F(u"Pojistovna"_s), Table(db, u"MODVODY.DB"_s), F(u"Odvod"_s), F(u"Klic"_s));
    qint64 chars = 0;
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        db::Statement st = db.prepare(sql);
        st.bind(1, kWages);
        while (st.next()) {
            for (int i = 1; i <= 3; ++i)
                chars += st.text(i).size();
            ++rows;
        }
    }
    state.counters["rows"] = rows;
    benchmark::DoNotOptimize(chars);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterOnEngines({{"BM_SicknessFunctions", BM_SicknessFunctions},
                       {"BM_SicknessComputationOnce", BM_SicknessComputationOnce},
                       {"BM_NameFunctions", BM_NameFunctions},
                       {"BM_NamesJoinedSql", BM_NamesJoinedSql}});
    benchmark::RunSpecifiedBenchmarks();
    Slot().reset();
    benchmark::Shutdown();
    return 0;
}
