/*
 * Reports the next calendar date to generate and generates the days through the module's
 * databases, then reloads an active calendar table.
 */
#include "data/DataModG.h"

#include "platform/dataset/TField.h"

namespace pelorn::data {

using namespace Qt::Literals::StringLiterals;

QDate TdmG::NextCalendarDateToGenerate()
{
    if (!dbS())
        return QDate(QDate::currentDate().year(), 1, 1);
    return data::NextCalendarDateToGenerate(*dbS(), QDate::currentDate());
}

dataset::TRefusal TdmG::GenerateCalendarYear(TKalendarGeneration& made)
{
    made = {};
    if (!dbL() || !dbS())
        return {u"NoData"_s, u"Obecná data nejsou otevřena."_s};
    dataset::TRefusal refusal = GenerateCalendarDays(*dbL(), *dbS(), QDate::currentDate(), made);
    if (refusal || !taKalendar.Active())
        return refusal;
    // The date is read before the reload so the cursor can be put back on it; an empty table gives
    // a null value and no search.
    const QVariant current = taKalendar.IsEmpty() ? QVariant() : taKalendar.FieldByName(u"Datum"_s)->Value();
    taKalendar.Refresh();
    if (!current.isNull())
        taKalendar.Locate(u"Datum"_s, current);
    return {};
}

}  // namespace pelorn::data
