/*
 * Fills a five-panel status bar from events seen through two event filters, one on the application
 * for status tips and one on the owner for lock keys. Both filters end in the same eventFilter,
 * which tells the cases apart by event type, watched object and the two state flags. A lock key
 * press or release leads to Refresh, which asks LockKeyState and rewrites the three key panels.
 * The events themselves are passed on.
 */
#include "foundation/forms/FMainStatusBar.h"

#include "foundation/FStrUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusTipEvent>

namespace pelorn {

namespace {

// Looks for an LED whose name ends in suffix and whose brightness file holds a number above zero;
// "1" with a line break is trimmed and counts as lit. Several keyboards may publish the same LED,
// and one lit is enough. A file that can't be opened is passed over, and a missing directory gives
// false.
bool LedOn(const QString& suffix)
{
    const QDir leds(QStringLiteral("/sys/class/leds"));
    for (const QString& name : leds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (!name.endsWith(suffix))
            continue;
        QFile brightness(leds.filePath(name) + QStringLiteral("/brightness"));
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}

}  // namespace

TFMainStatusBar::TFMainStatusBar(QWidget* owner) : QStatusBar(owner), m_owner(owner)
{
    // Must be set before SetShowKeyStatus at the end, whose Refresh already calls it.
    LockKeyState = &TFMainStatusBar::KeyboardLeds;
    const int widths[] = {(owner ? owner->width() : 0) - 200, 35, 35, 35, 95};
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(this);
        // An owner 800 pixels wide gives panel 0 600 pixels; without an owner the sum is -200 and
        // is raised to 0.
        panel->setFixedWidth(qMax(0, widths[i]));
        if (i >= 1 && i <= 3)
            panel->setAlignment(Qt::AlignCenter);
        addPermanentWidget(panel, i == 0 ? 1 : 0);
        m_panels << panel;
    }
    SetShowKeyStatus(true);
}

TFMainStatusBar::~TFMainStatusBar()
{
    if (m_hintInstalled && qApp)
        qApp->removeEventFilter(this);
    // Qt ignores the removal of a filter that isn't installed, so the key status needs no test
    // here.
    if (m_owner)
        m_owner->removeEventFilter(this);
}

void TFMainStatusBar::SetShowAppHint(bool value)
{
    m_showAppHint = value;
    // Tests m_hintInstalled and not the former m_showAppHint, which starts true with no filter
    // installed. A first call with true therefore installs the filter, and repeating it changes
    // nothing.
    if (value && !m_hintInstalled) {
        qApp->installEventFilter(this);
        m_hintInstalled = true;
    } else if (!value && m_hintInstalled) {
        qApp->removeEventFilter(this);
        m_hintInstalled = false;
    }
}

void TFMainStatusBar::SetShowKeyStatus(bool value)
{
    // Set before Refresh, which returns at once while the flag is false.
    m_showKeyStatus = value;
    if (value) {
        if (m_owner)
            m_owner->installEventFilter(this);
        Refresh();
    } else {
        for (int i = 1; i <= 3 && i < m_panels.size(); ++i)
            m_panels[i]->clear();
        if (m_owner)
            m_owner->removeEventFilter(this);
    }
}

void TFMainStatusBar::Refresh()
{
    if (!m_showKeyStatus)
        return;
    // An empty LockKeyState counts as all keys off.
    const TLockKeyState state = LockKeyState ? LockKeyState() : TLockKeyState();
    const QString texts[] = {state.Caps ? QStringLiteral("CAPS") : QString(),
                             state.Scroll ? QStringLiteral("SCRL") : QString(),
                             state.Num ? QStringLiteral("NUM") : QString()};
    for (int i = 1; i <= 3 && i < m_panels.size(); ++i)
        m_panels[i]->setText(texts[i - 1]);
}

TLockKeyState TFMainStatusBar::KeyboardLeds()
{
    TLockKeyState state;
    state.Caps = LedOn(QStringLiteral("::capslock"));
    state.Scroll = LedOn(QStringLiteral("::scrolllock"));
    state.Num = LedOn(QStringLiteral("::numlock"));
    return state;
}

bool TFMainStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::StatusTip && m_hintInstalled) {
        // A status tip travels up through the parents; the first one shown
        // is the innermost widget's.
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
    } else if (watched == m_owner && m_showKeyStatus &&
               (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // Release is handled as well as press, so an LED that changes only after the press is
        // still picked up.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            Refresh();
    }
    // The event goes on to its own handlers.
    return QStatusBar::eventFilter(watched, event);
}

void TFMainStatusBar::ShowHint(const QString& hint)
{
    if (!m_panels.isEmpty())
        m_panels[0]->setText(CrLfToSpace(hint));
}

}  // namespace pelorn
