#include "ledger/data/QLAgendas.h"

#include "ledger/data/DataModL.h"

#include <cstring>
#include <stdexcept>

namespace pelorn::ledger {

using namespace data;

const std::vector<TLAgenda>& LedgerAgendas()
{
    static const std::vector<TLAgenda> agendas = {
        {{"TfmLDoklRady", "miLRady", "ShowLDoklRadyForm", 7110, bkAllKinds, true}, {&TdmL::taDoklRady}},
        {{"TfmLSDph", "miLSkupinyDPH", "ShowLSDphForm", 7120, bkAllKinds, true}, {&TdmL::taSDph}},
        {{"TfmLMeny", "miLMeny", "ShowLMenyForm", 7130, bkAllKinds, true}, {&TdmL::taMeny, &TdmL::taMenyKurzy}},
        {{"TfmLStred", "miLStrediska", "ShowLStredForm", 7140, bkAllKinds, true}, {&TdmL::taStred}},
        {{"TfmLVykony", "miLVykony", "ShowLVykonyForm", 7150, bkAllKinds, true}, {&TdmL::taVykony}},
        {{"TfmLZakazky", "miLZakazky", "ShowLZakazkyForm", 7160, bkAllKinds, true}, {&TdmL::taZakazky}},
        {{"TfmLTexty", "miLTexty", "ShowLTextyForm", 7170, bkAllKinds, false}, {&TdmL::taTexty}},
        {{"TfmLDruhy", "miUDruhyUctovani", "ShowLDruhyForm", 1100, bkAllKinds, true}, {&TdmL::taDruhy}},
        {{"TfmLRozvrh", "miUUctovyRozvrh", "ShowLRozvrhForm", 1110, bkDoubleEntry, true}, {&TdmL::taRozvrh}},
        {{"TfmLTridy", "miUUctoveTridy", "ShowLTridyForm", 1120, bkDoubleEntry, true}, {&TdmL::taTridy}},
        {{"TfmLSloupce", "miLSloupce", "ShowLSloupceForm", 1170, bkSingleEntry | bkHousehold, true},
         {&TdmL::taSloupce}},
        {{"TfmLAdresy", "miKAdresy", "ShowLAdresyForm", 6020, bkAllKinds, true},
         {&TdmL::taAdresy, &TdmL::taAdrUct, &TdmL::taAdrAdr, &TdmL::taAdrOs}},
    };
    return agendas;
}

const TAgendaDef& LedgerAgenda(const char* formClass)
{
    for (const TLAgenda& agenda : LedgerAgendas())
        if (std::strcmp(agenda.Def.FormClass, formClass) == 0)
            return agenda.Def;
    throw std::logic_error(std::string("LedgerAgenda: neznama trida ") + formClass);
}

}  // namespace pelorn::ledger
