// The nine office-agenda tables of a company (folder "KDATA\S"): vehicles, routes, trips, mail
// book, consumption, official forms and their code lists.

#include "data/tables/MakeTables.h"

#include "platform/db/TableCreator.h"

namespace pelorn::tables {

using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Vehicles.
TableDef TableKauta()
{
    using enum FieldType;
    TableDescBuilder b;
    // The second argument is 4096 for eight of the nine tables in this list; KZasilky alone passes
    // 2048, the value used throughout the fixed-asset list.
    b.NewTableDesc(u"Kauta.DB"_s, 4096);
    // Vozidlo is String 5 here and in Kjizdy, where it is the first part of the key. The lengths
    // must stay equal for trips to be matched to their vehicle.
    b.AddFieldDesc(u"Vozidlo"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"SPZ"_s, String, 10);
    b.AddFieldDesc(u"CisMotoru"_s, String, 20);
    b.AddFieldDesc(u"VIN"_s, String, 50);
    b.AddFieldDesc(u"ObsahValcu"_s, String, 10);
    b.AddFieldDesc(u"Palivo"_s, String, 10);
    b.AddFieldDesc(u"PrumSpotreba"_s, Float);
    b.AddFieldDesc(u"Sazba"_s, Float);
    b.AddFieldDesc(u"PocStavKm"_s, Int32);
    b.AddFieldDesc(u"KonStavTach"_s, Int32);
    // The totals are stored in the vehicle row, and no rule in the definition derives them from
    // Kjizdy. Code that adds, changes or deletes a trip has to see to them itself.
    b.AddFieldDesc(u"CelkemUjeteKm"_s, Int32);
    b.AddFieldDesc(u"CelkemCerpano"_s, Float);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"PocStavNadrze"_s, Float);
    b.AddFieldDesc(u"PlatnostEmise"_s, Date);
    b.AddFieldDesc(u"ObjemNadrze"_s, Float);
    b.AddFieldDesc(u"PlatnostTK"_s, Date);
    b.AddFieldDesc(u"Kategorie"_s, String, 1);
    b.AddFieldDesc(u"SpotrebaSkut"_s, Float);
    b.AddFieldDesc(u"VymenaOleje"_s, Float);
    b.AddFieldDesc(u"Soukrome"_s, Bool);
    b.AddFieldDesc(u"Kontrola"_s, Float);
    b.AddFieldDesc(u"Ridic"_s, String, 10);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Napravy"_s, Int32);
    b.AddFieldDesc(u"Tuny"_s, Float);
    b.AddFieldDesc(u"DatumZarazeni"_s, Date);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    b.AddFieldDesc(u"Filler4"_s, Int32);
    b.AddFieldDesc(u"Filler5"_s, Float);
    b.AddFieldDesc(u"Filler6"_s, Date);
    // Only Vozidlo is unique. SPZ and VIN are ordinary fields, so the table accepts two vehicles
    // with the same value in either.
    b.AddPrimaryKey({u"Vozidlo"_s});
    return b.Finish();
}

// The register of routes.
TableDef TableKcesty()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Kcesty.DB"_s, 4096);
    b.AddFieldDesc(u"Cesta"_s, String, 10);
    b.AddFieldDesc(u"Odkud"_s, String, 30);
    b.AddFieldDesc(u"Kam"_s, String, 30);
    // Vzdalenost is Float here but Int32 in Kjizdy. A route of 12.5 has to become a whole number
    // when it is taken over into a trip.
    b.AddFieldDesc(u"Vzdalenost"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"Pres"_s, String, 30);
    b.AddFieldDesc(u"Ucel"_s, String, 30);
    b.AddFieldDesc(u"TamZpet"_s, Bool);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Int32);
    b.AddFieldDesc(u"Filler4"_s, Float);
    b.AddPrimaryKey({u"Cesta"_s});
    // The index covers the same field as the primary key but runs the other way: routes A1, A2 and
    // B1 are read as B1, A2, A1. It has the same name as the field, so an index lookup and a field
    // lookup both use "Cesta".
    b.AddIndexDesc(u"Cesta"_s, {u"Cesta"_s}, ixDescending | ixMaintained);
    return b.Finish();
}

// Trips of the vehicle log, per vehicle.
TableDef TableKjizdy()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Kjizdy.DB"_s, 4096);
    b.AddFieldDesc(u"Vozidlo"_s, String, 5);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Ridic"_s, String, 10);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Cesta"_s, String, 10);
    // The trip keeps its own Odkud, Kam, Ucel and Pres, each with the length it has in Kcesty, so
    // route texts fit in unchanged. As they are separate values, a later edit of the route does
    // not alter trips already entered.
    b.AddFieldDesc(u"Odkud"_s, String, 30);
    b.AddFieldDesc(u"Kam"_s, String, 30);
    b.AddFieldDesc(u"Ucel"_s, String, 30);
    b.AddFieldDesc(u"Soukrome"_s, Bool);
    b.AddFieldDesc(u"Vzdalenost"_s, Int32);
    // Both readings and Vzdalenost are stored, and nothing here ties them together: for readings
    // 1000 and 1120 the table would accept a Vzdalenost other than 120. Such checks belong to the
    // code that writes the row.
    b.AddFieldDesc(u"PocStavTachometru"_s, Int32);
    b.AddFieldDesc(u"KonStavTachometru"_s, Int32);
    b.AddFieldDesc(u"PHM"_s, Float);
    b.AddFieldDesc(u"PlacenoPHM"_s, Float);
    b.AddFieldDesc(u"Naklady"_s, Float);
    b.AddFieldDesc(u"Stravne"_s, Float);
    b.AddFieldDesc(u"CisloVyuctovani"_s, String, 10);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    // A Time field carries no day, so each time needs its date: CasOdjezdu goes with Datum and
    // CasPrijezdu with DatumPrij. From 22:30 on the 3rd to 01:15 on the 4th is 2 h 45 min, but the
    // times alone would give a negative result.
    b.AddFieldDesc(u"CasOdjezdu"_s, Time);
    b.AddFieldDesc(u"DatumPrij"_s, Date);
    b.AddFieldDesc(u"CasPrijezdu"_s, Time);
    b.AddFieldDesc(u"Pres"_s, String, 30);
    b.AddFieldDesc(u"NakladyPHM"_s, Float);
    b.AddFieldDesc(u"NahradyKm"_s, Float);
    b.AddFieldDesc(u"ZustatekPHMl"_s, Float);
    b.AddFieldDesc(u"TamZpet"_s, Bool);
    b.AddFieldDesc(u"Prives"_s, Bool);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Int32);
    b.AddFieldDesc(u"Filler4"_s, Float);
    b.AddFieldDesc(u"Filler5"_s, Date);
    // Klic is unique per vehicle and not for the whole table. Rows in key order are sorted by
    // Klic, not by Datum, so a listing by date has to be sorted separately; the table has no index
    // for it.
    b.AddPrimaryKey({u"Vozidlo"_s, u"Klic"_s});
    return b.Finish();
}

// The mail book, per mail type.
TableDef TableKposta()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Kposta.DB"_s, 4096);
    b.AddFieldDesc(u"Typ"_s, String, 5);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"EvidencniCislo"_s, String, 10);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"DruhPosty"_s, String, 1);
    b.AddFieldDesc(u"DruhZasilky"_s, String, 5);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    // The company's name and address are kept in the row beside the code in Firma. A mail entry
    // can therefore be shown without looking the company up, and it keeps its text if the
    // company's data change elsewhere.
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    b.AddFieldDesc(u"Vec"_s, String, 80);
    b.AddFieldDesc(u"Pracovnik"_s, String, 5);
    b.AddFieldDesc(u"Vyrizuje"_s, String, 5);
    b.AddFieldDesc(u"TerminVyrizeni"_s, Date);
    b.AddFieldDesc(u"DatumVyrizeni"_s, Date);
    b.AddFieldDesc(u"Poznamka"_s, String, 80);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Typ"_s, u"Klic"_s});
    // This index lists one mail type by date, which the primary key can't do because it goes on
    // with Klic. It isn't declared unique, so several letters of one type can share a day.
    // Ignoring case matters for Typ only, as Datum is not text.
    b.AddIndexDesc(u"ixTypDatum"_s, {u"Typ"_s, u"Datum"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDatum"_s, {u"Datum"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Consumption records per consumption type and date.
TableDef TableKSpotreb()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"KSpotreb.DB"_s, 4096);
    b.AddFieldDesc(u"Spotreba"_s, String, 10);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"PocStav"_s, Float);
    b.AddFieldDesc(u"PocStavSnizena"_s, Float);
    b.AddFieldDesc(u"KonStav"_s, Float);
    b.AddFieldDesc(u"KonStavSnizena"_s, Float);
    // The rates, Pausal and Zaloha also exist in KTypySP with the same types. With its own values
    // in each record, a new rate in KTypySP leaves earlier records as they were.
    b.AddFieldDesc(u"Sazba"_s, Float);
    b.AddFieldDesc(u"SazbaSnizena"_s, Float);
    b.AddFieldDesc(u"Pausal"_s, Float);
    b.AddFieldDesc(u"Zaloha"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Klic comes last, so records of one type are ordered by date first, and Klic only separates
    // those of the same day: (E, 1 May, 1) and (E, 1 May, 2) are both allowed.
    b.AddPrimaryKey({u"Spotreba"_s, u"Datum"_s, u"Klic"_s});
    return b.Finish();
}

// The company's official forms (also opened by the forms windows).
TableDef TableKtskp()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Ktskp.DB"_s, 4096);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Tskp"_s, Int32);
    b.AddFieldDesc(u"UsrLock"_s, Bool);
    b.AddFieldDesc(u"RokZdanovaciObdobi"_s, Int32);
    b.AddFieldDesc(u"RokPodani"_s, Int32);
    b.AddFieldDesc(u"AuxOrder"_s, Int32);
    b.AddFieldDesc(u"AuxSubTskp"_s, Int32);
    b.AddFieldDesc(u"SysPozn"_s, String, 30);
    b.AddFieldDesc(u"UsrPozn"_s, String, 30);
    b.AddFieldDesc(u"Body"_s, BlobMemo, 240);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"PoznamkaKlic"_s, Int32);
    b.AddFieldDesc(u"Porizeno"_s, Timestamp);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    // Vyber is Bool in this table and String 2 in the other eight of the list. Code that marks
    // rows in a uniform way has to treat Ktskp separately.
    b.AddFieldDesc(u"Vyber"_s, Bool);
    b.AddFieldDesc(u"Odeslano"_s, Bool);
    b.AddFieldDesc(u"DobaOtevreni"_s, Float);
    b.AddFieldDesc(u"DobaUprav"_s, Float);
    b.AddFieldDesc(u"Caption"_s, String, 100);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The usual text form of a GUID has 36 characters, or 38 with braces, so both fit into 40. The
    // field is in no index and not in the key, so the table itself does not prevent duplicates.
    b.AddFieldDesc(u"GUID"_s, String, 40);
    b.AddFieldDesc(u"DefID"_s, String, 40);
    b.AddFieldDesc(u"DefGroup"_s, String, 40);
    b.AddFieldDesc(u"SubGroup"_s, String, 40);
    b.AddFieldDesc(u"Period"_s, String, 40);
    b.AddFieldDesc(u"Characteristics"_s, BlobMemo, 240);
    b.AddFieldDesc(u"FillerM1"_s, BlobMemo, 240);
    b.AddFieldDesc(u"FillerA1"_s, String, 40);
    b.AddFieldDesc(u"FillerN1"_s, Float);
    b.AddFieldDesc(u"FillerB1"_s, Bool);
    b.AddFieldDesc(u"FillerI1"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // The two indexes differ only in the leading year. A form with RokZdanovaciObdobi 2023 and
    // RokPodani 2024 is found under 2023 in this one and under 2024 in the next; within a year
    // both sort by AuxOrder, then AuxSubTskp.
    b.AddIndexDesc(u"ixDisplayByObdobi"_s, {u"RokZdanovaciObdobi"_s, u"AuxOrder"_s, u"AuxSubTskp"_s},
                   ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDisplayByPodani"_s, {u"RokPodani"_s, u"AuxOrder"_s, u"AuxSubTskp"_s},
                   ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Mail types.
TableDef TableKTypyPos()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"KTypyPos.DB"_s, 4096);
    b.AddFieldDesc(u"Typ"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"DruhPosty"_s, String, 1);
    // PristiCislo is text with the length of EvidencniCislo in Kposta, so a value fits there
    // unchanged and leading zeros are kept: "0007" stays four characters long. Counting on from it
    // requires a conversion.
    b.AddFieldDesc(u"PristiCislo"_s, String, 10);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Typ"_s});
    return b.Finish();
}

// Consumption types.
TableDef TableKTypySP()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"KTypySP.DB"_s, 4096);
    b.AddFieldDesc(u"Spotreba"_s, String, 10);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Sazba"_s, Float);
    b.AddFieldDesc(u"SazbaSnizena"_s, Float);
    b.AddFieldDesc(u"Jednotka"_s, String, 5);
    b.AddFieldDesc(u"Pausal"_s, Float);
    b.AddFieldDesc(u"Zaloha"_s, Float);
    b.AddFieldDesc(u"CelkemZalohy"_s, Float);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"CelkemSnizena"_s, Float);
    b.AddFieldDesc(u"CelkemOdebrano"_s, Float);
    b.AddFieldDesc(u"CelkemOdebranoSniz"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"PoslStav"_s, Float);
    b.AddFieldDesc(u"PoslStavSniz"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Spotreba"_s});
    // Unlike the indexes of Kposta and Ktskp, this one doesn't ignore case, so names that differ
    // only in capitals are distinct entries in its order.
    b.AddIndexDesc(u"Nazev"_s, {u"Nazev"_s}, ixMaintained);
    return b.Finish();
}

// Consignment kinds, without index.
TableDef TableKZasilky()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"KZasilky.DB"_s, 2048);
    // Zasilka has the same length, 5, as DruhZasilky in Kposta. Without a key the table accepts
    // the same code twice, so code that adds a kind has to look for an existing one first.
    b.AddFieldDesc(u"Zasilka"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // No primary key and no index.
    return b.Finish();
}

// The tables in the order the creator makes them: progress step i is table i.
std::vector<TableDef> BuildTablesK()
{
    std::vector<TableDef> tables;
    // Nine matches the calls below; it reserves space and sets no limit.
    tables.reserve(9);
    tables.push_back(TableKauta());
    tables.push_back(TableKcesty());
    tables.push_back(TableKjizdy());
    tables.push_back(TableKposta());
    tables.push_back(TableKSpotreb());
    tables.push_back(TableKtskp());
    tables.push_back(TableKTypyPos());
    tables.push_back(TableKTypySP());
    tables.push_back(TableKZasilky());
    return tables;
}

}  // namespace

const std::vector<TableDef>& TablesK()
{
    // Built on first use and then kept, independently of the fixed-asset list: asking for one does
    // not build the other.
    static const std::vector<TableDef> tables = BuildTablesK();
    return tables;
}

// Creates the office tables in the list's order through the same routine as the fixed-asset
// tables. The caller supplies the database to create them in, and the return value of MakeTables
// is handed back unchanged.
bool MakeTablesK(Database& db, const TMakeTablesProgress& progress, QStringList* failures)
{
    return MakeTables(db, TablesK(), progress, failures);
}

}  // namespace pelorn::tables
