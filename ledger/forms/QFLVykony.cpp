/*
 * Builds the window of activities, a code and a name on dsVykony, on the shared register frame.
 * The constructor sets no title, because the caption comes from the ledger module through
 * RegisterCaption. FormCreate registers the source that the editors are bound to.
 */
#include "ledger/forms/QFLVykony.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

namespace pelorn::ledger {

QPointer<TfmLVykony> fmLVykony;

TfmLVykony::TfmLVykony(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLVykony"), parent)
{
    setObjectName(QStringLiteral("fmLVykony"));
    TdmL& dm = Module();
    AddEdit(&dm.dsVykony, QStringLiteral("Vykon"), QStringLiteral("&Kód"));
    AddEdit(&dm.dsVykony, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Vykon"), 55}, {QStringLiteral("Nazev"), 240}});
}

TfmLVykony::~TfmLVykony() = default;

QString TfmLVykony::RegisterCaption() { return Module().VykonyCaption(); }

void TfmLVykony::FormCreate()
{
    AddDataSource(&Module().dsVykony);
    TfmLRegister::FormCreate();
}

bool ShowLVykonyForm() { return ShowLRegisterForm(fmLVykony); }

}  // namespace pelorn::ledger
