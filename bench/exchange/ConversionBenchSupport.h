#pragma once

// What the conversion's benchmarks share: the old installation beside the
// benchmark's company (the program's general database in the company's
// folder with the layouts of the old files and the general data module),
// the old files and their catalog written with the tests' writers, and the
// run of a company transfer over that folder in the company's unit of work.
#include "bench/BenchCompany.h"
#include "data/OlderProgramData.h"
#include "data/QGConversionRun.h"
#include "exchange/conversion/modules/OldFilesSupport.h"
#include "foundation/fand/FandTestFiles.h"

#include <QDir>

#include <stdexcept>
#include <utility>
#include <vector>

namespace pelorn::bench {

// The program-wide part of an old installation in Folder.
struct TOldInstallation {
    data::test::TOlderProgramData program;

    // The general database "Pelorn-G.db" of Folder with its tables (the
    // VAT rates of 2008 alone when asked) and the general data module.
    void Open(const QString& folder, bool vatRates2008)
    {
        data::test::TOlderProgramData::TOptions options;
        options.vatRates2008 = vatRates2008;
        options.file = QDir(folder).filePath(QStringLiteral("Pelorn-G.db"));
        options.databaseOptions = CreateOptions();
        if (!program.Open(folder, nullptr, options))
            throw std::runtime_error("bench: general tables");
    }
    db::Database& General() const { return *program.General(); }
    // A layout of the old program in the import metadata.
    void Declare(const QString& oldProgram, const QString& table, const exchange::conversion::test::TLayout& layout)
    {
        exchange::conversion::test::DeclareOldLayout(General(), oldProgram, table, layout);
    }
};

// Writes a file of the benchmark; throws when it cannot.
inline void WriteBenchFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!exchange::test::WriteFile(path, bytes))
        throw std::runtime_error(("bench: " + path + QStringLiteral(" not written")).toStdString());
}

// An old FAND file of the layout's records (texts as Latin-1: the
// benchmarks' texts keep to plain letters).
inline void WriteOldFile(const QString& path, const exchange::conversion::test::TLayout& layout,
                         const std::vector<QVariantList>& rows)
{
    QList<QByteArray> records;
    records.reserve(qsizetype(rows.size()));
    for (const QVariantList& values : rows)
        records << exchange::conversion::test::OldRecord(layout, values,
                                                         [](const QString& text) { return text.toLatin1(); });
    WriteBenchFile(path, exchange::test::FandFile(records));
}

// The catalog of the old installation: "S.CAT" of the DOS edition (its files
// in "C:\UCTO\DATAPRG\<table>.000") or "vorm2007.cat" of the other product
// (its files in "C:\VORM\FIRMA1\<table>.DAT").
inline void WriteCatalog(const QString& folder, data::TConversionSource source, const QList<QByteArray>& tables)
{
    const bool dos = source == data::TConversionSource::PelornDos;
    QList<QByteArray> records;
    for (const QByteArray& table : tables)
        records << exchange::test::CatalogRecord(
            table, dos ? 0x09 : 0x12,
            dos ? "C:\\UCTO\\DATAPRG\\" + table + ".000" : "C:\\VORM\\FIRMA1\\" + table + ".DAT");
    WriteBenchFile(QDir(folder).filePath(dos ? QStringLiteral("S.CAT") : QStringLiteral("vorm2007.cat")),
                   exchange::test::FandFile(records));
}

// A company transfer's run over the old installation in Folder (the DOS
// edition's company data in DataDir), in Unit's unit of work.
inline data::TConversionRun ConversionRun(data::TConversionSource source, const QString& folder, const QString& dataDir,
                                          db::Database& unit)
{
    data::TConversionRun run;
    run.Source = source;
    run.Root = folder + u'/';
    run.CatalogDir = run.Root;
    run.CompanyDir = run.DataDir = dataDir;
    run.Version = source == data::TConversionSource::PelornDos ? 13 : 2007;
    run.Key = QStringLiteral("FIRMA1");
    run.Unit = &unit;
    return run;
}

}  // namespace pelorn::bench
