/*
 * Keeps one fixed table that ties each ledger window to its declaration and to the data module
 * tables behind it. The table is built on the first call and shared by later ones; the lookup by
 * form class scans it and hands out a reference into it, so the result stays valid until the
 * program ends.
 */
#include "ledger/data/QLAgendas.h"

#include "data/QAccessEntities.h"
#include "ledger/data/DataModL.h"

#include <cstring>
#include <stdexcept>

namespace pelorn::ledger {

using namespace data;

const std::vector<TLAgenda>& LedgerAgendas()
{
    // The tables are given as pointers to members of TdmL, so the list can be built without a data
    // module; a caller applies them to its own instance. A window that edits several tables names
    // each of them, as currencies do with their rates.
    static const std::vector<TLAgenda> agendas = {
        {{"TfmLDoklRady", "miLRady", "ShowLDoklRadyForm", EntityDokladoveRady, bkAllKinds, true}, {&TdmL::taDoklRady}},
        {{"TfmLSDph", "miLSkupinyDPH", "ShowLSDphForm", EntityTypyDph, bkAllKinds, true}, {&TdmL::taSDph}},
        {{"TfmLSkupZazPv", "ShowLSkupZazPvForm", "ShowLSkupZazPvForm", EntitySkupinyZazPv, bkAllKinds, true},
         {&TdmL::taSkZazPv}},
        {{"TfmLMeny", "miLMeny", "ShowLMenyForm", EntityMeny, bkAllKinds, true}, {&TdmL::taMeny, &TdmL::taMenyKurzy}},
        {{"TfmLStred", "miLStrediska", "ShowLStredForm", EntityStrediska, bkAllKinds, true}, {&TdmL::taStred}},
        {{"TfmLVykony", "miLVykony", "ShowLVykonyForm", EntityVykony, bkAllKinds, true}, {&TdmL::taVykony}},
        {{"TfmLZakazky", "miLZakazky", "ShowLZakazkyForm", EntityZakazky, bkAllKinds, true}, {&TdmL::taZakazky}},
        {{"TfmLTexty", "miLTexty", "ShowLTextyForm", EntityTexty, bkAllKinds, false}, {&TdmL::taTexty}},
        {{"TfmLDruhy", "miUDruhyUctovani", "ShowLDruhyForm", EntityDruhyUctovani, bkAllKinds, true}, {&TdmL::taDruhy}},
        {{"TfmLRozvrh", "miUUctovyRozvrh", "ShowLRozvrhForm", EntityUctovyRozvrh, bkDoubleEntry, true},
         {&TdmL::taRozvrh}},
        {{"TfmLTridy", "miUUctoveTridy", "ShowLTridyForm", EntityUctoveTridy, bkDoubleEntry, true}, {&TdmL::taTridy}},
        {{"TfmLAlgoritmy", "miUAlgoritmyVykazu", "ShowLAlgoritmyForm", EntityAlgoritmyVykazu, bkDoubleEntry, true},
         {&TdmL::taAlgoritmy}},
        {{"TfmLSloupce", "miLSloupce", "ShowLSloupceForm", EntitySloupceDeniku, bkSingleEntry | bkHousehold, true},
         {&TdmL::taSloupce}},
        {{"TfmLAdresy", "miKAdresy", "ShowLAdresyForm", EntityAdresar, bkAllKinds, true},
         {&TdmL::taAdresy, &TdmL::taAdrUct, &TdmL::taAdrAdr, &TdmL::taAdrOs}},
    };
    return agendas;
}

const TAgendaDef& LedgerAgenda(const char* formClass)
{
    // The text is compared, not the pointer, and case matters: "TfmLMeny" finds the currencies,
    // "tfmlmeny" ends in the exception. The argument must not be null, because strcmp reads it.
    for (const TLAgenda& agenda : LedgerAgendas())
        if (std::strcmp(agenda.Def.FormClass, formClass) == 0)
            return agenda.Def;
    throw std::logic_error(std::string("LedgerAgenda: neznama trida ") + formClass);
}

}  // namespace pelorn::ledger
