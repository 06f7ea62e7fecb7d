#pragma once

#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace pelorn::db {
class Database;
}

// The financial overview as at a date (report type 20001): one row of open
// receivables and payables (all, overdue, due soon), cash and bank receipts
// and expenses (all and of foreign-currency series) and the receipts of the
// day, the month and the year up to the date, computed from the company's
// receivables and payables, cash book and bank statements and written into
// a one-row work table that the report shows.
namespace pelorn::reports {

// The report type of the overview.
inline constexpr int kFinancialOverviewType = 20001;

// The 26 amount columns of the work table, in order.
const QStringList& FinancialOverviewColumns();

// The computed row: each amount in whole hundredths (in the columns'
// order), the date and the near-due days.
struct TFinancialOverview {
    std::array<std::int64_t, 26> Hundredths{};
    QDate Date;
    int NearDueDays = 0;
    // The amount of a column (0 for a name that is not a column).
    double Amount(const QString& column) const;
};

// The overview of the open company as at Date over the company's shared
// database, the rows restricted by Selection (a bound condition on the
// tables' own fields; empty for all rows). Double-entry companies (kinds
// P, N, R and V) count every cash receipt of the day; the others leave out
// the receipts of the money journal's transit columns (type X).
TFinancialOverview ComputeFinancialOverview(db::Database& company, const QDate& date, const db::SqlBuilder& selection,
                                            bool doubleEntry);

// The date of an overview run that names none: a date in the company's
// year. That year is the company's processed period (ZpracovavaneObdobiOd,
// ZpracovavaneObdobiDo of its settings), or its taxable period
// (ZdanovaciObdobiOd, ZdanovaciObdobiDo) when no processed period is set;
// a bound that is not set (or the stored zero date) is open. Today when it
// lies in that year, otherwise the year's bound nearest to today (the last
// day for books of a past year); today when the company sets neither.
QDate FinancialOverviewDefaultDate(db::Database& company, const QDate& today);

// "1 den", "2 dny" ... "4 dny", any other number "N dnů".
QString DaysText(int days);

// The routine of type 20001: the date is the run's DateTo
// (FinancialOverviewDefaultDate without one), the work table of one row becomes the report's dataset (named by
// the report's data source, "Prehled" without one), the description reads
// "Všechny záznamy", CR LF, "k d.m.yyyy", and the template gets the
// company's logo and the field labels after loading.
bool PrepareFinancialOverview(TrppInfo& info);

}  // namespace pelorn::reports
