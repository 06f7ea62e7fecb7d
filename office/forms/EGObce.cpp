/*
 * Sets up a register window over one table of the general data module, giving three fields an edit
 * and a grid column each, and opens it through a shared pointer to one instance.
 */
#include "office/forms/EGObce.h"

#include "data/DataModG.h"

namespace pelorn::office {

QPointer<TfmGObce> fmGObce;

TfmGObce::TfmGObce(QWidget* parent) : TfmGAbsRegister(7220, GeneralModule().taObce, GeneralModule().dsObce, parent)
{
    setObjectName(QStringLiteral("fmGObce"));
    setWindowTitle(QStringLiteral("Obce"));
    AddEdit(QStringLiteral("PSC"), QStringLiteral("PSČ"));
    AddEdit(QStringLiteral("Obec"), QStringLiteral("Obec"));
    AddEdit(QStringLiteral("Okres"), QStringLiteral("Okres"));
    SetGridColumns({QStringLiteral("PSC"), QStringLiteral("Obec"), QStringLiteral("Okres")});
}

bool ShowGObceForm() { return ShowGRegisterForm(fmGObce); }

}  // namespace pelorn::office
