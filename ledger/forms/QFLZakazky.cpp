/*
 * Builds the window of jobs, a code and a name on dsZakazky, on the shared register frame. The
 * constructor sets no title, because the caption comes from the ledger module through
 * RegisterCaption. FormCreate registers the source that the editors are bound to.
 */
#include "ledger/forms/QFLZakazky.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

namespace pelorn::ledger {

QPointer<TfmLZakazky> fmLZakazky;

TfmLZakazky::TfmLZakazky(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLZakazky"), parent)
{
    setObjectName(QStringLiteral("fmLZakazky"));
    TdmL& dm = Module();
    AddEdit(&dm.dsZakazky, QStringLiteral("Zakazka"), QStringLiteral("&Kód"));
    AddEdit(&dm.dsZakazky, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Zakazka"), 90}, {QStringLiteral("Nazev"), 240}});
}

TfmLZakazky::~TfmLZakazky() = default;

QString TfmLZakazky::RegisterCaption() { return Module().ZakazkyCaption(); }

void TfmLZakazky::FormCreate()
{
    AddDataSource(&Module().dsZakazky);
    TfmLRegister::FormCreate();
}

bool ShowLZakazkyForm() { return ShowLRegisterForm(fmLZakazky); }

}  // namespace pelorn::ledger
