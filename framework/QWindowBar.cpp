/*
 * Mirrors the open-window list as a column of clickable icons. Each Changed signal of the list
 * rebuilds the whole bar; an item carries its window, and a click fetches that window again to
 * restore or raise it. An MDI child is handled through the subwindow around it, other windows
 * directly. The two menu commands bypass the items and work on the subwindows of the MDI area.
 */
#include "framework/QWindowBar.h"

#include "framework/QAllFormList.h"
#include "framework/QFMainLink.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace pelorn::shell {

namespace {

// The frame to act on for a window of the bar: its MDI frame, or itself.
QWidget* FrameOf(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return sub;
    return window;
}

}  // namespace

TWindowBar::TWindowBar(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("dxWindowBar"));
    // Icon mode alone would flow left to right, wrap and let the user drag icons; the settings
    // after it make one fixed column.
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setIconSize(QSize(32, 32));
    // One line per window: a long caption is shortened (its whole text is
    // the tooltip), never wrapped into the next item.
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pmBars = new QMenu(this);
    m_pmBars->setObjectName(QStringLiteral("pmBars"));
    QAction* close = m_pmBars->addAction(QStringLiteral("Zavřít všechna okna"));
    close->setObjectName(QStringLiteral("pmCloseWindow"));
    connect(close, &QAction::triggered, this, &TWindowBar::CloseAllWindows);
    QAction* minimize = m_pmBars->addAction(QStringLiteral("Minimalizovat všechna okna"));
    minimize->setObjectName(QStringLiteral("pmMinimalizujAll"));
    connect(minimize, &QAction::triggered, this, &TWindowBar::MinimizeAllWindows);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, hence the mapping through the viewport and not
    // the bar.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmBars->popup(viewport()->mapToGlobal(pos)); });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ActivateItem(row(item)); });
}

void TWindowBar::SetFormList(TAllFormList* list)
{
    // Without this a replaced list would go on rebuilding the bar, and setting the same list twice
    // would rebuild it twice per change.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    if (m_list)
        connect(m_list, &TAllFormList::Changed, this, [this](int) { RebuildWindowBar(); });
    RebuildWindowBar();
}

void TWindowBar::RebuildWindowBar()
{
    setUpdatesEnabled(false);
    clear();
    if (m_list) {
        for (int i = 0; i < m_list->Count(); ++i) {
            // Skipped entries make bar rows differ from list indexes: with the second of three
            // entries hidden, the third is index 2 but row 1. The item therefore stores its
            // window, not an index.
            const TWinObj& entry = m_list->Items(i);
            if (!entry.Shown || !entry.Window)
                continue;
            auto* item = new QListWidgetItem(entry.Caption);
            item->setToolTip(entry.Hint);
            if (entry.ImageIndex >= 0 && entry.ImageIndex < m_list->Images().size())
                item->setIcon(m_list->Images().at(entry.ImageIndex));
            item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(entry.Window.data()));
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            addItem(item);
        }
    }
    setUpdatesEnabled(true);
}

QWidget* TWindowBar::ItemWindow(int row) const
{
    QListWidgetItem* it = item(row);
    if (!it)
        return nullptr;
    return qobject_cast<QWidget*>(it->data(Qt::UserRole).value<QObject*>());
}

void TWindowBar::ActivateItem(int row)
{
    QWidget* window = ItemWindow(row);
    if (!window)
        return;
    QWidget* frame = FrameOf(window);
    // showNormal would also undo a maximised state, so it is kept for minimised frames; show
    // leaves the state alone.
    if (frame->windowState() & Qt::WindowMinimized) {
        frame->showNormal();
    } else {
        frame->show();
        frame->raise();
    }
    // Inside an MDI area the active subwindow is tracked by the area, so it is set there; a window
    // of its own is activated through the window system.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else {
        frame->activateWindow();
    }
    frame->update();
    if (TMainFormLink* main = MainFormLink()) {
        if (QWidget* w = main->MainWidget())
            w->update();
    }
}

void TWindowBar::CloseAllWindows()
{
    QMdiArea* area = MdiArea();
    if (!area)
        return;
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (const QPointer<QMdiSubWindow> sub : windows) {
        if (sub)
            sub->close();
    }
}

void TWindowBar::MinimizeAllWindows()
{
    QMdiArea* area = MdiArea();
    if (!area)
        return;
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        (*it)->showMinimized();
}

// Widths from 1 to 7 count as hidden too: 72 or 8 gives 0, while 7 or 0 gives 72.
int TWindowBar::ToggledWidth(int currentWidth) { return currentWidth > 7 ? 0 : kDefaultWidth; }

}  // namespace pelorn::shell
