/*
 * Lets the user rearrange a list of lines in a modal dialog and hands the new order back when the
 * dialog is confirmed. The buttons, the Ctrl+arrow keys and dragging all end in MoveItem, which
 * changes the dialog's own copy of the items and rebuilds the shown lines from it, so a row number
 * in the widget is also an index into the items. The caller's list is left as it was.
 */
#include "invoicing/forms/QFSPoradi.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;

TfmSPoradi::TfmSPoradi(QWidget* parent) : TfmMsgList(parent)
{
    setObjectName(u"fmSPoradi"_s);
    setWindowTitle(u"Změna pořadí položek"_s);
    SetStandardStyle(true);
    auto* row = new QHBoxLayout;
    bibRowUp = new QPushButton(u"Nahoru"_s, this);
    bibRowUp->setObjectName(u"bibRowUp"_s);
    bibRowDown = new QPushButton(u"Dolů"_s, this);
    bibRowDown->setObjectName(u"bibRowDown"_s);
    row->addWidget(bibRowUp);
    row->addWidget(bibRowDown);
    row->addStretch(1);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertLayout(1, row);
    connect(bibRowUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(bibRowDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(lbMsgs, &QListWidget::currentRowChanged, this, [this] { UpdateMoveButtons(); });
    lbMsgs->installEventFilter(this);
    lbMsgs->viewport()->installEventFilter(this);
}

void TfmSPoradi::SetItems(const QList<TOrderItem>& items)
{
    m_items = items;
    QStringList lines;
    for (const TOrderItem& i : m_items)
        lines << i.Text;
    SetMessages(lines, m_items.isEmpty() ? 0 : -1);
    UpdateMoveButtons();
}

void TfmSPoradi::MoveItem(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_items.size() || to >= m_items.size() || from == to)
        return;
    // The lines between the two places shift by one: moving 0 to 2 turns A, B, C into B, C, A.
    m_items.move(from, to);
    QStringList lines;
    for (const TOrderItem& i : m_items)
        lines << i.Text;
    SetMessages(lines, to);
    UpdateMoveButtons();
}

bool TfmSPoradi::MoveSelected(int delta)
{
    const int index = SelectedIndex();
    const int target = index + delta;
    if (index < 0 || target < 0 || target >= m_items.size())
        return false;
    MoveItem(index, target);
    return true;
}

void TfmSPoradi::UpdateMoveButtons()
{
    const int count = static_cast<int>(m_items.size());
    // No selection counts as the index past the end, which fails both conditions below. With three
    // lines, row 0 allows Down alone, row 2 Up alone, and index 3 neither.
    const int index = SelectedIndex() < 0 ? count : SelectedIndex();
    bibRowDown->setEnabled(count > 0 && index < count - 1);
    bibRowUp->setEnabled(count > 0 && index > 0 && index < count);
}

bool TfmSPoradi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbMsgs && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            MoveSelected(key->key() == Qt::Key_Up ? -1 : 1);
            // Consumed even when the line is already at the edge, so the list does not add its own
            // handling of the key.
            return true;
        }
    } else if (watched == lbMsgs->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_dragFrom = lbMsgs->indexAt(mouse->position().toPoint()).row();
    } else if (watched == lbMsgs->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int to = lbMsgs->indexAt(mouse->position().toPoint()).row();
        // A release outside the lines gives row -1; that, or a release on the pressed line, is a
        // plain click and goes on to the base class.
        if (m_dragFrom >= 0 && to >= 0 && m_dragFrom != to) {
            const int from = m_dragFrom;
            m_dragFrom = -1;
            MoveItem(from, to);
            return true;
        }
        m_dragFrom = -1;
    }
    return TfmMsgList::eventFilter(watched, event);
}

int ChangeItemOrder(const QList<TOrderItem>& items, QList<TOrderItem>& result)
{
    result.clear();
    TfmSPoradi form;
    form.btOpravit->setText(u"&OK"_s);
    form.btIgnorovat->setText(u"&Storno"_s);
    form.SetItems(items);
    const int answer = form.exec();
    // For other answers the result stays empty, so the caller has to test the returned value
    // before using the list.
    if (answer == TfmSPoradi::kResultOk)
        result = form.Items();
    return answer;
}

}  // namespace pelorn::invoicing::forms
