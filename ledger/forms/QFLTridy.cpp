/*
 * Builds the window of account classes on the shared register frame, with editors and grid both on
 * dsTridy.
 */
#include "ledger/forms/QFLTridy.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

namespace pelorn::ledger {

QPointer<TfmLTridy> fmLTridy;

TfmLTridy::TfmLTridy(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLTridy"), parent)
{
    setObjectName(QStringLiteral("fmLTridy"));
    setWindowTitle(QStringLiteral("Třídy účtů"));
    TdmL& dm = Module();
    AddEdit(&dm.dsTridy, QStringLiteral("Trida"), QStringLiteral("&Třída"));
    AddEdit(&dm.dsTridy, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    AddEdit(&dm.dsTridy, QStringLiteral("TypUctu"), QStringLiteral("T&yp účtu"));
    SetGridColumns(FDBGrid1(),
                   {{QStringLiteral("Trida"), 45}, {QStringLiteral("Nazev"), 280}, {QStringLiteral("TypUctu"), 45}});
}

TfmLTridy::~TfmLTridy() = default;

void TfmLTridy::FormCreate()
{
    AddDataSource(&Module().dsTridy);
    TfmLRegister::FormCreate();
}

// False covers a window just created, one refused for the user's rights and a ledger module that
// is not ready; fmLTridy tells whether a window exists.
bool ShowLTridyForm() { return ShowLRegisterForm(fmLTridy); }

}  // namespace pelorn::ledger
