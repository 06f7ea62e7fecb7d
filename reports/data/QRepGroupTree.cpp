/*
 * Holds the fixed layout of the report folders as a constant nested table and turns it into live
 * group objects. BuildStandardReportGroups makes an unnamed root, and AddGroups walks the table
 * depth-first, adding a group for each row it accepts under the group made for the enclosing row.
 * The disk is consulted just for rows that carry a marker file; the other groups are made whether
 * or not their folders exist. The result holds groups without reports, so loading them is a
 * separate, later step.
 */
#include "reports/data/QRepFiles.h"

#include <QDir>
#include <QFile>

namespace pelorn::reports {

namespace {

// One level of the tree: a folder name, caption, company kinds, and the
// groups below it.
struct TGroupDef {
    // One path segment, not a unique key: siblings may share it. The chain of names below the root
    // gives the group's path, so changing a name here points the group at another folder.
    const char* name;
    // Czech text decoded with fromUtf8, as are the other strings, so the literals must reach the
    // program as UTF-8 or the accented letters come out garbled.
    const char* caption;
    // Company kind letters, handed to the group unchanged. An empty string is passed on as empty;
    // the parent row's letters are not filled in for it here.
    const char* kinds;
    // Rows are filled by position, so one that sets a later field must spell out this one even
    // when it has no subgroups, as in {"GSeznamy", "Seznamy", "", {}, true}. Leaf rows that need
    // nothing further stop after the kinds.
    std::vector<TGroupDef> children = {};
    // Goes to AddSubgroup as its last argument. A row with a marker has to write false here to
    // reach the next position.
    bool alwaysShown = false;
    // The group exists only when this file (relative to the reports root)
    // exists.
    const char* marker = nullptr;
};

// The table is built on the first call and kept until the program ends, so callers may hold the
// reference and share it. Nothing may change it, as each later build of the tree reads the same
// rows.
const std::vector<TGroupDef>& StandardTree()
{
    // Row order is the order in which groups are added. A folder whose caption or subgroups depend
    // on the company kind appears as several sibling rows: "Pokladna" under "Ucetnictvi" is
    // "Pokladna" for JCPRVN and "Hotovost" for H, and both have the path "Ucetnictvi/Pokladna". A
    // search by name alone therefore cannot tell such groups apart. Marker paths repeat the full
    // path from the reports root, so moving or renaming a row with a marker, or a row above it,
    // means changing the marker too.
    static const std::vector<TGroupDef> tree = {
        {"Ucetnictvi",
         "Účetnictví",
         "PRVNJCH",
         {
             {"Prehledy",
              "Přehledy",
              "PRVN",
              {{"HlavniKniha", "Hlavní kniha", ""}, {"Vysledovka", "Výsledovka", ""}, {"Rozvaha", "Rozvaha", ""}}},
             {"Vykazy", "Výkazy", "PRVN"},
             {"Pokladna", "Pokladna", "JCPRVN", {{"Kontroly", "Kontroly", ""}, {"CiziMena", "Cizí měny", ""}}},
             {"Pokladna", "Hotovost", "H", {{"Kontroly", "Kontroly", ""}, {"CiziMena", "Cizí měny", ""}}},
             {"Banka", "Bankovní výpisy", "JCHPRVN", {{"Kontroly", "Kontroly", ""}}},
             {"PrevodniPrikazy", "Příkazy k úhradě", "JCHPRVN", {{"Kontroly", "Kontroly", ""}}},
             {"InterniDoklady", "Interní doklady", "JCPRVN", {{"Kontroly", "Kontroly", ""}}},
             {"PohledavkyZavazky",
              "Pohledávky a závazky",
              "JCPRVN",
              {{"OdsouhlPZ", "Odsouhlasení pohledávek a závazků", ""},
               {"Kontroly", "Kontroly", ""},
               {"CiziMena", "Cizí měny", ""}}},
             {"PohledavkyZavazky", "Plánované příjmy a výdaje", "H", {{"Kontroly", "Kontroly", ""}}},
             {"Denik",
              "Peněžní deník",
              "JCH",
              {{"VyvojPV", "Vývoj příjmů a výdajů", ""},
               {"UcetniUzaverka", "Účetní uzávěrka", "JC"},
               {"DenikDoR2001", "Deník do roku 2001", "C"},
               {"Kontroly", "Kontroly", ""}}},
             {"Denik",
              "Účetní deník",
              "PRVN",
              {{"Saldokonto", "Saldokonto", "", {{"Nevyrovnane", "Nevyrovnané", ""}, {"Vyrovnane", "Vyrovnané", ""}}},
               {"StrediskaD", "Střediska", ""},
               {"VykonyD", "Výkony", ""},
               {"ZakazkyD", "Zakázky", ""},
               {"FirmyD", "Za firmy", ""},
               {"UcetniUzaverka", "Účetní uzávěrka", ""},
               {"Kontroly", "Kontroly", ""}}},
             {"UzaverkoveOperace", "Uzávěrkové operace", "JC", {{"Kontroly", "Kontroly", ""}}},
             {"UctovyRozvrh",
              "Účtový rozvrh",
              "PRVN",
              {{"HlavniKniha", "Hlavní kniha", ""},
               {"Vysledovka", "Výsledovka", ""},
               {"Rozvaha", "Rozvaha", ""},
               {"Saldokonto", "Saldokonto", "", {{"Nevyrovnane", "Nevyrovnané", ""}, {"Vyrovnane", "Vyrovnané", ""}}}}},
             {"DokladoveRady",
              "Dokladové řady",
              "",
              {{"Pokladna", "Pokladna", "JCPRVN"}, {"Pokladna", "Hotovost", "H"}}},
             {"Druhy", "Druhy", "JCH", {{"BezDPH", "Bez DPH", ""}}},
             {"Druhy", "Druhy", "PRVN", {}, false, "Ucetnictvi/Druhy/config.ini"},
             {"Sloupce", "Skupiny", "H"},
             {"Sloupce", "Sloupce", "JC"},
             {"Strediska", "Střediska", "JC", {{"BezDPH", "Bez DPH", ""}}},
             {"Strediska", "Střediska", "PRVN"},
             {"Strediska", "Místa", "H"},
             {"Vykony", "Výkony", "JC", {{"BezDPH", "Bez DPH", ""}}},
             {"Vykony", "Výkony", "PRVN"},
             {"Vykony", "Činnosti", "H"},
             {"Zakazky", "Zakázky", "JC", {{"BezDPH", "Bez DPH", ""}}},
             {"Zakazky", "Zakázky", "PRVN"},
             {"Zakazky", "Osoby", "H"},
             {"DPH", "DPH", "JCPRVN"},
         }},
        {"Nakup", "Nákup", "JCPRVN", {{"PrijateFaktury", "Přijaté faktury", "", {{"Kontroly", "Kontroly", ""}}}}},
        {"Prodej",
         "Prodej",
         "JCPRVN",
         {{"VydaneFaktury",
           "Vydané faktury",
           "",
           {{"JazykVar", "Jazykové varianty", ""},
            {"Recyklace", "Recyklační poplatky", ""},
            {"VFStitky", "Štítky", ""},
            {"VFPosta", "Poštovní tiskopisy", ""},
            {"Kontroly", "Kontroly", ""}}}}},
        {"Objednavky",
         "Objednávky",
         "JCPRVN",
         {{"JazykVar", "Jazykové varianty objednávek", ""}, {"Polozky", "Položky", ""}, {"Kontroly", "Kontroly", ""}}},
        {"Sklady",
         "Sklady",
         "JCPRVN",
         {{"Cenik",
           "Ceník",
           "JCPRVN",
           {{"Zasoby", "Zásoby", "JPS"}, {"CarKod", "Čárový kód", "JCPRVN"}, {"Kontroly", "Kontroly", ""}}},
          {"SkladoveOperace",
           "Skladové operace",
           "JCPRVN",
           {{"JazykVar", "Jazykové varianty dodacích listů", ""}, {"Kontroly", "Kontroly", ""}}},
          {"Pohyby",
           "Pohyby",
           "JCPRVN",
           {{"Firmy", "Za firmy", "", {{"Obraty", "Obraty", ""}}},
            {"Obraty", "Obraty", ""},
            {"Inventury", "Inventury", ""},
            {"Kontroly", "Kontroly", ""}}},
          {"SSeznamy", "Seznamy", "JCPRVN"}}},
        {"Mzdy",
         "Mzdy",
         "JCPRVN",
         {{"Personalistika",
           "Personalistika",
           "JCPRVN",
           {{"PracPom", "Pracovní poměr", ""},
            {"MSeznamy", "Seznamy", ""},
            {"MPTiskopisy", "Tiskopisy", ""},
            {"Zalohy", "Zálohy", ""},
            {"RocniZuctovaniZalohP", "Roční zúčtování záloh", ""},
            {"Kontroly", "Kontroly", ""}}},
          {"MesMzdy",
           "Měsíční mzdy",
           "JCPRVN",
           {{"MesMzdyZakladni", "Vybrané sestavy", ""},
            {"SeznamMezd", "Seznam mezd", ""},
            {"RozpisMezd", "Rozpis mezd", ""},
            {"UkolPrace", "Úkolová práce", ""},
            {"MzdoveNaklady", "Mzdové náklady", ""},
            {"Vyplaty", "Výplaty", ""},
            {"ZdrPoj", "Zdravotní pojištění", ""},
            {"SocPoj", "Sociální pojištění", ""},
            {"Dan", "Daň z příjmů", ""},
            {"Neodpr",
             "Nepřítomnost",
             "JCPRVN",
             {{"NeodprZam", "Po pracovnících", ""},
              {"NeodprSkladby", "Po skladbách", ""},
              {"NeodprStred", "Po střediscích", ""}}},
            {"MzdoveListy", "Mzdové listy", ""},
            {"RocniZuctovaniZaloh",
             "Roční zúčtování záloh",
             "",
             {{"PodkladyRZ", "Podklady", ""},
              {"PotvrzeniOPrij", "Potvrzení o příjmech", ""},
              {"VypDane", "Výpočet daně", ""}}},
            {"ELDP", "Evidenční listy DP", ""},
            {"MMKontroly", "Kontroly", ""}}}}},
        {"Majetek",
         "Majetek",
         "JCPRVN",
         {{"Dlouhodoby",
           "Dlouhodobý majetek",
           "JCPRVN",
           {{"DMVEvid",
             "Majetek v evidenci",
             "",
             {{"DMDanOdpisy", "Daňové odpisy", ""}, {"DMUcOdpisy", "Účetní odpisy", "PRVN"}}},
            {"DMVyrazen",
             "Vyřazený majetek",
             "",
             {{"DMDanOdpisy", "Daňové odpisy", ""}, {"DMUcOdpisy", "Účetní odpisy", "PRVN"}}},
            {"DMVsechen",
             "Všechen majetek",
             "",
             {{"DMDanOdpisy", "Daňové odpisy", ""}, {"DMUcOdpisy", "Účetní odpisy", "PRVN"}}},
            {"Kontroly", "Kontroly", ""}}},
          {"Drobny",
           "Drobný majetek",
           "JCPRVN",
           {{"DRVEvid", "Majetek v evidenci", ""},
            {"DRVyrazen", "Vyřazený majetek", ""},
            {"DRVsechen", "Všechen majetek", ""},
            {"Kontroly", "Kontroly", ""}}},
          {"Leasingovy",
           "Leasingový majetek",
           "JCPRVN",
           {{"LMSplatKal", "Splátkový kalendář", ""},
            {"LMDanNakl", "Daňové náklady", ""},
            {"Kontroly", "Kontroly", ""}}}}},
        {"Kancelar",
         "Kancelář",
         "",
         {{"Adresar",
           "Adresář",
           "",
           {{"Prehledy", "Přehledy", "JC", {{"BezDPH", "Bez DPH", ""}}},
            {"Prehledy", "Přehledy", "PRVN", {}, false, "Kancelar/Adresar/Prehledy/config.ini"},
            {"PohledavkyZavazky",
             "Pohledávky a závazky",
             "JCPRVN",
             {{"Zapocty", "Vzájemné zápočty", ""}, {"CiziMena", "Cizí měny", ""}}},
            {"PohledavkyZavazky", "Plánované příjmy a výdaje", "H"},
            {"Stitky", "Štítky", ""},
            {"Obalky", "Obálky", ""},
            {"Adresy", "Další adresy", "", {{"Stitky", "Štítky", ""}, {"Obalky", "Obálky", ""}}},
            {"Kontroly", "Kontroly", ""}}},
          {"SpravaKlientu", "Správa klientů", ""},
          {"Posta", "Kniha pošty", "", {{"Kontroly", "Kontroly", ""}}},
          {"KnihaJizd", "Kniha jízd", "", {{"Kontroly", "Kontroly", ""}}},
          {"Spotreby", "Spotřeby", "H"},
          {"Kalendar", "Kalendář", ""},
          {"KSeznamy", "Seznamy", ""}}},
        {"GSeznamy", "Seznamy", "", {}, true},
    };
    return tree;
}

// Adds a group for each row, then calls itself with the new group as parent, and ends at rows with
// no children. For example "Ucetnictvi", "Prehledy" and "HlavniKniha" are made in that order, each
// inside the one before. The same root is passed down at every level because markers are relative
// to the reports root, not to the parent group's folder.
void AddGroups(TReportGroup& parent, const std::vector<TGroupDef>& defs, const QDir& root)
{
    for (const TGroupDef& d : defs) {
        // The null test comes first, so rows without a marker never touch the disk. A missing
        // marker file skips the row together with its children. The check happens only while the
        // tree is built: a "config.ini" added or deleted later takes effect at the next build.
        if (d.marker && !QFile::exists(root.filePath(QString::fromUtf8(d.marker))))
            continue;
        // The parent owns the new group through a unique_ptr, so g is merely borrowed and stays
        // valid while further siblings are added. The flag for showing without a company is false
        // for every group of this tree.
        TReportGroup* g = parent.AddSubgroup(QString::fromUtf8(d.name), QString::fromUtf8(d.caption),
                                             QString::fromUtf8(d.kinds), false, d.alwaysShown);
        AddGroups(*g, d.children, root);
    }
}

}  // namespace

// The caller owns the returned root and, through it, the whole tree. The path is used just to look
// for marker files and is not stored in the groups; with a wrong path the tree still gets built,
// but groups whose marker is not found there are left out.
std::unique_ptr<TReportGroup> BuildStandardReportGroups(const QString& reportsRoot)
{
    // The root stands for the reports folder itself: it has no parent and an empty name, and group
    // paths start with the names below it.
    auto root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
    // The temporary QDir lives until this call returns, which covers the whole recursion that
    // refers to it.
    AddGroups(*root, StandardTree(), QDir(reportsRoot));
    return root;
}

}  // namespace pelorn::reports
