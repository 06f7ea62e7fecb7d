/*
 * Extends the shared calendar to the end of one year, a row for each day, and moves deadlines from
 * days off to a later working day. GenerateCalendarDays checks the user's right and loads the
 * fixed days from the local database. It then opens the transaction on the shared database and,
 * inside it, finds the start date and the deadlines left over from the stored days. The pending
 * text is carried from day to day through the loop. The result is filled only after the commit, so
 * it stays empty on a refusal or an exception.
 */
#include "data/QGKalendar.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FDateUtils.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace pelorn::data {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kKalendar = u"GKALEND.DB"_s;
const QString kSvatky = u"GSVATKY.DB"_s;

struct TFixedDay {
    QString Jmeno;
    bool Svatek = false;
    QString Dan;
};

// The fixed days by month * 100 + day.
QHash<int, TFixedDay> ReadFixedDays(db::Database& local)
{
    QHash<int, TFixedDay> days;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Mesic"_s, u"Den"_s, u"Jmeno"_s, u"Svatek"_s, u"Dan"_s});
    q.raw(u" from "_s).ident(local.requireTable(kSvatky));
    db::Statement st = local.prepare(q);
    // 24 December gets the key 1224. If a day occurs twice, the row read later replaces the
    // earlier one.
    while (st.next())
        days.insert(st.integer(0) * 100 + st.integer(1), {st.text(2).trimmed(), st.boolean(3), st.text(4).trimmed()});
    return days;
}

// The pointer leads into the hash and holds only while the hash is neither changed nor destroyed.
// Null means that the day has no row.
const TFixedDay* FixedDayOf(const QHash<int, TFixedDay>& days, const QDate& d)
{
    const auto it = days.constFind(d.month() * 100 + d.day());
    return it == days.constEnd() ? nullptr : &it.value();
}

// Qt counts the days of the week from Monday = 1, so Saturday (6) and Sunday (7) pass.
bool IsWeekend(const QDate& d) { return d.dayOfWeek() >= Qt::Saturday; }

QString JoinDeadlines(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + u';' + second;
}

// The deadlines still due from the days off that end the stored calendar
// before `from`, in date order: the stored rows tell which days were off.
QString PendingBefore(db::Database& shared, const QHash<int, TFixedDay>& days, const QDate& from)
{
    QStringList texts;
    QDate d = from.addDays(-1);
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Svatek"_s).raw(u" from "_s).ident(shared.requireTable(kKalendar));
    q.raw(u" where "_s).ident(u"Datum"_s).raw(u" = ?"_s);
    db::Statement st = shared.prepare(q.sql());
    // A run of days off is short; a week bounds it against a calendar of
    // holidays only.
    for (int i = 0; i < 7; ++i, d = d.addDays(-1)) {
        st.reset();
        st.bind(1, d);
        // A day missing from the calendar ends the walk, so an empty calendar yields no pending
        // deadlines.
        if (!st.next())
            break;
        // The weekend needs its own test, because the stored flag marks holidays only: an ordinary
        // Saturday is stored as false.
        const bool off = st.boolean(0) || IsWeekend(d);
        if (!off)
            break;
        // The walk goes backwards, so prepending restores date order: with deadline B on Sunday
        // and A on the Saturday before it, B is found first and the result is "A;B".
        if (const TFixedDay* fixed = FixedDayOf(days, d); fixed && !fixed->Dan.isEmpty())
            texts.prepend(fixed->Dan);
    }
    return texts.join(u';');
}

}  // namespace

QDate NextCalendarDateToGenerate(db::Database& shared, const QDate& today)
{
    SqlBuilder q;
    q.raw(u"select max("_s).ident(u"Datum"_s).raw(u") from "_s).ident(shared.requireTable(kKalendar));
    db::Statement st = shared.prepare(q);
    // max() over an empty table still returns one row, holding null, so a row alone does not prove
    // that a day is stored.
    if (st.next() && !st.isNull(0)) {
        const QDate last = st.date(0);
        if (last.isValid())
            return last.addDays(1);
    }
    return QDate(today.year(), 1, 1);
}

dataset::TRefusal GenerateCalendarDays(db::Database& local, db::Database& shared, const QDate& today,
                                       TKalendarGeneration& result, const TKalendarStep& step)
{
    result = {};
    if (CurrentUser) {
        if (dataset::TRefusal refusal = CurrentUser->AppendRefusal(EntityKalendar))
            return refusal;
    }
    const QHash<int, TFixedDay> days = ReadFixedDays(local);

    auto tx = shared.begin();
    QDate d = NextCalendarDateToGenerate(shared, today);
    const int year = d.year();
    const QDate easter = EasterMonday(year);
    QString pending = PendingBefore(shared, days, d);
    const QDateTime stamp = QDateTime::currentDateTime();
    const int uid = CurrentUserId();

    // Only the SQL text of this builder is used. The values listed here are replaced by the
    // bindings 1 to 7 in the loop, which must keep the order of these columns.
    SqlBuilder insert =
        SqlBuilder::insert(shared.requireTable(kKalendar),
                           {u"Datum"_s, u"Jmeno"_s, u"Svatek"_s, u"Dan"_s, u"Upozornit"_s, u"Zmeneno"_s, u"UID"_s},
                           {QDate(), QString(), false, QString(), false, stamp, uid});
    db::Statement st = shared.prepare(insert.sql());
    TKalendarGeneration made;
    made.From = d;
    // The year is that of the first new day, not of today. After a last stored day of 30 June the
    // loop writes 184 rows, 1 July to 31 December.
    for (; d.year() == year; d = d.addDays(1)) {
        if (step)
            step(d);
        QVariant jmeno;
        QVariant svatek;
        QVariant dan;
        if (const TFixedDay* fixed = FixedDayOf(days, d)) {
            jmeno = fixed->Jmeno.isEmpty() ? QVariant() : QVariant(fixed->Jmeno);
            const bool holiday = fixed->Svatek || d == easter;
            svatek = holiday;
            // With X due on Saturday, Y on Sunday and Z on a working Monday, the two days off
            // store no deadline and Monday stores "X;Y;Z". Clearing pending then keeps Tuesday
            // from repeating them.
            if (!holiday && !IsWeekend(d)) {
                const QString text = JoinDeadlines(pending, fixed->Dan);
                dan = text.isEmpty() ? QVariant() : QVariant(text);
                pending.clear();
            } else {
                // What is still pending after 31 December is not written anywhere. The next
                // generation recovers it through PendingBefore, from the stored days and the fixed
                // days.
                pending = JoinDeadlines(pending, fixed->Dan);
            }
        }
        st.reset();
        st.bind(1, d);
        st.bind(2, jmeno);
        st.bind(3, svatek);
        st.bind(4, dan);
        st.bind(5, false);
        st.bind(6, stamp);
        st.bind(7, uid);
        st.exec();
        made.To = d;
        ++made.Rows;
    }
    tx.commit();
    result = made;
    return {};
}

}  // namespace pelorn::data
