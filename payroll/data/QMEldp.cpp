// The RELDP document of the pension-insurance record sheets: reading the
// record sheets of the company's forms table, the document's text and its
// file in windows-1250.
#include "payroll/data/QMEldp.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FDateUtils.h"
#include "foundation/FStrUtils.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringConverter>
#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace pelorn::payroll {

using dataset::TRefusal;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// BuildReldpDocument refuses with this code, SaveReldpFile with the one below it; the code comes
// first in the refusal, ahead of the message for the user.
const QString kRefusalEldpSubmitters = u"EldpSubmitters"_s;
const QString kRefusalEldpFile = u"EldpFile"_s;

namespace {

const QString kCrLf = u"\r\n"_s;

// An empty refusal means the user may read, so callers test the result as a condition and return
// it unchanged when it is set. Having no current user counts as lacking the right.
TRefusal ReadRightMissing()
{
    if (data::CurrentUser && data::CurrentUser->HasRight(data::EntityMesicniMzdy, data::RightRead))
        return {};
    return data::TBoUser::RightRefusal(data::RightRead, data::EntityMesicniMzdy);
}

// Escapes a value for an attribute in double quotes and drops its trailing
// blanks, appending it to Out.
void AppendAttributeValue(QString& out, QStringView value)
{
    qsizetype end = value.size();
    // Only blanks at the end go; leading and inner ones stay. The callers test for an empty value
    // before this trim, so a value of blanks alone still gives its attribute, with nothing between
    // the quotes.
    while (end > 0 && value.at(end - 1) == u' ')
        --end;
    for (const QChar c : value.first(end)) {
        switch (c.unicode()) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'\'':
                out += u"&apos;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            default:
                out += c;
        }
    }
}

// The fragments of one piece of the document, joined by CR LF, written
// straight into the text they belong to; an empty fragment is left out.
class TFragments {
public:
    // Holds a reference to the caller's text, which must outlive this object. The text need not be
    // empty: what it already contains stays in front.
    explicit TFragments(QString& out) : m_out(out) {}
    TFragments& Add(QStringView fragment)
    {
        if (fragment.isEmpty())
            return *this;
        Next();
        m_out += fragment;
        return *this;
    }
    // The fragment of ReldpAttribute.
    TFragments& Attr(QStringView name, QStringView value)
    {
        // An empty value leaves out the whole attribute, name included, so callers pass missing
        // values without testing them first.
        if (value.isEmpty())
            return *this;
        Next();
        m_out += name;
        m_out += u"=\"";
        AppendAttributeValue(m_out, value);
        m_out += u'"';
        return *this;
    }
    // Takes temporary strings such as a formatted date or number: they live until the end of the
    // calling statement, and the characters are copied into the text before that.
    TFragments& Attr(QStringView name, const QString& value) { return Attr(name, QStringView(value)); }

private:
    void Next()
    {
        // The line break goes before a fragment, not after it, so a piece neither starts nor ends
        // with one. The flag belongs to this object: a record appended after the head follows on
        // the same line.
        if (m_written)
            m_out += kCrLf;
        m_written = true;
    }
    QString& m_out;
    bool m_written = false;
};

bool IsSectionLine(QStringView line) { return line.startsWith(u'[') && line.trimmed().endsWith(u']'); }

// The "name=value" lines of a form data text after "[Values]", up to the
// next section line, read once (views into the text, which must outlive
// them); a name gives the value of its first line.
class TFormValues {
public:
    // One pass over the text: lines up to "[Values]" are skipped, then name and value pairs are
    // collected until a section line or the end. A text without that line gives no values, and
    // each search then finds nothing.
    explicit TFormValues(const QString& body)
    {
        bool inValues = false;
        for (QStringView line : QStringView(body).split(u'\n')) {
            // Splitting at LF leaves the CR of a CR LF ending on the line; without dropping it
            // "[Values]" would not match and values would end in a CR.
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (!inValues) {
                inValues = line == u"[Values]";
                continue;
            }
            if (IsSectionLine(line))
                break;
            const qsizetype eq = line.indexOf(u'=');
            // The first equals sign divides the line, so "A=b=c" gives the name A and the value
            // "b=c". A line without one is passed over.
            if (eq >= 0) {
                m_lines.emplace_back(line.left(eq), line.mid(eq + 1));
                // Keeps the first of repeated names, in agreement with the search that ignores
                // case, which walks the lines in their order.
                if (!m_first.contains(m_lines.back().first))
                    m_first.insert(m_lines.back().first, m_lines.back().second);
            }
        }
    }
    // The exact search uses the hash; ignoring case walks the lines one by one. A missing name
    // gives a null view, which callers testing for emptiness treat like a name with an empty
    // value. The view points into the form's text.
    QStringView Find(QStringView name, bool ignoreCase = false) const
    {
        if (!ignoreCase) {
            const auto it = m_first.constFind(name);
            return it == m_first.constEnd() ? QStringView() : it.value();
        }
        for (const auto& [key, value] : m_lines)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    // Returns a copy, for results that must outlive the form's text or this object.
    QString Value(QStringView name, bool ignoreCase = false) const { return Find(name, ignoreCase).toString(); }

private:
    std::vector<std::pair<QStringView, QStringView>> m_lines;
    QHash<QStringView, QStringView> m_first;  // the first line of each name
};

// Gives "x" for TRUE in any case. Anything else, a missing key included, gives an empty view, and
// so no attribute for that month.
QStringView MonthFlag(const TFormValues& values, QStringView key)
{
    return values.Find(key).compare(u"TRUE", Qt::CaseInsensitive) == 0 ? QStringView(u"x") : QStringView();
}

// The address attributes ("cit", "str", "num", "pnu") of the values under
// the four keys: the submitter's in the head and in each record, the
// employee's in each record.
void AddressAttrs(TFragments& r, const TFormValues& values, QStringView obec, QStringView ulice, QStringView cislo,
                  QStringView psc)
{
    r.Attr(u"cit", values.Find(obec))
        .Attr(u"str", values.Find(ulice))
        .Attr(u"num", values.Find(cislo))
        .Attr(u"pnu", values.Find(psc));
}

void SubmitterAddressAttrs(TFragments& r, const TFormValues& values)
{
    AddressAttrs(r, values, u"OrgceObec", u"OrgceUlice", u"OrgceCisDomu", u"OrgcePSC");
}

// The record of one form data text appended to Out.
void AppendReldpRecord(QString& out, const QString& body);

// The submitter of a form: its identification and variable symbol.
QString Submitter(const QString& body)
{
    // The line feed keeps the two parts apart: "12" with "3" must not equal "1" with "23". A value
    // cannot contain one itself, since the text is split at line feeds.
    const TFormValues values(body);
    return values.Value(u"ICOrgce") + u'\n' + values.Value(u"OrgceVariabilniSymbol");
}

}  // namespace

const QStringList& EldpDefinitions()
{
    static const QStringList defs{u"no_03ELDP"_s, u"no_04ELDP"_s, u"no_05ELDP"_s, u"nc_06ELDP"_s, u"no_07ELDP"_s};
    return defs;
}

TRefusal ReadEldpForms(db::Database& shared, std::vector<TEldpForm>& forms)
{
    // Emptied before the right is checked, so a refusal leaves no forms from an earlier call.
    forms.clear();
    if (TRefusal refusal = ReadRightMissing())
        return refusal;
    SqlBuilder condition;
    // Joins one equality on DefID for each definition with "or", so a further definition needs
    // only its entry in EldpDefinitions.
    for (const QString& def : EldpDefinitions())
        condition = SqlBuilder::combine(condition, u"or"_s, SqlBuilder::equals({u"DefID"_s}, {def}));
    // The columns are read back below by position, 0 for Klic to 6 for Body; a change in this list
    // must be made there too.
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Klic"_s, u"DefID"_s, u"Period"_s, u"Caption"_s, u"Characteristics"_s, u"UsrPozn"_s, u"Body"_s})
        .raw(u" from "_s)
        .ident(shared.requireTable(u"Ktskp.DB"_s))
        .where(condition)
        .raw(u" order by "_s)
        .ident(u"Klic"_s);
    db::Statement st = shared.prepare(q);
    while (st.next()) {
        TEldpForm form;
        form.Klic = st.value(0).toInt();
        form.DefID = st.value(1).toString();
        form.Period = st.value(2).toString();
        form.Caption = st.value(3).toString();
        form.Characteristics = st.value(4).toString();
        form.UsrPozn = st.value(5).toString();
        form.Body = st.value(6).toString();
        forms.push_back(form);
    }
    return {};
}

// Reads the whole text anew on each call; for several values of one form, a single TFormValues
// saves the repeated passes.
QString EldpFormValue(const QString& body, const QString& name, bool ignoreCase)
{
    return TFormValues(body).Value(name, ignoreCase);
}

// Blank text, text that does not parse and a year of 0 or less give an empty string, which then
// drops the attribute. The 5th of March 2004 gives 2004-03-05.
QString ReldpDate(const QString& value)
{
    QDate date;
    if (value.trimmed().isEmpty() || !TryStrToDate(value, date) || !date.isValid() || date.year() <= 0)
        return {};
    return date.toString(u"yyyy-MM-dd"_s);
}

QString ReldpAttribute(const QString& name, const QString& value)
{
    if (value.isEmpty())
        return {};
    QString text;
    TFragments(text).Attr(name, value);
    return text;
}

// Leaves the RELDP element open: the records follow, and BuildReldpDocument closes it. The
// declaration names windows-1250, so the text must be written out through EncodeXmlWindows1250 for
// the bytes to agree with it.
QString BuildReldpHead(const QString& body)
{
    const TFormValues values(body);
    const auto v = [&values](const char16_t* key) { return values.Find(QStringView(key)); };
    QString text;
    TFragments head(text);
    head.Add(u"<?xml version=\"1.0\" encoding=\"WINDOWS-1250\"?>").Add(u"<RELDP ");
    head.Attr(u"id", v(u"ICOrgce")).Attr(u"vs", v(u"OrgceVariabilniSymbol")).Attr(u"nam", v(u"OrgceNazev"));
    SubmitterAddressAttrs(head, values);
    head.Add(u"> ");
    return text;
}

QString BuildReldpRecord(const QString& body)
{
    QString text;
    AppendReldpRecord(text, body);
    return text;
}

namespace {

// Parses the form once, finds which of its five rows have a kind, then writes the elements in a
// fixed order straight to the end of the text. Apart from the dates, the row numbers and the
// count, the values are views into Body, so Body must stay unchanged meanwhile.
void AppendReldpRecord(QString& out, const QString& body)
{
    const TFormValues values(body);
    const auto v = [&values](QStringView key) { return values.Find(key); };
    const auto d = [&values](QStringView key) {
        const QStringView value = values.Find(key);
        return value.isEmpty() ? QString() : ReldpDate(value.toString());
    };
    // The keys of a row: "Tr" and its number before the name's rest.
    char16_t key[16] = {u'T', u'r'};
    // Builds the key in one shared buffer: row 2 with "Od" gives "Tr2Od". The view holds only
    // until the next call, so use it at once and do not keep it. The row must be a single digit
    // and the rest at most 13 characters to fit the 16.
    const auto rowKey = [&key](int row, QStringView rest) {
        key[2] = char16_t(u'0' + row);
        qsizetype n = 3;
        for (const QChar c : rest)
            key[n++] = c.unicode();
        return QStringView(key, n);
    };
    // The kinds of the two rows of other periods are read whatever the case
    // of their keys; each row with a kind is written, and coun is the
    // number of rows written.
    QStringView kinds[5];
    int count = 0;
    // Rows 1 to 3 take their kind from keys such as "Tr1znak", rows 4 and 5 from "Tr4Druh" and
    // "Tr5Druh". The count is needed before the rows are written, because it stands in the element
    // that encloses them.
    for (int i = 0; i < 5; ++i) {
        kinds[i] = i < 3 ? values.Find(rowKey(i + 1, u"znak")) : values.Find(rowKey(i + 1, u"Druh"), true);
        if (!kinds[i].isEmpty())
            ++count;
    }
    static const QStringView months[] = {u"m1", u"m2", u"m3", u"m4",  u"m5",  u"m6",
                                         u"m7", u"m8", u"m9", u"m10", u"m11", u"m12"};

    TFragments r(out);
    r.Add(u"<reldp ").Attr(u"yer", v(u"ZaRok")).Attr(u"typ", v(u"Typ")).Attr(u"dre", d(u"OpravaZeDne"));
    r.Add(u"> ").Add(u"<client ").Attr(u"bno", v(u"RodneCislo")).Add(u"> ");
    r.Add(u"<name ").Attr(u"sur", v(u"PosledniPrijmeni")).Attr(u"fir", v(u"Jmeno")).Attr(u"tit", v(u"Titul"));
    r.Add(u"/> ");
    AddressAttrs(r.Add(u"<adr "), values, u"Obec", u"Ulice", u"CisloDomu", u"PSC");
    r.Add(u"/> ");
    r.Add(u"<birth ")
        .Attr(u"dat", d(u"DatumNarozeni"))
        .Attr(u"nam", v(u"RodnePrijmeni"))
        .Attr(u"cit", v(u"MistoNarozeni"))
        .Add(u"/> ");
    r.Add(u"</client> ");
    // The count is written even when it is 0; the totals are copied from the form and not computed
    // from the rows. Kinds in rows 1, 3 and 4 give a count of 3.
    r.Add(u"<items ")
        .Attr(u"coun", QString::number(count))
        .Attr(u"sdex", v(u"DobyCelkem"))
        .Attr(u"sinc", v(u"ZakladCelkem"))
        .Attr(u"sdar", v(u"VekuCelkem"))
        .Add(u"> ");
    // An empty row is skipped without renumbering the others: with rows 1 and 3 filled, the row
    // attributes are 1 and 3.
    for (int row = 1; row <= 3; ++row) {
        if (kinds[row - 1].isEmpty())
            continue;
        r.Add(u"<t1 ")
            .Attr(u"row", QString::number(row))
            .Attr(u"cod", kinds[row - 1])
            .Attr(u"fro", d(rowKey(row, u"Od")))
            .Attr(u"to", d(rowKey(row, u"Do")))
            .Attr(u"din", v(rowKey(row, u"dny")));
        for (const QStringView month : months)
            r.Attr(month, MonthFlag(values, rowKey(row, month)));
        // The key of this flag does not follow the month names: m13 is read from "Tr1m112" in row
        // 1.
        r.Attr(u"m13", MonthFlag(values, rowKey(row, u"m112")))
            .Attr(u"inc", v(rowKey(row, u"zaklad")))
            .Attr(u"dex", v(rowKey(row, u"doby")))
            .Attr(u"dar", v(rowKey(row, u"veku")))
            .Add(u"/> ");
    }
    // Here the numbering starts again: form rows 4 and 5 are written as 1 and 2. Row 1 therefore
    // reads its kind from kinds[3] and its dates from the "Tr4" keys.
    for (int row = 1; row <= 2; ++row) {
        if (kinds[row + 2].isEmpty())
            continue;
        r.Add(u"<t2 ")
            .Attr(u"row", QString::number(row))
            .Attr(u"cod", kinds[row + 2])
            .Attr(u"fro", d(rowKey(row + 3, u"Od")))
            .Attr(u"to", d(rowKey(row + 3, u"Do")))
            .Add(u"/> ");
    }
    r.Add(u"</items> ");
    r.Add(u"<comp ")
        .Attr(u"nam", v(u"OrgceNazev"))
        .Attr(u"id", v(u"ICOrgce"))
        .Attr(u"vs", v(u"OrgceVariabilniSymbol"))
        .Attr(u"cre", d(u"DatumVyhotoveni"))
        .Attr(u"fro", d(u"Od"))
        .Add(u"> ");
    SubmitterAddressAttrs(r.Add(u"<adr "), values);
    r.Add(u"/> ");
    r.Add(u"</comp> ").Add(u"</reldp> ");
}

}  // namespace

// Checks the right and the submitters before building anything, so a refusal leaves the document
// empty. On success it holds the head of the first form, one record for each form in the given
// order, and the closing text.
TRefusal BuildReldpDocument(const QStringList& bodies, const QStringList& captions, QString& document)
{
    document.clear();
    if (TRefusal refusal = ReadRightMissing())
        return refusal;
    const QString first = bodies.isEmpty() ? QString() : bodies.first();
    const QString submitter = Submitter(first);
    QStringList others;
    // Compares with the first form only, which is enough for all to agree. A form without a
    // caption is named by its position counted from 1, so index 2 is listed as "3".
    for (qsizetype i = 1; i < bodies.size(); ++i)
        if (Submitter(bodies[i]) != submitter)
            others << (i < captions.size() ? captions[i] : QString::number(i + 1));
    if (!others.isEmpty())
        return {kRefusalEldpSubmitters,
                u"Vybrané evidenční listy nemají stejného odesílatele (IČO nebo variabilní symbol organizace) jako "
                u"první list %1.\nJedno podání může obsahovat jen listy jedné organizace. Listy s jiným "
                u"odesílatelem:\n%2"_s.arg(captions.isEmpty() ? QString() : captions.first(), others.join(u'\n'))};
    qsizetype size = 0;
    for (const QString& body : bodies)
        size += body.size();
    document = BuildReldpHead(first);
    // Room for one and a half times the form texts, to spare repeated growth while appending; it
    // is an estimate, and a longer document still grows.
    document.reserve(document.size() + size + size / 2);
    // With no forms the document still gets one record, without values and with a count of 0.
    if (bodies.isEmpty())
        AppendReldpRecord(document, QString());
    for (const QString& body : bodies)
        AppendReldpRecord(document, body);
    document += kReldpClose;
    return {};
}

// Expects finished XML: markup characters pass through unescaped, as AppendAttributeValue has
// already treated the values. Only characters the code page lacks become references, written in
// hexadecimal.
QByteArray EncodeXmlWindows1250(const QString& text)
{
    // The code page's upper half by character of the basic plane, read once
    // from its decoding (a character two bytes stand for takes the first);
    // 0 where the code page lacks the character.
    static const std::vector<char> upper = [] {
        std::vector<char> table(0x10000, 0);
        QByteArray bytes;
        for (int b = 0x80; b <= 0xFF; ++b)
            bytes += char(b);
        const QString decoded = DecodeWindows1250(bytes);
        // The position in the decoded text stands for the byte, so the decoding must give one
        // character for each byte. The letter Š, U+0160, is at position 10 and gets byte 0x8A.
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            const char16_t c = decoded.at(i).unicode();
            if (c >= 0x80 && table[c] == 0)
                table[c] = char(0x80 + i);
        }
        return table;
    }();
    // Written through a pointer into room for one byte a character; a
    // character reference makes more room.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* at = out.data();
    // Call before each write. Growing can move the buffer, so the write pointer is set again from
    // the count of bytes used. With 9 of 10 bytes used and 7 more wanted, the size becomes the
    // larger of 20 and 16.
    const auto room = [&out, &at](qsizetype more) {
        const qsizetype used = at - out.constData();
        if (used + more > out.size()) {
            out.resize(std::max(out.size() * 2, used + more));
            at = out.data() + used;
        }
    };
    const auto encode = [&](char32_t code) {
        // The range test must come first, as the table ends with the basic plane. The Greek Ω,
        // U+03A9, has no byte and becomes a reference with the digits 3A9.
        if (code < 0x10000 && upper[code] != 0) {
            room(1);
            *at++ = upper[code];
            return;
        }
        const QByteArray reference = "&#x" + QByteArray::number(quint32(code), 16).toUpper() + ';';
        room(reference.size());
        at = std::copy(reference.cbegin(), reference.cend(), at);
    };
    const qsizetype n = text.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            room(1);
            *at++ = char(c);
            continue;
        }
        // A character beyond the basic plane is a character reference too;
        // a broken surrogate pair counts as the replacement character.
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                encode(QChar::surrogateToUcs4(c, s[i + 1]));
                // Steps over the second half of the pair, which would otherwise be taken for a
                // broken one and add a replacement character.
                ++i;
            } else {
                encode(QChar::ReplacementCharacter);
            }
            continue;
        }
        encode(c);
    }
    // Cuts off the room not written to, whose bytes are uninitialized.
    out.truncate(at - out.constData());
    return out;
}

// QSaveFile writes to a temporary file and puts it in place of the target at commit, so a failure
// on the way leaves an existing file as it was. A short write counts as failure, and so does a
// failed commit.
bool SaveBytesToFile(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Only proposes a path in the user's documents folder and creates nothing. The number 12345678 and
// the year 2004 give RELDP_12345678_2004.xml.
QString DefaultReldpFileName(const QString& ico, int year)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(u"RELDP_%1_%2.xml"_s.arg(ico.trimmed()).arg(year));
}

TRefusal SaveReldpFile(const QString& document, const QString& fileName)
{
    if (TRefusal refusal = ReadRightMissing())
        return refusal;
    // A blank name is refused before anything is encoded or opened. Any failure in saving gives
    // the same refusal, with the path in the platform's own notation.
    if (fileName.trimmed().isEmpty() || !SaveBytesToFile(fileName, EncodeXmlWindows1250(document)))
        return {kRefusalEldpFile, u"Chyba při zápisu do souboru %1"_s.arg(QDir::toNativeSeparators(fileName))};
    return {};
}

}  // namespace pelorn::payroll
