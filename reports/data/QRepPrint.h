#pragma once

#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>

namespace pelorn::dataset {
class TDataSet;
}

// Printing without the reports manager: an agenda's default report, a
// report of its group picked from a menu (with or without a period), and an
// automatic report of whatever its grid shows. They run the same
// preparation as the manager and hand the prepared report to the report
// output.
namespace pelorn::reports {

// Where prepared reports go: the report engine and its preview implement
// it. The report's run state (QRepRun.h) holds what the engine needs; a
// report marked incomplete says so on every page. Any number of previews
// may be open side by side.
class TReportOutput {
public:
    virtual ~TReportOutput() = default;
    // A preview may keep the run (TReportRunState::HeldByPreview) while it
    // produces the pages and end it itself.
    virtual void Preview(TReportRec& report) = 0;
    // One print call on the named printer with that many copies.
    virtual void Print(TReportRec& report, const QString& printer, int copies) = 0;
    virtual void WritePdf(TReportRec& report, const QString& fileName) = 0;
    // An open preview of the report is brought forward (and, with Print,
    // its pages printed without the dialog); false when there is none.
    virtual bool ShowOpenPreview(TReportRec& report, bool print)
    {
        (void)report;
        (void)print;
        return false;
    }
    // The automatic report of a grid's dataset (its rows as it shows them
    // now), previewed or printed.
    virtual void GridReport(TReportRec& gridReport, dataset::TDataSet& dataSet, const QString& title,
                            const QString& emptyText, bool preview, const QString& printer) = 0;
};
void SetReportOutput(TReportOutput* output);  // not owned

// The printer settings of the user ("Tiskarna %s" of his INI) and the print
// period ([RozsahTisku]); the main window implements them.
struct TPrinterSettings {
    TReportMargins Margins;
    bool PrintsCopies = true;  // UmiKopie: the driver prints copies itself
    int SmallerPlacement = 1;  // MensiFormat
};
class TPrintSettingsSource {
public:
    virtual ~TPrintSettingsSource() = default;
    virtual QString CurrentPrinter() const = 0;
    virtual TPrinterSettings LoadPrinterSettings(const QString& printer) const = 0;
    virtual void ReadPrintRange(bool& fromActive, QDate& from, bool& toActive, QDate& to) const = 0;
};
// Not owned; without one: no printer name, margins of 10 mm, copies by the
// driver, and the current year as the period.
void SetPrintSettingsSource(TPrintSettingsSource* source);
// The stored print period ([RozsahTisku] of the user), the current year
// without a source.
void ReadStoredPrintRange(bool& fromActive, QDate& from, bool& toActive, QDate& to);

// The printer, copies, record selection and marked-records table a report
// prints with ([Nastaveni] PouzitVychoziTiskarnu, Tiskarna, Kopii,
// RozsahTisku, ZdrojOznacenychZaznamu).
struct TReportPrintSettings {
    QString Printer;
    int Copies = 1;
    int Range = 4;
    QString MarkedSource;
};
TReportPrintSettings ReadPrintSettings(const TReportRec& report);

// A run of the reports manager with the request its window set, on the
// printer with the copies (one job of n copies when the driver makes
// copies, else n jobs). An open preview of the same report is used instead:
// brought forward, and printed once when printing was asked. Answers
// whether the report went to the output.
bool RunManagedReport(TReportRec& report, bool preview, const TPrepareRequest& request, const QString& printer,
                      int copies, bool printsCopies);

// A report whose run the caller fills itself (its datasets, title and
// description) instead of the report's type: BeginPrepare, Fill, then the
// preview or one copy on the current printer; the run ends unless a
// preview holds it (the report must then outlive the preview). False when
// Fill answers false or no output is installed.
bool RunFilledReport(TReportRec& report, bool preview, const std::function<bool(TReportRec& report)>& fill);

bool GroupHasDefaultReport(const QString& groupName);
// Each answers whether the report went to the output.
bool PrintGroupDefaultReport(const QString& groupName, bool preview);
bool PrintReportDirect(const QString& fileName, const QString& groupName, bool preview);
bool PrintReportForPeriod(const QString& fileName, const QString& groupName, bool preview, bool fromActive,
                          const QDate& from, bool toActive, const QDate& to);
// The rows the dataset shows (only the marked ones of a table with marks),
// previewed or printed, in the grid's columns (all visible fields without
// them); the dataset's filter, options and position are as before
// afterwards. The page may name the preview window and set margins of its
// own.
bool PrintGridAutoReport(dataset::TDataSet& dataSet, const QString& title, const QString& emptyText, bool preview,
                         const std::vector<TGridColumn>& columns = {}, const TGridReportPage& page = {});

}  // namespace pelorn::reports
