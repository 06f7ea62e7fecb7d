#pragma once

#include "office/forms/EKRegister.h"

#include <QPointer>

namespace pelorn::office {

// The register "Seznam cest" over the repeated routes (KCESTY.DB), guarded by
// access entity 6120; it opens as a plain grid.
class TfmKcesty : public TfmKRegisterBase<shell::TfmAbsDb> {
    Q_OBJECT
public:
    explicit TfmKcesty(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmKcesty> fmKcesty;

// Brings the window to the front (true) or opens it under the wait cursor (false).
bool ShowKCestyForm();

}  // namespace pelorn::office
