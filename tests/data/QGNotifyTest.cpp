/*
 * Checks how a TNotifyEvents object passes the events of a data source and its table on to
 * subscribed windows. The fixture fills a three-row table and gives it scroll and delete handlers
 * of its own, so a test can see both the module's handlers and the windows being called. Windows
 * subscribe with AddHooks and a mask of event kinds, and a test that subscribes one takes it out
 * with RemoveHooks before its scope ends. The recording window keeps the names of the calls in
 * their order.
 */
#include "data/QGNotify.h"
#include "foundation/FErrors.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"

#include <gtest/gtest.h>

namespace pelorn::data {
namespace {

using dataset::TDataSet;
using dataset::TDataSource;
using dataset::TField;

// A window that writes down what it was told.
class TRecordingWindow : public TNotifyTarget {
public:
    explicit TRecordingWindow(QString name) : m_name(std::move(name)) {}
    QString Name() const override { return m_name; }
    void DataChange(TDataSource&, TField*) override { calls << QStringLiteral("DataChange"); }
    void DataStateChanged(TDataSource&) override { calls << QStringLiteral("DataStateChanged"); }
    void DataSetChanged(TDataSet&) override { calls << QStringLiteral("DataSetChanged"); }
    void AfterNewRecord(TDataSet&) override { calls << QStringLiteral("AfterNewRecord"); }
    void RefreshDependentForms(TDataSet&) override { calls << QStringLiteral("RefreshDependentForms"); }
    QStringList calls;

private:
    QString m_name;
};

class NotifyEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.AddFieldDef(QStringLiteral("Kod"), dataset::TFieldType::ftInteger);
        table.Open();
        for (int i = 1; i <= 3; ++i) {
            table.Append();
            table.FieldByName(QStringLiteral("Kod"))->SetAsInteger(i);
            table.Post();
        }
        // Set after the rows are in, so the appends and posts above are not counted and both
        // counters start a test at 0.
        table.AfterScroll = [this](TDataSet&) { ++moduleScrolls; };
        table.AfterDelete = [this](TDataSet&) { ++moduleDeletes; };
        source.SetDataSet(&table);
    }
    dataset::TMemTable table;
    TDataSource source;
    int moduleScrolls = 0;
    int moduleDeletes = 0;
};

TEST_F(NotifyEvents, ForwardsEveryEventToEverySubscribedWindow)
{
    TNotifyEvents events(source);
    TRecordingWindow a(QStringLiteral("fmA")), b(QStringLiteral("fmB"));
    events.AddHooks(&a, nkAll);
    events.AddHooks(&b, nkAll);
    table.First();
    table.Next();
    for (auto* w : {&a, &b}) {
        EXPECT_TRUE(w->calls.contains(QStringLiteral("DataSetChanged"))) << w->Name().toStdString();
        EXPECT_TRUE(w->calls.contains(QStringLiteral("DataChange")));
    }
    table.Insert();
    for (auto* w : {&a, &b}) {
        EXPECT_TRUE(w->calls.contains(QStringLiteral("AfterNewRecord")));
        EXPECT_TRUE(w->calls.contains(QStringLiteral("DataStateChanged")));
    }
    // Cancel drops the new record first, so that Delete removes a stored row and the module's
    // counter ends at exactly 1.
    table.Cancel();
    table.Delete();
    for (auto* w : {&a, &b})
        EXPECT_TRUE(w->calls.contains(QStringLiteral("RefreshDependentForms")));
    EXPECT_EQ(moduleDeletes, 1);

    // Closing one window leaves the other working.
    events.RemoveHooks(&a, nkAll);
    a.calls.clear();
    b.calls.clear();
    table.First();
    EXPECT_TRUE(a.calls.isEmpty());
    EXPECT_TRUE(b.calls.contains(QStringLiteral("DataSetChanged")));
    events.RemoveHooks(&b, nkAll);
}

TEST_F(NotifyEvents, DisabledControlsReachOnlyTheModulesOwnHandler)
{
    TNotifyEvents events(source);
    TRecordingWindow a(QStringLiteral("fmA"));
    events.AddHooks(&a, nkAfterScroll);
    const int before = moduleScrolls;
    table.DisableControls();
    table.Next();
    // The list is checked after the controls are enabled again, so a scroll held back and
    // delivered late would fail the test too.
    table.EnableControls();
    EXPECT_TRUE(a.calls.isEmpty());
    EXPECT_GT(moduleScrolls, before);
    events.RemoveHooks(&a, nkAfterScroll);
}

TEST_F(NotifyEvents, DestroyRestoresThePreviousHandlers)
{
    {
        // The object lives for this scope only. The fixture never sets OnDataChange, so restored
        // means empty there, while the delete handler must count one deletion, neither lost nor
        // doubled.
        TNotifyEvents events(source);
    }
    EXPECT_FALSE(source.OnDataChange);
    table.Delete();
    EXPECT_EQ(moduleDeletes, 1);
}

TEST_F(NotifyEvents, DatasetAttachedLaterForwardsOnlySourceEvents)
{
    TDataSource late;
    // Built while the source has no dataset, so there are no table handlers to take over. Moving
    // in the table attached afterwards still reaches the window through the source's own event.
    TNotifyEvents events(late);
    late.SetDataSet(&table);
    TRecordingWindow a(QStringLiteral("fmA"));
    events.AddHooks(&a, nkAll);
    table.Next();
    EXPECT_TRUE(a.calls.contains(QStringLiteral("DataChange")));
    EXPECT_FALSE(a.calls.contains(QStringLiteral("DataSetChanged")));
    events.RemoveHooks(&a, nkAll);
}

TEST_F(NotifyEvents, ProgrammingErrorsAreAssertions)
{
    TNotifyEvents events(source);
    TRecordingWindow a(QStringLiteral("fmA"));
    events.AddHooks(&a, nkDataChange);
    try {
        events.AddHooks(&a, nkDataChange);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("AddHook: duplicitni Hook pro fmA"));
    }
    try {
        // The window is hooked, but for another kind: a hook is looked up by window and kind
        // together.
        events.RemoveHooks(&a, nkStateChange);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("RemoveHooks: Hook pro fmA nenalezen"));
    }
    events.RemoveHooks(&a, nkDataChange);
    TDataSource other;
    // A source whose OnDataChange is already taken is refused by the constructor.
    other.OnDataChange = [](TDataSource&, TField*) {};
    EXPECT_THROW(TNotifyEvents{other}, EAssertionFailed);
}

}  // namespace
}  // namespace pelorn::data
