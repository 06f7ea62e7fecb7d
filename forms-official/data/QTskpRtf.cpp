#include "forms-official/data/QTskpRtf.h"

#include "foundation/FStrUtils.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <memory>
#include <vector>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

// Groups nested deeper are read without their text.
constexpr int kMaxDepth = 256;

// The state a brace scopes: an opening brace copies it, so a nested group inherits both values,
// and the closing brace brings the outer values back.
struct TRtfGroup {
    bool Skip = false;
    int Uc = 1;  // characters standing in for one "\u"
};

bool IsLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The groups whose content is no text of the document.
const QSet<QString>& SkippedDestinations()
{
    static const QSet<QString> names{u"fonttbl"_s,      u"colortbl"_s,  u"stylesheet"_s,
                                     u"info"_s,         u"pict"_s,      u"header"_s,
                                     u"headerl"_s,      u"headerr"_s,   u"headerf"_s,
                                     u"footer"_s,       u"footerl"_s,   u"footerr"_s,
                                     u"footerf"_s,      u"fldinst"_s,   u"object"_s,
                                     u"themedata"_s,    u"datastore"_s, u"colorschememapping"_s,
                                     u"latentstyles"_s, u"listtable"_s, u"listoverridetable"_s,
                                     u"rsidtbl"_s,      u"generator"_s, u"xmlnstbl"_s,
                                     u"filetbl"_s,      u"revtbl"_s,    u"bkmkstart"_s,
                                     u"bkmkend"_s,      u"mmathPr"_s};
    return names;
}

// Control words that stand for a piece of text. The whole word is looked up, so "\pard" is not
// taken for "\par"; a word found nowhere prints nothing.
const QHash<QString, QString>& WordTexts()
{
    static const QHash<QString, QString> texts{
        {u"par"_s, u"\n"_s},         {u"line"_s, u"\n"_s},          {u"row"_s, u"\n"_s},
        {u"tab"_s, u"\t"_s},         {u"cell"_s, u"\t"_s},          {u"emdash"_s, u"\u2014"_s},
        {u"endash"_s, u"\u2013"_s},  {u"bullet"_s, u"\u2022"_s},    {u"lquote"_s, u"\u2018"_s},
        {u"rquote"_s, u"\u2019"_s},  {u"ldblquote"_s, u"\u201C"_s}, {u"rdblquote"_s, u"\u201D"_s},
        {u"emspace"_s, u"\u2003"_s}, {u"enspace"_s, u"\u2002"_s}};
    return texts;
}

class TRtfReader {
public:
    // The first state belongs to the text outside any brace and is never popped, so
    // m_groups.back() is valid even with surplus closing braces. The reader keeps only a reference
    // to the text, which must outlive it.
    explicit TRtfReader(const QString& rtf) : m_rtf(rtf) { m_groups.push_back({}); }

    QString Read()
    {
        const qsizetype n = m_rtf.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_rtf.at(i);
            if (c == u'{') {
                // Past the limit only the depth counts on and no state is stored. The closing side
                // pops under the matching condition, so stack and depth stay in step: the brace to
                // depth 257 pushes nothing and its partner pops nothing.
                if (m_depth < kMaxDepth)
                    m_groups.push_back(m_groups.back());
                ++m_depth;
                ++i;
            } else if (c == u'}') {
                if (m_depth > 0) {
                    if (m_depth <= kMaxDepth && m_groups.size() > 1)
                        m_groups.pop_back();
                    --m_depth;
                }
                ++i;
            } else if (c == u'\\') {
                i = ReadControl(i);
            } else {
                // Raw line ends only wrap the RTF source; the document's own line ends come from
                // control words.
                if (c != u'\r' && c != u'\n')
                    Emit(QString(c));
                ++i;
            }
        }
        while (m_text.endsWith(u'\n'))
            m_text.chop(1);
        return m_text;
    }

private:
    bool Skipping() const { return m_depth > kMaxDepth || m_groups.back().Skip; }

    void Emit(const QString& text)
    {
        if (Skipping())
            return;
        if (m_replacements > 0) {
            --m_replacements;
            return;
        }
        m_text += text;
    }

    QString Decode(char byte)
    {
        const QByteArray bytes(1, byte);
        // Bytes are decoded one at a time; windows-1250 also serves when no usable decoder exists
        // for the named page.
        if (m_codePage == 1250 || !m_decoder || !m_decoder->isValid())
            return DecodeWindows1250(bytes);
        return m_decoder->decode(bytes);
    }

    void SetCodePage(int codePage)
    {
        m_codePage = codePage;
        m_decoder.reset();
        if (codePage != 1250)
            m_decoder = std::make_unique<QStringDecoder>(QByteArray("windows-") + QByteArray::number(codePage));
    }

    // Reads the control at I (a backslash) and returns the position after it.
    qsizetype ReadControl(qsizetype i)
    {
        const qsizetype n = m_rtf.size();
        if (i + 1 >= n)
            return n;
        const QChar d = m_rtf.at(i + 1);
        if (IsLetter(d)) {
            qsizetype j = i + 1;
            // A control word is cut at 32 letters, which bounds the scan on malformed text.
            while (j < n && j - i <= 32 && IsLetter(m_rtf.at(j)))
                ++j;
            const QString word = m_rtf.mid(i + 1, j - i - 1);
            bool hasParam = false;
            bool negative = false;
            long long param = 0;
            if (j < n && m_rtf.at(j) == u'-' && j + 1 < n && m_rtf.at(j + 1).isDigit()) {
                negative = true;
                ++j;
            }
            for (int digits = 0; j < n && m_rtf.at(j) >= u'0' && m_rtf.at(j) <= u'9'; ++j, ++digits) {
                hasParam = true;
                // Digits after the tenth are passed over but not added, so a long run of them
                // cannot overflow the number.
                if (digits < 10)
                    param = param * 10 + (m_rtf.at(j).unicode() - u'0');
            }
            // One blank after a control word is its delimiter and no text; a second one is
            // printed.
            if (j < n && m_rtf.at(j) == u' ')
                ++j;
            Word(word, hasParam, negative ? -param : param);
            return j;
        }
        switch (d.unicode()) {
            case u'\'': {
                const int high = i + 2 < n ? HexDigit(m_rtf.at(i + 2)) : -1;
                const int low = i + 3 < n ? HexDigit(m_rtf.at(i + 3)) : -1;
                // Without two hex digits only the backslash and the apostrophe are consumed, and
                // what follows is read as ordinary text.
                if (high < 0 || low < 0)
                    return i + 2;
                Emit(Decode(char(high * 16 + low)));
                return i + 4;
            }
            case u'*':
                // Marks the group that is open now; it stays skipped to its closing brace, nested
                // groups included.
                m_groups.back().Skip = true;
                return i + 2;
            case u'\\':
            case u'{':
            case u'}':
                Emit(QString(d));
                return i + 2;
            case u'~':
                Emit(u"\u00A0"_s);
                return i + 2;
            case u'_':
                Emit(u"-"_s);
                return i + 2;
            // A backslash before a line end is a paragraph end. With CR LF the CR gives the line
            // end and the main loop then drops the LF.
            case u'\r':
            case u'\n':
                Emit(u"\n"_s);
                return i + 2;
            default:
                return i + 2;
        }
    }

    void Word(const QString& word, bool hasParam, long long param)
    {
        if (SkippedDestinations().contains(word)) {
            m_groups.back().Skip = true;
            return;
        }
        if (word == u"ansicpg"_s) {
            // The range keeps the number within an int; a value outside it leaves the code page as
            // it was.
            if (hasParam && param > 0 && param < 100000)
                SetCodePage(int(param));
            return;
        }
        if (word == u"uc"_s) {
            if (hasParam && param >= 0 && param < 16)
                m_groups.back().Uc = int(param);
            return;
        }
        if (word == u"u"_s) {
            if (!hasParam)
                return;
            const long long code = param < 0 ? param + 65536 : param;
            if (code > 0 && code < 65536) {
                Emit(QString(QChar(char16_t(code))));
                // In a skipped group nothing may stay pending, since Emit does not count down
                // there and the count would swallow text after the group.
                m_replacements = Skipping() ? 0 : m_groups.back().Uc;
            }
            return;
        }
        const auto text = WordTexts().constFind(word);
        if (text != WordTexts().cend())
            Emit(*text);
    }

    const QString& m_rtf;
    std::vector<TRtfGroup> m_groups;
    int m_depth = 0;
    int m_replacements = 0;
    int m_codePage = 1250;
    std::unique_ptr<QStringDecoder> m_decoder;
    QString m_text;
};

}  // namespace

bool IsTskpRtfText(const QString& text) { return text.trimmed().startsWith(u"{\\rtf"_s); }

QString TskpRtfToPlainText(const QString& rtf) { return TRtfReader(rtf).Read(); }

}  // namespace pelorn::forms_official
