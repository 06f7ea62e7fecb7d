/*
 * Turns recurrence text into an editable pattern and back, and expands stored scheduler rows into
 * the occurrences that fall within a span of time. RecurrenceRuleText and ReadRecurrencePattern
 * are a pair: what the first writes, the second must be able to read. ExpandEvents gives the
 * occurrences numbers, ChangedOccurrenceRow copies such a number into a new row, and the next
 * expansion uses that number to hide the pattern's own occurrence. The rest maps label colours and
 * the sound value, and creates all-day events through the storage passed in. Apart from constant
 * tables nothing is kept between calls.
 */
#include "data/QGSchedulerEvents.h"

#include "platform/ical/Recurrence.h"

#include <QStringList>

#include <algorithm>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace pelorn::data {

namespace {

struct TLabel {
    int Color;
    const char16_t* Name;
};

// The position in this table is the label's index, while an event stores only the colour. Changing
// a colour here therefore makes events stored with the old one read as index 0.
constexpr TLabel kLabels[] = {
    {0x000000, u"Žádný"},      {0xE7A1A2, u"Důležité"},    {0x6FA0E0, u"Pracovní"},  {0x95D68F, u"Osobní"},
    {0xDAD9DC, u"Dovolená"},   {0xF9BA89, u"Nutná účast"}, {0x96D9D9, u"Cesta"},     {0xC3B1E8, u"Příprava"},
    {0xE8D484, u"Narozeniny"}, {0xA9D2C8, u"Výročí"},      {0xEAA0D0, u"Telefonát"},
};

// Monday first, so a weekday number d from 1 to 7 is found at d - 1. Both the writing and the
// reading of BYDAY depend on this order.
const QString kWeekdayCodes[] = {u"MO"_s, u"TU"_s, u"WE"_s, u"TH"_s, u"FR"_s, u"SA"_s, u"SU"_s};

int WeekdayOfCode(const QString& code)
{
    for (int i = 0; i < 7; ++i)
        if (kWeekdayCodes[i] == code)
            return i + 1;
    return 0;
}

// Carriage returns become line feeds and empty pieces are dropped, so text with CRLF, CR or LF
// line ends splits into the same lines.
QStringList Lines(const QByteArray& info)
{
    return QString::fromUtf8(info).replace(u'\r', u'\n').split(u'\n', Qt::SkipEmptyParts);
}

// A rule may stand with its "RRULE:" name or bare, beginning at "FREQ=".
bool IsRuleLine(const QString& line)
{
    return line.startsWith(u"RRULE:"_s, Qt::CaseInsensitive) || line.startsWith(u"FREQ="_s, Qt::CaseInsensitive);
}

// Takes the first rule line and keeps what follows its last colon: "RRULE:FREQ=DAILY" gives
// "FREQ=DAILY", and a bare "FREQ=DAILY" has no colon and comes back whole.
QString RuleOf(const QString& recurrence)
{
    for (const QString& line : Lines(recurrence.toUtf8()))
        if (IsRuleLine(line.trimmed()))
            return line.trimmed().section(u':', -1);
    return {};
}

// Decided by the parent and the recurrence text; the row's Type is not consulted.
bool IsPattern(const TSchedulerEvent& e) { return e.ParentID == 0 && !e.RecurrenceInfo.trimmed().isEmpty(); }

// A finish before the start counts as no length. An event from 9:00 to 10:00 is outside a range
// that begins at 10:00, but one of no length at 10:00 is inside it.
bool Overlaps(const QDateTime& start, const QDateTime& finish, const QDateTime& from, const QDateTime& to)
{
    const QDateTime end = finish > start ? finish : start;
    return start < to && (end > from || (end == start && start >= from));
}

}  // namespace

int EventLabelCount() { return static_cast<int>(std::size(kLabels)); }

int EventLabelColor(int index) { return index > 0 && index < EventLabelCount() ? kLabels[index].Color : 0; }

QString EventLabelName(int index)
{
    return index >= 0 && index < EventLabelCount() ? QString::fromUtf16(kLabels[index].Name) : QString();
}

// The search begins at 1 because index 0 is also the answer for an unknown colour.
int EventLabelIndex(int color)
{
    for (int i = 1; i < EventLabelCount(); ++i)
        if (kLabels[i].Color == color)
            return i;
    return 0;
}

QString EventSoundFile(const TSchedulerEvent& event)
{
    // The value's place in Custom is the place of its name in the default field names. The list
    // may be shorter than that, so the size is checked before the read.
    const int index = TSchedulerFieldNames().CustomFields.indexOf(u"FileNameSound"_s);
    if (index < 0 || index >= event.Custom.size() || event.Custom.at(index).isNull())
        return {};
    return event.Custom.at(index).toString();
}

void SetEventSoundFile(TSchedulerEvent& event, const QString& fileName)
{
    const TSchedulerFieldNames names;
    const int index = names.CustomFields.indexOf(u"FileNameSound"_s);
    // Custom is first filled up with nulls, so that the assignment below has an element to write
    // to. An empty file name is stored as null.
    while (event.Custom.size() < names.CustomFields.size())
        event.Custom.append(QVariant());
    event.Custom[index] = fileName.isEmpty() ? QVariant() : QVariant(fileName);
}

// --- the rule text ---------------------------------------------------------------

QString RecurrenceRuleText(const TRecurrencePattern& p)
{
    QStringList parts;
    // In the order of TRecurrenceKind, whose value is the index.
    static const QString kFreq[] = {u"DAILY"_s, u"WEEKLY"_s, u"MONTHLY"_s, u"YEARLY"_s};
    parts << u"FREQ="_s + kFreq[static_cast<int>(p.Kind)];
    if (p.Interval > 1)
        parts << u"INTERVAL=%1"_s.arg(p.Interval);
    switch (p.End) {
        case TRecurrenceEnd::Never:
            break;
        case TRecurrenceEnd::AfterCount:
            parts << u"COUNT=%1"_s.arg(std::max(1, p.Count));
            break;
        case TRecurrenceEnd::ByDate:
            // The time is the last second of the day, so that an occurrence at 18:00 on the Until
            // day still belongs to the series.
            parts << u"UNTIL="_s + p.Until.toString(u"yyyyMMdd"_s) + u"T235959"_s;
            break;
    }
    switch (p.Kind) {
        case TRecurrenceKind::Daily:
            break;
        case TRecurrenceKind::Weekly: {
            QStringList days;
            // Numbers outside 1 to 7 are dropped. If none remain, BYDAY is left out and, by RFC
            // 5545, the weekday of the start applies.
            for (int d : p.Weekdays)
                if (d >= 1 && d <= 7)
                    days << kWeekdayCodes[d - 1];
            if (!days.isEmpty())
                parts << u"BYDAY="_s + days.join(u',');
            break;
        }
        // A yearly rule is the month followed by the same day part as a monthly rule, hence the
        // fall through. Month 3, week -1 and weekday 7 give "BYMONTH=3;BYDAY=-1SU".
        case TRecurrenceKind::Yearly:
            parts << u"BYMONTH=%1"_s.arg(p.Month);
            [[fallthrough]];
        case TRecurrenceKind::Monthly:
            if (p.ByWeekday)
                parts << u"BYDAY=%1%2"_s.arg(p.WeekOfMonth).arg(kWeekdayCodes[std::clamp(p.Weekday, 1, 7) - 1]);
            else
                parts << u"BYMONTHDAY=%1"_s.arg(p.MonthDay);
            break;
    }
    return u"RRULE:"_s + parts.join(u';');
}

// Reads the rule part by part and gives up at the first key or value that does not fit
// TRecurrencePattern, so that a rule is not shown as something simpler than it is. A missing FREQ
// or an interval below 1 is refused at the end; other absent parts keep the defaults of the
// struct.
std::optional<TRecurrencePattern> ReadRecurrencePattern(const QString& recurrence)
{
    const QString rule = RuleOf(recurrence);
    if (rule.isEmpty())
        return std::nullopt;
    TRecurrencePattern p;
    bool freq = false;
    for (const QString& part : rule.split(u';', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = part.section(u'=', 1).trimmed().toUpper();
        bool ok = true;
        if (key == u"FREQ") {
            static const QStringList kinds{u"DAILY"_s, u"WEEKLY"_s, u"MONTHLY"_s, u"YEARLY"_s};
            const int kind = kinds.indexOf(value);
            if (kind < 0)
                return std::nullopt;
            p.Kind = static_cast<TRecurrenceKind>(kind);
            freq = true;
        } else if (key == u"INTERVAL") {
            p.Interval = value.toInt(&ok);
        } else if (key == u"COUNT") {
            p.End = TRecurrenceEnd::AfterCount;
            p.Count = value.toInt(&ok);
        } else if (key == u"UNTIL") {
            p.End = TRecurrenceEnd::ByDate;
            // Only the date is taken; the "T235959" that RecurrenceRuleText adds falls away here.
            p.Until = QDate::fromString(value.left(8), u"yyyyMMdd"_s);
            ok = p.Until.isValid();
        } else if (key == u"BYMONTH") {
            p.Month = value.toInt(&ok);
        } else if (key == u"BYMONTHDAY") {
            p.ByWeekday = false;
            p.MonthDay = value.toInt(&ok);
        } else if (key == u"BYDAY") {
            p.Weekdays.clear();
            for (const QString& day : value.split(u',', Qt::SkipEmptyParts)) {
                // The last two letters are the day and what stands before them is the week: "-1SU"
                // gives week -1 and weekday 7, while a plain "SU" goes into Weekdays.
                const int weekday = WeekdayOfCode(day.right(2));
                if (weekday == 0)
                    return std::nullopt;
                if (day.size() > 2) {
                    p.ByWeekday = true;
                    p.WeekOfMonth = day.chopped(2).toInt(&ok);
                    p.Weekday = weekday;
                } else {
                    p.Weekdays << weekday;
                }
            }
            // Sorted so that "WE,MO" and "MO,WE" both give 1, 3 and compare as equal patterns.
            std::sort(p.Weekdays.begin(), p.Weekdays.end());
        } else if (key != u"WKST") {
            return std::nullopt;
        }
        if (!ok)
            return std::nullopt;
    }
    if (!freq || p.Interval < 1)
        return std::nullopt;
    return p;
}

QByteArray ReplaceRecurrenceRule(const QByteArray& recurrenceInfo, const TRecurrencePattern& pattern)
{
    // The new rule becomes the first line, and the other lines follow in their old order.
    QStringList out{RecurrenceRuleText(pattern)};
    for (const QString& line : Lines(recurrenceInfo))
        if (!IsRuleLine(line.trimmed()))
            out << line.trimmed();
    return out.join(u"\r\n"_s).toUtf8();
}

QByteArray RemoveOccurrence(const QByteArray& recurrenceInfo, const QDateTime& occurrenceStart)
{
    QStringList out;
    for (const QString& line : Lines(recurrenceInfo))
        out << line.trimmed();
    // The start is written to the second and without a time zone, so the caller has to pass the
    // start of the occurrence itself, not just its day.
    out << u"EXDATE:"_s + occurrenceStart.toString(u"yyyyMMdd'T'HHmmss"_s);
    return out.join(u"\r\n"_s).toUtf8();
}

QDateTime OccurrenceStart(const TSchedulerEvent& pattern, int recurrenceIndex)
{
    if (recurrenceIndex < 0)
        return {};
    // The rule without its removed occurrences, so that every number counts.
    QString rule;
    for (const QString& line : Lines(pattern.RecurrenceInfo))
        if (IsRuleLine(line.trimmed()))
            rule = line.trimmed();
    std::vector<ical::TOccurrence> list;
    // Number 3 needs the first four occurrences, of which list[3] is the answer. A series that
    // ends sooner gives a shorter list and so an invalid date.
    if (!ical::Occurrences(rule, pattern.Start, {}, {}, list, recurrenceIndex + 1) ||
        static_cast<int>(list.size()) <= recurrenceIndex)
        return {};
    return list[recurrenceIndex].Start;
}

// --- the events of a range ------------------------------------------------------

std::vector<TEventOccurrence> ExpandEvents(const std::vector<TSchedulerEvent>& events, const QDateTime& from,
                                           const QDateTime& to)
{
    std::vector<TEventOccurrence> out;
    // The changed occurrences of each pattern, by their number.
    std::map<int, std::map<int, const TSchedulerEvent*>> changed;
    // Gathered before the main loop, since a changed row may come before or after its pattern. The
    // map points into events, which must stay unaltered until the function returns.
    for (const TSchedulerEvent& e : events)
        if (e.ParentID != 0)
            changed[e.ParentID][e.RecurrenceIndex] = &e;

    for (const TSchedulerEvent& e : events) {
        // A changed occurrence is placed by its own times, whether or not its pattern is among the
        // events.
        if (e.ParentID != 0) {
            if (Overlaps(e.Start, e.Finish, from, to))
                out.push_back({e, e.ParentID, e.RecurrenceIndex, true});
            continue;
        }
        if (!IsPattern(e)) {
            if (Overlaps(e.Start, e.Finish, from, to))
                out.push_back({e, 0, -1, false});
            continue;
        }
        const qint64 length = std::max<qint64>(0, e.Start.secsTo(e.Finish));
        std::vector<ical::TOccurrence> list;
        // The search starts earlier by the event's length, because an occurrence that began before
        // the range may still run into it. For a three-hour event and a range from midnight it
        // starts at 21:00.
        if (!ical::Occurrences(QString::fromUtf8(e.RecurrenceInfo), e.Start, from.addSecs(-length), to, list)) {
            if (Overlaps(e.Start, e.Finish, from, to))
                out.push_back({e, e.ID, 0, false});
            continue;
        }
        const auto own = changed.find(e.ID);
        for (const ical::TOccurrence& o : list) {
            // Skipped even when the changed row lies outside the range; otherwise an occurrence
            // moved to another week would still appear at its old time.
            if (own != changed.end() && own->second.count(o.Index))
                continue;
            TEventOccurrence occurrence{e, e.ID, o.Index, false};
            occurrence.Event.Start = o.Start;
            occurrence.Event.Finish = o.Start.addSecs(length);
            // The widened search can return an occurrence that ends exactly at from; this check
            // drops it.
            if (Overlaps(occurrence.Event.Start, occurrence.Event.Finish, from, to))
                out.push_back(std::move(occurrence));
        }
    }
    // The sort is stable, so events with equal day, all-day bit and start keep the order of the
    // input.
    std::stable_sort(out.begin(), out.end(), [](const TEventOccurrence& a, const TEventOccurrence& b) {
        if (a.Event.Start.date() != b.Event.Start.date())
            return a.Event.Start.date() < b.Event.Start.date();
        const bool allDayA = (a.Event.Options & kEventAllDay) != 0;
        const bool allDayB = (b.Event.Options & kEventAllDay) != 0;
        if (allDayA != allDayB)
            return allDayA;
        return a.Event.Start < b.Event.Start;
    });
    return out;
}

TSchedulerEvent ChangedOccurrenceRow(const TEventOccurrence& occurrence)
{
    // The copy starts from the occurrence, so it already has that occurrence's own Start and
    // Finish. PatternID and RecurrenceIndex must be carried over unchanged, as ExpandEvents finds
    // the replaced occurrence by them.
    TSchedulerEvent row = occurrence.Event;
    row.ID = 0;
    row.ParentID = occurrence.PatternID;
    row.Type = kEventChangedOccurrence;
    row.RecurrenceIndex = occurrence.RecurrenceIndex;
    row.RecurrenceInfo.clear();
    return row;
}

// --- events of the tax obligations ----------------------------------------------

int AddAllDayEvent(TSchedulerStorage& storage, const QString& caption, int labelIndex, const QDate& start,
                   const QDate& finish, const QVariant& resourceId)
{
    // An invalid finish, or one before start, makes a one-day event: for the 5th it runs from the
    // 5th 0:00 to the 6th 0:00.
    TSchedulerEvent e;
    e.Type = kEventSingle;
    e.Caption = caption;
    e.Options = kEventAllDay;
    e.Start = QDateTime(start, QTime(0, 0));
    // An all-day event ends at the start of the day after its last day.
    e.Finish = QDateTime((finish.isValid() && finish >= start ? finish : start).addDays(1), QTime(0, 0));
    e.RecurrenceIndex = -1;
    e.ResourceID = resourceId;
    e.LabelColor = EventLabelColor(labelIndex);
    return storage.CreateEvent(e);
}

int AddObligationEvents(TSchedulerStorage& storage, const std::vector<TObligationRow>& rows, const QVariant& resourceId)
{
    int made = 0;
    for (const TObligationRow& row : rows) {
        // A row without a valid date is passed over and not counted, so the answer can be smaller
        // than the number of rows.
        if (!row.Datum.isValid())
            continue;
        AddAllDayEvent(storage, row.Popis, 1, row.Datum, row.Datum, resourceId);
        ++made;
    }
    return made;
}

}  // namespace pelorn::data
