/*
 * Drives the register windows over the program's own data (banks, municipalities, legal forms, tax
 * offices, correspondences, the calendar, the tax obligations) the way a user would, and checks
 * the screen against what is stored. One database, general data module and main window serve the
 * whole suite, so a table's state, filter, marks and the user's rights carry over from test to
 * test unless they are put back. A fixture test usually opens a window through its Show function,
 * acts through the grid, menu or keyboard, lets pending events run with Flush(), and then reads
 * the result from the window, the module's table or the database itself. Message boxes never wait
 * for a person: a handler that lives as long as the test object records and answers them.
 */
#include "office/forms/EGBanky.h"
#include "office/forms/EGDane.h"
#include "office/forms/EGFinUrad.h"
#include "office/forms/EGKalendar.h"
#include "office/forms/EGObce.h"
#include "office/forms/EGPravFrm.h"
#include "office/forms/EGSouvz.h"
#include "office/forms/QOfficeFormsCommands.h"

#include "data/tables/MakeTables.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QAccessEntities.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbSearch.h"
#include "framework/QFViewAdm.h"
#include "framework/QFormServices.h"
#include "framework/QGridViews.h"
#include "framework/QMainCommandRegistry.h"
#include "framework/QSavedFilters.h"
#include "reports/data/QRepPrint.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"

#include "framework/FrameworkTestSupport.h"
#include "GeneralDataSuite.h"

#include <QApplication>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QCalendarWidget>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::office::test {
namespace {

using namespace pelorn::shell::test;
using dataset::TDataSetState;
using shell::TfmAbs;

// Records every message box and answers it with Answer, or with its
// default button while Answer is 0.
class TAnsweringBoxes : public TMsgBoxHandler {
public:
    // SetMsgBoxHandler() hands back the handler it replaces, and the destructor puts that one
    // back, so these objects may be nested as long as they end in reverse order. Texts and Answer
    // are declared before m_previous and are therefore already built when the object registers
    // itself here.
    TAnsweringBoxes() : m_previous(SetMsgBoxHandler(this)) {}
    ~TAnsweringBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString& /*caption*/, const QString& text, int flags) override
    {
        Texts << text;
        // Without an answer set, the box's own flags decide. A test that needs a "yes", such as a
        // deletion after a question, sets Answer to IDYES before the step that asks.
        return Answer ? Answer : MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    QStringList Texts;
    int Answer = 0;

private:
    TMsgBoxHandler* m_previous;
};

// The program data of a fresh installation (both parts made by the table
// structures and filled with the registers the program carries), the general
// data module over them, a user with full rights on the three registers and
// the main window: made once for the suite, the windows once per test.
class GRegisters : public ::testing::Test {
protected:
    // Order matters here: the suite object makes the data and the main window, then the short
    // pointers are copied from it, and only then are labels, focus and commands set up on them.
    static void SetUpTestSuite()
    {
        s_suite.SetUp({7210, 7220, 7230, 7240, 6050}, false);
        s_local = s_suite.Local;
        s_dmG = s_suite.dmG;
        s_main = s_suite.Main;
        // A fatal assertion returns from this function, so the lines below do not run on a null
        // data module.
        ASSERT_NE(s_dmG, nullptr);
        s_dmG->SetTableConfirmations(false, false);
        // The captions of the module's own tables and fields, as the program
        // block gives them at start-up.
        s_dmG->ApplyDisplayLabels(*s_dmG);
        // Qt reports a focus widget only in an active window, and several tests send their keys to
        // a focused editor or to QApplication::focusWidget(). The result of the wait is dropped,
        // so a timeout does not fail the suite at this point.
        s_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&s_main->Window);
        RegisterOfficeFormsCommands();
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of the set-up: the commands go while the module and the
        // main window still exist, and the copied pointers are cleared last so that none is left
        // pointing at something released.
        UnregisterOfficeFormsCommands();
        s_suite.TearDown();
        s_local = nullptr;
        s_dmG = nullptr;
        s_main = nullptr;
    }
    // Runs also after a test that stopped at an ASSERT, so it cannot assume which windows are open
    // or what state a table was left in. The boxes member is still alive here, so a question
    // raised while cancelling or closing is answered too.
    void TearDown() override
    {
        for (TFTable* t : {&s_dmG->taBanky, &s_dmG->taObce, &s_dmG->taPravFrm, &s_dmG->taFinUrad, &s_dmG->taSouvz,
                           &s_dmG->taKalendar}) {
            // Active() keeps Cancel() away from a closed table; the calendar test closes
            // taKalendar itself, and a failure there could leave it so.
            if (t->State() != TDataSetState::dsBrowse && t->Active())
                t->Cancel();
            if (t->Filtered())
                t->SetFiltered(false);
        }
        // The view manager goes before the register windows, since it was opened for one of them.
        if (shell::fmViewAdm)
            shell::FreeForm(shell::fmViewAdm);
        // The next test relies on these pointers being empty again: an opener answers false only
        // when it makes a new window, and the reminder test expects no calendar at its start.
        FreeForm(fmGBanky.data());
        FreeForm(fmGObce.data());
        FreeForm(fmGPravFrm.data());
        FreeForm(fmGFinUrad.data());
        FreeForm(fmGSouvz.data());
        FreeForm(fmGKalendar.data());
        Flush();
        // Each test opens the registers with their declared layout.
        QDir(data::LastViewsDir()).removeRecursively();
    }

    // Accepts null, so TearDown() can pass every window pointer whether or not the test opened
    // that window.
    static void FreeForm(TfmAbs* form)
    {
        if (form)
            shell::FreeForm(form);
    }
    // Meant for one call per test: the opener returns false when it makes the window and true when
    // the window already stood. The check is EXPECT because a fatal gtest assertion cannot be used
    // in a function that returns a value; callers assert the returned pointer instead.
    static TfmGBanky* OpenBanky()
    {
        EXPECT_FALSE(ShowGBankyForm());
        Flush();
        return fmGBanky.data();
    }
    // Counts through a table object of its own, so a filter, the position or an unsaved edit on
    // the module's taBanky has no part in the number.
    static int StoredBanks()
    {
        dataset::TTable t(s_local);
        t.SetTableName(QStringLiteral("GBANKY"));
        t.Open();
        return t.RecordCount();
    }
    // Reads the stored value by the key Kod. For a code that is not in the table the result is an
    // invalid QVariant, which the deletion check relies on.
    static QVariant StoredBank(const QString& kod, const QString& field)
    {
        dataset::TTable t(s_local);
        t.SetTableName(QStringLiteral("GBANKY"));
        t.Open();
        return t.Lookup(QStringLiteral("Kod"), kod, field);
    }
    // The counterpart of StoredBank(): the value in the module's current record, including one
    // being inserted or edited and not yet saved.
    static QString Field(const QString& name) { return s_dmG->taBanky.FieldByName(name)->AsString(); }
    // Selects the column by its field name because positions depend on the layout. Columns without
    // a field are skipped, and an unknown name leaves the selection as it was without failing.
    // Giving the grid the focus also takes it from any detail editor.
    static void FocusColumn(TfmGBanky* form, const QString& field)
    {
        TFDBGrid* grid = form->FDBGrid1();
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == field)
                grid->SetSelectedIndex(c);
        grid->setFocus();
        Flush();
    }

    // The field descriptions offer fields to views and filters only for an
    // open company; the general data module is told of a double-entry one
    // for the length of a test.
    struct TOpenFirmaKind {
        // Tied to the object's lifetime so that the company kind is withdrawn even when an
        // assertion leaves the test early; otherwise the following tests would run as if a company
        // were open.
        TOpenFirmaKind() { s_dmG->SetFirmaKind(true, QStringLiteral("P")); }
        ~TOpenFirmaKind() { s_dmG->SetFirmaKind(false, QString()); }
    };

    // A member of the fixture, so each test starts with no recorded texts and with Answer at 0.
    TAnsweringBoxes boxes;

    static inline TGeneralDataSuite s_suite;
    static inline db::Database* s_local = nullptr;
    static inline data::TdmG* s_dmG = nullptr;
    static inline TFakeMain* s_main = nullptr;
};

TEST_F(GRegisters, BanksOpenAsAGridOfTheShippedRowsAndTheOpenerBringsTheOneWindowToFront)
{
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    EXPECT_EQ(banky->windowTitle(), QStringLiteral("Banky"));
    // Mode 2 goes with a hidden paTop; tests that need the detail editors switch to mode 5, where
    // paTop and the grid are both shown.
    EXPECT_EQ(banky->GetViewMode(), 2);
    EXPECT_FALSE(banky->paTop()->isVisible());
    EXPECT_EQ(banky->VisibleColumnFields(),
              QStringList({QStringLiteral("Kod"), QStringLiteral("Zkratka"), QStringLiteral("Nazev")}));
    EXPECT_GT(StoredBanks(), 3);
    EXPECT_EQ(banky->FDBGrid1()->model()->rowCount(), StoredBanks());

    // True now, because the window already exists. The pointer comparison and the count of
    // sub-windows holding it together show that nothing was made a second time.
    EXPECT_TRUE(ShowGBankyForm());
    EXPECT_EQ(fmGBanky.data(), banky);
    int frames = 0;
    for (QMdiSubWindow* sub : s_main->Area->subWindowList())
        frames += sub->widget() == banky ? 1 : 0;
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(s_main->Area->activeSubWindow(), banky->SubWindow());
}

TEST_F(GRegisters, EachRegisterShowsItsTableAndColumns)
{
    struct Case {
        std::function<bool()> show;
        std::function<TfmGAbsRegister*()> window;
        const char* caption;
        QStringList columns;
        TFTable* table;
        bool shippedRows;
    };
    // The window is given as a function, not as a pointer, because the fmG pointers are still
    // empty when this array is built and are filled only by the show call inside the loop.
    const Case cases[] = {
        {ShowGObceForm,
         [] { return static_cast<TfmGAbsRegister*>(fmGObce.data()); },
         "Obce",
         {QStringLiteral("PSC"), QStringLiteral("Obec"), QStringLiteral("Okres")},
         &s_dmG->taObce,
         true},
        {ShowGPravFrmForm,
         [] { return static_cast<TfmGAbsRegister*>(fmGPravFrm.data()); },
         "Právní formy",
         {QStringLiteral("PravniForma"), QStringLiteral("Nazev")},
         &s_dmG->taPravFrm,
         true},
        {ShowGFinUradForm,
         [] { return static_cast<TfmGAbsRegister*>(fmGFinUrad.data()); },
         "Finanční úřady",
         {QStringLiteral("CisloFU"), QStringLiteral("Nazev"), QStringLiteral("Ulice"), QStringLiteral("PSC"),
          QStringLiteral("Misto"), QStringLiteral("Telefon"), QStringLiteral("Fax"), QStringLiteral("Matrika")},
         &s_dmG->taFinUrad,
         true},
        {ShowGSouvzForm,
         [] { return static_cast<TfmGAbsRegister*>(fmGSouvz.data()); },
         "Souvztažnosti",
         {QStringLiteral("Ucet"), QStringLiteral("Text"), QStringLiteral("UcetMD"), QStringLiteral("UcetD")},
         &s_dmG->taSouvz,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_FALSE(c.show());
        TfmGAbsRegister* window = c.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(window->VisibleColumnFields(), c.columns);
        EXPECT_EQ(window->MainDataSet(), c.table);
        EXPECT_EQ(window->GetViewMode(), 2);
        // Correspondences carry no shipped rows, so only this check is left out for them; their
        // grid must still show exactly as many rows as the table has, even if that is 0.
        if (c.shippedRows) {
            EXPECT_GT(window->FDBGrid1()->model()->rowCount(), 0);
        }
        EXPECT_EQ(window->FDBGrid1()->model()->rowCount(), c.table->RecordCount());
        // The opener again: the one window comes to front.
        EXPECT_TRUE(c.show());
        EXPECT_EQ(c.window(), window);
        EXPECT_EQ(s_main->Area->activeSubWindow(), window->SubWindow());
        window->SubWindow()->resize(760, 440);
        Flush();
        EXPECT_FALSE(SaveScreenshot(window, shell::FormClassName(window)).isEmpty());
    }
    // The windows of the earlier passes are still open, so one walk over the area can look for two
    // of them. The || binds tighter than ?:, so a sub-window adds 1 if it holds either form and 0
    // otherwise; one frame for each gives 2.
    int frames = 0;
    for (QMdiSubWindow* sub : s_main->Area->subWindowList())
        frames += sub->widget() == fmGFinUrad.data() || sub->widget() == fmGSouvz.data() ? 1 : 0;
    EXPECT_EQ(frames, 2);
}

TEST_F(GRegisters, DispatcherAndCommandsFindTheRegistersByName)
{
    // Starts as true on purpose, so that the EXPECT_FALSE after the first call proves the
    // dispatcher wrote it. The third argument says whether a missing window may be made. For the
    // banks the calls give: not allowed, so null with found true; allowed, so a new window with
    // opened false; called again, so the same window with opened true. The letter case of the name
    // makes no difference.
    bool opened = true;
    bool found = false;
    EXPECT_EQ(OpenGFormByClassName(QStringLiteral("tfmgbanky"), opened, false, found), nullptr);
    EXPECT_TRUE(found);
    EXPECT_FALSE(opened);
    TfmAbs* banky = OpenGFormByClassName(QStringLiteral("TFMGBANKY"), opened, true, found);
    ASSERT_NE(banky, nullptr);
    EXPECT_EQ(banky, fmGBanky.data());
    EXPECT_FALSE(opened);
    EXPECT_EQ(OpenGFormByClassName(QStringLiteral("TfmGBanky"), opened, true, found), banky);
    EXPECT_TRUE(opened);
    // For an unknown name, found turns false and nothing is made, even though making is allowed. A
    // null result alone would be ambiguous, since a known but closed window gives null as well.
    EXPECT_EQ(OpenGFormByClassName(QStringLiteral("TfmGKalendarN"), opened, true, found), nullptr);
    EXPECT_FALSE(found);
    // The correspondences by their class name in lower case.
    TfmAbs* souvz = OpenGFormByClassName(QStringLiteral("tfmgsouvz"), opened, true, found);
    EXPECT_TRUE(found);
    EXPECT_FALSE(opened);
    ASSERT_NE(souvz, nullptr);
    EXPECT_EQ(souvz, fmGSouvz.data());
    EXPECT_EQ(OpenGFormByClassName(QStringLiteral("TFMGFINURAD"), opened, false, found), nullptr);
    EXPECT_TRUE(found);
    // Client management is not one of them.
    EXPECT_EQ(OpenGFormByClassName(QStringLiteral("TfmGPoplatnici"), opened, false, found), nullptr);
    EXPECT_FALSE(found);
    // Other windows reach them through the module dispatchers.
    TfmAbs* obce = shell::FindModuleFormByClassName(QStringLiteral("tfmgobce"), true);
    ASSERT_NE(obce, nullptr);
    EXPECT_EQ(obce, fmGObce.data());
    for (const char* name : {"miYBanky", "miYObce", "miYPravFrm", "miYFinUrady", "miUSouvztaznosti"})
        EXPECT_TRUE(shell::IsMainCommandRegistered(QString::fromLatin1(name))) << name;
    // FindMainCommand() returns something callable, and the second pair of parentheses runs it.
    // The loop above has just checked that both names used here are registered.
    shell::FindMainCommand(QStringLiteral("miYPravFrm"))();
    EXPECT_NE(fmGPravFrm.data(), nullptr);
    shell::FindMainCommand(QStringLiteral("miYFinUrady"))();
    EXPECT_NE(fmGFinUrad.data(), nullptr);
}

TEST_F(GRegisters, UserWithoutRightsOnTheRegisterIsRefused)
{
    struct Case {
        int entity;
        std::function<bool()> show;
        std::function<TfmAbs*()> window;
    };
    const Case cases[] = {
        {7230, ShowGPravFrmForm, [] { return static_cast<TfmAbs*>(fmGPravFrm.data()); }},
        {7240, ShowGFinUradForm, [] { return static_cast<TfmAbs*>(fmGFinUrad.data()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        // The handler is shared by the passes of this loop, so the texts of the earlier case must
        // go before exactly one box can be expected.
        boxes.Texts.clear();
        data::CurrentUser->SetRightState(data::FirmaAll, c.entity, 0, TfmAbs::kNoRightsLevel);
        EXPECT_FALSE(c.show());
        // The right is given back straight after the attempt and before any fatal assertion,
        // because the current user is shared by the suite and would otherwise stay without the
        // right in later tests.
        data::CurrentUser->SetRightState(data::FirmaAll, c.entity, 1, TfmAbs::kNoRightsLevel);
        // The false returned by the opener proves little by itself, as a newly made window returns
        // false too. The missing window and the single refusal text are what tell a refusal apart.
        EXPECT_EQ(c.window(), nullptr);
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Nemáte přístupové oprávnění pro ")))
            << boxes.Texts[0].toStdString();
    }
}

// The correspondences window checks no entity: a user without any right on
// the correspondences still opens it.
TEST_F(GRegisters, CorrespondencesOpenWithoutARight)
{
    data::CurrentUser->SetRightState(data::FirmaAll, data::EntitySouvztaznosti, 0, TfmAbs::kNoRightsLevel);
    EXPECT_FALSE(ShowGSouvzForm());
    data::CurrentUser->SetRightState(data::FirmaAll, data::EntitySouvztaznosti, 1, TfmAbs::kNoRightsLevel);
    ASSERT_NE(fmGSouvz.data(), nullptr);
    EXPECT_EQ(fmGSouvz->AccessEntity(), nullptr);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// The registers open at the last exit come back in their order, with no
// company open.
TEST_F(GRegisters, StartUpRestoresTheRegistersInTheirOrderWithoutACompany)
{
    // A precondition, not a result: with a company open, the restoring would not show what this
    // test is about.
    ASSERT_EQ(data::CurrentFirma(), nullptr);
    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(QStringLiteral("user.ini")));
    for (const char* name : {"TfmGSouvz", "TfmGFinUrad", "TfmGPravFrm", "TfmGBanky", "TfmGObce"})
        ini.WriteBool(QStringLiteral("StartUp"), QString::fromLatin1(name), true);
    // The names were written to the ini in exactly the reverse of the expected order, so windows
    // made in the order of the entries would fail the comparison below.
    RestoreGStartupForms(ini);
    Flush();
    QStringList made;
    // CreationOrder lists the windows as they were made, regardless of which was activated last.
    // All sub-windows are taken, so one left over from an earlier test would break the comparison.
    for (QMdiSubWindow* sub : s_main->Area->subWindowList(QMdiArea::CreationOrder))
        made << shell::FormClassName(sub->widget());
    EXPECT_EQ(made, QStringList({QStringLiteral("TfmGObce"), QStringLiteral("TfmGBanky"), QStringLiteral("TfmGPravFrm"),
                                 QStringLiteral("TfmGFinUrad"), QStringLiteral("TfmGSouvz")}));
}

TEST_F(GRegisters, RecordsAreInsertedEditedCancelledAndDeletedThroughTheLocalMenu)
{
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    // The record is typed into edKod and edNazev, which belong to the detail part; mode 2 would
    // leave that part hidden and the editors unable to take the focus.
    banky->SetViewMode(5);
    const int before = StoredBanks();
    FocusColumn(banky, QStringLiteral("Kod"));
    shell::TAbsDbMenu* menu = banky->pmEditor();
    ASSERT_TRUE(menu->RecordInsert());
    auto* edKod = banky->findChild<TFDBEdit*>(QStringLiteral("edKod"));
    auto* edNazev = banky->findChild<TFDBEdit*>(QStringLiteral("edNazev"));
    ASSERT_TRUE(edKod && edNazev);
    // Typed into the detail editors, saved with "Uložit a aktualizovat".
    edKod->setFocus();
    QTest::keyClicks(edKod, QStringLiteral("9990"));
    edNazev->setFocus();
    QTest::keyClicks(edNazev, QStringLiteral("Banka U Novaku"));
    // Moves the focus out of edNazev into the grid before saving, as a user would who goes on to
    // the grid's local menu.
    FocusColumn(banky, QStringLiteral("Nazev"));
    ASSERT_TRUE(menu->PostAndRefresh());
    EXPECT_EQ(StoredBanks(), before + 1);
    EXPECT_EQ(StoredBank(QStringLiteral("9990"), QStringLiteral("Nazev")).toString(), QStringLiteral("Banka U Novaku"));
    // The test typed only Kod and Nazev; the 3 in UID was filled in by the insertion itself.
    EXPECT_EQ(StoredBank(QStringLiteral("9990"), QStringLiteral("UID")).toInt(), 3);

    // An edit cancelled leaves the stored record as it was.
    ASSERT_TRUE(s_dmG->taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("9990"), {}));
    ASSERT_TRUE(menu->RecordEdit());
    // Changed through the field and not typed, since only the cancelling matters here. Afterwards
    // both the module's record and the stored row must still hold the old name: the first shows
    // the edit was dropped, the second that it had not been written.
    s_dmG->taBanky.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Jiná"));
    ASSERT_TRUE(menu->RecordCancel());
    EXPECT_EQ(Field(QStringLiteral("Nazev")), QStringLiteral("Banka U Novaku"));
    EXPECT_EQ(StoredBank(QStringLiteral("9990"), QStringLiteral("Nazev")).toString(), QStringLiteral("Banka U Novaku"));

    FocusColumn(banky, QStringLiteral("Nazev"));
    // Deletes the record the table stands on, which is still 9990 after the cancelled edit. Any
    // step added before this line must keep that position, or a shipped bank would go instead and
    // be missing for the rest of the suite.
    ASSERT_TRUE(menu->RecordDelete());
    EXPECT_EQ(StoredBanks(), before);
    EXPECT_FALSE(StoredBank(QStringLiteral("9990"), QStringLiteral("Nazev")).isValid());
}

TEST_F(GRegisters, FastSearchFindsCzechTextAndTakesAnApostropheAsAValue)
{
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    // A known starting point: the first row is not 0800, so reaching 0800 later shows that the
    // search moved the table. The column is focused before the search is switched on because the
    // search takes its field from it, as SearchFieldName() confirms.
    s_dmG->taBanky.First();
    FocusColumn(banky, QStringLiteral("Nazev"));
    shell::TAgendaSearch* search = shell::TAgendaSearch::Of(banky);
    search->ToggleFastSearch();
    Flush();
    ASSERT_TRUE(search->FastSearching());
    EXPECT_EQ(search->SearchFieldName(), QStringLiteral("Nazev"));
    search->edFastSearch()->setText(QStringLiteral("česká spoř"));
    Flush();
    EXPECT_EQ(Field(QStringLiteral("Kod")), QStringLiteral("0800"));
    // Text that would change an expression is searched literally: nothing
    // matches, and the position stays.
    search->edFastSearch()->setText(QStringLiteral("x' or 'a'='a"));
    Flush();
    EXPECT_EQ(Field(QStringLiteral("Kod")), QStringLiteral("0800"));
    search->EndFastSearch(false);
    EXPECT_FALSE(search->FastSearching());
}

TEST_F(GRegisters, FilterIsBuiltAndCleared)
{
    TOpenFirmaKind firma;
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    int ceske = 0;
    // The expected number is counted from the rows themselves, not written down, so it follows the
    // shipped data. It has to happen before the filter is applied; the assertion after it rules
    // out a comparison of nothing with nothing.
    for (s_dmG->taBanky.First(); !s_dmG->taBanky.Eof(); s_dmG->taBanky.Next())
        ceske += Field(QStringLiteral("Nazev")).startsWith(QStringLiteral("Česk")) ? 1 : 0;
    ASSERT_GT(ceske, 0);
    const int all = banky->FDBGrid1()->model()->rowCount();
    shell::TViewFilter filter;
    filter.Conditions.push_back(
        {QStringLiteral("Nazev"), shell::TViewFilterCond::StartsWith, QStringLiteral("Česk"), {}});
    // The condition goes to the table as text, its lines joined by newlines, and has no effect
    // yet. The first ToggleFilter() applies it and the second takes it off again, which must bring
    // back the full row count noted in all.
    s_dmG->taBanky.SetAdvFilterDfmText(filter.ToLines().join(QLatin1Char('\n')));
    FocusColumn(banky, QStringLiteral("Nazev"));
    shell::ToggleFilter(banky);
    EXPECT_TRUE(shell::IsFiltered(&s_dmG->taBanky));
    EXPECT_EQ(banky->FDBGrid1()->model()->rowCount(), ceske);
    shell::ToggleFilter(banky);
    EXPECT_FALSE(shell::IsFiltered(&s_dmG->taBanky));
    EXPECT_EQ(banky->FDBGrid1()->model()->rowCount(), all);
    // TearDown() only switches filtering off; the filter's text would stay on the shared table for
    // the next test.
    s_dmG->taBanky.SetAdvFilterDfmText(QString());
}

TEST_F(GRegisters, ViewIsSavedSwitchedAndDeletedInTheManager)
{
    TOpenFirmaKind firma;
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    shell::TfmViewAdm* adm = shell::ShowViewAdm(banky);
    ASSERT_NE(adm, nullptr);
    // One name for one question. Once it is used up, the callback returns false, as if the naming
    // had been cancelled.
    QStringList answers{QStringLiteral("Bez zkratky")};
    // Captures the local list by reference, while the manager lives on until TearDown(). The
    // callback must therefore not be invoked after the test body has ended.
    adm->AskName = [&](const QString&, const QString&, QString& text) {
        if (answers.isEmpty())
            return false;
        text = answers.takeFirst();
        return true;
    };
    // Run at once so that the index can be const; -1 stands for a missing column and is caught by
    // the assertion before it could be used to hide one.
    const int zkratka = [&] {
        for (int c = 0; c < banky->FDBGrid1()->ColumnCount(); ++c)
            if (banky->FDBGrid1()->ColumnField(c)->FieldName() == QLatin1String("Zkratka"))
                return c;
        return -1;
    }();
    ASSERT_GE(zkratka, 0);
    banky->FDBGrid1()->setColumnHidden(zkratka, true);
    adm->NewView();
    ASSERT_EQ(adm->lbSeznam->count(), 1);
    EXPECT_EQ(adm->lbSeznam->item(0)->text(), QStringLiteral("Bez zkratky"));

    // The column is shown again before the saved view is used. Without this step it would still be
    // hidden, and the check of the visible columns would pass even if UseView() did nothing.
    banky->FDBGrid1()->setColumnHidden(zkratka, false);
    adm->lbSeznam->setCurrentRow(0);
    adm->UseView();
    EXPECT_EQ(banky->VisibleColumnFields(), QStringList({QStringLiteral("Kod"), QStringLiteral("Nazev")}));
    EXPECT_EQ(banky->windowTitle(), QStringLiteral("Banky - Bez zkratky"));

    // Deleting a view needs a "yes" here. Besides the empty list, the test looks for files
    // beginning with fmGBanky_ in the views folder, so the view must be gone from the disk as
    // well.
    boxes.Answer = IDYES;
    adm->DeleteView();
    EXPECT_EQ(adm->lbSeznam->count(), 0);
    EXPECT_TRUE(QDir(data::UserViewsDir()).entryList({QStringLiteral("fmGBanky_*")}, QDir::Files).isEmpty());
}

TEST_F(GRegisters, RegisterGridUsesTheFieldInformationOfTheFrame)
{
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    EXPECT_EQ(banky->fiMaster().DataSource(), &s_dmG->dsBanky);
    // Compares addresses: the grid has to use this window's own fiMaster, not merely one with the
    // same content.
    EXPECT_EQ(banky->FDBGrid1()->FieldsInfo(), &banky->fiMaster());
    EXPECT_TRUE(banky->FDBGrid1()->HasFieldsInfo());
}

TEST_F(GRegisters, RecordTemplateIsSavedAndUsedWithoutTheKey)
{
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    ASSERT_TRUE(s_dmG->taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0100"), {}));
    ASSERT_TRUE(banky->SaveTemplate(QStringLiteral("Obchodní banka"), banky->GetRecordTemplateText()));
    EXPECT_TRUE(banky->TemplateNames().contains(QStringLiteral("Obchodní banka")));
    // Applying a template starts an insert on the shared table and fills it from the text. The key
    // stays empty, since a copied 0100 would collide with the bank the template was taken from.
    banky->ApplyRecordTemplateText(banky->LoadTemplateText(QStringLiteral("Obchodní banka")));
    EXPECT_EQ(s_dmG->taBanky.State(), TDataSetState::dsInsert);
    EXPECT_EQ(Field(QStringLiteral("Kod")), QString());
    EXPECT_EQ(Field(QStringLiteral("Zkratka")),
              StoredBank(QStringLiteral("0100"), QStringLiteral("Zkratka")).toString());
    EXPECT_EQ(Field(QStringLiteral("Nazev")), StoredBank(QStringLiteral("0100"), QStringLiteral("Nazev")).toString());
    // Guards the two comparisons above: if neither side held a name, they would agree without
    // anything having been copied.
    EXPECT_FALSE(Field(QStringLiteral("Nazev")).isEmpty());
    // The insert was only there to be looked at; cancelling keeps a bank without a code out of the
    // table.
    s_dmG->taBanky.Cancel();
    EXPECT_TRUE(banky->DeleteTemplate(QStringLiteral("Obchodní banka")));
    EXPECT_FALSE(banky->TemplateNames().contains(QStringLiteral("Obchodní banka")));
}

// The window offscreen with grid and detail: the picture is drawn and the
// grid holds the register's rows. PELORN_SCREENSHOTS, when set, receives
// the picture as "Banky.png".
TEST_F(GRegisters, ScreenshotShowsTheGridWithTheRegistersRowsAndTheDetail)
{
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    banky->SubWindow()->resize(640, 440);
    banky->SetViewMode(5);
    s_dmG->taBanky.First();
    Flush();
    const QImage picture = banky->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 400);
    EXPECT_GE(picture.height(), 300);
    const QString dir = qEnvironmentVariable("PELORN_SCREENSHOTS");
    if (!dir.isEmpty())
        picture.save(QDir(dir).filePath(QStringLiteral("Banky.png")));

    // Both parts are shown, and each holds drawn content (more than a
    // couple of colours: text on a background).
    EXPECT_TRUE(banky->paTop()->isVisible());
    EXPECT_TRUE(banky->paGrid()->isVisible());
    // Counts distinct colours in every second pixel of every second row, about a quarter of the
    // image: 640 by 440 would give 320 × 220 = 70400 samples. An area painted in one flat colour
    // gives 1 and fails the "more than 2" below.
    auto colours = [](const QImage& image) {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                seen.insert(image.pixel(x, y));
        return seen.size();
    };
    EXPECT_GT(colours(banky->FDBGrid1()->viewport()->grab().toImage()), 2);
    EXPECT_GT(colours(banky->DetailPanel()->grab().toImage()), 2);

    // The grid shows the register's rows, the first one on top.
    QAbstractItemModel* model = banky->FDBGrid1()->model();
    EXPECT_EQ(model->rowCount(), StoredBanks());
    int kod = -1;
    for (int c = 0; c < banky->FDBGrid1()->ColumnCount(); ++c)
        if (banky->FDBGrid1()->ColumnField(c)->FieldName() == QLatin1String("Kod"))
            kod = c;
    ASSERT_GE(kod, 0);
    // First() put the table on its first row, so grid row 0 and the detail editor checked below
    // must both belong to bank 0100.
    EXPECT_EQ(model->data(model->index(0, kod)).toString(), QStringLiteral("0100"));
    EXPECT_TRUE(banky->FDBGrid1()->visualRect(model->index(0, kod)).isValid());
    auto* edNazev = banky->findChild<TFDBEdit*>(QStringLiteral("edNazev"));
    ASSERT_NE(edNazev, nullptr);
    EXPECT_EQ(edNazev->text(), StoredBank(QStringLiteral("0100"), QStringLiteral("Nazev")).toString());
}

// "&Opis" prints what the grid shows. Until the preview window exists it
// prints through the print dialog, here set up to write a PDF file.
// The listing opens in the preview window; saved from there as PDF, its
// text is read back.
class TOpisPdf {
public:
    // The report code is given a pointer to m_output, which is already built when this body runs.
    // The destructor withdraws the pointer before the member is destroyed.
    TOpisPdf() { reports::SetReportOutput(&m_output); }
    ~TOpisPdf()
    {
        // The previews are closed first, while the output they were opened through is still
        // registered.
        for (reports::TfmPreview* preview : reports::OpenPreviews())
            shell::FreeForm(preview);
        reports::SetReportOutput(nullptr);
    }
    QString File() const { return m_dir.filePath(QStringLiteral("opis.pdf")); }
    // Saves what the open preview shows; false without one.
    bool Saved() const
    {
        // Exactly one preview must be open. With none there is nothing to save, and with two it
        // would be unclear which listing is meant; both give false, as does a save that leaves no
        // file.
        const QList<reports::TfmPreview*> previews = reports::OpenPreviews();
        return previews.size() == 1 && previews.first()->SaveReport(File(), 0) && QFile::exists(File());
    }
    QString Text() const
    {
        QProcess p;
        // Needs the pdftotext tool on the path. "-layout" keeps the columns side by side and the
        // final "-" sends the text to standard output. If the tool is missing or takes longer than
        // 60 seconds, the wait fails and the test with it.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File(), QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        // No-break spaces become ordinary ones, so that the searches for captions and counts match
        // however the listing spaced its words.
        return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x00A0), QLatin1Char(' '));
    }

private:
    QTemporaryDir m_dir;
    reports::qr::TQrReportOutput m_output;
};

TEST_F(GRegisters, OpisPrintsTheRowsAndColumnsOfTheGrid)
{
    // Declared before anything is opened and destroyed at the end of the test body, so the
    // previews are closed before TearDown() frees the register window they were printed from.
    TOpisPdf pdf;
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    FocusColumn(banky, QStringLiteral("Kod"));
    // The listing is started by its key, Shift+Alt+F6, sent to the grid; the next test calls
    // PrintListing() directly.
    QTest::keyClick(banky->FDBGrid1(), Qt::Key_F6, Qt::ShiftModifier | Qt::AltModifier);
    Flush();
    ASSERT_TRUE(pdf.Saved());
    const QString text = pdf.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Všechny záznamy"))) << text.toStdString();
    TFDBGrid* grid = banky->FDBGrid1();
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        // Columns that are hidden or have no field are passed over; only the captions of the
        // others are expected in the text.
        if (!grid->isColumnHidden(c) && grid->ColumnField(c)) {
            EXPECT_TRUE(text.contains(grid->ColumnField(c)->DisplayLabel()))
                << grid->ColumnField(c)->DisplayLabel().toStdString();
        }
    }
    const int rows = StoredBanks();
    ASSERT_GT(rows, 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Záznamů: %1").arg(rows))) << text.toStdString();
    EXPECT_TRUE(text.contains(StoredBank(QStringLiteral("0100"), QStringLiteral("Zkratka")).toString()));
}

TEST_F(GRegisters, OpisOfMarkedRowsPrintsOnlyThemAndLeavesTheTableAsItWas)
{
    TOpisPdf pdf;
    TfmGBanky* banky = OpenBanky();
    ASSERT_NE(banky, nullptr);
    TFTable& t = s_dmG->taBanky;
    t.First();
    const QString first = t.FieldByName(QStringLiteral("Kod"))->AsString();
    // Marks the first and the third row and leaves the table on the fourth, which is not marked.
    // The listing must therefore count 2 records, and the position to be restored differs from
    // both printed rows.
    t.MarkedRows().SetMarked(true);
    t.Next();
    t.Next();
    const QString third = t.FieldByName(QStringLiteral("Kod"))->AsString();
    t.MarkedRows().SetMarked(true);
    t.Next();
    const QString current = t.FieldByName(QStringLiteral("Kod"))->AsString();
    // Printing only the marked rows may need the table's filter or position for a while, so both
    // are noted here and compared afterwards.
    const QString filter = t.Filter();
    const bool filtered = t.Filtered();
    banky->PrintListing();
    Flush();
    ASSERT_TRUE(pdf.Saved());
    const QString text = pdf.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Označené záznamy"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Záznamů: 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(first));
    EXPECT_TRUE(text.contains(third));
    EXPECT_EQ(t.Filter(), filter);
    EXPECT_EQ(t.Filtered(), filtered);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Kod"))->AsString(), current);
    // The marks belong to the shared table and TearDown() does not remove them; the next listing
    // would again print only marked rows.
    t.MarkedRows().UnmarkAll();
}

// The calendar's days as the tests leave them: none, or a whole year.
void ClearCalendar(data::TdmG& g)
{
    // Deletes straight in the database, past the module's table. An open taKalendar is therefore
    // refreshed afterwards, or it could go on showing rows that are gone; a closed one stays
    // closed.
    db::Database& db = data::ProgramSharedDatabase();
    db.exec(db::SqlBuilder::remove(db.requireTable(QStringLiteral("GKALEND.DB"))));
    if (g.taKalendar.Active())
        g.taKalendar.Refresh();
}

TEST(KalendarColours, HolidaysMoneyGreenOverWeekendsGrey)
{
    // The flag decides before the weekday: 28 December 2008 is a Sunday but gets the holiday's
    // colour, while 23 March, a Sunday without the flag, gets the weekend's. A working day gives
    // an invalid QColor, meaning no colour of its own. The function needs only a date and a flag,
    // hence a plain TEST without windows or data.
    const struct {
        QDate date;
        bool holiday;
        QColor colour;
    } cases[] = {
        {QDate(2008, 3, 22), false, QColor(240, 240, 240)},  // Saturday
        {QDate(2008, 3, 23), false, QColor(240, 240, 240)},  // Sunday
        {QDate(2008, 3, 24), true, QColor(192, 220, 192)},   // Easter Monday
        {QDate(2008, 12, 28), true, QColor(192, 220, 192)},  // a Sunday marked as a holiday
        {QDate(2008, 3, 25), false, QColor()},               // a working day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(KalendarRowBackground(c.date, c.holiday), c.colour);
    }
}

TEST_F(GRegisters, CalendarGridRefusesADateTypedWrong)
{
    ClearCalendar(*s_dmG);
    EXPECT_FALSE(ShowGKalendarForm());
    Flush();
    TfmGKalendar* kal = fmGKalendar.data();
    ASSERT_NE(kal, nullptr);
    // Fills the emptied calendar, so that there is a row whose date can be typed over.
    kal->GenerateAction()->trigger();
    Flush();
    TFTable& t = s_dmG->taKalendar;
    const int rows = t.RecordCount();
    const QDate day = t.FieldByName(QStringLiteral("Datum"))->Value().toDate();
    TFDBGrid* grid = kal->FDBGrid1();
    int column = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == QStringLiteral("Datum"))
            column = c;
    ASSERT_GE(column, 0);
    grid->setFocus();
    grid->SetSelectedIndex(column);
    Flush();
    boxes.Texts.clear();
    // The first key opens the cell editor, the rest go into it.
    for (const QChar c : QStringLiteral("32.13.2026"))
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    // Return tries to take the typed text over. Day 32 and month 13 make no date, so exactly one
    // message must come. The keys go to whichever widget has the focus at that moment, because the
    // first key moved it from the grid to the cell editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Flush();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Chybné formátování data")});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Flush();
    // The checks that follow need the record as it was before the typing; if the two Escapes have
    // not ended the edit, it is cancelled here.
    if (t.State() != TDataSetState::dsBrowse)
        t.Cancel();
    EXPECT_EQ(t.RecordCount(), rows);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Datum"))->Value().toDate(), day);
    // Counts the rows in the database itself, so that a row added or lost behind the module's
    // table would be noticed as well.
    db::Database& db = data::ProgramSharedDatabase();
    auto st = db.prepare(db::SqlBuilder()
                             .raw(QStringLiteral("select count(*) from "))
                             .ident(db.requireTable(QStringLiteral("GKALEND.DB"))));
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.integer(0), rows);
}

TEST_F(GRegisters, CalendarGeneratesTheYearAndItsGridAndMonthFollowEachOther)
{
    ClearCalendar(*s_dmG);
    // The window opens the calendar itself, as at the program's start.
    s_dmG->taKalendar.Close();
    const QDate today = QDate::currentDate();
    EXPECT_FALSE(ShowGKalendarForm());
    Flush();
    TfmGKalendar* kal = fmGKalendar.data();
    ASSERT_NE(kal, nullptr);
    EXPECT_EQ(kal->windowTitle(), QStringLiteral("Kalendář"));
    EXPECT_EQ(kal->VisibleColumnFields(), QStringList({QStringLiteral("Datum"), QStringLiteral("CaNazevDne"),
                                                       QStringLiteral("Jmeno"), QStringLiteral("Svatek")}));
    // The command's caption names the year it makes, each time the menu opens.
    emit kal->pmEditor()->aboutToShow();
    EXPECT_EQ(kal->GenerateAction()->text(), QStringLiteral("Do&plnit záznamy pro rok %1").arg(today.year()));
    kal->GenerateAction()->trigger();
    Flush();
    TFTable& t = s_dmG->taKalendar;
    // 365 or 366, depending on the current year, so the expectation also holds in a leap year.
    EXPECT_EQ(t.RecordCount(), QDate(today.year(), 1, 1).daysInYear());
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
    // The grid comes back to the day the month calendar shows.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Datum"))->Value().toDate(), today);
    EXPECT_EQ(kal->MonthCalendar()->selectedDate(), today);
    emit kal->pmEditor()->aboutToShow();
    // Now that the current year is filled, the menu offers the next one. The caption is worked out
    // when the menu is about to show, which is why the signal is emitted by hand before each
    // check.
    EXPECT_EQ(kal->GenerateAction()->text(), QStringLiteral("Do&plnit záznamy pro rok %1").arg(today.year() + 1));

    // The grid moves the month calendar, the month calendar the grid.
    const QDate march(today.year(), 3, 2);
    ASSERT_TRUE(t.Locate(QStringLiteral("Datum"), march));
    Flush();
    EXPECT_EQ(kal->MonthCalendar()->selectedDate(), march);
    const QDate april(today.year(), 4, 15);
    // The opposite direction: the date is chosen in the month calendar and the table has to
    // follow. The month calendar is checked again afterwards, because the table's move is reported
    // back to it and must not shift the selection.
    kal->MonthCalendar()->setSelectedDate(april);
    Flush();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Datum"))->Value().toDate(), april);
    EXPECT_EQ(kal->MonthCalendar()->selectedDate(), april);

    kal->TodayAction()->trigger();
    Flush();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Datum"))->Value().toDate(), today);
    EXPECT_EQ(kal->MonthCalendar()->selectedDate(), today);

    // A lookup with an empty value finds today; a date finds its day.
    t.Locate(QStringLiteral("Datum"), march);
    // The table was put on 2 March just before, so arriving at today is normally a real move and
    // not simply the old position.
    kal->LocateLookupValue(QStringLiteral("Datum"), QVariant());
    EXPECT_EQ(t.FieldByName(QStringLiteral("Datum"))->Value().toDate(), today);
    kal->LocateLookupValue(QStringLiteral("Datum"), QVariant(april));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Datum"))->Value().toDate(), april);

    bool opened = false;
    bool found = false;
    EXPECT_EQ(OpenGFormByClassName(QStringLiteral("tfmgkalendar"), opened, true, found), kal);
    EXPECT_TRUE(found);
    EXPECT_TRUE(opened);

    kal->SetViewMode(5);
    kal->SubWindow()->resize(900, 640);
    Flush();
    EXPECT_FALSE(SaveScreenshot(kal, QStringLiteral("TfmGKalendar")).isEmpty());
    ClearCalendar(*s_dmG);
}

TEST_F(GRegisters, StartUpReminderOpensTheCalendarOnTheMarkedDayOnlyWithAReminder)
{
    ClearCalendar(*s_dmG);
    const QDate today = QDate::currentDate();
    // An empty calendar has nothing to remind of: the answer is false and no window is made.
    EXPECT_FALSE(ShowCalendarReminders(today));
    EXPECT_EQ(fmGKalendar.data(), nullptr);

    db::Database& db = data::ProgramSharedDatabase();
    // Three days in a row, of which only today has Upozornit set, since d == today is false for
    // its neighbours. The window must therefore pick the row by the flag and the date and not just
    // take the first one.
    for (const QDate& d : {today.addDays(-1), today, today.addDays(1)})
        db.exec(db::SqlBuilder::insert(db.requireTable(QStringLiteral("GKALEND.DB")),
                                       {QStringLiteral("Datum"), QStringLiteral("Upozornit")}, {d, d == today}));
    EXPECT_TRUE(ShowCalendarReminders(today));
    Flush();
    ASSERT_NE(fmGKalendar.data(), nullptr);
    TFTable& t = s_dmG->taKalendar;
    EXPECT_EQ(t.FieldByName(QStringLiteral("Datum"))->Value().toDate(), today);
    EXPECT_TRUE(t.MarkedRows().IsMarked());
    // The reminder marked the row in the shared table; the mark is removed along with the test's
    // days.
    t.MarkedRows().UnmarkAll();
    ClearCalendar(*s_dmG);
}

TEST_F(GRegisters, TaxObligationsByYearWithTheModulesRulesOnEveryChange)
{
    db::Database& db = data::ProgramSharedDatabase();
    const QString table = db.requireTable(QStringLiteral("GDane.DB"));
    db.exec(db::SqlBuilder::remove(table));
    const struct {
        int klic;
        QDate datum;
        const char* popis;
        bool system;
    } rows[] = {
        {901, QDate(2008, 1, 25), "DPH za prosinec", false},
        {902, QDate(2008, 3, 31), "Daň z příjmů", true},
        {903, QDate(2009, 1, 26), "DPH za prosinec 2008", false},
    };
    for (const auto& r : rows)
        db.exec(db::SqlBuilder::insert(
            table, {QStringLiteral("Klic"), QStringLiteral("Datum"), QStringLiteral("Popis"), QStringLiteral("System")},
            {r.klic, r.datum, QString::fromUtf8(r.popis), r.system}));
    // The rows were written directly to the database, so the module's table is closed and opened
    // again to read them.
    s_dmG->taDane.Close();
    s_dmG->taDane.Open();

    TfmnGDane dialog(&s_main->Window);
    dialog.show();
    Flush();
    QStandardItemModel* model = dialog.Model();
    // Years form the top lines and obligations their children: 2008 with two and 2009 with one,
    // three obligations under two lines.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->item(0)->text(), QStringLiteral("2008"));
    EXPECT_EQ(model->item(0)->rowCount(), 2);
    EXPECT_EQ(model->item(1)->rowCount(), 1);
    EXPECT_TRUE(dialog.grDane->isExpanded(model->item(0)->index()));
    // The second child of 2008 is the system row of 31 March, drawn grey; the first one, of 25
    // January, is an ordinary row and must not be.
    EXPECT_EQ(model->item(0)->child(1, 1)->background().color(), QColor(192, 192, 192));
    EXPECT_NE(model->item(0)->child(0, 1)->background().color(), QColor(192, 192, 192));

    // Two obligations and a year line selected: two rows, three lines.
    dialog.grDane->clearSelection();
    ASSERT_TRUE(dialog.SelectDate(QDate(2009, 1, 26)));
    ASSERT_TRUE(dialog.SelectDate(QDate(2008, 1, 25)));
    dialog.grDane->selectionModel()->select(model->item(0)->index(),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // SelectDate() adds to the selection. The dates were picked with 2009 first, yet the rows come
    // back by date, and the selected year line is left out. SelectedLineCount() does count it: 2
    // obligations + 1 year = 3.
    const std::vector<data::TObligationRow> chosen = dialog.SelectedRows();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].Datum, QDate(2008, 1, 25));
    EXPECT_EQ(chosen[0].Popis, QStringLiteral("DPH za prosinec"));
    EXPECT_EQ(chosen[1].Datum, QDate(2009, 1, 26));
    EXPECT_EQ(dialog.SelectedLineCount(), 3);
    EXPECT_FALSE(SaveScreenshot(&dialog, QStringLiteral("TfmnGDane")).isEmpty());

    // A second obligation of a date is refused by the module.
    dialog.btNovy->click();
    s_dmG->taDane.FieldByName(QStringLiteral("Datum"))->SetValue(QDate(2008, 1, 25));
    s_dmG->taDane.FieldByName(QStringLiteral("Popis"))->SetValue(QStringLiteral("Znovu"));
    dialog.btUlozit->click();
    EXPECT_TRUE(boxes.Texts.contains(
        QStringLiteral("Zadané datum již existuje. Pro jeden den lze definovat pouze jednu událost")));
    // The refused record may still be open for insertion; it has to be cancelled before the
    // deletions below can work on stored rows.
    if (s_dmG->taDane.State() != TDataSetState::dsBrowse)
        dialog.btZrusit->click();
    EXPECT_EQ(db.rowCount(table), 3);

    // A system row stays; another one goes after the module's question.
    boxes.Texts.clear();
    dialog.grDane->clearSelection();
    ASSERT_TRUE(dialog.SelectDate(QDate(2008, 3, 31)));
    dialog.btSmazat->click();
    EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("Nelze odstranit systémový záznam")));
    EXPECT_EQ(db.rowCount(table), 3);
    // Only now is "yes" prepared: the attempt on the system row had to be turned down by the
    // module itself, not by the answer to a question.
    boxes.Answer = IDYES;
    ASSERT_TRUE(dialog.SelectDate(QDate(2009, 1, 26)));
    dialog.btSmazat->click();
    EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("Chcete odstranit záznam")));
    EXPECT_EQ(db.rowCount(table), 2);
    // The year 2009 held a single obligation, so its line disappears with it and only 2008 is
    // left.
    EXPECT_EQ(dialog.Model()->rowCount(), 1);
    boxes.Answer = 0;
}

}  // namespace
}  // namespace pelorn::office::test
