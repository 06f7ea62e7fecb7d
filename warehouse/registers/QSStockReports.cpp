/*
 * Finds a report by its template's file name under a path of report groups and previews it for a
 * date range. RunStockPeriodReport has the report type registered and the group tree loaded before
 * it walks the tree, then passes the match to the report runner with its stored printer and
 * copies. The callback registered for the type writes the period into the selection text.
 */
#include "warehouse/registers/QSStockReports.h"

#include "foundation/FMsgBoxes.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"

#include <QFileInfo>

namespace pelorn::warehouse::registers {

using namespace Qt::Literals::StringLiterals;

QString StockPeriodCaption(const QDate& od, const QDate& doDne)
{
    // An invalid date formats as an empty string, so the type's callback checks both dates before
    // calling this.
    return u"%1 až %2"_s.arg(od.toString(u"dd.MM.yyyy"_s), doDne.toString(u"dd.MM.yyyy"_s));
}

void RegisterStockReportTypes()
{
    static bool registered = false;
    if (registered)
        return;
    // Static, so repeated calls from RunStockPeriodReport add the type once per process.
    registered = true;
    reports::TReportTypes::Instance().Add(kStockPeriodReportType, [](reports::TrppInfo& info) {
        // Run from the reports manager without a period the selection text
        // stays the run's own.
        if (info.DateFrom.isValid() && info.DateTo.isValid())
            info.Description = StockPeriodCaption(info.DateFrom, info.DateTo);
        return true;
    });
}

bool RunStockPeriodReport(const QStringList& groupPath, const QString& templateName, const QDate& od,
                          const QDate& doDne)
{
    RegisterStockReportTypes();
    if (!reports::ReportRoot())
        reports::ReloadReportGroups();
    const reports::TReportGroup* group = reports::ReportRoot();
    for (const QString& name : groupPath) {
        // One unmatched name leaves the group null and ends in the not-found message, with no
        // fallback to the parent; an empty path searches the root's own reports.
        if (!group)
            break;
        const reports::TReportGroup* child = nullptr;
        for (const auto& g : group->Subgroups())
            if (g->Name() == name) {
                child = g.get();
                break;
            }
        group = child;
    }
    // The first match wins, and subgroups of the final group are not searched.
    reports::TReportRec* report = nullptr;
    if (group)
        for (const auto& r : group->Reports())
            if (QFileInfo(r->ReadTemplateFile()).fileName().compare(templateName, Qt::CaseInsensitive) == 0) {
                report = r.get();
                break;
            }
    if (!report) {
        MsgBoxInfo(QString(), u"Sestava :"_s + templateName + u" nebyla nalezena"_s);
        return false;
    }
    const reports::TReportPrintSettings settings = reports::ReadPrintSettings(*report);
    reports::TPrepareRequest request;
    request.Purpose = reports::rpPreview;
    request.SelectionKind = reports::skAll;
    request.FromActive = request.ToActive = true;
    request.DateFrom = od;
    request.DateTo = doDne;
    return reports::RunManagedReport(*report, true, request, settings.Printer, settings.Copies, true);
}

}  // namespace pelorn::warehouse::registers
