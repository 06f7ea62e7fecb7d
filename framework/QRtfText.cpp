/*
 * Turns RTF into plain text in a single pass over the bytes, and tells whether a text is RTF at
 * all. The reader keeps a stack of group states, so what a group switches on ends with its closing
 * brace. Ordinary characters are collected as bytes and decoded together in the document's code
 * page; Unicode escapes and symbols go straight to the text after those bytes are flushed. The
 * QString form first rewrites its input as 7-bit RTF and then takes the same path.
 */
#include "framework/QRtfText.h"

#include <QStringDecoder>

#include <vector>

namespace pelorn::shell {

namespace {

// The destinations whose content is not document text.
bool IsSkippedDestination(const QByteArray& word)
{
    // The match is exact and case-sensitive. A destination written without "\*" has to be listed
    // here, or its content, such as the font names of "fonttbl", would land in the text.
    static const char* const kSkipped[] = {
        "fonttbl",      "colortbl",          "stylesheet", "info",      "pict",     "object",    "header",
        "headerl",      "headerr",           "headerf",    "footer",    "footerl",  "footerr",   "footerf",
        "listtable",    "listoverridetable", "rsidtbl",    "generator", "xmlnstbl", "themedata", "colorschememapping",
        "latentstyles", "datastore",         "fldinst",    "filetbl",   "revtbl",   "bkmkstart", "bkmkend",
        "footnote",     "annotation",        "field_inst"};
    for (const char* skipped : kSkipped)
        if (word == skipped)
            return true;
    return false;
}

struct TGroupState {
    bool Skip = false;
    int UnicodeSkip = 1;
};

class TRtfReader {
public:
    // Keeps a reference, so the byte array must outlive the reader.
    explicit TRtfReader(const QByteArray& rtf) : m_rtf(rtf) {}

    QString Read()
    {
        std::vector<TGroupState> stack;
        TGroupState state;
        int pendingSkip = 0;  // replacement characters still to skip after \uN
        qsizetype i = 0;
        const qsizetype n = m_rtf.size();
        while (i < n) {
            const char c = m_rtf[i];
            if (c == '{') {
                // The inner group goes on with a copy of the current state, so a group nested in a
                // skipped one is skipped too: "{\fonttbl{\f0 Arial;}}" gives no text.
                stack.push_back(state);
                pendingSkip = 0;
                ++i;
                // "{\*\word": an optional destination the reader does not know.
                if (i + 1 < n && m_rtf[i] == '\\' && m_rtf[i + 1] == '*') {
                    state.Skip = true;
                    i += 2;
                }
                continue;
            }
            if (c == '}') {
                if (stack.empty())
                    break;
                state = stack.back();
                stack.pop_back();
                pendingSkip = 0;
                ++i;
                // Whatever follows the outermost group is ignored: "{\rtf1 a}b" gives "a".
                if (stack.empty())  // the document's own group is closed
                    break;
                continue;
            }
            // Bare line ends only wrap the RTF source; paragraphs come from control words.
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c != '\\') {
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (!state.Skip)
                    AppendByte(c);
                ++i;
                continue;
            }
            // A control symbol or control word.
            ++i;
            if (i >= n)
                break;
            const char s = m_rtf[i];
            if (s == '\\' || s == '{' || s == '}') {
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (!state.Skip)
                    AppendByte(s);
                ++i;
                continue;
            }
            if (s == '\'') {
                // The two hex digits form one byte: "\'9a" gives 0x9A. An escape cut off by the
                // end of the input gives -1 and adds nothing. The whole escape counts as one
                // replacement character.
                const int value = i + 2 < n ? QByteArray(m_rtf.constData() + i + 1, 2).toInt(nullptr, 16) : -1;
                i += 3;
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (!state.Skip && value >= 0)
                    AppendByte(static_cast<char>(value));
                continue;
            }
            if (s == '\r' || s == '\n') {  // "\" before a line end is a paragraph
                if (!state.Skip)
                    AppendText(QStringLiteral("\n"));
                ++i;
                continue;
            }
            // Other symbols, such as the optional hyphen "\-", leave no trace in the text.
            if (!IsLetter(s)) {
                ++i;
                if (state.Skip)
                    continue;
                if (s == '~')
                    AppendText(QString(QChar(0x00A0)));
                else if (s == '_')
                    AppendText(QString(QChar(0x2011)));
                else if (s == '*')
                    state.Skip = true;
                continue;
            }
            qsizetype start = i;
            while (i < n && IsLetter(m_rtf[i]))
                ++i;
            const QByteArray word = m_rtf.mid(start, i - start);
            bool hasParam = false;
            int param = 0;
            start = i;
            if (i < n && (m_rtf[i] == '-' || IsDigit(m_rtf[i]))) {
                ++i;
                while (i < n && IsDigit(m_rtf[i]))
                    ++i;
                // A lone "-" or a number too large for int fails to convert and counts as no
                // parameter.
                param = m_rtf.mid(start, i - start).toInt(&hasParam);
            }
            // One space ends the control word and belongs to it; a second one is text.
            if (i < n && m_rtf[i] == ' ')
                ++i;
            ControlWord(word, hasParam, param, state, pendingSkip);
        }
        FlushBytes();
        return m_text;
    }

private:
    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void ControlWord(const QByteArray& word, bool hasParam, int param, TGroupState& state, int& pendingSkip)
    {
        // This and "uc" are handled before the test of Skip, so they also take effect inside
        // skipped groups. Bytes collected so far belong to the old code page and must be decoded
        // before it changes.
        if (word == "ansicpg" && hasParam) {
            FlushBytes();
            m_codePage = param;
            return;
        }
        if (word == "uc" && hasParam) {
            state.UnicodeSkip = qMax(0, param);
            return;
        }
        if (IsSkippedDestination(word)) {
            state.Skip = true;
            return;
        }
        if (state.Skip)
            return;
        if (word == "u" && hasParam) {
            // RTF writes codes above 32767 as negative numbers: -3913 + 65536 = 61623. A character
            // outside the 16-bit range comes as two such words, whose halves join up in the
            // string.
            const char16_t unit = static_cast<char16_t>(param < 0 ? param + 65536 : param);
            AppendText(QString(QChar(unit)));
            pendingSkip = state.UnicodeSkip;
            return;
        }
        // A table row "a\cell b\cell\row" becomes "a", tab, "b", tab, line end. Words not named
        // here, such as formatting, are ignored.
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
            AppendText(QStringLiteral("\n"));
        else if (word == "tab" || word == "cell")
            AppendText(QStringLiteral("\t"));
        else if (word == "emdash")
            AppendText(QString(QChar(0x2014)));
        else if (word == "endash")
            AppendText(QString(QChar(0x2013)));
        else if (word == "bullet")
            AppendText(QString(QChar(0x2022)));
        else if (word == "lquote")
            AppendText(QString(QChar(0x2018)));
        else if (word == "rquote")
            AppendText(QString(QChar(0x2019)));
        else if (word == "ldblquote")
            AppendText(QString(QChar(0x201C)));
        else if (word == "rdblquote")
            AppendText(QString(QChar(0x201D)));
    }

    // Bytes are gathered and not decoded one by one, since in UTF-8 one character may be spread
    // over several escapes.
    void AppendByte(char c) { m_bytes.append(c); }

    void AppendText(const QString& text)
    {
        // Pending bytes precede this text in the document, so they must be decoded first to keep
        // the order.
        FlushBytes();
        m_text += text;
    }

    // Decodes the collected bytes in the document's code page.
    void FlushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        // Code page 1252 gives "windows-1252". If Qt has no decoder of that name, windows-1250 is
        // tried, then Latin-1.
        const QByteArray name = m_codePage == 65001 ? QByteArray("UTF-8") : "windows-" + QByteArray::number(m_codePage);
        QStringDecoder decoder(name.constData());
        if (!decoder.isValid())
            decoder = QStringDecoder("windows-1250");
        if (decoder.isValid())
            m_text += decoder.decode(m_bytes);
        else
            m_text += QString::fromLatin1(m_bytes);
        m_bytes.clear();
    }

    const QByteArray& m_rtf;
    QString m_text;
    QByteArray m_bytes;
    int m_codePage = 1250;
};

}  // namespace

// Leading blanks are allowed. RtfToPlainText does not make this test itself, and plain text passed
// to it would lose its line ends.
bool IsRtfText(const QByteArray& bytes) { return bytes.trimmed().startsWith("{\\rtf"); }

bool IsRtfText(const QString& text) { return text.trimmed().startsWith(QLatin1String("{\\rtf")); }

QString RtfToPlainText(const QByteArray& rtf)
{
    QString text = TRtfReader(rtf).Read();
    // The last paragraph mark ends the document, not a further empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QString RtfToPlainText(const QString& rtf)
{
    // A text held in memory may carry characters beyond the 7-bit range as
    // they are; each becomes the RTF Unicode escape in a group of its own, so
    // the code page of the document does not apply to it.
    QByteArray bytes;
    bytes.reserve(rtf.size());
    for (const QChar c : rtf) {
        if (c.unicode() <= 0x7F)
            bytes.append(static_cast<char>(c.unicode()));
        else
            bytes += "{\\uc1\\u" + QByteArray::number(c.unicode()) + "?}";
    }
    return RtfToPlainText(bytes);
}

}  // namespace pelorn::shell
