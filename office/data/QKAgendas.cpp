/*
 * Holds the list of the office module's agenda windows, each tied to its table in TdmK, and finds
 * a declaration by the window's class name. The lookup walks the same list that callers can read
 * whole, so a new window needs one entry here.
 */
#include "office/data/QKAgendas.h"

#include "data/QAccessEntities.h"
#include "office/data/DataModK.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace pelorn::office {

using namespace data;

const std::vector<TKAgenda>& OfficeAgendas()
{
    // Built on the first call and kept until the program ends, so references into it stay valid.
    static const std::vector<TKAgenda> agendas = {
        {{"TfmKJizdy", "miKJizdy", "ShowKJizdyForm", EntityKnihaJizd, bkAllKinds, true}, {&TdmK::taJizdy}},
        {{"TfmKSpotreby", "miKSpotreby", "ShowKSpotrebyForm", EntitySpotreby, bkAllKinds, true}, {&TdmK::taSpotreby}},
        {{"TfmKPosta", "miKPostaD", "ShowKPostaForm", EntityKnihaPosty, bkAllKinds, true}, {&TdmK::taPosta}},
        {{"TfmKTiskopisy", "miKTiskopisy", "ShowKTiskopisyForm", EntityTiskopisy, bkAllKinds, true}, {&TdmK::taTskp}},
        {{"TfmKAuta", "miKAuta", "ShowKAutaForm", EntityVozidla, bkAllKinds, true}, {&TdmK::taAuta}},
        {{"TfmKcesty", "miKCesty", "ShowKCestyForm", EntityOpakovaneCesty, bkAllKinds, true}, {&TdmK::taCesty}},
        {{"TfmKTypySpotreb", "miKTypySpotreb", "ShowKTypySpotrebForm", EntityTypySpotreb, bkAllKinds, true},
         {&TdmK::taTypySP}},
        {{"TfmKTypyPosty", "miKTypyPosty", "ShowKTypyPostyForm", EntityTypyPosty, bkAllKinds, true},
         {&TdmK::taTypyPos}},
        {{"TfmKZasilky", "miKZasilky", "ShowKZasilkyForm", EntityZasilky, bkAllKinds, true}, {&TdmK::taZasilky}},
    };
    return agendas;
}

const TAgendaDef& OfficeAgenda(const char* formClass)
{
    // Compares the text, not the pointers, and minds the case; formClass must not be null.
    for (const TKAgenda& agenda : OfficeAgendas())
        if (std::strcmp(agenda.Def.FormClass, formClass) == 0)
            return agenda.Def;
    // A reference cannot say "not found", hence the exception.
    throw std::logic_error(std::string("OfficeAgenda: neznama trida ") + formClass);
}

}  // namespace pelorn::office
