/*
 * Holds the payroll windows as one fixed list, in which each entry joins a window's declaration to
 * the module tables that belong to it. PayrollAgendas builds the list and PayrollAgenda searches
 * it by the name of the window class, so both hand out the same objects.
 */
#include "payroll/data/QMAgendas.h"

#include "data/QAccessEntities.h"
#include "payroll/data/DataModM.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace pelorn::payroll {

using namespace data;

namespace {
// Employees, wages and attendance are kept by double-entry and single-entry
// companies, not by a household; the registers by every kind.
constexpr TBookKinds kPayrollKinds = bkDoubleEntry | bkSingleEntry;
}  // namespace

// The tables are given as pointers to members of TdmM, so the list needs no module instance; a
// caller applies them to the instance it has.
const std::vector<TMAgenda>& PayrollAgendas()
{
    // Built at the first call and kept until the program ends, so references into it stay valid
    // and may be held by callers.
    static const std::vector<TMAgenda> agendas = {
        {{"TfmMZamest", "miMPersonalistika", "ShowMZamestForm", EntityPersonalistika, kPayrollKinds, true},
         {&TdmM::taZamest, &TdmM::taZa2Deti, &TdmM::taZa2Dovol, &TdmM::taZa2Prijm, &TdmM::taZa2OpSloz, &TdmM::taZa2OpSr,
          &TdmM::taZa2OpNezdC, &TdmM::taZa2Nesch, &TdmM::taZa2ArMz, &TdmM::taZa2RocVz}},
        {{"TfmMMzdy", "miMMesicniMzdy", "ShowMMzdyForm", EntityMesicniMzdy, kPayrollKinds, true},
         {&TdmM::taMzdy, &TdmM::taMz2Neodpr, &TdmM::taMz2Davky, &TdmM::taMz2Vykaz, &TdmM::taMz2Srazky,
          &TdmM::taMz2Pripl, &TdmM::taMz2Nahr, &TdmM::taMz2Slozky, &TdmM::taMz2NezdC}},
        {{"TfmMPojist", "miMPojist", "ShowMPojistForm", EntityPojistovny, bkAllKinds, true}, {&TdmM::taPojist}},
        {{"TfmMOdvody", "miMOdvody", "ShowMOdvodyForm", EntityKategorie, bkAllKinds, true}, {&TdmM::taOdvody}},
        {{"TfmMSkladby", "miMSkladby", "ShowMSkladbyForm", EntitySkladbyMzdy, bkAllKinds, true}, {&TdmM::taSkladby}},
        {{"TfmMPrace", "miMPrace", "ShowMPraceForm", EntityPrace, bkAllKinds, true}, {&TdmM::taPrace}},
        {{"TfmMStav", "miMStavy", "ShowMStavForm", EntityStavy, bkAllKinds, true}, {&TdmM::taStav}},
        {{"TfmMPracov", "miMPracov", "ShowMPracovForm", EntityPracoviste, bkAllKinds, true}, {&TdmM::taPracov}},
        {{"TfmMFunkce", "miMFunkce", "ShowMFunkceForm", EntityFunkce, bkAllKinds, true}, {&TdmM::taFunkce}},
        {{"TfmMVzdel", "miMVzdel", "ShowMVzdelForm", EntityVzdelani, bkAllKinds, true}, {&TdmM::taVzdel}},
        {{"TfmMTridy", "miMTridy", "ShowMTridyForm", EntityPlatoveTridy, bkAllKinds, true}, {&TdmM::taPlTridy}},
        {{"TfmMPlankal", "miMPlanKal", "ShowMPlankalForm", EntityPlanovaciKalendar, bkAllKinds, true},
         {&TdmM::taPlankal}},
        {{"TfmMPlatidl", "miMPlatidl", "ShowMPlatidlForm", EntityPlatidla, bkAllKinds, true}, {&TdmM::taPlatidl}},
        {{"TfmMDoch", "miMDoch", "ShowMDochForm", EntityDochazka, kPayrollKinds, false}, {&TdmM::taDoch}},
        // The averages wizards change the employees through their own runs.
        {{"TfmMPrumVydelek", "miMPrumerVyd", "ShowMPrumVydelekForm", EntityPrumernyVydelek, kPayrollKinds, false}, {}},
        {{"TfmMPrumNem", "miMPrumerNem", "ShowMPrumNemForm", EntityPrumeryNemoc, kPayrollKinds, false}, {}},
    };
    return agendas;
}

// Goes through the list and returns a reference to the first declaration whose class name matches
// exactly, including upper and lower case. The name must not be null, because strcmp reads it. The
// text is compared, not the pointer, as equal names in different places need not share an address.
const TAgendaDef& PayrollAgenda(const char* formClass)
{
    for (const TMAgenda& agenda : PayrollAgendas())
        if (std::strcmp(agenda.Def.FormClass, formClass) == 0)
            return agenda.Def;
    // There is no empty declaration to fall back on: a misspelt or undeclared class ends in this
    // exception, which carries the name asked for.
    throw std::logic_error(std::string("PayrollAgenda: neznama trida ") + formClass);
}

}  // namespace pelorn::payroll
