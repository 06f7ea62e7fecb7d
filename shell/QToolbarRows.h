#pragma once

#include <QLayout>
#include <QList>

class QLayoutItem;

namespace pelorn::shell {

// The rows of the main window's toolbars: each toolbar keeps the width of
// all its buttons and goes on the next row when the row is full, so no
// button is ever folded away behind a toolbar's extension arrow. The height
// follows the width (two rows on a narrow screen, one on a wide one).
class TToolbarRowsLayout : public QLayout {
public:
    explicit TToolbarRowsLayout(QWidget* parent = nullptr);
    ~TToolbarRowsLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in Rect (only measures unless Apply); the height used.
    int Arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

}  // namespace pelorn::shell
