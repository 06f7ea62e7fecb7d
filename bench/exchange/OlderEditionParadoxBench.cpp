// A table of a company of the 2007 edition taken over from its Paradox file:
// 1,000,000 address-book rows (ten fields of every kind the old tables use:
// texts, a logical, a long, a number and a timestamp) copied by the shared
// table copy into the company's address book in one unit of work, against
// the floor of reading the same rows with the same reader and inserting them
// with one prepared statement in one transaction. The reading alone is
// measured apart. The old file is written block by block from the published
// layout, as the tests write theirs.
#include "platform/paradox/ParadoxTestFiles.h"

#include "bench/BenchCompany.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGOlderEditionCopy.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/paradox/ParadoxTable.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;
using pelorn::bench::InsertStatement;
using pelorn::bench::Table;

namespace {

int Rows(db::Database& db, const QString& table)
{
    return db.scalar(u"select count(*) from "_s + Table(db, table)).toInt();
}

// A company with the ledger open on its shared part, on either engine.
struct TCompany : bench::TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<data::TdmLsys> dmLsys;
    std::unique_ptr<ledger::TdmL> dmL;

    ~TCompany()
    {
        dmL.reset();
        dmLsys.reset();
        data::SetCurrentFirma(nullptr);
    }
};

std::unique_ptr<TCompany> MakeCompany(Engine engine)
{
    auto c = std::make_unique<TCompany>();
    c->OpenLocal(u"PelornLL"_s);
    c->OpenGeneral();
    c->OpenShared(engine, u"PelornLS"_s, bench::NumberedSchema(engine, u"paradox"_s));
    tables::MakeTablesL(*c->shared);
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    data::SetCurrentFirma(c->firma.get());
    QString error;
    c->dmLsys = std::make_unique<data::TdmLsys>();
    c->dmLsys->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL = std::make_unique<ledger::TdmL>();
    if (!c->dmL->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    return c;
}

std::unique_ptr<TCompany> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
{
    return bench::MakeOrSkip(state, [engine] { return MakeCompany(engine); });
}

// 1,000,000 rows; PELORN_BENCH_ROWS asks for another number.
const int kRows = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ROWS");
    return n > 0 ? n : 1000000;
}();

const std::vector<paradox::test::TPxTestField> kFields = {
    {"Firma", 0x01, 10},        {"Nazev", 0x01, 80}, {"Ulice", 0x01, 25},  {"Misto", 0x01, 30},
    {"PSC", 0x01, 10},          {"ICO", 0x01, 10},   {"PlatDPH", 0x09, 1}, {"Splatnost", 0x04, 4},
    {"UrokZProdleni", 0x06, 8}, {"Zmeneno", 0x15, 8}};

struct TOldTable {
    QTemporaryDir dir;
    QString CompanyDir() const { return dir.filePath(u"STARA"_s); }
    QString File() const { return CompanyDir() + u"/LDATA/S/LADRESY.DB"_s; }
};

// The old address book: the header as the tests' writer makes it, then the
// data blocks of 32 KiB written one after another.
void WriteOld(const QString& file)
{
    using namespace paradox::test;
    TPxTestTable table;
    table.Fields = kFields;
    table.BlockKb = 32;
    QByteArray header = table.Write();
    const int recordSize = table.RecordSize();
    const int blockSize = table.BlockKb * 1024;
    const int perBlock = (blockSize - 6) / recordSize;
    const int blocks = (kRows + perBlock - 1) / perBlock;
    PutLe(header, 0x06, std::uint64_t(kRows), 4);
    for (const int offset : {0x0A, 0x0C, 0x10})
        PutLe(header, offset, std::uint64_t(blocks), 2);
    PutLe(header, 0x0E, 1, 2);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("the old table cannot be written");
    out.write(header);
    const QDateTime changed(QDate(2007, 11, 30), QTime(8, 15));
    const QByteArray fixed = PxAlpha("Dlouh\xE1 5", 25) + PxAlpha("Praha", 30) + PxAlpha("11000", 10);
    for (int b = 0; b < blocks; ++b) {
        QByteArray block(blockSize, '\0');
        const int first = b * perBlock;
        const int count = std::min(perBlock, kRows - first);
        PutLe(block, 0, std::uint64_t(b + 1 < blocks ? b + 2 : 0), 2);
        PutLe(block, 2, std::uint64_t(b), 2);
        PutLe(block, 4, std::uint64_t(std::uint16_t((count - 1) * recordSize)), 2);
        int at = 6;
        for (int r = first; r < first + count; ++r) {
            const QByteArray key = QByteArray::number(r).rightJustified(8, '0');
            const QByteArray row = PxAlpha("F" + key, 10) + PxAlpha("Odb\xECratel " + key + " s.r.o.", 80) + fixed +
                                   PxAlpha(key, 10) + PxLogical(r % 2 == 0) + PxInteger(14 + r % 30, 4) +
                                   PxDouble(0.05 * (r % 7)) + PxTimestamp(changed);
            std::memcpy(block.data() + at, row.constData(), size_t(row.size()));
            at += recordSize;
        }
        out.write(block);
    }
}

std::shared_ptr<TOldTable> OldTable()
{
    static std::shared_ptr<TOldTable> old = [] {
        auto o = std::make_shared<TOldTable>();
        WriteOld(o->File());
        return o;
    }();
    return old;
}

// The reading alone: every field of every row through the reader.
void BM_ParadoxRead(benchmark::State& state)
{
    const std::shared_ptr<TOldTable> old = OldTable();
    qint64 values = 0;
    for (auto _ : state) {
        paradox::TParadoxTable table(old->File());
        const int fields = static_cast<int>(table.Fields().size());
        while (table.Next())
            for (int i = 0; i < fields; ++i)
                values += table.Value(i).isNull() ? 0 : 1;
    }
    state.counters["rows"] = kRows;
    benchmark::DoNotOptimize(values);
}

// The shared table copy, as a company of the 2007 edition runs it: the
// target emptied, the fields paired by name, each row bound into a prepared
// insert, the stamps the converting user's.
void BM_ParadoxCopy(benchmark::State& state, Engine engine)
{
    const std::shared_ptr<TOldTable> old = OldTable();
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    for (auto _ : state) {
        data::TOlderCopyCounts counts;
        if (!data::CopyOlderEditionTable(old->CompanyDir(), u"LDATA/S"_s, c->dmL->taAdresy, {}, {}, &counts) ||
            counts.Transferred != kRows)
            state.SkipWithError("the copy did not go through");
    }
    state.counters["rows"] = Rows(*c->shared, u"LAdresy.DB"_s);
}

// The floor: the same reader, the target emptied and every row inserted by
// one prepared statement in one transaction.
void BM_PlainSqlFloor(benchmark::State& state, Engine engine)
{
    const std::shared_ptr<TOldTable> old = OldTable();
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    for (auto _ : state) {
        db::Transaction tx = db.begin();
        db.exec(u"delete from "_s + Table(db, u"LAdresy.DB"_s));
        paradox::TParadoxTable table(old->File());
        QStringList fields;
        for (const paradox::TPxField& f : table.Fields())
            fields << f.Name;
        db::Statement insert = InsertStatement(db, u"LAdresy.DB"_s, fields);
        const int count = static_cast<int>(fields.size());
        while (table.Next()) {
            for (int i = 0; i < count; ++i)
                insert.bind(i + 1, table.Value(i));
            insert.exec();
            insert.reset();
        }
        tx.commit();
    }
    state.counters["rows"] = Rows(db, u"LAdresy.DB"_s);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, [] {
        benchmark::RegisterBenchmark("BM_ParadoxRead", BM_ParadoxRead)->Unit(benchmark::kMillisecond)->Iterations(3);
        bench::RegisterOnEngines({{"BM_ParadoxCopy", BM_ParadoxCopy}, {"BM_PlainSqlFloor", BM_PlainSqlFloor}}, 3);
    });
}
