/*
 * Tests the scheduler window through its own actions, signals and dialogs, then checks both what
 * the window shows and what reached the tables. The database, data module and main window are
 * built once and shared by all the tests, while the fixture empties the event and to-do tables
 * before each one and frees the window afterwards. Modal dialogs are driven by callbacks queued
 * before the action that opens them; message boxes are answered and sounds recorded by
 * replacements that live as long as one test. A test usually sets up its rows first, opens the
 * window, triggers an action and reads the rows back through the data module.
 */
#include "office/forms/EGEventEditor.h"
#include "office/forms/EGHodiny.h"
#include "office/forms/EGKalendarN.h"
#include "office/forms/EGRecurenceEditor.h"
#include "office/forms/EGReminders.h"
#include "office/forms/EGSoundPlayer.h"
#include "office/forms/EGTodo.h"
#include "office/forms/QOfficeFormsCommands.h"

#include "data/DataModG.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QGSchedulerEvents.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FExIniFiles.h"
#include "framework/QFColors.h"
#include "framework/QMainCommandRegistry.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include "framework/FrameworkTestSupport.h"
#include "GeneralDataSuite.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using namespace pelorn::shell::test;

// Answers every message box with Answer (its default button while 0) and
// records its text.
class TSchedulerBoxes : public TMsgBoxHandler {
public:
    // Installs itself and keeps the handler it replaces, which the destructor puts back. Boxes
    // must therefore end in the reverse order of their creation, which scoping gives for free.
    TSchedulerBoxes() : m_previous(SetMsgBoxHandler(this)) {}
    ~TSchedulerBoxes() override { SetMsgBoxHandler(m_previous); }
    // Texts and Flags grow together, so the same index in both describes the same box. Zero in
    // Answer cannot be given as an answer of its own, as it selects the default button from the
    // flags.
    int Show(const QString&, const QString& text, int flags) override
    {
        Texts << text;
        Flags << flags;
        return Answer ? Answer : MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    QStringList Texts;
    QList<int> Flags;
    // Stays in force until a test changes it; a later box in the same test gets the same answer.
    int Answer = 0;

private:
    TMsgBoxHandler* m_previous;
};

// Records what the scheduler plays (the offscreen platform has no audio).
struct TPlayed {
    // Kept apart from the player, because a player belongs to whoever asked the factory for it and
    // may be gone when the test looks at the record.
    QStringList Files;
    int Stops = 0;
};
class TRecordingPlayer : public TSoundPlayer {
public:
    // Holds a reference, so the record must outlive the player. The fixture's m_played does, as
    // the factory is replaced again before the fixture ends.
    explicit TRecordingPlayer(TPlayed& played) : m_played(played) {}
    void Play(const QString& file) override { m_played.Files << file; }
    void Stop() override { ++m_played.Stops; }

private:
    TPlayed& m_played;
};

// Runs Act on the next modal dialog once it is shown.
template <class Act>
void OnNextDialog(Act act)
{
    // The zero timer fires when an event loop next runs, which is the loop of the modal dialog
    // itself. So this must be called before the action that opens the dialog, since that action
    // does not return until the dialog closes. Act is copied, but what it captures by reference
    // has to live until then.
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        // Both no modal widget and a modal widget that is no dialog give null here, and Act is
        // skipped without a failure. Tests that depend on the dialog check a trace left by Act,
        // such as a flag or a list of names.
        if (auto* d = qobject_cast<QDialog*>(w))
            act(*d);
    });
}

// The program data with its shipped registers (name days, holidays, tax
// calendar), the general data module, user 3 and the main window.
class Scheduler : public ::testing::Test {
protected:
    // Runs once for all the tests of the fixture. The three pointers are shortcuts into s_suite
    // and are valid until its TearDown, which is why they are cleared there.
    static void SetUpTestSuite()
    {
        s_suite.SetUp({}, true);
        s_local = s_suite.Local;
        s_dmG = s_suite.dmG;
        s_main = s_suite.Main;
        RegisterOfficeFormsCommands();
    }
    static void TearDownTestSuite()
    {
        // Undoes the setup in reverse: the commands go while the data module and main window still
        // exist.
        UnregisterOfficeFormsCommands();
        s_suite.TearDown();
        s_local = nullptr;
        s_dmG = nullptr;
        s_main = nullptr;
    }
    void SetUp() override
    {
        // The factory captures this fixture, so it must not stay installed past TearDown. The
        // previous one is kept for that.
        m_previousPlayer = SetSoundPlayerFactory([this] { return std::make_unique<TRecordingPlayer>(m_played); });
        auto& db = data::ProgramSharedDatabase();
        // The database outlives a single test, so rows of an earlier one would spoil checks such
        // as exactly one stored event. GDane.DB is not emptied here; TaxDay clears its own day
        // instead.
        for (const QString& t : {QStringLiteral("GSchedule.DB"), QStringLiteral("GTodo.DB")})
            db.exec(db::SqlBuilder::remove(db.requireTable(t)));
    }
    void TearDown() override
    {
        // Frees the window also when a failed ASSERT left the test early. A test that freed it
        // itself leaves a null pointer here. The window goes before the factory is restored, while
        // the recorder it may use is still in place.
        if (fmGKalendarN)
            shell::FreeForm(fmGKalendarN.data());
        Flush();
        SetSoundPlayerFactory(m_previousPlayer);
    }

    // Returns the window from the global pointer, which may be null, so callers that go on to use
    // it can ASSERT first. EXPECT is used here since ASSERT needs a function returning void.
    static TfmGKalendarN* Open()
    {
        EXPECT_FALSE(ShowGKalendarNForm());
        Flush();
        return fmGKalendarN.data();
    }
    // Reads the events from the data module and not from the view, so a check on it is about the
    // stored rows whatever days are displayed.
    static std::vector<data::TSchedulerEvent> Stored() { return s_dmG->cxSchedulerDB.Events(); }
    // Without a time this is midnight, the form in which all-day events keep their start and
    // finish.
    static QDateTime At(const QDate& d, int h = 0, int m = 0) { return QDateTime(d, QTime(h, m)); }
    // Counts all rows, or those where one column equals the value. The result is -1 if the query
    // yields no row, which keeps that case apart from an empty table, whose count is 0.
    static int CountRows(const QString& table, const QString& where = {}, const QVariant& value = {})
    {
        auto& db = data::ProgramSharedDatabase();
        db::SqlBuilder q;
        q.raw(QStringLiteral("select count(*) from ")).ident(db.requireTable(table));
        if (!where.isEmpty())
            q.raw(QStringLiteral(" where ")).ident(where).raw(QStringLiteral(" = ")).value(value);
        auto st = db.prepare(q);
        return st.next() ? st.integer(0) : -1;
    }
    // A day of the tax calendar with its obligation.
    static QDate TaxDay()
    {
        // Removes whatever the calendar holds for the day before inserting, so the day's text
        // comes from this one row. The delete also takes the row of an earlier call, and key 99001
        // can be inserted again.
        const QDate day(2026, 4, 27);
        auto& db = data::ProgramSharedDatabase();
        db.exec(db::SqlBuilder::remove(db.requireTable(QStringLiteral("GDane.DB")),
                                       db::SqlBuilder::equals({QStringLiteral("Datum")}, {day})));
        db.exec(db::SqlBuilder::insert(db.requireTable(QStringLiteral("GDane.DB")),
                                       {QStringLiteral("Klic"), QStringLiteral("Datum"), QStringLiteral("Popis")},
                                       {99001, day, QStringLiteral("Daň z nemovitých věcí")}));
        return day;
    }

    // Being a member, it is in place before SetUp and still there during TearDown, so boxes raised
    // while the window is freed are answered too.
    TSchedulerBoxes boxes;
    TPlayed m_played;
    std::function<std::unique_ptr<TSoundPlayer>()> m_previousPlayer;
    // Static, since the suite functions run without a fixture object; inline lets the definition
    // stand inside the class.
    static inline TGeneralDataSuite s_suite;
    static inline db::Database* s_local = nullptr;
    static inline data::TdmG* s_dmG = nullptr;
    static inline TFakeMain* s_main = nullptr;
};

TEST_F(Scheduler, OpensWithTodaySelectedAndTheLastViewUsed)
{
    const QDate today = QDate::currentDate();
    {
        TfmGKalendarN* form = Open();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Plánovací kalendář"));
        EXPECT_EQ(form->ViewCode(), kViewDay);
        // Days far from today are selected on purpose: the next opening must bring back the view
        // but not this selection.
        form->View()->SelectDays(today.addDays(-40), today.addDays(-38));
        form->ViewWeek();
        shell::FreeForm(form);
        Flush();
    }
    TfmGKalendarN* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ViewCode(), kViewWeek);
    // Qt numbers the days from Monday as 1 to Sunday as 7, so this is the Monday of the current
    // week. On a Wednesday it is 1 - 3 = -2 days, on a Monday 0.
    EXPECT_EQ(form->View()->FirstSelected(), today.addDays(1 - today.dayOfWeek()));
    EXPECT_EQ(form->DateNavigator->selectedDate(), form->View()->FirstSelected());
    form->ViewDay();
    shell::FreeForm(form);
    Flush();
    form = Open();
    EXPECT_EQ(form->ViewCode(), kViewDay);
    EXPECT_EQ(form->View()->FirstSelected(), today);
    EXPECT_EQ(form->View()->LastSelected(), today);
    // Holidays of the program's calendar are coloured in the date navigator.
    form->DateNavigator->setCurrentPage(2026, 12);
    EXPECT_EQ(form->DateNavigator->dateTextFormat(QDate(2026, 12, 25)).background().color(),
              shell::ColorToQColor(10611161));
    EXPECT_EQ(form->DateNavigator->dateTextFormat(QDate(2026, 12, 22)).background().style(), Qt::NoBrush);
    // The main command brings the same window up.
    const auto command = shell::FindMainCommand(QStringLiteral("miKKalendar"));
    ASSERT_TRUE(command);
    command();
    EXPECT_EQ(fmGKalendarN.data(), form);
}

TEST_F(Scheduler, EachViewCommandSetsItsViewCodeAndPrintStyleAndShowsTheEvents)
{
    const QDate today = QDate::currentDate();
    // All dates hang on the current week, because the end of the test goes back to today.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // A single event, an all-day one and a weekly meeting on Mondays.
    data::TSchedulerEvent single;
    single.Caption = QStringLiteral("Schůzka s klientem");
    single.Location = QStringLiteral("Kancelář");
    single.Start = At(monday.addDays(2), 10);
    single.Finish = At(monday.addDays(2), 11, 30);
    // Marks an event that is no occurrence of a series; a changed occurrence carries its position
    // there, counted from 0.
    single.RecurrenceIndex = -1;
    single.LabelColor = data::EventLabelColor(2);
    s_dmG->cxSchedulerDB.CreateEvent(single);
    data::AddAllDayEvent(s_dmG->cxSchedulerDB, QStringLiteral("Dovolená"), 4, monday.addDays(3), monday.addDays(4), 3);
    data::TSchedulerEvent weekly;
    weekly.Caption = QStringLiteral("Porada");
    weekly.Type = data::kEventPattern;
    // The pattern starts two weeks earlier, so the meeting seen this Monday must be worked out
    // from the rule and cannot be the stored start itself.
    weekly.Start = At(monday.addDays(-14), 9);
    weekly.Finish = At(monday.addDays(-14), 10);
    weekly.RecurrenceInfo = "RRULE:FREQ=WEEKLY;BYDAY=MO";
    weekly.LabelColor = data::EventLabelColor(3);
    s_dmG->cxSchedulerDB.CreateEvent(weekly);

    TfmGKalendarN* form = Open();
    ASSERT_NE(form, nullptr);
    form->resize(1000, 640);
    // Monday alone is selected before the first view, which gives the day view its single
    // occurrence, the meeting. The week then has three: the meeting, the client on Wednesday and
    // the all-day event, counted once although it covers Thursday and Friday.
    form->View()->SelectDays(monday, monday);
    const struct {
        QAction* Action;
        int View;
        int Style;
        const char* Shot;
        // A value of -1 leaves the count unchecked. For the month it depends on the date of the
        // run, as a month has four or five Mondays and the week may reach into the next month.
        int Shown;  // occurrences the view shows
    } cases[] = {
        {form->acDen, kViewDay, kPrintDaily, "scheduler-day", 1},
        {form->acTyden, kViewWeek, kPrintWeekly, "scheduler-week", 3},
        {form->acCasovyRozvrh, kViewTimeGrid, kPrintTriFold, "scheduler-timegrid", 3},
        {form->acMesic, kViewMonth, kPrintMonthly, "scheduler-month", -1},
        {form->acRok, kViewYear, kPrintYearly, "scheduler-year", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shot);
        // The actions run in table order on one window, so each view starts from the selection the
        // one before left.
        c.Action->trigger();
        Flush();
        EXPECT_EQ(form->ViewCode(), c.View);
        EXPECT_EQ(form->View()->ViewCode(), c.View);
        EXPECT_EQ(form->PrintStyle(), c.Style);
        if (c.Shown >= 0) {
            EXPECT_EQ(form->View()->VisibleOccurrences().size(), size_t(c.Shown));
        }
        // The month view widens the selection to the whole month. The last day is one month on and
        // one day back: 1 April gives 1 May, then 30 April.
        if (c.View == kViewMonth) {
            EXPECT_EQ(form->View()->FirstSelected().day(), 1);
            EXPECT_EQ(form->View()->LastSelected(), form->View()->FirstSelected().addMonths(1).addDays(-1));
        }
        SaveScreenshot(form->FormWindow(), QString::fromLatin1(c.Shot));
    }
    // The preview prints the view under its title.
    bool previewed = false;
    // Queued before the trigger below. Rejecting the preview ends it, which lets the trigger
    // return, and the flag then tells whether the dialog that came was the preview with the right
    // title.
    OnNextDialog([&previewed](QDialog& d) {
        previewed = qobject_cast<QPrintPreviewDialog*>(&d) != nullptr && d.windowTitle() == QStringLiteral("Náhled");
        SaveScreenshot(&d, QStringLiteral("scheduler-print-preview"));
        d.reject();
    });
    form->acNahled->trigger();
    EXPECT_TRUE(previewed);
    // The day view after the year: the first selected day alone.
    form->View()->SelectDays(monday, monday.addDays(6));
    form->acDen->trigger();
    EXPECT_EQ(form->View()->FirstSelected(), monday);
    EXPECT_EQ(form->View()->LastSelected(), monday);
    // Moves to today and keeps the day view, as the print style shows.
    form->acDnes->trigger();
    EXPECT_EQ(form->View()->FirstSelected(), today);
    EXPECT_EQ(form->PrintStyle(), kPrintDaily);
}

TEST_F(Scheduler, NewEventAndGoToDateGoThroughTheirDialogs)
{
    TfmGKalendarN* form = Open();
    const QDate day(2026, 5, 13);
    // 13 May 2026 is a Wednesday. Together with the week view chosen in the same dialog, the
    // selection has to move back to Monday 11 May.
    OnNextDialog([day](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("fmGGoToDate"));
        d.findChild<QCalendarWidget*>()->setSelectedDate(day);
        // The index is set straight from a view code, so the entries of the combo box have to
        // stand in the order of those codes.
        d.findChild<QComboBox*>()->setCurrentIndex(kViewWeek);
        d.accept();
    });
    form->acZobrazDatum->trigger();
    EXPECT_EQ(form->ViewCode(), kViewWeek);
    EXPECT_EQ(form->View()->FirstSelected(), QDate(2026, 5, 11));

    // Cuts the selected week down to its Monday, which becomes the day of the new event.
    form->acDen->trigger();
    OnNextDialog([](QDialog& d) {
        // The cast is not checked at run time, so the dialog opened by the action must be the
        // event editor.
        auto& editor = static_cast<TfmGEventEditor&>(d);
        EXPECT_TRUE(editor.cbAllDay->isChecked());
        editor.edCaption->setText(QStringLiteral("Státní svátek"));
        d.accept();
    });
    form->acNovaCelodenni->trigger();
    const auto events = Stored();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Caption, QStringLiteral("Státní svátek"));
    // A one-day event runs from midnight to the next midnight: the finish is the first moment
    // after it. 11 May is thus stored with 12 May as its finish.
    EXPECT_EQ(events[0].Start, At(QDate(2026, 5, 11)));
    EXPECT_EQ(events[0].Finish, At(QDate(2026, 5, 12)));
    // Nobody entered the resource; it is the fixture's user 3, taken over by the window.
    EXPECT_EQ(events[0].ResourceID.toInt(), 3);
    EXPECT_EQ(form->View()->VisibleOccurrences().size(), 1u);
}

TEST_F(Scheduler, DeletingAnEventAsksAndRemovesOneOccurrenceOfARecurringEvent)
{
    const QDate monday = QDate(2026, 3, 2);
    data::TSchedulerEvent weekly;
    weekly.Caption = QStringLiteral("Porada");
    weekly.Type = data::kEventPattern;
    weekly.Start = At(monday, 9);
    weekly.Finish = At(monday, 10);
    // Recurs daily and not weekly: five times from Monday 2 March to Friday 6 March, so the whole
    // series fits into one week view.
    weekly.RecurrenceInfo = "RRULE:FREQ=DAILY;COUNT=5";
    const int id = s_dmG->cxSchedulerDB.CreateEvent(weekly);
    TfmGKalendarN* form = Open();
    form->View()->SelectDays(monday, monday);
    form->ViewWeek();
    ASSERT_EQ(form->View()->VisibleOccurrences().size(), 5u);
    // Positions count from 0, so this is the third occurrence, Wednesday 4 March.
    form->View()->SelectOccurrence(2);

    // With No the view has to stay as it was, and the occurrence has to stay selected: the second
    // trigger below does not select it again.
    boxes.Answer = IDNO;
    form->acOdstranitUdalost->trigger();
    ASSERT_EQ(boxes.Texts, QStringList{QStringLiteral("Odstranit událost")});
    // The mask keeps just the bits for the default button. It has to be the second one, so that a
    // hasty Enter deletes nothing.
    EXPECT_EQ(boxes.Flags.back() & MB_DEFMASK, MB_DEFBUTTON2);
    EXPECT_EQ(form->View()->VisibleOccurrences().size(), 5u);

    boxes.Answer = IDYES;
    form->acOdstranitUdalost->trigger();
    const auto shown = form->View()->VisibleOccurrences();
    ASSERT_EQ(shown.size(), 4u);
    // Four left is not enough; the missing one must be the Wednesday that was selected.
    for (const auto& o : shown)
        EXPECT_NE(o.Event.Start.date(), monday.addDays(2));
    // The series keeps its row, and the removed occurrence is noted in the rule by its start: 4
    // March 2026 at 9:00 becomes 20260304T090000.
    EXPECT_TRUE(s_dmG->cxSchedulerDB.FindEvent(id)->RecurrenceInfo.contains("EXDATE:20260304T090000"));

    // A single event goes as a whole.
    form->View()->SelectOccurrence(0);
    // The series is deleted and the new event added through the data module, past the window.
    // SetUserResource therefore comes before position 0 is selected again. The answer is still Yes
    // from above.
    s_dmG->cxSchedulerDB.DeleteEvent(id);
    data::AddAllDayEvent(s_dmG->cxSchedulerDB, QStringLiteral("Inventura"), 0, monday, monday, 3);
    form->SetUserResource();
    form->View()->SelectOccurrence(0);
    form->acOdstranitUdalost->trigger();
    EXPECT_TRUE(Stored().empty());
}

TEST_F(Scheduler, OneOccurrenceIsChangedAloneAndTheSeriesAsAWhole)
{
    const QDate monday = QDate(2026, 3, 2);
    data::TSchedulerEvent daily;
    daily.Caption = QStringLiteral("Porada");
    daily.Type = data::kEventPattern;
    daily.Start = At(monday, 9);
    daily.Finish = At(monday, 10);
    daily.RecurrenceInfo = "RRULE:FREQ=DAILY;COUNT=5";
    // Checked again further down: the row made for a changed occurrence has to take this over from
    // its series.
    daily.ResourceID = 3;
    const int id = s_dmG->cxSchedulerDB.CreateEvent(daily);
    TfmGKalendarN* form = Open();
    form->View()->SelectDays(monday, monday);
    form->ViewWeek();
    ASSERT_EQ(form->View()->VisibleOccurrences().size(), 5u);
    // Finds the position of a day's occurrence in the list shown at the moment of the call, or -1
    // if the day has none. It is asked anew before each use, since the list is rebuilt after edits
    // and an old position might point elsewhere.
    const auto indexOn = [&](const QDate& day) {
        const auto shown = form->View()->VisibleOccurrences();
        for (int i = 0; i < static_cast<int>(shown.size()); ++i)
            if (shown[i].Event.Start.date() == day)
                return i;
        return -1;
    };
    const QDate wednesday = monday.addDays(2);

    // Cancelled at the question: no editor, nothing stored.
    QStringList dialogs;
    // The name is recorded before the reject, so the list shows afterwards that the question came
    // and that no editor followed it.
    OnNextDialog([&](QDialog& d) {
        dialogs << d.objectName();
        d.reject();
    });
    // Raises the view's signal directly with position and day, so the test needs no mouse
    // coordinates.
    emit form->View()->EditRequested(indexOn(wednesday), wednesday);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("fmGOpenOccurrence")});
    EXPECT_EQ(Stored().size(), 1u);

    // This occurrence alone: it gets a row of its own, moved to 11:00.
    dialogs.clear();
    OnNextDialog([&](QDialog& d) {
        dialogs << d.objectName();
        d.findChild<QRadioButton*>(QStringLiteral("rbOccurrence"))->setChecked(true);
        // The second callback is queued from within the first, just before the question is
        // accepted, so it fires in the loop of the editor that follows. Queued together in
        // advance, both could fire while the question is still the active dialog.
        OnNextDialog([&](QDialog& e) {
            auto& editor = static_cast<TfmGEventEditor&>(e);
            dialogs << e.objectName();
            // A single occurrence cannot have a rule of its own, so the button is off; it is on
            // when the series is edited below.
            EXPECT_FALSE(editor.btRecurrence->isEnabled());
            // The editor must show the day of the occurrence and not the start of the series,
            // which is Monday.
            EXPECT_EQ(editor.edStartDate->date(), wednesday);
            editor.edCaption->setText(QStringLiteral("Porada s auditorem"));
            editor.edStartTime->setTime(QTime(11, 0));
            editor.edFinishTime->setTime(QTime(12, 0));
            e.accept();
        });
        d.accept();
    });
    emit form->View()->EditRequested(indexOn(wednesday), wednesday);
    ASSERT_EQ(dialogs.size(), 2);
    auto events = Stored();
    ASSERT_EQ(events.size(), 2u);
    // The pattern has no parent, so a ParentID other than 0 picks out the new row regardless of
    // the order in which the rows come.
    const auto changed = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.ParentID != 0; });
    ASSERT_NE(changed, events.end());
    EXPECT_EQ(changed->ParentID, id);
    EXPECT_EQ(changed->Type, data::kEventChangedOccurrence);
    // The place in the series counted from 0: Monday 0, Tuesday 1, Wednesday 2. It ties the row to
    // the occurrence it replaces even though its time moved from 9:00 to 11:00.
    EXPECT_EQ(changed->RecurrenceIndex, 2);
    EXPECT_TRUE(changed->RecurrenceInfo.isEmpty());
    EXPECT_EQ(changed->Start, At(wednesday, 11));
    EXPECT_EQ(changed->ResourceID.toInt(), 3);
    // Copied now, because events is filled again below and the iterator into it is no longer valid
    // then.
    const int changedId = changed->ID;
    auto shown = form->View()->VisibleOccurrences();
    // Still five and not six: the changed row takes the place of the calculated Wednesday instead
    // of being shown beside it.
    ASSERT_EQ(shown.size(), 5u);
    for (const auto& o : shown)
        EXPECT_EQ(o.Event.Caption,
                  o.Event.Start.date() == wednesday ? QStringLiteral("Porada s auditorem") : QStringLiteral("Porada"));

    // A changed occurrence opens directly, without the question.
    dialogs.clear();
    OnNextDialog([&](QDialog& e) {
        dialogs << e.objectName();
        static_cast<TfmGEventEditor&>(e).edLocation->setText(QStringLiteral("Zasedačka"));
        e.accept();
    });
    emit form->View()->EditRequested(indexOn(wednesday), wednesday);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_NE(dialogs[0], QStringLiteral("fmGOpenOccurrence"));
    events = Stored();
    // The second edit must update the row of the changed occurrence, not add a third.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(s_dmG->cxSchedulerDB.FindEvent(changedId)->Location, QStringLiteral("Zasedačka"));

    // The whole series: the pattern changes, the changed occurrence keeps its own values.
    OnNextDialog([&](QDialog& d) {
        d.findChild<QRadioButton*>(QStringLiteral("rbSeries"))->setChecked(true);
        OnNextDialog([&](QDialog& e) {
            auto& editor = static_cast<TfmGEventEditor&>(e);
            EXPECT_TRUE(editor.btRecurrence->isEnabled());
            // Friday was opened, yet for the series the editor shows the Monday on which the
            // pattern starts.
            EXPECT_EQ(editor.edStartDate->date(), monday);
            editor.edCaption->setText(QStringLiteral("Porada týmu"));
            e.accept();
        });
        d.accept();
    });
    emit form->View()->EditRequested(indexOn(monday.addDays(4)), monday.addDays(4));
    EXPECT_EQ(s_dmG->cxSchedulerDB.FindEvent(id)->Caption, QStringLiteral("Porada týmu"));
    // Guards against the day that was clicked becoming the new start, which would shift the whole
    // series to Friday.
    EXPECT_EQ(s_dmG->cxSchedulerDB.FindEvent(id)->Start, At(monday, 9));
    shown = form->View()->VisibleOccurrences();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[indexOn(wednesday)].Event.Caption, QStringLiteral("Porada s auditorem"));
    EXPECT_EQ(shown[indexOn(monday)].Event.Caption, QStringLiteral("Porada týmu"));
}

TEST_F(Scheduler, RecurringEventCommandOpensTheRuleFirstThenTheEvent)
{
    TfmGKalendarN* form = Open();
    // A Monday, so the first occurrence falls on the selected day itself.
    const QDate day(2026, 6, 1);
    form->View()->SelectDays(day, day);
    QStringList order;
    OnNextDialog([&](QDialog& r) {
        order << QStringLiteral("rule");
        auto* rule = qobject_cast<TfmGRecurenceEditor*>(&r);
        ASSERT_NE(rule, nullptr);
        rule->rbKind[1]->setChecked(true);
        // All seven boxes are set, ticked or not, so the result does not depend on the days the
        // editor has ticked when it opens.
        for (int i = 0; i < 7; ++i)
            rule->cbDay[i]->setChecked(i == 0);
        rule->rbCount->setChecked(true);
        rule->edCount->setValue(4);
        // Queued before the rule is accepted, for the event editor that opens next. The recorded
        // order would differ if the two dialogs came the other way round.
        OnNextDialog([&](QDialog& e) {
            order << QStringLiteral("event");
            static_cast<TfmGEventEditor&>(e).edCaption->setText(QStringLiteral("Úklid"));
            e.accept();
        });
        r.accept();
    });
    form->acOpakovana->trigger();
    EXPECT_EQ(order, (QStringList{QStringLiteral("rule"), QStringLiteral("event")}));
    const auto events = Stored();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Caption, QStringLiteral("Úklid"));
    EXPECT_TRUE(events[0].RecurrenceInfo.contains("RRULE:FREQ=WEEKLY;COUNT=4;BYDAY=MO"));
    // June 2026 has five Mondays: 1, 8, 15, 22 and 29. Finding four shows that the count in the
    // rule ends the series on the 22nd.
    form->View()->SelectDays(QDate(2026, 6, 1), QDate(2026, 6, 30));
    form->ViewMonth();
    int mondays = 0;
    for (const auto& o : form->View()->VisibleOccurrences())
        mondays += o.Event.Start.date().dayOfWeek() == 1 && o.Event.Caption == QStringLiteral("Úklid");
    EXPECT_EQ(mondays, 4);
}

TEST_F(Scheduler, HourRulerOffersFourSlotLengthsAndANewEventTakesOneSlot)
{
    TfmGKalendarN* form = Open();
    form->ViewDay();
    TGSchedulerView* view = form->View();
    QStringList texts;
    // An asterisk is added to the checked entry, so one comparison covers the texts, their order
    // and which one is chosen: 30 minutes at the start.
    for (QAction* a : view->RulerMenu()->actions())
        texts << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("60 minut"), QStringLiteral("30 minut*"), QStringLiteral("15 minut"),
                                  QStringLiteral("10 minut")}));
    view->RulerMenu()->actions()[2]->trigger();
    EXPECT_EQ(view->TimeScale(), 15);
    EXPECT_TRUE(view->RulerMenu()->actions()[2]->isChecked());
    EXPECT_FALSE(view->RulerMenu()->actions()[1]->isChecked());
    // A length the ruler does not offer is ignored and not rounded: 15 stays.
    view->SetTimeScale(20);  // no slot length of the ruler
    EXPECT_EQ(view->TimeScale(), 15);

    // A point near the left edge lies on the ruler in the day view and one in the middle does not.
    // The month view has no hour ruler, so there the same left point must give false.
    EXPECT_TRUE(view->IsOnRuler(QPoint(10, view->height() / 2)));
    EXPECT_FALSE(view->IsOnRuler(QPoint(view->width() / 2, view->height() / 2)));
    form->ViewMonth();
    EXPECT_FALSE(view->IsOnRuler(QPoint(10, view->height() / 2)));
    form->ViewDay();

    OnNextDialog([](QDialog& e) {
        auto& editor = static_cast<TfmGEventEditor&>(e);
        // The editor has to propose one slot of the chosen scale, 15 minutes or 900 seconds, and
        // the same span is checked once more in the stored row.
        EXPECT_EQ(editor.edStartTime->time().secsTo(editor.edFinishTime->time()), 15 * 60);
        editor.edCaption->setText(QStringLiteral("Telefonát"));
        e.accept();
    });
    form->acNovaUdalost->trigger();
    const auto events = Stored();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Start.secsTo(events[0].Finish), 15 * 60);
    SaveScreenshot(form->FormWindow(), QStringLiteral("scheduler-day-15-minutes"));
}

TEST_F(Scheduler, ToDoButtonsFollowTheListWhenTheFocusMoves)
{
    // Added before the window opens, so the list has it from its first loading.
    s_dmG->AddToDo(3, QStringLiteral("Zavolat účetní"), {}, {}, false);
    TfmGKalendarN* form = Open();
    ASSERT_EQ(form->TodoList()->count(), 1);
    form->TodoList()->setCurrentRow(0);
    EXPECT_TRUE(form->acUpravitUkol->isEnabled());
    {
        // The list loses its current item without telling anyone.
        const QSignalBlocker quiet(form->TodoList());
        form->TodoList()->setCurrentItem(nullptr);
    }
    EXPECT_TRUE(form->acUpravitUkol->isEnabled());
    QFocusEvent in(QEvent::FocusIn);
    // Sent straight to the widget and handled before the call returns, so the test does not depend
    // on the platform really moving the focus.
    QApplication::sendEvent(form->View(), &in);
    EXPECT_FALSE(form->acUpravitUkol->isEnabled());
    EXPECT_FALSE(form->acOdstranitUkol->isEnabled());
    {
        // The opposite case: an item is current again but the buttons are still off, until the
        // list hears that it lost the focus.
        const QSignalBlocker quiet(form->TodoList());
        form->TodoList()->setCurrentRow(0);
    }
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(form->TodoList(), &out);
    EXPECT_TRUE(form->acOdstranitUkol->isEnabled());
}

TEST_F(Scheduler, TaxObligationOfTheDayBecomesAnAllDayEvent)
{
    TfmGKalendarN* form = Open();
    ASSERT_NE(form, nullptr);
    const QDate taxDay = TaxDay();
    ASSERT_TRUE(taxDay.isValid());
    // The shipped calendar may have obligations on the following days as well, so the search goes
    // on to the first day without a text.
    QDate freeDay = taxDay.addDays(1);
    while (!data::TaxCalendarText(freeDay).isEmpty())
        freeDay = freeDay.addDays(1);

    form->View()->SelectDays(freeDay, freeDay);
    EXPECT_TRUE(form->edDane->text().isEmpty());
    // Asks for the button's own hidden state, which does not depend on whether its parents are on
    // the screen as isVisible would.
    EXPECT_TRUE(form->btVytvoritUdalost->isHidden());
    EXPECT_EQ(form->lbSvatek->text(), data::NameDayName(freeDay));

    // The row was inserted after the window had opened, so the obligation has to be looked up when
    // the day is selected.
    form->View()->SelectDays(taxDay, taxDay);
    EXPECT_EQ(form->edDane->text(), data::TaxCalendarText(taxDay));
    EXPECT_FALSE(form->btVytvoritUdalost->isHidden());
    boxes.Answer = IDYES;
    form->btVytvoritUdalost->click();
    EXPECT_EQ(boxes.Texts.back(), QStringLiteral("Vytvořit novou událost"));
    const auto events = Stored();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Caption, data::TaxCalendarText(taxDay));
    EXPECT_EQ(events[0].Start, At(taxDay));
    // Masked, so other option bits may be set without failing the check.
    EXPECT_EQ(events[0].Options & data::kEventAllDay, data::kEventAllDay);
    EXPECT_EQ(data::EventLabelIndex(events[0].LabelColor), 1);
    EXPECT_EQ(events[0].ResourceID.toInt(), 3);
}

TEST_F(Scheduler, EllipsisMakesAnEventOfEachChosenObligationAndCountsGroupRowsInTheQuestion)
{
    TfmGKalendarN* form = Open();
    // The chooser below returns this by reference to the local, so changing Confirmed later
    // changes what the next click receives.
    TObligationChoice choice;
    choice.Confirmed = true;
    // Deliberately differs from the number of data rows: the question has to name 4, while three
    // events are made, as the group row has no obligation of its own.
    choice.SelectedCount = 4;  // a year's group row and three obligations
    choice.DataRows = {{QDate(2026, 1, 26), QStringLiteral("DPH")},
                       {QDate(2026, 2, 16), QStringLiteral("Zálohy na daň")},
                       {QDate(2026, 3, 25), QStringLiteral("DPH za únor")}};
    // Replaces the obligation dialog for the whole class and not just for this window, hence the
    // reset at the end.
    TfmGKalendarN::SetObligationChooser([&](QWidget* owner, const QDate&) {
        EXPECT_EQ(owner, form);
        return choice;
    });
    boxes.Answer = IDNO;
    form->btDane->click();
    EXPECT_EQ(boxes.Texts.back(), QStringLiteral("Chcete vytvořit (4) celodenní události z vybraných záznamů"));
    EXPECT_TRUE(Stored().empty());

    boxes.Answer = IDYES;
    form->btDane->click();
    const auto events = Stored();
    ASSERT_EQ(events.size(), 3u);
    // Compared by position: the events have to come back in the order of the rows, which here is
    // also the order of their dates.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].Caption, choice.DataRows[i].Popis);
        EXPECT_EQ(events[i].Start, At(choice.DataRows[i].Datum));
        EXPECT_EQ(data::EventLabelIndex(events[i].LabelColor), 1);
    }
    // The dialog cancelled: nothing is asked.
    choice.Confirmed = false;
    // The texts add up over the test, so the number before and after the click is compared, not an
    // empty list.
    const int asked = boxes.Texts.size();
    form->btDane->click();
    EXPECT_EQ(boxes.Texts.size(), asked);
    // The chooser refers to locals of this test and must not be called once they are gone.
    TfmGKalendarN::SetObligationChooser({});
}

TEST_F(Scheduler, WorkingHoursSetInTheDialogAreWrittenAtClosing)
{
    TfmGKalendarN* form = Open();
    // Read while the window exists; it is freed before the settings are looked up.
    const QString section = form->GetIniSection();
    OnNextDialog([](QDialog& d) {
        auto& hours = static_cast<TfmGPracovniHodiny&>(d);
        EXPECT_EQ(hours.windowTitle(), QStringLiteral("Zobrazení pracovní doby"));
        hours.SetHours(QTime(8, 30), QTime(16, 15));
        SaveScreenshot(&hours, QStringLiteral("scheduler-working-hours"));
        hours.accept();
    });
    // Returns the result of the dialog, where 1 is QDialog::Accepted. The view takes the new hours
    // at once, but the settings are written when the window closes.
    EXPECT_EQ(form->AskWorkHours(), 1);
    EXPECT_EQ(form->View()->WorkStart(), QTime(8, 30));
    shell::FreeForm(form);
    Flush();
    // Opened after the window is freed, as the values are not expected in the file earlier. The
    // default is an invalid time, so a missing key cannot pass for a stored one.
    TExIniFile ini(data::CurrentUser->GetIniFileName());
    EXPECT_EQ(ini.ReadTime(section, QStringLiteral("WorkHoursFrom"), {}), QTime(8, 30));
    EXPECT_EQ(ini.ReadTime(section, QStringLiteral("WorkHoursTo"), {}), QTime(16, 15));
}

TEST_F(Scheduler, ToDoListTicksStoresAndDrops)
{
    s_dmG->AddToDo(3, QStringLiteral("Mzdy"), QDateTime(QDate(2026, 1, 20), QTime(0, 0)), QString(), false);
    s_dmG->AddToDo(3, QStringLiteral("Inventura"), QDateTime(), QStringLiteral("sklad"), false);
    // Belongs to user 5 and must not appear in the list of user 3, which therefore has two items
    // and not three.
    s_dmG->AddToDo(5, QStringLiteral("Cizí"), QDateTime(), QString(), false);
    TfmGKalendarN* form = Open();
    QListWidget* list = form->TodoList();
    ASSERT_EQ(list->count(), 2);
    // The due date is put before the text; a to-do without one shows the text alone.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("20.1.2026 - Mzdy"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Inventura"));
    EXPECT_FALSE(form->acUpravitUkol->isEnabled());

    // Ticked: stored at once, still listed, grey and struck out.
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(CountRows(QStringLiteral("GTodo.DB"), QStringLiteral("Complete"), true), 1);
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->font().strikeOut());
    EXPECT_EQ(list->item(0)->foreground().color(), QColor(Qt::gray));
    EXPECT_FALSE(list->item(1)->font().strikeOut());
    // Reloaded, the unfinished ones only; all of them with "Zobrazit úkoly".
    form->acNesplneneUkoly->trigger();
    ASSERT_EQ(list->count(), 1);
    form->acZobrazitUkoly->trigger();
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(form->ShowAll());

    // Editing without a change stores nothing; a change is stored and shown.
    list->setCurrentRow(1);
    EXPECT_TRUE(form->acUpravitUkol->isEnabled());
    // Joins two columns of one row into a text, so that a write to either shows up as a
    // difference. The row is found by its detail, which the edits leave alone while they change
    // the description. If the row is gone, the text is empty.
    auto stamp = [] {
        auto& db = data::ProgramSharedDatabase();
        db::SqlBuilder q;
        q.raw(QStringLiteral("select ")).ident(QStringLiteral("Zmeneno")).raw(QStringLiteral(", "));
        q.ident(QStringLiteral("Description")).raw(QStringLiteral(" from "));
        q.ident(db.requireTable(QStringLiteral("GTodo.DB"))).raw(QStringLiteral(" where "));
        q.ident(QStringLiteral("Detail")).raw(QStringLiteral(" = ")).value(QStringLiteral("sklad"));
        auto st = db.prepare(q);
        return st.next() ? st.text(0) + QStringLiteral("|") + st.text(1) : QString();
    };
    const QString before = stamp();
    OnNextDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Úprava úkolu"));
        d.accept();
    });
    form->acUpravitUkol->trigger();
    EXPECT_EQ(stamp(), before);
    OnNextDialog([](QDialog& d) {
        static_cast<TfmGTodo&>(d).edUkol->setText(QStringLiteral("Inventura skladu"));
        d.accept();
    });
    form->acUpravitUkol->trigger();
    // The part before the bar is not known in advance, so just the end is compared.
    EXPECT_TRUE(stamp().endsWith(QStringLiteral("|Inventura skladu")));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Inventura skladu"));

    // Deleting asks; No keeps the to-do.
    boxes.Answer = IDNO;
    // Row 1 is still the current one, so the question and the deletion concern the edited to-do
    // and not the ticked one.
    form->acOdstranitUkol->trigger();
    EXPECT_EQ(boxes.Texts.back(), QStringLiteral("Chcete smazat označený úkol"));
    EXPECT_EQ(list->count(), 2);
    boxes.Answer = IDYES;
    form->acOdstranitUkol->trigger();
    EXPECT_EQ(list->count(), 1);
    // One row of user 3 is left, the ticked one; the row of user 5 is outside this count.
    EXPECT_EQ(CountRows(QStringLiteral("GTodo.DB"), QStringLiteral("ResourceID"), 3), 1);

    // A to-do whose row is gone is skipped by the tick.
    auto& db = data::ProgramSharedDatabase();
    // Empties the table behind the window's back while the list still shows an item. That item is
    // the ticked one, so unticking it is a real change, and it must not bring a row back into the
    // table.
    db.exec(db::SqlBuilder::remove(db.requireTable(QStringLiteral("GTodo.DB"))));
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(CountRows(QStringLiteral("GTodo.DB")), 0);
    SaveScreenshot(form->FormWindow(), QStringLiteral("scheduler-todos"));
}

TEST_F(Scheduler, NewToDoDialogAsksBeforeCancellingWhatWasEntered)
{
    {
        TfmGTodo dialog;
        dialog.setWindowTitle(QStringLiteral("Nový úkol"));
        dialog.show();
        // With nothing entered there is nothing to lose, so Escape closes the dialog without a
        // question.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(boxes.Texts.isEmpty());
    }
    TfmGTodo dialog;
    dialog.setWindowTitle(QStringLiteral("Nový úkol"));
    dialog.show();
    dialog.edUkol->setText(QStringLiteral("Přiznání"));
    SaveScreenshot(&dialog, QStringLiteral("scheduler-todo-dialog"));
    // The answer concerns the cancelling: Cancel leaves the dialog open with its text, OK closes
    // it as rejected.
    boxes.Answer = IDCANCEL;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Chcete zrušit vytvoření nového úkolu")});
    EXPECT_TRUE(dialog.isVisible());
    boxes.Answer = IDOK;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Ctrl+Enter confirms; an empty date is no due date.
    TfmGTodo confirmed;
    confirmed.show();
    confirmed.edUkol->setText(QStringLiteral("Mzdy"));
    // The dialogs here are shown without a loop of their own, so the key is handled inside this
    // call and the result can be read on the next line.
    QTest::keyClick(&confirmed, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(confirmed.result(), QDialog::Accepted);
    EXPECT_FALSE(confirmed.Row().DueDate.isValid());
}

TEST_F(Scheduler, RemindersShowTheDueEventsAndPlayTheFirstExistingSound)
{
    QTemporaryDir dir;
    const QString bell = dir.filePath(QStringLiteral("zvonek.wav"));
    {
        QFile f(bell);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the header contains zero bytes; without it the array would
        // end at the first of them.
        f.write(QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16));
    }
    const QDate day(2026, 3, 10);
    // Makes an hour-long event that reminds 15 minutes ahead: those at 9:00 are due at 8:45, the
    // one at 14:00 at 13:45. It returns the ID of the new row, which this test does not need.
    auto event = [&](const QString& caption, int hour, const QString& sound) {
        data::TSchedulerEvent e;
        e.Caption = caption;
        e.Start = At(day, hour);
        e.Finish = At(day, hour + 1);
        e.Options = data::kEventReminder;
        e.ReminderMinutesBeforeStart = 15;
        e.RecurrenceIndex = -1;
        data::SetEventSoundFile(e, sound);
        return s_dmG->cxSchedulerDB.CreateEvent(e);
    };
    // The path names a file that was never created, and this event comes first, so the search for
    // a sound has to pass over it.
    event(QStringLiteral("Bez zvuku"), 9, dir.filePath(QStringLiteral("smazany.wav")));
    event(QStringLiteral("Se zvukem"), 9, bell);
    event(QStringLiteral("Později"), 14, bell);

    TfmGKalendarN* form = Open();
    // The clock reads this variable by reference; assigning to it moves the time without waiting.
    // It starts one minute before the first reminders are due.
    QDateTime now = At(day, 8, 44);
    form->Reminders().SetClock([&] { return now; });
    form->CheckReminders();
    // The window may be made with the first due reminder or earlier and kept hidden; both are
    // accepted as long as nothing is shown.
    EXPECT_TRUE(form->ReminderWindow() == nullptr || !form->ReminderWindow()->isVisible());
    EXPECT_TRUE(m_played.Files.isEmpty());

    // Exactly 15 minutes ahead: the limit itself already counts as due.
    now = At(day, 8, 45);
    form->CheckReminders();
    TfmGReminders* window = form->ReminderWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(window->lvReminders->topLevelItemCount(), 2);
    EXPECT_EQ(window->lvReminders->topLevelItem(0)->text(0), QStringLiteral("Bez zvuku"));
    // Two reminders came up together but one sound is played: the missing file is passed over and
    // the next existing one is taken.
    EXPECT_EQ(m_played.Files, QStringList{bell});
    SaveScreenshot(window, QStringLiteral("scheduler-reminders"));

    // Dismissed, the two remind no more; the window hides and the sound stops.
    emit window->DismissRequested();
    EXPECT_FALSE(window->isVisible());
    // How often the player is stopped is left open, so at least once is enough.
    EXPECT_GE(m_played.Stops, 1);
    // The dismissed events have started by now and must stay silent, while the third is not due
    // before 13:45.
    now = At(day, 9, 30);
    form->CheckReminders();
    EXPECT_FALSE(window->isVisible());

    // Only the file of a deleted sound: a silent reminder.
    m_played.Files.clear();
    // The third event still names this file, so at 13:50 its reminder is due without a sound to
    // play. The record was cleared first, so a sound played now could not hide behind the earlier
    // one.
    QFile::remove(bell);
    now = At(day, 13, 50);
    form->CheckReminders();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(m_played.Files.isEmpty());
}

TEST_F(Scheduler, EventEditorKeepsTheSoundFileAndRefusesWhatIsNoWave)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("gong.wav"));
    const QString text = dir.filePath(QStringLiteral("poznamka.wav"));
    // Both names end in .wav but one file holds plain text, so the refusal has to come from the
    // content and not from the extension.
    for (const auto& [file, bytes] :
         {std::pair{wav, QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16)}, std::pair{text, QByteArray("hello")}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    data::TSchedulerEvent e;
    e.Caption = QStringLiteral("Porada");
    e.Location = QStringLiteral("Zasedačka");
    e.Start = At(QDate(2026, 3, 10), 9);
    e.Finish = At(QDate(2026, 3, 10), 10);
    e.Options = data::kEventReminder;
    e.ReminderMinutesBeforeStart = 15;
    TfmGEventEditor editor;
    editor.LoadEvent(e);
    EXPECT_TRUE(editor.edSound->text().isEmpty());

    QString startedIn;
    // Replaces the file dialog for the whole class and returns the one before, which is put back
    // after the last browse, as the replacement refers to locals of this test.
    auto previous =
        TfmGEventEditor::SetBrowse([&](QWidget*, const QString&, const QString& folder, const QString& filter) {
            startedIn = folder;
            EXPECT_EQ(filter, QStringLiteral("Zvukové soubory (*.wav)"));
            // Offers the text file while the field is empty and the real sound once it holds a
            // path. The first browse is thus refused, and the second, after the field has been
            // filled, succeeds.
            return editor.edSound->text().isEmpty() ? text : wav;
        });
    editor.BrowseSound();  // not a WAV file: refused
    // With no file in the field the dialog starts in the home folder; with one, as checked below,
    // in the folder of that file.
    EXPECT_EQ(startedIn, QDir::homePath());
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("není zvukovým souborem WAV")));
    EXPECT_TRUE(editor.edSound->text().isEmpty());
    editor.edSound->setText(wav);
    editor.BrowseSound();
    EXPECT_EQ(startedIn, dir.path());
    EXPECT_EQ(editor.edSound->text(), wav);
    TfmGEventEditor::SetBrowse(previous);

    editor.PlaySound();
    // The editor gets its player from the factory as well, so the recorder of the fixture sees the
    // file.
    EXPECT_EQ(m_played.Files, QStringList{wav});
    editor.show();
    SaveScreenshot(&editor, QStringLiteral("scheduler-event-editor"));
    // Read while the editor is still open; nothing is stored in the database by this test.
    const data::TSchedulerEvent saved = editor.SavedEvent();
    EXPECT_EQ(data::EventSoundFile(saved), wav);
    // Worked out from the start and the lead time: 9:00 less 15 minutes is 8:45.
    EXPECT_EQ(saved.ReminderDate, At(QDate(2026, 3, 10), 8, 45));
    EXPECT_EQ(saved.Location, QStringLiteral("Zasedačka"));
}

TEST_F(Scheduler, RecurrenceEditorWritesTheRuleThatReadsBackToItsChoices)
{
    TfmGRecurenceEditor editor;
    // The texts are compared whole, so each rule is written with its parts in the order the writer
    // uses: interval, then count or end, then the days. They cover every second day, two weekdays,
    // a fixed day of the month, the last Friday and the second Monday of June.
    for (const QString& rule :
         {QStringLiteral("RRULE:FREQ=DAILY;INTERVAL=2;COUNT=10"), QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=TU,TH"),
          QStringLiteral("RRULE:FREQ=MONTHLY;UNTIL=20271231T235959;BYMONTHDAY=25"),
          QStringLiteral("RRULE:FREQ=MONTHLY;BYDAY=-1FR"), QStringLiteral("RRULE:FREQ=YEARLY;BYMONTH=6;BYDAY=2MO")}) {
        SCOPED_TRACE(rule.toStdString());
        const auto pattern = data::ReadRecurrencePattern(rule);
        ASSERT_TRUE(pattern.has_value());
        // One editor takes all the rules in turn, so each pattern has to replace the choices of
        // the one before. If the interval of 2 or the count of 10 stayed from the first rule, the
        // second would no longer read back the same.
        editor.SetPattern(*pattern);
        EXPECT_EQ(data::RecurrenceRuleText(editor.Pattern()), rule);
    }
    // Chosen in the controls: every other week on Monday and Friday, 6 times.
    editor.rbKind[1]->setChecked(true);
    editor.edInterval->setValue(2);
    // Position 0 is Monday and 4 is Friday. The other five are cleared explicitly, since the
    // editor still holds the choices of the last rule.
    for (int i = 0; i < 7; ++i)
        editor.cbDay[i]->setChecked(i == 0 || i == 4);
    editor.rbCount->setChecked(true);
    editor.edCount->setValue(6);
    EXPECT_EQ(data::RecurrenceRuleText(editor.Pattern()),
              QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=6;BYDAY=MO,FR"));
    editor.show();
    SaveScreenshot(&editor, QStringLiteral("scheduler-recurrence-editor"));
}

}  // namespace
}  // namespace pelorn::office::test
