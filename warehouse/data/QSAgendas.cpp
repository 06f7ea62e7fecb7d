#include "warehouse/data/QSAgendas.h"

#include "data/QAccessEntities.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace pelorn::warehouse {

using namespace data;

const std::vector<TSAgenda>& WarehouseAgendas()
{
    static const std::vector<TSAgenda> agendas = {
        {{"TfmSCenik", "miSCenik", "ShowSCenikForm", EntityCenik, bkAllKinds, true},
         EntitySklady,
         {"taCenik", "taCenikP", "taCenikV", "taCenikR", "taCenikPol", "taCenikCeny"}},
        {{"TfmSklOper", "miSklOper", "ShowSklOperForm", EntitySkladoveOperace, bkAllKinds, true},
         EntitySkladoveOperace,
         {"taSklOperH", "taSklOperP"}},
        {{"TfmSPohyb", "miSPohyby", "ShowSPohybForm", EntitySkladoveOperace, bkAllKinds, false},
         EntitySklady,
         {"taPohyby"}},
        {{"TfmSObjednavky", "miLObjednavky", "ShowSObjednavkyForm", EntityObjednavky, bkAllKinds, true},
         EntityObjednavky,
         {"taObjH", "taObjP"}},
        {{"TfmSklady", "miSSeznamSkladu", "ShowSkladyForm", EntitySklady, bkAllKinds, true},
         EntitySklady,
         {"taSklady"}},
        {{"TfmTypyPohybu", "miSTypyPohybu", "ShowTypyPohybuForm", EntitySklady, bkAllKinds, true},
         EntitySklady,
         {"taTypyPoh"}},
        {{"TfmSkupiny", "miSSkupinyPol", "ShowSkupinyForm", EntitySklady, bkAllKinds, true},
         EntitySklady,
         {"taSkupiny"}},
        {{"TfmSVyrobniCisla", "miSVyrobniCisla", "ShowSVyrobniCislaForm", EntitySklady, bkAllKinds, false},
         EntitySklady,
         {"taVyrCis"}},
    };
    return agendas;
}

const std::vector<TSTableEntity>& WarehouseTableEntities()
{
    static const std::vector<TSTableEntity> tables = {
        {"taSklPar", EntitySklady},
        {"taGlobalCeny", EntitySklady},
        {"taCisRecykl", EntitySklady},
    };
    return tables;
}

const TAgendaDef& WarehouseAgenda(const char* formClass)
{
    for (const TSAgenda& agenda : WarehouseAgendas())
        if (std::strcmp(agenda.Def.FormClass, formClass) == 0)
            return agenda.Def;
    throw std::logic_error(std::string("WarehouseAgenda: neznama trida ") + formClass);
}

}  // namespace pelorn::warehouse
