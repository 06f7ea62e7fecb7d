/*
 * Tests the database check and the maintenance items that run it. The tests build small tables,
 * break something on purpose (a row without a master, an index, a field, a page of the file), run
 * the check and compare what its callback reported with what the database then holds. Fixtures
 * based on the company and program data run on both engines; the damaged file is a matter of
 * SQLite alone. The maintenance environment and the pending orphans are global, so fixtures reset
 * them to keep tests independent.
 */
#include "admin/data/QGCheckDb.h"
#include "admin/data/QGUdrzbaItem.h"
#include "admin/data/QGUdrzbaProtocol.h"
#include "data/tables/MakeTables.h"
#include "data/DAbs.h"
#include "data/DataModuleTestSupport.h"
#include "foundation/FExIniFiles.h"
#include "platform/db/Database.h"
#include "platform/db/DbMaintenance.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Transaction.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::admin {
namespace {

using data::test::CompanyEngineTest;

// Answers a reference into defs, so the list has to outlive the result. An unknown name throws,
// which fails the test at once instead of letting it go on with a wrong table.
const db::TableDef& DefOf(const std::vector<db::TableDef>& defs, const QString& name)
{
    for (const db::TableDef& d : defs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    throw std::runtime_error("no such table");
}

// Writes a rules file with a single rule: the section is the detail table, and the two field lists
// say which master fields its own fields have to match.
void WriteRules(const QString& folder, const QString& detail, const QString& master, const QString& masterFields,
                const QString& detailFields)
{
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/OCHECK.INI");
    // An old file goes first, so that rules of an earlier call in the same test do not stay beside
    // the new one.
    QFile::remove(file);
    TExIniFile ini(file);
    ini.WriteString(detail, QStringLiteral("MASTER1"), master);
    ini.WriteString(detail, QStringLiteral("MFIELDS1"), masterFields);
    ini.WriteString(detail, QStringLiteral("DFIELDS1"), detailFields);
    // The check reads the rules from disk, so they have to be written out before it starts.
    ini.UpdateFile();
}

// Fills in the vehicle alone, which is the field the orphan rules join on; the other fields are
// left to their defaults.
void InsertCar(db::Database& database, const QString& vehicle)
{
    database.exec(
        db::SqlBuilder::insert(database.requireTable(QStringLiteral("Kauta")), {QStringLiteral("Vozidlo")}, {vehicle}));
}

// The records a check reports, as "phase/event/code text".
struct Recorder {
    // Kept in the order of the callbacks, so tests can compare whole sequences.
    std::vector<TCallbackRecord> records;
    // Records without text are left out, so an empty list means that nothing was found, not that
    // nothing ran. A record of phase 3, event 1 and code 203 with a text becomes "3/1/203 "
    // followed by that text.
    QStringList Messages() const
    {
        QStringList lines;
        for (const TCallbackRecord& r : records)
            if (!r.Text.isEmpty())
                lines.append(QStringLiteral("%1/%2/%3 %4").arg(r.Phase).arg(r.Event).arg(r.Code).arg(r.Text));
        return lines;
    }
    // Looks at records without text too, so it can prove that a phase was reached even when it had
    // nothing to say.
    bool Has(int phase, int event, int code) const
    {
        for (const TCallbackRecord& r : records)
            if (r.Phase == phase && r.Event == event && r.Code == code)
                return true;
        return false;
    }
};

// --- orphans and clean checks on both engines ------------------------------------

class CheckDbEngineTest : public CompanyEngineTest {
protected:
    void SetUp() override
    {
        CompanyEngineTest::SetUp();
        // The base class may skip the test, for instance, or fail fatally. Returning from its
        // SetUp does not stop this one, so the state has to be asked before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_folder = path(QStringLiteral("prog/DATA/FIRMA/KDATA/S"));
        QDir().mkpath(m_folder);
        // Orphans remembered by an earlier test would change the counts of this one.
        ClearPendingOrphans();
        UdrzbaEnvironment() = TUdrzbaEnvironment();
    }
    void TearDown() override
    {
        // The environment is reset before the base class takes the databases down, so nothing in
        // it outlives them.
        UdrzbaEnvironment() = TUdrzbaEnvironment();
        ClearPendingOrphans();
        CompanyEngineTest::TearDown();
    }
    void AddCar(const QString& vehicle) { InsertCar(*m_shared, vehicle); }
    // Does not look for the vehicle in Kauta: a trip for a vehicle without a car is how the tests
    // make an orphan.
    void AddTrip(const QString& vehicle, int key)
    {
        m_shared->exec(db::SqlBuilder::insert(m_shared->requireTable(QStringLiteral("Kjizdy")),
                                              {QStringLiteral("Vozidlo"), QStringLiteral("Klic")}, {vehicle, key}));
    }
    // Runs one check and answers its reports. Mode 0 only verifies, mode 1 also repairs, and modes
    // 2 and 3 rebuild the tables, mode 2 after verifying them first. An empty table name lets the
    // run cover both tables.
    Recorder Check(int mode, bool removeOrphans, const QString& table = QStringLiteral("Kjizdy.DB"), bool pack = false)
    {
        Recorder recorder;
        TCheckDatabaseParams p;
        p.Database = m_shared.get();
        p.Folder = m_folder;
        // The master table is given along with the detail, because a rule may name only tables the
        // check knows.
        p.Tables = {DefOf(tables::TablesK(), QStringLiteral("Kauta.DB")),
                    DefOf(tables::TablesK(), QStringLiteral("Kjizdy.DB"))};
        p.TableName = table;
        p.Mode = mode;
        p.RemoveOrphans = removeOrphans;
        p.Pack = pack;
        // A fixed stamp keeps names built from it the same in each run.
        p.RunStamp = QStringLiteral("20260101_120000");
        p.OnTableProgress = [&](const TCallbackRecord& r) {
            recorder.records.push_back(r);
            return 0;
        };
        CheckDatabase(p);
        return recorder;
    }
    int Trips() { return CountRows(QStringLiteral("Kjizdy")); }

    QString m_folder;
};

// One car and one trip that belongs to it. The run repairs and may remove orphans, so the row
// count at the end shows that a matching row is not taken for one.
TEST_P(CheckDbEngineTest, HealthyTablesReportNothing)
{
    AddCar(QStringLiteral("A"));
    AddTrip(QStringLiteral("A"), 1);
    WriteRules(m_folder, QStringLiteral("Kjizdy"), QStringLiteral("Kauta.DB"), QStringLiteral("Vozidlo"),
               QStringLiteral("Vozidlo"));
    const Recorder r = Check(1, true, QString());
    EXPECT_TRUE(r.Messages().isEmpty()) << r.Messages().join(u'\n').toStdString();
    EXPECT_TRUE(r.Has(3, 2, 0));  // the orphan search ran
    EXPECT_EQ(Trips(), 1);
}

// Vehicle B has two trips but no car, which gives the 2 in the messages. The order of the runs
// matters: the first two have to leave all 3 trips, so that the third can start from them and end
// with 3 - 2 = 1.
TEST_P(CheckDbEngineTest, OrphansAreReportedButKeptUnlessRemovalIsAsked)
{
    AddCar(QStringLiteral("A"));
    AddTrip(QStringLiteral("A"), 1);
    AddTrip(QStringLiteral("B"), 2);
    AddTrip(QStringLiteral("B"), 3);
    WriteRules(m_folder, QStringLiteral("Kjizdy"), QStringLiteral("Kauta.DB"), QStringLiteral("Vozidlo"),
               QStringLiteral("Vozidlo"));

    // Repairing, but the user did not ask for orphans to go.
    Recorder r = Check(1, false);
    EXPECT_EQ(r.Messages(), QStringList{QStringLiteral("3/1/203 Tabulka obsahuje nepřiřazené záznamy (celkem 2)")});
    EXPECT_EQ(Trips(), 3);

    // Checking only never deletes, even when asked.
    r = Check(0, true);
    EXPECT_EQ(r.Messages(), QStringList{QStringLiteral("3/1/203 Tabulka obsahuje nepřiřazené záznamy (celkem 2)")});
    EXPECT_EQ(Trips(), 3);

    // Repair mode and the removal flag are both needed. The count is still reported first, then
    // the removal as a second message.
    r = Check(1, true);
    EXPECT_EQ(r.Messages(), (QStringList{QStringLiteral("3/1/203 Tabulka obsahuje nepřiřazené záznamy (celkem 2)"),
                                         QStringLiteral("3/1/203 Všechny nepřiřazené záznamy odstraněny")}));
    EXPECT_EQ(Trips(), 1);
    // The count alone would not tell which row survived; this one shows it is the trip that has
    // its car.
    EXPECT_EQ(CountRows(QStringLiteral("Kjizdy"), QStringLiteral("\"Vozidlo\" = ?"), {QStringLiteral("A")}), 1);
}

TEST_P(CheckDbEngineTest, DetailOfAPendingOrphanIsAnOrphanTooAndCountsOncePerPass)
{
    // Three levels: XM <- XD (by K) <- XE (by K;D). XD 5/1 has no master;
    // XE 5/1/1 has its master XD 5/1, which is itself an orphan.
    std::vector<db::TableDef> defs;
    // One builder makes the three tables in turn: NewTableDesc starts a definition and Finish
    // hands it over.
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("XM.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("K"), db::FieldType::Int32);
    b.AddPrimaryKey({QStringLiteral("K")});
    defs.push_back(b.Finish());
    b.NewTableDesc(QStringLiteral("XD.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("K"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("D"), db::FieldType::Int32);
    b.AddPrimaryKey({QStringLiteral("K"), QStringLiteral("D")});
    defs.push_back(b.Finish());
    b.NewTableDesc(QStringLiteral("XE.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("K"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("D"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("E"), db::FieldType::Int32);
    b.AddPrimaryKey({QStringLiteral("K"), QStringLiteral("D"), QStringLiteral("E")});
    defs.push_back(b.Finish());
    for (const db::TableDef& d : defs)
        m_shared->createTable(d);
    // The rows with K = 1 form a complete chain through the three tables. Those with K = 5 have no
    // row in XM, so their chain is broken at the top.
    m_shared->exec(QStringLiteral("insert into \"XM\"(\"K\") values (1)"));
    m_shared->exec(QStringLiteral("insert into \"XD\"(\"K\", \"D\") values (1, 1)"));
    m_shared->exec(QStringLiteral("insert into \"XD\"(\"K\", \"D\") values (5, 1)"));
    m_shared->exec(QStringLiteral("insert into \"XE\"(\"K\", \"D\", \"E\") values (1, 1, 1)"));
    // Its direct master XD 5/1 does exist. The first rule can catch this row only by knowing that
    // the master is an orphan; the second finds it straight away, because XM has no 5.
    m_shared->exec(QStringLiteral("insert into \"XE\"(\"K\", \"D\", \"E\") values (5, 1, 1)"));
    {
        const QString file = m_folder + QStringLiteral("/OCHECK.INI");
        QFile::remove(file);
        TExIniFile ini(file);
        ini.WriteString(QStringLiteral("XD"), QStringLiteral("MASTER1"), QStringLiteral("XM.DB"));
        ini.WriteString(QStringLiteral("XD"), QStringLiteral("MFIELDS1"), QStringLiteral("K"));
        ini.WriteString(QStringLiteral("XD"), QStringLiteral("DFIELDS1"), QStringLiteral("K"));
        ini.WriteString(QStringLiteral("XE"), QStringLiteral("MASTER1"), QStringLiteral("XD.DB"));
        ini.WriteString(QStringLiteral("XE"), QStringLiteral("MFIELDS1"), QStringLiteral("K;D"));
        ini.WriteString(QStringLiteral("XE"), QStringLiteral("DFIELDS1"), QStringLiteral("K;D"));
        // The same condition again: a row found by both rules counts once.
        ini.WriteString(QStringLiteral("XE"), QStringLiteral("MASTER2"), QStringLiteral("XM.DB"));
        ini.WriteString(QStringLiteral("XE"), QStringLiteral("MFIELDS2"), QStringLiteral("K"));
        ini.WriteString(QStringLiteral("XE"), QStringLiteral("DFIELDS2"), QStringLiteral("K"));
        ini.UpdateFile();
    }
    // Verifies all three tables without deleting, so it can run twice on the same rows.
    auto check = [&] {
        Recorder recorder;
        TCheckDatabaseParams p;
        p.Database = m_shared.get();
        p.Folder = m_folder;
        p.Tables = defs;
        p.Mode = 0;
        p.OnTableProgress = [&](const TCallbackRecord& r) {
            // Only the orphan reports are kept; other findings about these hand-made tables would
            // blur the comparison.
            if (r.Code == kCodeOrphans)
                recorder.records.push_back(r);
            return 0;
        };
        CheckDatabase(p);
        return recorder;
    };
    // One line belongs to XD and one to XE. Were the XE row counted once per rule, the second line
    // would say 2.
    const QStringList expected{QStringLiteral("3/1/203 Tabulka obsahuje nepřiřazené záznamy (celkem 1)"),
                               QStringLiteral("3/1/203 Tabulka obsahuje nepřiřazené záznamy (celkem 1)")};
    EXPECT_EQ(check().Messages(), expected);
    // A later check of the same folder counts them again.
    EXPECT_EQ(check().Messages(), expected);
    // Neither run in mode 0 deleted a row, including the one found by both rules.
    EXPECT_EQ(CountRows(QStringLiteral("XE")), 2);
}

// The trip has no car and removal is asked for, so a rule that was carried out would delete it.
// The row that stays shows that a refused rule has no effect on the data.
TEST_P(CheckDbEngineTest, RulesNamingUnknownTablesOrFieldsNeverReachSql)
{
    AddTrip(QStringLiteral("A"), 1);
    WriteRules(m_folder, QStringLiteral("Kjizdy"), QStringLiteral("Kauta\"; drop table \"Kjizdy"),
               QStringLiteral("Vozidlo"), QStringLiteral("Vozidlo"));
    Recorder r = Check(1, true);
    // An ASSERT, because first() below needs a list that is not empty.
    ASSERT_EQ(r.Messages().size(), 1);
    // Only the start is compared, which leaves the rest of the message free to change.
    EXPECT_TRUE(r.Messages().first().startsWith(
        QStringLiteral("3/2/39 Nemohu zjistit nepřiřazené záznamy:Invalid file OCHECK.INI for detail Kjizdy")))
        << r.Messages().first().toStdString();
    EXPECT_EQ(Trips(), 1);

    // This time the table is known and the master field is not, so the field names are tested on
    // their own.
    WriteRules(m_folder, QStringLiteral("Kjizdy"), QStringLiteral("Kauta.DB"), QStringLiteral("Vozidlo\" or 1=1 --"),
               QStringLiteral("Vozidlo"));
    r = Check(1, true);
    ASSERT_EQ(r.Messages().size(), 1);
    EXPECT_TRUE(r.Messages().first().contains(QStringLiteral("Invalid file OCHECK.INI")));
    EXPECT_EQ(Trips(), 1);
}

// Drops the primary index and expects mode 0 to report it and leave it absent, and mode 1 to
// report it and create it again.
TEST_P(CheckDbEngineTest, MissingIndexIsReportedAndMadeAgain)
{
    // An empty index name stands for the primary key.
    const QString index = db::Database::sqlIndexName(QStringLiteral("Kjizdy"), QString());
    const QStringList before = db::storedIndexNames(*m_shared, QStringLiteral("Kjizdy"));
    QString stored;
    // Engines may spell the stored name in another case. The drop below quotes the name, so it
    // needs the exact spelling found here.
    for (const QString& n : before)
        if (n.compare(index, Qt::CaseInsensitive) == 0)
            stored = n;
    ASSERT_FALSE(stored.isEmpty());
    m_shared->exec(QStringLiteral("drop index ") + db::quoteIdentifier(stored));

    Recorder r = Check(0, false);
    EXPECT_EQ(r.Messages(), QStringList{QStringLiteral("0/1/2 Chybí index primární")});
    // One index fewer than before: the verifying run did not restore it.
    EXPECT_EQ(db::storedIndexNames(*m_shared, QStringLiteral("Kjizdy")).size(), before.size() - 1);

    r = Check(1, false);
    // A repairing run lists the finding first and the success after it.
    EXPECT_EQ(r.Messages(),
              (QStringList{QStringLiteral("0/1/2 Chybí index primární"), QStringLiteral("1/2/0 Chyby opraveny")}));
    EXPECT_EQ(db::storedIndexNames(*m_shared, QStringLiteral("Kjizdy")).size(), before.size());
}

TEST_P(CheckDbEngineTest, AKeyStoredOverOtherFieldsIsReportedAndMadeAgain)
{
    // The primary key as some older table held it: under its own name, but
    // over the first of its fields only.
    const QString table = m_shared->requireTable(QStringLiteral("Kjizdy"));
    const db::TableDef def = m_shared->tableDef(table);
    ASSERT_NE(def.primaryKey(), nullptr);
    const QStringList fields = def.primaryKey()->fields;
    // With a single key field, an index over the first field would be the correct one and the test
    // would prove nothing.
    ASSERT_GE(fields.size(), 2);
    const QString index = db::Database::sqlIndexName(table, QString());
    QString stored;
    for (const QString& n : db::storedIndexNames(*m_shared, table))
        if (n.compare(index, Qt::CaseInsensitive) == 0)
            stored = n;
    ASSERT_FALSE(stored.isEmpty());
    // Confirms the starting point: the stored key covers the defined fields in the defined order.
    EXPECT_EQ(db::storedIndexColumns(*m_shared, stored).join(u',').toLower(), fields.join(u',').toLower());
    m_shared->exec(QStringLiteral("drop index ") + db::quoteIdentifier(stored));
    // The new index takes the old name, so a check that compares names only would find nothing
    // wrong.
    m_shared->exec(QStringLiteral("create index ") + db::quoteIdentifier(stored) + QStringLiteral(" on ") +
                   db::quoteIdentifier(table) + QStringLiteral(" (") + db::quoteIdentifier(fields.first()) +
                   QStringLiteral(")"));

    // The expected text is put together from the definition, so it follows a change of the key
    // fields: %1 lists the defined fields, %2 the single one now indexed.
    const QString problem = QStringLiteral("0/1/2 Chybí index primární (%1); uložený index je nad %2")
                                .arg(fields.join(QStringLiteral(", ")), fields.first());
    Recorder r = Check(0, false);
    ASSERT_EQ(r.Messages().size(), 1);
    // A server spells stored names in lower case.
    EXPECT_EQ(r.Messages().first().toLower(), problem.toLower());

    r = Check(1, false);
    ASSERT_EQ(r.Messages().size(), 2);
    EXPECT_EQ(r.Messages().last(), QStringLiteral("1/2/0 Chyby opraveny"));
    // The index has been made again, so its name is looked up anew and not taken from before the
    // repair.
    stored.clear();
    for (const QString& n : db::storedIndexNames(*m_shared, table))
        if (n.compare(index, Qt::CaseInsensitive) == 0)
            stored = n;
    EXPECT_EQ(db::storedIndexColumns(*m_shared, stored).join(u',').toLower(), fields.join(u',').toLower());
    // A second verification shows that the repaired key satisfies the check itself, not only the
    // comparison above.
    EXPECT_TRUE(Check(0, false).Messages().isEmpty());
}

// A company whose vehicles table was made by an earlier build of its
// definition, before PlatnostTK and Napravy were defined: every later write
// naming them would fail. The check reports each missing field; a repairing
// check adds them with the rows kept, as the table creator of the company
// does, and the table then takes rows naming them.
TEST_P(CheckDbEngineTest, FieldsALaterBuildDefinedAreReportedAndAdded)
{
    // The earlier table is the current definition without two fields, so the test follows later
    // changes of the other fields.
    const db::TableDef& current = DefOf(tables::TablesK(), QStringLiteral("Kauta.DB"));
    db::TableDef earlier = current;
    std::erase_if(earlier.fields, [](const db::FieldDef& f) {
        return f.name == QStringLiteral("PlatnostTK") || f.name == QStringLiteral("Napravy");
    });
    // Fails when one of the two names is no longer in the definition; the rest of the test would
    // then look for the wrong fields.
    ASSERT_EQ(earlier.fields.size(), current.fields.size() - 2);
    // Without check constraints, nothing of that kind can refer to the two fields taken out.
    ASSERT_TRUE(earlier.checks.empty());
    // In alphabetical order, to match the sorted list below. The check reports the two the other
    // way round.
    const QStringList added = {QStringLiteral("Napravy"), QStringLiteral("PlatnostTK")};
    for (const bool byMaintenance : {true, false}) {
        SCOPED_TRACE(byMaintenance ? "data maintenance" : "table creator");
        // The first pass leaves a complete table behind, so the second has to start again from the
        // earlier one.
        m_shared->dropTable(QStringLiteral("Kauta"));
        m_shared->createTable(earlier);
        AddCar(QStringLiteral("A"));
        QStringList missing = m_shared->missingFields(current);
        missing.sort();
        EXPECT_EQ(missing, added);
        if (byMaintenance) {
            // Verifying names both fields and, as the count after it shows, adds neither.
            const Recorder verified = Check(0, false, QStringLiteral("Kauta.DB"));
            EXPECT_EQ(verified.Messages(), (QStringList{QStringLiteral("0/1/4 Chybí údaj PlatnostTK"),
                                                        QStringLiteral("0/1/4 Chybí údaj Napravy")}));
            EXPECT_EQ(m_shared->missingFields(current).size(), 2);
            const Recorder repaired = Check(1, false, QStringLiteral("Kauta.DB"));
            EXPECT_EQ(repaired.Messages(), (QStringList{QStringLiteral("0/1/4 Chybí údaj PlatnostTK"),
                                                        QStringLiteral("0/1/4 Chybí údaj Napravy"),
                                                        QStringLiteral("1/2/0 Chyby opraveny")}));
        } else {
            ASSERT_TRUE(tables::MakeTablesK(*m_shared));
        }
        EXPECT_TRUE(m_shared->missingFields(current).isEmpty());
        // The car inserted before the fields were added is still there.
        EXPECT_EQ(CountRows(QStringLiteral("Kauta")), 1);
        // Names both added fields, so the insert fails if either was not created.
        m_shared->exec(
            db::SqlBuilder::insert(m_shared->requireTable(QStringLiteral("Kauta")),
                                   {QStringLiteral("Vozidlo"), QStringLiteral("Napravy"), QStringLiteral("PlatnostTK")},
                                   {QStringLiteral("B"), 3, QDate(2009, 5, 31)}));
        db::SqlBuilder q;
        q.raw(QStringLiteral("select "))
            .ident(QStringLiteral("Napravy"))
            .raw(QStringLiteral(" from "))
            .ident(m_shared->requireTable(QStringLiteral("Kauta")))
            .where(db::SqlBuilder::equals({QStringLiteral("Vozidlo")}, {QStringLiteral("B")}));
        // Reading the value back shows that the added column really stores it.
        EXPECT_EQ(m_shared->scalar(q).toInt(), 3);
        EXPECT_TRUE(Check(0, false, QStringLiteral("Kauta.DB")).Messages().isEmpty());
    }
}

TEST_P(CheckDbEngineTest, RebuildAllAndPackReportNothingOnSoundTables)
{
    // 50 trips are written and those with a key above 10 deleted. That leaves 10 rows and freed
    // space for the compaction to work on.
    for (int i = 1; i <= 50; ++i)
        AddTrip(QStringLiteral("A"), i);
    m_shared->exec(QStringLiteral("delete from ") +
                   db::quoteIdentifier(m_shared->requireTable(QStringLiteral("Kjizdy"))) +
                   QStringLiteral(" where \"Klic\" > 10"));
    // Both modes rebuild and compact; the last expectation in the loop tells them apart.
    for (int mode : {2, 3}) {
        const Recorder r = Check(mode, false, QString(), true);
        EXPECT_TRUE(r.Messages().isEmpty()) << mode << r.Messages().join(u'\n').toStdString();
        EXPECT_TRUE(r.Has(1, 2, 0)) << mode;   // every table rebuilt
        EXPECT_TRUE(r.Has(2, 2, 0)) << mode;   // and compacted
        EXPECT_EQ(r.Has(0, 2, 0), mode == 2);  // verified first only in mode 2
    }
    EXPECT_EQ(Trips(), 10);
    // Two rebuilds and compactions later, the engine's own test still finds the table sound.
    EXPECT_TRUE(db::checkTableIntegrity(*m_shared, QStringLiteral("Kjizdy")).problems.isEmpty());
}

PELORN_DATA_BOTH_ENGINES(CheckDbEngineTest);

// --- a damaged file (SQLite) ----------------------------------------------------------

class CheckDbDamageTest : public ::testing::Test {
protected:
    // Builds a file large enough for the table to spread over several leaf pages, with an index
    // beside the primary key, so that one page can be ruined while the others stay readable.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("S/Pelorn-S.db"));
        db::TableDescBuilder b;
        b.NewTableDesc(QStringLiteral("Xradky.DB"), 2048);
        b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
        b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 80);
        b.AddPrimaryKey({QStringLiteral("Klic")});
        b.AddIndexDesc(QStringLiteral("ixText"), {QStringLiteral("Text")}, db::ixMaintained);
        m_def = b.Finish();
        Open(true);
        m_db->createTable(m_def);
        // A single transaction spares a commit per row, which would make 3000 inserts slow.
        auto tx = m_db->begin();
        for (int i = 1; i <= kRows; ++i)
            m_db->exec(QStringLiteral("insert into \"Xradky\"(\"Klic\", \"Text\") values (?, ?)"),
                       {i, QStringLiteral("řádek %1 ").arg(i).repeated(4)});
        tx.commit();
    }

    // Also serves to open the file again after the damage. With create false an existing file is
    // expected, so a wrong path is not covered up by a new empty database.
    void Open(bool create)
    {
        m_db = std::make_unique<db::Database>(QStringLiteral("Poskozena"));
        db::DatabaseOptions o = db::Database::defaultOptions();
        o.create = create;
        m_db->setOptions(o);
        m_db->setPath(m_file);
        m_db->open();
    }

    // Overwrites the start of the table's middle leaf page; answers the rows
    // that page held.
    int DamageMiddleLeaf()
    {
        const int pageSize = m_db->scalar(QStringLiteral("pragma page_size")).toInt();
        std::vector<std::pair<int, int>> leaves;
        {
            // dbstat is SQLite's table of page statistics; it gives the number of each leaf page
            // and the cells on it. The statement lives in its own block, so it is finished before
            // the database is closed below.
            auto st = m_db->prepare(QStringLiteral(
                "select pageno, ncell from dbstat where name = 'Xradky' and pagetype = 'leaf' order by pageno"));
            while (st.next())
                leaves.emplace_back(st.integer(0), st.integer(1));
        }
        // An EXPECT, because ASSERT macros can be used only in functions that return void. With
        // three or more leaves the middle one has readable pages on both sides.
        EXPECT_GE(leaves.size(), 3u);
        const auto [page, cells] = leaves.at(leaves.size() / 2);
        // The file is changed behind the database's back, so the connection is closed first and
        // opened again afterwards, without pages remembered from before.
        m_db->close();
        QFile f(m_file);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite numbers its pages from 1: with pages of 4096 bytes, page 3 starts at 2 * 4096 =
        // 8192.
        f.seek(qint64(page - 1) * pageSize);
        // The page header stands at the start of the page, so 16 bytes are enough to make the page
        // unreadable as part of the table.
        f.write(QByteArray(16, char(0xFF)));
        f.close();
        Open(false);
        return cells;
    }

    Recorder Check(int mode)
    {
        Recorder recorder;
        TCheckDatabaseParams p;
        p.Database = m_db.get();
        p.Folder = m_dir.filePath(QStringLiteral("S"));
        p.Tables = {m_def};
        p.Mode = mode;
        p.RunStamp = QStringLiteral("20260101_120000");
        p.OnTableProgress = [&](const TCallbackRecord& r) {
            recorder.records.push_back(r);
            return 0;
        };
        // Exclusive use is held for the whole check and given back when this function returns, so
        // the test can query the database afterwards.
        db::ExclusiveUse use(*m_db, db::LockOwner{QStringLiteral("admin"), QStringLiteral("st"), 0});
        CheckDatabase(p);
        return recorder;
    }

    static constexpr int kRows = 3000;
    QTemporaryDir m_dir;
    QString m_file;
    db::TableDef m_def;
    std::unique_ptr<db::Database> m_db;
};

TEST_F(CheckDbDamageTest, CheckOnlyReportsAndChangesNothing)
{
    DamageMiddleLeaf();
    const Recorder r = Check(0);
    EXPECT_TRUE(r.Has(0, 1, kCodeDamagedRows)) << r.Messages().join(u'\n').toStdString();
    // No record of the rebuild phase may appear in a run that only verifies.
    EXPECT_FALSE(r.Has(1, 0, 0));
    // The damage is still there and nothing was rebuilt or set aside.
    EXPECT_FALSE(db::checkTableIntegrity(*m_db, QStringLiteral("Xradky")).problems.isEmpty());
    // Both traces of a rebuild are looked for by the names the next test expects: the table of
    // lost rows and the copy of the damaged file.
    EXPECT_TRUE(m_db->findTable(QStringLiteral("PROBLEM_Xradky_20260101_120000")).isEmpty());
    EXPECT_TRUE(QDir(m_dir.filePath(QStringLiteral("S"))).entryList({QStringLiteral("*.poskozeny-*")}).isEmpty());
}

TEST_F(CheckDbDamageTest, RebuildKeepsEveryReadableRowAndListsTheLostOnes)
{
    const int lostRows = DamageMiddleLeaf();
    // Without lost rows the comparisons below would hold trivially.
    ASSERT_GT(lostRows, 0);
    const Recorder r = Check(1);
    const QStringList messages = r.Messages();
    EXPECT_TRUE(r.Has(0, 1, kCodeDamagedRows)) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(r.Has(0, 1, kCodeUnrepairable)) << messages.join(u'\n').toStdString();
    const QString problemTable = QStringLiteral("PROBLEM_Xradky_20260101_120000");
    // The problem table is named in exactly one message, which is how the user learns where the
    // lost rows are listed.
    EXPECT_TRUE(messages.filter(problemTable).size() == 1) << messages.join(u'\n').toStdString();
    // A rebuild that lost rows must not be announced as a full repair.
    EXPECT_TRUE(messages.filter(QStringLiteral("Chyby opraveny")).isEmpty());

    // Every row of the undamaged pages is there, the file is sound again.
    EXPECT_EQ(m_db->rowCount(QStringLiteral("Xradky")), kRows - lostRows);
    EXPECT_TRUE(db::checkTableIntegrity(*m_db, QStringLiteral("Xradky")).problems.isEmpty());
    // Compares the content of a kept row, since a right row count could hide broken text.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select \"Text\" from \"Xradky\" where \"Klic\" = ?"), {1}).toString(),
              QStringLiteral("řádek 1 ").repeated(4));
    // The lost rows are named by their keys, which the primary index still knew.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from ") + db::quoteIdentifier(problemTable) +
                           QStringLiteral(" where \"RowId\" is not null"))
                  .toInt(),
              lostRows);
    const QString sample = m_db->scalar(QStringLiteral("select \"Hodnoty\" from ") + db::quoteIdentifier(problemTable) +
                                        QStringLiteral(" where \"RowId\" is not null order by \"RowId\" limit 1"))
                               .toString();
    EXPECT_TRUE(sample.startsWith(QStringLiteral("Klic="))) << sample.toStdString();
    // Every key is either kept or listed.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from \"Xradky\" where \"Klic\" in (select "
                                          "cast(substr(\"Hodnoty\", 6) as integer) from ") +
                           db::quoteIdentifier(problemTable) + QStringLiteral(")"))
                  .toInt(),
              0);
    // The damaged file is kept beside the database.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("S")))
                  .entryList({QStringLiteral("Pelorn-S.db.poskozeny-20260101_120000")})
                  .size(),
              1);
}

// Runs the same rebuild with its reports going through a company item into the protocol, to test
// the text the user gets.
TEST_F(CheckDbDamageTest, ProtocolOfARebuildWithLossesNamesTheProblemTable)
{
    const int lostRows = DamageMiddleLeaf();
    TUdrzbaProtocol protocol;
    TUdrzbaProtocolWriter writer(protocol);
    TUdrzbaFirmaItem item(1, QStringLiteral("Firma"), QString(), QString());
    // The writer is bound before the check starts, so that it receives the reports from the first
    // table on.
    writer.Bind(item);
    item.Options.RepairTables = true;
    TCheckDatabaseParams p;
    p.Item = &item;
    p.Database = m_db.get();
    p.Folder = m_dir.filePath(QStringLiteral("S"));
    p.Tables = {m_def};
    p.Mode = 1;
    p.RunStamp = QStringLiteral("20260101_120000");
    // Takes the place of the recorder: the item gets the records, derives its result from them and
    // passes them on to the protocol.
    p.OnTableProgress = [&](const TCallbackRecord& r) { return item.TableProgressCallback(r); };
    {
        db::ExclusiveUse use(*m_db, db::LockOwner{QStringLiteral("admin"), QStringLiteral("st"), 0});
        CheckDatabase(p);
    }
    EXPECT_EQ(item.TableResult, 2);
    const QString text = protocol.PlainText();
    // The protocol gives the row count from before the damage, 3000, and not the number of rows
    // that could be kept.
    EXPECT_TRUE(text.contains(QStringLiteral("  Xradky.DB\n    záznamů: %1\n").arg(kRows))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("údaje o nich jsou v tabulce PROBLEM_Xradky_20260101_120000")))
        << text.toStdString();
    // The number of lost rows known by key has to agree with the page that was overwritten.
    EXPECT_TRUE(text.contains(QStringLiteral("(známé záznamy: %1)").arg(lostRows))) << text.toStdString();
}

// --- a company item: exclusive use, clean run ------------------------------------------

class FirmaItemEngineTest : public CompanyEngineTest {
protected:
    void SetUp() override
    {
        CompanyEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_root = path(QStringLiteral("prog/DATA/FIRMA"));
        for (const char* sub : {"LDATA/S", "KDATA/S"})
            QDir().mkpath(m_root + u'/' + QLatin1String(sub));
        UdrzbaEnvironment() = TUdrzbaEnvironment();
        // By default the company opens successfully and has no modules, so a test that does not
        // care about the data phase need not prepare anything for it.
        UdrzbaEnvironment().CompanyModules = [] { return std::vector<std::pair<char, data::TdmAbs*>>(); };
        UdrzbaEnvironment().OpenFirmaById = [](int, QString&) { return true; };
        ClearPendingOrphans();
    }
    void TearDown() override
    {
        // Tests store functions that capture the fixture; they have to go before the fixture does.
        UdrzbaEnvironment() = TUdrzbaEnvironment();
        CompanyEngineTest::TearDown();
    }
    // Switches on the table repair and the two modules whose folders SetUp creates.
    TUdrzbaOptions Options() const
    {
        TUdrzbaOptions o;
        o.RepairTables = true;
        o.ModuleL = o.ModuleK = true;
        return o;
    }

    QString m_root;
};

TEST_P(FirmaItemEngineTest, HealthyCompanyChecksCleanAndRunsItsModules)
{
    InsertCar(*m_shared, QStringLiteral("A"));
    // The company opens for the data phase: the modules connect then.
    UdrzbaEnvironment().OpenFirmaById = [this](int, QString&) {
        OpenModules();
        return true;
    };
    UdrzbaEnvironment().CompanyModules = [this] {
        // The module pointers are read when the item asks for them, after OpenModules has run, and
        // not when the function is stored.
        return std::vector<std::pair<char, data::TdmAbs*>>{{'L', m_lsys.get()}, {'K', m_agenda.get()}};
    };
    TUdrzbaFirmaItem item(1, QStringLiteral("Firma"), m_root, m_root);
    item.SetDatabases(m_local.get(), m_shared.get());
    QStringList messages;
    QStringList steps;
    item.OnMessage = [&](TUdrzbaItem&, const QString& file, const QString& text) { messages.append(file + text); };
    item.OnStepBegin = [&](TUdrzbaItem&, const QString& caption) { steps.append(caption); };
    // A run without findings answers false.
    EXPECT_FALSE(item.Run(Options()));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(item.Folders.size(), 3);
    EXPECT_EQ(item.TableLevel, 0);
    EXPECT_EQ(item.State(), kFinished);
    // Shows that the data phase ran as well; its only step here is the test of the key generator.
    EXPECT_EQ(steps, QStringList{QStringLiteral("Kontrola generátoru klíčů")});
    EXPECT_EQ(ClassifyItem(item, true).ShortText, QStringLiteral("OK"));
    // The rules file of each module folder was written anew.
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/KDATA/S/OCHECK.INI")));
}

TEST_P(FirmaItemEngineTest, RefusedWhileAnotherConnectionUsesTheCompany)
{
    // Plays another station: a second connection to the same schema or file, held open while the
    // item runs.
    db::Database other(QStringLiteral("JinaStanice"));
    if (Server())
        other.setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        other.setPath(m_sharedFile);
    other.open();

    TUdrzbaFirmaItem item(1, QStringLiteral("Firma"), m_root, m_root);
    item.SetDatabases(m_local.get(), m_shared.get());
    QStringList messages;
    item.OnMessage = [&](TUdrzbaItem&, const QString&, const QString& text) { messages.append(text); };
    bool dataPhase = false;
    item.OnDataPhaseBegin = [&](TUdrzbaItem&) { dataPhase = true; };
    item.Run(Options());
    // The refusal has its own level, and the run ends before the data phase, so no module is
    // opened on data in use.
    EXPECT_EQ(item.TableLevel, 4);
    EXPECT_FALSE(dataPhase);
    ASSERT_FALSE(messages.isEmpty());
    // The message names the folder of module L, the first one the item tries.
    EXPECT_EQ(messages.first(),
              QStringLiteral("K datům %1 přistupuje jiný program.").arg(m_root + QStringLiteral("/LDATA/S")));
    EXPECT_EQ(ClassifyItem(item, true).ShortText, QStringLiteral("Data nejsou dostupná"));

    // Once the other station has gone, the company is maintained.
    other.close();
    // A new item is used for the second attempt, so no level or state of the refused run carries
    // over.
    TUdrzbaFirmaItem again(1, QStringLiteral("Firma"), m_root, m_root);
    again.SetDatabases(m_local.get(), m_shared.get());
    again.Run(Options());
    EXPECT_EQ(again.TableLevel, 0);
    EXPECT_EQ(again.State(), kFinished);
}

PELORN_DATA_BOTH_ENGINES(FirmaItemEngineTest);

// --- the program data are verified too ----------------------------------------------------

class DataPrgItemEngineTest : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_localRoot = path(QStringLiteral("prog/DATAPRG"));
        m_sharedRoot = path(QStringLiteral("shared/DATAPRG"));
        QDir().mkpath(m_sharedRoot + QStringLiteral("/GDATA/S"));
        // The shared program database comes from the base class; the local one is opened here and
        // needs its own tables before the item can verify them.
        m_local = OpenLocalGeneralDb(m_localRoot);
        ASSERT_TRUE(tables::MakeTablesG1(*m_local));
        UdrzbaEnvironment() = TUdrzbaEnvironment();
        // The item is built from folder names alone and gets its databases through these two
        // functions.
        UdrzbaEnvironment().ProgramLocalDb = [this] { return m_local.get(); };
        UdrzbaEnvironment().ProgramSharedDb = [this] { return &programDb(); };
    }
    void TearDown() override
    {
        // First the functions that hand out m_local, then m_local itself, and the base class with
        // its folders last.
        UdrzbaEnvironment() = TUdrzbaEnvironment();
        m_local.reset();
        ProgramDataTest::TearDown();
    }

    QString m_localRoot;
    QString m_sharedRoot;
    std::unique_ptr<db::Database> m_local;
};

TEST_P(DataPrgItemEngineTest, ProgramTablesAreVerifiedAndRepaired)
{
    // Breaks one table of the shared database by dropping its primary index; the stored spelling
    // of the name is looked up first, as the quoted drop needs it.
    const QString table = programDb().requireTable(QStringLiteral("GFIRMY.DB"));
    QString pk;
    for (const QString& n : db::storedIndexNames(programDb(), table))
        if (n.compare(db::Database::sqlIndexName(table, QString()), Qt::CaseInsensitive) == 0)
            pk = n;
    ASSERT_FALSE(pk.isEmpty());
    programDb().exec(QStringLiteral("drop index ") + db::quoteIdentifier(pk));

    TUdrzbaDataPrgItem item(m_localRoot, m_sharedRoot);
    EXPECT_EQ(item.Caption, QStringLiteral("Data programu"));
    ASSERT_EQ(item.Folders.size(), 2);
    TUdrzbaProtocol protocol;
    TUdrzbaProtocolWriter writer(protocol);
    // Bound before Run, so that the protocol holds the whole run.
    writer.Bind(item);
    TUdrzbaOptions o;
    o.RepairTables = true;  // no module flag governs the program data
    item.Run(o);
    // A run that repaired tables ends at level 1, against 0 for the healthy company and 4 for the
    // refused one above.
    EXPECT_EQ(item.TableLevel, 1);
    EXPECT_EQ(item.State(), kFinished);
    const QString text = protocol.PlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("  GFIRMY.DB\n    záznamů: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\n    Chybí index primární\n    Chyby opraveny (záznamů: ")))
        << text.toStdString();
    EXPECT_EQ(ClassifyItem(item, true).ShortText, QStringLiteral("Tabulky byly opraveny"));
    // Exactly one primary index: the repair put it back and did not leave a second one beside it.
    EXPECT_EQ(db::storedIndexNames(programDb(), table).filter(QStringLiteral("$PK"), Qt::CaseInsensitive).size(), 1);
}

PELORN_DATA_BOTH_ENGINES(DataPrgItemEngineTest);

}  // namespace
}  // namespace pelorn::admin
