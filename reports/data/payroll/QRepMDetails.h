#pragma once

#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepTypes.h"
#include "platform/db/SqlBuilder.h"

// The single-query listings of the payroll: absences, non-taxable amounts
// and piece work with their wages, wages of a tax kind or by insurer, the
// counts per insurer and period and the duplicate wages.
namespace pelorn::reports::wages {

// The rows of a company table (Table, under Alias) of the run's selection
// narrowed by Extra, in Order (none when empty), as the run's main
// dataset; Query receives it.
bool OpenSelectedRows(TrppInfo& info, const QString& table, const QString& alias, const db::SqlBuilder& extra,
                      const QString& order, bool logoAndLabels, TAuxQuery** query = nullptr);

// 4222 to 4225: the absences with their wages (window order, then by
// employee, kind or cost centre first).
bool PrepareAbsencesReport(TrppInfo& info, int type);
// 4255: the non-taxable amounts with their wages.
bool PrepareNonTaxableAmountsReport(TrppInfo& info);
// 4301 to 4305: the piece work with its wages (by date, then by work,
// cost centre, activity or job first).
bool PreparePieceWorkReport(TrppInfo& info, int type);
// 4234 ("Z") and 4235 ("S"): the wages of the tax kind.
bool PrepareWageTaxKindReport(TrppInfo& info, const QString& typDan);
// 4236: the wages by insurer.
bool PrepareWagesByInsurerReport(TrppInfo& info);
// 4239: wages and insurance sums per insurer and period.
bool PrepareInsurerCountsReport(TrppInfo& info);
// 4241: employees with more than one wage in a period.
bool PrepareDuplicateWagesReport(TrppInfo& info);
// 4202: the totals and averages of gross and net wage per employee.
bool PrepareWageAveragesReport(TrppInfo& info);

}  // namespace pelorn::reports::wages
