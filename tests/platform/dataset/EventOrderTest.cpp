/*
 * The order of dataset events is pinned down by a table whose handlers write their names into a
 * log. A test runs one operation and compares the log, then checks the state of the table and what
 * is stored in the database. Setting abortIn makes the event of that name raise EAbort, which
 * shows how far an operation had come at that point. The later tests cover errors of the write
 * itself and what a TDataSource hears.
 */
#include "TestDb.h"

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TTable.h"

#include "platform/db/EngineError.h"

#include <gtest/gtest.h>

using namespace pelorn::dataset;
using pelorn::dataset::test::Engine;
using pelorn::dataset::test::engineName;
using pelorn::dataset::test::EngineTest;
using pelorn::dataset::test::TestDb;

namespace {

// A table of Firmy with every dataset event writing its name into a log,
// and an optional abort in one named event.
class EventOrder : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A return inside the base set-up does not leave this function, so it has to ask before it
        // touches the database.
        if (stopped())
            return;
        db.addFirma(1, "Alfa");
        db.addFirma(2, "Beta");
        t.SetTableName("Firmy");
        // The handlers are in place before Open; the events of that opening are wiped by
        // log.clear() at the end. Each test thus starts with an empty log, in browse state, on the
        // record with Klic 1.
        hook("BeforeOpen", t.BeforeOpen);
        hook("AfterOpen", t.AfterOpen);
        hook("BeforeClose", t.BeforeClose);
        hook("AfterClose", t.AfterClose);
        hook("BeforeInsert", t.BeforeInsert);
        hook("OnNewRecord", t.OnNewRecord);
        hook("AfterInsert", t.AfterInsert);
        hook("BeforeEdit", t.BeforeEdit);
        hook("AfterEdit", t.AfterEdit);
        hook("BeforePost", t.BeforePost);
        hook("AfterPost", t.AfterPost);
        hook("BeforeCancel", t.BeforeCancel);
        hook("AfterCancel", t.AfterCancel);
        hook("BeforeDelete", t.BeforeDelete);
        hook("AfterDelete", t.AfterDelete);
        hook("BeforeScroll", t.BeforeScroll);
        hook("AfterScroll", t.AfterScroll);
        t.Open();
        log.clear();
    }
    // The event is taken by reference, so the assignment installs the handler in the table itself.
    // The name is logged before the abort, which makes the aborting event the last one in the log.
    // abortIn is read at each call, so a test can set or clear it at any time.
    void hook(const QString& name, TDataSetNotifyEvent& event)
    {
        event = [this, name](TDataSet&) {
            log << name;
            if (name == abortIn)
                Abort();
        };
    }
    // The rows are counted in the database, not through t, so an unposted insert does not show.
    int count() { return static_cast<int>(db.database().rowCount("Firmy")); }

    // The order of these members matters: t is built with the address of the database and is
    // destroyed first, while the database, log and abortIn used by its handlers still exist.
    TestDb db{GetParam()};
    QStringList log;
    QString abortIn;
    TTable t{&db.database()};
};

}  // namespace

TEST_P(EventOrder, OpenAndClose)
{
    t.Close();
    EXPECT_EQ(log, QStringList({"BeforeClose", "AfterClose"}));
    log.clear();
    t.Open();
    // Opening ends with AfterScroll but has no BeforeScroll, as there was no record to leave.
    EXPECT_EQ(log, QStringList({"BeforeOpen", "AfterOpen", "AfterScroll"}));
}

TEST_P(EventOrder, InsertAndPost)
{
    t.Insert();
    t.FieldByName("Klic")->SetAsInteger(3);
    t.Post();
    // The scroll belongs to Insert, which leaves the current record; OnNewRecord falls between the
    // two scroll events. Post adds no scroll, and the table stays on the new record.
    EXPECT_EQ(log, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                "BeforePost", "AfterPost"}));
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 3);
}

TEST_P(EventOrder, EditAndPost)
{
    t.Edit();
    t.FieldByName("Nazev")->SetAsString("Gama");
    t.Post();
    EXPECT_EQ(log, QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    EXPECT_EQ(db.database().scalar("select Nazev from Firmy where Klic = 1").toString(), "Gama");
}

TEST_P(EventOrder, CancelOfEditAndOfInsert)
{
    t.Edit();
    t.FieldByName("Nazev")->SetAsString("Gama");
    t.Cancel();
    // An edit stays on its record, so cancelling it scrolls nowhere.
    EXPECT_EQ(log, QStringList({"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
    EXPECT_EQ(t.FieldByName("Nazev")->AsString(), "Alfa");
    log.clear();
    t.Insert();
    t.Cancel();
    // Cancelling an insert leaves the new record and returns to the one with Klic 1, hence the
    // second pair of scroll events, interleaved with the cancel events.
    EXPECT_EQ(log, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                "BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 1);
}

TEST_P(EventOrder, Delete)
{
    t.Delete();
    // BeforeScroll comes while the row still exists; the abort test below relies on this.
    // Afterwards the next record, Klic 2, is current.
    EXPECT_EQ(log, QStringList({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 2);
}

TEST_P(EventOrder, ScrollingRunsScrollEventsOnlyWhenItCanMove)
{
    t.Next();
    // With two records the first Next reaches the last one. The second finds no further record but
    // still runs both events and sets Eof.
    t.Next();
    EXPECT_EQ(log, QStringList({"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll"}));
    EXPECT_TRUE(t.Eof());
    log.clear();
    t.Next();
    // At Eof a further Next runs BeforeScroll only; AfterScroll is left out because the record did
    // not change.
    EXPECT_EQ(log, QStringList({"BeforeScroll"}));
}

TEST_P(EventOrder, PendingEditIsPostedBeforeAScroll)
{
    t.Edit();
    t.FieldByName("Nazev")->SetAsString("Gama");
    // Clearing here drops the edit events, so the log shows that Next itself posts before it
    // scrolls.
    log.clear();
    t.Next();
    EXPECT_EQ(log, QStringList({"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));
    EXPECT_EQ(db.database().scalar("select Nazev from Firmy where Klic = 1").toString(), "Gama");
}

// An abort in each event stops the operation exactly there.
TEST_P(EventOrder, AbortInEachEventStopsThere)
{
    // Each case gives the operation and what must hold after its abort. Aborts before the write
    // leave 'Alfa' in the database, and those in BeforePost and BeforeCancel also keep the edit
    // open. AfterPost is too late to stop anything: 'Gama' is stored and the table is back in
    // browse state.
    struct Case {
        const char* event;
        std::function<void(TTable&)> run;
        TDataSetState stateAfter;
        int rowsAfter;
        const char* nazevInStore;
    } cases[] = {
        {"BeforeInsert", [](TTable& t) { t.Insert(); }, TDataSetState::dsBrowse, 2, "Alfa"},
        {"OnNewRecord", [](TTable& t) { t.Insert(); }, TDataSetState::dsBrowse, 2, "Alfa"},
        {"BeforeEdit", [](TTable& t) { t.Edit(); }, TDataSetState::dsBrowse, 2, "Alfa"},
        {"BeforePost",
         [](TTable& t) {
             t.Edit();
             t.FieldByName("Nazev")->SetAsString("Gama");
             t.Post();
         },
         TDataSetState::dsEdit, 2, "Alfa"},
        {"BeforeCancel",
         [](TTable& t) {
             t.Edit();
             t.FieldByName("Nazev")->SetAsString("Gama");
             t.Cancel();
         },
         TDataSetState::dsEdit, 2, "Alfa"},
        {"BeforeDelete", [](TTable& t) { t.Delete(); }, TDataSetState::dsBrowse, 2, "Alfa"},
        {"BeforeScroll", [](TTable& t) { t.Delete(); }, TDataSetState::dsBrowse, 2, "Alfa"},
        {"AfterPost",
         [](TTable& t) {
             t.Edit();
             t.FieldByName("Nazev")->SetAsString("Gama");
             t.Post();
         },
         TDataSetState::dsBrowse, 2, "Gama"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // The abort is switched off first, because the clean-up runs events too. Cancel ends an
        // edit left open by the case before; the name is then reset directly in the database, and
        // Refresh makes the table read it.
        abortIn.clear();
        t.Cancel();
        db.database().exec("update Firmy set Nazev = 'Alfa' where Klic = 1");
        t.Refresh();
        t.First();
        // Set only after the clean-up, so the abort can strike only in the operation under test.
        abortIn = c.event;
        log.clear();
        EXPECT_THROW(c.run(t), EAbort);
        EXPECT_EQ(log.last(), c.event);
        EXPECT_EQ(t.State(), c.stateAfter);
        EXPECT_EQ(count(), c.rowsAfter);
        EXPECT_EQ(db.database().scalar("select Nazev from Firmy where Klic = 1").toString(), c.nazevInStore);
    }
    // The last clean-up must run without an abort as well.
    abortIn.clear();
    t.Cancel();
}

TEST_P(EventOrder, AbortInBeforePostKeepsTheTypedValues)
{
    abortIn = "BeforePost";
    t.Edit();
    t.FieldByName("Nazev")->SetAsString("Gama");
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(t.State(), TDataSetState::dsEdit);
    EXPECT_EQ(t.FieldByName("Nazev")->AsString(), "Gama");
    abortIn.clear();
    // The same edit is posted again without retyping, which works only because the abort kept the
    // value.
    t.Post();
    EXPECT_EQ(db.database().scalar("select Nazev from Firmy where Klic = 1").toString(), "Gama");
}

TEST_P(EventOrder, PostErrorHandlerDecides)
{
    int calls = 0;
    t.OnPostError = [&](TDataSet& d, const std::exception& e, TDataAction& action) {
        ++calls;
        const auto* engine = dynamic_cast<const pelorn::db::EngineError*>(&e);
        ASSERT_NE(engine, nullptr);
        // Klic 1 already exists, so the first write breaks the key. The handler changes the value
        // to 10 and asks for a retry, which succeeds; it is therefore called once.
        EXPECT_TRUE(engine->isKeyViolation());
        if (calls == 1) {
            d.FieldByName("Klic")->SetAsInteger(10);
            action = TDataAction::daRetry;
        }
    };
    t.Insert();
    t.FieldByName("Klic")->SetAsInteger(1);
    t.Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 10);

    t.Insert();
    t.FieldByName("Klic")->SetAsInteger(2);
    // On this second error the handler leaves the action alone, so the engine's own error reaches
    // the caller and the insert stays open.
    EXPECT_THROW(t.Post(), pelorn::db::EngineError);
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    t.OnPostError = [](TDataSet&, const std::exception&, TDataAction& action) { action = TDataAction::daAbort; };
    // The same open record is posted again; daAbort replaces the engine's error with EAbort.
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    t.Cancel();
}

// Held, the error handler is passed over: the engine's error reaches the
// caller, which learns that the record's own write failed; a failure of a
// rule's write is not the record's own.
TEST_P(EventOrder, HeldWriteErrorsReachTheCallerAsRaised)
{
    int calls = 0;
    t.OnPostError = [&](TDataSet&, const std::exception&, TDataAction& action) {
        ++calls;
        action = TDataAction::daAbort;
    };
    {
        // The hold lasts as long as this object, so the closing brace gives the handler back.
        pelorn::dataset::THeldEvents held(t, pelorn::dataset::heWriteError);
        t.Insert();
        t.FieldByName("Klic")->SetAsInteger(1);
        EXPECT_THROW(t.Post(), pelorn::db::EngineError);
        EXPECT_TRUE(t.OwnWriteFailed());
        t.Cancel();
    }
    EXPECT_EQ(calls, 0);

    abortIn = "BeforePost";
    t.Edit();
    EXPECT_THROW(t.Post(), EAbort);
    // The abort came before the write was tried, and the failure noted in the block above must not
    // linger.
    EXPECT_FALSE(t.OwnWriteFailed());
    abortIn.clear();
    t.Cancel();

    t.Insert();
    t.FieldByName("Klic")->SetAsInteger(1);
    EXPECT_THROW(t.Post(), EAbort);  // the handler answers again
    EXPECT_EQ(calls, 1);
    t.Cancel();
}

TEST_P(EventOrder, DataSourceHearsStateDataAndScroll)
{
    TDataSource source(&t);
    QStringList heard;
    source.OnStateChange = [&](TDataSource& s) { heard << QStringLiteral("state:%1").arg(int(s.State())); };
    // A null field means that the record as a whole changed, not a single value.
    source.OnDataChange = [&](TDataSource&, TField* f) { heard << (f ? "field:" + f->FieldName() : QString("data")); };
    t.Edit();
    t.FieldByName("Nazev")->SetAsString("Gama");
    t.Post();
    t.Next();
    // The numbers are those of the state enumeration: 2 while editing, 1 when browsing.
    EXPECT_EQ(heard, QStringList({"state:2", "data", "field:Nazev", "state:1", "data", "data"}));

    heard.clear();
    // Disabling is counted: two calls need two EnableControls. The two moves made meanwhile are
    // heard as one "data" after the second.
    t.DisableControls();
    t.DisableControls();
    t.First();
    t.Next();
    t.EnableControls();
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_TRUE(t.ControlsDisabled());
    t.EnableControls();
    EXPECT_EQ(heard, QStringList({"data"}));
    EXPECT_FALSE(t.ControlsDisabled());
}

// TEST_P tests run only for a suite that is instantiated with parameters; the fixture passes its
// parameter on to TestDb.
PELORN_BOTH_ENGINES(EventOrder);
