// The nine creators on real databases: what the database reports back after a
// run matches the definitions table by table, a second run over filled tables
// keeps every record, and the progress callback is called and obeyed as the
// creators promise.

#include "data/tables/MakeTables.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableCreator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace {

using namespace pelorn::tables;
using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

using Creator = bool (*)(Database&, const TMakeTablesProgress&, QStringList*);
using TablesFn = const std::vector<TableDef>& (*)();

// Runs the table creators on SQLite files and PostgreSQL schemas and compares their definitions
// with two readings: what Database reports through tableDef, and what the engine's own catalogue
// holds. Creators ties each creator to its definitions and its file; the fixture opens those
// databases on demand, MakeAll runs the creators on them, and ExpectStructure and ExpectPhysical
// compare. Further tests cover a second run over filled tables, the callback that can stop a run,
// and data sets closed around the work. Each test runs once per engine.
struct CreatorCase {
    const char* unit;
    // A function pointer carries no default arguments, so a call through it must pass the callback
    // and the failure list, even where a direct call leaves them out.
    Creator make;
    TablesFn tables;
    const char* file;  // the database file the creator works on, as the storage layout groups them
};

// The program data's two parts, a company's local part, and its shared part,
// which holds the tables of all six module folders.
const std::vector<CreatorCase>& Creators()
{
    static const std::vector<CreatorCase> creators = {
        {"G1", &MakeTablesG1, &TablesG1, "gl.db"},      {"G2", &MakeTablesG2, &TablesG2, "gs.db"},
        {"Lsys", &MakeTablesLsys, &TablesLsys, "l.db"}, {"L", &MakeTablesL, &TablesL, "s.db"},
        {"C", &MakeTablesC, &TablesC, "s.db"},          {"K", &MakeTablesK, &TablesK, "s.db"},
        {"J", &MakeTablesJ, &TablesJ, "s.db"},          {"S", &MakeTablesS, &TablesS, "s.db"},
        {"M", &MakeTablesM, &TablesM, "s.db"},
    };
    return creators;
}

// The engines the creators run on: SQLite files in a temporary folder, and
// schemas of the PostgreSQL server named by the environment variable
// PELORN_TEST_PG (a libpq connection string). Without the variable the
// server runs are skipped, except in CI (CI=true), where they fail.
enum class Engine { Sqlite, Postgres };

// The result ends the test's name, as in TablesAreFoundWithoutRegardToCase/Sqlite. GoogleTest
// accepts only letters, digits and underscores here, and the names must differ.
std::string EngineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Engine.
void PrintTo(Engine engine, std::ostream* os) { *os << (engine == Engine::Sqlite ? "Sqlite" : "Postgres"); }

QString TestServer() { return qEnvironmentVariable("PELORN_TEST_PG"); }

class MakeTablesRun : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (!Server() || !TestServer().isEmpty())
            return;
        if (qEnvironmentVariable("CI") == u"true"_s)
            FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
        GTEST_SKIP() << "PELORN_TEST_PG is not set";
    }

    // The connections go first, because an open session could still hold locks that the drops
    // would wait for. This also runs after a skipped or failed SetUp; no schema is listed then and
    // it returns early.
    void TearDown() override
    {
        m_dbs.clear();
        if (m_schemas.isEmpty())
            return;
        // The drops need a connection of their own, placed in public and not in a schema about to
        // vanish. "If exists" covers a schema that Place listed but that was never created;
        // "cascade" takes its tables along.
        Database admin(u"admin"_s);
        admin.setServer(TestServer(), u"public"_s);
        admin.open();
        for (const QString& schema : m_schemas)
            admin.exec(u"drop schema if exists "_s + quoteIdentifier(schema) + u" cascade"_s);
    }

    bool Server() const { return GetParam() == Engine::Postgres; }

    // Points a database at the one a file name stands for: the file in the
    // test folder, or a schema of this test on the server.
    void Place(Database& db, const char* file)
    {
        if (!Server()) {
            db.setPath(m_dir.filePath(QString::fromUtf8(file)));
            return;
        }
        // GoogleTest makes a new fixture object for each test, so m_run starts at 0, which means
        // no number yet. The first Place of a test draws the next number from the process-wide
        // count, and later calls keep it.
        static int runs = 0;
        if (m_run == 0)
            m_run = ++runs;
        // "l-session.db" becomes "l-session" and then "l_session"; in process 4711 and run 2 the
        // schema is mk4711_2_l_session. The process number separates test processes running at
        // once, the run number the tests within one.
        QString base = QString::fromUtf8(file).section(u'.', 0, 0).toLower();
        base.replace(u'-', u'_');
        const QString schema = u"mk%1_%2_%3"_s.arg(QCoreApplication::applicationPid()).arg(m_run).arg(base);
        // Listed before the database is opened, so TearDown drops the schema even if the test
        // fails halfway.
        if (!m_schemas.contains(schema))
            m_schemas << schema;
        db.setServer(TestServer(), schema);
    }

    // Opens a database on the first call for a file and returns the same one afterwards, so the
    // creators sharing s.db work on one connection. The map's key is a std::string, so equal names
    // match by content and not by pointer. The map owns the database, and the reference holds
    // until TearDown.
    Database& Db(const char* file)
    {
        std::unique_ptr<Database>& db = m_dbs[file];
        if (!db) {
            db = std::make_unique<Database>(QString::fromUtf8(file));
            Place(*db, file);
            DatabaseOptions options;
            options.create = true;
            options.shared = false;
            db->setOptions(options);
            db->open();
        }
        return *db;
    }

    // Runs every creator on its database; every one must make all its tables.
    void MakeAll()
    {
        for (const CreatorCase& c : Creators()) {
            QStringList failures;
            // An expectation and not an assertion, so one failing creator does not hide the
            // results of those after it. The message is built after the call, when the failure
            // list is filled.
            EXPECT_TRUE(c.make(Db(c.file), {}, &failures)) << c.unit << ": " << failures.join(u"; "_s).toStdString();
            EXPECT_TRUE(failures.isEmpty()) << c.unit;
        }
    }

    // Declared before the databases and so destroyed after them: the folder goes when none of them
    // can have a file open in it.
    QTemporaryDir m_dir;
    std::map<std::string, std::unique_ptr<Database>> m_dbs;
    QStringList m_schemas;
    int m_run = 0;
};

// Names are not compared here, because ExpectStructure has already paired the indexes: the primary
// ones by their role, the others by name.
void ExpectSameIndex(const IndexDef& want, const IndexDef& got)
{
    EXPECT_EQ(got.fields, want.fields);
    EXPECT_EQ(got.primary(), want.primary());
    EXPECT_EQ(got.unique(), want.unique());
    EXPECT_EQ(got.descending(), want.descending());
    EXPECT_EQ(got.caseInsensitive(), want.caseInsensitive());
    EXPECT_EQ(got.maintained(), want.maintained());
    EXPECT_EQ(got.indexId, want.indexId);
    EXPECT_EQ(got.keyLength, want.keyLength);
    EXPECT_EQ(got.restructureNo, want.restructureNo);
}

// What the database reports of a table against its definition.
void ExpectStructure(const TableDef& want, const TableDef& got)
{
    SCOPED_TRACE(want.name.toStdString());
    EXPECT_EQ(got.name, want.name);
    // The loop below reads both lists by one position, so unequal sizes must end the function
    // first. The assertion leaves only this function; the caller goes on with its next check.
    ASSERT_EQ(got.fields.size(), want.fields.size());
    for (size_t i = 0; i < want.fields.size(); ++i) {
        SCOPED_TRACE(want.fields[i].name.toStdString());
        EXPECT_EQ(got.fields[i].name, want.fields[i].name);
        EXPECT_EQ(got.fields[i].type, want.fields[i].type);
        EXPECT_EQ(got.fields[i].size, want.fields[i].size);
    }
    EXPECT_EQ(got.langDriver, want.langDriver);
    EXPECT_EQ(got.blockSize, want.blockSize);
    ASSERT_EQ(got.checks.size(), want.checks.size());
    for (size_t i = 0; i < want.checks.size(); ++i) {
        EXPECT_EQ(got.checks[i].fieldNo, want.checks[i].fieldNo);
        // Compared as text, so that a default held as the number 0 equals one read back as the
        // string "0".
        EXPECT_EQ(got.checks[i].defaultValue.toString(), want.checks[i].defaultValue.toString());
    }

    ASSERT_EQ(got.indexes.size(), want.indexes.size());
    const IndexDef* wantPk = want.primaryKey();
    const IndexDef* gotPk = got.primaryKey();
    ASSERT_EQ(gotPk != nullptr, wantPk != nullptr);
    if (wantPk)
        ExpectSameIndex(*wantPk, *gotPk);
    // Paired by name because the database may report the indexes in another order. With the sizes
    // equal and the names distinct, finding each wanted index also rules out a surplus one.
    for (const IndexDef& w : want.indexes) {
        if (w.primary())
            continue;
        SCOPED_TRACE(w.name.toStdString());
        const IndexDef* g = nullptr;
        for (const IndexDef& candidate : got.indexes)
            if (!candidate.primary() && candidate.name == w.name)
                g = &candidate;
        ASSERT_NE(g, nullptr) << "index missing";
        ExpectSameIndex(w, *g);
    }
}

// What the storage itself holds for a table: its columns in order, and one
// index per definition index with the key columns, direction, uniqueness and
// the case-insensitive Czech collation on text keys where the index asks for it.
void ExpectPhysicalFile(Database& db, const TableDef& want)
{
    SCOPED_TRACE(want.name.toStdString());
    const QString stored = db.requireTable(want.name);
    QStringList columns;
    {
        Statement st = db.prepare(u"select name from pragma_table_info(?) order by cid"_s);
        st.bind(1, stored);
        while (st.next())
            columns << st.text(0);
    }
    QStringList fieldNames;
    for (const FieldDef& f : want.fields)
        fieldNames << f.name;
    EXPECT_EQ(columns, fieldNames);

    // Origin 'c' marks indexes made by CREATE INDEX, as opposed to those SQLite adds for a
    // constraint. The definition's count includes the primary index, so that one must be an
    // explicit index too.
    EXPECT_EQ(db.scalar(u"select count(*) from pragma_index_list(?) where origin = 'c'"_s, {stored}).toInt(),
              int(want.indexes.size()));
    for (const IndexDef& ix : want.indexes) {
        SCOPED_TRACE(ix.name.toStdString());
        const QString sqlName = Database::sqlIndexName(stored, ix.primary() ? QString() : ix.name);
        const QVariant unique =
            db.scalar(u"select \"unique\" from pragma_index_list(?) where name = ?"_s, {stored, sqlName});
        // A missing index must stop here: its empty result would read as 0 below and pass for a
        // non-unique index.
        ASSERT_TRUE(unique.isValid() && !unique.isNull()) << "no index " << sqlName.toStdString();
        EXPECT_EQ(unique.toInt() != 0, ix.unique());
        Statement st =
            db.prepare(u"select name, \"desc\", coll from pragma_index_xinfo(?) where key = 1 order by seqno"_s);
        st.bind(1, sqlName);
        QStringList keyFields;
        while (st.next()) {
            keyFields << st.text(0);
            EXPECT_EQ(st.boolean(1), ix.descending()) << st.text(0).toStdString();
            const FieldDef* f = want.field(st.text(0));
            ASSERT_NE(f, nullptr);
            if (f->type == FieldType::String) {
                EXPECT_EQ(st.text(2) == QLatin1String(kCollationCzechCI), ix.caseInsensitive())
                    << st.text(0).toStdString();
            }
        }
        EXPECT_EQ(keyFields, ix.fields);
    }
}

// The server's column type of each field type (format_type's words).
QString ServerType(FieldType type)
{
    // Bool and Int16 share smallint, and Float and Money share double precision, so the column
    // type cannot tell them apart. Nor does text show a String's size. ExpectStructure compares
    // the types and sizes themselves.
    switch (type) {
        case FieldType::String:
        case FieldType::BlobMemo:
            return u"text"_s;
        case FieldType::Date:
            return u"date"_s;
        case FieldType::Time:
            return u"time(3) without time zone"_s;
        case FieldType::Timestamp:
            return u"timestamp(3) without time zone"_s;
        case FieldType::Bool:
        case FieldType::Int16:
            return u"smallint"_s;
        case FieldType::Int32:
            return u"integer"_s;
        case FieldType::Float:
        case FieldType::Money:
            return u"double precision"_s;
        case FieldType::BlobBinary:
            return u"bytea"_s;
    }
    return {};
}

// The same on the server, where names are folded to lower case: the
// columns in order with their types and the Czech ICU collation on texts,
// then the indexes as above. The row identity the server adds (a column
// and, on a table without a key, its unique index; the tie-break ending
// every non-unique index) is the engine's own and left out.
void ExpectPhysicalServer(Database& db, const TableDef& want)
{
    SCOPED_TRACE(want.name.toStdString());
    const QString stored = db.requireTable(want.name).toLower();
    {
        // System columns have numbers below 1, and a dropped column keeps its entry in
        // pg_attribute, so both are filtered out. The schema condition is needed because other
        // schemas on the server may hold a table of the same name. The left join keeps columns
        // without a collation, which then give an empty text.
        Statement st = db.prepare(
            u"select a.attname, format_type(a.atttypid, a.atttypmod), coalesce(co.collname, '')"
            " from pg_attribute a join pg_class t on t.oid = a.attrelid"
            " left join pg_collation co on co.oid = a.attcollation"
            " where t.relname = ? and t.relnamespace = current_schema()::regnamespace"
            " and a.attnum > 0 and not a.attisdropped and a.attname <> 'rowid' order by a.attnum"_s);
        st.bind(1, stored);
        size_t i = 0;
        for (; st.next(); ++i) {
            // Guards the access by position against a surplus column; the comparison after the
            // loop catches a missing one.
            ASSERT_LT(i, want.fields.size()) << "column " << st.text(0).toStdString() << " not defined";
            const FieldDef& f = want.fields[i];
            SCOPED_TRACE(f.name.toStdString());
            EXPECT_EQ(st.text(0), f.name.toLower());
            EXPECT_EQ(st.text(1), ServerType(f.type));
            if (f.type == FieldType::String) {
                EXPECT_EQ(st.text(2), u"cs-CZ-x-icu"_s);
            }
        }
        EXPECT_EQ(i, want.fields.size());
    }

    const QString rowidIndex = Database::sqlIndexName(stored, u"rowid"_s).toLower();
    EXPECT_EQ(db.scalar(u"select count(*) from pg_index x join pg_class i on i.oid = x.indexrelid"
                        " join pg_class t on t.oid = x.indrelid"
                        " where t.relname = ? and t.relnamespace = current_schema()::regnamespace and i.relname <> ?"_s,
                        {stored, rowidIndex})
                  .toInt(),
              int(want.indexes.size()));
    for (const IndexDef& ix : want.indexes) {
        SCOPED_TRACE(ix.name.toStdString());
        const QString sqlName = Database::sqlIndexName(stored, ix.primary() ? QString() : ix.name).toLower();
        const QVariant unique = db.scalar(
            u"select x.indisunique::int from pg_index x join pg_class i on i.oid = x.indexrelid"
            " where i.relname = ? and i.relnamespace = current_schema()::regnamespace"_s,
            {sqlName});
        ASSERT_TRUE(unique.isValid() && !unique.isNull()) << "no index " << sqlName.toStdString();
        EXPECT_EQ(unique.toInt() != 0, ix.unique());
        // The catalogue's key vectors count from 0 and the series from 1, hence k.n - 1. The
        // lowest bit of indoption means descending and the next one nulls first: a plain
        // descending column holds 3, and 3 & 1 gives 1, while an ascending one gives 0.
        // indnkeyatts leaves out columns that are only included.
        Statement st = db.prepare(
            u"select a.attname, (x.indoption[k.n - 1] & 1)::int, coalesce(co.collname, '')"
            " from pg_index x join pg_class i on i.oid = x.indexrelid"
            " cross join generate_series(1, x.indnkeyatts) k(n)"
            " join pg_attribute a on a.attrelid = x.indrelid and a.attnum = x.indkey[k.n - 1]"
            " left join pg_collation co on co.oid = x.indcollation[k.n - 1]"
            " where i.relname = ? and i.relnamespace = current_schema()::regnamespace order by k.n"_s);
        st.bind(1, sqlName);
        QStringList keyFields;
        while (st.next()) {
            // Only a non-unique index may end in the tie-break. In a unique one the column would
            // weaken the uniqueness, so there it is left in and fails the checks below.
            if (st.text(0) == u"rowid"_s && !ix.unique())
                continue;
            keyFields << st.text(0);
            EXPECT_EQ(st.boolean(1), ix.descending()) << st.text(0).toStdString();
            const FieldDef* f = want.field(st.text(0));
            ASSERT_NE(f, nullptr);
            if (f->type == FieldType::String) {
                EXPECT_EQ(st.text(2) == u"cz_ci"_s, ix.caseInsensitive()) << st.text(0).toStdString();
            }
        }
        QStringList wantFields;
        for (const QString& name : ix.fields)
            wantFields << name.toLower();
        EXPECT_EQ(keyFields, wantFields);
    }
}

void ExpectPhysical(Database& db, const TableDef& want)
{
    if (db.isServer())
        ExpectPhysicalServer(db, want);
    else
        ExpectPhysicalFile(db, want);
}

// A value of each field type that fits the field.
QVariant SampleValue(const FieldDef& f, int row)
{
    switch (f.type) {
        // Distinct in the first character, so that one-character keys differ too.
        case FieldType::String:
            // Row 0 gives "AŘž0" and row 1 "BŘž1"; cut to a size of 1 they are still "A" and "B",
            // so unique keys accept both rows.
            return (QChar(u'A' + row) + u"Řž%1"_s.arg(row)).left(f.size);
        case FieldType::Date:
            // Row 0 gives 28 February 2024 and row 1 the 27th. The second-run test inserts the
            // 28th again to provoke a key violation, so the two dates must change together.
            return QDate(2024, 2, 28 - row);
        case FieldType::Time:
            return QTime(8, 30 + row, 15);
        case FieldType::Timestamp:
            return QDateTime(QDate(2024, 3, 1), QTime(12, row, 5, 250));
        case FieldType::Bool:
            return row % 2 == 0;
        case FieldType::Int16:
            return 7 + row;
        case FieldType::Int32:
            return 42 + row;
        case FieldType::Float:
            return 1.25 + row;
        case FieldType::Money:
            return 1999.9 + row;
        case FieldType::BlobMemo:
            return u"Poznámka\nna dva řádky %1"_s.arg(row);
        case FieldType::BlobBinary:
            // The length is given because the bytes contain a zero, at which the constructor would
            // otherwise stop. It also shows up a blob cut short at a zero byte.
            return QByteArray("\x01\x00\x02", 3) + QByteArray::number(row);
    }
    return {};
}

void InsertSampleRow(Database& db, const TableDef& t, int row)
{
    QStringList names;
    QVariantList values;
    for (const FieldDef& f : t.fields) {
        names << f.name;
        values << SampleValue(f, row);
    }
    db.exec(SqlBuilder::insert(db.requireTable(t.name), names, values));
}

// Every row of a table as its stored values, sorted by their text so that
// two readings compare whatever order the table returns them in.
std::vector<QVariantList> Rows(Database& db, const TableDef& t)
{
    SqlBuilder q;
    q.raw(u"select * from "_s).ident(db.requireTable(t.name));
    Statement st = db.prepare(q);
    std::vector<QVariantList> rows;
    while (st.next()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.value(i);
        rows.push_back(row);
    }
    // The text decides the order only. The rows returned keep their typed values, so comparing two
    // readings compares those.
    const auto text = [](const QVariantList& row) {
        QStringList parts;
        for (const QVariant& v : row)
            parts << v.toString();
        return parts;
    };
    std::sort(rows.begin(), rows.end(),
              [&](const QVariantList& a, const QVariantList& b) { return text(a) < text(b); });
    return rows;
}

TEST_P(MakeTablesRun, EveryCreatorMakesItsTablesAsDefined)
{
    MakeAll();
    // Six creators share s.db, so the tables can be checked for surplus ones only per file, after
    // the counts of its creators have been added up.
    std::map<std::string, int> perFile;
    int tables = 0, fields = 0, indexes = 0;
    for (const CreatorCase& c : Creators()) {
        Database& db = Db(c.file);
        for (const TableDef& want : c.tables()) {
            SCOPED_TRACE(std::string(c.unit) + " " + want.name.toStdString());
            ASSERT_TRUE(db.tableExists(want.name));
            const TableDef got = db.tableDef(want.name);
            ExpectStructure(want, got);
            ExpectPhysical(db, want);
            ++tables;
            fields += int(got.fields.size());
            indexes += int(got.indexes.size());
            ++perFile[c.file];
        }
    }
    // Totals over all creators; adding or removing a table, field or index in the definitions
    // means changing these numbers too.
    EXPECT_EQ(tables, 151);
    EXPECT_EQ(fields, 3947);
    EXPECT_EQ(indexes, 357);
    for (const auto& [file, count] : perFile)
        EXPECT_EQ(Db(file.c_str()).tableNames().size(), count) << file;
}

TEST_P(MakeTablesRun, TablesAreFoundWithoutRegardToCase)
{
    Database& db = Db("l.db");
    ASSERT_TRUE(MakeTablesLsys(db));
    // Neither the case nor the extension matters, and the answer is the name as stored. GUSR.DB is
    // among the tables of G2, which works on gs.db, so here the lookup comes back empty.
    EXPECT_EQ(db.findTable(u"LAGENDY.db"_s), u"Lagendy"_s);
    EXPECT_EQ(db.findTable(u"lmsg"_s), u"LMsg"_s);
    EXPECT_TRUE(db.findTable(u"GUSR.DB"_s).isEmpty());
}

TEST_P(MakeTablesRun, SecondRunKeepsEveryRecordAndRebuildsTheIndexes)
{
    MakeAll();
    // Keyed by the table name alone, so this relies on no name occurring in two of the databases.
    std::map<QString, std::vector<QVariantList>> before;
    for (const CreatorCase& c : Creators()) {
        for (const TableDef& t : c.tables()) {
            SCOPED_TRACE(t.name.toStdString());
            Database& db = Db(c.file);
            InsertSampleRow(db, t, 0);
            InsertSampleRow(db, t, 1);
            before[t.name] = Rows(db, t);
            // Both rows must be there before the second run, or the later comparison could match
            // two empty tables.
            ASSERT_EQ(before[t.name].size(), 2u);
        }
    }

    MakeAll();

    for (const CreatorCase& c : Creators()) {
        for (const TableDef& t : c.tables()) {
            SCOPED_TRACE(t.name.toStdString());
            Database& db = Db(c.file);
            EXPECT_EQ(Rows(db, t), before[t.name]);
            ExpectStructure(t, db.tableDef(t.name));
            ExpectPhysical(db, t);
        }
    }

    // The rebuilt unique indexes hold: exactly the same user name is refused,
    // a name differing in case only is not; one tax obligation per date.
    Database& gs = Db("gs.db");
    const TableDef& gusr =
        *std::find_if(TablesG2().begin(), TablesG2().end(), [](const TableDef& t) { return t.name == u"GUSR.DB"_s; });
    // Column 1 of GUSR.DB has to be UserName for this to work. The new IDs 100 and 101 lie above
    // the sample rows' integers, which reach 43 at most, so only the name can collide.
    const QString sameName = before[u"GUSR.DB"_s][0][1].toString();
    try {
        gs.exec(SqlBuilder::insert(gs.requireTable(gusr.name), {u"ID"_s, u"UserName"_s}, {100, sameName}));
        ADD_FAILURE() << "a second user of the same name was stored";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::KeyViolation);
    }
    // The sample name starts with a capital A, so its lower-case form is a different text, and an
    // index that compares exactly must let it in.
    EXPECT_NO_THROW(
        gs.exec(SqlBuilder::insert(gs.requireTable(gusr.name), {u"ID"_s, u"UserName"_s}, {101, sameName.toLower()})));
    try {
        // The date is that of sample row 0, while the key 100 is new, so the refusal comes from
        // the date.
        gs.exec(SqlBuilder::insert(gs.requireTable(u"GDane.DB"_s), {u"Klic"_s, u"Datum"_s}, {100, QDate(2024, 2, 28)}));
        ADD_FAILURE() << "a second tax obligation on one date was stored";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::KeyViolation);
    }
}

TEST_P(MakeTablesRun, StoreGivesCatalogueNumberItsDefault)
{
    Database& db = Db("s.db");
    ASSERT_TRUE(MakeTablesS(db));
    // The insert leaves CatalogueNumber out; naming it, even with null, would bypass the default.
    db.exec(SqlBuilder::insert(db.requireTable(u"Store.DB"_s), {u"EStore"_s, u"ItemID"_s}, {u"E1"_s, 1}));
    EXPECT_EQ(db.scalar(u"select \"CatalogueNumber\" from \"Store\""_s).toString(), u"0"_s);
}

TEST_P(MakeTablesRun, ProgressIsReportedBeforeEachTable)
{
    using Call = std::tuple<int, int, QString>;
    std::vector<Call> calls;
    Database& db = Db("l.db");
    ASSERT_TRUE(MakeTablesLsys(db, [&](int step, int total, const QString& name) {
        calls.emplace_back(step, total, name);
        return true;
    }));
    // Three tables make four calls: step 0 comes before any work and has no table name, and steps
    // 1 to 3 name the table about to be made.
    const std::vector<Call> expected = {
        {0, 3, QString()}, {1, 3, u"Lagendy.DB"_s}, {2, 3, u"LMsg.DB"_s}, {3, 3, u"LPivotDefs.DB"_s}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(db.tableNames().size(), 3);
}

TEST_P(MakeTablesRun, FalseAtStepZeroTouchesNothing)
{
    Database& db = Db("gs.db");
    std::vector<int> steps;
    EXPECT_FALSE(MakeTablesG2(db, [&](int step, int, const QString&) {
        steps.push_back(step);
        return false;
    }));
    // One entry shows that the callback is not asked again once it has returned false.
    EXPECT_EQ(steps, std::vector<int>{0});
    EXPECT_TRUE(db.tableNames().isEmpty());
}

TEST_P(MakeTablesRun, FalseBeforeATableStopsThere)
{
    Database& db = Db("s.db");
    std::vector<int> steps;
    // Stops before table 3: "SCenik.DB".
    EXPECT_FALSE(MakeTablesS(db, [&](int step, int total, const QString&) {
        EXPECT_EQ(total, 28);
        steps.push_back(step);
        return step < 3;
    }));
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(db.tableExists(u"Customers.DB"_s));
    EXPECT_TRUE(db.tableExists(u"Orders.DB"_s));
    EXPECT_FALSE(db.tableExists(u"SCenik.DB"_s));
    EXPECT_EQ(db.tableNames().size(), 2);

    // A later run without a callback makes the rest and keeps what was there.
    QStringList failures;
    EXPECT_TRUE(MakeTablesS(db, {}, &failures)) << failures.join(u"; "_s).toStdString();
    EXPECT_EQ(db.tableNames().size(), 28);
}

// A data set open on a database while a creator works there.
class OpenDataSet : public DataSetClient {
public:
    explicit OpenDataSet(Database* db) : m_db(db) {}
    Database* dataSetDatabase() const override { return m_db; }
    bool isDataSetOpen() const override { return m_open; }
    void closeForRestructure() override
    {
        // Nothing is really closed; the flag lets a progress callback see the state in the middle
        // of a run, and the counters show how often it changed.
        m_open = false;
        ++closings;
    }
    void reopenAfterRestructure() override
    {
        m_open = true;
        ++reopenings;
    }
    int closings = 0;
    int reopenings = 0;

private:
    Database* m_db;  // not owned
    bool m_open = true;
};

TEST_P(MakeTablesRun, DataSetsAreClosedForTheWorkAndOpenAgainAfter)
{
    // Db is not used here because its databases are made without this session. The session is
    // declared first and so outlives the database and the data set. Place still lists the schema
    // for TearDown, and the local database is gone before that runs.
    Session session;
    Database db(u"PelornL"_s, &session);
    Place(db, "l-session.db");
    DatabaseOptions options;
    options.create = true;
    db.setOptions(options);
    db.open();
    OpenDataSet dataSet(&db);
    session.registerDataSet(&dataSet);

    // Stopped at step 0: nothing is closed.
    EXPECT_FALSE(MakeTablesLsys(db, [](int, int, const QString&) { return false; }));
    EXPECT_EQ(dataSet.closings, 0);

    // Stopped before the second table: closed during the work, open again after.
    EXPECT_FALSE(MakeTablesLsys(db, [&](int step, int, const QString&) {
        // At step 0 the data set is still open, since the run may yet be refused; at steps 1 and 2
        // it must be closed. Returning false at step 2 leaves one table made.
        EXPECT_EQ(dataSet.isDataSetOpen(), step == 0);
        return step < 2;
    }));
    EXPECT_EQ(dataSet.closings, 1);
    EXPECT_EQ(dataSet.reopenings, 1);
    EXPECT_TRUE(dataSet.isDataSetOpen());

    EXPECT_TRUE(MakeTablesLsys(db));
    // The counters add up over the runs: none from the first, one from the stopped run and one
    // from this complete run.
    EXPECT_EQ(dataSet.closings, 2);
    EXPECT_EQ(dataSet.reopenings, 2);
    EXPECT_TRUE(dataSet.isDataSetOpen());
    // The session was given a plain pointer, and the data set is destroyed before the session, so
    // it has to be taken off first.
    session.unregisterDataSet(&dataSet);
}

INSTANTIATE_TEST_SUITE_P(Engines, MakeTablesRun, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
