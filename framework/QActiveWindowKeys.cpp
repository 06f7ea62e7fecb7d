#include "framework/QActiveWindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QShortcutEvent>

namespace pelorn::shell {

TActiveWindowKeys::TActiveWindowKeys(QWidget* main, std::function<QList<QAction*>()> mainActions, QObject* parent)
    : QObject(parent), m_main(main), m_mainActions(std::move(mainActions))
{
    qApp->installEventFilter(this);
}

TActiveWindowKeys::~TActiveWindowKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QAction* TActiveWindowKeys::Resolve(QWidget* focus, const QKeySequence& key) const
{
    if (!m_main || !focus || focus->window() != m_main.data())
        return nullptr;
    // The window holding the focus: the widgets from the focus up to the MDI
    // frame (the frame itself and the MDI area belong to the main window).
    for (QWidget* w = focus; w && w != m_main.data() && !qobject_cast<QMdiSubWindow*>(w); w = w->parentWidget()) {
        for (QAction* a : w->actions()) {
            if (!a->isVisible() || !a->shortcuts().contains(key))
                continue;
            if (a->shortcutContext() == Qt::WidgetShortcut && w != focus)
                continue;
            return a;
        }
    }
    if (m_mainActions)
        for (QAction* a : m_mainActions())
            if (a && a->isVisible() && a->isEnabled() && a->shortcuts().contains(key))
                return a;
    return nullptr;
}

bool TActiveWindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return QObject::eventFilter(watched, event);
    auto* se = static_cast<QShortcutEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    if (!m_main || !focus || focus->window() != m_main.data())
        return false;
    const QKeySequence key = se->key();
    // Qt lets a key through unambiguously when the window's own command with
    // it is disabled; such a key must not fall to the main window either.
    // And a frame's own item (its system menu's close on Ctrl+W) gives way to
    // the main window's command with the same key.
    bool fromMain = false;
    bool frameItem = false;
    if (auto* action = qobject_cast<QAction*>(watched)) {
        fromMain = m_mainActions && m_mainActions().contains(action);
        for (QObject* o : action->associatedObjects())
            if (auto* menu = qobject_cast<QWidget*>(o); menu && qobject_cast<QMdiSubWindow*>(menu->parentWidget()))
                frameItem = true;
    }
    if (!se->isAmbiguous() && !fromMain && !frameItem)
        return false;
    QAction* chosen = Resolve(focus, key);
    if (!chosen)
        return se->isAmbiguous();  // nobody's: swallowed, as Qt would
    if (chosen == watched && !se->isAmbiguous())
        return false;
    if (chosen->isEnabled())
        chosen->trigger();
    return true;
}

}  // namespace pelorn::shell
