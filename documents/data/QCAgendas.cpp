/*
 * Keeps the module's agenda windows in one static list, built on the first call and handed out by
 * reference from then on. The lookup by class name walks the same list and returns a reference
 * into it, so callers of either function share one storage and must not copy it to change it. The
 * tables are held as pointers to members of TdmC, so the list needs no module to exist and is
 * applied to one later.
 */
#include "documents/data/QCAgendas.h"

#include "data/QAccessEntities.h"
#include "documents/data/DataModC.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace pelorn::documents {

using namespace data;

const std::vector<TCAgenda>& DocumentAgendas()
{
    static const std::vector<TCAgenda> agendas = {
        {{"TfmCPokladna", "miLPokladna", "ShowCPokladnaForm", EntityPokladna, bkAllKinds, true},
         {&TdmC::taPokladna, &TdmC::taPokladnaSD}},
        {{"TfmCBanka", "miLBanka", "ShowCBankaForm", EntityBanka, bkAllKinds, true}, {&TdmC::taBanka, &TdmC::taBankaP}},
        {{"TfmCPrevPrik", "miLPrevodniPrikazy", "ShowCPrevPrikForm", EntityPrikazyKUhrade, bkAllKinds, true},
         {&TdmC::taPrevPrik, &TdmC::taPrevPrikP}},
        {{"TfmCIntDokl", "miLInterniDoklady", "ShowCIntDoklForm", EntityInterniDoklady, bkAllKinds, true},
         {&TdmC::taIntDokl, &TdmC::taIntDoklSD}},
        {{"TfmCPZ", "miLPZ", "ShowCPZForm", EntityPohledavkyZavazky, bkAllKinds, true}, {&TdmC::taPZ, &TdmC::taPZZ}},
        {{"TfmCDenik", "miCDenik", "ShowCDenikForm", EntityDenik, bkAllKinds, true}, {&TdmC::taDenik}},
        {{"TfmCUzavOp", "miCUzaverkoveOperace", "ShowCUzavOpForm", EntityUzaverkoveOperace, bkSingleEntry, false},
         {&TdmC::taUzavOp}},
    };
    return agendas;
}

const TAgendaDef& DocumentAgenda(const char* formClass)
{
    // Names are compared as text, case included, and the first match wins; formClass must not be
    // null.
    for (const TCAgenda& agenda : DocumentAgendas())
        if (std::strcmp(agenda.Def.FormClass, formClass) == 0)
            return agenda.Def;
    throw std::logic_error(std::string("DocumentAgenda: neznama trida ") + formClass);
}

}  // namespace pelorn::documents
