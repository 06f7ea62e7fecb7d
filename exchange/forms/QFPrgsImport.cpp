/*
 * Runs one blocking piece of work in the GUI thread and keeps its window alive meanwhile. Setup
 * hangs the window's methods on the run's callbacks and stores the work; showEvent then posts
 * StartImport, which calls the work from inside ShowModal's event loop. The work reports back
 * through the callbacks, and the table and record callbacks pass through GoesOn, whose false tells
 * the run to stop. Setup has to come before the window is first shown, because the start is posted
 * once and does nothing without work.
 */
#include "exchange/forms/QFPrgsImport.h"

#include "data/QGConversionRun.h"
#include "exchange/conversion/QCnvCompany.h"
#include "foundation/FErrors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pelorn::exchange::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

QString CounterText(int current, int total) { return u"%1/%2"_s.arg(current).arg(total); }

}  // namespace

TfmPrgsImport::TfmPrgsImport(QWidget* parent) : TfmAbs(parent)
{
    setObjectName(u"fmPrgsImport"_s);
    SetBaseCaption(u"Import "_s);
    setWindowTitle(BaseCaption());
    auto* layout = new QVBoxLayout(this);
    gbModuly = new QGroupBox(u" Zpracovávané moduly "_s, this);
    auto* modules = new QVBoxLayout(gbModuly);
    clbModuly = new QListWidget(gbModuly);
    clbModuly->setObjectName(u"clbModuly"_s);
    clbModuly->setSelectionMode(QAbstractItemView::NoSelection);
    clbModuly->setFocusPolicy(Qt::NoFocus);
    modules->addWidget(clbModuly);
    laTable = new QLabel(u"Importovaná tabulka"_s, gbModuly);
    laTable->setObjectName(u"laTable"_s);
    modules->addWidget(laTable);
    // The counters sit right of their bars; the bars end where the wider
    // counter begins.
    auto* counters = new QGridLayout;
    pbTabNo = new QProgressBar(gbModuly);
    pbRecNo = new QProgressBar(gbModuly);
    laTabNo = new QLabel(gbModuly);
    laRecNo = new QLabel(gbModuly);
    for (QProgressBar* bar : {pbTabNo, pbRecNo}) {
        bar->setTextVisible(false);
        bar->setValue(0);
    }
    // Room for the widest counter until the first total fits it; no count
    // is shown before one is reported.
    for (QLabel* counter : {laTabNo, laRecNo}) {
        counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counter->setMinimumWidth(counter->fontMetrics().horizontalAdvance(u"99999/99999"_s) + 4);
    }
    laTabNo->setObjectName(u"laTabNo"_s);
    laRecNo->setObjectName(u"laRecNo"_s);
    counters->addWidget(pbTabNo, 0, 0);
    counters->addWidget(laTabNo, 0, 1, Qt::AlignRight);
    counters->addWidget(pbRecNo, 1, 0);
    counters->addWidget(laRecNo, 1, 1, Qt::AlignRight);
    counters->setColumnStretch(0, 1);
    counters->setHorizontalSpacing(10);
    modules->addLayout(counters);
    layout->addWidget(gbModuly);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(u"&OK"_s, this);
    btStorno = new QPushButton(u"&Storno"_s, this);
    btOK->setEnabled(false);
    btStorno->setDefault(true);
    buttons->addWidget(btOK);
    buttons->addWidget(btStorno);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btStorno, &QPushButton::clicked, this, [this] { btStornoClick(); });
    resize(420, 330);
}

TfmPrgsImport::~TfmPrgsImport()
{
    // The callbacks capture this window, so they are emptied before it goes; a later progress
    // report would otherwise call into a destroyed object. The run must therefore still exist when
    // the window is destroyed.
    if (m_run) {
        m_run->TableProgress = {};
        m_run->RecordProgress = {};
        m_run->ModuleProgress = {};
    }
}

void TfmPrgsImport::Setup(data::TConversionRun& run, std::function<bool()> work, bool closeWhenDone)
{
    m_run = &run;
    m_work = std::move(work);
    m_closeWhenDone = closeWhenDone;
    run.TableProgress = [this](int current, int total, const QString& text) {
        return ImportTableProgress(current, total, text);
    };
    run.RecordProgress = [this](int current, int total, const QString& text) {
        return ImportRecordProgress(current, total, text);
    };
    // The module callback returns nothing, so a pending Storno waits for the next table or record
    // report even when it was clicked between two modules.
    run.ModuleProgress = [this](int index, const QString& caption, bool done) {
        if (done)
            EndModule(index);
        else
            BeginModule(index, caption);
    };
    btOK->setEnabled(false);
    btStorno->setEnabled(true);
}

void TfmPrgsImport::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    // The whole import runs inside one of these processEvents calls, so the visibility is tested
    // again only after the work has returned.
    while (isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TfmPrgsImport::showEvent(QShowEvent* event)
{
    TfmAbs::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The run starts from the event loop, once the window is painted.
    QTimer::singleShot(0, this, [this] { StartImport(); });
}

void TfmPrgsImport::closeEvent(QCloseEvent* event)
{
    // While the work runs, its calls lead back into this window, so closing is refused until
    // StartImport has ended.
    if (m_running) {
        event->ignore();
        return;
    }
    TfmAbs::closeEvent(event);
}

void TfmPrgsImport::StartImport()
{
    // Progress calls process events, so a second start could arrive in the middle of the work;
    // m_running turns it away, and m_finished does so afterwards.
    if (m_running || m_finished || !m_work)
        return;
    m_started = true;
    m_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_converted = m_work();
    } catch (const std::exception& e) {
        // The work reports its failures to the run; anything else ends it
        // with the error in the run's protocol.
        if (m_run)
            m_run->RecordFailure(QString(), ErrorText(e));
        m_converted = false;
    }
    QApplication::restoreOverrideCursor();
    // Must be cleared before the close() below, which closeEvent would otherwise ignore.
    m_running = false;
    m_finished = true;
    btOK->setEnabled(true);
    btOK->setFocus();
    btStorno->setEnabled(false);
    // A stop takes precedence over the work's answer: the text then speaks of an interruption, and
    // the window stays open even with m_closeWhenDone.
    const bool stopped = m_cancelled || (m_run && m_run->Stopped());
    if (!m_converted && !stopped)
        laTable->setText(u"Import skončil s chybou."_s);
    else if (stopped)
        laTable->setText(u"Import byl přerušen."_s);
    else {
        laTable->setText(u"Import byl úspěšně proveden."_s);
        if (m_closeWhenDone)
            close();
    }
}

bool TfmPrgsImport::GoesOn()
{
    // Events go first, so a click on Storno that is still waiting in the queue is answered in this
    // very call.
    QCoreApplication::processEvents();
    if (m_cancelled)
        return false;
    if (!m_cancelRequested)
        return true;
    // Taken back before the question, so that a run which goes on is not asked again at the next
    // report. A true answer means going on, and Storno, disabled by the click, becomes usable
    // again.
    m_cancelRequested = false;
    if (m_run && conversion::AskConversionCancel(*m_run)) {
        btStorno->setEnabled(true);
        return true;
    }
    m_cancelled = true;
    laTable->setText(u"Import byl přerušen."_s);
    btStorno->setEnabled(false);
    return false;
}

bool TfmPrgsImport::ImportTableProgress(int current, int total, const QString& text)
{
    if (!GoesOn())
        return false;
    m_tableTotal = total;
    if (current != 0) {
        laTable->setText(text);
        laTabNo->setText(CounterText(current, total));
        // The bar counts finished tables, the label the one under way: table 3 of 12 shows "3/12"
        // with the bar at 2.
        pbTabNo->setValue(current - 1);
    } else {
        // A call with current 0 only announces the total; the label and its text stay as they
        // were.
        pbTabNo->setMaximum(std::max(total, 0));
    }
    QCoreApplication::processEvents();
    return true;
}

bool TfmPrgsImport::ImportRecordProgress(int current, int total, const QString& text)
{
    if (!GoesOn())
        return false;
    if (current != 0) {
        laTable->setText(text);
        // QProgressBar ignores a value above its maximum, so with a maximum of 100 a report of 105
        // is cut to 100 instead of leaving the bar where it stood.
        pbRecNo->setValue(std::min(current, pbRecNo->maximum()));
    } else {
        pbRecNo->setMaximum(std::max(total, 0));
        pbRecNo->setValue(0);
        // Widths are fixed once per table for the longest text, "1250/1250" for 1250 records, so
        // the bars do not shift as the count gains digits.
        FitCounter(laRecNo, total);
        FitCounter(laTabNo, m_tableTotal);
    }
    laRecNo->setText(CounterText(current, total));
    QCoreApplication::processEvents();
    return true;
}

void TfmPrgsImport::FitCounter(QLabel* counter, int total)
{
    const int width = counter->fontMetrics().horizontalAdvance(CounterText(total, total)) + 4;
    counter->setFixedWidth(width);
}

void TfmPrgsImport::BeginModule(int index, const QString& caption)
{
    QCoreApplication::processEvents();
    auto* line = new QListWidgetItem(caption + u" ..."_s, clbModuly);
    // The index and the bare caption are kept beside the shown text, because EndModule finds the
    // line by the one and restores the other without " ...".
    line->setData(Qt::UserRole, index);
    line->setData(Qt::UserRole + 1, caption);
    QFont bold = line->font();
    bold.setBold(true);
    line->setFont(bold);
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    line->setCheckState(Qt::Unchecked);
    clbModuly->scrollToItem(line);
}

void TfmPrgsImport::EndModule(int index)
{
    QCoreApplication::processEvents();
    for (int i = 0; i < clbModuly->count(); ++i) {
        QListWidgetItem* line = clbModuly->item(i);
        if (line->data(Qt::UserRole).toInt() != index)
            continue;
        line->setCheckState(Qt::Checked);
        line->setText(line->data(Qt::UserRole + 1).toString());
        QFont plain = line->font();
        plain.setBold(false);
        line->setFont(plain);
    }
    // The last table left the bar one short of its maximum; finishing the module fills it, while a
    // cancelled run keeps the bar where it stopped.
    if (!m_cancelled)
        pbTabNo->setValue(pbTabNo->maximum());
}

// Reads the list itself, so a module under way gives "<b>Seznamy ...</b>" and the same module once
// ended gives "[x] Seznamy".
QStringList TfmPrgsImport::ModuleLines() const
{
    QStringList lines;
    for (int i = 0; i < clbModuly->count(); ++i) {
        const QListWidgetItem* line = clbModuly->item(i);
        const QString text = line->font().bold() ? u"<b>"_s + line->text() + u"</b>"_s : line->text();
        lines << (line->checkState() == Qt::Checked ? u"[x] "_s : QString()) + text;
    }
    return lines;
}

void TfmPrgsImport::btStornoClick()
{
    if (!m_running) {
        close();
        return;
    }
    // The next progress call asks the question and stops the run.
    m_cancelRequested = true;
    btStorno->setEnabled(false);
}

void TfmPrgsImport::btOKClick()
{
    if (!m_running)
        close();
}

}  // namespace pelorn::exchange::forms
