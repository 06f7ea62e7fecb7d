#pragma once

#include "payroll/forms/EMRegister.h"

#include <QPointer>

namespace pelorn::payroll {

// The attendance "Docházka" (MDOCH.DB), guarded by access entity 5220: the
// arrivals and departures of the employees with the hours worked.
class TfmMDoch : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMDoch(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmMDoch> fmMDoch;

}  // namespace pelorn::payroll
