#pragma once

#include "reports/data/QRepFiles.h"
#include "reports/data/QRepTypes.h"

#include <QString>
#include <QStringList>

#include <memory>

// The rules of the reports manager "Sestavy" without its window: which
// commands, record choices, copies, period and printer controls a selected
// report allows, and the file operations on reports (copy, rename, delete,
// restore, the backup of a template before it is edited and the state after
// the edit).
namespace pelorn::reports {

class TReportRec;
class TReportGroup;

// What the rules read besides the report's description file.
struct TManagerContext {
    TReportRec* Report = nullptr;  // the selected report; null for a group or nothing
    bool PrinterInstalled = true;
    bool MayPrint = true;    // right 101 on the reports entity 120
    bool MayChange = true;   // right 102
    int Checked = skAll;     // the checked record choice
    TReportCompany Company;  // the open company the tree is shown for
};

// What the controls show. "Allowed" is what the report permits; the window
// enables a control when it is allowed (and visible).
struct TManagerControls {
    bool Preview = false, Print = false, Edit = false, Restore = false, Copy = false, Delete = false, Rename = false,
         SetDefault = false;
    bool PreviewVisible = false, EditVisible = false, ChangeVisible = false;
    bool Current = false, Marked = false, All = false, Filter = false;
    bool Copies = false, PeriodFrom = false, PeriodTo = false, ReportPrinter = false;
    int CopiesValue = 1;
    bool UseDefaultPrinter = true;
    QString Printer;
    QStringList Orders;  // the order list; hidden when empty
    QString SetDefaultCaption = QStringLiteral("Nastavit jako základní sestavu");
    QString Description;
    // The record choice checked after the rules (a disabled choice falls
    // back to the first enabled of all, current, marked, filter).
    int Checked = skAll;
};
TManagerControls ManagerControls(const TManagerContext& context);

// Keeps the print keys a report was left with in its description file:
// Kopii, PouzitVychoziTiskarnu and Tiskarna (empty with the default
// printer). A file that no longer exists is left alone.
void WriteReportPrintKeys(const QString& descriptionFile, int copies, bool useDefault, const QString& printer);

// --- file operations; each answers an empty text or the message of its failure ---------

// A copy of Report in its group under Title: a new base, state K, the codes
// kept, no default flags; the template copied beside the original (a name
// not taken) and named in the copy. NewFileName receives the copy's file.
QString CopyReport(TReportRec& report, const QString& title, QString& newFileName);
// The user's own report renamed to Title (default flags dropped).
QString RenameReport(TReportRec& report, const QString& title, QString& newFileName);
// Deletes the description file and then the template (the ".qro" backup
// stays); the report is taken out of its group and freed.
QString DeleteReport(std::unique_ptr<TReportRec>& report);
// The backup "<template>.qro" made when none exists yet.
QString BackupTemplate(const TReportRec& report);
QString TemplateBackupName(const QString& templateFile);
// After an edit: when the template differs from its backup in size or time,
// the state S becomes R and K becomes X (the description file renamed).
QString AfterTemplateEdited(TReportRec& report);
// The backup copied over the template, the state R back to S and X to K;
// the backup stays.
QString RestoreReport(TReportRec& report);

// Lays the language folder Code below "JazykoveVerze" over the reports root
// as the shipped reports are laid: reports the user changed or made (states
// R, K, X, U) and templates that have a ".qro" backup stay as they are;
// Kept counts them. False when the folder does not exist. Raises
// EInOutError when a file cannot be written.
bool SwitchReportLanguage(const QString& reportsRoot, const QString& code, int& kept);
// The message of a switch that kept files of the user ("" for none).
QString KeptReportsText(int kept);

}  // namespace pelorn::reports
