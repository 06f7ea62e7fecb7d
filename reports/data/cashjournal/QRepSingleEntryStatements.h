#pragma once

#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace pelorn::db {
class Database;
}

// The year-end statements of single-entry books read from the money
// journal: the statement of income and expenditure (report type 2413).
namespace pelorn::reports::cashjournal {

inline constexpr int kIncomeExpenditureType = 2413;

// The eight amounts of the statement of income and expenditure over a
// period, in the order of IncomeExpenditureColumns.
struct TIncomeExpenditure {
    double ProdZVS = 0.0;      // sales of goods and services: S09 + S10
    double OstPrijmy = 0.0;    // other income: S11 less the closing adjustments of income
    double UzavUprPrij = 0.0;  // closing operations of type "P"
    double NakupMZ = 0.0;      // purchases of material and goods: S12 + S13
    double Mzdy = 0.0;         // wages: S14
    double Pojistne = 0.0;     // insurance: S15
    double ProvRezie = 0.0;    // operating overheads: S16 less the closing adjustments of expenditure
    double UzavUprVyd = 0.0;   // closing operations of type "V"
};

// "VpvProdZVS", "VpvOstPrijmy", "VpvUzavUprPrij", "VpvNakupMZ", "VpvMzdy",
// "VpvPojistne", "VpvProvRezie", "VpvUzavUprVyd".
const QStringList& IncomeExpenditureColumns();

// The statement over the money journal's work table JournalTable (in Work)
// and the company's closing operations, the accounting dates from From to
// To; an invalid date leaves its end of the period open.
TIncomeExpenditure ComputeIncomeAndExpenditure(db::Database& company, db::Database& work, const QString& journalTable,
                                               const QDate& from, const QDate& to);

// The sum of Castka of the company's closing operations of the type in the
// period (an invalid date: open), in hundredths.
double SumClosingOperations(db::Database& company, const QString& typUzavOp, const QDate& from, const QDate& to);

// The routine of 2413: the money journal built for the run, the statement
// of the run's period written as the one row of a work table that becomes
// the report's dataset. A stopped build marks the report incomplete.
bool PrepareIncomeExpenditureStatementReport(TrppInfo& info);

}  // namespace pelorn::reports::cashjournal
