#pragma once

#include "office/forms/EKRegister.h"

#include <QPointer>

namespace pelorn::office {

// The register "Typy pošty" over the mail types (KTYPYPOS.DB), guarded by
// access entity 6140; leaving the window tells the navigator windows that
// the mail types changed.
class TfmKTypyPosty : public TfmKRegisterBase<shell::TfmAbsDb> {
    Q_OBJECT
public:
    explicit TfmKTypyPosty(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmKTypyPosty> fmKTypyPosty;

// Brings the window to the front (true) or opens it under the wait cursor (false).
bool ShowKTypyPostyForm();

}  // namespace pelorn::office
