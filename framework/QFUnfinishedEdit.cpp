/*
 * Shows a modal warning with a countdown over a record left in edit, and hands the caller a result
 * code for going on, saving or cancelling. The constructor builds the window and starts a
 * one-second timer; Setup then sets the length of the countdown and clears the elapsed seconds, so
 * it belongs between creation and exec(). The timer drives TimerTick, which compares the two
 * counters, refreshes the remaining time and closes the dialog when they meet. The dialog does not
 * touch the record itself: acting on the result is left to the caller.
 */
#include "framework/QFUnfinishedEdit.h"

#include "foundation/FMsgBoxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::shell {

namespace {
QLabel* BoldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPushButton* NewEditButton(const QString& name, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    // A push button in a dialog is auto-default by nature and would take over Enter when focused.
    // With this off, Enter on "Uložit" or "Zrušit" still goes to the dialog's default button.
    button->setAutoDefault(false);
    return button;
}
}  // namespace

TfmAbortEdit::TfmAbortEdit(int idleSeconds, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAbortEdit"));
    setWindowTitle(QStringLiteral("Nazev blokovaneho formulare"));
    QApplication::beep();

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    laInfo = new QLabel(this);
    laInfo->setObjectName(QStringLiteral("laInfo"));
    laInfo->setText(QStringLiteral("V rozpracovaném záznamu nedošlo více než %1 sekund ke změně.\r\n"
                                   "Dlouho rozpracované záznamy mohou vést k blokování ostatních uživatelů.\r\n"
                                   "Dokončete prosím změny a záznam uložte.")
                        .arg(idleSeconds));
    laTimeout = new QLabel(QStringLiteral("Do automatického zrušení změn dosud zbývá:"), this);
    laTimeout->setObjectName(QStringLiteral("laTimeout"));
    laSec = new QLabel(this);
    laSec->setObjectName(QStringLiteral("laSec"));

    btDaleEditovat = NewEditButton(QStringLiteral("btDaleEditovat"), QStringLiteral("&Pokračovat"),
                                   QStringLiteral("Ponechá větu v rozeditovaném stavu"), this);
    btUlozit = NewEditButton(QStringLiteral("btUlozit"), QStringLiteral("&Uložit"),
                             QStringLiteral("Uloží rozeditovanou větu"), this);
    btZrusit = NewEditButton(QStringLiteral("btZrusit"), QStringLiteral("&Zrušit"),
                             QStringLiteral("Zruší provedené změny"), this);
    // Only "Pokračovat" is the default: Enter must never discard changes.
    btDaleEditovat->setDefault(true);
    connect(btDaleEditovat, &QPushButton::clicked, this, [this] { done(IDIGNORE); });
    connect(btUlozit, &QPushButton::clicked, this, [this] { done(IDYES); });
    connect(btZrusit, &QPushButton::clicked, this, [this] { done(IDCANCEL); });

    auto* explain = new QGridLayout;
    explain->addWidget(BoldLabel(QStringLiteral("Pokračovat"), this), 0, 0);
    explain->addWidget(new QLabel(QStringLiteral("ponechá záznam v rozpracovaném stavu"), this), 0, 1);
    explain->addWidget(BoldLabel(QStringLiteral("Uložit"), this), 1, 0);
    explain->addWidget(new QLabel(QStringLiteral("uloží rozpracovaný záznam"), this), 1, 1);
    explain->addWidget(BoldLabel(QStringLiteral("Zrušit"), this), 2, 0);
    explain->addWidget(new QLabel(QStringLiteral("zruší dosud provedené změny"), this), 2, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    top->addWidget(laInfo, 1);
    auto* timeout = new QHBoxLayout;
    timeout->addWidget(laTimeout);
    timeout->addWidget(laSec);
    timeout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btDaleEditovat);
    buttons->addWidget(btUlozit);
    buttons->addWidget(btZrusit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(explain);
    layout->addLayout(timeout);
    layout->addLayout(buttons);
    setTabOrder(btDaleEditovat, btUlozit);
    setTabOrder(btUlozit, btZrusit);
    btDaleEditovat->setFocus();

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TfmAbortEdit::TimerTick);
    m_timer->start();
}

TfmAbortEdit::~TfmAbortEdit() { m_timer->stop(); }

void TfmAbortEdit::Setup(int countdown, QWidget* dataWindow)
{
    // Clamped before the cast because narrowing would wrap: 70000 would become 4464 and -5 would
    // become 65531, instead of 65535 and 0. With 0 the first tick already closes the dialog.
    m_countdown = static_cast<std::uint16_t>(std::clamp(countdown, 0, 65535));
    m_elapsed = 0;
    laSec->setText(QStringLiteral("%1 sec").arg(m_countdown));
    // Without a data window the caption from the constructor stays and the dialog is not moved.
    if (dataWindow) {
        setWindowTitle(dataWindow->windowTitle());
        move(dataWindow->mapToGlobal(QPoint(0, 0)));
    }
}

void TfmAbortEdit::TimerTick()
{
    // Stops at the top of the 16-bit range. A wrap to 0 would make IsTimedOut false again after
    // the time had run out.
    if (m_elapsed < 65535)
        ++m_elapsed;
    // Keeps the shown rest from going below zero. With a countdown of 60 the first tick shows 59,
    // and the sixtieth shows 0 and then closes the dialog.
    if (m_countdown >= m_elapsed)
        laSec->setText(QStringLiteral("%1 sec").arg(m_countdown - m_elapsed));
    if (IsTimedOut()) {
        // Stopped before closing, so that no later tick calls done() a second time.
        m_timer->stop();
        done(IDCANCEL);
    }
}

// QDialog sends both Esc and the window's close button here. The base version would end with 0,
// which is none of the three result codes.
void TfmAbortEdit::reject() { done(IDIGNORE); }

}  // namespace pelorn::shell
