/*
 * Reads, checks and writes the text form of a form's data: a [FormHead] part, a [Values] part and
 * an optional [Comment] part. ParseTskpDataText fills a TTskpDataText that Text turns back into
 * lines, while TskpHeaderValue and EncodeTskpDataText work straight on a text without parsing its
 * parts. The reading functions share SplitLines, so they agree on what a line is and how lines are
 * numbered in messages.
 */
#include "forms-official/data/QTskpData.h"

#include "foundation/FStrUtils.h"

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFormHead = u"[FormHead]"_s;
const QString kValues = u"[Values]"_s;
const QString kComment = u"[Comment]"_s;

// The lines of a text ended by CR LF, LF or CR; a final line break ends the
// last line and opens no further one.
QStringList SplitLines(const QString& text)
{
    // CR LF has to be reduced before the single CR, or each pair would count as two breaks and add
    // an empty line. "a\r\n\r\n" becomes "a\n\n", splits into "a" and two empty pieces, and loses
    // the last one, which leaves "a" and one empty line. An empty text gives no lines.
    QString unified = text;
    unified.replace(u"\r\n"_s, u"\n"_s);
    unified.replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsSectionHeading(const QString& line)
{
    const QString t = line.trimmed();
    // A line with "=" is left to the name=value reading, so "[a=b]" is not taken for a heading.
    return t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']') && !t.contains(u'=');
}

QString LineQuoted(const QString& line) { return line.size() > 60 ? line.left(60) + u"…"_s : line; }

}  // namespace

// The first match wins when a name is repeated. A missing name and a name with an empty value both
// give an empty string.
QString TTskpDataText::HeadValue(const QString& name) const
{
    for (const TTskpValue& v : Head)
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
            return v.Value;
    return {};
}

// Unlike HeadValue, names must agree in case here, so "Rok" does not find "ROK".
QString TTskpDataText::ValueOf(const QString& name) const
{
    for (const TTskpValue& v : Values)
        if (v.Name == name)
            return v.Value;
    return {};
}

// Line ends come out as CR LF whatever the parsed text had, and blank lines skipped in the first
// two parts are not restored. An empty [Comment] part survives because HasComment is kept apart
// from the lines.
QString TTskpDataText::Text() const
{
    QString text = kFormHead + u"\r\n"_s;
    for (const TTskpValue& v : Head)
        text += v.Name + u'=' + v.Value + u"\r\n"_s;
    text += kValues + u"\r\n"_s;
    for (const TTskpValue& v : Values)
        text += v.Name + u'=' + v.Value + u"\r\n"_s;
    if (HasComment) {
        text += kComment + u"\r\n"_s;
        for (const QString& line : Comment)
            text += line + u"\r\n"_s;
    }
    return text;
}

// Collects into a local object and hands it over after the last check, so a failure leaves data
// empty, not half filled.
bool ParseTskpDataText(const QString& text, TTskpDataText& data, QString& errorText)
{
    data = {};
    errorText.clear();
    enum class Section { None, Head, Values, Comment };
    Section section = Section::None;
    TTskpDataText read;
    const QStringList lines = SplitLines(text);
    const auto fail = [&](const QString& message) {
        errorText = message;
        return false;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QString number = QString::number(i + 1);
        // Tested before anything else, so blank lines and lines that look like headings stay in
        // the comment word for word.
        if (section == Section::Comment) {
            read.Comment.push_back(line);
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        if (IsSectionHeading(line)) {
            const QString heading = line.trimmed();
            Section next = Section::None;
            if (heading.compare(kFormHead, Qt::CaseInsensitive) == 0)
                next = Section::Head;
            else if (heading.compare(kValues, Qt::CaseInsensitive) == 0)
                next = Section::Values;
            else if (heading.compare(kComment, Qt::CaseInsensitive) == 0)
                next = Section::Comment;
            else
                return fail(u"Řádek %1 dat tiskopisu uvádí neznámý oddíl %2."_s.arg(number, LineQuoted(heading)));
            // The enum's order is the order of the parts. After [FormHead] (1) only [Values] (2)
            // fits; a repeated [FormHead] gives 1 where 2 is due and fails.
            if (int(next) != int(section) + 1)
                return fail(
                    u"Oddíl %1 na řádku %2 dat tiskopisu je uveden dvakrát nebo mimo pořadí [FormHead], "
                    u"[Values], [Comment]."_s.arg(heading, number));
            section = next;
            read.HasComment = section == Section::Comment;
            continue;
        }
        if (section == Section::None)
            return fail(
                u"Data tiskopisu musí začínat oddílem [FormHead] (řádek %1: %2)."_s.arg(number, LineQuoted(line)));
        const qsizetype eq = line.indexOf(u'=');
        // Refuses both a missing "=" (-1) and an empty name (0). Only the first "=" divides:
        // "A=b=c" gives the name "A" and the value "b=c".
        if (eq <= 0)
            return fail(u"Řádek %1 dat tiskopisu není ve tvaru název=hodnota: %2"_s.arg(number, LineQuoted(line)));
        TTskpValue value{line.left(eq), line.mid(eq + 1)};
        (section == Section::Head ? read.Head : read.Values).push_back(std::move(value));
    }
    if (section == Section::None)
        return fail(u"Data tiskopisu jsou prázdná."_s);  // only empty lines, or none
    if (read.DefID().trimmed().isEmpty())
        return fail(u"V oddílu [FormHead] dat tiskopisu chybí identifikace tiskopisu DefID."_s);
    if (section == Section::Head)
        return fail(u"Data tiskopisu neobsahují oddíl [Values]."_s);
    data = std::move(read);
    return true;
}

// Looks through the lines of all parts and needs no valid text; the first match wins, so a head
// line goes before a later one of the same name.
QString TskpHeaderValue(const QString& text, const QString& key)
{
    for (const QString& line : SplitLines(text)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

bool EncodeTskpDataText(const QString& text, QByteArray& bytes, QString& errorText)
{
    bytes.clear();
    errorText.clear();
    const QStringList lines = SplitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QByteArray encoded = EncodeWindows1250(line);
        // Encoding and decoding back shows whether the line survives the code page unchanged.
        if (DecodeWindows1250(encoded) != line) {
            // The first character the code page lacks, for the message.
            for (qsizetype c = 0; c < line.size(); ++c) {
                // A surrogate pair is tested as one character, since half of it could not be
                // compared or shown in the message.
                const qsizetype len = line[c].isHighSurrogate() && c + 1 < line.size() ? 2 : 1;
                const QString ch = line.mid(c, len);
                if (DecodeWindows1250(EncodeWindows1250(ch)) != ch) {
                    errorText =
                        u"Znak „%1“ na řádku %2 dat tiskopisu nelze zapsat v kódové stránce windows-1250."_s.arg(
                            ch, QString::number(i + 1));
                    break;
                }
                c += len - 1;
            }
            // Covers a line that fails as a whole although each character passes alone.
            if (errorText.isEmpty())
                errorText = u"Řádek %1 dat tiskopisu nelze zapsat v kódové stránce windows-1250."_s.arg(i + 1);
            bytes.clear();
            return false;
        }
        bytes += encoded;
        bytes += "\r\n";
    }
    return true;
}

// An identifier that fits neither Intrastat ending is returned as it is, so a caption is empty
// only for an empty identifier.
QString TskpCaptionOfDefinition(const QString& defId)
{
    if (defId.contains(u"Intrastat"_s, Qt::CaseInsensitive)) {
        if (defId.endsWith(u"Prijeti"_s, Qt::CaseInsensitive))
            return u"Intrastat - přijetí"_s;
        if (defId.endsWith(u"Odesl"_s, Qt::CaseInsensitive))
            return u"Intrastat - odeslání"_s;
    }
    return defId;
}

}  // namespace pelorn::forms_official
