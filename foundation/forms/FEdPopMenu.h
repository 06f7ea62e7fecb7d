#pragma once

#include <QMenu>

#include <functional>

class QAction;

// The ready-made popup of the data controls: record commands (new, delete,
// edit, cancel, save, marks), field commands (sort, duplicate, default
// value, tab-order and duplication flags) and the entries for views,
// reports, functions, the navigator and export/import, which the owning
// window handles through OnOtherItemClick.

namespace pelorn {

class TFEdPopMenu : public QMenu {
    Q_OBJECT
public:
    explicit TFEdPopMenu(QWidget* parent = nullptr);

    // Enables, checks and names the items for the data control Control (its
    // parent when it is a child of a grid or radio group); the focused
    // widget when Control is null.
    void UpdateItems(QWidget* control = nullptr);
    // Runs the command of an item for the control last prepared.
    void ItemClick(QAction* item);
    // The item of a component name ("miOznacVse"), or null.
    QAction* Item(const QString& name) const;

    // Receives the items the menu does not handle itself.
    std::function<void(QAction* Sender)> OnOtherItemClick;

private:
    QAction* Add(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut = {});
    QWidget* m_control = nullptr;  // not owned: the control last prepared
};

}  // namespace pelorn
