/*
 * Gives the base register window its table, data source, two edits and the same two grid columns;
 * fmGPravFrm turns null when the window is destroyed, so ShowGPravFrmForm never hands on a
 * dangling pointer.
 */
#include "office/forms/EGPravFrm.h"

#include "data/DataModG.h"

namespace pelorn::office {

QPointer<TfmGPravFrm> fmGPravFrm;

TfmGPravFrm::TfmGPravFrm(QWidget* parent)
    : TfmGAbsRegister(7230, GeneralModule().taPravFrm, GeneralModule().dsPravFrm, parent)
{
    setObjectName(QStringLiteral("fmGPravFrm"));
    setWindowTitle(QStringLiteral("Právní formy"));
    AddEdit(QStringLiteral("PravniForma"), QStringLiteral("Právní forma"));
    AddEdit(QStringLiteral("Nazev"), QStringLiteral("Název"));
    SetGridColumns({QStringLiteral("PravniForma"), QStringLiteral("Nazev")});
}

bool ShowGPravFrmForm() { return ShowGRegisterForm(fmGPravFrm); }

}  // namespace pelorn::office
