#include "company/forms/QFirmaEnvironment.h"

#include "data/QBoFirma.h"

namespace pelorn::company {

TFirmaEnvironment& FirmaEnvironment()
{
    static TFirmaEnvironment environment;
    return environment;
}

data::TBoFirma* OpenedFirma()
{
    const TFirmaEnvironment& env = FirmaEnvironment();
    return env.CurrentFirma ? env.CurrentFirma() : nullptr;
}

}  // namespace pelorn::company
