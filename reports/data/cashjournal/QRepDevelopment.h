#pragma once

#include "reports/data/QRepTypes.h"

#include <QString>

namespace pelorn::db {
class Database;
}
namespace pelorn::reports {
class TStepRunner;
}

// The development of income and expenditure: the daily sums of the bank
// statements (2101, "BankaVyvojPG" and "BankaVyvojVG", the expenditure
// main) and of the journal (2408, "UcKnihaVyvojPrijmuAVydajuDnyPrijmy" and
// "...DnyVydaje", the income main), and the monthly sums of the journal
// (2407 under the report's name, 2409 "UcKnihaVyvojPrijmuAVydajuMesPrijmy"
// with the month's first day). Every report takes the series chosen in its
// window ("fmCBanka", "fmCDenik"), leaves out the transit columns in
// single-entry books and the opening balances.
namespace pelorn::reports::cashjournal {

inline constexpr int kBankDevelopmentType = 2101;
inline constexpr int kMonthlyDevelopmentType = 2407;
inline constexpr int kDailyDevelopmentType = 2408;
inline constexpr int kMonthlyDayDevelopmentType = 2409;

// Fills the new work table Table of Work with one row per dated journal
// line of the company: SmerPlatby, DoklRada, KdyUcPripad, MesRok ("MM/YYYY"),
// DenMesRok (the month's first day), Sloupec, Druh, Prijem (Celkem of a
// receipt, else 0), Vydej (Celkem of an expense, else 0), walked under
// Runner. False when the walk was stopped (the rows so far stay).
bool BuildMonthlyMovementTable(db::Database& company, db::Database& work, TStepRunner& runner, const QString& table);

// The pair of daily sums (2003, 2101, 2408) over the derived table From
// (the source's rows with their column's Typ), the day DateField and the
// amount AmountField: the receipts as IncomeName, the expenses as
// ExpenseName, each narrowed by the series of Window, the record
// selection, the transit columns of single-entry books and the opening
// balances. The expenses are the run's main dataset unless IncomeMain.
bool PrepareDailyPair(TrppInfo& info, const QString& window, const QString& from, const QString& dateField,
                      const QString& amountField, const QString& incomeName, const QString& expenseName,
                      bool incomeMain);

bool PrepareBankDevelopmentReport(TrppInfo& info);
bool PrepareDailyDevelopmentReport(TrppInfo& info);
// 2407: MesRok, CelkemPrijem, CelkemVydej per month, in the months' order.
bool PrepareMonthlyDevelopmentReport(TrppInfo& info);
// 2409: DenMesRok, MesRok, CelkemPrijem, CelkemVydej per month.
bool PrepareMonthlyDayDevelopmentReport(TrppInfo& info);

}  // namespace pelorn::reports::cashjournal
