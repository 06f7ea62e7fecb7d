// The 23 bookkeeping tables of a company (folder "LDATA\S"): address book, financial-statement
// algorithms, document series, kinds of entries, company settings, bank accounts, key generators,
// memo texts, currencies, chart of accounts, VAT types and the ledger registers.

#include "data/tables/MakeTables.h"

#include "platform/db/TableCreator.h"

namespace pelorn::tables {

using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Further addresses of an address-book entry (key: partner code Firma and the address).
TableDef TableLAdradr()
{
    using enum FieldType;
    // One Firma can have many addresses, because the key spans five fields. Two rows with the same
    // Ulice, PSC and Misto but different Oddeleni are both accepted, while two that differ only in
    // Poznamka, which is outside the key, collide.
    TableDescBuilder b;
    b.NewTableDesc(u"LAdradr.DB"_s, 2048);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"Oddeleni"_s, String, 30);
    b.AddFieldDesc(u"Ulice"_s, String, 25);
    b.AddFieldDesc(u"PSC"_s, String, 10);
    b.AddFieldDesc(u"Misto"_s, String, 30);
    b.AddFieldDesc(u"Stat"_s, String, 4);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    // UID is a plain Int32 in these tables. No key or index covers it, so the descriptor does not
    // make it unique and a search by UID has no index to use.
    b.AddFieldDesc(u"UID"_s, Int32);
    // The key fields are the first fields of the table, in the same order. The other keyed tables
    // here follow this too, so a new field belongs after the key fields, not among them.
    b.AddPrimaryKey({u"Firma"_s, u"Oddeleni"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s});
    return b.Finish();
}

// The address book of partners, keyed by the partner code Firma, with a second set of name and
// address fields for invoicing (the fields whose names begin with Fak).
TableDef TableLAdresy()
{
    using enum FieldType;
    // The Fak fields repeat the plain ones with the same type and width, FakNazev excepted. When a
    // width changes, change both fields of the pair, or a value copied from one to the other may
    // no longer fit.
    TableDescBuilder b;
    b.NewTableDesc(u"LAdresy.DB"_s, 4096);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"Nazev"_s, String, 80);
    // Narrower than Nazev: 50 characters against 80. A Nazev of 60 characters is stored whole in
    // its own field but has to be shortened by 10 before it fits here.
    b.AddFieldDesc(u"FakNazev"_s, String, 50);
    b.AddFieldDesc(u"Oddeleni"_s, String, 30);
    b.AddFieldDesc(u"FakOddeleni"_s, String, 30);
    b.AddFieldDesc(u"Titul"_s, String, 15);
    b.AddFieldDesc(u"FakTitul"_s, String, 15);
    b.AddFieldDesc(u"KrestniJmeno"_s, String, 15);
    b.AddFieldDesc(u"FakKrestniJmeno"_s, String, 15);
    b.AddFieldDesc(u"Prijmeni"_s, String, 20);
    b.AddFieldDesc(u"FakPrijmeni"_s, String, 20);
    b.AddFieldDesc(u"ZaPrijmenim"_s, String, 5);
    b.AddFieldDesc(u"FakZaPrijmenim"_s, String, 5);
    b.AddFieldDesc(u"Ulice"_s, String, 25);
    b.AddFieldDesc(u"FakUlice"_s, String, 25);
    b.AddFieldDesc(u"POBox"_s, String, 15);
    b.AddFieldDesc(u"FakPOBox"_s, String, 15);
    b.AddFieldDesc(u"PSC"_s, String, 10);
    b.AddFieldDesc(u"FakPSC"_s, String, 10);
    b.AddFieldDesc(u"Misto"_s, String, 30);
    b.AddFieldDesc(u"FakMisto"_s, String, 30);
    b.AddFieldDesc(u"Stat"_s, String, 4);
    b.AddFieldDesc(u"FakStat"_s, String, 4);
    b.AddFieldDesc(u"Telefon"_s, String, 25);
    b.AddFieldDesc(u"Fax"_s, String, 25);
    b.AddFieldDesc(u"Mobil"_s, String, 25);
    b.AddFieldDesc(u"Email"_s, String, 50);
    b.AddFieldDesc(u"WWW"_s, String, 35);
    b.AddFieldDesc(u"ICO"_s, String, 10);
    b.AddFieldDesc(u"DIC"_s, String, 14);
    b.AddFieldDesc(u"Kod"_s, String, 10);
    b.AddFieldDesc(u"PravniForma"_s, String, 3);
    b.AddFieldDesc(u"PlatDPH"_s, Bool);
    // BaUcet, KodBanky, SpecSym, IBAN, SWIFT and AdresaBanky have the same widths here, in
    // LAdruct.DB and in LFirmaUc.DB, so bank details move between the three tables without being
    // cut. Keep the widths equal.
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Odberatel"_s, Bool);
    b.AddFieldDesc(u"TypCeny"_s, String, 5);
    b.AddFieldDesc(u"Splatnost"_s, Int32);
    b.AddFieldDesc(u"UrokZProdleni"_s, Float);
    b.AddFieldDesc(u"Dodavatel"_s, Bool);
    b.AddFieldDesc(u"OznamPovin"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"PocetOsob"_s, Int32);
    b.AddFieldDesc(u"PocetUctu"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // An IBAN (ISO 13616) has at most 34 characters, counted without the spaces of the printed
    // form. Written in groups of four, the longest one would take 34 + 8 = 42 characters and not
    // fit, so store it without spaces.
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"SWIFT"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    b.AddFieldDesc(u"Filler4"_s, Bool);
    // One row per Firma. LAdradr.DB, LAdros.DB and LAdruct.DB begin their keys with a Firma of the
    // same width, so the rows that belong to one partner lie together in their key order. A wider
    // Firma has to be widened in all four tables.
    b.AddPrimaryKey({u"Firma"_s});
    // The six indexes serve searching and sorting only. Their flags do not ask for unique values,
    // so two partners may share a DIC or a Nazev, and code that looks up by these fields has to
    // expect more than one row.
    b.AddIndexDesc(u"ixKod"_s, {u"Kod"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDIC"_s, {u"DIC"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixICO"_s, {u"ICO"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixMisto"_s, {u"Misto"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixPrijmeni"_s, {u"Prijmeni"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Contact persons of an address-book entry.
TableDef TableLAdros()
{
    using enum FieldType;
    // The persons of one Firma are told apart by name and RodneCislo together. Namesakes in the
    // same Firma need different RodneCislo values, otherwise the second row violates the key.
    TableDescBuilder b;
    b.NewTableDesc(u"LAdros.DB"_s, 2048);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"Prijmeni"_s, String, 20);
    b.AddFieldDesc(u"KrestniJmeno"_s, String, 15);
    b.AddFieldDesc(u"RodneCislo"_s, String, 11);
    b.AddFieldDesc(u"Osloveni"_s, String, 20);
    b.AddFieldDesc(u"Titul"_s, String, 15);
    b.AddFieldDesc(u"ZaPrijmenim"_s, String, 5);
    b.AddFieldDesc(u"Ulice"_s, String, 25);
    b.AddFieldDesc(u"PSC"_s, String, 10);
    b.AddFieldDesc(u"Misto"_s, String, 30);
    b.AddFieldDesc(u"Stat"_s, String, 4);
    b.AddFieldDesc(u"Funkce"_s, String, 20);
    b.AddFieldDesc(u"Telefon"_s, String, 25);
    b.AddFieldDesc(u"Fax"_s, String, 25);
    b.AddFieldDesc(u"Mobil"_s, String, 25);
    b.AddFieldDesc(u"Email"_s, String, 50);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    // Filler2 is Bool here but a String of 10 in LAdresy.DB and LAdruct.DB. The Filler fields
    // share names, not types, so code that handles several tables must not assume one type for a
    // given name.
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddPrimaryKey({u"Firma"_s, u"Prijmeni"_s, u"KrestniJmeno"_s, u"RodneCislo"_s});
    return b.Finish();
}

// Bank accounts of an address-book entry.
TableDef TableLAdruct()
{
    using enum FieldType;
    // The same BaUcet under two KodBanky values makes two rows, as does the same account with
    // another SpecSym. Nazev and Hlavni lie outside the key and cannot tell two rows apart.
    TableDescBuilder b;
    b.NewTableDesc(u"LAdruct.DB"_s, 2048);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    // The descriptor does not limit how many rows of one Firma have Hlavni set. Code that counts
    // on a single one has to clear the flag on the other rows itself.
    b.AddFieldDesc(u"Hlavni"_s, Bool);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"SWIFT"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    // A String of 5, whereas Filler4 is Bool in LAdresy.DB, LFirma.DB, LFirmaUc.DB and Lsdph.DB.
    b.AddFieldDesc(u"Filler4"_s, String, 5);
    b.AddPrimaryKey({u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s});
    return b.Finish();
}

// Rows of the financial-statement algorithms, keyed by statement, row and the one-letter row variant.
TableDef TableLAlgorit()
{
    using enum FieldType;
    // Spec lets one Radek of a statement have several rows: VykazId "R", Radek 12 with Spec "A"
    // and with Spec "B" are two different keys. Radek is an integer, so row 9 comes before row 10
    // in key order.
    TableDescBuilder b;
    b.NewTableDesc(u"LAlgorit.DB"_s, 2048);
    b.AddFieldDesc(u"VykazId"_s, String, 3);
    b.AddFieldDesc(u"Radek"_s, Int32);
    b.AddFieldDesc(u"Spec"_s, String, 1);
    b.AddFieldDesc(u"Tisk"_s, Bool);
    b.AddFieldDesc(u"Oznaceni"_s, String, 8);
    b.AddFieldDesc(u"Text"_s, String, 80);
    // The formula has to fit into 255 characters; the table has no continuation field for a longer
    // one.
    b.AddFieldDesc(u"Vzorec"_s, String, 255);
    b.AddFieldDesc(u"Hodnota"_s, Float);
    b.AddFieldDesc(u"MinulaHodnota"_s, Float);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"VykazId"_s, u"Radek"_s, u"Spec"_s});
    return b.Finish();
}

// Document series with their numbering and totals.
TableDef TableLdoklady()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Ldoklady.DB"_s, 4096);
    b.AddFieldDesc(u"Rada"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    // The next number is text of up to 11 characters, not an integer. Leading zeros are therefore
    // kept, as in "0007", but a plain text comparison puts "10" before "9", so numbers of unequal
    // length cannot be ordered that way.
    b.AddFieldDesc(u"PristiCislo"_s, String, 11);
    // Six characters, the width of the Ucet key in Lrozvrh.DB. Widening the account number there
    // means widening this field too.
    b.AddFieldDesc(u"Ucet"_s, String, 6);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"TypDokladu"_s, String, 2);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"PS"_s, Float);
    b.AddFieldDesc(u"Prijem"_s, Float);
    b.AddFieldDesc(u"Vydej"_s, Float);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Rada"_s});
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Kinds of entries.
TableDef TableLdruhy()
{
    using enum FieldType;
    // Several fields have the width of another table's key: TypDPH as in Lsdph.DB, UcetMD and
    // UcetD as Ucet in Lrozvrh.DB, Sloupec as in LSloupce.DB. The descriptor declares no
    // references between tables, so a code with no matching row is not rejected by this
    // definition.
    TableDescBuilder b;
    b.NewTableDesc(u"Ldruhy.DB"_s, 4096);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    // As wide as Druh, so it can hold the key of another row of this same table.
    b.AddFieldDesc(u"ProtiDruh"_s, String, 5);
    b.AddFieldDesc(u"Obrat"_s, Float);
    b.AddFieldDesc(u"Rozpocet"_s, Float);
    b.AddFieldDesc(u"Zdanovany"_s, Bool);
    b.AddFieldDesc(u"TypPrijmu"_s, String, 1);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Druh"_s});
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// The company's bookkeeping settings, without index.
TableDef TableLFirma()
{
    using enum FieldType;
    // With no key, the descriptor neither limits the table to one row nor gives the rows an order.
    // Code that treats the settings as a single record has to make sure itself that no second row
    // is added.
    TableDescBuilder b;
    b.NewTableDesc(u"LFirma.DB"_s, 2048);
    // Three characters, like the Mena key of Lmeny.DB and LmenyKurzy.DB and the Mena field of
    // Ldoklady.DB.
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"TypMeny"_s, String, 1);
    b.AddFieldDesc(u"PouzitCiziMeny"_s, Bool);
    b.AddFieldDesc(u"PrepMenyPomerem"_s, Bool);
    b.AddFieldDesc(u"DPHSlovensko"_s, Bool);
    // Strediska, Vykony and Zakazky are stored settings and have no influence on which tables
    // exist: Lstred.DB, Lvykony.DB and Lzakazky.DB are in the list whatever these fields hold.
    b.AddFieldDesc(u"Strediska"_s, Bool);
    b.AddFieldDesc(u"Vykony"_s, Bool);
    b.AddFieldDesc(u"Zakazky"_s, Bool);
    b.AddFieldDesc(u"ZastupceJmeno"_s, String, 20);
    b.AddFieldDesc(u"ZastupcePrijmeni"_s, String, 25);
    b.AddFieldDesc(u"ZastupcePostaveni"_s, String, 30);
    b.AddFieldDesc(u"TskpFU"_s, String, 30);
    b.AddFieldDesc(u"TskpZP"_s, String, 60);
    b.AddFieldDesc(u"TskpZPKod"_s, String, 3);
    b.AddFieldDesc(u"TskpOsszVS"_s, String, 12);
    b.AddFieldDesc(u"DatumZahajeni"_s, Date);
    b.AddFieldDesc(u"TextNadKlic"_s, Int32);
    b.AddFieldDesc(u"TextPodKlic"_s, Int32);
    // This and the other String fields of 5 whose names begin with Druh have the width of the Druh
    // key in Ldruhy.DB, and have to grow with it.
    b.AddFieldDesc(u"DruhPS"_s, String, 5);
    b.AddFieldDesc(u"ZdanovaciObdobiOd"_s, Date);
    b.AddFieldDesc(u"ZdanovaciObdobiDo"_s, Date);
    b.AddFieldDesc(u"ObdobiDPHOd"_s, Date);
    b.AddFieldDesc(u"ObdobiDPHDo"_s, Date);
    b.AddFieldDesc(u"ObdobiDPHLockInfo"_s, String, 100);
    b.AddFieldDesc(u"ObdobiDPHUnlockInfo"_s, String, 100);
    b.AddFieldDesc(u"ObdobiDPHLocked"_s, Bool);
    // A second pair of dates beside ObdobiDPHOd and ObdobiDPHDo, with the same type, so an earlier
    // range can be held while the current pair changes.
    b.AddFieldDesc(u"ObdobiDPHOdOld"_s, Date);
    b.AddFieldDesc(u"ObdobiDPHDoOld"_s, Date);
    b.AddFieldDesc(u"ZpracovavaneObdobiOd"_s, Date);
    b.AddFieldDesc(u"ZpracovavaneObdobiDo"_s, Date);
    b.AddFieldDesc(u"SledovaneObdobiOd"_s, Date);
    b.AddFieldDesc(u"SledovaneObdobiDo"_s, Date);
    b.AddFieldDesc(u"SplatnostPohl"_s, Int32);
    b.AddFieldDesc(u"TolerovanaSplat"_s, Int32);
    b.AddFieldDesc(u"BlizkaSplat"_s, Int32);
    b.AddFieldDesc(u"ImplKonSym"_s, String, 4);
    b.AddFieldDesc(u"ImplZpusobUctovani"_s, String, 1);
    b.AddFieldDesc(u"ZaokDPHNahoru"_s, Bool);
    b.AddFieldDesc(u"ZaokCelkem"_s, Int32);
    b.AddFieldDesc(u"PocitatDPHZPol"_s, Bool);
    b.AddFieldDesc(u"PristiCisloFirmy"_s, String, 5);
    b.AddFieldDesc(u"SlozenkySKod"_s, String, 2);
    b.AddFieldDesc(u"SlozenkyTrKod"_s, String, 3);
    b.AddFieldDesc(u"DruhProPostPoplatky"_s, String, 5);
    b.AddFieldDesc(u"DatumCasZmenyDeniku"_s, Timestamp);
    b.AddFieldDesc(u"UctNedoplatkuRozdil"_s, Float);
    // From here to UcetHV, and again in UcetVnitrniZuctovani, each account field is 6 characters
    // wide, like the Ucet key of Lrozvrh.DB.
    b.AddFieldDesc(u"UcetNedoplatkuVynosy"_s, String, 6);
    b.AddFieldDesc(u"UcetNedoplatkuNaklady"_s, String, 6);
    b.AddFieldDesc(u"UcetKurzRozVynosy"_s, String, 6);
    b.AddFieldDesc(u"UcetKurzRozNaklady"_s, String, 6);
    b.AddFieldDesc(u"UcetZalohyPrijate"_s, String, 6);
    b.AddFieldDesc(u"UcetZalohyPoskytnute"_s, String, 6);
    b.AddFieldDesc(u"UcetZiskuAZtrat"_s, String, 6);
    b.AddFieldDesc(u"UcetKonecnyRozvazny"_s, String, 6);
    b.AddFieldDesc(u"UcetPocatecniRozvazny"_s, String, 6);
    b.AddFieldDesc(u"UcetHV"_s, String, 6);
    b.AddFieldDesc(u"DruhFAP"_s, String, 5);
    b.AddFieldDesc(u"DruhFAV"_s, String, 5);
    b.AddFieldDesc(u"DruhZFAP"_s, String, 5);
    b.AddFieldDesc(u"DruhZFAV"_s, String, 5);
    b.AddFieldDesc(u"DruhOstatniPohl"_s, String, 5);
    b.AddFieldDesc(u"DruhOstatniZav"_s, String, 5);
    b.AddFieldDesc(u"PelornDosPrgPath"_s, String, 128);
    b.AddFieldDesc(u"PelornDosFirma"_s, String, 128);
    b.AddFieldDesc(u"PelornDosDataDir"_s, String, 128);
    b.AddFieldDesc(u"PredmetPodnikaniHlavni"_s, String, 80);
    b.AddFieldDesc(u"PredmetPodnikaniDalsi"_s, String, 80);
    b.AddFieldDesc(u"MaxProcRozdilDPHPrizn"_s, Float);
    b.AddFieldDesc(u"RejstrikZapsana"_s, Bool);
    b.AddFieldDesc(u"RejstrikSoud"_s, String, 40);
    b.AddFieldDesc(u"RejstrikDatum"_s, Date);
    b.AddFieldDesc(u"RejstrikZnacka"_s, String, 20);
    b.AddFieldDesc(u"PridavatTextyDoSez"_s, Bool);
    b.AddFieldDesc(u"DoplnovatText"_s, Bool);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"ObjTextNadKlic"_s, Int32);
    b.AddFieldDesc(u"ObjTextPodKlic"_s, Int32);
    // UcetniObdobiOd and UcetniObdobiDo are Timestamps, while the other ranges of this table are
    // Dates. A Timestamp carries a time of day, so an end of 31 December 00:00 lies before an
    // entry made at noon that day; compare the date parts when mixing the two.
    b.AddFieldDesc(u"UcetniObdobiOd"_s, Timestamp);
    b.AddFieldDesc(u"UcetniObdobiDo"_s, Timestamp);
    b.AddFieldDesc(u"NeniUcetniJednotkou"_s, Bool);
    // The Filler fields stand in the middle of the list, with further settings after them. Address
    // the fields by name, since inserting or removing one shifts the position of those that
    // follow.
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    b.AddFieldDesc(u"Filler4"_s, Bool);
    b.AddFieldDesc(u"Filler5"_s, Date);
    b.AddFieldDesc(u"Filler6"_s, Date);
    b.AddFieldDesc(u"Filler7"_s, Int32);
    b.AddFieldDesc(u"Intrastat"_s, Bool);
    b.AddFieldDesc(u"FullIntrastat"_s, Bool);
    b.AddFieldDesc(u"OKEC"_s, String, 10);
    b.AddFieldDesc(u"OKEC1"_s, String, 10);
    b.AddFieldDesc(u"KodFU"_s, String, 3);
    b.AddFieldDesc(u"TskpOsszVSFirma"_s, String, 12);
    b.AddFieldDesc(u"FillerA1"_s, String, 20);
    b.AddFieldDesc(u"FillerA2"_s, String, 20);
    b.AddFieldDesc(u"DPHZaokMist"_s, Int32);
    b.AddFieldDesc(u"TextRecPopl"_s, String, 50);
    b.AddFieldDesc(u"OznDPHRecPopl"_s, String, 2);
    b.AddFieldDesc(u"CheckVS"_s, Bool);
    b.AddFieldDesc(u"PravniForma"_s, String, 3);
    b.AddFieldDesc(u"UcetVnitrniZuctovani"_s, String, 6);
    b.AddFieldDesc(u"EPCSSZVarSym"_s, String, 20);
    // The login and password of the social-security e-submission. The fields stay for the
    // conversion of older data; the password is never to be stored here in the clear.
    b.AddFieldDesc(u"EPCSSZUsrID"_s, String, 20);
    b.AddFieldDesc(u"EPCSSZPswd"_s, String, 40);
    b.AddFieldDesc(u"VerzeProgramu"_s, String, 12);
    // No primary key and no index.
    return b.Finish();
}

// The company's own bank accounts.
TableDef TableLFirmaUc()
{
    using enum FieldType;
    // The key is the 5-character NazevUctu, not the account number. The same BaUcet and KodBanky
    // can therefore be entered under two names, and a search by account number may find both.
    TableDescBuilder b;
    b.NewTableDesc(u"LFirmaUc.DB"_s, 4096);
    b.AddFieldDesc(u"NazevUctu"_s, String, 5);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Hlavni"_s, Bool);
    b.AddFieldDesc(u"Misto"_s, String, 30);
    b.AddFieldDesc(u"ZkrNazev"_s, String, 20);
    b.AddFieldDesc(u"PouzivaHB"_s, Bool);
    b.AddFieldDesc(u"FormatHB"_s, String, 10);
    b.AddFieldDesc(u"ZkrIdentifikace"_s, String, 4);
    b.AddFieldDesc(u"CisloKlienta"_s, String, 10);
    b.AddFieldDesc(u"CisloPobocky"_s, String, 3);
    // IntervalOd and IntervalDo are text. Compared as text, "9" is greater than "10", while "009"
    // and "010" compare correctly, so bounds need equal length or a conversion to numbers first.
    b.AddFieldDesc(u"IntervalOd"_s, String, 3);
    b.AddFieldDesc(u"IntervalDo"_s, String, 3);
    b.AddFieldDesc(u"PevnaCastKlice"_s, String, 6);
    b.AddFieldDesc(u"CisloStanice"_s, String, 6);
    b.AddFieldDesc(u"IdentPorizovatele"_s, String, 20);
    b.AddFieldDesc(u"CestaProPP"_s, String, 128);
    b.AddFieldDesc(u"CestaKVypisu"_s, String, 128);
    b.AddFieldDesc(u"PresunoutVypisPoZprac"_s, Bool);
    b.AddFieldDesc(u"CestaProPresunVypisu"_s, String, 128);
    b.AddFieldDesc(u"CestaKeKomunikSW"_s, String, 128);
    // As wide as Rada, the key of Ldoklady.DB.
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"SWIFT"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    b.AddFieldDesc(u"Filler4"_s, Bool);
    b.AddFieldDesc(u"Filler5"_s, Int32);
    b.AddPrimaryKey({u"NazevUctu"_s});
    return b.Finish();
}

// The named key generators: Nazev names the generator (a table name), DalsiHodnota is the next
// value.
TableDef TableLKlice()
{
    using enum FieldType;
    // The key allows one row per Nazev, so each generator has a single counter. Code that takes a
    // value has to store the following one before anybody else reads the row, or two records
    // receive the same number. The names have to fit into 20 characters.
    TableDescBuilder b;
    b.NewTableDesc(u"LKlice.DB"_s, 4096);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    // Int32 ends at 2147483647, which is also the last value a generator can hold.
    b.AddFieldDesc(u"DalsiHodnota"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Nazev"_s});
    return b.Finish();
}

// Memo texts referred to by integer memo keys of other tables (Klic, text in Poznamka).
TableDef TableLMemo()
{
    using enum FieldType;
    // Other tables hold only the Klic, and no reference is declared. Deleting a row here leaves
    // their numbers pointing at nothing, and a Klic used again would attach the new text to the
    // old records.
    TableDescBuilder b;
    b.NewTableDesc(u"LMemo.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Poznamka"_s, BlobMemo, 40);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    return b.Finish();
}

// Currencies.
TableDef TableLmeny()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Lmeny.DB"_s, 4096);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    // A single rate for each currency, since Mena alone is the key; rates for particular days are
    // kept in LmenyKurzy.DB.
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"Stat"_s, String, 4);
    b.AddFieldDesc(u"NazevStatu"_s, String, 30);
    b.AddFieldDesc(u"EMU"_s, Bool);
    b.AddFieldDesc(u"PrepKoef"_s, Float);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Mena"_s});
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixStat"_s, {u"Stat"_s}, ixCaseInsensitive | ixMaintained);
    // EMU is Bool, so this index splits the currencies into two groups rather than finding a
    // single row. Lsdph.DB has an index of the same name on another field; an index name has
    // meaning only together with its table.
    b.AddIndexDesc(u"PracIndex"_s, {u"EMU"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Exchange rates per currency and date.
TableDef TableLmenyKurzy()
{
    using enum FieldType;
    // Datum is a Date without a time, so a currency has at most one rate per day: a second row for
    // the same Mena and day violates the key and has to be written as a change. With Mena first,
    // the rates of one currency follow each other by date, which suits a search for the latest
    // rate up to a given day.
    TableDescBuilder b;
    b.NewTableDesc(u"LmenyKurzy.DB"_s, 2048);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Mena"_s, u"Datum"_s});
    return b.Finish();
}

// The chart of accounts with the account turnovers.
TableDef TableLrozvrh()
{
    using enum FieldType;
    // Ucet is the key that sets the width of 6 used for account fields in Ldoklady.DB, Ldruhy.DB,
    // LFirma.DB and Lsdph.DB. A longer account number needs all of them changed.
    TableDescBuilder b;
    b.NewTableDesc(u"Lrozvrh.DB"_s, 4096);
    b.AddFieldDesc(u"Ucet"_s, String, 6);
    b.AddFieldDesc(u"SU"_s, String, 3);
    b.AddFieldDesc(u"AU"_s, String, 3);
    b.AddFieldDesc(u"Nazev"_s, String, 60);
    b.AddFieldDesc(u"TypUctu"_s, String, 1);
    b.AddFieldDesc(u"PSMD"_s, Float);
    b.AddFieldDesc(u"PSD"_s, Float);
    // The turnovers are ordinary stored fields. The definition contains no rule that computes
    // them, so they are only as current as the last write.
    b.AddFieldDesc(u"ObratMD"_s, Float);
    b.AddFieldDesc(u"ObratD"_s, Float);
    b.AddFieldDesc(u"PocetAU"_s, Int32);
    b.AddFieldDesc(u"Saldokontni"_s, Bool);
    b.AddFieldDesc(u"Danovy"_s, Bool);
    b.AddFieldDesc(u"VykazAU"_s, Bool);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Ucet"_s});
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// VAT types.
TableDef TableLsdph()
{
    using enum FieldType;
    // TypDPH is as wide as the field of that name in Ldruhy.DB. The four Ucet fields that follow
    // are 6 wide, like the Ucet key of Lrozvrh.DB.
    TableDescBuilder b;
    b.NewTableDesc(u"Lsdph.DB"_s, 4096);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 60);
    b.AddFieldDesc(u"Plneni"_s, String, 1);
    b.AddFieldDesc(u"Zahranicni"_s, Bool);
    b.AddFieldDesc(u"UcetDPHs"_s, String, 6);
    b.AddFieldDesc(u"UcetDPHz"_s, String, 6);
    b.AddFieldDesc(u"UcetProtiDPHs"_s, String, 6);
    b.AddFieldDesc(u"UcetProtiDPHz"_s, String, 6);
    // The Radek fields come as two sets of five, the plain one and the RadekV11 one, in the same
    // order. Each is text of 3 characters, so a row label need not be a pure number.
    b.AddFieldDesc(u"RadekZaklad0"_s, String, 3);
    b.AddFieldDesc(u"RadekZakladS"_s, String, 3);
    b.AddFieldDesc(u"RadekDanS"_s, String, 3);
    b.AddFieldDesc(u"RadekZakladZ"_s, String, 3);
    b.AddFieldDesc(u"RadekDanZ"_s, String, 3);
    b.AddFieldDesc(u"RadekV11Zaklad0"_s, String, 3);
    b.AddFieldDesc(u"RadekV11ZakladS"_s, String, 3);
    b.AddFieldDesc(u"RadekV11DanS"_s, String, 3);
    b.AddFieldDesc(u"RadekV11ZakladZ"_s, String, 3);
    b.AddFieldDesc(u"RadekV11DanZ"_s, String, 3);
    b.AddFieldDesc(u"TypDokladuDPH"_s, String, 1);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"EU"_s, Bool);
    // The ERadek fields are 4 wide, one more than the Radek fields, so their values do not always
    // fit there. Their order also differs: this set starts with ZakladZ, the x set with ZakladSx.
    // Pair them by name, never by position.
    b.AddFieldDesc(u"ERadekZakladZ"_s, String, 4);
    b.AddFieldDesc(u"ERadekZakladS"_s, String, 4);
    b.AddFieldDesc(u"ERadekZaklad0"_s, String, 4);
    b.AddFieldDesc(u"ERadekDanZ"_s, String, 4);
    b.AddFieldDesc(u"ERadekDanS"_s, String, 4);
    b.AddFieldDesc(u"ERadekZakladSx"_s, String, 4);
    b.AddFieldDesc(u"ERadekZakladZx"_s, String, 4);
    b.AddFieldDesc(u"ERadekZaklad0x"_s, String, 4);
    b.AddFieldDesc(u"ERadekDanZx"_s, String, 4);
    b.AddFieldDesc(u"ERadekDanSx"_s, String, 4);
    b.AddFieldDesc(u"Kraceni"_s, Bool);
    b.AddFieldDesc(u"Skupina"_s, String, 1);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    b.AddFieldDesc(u"Filler4"_s, Bool);
    b.AddPrimaryKey({u"TypDPH"_s});
    // Only ERadekZaklad0x is indexed among the row fields; a search by one of the others has no
    // index to use.
    b.AddIndexDesc(u"PracIndex"_s, {u"ERadekZaklad0x"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// The groups of the VAT record-keeping reports (group, parent group, rows, print flag, name,
// report version, condition).
TableDef TableLSkZazPv()
{
    using enum FieldType;
    // Since there is no key, repeated Skupina or Poradi values are accepted and the table promises
    // no reading order. Code that needs the rows in sequence has to sort them, for instance by
    // Poradi.
    TableDescBuilder b;
    b.NewTableDesc(u"LSkZazPv.DB"_s, 2048);
    b.AddFieldDesc(u"Poradi"_s, Int32);
    b.AddFieldDesc(u"Skupina"_s, String, 5);
    // As wide as Skupina, so it can name another group of the same table. The definition does not
    // check that the parent exists or that the chain of parents ends.
    b.AddFieldDesc(u"Nadskupina"_s, String, 5);
    b.AddFieldDesc(u"Radky"_s, String, 15);
    b.AddFieldDesc(u"Tisknout"_s, Bool);
    b.AddFieldDesc(u"Nazev"_s, String, 80);
    b.AddFieldDesc(u"VerzeSestavy"_s, Int32);
    b.AddFieldDesc(u"Podminka"_s, String, 255);
    b.AddFieldDesc(u"UID"_s, Int32);
    // No primary key and no index.
    return b.Finish();
}

// The same structure as "LSkZazPv.DB"; the VAT types window's command "&Skupiny záznamní
// povinnosti" opens this table through the component of "LSkZazPv.DB" for editing.
TableDef TableLSkZPv11()
{
    using enum FieldType;
    // The nine fields have the same names, order, types and widths as in "LSkZazPv.DB". Change
    // both functions together: a component set up for one table can open the other only while the
    // two agree.
    TableDescBuilder b;
    b.NewTableDesc(u"LSkZPv11.DB"_s, 2048);
    b.AddFieldDesc(u"Poradi"_s, Int32);
    b.AddFieldDesc(u"Skupina"_s, String, 5);
    b.AddFieldDesc(u"Nadskupina"_s, String, 5);
    b.AddFieldDesc(u"Radky"_s, String, 15);
    b.AddFieldDesc(u"Tisknout"_s, Bool);
    b.AddFieldDesc(u"Nazev"_s, String, 80);
    b.AddFieldDesc(u"VerzeSestavy"_s, Int32);
    b.AddFieldDesc(u"Podminka"_s, String, 255);
    b.AddFieldDesc(u"UID"_s, Int32);
    // No primary key and no index.
    return b.Finish();
}

// Columns of the cash journal with their budgets.
TableDef TableLSloupce()
{
    using enum FieldType;
    // Sloupec has the width of the Sloupec field in Ldruhy.DB. Turnover and budget sit in the same
    // row, so comparing them needs no second table.
    TableDescBuilder b;
    b.NewTableDesc(u"LSloupce.DB"_s, 4096);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Typ"_s, String, 2);
    b.AddFieldDesc(u"Obrat"_s, Float);
    b.AddFieldDesc(u"PS"_s, Float);
    b.AddFieldDesc(u"Rozpocet"_s, Float);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Sloupec"_s});
    return b.Finish();
}

// Cost centres.
TableDef TableLstred()
{
    using enum FieldType;
    // Lvykony.DB and Lzakazky.DB follow the same pattern: a short code as key, a Nazev of 30, and
    // a case-insensitive index on Nazev. Nazev is not unique, so only the code identifies a row.
    TableDescBuilder b;
    b.NewTableDesc(u"Lstred.DB"_s, 2048);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Stredisko"_s});
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// The register of texts offered for completion in data edits.
TableDef TableLtexty()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Ltexty.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Text"_s, String, 255);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // The primary key already sorts Klic upwards; this index sorts it downwards. With the keys 1,
    // 2 and 3 its first row is 3, so the highest key in use is found without reading the table
    // through.
    b.AddIndexDesc(u"Klic"_s, {u"Klic"_s}, ixDescending | ixMaintained);
    // Without ixCaseInsensitive, texts that differ only in letter case are separate entries in
    // this index, so it does not serve a search that ignores case. The two indexes of this table
    // bear the name of their field, unlike the case-insensitive ones elsewhere in the list.
    b.AddIndexDesc(u"Text"_s, {u"Text"_s}, ixMaintained);
    return b.Finish();
}

// Account classes.
TableDef TableLtridy()
{
    using enum FieldType;
    // The one-character key allows one row per class. TypUctu has the same width as in Lrozvrh.DB,
    // so a value can be carried from the class to an account unchanged.
    TableDescBuilder b;
    b.NewTableDesc(u"Ltridy.DB"_s, 4096);
    b.AddFieldDesc(u"Trida"_s, String, 1);
    b.AddFieldDesc(u"Nazev"_s, String, 60);
    b.AddFieldDesc(u"TypUctu"_s, String, 1);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Trida"_s});
    return b.Finish();
}

// Activities.
TableDef TableLvykony()
{
    using enum FieldType;
    // Vykon is 5 characters wide, like Stredisko in Lstred.DB.
    TableDescBuilder b;
    b.NewTableDesc(u"Lvykony.DB"_s, 2048);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Vykon"_s});
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Jobs.
TableDef TableLzakazky()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Lzakazky.DB"_s, 2048);
    // At 12 characters the widest code of the three similar tables; Stredisko and Vykon have 5, so
    // a field meant for one of those cannot hold every Zakazka.
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Zakazka"_s});
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// The tables in the order the creator makes them: progress step i is table i.
std::vector<TableDef> BuildTablesL()
{
    // The position in this vector is the progress step, so inserting a table in the middle moves
    // the number of each later one. A table function that is not added here is not part of what
    // TablesL returns.
    std::vector<TableDef> tables;
    // Matches the 23 calls below and only spares reallocation; with a wrong number the list would
    // still be complete.
    tables.reserve(23);
    tables.push_back(TableLAdradr());
    tables.push_back(TableLAdresy());
    tables.push_back(TableLAdros());
    tables.push_back(TableLAdruct());
    tables.push_back(TableLAlgorit());
    tables.push_back(TableLdoklady());
    tables.push_back(TableLdruhy());
    tables.push_back(TableLFirma());
    tables.push_back(TableLFirmaUc());
    tables.push_back(TableLKlice());
    tables.push_back(TableLMemo());
    tables.push_back(TableLmeny());
    tables.push_back(TableLmenyKurzy());
    tables.push_back(TableLrozvrh());
    tables.push_back(TableLsdph());
    tables.push_back(TableLSkZazPv());
    tables.push_back(TableLSkZPv11());
    tables.push_back(TableLSloupce());
    tables.push_back(TableLstred());
    tables.push_back(TableLtexty());
    tables.push_back(TableLtridy());
    tables.push_back(TableLvykony());
    tables.push_back(TableLzakazky());
    return tables;
}

}  // namespace

const std::vector<TableDef>& TablesL()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together. The list is const, so callers can keep the reference but cannot alter the
    // definitions for others.
    static const std::vector<TableDef> tables = BuildTablesL();
    return tables;
}

// Supplies the table list and leaves the work to MakeTables, with the caller's progress callback
// and failures pointer passed through as they are.
bool MakeTablesL(Database& db, const TMakeTablesProgress& progress, QStringList* failures)
{
    return MakeTables(db, TablesL(), progress, failures);
}

}  // namespace pelorn::tables
