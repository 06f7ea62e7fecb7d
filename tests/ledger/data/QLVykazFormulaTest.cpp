/*
 * Runs the statement formula language through its parser, tokenizer, evaluator and account
 * searches on literal formulas, without a database. Most tests walk a table of cases: the formula
 * goes in as UTF-8 text, and the result or the Czech fault text is compared with the row.
 * Evaluation takes two steps, since a formula is first parsed into a main and a previous part, and
 * each part is then evaluated against a source of account and row values. Here that source is a
 * stub whose amounts come from the account numbers themselves, so an expected value can be worked
 * out from the formula alone.
 */
#include "ledger/data/QLVykazFormula.h"

#include <gtest/gtest.h>

#include <map>

using namespace pelorn::ledger;
using namespace Qt::Literals::StringLiterals;

namespace {

// Accounts with fixed amounts per prefix letter, rows with fixed values:
// the evaluator's arithmetic is seen apart from the account states.
class TFixedValues : public TVykazValues {
public:
    double AccountAmount(TVykazAmount amount, const QString& account, const QString& accountTo) const override
    {
        const double base = accountTo.isEmpty() ? account.toDouble() : account.toDouble() + accountTo.toDouble();
        // Only the plain balance keeps its sign, so a prefix read as the wrong amount shows up in
        // the result: u211 is 211, p211 is -211.
        return amount == TVykazAmount::Zustatek ? base : -base;
    }
    // The sign tells a K row from the others: R12B + R3K + R12 is 12 - 3 + 12 = 21.
    double RowValue(const TVykazRowRef& row) const override { return row.Row * (row.Spec == u"K"_s ? -1 : 1); }
};

struct TParseCase {
    const char* Formula;
    // Positions count from 1. A fault found at the end of the text lies one past the last
    // character, so "u211 +" with its 6 characters reports 7.
    int ErrorPosition;  // 0: parses
    const char* ErrorText;
};

}  // namespace

// Account terms, ranges, rows, numbers, signs and braces parse; every fault
// names its position and what is wrong.
TEST(StatementFormulas, ParserAcceptsTheLanguageAndLocatesFaults)
{
    // An account is three digits, optionally followed by a three-character analytic part that may
    // hold letters. Range bounds take the three digits alone, so u211..315100 fails at 10, the
    // first digit too many. Empty text and an empty brace part both parse.
    const TParseCase cases[] = {
        {"u211", 0, ""},
        {"up343 - ua343", 0, ""},
        {"um211+pm211+om211+ud211+pd211+od211+p211+o211", 0, ""},
        {"u311100", 0, ""},
        {"u311AB1", 0, ""},
        {"ua311..315", 0, ""},
        {"R12B + R3K - R4", 0, ""},
        {"-(-u211) * 1.5 / +2", 0, ""},
        {"", 0, ""},
        {"u211 {p211}", 0, ""},
        {"{p211}", 0, ""},
        {"u211 {}", 0, ""},
        {"311..315", 1, "rozsah účtů bez předpony"},
        {"u31", 2, "chybí číslo účtu (tři číslice)"},
        {"u 211", 2, "chybí číslo účtu (tři číslice)"},
        {"U211", 1, "neznámý znak „U“"},
        {"x211", 1, "neznámý znak „x“"},
        {"u211 + ,u311", 8, "neznámý znak „,“"},
        {"u211..3", 7, "chybí horní mez rozsahu (tři číslice)"},
        {"u3111", 5, "chybné číslo účtu"},
        {"u211..315100", 10, "chybné číslo účtu"},
        {"R", 2, "chybí číslo řádku"},
        {"R12BB", 5, "chybný odkaz na řádek"},
        {"u211 u311", 6, "chybí znaménko mezi členy vzorce"},
        {"(u211", 6, "chybí „)“"},
        {"u211)", 5, "„)“ bez „(“"},
        {"u211 +", 7, "neočekávaný konec vzorce"},
        {"u211 * )", 8, "„)“ bez „(“"},
        {"u211 {p211", 11, "chybí „}“"},
        {"u211 {p211} + 1", 13, "za částí ve složených závorkách smí být jen konec vzorce"},
        {"u211}", 5, "„}“ bez „{“"},
        {"u211 {p211 {o211}}", 12, "„{“ smí stát jen jednou, za hlavní částí vzorce"},
        {"(u211 {p211})", 7, "„{“ smí stát jen jednou, za hlavní částí vzorce"},
    };
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.Formula);
        TVykazFormula parsed;
        TVykazFormulaError error;
        const bool ok = ParseVykazFormula(QString::fromUtf8(c.Formula), parsed, error);
        EXPECT_EQ(ok, c.ErrorPosition == 0) << error.Text.toStdString();
        // Position and text are compared only for formulas expected to fail; a successful parse
        // makes no demand on them here.
        if (c.ErrorPosition != 0) {
            EXPECT_EQ(error.Position, c.ErrorPosition);
            EXPECT_EQ(error.Text, QString::fromUtf8(c.ErrorText));
        }
    }
}

// Precedence, unary signs, division by zero, the brace part apart from the
// main part, and the rows each part reads.
TEST(StatementFormulas, EvaluatesWithPrecedenceAndKeepsThePreviousPartApart)
{
    struct TCase {
        const char* Formula;
        double Main;
        bool HasPrevious;
        double Previous;
        // The rows named in the main part only, in order of first appearance and without repeats:
        // R5 - R5 lists row 5 once, while R12B and R12 count as two rows. R2 inside braces is not
        // listed.
        std::vector<TVykazRowRef> MainRows;
    };
    const TCase cases[] = {
        {"u211 + u100 * 2", 411, false, 0, {}},
        {"(u211 + u100) * 2", 622, false, 0, {}},
        {"-u211 - -u011", -200, false, 0, {}},
        {"p211", -211, false, 0, {}},
        {"u300..311", 611, false, 0, {}},
        {"u211 / (u100 - u100)", 0, false, 0, {}},
        {"10 / 4 - 0.5", 2, false, 0, {}},
        {"R12B + R3K + R12", 21, false, 0, {{12, u"B"_s}, {3, u"K"_s}, {12, {}}}},
        {"R5 - R5", 0, false, 0, {{5, {}}}},
        {"u211 {p211 + R2}", 211, true, -209, {}},
        {"{u211}", 0, true, 211, {}},
        {"u211 {}", 211, true, 0, {}},
        {"", 0, false, 0, {}},
    };
    const TFixedValues values;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Formula);
        TVykazFormula f;
        TVykazFormulaError error;
        // A failed parse ends the test here, because the checks below need a parsed formula.
        ASSERT_TRUE(ParseVykazFormula(QString::fromUtf8(c.Formula), f, error)) << error.Text.toStdString();
        EXPECT_DOUBLE_EQ(f.Main.Evaluate(values), c.Main);
        // The flag is the only thing that separates "u211 {}" from "u211": the previous part
        // evaluates to 0 in both, as an empty part does.
        EXPECT_EQ(f.HasPrevious, c.HasPrevious);
        EXPECT_DOUBLE_EQ(f.Previous.Evaluate(values), c.Previous);
        EXPECT_EQ(f.Main.RowRefs(), c.MainRows);
    }
}

// The prefixes the tokenizer knows are those the accounts report looks for;
// two-letter prefixes are taken before one-letter ones.
TEST(StatementFormulas, TokensCarryPrefixAmountAndAccount)
{
    struct TCase {
        const char* Formula;
        TVykazAmount Amount;
        const char* Account;
        const char* AccountTo;
    };
    const TCase cases[] = {
        {"u211", TVykazAmount::Zustatek, "211", ""},        {"p211", TVykazAmount::PS, "211", ""},
        {"o211", TVykazAmount::Obrat, "211", ""},           {"um211", TVykazAmount::ZustatekMD, "211", ""},
        {"pm211", TVykazAmount::PSMD, "211", ""},           {"om211", TVykazAmount::ObratMD, "211", ""},
        {"ud211", TVykazAmount::ZustatekD, "211", ""},      {"pd211", TVykazAmount::PSD, "211", ""},
        {"od211", TVykazAmount::ObratD, "211", ""},         {"ua343", TVykazAmount::AktivniZust, "343", ""},
        {"up343", TVykazAmount::PasivniZust, "343", ""},    {"up343100", TVykazAmount::PasivniZust, "343100", ""},
        {"od601..609", TVykazAmount::ObratD, "601", "609"},
    };
    // The order matters as well as the content: were "u" tried first on um211, the rest "m211"
    // would not start with an account number.
    EXPECT_EQ(VykazAccountPrefixes(), (QStringList{u"um"_s, u"pm"_s, u"om"_s, u"ud"_s, u"pd"_s, u"od"_s, u"ua"_s,
                                                   u"up"_s, u"u"_s, u"p"_s, u"o"_s}));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Formula);
        std::vector<TVykazToken> tokens;
        TVykazFormulaError error;
        ASSERT_TRUE(TokenizeVykazFormula(QString::fromUtf8(c.Formula), tokens, error));
        // A single account term yields two tokens with the term first, and a range such as
        // od601..609 still fills just one of them, with its upper bound in AccountTo.
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0].Amount, c.Amount);
        EXPECT_EQ(tokens[0].Account, QString::fromUtf8(c.Account));
        EXPECT_EQ(tokens[0].AccountTo, QString::fromUtf8(c.AccountTo));
    }
    QStringList accounts;
    TVykazFormulaError error;
    ASSERT_TRUE(VykazFormulaAccounts(u"ua311..315 - up343 + R5 {u211100}"_s, accounts, error));
    // A range contributes its two bounds and not the accounts between them. Row references are
    // left out, the brace part is included, and the order is that of the formula.
    EXPECT_EQ(accounts, (QStringList{u"311"_s, u"315"_s, u"343"_s, u"211100"_s}));
}

// The accounts report's reading: a synthetic account is found in the
// references to its analytic accounts, a range holds what lies between its
// bounds as texts, a range without a prefix is none, and braces part the
// formula into its inside and its outside.
TEST(StatementAccounts, References)
{
    struct TCase {
        const char* Part;
        const char* Account;
        bool Found;
    };
    // Bounds compare as texts, so 311100 sorts between 311 and 315, but 315100 sorts after 315 and
    // falls outside. The match with analytic accounts works one way: u311100 mentions 311, yet
    // u311 does not mention 311100.
    const TCase cases[] = {
        {"u311100", "311100", true},    {"u311100", "311", true},      {"u311", "311", true},
        {"u311", "311100", false},      {"u311..315", "311", true},    {"u311..315", "313", true},
        {"u311..315", "315", true},     {"u311..315", "311100", true}, {"u311..315", "315100", false},
        {"u311..315", "316", false},    {"311..315", "313", false},    {"R311 + 311", "311", false},
        {"up343", "343", true},         {"2*ua311..315", "313", true}, {"u211 + ,u311", "211", true},
        {"u211 + ,u311", "311", false},
    };
    for (const TCase& c : cases) {
        // The std::string is needed because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.Part) + " / " + c.Account);
        EXPECT_EQ(AccountInFormula(QString::fromUtf8(c.Account), QString::fromUtf8(c.Part)), c.Found);
    }

    QString inside, outside;
    SplitFormulaBraces(u"u211 + {u311 - u211} + u221"_s, inside, outside);
    // The opening brace stays with the inside and the closing one with the outside. Text after the
    // braces is accepted here, although the parser refuses it.
    EXPECT_EQ(inside, u"{u311 - u211"_s);
    EXPECT_EQ(outside, u"u211 + } + u221"_s);
    EXPECT_TRUE(AccountInFormula(u"211"_s, inside));
    EXPECT_TRUE(AccountInFormula(u"211"_s, outside));
    EXPECT_TRUE(AccountInFormula(u"311"_s, inside));
    EXPECT_FALSE(AccountInFormula(u"311"_s, outside));
    EXPECT_TRUE(AccountInFormula(u"221"_s, outside));
}

// The starting data's check of a shipped formula against the shipped chart.
TEST(StatementFormulas, CheckAgainstTheChartNamesTheFault)
{
    // A single account must be in the chart itself, so 311101 fails although 311 is there. A range
    // needs just one chart account within it: 310..312 passes through 311 with neither bound
    // present, while 312..314 finds none, 311100 sorting before 312.
    const QSet<QString> chart = {u"211"_s, u"311"_s, u"311100"_s, u"315"_s, u"343"_s};
    const struct {
        const char* Formula;
        const char* Fault;
    } cases[] = {
        {"u211 + ua311..315 - up343 {u311100}", ""},
        {"R1B + R2", ""},
        {"u211 + ,u311", "chyba na pozici 8: neznámý znak „,“"},
        {"u211 + u212", "účet 212 není v účtovém rozvrhu"},
        {"u311101", "účet 311101 není v účtovém rozvrhu"},
        {"u312..314", "rozsah 312..314 nezahrnuje žádný účet rozvrhu"},
        {"u310..312", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Formula);
        EXPECT_EQ(CheckVykazFormula(QString::fromUtf8(c.Formula), chart), QString::fromUtf8(c.Fault));
    }
}
