/*
 * Sends synthetic mouse events to the program map form and checks which items open, which refuse
 * and which are absent, along with the description that goes with them. The fixture logs on a user
 * and registers counting commands under the opener names, so a click that gets through shows up in
 * m_runs instead of starting a module. The tests open the map, choose a sheet, then hover over an
 * item so that the selection frame can take the click. A right is set before the map opens, or is
 * followed by UpdatePage when it changes later.
 */
#include "shell/QFGrMapa.h"

#include "data/DataTestSupport.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QMainCommandRegistry.h"

#include <QLabel>
#include <QStackedWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::shell {
namespace {

using data::CurrentUser;
using data::DbUser;

// The mouse moved over a widget, and a click on it, as the window system
// delivers them.
void MoveMouse(QWidget* widget, const QPoint& pos)
{
    // Both button arguments are empty because a plain move is neither caused by a button nor made
    // with one held. sendEvent runs the handler before it returns, so a test may read the label
    // and the frame straight afterwards.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void Click(QWidget* widget)
{
    const QPointF pos = QPointF(widget->rect().center());
    const QPointF global = QPointF(widget->mapToGlobal(widget->rect().center()));
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // By Qt's convention the release names the left button as its cause but no longer lists it
    // among the buttons held, unlike the press above.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A fresh installation with the user eva, the main window's MDI area and the openers of the calendar,
// the address book and the company selection standing in for their modules.
class ProgramMap : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends that function but not this one, so it
        // has to be asked for here before the program data is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::EnsureApp();
        data::PrgParam->SetIdStanice(QStringLiteral("ST1"));
        // The administrator is saved first and takes ID 1, which is why eva's ID is expected to be
        // greater than 1.
        data::TBoUser admin(DbUser);
        admin.SetupAdministrator();
        ASSERT_EQ(admin.Save(), 1);
        data::TBoUser eva(DbUser);
        eva.SetUserName(QStringLiteral("eva"));
        eva.SetDisplayName(QStringLiteral("Eva"));
        const int id = eva.Save();
        ASSERT_GT(id, 1) << eva.LastError().toStdString();
        // The current user is a second object loaded by ID, and its ownership passes to
        // ReplaceCurrentUser. The rights the tests set go to this object through CurrentUser.
        auto user = std::make_unique<data::TBoUser>(DbUser);
        user->SetID(id);
        user->Load();
        data::ReplaceCurrentUser(std::move(user));
        for (const char* name : kOpeners)
            RegisterMainCommand(QString::fromLatin1(name), [this, name] { ++m_runs[QString::fromLatin1(name)]; });
    }
    void TearDown() override
    {
        // The registered lambdas hold this fixture's address, and the fixture is destroyed after
        // each test. Empty commands take their place so that no later call reaches a dead object.
        for (const char* name : kOpeners)
            RegisterMainCommand(QString::fromLatin1(name), {});
        // The pointer is null when no map is open. The map is freed here, while the window in
        // m_main that it lives in still exists.
        if (fmGrMapa)
            FreeForm(fmGrMapa);
        test::Flush();
        if (CurrentUser && CurrentUser->LoggedOn())
            CurrentUser->SetLoggedOn(false);
        ProgramDataTest::TearDown();
    }
    TfmGrMapa* Open()
    {
        // The outer window has to be shown first: Qt's isVisible is true only when the ancestors
        // are shown too, and HoverAndClick depends on it. OpenProgramMap returns false when it
        // makes a new map and true when it brings an existing one to the front, so Open is for use
        // with no map open.
        m_main.Window.show();
        EXPECT_FALSE(OpenProgramMap());
        return fmGrMapa;
    }
    // Moves the mouse over the item's centre, then clicks the frame there.
    void HoverAndClick(TfmGrMapa* map, const QString& sheetId, const QString& item)
    {
        TGrMapaSheet* sheet = map->Sheet(sheetId);
        // The hover goes to the sheet, the click to the frame. If the hover brings up no frame,
        // nothing is clicked and the run counts stay as they were.
        MoveMouse(sheet, map->FindItem(item)->Def->Area.center());
        if (map->pbimSelectionRect()->isVisible())
            Click(map->pbimSelectionRect());
    }
    // A name that was never run gives 0, since value() returns a default without adding an entry.
    int Runs(const char* name) const { return m_runs.value(QString::fromLatin1(name)); }

    static constexpr const char* kOpeners[] = {"ShowGKalendarForm", "miKAdresy", "miSFirmy"};
    test::TFakeMain m_main;  // the MDI area the map lives in
    QHash<QString, int> m_runs;
};

TEST_P(ProgramMap, OpensAnItemTheUserMayOpen)
{
    // The right to read, given for all companies, is enough for the calendar; no company is open
    // in this test.
    CurrentUser->SetRight(data::FirmaAll, 6050, true, data::RightRead);
    TfmGrMapa* map = Open();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->SelectPage(QStringLiteral("IdKancelar")));
    TGrMapaItem* calendar = map->FindItem(QStringLiteral("KancelarKalendar"));
    EXPECT_TRUE(calendar->Visible);
    EXPECT_EQ(calendar->Tag, 1);

    HoverAndClick(map, QStringLiteral("IdKancelar"), QStringLiteral("KancelarKalendar"));
    EXPECT_EQ(map->pbimSelectionRect()->Tag, 1);
    EXPECT_EQ(map->pbimSelectionRect()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(map->laPopis()->text(), QStringLiteral("Kalendář s připomínkami."));
    EXPECT_EQ(Runs("ShowGKalendarForm"), 1);
}

TEST_P(ProgramMap, RefusesAnItemTheUserMayNotOpen)
{
    // Nothing recorded on the calendar counts as not granted, and the
    // address book needs a company besides.
    CurrentUser->SetRight(data::FirmaAll, 6020, true, data::RightFull);
    TfmGrMapa* map = Open();
    ASSERT_TRUE(map->SelectPage(QStringLiteral("IdKancelar")));
    for (const char* name : {"KancelarKalendar", "KancelarAdresar"}) {
        TGrMapaItem* item = map->FindItem(QString::fromLatin1(name));
        EXPECT_TRUE(item->Visible) << name;
        EXPECT_EQ(item->Tag, 0) << name;
        EXPECT_FALSE(item->Label->isEnabled()) << name;
        HoverAndClick(map, QStringLiteral("IdKancelar"), QString::fromLatin1(name));
        EXPECT_EQ(map->pbimSelectionRect()->Tag, 0);
        EXPECT_EQ(map->pbimSelectionRect()->cursor().shape(), Qt::ForbiddenCursor);
    }
    EXPECT_EQ(Runs("ShowGKalendarForm"), 0);
    EXPECT_EQ(Runs("miKAdresy"), 0);

    // Right 10 recorded is refused the same way.
    CurrentUser->SetRight(data::FirmaAll, 6050, true, data::RightNone);
    map->UpdatePage(QStringLiteral("IdKancelar"));
    EXPECT_EQ(map->FindItem(QStringLiteral("KancelarKalendar"))->Tag, 0);
}

TEST_P(ProgramMap, ItemsOfModulesNotInTheProgramAreAbsent)
{
    TfmGrMapa* map = Open();
    ASSERT_TRUE(map->SelectPage(QStringLiteral("IdKancelar")));
    TGrMapaItem* posta = map->FindItem(QStringLiteral("KancelarPosta"));
    EXPECT_FALSE(posta->Visible);
    // isVisibleTo asks whether the label would show once the map does, so the answer does not
    // depend on the windows around the map.
    EXPECT_FALSE(posta->Label->isVisibleTo(map));
    EXPECT_EQ(map->Sheet(QStringLiteral("IdKancelar"))->ItemAt(posta->Def->Area.center()), nullptr);
    // The company selection is always open once its module is there.
    ASSERT_TRUE(map->SelectPage(QStringLiteral("IdSprava")));
    HoverAndClick(map, QStringLiteral("IdSprava"), QStringLiteral("SpravaVyberDomacnosti"));
    EXPECT_EQ(Runs("miSFirmy"), 1);
    EXPECT_EQ(map->FindItem(QStringLiteral("SpravaNastaveniDomacnosti"))->Caption, QStringLiteral("Nastavení firmy"));
}

TEST_P(ProgramMap, DescriptionFollowsTheMouse)
{
    TfmGrMapa* map = Open();
    ASSERT_TRUE(map->SelectPage(QStringLiteral("IdSprava")));
    // With no item under the mouse the label carries the text of the sheet itself, and the same
    // text must return when the mouse reaches the background.
    EXPECT_EQ(map->laPopis()->text(),
              QStringLiteral("Správa: zavedení a výběr firmy, nastavení firmy a programu, zálohování dat."));
    TGrMapaSheet* sheet = map->Sheet(QStringLiteral("IdSprava"));
    MoveMouse(sheet, map->FindItem(QStringLiteral("SpravaVyberDomacnosti"))->Def->Area.center());
    EXPECT_EQ(map->laPopis()->text(), QStringLiteral("Výběr a otevření firmy."));
    EXPECT_TRUE(map->pbimSelectionRect()->isVisible());
    MoveMouse(sheet, QPoint(495, 385));  // the background
    EXPECT_FALSE(map->pbimSelectionRect()->isVisible());
    EXPECT_EQ(map->laPopis()->text(),
              QStringLiteral("Správa: zavedení a výběr firmy, nastavení firmy a programu, zálohování dat."));
}

TEST_P(ProgramMap, KeepsTheSheetShownAndOneInstance)
{
    TfmGrMapa* map = Open();
    // The first opening shows the administration sheet at the top left.
    EXPECT_EQ(map->GetCurrentPageId(), QStringLiteral("IdSprava"));
    EXPECT_EQ(map->Notebook1()->currentWidget(), map->Sheet(QStringLiteral("IdSprava")));
    EXPECT_EQ(map->windowTitle(), QStringLiteral("Mapa programu"));
    EXPECT_TRUE(OpenProgramMap());  // brought to front, not a second one
    ASSERT_TRUE(map->SelectPage(QStringLiteral("IdProdej")));
    FreeForm(map);
    test::Flush();
    EXPECT_EQ(fmGrMapa, nullptr);
    // Closing the map stores the ID of its sheet in the user's own INI file. The second Open reads
    // it back, so IdProdej replaces the first-time sheet IdSprava.
    TExIniFile ini(CurrentUser->GetIniFileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("GrMapa"), QStringLiteral("Slozka"), {}), QStringLiteral("IdProdej"));

    map = Open();
    EXPECT_EQ(map->GetCurrentPageId(), QStringLiteral("IdProdej"));
    EXPECT_EQ(map->Notebook1()->currentWidget(), map->Sheet(QStringLiteral("IdProdej")));
}

PELORN_DATA_BOTH_ENGINES(ProgramMap);

}  // namespace
}  // namespace pelorn::shell
