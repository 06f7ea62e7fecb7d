/*
 * Keeps a small panel of three links at a corner of an agenda window and opens the matching
 * submenu when one is clicked. The panel is a child of its window and watches it, its top pane,
 * the submenus and its own labels through one event filter. Changes of size or visibility queue a
 * repositioning, while changes in a submenu refresh only the enabled state of the labels. Both
 * paths read the menu afresh, so no copy of its contents is kept.
 */
#include "framework/QFAbsDbFunkce.h"

#include "framework/QFAbsDb.h"
#include "framework/QFAbsDbMenu.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace pelorn::shell {

namespace {

QLabel* NewLink(const QString& name, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setToolTip(hint);
    label->setCursor(Qt::PointingHandCursor);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    // Only the active and inactive groups turn blue; the disabled group keeps its usual colour, so
    // a link without items looks different.
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    return label;
}

// Separators do not count: a submenu holding nothing else, or a missing one, leaves its label
// disabled.
bool HasItems(const QMenu* menu)
{
    if (!menu)
        return false;
    for (const QAction* a : menu->actions()) {
        if (!a->isSeparator())
            return true;
    }
    return false;
}

}  // namespace

TAbsDbFunctionPanel* TAbsDbFunctionPanel::Of(TfmAbsDb* window)
{
    // The panel is found again among the window's direct children, so no separate pointer is
    // needed and Qt deletes it with the window.
    if (auto* panel = window->findChild<TAbsDbFunctionPanel*>(QString(), Qt::FindDirectChildrenOnly))
        return panel;
    return new TAbsDbFunctionPanel(window);
}

TAbsDbFunctionPanel::TAbsDbFunctionPanel(TfmAbsDb* window) : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("paFunkce"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(8);
    m_pohledy =
        NewLink(QStringLiteral("laPohledy"), QStringLiteral("Pohledy"), QStringLiteral("Pohledy (Shift+F5)"), this);
    m_tisk = NewLink(QStringLiteral("laTisk"), QStringLiteral("Sestavy"),
                     QStringLiteral("Základní tiskové sestavy (Shift+F6)"), this);
    m_funkce = NewLink(QStringLiteral("laFunkce"), QStringLiteral("Funkce"), QStringLiteral("Funkce (F10)"), this);
    for (QLabel* label : {m_pohledy, m_tisk, m_funkce}) {
        layout->addWidget(label);
        label->installEventFilter(this);
    }
    hide();
    window->installEventFilter(this);
    if (window->paTop())
        window->paTop()->installEventFilter(this);
    for (const char* name : {"miPohledy", "miSestavy", "miFunkce"}) {
        if (QMenu* menu = SubMenu(QLatin1String(name)))
            menu->installEventFilter(this);
    }
}

QMenu* TAbsDbFunctionPanel::SubMenu(const QString& name) const
{
    // A missing menu or item gives null, which callers treat as a submenu without items or as
    // nothing to pop up.
    QAction* item = m_window->pmEditor() ? m_window->pmEditor()->Item(name) : nullptr;
    return item ? item->menu() : nullptr;
}

void TAbsDbFunctionPanel::SetPositionFunction(TPositionFunction position)
{
    m_position = std::move(position);
    UpdateFunctionPanel();
}

bool TAbsDbFunctionPanel::PanelCorner(QPoint& corner) const
{
    // A position function takes precedence and cannot report a missing place; with one set, only
    // the view mode can hide the panel.
    if (m_position) {
        corner = m_position();
        return true;
    }
    return m_window->GetFunctionPanelPos(corner);
}

bool TAbsDbFunctionPanel::IsFunctionPanelVisible() const
{
    QPoint corner;
    // Works out whether the panel should be shown instead of asking the widget, so the answer
    // holds even while a queued update has not run yet.
    return m_window->GetViewMode() != 2 && PanelCorner(corner);
}

void TAbsDbFunctionPanel::UpdateFunctionLabels()
{
    m_pohledy->setEnabled(HasItems(SubMenu(QStringLiteral("miPohledy"))));
    m_tisk->setEnabled(HasItems(SubMenu(QStringLiteral("miSestavy"))));
    m_funkce->setEnabled(HasItems(SubMenu(QStringLiteral("miFunkce"))));
}

void TAbsDbFunctionPanel::UpdateFunctionPanel()
{
    UpdateFunctionLabels();
    QPoint corner;
    if (m_window->GetViewMode() == 2 || !PanelCorner(corner)) {
        hide();
        return;
    }
    // The size has to be settled first because the left edge is counted back from the width:
    // corner (800, 40) and width 150 put the panel at (648, 42).
    adjustSize();
    move(corner.x() - 2 - width(), corner.y() + 2);
    show();
    raise();
}

void TAbsDbFunctionPanel::PopupSubMenu(const QString& name)
{
    QMenu* menu = SubMenu(name);
    if (!menu || !m_window->pmEditor())
        return;
    m_window->pmEditor()->UpdatePopupMenu();
    m_window->pmEditor()->PopupFunctionsMenuAtRight(menu);
}

void TAbsDbFunctionPanel::PopupViews() { PopupSubMenu(QStringLiteral("miPohledy")); }
void TAbsDbFunctionPanel::PopupReports() { PopupSubMenu(QStringLiteral("miSestavy")); }
void TAbsDbFunctionPanel::PopupFunctions() { PopupSubMenu(QStringLiteral("miFunkce")); }

bool TAbsDbFunctionPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                if (watched == m_pohledy && m_pohledy->isEnabled())
                    PopupViews();
                else if (watched == m_tisk && m_tisk->isEnabled())
                    PopupReports();
                else if (watched == m_funkce && m_funkce->isEnabled())
                    PopupFunctions();
                // A left press on a disabled label is consumed too: it opens nothing and goes no
                // further.
                if (watched == m_pohledy || watched == m_tisk || watched == m_funkce)
                    return true;
            }
            break;
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // The layout settles (the view mode is stored) after these events.
            if ((watched == m_window || watched == m_window->paTop()) && !m_updatePending) {
                // Several events in a row, such as a show followed by resizes, lead to one update.
                // The flag is cleared before the update so that later events can queue another,
                // and with the panel as context the call is dropped if the panel is deleted first.
                m_updatePending = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_updatePending = false;
                        UpdateFunctionPanel();
                    },
                    Qt::QueuedConnection);
            }
            break;
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            // The window and its top pane pass through this filter as well, so action events are
            // taken only from menus.
            if (qobject_cast<QMenu*>(watched))
                UpdateFunctionLabels();
            break;
        default:
            break;
    }
    // Other events are passed on, so the watched window and menus still handle them.
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelorn::shell
