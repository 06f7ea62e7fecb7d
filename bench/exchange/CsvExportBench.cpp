// The CSV export of 100,000 journal rows against the universal export's
// delimited text of the same rows, both read through the same table.
#include "data/tables/MakeTables.h"
#include "exchange/csv/QCsvExport.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "framework/QFUnivExport.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace pelorn;

namespace {

// Times two exporters over one journal table that a shared fixture builds on first use in a
// temporary SQLite file. Both benchmarks fetch the table before their timed loop, so creating and
// filling it is not part of the measured time. Inside the loop a whole export runs and its row
// count is checked against kRows; a different count throws. The same constant sets the size of the
// test data and the reported rate, so they change together.
constexpr int kRows = 100000;

// The members are destroyed from the bottom up: the table goes before its database, and the
// database before the folder that holds its file.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<dataset::TTable> journal;

    dataset::TTable& Journal()
    {
        if (journal)
            return *journal;
        database = std::make_unique<db::Database>(QStringLiteral("PelornCS"));
        db::DatabaseOptions o = db::Database::defaultOptions();
        o.create = true;
        database->setOptions(o);
        database->setPath(dir.filePath(QStringLiteral("Pelorn-S.db")));
        database->open();
        for (const db::TableDef& d : tables::TablesC())
            if (d.name.compare(QStringLiteral("Cdenik.DB"), Qt::CaseInsensitive) == 0)
                database->createTable(d);
        db::Transaction tx = database->begin();
        // The recursive query counts from 1 to the bound kRows and derives a row from i. For i =
        // 3000 it gives FV003000, a day offset of 3000 % 366 = 72 and an amount of (3000 * 37) %
        // 100000 / 100 = 110.00. Offsets stop at 365, so the dates stay within the leap year 2008.
        database->exec(
            QStringLiteral(
                "with recursive r(i) as (select 1 union all select i + 1 from r where i < ?)"
                " insert into Cdenik (DoklRada, DoklCislo, Klic, Poradi, Doklad, KdyUcPripad, UcetMD, UcetD, Celkem, "
                "Text,"
                " VarSym) select 'FV', printf('%06d', i), 0, i % 7, 'FV' || printf('%06d', i),"
                " date('2008-01-01', '+' || (i % 366) || ' days'), '311000', '604000', ((i * 37) % 100000) / 100.0,"
                " 'Faktura č. ' || i || '; zboží', cast(i as text) from r"),
            {kRows});
        tx.commit();
        journal = std::make_unique<dataset::TTable>(database.get());
        journal->SetTableName(QStringLiteral("CDENIK.DB"));
        journal->Open();
        return *journal;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::vector<dataset::TField*> Fields(dataset::TDataSet& ds)
{
    std::vector<dataset::TField*> fields;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (!ds.Fields(i)->IsBlob())
            fields.push_back(ds.Fields(i));
    return fields;
}

void BM_CsvExport(benchmark::State& state)
{
    dataset::TTable& journal = fixture().Journal();
    const QString file = fixture().dir.filePath(QStringLiteral("denik.csv"));
    for (auto _ : state) {
        const int written = exchange::csv::ExportCsvRows(journal, Fields(journal), {}, file);
        if (written != kRows)
            throw std::runtime_error("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_UniversalExportFloor(benchmark::State& state)
{
    dataset::TTable& journal = fixture().Journal();
    for (auto _ : state) {
        // The delimited text goes to memory while the CSV above goes to a file, so the gap between
        // the two includes the file writing.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (shell::ExportDataSet(journal, shell::TExportOptions{}, buffer) != kRows)
            throw std::runtime_error("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UniversalExportFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first; offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
