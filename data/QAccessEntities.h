#pragma once

// The access entities by which rights are granted (the tree of
// QboAccessRights.cpp), named after what each guards. Every check of a right,
// every agenda declaration and every menu rule names its entity here.
namespace pelorn::data {

// --- Soubor ----------------------------------------------------------------------------
// The companies manager; its right 666 opens every company by the rights
// recorded for company 1.
inline constexpr int EntitySpravceFirem = 110;
// The reports manager: 101 previews and prints, 102 changes reports.
inline constexpr int EntitySpravceSestav = 120;
// The users manager: 100 new users, 102 changes of users and rights, 103
// deleting users.
inline constexpr int EntitySpravceUzivatelu = 7020;
// The import of another program's data: 101 runs it.
inline constexpr int EntityImport = 130;

// --- Účetnictví ------------------------------------------------------------------------
inline constexpr int EntityPokladna = 1010;
inline constexpr int EntityBanka = 1020;
inline constexpr int EntityPrikazyKUhrade = 1030;
inline constexpr int EntityInterniDoklady = 1040;
inline constexpr int EntityPohledavkyZavazky = 1050;
inline constexpr int EntityDenik = 1070;
inline constexpr int EntityDph = 1080;
inline constexpr int EntityDanZPrijmu = 1090;
inline constexpr int EntityDruhyUctovani = 1100;
inline constexpr int EntityUctovyRozvrh = 1110;
inline constexpr int EntityUctoveTridy = 1120;
inline constexpr int EntitySouvztaznosti = 1130;
inline constexpr int EntityAlgoritmyVykazu = 1140;
inline constexpr int EntitySkupinyZazPv = 1150;
inline constexpr int EntityUzaverkoveOperace = 1160;
inline constexpr int EntitySloupceDeniku = 1170;
inline constexpr int EntityUzaverkaDat = 1180;

// --- Nákup a prodej, Sklady ------------------------------------------------------------
inline constexpr int EntityObjednavky = 2015;
// Received invoices; also the Intrastat records and goods codes.
inline constexpr int EntityPrijateFaktury = 2030;
inline constexpr int EntityVystaveneFaktury = 2040;
// The warehouse registers and the price list's data: the price list,
// warehouses, movement types, stock groups, movements, reservations, serial
// numbers, the warehouse parameters.
inline constexpr int EntitySklady = 4000;
// The price-list window.
inline constexpr int EntityCenik = 4010;
// Stock documents (receipts, issues, inventories, transfers) and their lines.
inline constexpr int EntitySkladoveOperace = 4020;

// --- Mzdy ------------------------------------------------------------------------------
inline constexpr int EntityPersonalistika = 5010;
inline constexpr int EntityMesicniMzdy = 5020;
inline constexpr int EntityPrumernyVydelek = 5030;
inline constexpr int EntityPrumeryNemoc = 5035;
inline constexpr int EntityPrenosMezdDoPZ = 5040;
inline constexpr int EntityPrenosMezdDoDeniku = 5050;
inline constexpr int EntityZakonnePojisteni = 5060;
inline constexpr int EntityUzavreniMezd = 5070;
inline constexpr int EntityMzdoveSeznamy = 5100;
inline constexpr int EntityPojistovny = 5110;
inline constexpr int EntityKategorie = 5120;
inline constexpr int EntitySkladbyMzdy = 5130;
inline constexpr int EntityPrace = 5140;
inline constexpr int EntityStavy = 5150;
inline constexpr int EntityPracoviste = 5160;
inline constexpr int EntityFunkce = 5170;
inline constexpr int EntityVzdelani = 5180;
inline constexpr int EntityPlatoveTridy = 5190;
inline constexpr int EntityPlanovaciKalendar = 5200;
inline constexpr int EntityPlatidla = 5210;
inline constexpr int EntityDochazka = 5220;

// --- Kancelář --------------------------------------------------------------------------
inline constexpr int EntityTiskopisy = 6010;
inline constexpr int EntityAdresar = 6020;
inline constexpr int EntityKnihaJizd = 6030;
inline constexpr int EntitySpotreby = 6040;
inline constexpr int EntityKalendar = 6050;
inline constexpr int EntityKnihaPosty = 6060;
inline constexpr int EntityVozidla = 6110;
inline constexpr int EntityOpakovaneCesty = 6120;
inline constexpr int EntityTypySpotreb = 6130;
inline constexpr int EntityTypyPosty = 6140;
inline constexpr int EntityZasilky = 6150;

// --- Ostatní ---------------------------------------------------------------------------
// The company settings (the open company's settings row and its own bank
// accounts): 102 changes them.
inline constexpr int EntityNastaveniFirmy = 7010;
// The program settings: 102 changes them.
inline constexpr int EntityNastaveniProgramu = 7030;
// Data maintenance, backup, restore and the program update: 101 runs each.
inline constexpr int EntityUdrzbaDat = 7040;
inline constexpr int EntityZalohovaniDat = 7050;
inline constexpr int EntityObnovaDat = 7060;
inline constexpr int EntityAktualizace = 7070;
inline constexpr int EntityDokladoveRady = 7110;
inline constexpr int EntityTypyDph = 7120;
inline constexpr int EntityMeny = 7130;
inline constexpr int EntityStrediska = 7140;
inline constexpr int EntityVykony = 7150;
inline constexpr int EntityZakazky = 7160;
inline constexpr int EntityTexty = 7170;
// The registers shared by all companies.
inline constexpr int EntityBanky = 7210;
inline constexpr int EntityObce = 7220;
inline constexpr int EntityPravniFormy = 7230;
inline constexpr int EntityFinancniUrady = 7240;
inline constexpr int EntityOdpisoveSazby = 7250;

// --- Majetek ---------------------------------------------------------------------------
inline constexpr int EntityDlouhodobyMajetek = 8010;
inline constexpr int EntityDrobnyMajetek = 8020;
inline constexpr int EntityLeasingovyMajetek = 8030;
inline constexpr int EntityZauctovaniMajetku = 8040;
inline constexpr int EntityPrenosLeasingu = 8050;
inline constexpr int EntityMajetkoveSeznamy = 8100;
inline constexpr int EntityKlasifikace = 8110;

}  // namespace pelorn::data
