/*
 * Builds the consignment kind register from the shared base with three grid columns and no edit
 * fields of its own; unlike the mail and consumption type registers it does not ask for the
 * after-insert notice.
 */
#include "office/forms/EKZasilky.h"

#include "office/data/QKAgendas.h"

namespace pelorn::office {

QPointer<TfmKZasilky> fmKZasilky;

TfmKZasilky::TfmKZasilky(QWidget* parent)
    : TfmKRegisterBase(OfficeAgenda("TfmKZasilky"), OfficeModule().taZasilky, OfficeModule().dsZasilky,
                       data::nkDataChange | data::nkStateChange | data::nkAfterScroll, 2, true, parent)
{
    setObjectName(QStringLiteral("fmKZasilky"));
    setWindowTitle(QStringLiteral("Druh zásilky"));
    SetGridColumns({QStringLiteral("Zasilka"), QStringLiteral("Nazev"), QStringLiteral("Poznamka")});
}

bool ShowKZasilkyForm() { return ShowKForm(fmKZasilky); }

}  // namespace pelorn::office
