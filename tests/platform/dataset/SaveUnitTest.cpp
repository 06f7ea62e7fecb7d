// A post or delete is one unit of work with every write its events make.
#include "TestDb.h"

#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TTable.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"

#include <gtest/gtest.h>

#include <utility>

using namespace pelorn::dataset;
using pelorn::dataset::test::Engine;
using pelorn::dataset::test::engineName;
using pelorn::dataset::test::EngineTest;
using pelorn::dataset::test::TestDb;
namespace db = pelorn::db;

namespace {

// The companies with two rows, a table of them and a table of their items,
// each on the test database; a second connection stands for another station.
class SaveUnit : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (stopped())
            return;
        db.addFirma(1, "Alfa");
        db.addFirma(2, "Beta");
        db.addFirma(3, "Gama");
        firmy.SetTableName("Firmy");
        polozky.SetTableName("Polozky");
        firmy.Open();
        polozky.Open();
        other = db.openSecond();
    }
    // Rows as the other station sees them: only what was committed.
    qint64 committed(const QString& table, const QString& where = {})
    {
        return other->scalar("select count(*) from " + table + (where.isEmpty() ? QString() : " where " + where))
            .toLongLong();
    }
    qint64 seenHere(const QString& table) { return db.database().rowCount(table); }
    void addPolozkaInUnit(int firma, int radek)
    {
        db.database().exec("insert into Polozky (Firma, Radek, Text) values (?, ?, 'pravidlo')", {firma, radek});
    }

    TestDb db{GetParam()};
    std::unique_ptr<db::Database> other;
    TTable firmy{&db.database()};
    TTable polozky{&db.database()};
};
PELORN_BOTH_ENGINES(SaveUnit);

// The rule's write lands after the record's, before the commit: the other
// station sees neither until both are there.
TEST_P(SaveUnit, RuleWritesCommitWithTheRecord)
{
    QStringList seen;
    firmy.AfterPostInUnit = [&](TDataSet& ds) {
        EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
        ASSERT_NE(ds.SaveUnit(), nullptr);
        EXPECT_EQ(TSaveUnit::Current(), ds.SaveUnit());
        seen << QString::number(seenHere("Firmy")) + "/" + QString::number(committed("Firmy"));
        addPolozkaInUnit(ds.FieldByName("Klic")->AsInteger(), 1);
    };
    firmy.AfterPost = [&](TDataSet& ds) {
        EXPECT_EQ(ds.SaveUnit(), nullptr) << "the unit ended with the commit";
        seen << "po:" + QString::number(committed("Polozky"));
    };
    firmy.Insert();
    firmy.FieldByName("Klic")->SetAsInteger(4);
    firmy.Post();
    EXPECT_EQ(seen, QStringList({"4/3", "po:1"}));
    EXPECT_EQ(committed("Firmy"), 4);
    EXPECT_EQ(db.database().transactionDepth(), 0);
}

// A rule that refuses after its writes and after the record's write leaves
// nothing stored, and the record in insert with what the user typed; the
// same post succeeds once the reason is gone.
TEST_P(SaveUnit, RefusalAfterTheWritesRollsEverythingBackAndKeepsTheTypedValues)
{
    bool refuse = true;
    firmy.AfterPostInUnit = [&](TDataSet& ds) {
        addPolozkaInUnit(ds.FieldByName("Klic")->AsInteger(), 1);
        if (refuse)
            TRefusal("TestRule", QString::fromUtf8("Pravidlo zápis odmítlo.")).Raise();
    };
    firmy.Insert();
    firmy.FieldByName("Klic")->SetAsInteger(4);
    firmy.FieldByName("Nazev")->SetAsString("Delta");
    try {
        firmy.Post();
        ADD_FAILURE() << "the rule refused";
    } catch (const ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), "TestRule");
        EXPECT_EQ(e.message(), QString::fromUtf8("Pravidlo zápis odmítlo."));
    }
    EXPECT_EQ(firmy.State(), TDataSetState::dsInsert);
    EXPECT_EQ(firmy.FieldByName("Klic")->AsInteger(), 4);
    EXPECT_EQ(firmy.FieldByName("Nazev")->AsString(), "Delta");
    EXPECT_EQ(seenHere("Firmy"), 3);
    EXPECT_EQ(seenHere("Polozky"), 0);
    EXPECT_EQ(db.database().transactionDepth(), 0);

    refuse = false;
    firmy.Post();
    EXPECT_EQ(firmy.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(committed("Firmy", "Klic = 4 and Nazev = 'Delta'"), 1);
    EXPECT_EQ(committed("Polozky"), 1);
}

// An edited record keeps its lock through a refused save: no other station
// may take it meanwhile; the lock goes with the save that commits.
TEST_P(SaveUnit, EditKeepsItsLockUntilTheSaveCommits)
{
    db::RecordLocks::ensureLockTable(db.database());
    db::RecordLocks mine(db.database(), {QString::fromUtf8("Já"), "ST1", 1});
    db::RecordLocks theirs(*other, {QString::fromUtf8("Novák"), "ST2", 2});
    firmy.SetRecordLocks(&mine);
    bool refuse = true;
    firmy.AfterPostInUnit = [&](TDataSet&) {
        if (refuse)
            throw EDatabaseError("odmítnuto");
    };
    firmy.Edit();
    firmy.FieldByName("Nazev")->SetAsString("Alfa 2");
    EXPECT_THROW(firmy.Post(), EDatabaseError);
    EXPECT_EQ(firmy.State(), TDataSetState::dsEdit);
    const QString stored = db.database().requireTable("Firmy");
    EXPECT_FALSE(theirs.tryAcquire(stored, firmy.CurrentRecordKey()));
    refuse = false;
    firmy.Post();
    EXPECT_TRUE(theirs.tryAcquire(stored, firmy.CurrentRecordKey()));
    theirs.releaseAll();
    firmy.SetRecordLocks(nullptr);
}

// A lock held by another station met by a rule refuses the save with the
// holder's name and station; after the lock is released the same save goes.
TEST_P(SaveUnit, LockOfAnotherStationMetByARuleNamesTheHolder)
{
    db::RecordLocks::ensureLockTable(db.database());
    db::RecordLocks mine(db.database(), {QString::fromUtf8("Já"), "ST1", 1});
    db::RecordLocks theirs(*other, {QString::fromUtf8("Novák"), "ST2", 2});
    firmy.SetRecordLocks(&mine);
    ASSERT_TRUE(firmy.Locate("Klic", 1));
    theirs.acquire(db.database().requireTable("Firmy"), firmy.CurrentRecordKey());
    // An item moves its company's count: the company row is edited in the unit.
    polozky.AfterPostInUnit = [&](TDataSet& ds) {
        ASSERT_TRUE(firmy.Locate("Klic", ds.FieldByName("Firma")->AsInteger()));
        firmy.Edit();
        firmy.FieldByName("Pocet")->SetAsInteger(firmy.FieldByName("Pocet")->AsInteger() + 1);
        firmy.Post();
    };
    polozky.Insert();
    polozky.FieldByName("Firma")->SetAsInteger(1);
    polozky.FieldByName("Radek")->SetAsInteger(1);
    try {
        polozky.Post();
        ADD_FAILURE() << "the company is locked";
    } catch (const ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalRecordLocked);
        EXPECT_EQ(e.message(), QString::fromUtf8("Záznam uzamčen uživatelem Novák (stanice ST2)."));
    }
    EXPECT_EQ(polozky.State(), TDataSetState::dsInsert);
    EXPECT_EQ(polozky.FieldByName("Radek")->AsInteger(), 1);
    EXPECT_EQ(committed("Polozky"), 0);
    EXPECT_EQ(committed("Firmy", "Pocet = 1"), 0);

    theirs.releaseAll();
    polozky.Post();
    EXPECT_EQ(committed("Polozky"), 1);
    EXPECT_EQ(committed("Firmy", "Klic = 1 and Pocet = 1"), 1);
    firmy.SetRecordLocks(nullptr);
}

// A save begun by a rule is nested: its failure undoes only its own writes,
// the outer save goes on and commits what it kept.
TEST_P(SaveUnit, NestedSaveThatFailsUndoesOnlyItself)
{
    firmy.BeforePost = [&](TDataSet& ds) {
        const int firma = ds.FieldByName("Klic")->AsInteger();
        for (int radek : {1, 1}) {
            polozky.Insert();
            polozky.FieldByName("Firma")->SetAsInteger(firma);
            polozky.FieldByName("Radek")->SetAsInteger(radek);
            try {
                polozky.Post();
            } catch (const db::EngineError& e) {
                EXPECT_TRUE(e.isKeyViolation());
                polozky.Cancel();
            }
        }
    };
    firmy.Insert();
    firmy.FieldByName("Klic")->SetAsInteger(4);
    firmy.Post();
    EXPECT_EQ(committed("Firmy"), 4);
    EXPECT_EQ(committed("Polozky", "Firma = 4"), 1);
}

// When the outer save fails, what its nested saves stored goes with it, and
// the tables that showed those rows show them no longer.
TEST_P(SaveUnit, FailedSaveTakesItsNestedSavesAlongAndRefreshesTheirTables)
{
    QString shownInside;
    firmy.AfterPostInUnit = [&](TDataSet& ds) {
        polozky.Insert();
        polozky.FieldByName("Firma")->SetAsInteger(ds.FieldByName("Klic")->AsInteger());
        polozky.FieldByName("Radek")->SetAsInteger(7);
        polozky.Post();
        shownInside = polozky.FieldByName("Radek")->AsString();
        throw EDatabaseError("odmítnuto");
    };
    firmy.Insert();
    firmy.FieldByName("Klic")->SetAsInteger(4);
    EXPECT_THROW(firmy.Post(), EDatabaseError);
    EXPECT_EQ(shownInside, "7");
    EXPECT_EQ(seenHere("Polozky"), 0);
    EXPECT_EQ(polozky.RecordCount(), 0);
    EXPECT_TRUE(polozky.IsEmpty());
    firmy.Cancel();
    EXPECT_EQ(seenHere("Firmy"), 3);
}

// A delete refused after the record went leaves it stored and current, and
// the cursor walks on from it.
TEST_P(SaveUnit, RefusedDeleteKeepsTheRecordAndTheCursor)
{
    bool refuse = true;
    firmy.AfterDeleteInUnit = [&](TDataSet& ds) {
        EXPECT_EQ(ds.FieldByName("Klic")->AsInteger(), 2) << "the fields still read the deleted record";
        addPolozkaInUnit(2, 1);
        if (refuse)
            throw EDatabaseError("odmítnuto");
    };
    ASSERT_TRUE(firmy.Locate("Klic", 2));
    EXPECT_THROW(firmy.Delete(), EDatabaseError);
    EXPECT_EQ(firmy.FieldByName("Klic")->AsInteger(), 2);
    EXPECT_EQ(committed("Firmy"), 3);
    EXPECT_EQ(seenHere("Polozky"), 0);
    firmy.Next();
    EXPECT_EQ(firmy.FieldByName("Klic")->AsInteger(), 3);
    firmy.Prior();
    EXPECT_EQ(firmy.FieldByName("Klic")->AsInteger(), 2);
    refuse = false;
    firmy.Delete();
    EXPECT_EQ(committed("Firmy"), 2);
    EXPECT_EQ(committed("Polozky", "Firma = 2"), 1);
}

// After-commit actions run once the outermost unit committed, undo actions
// only when it rolled back; a nested save's actions wait for the outer one.
TEST_P(SaveUnit, AfterCommitAndUndoFollowTheOutermostUnit)
{
    QStringList log;
    bool refuse = false;
    polozky.AfterPostInUnit = [&](TDataSet& ds) {
        ds.SaveUnit()->AfterCommit([&] { log << "po commitu"; });
        ds.SaveUnit()->OnRollback([&] { log << "vráceno"; });
        log << QString(ds.SaveUnit()->IsNested() ? "vnořené" : "samostatné");
    };
    firmy.AfterPostInUnit = [&](TDataSet& ds) {
        polozky.Insert();
        polozky.FieldByName("Firma")->SetAsInteger(ds.FieldByName("Klic")->AsInteger());
        polozky.FieldByName("Radek")->SetAsInteger(1);
        polozky.Post();
        log << "vnější";
        if (refuse)
            throw EDatabaseError("odmítnuto");
    };
    firmy.Insert();
    firmy.FieldByName("Klic")->SetAsInteger(4);
    firmy.Post();
    EXPECT_EQ(log, QStringList({QString::fromUtf8("vnořené"), QString::fromUtf8("vnější"), "po commitu"}));

    log.clear();
    refuse = true;
    firmy.Insert();
    firmy.FieldByName("Klic")->SetAsInteger(5);
    EXPECT_THROW(firmy.Post(), EDatabaseError);
    EXPECT_EQ(log,
              QStringList({QString::fromUtf8("vnořené"), QString::fromUtf8("vnější"), QString::fromUtf8("vráceno")}));
    firmy.Cancel();

    log.clear();
    polozky.Insert();
    polozky.FieldByName("Firma")->SetAsInteger(1);
    polozky.FieldByName("Radek")->SetAsInteger(9);
    polozky.Post();
    EXPECT_EQ(log, QStringList({QString::fromUtf8("samostatné"), "po commitu"}));
    EXPECT_EQ(TSaveUnit::Current(), nullptr);
}

// A save begun inside another one has nothing committed when it ends: its
// AfterPost and AfterDelete run once the outermost unit has committed, in
// the order the saves ended, before the outer save's own AfterPost; when
// the outermost unit rolls back, they never run.
TEST_P(SaveUnit, NestedSavesRunTheirAfterEventsOnlyAfterTheOutermostCommit)
{
    QStringList log;
    bool refuse = false;
    const auto stored = [&] {
        return QString::number(committed("Polozky")) + (db.database().transactionDepth() > 0 ? " v transakci" : "");
    };
    polozky.AfterPost = [&](TDataSet&) { log << QString::fromUtf8("položka: ") + stored(); };
    polozky.AfterDelete = [&](TDataSet&) { log << "smazána: " + stored(); };
    firmy.AfterPostInUnit = [&](TDataSet& ds) {
        for (int radek : {1, 2}) {
            polozky.Insert();
            polozky.FieldByName("Firma")->SetAsInteger(ds.FieldByName("Klic")->AsInteger());
            polozky.FieldByName("Radek")->SetAsInteger(radek);
            polozky.Post();
        }
        ds.SaveUnit()->AfterCommit([&] { log << QString::fromUtf8("akce vnější"); });
        ASSERT_TRUE(polozky.Locate("Radek", 1));
        polozky.Delete();
        log << QString::fromUtf8("vnější");
        if (refuse)
            throw EDatabaseError("odmítnuto");
    };
    firmy.AfterPost = [&](TDataSet&) { log << "firma: " + stored(); };
    firmy.Insert();
    firmy.FieldByName("Klic")->SetAsInteger(4);
    firmy.Post();
    EXPECT_EQ(
        log, QStringList({QString::fromUtf8("vnější"), QString::fromUtf8("položka: 1"), QString::fromUtf8("položka: 1"),
                          QString::fromUtf8("akce vnější"), QString::fromUtf8("smazána: 1"), "firma: 1"}));

    log.clear();
    refuse = true;
    firmy.Insert();
    firmy.FieldByName("Klic")->SetAsInteger(5);
    EXPECT_THROW(firmy.Post(), EDatabaseError);
    EXPECT_EQ(log, QStringList({QString::fromUtf8("vnější")}));
    EXPECT_EQ(committed("Polozky", "Firma = 5"), 0);
    firmy.Cancel();
}

// The AfterPost a nested save runs after the commit is the one it was
// stored with: a rule that stored a row with the table's own handlers
// taken off does not have them run later; a table gone before the commit
// has nothing run for it.
TEST_P(SaveUnit, NestedAfterPostKeepsTheHandlerOfItsSaveAndEndsWithItsTable)
{
    QStringList log;
    polozky.AfterPost = [&](TDataSet&) { log << "pravidlo tabulky"; };
    firmy.AfterPostInUnit = [&](TDataSet& ds) {
        const TDataSetNotifyEvent own = std::exchange(polozky.AfterPost, [&](TDataSet&) { log << "bez pravidel"; });
        polozky.Insert();
        polozky.FieldByName("Firma")->SetAsInteger(ds.FieldByName("Klic")->AsInteger());
        polozky.FieldByName("Radek")->SetAsInteger(1);
        polozky.Post();
        polozky.AfterPost = own;
        TTable copy(&db.database());
        copy.SetTableName("Polozky");
        copy.Open();
        copy.AfterPost = [&](TDataSet&) { log << "kopie"; };
        copy.Insert();
        copy.FieldByName("Firma")->SetAsInteger(ds.FieldByName("Klic")->AsInteger());
        copy.FieldByName("Radek")->SetAsInteger(2);
        copy.Post();
    };
    firmy.Insert();
    firmy.FieldByName("Klic")->SetAsInteger(4);
    firmy.Post();
    EXPECT_EQ(log, QStringList({"bez pravidel"}));
    EXPECT_EQ(committed("Polozky", "Firma = 4"), 2);
    // The table's own handler is attached again for the saves that follow.
    log.clear();
    polozky.Insert();
    polozky.FieldByName("Firma")->SetAsInteger(1);
    polozky.FieldByName("Radek")->SetAsInteger(3);
    polozky.Post();
    EXPECT_EQ(log, QStringList({"pravidlo tabulky"}));
}

}  // namespace

// A write the engine refuses (a key another record holds) reaches the error
// handler after the unit rolled back: nothing is held while it asks, the
// writes of the first attempt are gone, and on Retry the save runs again
// from its start with the corrected record; a decision the handler raises
// is asked as a rule's is.
TEST_P(SaveUnit, ErrorHandlerOfTheWriteRunsAfterTheRollbackAndRetriesTheWholeSave)
{
    int rulesRun = 0;
    firmy.AfterPostInUnit = [&](TDataSet& ds) {
        ++rulesRun;
        addPolozkaInUnit(ds.FieldByName("Klic")->AsInteger(), rulesRun);
    };
    firmy.BeforePost = [&](TDataSet&) { addPolozkaInUnit(99, rulesRun + 10); };
    int handled = 0;
    firmy.OnPostError = [&](TDataSet& ds, const std::exception& e, TDataAction& action) {
        ++handled;
        const auto* engine = dynamic_cast<const db::EngineError*>(&e);
        ASSERT_TRUE(engine && engine->isKeyViolation());
        EXPECT_EQ(TSaveUnit::Current(), nullptr);
        // The other station may write: no unit holds the data.
        other->exec("insert into Firmy (Klic, Nazev) values (?, 'Jiná')", {50 + handled});
        EXPECT_EQ(seenHere("Polozky"), 0) << "the first attempt's writes are gone";
        ds.FieldByName("Klic")->SetAsInteger(7);
        action = TDataAction::daRetry;
    };
    firmy.Append();
    firmy.FieldByName("Klic")->SetAsInteger(2);  // Beta holds it
    firmy.FieldByName("Nazev")->SetAsString("Delta");
    firmy.Post();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(firmy.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(committed("Firmy", "Klic = 7 and Nazev = 'Delta'"), 1);
    EXPECT_EQ(committed("Firmy", "Klic = 51"), 1);
    // The rules ran again on the retry, once each, and only their second
    // run's rows were stored.
    EXPECT_EQ(rulesRun, 1);
    EXPECT_EQ(committed("Polozky"), 2);

    // A decision raised by the handler: asked with nothing held, and the
    // save runs again with the answer.
    struct TAskingTable : TTable {
        using TTable::TTable;
        int asked = 0;
        bool AskDecision(const TRefusal& question, bool& yes) override
        {
            ++asked;
            EXPECT_EQ(question.Code(), "NextKey");
            EXPECT_EQ(TSaveUnit::Current(), nullptr);
            yes = true;
            return true;
        }
    } asking{&db.database()};
    asking.SetTableName("Firmy");
    asking.Open();
    asking.OnPostError = [](TDataSet& ds, const std::exception&, TDataAction&) {
        if (ds.Decision("NextKey").value_or(false))
            return;
        TRefusal::Confirm("NextKey", "Klíč je použitý. Vzít další?").Raise();
    };
    asking.BeforePost = [](TDataSet& ds) {
        if (ds.Decision("NextKey").value_or(false))
            ds.FieldByName("Klic")->SetAsInteger(8);
    };
    asking.Append();
    asking.FieldByName("Klic")->SetAsInteger(3);  // Gama holds it
    asking.FieldByName("Nazev")->SetAsString("Epsilon");
    asking.Post();
    EXPECT_EQ(asking.asked, 1);
    EXPECT_EQ(committed("Firmy", "Klic = 8 and Nazev = 'Epsilon'"), 1);
}

// A delete the engine refuses (another station holds the record) reaches
// OnDeleteError after the unit rolled back: nothing is held while it asks,
// the rules' writes of the first attempt are gone, and Retry runs the whole
// delete again; a decision the handler raises is asked as a rule's is.
TEST_P(SaveUnit, DeleteErrorHandlerRunsAfterTheRollbackAndRetriesTheWholeDelete)
{
    db::RecordLocks::ensureLockTable(db.database());
    db::RecordLocks mine(db.database(), {QString::fromUtf8("Já"), "ST1", 1});
    db::RecordLocks theirs(*other, {QString::fromUtf8("Novák"), "ST2", 2});
    firmy.SetRecordLocks(&mine);
    const QString stored = db.database().requireTable("Firmy");
    int rulesRun = 0;
    firmy.BeforeDelete = [&](TDataSet&) { addPolozkaInUnit(99, ++rulesRun); };
    firmy.AfterDeleteInUnit = [&](TDataSet& ds) { addPolozkaInUnit(ds.FieldByName("Klic")->AsInteger(), rulesRun); };
    int handled = 0;
    firmy.OnDeleteError = [&](TDataSet& ds, const std::exception& e, TDataAction& action) {
        ++handled;
        const auto* refused = dynamic_cast<const ERefused*>(&e);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->Refusal().Code(), kRefusalRecordLocked);
        EXPECT_EQ(TSaveUnit::Current(), nullptr);
        EXPECT_EQ(db.database().transactionDepth(), 0);
        EXPECT_EQ(seenHere("Polozky"), 0) << "the first attempt's writes are gone";
        EXPECT_EQ(ds.FieldByName("Klic")->AsInteger(), 2) << "the record stays current";
        // The other station may write, and lets the record go.
        other->exec("insert into Firmy (Klic, Nazev) values (?, 'Jiná')", {50 + handled});
        theirs.releaseAll();
        action = TDataAction::daRetry;
    };
    ASSERT_TRUE(firmy.Locate("Klic", 2));
    theirs.acquire(stored, firmy.CurrentRecordKey());
    firmy.Delete();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(committed("Firmy", "Klic = 2"), 0);
    EXPECT_EQ(committed("Firmy", "Klic = 51"), 1);
    // The rules ran twice; only the second run's rows are stored.
    EXPECT_EQ(rulesRun, 2);
    EXPECT_EQ(committed("Polozky"), 2);
    EXPECT_EQ(committed("Polozky", "Radek = 2"), 2);

    // A handler that gives up leaves the record stored and current.
    ASSERT_TRUE(firmy.Locate("Klic", 3));
    theirs.acquire(stored, firmy.CurrentRecordKey());
    firmy.OnDeleteError = [&](TDataSet&, const std::exception&, TDataAction& action) {
        ++handled;
        EXPECT_EQ(TSaveUnit::Current(), nullptr);
        action = TDataAction::daFail;
    };
    EXPECT_THROW(firmy.Delete(), ERefused);
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(firmy.FieldByName("Klic")->AsInteger(), 3);
    EXPECT_EQ(committed("Firmy", "Klic = 3"), 1);
    EXPECT_EQ(committed("Polozky"), 2);

    // A decision raised by the handler: asked with nothing held, and the
    // delete runs again with the answer.
    struct TAskingTable : TTable {
        using TTable::TTable;
        int asked = 0;
        bool AskDecision(const TRefusal& question, bool& yes) override
        {
            ++asked;
            EXPECT_EQ(question.Code(), "TakeOver");
            EXPECT_EQ(TSaveUnit::Current(), nullptr);
            yes = true;
            return true;
        }
    } asking{&db.database()};
    asking.SetTableName("Firmy");
    asking.SetRecordLocks(&mine);
    asking.Open();
    asking.OnDeleteError = [&](TDataSet& ds, const std::exception&, TDataAction& action) {
        if (!ds.Decision("TakeOver").value_or(false))
            TRefusal::Confirm("TakeOver", QString::fromUtf8("Záznam drží jiná stanice. Převzít?")).Raise();
        theirs.releaseAll();
        action = TDataAction::daRetry;
    };
    ASSERT_TRUE(asking.Locate("Klic", 3));
    asking.Delete();
    EXPECT_EQ(asking.asked, 1);
    EXPECT_EQ(committed("Firmy", "Klic = 3"), 0);
    asking.SetRecordLocks(nullptr);
    firmy.SetRecordLocks(nullptr);
}
