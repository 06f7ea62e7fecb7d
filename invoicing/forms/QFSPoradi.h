#pragma once

#include "framework/QFMsgList.h"

#include <QList>
#include <QVariant>

namespace pelorn::invoicing::forms {

// One line of a list to reorder: its text and what it stands for.
struct TOrderItem {
    QString Text;
    QVariant Object;
};

// "Změna pořadí položek": the lines in a list moved with the buttons, with
// Ctrl+Up and Ctrl+Down, or by dragging; "&OK" keeps the new order,
// "&Storno" and Esc close with Ignore.
class TfmSPoradi : public shell::TfmMsgList {
    Q_OBJECT
public:
    explicit TfmSPoradi(QWidget* parent = nullptr);

    void SetItems(const QList<TOrderItem>& items);
    const QList<TOrderItem>& Items() const { return m_items; }
    // Moves the selected line one place (false when it cannot move).
    bool MoveSelected(int delta);
    // Moves the line From to the place To, selected there.
    void MoveItem(int from, int to);
    void UpdateMoveButtons();

    QPushButton* bibRowUp = nullptr;
    QPushButton* bibRowDown = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<TOrderItem> m_items;
    int m_dragFrom = -1;
};

// The lines in the dialog; on OK Result holds every line in its new order
// (empty otherwise). Returns the modal result.
int ChangeItemOrder(const QList<TOrderItem>& items, QList<TOrderItem>& result);

}  // namespace pelorn::invoicing::forms
