/*
 * Checks the date functions for shorthand entries, separator and mask parsing, calendar
 * arithmetic, intervals, XML texts and Czech output. Many tests run a table of inputs and expected
 * results through one loop and stream the input into the failure message, so a failing row can be
 * told from the others. Shorthand entries are read against the fixed day kRef, while expectations
 * that depend on the clock are built with thisYear and inWindow, so they hold in whatever year the
 * tests run. Refused input is checked by exception type and often by the exact message, which
 * callers may see.
 */
#include "foundation/FDateUtils.h"
#include "foundation/FErrors.h"

#include <gtest/gtest.h>

using namespace pelorn;

namespace {

// Stands in for today, so that relative entries have constant results. 2008 is a leap year, which
// shows in the entry -20: fifteen days back is 29 February, five more is 24 February.
const QDate kRef(2008, 3, 15);

int thisYear() { return QDate::currentDate().year(); }

// The year in the span of 100 years that begins 70 years before the current
// one and ends in the two digits given.
int inWindow(int twoDigits)
{
    const int first = thisYear() - 70;
    // A hundred consecutive years hold each ending from 0 to 99 exactly once, so the first hit is
    // the sole one. In 2026 the span is 1956 to 2055: 55 gives 2055 and 56 gives 1956.
    for (int y = first; y < first + 100; ++y)
        if (y % 100 == twoDigits)
            return y;
    // Reached when the argument is not in 0 to 99.
    return -1;
}

// Formats plain numbers without checking that they form a date; the //5 case needs this, as its
// text has day 00.
QString dmy(int d, int m, int y) { return QString::asprintf("%.2d.%.2d.%.4d", d, m, y); }

TEST(CompleteDateEntry, ExpandsTheShorthandOfDateFields)
{
    // Forms with separators, dots or slashes take the current year when none is typed, whereas
    // bare digits take what they lack from kRef: 0504 gives 05.04.2008, but 5.4 gives 5 April of
    // the running year. The entry 5. mixes both, with March from kRef and the year from the clock.
    const int y = thisYear();
    // A sign without a number moves one day, and +0 does the same, giving 16.03.2008. Two dots
    // pick the first day of a quarter and two slashes the last: ..2 is 1 April, //3 is 30
    // September. A quarter out of range is not refused at this stage: ..7 falls to 1 January and
    // //5 becomes day 00 of January. An empty entry is accepted and stays empty.
    const struct {
        QString entry;
        QString text;
    } cases[] = {
        {"*", "15.03.2008"},
        {"+", "16.03.2008"},
        {"+10", "25.03.2008"},
        {"-", "14.03.2008"},
        {"+0", "16.03.2008"},
        {"-20", "24.02.2008"},
        {".", dmy(1, 1, y)},
        {".9", "01.01.2009"},
        {".95", "01.01.1995"},
        {".2010", "01.01.2010"},
        {"..2", dmy(1, 4, y)},
        {"..4", dmy(1, 10, y)},
        {"..7", dmy(1, 1, y)},
        {"..", dmy(1, 1, y)},
        {"/", dmy(31, 12, y)},
        {"/9", "31.12.2009"},
        {"//3", dmy(30, 9, y)},
        {"//1", dmy(31, 3, y)},
        {"//5", dmy(0, 1, y)},
        {"5", "05.03.2008"},
        {"0504", "05.04.2008"},
        {"050408", "05.04.2008"},
        {"050451", "05.04.1951"},
        {"05042010", "05.04.2010"},
        {"5.4", dmy(5, 4, y)},
        {"5.4.09", "05.04.2009"},
        {"5.", dmy(5, 3, y)},
        {"5,4,2010", "05.04.2010"},
        {"5/4/2010", "05.04.2010"},
        {"29.2.2008", "29.02.2008"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The function rewrites its argument in place, so it gets a copy and the table entry stays
        // intact for the message.
        QString text = c.entry;
        EXPECT_TRUE(CompleteDateEntry(text, kRef)) << qPrintable(c.entry);
        EXPECT_EQ(text, c.text) << qPrintable(c.entry);
    }
}

TEST(CompleteDateEntry, RejectsEntriesThatAreNoDate)
{
    // Each entry breaks a different way: 31 February, month 13 in 3113, letters for a part, 29
    // February outside a leap year, day 0, or letters after digits.
    for (const char* entry : {"31022008", "3113", "abc", "5.x", "x.4", "29.2.2009", "0.3.2008", "5.13", "12ab"}) {
        QString text = QString::fromUtf8(entry);
        EXPECT_FALSE(CompleteDateEntry(text, kRef)) << entry;
        EXPECT_EQ(text, QString::fromUtf8(entry)) << "an entry that is no date stays as typed";
    }
}

// Both failures raise the same type and differ in the message. An entry that cannot be completed
// gets the fixed text; one that completes to an impossible date, as //5 does, gets a text quoting
// the completed form.
TEST(ParseDateEntry, RaisesTheEntryErrorOrTheConversionError)
{
    EXPECT_EQ(ParseDateEntry(QStringLiteral("0504"), kRef), QDate(2008, 4, 5));
    try {
        ParseDateEntry(QStringLiteral("31022008"), kRef);
        // Reached only if nothing was thrown. FAIL returns from the test body, so the checks after
        // it are then skipped.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chybné formátování data"));
    }
    try {
        ParseDateEntry(QStringLiteral("//5"), kRef);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%1' není platné datum").arg(dmy(0, 1, thisYear())));
    }
    // Blank and null entries are no error here: they give an invalid QVariant, which stands for no
    // date.
    EXPECT_FALSE(DateEntryToVariant(QStringLiteral("   "), kRef).isValid());
    EXPECT_FALSE(DateEntryToVariant(QString(), kRef).isValid());
    EXPECT_EQ(DateEntryToVariant(QStringLiteral("*"), kRef), QVariant(kRef));
}

TEST(StrToDate, PlacesTwoDigitYearsInTheSeventyYearWindow)
{
    for (int yy : {0, 8, 37, 38, 55, 56, 69, 70, 99}) {
        // Pads to two digits, so 8 is tested as 5.3.08.
        const QString text = QStringLiteral("5.3.%1").arg(yy, 2, 10, QChar(u'0'));
        EXPECT_EQ(StrToDate(text), QDate(inWindow(yy), 3, 5)) << qPrintable(text);
    }
    // The window spans 70 years back and 29 forward.
    EXPECT_EQ(inWindow((thisYear() - 70) % 100), thisYear() - 70);
    EXPECT_EQ(inWindow((thisYear() + 29) % 100), thisYear() + 29);
    // Four typed digits are taken literally: 0099 is the year 99 and is not moved into the window.
    EXPECT_EQ(StrToDate(QStringLiteral("5.3.0099")), QDate(99, 3, 5));
    EXPECT_EQ(StrToDate(QStringLiteral(" 5. 3. 2008")), QDate(2008, 3, 5));
    EXPECT_EQ(StrToDate(QStringLiteral("5.3")), QDate(thisYear(), 3, 5));
    // A day alone is too little, hyphens do not separate, and trailing characters are refused, not
    // ignored.
    for (const char* bad : {"", "5", "5-3-2008", "32.1.2008", "5.3.2008x", "a.3.2008"})
        EXPECT_THROW(StrToDate(QString::fromUtf8(bad)), EConvertError) << bad;
    EXPECT_EQ(StrToTime(QStringLiteral("7:05:09")), QTime(7, 5, 9));
    EXPECT_EQ(StrToTime(QStringLiteral("23:59")), QTime(23, 59));
    // Hour 24 is refused here, unlike in XmlTextToDateTime, which reads 24:00:00 as midnight of
    // the next day.
    EXPECT_THROW(StrToTime(QStringLiteral("24:00:00")), EConvertError);
    EXPECT_EQ(StrToDateTime(QStringLiteral("05.03.2008 13:14:15")), QDateTime(QDate(2008, 3, 5), QTime(13, 14, 15)));
    // A missing time part means midnight.
    EXPECT_EQ(StrToDateTime(QStringLiteral("05.03.2008")), QDateTime(QDate(2008, 3, 5), QTime(0, 0)));
}

// The split is fixed between 49 and 50, unlike the window of StrToDate, which moves with the
// clock. Text that is no number, or is empty, gives the current year.
TEST(ExpandEntryYear, CompletesShortYears)
{
    EXPECT_EQ(ExpandEntryYear(QStringLiteral("9")), 2009);
    EXPECT_EQ(ExpandEntryYear(QStringLiteral("49")), 2049);
    EXPECT_EQ(ExpandEntryYear(QStringLiteral("50")), 1950);
    EXPECT_EQ(ExpandEntryYear(QStringLiteral("2010")), 2010);
    EXPECT_EQ(ExpandEntryYear(QStringLiteral("x")), thisYear());
    EXPECT_EQ(ExpandEntryYear(QString()), thisYear());
}

TEST(StrToDateByMask, ReadsFixedLayoutsAndFallsBackToSeparators)
{
    // Integer division drops the last two digits, so 2026 gives 2000. A YY field is placed in the
    // current century, not in the seventy-year window.
    const int century = thisYear() / 100 * 100;
    // Mask letters count in either case, and so do month names. Texts whose columns do not fit the
    // mask still read by their separators in the order of the mask: 3.15.2008 under MMDDYYYY is
    // month, day, year. An empty text gives a null date and does not throw.
    const struct {
        const char* mask;
        const char* text;
        QDate date;
    } cases[] = {
        {"DDMMYY", "150308", QDate(century + 8, 3, 15)},
        {"DDMMYYYY", "15032008", QDate(2008, 3, 15)},
        {"YYYYMMDD", "20080315", QDate(2008, 3, 15)},
        {"YYYY.MM.DD", "2008.03.15", QDate(2008, 3, 15)},
        {"dd.mm.yyyy", "15.03.2008", QDate(2008, 3, 15)},
        {"D.M.YYYY", "15.3.2008", QDate(2008, 3, 15)},
        {"DD.MM.YYYY", " 5.03.2008", QDate(2008, 3, 5)},
        {"DD-MMM-YYYY", "15-bře-2008", QDate(2008, 3, 15)},
        {"DD-MMM-YYYY", "15-LIS-2008", QDate(2008, 11, 15)},
        {"YYYY.MM.DD", "2008.3.5", QDate(2008, 3, 5)},
        {"MMDDYYYY", "3.15.2008", QDate(2008, 3, 15)},
        {"DD.MM.YYYY", "15.3", QDate(thisYear(), 3, 15)},
        // A year field of blanks: read again by separators, which take the
        // current year for a day and month.
        {"DD.MM.YYYY", "15.03.    ", QDate(thisYear(), 3, 15)},
        {"DD.MM.YYYY", "", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToDateByMask(QString::fromUtf8(c.mask), QString::fromUtf8(c.text)), c.date)
            << c.mask << " / " << c.text;
}

TEST(StrToDateByMask, RefusesTextsThatAreNoDate)
{
    // std::pair turns the literals into const char*, so texts of different lengths share the one
    // element type that the braced list needs.
    for (const auto& [mask, text] : {std::pair{"DD.MM.YYYY", "32.01.2008"}, std::pair{"DDMMYY", "150308x"},
                                     std::pair{"DD-MMM-YYYY", "15-XYZ-2008"}}) {
        try {
            StrToDateByMask(QString::fromUtf8(mask), QString::fromUtf8(text));
            // ADD_FAILURE records the miss and goes on, so the remaining pairs are still tried.
            ADD_FAILURE() << mask << " / " << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Chybný formát datumu"));
        }
    }
    // The Def variant returns the given date where StrToDateByMask would throw.
    EXPECT_EQ(StrToDateByMaskDef(QStringLiteral("DD.MM.YYYY"), QStringLiteral("32.01.2008"), QDate(2000, 1, 2)),
              QDate(2000, 1, 2));
    // A partly blank field still reads as its number. The fifth argument comes back when the field
    // holds only blanks, the sixth when the mask lacks the letter, as with X and 7 below.
    EXPECT_EQ(ExtractMaskedNumber(QStringLiteral("DD.MM.YYYY"), QStringLiteral("1 .03.2008"), u'D', 1, -1, 0), 1);
    EXPECT_EQ(ExtractMaskedNumber(QStringLiteral("DD.MM.YYYY"), QStringLiteral("  .03.2008"), u'D', 1, -1, 0), -1);
    EXPECT_EQ(ExtractMaskedNumber(QStringLiteral("DD.MM.YYYY"), QStringLiteral("15.03.2008"), u'X', 1, -1, 7), 7);
    EXPECT_EQ(DateMaskOrder(QStringLiteral("YYYYMMDD")), TDateOrder::YMD);
    EXPECT_EQ(DateMaskOrder(QStringLiteral("mm/dd/yy")), TDateOrder::MDY);
    // A mask without field letters counts as month, day, year.
    EXPECT_EQ(DateMaskOrder(QStringLiteral("--")), TDateOrder::MDY);
    // The Czech names of June and July, červen and červenec, begin alike, and this text must give
    // June. An unknown name gives 0.
    EXPECT_EQ(MonthFromName(QStringLiteral("ČERVEN"), 3), 6);
    EXPECT_EQ(MonthFromName(QStringLiteral("zář"), 3), 9);
    EXPECT_EQ(MonthFromName(QStringLiteral("xx"), 3), 0);
}

TEST(IncDate, ClipsTheDayToTheNewMonth)
{
    EXPECT_EQ(IncMonths(QDate(2008, 1, 31), 1), QDate(2008, 2, 29));
    EXPECT_EQ(IncMonths(QDate(2008, 1, 31), -2), QDate(2007, 11, 30));
    // Clipping uses the length of the target month: 13 months on is February 2009, which has 28
    // days.
    EXPECT_EQ(IncMonths(QDate(2008, 1, 31), 13), QDate(2009, 2, 28));
    EXPECT_EQ(IncMonths(QDate(2008, 3, 15), -15), QDate(2006, 12, 15));
    EXPECT_EQ(IncYears(QDate(2008, 2, 29), 1), QDate(2009, 2, 28));
    EXPECT_EQ(IncDays(QDate(2008, 2, 28), 2), QDate(2008, 3, 1));
    // Thirteen months on is 28 February 2009 after clipping, and one day more is 1 March.
    EXPECT_EQ(IncDate(QDate(2008, 1, 31), 1, 1, 1), QDate(2009, 3, 1));
    const QDateTime at(QDate(2008, 1, 31), QTime(10, 30));
    EXPECT_EQ(IncDate(at, 0, 1, 0), QDateTime(QDate(2008, 2, 29), QTime(10, 30)));
}

TEST(DateDiff, CountsCalendarYearsMonthsAndDays)
{
    int d = 0, m = 0, y = 0;
    DateDiff(QDate(2008, 1, 31), QDate(2008, 3, 1), d, m, y);
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ((std::tuple{d, m, y}), (std::tuple{1, 1, 0}));
    // Swapped dates give the same positive counts.
    DateDiff(QDate(2008, 3, 1), QDate(2008, 1, 31), d, m, y);
    EXPECT_EQ((std::tuple{d, m, y}), (std::tuple{1, 1, 0}));
    DateDiff(QDate(2007, 5, 20), QDate(2008, 5, 10), d, m, y);
    // The days are 10 - 20 + 31, the length of May, which makes 21.
    EXPECT_EQ((std::tuple{d, m, y}), (std::tuple{21, 11, 0}));
    DateDiff(QDate(2005, 6, 15), QDate(2008, 2, 20), d, m, y);
    EXPECT_EQ((std::tuple{d, m, y}), (std::tuple{5, 8, 2}));
    EXPECT_EQ(MonthsBetween(QDate(2008, 1, 31), QDate(2008, 3, 1)), 1.0);
    // Leftover days count in quarter months: 2 days give 0.25, 7 give 0.5, 15 give 0.75 and 21 a
    // whole month, while the single day left over in the check above adds nothing. Quarters are
    // exact in binary, so comparing doubles for equality works.
    EXPECT_EQ(MonthsBetween(QDate(2008, 1, 1), QDate(2008, 1, 3)), 0.25);
    EXPECT_EQ(MonthsBetween(QDate(2008, 1, 1), QDate(2008, 1, 8)), 0.5);
    EXPECT_EQ(MonthsBetween(QDate(2008, 1, 1), QDate(2008, 1, 16)), 0.75);
    EXPECT_EQ(MonthsBetween(QDate(2008, 1, 1), QDate(2008, 1, 22)), 1.0);
    EXPECT_EQ(MonthsBetween(QDate(2007, 1, 1), QDate(2008, 2, 1)), 13.0);
}

TEST(EasterMonday, FollowsGaussWithItsExceptions)
{
    EXPECT_EQ(EasterMonday(2008), QDate(2008, 3, 24));
    EXPECT_EQ(EasterMonday(2011), QDate(2011, 4, 25));
    // The remark on this line counts Mondays, the one on the next line Sundays. In both years the
    // formula first gives Sunday 25 April, which moves back a week to 18 April, so the Monday is
    // 19 April.
    EXPECT_EQ(EasterMonday(2049), QDate(2049, 4, 19));  // 26 April becomes 19 April
    EXPECT_EQ(EasterMonday(1954), QDate(1954, 4, 19));  // 25 April becomes 18 April
    EXPECT_EQ(EasterMonday(2026), QDate(2026, 4, 6));
    // From 2100 on, Gauss's second constant is 6 instead of 5; with 5 the Monday would come out as
    // 28 March.
    EXPECT_EQ(EasterMonday(2100), QDate(2100, 3, 29));
}

TEST(QuartersAndPeriods, CoverTheirWholeSpan)
{
    EXPECT_EQ(QuarterOfDate(QDate(2008, 3, 31)), 1);
    EXPECT_EQ(QuarterOfDate(QDate(2008, 10, 1)), 4);
    EXPECT_EQ(QuarterFirstDay(2008, 3), QDate(2008, 7, 1));
    EXPECT_EQ(QuarterLastDay(2008, 2), QDate(2008, 6, 30));
    EXPECT_TRUE(IsCalendarQuarter(QDate(2008, 4, 1), QDate(2008, 6, 30)));
    EXPECT_FALSE(IsCalendarQuarter(QDate(2008, 4, 1), QDate(2008, 6, 29)));
    EXPECT_TRUE(IsWholeYear(QDate(2008, 1, 1), QDate(2008, 12, 31)));
    // Starting on 1 January and ending on 31 December is not enough; both must lie in the same
    // year.
    EXPECT_FALSE(IsWholeYear(QDate(2008, 1, 1), QDate(2009, 12, 31)));
    EXPECT_TRUE(IsWholeMonth(2, QDate(2008, 2, 1), QDate(2008, 2, 29)));
    EXPECT_FALSE(IsWholeMonth(2, QDate(2008, 2, 1), QDate(2008, 2, 28)));
    EXPECT_TRUE(IsWholeQuarter(4, QDate(2008, 10, 1), QDate(2008, 12, 31)));
    // Century years are leap years only when divisible by 400, so 2100 is not and 2000 is.
    EXPECT_EQ(DaysInYearMonth(2100, 2), 28);
    EXPECT_EQ(DaysInYearMonth(2000, 2), 29);
    EXPECT_EQ(LastDayOfMonth(QDate(2008, 2, 10)), QDate(2008, 2, 29));
    EXPECT_EQ(FirstDayOfThisYear(), QDate(thisYear(), 1, 1));

    // A null bound leaves that side of the period open, and set bounds belong to the period.
    EXPECT_TRUE(DateInPeriod(QDate(1990, 5, 5), QDate(), QDate()));
    EXPECT_TRUE(DateInPeriod(QDate(2008, 1, 1), QDate(2008, 1, 1), QDate()));
    EXPECT_TRUE(DateInPeriod(QDate(2099, 1, 1), QDate(2008, 1, 1), QDate()));
    EXPECT_FALSE(DateInPeriod(QDate(2007, 12, 31), QDate(2008, 1, 1), QDate()));
    EXPECT_TRUE(DateInPeriod(QDate(2008, 1, 31), QDate(2008, 1, 1), QDate(2008, 1, 31)));
    EXPECT_FALSE(DateInPeriod(QDate(2008, 2, 1), QDate(2008, 1, 1), QDate(2008, 1, 31)));
    EXPECT_TRUE(DateInRange(QDate(2008, 1, 31), QDate(2008, 1, 1), QDate(2008, 1, 31)));
    // Here a null end does not mean open, which is the difference from DateInPeriod.
    EXPECT_FALSE(DateInRange(QDate(2008, 1, 31), QDate(2008, 1, 1), QDate()));
}

TEST(ExcludeDTInterval, KeepsTheLargerRemainingPartDownToOneDay)
{
    // Both ends of an interval belong to it, so cutting up to 31 March leaves a start of 1 April.
    // Cutting 10 to 12 January leaves 9 days before and 19 after, so the later side wins; cutting
    // 25 to 27 leaves 24 and 4, so the earlier one does. Cutting 3 January out of 1 to 5 leaves
    // two days on each side, and the later pair is kept.
    const struct {
        QDate oldFrom, oldTo, from, to;
        bool remains;
        QDate newFrom, newTo;
    } cases[] = {
        {QDate(2008, 1, 1), QDate(2008, 12, 31), QDate(2008, 1, 1), QDate(2008, 3, 31), true, QDate(2008, 4, 1),
         QDate(2008, 12, 31)},
        // A single remaining day is kept.
        {QDate(2008, 1, 1), QDate(2008, 1, 31), QDate(2008, 1, 2), QDate(2008, 1, 31), true, QDate(2008, 1, 1),
         QDate(2008, 1, 1)},
        {QDate(2008, 1, 1), QDate(2008, 1, 31), QDate(2008, 1, 1), QDate(2008, 1, 30), true, QDate(2008, 1, 31),
         QDate(2008, 1, 31)},
        {QDate(2008, 1, 1), QDate(2008, 12, 31), QDate(2008, 10, 1), QDate(2008, 12, 31), true, QDate(2008, 1, 1),
         QDate(2008, 9, 30)},
        // A hole in the middle: the larger side, the later one on a tie.
        {QDate(2008, 1, 1), QDate(2008, 1, 31), QDate(2008, 1, 10), QDate(2008, 1, 12), true, QDate(2008, 1, 13),
         QDate(2008, 1, 31)},
        {QDate(2008, 1, 1), QDate(2008, 1, 31), QDate(2008, 1, 25), QDate(2008, 1, 27), true, QDate(2008, 1, 1),
         QDate(2008, 1, 24)},
        {QDate(2008, 1, 1), QDate(2008, 1, 5), QDate(2008, 1, 3), QDate(2008, 1, 3), true, QDate(2008, 1, 4),
         QDate(2008, 1, 5)},
        // Outside the old interval: the old interval stays whole.
        {QDate(2008, 1, 1), QDate(2008, 1, 31), QDate(2008, 3, 1), QDate(2008, 3, 31), true, QDate(2008, 1, 1),
         QDate(2008, 1, 31)},
        {QDate(2008, 6, 1), QDate(2008, 6, 30), QDate(2008, 1, 1), QDate(2008, 1, 31), true, QDate(2008, 6, 1),
         QDate(2008, 6, 30)},
        // An interval without end keeps its end open.
        {QDate(2008, 1, 1), QDate(), QDate(2008, 1, 1), QDate(2008, 3, 31), true, QDate(2008, 4, 1), QDate()},
    };
    for (const auto& c : cases) {
        // Fresh null dates for each case, so that no result of the previous one can pass for a new
        // one.
        QDate newFrom, newTo;
        EXPECT_EQ(ExcludeDTInterval(c.oldFrom, c.oldTo, c.from, c.to, newFrom, newTo), c.remains)
            << qPrintable(c.from.toString());
        EXPECT_EQ(newFrom, c.newFrom) << qPrintable(c.from.toString());
        EXPECT_EQ(newTo, c.newTo) << qPrintable(c.from.toString());
    }
}

TEST(ExcludeDTInterval, ReportsNothingLeftAsAnEmptyInterval)
{
    QDate newFrom, newTo;
    EXPECT_FALSE(ExcludeDTInterval(QDate(2008, 1, 1), QDate(2008, 1, 31), QDate(2008, 1, 1), QDate(2008, 1, 31),
                                   newFrom, newTo));
    // Nothing left is written as an interval that ends the day before it starts, besides the false
    // result.
    EXPECT_EQ(newFrom, QDate::currentDate());
    EXPECT_EQ(newTo, QDate::currentDate().addDays(-1));
    EXPECT_FALSE(ExcludeDTInterval(QDate(2008, 1, 10), QDate(2008, 1, 20), QDate(2008, 1, 1), QDate(2008, 2, 1),
                                   newFrom, newTo));
    try {
        // An interval that starts after it ends raises an assertion error; the message tells
        // whether the old interval, as here, or the one to cut out, as below, is reversed.
        ExcludeDTInterval(QDate(2008, 2, 1), QDate(2008, 1, 1), QDate(2008, 1, 1), QDate(2008, 1, 2), newFrom, newTo);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Neplatne hodnoty parametru AOldOdDo ExcludeDTInterval"));
    }
    try {
        ExcludeDTInterval(QDate(2008, 1, 1), QDate(2008, 2, 1), QDate(2008, 1, 5), QDate(2008, 1, 2), newFrom, newTo);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Neplatne hodnoty parametru ExcludeDTInterval"));
    }
}

TEST(MillisecondsToHms, WritesHoursMinutesSeconds)
{
    // 3723 seconds are 3600 + 120 + 3. Milliseconds are cut, not rounded, and hours run on past
    // 24.
    EXPECT_EQ(MillisecondsToHms(3723000), QStringLiteral("01:02:03"));
    EXPECT_EQ(MillisecondsToHms(999), QStringLiteral("00:00:00"));
    EXPECT_EQ(MillisecondsToHms(360000000), QStringLiteral("100:00:00"));
}

TEST(XmlDateTime, ReadsEveryOffsetAsTheSameInstant)
{
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    // The offset is subtracted to reach UTC: 10:20:30-05:30 is 15:50:30, and 00:20:30+01:00 falls
    // on the day before. Digits beyond milliseconds are dropped, so .123456 reads as 123.
    const struct {
        const char* text;
        QDateTime instant;
    } cases[] = {
        {"2008-03-15T10:20:30Z", utc(2008, 3, 15, 10, 20, 30)},
        {"2008-03-15T10:20:30+00:00", utc(2008, 3, 15, 10, 20, 30)},
        {"2008-03-15T10:20:30+01:00", utc(2008, 3, 15, 9, 20, 30)},
        {"2008-07-15T10:20:30+02:00", utc(2008, 7, 15, 8, 20, 30)},
        {"2008-03-15T10:20:30-05:30", utc(2008, 3, 15, 15, 50, 30)},
        {"2008-03-15T00:20:30+01:00", utc(2008, 3, 14, 23, 20, 30)},
        {"2008-03-15T10:20:30.25Z", utc(2008, 3, 15, 10, 20, 30, 250)},
        {"2008-03-15T10:20:30.123456+01:00", utc(2008, 3, 15, 9, 20, 30, 123)},
        {"2008-03-15T24:00:00Z", utc(2008, 3, 16, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        const QDateTime read = XmlTextToDateTime(QString::fromUtf8(c.text));
        EXPECT_EQ(read.timeSpec(), Qt::LocalTime) << c.text;
        // The result is in local time, so comparing epoch milliseconds keeps the check independent
        // of the time zone of the machine.
        EXPECT_EQ(read.toMSecsSinceEpoch(), c.instant.toMSecsSinceEpoch()) << c.text;
    }
    // Without an offset the text is the program's local time as written.
    EXPECT_EQ(XmlTextToDateTime(QStringLiteral("2008-03-15T10:20:30")),
              QDateTime(QDate(2008, 3, 15), QTime(10, 20, 30), Qt::LocalTime));
    EXPECT_EQ(XmlTextToDateTime(QStringLiteral("2008-03-15")),
              QDateTime(QDate(2008, 3, 15), QTime(0, 0), Qt::LocalTime));
    // Besides impossible dates and times, an offset of 15 hours, a blank in place of the T and
    // missing seconds are refused.
    for (const char* bad : {"", "2008-02-30T10:00:00Z", "2008-03-15T25:00:00Z", "2008-03-15T10:20:30+15:00",
                            "2008-03-15 10:20:30", "15.03.2008", "2008-03-15T10:20Z"}) {
        try {
            XmlTextToDateTime(QString::fromUtf8(bad));
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' není platné datum a čas").arg(QString::fromUtf8(bad)));
        }
    }
}

TEST(XmlDateTime, WritesTheOffsetSoThatTheTextRoundTrips)
{
    const QDateTime local(QDate(2008, 3, 15), QTime(10, 20, 30, 999), Qt::LocalTime);
    const QString text = DateTimeToXmlText(local);
    // Compares only the start, as the offset that follows depends on the local time zone.
    EXPECT_TRUE(text.startsWith(QStringLiteral("2008-03-15T10:20:30"))) << qPrintable(text);
    // Milliseconds are not written, so the text reads back 999 ms earlier.
    EXPECT_EQ(XmlTextToDateTime(text), local.addMSecs(-999));
    EXPECT_EQ(DateTimeToXmlText(QDateTime(QDate(2008, 3, 5), QTime(1, 2, 3), Qt::UTC)),
              QStringLiteral("2008-03-05T01:02:03+00:00"));
    // A given offset is only appended; the clock time is not converted to it. For a negative
    // offset, hours and minutes both carry the sign.
    EXPECT_EQ(DateTimeToXmlText(local, 0, 0), QStringLiteral("2008-03-15T10:20:30+00:00"));
    EXPECT_EQ(DateTimeToXmlText(local, 2, 0), QStringLiteral("2008-03-15T10:20:30+02:00"));
    EXPECT_EQ(DateTimeToXmlText(local, -5, -30), QStringLiteral("2008-03-15T10:20:30-05:30"));
}

}  // namespace

TEST(CzechDateText, WritesDayMonthAndYearWithoutLeadingZeros)
{
    const std::pair<QDate, const char*> cases[] = {
        {QDate(2008, 3, 5), "5.3.2008"}, {QDate(2007, 12, 31), "31.12.2007"}, {QDate(1999, 10, 9), "9.10.1999"},
        {QDate(1000, 1, 1), "1.1.1000"}, {QDate(9999, 12, 31), "31.12.9999"}, {QDate(), ""},
    };
    for (const auto& [date, text] : cases) {
        SCOPED_TRACE(text);
        // Converted to std::string so that the comparison with the const char* compares characters
        // and not pointers.
        EXPECT_EQ(CzechDateText(date).toStdString(), text);
    }
    // Every day of a leap year, and years outside four digits, as the
    // calendar's own formatting writes them.
    for (QDate d(2008, 1, 1); d.year() == 2008; d = d.addDays(1))
        ASSERT_EQ(CzechDateText(d), d.toString(QStringLiteral("d.M.yyyy")));
    // Years of three, one and five digits and a negative one, with Qt's own formatting as the
    // expected text.
    for (const QDate& d : {QDate(999, 5, 5), QDate(1, 1, 1), QDate(10000, 1, 2), QDate(-44, 3, 15)})
        EXPECT_EQ(CzechDateText(d), d.toString(QStringLiteral("d.M.yyyy")));
}
