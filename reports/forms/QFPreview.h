#pragma once

#include "reports/engine/QqrLayout.h"
#include "reports/forms/QqrOutput.h"
#include "framework/QFAbsMdi.h"

#include <QIcon>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPdfDocument;
class QPrinter;
class QProgressBar;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace pelorn::reports::qr {
class TQrDataSources;
class TQrPageProducer;
}  // namespace pelorn::reports::qr

// The preview "Náhled": the pages of a report as the engine produces them,
// paged and zoomed, printed with or without the print dialog (also from the
// current page on), saved as PDF or page images, a saved PDF opened again,
// and the report sent as a PDF attachment through the desktop's mail
// program. The pages come in slices from the event loop; page 1 can be read
// and paged while the rest is still being made.
namespace pelorn::reports {

class TReportRec;

// The state a preview shows by its icon and status text.
enum class TPreviewState { Start, Ready, Finished, Cancelled };

// A preview is an MDI child of the main window, or (with the main window's
// modal-preview option) a window of its own that blocks the others while it
// is open. Neither runs a nested event loop.
enum class TPreviewKind { Mdi, Modal };

// A composite report: several prepared reports joined into one page stream
// (LayoutComposite; official forms of several sheets). PartPageCounts keeps
// where each part's pages end, because saving writes a file per part.
struct TPreviewComposite {
    QString Title;
    std::vector<qr::TQrPage> Pages;
    std::vector<int> PartPageCounts;
};

class TfmPreview : public shell::TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmPreview(QWidget* parent = nullptr);
    explicit TfmPreview(TPreviewKind kind, QWidget* parent = nullptr);
    ~TfmPreview() override;

    // --- what the window shows ----------------------------------------------------
    // Produces the pages of the layout (owned, with the template and the
    // datasets it reads, both kept until the pages are made) for Report (may
    // be null), titled Title. Finished runs once when the last page is made
    // or the production stops (the run's datasets are released there).
    void StartLayout(std::unique_ptr<qr::TQrLayout> layout, std::shared_ptr<qr::TQrReport> report_template,
                     std::unique_ptr<qr::TQrDataSources> sources, TReportRec* report, const QString& title,
                     std::function<void()> finished);
    // Pages made already (a grid's report, a composite).
    void ShowPages(std::vector<qr::TQrPage> pages, TReportRec* report, const QString& title);
    // The pages of a composite report, titled with its title; the
    // preparation cannot be cancelled.
    void ShowComposite(std::shared_ptr<TPreviewComposite> composite, TReportRec* report);
    // Opens a saved PDF in the window; false after "Soubor %s nelze
    // přečíst".
    bool OpenPdf(const QString& fileName);

    // The report record shown; null when none, or when the record was freed
    // (a reload of the report tree) after the window opened.
    TReportRec* Report() const { return m_report; }
    bool IsModal() const { return m_kind == TPreviewKind::Modal; }
    // The owner of the pending target the window was opened for (official
    // forms) and its text.
    bool HasOwnerObject() const { return m_hasOwner; }
    QObject* OwnerObject() const { return m_owner; }
    const QString& OwnerText() const { return m_ownerText; }
    const TPreviewComposite* Composite() const { return m_composite.get(); }
    // The last answer of the close question (IDYES, IDNO; 0 when none was
    // asked); the main window reads it when it closes previews with an
    // owner object.
    int LastCloseAnswer() const { return m_closeAnswer; }
    // Takes the pending target (SetCurrentReportRec, SetPreviewTarget) and
    // empties it.
    void TakePendingTarget();
    const QString& Title() const { return m_title; }
    TPreviewState State() const { return m_state; }
    QString StatusText() const;
    QString PageText() const;
    bool Producing() const;
    // Pages that can be shown now.
    int PageCount() const;
    int CurrentPage() const { return m_page; }
    int Zoom() const { return m_zoom; }
    QString ZoomComboText() const;
    // The page image shown now.
    QImage PageImage() const { return m_image; }
    QAction* Action(const QString& name) const;

    // --- commands ---------------------------------------------------------------------
    void ShowPage(int page);
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void SetZoom(int percent);
    void ZoomIn();
    void ZoomOut();
    void ZoomToFit();
    void ZoomToWidth();
    // Asks "Chcete ukončit přípravu náhledu?"; Yes stops the production.
    void CancelPreview();
    // Prints the report (a dialog first with WithSetup; a cancelled dialog
    // prints nothing); false when nothing was printed.
    bool Print(bool withSetup);
    // Prints from the current page to the last, without a dialog.
    bool PrintFromCurrentPage();
    // Saves as PDF (filter 0) or as one PNG image per page (filter 1,
    // "<name> 001.png" ...). A name without a dot gets the extension. A
    // composite is written as one PDF per part ("<name> 001.pdf",
    // "<name> 002.pdf" ...); as images only its first part is written.
    bool SaveReport(const QString& fileName, int filter);
    // The save dialog: PDF first and chosen, PNG images the other.
    void SaveReportAsked();
    void OpenReportAsked();
    // Writes the report as PDF into a new scratch folder of the instance's
    // work folder and hands it to the mail program (recipient: the run's
    // e-mail, else the open company's, else empty for the user to fill in;
    // subject: the title; body: "EmailSablona.txt"). The folder stays until
    // the program ends, as the mail program reads the file later.
    bool MailAsPdf();
    // The file name of the title: without the characters files cannot hold
    // and without dots.
    static QString TitleFileName(const QString& title);

    // Where printing goes and the print dialog; tests set their own.
    qr::TQrPrintTarget* Target = nullptr;
    std::function<bool(QPrinter& printer)> PrintDialog;
    // The program's printer and its settings ("UmiKopie", margins).
    std::function<QString()> CurrentPrinter;
    std::function<bool(const QString& printer)> PrinterMakesCopies;
    // The e-mail of the report's run (taken before the run is released).
    QString EmailAddress;

    // --- the settings of section "Preview" --------------------------------------
    struct TSettings {
        int PgNo = 1;
        bool Z2F = false;
        bool Z2W = false;
        int Z = 100;
        bool Clt = false;
        bool File = false;
        int Cop = 1;
        int Fr = 1;
        int To = 2147483647;
        int Rng = 0;
    };
    const TSettings& Settings() const { return m_settings; }
    TSettings& Settings() { return m_settings; }

    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // Previewing the default report brings the window forward; printing
    // prints it without the dialog; the window always has one.
    void PreviewDefaultReport() override { ShowAndActivate(); }
    void PrintDefaultReport() override { Print(false); }
    bool HasDefaultReport() override { return true; }

signals:
    void StateChanged();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormKeyDown(QKeyEvent* event) override;
    void FormResize() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    QAction* AddAction(const QString& name, const QString& caption, const QString& hint, const QKeySequence& key = {});
    const std::vector<qr::TQrPage>& Pages() const;
    void PageReady(int index);
    void ProductionFinished(bool cancelled);
    void FirstPageInit();
    void SetState(TPreviewState state);
    void UpdatePageStatus();
    void UpdateCommands();
    void Render();
    void SyncZoomCombo();
    double PageWidthPixels() const;
    double PageHeightPixels() const;
    bool PrintPages(int fromPage, int toPage, bool withSetup);
    void ReleaseRun();
    // The report record is being freed: a production still reading its
    // datasets stops and keeps the pages it made.
    void ReportRecFreed(TReportRec* report);
    std::vector<qr::TQrPage> PartPages(std::size_t part) const;

    QToolBar* m_toolBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_pageLabel = nullptr;
    QSpinBox* m_sePage = nullptr;
    QComboBox* m_cbZoom = nullptr;
    QLabel* m_stPage = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_stState = nullptr;
    std::vector<QAction*> m_actions;

    std::shared_ptr<qr::TQrReport> m_template;
    std::unique_ptr<qr::TQrDataSources> m_sources;
    std::unique_ptr<qr::TQrPageProducer> m_producer;
    std::function<void()> m_finished;
    std::vector<qr::TQrPage> m_pages;
    std::unique_ptr<QPdfDocument> m_pdf;
    TReportRec* m_report = nullptr;  // not owned; dropped when freed
    int m_recWatcher = 0;
    TPreviewKind m_kind = TPreviewKind::Mdi;
    bool m_hasOwner = false;
    QPointer<QObject> m_owner;
    QString m_ownerText;
    std::shared_ptr<TPreviewComposite> m_composite;
    int m_closeAnswer = 0;
    QString m_title;
    TPreviewState m_state = TPreviewState::Start;
    int m_ready = 0;  // pages produced so far
    int m_page = 0;   // the page shown (1-based; 0 none)
    int m_zoom = 100;
    bool m_firstPagePending = true;
    bool m_cancelled = false;
    bool m_printing = false;
    bool m_closeRefused = false;
    bool m_syncingZoom = false;
    int m_pendingPage = -1;
    QImage m_image;
    TSettings m_settings;
};

// What the main window gives the previews: the program's printer,
// whether a printer makes copies itself ("UmiKopie" of its settings) and
// whether previews are modal (its modal-preview option).
struct TPreviewOptions {
    std::function<QString()> CurrentPrinter;
    std::function<bool(const QString& printer)> PrinterMakesCopies;
    std::function<bool()> UseModalPreview;
};
void SetPreviewOptions(TPreviewOptions options);

// The pending target of the next preview, taken (and emptied) by the next
// preview window that opens: the report record, and the composite report
// with an owner object and its text (official forms). A target without a
// composite (a single report) clears the composite.
void SetCurrentReportRec(TReportRec* report);
void SetPreviewTarget(std::shared_ptr<TPreviewComposite> composite, QObject* owner, const QString& ownerText);
void ClearPreviewTarget();
// Opens a preview of the pending target's composite (MDI or modal by the
// main window's option); null when the target holds no composite.
TfmPreview* ShowPendingPreview();

// Opens a preview of a prepared run: its template laid out over its
// datasets in slices of the event loop. The run stays (HeldByPreview) until
// the last page is made, then the window ends it; the main dataset gets
// its position and its controls back.
TfmPreview* OpenRunPreview(TReportRec& report);
// Opens a preview of pages made already. The window's caption is
// "Náhled - " and the title, or the caption given.
TfmPreview* OpenPagesPreview(std::vector<qr::TQrPage> pages, const QString& title, TReportRec* report = nullptr,
                             const QString& caption = QString());

// The preview windows open now.
QList<TfmPreview*> OpenPreviews();
// Prints the window's report without the print dialog.
void PreviewPrintWindow(TfmPreview* window);
bool PreviewShowsReport(const TfmPreview* window, const TReportRec* report);
bool PreviewHasOwnerObject(const TfmPreview* window);

// Warms this thread's font caches for the generated reports' font
// (regular and bold) at the preview's 100 %: the measurer's metrics and the
// glyphs drawn. Scheduled once a process, for idle time after the start,
// so that a preview's page 1 does not wait for loading faces and drawing
// glyphs the first time.
void WarmPreviewFonts();
void ScheduleReportFontWarmUp();

// The icon of a preview state, drawn once.
QIcon PreviewStateIcon(TPreviewState state);

}  // namespace pelorn::reports
