/*
 * Runs MakeTables on empty, drifted, older and faulty databases and checks what remains: tables,
 * rows, indexes, recorded definitions and the events seen by data sets. The recording data set
 * registers itself with the default session, so MakeTables reaches it without being handed it, and
 * it logs into a list the test owns. Index names are read from SQLite's own schema, so tests using
 * that helper stay with the Creator fixture, while CreatorBoth tests avoid it. Trouble shows in
 * three ways here: false with an entry in the failure list, false after a progress callback stops
 * the run, or an EngineError leaving the call.
 */
#include "DbTestSupport.h"

#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableCreator.h"

#include <ostream>
#include <stdexcept>
#include <string>

namespace pelorn::db::test {
namespace {

// A data set as the dataset layer registers it, recording what the engine did.
class RecordingDataSet : public DataSetClient {
public:
    // The database and the log are borrowed and must outlive this object. Tests declare the log
    // before the data set, so it is destroyed after it.
    RecordingDataSet(Database* db, QStringList* log, QString name, bool failReopen = false)
        : m_db(db), m_log(log), m_name(std::move(name)), m_failReopen(failReopen)
    {
        Session::defaultSession().registerDataSet(this);
    }
    // Without this the default session would keep a pointer to a dead object and later runs would
    // call it.
    ~RecordingDataSet() override { Session::defaultSession().unregisterDataSet(this); }

    Database* dataSetDatabase() const override { return m_db; }
    bool isDataSetOpen() const override { return m_open; }
    void closeForRestructure() override
    {
        m_open = false;
        m_log->append(QStringLiteral("close ") + m_name);
    }
    void reopenAfterRestructure() override
    {
        // Logged before the possible throw, so a failed reopening still shows its place in the
        // order while m_open stays false.
        m_log->append(QStringLiteral("open ") + m_name);
        if (m_failReopen)
            throw EngineError::make(EngineErrorCode::TableMissing, m_name);
        m_open = true;
    }

    // Public so that a test can present a data set that was closed beforehand; such a one must get
    // neither event.
    bool m_open = true;

private:
    Database* m_db;
    QStringList* m_log;
    QString m_name;
    bool m_failReopen;
};

// Lists the indexes made by an explicit create index. SQLite stores a null sql for those it makes
// itself for a key or unique constraint, and the filter drops them. The table name must be spelled
// as stored, because the comparison is exact. Names come in binary order, capitals first:
// Lfirmy$PK stands before Lfirmy$ixDatum.
QStringList ownIndexes(Database& db, const QString& table)
{
    QStringList out;
    auto st = db.prepare(QStringLiteral(
        "select name from sqlite_schema where type = 'index' and tbl_name = ? and sql is not null order by name"));
    st.bind(1, table);
    while (st.next())
        out << st.text(0);
    return out;
}

using Creator = DbTest;
using CreatorBoth = EngineTest;
PELORN_BOTH_ENGINES(CreatorBoth);

TEST_F(Creator, MakesEveryTableWithItsIndexesInAnEmptyFolder)
{
    // Built by hand rather than through openDb, so that it reaches MakeTables still closed and
    // without a file.
    Database db(QStringLiteral("PelornLS"));
    db.setPath(file(QStringLiteral("Pelorn-S.db")));
    db.setOptions(DatabaseOptions{.create = true});
    QStringList failures;
    // The empty third argument means no progress callback.
    ASSERT_TRUE(MakeTables(db, unitDefs(), {}, &failures));  // opens the closed database
    EXPECT_TRUE(db.isOpen());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(db.tableNames(),
              (QStringList{QStringLiteral("Lagendy"), QStringLiteral("Lfirmy"), QStringLiteral("Ltexty")}));
    // Both tables have an index named ixNazev: the names are kept per table.
    EXPECT_EQ(ownIndexes(db, QStringLiteral("Lagendy")),
              (QStringList{QStringLiteral("Lagendy$PK"), QStringLiteral("Lagendy$ixNazev")}));
    EXPECT_EQ(
        ownIndexes(db, QStringLiteral("Lfirmy")),
        (QStringList{QStringLiteral("Lfirmy$PK"), QStringLiteral("Lfirmy$ixDatum"), QStringLiteral("Lfirmy$ixNazev")}));
    EXPECT_TRUE(ownIndexes(db, QStringLiteral("Ltexty")).isEmpty());
}

TEST_F(Creator, RerunKeepsRecordsAndFieldsAndRebuildsIndexes)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    ASSERT_TRUE(MakeTables(db, unitDefs()));
    db.exec(QStringLiteral("insert into Lagendy values (1, 'Pokladna'), (2, 'Banka')"));
    db.exec(QStringLiteral("insert into Lfirmy values (7, 'Alfa', '2008-03-15', 10.5)"));
    db.exec(QStringLiteral("insert into Ltexty values ('text', 'poznámka')"));
    // The table drifted: an index of its own lost, a stray one added, a field added.
    db.exec(QStringLiteral("drop index \"Lfirmy$ixNazev\""));
    db.exec(QStringLiteral("create index Cizi on Lfirmy(Castka)"));
    // Ltexty defines no indexes, so this one checks that a stray is dropped even where nothing is
    // rebuilt.
    db.exec(QStringLiteral("create index CiziText on Ltexty(Text)"));
    // No definition knows this field. Unlike a stray index it must survive, since dropping it
    // would lose data.
    db.exec(QStringLiteral("alter table Lagendy add column Navic text"));

    QStringList failures;
    ASSERT_TRUE(MakeTables(db, unitDefs(), {}, &failures));
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("select Nazev from Lfirmy where Klic = 7")).toString(), QStringLiteral("Alfa"));
    EXPECT_EQ(db.scalar(QStringLiteral("select Pozn from Ltexty")).toString(), QStringLiteral("poznámka"));
    EXPECT_EQ(
        db.scalar(QStringLiteral("select count(*) from pragma_table_info('Lagendy') where name = 'Navic'")).toInt(), 1);
    EXPECT_EQ(
        ownIndexes(db, QStringLiteral("Lfirmy")),
        (QStringList{QStringLiteral("Lfirmy$PK"), QStringLiteral("Lfirmy$ixDatum"), QStringLiteral("Lfirmy$ixNazev")}));
    EXPECT_TRUE(ownIndexes(db, QStringLiteral("Ltexty")).isEmpty());  // its definition has none
    // The primary key works again after the rebuild.
    EXPECT_THROW(db.exec(QStringLiteral("insert into Lagendy(Kod, Nazev) values (1, 'x')")), EngineError);
}

// One stopped run and everything it should leave behind. Tables finished before the stop stay;
// they are not rolled back.
struct StopCase {
    int stopAt;          // the step whose callback answers false
    QStringList made;    // tables present afterwards
    QStringList steps;   // "step/total name" of every call
    QStringList events;  // data set events
};

// GoogleTest finds this by argument type and prints it in place of the struct's raw bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << "false at step " << c.stopAt; }

class CreatorStops : public DbTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CreatorStops, FalseAnswerStopsAtThatStepAndReopensDataSets)
{
    const StopCase& c = GetParam();
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    QStringList events;
    RecordingDataSet ds(&db, &events, QStringLiteral("taAgendy"));
    QStringList steps;
    auto progress = [&](int step, int total, const QString& name) {
        // Step 0 comes with an empty name; trimming turns "0/3 " into "0/3".
        steps << QStringLiteral("%1/%2 %3").arg(step).arg(total).arg(name).trimmed();
        return step != c.stopAt;
    };
    EXPECT_FALSE(MakeTables(db, unitDefs(), progress));
    EXPECT_EQ(db.tableNames(), c.made);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(events, c.events);
    EXPECT_TRUE(ds.isDataSetOpen());
}

// Step 0 is announced before anything is touched, so stopping there closes no data set. A step is
// announced before its table is made: at stopAt 2, step 1 has already made Lagendy, the answer to
// "2/3 Lfirmy.DB" is false, and Lfirmy is not created. By then the data set is closed and has to
// be reopened.
INSTANTIATE_TEST_SUITE_P(
    Steps, CreatorStops,
    ::testing::Values(StopCase{0, {}, {QStringLiteral("0/3")}, {}},
                      StopCase{
                          2,
                          {QStringLiteral("Lagendy")},
                          {QStringLiteral("0/3"), QStringLiteral("1/3 Lagendy.DB"), QStringLiteral("2/3 Lfirmy.DB")},
                          {QStringLiteral("close taAgendy"), QStringLiteral("open taAgendy")}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return "AtStep" + std::to_string(info.param.stopAt); });

// The database being worked on has its data sets closed first, in order of registration, then
// those of other databases: b1, b2, a1, although a1 registered first. Reopening runs backwards
// through that list.
TEST_F(Creator, ClosesDataSetsOfEveryDatabaseAndReopensThemInReverse)
{
    Database& first = openDb(QStringLiteral("a.db"), QStringLiteral("PelornGL"));
    Database& second = openDb(QStringLiteral("b.db"), QStringLiteral("PelornGS"));
    QStringList events;
    RecordingDataSet a1(&first, &events, QStringLiteral("a1"));
    RecordingDataSet b1(&second, &events, QStringLiteral("b1"), /*failReopen=*/true);
    RecordingDataSet b2(&second, &events, QStringLiteral("b2"));
    RecordingDataSet closed(&first, &events, QStringLiteral("zavrena"));
    closed.m_open = false;
    // Must return true although b1 fails to reopen: that error neither leaves the call nor changes
    // the result.
    ASSERT_TRUE(MakeTables(second, unitDefs()));
    EXPECT_EQ(events, (QStringList{QStringLiteral("close b1"), QStringLiteral("close b2"), QStringLiteral("close a1"),
                                   QStringLiteral("open a1"), QStringLiteral("open b2"), QStringLiteral("open b1")}));
    EXPECT_TRUE(a1.isDataSetOpen());
    EXPECT_TRUE(b2.isDataSetOpen());
    EXPECT_FALSE(b1.isDataSetOpen());  // its reopen failed; the others still opened
    EXPECT_FALSE(closed.isDataSetOpen());
}

TEST_P(CreatorBoth, ReportsTablesThatCannotBeCreatedAndGoesOn)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    // A and a differ only in case and count as the same column, so creating this table fails in
    // both engines.
    TableDef broken;
    broken.name = QStringLiteral("Lvadna.DB");
    broken.fields = {FieldDef{QStringLiteral("A"), FieldType::Int32, 1},
                     FieldDef{QStringLiteral("a"), FieldType::Int32, 1}};
    // The broken table stands in the middle, so that Lfirmy shows the run went on after the
    // failure.
    std::vector<TableDef> defs = {agendyDef(), broken, firmyDef()};
    QStringList failures;
    EXPECT_FALSE(MakeTables(db, defs, {}, &failures));
    ASSERT_EQ(failures.size(), 1);
    // The entry names the table as the definition does, with .DB. Only its start is compared, not
    // the detail after it.
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("Lvadna.DB: Chybný databázový příkaz: ")))
        << failures.first().toStdString();
    EXPECT_EQ(db.tableNames(), (QStringList{QStringLiteral("Lagendy"), QStringLiteral("Lfirmy")}));
}

// The later build of firmyDef(): a field with a default between the fields
// the table had (Mesto, required), and a flag with a default at the end.
TableDef laterFirmyDef()
{
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Lfirmy.DB"), 4096);
    b.AddFieldDesc(QStringLiteral("Klic"), FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), FieldType::String, 40);
    b.AddFieldDesc(QStringLiteral("Mesto"), FieldType::String, 20);
    b.AddFieldDesc(QStringLiteral("Datum"), FieldType::Date);
    b.AddFieldDesc(QStringLiteral("Castka"), FieldType::Money);
    b.AddFieldDesc(QStringLiteral("Aktivni"), FieldType::Bool);
    b.AddPrimaryKey({QStringLiteral("Klic")});
    b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, ixMaintained);
    b.AddIndexDesc(QStringLiteral("ixMesto"), {QStringLiteral("Mesto"), QStringLiteral("Klic")}, ixMaintained);
    // Checks refer to fields by position counted from 1: 3 is Mesto and 6 is Aktivni. Inserting a
    // field above them means renumbering these. The second value is the required flag, the last
    // the default.
    b.AddValCheckDesc({3, true, {}, {}, QStringLiteral("Praha")});
    b.AddValCheckDesc({6, false, {}, {}, true});
    return b.Finish();
}

// A company made by an earlier build keeps its tables when a later build
// makes them again: a table gets the fields the definition added, wherever
// the definition puts them, each with its default for the rows it holds and
// for rows written without it, and the index over a new field; its rows
// stay. The catalogue lists the fields in the table's own order and numbers
// the checks by it. A second run finds nothing to add.
TEST_P(CreatorBoth, TableOfAnEarlierBuildGetsTheFieldsALaterBuildAdded)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    ASSERT_TRUE(MakeTables(db, {firmyDef()}));
    const QString table = db.requireTable(QStringLiteral("Lfirmy"));
    // Written before the new fields exist, so row 7 can get its defaults only from the upgrade.
    // Row 8 comes later and leaves the fields out, so it relies on the defaults kept by the table.
    db.exec(SqlBuilder::insert(table, {QStringLiteral("Klic"), QStringLiteral("Nazev")}, {7, QStringLiteral("Alfa")}));
    EXPECT_EQ(db.missingFields(laterFirmyDef()), (QStringList{QStringLiteral("Mesto"), QStringLiteral("Aktivni")}));

    QStringList failures;
    ASSERT_TRUE(MakeTables(db, {laterFirmyDef()}, {}, &failures));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(db.missingFields(laterFirmyDef()).isEmpty());
    db.exec(SqlBuilder::insert(table, {QStringLiteral("Klic"), QStringLiteral("Nazev")}, {8, QStringLiteral("Beta")}));
    for (int klic : {7, 8}) {
        SCOPED_TRACE(klic);
        SqlBuilder q;
        q.raw(QStringLiteral("select "))
            .identList({QStringLiteral("Nazev"), QStringLiteral("Mesto"), QStringLiteral("Aktivni")})
            .raw(QStringLiteral(" from "))
            .ident(table)
            .where(SqlBuilder::equals({QStringLiteral("Klic")}, {klic}));
        Statement st = db.prepare(q);
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.text(0), klic == 7 ? QStringLiteral("Alfa") : QStringLiteral("Beta"));
        EXPECT_EQ(st.text(1), QStringLiteral("Praha"));
        EXPECT_TRUE(st.boolean(2));
    }
    const TableDef recorded = db.tableDef(QStringLiteral("Lfirmy"));
    QStringList names;
    for (const FieldDef& f : recorded.fields)
        names << f.name;
    // Mesto is third in the definition but fifth here, because added fields go after those the
    // table already had.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Klic"), QStringLiteral("Nazev"), QStringLiteral("Datum"),
                                  QStringLiteral("Castka"), QStringLiteral("Mesto"), QStringLiteral("Aktivni")}));
    QStringList checked;
    // Looks up each check's field through the recorded numbering. Mesto's check must have moved
    // from 3 to 5; left at 3 it would point to Datum and the comparison below would fail.
    for (const ValCheckDef& c : recorded.checks)
        checked << recorded.fields.at(size_t(c.fieldNo - 1)).name + (c.required ? QStringLiteral("!") : QString());
    checked.sort();
    EXPECT_EQ(checked, (QStringList{QStringLiteral("Aktivni"), QStringLiteral("Mesto!")}));
    // The later definition declares a primary key, ixNazev and ixMesto, and no longer an index on
    // Datum.
    EXPECT_EQ(recorded.indexes.size(), 3u);

    ASSERT_TRUE(MakeTables(db, {laterFirmyDef()}));
    EXPECT_EQ(db.tableDef(QStringLiteral("Lfirmy")).fields.size(), 6u);
    EXPECT_EQ(db.rowCount(table), 2);
}

TEST_F(Creator, FailedIndexRebuildKeepsTheOldIndexes)
{
    Database& db = openDb(QStringLiteral("Pelorn-S.db"));
    QStringList events;
    RecordingDataSet ds(&db, &events, QStringLiteral("taAgendy"));
    ASSERT_TRUE(MakeTables(db, {agendyDef()}));
    // The two names differ only in case, which the present index accepts because it is not unique.
    db.exec(QStringLiteral("insert into Lagendy values (1, 'Pokladna'), (2, 'POKLADNA')"));
    // The first MakeTables also closed and reopened the data set; only the failing run's events
    // are to be compared.
    events.clear();

    TableDef unique = agendyDef();
    unique.indexes.back().options |= ixUnique;  // duplicates (without case) under a new unique index
    // Caught by hand instead of with EXPECT_THROW, so that the error code can be checked too.
    try {
        MakeTables(db, {unique});
        FAIL() << "the rebuild accepted duplicate keys";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::KeyViolation);
    }
    EXPECT_EQ(ownIndexes(db, QStringLiteral("Lagendy")),
              (QStringList{QStringLiteral("Lagendy$PK"), QStringLiteral("Lagendy$ixNazev")}));
    // The recorded definition must go back together with the indexes, or it would describe a
    // unique index the table lacks.
    EXPECT_EQ(db.tableDef(QStringLiteral("Lagendy")).indexes.back().options, agendyDef().indexes.back().options);
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 2);
    // Data sets are reopened even when the run ends in an exception.
    EXPECT_EQ(events, (QStringList{QStringLiteral("close taAgendy"), QStringLiteral("open taAgendy")}));
    // No unit of work may stay open after the error, or later writes would join it.
    EXPECT_EQ(db.transactionDepth(), 0);
}

}  // namespace
}  // namespace pelorn::db::test
