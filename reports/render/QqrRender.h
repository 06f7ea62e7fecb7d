#pragma once

#include "reports/engine/QqrLayout.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

// Measuring and painting report pages with Qt Gui. The layout measures
// text through TQtTextMeasurer; one painter draws a page of the page model
// onto any paint device: a PDF writer (real, searchable text with the
// fonts embedded), an image for the preview and the reference pictures, a
// printer.
namespace pelorn::reports::qr {

// The installed font a template's font name stands for: one fixed table
// (Arial and the sans-serif faces to Liberation Sans, Times New Roman to
// Liberation Serif, Courier New to Liberation Mono), any other name to
// DejaVu Sans, which covers Czech.
QString SubstituteFontFamily(const QString& templateFont);

// The Qt font of a template's font: the substituted family at the size in
// points, unhinted outlines.
QFont ReportQtFont(const TQrFont& f);

// Text metrics of the substituted fonts at a fixed fine resolution, so
// that every output sees the same widths.
class TQtTextMeasurer : public TQrTextMeasurer {
public:
    TQtTextMeasurer();
    ~TQtTextMeasurer() override;
    double TextWidth(const TQrFont& font, const QString& text) const override;
    double LineHeight(const TQrFont& font) const override;
    double Ascent(const TQrFont& font) const override;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

// The paper of a page as a printer or PDF writer takes it: the page's
// size in portrait with its orientation, no margins.
QPageLayout PageLayoutOf(const TQrPage& page);

// Draws one page; the device's resolution maps millimetres to its units.
void PaintPage(QPainter& painter, const TQrPage& page);

// Qt's PDF engine (PDF files, and printers, which get PDF) grows each
// page's content stream in memory and frees it at the next page; with the
// allocator's small default padding at the top of the heap every page's
// growth goes back to the system and comes again as fresh memory, about
// half the time of a dense report. For its lifetime the padding is large,
// then back to the allocator's default.
class TQrPdfHeapPadding {
public:
    TQrPdfHeapPadding();
    ~TQrPdfHeapPadding();
    TQrPdfHeapPadding(const TQrPdfHeapPadding&) = delete;
    TQrPdfHeapPadding& operator=(const TQrPdfHeapPadding&) = delete;
};

// Writes the pages to a PDF file titled with the report's title; false
// when the file cannot be written. The report's own writer writes it
// (QqrPdfWriter.h); a font it cannot embed sends the whole file through
// Qt's PDF engine.
bool WritePdf(const std::vector<TQrPage>& pages, const QString& fileName, const QString& title);
// The same through Qt's PDF engine (a painter on a PDF writer).
bool WritePdfThroughQt(const std::vector<TQrPage>& pages, const QString& fileName, const QString& title);

// One page as an image at the resolution (dots per inch), white behind.
QImage RenderPageImage(const TQrPage& page, double dpi);
// The same into Image, whose memory is used again when it has the page's
// size (fresh memory for a page image costs more than drawing the page).
void RenderPageImageInto(const TQrPage& page, double dpi, QImage& image);

// The letters, digits and signs of Czech report texts, for warming the
// font caches.
QString ReportSampleText();

// Fills the calling thread's font caches for the fonts: the measurer's
// metrics, and the glyphs of Czech text drawn at the resolution (the
// preview at 100 % draws at 96 dpi). The first page of a report in these
// fonts is then laid out and drawn without loading faces and rasterising
// glyphs first. Meant for idle time, never on the way to a page.
// Image, when given, receives the drawing of the sample (its memory made
// ready for a page image).
void WarmReportFonts(const TQrTextMeasurer& measurer, const std::vector<TQrFont>& fonts, double dpi,
                     QImage* image = nullptr);

}  // namespace pelorn::reports::qr
