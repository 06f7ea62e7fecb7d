/*
 * Checks how scheduler events are kept as table rows and which resource they belong to. The
 * fixture chains a table, a data source and the storage; CreateEvent writes a row whose key comes
 * from the table's new-record handler, and the tests read it back through FindEvent, Events or the
 * table itself. Further tests turn dated obligations into all-day events and check that the
 * storage holds a single resource, also when the general data module sets it from the current
 * user.
 */
#include "data/QGScheduler.h"

#include "data/DataModG.h"
#include "data/DataTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGSchedulerEvents.h"
#include "foundation/FErrors.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::data;
using namespace Qt::Literals::StringLiterals;

namespace {

// The storage over GSchedule.DB of the shared program tables; new rows get
// their keys from a counter in place of the general key generator.
class SchedulerStorage : public pelorn::data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip or fatal failure in the base set-up only ends that function, so it has to be
        // checked here before the program database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_table = std::make_unique<dataset::TTable>(&programDb());
        m_table->SetTableName(u"GSchedule.DB"_s);
        // The counter is raised before use, so the first row gets key 101. Each test has a fixture
        // of its own and starts from 100 again.
        m_table->OnNewRecord = [this](dataset::TDataSet& ds) { ds.FieldByName(u"Klic"_s)->SetValue(++m_lastKey); };
        m_source.SetDataSet(m_table.get());
        m_storage.SetDataSource(&m_source);
    }
    void TearDown() override
    {
        // The source lets go of the table before the table is destroyed, and the table goes before
        // the base class tears down the database it works on.
        m_source.SetDataSet(nullptr);
        m_table.reset();
        ProgramDataTest::TearDown();
    }

    // Sets no ID, ParentID or ResourceID, so a test can tell what the storage fills in by itself.
    static TSchedulerEvent Sample()
    {
        TSchedulerEvent e;
        e.Type = 1;
        e.Start = QDateTime(QDate(2009, 3, 25), QTime(9, 0));
        e.Finish = QDateTime(QDate(2009, 3, 25), QTime(10, 30));
        e.Options = 4;
        e.Caption = u"Přiznání k DPH"_s;
        e.RecurrenceIndex = -1;
        // The explicit length keeps the zero byte and what follows it; without it the array would
        // end at the zero. The storage has to return such bytes unchanged.
        e.RecurrenceInfo = QByteArray("\x01\x00\x02\xff", 4);
        e.Location = u"Finanční úřad"_s;
        e.Message = u"Nezapomenout přílohy"_s;
        e.ReminderDate = QDateTime(QDate(2009, 3, 25), QTime(8, 45));
        // Agrees with the reminder date above: 9:00 less 15 minutes is 8:45.
        e.ReminderMinutesBeforeStart = 15;
        e.State = 2;
        e.LabelColor = 0x00FF00;
        e.ActualStart = QDateTime(QDate(2009, 3, 25), QTime(9, 5));
        e.ActualFinish = QDateTime(QDate(2009, 3, 25), QTime(10, 20));
        e.Custom = {u"zvonek.wav"_s};
        return e;
    }

    // Members are destroyed in reverse order, so the storage goes before the source it points to,
    // and the source before the table.
    std::unique_ptr<dataset::TTable> m_table;
    dataset::TDataSource m_source;
    TSchedulerStorage m_storage;
    int m_lastKey = 100;
};

PELORN_DATA_BOTH_ENGINES(SchedulerStorage);

TEST_P(SchedulerStorage, StoresEveryPartOfAnEventInItsField)
{
    // Must precede CreateEvent: the sample names no resource, and the new event takes the first
    // one the storage has at that time.
    m_storage.SetFirstResource(u"novak"_s, 7);
    const int id = m_storage.CreateEvent(Sample());
    EXPECT_EQ(id, 101);

    // The row itself, field by field of the mapping.
    ASSERT_TRUE(m_table->Locate(u"Klic"_s, id));
    EXPECT_EQ(m_table->FieldByName(u"Captions"_s)->AsString(), u"Přiznání k DPH"_s);
    EXPECT_EQ(m_table->FieldByName(u"ReminderMinutes"_s)->AsInteger(), 15);
    EXPECT_EQ(m_table->FieldByName(u"FileNameSound"_s)->AsString(), u"zvonek.wav"_s);
    // The field holds the number as text, the single character 7, and reading the event turns it
    // back into a value that converts to 7.
    EXPECT_EQ(m_table->FieldByName(u"ResourceID"_s)->AsBytes(), QByteArray("7"));  // the first resource's
    EXPECT_EQ(m_table->FieldByName(u"ParentID"_s)->AsInteger(), 0);

    const auto read = m_storage.FindEvent(id);
    ASSERT_TRUE(read.has_value());
    TSchedulerEvent expected = Sample();
    expected.ID = id;
    expected.ResourceID = 7;
    EXPECT_EQ(read->Type, expected.Type);
    EXPECT_EQ(read->Start, expected.Start);
    EXPECT_EQ(read->Finish, expected.Finish);
    EXPECT_EQ(read->Options, expected.Options);
    EXPECT_EQ(read->Caption, expected.Caption);
    EXPECT_EQ(read->RecurrenceIndex, expected.RecurrenceIndex);
    EXPECT_EQ(read->RecurrenceInfo, expected.RecurrenceInfo);
    EXPECT_EQ(read->ResourceID.toInt(), 7);
    EXPECT_EQ(read->Location, expected.Location);
    EXPECT_EQ(read->Message, expected.Message);
    EXPECT_EQ(read->ReminderDate, expected.ReminderDate);
    EXPECT_EQ(read->State, expected.State);
    EXPECT_EQ(read->LabelColor, expected.LabelColor);
    EXPECT_EQ(read->ActualStart, expected.ActualStart);
    EXPECT_EQ(read->ActualFinish, expected.ActualFinish);
    EXPECT_EQ(read->Custom, expected.Custom);
}

TEST_P(SchedulerStorage, UpdatesAndDeletesByKeyIncludingChangedOccurrences)
{
    const int pattern = m_storage.CreateEvent(Sample());
    TSchedulerEvent occurrence = Sample();
    // The link to the pattern's key is what makes this row a part of the series; the third event
    // has no parent and stands alone.
    occurrence.ParentID = pattern;
    occurrence.Caption = u"Posunutý termín"_s;
    const int changed = m_storage.CreateEvent(occurrence);
    TSchedulerEvent other = Sample();
    other.Caption = u"Jiná událost"_s;
    const int otherId = m_storage.CreateEvent(other);
    EXPECT_EQ(m_storage.Events().size(), 3u);
    EXPECT_TRUE(m_storage.FindEvent(pattern)->ResourceID.isNull());  // no resource in the storage

    TSchedulerEvent edited = *m_storage.FindEvent(otherId);
    edited.Caption = u"Upravená událost"_s;
    // An invalid date has to empty the stored field, not leave the former finish in place.
    edited.Finish = QDateTime();
    EXPECT_TRUE(m_storage.UpdateEvent(edited));
    EXPECT_EQ(m_storage.FindEvent(otherId)->Caption, u"Upravená událost"_s);
    EXPECT_FALSE(m_storage.FindEvent(otherId)->Finish.isValid());
    // The keys in the table are 101 to 103, so no row matches and the update reports false.
    edited.ID = 9999;
    EXPECT_FALSE(m_storage.UpdateEvent(edited));

    // Deleting 101 also takes 102, whose ParentID is 101, while 103 stays. A second delete of the
    // same key finds no row and returns false.
    EXPECT_TRUE(m_storage.DeleteEvent(pattern));
    EXPECT_FALSE(m_storage.FindEvent(pattern).has_value());
    EXPECT_FALSE(m_storage.FindEvent(changed).has_value());
    EXPECT_TRUE(m_storage.FindEvent(otherId).has_value());
    EXPECT_FALSE(m_storage.DeleteEvent(pattern));
}

TEST_P(SchedulerStorage, EachRowBecomesAnAllDayEventWithLabelOneOnItsDate)
{
    const std::vector<TObligationRow> rows{{QDate(2026, 1, 26), u"DPH za prosinec"_s},
                                           {QDate(2026, 2, 2), u"Silniční daň"_s},
                                           {QDate(2026, 2, 25), u"DPH za leden"_s}};
    // Returns the number of events added. The storage has no resource here, so the 7 found in the
    // events comes from the argument.
    EXPECT_EQ(AddObligationEvents(m_storage, rows, 7), 3);
    const auto events = m_storage.Events();
    ASSERT_EQ(events.size(), 3u);
    // Comparing by position relies on Events() returning the three in the order they were added,
    // which is also their date order.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].Caption, rows[i].Popis);
        EXPECT_EQ(events[i].Start, QDateTime(rows[i].Datum, QTime(0, 0)));
        // The finish is the next midnight: the event of 26 January ends on 27 January at 0:00.
        EXPECT_EQ(events[i].Finish, QDateTime(rows[i].Datum.addDays(1), QTime(0, 0)));
        // Masked, so that other option bits would not matter to this check.
        EXPECT_EQ(events[i].Options & kEventAllDay, kEventAllDay);
        // The event stores a colour, not an index, so the label is found by looking the colour up.
        EXPECT_EQ(EventLabelIndex(events[i].LabelColor), 1);
        EXPECT_EQ(events[i].ResourceID.toInt(), 7);
        // Each shows on its own day only.
        EXPECT_EQ(ExpandEvents(events, QDateTime(rows[i].Datum, QTime(0, 0)),
                               QDateTime(rows[i].Datum.addDays(1), QTime(0, 0)))
                      .size(),
                  1u);
    }
}

TEST(SchedulerResource, OneResourceTakesTheLatestUser)
{
    TSchedulerStorage storage;
    storage.SetFirstResource(u"novak"_s, 3);
    // The second call replaces the resource instead of adding one, so the count stays at 1.
    storage.SetFirstResource(u"svobodova"_s, 5);
    ASSERT_EQ(storage.ResourceCount(), 1);
    EXPECT_EQ(storage.Resource(0).Name, u"svobodova"_s);
    EXPECT_EQ(storage.Resource(0).ResourceID.toInt(), 5);
    // Resources can be set and read without a data source, but reading events asserts that there
    // is one.
    EXPECT_THROW(storage.Events(), EAssertionFailed);  // no data source
}

// The general data module's storage works on GSchedule and plans for the
// current user.
TEST(SchedulerResource, GeneralDataModuleUsesTheCurrentUser)
{
    // Has to run first, as it provides the CurrentUser that the test fills and the module reads.
    CreateDataGlobals();
    CurrentUser->SetID(4);
    CurrentUser->SetUserName(u"účetní"_s);
    {
        // The inner block destroys the module before FreeDataGlobals releases the globals it works
        // with.
        TdmG dm;
        EXPECT_EQ(dm.cxSchedulerDB.DataSource(), &dm.dsScheduler);
        // Constructing the module sets no resource; that takes a call of SetSchedulerResource.
        EXPECT_EQ(dm.cxSchedulerDB.ResourceCount(), 0);
        dm.SetSchedulerResource();
        CurrentUser->SetID(6);
        CurrentUser->SetUserName(u"mzdová"_s);
        // Called again after the user changed from 4 to 6: the one resource now follows user 6,
        // and no second one appears.
        dm.SetSchedulerResource();
        ASSERT_EQ(dm.cxSchedulerDB.ResourceCount(), 1);
        EXPECT_EQ(dm.cxSchedulerDB.Resource(0).Name, u"mzdová"_s);
        EXPECT_EQ(dm.cxSchedulerDB.Resource(0).ResourceID.toInt(), 6);
    }
    FreeDataGlobals();
}

}  // namespace
