/*
 * Turns the fields of a data set into a report template with bands for page header, column labels,
 * detail rows, groups and totals. The public functions gather one set of inputs, from stored
 * settings or grid columns, and a Generator lays the template out in a single run. The column
 * labels come first, because fitting them may shrink the font or turn the page, and the later
 * bands measure with the outcome. Detail fields and sums take their positions from the columns
 * placed there. Names are made unique last, when no step looks a band up by name any more.
 */
#include "reports/engine/QqrAutoReport.h"

#include "foundation/FStrUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepRun.h"
#include "reports/engine/QqrLayout.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace pelorn::reports::qr {

using dataset::TField;
using dataset::TFieldType;

namespace {

// The gap after each column label, and the extra width of a sum over its
// column (it reaches into the gap on its left).
constexpr double kColumnGap = 10;

bool IsFloatField(const TField& f)
{
    return f.DataType() == TFieldType::ftFloat || f.DataType() == TFieldType::ftCurrency;
}

// The mask of a float field's column and sums: its display format; an
// amount of money without one is printed as the grids show amounts, with
// two decimals and the digits grouped (the currency is not repeated on
// every row: a column of amounts may be of a foreign currency too).
QString FloatMask(const TField& f)
{
    // Other types, integers included, get an empty mask even when the field has a display format.
    if (!IsFloatField(f))
        return QString();
    // The field's own format wins; the fallback is only for currency fields without one.
    if (f.DisplayFormat().isEmpty() && f.Currency())
        return QStringLiteral("#,##0.00");
    return f.DisplayFormat();
}

// Labels, detail fields and sums share this rule, so a number, its caption and its total line up
// on the same edge.
TQrAlignment AlignmentOf(const TField& f) { return f.IsNumeric() ? TQrAlignment::Right : TQrAlignment::Left; }

// Semicolons and line breaks both separate, and blank parts are dropped: "A; B" followed by an
// empty line and "C" gives A, B, C. An empty text gives an empty list, which Run takes for the
// columns to mean the fields of the data set.
QStringList SplitList(const QString& text)
{
    QStringList out;
    for (const QString& part : QString(text).replace(QLatin1Char(';'), QLatin1Char('\n')).split(QLatin1Char('\n')))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

// The value of a "name=value" line for the field; nothing when absent.
std::optional<QString> ListValue(const QStringList& lines, const QString& field)
{
    for (const QString& line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without "=" or with nothing before it is passed over. Names match whatever their
        // case, and the first matching line wins.
        if (eq > 0 && line.left(eq).trimmed().compare(field, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

// A column's caption wraps between its words only. The width its longest
// word needs; a caption of no words needs none.
double LongestWordWidth(const TQrTextMeasurer& measurer, const TQrFont& font, const QString& caption)
{
    double widest = 0;
    // Rounded up, so that a label of this width holds the whole word: 41.2 becomes 42.
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, std::ceil(measurer.TextWidth(font, word)));
    return widest;
}

// The caption with every word wider than Width cut short with "…", so that
// a column held narrow by its maximum width never breaks a word letter by
// letter.
QString FittedCaption(const TQrTextMeasurer& measurer, const TQrFont& font, const QString& caption, double width)
{
    const QString ellipsis = QString(QChar(0x2026));
    // Splitting and joining again also reduces a run of spaces in the caption to a single one.
    QStringList words = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) {
        if (measurer.TextWidth(font, word) <= width)
            continue;
        // The loop stops at one letter, so in a very narrow column the letter with its ellipsis
        // may still be wider than the width.
        while (word.size() > 1 && measurer.TextWidth(font, word + ellipsis) > width)
            word.chop(1);
        word += ellipsis;
    }
    return words.join(QLatin1Char(' '));
}

// Good for one run: Run moves the finished report out of m_r. The data set, the inputs and the
// measurer are held by reference and have to live until Run returns.
class Generator {
public:
    Generator(dataset::TDataSet& ds, const TAutoReportInputs& in, const TQrTextMeasurer& m) : m_ds(ds), m_in(in), m_m(m)
    {
    }

    TAutoReportResult Run();

private:
    std::vector<TARColumnInfo> BuildColumnInfos(const QStringList& names);
    bool LayoutColumnHeaders(TQrBand& band, bool wrapAllowed, bool nameUnplaced);
    void BuildColumnHeaderBand();
    void BuildTitleBand();
    void BuildPageHeaderBand();
    void BuildDetailBand();
    void BuildPageFooterBand();
    void BuildSummaryBand();
    void BuildGroupBands(const TARColumnInfo& group, int index);
    void BuildSumsBand(TQrBand& band, bool separator, int level);
    void AddCountAndLevelMarks(TQrBand& band, int level, bool madeRow);
    double BandWidth() const { return m_r.Page.UsableWidth(); }
    double LineHeight(const TQrFont& f) const { return m_m.LineHeight(f); }
    TQrFont FontOfSize() const { return m_r.Font; }
    // The "DataSet.Field" form by which expressions name a field; the data set's name is used even
    // when the report itself is detached from it.
    QString Ref(const TField& f) const { return m_ds.Name() + QLatin1Char('.') + f.FieldName(); }
    bool Overlaps(const TQrBand& band, double left, double top, double right, double bottom,
                  const TQrComponent* except = nullptr) const;

    dataset::TDataSet& m_ds;
    const TAutoReportInputs& m_in;
    const TQrTextMeasurer& m_m;
    TQrReport m_r;
    // The layout fills in position, width and Placed for m_columns, and the detail and sum bands
    // read them. m_groups stands in the order of the group levels, the first being level 1.
    std::vector<TARColumnInfo> m_columns, m_sums, m_groups;
    // Captions of the columns too wide for the page. Each layout attempt starts the list afresh,
    // and the page header prints what the last one left.
    QStringList m_unplaced;
    // Rows of column labels in the last layout; 0 when no column could be placed.
    int m_rows = 0;
};

// Looks up the fields in the order of the names. A name the data set does not know is skipped
// without an error, and a name given twice yields two entries. The limits and ratios are matched
// by the field's own name, not by the spelling in the list.
std::vector<TARColumnInfo> Generator::BuildColumnInfos(const QStringList& names)
{
    std::vector<TARColumnInfo> out;
    for (const QString& name : names) {
        TField* f = m_ds.FindField(name);
        if (!f)
            continue;
        TARColumnInfo c;
        c.Field = f;
        // A value that is not a number counts as 0: no limit.
        if (auto v = ListValue(m_in.MinWidths, f->FieldName())) {
            bool ok = false;
            // Whole numbers only: "12.5" does not convert and so sets no limit.
            const int mm = v->toInt(&ok);
            c.MinWidth = ok ? mm : 0;
        }
        if (auto v = ListValue(m_in.MaxWidths, f->FieldName())) {
            bool ok = false;
            const int mm = v->toInt(&ok);
            c.MaxWidth = ok ? mm : 0;
        }
        if (auto v = ListValue(m_in.WidthRatios, f->FieldName())) {
            bool ok = false;
            // The conversion reads a decimal point only, so "1,5" is turned into 1.5 first. An
            // unreadable ratio becomes 0; the layout then takes the width from the minimum width
            // and the caption's longest word.
            const double ratio = QString(*v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            c.WidthRatio = ok ? ratio : 0;
        }
        out.push_back(c);
    }
    return out;
}

// Tells whether the given rectangle meets an enabled component of the band other than the excepted
// one.
bool Generator::Overlaps(const TQrBand& band, double left, double top, double right, double bottom,
                         const TQrComponent* except) const
{
    for (const TQrComponent& c : band.Components) {
        if (&c == except || !c.Enabled)
            continue;
        // The comparisons are strict, so rectangles that merely touch do not overlap: a row from 4
        // to 16 leaves the space from 16 on free.
        if (left < c.Left + c.Width && c.Left < right && top < c.Top + c.Height && c.Top < bottom)
            return true;
    }
    return false;
}

// Lays out one label per column; false when a column overflowed the band
// and wrapping was not allowed (the labels placed so far stay for the
// caller to drop). A column wider than the whole band is never placed; with
// nameUnplaced it is listed instead of failing the layout.
bool Generator::LayoutColumnHeaders(TQrBand& band, bool wrapAllowed, bool nameUnplaced)
{
    // The call may be a repeat with a smaller font or a turned page, so whatever the previous
    // attempt left is dropped first.
    band.Components.clear();
    m_unplaced.clear();
    for (TARColumnInfo& c : m_columns)
        c.Placed = false;
    // x is where the next column would begin, with the gap after the previous one already counted
    // in; rowTop is the top of the current row of labels.
    double x = 0, rowTop = 0;
    m_rows = 0;
    const TQrFont font = m_r.Font;
    const double height = LineHeight(font);
    for (TARColumnInfo& c : m_columns) {
        const TField& f = *c.Field;
        static const QString forbidden = QStringLiteral(" /\\&%-");
        bool odd = false;
        for (QChar ch : forbidden)
            odd = odd || f.FieldName().contains(ch);
        // Such a field gets no column and is not listed as unplaced either. A sum over it still
        // prints, on a labelled row of its own in BuildSumsBand.
        if (!f.Visible() || f.IsBlob() || odd)
            continue;
        // The width is measured with the current font, so a smaller font narrows the column. The
        // limits apply in order and the last one wins: a natural width of 80 with ratio 1.5 gives
        // 120, a minimum of 150 raises it to 150, and a maximum of 100 then cuts it to 100.
        const double natural = m_m.TextWidth(font, QString(f.DisplayWidth(), QLatin1Char('X')));
        double width = std::round(natural * c.WidthRatio);
        if (c.MinWidth > 0)
            width = std::max(width, c.MinWidth);
        // As wide as the caption's longest word, unless the maximum width
        // says otherwise (the word is then cut short).
        width = std::max(width, LongestWordWidth(m_m, font, f.DisplayName()));
        if (c.MaxWidth > 0)
            width = std::min(width, c.MaxWidth);
        // Wrapping cannot help here, since the column would not fit on a row of its own. Failing
        // lets the caller try a smaller font or the landscape page before the column is given up.
        if (width > BandWidth()) {
            if (!nameUnplaced)
                return false;
            m_unplaced << f.DisplayName();
            continue;
        }
        // Counted only when a column is about to be placed, so the count stays 0 if each one is
        // skipped.
        if (m_rows == 0)
            m_rows = 1;
        double left = x;
        x = left + width + kColumnGap;
        // The gap after the column counts too. On a band 700 wide, two columns of 340 end at x =
        // 700 and fit; two of 345 reach 710, and the second wraps. A column at the left edge is
        // never moved on, as it has passed the width check and a new row would give it no more
        // room.
        if (x > BandWidth() && left > 0) {
            if (!wrapAllowed)
                return false;
            // The next row of labels begins one unit below the current one.
            rowTop = height + rowTop + 1;
            left = 0;
            x = width + kColumnGap;
            ++m_rows;
        }
        TQrComponent& label =
            band.Add(TQrComponentType::Label, QStringLiteral("Txt%1").arg(UpperFirstChar(f.FieldName())));
        label.Left = left;
        label.Top = rowTop;
        label.Width = width;
        label.Height = height;
        label.Font = font;
        label.Alignment = AlignmentOf(f);
        // Words are cut only where the maximum width went below the longest word; otherwise the
        // width already holds each of them.
        label.Caption = FittedCaption(m_m, font, f.DisplayName(), width);
        label.AutoStretch = true;
        label.WordWrap = true;
        // Kept for the later bands: the detail field stands at the same place in its band, and the
        // column's sum is positioned from it.
        c.Left = left;
        c.Top = rowTop;
        c.Width = width;
        c.Placed = true;
    }
    return true;
}

// Finds the font size and orientation in which the columns fit on one row. With size 10, a minimum
// of 8 and a free orientation it tries 10, 9 and 8 upright, then 10, 9 and 8 in landscape, and at
// last wraps at size 10 on the upright page. The size and orientation it settles on stay in m_r
// for the bands built afterwards.
void Generator::BuildColumnHeaderBand()
{
    TQrBand& band = m_r.AddBand(TQrBandType::ColumnHeader, QStringLiteral("ZahlaviSloupcu"));
    TQrBand& underline = m_r.AddBand(TQrBandType::Child, QStringLiteral("ZahlaviSloupcuPodtrzeni"));
    underline.Parent = band.Name;
    underline.Height = 5;
    TQrComponent& line = underline.Add(TQrComponentType::HLine, QString());
    line.Width = BandWidth();
    line.PenWidth = 0.26;

    const double size0 = m_r.Font.Size;
    auto shrinking = [&] {
        bool ok = LayoutColumnHeaders(band, false, false);
        // Whole steps down, never below the minimum: from 9.5 with a minimum of 8 only 8.5 is
        // tried, as 7.5 would be too small.
        while (!ok && m_r.Font.Size - 1 >= m_in.MinFontSize) {
            m_r.Font.Size -= 1;
            ok = LayoutColumnHeaders(band, false, false);
        }
        return ok;
    };
    bool ok = shrinking();
    // Only orientation 0 leaves the choice open; a fixed orientation goes straight on to wrapping.
    // The landscape attempt starts from the full size again, since the wider page may need no
    // shrinking.
    if (!ok && m_in.Orientation == 0) {
        m_r.Font.Size = size0;
        m_r.Page.Orientation = TQrOrientation::Landscape;
        ok = shrinking();
        if (!ok)
            m_r.Page.Orientation = TQrOrientation::Portrait;
    }
    if (!ok) {
        // Columns that do not fit even so continue on further rows of
        // labels (whatever the wrapping setting says): a printout never
        // leaves a column out silently. A column wider than the page is
        // named in the page header.
        m_r.Font.Size = size0;
        // With both flags set the layout cannot fail, so its result needs no check.
        LayoutColumnHeaders(band, true, true);
    }
    // Set again because the page may have been turned since the line was added.
    line.Width = BandWidth();
    band.Height = band.ComponentsBottom() + 2;
    // The labels are laid out even for a disabled header, since the detail fields and sums need
    // the column positions.
    band.Enabled = m_in.ColumnHeader;
}

// The band for an empty data set: the empty caption centred between two lines. Its condition is
// the opposite of the one on the detail and summary bands, so it stands in for them.
void Generator::BuildTitleBand()
{
    TQrBand& band = m_r.AddBand(TQrBandType::Title, QStringLiteral("ZahlaviSestavy"));
    band.PrintCondition = QStringLiteral("IsEmpty('%1')").arg(m_ds.Name());
    TQrComponent& label = band.Add(TQrComponentType::Label, QString());
    label.Font = m_r.Font;
    label.Caption = m_in.EmptyCaption;
    label.AutoSize = true;
    label.Width = m_m.TextWidth(label.Font, label.Caption);
    label.Height = LineHeight(label.Font);
    label.Top = 8;
    label.Left = (BandWidth() - label.Width) / 2;
    label.Alignment = TQrAlignment::Center;
    // Equal space above and below the caption: a line height of 12 gives 8 + 12 + 8 = 28, with the
    // lower line at 28.
    band.Height = label.Height + 2 * label.Top;
    TQrComponent& top = band.Add(TQrComponentType::HLine, QString());
    top.Width = BandWidth();
    TQrComponent& bottom = band.Add(TQrComponentType::HLine, QString());
    bottom.Width = BandWidth();
    bottom.Top = band.Height;
}

// Page number and date stand on the right, the title and the company on the left, and the
// description and the unplaced columns follow below across the full width. It reads m_unplaced, so
// the column labels have to be laid out before it.
void Generator::BuildPageHeaderBand()
{
    TQrBand& band = m_r.AddBand(TQrBandType::PageHeader, QStringLiteral("ZahlaviStrany"));
    const double h = LineHeight(m_r.Font);
    TQrComponent& page = band.Add(TQrComponentType::Expression, QStringLiteral("CisloStrany"));
    page.Expression = QStringLiteral("'%1 '+PAGENUMBER").arg(QStringLiteral("Strana"));
    page.Font = m_r.Font;
    // Room for five digits is reserved, because the width is fixed before the number of pages is
    // known.
    page.Width = m_m.TextWidth(page.Font, QStringLiteral("Strana 99999"));
    page.Height = h;
    page.Left = BandWidth() - page.Width;
    page.Alignment = TQrAlignment::Right;
    page.Enabled = m_in.PageNumber;
    // Derived from the page number even when that is switched off, so the company line stays in
    // the same place.
    const double secondRow = page.Top + page.Height + 1;
    if (m_in.DateFormat != 0) {
        TQrComponent& date = band.Add(TQrComponentType::Expression, QStringLiteral("DatumCas"));
        // Format 1 prints the report's date expression, any other non-zero format the current date
        // and time; 0 adds no date at all.
        date.Expression = m_in.DateFormat == 1 ? QStringLiteral("RepDatum") : QStringLiteral("Date+' '+Time");
        date.Font = m_r.Font;
        date.Width = m_m.TextWidth(date.Font, QStringLiteral("99.99.9999 99:99:99"));
        date.Height = h;
        date.Top = secondRow;
        date.Left = BandWidth() - date.Width;
        date.Alignment = TQrAlignment::Right;
        // The date follows the switch of the page number: without the number it is not printed
        // either.
        date.Enabled = m_in.PageNumber;
    }
    TQrComponent& title = band.Add(TQrComponentType::Label, QStringLiteral("NazevSestavy"));
    title.Font = m_r.Font;
    title.Font.Bold = true;
    title.Caption = m_in.Title;
    title.AutoSize = true;
    // Measured after the font was made bold, as bold text is wider.
    title.Width = m_m.TextWidth(title.Font, title.Caption);
    title.Height = LineHeight(title.Font);
    TQrComponent& company = band.Add(TQrComponentType::Expression, QStringLiteral("NastavenaFirma"));
    company.Expression = QStringLiteral("NastavenaFirma");
    company.Font = m_r.Font;
    company.AutoSize = true;
    company.Top = secondRow;
    company.Width = BandWidth() / 2;
    company.Height = h;
    double next = company.Top + company.Height + 1;
    if (!m_in.Description.isEmpty()) {
        TQrComponent& d = band.Add(TQrComponentType::Label, QStringLiteral("PodminkaVyberu"));
        d.Font = m_r.Font;
        d.Caption = m_in.Description;
        d.Top = next;
        d.Width = BandWidth();
        d.Height = h;
        d.AutoStretch = true;
        next = d.Top + d.Height + 1;
    }
    // Filled only by the wrapping layout; the attempts before it fail on a column that is too wide
    // instead of listing it.
    if (!m_unplaced.isEmpty()) {
        TQrComponent& u = band.Add(TQrComponentType::Label, QStringLiteral("NevytisteneSloupce"));
        u.Font = m_r.Font;
        u.Font.Bold = true;
        u.Caption = UnplacedColumnsText(m_unplaced);
        u.Top = next;
        u.Width = BandWidth();
        u.Height = h;
        u.AutoStretch = true;
        u.WordWrap = true;
        next = u.Top + u.Height + 1;
    }
    band.Height = secondRow + next;
}

// Adds one field per placed column, at the position and width of its label. Columns wrapped onto
// further rows keep their row here as well.
void Generator::BuildDetailBand()
{
    TQrBand& band = m_r.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    band.PrintCondition = QStringLiteral("IsNotEmpty('%1')").arg(m_ds.Name());
    for (const TARColumnInfo& c : m_columns) {
        if (!c.Placed)
            continue;
        const TField& f = *c.Field;
        // A logical value is printed through an expression, as "Ano" or "Ne", and so needs no data
        // field or mask.
        const bool logical = f.DataType() == TFieldType::ftBoolean;
        TQrComponent& comp = band.Add(logical ? TQrComponentType::Expression : TQrComponentType::DataField,
                                      UpperFirstChar(f.FieldName()));
        if (logical) {
            comp.Expression = QStringLiteral("IF(%1,'Ano','Ne')").arg(Ref(f));
        } else {
            comp.DataSet = m_ds.Name();
            comp.Field = f.FieldName();
            comp.Mask = FloatMask(f);
        }
        comp.Caption = f.DisplayLabel();
        comp.Alignment = AlignmentOf(f);
        comp.Font = m_r.Font;
        comp.Width = c.Width;
        comp.Top = c.Top;
        comp.Left = c.Left;
        comp.Height = LineHeight(m_r.Font);
        comp.AutoStretch = true;
        comp.WordWrap = m_in.DetailWordWrap;
    }
    // Found by its original name, which holds because the renaming comes only at the end of Run.
    const TQrBand* header = m_r.FindBand(QStringLiteral("ZahlaviSloupcu"));
    // Follows the header's height, which already spans its rows of labels: a header of 30 gives
    // 27. It never goes below 0.
    band.Height = std::max(0.0, (header ? header->Height : 0) - 3);
    // With sums only, the band is still built and merely switched off.
    band.Enabled = !m_in.SumsOnly;
}

void Generator::BuildPageFooterBand()
{
    TQrBand& band = m_r.AddBand(TQrBandType::PageFooter, QStringLiteral("PataStrany"));
    band.Height = 15;
}

// Adds the record count, the level marks or both as one expression. Level 0 is the grand total and
// has no stars; group level n has n of them. At level 2 with both settings the text is the count
// followed by two spaces and "**". The caller makes sure that at least one of the settings is on.
void Generator::AddCountAndLevelMarks(TQrBand& band, int level, bool madeRow)
{
    const QString marks(level, QLatin1Char('*'));
    TQrComponent* e = nullptr;
    if (m_in.RecordCount) {
        QString text = QStringLiteral("'%1: '+COUNT").arg(QStringLiteral("Záznamů"));
        if (level > 0 && m_in.LevelMarks)
            text += QStringLiteral("+'  %1'").arg(marks);
        e = &band.Add(TQrComponentType::Expression,
                      level == 0 ? QStringLiteral("PocetZaznamu") : QStringLiteral("PocetZaznamuS%1").arg(level));
        e->Expression = text;
    } else {
        e = &band.Add(TQrComponentType::Expression,
                      level == 0 ? QStringLiteral("ZnackaS") : QStringLiteral("ZnackaS%1").arg(level));
        e->Expression = QStringLiteral("'%1'").arg(marks);
    }
    e->Font = m_r.Font;
    e->AutoSize = true;
    e->Transparent = true;
    e->ResetAfterPrint = true;
    e->Width = m_m.TextWidth(e->Font, QStringLiteral("Záznamů: 999999  ") + marks);
    e->Height = LineHeight(e->Font);
    e->Enabled = false;  // not an obstacle to itself while it is placed
    double lowest = band.ComponentsBottom();
    // Below the labelled sum rows if there are any. Otherwise it goes on the top line beside the
    // column sums, if the space from the left edge is free; a sum under the first column usually
    // takes that space, and the text then moves below everything else.
    if (madeRow)
        e->Top = lowest;
    else if (!Overlaps(band, 0, 4, e->Width, 4 + e->Height, e))
        e->Top = 4;
    else
        e->Top = lowest + 1;
    e->Enabled = true;
}

// Fills a total band in two passes: sums over a placed column stand under that column, and the
// others follow on rows of their own with a caption. Level 0 is the summary, a higher level the
// footer of that group. The count and marks come after both passes, since they look for space the
// sums left free.
void Generator::BuildSumsBand(TQrBand& band, bool separator, int level)
{
    double bottom = 4;
    // The level suffix keeps the names of the total bands apart: "CelkemX" in the summary is
    // "CelkemXS2" in the footer of the second group.
    auto name = [level](const QString& stem) {
        return level == 0 ? stem : QStringLiteral("%1S%2").arg(stem).arg(level);
    };
    std::vector<TARColumnInfo*> rest;
    for (TARColumnInfo& s : m_sums) {
        const TARColumnInfo* column = nullptr;
        // Compared by field, not by name. If a column is listed twice, the sum goes under the last
        // one placed.
        for (const TARColumnInfo& c : m_columns)
            if (c.Placed && c.Field == s.Field)
                column = &c;
        if (!column) {
            rest.push_back(&s);
            continue;
        }
        const TField& f = *s.Field;
        TQrComponent& e =
            band.Add(TQrComponentType::Expression, name(QStringLiteral("Celkem%1").arg(UpperFirstChar(f.FieldName()))));
        e.Expression = QStringLiteral("SUM(%1)").arg(Ref(f));
        e.Font = m_r.Font;
        e.Font.Bold = true;
        e.Transparent = true;
        e.ResetAfterPrint = true;
        e.Mask = FloatMask(f);
        e.Alignment = AlignmentOf(f);
        e.Top = column->Top + 4;
        e.Width = column->Width + kColumnGap;
        // The right edge stays on the column's right edge and the extra width reaches to the left:
        // a column at 100 with width 60 gets a sum from 90 to 160.
        e.Left = column->Left + column->Width - e.Width;
        e.Height = LineHeight(e.Font);
        s.Placed = true;
        bottom = std::max(bottom, e.Top + e.Height);
    }
    bool madeRow = false;
    for (TARColumnInfo* s : rest) {
        const TField& f = *s->Field;
        QString labelName = name(QStringLiteral("TxtCelkem%1").arg(UpperFirstChar(f.FieldName())));
        // A column label may hold the name already: the label of a field "CelkemX" is also
        // "TxtCelkemX". Numbering starts at 2.
        for (int n = 2; m_r.NameTaken(labelName); ++n)
            labelName = name(QStringLiteral("TxtCelkem%1").arg(UpperFirstChar(f.FieldName()))) + QString::number(n);
        TQrComponent& label = band.Add(TQrComponentType::Label, labelName);
        label.Font = m_r.Font;
        label.Caption = QStringLiteral("%1: %2").arg(QStringLiteral("Celkem"), f.DisplayName());
        label.AutoSize = true;
        label.Width = m_m.TextWidth(label.Font, label.Caption);
        label.Height = LineHeight(label.Font);
        label.Top = bottom + 1;
        TQrComponent& e =
            band.Add(TQrComponentType::Expression, name(QStringLiteral("Celkem%1").arg(UpperFirstChar(f.FieldName()))));
        e.Expression = QStringLiteral("SUM(%1)").arg(Ref(f));
        e.Font = m_r.Font;
        e.Font.Bold = true;
        e.AutoSize = true;
        e.Transparent = true;
        e.ResetAfterPrint = true;
        e.Mask = FloatMask(f);
        e.Left = label.Left + label.Width + kColumnGap;
        e.Top = label.Top;
        // The total is not known yet, so a width for hundreds of millions with two decimals is
        // reserved.
        e.Width = m_m.TextWidth(e.Font, QStringLiteral("999 999 999,99"));
        e.Height = LineHeight(e.Font);
        if (!madeRow) {
            // The first row moves up beside the column sums when nothing
            // else stands there (its own label counts).
            if (!Overlaps(band, label.Left, 4, e.Left + e.Width, 4 + e.Height, &e)) {
                // With a line height of 12 and column sums from 4 to 16, the row was set at 17 and
                // moves up to 4 if those sums stand clear of it. Without column sums its label is
                // at 5, overlaps the tested space itself, and the row stays there.
                label.Top = 4;
                e.Top = 4;
            }
        }
        madeRow = true;
        s->Placed = true;
        bottom = std::max(label.Top + label.Height, e.Top + e.Height) + 1;
    }
    if (m_in.RecordCount || m_in.LevelMarks)
        AddCountAndLevelMarks(band, level, madeRow);
    if (separator) {
        TQrComponent& line = band.Add(TQrComponentType::HLine, QString());
        line.Width = BandWidth();
        line.PenWidth = 0.26;
    }
    band.Height = band.ComponentsBottom() + 2;
}

// The grand totals after the last record, left out for an empty data set.
void Generator::BuildSummaryBand()
{
    TQrBand& band = m_r.AddBand(TQrBandType::Summary, QStringLiteral("CelkoveSoucty"));
    band.PrintCondition = QStringLiteral("IsNotEmpty('%1')").arg(m_ds.Name());
    for (TARColumnInfo& s : m_sums)
        s.Placed = false;
    BuildSumsBand(band, m_in.SummarySeparator, 0);
}

// Builds the header and the footer of one group level. The index counts from 0, while names and
// level marks count from 1, so the first group is S1 and has one star.
void Generator::BuildGroupBands(const TARColumnInfo& group, int index)
{
    const TField& f = *group.Field;
    const QString stem = UpperFirstChar(f.FieldName());
    TQrBand& header = m_r.AddBand(TQrBandType::GroupHeader, QStringLiteral("ZahlaviSkupinyS%1").arg(index + 1));
    header.Expression = Ref(f);
    // Only the outermost group may start a new page.
    header.NewPage = index == 0 && m_in.BreakFirstLevelGroups;
    TQrComponent& label = header.Add(TQrComponentType::Label, QStringLiteral("Txt%1S%2").arg(stem).arg(index + 1));
    label.Font = m_r.Font;
    label.Caption = QStringLiteral("%1:").arg(f.DisplayName());
    label.AutoSize = true;
    label.Top = 3;
    label.Width = m_m.TextWidth(label.Font, label.Caption);
    label.Height = LineHeight(label.Font);
    TQrComponent& value = header.Add(TQrComponentType::Expression, QStringLiteral("%1S%2").arg(stem).arg(index + 1));
    value.Expression = Ref(f);
    value.Font = m_r.Font;
    value.Font.Bold = true;
    value.AutoSize = true;
    value.Transparent = true;
    value.Mask = FloatMask(f);
    value.Left = label.Left + label.Width + kColumnGap;
    value.Top = label.Top;
    value.Width = m_m.TextWidth(value.Font, QString(f.DisplayWidth(), QLatin1Char('X')));
    value.Height = LineHeight(value.Font);
    header.Height = header.ComponentsBottom() + 1;
    // A header that is switched off is still created, because the footer refers to it as its
    // parent.
    header.Enabled = m_in.GroupHeaders;
    TQrBand& footer = m_r.AddBand(TQrBandType::GroupFooter, QStringLiteral("PataSkupinyS%1").arg(index + 1));
    footer.Parent = header.Name;
    for (TARColumnInfo& s : m_sums)
        s.Placed = false;
    BuildSumsBand(footer, m_in.GroupSeparator, index + 1);
}

// Sets up the page, resolves the field lists and builds the bands in a fixed order. The inputs are
// only read; what the layout changes, such as font size and orientation, changes in m_r and is
// reported in the result.
TAutoReportResult Generator::Run()
{
    TAutoReportResult result;
    m_r.Font = m_in.Font;
    m_r.Page.Left = m_in.Margins.Left;
    m_r.Page.Top = m_in.Margins.Top;
    m_r.Page.Right = m_in.Margins.Right;
    m_r.Page.Bottom = m_in.Margins.Bottom;
    for (auto [exact, side] :
         {std::pair{m_in.ExactLeft, &m_r.Page.Left}, std::pair{m_in.ExactTop, &m_r.Page.Top},
          std::pair{m_in.ExactRight, &m_r.Page.Right}, std::pair{m_in.ExactBottom, &m_r.Page.Bottom}})
        if (exact >= 0)
            *side = exact;
    m_r.DataSet = m_ds.Name();
    if (m_r.Font.Size < m_in.MinFontSize) {
        // Nothing fits a font below the minimum: an empty template.
        result.Report = std::move(m_r);
        // Read from the result, as m_r has just been moved away.
        result.FontSize = result.Report.Font.Size;
        return result;
    }
    const QStringList groups = SplitList(m_in.Groups);
    QStringList columns = SplitList(m_in.Columns);
    // Without a list of columns the fields of the data set are taken in their order, except the
    // group fields, whose value already stands in the group header. A group field named in the
    // list explicitly does get a column.
    if (columns.isEmpty())
        for (int i = 0; i < m_ds.FieldCount(); ++i) {
            const QString name = m_ds.Fields(i)->FieldName();
            if (!groups.contains(name, Qt::CaseInsensitive))
                columns << name;
        }
    m_groups = BuildColumnInfos(groups);
    m_columns = BuildColumnInfos(columns);
    m_sums = BuildColumnInfos(SplitList(m_in.Sums));

    // A detached report is not bound to the data set and gets no summary or group bands, but its
    // detail fields still name the data set.
    m_r.DataSet = m_in.DetachDataSet ? QString() : m_ds.Name();
    m_r.Title = m_in.Title;
    // Orientation 0 starts upright as well; BuildColumnHeaderBand may turn it later.
    m_r.Page.Orientation = m_in.Orientation == 2 ? TQrOrientation::Landscape : TQrOrientation::Portrait;

    // Has to come before the other bands: it decides the font size, the page width, the column
    // positions and the list of unplaced columns.
    BuildColumnHeaderBand();
    BuildTitleBand();
    if (m_in.PageHeader)
        BuildPageHeaderBand();
    BuildDetailBand();
    BuildPageFooterBand();
    if (!m_in.DetachDataSet) {
        if (!m_sums.empty() || m_in.RecordCount || m_in.LevelMarks)
            BuildSummaryBand();
        for (size_t i = 0; i < m_groups.size(); ++i)
            BuildGroupBands(m_groups[i], int(i));
    }
    RenameAllGeneratedComponents(m_r);
    // The header bands stand in the order the walk prints them.
    result.FontSize = m_r.Font.Size;
    // These values are taken from m_r before the report is moved out of it.
    result.Landscape = m_r.Page.Orientation == TQrOrientation::Landscape;
    result.HeaderRows = m_rows;
    result.Unplaced = m_unplaced;
    result.Report = std::move(m_r);
    return result;
}

}  // namespace

// Carries the stored settings over to the generator's inputs. Width ratios and exact margins are
// not part of the settings and keep their defaults.
TAutoReportInputs InputsFromSettings(const TAutoTemplateSettings& s, const TReportMargins& margins,
                                     const QString& title, const QString& description, bool detachDataSet)
{
    TAutoReportInputs in;
    in.SummarySeparator = s.GrandTotalSeparator;
    in.GroupSeparator = s.GroupSeparators;
    in.RecordCount = s.RecordCount;
    in.LevelMarks = s.GroupLevel;
    in.GroupHeaders = s.GroupHeaders;
    in.ColumnHeader = s.ColumnHeaders;
    in.PageNumber = s.PageNumber;
    in.PageHeader = s.PageHeader;
    in.MaxWidths = s.MaxWidths;
    in.MinWidths = s.MinWidths;
    in.Margins = margins;
    in.MinFontSize = s.MinFontSize;
    // An empty font name falls back to Arial, so that the text is measured with a definite font.
    in.Font.Name = s.Font.isEmpty() ? QStringLiteral("Arial") : s.Font;
    in.Font.Size = s.FontSize;
    in.WrapColumns = s.RowsMayWrap;
    in.SumsOnly = s.TotalsOnly;
    in.BreakFirstLevelGroups = s.SeparateFirstLevelGroups;
    in.Orientation = s.Orientation;
    in.DateFormat = s.DateFormat;
    in.EmptyCaption = s.EmptyText;
    in.Description = description;
    in.Title = title;
    in.Groups = s.Groups;
    in.Sums = s.Sums;
    in.Columns = s.Columns;
    in.DetachDataSet = detachDataSet;
    return in;
}

TAutoReportResult GenerateAutoReport(dataset::TDataSet& dataSet, const TAutoReportInputs& inputs,
                                     const TQrTextMeasurer& measurer)
{
    return Generator(dataSet, inputs, measurer).Run();
}

TAutoReportResult GenerateAutoReportFromSettings(dataset::TDataSet& dataSet, const TAutoTemplateSettings& settings,
                                                 const TReportMargins& margins, const QString& title,
                                                 const QString& description, bool detachDataSet,
                                                 const TQrTextMeasurer& measurer)
{
    // The temporary inputs live until the call returns, which is long enough for the generator
    // that refers to them.
    return GenerateAutoReport(dataSet, InputsFromSettings(settings, margins, title, description, detachDataSet),
                              measurer);
}

// Takes the columns from a grid in its order and adds a sum for each numeric one. Columns whose
// field the data set lacks are skipped; if none remains, the column list is empty and the
// generator falls back to the fields of the data set.
TAutoReportResult GenerateAutoReportFromGrid(dataset::TDataSet& dataSet, const std::vector<TGridColumn>& columns,
                                             const QString& title, const QString& description,
                                             const QString& emptyCaption, const TReportMargins& margins,
                                             const TQrTextMeasurer& measurer, const TGridReportPage& page)
{
    TAutoReportInputs in;
    QStringList names, sums;
    for (const TGridColumn& c : columns) {
        TField* f = dataSet.FindField(c.FieldName);
        if (!f)
            continue;
        // The ratio travels as a "name=value" line, the form BuildColumnInfos reads: 1.25 becomes
        // "X=1.25".
        in.WidthRatios << QStringLiteral("%1=%2").arg(f->FieldName(), QString::number(c.WidthRatio, 'g', 6));
        names << f->FieldName();
        if (f->IsNumeric())
            sums << f->FieldName();
    }
    in.Columns = names.join(QLatin1Char(';'));
    in.Sums = sums.join(QLatin1Char(';'));
    in.Title = title;
    in.Description = description;
    in.EmptyCaption = emptyCaption;
    in.Margins = margins;
    in.ExactLeft = page.Left;
    in.ExactTop = page.Top;
    in.ExactRight = page.Right;
    in.ExactBottom = page.Bottom;
    return GenerateAutoReport(dataSet, in, measurer);
}

// Gives bands and components names that are unique in the whole report, regardless of case. Parent
// links are names too and are not updated here, so a band that others refer to must come in with a
// unique name; the generator's band names are fixed or numbered by level and meet this.
void RenameAllGeneratedComponents(TQrReport& report)
{
    QSet<QString> taken;
    auto unique = [&taken](const QString& base) {
        QString name = base;
        // The first bearer keeps the plain name, later ones get 2, 3 and so on.
        for (int n = 2; taken.contains(name.toUpper()); ++n)
            name = base + QString::number(n);
        taken.insert(name.toUpper());
        return name;
    };
    // Bands go first and so keep their names: a field called "Detail" yields the component
    // "Detail2".
    for (TQrBand& b : report.Bands)
        b.Name = unique(b.Name.isEmpty() ? QStringLiteral("Band") : b.Name);
    auto kindName = [](TQrComponentType t) {
        switch (t) {
            case TQrComponentType::Label:
                return QStringLiteral("Label");
            case TQrComponentType::DataField:
                return QStringLiteral("DBText");
            case TQrComponentType::Expression:
                return QStringLiteral("Expr");
            case TQrComponentType::Image:
                return QStringLiteral("Image");
            default:
                // Lines end up here: the first unnamed one becomes "Shape", the next "Shape2".
                return QStringLiteral("Shape");
        }
    };
    for (TQrBand& b : report.Bands)
        for (TQrComponent& c : b.Components)
            c.Name = unique(c.Name.isEmpty() ? kindName(c.Type) : c.Name);
}

// Joins the captions into one sentence. An empty list would leave just the heading, so the page
// header checks for that first.
QString UnplacedColumnsText(const QStringList& captions)
{
    return QStringLiteral("Nevytištěné sloupce: ") + captions.join(QStringLiteral(", "));
}

}  // namespace pelorn::reports::qr
