#pragma once

#include "reports/engine/QqrLayout.h"

#include <QString>

#include <vector>

// The report's own PDF writer: the page model straight into PDF objects,
// one compressed content stream per page, each font embedded once per file
// with only the glyphs the report uses (TrueType outlines under
// Identity-H, with a ToUnicode map so the text stays searchable), pictures
// as image objects. It draws what PaintPage draws: texts at their baselines
// in the substituted fonts, lines, frames and pictures.
namespace pelorn::reports::qr {

enum class TQrPdfWriteResult {
    Written,
    // A font of the pages has no TrueType outlines to embed; nothing was
    // written (the caller writes through Qt's PDF engine instead).
    FontNotEmbeddable,
    // The file could not be written.
    Failed,
};

TQrPdfWriteResult WriteReportPdf(const std::vector<TQrPage>& pages, const QString& fileName, const QString& title);

}  // namespace pelorn::reports::qr
