#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The formula language of the financial statements (docs/statement-formulas.md):
// account terms with their prefix ("u211", "up343", "ua311..315"), row
// references ("R12", "R12B"), numbers, + - * /, unary signs, parentheses,
// and one closing part in braces for the previous period.
//
// One tokenizer serves the evaluator, the list of accounts in formulas and
// the checks of the starting data.
namespace pelorn::ledger {

// The amount an account term reads.
enum class TVykazAmount {
    Zustatek,     // "u": closing balance, debit minus credit
    PS,           // "p": opening balance
    Obrat,        // "o": turnover of the period
    ZustatekMD,   // "um"
    PSMD,         // "pm"
    ObratMD,      // "om"
    ZustatekD,    // "ud" (positive)
    PSD,          // "pd" (positive)
    ObratD,       // "od" (positive)
    AktivniZust,  // "ua": a debit balance, else 0
    PasivniZust,  // "up": a credit balance as a positive amount, else 0
};

// The prefixes of account terms, two-letter ones first.
const QStringList& VykazAccountPrefixes();

enum class TVykazTokenKind {
    Number,
    Account,  // Prefix, Account
    Range,    // Prefix, Account (lower bound), AccountTo (upper bound)
    Row,      // Row, RowSpec ("" / "B" / "K")
    Plus,
    Minus,
    Times,
    Divide,
    LParen,
    RParen,
    LBrace,
    RBrace,
    End,
};

struct TVykazToken {
    TVykazTokenKind Kind = TVykazTokenKind::End;
    int Position = 0;  // of its first character, counted from 1
    double Number = 0;
    QString Prefix;
    TVykazAmount Amount = TVykazAmount::Zustatek;
    QString Account, AccountTo;
    int Row = 0;
    QString RowSpec;
};

// A fault of a formula: the position (from 1) and what is wrong, in Czech.
struct TVykazFormulaError {
    int Position = 0;
    QString Text;
};

// The tokens of a formula (the last one End); false with the first fault.
bool TokenizeVykazFormula(const QString& formula, std::vector<TVykazToken>& tokens, TVykazFormulaError& error);

// A row reference of a formula.
struct TVykazRowRef {
    int Row = 0;
    QString Spec;  // "" for the whole line (its row without Spec, or B + K)
    bool operator==(const TVykazRowRef&) const = default;
};

// What an expression reads when it is evaluated.
class TVykazValues {
public:
    virtual ~TVykazValues() = default;
    // The amount of one account, or of the synthetic accounts from Account
    // to AccountTo (AccountTo empty for one account).
    virtual double AccountAmount(TVykazAmount amount, const QString& account, const QString& accountTo) const = 0;
    virtual double RowValue(const TVykazRowRef& row) const = 0;
};

struct TVykazNode;

// One parsed expression (a part of a formula); empty is 0.
class TVykazExpression {
public:
    TVykazExpression();
    ~TVykazExpression();
    TVykazExpression(TVykazExpression&&) noexcept;
    TVykazExpression& operator=(TVykazExpression&&) noexcept;

    bool IsEmpty() const { return !m_root; }
    double Evaluate(const TVykazValues& values) const;
    // The rows it refers to, each once, in the order of the formula.
    std::vector<TVykazRowRef> RowRefs() const;

private:
    friend class TVykazFormulaParser;
    std::unique_ptr<TVykazNode> m_root;
};

// A parsed formula: the main part and, when the formula has braces, the
// part for the previous period.
struct TVykazFormula {
    TVykazExpression Main;
    bool HasPrevious = false;
    TVykazExpression Previous;
};

// Parses a formula; false with the position and the text of the first fault.
bool ParseVykazFormula(const QString& formula, TVykazFormula& parsed, TVykazFormulaError& error);

// The refusal of a statement row whose formula does not parse.
inline constexpr const char* kRefusalVykazFormula = "VykazFormula";
// "Chyba ve vzorci na pozici %1: %2." for a formula that does not parse;
// empty when it parses.
QString VykazFormulaFault(const QString& formula);

// The accounts a formula names (each account term, and both bounds of each
// range, as written), or the fault when it does not tokenize.
bool VykazFormulaAccounts(const QString& formula, QStringList& accounts, TVykazFormulaError& error);

// The fault of a formula against a chart of accounts, empty when none: a
// formula that does not parse ("chyba na pozici %1: %2"), an account term
// the chart lacks ("účet %1 není v účtovém rozvrhu") or a range holding
// no account of the chart ("rozsah %1..%2 nezahrnuje žádný účet rozvrhu").
QString CheckVykazFormula(const QString& formula, const QSet<QString>& chart);

// The report of accounts in statement formulas reads a formula as text:
// SplitFormulaBraces cuts it into the characters inside braces (the opening
// brace included) and outside them (the closing brace included), and
// AccountInFormula tells whether a part refers to an account: a prefix
// immediately followed by the account anywhere in the text (so a synthetic
// account is found in the references to its analytic accounts), or a range
// "a..b" after a prefix whose bounds hold the account compared as texts (an
// analytic account lies inside a range up to its own synthetic account only
// when the upper bound is greater).
void SplitFormulaBraces(const QString& formula, QString& inside, QString& outside);
bool AccountInFormula(const QString& ucet, const QString& formulaPart);

}  // namespace pelorn::ledger
