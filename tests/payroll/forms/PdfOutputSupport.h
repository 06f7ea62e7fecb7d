#pragma once

// The report output of the payroll window tests: a preview and a grid
// report go to a PDF file instead of a window; qpdf checks the file and
// pdftotext gives its text.
#include "reports/data/QRepRun.h"
#include "tests/reports/data/PrintedPagesTestSupport.h"

#include <QString>

namespace pelorn::payroll::test {

// The grid report's title is kept.
class TPdfOutput : public reports::qr::TQrReportOutput {
public:
    TPdfOutput() { Target = &File; }
    void Preview(reports::TReportRec& report) override { Print(report, QString(), 1); }
    void GridReport(reports::TReportRec& gridReport, dataset::TDataSet& dataSet, const QString& title,
                    const QString& emptyText, bool, const QString& printer) override
    {
        Title = title;
        TQrReportOutput::GridReport(gridReport, dataSet, title, emptyText, false, printer);
    }
    // The text of the file written last (pdftotext), and whether qpdf finds
    // it sound.
    QString Text(bool& sound)
    {
        int exitCode = -1;
        reports::qr::test::RunPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), File.OutputFile}, &exitCode);
        sound = exitCode == 0;
        return reports::qr::test::RunPdfTool(QStringLiteral("pdftotext"),
                                             {QStringLiteral("-layout"), File.OutputFile, QStringLiteral("-")})
            .replace(QChar(0x00A0), QLatin1Char(' '));
    }
    reports::qr::test::TKeptPages File;
    QString Title;
};

}  // namespace pelorn::payroll::test
