/*
 * Gathers small routines that work on texts and plain values: reading and writing numbers, editing
 * and padding, finding words and occurrences, joining lists and converting windows-1250 bytes.
 * They keep no state between calls apart from two letter tables, which are filled on first use and
 * only read afterwards. Integer parsing goes through one strict reader, and its wrappers turn
 * failure into zero or false. Internally positions are zero-based QString indexes, while
 * WordPosition and PosNth answer one-based positions with 0 for not found. The routines that
 * create a QLocale follow the default locale at the time of the call.
 */
#include "foundation/FStrUtils.h"

#include "foundation/FDateUtils.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QObject>

#include <cmath>
#include <limits>

namespace pelorn {

// ---- Numbers, choices and variants ----

int MinInteger(int A, int B) { return A < B ? A : B; }
int MaxInteger(int A, int B) { return A > B ? A : B; }
// If either argument is NaN the comparison is false and B is answered, so the order of the
// arguments matters then. The same holds for the other floating-point variants here.
double MinDouble(double A, double B) { return A < B ? A : B; }
double MaxDouble(double A, double B) { return A > B ? A : B; }
long double MinExtended(long double A, long double B) { return A < B ? A : B; }
long double MaxExtended(long double A, long double B) { return A > B ? A : B; }
float MaxSingle(float A, float B) { return A > B ? A : B; }

// The comparison goes by character codes, not by the locale's alphabet: of "Z" and "a" the greater
// is "a".
QString MaxStr(const QString& A, const QString& B) { return QString::compare(A, B, Qt::CaseSensitive) > 0 ? A : B; }

int IfThenInt(bool Condition, int TrueValue, int FalseValue) { return Condition ? TrueValue : FalseValue; }
QString IfThenStr(bool Condition, const QString& TrueValue, const QString& FalseValue)
{
    return Condition ? TrueValue : FalseValue;
}
double IfThenFloat(bool Condition, double TrueValue, double FalseValue) { return Condition ? TrueValue : FalseValue; }
// False only when A holds and B does not; a false A makes it true whatever B is.
bool Implies(bool A, bool B) { return !A || B; }
bool SameBool(bool A, bool B) { return A == B; }
double IntPart(double X) { return std::trunc(X); }

bool VarIsNullOrEmpty(const QVariant& V) { return !V.isValid() || V.isNull(); }
double VarAsFloat(const QVariant& V) { return VarIsNullOrEmpty(V) ? 0.0 : V.toDouble(); }
bool VarAsBoolean(const QVariant& V) { return VarIsNullOrEmpty(V) ? false : V.toBool(); }
QString VarAsString(const QVariant& V) { return VarIsNullOrEmpty(V) ? QString() : V.toString(); }

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

}  // namespace

// Reads optional leading spaces, one optional sign, an optional hexadecimal mark ($, x or 0x) and
// then digits up to the very end, so " -$10" gives -16 while "12 " fails on the trailing space.
// Value is written only on success, which lets callers preset a default.
bool TryStrToInt(const QString& S, int& Value)
{
    qsizetype i = 0;
    const qsizetype n = S.size();
    while (i < n && S[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (S[i] == u'-' || S[i] == u'+')) {
        negative = S[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (S[i] == u'$' || S[i] == u'x' || S[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Tested after the sign and the mark have been consumed, so that "", "-" and "$" are refused
    // for want of a digit.
    if (i >= n)
        return false;
    if (hex) {
        // Eight digits fill the 32 bits exactly, and a ninth would push the first one out of the
        // pattern. Leading zeros count towards the eight.
        if (n - i > 8)
            return false;
        quint32 pattern = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(S[i]);
            if (d < 0)
                return false;
            pattern = (pattern << 4) | quint32(d);
        }
        // The pattern is taken as a signed number, so "$FFFFFFFF" gives -1 and "$7FFFFFFF" the
        // largest int.
        const qint32 v = qint32(pattern);
        // Negating the most negative pattern stays the pattern itself, as the
        // 32-bit arithmetic the pattern stands for does.
        Value = negative ? qint32(0u - quint32(v)) : v;
        return true;
    }
    qint64 acc = 0;
    for (; i < n; ++i) {
        const char16_t u = S[i].unicode();
        if (u < '0' || u > '9')
            return false;
        acc = acc * 10 + (u - '0');
        // The limit is one above the largest int because the sign is applied later and -2147483648
        // must still get through. Stopping here also keeps acc from overflowing on a long run of
        // digits.
        if (acc > qint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
    }
    if (negative)
        acc = -acc;
    // Refuses 2147483648 without a minus, which the limit inside the loop let pass.
    if (acc < std::numeric_limits<qint32>::min() || acc > std::numeric_limits<qint32>::max())
        return false;
    Value = int(acc);
    return true;
}

int StrToIntOrZero(const QString& S)
{
    int v = 0;
    return TryStrToInt(S, v) ? v : 0;
}

int StrToIntDef0(const QString& S)
{
    if (S.isEmpty())
        return 0;
    return StrToIntOrZero(S);
}

namespace {

QString withoutGroupSeparators(const QString& S, const QLocale& locale)
{
    QString out = S;
    // The separators are removed wherever they stand; whether they divide the digits into proper
    // thousands is not checked.
    const QString group = locale.groupSeparator();
    if (!group.isEmpty())
        out.remove(group);
    return out;
}

}  // namespace

double StrToFloatOrZero(const QString& S)
{
    const QLocale locale;
    bool ok = false;
    const double v = locale.toDouble(withoutGroupSeparators(S.trimmed(), locale), &ok);
    return ok ? v : 0.0;
}

bool IsIntegerStr(const QString& S)
{
    int v = 0;
    return TryStrToInt(S, v);
}

bool IsFloatStr(const QString& S)
{
    const QLocale locale;
    QString t = withoutGroupSeparators(S, locale);
    // Ordinary spaces are dropped throughout the text here, whereas StrToFloatOrZero trims only
    // the ends.
    t.remove(u' ');
    bool ok = false;
    locale.toDouble(t, &ok);
    return ok;
}

bool IsDateStr(const QString& S)
{
    QDate d;
    return TryStrToDate(S, d);
}

QString BoolTo01(bool B) { return B ? QStringLiteral("1") : QStringLiteral("0"); }
bool StrIsTrue01(const QString& S) { return S.startsWith(u'1'); }
QString BoolToAnoNe(bool B) { return B ? QStringLiteral("ano") : QStringLiteral("ne"); }

// Adds the digits from the right, each times its weight, and accepts a sum divisible by 11. For
// "19" that is 9*1 + 1*2 = 11, so it passes; "18" gives 10 and fails. An empty text leaves the sum
// at 0 and answers true.
bool IsValidBankAccountNumber(const QString& Digits)
{
    // Weights 1, 2, 4, 8, ... are taken modulo 11, so a text of any length is
    // checked without overflow.
    int sum = 0;
    int weight = 1;
    for (qsizetype i = Digits.size() - 1; i >= 0; --i) {
        const char16_t u = Digits[i].unicode();
        if (u < '0' || u > '9')
            return false;
        sum = (sum + (u - '0') * weight) % 11;
        // The remainders run 1, 2, 4, 8, 5, 10, 9, 7, 3, 6 and then start again at 1. Since only
        // divisibility by 11 matters, they serve as well as the full powers of two.
        weight = (weight * 2) % 11;
    }
    return sum == 0;
}

// Takes the 15 rounded digits and the exponent from Qt's scientific form and places the separator
// itself, so the result depends on DecimalSeparator and not on the locale. 1234.5 gives the digits
// 12345 and exponent 3, so four digits stand before the separator.
QString FloatToStrGeneral(double Value, QChar DecimalSeparator)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (Value == 0.0)
        return QStringLiteral("0");

    // 15 significant digits in scientific form: d.dddddddddddddde±XX.
    const QString sci = QString::number(std::fabs(Value), 'e', 14);
    const qsizetype ePos = sci.indexOf(u'e');
    QString digits = sci.left(ePos);
    digits.remove(u'.');
    const int exponent = sci.mid(ePos + 1).toInt();
    // At least one digit must stay, because the branches below take it as the leading one.
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    const int pointPos = exponent + 1;  // digits before the decimal separator

    QString out = Value < 0 ? QStringLiteral("-") : QString();
    // Exponents from -4 to 14 are written out in full and the rest in E form: 0.0001 stays
    // "0.0001", while 0.00001 becomes "1E-5" and 1000000000000000 becomes "1E15".
    if (pointPos > 15 || pointPos < -3) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += DecimalSeparator + digits.mid(1);
        out += u'E' + QString::number(exponent);
    } else if (pointPos <= 0) {
        out += u'0';
        out += DecimalSeparator;
        // The zeros between the separator and the first digit: 0.05 has pointPos -1, so one zero
        // goes before the 5.
        out += QString(-pointPos, u'0') + digits;
    } else if (pointPos >= digits.size()) {
        // Restores the zeros chopped above. 1200 was reduced to the digits 12 with pointPos 4, so
        // two zeros come back.
        out += digits + QString(pointPos - digits.size(), u'0');
    } else {
        out += digits.left(pointPos) + DecimalSeparator + digits.mid(pointPos);
    }
    return out;
}

QChar LocaleDecimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QChar(u'.') : sep[0];
}

// ---- Characters and simple texts ----

bool IsDigitChar(QChar Ch) { return Ch >= u'0' && Ch <= u'9'; }
// Only the unaccented Latin letters count, so a Czech letter such as "č" is not an identifier
// character here.
bool IsLetterOrUnderscore(QChar Ch) { return (Ch >= u'A' && Ch <= u'Z') || (Ch >= u'a' && Ch <= u'z') || Ch == u'_'; }
bool IsIdentChar(QChar Ch) { return IsLetterOrUnderscore(Ch) || IsDigitChar(Ch); }
// The gaps are deliberate for the binary text form: "#" (35), "$" (36) and the digits (48 to 57)
// are excluded because EncodeBinaryText and DecodeBinaryText use them to write byte codes.
// Widening the ranges would make encoded texts ambiguous.
bool IsPlainTextChar(QChar Ch)
{
    const char16_t u = Ch.unicode();
    return (u >= 32 && u <= 34) || (u >= 37 && u <= 47) || (u >= 58 && u <= 255);
}

// An empty text answers true, since no character contradicts it.
bool IsAllDigits(const QString& S)
{
    for (QChar c : S)
        if (!IsDigitChar(c))
            return false;
    return true;
}

QChar FirstChar(const QString& S) { return S.isEmpty() ? QChar() : S.front(); }
QChar LastChar(const QString& S) { return S.isEmpty() ? QChar() : S.back(); }

QString CharString(QChar Ch, int Count)
{
    if (Count <= 0 || Ch.isNull())
        return QString();
    return QString(Count, Ch);
}

QString LeftChars(const QString& S, int Count) { return Count <= 0 ? QString() : S.left(Count); }
QString RightChars(const QString& S, int Count) { return Count <= 0 ? QString() : S.right(Count); }

// An empty Prefix answers false, whereas StrEndsWith answers true for an empty Suffix.
bool StrStartsWith(const QString& S, const QString& Prefix)
{
    return !Prefix.isEmpty() && S.startsWith(Prefix, Qt::CaseSensitive);
}

bool StrEndsWith(const QString& S, const QString& Suffix)
{
    return Suffix.isEmpty() || S.endsWith(Suffix, Qt::CaseSensitive);
}

// A collator is built on every call, which costs noticeably more than a plain comparison when
// called in a long loop.
bool SameTextLocale(const QString& A, const QString& B)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(A, B) == 0;
}

QString UpperFirstChar(const QString& S)
{
    if (S.isEmpty())
        return S;
    // The first letter is converted as a text, not as a single QChar, because a capital form may
    // take more than one character, as with "ß".
    return QLocale().toUpper(S.left(1)) + S.mid(1);
}

QString LowerFirstChar(const QString& S)
{
    if (S.isEmpty())
        return S;
    return QLocale().toLower(S.left(1)) + S.mid(1);
}

QString CapitalizeFirst(const QString& S) { return UpperFirstChar(S); }
QString InitialToUpper(const QString& S) { return UpperFirstChar(S); }
QString LowerInitial(const QString& S) { return LowerFirstChar(S); }

QString EncloseInApostrophes(const QString& S) { return u'\'' + S + u'\''; }
QString EncloseInSpaces(const QString& S) { return u' ' + S + u' '; }

QString RemoveChar(const QString& S, QChar Ch)
{
    QString out = S;
    out.remove(Ch);
    return out;
}

QString ReplaceAll(const QString& Find, const QString& S, const QString& ReplaceWith)
{
    // An empty Find would match at every position without moving forward, and the loop below would
    // not end.
    if (Find.isEmpty())
        return S;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = S.indexOf(Find, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        out += QStringView(S).mid(from, at - from);
        out += ReplaceWith;
        // The search goes on in S behind the match, so inserted text is never searched again:
        // replacing "a" by "aa" in "aba" gives "aabaa" and stops.
        from = at + Find.size();
    }
    out += QStringView(S).mid(from);
    return out;
}

QString RemovePrefix(const QString& Prefix, const QString& S)
{
    if (!Prefix.isEmpty() && S.startsWith(Prefix, Qt::CaseSensitive))
        return S.mid(Prefix.size());
    return S;
}

// Only the unbroken run at the start is touched. With OldCh "0" the text "007" becomes "  7" for a
// space as NewCh and "7" for a null NewCh, which removes the run instead of replacing it.
QString ReplaceLeadingChars(QChar OldCh, const QString& S, QChar NewCh)
{
    qsizetype run = 0;
    while (run < S.size() && S[run] == OldCh)
        ++run;
    const QString head = NewCh.isNull() ? QString() : QString(run, NewCh);
    return head + S.mid(run);
}

QString ReplaceTrailingChars(QChar OldCh, const QString& S, QChar NewCh)
{
    qsizetype run = 0;
    while (run < S.size() && S[S.size() - 1 - run] == OldCh)
        ++run;
    const QString tail = NewCh.isNull() ? QString() : QString(run, NewCh);
    return S.left(S.size() - run) + tail;
}

QString PadLeftWith(const QString& S, QChar Ch, int Len)
{
    // A text already long enough is returned whole, never cut; this also keeps the count below
    // positive.
    if (S.size() >= Len)
        return S;
    return QString(Len - S.size(), Ch) + S;
}

QString PadLeftZeros(const QString& S, int Len) { return PadLeftWith(S, u'0', Len); }
QString PadLeftSpaces(const QString& S, int Len) { return PadLeftWith(S, u' ', Len); }

QString PadRightSpaces(const QString& S, int Len)
{
    if (S.size() >= Len)
        return S;
    return S + QString(Len - S.size(), u' ');
}

QString CrLfToSpace(const QString& S) { return ReplaceAll(QStringLiteral("\r\n"), S, QStringLiteral(" ")); }

QString ToSingleLine(const QString& S)
{
    QString out = S;
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    // One pass only halves a long run, four spaces becoming two, so it repeats until no pair is
    // left. A CR LF pair also ends up as one space this way.
    while (out.contains(QStringLiteral("  ")))
        out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return out;
}

QString RemoveTrailingChar(const QString& S, QChar Ch)
{
    if (!S.isEmpty() && S.back() == Ch)
        return S.left(S.size() - 1);
    return S;
}

QString EnsureTrailingStr(const QString& S, const QString& Suffix)
{
    if (!S.isEmpty() && QString(S.back()) == Suffix)
        return S;
    return S + Suffix;
}

QString EnsureTrailingDot(const QString& S) { return EnsureTrailingStr(S, QStringLiteral(".")); }

QString StripBoldTags(const QString& S)
{
    if (!S.startsWith(QStringLiteral("<b>")))
        return S;
    // Takes three characters off the front and four off the end, the lengths of the opening and
    // closing tags; the closing tag is not checked, so S has to end with it. The lower bound of 0
    // matters because mid reads a length of -1 as everything up to the end.
    return S.mid(3, qMax<qsizetype>(0, S.size() - 7));
}

QString XmlEscapeText(const QString& S)
{
    // The ampersand has to be first, otherwise the "&" of the entities inserted by the later steps
    // would be escaped again. Apostrophes are left as they are.
    QString out = ReplaceAll(QStringLiteral("&"), S, QStringLiteral("&amp;"));
    out = ReplaceAll(QStringLiteral("\""), out, QStringLiteral("&quot;"));
    out = ReplaceAll(QStringLiteral("<"), out, QStringLiteral("&lt;"));
    out = ReplaceAll(QStringLiteral(">"), out, QStringLiteral("&gt;"));
    return out;
}

namespace {

const QHash<char16_t, char16_t>& diacriticsTable()
{
    static const QHash<char16_t, char16_t> table = [] {
        // The two texts are paired by index, so a new letter must be added to both at the same
        // place.
        const QString accented = QStringLiteral("ŠŤŽšťžĽľŔÁÄĹČÉĚÍĎŇÓÔÖŘŮÚÜÝŕáäĺčéěíďňóôöřůúüý");
        const QString base = QStringLiteral("STZstzLlRAALCEEIDNOOORUUUYraalceeidnoooruuuy");
        QHash<char16_t, char16_t> t;
        Q_ASSERT(accented.size() == base.size());
        for (qsizetype i = 0; i < accented.size(); ++i)
            t.insert(accented[i].unicode(), base[i].unicode());
        return t;
    }();
    return table;
}

}  // namespace

QString StripCzechDiacritics(const QString& S)
{
    // Composes a letter followed by a separate combining mark into one character first, since the
    // table is searched by single characters.
    QString out = S.normalized(QString::NormalizationForm_C);
    const auto& table = diacriticsTable();
    for (QChar& c : out) {
        const auto it = table.constFind(c.unicode());
        if (it != table.constEnd())
            c = QChar(it.value());
    }
    return out;
}

namespace {

// Each cycle lists the letters in the order a key press steps through them;
// the last letter leads back to the letter at index `back`.
struct AccentCycle {
    const char16_t* letters;
    int back;
};

const QHash<char16_t, char16_t>& accentTable()
{
    static const QHash<char16_t, char16_t> table = [] {
        const AccentCycle cycles[] = {
            {u"AÁÂÄĂĄ", 0}, {u"CČÇĆ", 0}, {u"DĎĐ", 0}, {u"EÉĚËĘ", 0}, {u"IÍÎ", 0},   {u"LĽŁĹ", 1}, {u"NŇŃ", 0},
            {u"OÓÔÖŐ", 0},  {u"RŘŔ", 0},  {u"SŠŞ", 0}, {u"TŤŢ", 0},   {u"UÚŮÜŰ", 0}, {u"YÝ", 0},   {u"ZŽŹŻ", 0},
            {u"aáâäăą", 0}, {u"cčçć", 0}, {u"dďđ", 0}, {u"eéěëę", 0}, {u"iíî", 0},   {u"lľłĺ", 1}, {u"nňń", 0},
            {u"oóôöő", 0},  {u"rřŕ", 0},  {u"sšş", 0}, {u"tťţ", 0},   {u"uúůüű", 0}, {u"yý", 0},   {u"zžźż", 0},
        };
        QHash<char16_t, char16_t> t;
        for (const AccentCycle& cycle : cycles) {
            const std::u16string_view s(cycle.letters);
            // Each letter points to its right neighbour and the last one to index back. A leads
            // through its variants to Ą and then to A again, but Ĺ leads to Ľ, so the plain L is
            // not reached a second time.
            for (size_t i = 0; i < s.size(); ++i)
                t.insert(s[i], i + 1 < s.size() ? s[i + 1] : s[size_t(cycle.back)]);
        }
        return t;
    }();
    return table;
}

}  // namespace

QChar NextAccentVariant(QChar Ch)
{
    const auto& table = accentTable();
    const auto it = table.constFind(Ch.unicode());
    return it == table.constEnd() ? Ch : QChar(it.value());
}

// Counts up from the right like an odometer, each character staying within digits, capitals or
// small letters: "FA099" gives "FA100" and "AZ" gives "BA". Other characters are stepped over with
// the carry kept, so "A-9" gives "B-0".
QString IncAlphaNum(const QString& S)
{
    QString out = S;
    bool carry = true;
    for (qsizetype i = out.size() - 1; i >= 0 && carry; --i) {
        const char16_t u = out[i].unicode();
        if ((u >= '0' && u <= '8') || (u >= 'A' && u <= 'Y') || (u >= 'a' && u <= 'y')) {
            out[i] = QChar(char16_t(u + 1));
            carry = false;
        } else if (u == '9') {
            out[i] = u'0';
        } else if (u == 'Z') {
            out[i] = u'A';
        } else if (u == 'z') {
            out[i] = u'a';
        }
    }
    // The carry ran out of the left end, so the text grows: "99" becomes "100" and "ZZ" becomes
    // "1AA". An empty text gives "1".
    if (carry)
        out.prepend(u'1');
    return out;
}

int CountOccurrences(const QString& Sub, const QString& S)
{
    if (Sub.isEmpty())
        return 0;
    int count = 0;
    // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa". PosNth
    // skips the whole match and finds no second one there, so this count is not always a valid N
    // for it.
    for (qsizetype at = S.indexOf(Sub, 0, Qt::CaseSensitive); at >= 0; at = S.indexOf(Sub, at + 1, Qt::CaseSensitive))
        ++count;
    return count;
}

int PosNth(const QString& Sub, const QString& S, int N)
{
    if (N < 1 || Sub.isEmpty())
        return 0;
    qsizetype from = 0;
    qsizetype at = -1;
    for (int k = 0; k < N; ++k) {
        at = S.indexOf(Sub, from, Qt::CaseSensitive);
        if (at < 0)
            return 0;
        from = at + Sub.size();
    }
    return int(at) + 1;
}

int PosOfOccurrence(const QString& Sub, const QString& S, int N)
{
    if (N < 1 || Sub.isEmpty())
        return 0;
    // Each search runs in what follows the occurrence found before; the
    // positions in those shortened texts are added up.
    qsizetype from = 0;
    qint64 sum = 0;
    for (int k = 0; k < N; ++k) {
        const qsizetype at = S.indexOf(Sub, from, Qt::CaseSensitive);
        if (at < 0)
            return 0;
        // For a one-character Sub the sum equals the real position. A longer Sub gives less,
        // because the rest of each match is not added: the second "ab" in "abab" gives 1 + 1 = 2,
        // where PosNth answers 3.
        sum += at - from + 1;
        from = at + Sub.size();
    }
    return int(sum);
}

// Plain characters stand for themselves and other bytes are written as their decimal code: byte 7
// as "7", byte 13 as "$13". A digit in the data must not stay as it is, or it would be read back
// as a small code, so the character "0" becomes "$48".
QString EncodeBinaryText(const QByteArray& S)
{
    QString out;
    out.reserve(S.size() * 2);
    for (char ch : S) {
        const int code = static_cast<unsigned char>(ch);
        if (IsPlainTextChar(QChar(char16_t(code)))) {
            out += QChar(char16_t(code));
        } else if (code < 10) {
            out += QString::number(code);
        } else if (code < 100) {
            out += u'$' + QString::number(code);
        } else {
            out += u'#' + QString::number(code);
        }
    }
    return out;
}

QByteArray DecodeBinaryText(const QString& S)
{
    if (S == QStringLiteral("NullBookmark"))
        return QByteArray();
    QByteArray out;
    qsizetype i = 0;
    // Reads exactly count digits and refuses a text that ends too early, a non-digit and a code
    // above 255. value is meaningful only when the answer is true.
    auto digitsAt = [&S](qsizetype from, int count, int& value) {
        if (from + count > S.size())
            return false;
        value = 0;
        for (int k = 0; k < count; ++k) {
            const QChar c = S[from + k];
            if (!IsDigitChar(c))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        return value <= 255;
    };
    while (i < S.size()) {
        const QChar c = S[i];
        int value = 0;
        if (IsDigitChar(c)) {
            out += char(c.unicode() - '0');
            ++i;
        } else if (c == u'$' && digitsAt(i + 1, 2, value)) {
            out += char(value);
            i += 3;
        } else if (c == u'#' && digitsAt(i + 1, 3, value)) {
            out += char(value);
            i += 4;
        } else if (IsPlainTextChar(c)) {
            out += char(c.unicode());
            ++i;
        } else {
            // One unreadable character discards everything decoded so far. This includes a "$" or
            // "#" without its digits, as neither is a plain character. The caller cannot tell this
            // result from an empty input.
            return QByteArray();
        }
    }
    return out;
}

// ---- Lists, words and joins ----

namespace {

struct WordSpan {
    // Remains -1 when the wanted word does not exist; both callers test for that.
    qsizetype start = -1;
    qsizetype length = 0;
};

// A run of delimiters separates like a single one and those at the ends are ignored, so there are
// no empty words: in ";;A;;B" word 2 is "B" for the delimiter ";". Words count from 1, and an N
// below 1 finds nothing.
WordSpan findWord(int N, const QString& S, const QString& Delims)
{
    int count = 0;
    qsizetype i = 0;
    while (i < S.size()) {
        while (i < S.size() && Delims.contains(S[i]))
            ++i;
        if (i >= S.size())
            break;
        const qsizetype start = i;
        while (i < S.size() && !Delims.contains(S[i]))
            ++i;
        if (++count == N)
            return {start, i - start};
    }
    return {};
}

}  // namespace

int WordCount(const QString& S, const QString& Delims)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : S) {
        const bool delim = Delims.contains(c);
        // A word is counted at its first character, which gives the same words as findWord;
        // numbers from 1 to this count are therefore valid for ExtractWord.
        if (!delim && !inWord)
            ++count;
        inWord = !delim;
    }
    return count;
}

int WordPosition(int N, const QString& S, const QString& Delims)
{
    const WordSpan w = findWord(N, S, Delims);
    return w.start < 0 ? 0 : int(w.start) + 1;
}

QString ExtractWord(int N, const QString& S, const QString& Delims)
{
    const WordSpan w = findWord(N, S, Delims);
    return w.start < 0 ? QString() : S.mid(w.start, w.length);
}

QString JoinNonEmpty(const QString& A, const QString& B, const QString& Sep)
{
    if (A.isEmpty())
        return B;
    if (B.isEmpty())
        return A;
    return A + Sep + B;
}

// Changes A in place and also answers the new text, so the result may be ignored.
QString AppendWithSeparator(QString& A, const QString& Sep, const QString& B)
{
    A = JoinNonEmpty(A, B, Sep);
    return A;
}

// Turns each value into text by its stored type and joins the non-empty ones, so an empty text
// leaves no doubled separator: 1, "" and true joined by ", " give "1, ano".
QString JoinValues(std::initializer_list<QVariant> Values, const QString& Sep)
{
    QString out;
    for (const QVariant& v : Values) {
        QString text;
        switch (v.typeId()) {
            case QMetaType::Bool:
                text = BoolToAnoNe(v.toBool());
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
                text = QString::number(v.toLongLong());
                break;
            // Read as unsigned, since a value above the signed 64-bit range would turn negative in
            // the branch above.
            case QMetaType::ULong:
            case QMetaType::ULongLong:
            case QMetaType::UShort:
                text = QString::number(v.toULongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                text = FloatToStrGeneral(v.toDouble(), LocaleDecimalSeparator());
                break;
            case QMetaType::QChar:
                text = QString(v.toChar());
                break;
            case QMetaType::QString:
                text = v.toString();
                break;
            case QMetaType::QObjectStar: {
                // An object contributes its class name; a null pointer gives an empty text and so
                // drops out of the join.
                const QObject* object = v.value<QObject*>();
                text = object ? QString::fromLatin1(object->metaObject()->className()) : QString();
                break;
            }
            default:
                // Pointers and other values without a text of their own are skipped.
                if (v.canConvert<QString>() && !VarIsNullOrEmpty(v))
                    text = v.toString();
                break;
        }
        out = JoinNonEmpty(out, text, Sep);
    }
    return out;
}

// Splits at the first "=", so later ones belong to the value: "a = b=c" gives "a" and "b=c".
// Without any "=" the whole text is the value and the name is empty. Name must not be the same
// variable as S, because it is written before S is read for the value.
void SplitNameValue(const QString& S, QString& Name, QString& Value)
{
    const qsizetype eq = S.indexOf(u'=');
    if (eq < 0) {
        Name.clear();
        Value = S.trimmed();
        return;
    }
    Name = S.left(eq).trimmed();
    Value = S.mid(eq + 1).trimmed();
}

QString ValuePart(const QString& S)
{
    QString name, value;
    SplitNameValue(S, name, value);
    return value;
}

QString CommaTextItem(const QString& CommaText, int Index)
{
    // The comma-text reading of string lists: blanks and control characters
    // separate items as commas do; an item in double quotes may hold them, with
    // "" standing for one quote; a comma at the very end adds an empty item.
    QStringList items;
    const QString& s = CommaText;
    qsizetype i = 0;
    auto isBlank = [&s](qsizetype k) { return k < s.size() && s[k].unicode() >= 1 && s[k].unicode() <= 32; };
    while (isBlank(i))
        ++i;
    while (i < s.size()) {
        QString item;
        if (s[i] == u'"') {
            ++i;
            // A quoted item without its closing quote runs to the end of the text.
            while (i < s.size()) {
                if (s[i] == u'"') {
                    if (i + 1 < s.size() && s[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s[i++];
            }
        } else {
            while (i < s.size() && s[i].unicode() > 32 && s[i] != u',')
                item += s[i++];
        }
        items << item;
        while (isBlank(i))
            ++i;
        if (i < s.size() && s[i] == u',') {
            // Only a comma that is the very last character adds the empty item; "a, " with a blank
            // behind the comma gives one item.
            if (i + 1 >= s.size())
                items << QString();
            do {
                ++i;
            } while (isBlank(i));
        }
    }
    // Index counts from 0, and one outside the list gives an empty text. For the text a "b, c",
    // the items are a, then b, c as one item, then an empty one from the final comma.
    return Index >= 0 && Index < items.size() ? items[Index] : QString();
}

// ---- Code pages ----

namespace {

// windows-1250 bytes 0x80..0xFF. The five bytes the code page leaves undefined
// map to the C1 controls of the same code, so that every byte of an older file
// is read as exactly one character.
constexpr char16_t kWindows1250[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

}  // namespace

QString DecodeWindows1250(const QByteArray& Bytes)
{
    // Written in place: a statement file of megabytes is decoded without
    // an append per byte.
    QString out(Bytes.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (char b : Bytes) {
        const auto u = static_cast<unsigned char>(b);
        *d++ = u < 0x80 ? char16_t(u) : kWindows1250[u - 0x80];
    }
    return out;
}

// Searches the decoding table backwards for characters above 0x7F, so the two directions cannot
// drift apart. A character the table lacks becomes "?", and one made of two UTF-16 units becomes
// two. Letters with separate combining marks are not composed first, so a caller holding such text
// has to normalize it.
QByteArray EncodeWindows1250(const QString& Text)
{
    QByteArray out;
    out.reserve(Text.size());
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        char byte = '?';
        if (u < 0x80) {
            byte = static_cast<char>(u);
        } else {
            for (int i = 0; i < 128; ++i) {
                if (kWindows1250[i] == u) {
                    byte = static_cast<char>(0x80 + i);
                    break;
                }
            }
        }
        out += byte;
    }
    return out;
}

}  // namespace pelorn
