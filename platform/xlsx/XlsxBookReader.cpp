/*
 * Loads an Office Open XML archive into a TBook. XlsxReader lists the archive's entries with their
 * sizes, follows the relationships from the package root to the workbook part, and takes in sheet
 * names, shared texts and styles before the sheets, because cells refer to texts and styles by
 * index. Parts pass through Entry, which applies the size limits, and through Xml, which refuses
 * document type declarations. Trouble found on the way is thrown as ReadRefusal and leaves
 * ReadXlsxBook as TBookFileError. Names of ranges are settled last, since they need the finished
 * list of sheets.
 */
#include "platform/xlsx/XlsxBook.h"

#include "platform/archive/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace pelorn::xlsx {

namespace {

// What makes a workbook file unreadable; the reader's caller gets it as
// TBookFileError.
struct ReadRefusal {
    QString detail;
};

// Being noreturn, it can stand at the end of a function that must return a value (OfficeDocument),
// and the code after a failed check may rely on what was checked.
[[noreturn]] void Refuse(const QString& detail) { throw ReadRefusal{detail}; }

// Both limits are counts: the last cell, XFD1048576, has row 1048575 and column 16383 from 0.
// Numbers counted from 1 are therefore compared with ">" and numbers counted from 0 with ">=".
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
// The width of a column that has none of its own, in characters.
constexpr double kDefaultColumnWidth = 8.43;
// The first number format id of a file's own formats.
constexpr int kFirstCustomNumFmt = 164;

// "A1" or "$B$12" as a zero-based row and column; nothing for anything else.
std::optional<std::pair<int, int>> ParseCellRef(QStringView ref)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    // The letters are a base-26 number with digits 1 to 26: "AB" gives 1 * 26 + 2 = 28, which is
    // column 27 from 0.
    int col = 0;
    const qsizetype lettersFrom = i;
    // isLetter() also accepts letters such as "Č", for which the distance from "A" is no digit,
    // hence the bound to ASCII.
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        // Tested at each letter rather than after the loop, so that a long run of letters ends
        // here before the int can overflow. The row below is guarded in the same way.
        if (col > kMaxCols)
            return std::nullopt;
        ++i;
    }
    if (i == lettersFrom)
        return std::nullopt;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    int row = 0;
    const qsizetype digitsFrom = i;
    while (i < ref.size() && ref[i] >= u'0' && ref[i] <= u'9') {
        row = row * 10 + (ref[i].unicode() - u'0');
        if (row > kMaxRows)
            return std::nullopt;
        ++i;
    }
    // The whole text has to be used up. "A1:B2" and "A1B" fail on the rest, "A" on its missing
    // digits and "A0" on row 0, which does not exist in a count from 1.
    if (i == digitsFrom || i != ref.size() || row == 0)
        return std::nullopt;
    return std::make_pair(row - 1, col - 1);
}

// The way back from ParseCellRef's column. Because the digits run from 1 to 26 without a zero, 1
// is taken off before each division: column 27 is c = 28, giving "B" from 27 % 26 = 1, then c = 1,
// giving "A", together "AB".
QString ColumnLetters(int col)
{
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

// Letters of any script count, as sheet names and defined names may hold them. The "$" is left
// out, and MoveFormula adds it where it collects a token.
bool IsNameChar(QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\'; }

// A shared formula of its first cell moved by dRow, dCol to another cell:
// the relative parts of its cell and column references move, the absolute
// ones ($) stay, and a reference moved off the sheet becomes #REF!.
QString MoveFormula(const QString& formula, int dRow, int dCol)
{
    QString out;
    out.reserve(formula.size() + 8);
    qsizetype i = 0;
    const qsizetype n = formula.size();
    // Each pass copies or rewrites one stretch of the formula and moves i behind it: a quoted
    // text, a bracketed part, a token of name characters, or a single other character.
    while (i < n) {
        const QChar ch = formula[i];
        if (ch == u'"' || ch == u'\'') {
            // A text or a quoted sheet name goes as it is.
            qsizetype j = i + 1;
            while (j < n) {
                if (formula[j] == ch) {
                    // A doubled quote stands for a quote inside the text, so "a""b" is one text;
                    // ending at the first of the two would expose the rest to being moved as
                    // references.
                    if (j + 1 < n && formula[j + 1] == ch) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Takes in the closing quote. With no closing quote j is already n, and the minimum
            // keeps it there, so the rest of the formula is copied as it is.
            j = std::min(j + 1, n);
            out += QStringView(formula).mid(i, j - i);
            i = j;
            continue;
        }
        if (ch == u'[') {
            // A table or external reference part.
            qsizetype j = formula.indexOf(u']', i);
            j = j < 0 ? n : j + 1;
            out += QStringView(formula).mid(i, j - i);
            i = j;
            continue;
        }
        if (!(IsNameChar(ch) || ch == u'$')) {
            out += ch;
            ++i;
            continue;
        }
        // A whole token of name characters (with $ signs).
        qsizetype j = i;
        // The longest run is taken as one token, so that the number "2E3" is seen whole and fails
        // as a cell, instead of its tail being moved as cell E3.
        while (j < n && (IsNameChar(formula[j]) || formula[j] == u'$'))
            ++j;
        const QStringView token = QStringView(formula).mid(i, j - i);
        const bool afterName = i > 0 && (IsNameChar(formula[i - 1]));
        // What stands before "(" or "!" is a function or a sheet, even when it looks like a cell:
        // LOG10 would otherwise parse as column LOG, row 10.
        const bool call = j < n && (formula[j] == u'(' || formula[j] == u'!');
        if (!afterName && !call) {
            if (const auto cell = ParseCellRef(token)) {
                // ParseCellRef drops the "$" signs, so they are looked up again in the token.
                // Moved by one row and one column, "$A1" becomes "$A2" and "B$2" becomes "C$2".
                const bool absCol = token.startsWith(u'$');
                const qsizetype letters = absCol ? 1 : 0;
                qsizetype k = letters;
                while (k < token.size() && token[k].isLetter())
                    ++k;
                const bool absRow = k < token.size() && token[k] == u'$';
                const int row = absRow ? cell->first : cell->first + dRow;
                const int col = absCol ? cell->second : cell->second + dCol;
                // Only a moved part can leave the sheet: "A1" moved up by one row gives row -1 and
                // is written as #REF!. The "$" signs go with the lost reference.
                if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
                    out += QStringLiteral("#REF!");
                else
                    out += (absCol ? QStringLiteral("$") : QString()) + ColumnLetters(col) +
                           (absRow ? QStringLiteral("$") : QString()) + QString::number(row + 1);
                i = j;
                continue;
            }
            // A column of a whole-column range ("A:C").
            const bool absCol = token.startsWith(u'$');
            const QStringView letters = token.mid(absCol ? 1 : 0);
            // Letters alone may be a defined name or a word such as TRUE, so they are taken for a
            // column only next to a colon. Moved by one column, "A:C" becomes "B:D", one end at a
            // time.
            const bool inRange = (j < n && formula[j] == u':') || (i > 0 && formula[i - 1] == u':');
            bool allLetters = !letters.isEmpty() && letters.size() <= 3;
            for (QChar c : letters)
                allLetters = allLetters && c.isLetter() && c.unicode() < 128;
            if (inRange && allLetters) {
                int col = 0;
                for (QChar c : letters)
                    col = col * 26 + (c.toUpper().unicode() - u'A' + 1);
                col -= 1;
                // Three letters can exceed the last column ("ZZZ"); such a token is no column and
                // falls through to be copied unchanged.
                if (col < kMaxCols) {
                    const int moved = absCol ? col : col + dCol;
                    if (moved < 0 || moved >= kMaxCols)
                        out += QStringLiteral("#REF!");
                    else
                        out += (absCol ? QStringLiteral("$") : QString()) + ColumnLetters(moved);
                    i = j;
                    continue;
                }
            }
        }
        // Numbers, defined names, functions and sheet names end up here and stay as they are.
        out += token;
        i = j;
    }
    return out;
}

// The texts of the format escape characters a file cannot hold as
// "_xHHHH_".
QString Unescape(const QString& text)
{
    // Most texts hold no escape, and these are returned without being copied character by
    // character.
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The escape takes seven characters, from "_" to "_"; the test of i + 6 comes first so
        // that the later indexes stay inside the text.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                // Six here and one from the loop step over the whole escape. Since the result is
                // not scanned again, "_x005F_x000D_" gives the literal text "_x000D_": the first
                // escape is an underscore, and what follows no longer begins with one.
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// An empty value counts as true because elements such as a bare "b" in a font switch the property
// on by being there. For an attribute that is false when absent, the caller must also check that
// it is not empty.
bool IsTrue(QStringView v) { return v.isEmpty() || v == u"1" || v == u"true" || v == u"on"; }

// The relationship id of an element ("r:id"), whatever the prefix.
QString RelationshipId(const QXmlStreamAttributes& attributes)
{
    // The sheet's other attributes have no namespace, so the namespace check tells the
    // relationship's id from a plain "id" without relying on the prefix a file has chosen.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// One link from a part to another entry of the archive; Relationships() returns these by their
// ids, which is how the workbook's sheets name their parts.
struct Relationship {
    QString type;    // the last part of its type ("worksheet", "styles", ...)
    QString target;  // the entry it names
};

// While styles are read this holds the font as the file gives it. In a finished CellStyle an empty
// name and a zero size mean the workbook's default, as in TBookCell.
struct Font {
    QString name;
    double size = 0;
    bool bold = false, italic = false, underline = false, strike = false;
};

// Line styles by number, as BorderStyleOf gives them; these include numbers for which
// TBookBorderStyle has no name, such as 3 for a dashed line.
struct Border {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The look of a cell with its indexes to formats, fonts and borders already followed, so that
// ReadCell has nothing but fields to copy.
struct CellStyle {
    int numFmt = 0;
    QString numFmtCode;
    Font font;
    int hAlign = kAlignGeneral;
    Border border;
    // Set when the number format shows a date or a time. ReadCell needs it to decide whether a
    // number has to move from the 1904 count and whether a date cell needs a format of its own.
    bool date = false;
};

int BorderStyleOf(QStringView name)
{
    // The position in the list is the number of the style, so the order must match
    // TBookBorderStyle: "thick" stands at 5 and "double" at 6. An unknown or missing name gives 0,
    // no line.
    static const char16_t* const kNames[] = {u"none",
                                             u"thin",
                                             u"medium",
                                             u"dashed",
                                             u"dotted",
                                             u"thick",
                                             u"double",
                                             u"hair",
                                             u"mediumDashed",
                                             u"dashDot",
                                             u"mediumDashDot",
                                             u"dashDotDot",
                                             u"mediumDashDotDot",
                                             u"slantDashDot"};
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (name == QStringView(kNames[i]))
            return i;
    return 0;
}

int AlignOf(QStringView name)
{
    // As with the borders, the position is the number, in step with TBookAlign up to "justify" at
    // 5; the last two names give 6 and 7.
    static const char16_t* const kNames[] = {u"general", u"left",    u"center",           u"right",
                                             u"fill",    u"justify", u"centerContinuous", u"distributed"};
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (name == QStringView(kNames[i]))
            return i;
    return kAlignGeneral;
}

// Reads one workbook. Its members gather texts, styles, names and running totals and are not
// reset, so a reader serves for a single call of Read().
class XlsxReader {
public:
    XlsxReader(const QString& path, const TBookReadLimits& limits) : m_path(path), m_limits(limits) {}

    // A defined name as the workbook part gives it.
    struct RawName {
        QString name;
        QString text;
        QString scope;  // the sheet of a local name
        // Counts from 0 among the sheets of the workbook part; -1 marks a name that belongs to the
        // whole workbook.
        int localSheet = -1;
        bool hidden = false;
    };

    TBook Read()
    {
        // Must come first: Entry() and Relationships() decide by m_sizes whether a part exists.
        for (const archive::ZipEntryInfo& e : archive::ZipEntries(m_path))
            m_sizes.insert(e.name, e.size);
        const QString workbookPath = OfficeDocument();
        const auto workbookRels = Relationships(workbookPath);
        std::vector<std::pair<QString, QString>> sheets;  // name, relationship id
        // Comes before the sheets are read, as it also sets m_date1904, on which the numbers of
        // date cells depend.
        ReadWorkbook(workbookPath, sheets);
        for (const auto& [id, rel] : workbookRels) {
            // A cell's text index counts from the start of the first list, so a second list is not
            // appended to one that already holds texts. The same holds for styles.
            if (rel.type == u"sharedStrings" && m_strings.empty())
                ReadSharedStrings(rel.target);
            else if (rel.type == u"styles" && m_styles.empty())
                ReadStyles(rel.target);
        }
        // Gives a workbook without styles one plain style, because StyleOf() falls back on the
        // first and needs it to exist.
        if (m_styles.empty())
            m_styles.emplace_back();
        TBook book;
        for (const auto& [name, id] : sheets) {
            // The loop follows the order of the workbook part, so the sheets keep their order
            // whatever the order of the relationship ids.
            const auto rel = workbookRels.find(id);
            if (rel == workbookRels.end())
                Refuse(QStringLiteral("list %1 nemá svou část").arg(name));
            if (rel->second.type != u"worksheet")
                continue;  // chart and dialog sheets hold no cells
            TBookSheet sheet;
            sheet.Name = name;
            ReadSheet(rel->second.target, sheet);
            book.Sheets.push_back(std::move(sheet));
        }
        if (book.Sheets.empty())
            Refuse(QStringLiteral("sešit nemá žádný list s buňkami"));
        ResolveNames(book);
        return book;
    }

private:
    QByteArray Entry(const QString& name)
    {
        // The size the archive declares is checked before unpacking, so an oversized part is
        // refused without being read.
        const auto size = m_sizes.constFind(name);
        if (size == m_sizes.constEnd())
            Refuse(QStringLiteral("chybí část %1").arg(name));
        if (*size > m_limits.EntryBytes || m_total + *size > m_limits.TotalBytes)
            Refuse(QStringLiteral("část %1 je příliš velká (%2 bajtů)").arg(name).arg(*size));
        // The unpacking gets a limit of its own: the smaller of the bound for one part and what is
        // left of the total. With the default limits and 200 MB already read, it is 56 MB.
        const qint64 limit = std::min(m_limits.EntryBytes, m_limits.TotalBytes - m_total);
        QByteArray data = archive::ReadZipEntry(m_path, name, limit);
        // Counts the bytes really unpacked, not the declared ones, towards the limit for the whole
        // file.
        m_total += data.size();
        return data;
    }

    // An XML part: no document type declarations (nor the entities they
    // would bring), and any error refuses the file.
    class Xml : public QXmlStreamReader {
    public:
        explicit Xml(const QByteArray& data) : QXmlStreamReader(data) {}
        // Moves to the next start or end of an element and passes over texts between them. False
        // means a proper end of the part; a syntax error, which also makes atEnd() true, is turned
        // into a refusal.
        bool Next()
        {
            while (!atEnd()) {
                const TokenType t = readNext();
                if (t == DTD || t == EntityReference)
                    Refuse(QStringLiteral("část obsahuje deklaraci typu dokumentu"));
                if (t == StartElement || t == EndElement)
                    return true;
            }
            if (hasError())
                Refuse(errorString());
            return false;
        }
        // Collects the text of the element whose start was just read and stops on its end. The
        // caller's next Next() therefore does not report that end, and the element's attributes
        // must be taken before this call. Texts of nested elements are left out.
        QString Text()
        {
            QString text;
            while (!atEnd()) {
                const TokenType t = readNext();
                if (t == Characters)
                    text += this->text();
                else if (t == DTD || t == EntityReference)
                    Refuse(QStringLiteral("část obsahuje deklaraci typu dokumentu"));
                else if (t == StartElement)
                    skipCurrentElement();
                else if (t == EndElement)
                    break;
            }
            if (hasError())
                Refuse(errorString());
            return text;
        }
        QStringView Attr(const char* name) const { return attributes().value(QLatin1StringView(name)); }
    };

    // Turns a relationship's target into an entry name. A leading slash counts from the root of
    // the archive, anything else from the folder of the part: with base "xl/",
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and "../docs/a.xml" gives
    // "docs/a.xml". A path that still climbs after cleaning leads out of the archive and is
    // refused.
    static QString Resolve(const QString& base, const QString& target)
    {
        const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
        QString path = decoded.startsWith(u'/') ? decoded.mid(1) : base + decoded;
        path = QDir::cleanPath(path);
        if (path.startsWith(QStringLiteral("../")) || path == u"..")
            Refuse(QStringLiteral("odkaz mimo archiv: %1").arg(target));
        return path;
    }

    std::map<QString, Relationship> Relationships(const QString& part)
    {
        const qsizetype slash = part.lastIndexOf(u'/');
        const QString folder = slash < 0 ? QString() : part.left(slash + 1);
        // The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels"; an empty
        // part gives "_rels/.rels", those of the whole package.
        const QString name = folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
        std::map<QString, Relationship> rels;
        // A part need not have relationships, so their absence gives an empty map and not a
        // refusal.
        if (!m_sizes.contains(name))
            return rels;
        Xml xml(Entry(name));
        while (xml.Next()) {
            if (xml.isStartElement() && xml.name() == u"Relationship") {
                // An external target is an address outside the archive, which Resolve() could not
                // turn into an entry.
                if (xml.Attr("TargetMode") == u"External")
                    continue;
                const QString type = xml.Attr("Type").toString();
                // The type is a long URI that differs between variants of the format; its last
                // part, such as "worksheet", is enough to tell the kinds apart.
                rels[xml.Attr("Id").toString()] =
                    Relationship{type.mid(type.lastIndexOf(u'/') + 1), Resolve(folder, xml.Attr("Target").toString())};
            }
        }
        return rels;
    }

    // Finds the workbook part through the package's own relationships instead of assuming a fixed
    // name; an archive without such a link is no workbook.
    QString OfficeDocument()
    {
        for (const auto& [id, rel] : Relationships(QString()))
            if (rel.type == u"officeDocument")
                return rel.target;
        Refuse(QStringLiteral("archiv není sešit"));
    }

    void ReadWorkbook(const QString& part, std::vector<std::pair<QString, QString>>& sheets)
    {
        Xml xml(Entry(part));
        while (xml.Next()) {
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                m_date1904 = xml.Attr("date1904") == u"1" || xml.Attr("date1904") == u"true";
            } else if (xml.name() == u"sheet") {
                if (int(sheets.size()) >= m_limits.Sheets)
                    Refuse(QStringLiteral("příliš mnoho listů"));
                sheets.emplace_back(xml.Attr("name").toString(), RelationshipId(xml.attributes()));
            } else if (xml.name() == u"definedName") {
                // Bounds the names along with the sheets; the default of 1024 sheets allows 16384
                // names.
                if (int(m_names.size()) >= m_limits.Sheets * 16)
                    Refuse(QStringLiteral("příliš mnoho pojmenovaných oblastí"));
                RawName raw;
                raw.name = xml.Attr("name").toString();
                // A missing attribute means a visible name, but IsTrue() takes an empty value for
                // true, hence the second test.
                raw.hidden = IsTrue(xml.Attr("hidden")) && !xml.Attr("hidden").isEmpty();
                const QStringView local = xml.Attr("localSheetId");
                raw.localSheet = local.isEmpty() ? -1 : local.toInt();
                raw.text = xml.Text();
                m_names.push_back(std::move(raw));
            }
        }
        // The local names count the sheets of the workbook part, charts too.
        for (RawName& raw : m_names)
            if (raw.localSheet >= 0 && raw.localSheet < int(sheets.size()))
                raw.scope = sheets[size_t(raw.localSheet)].first;
    }

    // The names of single ranges on a sheet the book holds; a local name is
    // kept when it belongs to the sheet of its range.
    void ResolveNames(TBook& book) const
    {
        for (const RawName& raw : m_names) {
            // Names starting with "_xlnm." are the format's built-in ones, such as print areas,
            // and would make no sense as names given by the user.
            if (raw.hidden || !IsDefinedName(raw.name) ||
                raw.name.startsWith(QStringLiteral("_xlnm."), Qt::CaseInsensitive))
                continue;
            // The local index pointed at no sheet, so the scope is unknown; the name is dropped
            // rather than widened to the whole workbook.
            if (raw.localSheet >= 0 && raw.scope.isEmpty())
                continue;
            QString sheetName;
            TBookRange range;
            if (!ParseRangeText(raw.text.trimmed(), &sheetName, &range))
                continue;
            if (raw.localSheet >= 0 && raw.scope.compare(sheetName, Qt::CaseInsensitive) != 0)
                continue;
            for (size_t i = 0; i < book.Sheets.size(); ++i)
                if (book.Sheets[i].Name.compare(sheetName, Qt::CaseInsensitive) == 0) {
                    // The index is looked up by sheet name because the book leaves out chart
                    // sheets: with a chart first and "Data" second, a localSheetId of 1 becomes
                    // Sheet 0.
                    book.Names.push_back(TBookDefinedName{raw.name, int(i), range, raw.localSheet >= 0});
                    break;
                }
        }
    }

    // "Sheet!$A$1", "'My sheet'!$A$1:$B$2" (apostrophes doubled inside).
    static bool ParseRangeText(QStringView text, QString* sheet, TBookRange* range)
    {
        if (text.startsWith(u'='))
            text = text.mid(1);
        qsizetype i = 0;
        sheet->clear();
        if (text.startsWith(u'\'')) {
            // Runs to the closing apostrophe and leaves i on it: 'It''s'!B3 gives the sheet
            // "It's". Reaching the end of the text means that the apostrophe was never closed.
            for (i = 1; i < text.size(); ++i) {
                if (text[i] == u'\'') {
                    if (i + 1 < text.size() && text[i + 1] == u'\'') {
                        *sheet += u'\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                *sheet += text[i];
            }
            if (i >= text.size())
                return false;
            ++i;
        } else {
            while (i < text.size() && text[i] != u'!')
                ++i;
            *sheet = text.left(i).toString();
        }
        if (sheet->isEmpty() || i >= text.size() || text[i] != u'!')
            return false;
        // The rest must be one cell or two joined by a colon. A list such as "Data!$A$1,Data!$C$1"
        // or whole columns "Data!$A:$C" fail in ParseCellRef, so these names are passed over. The
        // ends may come in any order: "B3:A1" gives rows 0 to 2 and columns 0 to 1.
        const QStringView refs = text.mid(i + 1);
        const qsizetype colon = refs.indexOf(u':');
        const auto a = ParseCellRef(colon < 0 ? refs : refs.left(colon));
        const auto b = colon < 0 ? a : ParseCellRef(refs.mid(colon + 1));
        if (!a || !b)
            return false;
        *range = TBookRange{std::min(a->first, b->first), std::min(a->second, b->second), std::max(a->first, b->first),
                            std::max(a->second, b->second)};
        return true;
    }

    void ReadSharedStrings(const QString& part)
    {
        Xml xml(Entry(part));
        QString current;
        bool inItem = false;
        // Phonetic hints (rPh) hold "t" elements of their own, which must not mix with the text;
        // the counter tells when the reader is inside one.
        int depthInPhonetic = 0;
        while (xml.Next()) {
            const QStringView name = xml.name();
            if (xml.isStartElement()) {
                if (name == u"si") {
                    inItem = true;
                    current.clear();
                } else if (name == u"rPh") {
                    ++depthInPhonetic;
                } else if (name == u"t" && inItem && depthInPhonetic == 0) {
                    // A text with mixed formatting is split into several runs, each with its own
                    // "t"; they are joined into one text and their formatting is dropped.
                    current += xml.Text();
                }
            } else if (name == u"rPh") {
                --depthInPhonetic;
            } else if (name == u"si") {
                // An item is added even when it is empty, because cells refer to texts by position
                // and a skipped one would shift those after it.
                m_strings.push_back(Unescape(current));
                inItem = false;
            }
        }
    }

    void ReadStyles(const QString& part)
    {
        Xml xml(Entry(part));
        QHash<int, QString> codes;
        std::vector<Font> fonts;
        std::vector<Border> borders;
        struct Xf {
            int numFmt = 0, font = 0, border = 0, align = kAlignGeneral;
        };
        std::vector<Xf> xfs;
        // The same element names occur in several lists: "dxfs" has fonts and borders too, and
        // "cellStyleXfs" has "xf". Knowing the list keeps these out of the vectors, whose
        // positions the cell styles use as indexes.
        QString section;  // the list being read
        // Points at the last element of fonts while its children are read. Growing the vector may
        // move its elements, so the pointer is set anew after each emplace_back and cleared at the
        // end of the font; border works alike.
        Font* font = nullptr;
        Border* border = nullptr;
        while (xml.Next()) {
            const QStringView name = xml.name();
            if (xml.isEndElement()) {
                if (name == section)
                    section.clear();
                else if (name == u"font")
                    font = nullptr;
                else if (name == u"border")
                    border = nullptr;
                continue;
            }
            if (name == u"numFmts" || name == u"fonts" || name == u"borders" || name == u"cellXfs" ||
                name == u"cellStyleXfs" || name == u"dxfs") {
                section = name.toString();
            } else if (section == u"numFmts" && name == u"numFmt") {
                codes.insert(xml.Attr("numFmtId").toInt(), xml.Attr("formatCode").toString());
            } else if (section == u"fonts" && name == u"font") {
                fonts.emplace_back();
                font = &fonts.back();
            } else if (font) {
                const QStringView val = xml.Attr("val");
                if (name == u"b")
                    font->bold = IsTrue(val);
                else if (name == u"i")
                    font->italic = IsTrue(val);
                else if (name == u"strike")
                    font->strike = IsTrue(val);
                else if (name == u"u")
                    font->underline = val != u"none";
                else if (name == u"sz")
                    font->size = val.toDouble();
                else if (name == u"name")
                    font->name = val.toString();
            } else if (section == u"borders" && name == u"border") {
                borders.emplace_back();
                border = &borders.back();
            } else if (border) {
                const int style = BorderStyleOf(xml.Attr("style"));
                if (name == u"left" || name == u"start")
                    border->left = style;
                else if (name == u"right" || name == u"end")
                    border->right = style;
                else if (name == u"top")
                    border->top = style;
                else if (name == u"bottom")
                    border->bottom = style;
            } else if (section == u"cellXfs" && name == u"xf") {
                // Keeps the raw indexes for now; they are followed after the loop, so the lists
                // may come in any order. The alignment is a child element and is filled in by the
                // branch below.
                xfs.push_back(Xf{xml.Attr("numFmtId").toInt(), xml.Attr("fontId").toInt(), xml.Attr("borderId").toInt(),
                                 kAlignGeneral});
            } else if (section == u"cellXfs" && name == u"alignment" && !xfs.empty()) {
                xfs.back().align = AlignOf(xml.Attr("horizontal"));
            }
        }
        // The first font is the workbook's default. Names and sizes equal to it are cleared below,
        // so that cells carry only what differs; bold, italic and the like are kept as they are.
        const Font defaultFont = fonts.empty() ? Font{} : fonts.front();
        for (const Xf& xf : xfs) {
            CellStyle style;
            // For a code such as "yyyy-mm-dd" the style keeps the code and takes 14 as numFmt. A
            // code that shows no date keeps the general numFmt, and an id from 164 up without a
            // code leaves the style general.
            if (xf.numFmt >= kFirstCustomNumFmt && codes.contains(xf.numFmt)) {
                style.numFmtCode = codes.value(xf.numFmt);
                const int date = DateFormatOf(0, style.numFmtCode);
                style.date = date != 0;
                // The built-in format nearest to the file's own.
                if (style.date)
                    style.numFmt = date;
            } else if (xf.numFmt > 0 && xf.numFmt < kFirstCustomNumFmt) {
                style.numFmt = xf.numFmt;
                style.date = DateFormatOf(xf.numFmt) != 0;
            }
            if (xf.font >= 0 && xf.font < int(fonts.size())) {
                style.font = fonts[size_t(xf.font)];
                if (style.font.name == defaultFont.name)
                    style.font.name.clear();
                if (style.font.size == defaultFont.size)
                    style.font.size = 0;
            }
            if (xf.border >= 0 && xf.border < int(borders.size()))
                style.border = borders[size_t(xf.border)];
            style.hAlign = xf.align;
            m_styles.push_back(style);
        }
    }

    // A missing index means style 0, and one out of range also falls back on it instead of
    // refusing the file. The reference stays valid while sheets are read, since m_styles no longer
    // grows then.
    const CellStyle& StyleOf(QStringView s) const
    {
        const int index = s.isEmpty() ? 0 : s.toInt();
        if (index < 0 || index >= int(m_styles.size()))
            return m_styles.front();
        return m_styles[size_t(index)];
    }

    // Reads with a decimal point whatever the user's locale, so "1,5" is refused. The check for
    // finite values also keeps out infinities, including those from numbers too large for a
    // double.
    double Number(QStringView text) const
    {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            Refuse(QStringLiteral("chybné číslo „%1“").arg(text.left(40)));
        return v;
    }

    // The user's width of a column from the width the file keeps, which
    // includes the cell's padding (5 pixels of a 7-pixel digit).
    static double UserWidth(double stored)
    {
        // A stored 9.140625 gives 64 pixels and (64 - 5) / 7 = 8.43, the default width. Below 12
        // pixels the scale is linear from 0, and both formulas meet there, at width 1.
        const double pixels = std::round(stored * 7);
        const double width = pixels >= 12 ? (pixels - 5) / 7 : pixels / 12;
        return std::round(width * 100) / 100;
    }

    void ReadSheet(const QString& part, TBookSheet& sheet)
    {
        Xml xml(Entry(part));
        struct Shared {
            QString formula;
            int row = 0, col = 0;
        };
        // Shared formulas by their number, which holds within one sheet, so the map starts empty
        // for each.
        QHash<int, Shared> shared;
        std::map<int, std::pair<double, bool>> columns;  // width (negative: none), hidden
        int row = -1, col = -1;
        while (xml.Next()) {
            if (!xml.isStartElement())
                continue;
            const QStringView name = xml.name();
            if (name == u"col") {
                const int first = xml.Attr("min").toInt(), last = xml.Attr("max").toInt();
                // A senseless range of columns is skipped, not refused; the bound also keeps the
                // loop below within one sheet's columns.
                if (first < 1 || last < first || last > kMaxCols)
                    continue;
                const bool hidden = IsTrue(xml.Attr("hidden")) && !xml.Attr("hidden").isEmpty();
                const QStringView w = xml.Attr("width");
                const QStringView custom = xml.Attr("customWidth");
                double width = w.isEmpty() ? -1 : UserWidth(w.toDouble());
                // A width the user did not set is none of the column's own,
                // nor is the zero width some programs give a hidden column.
                if ((custom.isEmpty() ? width == kDefaultColumnWidth : !IsTrue(custom)) || (hidden && width == 0))
                    width = -1;
                for (int c = first - 1; c < last; ++c)
                    columns[c] = {width, hidden};
            } else if (name == u"row") {
                const QStringView r = xml.Attr("r");
                // A row without a number follows the previous one. A number that cannot be read
                // converts to 0 and so becomes -1, which the next check refuses.
                row = r.isEmpty() ? row + 1 : r.toInt() - 1;
                if (row < 0 || row >= kMaxRows)
                    Refuse(QStringLiteral("chybný řádek „%1“").arg(r.left(20)));
                col = -1;
                const QStringView hidden = xml.Attr("hidden");
                if (!hidden.isEmpty() && IsTrue(hidden))
                    sheet.HiddenRows.push_back(row);
            } else if (name == u"c") {
                if (row < 0)
                    Refuse(QStringLiteral("buňka mimo řádek"));
                const QStringView r = xml.Attr("r");
                if (r.isEmpty()) {
                    ++col;
                } else {
                    const auto ref = ParseCellRef(r);
                    if (!ref)
                        Refuse(QStringLiteral("chybný odkaz na buňku „%1“").arg(r.left(20)));
                    // The cell's own reference wins over the enclosing row, and following cells
                    // and rows without a reference count on from it.
                    row = ref->first;
                    col = ref->second;
                }
                if (col >= kMaxCols)
                    Refuse(QStringLiteral("buňka mimo list"));
                // Counts over all sheets, and before the cell is stored, so the limit holds the
                // memory down while reading.
                if (++m_cells > m_limits.Cells)
                    Refuse(QStringLiteral("sešit má víc než %1 buněk").arg(m_limits.Cells));
                sheet.Cells.push_back(ReadCell(xml, row, col, shared));
            } else if (name == u"mergeCell") {
                const QStringList ends = xml.Attr("ref").toString().split(u':');
                const auto a = ParseCellRef(ends.value(0));
                // A reference without a colon is a range of one cell; one that cannot be read is
                // passed over.
                const auto b = ends.size() == 2 ? ParseCellRef(ends[1]) : a;
                if (a && b)
                    sheet.Merges.push_back(TBookRange{std::min(a->first, b->first), std::min(a->second, b->second),
                                                      std::max(a->first, b->first), std::max(a->second, b->second)});
            }
        }
        // The map is ordered by column, so widths and hidden columns come out sorted and without
        // repeats, whereas the hidden rows need both steps below.
        for (const auto& [c, look] : columns) {
            if (look.first >= 0)
                sheet.ColumnWidths.push_back(TBookColumnWidth{c, look.first});
            if (look.second)
                sheet.HiddenCols.push_back(c);
        }
        std::sort(sheet.HiddenRows.begin(), sheet.HiddenRows.end());
        sheet.HiddenRows.erase(std::unique(sheet.HiddenRows.begin(), sheet.HiddenRows.end()), sheet.HiddenRows.end());
        // One entry per cell: of a cell written twice the later one holds.
        std::stable_sort(sheet.Cells.begin(), sheet.Cells.end(), [](const TBookCell& a, const TBookCell& b) {
            return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
        });
        std::vector<TBookCell> unique;
        unique.reserve(sheet.Cells.size());
        for (TBookCell& cell : sheet.Cells) {
            // The sort is stable, so entries of one cell stay in file order and overwriting the
            // last one kept leaves the latest.
            if (!unique.empty() && unique.back().Row == cell.Row && unique.back().Col == cell.Col)
                unique.back() = std::move(cell);
            else
                unique.push_back(std::move(cell));
        }
        sheet.Cells = std::move(unique);
    }

    // A template because the map's value type is local to ReadSheet and has no name here. Expects
    // the reader on the start of a "c" element and leaves it on that element's end.
    template <typename SharedMap>
    TBookCell ReadCell(Xml& xml, int row, int col, SharedMap& shared)
    {
        TBookCell cell;
        cell.Row = row;
        cell.Col = col;
        const CellStyle& style = StyleOf(xml.Attr("s"));
        cell.NumFmt = style.numFmt;
        cell.NumFmtCode = style.numFmtCode;
        cell.FontName = style.font.name;
        cell.FontSize = style.font.size;
        cell.Bold = style.font.bold;
        cell.Italic = style.font.italic;
        cell.Underline = style.font.underline;
        cell.Strike = style.font.strike;
        cell.HAlign = style.hAlign;
        cell.BorderLeft = style.border.left;
        cell.BorderTop = style.border.top;
        cell.BorderRight = style.border.right;
        cell.BorderBottom = style.border.bottom;
        const QString type = xml.Attr("t").toString();
        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        while (xml.Next()) {
            if (xml.isEndElement()) {
                if (xml.name() == u"c")
                    break;
                continue;
            }
            const QStringView name = xml.name();
            if (name == u"v") {
                value = xml.Text();
                hasValue = true;
            } else if (name == u"f") {
                const QString kind = xml.Attr("t").toString();
                const QString si = xml.Attr("si").toString();
                const bool master = !xml.Attr("ref").isEmpty();
                QString text = xml.Text().trimmed();
                if (kind == u"shared") {
                    bool ok = false;
                    const int index = si.toInt(&ok);
                    if (!ok)
                        Refuse(QStringLiteral("sdílený vzorec bez čísla"));
                    // The cell with the text and the "ref" sets the shared formula. A cell that
                    // has a text of its own but no "ref" keeps that text without replacing a
                    // formula already known.
                    if (!text.isEmpty() && (master || !shared.contains(index))) {
                        shared.insert(index, {text, row, col});
                    } else if (text.isEmpty()) {
                        // A cell with just the number takes the stored formula moved by its
                        // distance: "A1+B1" from C1 becomes "A3+B3" in C3. If the number is not
                        // known yet, the cell keeps its value and has no formula.
                        const auto it = shared.constFind(index);
                        if (it != shared.constEnd())
                            text = MoveFormula(it->formula, row - it->row, col - it->col);
                    }
                }
                if (!text.isEmpty())
                    cell.Formula = QLatin1Char('=') + text;
            } else if (name == u"is") {
                hasInline = true;
                int phonetic = 0;
                while (xml.Next()) {
                    if (xml.isEndElement()) {
                        if (xml.name() == u"is")
                            break;
                        if (xml.name() == u"rPh")
                            --phonetic;
                        continue;
                    }
                    if (xml.name() == u"rPh")
                        ++phonetic;
                    else if (xml.name() == u"t" && phonetic == 0)
                        inlineText += xml.Text();
                }
            }
        }
        // An empty value is none (a formula that was never calculated).
        if (hasValue && type != u"str" && type != u"inlineStr" && value.trimmed().isEmpty())
            hasValue = false;
        if (type == u"inlineStr") {
            if (hasInline)
                cell.Value = Unescape(inlineText);
            else if (hasValue)
                cell.Value = value;
        } else if (!hasValue) {
            // A cell with nothing but its format.
        } else if (type == u"s") {
            bool ok = false;
            // The text's position from 0 in m_strings. A wrong one refuses the file, since unlike
            // a style a lost text has no sensible substitute.
            const qlonglong index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= qlonglong(m_strings.size()))
                Refuse(QStringLiteral("chybný odkaz na text „%1“").arg(value.left(20)));
            cell.Value = m_strings[size_t(index)];
        } else if (type == u"str") {
            cell.Value = Unescape(value);
        } else if (type == u"b") {
            cell.Value = value.trimmed() == u"1" || value.trimmed() == u"true";
        } else if (type == u"e") {
            cell.Value = value.trimmed();
            cell.Error = true;
        } else if (type == u"d") {
            QDateTime moment = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
            if (!moment.isValid())
                moment = QDateTime(QDate::fromString(value.trimmed(), Qt::ISODate), QTime(0, 0));
            if (!moment.isValid())
                Refuse(QStringLiteral("chybné datum „%1“").arg(value.left(40)));
            // DateTimeToSerial() already counts in the 1900 system, so these cells get no shift
            // for 1904.
            cell.Value = DateTimeToSerial(moment);
            if (!style.date)
                cell.NumFmt = moment.time().msecsSinceStartOfDay() == 0 ? kNumFmtDate : kNumFmtDateTime;
        } else if (type.isEmpty() || type == u"n") {
            double v = Number(value);
            // Day 0 of the 1904 count is 1.1.1904, which is 1462 in the 1900 count. Only numbers
            // with a date or time format move; a plain 5 in the same workbook remains 5.
            if (m_date1904 && style.date)
                v += 1462;
            cell.Value = v;
        } else {
            Refuse(QStringLiteral("neznámý druh buňky „%1“").arg(type.left(20)));
        }
        return cell;
    }

    QString m_path;
    TBookReadLimits m_limits;
    std::vector<RawName> m_names;
    // Entry names of the archive with their declared unpacked sizes.
    QHash<QString, qint64> m_sizes;
    // Bytes unpacked so far, over all parts read.
    qint64 m_total = 0;
    qint64 m_cells = 0;
    bool m_date1904 = false;
    std::vector<QString> m_strings;
    std::vector<CellStyle> m_styles;
};

}  // namespace

TBook ReadXlsxBook(const QString& path, const TBookReadLimits& limits)
{
    // Built before reading starts, as each handler below needs it; only the detail differs between
    // them.
    const QString message = QStringLiteral("Chybný formát souboru %1").arg(QDir::toNativeSeparators(path));
    try {
        if (!QFileInfo(path).isFile())
            throw ReadRefusal{QStringLiteral("soubor neexistuje")};
        return XlsxReader(path, limits).Read();
    } catch (const ReadRefusal& refusal) {
        throw TBookFileError(message, refusal.detail);
    } catch (const archive::ArchiveError& e) {
        throw TBookFileError(message, e.message());
    } catch (const std::bad_alloc&) {
        throw TBookFileError(message, QStringLiteral("nedostatek paměti"));
    }
}

}  // namespace pelorn::xlsx
