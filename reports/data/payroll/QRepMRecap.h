#pragma once

#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepTypes.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace pelorn::db {
class Database;
}

// The wage recapitulation: every figure of the selected monthly wages
// (tariffs, hours, wage parts, supplements, compensations, insurance, tax,
// deductions, benefits, payout) as one line per figure and one column per
// month, for the whole company or per employee.
//
// It is made in stages, each a table of the report work database: the
// heading rows ("th") and the value rows ("tp") of every wage, the distinct
// headings ("h"), the values summed per figure ("p"), their union in
// figure order ("t") and the final table of texts the templates print.
//
// Month columns are named by the payroll's MoKodMesice (elsewhere called
// MonthColumnName): "mo03" in the one-year layout, "mo032008" otherwise.
namespace pelorn::reports::wages {

// The parameters of one recapitulation run (TSRepParOpis).
struct TSRepParOpis {
    // True: the twelve months of LayoutYear; false: the range layout.
    bool YearLayout = false;
    // Complete the employer's and the total social insurance after summing.
    bool CompleteEmployerSP = false;
    // The group numbers of the four social-insurance rows (written by the
    // first stage).
    int BaseSPGroup = 0, EmployeeSPGroup = 0, EmployerSPGroup = 0, TotalSPGroup = 0;
    int RokOd = 0, MesicOd = 0, RokDo = 0, MesicDo = 0;
    int LayoutYear = 0;
};

// One month column: the year (0 in the one-year layout), the month and the
// column's name.
struct TRecapColumn {
    int Rok = 0;
    int Mesic = 0;
    QString Name;
};
// The month columns of a run: months 1 to 12 without a year in the one-year
// layout; otherwise every year from RokOd to RokDo, each with the months
// from MesicOd to MesicDo (none when MesicDo is smaller).
std::vector<TRecapColumn> RecapColumns(const TSRepParOpis& params);

// One row the first stage writes for a wage: a heading (no unit, no value)
// or a value with its unit ("dny", "hod.", the company's currency or
// nothing). Value rows of 0 that are not forced are never listed.
struct TRecapRow {
    int Skupina = 0;
    bool Heading = false;
    QString Text;
    QString Unit;
    double Value = 0;
};

// A wage with its detail rows, each row a map of field name to value.
using TRecapRecord = QHash<QString, QVariant>;
struct TRecapWage {
    TRecapRecord Wage;
    std::vector<TRecapRecord> Supplements, Compensations, Components, NonTaxable, Deductions, Benefits, Absences;
};

// The group numbers of the social-insurance rows.
inline constexpr int kRecapBaseSPGroup = 41;
inline constexpr int kRecapEmployeeSPGroup = 42;
inline constexpr int kRecapEmployerSPGroup = 43;
inline constexpr int kRecapTotalSPGroup = 44;

// The rows of one wage, in order; WithHours adds the hour rows of the
// supplements and compensations and the day rows of the absences. Every
// figure keeps its group number whether or not those rows are written.
std::vector<TRecapRow> RecapWageRows(db::Database& company, const TRecapWage& wage, bool withHours,
                                     const QString& currency);

// The heading and value tables of the first stage.
struct TRecapTables {
    QString Heading;
    QString Values;
    // False when the walk was stopped: the tables hold the wages written
    // so far.
    bool Complete = true;
};
// Writes the heading and value rows of the wages of the run's selection
// (in the one-year layout only those of LayoutYear when it lies between
// 1981 and 2029) into two new work tables, walking the wages under the
// step runner; fills the group numbers of Params. A stopped walk shows
// "Byla přerušena příprava dat" and marks the report incomplete.
TRecapTables RunRecapitulation(db::Database& company, TSRepParOpis& params, TrppInfo& info, bool withHours);

// The text of a summed amount in the final table: whole crowns without
// separators, a decimal comma where a fraction remains, padded on the left
// to 8 characters and never cut.
QString RecapAmountText(std::int64_t hundredths);

// Builds the final table from the first stage's tables: one line per
// figure (per employee as well unless Company), heading lines with empty
// texts. Company variants with CompleteEmployerSP get the employer's social
// insurance per month from the month's summed base. The final table's
// name; it has a column Poradi giving the lines' order.
QString BuildRecapTable(const TRecapTables& tables, TSRepParOpis& params, bool company, TrppInfo& info);

// The report types and their routines.
bool PrepareCompanyRecapReport(TrppInfo& info);            // 4200
bool PrepareCompanyRecapHoursReport(TrppInfo& info);       // 4233, 4242
bool PrepareEmployeeRecapReport(TrppInfo& info);           // 4232
bool PrepareEmployeeYearRecapHoursReport(TrppInfo& info);  // 4250
bool PrepareEmployeeYearRecapReport(TrppInfo& info);       // 4251

}  // namespace pelorn::reports::wages
