#pragma once

#include "data/QGScheduler.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace pelorn::data {

// The bits of an event's Options.
inline constexpr int kEventAllDay = 0x01;
inline constexpr int kEventReminder = 0x04;

// An event's Type: a single event, the pattern of a recurring event (its
// RecurrenceInfo holds the rule), or a changed occurrence of a pattern (a row
// whose ParentID is the pattern and whose RecurrenceIndex numbers the
// occurrence from 0).
inline constexpr int kEventSingle = 0;
inline constexpr int kEventPattern = 1;
inline constexpr int kEventChangedOccurrence = 4;

// The labels an event can carry: its LabelColor is the colour (0xRRGGBB) of
// the label of that index; index 0 is no label.
int EventLabelCount();
int EventLabelColor(int index);
QString EventLabelName(int index);
// The index of the label of the colour; 0 for a colour of no label.
int EventLabelIndex(int color);

// The custom value "FileNameSound" of the event; empty when it has none.
QString EventSoundFile(const TSchedulerEvent& event);
void SetEventSoundFile(TSchedulerEvent& event, const QString& fileName);

// --- the recurrence as the recurrence editor writes it ---------------------------
enum class TRecurrenceKind { Daily, Weekly, Monthly, Yearly };
enum class TRecurrenceEnd { Never, AfterCount, ByDate };

struct TRecurrencePattern {
    TRecurrenceKind Kind = TRecurrenceKind::Daily;
    int Interval = 1;  // every n days, weeks, months or years
    // Weekly: the chosen weekdays, Monday 1 to Sunday 7, ascending.
    QList<int> Weekdays;
    // Monthly and yearly: on a day of the month, or (ByWeekday) on a weekday
    // of a week of the month (1 to 4, -1 the last).
    bool ByWeekday = false;
    int MonthDay = 1;
    int WeekOfMonth = 1;
    int Weekday = 1;
    int Month = 1;  // yearly: the month
    TRecurrenceEnd End = TRecurrenceEnd::Never;
    int Count = 10;
    QDate Until;  // the last day an occurrence may fall on

    bool operator==(const TRecurrencePattern&) const = default;
};

// The "RRULE:" line of the pattern (RFC 5545).
QString RecurrenceRuleText(const TRecurrencePattern& pattern);
// The pattern of the RRULE of a recurrence text (EXDATE lines are read over);
// none for a rule the editor cannot show.
std::optional<TRecurrencePattern> ReadRecurrencePattern(const QString& recurrence);
// The recurrence text with the pattern's rule in place of the old rule; the
// removed occurrences (EXDATE) stay.
QByteArray ReplaceRecurrenceRule(const QByteArray& recurrenceInfo, const TRecurrencePattern& pattern);
// The recurrence text with one occurrence more removed (an EXDATE line of
// its start).
QByteArray RemoveOccurrence(const QByteArray& recurrenceInfo, const QDateTime& occurrenceStart);

// The start of the occurrence of the number (counted from 0 at the start,
// removed occurrences included); invalid when the rule has no such one.
QDateTime OccurrenceStart(const TSchedulerEvent& pattern, int recurrenceIndex);

// --- events shown in a range ---------------------------------------------------
struct TEventOccurrence {
    // The event's values; Start and Finish those of this occurrence.
    TSchedulerEvent Event;
    // The recurring event the occurrence belongs to; 0 for a single event.
    int PatternID = 0;
    int RecurrenceIndex = -1;
    // A changed occurrence: a row of its own (ParentID) in place of the
    // pattern's occurrence.
    bool Changed = false;
};

// The occurrences of the events that overlap [from, to), by start (all-day
// events first on a day): single events as they are, recurring events
// expanded (removed occurrences left out, changed occurrences in place of
// their pattern's). A pattern whose rule cannot be read shows once, at its
// start.
std::vector<TEventOccurrence> ExpandEvents(const std::vector<TSchedulerEvent>& events, const QDateTime& from,
                                           const QDateTime& to);

// The row that takes the place of one occurrence of a recurring event when
// that occurrence alone is changed: the pattern's values with the
// occurrence's start and finish, no rule of its own, the pattern as parent
// and the occurrence's number. Not stored yet (ID 0).
TSchedulerEvent ChangedOccurrenceRow(const TEventOccurrence& occurrence);

// --- events made from the tax obligations ---------------------------------------
struct TObligationRow {
    QDate Datum;
    QString Popis;
};

// AddAllDayEvent: a new all-day event of the resource with the caption on
// the day, with the colour of the label; answers its ID.
int AddAllDayEvent(TSchedulerStorage& storage, const QString& caption, int labelIndex, const QDate& start,
                   const QDate& finish, const QVariant& resourceId);
// An all-day event with label 1 for each obligation row, on its date with
// its text, in the order of the rows; answers the number made.
int AddObligationEvents(TSchedulerStorage& storage, const std::vector<TObligationRow>& rows,
                        const QVariant& resourceId);

}  // namespace pelorn::data
