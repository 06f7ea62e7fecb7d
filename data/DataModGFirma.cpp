// The company lookups of the general data module.

#include "data/DataModG.h"

#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"

namespace pelorn::data {

std::unique_ptr<TBoFirma> TdmG::LoadFirmaById(int id)
{
    // Ids start at 1 here, so zero or a negative id gives null without touching the company list.
    if (id <= 0)
        return nullptr;
    TBoFirmy firmy;
    return firmy.LoadFirma(id);
}

int TdmG::CountFirmy()
{
    TBoFirmy firmy;
    firmy.SetFilterAndLoad(true, true, false, PrgParam ? PrgParam->IdStanice() : QString());
    return firmy.Count();
}

std::unique_ptr<TBoFirma> TdmG::FindFirma(int id)
{
    std::unique_ptr<TBoFirma> firma = LoadFirmaById(id);
    // A loaded object may still report that its company does not exist; both outcomes become null,
    // which callers can test once.
    if (!firma || !firma->Exists())
        return nullptr;
    return firma;
}

}  // namespace pelorn::data
