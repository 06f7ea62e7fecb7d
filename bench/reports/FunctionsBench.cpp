#include "bench/BenchCompany.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FAmountWords.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/engine/QqrExpr.h"
#include "reports/functions/QRepFunctions.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

// A list of 100,000 rows over a generated company whose columns call the
// report functions a VAT record prints: the account's name, the partner's
// name, the VAT mark valid on the row's date for its rate abbreviation and
// the total in words. The evaluation alone, without layout or rendering,
// against the floor: the same rows read with the names joined in SQL, the
// mark picked from the VAT parameters read once, and the words made by
// AmountToWords directly. On SQLite and, when PELORN_TEST_PG names the
// local test server, on the server too (the "Postgres" cases).

using namespace pelorn;
using namespace Qt::StringLiterals;
using pelorn::bench::benchServer;
using pelorn::bench::Engine;

namespace {

constexpr int kAccounts = 1000;
constexpr int kPartners = 2000;

int Rows()
{
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ROWS");
    return n > 0 ? n : 100000;
}

QString Account(int i) { return QString::number(311000 + i % kAccounts); }
QString Partner(int i) { return u"P%1"_s.arg(i % kPartners, 5, 10, QLatin1Char('0')); }
QDate RowDate(int i) { return QDate(2007, 12, 1).addDays(i % 60); }
QString Rate(int i)
{
    static const QString rates[] = {u"19"_s, u"5"_s, u"9"_s, u"0"_s};
    return rates[i % 4];
}
double Total(int i) { return double((i * 7919) % 2000000) / 100.0 + 1; }

// The company: the chart, the address book and the rows in one table of
// its own, the ledger module open on it; the program's registers with the
// VAT parameters it ships. Its shared part lies in a file or, on the
// server, in a schema of its own.
struct Company {
    Engine engine;
    QString schema;
    QTemporaryDir dir;
    std::unique_ptr<db::Database> local, shared, generalLocal, generalShared;
    std::unique_ptr<ledger::TdmL> dm;
    std::unique_ptr<dataset::TMemTable> rows;

    explicit Company(Engine e) : engine(e)
    {
        data::CreateDataGlobals();
        data::CurrentUser->SetRight(data::FirmaAll, 1110, true, data::RightFull);
        local = Open(u"PelornLL"_s, u"Pelorn-L.db"_s);
        if (engine == Engine::Postgres) {
            schema = bench::ProcessSchema(u"report_functions"_s);
            shared = Open(u"PelornLS"_s, QString(), schema);
        } else {
            shared = Open(u"PelornLS"_s, u"Pelorn-S.db"_s);
        }
        generalLocal = Open(u"PelornGL"_s, u"Pelorn-GL.db"_s);
        generalShared = Open(u"PelornGS"_s, u"Pelorn-GS.db"_s);
        tables::MakeTablesLsys(*local);
        tables::MakeTablesL(*shared);
        tables::MakeTablesG1(*generalLocal);
        tables::MakeTablesG2(*generalShared);
        data::LoadShippedRegisters(*generalLocal, *generalShared);
        // The marks a user enters beside the rates the program ships.
        for (const QDate& from : {QDate(2004, 5, 1), QDate(2008, 1, 1)})
            generalShared->exec(db::SqlBuilder::update(
                generalShared->requireTable(u"GDPH.DB"_s), {u"OznDPHz"_s, u"OznDPHs"_s, u"OznDPH0"_s},
                {u"Z"_s, u"S"_s, u"N"_s}, db::SqlBuilder::equals({u"DatumOd"_s}, {from})));
        data::SetGeneralDatabases(generalLocal.get(), generalShared.get());
        Fill();
        dm = std::make_unique<ledger::TdmL>();
        QString error;
        if (!dm->OpenData(local.get(), shared.get(), false, error))
            throw std::runtime_error(error.toStdString());
        reports::functions::RegisterProgramReportFunctions();
    }
    ~Company()
    {
        dm.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        data::FreeDataGlobals();
        if (shared && !schema.isEmpty()) {
            shared->close();
            bench::DropServerSchema(schema);
        }
    }

    // A file of the folder, or the schema on the server.
    std::unique_ptr<db::Database> Open(const QString& name, const QString& file, const QString& serverSchema = {})
    {
        auto d = std::make_unique<db::Database>(name);
        d->setOptions(bench::CreateOptions());
        if (serverSchema.isEmpty())
            d->setPath(dir.filePath(file));
        else
            d->setServer(benchServer(), serverSchema);
        d->open();
        return d;
    }

    void Fill()
    {
        db::Transaction t(*shared);
        const QString rozvrh = shared->requireTable(u"LROZVRH.DB"_s);
        const QString adresy = shared->requireTable(u"LADRESY.DB"_s);
        for (int i = 0; i < kAccounts; ++i)
            shared->exec(
                db::SqlBuilder::insert(rozvrh, {u"Ucet"_s, u"Nazev"_s}, {Account(i), u"Účet číslo %1"_s.arg(i)}));
        for (int i = 0; i < kPartners; ++i)
            shared->exec(db::SqlBuilder::insert(adresy, {u"Firma"_s, u"Nazev"_s},
                                                {Partner(i), u"Odběratel %1 s.r.o."_s.arg(i)}));
        shared->exec(
            u"create table BENCHRADKY (Klic integer primary key, Ucet varchar(10), Firma varchar(10), "
            u"DatumDPH varchar(10), Sazba varchar(2), Celkem double precision)"_s);
        rows = std::make_unique<dataset::TMemTable>();
        rows->SetName(u"Radky"_s);
        rows->AddFieldDef(u"Ucet"_s, dataset::TFieldType::ftString, 10);
        rows->AddFieldDef(u"Firma"_s, dataset::TFieldType::ftString, 10);
        rows->AddFieldDef(u"DatumDPH"_s, dataset::TFieldType::ftDate, 0);
        rows->AddFieldDef(u"Sazba"_s, dataset::TFieldType::ftString, 2);
        rows->AddFieldDef(u"Celkem"_s, dataset::TFieldType::ftCurrency, 0);
        rows->Open();
        db::Statement insert = shared->prepare(u"insert into BENCHRADKY values (?, ?, ?, ?, ?, ?)"_s);
        for (int i = 0; i < Rows(); ++i) {
            insert.bind(1, i).bind(2, Account(i)).bind(3, Partner(i));
            insert.bind(4, RowDate(i).toString(Qt::ISODate)).bind(5, Rate(i)).bind(6, Total(i));
            insert.exec();
            insert.reset();
            rows->Append();
            rows->FieldByName(u"Ucet"_s)->SetValue(Account(i));
            rows->FieldByName(u"Firma"_s)->SetValue(Partner(i));
            rows->FieldByName(u"DatumDPH"_s)->SetValue(RowDate(i));
            rows->FieldByName(u"Sazba"_s)->SetValue(Rate(i));
            rows->FieldByName(u"Celkem"_s)->SetValue(Total(i));
            rows->Post();
        }
        t.commit();
    }
};

// One company at a time: the functions read the ledger module and the
// program's registers the program has open.
std::unique_ptr<Company>& CompanySlot()
{
    static std::unique_ptr<Company> company;
    return company;
}

Company& TheCompany(Engine engine)
{
    if (CompanySlot() && CompanySlot()->engine != engine)
        CompanySlot().reset();
    if (!CompanySlot())
        CompanySlot() = std::make_unique<Company>(engine);
    return *CompanySlot();
}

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

// Ours: the four columns of every row evaluated as a template evaluates
// them (argument -1), or one column alone (its index).
void BM_FunctionsPerRow(benchmark::State& state, Engine engine)
{
    Company& company = TheCompany(engine);
    dataset::TMemTable& rows = *company.rows;
    const QStringList texts = {u"RozvrhNazev(Radky.Ucet)"_s, u"NazevFirmy(Radky.Firma)"_s,
                               u"OznDPH(Radky.DatumDPH, Radky.Sazba)"_s, u"CastkaSlovy(Radky.Celkem)"_s};
    qint64 chars = 0;
    int errors = 0;
    for (auto _ : state) {
        RowsContext context(rows);
        std::vector<reports::qr::TQrExpression> columns;
        for (int i = 0; i < texts.size(); ++i)
            if (state.range(0) < 0 || state.range(0) == i)
                columns.push_back(reports::qr::TQrExpression::Parse(texts[i]));
        for (rows.First(); !rows.Eof(); rows.Next()) {
            for (reports::qr::TQrExpression& e : columns) {
                const reports::qr::TQrValue v = e.Evaluate(context);
                errors += v.IsError();
                chars += v.Text.size();
            }
        }
    }
    state.counters["rows"] = rows.RecordCount();
    state.counters["errors"] = errors;
    benchmark::DoNotOptimize(chars);
}

// The floor: the names joined in SQL, the mark from the two VAT parameter
// sets of the period read once, the words made directly.
void BM_JoinedSqlAndWords(benchmark::State& state, Engine engine)
{
    Company& company = TheCompany(engine);
    db::Database& shared = *company.shared;
    data::TVatParams before, after;
    data::GetVatParamsAtDate(QDate(2007, 12, 31), before);
    data::GetVatParamsAtDate(QDate(2008, 1, 1), after);
    const auto mark = [](const data::TVatParams& p, const QString& z) {
        return z == p.ZkrDPHz ? p.OznDPHz : z == p.ZkrDPHs ? p.OznDPHs : z == p.ZkrDPH0 ? p.OznDPH0 : QString();
    };
    // The program's tables spell their fields as written (the server keeps
    // the case of a quoted name); the bench's own table is unquoted.
    const QString sql =
        u"select r.Ucet, o.\"Nazev\", a.\"Nazev\", r.DatumDPH, r.Sazba, r.Celkem from BENCHRADKY r "
        u"left join %1 o on o.\"Ucet\" = r.Ucet left join %2 a on a.\"Firma\" = r.Firma order by r.Klic"_s.arg(
            db::quoteIdentifier(shared.requireTable(u"LROZVRH.DB"_s)),
            db::quoteIdentifier(shared.requireTable(u"LADRESY.DB"_s)));
    const QDate change(2008, 1, 1);
    qint64 chars = 0;
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        db::Statement st = shared.prepare(sql);
        while (st.next()) {
            const QDate d = QDate::fromString(st.text(3), Qt::ISODate);
            const QString values[] = {st.text(1), st.text(2), mark(d < change ? before : after, st.text(4)),
                                      AmountToWords(st.real(5))};
            for (const QString& v : values)
                chars += v.size();
            ++rows;
        }
    }
    state.counters["rows"] = rows;
    benchmark::DoNotOptimize(chars);
}
// Both on each engine, the server's when PELORN_TEST_PG names one.
void Register()
{
    const std::pair<Engine, const char*> engines[] = {{Engine::Sqlite, ""}, {Engine::Postgres, "Postgres"}};
    for (const auto& [engine, suffix] : engines) {
        if (engine == Engine::Postgres && benchServer().isEmpty())
            continue;
        benchmark::RegisterBenchmark((std::string("BM_FunctionsPerRow") + suffix).c_str(), BM_FunctionsPerRow, engine)
            ->DenseRange(-1, 3)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("BM_JoinedSqlAndWords") + suffix).c_str(), BM_JoinedSqlAndWords,
                                     engine)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, Register, [] { CompanySlot().reset(); });
}
