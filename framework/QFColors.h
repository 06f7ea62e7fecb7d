#pragma once

#include "foundation/FDBTable.h"

#include <QColor>

// Colours as the settings files keep them: a TColor is 0x00BBGGRR for a
// plain colour, or 0xFF0000nn for the system colour number nn (the colour
// then follows the desktop's palette). Stored as signed decimal integers
// ("clForm=-16777201" is the button face).

namespace pelorn::shell {

using pelorn::TColor;

inline constexpr TColor kSystemColorFlag = 0xFF000000u;
inline constexpr TColor clScrollBar = 0xFF000000u;
inline constexpr TColor clBackground = 0xFF000001u;
inline constexpr TColor clActiveCaption = 0xFF000002u;
inline constexpr TColor clInactiveCaption = 0xFF000003u;
inline constexpr TColor clMenu = 0xFF000004u;
inline constexpr TColor clWindow = 0xFF000005u;
inline constexpr TColor clWindowFrame = 0xFF000006u;
inline constexpr TColor clMenuText = 0xFF000007u;
inline constexpr TColor clWindowText = 0xFF000008u;
inline constexpr TColor clCaptionText = 0xFF000009u;
inline constexpr TColor clHighlight = 0xFF00000Du;
inline constexpr TColor clHighlightText = 0xFF00000Eu;
inline constexpr TColor clBtnFace = 0xFF00000Fu;
inline constexpr TColor clBtnShadow = 0xFF000010u;
inline constexpr TColor clGrayText = 0xFF000011u;
inline constexpr TColor clBtnText = 0xFF000012u;
inline constexpr TColor clInactiveCaptionText = 0xFF000013u;
inline constexpr TColor clBlack = 0x000000u;
inline constexpr TColor clMaroon = 0x000080u;
inline constexpr TColor clGreen = 0x008000u;
inline constexpr TColor clNavy = 0x800000u;
inline constexpr TColor clGray = 0x808080u;
inline constexpr TColor clRed = 0x0000FFu;
inline constexpr TColor clBlue = 0xFF0000u;
inline constexpr TColor clWhite = 0xFFFFFFu;

// The colour to paint: a system colour through the application's palette
// (button face, window, highlight, ...), a plain colour as it is.
QColor ColorToQColor(TColor color);
// A plain TColor of a QColor (its red, green and blue).
TColor QColorToColor(const QColor& color);
// The settings-file integer of a colour and back.
int ColorToIni(TColor color);
TColor ColorFromIni(int value);

}  // namespace pelorn::shell
