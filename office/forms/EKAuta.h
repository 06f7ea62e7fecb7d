#pragma once

#include "office/forms/EKRegister.h"

#include <QPointer>

namespace pelorn::office {

// The register "Seznam vozidel" over the vehicles (KAUTA.DB), guarded by access
// entity 6110. Its detail panel shows the vehicle, its first readings, its
// totals (read-only: the trips move them) and its checks; leaving the
// window tells the navigator windows that the vehicles changed.
class TfmKAuta : public TfmKRegisterBase<shell::TfmAbsDb> {
    Q_OBJECT
public:
    explicit TfmKAuta(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmKAuta> fmKAuta;

// Brings the window to the front (true) or opens it under the wait cursor (false).
bool ShowKAutaForm();

}  // namespace pelorn::office
