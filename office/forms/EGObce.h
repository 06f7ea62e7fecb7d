#pragma once

#include "office/forms/EGAbsRegister.h"

#include <QPointer>

namespace pelorn::office {

// The register window "Obce" over GOBCE.DB of the general data module,
// guarded by access entity 7220.
class TfmGObce : public TfmGAbsRegister {
    Q_OBJECT
public:
    explicit TfmGObce(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmGObce> fmGObce;

// Brings the window to the front (true) or opens it (false).
bool ShowGObceForm();

}  // namespace pelorn::office
