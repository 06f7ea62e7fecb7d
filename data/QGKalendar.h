#pragma once

#include "platform/dataset/Refusal.h"

#include <QDate>

#include <functional>

namespace pelorn::db {
class Database;
}

namespace pelorn::data {

// The calendar shared by every company (GKALEND): one row a day with its
// name day, holiday flag and tax deadlines, generated a year at a time from
// the fixed days (GSVATKY) with Easter Monday by rule.

// The first day the next generation makes: the day after the last stored
// day, or 1 January of today's year when the calendar holds no day.
QDate NextCalendarDateToGenerate(db::Database& shared, const QDate& today);

// What a generation made: the first and the last day and the rows written.
struct TKalendarGeneration {
    QDate From;
    QDate To;
    int Rows = 0;
};

// Called before each day is written. It may raise: the generation then
// stores nothing and the exception goes on to the caller.
using TKalendarStep = std::function<void(const QDate&)>;

// Appends the days from NextCalendarDateToGenerate to the end of that year
// in one unit of work on the shared database. A day takes the name day and
// the holiday flag of its fixed day (Easter Monday is always a holiday). A
// deadline of a day off moves to the next working day, in front of that
// day's own deadlines, several joined by ";". Deadlines of the days off at
// the end of the calendar so far (the last days of the previous year) open
// the first working day of the new part. Needs the right to add calendar
// days; the refusal is answered, nothing stored.
dataset::TRefusal GenerateCalendarDays(db::Database& local, db::Database& shared, const QDate& today,
                                       TKalendarGeneration& result, const TKalendarStep& step = {});

}  // namespace pelorn::data
