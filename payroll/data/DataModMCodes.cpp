// The code lists of the payroll's coded fields.
#include "payroll/data/DataModM.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <iterator>

namespace pelorn::payroll {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the pick list for a coded payroll field and finds the entry that fits its current value.
// FillFieldCodeList takes the upper-case table name from TableOf and the field name, and a chain
// of comparisons on the two picks one or two of the constant lists. The chosen lists are turned
// into lines of the form "code ... text", with the code padded to the field's Size. The current
// value is padded the same way and looked up as a line prefix, so both paddings must stay alike.
// For component types in two of the tables the list also depends on DruhSkladby in the same
// dataset.
struct TCodeLine {
    // Both pointers refer to string literals, so nothing has to free them; the text is decoded as
    // UTF-8 when a line is built.
    const char* code;
    const char* text;
};

// Some codes here begin with another one: P and PA, A and AP. The padding keeps them apart: with a
// Size of 2 the value P is looked up as "P " and finds the third line, not the one for PA.
const TCodeLine kZpAU[] = {{"N", "Nedoplňovat AU"},
                           {"A", "Dosadit AU pracovníka"},
                           {"P", "Dosadit AU zdravotní pojišťovny"},
                           {"AP", "Dosadit AU pracovníka nebo AU zdravotní pojišťovny"},
                           {"PA", "Dosadit AU zdravotní pojišťovny nebo AU pracovníka"}};
// The codes P, N, S and A each have a matching branch in addTypes; D has none and ends with the
// undetermined entry. A new kind with types of its own needs a branch there as well.
const TCodeLine kDruhSkladby[] = {
    {"P", "Příplatek"}, {"N", "Náhrada"}, {"S", "Mzdová složka"}, {"D", "Dávka"}, {"A", "Nepřítomnost (absence)"}};
const TCodeLine kTypPriplatku[] = {{"P", "Procentuální"}, {"C", "Částkou (paušální)"}};
// The same letter means different things in the type lists: S is a holiday here but a sanction in
// kTypSlozky, and P is paid-out leave here but a premium there. A type code can be read only
// together with its kind.
const TCodeLine kTypNahrady[] = {{"D", "Dovolená"}, {"P", "Proplacená dovolená"}, {"S", "Svátek"}, {"O", "Ostatní"}};
const TCodeLine kTypSlozky[] = {{"P", "Prémie"}, {"O", "Odměny"}, {"S", "Sankce"}};
// Reached in two ways: through kind A in the component tables, and directly for MNEODPR.DB.
const TCodeLine kTypAbsence[] = {{"N", "Nemoc"},
                                 {"U", "Pracovní úraz"},
                                 {"O", "OČR"},
                                 {"M", "Mateřská"},
                                 {"P", "Peněžitá pomoc v mateřství"},
                                 {"V", "Vyrovnávací příspěvek v těh. a mat."},
                                 {"E", "Neplacené volno"},
                                 {"R", "Neomluvená nepřítomnost"},
                                 {"C", "Vojenské cvičení"},
                                 {"D", "Ostatní"}};
// The single entry for a kind without types of its own. It keeps the list from being empty, so the
// function still returns true for such a row.
const TCodeLine kNeurceno[] = {{"", "Neurčeno"}};
// Shared by the ZdrPoj and SocPoj fields, so a change here shows in both.
const TCodeLine kZpusobPojisteni[] = {{"0", "Pojistné se neodvádí"},
                                      {"P", "Procentní sazbou z vyměřovacího základu"},
                                      {"M", "Z vyměřovacího základu, nejméně z minimální mzdy"},
                                      {"D", "Z částky přesahující základ pro důchodce minimální mzdy"},
                                      {"R", "Pojistné zadáte ručně"}};
const TCodeLine kNem[] = {{"A", "Vždy účastný na nemocenském pojištění"},
                          {"N", "Není nikdy účastný na nemocenském pojištění"},
                          {"P", "Je účastný na nemocenském pojištění pouze při dosaženém příjmu"}};
// The insurers, each line its three-digit code and the insurer's name.
const char* const kKodZP[] = {
    "111Všeobecná zdravotní pojišťovna České republiky, Praha",
    "201Vojenská zdravotní pojišťovna České republiky, Praha",
    "205Hutnická zaměstnanecká pojišťovna, Ostrava",
    "207Oborová zdravotnická pojišťovna zaměstnanců bank a pojišťoven, Praha",
    "209Zaměstnanecká pojišťovna ŠKODA, Mladá Boleslav",
    "211Zdravotní pojišťovna Ministerstva vnitra ČR, Praha",
    "212Stavební zdravotní pojišťovna, Praha",
    "213Revírní bratrská pokladna, Ostrava",
    "214Regionální zdravotní pojišťovna REZAPO, Brno",
    "217Zdravotní pojišťovna METAL-ALIANCE, Praha",
    "221Mendlova zdravotní pojišťovna, Jihlava",
    "222Česká národní zdravotní pojišťovna, Praha",
};
const TCodeLine kPracPravVztah[] = {{"P", "Pracovní poměr"}, {"M", "Mimopracovní poměr"}};
const TCodeLine kDuchodDruh[] = {{"0", "Nepobírá"},
                                 {"1", "Starobní"},
                                 {"2", "Invalidní plný"},
                                 {"A", "Cizí charakteru starobního"},
                                 {"B", "Cizí charakteru invalidního plného"}};
// ZTP is the beginning of ZTPP. With a Size of 4, ZTP is looked up as "ZTP " and gives index 1,
// while ZTPP gives index 2.
const TCodeLine kZPS[] = {
    {"N", "Není"}, {"ZTP", "Zvlášť tělesně postižený"}, {"ZTPP", "Zvlášť tělesně postižený s průvodcem"}};
// The change codes of the employee report to the health insurer; a blank
// code heads a group.
const TCodeLine kZPKodZmeny[] = {
    {"", "PŘIHLÁŠENÍ SE K PLATBĚ POJISTNÉHO ZA ZAMĚSTNANCE, ODHLÁŠENÍ SE OD PLATBY POJISTNÉHO ZA ZAMĚSTNANCE:"},
    {"P",
     "Nástup do zaměstnání zaměstnance s trvalým pobytem na území ČR nebo zaměstnance s dlouhodobým pobytem, který má "
     "již přiděleno číslo pojištěnce VZP ČR. Použije se v případě vzniku účasti na nemocenském pojištění a přestupu od "
     "jiné zdravotní pojišťovny k VZP ČR."},
    {"A",
     "Nástup do zaměstnání občana EU pojištěného v ČR dle Nařízení Rady 1408/71 a 574/72, který má již přiděleno číslo "
     "pojištěnce VZP ČR. Použije se také v případě, kdy dosud nebylo upřesněno, že jde o občana EU (před 1.5.2004 byl "
     "přihlášen kódem \"1C\")."},
    {"E", "První přihlášení zaměstnance – občana EU pojištěného v ČR dle Nařízení Rady 1408/71 a 574/72."},
    {"C", "První přihlášení zaměstnance – cizince ze zemí mimo EU, který nemá trvalý pobyt na území ČR."},
    {"O",
     "Ukončení zaměstnání (u zaměstnance přihlášeného kódy „P“, „A“, „E“ nebo „C“). Použije se v případech zániku "
     "účasti na nemocenském pojištění, přestupu od VZP ČR k jiné zdravotní pojišťovně či ukončení pojištění v ČR."},
    {"", "SKUTEČNOSTI ROZHODNÉ PRO PLATBU POJISTNÉHO STÁTEM:"},
    {"M", "Nástup zaměstnankyně na mateřskou dovolenou nebo rodičovskou dovolenou."},
    {"M",
     "Začátek nepřítomnosti muže v práci, po kterou se mu poskytuje peněžitá pomoc podle předpisů o nemocenském "
     "pojištění."},
    {"M", "Začátek pobírání rodičovského příspěvku."},
    {"U", "Ukončení mateřské nebo rodičovské dovolené."},
    {"U",
     "Ukončení nepřítomnosti muže v práci, po kterou se mu poskytuje peněžitá pomoc podle předpisů o nemocenském "
     "pojištění."},
    {"U", "Ukončení pobírání rodičovského příspěvku."},
    {"D", "Přiznání důchodu (starobního, plného invalidního, částečného invalidního, vdovského, vdoveckého)."},
    {"D", "Nástup důchodce do zaměstnání (společně s kódem \"P\")."},
    {"H", "Odejmutí důchodu (starobního, plného invalidního, částečného invalidního, vdovského, vdoveckého)."},
    {"H", "Ukončení výplaty vdovského či vdoveckého důchodu."},
    {"I",
     "Nástup uchazeče o zaměstnání do zaměstnání, které zakládá účast na nemocenském pojištění (společně s kódem "
     "\"P\")."},
    {"J", "Ukončení evidence uchazeče o zaměstnání."},
    {"G",
     "Nástup nezaopatřeného dítěte, tj. studenta střední nebo vysoké školy do zaměstnání v průběhu studia (společně "
     "s kódem \"P\")."},
    {"G", "Přiznání nezaopatřenosti dítěte v průběhu zaměstnání, počátek studia na střední nebo vysoké škole atd."},
    {"F", "Ukončení nezaopatřenosti dítěte."},
    {"L",
     "Začátek nároku na zařazení do kategorie „L“ – osoba bez příjmu ze zaměstnání nebo samostatné výdělečné "
     "činnosti, pečující osobně, celodenně a řádně alespoň o 1 dítě do 7 let věku nebo nejméně o 2 děti do 15 let "
     "věku podle § 7 odst. 1 písm. l) zákona č. 48/1997 Sb., ve znění pozdějších předpisů."},
    {"T", "Ztráta nároku na zařazení do kategorie \"L\"."},
    {"N", "Výplata dávek nemocenského pojištění po ukončení zaměstnání."},
    {"K",
     "Ukončení výplaty dávek nemocenského pojištění u zaměstnance, kterému byly dávky vypláceny po ukončení "
     "zaměstnání."},
    {"V", "Nástup na vojenské cvičení."},
    {"W", "Ukončení vojenského cvičení."},
    {"", "OPRAVY:"},
    {"X",
     "Oprava v položce číslo pojištěnce VZP ČR: zaměstnavatel uvede na jednom řádku zaměstnance s kódem „X“, chybné "
     "číslo pojištěnce, příjmení a jméno, datum změny (původní). Dojde ke zrušení chybného čísla pojištěnce. Na dalším "
     "řádku uvede s kódem „P“ správné číslo pojištěnce VZP ČR, případně na následujících řádcích ostatní hlášení, "
     "která byla provedena pod špatným číslem pojištěnce."},
    {"Y", "Oprava v položce datum přihlášení."},
    {"Z", "Oprava v položce datum odhlášení."},
};
// Tax reliefs and non-taxable items: the monthly ones first, then the yearly.
const TCodeLine kNezdCMesicni[] = {{"Z", "Základní sleva na poplatníka"},
                                   {"D", "Vyživované dítě"},
                                   {"N", "Odpočet na manželku/manžela"},
                                   {"C", "Částečná invalidita"},
                                   {"P", "Plná invalidita"},
                                   {"T", "Držitel průkazu ZTP-P"},
                                   {"S", "Sleva na studenta"},
                                   {"V", "Ostatní měsíční sleva"},
                                   {"U", "Úroky z úvěru (odpočet)"},
                                   {"M", "Ostatní měsíční odpočet"}};
// MOPNEZDC.DB shows these after the ten monthly entries, so E gets index 10 there. No letter is
// used in both lists; a shared one would always select the monthly entry, because the first match
// wins.
const TCodeLine kNezdCRocni[] = {{"E", "Příspěvky na penzijní připojištění (odpočet)"},
                                 {"I", "Pojistné na soukromé životní pojištění (odpočet)"},
                                 {"O", "Členské příspěvky člena odborové organizace"},
                                 {"A", "Dary (odpočet)"},
                                 {"L", "Ostatní roční sleva"},
                                 {"R", "Ostatní roční odpočet"}};
const TCodeLine kTypDan[] = {{"Z", "Záloha na daň"}, {"S", "Srážková daň"}};

// Gives the table name in upper case, so the comparisons with upper-case literals don't depend on
// how the name was written.
QString TableOf(const TField& field)
{
    // The pointer cast gives null both for a field without a dataset and for a dataset that isn't
    // a TFTable. The name is then empty, no branch matches and the caller gets false.
    const auto* table = dynamic_cast<const TFTable*>(field.DataSet());
    return table ? table->TableName().toUpper() : QString();
}

}  // namespace

// Returns false, with items empty and value -1, when the field is null or has no code list. True
// with value -1 means that the field is coded but its current content fits no entry; callers have
// to allow for that case.
bool TdmM::FillFieldCodeList(TField* field, QStringList& items, int& value)
{
    // Both outputs are reset before the null check, so an early return leaves nothing from an
    // earlier call.
    items.clear();
    value = -1;
    if (!field)
        return false;
    // The width of the code column. leftJustified pads but doesn't cut here, so a code longer than
    // Size stays whole and only pushes its separator to the right.
    const int size = field->Size();
    // Appends to items rather than replacing them, which lets one field join two lists; indexes
    // run on across them.
    const auto add = [&](const TCodeLine* lines, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            items << QString::fromUtf8(lines[i].code).leftJustified(size, u' ') + u" ... "_s +
                         QString::fromUtf8(lines[i].text);
    };
// The count has to be taken from the array itself, since it becomes a plain pointer once passed to
// add. The macro therefore accepts only real arrays.
#define PELORN_ADD(list) add(list, std::size(list))
    const QString table = TableOf(*field);
    // Unlike the table name, the field name is compared as it is, so its case must match the
    // literals exactly.
    const QString name = field->FieldName();
    // The types of a component follow its kind (the same row's DruhSkladby).
    const auto addTypes = [&](const QString& druh) {
        if (druh == u"P"_s)
            PELORN_ADD(kTypPriplatku);
        else if (druh == u"N"_s)
            PELORN_ADD(kTypNahrady);
        else if (druh == u"S"_s)
            PELORN_ADD(kTypSlozky);
        else if (druh == u"A"_s)
            PELORN_ADD(kTypAbsence);
        else
            PELORN_ADD(kNeurceno);
    };
    if (table == u"MPARUCT.DB"_s && (name == u"ZpAUMD"_s || name == u"ZpAUD"_s)) {
        PELORN_ADD(kZpAU);
    } else if ((table == u"MSKLADBY.DB"_s || table == u"MOPSLOZ.DB"_s) && name == u"DruhSkladby"_s) {
        PELORN_ADD(kDruhSkladby);
    } else if ((table == u"MSKLADBY.DB"_s || table == u"MOPSLOZ.DB"_s) && name == u"TypSkladby"_s) {
        // Looked up in the field's own dataset, so the kind belongs to the same current row. If
        // the field isn't there, an empty kind is passed on and the undetermined entry results.
        // Trimming lets a padded "P " still match the kind P.
        const TField* druh = field->DataSet()->FindField(u"DruhSkladby"_s);
        addTypes(druh ? druh->AsString().trimmed() : QString());
    } else if (table == u"MPRIPL.DB"_s && name == u"TypSkladby"_s) {
        // In this table and the next three the table alone settles the kind, so DruhSkladby isn't
        // consulted.
        PELORN_ADD(kTypPriplatku);
    } else if (table == u"MNAHR.DB"_s && name == u"TypSkladby"_s) {
        PELORN_ADD(kTypNahrady);
    } else if (table == u"MSLOZKY.DB"_s && name == u"TypSkladby"_s) {
        PELORN_ADD(kTypSlozky);
    } else if (table == u"MNEODPR.DB"_s && name == u"TypSkladby"_s) {
        PELORN_ADD(kTypAbsence);
    } else if (table == u"MODVODY.DB"_s && (name == u"ZdrPoj"_s || name == u"SocPoj"_s)) {
        PELORN_ADD(kZpusobPojisteni);
    } else if (table == u"MODVODY.DB"_s && name == u"Nem"_s) {
        PELORN_ADD(kNem);
    } else if (table == u"MPOJIST.DB"_s && name == u"KodZP"_s) {
        for (const char* line : kKodZP) {
            // The first three characters are the code and the rest is the name. With a Size of 3,
            // the first line becomes "111 ... " followed by the insurer's name. A new entry must
            // keep exactly three code characters with no separator after them.
            const QString text = QString::fromUtf8(line);
            items << text.left(3).leftJustified(size, u' ') + u" ... "_s + text.mid(3);
        }
    } else if (table == u"MZAMEST.DB"_s && name == u"PracPravVztah"_s) {
        PELORN_ADD(kPracPravVztah);
    } else if (table == u"MZAMEST.DB"_s && name == u"DuchodDruh"_s) {
        PELORN_ADD(kDuchodDruh);
    } else if (table == u"MZAMEST.DB"_s && name == u"ZPS"_s) {
        PELORN_ADD(kZPS);
    } else if (table == u"MZAMEST.DB"_s && name == u"ZPKodZmeny"_s) {
        // Codes repeat in this list and the group headings take up indexes too. The value M fits
        // three entries, at 7, 8 and 9, and gives 7, so the index can't tell which of the reasons
        // was meant.
        PELORN_ADD(kZPKodZmeny);
    } else if (table == u"MOPNEZDC.DB"_s && name == u"Typ"_s) {
        PELORN_ADD(kNezdCMesicni);
        PELORN_ADD(kNezdCRocni);
    } else if (table == u"MNEZDC.DB"_s && name == u"Typ"_s) {
        // Only the monthly entries are offered here; a yearly code such as E stored in this field
        // leaves value at -1.
        PELORN_ADD(kNezdCMesicni);
    } else if (table == u"MMZDY.DB"_s && name == u"TypDan"_s) {
        PELORN_ADD(kTypDan);
    }
#undef PELORN_ADD
    // Each list has at least one entry, so an empty result means that no branch matched the table
    // and field.
    if (items.isEmpty())
        return false;
    // Padded to the same width as the codes in the lines, so that the prefix comparison covers the
    // whole code column and not just its first letters.
    const QString current = field->AsString().leftJustified(size, u' ');
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).startsWith(current)) {
            // A zero-based position in items, taken from the first fitting line; the loop stops
            // there so that later duplicates don't replace it.
            value = i;
            break;
        }
    return true;
}

}  // namespace pelorn::payroll
