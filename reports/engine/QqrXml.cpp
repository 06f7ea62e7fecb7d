/*
 * Turns a report template into the program's XML and back, with both directions driven by the same
 * tables. Each Property joins an attribute's name to a writer and a checking reader, and each kind
 * of element has one table, built on first use. Reading walks the stream with a depth counter,
 * lets ReadProperties fill the object of the current element and stops at the first refusal, which
 * Refuse throws as one Exception with file and line. Loading and saving files wrap these two
 * conversions. The column count is handled by hand outside the tables.
 */
#include "reports/engine/QqrXml.h"

#include "foundation/FErrors.h"
#include "reports/engine/QqrExpr.h"

#include <QFile>
#include <QLocale>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>
#include <vector>

namespace pelorn::reports::qr {

namespace {

// Where a read stopped and why; turned into the one message at the end.
struct ReadError {
    // Where the stream reader stood when the failure was noted, which for a long element can be
    // past the attribute at fault.
    qint64 Line;
    QString Reason;
};

QString NumberText(double v)
{
    // The shortest text that reads back as the same number: generated
    // templates keep their measured sizes exactly.
    if (v == 0)
        return QStringLiteral("0");
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// One property of an element: its attribute name, how it is written and
// how a text is read back into it (a reason when the text is refused).
template <typename T>
struct Property {
    // Kept as a bare pointer and also captured by readers for their messages, so it must be a
    // string literal or live as long as the tables.
    const char* Name;
    std::function<QString(const T&)> Write;
    // An empty result means the value was stored. A reader that refuses must give a non-empty
    // reason, or the refusal passes for success.
    std::function<QString(T&, const QString&)> Read;
};

// Both values go into one arg call, so a "%2" inside the refused text is not taken for a
// placeholder.
QString BadValue(const QString& text, const char* name)
{
    return QStringLiteral("hodnota „%1“ vlastnosti %2 není platná").arg(text, QLatin1String(name));
}
QString OutOfRange(const QString& text, const char* name)
{
    return QStringLiteral("hodnota %1 vlastnosti %2 je mimo povolený rozsah").arg(text, QLatin1String(name));
}

// Builds the row for a double member; low and high themselves are allowed. Reading expects a
// decimal dot, so "12,5" is a bad value here although the template editor accepts it.
template <typename T>
Property<T> Number(const char* name, double T::*member, double low, double high)
{
    return {name, [member](const T& o) { return NumberText(o.*member); },
            [member, name, low, high](T& o, const QString& text) -> QString {
                bool ok = false;
                const double v = text.toDouble(&ok);
                if (!ok || !std::isfinite(v))
                    return BadValue(text, name);
                if (v < low || v > high)
                    return OutOfRange(text, name);
                o.*member = v;
                return {};
            }};
}

// Strictly "0" or "1": "true" or an empty text is refused and not silently read as off.
template <typename T>
Property<T> Flag(const char* name, bool T::*member)
{
    return {name, [member](const T& o) { return o.*member ? QStringLiteral("1") : QStringLiteral("0"); },
            [member, name](T& o, const QString& text) -> QString {
                if (text != QLatin1String("0") && text != QLatin1String("1"))
                    return BadValue(text, name);
                o.*member = text == QLatin1String("1");
                return {};
            }};
}

// Takes any text, the empty one included; nothing is checked or trimmed.
template <typename T>
Property<T> Text(const char* name, QString T::*member)
{
    return {name, [member](const T& o) { return o.*member; },
            [member](T& o, const QString& text) -> QString {
                o.*member = text;
                return {};
            }};
}

// An expression of the template (a print condition, a group's expression,
// an expression component): every one is parsed when the report is laid
// out, so a text beyond the parser's limits refuses the whole template here
// with the parser's reason.
template <typename T>
Property<T> Expression(const char* name, QString T::*member)
{
    return {name, [member](const T& o) { return o.*member; },
            [member, name](T& o, const QString& text) -> QString {
                const QString limit = ExpressionLimitError(text);
                // The parser's reason is passed on with the property's name in front, and the
                // member keeps its former value.
                if (!limit.isEmpty())
                    return QStringLiteral("vlastnost %1: %2").arg(QLatin1String(name), limit);
                o.*member = text;
                return {};
            }};
}

// The list is copied into both closures, because they outlive this call. Matching is exact and
// respects case. A value missing from the list is written as empty text, so the list has to cover
// the whole enum for a template to be read back.
template <typename T, typename E>
Property<T> Choice(const char* name, E T::*member, std::vector<std::pair<E, QString>> names)
{
    return {name,
            [member, names](const T& o) {
                for (const auto& [value, text] : names)
                    if (value == o.*member)
                        return text;
                return QString();
            },
            [member, names, name](T& o, const QString& text) -> QString {
                for (const auto& [value, t] : names)
                    if (t == text) {
                        o.*member = value;
                        return {};
                    }
                return BadValue(text, name);
            }};
}

// The font as five properties of its owner.
template <typename T>
void AddFont(std::vector<Property<T>>& props, TQrFont T::*font)
{
    // A pointer to a member cannot reach a member of a member, so Number, Flag and Text do not fit
    // the font's fields. These rows join two pointers instead: from the owner to its font, then
    // from the font to the field.
    props.push_back({"font", [font](const T& o) { return (o.*font).Name; },
                     [font](T& o, const QString& text) -> QString {
                         // A font without a name is refused, unlike the plain texts of the
                         // template.
                         if (text.isEmpty())
                             return BadValue(text, "font");
                         (o.*font).Name = text;
                         return {};
                     }});
    props.push_back({"fontsize", [font](const T& o) { return NumberText((o.*font).Size); },
                     [font](T& o, const QString& text) -> QString {
                         bool ok = false;
                         const double v = text.toDouble(&ok);
                         if (!ok || !std::isfinite(v))
                             return BadValue(text, "fontsize");
                         // The same 1 to 200 points that the editor allows for a font size.
                         if (v < 1 || v > 200)
                             return OutOfRange(text, "fontsize");
                         (o.*font).Size = v;
                         return {};
                     }});
    // Follows the rule of Flag, strictly "0" or "1", for the three style bits of the font.
    auto style = [&props, font](const char* name, bool TQrFont::*member) {
        props.push_back(
            {name, [font, member](const T& o) { return (o.*font).*member ? QStringLiteral("1") : QStringLiteral("0"); },
             [font, member, name](T& o, const QString& text) -> QString {
                 if (text != QLatin1String("0") && text != QLatin1String("1"))
                     return BadValue(text, name);
                 (o.*font).*member = text == QLatin1String("1");
                 return {};
             }});
    };
    style("bold", &TQrFont::Bold);
    style("italic", &TQrFont::Italic);
    style("underline", &TQrFont::Underline);
}

// The bound for page sizes, margins, positions and band or component sizes: 5 metres. It is wider
// than the 1000 mm the editor takes, so a file may hold a size that could not be typed there.
constexpr double kMaxMm = 5000;

// Attributes are written in the order of the rows but may be read in any order. The format version
// and the column count have no row here; ReadTemplateXml names both as extras so they are not
// refused as unknown.
const std::vector<Property<TQrReport>>& ReportProperties()
{
    static const std::vector<Property<TQrReport>> props = [] {
        std::vector<Property<TQrReport>> p;
        p.push_back(Text("title", &TQrReport::Title));
        p.push_back(Text("dataset", &TQrReport::DataSet));
        AddFont(p, &TQrReport::Font);
        return p;
    }();
    return props;
}

// Each margin is checked only on its own here; whether the margins together leave room on the page
// is tested once the whole document has been read.
const std::vector<Property<TQrPageSetup>>& PageProperties()
{
    static const std::vector<Property<TQrPageSetup>> props = {
        Number("width", &TQrPageSetup::Width, 10, kMaxMm),
        Number("height", &TQrPageSetup::Height, 10, kMaxMm),
        Choice<TQrPageSetup, TQrOrientation>("orientation", &TQrPageSetup::Orientation,
                                             {{TQrOrientation::Portrait, QStringLiteral("portrait")},
                                              {TQrOrientation::Landscape, QStringLiteral("landscape")}}),
        Number("left", &TQrPageSetup::Left, 0, kMaxMm),
        Number("top", &TQrPageSetup::Top, 0, kMaxMm),
        Number("right", &TQrPageSetup::Right, 0, kMaxMm),
        Number("bottom", &TQrPageSetup::Bottom, 0, kMaxMm),
    };
    return props;
}

// The kinds are listed by hand. A new TQrBandType must be added here as well as to BandTypeName,
// or it would be written as an empty type that reading refuses.
const std::vector<std::pair<TQrBandType, QString>>& BandTypeNames()
{
    static const std::vector<std::pair<TQrBandType, QString>> names = [] {
        std::vector<std::pair<TQrBandType, QString>> n;
        for (TQrBandType t :
             {TQrBandType::Title, TQrBandType::PageHeader, TQrBandType::ColumnHeader, TQrBandType::Detail,
              TQrBandType::SubDetail, TQrBandType::SubDetailHeader, TQrBandType::GroupHeader, TQrBandType::GroupFooter,
              TQrBandType::Summary, TQrBandType::PageFooter, TQrBandType::Child})
            n.emplace_back(t, BandTypeName(t));
        return n;
    }();
    return names;
}

// The rows do not depend on the band's kind: a title band also writes its unused "newpage" or
// "parent", so a value set on any kind survives saving and loading.
const std::vector<Property<TQrBand>>& BandProperties()
{
    static const std::vector<Property<TQrBand>> props = {
        Choice<TQrBand, TQrBandType>("type", &TQrBand::Type, BandTypeNames()),
        Text("name", &TQrBand::Name),
        Number("height", &TQrBand::Height, 0, kMaxMm),
        Flag("enabled", &TQrBand::Enabled),
        Expression("condition", &TQrBand::PrintCondition),
        Flag("newpage", &TQrBand::NewPage),
        Expression("expression", &TQrBand::Expression),
        Text("dataset", &TQrBand::DataSet),
        Text("parent", &TQrBand::Parent),
    };
    return props;
}

const std::vector<Property<TQrComponent>>& ComponentProperties()
{
    static const std::vector<Property<TQrComponent>> props = [] {
        std::vector<Property<TQrComponent>> p;
        std::vector<std::pair<TQrComponentType, QString>> kinds;
        // Listed by hand like the band types, with the same duty to add a new kind here.
        for (TQrComponentType t :
             {TQrComponentType::Label, TQrComponentType::DataField, TQrComponentType::Expression,
              TQrComponentType::Image, TQrComponentType::HLine, TQrComponentType::VLine, TQrComponentType::Rectangle})
            kinds.emplace_back(t, ComponentTypeName(t));
        p.push_back(Choice<TQrComponent, TQrComponentType>("type", &TQrComponent::Type, kinds));
        p.push_back(Text("name", &TQrComponent::Name));
        // Positions may be negative in the file, while widths and heights may not.
        p.push_back(Number("left", &TQrComponent::Left, -kMaxMm, kMaxMm));
        p.push_back(Number("top", &TQrComponent::Top, -kMaxMm, kMaxMm));
        p.push_back(Number("width", &TQrComponent::Width, 0, kMaxMm));
        p.push_back(Number("height", &TQrComponent::Height, 0, kMaxMm));
        AddFont(p, &TQrComponent::Font);
        p.push_back(Choice<TQrComponent, TQrAlignment>("alignment", &TQrComponent::Alignment,
                                                       {{TQrAlignment::Left, QStringLiteral("left")},
                                                        {TQrAlignment::Center, QStringLiteral("center")},
                                                        {TQrAlignment::Right, QStringLiteral("right")}}));
        p.push_back(Flag("transparent", &TQrComponent::Transparent));
        p.push_back(Flag("autosize", &TQrComponent::AutoSize));
        p.push_back(Flag("autostretch", &TQrComponent::AutoStretch));
        p.push_back(Flag("wordwrap", &TQrComponent::WordWrap));
        p.push_back(Flag("enabled", &TQrComponent::Enabled));
        p.push_back(Text("caption", &TQrComponent::Caption));
        p.push_back(Text("dataset", &TQrComponent::DataSet));
        p.push_back(Text("field", &TQrComponent::Field));
        p.push_back(Expression("expression", &TQrComponent::Expression));
        p.push_back(Text("mask", &TQrComponent::Mask));
        p.push_back(Flag("resetafterprint", &TQrComponent::ResetAfterPrint));
        p.push_back(Number("penwidth", &TQrComponent::PenWidth, 0, 50));
        // The picture's bytes travel as Base64 inside an attribute; no picture gives empty text,
        // which decodes to no bytes again.
        p.push_back({"picture", [](const TQrComponent& c) { return QString::fromLatin1(c.Picture.toBase64()); },
                     [](TQrComponent& c, const QString& text) -> QString {
                         // Aborting on errors makes a damaged picture refuse the template instead
                         // of decoding to other bytes. Characters outside Latin-1 become "?",
                         // which is not Base64 and fails as well.
                         const auto decoded =
                             QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                         // Only the first 20 characters go into the message, since the whole text
                         // may be very long.
                         if (!decoded)
                             return BadValue(text.left(20), "picture");
                         c.Picture = *decoded;
                         return {};
                     }});
        return p;
    }();
    return props;
}

// Must follow directly after the element is started, because QXmlStreamWriter takes attributes
// only before any content.
template <typename T>
void WriteProperties(QXmlStreamWriter& w, const std::vector<Property<T>>& props, const T& object)
{
    for (const Property<T>& p : props)
        w.writeAttribute(QLatin1String(p.Name), p.Write(object));
}

// Reads the attributes of the current element into the object; the
// reason of the first refusal, or empty.
template <typename T>
QString ReadProperties(const QXmlStreamReader& r, const std::vector<Property<T>>& props, T& object,
                       const QStringList& extra = {})
{
    // Walks the attributes that are present, not the table: a property the file leaves out keeps
    // the default its struct gives it.
    for (const QXmlStreamAttribute& a : r.attributes()) {
        const QString name = a.name().toString();
        // Attributes with a namespace are passed over, as are those the caller names in extra and
        // deals with itself.
        if (!a.namespaceUri().isEmpty() || extra.contains(name))
            continue;
        const Property<T>* found = nullptr;
        for (const Property<T>& p : props)
            if (name == QLatin1String(p.Name))
                found = &p;
        // An unknown name is an error, so a misspelt property is reported instead of quietly
        // keeping its default.
        if (!found)
            return QStringLiteral("neznámá vlastnost %1 prvku <%2>").arg(name, r.name().toString());
        // Attributes before a refused one are already in the object by then. ReadTemplateXml copes
        // with this by throwing, so a half-filled report does not reach its caller.
        const QString reason = found->Read(object, a.value().toString());
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

// Never returns, so callers need no path after it. The message shows the file's name without its
// folder, or the given text whole when it has no file part, as with a path ending in a slash.
[[noreturn]] void Refuse(const QString& fileName, qint64 line, const QString& reason)
{
    throw Exception(QStringLiteral("Předlohu sestavy %1 nelze načíst (řádek %2): %3.")
                        .arg(QFileInfo(fileName).fileName().isEmpty() ? fileName : QFileInfo(fileName).fileName())
                        .arg(line)
                        .arg(reason));
}

}  // namespace

// Produces a report element holding one page and then the bands in their order, each with its
// components inside. The order matters, as reading appends to the deques in the order of the
// document.
QByteArray WriteTemplateXml(const TQrReport& report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QString::number(kTemplateFormatVersion));
    WriteProperties(w, ReportProperties(), report);
    // Written only for two columns or more; without the attribute reading leaves the default of 1,
    // so the round trip still holds.
    if (report.Columns > 1)
        w.writeAttribute(QStringLiteral("columns"), QString::number(report.Columns));
    w.writeEmptyElement(QStringLiteral("page"));
    WriteProperties(w, PageProperties(), report.Page);
    for (const TQrBand& band : report.Bands) {
        w.writeStartElement(QStringLiteral("band"));
        WriteProperties(w, BandProperties(), band);
        for (const TQrComponent& c : band.Components) {
            w.writeEmptyElement(QStringLiteral("component"));
            WriteProperties(w, ComponentProperties(), c);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

TQrReport ReadTemplateXml(const QByteArray& xml, const QString& fileName)
{
    // Checked here too, because XML can arrive without LoadTemplateFile, and because a file may
    // have grown since its size was checked there.
    if (xml.size() > kTemplateMaxBytes)
        Refuse(fileName, 1, QStringLiteral("soubor je větší než %1 MB").arg(kTemplateMaxBytes / (1024 * 1024)));
    QXmlStreamReader r(xml);
    TQrReport report;
    std::optional<ReadError> error;
    // Keeps the first failure; a later one in the same element does not replace it. The loop ends
    // on its next test, so the rest of the document is not read.
    auto fail = [&](const QString& reason) {
        if (!error)
            error = ReadError{r.lineNumber(), reason};
    };
    bool seenRoot = false, seenPage = false;
    // The band now open, or null outside of one. The pointer stays good while components are
    // added, as the bands live in a deque.
    TQrBand* band = nullptr;
    int depth = 0;  // 1 inside report, 2 inside band, 3 inside component or page
    while (!error && !r.atEnd()) {
        const auto token = r.readNext();
        switch (token) {
            // Refusing the DTD means a template cannot declare entities of its own, which could
            // otherwise expand to far more text than the file holds.
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("definice typu dokumentu (DTD) není v předloze povolena"));
                break;
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("odkaz na entitu není v předloze povolen"));
                break;
            case QXmlStreamReader::Characters:
                // Line breaks and indentation between elements arrive as text as well and must
                // pass; all real values stand in attributes.
                if (!r.isWhitespace())
                    fail(QStringLiteral("text mimo vlastnosti prvků"));
                break;
            case QXmlStreamReader::StartElement: {
                const QString name = r.name().toString();
                if (depth == 0) {
                    if (name != QLatin1String("report")) {
                        fail(QStringLiteral("soubor není předloha sestavy tohoto programu"));
                        break;
                    }
                    const QString version = r.attributes().value(QStringLiteral("version")).toString();
                    // Compared as text, so a missing version is empty and refused too. The test
                    // comes before the properties, so that a template of another format is
                    // reported by its version and not by the first property unknown here.
                    if (version != QString::number(kTemplateFormatVersion)) {
                        fail(QStringLiteral("nepodporovaná verze formátu předlohy „%1“").arg(version));
                        break;
                    }
                    seenRoot = true;
                    const QString reason = ReadProperties(r, ReportProperties(), report,
                                                          {QStringLiteral("version"), QStringLiteral("columns")});
                    if (!reason.isEmpty())
                        fail(reason);
                    // Read by hand because the table rows know no integers. "2.5" is a bad value,
                    // while 0 or 11 is out of range (1 to 10).
                    if (r.attributes().hasAttribute(QStringLiteral("columns"))) {
                        const QString text = r.attributes().value(QStringLiteral("columns")).toString();
                        bool ok = false;
                        const int columns = text.toInt(&ok);
                        if (!ok)
                            fail(BadValue(text, "columns"));
                        else if (columns < 1 || columns > kMaxTemplateColumns)
                            fail(OutOfRange(text, "columns"));
                        else
                            report.Columns = columns;
                    }
                } else if (depth == 1 && name == QLatin1String("page")) {
                    // A second page would overwrite parts of the first. Having none is allowed and
                    // leaves the default page.
                    if (seenPage) {
                        fail(QStringLiteral("prvek <page> je uveden víckrát"));
                        break;
                    }
                    seenPage = true;
                    const QString reason = ReadProperties(r, PageProperties(), report.Page);
                    if (!reason.isEmpty())
                        fail(reason);
                } else if (depth == 1 && name == QLatin1String("band")) {
                    // The band joins the report before its attributes are read; if they are
                    // refused, the whole report is dropped anyway.
                    band = &report.Bands.emplace_back();
                    const QString reason = ReadProperties(r, BandProperties(), *band);
                    if (!reason.isEmpty())
                        fail(reason);
                } else if (depth == 2 && band && name == QLatin1String("component")) {
                    TQrComponent& c = band->Components.emplace_back();
                    const QString reason = ReadProperties(r, ComponentProperties(), c);
                    if (!reason.isEmpty())
                        fail(reason);
                } else {
                    fail(QStringLiteral("neznámý prvek <%1>").arg(name));
                }
                // Tracing one band: report brings the depth to 1, band to 2, component to 3; their
                // ends bring it back to 2 and 1. A page also raises it to 2 but leaves band null,
                // so a component inside a page is refused as an unknown element.
                ++depth;
                break;
            }
            case QXmlStreamReader::EndElement:
                --depth;
                // Back at depth 1 a band or page has just closed, and no component may be added
                // until the next band opens.
                if (depth == 1)
                    band = nullptr;
                break;
            default:
                break;
        }
    }
    // The loop also ends when the XML itself is broken or cut off. A refusal found earlier takes
    // precedence over that error.
    if (!error && r.hasError())
        error = ReadError{r.lineNumber(), QStringLiteral("soubor není platný dokument XML (%1)").arg(r.errorString())};
    if (!error && !seenRoot)
        error = ReadError{r.lineNumber(), QStringLiteral("soubor není předloha sestavy tohoto programu")};
    // A portrait page 210 wide with margins of 110 and 100 leaves 0 and is refused. For landscape
    // the sides are swapped before the margins are taken off.
    if (!error) {
        // A page too small for its margins lays out nothing.
        if (report.Page.UsableWidth() <= 0 || report.Page.UsableHeight() <= 0)
            error = ReadError{1, QStringLiteral("okraje stránky jsou větší než stránka")};
    }
    if (error)
        Refuse(fileName, std::max<qint64>(1, error->Line), error->Reason);
    return report;
}

TQrReport LoadTemplateFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        Refuse(fileName, 1, QStringLiteral("soubor nelze otevřít"));
    // Tested before reading, so that an oversized file is never brought into memory.
    if (f.size() > kTemplateMaxBytes)
        Refuse(fileName, 1, QStringLiteral("soubor je větší než %1 MB").arg(kTemplateMaxBytes / (1024 * 1024)));
    // Read as long as the file is, not the largest size allowed (which a read
    // would reserve in memory for every template); a file that grew
    // meanwhile is read on to the limit.
    const qint64 size = f.size();
    // The one byte more than the size tells whether the file has grown. For 1000 bytes the read
    // asks for 1001; getting 1000 means it is complete.
    QByteArray xml = f.read(size + 1);
    // The second read stops one byte past the limit at most, and that one byte is enough for
    // ReadTemplateXml to refuse the text as too large.
    if (xml.size() > size)
        xml += f.read(kTemplateMaxBytes + 1 - xml.size());
    return ReadTemplateXml(xml, fileName);
}

// QSaveFile writes to a temporary file and puts it in place of the target on commit. When opening,
// writing or committing fails, an existing template keeps its old content and the caller gets an
// Exception.
void SaveTemplateFile(const TQrReport& report, const QString& fileName)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(WriteTemplateXml(report)) < 0 || !f.commit())
        throw Exception(QStringLiteral("Předlohu sestavy %1 nelze uložit.").arg(fileName));
}

}  // namespace pelorn::reports::qr
