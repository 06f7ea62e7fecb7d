#pragma once

#include "office/forms/EGAbsRegister.h"

#include <QPointer>

namespace pelorn::office {

// The register window "Souvztažnosti" over GSOUVZ.DB of the general data
// module. The window itself checks no access entity; the rights of its
// records are the general data module's.
class TfmGSouvz : public TfmGAbsRegister {
    Q_OBJECT
public:
    explicit TfmGSouvz(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmGSouvz> fmGSouvz;

// Brings the window to the front (true) or opens it (false).
bool ShowGSouvzForm();

}  // namespace pelorn::office
