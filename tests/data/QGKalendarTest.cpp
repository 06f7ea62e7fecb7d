/*
 * Checks how calendar days are generated into GKALEND from the fixed days in GSVATKY, including
 * holidays, deadline texts, and what happens on failure or refusal. The fixture opens the local
 * database beside the shared program one and gives the current user the right that generation asks
 * for. A test first writes its deadlines and any already stored day, then calls Generate, and
 * finally reads the result back through Day and DaysOfYear. The last stored date decides where the
 * next run starts, so the order of these calls matters.
 */
#include "data/QGKalendar.h"

#include "data/DataTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelorn;
using namespace pelorn::data;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The calendar of the shared program data over the fixed days the program
// carries (GSVATKY of the local part); a test adds deadline texts to them.
class CalendarGeneration : public test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this body by itself, so it has
        // to be checked before the inherited directory and database are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_local = test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_local, nullptr);
        CurrentUser->SetID(3);
        CurrentUser->SetRight(FirmaAll, 6050, true, RightFull);
    }
    void TearDown() override
    {
        // The local database file lies under m_dir, so the connection is closed before the base
        // class tears down.
        m_local.reset();
        ProgramDataTest::TearDown();
    }
    void SetDeadline(int month, int day, const QString& text)
    {
        // This updates an existing fixed day, found by month and day without a year. If no row
        // matched, nothing would change and no error would show here.
        m_local->exec(SqlBuilder::update(m_local->requireTable(u"GSVATKY.DB"_s), {u"Dan"_s}, {text},
                                         SqlBuilder::equals({u"Mesic"_s, u"Den"_s}, {month, day})));
    }
    void StoreDay(const QDate& d, bool holiday = false)
    {
        programDb().exec(
            SqlBuilder::insert(programDb().requireTable(u"GKALEND.DB"_s), {u"Datum"_s, u"Svatek"_s}, {d, holiday}));
    }
    // A refusal is recorded as a test failure but does not stop the test, and the result is still
    // returned. The test that expects a refusal therefore calls GenerateCalendarDays directly.
    TKalendarGeneration Generate(const QDate& today = QDate(2008, 5, 1), const TKalendarStep& step = {})
    {
        TKalendarGeneration made;
        const dataset::TRefusal refusal = GenerateCalendarDays(*m_local, programDb(), today, made, step);
        EXPECT_FALSE(refusal) << refusal.Message().toStdString();
        return made;
    }
    struct TDay {
        // Tells a missing day from a stored one with empty fields, as both would otherwise look
        // the same.
        bool Exists = false;
        QString Jmeno;
        bool Svatek = false;
        QString Dan;
    };
    TDay Day(const QDate& d)
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Jmeno"_s, u"Svatek"_s, u"Dan"_s}).raw(u" from "_s);
        q.ident(programDb().requireTable(u"GKALEND.DB"_s)).where(SqlBuilder::equals({u"Datum"_s}, {d}));
        db::Statement st = programDb().prepare(q);
        TDay day;
        if (st.next())
            day = {true, st.text(0), st.boolean(1), st.text(2)};
        return day;
    }
    std::int64_t DaysOfYear(int year)
    {
        // Both ends are included, so a full leap year counts 366.
        SqlBuilder c;
        c.ident(u"Datum"_s).raw(u" >= "_s).value(QDate(year, 1, 1));
        c.raw(u" and "_s).ident(u"Datum"_s).raw(u" <= "_s).value(QDate(year, 12, 31));
        return programDb().rowCount(programDb().requireTable(u"GKALEND.DB"_s), c);
    }

    std::unique_ptr<db::Database> m_local;
};

PELORN_DATA_BOTH_ENGINES(CalendarGeneration);

TEST_P(CalendarGeneration, AnEmptyCalendarGetsTodaysYearAndEachLaterRunTheRestOfAYear)
{
    // With no day stored, generation begins on 1 January of the year of the given date, not on the
    // date itself.
    EXPECT_EQ(NextCalendarDateToGenerate(programDb(), QDate(2008, 5, 1)), QDate(2008, 1, 1));
    const TKalendarGeneration first = Generate();
    EXPECT_EQ(first.From, QDate(2008, 1, 1));
    EXPECT_EQ(first.To, QDate(2008, 12, 31));
    EXPECT_EQ(first.Rows, 366);
    EXPECT_EQ(DaysOfYear(2008), 366);
    EXPECT_TRUE(Day(QDate(2008, 1, 1)).Svatek);
    EXPECT_EQ(Day(QDate(2008, 1, 2)).Jmeno, u"Karina"_s);
    EXPECT_FALSE(Day(QDate(2008, 1, 2)).Svatek);
    EXPECT_TRUE(Day(QDate(2008, 12, 24)).Svatek);

    // A calendar that ends on 31 December gets the whole next year.
    EXPECT_EQ(NextCalendarDateToGenerate(programDb(), QDate(2008, 5, 1)), QDate(2009, 1, 1));
    const TKalendarGeneration second = Generate();
    EXPECT_EQ(second.From, QDate(2009, 1, 1));
    EXPECT_EQ(second.Rows, 365);

    // One that ends in mid-year is completed to the end of that year only.
    StoreDay(QDate(2010, 6, 15));
    const TKalendarGeneration third = Generate();
    EXPECT_EQ(third.From, QDate(2010, 6, 16));
    EXPECT_EQ(third.To, QDate(2010, 12, 31));
    EXPECT_EQ(third.Rows, 199);
    EXPECT_EQ(DaysOfYear(2010), 200);
}

TEST_P(CalendarGeneration, DeadlinesOfDaysOffMoveToTheNextWorkingDayInFrontOfItsOwn)
{
    // Saturday 12 January 2008 to Monday 14 January.
    SetDeadline(1, 12, u"DPH"_s);
    SetDeadline(1, 14, u"Zálohy"_s);
    // Saturday 22, Sunday 23 and Easter Monday 24 March 2008 to Tuesday 25.
    SetDeadline(3, 22, u"A"_s);
    SetDeadline(3, 23, u"B"_s);
    SetDeadline(3, 24, u"C"_s);
    SetDeadline(3, 25, u"D"_s);
    Generate();

    const struct {
        QDate date;
        bool holiday;
        QString dan;
    } cases[] = {
        {QDate(2008, 1, 12), false, QString()},
        {QDate(2008, 1, 14), false, u"DPH;Zálohy"_s},
        {QDate(2008, 3, 22), false, QString()},
        {QDate(2008, 3, 23), false, QString()},
        // Easter Monday by rule, though its fixed day does not mark it.
        {QDate(2008, 3, 24), true, QString()},
        {QDate(2008, 3, 25), false, u"A;B;C;D"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        const TDay day = Day(c.date);
        // Stops here when the day is missing, because its default values would satisfy the checks
        // for an ordinary day without a deadline.
        ASSERT_TRUE(day.Exists);
        EXPECT_EQ(day.Svatek, c.holiday);
        EXPECT_EQ(day.Dan, c.dan);
    }
}

TEST_P(CalendarGeneration, ADeadlineStillDueAtTheYearsEndOpensTheNextYear)
{
    // 31 December 2011 is a Saturday, 1 January 2012 a Sunday and a holiday.
    StoreDay(QDate(2010, 12, 31));
    SetDeadline(12, 31, u"Silniční daň"_s);
    SetDeadline(1, 2, u"Vyúčtování"_s);
    Generate();
    EXPECT_EQ(Day(QDate(2011, 12, 31)).Dan, QString());
    Generate();
    EXPECT_EQ(Day(QDate(2012, 1, 1)).Dan, QString());
    // The deadline crosses from one run into the next: 31 December 2011 is stored without it, and
    // the run for 2012 still puts it in front of the text of Monday 2 January.
    EXPECT_EQ(Day(QDate(2012, 1, 2)).Dan, u"Silniční daň;Vyúčtování"_s);
}

TEST_P(CalendarGeneration, AFailedOrRefusedGenerationStoresNoDayOfTheYear)
{
    // The step callback throws on 1 July, halfway through the year. The exception reaches the
    // caller, and the count of 0 shows that the days before it were not kept either.
    EXPECT_THROW(Generate(QDate(2008, 5, 1),
                          [](const QDate& d) {
                              if (d == QDate(2008, 7, 1))
                                  throw std::runtime_error("disk full");
                          }),
                 std::runtime_error);
    EXPECT_EQ(DaysOfYear(2008), 0);

    // Only the boolean of right 6050 changes. Generation then reports the refusal through its
    // return value instead of throwing, and leaves the row count at 0.
    CurrentUser->SetRight(FirmaAll, 6050, false, RightFull);
    TKalendarGeneration made;
    const dataset::TRefusal refusal = GenerateCalendarDays(*m_local, programDb(), QDate(2008, 5, 1), made);
    EXPECT_TRUE(refusal);
    EXPECT_EQ(made.Rows, 0);
    EXPECT_EQ(DaysOfYear(2008), 0);

    CurrentUser->SetRight(FirmaAll, 6050, true, RightFull);
    // A full 366 confirms that the failed run left nothing behind. Had days up to 30 June
    // remained, this run would have started on 1 July and made only 184.
    EXPECT_EQ(Generate().Rows, 366);
}

}  // namespace
