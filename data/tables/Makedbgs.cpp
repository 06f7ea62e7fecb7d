// The twenty tables of the program data's S part (folder "GDATA\S"): companies, stations, users
// and rights, sessions, data version, key generators, calendar, scheduler, to-dos, client
// management and the dated registers of rates and parameters.

#include "data/tables/MakeTables.h"

#include "platform/db/TableCreator.h"

namespace pelorn::tables {

using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// The list of tax obligations (window "Seznam daňových povinností"): dated entries with a
// description, a system flag and a comment; at most one entry per date.
TableDef TableGDane()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GDane.DB"_s, 2048, u"DBWINUS0"_s);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Popis"_s, String, 255);
    b.AddFieldDesc(u"System"_s, Bool);
    b.AddFieldDesc(u"Comment"_s, BlobMemo, 240);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    b.AddIndexDesc(u"ix_Datum"_s, {u"Datum"_s}, ixUnique | ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// VAT rates valid from a date: the basic and reduced rate with their designations and
// abbreviations and those of the zero rate.
TableDef TableGdph()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Gdph.DB"_s, 2048);
    b.AddFieldDesc(u"DatumOd"_s, Date);
    b.AddFieldDesc(u"SazbaDPHz"_s, Float);
    b.AddFieldDesc(u"SazbaDPHs"_s, Float);
    b.AddFieldDesc(u"OznDPHz"_s, String, 6);
    b.AddFieldDesc(u"OznDPHs"_s, String, 6);
    b.AddFieldDesc(u"OznDPH0"_s, String, 6);
    b.AddFieldDesc(u"ZkrDPHz"_s, String, 2);
    b.AddFieldDesc(u"ZkrDPHs"_s, String, 2);
    b.AddFieldDesc(u"ZkrDPH0"_s, String, 2);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"DatumOd"_s});
    b.AddIndexDesc(u"ixRokD"_s, {u"DatumOd"_s}, ixDescending | ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Pairs of company ID and station ID.
TableDef TableGFIRMAST()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GFIRMAST.DB"_s, 2048);
    b.AddFieldDesc(u"FirmaId"_s, Int32);
    b.AddFieldDesc(u"StaniceId"_s, String, 38);
    b.AddPrimaryKey({u"FirmaId"_s, u"StaniceId"_s});
    return b.Finish();
}

// The companies: one row per company with its ID, designation, name, one-letter kind of
// bookkeeping TypOrganizace, data folder Adresar, times of last use and last backup, the
// shared-data flag SitovaData, names, address, identification numbers, contacts, bank account,
// VAT-payer flags, legal-person flag and a note.
TableDef TableGFIRMY()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GFIRMY.DB"_s, 4096);
    b.AddFieldDesc(u"Id"_s, Int32);
    b.AddFieldDesc(u"Oznaceni"_s, String, 50);
    b.AddFieldDesc(u"Nazev"_s, String, 255);
    b.AddFieldDesc(u"TypOrganizace"_s, String, 1);
    b.AddFieldDesc(u"DatumOtevUcetKnih"_s, Date);
    b.AddFieldDesc(u"Adresar"_s, String, 128);
    b.AddFieldDesc(u"KdyPouziti"_s, Timestamp);
    b.AddFieldDesc(u"KdyZaloha"_s, Timestamp);
    b.AddFieldDesc(u"SitovaData"_s, Bool);
    b.AddFieldDesc(u"ObchJmeno"_s, String, 50);
    b.AddFieldDesc(u"DodatekObJmena"_s, String, 30);
    b.AddFieldDesc(u"Oddeleni"_s, String, 30);
    b.AddFieldDesc(u"Jmeno"_s, String, 20);
    b.AddFieldDesc(u"Prijmeni"_s, String, 25);
    b.AddFieldDesc(u"RodnePrijmeni"_s, String, 25);
    b.AddFieldDesc(u"Titul"_s, String, 20);
    b.AddFieldDesc(u"RodneCislo"_s, String, 11);
    b.AddFieldDesc(u"CisloOP"_s, String, 12);
    b.AddFieldDesc(u"StatniPrislusnost"_s, String, 10);
    b.AddFieldDesc(u"Ulice"_s, String, 40);
    b.AddFieldDesc(u"CisloPopisne"_s, String, 10);
    b.AddFieldDesc(u"CisloOrientacni"_s, String, 10);
    b.AddFieldDesc(u"POBox"_s, String, 15);
    b.AddFieldDesc(u"PSC"_s, String, 10);
    b.AddFieldDesc(u"Misto"_s, String, 30);
    b.AddFieldDesc(u"Okres"_s, String, 20);
    b.AddFieldDesc(u"Stat"_s, String, 20);
    b.AddFieldDesc(u"ICO"_s, String, 8);
    b.AddFieldDesc(u"DIC"_s, String, 14);
    b.AddFieldDesc(u"UTO"_s, String, 4);
    b.AddFieldDesc(u"Telefon"_s, String, 25);
    b.AddFieldDesc(u"Fax"_s, String, 25);
    b.AddFieldDesc(u"Mobil"_s, String, 25);
    b.AddFieldDesc(u"Email"_s, String, 35);
    b.AddFieldDesc(u"WWW"_s, String, 35);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    // Holds the ledger's main bank account number, as wide as LFirmaUc.DB BaUcet.
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"NazevBaUctu"_s, String, 5);
    b.AddFieldDesc(u"MistoBaUctu"_s, String, 30);
    b.AddFieldDesc(u"PlatDPH"_s, Bool);
    b.AddFieldDesc(u"CtvrtletniPlatceDPH"_s, Bool);
    b.AddFieldDesc(u"AktualJazVer"_s, Bool);
    b.AddFieldDesc(u"PravnickaOsoba"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, BlobMemo, 1);
    b.AddPrimaryKey({u"Id"_s});
    return b.Finish();
}

// Calendar days: date, name day, event, name, holiday and reminder flags and a note.
TableDef TableGKALEND()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GKALEND.DB"_s, 2048);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Dan"_s, String, 20);
    b.AddFieldDesc(u"Akce"_s, String, 40);
    b.AddFieldDesc(u"Jmeno"_s, String, 20);
    b.AddFieldDesc(u"Svatek"_s, Bool);
    b.AddFieldDesc(u"Upozornit"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Datum"_s});
    b.AddIndexDesc(u"PracIndex"_s, {u"Dan"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Key generators of the program data: the next value per name.
TableDef TableGKlice()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GKlice.DB"_s, 2048);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"DalsiHodnota"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Nazev"_s});
    return b.Finish();
}

// Clients of the client management for tax advisers (window "Správa klientů"): designation, name,
// code, active flag, for each kind of processed return a processed flag and a state, document
// folder, note and contacts.
TableDef TableGKLIENTI()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GKLIENTI.DB"_s, 4096);
    b.AddFieldDesc(u"Id"_s, Int32);
    b.AddFieldDesc(u"Oznaceni"_s, String, 50);
    b.AddFieldDesc(u"Nazev"_s, String, 255);
    b.AddFieldDesc(u"Kod"_s, String, 15);
    b.AddFieldDesc(u"Aktivni"_s, Bool);
    b.AddFieldDesc(u"ZpracDPFOA"_s, Bool);
    b.AddFieldDesc(u"StavDPFOA"_s, String, 1);
    b.AddFieldDesc(u"ZpracDPFOB"_s, Bool);
    b.AddFieldDesc(u"StavDPFOB"_s, String, 1);
    b.AddFieldDesc(u"ZpracDPFOZC"_s, Bool);
    b.AddFieldDesc(u"StavDPFOZC"_s, String, 1);
    b.AddFieldDesc(u"ZpracDPPO"_s, Bool);
    b.AddFieldDesc(u"StavDPPO"_s, String, 1);
    b.AddFieldDesc(u"ZpracDS"_s, Bool);
    b.AddFieldDesc(u"StavDS"_s, String, 1);
    b.AddFieldDesc(u"ZpracDPH"_s, Bool);
    b.AddFieldDesc(u"StavDPH"_s, String, 1);
    b.AddFieldDesc(u"ZpracSD"_s, Bool);
    b.AddFieldDesc(u"StavSD"_s, String, 1);
    b.AddFieldDesc(u"ZpracU1"_s, Bool);
    b.AddFieldDesc(u"StavU1"_s, String, 1);
    b.AddFieldDesc(u"ZpracU2"_s, Bool);
    b.AddFieldDesc(u"StavU2"_s, String, 1);
    b.AddFieldDesc(u"ZpracU3"_s, Bool);
    b.AddFieldDesc(u"StavU3"_s, String, 1);
    b.AddFieldDesc(u"ZpracU4"_s, Bool);
    b.AddFieldDesc(u"StavU4"_s, String, 1);
    b.AddFieldDesc(u"ZpracU5"_s, Bool);
    b.AddFieldDesc(u"StavU5"_s, String, 1);
    b.AddFieldDesc(u"ZpracUC"_s, Bool);
    b.AddFieldDesc(u"AdresarDokum"_s, String, 255);
    b.AddFieldDesc(u"Poznamka"_s, String, 255);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"Prijmeni"_s, String, 25);
    b.AddFieldDesc(u"ICO"_s, String, 8);
    b.AddFieldDesc(u"DIC"_s, String, 14);
    b.AddFieldDesc(u"Telefon"_s, String, 25);
    b.AddFieldDesc(u"Mobil"_s, String, 25);
    b.AddFieldDesc(u"Email"_s, String, 35);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Id"_s});
    b.AddIndexDesc(u"ixKod"_s, {u"Kod"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixNazev"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixOznaceni"_s, {u"Oznaceni"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Dated entries per client of the client management: abbreviation, text, amount and paid flag.
TableDef TableGKLIENTIDK()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GKLIENTIDK.DB"_s, 2048);
    b.AddFieldDesc(u"Id"_s, Int32);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Zkratka"_s, String, 15);
    b.AddFieldDesc(u"Text"_s, String, 255);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"Uhrazeno"_s, Bool);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Several dated payment-calendar rows per client; the leading Id finds a client's rows.
    b.AddPrimaryKey({u"Id"_s, u"Datum"_s});
    return b.Finish();
}

// Sickness-insurance parameters valid from a date.
TableDef TableGNDPAR()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GNDPAR.DB"_s, 2048);
    b.AddFieldDesc(u"DatumOd"_s, Date);
    b.AddFieldDesc(u"NPVseobecVymZakl"_s, Float);
    b.AddFieldDesc(u"NPPrepKoef"_s, Float);
    b.AddFieldDesc(u"NPNahradaMKoef"_s, Float);
    b.AddFieldDesc(u"NPNemRedSaz1"_s, Float);
    b.AddFieldDesc(u"NPNemRedSaz2"_s, Float);
    b.AddFieldDesc(u"NPNemRedSaz3"_s, Float);
    b.AddFieldDesc(u"NPNMRedSaz1"_s, Float);
    b.AddFieldDesc(u"NPNMRedSaz2"_s, Float);
    b.AddFieldDesc(u"NPNMRedSaz3"_s, Float);
    b.AddFieldDesc(u"NPSaz1"_s, Float);
    b.AddFieldDesc(u"NPSaz2"_s, Float);
    b.AddFieldDesc(u"NPSaz3"_s, Float);
    b.AddFieldDesc(u"NPNMDnyPasmo1"_s, Int32);
    b.AddFieldDesc(u"NPNMDnyPasmo2"_s, Int32);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"DatumOd"_s});
    b.AddIndexDesc(u"IxRokD"_s, {u"DatumOd"_s}, ixDescending | ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Depreciation rates valid from a date per depreciation group and rate increase.
TableDef TableGOdpSaz()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GOdpSaz.DB"_s, 2048);
    b.AddFieldDesc(u"DatumOd"_s, Date);
    b.AddFieldDesc(u"OdpSkupina"_s, String, 2);
    b.AddFieldDesc(u"ZvyseniSazProc"_s, Int32);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"DobaOdepisovani"_s, Int32);
    b.AddFieldDesc(u"SazbaPrvniRok"_s, Float);
    b.AddFieldDesc(u"SazbaDalsiRoky"_s, Float);
    b.AddFieldDesc(u"SazbaZvysenaCena"_s, Float);
    b.AddFieldDesc(u"KoefPrvniRok"_s, Float);
    b.AddFieldDesc(u"KoefDalsiRoky"_s, Float);
    b.AddFieldDesc(u"KoefZvysCena"_s, Float);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerA1"_s, String, 10);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddPrimaryKey({u"DatumOd"_s, u"OdpSkupina"_s, u"ZvyseniSazProc"_s});
    b.AddIndexDesc(u"ixDatumOdD"_s, {u"DatumOd"_s, u"OdpSkupina"_s}, ixDescending | ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Yearly tax and insurance parameters valid from a date.
TableDef TableGparrok()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Gparrok.DB"_s, 2048);
    b.AddFieldDesc(u"DatumOd"_s, Date);
    b.AddFieldDesc(u"NezdanitelneMinimum"_s, Float);
    b.AddFieldDesc(u"Dite"_s, Float);
    b.AddFieldDesc(u"Manzelka"_s, Float);
    b.AddFieldDesc(u"CastInvalDuchod"_s, Float);
    b.AddFieldDesc(u"InvalDuchod"_s, Float);
    b.AddFieldDesc(u"ZTPP"_s, Float);
    b.AddFieldDesc(u"Student"_s, Float);
    b.AddFieldDesc(u"SOCPojistneP"_s, Float);
    b.AddFieldDesc(u"SOCMinZaklad"_s, Float);
    b.AddFieldDesc(u"SOCMaxZaklad"_s, Float);
    b.AddFieldDesc(u"SOCPodnikatel"_s, Float);
    b.AddFieldDesc(u"ZDRPojistneP"_s, Float);
    b.AddFieldDesc(u"ZDRPodnikatel"_s, Float);
    b.AddFieldDesc(u"ZDRMinZaklad"_s, Float);
    b.AddFieldDesc(u"ZDRMaxZaklad"_s, Float);
    b.AddFieldDesc(u"ZDRDuchodce"_s, Float);
    b.AddFieldDesc(u"ZDRMinPrijNP"_s, Float);
    b.AddFieldDesc(u"SrazkovaDan"_s, Float);
    b.AddFieldDesc(u"SazZDanDoSD"_s, Float);
    b.AddFieldDesc(u"SazZDanNadSD"_s, Float);
    b.AddFieldDesc(u"MaxCastkaM"_s, Float);
    b.AddFieldDesc(u"ZPS"_s, Float);
    b.AddFieldDesc(u"ZPSTZP"_s, Float);
    b.AddFieldDesc(u"DanZvyhMax"_s, Float);
    b.AddFieldDesc(u"DanZvyhMin"_s, Float);
    b.AddFieldDesc(u"DenniSazbaSD"_s, Float);
    b.AddFieldDesc(u"SnizeniSDZemStr"_s, Float);
    b.AddFieldDesc(u"DPPOSazba1"_s, Float);
    b.AddFieldDesc(u"DPPOSazba2"_s, Float);
    b.AddFieldDesc(u"SazbaZaklPodn"_s, Float);
    b.AddFieldDesc(u"SazbaNPOdSP"_s, Float);
    b.AddFieldDesc(u"SazbaZahranici1"_s, Float);
    b.AddFieldDesc(u"SazbaZahranici2"_s, Float);
    b.AddFieldDesc(u"LimitOznPovin"_s, Float);
    b.AddFieldDesc(u"DarMinProc"_s, Float);
    b.AddFieldDesc(u"DarMinKc"_s, Float);
    b.AddFieldDesc(u"DarMaxProc"_s, Float);
    b.AddFieldDesc(u"PenzMaxKc"_s, Float);
    b.AddFieldDesc(u"ZivPojMaxKc"_s, Float);
    b.AddFieldDesc(u"NDMax1"_s, Float);
    b.AddFieldDesc(u"NDMax2"_s, Float);
    b.AddFieldDesc(u"NDMaxProc"_s, Float);
    b.AddFieldDesc(u"NDRedDny"_s, Float);
    b.AddFieldDesc(u"NDRedProc"_s, Float);
    b.AddFieldDesc(u"NDSazba1"_s, Float);
    b.AddFieldDesc(u"NDSazba2"_s, Float);
    b.AddFieldDesc(u"NDSazba3"_s, Float);
    b.AddFieldDesc(u"NDSazba4"_s, Float);
    b.AddFieldDesc(u"NDNemDny"_s, Float);
    b.AddFieldDesc(u"NDNemDny2"_s, Float);
    b.AddFieldDesc(u"NDNemDny3"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"DatumOd"_s});
    b.AddIndexDesc(u"IxRokD"_s, {u"DatumOd"_s}, ixDescending | ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Road-tax rates by year, number of axles and weight.
TableDef TableGparsd()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Gparsd.DB"_s, 2048);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"PocetNaprav"_s, Int32);
    b.AddFieldDesc(u"Hmotnost"_s, Float);
    b.AddFieldDesc(u"Sazba"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Rok"_s, u"PocetNaprav"_s, u"Hmotnost"_s});
    b.AddIndexDesc(u"IxRokD"_s, {u"Rok"_s}, ixDescending | ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Station sessions: user, station, program path, computer name, Windows user, IP address, logon
// and logoff times.
TableDef TableGSession()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GSession.DB"_s, 2048);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"IDUser"_s, Int32);
    b.AddFieldDesc(u"IDStanice"_s, String, 38);
    b.AddFieldDesc(u"MyPath"_s, String, 255);
    b.AddFieldDesc(u"MyPCName"_s, String, 60);
    b.AddFieldDesc(u"MyWinUser"_s, String, 60);
    // Room for an IPv6 address in text form.
    b.AddFieldDesc(u"MyIPAdresa"_s, String, 45);
    b.AddFieldDesc(u"CasPrihlaseni"_s, Timestamp);
    b.AddFieldDesc(u"CasOdhlaseni"_s, Timestamp);
    b.AddPrimaryKey({u"ID"_s});
    b.AddIndexDesc(u"DleOdhlaseni"_s, {u"CasOdhlaseni"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Events of the scheduler (start, finish, recurrence, reminder, state, label colour).
TableDef TableGSchedule()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GSchedule.DB"_s, 4096);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"ParentID"_s, Int32);
    b.AddFieldDesc(u"Type"_s, Int32);
    b.AddFieldDesc(u"Start"_s, Timestamp);
    b.AddFieldDesc(u"Finish"_s, Timestamp);
    b.AddFieldDesc(u"Options"_s, Int32);
    b.AddFieldDesc(u"Captions"_s, String, 255);
    b.AddFieldDesc(u"RecurrenceIndex"_s, Int32);
    b.AddFieldDesc(u"RecurrenceInfo"_s, BlobBinary);
    b.AddFieldDesc(u"ResourceID"_s, BlobBinary);
    b.AddFieldDesc(u"Location"_s, String, 255);
    b.AddFieldDesc(u"Message"_s, String, 255);
    b.AddFieldDesc(u"ReminderDate"_s, Timestamp);
    b.AddFieldDesc(u"ReminderMinutes"_s, Int32);
    b.AddFieldDesc(u"State"_s, Int32);
    b.AddFieldDesc(u"LabelColor"_s, Int32);
    b.AddFieldDesc(u"ActualStart"_s, Timestamp);
    b.AddFieldDesc(u"ActualFinish"_s, Timestamp);
    b.AddFieldDesc(u"SyncIDField"_s, String, 255);
    b.AddFieldDesc(u"FileNameSound"_s, String, 240);
    b.AddPrimaryKey({u"Klic"_s, u"ParentID"_s});
    return b.Finish();
}

// To-do items.
TableDef TableGTodo()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GTodo.DB"_s, 2048, u"DBWINUS0"_s);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"ResourceID"_s, Int32);
    b.AddFieldDesc(u"Complete"_s, Bool);
    b.AddFieldDesc(u"Description"_s, String, 255);
    b.AddFieldDesc(u"Detail"_s, BlobMemo, 240);
    b.AddFieldDesc(u"CreatedOn"_s, Date);
    b.AddFieldDesc(u"Priority"_s, Int32);
    b.AddFieldDesc(u"Category"_s, Int32);
    b.AddFieldDesc(u"CompleteOn"_s, Date);
    b.AddFieldDesc(u"DueDate"_s, Date);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    b.AddIndexDesc(u"ix_Resource"_s, {u"ResourceID"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Users: ID, user name (unique), display name, the memo Pohledy, a value derived from the password
// (PwdSign), time of the last change and a row signature (Sign).
TableDef TableGUSR()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GUSR.DB"_s, 2048);
    b.AddFieldDesc(u"ID"_s, Int32);
    b.AddFieldDesc(u"UserName"_s, String, 24);
    b.AddFieldDesc(u"DisplayName"_s, String, 60);
    b.AddFieldDesc(u"Pohledy"_s, BlobMemo, 1);
    // A salted slow hash of the password in its encoded text form (at most 128 characters), empty
    // when the account has no password; never the password itself.
    b.AddFieldDesc(u"PwdSign"_s, String, 128);
    b.AddFieldDesc(u"KdyEdit"_s, Timestamp);
    b.AddFieldDesc(u"Sign"_s, Int32);
    b.AddPrimaryKey({u"ID"_s});
    b.AddIndexDesc(u"ixUserName"_s, {u"UserName"_s}, ixUnique | ixMaintained);
    return b.Finish();
}

// The companies a user may open.
TableDef TableGUSRFI()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GUSRFI.DB"_s, 2048);
    b.AddFieldDesc(u"UserID"_s, Int32);
    b.AddFieldDesc(u"FirmaID"_s, Int32);
    b.AddFieldDesc(u"KdyEdit"_s, Timestamp);
    b.AddFieldDesc(u"Sign"_s, Int32);
    b.AddPrimaryKey({u"UserID"_s, u"FirmaID"_s});
    return b.Finish();
}

// A user's rights per company, access entity and right.
TableDef TableGUSRRI()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GUSRRI.DB"_s, 2048);
    b.AddFieldDesc(u"UserID"_s, Int32);
    b.AddFieldDesc(u"FirmaID"_s, Int32);
    b.AddFieldDesc(u"EntitaID"_s, Int32);
    b.AddFieldDesc(u"RightID"_s, Int32);
    b.AddFieldDesc(u"RightState"_s, Int32);
    b.AddFieldDesc(u"KdyEdit"_s, Timestamp);
    b.AddFieldDesc(u"Sign"_s, Int32);
    b.AddPrimaryKey({u"UserID"_s, u"FirmaID"_s, u"EntitaID"_s, u"RightID"_s});
    b.AddIndexDesc(u"ixFirmaID"_s, {u"FirmaID"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixUserID"_s, {u"UserID"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// The version of the program data and the time they were created.
TableDef TableGVERSION()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GVERSION.DB"_s, 2048);
    b.AddFieldDesc(u"VersionMajor"_s, Int32);
    b.AddFieldDesc(u"VersionMinor"_s, Int32);
    b.AddFieldDesc(u"VersionRelease"_s, Int32);
    b.AddFieldDesc(u"KdyZalozeno"_s, Timestamp);
    // No primary key and no index.
    return b.Finish();
}

// The advance-tax table by year and income band.
TableDef TableGZaldan()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GZaldan.DB"_s, 2048);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"CastkaDo"_s, Float);
    b.AddFieldDesc(u"CastkaOd"_s, Float);
    b.AddFieldDesc(u"Rozdil"_s, Float);
    b.AddFieldDesc(u"Dan"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Rok"_s, u"CastkaDo"_s});
    b.AddIndexDesc(u"IxRokD"_s, {u"Rok"_s}, ixDescending | ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// The tables in the order the creator makes them: progress step i is table i.
std::vector<TableDef> BuildTablesG2()
{
    std::vector<TableDef> tables;
    tables.reserve(20);
    tables.push_back(TableGDane());
    tables.push_back(TableGdph());
    tables.push_back(TableGFIRMAST());
    tables.push_back(TableGFIRMY());
    tables.push_back(TableGKALEND());
    tables.push_back(TableGKlice());
    tables.push_back(TableGKLIENTI());
    tables.push_back(TableGKLIENTIDK());
    tables.push_back(TableGNDPAR());
    tables.push_back(TableGOdpSaz());
    tables.push_back(TableGparrok());
    tables.push_back(TableGparsd());
    tables.push_back(TableGSession());
    tables.push_back(TableGSchedule());
    tables.push_back(TableGTodo());
    tables.push_back(TableGUSR());
    tables.push_back(TableGUSRFI());
    tables.push_back(TableGUSRRI());
    tables.push_back(TableGVERSION());
    tables.push_back(TableGZaldan());
    return tables;
}

}  // namespace

const std::vector<TableDef>& TablesG2()
{
    static const std::vector<TableDef> tables = BuildTablesG2();
    return tables;
}

bool MakeTablesG2(Database& db, const TMakeTablesProgress& progress, QStringList* failures)
{
    return MakeTables(db, TablesG2(), progress, failures);
}

}  // namespace pelorn::tables
