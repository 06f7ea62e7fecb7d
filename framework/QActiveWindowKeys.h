#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;

namespace pelorn::shell {

// Settles a key that both the main window and the MDI window holding the
// focus use as a shortcut (Ctrl+D is the main window's "Deník" and the
// invoice windows' "Vytvořit novou položku v ceníku"). Qt would report such
// a key as ambiguous and run neither command; here the focused window's own
// command wins: the actions of the focus widget and its parents up to the
// main window are looked at first (a command the window shows but has
// disabled keeps the key and does nothing). When none of them has the key,
// the main window's visible and enabled command with it runs. Frames of the
// MDI area (their system menus) are not the window's own commands, so a
// main-window key such as Ctrl+W reaches the main window's command even
// when a frame's close item also answers to it.
//
// Watches the application's shortcut events while it lives; keys that are
// not ambiguous are left to Qt.
class TActiveWindowKeys : public QObject {
    Q_OBJECT
public:
    // MainActions lists the main window's own commands at the time of a key.
    TActiveWindowKeys(QWidget* main, std::function<QList<QAction*>()> mainActions, QObject* parent = nullptr);
    ~TActiveWindowKeys() override;

    // The command the key runs with the focus on Focus: the focused window's
    // own action (also a disabled one), else the main window's enabled one,
    // else nullptr.
    QAction* Resolve(QWidget* focus, const QKeySequence& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_main;
    std::function<QList<QAction*>()> m_mainActions;
};

}  // namespace pelorn::shell
