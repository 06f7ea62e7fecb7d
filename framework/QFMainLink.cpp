/*
 * Keeps one pointer to the registered main window and answers for its MDI area, giving null or an
 * empty rectangle when none is registered.
 */
#include "framework/QFMainLink.h"

#include <QMdiArea>
#include <QRect>
#include <QWidget>

namespace pelorn::shell {

namespace {
TMainFormLink* g_mainFormLink = nullptr;  // not owned
}

void SetMainFormLink(TMainFormLink* link) { g_mainFormLink = link; }

TMainFormLink* MainFormLink() { return g_mainFormLink; }

QMdiArea* MdiArea() { return g_mainFormLink ? g_mainFormLink->MdiArea() : nullptr; }

QRect MainClientRect(bool global)
{
    QMdiArea* area = MdiArea();
    if (!area)
        return {};
    QWidget* viewport = area->viewport();
    const QRect local(QPoint(0, 0), viewport->size());
    if (!global)
        return local;
    // Only the corner needs mapping; the size is the same in both systems.
    return QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
}

}  // namespace pelorn::shell
