/*
 * Turns the compensation or absence rows of a wage into the marked days of one month. The row's
 * kind is mapped to a code first, and a kind without a code drops the whole row.
 */
#include "reports/data/payroll/QRepMAttendance.h"

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;

QString AttendanceDayCode(bool compensation, const QString& typSkladby)
{
    if (compensation) {
        if (typSkladby == u"D"_s || typSkladby == u"P"_s)
            return u"D"_s;
        if (typSkladby == u"S"_s)
            return u"S"_s;
        return {};
    }
    if (typSkladby == u"N"_s || typSkladby == u"U"_s)
        return u"N"_s;
    if (typSkladby == u"O"_s)
        return u"O"_s;
    if (typSkladby == u"E"_s)
        return u"NV"_s;
    if (typSkladby == u"R"_s)
        return u"A"_s;
    return {};
}

std::vector<std::pair<int, QString>> MarkAttendanceDays(const std::vector<TAttendanceRow>& rows, bool compensation,
                                                        int rok, int mesic)
{
    std::vector<std::pair<int, QString>> days;
    const QDate first(rok, mesic, 1);
    if (!first.isValid())
        return days;
    const QDate last = first.addMonths(1).addDays(-1);
    for (const TAttendanceRow& r : rows) {
        if (!r.DatumOd.isValid() || !r.DatumDo.isValid() || r.DatumOd > r.DatumDo)
            continue;
        if (r.DatumOd < first || r.DatumOd > last)
            continue;
        const QString code = AttendanceDayCode(compensation, r.TypSkladby);
        if (code.isEmpty())
            continue;
        // A row from 28 January to 3 February marks 28, 29, 30 and 31 when January is asked for.
        // Overlapping rows mark a shared day once per row, since nothing here removes duplicates.
        for (QDate d = r.DatumOd; d <= std::min(r.DatumDo, last); d = d.addDays(1))
            days.emplace_back(d.day(), code);
    }
    return days;
}

}  // namespace pelorn::reports::wages
