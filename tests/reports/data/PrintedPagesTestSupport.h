#pragma once

#include "reports/forms/QqrOutput.h"
#include "reports/render/QqrRender.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace pelorn::reports::qr::test {

// Runs one of poppler's or qpdf's tools; its standard output.
inline QString RunPdfTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes the PDF and keeps the pages it was made of.
class TKeptPages : public TQrPrinterTarget {
public:
    bool Print(const std::vector<TQrPage>& pages, const TQrPrintJob& job) override
    {
        Pages = pages;
        return TQrPrinterTarget::Print(pages, job);
    }
    std::vector<TQrPage> Pages;
};

// A printed page against its reference image, kept as the painter's are
// (PELORN_REGENERATE_REFERENCES=1 writes it anew after a change of the
// layout checked by eye).
inline void ExpectPageLikeReference(const TQrPage& page, const QString& reference)
{
    const QImage image = RenderPageImage(page, 60).convertToFormat(QImage::Format_RGB32);
    if (qgetenv("PELORN_REGENERATE_REFERENCES") == "1") {
        EXPECT_TRUE(image.save(reference));
        return;
    }
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    ASSERT_EQ(image.size(), expected.size());
    EXPECT_LE(ImageDifference(image, expected), 0.002);
}

}  // namespace pelorn::reports::qr::test
