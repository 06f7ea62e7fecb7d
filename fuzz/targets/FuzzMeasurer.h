#pragma once

// Text as wide as its characters and as tall as its font: enough for the
// report engine to break lines and pages without a display or fonts.
#include "reports/engine/QqrLayout.h"

namespace pelorn::fuzz {

class TFixedMeasurer : public reports::qr::TQrTextMeasurer {
public:
    double TextWidth(const reports::qr::TQrFont& font, const QString& text) const override
    {
        return text.size() * font.Size * 0.2;
    }
    double LineHeight(const reports::qr::TQrFont& font) const override { return font.Size * 0.4; }
    double Ascent(const reports::qr::TQrFont& font) const override { return font.Size * 0.3; }
};

}  // namespace pelorn::fuzz
