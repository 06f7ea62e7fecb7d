#pragma once

#include <QString>

// Facts about the screen, the desktop's panels and the printers, for the
// window placement, the start-up checks and the support report.

namespace pelorn {

// Where a desktop panel (taskbar) takes room from the primary screen: all
// zero without one. A panel at the bottom sets Height; at the top TopOffset
// and Height; at the left LeftOffset and Width; at the right Width.
void GetTaskbarInfo(int& leftOffset, int& topOffset, int& width, int& height);
// Where the usable screen begins.
void GetTaskbarOffset(int& left, int& top);
// 2 to the power of the primary screen's colour depth; 0 without a screen.
qint64 GetScreenColorCount();
// The primary screen has 96 logical dots per inch.
bool IsNormalDpi();

// The default printer's name; empty when there is none.
QString GetDefaultPrinterName();
bool IsPrinterInstalled();
// The name of the printer at Index of the printer list; the default
// printer's name when Index is out of range.
QString GetPrinterNameByIndex(int index);
// Position of Name in the printer list; -1 when absent.
int GetPrinterIndex(const QString& name);

}  // namespace pelorn
