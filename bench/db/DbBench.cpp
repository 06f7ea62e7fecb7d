// Engine layer against the raw SQLite C interface on a journal-like table of
// 30 columns, plus the lookups and range scans the data sets rely on.
// The raw side is the yardstick, which is why this file (and no other outside
// platform/) speaks SQLite's C interface.
//
// With PELORN_TEST_PG set (a libpq connection string), the same work runs
// through the layer on that PostgreSQL server too, in a schema of its own
// that is dropped at the end: the shared data of several stations.
#include "platform/db/Database.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace pelorn::db;

namespace {

constexpr int kRows = 1000000;
constexpr int kPool = 997;  // a prime, so that the columns combine into many different rows

// One row's source values, kept in the form each side binds natively.
struct Pools {
    // Entry i of q[c] and of s[c] is the same text, once as a QString for the layer and once as
    // UTF-8 for the raw side, so neither has to convert between the two in its row loop.
    std::vector<QString> q[12];
    std::vector<std::string> s[12];
    Pools()
    {
        const char* stems[12] = {"FA",
                                 "Dodavatel Čížek %1",
                                 "311%1",
                                 "321%1",
                                 "Zakázka %1",
                                 "Středisko %1",
                                 "Text dokladu č. %1 – úhrada",
                                 "VS%1",
                                 "KS%1",
                                 "CZK",
                                 "Poznámka %1",
                                 "Ř%1"};
        for (int c = 0; c < 12; ++c)
            for (int i = 0; i < kPool; ++i) {
                // Two of the stems, FA and CZK, have no place for a number and repeat unchanged;
                // calling arg on them would make Qt warn about a missing argument.
                const QString v = QString::fromUtf8(stems[c]).contains(QLatin1String("%1"))
                                      ? QString::fromUtf8(stems[c]).arg(i)
                                      : QString::fromUtf8(stems[c]);
                q[c].push_back(v);
                s[c].push_back(v.toStdString());
            }
    }
};

const Pools& pools()
{
    // Must stay alive and unchanged as long as any raw statement is bound to it, because insertRaw
    // hands SQLite bare pointers into these strings.
    static const Pools p;
    return p;
}

TableDef journalDef()
{
    // One key, twelve texts, nine integers, six amounts, a date and a timestamp make thirty
    // columns. Their order is a contract: kInsert, the raw table and the select on the server all
    // fill them by position.
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Denik.DB"), 4096);
    b.AddFieldDesc(QStringLiteral("Klic"), FieldType::Int32);
    const int sizes[12] = {5, 40, 6, 6, 12, 10, 60, 10, 4, 3, 40, 5};
    for (int c = 0; c < 12; ++c)
        b.AddFieldDesc(QStringLiteral("S%1").arg(c), FieldType::String, sizes[c]);
    for (int c = 0; c < 9; ++c)
        b.AddFieldDesc(QStringLiteral("I%1").arg(c), FieldType::Int32);
    for (int c = 0; c < 6; ++c)
        b.AddFieldDesc(QStringLiteral("F%1").arg(c), FieldType::Money);
    b.AddFieldDesc(QStringLiteral("Datum"), FieldType::Date);
    b.AddFieldDesc(QStringLiteral("Zmeneno"), FieldType::Timestamp);
    // The primary key has to be declared before the other indexes, as journalPlain keeps only the
    // first entry of the list.
    b.AddPrimaryKey({QStringLiteral("Klic")});
    // S1 followed by Klic serves the name lookup, which filters on S1 and takes the lowest Klic
    // among equal names.
    b.AddIndexDesc(QStringLiteral("ixFirma"), {QStringLiteral("S1"), QStringLiteral("Klic")},
                   ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(QStringLiteral("ixDatum"), {QStringLiteral("Datum")}, ixMaintained);
    return b.Finish();
}

// Without a column list the thirty placeholders go to the columns in table order, and both sides
// prepare this same text.
const char* kInsert =
    "insert into Denik values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?)";

std::vector<std::string> datePool()
{
    std::vector<std::string> d;
    // 2008 is a leap year, so 366 days run from 2008-01-01 to 2008-12-31. The ISO text is what the
    // raw side stores.
    for (int i = 0; i < 366; ++i)
        d.push_back(QDate(2008, 1, 1).addDays(i).toString(Qt::ISODate).toStdString());
    return d;
}

// Best times in seconds, with 0 meaning that the benchmark has not run; the summary in main
// depends on that.
double g_layerSeconds = 0, g_rawSeconds = 0;

// Inserts the rows through the layer into `db`, in one unit of work.
// Inserts the rows in one unit of work: queued (the layer's bulk path, which
// a server gets without a round trip per row) or each row waiting for its
// answer.
void insertThroughLayer(Database& db, int rows, bool queued = true)
{
    const Pools& p = pools();
    static const std::vector<std::string> dates = datePool();
    std::vector<QDate> qdates;
    // Parsed back once here, so that the row loop binds ready QDate values.
    for (const auto& d : dates)
        qdates.push_back(QDate::fromString(QString::fromStdString(d), Qt::ISODate));
    const QDateTime stamp(QDate(2008, 3, 15), QTime(14, 5, 9, 123));
    auto tx = db.begin();
    Statement st = db.prepare(QString::fromLatin1(kInsert));
    // Parameters count from 1 while r counts from 0, so row r gets the key r + 1. Text column c
    // takes pool entry (r + 7c) % 997: the first row has Dodavatel Čížek 7 in S1. FilledServer
    // repeats these formulas in SQL, and they have to change together.
    for (int r = 0; r < rows; ++r) {
        int k = 1;
        st.bind(k++, r + 1);
        for (int c = 0; c < 12; ++c)
            st.bind(k++, p.q[c][size_t((r + c * 7) % kPool)]);
        // The largest value is 999,999 * 9 = 8,999,991, well within an int.
        for (int c = 0; c < 9; ++c)
            st.bind(k++, r * (c + 1));
        // For r = 12345 the base is 2345 / 100 = 23.45, and column F2 gets 25.45.
        for (int c = 0; c < 6; ++c)
            st.bind(k++, double(r % 10000) / 100.0 + c);
        st.bind(k++, qdates[size_t(r % 366)]);
        st.bind(k++, stamp);
        // Both ways bind the same values; only the waiting for an answer differs, which is what
        // the two server benchmarks compare.
        if (queued)
            st.queue();
        else
            st.exec();
    }
    tx.commit();
}

void insertRaw(sqlite3* db, int rows)
{
    const Pools& p = pools();
    static const std::vector<std::string> dates = datePool();
    const std::string stamp = "2008-03-15 14:05:09.123";
    // Immediate takes the write lock at the start instead of at the first insert. Without an
    // explicit transaction SQLite would commit row by row.
    sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    // Binds the same values in the same order as insertThroughLayer; the ratio printed at the end
    // means something only while the two loops agree.
    for (int r = 0; r < rows; ++r) {
        int k = 1;
        sqlite3_bind_int64(st, k++, r + 1);
        for (int c = 0; c < 12; ++c) {
            const std::string& s = p.s[c][size_t((r + c * 7) % kPool)];
            // SQLITE_STATIC promises that the text stays put until it is bound anew, so SQLite
            // makes no copy. That holds because pools, dates and stamp all outlive the statement.
            sqlite3_bind_text(st, k++, s.data(), int(s.size()), SQLITE_STATIC);
        }
        for (int c = 0; c < 9; ++c)
            sqlite3_bind_int64(st, k++, sqlite3_int64(r) * (c + 1));
        for (int c = 0; c < 6; ++c)
            sqlite3_bind_double(st, k++, double(r % 10000) / 100.0 + c);
        const std::string& d = dates[size_t(r % 366)];
        sqlite3_bind_text(st, k++, d.data(), int(d.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, k++, stamp.data(), int(stamp.size()), SQLITE_STATIC);
        // An insert returns no rows, so SQLITE_DONE is the only result that means success.
        if (sqlite3_step(st) != SQLITE_DONE)
            std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
}

// The table as the layer makes it, without the Czech string collations (the
// raw side has none): the same columns, storage classes and primary key index.
TableDef journalPlain()
{
    TableDef def = journalDef();
    // Entry 0 is the primary key; ixFirma and ixDatum are cut off. The full definition is put back
    // by rebuildIndexes where the read benchmarks need it.
    def.indexes.resize(1);
    return def;
}

void BM_BulkInsertLayer(benchmark::State& state)
{
    for (auto _ : state) {
        // A new directory per iteration means the insert meets an empty file. It is declared
        // before the database and so removed after it, when the file is no longer open.
        QTemporaryDir dir;
        Database db(QStringLiteral("Bench"));
        db.setPath(dir.filePath(QStringLiteral("layer.db")));
        db.setOptions(DatabaseOptions{.create = true});
        db.open();
        db.createTable(journalPlain());
        // The clock covers the insert with its commit, but not opening the file or creating the
        // table.
        const auto t0 = std::chrono::steady_clock::now();
        insertThroughLayer(db, kRows);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_layerSeconds = g_layerSeconds > 0 ? std::min(g_layerSeconds, seconds) : seconds;
        // Handed over by hand, which works together with UseManualTime at the registration; the
        // library's own clock would include the setup.
        state.SetIterationTime(seconds);
    }
    // As a rate, the value is divided by the measured time: a million rows in 4 s show as 250,000
    // rows/s. It holds the rows of one insert, which fits the single iteration registered.
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsRate);
}

void BM_BulkInsertRawSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("raw.db")));
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        // Set before any transaction begins, because the journal mode cannot change inside one. A
        // negative cache_size counts KiB, so this is 16 MiB.
        sqlite3_exec(db, "pragma journal_mode=WAL; pragma synchronous=FULL; pragma cache_size=-16384", nullptr, nullptr,
                     nullptr);
        // Klic is a plain integer column with a separate unique index, not an integer primary key,
        // so it does not become SQLite's rowid. An insert therefore maintains both the table and
        // the index.
        std::string ddl = "create table Denik(Klic integer";
        for (int c = 0; c < 12; ++c)
            ddl += ", S" + std::to_string(c) + " text";
        for (int c = 0; c < 9; ++c)
            ddl += ", I" + std::to_string(c) + " integer";
        for (int c = 0; c < 6; ++c)
            ddl += ", F" + std::to_string(c) + " real";
        ddl += ", Datum text, Zmeneno text) strict; create unique index \"Denik$PK\" on Denik(Klic);";
        sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr);
        const auto t0 = std::chrono::steady_clock::now();
        insertRaw(db, kRows);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_rawSeconds = g_rawSeconds > 0 ? std::min(g_rawSeconds, seconds) : seconds;
        state.SetIterationTime(seconds);
        // Closed after the clock has stopped and before the directory goes at the end of the
        // iteration.
        sqlite3_close_v2(db);
    }
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsRate);
}

// A filled journal with the definition's indexes, shared by the read benchmarks.
class Filled {
public:
    Filled()
    {
        m_db.setPath(m_dir.filePath(QStringLiteral("filled.db")));
        m_db.setOptions(DatabaseOptions{.create = true});
        m_db.open();
        // Loaded with the primary key index alone, since adding a million rows to the other
        // indexes one by one would cost far more than building them afterwards.
        m_db.createTable(journalPlain());
        insertThroughLayer(m_db, kRows);
        m_db.rebuildIndexes(journalDef());  // the Czech indexes made once over the loaded rows
    }
    Database& db() { return m_db; }
    // Lets the raw lookup open its own connection to the same file.
    QString path() const { return m_db.path(); }

private:
    // Declared before m_db so that it is destroyed after it: the database closes first, then its
    // file is deleted.
    QTemporaryDir m_dir;
    Database m_db{QStringLiteral("Filled")};
};

Filled& filled()
{
    // Filled when a read benchmark first asks for it, so a run filtered down to the inserts never
    // pays for it.
    static Filled f;
    return f;
}

void BM_LookupByPrimaryKey(benchmark::State& state)
{
    Database& db = filled().db();
    // The seed is the same in the raw and the server version, so all three look up the same
    // sequence of keys.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> key(1, kRows);
    double sum = 0;
    for (auto _ : state) {
        // Preparing through the layer is part of the measured lookup; the raw version prepares
        // once, before its loop.
        Statement st = db.prepare(QStringLiteral("select S1, F0 from Denik where Klic = ?"));
        st.bind(1, key(rng));
        if (st.next())
            sum += st.real(1);
    }
    benchmark::DoNotOptimize(sum);
}

// The same lookup through the raw C interface, for the layer's share of the time.
void BM_LookupByPrimaryKeyRaw(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(filled().path());
    sqlite3* db = nullptr;
    // A second, read-only connection to the file that the layer still holds open.
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select S1, F0 from Denik where Klic = ?", -1, &st, nullptr);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> key(1, kRows);
    double sum = 0;
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, key(rng));
        if (sqlite3_step(st) == SQLITE_ROW) {
            // Reading S1 as well makes SQLite deliver both selected columns.
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            sum += sqlite3_column_double(st, 1);
        }
        // Ends the read and makes the statement ready for the next key.
        sqlite3_reset(st);
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
}

void BM_LookupByCzechCaseInsensitiveIndex(benchmark::State& state)
{
    Database& db = filled().db();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pick(0, kPool - 1);
    const Pools& p = pools();
    std::vector<QString> typed;  // the names as a user types them: any case
    // Odd entries are upper case and even ones lower. Entry 7 is searched as DODAVATEL ČÍŽEK 7 and
    // has to find the stored mixed-case name, whose lowest Klic is 1.
    for (int i = 0; i < kPool; ++i)
        typed.push_back(i % 2 ? p.q[1][size_t(i)].toUpper() : p.q[1][size_t(i)].toLower());
    std::int64_t found = 0;
    for (auto _ : state) {
        // About a thousand rows share a name, so the order and the limit matter: the first match
        // in the order of ixFirma is enough and the rest need not be read.
        Statement st = db.prepare(QStringLiteral(
            "select Klic from Denik where S1 = ? collate CZ_CI order by S1 collate CZ_CI, Klic limit 1"));
        st.bind(1, typed[size_t(pick(rng))]);
        if (st.next())
            found += st.int64(0);
    }
    benchmark::DoNotOptimize(found);
}

void BM_IndexRangeScan10k(benchmark::State& state)
{
    Database& db = filled().db();
    std::mt19937 rng(13);
    // The highest start is 990,000, which still leaves 10,001 rows, so a scan always finds its
    // full 10,000.
    std::uniform_int_distribution<int> from(1, kRows - 10000);
    std::int64_t rows = 0;
    for (auto _ : state) {
        Statement st = db.prepare(
            QStringLiteral("select Klic, S1, F0, Datum from Denik where Klic >= ? order by Klic limit 10000"));
        st.bind(1, from(rng));
        double sum = 0;
        while (st.next()) {
            sum += st.real(2);
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    // The rows add up over all iterations, and the rate divides them by the total time.
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

// --- the same through the layer on a PostgreSQL server -----------------------

// Rows of the server's bulk insert: every row is a round trip to the server,
// so a tenth of the file's rows tells the rate.
constexpr int kServerRows = 100000;

// Empty when the variable is not set; main then registers none of the server benchmarks.
QString benchServer() { return qEnvironmentVariable("PELORN_TEST_PG"); }

QString benchSchema(const char* what)
{
    // Gives names such as bench_4711_insert: the process id keeps simultaneous runs apart, the
    // last part keeps the insert schema from the filled one.
    return QStringLiteral("bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

void dropSchema(const QString& schema)
{
    // Works from a connection of its own, in the public schema. Both callers close theirs first,
    // because dropping a table waits for transactions that still use it.
    Database admin(QStringLiteral("admin"));
    admin.setServer(benchServer(), QStringLiteral("public"));
    admin.open();
    admin.exec(QStringLiteral("drop schema if exists ") + quoteIdentifier(schema) + QStringLiteral(" cascade"));
}

double g_serverSeconds = 0;

void bulkInsertPostgres(benchmark::State& state, bool queued)
{
    for (auto _ : state) {
        const QString schema = benchSchema("insert");
        {
            // The inner block ends this connection before dropSchema runs. The schema name is the
            // same in all iterations, so the drop is also what gives the next one an empty start.
            Database db(QStringLiteral("Bench"));
            db.setServer(benchServer(), schema);
            db.setOptions(DatabaseOptions{.create = true});
            db.open();
            db.createTable(journalPlain());
            const auto t0 = std::chrono::steady_clock::now();
            insertThroughLayer(db, kServerRows, queued);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Only the queued path counts for the server ratio in main; the row-by-row variant
            // just shows its own rate.
            if (queued)
                g_serverSeconds = g_serverSeconds > 0 ? std::min(g_serverSeconds, seconds) : seconds;
            state.SetIterationTime(seconds);
        }
        dropSchema(schema);
    }
    state.counters["rows/s"] = benchmark::Counter(double(kServerRows), benchmark::Counter::kIsRate);
}

void BM_BulkInsertLayerPostgres(benchmark::State& state) { bulkInsertPostgres(state, true); }
void BM_BulkInsertLayerPostgresEachRow(benchmark::State& state) { bulkInsertPostgres(state, false); }

// The filled journal on the server: 1,000,000 rows made by the server itself
// (the same values as the file's), then the definition's indexes.
class FilledServer {
public:
    FilledServer()
    {
        m_db.setServer(benchServer(), m_schema);
        m_db.setOptions(DatabaseOptions{.create = true});
        m_db.open();
        m_db.createTable(journalPlain());
        // The select list has to follow the column order of Denik. Here r starts at 1 and is the
        // key itself, while the file's loop starts at 0, hence the r - 1 in the other columns.
        QString sql = QStringLiteral("insert into Denik select r");
        // The offsets are the c * 7 of insertThroughLayer written out, 7 for S1 up to 77 for S11,
        // and 997 is kPool. Row 1 gets Dodavatel Čížek 7, as in the file. A change to kPool or to
        // the stems must be made here too.
        const char* stems[12] = {"'FA'",
                                 "'Dodavatel Čížek ' || ((r - 1 + 7) % 997)",
                                 "'311' || ((r - 1 + 14) % 997)",
                                 "'321' || ((r - 1 + 21) % 997)",
                                 "'Zakázka ' || ((r - 1 + 28) % 997)",
                                 "'Středisko ' || ((r - 1 + 35) % 997)",
                                 "'Text dokladu č. ' || ((r - 1 + 42) % 997) || ' – úhrada'",
                                 "'VS' || ((r - 1 + 49) % 997)",
                                 "'KS' || ((r - 1 + 56) % 997)",
                                 "'CZK'",
                                 "'Poznámka ' || ((r - 1 + 70) % 997)",
                                 "'Ř' || ((r - 1 + 77) % 997)"};
        for (const char* s : stems)
            sql += QStringLiteral(", ") + QString::fromUtf8(s);
        for (int c = 0; c < 9; ++c)
            sql += QStringLiteral(", (r - 1) * %1").arg(c + 1);
        for (int c = 0; c < 6; ++c)
            sql += QStringLiteral(", ((r - 1) % 10000) / 100.0 + %1").arg(c);
        // In PostgreSQL a date plus an integer is a date that many days later, so the 366 days
        // repeat as in the file.
        sql += QStringLiteral(
                   ", date '2008-01-01' + ((r - 1) % 366), timestamp '2008-03-15 14:05:09.123'"
                   " from generate_series(1, %1) r")
                   .arg(kRows);
        m_db.exec(sql);
        // Indexes come after the load, as in the file version, and statistics last, so that the
        // planner knows the filled table.
        m_db.rebuildIndexes(journalDef());
        m_db.exec(QStringLiteral("analyze Denik"));
    }
    ~FilledServer()
    {
        // Closed by hand, since the member itself would be destroyed only after this body, too
        // late for the drop.
        m_db.close();
        dropSchema(m_schema);
    }
    Database& db() { return m_db; }

private:
    // Declared before m_db and set by its initializer, so the name is ready for the constructor
    // and still valid in the destructor.
    QString m_schema = benchSchema("filled");
    Database m_db{QStringLiteral("FilledServer")};
};

std::unique_ptr<FilledServer>& filledServerSlot()
{
    // A pointer rather than a plain static object, which lets main destroy the filled journal, and
    // with it the schema, at a moment of its choosing.
    static std::unique_ptr<FilledServer> f;
    return f;
}

FilledServer& filledServer()
{
    auto& f = filledServerSlot();
    // Made by the first server read benchmark that runs; if none is selected, the slot stays empty
    // and the reset in main does nothing.
    if (!f)
        f = std::make_unique<FilledServer>();
    return *f;
}

void BM_LookupByPrimaryKeyPostgres(benchmark::State& state)
{
    Database& db = filledServer().db();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> key(1, kRows);
    double sum = 0;
    for (auto _ : state) {
        Statement st = db.prepare(QStringLiteral("select S1, F0 from Denik where Klic = ?"));
        st.bind(1, key(rng));
        if (st.next())
            sum += st.real(1);
    }
    benchmark::DoNotOptimize(sum);
}

void BM_LookupByCzechCaseInsensitiveIndexPostgres(benchmark::State& state)
{
    Database& db = filledServer().db();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pick(0, kPool - 1);
    const Pools& p = pools();
    std::vector<QString> typed;
    for (int i = 0; i < kPool; ++i)
        typed.push_back(i % 2 ? p.q[1][size_t(i)].toUpper() : p.q[1][size_t(i)].toLower());
    std::int64_t found = 0;
    // Built once outside the loop, since the order never changes; only its text is appended below.
    const SqlBuilder order = SqlBuilder::orderBy({QStringLiteral("S1")}, {false}, true, true);
    for (auto _ : state) {
        // The literal goes on with the order clause that the builder began. PostgreSQL puts nulls
        // last in an ascending order unless told otherwise, and an index can supply an order only
        // when the placement of nulls agrees too.
        Statement st = db.prepare(QStringLiteral("select Klic from Denik where S1 = ? collate CZ_CI") + order.sql() +
                                  QStringLiteral(", Klic nulls first limit 1"));
        st.bind(1, typed[size_t(pick(rng))]);
        if (st.next())
            found += st.int64(0);
    }
    benchmark::DoNotOptimize(found);
}

void BM_IndexRangeScan10kPostgres(benchmark::State& state)
{
    Database& db = filledServer().db();
    std::mt19937 rng(13);
    // Same seed and bounds as the file version, so the same ranges are read.
    std::uniform_int_distribution<int> from(1, kRows - 10000);
    std::int64_t rows = 0;
    for (auto _ : state) {
        Statement st = db.prepare(
            QStringLiteral("select Klic, S1, F0, Datum from Denik where Klic >= ? order by Klic limit 10000"));
        st.bind(1, from(rng));
        double sum = 0;
        while (st.next()) {
            sum += st.real(2);
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

// UseManualTime is what makes the library use the seconds passed to SetIterationTime. A single
// iteration already inserts a million rows.
BENCHMARK(BM_BulkInsertLayer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkInsertRawSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupByPrimaryKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupByPrimaryKeyRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupByCzechCaseInsensitiveIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexRangeScan10k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Registered at run time because only the environment tells whether there is a server; it has
    // to happen before RunSpecifiedBenchmarks.
    if (!benchServer().isEmpty()) {
        benchmark::RegisterBenchmark("BM_BulkInsertLayerPostgres", BM_BulkInsertLayerPostgres)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_BulkInsertLayerPostgresEachRow", BM_BulkInsertLayerPostgresEachRow)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_LookupByPrimaryKeyPostgres", BM_LookupByPrimaryKeyPostgres)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_LookupByCzechCaseInsensitiveIndexPostgres",
                                     BM_LookupByCzechCaseInsensitiveIndexPostgres)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_IndexRangeScan10kPostgres", BM_IndexRangeScan10kPostgres)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    // Drops the filled schema now, while app still exists, rather than during the destruction of
    // statics.
    filledServerSlot().reset();
    // A filter on the command line may leave either time at 0, and then there is nothing to
    // divide. A layer time of 5.2 s against 4.0 s raw gives 1.30, just within the goal.
    if (g_layerSeconds > 0 && g_rawSeconds > 0)
        std::printf(
            "\nBulk insert of %d rows (best run of each): layer %.3f s, raw SQLite %.3f s, ratio %.2f"
            " (goal <= 1.30)\n",
            kRows, g_layerSeconds, g_rawSeconds, g_layerSeconds / g_rawSeconds);
    if (g_layerSeconds > 0 && g_serverSeconds > 0) {
        // Compared as rates because the row counts differ. A million rows in 4 s are 250,000
        // rows/s, a hundred thousand in 1 s are 100,000 rows/s, and the ratio is 2.50.
        const double file = kRows / g_layerSeconds;
        const double server = kServerRows / g_serverSeconds;
        std::printf(
            "Bulk insert through the layer (best run of each): SQLite file %.0f rows/s, server %.0f rows/s,"
            " ratio %.2f (goal <= 3)\n",
            file, server, file / server);
    }
    benchmark::Shutdown();
    return 0;
}
