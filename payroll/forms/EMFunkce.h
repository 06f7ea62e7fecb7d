#pragma once

#include "payroll/forms/EMRegister.h"

#include <QPointer>

namespace pelorn::payroll {

// The register "Funkce" of job functions (MFUNKCE.DB), guarded by access
// entity 5170.
class TfmMFunkce : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMFunkce(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmMFunkce> fmMFunkce;

}  // namespace pelorn::payroll
