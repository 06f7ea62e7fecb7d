#pragma once

#include "office/forms/EKRegister.h"
#include "framework/QFAbsDbNvg.h"

#include <QPointer>

namespace pelorn::office {

// The register "Typy spotřeb" over the consumption types (KTYPYSP.DB),
// guarded by access entity 6130; it opens as a plain grid and does not use
// its navigator. Leaving the window tells the navigator windows that the
// consumption types changed.
class TfmKTypySpotreb : public TfmKRegisterBase<shell::TfmAbsDbNvg> {
    Q_OBJECT
public:
    explicit TfmKTypySpotreb(QWidget* parent = nullptr);
};

// The one window of the class while it is open.
extern QPointer<TfmKTypySpotreb> fmKTypySpotreb;

// Brings the window to the front (true) or opens it under the wait cursor (false).
bool ShowKTypySpotrebForm();

}  // namespace pelorn::office
