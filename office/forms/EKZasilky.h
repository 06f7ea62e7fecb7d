#pragma once

#include "office/forms/EKRegister.h"

#include <QPointer>

namespace pelorn::office {

// The register "Druh zásilky" over the consignment kinds (KZASILKY.DB),
// guarded by access entity 6150; it opens as a plain grid, and leaving it
// tells the navigator windows that the consignment kinds changed.
class TfmKZasilky : public TfmKRegisterBase<shell::TfmAbsDb> {
    Q_OBJECT
public:
    explicit TfmKZasilky(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmKZasilky> fmKZasilky;

// Brings the window to the front (true) or opens it under the wait cursor (false).
bool ShowKZasilkyForm();

}  // namespace pelorn::office
