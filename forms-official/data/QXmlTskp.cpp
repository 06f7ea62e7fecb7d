/*
 * Writes forms with a message header to windows-1250 XML and reads them back, in memory or from a
 * file. Writing builds the whole text first and checks each variable text against the code page,
 * so a failure yields a message and no bytes. Reading decodes the bytes, then walks header and
 * forms by element name, passing over names it does not know. Inside, both directions report
 * failure by a private exception, which the public write and read functions turn into False and a
 * Czech error text.
 */
#include "forms-official/data/QXmlTskp.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "forms-official/data/QTskpXmlStream.h"
#include "foundation/FDateUtils.h"
#include "foundation/FStrUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;

QString Indent(int level) { return QString(level, u' '); }

// A text the file is to hold: refused when windows-1250 lacks a character.
struct EUnwritable {
    QString Form;
    QString Field;
    QString Text;
};

// Builds elements as text and remembers the form being written, so that an error can name it. Each
// element begins with its own line end and indent, which lets the pieces be joined without
// separators.
class TWriter {
public:
    explicit TWriter(QString form) : m_form(std::move(form)) {}
    void SetForm(const QString& form) { m_form = form; }
    QString Checked(const QString& field, const QString& text) const
    {
        // Encoding and decoding again must give the same text. A character the code page lacks
        // comes back changed and is refused here rather than being altered in the file.
        if (DecodeWindows1250(EncodeWindows1250(text)) != text)
            throw EUnwritable{m_form, field, text};
        return text;
    }
    QString Text(int level, const QString& name, const QString& text) const
    {
        return kCrLf + Indent(level) + u'<' + name + u'>' + XmlEscapeText(Checked(name, text)) + u"</"_s + name + u'>';
    }
    // Content goes in as it stands, so it must be finished markup already; plain text has to pass
    // through Text to be escaped.
    static QString Container(int level, const QString& name, const QString& content)
    {
        return kCrLf + Indent(level) + u'<' + name + u'>' + content + kCrLf + Indent(level) + u"</"_s + name + u'>';
    }

private:
    QString m_form;
};

// An invalid time becomes an empty element, which the reader's Time turns back into an invalid
// time.
QString XmlTime(const QDateTime& t) { return t.isValid() ? DateTimeToXmlText(t) : QString(); }

// Unlike the writer's other pieces, a field starts with its indent and ends with a line end, so
// the caller puts a line end before the first one.
QString FieldsOf(const TTskpBody& body, const TWriter& w)
{
    QString out;
    for (int i = 0; i < body.Count(); ++i) {
        const TTskpLine line = body.Line(i);
        // A line of type 0 is a check mark: its value comes from Flag as "1" or "0" and its Value
        // is not written. Lines of other types carry no type in the file.
        const bool check = line.Type == 0;
        const QString value = check ? (line.Flag ? u"1"_s : u"0"_s) : line.Value;
        const QString field = line.Name;
        out += Indent(2) + (check ? u"<Field Bool=\"1\">"_s : u"<Field>"_s);
        out += kCrLf + Indent(3) + u"<Id>"_s + XmlEscapeText(w.Checked(field, line.Name)) + u"</Id>"_s;
        out += kCrLf + Indent(3) + u"<Value>"_s + XmlEscapeText(w.Checked(field, value)) + u"</Value>"_s;
        out += kCrLf + Indent(3) + u"<Display>"_s + XmlEscapeText(w.Checked(field, line.Display)) + u"</Display>"_s;
        out += kCrLf + Indent(2) + u"</Field>"_s + kCrLf;
    }
    return out;
}

// ---- Reading -----------------------------------------------------------------

struct EXmlRead {
    QString Message;
};

// Fills the header and the forms from the lenient walk. Every branch below either reads its
// element to the end or skips it, which keeps the nested NextChild loops on their own level.
class TReader : public TTskpXmlStream {
public:
    explicit TReader(const QString& text) : TTskpXmlStream(text) {}

    void Read(TXmlTskpHeader& header, std::vector<TTskpBody>& bodies)
    {
        // The root element may have any name. Its children can come in any order, and each form
        // element adds one body.
        if (!NextElement())
            Fail(u"soubor neobsahuje žádný prvek"_s);
        while (NextChild()) {
            if (m_xml.name() == u"Header"_s)
                ReadHeader(header);
            else if (m_xml.name() == u"Tskp"_s)
                ReadTskp(bodies);
            else
                Skip();
        }
        // Reads what follows the root as well, so that malformed XML there still fails the read.
        ReadToEnd(false);
    }

private:
    // Ends the read from any depth by an exception that ReadTskpXml catches.
    [[noreturn]] void Fail(const QString& message) const override
    {
        throw EXmlRead{u"Chyba v souboru tiskopisů, řádek %1: %2"_s.arg(m_xml.lineNumber()).arg(message)};
    }
    bool NextChild() { return TTskpXmlStream::NextChild(false); }
    QString Text() { return TTskpXmlStream::Text(false); }
    // Blanks around the number are allowed; an empty text is an error and not 0.
    int Integer(const QString& text)
    {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok)
            Fail(u"„%1“ není celé číslo"_s.arg(text));
        return v;
    }
    QDateTime Time(const QString& text)
    {
        if (text.trimmed().isEmpty())
            return {};
        QDateTime time;
        // A conversion error is turned into the reader's own, which adds the line number.
        try {
            time = XmlTextToDateTime(text.trimmed());
        } catch (const std::exception&) {
            Fail(u"„%1“ není platné datum a čas"_s.arg(text));
        }
        return time;
    }
    // Only the first character counts, and an empty element keeps the separator the header already
    // has.
    static QChar Separator(const QString& text, QChar current) { return text.isEmpty() ? current : text[0]; }
    void ReadHeader(TXmlTskpHeader& h)
    {
        while (NextChild()) {
            const QString name = m_xml.name().toString();
            if (name == u"Message"_s) {
                while (NextChild()) {
                    const QString child = m_xml.name().toString();
                    if (child == u"MessageID"_s)
                        h.MessageId = Text();
                    else if (child == u"Sent"_s)
                        h.Sent = Time(Text());
                    else if (child == u"Subject"_s)
                        h.Subject = Text();
                    else if (child == u"To"_s || child == u"From"_s) {
                        // Starts empty for each party, so one without an address clears the
                        // header's; of several addresses the last one stays.
                        QString email;
                        while (NextChild())
                            if (m_xml.name() == u"Email"_s)
                                email = Text();
                            else
                                Skip();
                        (child == u"To"_s ? h.ToEmail : h.FromEmail) = email;
                    } else
                        Skip();
                }
            } else if (name == u"Parameters"_s) {
                while (NextChild()) {
                    const QString child = m_xml.name().toString();
                    if (child == u"DecimalSeparator"_s)
                        h.DecimalSeparator = Separator(Text(), h.DecimalSeparator);
                    else if (child == u"DateSeparator"_s)
                        h.DateSeparator = Separator(Text(), h.DateSeparator);
                    else if (child == u"TimeSeparator"_s)
                        h.TimeSeparator = Separator(Text(), h.TimeSeparator);
                    else
                        Skip();
                }
            } else if (name == u"OriginatingSoftware"_s) {
                while (NextChild()) {
                    const QString child = m_xml.name().toString();
                    if (child == u"SoftwareManufacturer"_s)
                        h.SoftwareManufacturer = Text();
                    else if (child == u"SoftwareProduct"_s)
                        h.SoftwareProduct = Text();
                    else if (child == u"SoftwareVersion"_s)
                        h.SoftwareVersion = Text();
                    else
                        Skip();
                }
            } else
                Skip();
        }
    }
    void ReadTskp(std::vector<TTskpBody>& bodies)
    {
        bodies.emplace_back();
        // The reference stays valid because nothing is added to the vector until this form has
        // been read.
        TTskpBody& body = bodies.back();
        const auto attrs = m_xml.attributes();
        // A missing Id gives -1 and an unreadable one 0, so "12" gives 12 and "abc" gives 0;
        // neither case fails the read.
        if (!attrs.hasAttribute(u"Id"_s))
            body.Klic = -1;
        else {
            bool ok = false;
            const int id = attrs.value(u"Id"_s).trimmed().toInt(&ok);
            body.Klic = ok ? id : 0;
        }
        QSet<QString> seen;
        while (NextChild()) {
            const QString name = m_xml.name().toString();
            seen.insert(name);
            if (name == u"Typ"_s)
                body.Tskp = Integer(Text());
            else if (name == u"Nazev"_s)
                body.Nazev = Text();
            else if (name == u"UsrLock"_s)
                body.UsrLock = Text().trimmed() != u"0"_s;
            else if (name == u"RokZdanovaciObdobi"_s)
                body.RokZdanovaciObdobi = Integer(Text());
            else if (name == u"RokPodani"_s)
                body.RokPodani = Integer(Text());
            else if (name == u"AuxOrder"_s)
                body.AuxOrder = Integer(Text());
            else if (name == u"AuxSubTskp"_s)
                body.AuxSubTskp = Integer(Text());
            else if (name == u"SysPozn"_s)
                body.SysPozn = Text();
            else if (name == u"UsrPozn"_s)
                body.UsrPozn = Text();
            else if (name == u"Porizeno"_s)
                body.Porizeno = Time(Text());
            else if (name == u"Zmeneno"_s)
                body.Zmeneno = Time(Text());
            else if (name == u"Priloha"_s) {
                QStringList paragraphs;
                while (NextChild())
                    if (m_xml.name() == u"P"_s)
                        paragraphs << Text();
                    else
                        Skip();
                // The paragraphs are joined by CR LF whatever line ends the attachment had when it
                // was written.
                body.Priloha = paragraphs.join(kCrLf);
            } else if (name == u"Field"_s)
                ReadField(body);
            else
                Skip();
        }
        // Checked only after the whole form has been read, since its elements may come in any
        // order. Presence is what counts here; an empty number has already failed in Integer.
        for (const QString& required :
             {u"Typ"_s, u"RokZdanovaciObdobi"_s, u"RokPodani"_s, u"AuxOrder"_s, u"AuxSubTskp"_s})
            if (!seen.contains(required))
                Fail(u"tiskopisu chybí údaj %1"_s.arg(required));
    }
    void ReadField(TTskpBody& body)
    {
        // Only the exact attribute value "1" makes a check mark; without the attribute the field
        // is a text.
        const bool check = m_xml.attributes().value(u"Bool"_s) == u"1"_s;
        QString id, value, display;
        while (NextChild()) {
            if (m_xml.name() == u"Id"_s)
                id = Text();
            else if (m_xml.name() == u"Value"_s)
                value = Text();
            else if (m_xml.name() == u"Display"_s)
                display = Text();
            else
                Skip();
        }
        // A check mark is ticked unless its value is exactly "0", so a missing value ticks it too.
        // Any other field becomes type 1, whatever type it was written from.
        if (check)
            body.SetValue({id, 0, value != u"0"_s, {}, display});
        else
            body.SetValue({id, 1, false, value, display});
    }
};

// The text of the file's bytes: windows-1250 as its declaration says, any
// other encoding left to the reader.
QString DecodedText(const QByteArray& bytes, bool& decoded)
{
    static const QRegularExpression declared(uR"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"_s);
    // The first 200 bytes are read as Latin-1, one character per byte. Positions found here
    // therefore also hold in the text decoded from windows-1250, another single-byte page, and can
    // be used for the replacement below.
    const auto m = declared.match(QString::fromLatin1(bytes.left(200)));
    const QString encoding = m.hasMatch() ? m.captured(1).toLower() : QString();
    decoded = encoding == u"windows-1250"_s || encoding == u"cp1250"_s;
    if (decoded) {
        // The declaration no longer applies to the decoded text.
        QString text = DecodeWindows1250(bytes);
        text.replace(m.capturedStart(1), m.capturedLength(1), u"UTF-16"_s);
        return text;
    }
    return {};
}

}  // namespace

QString TskpBodyXmlFields(const TTskpBody& body) { return FieldsOf(body, TWriter({})); }

bool WriteTskpXml(const TXmlTskpHeader& header, const std::vector<const TTskpBody*>& bodies, QByteArray& bytes,
                  QString& errorText)
{
    bytes.clear();
    errorText.clear();
    QString text = u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>"_s + kCrLf + u"<TskpPack>"_s;
    // The writer has no form name yet, so an error in the header texts gives the message without a
    // form.
    TWriter w({});
    try {
        const QString message = w.Text(3, u"MessageID"_s, header.MessageId) +
                                w.Text(3, u"Sent"_s, XmlTime(header.Sent)) + w.Text(3, u"Subject"_s, header.Subject) +
                                TWriter::Container(3, u"To"_s, w.Text(4, u"Email"_s, header.ToEmail)) +
                                TWriter::Container(3, u"From"_s, w.Text(4, u"Email"_s, header.FromEmail));
        const QString parameters = w.Text(3, u"DecimalSeparator"_s, QString(header.DecimalSeparator)) +
                                   w.Text(3, u"DateSeparator"_s, QString(header.DateSeparator)) +
                                   w.Text(3, u"TimeSeparator"_s, QString(header.TimeSeparator));
        const QString software = w.Text(3, u"SoftwareManufacturer"_s, header.SoftwareManufacturer) +
                                 w.Text(3, u"SoftwareProduct"_s, header.SoftwareProduct) +
                                 w.Text(3, u"SoftwareVersion"_s, header.SoftwareVersion);
        text += TWriter::Container(1, u"Header"_s,
                                   TWriter::Container(2, u"Message"_s, message) +
                                       TWriter::Container(2, u"Parameters"_s, parameters) +
                                       TWriter::Container(2, u"OriginatingSoftware"_s, software));
        for (const TTskpBody* body : bodies) {
            // A form without a name is identified in error messages by its key.
            w.SetForm(body->Nazev.isEmpty() ? QString::number(body->Klic) : body->Nazev);
            text += kCrLf + Indent(1) + u"<Tskp Id=\"%1\">"_s.arg(body->Klic);
            text += w.Text(2, u"Typ"_s, QString::number(body->Tskp));
            text += w.Text(2, u"Nazev"_s, body->Nazev);
            text += w.Text(2, u"RokZdanovaciObdobi"_s, QString::number(body->RokZdanovaciObdobi));
            text += w.Text(2, u"RokPodani"_s, QString::number(body->RokPodani));
            text += w.Text(2, u"AuxOrder"_s, QString::number(body->AuxOrder));
            text += w.Text(2, u"AuxSubTskp"_s, QString::number(body->AuxSubTskp));
            text += w.Text(2, u"UsrLock"_s, body->UsrLock ? u"1"_s : u"0"_s);
            text += w.Text(2, u"SysPozn"_s, body->SysPozn);
            text += w.Text(2, u"UsrPozn"_s, body->UsrPozn);
            text += w.Text(2, u"Porizeno"_s, XmlTime(body->Porizeno));
            text += w.Text(2, u"Zmeneno"_s, XmlTime(body->Zmeneno));
            QString paragraphs;
            // Splitting an empty text would give one empty part and thus an empty paragraph, so an
            // empty attachment is written without any. The pattern tries CR LF first, which keeps
            // the pair as one line end; a blank line inside the text becomes an empty paragraph.
            if (!body->Priloha.isEmpty())
                for (const QString& p : body->Priloha.split(QRegularExpression(u"\r\n|\r|\n"_s)))
                    paragraphs += w.Text(3, u"P"_s, p);
            text += kCrLf + Indent(2) + u"<Priloha>"_s + paragraphs + kCrLf + Indent(2) + u"</Priloha>"_s;
            text += kCrLf + FieldsOf(*body, w) + Indent(1) + u"</Tskp>"_s;
        }
    } catch (const EUnwritable& e) {
        errorText = e.Form.isEmpty()
                        ? u"Text „%1“ údaje %2 nelze zapsat v kódové stránce windows-1250."_s.arg(e.Text, e.Field)
                        : u"Text „%1“ údaje %2 tiskopisu %3 nelze zapsat v kódové stránce windows-1250."_s.arg(
                              e.Text, e.Field, e.Form);
        return false;
    }
    text += kCrLf + u"</TskpPack>"_s;
    // Nothing is lost in encoding, because the variable texts were checked above and the rest is
    // plain ASCII.
    bytes = EncodeWindows1250(text);
    return true;
}

// Header and Bodies are filled while reading, and forms are appended to what Bodies already holds.
// A False return can therefore leave both partly filled.
bool ReadTskpXml(const QByteArray& bytes, TXmlTskpHeader& header, std::vector<TTskpBody>& bodies, QString& errorText)
{
    errorText.clear();
    bool decoded = false;
    const QString text = DecodedText(bytes, decoded);
    try {
        if (decoded) {
            TReader reader(text);
            reader.Read(header, bodies);
        } else {
            // Bytes that do not declare windows-1250, or declare nothing, are taken as UTF-8.
            TReader reader(QString::fromUtf8(bytes));
            reader.Read(header, bodies);
        }
    } catch (const EXmlRead& e) {
        errorText = e.Message;
        return false;
    }
    return true;
}

// Fills the header with a new message id, the current time and the program's names, then writes
// the file. The subject and both addresses stay as a new header has them.
bool ExportTskpBodiesToXml(const QString& fileName, const std::vector<const TTskpBody*>& bodies, QString& errorText)
{
    TXmlTskpHeader header;
    header.MessageId = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    header.Sent = QDateTime::currentDateTime();
    header.SoftwareManufacturer = data::TBoPrgParam::VendorName();
    header.SoftwareProduct = data::TBoPrgParam::ProductTitle();
    // Without the program's parameters the version is written empty.
    if (data::PrgParam)
        header.SoftwareVersion = data::PrgParam->VersionText4();
    QByteArray bytes;
    // The bytes are complete before the disk is touched, so an unwritable text creates neither
    // folder nor file.
    if (!WriteTskpXml(header, bodies, bytes, errorText))
        return false;
    // The result is not tested here; a folder that could not be made shows up as the failure to
    // open the file.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        errorText = u"Soubor %1 nelze zapsat: %2"_s.arg(fileName, file.errorString());
        return false;
    }
    return true;
}

// Only the forms reach the caller; the header is read, and can fail the import, but is then
// dropped.
bool ImportTskpBodiesFromXml(const QString& fileName, std::vector<TTskpBody>& bodies, QString& errorText)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = u"Soubor %1 nelze přečíst: %2"_s.arg(fileName, file.errorString());
        return false;
    }
    TXmlTskpHeader header;
    return ReadTskpXml(file.readAll(), header, bodies, errorText);
}

}  // namespace pelorn::forms_official
