#pragma once

#include "data/QGScheduler.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace pelorn::data {

// The time the reminders are reckoned at; the tests set it.
using TClock = std::function<QDateTime()>;

// One reminder that is due: the event and the occurrence it is for.
struct TDueReminder {
    int EventID = 0;
    int RecurrenceIndex = -1;  // the occurrence of a recurring event; -1 for a single event
    QString Caption;
    QDateTime Start, Finish;  // of the occurrence
    QDateTime RemindAt;
    QString FileNameSound;
};

// Which events remind at a given time. An event reminds when its Options
// carry the reminder bit:
// - a single event (or a changed occurrence) at its ReminderDate, or when
//   that is empty ReminderMinutes before its start;
// - a recurring event ReminderMinutes before the start of its latest
//   occurrence whose reminder time has come and is not before ReminderDate
//   (the reminders up to ReminderDate were dismissed); occurrences more than
//   a month back are no longer reminded of.
// A due reminder stays due until it is dismissed.
class TReminderService {
public:
    // Without a clock, the system's current time.
    explicit TReminderService(TClock clock = {});
    void SetClock(TClock clock);
    QDateTime Now() const;

    // The reminders due now, in the order of the events.
    std::vector<TDueReminder> DueReminders(const std::vector<TSchedulerEvent>& events) const;
    // The event after its reminder was dismissed: a single event reminds no
    // more; a recurring one reminds next of its following occurrence (no more
    // when there is none).
    static TSchedulerEvent Dismissed(const TSchedulerEvent& event, const TDueReminder& reminder);

private:
    TClock m_clock;
};

// The sound of the reminders: the file of the first reminder, in their
// order, whose FileNameSound names a file that exists; empty when none does.
QString ReminderSoundFile(const std::vector<TDueReminder>& reminders,
                          const std::function<bool(const QString&)>& exists = {});

// The file can be read and is a WAV sound (a RIFF file of the WAVE form).
bool IsReadableWaveFile(const QString& fileName);

}  // namespace pelorn::data
