#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;

namespace pelorn::shell {

class TfmAbsDb;

// The small panel of link labels of an agenda window ("paFunkce"): "Pohledy"
// (Shift+F5), "Sestavy" (Shift+F6) and "Funkce" (F10), blue and underlined,
// each with its hint. A click pops up the window's views, reports or
// functions submenu at the window's top right corner. A label is enabled
// while its submenu has items (the reports submenu exists only with the
// reports of the window's group).
//
// The panel lies at the top right corner of the window's detail area, which
// the window gives through its GetFunctionPanelPos (window coordinates), or
// a position function set on the panel in its place; without a place the
// panel stays hidden, and it is hidden in the grid-only layout. It follows
// the window's size, its detail panel and its submenus.
class TAbsDbFunctionPanel : public QWidget {
    Q_OBJECT
public:
    using TPositionFunction = std::function<QPoint()>;

    // The window's panel, created on the first call.
    static TAbsDbFunctionPanel* Of(TfmAbsDb* window);

    // Replaces the window's GetFunctionPanelPos: the top right corner of its
    // detail area. An empty function gives the place back to the window.
    void SetPositionFunction(TPositionFunction position);
    // Enables each label by its submenu's items.
    void UpdateFunctionLabels();
    // The labels, then the panel shown at its place (right edge 2 pixels left
    // of the corner, top 2 pixels below it) or hidden.
    void UpdateFunctionPanel();
    bool IsFunctionPanelVisible() const;

    QLabel* laPohledy() const { return m_pohledy; }
    QLabel* laTisk() const { return m_tisk; }
    QLabel* laFunkce() const { return m_funkce; }

    // What a click on a label runs (the menu's popup for the submenu).
    void PopupViews();
    void PopupReports();
    void PopupFunctions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TAbsDbFunctionPanel(TfmAbsDb* window);
    QMenu* SubMenu(const QString& name) const;
    // The corner the panel hangs from; false when it has none.
    bool PanelCorner(QPoint& corner) const;
    void PopupSubMenu(const QString& name);

    TfmAbsDb* m_window;  // not owned: the parent
    QLabel* m_pohledy;
    QLabel* m_tisk;
    QLabel* m_funkce;
    TPositionFunction m_position;
    bool m_updatePending = false;
};

}  // namespace pelorn::shell
