/*
 * Lays a report template out into pages of positioned lines, pictures and texts. TQrLayout moves
 * through phases: Advance opens the first page, prints one master record per call, then closes the
 * report, while Step repeats it until a page is finished. Each band goes from Place through Build,
 * which evaluates its components into items relative to the band, to PlaceContent, which breaks
 * pages and lets Put turn the items into page coordinates. The vertical position m_y, the open
 * page and the parsed expressions are shared by all these steps, so their order decides what sums
 * and page numbers show. LayoutReport and LayoutComposite are the entries that run a whole layout.
 */
#include "reports/engine/QqrLayout.h"

#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"

#include <algorithm>
#include <utility>
#include <cmath>

namespace pelorn::reports::qr {

namespace {

// Tolerance for comparing lengths: heights are summed as floating-point numbers, and a band that
// fits exactly must not be pushed to the next page by a rounding error.
constexpr double kEpsilon = 1e-6;

// The kinds printed through a number mask or the field's display format; Booleans, dates and texts
// take the other branches in Build.
bool IsNumericField(const dataset::TField& f)
{
    switch (f.DataType()) {
        case dataset::TFieldType::ftSmallint:
        case dataset::TFieldType::ftInteger:
        case dataset::TFieldType::ftLargeint:
        case dataset::TFieldType::ftFloat:
        case dataset::TFieldType::ftCurrency:
            return true;
        default:
            return false;
    }
}

// Reopens a detail query whose parameters are named like fields of its
// master with the master row's values; other parameters keep theirs.
void ReopenForMaster(dataset::TDataSet& detail, dataset::TDataSet& master)
{
    auto* query = dynamic_cast<dataset::TQuery*>(&detail);
    if (!query || !master.Active())
        return;
    // A query without a parameter named like a master field is left open with the rows it has,
    // which saves running it again for each master record.
    bool linked = false;
    for (int i = 0; i < query->ParamCount(); ++i) {
        dataset::TParam& p = query->Params(i);
        if (dataset::TField* f = master.FindField(p.Name())) {
            p.SetValue(f->Value());
            linked = true;
        }
    }
    if (!linked)
        return;
    // The rows already fetched belong to the previous parameter values; only closing and opening
    // runs the query with the new ones.
    query->Close();
    query->Open();
}

}  // namespace

// Breaks a text into lines no wider than the width, filling each line with as many words as fit.
// Line feeds start a new line and an empty paragraph gives an empty line, so an empty text still
// gives one line.
QStringList WrapText(const TQrTextMeasurer& measurer, const TQrFont& font, const QString& text, double width)
{
    QStringList lines;
    for (const QString& paragraph : QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'))) {
        // Most texts fit their width as they are: one measurement.
        if (measurer.TextWidth(font, paragraph) <= width + kEpsilon) {
            // Runs of spaces are collapsed here too, as the word splitting below does for longer
            // paragraphs.
            lines << paragraph.simplified();
            continue;
        }
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString line;
        for (QString word : words) {
            QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (measurer.TextWidth(font, candidate) <= width + kEpsilon) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                lines << line;
                line.clear();
            }
            // A word wider than the width is broken at characters.
            while (measurer.TextWidth(font, word) > width + kEpsilon && word.size() > 1) {
                // Starting at one character guarantees progress even when a single character is
                // wider than the width. With characters 1 wide and a width of 5, "abcdefghijkl"
                // gives "abcde" and "fghij", and "kl" stays as the start of the next line.
                int n = 1;
                while (n < word.size() && measurer.TextWidth(font, word.left(n + 1)) <= width + kEpsilon)
                    ++n;
                lines << word.left(n);
                word = word.mid(n);
            }
            line = word;
        }
        lines << line;
    }
    return lines;
}

QString TQrPage::PlainText() const
{
    std::vector<const TQrPageItem*> texts;
    for (const TQrPageItem& i : Items)
        if (i.Type == TQrPageItem::Kind::Text)
            texts.push_back(&i);
    std::stable_sort(texts.begin(), texts.end(), [](const TQrPageItem* a, const TQrPageItem* b) {
        if (std::fabs(a->Baseline - b->Baseline) > 0.5)
            return a->Baseline < b->Baseline;
        return a->X < b->X;
    });
    // Each text item becomes a line of its own, so two texts standing side by side in a band give
    // two lines here.
    QStringList lines;
    for (const TQrPageItem* i : texts)
        lines << i->Text;
    return lines.join(QLatin1Char('\n'));
}

// A null dataset or an empty name is dropped silently, so callers may pass the result of a failed
// lookup. Duplicate names are kept, but Find returns the one added first.
void TQrDataSources::Add(const QString& name, dataset::TDataSet* dataSet)
{
    if (dataSet && !name.isEmpty())
        m_sets.emplace_back(name, dataSet);
}

dataset::TDataSet* TQrDataSources::Find(const QString& name) const
{
    for (const auto& [n, ds] : m_sets)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return Fallback ? Fallback(name) : nullptr;
}

// --- the layout ----------------------------------------------------------------------------------

class TQrLayout::Context : public TQrEvalContext {
public:
    Context(TQrLayout& layout) : m_layout(layout) {}
    dataset::TDataSet* FindDataSet(const QString& name) override { return m_layout.m_sources.Find(name); }
    // The open page joins m_pages only when it is finished, so the count of finished pages is its
    // offset: with first number 1 and two pages done, the page being filled is 3.
    int PageNumber() const override { return m_layout.m_firstPageNumber + int(m_layout.m_pages.size()); }
    void UnknownFunction(const QString& name) override
    {
        // Names differing only in case count as one, since function names are looked up without
        // regard to case.
        if (!m_layout.m_unknown.contains(name, Qt::CaseInsensitive))
            m_layout.m_unknown << name;
    }
    void FunctionRefused(const QString& name, const QString& message) override
    {
        (void)name;
        // Compared by the message alone, so two functions refusing with the same words are listed
        // once.
        if (!m_layout.m_refused.contains(message))
            m_layout.m_refused << message;
    }
    bool ResetExpression(const QString& componentName) override
    {
        const TQrComponent* c = m_layout.m_report.FindComponent(componentName, TQrComponentType::Expression);
        if (!c)
            return false;
        // Resets the same parsed expression that the component prints and counts with; parsing it
        // again would make separate sums.
        m_layout.ExpressionOf(*c).Reset();
        return true;
    }

private:
    TQrLayout& m_layout;
};

// A band's drawn things relative to its top, and its height.
struct TQrLayout::Content {
    // Y and Baseline count from the band's top and X from the left margin until Put moves them
    // onto the page.
    std::vector<TQrPageItem> Items;
    double Height = 0;
};

// Parses every condition, group expression and expression component once. Bands and components are
// remembered by address, so the report must outlive the layout and its band and component lists
// must not be changed meanwhile.
TQrLayout::TQrLayout(TQrReport& report, const TQrTextMeasurer& measurer, TQrDataSources& sources)
    : m_report(report), m_measurer(measurer), m_sources(sources), m_context(std::make_unique<Context>(*this))
{
    for (const TQrBand& b : m_report.Bands) {
        if (!b.PrintCondition.trimmed().isEmpty())
            m_conditions.emplace(&b, TQrExpression::Parse(b.PrintCondition));
        if (b.Type == TQrBandType::GroupHeader) {
            const TQrBand* sub = b.Parent.isEmpty() ? nullptr : m_report.FindBand(b.Parent);
            // A header whose parent is a sub-detail band groups that band's rows; any other header
            // groups the master's. Headers and Expressions stay parallel, and the order of the
            // bands in the template gives the levels, 0 being the outermost.
            Groups& groups = sub && sub->Type == TQrBandType::SubDetail ? m_subDetailGroups[sub] : m_groups;
            groups.Headers.push_back(&b);
            groups.Expressions.push_back(TQrExpression::Parse(b.Expression));
        }
        for (const TQrComponent& c : b.Components) {
            if (c.Type == TQrComponentType::Expression)
                m_expressions.emplace(&c, TQrExpression::Parse(c.Expression));
            if (b.Type == TQrBandType::PageFooter)
                m_pageFooterComponents.insert(&c);
        }
    }
    // Collects the components in the headers and footers of sub-detail groups. Their aggregates
    // count sub-detail rows in PrintSubDetails, so PrintRecord has to leave them out of the
    // master's step.
    for (const auto& [sub, groups] : m_subDetailGroups)
        for (const TQrBand* header : groups.Headers)
            for (const TQrBand& b : m_report.Bands)
                if (&b == header ||
                    (b.Type == TQrBandType::GroupFooter && b.Parent.compare(header->Name, Qt::CaseInsensitive) == 0))
                    for (const TQrComponent& c : b.Components)
                        m_subDetailComponents.insert(&c);
}

TQrLayout::~TQrLayout() = default;

// Returns the one parsed expression of a component, parsing it if the constructor has not. Its
// aggregates live in that object, which is why evaluating, counting and resetting all go through
// here.
TQrExpression& TQrLayout::ExpressionOf(const TQrComponent& component)
{
    auto it = m_expressions.find(&component);
    if (it == m_expressions.end())
        it = m_expressions.emplace(&component, TQrExpression::Parse(component.Expression)).first;
    return it->second;
}

// Null when the report names no dataset, when the name is not found or when the dataset is closed;
// the report then prints as one without rows.
dataset::TDataSet* TQrLayout::Master() const
{
    if (m_report.DataSet.isEmpty())
        return nullptr;
    dataset::TDataSet* ds = m_sources.Find(m_report.DataSet);
    return ds && ds->Active() ? ds : nullptr;
}

// The lowest position body bands may reach. Room is kept for every enabled page footer, even one
// whose print condition may fail later, so the limit is the same throughout a page: height 297,
// bottom margin 10 and a footer of 15 give 272.
double TQrLayout::BodyBottom() const
{
    double bottom = m_report.Page.PageHeight() - m_report.Page.Bottom;
    for (const TQrBand& b : m_report.Bands)
        if (b.Type == TQrBandType::PageFooter && b.Enabled)
            bottom -= b.Height;
    return bottom;
}

bool TQrLayout::ConditionHolds(const TQrBand& band)
{
    if (!band.Enabled)
        return false;
    auto it = m_conditions.find(&band);
    if (it == m_conditions.end())
        return true;
    const TQrValue v = it->second.Evaluate(*m_context);
    // Only a logical true prints the band. A number, a text or an error, including a condition
    // that does not parse, leaves it out.
    return v.Kind == TQrKind::Logical && v.Bool;
}

// Evaluates the band's enabled components against the current records and turns them into items,
// without touching the page. The height returned may exceed the designed one when a component
// stretches, and the caller decides where the items go.
TQrLayout::Content TQrLayout::Build(const TQrBand& band)
{
    Content out;
    out.Height = band.Height;
    // The first item of each component placed, and how far each stretching
    // component grew beyond its designed height.
    std::vector<std::pair<const TQrComponent*, std::size_t>> firstItems;
    std::vector<std::pair<const TQrComponent*, double>> growths;
    for (const TQrComponent& c : band.Components) {
        if (!c.Enabled)
            continue;
        // Noted before it is known whether the component gives any items; the next entry's index
        // marks the end of its range, which may be empty.
        firstItems.emplace_back(&c, out.Items.size());
        TQrPageItem item;
        item.Source = c.Name;
        item.Font = c.Font;
        item.PenWidth = c.PenWidth;
        switch (c.Type) {
            case TQrComponentType::HLine:
            case TQrComponentType::VLine:
                // A horizontal line along the component's top, a vertical one
                // along its left edge.
                item.Type = TQrPageItem::Kind::Line;
                item.X = c.Left;
                item.Y = c.Top;
                if (c.Type == TQrComponentType::HLine)
                    item.Width = c.Width;
                else
                    item.Height = c.Height;
                out.Items.push_back(item);
                continue;
            case TQrComponentType::Rectangle:
            case TQrComponentType::Image:
                item.Type = c.Type == TQrComponentType::Image ? TQrPageItem::Kind::Image : TQrPageItem::Kind::Rectangle;
                item.X = c.Left;
                item.Y = c.Top;
                item.Width = c.Width;
                item.Height = c.Height;
                item.Picture = c.Picture;
                // A rectangle is drawn in any case, an image only when it has data.
                if (item.Type == TQrPageItem::Kind::Rectangle || !item.Picture.isEmpty())
                    out.Items.push_back(item);
                continue;
            default:
                break;
        }
        QString text;
        if (c.Type == TQrComponentType::Label) {
            text = c.Caption;
        } else if (c.Type == TQrComponentType::Expression) {
            text = DisplayText(ExpressionOf(c).Evaluate(*m_context), c.Mask);
        } else {
            dataset::TDataSet* ds = m_sources.Find(c.DataSet.isEmpty() ? m_report.DataSet : c.DataSet);
            dataset::TField* f = ds && ds->Active() ? ds->FindField(c.Field) : nullptr;
            // A missing dataset, a closed one or an unknown field shows the error mark, so that a
            // wrong binding is visible on paper and not mistaken for an empty value.
            if (!f) {
                text = ErrorMark();
            } else if (f->IsNull() || ds->IsEmpty()) {
                // Has to come before the numeric branch: FieldValue gives 0 for a NULL number,
                // while a NULL field is to print blank.
                text.clear();
            } else if (IsNumericField(*f)) {
                // The component's mask wins over the field's display format; with neither, the
                // number prints in the general format.
                const QString mask = c.Mask.isEmpty() ? f->DisplayFormat() : c.Mask;
                text = mask.isEmpty() ? DisplayText(FieldValue(*f)) : dataset::FormatFloat(mask, f->AsFloat());
            } else if (!c.Mask.isEmpty() && (f->DataType() == dataset::TFieldType::ftDate ||
                                             f->DataType() == dataset::TFieldType::ftDateTime)) {
                text = dataset::FormatDateTime(c.Mask, f->AsDateTime());
            } else {
                text = DisplayText(FieldValue(*f));
            }
        }
        const double lineHeight = m_measurer.LineHeight(c.Font);
        const double ascent = m_measurer.Ascent(c.Font);
        double width = c.Width;
        double left = c.Left;
        QStringList lines;
        // The box follows the text here. A right-aligned one keeps its right edge: Left 100, Width
        // 40 and a widest line of 60 move the left edge to 80, so the text still ends at 140.
        if (c.AutoSize && !c.WordWrap) {
            lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
            double widest = 0;
            for (const QString& l : lines)
                widest = std::max(widest, m_measurer.TextWidth(c.Font, l));
            if (c.Alignment == TQrAlignment::Right)
                left = c.Left + c.Width - widest;
            width = widest;
        } else if (c.WordWrap || c.AutoStretch) {
            lines = WrapText(m_measurer, c.Font, text, width);
        } else {
            // A text that neither wraps, stretches nor sizes itself is one line, so line feeds
            // become spaces.
            lines = QStringList{QString(text).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '))};
        }
        int shown = int(lines.size());
        // With a height of 10 and lines of 4, floor(2.5) shows two lines. The tolerance lets a
        // height of exactly three lines hold all three.
        if (!c.AutoStretch && !c.AutoSize) {
            // A fixed box shows the lines it holds, at least one.
            shown = std::max(1, std::min(shown, int(std::floor((c.Height + kEpsilon) / lineHeight))));
        }
        for (int i = 0; i < shown; ++i) {
            TQrPageItem line = item;
            line.Type = TQrPageItem::Kind::Text;
            line.Text = lines[i];
            const double w = m_measurer.TextWidth(c.Font, line.Text);
            line.Width = w;
            line.Height = lineHeight;
            line.Y = c.Top + i * lineHeight;
            line.Baseline = line.Y + ascent;
            switch (c.Alignment) {
                case TQrAlignment::Left:
                    line.X = left;
                    break;
                case TQrAlignment::Center:
                    line.X = left + (width - w) / 2;
                    break;
                case TQrAlignment::Right:
                    line.X = left + width - w;
                    break;
            }
            // An empty line gives no item but keeps its room, as the lines below are placed by
            // their index.
            if (!line.Text.isEmpty())
                out.Items.push_back(line);
        }
        if (c.AutoStretch) {
            out.Height = std::max(out.Height, c.Top + shown * lineHeight);
            // Only real growth is noted; a text shorter than its box does not pull up what stands
            // below.
            if (shown * lineHeight > c.Height + kEpsilon)
                growths.emplace_back(&c, shown * lineHeight - c.Height);
        }
    }
    // What stands under a component that grew moves down with it, and the
    // band keeps its room below them: a rule under the condition text stays
    // under all its lines.
    double moved = 0;
    for (std::size_t k = 0; k < firstItems.size() && !growths.empty(); ++k) {
        const TQrComponent& c = *firstItems[k].first;
        double shift = 0;
        // Positions are compared as designed, before any shift. If two components side by side end
        // at 9 and grew by 4 and 8, one designed at 10 moves down by 8, the larger growth.
        for (const auto& [grown, growth] : growths)
            if (grown != &c && c.Top >= grown->Top + grown->Height - kEpsilon)
                shift = std::max(shift, growth);
        if (shift <= 0)
            continue;
        // The items of this component end where those of the next enabled one begin.
        const std::size_t end = k + 1 < firstItems.size() ? firstItems[k + 1].second : out.Items.size();
        for (std::size_t i = firstItems[k].second; i < end; ++i) {
            TQrPageItem& item = out.Items[i];
            item.Y += shift;
            if (item.Type == TQrPageItem::Kind::Text)
                item.Baseline += shift;
            out.Height = std::max(out.Height, item.Y + std::max(item.Height, 0.0));
        }
        moved = std::max(moved, shift);
    }
    // Keeps the designed space at the bottom: a band of 20 whose parts moved by 8 is at least 28
    // high.
    out.Height = std::max(out.Height, band.Height + moved);
    return out;
}

// Puts a band's items at m_y and moves m_y below them. A band that does not fit goes whole to a
// new page if it can fit there, and is otherwise split between items. Each round of the loop
// places the content, or starts a page and goes on with what is left.
void TQrLayout::PlaceContent(Content content)
{
    for (;;) {
        const double room = BodyBottom() - m_y;
        if (content.Height <= room + kEpsilon) {
            for (TQrPageItem& i : content.Items)
                Put(std::move(i));
            m_y += content.Height;
            return;
        }
        // Tells whether anything stands below the headers. Without this test, a band too tall for
        // the room under the headers would keep starting empty pages.
        const bool pageHasBody = m_y > m_bodyTop + kEpsilon;
        if (m_inPageStart) {
            // Headers are drawn as they are: breaking them would start
            // the page again.
            for (TQrPageItem& i : content.Items)
                Put(std::move(i));
            m_y += content.Height;
            return;
        }
        // Leaves the page headers out and is therefore only an upper limit; the real room is
        // measured again once the new page has been started.
        const double fresh = BodyBottom() - m_report.Page.Top;
        if (content.Height <= fresh + kEpsilon && pageHasBody) {
            FinishPage();
            StartPage();
            // Start may itself have used the room (headers); try again.
            if (content.Height <= BodyBottom() - m_y + kEpsilon)
                continue;
        }
        // Taller than what is left of a page: break between lines; what
        // does not fit whole goes on with the next page.
        const double roomNow = BodyBottom() - m_y;
        Content rest;
        double cut = 0;
        for (TQrPageItem& i : content.Items) {
            if (i.Y + std::max(i.Height, 0.0) <= roomNow + kEpsilon)
                cut = std::max(cut, i.Y + i.Height);
        }
        bool placed = false;
        std::vector<TQrPageItem> keep;
        for (TQrPageItem& i : content.Items) {
            if (i.Y + i.Height <= roomNow + kEpsilon) {
                Put(std::move(i));
                placed = true;
            } else {
                keep.push_back(std::move(i));
            }
        }
        if (!placed && !pageHasBody) {
            // Nothing fits even on an empty page (one picture taller than
            // the page): it is drawn as it is rather than lost.
            for (TQrPageItem& i : keep)
                Put(std::move(i));
            m_y = BodyBottom();
            return;
        }
        // All items fitted and only blank height ran over, so no page is started for it; the next
        // band that needs room will do that.
        if (keep.empty()) {
            // The rest of the band is empty room: it ends this page.
            m_y = BodyBottom();
            return;
        }
        // Moves the remaining items up by what this page used. With 30 of room and five lines of
        // 10 in a band of 50, three lines are placed, cut and offset are 30, and the lines at 30
        // and 40 go on at 0 and 10 in a rest of height 20.
        double offset = content.Height;
        for (const TQrPageItem& i : keep)
            offset = std::min(offset, i.Y);
        offset = std::max(offset, cut);
        for (TQrPageItem& i : keep) {
            i.Y -= offset;
            i.Baseline -= offset;
        }
        rest.Items = std::move(keep);
        rest.Height = std::max(0.0, content.Height - offset);
        FinishPage();
        StartPage();
        content = std::move(rest);
        if (content.Items.empty())
            return;
    }
}

// The one step from band coordinates to page coordinates, so an item must pass through it once
// only; m_y is not moved here, which lets all items of a band share the same top.
void TQrLayout::Put(TQrPageItem item)
{
    item.X += m_report.Page.Left;
    item.Y += m_y;
    item.Baseline += m_y;
    m_page->Items.push_back(std::move(item));
}

// Called only after a band has printed. A band held back by its condition keeps its sums running
// until it does print.
void TQrLayout::ResetAfterPrint(const TQrBand& band)
{
    for (const TQrComponent& c : band.Components)
        if (c.Type == TQrComponentType::Expression && c.ResetAfterPrint)
            ExpressionOf(c).Reset();
}

void TQrLayout::PlaceInColumn(Content content)
{
    if (m_column == 0) {
        const double height = content.Height;
        PlaceContent(std::move(content));
        // Worked out after placing, since PlaceContent may have moved to a new page and the old
        // m_y would point to the wrong place.
        m_rowTop = m_y - height;
        m_rowBottom = m_y;
    } else {
        // The row's top is on this page: the band stands beside the first.
        const double shift = m_column * m_report.Page.UsableWidth() / m_report.Columns;
        m_y = m_rowTop;
        for (TQrPageItem& i : content.Items) {
            i.X += shift;
            Put(std::move(i));
        }
        m_rowBottom = std::max(m_rowBottom, m_rowTop + content.Height);
        // Leaves m_y under the tallest band of the row, so that the next row or a full-width band
        // does not overlap it.
        m_y = m_rowBottom;
    }
    m_column = (m_column + 1) % m_report.Columns;
}

void TQrLayout::Place(const TQrBand& band, bool withChildren)
{
    const bool inColumns = band.Type == TQrBandType::Detail && m_report.Columns > 1;
    // A full-width band ends the row of columns; the next detail starts again at the left.
    if (!inColumns)
        m_column = 0;
    // Evaluated before Build, so the expressions of a band that is held back are not evaluated at
    // all.
    if (ConditionHolds(band)) {
        if (inColumns)
            PlaceInColumn(Build(band));
        else
            PlaceContent(Build(band));
        ResetAfterPrint(band);
    }
    if (!withChildren)
        return;
    // Children follow their band even when its print condition failed; only a disabled parent
    // stops them. Placing a child places its own children in turn.
    for (const TQrBand& child : m_report.Bands)
        if (child.Type == TQrBandType::Child && child.Parent.compare(band.Name, Qt::CaseInsensitive) == 0 &&
            band.Enabled)
            Place(child);
}

// Opens a page and places what stands at its top: page headers, the mark of an incomplete report,
// the title on the first page, then column headers. The previous page must have gone through
// FinishPage, or its items are lost.
void TQrLayout::StartPage()
{
    m_page = std::make_unique<TQrPage>();
    m_page->Width = m_report.Page.PageWidth();
    m_page->Height = m_report.Page.PageHeight();
    m_y = m_report.Page.Top;
    m_column = 0;
    // Makes PlaceContent draw these bands without a page break, which would call StartPage again
    // from inside itself.
    m_inPageStart = true;
    bool markPlaced = m_incomplete.isEmpty();
    auto placeMark = [&] {
        TQrPageItem mark;
        mark.Source = QStringLiteral("NeuplnaSestava");
        mark.Font = m_report.Font;
        mark.Font.Bold = true;
        mark.Text = m_incomplete;
        mark.X = m_report.Page.Left;
        mark.Y = m_y;
        mark.Height = m_measurer.LineHeight(mark.Font);
        mark.Width = m_measurer.TextWidth(mark.Font, mark.Text);
        mark.Baseline = m_y + m_measurer.Ascent(mark.Font);
        // Added directly, because the mark already has page coordinates and Put would add the
        // margin and m_y a second time.
        m_page->Items.push_back(mark);
        m_y += mark.Height;
        markPlaced = true;
    };
    for (const TQrBand& b : m_report.Bands)
        if (b.Type == TQrBandType::PageHeader) {
            Place(b);
            // The mark goes under the first enabled page header, and at the top of the page when
            // there is none.
            if (!markPlaced && b.Enabled)
                placeMark();
        }
    if (!markPlaced)
        placeMark();
    // No page is finished yet, so this is the first one.
    if (m_pages.empty())
        for (const TQrBand& b : m_report.Bands)
            if (b.Type == TQrBandType::Title)
                Place(b);
    for (const TQrBand& b : m_report.Bands)
        if (b.Type == TQrBandType::ColumnHeader)
            Place(b);
    m_inPageStart = false;
    // PlaceContent compares m_y with this to tell whether the page holds anything besides its
    // headers.
    m_bodyTop = m_y;
}

// Prints the page footers in the room BodyBottom kept for them and moves the page to the finished
// ones. Calling it with no page open does nothing.
void TQrLayout::FinishPage()
{
    if (!m_page)
        return;
    m_y = BodyBottom();
    for (const TQrBand& b : m_report.Bands)
        if (b.Type == TQrBandType::PageFooter && ConditionHolds(b)) {
            // Built while the page is still open, so PageNumber gives this page's number. The
            // items go straight to Put, since PlaceContent could start another page from here.
            Content c = Build(b);
            for (TQrPageItem& i : c.Items)
                Put(std::move(i));
            m_y += b.Height;
            ResetAfterPrint(b);
        }
    m_pages.push_back(std::move(*m_page));
    m_page.reset();
    // Reported as soon as the page is stored; PAGECOUNT marks in it are still unreplaced then, as
    // the total is known only at the end.
    if (OnPageReady)
        OnPageReady(int(m_pages.size()) - 1);
}

void TQrLayout::PrintGroupFooters(const Groups& groups, int fromLevel)
{
    // Inner groups close before outer ones: with three levels and fromLevel 1, the footers of
    // level 2 print first, then those of level 1, and level 0 stays open.
    for (int level = int(groups.Headers.size()) - 1; level >= fromLevel; --level)
        for (const TQrBand& b : m_report.Bands)
            if (b.Type == TQrBandType::GroupFooter &&
                b.Parent.compare(groups.Headers[level]->Name, Qt::CaseInsensitive) == 0)
                Place(b);
}

// Compares the group values of the current row with those of the last group, then closes and opens
// the levels that changed. It must run before the row is aggregated, so that the footers show sums
// without the new row. Unless first is set, ds must not be null and must have a row before the
// current one.
void TQrLayout::CheckGroups(Groups& groups, dataset::TDataSet* ds, bool first)
{
    if (groups.Headers.empty())
        return;
    QStringList values;
    for (TQrExpression& e : groups.Expressions)
        values << DisplayText(e.Evaluate(*m_context));
    // The outermost changed level decides: all levels inside it start again as well, even if their
    // own values are equal. If level 0 changes and level 1 keeps its value, both footers and both
    // headers print.
    int changed = -1;
    for (int i = 0; i < values.size(); ++i)
        if (first || values[i] != groups.Values.value(i)) {
            changed = i;
            break;
        }
    if (changed < 0)
        return;
    if (!first) {
        // The footers belong to the rows before: they print over the last
        // row of the group.
        ds->Prior();
        PrintGroupFooters(groups, changed);
        // Back to the new row before the headers are placed, since they show its values.
        ds->Next();
    }
    for (int level = changed; level < int(groups.Headers.size()); ++level) {
        const TQrBand& header = *groups.Headers[level];
        // No break before the first group, which already stands on a fresh page.
        if (header.NewPage && !first && header.Enabled) {
            FinishPage();
            StartPage();
        }
        Place(header);
    }
    groups.Values = values;
}

// Prints the sub-detail bands belonging to the current master row, each over its own dataset from
// the first row to the last. Without a master the datasets are read as they stand.
void TQrLayout::PrintSubDetails()
{
    dataset::TDataSet* master = Master();
    for (const TQrBand& sub : m_report.Bands) {
        if (sub.Type != TQrBandType::SubDetail || !sub.Enabled)
            continue;
        dataset::TDataSet* ds = m_sources.Find(sub.DataSet);
        if (!ds)
            continue;
        if (master)
            ReopenForMaster(*ds, *master);
        // Without rows the sub-detail headers are left out as well.
        if (!ds->Active() || ds->IsEmpty())
            continue;
        for (const TQrBand& h : m_report.Bands)
            if (h.Type == TQrBandType::SubDetailHeader && h.Parent.compare(sub.Name, Qt::CaseInsensitive) == 0)
                Place(h);
        auto groups = m_subDetailGroups.find(&sub);
        if (groups == m_subDetailGroups.end()) {
            for (ds->First(); !ds->Eof(); ds->Next())
                Place(sub);
            continue;
        }
        // The groups of the sub-detail start again under each master row
        // and close after its last row.
        bool first = true;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            // The group check comes before the row is counted, and the count before the band
            // prints: footers close the old sums, and running totals include the current row.
            CheckGroups(groups->second, ds, first);
            first = false;
            for (auto& [component, expression] : m_expressions)
                if (m_subDetailComponents.contains(component) && expression.HasAggregates())
                    expression.Aggregate(*m_context);
            Place(sub);
        }
        // The last group has no following row to close it, so all its levels are closed here.
        PrintGroupFooters(groups->second, 0);
    }
}

// The fixed order for one master row: close and open groups, count the row, print the details,
// count it for the page footer, then print the sub-details.
void TQrLayout::PrintRecord()
{
    CheckGroups(m_groups, Master(), m_firstRecord);
    m_firstRecord = false;
    m_anyRecord = true;
    // The aggregation step: every aggregate of the report counts the row,
    // whether or not the detail band prints it. Those of the page footer
    // count it once it stands on its page.
    for (auto& [component, expression] : m_expressions)
        if (!m_pageFooterComponents.contains(component) && !m_subDetailComponents.contains(component) &&
            expression.HasAggregates())
            expression.Aggregate(*m_context);
    for (const TQrBand& b : m_report.Bands)
        if (b.Type == TQrBandType::Detail)
            Place(b);
    // If the detail started a new page, the footer of the old page has been printed by now and
    // rightly lacks this row.
    for (auto& [component, expression] : m_expressions)
        if (m_pageFooterComponents.contains(component) && expression.HasAggregates())
            expression.Aggregate(*m_context);
    PrintSubDetails();
}

// Does one piece of work and returns, which lets Step look for a cancel between records. A single
// call may finish several pages or none.
void TQrLayout::Advance()
{
    switch (m_phase) {
        case Phase::Start: {
            StartPage();
            m_phase = Phase::Records;
            dataset::TDataSet* ds = Master();
            if (ds) {
                ds->First();
            } else {
                // A report without rows prints its detail once.
                for (const TQrBand& b : m_report.Bands)
                    if (b.Type == TQrBandType::Detail)
                        Place(b);
                PrintSubDetails();
                m_phase = Phase::End;
            }
            return;
        }
        case Phase::Records: {
            dataset::TDataSet* ds = Master();
            if (!ds || ds->Eof()) {
                m_phase = Phase::End;
                return;
            }
            PrintRecord();
            ds->Next();
            return;
        }
        case Phase::End: {
            // Without a record no group header was printed, so there is no group to close.
            if (m_anyRecord)
                PrintGroupFooters(m_groups, 0);
            for (const TQrBand& b : m_report.Bands)
                if (b.Type == TQrBandType::Summary)
                    Place(b);
            FinishPage();
            // Possible only now, when the last page is stored. LayoutComposite switches it off,
            // because there the total spans several reports.
            if (m_fillPageCount)
                FillPageCount(m_pages);
            m_phase = Phase::Done;
            return;
        }
        case Phase::Done:
            return;
    }
}

// Works on until at least one page is finished and returns whether more remains. The last page
// comes with false, so a caller must still take it.
bool TQrLayout::Step()
{
    const size_t before = m_pages.size();
    while (m_phase != Phase::Done && m_pages.size() == before) {
        // The open page is dropped on a cancel; pages already finished are kept.
        if (m_cancelled) {
            m_phase = Phase::Done;
            break;
        }
        Advance();
    }
    return m_phase != Phase::Done;
}

void TQrLayout::RunToEnd()
{
    while (Step()) {
    }
}

void FillPageCount(std::vector<TQrPage>& pages)
{
    const QString count = QString::number(pages.size());
    for (TQrPage& page : pages)
        for (TQrPageItem& item : page.Items)
            if (item.Type == TQrPageItem::Kind::Text && item.Text.contains(PageCountMark()))
                item.Text.replace(PageCountMark(), count);
}

// Lays several reports out one after another as one document with running page numbers. After a
// part of 3 pages the next begins with number 4, and if that has 2, PAGECOUNT gives 5 in both.
std::vector<TQrPage> LayoutComposite(const std::vector<TQrCompositePart>& parts, const TQrTextMeasurer& measurer,
                                     std::vector<int>* partPageCounts)
{
    std::vector<TQrPage> pages;
    if (partPageCounts)
        partPageCounts->clear();
    for (const TQrCompositePart& part : parts) {
        TQrLayout layout(*part.Report, measurer, *part.Sources);
        layout.SetFirstPageNumber(int(pages.size()) + 1);
        // The marks must survive each part: replaced here, they would show the part's own count.
        layout.SetFillPageCount(false);
        layout.RunToEnd();
        std::vector<TQrPage> made = layout.TakePages();
        if (partPageCounts)
            partPageCounts->push_back(int(made.size()));
        for (TQrPage& p : made)
            pages.push_back(std::move(p));
    }
    FillPageCount(pages);
    return pages;
}

// Lays one report out completely. The layout lives only for this call, so its sums, variables and
// run cache start empty each time.
std::vector<TQrPage> LayoutReport(TQrReport& report, const TQrTextMeasurer& measurer, TQrDataSources& sources,
                                  const QString& incompleteText)
{
    TQrLayout layout(report, measurer, sources);
    layout.SetIncompleteText(incompleteText);
    layout.RunToEnd();
    return layout.TakePages();
}

}  // namespace pelorn::reports::qr
