#pragma once

#include "office/forms/EGReminders.h"
#include "office/forms/EGSchedulerView.h"

#include "data/QGReminders.h"
#include "data/QGSchedulerEvents.h"
#include "data/QGTodos.h"
#include "framework/QFAbsMdiData.h"

#include <QPointer>
#include <QTime>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QCalendarWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolBar;
class QToolButton;

namespace pelorn::office {

class TSoundPlayer;

// What the tax-obligations dialog answered for the ellipsis button: whether
// it was confirmed (Yes), the number of rows selected in its grid (group
// rows counted) and the selected data rows.
struct TObligationChoice {
    bool Confirmed = false;
    int SelectedCount = 0;
    std::vector<data::TObligationRow> DataRows;
};

// The scheduler "Plánovací kalendář": the user's personal diary with
// appointments, all-day and recurring events and their reminders, the
// to-do list, and the name day and tax obligation of the selected day.
// One instance at a time (fmGKalendarN).
class TfmGKalendarN : public shell::TfmAbsMdiData {
    Q_OBJECT
public:
    explicit TfmGKalendarN(QWidget* parent = nullptr);
    ~TfmGKalendarN() override;

    // --- operations -------------------------------------------------------------
    // A new all-day event of the current user with the caption, the colour of
    // the label, from start to finish; the views are refreshed.
    int AddAllDayEvent(const QString& caption, bool allDay, int labelIndex, const QDate& finish, const QDate& start);
    // The to-dos of the user (all, or the unfinished ones by the show-all flag).
    void LoadTodos(int userId);
    // The storage's one resource := the current user; the to-dos and the views
    // reloaded.
    void SetUserResource();
    // The working-hours dialog: 1 after OK, 2 otherwise.
    int AskWorkHours();
    void RefreshTodoTexts();
    // The ellipsis button's step after the tax-obligations dialog: asks
    // "Chcete vytvořit (n) celodenní události z vybraných záznamů" with the
    // count of the selected rows and makes an all-day event with label 1 of
    // each data row; answers the number of events made.
    int CreateObligationEvents(const TObligationChoice& choice);
    // The reminders due now: the reminder window shows them (and plays the
    // sound of the first event whose file exists).
    void CheckReminders();

    // --- commands ---------------------------------------------------------------
    void ViewTimeGrid();
    void ViewDay();
    void ViewWeek();
    void ViewMonth();
    void ViewYear();
    // The command of the view code: 0 time grid, 2 week, 3 month, 4 year,
    // anything else day.
    void RunViewCommand(int viewCode);
    void GoToday();
    void GoToDate();
    void NewEvent(int kind);  // 0 an event, 1 all-day, 2 recurring
    // Opens the event editor on the occurrence and stores the event when
    // confirmed. For an occurrence of a recurring event it first asks
    // whether the occurrence alone or the whole series is edited: the
    // occurrence alone is kept in a row of its own in place of its pattern's
    // (a changed occurrence, edited directly from then on).
    void EditEvent(int occurrenceIndex, const QDate& day);
    // Asks "Odstranit událost"; Yes deletes the event (a recurring event's
    // single occurrence is removed from its rule).
    void DeleteEvent();
    void NewTodo();
    void EditTodo();
    void DeleteTodo();
    void ShowAllTodos(bool all);
    void PrintPreview();
    // Creates the event of the selected day's tax obligation after a question.
    void CreateObligationEvent();
    // The tax-obligations dialog on the selected date, then CreateObligationEvents.
    void ChooseObligations();

    // The dialog of the tax obligations for the ellipsis button (set by the
    // calendar windows); without one the button does nothing.
    using TObligationChooser = std::function<TObligationChoice(QWidget* owner, const QDate& date)>;
    static void SetObligationChooser(TObligationChooser chooser);
    // The reminder clock (the tests set "now").
    data::TReminderService& Reminders() { return m_reminders; }

    // --- state ------------------------------------------------------------------
    int ViewCode() const { return m_viewCode; }
    int PrintStyle() const { return m_printStyle; }
    bool ShowAll() const { return m_showAll; }
    QTime WorkHoursFrom() const { return m_workFrom; }
    QTime WorkHoursTo() const { return m_workTo; }
    TGSchedulerView* View() const { return m_view; }
    QListWidget* TodoList() const { return m_todoList; }
    TfmGReminders* ReminderWindow() const { return m_reminderWindow; }
    // The to-do row of the list item (owned by the item).
    static data::TTodoRow* TodoRow(QListWidgetItem* item);

    QAction *acNahled, *acCasovyRozvrh, *acDen, *acTyden, *acMesic, *acRok, *acNovaUdalost, *acNovaCelodenni,
        *acOpakovana, *acOdstranitUdalost, *acDnes, *acZobrazDatum, *acNovyUkol, *acUpravitUkol, *acOdstranitUkol,
        *acZobrazitUkoly, *acNesplneneUkoly, *acPracovniDoba;
    QCalendarWidget* DateNavigator;
    QLabel* lbSvatek;
    QLineEdit* edDane;
    QToolButton* btVytvoritUdalost;
    QToolButton* btDane;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Asks whether to open one occurrence of the recurring event (1) or the
    // whole series (2); 0 when cancelled.
    int AskOpenOccurrence(const QString& caption);
    void BuildActions();
    void ReloadEvents();
    void SelectionChanged();
    void RefreshTodoButtons();
    void PaintHolidays();
    void TodoItemChanged(QListWidgetItem* item);
    void ClearTodos();

    TGSchedulerView* m_view;
    QListWidget* m_todoList;
    QToolBar* m_toolBar;
    int m_viewCode = kViewDay;
    int m_printStyle = kPrintDaily;
    QTime m_workFrom{7, 0}, m_workTo{19, 0};
    bool m_showAll = false;
    QDateTime m_selectedFrom, m_selectedTo;
    bool m_loadingTodos = false;
    data::TReminderService m_reminders;
    QTimer m_reminderTimer;
    QPointer<TfmGReminders> m_reminderWindow;
};

extern QPointer<TfmGKalendarN> fmGKalendarN;

// Brings the scheduler to the front (true) or opens it (false).
bool ShowGKalendarNForm();

}  // namespace pelorn::office
