#include "shell/QToolbarRows.h"

#include <QWidget>

#include <algorithm>

namespace pelorn::shell {

TToolbarRowsLayout::TToolbarRowsLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TToolbarRowsLayout::~TToolbarRowsLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TToolbarRowsLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* TToolbarRowsLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* TToolbarRowsLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int TToolbarRowsLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

QSize TToolbarRowsLayout::sizeHint() const
{
    // All toolbars side by side.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + spacing();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

QSize TToolbarRowsLayout::minimumSize() const
{
    // As narrow as the widest toolbar, one above the other.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    return size;
}

void TToolbarRowsLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int TToolbarRowsLayout::Arrange(const QRect& rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // A toolbar that does not fit goes on a new row, unless it is the
        // first of its row (then it takes the row as it is).
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), rect.width()), hint.height())));
        x += hint.width() + spacing();
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y();
}

}  // namespace pelorn::shell
