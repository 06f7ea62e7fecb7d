/*
 * Expands a recurrence text into the occurrences that fall in a range, with libical walking the
 * rule. The text is first split into one rule and two lists of exceptions; libical sees the rule
 * alone, and the exceptions are filtered out of what it yields. Because of that, a removed
 * occurrence still uses up a COUNT and an index. Errors come back through libical's global error
 * number, which is cleared before each rule is parsed.
 */
#include "platform/ical/Recurrence.h"

#include <QStringList>

#include <libical/ical.h>

#include <algorithm>
#include <memory>

namespace pelorn::ical {

namespace {

// The number of occurrences walked before the range is given up: a rule
// without an end and a range far away cannot hold the program.
constexpr int kWalkLimit = 200000;

// A null zone with is_date 0 makes this a floating time in libical. Milliseconds are dropped, so
// occurrences fall on whole seconds.
icaltimetype ToIcal(const QDateTime& dt)
{
    icaltimetype t = icaltime_null_time();
    const QDate d = dt.date();
    const QTime tm = dt.time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.hour = tm.hour();
    t.minute = tm.minute();
    t.second = tm.second();
    t.is_date = 0;
    t.zone = nullptr;
    return t;
}

QDateTime FromIcal(const icaltimetype& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second));
}

struct TRuleText {
    QString Rule;
    std::vector<QDateTime> ExTimes;
    std::vector<QDate> ExDays;
};

// Splits the text into its rule and its removed occurrences; false when a
// line cannot be read.
bool ReadText(const QString& text, TRuleText& out)
{
    // Turning CR into LF lets CRLF, CR and LF all end a line; the empty parts this creates are
    // skipped.
    const QStringList lines = QString(text).replace(u'\r', u'\n').split(u'\n', Qt::SkipEmptyParts);
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(u':');
        // Parameters are cut off the name, so "EXDATE;VALUE=DATE" is matched as "EXDATE". A line
        // without a colon is taken as a bare rule, and libical judges its content later.
        const QString name = colon < 0 ? QString() : line.left(colon).section(u';', 0, 0).toUpper();
        if (colon < 0 || name == u"FREQ" || line.startsWith(u"FREQ=", Qt::CaseInsensitive)) {
            if (!out.Rule.isEmpty())
                return false;
            out.Rule = line;
        } else if (name == u"RRULE") {
            if (!out.Rule.isEmpty())
                return false;
            out.Rule = line.mid(colon + 1);
        } else if (name == u"EXDATE") {
            for (const QString& value : line.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
                const QByteArray utf8 = value.trimmed().toUtf8();
                const icaltimetype t = icaltime_from_string(utf8.constData());
                if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
                    return false;
                // The form of the value decides, not the VALUE parameter: 20240105 removes the
                // whole day, 20240105T080000 that exact time.
                if (t.is_date)
                    out.ExDays.push_back(QDate(t.year, t.month, t.day));
                else
                    out.ExTimes.push_back(FromIcal(t));
            }
        } else if (name == u"DTSTART") {
            // The event's own start is the start; the line is read over.
        } else {
            return false;
        }
    }
    return !out.Rule.isEmpty();
}

// libical's errors are answers here, never an abort of the program.
void QuietErrors()
{
    static const bool once = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)once;
}

struct TIteratorFree {
    void operator()(icalrecur_iterator* it) const { icalrecur_iterator_free(it); }
};

}  // namespace

bool Occurrences(const QString& recurrence, const QDateTime& start, const QDateTime& from, const QDateTime& to,
                 std::vector<TOccurrence>& out, int limit)
{
    out.clear();
    QuietErrors();
    TRuleText text;
    if (!start.isValid() || !ReadText(recurrence, text))
        return false;
    // The error number keeps its value until cleared, so an earlier failure would make a good rule
    // look bad.
    icalerror_clear_errno();
    const QByteArray rule = text.Rule.toUtf8();
    const icalrecurrencetype recur = icalrecurrencetype_from_string(rule.constData());
    if (recur.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) {
        icalerror_clear_errno();
        return false;
    }
    std::unique_ptr<icalrecur_iterator, TIteratorFree> it(icalrecur_iterator_new(recur, ToIcal(start)));
    if (!it) {
        icalerror_clear_errno();
        return false;
    }
    int index = 0;
    // The index advances on skipped occurrences too, since it is raised in the loop header. The
    // limit counts accepted occurrences, kWalkLimit all those walked; reaching either still
    // answers true with what was found.
    for (int walked = 0; walked < kWalkLimit && static_cast<int>(out.size()) < limit; ++walked, ++index) {
        const icaltimetype next = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(next))
            break;
        const QDateTime at = FromIcal(next);
        // Occurrences come in time order, so the first one past the end finishes the walk. An
        // invalid bound leaves its side of the range open.
        if (to.isValid() && at > to)
            break;
        if (from.isValid() && at < from)
            continue;
        if (std::find(text.ExTimes.begin(), text.ExTimes.end(), at) != text.ExTimes.end())
            continue;
        if (std::find(text.ExDays.begin(), text.ExDays.end(), at.date()) != text.ExDays.end())
            continue;
        // For a daily rule with its second day removed, the indexes stored are 0, 2, 3 and so on.
        out.push_back({at, index});
    }
    return true;
}

std::vector<QDateTime> OccurrenceStarts(const QString& recurrence, const QDateTime& start, const QDateTime& from,
                                        const QDateTime& to, int limit)
{
    std::vector<TOccurrence> list;
    // The result can be ignored because the list is cleared first and stays empty on failure; the
    // caller cannot tell an invalid text from an empty range.
    Occurrences(recurrence, start, from, to, list, limit);
    std::vector<QDateTime> starts;
    starts.reserve(list.size());
    for (const TOccurrence& o : list)
        starts.push_back(o.Start);
    return starts;
}

bool IsValidRecurrence(const QString& recurrence)
{
    QuietErrors();
    TRuleText text;
    if (!ReadText(recurrence, text))
        return false;
    icalerror_clear_errno();
    const QByteArray rule = text.Rule.toUtf8();
    const icalrecurrencetype recur = icalrecurrencetype_from_string(rule.constData());
    // The answer is taken before the error number is cleared below. No iterator is built here, so
    // Occurrences can still answer false if libical refuses to create one.
    const bool ok = recur.freq != ICAL_NO_RECURRENCE && icalerrno == ICAL_NO_ERROR;
    icalerror_clear_errno();
    return ok;
}

}  // namespace pelorn::ical
