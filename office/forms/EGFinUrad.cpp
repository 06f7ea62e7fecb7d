/*
 * Sets up the register window of tax offices as a thin layer over TfmGAbsRegister. The constructor
 * hands the table and data source of the general data module to the base class, then declares the
 * detail edits and the grid columns by field name. ShowGFinUradForm reaches the window through the
 * shared QPointer.
 */
#include "office/forms/EGFinUrad.h"

#include "data/DataModG.h"

namespace pelorn::office {

QPointer<TfmGFinUrad> fmGFinUrad;

TfmGFinUrad::TfmGFinUrad(QWidget* parent)
    : TfmGAbsRegister(7240, GeneralModule().taFinUrad, GeneralModule().dsFinUrad, parent)
{
    setObjectName(QStringLiteral("fmGFinUrad"));
    setWindowTitle(QStringLiteral("Finanční úřady"));
    AddEdit(QStringLiteral("CisloFU"), QStringLiteral("Číslo FÚ"));
    AddEdit(QStringLiteral("Nazev"), QStringLiteral("Název"));
    AddEdit(QStringLiteral("Ulice"), QStringLiteral("Ulice"));
    AddEdit(QStringLiteral("PSC"), QStringLiteral("PSČ"));
    AddEdit(QStringLiteral("Misto"), QStringLiteral("Místo"));
    AddEdit(QStringLiteral("Telefon"), QStringLiteral("Telefon"));
    AddEdit(QStringLiteral("Fax"), QStringLiteral("Fax"));
    AddEdit(QStringLiteral("Matrika"), QStringLiteral("Matrika"));
    // The grid lists the same eight fields as the edits above, in the same order; a renamed field
    // has to change in both places.
    SetGridColumns({QStringLiteral("CisloFU"), QStringLiteral("Nazev"), QStringLiteral("Ulice"), QStringLiteral("PSC"),
                    QStringLiteral("Misto"), QStringLiteral("Telefon"), QStringLiteral("Fax"),
                    QStringLiteral("Matrika")});
}

bool ShowGFinUradForm() { return ShowGRegisterForm(fmGFinUrad); }

}  // namespace pelorn::office
