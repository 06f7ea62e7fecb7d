#pragma once

#include <QString>

// Czech bank accounts as their users write them: an optional prefix of up
// to six digits, "-" and the number of two to ten digits, each part
// carrying its own modulo-11 check digit. The one split and the one check
// every module uses for an account a user enters or a file carries.
namespace pelorn {

struct TBankAccountParts {
    QString Prefix;    // the text before the first "-"; empty without one
    QString Number;    // the text after the first "-" (or the whole account), up to a "/"
    QString BankCode;  // the text after the first "/"; empty without one
};

// Splits the account at its first "-" (always, wherever it stands) and
// its first "/"; blanks are removed first. No part is padded or checked.
TBankAccountParts SplitBankAccount(const QString& account);

// Why the account is no valid Czech account, empty when it is one: digits
// and one "-" only, a prefix of at most six digits, a number of two to
// ten digits of which at least two are not zero, and the prefix and the
// number each passing the weighted modulo-11 test (IsValidBankAccountNumber).
// Blanks are ignored; an empty account, and one with a bank code after
// "/", is refused.
QString BankAccountError(const QString& account);
bool IsValidBankAccount(const QString& account);

}  // namespace pelorn
