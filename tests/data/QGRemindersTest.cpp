/*
 * Checks when event reminders fall due, how dismissing one changes the event, and which sound file
 * is chosen. Events are built in memory and passed to a TReminderService whose clock is a
 * callable, so each test sets the current time itself. A due reminder returned by the service is
 * fed back into the static Dismissed, which returns the changed event for the next query. The
 * sound tests work on real files in a temporary directory.
 */
#include "data/QGReminders.h"

#include "data/QGSchedulerEvents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace pelorn::data;
using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime RAt(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Builds a one-hour event with its reminder flag on. ReminderDate is left unset, so a test that
// needs a stored reminder time must assign it.
TSchedulerEvent Event(int id, const QDateTime& start, int minutes)
{
    TSchedulerEvent e;
    e.ID = id;
    e.Caption = u"Událost %1"_s.arg(id);
    e.Start = start;
    e.Finish = start.addSecs(3600);
    e.Options = kEventReminder;
    e.ReminderMinutesBeforeStart = minutes;
    return e;
}

TEST(Reminders, DueAtTheirTime)
{
    TSchedulerEvent meeting = Event(1, RAt(2026, 3, 10, 9), 15);
    meeting.ReminderDate = RAt(2026, 3, 10, 8, 45);
    // The start is midnight, so 30 minutes before it is 23:30 on 11 March, the previous day.
    TSchedulerEvent allDay = Event(2, RAt(2026, 3, 12), 30);
    allDay.Options |= kEventAllDay;
    allDay.Finish = RAt(2026, 3, 13);
    TSchedulerEvent weekly = Event(3, RAt(2026, 3, 2, 10), 60);  // Mondays at 10:00
    weekly.Type = kEventPattern;
    weekly.RecurrenceInfo = "RRULE:FREQ=WEEKLY;BYDAY=MO";
    TDueReminder single;
    single.EventID = 1;
    TSchedulerEvent dismissed = TReminderService::Dismissed(meeting, single);
    TSchedulerEvent noReminder = Event(5, RAt(2026, 3, 10, 9), 15);
    // The 15 minutes stay set, so this case shows that the flag alone switches the reminder off.
    noReminder.Options = 0;

    const struct {
        const char* Name;
        TSchedulerEvent Event;
        QDateTime Now;
        bool Due;
        QDateTime Start;
    } cases[] = {
        {"a minute before its reminder", meeting, RAt(2026, 3, 10, 8, 44), false, {}},
        {"15 minutes before the start", meeting, RAt(2026, 3, 10, 8, 45), true, RAt(2026, 3, 10, 9)},
        {"overdue, not dismissed", meeting, RAt(2026, 3, 11, 7), true, RAt(2026, 3, 10, 9)},
        {"dismissed", dismissed, RAt(2026, 3, 10, 8, 50), false, {}},
        {"no reminder set", noReminder, RAt(2026, 3, 10, 8, 50), false, {}},
        {"all-day, the evening before", allDay, RAt(2026, 3, 11, 23, 30), true, RAt(2026, 3, 12)},
        {"all-day, too early", allDay, RAt(2026, 3, 11, 23, 29), false, {}},
        {"recurring, before the first", weekly, RAt(2026, 3, 2, 8, 59), false, {}},
        {"recurring, the third Monday", weekly, RAt(2026, 3, 16, 9, 30), true, RAt(2026, 3, 16, 10)},
        {"recurring, between two Mondays", weekly, RAt(2026, 3, 20, 12), true, RAt(2026, 3, 16, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The lambda is the service's clock, fixed at the time of the current case.
        TReminderService service([&] { return c.Now; });
        const auto due = service.DueReminders({c.Event});
        // Stops the test on a wrong count, so due[0] below is never read from an empty result.
        ASSERT_EQ(due.size(), c.Due ? 1u : 0u);
        if (c.Due) {
            EXPECT_EQ(due[0].EventID, c.Event.ID);
            EXPECT_EQ(due[0].Start, c.Start);
        }
    }
}

TEST(Reminders, DismissingARecurringReminderMovesItToTheNextOccurrence)
{
    TSchedulerEvent weekly = Event(3, RAt(2026, 3, 2, 10), 60);
    weekly.RecurrenceInfo = "RRULE:FREQ=WEEKLY;COUNT=3;BYDAY=MO";
    // Occurrences fall on 2, 9 and 16 March at 10:00 with indexes 0, 1 and 2. At 9:30 on 9 March
    // the 9:00 reminder for index 1 has passed.
    QDateTime now = RAt(2026, 3, 9, 9, 30);
    TReminderService service([&] { return now; });
    auto due = service.DueReminders({weekly});
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].RecurrenceIndex, 1);

    weekly = TReminderService::Dismissed(weekly, due[0]);
    // The next occurrence is 16 March at 10:00, less 60 minutes.
    EXPECT_EQ(weekly.ReminderDate, RAt(2026, 3, 16, 9));
    EXPECT_TRUE(service.DueReminders({weekly}).empty());
    // The service's lambda captured now by reference, so this assignment moves its clock.
    now = RAt(2026, 3, 16, 9);
    due = service.DueReminders({weekly});
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].RecurrenceIndex, 2);
    // The last occurrence dismissed: the event reminds no more.
    weekly = TReminderService::Dismissed(weekly, due[0]);
    EXPECT_EQ(weekly.Options & kEventReminder, 0);
}

TEST(Reminders, TheSoundIsThatOfTheFirstEventWhoseFileExists)
{
    QTemporaryDir dir;
    const QString bell = dir.filePath(u"zvonek.wav"_s);
    const QString gong = dir.filePath(u"gong.wav"_s);
    // The files are left empty, since choosing a sound depends here on existence and not on wave
    // content.
    for (const QString& f : {bell, gong}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto with = [](const QString& file) {
        TDueReminder r;
        r.FileNameSound = file;
        return r;
    };
    const QString missing = dir.filePath(u"smazany.wav"_s);
    // The empty name and the missing file are skipped, then list order decides between the two
    // that exist.
    EXPECT_EQ(ReminderSoundFile({with({}), with(missing), with(gong), with(bell)}), gong);
    EXPECT_EQ(ReminderSoundFile({with(bell), with(gong)}), bell);
    // A missing file reminds silently.
    EXPECT_EQ(ReminderSoundFile({with(missing)}), QString());
    EXPECT_EQ(ReminderSoundFile({}), QString());
    // The sound of a due event comes from its FileNameSound.
    TSchedulerEvent e = Event(1, RAt(2026, 3, 10, 9), 0);
    SetEventSoundFile(e, bell);
    // With 0 minutes of notice the reminder is due exactly at the start.
    TReminderService service([] { return RAt(2026, 3, 10, 9); });
    EXPECT_EQ(ReminderSoundFile(service.DueReminders({e})), bell);
}

TEST(Reminders, OnlyAReadableWaveFileIsASound)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // EXPECT is needed because ASSERT returns no value, which a lambda returning a QString
        // cannot do. The file is closed on return, so its bytes are written before the check reads
        // them.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // The explicit length of 16 keeps the bytes after the embedded zeros, where a plain C string
    // would end.
    EXPECT_TRUE(IsReadableWaveFile(write("ok.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16))));
    EXPECT_FALSE(IsReadableWaveFile(write("text.wav", "hello, this is no sound")));
    EXPECT_FALSE(IsReadableWaveFile(write("short.wav", "RIFF")));
    // A valid RIFF header is not enough: the form type at offset 8 must be WAVE.
    EXPECT_FALSE(IsReadableWaveFile(write("avi.wav", QByteArray("RIFF\x24\0\0\0AVI LIST", 16))));
    EXPECT_FALSE(IsReadableWaveFile(dir.filePath(u"missing.wav"_s)));
    EXPECT_FALSE(IsReadableWaveFile(dir.path()));
}

}  // namespace
