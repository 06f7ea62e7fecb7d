#pragma once

#include <QChar>
#include <QString>

// Texts the accounting reports take from the open company's ledger: the name
// of an account's synthetic account, the balance-sheet or income-statement
// kind of an account type, the names of the money journal's VAT columns,
// fields of the address book, the journal columns and kinds, the variable
// symbol and due date of a document, and the company's address line. Each
// is a bound query: no window's current row moves. Each answers empty when
// no company's ledger is open or no row matches.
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

// The field of the partner Firma in the address book.
QString GetAdresaNazevByFirma(const QString& firma);
QString GetAdresaOddeleniByFirma(const QString& firma);
QString GetAdresaStatByFirma(const QString& firma);
QString GetAdresaICOByFirma(const QString& firma);
QString GetAdresaDICByFirma(const QString& firma);
QString GetAdresaFaxByFirma(const QString& firma);
// The partner's due days; 0 when there is no row or the field is empty.
int GetAdresaSplatnostByFirma(const QString& firma);
// The type and the name of a money-journal column.
QString GetSloupecTyp(const QString& sloupec);
QString GetSloupecNazev(const QString& sloupec);
// The income type of a kind of entries.
QString GetDruhTypPrijmu(const QString& druh);

// The variable symbol of a document by the agenda of its series: a cash
// document (P) or an internal document (ID) by series and number, a line of
// a bank statement (B) by series, number and line key, a receivable or
// payable (PZ) or an invoice (PF, VF) by its series and number in the
// receivables and payables; empty for any other agenda.
QString VarSymOfDocument(const QString& series, const QString& number, int lineKey);
// The due date "d.m.yyyy" of a receivable, payable or invoice (agendas PZ,
// PF, VF) from the receivables and payables; empty otherwise.
QString DueDateTextOfDocument(const QString& series, const QString& number);

// The open company in one line: "name, street number", the P.O.Box when
// there is one, ", postcode place". Empty without an open company.
QString CompanyAddressLine();

}  // namespace pelorn::reports
