/*
 * Duplicates a menu tree as items without a parent and later frees exactly such items, so the
 * missing parent is the only mark that decides what gets deleted.
 */
#include "foundation/forms/QGMenuUtils.h"

#include <QMenu>

namespace pelorn {

void CopyMenuItems(QMenu* source, QMenu* dest)
{
    if (!source || !dest)
        return;
    for (QAction* item : source->actions()) {
        auto* copy = new TMyMenuItem(item->icon(), item->text(), nullptr);
        copy->setShortcut(item->shortcut());
        copy->setEnabled(item->isEnabled());
        copy->setCheckable(item->isCheckable());
        copy->setChecked(item->isChecked());
        copy->setVisible(item->isVisible());
        copy->setData(item->data());
        copy->setSeparator(item->isSeparator());
        // The copy holds no action of its own; Qt drops the connection when either item is
        // destroyed.
        QObject::connect(copy, &QAction::triggered, item, &QAction::trigger);
        if (QMenu* sub = item->menu()) {
            // The submenu belongs to the copied item: freed with it.
            auto* subCopy = new QMenu(item->text());
            QObject::connect(copy, &QObject::destroyed, subCopy, &QObject::deleteLater);
            CopyMenuItems(sub, subCopy);
            copy->setMenu(subCopy);
        }
        dest->addAction(copy);
    }
}

void FreeUnownedMenuItems(QMenu* menu)
{
    if (!menu)
        return;
    // actions() returns a copy of the list, so removing items inside the loop is possible.
    for (QAction* item : menu->actions()) {
        if (item->parent())
            continue;
        // Read before the item is deleted, because the submenu is reachable only through it.
        QMenu* sub = item->menu();
        if (sub)
            FreeUnownedMenuItems(sub);
        menu->removeAction(item);
        delete item;
        delete sub;
    }
}

}  // namespace pelorn
