/*
 * Builds the register of routes: the constructor hands the base class the agenda, table and data
 * source and then picks seven grid columns by field name, while ShowKCestyForm opens the window
 * through fmKcesty and the shared ShowKForm.
 */
#include "office/forms/EKCesty.h"

#include "office/data/QKAgendas.h"

namespace pelorn::office {

QPointer<TfmKcesty> fmKcesty;

TfmKcesty::TfmKcesty(QWidget* parent)
    : TfmKRegisterBase(OfficeAgenda("TfmKcesty"), OfficeModule().taCesty, OfficeModule().dsCesty,
                       data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert, 2, false,
                       parent)
{
    setObjectName(QStringLiteral("fmKcesty"));
    setWindowTitle(QStringLiteral("Seznam cest"));
    SetGridColumns({QStringLiteral("Cesta"), QStringLiteral("Odkud"), QStringLiteral("Pres"), QStringLiteral("Kam"),
                    QStringLiteral("Ucel"), QStringLiteral("Vzdalenost"), QStringLiteral("TamZpet")},
                   true);
}

bool ShowKCestyForm() { return ShowKForm(fmKcesty); }

}  // namespace pelorn::office
