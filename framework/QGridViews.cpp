/*
 * Saves the look of a window's grids as lines of text and applies such text to the grids again.
 * Each grid has a section headed by its key, with parts for columns, sort order, two column flags
 * and the filter. Loading walks the lines in order, finds the grid of each section and passes each
 * entry to the handler of the current part. Filter conditions are kept as typed values and become
 * filter text only after a check against the data set's fields. The remaining functions name, list
 * and check the view files and arrange grid columns.
 */
#include "framework/QGridViews.h"

#include "data/DAbs.h"
#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "data/QGDescriptions.h"
#include "data/QGRegisters.h"
#include "foundation/FDBTable.h"
#include "foundation/FFieldsInfo.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "foundation/FRecordLocate.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "framework/QFAbs.h"
#include "framework/QFAbsMdiData.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QSaveFile>

namespace pelorn::shell {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;

namespace {

// ApplyViewLines compares these names exactly, while FindPart ignores case. SaveGridToLines writes
// the same names as literals, so a change has to be made in both places.
const QString kPartColumns = QStringLiteral("COLUMNS");
const QString kPartOrder = QStringLiteral("ORDER");
const QString kPartTabs = QStringLiteral("TABULATORS");
const QString kPartDups = QStringLiteral("DUPLICATORS");
const QString kPartFilterOptions = QStringLiteral("FILTEROPTIONS");
const QString kPartFilter = QStringLiteral("FILTER");
const QString kInvalidValue =
    QStringLiteral("Byla zadána neplatná hodnota v podmínce pro výběr.\nOperaci nelze provést.");

// A grid's section line differs from a part line by the "*" after the bracket. "[*Grid_Table]" has
// 13 characters, so mid(2, 10) gives the key "Grid_Table".
bool IsSectionLine(const QString& line, QString* key = nullptr)
{
    if (!line.startsWith(QLatin1String("[*")) || !line.endsWith(QLatin1Char(']')))
        return false;
    if (key)
        *key = line.mid(2, line.size() - 3);
    return true;
}

// The part name of a line "[" + name + "]..." (text up to the first "]").
QString PartName(const QString& line)
{
    // In "[ORDER]" the closing bracket is at 6, so mid(1, 5) gives "ORDER". Without a closing
    // bracket the whole rest is the name.
    const int close = line.indexOf(QLatin1Char(']'));
    return close < 0 ? line.mid(1) : line.mid(1, close - 1);
}

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The lines [begin, end) of one part of one section; begin = end = -1 when
// the section has no such part. SectionEnd receives the end of the section
// (-1 when the section is missing).
void FindPart(const QString& gridKey, const QString& partName, const QStringList& lines, int& begin, int& end,
              int& sectionEnd)
{
    // When the section exists but the part does not, only sectionEnd is set. SetViewValue depends
    // on this difference to decide what it has to create.
    begin = end = sectionEnd = -1;
    bool inSection = false;
    bool inPart = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        QString key;
        if (IsSectionLine(line, &key)) {
            // The next section line closes the wanted section and ends the search, so a later
            // section with the same key is not looked at.
            if (inSection) {
                if (inPart)
                    end = i;
                sectionEnd = i;
                return;
            }
            inSection = SameText(key, gridKey);
            continue;
        }
        if (!inSection)
            continue;
        // Any bracketed line ends the open part. As begin is set only once, a repeated part of the
        // same name is ignored.
        if (line.startsWith(QLatin1Char('['))) {
            if (inPart) {
                end = i;
                inPart = false;
            }
            if (begin < 0 && SameText(PartName(line), partName)) {
                inPart = true;
                begin = i + 1;
            }
        }
    }
    // The last section has no following line to close it, so the end of the list does. With 10
    // lines and the part's heading at index 7, begin is 8 and end is 10.
    if (inSection) {
        sectionEnd = static_cast<int>(lines.size());
        if (inPart)
            end = sectionEnd;
    }
}

// The one replaceable field check, shared by all callers. While it is empty, ViewFieldShown uses
// the stored field descriptions.
TViewFieldGate& FieldGate()
{
    static TViewFieldGate gate;
    return gate;
}

// A null data set, or one that is not a table, gives an empty name. GridViewKey and FindViewGrid
// both use this function, so their keys agree for such grids too.
QString TableNameOf(const TDataSet* ds)
{
    const auto* table = dynamic_cast<const dataset::TTable*>(ds);
    return table ? table->TableName() : QString();
}

// Escapes only what would break a condition line: the separator, line ends and the percent sign
// itself. "5%|a" becomes "5%25%7Ca".
QString PercentEscape(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('|'))
            out += QLatin1String("%7C");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("%0D");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("%0A");
        else
            out += c;
    }
    return out;
}

bool PercentUnescape(const QString& s, QString& out)
{
    out.clear();
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('%')) {
            out += s[i];
            continue;
        }
        // Only the four codes written by PercentEscape are accepted, in either letter case.
        // Anything else, a cut-off "%2" included, makes the whole text invalid.
        const QString code = s.mid(i + 1, 2).toUpper();
        if (code == QLatin1String("25"))
            out += QLatin1Char('%');
        else if (code == QLatin1String("7C"))
            out += QLatin1Char('|');
        else if (code == QLatin1String("0D"))
            out += QLatin1Char('\r');
        else if (code == QLatin1String("0A"))
            out += QLatin1Char('\n');
        else
            return false;
        i += 2;
    }
    return true;
}

struct TCondName {
    TViewFilterCond Cond;
    const char16_t* Name;
    int Values;
};

// The names are display text and are also stored in files by ToLines, where FromLines needs an
// exact match, so renaming one makes saved filters with it unreadable. They are stored without
// escaping and therefore must not contain "|".
constexpr TCondName kCondNames[] = {
    {TViewFilterCond::Contains, u"obsahuje", 1},
    {TViewFilterCond::StartsWith, u"začíná textem", 1},
    {TViewFilterCond::EndsWith, u"končí textem", 1},
    {TViewFilterCond::Equal, u"je rovno", 1},
    {TViewFilterCond::NotContains, u"neobsahuje", 1},
    {TViewFilterCond::IsNull, u"je nezadáno", 0},
    {TViewFilterCond::NotNull, u"je zadáno", 0},
    {TViewFilterCond::Greater, u"je větší", 1},
    {TViewFilterCond::Less, u"je menší", 1},
    {TViewFilterCond::GreaterEq, u"je větší nebo rovno", 1},
    {TViewFilterCond::LessEq, u"je menší nebo rovno", 1},
    {TViewFilterCond::EmptyOrNull, u"je nezadáno (nebo prázdno)", 0},
    {TViewFilterCond::Between, u"je v rozmezí", 2},
    {TViewFilterCond::NotEqual, u"je různo od", 1},
};

bool CondFromName(const QString& name, TViewFilterCond& cond)
{
    for (const auto& c : kCondNames) {
        if (name == QString::fromUtf16(c.Name)) {
            cond = c.Cond;
            return true;
        }
    }
    return false;
}

bool IsNumberField(const TField& f)
{
    switch (f.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return true;
        default:
            return false;
    }
}

bool IsTextField(const TField& f) { return f.DataType() == TFieldType::ftString || f.DataType() == TFieldType::ftMemo; }

QString QuoteText(const QString& s)
{
    QString q = s;
    // A doubled quote stays inside the literal: l'eau becomes 'l''eau'.
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The literal of a typed value for the field, or false when it does not suit it.
bool ValueLiteral(const TField& f, const QString& typed, QString& literal)
{
    const QString v = typed.trimmed();
    if (IsNumberField(f)) {
        QString n = v;
        // Spaces and no-break spaces between thousands are dropped and a decimal comma becomes a
        // point, so "1 234,5" is read as 1234.5. "1.234,5" turns into "1.234.5" and is refused.
        n.remove(QChar(0x00A0)).remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = n.toDouble(&ok);
        if (!ok || n.isEmpty())
            return false;
        // Seventeen significant digits are enough for a double to read back as the same value.
        literal = QString::number(d, 'g', 17);
        return true;
    }
    switch (f.DataType()) {
        case TFieldType::ftDate:
        case TFieldType::ftDateTime: {
            // The date is parsed and written anew, so only a real calendar date gets into the
            // filter; 31.2.2024 is refused.
            const QDate d = QDate::fromString(v, QStringLiteral("d.M.yyyy"));
            if (!d.isValid())
                return false;
            literal = QuoteText(d.toString(QStringLiteral("d.M.yyyy")));
            return true;
        }
        case TFieldType::ftTime: {
            // Seconds are optional: "7:05" fails the first format, passes the second and becomes
            // '07:05:00'.
            QTime t = QTime::fromString(v, QStringLiteral("H:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(v, QStringLiteral("H:mm"));
            if (!t.isValid())
                return false;
            literal = QuoteText(t.toString(QStringLiteral("HH:mm:ss")));
            return true;
        }
        case TFieldType::ftBoolean: {
            const QString l = v.toLower();
            if (l == QLatin1String("1") || l == QLatin1String("ano") || l == QLatin1String("true"))
                literal = QStringLiteral("'TRUE'");
            else if (l == QLatin1String("0") || l == QLatin1String("ne") || l == QLatin1String("false"))
                literal = QStringLiteral("'FALSE'");
            else
                return false;
            return true;
        }
        default:
            // Text keeps its outer spaces, since they may be part of the value; the trimmed copy
            // serves the other types.
            literal = QuoteText(typed);
            return true;
    }
}

// Text conditions use the filter's "*" wildcard; a "*" typed by the user
// would widen the match, so it is refused as a value.
bool WildcardLiteral(const QString& typed, const QString& before, const QString& after, QString& literal)
{
    // An empty value is refused too, because only the wildcards would be left of the condition.
    if (typed.isEmpty() || typed.contains(QLatin1Char('*')))
        return false;
    literal = QuoteText(before + typed + after);
    return true;
}

}  // namespace

// --- the text ----------------------------------------------------------------------

bool SplitViewLine(const QString& line, QString& name, QString& key, QString& value)
{
    // The first dot and the first "=" after it divide the line, and later ones stay in the value:
    // "FILTER.WHERE=[A] = 1.5" gives "FILTER", "WHERE" and "[A] = 1.5". On false the outputs are
    // left as they were.
    const int dot = line.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const int eq = line.indexOf(QLatin1Char('='), dot + 1);
    if (eq < 0)
        return false;
    name = line.left(dot);
    key = line.mid(dot + 1, eq - dot - 1);
    value = line.mid(eq + 1);
    return true;
}

void SplitGridViewKey(const QString& gridKey, QString& gridName, QString& tableName)
{
    // Only the first underscore divides the key: "grid_A_B" gives "grid" and "A_B". A table name
    // may contain underscores, but a grid's object name must not.
    const int us = gridKey.indexOf(QLatin1Char('_'));
    gridName = us < 0 ? gridKey : gridKey.left(us);
    tableName = us < 0 ? QString() : gridKey.mid(us + 1);
}

QStringList GetGridViewPart(const QString& gridKey, const QString& partName, const QStringList& lines)
{
    int begin, end, sectionEnd;
    FindPart(gridKey, partName, lines, begin, end, sectionEnd);
    QStringList out;
    // A missing part and an empty one both return an empty list, so callers cannot tell them
    // apart.
    for (int i = begin; begin >= 0 && i < end; ++i) {
        if (!lines[i].isEmpty())
            out << lines[i];
    }
    return out;
}

bool FindViewValue(const QString& gridKey, const QString& partName, const QString& entryName, QString& value,
                   const QStringList& lines, const QString& entryKey)
{
    for (const QString& raw : GetGridViewPart(gridKey, partName, lines)) {
        const QString line = raw.trimmed();
        QString name, key, v;
        // Lines without the name.key=value form are skipped and the first match wins. When nothing
        // is found, the output value is not touched.
        if (line.isEmpty() || !SplitViewLine(line, name, key, v))
            continue;
        if (SameText(name, entryName) && SameText(key, entryKey)) {
            value = v;
            return true;
        }
    }
    return false;
}

void SetViewValue(const QString& gridKey, const QString& partName, const QString& entryName, const QString& value,
                  QStringList& lines, const QString& entryKey)
{
    const QString entry = entryName + QLatin1Char('.') + entryKey + QLatin1Char('=') + value;
    int begin, end, sectionEnd;
    FindPart(gridKey, partName, lines, begin, end, sectionEnd);
    // An existing entry is replaced in place and a missing one is added at the end of its part.
    // Only when the part itself is missing does the code below create it.
    if (begin >= 0) {
        for (int i = begin; i < end; ++i) {
            QString name, key, v;
            if (SplitViewLine(lines[i].trimmed(), name, key, v) && SameText(name, entryName) &&
                SameText(key, entryKey)) {
                lines[i] = entry;
                return;
            }
        }
        lines.insert(end, entry);
        return;
    }
    // A missing section is appended first, and its end is then the end of the list. With 4 lines
    // before, the section line gets index 4, the part heading 5 and the entry 6.
    if (sectionEnd < 0) {
        lines << QStringLiteral("[*") + gridKey + QLatin1Char(']');
        sectionEnd = static_cast<int>(lines.size());
    }
    lines.insert(sectionEnd, QLatin1Char('[') + partName.toUpper() + QLatin1Char(']'));
    lines.insert(sectionEnd + 1, entry);
}

bool ReadViewFile(const QString& fileName, QStringList& lines, QString& error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Soubor %1 nelze přečíst: %2").arg(fileName, f.errorString());
        return false;
    }
    QString text = DecodeWindows1250(f.readAll());
    // The pairs have to be replaced first: replacing single carriage returns before them would
    // make two line ends of each pair and add blank lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines = text.split(QLatin1Char('\n'));
    // Text ending with a line end gives an empty last piece. Dropping it lets a list written by
    // SaveLinesToFile read back with the same number of lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

bool SaveLinesToFile(const QString& fileName, const QStringList& lines, QString& error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the former file as it was.
    QSaveFile f(fileName);
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += EncodeWindows1250(l) + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        error = QStringLiteral("Soubor %1 nelze zapsat: %2").arg(fileName, f.errorString());
        return false;
    }
    return true;
}

// --- the filter --------------------------------------------------------------------

QString ViewFilterCondName(TViewFilterCond cond)
{
    for (const auto& c : kCondNames) {
        if (c.Cond == cond)
            return QString::fromUtf16(c.Name);
    }
    return {};
}

int ViewFilterCondValueCount(TViewFilterCond cond)
{
    for (const auto& c : kCondNames) {
        if (c.Cond == cond)
            return c.Values;
    }
    return 0;
}

QList<TViewFilterCond> ViewFilterCondsForField(const TField& field)
{
    using C = TViewFilterCond;
    // These lists also serve as the check in ToFilterText: a condition read from a file is refused
    // when its field's type does not offer it. Memo fields get no ordering conditions, and types
    // not named here only the null tests.
    if (IsTextField(field)) {
        if (field.DataType() == TFieldType::ftMemo)
            return {C::Contains, C::StartsWith, C::EndsWith, C::Equal, C::NotContains, C::IsNull, C::NotNull};
        return {C::Contains, C::StartsWith, C::EndsWith, C::Equal,     C::NotContains, C::IsNull,
                C::NotNull,  C::Greater,    C::Less,     C::GreaterEq, C::LessEq,      C::EmptyOrNull};
    }
    if (IsNumberField(field))
        return {C::Equal, C::NotEqual, C::Greater, C::Less, C::GreaterEq, C::LessEq, C::Between, C::IsNull, C::NotNull};
    switch (field.DataType()) {
        case TFieldType::ftBoolean:
            return {C::Equal, C::NotEqual, C::IsNull, C::NotNull};
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            return {C::Equal, C::GreaterEq, C::LessEq, C::Between, C::IsNull, C::NotNull};
        case TFieldType::ftTime:
            return {C::Equal, C::GreaterEq, C::LessEq, C::Between, C::IsNull, C::NotNull};
        default:
            return {C::IsNull, C::NotNull};
    }
}

QStringList TViewFilter::ToLines() const
{
    QStringList out;
    for (const auto& c : Conditions) {
        // With field and values escaped, a line splits into exactly four pieces at "|", as in
        // "COND=NAZEV|obsahuje|abc|", where the last piece is empty.
        out << QStringLiteral("COND=") + PercentEscape(c.Field) + QLatin1Char('|') + ViewFilterCondName(c.Cond) +
                   QLatin1Char('|') + PercentEscape(c.Value1) + QLatin1Char('|') + PercentEscape(c.Value2);
    }
    return out;
}

bool TViewFilter::FromLines(const QStringList& lines, QString& error)
{
    // The conditions are collected aside and moved in only after the last line was read, so a bad
    // line leaves the filter unchanged.
    std::vector<TViewFilterCondition> read;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The five characters of "COND=" are cut before they are checked. That does no harm, since
        // mid of a shorter line is empty and the check below refuses the line. Split keeps empty
        // pieces, so an unused second value still counts.
        const QStringList parts = line.mid(5).split(QLatin1Char('|'));
        TViewFilterCondition c;
        if (!line.startsWith(QLatin1String("COND=")) || parts.size() != 4 || !PercentUnescape(parts[0], c.Field) ||
            c.Field.isEmpty() || !CondFromName(parts[1], c.Cond) || !PercentUnescape(parts[2], c.Value1) ||
            !PercentUnescape(parts[3], c.Value2)) {
            error = QStringLiteral("Neplatný zápis filtru: ") + line;
            return false;
        }
        read.push_back(c);
    }
    Conditions = std::move(read);
    return true;
}

bool TViewFilter::ToFilterText(const TDataSet& dataSet, QString& text, QString& error) const
{
    QStringList terms;
    for (const auto& c : Conditions) {
        // A condition is accepted only for a stored field that ViewFieldShown allows and whose
        // type offers the condition. The column name in the text comes from the data set's field,
        // not from the condition.
        const TField* f = dataSet.FindField(c.Field);
        if (!f || f->FieldKind() != dataset::TFieldKind::fkData || !ViewFieldShown(dataSet, *f) ||
            !ViewFilterCondsForField(*f).contains(c.Cond)) {
            error = QStringLiteral("Položku '%1' nelze použít ve filtru.").arg(c.Field);
            return false;
        }
        const QString col = QLatin1Char('[') + f->FieldName() + QLatin1Char(']');
        QString a, b;
        bool ok = true;
        switch (c.Cond) {
            case TViewFilterCond::Contains:
                // Contains with "ab" gives [F] = '*ab*'. A refused value leaves an unfinished term
                // behind, but the check after the switch returns before text is set.
                ok = WildcardLiteral(c.Value1, QStringLiteral("*"), QStringLiteral("*"), a);
                terms << col + QStringLiteral(" = ") + a;
                break;
            case TViewFilterCond::StartsWith:
                ok = WildcardLiteral(c.Value1, QString(), QStringLiteral("*"), a);
                terms << col + QStringLiteral(" = ") + a;
                break;
            case TViewFilterCond::EndsWith:
                ok = WildcardLiteral(c.Value1, QStringLiteral("*"), QString(), a);
                terms << col + QStringLiteral(" = ") + a;
                break;
            case TViewFilterCond::NotContains:
                ok = WildcardLiteral(c.Value1, QStringLiteral("*"), QStringLiteral("*"), a);
                terms << QStringLiteral("not (") + col + QStringLiteral(" = ") + a + QLatin1Char(')');
                break;
            case TViewFilterCond::IsNull:
            case TViewFilterCond::EmptyOrNull:
                terms << col + QStringLiteral(" = NULL");
                break;
            case TViewFilterCond::NotNull:
                terms << col + QStringLiteral(" <> NULL");
                break;
            case TViewFilterCond::Between:
                // Both values have to suit the field, and both limits belong to the range: 1 and 5
                // give ([F] >= 1 and [F] <= 5).
                ok = ValueLiteral(*f, c.Value1, a) && ValueLiteral(*f, c.Value2, b);
                terms << QStringLiteral("(") + col + QStringLiteral(" >= ") + a + QStringLiteral(" and ") + col +
                             QStringLiteral(" <= ") + b + QLatin1Char(')');
                break;
            default: {
                ok = ValueLiteral(*f, c.Value1, a);
                // The filter would take "*" as a wildcard in a plain text comparison too, so it is
                // refused here as in WildcardLiteral.
                if (ok && IsTextField(*f) && c.Value1.contains(QLatin1Char('*')))
                    ok = false;
                // Holds the six comparisons that reach this branch. A new condition needs an
                // operator here or a case of its own.
                static const QHash<int, QString> ops = {
                    {int(TViewFilterCond::Equal), QStringLiteral(" = ")},
                    {int(TViewFilterCond::NotEqual), QStringLiteral(" <> ")},
                    {int(TViewFilterCond::Greater), QStringLiteral(" > ")},
                    {int(TViewFilterCond::Less), QStringLiteral(" < ")},
                    {int(TViewFilterCond::GreaterEq), QStringLiteral(" >= ")},
                    {int(TViewFilterCond::LessEq), QStringLiteral(" <= ")},
                };
                terms << col + ops.value(int(c.Cond)) + a;
            }
        }
        if (!ok) {
            error = kInvalidValue;
            return false;
        }
    }
    // Without conditions the text is empty and the result is still true; ApplyGridFilter then
    // switches filtering off.
    text = terms.join(QStringLiteral(" and "));
    return true;
}

QString TViewFilter::ToReadableText(const TDataSet* dataSet) const
{
    QStringList parts;
    for (const auto& c : Conditions) {
        // The field's label replaces its name when there is one. The Czech "a" joins both the two
        // values of a range and the conditions, as in "Cena je v rozmezí 1 a 5 a Název obsahuje
        // x", so this text is for reading only.
        QString name = c.Field;
        if (const TField* field = dataSet ? dataSet->FindField(c.Field) : nullptr;
            field && !field->DisplayLabel().isEmpty())
            name = field->DisplayLabel();
        QString s = name + QLatin1Char(' ') + ViewFilterCondName(c.Cond);
        const int n = ViewFilterCondValueCount(c.Cond);
        if (n >= 1)
            s += QLatin1Char(' ') + c.Value1;
        if (n == 2)
            s += QStringLiteral(" a ") + c.Value2;
        parts << s;
    }
    return parts.join(QStringLiteral(" a "));
}

TViewFieldGate SetViewFieldGate(TViewFieldGate gate)
{
    // Handing back the former gate lets a caller restore it later. Setting an empty gate brings
    // back the check against the field descriptions.
    TViewFieldGate old = std::move(FieldGate());
    FieldGate() = std::move(gate);
    return old;
}

bool ViewFieldShown(const TDataSet& dataSet, const TField& field, bool* readOnly)
{
    // Hidden is the starting answer: with no gate and no general databases, no field is shown. A
    // gate's answer is final and the descriptions are not asked.
    bool ro = false;
    bool shown = false;
    if (FieldGate()) {
        shown = FieldGate()(dataSet, field, ro);
    } else if (data::dmG && data::GeneralDatabasesSet()) {
        const QString table = TableNameOf(&dataSet);
        data::TFieldInfo info;
        shown = !table.isEmpty() && data::FindFieldInfo(table, field.FieldName(), data::dmG->FirmaKind(), info) &&
                info.Visible &&
                data::FieldRowAppliesToKind(info.ProVorm, data::dmG->FirmaKind(), data::dmG->IsFirmaOpen());
        ro = info.ReadOnly;
    }
    if (readOnly)
        *readOnly = ro;
    return shown;
}

// --- grids and windows -------------------------------------------------------------

QString GridViewKey(const TFDBGrid* grid)
{
    const TDataSet* ds = grid->DataSet();
    if (!ds)
        return grid->objectName();
    return grid->objectName() + QLatin1Char('_') + TableNameOf(ds);
}

void SaveGridToLines(TFDBGrid* grid, QStringList& lines)
{
    // One pass over the columns fills several parts, while the file needs the lines of a part
    // together, so these parts are gathered aside and appended later.
    QStringList order{QStringLiteral("[ORDER]")}, tabs{QStringLiteral("[TABULATORS]")},
        dups{QStringLiteral("[DUPLICATORS]")};
    lines << QStringLiteral("[COLUMNS]");
    QHeaderView* header = grid->horizontalHeader();
    TFFieldsInfo* info = grid->HasFieldsInfo() ? grid->FieldsInfo() : nullptr;
    QStringList columnFields;
    // Walking by visual position makes the line order carry the column order; TApplyGrid::Column
    // places columns in the order it meets them.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        TField* f = grid->ColumnField(logical);
        if (!f)
            continue;
        const QString name = f->FieldName();
        columnFields << name;
        if (!header->isSectionHidden(logical))
            lines << name + QStringLiteral(".ENABLE=1");
        // A hidden column gets neither ENABLE nor WIDTH, and this absence is what keeps it hidden
        // on loading.
        const int width = header->isSectionHidden(logical) ? 0 : header->sectionSize(logical);
        if (width > 0)
            lines << name + QStringLiteral(".WIDTH=") + QString::number(width);
        if (info && info->FindItem(name)) {
            if (info->IsTabulator(name))
                tabs << name + QStringLiteral(".ENABLE=1");
            if (info->IsDuplicate(name))
                dups << name + QStringLiteral(".ENABLE=1");
        }
    }
    if (info) {
        int written = 0;
        for (int i = 0; i < info->OrderedCount(); ++i) {
            const TFFieldsInfoItem& item = info->Item(i);
            if (!columnFields.contains(item.FieldName))
                continue;
            // One direction is stored for the whole order, taken from the first ordered field that
            // has a column. It has to stand before the fields, because loading gives each field
            // the direction read so far.
            if (written == 0)
                order << QStringLiteral("ORDER.SORTDIR=") + QString::number(item.Order);
            // ORDERNO counts the written fields from 0. TApplyGrid::Order does not use it and
            // relies on the order of the ENABLE lines.
            order << item.FieldName + QStringLiteral(".ORDERNO=") + QString::number(written);
            order << item.FieldName + QStringLiteral(".ENABLE=1");
            ++written;
        }
    }
    lines << order << tabs << dups;
    TDataSet* ds = grid->DataSet();
    if (!ds)
        return;
    lines << QStringLiteral("[FILTEROPTIONS]");
    // The stored value is the opposite of the option bit: a set foCaseInsensitive gives 0.
    lines << QStringLiteral("FILTER.CASESENS=") +
                 ((ds->FilterOptions() & dataset::foCaseInsensitive) ? QStringLiteral("0") : QStringLiteral("1"));
    QStringList filterLines;
    if (auto* ft = dynamic_cast<TFTable*>(ds)) {
        lines << QStringLiteral("FILTER.FILTERED=") + (ft->Filtered() ? QStringLiteral("1") : QStringLiteral("0"));
        // ApplyGridFilter does not read this text back; it builds the filter again from the
        // conditions under [FILTER].
        lines << QStringLiteral("FILTER.WHERE=") + ft->Filter();
        filterLines = ft->AdvFilterDfmText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The closing empty line only sets the sections apart; GetGridViewPart and ApplyViewLines both
    // pass over it.
    lines << QStringLiteral("[FILTER]") << filterLines << QString();
}

QList<TFDBGrid*> CollectViewGrids(QWidget* window)
{
    if (!window)
        return {};
    return window->findChildren<TFDBGrid*>();
}

void SaveViewToLines(QWidget* window, QStringList& lines)
{
    for (TFDBGrid* grid : CollectViewGrids(window)) {
        lines << QStringLiteral("[*") + GridViewKey(grid) + QLatin1Char(']');
        SaveGridToLines(grid, lines);
    }
}

bool SaveViewToFile(QWidget* window, const QString& fileName, QString& error)
{
    QStringList lines;
    SaveViewToLines(window, lines);
    return SaveLinesToFile(fileName, lines, error);
}

namespace {

// The state of ApplyViewLines for the grid of the current section.
struct TApplyGrid {
    // Null means that no grid is current; ApplyViewLines then skips entry lines up to the next
    // section whose grid is found.
    TFDBGrid* Grid = nullptr;
    QString Key;
    // The record the table stood on before the view was applied, or empty when there is none to
    // return to.
    QString RecordKey;
    // The number of columns shown so far, which is also the visual position of the next one.
    int Columns = 0;
    int Orders = 0;
    // Used for each order field that follows: 1 or 2 as read, 0 for any other value, and 1 until a
    // SORTDIR line comes.
    quint8 Direction = 1;

    void Start(TFDBGrid* grid, const QString& key)
    {
        Grid = grid;
        Key = key;
        Columns = Orders = 0;
        Direction = 1;
        RecordKey.clear();
        TDataSet* ds = grid->DataSet();
        if (dynamic_cast<dataset::TTable*>(ds) && ds->Active()) {
            // The key is taken before the filter and the order change, as these can move the table
            // to another record. A failure here costs only the position.
            try {
                RecordKey = RecordKeyToStr(ds);
            } catch (const std::exception&) {
                RecordKey.clear();
            }
        }
        // A view names only the columns to show and the flags to set, so columns are hidden and
        // flags cleared first. Otherwise parts of the former view would remain.
        QHeaderView* header = grid->horizontalHeader();
        for (int i = 0; i < header->count(); ++i)
            header->setSectionHidden(i, true);
        if (TFFieldsInfo* info = grid->HasFieldsInfo() ? grid->FieldsInfo() : nullptr) {
            for (int i = 0; i < info->Count(); ++i) {
                const QString name = info->Item(i).FieldName;
                info->SetTabelator(name, false);
                info->SetDuplikace(name, false);
            }
        }
    }

    int ColumnOf(const QString& fieldName) const
    {
        for (int c = 0; c < Grid->ColumnCount(); ++c) {
            if (TField* f = Grid->ColumnField(c); f && SameText(f->FieldName(), fieldName))
                return c;
        }
        return -1;
    }

    void Column(const QString& fieldName, const QString& key, const QString& value)
    {
        TDataSet* ds = Grid->DataSet();
        if (!dynamic_cast<dataset::TTable*>(ds))
            return;
        TField* f = ds->FindField(fieldName);
        bool readOnly = false;
        // A field that the data set lacks or that ViewFieldShown refuses is passed over, so a view
        // cannot bring it onto the grid.
        if (!f || !ViewFieldShown(*ds, *f, &readOnly))
            return;
        const int col = ColumnOf(fieldName);
        if (col < 0)
            return;
        QHeaderView* header = Grid->horizontalHeader();
        // Only a hidden column is moved, so a repeated ENABLE line does not count twice. The first
        // column goes to position 0, the second to 1, which pushes the hidden ones to the right.
        // The minimum keeps the target inside the header.
        if (key == QLatin1String("ENABLE") && header->isSectionHidden(col)) {
            header->setSectionHidden(col, false);
            header->moveSection(header->visualIndex(col), std::min(Columns, header->count() - 1));
            ++Columns;
        }
        // The descriptions lock the column for the user; the field stays
        // writable for the rules that keep its value.
        if (readOnly)
            Grid->SetColumnReadOnly(col, true);
        if (SameText(key, QStringLiteral("WIDTH"))) {
            bool ok = false;
            const int w = value.toInt(&ok);
            if (ok && w > 0)
                header->resizeSection(col, w);
        }
    }

    void Order(const QString& name, const QString& key, const QString& value)
    {
        if (SameText(name, QStringLiteral("ORDER")) && SameText(key, QStringLiteral("SORTDIR"))) {
            Direction = value == QLatin1String("1") ? 1 : value == QLatin1String("2") ? 2 : 0;
            return;
        }
        if (!SameText(key, QStringLiteral("ENABLE")))
            return;
        TFFieldsInfo* info = Grid->HasFieldsInfo() ? Grid->FieldsInfo() : nullptr;
        TField* f = Grid->DataSet() ? Grid->DataSet()->FindField(name) : nullptr;
        if (!info || !f || !info->FindItem(f->FieldName()))
            return;
        // The last argument is false for the first field and true for the later ones. Orders
        // counts only fields really applied, so a skipped unknown field does not disturb this.
        info->SetOrder(f->FieldName(), Direction, Orders > 0);
        info->ReOrderDataSet();
        ++Orders;
    }

    void Flag(bool tab, const QString& name, const QString& key, const QString& value)
    {
        TFFieldsInfo* info = Grid->HasFieldsInfo() ? Grid->FieldsInfo() : nullptr;
        TField* f = Grid->DataSet() ? Grid->DataSet()->FindField(name) : nullptr;
        if (!info || !f || !info->FindItem(f->FieldName()) || !SameText(key, QStringLiteral("ENABLE")))
            return;
        // Both flag parts share this method, and any value other than "1" clears the flag.
        if (tab)
            info->SetTabelator(f->FieldName(), value == QLatin1String("1"));
        else
            info->SetDuplikace(f->FieldName(), value == QLatin1String("1"));
    }

    void Finish()
    {
        if (!Grid)
            return;
        TDataSet* ds = Grid->DataSet();
        try {
            auto* table = dynamic_cast<dataset::TTable*>(ds);
            // A key made only of semicolons and spaces holds no value to look for, so no search is
            // made.
            QString stripped = RecordKey;
            stripped.remove(QLatin1Char(';'));
            if (table && table->Active() && !stripped.trimmed().isEmpty())
                LocateByKeyStr(*table, RecordKey);
        } catch (const std::exception&) {
            // The position is a convenience; the view is applied without it.
        }
        // With the grid cleared, a second call does nothing. This happens when a section whose
        // grid was not found is followed by another section or the end.
        Grid = nullptr;
    }
};

TFDBGrid* FindViewGrid(QWidget* window, const QString& gridName, const QString& tableName)
{
    for (TFDBGrid* g : CollectViewGrids(window)) {
        // Both names have to match, so a view saved for one table is not applied to the same grid
        // while it shows another.
        if (SameText(g->objectName(), gridName) && SameText(TableNameOf(g->DataSet()), tableName))
            return g;
    }
    return nullptr;
}

void ApplyFilterAt(const QStringList& lines, TFDBGrid* grid, const QString& key)
{
    QString v;
    const bool caseSens =
        FindViewValue(key, kPartFilterOptions, QStringLiteral("FILTER"), v, lines, QStringLiteral("CASESENS")) &&
        v == QLatin1String("1");
    // Filtering is on unless the file says otherwise; files from SaveFilterFile have no FILTERED
    // line. A missing CASESENS, in contrast, means not case-sensitive.
    bool filtered = true;
    if (FindViewValue(key, kPartFilterOptions, QStringLiteral("FILTER"), v, lines, QStringLiteral("FILTERED")))
        filtered = v == QLatin1String("1");
    TViewFilter box;
    ApplyGridFilter(lines, grid, box, caseSens, true, filtered);
}

}  // namespace

void ApplyViewLines(QWidget* window, const QStringList& lines)
{
    TApplyGrid cur;
    QString part;
    for (const QString& line : lines) {
        QString key;
        if (IsSectionLine(line, &key)) {
            // The former grid is finished before Start overwrites its state, since its saved
            // record key would be lost.
            cur.Finish();
            part.clear();
            QString gridName, tableName;
            SplitGridViewKey(key, gridName, tableName);
            if (TFDBGrid* g = FindViewGrid(window, gridName, tableName))
                cur.Start(g, key);
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            part = PartName(line);
            // The filter is applied when its heading is met, by looking up the grid's section in
            // all lines, so the options part may stand before or after it. The condition lines
            // that follow match none of the branches below.
            if (part == kPartFilter && line == QLatin1String("[FILTER]") && cur.Grid)
                ApplyFilterAt(lines, cur.Grid, cur.Key);
            continue;
        }
        if (!cur.Grid)
            continue;
        QString name, entryKey, value;
        if (!SplitViewLine(line.trimmed(), name, entryKey, value))
            continue;
        if (part == kPartColumns)
            cur.Column(name, entryKey, value);
        else if (part == kPartOrder)
            cur.Order(name, entryKey, value);
        else if (part == kPartTabs)
            cur.Flag(true, name, entryKey, value);
        else if (part == kPartDups)
            cur.Flag(false, name, entryKey, value);
    }
    // No section line follows the last grid, so it is finished here.
    cur.Finish();
    // A data window applies again what the loaded columns may have undone.
    if (auto* dataWindow = qobject_cast<TfmAbsMdiData*>(window))
        dataWindow->OnLoadPohledMetaData();
}

bool LoadViewFile(QWidget* window, const QString& fileName)
{
    // A file that does not exist returns false without a message, while one that cannot be read is
    // reported.
    if (!QFileInfo(fileName).isFile())
        return false;
    QStringList lines;
    QString error;
    if (!ReadViewFile(fileName, lines, error)) {
        MsgBoxError(QString(), error);
        return false;
    }
    ApplyViewLines(window, lines);
    if (auto* fm = qobject_cast<TfmAbs*>(window)) {
        QString prefix, number, title;
        // "W_00010_Ceny" adds " - Ceny" to the caption. A name with fewer than two underscores has
        // no title and leaves the caption alone.
        SplitViewFileName(QFileInfo(fileName).completeBaseName(), false, prefix, number, title);
        if (!title.isEmpty())
            fm->setWindowTitle(fm->BaseCaption() + QStringLiteral(" - ") + title);
    }
    return true;
}

bool AllGridsBrowsing(const QList<TFDBGrid*>& grids)
{
    // Grids without a data set do not count, and an empty list gives true.
    for (TFDBGrid* g : grids) {
        if (TDataSet* ds = g->DataSet()) {
            const auto s = ds->State();
            if (s == dataset::TDataSetState::dsEdit || s == dataset::TDataSetState::dsInsert ||
                s == dataset::TDataSetState::dsSetKey)
                return false;
        }
    }
    return true;
}

bool ApplyGridFilter(const QStringList& lines, TFDBGrid* grid, TViewFilter& filter, bool caseSensitive, bool apply,
                     bool filtered)
{
    // Lines without a section for this grid give no conditions. That is valid and, when applied,
    // clears the filter.
    const QStringList stored = GetGridViewPart(GridViewKey(grid), kPartFilter, lines);
    QString error;
    TViewFilter read;
    QString text;
    TDataSet* ds = grid->DataSet();
    // The caller's filter is emptied before anything can fail, so a bad line or an unusable field
    // leaves it without conditions and the data set untouched.
    filter.Conditions.clear();
    if (!read.FromLines(stored, error) || (ds && !read.ToFilterText(*ds, text, error))) {
        MsgBoxError(QString(), error);
        return false;
    }
    filter = read;
    if (!apply || !ds)
        return true;
    try {
        // SaveGridToLines takes its [FILTER] lines from this text of the table, so it has to be
        // set together with the filter.
        if (auto* ft = dynamic_cast<TFTable*>(ds))
            ft->SetAdvFilterDfmText(read.ToLines().join(QLatin1Char('\n')));
        ds->SetFilterOptions(caseSensitive ? 0u : unsigned(dataset::foCaseInsensitive));
        ds->SetFilter(text);
        // An empty filter switches filtering off whatever the caller asked for; the requested
        // state counts only when there is text.
        if (text.trimmed().isEmpty()) {
            if (ds->Filtered())
                ds->SetFiltered(false);
        } else if (ds->Filtered() != filtered) {
            ds->SetFiltered(filtered);
        }
    } catch (const std::exception&) {
        MsgBoxError(QString(), dataset::CurrentExceptionMessage());
        return false;
    }
    return true;
}

bool SaveFilterFile(TFDBGrid* grid, const TViewFilter& filter, const QString& fileName, bool caseSensitive,
                    QString& error)
{
    // The layout is that of a view section, so ReadViewFile and ApplyGridFilter can take the file
    // in under the same grid key.
    QStringList lines{QStringLiteral("[*") + GridViewKey(grid) + QLatin1Char(']'), QStringLiteral("[FILTEROPTIONS]"),
                      QStringLiteral("FILTER.CASESENS=") + (caseSensitive ? QStringLiteral("1") : QStringLiteral("0"))};
    if (auto* ft = dynamic_cast<TFTable*>(grid->DataSet()))
        lines << QStringLiteral("FILTER.WHERE=") + ft->Filter();
    lines << QStringLiteral("[FILTER]");
    if (filter.IsEmpty())
        lines << QString();
    else
        lines << filter.ToLines();
    return SaveLinesToFile(fileName, lines, error);
}

int DefaultColumnWidth(TFDBGrid* grid, TField* field)
{
    if (!grid || !field)
        return 64;
    const QFontMetrics fm(grid->font());
    // The width allows for DisplayWidth digits, at least one, plus 4 pixels, and never less than a
    // visible title needs. With 7-pixel digits and a width of 10 that is 74; a title of 90 pixels
    // raises it to 94.
    int w = fm.horizontalAdvance(QLatin1Char('0')) * std::max(1, field->DisplayWidth()) + 4;
    const QFontMetrics title(grid->horizontalHeader()->font());
    if (!grid->horizontalHeader()->isHidden())
        w = std::max(w, title.horizontalAdvance(field->DisplayLabel()) + 4);
    return w;
}

QString DataSourceCaption(dataset::TDataSource* source)
{
    TDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds)
        return {};
    QString label;
    if (auto* table = dynamic_cast<dataset::TTable*>(ds))
        label = data::TdmAbs::TableDisplayLabel(table->TableName());
    return label.isEmpty() ? ds->Name() : label;
}

// --- file names --------------------------------------------------------------------

QString FilterHistoryDir() { return data::HistoryViewsDir(); }

QString ViewWindowName(const QWidget* window) { return window ? window->objectName() : QString(); }

QString LastViewFileName(const QWidget* window)
{
    // The kind stays empty while no Firma is open, so the file name then begins with the
    // underscore.
    QString kind;
    if (data::dmG && data::dmG->IsFirmaOpen())
        kind = data::dmG->FirmaKind();
    return QDir(data::LastViewsDir())
        .filePath(kind + QLatin1Char('_') + ViewWindowName(window) + QStringLiteral(".txt"));
}

QString DefaultViewFileName(const QString& folder, const QString& windowName)
{
    // The name has the pattern of NewViewFileName, so SplitViewFileName reads 00000 as the number
    // and "Základní" as the title.
    return QDir(folder).filePath(windowName + QStringLiteral("_00000_Základní.txt"));
}

QString NewViewFileName(const QString& folder, const QString& prefix, const QString& title)
{
    QString error;
    if (!CheckViewTitle(title, error))
        return {};
    // The title is part of the name, so the number rises only when the same prefix and title exist
    // already: a second "Ceny" gets 00010. After 99990 the result is empty.
    for (int n = 0; n <= 99990; n += 10) {
        const QString path =
            QDir(folder).filePath(prefix + QLatin1Char('_') + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) +
                                  QLatin1Char('_') + title + QStringLiteral(".txt"));
        // exists follows links and is false for a link without a target, so links are tested
        // separately. The folder check also covers the prefix, which CheckViewTitle does not see.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return PathIsInFolder(path, folder) ? path : QString();
    }
    return {};
}

void SplitViewFileName(const QString& name, bool keepFirst, QString& prefix, QString& number, QString& title)
{
    prefix.clear();
    number.clear();
    title.clear();
    // With keepFirst the first underscore belongs to the prefix: "A_W_00010_Ceny" gives "A_W",
    // "00010" and "Ceny". Without it the prefix is "A", the number "W" and the title "00010_Ceny".
    int start = 0;
    if (keepFirst) {
        const int first = name.indexOf(QLatin1Char('_'));
        start = first < 0 ? static_cast<int>(name.size()) : first + 1;
    }
    const int cut1 = name.indexOf(QLatin1Char('_'), start);
    if (cut1 < 0) {
        prefix = name;
        return;
    }
    prefix = name.left(cut1);
    const int cut2 = name.indexOf(QLatin1Char('_'), cut1 + 1);
    if (cut2 < 0) {
        number = name.mid(cut1 + 1);
        return;
    }
    number = name.mid(cut1 + 1, cut2 - cut1 - 1);
    // The whole rest is the title, so a title typed with "_" reads back unchanged.
    title = name.mid(cut2 + 1);
}

void ListViews(const QString& folder, const QString& prefix, bool isSystem, bool keepFirst, std::vector<TViewFrm>& list)
{
    const QDir dir(folder);
    // Sorting by name puts the views of one prefix in number order, because the numbers are padded
    // with zeros to five digits.
    const QStringList names =
        dir.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QString& file : names) {
        if (file.startsWith(QLatin1Char('.')))
            continue;
        TViewFrm v;
        SplitViewFileName(QFileInfo(file).completeBaseName(), keepFirst, v.Prefix, v.Number, v.Title);
        // Prefixes are compared whole, so keepFirst has to fit the prefix passed in: "A_W" is
        // found only with it set.
        if (!SameText(v.Prefix, prefix))
            continue;
        v.FileName = dir.filePath(file);
        v.IsSystem = isSystem;
        list.push_back(v);
    }
}

bool CheckViewTitle(const QString& title, QString& error)
{
    static const QString forbidden = QStringLiteral("*/\\?:<>|\"");
    if (title.trimmed().isEmpty()) {
        error = QStringLiteral("Nebyl zadán název pohledu.");
        return false;
    }
    // The title becomes part of a file name, so besides the listed characters, path separators
    // among them, ".." and a leading dot are refused. The loop adds control characters.
    bool bad = title.contains(QLatin1String("..")) || title.startsWith(QLatin1Char('.'));
    for (QChar c : title)
        bad = bad || forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F;
    if (bad) {
        error = QStringLiteral(
                    "Název „%1“ nelze použít: nesmí obsahovat znaky * / \\ ? : < > | \" ani \"..\" "
                    "a nesmí začínat tečkou.")
                    .arg(title);
        return false;
    }
    return true;
}

bool PathIsInFolder(const QString& path, const QString& folder)
{
    // A relative path is taken from the folder and ".." is resolved in the text, without following
    // links. The file must lie directly in the folder: for /v, "a/../x.txt" passes and "a/x.txt"
    // does not.
    const QString parent = QFileInfo(QDir::cleanPath(QDir(folder).absoluteFilePath(path))).absolutePath();
    return QDir::cleanPath(parent) == QDir::cleanPath(QDir(folder).absolutePath());
}

QString CleanFileNameText(const QString& text)
{
    static const QString forbidden = QStringLiteral("*/\\?:<>|\"");
    // Takes out the characters that CheckViewTitle forbids one by one, so the two sets have to
    // stay the same. The result can be empty, and dots are kept.
    QString out;
    for (QChar c : text) {
        if (!forbidden.contains(c))
            out += c;
    }
    return out;
}

void ShowGridColumns(TFDBGrid* grid, const QStringList& fields)
{
    // An empty list leaves the grid as it is; going on would hide every column.
    if (fields.isEmpty())
        return;
    QHeaderView* header = grid->horizontalHeader();
    const int count = grid->ColumnCount();
    for (int c = 0; c < count; ++c)
        grid->setColumnHidden(c, true);
    int visual = 0;
    for (const QString& name : fields)
        for (int c = 0; c < count; ++c) {
            dataset::TField* field = grid->ColumnField(c);
            if (!field || field->FieldName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            grid->setColumnHidden(c, false);
            // The position rises only for names that have a column. For A, X, B with X unknown, A
            // goes to 0 and B to 1.
            header->moveSection(header->visualIndex(c), visual++);
            break;
        }
}

QStringList GridColumnFields(const TFDBGrid* grid)
{
    // Returns the visible fields from left to right, the form that ShowGridColumns takes, so a
    // layout can be read here and set there.
    QStringList out;
    QHeaderView* header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        if (dataset::TField* field = grid->ColumnField(logical))
            out << field->FieldName();
    }
    return out;
}

}  // namespace pelorn::shell
