/*
 * Runs a list of maintenance items modally and shows their progress, results and protocols.
 * RunMaintenance does the checks around the run, while the form posts its own start from
 * showEvent. RunItems binds callbacks to an item and then calls its Run, and those callbacks feed
 * the protocol writer, the progress labels and the list row. The writer, the text page, printing
 * and saving share m_protocol, with m_shownLines marking how much of it is displayed. m_running
 * blocks closing, and m_cancel carries the user's stop request back through the callbacks' return
 * values.
 */
#include "admin/forms/QFPrgsUdrzba.h"

#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FExtPrograms.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::admin {

namespace {

const char* const kCaption = "Údržba dat";

// Turns the icon number of a classified result into a style icon, so 1 gives the apply symbol and
// 6 the warning symbol. A number outside 0 to 6 gives a null icon, and the row then has no
// picture.
QIcon ResultIcon(int icon)
{
    QStyle* style = QApplication::style();
    switch (icon) {
        case 0:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
        case 1:
            return style->standardIcon(QStyle::SP_DialogApplyButton);
        case 2:
            return style->standardIcon(QStyle::SP_BrowserStop);
        case 3:
            return style->standardIcon(QStyle::SP_DialogCancelButton);
        case 4:
            return style->standardIcon(QStyle::SP_BrowserReload);
        case 5:
            return style->standardIcon(QStyle::SP_DialogYesButton);
        case 6:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        default:
            return {};
    }
}

}  // namespace

bool RunMaintenance(TUdrzbaItems& items, const TUdrzbaOptions& options, bool autoClose, int left, int top)
{
    const QString caption = QString::fromUtf8(kCaption);
    // The right is checked here, where every caller (the menu, the program
    // map, a company's own maintenance) comes through.
    if (data::CurrentUser && !data::CurrentUser->HasRight(data::EntityUdrzbaDat, data::RightPouzit)) {
        MsgBoxError(caption, QStringLiteral("Nemáte přístupové oprávnění pro %1.").arg(caption));
        return false;
    }
    TUdrzbaEnvironment& env = UdrzbaEnvironment();
    // The environment functions may be unset, hence the test before the call. -1 stands for no
    // open company, and then nothing is closed or reopened. The id is taken before CloseFirma
    // because reopen needs it afterwards.
    const int openFirma = env.OpenFirmaId ? env.OpenFirmaId() : -1;
    if (env.CloseFirma && openFirma >= 0)
        env.CloseFirma();
    // Has to be called on each way out below this point, the refusal for shared data included, or
    // the user is left without the company that was open. It does nothing when that company is
    // already open again.
    auto reopen = [&] {
        if (openFirma < 0 || !env.OpenFirmaById)
            return;
        if (env.OpenFirmaId && env.OpenFirmaId() == openFirma)
            return;
        QString error;
        if (!env.OpenFirmaById(openFirma, error) && !error.isEmpty())
            MsgBoxError(caption, error);
    };
    // Every ticked company must be free of other stations before anything runs.
    for (int i = 0; i < items.Count(); ++i) {
        // Only company items are tested for sharing; for another kind the cast gives null and the
        // loop moves on. One company in use refuses the whole run, before a single item has
        // started.
        auto* firma = dynamic_cast<TUdrzbaFirmaItem*>(items.Item(i));
        QString folder;
        if (firma && firma->DataInUse(folder)) {
            MsgBoxWarning(caption, QStringLiteral("Data jsou sdílena. Pro požadovanou funkci je potřeba, aby ostatní "
                                                  "uživatelé v síti ukončili program."));
            reopen();
            return false;
        }
    }
    {
        // The inner block ends the form pointer's life before reopen is called. The form holds a
        // reference to items, so the caller's list has to last until ShowModal returns.
        shell::TFormPtr<TfmPrgsUdrzba> window(shell::CreateForm<TfmPrgsUdrzba>(items, options, autoClose));
        // Both coordinates must be zero or more; -1, -1 leaves the placement to the form.
        if (left >= 0 && top >= 0) {
            window->move(left, top);
            window->KeepOnScreen();
        }
        window->ShowModal();
    }
    reopen();
    return true;
}

// Creates one list row per item in the order of m_items. RowOf, UpdateRow and the button handlers
// treat a row number as an item index, so the rows must not be sorted or removed. m_writer is
// given m_protocol and relies on that member being declared before it.
TfmPrgsUdrzba::TfmPrgsUdrzba(TUdrzbaItems& items, const TUdrzbaOptions& options, bool autoClose, QWidget* parent)
    : TfmAbs(parent), m_items(items), m_options(options), m_autoClose(autoClose), m_writer(m_protocol)
{
    setObjectName(QStringLiteral("fmPrgsUdrzba"));
    SetBaseCaption(QString::fromUtf8(kCaption));
    setWindowTitle(BaseCaption());
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    lbObsah = new QTreeWidget(PageControl1);
    lbObsah->setColumnCount(3);
    lbObsah->setHeaderLabels({QStringLiteral("Název"), QStringLiteral("Výsledek"), QStringLiteral("Čas")});
    lbObsah->setRootIsDecorated(false);
    lbObsah->header()->setSectionsClickable(false);
    lbObsah->header()->resizeSection(0, 160);
    lbObsah->header()->resizeSection(1, 200);
    PageControl1->addTab(lbObsah, QStringLiteral("O&bsah"));
    rePrubeh = new QTextEdit(PageControl1);
    rePrubeh->setReadOnly(true);
    rePrubeh->setLineWrapMode(QTextEdit::NoWrap);
    rePrubeh->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rePrubeh->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PageControl1->addTab(rePrubeh, QStringLiteral("&Protokol"));
    layout->addWidget(PageControl1);

    laJobTitle = new QLabel(this);
    laJobSubtitle1 = new QLabel(this);
    laJobSubtitle2 = new QLabel(this);
    pbJob = new QProgressBar(this);
    laUdrzbaStatus1 = new QLabel(this);
    laUdrzbaStatus2 = new QLabel(this);
    for (QWidget* w : std::initializer_list<QWidget*>{laJobTitle, laJobSubtitle1, laJobSubtitle2, pbJob,
                                                      laUdrzbaStatus1, laUdrzbaStatus2}) {
        layout->addWidget(w);
        w->setVisible(false);
    }
    auto* buttons = new QHBoxLayout();
    btStornoOK = new QPushButton(QStringLiteral("&Storno"), this);
    btStornoOK->setToolTip(QStringLiteral("Přeruší zpracování"));
    btStornoOK->setDefault(true);
    btMailTo = new QPushButton(QStringLiteral("&Odeslat"), this);
    btMailTo->setToolTip(QStringLiteral("Otevře okno pro odeslání protokolu elektronickou poštou"));
    btTisk = new QPushButton(QStringLiteral("&Vytisknout"), this);
    btTisk->setToolTip(QStringLiteral("Vytiskne protokol na výchozí tiskárnu"));
    btUlozit = new QPushButton(QStringLiteral("&Uložit"), this);
    btUlozit->setToolTip(QStringLiteral("Otevře dialog pro uložení protokolu do souboru"));
    for (QPushButton* b : {btMailTo, btTisk, btUlozit}) {
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(btStornoOK);
    layout->addLayout(buttons);

    connect(btStornoOK, &QPushButton::clicked, this, [this] { btStornoOKClick(); });
    connect(btUlozit, &QPushButton::clicked, this, [this] { btUlozitClick(); });
    connect(btTisk, &QPushButton::clicked, this, [this] { btTiskClick(); });
    connect(btMailTo, &QPushButton::clicked, this, [this] { btMailToClick(); });
    connect(lbObsah, &QTreeWidget::itemClicked, this, [this] { lbObsahClick(); });
    // The first click of a double click has already gone through lbObsahClick, so a saved protocol
    // is loaded by the time the page comes up.
    connect(lbObsah, &QTreeWidget::itemDoubleClicked, this, [this] { PageControl1->setCurrentWidget(rePrubeh); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == rePrubeh) {
            rePrubeh->setFocus();
            // Jumps to the newest line when the page is opened. The focus set just before makes
            // AppendLine keep following the end while lines arrive.
            rePrubeh->verticalScrollBar()->setValue(rePrubeh->verticalScrollBar()->maximum());
        }
    });

    for (int i = 0; i < m_items.Count(); ++i) {
        auto* row = new QTreeWidgetItem(lbObsah);
        row->setText(0, m_items.Item(i)->Caption);
        UpdateRow(i);
    }
    OnAskCancel = [this] {
        return MsgBoxQuestion(BaseCaption(), QStringLiteral("Opravdu chcete ukončit zpracování?")) == IDYES;
    };
    OnAskSaveFileName = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QString(), suggested, QStringLiteral("Soubory RTF (*.rtf)"));
    };
    resize(560, 420);
}

TfmPrgsUdrzba::~TfmPrgsUdrzba() = default;

// Restores the widths of the result and time columns. With a header 400 wide and a time default of
// 62, the result column defaults to (400 - 62) / 2 = 169; with a header of 150 the formula gives
// 44 and the minimum of 60 applies.
void TfmPrgsUdrzba::ReadSettings(TExIniFile& ini)
{
    TfmAbs::ReadSettings(ini);
    const int defaultTime = fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 12;
    const int header = lbObsah->header()->width();
    const int time = ini.ReadInteger(GetIniSection(), QStringLiteral("WCas"), defaultTime);
    const int result =
        ini.ReadInteger(GetIniSection(), QStringLiteral("WVysl"), std::max(60, (header - defaultTime) / 2));
    lbObsah->header()->resizeSection(1, result);
    lbObsah->header()->resizeSection(2, time);
}

void TfmPrgsUdrzba::WriteSettings(TExIniFile& ini)
{
    TfmAbs::WriteSettings(ini);
    ini.WriteInteger(GetIniSection(), QStringLiteral("WCas"), lbObsah->header()->sectionSize(2));
    ini.WriteInteger(GetIniSection(), QStringLiteral("WVysl"), lbObsah->header()->sectionSize(1));
}

bool TfmPrgsUdrzba::ReportWarnings() const
{
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    return env.ReportWarnings ? env.ReportWarnings() : true;
}

// Compares addresses, so the item must be the very object held in m_items. UpdateRow accepts the
// -1 for an unknown item, because topLevelItem(-1) returns null and it stops there.
int TfmPrgsUdrzba::RowOf(const TUdrzbaItem& item) const
{
    for (int i = 0; i < m_items.Count(); ++i)
        if (m_items.Item(i) == &item)
            return i;
    return -1;
}

void TfmPrgsUdrzba::UpdateRow(int row)
{
    QTreeWidgetItem* line = lbObsah->topLevelItem(row);
    if (!line)
        return;
    const TUdrzbaItem& item = *m_items.Item(row);
    const TUdrzbaResult r = ClassifyItem(item, ReportWarnings());
    line->setIcon(0, ResultIcon(r.Icon));
    line->setText(1, r.ShortText);
    line->setText(2, item.ElapsedText());
    // A bad result is coloured only once the item has ended; a waiting or running row keeps the
    // normal text colour.
    const bool red = r.Bad && item.State() != kNotStarted && item.State() != kRunning;
    for (int c = 0; c < 3; ++c)
        line->setForeground(c, red ? QBrush(Qt::red) : palette().text());
}

// Escapes the text before adding markup, so an angle bracket in a message is shown as a character.
// The colour goes outermost, around the bold tag, and is left out when HtmlColor returns null.
void TfmPrgsUdrzba::AppendLine(const TProtocolLine& line)
{
    // Always rich text (a line without a tag would be taken as plain text
    // and show its markup); the spaces keep their width.
    QString html =
        QStringLiteral("<span style=\"white-space:pre\">") + line.Text.toHtmlEscaped() + QStringLiteral("</span>");
    if (line.Bold)
        html = QStringLiteral("<b>") + html + QStringLiteral("</b>");
    if (const char* color = HtmlColor(line.Color))
        html = QStringLiteral("<span style=\"color:%1\">").arg(QLatin1String(color)) + html + QStringLiteral("</span>");
    rePrubeh->append(html);
    if (rePrubeh->hasFocus())
        rePrubeh->verticalScrollBar()->setValue(rePrubeh->verticalScrollBar()->maximum());
}

void TfmPrgsUdrzba::SyncProtocol()
{
    const auto& lines = m_protocol.Lines();
    if (lines.size() < m_shownLines) {
        rePrubeh->clear();
        m_shownLines = 0;
    }
    for (; m_shownLines < lines.size(); ++m_shownLines)
        AppendLine(lines[m_shownLines]);
}

void TfmPrgsUdrzba::ShowProgress(bool visible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{laJobTitle, laJobSubtitle1, laJobSubtitle2, pbJob})
        w->setVisible(visible);
}

void TfmPrgsUdrzba::ClearProgress()
{
    laJobTitle->clear();
    laJobSubtitle1->clear();
    laJobSubtitle2->clear();
    pbJob->setValue(0);
}

// The protocol callbacks share one pattern: m_writer adds its lines, then SyncProtocol displays
// them. The status and progress callbacks return m_cancel, which is how a confirmed Storno reaches
// the running item. Binding must come before Run, or the item would report nothing to this form.
void TfmPrgsUdrzba::Bind(TUdrzbaItem& item)
{
    m_writer.ReportWarnings = ReportWarnings();
    item.OnItemBegin = [this](TUdrzbaItem& i) {
        setWindowTitle(BaseCaption() + QStringLiteral(" - ") + i.Caption);
        rePrubeh->clear();
        m_shownLines = 0;
        const int row = RowOf(i);
        // This selection also decides what the buttons work on afterwards: saving, printing and
        // mailing start from the current row, which is the last item begun unless the user picks
        // another.
        if (row >= 0)
            lbObsah->setCurrentItem(lbObsah->topLevelItem(row));
        m_writer.ItemBegin(i);
        SyncProtocol();
        UpdateRow(row);
    };
    item.OnTablePhaseBegin = [this](TUdrzbaItem& i) {
        m_writer.TablePhaseBegin();
        SyncProtocol();
        ClearProgress();
        UpdateRow(RowOf(i));
    };
    item.OnTableBegin = [this](TUdrzbaItem&, const QString& folder) {
        m_writer.TableBegin(folder);
        SyncProtocol();
    };
    item.OnTableFile = [this](TUdrzbaItem& i, const QString& file) {
        laJobTitle->setText(file);
        laJobSubtitle1->clear();
        laJobSubtitle2->clear();
        pbJob->setValue(0);
        m_writer.TableFile(i, file);
        SyncProtocol();
    };
    item.OnTableStatus = [this](TUdrzbaItem&, const QString& text) {
        laJobSubtitle1->setText(text);
        return m_cancel;
    };
    item.OnTableProgress = [this](TUdrzbaItem&, int percent, const QString& text) {
        laJobSubtitle2->setText(text);
        // The bar is shared with the data steps, whose OnStepStart sets another maximum, so the
        // percent scale is set again with each report. Clamping turns 104 into 100, as
        // QProgressBar ignores values outside its range.
        pbJob->setMaximum(100);
        pbJob->setValue(std::clamp(percent, 0, 100));
        return m_cancel;
    };
    item.OnMessage = [this](TUdrzbaItem&, const QString& file, const QString& text) {
        m_writer.Message(file, text);
        SyncProtocol();
    };
    item.OnTableEnd = [this](TUdrzbaItem&) { ClearProgress(); };
    item.OnTablePhaseEnd = [this](TUdrzbaItem&) {
        m_writer.TablePhaseEnd();
        SyncProtocol();
        laJobTitle->setText(QStringLiteral("Probíhá připojování dat"));
    };
    item.OnDataPhaseBegin = [this](TUdrzbaItem&) {
        m_writer.DataPhaseBegin();
        SyncProtocol();
    };
    item.OnStepBegin = [this](TUdrzbaItem&, const QString& caption) {
        pbJob->setValue(0);
        laJobTitle->setText(caption);
        laJobSubtitle1->clear();
        laJobSubtitle2->clear();
    };
    item.OnStepStart = [this](TUdrzbaItem&, const QString& caption, const QString& sub, int total) {
        // A total of 0 becomes 1, because a QProgressBar whose minimum and maximum are both 0
        // switches to its busy display.
        pbJob->setMaximum(std::max(1, total));
        laJobSubtitle1->setText(caption);
        laJobSubtitle2->setText(sub);
        return m_cancel;
    };
    item.OnStepProgress = [this](TUdrzbaItem&, const QString& caption, const QString& sub, int position) {
        // With a maximum of 250, a position of 260 is shown as 250; passed on unchanged it would
        // be ignored and the bar would stay where it was.
        pbJob->setValue(std::min(position, pbJob->maximum()));
        laJobSubtitle1->setText(caption);
        laJobSubtitle2->setText(sub);
        return m_cancel;
    };
    item.OnStepEnd = [this](TUdrzbaItem& i, const QStringList& w, const QStringList& e, const QStringList& c,
                            std::int64_t) {
        ClearProgress();
        m_writer.StepEnd(i, w, e, c);
        SyncProtocol();
    };
    item.OnDataPhaseEnd = [this](TUdrzbaItem&) {
        m_writer.DataPhaseEnd();
        SyncProtocol();
    };
    item.OnItemEnd = [this](TUdrzbaItem& i) {
        setWindowTitle(BaseCaption());
        // The closing lines must be in the protocol before SaveProtocol writes it, or the file
        // would lack them. A failed save beeps but doesn't end the run.
        m_writer.ItemEnd(i, ReportWarnings());
        SyncProtocol();
        if (!SaveProtocol(i, m_protocol, data::CurrentWorkDir()))
            QApplication::beep();
        UpdateRow(RowOf(i));
    };
}

void TfmPrgsUdrzba::showEvent(QShowEvent* event)
{
    TfmAbs::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The run starts from the event loop, once the window is visible.
    QTimer::singleShot(0, this, [this] { RunItems(); });
}

// Runs the items in order, once per form, since m_finished refuses a second run. The loop ends
// early when an item's Run returns true or throws a std::exception; the try block surrounds the
// whole loop, so the items after it are not started. The exception's text goes into the protocol,
// and the cleanup below is reached in both cases.
void TfmPrgsUdrzba::RunItems()
{
    if (m_running || m_finished)
        return;
    m_started = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_running = true;
    m_cancel = false;
    ShowProgress(true);
    try {
        for (int i = 0; i < m_items.Count(); ++i) {
            TUdrzbaItem* item = m_items.Item(i);
            Bind(*item);
            SetCurrentUdrzbaItem(item);
            const bool stop = item->Run(m_options);
            UpdateRow(i);
            if (stop)
                break;
        }
    } catch (const std::exception& e) {
        m_writer.Message(QString(), QString::fromUtf8(e.what()));
        SyncProtocol();
    }
    SetCurrentUdrzbaItem(nullptr);
    ShowProgress(false);
    Summary();
    m_cancel = false;
    // Must be false before the close below, because closeEvent ignores requests while it is set.
    m_running = false;
    m_finished = true;
    QApplication::restoreOverrideCursor();
    for (QPushButton* b : {btMailTo, btTisk, btUlozit})
        b->setEnabled(true);
    btStornoOK->setEnabled(true);
    const bool bad =
        ClassifyResult(m_items.WorstState(), m_items.WorstTableLevel(), m_items.WorstDataLevel(),
                       m_items.TotalWarnings(), m_items.TotalErrors(), m_items.TotalCritical(), ReportWarnings())
            .Bad;
    // Closes by itself only if the result isn't bad; otherwise the window stays with its summary
    // and the stop button turns into OK.
    if (m_autoClose && !bad) {
        close();
        return;
    }
    btStornoOK->setText(QStringLiteral("&OK"));
    btStornoOK->setToolTip(QStringLiteral("Zavře okno"));
    btStornoOK->setFocus();
}

// Judges the run as a whole from the worst state, the worst levels and the totals. RunItems uses
// the same inputs for auto-close, so a red summary never closes by itself.
void TfmPrgsUdrzba::Summary()
{
    const TUdrzbaResult r =
        ClassifyResult(m_items.WorstState(), m_items.WorstTableLevel(), m_items.WorstDataLevel(),
                       m_items.TotalWarnings(), m_items.TotalErrors(), m_items.TotalCritical(), ReportWarnings());
    laUdrzbaStatus1->setText(r.Description);
    laUdrzbaStatus2->setText(r.Hint);
    const QString style = r.Bad ? QStringLiteral("color: red") : QStringLiteral("color: green");
    laUdrzbaStatus1->setStyleSheet(style);
    laUdrzbaStatus2->setStyleSheet(style);
    laUdrzbaStatus1->setVisible(true);
    laUdrzbaStatus2->setVisible(true);
    if (r.Bad)
        QApplication::beep();
}

// Outside a run this is a plain close. During one, a confirmed question only sets m_cancel, and
// the run ends when the item acts on the value its callbacks return. The button stays disabled
// until RunItems enables it at the end.
void TfmPrgsUdrzba::btStornoOKClick()
{
    if (!m_running) {
        close();
        return;
    }
    if (m_cancel)
        return;
    if (OnAskCancel && OnAskCancel()) {
        m_cancel = true;
        btStornoOK->setEnabled(false);
    }
}

// Refuses to close during a run, because the item's Run is still on the call stack and its
// callbacks use this form and its widgets.
void TfmPrgsUdrzba::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    TfmAbs::closeEvent(event);
}

// Replaces m_protocol with the one read from the row's file, so later printing and saving use it
// too. Ignored during a run, when m_writer is filling that same object. A missing, unreadable or
// unparsable file leaves the page as it is.
void TfmPrgsUdrzba::lbObsahClick()
{
    if (m_running)
        return;
    QTreeWidgetItem* current = lbObsah->currentItem();
    if (!current)
        return;
    const TUdrzbaItem* item = m_items.Item(lbObsah->indexOfTopLevelItem(current));
    if (item->ProtocolFileName.isEmpty() || !QFileInfo::exists(item->ProtocolFileName))
        return;
    QFile file(item->ProtocolFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<TUdrzbaProtocol> protocol = TUdrzbaProtocol::FromRtf(file.readAll());
    if (!protocol)
        return;
    m_protocol = *protocol;
    rePrubeh->clear();
    m_shownLines = 0;
    SyncProtocol();
}

// Writes m_protocol; the row only supplies the suggested name. An empty answer counts as
// cancelled. A target without a suffix gets .rtf, so protokol becomes protokol.rtf, while an
// existing suffix is kept.
void TfmPrgsUdrzba::btUlozitClick()
{
    QTreeWidgetItem* current = lbObsah->currentItem();
    const TUdrzbaItem* item = current ? m_items.Item(lbObsah->indexOfTopLevelItem(current)) : nullptr;
    const QString name = item && !item->ProtocolFileName.isEmpty() ? QFileInfo(item->ProtocolFileName).fileName()
                                                                   : QStringLiteral("Protokol o udrzbe dat.RTF");
    QString target =
        OnAskSaveFileName
            ? OnAskSaveFileName(AddBackslash(data::PrgParam ? data::PrgParam->ExportsDir() : QString()) + name)
            : QString();
    if (target.isEmpty())
        return;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".rtf");
    if (!WriteProtocolFile(m_protocol, target))
        MsgBoxError(BaseCaption(), QStringLiteral("Protokol nelze uložit do souboru %1.").arg(target));
}

void TfmPrgsUdrzba::btTiskClick()
{
    QTreeWidgetItem* current = lbObsah->currentItem();
    const QString title = current ? current->text(0) : BaseCaption();
    // Built without a printer name, QPrinter takes the system default, so an empty name below
    // means there is nothing to print on.
    QPrinter printer(QPrinter::HighResolution);
    if (printer.printerName().isEmpty()) {
        MsgBoxError(BaseCaption(), QStringLiteral("Není nainstalována žádná tiskárna."));
        return;
    }
    printer.setDocName(title);
    QTextDocument document;
    document.setHtml(m_protocol.Html());
    document.print(&printer);
}

// Attaches the file saved for the selected row rather than the protocol on the page. Without a
// file name the mail call is still made, with no attachment.
void TfmPrgsUdrzba::btMailToClick()
{
    QTreeWidgetItem* current = lbObsah->currentItem();
    if (!current)
        return;
    const TUdrzbaItem* item = m_items.Item(lbObsah->indexOfTopLevelItem(current));
    const TUdrzbaEnvironment& env = UdrzbaEnvironment();
    const QString address = env.SupportAddress ? env.SupportAddress() : QString();
    QStringList attachments;
    if (!item->ProtocolFileName.isEmpty())
        attachments.append(item->ProtocolFileName);
    QString error;
    if (!SendMapiMail(address, QStringLiteral("Protokol o údržbě dat %1").arg(item->Caption), QString(), attachments,
                      true, error))
        MsgBoxError(BaseCaption(), error);
}

// Blocks the caller by running the event loop until the form is hidden or closed. The run posted
// by showEvent executes inside this loop.
void TfmPrgsUdrzba::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    while (isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace pelorn::admin
