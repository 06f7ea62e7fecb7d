/*
 * Turns the text of a filter into a tree of conditions and answers it in two ways: record by
 * record, or as an SQL condition with bound values. Parse runs FilterParser over the tokens of
 * Lexer, one token ahead, and makes sure that each comparison has a field on its left. Evaluate
 * walks the tree and reads values through a lookup; ToSql walks the same tree and answers false
 * where a part has no SQL form here. ToSqlConjuncts keeps just those sides of an AND that
 * translate, so its condition can be weaker than the filter.
 */
#include "platform/dataset/FilterExpr.h"

#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TField.h"

#include <QCollator>
#include <QLocale>

#include <cmath>
#include <cstdint>

namespace pelorn::dataset {

namespace {

// Throws and never returns, so the lexer and the parser can call it where a value would otherwise
// have to follow, as at the end of next().
[[noreturn]] void syntaxError(const QString& detail)
{
    throw EDatabaseError(QStringLiteral("Chybný výraz filtru: %1").arg(detail));
}

// Keywords have no type of their own: AND, OR, NOT, IS, NULL, TRUE and FALSE arrive as Ident, and
// the parser tells them apart with isKeyword where the grammar expects them.
enum class Tok { End, Ident, Text, Number, LParen, RParen, Op };

struct Token {
    Tok type = Tok::End;
    QString text;
    // Counted from zero; the messages add 1 for the user.
    int pos = 0;
};

// Cuts the text into tokens on demand, one per call of next(), and keeps answering End once the
// text is used up.
class Lexer {
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        t.pos = m_i;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('(')) {
            ++m_i;
            t.type = Tok::LParen;
            return t;
        }
        if (c == QLatin1Char(')')) {
            ++m_i;
            t.type = Tok::RParen;
            return t;
        }
        // Two quotes in a row inside the text stand for one and do not end it: 'a''b' gives a'b,
        // while '' alone gives an empty text.
        if (c == QLatin1Char('\'')) {
            ++m_i;
            QString text;
            for (;;) {
                if (m_i >= m_s.size())
                    syntaxError(QStringLiteral("neukončený text"));
                if (m_s[m_i] == QLatin1Char('\'')) {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                text += m_s[m_i++];
            }
            t.type = Tok::Text;
            t.text = text;
            return t;
        }
        // The name is taken as it stands up to the first closing sign, spaces included, so [Datum
        // od] is one token. There is no escape for the closing sign.
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int end = m_s.indexOf(close, m_i + 1);
            if (end < 0)
                syntaxError(QStringLiteral("neukončený název položky"));
            t.type = Tok::Ident;
            t.text = m_s.mid(m_i + 1, end - m_i - 1);
            m_i = end + 1;
            return t;
        }
        // A minus or a point begins a number just when a digit or a point follows. The run then
        // takes all digits and points, so 1.2.3 is one token here and is refused later, when
        // parseOperand converts it.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && m_i + 1 < m_s.size() &&
                            (m_s[m_i + 1].isDigit() || m_s[m_i + 1] == QLatin1Char('.')))) {
            int j = m_i + 1;
            while (j < m_s.size() && (m_s[j].isDigit() || m_s[j] == QLatin1Char('.')))
                ++j;
            t.type = Tok::Number;
            t.text = m_s.mid(m_i, j - m_i);
            m_i = j;
            return t;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = m_i + 1;
            while (j < m_s.size() && (m_s[j].isLetterOrNumber() || m_s[j] == QLatin1Char('_')))
                ++j;
            t.type = Tok::Ident;
            t.text = m_s.mid(m_i, j - m_i);
            m_i = j;
            return t;
        }
        // The two-character operators must come before the one-character ones they begin with;
        // otherwise "<=" would be cut into "<" and "=", and the parser would meet "=" where it
        // expects an operand.
        static const char* const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
        for (const char* op : ops) {
            const QLatin1String o(op);
            if (m_s.mid(m_i, o.size()) == o) {
                m_i += o.size();
                t.type = Tok::Op;
                t.text = o;
                return t;
            }
        }
        syntaxError(QStringLiteral("neočekávaný znak '%1'").arg(c));
    }

private:
    // A reference, not a copy: the text must outlive the lexer, as it does during
    // FilterExpr::Parse.
    const QString& m_s;
    int m_i = 0;
};

// Asks for an Ident, so a quoted text such as 'or' never passes for a keyword. Letter case does
// not matter.
bool isKeyword(const Token& t, const char* word)
{
    return t.type == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isTextType(TFieldType t) { return t == TFieldType::ftString || t == TFieldType::ftMemo; }

// The literal converted to the field's kind of value; an invalid QVariant
// with ok=false when it cannot be.
QVariant coerceLiteral(const TField* field, const FilterExpr::Operand& op, bool& ok)
{
    ok = true;
    // NULL fits every field type. It stays an invalid QVariant with ok left true, and the
    // comparison code gives it its meaning.
    if (op.literal.isNull())
        return QVariant();
    switch (field->DataType()) {
        case TFieldType::ftString:
        case TFieldType::ftMemo:
            // A number compared with a text field becomes text of at most 15 significant digits
            // without trailing zeros: 12 gives "12" and 0.1 gives "0.1".
            if (op.literal.typeId() == QMetaType::Double) {
                return QString::number(op.literal.toDouble(), 'g', 15);
            }
            return op.literal.toString();
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: {
            if (op.literal.typeId() == QMetaType::Double)
                return op.literal;
            // A quoted number, as in Pocet > '5', arrives as text and has to be parsed first.
            const auto v = ParseFloatText(op.literal.toString());
            if (!v) {
                ok = false;
                return QVariant();
            }
            return *v;
        }
        case TFieldType::ftBoolean: {
            if (op.literal.typeId() == QMetaType::Bool)
                return op.literal;
            // A number literal arrives here as a double whose text is "1" or "0", so Pole = 1 and
            // Pole = '1' both mean true. Another number, such as 2, is refused.
            const QString s = op.literal.toString().trimmed().toUpper();
            if (s == QLatin1String("TRUE") || s == QLatin1String("1"))
                return true;
            if (s == QLatin1String("FALSE") || s == QLatin1String("0"))
                return false;
            ok = false;
            return QVariant();
        }
        case TFieldType::ftDate: {
            const auto d = ParseDateText(op.literal.toString());
            if (!d) {
                ok = false;
                return QVariant();
            }
            return *d;
        }
        case TFieldType::ftTime: {
            const auto t = ParseTimeText(op.literal.toString());
            if (!t) {
                ok = false;
                return QVariant();
            }
            return *t;
        }
        case TFieldType::ftDateTime: {
            const auto dt = ParseDateTimeText(op.literal.toString());
            if (!dt) {
                ok = false;
                return QVariant();
            }
            return *dt;
        }
        // Fields of the remaining types cannot be compared with a literal: the evaluation throws
        // and the SQL translation answers false.
        default:
            ok = false;
            return QVariant();
    }
}

// Cmp is the result of a three-way comparison, left against right. Just its sign counts, so a
// collator's result can be passed on unchanged.
bool applyOp(FilterExpr::Op op, int cmp)
{
    switch (op) {
        case FilterExpr::Op::Eq:
            return cmp == 0;
        case FilterExpr::Op::Ne:
            return cmp != 0;
        case FilterExpr::Op::Lt:
            return cmp < 0;
        case FilterExpr::Op::Le:
            return cmp <= 0;
        case FilterExpr::Op::Gt:
            return cmp > 0;
        case FilterExpr::Op::Ge:
            return cmp >= 0;
    }
    return false;
}

// The operator that keeps the meaning when the two sides change places: 5 < Pocet becomes Pocet >
// 5. Equality and inequality read the same both ways.
FilterExpr::Op mirror(FilterExpr::Op op)
{
    switch (op) {
        case FilterExpr::Op::Lt:
            return FilterExpr::Op::Gt;
        case FilterExpr::Op::Le:
            return FilterExpr::Op::Ge;
        case FilterExpr::Op::Gt:
            return FilterExpr::Op::Lt;
        case FilterExpr::Op::Ge:
            return FilterExpr::Op::Le;
        default:
            return op;
    }
}

const char* sqlOp(FilterExpr::Op op)
{
    switch (op) {
        case FilterExpr::Op::Eq:
            return "=";
        case FilterExpr::Op::Ne:
            return "<>";
        case FilterExpr::Op::Lt:
            return "<";
        case FilterExpr::Op::Le:
            return "<=";
        case FilterExpr::Op::Gt:
            return ">";
        case FilterExpr::Op::Ge:
            return ">=";
    }
    return "=";
}

// Conditions that hold always and never, in the form both engines read as
// a truth value (a bare 1 or 0 is no condition to the server).
const QString kSqlTrue = QStringLiteral("(1 = 1)");
const QString kSqlFalse = QStringLiteral("(1 = 0)");

// Length of a text as SQL's length() and substr() count it: in characters.
int sqlLength(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

// A case-sensitive wildcard comparison ("*" any run of characters) of the
// column in SQL that both engines read alike; neither GLOB nor a
// case-sensitive LIKE is common to them. The text (NULL read as empty) must
// be long enough, begin with the part before the first "*", end with the
// part after the last one and contain the part between them, each tested
// exactly with substr, length and replace; every part and length is bound.
// Answers false for a pattern with more than one part between stars: their
// order needs a position search the engines spell differently, so such a
// pattern is left to the per-record evaluation.
bool wildcardSql(const QString& column, const QString& pattern, bool negated, QString& sql, QVariantList& params)
{
    // For "a*b*c" the head is a, the middle b and the tail c; "*b*" has an empty head and tail.
    // Empty parts between adjoining stars are dropped, so "a**c" is treated as "a*c". The pattern
    // must hold at least one star, or the head and the tail would be the same part.
    const QStringList parts = pattern.split(QLatin1Char('*'));
    const QString head = parts.first();
    const QString tail = parts.last();
    QStringList middle;
    for (int i = 1; i + 1 < parts.size(); ++i) {
        if (!parts[i].isEmpty())
            middle << parts[i];
    }
    if (middle.size() > 1)
        return false;
    // NULL becomes an empty text here, so every test below gives true or false, never NULL.
    const QString text = QStringLiteral("COALESCE(%1,'')").arg(column);
    const int headLength = sqlLength(head);
    const int tailLength = sqlLength(tail);
    const int middleLength = middle.isEmpty() ? 0 : sqlLength(middle.first());
    QStringList tests;
    QVariantList values;
    if (headLength > 0) {
        tests << QStringLiteral("substr(%1, 1, ?) = ?").arg(text);
        values << headLength << head;
    }
    // SQL counts characters from 1: in a text of 5 characters a tail of 2 starts at 5 - 2 + 1 = 4.
    if (tailLength > 0) {
        tests << QStringLiteral("substr(%1, length(%1) - ? + 1) = ?").arg(text);
        values << tailLength << tail;
    }
    // Traced for "a*b*c" and the text "axbyc": between head and tail lies "xby", and without the
    // "b" two characters remain. 2 is less than 5 - 2, so the part was found.
    if (middleLength > 0) {
        // Found between the head and the tail when removing it shortens them.
        tests << QStringLiteral("length(replace(substr(%1, ? + 1, length(%1) - ?), ?, '')) < length(%1) - ?").arg(text);
        // In the order of the question marks in the test above; a change to one needs the same
        // change to the other.
        values << headLength << headLength + tailLength << middle.first() << headLength + tailLength;
    }
    QString condition;
    // A pattern made of stars alone leaves nothing to test and matches every text, NULL included.
    if (tests.isEmpty()) {
        condition = kSqlTrue;
    } else {
        // The length test guards the others: no substring of a negative
        // length is ever asked for.
        condition = QStringLiteral("(CASE WHEN length(%1) >= ? THEN (%2) ELSE %3 END)")
                        .arg(text, tests.join(QStringLiteral(" AND ")), kSqlFalse);
        // The question mark of the length test comes first in the SQL, so its value goes to the
        // front. The sum also keeps head and tail from overlapping: "ab*ba" needs four characters,
        // so "aba" does not match although it begins and ends as asked.
        values.prepend(headLength + tailLength + middleLength);
    }
    sql = negated ? QStringLiteral("(NOT %1)").arg(condition) : condition;
    params << values;
    return true;
}

// The range of stored values of an integer field.
bool integerRange(TFieldType type, qint64& low, qint64& high)
{
    switch (type) {
        case TFieldType::ftSmallint:
            low = -32768;
            high = 32767;
            return true;
        case TFieldType::ftInteger:
            low = INT32_MIN;
            high = INT32_MAX;
            return true;
        case TFieldType::ftLargeint:
            low = INT64_MIN;
            high = INT64_MAX;
            return true;
        // No range: low and high stay as they were, and the caller treats the field as a
        // non-integer one.
        default:
            return false;
    }
}

}  // namespace

// A recursive descent parser. The nesting of the methods gives the precedence: parseOr calls
// parseAnd, which calls parseNot, which calls parsePrimary, so a = 1 or b = 2 and c = 3 reads as a
// = 1 or (b = 2 and c = 3). M_tok is the first token not yet used; the constructor loads it, and
// each method leaves it just behind the part it has read.
class FilterParser {
public:
    explicit FilterParser(const QString& text) : m_lexer(text) { advance(); }

    std::unique_ptr<FilterExpr> parse()
    {
        if (m_tok.type == Tok::End)
            syntaxError(QStringLiteral("prázdný výraz"));
        auto e = parseOr();
        // A whole condition can end before the text does, as in a = 1 b = 2. Without this test the
        // rest would be silently ignored.
        if (m_tok.type != Tok::End)
            syntaxError(QStringLiteral("nečekaný text na pozici %1").arg(m_tok.pos + 1));
        return e;
    }

private:
    void advance() { m_tok = m_lexer.next(); }

    std::unique_ptr<FilterExpr> parseOr()
    {
        auto left = parseAnd();
        // The tree grows to the left: a or b or c becomes (a or b) or c. Each Or node thus has
        // exactly two children, which Evaluate and ToSql rely on when they read the first and the
        // second.
        while (isKeyword(m_tok, "or")) {
            advance();
            auto node = std::make_unique<FilterExpr>();
            node->m_kind = FilterExpr::Kind::Or;
            node->m_children.push_back(std::move(left));
            node->m_children.push_back(parseAnd());
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<FilterExpr> parseAnd()
    {
        auto left = parseNot();
        // Built to the left with two children, like the Or nodes.
        while (isKeyword(m_tok, "and")) {
            advance();
            auto node = std::make_unique<FilterExpr>();
            node->m_kind = FilterExpr::Kind::And;
            node->m_children.push_back(std::move(left));
            node->m_children.push_back(parseNot());
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<FilterExpr> parseNot()
    {
        // Calls itself, so NOT can be repeated. It binds tighter than AND: not a = 1 and b = 2
        // negates just a = 1.
        if (isKeyword(m_tok, "not")) {
            advance();
            auto node = std::make_unique<FilterExpr>();
            node->m_kind = FilterExpr::Kind::Not;
            node->m_children.push_back(parseNot());
            return node;
        }
        return parsePrimary();
    }

    // Reads one field name or literal and steps past it. A plain word that is no keyword is taken
    // as a field name; whether such a field exists is not known at this point.
    FilterExpr::Operand parseOperand()
    {
        FilterExpr::Operand op;
        switch (m_tok.type) {
            case Tok::Text:
                op.literal = m_tok.text;
                op.isText = true;
                break;
            case Tok::Number: {
                bool ok = false;
                const double v = m_tok.text.toDouble(&ok);
                if (!ok)
                    syntaxError(QStringLiteral("chybné číslo '%1'").arg(m_tok.text));
                op.literal = v;
                break;
            }
            case Tok::Ident:
                if (isKeyword(m_tok, "null")) {
                    op.literal = QVariant();
                } else if (isKeyword(m_tok, "true")) {
                    op.literal = true;
                } else if (isKeyword(m_tok, "false")) {
                    op.literal = false;
                } else if (isKeyword(m_tok, "and") || isKeyword(m_tok, "or") || isKeyword(m_tok, "not")) {
                    // Catches a missing operand, as in Pocet > and, which would otherwise be read
                    // as a field called "and".
                    syntaxError(QStringLiteral("chybí položka nebo hodnota na pozici %1").arg(m_tok.pos + 1));
                } else {
                    op.isField = true;
                    op.field = m_tok.text;
                }
                break;
            default:
                syntaxError(QStringLiteral("chybí položka nebo hodnota na pozici %1").arg(m_tok.pos + 1));
        }
        advance();
        return op;
    }

    std::unique_ptr<FilterExpr> parsePrimary()
    {
        // A parenthesis opens a whole condition, not an operand, so (Pocet) > 5 is refused: inside
        // the parentheses a comparison is expected after Pocet.
        if (m_tok.type == Tok::LParen) {
            advance();
            auto e = parseOr();
            if (m_tok.type != Tok::RParen)
                syntaxError(QStringLiteral("chybí pravá závorka"));
            advance();
            return e;
        }
        auto node = std::make_unique<FilterExpr>();
        node->m_left = parseOperand();
        // IS takes NULL or NOT NULL and nothing else, and it needs a field before it.
        if (isKeyword(m_tok, "is")) {
            advance();
            bool negated = false;
            if (isKeyword(m_tok, "not")) {
                negated = true;
                advance();
            }
            if (!isKeyword(m_tok, "null"))
                syntaxError(QStringLiteral("za IS musí následovat NULL"));
            advance();
            if (!node->m_left.isField)
                syntaxError(QStringLiteral("IS NULL patří za název položky"));
            node->m_kind = FilterExpr::Kind::IsNull;
            node->m_negated = negated;
            return node;
        }
        if (m_tok.type != Tok::Op)
            syntaxError(QStringLiteral("chybí porovnání na pozici %1").arg(m_tok.pos + 1));
        const QString o = m_tok.text;
        advance();
        node->m_kind = FilterExpr::Kind::Compare;
        if (o == QLatin1String("="))
            node->m_op = FilterExpr::Op::Eq;
        else if (o == QLatin1String("<>") || o == QLatin1String("!="))
            node->m_op = FilterExpr::Op::Ne;
        else if (o == QLatin1String("<"))
            node->m_op = FilterExpr::Op::Lt;
        else if (o == QLatin1String("<="))
            node->m_op = FilterExpr::Op::Le;
        else if (o == QLatin1String(">"))
            node->m_op = FilterExpr::Op::Gt;
        else
            node->m_op = FilterExpr::Op::Ge;
        node->m_right = parseOperand();
        // Brings the field to the left, so that later code can take its type from m_left alone: 5
        // < Pocet is stored as Pocet > 5. Two fields keep their order.
        if (!node->m_left.isField && node->m_right.isField) {
            std::swap(node->m_left, node->m_right);
            node->m_op = mirror(node->m_op);
        }
        // Still no field on the left means two literals, as in 1 = 1.
        if (!node->m_left.isField)
            syntaxError(QStringLiteral("porovnání musí obsahovat položku"));
        return node;
    }

    Lexer m_lexer;
    Token m_tok;
};

// Throws EDatabaseError when the text is empty or malformed; a tree that comes back is complete.
std::unique_ptr<FilterExpr> FilterExpr::Parse(const QString& text)
{
    FilterParser parser(text);
    return parser.parse();
}

// Answers with plain true or false, also for NULL values, so Not is a simple reversal. The second
// side of And and Or is skipped when the first one decides, and then its literals are not checked
// either. The lookup must answer with a field for each name used, because the result is read at
// once.
bool FilterExpr::Evaluate(const FieldLookup& field, TFilterOptions options) const
{
    switch (m_kind) {
        case Kind::Constant:
            return m_constant;
        case Kind::And:
            return m_children[0]->Evaluate(field, options) && m_children[1]->Evaluate(field, options);
        case Kind::Or:
            return m_children[0]->Evaluate(field, options) || m_children[1]->Evaluate(field, options);
        case Kind::Not:
            return !m_children[0]->Evaluate(field, options);
        case Kind::IsNull: {
            const bool isNull = field(m_left.field)->IsNull();
            return m_negated ? !isNull : isNull;
        }
        case Kind::Compare:
            return evalCompare(field, options);
    }
    return false;
}

bool FilterExpr::evalCompare(const FieldLookup& lookup, TFilterOptions options) const
{
    const TField* field = lookup(m_left.field);
    const bool ci = options & foCaseInsensitive;
    const bool text = isTextType(field->DataType());
    QVariant a = field->Value();
    QVariant b;
    if (m_right.isField) {
        b = lookup(m_right.field)->Value();
    } else {
        bool ok = true;
        b = coerceLiteral(field, m_right, ok);
        // The parser does not know the field types, so a literal that does not fit, such as 'abc'
        // for a number, is found here, when a record is evaluated.
        if (!ok) {
            throw EDatabaseError(QStringLiteral("Chybný výraz filtru: hodnotu '%1' nelze porovnat s položkou '%2'")
                                     .arg(m_right.literal.toString(), field->FieldName()));
        }
    }
    // The type of the left field alone decides whether the two sides are compared as text.
    if (text) {
        // Empty text and NULL are one value.
        const QString sa = a.isNull() ? QString() : a.toString();
        const QString sb = b.isNull() ? QString() : b.toString();
        // Stars work as wildcards just in a literal, with = or <>, and while foNoPartialCompare is
        // off. In the value of a field, or after an operator such as <, a star is an ordinary
        // character.
        if (!m_right.isField && !(options & foNoPartialCompare) && sb.contains(QLatin1Char('*')) &&
            (m_op == Op::Eq || m_op == Op::Ne)) {
            const bool match = WildcardMatch(sb, sa, ci);
            return m_op == Op::Eq ? match : !match;
        }
        // Equality asks the collator just when case is ignored; otherwise the two texts must be
        // identical character by character.
        if (m_op == Op::Eq || m_op == Op::Ne) {
            const bool same = ci ? CzechCompare(sa, sb, true) == 0 : sa == sb;
            return m_op == Op::Eq ? same : !same;
        }
        return applyOp(m_op, CzechCompare(sa, sb, ci));
    }
    // NULL equals NULL and differs from every value, but it has no place in the order: <, <=, >
    // and >= are false as soon as one side is NULL, even when both are.
    if (a.isNull() || b.isNull()) {
        const bool bothNull = a.isNull() && b.isNull();
        if (m_op == Op::Eq)
            return bothNull;
        if (m_op == Op::Ne)
            return !bothNull;
        return false;
    }
    return applyOp(m_op, CompareValues(a, b, ci));
}

// Collects the SQL and its values in locals and appends them at the very end, so a false answer
// leaves the caller's sql and params untouched. The values must stand in the order of their
// question marks, which is why the left child is translated before the right one.
bool FilterExpr::ToSql(const FilterSqlContext& context, TFilterOptions options, QString& sql,
                       QVariantList& params) const
{
    QString out;
    QVariantList outParams;
    switch (m_kind) {
        case Kind::Constant:
            out = m_constant ? kSqlTrue : kSqlFalse;
            break;
        case Kind::And:
        case Kind::Or: {
            QString a, b;
            if (!m_children[0]->ToSql(context, options, a, outParams))
                return false;
            // One side that cannot be translated fails the whole node: an OR without one of its
            // sides would lose the rows which that side lets in.
            if (!m_children[1]->ToSql(context, options, b, outParams))
                return false;
            // The parentheses keep the grouping of the tree whatever the precedence in SQL. All
            // three texts are filled in by one arg call, so a percent sign with a digit inside a
            // child's SQL is not taken for a place to fill.
            out = QStringLiteral("(%1 %2 %3)")
                      .arg(a, m_kind == Kind::And ? QStringLiteral("AND") : QStringLiteral("OR"), b);
            break;
        }
        case Kind::Not: {
            QString a;
            if (!m_children[0]->ToSql(context, options, a, outParams))
                return false;
            out = QStringLiteral("(NOT %1)").arg(a);
            break;
        }
        case Kind::IsNull: {
            const TField* field = context.field(m_left.field);
            if (!field)
                return false;
            out = QStringLiteral("(%1 %2)").arg(context.column(field),
                                                m_negated ? QStringLiteral("IS NOT NULL") : QStringLiteral("IS NULL"));
            break;
        }
        case Kind::Compare:
            if (!compareSql(context, options, out, outParams))
                return false;
            break;
    }
    sql += out;
    params += outParams;
    return true;
}

// Translates one comparison, and answers false for what should be left to evalCompare, such as a
// field that is not of kind fkData.
bool FilterExpr::compareSql(const FilterSqlContext& context, TFilterOptions options, QString& sql,
                            QVariantList& params) const
{
    const TField* field = context.field(m_left.field);
    if (!field || field->FieldKind() != TFieldKind::fkData)
        return false;
    const QString col = context.column(field);
    const bool ci = options & foCaseInsensitive;
    const bool text = isTextType(field->DataType());
    if (m_right.isField) {
        const TField* other = context.field(m_right.field);
        // Two fields are compared in SQL just when they have the same type and neither is text.
        // Text follows the Czech rules and treats NULL as empty, which the plain operators below
        // would not do.
        if (!other || other->FieldKind() != TFieldKind::fkData || text || isTextType(other->DataType()) ||
            other->DataType() != field->DataType()) {
            return false;
        }
        const QString col2 = context.column(other);
        // A plain = gives NULL for two NULL columns, while evalCompare calls them equal; the
        // DISTINCT forms treat NULL as a value of its own.
        if (m_op == Op::Eq)
            sql = QStringLiteral("(%1 IS NOT DISTINCT FROM %2)").arg(col, col2);
        else if (m_op == Op::Ne)
            sql = QStringLiteral("(%1 IS DISTINCT FROM %2)").arg(col, col2);
        else
            sql = QStringLiteral("(%1 %2 %3)").arg(col, QLatin1String(sqlOp(m_op)), col2);
        return true;
    }
    bool ok = true;
    const QVariant value = coerceLiteral(field, m_right, ok);
    // No exception here: the per-record evaluation raises the error with its message.
    if (!ok)
        return false;
    if (text) {
        const QString s = value.isNull() ? QString() : value.toString();
        if (!(options & foNoPartialCompare) && s.contains(QLatin1Char('*')) && (m_op == Op::Eq || m_op == Op::Ne)) {
            // Case-insensitive: the Czech case folding of the evaluation has
            // no exact counterpart common to both engines; evaluated per record.
            if (ci)
                return false;
            return wildcardSql(col, s, m_op == Op::Ne, sql, params);
        }
        if (ci && context.caseInsensitiveCollation.isEmpty())
            return false;
        const QString collate = ci ? QStringLiteral(" COLLATE ") + context.caseInsensitiveCollation : QString();
        // NULL and '' are one value, the smallest there is. So nothing is less than it, everything
        // is greater or equal, <= means the same as =, and > the same as <>. No value needs to be
        // bound.
        if (s.isEmpty()) {
            switch (m_op) {
                case Op::Eq:
                case Op::Le:
                    sql = QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
                    return true;
                case Op::Ne:
                case Op::Gt:
                    sql = QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(col);
                    return true;
                case Op::Lt:
                    sql = kSqlFalse;
                    return true;
                case Op::Ge:
                    sql = kSqlTrue;
                    return true;
            }
        }
        if (m_op == Op::Eq) {
            sql = QStringLiteral("(%1%2 = ?)").arg(col, collate);
        } else if (m_op == Op::Ne) {
            // NULL <> ? gives NULL and would drop the row, although an empty text does differ from
            // the non-empty one asked for.
            sql = QStringLiteral("(%1 IS NULL OR %1%2 <> ?)").arg(col, collate);
        } else {
            const QString order = ci ? collate
                                     : (context.caseSensitiveCollation.isEmpty()
                                            ? QString()
                                            : QStringLiteral(" COLLATE ") + context.caseSensitiveCollation);
            // COALESCE lets a NULL column take its place in the order as an empty text, so Nazev <
            // 'b' keeps such a row.
            sql = QStringLiteral("(COALESCE(%1,'')%2 %3 ?)").arg(col, order, QLatin1String(sqlOp(m_op)));
        }
        params << context.toStorage(field, s);
        return true;
    }
    // The same answers as evalCompare gives for a NULL literal: equality and inequality become
    // tests for NULL, and an order comparison never holds.
    if (value.isNull()) {
        if (m_op == Op::Eq)
            sql = QStringLiteral("(%1 IS NULL)").arg(col);
        else if (m_op == Op::Ne)
            sql = QStringLiteral("(%1 IS NOT NULL)").arg(col);
        else
            sql = kSqlFalse;
        return true;
    }
    Op op = m_op;
    QVariant stored;
    qint64 low = 0, high = 0;
    if (integerRange(field->DataType(), low, high)) {
        // An integer column meets an integer in its range: the server reads
        // the bound value as the column's type and refuses 2.5 or 40000 for
        // a smallint. A bound between two integers moves to the one that
        // gives the same rows (Pocet > 2.5 is Pocet >= 3); beyond the range
        // the answer is known without the value.
        const double v = value.toDouble();
        double k = v;
        // The operator stays and just the bound moves. With 2.5, < becomes < 3, >= becomes >= 3,
        // <= becomes <= 2 and > becomes > 2. No integer equals 2.5, so = never holds and <> holds
        // for every row, NULL included.
        if (v != std::floor(v)) {
            switch (op) {
                case Op::Eq:
                    sql = kSqlFalse;
                    return true;
                case Op::Ne:
                    sql = kSqlTrue;
                    return true;
                case Op::Lt:
                case Op::Ge:
                    k = std::ceil(v);
                    break;
                case Op::Le:
                case Op::Gt:
                    k = std::floor(v);
                    break;
            }
        }
        // INT64_MAX has no double of its own: 2^63 is the first value above.
        const double past = high == INT64_MAX ? std::ldexp(1.0, 63) : static_cast<double>(high) + 1;
        const bool above = k >= past;
        const bool below = k < static_cast<double>(low);
        if (above || below) {
            // For a smallint and 40000, < and <= hold for every stored value, hence IS NOT NULL,
            // while =, > and >= hold for none. With -40000 it is > and >= that hold. The <> case
            // includes the NULL rows.
            const bool all = above ? (op == Op::Lt || op == Op::Le) : (op == Op::Gt || op == Op::Ge);
            if (op == Op::Ne)
                sql = kSqlTrue;
            else if (all)
                sql = QStringLiteral("(%1 IS NOT NULL)").arg(col);
            else
                sql = kSqlFalse;
            return true;
        }
        // The cast is defined because the range test above has already sent away whatever does not
        // fit.
        stored = static_cast<qlonglong>(k);
    } else if (field->DataType() == TFieldType::ftFloat || field->DataType() == TFieldType::ftCurrency) {
        stored = value.toDouble();
    } else {
        stored = context.toStorage(field, value);
    }
    // Without the NULL test, <> would give NULL for a NULL column and drop a row that evalCompare
    // keeps.
    if (op == Op::Ne)
        sql = QStringLiteral("(%1 IS NULL OR %1 <> ?)").arg(col);
    else
        sql = QStringLiteral("(%1 %2 ?)").arg(col, QLatin1String(sqlOp(op)));
    params << stored;
    return true;
}

// Goes down through nested ANDs and leaves out the sides that do not translate; an OR or a NOT is
// taken whole or not at all. True means that at least one part was translated, not that all were:
// Pocet > 5 and Nazev = '*a*b*' gives just the test of Pocet, and the other condition still has to
// be evaluated on the rows.
bool FilterExpr::ToSqlConjuncts(const FilterSqlContext& context, TFilterOptions options, QString& sql,
                                QVariantList& params) const
{
    if (m_kind != Kind::And)
        return ToSql(context, options, sql, params);
    // Each side has its own text and values, so a side that is left out leaves no values behind to
    // shift the others.
    QString a, b;
    QVariantList pa, pb;
    const bool hasA = m_children[0]->ToSqlConjuncts(context, options, a, pa);
    const bool hasB = m_children[1]->ToSqlConjuncts(context, options, b, pb);
    if (hasA && hasB) {
        sql += QStringLiteral("(%1 AND %2)").arg(a, b);
        params += pa;
        params += pb;
    } else if (hasA) {
        sql += a;
        params += pa;
    } else if (hasB) {
        sql += b;
        params += pb;
    }
    return hasA || hasB;
}

// The names as written in the filter, from left to right; a field used twice is listed twice.
QStringList FilterExpr::FieldNames() const
{
    QStringList names;
    if (m_left.isField)
        names << m_left.field;
    if (m_right.isField)
        names << m_right.field;
    for (const auto& c : m_children)
        names << c->FieldNames();
    return names;
}

// The pattern has to cover the whole text, not just a part of it. When case is ignored both are
// folded first, so the loop itself compares single characters exactly.
bool WildcardMatch(const QString& pattern, const QString& text, bool caseInsensitive)
{
    const QString p = caseInsensitive ? pattern.toCaseFolded() : pattern;
    const QString t = caseInsensitive ? text.toCaseFolded() : text;
    // Iterative match with backtracking to the last star.
    int pi = 0, ti = 0, star = -1, mark = 0;
    while (ti < t.size()) {
        // The star first stands for nothing. Its place and the current place in the text are kept,
        // so that the match can come back here.
        if (pi < p.size() && p[pi] == QLatin1Char('*')) {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (star >= 0) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, and the stars left over can stand for nothing: "a*" matches "a".
    // Anything else left in the pattern means no match.
    while (pi < p.size() && p[pi] == QLatin1Char('*'))
        ++pi;
    return pi == p.size();
}

int CzechCompare(const QString& a, const QString& b, bool caseInsensitive)
{
    // Built once per thread on first use, so threads do not share a collator.
    static thread_local QCollator sensitive = [] {
        QCollator c{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    static thread_local QCollator insensitive = [] {
        QCollator c{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int r = (caseInsensitive ? insensitive : sensitive).compare(a, b);
    // The collator can call two different texts equal. The plain character order then decides, so
    // that without caseInsensitive a result of 0 means identical texts.
    if (r == 0 && !caseInsensitive && a != b)
        return a < b ? -1 : 1;
    return r;
}

// Picks the comparison by the types of the two values, and the order of the tests matters: one
// text is enough to compare both as text, and pairs of the same date or time type are settled
// before the mixed ones. Callers deal with NULL beforehand, as evalCompare does.
int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive)
{
    const int ta = a.typeId();
    const int tb = b.typeId();
    if (ta == QMetaType::QString || tb == QMetaType::QString) {
        return CzechCompare(a.toString(), b.toString(), caseInsensitive);
    }
    if (ta == QMetaType::QDate && tb == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (ta == QMetaType::QTime && tb == QMetaType::QTime) {
        const QTime x = a.toTime(), y = b.toTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // A date against a date with time counts as the start of its day, so it is less than any later
    // time of the same day.
    if (ta == QMetaType::QDateTime || tb == QMetaType::QDateTime || ta == QMetaType::QDate || tb == QMetaType::QDate) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray) {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Whole numbers are compared as such, because a double cannot tell all of them apart above
    // 2^53.
    if ((ta == QMetaType::LongLong || ta == QMetaType::Int) && (tb == QMetaType::LongLong || tb == QMetaType::Int)) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // The remaining pairs meet as doubles, such as an integer field and a number literal, which
    // coerceLiteral leaves as a double.
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace pelorn::dataset
