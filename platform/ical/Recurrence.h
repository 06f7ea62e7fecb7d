#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace pelorn::ical {

// The occurrences of a recurrence written as RFC 5545 text: an "RRULE:" line
// (or the bare rule "FREQ=...") and any "EXDATE:" lines of removed
// occurrences (date-times, or dates with ";VALUE=DATE", which remove every
// occurrence of that day). Times are floating: they are read and answered
// as local wall-clock times, without a time zone; a rule's UNTIL is compared
// as written.
//
// Answers the starts of the occurrences of an event starting at `start` that
// fall within [from, to], in time order, at most `limit` of them. The first
// occurrence is the start itself (as RFC 5545 counts it). Each answer keeps
// its index: the number of the occurrence counted from the start at 0,
// removed occurrences included, so that a changed occurrence can name it.
struct TOccurrence {
    QDateTime Start;
    int Index = 0;
};

// An invalid text (no rule, an unknown frequency, an unreadable line) answers
// false with no occurrence.
bool Occurrences(const QString& recurrence, const QDateTime& start, const QDateTime& from, const QDateTime& to,
                 std::vector<TOccurrence>& out, int limit = 5000);
// The same, the starts only; empty for an invalid text.
std::vector<QDateTime> OccurrenceStarts(const QString& recurrence, const QDateTime& start, const QDateTime& from,
                                        const QDateTime& to, int limit = 5000);
// The rule reads as a rule libical can expand.
bool IsValidRecurrence(const QString& recurrence);

}  // namespace pelorn::ical
