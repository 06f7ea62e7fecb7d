/*
 * Builds the window of VAT record groups on the shared register frame, with editors and grid both
 * on dsSkZazPv. What the window shows depends on the table the ledger module has been pointed at,
 * so the show function makes that choice before it creates a window.
 */
#include "ledger/forms/QFLSkupZazPv.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

namespace pelorn::ledger {

QPointer<TfmLSkupZazPv> fmLSkupZazPv;

TfmLSkupZazPv::TfmLSkupZazPv(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLSkupZazPv"), parent)
{
    setObjectName(QStringLiteral("fmLSkupZazPv"));
    setWindowTitle(QStringLiteral("Skupiny záznamní povinnosti"));
    TdmL& dm = Module();
    AddEdit(&dm.dsSkZazPv, QStringLiteral("Poradi"), QStringLiteral("&Pořadí"));
    AddEdit(&dm.dsSkZazPv, QStringLiteral("Skupina"), QStringLiteral("&Skupina"));
    AddEdit(&dm.dsSkZazPv, QStringLiteral("Nadskupina"), QStringLiteral("Nad&skupina"));
    AddEdit(&dm.dsSkZazPv, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    AddEdit(&dm.dsSkZazPv, QStringLiteral("Radky"), QStringLiteral("Řá&dky přiznání"));
    AddEdit(&dm.dsSkZazPv, QStringLiteral("VerzeSestavy"), QStringLiteral("&Verze sestavy"));
    AddEdit(&dm.dsSkZazPv, QStringLiteral("Podminka"), QStringLiteral("Podmín&ka"));
    AddCheck(&dm.dsSkZazPv, QStringLiteral("Tisknout"), QStringLiteral("&Tisknout při \"Vytisknout vše\""));
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Poradi"), 50},
                                {QStringLiteral("Skupina"), 60},
                                {QStringLiteral("Nadskupina"), 75},
                                {QStringLiteral("Nazev"), 300},
                                {QStringLiteral("Radky"), 80},
                                {QStringLiteral("Tisknout"), 60},
                                {QStringLiteral("VerzeSestavy"), 50},
                                {QStringLiteral("Podminka"), 300}});
    // Eight editors above a grid of a few groups.
    resize(760, 600);
    SetTopPanelHeight(280);
}

TfmLSkupZazPv::~TfmLSkupZazPv() = default;

void TfmLSkupZazPv::FormCreate()
{
    AddDataSource(&Module().dsSkZazPv);
    TfmLRegister::FormCreate();
}

bool ShowLSkupZazPvForm()
{
    // Only a new window has the table switched, and the switch comes first so that the window is
    // built on the chosen groups. A window that is already open is just brought to front and keeps
    // what the table points at now. The readiness test guards the call to Module(), which needs
    // the ledger data module.
    if (!fmLSkupZazPv && LedgerRegistersReady())
        TfmLRegister::Module().SetSkZazPvTable(true);
    return ShowLRegisterForm(fmLSkupZazPv);
}

}  // namespace pelorn::ledger
