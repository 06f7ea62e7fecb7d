/*
 * Sets up the register window over taSouvz with four fields, each with an edit and a grid column,
 * and holds the pointer through which the window is shown.
 */
#include "office/forms/EGSouvz.h"

#include "data/DataModG.h"

namespace pelorn::office {

// Turns null by itself when the window is destroyed.
QPointer<TfmGSouvz> fmGSouvz;

TfmGSouvz::TfmGSouvz(QWidget* parent) : TfmGAbsRegister(0, GeneralModule().taSouvz, GeneralModule().dsSouvz, parent)
{
    setObjectName(QStringLiteral("fmGSouvz"));
    setWindowTitle(QStringLiteral("Souvztažnosti"));
    AddEdit(QStringLiteral("Ucet"), QStringLiteral("Účet"));
    AddEdit(QStringLiteral("Text"), QStringLiteral("Text"));
    AddEdit(QStringLiteral("UcetMD"), QStringLiteral("Účet MD"));
    AddEdit(QStringLiteral("UcetD"), QStringLiteral("Účet D"));
    SetGridColumns({QStringLiteral("Ucet"), QStringLiteral("Text"), QStringLiteral("UcetMD"), QStringLiteral("UcetD")});
}

bool ShowGSouvzForm() { return ShowGRegisterForm(fmGSouvz); }

}  // namespace pelorn::office
