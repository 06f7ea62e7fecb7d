/*
 * Checks how a written bank account is split into prefix, number and bank code, and how it is
 * validated with a Czech reason for each refusal. Splitting only cuts the text and judges nothing,
 * so malformed accounts still yield parts. Validation then tests form, lengths and the modulo 11
 * sum of prefix and number separately.
 */
#include "foundation/FBankAccounts.h"

#include <gtest/gtest.h>

namespace pelorn {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(BankAccountSplit, AtTheFirstDashWhereverItStands)
{
    // Spaces around the separators are dropped and the code after the slash goes to its own part.
    // Later dashes stay in the number: "1-2-3" gives prefix "1" and number "2-3", which the split
    // does not refuse.
    const struct {
        const char16_t* Account;
        const char16_t* Prefix;
        const char16_t* Number;
        const char16_t* BankCode;
    } cases[] = {
        {u"19-19", u"19", u"19", u""},  // the dash among the last four characters
        {u"123-123", u"123", u"123", u""},
        {u"2000145399", u"", u"2000145399", u""},
        {u"-19", u"", u"19", u""},
        {u"19 - 2000145399 / 0800", u"19", u"2000145399", u"0800"},
        {u"20001453-99", u"20001453", u"99", u""},
        {u"1-2-3", u"1", u"2-3", u""},
        {u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        // The trace names the account in a failure, since the rows of the table share the same
        // assertion lines.
        SCOPED_TRACE(QString::fromUtf16(c.Account).toStdString());
        const TBankAccountParts p = SplitBankAccount(QString::fromUtf16(c.Account));
        EXPECT_EQ(p.Prefix, QString::fromUtf16(c.Prefix));
        EXPECT_EQ(p.Number, QString::fromUtf16(c.Number));
        EXPECT_EQ(p.BankCode, QString::fromUtf16(c.BankCode));
    }
}

// Prefixes of 0 to 6 digits and numbers of 2 to 10 digits, each carrying
// its own check digit; the reason of every refusal.
TEST(BankAccountCheck, PrefixAndNumberEachByModulo11)
{
    // Digits are weighted from the right by 1, 2, 4, 8, 5, 10 and so on, and the sum must divide
    // by 11. For "19" it is 9*1 + 1*2 = 11; for "2000145399" it is 121, while a final 8 gives 120
    // and is refused. An empty or zero prefix passes. Length is judged before the sum, so
    // "20001453-99" is reported for its eight-digit prefix.
    const struct {
        const char16_t* Account;
        const char16_t* Error;  // empty: valid
    } cases[] = {
        {u"19", u""},
        {u"369", u""},
        {u"3113", u""},
        {u"71845", u""},
        {u"264866", u""},
        {u"3070258", u""},
        {u"23025411", u""},
        {u"649832418", u""},
        {u"9407570735", u""},
        {u"19-19", u""},
        {u"123-123", u""},
        {u"0-19", u""},
        {u"-3113", u""},
        {u"369-71845", u""},
        {u"3113-264866", u""},
        {u"71845-3070258", u""},
        {u"264866-9407570735", u""},
        {u"000019-2000145399", u""},
        {u"19 - 2000145399", u""},
        {u"", u"účet není zadán"},
        {u"0", u"číslo účtu musí mít 2 až 10 číslic, z nich alespoň dvě jiné než nula"},
        {u"00", u"číslo účtu musí mít 2 až 10 číslic, z nich alespoň dvě jiné než nula"},
        {u"000000-0000000000", u"číslo účtu musí mít 2 až 10 číslic, z nich alespoň dvě jiné než nula"},
        {u"19-0000000000", u"číslo účtu musí mít 2 až 10 číslic, z nich alespoň dvě jiné než nula"},
        {u"12345678901", u"číslo účtu musí mít 2 až 10 číslic, z nich alespoň dvě jiné než nula"},
        {u"1234567-19", u"předčíslí má více než 6 číslic"},
        {u"1-2000145399", u"předčíslí nesplňuje kontrolu modulo 11"},
        {u"19-2000145398", u"číslo účtu nesplňuje kontrolu modulo 11"},
        {u"20001453-99", u"předčíslí má více než 6 číslic"},
        {u"19-20001453x9", u"účet smí obsahovat jen číslice a jednu pomlčku"},
        {u"19-19-19", u"účet smí obsahovat jen číslice a jednu pomlčku"},
        {u"19/0800", u"účet obsahuje lomítko, kód banky patří do samostatného údaje"},
    };
    for (const auto& c : cases) {
        const QString account = QString::fromUtf16(c.Account);
        SCOPED_TRACE(account.toStdString());
        EXPECT_EQ(BankAccountError(account), QString::fromUtf16(c.Error));
        // The yes/no answer must agree with the reason: valid exactly when the error text is
        // empty.
        EXPECT_EQ(IsValidBankAccount(account), QString::fromUtf16(c.Error).isEmpty());
    }
}

}  // namespace
}  // namespace pelorn
