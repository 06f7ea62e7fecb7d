#pragma once

#include "forms-official/data/QTskpFiller.h"
#include "forms-official/data/QTskpForm.h"
#include "forms-official/data/QTskpPrint.h"
#include "forms-official/data/QTskpStatement.h"
#include "forms-official/forms/QFKAbsTskp.h"
#include "forms-official/forms/QFPrintTskpDlg.h"
#include "forms-official/forms/QTskpMainLink.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class QTextEdit;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QPrinter;

namespace pelorn::reports {
class TfmPreview;
namespace qr {
class TQrPrintTarget;
}
}  // namespace pelorn::reports

namespace pelorn::forms_official {

// The form window built from a form definition: the sections in the
// navigator, one page per page of the definition with its fields as edits
// (Tag 0 input, 10 input amount, 1 calculated, 11 calculated amount) and
// check boxes, the filing-kind boxes on the first page, and the section
// "Ostatní údaje" for the values the definition does not name; the window
// base adds the two pages of rich text. The user's commands reach the store
// through the filler's events.
//
// F1 shows the focused field's help; the field aid is the calculator for an
// amount, the calendar for a date and the texts register for a text. Enter
// in a text edit adds its text to the texts register, and a text edit is
// completed from it.
class TfmKDefTskp : public TfmKAbsTskp, public TFormFiller {
    Q_OBJECT
public:
    // FormsDir: the folder of the installed definitions. Built by
    // shell::CreateForm.
    explicit TfmKDefTskp(const QString& formsDir, const TTskpLook& look = {}, QWidget* parent = nullptr);
    ~TfmKDefTskp() override;

    bool OpenForm(const TFormFillerRequest& request, QString& errorText) override;
    // Fills a new empty form with the company data its definition names
    // (TskpCompanyData); nothing for a stored form.
    void PrefillNewForm(const QHash<QString, QString>& company);
    // Hands the window's Apply, Save and Cancel to the store of Session (the
    // window keeps it). A change made at another station since the form was
    // read is overwritten only when the user answers the question with yes.
    void AttachSession(std::unique_ptr<TTskpFillSession> session);

    const TTskpForm& Form() const { return m_form; }
    // The edit or check box of a field, nullptr when the window has none.
    QWidget* FieldControl(const QString& name) const { return m_controls.value(name); }

    // "Uložit (F9)": stores and closes; "&Storno" closes without storing.
    // Apply stores and keeps the window open. A refused store shows its
    // message and keeps the window and the values.
    bool Apply();
    bool Save();
    void Cancel();

    // Values given as "name=value" lines (an import, a statement): the form
    // takes them, recalculated, and shows them.
    void ImportValues(const QStringList& lines);

    int Klic() const override;
    // A field, the note or one of the two texts differs from what was read
    // or last stored.
    bool IsModified() const override;

    // "&Export" and "&Import" (rights 251 and 250): this form as the forms
    // XML; an import applies the values of the file's first form. False
    // with the reason.
    bool ExportToXml(const QString& fileName, QString& errorText);
    bool ImportFromXml(const QString& fileName, QString& errorText);
    // "&Načíst z výkazu": the statement of the definition for the form's
    // year, the period asked first; the values fill the fields of their
    // names. False when cancelled or failed (the failure is shown).
    bool LoadFromStatement();

    // Printing (TTskpPagePrinter): with an authored layout in the
    // definition each value in its box, otherwise the clean printout, one
    // or more sheets per page of the definition (the section "Ostatní
    // údaje" included) headed by the form's title, the company, the period
    // and the filing kind, the sections with their labels and printed values
    // (calculated values marked "*"), and "Strana n z m" on every sheet.
    // The printed pages are the sheets. "PrnEmpty" of the main window's
    // settings prints the form without its values.
    //
    // Over the official blank PDF: when the definition names one (its print
    // part's BlankPdf in "PredlohyPDF" of the tax adviser's reports
    // folder), each of its pages is one printed page, drawn under the
    // values in the blank's fields or at the definition's positions. A
    // blank that is missing or cannot be read gives no printer (null) and
    // its Czech message in ErrorText; nothing is printed then.
    std::optional<TTskpPagePrinter> PagePrinter(QString* errorText = nullptr) const;
    // What is printed of the form (without the blank's pages).
    TTskpPrintInput PrintInput() const;
    int PageCount() const override;
    // The printed text of a field: a flag "ano" or "ne", an amount as the
    // window shows it, any other value as it stands.
    QString FieldPrintText(const QString& name) const;
    bool PrintPages(QPrinter& printer, const QList<int>& pageNumbers, QString& errorText) const override;
    // The print run: the pages of PageList in its order (every page when
    // there is none), the whole selection Copies times (one job of them
    // all on a printer that makes copies), on the printer PrinterName
    // (empty: the program's current one). Nothing with Copies
    // below 1 or without pages. False with the reason when the printer
    // refused the job.
    bool PrintPageList(const std::optional<QList<int>>& pageList, int copies, const QString& printerName,
                       QString& errorText);
    // The preview: every page as one composite page stream in the report
    // preview, the window its owner.
    reports::TfmPreview* PreviewForm();
    // "&Tisk" (F6, right 301): the print dialog of the forms, then the
    // preview or the print of the chosen pages. Unsaved changes are stored
    // first. The dialog's copies and colour choice stay with the window
    // ("Kopii", "ClrPrn") and go with its empty-form box ("PrnEmpty") to
    // the main window's settings for this run; "PrnEmpty" is cleared after
    // every run, cancelled or not.
    void PreviewDefaultReport() override;
    // The main window's print of the basic report: every page once on the
    // current printer, without the dialog.
    void PrintDefaultReport() override;
    bool Printing() const { return m_printing; }

    // The blank PDF of the definition and the filled copy "<DefID>.pdf";
    // none without a blank.
    void ResetPageObject(QStringList& templates, QString& workFileName) const override;
    // "&Zobrazit v PDF" (Shift+F6): the filled copy written to the work
    // folder, then opened by the desktop (xdg-open) after a successful
    // write. "&Odeslat e-mailem v PDF": the filled copy handed to the mail
    // program as an attachment. A failure is shown. The last copy written
    // is LastPdfWorkFile.
    void OpenPdf() override;
    void SendPdfByMail() override;
    QString LastPdfWorkFile() const { return m_pdfWorkFile; }
    // Tests: what opens the filled copy (xdg-open by default); false when
    // it could not be opened.
    static void SetPdfOpener(std::function<bool(const QString& fileName)> open);

    // Tests: the run of the print dialog in place of its modal showing, and
    // where print jobs go (not owned; the printer by default).
    static void SetPrintDialogRun(std::function<TfmPrintTskpDlg::TResult(TfmPrintTskpDlg&)> run);
    static void SetPrintTarget(reports::qr::TQrPrintTarget* target);

    // The period dialog of "&Načíst z výkazu" and the file dialogs of the
    // export and import (Proposed: the export's file in the export folder,
    // the import folder); tests put their own.
    static void SetStatementPeriodDialog(TAskStatementPeriod ask);
    static void SetXmlFileDialog(std::function<QString(bool save, const QString& proposed)> dialog);

    QPushButton* btApply;
    QPushButton* btStorno;

protected:
    void CreatePages() override;
    void Recalculate() override;
    bool SaveForm(bool close) override { return Store(close); }
    bool OpenFieldAid(bool amountsOnly) override;
    bool FillPdfTemplates(const QStringList& templatePaths, const QString& workFile, QString& errorText) override;
    void ShowFieldHelp() override;
    void UpdatePopupMenu() override;
    bool IsNewUnsaved() const override { return m_request.IsNew() && !m_savedOnce; }
    void closeEvent(QCloseEvent* event) override;
    // Back from the texts register: its chosen text goes into the edit that
    // asked, when the form and the edit are editable.
    void FormActivate() override;

private:
    QWidget* NewFieldControl(const TTskpFieldDef& field, QWidget* parent);
    void FieldChanged(const QString& name);
    void ShowValues();
    bool Store(bool close);
    // Closing: the window's times since the last store go to the row.
    void StoreWindowTimes();

    QString m_formsDir;
    TFormFillerRequest m_request;
    TTskpDefinition m_definition;  // as installed, without the fallback section
    bool m_haveDefinition = false;
    TTskpForm m_form;
    QHash<QString, QWidget*> m_controls;
    std::unique_ptr<TTskpFillSession> m_session;
    bool m_savedOnce = false;
    bool m_timesStored = false;
    QPointer<QLineEdit> m_lookupTarget;  // the edit that asked the texts register
    QPointer<shell::TfmAbsMdiData> m_textsWindow;
    bool m_closeTextsWindow = false;  // opened for the lookup: closed after it
    bool m_printing = false;
    QString m_pdfWorkFile;
    // The filled copy written, or empty with the failure shown.
    QString WritePdfWorkFile();
};

// Opens a form in a form window of the main window's work area, its Apply
// and Save stored in the company's forms table of Shared (not owned). A
// form that cannot be shown is reported in an error box; nullptr then. The
// window frees itself when closed.
TfmKDefTskp* OpenTskpDefWindow(db::Database& shared, const QString& formsDir, const TFormFillerRequest& request);
// Opens the stored form Klic of Shared the same way; the row's lock makes
// it read-only. Nullptr when the row is missing or the form cannot be shown.
TfmKDefTskp* OpenStoredTskpForm(db::Database& shared, const QString& formsDir, int klic);

// "&Nový ..." of the forms manager: the definitions of FormsDir valid today
// offered in a list; the chosen one opens as a new empty form. Nullptr when
// there is none or the user chose none.
TfmKDefTskp* OpenNewTskpForm(db::Database& shared, const QString& formsDir);

}  // namespace pelorn::forms_official
