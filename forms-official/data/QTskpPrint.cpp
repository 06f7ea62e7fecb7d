/*
 * Builds the printed sheets of a form in memory and hands out copies of them. The constructor
 * chooses one of three ways, in this order: pictures of the blank form with texts on them, the
 * boxes of the definition's print layout, or a plain listing of sections and fields. It fills
 * m_sheets at once; PrintPage and AddReports only read it. Values come through the callbacks of
 * TTskpPrintInput, and texts pass through PrintFieldValue before they are placed. Positions are in
 * millimetres, font sizes in points.
 */
#include "forms-official/data/QTskpPrint.h"

#include "forms-official/data/QTskpForm.h"

#include <algorithm>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;
using reports::qr::TQrFont;
using reports::qr::TQrPage;
using reports::qr::TQrPageItem;
using reports::qr::TQrTextMeasurer;

namespace {

// The clean printout on A4.
constexpr double kPageWidth = 210;
constexpr double kPageHeight = 297;
constexpr double kMargin = 15;
constexpr double kTop = 15;
constexpr double kBodyBottom = kPageHeight - 22;  // the footer stands below
constexpr double kFooterBaseline = kPageHeight - 12;
// The listing's columns: of the 180 mm between the margins, values begin after 99 mm (at 114 mm on
// the sheet) and are 81 mm wide; kGap is taken off the labels, which leaves them 96 mm.
constexpr double kLabelShare = 0.55;
constexpr double kGap = 3;

// A box's text: from the font size that fits the box's height down to
// this one, until it fits the width.
constexpr double kBoxFontMax = 10;
constexpr double kBoxFontMin = 5;
constexpr double kBoxPadding = 0.5;
constexpr double kPointMm = 25.4 / 72;

const QString kStruck = u"======"_s;

TQrFont Font(double size, bool bold = false)
{
    TQrFont f;
    f.Name = u"Arial"_s;
    f.Size = size;
    f.Bold = bold;
    return f;
}

// Top is the upper edge of the line and the baseline is worked out from it, so a caller that knows
// the baseline must take the ascent off first.
TQrPageItem TextItem(const TQrTextMeasurer& m, const TQrFont& font, double x, double top, const QString& text)
{
    TQrPageItem item;
    item.Type = TQrPageItem::Kind::Text;
    item.X = x;
    item.Y = top;
    item.Width = m.TextWidth(font, text);
    item.Height = m.LineHeight(font);
    item.Baseline = top + m.Ascent(font);
    item.Text = text;
    item.Font = font;
    return item;
}

// The item's printed text in its box: left-aligned and vertically centred,
// the font made smaller until the text fits.
void AddBoxText(const TQrTextMeasurer& m, TQrPage& sheet, const QString& boxField, double x, double y, double width,
                double height, const TTskpPrintInput& input)
{
    // The "&" is a mark for PrintFieldValue and not part of the name: FieldText gets the name
    // without it, PrintFieldValue the box's field unchanged.
    QString field = boxField;
    if (field.startsWith(u'&'))
        field = field.mid(1);
    const QString text = field.startsWith(u'$') || !input.FieldText ? QString() : input.FieldText(field);
    // Line breaks and runs of blanks become single blanks, as a box holds one line. The lone blank
    // that PrintFieldValue may return becomes empty here, so such a box gets no item.
    const QString printed = PrintFieldValue(boxField, text, input.Items).simplified();
    if (printed.isEmpty())
        return;
    const double inner = std::max(width - 2 * kBoxPadding, 0.0);
    // The first size takes 80 % of the box's height: 3 mm gives about 6.8 points, while 5 mm would
    // give 11.3 and is cut to 10.
    double size = std::min(kBoxFontMax, std::max(height, 0.0) * 0.8 / kPointMm);
    size = std::max(size, kBoxFontMin);
    TQrFont font = Font(size);
    // Goes down by half a point at a time and ends at the minimum even when the text still does
    // not fit; it is then printed at that size, not cut.
    while (font.Size > kBoxFontMin && (m.TextWidth(font, printed) > inner || m.LineHeight(font) > height))
        font.Size = std::max(kBoxFontMin, font.Size - 0.5);
    // A line higher than the box starts at its top edge instead of above it.
    const double top = y + std::max(0.0, (height - m.LineHeight(font)) / 2);
    TQrPageItem item = TextItem(m, font, x + kBoxPadding, top, printed);
    item.Source = boxField;
    sheet.Items.push_back(item);
}

}  // namespace

QString PrintFieldValue(const QString& item, const QString& text, const TTskpItemOptions& options)
{
    const struct {
        const char16_t* item;
        int kind;
    } kinds[] = {{u"$RADNE", kTskpFilingRegular},
                 {u"$OPRAVNE", kTskpFilingCorrective},
                 {u"$DODATECNE", kTskpFilingSupplementary}};
    // With the regular kind, "$RADNE" prints nothing and the other two are struck out; with no
    // kind all three are struck out. Returning here also keeps DashForEmpty from putting a dash in
    // place of the empty text.
    for (const auto& k : kinds)
        if (item == QStringView(k.item))
            return options.FilingKind == k.kind ? QString() : kStruck;
    QString result;
    if (item.startsWith(u'&')) {
        // A blank rather than an empty text, returned directly, so that no dash is put in its
        // place.
        if (!options.ItemTexts)
            return u" "_s;
        const QString inner = item.mid(1);
        // "&$ABC" gives the constant "ABC"; "&ABC" gives the text that was passed in for the
        // field.
        result = inner.startsWith(u'$') ? inner.mid(1) : text;
    } else if (item.startsWith(u'$')) {
        result = item.mid(1);
    } else {
        result = text;
    }
    if (result.isEmpty() && options.DashForEmpty)
        return u"-"_s;
    return result;
}

TTskpPagePrinter::TTskpPagePrinter(const TTskpDefinition& definition, const TTskpPrintInput& input,
                                   const TQrTextMeasurer& measurer)
{
    m_blank = !input.Blank.empty();
    m_layout = !m_blank && !definition.Print.Pages.empty();
    if (m_blank)
        BuildBlank(input, measurer);
    else if (m_layout)
        BuildLayout(definition, input, measurer);
    else
        BuildListing(definition, input, measurer);
}

bool TTskpPagePrinter::PrintPage(int page, std::vector<TQrPage>& out) const
{
    // Pages count from 1 and the vector from 0. A page out of range adds nothing to Out.
    if (page < 1 || page > PageCount())
        return false;
    out.push_back(m_sheets[size_t(page - 1)]);
    return true;
}

void TTskpPagePrinter::AddReports(std::vector<TQrPage>& out) const
{
    out.insert(out.end(), m_sheets.begin(), m_sheets.end());
}

void TTskpPagePrinter::BuildLayout(const TTskpDefinition& definition, const TTskpPrintInput& input,
                                   const TQrTextMeasurer& m)
{
    // A copy, because the definition is constant and the pages are put in order of Number; the
    // stable sort keeps pages with the same number in the definition's order.
    std::vector<TTskpPrintPage> pages = definition.Print.Pages;
    std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.Number < b.Number; });
    for (const TTskpPrintPage& layoutPage : pages) {
        TQrPage sheet;
        sheet.Width = kPageWidth;
        sheet.Height = kPageHeight;
        // An empty printout keeps its number of sheets and only leaves out the texts.
        if (!input.Empty) {
            for (const TTskpPrintBox& box : layoutPage.Boxes)
                AddBoxText(m, sheet, box.Field, box.X, box.Y, box.Width, box.Height, input);
        }
        m_sheets.push_back(std::move(sheet));
    }
}

void TTskpPagePrinter::BuildBlank(const TTskpPrintInput& input, const TQrTextMeasurer& m)
{
    for (const TTskpBlankPage& blank : input.Blank) {
        TQrPage sheet;
        sheet.Width = blank.Width;
        sheet.Height = blank.Height;
        TQrPageItem picture;
        picture.Type = TQrPageItem::Kind::Image;
        picture.Width = blank.Width;
        picture.Height = blank.Height;
        picture.Picture = blank.Picture;
        picture.Source = u"Predloha"_s;
        // The picture goes in ahead of the texts that belong on it, and it is there for an empty
        // printout too.
        sheet.Items.push_back(picture);
        if (!input.Empty) {
            for (const TTskpBlankBox& box : blank.Boxes) {
                if (!box.Check) {
                    AddBoxText(m, sheet, box.Field, box.X, box.Y, box.Width, box.Height, input);
                    continue;
                }
                // A check box depends on the field's value, not on its display text, and gets an
                // "X" only when TskpFlagTicked accepts that value.
                const QString value = input.FieldValue ? input.FieldValue(box.Field) : QString();
                if (!TskpFlagTicked(value))
                    continue;
                // The size follows the box's height alone, between 5 and 10 points; the width
                // serves only to centre the "X".
                const TQrFont font = Font(std::max(kBoxFontMin, std::min(kBoxFontMax, box.Height * 0.8 / kPointMm)));
                const double w = m.TextWidth(font, u"X"_s);
                TQrPageItem item = TextItem(m, font, box.X + std::max(0.0, (box.Width - w) / 2),
                                            box.Y + std::max(0.0, (box.Height - m.LineHeight(font)) / 2), u"X"_s);
                item.Source = box.Field;
                sheet.Items.push_back(item);
            }
        }
        m_sheets.push_back(std::move(sheet));
    }
}

void TTskpPagePrinter::BuildListing(const TTskpDefinition& definition, const TTskpPrintInput& input,
                                    const TQrTextMeasurer& m)
{
    const TQrFont base = Font(10);
    const TQrFont bold = Font(10, true);
    const TQrFont title = Font(14, true);
    const double width = kPageWidth - 2 * kMargin;
    const double labelWidth = width * kLabelShare - kGap;
    const double valueX = kMargin + width * kLabelShare;
    const double valueWidth = width * (1 - kLabelShare);
    const QString formTitle = input.Title.isEmpty() ? definition.DefID : input.Title;

    // Points into m_sheets, whose elements may move when it grows. It stays valid because newSheet
    // sets it again after each sheet it adds; a sheet added in another way would leave it
    // dangling.
    TQrPage* sheet = nullptr;
    double y = 0;
    const auto newSheet = [&](bool first) {
        m_sheets.emplace_back();
        sheet = &m_sheets.back();
        sheet->Width = kPageWidth;
        sheet->Height = kPageHeight;
        y = kTop;
        // A continuation sheet is headed by the title alone.
        if (!first) {
            sheet->Items.push_back(TextItem(m, bold, kMargin, y, formTitle));
            y += m.LineHeight(bold) * 1.6;
        }
    };
    // Adds rows of the given height, on a new sheet when they do not fit.
    const auto room = [&](double height) {
        // Rows must end above 275 mm. The second test keeps a sheet that is still at its top from
        // being left, so a row too high for it is placed there anyway.
        if (y + height > kBodyBottom && y > kTop + 1)
            newSheet(false);
    };
    const auto single = [&](const TQrFont& font, const QString& text, double spacing = 1.25) {
        const QStringList lines = reports::qr::WrapText(m, font, text, width);
        for (const QString& line : lines) {
            const double h = m.LineHeight(font) * spacing;
            // Room must be asked for before the item is made, since it may change both the sheet
            // and y.
            room(h);
            sheet->Items.push_back(TextItem(m, font, kMargin, y, line));
            y += h;
        }
    };
    const auto pair = [&](const QString& label, const QString& value) {
        const QStringList left = reports::qr::WrapText(m, base, label, labelWidth);
        const QStringList right = value.isEmpty() ? QStringList() : reports::qr::WrapText(m, base, value, valueWidth);
        const double h = m.LineHeight(base) * 1.25;
        // The longer column decides: a label of three lines beside a value of one takes three
        // rows. Room is asked for row by row, so a pair may run on to the next sheet.
        const qsizetype rows = std::max<qsizetype>(1, std::max(left.size(), right.size()));
        for (qsizetype r = 0; r < rows; ++r) {
            room(h);
            if (r < left.size())
                sheet->Items.push_back(TextItem(m, base, kMargin, y, left[r]));
            if (r < right.size())
                sheet->Items.push_back(TextItem(m, base, valueX, y, right[r]));
            y += h;
        }
    };

    for (const TTskpPageDef& pageDef : definition.Pages) {
        // Each page of the definition starts a sheet with the full heading; sheets added by room
        // carry only the title.
        newSheet(true);
        single(title, formTitle, 1.4);
        if (!input.Company.isEmpty())
            single(base, input.Company);
        if (!input.Period.isEmpty())
            single(base, u"Období: "_s + input.Period);
        if (!input.FilingKindText.isEmpty())
            single(base, u"Typ: "_s + input.FilingKindText);
        y += 3;
        for (const QString& sectionId : pageDef.Sections) {
            const TTskpSectionDef* section = definition.Section(sectionId);
            // A section id that the definition does not describe is printed itself as the heading.
            single(bold, section ? section->Title : sectionId);
            // All fields are gone through for each section, so they keep the definition's order,
            // and a field whose section is on no page is not listed.
            for (const TTskpFieldDef& field : definition.Fields) {
                if (field.Section != sectionId)
                    continue;
                const QString label = field.Label.isEmpty() ? field.Name : field.Label;
                const QString text = input.Empty || !input.FieldText ? QString() : input.FieldText(field.Name);
                // For an empty printout PrintFieldValue is passed over as well, so not even a dash
                // stands beside the label.
                const QString value = input.Empty ? QString() : PrintFieldValue(field.Name, text, input.Items);
                pair(field.Calculated() ? label + u" *"_s : label, value);
            }
            y += 2;
        }
    }
    // The footers come last, because the number of sheets is known only when the listing is
    // complete.
    const int count = int(m_sheets.size());
    for (int n = 0; n < count; ++n) {
        const QString footer = u"Strana %1 z %2"_s.arg(n + 1).arg(count);
        const double w = m.TextWidth(base, footer);
        // TextItem expects the upper edge, so the ascent is taken off to bring the baseline to 285
        // mm.
        TQrPageItem item = TextItem(m, base, (kPageWidth - w) / 2, kFooterBaseline - m.Ascent(base), footer);
        m_sheets[size_t(n)].Items.push_back(item);
    }
}

}  // namespace pelorn::forms_official
