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

#include <utility>
#include <vector>

namespace pelorn::payroll {

using dataset::TRefusal;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

const QString kRefusalEldpSubmitters = u"EldpSubmitters"_s;
const QString kRefusalEldpFile = u"EldpFile"_s;

namespace {

const QString kCrLf = u"\r\n"_s;

TRefusal ReadRightMissing()
{
    if (data::CurrentUser && data::CurrentUser->HasRight(data::EntityMesicniMzdy, data::RightRead))
        return {};
    return data::TBoUser::RightRefusal(data::RightRead, data::EntityMesicniMzdy);
}

// The fragments of one piece of the document, joined by CR LF.
class TFragments {
public:
    TFragments& Add(const QString& fragment)
    {
        if (!fragment.isEmpty())
            m_lines << fragment;
        return *this;
    }
    TFragments& Attr(const QString& name, const QString& value) { return Add(ReldpAttribute(name, value)); }
    QString Text() const { return m_lines.join(kCrLf); }

private:
    QStringList m_lines;
};

bool IsSectionLine(QStringView line) { return line.startsWith(u'[') && line.trimmed().endsWith(u']'); }

// The "name=value" lines of a form data text after "[Values]", up to the
// next section line, read once (views into the text, which must outlive
// them); a name gives the value of its first line.
class TFormValues {
public:
    explicit TFormValues(const QString& body)
    {
        bool inValues = false;
        for (QStringView line : QStringView(body).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (!inValues) {
                inValues = line == u"[Values]";
                continue;
            }
            if (IsSectionLine(line))
                break;
            const qsizetype eq = line.indexOf(u'=');
            if (eq >= 0)
                m_lines.emplace_back(line.left(eq), line.mid(eq + 1));
        }
    }
    QString Value(QStringView name, bool ignoreCase = false) const
    {
        const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (const auto& [key, value] : m_lines)
            if (key.compare(name, cs) == 0)
                return value.toString();
        return {};
    }

private:
    std::vector<std::pair<QStringView, QStringView>> m_lines;
};

QString MonthFlag(const TFormValues& values, const QString& key)
{
    return values.Value(key).toUpper() == u"TRUE"_s ? u"x"_s : QString();
}

// The submitter of a form: its identification and variable symbol.
QString Submitter(const QString& body)
{
    return EldpFormValue(body, u"ICOrgce"_s) + u'\n' + EldpFormValue(body, u"OrgceVariabilniSymbol"_s);
}

}  // namespace

const QStringList& EldpDefinitions()
{
    static const QStringList defs{u"no_03ELDP"_s, u"no_04ELDP"_s, u"no_05ELDP"_s, u"nc_06ELDP"_s, u"no_07ELDP"_s};
    return defs;
}

TRefusal ReadEldpForms(db::Database& shared, std::vector<TEldpForm>& forms)
{
    forms.clear();
    if (TRefusal refusal = ReadRightMissing())
        return refusal;
    SqlBuilder condition;
    for (const QString& def : EldpDefinitions())
        condition = SqlBuilder::combine(condition, u"or"_s, SqlBuilder::equals({u"DefID"_s}, {def}));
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

QString EldpFormValue(const QString& body, const QString& name, bool ignoreCase)
{
    return TFormValues(body).Value(name, ignoreCase);
}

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
    QString text = value;
    text.replace(u'&', u"&amp;"_s)
        .replace(u'<', u"&lt;"_s)
        .replace(u'>', u"&gt;"_s)
        .replace(u'\'', u"&apos;"_s)
        .replace(u'"', u"&quot;"_s);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    text.truncate(end);
    return name + u"=\""_s + text + u'"';
}

QString BuildReldpHead(const QString& body)
{
    const TFormValues values(body);
    const auto v = [&values](const char16_t* key) { return values.Value(QStringView(key)); };
    TFragments head;
    head.Add(u"<?xml version=\"1.0\" encoding=\"WINDOWS-1250\"?>"_s).Add(u"<RELDP "_s);
    head.Attr(u"id"_s, v(u"ICOrgce"))
        .Attr(u"vs"_s, v(u"OrgceVariabilniSymbol"))
        .Attr(u"nam"_s, v(u"OrgceNazev"))
        .Attr(u"cit"_s, v(u"OrgceObec"))
        .Attr(u"str"_s, v(u"OrgceUlice"))
        .Attr(u"num"_s, v(u"OrgceCisDomu"))
        .Attr(u"pnu"_s, v(u"OrgcePSC"));
    head.Add(u"> "_s);
    return head.Text();
}

QString BuildReldpRecord(const QString& body)
{
    const TFormValues values(body);
    const auto v = [&values](const QString& key) { return values.Value(key); };
    const auto d = [&values](const QString& key) { return ReldpDate(values.Value(key)); };
    // The kinds of the two rows of other periods are read whatever the case
    // of their keys; each row with a kind is written, and coun is the
    // number of rows written.
    QString kinds[5];
    int count = 0;
    for (int i = 0; i < 5; ++i) {
        const QString key = i < 3 ? u"Tr%1znak"_s.arg(i + 1) : u"Tr%1Druh"_s.arg(i + 1);
        kinds[i] = values.Value(key, i >= 3);
        if (!kinds[i].isEmpty())
            ++count;
    }

    TFragments r;
    r.Add(u"<reldp "_s).Attr(u"yer"_s, v(u"ZaRok"_s)).Attr(u"typ"_s, v(u"Typ"_s)).Attr(u"dre"_s, d(u"OpravaZeDne"_s));
    r.Add(u"> "_s).Add(u"<client "_s).Attr(u"bno"_s, v(u"RodneCislo"_s)).Add(u"> "_s);
    r.Add(u"<name "_s)
        .Attr(u"sur"_s, v(u"PosledniPrijmeni"_s))
        .Attr(u"fir"_s, v(u"Jmeno"_s))
        .Attr(u"tit"_s, v(u"Titul"_s))
        .Add(u"/> "_s);
    r.Add(u"<adr "_s)
        .Attr(u"cit"_s, v(u"Obec"_s))
        .Attr(u"str"_s, v(u"Ulice"_s))
        .Attr(u"num"_s, v(u"CisloDomu"_s))
        .Attr(u"pnu"_s, v(u"PSC"_s))
        .Add(u"/> "_s);
    r.Add(u"<birth "_s)
        .Attr(u"dat"_s, d(u"DatumNarozeni"_s))
        .Attr(u"nam"_s, v(u"RodnePrijmeni"_s))
        .Attr(u"cit"_s, v(u"MistoNarozeni"_s))
        .Add(u"/> "_s);
    r.Add(u"</client> "_s);
    r.Add(u"<items "_s)
        .Attr(u"coun"_s, QString::number(count))
        .Attr(u"sdex"_s, v(u"DobyCelkem"_s))
        .Attr(u"sinc"_s, v(u"ZakladCelkem"_s))
        .Attr(u"sdar"_s, v(u"VekuCelkem"_s))
        .Add(u"> "_s);
    for (int row = 1; row <= 3; ++row) {
        if (kinds[row - 1].isEmpty())
            continue;
        const QString tr = u"Tr%1"_s.arg(row);
        r.Add(u"<t1 "_s)
            .Attr(u"row"_s, QString::number(row))
            .Attr(u"cod"_s, kinds[row - 1])
            .Attr(u"fro"_s, d(tr + u"Od"_s))
            .Attr(u"to"_s, d(tr + u"Do"_s))
            .Attr(u"din"_s, v(tr + u"dny"_s));
        for (int m = 1; m <= 12; ++m)
            r.Attr(u"m%1"_s.arg(m), MonthFlag(values, tr + u"m%1"_s.arg(m)));
        r.Attr(u"m13"_s, MonthFlag(values, tr + u"m112"_s))
            .Attr(u"inc"_s, v(tr + u"zaklad"_s))
            .Attr(u"dex"_s, v(tr + u"doby"_s))
            .Attr(u"dar"_s, v(tr + u"veku"_s))
            .Add(u"/> "_s);
    }
    for (int row = 1; row <= 2; ++row) {
        if (kinds[row + 2].isEmpty())
            continue;
        const QString tr = u"Tr%1"_s.arg(row + 3);
        r.Add(u"<t2 "_s)
            .Attr(u"row"_s, QString::number(row))
            .Attr(u"cod"_s, kinds[row + 2])
            .Attr(u"fro"_s, d(tr + u"Od"_s))
            .Attr(u"to"_s, d(tr + u"Do"_s))
            .Add(u"/> "_s);
    }
    r.Add(u"</items> "_s);
    r.Add(u"<comp "_s)
        .Attr(u"nam"_s, v(u"OrgceNazev"_s))
        .Attr(u"id"_s, v(u"ICOrgce"_s))
        .Attr(u"vs"_s, v(u"OrgceVariabilniSymbol"_s))
        .Attr(u"cre"_s, d(u"DatumVyhotoveni"_s))
        .Attr(u"fro"_s, d(u"Od"_s))
        .Add(u"> "_s);
    r.Add(u"<adr "_s)
        .Attr(u"cit"_s, v(u"OrgceObec"_s))
        .Attr(u"str"_s, v(u"OrgceUlice"_s))
        .Attr(u"num"_s, v(u"OrgceCisDomu"_s))
        .Attr(u"pnu"_s, v(u"OrgcePSC"_s))
        .Add(u"/> "_s);
    r.Add(u"</comp> "_s).Add(u"</reldp> "_s);
    return r.Text();
}

TRefusal BuildReldpDocument(const QStringList& bodies, const QStringList& captions, QString& document)
{
    document.clear();
    if (TRefusal refusal = ReadRightMissing())
        return refusal;
    const QString first = bodies.isEmpty() ? QString() : bodies.first();
    const QString submitter = Submitter(first);
    QStringList others;
    for (qsizetype i = 1; i < bodies.size(); ++i)
        if (Submitter(bodies[i]) != submitter)
            others << (i < captions.size() ? captions[i] : QString::number(i + 1));
    if (!others.isEmpty())
        return {kRefusalEldpSubmitters,
                u"Vybrané evidenční listy nemají stejného odesílatele (IČO nebo variabilní symbol organizace) jako "
                u"první list %1.\nJedno podání může obsahovat jen listy jedné organizace. Listy s jiným "
                u"odesílatelem:\n%2"_s.arg(captions.isEmpty() ? QString() : captions.first(), others.join(u'\n'))};
    document = BuildReldpHead(first);
    if (bodies.isEmpty())
        document += BuildReldpRecord(QString());
    for (const QString& body : bodies)
        document += BuildReldpRecord(body);
    document += kReldpClose;
    return {};
}

QByteArray EncodeXmlWindows1250(const QString& text)
{
    // The code page's upper half by character, read once from its decoding
    // (a character two bytes stand for takes the first).
    static const QHash<char32_t, char> upper = [] {
        QHash<char32_t, char> table;
        QByteArray bytes;
        for (int b = 0x80; b <= 0xFF; ++b)
            bytes += char(b);
        const QString decoded = DecodeWindows1250(bytes);
        for (qsizetype i = 0; i < decoded.size(); ++i)
            if (!table.contains(decoded.at(i).unicode()))
                table.insert(decoded.at(i).unicode(), char(0x80 + i));
        return table;
    }();
    QByteArray out;
    out.reserve(text.size());
    // A broken surrogate pair counts as the replacement character; a
    // character beyond the basic plane is a character reference too.
    for (const char32_t code : text.toUcs4()) {
        if (code < 0x80) {
            out += char(code);
            continue;
        }
        const auto byte = upper.constFind(code);
        if (byte != upper.constEnd())
            out += byte.value();
        else
            out += "&#x" + QByteArray::number(quint32(code), 16).toUpper() + ';';
    }
    return out;
}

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

QString DefaultReldpFileName(const QString& ico, int year)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(u"RELDP_%1_%2.xml"_s.arg(ico.trimmed()).arg(year));
}

TRefusal SaveReldpFile(const QString& document, const QString& fileName)
{
    if (TRefusal refusal = ReadRightMissing())
        return refusal;
    if (fileName.trimmed().isEmpty() || !SaveBytesToFile(fileName, EncodeXmlWindows1250(document)))
        return {kRefusalEldpFile, u"Chyba při zápisu do souboru %1"_s.arg(QDir::toNativeSeparators(fileName))};
    return {};
}

}  // namespace pelorn::payroll
