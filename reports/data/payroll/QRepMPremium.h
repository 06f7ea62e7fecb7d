#pragma once

#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pelorn::db {
class Database;
}

// The overview of social-insurance premiums and paid sickness-insurance
// benefits per payroll month (report type 4226): the summed assessment
// base, the insured employees, the premium, the days and amounts of
// sickness and injury, of nursing care, of maternity and of the
// pregnancy-and-maternity equalisation benefit with their cases.
namespace pelorn::reports::wages {

// The figures of one wage, amounts and days in whole hundredths.
enum TPremiumFigure : int {
    pfUhrnVymZakl,
    pfPrumPocZam,  // 1 for a wage whose category pays social insurance
    pfUhrnPoj,
    pfNemDny,
    pfNemKc,
    pfOCRDny,
    pfOCRKc,
    pfPPMCnt,  // maternity absences starting in the month
    pfPPMKc,
    pfVPTMCnt,
    pfVPTMKc,
    pfCount
};
struct TPremiumWageRow {
    int Klic = 0, Rok = 0, Mesic = 0;
    std::array<std::int64_t, pfCount> Figures{};
};
// The column names of the work table, in the figures' order.
const QStringList& PremiumOverviewColumns();

// The figures of every wage of Selection (a bound condition on the wage
// table's columns), ordered by period and key, read by one grouped query
// over the wages, their categories and their absences: sickness "N" and
// injury "U", nursing "O", maternity "P" (a case when it continues no
// previous month, DnyMinMes 0, and has a start), equalisation "V" (a case
// with a start).
std::vector<TPremiumWageRow> PremiumOverviewRows(db::Database& company, const db::SqlBuilder& selection);

// 4226: asks "Parametry pro tisk" (the payment date of the difference and
// the sending date, kept for the template), writes one row per wage into a
// work table under the step runner and shows the rows summed per month.
bool PreparePremiumOverviewReport(TrppInfo& info);

}  // namespace pelorn::reports::wages
