/*
 * Runs reports to a preview or a printer and answers whether they were handed over. A report is
 * found by group and file name or given by the caller, its settings come from its description file
 * and the registered settings source, and the run is then begun, filled, passed to the registered
 * output and ended. Output and source are process-wide pointers to be set beforehand: without an
 * output no run succeeds, without a source built-in defaults apply. The report of a grid takes a
 * separate path, because it reads the caller's live dataset.
 */
#include "reports/data/QRepPrint.h"

#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TDataSet.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"

#include <algorithm>

namespace pelorn::reports {

using dataset::TDataSetState;

namespace {

// Returns a reference to the static pointer, so the setter assigns through the same function the
// callers read. The object is not owned here, and the pointer is null until SetReportOutput is
// called.
TReportOutput*& Output()
{
    static TReportOutput* output = nullptr;
    return output;
}

TPrintSettingsSource*& Settings()
{
    static TPrintSettingsSource* source = nullptr;
    return source;
}

QString CurrentPrinter() { return Settings() ? Settings()->CurrentPrinter() : QString(); }

TPrinterSettings PrinterSettings(const QString& printer)
{
    return Settings() ? Settings()->LoadPrinterSettings(printer) : TPrinterSettings();
}

TReportGroup* GroupOf(const QString& groupName)
{
    // The report tree is loaded on first use. The answer is null when there is still no tree, so
    // callers test it.
    if (!ReportRoot())
        ReloadReportGroups();
    return ReportRoot() ? ReportRoot()->FindGroup(groupName) : nullptr;
}

// Begins the run, fills it and, when Fill answers true, sends it to the
// output; the run ends (also after a failure) unless a preview still makes
// its pages from it.
bool RunAndEnd(TReportRec& report, const std::function<bool()>& fill, const std::function<void()>& send)
{
    report.BeginPrepare();
    bool done = false;
    try {
        if (fill()) {
            send();
            done = true;
        }
    } catch (...) {
        report.EndPrepare();
        throw;
    }
    // Preparing is asked first so that Run is read only while a run is open. EndPrepare is thus
    // called also when send has already ended the run; only a run held by a preview stays open.
    if (!report.Preparing() || !report.Run().HeldByPreview)
        report.EndPrepare();
    return done;
}

// The run proper: prepared, handed to the output, ended (unless a preview
// still makes its pages from it).
bool RunRequest(TReportRec& report, bool preview, TPrepareRequest rq, const QString& printer, int copies,
                bool printsCopies)
{
    // A second run of the same report would share its run state, so it is refused before
    // BeginPrepare.
    if (report.Preparing()) {
        MsgBoxInfo(QString(),
                   QStringLiteral("Příprava sestavy %1 právě probíhá, prosím vyčkejte.").arg(report.GetTitle()));
        return false;
    }
    rq.Purpose = preview ? rpPreview : rpPrint;
    return RunAndEnd(
        report, [&] { return report.Prepare(rq) && Output(); },
        [&] {
            // Three copies go out as one call when the printer makes copies itself, otherwise as
            // three calls of one copy.
            if (preview) {
                Output()->Preview(report);
            } else if (printsCopies) {
                Output()->Print(report, printer, copies);
            } else {
                for (int i = 0; i < copies; ++i)
                    Output()->Print(report, printer, 1);
            }
        });
}

bool RunDescribedReport(TReportRec& report, bool preview, bool periodGiven, bool fromActive, const QDate& from,
                        bool toActive, const QDate& to)
{
    const TReportPrintSettings ps = ReadPrintSettings(report);
    TFTable* marked = FindTableByName(ps.MarkedSource);
    // A range of 1 means the current record. Otherwise marked rows win over a filter and a filter
    // over all rows: with range 4, a filtered table with three marked rows takes the marked ones,
    // provided their selection gives an SQL condition; if it gives none, the filter stands.
    int kind = skAll;
    if (ps.Range == 1)
        kind = skCurrent;
    else if (marked && marked->Filtered())
        kind = skFilter;
    if (ps.Range != 1 && marked && marked->MarkedRows().Count() > 0 &&
        !BuildSelectionDescription(marked, skMarked).SelectionSql.isEmpty())
        kind = skMarked;
    const TPrinterSettings printer = PrinterSettings(ps.Printer);
    TPrepareRequest rq;
    rq.Purpose = preview ? rpPreview : rpPrint;
    rq.SelectionKind = kind;
    rq.Margins = printer.Margins;
    rq.SmallerPlacement = printer.SmallerPlacement;
    if (periodGiven) {
        rq.FromActive = fromActive;
        rq.DateFrom = from;
        rq.ToActive = toActive;
        rq.DateTo = to;
    } else {
        ReadStoredPrintRange(rq.FromActive, rq.DateFrom, rq.ToActive, rq.DateTo);
    }
    return RunRequest(report, preview, rq, ps.Printer, ps.Copies, printer.PrintsCopies);
}

}  // namespace

void ReadStoredPrintRange(bool& fromActive, QDate& from, bool& toActive, QDate& to)
{
    if (Settings()) {
        Settings()->ReadPrintRange(fromActive, from, toActive, to);
        return;
    }
    // Without a settings source both bounds are active and cover the current calendar year.
    const int year = QDate::currentDate().year();
    fromActive = toActive = true;
    from = QDate(year, 1, 1);
    to = QDate(year, 12, 31);
}

void SetReportOutput(TReportOutput* output) { Output() = output; }

void SetPrintSettingsSource(TPrintSettingsSource* source) { Settings() = source; }

TReportPrintSettings ReadPrintSettings(const TReportRec& report)
{
    TExIniFile ini(report.FullFileName());
    const QString s = QStringLiteral("Nastaveni");
    TReportPrintSettings p;
    const QString current = CurrentPrinter();
    // The printer named in the file counts only when the default printer is switched off there; a
    // missing name falls back to the current printer.
    p.Printer = ini.ReadBool(s, QStringLiteral("PouzitVychoziTiskarnu"), true)
                    ? current
                    : ini.ReadString(s, QStringLiteral("Tiskarna"), current);
    // Zero or a negative number in the file is raised to one copy.
    p.Copies = std::max(1, ini.ReadInteger(s, QStringLiteral("Kopii"), 1));
    p.Range = ini.ReadInteger(s, QStringLiteral("RozsahTisku"), 4);
    p.MarkedSource = ini.ReadString(s, QStringLiteral("ZdrojOznacenychZaznamu"), QString());
    return p;
}

bool RunManagedReport(TReportRec& report, bool preview, const TPrepareRequest& request, const QString& printer,
                      int copies, bool printsCopies)
{
    // When the output answers true here, the report counts as done: no new run begins, and the
    // request, printer and copies are not used.
    if (Output() && Output()->ShowOpenPreview(report, !preview))
        return true;
    return RunRequest(report, preview, request, printer, copies, printsCopies);
}

// Works like RunRequest with the caller's fill in place of Prepare, but refuses without a message
// and prints a single copy on the current printer. The output is tested before the run begins.
bool RunFilledReport(TReportRec& report, bool preview, const std::function<bool(TReportRec& report)>& fill)
{
    if (report.Preparing() || !Output())
        return false;
    return RunAndEnd(
        report, [&] { return fill(report); },
        [&] {
            if (preview)
                Output()->Preview(report);
            else
                Output()->Print(report, CurrentPrinter(), 1);
        });
}

bool GroupHasDefaultReport(const QString& groupName)
{
    const TReportGroup* g = GroupOf(groupName);
    return g && g->FindDefaultReport();
}

bool PrintGroupDefaultReport(const QString& groupName, bool preview)
{
    const TReportGroup* g = GroupOf(groupName);
    TReportRec* r = g ? g->FindDefaultReport() : nullptr;
    if (!r) {
        MsgBoxInfo(QString(),
                   QStringLiteral("Základní sestava není definována.\nZákladní sestavu určíte ve Správci "
                                  "sestav (Ctrl+P) pomocí kontextového menu \nv okénku se seznamem sestav."));
        return false;
    }
    // No period is passed on, so the stored print range applies.
    return RunDescribedReport(*r, preview, false, false, {}, false, {});
}

bool PrintReportDirect(const QString& fileName, const QString& groupName, bool preview)
{
    const TReportGroup* g = GroupOf(groupName);
    TReportRec* r = g ? g->FindReport(fileName) : nullptr;
    if (!r) {
        MsgBoxInfo(QString(), QStringLiteral("Sestava :") + fileName + QStringLiteral(" nebyla nalezena"));
        return false;
    }
    return RunDescribedReport(*r, preview, false, false, {}, false, {});
}

bool PrintReportForPeriod(const QString& fileName, const QString& groupName, bool preview, bool fromActive,
                          const QDate& from, bool toActive, const QDate& to)
{
    const TReportGroup* g = GroupOf(groupName);
    TReportRec* r = g ? g->FindReport(fileName) : nullptr;
    if (!r) {
        MsgBoxInfo(QString(), QStringLiteral("Sestava :") + fileName + QStringLiteral(" nebyla nalezena"));
        return false;
    }
    return RunDescribedReport(*r, preview, true, fromActive, from, toActive, to);
}

// Shows or prints the rows of a live dataset. Its filter, position and controls are changed for
// the run and put back before returning, so the output must have finished with the dataset when
// GridReport returns.
bool PrintGridAutoReport(dataset::TDataSet& ds, const QString& title, const QString& emptyText, bool preview,
                         const std::vector<TGridColumn>& columns, const TGridReportPage& page)
{
    // A pending edit is stored first. An exception from Post is not passed on; the state tested
    // afterwards decides, and a dataset still in edit or insert ends the call with false before
    // the run begins.
    if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert) {
        try {
            ds.Post();
        } catch (const std::exception&) {
        }
        if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
            return false;
    }
    if (!ReportRoot())
        BuildReportGroupTree();
    TReportRec& grid = *GridReportRec();
    const dataset::TBookmark position = ds.Active() && !ds.IsEmpty() ? ds.GetBookmark() : dataset::TBookmark();
    const QString filter = ds.Filter();
    const bool filtered = ds.Filtered();
    const dataset::TFilterOptions options = ds.FilterOptions();
    ds.DisableControls();
    grid.BeginPrepare();
    bool done = false;
    // Filtering goes off first, so that options and text are exchanged while no filter is applied;
    // the position comes after the filter, since the bookmarked row may be hidden until then.
    // EnableControls and EndPrepare close the calls made above, so this has to run exactly once on
    // each path.
    auto restore = [&] {
        ds.SetFiltered(false);
        ds.SetFilterOptions(options);
        ds.SetFilter(filter);
        ds.SetFiltered(filtered);
        if (!position.isEmpty() && ds.BookmarkValid(position))
            ds.GotoBookmark(position);
        ds.EnableControls();
        grid.EndPrepare();
    };
    try {
        QString selection;
        auto* table = dynamic_cast<TFTable*>(&ds);
        // Marked rows take the place of the dataset's own filter: the filter expression of the
        // description selects them, and filtering stays off when that expression is empty.
        if (table && table->MarkedRows().Count() > 0) {
            const TSelectionDescription sel = BuildSelectionDescription(table, skMarked);
            ds.SetFiltered(false);
            ds.SetFilterOptions(sel.FilterOptions);
            ds.SetFilter(sel.SelectionFilter);
            ds.SetFiltered(!sel.SelectionFilter.isEmpty());
            selection = QStringLiteral("Označené záznamy");
        } else if (table) {
            selection = BuildSelectionDescription(table, filtered ? skFilter : skAll).Description;
        } else {
            selection = filtered ? QStringLiteral("Podle filtru '%1'").arg(filter) : QStringLiteral("Všechny záznamy");
        }
        const QString printer = CurrentPrinter();
        const TPrinterSettings settings = PrinterSettings(printer);
        TReportRunState& run = grid.Run();
        run.Description = selection;
        run.Margins = settings.Margins;
        run.DetachDataSet = false;
        run.MarginsFromTemplate = false;
        run.SmallerThanA4 = false;
        run.MainDataSet = &ds;
        run.DataSetNames << ds.Name();
        run.GridColumns = columns;
        run.GridPage = page;
        if (Output()) {
            Output()->GridReport(grid, ds, title, emptyText, preview, printer);
            done = true;
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return done;
}

}  // namespace pelorn::reports
