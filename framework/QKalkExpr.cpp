/*
 * Turns text typed into the calculator into a double, and doubles back into text. An expression
 * goes through a parser object made for one call: its methods call each other down the grammar and
 * share a text position and an error string. Once the error is set, the numbers they return no
 * longer matter, since the last step drops them. Reading a lone number is a separate, looser path
 * that gives no reason for a failure.
 */
#include "framework/QKalkExpr.h"

#include "foundation/FStrUtils.h"

#include <QLocale>

#include <cmath>

namespace pelorn::shell {

namespace {

// The last two are the no-break and narrow no-break spaces that locales put between digit groups,
// so a formatted amount can be read back.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c == QChar(0x202F); }

// Recursive descent over
//   expr    := term { ("+" | "-") term }
//   term    := unary { ("*" | "/") unary }
//   unary   := ("+" | "-") unary | primary
//   primary := number | "(" expr ")"
// The first error met is kept; later steps stop once it is set.
class TParser {
public:
    explicit TParser(const QString& text) : m_text(text) {}

    TExprResult Run()
    {
        TExprResult out;
        SkipBlanks();
        if (m_pos >= m_text.size()) {
            out.Error = QStringLiteral("prázdný výraz");
            return out;
        }
        const double value = Expr();
        if (m_error.isEmpty()) {
            // Expr stops at the first character it has no use for, so anything left is an error:
            // "1+2)" reports ")" at position 4.
            SkipBlanks();
            if (m_pos < m_text.size())
                Unexpected();
        }
        // Each number read is finite, but combining them can still overflow.
        if (m_error.isEmpty() && !std::isfinite(value))
            m_error = QStringLiteral("výsledek je mimo rozsah");
        if (!m_error.isEmpty()) {
            out.Error = m_error;
            return out;
        }
        out.Ok = true;
        // Adding 0.0 turns a negative zero, as from "-0", into a plain one.
        out.Value = value + 0.0;
        return out;
    }

private:
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && IsBlank(m_text.at(m_pos)))
            ++m_pos;
    }

    // Moves past blanks even when the answer is false; the matching character is left for the
    // caller to step over.
    bool Peek(QChar c)
    {
        SkipBlanks();
        return m_pos < m_text.size() && m_text.at(m_pos) == c;
    }

    void Unexpected()
    {
        if (!m_error.isEmpty())
            return;
        if (m_pos >= m_text.size())
            m_error = QStringLiteral("neočekávaný konec výrazu");
        else
            m_error =
                QStringLiteral("neočekávaný znak \u201E%1\u201C na pozici %2").arg(m_text.at(m_pos)).arg(m_pos + 1);
    }

    double Expr()
    {
        double value = Term();
        // Looping groups equal operators from the left: 10-4-3 is (10-4)-3 = 3.
        while (m_error.isEmpty()) {
            if (Peek(u'+')) {
                ++m_pos;
                value += Term();
            } else if (Peek(u'-')) {
                ++m_pos;
                value -= Term();
            } else {
                break;
            }
        }
        return value;
    }

    double Term()
    {
        double value = Unary();
        while (m_error.isEmpty()) {
            if (Peek(u'*')) {
                ++m_pos;
                value *= Unary();
            } else if (Peek(u'/')) {
                ++m_pos;
                const double divisor = Unary();
                // A failed divisor comes back as 0, so the error is tested first; otherwise "6/)"
                // would be reported as a division by zero.
                if (!m_error.isEmpty())
                    break;
                if (divisor == 0) {
                    m_error = QStringLiteral("dělení nulou");
                    break;
                }
                value /= divisor;
            } else {
                break;
            }
        }
        return value;
    }

    // Signs bind tighter than "*" and may repeat: "2*-3" gives -6 and "2--3" gives 5.
    double Unary()
    {
        // Depth guard: a text of thousands of "(" or "-" must not exhaust the stack.
        if (++m_depth > 200) {
            m_error = QStringLiteral("výraz je příliš složitý");
            return 0;
        }
        double value = 0;
        if (Peek(u'-')) {
            ++m_pos;
            value = -Unary();
        } else if (Peek(u'+')) {
            ++m_pos;
            value = Unary();
        } else {
            value = Primary();
        }
        // Releasing the level here makes the limit one of nesting, not of length: a long "1+1+1"
        // never gets deeper.
        --m_depth;
        return value;
    }

    double Primary()
    {
        SkipBlanks();
        if (m_pos >= m_text.size()) {
            Unexpected();
            return 0;
        }
        if (m_text.at(m_pos) == u'(') {
            ++m_pos;
            const double value = Expr();
            if (!m_error.isEmpty())
                return 0;
            if (!Peek(u')')) {
                // At the end of the text the missing parenthesis is named; in "(1;2)" the ";" is
                // reported instead.
                if (m_pos >= m_text.size())
                    m_error = QStringLiteral("chybí pravá závorka");
                else
                    Unexpected();
                return 0;
            }
            ++m_pos;
            return value;
        }
        return Number();
    }

    double Number()
    {
        QString digits;
        bool separator = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            // isDigit also accepts digits of other scripts, hence the ASCII test.
            if (c.isDigit() && c.unicode() < 128) {
                digits += c;
                ++m_pos;
            } else if ((c == u',' || c == u'.') && !separator) {
                separator = true;
                digits += u'.';
                ++m_pos;
            } else if (IsBlank(c) && !separator && !digits.isEmpty()) {
                // A blank between digit groups belongs to the number.
                int next = m_pos;
                // Groups may have any length, so "12 3" reads as 123. Without a digit after the
                // blanks, m_pos stays where it was.
                while (next < m_text.size() && IsBlank(m_text.at(next)))
                    ++next;
                if (next < m_text.size() && m_text.at(next).isDigit() && m_text.at(next).unicode() < 128)
                    m_pos = next;
                else
                    break;
            } else {
                break;
            }
        }
        // A lone separator is no number; stepping back makes the message quote it and not what
        // follows.
        if (digits.isEmpty() || digits == QStringLiteral(".")) {
            if (digits == QStringLiteral("."))
                --m_pos;
            Unexpected();
            return 0;
        }
        bool ok = false;
        const double value = digits.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            m_error = QStringLiteral("číslo je mimo rozsah");
            return 0;
        }
        return value;
    }

    // A reference, so the text must outlive the parser.
    const QString& m_text;
    int m_pos = 0;
    int m_depth = 0;
    QString m_error;
};

}  // namespace

TExprResult EvaluateArithmetic(const QString& text) { return TParser(text).Run(); }

// A text with both marks, such as "1,234.5", ends up with two points and fails.
double StrToFloatLoose(const QString& text, bool* ok)
{
    QString t;
    t.reserve(text.size());
    for (const QChar c : text) {
        if (IsBlank(c))
            continue;
        t += (c == u',') ? QChar(u'.') : c;
    }
    bool good = false;
    double value = t.isEmpty() ? 0 : QLocale::c().toDouble(t, &good);
    // An infinite or not-a-number reading counts as a failure too.
    if (!good || !std::isfinite(value)) {
        good = false;
        value = 0;
    }
    if (ok)
        *ok = good;
    return value;
}

QString CalcFloatToStr(double value) { return FloatToStrGeneral(value + 0.0, LocaleDecimalSeparator()); }

QString FormatAmountN(double value)
{
    QString text = QLocale().toString(value, 'f', 2);
    const QLocale locale;
    // -0.004 rounds to "-0,00": show it as zero.
    if (text.startsWith(locale.negativeSign())) {
        // Any digit other than 0 means a real negative amount, so "-0,01" keeps its sign.
        bool allZero = true;
        for (const QChar c : text)
            if (c.isDigit() && c != u'0')
                allZero = false;
        if (allZero)
            text = QLocale().toString(0.0, 'f', 2);
    }
    return text;
}

}  // namespace pelorn::shell
