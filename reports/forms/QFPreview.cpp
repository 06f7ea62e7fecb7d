/*
 * Shows a report page by page in a window and prints it, saves it, mails it as a PDF or opens a
 * PDF saved earlier. Callers leave a report record or a composite in a shared pending target,
 * which a new window takes over and clears. Pages then come from a running producer, a ready-made
 * list or an opened PDF, and Pages() and PageCount() hide most of that difference from the
 * drawing, zoom and command code. While a producer runs, the report's datasets are held by the
 * window; ReleaseRun gives them back when production ends, the window goes or the record is freed.
 */
#include "reports/forms/QFPreview.h"
#include "reports/forms/QRepActions.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "reports/data/QRepFiles.h"
#include "platform/dataset/TDataSet.h"
#include "reports/data/QRepRun.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrProducer.h"
#include "reports/render/QqrRender.h"
#include "framework/QMailClient.h"
#include "framework/QFUnivExport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace pelorn::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The percentages the zoom combo offers, in its order. The combo has "----" as item 0, so entry i
// here is item i + 1 there; BuildWindow, SyncZoomCombo and FirstPageInit rely on that shift.
constexpr int kZoomItems[] = {50, 75, 100, 125, 150, 200};

// The preview windows now alive, as plain pointers the list does not own. The constructor adds a
// window and the destructor takes it out, so an entry does not outlive its window.
QList<TfmPreview*>& Previews()
{
    static QList<TfmPreview*> list;
    return list;
}

// The scratch folders of mailed reports: the mail program reads the file
// after the hand-over returns, so they go when the program ends.
struct TScratchFolders {
    QStringList Folders;
    ~TScratchFolders()
    {
        for (const QString& f : Folders)
            DeleteDirTree(f);
    }
};
// Made at the first mailed report; its destructor then runs at the normal end of the program and
// deletes the folders MailAsPdf has noted here.
TScratchFolders& ScratchFolders()
{
    static TScratchFolders folders;
    return folders;
}

// Reads a whole file as UTF-8. A file that cannot be opened gives an empty text, the same as an
// empty file, so MailAsPdf still goes on with an empty body.
QString ReadTextFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace

// Draws the round icon of a state at its first use and keeps it for later calls. The state's
// number indexes both arrays, so the colours must stay in the order of TPreviewState and a fifth
// state would need a fifth entry in each.
QIcon PreviewStateIcon(TPreviewState state)
{
    // Start: yellow; ready: blue; finished: green; cancelled: red.
    static const QColor colors[] = {QColor(0xE0, 0xB0, 0x00), QColor(0x30, 0x60, 0xD0), QColor(0x20, 0xA0, 0x40),
                                    QColor(0xD0, 0x20, 0x20)};
    static QIcon icons[4];
    QIcon& icon = icons[int(state)];
    if (icon.isNull()) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colors[int(state)]);
        p.setPen(Qt::darkGray);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        icon = QIcon(pixmap);
    }
    return icon;
}

// The callbacks shared by the previews. A function static exists from its first use on, whatever
// the order in which other static objects are built. The callbacks may be unset, so the code tests
// each before calling it.
TPreviewOptions& Options()
{
    static TPreviewOptions options;
    return options;
}

// Replaces the whole set, so a callback missing from the new options is gone. Windows already open
// keep the printer callbacks NewPreview copied into them.
void SetPreviewOptions(TPreviewOptions options) { Options() = std::move(options); }

namespace {

// What the next preview is to show and for whom, left here between the setting calls and
// TakePendingTarget. Owner turns null by itself when the owner object is destroyed; HasOwner still
// tells that there was one.
struct TPendingTarget {
    TReportRec* Report = nullptr;
    std::shared_ptr<TPreviewComposite> Composite;
    bool HasOwner = false;
    QPointer<QObject> Owner;
    QString OwnerText;
};
TPendingTarget& Pending()
{
    static TPendingTarget pending;
    return pending;
}

// A pending report record freed before a preview took it is dropped.
void WatchPendingReport()
{
    // The static initialiser runs once, so repeated calls register a single watcher. Without it a
    // record freed between SetCurrentReportRec and the opening of a preview would leave a dangling
    // pointer in the pending target.
    static const int watcher = AddReportRecWatcher([](TReportRec* freed) {
        if (Pending().Report == freed)
            Pending().Report = nullptr;
    });
    Q_UNUSED(watcher);
}

// A new preview of the kind the main window's option asks for; it takes
// the pending target.
TfmPreview* NewPreview()
{
    // Without the callback the preview is an MDI window. The option is asked at each opening, so a
    // change of it counts from the next preview on.
    const bool modal = Options().UseModalPreview && Options().UseModalPreview();
    TfmPreview* w = shell::CreateForm<TfmPreview>(modal ? TPreviewKind::Modal : TPreviewKind::Mdi);
    w->CurrentPrinter = Options().CurrentPrinter;
    w->PrinterMakesCopies = Options().PrinterMakesCopies;
    w->TakePendingTarget();
    return w;
}

}  // namespace

// Names the record the next preview belongs to; null clears it. The composite and the owner in the
// pending target stay as they are.
void SetCurrentReportRec(TReportRec* report)
{
    WatchPendingReport();
    Pending().Report = report;
}

// Sets the composite and the owner for the next preview but leaves a pending report record alone,
// so this and SetCurrentReportRec can be called in either order.
void SetPreviewTarget(std::shared_ptr<TPreviewComposite> composite, QObject* owner, const QString& ownerText)
{
    Pending().Composite = std::move(composite);
    Pending().HasOwner = owner != nullptr;
    Pending().Owner = owner;
    Pending().OwnerText = ownerText;
}

void ClearPreviewTarget() { Pending() = TPendingTarget(); }

// Opens a preview over the pending composite; null, with the pending target untouched, when there
// is none.
TfmPreview* ShowPendingPreview()
{
    // Composite and report are copied out first, because NewPreview lets the window take the
    // pending target, which empties it.
    std::shared_ptr<TPreviewComposite> composite = Pending().Composite;
    if (!composite)
        return nullptr;
    TReportRec* report = Pending().Report;
    TfmPreview* w = NewPreview();
    w->ShowComposite(std::move(composite), report);
    w->show();
    w->ShowAndActivate();
    return w;
}

// Moves the pending target into this window and clears it, so the following preview does not
// inherit this one's report or owner.
void TfmPreview::TakePendingTarget()
{
    TPendingTarget& p = Pending();
    m_report = p.Report;
    m_hasOwner = p.HasOwner;
    m_owner = p.Owner;
    m_ownerText = p.OwnerText;
    m_composite = p.Composite;
    ClearPreviewTarget();
}

// Starts a preview that lays the report out while the window is already usable. The main dataset's
// position is remembered and its controls are switched off before the layout is built; the
// callback given to StartLayout undoes both when the window releases the run.
TfmPreview* OpenRunPreview(TReportRec& report)
{
    std::shared_ptr<qr::TQrReport> t = qr::LoadRunTemplate(report);
    auto sources = std::make_unique<qr::TQrDataSources>();
    qr::AddRunDataSources(report, *sources);
    TReportRunState& run = report.Run();
    dataset::TDataSet* main = run.MainDataSet;
    // Stays empty when there is no main dataset, or it is closed or has no rows; the callback then
    // skips the return to the old row but still enables the controls.
    dataset::TBookmark position;
    if (main && main->Active() && !main->IsEmpty())
        position = main->GetBookmark();
    if (main)
        main->DisableControls();
    auto layout = std::make_unique<qr::TQrLayout>(*t, qr::ReportMeasurer(), *sources);
    if (run.Incomplete)
        layout->SetIncompleteText(IncompleteReportText());
    // Must come before NewPreview, which takes the pending record into the new window.
    SetCurrentReportRec(&report);
    TfmPreview* w = NewPreview();
    w->EmailAddress = run.EmailAddress;
    run.HeldByPreview = true;
    TReportRec* held = &report;
    w->StartLayout(std::move(layout), t, std::move(sources), held, report.GetTitle(), [held, main, position] {
        // A run whose preparation has already ended elsewhere is left alone, so the controls are
        // not enabled and EndPrepare is not called a second time.
        if (!held->Preparing())
            return;
        if (main) {
            // The row is restored while the controls are still off, so they do not follow the
            // jump; the bookmark is checked first because the row may have gone in the meantime.
            if (!position.isEmpty() && main->BookmarkValid(position))
                main->GotoBookmark(position);
            main->EnableControls();
        }
        held->EndPrepare();
    });
    w->show();
    w->ShowAndActivate();
    return w;
}

// Shows pages that are already made, with no producer. A null report keeps the record the window
// took from the pending target, since ShowPages replaces it only by a non-null one.
TfmPreview* OpenPagesPreview(std::vector<qr::TQrPage> pages, const QString& title, TReportRec* report,
                             const QString& caption)
{
    TfmPreview* w = NewPreview();
    w->ShowPages(std::move(pages), report, title);
    // Has to follow ShowPages, which sets the caption from the title.
    if (!caption.isEmpty())
        w->SetCaptionText(caption);
    w->show();
    w->ShowAndActivate();
    return w;
}

// Returns a copy of the list, so a caller may close windows while going through it; the pointers
// in the copy are not cleared when a window goes.
QList<TfmPreview*> OpenPreviews() { return Previews(); }

namespace {

// A page image's memory kept for the next page drawn (of this window or the
// next preview): fresh memory for a page costs more than drawing it.
QImage& SparePageImage()
{
    static QImage spare;
    return spare;
}

}  // namespace

// Prepares the plain and the bold default font at 96 dpi, the resolution Render uses at 100 %. The
// spare page image is lent to the call and put back after it, so memory it holds can serve the
// first page drawn.
void WarmPreviewFonts()
{
    qr::TQrFont bold;
    bold.Bold = true;
    QImage image = std::move(SparePageImage());
    qr::WarmReportFonts(qr::ReportMeasurer(), {qr::TQrFont(), bold}, 96.0, &image);
    SparePageImage() = std::move(image);
}

// Plans one warm-up for the whole program run. A call made before the application object exists
// does not count as scheduled, so a later one can still do it; with qApp as the context the timer
// does not fire once the application object is gone.
void ScheduleReportFontWarmUp()
{
    static bool scheduled = false;
    if (scheduled || !qApp)
        return;
    scheduled = true;
    // A while after the start, when the main window has been drawn and the
    // user has not asked for a report yet.
    QTimer::singleShot(1500, qApp, [] { WarmPreviewFonts(); });
}

// Prints without the dialog, on the current printer and with the copy count in the window's
// settings. A null window is ignored.
void PreviewPrintWindow(TfmPreview* window)
{
    if (window)
        window->Print(false);
}

// Compares the records by address. A null window or report gives false, so two missing records do
// not count as a match.
bool PreviewShowsReport(const TfmPreview* window, const TReportRec* report)
{
    return window && report && window->Report() == report;
}

bool PreviewHasOwnerObject(const TfmPreview* window) { return window && window->HasOwnerObject(); }

TfmPreview::TfmPreview(QWidget* parent) : TfmPreview(TPreviewKind::Mdi, parent) {}

// BuildWindow has to run before SetState and UpdateCommands, which write to its labels and look
// its actions up. The window starts in the Start state with no pages, so the commands that need a
// page are disabled.
TfmPreview::TfmPreview(TPreviewKind kind, QWidget* parent) : TfmAbsMdi(parent), m_kind(kind)
{
    setObjectName(u"fmPreview"_s);
    if (IsModal()) {
        // A window of its own over the others, freed when closed.
        setWindowFlag(Qt::Window, true);
        setWindowModality(Qt::ApplicationModal);
        // The modal variant is shown with show(), not exec(), so the functions that open it return
        // at once and nobody is left to delete it; it deletes itself on closing.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    Previews().append(this);
    m_recWatcher = AddReportRecWatcher([this](TReportRec* freed) { ReportRecFreed(freed); });
    BuildWindow();
    resize(760, 560);
    SetCaptionText(u"Náhled"_s);
    SetState(TPreviewState::Start);
    UpdateCommands();
}

// Leaves its page image to the next preview when no spare is kept. The record watcher must be
// removed, as its callback holds this window's pointer. ReleaseRun covers a window destroyed
// before its run was given back and does nothing otherwise.
TfmPreview::~TfmPreview()
{
    if (SparePageImage().isNull() && !m_image.isNull())
        SparePageImage() = std::move(m_image);
    RemoveReportRecWatcher(m_recWatcher);
    Previews().removeAll(this);
    ReleaseRun();
}

void TfmPreview::FormCreate()
{
    // The modal variant stays out of the MDI area.
    if (IsModal())
        TfmAbs::FormCreate();
    else
        TfmAbsMdi::FormCreate();
}

void TfmPreview::FormShow()
{
    // Only the MDI variant enters the main window's window list.
    if (!IsModal())
        TfmAbsMdi::FormShow();
}

// Called for whichever record is freed; one that is not this window's is ignored. Without a
// producer only the pointer has to be dropped, as the pages do not depend on the record.
void TfmPreview::ReportRecFreed(TReportRec* report)
{
    if (!report || report != m_report)
        return;
    if (m_producer) {
        // The layout reads the run's datasets, which go with the record:
        // it stops here, and the pages made so far stay to be read.
        m_cancelled = true;
        // The pages are taken out before the producer goes, because until then they live in its
        // layout; afterwards Pages() returns m_pages. The run is released while m_sources still
        // exists, and ProductionFinished then finds nothing more to release.
        m_pages = m_producer->TakePages();
        m_producer.reset();
        ReleaseRun();
        m_sources.reset();
        m_report = nullptr;
        ProductionFinished(true);
        return;
    }
    m_report = nullptr;
}

// Copies the pages of one part of a composite, found by adding up the page counts of the parts
// before it. With counts 3 and 2, part 1 begins at index 3 and ends before 5, which is pages 4 and
// 5. Without a composite, part 0 is the whole report and other parts are empty.
std::vector<qr::TQrPage> TfmPreview::PartPages(std::size_t part) const
{
    const std::vector<qr::TQrPage>& pages = Pages();
    if (!m_composite || m_composite->PartPageCounts.empty())
        return part == 0 ? pages : std::vector<qr::TQrPage>();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < part && i < m_composite->PartPageCounts.size(); ++i)
        begin += std::size_t(m_composite->PartPageCounts[i]);
    // A part that does not exist, or that begins past the last page, is empty. The end below is
    // cut to the number of pages, so counts larger than the list do not read beyond it.
    if (part >= m_composite->PartPageCounts.size() || begin >= pages.size())
        return {};
    const std::size_t end = std::min(pages.size(), begin + std::size_t(m_composite->PartPageCounts[part]));
    return std::vector<qr::TQrPage>(pages.begin() + std::ptrdiff_t(begin), pages.begin() + std::ptrdiff_t(end));
}

// The name is the key by which Action() finds the command later. UpdateCommands and
// UpdatePageStatus use the found action without a null check, so renaming one here means renaming
// it there too.
QAction* TfmPreview::AddAction(const QString& name, const QString& caption, const QString& hint,
                               const QKeySequence& key)
{
    return AddWindowAction(this, m_actions, name, caption, hint, key);
}

QAction* TfmPreview::Action(const QString& name) const { return FindWindowAction(m_actions, name); }

// Builds the tool bar, the scrolled page and the status bar, and wires the commands. Toolbar and
// context menu share the same actions, so enabling or checking one shows in both; printing from
// the current page and the zoom steps are in the context menu but not on the toolbar.
void TfmPreview::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(u"Nástrojová lišta"_s, this);
    m_toolBar->setObjectName(u"ToolBar1"_s);
    layout->addWidget(m_toolBar);

    QAction* print = AddAction(u"acPrint"_s, u"&Tisk"_s, u"Vytisknout sestavu"_s, Qt::Key_F6);
    QAction* fromPage =
        AddAction(u"acPrintFromPage"_s, u"Tisk od &aktuální strany"_s, u"Zahájit tisk od aktuální strany"_s,
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6));
    QAction* setup = AddAction(u"acPrintPageSetup"_s, u"&Nastavit výběr stran před tiskem"_s,
                               u"Nastavit výběr stran před tiskem"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    QAction* email = AddAction(u"acEmail"_s, u"Ode&slat"_s, u"Odeslat sestavu jako přílohu PDF"_s,
                               QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* open = AddAction(u"acOpen"_s, u"&Otevřít ..."_s, u"Otevřít dříve uloženou sestavu "_s);
    QAction* save = AddAction(u"acSave"_s, u"&Uložit ..."_s, u"Uložit sestavu na disk"_s,
                              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    QAction* first = AddAction(u"acFirstPage"_s, u"&První"_s, u"Zobrazit první stranu sestavy"_s);
    QAction* prior = AddAction(u"acPriorPage"_s, u"Př&edchozí"_s, u"Zobrazit předchozí stranu sestavy"_s);
    QAction* next = AddAction(u"acNextPage"_s, u"D&alší"_s, u"Zobrazit následující stranu sestavy"_s);
    QAction* last = AddAction(u"acLastPage"_s, u"Po&slední"_s, u"Zobrazit poslední stranu sestavy"_s);
    QAction* cancel = AddAction(u"acCancelPreview"_s, u"Ukončit přípravu &náhledu"_s, u"Přerušit přípravu náhledu"_s);
    QAction* zoomIn =
        AddAction(u"acZvetsit"_s, u"&Zvětšit"_s, u"Zvětšit zobrazení strany"_s, QKeySequence(Qt::CTRL | Qt::Key_I));
    QAction* zoomOut =
        AddAction(u"acZmensit"_s, u"Z&menšit"_s, u"Zmenšit zobrazení strany"_s, QKeySequence(Qt::CTRL | Qt::Key_U));
    QAction* fit = AddAction(u"acZoomToFit"_s, u"Zobrazit &celou stranu"_s, u"Zobrazit v okně celou stranu"_s);
    QAction* width =
        AddAction(u"acZoomToWidth"_s, u"Zobrazit &podle šířky okna"_s, u"Zobrazit stranu podle šířky okna"_s);
    fit->setCheckable(true);
    width->setCheckable(true);

    connect(print, &QAction::triggered, this, [this] { Print(true); });
    connect(fromPage, &QAction::triggered, this, [this] { PrintFromCurrentPage(); });
    connect(setup, &QAction::triggered, this, [this] { Print(true); });
    connect(email, &QAction::triggered, this, [this] { MailAsPdf(); });
    connect(open, &QAction::triggered, this, &TfmPreview::OpenReportAsked);
    connect(save, &QAction::triggered, this, &TfmPreview::SaveReportAsked);
    connect(first, &QAction::triggered, this, &TfmPreview::FirstPage);
    connect(prior, &QAction::triggered, this, &TfmPreview::PriorPage);
    connect(next, &QAction::triggered, this, &TfmPreview::NextPage);
    connect(last, &QAction::triggered, this, &TfmPreview::LastPage);
    connect(cancel, &QAction::triggered, this, &TfmPreview::CancelPreview);
    connect(zoomIn, &QAction::triggered, this, &TfmPreview::ZoomIn);
    connect(zoomOut, &QAction::triggered, this, &TfmPreview::ZoomOut);
    connect(fit, &QAction::triggered, this, &TfmPreview::ZoomToFit);
    connect(width, &QAction::triggered, this, &TfmPreview::ZoomToWidth);

    m_toolBar->addAction(print);
    m_toolBar->addAction(setup);
    m_toolBar->addSeparator();
    m_toolBar->addAction(email);
    m_toolBar->addAction(open);
    m_toolBar->addAction(save);
    m_toolBar->addSeparator();
    m_toolBar->addWidget(new QLabel(u" Strana "_s, m_toolBar));
    m_sePage = new QSpinBox(m_toolBar);
    m_sePage->setObjectName(u"sePage"_s);
    m_sePage->setToolTip(u"Pořadové číslo zobrazované strany"_s);
    // The box stays at 0 until FirstPageInit gives it a range starting at 1.
    m_sePage->setRange(0, 0);
    // The value is reported when typing is finished, so entering 12 does not first draw page 1.
    m_sePage->setKeyboardTracking(false);
    m_toolBar->addWidget(m_sePage);
    // A page chosen in the box cancels the stored page still waited for, so a later PageReady does
    // not pull the reader away. The test against m_page keeps FirstPageInit's move of the box to 1
    // from counting as such a choice.
    connect(m_sePage, &QSpinBox::valueChanged, this, [this](int v) {
        if (v >= 1 && v != m_page) {
            m_pendingPage = -1;
            ShowPage(v);
        }
    });
    m_toolBar->addAction(first);
    m_toolBar->addAction(prior);
    m_toolBar->addAction(next);
    m_toolBar->addAction(last);
    m_toolBar->addAction(cancel);
    // The button exists only once the action is on the toolbar; its tooltip is set on the button
    // itself and so differs from the action's own hint.
    if (QWidget* w = m_toolBar->widgetForAction(cancel))
        w->setToolTip(u"Ukončit generování náhledu"_s);
    m_toolBar->addSeparator();
    m_toolBar->addWidget(new QLabel(u" Lupa "_s, m_toolBar));
    m_cbZoom = new QComboBox(m_toolBar);
    m_cbZoom->setObjectName(u"cbZoom"_s);
    m_cbZoom->setToolTip(u"Procento zvětšení/zmenšení"_s);
    m_cbZoom->addItem(u"----"_s);
    for (int z : kZoomItems)
        m_cbZoom->addItem(QString::number(z) + u"%"_s);
    m_toolBar->addWidget(m_cbZoom);
    // The signal comes from the user's choice, not from setCurrentIndex. Item 0, "----", stands
    // for a zoom outside the list and changes nothing; item 3 is kZoomItems[2], 100 %.
    connect(m_cbZoom, &QComboBox::activated, this, [this](int index) {
        if (m_syncingZoom || index <= 0)
            return;
        SetZoom(kZoomItems[index - 1]);
    });
    m_toolBar->addSeparator();
    m_toolBar->addAction(fit);
    m_toolBar->addAction(width);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"QRPreview1"_s);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_pageLabel = new QLabel(m_scroll);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_pageLabel);
    // The label keeps the size Render gives it, and the scroll area shows bars when the page is
    // larger than the window.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->installEventFilter(this);
    // The context menu is made of the actions added to the scroll area, in the order they are
    // added below, separators included.
    m_scroll->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction* a : {print, fromPage, setup})
        m_scroll->addAction(a);
    auto separator = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        m_scroll->addAction(s);
    };
    separator();
    for (QAction* a : {email, open, save})
        m_scroll->addAction(a);
    separator();
    for (QAction* a : {first, prior, next, last, cancel})
        m_scroll->addAction(a);
    separator();
    for (QAction* a : {zoomIn, zoomOut, fit, width})
        m_scroll->addAction(a);
    layout->addWidget(m_scroll, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_stPage = new QLabel(status);
    m_stPage->setAlignment(Qt::AlignCenter);
    m_stPage->setMinimumWidth(80);
    m_progress = new QProgressBar(status);
    m_progress->setFixedWidth(150);
    m_progress->setTextVisible(false);
    // A range of 0 to 0 makes a busy bar without a percentage, as the number of pages is not known
    // until production ends.
    m_progress->setRange(0, 0);
    m_progress->setVisible(false);
    m_stState = new QLabel(status);
    status->addWidget(m_stPage);
    status->addWidget(m_progress);
    status->addWidget(m_stState, 1);
    layout->addWidget(status);
}

// --- showing ---------------------------------------------------------------------------

void TfmPreview::StartLayout(std::unique_ptr<qr::TQrLayout> layout, std::shared_ptr<qr::TQrReport> report_template,
                             std::unique_ptr<qr::TQrDataSources> sources, TReportRec* report, const QString& title,
                             std::function<void()> finished)
{
    // The window keeps the template and the data sources alive for as long as the layout reads
    // them, and stores the release callback before production begins.
    m_template = std::move(report_template);
    m_sources = std::move(sources);
    m_report = report;
    m_title = title;
    m_finished = std::move(finished);
    m_ready = 0;
    m_cancelled = false;
    m_firstPagePending = true;
    // The page stored in the settings is shown as soon as it is made: with PgNo 4 the preview
    // opens on page 1 and moves to page 4 when the fourth is ready. PgNo 1 or less waits for
    // nothing. The settings must have been read before this call to have an effect.
    m_pendingPage = m_settings.PgNo > 1 ? m_settings.PgNo : -1;
    SetCaptionText(u"Náhled - %1"_s.arg(m_title));
    m_producer = std::make_unique<qr::TQrPageProducer>(std::move(layout));
    // Both signals are connected before Start, so the first page cannot be missed.
    connect(m_producer.get(), &qr::TQrPageProducer::PageReady, this, &TfmPreview::PageReady);
    connect(m_producer.get(), &qr::TQrPageProducer::Finished, this, &TfmPreview::ProductionFinished);
    m_progress->setVisible(true);
    SetState(TPreviewState::Start);
    UpdateCommands();
    m_producer->Start();
}

// Shows finished pages. An empty list is allowed: the state is still Finished, but no page is
// drawn and the commands that need one stay disabled.
void TfmPreview::ShowPages(std::vector<qr::TQrPage> pages, TReportRec* report, const QString& title)
{
    m_pages = std::move(pages);
    if (report)
        m_report = report;
    m_title = title;
    SetCaptionText(u"Náhled - %1"_s.arg(m_title));
    m_ready = int(m_pages.size());
    if (m_ready > 0)
        FirstPageInit();
    SetState(TPreviewState::Finished);
    UpdatePageStatus();
    UpdateCommands();
}

// The page list is copied, so the shared composite is left as it was. The composite itself is kept
// for its part counts, which PartPages needs for saving and mailing.
void TfmPreview::ShowComposite(std::shared_ptr<TPreviewComposite> composite, TReportRec* report)
{
    m_composite = std::move(composite);
    ShowPages(m_composite->Pages, report, m_composite->Title);
}

// While a producer exists, even one that has finished, the pages stay in its layout; m_pages
// counts once it is gone. The reference is to the live list, so do not hold it across code that
// may reset the producer.
const std::vector<qr::TQrPage>& TfmPreview::Pages() const
{
    return m_producer ? m_producer->Layout().Pages() : m_pages;
}

bool TfmPreview::Producing() const { return m_producer && m_producer->Running(); }

// An opened PDF comes first. Otherwise this is the number of pages announced so far, which is what
// the page commands may reach while production goes on.
int TfmPreview::PageCount() const
{
    if (m_pdf)
        return m_pdf->pageCount();
    return m_ready;
}

// The index counts from 0, so index 0 makes one page ready. The maximum keeps the count from
// falling if the signals came out of order.
void TfmPreview::PageReady(int index)
{
    m_ready = std::max(m_ready, index + 1);
    if (m_firstPagePending)
        FirstPageInit();
    m_sePage->setMaximum(m_ready);
    if (m_ready <= 1)
        SetState(TPreviewState::Start);
    // The stored page is shown once, when the count reaches it, and then forgotten so that later
    // pages leave the view alone.
    if (m_pendingPage > 0 && m_ready == m_pendingPage) {
        ShowPage(m_pendingPage);
        m_pendingPage = -1;
    }
    UpdatePageStatus();
    UpdateCommands();
}

// Closes production for a full run, a cancelled one and one whose record was freed. A cancel noted
// earlier in m_cancelled holds even if the producer reports a normal end. The pages made until
// then remain to be read and printed.
void TfmPreview::ProductionFinished(bool cancelled)
{
    m_cancelled = m_cancelled || cancelled;
    m_ready = int(Pages().size());
    if (m_ready > 0 && m_firstPagePending)
        FirstPageInit();
    m_sePage->setMaximum(m_ready);
    SetCaptionText(u"Náhled - %1"_s.arg(m_title));
    SetState(m_cancelled ? TPreviewState::Cancelled : TPreviewState::Finished);
    m_progress->setVisible(false);
    m_pendingPage = -1;
    // The stored print range is cut to the pages there are, with 1 as the least: for 12 pages the
    // default end 2147483647 becomes 12, and for a report without pages both ends are at most 1.
    m_settings.Fr = std::min(m_settings.Fr, std::max(1, m_ready));
    m_settings.To = std::min(m_settings.To, std::max(1, m_ready));
    ReleaseRun();
    UpdatePageStatus();
    UpdateCommands();
}

// Gives the run back at most once. The callback is moved out and the member cleared before the
// call, so the several paths that end a preview may each call this, also from within the callback.
void TfmPreview::ReleaseRun()
{
    // The pages keep what printing needs; the datasets go back.
    if (m_finished) {
        std::function<void()> finished = std::move(m_finished);
        m_finished = nullptr;
        finished();
    }
}

// Sets the view up when the first page is there: the page box, then the zoom from the settings.
// Fit to page goes before fit to width, and both before a stored percentage. One of the three
// branches draws the page.
void TfmPreview::FirstPageInit()
{
    m_firstPagePending = false;
    // The page is 1 before the page box's range moves its value to 1, so
    // that the box does not draw page 1 a first time before the zoom below.
    m_page = 1;
    m_sePage->setRange(1, std::max(1, PageCount()));
    if (m_settings.Z2F) {
        ZoomToFit();
    } else if (m_settings.Z2W) {
        ZoomToWidth();
    } else {
        // A stored zoom that is not one of the combo's percentages leaves
        // the zoom as it is.
        if (std::find(std::begin(kZoomItems), std::end(kZoomItems), m_settings.Z) != std::end(kZoomItems))
            m_zoom = m_settings.Z;
        Action(u"acZoomToFit"_s)->setChecked(false);
        Action(u"acZoomToWidth"_s)->setChecked(false);
        SyncZoomCombo();
        // The combo falls back to "----" when the stored percentage is not the one in use or not
        // in the list. A stored 110, for instance, leaves m_zoom as it was and shows "----".
        if (m_cbZoom->currentIndex() > 0 && m_zoom != m_settings.Z)
            m_cbZoom->setCurrentIndex(0);
        if (std::find(std::begin(kZoomItems), std::end(kZoomItems), m_settings.Z) == std::end(kZoomItems))
            m_cbZoom->setCurrentIndex(0);
        Render();
    }
    // Brings the box back from a page number of an earlier document, as when a PDF is opened over
    // a report. The value equals m_page, so the box's handler does not draw again.
    m_sePage->setValue(1);
}

// Sets the icon and the status text of a state. The frame exists only when the window sits in the
// MDI area, hence the null check. The signal goes out last, so a receiver reading StatusText gets
// the new text.
void TfmPreview::SetState(TPreviewState state)
{
    m_state = state;
    setWindowIcon(PreviewStateIcon(state));
    if (QMdiSubWindow* frame = SubWindow())
        frame->setWindowIcon(windowIcon());
    switch (state) {
        case TPreviewState::Start:
            m_stState->setText(u"Probíhá příprava náhledu"_s);
            break;
        case TPreviewState::Ready:
            m_stState->setText(u"Náhled připraven"_s);
            break;
        case TPreviewState::Finished:
            m_stState->setText(u"Náhled je připraven"_s);
            break;
        case TPreviewState::Cancelled:
            m_stState->setText(u"Příprava náhledu byla přerušena"_s);
            break;
    }
    emit StateChanged();
}

QString TfmPreview::StatusText() const { return m_stState->text(); }
QString TfmPreview::PageText() const { return m_stPage->text(); }

// Writes the position, such as "2 z 12", and enables the page commands by it: on page 1 the first
// two are off, on the last page the other two.
void TfmPreview::UpdatePageStatus()
{
    m_stPage->setText(u"%1 z %2"_s.arg(m_page).arg(PageCount()));
    Action(u"acFirstPage"_s)->setEnabled(m_page > 1);
    Action(u"acPriorPage"_s)->setEnabled(m_page > 1);
    Action(u"acNextPage"_s)->setEnabled(m_page < PageCount());
    Action(u"acLastPage"_s)->setEnabled(m_page < PageCount());
}

// Printing, saving, mailing and opening wait until nothing is being produced or printed. MailAsPdf
// sets m_printing too, so the same lock holds while a mail is prepared. Call this after a change
// of the producer, the page count or m_printing.
void TfmPreview::UpdateCommands()
{
    const bool finished = !Producing() && !m_printing;
    const bool havePages = PageCount() > 0;
    for (const char* name : {"acPrint", "acPrintFromPage", "acPrintPageSetup", "acEmail", "acSave"})
        Action(QString::fromLatin1(name))->setEnabled(finished && havePages);
    Action(u"acOpen"_s)->setEnabled(finished);
    Action(u"acCancelPreview"_s)->setEnabled(Producing());
}

// A page outside 1 to PageCount() is ignored, which is why PriorPage on the first page and
// NextPage on the last need no checks of their own.
void TfmPreview::ShowPage(int page)
{
    if (page < 1 || page > PageCount())
        return;
    m_page = page;
    if (m_sePage->value() != page) {
        // The blocked signal keeps the box's handler from dropping the stored page still waited
        // for. The maximum is raised first, since the box would otherwise cut the value to its old
        // range.
        const QSignalBlocker block(m_sePage);
        m_sePage->setMaximum(std::max(m_sePage->maximum(), page));
        m_sePage->setValue(page);
    }
    Render();
    UpdatePageStatus();
}

void TfmPreview::FirstPage() { ShowPage(1); }
void TfmPreview::PriorPage() { ShowPage(m_page - 1); }
void TfmPreview::NextPage() { ShowPage(m_page + 1); }
void TfmPreview::LastPage() { ShowPage(PageCount()); }

// Draws the current page at 96 dpi times the zoom, so 150 % means 144 dpi. Without a valid page,
// as before the first one is ready, the picture is cleared.
void TfmPreview::Render()
{
    if (m_page < 1 || m_page > PageCount()) {
        m_image = QImage();
        m_pageLabel->clear();
        return;
    }
    const double dpi = 96.0 * m_zoom / 100.0;
    if (m_pdf) {
        // PDF sizes are in points of 1/72 inch: an A4 page of 595 x 842 points at 144 dpi becomes
        // 1190 x 1684 pixels.
        const QSizeF points = m_pdf->pagePointSize(m_page - 1);
        m_image = m_pdf->render(m_page - 1, (points * dpi / 72.0).toSize());
    } else {
        // Drawn into the spare page's memory; the page shown before becomes
        // the spare.
        QImage image = std::move(SparePageImage());
        qr::RenderPageImageInto(Pages()[std::size_t(m_page - 1)], dpi, image);
        SparePageImage() = std::move(m_image);
        m_image = std::move(image);
    }
    m_pageLabel->setPixmap(QPixmap::fromImage(m_image));
    m_pageLabel->resize(m_image.size());
}

// --- zoom ---------------------------------------------------------------------------------

double TfmPreview::PageWidthPixels() const
{
    if (m_pdf && m_page >= 1)
        return m_pdf->pagePointSize(m_page - 1).width() * 96.0 / 72.0;
    const std::vector<qr::TQrPage>& pages = Pages();
    const double mm = pages.empty() ? 210.0 : pages[std::size_t(std::max(0, m_page - 1))].Width;
    return mm / 25.4 * 96.0;
}

// The same for the height; without a page the 297 mm of A4 give about 1123 pixels.
double TfmPreview::PageHeightPixels() const
{
    if (m_pdf && m_page >= 1)
        return m_pdf->pagePointSize(m_page - 1).height() * 96.0 / 72.0;
    const std::vector<qr::TQrPage>& pages = Pages();
    const double mm = pages.empty() ? 297.0 : pages[std::size_t(std::max(0, m_page - 1))].Height;
    return mm / 25.4 * 96.0;
}

QString TfmPreview::ZoomComboText() const { return m_cbZoom->currentText(); }

// Shows the current zoom in the combo: 125 is entry 3 of the list and so item 4, and a zoom not in
// the list, such as 105, shows "----". The flag makes the combo's handler ignore the change.
void TfmPreview::SyncZoomCombo()
{
    m_syncingZoom = true;
    int index = 0;
    for (int i = 0; i < int(std::size(kZoomItems)); ++i)
        if (kZoomItems[i] == m_zoom)
            index = i + 1;
    m_cbZoom->setCurrentIndex(index);
    m_syncingZoom = false;
}

// Keeps the zoom between 5 and 800 percent, so the steps of ZoomOut and the fit to a tiny window
// cannot reach zero. The page is drawn anew even when the value stays the same.
void TfmPreview::SetZoom(int percent)
{
    m_zoom = std::clamp(percent, 5, 800);
    SyncZoomCombo();
    Render();
}

// Adds 5 percentage points, 100 to 105. Both fit modes are switched off, or the next resize of the
// window would undo the step.
void TfmPreview::ZoomIn()
{
    SetZoom(m_zoom + 5);
    Action(u"acZoomToFit"_s)->setChecked(false);
    Action(u"acZoomToWidth"_s)->setChecked(false);
}

void TfmPreview::ZoomOut()
{
    SetZoom(m_zoom - 5);
    Action(u"acZoomToFit"_s)->setChecked(false);
    Action(u"acZoomToWidth"_s)->setChecked(false);
}

// Takes the smaller of the two ratios so the whole page is visible. For A4 in an area of 744 x 500
// pixels they are about 0.937 and 0.445, which gives 44 %; the fraction is cut off, so the page
// does not outgrow the area by rounding.
void TfmPreview::ZoomToFit()
{
    const QSize area = m_scroll->viewport()->size();
    const double z = std::min(area.width() / PageWidthPixels(), area.height() / PageHeightPixels()) * 100.0;
    SetZoom(int(z));
    // The click has already toggled the checkable action, so the check is set outright: choosing
    // the mode again while it is on leaves it on.
    Action(u"acZoomToFit"_s)->setChecked(true);
    Action(u"acZoomToWidth"_s)->setChecked(false);
}

// Leaves room for the vertical scroll bar, so its appearance does not cover the page's edge. With
// a viewport 760 wide, a bar of 17 and an A4 page, 743 / 794 gives 93 %.
void TfmPreview::ZoomToWidth()
{
    const int width = m_scroll->viewport()->width() - m_scroll->verticalScrollBar()->sizeHint().width();
    SetZoom(int(width / PageWidthPixels() * 100.0));
    Action(u"acZoomToFit"_s)->setChecked(false);
    Action(u"acZoomToWidth"_s)->setChecked(true);
}

// A checked fit mode is applied again to the new size; with neither checked the zoom stays. The
// actions are tested for null before use, as resizing depends on them being built.
void TfmPreview::FormResize()
{
    TfmAbsMdi::FormResize();
    if (Action(u"acZoomToFit"_s) && Action(u"acZoomToFit"_s)->isChecked())
        ZoomToFit();
    else if (Action(u"acZoomToWidth"_s) && Action(u"acZoomToWidth"_s)->isChecked())
        ZoomToWidth();
}

// --- keys, wheel, closing -------------------------------------------------------------------

void TfmPreview::FormKeyDown(QKeyEvent* event)
{
    // While the zoom list is open the keys belong to it, so the arrows move in the list and not on
    // the page.
    if (m_cbZoom->view() && m_cbZoom->view()->isVisible())
        return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    QScrollBar* v = m_scroll->verticalScrollBar();
    QScrollBar* h = m_scroll->horizontalScrollBar();
    // Ctrl extends a key to its end: Page Up and Page Down then go to the first and last page and
    // the arrows to the edge of the shown page. Home and End scroll within the page, and with Ctrl
    // change to the first or last one. Handled keys are accepted and do not reach the base class.
    switch (event->key()) {
        case Qt::Key_PageUp:
            ctrl ? FirstPage() : PriorPage();
            event->accept();
            return;
        case Qt::Key_PageDown:
            ctrl ? LastPage() : NextPage();
            event->accept();
            return;
        case Qt::Key_Home:
            ctrl ? FirstPage() : v->setValue(0);
            event->accept();
            return;
        case Qt::Key_End:
            ctrl ? LastPage() : v->setValue(v->maximum());
            event->accept();
            return;
        case Qt::Key_Up:
            v->setValue(ctrl ? 0 : v->value() - v->singleStep());
            event->accept();
            return;
        case Qt::Key_Down:
            v->setValue(ctrl ? v->maximum() : v->value() + v->singleStep());
            event->accept();
            return;
        case Qt::Key_Left:
            h->setValue(ctrl ? 0 : h->value() - h->singleStep());
            event->accept();
            return;
        case Qt::Key_Right:
            h->setValue(ctrl ? h->maximum() : h->value() + h->singleStep());
            event->accept();
            return;
        default:
            break;
    }
    TfmAbsMdi::FormKeyDown(event);
}

// Takes over the wheel on the page area: a notch of 120 units scrolls by 50 pixels, against the
// sign of the delta, as turning away from the user is positive. Returning true stops the scroll
// area from scrolling a second time.
bool TfmPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* v = m_scroll->verticalScrollBar();
        v->setValue(v->value() - wheel->angleDelta().y() / 120 * 50);
        return true;
    }
    return TfmAbsMdi::eventFilter(watched, event);
}

// Asks before stopping; without a running producer it does nothing. The window stays open with the
// pages made so far, and the state is set by ProductionFinished.
void TfmPreview::CancelPreview()
{
    if (!Producing())
        return;
    if (MsgBoxQuestion(windowTitle(), u"Chcete ukončit přípravu náhledu?"_s, MB_YESNO) != IDYES)
        return;
    m_cancelled = true;
    m_producer->Cancel();
}

// Closing during production asks first. A yes stops the producer and gives the run back here,
// without waiting for the window to be destroyed; another answer keeps the window and the
// production going.
void TfmPreview::closeEvent(QCloseEvent* event)
{
    if (Producing()) {
        m_closeAnswer =
            MsgBoxQuestion(windowTitle(), u"Probíhá příprava náhledu.\nOpravdu chcete náhled ukončit?"_s, MB_YESNO);
        if (m_closeAnswer != IDYES) {
            event->ignore();
            return;
        }
        m_cancelled = true;
        m_producer->Cancel();
        // The producer stops with the window; the run goes back now.
        m_producer.reset();
        ReleaseRun();
    } else if (m_printing && !m_closeRefused) {
        // The closing is refused with a message once during a print; PrintPages clears the flag
        // when it ends, so the next print starts with the refusal again.
        m_closeRefused = true;
        MsgBoxInfo(windowTitle(),
                   u"Náhled nelze ukončit před dokončením tisku.\nPřerušte tisk nebo prosím vyčkejte."_s);
        event->ignore();
        return;
    }
    TfmAbsMdi::closeEvent(event);
}

// --- settings ---------------------------------------------------------------------------------

void TfmPreview::ReadSettings(TExIniFile& ini)
{
    TfmAbsMdi::ReadSettings(ini);
    const QString s = GetIniSection();
    m_settings.PgNo = ini.ReadInteger(s, u"PgNo"_s, 1);
    m_settings.Z2F = ini.ReadBool(s, u"Z2F"_s, false);
    m_settings.Z2W = ini.ReadBool(s, u"Z2W"_s, false);
    m_settings.Z = ini.ReadInteger(s, u"Z"_s, 100);
    m_settings.Clt = ini.ReadBool(s, u"Clt"_s, false);
    m_settings.File = ini.ReadBool(s, u"File"_s, false);
    m_settings.Cop = ini.ReadInteger(s, u"Cop"_s, 1);
    m_settings.Fr = ini.ReadInteger(s, u"Fr"_s, 1);
    m_settings.To = ini.ReadInteger(s, u"To"_s, 2147483647);
    m_settings.Rng = ini.ReadInteger(s, u"Rng"_s, 0);
}

// The page and the zoom come from the window as it stands, the print choices from m_settings,
// where PrintPages keeps them. A window that showed no page stores page 1.
void TfmPreview::WriteSettings(TExIniFile& ini)
{
    TfmAbsMdi::WriteSettings(ini);
    const QString s = GetIniSection();
    ini.WriteInteger(s, u"PgNo"_s, m_page > 0 ? m_page : 1);
    ini.WriteInteger(s, u"Z"_s, m_zoom);
    ini.WriteBool(s, u"Clt"_s, m_settings.Clt);
    ini.WriteBool(s, u"File"_s, m_settings.File);
    ini.WriteInteger(s, u"Cop"_s, m_settings.Cop);
    ini.WriteInteger(s, u"Fr"_s, m_settings.Fr);
    ini.WriteInteger(s, u"To"_s, m_settings.To);
    ini.WriteInteger(s, u"Rng"_s, m_settings.Rng & 0xFF);
}

// --- printing -----------------------------------------------------------------------------------

bool TfmPreview::PrintPages(int fromPage, int toPage, bool withSetup)
{
    if (m_pdf || PageCount() == 0 || Producing())
        return false;
    m_printing = true;
    UpdateCommands();
    bool printed = false;
    // The program's own choice of printer goes before the system default.
    const QString printer = CurrentPrinter ? CurrentPrinter() : QPrinterInfo::defaultPrinterName();
    if (withSetup) {
        // The dialog's choices are seeded from and kept in the settings.
        QPrinter device(QPrinter::HighResolution);
        if (!printer.isEmpty())
            device.setPrinterName(printer);
        device.setDocName(m_title);
        // Stored limits are fitted to this report: with 12 pages an end of 2147483647 is offered
        // as 12, and a start below 1 as 1.
        device.setFromTo(std::max(1, m_settings.Fr), std::min(m_settings.To, PageCount()));
        device.setCopyCount(std::max(1, m_settings.Cop));
        device.setCollateCopies(m_settings.Clt);
        device.setPrintRange(QPrinter::PrintRange(m_settings.Rng));
        // A set PrintDialog callback takes the place of the real dialog; it gets the prepared
        // device, may change it and tells whether to print.
        const bool accepted = PrintDialog ? PrintDialog(device) : [&] {
            QPrintDialog dialog(&device, this);
            dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile |
                              QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintCurrentPage);
            return dialog.exec() == QDialog::Accepted;
        }();
        // The choices go into the settings only when the dialog is accepted, so a cancelled one
        // leaves the earlier ones.
        if (accepted) {
            m_settings.Cop = device.copyCount();
            m_settings.Clt = device.collateCopies();
            m_settings.Rng = int(device.printRange());
            m_settings.File = !device.outputFileName().isEmpty();
            // The range given by the caller holds unless the dialog chose another: pages 2 to 5
            // replace it and are remembered, and the current page, say 3, becomes 3 to 3 without
            // touching the stored range.
            int first = fromPage, last = toPage;
            if (device.printRange() == QPrinter::PageRange) {
                first = device.fromPage();
                last = device.toPage();
                m_settings.Fr = first;
                m_settings.To = last;
            } else if (device.printRange() == QPrinter::CurrentPage) {
                first = last = m_page;
            }
            printed = qr::PrintOnPrinter(Pages(), device, first, last);
        }
    } else {
        qr::TQrPrintJob job;
        job.Printer = printer;
        job.Copies = std::max(1, m_settings.Cop);
        job.FromPage = fromPage;
        job.ToPage = toPage;
        job.Title = m_title;
        qr::TQrPrinterTarget plain;
        // Without the callback the printer is taken to make the copies itself.
        const bool copies = PrinterMakesCopies ? PrinterMakesCopies(printer) : true;
        // A Target set on the window receives the pages in place of the plain printer target.
        printed = qr::PrintReportPages(Pages(), job, copies, Target ? *Target : plain);
        if (!printed)
            MsgBoxError(QString(), u"Sestavu %1 nelze vytisknout na tiskárně %2."_s.arg(m_title, printer));
    }
    m_printing = false;
    m_closeRefused = false;
    if (printed)
        m_stState->setText(u"Tisk sestavy byl ukončen"_s);
    UpdateCommands();
    return printed;
}

// Passes 0 for both ends of the range; a page range or the current page chosen in the dialog
// replaces them.
bool TfmPreview::Print(bool withSetup) { return PrintPages(0, 0, withSetup); }

bool TfmPreview::PrintFromCurrentPage() { return PrintPages(std::max(1, m_page), 0, false); }

// --- files and mail -----------------------------------------------------------------------------

QString TfmPreview::TitleFileName(const QString& title)
{
    return RemoveChar(RemoveInvalidFileChars(title), u'.').trimmed();
}

// Writes the report as PDF, or with filter 1 as PNG images. A name without a dot gets the
// extension of the filter. The first file that cannot be written ends the work with false, and
// those written before it stay on disk.
bool TfmPreview::SaveReport(const QString& fileName, int filter)
{
    const QString extension = filter == 1 ? u".png"_s : u".pdf"_s;
    QString name = fileName;
    if (!QFileInfo(name).fileName().contains(u'.'))
        name += extension;
    if (m_pdf) {
        QFile::remove(name);
        return QFile::copy(m_pdf->property("fileName").toString(), name);
    }
    const QString base = RemoveFileExt(name);
    const QString ext = u"."_s + QFileInfo(name).suffix();
    // Puts a number of three digits, counted from 1, before the extension: "Report.png" gives
    // "Report 001.png" for index 0.
    auto numbered = [&](std::size_t i) { return base + u" %1"_s.arg(qlonglong(i + 1), 3, 10, QLatin1Char('0')) + ext; };
    if (filter == 1) {
        // Images: of a composite only its first part, a file per page.
        const std::vector<qr::TQrPage> pages = PartPages(0);
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (!qr::RenderPageImage(pages[i], 150).save(numbered(i)))
                return false;
        return true;
    }
    // A composite of several parts becomes one PDF per part, numbered as above; a single part
    // falls through to one file under the plain name.
    if (m_composite && m_composite->PartPageCounts.size() > 1) {
        for (std::size_t part = 0; part < m_composite->PartPageCounts.size(); ++part)
            if (!qr::WritePdf(PartPages(part), numbered(part), m_title))
                return false;
        return true;
    }
    return qr::WritePdf(Pages(), name, m_title);
}

void TfmPreview::SaveReportAsked()
{
    QFileDialog dialog(this, u"Uložit sestavu"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The position in this list is the filter number given to SaveReport, so PDF must stay first
    // and PNG second.
    const QStringList filters = {u"Dokument PDF (*.pdf)"_s, u"Obrázky stran PNG (*.png)"_s};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    // Reports are saved where the program's other exports go.
    dialog.setDirectory(shell::ExportFolder());
    dialog.selectFile(QDir(shell::ExportFolder()).filePath(TitleFileName(m_title)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    BeginWaitCursor();
    const QString file = dialog.selectedFiles().first();
    const bool ok = SaveReport(file, int(filters.indexOf(dialog.selectedNameFilter())));
    EndWaitCursor();
    if (!ok)
        MsgBoxError(QString(), u"Soubor %1 nelze zapsat."_s.arg(file));
}

// The file is loaded into a document of its own, which replaces m_pdf only after it was read and
// has at least one page; a failed opening leaves the present report on screen. From then on the
// page count, the drawing and the page sizes come from the PDF.
bool TfmPreview::OpenPdf(const QString& fileName)
{
    auto pdf = std::make_unique<QPdfDocument>();
    if (!QFileInfo(fileName).isFile() || pdf->load(fileName) != QPdfDocument::Error::None || pdf->pageCount() < 1) {
        MsgBoxInfo(windowTitle(), u"Soubor %1 nelze přečíst"_s.arg(fileName));
        return false;
    }
    // SaveReport reads this name back when an opened PDF is saved or mailed.
    pdf->setProperty("fileName", fileName);
    m_pdf = std::move(pdf);
    // The title in the PDF's metadata is preferred; without one the file name serves for the
    // caption.
    m_title = m_pdf->metaData(QPdfDocument::MetaDataField::Title).toString();
    if (m_title.isEmpty())
        m_title = QFileInfo(fileName).fileName();
    SetCaptionText(m_title);
    m_ready = m_pdf->pageCount();
    FirstPageInit();
    SetState(TPreviewState::Finished);
    UpdatePageStatus();
    UpdateCommands();
    return true;
}

void TfmPreview::OpenReportAsked()
{
    const QString file =
        QFileDialog::getOpenFileName(this, u"Otevřít sestavu"_s, shell::ExportFolder(), u"Sestavy (*.pdf)"_s);
    if (!file.isEmpty())
        OpenPdf(file);
}

// Writes the report into a fresh folder under the work directory and hands it to the mail program.
// True means the mail was handed over, not that it was sent.
bool TfmPreview::MailAsPdf()
{
    const QString work = data::CurrentWorkDir();
    const QString folder = CreateUniqueSubDir(work, m_title);
    if (folder.isEmpty()) {
        MsgBoxError(QString(), u"Chyba při pokusu vytvořit adresář %1"_s.arg(QDir(work).filePath(m_title)));
        return false;
    }
    // Noted before anything is written, so the folder is removed at the program's end even when a
    // later step fails.
    ScratchFolders().Folders.append(folder);
    m_printing = true;
    UpdateCommands();
    BeginWaitCursor();
    const QString name = TitleFileName(m_title);
    const QString file = QDir(folder).filePath((name.isEmpty() ? u"Sestava"_s : name) + u".pdf"_s);
    // Of a composite only its first part is sent.
    if (m_composite && !m_pdf)
        qr::WritePdf(PartPages(0), file, m_title);
    else
        SaveReport(file, 0);
    QStringList attachments;
    // The attachments are what is found in the folder, so a PDF that could not be written shows up
    // here as an empty list and is reported.
    FindFilesByMask(folder, u"*.pdf"_s, false, attachments);
    bool handed = false;
    if (attachments.isEmpty()) {
        MsgBoxError(QString(), u"V adresáři %1 nejsou žádné soubory k odeslání"_s.arg(folder));
    } else {
        // An address given for the run goes first, then that of the current firm; with neither the
        // mail is handed over without one.
        QString address = EmailAddress;
        if (address.isEmpty())
            if (const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()))
                address = firma->Email().trimmed();
        const QString body = ReadTextFile(data::EmailTemplateFileName());
        QString text;
        switch (shell::HandMailToClient({address, m_title, body, attachments}, text)) {
            case shell::TMailHandOver::Handed:
                handed = true;
                break;
            // Counts as handed over, but the user is shown the text with the reason or advice that
            // came back.
            case shell::TMailHandOver::HandedWithoutAttachments:
                handed = true;
                MsgBoxWarning(QString(), text);
                break;
            case shell::TMailHandOver::Failed:
                MsgBoxError(QString(), text);
                break;
        }
    }
    EndWaitCursor();
    m_printing = false;
    UpdateCommands();
    // Brings the preview back to the front after the mail program or a message box took the focus.
    raise();
    activateWindow();
    return handed;
}

}  // namespace pelorn::reports
