#pragma once

#include "office/forms/EGAbsRegister.h"

#include <QPointer>

namespace pelorn::office {

// The register window "Banky" over GBANKY.DB of the general data module,
// guarded by access entity 7210.
class TfmGBanky : public TfmGAbsRegister {
    Q_OBJECT
public:
    explicit TfmGBanky(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmGBanky> fmGBanky;

// Brings the window to the front (true) or opens it (false).
bool ShowGBankyForm();

}  // namespace pelorn::office
