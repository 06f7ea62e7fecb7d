#pragma once

#include "office/forms/EGAbsRegister.h"

#include <QPointer>

namespace pelorn::office {

// The register window "Právní formy" over GPRAVFRM.DB of the general data module,
// guarded by access entity 7230.
class TfmGPravFrm : public TfmGAbsRegister {
    Q_OBJECT
public:
    explicit TfmGPravFrm(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmGPravFrm> fmGPravFrm;

// Brings the window to the front (true) or opens it (false).
bool ShowGPravFrmForm();

}  // namespace pelorn::office
