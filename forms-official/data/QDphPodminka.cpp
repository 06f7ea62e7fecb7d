/*
 * Turns a typed condition into a where clause with bound values, and builds the select statements
 * that use it. Parse sends the text through tokenize and then Parser, which descends from or
 * through and and not to single predicates, building a tree of TDphPodminkaNode. On the way, names
 * are resolved by FindZazPvDphColumn and literals converted to the kind of the column they meet. A
 * mistake is thrown by fail as a ParseError, which Parse turns into the error text. Sql then walks
 * the tree, and the count, record and per-day statements take its result through fromTable.
 */
#include "forms-official/data/QDphPodminka.h"

#include "forms-official/data/QDphTabulky.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QFileInfo>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace pelorn::forms_official {

namespace {

// Keywords have no kind of their own: and, like, true and the rest arrive as Ident, and Parser
// tells them apart by their place. QuotedIdent stays separate so that a quoted name is never read
// as a keyword.
enum class TokKind { End, Ident, QuotedIdent, Text, Number, LParen, RParen, Comma, Minus, Op };

struct Token {
    TokKind kind = TokKind::End;
    QString text;  // the name, the text's value, the number or the operator as written
    int pos = 0;   // 1-based position in the condition
};

// Thrown inside the reader; Parse turns it into the error text.
struct ParseError {
    QString text;
};

// Being noreturn, it may close a function that returns a value, as in takeLiteral and
// parsePredicate.
[[noreturn]] void fail(const QString& text) { throw ParseError{text}; }

// isLetter follows Unicode, so names with Czech diacritics are accepted; a digit may follow but
// not start a name.
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Splits the whole text before any parsing, so an unreadable character is reported ahead of a
// grammar mistake that stands before it.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> tokens;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        const int pos = i + 1;
        if (c.isSpace()) {
            ++i;
        } else if (c == u'(' || c == u')' || c == u',' || c == u'-') {
            // The minus is a token by itself even before a number; takeLiteral joins the two.
            // Within quotes these characters are ordinary text, so '2024-03-05' stays one token.
            tokens.push_back({c == u'('   ? TokKind::LParen
                              : c == u')' ? TokKind::RParen
                              : c == u',' ? TokKind::Comma
                                          : TokKind::Minus,
                              QString(c), pos});
            ++i;
        } else if (c == u'\'' || c == u'"') {
            // A text in apostrophes or a name in double quotes; the quote
            // doubled stands for itself.
            QString value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == c) {
                    // The doubled quote is tested before the closing one: '' gives an empty text,
                    // while '''' gives a single apostrophe.
                    if (i + 1 < n && s[i + 1] == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s[i++];
            }
            if (!closed)
                fail(c == u'\'' ? u"Text začínající na pozici %1 není ukončen apostrofem."_s.arg(pos)
                                : u"Název začínající na pozici %1 není ukončen uvozovkami."_s.arg(pos));
            tokens.push_back({c == u'\'' ? TokKind::Text : TokKind::QuotedIdent, value, pos});
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            // A point needs digits on both sides: 12.5 is read, 12. fails here, and .5 fails as a
            // character that starts no token. A decimal comma is not read: 1,5 becomes number,
            // comma, number, which in an IN list means two values.
            if (j < n && s[j] == u'.') {
                ++j;
                if (j >= n || !s[j].isDigit())
                    fail(u"Chybné číslo na pozici %1."_s.arg(pos));
                while (j < n && s[j].isDigit())
                    ++j;
            }
            // Stops input such as 12abc or 1.2.3, which would otherwise fall apart into a number
            // and a leftover.
            if (j < n && (isIdentPart(s[j]) || s[j] == u'.'))
                fail(u"Chybné číslo na pozici %1."_s.arg(pos));
            tokens.push_back({TokKind::Number, s.mid(i, j - i), pos});
            i = j;
        } else if (isIdentStart(c)) {
            int j = i;
            while (j < n && isIdentPart(s[j]))
                ++j;
            tokens.push_back({TokKind::Ident, s.mid(i, j - i), pos});
            i = j;
        } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            QString op(c);
            // The second character is taken along when it fits, so <> is one operator and not <
            // followed by >.
            if (i + 1 < n && (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>')))
                op += s[i + 1];
            // An exclamation mark counts only as the first half of !=.
            if (op == u"!"_s)
                fail(u"Nedovolený znak '!' na pozici %1."_s.arg(pos));
            tokens.push_back({TokKind::Op, op, pos});
            i += int(op.size());
        } else {
            fail(u"Nedovolený znak '%1' na pozici %2."_s.arg(c).arg(pos));
        }
    }
    // The closing End token keeps the list from ever being empty, which peek and take rely on when
    // they clamp to the last index. Its position, one past the text, is what an error about a
    // missing ending shows.
    tokens.push_back({TokKind::End, QString(), n + 1});
    return tokens;
}

// The kind of value a column holds.
enum class ValueKind { Text, Number, Logical, Date };

// Types not named here count as Number, so a new FieldType that holds no number needs its own
// case, or number literals would be accepted for it.
ValueKind kindOf(const db::FieldDef& column)
{
    switch (column.type) {
        case db::FieldType::String:
        case db::FieldType::BlobMemo:
            return ValueKind::Text;
        case db::FieldType::Bool:
            return ValueKind::Logical;
        case db::FieldType::Date:
        case db::FieldType::Timestamp:
            return ValueKind::Date;
        default:
            return ValueKind::Number;
    }
}

// Each format has its own separator, so their order decides nothing: 5.3.2024, 2024-03-05 and
// 3/5/2024 all give 5 March 2024. A day that does not exist, such as 31.2.2024, gives an invalid
// date, which valueFor reports.
QDate parseDate(const QString& text)
{
    for (const QString& format : {u"d.M.yyyy"_s, u"yyyy-MM-dd"_s, u"M/d/yyyy"_s}) {
        const QDate date = QDate::fromString(text.trimmed(), format);
        if (date.isValid())
            return date;
    }
    return {};
}

// A literal as written, before a column gives it its kind.
struct Literal {
    TokKind kind = TokKind::Text;  // Text, Number or Ident (TRUE, FALSE)
    QString text;
    // Set only together with a Number, as takeLiteral refuses a minus before anything else.
    bool negative = false;
    int pos = 0;
};

// Both spellings of "not equal" are accepted in the condition; the SQL gets one.
QString sqlOperator(const QString& op) { return op == u"!="_s ? u"<>"_s : op; }

}  // namespace

// One node of the parsed condition. Only the fields of its kind are filled, and appendSql reads
// them without checking, so Parser must keep to the shape: two children for And and Or, one for
// Not, and leftColumn set for every other kind except a Compare with the value on its left.
class TDphPodminkaNode {
public:
    enum class Kind { And, Or, Not, Compare, IsNull, In, Like, Logical };
    Kind kind = Kind::Compare;
    std::vector<std::unique_ptr<TDphPodminkaNode>> children;
    // Compare: left and right, each a column or a bound value.
    const db::FieldDef* leftColumn = nullptr;
    // A null column means that the value of that side is used; Parser makes sure at least one side
    // is a column. The definitions are not owned by the tree and must outlive it.
    const db::FieldDef* rightColumn = nullptr;
    QVariant leftValue, rightValue;
    QString op;
    bool negated = false;  // IS NOT NULL, NOT IN, NOT LIKE
    QVariantList values;   // IN; LIKE: the pattern

    void appendSql(db::SqlBuilder& q) const
    {
        switch (kind) {
            case Kind::And:
            case Kind::Or:
                // The brackets keep the tree's grouping whatever surrounds it, since the brackets
                // typed by the user leave no node behind.
                q.raw(u"("_s);
                children[0]->appendSql(q);
                q.raw(kind == Kind::And ? u" and "_s : u" or "_s);
                children[1]->appendSql(q);
                q.raw(u")"_s);
                return;
            case Kind::Not:
                q.raw(u"not ("_s);
                children[0]->appendSql(q);
                q.raw(u")"_s);
                return;
            case Kind::Compare:
                if (leftColumn)
                    q.ident(leftColumn->name);
                else
                    q.value(leftValue);
                q.raw(u" "_s + sqlOperator(op) + u" "_s);
                if (rightColumn)
                    q.ident(rightColumn->name);
                else
                    q.value(rightValue);
                return;
            case Kind::IsNull:
                q.ident(leftColumn->name).raw(negated ? u" is not null"_s : u" is null"_s);
                return;
            case Kind::In:
                q.ident(leftColumn->name).raw(negated ? u" not in ("_s : u" in ("_s).valueList(values).raw(u")"_s);
                return;
            case Kind::Like:
                // The column is folded here and the pattern was folded by the parser; both are
                // needed for them to match. The escape clause belongs to the backslashes doubled
                // there.
                q.raw(QString::fromLatin1(db::kFoldFunction) + u"("_s)
                    .ident(leftColumn->name)
                    .raw(negated ? u") not like "_s : u") like "_s)
                    .value(values.first())
                    .raw(u" escape '\\'"_s);
                return;
            case Kind::Logical:
                // A logical column standing alone is written as a comparison, so "not X" becomes
                // not (X = true).
                q.ident(leftColumn->name).raw(u" = "_s).value(true);
                return;
        }
    }
};

namespace {

using Node = TDphPodminkaNode;

// Reads the tokens by recursive descent without ever stepping back: m_pos only grows, and one
// token of look-ahead settles every choice.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::unique_ptr<Node> parseAll()
    {
        auto root = parseOr();
        // A complete condition may end before the text does, as in "A = 1 B = 2"; without this
        // check the rest would be silently dropped.
        if (peek().kind != TokKind::End)
            fail(u"Nečekaný text '%1' na pozici %2."_s.arg(peek().text).arg(peek().pos));
        return root;
    }

private:
    const Token& peek(int ahead = 0) const
    {
        // Looking past the end gives the End token again, so callers need no range check.
        const size_t i = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
        return m_tokens[i];
    }
    Token take() { return m_tokens[std::min(m_pos++, m_tokens.size() - 1)]; }
    // Matches only an unquoted name and ignores case, so OR works as or does, while "or" in double
    // quotes remains a column name.
    bool isWord(const Token& t, const char* word) const
    {
        return t.kind == TokKind::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool takeWord(const char* word)
    {
        if (!isWord(peek(), word))
            return false;
        ++m_pos;
        return true;
    }
    void expect(TokKind kind, const QString& what)
    {
        if (peek().kind != kind)
            fail(u"Na pozici %1 se očekává %2."_s.arg(peek().pos).arg(what));
        ++m_pos;
    }

    static std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->children.push_back(std::move(a));
        node->children.push_back(std::move(b));
        return node;
    }

    // The weakest operator is the outermost level. For A = 1 or B = 2 and C = 3, parseAnd takes
    // the last two comparisons together, and the SQL reads (A = 1 or (B = 2 and C = 3)), with the
    // numbers as values.
    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        // Repeated operators group from the left: a or b or c becomes ((a or b) or c).
        while (takeWord("or"))
            left = binary(Node::Kind::Or, std::move(left), parseAnd());
        return left;
    }
    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (takeWord("and"))
            left = binary(Node::Kind::And, std::move(left), parseNot());
        return left;
    }
    std::unique_ptr<Node> parseNot()
    {
        // Calls itself, so "not not" is allowed, and binds tighter than and: in "not A = 1 and B =
        // 2" only the first comparison is negated.
        if (takeWord("not")) {
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Not;
            node->children.push_back(parseNot());
            return node;
        }
        // A bracket here always opens a whole condition, never a single operand, so (A) = 5 is
        // refused.
        if (peek().kind == TokKind::LParen) {
            ++m_pos;
            auto inner = parseOr();
            expect(TokKind::RParen, u"pravá závorka"_s);
            return inner;
        }
        return parsePredicate();
    }

    // A column name at the current token, or null when the token is a literal.
    const db::FieldDef* takeColumn()
    {
        const Token& t = peek();
        if (t.kind == TokKind::QuotedIdent) {
            ++m_pos;
            return column(t);
        }
        if (t.kind != TokKind::Ident || isWord(t, "true") || isWord(t, "false"))
            return nullptr;
        // Tested before the keywords below, so a keyword directly followed by a bracket in an
        // operand's place is reported as a function call as well.
        if (peek(1).kind == TokKind::LParen)
            fail(u"Volání funkce '%1' na pozici %2 není v podmínce dovoleno."_s.arg(t.text).arg(t.pos));
        // Gives a clear message where an operand is missing, as in "A = and", or where null is
        // compared with = instead of IS NULL. A column with such a name can still be reached in
        // double quotes.
        for (const char* word : {"and", "or", "not", "in", "is", "like", "null", "select", "exists"})
            if (isWord(t, word))
                fail(u"Na pozici %1 se očekává sloupec nebo hodnota, ne '%2'."_s.arg(t.pos).arg(t.text));
        ++m_pos;
        return column(t);
    }
    static const db::FieldDef* column(const Token& t)
    {
        const db::FieldDef* c = FindZazPvDphColumn(t.text);
        if (!c)
            fail(u"Neznámý sloupec '%1' na pozici %2."_s.arg(t.text, QString::number(t.pos)));
        return c;
    }
    Literal takeLiteral()
    {
        Literal lit;
        // Taken before the minus is read, so an error about -5 points to its sign.
        lit.pos = peek().pos;
        if (peek().kind == TokKind::Minus) {
            ++m_pos;
            lit.negative = true;
            if (peek().kind != TokKind::Number)
                fail(u"Za znaménkem minus na pozici %1 se očekává číslo."_s.arg(lit.pos));
        }
        const Token t = peek();
        if (t.kind == TokKind::Text || t.kind == TokKind::Number || isWord(t, "true") || isWord(t, "false")) {
            ++m_pos;
            lit.kind = t.kind;
            lit.text = t.text;
            return lit;
        }
        fail(u"Na pozici %1 se očekává sloupec nebo hodnota."_s.arg(t.pos));
    }
    // The literal as a value of the column's kind.
    static QVariant valueFor(const db::FieldDef& column, const Literal& lit)
    {
        // Throws through fail, so the code after each call to bad runs only for a fitting literal.
        const auto bad = [&] {
            fail(u"Hodnota na pozici %1 nepatří ke sloupci '%2'."_s.arg(QString::number(lit.pos), column.name));
        };
        switch (kindOf(column)) {
            case ValueKind::Text:
                if (lit.kind != TokKind::Text)
                    bad();
                return lit.text;
            case ValueKind::Number:
                if (lit.kind != TokKind::Number)
                    bad();
                // The number is passed as a double: -12.50 becomes -12.5.
                return (lit.negative ? -1.0 : 1.0) * lit.text.toDouble();
            case ValueKind::Logical:
                if (lit.kind != TokKind::Ident)
                    bad();
                return lit.text.compare(u"true"_s, Qt::CaseInsensitive) == 0;
            case ValueKind::Date: {
                if (lit.kind != TokKind::Text)
                    bad();
                const QDate date = parseDate(lit.text);
                if (!date.isValid())
                    bad();
                return date;
            }
        }
        // Every ValueKind has returned or thrown by now; the return only gives the function an
        // ending, as the lambda is not noreturn.
        bad();
        return {};
    }

    std::unique_ptr<Node> parsePredicate()
    {
        const int pos = peek().pos;
        const db::FieldDef* left = takeColumn();
        Literal leftLit;
        // A literal on the left has to wait, since its kind is known only once the column on the
        // right has been read.
        if (!left)
            leftLit = takeLiteral();
        auto node = std::make_unique<Node>();
        node->leftColumn = left;
        const Token& next = peek();
        if (next.kind == TokKind::Op) {
            node->kind = Node::Kind::Compare;
            node->op = take().text;
            const db::FieldDef* right = takeColumn();
            if (!left && !right)
                fail(u"Porovnání na pozici %1 musí obsahovat sloupec."_s.arg(pos));
            if (left && right) {
                // Kinds are compared, not exact types, so a string may meet a memo and a date a
                // timestamp.
                if (kindOf(*left) != kindOf(*right))
                    fail(u"Sloupce '%1' a '%2' nelze porovnat."_s.arg(left->name, right->name));
                node->rightColumn = right;
            } else if (left) {
                node->rightValue = valueFor(*left, takeLiteral());
            } else {
                node->rightColumn = right;
                node->leftValue = valueFor(*right, leftLit);
            }
            return node;
        }
        // From here on only forms that start with a column remain: IS, IN, LIKE and the logical
        // column alone.
        if (!left)
            fail(u"Na pozici %1 se očekává porovnání."_s.arg(next.pos));
        if (takeWord("is")) {
            node->kind = Node::Kind::IsNull;
            node->negated = takeWord("not");
            if (!takeWord("null"))
                fail(u"Na pozici %1 se očekává NULL."_s.arg(peek().pos));
            return node;
        }
        // Not is taken only when in or like follows. In "X not" with a logical X it stays unread,
        // and parseAll reports it as unexpected text.
        const bool negated = isWord(peek(), "not") && (isWord(peek(1), "in") || isWord(peek(1), "like"));
        if (negated)
            ++m_pos;
        node->negated = negated;
        if (takeWord("in")) {
            node->kind = Node::Kind::In;
            expect(TokKind::LParen, u"levá závorka"_s);
            // At least one value is required, so "in ()" fails in takeLiteral. Every value is
            // converted to the kind of the column on the left; columns are not accepted in the
            // list.
            for (;;) {
                node->values << valueFor(*left, takeLiteral());
                if (peek().kind != TokKind::Comma)
                    break;
                ++m_pos;
            }
            expect(TokKind::RParen, u"pravá závorka"_s);
            return node;
        }
        if (takeWord("like")) {
            node->kind = Node::Kind::Like;
            if (kindOf(*left) != ValueKind::Text)
                fail(u"Sloupec '%1' nelze porovnat operátorem LIKE."_s.arg(left->name));
            // The pattern must be a literal text. Percent sign and underscore keep their LIKE
            // meaning, while a\b% is stored as a\\b% so that the backslash matches itself.
            const Literal pattern = takeLiteral();
            if (pattern.kind != TokKind::Text)
                fail(u"Za LIKE na pozici %1 se očekává text."_s.arg(pattern.pos));
            // Compared folded, as the fast search compares; a backslash of
            // the pattern is no escape.
            node->values << db::foldForSearch(pattern.text).replace(u"\\"_s, u"\\\\"_s);
            return node;
        }
        if (kindOf(*left) == ValueKind::Logical) {
            node->kind = Node::Kind::Logical;
            return node;
        }
        fail(u"Za sloupcem '%1' na pozici %2 se očekává porovnání."_s.arg(left->name, QString::number(next.pos)));
    }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
};

}  // namespace

TDphPodminka::TDphPodminka() = default;
// The destructor and the moves are defined here because they need the full TDphPodminkaNode, which
// only this file defines.
TDphPodminka::~TDphPodminka() = default;
TDphPodminka::TDphPodminka(TDphPodminka&&) noexcept = default;
TDphPodminka& TDphPodminka::operator=(TDphPodminka&&) noexcept = default;

// Null means a mistake, with its message in errorText. An empty or blank text is valid and gives a
// condition without a root, so callers must test the pointer and not the text. Only ParseError is
// caught; other exceptions pass through.
std::unique_ptr<TDphPodminka> TDphPodminka::Parse(const QString& text, QString& errorText)
{
    errorText.clear();
    std::unique_ptr<TDphPodminka> result(new TDphPodminka);
    if (text.trimmed().isEmpty())
        return result;
    try {
        result->m_root = Parser(tokenize(text)).parseAll();
    } catch (const ParseError& e) {
        errorText = e.text;
        return nullptr;
    }
    return result;
}

// Builds the clause afresh on each call; a condition without a root gives an empty builder.
db::SqlBuilder TDphPodminka::Sql() const
{
    db::SqlBuilder q;
    if (m_root)
        m_root->appendSql(q);
    return q;
}

// Works on the texts, before parsing. The brackets keep an or inside its own part: "A = 1 or B =
// 2" with "C = 3" gives "(A = 1 or B = 2) and (C = 3)"; without them the and would take only B =
// 2. If one text is blank, the other is returned trimmed and without brackets.
QString CombineGroupConditions(const QString& parent, const QString& own)
{
    const QString p = parent.trimmed();
    const QString o = own.trimmed();
    if (!p.isEmpty() && !o.isEmpty())
        return u"("_s + p + u") and ("_s + o + u")"_s;
    return p.isEmpty() ? o : p;
}

namespace {

// The tail shared by the three statements, so the count covers the same rows as the records. It
// starts with a space because it is appended directly to a select list.
db::SqlBuilder fromTable(const TDphPodminka& condition, const QString& table, const QString& schema)
{
    db::SqlBuilder q;
    q.raw(u" from "_s).table(table, schema).where(condition.Sql());
    return q;
}

}  // namespace

db::SqlBuilder ZazPvCountStatement(const TDphPodminka& condition, const QString& table, const QString& schema)
{
    db::SqlBuilder q(u"select count(*)"_s);
    return q.append(fromTable(condition, table, schema));
}

db::SqlBuilder ZazPvRecordsStatement(const TDphPodminka& condition, bool orderByDate, const QString& table,
                                     const QString& schema)
{
    db::SqlBuilder q(u"select *"_s);
    q.append(fromTable(condition, table, schema));
    // The second column settles the order of rows that agree in the first.
    const QStringList order =
        orderByDate ? QStringList{u"DatumDPH"_s, u"Doklad"_s} : QStringList{u"Doklad"_s, u"DatumDPH"_s};
    return q.raw(u" order by "_s).identList(order);
}

// Gives one row per DatumDPH: two records of one day with Zaklad 100 and 50 become a single row
// with 150. The condition filters the records before they are summed, so it may test columns that
// are not in the result. The sums keep the names of their columns, so a reader finds them as in
// the record statement.
db::SqlBuilder ZazPvPerDayStatement(const TDphPodminka& condition, const QString& table, const QString& schema)
{
    db::SqlBuilder q(u"select "_s);
    q.ident(u"DatumDPH"_s)
        .raw(u", sum("_s)
        .ident(u"Zaklad"_s)
        .raw(u") as "_s)
        .ident(u"Zaklad"_s)
        .raw(u", sum("_s)
        .ident(u"DPH"_s)
        .raw(u") as "_s)
        .ident(u"DPH"_s);
    q.append(fromTable(condition, table, schema));
    return q.raw(u" group by "_s).ident(u"DatumDPH"_s).raw(u" order by "_s).ident(u"DatumDPH"_s);
}

// Goes by the file name alone, without regard to folder or case; the file is not opened and need
// not exist. A template under another name counts as not per day.
bool IsPerDayTemplate(const QString& templateFile)
{
    const QString name = QFileInfo(templateFile).fileName();
    return name.compare(u"ZazPvDPHv0PoDnech.QR2"_s, Qt::CaseInsensitive) == 0 ||
           name.compare(u"ZazPvDPHv1PoDnech.QR2"_s, Qt::CaseInsensitive) == 0;
}

}  // namespace pelorn::forms_official
