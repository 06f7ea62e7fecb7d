/*
 * Reads and writes two text forms of form data: body lines "name=type;flag;value;display;" with
 * escaped fields, and a text with the sections [FormHead] and [Values] of plain "name=value"
 * lines. TTskpBody keeps the body as a list of lines and returns the text it was given until
 * SetValue really changes something. The section functions edit the caller's text in place and
 * leave its other lines as they are. Texts lose their line breaks before they are stored, because
 * a break would start a new line.
 */
#include "forms-official/data/QTskpBody.h"

#include "data/DataModLsys.h"
#include "data/QDataGlobals.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QRegularExpression>

#include <cmath>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

// The name of a line: the text before its first "="; a line without one
// has no name.
QString NameOfLine(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

// The lines of a text with the position and length of each (its line end
// not counted), line ends CR LF, LF or CR.
struct TTextLine {
    qsizetype Start = 0;
    qsizetype Length = 0;
    qsizetype End = 0;  // after the line end
};

QList<TTextLine> SplitKeepingEnds(const QString& text)
{
    QList<TTextLine> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype i = start;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        TTextLine line{start, i - start, i};
        if (i < n) {
            line.End = (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? i + 2 : i + 1;
        }
        lines << line;
        start = line.End;
    }
    return lines;
}

// The line end the text uses (CR LF when it has none yet).
QString LineEndOf(const QString& text)
{
    // The first line end found decides, even in a text that mixes several kinds.
    const qsizetype i = text.indexOf(QRegularExpression(u"[\r\n]"_s));
    if (i < 0)
        return u"\r\n"_s;
    if (text[i] == u'\r')
        return i + 1 < text.size() && text[i + 1] == u'\n' ? u"\r\n"_s : u"\r"_s;
    return u"\n"_s;
}

// Sets the value of a "name=value" line of one section of a data text.
void SetSectionValue(QString& text, const QString& section, const QString& name, Qt::CaseSensitivity cs,
                     const QString& value)
{
    const QString clean = TskpValueWithoutBreaks(value);
    const QList<TTextLine> lines = SplitKeepingEnds(text);
    bool inside = false;
    qsizetype lastOfSection = -1;  // index of the section's last non-empty line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = text.mid(lines[i].Start, lines[i].Length);
        if (line.startsWith(u'[') && line.trimmed().endsWith(u']')) {
            // The next section begins, so the name is missing from this one; a later section of
            // the same name is not searched.
            if (inside)
                break;
            inside = line.trimmed().compare(section, Qt::CaseInsensitive) == 0;
            if (inside)
                lastOfSection = i;
            continue;
        }
        if (!inside)
            continue;
        // Blank lines at the end of a section do not move this mark, so an added line goes before
        // them.
        if (!line.isEmpty())
            lastOfSection = i;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).compare(name, cs) == 0) {
            // Only the part after "=" is replaced, so the stored name and the line end stay.
            if (line.mid(eq + 1) != clean)
                text.replace(lines[i].Start + eq + 1, lines[i].Length - eq - 1, clean);
            return;
        }
    }
    const QString eol = LineEndOf(text);
    const QString added = name + u'=' + clean;
    // The section does not exist yet and is appended; a last line without an end is closed first,
    // or the section name would run into it.
    if (lastOfSection < 0) {
        if (!text.isEmpty() && !text.endsWith(u'\n') && !text.endsWith(u'\r'))
            text += eol;
        text += section + eol + added + eol;
        return;
    }
    const TTextLine& after = lines[lastOfSection];
    // The positions still hold, as the text is unchanged on this path. Without a final line end
    // the break has to come before the added line, otherwise after it.
    if (after.End == after.Start + after.Length)  // the last line of the text, without its end
        text.insert(after.End, eol + added);
    else
        text.insert(after.End, added + eol);
}

}  // namespace

// Works character by character, so an added backslash is not escaped again: a;b\c becomes a\;b\\c.
QString EscapeTskpField(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u';')
            out += u'\\';
        out += c;
    }
    return out;
}

QStringList SplitTskpFields(const QString& text)
{
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            // A backslash before any other character is dropped together with that character.
            if (i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u';'))
                part += text[i + 1];
            ++i;  // the escaped character, or the one dropped with it
        } else if (c == u';') {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    // A closing ";" adds no empty last part, while empty parts between separators are kept:
    // "1;;x;" gives "1", "" and "x".
    if (!part.isEmpty())
        parts << part;
    return parts;
}

QString TskpValueWithoutBreaks(const QString& value)
{
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString out = value;
    // The pair goes first, so that CR LF becomes one space and not two.
    out.replace(u"\r\n"_s, u" "_s);
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

QString FormatTskpLine(const TTskpLine& line)
{
    // Name X, type 2, flag set, value "a;b" and display "A" give X=2;1;a\;b;A; and the name itself
    // is not escaped.
    return TskpValueWithoutBreaks(line.Name) + u'=' + QString::number(line.Type) + u';' +
           (line.Flag ? u"1"_s : u"0"_s) + u';' + EscapeTskpField(TskpValueWithoutBreaks(line.Value)) + u';' +
           EscapeTskpField(TskpValueWithoutBreaks(line.Display)) + u';';
}

TTskpLine ParseTskpLine(const QString& text)
{
    TTskpLine line;
    const qsizetype eq = text.indexOf(u'=');
    // Without "=" the whole text is read as fields and the name stays empty.
    const QString rest = eq < 0 ? text : text.mid(eq + 1);
    if (eq >= 0)
        line.Name = text.left(eq);
    const QStringList parts = SplitTskpFields(rest);
    bool ok = false;
    // A missing or non-numeric type becomes 1, and missing later parts become false or empty:
    // "X=3;1" gives type 3, the flag set and two empty texts.
    const int type = parts.isEmpty() ? 1 : parts[0].trimmed().toInt(&ok);
    line.Type = parts.isEmpty() || !ok ? 1 : type;
    line.Flag = parts.size() > 1 && parts[1].startsWith(u'1');
    line.Value = parts.value(2);
    line.Display = parts.value(3);
    return line;
}

// ---- TTskpBody ------------------------------------------------------------

void TTskpBody::SetText(const QString& text)
{
    m_original = text;
    m_changed = false;
    m_lines.clear();
    for (const TTextLine& l : SplitKeepingEnds(text))
        m_lines << text.mid(l.Start, l.Length);
}

QString TTskpBody::Text() const
{
    // An unchanged body comes back exactly as given, with its own line ends; after a change each
    // line ends in CR LF.
    if (!m_changed)
        return m_original;
    QString text;
    for (const QString& line : m_lines)
        text += line + u"\r\n"_s;
    return text;
}

int TTskpBody::IndexOfName(const QString& name) const
{
    // The first line of that name wins; a later duplicate is not reached.
    for (int i = 0; i < m_lines.size(); ++i) {
        const qsizetype eq = m_lines[i].indexOf(u'=');
        if (eq >= 0 && QStringView(m_lines[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TTskpBody::SetValue(const TTskpLine& line)
{
    const int at = IndexOfName(line.Name);
    if (at >= 0) {
        // The field keeps the name as stored; a line that reads back the
        // same stays as written.
        TTskpLine same = line;
        same.Name = NameOfLine(m_lines[at]);
        const QString text = FormatTskpLine(same);
        // Returning here leaves m_changed unset, so a value that is the same does not make Text()
        // rebuild the body.
        if (m_lines[at] == text || ParseTskpLine(m_lines[at]) == ParseTskpLine(text))
            return;
        m_lines[at] = text;
    } else {
        const QString text = FormatTskpLine(line);
        int pos = 0;
        // Goes past names that sort up to the new one, without case, so "B" lands between "A" and
        // "C". The scan stops at the first greater name, so it relies on the lines being in order.
        while (pos < m_lines.size() && NameOfLine(m_lines[pos]).compare(line.Name, Qt::CaseInsensitive) <= 0)
            ++pos;
        m_lines.insert(pos, text);
    }
    m_changed = true;
}

QString TTskpBody::GetDisplayByName(const QString& name) const
{
    const int at = IndexOfName(name);
    return at < 0 ? QString() : Line(at).Display;
}

QChar TTskpBody::DecimalCharOfFields(const QStringList& names) const
{
    // The first field whose display shows a point or a comma decides; missing fields and whole
    // numbers are passed over.
    for (const QString& name : names) {
        const QString display = GetDisplayByName(name);
        if (display.contains(u'.'))
            return u'.';
        if (display.contains(u','))
            return u',';
    }
    return u',';
}

bool TTskpBody::WriteToRecord(dataset::TDataSet& row, QString& errorText) const
{
    // After a failure the fields already set stay set in the row, so the caller has to heed the
    // result.
    errorText.clear();
    row.FieldByName(u"Klic"_s)->SetAsInteger(Klic);
    row.FieldByName(u"Tskp"_s)->SetAsInteger(Tskp);
    row.FieldByName(u"UsrLock"_s)->SetAsBoolean(UsrLock);
    row.FieldByName(u"RokZdanovaciObdobi"_s)->SetAsInteger(RokZdanovaciObdobi);
    row.FieldByName(u"RokPodani"_s)->SetAsInteger(RokPodani);
    row.FieldByName(u"AuxOrder"_s)->SetAsInteger(AuxOrder);
    row.FieldByName(u"AuxSubTskp"_s)->SetAsInteger(AuxSubTskp);
    // Both notes are cut to their first 30 characters.
    row.FieldByName(u"SysPozn"_s)->SetAsString(SysPozn.left(30));
    row.FieldByName(u"UsrPozn"_s)->SetAsString(UsrPozn.left(30));
    row.FieldByName(u"Porizeno"_s)->SetAsDateTime(Porizeno);
    row.FieldByName(u"Zmeneno"_s)->SetAsDateTime(Zmeneno);
    row.FieldByName(u"Body"_s)->SetAsString(Text());
    if (!data::dmLsys) {
        errorText = u"Chyba při zápisu přílohy"_s;
        return false;
    }
    if (!data::dmLsys->WriteMemoText(row.FieldByName(u"PoznKlic"_s), Priloha)) {
        errorText = u"Chyba při zápisu přílohy"_s;
        return false;
    }
    if (!data::dmLsys->WriteMemoText(row.FieldByName(u"PoznamkaKlic"_s), Poznamka)) {
        errorText = u"Chyba při zápisu poznámky"_s;
        return false;
    }
    return true;
}

// ---- The form data text ---------------------------------------------------

QString TskpValuesValue(const QString& text, const QString& name, bool* found)
{
    // A missing name and an empty value both return an empty text; only found tells them apart,
    // and it may be null.
    if (found)
        *found = false;
    bool values = false;
    for (const TTextLine& l : SplitKeepingEnds(text)) {
        const QStringView line = QStringView(text).mid(l.Start, l.Length);
        if (!values) {
            values = line == u"[Values]";
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq) == name) {
            if (found)
                *found = true;
            return line.mid(eq + 1).toString();
        }
    }
    return {};
}

void SetTskpDataTextValue(QString& text, const QString& name, const QString& value)
{
    // Names are matched by case here, as TskpValuesValue reads them, while the keys of [FormHead]
    // are not.
    SetSectionValue(text, u"[Values]"_s, name, Qt::CaseSensitive, value);
}

void SetTskpDataTextHead(QString& text, const QString& key, const QString& value)
{
    SetSectionValue(text, u"[FormHead]"_s, key, Qt::CaseInsensitive, value);
}

// ---- Line builders --------------------------------------------------------

std::optional<double> TskpNumberOf(const QString& text)
{
    QString t = text;
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    // With a comma present the points count as thousands separators, so "1.234,50" gives 1234.5;
    // without one the point is the decimal mark.
    if (t.contains(u',')) {
        t.remove(u'.');
        t.replace(u',', u'.');
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Negative zero equals 0 and is replaced by plain zero.
QString TskpAmountText(double amount) { return FloatToStrGeneral(amount == 0 ? 0.0 : amount, u','); }

QString TskpDateText(const QDateTime& date)
{
    QString text = dataset::FormatDateTime(dataset::CzechFormat::shortDateFormat(), date);
    // The time is added only when it is not midnight.
    if (date.time().isValid() && date.time() != QTime(0, 0))
        text += u' ' + dataset::FormatDateTime(dataset::CzechFormat::longTimeFormat(), date);
    return text;
}

void AddTskpValue(QStringList& lines, const QString& name, const QString& text)
{
    lines << name + u'=' + TskpValueWithoutBreaks(text);
}

void AddTskpDate(QStringList& lines, const QString& name, const QDateTime& date)
{
    // An invalid date adds no line at all, not an empty value.
    if (date.isValid() && date.date().isValid())
        lines << name + u'=' + TskpDateText(date);
}

double AddTskpAmount(QStringList& lines, const QString& name, int order, double amount)
{
    const double rounded = RoundEx(order, amount);
    if (rounded != 0)
        lines << name + u'=' + TskpAmountText(rounded);
    // Returned even when zero added no line, so a sum of the results agrees with the lines.
    return rounded;
}

void AddTskpInt(QStringList& lines, const QString& name, int value) { lines << name + u'=' + QString::number(value); }

void AddTskpBool(QStringList& lines, const QString& name, bool value) { lines << name + (value ? u"=1"_s : u"=0"_s); }

}  // namespace pelorn::forms_official
