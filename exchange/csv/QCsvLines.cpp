/*
 * Turns the bytes of a separated-values file into records and values, and turns values back into
 * bytes. Reading takes DecodeCsvBytes, SplitCsvRecords and SplitCsvLine in that order; both
 * splitters must agree on what opens and closes a wrapped value, or a break or separator inside it
 * would be cut at the wrong place. Writing takes QuoteCsvValue and then EncodeCsvText. No state is
 * kept between calls, so each step needs the same separator and delimiter.
 */
#include "exchange/csv/QCsvLines.h"

#include "foundation/FStrUtils.h"

#include <QStringDecoder>

namespace pelorn::exchange::csv {

namespace {

bool IsLineBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

}  // namespace

QStringList SplitCsvRecords(const QString& text, QChar separator, QChar delimiter)
{
    QStringList records;
    const qsizetype n = text.size();
    qsizetype start = 0;
    bool atValueStart = true;
    bool wrapped = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (wrapped) {
            if (c == delimiter) {
                const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
                // The pair is skipped whole so that its second half is not taken for a closing
                // delimiter: in "a"";b" the value stays open past the inner separator.
                if (i + 1 < n && next == delimiter) {
                    i += 2;
                    continue;
                }
                // Closed by the separator or the end of the line; any other
                // character keeps the value open (the lenient reading).
                if (i + 1 >= n || next == separator || IsLineBreak(next))
                    wrapped = false;
            }
            ++i;
            continue;
        }
        if (IsLineBreak(c)) {
            records << text.mid(start, i - start);
            // CR LF counts as one break; otherwise its LF would add an empty record.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = ++i;
            atValueStart = true;
            continue;
        }
        if (c == separator) {
            atValueStart = true;
        } else {
            // A delimiter opens a wrapped value only as its first character; in a"b it is plain
            // text, and a following line break still ends the record.
            wrapped = atValueStart && c == delimiter;
            atValueStart = false;
        }
        ++i;
    }
    if (start < n)
        records << text.mid(start);
    return records;
}

void SplitCsvLine(QChar separator, QChar delimiter, const QString& line, QStringList& values)
{
    values.clear();
    if (line.isEmpty()) {
        values << QString();
        return;
    }
    const qsizetype n = line.size();
    qsizetype pos = 0;
    while (pos < n) {
        const QChar c = line.at(pos);
        if (c == separator) {
            values << QString();
            ++pos;
            continue;
        }
        if (c != delimiter) {
            const qsizetype end = line.indexOf(separator, pos);
            if (end < 0) {
                values << line.mid(pos);
                pos = n;
            } else {
                values << line.mid(pos, end - pos);
                pos = end + 1;
            }
            continue;
        }
        // A wrapped value: up to the delimiter that the separator or the end
        // of the line follows; a doubled delimiter stands for one.
        QString value;
        ++pos;
        // Each pass copies up to the next delimiter and decides by what follows it. For 'x'y';z
        // the first pass adds x and the delimiter, since y follows; the second adds y, meets the
        // separator and leaves pos at z.
        while (true) {
            const qsizetype close = line.indexOf(delimiter, pos);
            if (close < 0) {
                value += QStringView(line).mid(pos);
                pos = n;
                break;
            }
            value += QStringView(line).mid(pos, close - pos);
            if (close == n - 1) {
                pos = n;
                break;
            }
            const QChar next = line.at(close + 1);
            if (next == delimiter) {
                value += delimiter;
                pos = close + 2;
                continue;
            }
            if (next == separator) {
                pos = close + 2;
                break;
            }
            value += delimiter;
            pos = close + 1;
        }
        values << value;
    }
    // The loop ends at pos == n without seeing the empty value behind a last separator: "a;" has
    // given only "a" so far.
    if (line.at(n - 1) == separator)
        values << QString();
}

QString QuoteCsvValue(const QString& value, bool isStringField, TCsvDelimiterMode mode, QChar separator,
                      QChar delimiter)
{
    bool wrap = mode == TCsvDelimiterMode::All || (mode == TCsvDelimiterMode::Text && isStringField);
    if (!wrap) {
        for (const QChar c : value) {
            if (c == separator || c == delimiter || IsLineBreak(c)) {
                wrap = true;
                break;
            }
        }
    }
    if (!wrap)
        return value;
    QString inner = value;
    inner.replace(delimiter, QString(2, delimiter));
    return delimiter + inner + delimiter;
}

QChar ExportSeparatorFromText(const QString& text)
{
    if (text.size() == 1)
        return text.at(0);
    if (text == kTabText)
        return QLatin1Char('\t');
    return kListSeparator;
}

QChar ImportCharFromText(const QString& text)
{
    // Tested before the first character is taken, which would give "<" for this text.
    if (text == kTabText)
        return QLatin1Char('\t');
    return text.isEmpty() ? QLatin1Char(' ') : text.at(0);
}

QString DecodeCsvBytes(const QByteArray& bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF", 3);
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString runs the decoder, so hasError() has a meaning only after it.
    // Stateless makes a sequence cut off at the end count as an error too.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeWindows1250(bytes);
}

qsizetype FirstCharWithoutWindows1250(const QString& text)
{
    const QByteArray encoded = EncodeWindows1250(text);
    // With equal lengths byte i belongs to character i, and a "?" that the text does not have
    // there marks a lost character. Otherwise the positions no longer match and each character is
    // encoded alone.
    if (encoded.size() == text.size()) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (encoded.at(i) == '?' && text.at(i) != QLatin1Char('?'))
                return i;
        return -1;
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) != QLatin1Char('?') && EncodeWindows1250(QString(text.at(i))) == "?")
            return i;
    return -1;
}

QByteArray EncodeCsvText(const QString& text, TCsvCodePage codePage, bool atFileStart)
{
    if (codePage == TCsvCodePage::Windows1250)
        return EncodeWindows1250(text);
    // Text written in several pieces passes true for the first only, or marks would land inside
    // the file.
    QByteArray bytes = atFileStart ? QByteArray("\xEF\xBB\xBF", 3) : QByteArray();
    return bytes + text.toUtf8();
}

}  // namespace pelorn::exchange::csv
