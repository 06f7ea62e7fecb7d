/*
 * Checks how recurrence text (an RRULE line, optionally with EXDATE lines) expands into dated,
 * numbered occurrences. Small helpers build lists of expected starts, which a table of cases pairs
 * with a rule and a first start. One test runs that table, and the others cover a bounded range,
 * removed dates and refused text. Start times are compared exactly, so the hour of the first start
 * has to carry through to the later ones.
 */
#include "platform/ical/Recurrence.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pelorn::ical;
using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime At(int y, int m, int d, int h = 9, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Keeps the days in the order given. The tests compare lists element by element, so the days must
// be written in ascending order.
std::vector<QDateTime> Days(int year, int month, std::initializer_list<int> days, int hour = 9)
{
    std::vector<QDateTime> out;
    for (int d : days)
        out.push_back(At(year, month, d, hour));
    return out;
}

// Appends the parts one after another without sorting, so the months have to be passed in
// chronological order.
std::vector<QDateTime> Join(std::initializer_list<std::vector<QDateTime>> parts)
{
    std::vector<QDateTime> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct RfcCase {
    const char* Name;
    QString Rule;
    QDateTime Start;
    std::vector<QDateTime> Expected;
};

// Examples of RFC 5545, section 3.8.5.3, with their published occurrences
// (the times read as wall-clock times of the start).
std::vector<RfcCase> RfcCases()
{
    // Each rule ends by COUNT or UNTIL, so its list is complete. The biweekly case stops at 22
    // December: 24 December is in an active week, but its 9:00 start lies after the midnight given
    // by UNTIL. The last-Friday case omits the "RRULE:" prefix, which must be accepted too.
    return {
        {"daily for 10 occurrences", u"RRULE:FREQ=DAILY;COUNT=10"_s, At(1997, 9, 2),
         Days(1997, 9, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
        {"every other week on Monday, Wednesday and Friday until 24 December",
         u"RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR"_s, At(1997, 9, 1),
         Join({Days(1997, 9, {1, 3, 5, 15, 17, 19, 29}), Days(1997, 10, {1, 3, 13, 15, 17, 27, 29, 31}),
               Days(1997, 11, {10, 12, 14, 24, 26, 28}), Days(1997, 12, {8, 10, 12, 22})})},
        {"weekly on Tuesday and Thursday for five weeks", u"RRULE:FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH"_s,
         At(1997, 9, 2), Join({Days(1997, 9, {2, 4, 9, 11, 16, 18, 23, 25, 30}), Days(1997, 10, {2})})},
        {"every other month on the first and last Sunday for 10 occurrences",
         u"RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU"_s, At(1997, 9, 7),
         Join({Days(1997, 9, {7, 28}), Days(1997, 11, {2, 30}), Days(1998, 1, {4, 25}), Days(1998, 3, {1, 29}),
               Days(1998, 5, {3, 31})})},
        {"the last Friday of each month, six times", u"FREQ=MONTHLY;COUNT=6;BYDAY=-1FR"_s, At(1997, 9, 26),
         Join({Days(1997, 9, {26}), Days(1997, 10, {31}), Days(1997, 11, {28}), Days(1997, 12, {26}),
               Days(1998, 1, {30}), Days(1998, 2, {27})})},
        {"yearly in June and July for 10 occurrences", u"RRULE:FREQ=YEARLY;COUNT=10;BYMONTH=6,7"_s, At(1997, 6, 10),
         Join({Days(1997, 6, {10}), Days(1997, 7, {10}), Days(1998, 6, {10}), Days(1998, 7, {10}), Days(1999, 6, {10}),
               Days(1999, 7, {10}), Days(2000, 6, {10}), Days(2000, 7, {10}), Days(2001, 6, {10}),
               Days(2001, 7, {10})})},
    };
}

TEST(Recurrence, ExpandsTheExamplesOfTheStandard)
{
    for (const RfcCase& c : RfcCases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(IsValidRecurrence(c.Rule));
        // Empty bounds leave the range open at both ends, so the whole expansion is compared.
        EXPECT_EQ(OccurrenceStarts(c.Rule, c.Start, {}, {}), c.Expected);
    }
}

TEST(Recurrence, AnswersOnlyTheRangeAndNumbersOccurrencesFromTheStart)
{
    // Daily without end: the range cuts a window out of an endless rule.
    std::vector<TOccurrence> list;
    ASSERT_TRUE(Occurrences(u"RRULE:FREQ=DAILY"_s, At(2026, 1, 1, 8), At(2026, 3, 1, 0), At(2026, 3, 3, 23, 59), list));
    // Stops the test on a wrong size, because the lines below index up to list[2].
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Start, At(2026, 3, 1, 8));
    EXPECT_EQ(list[0].Index, 59);  // 31 days of January, 28 of February
    EXPECT_EQ(list[2].Index, 61);
}

TEST(Recurrence, RemovedOccurrencesAreLeftOutButKeepTheirNumbers)
{
    // COUNT=5 covers 1 to 5 March. The first EXDATE removes the 3rd by its exact time, the second
    // the 5th by date alone. The 1st, 2nd and 4th remain with numbers 0, 1 and 3: removal neither
    // renumbers the rest nor makes COUNT reach further.
    const QString rule = u"RRULE:FREQ=DAILY;COUNT=5\r\nEXDATE:20260303T080000\r\nEXDATE;VALUE=DATE:20260305"_s;
    std::vector<TOccurrence> list;
    ASSERT_TRUE(Occurrences(rule, At(2026, 3, 1, 8), {}, {}, list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Index, 0);
    EXPECT_EQ(list[1].Index, 1);
    EXPECT_EQ(list[2].Start, At(2026, 3, 4, 8));
    EXPECT_EQ(list[2].Index, 3);
}

TEST(Recurrence, RefusesTextThatIsNoRule)
{
    // One bad line spoils the whole text: the last two entries begin with a valid rule and must
    // still be refused.
    for (const QString& bad : {u""_s, u"RRULE:FREQ=SOMETIMES"_s, u"hello"_s, u"EXDATE:20260101T000000"_s,
                               u"RRULE:FREQ=DAILY\nEXDATE:nonsense"_s, u"RRULE:FREQ=DAILY\nX-OTHER:1"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(IsValidRecurrence(bad));
        std::vector<TOccurrence> list;
        EXPECT_FALSE(Occurrences(bad, At(2026, 1, 1), {}, {}, list));
        EXPECT_TRUE(list.empty());
    }
}

}  // namespace
