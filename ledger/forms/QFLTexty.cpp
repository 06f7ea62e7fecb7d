/*
 * Builds the window of reusable texts, a single field on dsTexty, on the shared register frame.
 */
#include "ledger/forms/QFLTexty.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

namespace pelorn::ledger {

QPointer<TfmLTexty> fmLTexty;

TfmLTexty::TfmLTexty(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLTexty"), parent)
{
    setObjectName(QStringLiteral("fmLTexty"));
    setWindowTitle(QStringLiteral("Texty"));
    TdmL& dm = Module();
    AddEdit(&dm.dsTexty, QStringLiteral("Text"), QStringLiteral("&Text"));
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Text"), 420}});
}

TfmLTexty::~TfmLTexty() = default;

void TfmLTexty::FormCreate()
{
    AddDataSource(&Module().dsTexty);
    TfmLRegister::FormCreate();
}

// The true turns the wait cursor off for this window; the answer still tells whether an open
// window was brought to front.
bool ShowLTextyForm() { return ShowLRegisterForm(fmLTexty, true); }

}  // namespace pelorn::ledger
