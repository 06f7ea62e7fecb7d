/*
 * Holds the main menu and toolbars as tables and decides which commands the user sees and may run.
 * CurrentMainMenuContext gathers the open company, the user's rights and the active window;
 * EvaluateMainCommands applies the table's rules to that context and yields a visible and an
 * enabled flag for each item. RunMainCommand checks those flags anew, then CallMainCommandHandler
 * passes the item's guard and calls the registered handler. The guards close data windows before
 * maintenance, backup or restore. The evaluation relies on the table listing a submenu ahead of
 * its items.
 */
#include "shell/QMainCommands.h"

#include "data/QAgendas.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FScreenInfo.h"
#include "platform/dataset/DataSetTypes.h"
#include "shell/QFMain.h"
#include "shell/QMainCommandsBars.h"
#include "framework/QFAbsDb.h"
#include "framework/QMainCommandRegistry.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace pelorn::shell {

namespace {

using S = TMainShow;
using K = TMainKind;
using E = TMainEnable;
using I = TMainItemKind;
using G = TMainGuard;

// Rule shorthands of the table.
constexpr TMainCommandRule Always() { return {}; }
// The braces fill the rule in the order Show, Entity, Right, Kind, VatPayer, Condition, Enable.
// Here the item stays visible without a company and is only greyed out.
constexpr TMainCommandRule Company() { return {S::Shown, 0, 0, K::Any, false, nullptr, E::Company}; }
// The Enable value has no effect, since a hidden item is never enabled. A submenu with this rule
// would hide its whole branch.
constexpr TMainCommandRule Never() { return {S::Never, 0, 0, K::Any, false, nullptr, E::Always}; }
// Shown with a granted level on the entity.
constexpr TMainCommandRule Granted(int entity, E enable = E::Company, K kind = K::Any)
{
    // Right stays 0 because this check reads the entity alone. With E::Always, as for miYBanky,
    // the item can be used with no company open.
    return {S::Granted, entity, 0, kind, false, nullptr, enable};
}
// Shown with right 101 (run) on the entity.
constexpr TMainCommandRule Run(int entity, E enable = E::Company, K kind = K::Any)
{
    // Adding a kind narrows it further: miMZauctovani needs the right and an open company for
    // which PU holds.
    return {S::Right, entity, data::RightPouzit, kind, false, nullptr, enable};
}
// A kind other than K::Any already demands an open company, so E::Always is enough for
// miCUzaverkoveOperace.
constexpr TMainCommandRule Kind(K kind, E enable) { return {S::Shown, 0, 0, kind, false, nullptr, enable}; }
// The name is looked up by TestMainCondition when the context comes from CurrentMainMenuContext.
// Without a company the condition fails, so the item is hidden rather than greyed out.
constexpr TMainCommandRule Condition(const char* name) { return {S::Shown, 0, 0, K::Any, false, name, E::Company}; }
constexpr TMainCommandRule Enabled(E enable) { return {S::Shown, 0, 0, K::Any, false, nullptr, enable}; }
// An agenda window of a module: shown by its declaration, enabled with a company.
constexpr TMainCommandRule Agenda() { return {S::Agenda, 0, 0, K::Any, false, nullptr, E::Company}; }

// The menus of the main window. An agenda window's item follows its
// module's declaration (Agenda); the other entities follow the windows and
// functions the commands open, the payroll registers their own; the
// depreciation rates, a register shared by all companies, have no entity of
// their own and follow their submenu.
const std::vector<TMainCommandDef> kDefs = {
    // --- the menu bar ---------------------------------------------------------
    {"miSoubor", nullptr, "Soubor", nullptr, nullptr, "Založení nové firmy, nastavení tiskárny, import dat", Always(),
     I::Submenu},
    {"miUcetnictvi", nullptr, "Účetnictví", nullptr, nullptr, "Pokladna, banka, příkazy k úhradě, příjmy a výdaje",
     Always(), I::Submenu},
    {"miLNakupProdej", nullptr, "Nákup a prodej", nullptr, nullptr, "Vystavené a přijaté faktury", Always(),
     I::Submenu},
    {"miSSklady", nullptr, "Sklady", nullptr, nullptr, "", Always(), I::Submenu},
    {"miMMzdy", nullptr, "Mzdy", nullptr, nullptr, "", Always(), I::Submenu},
    {"miJMajetek", nullptr, "Majetek", nullptr, nullptr, "", Always(), I::Submenu},
    {"miKKancelar", nullptr, "Kancelář", nullptr, nullptr, "Správce tiskopisů daňové kanceláře, adresář", Always(),
     I::Submenu},
    {"miYNastroje", nullptr, "Nástroje", nullptr, nullptr, "Nástroje a funkce pro aktivní okno", Always(), I::Submenu},
    {"miYOstatni", nullptr, "Ostatní", nullptr, nullptr, "Nastavení parametrů programu a zpracovávané firmy", Always(),
     I::Submenu},
    {"miXOkno", nullptr, "Okno", nullptr, nullptr, "", Always(), I::Submenu},
    {"miXNapoveda", nullptr, "Nápověda", nullptr, nullptr, "Nápověda, objednávka programu", Always(), I::Submenu},

    // --- Soubor ---------------------------------------------------------------
    {"miSMapaProgramu", "miSoubor", "&Mapa programu", "Ctrl+M", "applications-other", "", Always()},
    {"miSFirmy", "miSoubor", "&Firmy", "Ctrl+F", "folder-open", "", Always()},
    {"miSUzivatele", "miSoubor", "&Uživatelé", nullptr, "system-users", "", Always()},
    {"miSSestavy", "miSoubor", "&Sestavy", "Ctrl+P", "x-office-document", "", Always()},
    {"miSPreviewZakladniSestava", "miSoubor", "&Náhled", "F6", "document-print-preview", "", Enabled(E::DefaultReport)},
    {"miSTiskZakladniSestava", "miSoubor", "&Tisk", "Alt+F6", "document-print", "", Enabled(E::DefaultReport)},
    {"miSImport", "miSoubor", "&Import", nullptr, nullptr, "", Run(data::EntityImport, E::Always), I::Submenu},
    {"miSImportPelorn71xJUPU", "miSImport", "Pelorn 2007 - ekonomický software v 9.1.x", nullptr, nullptr, "",
     Always()},
    {"miSImportPelorn2KJUDU21x", "miSImport", "Pelorn 2000 - jednoduché a domácí účetnictví v 2.1.x", nullptr, nullptr,
     "", Never()},
    {"miSImportPelornDos", "miSImport", "P&elorn 13", nullptr, nullptr, "", Always()},
    {"miSImportVorm", "miSImport", "&Vorm 2000 - 2007", nullptr, nullptr, "", Always()},
    {"miSKonec", "miSoubor", "&Konec", nullptr, "application-exit", "", Always()},

    // --- Účetnictví -------------------------------------------------------------
    {"miLPokladna", "miUcetnictvi", "&Pokladna", "Ctrl+H", nullptr, "", Agenda()},
    {"miLBanka", "miUcetnictvi", "&Bankovní výpisy", "Ctrl+B", nullptr, "", Agenda()},
    {"miLPrevodniPrikazy", "miUcetnictvi", "P&říkazy k úhradě", "Ctrl+R", nullptr, "", Agenda()},
    {"miLInterniDoklady", "miUcetnictvi", "&Interní doklady", "Ctrl+I", nullptr, "", Agenda()},
    {"miLPZ", "miUcetnictvi", "P&ohledávky a závazky", "Ctrl+O", nullptr, "", Agenda()},
    {"miCDenik", "miUcetnictvi", "&Deník", "Ctrl+D", nullptr, "", Agenda()},
    {"miLDPH",
     "miUcetnictvi",
     "DP&H",
     nullptr,
     nullptr,
     "",
     {S::Right, data::EntityDph, data::RightPouzit, K::Any, true, nullptr, E::Company}},
    {"miLDanZPrijmu", "miUcetnictvi", "D&aň z příjmů", nullptr, nullptr, "", Run(data::EntityDanZPrijmu)},
    {"miLUzaverka", "miUcetnictvi", "&Uzávěrka", nullptr, nullptr, "", Run(data::EntityUzaverkaDat), I::Submenu},
    {"miCUzaverkoveOperace", "miLUzaverka", "&Uzávěrkové operace", nullptr, nullptr, "", Kind(K::JU, E::Always)},
    {"miLUzaverkaDat", "miLUzaverka", "&Datová uzávěrka", nullptr, nullptr, "", Run(data::EntityUzaverkaDat)},
    {"miUSeznamy", "miUcetnictvi", "&Seznamy", nullptr, nullptr, "", Company(), I::Submenu},
    {"miUDruhyUctovani", "miUSeznamy", "&Druhy účtování", nullptr, nullptr, "", Agenda()},
    {"miUUctovyRozvrh", "miUSeznamy", "&Účtový rozvrh", nullptr, nullptr, "", Agenda()},
    {"miUUctoveTridy", "miUSeznamy", "Účtové &třídy", nullptr, nullptr, "", Agenda()},
    {"miUSouvztaznosti", "miUSeznamy", "&Souvztažnosti", nullptr, nullptr, "",
     Granted(data::EntitySouvztaznosti, E::Company, K::PU)},
    {"miLSloupce", "miUSeznamy", "Sloupce", nullptr, nullptr, "", Agenda()},
    {"miUAlgoritmyVykazu", "miUSeznamy", "Al&goritmy výkazů", nullptr, nullptr, "", Agenda()},

    // --- Nákup a prodej -----------------------------------------------------------
    {"miLObjednavky", "miLNakupProdej", "&Objednávky", nullptr, nullptr, "", Agenda()},
    {"miLPrijateFaktury", "miLNakupProdej", "Přijaté &faktury", "Ctrl+Q", nullptr, "", Agenda()},
    {"miLVystaveneFaktury", "miLNakupProdej", "Vystavené &faktury", "Ctrl+K", nullptr, "", Agenda()},
    // The price list is offered under "Sklady"; this item is never shown and
    // so carries no key of its own.
    {"miLCenik", "miLNakupProdej", "&Ceník", nullptr, nullptr, "", Never()},
    {"miSIntrastat", "miLNakupProdej", "Intrastat", nullptr, nullptr, "", Condition("Intrastat"), I::Submenu},
    {"miPruvIntrastat", "miSIntrastat", "Vytvoření tiskopisu Intrastat", nullptr, nullptr, "", Condition("Intrastat")},
    {"miIntrastat", "miSIntrastat", "Seznam záznamů Intrastatu", nullptr, nullptr, "", Condition("Intrastat")},
    {"miKodyZboziIntra", "miSIntrastat", "Kódy zboží Intrastatu", nullptr, nullptr, "", Condition("Intrastat")},

    // --- Sklady -------------------------------------------------------------------
    {"miSCenik", "miSSklady", "&Ceník", "Ctrl+W", nullptr, "", Agenda()},
    {"miSklOper", "miSSklady", "Skladové operace", nullptr, nullptr, "", Agenda()},
    {"miSPohyby", "miSSklady", "P&ohyby", nullptr, nullptr, "", Agenda()},
    {"miSSeznamy", "miSSklady", "&Seznamy", nullptr, nullptr, "", Company(), I::Submenu},
    {"miSSeznamSkladu", "miSSeznamy", "&Sklady", nullptr, nullptr, "", Company()},
    {"miSTypyPohybu", "miSSeznamy", "&Typy pohybů", nullptr, nullptr, "", Company()},
    {"miSSkupinyPol", "miSSeznamy", "S&kupiny položek", nullptr, nullptr, "", Company()},
    {"miSCeny", "miSSeznamy", "&Tvorba cen", nullptr, nullptr, "", Never()},
    {"miSSlevy", "miSSeznamy", "S&levy", nullptr, nullptr, "", Never()},
    {"miSVyrobniCisla", "miSSeznamy", "&Výrobní čísla", nullptr, nullptr, "", Company()},
    {"miSRezervace", "miSSeznamy", "&Rezervace", nullptr, nullptr, "", Never()},
    {"mnuEObchod", "miSSklady", "Elektronický obchod Marvix", nullptr, nullptr, "", Condition("EObchod"), I::Submenu},
    {"miEOdeslaniDat", "mnuEObchod", "Odeslání dat", nullptr, nullptr, "", Condition("EObchod")},
    {"miEPrijemDat1", "mnuEObchod", "Příjem dat", nullptr, nullptr, "", Condition("EObchod")},
    {"miShowEData", "mnuEObchod", "Přijatá data z Marvixu", nullptr, nullptr, "", Condition("EObchod")},
    {"miEObchodSeznamy", "mnuEObchod", "Seznamy", nullptr, nullptr, "", Condition("EObchod"), I::Submenu},
    {"miEOddeleni", "miEObchodSeznamy", "Oddělení", nullptr, nullptr, "", Condition("EObchod")},
    {"miEVyrobci", "miEObchodSeznamy", "Výrobci", nullptr, nullptr, "", Condition("EObchod")},
    {"miPruvodceA", "miSSklady", "Průvodce zaúčtováním skladu A", nullptr, nullptr, "", Condition("MetodaSkladuA")},

    // --- Mzdy: every item needs an open company ----------------------------------
    {"miMPersonalistika", "miMMzdy", "&Personalistika", "Ctrl+Z", nullptr, "", Agenda()},
    {"miMMesicniMzdy", "miMMzdy", "&Měsíční mzdy", "Ctrl+G", nullptr, "", Agenda()},
    {"miMDoch", "miMMzdy", "Docházka", nullptr, nullptr, "", Agenda()},
    {"miMPrenosPZ", "miMMzdy", "Přenos do pohledávek a závazků", nullptr, nullptr, "", Run(data::EntityPrenosMezdDoPZ)},
    {"miMZauctovani", "miMMzdy", "Zaúčtování mezd", nullptr, nullptr, "",
     Run(data::EntityPrenosMezdDoDeniku, E::Company, K::PU)},
    {"miMPrumerVyd", "miMMzdy", "Průměrný výdělek", nullptr, nullptr, "", Run(data::EntityPrumernyVydelek)},
    {"miMPrumerNem", "miMMzdy", "Průměry pro nemocenské dávky", nullptr, nullptr, "", Run(data::EntityPrumeryNemoc)},
    {"miMZakPoj", "miMMzdy", "Zákonné pojištění", nullptr, nullptr, "", Run(data::EntityZakonnePojisteni)},
    {"miMStat", "miMMzdy", "Statistika", nullptr, nullptr, "", Run(data::EntityZakonnePojisteni)},
    {"miMUzav", "miMMzdy", "Uzavření mezd", nullptr, nullptr, "", Run(data::EntityUzavreniMezd)},
    {"miMOtev", "miMMzdy", "Otevření mezd", nullptr, nullptr, "", Run(data::EntityUzavreniMezd)},
    {"miMSeznamy", "miMMzdy", "&Seznamy", nullptr, nullptr, "", Granted(data::EntityMzdoveSeznamy), I::Submenu},
    {"miMPojist", "miMSeznamy", "&Pojišťovny", nullptr, nullptr, "", Agenda()},
    {"miMOdvody", "miMSeznamy", "&Kategorie", nullptr, nullptr, "", Agenda()},
    {"miMSkladby", "miMSeznamy", "Skl&adby", nullptr, nullptr, "", Agenda()},
    {"miMPrace", "miMSeznamy", "Pr&áce", nullptr, nullptr, "", Agenda()},
    {"miMStavy", "miMSeznamy", "&Stavy", nullptr, nullptr, "", Agenda()},
    {"miMPracov", "miMSeznamy", "P&racoviště", nullptr, nullptr, "", Agenda()},
    {"miMFunkce", "miMSeznamy", "&Funkce", nullptr, nullptr, "", Agenda()},
    {"miMVzdel", "miMSeznamy", "&Vzdělaní", nullptr, nullptr, "", Agenda()},
    {"miMTridy", "miMSeznamy", "P&latové třídy", nullptr, nullptr, "", Agenda()},
    {"miMPlanKal", "miMSeznamy", "Plá&novací kalendář", nullptr, nullptr, "", Agenda()},
    {"miMPlatidl", "miMSeznamy", "Pla&tidla", nullptr, nullptr, "", Agenda()},

    // --- Majetek: every item needs an open company ---------------------------------
    {"miJDlouhodobyMajetek", "miJMajetek", "&Dlouhodobý majetek", nullptr, nullptr, "", Agenda()},
    {"miJDrobnyMajetek", "miJMajetek", "&Drobný majetek", nullptr, nullptr, "", Agenda()},
    {"miJLeasingovyMajetek", "miJMajetek", "&Leasingový majetek", nullptr, nullptr, "", Agenda()},
    {"miJPrenosPZ", "miJMajetek", "&Přenos splátek leasingu do pohledávek a závazků", nullptr, nullptr, "",
     Run(data::EntityPrenosLeasingu)},
    {"miJZauctovani", "miJMajetek", "&Zaúčtování majetku", nullptr, nullptr, "",
     Run(data::EntityZauctovaniMajetku, E::Company, K::PU)},
    {"miJSeznamy", "miJMajetek", "&Seznamy", nullptr, nullptr, "", Granted(data::EntityMajetkoveSeznamy), I::Submenu},
    {"miJKlasifikace", "miJSeznamy", "&Klasifikace", nullptr, nullptr, "", Agenda()},
    {"miJOdpSazby", "miJSeznamy", "&Odpisové sazby", nullptr, nullptr, "", Company()},

    // --- Kancelář -------------------------------------------------------------------
    {"miKTiskopisy", "miKKancelar", "&Tiskopisy", "Ctrl+T", nullptr, "", Company()},
    {"miKAdresy", "miKKancelar", "&Adresář", "Ctrl+A", nullptr, "", Agenda()},
    {"miKPostaD", "miKKancelar", "Kniha &pošty", "Ctrl+U", nullptr, "", Agenda()},
    {"miKJizdy", "miKKancelar", "K&niha jízd", "Ctrl+J", nullptr, "", Agenda()},
    {"miKSpotreby", "miKKancelar", "Sp&otřeby", nullptr, nullptr, "", Agenda()},
    {"miKKalendar", "miKKancelar", "&Kalendář", nullptr, nullptr, "", Granted(data::EntityKalendar, E::Always)},
    {"miKKalkulacka", "miKKancelar", "Kalk&ulačka", "Ctrl+F5", "accessories-calculator", "", Always()},
    {"miExcel", "miKKancelar", "Tabulkový kalkulátor", nullptr, nullptr, "", Always()},
    {"miKSeznamy", "miKKancelar", "&Seznamy", nullptr, nullptr, "", Company(), I::Submenu},
    {"miKAuta", "miKSeznamy", "&Vozidla", nullptr, nullptr, "", Agenda()},
    {"miKCesty", "miKSeznamy", "&Opakované cesty", nullptr, nullptr, "", Agenda()},
    {"miKTypySpotreb", "miKSeznamy", "Typy &spotřeb", nullptr, nullptr, "", Agenda()},
    {"miKTypyPosty", "miKSeznamy", "Typy &pošty", nullptr, nullptr, "", Agenda()},
    {"miKZasilky", "miKSeznamy", "&Druhy zásilek", nullptr, nullptr, "", Agenda()},

    // --- Nástroje: each acts on the active data window ---------------------------------
    {"miNastrojeLokalniMenu", "miYNastroje", "Kontextová nabídka", "Alt+F1", nullptr, "", Enabled(E::ActiveDataWindow)},
    {"miNastrojeVyberZaznamu", "miYNastroje", "Výběr záznamů", "Shift+F3", nullptr, "", Enabled(E::ActiveDataWindow)},
    {"miNastrojePohledy", "miYNastroje", "Pohledy", "Shift+F5", nullptr, "", Enabled(E::ActiveDataWindow)},
    {"miNastrojeSestavy", "miYNastroje", "Sestavy", "Shift+F6", nullptr, "", Enabled(E::ActiveDataWindow)},
    {"mNastrojeFunkce", "miYNastroje", "Funkce", "F10", nullptr, "", Enabled(E::ActiveDataWindow)},
    {"miNastrojeDetailMrizka", "miYNastroje", "Přepnut detail/tabulka", "Shift+F10", nullptr, "",
     Enabled(E::ActiveDataWindow)},
    {"miNastrojeVzory", "miYNastroje", "Vzory", "Ctrl+Alt+V", nullptr, "", Enabled(E::ActiveDataWindow)},
    {"miNastrojeDasliZaznam", "miYNastroje", "Další záznam v hledání", "Ctrl+L", nullptr, "",
     Enabled(E::ActiveDataWindow)},
    {"miNastrojePredchoziZaznam", "miYNastroje", "Předchozí záznam v hledání", "Shift+Ctrl+L", nullptr, "",
     Enabled(E::ActiveDataWindow)},

    // --- Ostatní ----------------------------------------------------------------------------
    // The settings dialog checks its right (7030) itself.
    {"miYNastPrg", "miYOstatni", "Nastavení &programu", nullptr, "preferences-system", "", Always()},
    {"miYNastaveniFirmy", "miYOstatni", "&Nastavení firmy", "Ctrl+E", "preferences-other", "", Company()},
    {"miYUdrzbaDat", "miYOstatni", "Ú&držba dat", nullptr, nullptr, "", Run(data::EntityUdrzbaDat, E::Always),
     I::Command, G::Maintenance},
    {"miYZalohovaniDat", "miYOstatni", "&Zálohování dat", nullptr, "document-save", "",
     Run(data::EntityZalohovaniDat, E::Always), I::Command, G::Backup},
    {"miYObnovaDat", "miYOstatni", "&Obnova dat", nullptr, nullptr, "", Run(data::EntityObnovaDat, E::Always),
     I::Command, G::Restore},
    {"miYAktualizace", "miYOstatni", "Aktualizace", nullptr, nullptr, "", Run(data::EntityAktualizace, E::Always)},
    {"miYSeznamy", "miYOstatni", "&Seznamy", nullptr, nullptr, "Seznamy společné pro všechny agendy", Always(),
     I::Submenu},
    {"miLRady", "miYSeznamy", "&Dokladové řady", nullptr, nullptr, "", Agenda()},
    {"miLSkupinyDPH", "miYSeznamy", "T&ypy DPH", nullptr, nullptr, "", Agenda()},
    {"miLMeny", "miYSeznamy", "&Měny", nullptr, nullptr, "", Agenda()},
    {"miLStrediska", "miYSeznamy", "&Střediska", nullptr, nullptr, "Otevřít seznam středisek", Agenda()},
    {"miLVykony", "miYSeznamy", "&Výkony", nullptr, nullptr, "Otevřít seznam výkonů", Agenda()},
    {"miLZakazky", "miYSeznamy", "Zakázk&y", nullptr, nullptr, "Otevřít seznam zakázek", Agenda()},
    {"miLTexty", "miYSeznamy", "&Texty", nullptr, nullptr, "", Agenda()},
    {"miYBanky", "miYSeznamy", "&Banky", nullptr, nullptr, "", Granted(data::EntityBanky, E::Always)},
    {"miYObce", "miYSeznamy", "&Obce", nullptr, nullptr, "", Granted(data::EntityObce, E::Always)},
    {"miYPravFrm", "miYSeznamy", "Právní &formy", nullptr, nullptr, "", Granted(data::EntityPravniFormy, E::Always)},
    {"miYFinUrady", "miYSeznamy", "Fina&nční úřady", nullptr, nullptr, "",
     Granted(data::EntityFinancniUrady, E::Always)},

    // --- Okno -----------------------------------------------------------------------------------
    {"miXDefault", "miXOkno", "&Kombinovaný pohled", nullptr, nullptr, "", Enabled(E::DataViewMode), I::Check},
    {"miXSeznam", "miXOkno", "&Seznam", nullptr, nullptr, "", Enabled(E::DataViewMode), I::Check},
    {"miXZakladniVelikost", "miXOkno", "&Základní velikost", "Ctrl+F11", "zoom-original", "", Enabled(E::ActiveChild),
     I::Check},
    {"miXUsporadatOkna", "miXOkno", "&Uspořádat", nullptr, nullptr, "", Enabled(E::ActiveChild), I::Submenu},
    {"miXTileVert", "miXUsporadatOkna", "&Svisle", nullptr, nullptr, "", Enabled(E::ActiveChild)},
    {"miXTileHorz", "miXUsporadatOkna", "&Vodorovně", nullptr, nullptr, "", Enabled(E::ActiveChild)},
    {"miXTileCasc", "miXUsporadatOkna", "&Na sebe", nullptr, nullptr, "", Enabled(E::ActiveChild)},
    {"miXPanely", "miXOkno", "Pa&nely nástrojů", nullptr, nullptr, "", Always(), I::Submenu},
    {"miXPanelFunkce", "miXPanely", "Panel &funkcí", nullptr, nullptr, "", Always(), I::Check},
    {"miXPanelAgendy", "miXPanely", "Panel &agend", nullptr, nullptr, "", Always(), I::Check},
    {"miXPanelNavigator", "miXPanely", "Panel &navigace", nullptr, nullptr, "", Always(), I::Check},
    {"miXPanelSideBar", "miXPanely", "Seznam &oken", nullptr, nullptr, "", Always(), I::Check},
    {"miYHlaseni", "miXOkno", "&Hlášení", nullptr, nullptr, "", Never()},
    {"miNastavitVelikost800x573",
     "miXOkno",
     "Nastavit velikost 800x573",
     nullptr,
     nullptr,
     "",
     {S::TestBuild, 0, 0, K::Any, false, nullptr, E::Always}},

    // --- Nápověda: the help commands need a help viewer, which the program
    // does not have; the commands below do not.
    {"miHotline", "miXNapoveda", "&Technická podpora (e-mail)", nullptr, nullptr, "", Always()},
    {"miWWW", "miXNapoveda", "&Internetové stránky programu", nullptr, nullptr, "", Always()},
    {"miHOprogramu", "miXNapoveda", "O &aplikaci", nullptr, "help-about", "", Always()},
};

// The buttons refer to commands by the Name given in the table above, so renaming an item there
// means renaming it here as well.
const std::vector<TMainToolbarDef> kToolbars = {
    {"barManagerBar2",
     "Panel Funkce",
     {"miSFirmy", "miYZalohovaniDat", "miYNastPrg", "miYNastaveniFirmy", "", "miSSestavy", "miSPreviewZakladniSestava",
      "", "miXZakladniVelikost"}},
    {"barManagerBar3",
     "Panel Agendy",
     {"miLPokladna", "miLBanka", "miLPrevodniPrikazy", "miLInterniDoklady", "miLPZ", "miCDenik", "miUUctovyRozvrh", "",
      "miLPrijateFaktury", "miLVystaveneFaktury", "", "miMPersonalistika", "miMMesicniMzdy", "", "miKAdresy",
      "miKTiskopisy"}},
};

// With no company open K::Any is the one kind that holds, so items tied to a kind of bookkeeping
// disappear when the company closes.
bool KindHolds(K kind, const TMainMenuContext& c)
{
    switch (kind) {
        case K::Any:
            return true;
        case K::PU:
            return c.FirmaOpen && c.PU;
        case K::JU:
            return c.FirmaOpen && c.JU;
        case K::NotHousehold:
            return c.FirmaOpen && !c.Household;
    }
    return false;
}

// Item names are plain ASCII, so the Latin-1 conversion is exact. The captions hold Czech letters
// and would be garbled by it.
QString CommandName(const TMainCommandDef& def) { return QString::fromLatin1(def.Name); }

// The kind of bookkeeping of the open company; 0 without one.
data::TBookKinds FirmaKind(const TMainMenuContext& c)
{
    if (!c.FirmaOpen)
        return 0;
    // One kind is returned, the first that matches: PU goes before JU, and JU before household.
    // Agenda rules hand the result to Serves of the agenda's declaration.
    if (c.PU)
        return data::bkDoubleEntry;
    if (c.JU)
        return data::bkSingleEntry;
    if (c.Household)
        return data::bkHousehold;
    return 0;
}

// Judges an item by its own rule alone; ancestors and registered handlers are joined in by
// EvaluateMainCommands. All parts of the rule must hold together. For miLDPH the right to run
// EntityDph comes first, K::Any then lets every company through, and last the open company must be
// a VAT payer, so without a company the item is hidden.
bool RuleShows(const TMainCommandDef& def, const TMainMenuContext& c)
{
    const TMainCommandRule& rule = def.Rule;
    bool shown = false;
    switch (rule.Show) {
        case S::Shown:
            shown = true;
            break;
        case S::Never:
            shown = false;
            break;
        case S::Granted:
            // The callback is empty while nobody is logged on, so it is tested before the call and
            // the item stays hidden.
            shown = c.CanOpen && c.CanOpen(rule.Entity);
            break;
        case S::Right:
            shown = c.HasRight && c.HasRight(rule.Entity, rule.Right);
            break;
        case S::TestBuild:
            shown = c.TestBuild;
            break;
        case S::Agenda: {
            // The entity comes from the agenda's declaration, found by the command's name, and the
            // rule's own Entity of 0 is not read. Without a declaration the item is hidden. With
            // PU set, Serves is asked about bkDoubleEntry.
            const data::TAgendaDef* agenda = c.Agenda ? c.Agenda(CommandName(def)) : nullptr;
            shown = agenda && c.CanOpen && c.CanOpen(agenda->Entity) && agenda->Serves(FirmaKind(c));
            break;
        }
    }
    // Show alone does not decide: miUSouvztaznosti with a granted entity still disappears unless
    // PU holds for the open company.
    if (!shown || !KindHolds(rule.Kind, c))
        return false;
    if (rule.VatPayer && !(c.FirmaOpen && c.VatPayer))
        return false;
    // The open company is tested ahead of the callback, so a condition is not evaluated while no
    // company is open.
    if (rule.Condition && !(c.FirmaOpen && c.Condition && c.Condition(QString::fromLatin1(rule.Condition))))
        return false;
    return true;
}

bool RuleEnables(const TMainCommandRule& rule, const TMainMenuContext& c)
{
    switch (rule.Enable) {
        case E::Always:
            return true;
        case E::Company:
            return c.FirmaOpen;
        case E::ActiveChild:
            return c.ActiveChild;
        case E::ActiveDataWindow:
            return c.ActiveDataWindow;
        case E::DataViewMode:
            // Modes 1 and 2 of the active data window switch the item off, mode 0 leaves it on.
            // The window is tested first because the mode means nothing without one.
            return c.ActiveDataWindow && c.ActiveViewMode != 1 && c.ActiveViewMode != 2;
        case E::DefaultReport:
            // A printer is required for the preview as well as for printing, since both items
            // share this case.
            return c.DefaultReport && c.PrinterInstalled;
    }
    return false;
}

// Starts with a line break because it is appended to a sentence naming the refused action.
QString RefusalTail() { return QStringLiteral("\nUložte nejprve všechny rozpracované záznamy."); }

// The guard of an item; false when it refused (its message shown).
bool PassGuard(TMainGuard guard)
{
    switch (guard) {
        case G::None:
            return true;
        case G::Maintenance:
            // Maintenance and backup are stopped by a data window still being edited; the text
            // names the action that was refused.
            return CloseDataFormsOrWarn(QStringLiteral("Údržbu dat nelze spustit."));
        case G::Backup:
            return CloseDataFormsOrWarn(QStringLiteral("Zálohování dat nelze spustit."));
        case G::Restore:
            // Restoring asks for more than the two cases above: a data window still open, edited
            // or not, or a preview is enough to refuse.
            return CloseFormsForRestore();
    }
    // A guard without a case above refuses, which keeps the handler from running unchecked.
    return false;
}

}  // namespace

// The table is filled during static initialisation, so static objects in other source files cannot
// count on it being ready in their constructors. The reference stays valid for the rest of the
// program run.
const std::vector<TMainCommandDef>& MainCommandDefs() { return kDefs; }

const TMainCommandDef* FindMainCommandDef(const QString& name)
{
    // A plain scan with a case-sensitive match; the first entry wins if a name occurs twice. The
    // pointer leads into the constant table and must not be freed.
    for (const TMainCommandDef& def : kDefs)
        if (name == QLatin1String(def.Name))
            return &def;
    return nullptr;
}

const std::vector<TMainToolbarDef>& MainToolbarDefs() { return kToolbars; }

// Works in three passes because the flags depend on each other in opposite directions: rules go
// from parent to item, visibility goes from item back to submenu, and enabling goes down again.
// The context is not changed, and the result holds an entry for each name in the table, hidden
// ones included.
QHash<QString, TMainCommandState> EvaluateMainCommands(const TMainMenuContext& context)
{
    QHash<QString, TMainCommandState> states;
    // The rules down the menu tree: parents are declared before their items.
    QHash<QString, bool> ruleChain;
    for (const TMainCommandDef& def : kDefs) {
        // A parent missing from the hash reads as false, so an item placed above its submenu in
        // the table would vanish. If miMSeznamy is refused, miMPojist falls with it even when its
        // own agenda may be opened.
        const bool parentShows = !def.Parent || ruleChain.value(QString::fromLatin1(def.Parent));
        ruleChain.insert(CommandName(def), parentShows && RuleShows(def, context));
    }
    // Presence up the tree: an item needs its handler, a submenu a visible item.
    QHash<QString, bool> anyVisibleChild;
    // Going backwards meets the items before their submenu. With the EObchod condition met and a
    // handler for miEOddeleni alone, that item marks miEObchodSeznamy as filled, which in turn
    // marks mnuEObchod, and that marks miSSklady.
    for (auto it = kDefs.rbegin(); it != kDefs.rend(); ++it) {
        const QString name = CommandName(*it);
        // A submenu is judged by its items and needs no handler; anything else without a
        // registered handler is left out, whatever its rule says.
        const bool present =
            it->Kind == I::Submenu ? anyVisibleChild.value(name) : context.Registered && context.Registered(name);
        const bool visible = ruleChain.value(name) && present;
        states[name].Visible = visible;
        // Only a visible item keeps its submenu alive, so a submenu whose items are all refused or
        // unregistered disappears.
        if (visible && it->Parent)
            anyVisibleChild.insert(QString::fromLatin1(it->Parent), true);
    }
    for (const TMainCommandDef& def : kDefs) {
        TMainCommandState& state = states[CommandName(def)];
        // The parent's flag is final by now, as it stands earlier in the table. So
        // miCUzaverkoveOperace, though marked E::Always, is disabled whenever miLUzaverka is. The
        // lookup with value() inserts nothing, which keeps the reference above valid.
        const bool parentEnabled = !def.Parent || states.value(QString::fromLatin1(def.Parent)).Enabled;
        state.Enabled = state.Visible && parentEnabled && RuleEnables(def.Rule, context);
    }
    return states;
}

TMainMenuContext CurrentMainMenuContext()
{
    // A snapshot: take a new one after the company, the user or the active window changes. The
    // rights callbacks hold the bare user pointer, so the context must not be kept beyond the life
    // of that user.
    TMainMenuContext context;
    if (data::TBoFirma* firma = fmMain ? fmMain->Firma() : nullptr) {
        context.FirmaOpen = true;
        context.PU = firma->IsPU();
        context.JU = firma->IsJU();
        context.Household = firma->IsDomacnost();
        context.VatPayer = firma->PlatDPH();
    }
    // With nobody logged on both rights callbacks stay empty, and RuleShows hides the items ruled
    // by Granted, Right or Agenda.
    if (data::TBoUser* user = data::CurrentUser; user && user->LoggedOn()) {
        // Rights that cannot be read (the rights tables failing) count as not
        // granted: the items stay hidden rather than an error crossing the
        // refresh of the menus.
        context.CanOpen = [user](int entity) {
            try {
                return user->CanOpenEntity(entity);
            } catch (const std::exception&) {
                return false;
            }
        };
        context.HasRight = [user](int entity, int right) {
            try {
                return user->HasRight(entity, right);
            } catch (const std::exception&) {
                return false;
            }
        };
    }
    context.Condition = [](const QString& name) { return TestMainCondition(name); };
    context.Registered = [](const QString& name) { return IsMainCommandRegistered(name); };
    context.Agenda = [](const QString& command) { return FindAgendaCommand(command); };
    if (TfmAbs* active = ActiveMdiForm()) {
        context.ActiveChild = true;
        // ActiveViewMode is filled for data windows alone; other forms leave ActiveDataWindow
        // unset, which RuleEnables tests before the mode.
        if (auto* dataWindow = qobject_cast<TfmAbsDb*>(active)) {
            context.ActiveDataWindow = true;
            context.ActiveViewMode = dataWindow->GetViewMode();
        }
        context.DefaultReport = active->HasDefaultReport();
    }
    context.PrinterInstalled = IsPrinterInstalled();
    // Before the program parameters exist the program counts as an ordinary build.
    context.TestBuild = data::PrgParam && data::PrgParam->IsInternalBuild();
    return context;
}

TMainCommandState MainCommandState(const QString& name)
{
    if (!FindMainCommandDef(name))
        return {};
    // The whole table is evaluated for a single name, since its flags depend on ancestors and, for
    // a submenu, on the items below. For many names call EvaluateMainCommands once and read its
    // hash.
    return EvaluateMainCommands(CurrentMainMenuContext()).value(name);
}

// Runs a handler without looking at the visible and enabled flags; RunMainCommand does that first.
// True means the handler returned normally. False covers a missing handler, a refusing guard and
// an exception alike, so the caller cannot tell them apart.
bool CallMainCommandHandler(const QString& name)
{
    // The handler is looked up before the guard runs, because a guard closes windows and should
    // not do so for a command that has nothing to run.
    const TMainCommandHandler handler = FindMainCommand(name);
    if (!handler)
        return false;
    // A registered command without a table entry has no guard and runs at once.
    if (const TMainCommandDef* def = FindMainCommandDef(name); def && !PassGuard(def->Guard))
        return false;
    // An error must not cross the event loop: a refusal was shown already,
    // anything else is shown here.
    try {
        // The clauses below run from special to general, since the first match wins: EAbort ends
        // the command in silence, a database error shows its own message, and the rest show
        // what().
        handler();
    } catch (const dataset::EAbort&) {
        return false;
    } catch (const dataset::EDatabaseError& e) {
        MsgBoxError(QString(), e.message());
        return false;
    } catch (const std::exception& e) {
        // The bytes of what() are read as UTF-8 here, so code that throws with accented text must
        // supply it in that encoding.
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Entry for running a command by name with all checks applied. Unknown names, submenus and items
// hidden or disabled return false without a message.
bool RunMainCommand(const QString& name)
{
    const TMainCommandDef* def = FindMainCommandDef(name);
    if (!def || def->Kind == I::Submenu)
        return false;
    // The state is computed at the moment of the call rather than taken from the drawn menu. If
    // the company was closed since the last refresh, FirmaOpen is false, miLPokladna is not
    // enabled and nothing runs.
    const TMainCommandState state = MainCommandState(name);
    if (!state.Visible || !state.Enabled)
        return false;
    return CallMainCommandHandler(name);
}

// --- closing the data windows -------------------------------------------------------

TfmAbs* ActiveMdiForm()
{
    // currentSubWindow() still names the window when focus has moved outside the MDI area, where
    // activeSubWindow() would give null. No area, no window, or a widget that is not a TfmAbs all
    // give null.
    QMdiArea* area = MdiArea();
    QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
    auto* form = sub ? qobject_cast<TfmAbs*>(sub->widget()) : nullptr;
    // A form already on its way to destruction counts as none, so CurrentMainMenuContext does not
    // ask it for its view mode or report.
    return form && !form->IsDestroying() ? form : nullptr;
}

// Closes the data windows that are not being edited and reports whether none in editing is left. A
// false result does not undo anything: windows closed on the way stay closed.
bool CloseAllDataForms()
{
    if (!fmMain)
        return true;
    // A window whose class name is TfmGPoplatnici is left open and, even while being edited, does
    // not make the result false.
    const auto closable = [](TfmAbs* form) {
        return qobject_cast<TfmAbsMdiData*>(form) && FormClassName(form) != QLatin1String("TfmGPoplatnici");
    };
    // The list is fetched anew for the second pass, which catches windows that opened, or whose
    // editing ended, while the first pass was closing others and handling events.
    for (int pass = 0; pass < 2; ++pass) {
        const QList<TfmAbs*> forms = fmMain->MdiForms();
        for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
            QPointer<TfmAbs> form = *it;
            if (!form || !closable(form) || form->IsEditing())
                continue;
            // Freed at once, before the work on the data begins.
            CloseFormNow(form);
            QCoreApplication::processEvents();
        }
    }
    for (TfmAbs* form : fmMain->MdiForms())
        if (closable(form) && form->IsEditing())
            return false;
    return true;
}

bool CloseDataFormsOrWarn(const QString& text)
{
    if (CloseAllDataForms())
        return true;
    // For maintenance the box reads "Údržbu dat nelze spustit." and, on the next line, the request
    // to save the records in progress first.
    MsgBoxInfo(QString(), text + RefusalTail());
    return false;
}

bool CloseFormsForRestore()
{
    if (!fmMain)
        return true;
    // Closing comes before the count, so that just the windows that would not close can stop the
    // restore.
    fmMain->CloseDataWindows();
    bool left = !fmMain->FormsOfKind("TfmPreview").isEmpty();
    // Unlike CloseAllDataForms, this makes no exception for TfmGPoplatnici and does not ask about
    // editing: one data window left open is enough.
    for (TfmAbs* form : fmMain->MdiForms())
        if (qobject_cast<TfmAbsMdiData*>(form))
            left = true;
    if (!left)
        return true;
    MsgBoxInfo(QString(), QStringLiteral("Obnova dat nelze spustit.\nZavřete nejprve všechny náhledy a formuláře "
                                         "a poté spusťte obnovu znovu."));
    return false;
}

}  // namespace pelorn::shell
