#pragma once

#include "office/forms/EGAbsRegister.h"

#include <QColor>
#include <QDate>
#include <QPointer>

class QAction;
class QCalendarWidget;

namespace pelorn::office {

// The background of a calendar row in the grid outside the selected cell:
// a holiday money green, a Saturday or Sunday light grey, the holiday
// colour winning; an invalid colour for a working day.
QColor KalendarRowBackground(const QDate& date, bool holiday);

// The calendar window "Kalendář" over GKALEND of the general data module
// (access entity 6050): the days in a grid (date, day, name day, holiday)
// and a month calendar beside it that follow each other; weekends drawn in
// maroon, holidays of the calendar rows too, and days with a reminder in bold
// red. The local functions generate the days of the next year and go to
// today. In lookup mode an empty value locates today and a double click in
// the month calendar returns the date.
class TfmGKalendar : public TfmGAbsRegister {
    Q_OBJECT
public:
    explicit TfmGKalendar(QWidget* parent = nullptr);
    ~TfmGKalendar() override;

    QString GetReportGroup() override { return QStringLiteral("Kalendar"); }
    // The framework's layout: the month calendar above the grid.
    int GetDefaultViewMode() override { return 5; }
    QCalendarWidget* MonthCalendar() const { return m_calendar; }
    QAction* GenerateAction() const { return m_generate; }
    QAction* TodayAction() const { return m_today; }

    // "Do&plnit záznamy pro rok %d" with the year of the next day to make.
    QString GenerateCaption();
    // Generates the days to the end of the next year under the wait
    // cursor, the window's controls disabled; a refusal or an error is shown.
    void GenerateNextYear();
    // Moves to today's row.
    void GoToday();
    // Moves to the row of Date (false when the calendar has none).
    bool LocateDate(const QDate& date);

    void LocateLookupValue(const QString& keyFields, const QVariant& value) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;

protected:
    void FormCreate() override;

private:
    void CalendarDateChosen(const QDate& date);
    void PaintMonth(int year, int month);

    QCalendarWidget* m_calendar = nullptr;
    QAction* m_generate = nullptr;
    QAction* m_today = nullptr;
    int m_syncing = 0;  // the grid and the month calendar following each other
};

// The one window of the class while it is open.
extern QPointer<TfmGKalendar> fmGKalendar;

// Brings the window to the front (true) or opens it (false).
bool ShowGKalendarForm();

// The start-up reminder: with a calendar row of Date that has a reminder,
// opens the calendar on that row and marks it in the grid; otherwise
// nothing opens. True when the window was opened or brought to the front.
bool ShowCalendarReminders(const QDate& date);

}  // namespace pelorn::office
