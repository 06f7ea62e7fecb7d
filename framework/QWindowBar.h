#pragma once

#include <QListWidget>
#include <QPointer>

class QMenu;

namespace pelorn::shell {

class TAllFormList;

// The window bar at the left edge of the main window: one large icon with a
// caption for every shown entry of the open-window list, in list order. A
// click brings the item's window to the front (a minimised one is restored,
// a maximised one stays maximised). Its popup menu (pmBars) closes every MDI
// window, first to last, each through its own close query, or minimises them
// all, last to first.
class TWindowBar : public QListWidget {
    Q_OBJECT
public:
    // The bar's default width (option dxWindowBarWidth).
    static constexpr int kDefaultWidth = 72;

    explicit TWindowBar(QWidget* parent = nullptr);

    // Follows List from now on (rebuilt at once and after every change);
    // nullptr detaches. Not owned.
    void SetFormList(TAllFormList* list);
    TAllFormList* FormList() const { return m_list; }

    // The handler of the list's change: items cleared, then one item for each
    // shown entry, in list order, with its caption, hint and image; the item's
    // data is its window.
    void RebuildWindowBar();
    // The window of a bar item, or nullptr.
    QWidget* ItemWindow(int row) const;
    // The reaction to a click on an item.
    void ActivateItem(int row);

    // "Zavřít všechna okna" and "Minimalizovat všechna okna".
    void CloseAllWindows();
    void MinimizeAllWindows();
    QMenu* PopupMenu() const { return m_pmBars; }

    // The width after the "Seznam &oken" command: a bar wider than 7 pixels is
    // hidden (0), a hidden one gets the default width.
    static int ToggledWidth(int currentWidth);

private:
    QPointer<TAllFormList> m_list;
    QMenu* m_pmBars = nullptr;
};

}  // namespace pelorn::shell
