/*
 * Picks out the events whose reminder time has come and works out how an event stands once its
 * reminder is dismissed. Nothing is stored here: the caller passes the events in and must save the
 * copy that Dismissed returns, or the same reminder comes due again. For a recurring event the two
 * meet in ReminderDate, which Dismissed moves on and DueReminders takes as a lower limit.
 */
#include "data/QGReminders.h"

#include "data/QGSchedulerEvents.h"
#include "platform/ical/Recurrence.h"

#include <QFile>
#include <QFileInfo>

namespace pelorn::data {

namespace {

// How far back a recurring event's missed occurrence is still reminded of.
constexpr int kMissedDays = 31;

TDueReminder ReminderOf(const TSchedulerEvent& e, const QDateTime& start, const QDateTime& finish, int index,
                        const QDateTime& remindAt)
{
    return {e.ID, index, e.Caption, start, finish, remindAt, EventSoundFile(e)};
}

}  // namespace

TReminderService::TReminderService(TClock clock) : m_clock(std::move(clock)) {}

void TReminderService::SetClock(TClock clock) { m_clock = std::move(clock); }

QDateTime TReminderService::Now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

std::vector<TDueReminder> TReminderService::DueReminders(const std::vector<TSchedulerEvent>& events) const
{
    const QDateTime now = Now();
    std::vector<TDueReminder> due;
    for (const TSchedulerEvent& e : events) {
        if ((e.Options & kEventReminder) == 0)
            continue;
        const qint64 before = qint64(e.ReminderMinutesBeforeStart) * 60;
        // An event with a ParentID counts as single even when it carries recurrence data, so its
        // own dates decide.
        const bool recurring = e.ParentID == 0 && !e.RecurrenceInfo.trimmed().isEmpty();
        if (!recurring) {
            const QDateTime at = e.ReminderDate.isValid() ? e.ReminderDate : e.Start.addSecs(-before);
            if (at <= now)
                due.push_back(ReminderOf(e, e.Start, e.Finish, -1, at));
            continue;
        }
        QDateTime from = now.addDays(-kMissedDays);
        // ReminderDate is a reminder time, so the lead is added back to get a start: with 15
        // minutes' lead and ReminderDate 9:45, the search begins at 10:00.
        if (e.ReminderDate.isValid() && e.ReminderDate.addSecs(before) > from)
            from = e.ReminderDate.addSecs(before);
        std::vector<ical::TOccurrence> list;
        // The search reaches past now by the lead, because an occurrence starting at 10:00 with 15
        // minutes' lead is already due at 9:45.
        if (!ical::Occurrences(QString::fromUtf8(e.RecurrenceInfo), e.Start, from, now.addSecs(before), list))
            continue;
        // The latest occurrence whose reminder time has come.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const QDateTime at = it->Start.addSecs(-before);
            if (at > now)
                continue;
            const qint64 length = e.Start.secsTo(e.Finish);
            due.push_back(ReminderOf(e, it->Start, it->Start.addSecs(length), it->Index, at));
            break;
        }
    }
    return due;
}

TSchedulerEvent TReminderService::Dismissed(const TSchedulerEvent& event, const TDueReminder& reminder)
{
    TSchedulerEvent e = event;
    if (reminder.RecurrenceIndex < 0 || e.RecurrenceInfo.trimmed().isEmpty()) {
        e.Options &= ~kEventReminder;
        return e;
    }
    std::vector<ical::TOccurrence> next;
    // Searching from one second after the dismissed start keeps that occurrence from being found
    // again.
    ical::Occurrences(QString::fromUtf8(e.RecurrenceInfo), e.Start, reminder.Start.addSecs(1), {}, next, 1);
    if (next.empty())
        e.Options &= ~kEventReminder;
    else
        e.ReminderDate = next.front().Start.addSecs(-qint64(e.ReminderMinutesBeforeStart) * 60);
    return e;
}

QString ReminderSoundFile(const std::vector<TDueReminder>& reminders, const std::function<bool(const QString&)>& exists)
{
    for (const TDueReminder& r : reminders) {
        if (r.FileNameSound.trimmed().isEmpty())
            continue;
        // Without an exists function the disk is asked, and a directory of that name does not
        // count.
        const bool found = exists ? exists(r.FileNameSound) : QFileInfo(r.FileNameSound).isFile();
        if (found)
            return r.FileNameSound;
    }
    return {};
}

bool IsReadableWaveFile(const QString& fileName)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Bytes 0 to 3 must read RIFF and bytes 8 to 11 WAVE; the four between are ignored, and a
    // shorter file fails.
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

}  // namespace pelorn::data
