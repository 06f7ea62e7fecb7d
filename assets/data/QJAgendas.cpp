/*
 * Holds the fixed table that ties each asset window to its agenda declaration and to the TdmJ
 * tables listed with it. AssetAgendas builds the list and hands out the whole of it, while
 * AssetAgenda searches that same list by window class name and returns only the declaration.
 */
#include "assets/data/QJAgendas.h"

#include "assets/data/DataModJ.h"
#include "data/QAccessEntities.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace pelorn::assets {

using namespace data;

const std::vector<TJAgenda>& AssetAgendas()
{
    // Built on the first call and kept until the program ends, so references into it stay valid.
    // The tables are pointers to members: no TdmJ exists here, and a caller applies them to its
    // own instance.
    static const std::vector<TJAgenda> agendas = {
        {{"TfmJMajetek", "miJDlouhodobyMajetek", "ShowJMajetekForm", EntityDlouhodobyMajetek, bkAllKinds, true},
         {&TdmJ::taMajetek, &TdmJ::taPolozkyMaj, &TdmJ::taTechZhod, &TdmJ::taDanOdpisy, &TdmJ::taUcOdpisy}},
        {{"TfmJDrobMaj", "miJDrobnyMajetek", "ShowJDrobMajForm", EntityDrobnyMajetek, bkAllKinds, true},
         {&TdmJ::taDrobMaj}},
        {{"TfmJLeasMaj", "miJLeasingovyMajetek", "ShowJLeasMajForm", EntityLeasingovyMajetek, bkAllKinds, true},
         {&TdmJ::taLeasing, &TdmJ::taSplatKal, &TdmJ::taDanNakl}},
        {{"TfmJKlasifikace", "miJKlasifikace", "ShowJKlasifikaceForm", EntityKlasifikace, bkAllKinds, true},
         {&TdmJ::taKlasifikace}},
    };
    return agendas;
}

const TAgendaDef& AssetAgenda(const char* formClass)
{
    // The names are compared by their text, not by pointer, so formClass must be a non-null string
    // in the exact case used above.
    for (const TJAgenda& agenda : AssetAgendas())
        if (std::strcmp(agenda.Def.FormClass, formClass) == 0)
            return agenda.Def;
    throw std::logic_error(std::string("AssetAgenda: neznama trida ") + formClass);
}

}  // namespace pelorn::assets
