#pragma once

#include "reports/data/QRepTypes.h"

#include <QString>

#include <array>

// The money journal by bank account: the main bank account's series (the
// series of the own account marked main) apart from the other accounts.
// The extended layout (2410: S05 to S42 with taxable and non-taxable
// totals) and the compact layout (2414: S01 to S08, Prijem, Vydaj; 2415:
// its sums of cash, bank, profit and per column) are built for every run
// in the run's work database; nothing is kept between runs.
namespace pelorn::reports::cashjournal {

inline constexpr int kExtendedCashJournalType = 2410;
inline constexpr int kCompactCashJournalType = 2414;
inline constexpr int kCashJournalColumnSummaryType = 2415;

// What the spreading by bank account reads of a line.
struct TAccountSpread {
    bool Receipt = false;
    bool Expense = false;
    QString Agenda;       // "P" cash, "B" bank
    QString TypDokladuS;  // "D": a credit note
    QString Sloupec;
    QString SloupecTyp;
    bool Taxable = false;      // the kind is taxable (LDRUHY.Zdanovany)
    bool MainAccount = false;  // the line's series is the main bank account's
    double Vat = 0.0;
    double Total = 0.0;
};

// The extended layout's 38 amounts S05 ... S42: cash (S05, S06), the main
// account (S07, S08), other accounts (S09, S10) by direction; the total of
// a line of a column from 17 on into the taxable (S11, S12) or non-taxable
// (S13, S14) totals; the net amount into column 5 to 10 (replacing),
// 11 to 14 (adding) or 15 to 42.
std::array<double, 38> SpreadExtendedAmounts(const TAccountSpread& line);
// The compact layout's S01 ... S08, Prijem, Vydaj: cash (S01, S02), the
// main account (S03, S04), other accounts (S05, S06) by direction, the net
// amount into S07 / S08 by the column's type and into Prijem / Vydaj by the
// direction.
std::array<double, 10> SpreadCompactAmounts(const TAccountSpread& line);

// The series of the main own bank account; empty without one.
QString MainBankAccountSeries();

bool PrepareExtendedCashJournalReport(TrppInfo& info);
bool PrepareCompactCashJournalReport(TrppInfo& info);
// Sloupec, NazevSloupce, Prijem, Vydaj: "Peníze v hotovosti", "Peníze na
// bankovních účtech", "Zisk" (empty sums without rows), then per column.
bool PrepareCashJournalColumnSummaryReport(TrppInfo& info);

}  // namespace pelorn::reports::cashjournal
