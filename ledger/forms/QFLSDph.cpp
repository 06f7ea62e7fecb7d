/*
 * Builds the window of VAT types on the shared register frame, with every editor bound to dsSDph
 * of the ledger module. The detail panel carries the full record, while the grid shows a selection
 * of it. A button under the editors leads on to the register of VAT record groups, which opens as
 * a window of its own. FormCreate registers the source the editors are bound to.
 */
#include "ledger/forms/QFLSDph.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"
#include "ledger/forms/QFLSkupZazPv.h"

#include <QFormLayout>
#include <QPushButton>

namespace pelorn::ledger {

QPointer<TfmLSDph> fmLSDph;

TfmLSDph::TfmLSDph(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLSDph"), parent)
{
    setObjectName(QStringLiteral("fmLSDph"));
    setWindowTitle(QStringLiteral("Typy DPH"));
    TdmL& dm = Module();
    AddEdit(&dm.dsSDph, QStringLiteral("TypDPH"), QStringLiteral("T&yp DPH"));
    AddEdit(&dm.dsSDph, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    AddEdit(&dm.dsSDph, QStringLiteral("Plneni"), QStringLiteral("&Plnění (U/P)"));
    AddEdit(&dm.dsSDph, QStringLiteral("TypDokladuDPH"), QStringLiteral("Typ &dokladu DPH"));
    // From here the field names follow a pattern that the labels spell out: z or Z is the standard
    // rate, s or S the reduced rate, 0 the non-taxable supply, and a closing x the secondary line
    // of the return. ERadekDanSx, for example, holds the secondary line for the tax at the reduced
    // rate. A new field has to keep to it in both its name and its label.
    AddEdit(&dm.dsSDph, QStringLiteral("UcetDPHz"), QStringLiteral("Účet DPH - základní sazba"));
    AddEdit(&dm.dsSDph, QStringLiteral("UcetDPHs"), QStringLiteral("Účet DPH - snížená sazba"));
    AddEdit(&dm.dsSDph, QStringLiteral("UcetProtiDPHz"), QStringLiteral("Protiúčet DPH - základní sazba"));
    AddEdit(&dm.dsSDph, QStringLiteral("UcetProtiDPHs"), QStringLiteral("Protiúčet DPH - snížená sazba"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekZakladZ"), QStringLiteral("Řádek přiznání - základ v základní sazbě"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekDanZ"), QStringLiteral("Řádek přiznání - daň v základní sazbě"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekZakladS"), QStringLiteral("Řádek přiznání - základ ve snížené sazbě"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekDanS"), QStringLiteral("Řádek přiznání - daň ve snížené sazbě"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekZaklad0"), QStringLiteral("Řádek přiznání - nezdanitelné plnění"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekZakladZx"), QStringLiteral("Vedlejší řádek - základ v základní sazbě"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekDanZx"), QStringLiteral("Vedlejší řádek - daň v základní sazbě"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekZakladSx"), QStringLiteral("Vedlejší řádek - základ ve snížené sazbě"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekDanSx"), QStringLiteral("Vedlejší řádek - daň ve snížené sazbě"));
    AddEdit(&dm.dsSDph, QStringLiteral("ERadekZaklad0x"), QStringLiteral("Vedlejší řádek - nezdanitelné plnění"));
    AddCheck(&dm.dsSDph, QStringLiteral("EU"), QStringLiteral("&EU"));
    AddCheck(&dm.dsSDph, QStringLiteral("Zahranicni"), QStringLiteral("&Zahraniční"));
    AddCheck(&dm.dsSDph, QStringLiteral("Kraceni"), QStringLiteral("&Krácení nároku"));
    // The window is the button's first parent; adding it to the detail form's layout moves it
    // under the widget that carries the layout. Qt's parent owns it either way, so the destructor
    // has nothing to delete.
    btSkupinyZazPv = new QPushButton(QStringLiteral("&Skupiny záznamní povinnosti"), this);
    btSkupinyZazPv->setObjectName(QStringLiteral("btSkupinyZazPv"));
    DetailForm()->addRow(btSkupinyZazPv);
    // With the window as context, the connection ends when the window is destroyed. The answer of
    // the show function is dropped, since it tells only whether a window was already there.
    connect(btSkupinyZazPv, &QPushButton::clicked, this, [] { ShowLSkupZazPvForm(); });
    // The counter-accounts and the lines of the return are left out and so stay hidden in the
    // grid; they are seen in the editors alone. CaNazevPlneni is the opposite, a column without an
    // editor.
    SetGridColumns(FDBGrid1(), {{QStringLiteral("TypDPH"), 50},
                                {QStringLiteral("Nazev"), 220},
                                {QStringLiteral("Plneni"), 30},
                                {QStringLiteral("CaNazevPlneni"), 110},
                                {QStringLiteral("EU"), 0},
                                {QStringLiteral("Zahranicni"), 0},
                                {QStringLiteral("Kraceni"), 0},
                                {QStringLiteral("TypDokladuDPH"), 35},
                                {QStringLiteral("UcetDPHz"), 55},
                                {QStringLiteral("UcetDPHs"), 55}});
}

TfmLSDph::~TfmLSDph() = default;

void TfmLSDph::FormCreate()
{
    AddDataSource(&Module().dsSDph);
    TfmLRegister::FormCreate();
}

bool ShowLSDphForm() { return ShowLRegisterForm(fmLSDph); }

}  // namespace pelorn::ledger
