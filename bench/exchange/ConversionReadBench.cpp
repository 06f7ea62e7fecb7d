// Two costs of the conversion of older data, each against its floor:
// - reading every field of 1,000,000 records of a FAND data file through
//   the reader (file, record buffer, the fields' getters), against decoding
//   the same fields with the same decoders from the bytes already in memory;
// - the record unit (a savepoint) around each old record of a step inside
//   the company's unit of work, against the same writes without it: 100,000
//   records of a document row and two line rows each, on SQLite and, with
//   PELORN_TEST_PG, on the server.
// The old file is written with the tests' writers of FAND files.
#include "foundation/fand/FandTestFiles.h"

#include "foundation/fand/QGFandData.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

using namespace pelorn;
using namespace pelorn::exchange;
using namespace pelorn::exchange::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// 1,000,000 records; PELORN_BENCH_ROWS asks for another number.
const int kRows = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ROWS");
    return n > 0 ? n : 1000000;
}();
// 100,000 old records of a step; PELORN_BENCH_RECORDS asks for another number.
const int kRecords = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_RECORDS");
    return n > 0 ? n : 100000;
}();

// --- the reader ------------------------------------------------------------------------

// The layout of an address row of the DOS edition: texts (one coded), an
// amount F 10+2, a rate R, a number N 6, a date D and a byte B.
struct TLayout {
    TFandFieldA* Nazev;
    TFandFieldA* Mena;
    TFandFieldF* Castka;
    TFandFieldR* Kurz;
    TFandFieldN* Cislo;
    TFandFieldD* Datum;
    TFandFieldB* Vyber;
};

template <typename T, typename... Args>
T* Add(TFandData& data, Args&&... args)
{
    auto field = std::make_unique<T>(&data, std::forward<Args>(args)...);
    T* raw = field.get();
    data.Fields().Add(std::move(field));
    return raw;
}

TLayout AddFields(TFandData& data)
{
    TLayout l{};
    int at = 0;
    l.Nazev = Add<TFandFieldA>(data, u"Nazev"_s, at, 30, false);
    at += l.Nazev->GetSize();
    l.Mena = Add<TFandFieldA>(data, u"Mena"_s, at, 8, true);
    at += l.Mena->GetSize();
    l.Castka = Add<TFandFieldF>(data, u"Castka"_s, at, 10, 2);
    at += l.Castka->GetSize();
    l.Kurz = Add<TFandFieldR>(data, u"Kurz"_s, at);
    at += l.Kurz->GetSize();
    l.Cislo = Add<TFandFieldN>(data, u"Cislo"_s, at, 6);
    at += l.Cislo->GetSize();
    l.Datum = Add<TFandFieldD>(data, u"Datum"_s, at, QString());
    at += l.Datum->GetSize();
    l.Vyber = Add<TFandFieldB>(data, u"Vyber"_s, at);
    return l;
}

struct TOldFile {
    QTemporaryDir dir;
    int length = 0;
};

// The file written record by record, every value varying with the record.
std::shared_ptr<TOldFile> OldFile()
{
    static std::shared_ptr<TOldFile> old = [] {
        auto o = std::make_shared<TOldFile>();
        TFandData layout(o->dir.path(), u"ADRESY.000"_s, false);
        const TLayout l = AddFields(layout);
        o->length = layout.RecordLength();
        QFile out(o->dir.filePath(u"ADRESY.000"_s));
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error("the old file cannot be written");
        out.write(FandHeader(kRows, static_cast<quint16>(o->length)));
        QByteArray coded = Text("CZK", 8, ' ');
        for (char& c : coded)
            c = static_cast<char>(static_cast<quint8>(c) ^ FandTextCodingKey);
        QByteArray record(o->length, '\0');
        for (int r = 0; r < kRows; ++r) {
            const QByteArray key = QByteArray::number(r).rightJustified(6, '0');
            QByteArray amount(l.Castka->GetSize(), '\0');
            qint64 cents = 12345 + r;
            for (int i = amount.size() - 1; i >= 0; --i, cents >>= 8)
                amount[i] = static_cast<char>(cents & 0xFF);
            QByteArray digits(3, '\0');
            for (int i = 0; i < 3; ++i)
                digits[i] = static_cast<char>(((key[2 * i] - '0') << 4) | (key[2 * i + 1] - '0'));
            record = Text("Odb\x9Bratel " + key, 30, ' ') + coded + amount + Real48(1.0 + (r % 100) / 8.0) + digits +
                     FandDate(2006 + r % 3, 1 + r % 12, 1 + r % 28) + Bytes({r % 2});
            out.write(record);
        }
        return o;
    }();
    return old;
}

// Every field of every record through the reader.
void BM_FandRead(benchmark::State& state)
{
    const std::shared_ptr<TOldFile> old = OldFile();
    double sum = 0;
    qint64 chars = 0;
    for (auto _ : state) {
        TFandData data(old->dir.path(), u"ADRESY.000"_s, false);
        const TLayout l = AddFields(data);
        data.SetActive(true);
        while (!data.Eof()) {
            chars += l.Nazev->AsRawString().size() + l.Mena->AsRawString().size() + l.Cislo->AsRawString().size();
            sum += l.Castka->AsFloat() + l.Kurz->AsFloat() + l.Vyber->AsFloat();
            const QDateTime when = l.Datum->AsDateTime();
            chars += when.isValid() ? when.date().day() : 0;
            data.Next();
        }
    }
    state.counters["rows"] = kRows;
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
}

// The floor: the same decoders over the records of the file's bytes,
// already in memory.
void BM_FandDecodeFloor(benchmark::State& state)
{
    const std::shared_ptr<TOldFile> old = OldFile();
    QFile in(old->dir.filePath(u"ADRESY.000"_s));
    if (!in.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the old file cannot be read");
        return;
    }
    const QByteArray bytes = in.readAll();
    TFandData decoders(old->dir.path(), u"ADRESY.000"_s, false);
    const TLayout l = AddFields(decoders);
    double sum = 0;
    qint64 chars = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r) {
            const QByteArray record =
                QByteArray::fromRawData(bytes.constData() + 6 + qsizetype(r) * old->length, old->length);
            chars += l.Nazev->TextFromBuffer(record).size() + l.Mena->TextFromBuffer(record).size() +
                     l.Cislo->TextFromBuffer(record).size();
            sum +=
                l.Castka->ValueFromBuffer(record) + l.Kurz->ValueFromBuffer(record) + l.Vyber->ValueFromBuffer(record);
            const QDateTime when =
                l.Datum->HasDate(record) ? FandDateTimeOfValue(l.Datum->ValueFromBuffer(record)) : QDateTime();
            chars += when.isValid() ? when.date().day() : 0;
        }
    }
    state.counters["rows"] = kRows;
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
}

// --- the record unit -------------------------------------------------------------------

enum class Engine { Sqlite, Postgres };

QString BenchServer() { return qEnvironmentVariable("PELORN_TEST_PG"); }

// A company's shared part with a document table and its lines.
struct TTarget {
    QTemporaryDir dir;
    QString schema;
    std::unique_ptr<db::Database> db;

    ~TTarget()
    {
        if (db && !schema.isEmpty()) {
            db->close();
            db::Database admin;
            admin.setServer(BenchServer(), u"public"_s);
            admin.open();
            admin.exec(u"drop schema if exists "_s + db::quoteIdentifier(schema) + u" cascade"_s);
        }
    }
};

std::unique_ptr<TTarget> MakeTarget(benchmark::State& state, Engine engine)
{
    try {
        auto t = std::make_unique<TTarget>();
        db::DatabaseOptions o = db::Database::defaultOptions();
        o.create = true;
        t->db = std::make_unique<db::Database>(u"PelornLS"_s);
        t->db->setOptions(o);
        if (engine == Engine::Postgres) {
            static int targets = 0;
            t->schema = u"pelorn_bench_units_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++targets);
            t->db->setServer(BenchServer(), t->schema);
        } else {
            t->db->setPath(t->dir.filePath(u"Pelorn-S.db"_s));
        }
        t->db->open();
        t->db->exec(
            u"create table doklady (id integer primary key, cislo varchar(12), text varchar(40), castka double precision)"_s);
        t->db->exec(
            u"create table radky (doklad integer, radek integer, ucet varchar(6), castka double precision, "
            u"primary key (doklad, radek))"_s);
        return t;
    } catch (const db::EngineError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    return nullptr;
}

// The step's writes in the company's unit: each old record a document and
// two lines, each record in its own record unit or not.
void BM_RecordWrites(benchmark::State& state, Engine engine, bool recordUnits)
{
    auto t = MakeTarget(state, engine);
    if (!t)
        return;
    db::Database& db = *t->db;
    for (auto _ : state) {
        db::Transaction unit = db.begin();
        db.exec(u"delete from radky"_s);
        db.exec(u"delete from doklady"_s);
        db::Statement document = db.prepare(u"insert into doklady (id, cislo, text, castka) values (?, ?, ?, ?)"_s);
        db::Statement line = db.prepare(u"insert into radky (doklad, radek, ucet, castka) values (?, ?, ?, ?)"_s);
        for (int r = 0; r < kRecords; ++r) {
            std::unique_ptr<db::Savepoint> record;
            if (recordUnits)
                record = std::make_unique<db::Savepoint>(db);
            const double amount = 100.0 + r % 1000;
            document.bind(1, r + 1);
            document.bind(2, u"PD%1"_s.arg(r + 1, 6, 10, QChar(u'0')));
            document.bind(3, u"Platba odběratele"_s);
            document.bind(4, amount);
            document.exec();
            document.reset();
            for (int i = 1; i <= 2; ++i) {
                line.bind(1, r + 1);
                line.bind(2, i);
                line.bind(3, i == 1 ? u"211000"_s : u"311000"_s);
                line.bind(4, amount);
                line.exec();
                line.reset();
            }
            if (record)
                record->release();
        }
        unit.commit();
    }
    state.counters["records"] = db.scalar(u"select count(*) from doklady"_s).toInt();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_FandRead", BM_FandRead)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_FandDecodeFloor", BM_FandDecodeFloor)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    const std::pair<Engine, const char*> engines[] = {{Engine::Sqlite, "sqlite"}, {Engine::Postgres, "postgres"}};
    for (const auto& [engine, name] : engines) {
        if (engine == Engine::Postgres && BenchServer().isEmpty())
            continue;
        for (const auto& [bench, units] :
             {std::pair{"BM_RecordUnits", true}, std::pair{"BM_WithoutRecordUnits", false}})
            benchmark::RegisterBenchmark((std::string(bench) + "/" + name).c_str(), BM_RecordWrites, engine, units)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
