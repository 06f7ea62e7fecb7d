#include "company/forms/QRightsImages.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace pelorn::company {

namespace {

constexpr int kSize = 14;

QPixmap Draw(int index)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRect box(1, 1, kSize - 3, kSize - 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(box);
    if (index == 6) {
        p.setBrush(QColor(0x00, 0x80, 0x00));
        p.drawPolygon(QPolygon({box.bottomLeft(), box.topRight(), box.bottomRight()}));
    } else if (index > 0) {
        // Levels 1..5 fill the box from the bottom in fifths.
        const int filled = box.height() * index / 5;
        p.setBrush(index == 5 ? QColor(0x00, 0x80, 0x00) : QColor(0x40, 0x80, 0xC0));
        p.drawRect(QRect(box.left(), box.bottom() - filled + 1, box.width(), filled));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(box);
    return pixmap;
}

}  // namespace

QIcon RightsImage(int index)
{
    if (index < 0 || index >= kRightsImageCount)
        return {};
    return QIcon(Draw(index));
}

}  // namespace pelorn::company
