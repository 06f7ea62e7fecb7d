/*
 * Turns a prepared report run into laid-out pages and sends them to a printer, a PDF file or a
 * preview window. Produce() is the common step for printing, PDF and grid reports: it lays the
 * run's template out over its datasets and returns finished pages. Print jobs then go through a
 * replaceable target, whose default opens a QPrinter and paints the requested range. Grid reports
 * first generate a template, store it in the run and then take the same path.
 */
#include "reports/forms/QqrOutput.h"

#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/engine/QqrAutoReport.h"
#include "reports/engine/QqrHooks.h"
#include "reports/forms/QFPreview.h"
#include "reports/render/QqrRender.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace pelorn::reports::qr {

const TQrTextMeasurer& ReportMeasurer()
{
    static TQtTextMeasurer measurer;
    return measurer;
}

QString NoPrinterText()
{
    return QStringLiteral(
        "Není definována žádná tiskárna.\r\nFunkce tisku nebudou v programu dostupné.\r\n\r\n"
        "Doporučení: v nastavení tiskáren systému (CUPS) přidejte libovolnou\r\ntiskárnu (např. "
        "tisk do souboru PDF). Náhled a uložení do PDF\r\njsou dostupné i bez tiskárny.");
}

bool PrintOnPrinter(const std::vector<TQrPage>& pages, QPrinter& printer, int fromPage, int toPage)
{
    // Page numbers are 1-based and limited to the existing pages: of 10 pages, 3 to 0 prints 3 to
    // 10, and 0 to 20 prints 1 to 10. A range starting past the end, or an empty report, prints
    // nothing and returns false.
    const int first = std::max(1, fromPage);
    const int last = toPage > 0 ? std::min<int>(toPage, int(pages.size())) : int(pages.size());
    if (first > last)
        return false;
    const TQrPdfHeapPadding padding;
    // Puts the painter's origin at the corner of the paper instead of the corner of the printable
    // area.
    printer.setFullPage(true);
    // The first layout has to be set before the painter begins, since begin() starts the first
    // page.
    printer.setPageLayout(PageLayoutOf(pages[first - 1]));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int p = first; p <= last; ++p) {
        if (p > first) {
            // A layout takes effect on the page started after it, so it must precede newPage();
            // this lets pages of one report differ in size or orientation.
            printer.setPageLayout(PageLayoutOf(pages[p - 1]));
            printer.newPage();
        }
        PaintPage(painter, pages[p - 1]);
    }
    return painter.end();
}

bool TQrPrinterTarget::Print(const std::vector<TQrPage>& pages, const TQrPrintJob& job)
{
    std::unique_ptr<QPrinter> printer;
    // A set output file takes precedence over the printer named in the job.
    if (!OutputFile.isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(OutputFile);
    } else {
        const QPrinterInfo info =
            job.Printer.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(job.Printer);
        // An unknown printer name, or a system without a default printer, ends here; a wrong name
        // does not fall back to the default printer.
        if (info.isNull())
            return false;
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    printer->setDocName(job.Title);
    printer->setCopyCount(std::max(1, job.Copies));
    return PrintOnPrinter(pages, *printer, job.FromPage, job.ToPage);
}

bool PrintReportPages(const std::vector<TQrPage>& pages, const TQrPrintJob& job, bool driverMakesCopies,
                      TQrPrintTarget& target)
{
    if (driverMakesCopies || job.Copies <= 1)
        return target.Print(pages, job);
    TQrPrintJob single = job;
    single.Copies = 1;
    bool ok = true;
    for (int i = 0; i < job.Copies; ++i)
        ok = target.Print(pages, single) && ok;
    return ok;
}

TQrReportOutput::TQrReportOutput()
{
    PrintDialog = [](QPrinter& printer) {
        QPrintDialog dialog(&printer);
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile);
        return dialog.exec() == QDialog::Accepted;
    };
}

TQrReportOutput::~TQrReportOutput() = default;

std::vector<TQrPage> TQrReportOutput::Produce(TReportRec& report)
{
    std::shared_ptr<TQrReport> t = LoadRunTemplate(report);
    TQrDataSources sources;
    AddRunDataSources(report, sources);
    TReportRunState& run = report.Run();
    dataset::TBookmark position;
    // The layout moves through the dataset's rows, so the current row is remembered here. An empty
    // or closed dataset leaves the bookmark empty, and nothing is restored later.
    if (run.MainDataSet && run.MainDataSet->Active() && !run.MainDataSet->IsEmpty())
        position = run.MainDataSet->GetBookmark();
    // Keeps controls bound to the dataset from following the layout row by row; each call needs
    // its matching EnableControls.
    if (run.MainDataSet)
        run.MainDataSet->DisableControls();
    TQrLayout layout(*t, ReportMeasurer(), sources);
    if (run.Incomplete)
        layout.SetIncompleteText(IncompleteReportText());
    layout.RunToEnd();
    // These lists describe the latest layout only and replace those of the previous run.
    UnknownFunctions = layout.UnknownFunctions();
    RefusedCalls = layout.RefusedCalls();
    if (run.MainDataSet) {
        // The position is restored before the controls are enabled, so they show the original row
        // at once. A bookmark whose row no longer exists is skipped.
        if (!position.isEmpty() && run.MainDataSet->BookmarkValid(position))
            run.MainDataSet->GotoBookmark(position);
        run.MainDataSet->EnableControls();
    }
    return layout.TakePages();
}

bool TQrReportOutput::ShowOpenPreview(TReportRec& report, bool print)
{
    // Only the first window showing this very report object is used; false means that none is
    // open.
    for (TfmPreview* w : OpenPreviews()) {
        if (!PreviewShowsReport(w, &report))
            continue;
        w->ShowAndActivate();
        if (print)
            PreviewPrintWindow(w);
        return true;
    }
    return false;
}

void TQrReportOutput::Preview(TReportRec& report) { OpenRunPreview(report); }

void TQrReportOutput::Print(TReportRec& report, const QString& printer, int copies)
{
    const std::vector<TQrPage> pages = Produce(report);
    TQrPrintJob job;
    job.Printer = printer;
    job.Copies = copies;
    job.Title = report.GetTitle();
    TQrPrintTarget& target = Target ? *Target : m_printer;
    if (!target.Print(pages, job))
        MsgBoxError(QString(),
                    QStringLiteral("Sestavu %1 nelze vytisknout na tiskárně %2.").arg(report.GetTitle(), printer));
}

void TQrReportOutput::WritePdf(TReportRec& report, const QString& fileName)
{
    // The qualified name picks the free function; inside the class the plain name would find this
    // method.
    if (!qr::WritePdf(Produce(report), fileName, report.GetTitle()))
        throw Exception(QStringLiteral("Soubor %1 nelze zapsat.").arg(fileName));
}

void TQrReportOutput::GridReport(TReportRec& gridReport, dataset::TDataSet& dataSet, const QString& title,
                                 const QString& emptyText, bool preview, const QString& printer)
{
    TReportRunState& run = gridReport.Run();
    std::vector<TGridColumn> columns = run.GridColumns;
    // Without columns chosen in the run, each visible field is taken in dataset order. The list is
    // a copy, so the run's own columns stay empty.
    if (columns.empty())
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (dataSet.Fields(i)->Visible())
                columns.push_back({dataSet.Fields(i)->FieldName(), 1.0});
    TAutoReportResult generated = GenerateAutoReportFromGrid(dataSet, columns, title, run.Description, emptyText,
                                                             run.Margins, ReportMeasurer(), run.GridPage);
    // Has to be stored before Produce(), which takes its template from the run.
    run.Template = std::make_shared<TQrReport>(std::move(generated.Report));
    run.TemplateGiven = false;
    if (preview) {
        // All pages are made before the window opens, unlike Preview(), where the window produces
        // them itself.
        OpenPagesPreview(Produce(gridReport), title, nullptr, run.GridPage.PreviewCaption);
        return;
    }
    const std::vector<TQrPage> pages = Produce(gridReport);
    TQrPrintJob job;
    job.Printer = printer;
    job.Title = title;
    TQrPrintTarget& target = Target ? *Target : m_printer;
    target.Print(pages, job);
}

}  // namespace pelorn::reports::qr
