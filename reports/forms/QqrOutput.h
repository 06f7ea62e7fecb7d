#pragma once

#include "reports/data/QRepPrint.h"
#include "reports/engine/QqrLayout.h"

#include <QString>

#include <functional>
#include <vector>

class QPrinter;

// Where prepared reports go: printers through Qt PrintSupport and PDF
// files. The report's pages are laid out once on the render library's
// metrics and drawn by its painter, so printer and PDF show the same pages.
namespace pelorn::reports::qr {

// One print job: the printer (empty: the default one), the copies the
// driver makes, the pages from..to (1-based; 0 for no limit) and the
// document's title.
struct TQrPrintJob {
    QString Printer;
    int Copies = 1;
    int FromPage = 0;
    int ToPage = 0;
    QString Title;
};

// What a job is printed on. The printer target opens a QPrinter (a
// printer named by QPrinterInfo, or a PDF file when OutputFile is set);
// tests record the jobs.
class TQrPrintTarget {
public:
    virtual ~TQrPrintTarget() = default;
    // False when the job could not be printed.
    virtual bool Print(const std::vector<TQrPage>& pages, const TQrPrintJob& job) = 0;
};

class TQrPrinterTarget : public TQrPrintTarget {
public:
    bool Print(const std::vector<TQrPage>& pages, const TQrPrintJob& job) override;
    QString OutputFile;  // PDF instead of a printer
};

// The single line a printer list shows when the system has no printer:
// printing needs one, the preview and the PDF output do not.
QString NoPrinterText();

// Draws the pages of the job's range on a printer that is set up already.
bool PrintOnPrinter(const std::vector<TQrPage>& pages, QPrinter& printer, int fromPage, int toPage);

// Copies: with a driver that makes copies (UmiKopie) one job of n copies;
// without, the job is repeated once per copy.
bool PrintReportPages(const std::vector<TQrPage>& pages, const TQrPrintJob& job, bool driverMakesCopies,
                      TQrPrintTarget& target);

// The report output of the program: the prepared run's template (generated
// or read) laid out over the run's datasets, printed or written as PDF.
// A preview opens the preview window (QFPreview.h).
class TQrReportOutput : public TReportOutput {
public:
    TQrReportOutput();
    ~TQrReportOutput() override;

    // The print dialog: sets the printer up and answers whether to print.
    // The default shows QPrintDialog; tests set a printer up themselves.
    std::function<bool(QPrinter& printer)> PrintDialog;
    // Where Print sends jobs (not owned); the QPrinter target by default.
    TQrPrintTarget* Target = nullptr;

    // Opens the preview window, which produces the pages from the run and
    // ends the run when the last page is made.
    void Preview(TReportRec& report) override;
    void Print(TReportRec& report, const QString& printer, int copies) override;
    bool ShowOpenPreview(TReportRec& report, bool print) override;
    void WritePdf(TReportRec& report, const QString& fileName) override;
    void GridReport(TReportRec& gridReport, dataset::TDataSet& dataSet, const QString& title, const QString& emptyText,
                    bool preview, const QString& printer) override;

    // The pages of a prepared run; the unknown functions its template
    // called are listed in UnknownFunctions, the calls a function refused
    // (READINI of another file) in RefusedCalls.
    std::vector<TQrPage> Produce(TReportRec& report);
    QStringList UnknownFunctions;
    QStringList RefusedCalls;

private:
    TQrPrinterTarget m_printer;
};

// The measurer all outputs lay out with (the render library's, made once).
const TQrTextMeasurer& ReportMeasurer();

}  // namespace pelorn::reports::qr
