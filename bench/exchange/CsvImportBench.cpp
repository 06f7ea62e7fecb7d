// The CSV import of 10,000 address-book rows through the ledger data
// module's rules against posting the same 10,000 records through the same
// table in code, one unit of work per record in both.
#include "bench/BenchCompany.h"
#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "exchange/csv/QCsvImportRun.h"
#include "exchange/csv/QCsvLines.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace pelorn;

namespace {

// Loads generated address-book rows into one SQLite company in two ways: as CSV text that is
// split, mapped and imported, and as records filled field by field and posted. Both benchmarks get
// the company from the same holder, which is filled on first request and emptied through main.
// Their rows pile up in the same table, so the codes must differ between the benchmarks and
// between iterations. Building the company falls outside the timed loops.
constexpr int kRows = 10000;

// A company on SQLite with the ledger module open; its tables go before
// the engine's sessions do.
struct Company : bench::TBenchCompany {
    std::unique_ptr<ledger::TdmL> dm;

    ~Company() { dm.reset(); }
};

// Kept apart from company() so that main can drop the company without first building one.
std::unique_ptr<Company>& companyHolder()
{
    static std::unique_ptr<Company> c;
    return c;
}

Company& company()
{
    std::unique_ptr<Company>& c = companyHolder();
    if (c)
        return *c;
    data::CreateDataGlobals();
    data::CreateCheckLists();
    c = std::make_unique<Company>();
    c->OpenLocal(QStringLiteral("PelornLL"));
    c->OpenShared(bench::Engine::Sqlite, QStringLiteral("PelornLS"), QString());
    tables::MakeTablesL(*c->shared);
    c->dm = std::make_unique<ledger::TdmL>();
    QString error;
    if (!c->dm->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    c->dm->SetTableConfirmations(false, false);
    TFTable& adresy = c->dm->taAdresy;
    const int entity = c->dm->AccessEntity(adresy);
    data::CurrentUser->SetRight(data::FirmaAll, entity, true, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, entity, true, exchange::csv::kRightImport);
    // The labels repeat the header of the generated CSV word for word; BuildImportMapping gets
    // just the table and that header to pair columns with fields. Change one and the other has to
    // follow.
    for (const auto& [name, label] : {std::pair{"Firma", "Kód"}, std::pair{"Nazev", "Název"},
                                      std::pair{"Misto", "Místo"}, std::pair{"Splatnost", "Splatnost"}})
        adresy.FieldByName(QString::fromLatin1(name))->SetDisplayLabel(QString::fromUtf8(label));
    return *c;
}

// Builds a code such as I000042 from prefix I, run 0 and i = 42. The letter separates the two
// benchmarks, the run number separates the iterations, and five digits hold the whole range of i.
QString Code(char prefix, int run, int i)
{
    return QStringLiteral("%1%2%3").arg(QLatin1Char(prefix)).arg(run).arg(i, 5, 10, QLatin1Char('0'));
}

void BM_CsvImportAddressBook(benchmark::State& state)
{
    Company& c = company();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString text = QStringLiteral("Kód;Název;Místo;Splatnost\r\n");
        // The names contain the separator and are therefore quoted. Row 61 reads I000061;"Firma
        // 61; s.r.o.";Brno;1, the last value being 61 % 60.
        for (int i = 0; i < kRows; ++i)
            text += QStringLiteral("%1;\"Firma %2; s.r.o.\";Brno;%3\r\n").arg(Code('I', run, i)).arg(i).arg(i % 60);
        state.ResumeTiming();
        const QStringList records = exchange::csv::SplitCsvRecords(text, QLatin1Char(';'), QLatin1Char('"'));
        QStringList header;
        exchange::csv::SplitCsvLine(QLatin1Char(';'), QLatin1Char('"'), records.value(0), header);
        std::vector<exchange::csv::TImportPair> columns = exchange::csv::BuildImportMapping(c.dm->taAdresy, header);
        // The records passed on still include the header line, yet ImportedCount must come to
        // exactly kRows.
        exchange::csv::TCsvImportRun import(*c.dm, c.dm->taAdresy, records, columns, {});
        if (!import.CheckBeforeRun())
            throw std::runtime_error("import refused");
        import.Run();
        if (import.ImportedCount() != kRows)
            throw std::runtime_error(import.Errors().join(QLatin1Char('\n')).toStdString());
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The floor: the same records appended and posted through the same table
// in code, each post its own unit of work.
void BM_PostAddressBook(benchmark::State& state)
{
    Company& c = company();
    TFTable& adresy = c.dm->taAdresy;
    int run = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            adresy.Append();
            adresy.FieldByName(QStringLiteral("Firma"))->SetValue(Code('P', run, i));
            adresy.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Firma %1; s.r.o.").arg(i));
            adresy.FieldByName(QStringLiteral("Misto"))->SetValue(QStringLiteral("Brno"));
            adresy.FieldByName(QStringLiteral("Splatnost"))->SetValue(i % 60);
            adresy.Post();
        }
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Benchmarks run in the order registered, so in a full run the import starts with the kRows posted
// rows already in the table. Swapping the two or raising the iterations changes the table size
// they meet.
BENCHMARK(BM_PostAddressBook)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvImportAddressBook)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // BENCHMARK has already registered both, hence the empty first callback.
    return bench::RunBenchmarks(
        argc, argv, [] {}, [] { companyHolder().reset(); });
}
