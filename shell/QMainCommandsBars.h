#pragma once

#include "shell/QMainCommands.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QBoxLayout;

namespace pelorn::dataset {
class TDataSource;
}

namespace pelorn::shell {

class TfmMain;

// The main window's menu bar and toolbars, built from the declaration table
// (MainCommandDefs): one action per command, named after its item, shared by
// the menu entry and the toolbar button of the same name, so that both show,
// hide and enable together. Until the first refresh every item is hidden.
//
// The navigator bar "Panel Navigátor" works on the active data window's
// active data source, resolved at every click, so that it never holds a
// source of a window already closed. Its buttons follow that source's
// dataset at all times: a link on the source hears every change of state
// and record (also those made without the bar, and those a refused save
// leaves), and every move of the focus finds the source again.
class TNavigatorLink;
class TActiveWindowKeys;
class TMainCommandBars : public QObject {
    Q_OBJECT
public:
    // Builds the bars into the top of Layout (the main window's own layout).
    TMainCommandBars(TfmMain& main, QBoxLayout* layout);
    ~TMainCommandBars() override;

    QMenuBar* MenuBar() const { return m_menuBar; }
    // The action of an item (a submenu's menu action), or nullptr.
    QAction* Action(const QString& name) const { return m_actions.value(name); }
    QMenu* Menu(const QString& name) const { return m_menus.value(name); }
    // "barManagerBar2", "barManagerBar3", "barManagerBar4", or nullptr.
    QToolBar* Toolbar(const QString& name) const;

    // Every item gets its state from the rules; the captions that follow the
    // company and the navigator's buttons follow too.
    void UpdateMenus();
    // The "Okno" group: enabled and pressed states of its items.
    void UpdateWindowGroup();
    // The "Nástroje" group, and the active data window's local menu.
    void UpdateToolsGroup();
    // Shows a hidden toolbar, hides a shown one.
    void ToggleToolbar(const QString& name);
    // The layout of the bars in the user INI (section "Panely": one key per
    // toolbar, true while shown); the main window asks for both while a
    // company is open.
    void LoadLayout();
    void SaveLayout();

    // Stops following the focus and the navigator's source; the main window
    // calls it when it begins to go, before its windows are taken down.
    void Detach();

    // The data source the navigator works on now: the active data window's
    // active data source, or none.
    static dataset::TDataSource* NavigatorDataSource();

private:
    void Build(QBoxLayout* layout);
    void BuildNavigator();
    void Apply(const QHash<QString, TMainCommandState>& states, const QStringList& names);
    void UpdateNavigator();
    void UpdateNavigatorButtons();
    void Triggered(const QString& name);

    TfmMain& m_main;
    QMenuBar* m_menuBar = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QList<QToolBar*> m_toolbars;
    QToolBar* m_navigator = nullptr;
    QHash<QString, QAction*> m_navigatorActions;
    std::unique_ptr<TNavigatorLink> m_navigatorLink;
    std::unique_ptr<TActiveWindowKeys> m_activeWindowKeys;
    QMetaObject::Connection m_focusConnection;
    bool m_detached = false;
};

// The commands the shell owns itself: the program map, the end, the default
// report of the active window, the calculator, the commands of the
// "Nástroje" menu that the data windows have, the "Okno" menu, the mail to
// support and the web site. Registered by the main window when it is built, removed when it goes.
void RegisterShellCommands(TfmMain& main);
void UnregisterShellCommands();

// "Kalk&ulačka": the active grid data window or official-form window opens
// its own calculator on the focused field; when it does not, the stand-alone
// calculator opens.
void OpenCalculator();

}  // namespace pelorn::shell
