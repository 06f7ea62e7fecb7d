#pragma once

#include <QChar>
#include <QString>

// Texts the accounting reports take from the open company's ledger: the name
// of an account's synthetic account, the balance-sheet or income-statement
// kind of an account type, and the names of the money journal's VAT columns.
// Each answers empty when no company's ledger is open.
namespace pelorn::reports {

// The name of the synthetic account of Account (its first three characters)
// in the chart of accounts; empty when the chart has no such row.
QString SyntheticAccountName(const QString& account);

// "R" for the balance-sheet account types "A" and "P", "V" for the
// income-statement types "N" and "V", "Z" for any other letter or none.
QString BalanceOrResultKind(QChar letter);

// The name of the money journal's column 18 (VAT on income) for a company of
// kind J, otherwise empty.
QString IncomeVatColumnName();

// The name of the money journal's column 25 (VAT on expenses) for a company
// keeping single-entry books (kind J or C), otherwise empty.
QString ExpenseVatColumnName();

}  // namespace pelorn::reports
