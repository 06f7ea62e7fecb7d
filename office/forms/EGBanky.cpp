/*
 * Builds a register window on the general data module's taBanky: the base class takes the table
 * and its data source, the constructor adds three edits and grid columns, and ShowGBankyForm
 * passes on the shared fmGBanky pointer.
 */
#include "office/forms/EGBanky.h"

#include "data/DataModG.h"

namespace pelorn::office {

QPointer<TfmGBanky> fmGBanky;

TfmGBanky::TfmGBanky(QWidget* parent) : TfmGAbsRegister(7210, GeneralModule().taBanky, GeneralModule().dsBanky, parent)
{
    setObjectName(QStringLiteral("fmGBanky"));
    setWindowTitle(QStringLiteral("Banky"));
    AddEdit(QStringLiteral("Kod"), QStringLiteral("Kód"));
    AddEdit(QStringLiteral("Zkratka"), QStringLiteral("Zkratka"));
    AddEdit(QStringLiteral("Nazev"), QStringLiteral("Název"));
    SetGridColumns({QStringLiteral("Kod"), QStringLiteral("Zkratka"), QStringLiteral("Nazev")});
}

bool ShowGBankyForm() { return ShowGRegisterForm(fmGBanky); }

}  // namespace pelorn::office
