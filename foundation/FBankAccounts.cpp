/*
 * Takes a Czech account text apart and finds the first reason why it is not valid.
 * BankAccountError refuses an empty text or a bank code, lets SplitBankAccount separate prefix and
 * number, and then tests characters, lengths and check digits in that order. IsValidBankAccount
 * only asks whether that reason is empty.
 */
#include "foundation/FBankAccounts.h"

#include "foundation/FStrUtils.h"

#include <algorithm>

namespace pelorn {

namespace {

bool AllDigits(const QString& text)
{
    // Only ASCII digits count. An empty text passes, which lets an account without a prefix
    // through.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

TBankAccountParts SplitBankAccount(const QString& account)
{
    QString text = account;
    text.remove(u' ');
    TBankAccountParts parts;
    const qsizetype slash = text.indexOf(u'/');
    // The bank code is cut off first, so a dash in it is not taken for the prefix separator:
    // "12-345/67" gives 12, 345 and 67.
    if (slash >= 0) {
        parts.BankCode = text.mid(slash + 1);
        text.truncate(slash);
    }
    const qsizetype dash = text.indexOf(u'-');
    if (dash >= 0) {
        parts.Prefix = text.left(dash);
        parts.Number = text.mid(dash + 1);
    } else
        parts.Number = text;
    return parts;
}

QString BankAccountError(const QString& account)
{
    QString text = account;
    text.remove(u' ');
    if (text.isEmpty())
        return QStringLiteral("účet není zadán");
    if (text.contains(u'/'))
        return QStringLiteral("účet obsahuje lomítko, kód banky patří do samostatného údaje");
    const TBankAccountParts parts = SplitBankAccount(text);
    // A second dash stays in Number after the split and fails here: "1-2-3" leaves "2-3".
    if (!AllDigits(parts.Prefix) || !AllDigits(parts.Number))
        return QStringLiteral("účet smí obsahovat jen číslice a jednu pomlčku");
    if (parts.Prefix.size() > 6)
        return QStringLiteral("předčíslí má více než 6 číslic");
    const qsizetype nonZero =
        std::count_if(parts.Number.cbegin(), parts.Number.cend(), [](QChar c) { return c != u'0'; });
    // Leading zeros count as digits but not as non-zero ones: "0000000010" has ten digits and is
    // still refused.
    if (parts.Number.size() < 2 || parts.Number.size() > 10 || nonZero < 2)
        return QStringLiteral("číslo účtu musí mít 2 až 10 číslic, z nich alespoň dvě jiné než nula");
    if (!IsValidBankAccountNumber(parts.Prefix))
        return QStringLiteral("předčíslí nesplňuje kontrolu modulo 11");
    if (!IsValidBankAccountNumber(parts.Number))
        return QStringLiteral("číslo účtu nesplňuje kontrolu modulo 11");
    return {};
}

bool IsValidBankAccount(const QString& account) { return BankAccountError(account).isEmpty(); }

}  // namespace pelorn
