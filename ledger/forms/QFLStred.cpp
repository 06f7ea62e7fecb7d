/*
 * Builds the window of cost centres, a code and a name on dsStred, on the shared register frame.
 * The constructor sets no title, because the caption comes from the ledger module through
 * RegisterCaption. FormCreate registers the source that the editors are bound to.
 */
#include "ledger/forms/QFLStred.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

namespace pelorn::ledger {

QPointer<TfmLStred> fmLStred;

TfmLStred::TfmLStred(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLStred"), parent)
{
    setObjectName(QStringLiteral("fmLStred"));
    TdmL& dm = Module();
    AddEdit(&dm.dsStred, QStringLiteral("Stredisko"), QStringLiteral("&Kód"));
    AddEdit(&dm.dsStred, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Stredisko"), 55}, {QStringLiteral("Nazev"), 240}});
}

TfmLStred::~TfmLStred() = default;

QString TfmLStred::RegisterCaption() { return Module().StrediskaCaption(); }

void TfmLStred::FormCreate()
{
    AddDataSource(&Module().dsStred);
    TfmLRegister::FormCreate();
}

bool ShowLStredForm() { return ShowLRegisterForm(fmLStred); }

}  // namespace pelorn::ledger
