#include "office/forms/EKNavigator.h"

#include "data/QBoUser.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBGrids.h"
#include "office/data/OfficeTestSupport.h"
#include "office/data/QKWindowHooks.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using shell::TfmAbs;
using shell::test::Flush;

// A navigator window of the module over the trips, listing the vehicles or
// (to see the other setting of the builder) the consumption types.
class TfmTestTrips : public TfmKNavigatorForm {
    Q_OBJECT
public:
    explicit TfmTestTrips(QWidget* parent = nullptr)
        : TfmKNavigatorForm(JizdyNavigatorDef(), dmK->taJizdy, dmK->dsJizdy, u"Vozidlo"_s,
                            data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert, true,
                            parent)
    {
        setObjectName(u"fmTestTrips"_s);
        setWindowTitle(u"Jízdy"_s);
    }
};

class KJizdy : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_discrepancies = std::make_unique<TRecordedDiscrepancies>();
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        m_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_main->Window);
    }
    void TearDown() override
    {
        if (m_main) {
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
        }
        m_main.reset();
        m_discrepancies.reset();
        OfficeTest::TearDown();
    }
    QStringList Captions(const TfmKNavigatorForm* form) const
    {
        QStringList out;
        for (QTreeWidgetItem* node : form->NavigatorNodes())
            out << node->text(0);
        return out;
    }
    // The vehicles of the trips the window shows, in the order they show.
    QStringList ShownVehicles()
    {
        QStringList out;
        TFTable& t = K().taJizdy;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(u"Vozidlo"_s)->AsString();
        return out;
    }
    void AddVehicle(const QString& code, const QString& name)
    {
        m_shared->exec(
            db::SqlBuilder::insert(m_shared->requireTable(u"KAUTA.DB"_s), {u"Vozidlo"_s, u"Nazev"_s}, {code, name}));
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<TRecordedDiscrepancies> m_discrepancies;
};

PELORN_DATA_BOTH_ENGINES(KJizdy);

// The tree lists the root and each vehicle with its code; a vehicle node
// shows its trips only, the root all of them, and the rules see the
// selected vehicle.
TEST_P(KJizdy, NavigatorListsTheVehiclesAndFiltersTheTrips)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 3), 20);
    AddTrip(u"AU2"_s, QDate(2008, 3, 4), 30);
    AddTrip(u"AU1"_s, QDate(2008, 3, 5), 40);
    auto* form = shell::CreateForm<TfmTestTrips>();
    ASSERT_NE(form, nullptr);
    Flush();
    const QStringList captions = Captions(form);
    ASSERT_EQ(captions.size(), 3);
    EXPECT_EQ(captions[0], u"Vše"_s);
    EXPECT_TRUE(captions[1].startsWith(u"AU1 ... "_s));
    EXPECT_TRUE(captions[2].startsWith(u"AU2 ... "_s));
    EXPECT_EQ(NavigatorNodeCode(form->NavigatorNodes()[2]), u"AU2"_s);
    EXPECT_EQ(NavigatorNodeCode(form->NavigatorNodes()[0]), QString());

    form->SelectNavigatorNode(2);
    EXPECT_TRUE(form->RecordsLinked());
    EXPECT_EQ(form->NavigatorTable().FieldByName(u"Vozidlo"_s)->AsString(), u"AU2"_s);
    EXPECT_EQ(ShownVehicles(), QStringList({u"AU2"_s}));
    EXPECT_TRUE(OfficeWindowExists(TOfficeWindow::Jizdy));
    EXPECT_EQ(OfficeSelectedCode(TOfficeWindow::Jizdy), u"AU2"_s);

    form->SelectNavigatorNode(1);
    EXPECT_EQ(ShownVehicles(), QStringList({u"AU1"_s, u"AU1"_s}));

    form->SelectNavigatorNode(0);
    EXPECT_FALSE(form->RecordsLinked());
    EXPECT_EQ(ShownVehicles().size(), 3);
    EXPECT_EQ(OfficeSelectedCode(TOfficeWindow::Jizdy), QString());

    shell::FreeForm(form);
    Flush();
    EXPECT_FALSE(OfficeWindowExists(TOfficeWindow::Jizdy));
    // The trips no longer follow the window's register.
    EXPECT_EQ(K().taJizdy.MasterSource(), nullptr);
}

// The marks of the trips stay on the same trips over the switches.
TEST_P(KJizdy, MarksAreKeptOverTheSwitch)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 3), 20);
    AddTrip(u"AU2"_s, QDate(2008, 3, 4), 30);
    auto* form = shell::CreateForm<TfmTestTrips>();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(1);
    TFTable& t = K().taJizdy;
    t.First();
    const int key = t.FieldByName(u"Klic"_s)->AsInteger();
    t.MarkedRows().SetMarked(true);
    form->SelectNavigatorNode(0);
    EXPECT_EQ(t.MarkedRows().Count(), 1);
    ASSERT_TRUE(t.Locate(u"Klic"_s, key));
    EXPECT_TRUE(t.MarkedRows().IsMarked());
    form->SelectNavigatorNode(2);
    form->SelectNavigatorNode(1);
    ASSERT_TRUE(t.Locate(u"Klic"_s, key));
    EXPECT_TRUE(t.MarkedRows().IsMarked());
}

// A trip with errors in edit keeps the tree on its node.
TEST_P(KJizdy, FailedPostKeepsTheNode)
{
    auto* form = shell::CreateForm<TfmTestTrips>();
    ASSERT_NE(form, nullptr);
    shell::test::TRecordingBoxes boxes;
    form->SelectNavigatorNode(1);
    TFTable& t = K().taJizdy;
    t.Append();
    t.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 3, 3));
    t.FieldByName(u"Vzdalenost"_s)->SetValue(10);
    t.FieldByName(u"KonStavTachometru"_s)->SetValue(5);
    form->SelectNavigatorNode(0);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 1);
    EXPECT_TRUE(form->RecordsLinked());
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    ASSERT_FALSE(m_discrepancies->Errors.isEmpty());
    t.Cancel();
}

// A rebuild keeps the selected vehicle while it is listed and falls back to
// the root when it is gone; the trips follow the node.
TEST_P(KJizdy, RebuildKeepsTheVehicleOrFallsBackToTheRoot)
{
    auto* form = shell::CreateForm<TfmTestTrips>();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(2);
    AddVehicle(u"AU0"_s, u"Nové"_s);
    form->RefreshNavigatorFor(&K().taAuta);
    EXPECT_EQ(Captions(form).size(), 4);
    EXPECT_EQ(form->SelectedCode(), u"AU2"_s);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 3);

    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"KAUTA.DB"_s),
                                          db::SqlBuilder::equals({u"Vozidlo"_s}, {u"AU2"_s})));
    form->RefreshNavigatorFor(&K().taAuta);
    EXPECT_EQ(Captions(form).size(), 3);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 0);
    EXPECT_FALSE(form->RecordsLinked());
    // Another table is not the navigator's.
    AddVehicle(u"AU9"_s, u"Další"_s);
    form->RefreshNavigatorFor(&K().taCesty);
    EXPECT_EQ(Captions(form).size(), 3);
}

// The consumption setting: after a rebuild with the root selected no node
// is selected; a remembered type is found again.
TEST_P(KJizdy, ConsumptionSettingSelectsNoNodeWithoutARememberedType)
{
    auto* form = shell::CreateForm<TfmTestTrips>();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(0);
    BuildSpotrebyNavigator(form);
    EXPECT_EQ(form->twNavig()->currentItem(), nullptr);
    const QList<QTreeWidgetItem*> nodes = form->NavigatorNodes();
    ASSERT_EQ(nodes.size(), 4);
    EXPECT_EQ(NavigatorNodeCode(nodes[1]), u"E"_s);
    form->twNavig()->setCurrentItem(nodes[2]);
    const QString code = NavigatorNodeCode(nodes[2]);
    BuildSpotrebyNavigator(form);
    EXPECT_EQ(form->SelectedCode(), code);
    BuildPostaNavigator(form);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 0);
}

// "SelectedNode" is bounded by the last node and written back; "SplitbarPos"
// keeps the navigator's width.
TEST_P(KJizdy, SettingsKeepTheNodeAndTheWidth)
{
    auto* form = shell::CreateForm<TfmTestTrips>();
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(u"user.ini"_s));
    ini.WriteInteger(form->GetIniSection(), u"SelectedNode"_s, 5);
    form->ReadSettings(ini);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 2);
    EXPECT_EQ(form->SelectedCode(), u"AU2"_s);
    form->SelectNavigatorNode(1);
    form->WriteSettings(ini);
    EXPECT_EQ(ini.ReadInteger(form->GetIniSection(), u"SelectedNode"_s, -1), 1);
    EXPECT_EQ(ini.ReadInteger(form->GetIniSection(), u"SplitbarPos"_s, -1), form->NavigatorWidth());
}

}  // namespace
}  // namespace pelorn::office::test

#include "KJizdyTest.moc"
