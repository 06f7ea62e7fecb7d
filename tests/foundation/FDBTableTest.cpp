/*
 * Checks the application's table class on a test database: the events around edit, post and
 * delete, append mode, batch mode, marked rows and held handlers. Most tests arrange handlers on
 * the fixture's table, drive it as a user would, and then compare an event log, the message boxes
 * or the stored rows. Message boxes go through one global handler, which a test replaces for its
 * own duration; without that a confirmed post or delete would have nobody scripted to answer.
 * Where another station matters, a second connection to the same database plays it.
 */
#include "foundation/FDBTable.h"

#include "foundation/DataTestSupport.h"
#include "foundation/FErrors.h"
#include "foundation/FSqlTexts.h"
#include "foundation/SystemTestSupport.h"

#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

using namespace pelorn;
using dataset::EAbort;
using dataset::TDataSet;
using dataset::TDataSetState;
using test::TRecordingMsgBoxes;

namespace {

// Answers every box and writes it into the same log as the handlers, so
// that a test sees where the box came in the order of events.
class TLoggingBoxes : public TMsgBoxHandler {
public:
    // The box handler is global, so the constructor keeps the previous one and the destructor puts
    // it back. Instances must therefore end in reverse order of creation, and the log must outlive
    // them.
    TLoggingBoxes(QStringList& log, int answer) : m_log(log), m_answer(answer) { m_previous = SetMsgBoxHandler(this); }
    ~TLoggingBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString& caption, const QString& text, int flags) override
    {
        // The prefix tells a box from a handler entry when both stand in the same log.
        m_log << QStringLiteral("Box:") + text;
        Captions << caption;
        Flags << flags;
        return m_answer;
    }
    void BringToFront() override {}
    QStringList Captions;
    QList<int> Flags;

private:
    QStringList& m_log;
    int m_answer;
    TMsgBoxHandler* m_previous;
};

// The full text is compared, line breaks included, so a change of wording in the table class has
// to be made here too.
const QString kPostQuestion =
    QStringLiteral("Chcete uložit rozpracovaný záznam?\n\nAno - uložit záznam\nNe - pokračovat v editaci");

// Gives each test a fresh database and an unopened table over FAKTURY. Tests open it themselves,
// because several set filters, an index or handlers first.
class FTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureCoreApp();
        t.SetName(QStringLiteral("taFaktury"));
        t.SetTableName(QStringLiteral("FAKTURY.DB"));
        // The label serves as the caption of the table's message boxes, which several tests
        // compare.
        t.SetDisplayLabel(QStringLiteral("Faktury"));
    }
    void AddRows(int n)
    {
        // One unit of work covers all rows, so they are committed together. The names are padded
        // to two digits: key 1 gets "N01", key 10 gets "N10".
        auto tx = db.Database().begin();
        for (int i = 1; i <= n; ++i)
            db.AddFaktura(i, QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0')));
        tx.commit();
    }
    // A stored value read back through a separate table object.
    QVariant Stored(int klic, const QString& field)
    {
        // A separate table leaves the cursor, state and handlers of the tested one alone, and it
        // shows what was stored, not what is still being edited.
        dataset::TTable r(&db.Database());
        r.SetTableName(QStringLiteral("FAKTURY"));
        r.Open();
        // A missing row gives a marker text instead of a null, so that it cannot be mistaken for a
        // stored null.
        if (!r.Locate(QStringLiteral("Klic"), klic))
            return QStringLiteral("<missing>");
        return r.FieldByName(field)->Value();
    }
    QList<int> Keys(TDataSet& ds)
    {
        QList<int> keys;
        // The walk moves the table's cursor and leaves it at the end; a test that goes on editing
        // has to count with that.
        for (ds.First(); !ds.Eof(); ds.Next())
            keys << ds.FieldByName(QStringLiteral("Klic"))->AsInteger();
        return keys;
    }
    QList<int> MarkedKeys()
    {
        QList<int> keys;
        // Walks through the marked rows and moves the cursor like Keys. With no row marked the
        // walk covers the rows the table shows, so an empty selection does not give an empty list
        // here.
        for (t.FirstMarked(); !t.EofMarked(); t.NextMarked())
            keys << t.FieldByName(QStringLiteral("Klic"))->AsInteger();
        return keys;
    }

    test::TDataTestDb db;
    // Declared after the database whose address it takes: members are destroyed in reverse order,
    // so the table goes first while its connection still exists.
    TFTable t{&db.Database()};
};

}  // namespace

// ---------------------------------------------------------------- system events

TEST_F(FTable, NewRecordAndPostRunSystemEventsAfterModuleHandlers)
{
    QStringList log;
    TLoggingBoxes boxes(log, IDYES);
    t.OnNewRecord = [&](TDataSet&) { log << QStringLiteral("OnNewRecord"); };
    t.OnSysNewRecord = [&](TDataSet& ds) {
        log << QStringLiteral("OnSysNewRecord");
        ds.FieldByName(QStringLiteral("UID"))->SetAsInteger(7);
    };
    t.BeforePost = [&](TDataSet& ds) {
        log << QStringLiteral("BeforePost");
        // The module's handler still sees the empty field as null; the neutral value is filled in
        // between this handler and OnSysBeforePost.
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("Pocet"))->IsNull());
    };
    t.OnSysBeforePost = [&](TDataSet& ds) {
        log << QStringLiteral("OnSysBeforePost");
        // The null fields are filled before the stamps.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Pocet"))->Value(), QVariant(0));
        ds.FieldByName(QStringLiteral("Uzivatel"))->SetAsInteger(3);
        ds.FieldByName(QStringLiteral("Zmeneno"))->SetAsDateTime(QDateTime(QDate(2008, 3, 15), QTime(14, 5, 9)));
    };
    t.AfterPost = [&](TDataSet&) { log << QStringLiteral("AfterPost"); };
    t.Open();
    t.Insert();
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(1);
    t.Post();

    // The user is asked before any post handler runs, and the system handler follows the module's
    // one on both the insert and the post.
    EXPECT_EQ(log, QStringList({"OnNewRecord", "OnSysNewRecord", "Box:" + kPostQuestion, "BeforePost",
                                "OnSysBeforePost", "AfterPost"}));
    EXPECT_EQ(boxes.Captions, QStringList{QStringLiteral("Faktury")});
    // The flags also carry bits other than the button set, so they are masked before the
    // comparison.
    EXPECT_EQ(boxes.Flags.value(0) & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(Stored(1, QStringLiteral("UID")).toInt(), 7);
    EXPECT_EQ(Stored(1, QStringLiteral("Uzivatel")).toInt(), 3);
    EXPECT_EQ(Stored(1, QStringLiteral("Zmeneno")).toDateTime(), QDateTime(QDate(2008, 3, 15), QTime(14, 5, 9)));
}

TEST_F(FTable, EditAndDeleteRunSystemEventsAroundModuleHandlers)
{
    AddRows(2);
    QStringList log;
    TLoggingBoxes boxes(log, IDYES);
    // Only the post question is switched off; the delete question stays on and is expected in the
    // log below.
    t.SetConfirmUsrPost(false);
    t.BeforeEdit = [&](TDataSet&) { log << QStringLiteral("BeforeEdit"); };
    t.OnSysBeforeEdit = [&](TDataSet&) { log << QStringLiteral("OnSysBeforeEdit"); };
    t.AfterEdit = [&](TDataSet&) { log << QStringLiteral("AfterEdit"); };
    t.OnSysBeforeDelete = [&](TDataSet&) { log << QStringLiteral("OnSysBeforeDelete"); };
    t.BeforeDelete = [&](TDataSet&) { log << QStringLiteral("BeforeDelete"); };
    t.AfterDelete = [&](TDataSet&) { log << QStringLiteral("AfterDelete"); };
    t.Open();
    t.Edit();
    t.Cancel();
    t.Delete();
    // Editing runs the module's handler first, but deleting runs the system handler first, ahead
    // of the question and of BeforeDelete.
    EXPECT_EQ(log, QStringList({"BeforeEdit", "OnSysBeforeEdit", "AfterEdit", "OnSysBeforeDelete", "Box:Smazat záznam?",
                                "BeforeDelete", "AfterDelete"}));
    EXPECT_EQ(Keys(t), QList<int>{2});
}

TEST_F(FTable, RefusalsEndInSilentAbortWhereThePlatformWould)
{
    AddRows(1);
    // One row per way of refusing: how to set it up, the action that must abort, and the state and
    // row count expected afterwards.
    struct Case {
        const char* name;
        std::function<void(TFTable&)> arrange;
        std::function<void(TFTable&)> act;
        TDataSetState stateAfter;
        int rowsAfter;
    };
    const auto abort = [](TDataSet&) { dataset::Abort(); };
    const std::vector<Case> cases = {
        {"OnSysBeforeEdit", [&](TFTable& f) { f.OnSysBeforeEdit = abort; }, [](TFTable& f) { f.Edit(); },
         TDataSetState::dsBrowse, 1},
        {"OnSysNewRecord", [&](TFTable& f) { f.OnSysNewRecord = abort; }, [](TFTable& f) { f.Insert(); },
         TDataSetState::dsBrowse, 1},
        {"OnSysBeforePost", [&](TFTable& f) { f.OnSysBeforePost = abort; },
         [](TFTable& f) {
             // The post is refused but the insert is not undone: the table stays in dsInsert with
             // the user's values, so this row expects that state, not dsBrowse.
             f.Insert();
             f.FieldByName(QStringLiteral("Klic"))->SetAsInteger(9);
             f.Post();
         },
         TDataSetState::dsInsert, 1},
        {"OnSysBeforeDelete", [&](TFTable& f) { f.OnSysBeforeDelete = abort; }, [](TFTable& f) { f.Delete(); },
         TDataSetState::dsBrowse, 1},
        {"emNoInsert", [](TFTable& f) { f.SetExMode(emNoInsert); }, [](TFTable& f) { f.Append(); },
         TDataSetState::dsBrowse, 1},
        {"emNoDelete", [](TFTable& f) { f.SetExMode(emNoDelete); }, [](TFTable& f) { f.Delete(); },
         TDataSetState::dsBrowse, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingMsgBoxes boxes(IDYES);
        t.SetConfirmUsrPost(false);
        // Both questions are off, so any recorded box would come from the refusal itself, and none
        // may.
        t.SetConfirmUsrDelete(false);
        c.arrange(t);
        t.Open();
        EXPECT_THROW(c.act(t), EAbort);
        EXPECT_EQ(t.State(), c.stateAfter);
        EXPECT_TRUE(boxes.Boxes.empty());
        // Leaves the insert state that the refused post keeps, so that nothing unsaved is pending
        // when the table closes.
        t.Cancel();
        EXPECT_EQ(db.Database().rowCount(QStringLiteral("FAKTURY")), c.rowsAfter);
        t.Close();
        // The cases share one table, so the handlers and the mode are reset; a leftover abort
        // would refuse the next case for the wrong reason.
        t.OnSysBeforeEdit = t.OnSysNewRecord = t.OnSysBeforePost = t.OnSysBeforeDelete = nullptr;
        t.SetExMode(0);
    }
}

TEST_F(FTable, NoToPostQuestionKeepsTheRecordInEditWithTheUsersValues)
{
    AddRows(1);
    TRecordingMsgBoxes boxes(IDNO);
    int beforePost = 0;
    t.BeforePost = [&](TDataSet&) { ++beforePost; };
    t.Open();
    t.Edit();
    t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Nový název"));
    // Answering No leaves Post by the silent abort, so code after the call does not run as if the
    // record were saved.
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(t.State(), TDataSetState::dsEdit);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Nový název"));
    // The question comes first, so a refused save never reaches the module's handler and its side
    // effects.
    EXPECT_EQ(beforePost, 0);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, kPostQuestion);
    EXPECT_EQ(Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("N01"));
}

// The confirmation comes before the unit of work; a rule's decision comes
// after its unit rolled back, in a Yes/No box captioned with the table's
// label, and the save runs again once: the record and the rule's write of
// the second attempt are stored, nothing of the first.
TEST_F(FTable, ConfirmationBeforeTheUnitDecisionAfterItAndTheSaveRetried)
{
    QStringList log;
    bool askedInUnit = false;
    // Extends the logging box by noting whether a unit of work or a transaction was open while a
    // box was shown. A box inside one would keep the transaction waiting for the user.
    class TBoxes : public TLoggingBoxes {
    public:
        TBoxes(QStringList& log, bool& inUnit, db::Database& database)
            : TLoggingBoxes(log, IDYES), m_inUnit(inUnit), m_database(database)
        {
        }
        int Show(const QString& caption, const QString& text, int flags) override
        {
            // The flag is only ever raised, so one box shown at the wrong moment stays visible
            // after later correct ones.
            m_inUnit = m_inUnit || dataset::TSaveUnit::Current() || m_database.transactionDepth() > 0;
            return TLoggingBoxes::Show(caption, text, flags);
        }

    private:
        bool& m_inUnit;
        db::Database& m_database;
    } boxes(log, askedInUnit, db.Database());
    int attempt = 0;
    t.BeforePost = [&](TDataSet& ds) {
        ++attempt;
        log << QStringLiteral("BeforePost %1").arg(attempt);
        // Writes the attempt number as a trace. The first attempt's row with Radek 1 has to vanish
        // with its rollback; the second leaves Radek 2.
        db.Database().exec(QStringLiteral("insert into POLOZKY (Faktura, Radek, Text) values (1, ?, 'x')"), {attempt});
        // On the first run no decision exists and the refusal is raised. After the Yes the
        // repeated save finds the decision under the same key and passes, so the key must match in
        // both places.
        if (!ds.Decision(QStringLiteral("PrazdnyNazev")))
            dataset::TRefusal::Confirm(QStringLiteral("PrazdnyNazev"), QStringLiteral("Faktura nemá název. Uložit?"))
                .Raise();
    };
    t.Open();
    t.Insert();
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(1);
    t.Post();
    // The post question appears once: the repeated save does not ask the user again.
    EXPECT_EQ(log, QStringList({"Box:" + kPostQuestion, "BeforePost 1",
                                QStringLiteral("Box:Faktura nemá název. Uložit?"), "BeforePost 2"}));
    EXPECT_FALSE(askedInUnit);
    EXPECT_EQ(boxes.Captions, QStringList({QStringLiteral("Faktury"), QStringLiteral("Faktury")}));
    EXPECT_EQ(boxes.Flags.value(1) & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(db.Database().rowCount(QStringLiteral("FAKTURY")), 1);
    EXPECT_EQ(db.Database().rowCount(QStringLiteral("POLOZKY")), 1);
    // The value 2 proves which attempt was stored; the row count alone would be the same had the
    // first one survived instead.
    EXPECT_EQ(db.Database().scalar(QStringLiteral("select Radek from POLOZKY")).toInt(), 2);
}

// The rights go before any question and stay when the handlers are
// held for batch work.
TEST_F(FTable, RightsComeFirstAndStayWhenHandlersAreHeld)
{
    AddRows(1);
    QList<TTableChange> checked;
    // Edit is let through and only Post and Delete are refused, so the test reaches each check in
    // turn.
    t.OnSysCheckRights = [&](TFTable&, TTableChange change) {
        checked << change;
        if (change == TTableChange::Post || change == TTableChange::Delete)
            dataset::TRefusal(QStringLiteral("Prava"), QStringLiteral("Nemáte právo.")).Raise();
    };
    TRecordingMsgBoxes boxes(IDYES);
    t.Open();
    {
        const dataset::THeldEvents held(t, dataset::heAll);
        t.Edit();
        t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Jiný"));
        // A refusal by rights arrives as ERefused, which carries a message, unlike the silent
        // abort after a No.
        EXPECT_THROW(t.Post(), dataset::ERefused);
        // The refused post leaves the record in edit, so the edit is dropped before the delete is
        // tried.
        t.Cancel();
        EXPECT_THROW(t.Delete(), dataset::ERefused);
    }
    // Both confirmations are still on here, so an empty list shows that the rights were checked
    // before the questions.
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(checked, QList<TTableChange>({TTableChange::Edit, TTableChange::Post, TTableChange::Delete}));
    EXPECT_EQ(Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("N01"));
    EXPECT_EQ(db.Database().rowCount(QStringLiteral("FAKTURY")), 1);
}

TEST_F(FTable, NoToDeleteQuestionKeepsTheRecord)
{
    AddRows(1);
    TRecordingMsgBoxes boxes(IDNO);
    t.Open();
    EXPECT_THROW(t.Delete(), EAbort);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Faktury"));
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Smazat záznam?"));
    EXPECT_EQ(db.Database().rowCount(QStringLiteral("FAKTURY")), 1);
}

TEST_F(FTable, ARecordAHandlerCancelledIsNotWritten)
{
    t.SetConfirmUsrPost(false);
    int sysBeforePost = 0;
    // The handler ends the insert from within Post. The post must notice that no record is being
    // edited any more and return quietly, without stamping or writing.
    t.BeforePost = [](TDataSet& ds) { ds.Cancel(); };
    t.OnSysBeforePost = [&](TDataSet&) { ++sysBeforePost; };
    t.Open();
    t.Insert();
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(1);
    t.Post();
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(sysBeforePost, 0);
    EXPECT_EQ(db.Database().rowCount(QStringLiteral("FAKTURY")), 0);
}

TEST_F(FTable, NullFieldsAreFilledWithNeutralValuesExceptDates)
{
    t.SetConfirmUsrPost(false);
    t.Open();
    t.Insert();
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(1);
    t.Post();
    // Numbers become 0, logical fields false and texts empty, whereas the dates below stay null.
    EXPECT_EQ(Stored(1, QStringLiteral("Pocet")), QVariant(0));
    EXPECT_EQ(Stored(1, QStringLiteral("Castka")).toDouble(), 0.0);
    EXPECT_EQ(Stored(1, QStringLiteral("Aktivni")), QVariant(false));
    EXPECT_EQ(Stored(1, QStringLiteral("Nazev")).toString(), QString());
    EXPECT_TRUE(Stored(1, QStringLiteral("Datum")).isNull());
    EXPECT_TRUE(Stored(1, QStringLiteral("Zmeneno")).isNull());

    // With the filling switched off the same kind of insert stores its nulls.
    t.SetInitNullValues(false);
    t.Insert();
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(2);
    t.Post();
    EXPECT_TRUE(Stored(2, QStringLiteral("Pocet")).isNull());
    EXPECT_TRUE(Stored(2, QStringLiteral("Aktivni")).isNull());
}

TEST_F(FTable, EditBookmarkTellsAnEditedRecordFromANewOne)
{
    AddRows(3);
    t.SetConfirmUsrPost(false);
    QList<dataset::TBookmark> seenAfterPost;
    // Reads the edit bookmark inside AfterPost, where a handler needs to tell a changed record
    // from an added one.
    t.AfterPost = [&](TDataSet&) { seenAfterPost << t.EditBookmark(); };
    t.Open();
    t.Next();
    const dataset::TBookmark second = t.GetBookmark();
    t.Edit();
    EXPECT_EQ(t.EditBookmark(), second);
    t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("X"));
    t.Post();
    t.Next();
    // Once the table has moved on in browse state the bookmark of the finished edit is gone.
    EXPECT_TRUE(t.EditBookmark().isEmpty());
    t.Insert();
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(4);
    t.Post();
    ASSERT_EQ(seenAfterPost.size(), 2);
    EXPECT_EQ(seenAfterPost[0], second);
    // An empty bookmark marks the new record, although that record has already been written at
    // this point.
    EXPECT_TRUE(seenAfterPost[1].isEmpty());
}

TEST_F(FTable, TableNameIsKeptInUpperCase)
{
    t.SetTableName(QStringLiteral("faktury.db"));
    EXPECT_EQ(t.TableName(), QStringLiteral("FAKTURY.DB"));
    // The rows come from the fixture's own insert, so the count below shows that the lower-case
    // name still reaches the same table.
    AddRows(1);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 1);
}

// ---------------------------------------------------------------- append mode

TEST_F(FTable, AppendModeContinuesInANewRecordUntilCancelled)
{
    t.SetConfirmUsrPost(false);
    t.Open();
    t.SetAppendMode(true);
    // Switching the mode on starts the first new record at once.
    ASSERT_EQ(t.State(), TDataSetState::dsInsert);
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(1);
    // The post stores the record, opens the next empty one and then aborts, so the exception does
    // not mean a failed save here. The keys 1 and 2 found at the end prove both writes.
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    EXPECT_TRUE(t.FieldByName(QStringLiteral("Klic"))->IsNull());
    EXPECT_TRUE(t.AppendMode());
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(2);
    EXPECT_THROW(t.Post(), EAbort);
    // Cancel is what leaves the mode: it drops the third, empty record and switches appending off.
    t.Cancel();
    EXPECT_FALSE(t.AppendMode());
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Keys(t), QList<int>({1, 2}));
}

TEST_F(FTable, AppendModeSwitchedOffPostsAModifiedRecord)
{
    t.SetConfirmUsrPost(false);
    t.Open();
    t.SetAppendMode(true);
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(5);
    // Unlike a post within the mode, switching it off stores the changed record without an abort
    // and without opening another.
    t.SetAppendMode(false);
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Keys(t), QList<int>{5});
    // An unmodified new record is dropped.
    t.SetAppendMode(true);
    t.SetAppendMode(false);
    EXPECT_EQ(Keys(t), QList<int>{5});
}

TEST_F(FTable, AssigningAppendModeTwiceIsAProgrammingError)
{
    t.Open();
    try {
        // The mode is already off after opening, so even this first assignment repeats the current
        // value and must raise the assertion.
        t.SetAppendMode(false);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nasobne volani AppendMode:=... (just for your info:)"));
    }
}

TEST_F(FTable, AppendModeStaysOffWhenInsertIsForbidden)
{
    t.SetExMode(emNoInsert);
    t.Open();
    t.SetAppendMode(true);
    // The forbidden insert raises nothing here; the mode just does not come on, so callers have to
    // read it back.
    EXPECT_FALSE(t.AppendMode());
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
}

// ---------------------------------------------------------------- batch mode

TEST_F(FTable, BatchSuspendsOrdinaryHandlersButStillStamps)
{
    AddRows(3);
    TRecordingMsgBoxes boxes(IDYES);
    int beforePost = 0, validate = 0, afterScroll = 0, stamps = 0;
    t.BeforePost = [&](TDataSet&) { ++beforePost; };
    t.AfterScroll = [&](TDataSet&) { ++afterScroll; };
    // The filter would hide row 1. The batch has to lift it, otherwise only two of the three rows
    // would be stamped.
    t.SetFilter(QStringLiteral("Klic >= 2"));
    t.SetFiltered(true);
    t.OnSysBeforePost = [&](TDataSet& ds) {
        ++stamps;
        ds.FieldByName(QStringLiteral("Uzivatel"))->SetAsInteger(42);
    };
    t.Open();
    t.FieldByName(QStringLiteral("Nazev"))->OnValidate = [&](dataset::TField&) { ++validate; };

    ASSERT_TRUE(t.OpenForBatch(false));
    // Opening and preparing the batch may scroll, so counting starts only when the batch is
    // running.
    afterScroll = 0;
    EXPECT_TRUE(t.InBatch());
    EXPECT_FALSE(t.Filtered());
    EXPECT_FALSE(t.ConfirmUsrPost());
    // Walks the unfiltered table and posts each row; the confirmation is off, so no box interrupts
    // the loop.
    for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Hromadně"));
        t.Post();
    }
    t.CloseForBatch();

    EXPECT_EQ(beforePost, 0);
    EXPECT_EQ(validate, 0);
    EXPECT_EQ(afterScroll, 0);
    EXPECT_TRUE(boxes.Boxes.empty());
    // The system handler runs on every post of the batch, one stamp for each of the three rows,
    // while the module's handlers stay silent.
    EXPECT_EQ(stamps, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(Stored(k, QStringLiteral("Uzivatel")).toInt(), 42);
        EXPECT_EQ(Stored(k, QStringLiteral("Nazev")).toString(), QStringLiteral("Hromadně"));
    }
    // Filtered and open exactly as before, the handlers work again.
    EXPECT_FALSE(t.InBatch());
    EXPECT_TRUE(t.Active());
    EXPECT_TRUE(t.Filtered());
    EXPECT_TRUE(t.ConfirmUsrPost());
    EXPECT_TRUE(t.FlushAfterPost());
    // Reading the keys shows the filter back at work and leaves the cursor on a shown row for the
    // edit below.
    EXPECT_EQ(Keys(t), QList<int>({2, 3}));
    t.Edit();
    t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Znovu"));
    t.Post();
    EXPECT_EQ(beforePost, 1);
    EXPECT_EQ(validate, 1);
    // The one box is the post question of this last edit; the batch itself added none.
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

TEST_F(FTable, ExclusiveBatchAsksToRetryWhileAnotherStationUsesTheData)
{
    AddRows(3);
    // The second connection must stay alive through the test, as it is what prevents exclusive
    // use.
    auto second = db.OpenSecond();
    TRecordingMsgBoxes boxes(IDCANCEL);
    int beforePost = 0;
    t.BeforePost = [&](TDataSet&) { ++beforePost; };
    t.SetFilter(QStringLiteral("Klic <= 2"));
    t.SetFiltered(true);
    t.Open();

    EXPECT_FALSE(t.OpenForBatch(true));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.endsWith(QStringLiteral("\nZkusit znovu ?"))) << boxes.Boxes[0].Text.toStdString();
    // The text has to be longer than the retry question alone, so some reason stands before it.
    EXPECT_GT(boxes.Boxes[0].Text.size(), QStringLiteral("\nZkusit znovu ?").size());
    EXPECT_EQ(boxes.Boxes[0].Flags & MB_TYPEMASK, MB_OKCANCEL);
    // After a cancelled attempt everything is as before: open, shared, filtered and outside a
    // batch.
    EXPECT_FALSE(t.InBatch());
    EXPECT_TRUE(t.Active());
    EXPECT_FALSE(t.Exclusive());
    EXPECT_TRUE(t.Filtered());
    EXPECT_EQ(Keys(t), QList<int>({1, 2}));
    // From here the answer has to be Yes, or the post question would abort the save that shows the
    // handlers working again.
    boxes.Answer = IDYES;
    t.Edit();
    t.Post();
    EXPECT_EQ(beforePost, 1);
}

TEST_F(FTable, ExclusiveBatchSucceedsOnRetryOnceTheOtherStationLeft)
{
    AddRows(2);
    auto second = db.OpenSecond();
    struct TLeaveOnFirstBox : TMsgBoxHandler {
        std::unique_ptr<db::Database>* other;
        int shown = 0;
        TMsgBoxHandler* previous = nullptr;
        int Show(const QString&, const QString&, int) override
        {
            ++shown;
            // Closes the other station's connection while the box is up, so that the retry
            // requested by IDOK finds the data free.
            other->reset();
            return IDOK;
        }
        void BringToFront() override {}
    } handler;
    handler.other = &second;
    handler.previous = SetMsgBoxHandler(&handler);
    t.Open();
    const bool ok = t.OpenForBatch(true);
    // The handler is a local object and a failed ASSERT leaves the test at once, so the previous
    // handler is put back before the first check.
    SetMsgBoxHandler(handler.previous);
    ASSERT_TRUE(ok);
    EXPECT_EQ(handler.shown, 1);
    EXPECT_TRUE(t.Exclusive());
    EXPECT_TRUE(t.Active());
    t.CloseForBatch();
    EXPECT_FALSE(t.Exclusive());
    EXPECT_TRUE(t.Active());
    // Other stations may work again.
    auto again = db.OpenSecond();
    // Opening and reading through a new connection proves that closing the batch gave up the
    // exclusive use.
    EXPECT_EQ(again->rowCount(QStringLiteral("FAKTURY")), 2);
}

TEST_F(FTable, BatchStatesAreProgrammingErrorsWhenUnbalanced)
{
    t.Open();
    try {
        t.CloseForBatch();
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("FStoreEvents je nil v OpenForBatch"));
    }
    ASSERT_TRUE(t.OpenForBatch(false));
    try {
        // A second opening is refused but does not end the running batch, which the last line
        // still closes in the normal way.
        t.OpenForBatch(false);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("FStoreEvents neni nil v OpenForBatch"));
    }
    t.CloseForBatch();
}

TEST_F(FTable, PeriodHookAnswersTrueUnlessItsHandlerSaysNo)
{
    EXPECT_TRUE(t.IsInDTInterval());
    bool seen = false;
    t.OnIsInDTInterval = [&](TFTable&, bool& isIn) {
        // The handler receives the answer preset to true and may turn it down; one that leaves it
        // alone therefore agrees.
        seen = isIn;
        isIn = false;
    };
    EXPECT_FALSE(t.IsInDTInterval());
    EXPECT_TRUE(seen);
}

// ---------------------------------------------------------------- marked rows

TEST_F(FTable, SelectRowTogglesWithCtrlAndOtherwiseMarksTheRowAlone)
{
    AddRows(5);
    t.Open();
    TMarkedRows& m = t.MarkedRows();
    // The argument stands for the Ctrl key. With it the current row is toggled and the other marks
    // stay; without it the current row becomes the only marked one.
    m.SelectRow(false);  // row 1 alone
    t.Next();
    m.SelectRow(true);  // 1, 2
    EXPECT_EQ(MarkedKeys(), QList<int>({1, 2}));
    t.Locate(QStringLiteral("Klic"), 2);
    m.SelectRow(true);  // 1
    EXPECT_EQ(MarkedKeys(), QList<int>{1});
    t.Locate(QStringLiteral("Klic"), 4);
    m.SelectRow(false);  // 4 alone
    EXPECT_EQ(MarkedKeys(), QList<int>{4});
    m.SelectRow(false);  // the only marked row, current: unmarked
    EXPECT_EQ(m.Count(), 0);
}

TEST_F(FTable, MarkRangeGivesTheRowsTheStateOfTheFirstInTheTablesOrder)
{
    // Names run against the keys, so the index order is not the bookmark order.
    {
        auto tx = db.Database().begin();
        // Key 1 is named "j" and key 10 "a", so ordering by name lists the keys from 10 down to 1.
        for (int i = 1; i <= 10; ++i)
            db.AddFaktura(i, QString(QChar(u'a' + 10 - i)));
        tx.commit();
    }
    t.SetIndexName(QStringLiteral("ixNazev"));
    t.Open();
    const auto bm = [&](int klic) {
        t.Locate(QStringLiteral("Klic"), klic);
        return t.GetBookmark();
    };
    t.Locate(QStringLiteral("Klic"), 8);
    t.MarkedRows().SetMarked(true);
    // Each call moves the cursor, so the table stands on key 3 before the range is marked; the
    // order of the two calls matters to that alone.
    const dataset::TBookmark from = bm(8), to = bm(3);
    t.MarkedRows().MarkRange(from, to);  // order 8, 7, 6, 5, 4, 3
    // The walk ends on the target row and leaves the cursor there.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Klic"))->AsInteger(), 3);
    QList<int> marked = MarkedKeys();
    // Sorted because the test is about which rows are marked, not in which order they are visited.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, QList<int>({3, 4, 5, 6, 7, 8}));
    // From an unmarked row the range is unmarked, also walking back.
    const dataset::TBookmark from2 = bm(2), to2 = bm(5);
    t.MarkedRows().MarkRange(from2, to2);
    marked = MarkedKeys();
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, QList<int>({6, 7, 8}));
}

TEST_F(FTable, MarkAllMarksEveryRowTheTableShowsAndUnmarkAllClears)
{
    AddRows(10);
    t.SetFilter(QStringLiteral("Klic <= 4"));
    t.SetFiltered(true);
    t.Open();
    t.Last();
    t.MarkedRows().MarkAll();
    EXPECT_EQ(t.MarkedRows().Count(), 4);
    EXPECT_EQ(t.MarkedRecordCount(), 4);
    // Marking visits every shown row but returns to the record it started from, here the last one
    // with key 4.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Klic"))->AsInteger(), 4);
    t.MarkedRows().UnmarkAll();
    EXPECT_EQ(t.MarkedRows().Count(), 0);
    // With nothing marked the record count falls back to the rows the table shows, while Count of
    // the marks is really 0.
    EXPECT_EQ(t.MarkedRecordCount(), 4);
    EXPECT_EQ(MarkedKeys(), QList<int>({1, 2, 3, 4}));
}

// A filtered mark reads each shown row once, keeps the marks it finds and
// leaves the table on its record.
TEST_F(FTable, MarkWhereMarksTheShownRowsItAcceptsBesideTheMarkedOnes)
{
    AddRows(10);
    t.SetFilter(QStringLiteral("Klic <= 6"));
    t.SetFiltered(true);
    t.Open();
    t.Locate(QStringLiteral("Klic"), 1);
    t.MarkedRows().SetMarked(true);
    t.Locate(QStringLiteral("Klic"), 5);
    const dataset::TField* klic = t.FieldByName(QStringLiteral("Klic"));
    // The condition takes no argument: it reads the field of the tested table, whose value changes
    // as the walk moves. It accepts 2, 4 and 6, which join the earlier mark on 1.
    t.MarkedRows().MarkWhere([&] { return klic->AsInteger() % 2 == 0; });
    EXPECT_EQ(t.FieldByName(QStringLiteral("Klic"))->AsInteger(), 5);
    EXPECT_EQ(t.MarkedRows().Count(), 4);
    EXPECT_EQ(MarkedKeys(), QList<int>({1, 2, 4, 6}));
}

TEST_F(FTable, MarksOfRowsAnotherStationDeletedLeaveWhenTheWalkMeetsThem)
{
    AddRows(5);
    t.Open();
    for (int k : {1, 3, 5}) {
        t.Locate(QStringLiteral("Klic"), k);
        t.MarkedRows().SetMarked(true);
    }
    auto second = db.OpenSecond();
    second->exec(QStringLiteral("delete from FAKTURY where Klic = 3"));
    // The marks are kept apart from the rows, so the one on key 3 outlives its deletion until the
    // walk fails to find it. The counts are therefore read after the walk.
    EXPECT_EQ(MarkedKeys(), QList<int>({1, 5}));
    EXPECT_EQ(t.MarkedRows().Count(), 2);
    EXPECT_EQ(t.MarkedRecordCount(), 2);
}

TEST_F(FTable, WalkOverMarksEndsWhenEveryMarkedRowIsGone)
{
    AddRows(3);
    t.Open();
    t.MarkedRows().SetMarked(true);
    db.OpenSecond()->exec(QStringLiteral("delete from FAKTURY where Klic = 1"));
    // The walk began with a mark, so once that mark drops out it ends empty and does not turn to
    // the unmarked rows 2 and 3.
    EXPECT_EQ(MarkedKeys(), QList<int>());
}

TEST_F(FTable, SqlConditionBindsKeysWithApostrophesDatesAndFloats)
{
    TFTable k(&db.Database());
    k.SetTableName(QStringLiteral("KLICE.DB"));
    k.SetConfirmUsrPost(false);
    k.Open();
    struct Row {
        QString kod;
        QDate datum;
        double sazba;
    };
    // The key of this table has three columns. The first and last rows differ only in Sazba, so a
    // condition that left out a column would mix them up.
    const std::vector<Row> rows = {{QStringLiteral("O'Neil"), QDate(2008, 3, 15), 12.5},
                                   {QStringLiteral("A;B\\C"), QDate(2009, 1, 1), 0.1},
                                   {QStringLiteral("'); drop table KLICE; --"), QDate(2010, 12, 31), 21},
                                   {QStringLiteral("O'Neil"), QDate(2008, 3, 15), 12.25}};
    for (const Row& r : rows) {
        k.Insert();
        k.FieldByName(QStringLiteral("Kod"))->SetAsString(r.kod);
        k.FieldByName(QStringLiteral("Datum"))->SetAsDate(r.datum);
        k.FieldByName(QStringLiteral("Sazba"))->SetAsFloat(r.sazba);
        k.Post();
        // Only the second row stays unmarked. The exact comparison of floats holds because both
        // sides come from the same literal.
        if (r.sazba != 0.1)
            k.MarkedRows().SetMarked(true);
    }
    const db::SqlBuilder cond = k.MarkedRows().GetSqlCondition(QStringLiteral("k"));
    // Key values must not appear in the statement text; they travel as bound values.
    EXPECT_FALSE(cond.sql().contains(QStringLiteral("Neil")));
    // Three marked rows with three key columns each give 3 * 3 = 9 values.
    EXPECT_EQ(cond.values().size(), 9);
    db::SqlBuilder q(QStringLiteral("select count(*) from \"KLICE\" k"));
    q.where(cond);
    EXPECT_EQ(db.Database().scalar(q).toInt(), 3);
    db::SqlBuilder nonMarked(QStringLiteral("select Kod from \"KLICE\" k where not "));
    // The condition carries its own brackets, so a preceding "not" negates the whole of it and
    // finds the single unmarked row.
    nonMarked.append(cond);
    EXPECT_EQ(db.Database().scalar(nonMarked).toString(), QStringLiteral("A;B\\C"));
    EXPECT_EQ(db.Database().rowCount(QStringLiteral("KLICE")), 4);
}

TEST_F(FTable, SqlConditionOfASingleKeyIsABoundInList)
{
    AddRows(8);
    t.Open();
    // Marked as 7 and then 3, yet the values below come as 3 and 7: the list does not follow the
    // order of marking.
    for (int k : {7, 3}) {
        t.Locate(QStringLiteral("Klic"), k);
        t.MarkedRows().SetMarked(true);
    }
    const db::SqlBuilder cond = t.MarkedRows().GetSqlCondition();
    EXPECT_EQ(cond.sql(), QStringLiteral("(\"Klic\" in (?, ?))"));
    EXPECT_EQ(cond.values(), QVariantList({3, 7}));
    t.MarkedRows().Clear();
    // No marks give an empty condition, not one that matches nothing, so a caller has to handle
    // that case before using it to delete or change rows.
    EXPECT_TRUE(t.MarkedRows().GetSqlCondition().isEmpty());
}

TEST_F(FTable, FilterTextOfTheMarksSelectsExactlyTheMarkedRows)
{
    AddRows(8);
    t.Open();
    for (int k : {3, 7}) {
        t.Locate(QStringLiteral("Klic"), k);
        t.MarkedRows().SetMarked(true);
    }
    EXPECT_EQ(t.MarkedRows().GetFilterText(), QStringLiteral("(Klic=3)or(Klic=7)"));

    TFTable k(&db.Database());
    k.SetTableName(QStringLiteral("KLICE.DB"));
    k.SetConfirmUsrPost(false);
    k.Open();
    // The texts hold single and doubled apostrophes, because the filter writes values as literals
    // and has to double each one.
    const QStringList kody = {QStringLiteral("O'Neil"), QStringLiteral("Bez"), QStringLiteral("x'y''z")};
    for (int i = 0; i < kody.size(); ++i) {
        k.Insert();
        k.FieldByName(QStringLiteral("Kod"))->SetAsString(kody[i]);
        k.FieldByName(QStringLiteral("Datum"))->SetAsDate(QDate(2008, 3, 15 + i));
        k.FieldByName(QStringLiteral("Sazba"))->SetAsFloat(12.5 + i);
        k.Post();
        if (i != 1)
            k.MarkedRows().SetMarked(true);
    }
    const QString filter = k.MarkedRows().GetFilterText();
    // Traced for the first row: O'Neil becomes 'O''Neil', the date is written day first as
    // 15.03.2008, and the number keeps a decimal point.
    EXPECT_TRUE(filter.contains(QStringLiteral("(Kod='O''Neil')and(Datum='15.03.2008')and(Sazba=12.5)")))
        << filter.toStdString();
    dataset::TTable check(&db.Database());
    check.SetTableName(QStringLiteral("KLICE"));
    // A second table parses the text, which proves that the filter language reads back what the
    // marks wrote.
    check.SetFilter(filter);
    check.SetFiltered(true);
    check.Open();
    QStringList seen;
    for (check.First(); !check.Eof(); check.Next())
        seen << check.FieldByName(QStringLiteral("Kod"))->AsString();
    seen.sort();
    EXPECT_EQ(seen, QStringList({QStringLiteral("O'Neil"), QStringLiteral("x'y''z")}));
}

TEST_F(FTable, DeleteMarkedAsksOnceAndDeletesEveryMarkedRow)
{
    AddRows(5);
    TRecordingMsgBoxes boxes(IDYES);
    int beforeDelete = 0;
    t.BeforeDelete = [&](TDataSet&) { ++beforeDelete; };
    t.Open();
    for (int k : {2, 4, 5}) {
        t.Locate(QStringLiteral("Klic"), k);
        t.MarkedRows().SetMarked(true);
    }
    t.MarkedRows().DeleteMarked();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    // The question speaks of the marked records in the plural and replaces the one asked for a
    // single delete.
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Smazat označené záznamy?"));
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Faktury"));
    // Each row is deleted through the ordinary path, so the module's handler runs three times
    // although the user is asked once.
    EXPECT_EQ(beforeDelete, 3);
    EXPECT_EQ(Keys(t), QList<int>({1, 3}));
    EXPECT_EQ(t.MarkedRows().Count(), 0);
    // The single confirmation is suppressed during the loop and must be back on afterwards.
    EXPECT_TRUE(t.ConfirmUsrDelete());
}

TEST_F(FTable, DeleteMarkedDoesNothingOnNoAndAsksNothingWithoutConfirmation)
{
    AddRows(3);
    TRecordingMsgBoxes boxes(IDNO);
    t.Open();
    t.MarkedRows().SetMarked(true);
    t.MarkedRows().DeleteMarked();
    EXPECT_EQ(Keys(t), QList<int>({1, 2, 3}));
    // A No leaves the marks in place, so the user can go on with the same selection.
    EXPECT_EQ(t.MarkedRows().Count(), 1);
    t.SetConfirmUsrDelete(false);
    boxes.Boxes.clear();
    t.MarkedRows().DeleteMarked();
    // The scripted answer is still No, so the deletion of row 1 shows that nobody was asked.
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(Keys(t), QList<int>({2, 3}));
}

// ---------------------------------------------------------------- stored events

// A hold keeps every handler of the table and its fields from running but
// leaves them in their slots: one assigned meanwhile stays, the refresh
// events and the filter work on, and all run again once the hold ends.
TEST_F(FTable, HeldEventsKeepEveryHandlerInItsSlot)
{
    AddRows(4);
    int beforePost = 0, afterPost = 0, change = 0, refresh = 0, filtered = 0;
    t.SetConfirmUsrPost(false);
    t.BeforePost = [&](TDataSet&) { ++beforePost; };
    t.BeforeRefresh = [&](TDataSet&) { ++refresh; };
    t.SetOnFilterRecord([&](TDataSet& ds, bool& accept) {
        ++filtered;
        accept = ds.FieldByName(QStringLiteral("Klic"))->AsInteger() % 2 == 1;
    });
    t.SetFiltered(true);
    t.Open();
    t.FieldByName(QStringLiteral("Nazev"))->OnChange = [&](dataset::TField&) { ++change; };
    ASSERT_EQ(Keys(t), QList<int>({1, 3}));
    {
        const dataset::THeldEvents held(t, dataset::heAll);
        EXPECT_TRUE(t.EventsHeld(dataset::heBeforeWrite));
        // Assigned while the hold lasts: it must not run for the post below, but it must still be
        // in place for the post after the hold.
        t.AfterPost = [&](TDataSet&) { ++afterPost; };
        ASSERT_TRUE(t.Locate(QStringLiteral("Klic"), 1));
        t.Edit();
        t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("X"));
        t.Post();
        // Cleared so that the later check counts filter calls made under the hold, not those from
        // opening the table.
        filtered = 0;
        t.Refresh();
        EXPECT_EQ(Keys(t), QList<int>({1, 3}));
        EXPECT_GT(filtered, 0);
        EXPECT_EQ(beforePost, 0);
        EXPECT_EQ(afterPost, 0);
        EXPECT_EQ(change, 0);
        EXPECT_EQ(refresh, 1);
    }
    EXPECT_FALSE(t.EventsHeld(dataset::heAll));
    EXPECT_EQ(Stored(1, QStringLiteral("Nazev")).toString(), QStringLiteral("X"));
    // Repeats the edit without the hold: each counter reaches exactly 1, so nothing held back was
    // caught up later.
    t.Edit();
    t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Y"));
    t.Post();
    EXPECT_EQ(beforePost, 1);
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(change, 1);
}

TEST_F(FTable, HeldEventsHoldTheSelectedKindsOnly)
{
    int beforePost = 0, afterPost = 0, validate = 0, change = 0;
    t.SetConfirmUsrPost(false);
    t.BeforePost = [&](TDataSet&) { ++beforePost; };
    t.AfterPost = [&](TDataSet&) { ++afterPost; };
    t.Open();
    t.FieldByName(QStringLiteral("Nazev"))->OnValidate = [&](dataset::TField&) { ++validate; };
    t.FieldByName(QStringLiteral("Nazev"))->OnChange = [&](dataset::TField&) { ++change; };
    {
        // The kinds are bits joined by "or". Validation and the handlers before a write are held,
        // while OnChange and AfterPost are not and run once each.
        const dataset::THeldEvents held(t, dataset::heFieldValidate | dataset::heBeforeWrite);
        t.Insert();
        t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(1);
        t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("A"));
        t.Post();
    }
    EXPECT_EQ(beforePost, 0);
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(validate, 0);
    EXPECT_EQ(change, 1);
}

// Holds nest and may end in any order (a batch ends while a write's own
// hold lives on): a kind runs again once no hold keeps it.
TEST_F(FTable, HeldEventsNestAndEndInAnyOrder)
{
    int beforePost = 0;
    t.SetConfirmUsrPost(false);
    t.BeforePost = [&](TDataSet&) { ++beforePost; };
    t.Open();
    const auto post = [&](int klic) {
        t.Insert();
        t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(klic);
        t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("N"));
        t.Post();
    };
    ASSERT_TRUE(t.OpenForBatch(false));
    // Held through a pointer so that the test can end it at a chosen moment, after the batch that
    // was opened earlier.
    auto own = std::make_unique<dataset::THeldEvents>(t, dataset::heBeforeWrite);
    post(1);
    t.CloseForBatch();
    // The batch has ended but this kind is still kept by the own hold, whereas the kind after a
    // write is free again.
    EXPECT_TRUE(t.EventsHeld(dataset::heBeforeWrite));
    EXPECT_FALSE(t.EventsHeld(dataset::heAfterWrite));
    post(2);
    own.reset();
    post(3);
    // Post 1 is under both holds and post 2 under the own one, so only post 3 reaches the handler.
    EXPECT_EQ(beforePost, 1);
}

TEST_F(FTable, PostsInsideAUnitOfWorkAreWrittenAtItsCommit)
{
    t.SetConfirmUsrPost(false);
    t.Open();
    {
        auto tx = db.Database().begin();
        for (int k = 1; k <= 3; ++k) {
            t.Insert();
            t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(k);
            t.Post();
        }
        tx.commit();
    }
    // Another connection sees committed rows only, so the count proves that the three posts
    // reached the database with the outer commit.
    EXPECT_EQ(db.OpenSecond()->rowCount(QStringLiteral("FAKTURY")), 3);
}

TEST_F(FTable, SqlConditionOfABigSelectionBindsOneKeyList)
{
    AddRows(1500);
    t.Open();
    t.MarkedRows().MarkAll();
    t.Locate(QStringLiteral("Klic"), 700);
    t.MarkedRows().SetMarked(false);
    const db::SqlBuilder cond = t.MarkedRows().GetSqlCondition(QStringLiteral("f"));
    // A small selection binds one value per key, but this one of 1499 rows binds the whole list as
    // a single value, which keeps the number of parameters independent of the selection.
    EXPECT_EQ(cond.values().size(), 1);
    db::SqlBuilder q(QStringLiteral("select count(*) from \"FAKTURY\" f"));
    q.where(cond);
    // 1500 rows less the unmarked key 700.
    EXPECT_EQ(db.Database().scalar(q).toInt(), 1499);

    TFTable k(&db.Database());
    k.SetTableName(QStringLiteral("KLICE.DB"));
    k.SetConfirmUsrPost(false);
    k.Open();
    {
        auto tx = db.Database().begin();
        for (int i = 0; i < 1100; ++i) {
            k.Insert();
            // Every even row has the same Kod "x", so those rows are told apart by the other key
            // columns.
            k.FieldByName(QStringLiteral("Kod"))
                ->SetAsString(i % 2 ? QStringLiteral("O'Neil %1").arg(i) : QStringLiteral("x"));
            k.FieldByName(QStringLiteral("Datum"))->SetAsDate(QDate(2008, 1, 1).addDays(i));
            // Products such as 0.1 * 3 are not exact decimals, so the key list has to carry the
            // floats without rounding or the rows would not be found again.
            k.FieldByName(QStringLiteral("Sazba"))->SetAsFloat(0.1 * i);
            k.Post();
        }
        tx.commit();
    }
    k.MarkedRows().MarkAll();
    k.First();
    k.MarkedRows().SetMarked(false);
    const db::SqlBuilder keys = k.MarkedRows().GetSqlCondition();
    EXPECT_EQ(keys.values().size(), 1);
    EXPECT_FALSE(keys.sql().contains(QStringLiteral("Neil")));
    db::SqlBuilder count(QStringLiteral("select count(*) from \"KLICE\""));
    count.where(keys);
    // 1100 rows less the first one, which was unmarked.
    EXPECT_EQ(db.Database().scalar(count).toInt(), 1099);
}
