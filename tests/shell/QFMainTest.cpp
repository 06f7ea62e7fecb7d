/*
 * Tests the main window and the switch between companies against real program tables, once for
 * each database engine. The first fixture creates an administrator, logs users on and makes the
 * window on demand; the second adds the data modules and three companies and drives opening,
 * switching, refusing and closing through the window. What the user sets is checked twice, in the
 * live objects and in the user's INI file, since both have to agree. The state is largely held in
 * globals such as CurrentUser, fmMain, dmG and dmLsys, so teardown runs against the order of
 * creation and clears them.
 */
#include "shell/QFMain.h"

#include "data/tables/MakeTables.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/DataTestSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FMainStatusBar.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "reports/data/QRepRun.h"
#include "shell/QMainBackground.h"
#include "shell/QMainCommandsBars.h"
#include "shell/QMainFirma.h"
#include "shell/QMainStartUp.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QWindowBar.h"

#include <QLabel>
#include <functional>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::shell {
namespace {

using data::CurrentUser;
using data::DbUser;
using data::PrgParam;

// An agenda window over its own table that counts the company changes it is
// told about.
class TAgendaOkno : public test::TTestMdiForm {
public:
    explicit TAgendaOkno(const QString& caption) : test::TTestMdiForm(QStringLiteral("fmTestMdi"), caption)
    {
        table.AddFieldDef(QStringLiteral("Nazev"), dataset::TFieldType::ftString, 20);
        table.Open();
        // One posted record leaves the table in browse state, so the window does not count as
        // unsaved until a test calls Edit.
        table.Append();
        table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("první"));
        table.Post();
        source.SetDataSet(&table);
        // The edit control belongs to the form as its Qt parent; the table and the source are
        // members of the form.
        auto* edit = new TFDBEdit(this);
        edit->SetDataSource(&source);
        edit->SetDataField(QStringLiteral("Nazev"));
    }
    ~TAgendaOkno() override
    {
        // A test may end with the record still being edited, as the refused switch does. The edit
        // is given up here before the table member is destroyed.
        if (table.State() != dataset::TDataSetState::dsBrowse)
            table.Cancel();
    }
    // Counts the notices, so a test can tell a refused switch (no notice) from a completed one
    // (exactly one more).
    void FirmaChanged() override { ++FirmaChanges; }
    int FirmaChanges = 0;
    dataset::TMemTable table;
    dataset::TDataSource source;
};

// A grid data window: the company switch recognises the kind by its class name.
class TfmAbsDb : public test::TTestMdiForm {
    Q_OBJECT
public:
    // Q_OBJECT in this class is needed, not decoration: without it Qt would report the name of the
    // base class and the window would not be recognised. The object name matters as well, because
    // its prefix fmC is what the count of data windows looks for.
    TfmAbsDb() : test::TTestMdiForm(QStringLiteral("fmCPokladna"), QStringLiteral("Pokladna")) {}
};

// A report preview, an official-form window and the company settings
// window, recognised like the grid data windows.
class TfmPreview : public test::TTestMdiForm {
    Q_OBJECT
public:
    TfmPreview() : test::TTestMdiForm(QStringLiteral("fmPreview"), QStringLiteral("Náhled")) {}
};

class TfmKAbsTskp : public test::TTestMdiForm {
    Q_OBJECT
public:
    TfmKAbsTskp() : test::TTestMdiForm(QStringLiteral("fmKDPH"), QStringLiteral("Přiznání k DPH")) {}
};

class TfmFirmaNastaveni : public test::TTestMdiForm {
    Q_OBJECT
public:
    TfmFirmaNastaveni() : test::TTestMdiForm(QStringLiteral("fmFirmaNastaveni"), QStringLiteral("Nastavení")) {}
};

// A fresh installation with the administrator (no password) and the main
// window created and shown on demand.
class MainWindow : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::EnsureApp();
        // This is a global that one of the tests switches on, so each test starts by putting it
        // back.
        MenuUpdateSuspended = false;
        PrgParam->SetIdStanice(QStringLiteral("ST1"));
        // Takes ID 1, on which LogOn(1) in the tests relies. It has no password, so the logon
        // starts out unprotected.
        data::TBoUser admin(DbUser);
        admin.SetupAdministrator();
        ASSERT_EQ(admin.Save(), 1);
    }
    void TearDown() override
    {
        // The window goes first, while the user is still logged on and the database is still
        // there, because closing it can write to that user's INI file.
        FreeMain();
        if (CurrentUser && CurrentUser->LoggedOn())
            CurrentUser->SetLoggedOn(false);
        ProgramDataTest::TearDown();
    }
    // A user with access to the companies given; the new user's ID.
    int AddUser(const QString& name, const QList<int>& firmy = {})
    {
        data::TBoUser user(DbUser);
        user.SetUserName(name);
        user.SetDisplayName(name);
        for (int id : firmy)
            user.SetFirmaAccess(id, true);
        // Greater than 1 because the administrator already holds 1; the error text of the failed
        // save is printed otherwise.
        const int id = user.Save();
        EXPECT_GT(id, 1) << user.LastError().toStdString();
        return id;
    }
    void LogOn(int userId)
    {
        auto user = std::make_unique<data::TBoUser>(DbUser);
        user->SetID(userId);
        user->Load();
        data::ReplaceCurrentUser(std::move(user));
        // A failed ASSERT leaves this helper only, and the calling test carries on, so the steps
        // after it may run without the user expected.
        ASSERT_TRUE(CurrentUser->LoggedOn());
    }
    TfmMain* CreateMain()
    {
        // The fixture keeps just the latest window. A test that wants a second one has to call
        // FreeMain first, or the earlier window would no longer be freed by TearDown.
        m_main = CreateForm<TfmMain>();
        m_main->show();
        return m_main;
    }
    void FreeMain()
    {
        // May be called more than once: the pointer is cleared afterwards, so the call in TearDown
        // does nothing when a test has already freed the window.
        if (m_main)
            FreeForm(m_main);
        m_main = nullptr;
    }
    // Looks up the user at each call, so after LogOn it names the new user's file.
    QString UserIni() const { return CurrentUser->GetIniFileName(); }

    TfmMain* m_main = nullptr;
};

TEST_P(MainWindow, CaptionAndParts)
{
    TfmMain* main = CreateMain();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Pelorn 2008"));
    EXPECT_EQ(main->objectName(), QStringLiteral("fmMain"));
    EXPECT_EQ(main->GetIniSection(), QStringLiteral("Main"));
    EXPECT_EQ(fmMain, main);
    EXPECT_EQ(MainFormLink(), main);
    EXPECT_EQ(shell::MdiArea(), main->ClientArea());
    EXPECT_FALSE(IsFirmaOpen());
    // Freeing the window has to clear both ways of reaching it, the global and the link the
    // framework holds; either would otherwise point to a deleted form.
    FreeMain();
    EXPECT_EQ(fmMain, nullptr);
    EXPECT_EQ(MainFormLink(), nullptr);
}

// Esc never ends the program: not on the main window, not on its menu bar
// after a menu was closed with Esc.
TEST_P(MainWindow, EscDoesNotEndTheProgram)
{
    LogOn(1);
    CreateMain();
    // The result of the wait is dropped on purpose, since a platform without a window manager may
    // never report the window as active and the test can go on without that.
    m_main->activateWindow();
    (void)QTest::qWaitForWindowActive(m_main);
    // Turns null if the window is deleted, so a wrong reaction to Esc is reported as a failure
    // rather than by use of a deleted object.
    QPointer<TfmMain> guard(m_main);
    QMenuBar* bar = m_main->CommandBars()->MenuBar();
    ASSERT_NE(bar, nullptr);
    QMenu* menu = bar->actions().isEmpty() ? nullptr : bar->actions().first()->menu();
    ASSERT_NE(menu, nullptr);
    // popup() returns at once, whereas exec() would wait here for the menu to close and the Esc
    // below would never be sent.
    menu->popup(bar->mapToGlobal(QPoint(0, bar->height())));
    test::Flush();
    QTest::keyClick(menu, Qt::Key_Escape);
    test::Flush();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Escape);
    QTest::keyClick(m_main, Qt::Key_Escape);
    test::Flush();
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(m_main->isVisible());
}

TEST_P(MainWindow, OptionsRoundTripThroughTheUserIni)
{
    LogOn(AddUser(QStringLiteral("eva")));
    TfmMain* main = CreateMain();
    // The settings down to the official form's name are not marked as saving by themselves. A
    // later saving setter writes the options as a whole, so they reach the file together with the
    // proxy and the confirmation.
    main->SetClRSel(0x00123456u);
    main->SetBackgroundMode(2);
    main->SetInterfaceModeOption(1);
    main->SetEditTimeout(90);
    main->SetV1000(false);
    main->SetImportExportDir(path(QStringLiteral("exporty")));
    main->OfficialFormOptions().DKPrijmeni = QStringLiteral("Šťastná");
    main->SetProxyServer(QStringLiteral("proxy.firma.cz"));  // saves
    main->SetConfDel(false);                                 // saves
    FreeMain();

    {
        // The confirmation belongs to the user and lies in Main, while the exchange folder belongs
        // to the station and lies in Main.ST1.
        TExIniFile ini(UserIni());
        EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("ConfDel"), {}), QStringLiteral("0"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Main.ST1"), QStringLiteral("DirIE"), {}),
                  path(QStringLiteral("exporty")));
    }
    // A new window starts with no memory of the first one, so the values below can come from the
    // file alone. The background mode is read from the client area as well, to see that the loaded
    // value is also applied.
    main = CreateMain();
    EXPECT_EQ(main->Options().clRSel, 0x00123456u);
    EXPECT_EQ(main->BackgroundMode(), 2);
    EXPECT_EQ(main->ClientArea()->BackgroundMode(), 2);
    EXPECT_EQ(main->InterfaceModeOption(), 1);
    EXPECT_EQ(main->EditTimeout(), 90);
    EXPECT_FALSE(main->V1000());
    EXPECT_EQ(main->ImportExportDir(), path(QStringLiteral("exporty")));
    EXPECT_EQ(main->Options().DKPrijmeni, QStringLiteral("Šťastná"));
    EXPECT_EQ(main->ProxyServer(), QStringLiteral("proxy.firma.cz"));
    EXPECT_FALSE(main->ConfDel());
    EXPECT_TRUE(main->ConfPost());
}

TEST_P(MainWindow, SavingSettersWriteAtOnceAndNothingWithoutAUser)
{
    TfmMain* main = CreateMain();
    main->SetAskDupl(false);
    // Without a logged-on user neither a saving setter nor the end of the window may create an INI
    // file.
    EXPECT_FALSE(QFile::exists(CurrentUser->GetIniFileName()));
    FreeMain();
    EXPECT_FALSE(QFile::exists(CurrentUser->GetIniFileName()));

    LogOn(AddUser(QStringLiteral("eva")));
    main = CreateMain();
    main->SetZipEmail(false);
    // The file is read while the window is still open, so the value can't have come from saving on
    // close.
    TExIniFile ini(UserIni());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("ZipEmail"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("GenerovatProtokol"), {}), QStringLiteral("0"));
}

TEST_P(MainWindow, ReadingTheSettingsNeverWritesValuesNotYetRead)
{
    LogOn(AddUser(QStringLiteral("eva")));
    {
        // The two values differ from what a fresh window holds. If reading AskDupl went through
        // its saving setter, the whole set would be written at that moment and a proxy not yet
        // read would replace proxy.firma.cz with nothing.
        TExIniFile ini(UserIni());
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("AskDupl"), QStringLiteral("0"));
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("ProxyServer"), QStringLiteral("proxy.firma.cz"));
        ini.UpdateFile();
    }
    TfmMain* main = CreateMain();
    // Loads the settings once more, on top of the load at creation, so the order of reading and
    // saving is tried twice.
    main->LoadFormSettings();
    EXPECT_FALSE(main->AskDupl());
    EXPECT_EQ(main->ProxyServer(), QStringLiteral("proxy.firma.cz"));
    TExIniFile ini(UserIni());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("ProxyServer"), {}),
              QStringLiteral("proxy.firma.cz"));
}

TEST_P(MainWindow, MenuRefreshWaitsForTheStartUp)
{
    TfmMain* main = CreateMain();
    int refreshes = 0;
    QObject::connect(main, &TfmMain::MenusNeedUpdate, [&] { ++refreshes; });
    // While the start-up holds this flag, a request for a refresh sends no signal. It is not kept
    // for later either: after the flag is cleared and the menus are updated once, the count is 1
    // and not 2.
    MenuUpdateSuspended = true;
    main->UpdateAllMenus();
    EXPECT_EQ(refreshes, 0);
    MenuUpdateSuspended = false;
    main->UpdateAllMenus();
    EXPECT_EQ(refreshes, 1);
}

TEST_P(MainWindow, WindowBarHidesAndComesBack)
{
    TfmMain* main = CreateMain();
    main->resize(900, 600);
    EXPECT_EQ(main->dxWindowBarWidth(), 72);
    // Hiding the bar is expressed as width 0. The earlier width has to be remembered elsewhere, so
    // that the second call returns to 72.
    main->ToggleWindowBar();
    EXPECT_EQ(main->dxWindowBarWidth(), 0);
    main->ToggleWindowBar();
    EXPECT_EQ(main->dxWindowBarWidth(), 72);
}

TEST_P(MainWindow, ExitRecordsTheOpenWindowsAndTheActiveOne)
{
    LogOn(AddUser(QStringLiteral("eva")));
    TfmMain* main = CreateMain();
    auto* closed = CreateForm<test::TTestMdiForm>();
    auto* other = CreateForm<test::TTestMdiOther>();
    {
        TExIniFile ini(UserIni());
        // A company left from an earlier exit. No company is open now, so the exit has to remove
        // it, and the last check reads -1 instead of 9.
        ini.WriteInteger(QString::fromLatin1(kStartUpSection), QStringLiteral("FirmaId"), 9);
    }
    FreeForm(closed);
    main->ClientArea()->setActiveSubWindow(other->SubWindow());
    // Closing hides the window and records the state but does not delete the form; the fixture
    // does that later. The other window survives too and is freed at the end of the test.
    main->close();
    TExIniFile ini(UserIni());
    EXPECT_TRUE(IsStartUpForm(ini, QStringLiteral("TTestMdiOther")));
    EXPECT_FALSE(IsStartUpForm(ini, QStringLiteral("TTestMdiForm")));
    EXPECT_TRUE(IsStartUpForm(ini, QStringLiteral("TfmMain")));
    EXPECT_EQ(ReadStartUpActive(ini), QStringLiteral("TTestMdiOther"));
    EXPECT_EQ(ReadStartUpFirmaId(ini), -1);
    FreeForm(other);
}

// The window recorded as active is one that is still open: a window closed
// just before the exit (its frame not deleted yet, or closed without its
// frame) is neither recorded nor named active; the one activated before it is.
TEST_P(MainWindow, TheActiveWindowRecordedIsOneStillOpen)
{
    LogOn(AddUser(QStringLiteral("eva")));
    struct Case {
        const char* name;
        std::function<void(TfmFirmaNastaveni*)> close;
    };
    // The first way closes the frame around the window, the second the window inside it. They
    // leave different objects behind for a moment, and the record has to come out the same.
    const Case cases[] = {
        {"FrameClosed", [](TfmFirmaNastaveni* w) { w->SubWindow()->close(); }},
        {"WindowClosedInItsFrame", [](TfmFirmaNastaveni* w) { w->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfmMain* main = CreateMain();
        auto* other = CreateForm<test::TTestMdiOther>();
        auto* settings = CreateForm<TfmFirmaNastaveni>();
        // The order of activation matters: the other window comes first, so it is the one to be
        // named once the settings window is gone.
        main->ClientArea()->setActiveSubWindow(other->SubWindow());
        main->ClientArea()->setActiveSubWindow(settings->SubWindow());
        ASSERT_EQ(main->ClientArea()->currentSubWindow(), settings->SubWindow());
        c.close(settings);
        // No Flush comes between the two closes. The deletion of the settings window may still be
        // pending, which is the very state the exit has to see through.
        main->close();
        TExIniFile ini(UserIni());
        EXPECT_FALSE(IsStartUpForm(ini, QStringLiteral("TfmFirmaNastaveni")));
        EXPECT_TRUE(IsStartUpForm(ini, QStringLiteral("TTestMdiOther")));
        EXPECT_EQ(ReadStartUpActive(ini), QStringLiteral("TTestMdiOther"));
        FreeForm(other);
        // Done in each round because CreateMain replaces m_main without freeing the old window.
        FreeMain();
        test::Flush();
    }
}

TEST_P(MainWindow, StatusBarShowsTheUserOnlyWithAProtectedLogon)
{
    LogOn(AddUser(QStringLiteral("eva")));
    TfmMain* main = CreateMain();
    main->UpdateStatusBar();
    // Nobody has set a password yet, so there is a single panel although eva is logged on.
    EXPECT_EQ(main->StatusPanels().size(), 1);
    EXPECT_EQ(main->StatusBar()->toolTip(), QStringLiteral("Stavový řádek aplikace"));

    // The password is set on the administrator, not on eva. It alone makes the logon protected,
    // and the name then shown is still that of the user logged on.
    data::TBoUser admin(DbUser);
    admin.SetID(1);
    admin.Load();
    admin.SetPassword(QStringLiteral("tajne"));
    ASSERT_EQ(admin.Save(), 1);
    main->UpdateStatusBar();
    ASSERT_EQ(main->StatusPanels().size(), 2);
    EXPECT_EQ(main->StatusPanels().at(1).Text, QStringLiteral("eva"));
    auto* user = main->StatusBar()->findChild<QLabel*>(QStringLiteral("sbPanel1"));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->text(), QStringLiteral("eva"));
    EXPECT_EQ(user->width(), 95);

    // A line break in the text becomes one space, not two, even though it is made of two
    // characters.
    main->SetStatusText(QStringLiteral("první\r\ndruhý"));
    EXPECT_EQ(main->StatusBar()->Panel(0)->text(), QStringLiteral("první druhý"));
}

TEST_P(MainWindow, BackgroundPictureThatCannotBeLoadedIsReported)
{
    TfmMain* main = CreateMain();
    // Drops what creating the window may have reported, so that the count below covers this call
    // alone.
    m_boxes.texts.clear();
    main->SetBackgroundFile(QStringLiteral("chybi.bmp"));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.at(0).startsWith(QStringLiteral("Obrázek pozadí nelze načíst: ")));
    // The name stays as the setting even though the picture could not be loaded.
    EXPECT_EQ(main->BackgroundFile(), QStringLiteral("chybi.bmp"));
}

TEST_P(MainWindow, WindowBarListsTheOpenWindows)
{
    CreateMain();
    auto* first = CreateForm<test::TTestMdiForm>();
    auto* second = CreateForm<test::TTestMdiOther>();
    ASSERT_EQ(m_main->WindowBar()->count(), 2);
    EXPECT_EQ(m_main->WindowBar()->ItemWindow(0), first);
    FreeForm(first);
    // The bar is checked again after the pending events have been handled. The remaining window
    // then moves up from position 1 to 0.
    test::Flush();
    ASSERT_EQ(m_main->WindowBar()->count(), 1);
    EXPECT_EQ(m_main->WindowBar()->ItemWindow(0), second);
    // The list of forms is searched by class name, so this holds because the freed window was the
    // only one of its class.
    EXPECT_FALSE(m_main->AllFormList().ContainsFormClass(QStringLiteral("TTestMdiForm")));
    FreeForm(second);
}

TEST_P(MainWindow, StoredPositionOutsideTheScreenIsPulledBack)
{
    LogOn(AddUser(QStringLiteral("eva")));
    {
        TExIniFile ini(UserIni());
        // The left edge lies far to the right, the top above the screen, and the width of 3000
        // leaves no room to shift the window. Both coordinates end at 0.
        ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("L"), 5000);
        ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("T"), -50);
        ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("W"), 3000);
    }
    TfmMain* main = CreateMain();
    EXPECT_EQ(main->Left(), 0);
    EXPECT_EQ(main->Top(), 0);
}

// A window taller than the work area, stored low on the screen, comes back
// whole: its frame, title bar and status bar inside the work area.
TEST_P(MainWindow, TheWholeWindowWithItsStatusBarFitsTheWorkArea)
{
    LogOn(AddUser(QStringLiteral("eva")));
    {
        TExIniFile ini(UserIni());
        ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("L"), 100);
        ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("T"), 400);
        ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("W"), 700);
        ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("H"), 5000);
    }
    TfmMain* main = CreateMain();
    // The work area is the screen without panels or task bars, so the limits are taken from it and
    // not from the size of the screen.
    const QRect area = main->screen()->availableGeometry();
    const int titleBar = main->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, main);
    EXPECT_GE(main->Top(), area.top());
    // The height does not include the title bar, which is therefore added. QRect::bottom() is the
    // last row inside the rectangle, one less than top plus height, hence the + 1.
    EXPECT_LE(main->Top() + main->Height() + titleBar, area.bottom() + 1);
    EXPECT_GE(main->Left(), area.left());
    const QWidget* status = main->StatusBar();
    ASSERT_NE(status, nullptr);
    // The lower edge of the status bar is translated into the window's coordinates; a value beyond
    // the window's height would mean that the bar is cut off.
    EXPECT_LE(status->mapTo(main, QPoint(0, status->height())).y(), main->height());
}

// On a screen 1280 pixels wide every button of the three toolbars is in
// sight (the toolbars go on a second row rather than fold buttons away);
// on a wide screen they share one row.
TEST_P(MainWindow, EveryToolbarButtonIsInSightOnANarrowScreen)
{
    LogOn(1);
    TfmMain* main = CreateMain();
    main->UpdateMenus();
    const QStringList bars{QStringLiteral("barManagerBar2"), QStringLiteral("barManagerBar3"),
                           QStringLiteral("barManagerBar4")};
    // The middle width is smaller than the 1280 pixels promised, and the widest one comes last, so
    // the toolbars also have to return to one row after having been on two.
    for (int width : {1280, 1024, 2560}) {
        SCOPED_TRACE(width);
        main->resize(width, 760);
        // The new size takes effect on the toolbars through events; measuring before they are
        // handled would give the old positions.
        test::Flush();
        QList<int> tops;
        for (const QString& name : bars) {
            QToolBar* bar = main->CommandBars()->Toolbar(name);
            ASSERT_NE(bar, nullptr) << name.toStdString();
            // The vertical position stands for the row: toolbars with the same value share one.
            tops << bar->mapTo(main, QPoint(0, 0)).y();
            for (QAction* action : bar->actions()) {
                // Hidden actions and separators are passed over, since they have no button that
                // the user should see.
                if (!action->isVisible() || action->isSeparator())
                    continue;
                SCOPED_TRACE(action->objectName().toStdString());
                const QWidget* button = bar->widgetForAction(action);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->isVisible());
                // The button is measured in the window's coordinates and has to lie inside the
                // window whole. A button folded into the toolbar's extension menu would already
                // fail the visibility check above.
                const QRect shown(button->mapTo(main, QPoint(0, 0)), button->size());
                EXPECT_TRUE(main->rect().contains(shown));
            }
        }
        // The window's client area starts below the bars.
        const int lowest = *std::max_element(tops.begin(), tops.end());
        EXPECT_GT(main->ClientArea()->mapTo(main, QPoint(0, 0)).y(), lowest);
        if (width == 2560) {
            EXPECT_EQ(tops.first(), tops.last()) << "one row on a wide screen";
        }
    }
    QAction* insert =
        main->CommandBars()->Toolbar(QStringLiteral("barManagerBar4"))->findChild<QAction*>(QStringLiteral("nbInsert"));
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->text(), QStringLiteral("Vložit"));
}

TEST_P(MainWindow, RootColoursReachTheWindowsThatUseThem)
{
    CreateMain();
    auto* mdi = CreateForm<test::TTestMdiForm>();
    // The colours reach a window only if it follows the common ones, so this is checked as a
    // condition before anything is set.
    ASSERT_TRUE(mdi->UseRootColors());
    m_main->SetClRGrid(0x00102030u);
    m_main->SetClRForm(0x00405060u);
    EXPECT_EQ(mdi->ColorGrid(), 0x00102030u);
    EXPECT_EQ(mdi->GetColorForm(), 0x00405060u);
    // The form colour applies to the main window itself too, not just to the windows inside it.
    EXPECT_EQ(m_main->GetColorForm(), 0x00405060u);
    EXPECT_EQ(m_main->RootColorForm(), 0x00405060u);
    FreeForm(mdi);
}

TEST_P(MainWindow, PrintRangeAndPrinterSettings)
{
    LogOn(AddUser(QStringLiteral("eva")));
    TfmMain* main = CreateMain();
    QDate from, to;
    bool fromValid = false, toValid = false;
    // With nothing stored, the range is the whole current year and both ends count as valid.
    main->ReadPrintRange(from, to, fromValid, toValid);
    const int year = QDate::currentDate().year();
    EXPECT_TRUE(fromValid && toValid);
    EXPECT_EQ(from, QDate(year, 1, 1));
    EXPECT_EQ(to, QDate(year, 12, 31));

    // Dates are read as day, month, year, so 1.4.2008 is the first of April. The second text is no
    // date at all.
    main->WritePrintRange(QStringLiteral("1.4.2008"), QStringLiteral("kdykoli"));
    main->ReadPrintRange(from, to, fromValid, toValid);
    EXPECT_TRUE(fromValid);
    EXPECT_EQ(from, QDate(2008, 4, 1));
    EXPECT_FALSE(toValid);
    EXPECT_EQ(to, QDate(year, 12, 31));  // an invalid text leaves the date alone

    {
        // The section is named after the printer. Just two of its values are written here, so the
        // remaining ones have to come from defaults.
        TExIniFile ini(UserIni());
        ini.WriteInteger(QStringLiteral("Tiskarna Laser"), QStringLiteral("Left"), 25);
        ini.WriteBool(QStringLiteral("Tiskarna Laser"), QStringLiteral("UmiKopie"), false);
    }
    // The variables start from values other than those expected, so the 10s and the 1 checked
    // below must have been set by the call.
    int left = 0, top = 0, right = 0, bottom = 0, smaller = 0;
    bool copies = true;
    main->LoadPrinterSettings(QStringLiteral("Laser"), left, top, right, bottom, smaller, copies);
    EXPECT_EQ(left, 25);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(right, 10);
    EXPECT_EQ(bottom, 10);
    EXPECT_EQ(smaller, 1);
    EXPECT_FALSE(copies);
}

PELORN_DATA_BOTH_ENGINES(MainWindow);

// --- company switch -----------------------------------------------------------------------

// The main window with the general data module and the accounting-system
// module, the companies "Alfa" and "Beta" (with their data) that eva may
// open, and "Gama" that she may not.
class CompanySwitch : public MainWindow {
protected:
    // The shipped registers of the shared program data, made with it once
    // per test process.
    QString MoreProgramDataKey() const override { return QStringLiteral("registers"); }
    void MakeMoreProgramData(db::Database& shared) override
    {
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    void SetUp() override
    {
        // The skip or failure of the base is checked again here, because returning from its SetUp
        // early does not stop this one.
        MainWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CreateCheckLists();
        // The data module is given bare pointers to this database and to the program's, so the
        // local one has to outlive it. TearDown resets them in that order.
        m_local =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_local, nullptr);
        m_dmG = std::make_unique<data::TdmG>();
        // The globals point to objects owned by the fixture. They are set to null before the
        // owners are reset, so nothing can reach a destroyed module through them.
        data::dmG = m_dmG.get();
        QString error;
        ASSERT_TRUE(m_dmG->dmGCreate(m_local.get(), &programDb(), error)) << error.toStdString();
        m_lsys = std::make_unique<data::TdmLsys>();
        data::dmLsys = m_lsys.get();
        data::TModuleDataModules modules;
        modules.Lsys = m_lsys.get();
        m_dmG->SetModules(modules);

        // Alfa and Beta differ in kind (P and J) and in where the shared part lies, so a switch
        // between them shows up in both. Gama is made like Alfa and differs by access alone.
        m_alfa = MakeFirma(QStringLiteral("Alfa"), QStringLiteral("P"), false);
        m_beta = MakeFirma(QStringLiteral("Beta"), QStringLiteral("J"), true);
        m_gama = MakeFirma(QStringLiteral("Gama"), QStringLiteral("P"), false);
        // The user comes after the companies because the access list needs their IDs, and the
        // window after the user because it reads that user's settings when it is created.
        LogOn(AddUser(QStringLiteral("eva"), {m_alfa, m_beta}));
        CreateMain();
    }
    void TearDown() override
    {
        // The window is freed before the modules and databases that its company switch has pointed
        // at each other.
        FreeMain();
        // The shared parts that networked companies keep on the server.
        if (m_server) {
            for (const QString& name : {QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gama")})
                data::test::ReleaseServerSchema(data::FirmaServerSchema(name, programDb().serverSchema()));
        }
        if (m_dmG) {
            // The company's data are closed before the general data, and both before the module
            // and the local database behind it are destroyed.
            m_dmG->CloseDataAll();
            m_dmG->CloseData();
        }
        data::dmLsys = nullptr;
        m_lsys.reset();
        data::dmG = nullptr;
        m_dmG.reset();
        m_local.reset();
        data::FreeCheckLists();
        MainWindow::TearDown();
    }
    int MakeFirma(const QString& name, const QString& kind, bool shared, bool withData = true)
    {
        // Registers the company and, if asked, creates its tables. With withData false there is a
        // record without any files or schema, which is how a company that can't be opened is made.
        data::TBoFirma firma(&data::DbFirma());
        firma.SetOznaceni(name);
        firma.SetNazev(QStringLiteral("Firma ") + name);
        firma.SetAdresar(name);
        firma.SetTypOrganizace(kind);
        firma.SetSitovaData(shared);
        // The company is assigned to the station the test runs as, ST1. A second station has to
        // connect to it before it can use it.
        firma.SetStations({PrgParam->IdStanice()});
        const int id = firma.Save();
        EXPECT_GT(id, 1) << firma.LastError().toStdString();
        if (withData) {
            // A networked company's shared part is a schema when the program's tables are on a server.
            data::DbFirma().SetServerSchemas(firma.SharedSchema(), {});
            EXPECT_TRUE(
                data::test::MakeFirmaTablesForTest(firma.LocalDataDir(), firma.DataDir(), firma.SharedSchema()));
            // The object returned by DbFirma is shared, so the schemas set for creating the tables
            // are taken off again; otherwise the next company would start with this one's.
            data::DbFirma().SetServerSchemas({}, {});
        }
        return id;
    }
    // Where the company's shared part lies, as its database names it.
    QString SharedFile(int id) const
    {
        // With a schema the name is the connection, a # and the schema; without one it is the path
        // of a file in the data folder. Tests compare it with path() and so need no case for each
        // engine.
        const auto firma = data::TdmG::FindFirma(id);
        if (!firma->SharedSchema().isEmpty())
            return data::ProgramServerConnection() + QLatin1Char('#') + firma->SharedSchema();
        return db::storageFile(db::StoragePart::CompanyShared, firma->DataDir());
    }

    std::unique_ptr<db::Database> m_local;
    std::unique_ptr<data::TdmG> m_dmG;
    std::unique_ptr<data::TdmLsys> m_lsys;
    int m_alfa = 0, m_beta = 0, m_gama = 0;
};

TEST_P(CompanySwitch, OpenPointsTheDataModulesAtTheCompany)
{
    auto* agenda = CreateForm<TAgendaOkno>(QStringLiteral("Pokladna"));
    // One second is taken off, so a time of use that was stored in whole seconds still does not
    // compare as earlier than the start of the test.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QString error;
    ASSERT_TRUE(m_main->OpenFirmaByIdEx(m_alfa, error, true)) << error.toStdString();
    EXPECT_TRUE(IsFirmaOpen());
    EXPECT_EQ(m_main->Firma()->ID(), m_alfa);
    EXPECT_EQ(data::CurrentFirma()->FirmaId(), m_alfa);
    ASSERT_NE(m_lsys->dbS(), nullptr);
    // These are comparisons of addresses: the module has to work on the very database objects that
    // the switch opened, not on connections of its own.
    EXPECT_EQ(m_lsys->dbS(), m_main->FirmaSwitch().SharedDatabase());
    EXPECT_EQ(m_lsys->dbL(), m_main->FirmaSwitch().LocalDatabase());
    EXPECT_EQ(m_lsys->dbS()->path(), SharedFile(m_alfa));
    // Reports' description files name the two parts.
    EXPECT_EQ(reports::FindReportDatabase(QStringLiteral("PELORNSS")), m_lsys->dbS());
    EXPECT_EQ(reports::FindReportDatabase(QStringLiteral("PELORNLS")), m_lsys->dbL());
    EXPECT_TRUE(m_dmG->IsFirmaOpen());
    EXPECT_EQ(m_dmG->FirmaKind(), QStringLiteral("P"));
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("Pelorn 2008, Firma Alfa"));
    // One notice for one opening, although several modules were redirected along the way.
    EXPECT_EQ(agenda->FirmaChanges, 1);
    EXPECT_GE(data::TdmG::FindFirma(m_alfa)->KdyPouziti(), before);
    EXPECT_TRUE(error.isEmpty());
    FreeForm(agenda);
}

TEST_P(CompanySwitch, SwitchKeepsTheDataWindowsAndCloseEndsEverything)
{
    m_main->OpenFirmaById(m_alfa, false);
    // Kept as an address for a comparison after the switch. It must not be dereferenced then,
    // because the old company's database may be gone.
    const db::Database* alfaShared = m_lsys->dbS();
    auto* agenda = CreateForm<TAgendaOkno>(QStringLiteral("Pokladna"));
    QPointer<TAgendaOkno> alive = agenda;
    // The guarded pointers turn null when a window is deleted, so the test can ask which windows
    // are left without touching deleted ones.
    QPointer<TfmAbsDb> dataWindow = CreateForm<TfmAbsDb>();
    QPointer<TfmPreview> preview = CreateForm<TfmPreview>();
    QPointer<TfmKAbsTskp> officialForm = CreateForm<TfmKAbsTskp>();
    QPointer<TfmFirmaNastaveni> settings = CreateForm<TfmFirmaNastaveni>();
    // The count goes by the start of the object name: fmCPokladna matches fmC, and nothing open
    // begins with fmL. The agenda window is called fmTestMdi and stays out of it.
    EXPECT_EQ(m_main->CountDataWindowsWithPrefix(QStringLiteral("fmC")), 1);
    EXPECT_EQ(m_main->CountDataWindowsWithPrefix(QStringLiteral("fmL")), 0);
    m_main->OpenFirmaById(m_beta, false);
    test::Flush();
    // A switch is gentler than a close. The grid window and the settings can show the new company
    // and remain, while the preview and the official form hold content of the old one and are
    // closed.
    EXPECT_TRUE(dataWindow);
    EXPECT_TRUE(settings);
    EXPECT_FALSE(preview);
    EXPECT_FALSE(officialForm);
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(m_main->Firma()->ID(), m_beta);
    EXPECT_EQ(m_lsys->dbS()->path(), SharedFile(m_beta));
    EXPECT_EQ(reports::FindReportDatabase(QString()), m_lsys->dbS());
    EXPECT_EQ(reports::FindReportDatabase(QStringLiteral("PELORNLS")), m_lsys->dbL());
    // The work database is attached to the new company's tables, no more to
    // the old one's; also when an earlier test of this program removed the
    // temporary folder the instance's work file lay in (it is made anew).
    EXPECT_NE(reports::ReportWorkAttachedTo(), alfaShared);
    EXPECT_EQ(reports::ReportWorkAttachedTo(), m_lsys->dbS());
    EXPECT_EQ(m_dmG->FirmaKind(), QStringLiteral("J"));
    // The window was created after Alfa had been opened, so it has seen the switch to Beta alone.
    // The close further down brings the count to 2.
    EXPECT_EQ(agenda->FirmaChanges, 1);
    ASSERT_TRUE(alive);

    m_main->CloseFirma();
    test::Flush();
    EXPECT_FALSE(dataWindow);
    EXPECT_FALSE(settings);
    EXPECT_FALSE(IsFirmaOpen());
    EXPECT_EQ(data::CurrentFirma(), nullptr);
    EXPECT_EQ(m_lsys->dbS(), nullptr);
    EXPECT_EQ(m_lsys->dbL(), nullptr);
    EXPECT_EQ(reports::FindReportDatabase(QStringLiteral("PELORNLS")), nullptr);
    // Closing has to detach the report work database too, or it would go on holding tables of a
    // company that is no longer open.
    EXPECT_EQ(reports::ReportWorkAttachedTo(), nullptr);
    EXPECT_FALSE(m_dmG->IsFirmaOpen());
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("Pelorn 2008"));
    EXPECT_EQ(agenda->FirmaChanges, 2);
    FreeForm(agenda);
}

TEST_P(CompanySwitch, RefusedWhileAWindowHoldsAnUnsavedRecord)
{
    m_main->OpenFirmaById(m_alfa, false);
    auto* agenda = CreateForm<TAgendaOkno>(QStringLiteral("Pokladna"));
    // Puts the table into edit state without changing a value; that is already enough for the
    // switch to be refused.
    agenda->table.Edit();
    QString error;
    EXPECT_FALSE(m_main->OpenFirmaByIdEx(m_beta, error, true));
    // This refusal is told to the user in a box that names the window, so the error text stays
    // empty and a caller must not read that as success. The returned false is what counts.
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.at(0), UnsavedAgendaText(QStringLiteral("Pokladna")));
    EXPECT_EQ(m_main->Firma()->ID(), m_alfa);
    EXPECT_EQ(m_lsys->dbS()->path(), SharedFile(m_alfa));
    // The refusal neither posts nor cancels the record, so the user can go on with it.
    EXPECT_EQ(agenda->table.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(agenda->FirmaChanges, 0);
    FreeForm(agenda);
}

TEST_P(CompanySwitch, RefusedForACompanyTheUserMayNotOpen)
{
    m_main->OpenFirmaById(m_alfa, false);
    QString error;
    EXPECT_FALSE(m_main->OpenFirmaByIdEx(m_gama, error, true));
    // The access check comes before the old company is let go, so Alfa stays open with its
    // databases in place.
    EXPECT_EQ(error, QStringLiteral("Nemáte přístupové oprávnění k firmě Firma Gama."));
    EXPECT_EQ(m_main->Firma()->ID(), m_alfa);
    EXPECT_EQ(m_lsys->dbS()->path(), SharedFile(m_alfa));
    // A refused company must not get a time of use.
    EXPECT_TRUE(data::TdmG::FindFirma(m_gama)->KdyPouziti().isNull());

    // The two calls report differently: OpenFirmaByIdEx hands the text to the caller, whereas this
    // one shows the same text in a box.
    m_main->OpenFirmaById(m_gama, false);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.at(0), QStringLiteral("Nemáte přístupové oprávnění k firmě Firma Gama."));
}

TEST_P(CompanySwitch, ACompanyWithoutDataLeavesNoCompanyOpen)
{
    m_main->OpenFirmaById(m_alfa, false);
    const int delta = MakeFirma(QStringLiteral("Delta"), QStringLiteral("P"), false, false);
    // The access is saved through a separate object, so the current user still holds the old list
    // until it is loaded again below. Without that load the test would meet the access check and
    // not the missing data.
    data::TBoUser eva(DbUser);
    eva.SetID(CurrentUser->ID());
    eva.Load();
    eva.SetFirmaAccess(delta, true);
    ASSERT_GT(eva.Save(), 0);
    CurrentUser->Load();

    QString error;
    EXPECT_FALSE(m_main->OpenFirmaByIdEx(delta, error, true));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Chyba při připojování dat Firma Delta\n"))) << error.toStdString();
    // Unlike a refusal, this failure comes after Alfa has been closed. The program does not go
    // back to it but ends with no company and with the modules detached.
    EXPECT_FALSE(IsFirmaOpen());
    EXPECT_EQ(m_lsys->dbS(), nullptr);
    EXPECT_FALSE(m_dmG->IsFirmaOpen());
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("Pelorn 2008"));
}

TEST_P(CompanySwitch, ExitRecordsTheOpenCompany)
{
    m_main->OpenFirmaById(m_alfa, false);
    m_main->close();
    TExIniFile ini(UserIni());
    EXPECT_EQ(ReadStartUpFirmaId(ini), m_alfa);
}

TEST_P(CompanySwitch, NetworkedCompanyOpensOnTheServerAndASecondStationSharesItsRows)
{
    const bool server = GetParam() == data::test::Engine::Postgres;
    QString error;
    ASSERT_TRUE(m_main->OpenFirmaByIdEx(m_beta, error, true)) << error.toStdString();
    db::Database* shared = m_lsys->dbS();
    ASSERT_NE(shared, nullptr);
    // Where the shared part lies follows the engine of the test: on the server with Postgres, in a
    // file otherwise.
    EXPECT_EQ(shared->isServer(), server);
    EXPECT_EQ(shared->path(), SharedFile(m_beta));
    EXPECT_FALSE(m_lsys->dbL()->isServer());  // the local part stays the station's file
    // The table is asked for by its old file name, and the returned name is what the statements
    // below use, so they work on both engines.
    const QString table = shared->requireTable(QStringLiteral("LFirmaUc.DB"));
    shared->exec(db::SqlBuilder::insert(table, {QStringLiteral("NazevUctu"), QStringLiteral("BaUcet")},
                                        {QStringLiteral("Účet první stanice"), QStringLiteral("1-11")}));

    // A second station lists the company, gets its own local part and opens the same shared part.
    PrgParam->SetIdStanice(QStringLiteral("ST2"));
    // Connecting a station to an existing company needs this right. It is set on the current user
    // in memory.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightZalozit);
    data::TBoFirmy firmy;
    QString message;
    // Returns the company's ID when it succeeds; the message explains any other result.
    ASSERT_EQ(firmy.ConnectFirmaById(m_beta, message), m_beta) << message.toStdString();
    const auto firma = firmy.LoadFirma(m_beta);
    EXPECT_TRUE(firma->IsOnThisStation());
    // The second station has database objects of its own, so a row it can read has really passed
    // through the shared storage and not through a common connection.
    TFirmaDatabases station2;
    ASSERT_TRUE(OpenFirmaDatabaseFiles(*firma, station2, error)) << error.toStdString();
    EXPECT_EQ(station2.Shared->path(), shared->path());
    db::SqlBuilder q;
    q.raw(QStringLiteral("select BaUcet from "))
        .ident(table)
        .raw(QStringLiteral(" where NazevUctu = "))
        .value(QStringLiteral("Účet první stanice"));
    EXPECT_EQ(station2.Shared->scalar(q).toString(), QStringLiteral("1-11"));
    station2.Shared->exec(db::SqlBuilder::insert(table, {QStringLiteral("NazevUctu"), QStringLiteral("BaUcet")},
                                                 {QStringLiteral("Účet druhé stanice"), QStringLiteral("2-22")}));
    // Counted over the first station's connection: its own row plus the one just inserted by the
    // second makes 2, without reopening anything.
    EXPECT_EQ(shared->rowCount(table), 2);
}

TEST_P(CompanySwitch, ANetworkedCompanyWhoseSchemaIsGoneIsNotOpened)
{
    if (GetParam() != data::test::Engine::Postgres)
        GTEST_SKIP() << "the shared part lies on the server only with the program's tables there";
    // The name of the schema is fetched before the drop, from the company's record, which stays in
    // place. The company is thus still listed and accessible, and opening it fails on the data
    // alone.
    const QString schema = data::TdmG::FindFirma(m_beta)->SharedSchema();
    m_server->exec(QStringLiteral("drop schema ") + db::quoteIdentifier(schema) + QStringLiteral(" cascade"));
    QString error;
    EXPECT_FALSE(m_main->OpenFirmaByIdEx(m_beta, error, true));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Chyba při připojování dat Firma Beta\n"))) << error.toStdString();
    EXPECT_FALSE(IsFirmaOpen());
    EXPECT_EQ(m_lsys->dbS(), nullptr);
}

TEST_P(CompanySwitch, ConfirmationsReachEveryDataModuleAndTheFileAtOnce)
{
    // The starting state is checked first, so that the false below is known to come from the
    // setter.
    EXPECT_TRUE(m_dmG->taObce.ConfirmUsrDelete());
    m_main->SetConfDel(false);
    EXPECT_FALSE(m_dmG->taObce.ConfirmUsrDelete());
    EXPECT_FALSE(m_dmG->taBanky.ConfirmUsrDelete());
    // Confirmation of saving is a separate option and must not change along with confirmation of
    // deleting.
    EXPECT_TRUE(m_dmG->taBanky.ConfirmUsrPost());
    TExIniFile ini(UserIni());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("ConfDel"), {}), QStringLiteral("0"));
}

TEST_P(CompanySwitch, StatusBarShowsTheSharedDataFolderOfTheCompany)
{
    m_main->OpenFirmaById(m_beta, false);
    const int company = CompanyPanelIndex(m_main->StatusBarState());
    // The logon is unprotected here, so there is no user panel and the folder stands right after
    // the text panel, at 1. The three panels are text, folder and the narrow one at the end.
    ASSERT_EQ(company, 1);
    ASSERT_EQ(m_main->StatusPanels().size(), 3);
    auto* panel = m_main->StatusBar()->findChild<QLabel*>(QStringLiteral("sbPanel1"));
    ASSERT_NE(panel, nullptr);
    // The panel is just 24 pixels wide, so the folder is given in full in its tool tip.
    EXPECT_EQ(panel->toolTip(), m_main->Firma()->DataDir());
    EXPECT_EQ(panel->width(), 24);
    m_main->OpenFirmaById(m_alfa, false);
    // Alfa is not shared over the network, so both extra panels have to go again.
    EXPECT_EQ(m_main->StatusPanels().size(), 1);
}

TEST_P(CompanySwitch, AUserWhoLostTheCompanyHasItClosed)
{
    m_main->OpenFirmaById(m_alfa, false);
    // With the access still in place the call must change nothing; this rules out that it closes
    // the company in any case.
    m_main->CloseIfNoAccess();
    EXPECT_TRUE(IsFirmaOpen());
    data::TBoUser eva(DbUser);
    eva.SetID(CurrentUser->ID());
    eva.Load();
    eva.SetFirmaAccess(m_alfa, false);
    ASSERT_GT(eva.Save(), 0);
    // The change was saved through another object, so the current user has to be loaded again
    // before the check can notice the loss.
    CurrentUser->Load();
    m_main->CloseIfNoAccess();
    EXPECT_FALSE(IsFirmaOpen());
    EXPECT_EQ(m_lsys->dbS(), nullptr);
}

TEST_P(CompanySwitch, StartUpQuestionOnlyWithoutAnOpenCompany)
{
    int managerOpened = 0;
    m_main->SetCompanyManagerOpener([&] { ++managerOpened; });
    m_main->OfferOpenFirma();
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.at(0),
              QStringLiteral("Není aktivní žádná firma. Chcete otevřít dialog pro otevření dat firmy"));
    EXPECT_EQ(managerOpened, 0);  // No is the default answer
    m_main->OpenFirmaById(m_alfa, false);
    // With a company open nothing is asked, so the count of boxes stays at 1.
    m_main->OfferOpenFirma();
    EXPECT_EQ(m_boxes.texts.size(), 1);
}

TEST_P(CompanySwitch, ClosingPastTheBackupIntervalOffersTheBackupFirst)
{
    m_main->OpenFirmaById(m_alfa, true);  // used now, never backed up
    m_main->close();
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << "no backup wizard, no question";

    int wizardRuns = 0;
    // The argument tells the wizard that the program is to close once the backup is done.
    m_main->SetBackupWizardOpener([&](bool closeAfter) {
        EXPECT_TRUE(closeAfter);
        ++wizardRuns;
    });
    // The close above hid the window without deleting it, so it is shown again and the same form
    // can be closed another time.
    m_main->show();
    m_main->close();
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << "the user may not back up";

    // The three conditions are added one after another: an overdue backup, a wizard to run and the
    // right to back up. Only with this last one does the question appear.
    CurrentUser->SetRight(data::FirmaAll, 7050, true, 101);
    m_main->show();
    // close() returns false because the window declines to close while the wizard is at work. The
    // window therefore has to be visible still.
    EXPECT_FALSE(m_main->close());  // the default answer Yes runs the wizard
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.at(0), QStringLiteral("Uplynul nastavený interval pro zálohování.\nDoporučujeme "
                                                  "zálohovat data pravidelně jak na pevný disk tak i na výměnná "
                                                  "média.\n\nChcete zálohovat data?"));
    EXPECT_EQ(wizardRuns, 1);
    EXPECT_TRUE(m_main->isVisible());

    // The second half of the exit, called when the backup is finished. It closes without asking
    // again, which the unchanged count of 1 shows, and still records the open company as an
    // ordinary exit does.
    m_main->CloseAfterBackup();
    EXPECT_FALSE(m_main->isVisible());
    EXPECT_EQ(m_boxes.texts.size(), 1);
    TExIniFile ini(UserIni());
    EXPECT_EQ(ReadStartUpFirmaId(ini), m_alfa);
}

TEST_P(CompanySwitch, ThousandsSeparatorReachesTheDataModules)
{
    // Set to false first, so the change to true afterwards is seen to arrive as well, whatever the
    // value at the start.
    m_main->SetSepThousand(false);
    EXPECT_FALSE(m_dmG->SepThousand());
    m_main->SetSepThousand(true);
    EXPECT_TRUE(m_dmG->SepThousand());
    TExIniFile ini(UserIni());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("SepThousand"), {}), QStringLiteral("1"));
}

PELORN_DATA_BOTH_ENGINES(CompanySwitch);

}  // namespace
}  // namespace pelorn::shell

#include "QFMainTest.moc"
