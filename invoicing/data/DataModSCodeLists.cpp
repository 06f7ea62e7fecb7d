// The value lists of the module's coded fields: the line of a code is the
// code padded to the field's size, " ... " and its text.
#include "invoicing/data/DataModS.h"

#include "data/QGRegisters.h"
#include "platform/dataset/TField.h"

namespace pelorn::invoicing {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the list of choices offered for a coded field and finds the line of the field's current
// value. FillFieldCodeList picks a constant table by the field's name, and in places also by its
// dataset or by a neighbouring field of the same record; AddLines turns the table into display
// lines. Two kinds of list depend on data: the VAT rates come from the registers for a date, and
// the statistical signs from the commodity code in the record. The finished lines are then
// searched for the stored value, so the code at the start of a line is what ties a line to a
// value.
struct TCodeLine {
    const char* code;
    const char* text;
};
// A row needs its commodity because the same sign has another meaning under another commodity:
// "10" under 27101121 and "10" under 27101981 carry different texts. The code alone is therefore
// no key to this table.
struct TStatSignLine {
    const char* commodity;
    const char* code;
    const char* text;
};

// The order of the rows is the order of the lines in the list, as AddLines neither sorts nor
// filters. Codes within one table have to differ, because the search for the current value stops
// at the first line that matches.
const TCodeLine kZpusobUhrady[] = {
    {"H", "Hotově"},
    {"B", "Bankovním převodem"},
    {"P", "Poštovní poukázkou"},
    {"D", "Dobírkou"},
    {"Z", "Vzájemným zápočtem"},
    {"O", "Zálohou"},
    {"K", "Kartou"},
    {"J", "Jinak"},
    {"N", "Neurčeno"},
};
// "?" is an ordinary code here: it is listed and matched like the letters, with no wildcard
// meaning.
const TCodeLine kZpusobUctovani[] = {
    {"A", "Automaticky"},
    {"N", "Neúčtovat"},
    {"P", "Později"},
    {"?", "Nevím"},
};
// The spaces around these texts are part of the line. With a field of size 1 the first row gives
// "F ...  Faktura ", with two spaces after the dots and one at the end, so code comparing whole
// lines must count them in.
const TCodeLine kTypDokladu[] = {
    {"F", " Faktura "},  {"P", " Proforma faktura "},      {"Z", " Zálohová faktura "},
    {"D", " Dobropis "}, {"J", " Celní deklarace (JCD) "},
};
// Uses the same codes T, E and M as kTypPlneniVydane with texts for purchases. The field name is
// the same on both sides, so only the dataset of the field tells which table applies.
const TCodeLine kTypPlneniPrijate[] = {
    {"T", "Nákup tuzemsko"},
    {"E", "Pořízení z EU"},
    {"M", "Dovoz mimo EU"},
};
// The counterpart of kTypPlneniPrijate for issued invoices. A code added to one of the two tables
// does not show up in the other.
const TCodeLine kTypPlneniVydane[] = {
    {"T", "Prodej tuzemsko"},
    {"E", "Dodání do EU"},
    {"M", "Vývoz mimo EU"},
};
// Letters are reused between tables with other meanings: "Z" is goods here, a mutual set-off in
// kZpusobUhrady and an advance invoice in kTypDokladu. A code can be read only together with the
// name of its field.
const TCodeLine kTypPolozky[] = {
    {"Z", "Zboží"},  {"V", "Výrobek"}, {"M", "Materiál"}, {"P", "Polotovar"},          {"O", "Obal"},
    {"L", "Služba"}, {"S", "Sestava"}, {"N", "Neurčeno"}, {"Q", "Položka mimo sklad"},
};
// Chosen by the field name "Stav" alone, without asking for the dataset, so a field of that name
// from another table would get these lines too.
const TCodeLine kStavObjednavky[] = {
    {"N", "Nevyřízená"},
    {"V", "Vyřízená"},
    {"C", "Částečně vyřízená"},
};
// The countries of the European Union besides the Czech Republic (with
// Bulgaria and Romania, members since 1 January 2007), alphabetically.
const TCodeLine kZeme[] = {
    {"AT", "Rakousko"},
    {"BE", "Belgie"},
    {"BG", "Bulharsko"},
    {"CY", "Kypr"},
    {"DE", "Německo"},
    {"DK", "Dánsko"},
    {"EE", "Estonsko"},
    {"ES", "Španělsko"},
    {"FI", "Finsko"},
    {"FR", "Francie (a Monako)"},
    {"GB", "Spojené království"},
    {"GR", "Řecko"},
    {"HU", "Maďarsko"},
    {"IE", "Irsko"},
    {"IT", "Itálie"},
    {"LT", "Litva"},
    {"LU", "Lucembursko"},
    {"LV", "Lotyšsko"},
    {"MT", "Malta"},
    {"NL", "Nizozemí"},
    {"PL", "Polsko"},
    {"PT", "Portugalsko"},
    {"RO", "Rumunsko"},
    {"SE", "Švédsko"},
    {"SI", "Slovinsko"},
    {"SK", "Slovensko"},
};
// The codes are text, not numbers, and are compared as text. The last row, "99", takes the cases
// that belong to no listed region, which leaves an entry to choose for a partner outside the
// country.
const TCodeLine kKraje[] = {
    {"10", "Hl. město Praha"}, {"20", "Středočeský kraj"},     {"31", "Jihočeský kraj"},
    {"32", "Plzeňský kraj"},   {"41", "Karlovarský kraj"},     {"42", "Ústecký kraj"},
    {"51", "Liberecký kraj"},  {"52", "Královéhradecký kraj"}, {"53", "Pardubický kraj"},
    {"61", "Vysočina"},        {"62", "Jihomoravský kraj"},    {"71", "Olomoucký kraj"},
    {"72", "Zlínský kraj"},    {"80", "Moravskoslezský kraj"}, {"99", "Neznámý nebo mimo ČR"},
};
// The long texts are written as adjacent literals, which the compiler joins without adding
// anything. The space at the end of a piece is therefore needed: without it the last word of one
// piece would run into the first word of the next.
const TCodeLine kTransakce[] = {
    {"1",
     "Transakce zahrnuje skutečné nebo zamyšlené převody vlastnictví za protiplnění (finanční nebo jiné) - kromě "
     "obchodních operací ozn. kódy 2, 7 a 8"},
    {"2", "Vrácení zboží z původní transakce označené kódem 1, náhrada zboží zdarma, bezplatná výměna zboží"},
    {"3",
     "Transakce, které nejsou přechodné povahy (nejedná se o dočasné přijetí zboží nebo odeslání), zahrnující převod "
     "vlastnictví zboží bez finančního nebo jiného protiplnění (bezúplatné přijetí s převodem vlastnických práv)"},
    {"4",
     "Transakce, kromě těch, které se označují kódem 7, jejichž účelem je zpracování na základě smluvního vztahu "
     "(přijetí nebo odeslání zboží k provedení zprac. operací dle smlouvy o aktivním nebo pasivním zušlechtění), při "
     "kterých zprac. oper. není oprava (placené i neplacené) nebo údržba zboží"},
    {"5",
     "Transakce prováděné po zpracování podle smlouvy, kterým nebyla oprava nebo údržba zboží ani operace označená "
     "kódem 7 (přijetí zboží po jeho pasivním zušlechtění nebo odeslání po jeho aktivním zušlechtění, při kterém "
     "zpracovatelskou operací nebyla oprava nebo údržba)"},
    {"6",
     "Transakce pro národní účely. V ČR se tento kód transakce do výkazu pro Intrastat o odeslaném zboží neuvádí."},
    {"7",
     "Transakce podle společných obranných projektů nebo jiných společných mezivládních výrobních programů (např. "
     "Airbus). V ČR se tento kód transakce do výkazu pro Intrastat o odeslaném zboží neuvádí"},
    {"8",
     "Dodávka stavebních materiálů a zařízení pro práce, které jsou součástí obecné stavební nebo inženýrské smlouvy "
     "(všeobecné dodavatelské smlouvy)"},
    {"9", "Ostatní obchodní operace (transakce)"},
};
// "XXX" is a listed code like the others and stands for a condition outside the table. A field
// holding it is matched to its line and does not count as empty.
const TCodeLine kDodPodminky[] = {
    {"CPT", "Přeprava placena do"},
    {"CIP", "Přeprava a pojištění placeny do"},
    {"CFR", "Náklady a přepravné placeny"},
    {"CIF", "Náklady, pojištění a přepravné"},
    {"DAF", "S dodáním na hranici"},
    {"DEQ", "S dodáním z nábřeží"},
    {"DES", "S dodáním z lodi"},
    {"DDU", "S dodáním, clo neplaceno"},
    {"DDP", "S dodáním, clo placeno"},
    {"EXW", "Ze závodu"},
    {"FAS", "Vyplaceně k boku lodi"},
    {"FOB", "Vyplaceně loď"},
    {"FCA", "Vyplaceně dopravci"},
    {"XXX", "Jiná dodací podmínka"},
};
// The codes have gaps, with no 1 and no 6, so a code must not be worked out from the position of
// its row: "7" is the fifth row, at index 4.
const TCodeLine kDruhDopravy[] = {
    {"2", "Železniční doprava (včetně kamionů na nákladním vagónu)"},
    {"3", "Silniční doprava"},
    {"4", "Letecká doprava"},
    {"5", "Poštovní zásilky"},
    {"7", "Zabudovaná dopravní zařízení (potrubí a vedení)"},
    {"8", "Vnitrozemská říční doprava"},
    {"9", "Vlastní pohon"},
};
// Most codes here share the first letter Z, so a shortened code does not identify a row. The
// padding of the searched value in FillFieldCodeList matters for tables like this one.
const TCodeLine kZvlPohyb[] = {
    {"MZ", "Malé zásilky se zbožím uvedeným pod kódem 99 50 00 00"},
    {"ZI", "Průmyslové celky (investiční celky), Pokud je ČSÚ povoleno zjednodušené zařazování"},
    {"ZR", "Rozložené zásilky (zboží v rozebraném stavu)"},
    {"ZL", "Letadla (převod vlastnictví)"},
    {"ZP", "Lodě (převod vlastnictví)"},
    {"ZT", "Zařízení na moři"},
    {"ZM", "Odeslání mořských produktů"},
    {"ZK", "Odeslání kosmické lodi"},
    {"ZO", "Odpady (s opačným směrem úhrady)"},
};
// The whole table is scanned for the commodity of the record, so the rows need not be sorted;
// 34031991 stands after 38249099. Within one commodity the order of the rows is the order of the
// lines shown. The commodity is compared as a whole string, so its digits must be written without
// spaces.
const TStatSignLine kStatZnaky[] = {
    {"27101121", "10", "Benzin speciální - lakový jako komponenta pro výrobu motorových benzínů"},
    {"27101121", "20", "Benzin speciální - lakový jako komponenta pro výrobu motorové nafty"},
    {"27101121", "90", "Benzin speciální - lakový pro jiné použití než jako komponenta pro výrobu motorových paliv"},
    {"27101125", "10", "Benzin speciální - ostatní jako komponenta pro výrobu motorových benzínů"},
    {"27101125", "20", "Benzin speciální - ostatní jako komponenta pro výrobu motorové nafty"},
    {"27101125", "90", "Benzin speciální - ostatní pro jiné použití než jako komponenta pro výrobu motorových paliv"},
    {"27101190", "10", "Benzin ostatní jako komponenta pro výrobu motorových benzínů"},
    {"27101190", "20", "Benzin ostatní jako komponenta pro výrobu motorové nafty"},
    {"27101190", "90", "Benzin ostatní pro jiné použití než jako komponenta pro výrobu motorových paliv"},
    {"27101141", "10",
     "Benzin motorový, obsah olova do 0,013g/l, oktanové číslo do 95 bez přísad proti zatloukání ventilů"},
    {"27101141", "20",
     "Benzin motorový, obsah olova do 0,013g/l, oktanové číslo do 95 s přísadami proti zatloukání ventilů"},
    {"27101929", "10", "Oleje střední pro pohon nebo výrobu směsí paliv pro pohon motorů"},
    {"27101929", "20", "Oleje střední pro výrobu tepla bez ohledu na způsob spotřeby tepla"},
    {"27101929", "91", "Oleje střední s funkčními přísadami ve znění vyhl. 169/1996"},
    {"27101929", "99", "Oleje střední pro jiné použití než pro pohon, výrobu motorových paliv nebo výrobu tepla"},
    {"27101941", "30",
     "Oleje těžké plynové pro výrobu tepla bez ohledu na způsob spotřeby tepla, obsah síry do 0,05% hmotnostních"},
    {"27101941", "51",
     "Oleje těžké plynové pro pohon nebo výrobu směsí paliv pro pohon motorů, s obsahem síry do 0,05% hmotnostních"},
    {"27101941", "91",
     "Oleje těžké plynové s funkčními přísadami ve znění vyhl. 169/1996, obsah síry do 0,05% hmotnostních"},
    {"27101941", "99",
     "Oleje těžké plynové pro jiné použití než pro pohon, výrobu motorových paliv nebo výrobu tepla, obsah síry do "
     "0,05% hmotnostních"},
    {"27101945", "30",
     "Oleje těžké plynové pro výrobu tepla bez ohledu na způsob spotřeby tepla, obsah síry nad 0,05%, ale "
     "nepřesahujících 0,2% hmotnostních"},
    {"27101945", "51",
     "Oleje těžké plynové pro pohon nebo výrobu směsí paliv pro pohon motorů, s obsah síry nad 0,05%, ale "
     "nepřesahujících 0,2% hmotnostních"},
    {"27101945", "91",
     "Oleje těžké plynové s funkčními přísadami ve znění vyhl. 169/1996, obsah síry nad 0,05%, ale nepřesahujících "
     "0,2% hmotnostních"},
    {"27101945", "99",
     "Oleje těžké plynové pro jiné použití než pro pohon, výrobu motorových paliv nebo výrobu tepla, obsah síry nad "
     "0,05%, ale nepřesahujících 0,2% hmotnostních"},
    {"27101949", "30",
     "Oleje těžké plynové pro výrobu tepla bez ohledu na způsob spotřeby tepla, obsah síry nad 0,2% hmotnostních"},
    {"27101949", "51",
     "Oleje těžké plynové pro pohon nebo výrobu směsí paliv pro pohon motorů, s obsahem síry nad 0,2% hmotnostních"},
    {"27101949", "91",
     "Oleje těžké plynové s funkčními přísadami ve znění vyhl. 169/1996, obsah síry nad 0,2% hmotnostních"},
    {"27101949", "99",
     "Oleje těžké plynové pro jiné použití než pro pohon, výrobu motorových paliv nebo výrobu tepla, obsah síry nad "
     "0,2% hmotnostních"},
    {"27101961", "10", "Oleje těžké pro výrobu tepla, obsah síry do 1% hmotnostních"},
    {"27101961", "90", "Oleje těžké topné pro jiné použití než pro výrobu tepla, obsah síry do 1% hmotnostních"},
    {"27101963", "10", "Oleje těžké pro výrobu tepla, obsah síry nad 1%, ale nepřekračujících 2% hmotnostních"},
    {"27101963", "90",
     "Oleje těžké topné pro jiné použití než pro výrobu tepla, obsah síry nad 1%, ale nepřekračujících 2% "
     "hmotnostních"},
    {"27101965", "10", "Oleje těžké pro výrobu tepla, obsah síry nad 2%, ale nepřekračujících 2,8% hmotnostních"},
    {"27101965", "90",
     "Oleje těžké topné pro jiné použití než pro výrobu tepla, obsah síry nad 2%, ale nepřekračujících 2,8% "
     "hmotnostních"},
    {"27101969", "10", "Oleje těžké pro výrobu tepla, obsah síry nad 2,8% hmotnostních"},
    {"27101969", "90", "Oleje těžké topné pro jiné použití než pro výrobu tepla, obsah síry nad 2,8% hmotnostních"},
    {"27101981", "11", "Oleje motorové automobilové"},
    {"27101981", "12", "Oleje motorové letecké"},
    {"27101981", "20", "Oleje motorové ostatní, ne automobilové, letecké"},
    {"27101981", "30", "Oleje pro chladící kompresory"},
    {"27101981", "40", "Oleje pro plynové a vzduchové kompresory"},
    {"27101981", "50", "Oleje turbínové"},
    {"27101981", "90", "Oleje kompresorové a turbínové, ostatní"},
    {"27101983", "10", "Oleje hydraulické"},
    {"27101983", "20", "Kapaliny pro hydraulické účely ostatní"},
    {"27101985", "10", "Oleje bílé technické"},
    {"27101985", "20", "Oleje medicinální (paraffinum liquidum)"},
    {"27101987", "11", "Oleje převodové automobilové"},
    {"27101987", "12", "Oleje převodové letecké"},
    {"27101987", "20", "Oleje převodové průmyslové"},
    {"27101987", "90", "Oleje převodové pro reduktory"},
    {"27101991", "10", "Oleje pro obrábění kovů"},
    {"27101991", "20", "Oleje pro uvolňování odlitků"},
    {"27101991", "30", "Oleje antikorozní"},
    {"27101993", "10", "Oleje transformátorové"},
    {"27101993", "20", "Oleje elektroizolační, ostatní"},
    {"27101999", "10", "Oleje ložiskové"},
    {"27101999", "20", "Oleje mazací pro technologické účely"},
    {"27101999", "30", "Oleje pro přenos tepla, kalení"},
    {"27101999", "41", "Maziva plastická automobilová, obsahující nad 70% minerálních olejů"},
    {"27101999", "42", "Maziva plastická ostatní, obsahujících nad 70% minerálních olejů"},
    {"27101999", "50", "Oleje textilní"},
    {"27101999", "60", "Oleje postřikové"},
    {"27101999", "70", "Oleje formové"},
    {"27101999", "90", "Oleje ostatní"},
    {"27132000", "10", "Asfalty ropné silniční (pro stavbu silnic a úpravy vozovek)"},
    {"27132000", "20", "Asfalty ropné stavebně izolační (zálivky,nátěry apod.)"},
    {"27132000", "30", "Asfalty ropné průmyslové (pro výrobu lepenek,krytin apod.)"},
    {"27132000", "40", "Asfalty ropné modifikované (speciální,s kopolymery a kopolymery)"},
    {"27132000", "90", "Živice petrolejové ostatní"},
    {"27150000", "10", "Asfaltové emulze (asfalt s vodou a emulgátory)"},
    {"27150000", "20", "Asfaltové výrobky s rozpustidlem (ředěné asfalty)"},
    {"27150000", "90", "Směsi živičné na bázi přírodní ropné živice, dehtu,smoly apod. ostatní"},
    {"29091900", "30", "Ethyltercbutyleter (ETBE) jako komponenta pro výrobu motorových benzínů"},
    {"29091900", "40", "Metyltercbutyleter (MTBE) jako komponenta pro výrobu motorových benzinů"},
    {"29091900", "90", "Acyklické ethery, ostatní, pro jiné použití než jako komponenta pro výrobu benzínů"},
    {"38249099", "70", "Methylestery mastných kyselin (FAME) - např. MEŘO, určené pro pohon motorů"},
    {"38249099", "80",
     "Směsi minerál. olejů s methylestery mastných kyselin (FAME) např. MEŘO, jejichž hmotnostní podíl je nad 30%, pro "
     "pohon motorů"},
    {"38249099", "90", "Methylestery mastných kyselin a jejich směsi, ostatní, pro jiné použití než pro pohon motorů"},
    {"34031991", "10",
     "Syntetické přípravky pro mazání strojů a zařízení s obsahem minerálních olejů do 70% hmotnostních"},
    {"34031991", "20", "Syntetické přípravky pro mazání vozidel s obsahem minerálních olejů do 70% hmotnostních"},
    {"34031991", "90",
     "Přípravky pro mazání strojů, zařízení a vozidel obsahující minerální oleje, s obsahem minerálních olejů do 70% "
     "hmotnostních, ostatní"},
    {"34039910", "10", "Syntetické přípravky pro mazání strojů a zařízení neobsahující minerální oleje"},
    {"34039910", "20", "Syntetické přípravky pro mazání vozidel neobsahující minerální oleje"},
    {"34039910", "90", "Přípravky pro mazání strojů, zařízení a vozidel neobsahující minerální oleje, ostatní"},
};

// Taking the table as a reference to an array lets the compiler deduce its length, so tables need
// neither an end mark nor a count kept by hand. A pointer to a table would not compile here. The
// lines are appended to what the list already holds; emptying it is the caller's part.
template <size_t N>
void AddLines(QStringList& items, int size, const TCodeLine (&lines)[N])
{
    // The tables hold UTF-8 bytes, hence fromUtf8 for the texts with Czech letters. leftJustified
    // pads a short code and leaves a longer one whole: "H" gives "H ... Hotově" at size 1 and "H
    // ... Hotově" at size 2.
    for (const TCodeLine& l : lines)
        items << QString::fromUtf8(l.code).leftJustified(size, u' ') + u" ... "_s + QString::fromUtf8(l.text);
}

}  // namespace

// Returns true when the list has at least one line, which also tells the caller that the field is
// a coded one. False covers a null field, an unknown name and a coded field for which no lines
// could be found. itemIndex is independent of the result: it stays -1 when the field is empty or
// holds a value outside the list, even if the list itself is full.
bool TdmS::FillFieldCodeList(TField* field, QStringList& items, int& itemIndex)
{
    // Both outputs are reset before the null check, so that a caller reusing the same list does
    // not see the lines of the previous field after a false result.
    items.clear();
    itemIndex = -1;
    if (!field)
        return false;
    // The name is kept in a local variable because the lambda below refers to it by reference
    // through the whole chain of comparisons.
    const QString name = field->FieldName();
    // The comparison ignores case, so "typdokladu" finds the same table as "TypDokladu".
    // QLatin1String is enough as the names compared are plain ASCII.
    const auto is = [&name](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    // The same size pads the codes in the lines and the value searched for below. The two have to
    // agree, or a stored value would miss its own line.
    const int size = field->Size();
    // The names are tried in turn and the first match ends the chain. A new coded field needs its
    // own branch here besides its table; without one the list stays empty and the result is false.
    if (is("ZpusobUhrady"))
        AddLines(items, size, kZpusobUhrady);
    else if (is("ZpusobUctovani"))
        AddLines(items, size, kZpusobUctovani);
    else if (is("TypDokladu"))
        AddLines(items, size, kTypDokladu);
    else if (is("TypPlneni")) {
        // The side is recognised by the address of the module's own table. A TypPlneni field of
        // another dataset matches neither table, so nothing is added and the method returns false.
        if (field->DataSet() == &taPrijateFaktH)
            AddLines(items, size, kTypPlneniPrijate);
        else if (field->DataSet() == &taVydaneFaktH)
            AddLines(items, size, kTypPlneniVydane);
    } else if (is("TypPolozky"))
        AddLines(items, size, kTypPolozky);
    else if (is("Stav"))
        AddLines(items, size, kStavObjednavky);
    else if (is("SazbaDPH") || is("ESazbaDPHn") || is("ESazbaDPHp")) {
        // Invoice items take the rates valid at their header's VAT date;
        // the price list, which has no date, today's.
        QDate date = QDate::currentDate();
        // The item table also decides which header is asked, so received items never take the date
        // of an issued invoice. Active() is tested first so that the field is reached only on an
        // open header. When the header is closed or its date is empty, today's date stays in use.
        if (field->DataSet() == &taPrijateFaktP || field->DataSet() == &taVydaneFaktP) {
            TFTable& header = field->DataSet() == &taPrijateFaktP ? taPrijateFaktH : taVydaneFaktH;
            if (header.Active() && !header.FieldByName(u"DatumDPH"_s)->IsNull())
                date = header.FieldByName(u"DatumDPH"_s)->AsDate();
        }
        // The three abbreviations are filled in by the call below. The registers are asked for
        // first, and the lines are added only when both conditions hold, so a failed lookup leaves
        // the list empty and does not show lines without a code.
        QString z, s, zero;
        if (data::GeneralDatabasesSet() && data::GetVatAbbreviationsAtDate(date, z, s, zero))
            items << z + u" ... Základní sazba"_s << s + u" ... Snížená sazba"_s << zero + u" ... Osvobozené plnění"_s;
    } else if (is("ZemeOdPrij") || is("ZemePuvodu"))
        AddLines(items, size, kZeme);
    else if (is("KrajOdPrij"))
        AddLines(items, size, kKraje);
    else if (is("Transakce"))
        AddLines(items, size, kTransakce);
    else if (is("DodPodminky"))
        AddLines(items, size, kDodPodminky);
    else if (is("DruhDopravy"))
        AddLines(items, size, kDruhDopravy);
    else if (is("ZvlPohyb"))
        AddLines(items, size, kZvlPohyb);
    else if (is("StatZnak") || is("IntraStatZnak")) {
        // Each of the two sign fields has its own commodity field in the same record: StatZnak
        // goes with KodPol and IntraStatZnak with IntraKod. FindField gives null for a missing
        // field, which is handled on the next line.
        TField* kod = field->DataSet()->FindField(is("StatZnak") ? u"KodPol"_s : u"IntraKod"_s);
        // Trimming is needed because the comparison below takes the whole string, and a code
        // padded to its field's width would match no row. A missing field gives an empty
        // commodity, which no row has, so the list stays empty.
        const QString commodity = kod ? kod->AsString().trimmed() : QString();
        // The lines offered depend on the commodity now in the record: 27132000 gives the signs
        // 10, 20, 30, 40 and 90, while 27101983 gives just 10 and 20. The list has to be filled
        // again after the commodity changes.
        for (const TStatSignLine& l : kStatZnaky)
            if (commodity == QLatin1String(l.commodity))
                items << QString::fromUtf8(l.code).leftJustified(size, u' ') + u" ... "_s + QString::fromUtf8(l.text);
    }
    // The current value is looked up after the branches, in one place for tables, VAT rates and
    // signs alike.
    const QString value = field->AsString();
    if (!value.isEmpty()) {
        // The padding makes the search compare whole codes. In a field of size 2 a stored "Z"
        // becomes "Z " and matches none of "ZI", "ZR" or "ZL"; unpadded it would take the first of
        // them. A value that already has its trailing spaces is not changed. With a size of zero
        // there is no width to pad to, so the value is used as it is.
        const QString prefix = size > 0 ? value.leftJustified(size, u' ') : value;
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).startsWith(prefix)) {
                // The first match wins and the loop ends. If no line matches, itemIndex keeps the
                // -1 set at the start, and the caller can tell a value outside the list from the
                // line at index 0.
                itemIndex = i;
                break;
            }
    }
    // An empty list counts as failure even for a known field name, for instance a StatZnak whose
    // commodity is not in the table.
    return !items.isEmpty();
}

}  // namespace pelorn::invoicing
