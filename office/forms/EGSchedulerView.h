#pragma once

#include "data/QGSchedulerEvents.h"

#include <QDate>
#include <QTime>
#include <QWidget>

#include <vector>

class QMenu;
class QPainter;

namespace pelorn::office {

// The view codes of the scheduler.
inline constexpr int kViewTimeGrid = 0;
inline constexpr int kViewDay = 1;
inline constexpr int kViewWeek = 2;
inline constexpr int kViewMonth = 3;
inline constexpr int kViewYear = 4;

// The print styles (page layouts of the view's painter).
inline constexpr int kPrintDaily = 0;
inline constexpr int kPrintWeekly = 1;
inline constexpr int kPrintMonthly = 2;
inline constexpr int kPrintTriFold = 3;
inline constexpr int kPrintYearly = 4;

// The scheduler's view: the events of the storage, their recurrences
// expanded for the visible range, in one of five layouts:
// - time grid: a row per selected day, the hours across;
// - day: a column per selected day, the hours down, the working hours light;
// - week: the seven days of the week of the first selected day;
// - month: the weeks of the month of the first selected day;
// - year: the months of the year, a cell per day.
// A click selects a day (with Shift, the days up to it); a double click
// asks for the editor of the event under the mouse, or of a new event on
// the day. Nothing is edited in place.
class TGSchedulerView : public QWidget {
    Q_OBJECT
public:
    explicit TGSchedulerView(QWidget* parent = nullptr);

    int ViewCode() const { return m_viewCode; }
    void SetViewCode(int code);
    QDate FirstSelected() const { return m_first; }
    QDate LastSelected() const { return m_last; }
    void SelectDays(const QDate& first, const QDate& last);
    QTime WorkStart() const { return m_workStart; }
    QTime WorkFinish() const { return m_workFinish; }
    void SetWorkHours(const QTime& start, const QTime& finish);
    // The length of a slot of the hour ruler in minutes: 60, 30, 15 or 10
    // (other values are ignored). A new event takes one slot.
    int TimeScale() const { return m_timeScale; }
    void SetTimeScale(int minutes);
    // The popup of the hour ruler (the day view and the time grid): the four
    // slot lengths, the current one checked.
    QMenu* RulerMenu() const { return m_rulerMenu; }
    // Whether the point lies on the hour ruler of the view shown.
    bool IsOnRuler(const QPoint& pos) const;

    void SetEvents(std::vector<data::TSchedulerEvent> events);
    const std::vector<data::TSchedulerEvent>& Events() const { return m_events; }
    // The days the view shows.
    QDate VisibleFirst() const;
    QDate VisibleLast() const;
    // The events shown, their recurrences expanded.
    std::vector<data::TEventOccurrence> VisibleOccurrences() const;
    // The occurrence chosen last by a click; -1 for none.
    const data::TEventOccurrence* SelectedOccurrence() const;
    void SelectOccurrence(int index);

    // Paints the view into the rectangle (the screen and the printer); with
    // printHours, the hours shown are those given.
    void Paint(QPainter& painter, const QRect& area, const QTime& fromHour, const QTime& toHour) const;

signals:
    void SelectionChanged();
    void EditRequested(int occurrenceIndex, const QDate& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // On the hour ruler the ruler's popup, elsewhere the view's commands.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct THit {
        QDate Day;
        int Occurrence = -1;
    };
    THit HitTest(const QPoint& pos) const;
    void Recompute();
    // The day cells of the list layouts and the rectangles of the events.
    struct TCell {
        QDate Day;
        QRect Rect;
    };
    std::vector<TCell> Cells(const QRect& area) const;
    void PaintColumns(QPainter& p, const QRect& area, const QTime& fromHour, const QTime& toHour, bool across) const;
    void PaintCells(QPainter& p, const QRect& area) const;
    // The width of the hour ruler (the day view) or the height of the day
    // captions (the time grid).
    int RulerSize(bool across) const;

    int m_viewCode = kViewDay;
    QDate m_first, m_last;
    QTime m_workStart{7, 0}, m_workFinish{19, 0};
    int m_timeScale = 30;
    QMenu* m_rulerMenu = nullptr;
    std::vector<data::TSchedulerEvent> m_events;
    std::vector<data::TEventOccurrence> m_visible;
    int m_selected = -1;
    // The rectangles of the occurrences painted last on the screen.
    mutable std::vector<std::pair<QRect, int>> m_eventRects;
};

}  // namespace pelorn::office
