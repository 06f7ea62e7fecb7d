/*
 * Turns the text of a sheet formula into a tree, and from that tree computes values, writes the
 * text back and derives copies with moved references. Parsing also gathers the cells, ranges and
 * names the formula uses, so that they can be read without walking the tree. Sheets are held by id
 * and their names looked up when text is written, while cell values come through a context at
 * evaluation. A text that cannot be parsed still gives a formula object, one without a tree, and
 * the other operations test for that first. Changes to references are made on a copy of the tree,
 * leaving the parsed formula as it was.
 */
#include "office/sheet/QSheetFormula.h"

#include "platform/dataset/FilterExpr.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelorn::office {

// One element of the tree; the kind decides which fields count. Operands and arguments are held by
// value in the kids, so copying a node copies everything below it, which Moved and Shifted rely
// on.
struct TSheetFormula::Node {
    enum Kind { Number, Text, Bool, Error, Ref, Range, Name, Negate, UnaryPlus, Binary, Call, Paren };
    Kind kind = Number;
    // The value of a number constant, and 1 or 0 for a truth value.
    double number = 0;
    QString text;  // a text constant, a function's or defined name, or the written form of an error
    TSheetError error = TSheetError::None;
    int sheetId = -1;  // references and names: the sheet written before them, -1 for none
    // Positions count from 0. A single cell uses the first pair alone. The two ends of a range
    // stay in the order written, so the first may lie below or to the right of the second.
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    bool absRow1 = false, absCol1 = false, absRow2 = false, absCol2 = false;
    QString op;
    std::vector<Node> kids;
};

namespace {

using Node = TSheetFormula::Node;

// Deeper nesting than this is refused, so that a hostile text cannot exhaust
// the stack of the parser or the evaluator.
constexpr int kFormulaMaxDepth = 200;

// Thrown anywhere in the parser to give up on the text; Parse catches it and keeps the source.
struct FormulaParseError : std::runtime_error {
    FormulaParseError() : std::runtime_error("formula") {}
};

const QRegularExpression& FormulaCellPattern()
{
    static const QRegularExpression re(QStringLiteral("^(\\$?)([A-Za-z]{1,3})(\\$?)(\\d{1,8})$"));
    return re;
}

// Reads "$A$1"; Bad is set for a well-formed name outside the sheet.
bool ReadFormulaCell(const QString& text, int* row, int* col, bool* absRow, bool* absCol, bool* bad)
{
    const auto m = FormulaCellPattern().match(text);
    if (!m.hasMatch())
        return false;
    // Letters count in base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28, stored as column 27.
    int c = 0;
    for (QChar ch : m.captured(2).toUpper())
        c = c * 26 + (ch.unicode() - 'A' + 1);
    // The pattern allows at most eight digits, so the number fits. Row and column are filled in
    // even when they lie outside the sheet; the caller has to look at the bad flag before using
    // them.
    const qint64 r = m.captured(4).toLongLong();
    *bad = c > kSheetMaxColumns || r < 1 || r > kSheetMaxRows;
    *row = static_cast<int>(r) - 1;
    *col = c - 1;
    *absCol = !m.captured(1).isEmpty();
    *absRow = !m.captured(3).isEmpty();
    return true;
}

// A recursive descent parser with one method for each level of binding, from comparison, the
// loosest, through sums, products and powers to signs and single operands. Each level reads its
// operands from the next tighter one. It keeps references to the text and the sheet lookup, so
// both must outlive it.
class FormulaParser {
public:
    FormulaParser(const QString& text, TFormulaSyntax syntax, const TSheetNameLookup& sheets)
        : m_s(text), m_syntax(syntax), m_sheets(sheets)
    {
    }

    Node ParseAll()
    {
        Node n = Compare(0);
        SkipSpace();
        // Anything left after a complete expression makes the whole text unreadable, as the second
        // number in "1 2" does.
        if (m_pos != m_s.size())
            throw FormulaParseError();
        return n;
    }

private:
    // Past the end this gives a null character, which matches no operator or digit, so callers can
    // look ahead without testing the length.
    QChar Peek(int ahead = 0) const
    {
        const qsizetype i = m_pos + ahead;
        return i < m_s.size() ? m_s.at(i) : QChar();
    }
    void SkipSpace()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
    }
    QChar DecimalSep() const { return m_syntax == TFormulaSyntax::Czech ? QLatin1Char(',') : QLatin1Char('.'); }
    // The two separators differ within each syntax, so "SUM(1,5)" has the single argument 1.5 in
    // Czech and two arguments otherwise.
    QChar ArgSep() const { return m_syntax == TFormulaSyntax::Czech ? QLatin1Char(';') : QLatin1Char(','); }
    static void CheckDepth(int depth)
    {
        // The depth grows at every level of binding, not once for each bracket. A pair of brackets
        // costs six, so 32 nested pairs around a number pass and 33 are refused.
        if (depth > kFormulaMaxDepth)
            throw FormulaParseError();
    }

    Node MakeBinary(const QString& op, Node left, Node right)
    {
        Node n;
        n.kind = Node::Binary;
        n.op = op;
        n.kids.push_back(std::move(left));
        n.kids.push_back(std::move(right));
        return n;
    }

    Node Compare(int depth)
    {
        CheckDepth(depth);
        Node left = Additive(depth + 1);
        for (;;) {
            SkipSpace();
            QString op;
            const QChar c = Peek(), d = Peek(1);
            // The operators of two characters are tried first; otherwise "<=" would be taken as
            // "<" and the "=" refused as the start of an operand.
            if (c == QLatin1Char('<') && (d == QLatin1Char('=') || d == QLatin1Char('>')))
                op = QString(c) + d;
            else if (c == QLatin1Char('>') && d == QLatin1Char('='))
                op = QStringLiteral(">=");
            else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('='))
                op = QString(c);
            else
                return left;
            m_pos += op.size();
            left = MakeBinary(op, std::move(left), Additive(depth + 1));
        }
    }

    Node Additive(int depth)
    {
        CheckDepth(depth);
        Node left = Multiplicative(depth + 1);
        for (;;) {
            SkipSpace();
            const QChar c = Peek();
            if (c != QLatin1Char('+') && c != QLatin1Char('-'))
                return left;
            ++m_pos;
            // The tree so far becomes the left operand, which groups from the left: 10-4-3 is
            // (10-4)-3 = 3.
            left = MakeBinary(QString(c), std::move(left), Multiplicative(depth + 1));
        }
    }

    Node Multiplicative(int depth)
    {
        CheckDepth(depth);
        Node left = Power(depth + 1);
        for (;;) {
            SkipSpace();
            const QChar c = Peek();
            if (c != QLatin1Char('*') && c != QLatin1Char('/'))
                return left;
            ++m_pos;
            left = MakeBinary(QString(c), std::move(left), Power(depth + 1));
        }
    }

    Node Power(int depth)
    {
        CheckDepth(depth);
        Node left = Unary(depth + 1);
        for (;;) {
            SkipSpace();
            if (Peek() != QLatin1Char('^'))
                return left;
            ++m_pos;
            // Powers group from the left too, so 2^3^2 is 8^2 = 64. The operands come from Unary,
            // so a sign binds tighter than the power and -2^2 is 4.
            left = MakeBinary(QStringLiteral("^"), std::move(left), Unary(depth + 1));
        }
    }

    Node Unary(int depth)
    {
        CheckDepth(depth);
        SkipSpace();
        const QChar c = Peek();
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            ++m_pos;
            Node n;
            n.kind = c == QLatin1Char('-') ? Node::Negate : Node::UnaryPlus;
            // The operand is read by Unary again, which lets signs repeat, as in "--1".
            n.kids.push_back(Unary(depth + 1));
            return n;
        }
        return Primary(depth + 1);
    }

    Node Primary(int depth)
    {
        CheckDepth(depth);
        SkipSpace();
        const QChar c = Peek();
        // An operand was expected here, so the end of the text is an error, as after "1+".
        if (c.isNull())
            throw FormulaParseError();
        if (c.isDigit() || (c == DecimalSep() && Peek(1).isDigit()))
            return NumberConstant();
        if (c == QLatin1Char('"'))
            return TextConstant();
        if (c == QLatin1Char('(')) {
            ++m_pos;
            Node n;
            // Brackets get a node of their own because the text is written back from the tree, and
            // a binary node adds none around its operands.
            n.kind = Node::Paren;
            n.kids.push_back(Compare(depth + 1));
            SkipSpace();
            if (Peek() != QLatin1Char(')'))
                throw FormulaParseError();
            ++m_pos;
            return n;
        }
        if (c == QLatin1Char('#'))
            return ErrorConstant();
        if (c == QLatin1Char('\''))
            return QuotedSheetReference();
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$'))
            return NameOrReference(depth);
        throw FormulaParseError();
    }

    Node NumberConstant()
    {
        const qsizetype start = m_pos;
        QString number;
        while (Peek().isDigit())
            number += m_s.at(m_pos++);
        if (Peek() == DecimalSep() && Peek(1).isDigit()) {
            ++m_pos;
            number += QLatin1Char('.');
            while (Peek().isDigit())
                number += m_s.at(m_pos++);
        }
        // An "E" belongs to the number only when digits follow, with or without a sign. Otherwise
        // it stays unread, and the text left over makes the formula fail.
        if ((Peek() == QLatin1Char('E') || Peek() == QLatin1Char('e')) &&
            (Peek(1).isDigit() ||
             ((Peek(1) == QLatin1Char('+') || Peek(1) == QLatin1Char('-')) && Peek(2).isDigit()))) {
            number += QLatin1Char('e');
            ++m_pos;
            if (!Peek().isDigit())
                number += m_s.at(m_pos++);
            while (Peek().isDigit())
                number += m_s.at(m_pos++);
        }
        bool ok = false;
        Node n;
        n.number = number.toDouble(&ok);
        // A number too large for a double, such as 1E999, is refused here and does not become
        // infinity.
        if (!ok || !std::isfinite(n.number) || m_pos == start)
            throw FormulaParseError();
        return n;
    }

    Node TextConstant()
    {
        ++m_pos;
        Node n;
        n.kind = Node::Text;
        for (;;) {
            if (m_pos >= m_s.size())
                throw FormulaParseError();
            const QChar ch = m_s.at(m_pos++);
            if (ch == QLatin1Char('"')) {
                // A doubled quote stands for one quote inside the text and a single one ends it.
                // Reaching the end of the formula first is an error.
                if (Peek() == QLatin1Char('"')) {
                    ++m_pos;
                    n.text += ch;
                    continue;
                }
                return n;
            }
            n.text += ch;
        }
    }

    Node ErrorConstant()
    {
        for (TSheetError e : {TSheetError::Name, TSheetError::Ref, TSheetError::Div0, TSheetError::Value}) {
            // The node's own text stays empty, so the error is written back in its standard
            // spelling whatever the case typed.
            const QString t = SheetErrorText(e);
            if (m_s.mid(m_pos, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
                m_pos += t.size();
                Node n;
                n.kind = Node::Error;
                n.error = e;
                return n;
            }
        }
        throw FormulaParseError();
    }

    static bool IsNameStart(const QString& name)
    {
        return !name.isEmpty() && (name.at(0).isLetter() || name.at(0) == QLatin1Char('_'));
    }

    static bool IsNameChar(QChar c)
    {
        // The dollar is accepted so that "$A$1" is read in one piece; the colon is not, so reading
        // stops between the ends of a range.
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$');
    }

    QString ReadName()
    {
        const qsizetype start = m_pos;
        while (IsNameChar(Peek()))
            ++m_pos;
        return m_s.mid(start, m_pos - start);
    }

    // A reference after its sheet prefix (or without one): a cell or a range.
    Node Reference(int sheetId, const QString& prefix, bool badSheet)
    {
        const qsizetype start = m_pos;
        const QString first = ReadName();
        Node n;
        bool bad1 = false;
        // Text that is not shaped like a cell can be a defined name, but not the start of a range:
        // "total:A1" is refused.
        if (!ReadFormulaCell(first, &n.row1, &n.col1, &n.absRow1, &n.absCol1, &bad1)) {
            // A defined name of the sheet.
            if (!IsNameStart(first) || Peek() == QLatin1Char(':') || first.contains(QLatin1Char('$')))
                throw FormulaParseError();
            // The written form goes into the error node, so the user's text survives although it
            // evaluates to an error.
            if (badSheet) {
                Node e;
                e.kind = Node::Error;
                e.error = TSheetError::Ref;
                e.text = prefix + first;
                return e;
            }
            n.kind = Node::Name;
            n.sheetId = sheetId;
            n.text = first;
            return n;
        }
        n.kind = Node::Ref;
        n.sheetId = sheetId;
        bool bad2 = false;
        // No spaces are skipped around the colon, so the second end must follow it directly.
        if (Peek() == QLatin1Char(':')) {
            ++m_pos;
            const QString second = ReadName();
            if (!ReadFormulaCell(second, &n.row2, &n.col2, &n.absRow2, &n.absCol2, &bad2))
                throw FormulaParseError();
            n.kind = Node::Range;
        }
        // An unknown sheet or a cell outside the sheet does not make the formula unreadable. The
        // reference becomes an error node that keeps its text, and the rest of the formula is
        // parsed as usual.
        if (badSheet || bad1 || bad2) {
            Node e;
            e.kind = Node::Error;
            e.error = TSheetError::Ref;
            e.text = prefix + m_s.mid(start, m_pos - start);
            return e;
        }
        return n;
    }

    Node SheetReference(const QString& name, const QString& prefix)
    {
        // Without a lookup function every sheet counts as unknown.
        const int id = m_sheets.idOf ? m_sheets.idOf(name) : -1;
        return Reference(id, prefix, id < 0);
    }

    Node QuotedSheetReference()
    {
        const qsizetype start = m_pos;
        ++m_pos;
        QString name;
        for (;;) {
            if (m_pos >= m_s.size())
                throw FormulaParseError();
            const QChar ch = m_s.at(m_pos++);
            if (ch == QLatin1Char('\'')) {
                // A doubled apostrophe is part of the name: 'It''s'!A1 refers to the sheet It's.
                if (Peek() == QLatin1Char('\'')) {
                    ++m_pos;
                    name += ch;
                    continue;
                }
                break;
            }
            name += ch;
        }
        if (Peek() != QLatin1Char('!'))
            throw FormulaParseError();
        ++m_pos;
        return SheetReference(name, m_s.mid(start, m_pos - start));
    }

    // Decides what a word is, and the order matters: a sheet prefix, a call, a cell, a truth
    // value, a defined name. Testing for the bracket before the cell lets a function whose name
    // looks like a cell, such as "LOG10(", be read as a call.
    Node NameOrReference(int depth)
    {
        const qsizetype start = m_pos;
        const QString name = ReadName();
        if (Peek() == QLatin1Char('!')) {
            ++m_pos;
            return SheetReference(name, m_s.mid(start, m_pos - start));
        }
        const qsizetype afterName = m_pos;
        SkipSpace();
        if (Peek() == QLatin1Char('(')) {
            ++m_pos;
            Node n;
            n.kind = Node::Call;
            // The name is not looked up here. A function that does not exist parses normally and
            // gives the name error when evaluated.
            n.text = name.toUpper();
            SkipSpace();
            if (Peek() == QLatin1Char(')')) {
                ++m_pos;
                return n;
            }
            for (;;) {
                // Each argument is a full expression, so an empty one, as in "SUM(1;;2)", fails in
                // Primary.
                n.kids.push_back(Compare(depth + 1));
                SkipSpace();
                if (Peek() == ArgSep()) {
                    ++m_pos;
                    continue;
                }
                if (Peek() == QLatin1Char(')')) {
                    ++m_pos;
                    return n;
                }
                throw FormulaParseError();
            }
        }
        m_pos = afterName;
        int row = 0, col = 0;
        bool absRow = false, absCol = false, bad = false;
        if (ReadFormulaCell(name, &row, &col, &absRow, &absCol, &bad)) {
            // The position returns to the start of the word so that Reference can read the cell
            // again together with a possible second end.
            m_pos = start;
            return Reference(-1, QString(), false);
        }
        const QString upper = name.toUpper();
        Node n;
        // Both the Czech and the English words are accepted in either syntax; FormulaNodeText
        // picks the one to write.
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("PRAVDA") || upper == QLatin1String("FALSE") ||
            upper == QLatin1String("NEPRAVDA")) {
            n.kind = Node::Bool;
            n.number = upper == QLatin1String("TRUE") || upper == QLatin1String("PRAVDA") ? 1 : 0;
            return n;
        }
        if (IsNameStart(name) && !name.contains(QLatin1Char('$'))) {
            n.kind = Node::Name;
            n.text = name;
            return n;
        }
        // What remains are words with a dollar that are not cells. They become a name error that
        // keeps the text as typed.
        n.kind = Node::Error;
        n.error = TSheetError::Name;
        n.text = name;
        return n;
    }

    const QString& m_s;
    qsizetype m_pos = 0;
    TFormulaSyntax m_syntax;
    const TSheetNameLookup& m_sheets;
};

// Walks the whole tree and appends, so a cell used twice is listed twice. The sheet id stays -1
// where none was written; error nodes add nothing.
void CollectFormulaPrecedents(const Node& n, std::vector<TSheetFormula::Precedent>& out,
                              std::vector<TSheetFormula::NameUse>& names)
{
    if (n.kind == Node::Ref)
        out.push_back({n.sheetId, TSheetRange::Cell(n.row1, n.col1)});
    else if (n.kind == Node::Range)
        out.push_back({n.sheetId, TSheetRange::Of(n.row1, n.col1, n.row2, n.col2)});
    else if (n.kind == Node::Name)
        names.push_back({n.sheetId, n.text});
    for (const Node& k : n.kids)
        CollectFormulaPrecedents(k, out, names);
}

QString QuoteSheetName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    int row = 0, col = 0;
    bool absRow = false, absCol = false, bad = false;
    // A plain name that has the shape of a cell, such as A1, is quoted as well, and so is one with
    // spaces or accented letters.
    if (plain.match(name).hasMatch() && !ReadFormulaCell(name, &row, &col, &absRow, &absCol, &bad))
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The dollar stands before the part it fixes: row 0 and column 1 with a fixed row give "B$1".
QString FormulaCellText(int row, int col, bool absRow, bool absCol)
{
    return (absCol ? QStringLiteral("$") : QString()) + SheetColumnName(col) +
           (absRow ? QStringLiteral("$") : QString()) + QString::number(row + 1);
}

// Writes the tree back as a formula, without the spaces that stood between its parts. No brackets
// are added for precedence, so any new way of building trees has to put in Paren nodes where they
// are needed.
QString FormulaNodeText(const Node& n, TFormulaSyntax syntax, const TSheetNameLookup& sheets)
{
    const bool czech = syntax == TFormulaSyntax::Czech;
    switch (n.kind) {
        case Node::Number:
            return czech ? SheetNumberText(n.number) : SheetNumberFileText(n.number);
        case Node::Text: {
            QString t = n.text;
            t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + t + QLatin1Char('"');
        }
        case Node::Bool:
            if (czech)
                return n.number != 0 ? QStringLiteral("PRAVDA") : QStringLiteral("NEPRAVDA");
            return n.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case Node::Error:
            return n.text.isEmpty() ? SheetErrorText(n.error) : n.text;
        case Node::Ref:
        case Node::Range: {
            QString t;
            // The name is asked for at each writing, so a renamed sheet appears under its current
            // name.
            if (n.sheetId >= 0) {
                // A reference into a sheet that is gone is written as the error it gives.
                const QString name = sheets.nameOf ? sheets.nameOf(n.sheetId) : QString();
                if (name.isEmpty())
                    return SheetErrorText(TSheetError::Ref);
                t = QuoteSheetName(name) + QLatin1Char('!');
            }
            t += FormulaCellText(n.row1, n.col1, n.absRow1, n.absCol1);
            if (n.kind == Node::Range)
                t += QLatin1Char(':') + FormulaCellText(n.row2, n.col2, n.absRow2, n.absCol2);
            return t;
        }
        case Node::Name: {
            if (n.sheetId < 0)
                return n.text;
            const QString name = sheets.nameOf ? sheets.nameOf(n.sheetId) : QString();
            if (name.isEmpty())
                return SheetErrorText(TSheetError::Ref);
            return QuoteSheetName(name) + QLatin1Char('!') + n.text;
        }
        case Node::Negate:
            return QLatin1Char('-') + FormulaNodeText(n.kids.at(0), syntax, sheets);
        case Node::UnaryPlus:
            return QLatin1Char('+') + FormulaNodeText(n.kids.at(0), syntax, sheets);
        case Node::Binary:
            return FormulaNodeText(n.kids.at(0), syntax, sheets) + n.op + FormulaNodeText(n.kids.at(1), syntax, sheets);
        case Node::Paren:
            return QLatin1Char('(') + FormulaNodeText(n.kids.at(0), syntax, sheets) + QLatin1Char(')');
        case Node::Call: {
            QStringList args;
            for (const Node& k : n.kids)
                args << FormulaNodeText(k, syntax, sheets);
            // The separators have to match the parser's ArgSep, or the written text could not be
            // read back.
            return n.text + QLatin1Char('(') + args.join(czech ? QLatin1Char(';') : QLatin1Char(',')) +
                   QLatin1Char(')');
        }
    }
    return QString();
}

// An operand as a number: empty cells are 0, truth values 1 and 0, texts
// are read as typed numbers.
TSheetValue FormulaNumberOf(const TSheetValue& v)
{
    switch (v.kind) {
        case TSheetValue::Empty:
            return TSheetValue::FromNumber(0);
        case TSheetValue::Number:
        case TSheetValue::Date:
        case TSheetValue::Bool:
            return TSheetValue::FromNumber(v.number);
        case TSheetValue::Text: {
            double d = 0;
            if (SheetTextToNumber(v.text, &d))
                return TSheetValue::FromNumber(d);
            return TSheetValue::FromError(TSheetError::Value);
        }
        case TSheetValue::Error:
            // An error passes through unchanged, so the result shows the original cause.
            return v;
    }
    return TSheetValue::FromError(TSheetError::Value);
}

// Keeps 15 significant digits, which removes the noise of binary fractions: 0.1 + 0.2 is
// 0.30000000000000004 and becomes 0.3.
double FormulaRound15(double v)
{
    if (v == 0 || !std::isfinite(v))
        return v;
    return QString::number(v, 'g', 15).toDouble();
}

// The order of a comparison: numbers before texts before truth values.
int FormulaCompareValues(TSheetValue a, TSheetValue b)
{
    auto rank = [](const TSheetValue& v) {
        return v.kind == TSheetValue::Text ? 1 : (v.kind == TSheetValue::Bool ? 2 : 0);
    };
    if (a.IsEmpty() && b.IsEmpty())
        return 0;
    // An empty operand takes the neutral value of the other's type, so an empty cell equals an
    // empty text, FALSE and 0 alike.
    auto fill = [](TSheetValue& empty, const TSheetValue& other) {
        if (other.kind == TSheetValue::Text)
            empty = TSheetValue::FromText(QString());
        else if (other.kind == TSheetValue::Bool)
            empty = TSheetValue::FromBool(false);
        else
            empty = TSheetValue::FromNumber(0);
    };
    if (a.IsEmpty())
        fill(a, b);
    if (b.IsEmpty())
        fill(b, a);
    const int ra = rank(a), rb = rank(b);
    // Values of different types are ordered by type alone: the text "1" is greater than the number
    // 5. Errors have no rank of their own, so the caller must deal with them beforehand.
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1)
        return dataset::CzechCompare(a.text, b.text, true);
    // Equality to 15 digits is settled first, so two numbers that count as equal are not also
    // smaller or greater.
    if (SheetNumbersEqual(a.number, b.number))
        return 0;
    return a.number < b.number ? -1 : 1;
}

// Computes a tree by recursion. Errors travel upwards as ordinary values, not as exceptions. The
// own sheet is the one that references without a sheet prefix mean.
class FormulaEvaluator {
public:
    FormulaEvaluator(const TFormulaContext& context, int ownSheet) : m_context(context), m_own(ownSheet) {}

    TSheetValue Eval(const Node& n)
    {
        switch (n.kind) {
            case Node::Number:
                return TSheetValue::FromNumber(n.number);
            case Node::Text:
                return TSheetValue::FromText(n.text);
            case Node::Bool:
                return TSheetValue::FromBool(n.number != 0);
            case Node::Error:
                return TSheetValue::FromError(n.error);
            case Node::Ref: {
                const int sheet = SheetOf(n);
                // The id was fixed at parsing and the sheet may be gone since, so it is checked at
                // each evaluation.
                if (!m_context.SheetExists(sheet))
                    return TSheetValue::FromError(TSheetError::Ref);
                return m_context.CellValue(sheet, n.row1, n.col1);
            }
            case Node::Range:
                // A range stands only as a function's argument.
                return TSheetValue::FromError(TSheetError::Value);
            case Node::Name: {
                int sheet = 0;
                TSheetRange range;
                // A defined name is resolved anew each time, so a changed definition takes effect
                // without parsing again. Outside a function's arguments it has to stand for a
                // single cell.
                if (!ResolveName(n, &sheet, &range))
                    return TSheetValue::FromError(TSheetError::Name);
                if (!range.IsCell())
                    return TSheetValue::FromError(TSheetError::Value);
                return m_context.CellValue(sheet, range.top, range.left);
            }
            case Node::Paren:
            // A plus sign hands its operand on unchanged, so a text stays a text, while a minus
            // converts it to a number.
            case Node::UnaryPlus:
                return Eval(n.kids.at(0));
            case Node::Negate: {
                const TSheetValue v = FormulaNumberOf(Eval(n.kids.at(0)));
                return v.IsError() ? v : TSheetValue::FromNumber(-v.number);
            }
            case Node::Binary:
                return Binary(n);
            case Node::Call:
                return Call(n);
        }
        return TSheetValue::FromError(TSheetError::Value);
    }

private:
    int SheetOf(const Node& n) const { return n.sheetId >= 0 ? n.sheetId : m_own; }

    bool ResolveName(const Node& n, int* sheet, TSheetRange* range) const
    {
        // The order of the tests matters: the resolved sheet and range are looked at only once the
        // context has reported success.
        return m_context.SheetExists(SheetOf(n)) && m_context.ResolveName(SheetOf(n), n.text, sheet, range) &&
               m_context.SheetExists(*sheet) && range->Valid();
    }

    TSheetValue Binary(const Node& n)
    {
        const TSheetValue left = Eval(n.kids.at(0));
        const TSheetValue right = Eval(n.kids.at(1));
        const QString& op = n.op;
        const bool arithmetic = op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*") ||
                                op == QLatin1String("/") || op == QLatin1String("^");
        if (!arithmetic) {
            // When both operands are errors, the left one is the result, here and in the
            // arithmetic below.
            if (left.IsError())
                return left;
            if (right.IsError())
                return right;
            const int c = FormulaCompareValues(left, right);
            bool r = false;
            if (op == QLatin1String("="))
                r = c == 0;
            else if (op == QLatin1String("<>"))
                r = c != 0;
            else if (op == QLatin1String("<"))
                r = c < 0;
            else if (op == QLatin1String(">"))
                r = c > 0;
            else if (op == QLatin1String("<="))
                r = c <= 0;
            else
                r = c >= 0;
            return TSheetValue::FromBool(r);
        }
        const TSheetValue a = FormulaNumberOf(left);
        if (a.IsError())
            return a;
        const TSheetValue b = FormulaNumberOf(right);
        if (b.IsError())
            return b;
        // The arithmetic operators have one character each, so the first decides; the default
        // branch is the power.
        switch (op.at(0).unicode()) {
            case '+':
                return TSheetValue::FromNumber(a.number + b.number);
            case '-':
                return TSheetValue::FromNumber(a.number - b.number);
            case '*':
                return TSheetValue::FromNumber(a.number * b.number);
            case '/':
                if (b.number == 0)
                    return TSheetValue::FromError(TSheetError::Div0);
                return TSheetValue::FromNumber(a.number / b.number);
            default:
                // Zero to a negative power would divide by zero, so it gives the same error as a
                // division does.
                if (a.number == 0 && b.number < 0)
                    return TSheetValue::FromError(TSheetError::Div0);
                return TSheetValue::FromNumber(std::pow(a.number, b.number));
        }
    }

    TSheetValue Call(const Node& n)
    {
        const TSheetFunction* f = FindSheetFunction(n.text);
        if (!f || !f->impl)
            return TSheetValue::FromError(TSheetError::Name);
        const int count = static_cast<int>(n.kids.size());
        // A negative maximum means no upper limit. A range counts as one argument however many
        // cells it has.
        if (count < f->minArgs || (f->maxArgs >= 0 && count > f->maxArgs))
            return TSheetValue::FromError(TSheetError::Value);
        std::vector<TFormulaArg> args;
        args.reserve(n.kids.size());
        for (const Node& k : n.kids) {
            TFormulaArg a;
            if (k.kind == Node::Name) {
                // An unknown name makes the whole call #NAME?, so that a
                // mistyped name is never counted as nothing.
                int sheet = 0;
                TSheetRange range;
                if (!ResolveName(k, &sheet, &range))
                    return TSheetValue::FromError(TSheetError::Name);
                // Marks values that come from cells. The functions treat those differently from
                // values written directly into the call.
                a.reference = true;
                m_context.ForEachValue(sheet, range, [&a](const TSheetValue& v) { a.values.push_back(v); });
            } else if (k.kind == Node::Ref || k.kind == Node::Range) {
                a.reference = true;
                const int sheet = SheetOf(k);
                // The missing sheet becomes a value of the argument and not the result of the
                // call, so the function decides: SUM returns the error, COUNT passes over it.
                if (!m_context.SheetExists(sheet))
                    a.values.push_back(TSheetValue::FromError(TSheetError::Ref));
                else
                    m_context.ForEachValue(sheet,
                                           TSheetRange::Of(k.row1, k.col1, k.kind == Node::Range ? k.row2 : k.row1,
                                                           k.kind == Node::Range ? k.col2 : k.col1),
                                           [&a](const TSheetValue& v) { a.values.push_back(v); });
            } else {
                // A bracketed cell arrives here as a plain value without the reference mark, and a
                // bracketed range as an error, since Eval accepts no ranges.
                a.values.push_back(Eval(k));
            }
            args.push_back(std::move(a));
        }
        return f->impl(args);
    }

    const TFormulaContext& m_context;
    int m_own;
};

// The numbers of the arguments as SUM, AVERAGE, MAX and MIN take them: from
// references only numbers and dates, given directly also truth values and
// texts that read as numbers. The first error met is returned.
TSheetError SheetFunctionNumbers(const std::vector<TFormulaArg>& args, std::vector<double>& out)
{
    for (const TFormulaArg& a : args)
        for (const TSheetValue& v : a.values) {
            if (v.IsError())
                return v.error;
            if (v.IsNumeric()) {
                out.push_back(v.number);
                continue;
            }
            // Texts and truth values in referenced cells are skipped without an error, so a
            // heading inside a summed range does no harm.
            if (a.reference)
                continue;
            const TSheetValue n = FormulaNumberOf(v);
            if (n.IsError())
                return n.error;
            out.push_back(n.number);
        }
    return TSheetError::None;
}

// The kinds are 0 for the sum, 1 for the average, 2 for the maximum and 3 for the minimum. With no
// numbers at all the average is a division by zero and the others give 0.
TSheetValue SheetFunctionFold(const std::vector<TFormulaArg>& args, int kind)
{
    std::vector<double> numbers;
    if (const TSheetError e = SheetFunctionNumbers(args, numbers); e != TSheetError::None)
        return TSheetValue::FromError(e);
    if (kind == 1 && numbers.empty())
        return TSheetValue::FromError(TSheetError::Div0);
    if (numbers.empty())
        return TSheetValue::FromNumber(0);
    // Maximum and minimum start from the first number; starting from 0 would make MAX(-3,-1) come
    // out as 0.
    double r = kind >= 2 ? numbers.front() : 0;
    for (double d : numbers) {
        if (kind <= 1)
            r += d;
        else if (kind == 2)
            r = std::max(r, d);
        else
            r = std::min(r, d);
    }
    if (kind == 1)
        r /= static_cast<double>(numbers.size());
    return TSheetValue::FromNumber(r);
}

// Unlike the other built-in functions this one does not return errors it meets but leaves them
// out. Values given directly count when they are truth values or read as numbers; an empty one
// does not.
TSheetValue SheetFunctionCount(const std::vector<TFormulaArg>& args)
{
    double count = 0;
    for (const TFormulaArg& a : args)
        for (const TSheetValue& v : a.values) {
            if (v.IsNumeric())
                count += 1;
            else if (!a.reference && (v.kind == TSheetValue::Bool || !FormulaNumberOf(v).IsError()) && !v.IsError() &&
                     !v.IsEmpty())
                count += 1;
        }
    return TSheetValue::FromNumber(count);
}

// The one table behind registration and lookup, filled with the built-in functions on first use.
// Its keys are in upper case, so whoever inserts or searches must convert the name.
QHash<QString, TSheetFunction>& SheetFunctionTable()
{
    static QHash<QString, TSheetFunction> table = [] {
        QHash<QString, TSheetFunction> t;
        t.insert(QStringLiteral("SUM"), {QStringLiteral("SUM"), 1, -1,
                                         [](const std::vector<TFormulaArg>& a) { return SheetFunctionFold(a, 0); }});
        t.insert(QStringLiteral("AVERAGE"), {QStringLiteral("AVERAGE"), 1, -1, [](const std::vector<TFormulaArg>& a) {
                                                 return SheetFunctionFold(a, 1);
                                             }});
        t.insert(QStringLiteral("MAX"), {QStringLiteral("MAX"), 1, -1,
                                         [](const std::vector<TFormulaArg>& a) { return SheetFunctionFold(a, 2); }});
        t.insert(QStringLiteral("MIN"), {QStringLiteral("MIN"), 1, -1,
                                         [](const std::vector<TFormulaArg>& a) { return SheetFunctionFold(a, 3); }});
        t.insert(QStringLiteral("COUNT"), {QStringLiteral("COUNT"), 1, -1, SheetFunctionCount});
        return t;
    }();
    return table;
}

}  // namespace

// Accepts the corners in any order: B3 and A1 give rows 0 to 2 and columns 0 to 1.
TSheetRange TSheetRange::Of(int row1, int col1, int row2, int col2)
{
    return {std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
}

// The bounds are inclusive, so ranges sharing a single row and column do intersect.
bool TSheetRange::Intersects(const TSheetRange& other) const
{
    return top <= other.bottom && other.top <= bottom && left <= other.right && other.left <= right;
}

bool TSheetRange::Valid() const
{
    return top >= 0 && left >= 0 && top <= bottom && left <= right && bottom < kSheetMaxRows &&
           right < kSheetMaxColumns;
}

QString SheetColumnName(int col)
{
    QString name;
    // There is no digit for zero, hence the c - 1: column 27 starts with c = 28, gives B,
    // continues with 27 / 26 = 1 and gives A, so "AB". A column of -1 gives an empty name.
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}

QString SheetCellName(int row, int col) { return SheetColumnName(col) + QString::number(row + 1); }

QString SheetRangeName(const TSheetRange& range)
{
    if (range.IsCell())
        return SheetCellName(range.top, range.left);
    return SheetCellName(range.top, range.left) + QLatin1Char(':') + SheetCellName(range.bottom, range.right);
}

// Accepts a plain cell name without dollars. For a cell outside the sheet the result is false
// although row and column have been written.
bool ParseSheetCellName(const QString& text, int* row, int* col)
{
    bool absRow = false, absCol = false, bad = false;
    if (text.contains(QLatin1Char('$')) || !ReadFormulaCell(text, row, col, &absRow, &absCol, &bad))
        return false;
    return !bad;
}

void RegisterSheetFunction(const TSheetFunction& function)
{
    TSheetFunction f = function;
    f.name = f.name.toUpper();
    // A function registered under an existing name replaces it, built-in ones included.
    SheetFunctionTable().insert(f.name, f);
}

const TSheetFunction* FindSheetFunction(const QString& name)
{
    const auto& table = SheetFunctionTable();
    const auto it = table.constFind(name.toUpper());
    // The pointer leads into the shared table, where an insertion may move the entries, so it
    // should not be kept across a registration.
    return it == table.constEnd() ? nullptr : &it.value();
}

bool SheetNumbersEqual(double a, double b) { return a == b || FormulaRound15(a) == FormulaRound15(b); }

// Defined here because destroying the tree needs the complete Node, which the header does not have
// to know.
TSheetFormula::~TSheetFormula() = default;

// The result is not null even for unreadable text. Such a formula has no tree: it returns its
// source as text, evaluates to the name error and cannot be moved or shifted.
std::shared_ptr<const TSheetFormula> TSheetFormula::Parse(const QString& text, TFormulaSyntax syntax,
                                                          const TSheetNameLookup& sheets)
{
    std::shared_ptr<TSheetFormula> f(new TSheetFormula());
    f->m_source = text;
    try {
        FormulaParser parser(text, syntax, sheets);
        f->m_root = std::make_unique<Node>(parser.ParseAll());
        CollectFormulaPrecedents(*f->m_root, f->m_precedents, f->m_names);
    } catch (const FormulaParseError&) {
        f->m_root.reset();
        f->m_precedents.clear();
        f->m_names.clear();
    }
    return f;
}

QString TSheetFormula::Text(TFormulaSyntax syntax, const TSheetNameLookup& sheets) const
{
    if (!m_root)
        return m_source;
    return FormulaNodeText(*m_root, syntax, sheets);
}

namespace {

// Moves one position along the shift; false when the position is deleted.
bool ShiftFormulaIndex(int& index, const TSheetFormula::Shift& shift)
{
    if (index < shift.start)
        return true;
    if (shift.insert) {
        // Positions from the insertion point on move away from it, and one pushed over the edge
        // stops at the last row or column.
        index = std::min(index + shift.count, shift.horizontal ? kSheetMaxColumns - 1 : kSheetMaxRows - 1);
        return true;
    }
    if (index < shift.start + shift.count)
        return false;
    index -= shift.count;
    return true;
}

void MakeFormulaRefError(Node& n)
{
    // The node is cleared completely, text included, so it is written as the standard error and
    // the old reference is lost.
    n = Node();
    n.kind = Node::Error;
    n.error = TSheetError::Ref;
}

// Adjusts references after rows, columns or cells are inserted or deleted, and tells whether
// anything changed. Dollars play no part: the cells themselves have moved, so fixed references
// follow them too.
bool ShiftFormulaNode(Node& n, int ownSheetId, const TSheetFormula::Shift& shift)
{
    bool changed = false;
    for (Node& k : n.kids)
        changed = ShiftFormulaNode(k, ownSheetId, shift) || changed;
    if (n.kind != Node::Ref && n.kind != Node::Range)
        return changed;
    if ((n.sheetId >= 0 ? n.sheetId : ownSheetId) != shift.sheetId)
        return changed;
    // Along rows the moving index is the column and the band is of rows.
    int& a = shift.horizontal ? n.col1 : n.row1;
    const int acrossA = shift.horizontal ? n.row1 : n.col1;
    if (n.kind == Node::Ref) {
        if (acrossA < shift.from || acrossA > shift.to)
            return changed;
        const int before = a;
        if (!ShiftFormulaIndex(a, shift)) {
            MakeFormulaRefError(n);
            return true;
        }
        return changed || a != before;
    }
    int& b = shift.horizontal ? n.col2 : n.row2;
    const int acrossB = shift.horizontal ? n.row2 : n.col2;
    // A range follows the shift only when it lies within the band entirely; one that sticks out
    // keeps its position.
    if (std::min(acrossA, acrossB) < shift.from || std::max(acrossA, acrossB) > shift.to)
        return changed;
    // The ends may be written in reverse. Working through references changes each end in place and
    // keeps the order the user wrote.
    int& low = a <= b ? a : b;
    int& high = a <= b ? b : a;
    const int oldLow = low, oldHigh = high;
    if (shift.insert) {
        // Each end moves by itself, so an insertion inside the range widens it: rows 2 to 5 with
        // two rows inserted at 4 become 2 to 7.
        ShiftFormulaIndex(low, shift);
        ShiftFormulaIndex(high, shift);
    } else {
        const int end = shift.start + shift.count;  // the first position after the deleted ones
        if (low >= shift.start && high < end) {
            MakeFormulaRefError(n);
            return true;
        }
        // An end inside the deleted part moves to the nearest position that is left. With 4 to 6
        // deleted, rows 2 to 9 become 2 to 6, rows 5 to 9 become 4 to 6, and rows 2 to 5 become 2
        // to 3.
        low = low >= end ? low - shift.count : std::min(low, shift.start);
        high = high >= end ? high - shift.count : (high >= shift.start ? shift.start - 1 : high);
    }
    return changed || low != oldLow || high != oldHigh;
}

// Adjusts references for a formula placed in another cell: moved two rows down and one column
// right, A1 becomes B3 and $A1 becomes $A3. The result is true as soon as there is any reference,
// even one fixed in both directions.
bool MoveFormulaNode(Node& n, int rows, int columns)
{
    bool changed = false;
    for (Node& k : n.kids)
        changed = MoveFormulaNode(k, rows, columns) || changed;
    if (n.kind != Node::Ref && n.kind != Node::Range)
        return changed;
    auto move = [](int& index, bool absolute, int by, int limit) {
        if (absolute)
            return true;
        index += by;
        return index >= 0 && index < limit;
    };
    bool inside = move(n.row1, n.absRow1, rows, kSheetMaxRows) && move(n.col1, n.absCol1, columns, kSheetMaxColumns);
    if (n.kind == Node::Range)
        inside = inside && move(n.row2, n.absRow2, rows, kSheetMaxRows) &&
                 move(n.col2, n.absCol2, columns, kSheetMaxColumns);
    // The tests above stop at the first end outside the sheet, which may leave the node half
    // moved; replacing it whole makes that harmless.
    if (!inside)
        MakeFormulaRefError(n);
    return true;
}

}  // namespace

// Null means there is no new formula to take: the text was unreadable, the distance is zero, or
// the tree has no cell references. Defined names do not move.
std::shared_ptr<const TSheetFormula> TSheetFormula::Moved(int rows, int columns) const
{
    if (!m_root || (rows == 0 && columns == 0))
        return nullptr;
    auto root = std::make_unique<Node>(*m_root);
    if (!MoveFormulaNode(*root, rows, columns))
        return nullptr;
    std::shared_ptr<TSheetFormula> f(new TSheetFormula());
    f->m_source = m_source;
    f->m_root = std::move(root);
    // The precedents are collected again from the new tree, because the old lists still name the
    // cells before the move.
    CollectFormulaPrecedents(*f->m_root, f->m_precedents, f->m_names);
    return f;
}

// The own sheet is needed to decide whether references without a prefix point into the shifted
// sheet. As with Moved, null means that the present formula still holds.
std::shared_ptr<const TSheetFormula> TSheetFormula::Shifted(int ownSheetId, const Shift& shift) const
{
    if (!m_root)
        return nullptr;
    auto root = std::make_unique<Node>(*m_root);
    if (!ShiftFormulaNode(*root, ownSheetId, shift))
        return nullptr;
    std::shared_ptr<TSheetFormula> f(new TSheetFormula());
    f->m_source = m_source;
    f->m_root = std::move(root);
    CollectFormulaPrecedents(*f->m_root, f->m_precedents, f->m_names);
    return f;
}

TSheetValue TSheetFormula::Evaluate(const TFormulaContext& context, int ownSheetId) const
{
    // A formula without a tree gives the name error whatever the context holds.
    if (!m_root)
        return TSheetValue::FromError(TSheetError::Name);
    FormulaEvaluator evaluator(context, ownSheetId);
    return evaluator.Eval(*m_root);
}

}  // namespace pelorn::office
