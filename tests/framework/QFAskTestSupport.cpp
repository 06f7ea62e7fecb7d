/*
 * Lets a test answer a dialog that blocks it, and records message boxes instead of showing them.
 * WhenModal only queues a timer; the event loop of the dialog opened next then runs Poll, which
 * looks for a visible modal window and hands it to the action once.
 */
#include "QFAskTestSupport.h"

#include "FrameworkTestSupport.h"

#include <QApplication>
#include <QTimer>

namespace pelorn::shell::test {

namespace {
void Poll(std::function<void(QWidget*)> action, int triesLeft)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
        action(modal);
        return;
    }
    // Retries about every millisecond through the event loop, so the dialog can finish opening
    // meanwhile. After the last try it ends silently.
    if (triesLeft > 0)
        QTimer::singleShot(1, [action = std::move(action), triesLeft] { Poll(action, triesLeft - 1); });
}
}  // namespace

void WhenModal(std::function<void(QWidget* modal)> action)
{
    EnsureApp();
    QTimer::singleShot(0, [action = std::move(action)] { Poll(action, 2000); });
}

std::shared_ptr<void> WatchForModal(std::function<void(QWidget* modal)> action)
{
    // Only the lifetime counts, not the 0; the weak pointer does not prolong it.
    auto alive = std::make_shared<int>(0);
    WhenModal([watch = std::weak_ptr<int>(alive), action = std::move(action)](QWidget* modal) {
        if (watch.lock())
            action(modal);
    });
    return alive;
}

// Handlers nest: each restores the one it replaced.
TAnsweringBoxes::TAnsweringBoxes(int answer) : Answer(answer), m_previous(SetMsgBoxHandler(this)) {}
TAnsweringBoxes::~TAnsweringBoxes() { SetMsgBoxHandler(m_previous); }

int TAnsweringBoxes::Show(const QString& caption, const QString& text, int /*flags*/)
{
    Captions << caption;
    Texts << text;
    return Answer;
}

}  // namespace pelorn::shell::test
