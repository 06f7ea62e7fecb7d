#pragma once

#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/forms/QqrOutput.h"
#include "reports/render/QqrRender.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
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

// Prints the report through the reports manager's run into the PDF file,
// keeping its pages in Pages; the file's text as pdftotext lays it out
// (runs of three or more blanks read as two), empty when nothing was
// printed. qpdf finds the file sound.
inline QString PrintToPdfText(TReportRec& report, const TPrepareRequest& request, const QString& pdf,
                              std::vector<TQrPage>* pages = nullptr)
{
    TQrReportOutput output;
    SetReportOutput(&output);
    TKeptPages file;
    file.OutputFile = pdf;
    output.Target = &file;
    const bool printed = RunManagedReport(report, false, request, QString(), 1, true);
    SetReportOutput(nullptr);
    if (pages)
        *pages = std::move(file.Pages);
    EXPECT_TRUE(printed);
    if (!printed)
        return {};
    QString text = RunPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    static const QRegularExpression gap(QStringLiteral(" {3,}"));
    text.replace(gap, QStringLiteral("  "));
    int exitCode = -1;
    RunPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &exitCode);
    EXPECT_EQ(exitCode, 0) << pdf.toStdString();
    return text;
}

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
