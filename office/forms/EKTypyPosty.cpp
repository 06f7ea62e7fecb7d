/*
 * Builds the mail type register by handing the shared register base its agenda, table, data source
 * and the dataset notices to follow, then adding one group of edit fields and choosing the grid's
 * columns.
 */
#include "office/forms/EKTypyPosty.h"

#include "office/data/QKAgendas.h"

namespace pelorn::office {

// A QPointer turns null by itself when the window is destroyed, so ShowKForm is not handed a
// dangling pointer after the window is gone.
QPointer<TfmKTypyPosty> fmKTypyPosty;

TfmKTypyPosty::TfmKTypyPosty(QWidget* parent)
    : TfmKRegisterBase(OfficeAgenda("TfmKTypyPosty"), OfficeModule().taTypyPos, OfficeModule().dsTypyPos,
                       data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert, 0, true,
                       parent)
{
    setObjectName(QStringLiteral("fmKTypyPosty"));
    setWindowTitle(QStringLiteral("Typy pošty"));
    QFormLayout* typ = AddGroup(QStringLiteral("gbTypPosty"), QStringLiteral(" Typ pošty "));
    AddEdit(QStringLiteral("Typ"), QStringLiteral("Typ"), typ);
    AddEdit(QStringLiteral("DruhPosty"), QStringLiteral("Druh pošty"), typ);
    AddEdit(QStringLiteral("PristiCislo"), QStringLiteral("Příští číslo"), typ);
    AddEdit(QStringLiteral("Nazev"), QStringLiteral("Název"), typ);
    SetGridColumns({QStringLiteral("Typ"), QStringLiteral("Nazev"), QStringLiteral("Poznamka")});
}

bool ShowKTypyPostyForm() { return ShowKForm(fmKTypyPosty); }

}  // namespace pelorn::office
