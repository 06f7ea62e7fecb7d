/*
 * Turns report pages, whose positions and sizes are in millimetres, into painted output, and tells
 * the layout how much room text needs. The layout asks the measurer for widths and heights, which
 * come from cached font metrics at one fixed resolution; PaintPage later scales the same
 * millimetres to whatever device it is given. Both sides build their fonts through ReportQtFont,
 * so drawn text takes the room that was measured for it. PDF output goes to WriteReportPdf first
 * and reaches PaintPage only when a font cannot be embedded, while images are drawn by PaintPage
 * directly. The measurer's const methods change its cache without a lock, so one measurer must not
 * be used by two threads at once.
 */
#include "reports/render/QqrRender.h"

#include "reports/render/QqrPdfWriter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pelorn::reports::qr {

namespace {

// The resolution text is measured at: fine enough that hinting and
// rounding of glyph advances do not move a line break.
constexpr double kMeasureDpi = 1200.0;
constexpr double kMmPerInch = 25.4;

}  // namespace

// The size is given in points, not pixels, so one font description yields the right height on a 96
// dpi image and on a 1200 dpi PDF alike.
QFont ReportQtFont(const TQrFont& f)
{
    QFont font(SubstituteFontFamily(f.Name));
    font.setPointSizeF(f.Size);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    // Without hinting the glyph advances grow in proportion to the resolution, so a line measured
    // at 1200 dpi keeps its relative width on a coarse screen image.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

namespace {

QFont QtFont(const TQrFont& f) { return ReportQtFont(f); }

// Arial at 10 points in bold gives "Arial|10|100". The name goes in before substitution, so two
// names that map to one installed family get separate entries with equal metrics.
QString FontKey(const TQrFont& f)
{
    return QStringLiteral("%1|%2|%3%4%5")
        .arg(f.Name)
        .arg(f.Size)
        .arg(int(f.Bold))
        .arg(int(f.Italic))
        .arg(int(f.Underline));
}

}  // namespace

QString SubstituteFontFamily(const QString& templateFont)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("ARIAL"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ARIAL CE"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("HELVETICA"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("MS SANS SERIF"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("MICROSOFT SANS SERIF"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("TAHOMA"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("VERDANA"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("TIMES NEW ROMAN"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("TIMES NEW ROMAN CE"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("TIMES"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("COURIER NEW"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("COURIER NEW CE"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("COURIER"), QStringLiteral("Liberation Mono")},
    };
    // Trimming and upper-casing make " Arial " find the "ARIAL" entry, so a new key of the table
    // must be written in capitals.
    return table.value(templateFont.trimmed().toUpper(), QStringLiteral("DejaVu Sans"));
}

// Last and WidthsOf point at metrics owned by the Metrics hash. They stay valid when the hash
// grows, because it holds shared pointers and no entry is removed.
struct TQtTextMeasurer::Cache {
    // One pixel is enough: nothing is drawn here, the image only lends its resolution to the font
    // metrics.
    QImage Device{1, 1, QImage::Format_ARGB32};
    QHash<QString, std::shared_ptr<QFontMetricsF>> Metrics;

    Cache()
    {
        // 1200 / 25.4 * 1000 is 47244.09, rounded to 47244 dots per metre, which Qt turns back
        // into 1200 dpi.
        const int dpm = int(kMeasureDpi / kMmPerInch * 1000.0 + 0.5);
        Device.setDotsPerMeterX(dpm);
        Device.setDotsPerMeterY(dpm);
    }
    const QFontMetricsF& Of(const TQrFont& f)
    {
        // Reports measure run after run in one font: the last one is kept.
        if (Last && f == LastFont)
            return *Last;
        const QString key = FontKey(f);
        auto it = Metrics.find(key);
        if (it == Metrics.end())
            it = Metrics.insert(key, std::make_shared<QFontMetricsF>(QtFont(f), &Device));
        LastFont = f;
        Last = it->get();
        return *Last;
    }
    TQrFont LastFont;
    const QFontMetricsF* Last = nullptr;
    // Keyed by the text alone, so the entries hold for one font only; WidthsOf tells which.
    QHash<QString, double> Widths;
    const QFontMetricsF* WidthsOf = nullptr;
};

TQtTextMeasurer::TQtTextMeasurer() : m_cache(std::make_unique<Cache>()) {}
TQtTextMeasurer::~TQtTextMeasurer() = default;

double TQtTextMeasurer::TextWidth(const TQrFont& font, const QString& text) const
{
    const QFontMetricsF& metrics = m_cache->Of(font);
    // Widths of the texts of the last font are kept (column values repeat).
    if (&metrics != m_cache->WidthsOf) {
        // Comparing addresses is enough, since each font key has one metrics object for the life
        // of the cache. Without the clearing, a text would get the width it had in the previous
        // font.
        m_cache->Widths.clear();
        m_cache->WidthsOf = &metrics;
    }
    auto it = m_cache->Widths.constFind(text);
    if (it != m_cache->Widths.constEnd())
        return *it;
    // From device units to millimetres: an advance of 2400 units at 1200 dpi is 2400 * 25.4 / 1200
    // = 50.8 mm.
    const double width = metrics.horizontalAdvance(text) * kMmPerInch / m_cache->Device.logicalDpiX();
    // A bound on memory: the whole store is dropped and fills again from the texts that follow.
    if (m_cache->Widths.size() > 100000)
        m_cache->Widths.clear();
    m_cache->Widths.insert(text, width);
    return width;
}

double TQtTextMeasurer::LineHeight(const TQrFont& font) const
{
    return m_cache->Of(font).height() * kMmPerInch / m_cache->Device.logicalDpiY();
}

double TQtTextMeasurer::Ascent(const TQrFont& font) const
{
    return m_cache->Of(font).ascent() * kMmPerInch / m_cache->Device.logicalDpiY();
}

void PaintPage(QPainter& painter, const TQrPage& page)
{
    QPaintDevice* device = painter.device();
    // Device units per millimetre: about 3.78 at 96 dpi and 47.24 at 1200 dpi.
    const double fx = device->logicalDpiX() / kMmPerInch;
    const double fy = device->logicalDpiY() / kMmPerInch;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // Fonts and pens change seldom between items: each is set only when it
    // changes (every change is a state change of the PDF stream).
    std::optional<TQrFont> font;
    bool textPen = false;
    for (const TQrPageItem& item : page.Items) {
        // Lines and rectangles put their own pen on the painter, so the next text has to set the
        // black one again.
        if (item.Type != TQrPageItem::Kind::Text)
            textPen = false;
        switch (item.Type) {
            case TQrPageItem::Kind::Text:
                if (!textPen) {
                    painter.setPen(Qt::black);
                    textPen = true;
                }
                // The font is empty at the start, so the first text sets it whatever font the
                // caller left on the painter.
                if (!font || !(*font == item.Font)) {
                    font = item.Font;
                    painter.setFont(QtFont(item.Font));
                }
                painter.drawText(QPointF(item.X * fx, item.Baseline * fy), item.Text);
                break;
            case TQrPageItem::Kind::Line:
                // At least one device unit wide: a 0.1 mm line is 4.7 units at 1200 dpi, but only
                // 0.38 at 96 dpi, where it would fade.
                painter.setPen(QPen(Qt::black, std::max(1.0, item.PenWidth * fx)));
                painter.drawLine(QPointF(item.X * fx, item.Y * fy),
                                 QPointF((item.X + item.Width) * fx, (item.Y + item.Height) * fy));
                break;
            case TQrPageItem::Kind::Rectangle:
                painter.setPen(QPen(Qt::black, std::max(1.0, item.PenWidth * fx)));
                painter.drawRect(QRectF(item.X * fx, item.Y * fy, item.Width * fx, item.Height * fy));
                break;
            case TQrPageItem::Kind::Image: {
                // The picture is decoded at each painting; bytes Qt cannot decode leave the place
                // empty and the page goes on.
                const QImage image = QImage::fromData(item.Picture);
                if (!image.isNull())
                    painter.drawImage(QRectF(item.X * fx, item.Y * fy, item.Width * fx, item.Height * fy), image);
                break;
            }
        }
    }
    painter.restore();
}

QPageLayout PageLayoutOf(const TQrPage& page)
{
    const bool landscape = page.Width > page.Height;
    // QPageSize wants the portrait size and the orientation turns it: a page of 297 x 210 mm
    // becomes 210 x 297 with Landscape. A square page counts as portrait.
    const QSizeF portrait = landscape ? QSizeF(page.Height, page.Width) : QSizeF(page.Width, page.Height);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

TQrPdfHeapPadding::TQrPdfHeapPadding()
{
#ifdef __GLIBC__
    // The setting belongs to the whole process, not to this object, so with two overlapping
    // lifetimes the first one to end puts the default back for both.
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

TQrPdfHeapPadding::~TQrPdfHeapPadding()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 128 * 1024);
#endif
}

bool WritePdf(const std::vector<TQrPage>& pages, const QString& fileName, const QString& title)
{
    switch (WriteReportPdf(pages, fileName, title)) {
        case TQrPdfWriteResult::Written:
            return true;
        case TQrPdfWriteResult::Failed:
            return false;
        // Nothing has been written in this case, so the same file name can go to the other engine;
        // a Failed write is not tried again.
        case TQrPdfWriteResult::FontNotEmbeddable:
            break;
    }
    return WritePdfThroughQt(pages, fileName, title);
}

bool WritePdfThroughQt(const std::vector<TQrPage>& pages, const QString& fileName, const QString& title)
{
    // Declared first so that it is destroyed last, after the painter and the writer have freed
    // their streams.
    const TQrPdfHeapPadding padding;
    QPdfWriter writer(fileName);
    writer.setResolution(int(kMeasureDpi));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Pelorn"));
    // Starting the painter begins the first page, so its paper must be set before that.
    if (!pages.empty())
        writer.setPageLayout(PageLayoutOf(pages.front()));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // A new layout takes effect with the next page, hence before newPage; this lets each
            // page have its own size and orientation.
            writer.setPageLayout(PageLayoutOf(pages[i]));
            writer.newPage();
        }
        PaintPage(painter, pages[i]);
    }
    return painter.end();
}

QImage RenderPageImage(const TQrPage& page, double dpi)
{
    QImage image;
    RenderPageImageInto(page, dpi, image);
    return image;
}

void RenderPageImageInto(const TQrPage& page, double dpi, QImage& image)
{
    // Rounded to whole pixels: A4 at 96 dpi gives 793.7 x 1122.5, so 794 x 1123.
    const int w = int(page.Width / kMmPerInch * dpi + 0.5);
    const int h = int(page.Height / kMmPerInch * dpi + 0.5);
    if (image.size() != QSize(w, h) || image.format() != QImage::Format_RGB32)
        image = QImage(w, h, QImage::Format_RGB32);
    // PaintPage takes its scale from the image, so the resolution must be set before painting; 96
    // dpi is 3780 dots per metre.
    const int dpm = int(dpi / kMmPerInch * 1000.0 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A reused image still holds the previous page and a new one holds undefined pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page);
    painter.end();
}

QString ReportSampleText()
{
    return QStringLiteral(
        "AÁBCČDĎEÉĚFGHIÍJKLMNŇOÓPQRŘSŠTŤUÚŮVWXYÝZŽ aábcčdďeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž "
        "0123456789 ,.-:;/()%+*=<>'\"!?&#@_§°");
}

void WarmReportFonts(const TQrTextMeasurer& measurer, const std::vector<TQrFont>& fonts, double dpi, QImage* image)
{
    // Unhinted glyphs are drawn and kept per fraction of a pixel where they
    // start: the sample is drawn at eight such fractions.
    constexpr int kFractions = 8;
    const QString sample = ReportSampleText();
    // At 96 dpi a pixel is 0.265 mm, so the copy with k = 3 starts 3/8 of it, 0.099 mm, right of
    // the 5 mm margin.
    const double pixel = kMmPerInch / dpi;
    TQrPage page;
    page.Width = 10;
    double y = 5;
    for (const TQrFont& font : fonts) {
        const double width = measurer.TextWidth(font, sample);
        const double height = measurer.LineHeight(font);
        const double ascent = measurer.Ascent(font);
        // Room for 5 mm on both sides and for the shift of less than one pixel.
        page.Width = std::max(page.Width, width + 10 + pixel);
        for (int k = 0; k < kFractions; ++k) {
            TQrPageItem item;
            item.Text = sample;
            item.Font = font;
            item.X = 5 + pixel * k / kFractions;
            item.Width = width;
            item.Height = height;
            item.Baseline = y + ascent;
            y += height;
            page.Items.push_back(std::move(item));
        }
    }
    page.Height = y + 5;
    if (image) {
        // An A4 page, the sample drawn at its top.
        page.Width = std::max(page.Width, 210.0);
        // With at least A4 size the image can be used again for an A4 page at the same resolution
        // without new memory, unless the samples needed a larger one.
        page.Height = std::max(page.Height, 297.0);
        RenderPageImageInto(page, dpi, *image);
    } else {
        (void)RenderPageImage(page, dpi);
    }
}

}  // namespace pelorn::reports::qr
