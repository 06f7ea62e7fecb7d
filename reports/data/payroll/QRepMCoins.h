#pragma once

#include "reports/data/QRepTypes.h"

#include <QString>

#include <vector>

// The cash payouts of the payroll broken down into the notes and coins of
// the denominations register: one line per person with the pieces of each
// denomination.
namespace pelorn::reports::wages {

// The pieces of each denomination (largest first, as given) for the whole
// part of Amount: the rest and every denomination are rounded to whole
// crowns (halves to the even number) before each integer division.
// Denominations that round to 0 get 0 pieces.
std::vector<int> BreakdownCoins(double amount, const std::vector<double>& denominations);
// The work-table column of a denomination: "p" and its value as text
// ("p5000", "p0.5").
QString CoinColumnName(double denomination);

// 4125: the employees' standing advances.
bool PrepareAdvanceCoinBreakdownReport(TrppInfo& info);
// 4230: the advances of the selected wages.
bool PrepareWageAdvanceCoinBreakdownReport(TrppInfo& info);
// 4231: the cash part of the selected wages' payout.
bool PrepareWageCashCoinBreakdownReport(TrppInfo& info);

}  // namespace pelorn::reports::wages
