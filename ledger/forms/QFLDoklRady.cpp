/*
 * Sets up the register window of the document series on top of the common register base. The
 * constructor creates the bound editors and the list of grid columns, and FormCreate passes the
 * data source on before the base class finishes the window. The data module has to exist by then,
 * as Module() throws without it.
 */
#include "ledger/forms/QFLDoklRady.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

namespace pelorn::ledger {

QPointer<TfmLDoklRady> fmLDoklRady;

TfmLDoklRady::TfmLDoklRady(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLDoklRady"), parent)
{
    setObjectName(QStringLiteral("fmLDoklRady"));
    setWindowTitle(QStringLiteral("Dokladové řady"));
    TdmL& dm = Module();
    AddEdit(&dm.dsDoklRady, QStringLiteral("Rada"), QStringLiteral("Ř&ada"));
    AddEdit(&dm.dsDoklRady, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    AddEdit(&dm.dsDoklRady, QStringLiteral("Agenda"), QStringLiteral("A&genda"));
    AddEdit(&dm.dsDoklRady, QStringLiteral("TypDokladu"), QStringLiteral("&Typ dokladu"));
    AddEdit(&dm.dsDoklRady, QStringLiteral("Mena"), QStringLiteral("&Měna"));
    AddEdit(&dm.dsDoklRady, QStringLiteral("Ucet"), QStringLiteral("Ú&čet"));
    AddEdit(&dm.dsDoklRady, QStringLiteral("PristiCislo"), QStringLiteral("&Příští číslo"));
    // CaDoklad, PS, Prijem and Vydej have no editor above, so they appear in the grid only. The
    // order of the list is the order on screen.
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Rada"), 50},
                                {QStringLiteral("Nazev"), 180},
                                {QStringLiteral("Agenda"), 45},
                                {QStringLiteral("TypDokladu"), 45},
                                {QStringLiteral("Mena"), 40},
                                {QStringLiteral("Ucet"), 55},
                                {QStringLiteral("PristiCislo"), 80},
                                {QStringLiteral("CaDoklad"), 95},
                                {QStringLiteral("PS"), 90},
                                {QStringLiteral("Prijem"), 90},
                                {QStringLiteral("Vydej"), 90}});
}

TfmLDoklRady::~TfmLDoklRady() = default;

void TfmLDoklRady::FormCreate()
{
    // Added ahead of the inherited creation, which looks for the main data source to bind the
    // grid.
    AddDataSource(&Module().dsDoklRady);
    TfmLRegister::FormCreate();
}

bool ShowLDoklRadyForm() { return ShowLRegisterForm(fmLDoklRady); }

}  // namespace pelorn::ledger
