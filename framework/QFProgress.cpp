/*
 * Runs a long job in steps on the GUI thread behind a modal window with a progress bar. Prepare
 * must come before the first showing, which queues Run; Run calls the callback once per count and
 * processes events between steps, so that Storno and Esc can set m_cancelled. An exception from
 * the callback is kept in m_error until the caller asks for it with RethrowError.
 */
#include "framework/QFProgress.h"

#include "foundation/FMsgBoxes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::shell {

TfmProgress::TfmProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmProgress"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_laPopisAkce = new QLabel(this);
    m_laPopisAkce->setObjectName(QStringLiteral("laPopisAkce"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(16);
    m_btStorno = new QPushButton(QStringLiteral("&Storno"), this);
    m_btStorno->setObjectName(QStringLiteral("btStorno"));
    m_btStorno->setDefault(true);
    connect(m_btStorno, &QPushButton::clicked, this, [this] { m_cancelled = true; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 8, 6, 8);
    layout->addWidget(m_laPopisAkce);
    layout->addWidget(m_progressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btStorno);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(243, 87);
}

TfmProgress::~TfmProgress() = default;

void TfmProgress::Prepare(const QString& caption, const QString& actionText, int max, TProgressCallback callback,
                          void* userData, int divisor)
{
    setWindowTitle(caption);
    m_laPopisAkce->setText(actionText);
    m_max = max;
    m_callback = std::move(callback);
    m_userData = userData;
    m_counter = 0;
    m_progressBar->setMinimum(0);
    m_progressBar->setMaximum(std::max(max, 0));
    m_progressBar->setValue(0);
    // The bar moves once per m_step counts: max 1000 with divisor 100 gives 10. Max 50 gives 0,
    // raised to 1 because Run takes the counter modulo this value.
    m_step = std::max(max / std::max(divisor, 1), 1);
}

void TfmProgress::SetActionText(const QString& text) { m_laPopisAkce->setText(text); }
QString TfmProgress::ActionText() const { return m_laPopisAkce->text(); }
int TfmProgress::BarPosition() const { return m_progressBar->value(); }
int TfmProgress::BarMaximum() const { return m_progressBar->maximum(); }

void TfmProgress::RethrowError() const
{
    if (m_error)
        std::rethrow_exception(m_error);
}

void TfmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        // The zero timer lets showing finish first; Run then starts from the event loop.
        QTimer::singleShot(0, this, &TfmProgress::Run);
    }
}

void TfmProgress::Run()
{
    bool failed = false;
    if (m_callback) {
        // The callback is moved out first: whatever the loop processes, no
        // later event can start the work a second time.
        TProgressCallback callback = std::move(m_callback);
        m_callback = nullptr;
        QCoreApplication::processEvents();
        try {
            // Cancelling is tested before the callback, so no further step starts. A callback that
            // returns false leaves the counter below m_max, which counts as cancelled below.
            while (m_counter < m_max && !m_cancelled && callback(m_counter, m_max, *this, m_userData)) {
                ++m_counter;
                if (m_counter % m_step == 0)
                    m_progressBar->setValue(std::min(m_counter, m_progressBar->maximum()));
                QCoreApplication::processEvents();
            }
        } catch (...) {
            // Kept here so that it does not travel through Qt's event loop.
            m_error = std::current_exception();
            failed = true;
        }
    }
    m_canClose = true;
    // Cancelling during the last step still gives IDCANCEL, though the counter is full. With a max
    // of 0 or less no step runs and the result is IDOK.
    done(failed || m_cancelled || m_counter < m_max ? IDCANCEL : IDOK);
}

void TfmProgress::reject()
{
    if (m_canClose) {
        done(IDCANCEL);
        return;
    }
    // The window stays open until the current step returns and Run sees the flag.
    m_cancelled = true;
}

void TfmProgress::closeEvent(QCloseEvent* event)
{
    if (!m_canClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace pelorn::shell
