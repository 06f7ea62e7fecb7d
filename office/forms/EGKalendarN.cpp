/*
 * Runs the scheduler window: a view of events with a date navigator, a panel on the selected day
 * and a to-do list beside it. Events are kept in cxSchedulerDB of the data module, and a command
 * that changes them there calls ReloadEvents to pass the new list to the view. The view's
 * selection drives the navigator and the panel through SelectionChanged. To-do rows are heap
 * objects hung on the list items, so the list has to be emptied through ClearTodos. Settings must
 * be read before FormShow, which applies them, and FormDestroy takes the selected days back from
 * the view.
 */
#include "office/forms/EGKalendarN.h"

#include "office/forms/EGEventEditor.h"
#include "office/forms/EGHodiny.h"
#include "office/forms/EGReminders.h"
#include "office/forms/EGTodo.h"

#include "data/DataModG.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFColors.h"
#include "platform/dataset/DataSetTypes.h"

#include <QAction>
#include <QActionGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTextCharFormat>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelorn::office {

QPointer<TfmGKalendarN> fmGKalendarN;

namespace {

// The colour under the number of a holiday in the date navigator.
constexpr TColor kHolidayColor = 10611161;
// How often the reminders are checked.
constexpr int kReminderIntervalMs = 30000;
const QString kSchedulerCaption = QStringLiteral("Plánovací kalendář");

// Holds the chooser shared by all windows of the class. The static inside the function is built on
// first use, so SetObligationChooser may be called before a window exists.
TfmGKalendarN::TObligationChooser& Chooser()
{
    static TfmGKalendarN::TObligationChooser chooser;
    return chooser;
}

// Gives 0 when there is no current user; events and to-dos are then stored and loaded under that
// id.
int CurrentUserId() { return data::CurrentUser ? data::CurrentUser->ID() : 0; }

}  // namespace

// Until a chooser has been set here, the button for tax obligations does nothing, because
// ChooseObligations returns on an empty one.
void TfmGKalendarN::SetObligationChooser(TObligationChooser chooser) { Chooser() = std::move(chooser); }

TfmGKalendarN::TfmGKalendarN(QWidget* parent) : shell::TfmAbsMdiData(parent)
{
    setObjectName(QStringLiteral("fmGKalendarN"));
    SetCaptionText(kSchedulerCaption);
    m_view = new TGSchedulerView(this);
    DateNavigator = new QCalendarWidget(this);
    DateNavigator->setObjectName(QStringLiteral("DateNavigator"));
    DateNavigator->setFirstDayOfWeek(Qt::Monday);
    DateNavigator->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    DateNavigator->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    DateNavigator->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);

    auto* todoHeader = new QLabel(QStringLiteral("Úkoly"), this);
    todoHeader->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
    auto* info = new QWidget(this);
    // A plain child widget does not fill its background by itself; without this the tooltip colour
    // set below would not show.
    info->setAutoFillBackground(true);
    QPalette infoPalette = info->palette();
    infoPalette.setColor(QPalette::Window, infoPalette.color(QPalette::ToolTipBase));
    info->setPalette(infoPalette);
    lbSvatek = new QLabel(info);
    edDane = new QLineEdit(info);
    edDane->setReadOnly(true);
    btVytvoritUdalost = new QToolButton(info);
    btVytvoritUdalost->setText(QStringLiteral("+"));
    btVytvoritUdalost->setToolTip(QStringLiteral("Vytvořit novou událost"));
    btDane = new QToolButton(info);
    btDane->setText(QStringLiteral("…"));
    btDane->setToolTip(QStringLiteral("Daňové povinnosti"));
    auto* infoLayout = new QFormLayout(info);
    auto* taxRow = new QHBoxLayout;
    taxRow->addWidget(edDane, 1);
    taxRow->addWidget(btVytvoritUdalost);
    taxRow->addWidget(btDane);
    infoLayout->addRow(QStringLiteral("Svátek:"), lbSvatek);
    infoLayout->addRow(QStringLiteral("Daně:"), taxRow);
    m_todoList = new QListWidget(this);
    m_todoList->setObjectName(QStringLiteral("clbToDo"));

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(DateNavigator);
    sideLayout->addWidget(todoHeader);
    sideLayout->addWidget(info);
    sideLayout->addWidget(m_todoList, 1);

    m_toolBar = new QToolBar(this);
    // BuildActions puts the actions on the toolbar, the scheduler view and the to-do list, so all
    // three have to exist by now.
    BuildActions();
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_view);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter, 1);
    resize(900, 600);

    connect(m_view, &TGSchedulerView::SelectionChanged, this, &TfmGKalendarN::SelectionChanged);
    connect(m_view, &TGSchedulerView::EditRequested, this, &TfmGKalendarN::EditEvent);
    // In the month view a click selects the whole month of the day: 15 February 2025 gives 1 to 28
    // February. In the other views only the day clicked is selected, even in the week view.
    connect(DateNavigator, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        if (m_viewCode == kViewMonth)
            m_view->SelectDays(QDate(d.year(), d.month(), 1), QDate(d.year(), d.month(), d.daysInMonth()));
        else
            m_view->SelectDays(d, d);
    });
    connect(DateNavigator, &QCalendarWidget::currentPageChanged, this, [this] { PaintHolidays(); });
    connect(btVytvoritUdalost, &QToolButton::clicked, this, &TfmGKalendarN::CreateObligationEvent);
    connect(btDane, &QToolButton::clicked, this, &TfmGKalendarN::ChooseObligations);
    connect(m_todoList, &QListWidget::itemChanged, this, &TfmGKalendarN::TodoItemChanged);
    connect(m_todoList, &QListWidget::currentItemChanged, this, [this] { RefreshTodoButtons(); });
    connect(m_todoList, &QListWidget::itemDoubleClicked, this, [this] { EditTodo(); });
    connect(&m_reminderTimer, &QTimer::timeout, this, &TfmGKalendarN::CheckReminders);
    // The to-do buttons follow the list also when the list or the scheduler
    // takes or leaves the focus and when the list's popup opens.
    m_view->installEventFilter(this);
    m_todoList->installEventFilter(this);
}

// Only watches the events. The result comes from the base class, so the view and the list still
// receive them.
bool TfmGKalendarN::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_view || watched == m_todoList) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
         event->type() == QEvent::ContextMenu || event->type() == QEvent::MouseButtonPress))
        RefreshTodoButtons();
    return TfmAbsMdiData::eventFilter(watched, event);
}

void TfmGKalendarN::changeEvent(QEvent* event)
{
    TfmAbsMdiData::changeEvent(event);
    // ActivationChange comes both when the window gains and when it loses activation; only the
    // gain refreshes the buttons.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefreshTodoButtons();
}

TfmGKalendarN::~TfmGKalendarN()
{
    // The child widgets still exist at this point, so the rows can be reached through the list.
    // After a FormDestroy the list is already empty and the call does nothing.
    ClearTodos();
    if (fmGKalendarN == this)
        fmGKalendarN = nullptr;
}

void TfmGKalendarN::BuildActions()
{
    // Creates one action and stores it in the member passed by reference. An empty hint falls back
    // to the text. A null slot leaves the connection to the caller, which is needed where the
    // method takes an argument, as NewEvent and ShowAllTodos do.
    auto add = [this](QAction*& action, const QString& name, const QString& text, const QString& hint,
                      void (TfmGKalendarN::*slot)()) {
        action = new QAction(text, this);
        action->setObjectName(name);
        action->setToolTip(hint.isEmpty() ? text : hint);
        if (slot)
            connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(acNahled, QStringLiteral("acNahled"), QStringLiteral("Náhled tisku"),
        QStringLiteral("Náhled tisku plánovacího kalendáře"), &TfmGKalendarN::PrintPreview);
    add(acCasovyRozvrh, QStringLiteral("acCasovyRozvrh"), QStringLiteral("Časový rozvrh"), {},
        &TfmGKalendarN::ViewTimeGrid);
    add(acDen, QStringLiteral("acDen"), QStringLiteral("Den"), QStringLiteral("Zobrazení denního náhledu"),
        &TfmGKalendarN::ViewDay);
    add(acTyden, QStringLiteral("acTyden"), QStringLiteral("Týden"), QStringLiteral("Zobrazení týdenního náhledu"),
        &TfmGKalendarN::ViewWeek);
    add(acMesic, QStringLiteral("acMesic"), QStringLiteral("Měsíc"), QStringLiteral("Zobrazení měsíčního náhledu"),
        &TfmGKalendarN::ViewMonth);
    add(acRok, QStringLiteral("acRok"), QStringLiteral("Rok"), QStringLiteral("Zobrazení ročního náhledu"),
        &TfmGKalendarN::ViewYear);
    add(acNovaUdalost, QStringLiteral("acNovaUdalost"), QStringLiteral("Nová událost"), {}, nullptr);
    // The argument is the kind of event: 0 a timed one, 1 an all-day one, 2 a timed one whose
    // recurrence is asked for first.
    connect(acNovaUdalost, &QAction::triggered, this, [this] { NewEvent(0); });
    add(acNovaCelodenni, QStringLiteral("acNovaCelodenni"), QStringLiteral("Nová celodenní událost"), {}, nullptr);
    connect(acNovaCelodenni, &QAction::triggered, this, [this] { NewEvent(1); });
    add(acOpakovana, QStringLiteral("acOpakovana"), QStringLiteral("Opakovaná událost"),
        QStringLiteral("Nová opakovaná událost"), nullptr);
    connect(acOpakovana, &QAction::triggered, this, [this] { NewEvent(2); });
    add(acOdstranitUdalost, QStringLiteral("acOdstranitUdalost"), QStringLiteral("Odstranit událost"), {},
        &TfmGKalendarN::DeleteEvent);
    add(acDnes, QStringLiteral("acDnes"), QStringLiteral("Dnes"), QStringLiteral("Zobrazit plán dnešního dne"),
        &TfmGKalendarN::GoToday);
    add(acZobrazDatum, QStringLiteral("acZobrazDatum"), QStringLiteral("Zobraz datum"),
        QStringLiteral("Zobrazit zadané datum"), &TfmGKalendarN::GoToDate);
    add(acNovyUkol, QStringLiteral("acNovyUkol"), QStringLiteral("Nový úkol"), QStringLiteral("Vytvořit nový úkol"),
        &TfmGKalendarN::NewTodo);
    add(acUpravitUkol, QStringLiteral("acUpravitUkol"), QStringLiteral("Upravit úkol"), {}, &TfmGKalendarN::EditTodo);
    add(acOdstranitUkol, QStringLiteral("acOdstranitUkol"), QStringLiteral("Odstranit úkol"), {},
        &TfmGKalendarN::DeleteTodo);
    add(acZobrazitUkoly, QStringLiteral("acZobrazitUkoly"), QStringLiteral("Zobrazit úkoly"),
        QStringLiteral("Zobrazení všech úkolů"), nullptr);
    add(acNesplneneUkoly, QStringLiteral("acNesplneneUkoly"), QStringLiteral("Nesplněné úkoly"),
        QStringLiteral("Nesplněné úkoly"), nullptr);
    // An action group is exclusive by default, so checking one of the two filters unchecks the
    // other. The filters are connected to triggered, which setChecked does not emit; FormShow and
    // ShowAllTodos can therefore set the check mark without loading the list again.
    auto* todoGroup = new QActionGroup(this);
    for (QAction* a : {acZobrazitUkoly, acNesplneneUkoly}) {
        a->setCheckable(true);
        todoGroup->addAction(a);
    }
    connect(acZobrazitUkoly, &QAction::triggered, this, [this] { ShowAllTodos(true); });
    connect(acNesplneneUkoly, &QAction::triggered, this, [this] { ShowAllTodos(false); });
    add(acPracovniDoba, QStringLiteral("acPracovniDoba"), QStringLiteral("Pracovní doba"),
        QStringLiteral("Nastavení zobrazení pracovní doby"), nullptr);
    connect(acPracovniDoba, &QAction::triggered, this, [this] { AskWorkHours(); });

    // Removing an event and setting the working hours are left off the toolbar; they are in the
    // scheduler's popup below.
    for (QAction* a :
         {acNahled, acCasovyRozvrh, acDen, acTyden, acMesic, acRok, acNovaUdalost, acNovaCelodenni, acOpakovana, acDnes,
          acZobrazDatum, acNovyUkol, acUpravitUkol, acOdstranitUkol, acZobrazitUkoly, acNesplneneUkoly})
        m_toolBar->addAction(a);
    // The scheduler's own popup: the view, event and navigation commands and
    // the working hours.
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    for (QAction* a : {acCasovyRozvrh, acDen, acTyden, acMesic, acRok, acNovaUdalost, acNovaCelodenni, acOpakovana,
                       acOdstranitUdalost, acDnes, acZobrazDatum, acPracovniDoba})
        m_view->addAction(a);
    // With this policy Qt builds the popup from the list's actions itself, while the scheduler
    // view handles its own context menu event.
    m_todoList->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction* a : {acNovyUkol, acUpravitUkol, acOdstranitUkol, acZobrazitUkoly, acNesplneneUkoly})
        m_todoList->addAction(a);
}

// --- settings and life cycle ------------------------------------------------------

void TfmGKalendarN::ReadSettings(TExIniFile& ini)
{
    TfmAbsMdiData::ReadSettings(ini);
    const QString section = GetIniSection();
    // The code is taken as it stands in the file; RunViewCommand turns an unknown one into the day
    // view. Without stored values the window shows the day view, working hours from 7:00 to 19:00
    // and only the unfinished to-dos. The keys have to match those in WriteSettings.
    m_viewCode = ini.ReadInteger(section, QStringLiteral("FormShowState"), kViewDay);
    m_workFrom = ini.ReadTime(section, QStringLiteral("WorkHoursFrom"), QTime(7, 0));
    m_workTo = ini.ReadTime(section, QStringLiteral("WorkHoursTo"), QTime(19, 0));
    m_showAll = ini.ReadBool(section, QStringLiteral("ToDoShowAll"), false);
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    m_selectedFrom = ini.ReadDateTime(section, QStringLiteral("SelectedDaysFrom"), today);
    m_selectedTo = ini.ReadDateTime(section, QStringLiteral("SelectedDaysTo"), today);
}

void TfmGKalendarN::WriteSettings(TExIniFile& ini)
{
    TfmAbsMdiData::WriteSettings(ini);
    const QString section = GetIniSection();
    // What is written are the members, not the state of the view, so they have to be kept up to
    // date: the view code by the View methods, the selected days by FormDestroy.
    ini.WriteInteger(section, QStringLiteral("FormShowState"), m_viewCode);
    ini.WriteTime(section, QStringLiteral("WorkHoursFrom"), m_workFrom);
    ini.WriteTime(section, QStringLiteral("WorkHoursTo"), m_workTo);
    ini.WriteBool(section, QStringLiteral("ToDoShowAll"), m_showAll);
    ini.WriteDateTime(section, QStringLiteral("SelectedDaysFrom"), m_selectedFrom);
    ini.WriteDateTime(section, QStringLiteral("SelectedDaysTo"), m_selectedTo);
}

void TfmGKalendarN::FormCreate()
{
    TfmAbsMdiData::FormCreate();
    // A new window always starts with today selected.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    m_selectedFrom = m_selectedTo = today;
    fmGKalendarN = this;
}

void TfmGKalendarN::FormShow()
{
    TfmAbsMdiData::FormShow();
    // The days have to be selected before RunViewCommand, because the day, week and month views
    // work out their range from the first selected day.
    m_view->SelectDays(m_selectedFrom.date(), m_selectedTo.date());
    (m_showAll ? acZobrazitUkoly : acNesplneneUkoly)->setChecked(true);
    m_view->SetWorkHours(m_workFrom, m_workTo);
    RunViewCommand(m_viewCode);
    SetUserResource();
    // Fills the navigator and the day panel for the first time, whether or not the selection above
    // has changed anything.
    SelectionChanged();
    RefreshTodoButtons();
    PaintHolidays();
    // The first check comes after one full interval of 30 seconds, not when the window appears.
    m_reminderTimer.start(kReminderIntervalMs);
}

void TfmGKalendarN::FormDestroy()
{
    // Stopped first, so that no reminder check runs while the window is being taken down.
    m_reminderTimer.stop();
    // The days are read from the view before the base class closes the form, since WriteSettings
    // stores these two members.
    m_selectedFrom = QDateTime(m_view->FirstSelected(), QTime(0, 0));
    m_selectedTo = QDateTime(m_view->LastSelected(), QTime(0, 0));
    TfmAbsMdiData::FormDestroy();
    ClearTodos();
    if (fmGKalendarN == this)
        fmGKalendarN = nullptr;
}

// --- events -----------------------------------------------------------------------

void TfmGKalendarN::ReloadEvents()
{
    // Without the data module the view keeps the events it has.
    if (!data::dmG)
        return;
    m_view->SetEvents(data::dmG->cxSchedulerDB.Events());
}

void TfmGKalendarN::SetUserResource()
{
    if (!data::dmG)
        return;
    data::dmG->SetSchedulerResource();
    // The to-dos belong to one user and are loaded by id; the list respects m_showAll, which
    // therefore has to be set before.
    LoadTodos(CurrentUserId());
    ReloadEvents();
}

// Mind the order of the dates: finish comes before start here, while data::AddAllDayEvent takes
// start first. Returns the id of the new event.
int TfmGKalendarN::AddAllDayEvent(const QString& caption, bool allDay, int labelIndex, const QDate& finish,
                                  const QDate& start)
{
    int id = 0;
    if (allDay) {
        id = data::AddAllDayEvent(data::dmG->cxSchedulerDB, caption, labelIndex, start, finish, CurrentUserId());
    } else {
        data::TSchedulerEvent e;
        e.Caption = caption;
        // Both ends are midnights, so the finish day itself is not covered: 3 March to 5 March
        // ends as 5 March begins.
        e.Start = QDateTime(start, QTime(0, 0));
        e.Finish = QDateTime(finish, QTime(0, 0));
        e.RecurrenceIndex = -1;
        e.ResourceID = CurrentUserId();
        e.LabelColor = data::EventLabelColor(labelIndex);
        id = data::dmG->cxSchedulerDB.CreateEvent(e);
    }
    ReloadEvents();
    return id;
}

void TfmGKalendarN::NewEvent(int kind)
{
    data::TSchedulerEvent e;
    const QDate day = m_view->FirstSelected();
    e.RecurrenceIndex = -1;
    e.ResourceID = CurrentUserId();
    // An all-day event ends at the midnight after its day: for 10 March it runs from 10 March 0:00
    // to 11 March 0:00.
    if (kind == 1) {
        e.Options = data::kEventAllDay;
        e.Start = QDateTime(day, QTime(0, 0));
        e.Finish = QDateTime(day.addDays(1), QTime(0, 0));
    } else {
        // The start is the full hour in which the working hours begin, or 8:00 when they are not
        // valid, and the length is one step of the time scale. With working hours from 7:30 and a
        // step of 30 minutes the event runs from 7:00 to 7:30.
        const QTime start = m_workFrom.isValid() ? QTime(m_workFrom.hour(), 0) : QTime(8, 0);
        e.Start = QDateTime(day, start);
        e.Finish = e.Start.addSecs(m_view->TimeScale() * 60);
    }
    TfmGEventEditor editor(this);
    editor.LoadEvent(e);
    // The recurrence is asked for before the editor itself opens. Nothing is stored until the
    // editor is accepted.
    if (kind == 2)
        editor.EditRecurrence();
    if (editor.exec() != QDialog::Accepted)
        return;
    data::dmG->cxSchedulerDB.CreateEvent(editor.SavedEvent());
    ReloadEvents();
}

void TfmGKalendarN::EditEvent(int occurrenceIndex, const QDate& day)
{
    const auto visible = m_view->VisibleOccurrences();
    // An index outside the visible occurrences stands for an empty place: the day is selected
    // first, because NewEvent takes its date from the selection.
    if (occurrenceIndex < 0 || occurrenceIndex >= static_cast<int>(visible.size())) {
        m_view->SelectDays(day, day);
        NewEvent(0);
        return;
    }
    const data::TEventOccurrence& o = visible[occurrenceIndex];
    data::TSchedulerEvent event;
    // There are three cases. A single event has PatternID 0 and is opened directly. An occurrence
    // that still follows its series makes the user choose between it and the series. A changed
    // occurrence already has its own row, so it is opened without a question.
    bool oneOccurrence = o.Changed;
    if (o.PatternID != 0 && !o.Changed) {
        const int choice = AskOpenOccurrence(o.Event.Caption);
        if (choice == 0)
            return;
        oneOccurrence = choice == 1;
    }
    if (oneOccurrence && !o.Changed) {
        // The first change of one occurrence gives it a row of its own.
        event = data::ChangedOccurrenceRow(o);
    } else {
        // Picks the stored row: a changed occurrence or a single event by its own id, a whole
        // series by the id of its pattern. If the row is no longer there, the edit ends quietly.
        auto stored =
            data::dmG->cxSchedulerDB.FindEvent(o.Changed ? o.Event.ID : (o.PatternID ? o.PatternID : o.Event.ID));
        if (!stored)
            return;
        event = *stored;
    }
    TfmGEventEditor editor(this);
    editor.LoadEvent(event);
    // One occurrence keeps its place in the series: it has no rule of its own.
    editor.btRecurrence->setEnabled(!oneOccurrence);
    if (editor.exec() != QDialog::Accepted)
        return;
    const data::TSchedulerEvent saved = editor.SavedEvent();
    // An id of 0 marks an event that is not in the storage yet, so it is created; any other id
    // updates the stored row.
    if (saved.ID == 0)
        data::dmG->cxSchedulerDB.CreateEvent(saved);
    else
        data::dmG->cxSchedulerDB.UpdateEvent(saved);
    ReloadEvents();
}

// Asks what to open and returns 0 for cancel, 1 for this occurrence and 2 for the whole series.
// EditEvent relies on these numbers.
int TfmGKalendarN::AskOpenOccurrence(const QString& caption)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("fmGOpenOccurrence"));
    dialog.setWindowTitle(QStringLiteral("Otevřít opakovanou událost"));
    auto* text = new QLabel(QStringLiteral("„%1“ je opakovaná událost. Chcete otevřít jen tento výskyt, "
                                           "nebo celou řadu?")
                                .arg(caption),
                            &dialog);
    text->setWordWrap(true);
    auto* one = new QRadioButton(QStringLiteral("Otevřít &tento výskyt"), &dialog);
    one->setObjectName(QStringLiteral("rbOccurrence"));
    auto* series = new QRadioButton(QStringLiteral("Otevřít celou řa&du"), &dialog);
    series->setObjectName(QStringLiteral("rbSeries"));
    one->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(one);
    layout->addWidget(series);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return one->isChecked() ? 1 : 2;
}

void TfmGKalendarN::DeleteEvent()
{
    const data::TEventOccurrence* o = m_view->SelectedOccurrence();
    if (!o)
        return;
    // The second button, No, is the default, so a hasty Enter deletes nothing.
    if (MsgBoxQuestion(kSchedulerCaption, QStringLiteral("Odstranit událost"),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    auto& storage = data::dmG->cxSchedulerDB;
    if (o->PatternID != 0 && !o->Changed) {
        // One occurrence of a recurring event: removed from its rule.
        if (auto pattern = storage.FindEvent(o->PatternID)) {
            // An unchanged occurrence starts where the rule puts it, so its own start names the
            // place to take out.
            pattern->RecurrenceInfo = data::RemoveOccurrence(pattern->RecurrenceInfo, o->Event.Start);
            storage.UpdateEvent(*pattern);
        }
    } else if (o->Changed) {
        // A changed occurrence: its row goes, and its place in the rule with it.
        if (auto pattern = storage.FindEvent(o->PatternID)) {
            // A changed occurrence may have been moved, so its original place is worked out from
            // the rule by its index. If a Monday occurrence now lies on Wednesday, the Monday has
            // to be removed, or the series would show it again once the row is gone.
            const QDateTime original = data::OccurrenceStart(*pattern, o->RecurrenceIndex);
            if (original.isValid()) {
                pattern->RecurrenceInfo = data::RemoveOccurrence(pattern->RecurrenceInfo, original);
                storage.UpdateEvent(*pattern);
            }
        }
        // Runs even when the pattern was not found, so that the row does not stay behind without
        // its series.
        storage.DeleteEvent(o->Event.ID);
    } else {
        storage.DeleteEvent(o->Event.ID);
    }
    // The selection is an index into the occurrences shown; after the reload the same number could
    // mean another event.
    m_view->SelectOccurrence(-1);
    ReloadEvents();
}

// --- views ------------------------------------------------------------------------

void TfmGKalendarN::RunViewCommand(int viewCode)
{
    // Also receives codes from the settings and from the list in GoToDate; an unknown one ends in
    // the day view.
    switch (viewCode) {
        case kViewTimeGrid:
            ViewTimeGrid();
            break;
        case kViewWeek:
            ViewWeek();
            break;
        case kViewMonth:
            ViewMonth();
            break;
        case kViewYear:
            ViewYear();
            break;
        default:
            ViewDay();
            break;
    }
}

void TfmGKalendarN::ViewTimeGrid()
{
    // Each view method sets the print style along with the view code. PrintPreview turns the page
    // by that style, so a new view has to set both. The selected days stay as they are here.
    m_printStyle = kPrintTriFold;
    m_viewCode = kViewTimeGrid;
    m_view->SetViewCode(kViewTimeGrid);
}

void TfmGKalendarN::ViewDay()
{
    const QDate first = m_view->FirstSelected().isValid() ? m_view->FirstSelected() : QDate::currentDate();
    // A selection of several days shrinks to its first day: 3 to 9 March has a distance of 6 and
    // becomes 3 March. A single day is left alone.
    if (m_view->FirstSelected().daysTo(m_view->LastSelected()) >= 1)
        m_view->SelectDays(first, first);
    m_printStyle = kPrintDaily;
    m_viewCode = kViewDay;
    m_view->SetViewCode(kViewDay);
}

void TfmGKalendarN::ViewWeek()
{
    const QDate first = m_view->FirstSelected().isValid() ? m_view->FirstSelected() : QDate::currentDate();
    // dayOfWeek is 1 for Monday, so the shift is 0 on a Monday and -6 on a Sunday. Thursday 13
    // March 2025 gives 1 - 4 = -3, that is Monday 10 March, and the week selected runs to 16
    // March.
    const QDate monday = first.addDays(1 - first.dayOfWeek());
    m_view->SelectDays(monday, monday.addDays(6));
    m_printStyle = kPrintWeekly;
    m_viewCode = kViewWeek;
    m_view->SetViewCode(kViewWeek);
}

void TfmGKalendarN::ViewMonth()
{
    const QDate first = m_view->FirstSelected().isValid() ? m_view->FirstSelected() : QDate::currentDate();
    // daysInMonth takes care of month lengths and leap years: 10 February 2024 selects 1 to 29
    // February.
    m_view->SelectDays(QDate(first.year(), first.month(), 1), QDate(first.year(), first.month(), first.daysInMonth()));
    m_printStyle = kPrintMonthly;
    m_viewCode = kViewMonth;
    m_view->SetViewCode(kViewMonth);
}

void TfmGKalendarN::ViewYear()
{
    m_printStyle = kPrintYearly;
    m_viewCode = kViewYear;
    m_view->SetViewCode(kViewYear);
}

void TfmGKalendarN::GoToday()
{
    // Only the selection and the print style change; the view code stays, so the user remains in
    // the current view.
    m_printStyle = kPrintDaily;
    const QDate today = QDate::currentDate();
    m_view->SelectDays(today, today);
}

void TfmGKalendarN::GoToDate()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("fmGGoToDate"));
    dialog.setWindowTitle(QStringLiteral("Zobraz datum"));
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    calendar->setSelectedDate(m_view->FirstSelected().isValid() ? m_view->FirstSelected() : QDate::currentDate());
    auto* views = new QComboBox(&dialog);
    // The position in this list is used as the view code, both for the preset below and for
    // RunViewCommand at the end. The order of the texts therefore has to follow the kView
    // constants.
    views->addItems({QStringLiteral("Časový rozvrh"), QStringLiteral("Den"), QStringLiteral("Týden"),
                     QStringLiteral("Měsíc"), QStringLiteral("Rok")});
    views->setCurrentIndex(m_viewCode);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Storno"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(calendar);
    layout->addRow(QStringLiteral("Zobrazit jako"), views);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QDate date = calendar->selectedDate();
    // The day is selected first and the view command then widens it where needed: 13 March 2025
    // shown as a week becomes 10 to 16 March.
    m_view->SelectDays(date, date);
    RunViewCommand(views->currentIndex());
}

void TfmGKalendarN::SelectionChanged()
{
    // When several days are selected, the navigator and the panel follow the first one.
    const QDate date = m_view->FirstSelected();
    if (!date.isValid())
        return;
    {
        // The navigator is only being told the date here; its signals are held back while it is
        // set.
        const QSignalBlocker block(DateNavigator);
        DateNavigator->setSelectedDate(date);
    }
    lbSvatek->setText(data::NameDayName(date));
    edDane->setText(data::TaxCalendarText(date));
    // The button creates an event from the tax text of the day, so it is hidden when there is
    // none.
    btVytvoritUdalost->setVisible(!edDane->text().isEmpty());
}

void TfmGKalendarN::PaintHolidays()
{
    const int year = DateNavigator->yearShown(), month = DateNavigator->monthShown();
    QTextCharFormat holiday;
    holiday.setBackground(shell::ColorToQColor(kHolidayColor));
    // The days around the month shown are painted as well.
    const QDate first = QDate(year, month, 1).addDays(-7);
    // Covers 51 days, more than the six weeks the navigator shows: for March 2025 from 22 February
    // to 13 April. Ordinary days get an empty format, which removes a colour set earlier.
    for (QDate d = first; d <= first.addDays(50); d = d.addDays(1))
        DateNavigator->setDateTextFormat(d, data::IsCalendarHoliday(d) ? holiday : QTextCharFormat());
}

void TfmGKalendarN::PrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Tisk plánovacího kalendáře"));
    printer.setPageOrientation(m_printStyle == kPrintTriFold || m_printStyle == kPrintYearly ? QPageLayout::Landscape
                                                                                             : QPageLayout::Portrait);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Náhled"));
    // The preview asks for a repaint whenever its page settings change, so the page size is read
    // from the printer each time rather than once outside.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        QPainter painter(p);
        const QRect page = p->pageLayout().paintRectPixels(p->resolution());
        // The painter's origin is the corner of the printable area, so the rectangle starts at 0,
        // 0 and takes only the size from the page.
        const QRect area(0, 0, page.width(), page.height());
        QFont title = painter.font();
        title.setPointSize(14);
        title.setBold(true);
        painter.setFont(title);
        const int titleHeight = painter.fontMetrics().height() * 2;
        painter.drawText(QRect(0, 0, area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Tisk plánovacího kalendáře"));
        QFont body = title;
        body.setPointSize(8);
        body.setBold(false);
        painter.setFont(body);
        // The view is drawn below the title, which takes two text lines. The printed hours are
        // 8:00 to 17:00, whatever working hours the window shows.
        m_view->Paint(painter, area.adjusted(0, titleHeight, 0, 0), QTime(8, 0), QTime(17, 0));
    });
    preview.exec();
}

// --- tax obligations --------------------------------------------------------------

void TfmGKalendarN::CreateObligationEvent()
{
    const QDate date = m_view->FirstSelected();
    const QString text = data::TaxCalendarText(date);
    if (text.isEmpty())
        return;
    if (MsgBoxQuestion(kSchedulerCaption, QStringLiteral("Vytvořit novou událost"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // The same day serves as start and finish, so the event covers just this day.
    AddAllDayEvent(text, true, 1, date, date);
}

void TfmGKalendarN::ChooseObligations()
{
    if (!Chooser())
        return;
    // A cancelled choice needs no test here, since CreateObligationEvents returns 0 for one that
    // is not confirmed or has no rows selected.
    CreateObligationEvents(Chooser()(this, m_view->FirstSelected()));
}

int TfmGKalendarN::CreateObligationEvents(const TObligationChoice& choice)
{
    if (!choice.Confirmed || choice.SelectedCount <= 0)
        return 0;
    if (MsgBoxQuestion(
            kSchedulerCaption,
            QStringLiteral("Chcete vytvořit (%1) celodenní události z vybraných záznamů").arg(choice.SelectedCount),
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    // The count returned is the one reported by the data layer; a refused or empty choice gives 0.
    const int made = data::AddObligationEvents(data::dmG->cxSchedulerDB, choice.DataRows, CurrentUserId());
    ReloadEvents();
    return made;
}

// --- to-dos -----------------------------------------------------------------------

data::TTodoRow* TfmGKalendarN::TodoRow(QListWidgetItem* item)
{
    // The item carries the row as a void pointer under Qt::UserRole, so LoadTodos must store
    // exactly a TTodoRow there. Without an item or a stored pointer the result is null, and
    // callers test for that.
    return item ? static_cast<data::TTodoRow*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void TfmGKalendarN::ClearTodos()
{
    if (!m_todoList)
        return;
    // Qt does not delete an object behind a void pointer, so the rows are freed by hand. Until
    // clear has run, the items point to freed rows; the blocked signals keep the handlers from
    // following such a pointer.
    for (int i = 0; i < m_todoList->count(); ++i)
        delete TodoRow(m_todoList->item(i));
    const QSignalBlocker block(m_todoList);
    m_todoList->clear();
}

void TfmGKalendarN::LoadTodos(int userId)
{
    m_loadingTodos = true;
    ClearTodos();
    try {
        for (data::TTodoRow& row : data::LoadTodos(data::GeneralSharedDb(), userId, m_showAll)) {
            auto* item = new QListWidgetItem(data::TodoItemText(row));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(row.Complete ? Qt::Checked : Qt::Unchecked);
            // The text and the tick were read above because this line moves the row's content
            // away. From here on the item's copy is the one to use, and ClearTodos or DeleteTodo
            // has to free it.
            item->setData(Qt::UserRole, QVariant::fromValue<void*>(new data::TTodoRow(std::move(row))));
            m_todoList->addItem(item);
            TodoItemChanged(item);
        }
    } catch (...) {
        // The flag has to go back before the error travels on, or later ticks by the user would
        // never be stored.
        m_loadingTodos = false;
        throw;
    }
    m_loadingTodos = false;
    m_todoList->viewport()->update();
    RefreshTodoButtons();
}

void TfmGKalendarN::TodoItemChanged(QListWidgetItem* item)
{
    data::TTodoRow* row = TodoRow(item);
    if (!row)
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    // An unticked item in black, a ticked one grey and struck out.
    QFont font = m_todoList->font();
    font.setStrikeOut(ticked);
    // Changing the font or the colour emits itemChanged again; the blocker keeps the method from
    // calling itself.
    const QSignalBlocker block(m_todoList);
    item->setFont(font);
    item->setForeground(ticked ? QColor(Qt::gray) : QColor(Qt::black));
    // itemChanged comes for any change of an item, so only a tick that differs from the row is
    // written. A ticked item stays in the list of unfinished to-dos until the next load.
    if (m_loadingTodos || row->Complete == ticked)
        return;
    row->Complete = ticked;
    data::dmG->UpdateToDo(row->Klic, row->ResourceID, row->Description, row->DueDate, row->Detail, row->Complete);
}

void TfmGKalendarN::RefreshTodoTexts()
{
    // setText would emit itemChanged for each item; there is nothing to store here, so the signals
    // are held back.
    const QSignalBlocker block(m_todoList);
    for (int i = 0; i < m_todoList->count(); ++i)
        if (const data::TTodoRow* row = TodoRow(m_todoList->item(i)))
            m_todoList->item(i)->setText(data::TodoItemText(*row));
}

void TfmGKalendarN::RefreshTodoButtons()
{
    const bool selected = m_todoList->currentItem() != nullptr;
    acUpravitUkol->setEnabled(selected);
    acOdstranitUkol->setEnabled(selected);
}

void TfmGKalendarN::NewTodo()
{
    const auto row = NewTodoDialog(this);
    if (!row)
        return;
    data::dmG->AddToDo(CurrentUserId(), row->Description, row->DueDate, row->Detail, row->Complete);
    // The list is loaded again instead of extended by hand, so the new row comes with its stored
    // key, which a later update or delete needs.
    LoadTodos(CurrentUserId());
}

void TfmGKalendarN::EditTodo()
{
    QListWidgetItem* item = m_todoList->currentItem();
    data::TTodoRow* row = TodoRow(item);
    // The dialog works on the row itself, so after an accepted edit the row already holds the new
    // values that are stored below.
    if (!row || !EditTodoDialog(this, *row))
        return;
    data::dmG->UpdateToDo(row->Klic, row->ResourceID, row->Description, row->DueDate, row->Detail, row->Complete);
    {
        const QSignalBlocker block(m_todoList);
        item->setCheckState(row->Complete ? Qt::Checked : Qt::Unchecked);
    }
    m_loadingTodos = true;
    TodoItemChanged(item);
    m_loadingTodos = false;
    RefreshTodoTexts();
}

void TfmGKalendarN::DeleteTodo()
{
    QListWidgetItem* item = m_todoList->currentItem();
    data::TTodoRow* row = TodoRow(item);
    if (!row)
        return;
    if (MsgBoxQuestion(QStringLiteral("Úkoly"), QStringLiteral("Chcete smazat označený úkol"),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // The database comes first: if the delete throws, the row and its item are still whole.
    data::dmG->DeleteToDo(row->Klic);
    delete row;
    // takeItem removes the item from the list and leaves it to the caller, who has to delete it.
    delete m_todoList->takeItem(m_todoList->row(item));
    RefreshTodoButtons();
}

void TfmGKalendarN::ShowAllTodos(bool all)
{
    // Set before the load, because LoadTodos passes this member to the query.
    m_showAll = all;
    (all ? acZobrazitUkoly : acNesplneneUkoly)->setChecked(true);
    LoadTodos(CurrentUserId());
}

// --- working hours, reminders -----------------------------------------------------

int TfmGKalendarN::AskWorkHours()
{
    TfmGPracovniHodiny dialog(this);
    // The dialog starts with the hours the view uses now, not with the members.
    dialog.SetHours(m_view->WorkStart(), m_view->WorkFinish());
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The times shown in the dialog are the working hours written at closing.
    m_workFrom = dialog.From();
    m_workTo = dialog.To();
    // After a cancel the view keeps its hours and the result is 2; after OK it is 1.
    if (!ok)
        return 2;
    m_view->SetWorkHours(m_workFrom, m_workTo);
    return 1;
}

void TfmGKalendarN::CheckReminders()
{
    if (!data::dmG)
        return;
    const auto due = m_reminders.DueReminders(data::dmG->cxSchedulerDB.Events());
    // With nothing due no window is created. Once there is one, an empty list is passed on as
    // well, so that reminders already dealt with can leave it.
    if (due.empty() && !m_reminderWindow)
        return;
    if (!m_reminderWindow) {
        m_reminderWindow = new TfmGReminders(this);
        // The flag makes the reminders a window of their own on the desktop, while this form stays
        // the parent and deletes them with itself.
        m_reminderWindow->setWindowFlag(Qt::Window);
        connect(m_reminderWindow, &TfmGReminders::DismissRequested, this, [this] {
            auto& storage = data::dmG->cxSchedulerDB;
            // Each event is looked up again by its id, since it may have been deleted while the
            // window was open; a missing one is skipped.
            for (const data::TDueReminder& r : m_reminderWindow->Chosen())
                if (auto e = storage.FindEvent(r.EventID))
                    storage.UpdateEvent(data::TReminderService::Dismissed(*e, r));
            ReloadEvents();
            // Passes the reminders that are still due to the window at once instead of waiting for
            // the timer.
            CheckReminders();
        });
    }
    m_reminderWindow->Alert(due);
}

// --- opener -----------------------------------------------------------------------

bool ShowGKalendarNForm()
{
    // FormCreate sets this pointer, so a second call finds the open window and brings it to the
    // front. The result is false when a window is created, and also when opening was refused.
    if (fmGKalendarN) {
        fmGKalendarN->ShowAndActivate();
        return true;
    }
    TWaitCursorScope wait;
    try {
        // Only EAbort is caught around this call; any other error goes on to the caller.
        shell::CreateForm<TfmGKalendarN>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

}  // namespace pelorn::office
