#pragma once

#include <QAction>
#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <vector>

// The named commands of the report windows: made on the window (a shortcut
// of the window and its children) and found again by name.
namespace pelorn::reports {

inline QAction* AddWindowAction(QWidget* window, std::vector<QAction*>& actions, const QString& name,
                                const QString& caption, const QString& hint = {}, const QKeySequence& key = {})
{
    auto* a = new QAction(caption, window);
    a->setObjectName(name);
    a->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    a->setStatusTip(hint);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    window->addAction(a);
    actions.push_back(a);
    return a;
}

inline QAction* FindWindowAction(const std::vector<QAction*>& actions, const QString& name)
{
    for (QAction* a : actions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

}  // namespace pelorn::reports
