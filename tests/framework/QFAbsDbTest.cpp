/*
 * Drives an agenda window over a small banks table with keys, mouse clicks and direct calls, then
 * checks the data set's state, the stored rows and the window itself. AgendaWindow opens a fresh
 * window for each test and clears the process-wide hooks afterwards; EditTimeOut builds on it and
 * begins with an edit already under way. Events are flushed after most steps, because focus
 * changes, closing and deletion may finish only in the event loop. Dialogs and message boxes are
 * answered by recorders or lambdas, so no test waits for a user. The last test builds its own
 * objects, as it tries to open two windows over one shared table.
 */
#include "framework/QFAbsDb.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"

#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFormServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

using dataset::TDataSetState;
using dataset::TField;

// The banks agenda open in the main window, its grid focused on 0100.
class AgendaWindow : public ::testing::Test {
protected:
    // The settings file is named before the window exists, because a new window takes its saved
    // layout from there. The main window must be active first, or the grid could not get the
    // keyboard focus that Key() relies on.
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        ShowMainActive(main);
        form = CreateForm<TfmTestBanky>(data);
        Flush();
        form->FDBGrid1()->setFocus();
        Flush();
    }
    void TearDown() override
    {
        // A test whose window has closed itself sets form to null beforehand; a stale pointer here
        // would free the window twice.
        FreeForm(form);
        Flush();
        // These hooks outlive a test, and some tests install lambdas that capture their locals by
        // reference. Left in place, such a lambda could be called by a later test after those
        // locals are gone.
        SetEditTimeOutOptions({});
        SetAbortEditDialog({});
        SetEngineUserCounter({});
        SetUserPropertiesDialog({});
    }
    // Sends the key to whichever widget has the focus, so a test must set the focus first. The
    // ASSERT leaves only this helper: without a focused widget the failure is recorded, but the
    // calling test runs on.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, static_cast<Qt::Key>(key), mods);
        Flush();
    }
    TDataSetState State() { return data.taBanky.State(); }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TRecordingBoxes boxes;
    TfmTestBanky* form = nullptr;
};

TEST_F(AgendaWindow, OpensTheMainTableIntoGridAndDetail)
{
    EXPECT_TRUE(data.taBanky.Active());
    EXPECT_EQ(form->FDBGrid1()->DataSource(), &data.dsBanky);
    EXPECT_EQ(form->FDBGrid1()->DataSetModel()->rowCount(), 3);
    EXPECT_EQ(form->edNazev->text(), QStringLiteral("Komerční banka"));
    // View mode 5 is the combined layout and 4 the list alone; the Shift+F11 test switches between
    // the two.
    EXPECT_EQ(form->GetViewMode(), 5);
    EXPECT_EQ(QApplication::focusWidget(), form->FDBGrid1());
}

TEST_F(AgendaWindow, InsertPostCancelAndDeleteThroughTheKeys)
{
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(State(), TDataSetState::dsInsert);
    // The fields are set on the data set and not typed, so this test depends only on the keys that
    // insert, post, cancel and delete.
    data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("2010"));
    data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Fio banka"));
    Key(Qt::Key_F9);
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    // Three banks are there at the start, so one posted record makes four.
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 4);

    // A new record abandoned with Esc is not stored; the window stays open.
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(State(), TDataSetState::dsInsert);
    Key(Qt::Key_Escape);
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 4);

    // Delete acts on the current record, so the cursor is first put on the bank added above;
    // otherwise one of the original three could go.
    ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("2010")));
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 3);
    // A missing row may come back as an invalid or as a null value. Both pass here, and only a
    // valid, non-null name fails.
    EXPECT_FALSE(
        data.Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QStringLiteral("2010"), QStringLiteral("Nazev"))
            .isValid() &&
        !data.Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QStringLiteral("2010"), QStringLiteral("Nazev"))
             .isNull());
}

TEST_F(AgendaWindow, EditInTheDetailIsSavedWithF9AndCancelledWithEsc)
{
    form->edNazev->setFocus();
    Flush();
    QTest::keyClicks(form->edNazev, QStringLiteral("KB"));
    Flush();
    ASSERT_EQ(State(), TDataSetState::dsEdit);
    // Esc in the grid while editing cancels and does not close the window.
    form->FDBGrid1()->setFocus();
    Flush();
    Key(Qt::Key_Escape);
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(form->isVisible());
    // Reads the stored row and not the editor, which proves that the typed text never reached the
    // table.
    EXPECT_EQ(
        data.Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QStringLiteral("0100"), QStringLiteral("Nazev"))
            .toString(),
        QStringLiteral("Komerční banka"));

    form->edNazev->setFocus();
    // Typing into the freshly focused editor replaces the old name: the row saved below holds
    // exactly "KB a.s.", with nothing left of "Komerční banka".
    QTest::keyClicks(form->edNazev, QStringLiteral("KB a.s."));
    ASSERT_EQ(State(), TDataSetState::dsEdit);
    Key(Qt::Key_F9);
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    EXPECT_EQ(
        data.Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QStringLiteral("0100"), QStringLiteral("Nazev"))
            .toString(),
        QStringLiteral("KB a.s."));
}

TEST_F(AgendaWindow, EscInBrowseClosesTheWindow)
{
    // The guard turns null when the window is deleted, which the raw pointer in form cannot show.
    QPointer<TfmTestBanky> guard(form);
    Key(Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(guard.isNull());
    // Keeps TearDown from freeing a window that is already gone.
    form = nullptr;
}

// Esc meant for a popup (a context menu, a drop-down list) or for a dialog
// of its own closes only that; the agenda window under it stays.
TEST_F(AgendaWindow, EscOfAPopupOrADialogLeavesTheWindowOpen)
{
    QPointer<TfmTestBanky> guard(form);
    auto* menu = new QMenu(form->FDBGrid1());
    menu->addAction(QStringLiteral("Položka"));
    menu->popup(form->FDBGrid1()->mapToGlobal(QPoint(10, 10)));
    Flush();
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    // The key goes straight to the menu, because Key() would send it to the focus widget, which
    // need not be the popup.
    QTest::keyClick(menu, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(menu->isVisible());
    // This has to be an ASSERT, since the next lines use form and would touch a deleted window if
    // the Esc had closed it.
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(form->isVisible());

    auto* combo = new QComboBox(form);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo->show();
    combo->showPopup();
    Flush();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    Flush();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_FALSE(guard.isNull());

    auto* dialog = new QDialog(form);
    auto* edit = new QLineEdit(dialog);
    dialog->show();
    edit->setFocus();
    Flush();
    QTest::keyClick(edit, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(form->isVisible());
    // All three are children of the window or its grid. Deleting a child takes it out of its
    // parent's list, so freeing the window later does not delete it again.
    delete dialog;
    delete combo;
    delete menu;
}

// A record whose save is refused: the window's close asks with "Ne" to
// discard, and discarding closes the window with nothing stored; "Ano" tries
// the save again and, refused, keeps the window and the record.
TEST_F(AgendaWindow, ClosingWithARefusedRecordOffersToDiscardIt)
{
    // Takes over the message boxes for its own lifetime and puts the earlier handler back at the
    // end. It records each text with its flags and hands out the prepared answers in order.
    class TAnswerBoxes : public TMsgBoxHandler {
    public:
        // The lists are declared before m_previous and so are already constructed when this line
        // registers the handler.
        TAnswerBoxes() : m_previous(SetMsgBoxHandler(this)) {}
        ~TAnswerBoxes() override { SetMsgBoxHandler(m_previous); }
        int Show(const QString&, const QString& text, int flags) override
        {
            Texts << text;
            Flags << flags;
            // Once the prepared answers run out, the box's default button is pressed, so an
            // unexpected box cannot stop the test.
            return Answers.isEmpty() ? MsgBoxDefaultButton(flags) : Answers.takeFirst();
        }
        void BringToFront() override {}
        QStringList Texts;
        QList<int> Flags;
        QList<int> Answers;

    private:
        TMsgBoxHandler* m_previous;
    };
    QPointer<TfmTestBanky> guard(form);
    data.taBanky.Append();
    data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("2010"));
    // The handler is kept because the one set below refuses every post and has to be taken off
    // again once the window has closed.
    const dataset::TDataSetNotifyEvent previous = data.taBanky.BeforePost;
    data.taBanky.BeforePost = [](dataset::TDataSet&) {
        dataset::TRefusal(QStringLiteral("Pokus"), QStringLiteral("Banku nelze uložit.")).Raise();
    };
    // Hides the fixture's recorder of the same name. It is destroyed at the end of the test body,
    // so TearDown already runs with the earlier handler.
    TAnswerBoxes boxes;
    // The one answer goes to the question about unsaved changes. The save then fails, and the box
    // reporting it gets the default button, which is why at least two texts are expected.
    boxes.Answers = {IDYES};
    form->SubWindow()->close();
    Flush();
    ASSERT_FALSE(guard.isNull()) << "a refused save keeps the window";
    EXPECT_EQ(State(), TDataSetState::dsInsert);
    ASSERT_GE(boxes.Texts.size(), 2);
    // The mask strips the icon and default-button bits, leaving only the set of buttons.
    EXPECT_EQ(boxes.Flags[0] & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("Ne - zrušit změny")));
    EXPECT_TRUE(boxes.Texts[1].contains(QStringLiteral("Banku nelze uložit."))) << boxes.Texts[1].toStdString();

    boxes.Texts.clear();
    boxes.Answers = {IDNO};
    form->SubWindow()->close();
    Flush();
    // Exactly one box: with "Ne" no save is tried, so no refusal follows the question.
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(guard.isNull()) << "discarding closes the window";
    data.taBanky.BeforePost = previous;
    // The table belongs to the fixture and outlives the window, so its state can still be checked
    // after the close.
    EXPECT_EQ(data.taBanky.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 3);
    form = nullptr;
}

TEST_F(AgendaWindow, TabOrderPassesThroughTheScrollingDetailPanel)
{
    form->edKod->setFocus();
    Flush();
    ASSERT_EQ(QApplication::focusWidget(), form->edKod);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier. Going back from edKod must not
    // make the scroll box itself a stop.
    QTest::keyClick(form->edKod, Qt::Key_Backtab, Qt::ShiftModifier);
    Flush();
    EXPECT_NE(QApplication::focusWidget(), form->ScrollBox1());
}

TEST_F(AgendaWindow, ShiftF11SwitchesListAndCombinedLayout)
{
    Key(Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(form->GetViewMode(), 4);
    EXPECT_TRUE(form->IsListLayout());
    Key(Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(form->GetViewMode(), 5);
    // Mode 3 is outside the pair 4 and 5, so the key must leave it alone.
    form->SetViewMode(3);
    Key(Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(form->GetViewMode(), 3);
}

TEST_F(AgendaWindow, LayoutAndActiveColumnComeBackFromTheSettings)
{
    TLoggedOnUser user;
    // Mode 4 differs from the 5 a window otherwise opens with, and column 1 is Nazev. Finding both
    // in the second window therefore shows that they were restored and are not defaults.
    form->SetViewMode(4);
    form->FDBGrid1()->setFocus();
    form->FDBGrid1()->SetSelectedIndex(1);
    FreeForm(form);
    Flush();
    form = CreateForm<TfmTestBanky>(data);
    Flush();
    EXPECT_EQ(form->GetViewMode(), 4);
    EXPECT_EQ(QApplication::focusWidget(), form->FDBGrid1());
    ASSERT_NE(form->FDBGrid1()->SelectedField(), nullptr);
    EXPECT_EQ(form->FDBGrid1()->SelectedField()->FieldName(), QStringLiteral("Nazev"));
}

TEST_F(AgendaWindow, FindDetailEditorPrefersTheFieldsEditorAndFallsBackToTheFirst)
{
    TField* nazev = data.taBanky.FieldByName(QStringLiteral("Nazev"));
    EXPECT_EQ(form->FindDetailEditor(nazev, form->DetailPanel()), form->edNazev);
    // A null field matches no editor, so the first editor of the panel is returned.
    EXPECT_EQ(form->FindDetailEditor(nullptr, form->DetailPanel()), form->edKod);
    form->FDBGrid1()->setFocus();
    form->FDBGrid1()->SetSelectedIndex(1);
    // The first call goes from the selected column to that field's editor, the second back to the
    // grid with the same column selected.
    form->ToggleGridDetail();
    EXPECT_EQ(QApplication::focusWidget(), form->edNazev);
    form->ToggleGridDetail();
    EXPECT_EQ(QApplication::focusWidget(), form->FDBGrid1());
    EXPECT_EQ(form->FDBGrid1()->SelectedField(), nazev);
}

// A window whose grids are elsewhere: the switch from the detail asks it
// for the field's column instead of focusing FDBGrid1.
class TfmOwnGridBanky : public TfmTestBanky {
public:
    using TfmTestBanky::TfmTestBanky;
    // Records the request and moves no focus, so the test below can expect edNazev to stay
    // focused.
    void FocusGridField(TField* field) override { asked << field; }
    QList<TField*> asked;
};

TEST_F(AgendaWindow, TheSwitchToTheGridGoesThroughTheWindowsOwnFocusGridField)
{
    // The fixture's window goes first, because the derived class shares the static Instance of
    // TfmTestBanky.
    FreeForm(form);
    Flush();
    auto* own = CreateForm<TfmOwnGridBanky>(data);
    // Hands the new window to the fixture, so that TearDown frees it.
    form = own;
    Flush();
    own->edNazev->setFocus();
    Flush();
    own->ToggleGridDetail();
    EXPECT_EQ(own->asked, QList<TField*>{data.taBanky.FieldByName(QStringLiteral("Nazev"))});
    EXPECT_EQ(QApplication::focusWidget(), own->edNazev);
}

TEST_F(AgendaWindow, StatusBarShowsSelectionMarksAndCounts)
{
    TAbsDbStatusBar* bar = form->StatusBar1();
    EXPECT_EQ(bar->SelectionText(), QStringLiteral("Vše"));
    EXPECT_EQ(bar->CountText(), QStringLiteral("Banky\nvšech: 3\noznačených: 0"));

    // Of the banks 0100, 0300 and 0800 the filter leaves the last two, hence "Výběr (2)" below.
    data.taBanky.SetFilter(QStringLiteral("Kod >= '0300'"));
    data.taBanky.SetFiltered(true);
    data.taBanky.First();
    // Marking applies to the current record, so the cursor has to move between the two calls to
    // give two marks.
    data.taBanky.MarkedRows().SetMarked(true);
    data.taBanky.Next();
    data.taBanky.MarkedRows().SetMarked(true);
    EXPECT_TRUE(bar->SelectionFiltered());
    EXPECT_EQ(bar->SelectionText(), QStringLiteral("Výběr (2)"));
    EXPECT_EQ(bar->CountText(), QStringLiteral("Banky\nvybraných: 2\noznačených: 2"));
    EXPECT_EQ(bar->GetSelectionHint(),
              QStringLiteral("Podmínka: Kod >= '0300'.\nKlepnutím zjistíte počet záznamů v tabulce Banky."));
}

TEST_F(AgendaWindow, ClickOnSelectionPanelOpensCountHintAndNextClickOnlyClosesIt)
{
    TAbsDbStatusBar* bar = form->StatusBar1();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(10, 5));
    Flush();
    ASSERT_NE(bar->CountHint(), nullptr);
    EXPECT_EQ(bar->CountHint()->text(), QStringLiteral("Banky\nvšech: 3\noznačených: 0"));
    // This click lands on the very spot that opened the hint. It must be used up by the closing,
    // or the hint would come straight back.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(10, 5));
    Flush();
    EXPECT_EQ(bar->CountHint(), nullptr);
    // A click outside panel 0 opens nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(200, 5));
    Flush();
    EXPECT_EQ(bar->CountHint(), nullptr);
}

TEST_F(AgendaWindow, WindowWithoutAccessEntityHasNoRightsImage)
{
    // An index of -1 means that no picture is drawn; the hint gives the reason in words.
    EXPECT_EQ(form->StatusBar1()->RightsImageIndex(), -1);
    EXPECT_EQ(form->StatusBar1()->GetRightsHint(), QStringLiteral("Entita nemá definována přístupová práva"));
}

TEST_F(AgendaWindow, RightsDoubleClickIsReadOnlyUnlessTheUserAdministersUsers)
{
    struct Case {
        QString login;
        int id;
        bool readOnly;
    };
    // A user without the users' rights sees them read-only; the
    // administrator (ID 1) may change them.
    for (const Case& c : {Case{QStringLiteral("novak"), 0, true}, Case{QStringLiteral("Správce"), 1, false}}) {
        TLoggedOnUser user;
        user.User.SetUserName(c.login);
        user.User.SetID(c.id);
        int changes = 0;
        // Installed after the name and ID are set, so those two calls cannot add to the count.
        user.User.SetOnChange([&] { ++changes; });
        int calls = 0;
        bool seenReadOnly = false;
        QString seenName;
        SetUserPropertiesDialog([&](data::TBoUser& u, const data::TAccessEntity*, bool readOnly) {
            ++calls;
            seenReadOnly = readOnly;
            seenName = u.UserName();
            return true;
        });
        // Five pixels past the width of panel 0, so the double click falls into the panel next to
        // it.
        form->StatusBar1()->StatusDblClick(QPoint(TAbsDbStatusBar::kPanel0Width + 5, 5));
        EXPECT_EQ(calls, 1) << c.login.toStdString();
        EXPECT_EQ(seenName, c.login);
        EXPECT_EQ(seenReadOnly, c.readOnly) << c.login.toStdString();
        // Only an administrator's OK counts as changed rights.
        EXPECT_EQ(changes, c.readOnly ? 0 : 1) << c.login.toStdString();
    }
}

// --- edit time-out ---------------------------------------------------------------

class EditTimeOut : public AgendaWindow {
protected:
    // The time-out is switched on before the typing, because a key release is what starts the
    // timer. It waits 5 seconds and gives the dialog 30. The typed "X" replaces the name and puts
    // the record into edit.
    void SetUp() override
    {
        AgendaWindow::SetUp();
        SetEditTimeOutOptions({true, 5, 30});
        form->edNazev->setFocus();
        Flush();
        QTest::keyClicks(form->edNazev, QStringLiteral("X"));
        Flush();
    }
};

TEST_F(EditTimeOut, KeyReleaseInEditStartsTheTimer)
{
    ASSERT_EQ(State(), TDataSetState::dsEdit);
    EXPECT_TRUE(form->EditTimerActive());
    // The option is in seconds and the timer in milliseconds: 5 * 1000 = 5000.
    EXPECT_EQ(form->EditTimerInterval(), 5000);
    // Leaving the edit state stops it.
    data.taBanky.Cancel();
    EXPECT_FALSE(form->EditTimerActive());
}

TEST_F(EditTimeOut, SwitchedOffOptionStartsNoTimer)
{
    // SetUp's typing has already started the timer, so it is stopped first; otherwise an active
    // timer would say nothing about FormKeyUp.
    form->StopEditTimer();
    SetEditTimeOutOptions({false, 5, 30});
    form->FormKeyUp();
    EXPECT_FALSE(form->EditTimerActive());
}

TEST_F(EditTimeOut, DialogAnswersEndOrKeepTheForgottenEdit)
{
    // One dialog answer with what must follow: the data set's state, the name stored for bank
    // 0100, whether the cancellation message appears, and whether the timer runs again.
    struct Case {
        TAbortEditResult answer;
        TDataSetState after;
        QString stored;
        bool warned;
        bool timerAgain;
    };
    // Cancel and TimedOut both discard the "X", but only TimedOut reports it. Continue leaves the
    // "X" unposted in the record, so the table still holds the old name.
    const Case cases[] = {
        {TAbortEditResult::Save, TDataSetState::dsBrowse, QStringLiteral("X"), false, false},
        {TAbortEditResult::Cancel, TDataSetState::dsBrowse, QStringLiteral("Komerční banka"), false, false},
        {TAbortEditResult::TimedOut, TDataSetState::dsBrowse, QStringLiteral("Komerční banka"), true, false},
        {TAbortEditResult::Continue, TDataSetState::dsEdit, QStringLiteral("Komerční banka"), false, true},
    };
    for (const Case& c : cases) {
        // The first case uses the edit begun in SetUp. The earlier answers end the edit, so the
        // later cases start their own on the first row, bank 0100, which is the one checked below.
        if (State() != TDataSetState::dsEdit) {
            data.taBanky.First();
            data.taBanky.Edit();
            data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("X"));
        }
        form->edNazev->setFocus();
        // Cleared for each case, or the warning from TimedOut would still be found when Continue
        // is checked.
        boxes.Texts.clear();
        QString caption;
        int seconds = 0;
        SetAbortEditDialog([&](QWidget*, const QString& cap, int secs) {
            caption = cap;
            seconds = secs;
            return c.answer;
        });
        // Called directly, so the test does not have to wait out the interval.
        form->EditTimerFired();
        EXPECT_EQ(caption, QStringLiteral("Banky"));
        EXPECT_EQ(seconds, 30);
        EXPECT_EQ(State(), c.after) << static_cast<int>(c.answer);
        EXPECT_EQ(data.Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QStringLiteral("0100"),
                              QStringLiteral("Nazev"))
                      .toString(),
                  c.stored);
        EXPECT_EQ(boxes.Texts.contains(EditTimeOutCancelledText()), c.warned) << static_cast<int>(c.answer);
        EXPECT_EQ(form->EditTimerActive(), c.timerAgain) << static_cast<int>(c.answer);
        if (c.answer == TAbortEditResult::Save) {
            // Put the name back for the next case.
            data.taBanky.Edit();
            data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Komerční banka"));
            data.taBanky.Post();
        }
    }
}

TEST_F(EditTimeOut, FailedSaveIsShownAndTheRecordStaysInEdit)
{
    // The exception has to be caught inside EditTimerFired and its message shown; if it escaped,
    // the call below would fail the test.
    data.taBanky.BeforePost = [](dataset::TDataSet&) {
        throw dataset::EDatabaseError(QStringLiteral("Název banky je již použit"));
    };
    SetAbortEditDialog([](QWidget*, const QString&, int) { return TAbortEditResult::Save; });
    form->EditTimerFired();
    EXPECT_EQ(State(), TDataSetState::dsEdit);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Název banky je již použit")});
    // With the refusing handler gone and the edit cancelled, TearDown frees a window that has no
    // unsaved record.
    data.taBanky.BeforePost = nullptr;
    data.taBanky.Cancel();
}

TEST_F(EditTimeOut, SingleUserNeverSeesTheDialogAndTheTimerWaitsForTheNextKey)
{
    int calls = 0;
    SetAbortEditDialog([&](QWidget*, const QString&, int) {
        ++calls;
        return TAbortEditResult::Cancel;
    });
    // One connected user means nobody else can be waiting for the record, so the dialog is
    // skipped. It would have answered Cancel, so a wrong call would also show up as a lost edit.
    SetEngineUserCounter([] { return 1; });
    form->EditTimerFired();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(State(), TDataSetState::dsEdit);
    EXPECT_FALSE(form->EditTimerActive());
    QTest::keyClicks(form->edNazev, QStringLiteral("Y"));
    EXPECT_TRUE(form->EditTimerActive());
}

// --- opening over shared data sets -------------------------------------------------------

TEST(AgendaOpening, RefusesWhileAnotherWindowHoldsAnUnsavedRecord)
{
    TFakeMain main;
    TTestIni ini;
    SetTestIniFileName(ini.FileName());
    TAgendaData data;
    TRecordingBoxes boxes;
    ShowMainActive(main);
    TfmTestBanky* first = CreateForm<TfmTestBanky>(data);
    data.taBanky.Edit();
    data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Rozpracováno"));
    // A second window over the same shared table must not discard the edit.
    TfmTestBanky::Instance = nullptr;
    EXPECT_THROW(CreateForm<TfmTestBanky>(data), dataset::EAbort);
    // The first window is still alive, so its Instance is put back once the second opening has
    // been refused.
    TfmTestBanky::Instance = first;
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.front(), UnsavedAgendaText(QStringLiteral("Banky")));
    // The refusal must come before the shared table is touched: the edit and its unsaved text are
    // both still there.
    EXPECT_EQ(data.taBanky.State(), TDataSetState::dsEdit);
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Rozpracováno"));
    data.taBanky.Cancel();
    FreeForm(first);
    Flush();
}

}  // namespace
}  // namespace pelorn::shell::test
