/*
 * Measures how long the program takes to back up one company and how large the archive gets,
 * beside the external zip tool packing the same folder at the same deflate level. Both benchmarks
 * draw on one lazily built fixture, whose costly filling happens at the first call and outside the
 * timed loops. Each reports the size of its last archive as the counter "bytes", so speed and
 * compression can be compared together.
 */
#include "admin/data/QGZaloha.h"

#include "data/tables/MakeTables.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace pelorn;

namespace {

// One installation with one company whose journal holds a million lines,
// made once per run.
struct Fixture {
    // Declared before the company object and therefore destroyed after it.
    QTemporaryDir dir;
    std::unique_ptr<data::TBoFirma> firma;

    Fixture()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("prog")));
        data::SetProgramDir(dir.filePath(QStringLiteral("prog")));
        data::SetInstallDir(dir.filePath(QStringLiteral("prog")));
        data::CreateDataGlobals();
        data::PrgParam->SetNetFileDir(dir.filePath(QStringLiteral("prog")));
        data::PrgParam->SetIdStanice(QStringLiteral("{BENCH}"));
        tables::MakeTablesG2(data::ProgramSharedDatabase());
        data::TBoFirmy firmy;
        firma = firmy.NewFirmaObjectBasic(QStringLiteral("Milion"), QStringLiteral("MILION"), false);
        if (firma->Save() < 0 || !data::DbFirma().MakeFirmaTables(firma->LocalDataDir(), firma->DataDir()))
            throw std::runtime_error("the company could not be made");
        db::Database shared;
        shared.setPath(db::storageFile(db::StoragePart::CompanyShared, firma->DataDir()));
        shared.open();
        auto tx = shared.begin();
        // The values follow from the row number alone, so every run packs the same data. Row 1
        // gets accounts 179004 and 185003 and the amount 0.37; i % 366 spreads the rows over the
        // whole leap year 2008.
        shared.exec(QStringLiteral(
            "with recursive r(i) as (select 1 union all select i + 1 from r where i < 1000000)"
            " insert into Cdenik (DoklRada, DoklCislo, Klic, Poradi, KdyUcPripad, Druh, UcetMD, UcetD, Celkem, Text)"
            " select 'ID', cast(i as text), 0, 0, date('2008-01-01', '+' || (i % 366) || ' days'),"
            " case when i % 50 = 0 then 'PS' else '' end,"
            " printf('%03d%03d', 100 + (i * 7919 % 400) / 4, 1 + (i * 7919 % 400) % 4),"
            " printf('%03d%03d', 100 + ((i * 104729 + 13) % 400) / 4, 1 + ((i * 104729 + 13) % 400) % 4),"
            " ((i * 37) % 100000) / 100.0, 'Faktura ' || (i % 997) from r"));
        tx.commit();
        // Moves the rows from the write-ahead log into the database file after the commit, since
        // zip -r packs the files as they lie on disk.
        shared.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The program's backup of the company at the given deflate level.
void BM_Backup(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString zip = f.dir.filePath(QStringLiteral("program.zip"));
    for (auto _ : state) {
        admin::TArchivaceItem item(data::TBoFirmy().LoadFirma(f.firma->ID()));
        admin::TBackupRequest request;
        request.FileName = zip;
        // The request holds a pointer to the item, which must live until the archive is made.
        request.Items = {&item};
        request.PackLevel = int(state.range(0));
        admin::MakeBackupArchive(request);
    }
    state.counters["bytes"] = double(QFileInfo(zip).size());
}

// zip -r of the same company folder at the same level.
void BM_ZipR(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString zipTool = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zipTool.isEmpty()) {
        state.SkipWithError("zip is not installed");
        return;
    }
    const QString zip = f.dir.filePath(QStringLiteral("zip-r.zip"));
    for (auto _ : state) {
        // zip would update an archive left by the previous iteration instead of building a new
        // one.
        QFile::remove(zip);
        QProcess p;
        p.setWorkingDirectory(data::ProgramDir());
        p.start(zipTool, {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-%1").arg(state.range(0)), zip,
                          QStringLiteral("DATA/MILION")});
        // -1 lifts QProcess's default limit of 30 seconds; a tool that fails to start also ends
        // here.
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            state.SkipWithError("zip failed");
    }
    state.counters["bytes"] = double(QFileInfo(zip).size());
}

// The argument is the deflate level, 1 or 6, the same pair for both benchmarks.
BENCHMARK(BM_Backup)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipR)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, because they build the fixture and start processes.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
