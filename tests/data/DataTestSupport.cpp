#include "data/DataTestSupport.h"

#include "data/tables/MakeTables.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "data/QGShippedRegisters.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Storage.h"
#include "platform/crypto/PasswordHash.h"
#include "foundation/FBoxInsideUnit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace pelorn::data::test {

namespace {

// A message box while a save's unit of work is open keeps the company
// locked for writing as long as its user takes to answer: every test that
// brings a data module up fails on one.
class TBoxInsideUnitGuard : public ::testing::Environment {
public:
    void SetUp() override { SetBoxInsideUnitReporter(&Report); }
    void TearDown() override { SetBoxInsideUnitReporter(nullptr); }

private:
    static void Report(const QString& text)
    {
        ADD_FAILURE() << "a message box was shown inside a save's unit of work: " << text.toStdString();
    }
};

[[maybe_unused]] ::testing::Environment* const g_boxInsideUnitGuard =
    ::testing::AddGlobalTestEnvironment(new TBoxInsideUnitGuard);

// Users are made and logged on by the hundred in these tests; the slow
// password hash the program uses would take most of their time.
const bool kLightPasswordHashes = (crypto::UseLeastPasswordHashWorkForTests(), true);

}  // namespace

void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int RecordingMsgBoxes::Show(const QString& caption, const QString& text, int flags)
{
    captions.append(caption);
    texts.append(text);
    icons.append(flags & MB_ICONMASK);
    return MsgBoxDefaultButton(flags);
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

namespace {

void StartInstallation(const QTemporaryDir& dir)
{
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("prog")));
    QDir().mkpath(dir.filePath(QStringLiteral("install")));
    SetProgramDir(dir.filePath(QStringLiteral("prog")));
    SetInstallDir(dir.filePath(QStringLiteral("install")));
    CreateDataGlobals();
    PrgParam->SetNetFileDir(dir.filePath(QStringLiteral("prog")));
}

void EndInstallation()
{
    SetCurrentFirma(nullptr);
    SetProgramSharedDatabase(nullptr);
    CloseProgramSharedDatabase();
    FreeDataGlobals();
    SetOpenFirmaTemplatesDir({});
    ClearWorkLogFile();
    SetProgramDir({});
    SetInstallDir({});
}

}  // namespace

void ProgramDataTest::SetUp()
{
    m_previousBoxes = SetMsgBoxHandler(&m_boxes);
    const QString server = qEnvironmentVariable("PELORN_TEST_PG");
    if (GetParam() == Engine::Postgres && server.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
        GTEST_SKIP() << "PELORN_TEST_PG is not set";
    }
    StartInstallation(m_dir);
    PrgParam->SetCreationSeed(CreationSeedOf(QDateTime(QDate(2008, 1, 2), QTime(10, 20, 30))));
    // The shared program tables, with what the fixture adds to them.
    const auto makeShared = [this](db::Database& shared) {
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesG2(shared, {}, &failures)) << failures.join(u'\n').toStdString();
        MakeMoreProgramData(shared);
    };
    QString key = QStringLiteral("program-shared");
    if (!MoreProgramDataKey().isEmpty())
        key += u'+' + MoreProgramDataKey();
    if (GetParam() == Engine::Sqlite) {
        CopyBuiltSqliteFile(key, db::storageFile(db::StoragePart::ProgramShared, SharedProgramDataDir()), makeShared);
        return;
    }
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    if (m_keepServerConnections) {
        m_schema = LendServerSchema(key, makeShared);
        if (HasFatalFailure())
            return;
        m_server = OpenServerDatabase(QStringLiteral("PelornGS"), m_schema, options);
        SetProgramSharedDatabase(m_server.get());
        return;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_schema = QStringLiteral("pelorn_data_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(qHash(QString::fromUtf8(info->test_suite_name()) + QString::fromUtf8(info->name())));
    AcquireServerSchema(key, m_schema, makeShared);
    if (HasFatalFailure())
        return;
    m_server = std::make_unique<db::Database>(QStringLiteral("PelornGS"));
    m_server->setOptions(options);
    m_server->setServer(server, m_schema);
    m_server->open();
    SetProgramSharedDatabase(m_server.get());
}

namespace {
bool DropCompanySchemasOf(db::Database* program, const QString& programSchema);
void DiscardLentSchema(const QString& schema);
}  // namespace

void ProgramDataTest::TearDown()
{
    EndInstallation();
    if (!m_schema.isEmpty()) {
        // The schemas of the companies a test made on the server are named
        // after the program's schema, which a kept schema keeps for the next test.
        if (m_keepServerConnections && DropCompanySchemasOf(m_server.get(), m_schema)) {
            KeepServerDatabase(std::move(m_server));
            ReleaseServerSchema(m_schema);
        } else if (m_keepServerConnections) {
            m_server.reset();
            DiscardLentSchema(m_schema);
        } else {
            m_server.reset();
            ReleaseServerSchema(m_schema);
        }
        m_schema.clear();
    }
    SetMsgBoxHandler(m_previousBoxes);
}

QString ProgramDataTest::path(const QString& relative) const { return m_dir.filePath(relative); }

db::Database& ProgramDataTest::programDb() { return ProgramSharedDatabase(); }

void InstallationTest::SetUp()
{
    m_previousBoxes = SetMsgBoxHandler(&m_boxes);
    StartInstallation(m_dir);
}

void InstallationTest::TearDown()
{
    EndInstallation();
    SetMsgBoxHandler(m_previousBoxes);
}

namespace {

// The folder of the built files of this process, removed at exit. A test
// that points the temporary folder elsewhere may remove the folder under it
// (several suites share a process), so a folder that is gone is made again
// and its files built again.
struct TBuiltFiles {
    std::unique_ptr<QTemporaryDir> dir;
    QHash<QString, QString> files;
};

TBuiltFiles& BuiltFiles()
{
    static TBuiltFiles built;
    if (!built.dir || !QFileInfo::exists(built.dir->path())) {
        built.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pelorn-built-XXXXXX"));
        built.files.clear();
    }
    return built;
}

// The folder where the processes of one build of this test program leave
// the files they built for the later ones (ctest runs a program's suites in
// many processes, and each would build the same files again): in the
// temporary folder, named by the program's path and its build (time and
// size). Empty when the program cannot be found.
QString SharedBuiltDir()
{
    static const QStringList names = [] {
        const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
        if (!exe.exists())
            return QStringList();
        const auto hex = [](const QString& text) {
            return QString::fromLatin1(
                QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
        };
        const QString program = QStringLiteral("pelorn-shared-built-") + hex(exe.absoluteFilePath());
        return QStringList{program, program + u'-' +
                                        hex(QString::number(exe.lastModified().toMSecsSinceEpoch()) + u'/' +
                                            QString::number(exe.size()))};
    }();
    if (names.isEmpty())
        return {};
    const QDir temp(QDir::tempPath());
    if (!temp.exists(names[1])) {
        // The files of the program's earlier builds are of no more use.
        for (const QString& old : temp.entryList({names[0] + QStringLiteral("-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(temp.filePath(old)).removeRecursively();
        temp.mkpath(names[1]);
    }
    return temp.filePath(names[1]);
}

// The file of Key in the shared folder; empty without one.
QString SharedBuiltFile(const QString& key)
{
    const QString dir = SharedBuiltDir();
    if (dir.isEmpty())
        return {};
    return dir + u'/' + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".db");
}

// Leaves a copy of a built file for the later processes: written under a
// name of this process and renamed into place, so that no process copies a
// half-written file.
void ShareBuiltFile(const QString& source, const QString& shared)
{
    if (shared.isEmpty())
        return;
    const QString temp = shared + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    QFile::remove(temp);
    if (QFile::copy(source, temp) &&
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(shared).constData()) == 0)
        return;
    QFile::remove(temp);
}

}  // namespace

void CopyBuiltSqliteFile(const QString& key, const QString& file, const std::function<void(db::Database&)>& build)
{
    TBuiltFiles& built = BuiltFiles();
    ASSERT_TRUE(built.dir->isValid());
    QString source = built.files.value(key);
    if (!source.isEmpty() && !QFileInfo::exists(source))
        source.clear();
    if (source.isEmpty()) {
        const QString shared = SharedBuiltFile(key);
        if (!shared.isEmpty() && QFileInfo::exists(shared)) {
            source = shared;
            built.files.insert(key, source);
        }
    }
    if (source.isEmpty()) {
        source = built.dir->filePath(
            QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex()) +
            QStringLiteral(".db"));
        db::Database database;
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        options.shared = false;
        database.setOptions(options);
        database.setPath(source);
        database.open();
        build(database);
        if (::testing::Test::HasFatalFailure())
            return;
        database.close();
        built.files.insert(key, source);
        ShareBuiltFile(source, SharedBuiltFile(key));
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(source, file)) << file.toStdString();
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool MakeFirmaTablesForTest(const QString& localDir, const QString& sharedDir, const QString& sharedSchema)
{
    const auto makeAll = [](auto makers) {
        return [makers](db::Database& database) {
            for (const auto& maker : makers) {
                QStringList failures;
                ASSERT_TRUE(maker(database, {}, &failures)) << failures.join(u'\n').toStdString();
            }
        };
    };
    using Maker = bool (*)(db::Database&, const db::TMakeTablesProgress&, QStringList*);
    CopyBuiltSqliteFile(QStringLiteral("firma-local"), db::storageFile(db::StoragePart::CompanyLocal, localDir),
                        makeAll(std::vector<Maker>{&tables::MakeTablesLsys}));
    if (::testing::Test::HasFatalFailure())
        return false;
    for (const char* folder : {"LDATA/S", "CDATA/S", "KDATA/S", "JDATA/S", "SDATA/S", "MDATA/S"})
        QDir().mkpath(QDir(sharedDir).filePath(QString::fromLatin1(folder)));
    const auto makeShared =
        makeAll(std::vector<Maker>{&tables::MakeTablesL, &tables::MakeTablesC, &tables::MakeTablesK,
                                   &tables::MakeTablesJ, &tables::MakeTablesS, &tables::MakeTablesM});
    if (sharedSchema.isEmpty())
        CopyBuiltSqliteFile(QStringLiteral("firma-shared"), db::storageFile(db::StoragePart::CompanyShared, sharedDir),
                            makeShared);
    else
        AcquireServerSchema(QStringLiteral("firma-shared"), sharedSchema, makeShared);
    return !::testing::Test::HasFatalFailure();
}

namespace {

// A schema lent to the tests of a key, and what it held when it was built.
struct TLentSchema {
    QString key;
    QString parked;     // its name between tests
    QString keep;       // copies of its tables that held rows, and the names of the tables a test wrote to
    QString structure;  // fingerprint of its tables, columns, indexes, collations and functions
    QString builtXid;   // a transaction after the build: catalog rows of a newer one are a test's
    QList<QPair<QString, qint64>> tables;  // stored names and row counts
    QHash<QString, QVariant> sequences;    // last values (null: never used)
    QHash<QString, qint64> starts;         // start values
};

QString Quoted(const QString& schema, const QString& name)
{
    return db::quoteIdentifier(schema) + QLatin1Char('.') + db::quoteIdentifier(name);
}

QString Literal(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A connection OpenServerDatabase gave: its schema and the state of its
// session when it was opened (SessionState).
struct TOpenedDatabase {
    QString schema;
    QString state;
};

class TSchemaPool : public ::testing::Environment {
public:
    QHash<QString, QList<TLentSchema>> parked;  // by key
    QHash<QString, TLentSchema> lent;           // by the test's schema name
    int made = 0;
    // Open connections to lent schemas between their tests.
    std::vector<std::unique_ptr<db::Database>> kept;
    QHash<const db::Database*, TOpenedDatabase> opened;

    // Closes the kept connections to Schema (before it is dropped).
    void ForgetKept(const QString& schema)
    {
        std::erase_if(kept, [&](const std::unique_ptr<db::Database>& database) {
            if (database->serverSchema() != schema)
                return false;
            opened.remove(database.get());
            return true;
        });
    }

    db::Database& Admin()
    {
        if (!m_admin || !m_admin->isOpen()) {
            m_admin = std::make_unique<db::Database>(QStringLiteral("PelornTestAdmin"));
            m_admin->setServer(qEnvironmentVariable("PELORN_TEST_PG"), QStringLiteral("public"));
            m_admin->open();
        }
        return *m_admin;
    }
    void ForgetAdmin() { m_admin.reset(); }

    // Drops schemas; a connection that failed is opened again once.
    void Drop(const QStringList& schemas)
    {
        QStringList quoted;
        for (const QString& schema : schemas)
            if (!schema.isEmpty())
                quoted << db::quoteIdentifier(schema);
        if (quoted.isEmpty())
            return;
        const QString sql =
            QStringLiteral("drop schema if exists ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" cascade");
        try {
            Admin().exec(sql);
        } catch (const db::EngineError&) {
            ForgetAdmin();
            Admin().exec(sql);
        }
    }

    // The lent schemas go with the process.
    void TearDown() override
    {
        QStringList schemas;
        for (const QList<TLentSchema>& list : std::as_const(parked))
            for (const TLentSchema& s : list)
                schemas << s.parked << s.keep;
        for (auto it = lent.cbegin(); it != lent.cend(); ++it)
            schemas << it.key() << it->keep;
        parked.clear();
        lent.clear();
        kept.clear();
        opened.clear();
        if (!schemas.isEmpty()) {
            try {
                Drop(schemas);
            } catch (const db::EngineError&) {
                // The server is gone; nothing of the tests is left to keep there.
            }
        }
        ForgetAdmin();
    }

private:
    std::unique_ptr<db::Database> m_admin;
};

TSchemaPool& SchemaPool()
{
    static TSchemaPool* pool = static_cast<TSchemaPool*>(::testing::AddGlobalTestEnvironment(new TSchemaPool));
    return *pool;
}

// Made at start-up, so that the pool's end runs after the last test.
[[maybe_unused]] const TSchemaPool& kSchemaPool = SchemaPool();

bool SchemaTrace()
{
    static const bool trace = qEnvironmentVariableIsSet("PELORN_TEST_SCHEMA_TRACE");
    return trace;
}

// The fingerprint of what a schema is made of, for PELORN_TEST_SCHEMA_TRACE:
// the text of every table, column, default, constraint, collation,
// function, trigger, rule and type (so that a trace can name what a test
// changed).
QString SchemaStructureText(db::Database& admin, const QString& schema)
{
    return admin
        .scalar(
            QStringLiteral("select coalesce(string_agg(x, E'\\n' order by x), '') from (") +
                QStringLiteral(
                    " select 'c' || c.oid::text || ' ' || c.relname::text || ' ' || c.relkind::text || ' ' || "
                    "c.relnatts::text"
                    " || ' ' || coalesce(c.reloptions::text, '') || ' ' || coalesce(c.relacl::text, '') as x"
                    " from pg_class c where c.relnamespace = ?1::regnamespace"
                    " union all select 'a' || a.attrelid::text || ' ' || a.attnum::text || ' ' || a.attname::text || ' "
                    "'"
                    " || a.atttypid::text || ' ' || a.atttypmod::text || ' ' || a.attnotnull::text || ' '"
                    " || a.attcollation::text || ' ' || a.attisdropped::text || ' ' || a.attidentity::text || ' '"
                    " || a.atthasdef::text from pg_attribute a join pg_class c on c.oid = a.attrelid"
                    " where c.relnamespace = ?1::regnamespace and a.attnum > 0"
                    " union all select 'd' || d.oid::text || ' ' || md5(d.adbin::text) from pg_attrdef d"
                    " join pg_class c on c.oid = d.adrelid where c.relnamespace = ?1::regnamespace"
                    " union all select 'k' || k.oid::text from pg_constraint k where k.connamespace = ?1::regnamespace"
                    " union all select 'l' || l.oid::text from pg_collation l where l.collnamespace = ?1::regnamespace"
                    " union all select 'p' || p.oid::text || ' ' || md5(p.prosrc::text) from pg_proc p"
                    " where p.pronamespace = ?1::regnamespace"
                    " union all select 't' || t.oid::text from pg_trigger t join pg_class c on c.oid = t.tgrelid"
                    " where c.relnamespace = ?1::regnamespace"
                    " union all select 'r' || r.oid::text || ' ' || md5(r.ev_action::text) from pg_rewrite r"
                    " join pg_class c on c.oid = r.ev_class where c.relnamespace = ?1::regnamespace"
                    " union all select 'y' || y.oid::text from pg_type y where y.typnamespace = ?1::regnamespace) f"),
            {schema})
        .toString();
}

// The fingerprint of what a schema is made of: how many catalog rows
// describe its tables, columns, defaults, indexes, constraints, collations,
// functions, triggers, rules and types, and how many of them a transaction
// newer than After wrote (any DDL writes one: an added, altered or dropped
// object shows in a count or as a newer row). Much cheaper than the text of
// the catalog rows, which the return of every lent schema would pay for.
QString SchemaStructure(db::Database& admin, const QString& schema, const QString& after)
{
    if (SchemaTrace())
        return SchemaStructureText(admin, schema);
    const auto part = [](const QString& catalog, const QString& where) {
        return QStringLiteral(
                   "(select count(*) || '/' || count(*) filter (where age(x.xmin) < age(?2::xid)) from %1 x %2)")
            .arg(catalog, where);
    };
    // The schema's relations are found once (pg_class has no index by
    // schema, and a server of many test schemas has a large one); the
    // catalogs of their parts are then read through their relation indexes.
    const auto ofClass = [&part](const QString& catalog, const QString& column) {
        return part(catalog, QStringLiteral("join c on c.oid = x.%1").arg(column));
    };
    const QStringList parts = {
        part(QStringLiteral("c"), {}),
        ofClass(QStringLiteral("pg_attribute"), QStringLiteral("attrelid")),
        ofClass(QStringLiteral("pg_attrdef"), QStringLiteral("adrelid")),
        ofClass(QStringLiteral("pg_index"), QStringLiteral("indrelid")),
        ofClass(QStringLiteral("pg_trigger"), QStringLiteral("tgrelid")),
        ofClass(QStringLiteral("pg_rewrite"), QStringLiteral("ev_class")),
        part(QStringLiteral("pg_constraint"), QStringLiteral("where x.connamespace = ?1::regnamespace")),
        part(QStringLiteral("pg_collation"), QStringLiteral("where x.collnamespace = ?1::regnamespace")),
        part(QStringLiteral("pg_proc"), QStringLiteral("where x.pronamespace = ?1::regnamespace")),
        part(QStringLiteral("pg_type"), QStringLiteral("where x.typnamespace = ?1::regnamespace")),
    };
    return admin
        .scalar(QStringLiteral("with c as materialized (select r.oid, r.xmin from pg_class r"
                               " where r.relnamespace = ?1::regnamespace) select ") +
                    parts.join(QStringLiteral(" || ' ' || ")),
                {schema, after})
        .toString();
}

QHash<QString, QVariant> SchemaSequences(db::Database& admin, const QString& schema, QHash<QString, qint64>* starts)
{
    db::Statement st = admin.prepare(
        QStringLiteral("select sequencename, last_value, start_value from pg_sequences where schemaname = ?"));
    st.bind(1, schema);
    QHash<QString, QVariant> values;
    while (st.next()) {
        values.insert(st.text(0), st.isNull(1) ? QVariant() : QVariant(qlonglong(st.int64(1))));
        if (starts)
            starts->insert(st.text(0), st.int64(2));
    }
    return values;
}

// Records what the freshly built Schema holds and keeps copies of its rows.
TLentSchema SnapshotSchema(db::Database& admin, const QString& key, const QString& schema, const QString& parked)
{
    TLentSchema s;
    s.key = key;
    s.parked = parked;
    s.keep = parked + QStringLiteral("_keep");
    QStringList names;
    {
        db::Statement st = admin.prepare(QStringLiteral(
            "select c.relname from pg_class c where c.relnamespace = ?::regnamespace and c.relkind = 'r' order by 1"));
        st.bind(1, schema);
        while (st.next())
            names << st.text(0);
    }
    QHash<QString, qint64> counts;
    if (!names.isEmpty()) {
        QStringList parts;
        for (const QString& name : std::as_const(names))
            parts << QStringLiteral("select %1, count(*) from %2").arg(Literal(name), Quoted(schema, name));
        db::Statement st = admin.prepare(parts.join(QStringLiteral(" union all ")));
        while (st.next())
            counts.insert(st.text(0), st.int64(1));
    }
    QString script = QStringLiteral("begin; drop schema if exists ") + db::quoteIdentifier(s.keep) +
                     QStringLiteral(" cascade; create schema ") + db::quoteIdentifier(s.keep) + QLatin1Char(';');
    for (const QString& name : std::as_const(names)) {
        s.tables.append({name, counts.value(name)});
        if (counts.value(name) > 0)
            script +=
                QStringLiteral(" create table %1 as select * from %2;").arg(Quoted(s.keep, name), Quoted(schema, name));
    }
    // Every statement that writes to a table (a test's, the program's, a
    // cascade's) names the table in the keep schema, in the writer's own
    // transaction: the return of the schema restores just those tables
    // instead of scanning every table for rows a test added, changed or
    // removed. The triggers are made before the fingerprint is taken.
    // No unique key on the names: a writer never waits for another's
    // uncommitted name (two stations of a test in one thread would wait for
    // each other for ever); a name may be there twice.
    const QString written = Quoted(s.keep, QStringLiteral("pelorn_written"));
    script += QStringLiteral(" create table %1 (name text not null); create index on %1 (name);").arg(written);
    script += QStringLiteral(
                  " create function %1() returns trigger language plpgsql as 'begin"
                  " if not exists (select 1 from %2 where name = tg_table_name) then"
                  " insert into %2 values (tg_table_name); end if; return null; end';")
                  .arg(Quoted(s.keep, QStringLiteral("pelorn_note")), written);
    for (const QString& name : std::as_const(names))
        script += QStringLiteral(
                      " create trigger pelorn_test_written after insert or update or delete or truncate on %1"
                      " for each statement execute function %2();")
                      .arg(Quoted(schema, name), Quoted(s.keep, QStringLiteral("pelorn_note")));
    admin.connection().execScript(script + QStringLiteral(" commit"));
    s.builtXid = admin.scalar(QStringLiteral("select (txid_current() % 4294967296)::text")).toString();
    s.structure = SchemaStructure(admin, schema, s.builtXid);
    s.sequences = SchemaSequences(admin, schema, &s.starts);
    return s;
}

// What of a connection's session a test may leave behind for the next user
// of a kept connection: its advisory locks (the session's own and its use of
// the schema, and any other it took), the channels it listens to, its
// temporary tables and the settings it changed.
QString SessionState(db::Database& database)
{
    return database
        .scalar(QStringLiteral(
            "select coalesce((select string_agg(l.classid::text || ':' || l.objid::text || ':' || l.objsubid::text"
            " || ':' || l.mode || ':' || l.granted::text, ',' order by l.classid, l.objid, l.objsubid, l.mode)"
            " from pg_locks l where l.pid = pg_backend_pid() and l.locktype = 'advisory'), '')"
            " || '|' || (select count(*) from pg_listening_channels())"
            " || '|' || (select count(*) from pg_class t where t.relnamespace = pg_my_temp_schema())"
            " || '|' || coalesce((select string_agg(s.name || '=' || s.setting, ',' order by s.name)"
            " from pg_settings s where s.source = 'session'), '')"))
        .toString();
}

// The pool's key of the schemas lent under their own names.
QString OwnNameKey(const QString& key) { return QStringLiteral("own-name:") + key; }

// Drops a lent schema instead of lending it again.
void DiscardLentSchema(const QString& schema)
{
    TSchemaPool& pool = SchemaPool();
    const TLentSchema s = pool.lent.take(schema);
    pool.ForgetKept(schema);
    try {
        pool.Drop({schema, s.keep});
    } catch (const db::EngineError&) {
        pool.ForgetAdmin();
    }
}

// Drops the schemas of the networked companies registered in the program's
// schema that are not lent schemas. False when the registrations cannot be
// read (the program's database closed, or its table gone).
bool DropCompanySchemasOf(db::Database* program, const QString& programSchema)
{
    if (!program || !program->isOpen() || program->serverSchema() != programSchema)
        return false;
    TSchemaPool& pool = SchemaPool();
    QStringList schemas;
    try {
        const QString table = program->findTable(QStringLiteral("GFIRMY.DB"));
        if (table.isEmpty())
            return false;
        db::SqlBuilder q;
        q.raw(QStringLiteral("select ")).ident(QStringLiteral("Adresar")).raw(QStringLiteral(" from ")).ident(table);
        q.raw(QStringLiteral(" where coalesce("))
            .ident(QStringLiteral("SitovaData"))
            .raw(QStringLiteral(", 0) = "))
            .value(1);
        db::Statement st = program->prepare(q);
        while (st.next()) {
            const QString schema = FirmaServerSchema(st.text(0), programSchema);
            if (!schema.isEmpty() && !pool.lent.contains(schema))
                schemas << schema;
        }
        if (!schemas.isEmpty())
            pool.Drop(schemas);
    } catch (const db::EngineError&) {
        pool.ForgetAdmin();
        return false;
    }
    return true;
}

}  // namespace

void AcquireServerSchema(const QString& key, const QString& schema, const std::function<void(db::Database&)>& build)
{
    TSchemaPool& pool = SchemaPool();
    QList<TLentSchema>& free = pool.parked[key];
    if (!free.isEmpty()) {
        TLentSchema s = free.takeLast();
        const QString rename = QStringLiteral("alter schema %1 rename to %2")
                                   .arg(db::quoteIdentifier(s.parked), db::quoteIdentifier(schema));
        try {
            try {
                pool.Admin().connection().execScript(rename);
            } catch (const db::EngineError&) {
                // A schema of that name left by a process that ended early.
                pool.ForgetAdmin();
                pool.Drop({schema});
                pool.Admin().connection().execScript(rename);
            }
            pool.lent.insert(schema, s);
            return;
        } catch (const db::EngineError&) {
            // Built again below.
            pool.ForgetAdmin();
            pool.Drop({s.parked, s.keep});
        }
    }
    pool.Drop({schema});
    {
        db::Database database(QStringLiteral("PelornBuild"));
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        database.setOptions(options);
        database.setServer(qEnvironmentVariable("PELORN_TEST_PG"), schema);
        database.open();
        build(database);
        if (::testing::Test::HasFatalFailure())
            return;
        // The record locks' table, which the first lock would make: a
        // schema whose tables a test added to is not lent again.
        db::RecordLocks::ensureLockTable(database);
    }
    const QString parked = QStringLiteral("pelorn_lent_%1_%2").arg(QCoreApplication::applicationPid()).arg(++pool.made);
    pool.lent.insert(schema, SnapshotSchema(pool.Admin(), key, schema, parked));
}

void ReleaseServerSchema(const QString& schema)
{
    TSchemaPool& pool = SchemaPool();
    const auto it = pool.lent.find(schema);
    if (it == pool.lent.end()) {
        pool.Drop({schema});
        return;
    }
    const TLentSchema s = *it;
    pool.lent.erase(it);
    try {
        db::Database& admin = pool.Admin();
        const QString structure = SchemaStructure(admin, schema, s.builtXid);
        if (structure != s.structure) {
            if (SchemaTrace()) {
                const QStringList before = s.structure.split(u'\n'), after = structure.split(u'\n');
                QStringList changes;
                for (const QString& line : before)
                    if (!after.contains(line))
                        changes << QStringLiteral("- ") + line;
                for (const QString& line : after)
                    if (!before.contains(line))
                        changes << QStringLiteral("+ ") + line;
                qWarning("schema %s of %s: tables changed, not lent again\n%s", qPrintable(schema), qPrintable(s.key),
                         qPrintable(changes.join(u'\n')));
            }
            pool.ForgetKept(schema);
            pool.Drop({schema, s.keep});
            return;
        }
        // Back under its own name first: the statements below, the same for
        // every test, are prepared once.
        if (schema != s.parked)
            admin.connection().execScript(QStringLiteral("alter schema %1 rename to %2")
                                              .arg(db::quoteIdentifier(schema), db::quoteIdentifier(s.parked)));
        // The tables a test wrote to.
        QStringList changed;
        {
            db::Statement st = admin.prepare(QStringLiteral("select distinct name from ") +
                                             Quoted(s.keep, QStringLiteral("pelorn_written")));
            while (st.next())
                changed << st.text(0);
        }
        QString script;
        for (const auto& [name, rows] : s.tables) {
            if (!changed.contains(name))
                continue;
            script += QStringLiteral(" delete from %1;").arg(Quoted(s.parked, name));
            if (rows > 0)
                script += QStringLiteral(" insert into %1 overriding system value select * from %2;")
                              .arg(Quoted(s.parked, name), Quoted(s.keep, name));
        }
        const QHash<QString, QVariant> sequences = SchemaSequences(admin, s.parked, nullptr);
        for (auto seq = s.sequences.cbegin(); seq != s.sequences.cend(); ++seq) {
            if (sequences.value(seq.key()) == seq.value())
                continue;
            const QString name = Literal(Quoted(s.parked, seq.key()));
            script += seq.value().isNull()
                          ? QStringLiteral(" select setval(%1, %2, false);").arg(name).arg(s.starts.value(seq.key()))
                          : QStringLiteral(" select setval(%1, %2, true);").arg(name).arg(seq.value().toLongLong());
        }
        if (!changed.isEmpty())
            script += QStringLiteral(" delete from %1;").arg(Quoted(s.keep, QStringLiteral("pelorn_written")));
        if (!script.isEmpty())
            admin.connection().execScript(QStringLiteral("begin;") + script + QStringLiteral(" commit"));
        pool.parked[s.key].append(s);
    } catch (const db::EngineError&) {
        pool.ForgetKept(schema);
        pool.ForgetAdmin();
        pool.Drop({schema, s.parked, s.keep});
    }
}

QString LendServerSchema(const QString& key, const std::function<void(db::Database&)>& build)
{
    TSchemaPool& pool = SchemaPool();
    const QString ownKey = OwnNameKey(key);
    QList<TLentSchema>& free = pool.parked[ownKey];
    if (!free.isEmpty()) {
        const TLentSchema s = free.takeLast();
        pool.lent.insert(s.parked, s);
        return s.parked;
    }
    const QString name = QStringLiteral("pelorn_lent_%1_%2").arg(QCoreApplication::applicationPid()).arg(++pool.made);
    pool.Drop({name});
    {
        db::Database database(QStringLiteral("PelornBuild"));
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        database.setOptions(options);
        database.setServer(qEnvironmentVariable("PELORN_TEST_PG"), name);
        database.open();
        build(database);
        if (::testing::Test::HasFatalFailure())
            return {};
        db::RecordLocks::ensureLockTable(database);
    }
    pool.lent.insert(name, SnapshotSchema(pool.Admin(), ownKey, name, name));
    return name;
}

std::unique_ptr<db::Database> OpenServerDatabase(const QString& name, const QString& schema,
                                                 const db::DatabaseOptions& options)
{
    TSchemaPool& pool = SchemaPool();
    const auto same = [&](const std::unique_ptr<db::Database>& database) {
        const db::DatabaseOptions& o = database->options();
        return database->serverSchema() == schema && database->databaseName() == name && o.create == options.create &&
               o.readOnly == options.readOnly && o.shared == options.shared &&
               o.busyTimeoutMs == options.busyTimeoutMs && o.cacheKiB == options.cacheKiB;
    };
    const auto it = std::find_if(pool.kept.begin(), pool.kept.end(), same);
    if (it != pool.kept.end()) {
        std::unique_ptr<db::Database> database = std::move(*it);
        pool.kept.erase(it);
        return database;
    }
    auto database = std::make_unique<db::Database>(name);
    database->setOptions(options);
    database->setServer(qEnvironmentVariable("PELORN_TEST_PG"), schema);
    database->open();
    pool.opened.insert(database.get(), {database->serverSchema(), SessionState(*database)});
    return database;
}

void KeepServerDatabase(std::unique_ptr<db::Database> database)
{
    if (!database)
        return;
    TSchemaPool& pool = SchemaPool();
    const TOpenedDatabase opened = pool.opened.take(database.get());
    if (opened.schema.isEmpty() || !database->isOpen() || database->serverSchema() != opened.schema ||
        !pool.lent.contains(opened.schema) || database->transactionDepth() != 0 ||
        database->connection().inTransaction() || !database->attachedSchemas().isEmpty())
        return;
    try {
        // The next test takes its record locks under its own owner.
        database->dropRecordLocks();
        if (SessionState(*database) != opened.state)
            return;
    } catch (const db::EngineError&) {
        return;
    }
    pool.opened.insert(database.get(), opened);
    pool.kept.push_back(std::move(database));
}

std::unique_ptr<db::Database> OpenGeneralLocalWithRegisters(const QString& file)
{
    CopyBuiltSqliteFile(QStringLiteral("general-local-registers"), file, [](db::Database& general) {
        ASSERT_TRUE(tables::MakeTablesG1(general));
        LoadShippedRegisters(general, TShippedPart::Local);
    });
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    auto general = std::make_unique<db::Database>(QStringLiteral("PelornGL"));
    general->setOptions(options);
    general->setPath(file);
    general->open();
    return general;
}

std::unique_ptr<db::Database> ProgramDataTest::OpenLocalGeneralDb(const QString& root)
{
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    auto local = std::make_unique<db::Database>(QStringLiteral("PelornGL"));
    local->setPath(db::storageFile(db::StoragePart::ProgramLocal, root.isEmpty() ? m_dir.path() : root));
    local->setOptions(options);
    local->open();
    return local;
}

QString InstallationTest::path(const QString& relative) const { return m_dir.filePath(relative); }

}  // namespace pelorn::data::test
