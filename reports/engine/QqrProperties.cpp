/*
 * Translates between the typed fields of a report template and the Czech texts of its editor.
 * TemplateProperties lists the rows a band or component shows, and SetTemplateProperty consults
 * that same list before it changes a field, so what is shown decides what can be set. The small
 * formatters and parsers at the top work in pairs: a text written by one must be readable by the
 * other. The remaining functions add and remove components under names unique in the whole report,
 * and handle the columns of side-by-side detail bands.
 */
#include "reports/engine/QqrProperties.h"

#include <algorithm>

namespace pelorn::reports::qr {

using namespace Qt::Literals::StringLiterals;

namespace {

// Rounds to three decimals, then strips trailing zeros and a bare point: 12.5 goes from "12.500"
// to "12,5", and 10 from "10.000" over "10." to "10". The test for a point ends the loop there;
// without it 10 would lose its own zero and become 1.
QString Number(double v)
{
    QString s = QString::number(v, 'f', 3);
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s.replace(u'.', u',');
}

QString YesNo(bool v) { return v ? u"Ano"_s : u"Ne"_s; }

// Indexed by the value of TQrAlignment (Left 0, Center 1, Right 2), both when showing and when
// parsing, so the order here must follow the enum.
const QString kAlignments[] = {u"vlevo"_s, u"na střed"_s, u"vpravo"_s};

bool ParseNumber(const QString& text, double low, double high, double& out)
{
    bool ok = false;
    const double v = QString(text.trimmed()).replace(u',', u'.').toDouble(&ok);
    if (!ok || v < low || v > high)
        return false;
    out = v;
    return true;
}

// Takes "1" and "0" beside the words YesNo writes, in any case; another text, an empty one
// included, is refused and leaves out as it was.
bool ParseYesNo(const QString& text, bool& out)
{
    const QString t = text.trimmed().toLower();
    if (t == u"ano"_s || t == u"1"_s) {
        out = true;
        return true;
    }
    if (t == u"ne"_s || t == u"0"_s) {
        out = false;
        return true;
    }
    return false;
}

bool ParseAlignment(const QString& text, TQrAlignment& out)
{
    for (int i = 0; i < 3; ++i)
        if (text.trimmed().compare(kAlignments[i], Qt::CaseInsensitive) == 0) {
            out = TQrAlignment(i);
            return true;
        }
    return false;
}

// An element's own name counts as free, since NameTaken would find the element itself. This lets
// "Pole1" be renamed to "pole1", which differs only in case.
bool NameFree(const TQrReport& report, const QString& name, const QString& own)
{
    if (name.trimmed().isEmpty())
        return false;
    return name.compare(own, Qt::CaseInsensitive) == 0 || !report.NameTaken(name);
}

}  // namespace

// The wording for people, separate from BandTypeName, whose words go into the file; a caption can
// be reworded without touching saved templates.
QString BandTypeCaption(TQrBandType type)
{
    switch (type) {
        case TQrBandType::Title:
            return u"Záhlaví sestavy"_s;
        case TQrBandType::PageHeader:
            return u"Záhlaví strany"_s;
        case TQrBandType::ColumnHeader:
            return u"Záhlaví sloupců"_s;
        case TQrBandType::Detail:
            return u"Detail"_s;
        case TQrBandType::SubDetail:
            return u"Podřízený detail"_s;
        case TQrBandType::SubDetailHeader:
            return u"Záhlaví podřízeného detailu"_s;
        case TQrBandType::GroupHeader:
            return u"Záhlaví skupiny"_s;
        case TQrBandType::GroupFooter:
            return u"Pata skupiny"_s;
        case TQrBandType::Summary:
            return u"Celkové součty"_s;
        case TQrBandType::PageFooter:
            return u"Pata strany"_s;
        case TQrBandType::Child:
            return u"Navazující pás"_s;
    }
    return {};
}

QString ComponentTypeCaption(TQrComponentType type)
{
    switch (type) {
        case TQrComponentType::Label:
            return u"Popisek"_s;
        case TQrComponentType::DataField:
            return u"Pole"_s;
        case TQrComponentType::Expression:
            return u"Výraz"_s;
        case TQrComponentType::Image:
            return u"Obrázek"_s;
        case TQrComponentType::HLine:
            return u"Vodorovná čára"_s;
        case TQrComponentType::VLine:
            return u"Svislá čára"_s;
        case TQrComponentType::Rectangle:
            return u"Obdélník"_s;
    }
    return {};
}

// The keys are what SetTemplateProperty compares against, so a new property needs a row here and a
// branch there. Without the row the setter refuses the key; with the row alone it reports success
// and changes nothing.
std::vector<TQrProperty> TemplateProperties(const TQrBand& band, const TQrComponent* component)
{
    std::vector<TQrProperty> p;
    if (!component) {
        // The fourth value marks the row read-only, which also makes the setter refuse the key:
        // the kind of a band or component cannot be changed this way.
        p.push_back({u"Type"_s, u"Druh"_s, BandTypeCaption(band.Type), true});
        p.push_back({u"Name"_s, u"Název"_s, band.Name});
        p.push_back({u"Height"_s, u"Výška (mm)"_s, Number(band.Height)});
        p.push_back({u"Enabled"_s, u"Tisknout"_s, YesNo(band.Enabled)});
        p.push_back({u"PrintCondition"_s, u"Podmínka tisku"_s, band.PrintCondition});
        if (band.Type == TQrBandType::GroupHeader) {
            p.push_back({u"Expression"_s, u"Výraz skupiny"_s, band.Expression});
            p.push_back({u"NewPage"_s, u"Na novou stranu"_s, YesNo(band.NewPage)});
        }
        if (band.Type == TQrBandType::SubDetail)
            p.push_back({u"DataSet"_s, u"Tabulka"_s, band.DataSet});
        return p;
    }
    const TQrComponent& c = *component;
    p.push_back({u"Type"_s, u"Druh"_s, ComponentTypeCaption(c.Type), true});
    p.push_back({u"Name"_s, u"Název"_s, c.Name});
    p.push_back({u"Left"_s, u"Vlevo (mm)"_s, Number(c.Left)});
    p.push_back({u"Top"_s, u"Nahoře (mm)"_s, Number(c.Top)});
    p.push_back({u"Width"_s, u"Šířka (mm)"_s, Number(c.Width)});
    p.push_back({u"Height"_s, u"Výška (mm)"_s, Number(c.Height)});
    p.push_back({u"Enabled"_s, u"Tisknout"_s, YesNo(c.Enabled)});
    if (c.Type == TQrComponentType::Label)
        p.push_back({u"Caption"_s, u"Text"_s, c.Caption});
    if (c.Type == TQrComponentType::DataField) {
        p.push_back({u"DataSet"_s, u"Tabulka"_s, c.DataSet});
        p.push_back({u"Field"_s, u"Pole"_s, c.Field});
    }
    if (c.Type == TQrComponentType::Expression) {
        p.push_back({u"Expression"_s, u"Výraz"_s, c.Expression});
        p.push_back({u"ResetAfterPrint"_s, u"Nulovat po tisku"_s, YesNo(c.ResetAfterPrint)});
    }
    if (c.Type == TQrComponentType::DataField || c.Type == TQrComponentType::Expression)
        p.push_back({u"Mask"_s, u"Maska"_s, c.Mask});
    if (c.IsText()) {
        p.push_back({u"FontName"_s, u"Písmo"_s, c.Font.Name});
        p.push_back({u"FontSize"_s, u"Velikost písma (b)"_s, Number(c.Font.Size)});
        p.push_back({u"Bold"_s, u"Tučné"_s, YesNo(c.Font.Bold)});
        p.push_back({u"Italic"_s, u"Kurzíva"_s, YesNo(c.Font.Italic)});
        p.push_back({u"Alignment"_s, u"Zarovnání"_s, kAlignments[int(c.Alignment)]});
        p.push_back({u"AutoStretch"_s, u"Roztáhnout na výšku"_s, YesNo(c.AutoStretch)});
        p.push_back({u"WordWrap"_s, u"Zalamovat"_s, YesNo(c.WordWrap)});
    }
    if (c.Type == TQrComponentType::HLine || c.Type == TQrComponentType::VLine || c.Type == TQrComponentType::Rectangle)
        p.push_back({u"PenWidth"_s, u"Tloušťka čáry (mm)"_s, Number(c.PenWidth)});
    return p;
}

bool SetTemplateProperty(TQrReport& report, TQrBand& band, TQrComponent* component, const QString& key,
                         const QString& text, QString& error)
{
    // Cleared first, so that a message from an earlier call does not outlive a successful one.
    error.clear();
    QString caption = key;
    bool known = false;
    // Accepts just the keys listed for this very kind and not read-only. That is why the branches
    // below need no check of the type: "Mask" on a label or "NewPage" on a detail band ends here,
    // with the key standing in the message as no caption was found.
    for (const TQrProperty& p : TemplateProperties(band, component))
        if (p.Key == key && !p.ReadOnly) {
            caption = p.Caption;
            known = true;
        }
    auto invalid = [&] {
        error = u"Hodnota '%1' není pro vlastnost %2 platná."_s.arg(text, caption);
        return false;
    };
    if (!known)
        return invalid();
    // Parses into a local first, so a refused text leaves the model's value untouched; yesNo does
    // the same.
    auto number = [&](double& target, double low, double high) {
        double v = 0;
        if (!ParseNumber(text, low, high, v))
            return invalid();
        target = v;
        return true;
    };
    auto yesNo = [&](bool& target) {
        bool v = false;
        if (!ParseYesNo(text, v))
            return invalid();
        target = v;
        return true;
    };
    if (key == u"Name"_s) {
        const QString own = component ? component->Name : band.Name;
        // Tested apart from NameFree, which refuses an empty name too, so that the user reads that
        // the value is invalid and not that the name is already taken.
        if (text.trimmed().isEmpty())
            return invalid();
        if (!NameFree(report, text.trimmed(), own)) {
            error = u"Název %1 již v předloze je."_s.arg(text.trimmed());
            return false;
        }
        (component ? component->Name : band.Name) = text.trimmed();
        return true;
    }
    if (!component) {
        if (key == u"Height"_s)
            return number(band.Height, 0, 1000);
        if (key == u"Enabled"_s)
            return yesNo(band.Enabled);
        if (key == u"NewPage"_s)
            return yesNo(band.NewPage);
        // Conditions and expressions are stored exactly as typed, empty text included, while the
        // dataset's name loses its outer spaces. An empty condition means the band prints always.
        if (key == u"PrintCondition"_s)
            band.PrintCondition = text;
        else if (key == u"Expression"_s)
            band.Expression = text;
        else if (key == u"DataSet"_s)
            band.DataSet = text.trimmed();
        return true;
    }
    TQrComponent& c = *component;
    if (key == u"Left"_s)
        return number(c.Left, 0, 1000);
    if (key == u"Top"_s)
        return number(c.Top, 0, 1000);
    if (key == u"Width"_s)
        return number(c.Width, 0, 1000);
    if (key == u"Height"_s)
        return number(c.Height, 0, 1000);
    if (key == u"FontSize"_s)
        return number(c.Font.Size, 1, 200);
    if (key == u"PenWidth"_s)
        return number(c.PenWidth, 0, 10);
    if (key == u"Enabled"_s)
        return yesNo(c.Enabled);
    if (key == u"Bold"_s)
        return yesNo(c.Font.Bold);
    if (key == u"Italic"_s)
        return yesNo(c.Font.Italic);
    if (key == u"AutoStretch"_s)
        return yesNo(c.AutoStretch);
    if (key == u"WordWrap"_s)
        return yesNo(c.WordWrap);
    if (key == u"ResetAfterPrint"_s)
        return yesNo(c.ResetAfterPrint);
    // Alignment has a parser of its own, as its text must be one of the three words in
    // kAlignments.
    if (key == u"Alignment"_s) {
        TQrAlignment a{};
        if (!ParseAlignment(text, a))
            return invalid();
        c.Alignment = a;
        return true;
    }
    if (key == u"FontName"_s) {
        if (text.trimmed().isEmpty())
            return invalid();
        c.Font.Name = text.trimmed();
    } else if (key == u"Caption"_s) {
        c.Caption = text;
    } else if (key == u"DataSet"_s) {
        c.DataSet = text.trimmed();
    } else if (key == u"Field"_s) {
        c.Field = text.trimmed();
    } else if (key == u"Expression"_s) {
        c.Expression = text;
    } else if (key == u"Mask"_s) {
        c.Mask = text;
    }
    return true;
}

// The names are built from unaccented words ("Vyraz", "Obrazek"), unlike the captions shown for
// the same kinds. The returned reference points into the band's deque and holds while more
// components are added, but not after one is removed.
TQrComponent& AddTemplateComponent(TQrReport& report, TQrBand& band, TQrComponentType type, const QString& dataSet,
                                   const QString& field)
{
    QString base;
    switch (type) {
        case TQrComponentType::Label:
            base = u"Popisek"_s;
            break;
        case TQrComponentType::DataField:
            base = u"Pole"_s;
            break;
        case TQrComponentType::Expression:
            base = u"Vyraz"_s;
            break;
        case TQrComponentType::Image:
            base = u"Obrazek"_s;
            break;
        case TQrComponentType::HLine:
            base = u"CaraVodorovna"_s;
            break;
        case TQrComponentType::VLine:
            base = u"CaraSvisla"_s;
            break;
        case TQrComponentType::Rectangle:
            base = u"Obdelnik"_s;
            break;
    }
    // Takes the lowest number that is free in the whole report, bands included, so gaps are
    // filled: with Pole1 and Pole3 present the new field is Pole2.
    int n = 1;
    while (report.NameTaken(base + QString::number(n)))
        ++n;
    TQrComponent& c = band.Add(type, base + QString::number(n));
    c.Font = report.Font;
    // A line has no extent across its direction, hence width 0 for a vertical and height 0 for a
    // horizontal one. Other heights follow the band between 1 and 5 mm: a band of 20 gives 5, one
    // of 3 gives 3, one of 0 gives 1, so the component can still be seen.
    c.Width = type == TQrComponentType::VLine ? 0 : 30;
    c.Height = type == TQrComponentType::HLine ? 0 : std::min(5.0, std::max(band.Height, 1.0));
    // A new label shows its own name until a caption is typed.
    if (type == TQrComponentType::Label)
        c.Caption = c.Name;
    c.DataSet = dataSet;
    c.Field = field;
    return c;
}

bool RemoveTemplateComponent(TQrReport& report, const QString& name)
{
    for (TQrBand& b : report.Bands)
        for (auto it = b.Components.begin(); it != b.Components.end(); ++it)
            if (it->Name.compare(name, Qt::CaseInsensitive) == 0) {
                // Erasing invalidates the loop's iterator, so the search must end at once. It can
                // also invalidate pointers and references to the other components of this band;
                // callers have to look them up again.
                b.Components.erase(it);
                return true;
            }
    return false;
}

// The lower bound of 1 guards the division against a column count of 0 or less. An A4 portrait
// page with margins of 10 has 190 mm to use, so two columns are 95 mm wide each.
double TemplateColumnWidth(const TQrReport& report) { return report.Page.UsableWidth() / std::max(report.Columns, 1); }

bool SetTemplateColumns(TQrReport& report, int columns, QString& error)
{
    error.clear();
    if (columns < 1 || columns > kMaxTemplateColumns) {
        error = u"Hodnota '%1' není pro vlastnost %2 platná."_s.arg(QString::number(columns), u"Počet sloupců"_s);
        return false;
    }
    report.Columns = columns;
    return true;
}

// Only reports; it moves or changes nothing. Positions count from the left edge of the band's own
// column. With columns of 95 mm, a component at Left 60 and Width 35 ends at 95 and passes, while
// Width 36 ends at 96 and is listed. Disabled components are passed over.
QStringList ComponentsBeyondColumn(const TQrReport& report)
{
    QStringList beyond;
    if (report.Columns <= 1)
        return beyond;
    // A hundredth of a millimetre of slack for widths typed as decimals.
    const double right = TemplateColumnWidth(report) + 0.01;
    for (const TQrBand& band : report.Bands) {
        if (band.Type != TQrBandType::Detail)
            continue;
        for (const TQrComponent& c : band.Components)
            if (c.Enabled && c.Left + c.Width > right)
                beyond << band.Name + u'.' + c.Name;
    }
    return beyond;
}

}  // namespace pelorn::reports::qr
