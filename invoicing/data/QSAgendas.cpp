/*
 * Declares the invoicing windows in one table and looks one of them up by its form class. The
 * table is built on the first call of InvoicingAgendas and lives until the program ends, so
 * references into it stay valid.
 */
#include "invoicing/data/QSAgendas.h"

#include "data/QAccessEntities.h"
#include "invoicing/data/DataModS.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace pelorn::invoicing {

using namespace data;

const std::vector<TSInvoicingAgenda>& InvoicingAgendas()
{
    static const std::vector<TSInvoicingAgenda> agendas = {
        {{"TfmSPrijateDokl", "miLPrijateFaktury", "ShowSPrijateDoklForm", EntityPrijateFaktury, bkAllKinds, true},
         {&TdmS::taPrijateFaktH, &TdmS::taPrijateFaktP}},
        {{"TfmSVydaneDokl", "miLVystaveneFaktury", "ShowSVydaneDoklForm", EntityVystaveneFaktury, bkAllKinds, true},
         {&TdmS::taVydaneFaktH, &TdmS::taVydaneFaktP}},
        {{"TfmIntrastat", "miIntrastat", "ShowIntrastatForm", EntityPrijateFaktury, bkAllKinds, true},
         {&TdmS::taIntra}},
        {{"TfmKodyIntra", "miKodyZboziIntra", "ShowKodyIntraForm", EntityPrijateFaktury, bkAllKinds, true},
         {&TdmS::taKodyKN}},
        {{"TfmEVyrobci", "miEVyrobci", "ShowEVyrobciForm", EntitySklady, bkAllKinds, true}, {&TdmS::taEVyrobci}},
        {{"TfmESkupiny", "miEOddeleni", "ShowESkupinyForm", EntitySklady, bkAllKinds, true}, {&TdmS::taEOddeleni}},
    };
    return agendas;
}

const TAgendaDef& InvoicingAgenda(const char* formClass)
{
    // A linear search with an exact, case-sensitive comparison; the first match wins. formClass
    // must not be null, since strcmp reads it. The reference returned points into the static
    // table, so callers need not copy it.
    for (const TSInvoicingAgenda& agenda : InvoicingAgendas())
        if (std::strcmp(agenda.Def.FormClass, formClass) == 0)
            return agenda.Def;
    throw std::logic_error(std::string("InvoicingAgenda: neznama trida ") + formClass);
}

}  // namespace pelorn::invoicing
