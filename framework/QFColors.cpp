/*
 * Converts colours between the TColor number and QColor, and to and from the integer kept in
 * settings. A set flag byte sends ColorToQColor to SystemColor, which looks the colour up in the
 * palette at that moment; other values are split into their bytes. No state is stored, so a
 * palette change shows at the next call.
 */
#include "framework/QFColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace pelorn::shell {

namespace {

QColor SystemColor(quint32 index)
{
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
        case 0:
            return pal.color(QPalette::Button);  // scroll bar
        case 1:
            return pal.color(QPalette::Window);  // desktop
        case 2:
            return pal.color(QPalette::Active, QPalette::Highlight);  // active caption
        case 3:
            return pal.color(QPalette::Inactive, QPalette::Highlight);  // inactive caption
        case 4:
            return pal.color(QPalette::Window);  // menu
        case 5:
            return pal.color(QPalette::Base);  // window
        case 6:
            return pal.color(QPalette::Shadow);  // window frame
        case 7:
            return pal.color(QPalette::WindowText);  // menu text
        case 8:
            return pal.color(QPalette::Text);  // window text
        case 9:
            return pal.color(QPalette::Active, QPalette::HighlightedText);  // caption text
        case 13:
            return pal.color(QPalette::Active, QPalette::Highlight);  // highlight
        case 14:
            return pal.color(QPalette::Active, QPalette::HighlightedText);  // highlight text
        case 15:
            return pal.color(QPalette::Button);  // button face
        case 16:
            return pal.color(QPalette::Mid);  // button shadow
        case 17:
            return pal.color(QPalette::Disabled, QPalette::Text);  // grey text
        case 18:
            return pal.color(QPalette::ButtonText);  // button text
        case 19:
            return pal.color(QPalette::Inactive, QPalette::HighlightedText);  // inactive caption text
        // Also taken for 10 to 12, which have no case of their own.
        default:
            return pal.color(QPalette::Window);
    }
}

}  // namespace

QColor ColorToQColor(TColor color)
{
    if ((color & 0xFF000000u) == kSystemColorFlag)
        return SystemColor(color & 0xFFu);
    // Red is in the lowest byte, so clNavy 0x800000 becomes red 0, green 0, blue 128.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color)
{
    // Takes the RGB form first, as a QColor may be held as HSV or another model. Alpha is dropped
    // and the top byte stays 0, so a system colour that went through ColorToQColor comes back as a
    // plain colour and no longer follows the palette.
    const QColor rgb = color.toRgb();
    return static_cast<TColor>(rgb.red()) | (static_cast<TColor>(rgb.green()) << 8) |
           (static_cast<TColor>(rgb.blue()) << 16);
}

int ColorToIni(TColor color) { return static_cast<int>(color); }

TColor ColorFromIni(int value) { return static_cast<TColor>(value); }

}  // namespace pelorn::shell
