#pragma once

#include <QAction>

class QMenu;

namespace pelorn {

// A menu item created at run time, told apart from the items of the forms by
// its class. It is created without a parent: the menu that shows it does not
// own it, FreeUnownedMenuItems frees it.
class TMyMenuItem : public QAction {
    Q_OBJECT
public:
    using QAction::QAction;
};

// For every item of Source, in order, a new TMyMenuItem without parent with
// the item's text, click (triggering the new item triggers the old one),
// icon, shortcut, enabled, checkable, checked and visible states and data
// (the tag); a submenu's items are copied into a new submenu the same way.
// The items are added to Dest.
void CopyMenuItems(QMenu* source, QMenu* dest);
// Removes from Menu and frees every item without a parent, after the
// unowned items of its submenu went the same way; items with a parent stay.
void FreeUnownedMenuItems(QMenu* menu);

}  // namespace pelorn
