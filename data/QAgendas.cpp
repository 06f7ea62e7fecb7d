/*
 * Turns a company's organisation letter into a bookkeeping bit and tests an agenda's bits against
 * it; an unknown or empty letter gives 0, which only an agenda declared for all kinds accepts.
 */
#include "data/QAgendas.h"

namespace pelorn::data {

TBookKinds BookKindOf(const QString& typOrganizace)
{
    if (typOrganizace == QLatin1String("P") || typOrganizace == QLatin1String("N") ||
        typOrganizace == QLatin1String("R") || typOrganizace == QLatin1String("V"))
        return bkDoubleEntry;
    if (typOrganizace == QLatin1String("J") || typOrganizace == QLatin1String("C"))
        return bkSingleEntry;
    if (typOrganizace == QLatin1String("H"))
        return bkHousehold;
    return 0;
}

bool TAgendaDef::Serves(TBookKinds firmaKind) const
{
    if (Kinds == bkAllKinds)
        return true;
    return (Kinds & firmaKind) != 0;
}

}  // namespace pelorn::data
