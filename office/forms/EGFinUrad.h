#pragma once

#include "office/forms/EGAbsRegister.h"

#include <QPointer>

namespace pelorn::office {

// The register window "Finanční úřady" over GFINURAD.DB of the general data
// module, guarded by access entity 7240.
class TfmGFinUrad : public TfmGAbsRegister {
    Q_OBJECT
public:
    explicit TfmGFinUrad(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmGFinUrad> fmGFinUrad;

// Brings the window to the front (true) or opens it (false).
bool ShowGFinUradForm();

}  // namespace pelorn::office
