/*
 * Answers questions about the primary screen and the printers by asking Qt anew at the time of the
 * call, with no cached state. Without a primary screen the functions fall back to zero or false.
 */
#include "foundation/forms/FScreenInfo.h"

#include <QGuiApplication>
#include <QPrinterInfo>
#include <QScreen>

namespace pelorn {

void GetTaskbarInfo(int& leftOffset, int& topOffset, int& width, int& height)
{
    leftOffset = topOffset = width = height = 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The panel size is the gap between full and usable area: bottoms of 1079 and 1039 give a
    // height of 40. The edges are tried in the order bottom, top, left, right and the first gap
    // wins, so a second panel isn't reported.
    const QRect all = screen->geometry();
    const QRect usable = screen->availableGeometry();
    if (usable.bottom() < all.bottom()) {
        height = all.bottom() - usable.bottom();
    } else if (usable.top() > all.top()) {
        topOffset = usable.top() - all.top();
        height = topOffset;
    } else if (usable.left() > all.left()) {
        leftOffset = usable.left() - all.left();
        width = leftOffset;
    } else if (usable.right() < all.right()) {
        width = all.right() - usable.right();
    }
}

void GetTaskbarOffset(int& left, int& top)
{
    int width = 0;
    int height = 0;
    GetTaskbarInfo(left, top, width, height);
}

qint64 GetScreenColorCount()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    // The upper bound keeps the shift within qint64; a depth of 24 gives 16777216.
    const int depth = qBound(0, screen->depth(), 62);
    return qint64(1) << depth;
}

bool IsNormalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Rounded first, so 95.6 passes as 96.
    return screen && qRound(screen->logicalDotsPerInch()) == 96;
}

QString GetDefaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

bool IsPrinterInstalled() { return !GetDefaultPrinterName().isEmpty(); }

QString GetPrinterNameByIndex(int index)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (index < 0 || index >= names.size())
        return GetDefaultPrinterName();
    return names[index];
}

int GetPrinterIndex(const QString& name)
{
    // The comparison is exact, including upper and lower case.
    return static_cast<int>(QPrinterInfo::availablePrinterNames().indexOf(name));
}

}  // namespace pelorn
