/*
 * Checks two groups of functions that work on plain values, without a database: those that turn a
 * recurrence pattern into rule text and back, and those that spread stored events over a date
 * range. RemoveOccurrence and ReplaceRecurrenceRule edit the bytes that an event carries in
 * RecurrenceInfo. ExpandEvents reads those bytes and merges the rule's dates with the single
 * events and the changed occurrences, while OccurrenceStart looks up one place in the rule.
 */
#include "data/QGSchedulerEvents.h"

#include <gtest/gtest.h>

using namespace pelorn::data;
using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime EAt(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

TEST(RecurrencePattern, TheRuleWrittenReadsBackToTheSameChoices)
{
    // Starts from a default pattern, so the fields a case does not fill stay at their defaults on
    // the expected side of the comparison.
    auto make = [](TRecurrenceKind kind, auto&& fill) {
        TRecurrencePattern p;
        p.Kind = kind;
        fill(p);
        return p;
    };
    const struct {
        TRecurrencePattern Pattern;
        QString Rule;
    } cases[] = {
        {make(TRecurrenceKind::Daily, [](auto& p) { p.Interval = 3; }), u"RRULE:FREQ=DAILY;INTERVAL=3"_s},
        {make(TRecurrenceKind::Weekly,
              [](auto& p) {
                  // Weekdays count from 1 for Monday, so 1, 3 and 5 are written as MO, WE and FR.
                  p.Weekdays = {1, 3, 5};
                  p.End = TRecurrenceEnd::AfterCount;
                  p.Count = 8;
              }),
         u"RRULE:FREQ=WEEKLY;COUNT=8;BYDAY=MO,WE,FR"_s},
        {make(TRecurrenceKind::Monthly,
              [](auto& p) {
                  p.MonthDay = 25;
                  p.End = TRecurrenceEnd::ByDate;
                  // The last date is written as the end of that day, 23:59:59, so an occurrence at
                  // any hour of 31 December still belongs to the series.
                  p.Until = QDate(2027, 12, 31);
              }),
         u"RRULE:FREQ=MONTHLY;UNTIL=20271231T235959;BYMONTHDAY=25"_s},
        {make(TRecurrenceKind::Monthly,
              [](auto& p) {
                  p.Interval = 2;
                  p.ByWeekday = true;
                  // A negative week counts from the end of the month: -1 with weekday 5 is the
                  // last Friday, written -1FR.
                  p.WeekOfMonth = -1;
                  p.Weekday = 5;
              }),
         u"RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=-1FR"_s},
        {make(TRecurrenceKind::Yearly,
              [](auto& p) {
                  p.Month = 3;
                  p.ByWeekday = true;
                  p.WeekOfMonth = 2;
                  p.Weekday = 1;
              }),
         u"RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2MO"_s},
        {make(TRecurrenceKind::Yearly,
              [](auto& p) {
                  p.Month = 6;
                  p.MonthDay = 30;
              }),
         u"RRULE:FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=30"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rule.toStdString());
        EXPECT_EQ(RecurrenceRuleText(c.Pattern), c.Rule);
        // The reader gets the rule as it is stored, followed by a line of removed dates, which
        // must not disturb the pattern.
        const auto read = ReadRecurrencePattern(c.Rule + u"\r\nEXDATE:20260105T090000"_s);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.Pattern);
    }
    // No pattern comes back without a rule line, for a frequency outside the four kinds, or for a
    // part the reader does not take. Reading the last rule as plain daily would lose its BYSETPOS
    // when it is written back.
    EXPECT_FALSE(ReadRecurrencePattern(u"EXDATE:20260105T090000"_s).has_value());
    EXPECT_FALSE(ReadRecurrencePattern(u"RRULE:FREQ=HOURLY"_s).has_value());
    EXPECT_FALSE(ReadRecurrencePattern(u"RRULE:FREQ=DAILY;BYSETPOS=2"_s).has_value());
}

TEST(RecurrencePattern, ANewRuleKeepsTheRemovedOccurrences)
{
    QByteArray info = ReplaceRecurrenceRule({}, TRecurrencePattern{});
    info = RemoveOccurrence(info, EAt(2026, 1, 5, 9));
    TRecurrencePattern weekly;
    weekly.Kind = TRecurrenceKind::Weekly;
    weekly.Weekdays = {1};
    // Only the RRULE line is exchanged and the EXDATE line is carried over. An interval left at
    // its default is not written.
    EXPECT_EQ(ReplaceRecurrenceRule(info, weekly), "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEXDATE:20260105T090000");
}

// A daily meeting from Monday 2 March 2026 for five days: the Wednesday is
// removed, the Thursday moved to the afternoon by a row of its own.
TEST(ExpandEvents, ChangedAndRemovedOccurrencesShowAsSuch)
{
    TSchedulerEvent pattern;
    pattern.ID = 10;
    pattern.Type = kEventPattern;
    pattern.Caption = u"Porada"_s;
    pattern.Start = EAt(2026, 3, 2, 9);
    pattern.Finish = EAt(2026, 3, 2, 10);
    // The rule gives 2 to 6 March. Removing the 4th does not extend the series to the 7th, because
    // COUNT includes removed dates.
    pattern.RecurrenceInfo = RemoveOccurrence("RRULE:FREQ=DAILY;COUNT=5", EAt(2026, 3, 4, 9));
    TSchedulerEvent moved;
    moved.ID = 11;
    moved.ParentID = 10;
    moved.Type = kEventChangedOccurrence;
    // Places in the rule count from 0 at 2 March, so 3 is Thursday 5 March; this row takes the
    // place of the 9:00 occurrence there.
    moved.RecurrenceIndex = 3;
    moved.Caption = u"Porada odpoledne"_s;
    moved.Start = EAt(2026, 3, 5, 14);
    moved.Finish = EAt(2026, 3, 5, 15);
    TSchedulerEvent single;
    single.ID = 12;
    single.Caption = u"Audit"_s;
    single.Start = EAt(2026, 3, 5, 8);
    single.Finish = EAt(2026, 3, 5, 12);
    TSchedulerEvent holiday;
    holiday.ID = 13;
    holiday.Options = kEventAllDay;
    holiday.Start = EAt(2026, 3, 5);
    // An all-day event ends at midnight of the following day, and that moment no longer belongs to
    // it.
    holiday.Finish = EAt(2026, 3, 6);

    const auto list = ExpandEvents({pattern, moved, single, holiday}, EAt(2026, 3, 1), EAt(2026, 3, 8));
    std::vector<std::tuple<int, QDateTime, int, bool>> seen;
    for (const auto& o : list)
        seen.emplace_back(o.Event.ID, o.Event.Start, o.RecurrenceIndex, o.Changed);
    // Ordered by start, so the all-day event at 0:00 leads on 5 March. Events without a rule carry
    // index -1, and index 2 is absent because it was removed.
    const std::vector<std::tuple<int, QDateTime, int, bool>> expected{
        {10, EAt(2026, 3, 2, 9), 0, false},  {10, EAt(2026, 3, 3, 9), 1, false}, {13, EAt(2026, 3, 5), -1, false},
        {12, EAt(2026, 3, 5, 8), -1, false}, {11, EAt(2026, 3, 5, 14), 3, true}, {10, EAt(2026, 3, 6, 9), 4, false},
    };
    EXPECT_EQ(seen, expected);
    // An occurrence keeps the length of its pattern: one hour from 9:00 on 6 March.
    EXPECT_EQ(list.back().Event.Finish, EAt(2026, 3, 6, 10));
    // The changed occurrence's place in the rule, removed ones counted.
    EXPECT_EQ(OccurrenceStart(pattern, 3), EAt(2026, 3, 5, 9));
    EXPECT_EQ(OccurrenceStart(pattern, 2), EAt(2026, 3, 4, 9));
    // Five occurrences have places 0 to 4, so place 5 gives an invalid date.
    EXPECT_FALSE(OccurrenceStart(pattern, 5).isValid());

    // A range of one day shows that day's occurrence only; an event ending
    // where the range begins does not show.
    const auto tuesday = ExpandEvents({pattern, holiday}, EAt(2026, 3, 3), EAt(2026, 3, 4));
    ASSERT_EQ(tuesday.size(), 1u);
    // The index counts from the start of the rule, not from the start of the range.
    EXPECT_EQ(tuesday[0].RecurrenceIndex, 1);
    EXPECT_TRUE(ExpandEvents({holiday}, EAt(2026, 3, 6), EAt(2026, 3, 7)).empty());
}

}  // namespace
