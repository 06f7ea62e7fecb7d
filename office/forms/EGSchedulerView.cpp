/*
 * Draws a calendar in five layouts and turns mouse positions back into days and occurrences.
 * Changes of the events, the view code or the selected days go through Recompute, which expands
 * the events for VisibleFirst to VisibleLast into m_visible; painting and hit testing work from
 * that list. Paint picks PaintColumns for the layouts with an hour axis and PaintCells for the
 * others, and both record each drawn event as a rectangle with its index in m_visible. HitTest
 * searches these rectangles, so it finds an event only after it has been painted.
 */
#include "office/forms/EGSchedulerView.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace pelorn::office {

using data::TEventOccurrence;

namespace {

const QColor kWorkColor(255, 255, 213);
const QColor kFreeColor(255, 244, 188);
const QColor kSelectedDay(198, 220, 245);

QString DayCaption(const QDate& d, bool longForm)
{
    const QLocale cz(QLocale::Czech, QLocale::CzechRepublic);
    return longForm ? cz.toString(d, QStringLiteral("dddd d. MMMM yyyy")) : cz.toString(d, QStringLiteral("ddd d.M."));
}

// The column of the month names in the year view (wider on a printed page).
int YearLabelWidth(const QRect& area) { return std::max(60, area.width() / 14); }

// A label colour of 0 counts as none and gives the pale blue default; QColor built from a QRgb
// ignores the alpha byte, so a plain RGB value is drawn opaque.
QColor EventColor(const TEventOccurrence& o)
{
    return o.Event.LabelColor ? QColor(QRgb(o.Event.LabelColor)) : QColor(225, 235, 250);
}

// The caption of an occurrence as the views show it: a changed occurrence
// and a recurring one are marked.
QString EventText(const TEventOccurrence& o, bool withTime)
{
    QString text;
    if (withTime && (o.Event.Options & data::kEventAllDay) == 0)
        text = o.Event.Start.toString(QStringLiteral("HH:mm "));
    text += o.Event.Caption;
    if (o.Changed)
        text += QStringLiteral(" (změněný výskyt)");
    else if (o.PatternID)
        text += QStringLiteral(" ⟳");
    if (!o.Event.Location.isEmpty())
        text += QStringLiteral(" – ") + o.Event.Location;
    return text;
}

}  // namespace

TGSchedulerView::TGSchedulerView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cxScheduler"));
    setMinimumSize(320, 240);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    m_first = m_last = QDate::currentDate();
    m_rulerMenu = new QMenu(this);
    m_rulerMenu->setObjectName(QStringLiteral("pmTimeRuler"));
    auto* group = new QActionGroup(m_rulerMenu);
    for (int minutes : {60, 30, 15, 10}) {
        QAction* a = m_rulerMenu->addAction(QStringLiteral("%1 minut").arg(minutes));
        a->setCheckable(true);
        a->setData(minutes);
        a->setChecked(minutes == m_timeScale);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, minutes] { SetTimeScale(minutes); });
    }
}

void TGSchedulerView::SetTimeScale(int minutes)
{
    // Only these four lengths get through, which PaintColumns depends on: it steps through an hour
    // by m_timeScale, and a step of 0 would never end.
    if (minutes != 60 && minutes != 30 && minutes != 15 && minutes != 10)
        return;
    m_timeScale = minutes;
    for (QAction* a : m_rulerMenu->actions())
        a->setChecked(a->data().toInt() == minutes);
    update();
}

int TGSchedulerView::RulerSize(bool across) const { return across ? fontMetrics().height() + 6 : 48; }

// The bounds repeat the geometry of PaintColumns: in the day view a strip on the left below the
// day captions, in the time grid a strip on top, right of the 110 pixels kept for the day names.
// Change both places together.
bool TGSchedulerView::IsOnRuler(const QPoint& pos) const
{
    if (m_viewCode == kViewDay)
        return pos.x() >= 0 && pos.x() < RulerSize(false) && pos.y() >= fontMetrics().height() + 6;
    if (m_viewCode == kViewTimeGrid)
        return pos.y() >= 0 && pos.y() < RulerSize(true) && pos.x() >= 110;
    return false;
}

void TGSchedulerView::contextMenuEvent(QContextMenuEvent* event)
{
    if (IsOnRuler(event->pos()))
        m_rulerMenu->popup(event->globalPos());
    else if (!actions().isEmpty())
        QMenu::exec(actions(), event->globalPos(), nullptr, this);
}

void TGSchedulerView::SetViewCode(int code)
{
    m_viewCode = code >= kViewTimeGrid && code <= kViewYear ? code : kViewDay;
    Recompute();
}

void TGSchedulerView::SelectDays(const QDate& first, const QDate& last)
{
    if (!first.isValid())
        return;
    m_first = first;
    // A missing or earlier last day shrinks the selection to the first day, so m_first <= m_last
    // holds for the day counts in painting.
    m_last = last.isValid() && last >= first ? last : first;
    // Recomputed before the signal, so that a slot asking for the occurrences sees those of the
    // new days.
    Recompute();
    emit SelectionChanged();
}

void TGSchedulerView::SetWorkHours(const QTime& start, const QTime& finish)
{
    m_workStart = start;
    m_workFinish = finish;
    update();
}

void TGSchedulerView::SetEvents(std::vector<data::TSchedulerEvent> events)
{
    m_events = std::move(events);
    Recompute();
}

QDate TGSchedulerView::VisibleFirst() const
{
    switch (m_viewCode) {
        case kViewWeek:
            // Qt counts Monday as 1 and Sunday as 7, so this steps back to Monday: from a Thursday
            // (4) by 1 - 4 = -3 days.
            return m_first.addDays(1 - m_first.dayOfWeek());
        case kViewMonth:
            return QDate(m_first.year(), m_first.month(), 1);
        case kViewYear:
            return QDate(m_first.year(), 1, 1);
        default:
            return m_first;
    }
}

QDate TGSchedulerView::VisibleLast() const
{
    switch (m_viewCode) {
        case kViewWeek:
            return VisibleFirst().addDays(6);
        case kViewMonth:
            // The day before the first of the next month, which gets the month length right: from
            // 1 February to 1 March and back to 28 or 29 February.
            return VisibleFirst().addMonths(1).addDays(-1);
        case kViewYear:
            return QDate(m_first.year(), 12, 31);
        default:
            return m_last;
    }
}

std::vector<TEventOccurrence> TGSchedulerView::VisibleOccurrences() const { return m_visible; }

const TEventOccurrence* TGSchedulerView::SelectedOccurrence() const
{
    // Points into m_visible, so the pointer holds only until the next Recompute; an index out of
    // range gives null.
    return m_selected >= 0 && m_selected < static_cast<int>(m_visible.size()) ? &m_visible[m_selected] : nullptr;
}

void TGSchedulerView::SelectOccurrence(int index)
{
    m_selected = index;
    update();
}

void TGSchedulerView::Recompute()
{
    // The end is midnight after the last visible day, so that the whole of that day lies inside
    // the range.
    m_visible = data::ExpandEvents(m_events, QDateTime(VisibleFirst(), QTime(0, 0)),
                                   QDateTime(VisibleLast().addDays(1), QTime(0, 0)));
    if (m_selected >= static_cast<int>(m_visible.size()))
        m_selected = -1;
    update();
}

void TGSchedulerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Painting only appends to m_eventRects; without this clear, rectangles of earlier paints
    // would pile up and answer clicks.
    m_eventRects.clear();
    Paint(p, rect(), QTime(0, 0), QTime(23, 59, 59));
}

std::vector<TGSchedulerView::TCell> TGSchedulerView::Cells(const QRect& area) const
{
    std::vector<TCell> cells;
    const QDate first = VisibleFirst();
    if (m_viewCode == kViewWeek) {
        const int h = area.height() / 7;
        for (int i = 0; i < 7; ++i)
            cells.push_back({first.addDays(i), QRect(area.left(), area.top() + i * h, area.width(), h)});
    } else if (m_viewCode == kViewMonth) {
        // The grid starts on the Monday on or before the first of the month. If the first is a
        // Wednesday in a month of 30 days, the grid starts 2 days earlier, the last day is 31 days
        // on, and 31 / 7 + 1 gives 5 weeks.
        const QDate gridStart = first.addDays(1 - first.dayOfWeek());
        const int weeks = (gridStart.daysTo(VisibleLast()) / 7) + 1;
        const int w = area.width() / 7, h = area.height() / std::max(1, weeks);
        for (int i = 0; i < weeks * 7; ++i)
            cells.push_back({gridStart.addDays(i), QRect(area.left() + (i % 7) * w, area.top() + (i / 7) * h, w, h)});
    } else if (m_viewCode == kViewYear) {
        const int labelWidth = YearLabelWidth(area);
        const int w = (area.width() - labelWidth) / 31, h = area.height() / 12;
        for (int m = 1; m <= 12; ++m) {
            const QDate month(first.year(), m, 1);
            for (int d = 0; d < month.daysInMonth(); ++d)
                cells.push_back(
                    {month.addDays(d), QRect(area.left() + labelWidth + d * w, area.top() + (m - 1) * h, w, h)});
        }
    }
    return cells;
}

void TGSchedulerView::PaintCells(QPainter& p, const QRect& area) const
{
    const QLocale cz(QLocale::Czech, QLocale::CzechRepublic);
    if (m_viewCode == kViewYear) {
        const int h = area.height() / 12;
        for (int m = 1; m <= 12; ++m)
            p.drawText(QRect(area.left(), area.top() + (m - 1) * h, YearLabelWidth(area) - 2, h),
                       Qt::AlignVCenter | Qt::AlignLeft, cz.standaloneMonthName(m, QLocale::ShortFormat));
    }
    for (const TCell& cell : Cells(area)) {
        const bool selected = cell.Day >= m_first && cell.Day <= m_last;
        const bool outside = cell.Day < VisibleFirst() || cell.Day > VisibleLast();
        p.fillRect(cell.Rect, selected                    ? kSelectedDay
                              : outside                   ? QColor(235, 235, 235)
                              : cell.Day.dayOfWeek() >= 6 ? QColor(245, 240, 225)
                                                          : QColor(Qt::white));
        p.setPen(QColor(190, 190, 190));
        p.drawRect(cell.Rect.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        const bool small = m_viewCode == kViewYear;
        const int header = small ? cell.Rect.height() / 2 : p.fontMetrics().height() + 2;
        p.drawText(cell.Rect.adjusted(3, 1, -3, 0).topLeft() + QPoint(0, p.fontMetrics().ascent()),
                   small ? QString::number(cell.Day.day())
                         : (m_viewCode == kViewWeek ? DayCaption(cell.Day, true) : QString::number(cell.Day.day())));
        int y = cell.Rect.top() + header;
        for (int i = 0; i < static_cast<int>(m_visible.size()); ++i) {
            const TEventOccurrence& o = m_visible[i];
            const QDate from = o.Event.Start.date();
            // One second is taken off so that an event ending at midnight does not count for the
            // next day: 22:00 on the 4th to 0:00 on the 5th stays on the 4th. The max covers an
            // event of no length at midnight, whose end would otherwise fall on the day before its
            // start.
            const QDate to = std::max(from, o.Event.Finish.addSecs(-1).date());
            if (cell.Day < from || cell.Day > to)
                continue;
            const int lineHeight = small ? std::max(3, cell.Rect.height() / 6) : p.fontMetrics().height() + 2;
            // When a line no longer fits, the rest of the day's events are left out; they get no
            // rectangle and cannot be clicked in this cell.
            if (y + lineHeight > cell.Rect.bottom())
                break;
            const QRect r(cell.Rect.left() + 2, y, cell.Rect.width() - 4, lineHeight - 1);
            p.fillRect(r, EventColor(o));
            if (i == m_selected)
                p.drawRect(r.adjusted(0, 0, -1, -1));
            if (!small)
                p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, EventText(o, true));
            m_eventRects.emplace_back(r, i);
            y += lineHeight;
        }
    }
}

void TGSchedulerView::PaintColumns(QPainter& p, const QRect& area, const QTime& fromHour, const QTime& toHour,
                                   bool across) const
{
    const int days = std::max<qint64>(1, m_first.daysTo(m_last) + 1);
    const int firstHour = fromHour.hour();
    // A started hour is shown whole: 18:30 ends at 19, and the 23:59:59 given by paintEvent ends
    // at 24. The next line keeps the hour count at 1 or more, so the lambda that places a time
    // never divides by zero.
    const int lastHour = std::max(firstHour, toHour.hour() + (toHour.minute() > 0 ? 1 : 0));
    const int hours = std::max(1, lastHour - firstHour);
    const int ruler = across ? 110 : RulerSize(false);
    const int header = p.fontMetrics().height() + 6;
    const int allDayRow = p.fontMetrics().height() + 4;
    const QRect grid = across ? area.adjusted(ruler, header, 0, 0) : area.adjusted(ruler, header + allDayRow, 0, 0);
    // One lane per day; the hours along the other axis.
    auto lane = [&](int day) {
        // Multiplying before dividing spreads the rounding over the lanes: with 100 pixels and 3
        // days they start at 0, 33 and 66.
        return across ? QRect(grid.left(), grid.top() + day * grid.height() / days, grid.width(), grid.height() / days)
                      : QRect(grid.left() + day * grid.width() / days, grid.top(), grid.width() / days, grid.height());
    };
    auto at = [&](const QRect& l, const QTime& t, bool end) {
        // The share of the shown hours that has passed at t. With 7 to 19 shown, 10:00 gives (10 -
        // 7) / 12 = 0.25 of the lane; times outside the shown hours are clamped to its edges.
        const double f = std::clamp((t.msecsSinceStartOfDay() / 3600000.0 - firstHour) / hours, 0.0, 1.0);
        (void)end;
        return across ? l.left() + int(f * l.width()) : l.top() + int(f * l.height());
    };
    for (int d = 0; d < days; ++d) {
        const QDate day = m_first.addDays(d);
        const QRect l = lane(d);
        p.fillRect(l, kFreeColor);
        if (day.dayOfWeek() < 6) {
            const int a = at(l, m_workStart, false), b = at(l, m_workFinish, true);
            p.fillRect(across ? QRect(a, l.top(), b - a, l.height()) : QRect(l.left(), a, l.width(), b - a),
                       kWorkColor);
        }
        // The slots of the ruler within each hour, lighter than the hours.
        p.setPen(QPen(QColor(225, 225, 225), 1, Qt::DotLine));
        // Slot lines fall strictly between the hours: a scale of 15 draws at 15, 30 and 45
        // minutes, and 60 draws none.
        for (int h = 0; h < hours && m_timeScale < 60; ++h)
            for (int m = m_timeScale; m < 60; m += m_timeScale) {
                const int pos = at(l, QTime(std::min(23, firstHour + h), m), false);
                if (across)
                    p.drawLine(pos, l.top(), pos, l.bottom());
                else
                    p.drawLine(l.left(), pos, l.right(), pos);
            }
        p.setPen(QColor(200, 200, 200));
        for (int h = 0; h <= hours; ++h) {
            const int pos = at(l, QTime(std::min(23, firstHour + h), 0), false) +
                            (firstHour + h > 23 ? (across ? l.width() : l.height()) : 0);
            if (across)
                p.drawLine(pos, l.top(), pos, l.bottom());
            else
                p.drawLine(l.left(), pos, l.right(), pos);
        }
        p.setPen(Qt::black);
        p.drawRect(l.adjusted(0, 0, -1, -1));
        const QRect caption = across ? QRect(area.left(), l.top(), ruler - 4, l.height())
                                     : QRect(l.left(), area.top(), l.width(), header);
        p.drawText(caption, Qt::AlignCenter, DayCaption(day, !across && days == 1));
        // The events of the day: all-day ones in their row (the day view) or
        // over the whole lane (the time grid), the others by their hours.
        int allDayIndex = 0;
        for (int i = 0; i < static_cast<int>(m_visible.size()); ++i) {
            const TEventOccurrence& o = m_visible[i];
            const QDate from = o.Event.Start.date();
            const QDate to = std::max(from, o.Event.Finish.addSecs(-1).date());
            if (day < from || day > to)
                continue;
            QRect r;
            if ((o.Event.Options & data::kEventAllDay) != 0) {
                r = across ? QRect(l.left() + 1, l.top() + 1 + allDayIndex * allDayRow, l.width() - 2, allDayRow - 1)
                           : QRect(l.left() + 1, area.top() + header + allDayIndex * 0, l.width() - 2, allDayRow - 1);
                ++allDayIndex;
            } else {
                // An event over several days is cut to the part within this day: 22:00 to 2:00
                // fills 22:00 to 23:59:59 in the first lane and 0:00 to 2:00 in the second. The
                // test of the finish date catches an end exactly at midnight, where the last day
                // is still this one but the finish time reads 0:00, before the start.
                const QTime s = from < day ? QTime(0, 0) : o.Event.Start.time();
                const QTime e = to > day || o.Event.Finish.date() > day ? QTime(23, 59, 59) : o.Event.Finish.time();
                // At least 12 pixels long, so that a very short event can still be seen and
                // clicked.
                const int a = at(l, s, false), b = std::max(a + 12, at(l, e, true));
                r = across ? QRect(a, l.top() + l.height() / 3, b - a, l.height() / 2)
                           : QRect(l.left() + 4, a, l.width() - 8, b - a);
            }
            p.fillRect(r, EventColor(o));
            p.setPen(i == m_selected ? Qt::black : QColor(120, 120, 120));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                       EventText(o, true));
            m_eventRects.emplace_back(r, i);
        }
    }
    // The hour ruler.
    for (int h = 0; h < hours; ++h) {
        const QRect l = lane(0);
        const int pos = at(l, QTime(firstHour + h, 0), false);
        const QString text = QStringLiteral("%1:00").arg(firstHour + h, 2, 10, QLatin1Char('0'));
        if (across)
            p.drawText(QRect(pos, area.top(), 40, header), Qt::AlignLeft | Qt::AlignVCenter, text);
        else
            p.drawText(QRect(area.left(), pos, ruler - 4, 16), Qt::AlignRight | Qt::AlignTop, text);
    }
}

void TGSchedulerView::Paint(QPainter& painter, const QRect& area, const QTime& fromHour, const QTime& toHour) const
{
    painter.save();
    painter.fillRect(area, Qt::white);
    if (m_viewCode == kViewTimeGrid || m_viewCode == kViewDay)
        PaintColumns(painter, area, fromHour, toHour, m_viewCode == kViewTimeGrid);
    else
        PaintCells(painter, area);
    painter.restore();
}

TGSchedulerView::THit TGSchedulerView::HitTest(const QPoint& pos) const
{
    THit hit;
    // The loop does not stop at the first match: where events overlap, the last one painted lies
    // on top, and its index is the one kept.
    for (const auto& [r, index] : m_eventRects)
        if (r.contains(pos))
            hit.Occurrence = index;
    if (m_viewCode == kViewWeek || m_viewCode == kViewMonth || m_viewCode == kViewYear) {
        // The same area as in paintEvent, so the cells match those on the screen; a point beside
        // them, such as on the month names, leaves the day invalid.
        for (const TCell& cell : Cells(rect()))
            if (cell.Rect.contains(pos))
                hit.Day = cell.Day;
    } else {
        const int days = std::max<qint64>(1, m_first.daysTo(m_last) + 1);
        const int offset = m_viewCode == kViewTimeGrid ? std::clamp(pos.y() * days / std::max(1, height()), 0, days - 1)
                                                       : std::clamp(pos.x() * days / std::max(1, width()), 0, days - 1);
        hit.Day = m_first.addDays(offset);
    }
    if (hit.Occurrence >= 0 && !hit.Day.isValid())
        hit.Day = m_visible[hit.Occurrence].Event.Start.date();
    return hit;
}

void TGSchedulerView::mousePressEvent(QMouseEvent* event)
{
    const THit hit = HitTest(event->pos());
    m_selected = hit.Occurrence;
    // In the day view and the time grid the selected days are the lanes themselves, so a click
    // there picks an event but leaves the days alone.
    if (hit.Day.isValid() && (m_viewCode != kViewTimeGrid && m_viewCode != kViewDay)) {
        if (event->modifiers() & Qt::ShiftModifier)
            SelectDays(std::min(m_first, hit.Day), std::max(m_first, hit.Day));
        else
            SelectDays(hit.Day, hit.Day);
    }
    update();
}

void TGSchedulerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const THit hit = HitTest(event->pos());
    // Sends -1 as the index when no event was hit, and the first selected day when the point has
    // no day.
    emit EditRequested(hit.Occurrence, hit.Day.isValid() ? hit.Day : m_first);
}

}  // namespace pelorn::office
