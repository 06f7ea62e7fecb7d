#pragma once

#include "reports/data/QRepTypes.h"

#include <QString>

// The wage summaries over work tables: the worked time of every wage with
// its compensated, supplemented and absent time, and the figures of the
// pension-insurance record per employee and year.
namespace pelorn::reports::wages {

// 4219: per wage (by cost centre and period) the worked days and hours,
// the gross wage, the excused absence and excluded periods, and the sums
// of the compensation days and hours, the supplement hours and the
// absence days (0 for a wage without them).
bool PrepareWorkedTimeReport(TrppInfo& info);

// The pension-insurance year table of the run's selected wages, a new
// work table of the run: per employee and year Prac, Rok, KalDny (the
// calendar days of the months with a wage by the payroll calendar),
// VylouceneDoby, VymerZakl (the assessment base), MesOd and MesDo (the
// first and last month with a wage) and PocetMezd. The record sheet of the
// payroll forms builds on it too (there: BuildInsuranceYearTable). The
// table's name; empty when there is no company.
QString CreatePensionYearTable(TrppInfo& info);

// 4260: the pension-insurance year table as the report's data.
bool PreparePensionYearReport(TrppInfo& info);

}  // namespace pelorn::reports::wages
