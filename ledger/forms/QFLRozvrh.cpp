/*
 * Builds the chart of accounts window on the shared register frame. The constructor binds the
 * editors to dsRozvrh of the ledger module and chooses the grid columns, and FormCreate registers
 * that same source with the frame. The global QPointer empties itself when the window is
 * destroyed, so the next show call creates a new one.
 */
#include "ledger/forms/QFLRozvrh.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

namespace pelorn::ledger {

QPointer<TfmLRozvrh> fmLRozvrh;

TfmLRozvrh::TfmLRozvrh(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLRozvrh"), parent)
{
    setObjectName(QStringLiteral("fmLRozvrh"));
    setWindowTitle(QStringLiteral("Účtový rozvrh"));
    TdmL& dm = Module();
    AddEdit(&dm.dsRozvrh, QStringLiteral("Ucet"), QStringLiteral("Ú&čet"));
    AddEdit(&dm.dsRozvrh, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    AddEdit(&dm.dsRozvrh, QStringLiteral("TypUctu"), QStringLiteral("&Typ účtu"));
    AddCheck(&dm.dsRozvrh, QStringLiteral("Saldokontni"), QStringLiteral("&Saldokontní"));
    AddCheck(&dm.dsRozvrh, QStringLiteral("Danovy"), QStringLiteral("&Daňový"));
    AddCheck(&dm.dsRozvrh, QStringLiteral("VykazAU"), QStringLiteral("&Vykazovat analytické účty"));
    // PSMD, PSD, the turnovers and the Ca fields appear only in the grid and have no editor here.
    // VykazAU is the reverse: it has a check box but is not named below, so its column is hidden.
    // A width of 0 hides nothing; it leaves the grid's own width.
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Ucet"), 60},
                                {QStringLiteral("Nazev"), 230},
                                {QStringLiteral("TypUctu"), 35},
                                {QStringLiteral("CaNazevTypu"), 70},
                                {QStringLiteral("PSMD"), 90},
                                {QStringLiteral("PSD"), 90},
                                {QStringLiteral("ObratMD"), 90},
                                {QStringLiteral("ObratD"), 90},
                                {QStringLiteral("CaZustatek"), 95},
                                {QStringLiteral("Saldokontni"), 0},
                                {QStringLiteral("Danovy"), 0}});
}

TfmLRozvrh::~TfmLRozvrh() = default;

void TfmLRozvrh::FormCreate()
{
    AddDataSource(&Module().dsRozvrh);
    TfmLRegister::FormCreate();
}

bool ShowLRozvrhForm() { return ShowLRegisterForm(fmLRozvrh); }

}  // namespace pelorn::ledger
