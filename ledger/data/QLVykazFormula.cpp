/*
 * Reads the formula language of the statements and evaluates it. TokenizeVykazFormula turns the
 * text into tokens, TVykazFormulaParser builds a tree of TVykazNode from them, and
 * TVykazExpression walks that tree, asking a TVykazValues for the amounts of accounts and rows, so
 * the evaluation itself needs no database. A formula has a main part and an optional part in
 * braces for the previous period, each with a tree of its own. Functions that only look for
 * account numbers work on the tokens without building a tree. Faults carry a position counted from
 * 1.
 */
#include "ledger/data/QLVykazFormula.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pelorn::ledger {

namespace {

// One spelling of a prefix and the amount it asks for. The text is matched with its case, so a
// capital "U" is no prefix.
struct TPrefixDef {
    const char* Text;
    TVykazAmount Amount;
};

// Two-letter prefixes first: "up343" is "up" and 343, never "u" and "p343".
constexpr TPrefixDef kPrefixes[] = {
    {"um", TVykazAmount::ZustatekMD},  {"pm", TVykazAmount::PSMD},        {"om", TVykazAmount::ObratMD},
    {"ud", TVykazAmount::ZustatekD},   {"pd", TVykazAmount::PSD},         {"od", TVykazAmount::ObratD},
    {"ua", TVykazAmount::AktivniZust}, {"up", TVykazAmount::PasivniZust}, {"u", TVykazAmount::Zustatek},
    {"p", TVykazAmount::PS},           {"o", TVykazAmount::Obrat},
};

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// Only ASCII counts. A letter with a diacritic or a digit of another script ends the number before
// it and is then reported as an unknown character.
bool IsAccountChar(QChar c) { return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// A text that ends too early answers false, so callers may ask at any position up to the end
// without checking the length first.
bool DigitsAt(const QString& s, qsizetype at, int count)
{
    if (at + count > s.size())
        return false;
    for (int i = 0; i < count; ++i)
        if (!IsDigit(s[at + i]))
            return false;
    return true;
}

bool AccountCharsAt(const QString& s, qsizetype at, int count)
{
    if (at + count > s.size())
        return false;
    for (int i = 0; i < count; ++i)
        if (!IsAccountChar(s[at + i]))
            return false;
    return true;
}

QString Quoted(QChar c) { return u"„"_s + c + u"“"_s; }

}  // namespace

// Built once, on the first call, in the order of kPrefixes, so the two-letter prefixes come before
// the one-letter ones here as well.
const QStringList& VykazAccountPrefixes()
{
    static const QStringList prefixes = [] {
        QStringList list;
        for (const TPrefixDef& p : kPrefixes)
            list << QString::fromLatin1(p.Text);
        return list;
    }();
    return prefixes;
}

// Works through the text in one pass, each branch moving i past what it has taken. On a fault it
// returns false but leaves the tokens found so far in the list, which AccountInFormula relies on.
bool TokenizeVykazFormula(const QString& formula, std::vector<TVykazToken>& tokens, TVykazFormulaError& error)
{
    tokens.clear();
    const QString& s = formula;
    qsizetype i = 0;
    const auto fail = [&error](qsizetype at, const QString& text) {
        // Offsets count from 0 inside the tokenizer and from 1 in tokens and messages.
        error.Position = int(at) + 1;
        error.Text = text;
        return false;
    };
    while (i < s.size()) {
        const QChar c = s[i];
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        TVykazToken t;
        t.Position = int(i) + 1;
        if (IsDigit(c)) {
            qsizetype j = i;
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            // A point belongs to the number only when a digit follows it: "12.5" is one number,
            // while the two points of "501..502" are left for the next check.
            if (j + 1 < s.size() && s[j] == u'.' && IsDigit(s[j + 1])) {
                ++j;
                while (j < s.size() && IsDigit(s[j]))
                    ++j;
            }
            // Without this check "501..502" would be reported as an unknown character at the first
            // point, which hides that the prefix is what it lacks.
            if (j + 1 < s.size() && s[j] == u'.' && s[j + 1] == u'.')
                return fail(i, u"rozsah účtů bez předpony"_s);
            if (j < s.size() && IsAccountChar(s[j]))
                return fail(j, u"chybné číslo"_s);
            t.Kind = TVykazTokenKind::Number;
            t.Number = s.mid(i, j - i).toDouble();
            tokens.push_back(t);
            i = j;
            continue;
        }
        // Only a capital R starts a row reference. "R12B" gives Row 12 with RowSpec B, while
        // "R12C" is a fault at the C.
        if (c == u'R') {
            qsizetype j = i + 1;
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            if (j == i + 1)
                return fail(j, u"chybí číslo řádku"_s);
            t.Kind = TVykazTokenKind::Row;
            t.Row = s.mid(i + 1, j - i - 1).toInt();
            if (j < s.size() && (s[j] == u'B' || s[j] == u'K'))
                t.RowSpec = s[j++];
            if (j < s.size() && IsAccountChar(s[j]))
                return fail(j, u"chybný odkaz na řádek"_s);
            tokens.push_back(t);
            i = j;
            continue;
        }
        const TPrefixDef* prefix = nullptr;
        // The search stops at the first prefix with a digit behind it. A match without one is
        // remembered too, so "u+" is reported as a missing account number and not as an unknown
        // character.
        for (const TPrefixDef& p : kPrefixes) {
            const QLatin1StringView text(p.Text);
            if (s.mid(i, text.size()) == text) {
                prefix = &p;
                if (i + text.size() < s.size() && IsDigit(s[i + text.size()]))
                    break;
                // "u" before a letter that makes no two-letter prefix: try the rest
            }
        }
        if (prefix) {
            const qsizetype at = i + QLatin1StringView(prefix->Text).size();
            if (!DigitsAt(s, at, 3))
                return fail(at, u"chybí číslo účtu (tři číslice)"_s);
            t.Prefix = QString::fromLatin1(prefix->Text);
            t.Amount = prefix->Amount;
            t.Account = s.mid(at, 3);
            qsizetype j = at + 3;
            // A range has exactly three digits on each side. In "u501..549" j stands after 501 and
            // moves on by five, the two points and the second number.
            if (s.mid(j, 2) == u".."_s) {
                if (!DigitsAt(s, j + 2, 3))
                    return fail(j + 2, u"chybí horní mez rozsahu (tři číslice)"_s);
                t.Kind = TVykazTokenKind::Range;
                t.AccountTo = s.mid(j + 2, 3);
                j += 5;
            } else {
                t.Kind = TVykazTokenKind::Account;
                // Three more letters or digits make a six-character account, as in "u311100". With
                // fewer, as in "u31110", the account stays 311 and the check below reports the
                // rest.
                if (AccountCharsAt(s, j, 3)) {
                    t.Account = s.mid(at, 6);
                    j += 3;
                }
            }
            // Also refuses a seventh character, and a range that starts from a six-character
            // account.
            if (j < s.size() && (IsAccountChar(s[j]) || s[j] == u'.'))
                return fail(j, u"chybné číslo účtu"_s);
            tokens.push_back(t);
            i = j;
            continue;
        }
        switch (c.unicode()) {
            case u'+':
                t.Kind = TVykazTokenKind::Plus;
                break;
            case u'-':
                t.Kind = TVykazTokenKind::Minus;
                break;
            case u'*':
                t.Kind = TVykazTokenKind::Times;
                break;
            case u'/':
                t.Kind = TVykazTokenKind::Divide;
                break;
            case u'(':
                t.Kind = TVykazTokenKind::LParen;
                break;
            case u')':
                t.Kind = TVykazTokenKind::RParen;
                break;
            case u'{':
                t.Kind = TVykazTokenKind::LBrace;
                break;
            case u'}':
                t.Kind = TVykazTokenKind::RBrace;
                break;
            default:
                return fail(i, u"neznámý znak %1"_s.arg(Quoted(c)));
        }
        tokens.push_back(t);
        ++i;
    }
    // The closing token stands one past the text. The parser never steps over it, so it can look
    // at the current token without checking bounds, and a fault at the end still has a position.
    TVykazToken end;
    end.Position = int(s.size()) + 1;
    tokens.push_back(end);
    return true;
}

// --- the parsed expression ---------------------------------------------------------------

struct TVykazNode {
    TVykazTokenKind Kind = TVykazTokenKind::Number;  // Plus/Minus/Times/Divide: binary; Minus with no right: negation
    double Number = 0;
    TVykazAmount Amount = TVykazAmount::Zustatek;
    QString Account, AccountTo;
    TVykazRowRef Row;
    std::unique_ptr<TVykazNode> Left, Right;
};

// Defined here, where TVykazNode is complete, because destroying or moving the owned tree needs
// its full type.
TVykazExpression::TVykazExpression() = default;
TVykazExpression::~TVykazExpression() = default;
TVykazExpression::TVykazExpression(TVykazExpression&&) noexcept = default;
TVykazExpression& TVykazExpression::operator=(TVykazExpression&&) noexcept = default;

namespace {

// Recurses through the tree. The parser gives every operator its operands, so the children are
// used without a null check; only the Right of a Minus may be missing.
double EvaluateNode(const TVykazNode& n, const TVykazValues& values)
{
    switch (n.Kind) {
        case TVykazTokenKind::Number:
            return n.Number;
        case TVykazTokenKind::Account:
            // The empty second account tells the implementation that a single account is meant and
            // not a range.
            return values.AccountAmount(n.Amount, n.Account, {});
        case TVykazTokenKind::Range:
            return values.AccountAmount(n.Amount, n.Account, n.AccountTo);
        case TVykazTokenKind::Row:
            return values.RowValue(n.Row);
        case TVykazTokenKind::Plus:
            return EvaluateNode(*n.Left, values) + EvaluateNode(*n.Right, values);
        case TVykazTokenKind::Minus:
            if (!n.Right)
                return -EvaluateNode(*n.Left, values);
            return EvaluateNode(*n.Left, values) - EvaluateNode(*n.Right, values);
        case TVykazTokenKind::Times:
            return EvaluateNode(*n.Left, values) * EvaluateNode(*n.Right, values);
        case TVykazTokenKind::Divide: {
            // The divisor is evaluated first; when it is exactly 0, the left side is not evaluated
            // at all.
            const double divisor = EvaluateNode(*n.Right, values);
            // A ratio of zero amounts prints 0 instead of stopping the statement.
            return divisor == 0 ? 0.0 : EvaluateNode(*n.Left, values) / divisor;
        }
        // Brackets and braces shape the tree but never become nodes of it.
        default:
            return 0;
    }
}

// Gathers the references from left to right and keeps each once, so R5+R5 gives one entry. A Row
// node has no children, hence the early return.
void CollectRows(const TVykazNode* n, std::vector<TVykazRowRef>& rows)
{
    if (!n)
        return;
    if (n->Kind == TVykazTokenKind::Row) {
        if (std::find(rows.begin(), rows.end(), n->Row) == rows.end())
            rows.push_back(n->Row);
        return;
    }
    CollectRows(n->Left.get(), rows);
    CollectRows(n->Right.get(), rows);
}

}  // namespace

double TVykazExpression::Evaluate(const TVykazValues& values) const
{
    // No tree means an empty formula or an empty pair of braces, and its value is 0.
    return m_root ? EvaluateNode(*m_root, values) : 0.0;
}

std::vector<TVykazRowRef> TVykazExpression::RowRefs() const
{
    std::vector<TVykazRowRef> rows;
    CollectRows(m_root.get(), rows);
    return rows;
}

// Recursive descent with one method per level of precedence: Sum calls Product, Product calls
// Factor, and Factor goes back to Sum for brackets, so 2+3*4 gives 14. The token list must end
// with the closing token and outlive the parser, which keeps only a reference to it.
class TVykazFormulaParser {
public:
    TVykazFormulaParser(const std::vector<TVykazToken>& tokens, TVykazFormulaError& error)
        : m_tokens(tokens), m_error(error)
    {
    }

    bool Parse(TVykazFormula& parsed)
    {
        // The main part may be missing: an empty text and "{p311}" are both accepted, with Main
        // left empty.
        if (!At(TVykazTokenKind::LBrace) && !At(TVykazTokenKind::End))
            if (!ParseInto(parsed.Main))
                return false;
        if (At(TVykazTokenKind::LBrace)) {
            ++m_at;
            // Set before the content is read, so an empty pair of braces can be told apart from no
            // braces.
            parsed.HasPrevious = true;
            if (!At(TVykazTokenKind::RBrace) && !ParseInto(parsed.Previous))
                return false;
            if (!At(TVykazTokenKind::RBrace))
                return Fail(Current().Kind == TVykazTokenKind::End ? u"chybí „}“"_s : Unexpected());
            ++m_at;
            if (!At(TVykazTokenKind::End))
                return Fail(u"za částí ve složených závorkách smí být jen konec vzorce"_s);
        }
        // Fail returns false, so the answer is true only when all tokens were used. "u311 u321"
        // ends here, at the second account, with the message about a missing sign.
        return At(TVykazTokenKind::End) || Fail(Unexpected());
    }

private:
    const TVykazToken& Current() const { return m_tokens[m_at]; }
    bool At(TVykazTokenKind kind) const { return Current().Kind == kind; }
    bool Fail(const QString& text)
    {
        // The position is that of the current token, so a method has to call this before it steps
        // on.
        m_error.Position = Current().Position;
        m_error.Text = text;
        return false;
    }
    // Chooses the message by the token that stands where an operator, a closing sign or the end
    // was due.
    QString Unexpected() const
    {
        switch (Current().Kind) {
            case TVykazTokenKind::RParen:
                return u"„)“ bez „(“"_s;
            case TVykazTokenKind::RBrace:
                return u"„}“ bez „{“"_s;
            case TVykazTokenKind::LBrace:
                return u"„{“ smí stát jen jednou, za hlavní částí vzorce"_s;
            case TVykazTokenKind::End:
                return u"neočekávaný konec vzorce"_s;
            default:
                return u"chybí znaménko mezi členy vzorce"_s;
        }
    }

    bool ParseInto(TVykazExpression& expression)
    {
        // The local root leaves the expression untouched until its whole part has parsed.
        std::unique_ptr<TVykazNode> root;
        if (!Sum(root))
            return false;
        expression.m_root = std::move(root);
        return true;
    }

    // One level of left-associative operators over the level below it.
    using TLevel = bool (TVykazFormulaParser::*)(std::unique_ptr<TVykazNode>&);
    // Each further operator takes everything read so far as its left side, so 10-4-3 gives 3 and
    // not 9. When an operand fails, its message is already set and false is just passed up.
    bool Binary(std::unique_ptr<TVykazNode>& out, TVykazTokenKind op1, TVykazTokenKind op2, TLevel operand)
    {
        if (!(this->*operand)(out))
            return false;
        while (At(op1) || At(op2)) {
            auto node = std::make_unique<TVykazNode>();
            node->Kind = Current().Kind;
            ++m_at;
            node->Left = std::move(out);
            if (!(this->*operand)(node->Right))
                return false;
            out = std::move(node);
        }
        return true;
    }
    bool Sum(std::unique_ptr<TVykazNode>& out)
    {
        return Binary(out, TVykazTokenKind::Plus, TVykazTokenKind::Minus, &TVykazFormulaParser::Product);
    }
    bool Product(std::unique_ptr<TVykazNode>& out)
    {
        return Binary(out, TVykazTokenKind::Times, TVykazTokenKind::Divide, &TVykazFormulaParser::Factor);
    }

    // Reads one operand together with its signs. A sign belongs to that operand alone, so -2*3 is
    // (-2)*3, and several may follow each other: --5 is 5.
    bool Factor(std::unique_ptr<TVykazNode>& out)
    {
        const TVykazToken& t = Current();
        switch (t.Kind) {
            case TVykazTokenKind::Minus: {
                ++m_at;
                auto node = std::make_unique<TVykazNode>();
                node->Kind = TVykazTokenKind::Minus;
                if (!Factor(node->Left))
                    return false;
                out = std::move(node);
                return true;
            }
            case TVykazTokenKind::Plus:
                ++m_at;
                // A leading plus changes nothing, so it leaves no node in the tree.
                return Factor(out);
            case TVykazTokenKind::LParen:
                ++m_at;
                if (!Sum(out))
                    return false;
                if (!At(TVykazTokenKind::RParen))
                    return Fail(At(TVykazTokenKind::End) ? u"chybí „)“"_s : Unexpected());
                ++m_at;
                return true;
            case TVykazTokenKind::Number:
            case TVykazTokenKind::Account:
            case TVykazTokenKind::Range:
            case TVykazTokenKind::Row: {
                auto node = std::make_unique<TVykazNode>();
                // Fields the kind does not use are copied along with their defaults; EvaluateNode
                // reads only those that belong to the kind.
                node->Kind = t.Kind;
                node->Number = t.Number;
                node->Amount = t.Amount;
                node->Account = t.Account;
                node->AccountTo = t.AccountTo;
                node->Row = {t.Row, t.RowSpec};
                ++m_at;
                out = std::move(node);
                return true;
            }
            case TVykazTokenKind::End:
                return Fail(u"neočekávaný konec vzorce"_s);
            case TVykazTokenKind::RParen:
                return Fail(u"„)“ bez „(“"_s);
            default:
                return Fail(u"chybí účet, řádek, číslo nebo „(“"_s);
        }
    }

    const std::vector<TVykazToken>& m_tokens;
    TVykazFormulaError& m_error;
    size_t m_at = 0;
};

bool ParseVykazFormula(const QString& formula, TVykazFormula& parsed, TVykazFormulaError& error)
{
    parsed = TVykazFormula();
    std::vector<TVykazToken> tokens;
    if (!TokenizeVykazFormula(formula, tokens, error))
        return false;
    TVykazFormulaParser parser(tokens, error);
    if (parser.Parse(parsed))
        return true;
    // The main part may be finished when the braces fail, so it is cleared and the caller never
    // receives half a formula.
    parsed = TVykazFormula();
    return false;
}

// Judges the syntax alone; whether the accounts and rows named exist is not looked at. An empty
// answer means no fault.
QString VykazFormulaFault(const QString& formula)
{
    TVykazFormula parsed;
    TVykazFormulaError error;
    if (ParseVykazFormula(formula, parsed, error))
        return {};
    return u"Chyba ve vzorci na pozici %1: %2."_s.arg(error.Position).arg(error.Text);
}

// Works on the tokens without parsing, so "u311 u321" gives both numbers although no operator
// joins them. A range adds its two bounds and not what lies between, "u501..503" giving 501 and
// 503, and an account named twice is listed twice.
bool VykazFormulaAccounts(const QString& formula, QStringList& accounts, TVykazFormulaError& error)
{
    accounts.clear();
    std::vector<TVykazToken> tokens;
    if (!TokenizeVykazFormula(formula, tokens, error))
        return false;
    for (const TVykazToken& t : tokens) {
        if (t.Kind == TVykazTokenKind::Account || t.Kind == TVykazTokenKind::Range)
            accounts << t.Account;
        if (t.Kind == TVykazTokenKind::Range)
            accounts << t.AccountTo;
    }
    return true;
}

// Answers the first fault found, or an empty text. Row references are not looked up, since the
// other rows of the statement are not known here; ComputeVykaz resolves them.
QString CheckVykazFormula(const QString& formula, const QSet<QString>& chart)
{
    TVykazFormula parsed;
    TVykazFormulaError error;
    if (!ParseVykazFormula(formula, parsed, error))
        return u"chyba na pozici %1: %2"_s.arg(error.Position).arg(error.Text);
    std::vector<TVykazToken> tokens;
    // Tokenizing again cannot fail, because the same text has just been parsed.
    TokenizeVykazFormula(formula, tokens, error);
    for (const TVykazToken& t : tokens) {
        if (t.Kind == TVykazTokenKind::Account && !chart.contains(t.Account))
            return u"účet %1 není v účtovém rozvrhu"_s.arg(t.Account);
        // One three-character account of the chart inside the range is enough; the bounds
        // themselves need not be in the chart.
        if (t.Kind == TVykazTokenKind::Range && std::none_of(chart.cbegin(), chart.cend(), [&t](const QString& ucet) {
                return ucet.size() == 3 && t.Account <= ucet && ucet <= t.AccountTo;
            }))
            return u"rozsah %1..%2 nezahrnuje žádný účet rozvrhu"_s.arg(t.Account, t.AccountTo);
    }
    return {};
}

// --- the accounts of a formula's parts ---------------------------------------------------

void SplitFormulaBraces(const QString& formula, QString& inside, QString& outside)
{
    inside.clear();
    outside.clear();
    int depth = 0;
    // The depth changes before the character is placed, so the opening brace goes inside and the
    // closing one outside: "u311{p321}" gives "{p321" and "u311}". Both parts can still be
    // tokenized, as a lone brace is a token of its own.
    for (const QChar c : formula) {
        if (c == u'{')
            ++depth;
        else if (c == u'}')
            --depth;
        (depth > 0 ? inside : outside) += c;
    }
}

bool AccountInFormula(const QString& ucet, const QString& formulaPart)
{
    // Every text starts with an empty one, so an empty ucet would match the first account of the
    // formula.
    if (ucet.isEmpty())
        return false;
    // The tokens the evaluator reads; a part with a fault gives those before it.
    std::vector<TVykazToken> tokens;
    TVykazFormulaError error;
    TokenizeVykazFormula(formulaPart, tokens, error);
    for (const TVykazToken& t : tokens) {
        if (t.Kind != TVykazTokenKind::Account && t.Kind != TVykazTokenKind::Range)
            continue;
        // The beginning of a number is enough: "31" is found in "u311".
        if (t.Account.startsWith(ucet))
            return true;
        // The bounds are compared as text, so 520 is found in "u501..549" although the formula
        // does not spell it out.
        if (t.Kind == TVykazTokenKind::Range && t.Account <= ucet && ucet <= t.AccountTo)
            return true;
    }
    return false;
}

}  // namespace pelorn::ledger
