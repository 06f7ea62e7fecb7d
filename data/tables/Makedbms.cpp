// The 33 payroll tables of a company (folder "MDATA\S"): registers, employees, monthly wages and
// their lines, and attendance.

#include "data/tables/MakeTables.h"

#include "platform/db/TableCreator.h"

namespace pelorn::tables {

using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Wage archive of an employee: figures per year and month; a detail of MZAMEST.DB by Prac.
TableDef TableMARMZ()
{
    using enum FieldType;
    // A new builder is local to each table function, so no field, key or index can leak from one
    // table to the next. The functions here keep one order: table name, fields, primary key,
    // secondary indexes, Finish. Follow it when a table is added, and add the call to BuildTablesM
    // too, because a function that is not called there never reaches the list.
    TableDescBuilder b;
    b.NewTableDesc(u"MARMZ.DB"_s, 2048);
    // Klic is a plain Int32 and the definition asks for no automatic numbering, so the code that
    // adds a row has to supply a value not yet used in this table. The same goes for the other
    // tables keyed by Klic.
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"Mesic"_s, Int32);
    // The day counts in these tables are Float, not Int32, so a part of a day such as 0.5 can be
    // stored.
    b.AddFieldDesc(u"KalDny"_s, Float);
    b.AddFieldDesc(u"CistaMzda"_s, Float);
    b.AddFieldDesc(u"HrubaMzda"_s, Float);
    b.AddFieldDesc(u"ZdanitPrijem"_s, Float);
    b.AddFieldDesc(u"ZaklSP"_s, Float);
    b.AddFieldDesc(u"ZaklZP"_s, Float);
    b.AddFieldDesc(u"OmluvAbsence"_s, Float);
    b.AddFieldDesc(u"VylouceneDoby"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    // CisPozn, Zmeneno and Vyber follow one another in this order in each table of the list, and
    // UID closes the field list. A new table should carry the same four with the same types, so
    // that code handling rows in a general way finds them.
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The key is Klic alone, so the table itself does not stop two archive rows for the same Prac,
    // Rok and Mesic. If an employee may have one row per month only, the code that writes the
    // archive has to check it.
    b.AddPrimaryKey({u"Klic"_s});
    // The index holds Prac alone: it brings the rows of one employee together but does not put
    // them in order of time. A reader that needs December 2003 before January 2004 has to sort by
    // Rok and Mesic itself. MMzdy.DB differs here, as its index includes both fields.
    b.AddIndexDesc(u"DlePrac"_s, {u"Prac"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Benefits of a monthly wage; a detail of MMzdy.DB: KlicMzdy holds the wage row's Klic.
TableDef TableMDavky()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MDavky.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    // KlicMzdy must keep the type of Klic in MMzdy.DB, since the two are compared to join the
    // rows. The definition declares no foreign key, so deleting or renumbering a wage row does not
    // by itself touch its benefits.
    b.AddFieldDesc(u"KlicMzdy"_s, Int32);
    b.AddFieldDesc(u"Skladba"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Typ"_s, String, 1);
    b.AddFieldDesc(u"Zaklad"_s, Float);
    b.AddFieldDesc(u"Procento"_s, Float);
    b.AddFieldDesc(u"Castka"_s, Float);
    // Stredisko, Vykon and Zakazka have the widths 5, 5 and 12 wherever they occur in these
    // tables. A wider field in one table alone would let in codes that do not fit when a row is
    // copied to another.
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The key identifies the single benefit, not the wage, so one wage can have many rows and even
    // two with the same Skladba.
    b.AddPrimaryKey({u"Klic"_s});
    // The index finds the lines of one wage without reading the whole table. KlicMzdy is a number,
    // so ignoring case has no effect on its order; the flag only keeps the definition like those
    // of the text indexes.
    b.AddIndexDesc(u"ixKlicMzdy"_s, {u"KlicMzdy"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Children of an employee; a detail of MZAMEST.DB by Prac.
TableDef TableMDeti()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MDeti.DB"_s, 2048);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    // Jmeno is the second half of the primary key, so it tells the children of one employee apart.
    // Correcting a name therefore changes the key of the row, and code that holds the old key will
    // no longer find it.
    b.AddFieldDesc(u"Jmeno"_s, String, 30);
    b.AddFieldDesc(u"Narozeni"_s, Date);
    b.AddFieldDesc(u"RC"_s, String, 11);
    b.AddFieldDesc(u"UplatnitNezdC"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Both fields form the key: employee 12 can have the rows Jan and Eva, but not two rows Jan.
    // The key fields are also the first fields of the table, in key order. This holds for all the
    // tables here, so keep it when fields are added or moved.
    b.AddPrimaryKey({u"Prac"_s, u"Jmeno"_s});
    // The primary key starts with Prac as well, but this index contains nothing else and ignores
    // case. Code that opens the table by index name depends on the exact text DlePrac.
    b.AddIndexDesc(u"DlePrac"_s, {u"Prac"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Attendance: arrivals and departures of employees; the payroll data module opens it through
// DlePrac.
TableDef TableMDoch()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MDoch.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    // A moment is kept in two fields, the date here and the time of day in PrichodT, and Odchod
    // with OdchodT works the same way. Both dates are needed for a shift over midnight: arrival on
    // 3 March at 22:00 and departure on 4 March at 06:00 make 8 hours, while the times alone would
    // give a negative span.
    b.AddFieldDesc(u"Prichod"_s, Date);
    b.AddFieldDesc(u"PrichodT"_s, Time);
    b.AddFieldDesc(u"Odchod"_s, Date);
    b.AddFieldDesc(u"OdchodT"_s, Time);
    // Odprac is a stored figure; the table does not derive it from the four fields above. Code
    // that changes an arrival or a departure has to write Odprac again if the two are to agree.
    b.AddFieldDesc(u"Odprac"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // With Klic as the key, an employee can have several rows for the same day, for instance one
    // before and one after a break.
    b.AddPrimaryKey({u"Klic"_s});
    b.AddIndexDesc(u"DlePrac"_s, {u"Prac"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Leave of an employee per year; a detail of MZAMEST.DB by Prac.
TableDef TableMDovol()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MDovol.DB"_s, 2048);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"Narok"_s, Float);
    b.AddFieldDesc(u"Vybrana"_s, Float);
    b.AddFieldDesc(u"Proplacena"_s, Float);
    // ZMinRoku is stored in the row of the year, not worked out from the row before it. A later
    // change to the previous year's figures does not reach it unless code carries the change over.
    b.AddFieldDesc(u"ZMinRoku"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The key allows one row per employee and year. Opening a new year means adding a row, for
    // instance 2004 beside 2003, and a second insert for the same pair is a key violation, not an
    // update.
    b.AddPrimaryKey({u"Prac"_s, u"Rok"_s});
    // The name is ixDlePrac here, while most of the other employee details call the same index
    // DlePrac. An index is chosen by its name, so code copied from one of those tables must be
    // adapted.
    b.AddIndexDesc(u"ixDlePrac"_s, {u"Prac"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Job functions.
TableDef TableMfunkce()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Mfunkce.DB"_s, 2048);
    // The width must stay equal to Funkce in MZAMEST.DB, also 5, because the code is stored there
    // and looked up here.
    b.AddFieldDesc(u"Funkce"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The code is the only access path: there is no secondary index, so a list ordered by Nazev
    // has to be sorted by the reader.
    b.AddPrimaryKey({u"Funkce"_s});
    return b.Finish();
}

// Monthly wages: one row per wage record (Klic) of an employee (Prac) for a year and month (Rok,
// Mesic).
TableDef TableMMzdy()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MMzdy.DB"_s, 4096);
    // This value is what the detail tables store as KlicMzdy: benefits, compensations, absences,
    // reliefs, supplements, components, deductions and work report lines. It must not change once
    // such lines exist, or they lose their wage.
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"Mesic"_s, Int32);
    b.AddFieldDesc(u"MzOb"_s, Date);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    // The name is stored in the wage row as well as in MZAMEST.DB, with the same widths of 15, 15
    // and 20. The row thus has its own values, and a later change of the employee's name does not
    // alter them by itself. Widen the fields in both tables together.
    b.AddFieldDesc(u"Titul"_s, String, 15);
    b.AddFieldDesc(u"KrestniJmeno"_s, String, 15);
    b.AddFieldDesc(u"Prijmeni"_s, String, 20);
    b.AddFieldDesc(u"DnyVMes"_s, Float);
    b.AddFieldDesc(u"HodVMes"_s, Float);
    // HodTarif and MesTarif also exist in Mtridy.DB and MZAMEST.DB. Each table has its own value,
    // so a new tariff there leaves the wage rows already written as they are.
    b.AddFieldDesc(u"HodTarif"_s, Float);
    b.AddFieldDesc(u"MesTarif"_s, Float);
    b.AddFieldDesc(u"OdpracovaneD"_s, Float);
    b.AddFieldDesc(u"OdpracovaneH"_s, Float);
    b.AddFieldDesc(u"HodinovaMzdaH"_s, Float);
    b.AddFieldDesc(u"MesicniMzdaH"_s, Float);
    b.AddFieldDesc(u"UkolovaMzda"_s, Float);
    b.AddFieldDesc(u"ZdanitPrijemT"_s, String, 20);
    b.AddFieldDesc(u"ZdanitPrijem"_s, Float);
    b.AddFieldDesc(u"MMzPrT"_s, String, 20);
    b.AddFieldDesc(u"MMzPr"_s, Float);
    // The detail lines are in their own tables and the wage row has only single figures such as
    // this one. Nothing in the definition ties the two together, so code that edits lines has to
    // bring the figures in the wage row up to date.
    b.AddFieldDesc(u"Priplatky"_s, Float);
    b.AddFieldDesc(u"Nahrady"_s, Float);
    b.AddFieldDesc(u"DovolenaD"_s, Float);
    b.AddFieldDesc(u"Slozky"_s, Float);
    b.AddFieldDesc(u"HrubaMzda"_s, Float);
    // Pojistovna and Odvod are codes from MPOJIST.DB and Modvody.DB and repeat their key widths of
    // 10 and 5. They are stored per wage, so two months of one employee can name different
    // companies.
    b.AddFieldDesc(u"Pojistovna"_s, String, 10);
    b.AddFieldDesc(u"Odvod"_s, String, 5);
    b.AddFieldDesc(u"NVOdvZa"_s, Bool);
    b.AddFieldDesc(u"NVDny"_s, Float);
    b.AddFieldDesc(u"NVZa"_s, Float);
    b.AddFieldDesc(u"NeprKalDny"_s, Float);
    b.AddFieldDesc(u"ZaklZP"_s, Float);
    b.AddFieldDesc(u"ZPZa"_s, Float);
    b.AddFieldDesc(u"ZaklSP"_s, Float);
    b.AddFieldDesc(u"SPZa"_s, Float);
    b.AddFieldDesc(u"PPPojist"_s, String, 10);
    b.AddFieldDesc(u"PPZa"_s, Float);
    b.AddFieldDesc(u"PPPod"_s, Float);
    b.AddFieldDesc(u"PPPodDan"_s, Float);
    b.AddFieldDesc(u"PPZaOvod"_s, Float);
    b.AddFieldDesc(u"PPNaklad"_s, Float);
    b.AddFieldDesc(u"ZiPPojist"_s, String, 10);
    b.AddFieldDesc(u"ZiPZa"_s, Float);
    b.AddFieldDesc(u"ZiPPod"_s, Float);
    b.AddFieldDesc(u"ZiPZaOdvod"_s, Float);
    // The type is that of Klic in this same table, so the field can hold the number of another
    // wage row. Keep both at Int32.
    b.AddFieldDesc(u"PPSKlicMzdy"_s, Int32);
    b.AddFieldDesc(u"PPSHrubaMzda"_s, Float);
    b.AddFieldDesc(u"PPSZaklZP"_s, Float);
    b.AddFieldDesc(u"PPSZPZa"_s, Float);
    b.AddFieldDesc(u"PPSZaklSP"_s, Float);
    b.AddFieldDesc(u"PPSSPZa"_s, Float);
    b.AddFieldDesc(u"Prohlaseni"_s, Bool);
    b.AddFieldDesc(u"NezdCastky"_s, Float);
    b.AddFieldDesc(u"ZaklDan"_s, Float);
    b.AddFieldDesc(u"ZaklDanZv"_s, Float);
    b.AddFieldDesc(u"ZaklDanSn"_s, Float);
    b.AddFieldDesc(u"TypDan"_s, String, 1);
    b.AddFieldDesc(u"DanSleva"_s, Float);
    b.AddFieldDesc(u"Dan"_s, Float);
    b.AddFieldDesc(u"DanZvyh"_s, Float);
    // CistaMzda, HrubaMzda, ZaklSP, ZaklZP, OmluvAbsence and VylouceneDoby have the same names and
    // types in MARMZ.DB, so they can be copied by name. The archive's ZdanitPrijem also exists
    // here, but KalDny does not and needs another source.
    b.AddFieldDesc(u"CistaMzda"_s, Float);
    b.AddFieldDesc(u"Zaloha"_s, Float);
    b.AddFieldDesc(u"NaUcet"_s, Float);
    b.AddFieldDesc(u"VHotovosti"_s, Float);
    b.AddFieldDesc(u"Srazky"_s, Float);
    b.AddFieldDesc(u"NemocD"_s, Float);
    b.AddFieldDesc(u"Neodpr"_s, Float);
    b.AddFieldDesc(u"NeodprPracDny"_s, Float);
    b.AddFieldDesc(u"Davky"_s, Float);
    b.AddFieldDesc(u"RocniVyuct"_s, Float);
    b.AddFieldDesc(u"Dobirka"_s, Float);
    b.AddFieldDesc(u"Dluh"_s, Float);
    b.AddFieldDesc(u"OmluvAbsence"_s, Float);
    b.AddFieldDesc(u"OmluvAbsencePr"_s, Float);
    b.AddFieldDesc(u"VylouceneDoby"_s, Float);
    b.AddFieldDesc(u"VylouceneDobyPr"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"Ukonceno"_s, Bool);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    // The numbering of the Fill fields is irregular: FillBool stands beside FillBool2, and
    // FillDate has no number, while MNeodpr.DB has FillDate1. Fields are addressed by name, so
    // take the exact spelling from the table in question.
    b.AddFieldDesc(u"FillStr1"_s, String, 20);
    b.AddFieldDesc(u"FillStr2"_s, String, 100);
    b.AddFieldDesc(u"FillDbl1"_s, Float);
    b.AddFieldDesc(u"FillDbl2"_s, Float);
    b.AddFieldDesc(u"FillDbl3"_s, Float);
    b.AddFieldDesc(u"FillDbl4"_s, Float);
    b.AddFieldDesc(u"FillDbl5"_s, Float);
    b.AddFieldDesc(u"FillInt1"_s, Int32);
    b.AddFieldDesc(u"FillInt2"_s, Int32);
    b.AddFieldDesc(u"FillInt3"_s, Int32);
    b.AddFieldDesc(u"FillBool"_s, Bool);
    b.AddFieldDesc(u"FillBool2"_s, Bool);
    b.AddFieldDesc(u"FillDate"_s, Date);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The key does not cover Prac, Rok and Mesic, so the table accepts two wages of one employee
    // for the same month. Code that looks a wage up by employee and month has to allow for more
    // than one row.
    b.AddPrimaryKey({u"Klic"_s});
    // The order of the fields decides what the index can serve. It finds all wages of one Prac,
    // those of one Prac and Rok, or a single month, and it puts 2003/12 before 2004/1 for the same
    // employee. It does not help to find everybody's wages of one month, because Prac comes first.
    b.AddIndexDesc(u"ixPracRM"_s, {u"Prac"_s, u"Rok"_s, u"Mesic"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Compensations of a monthly wage; a detail of MMzdy.DB: KlicMzdy holds the wage row's Klic.
TableDef TableMNAHR()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MNAHR.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KlicMzdy"_s, Int32);
    // Prac and Rok repeat what the wage row already has, so a compensation can be matched to an
    // employee and year without a join. The two copies have to agree with the wage row that
    // KlicMzdy names. Neither is indexed here, so a search by them reads through the table.
    b.AddFieldDesc(u"Prac"_s, String, 10);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Skladba"_s, String, 5);
    b.AddFieldDesc(u"TypSkladby"_s, String, 1);
    b.AddFieldDesc(u"PrumVydelek"_s, Float);
    b.AddFieldDesc(u"Dny"_s, Float);
    b.AddFieldDesc(u"Hod"_s, Float);
    // DatumOd and DatumDo are stored beside Dny and Hod, and the table does not derive one from
    // the other. A change of the period has to be followed by a new count.
    b.AddFieldDesc(u"DatumOd"_s, Date);
    b.AddFieldDesc(u"DatumDo"_s, Date);
    b.AddFieldDesc(u"VlivNaOdpracD"_s, Bool);
    // Poznamka has 25 characters here and in the tables of supplements, wage components, repeated
    // components and work report lines, against 20 in most others. A note copied from here to a
    // field of 20 may not fit.
    b.AddFieldDesc(u"Poznamka"_s, String, 25);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    b.AddIndexDesc(u"ixKlicMzdy"_s, {u"KlicMzdy"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Absences of a monthly wage; a detail of MMzdy.DB: KlicMzdy holds the wage row's Klic.
TableDef TableMNeodpr()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MNeodpr.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    // An absence line reaches its employee only through the wage row, since this table has no
    // Prac. The archive MNESCH.DB has Prac in this place, so code that archives a line has to read
    // the wage row first.
    b.AddFieldDesc(u"KlicMzdy"_s, Int32);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    // ZacNep is separate from DatumOd, so a line can cover one month's part of an absence that
    // started earlier. For example, ZacNep 20 January with DatumOd 1 February describes its
    // February part.
    b.AddFieldDesc(u"ZacNep"_s, Date);
    b.AddFieldDesc(u"DatumOd"_s, Date);
    b.AddFieldDesc(u"DatumDo"_s, Date);
    b.AddFieldDesc(u"Dny"_s, Float);
    b.AddFieldDesc(u"HodZac"_s, Float);
    b.AddFieldDesc(u"HodKon"_s, Float);
    // Ukonceno stands before Skladba here but after UcetD in MNESCH.DB. Rows must therefore be
    // copied between the two tables by field name; a copy by position would put values in the
    // wrong fields.
    b.AddFieldDesc(u"Ukonceno"_s, Bool);
    b.AddFieldDesc(u"Skladba"_s, String, 5);
    b.AddFieldDesc(u"TypSkladby"_s, String, 1);
    b.AddFieldDesc(u"Sazba"_s, Float);
    b.AddFieldDesc(u"PrumDav"_s, Float);
    b.AddFieldDesc(u"DnyOCR"_s, Float);
    b.AddFieldDesc(u"DnyMinMes"_s, Float);
    b.AddFieldDesc(u"DnyPrac"_s, Float);
    b.AddFieldDesc(u"DnyPrac1"_s, Float);
    b.AddFieldDesc(u"DnyPrac2"_s, Float);
    b.AddFieldDesc(u"HodPrac1"_s, Float);
    b.AddFieldDesc(u"HodPrac2"_s, Float);
    b.AddFieldDesc(u"UprZvT"_s, String, 30);
    b.AddFieldDesc(u"UprZv"_s, Float);
    b.AddFieldDesc(u"UprSnT"_s, String, 30);
    b.AddFieldDesc(u"UprSn"_s, Float);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Legitimace"_s, String, 15);
    b.AddFieldDesc(u"Doklad"_s, String, 10);
    b.AddFieldDesc(u"Diagnoza"_s, String, 30);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    // Druh, UcetMD and UcetD are stored on each line, so two absences of the same wage can carry
    // different values. The widths 5, 6 and 6 are the same in the other tables that have these
    // fields.
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"FillStr1"_s, String, 20);
    b.AddFieldDesc(u"FillDbl1"_s, Float);
    b.AddFieldDesc(u"FillDbl2"_s, Float);
    b.AddFieldDesc(u"FillDbl3"_s, Float);
    b.AddFieldDesc(u"FillDbl4"_s, Float);
    b.AddFieldDesc(u"FillInt1"_s, Int32);
    b.AddFieldDesc(u"FillDate1"_s, Date);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // This is not the primary key, so several absences can share one KlicMzdy. Within a wage the
    // index gives no order by date; sort by DatumOd where the order matters.
    b.AddIndexDesc(u"ixKlicMzdy"_s, {u"KlicMzdy"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Archive of absences of an employee; a detail of MZAMEST.DB by Prac.
TableDef TableMNESCH()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MNESCH.DB"_s, 2048);
    // The archive has its own key values. A number taken over from MNeodpr.DB could already be in
    // use here, so the code that archives has to make sure that Klic is free.
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"ZacNep"_s, Date);
    b.AddFieldDesc(u"DatumOd"_s, Date);
    b.AddFieldDesc(u"DatumDo"_s, Date);
    b.AddFieldDesc(u"Dny"_s, Float);
    // Hod has no counterpart in MNeodpr.DB, which has only HodZac and HodKon along with the
    // HodPrac fields. When a line is archived from there, this value has to be worked out or left
    // empty.
    b.AddFieldDesc(u"Hod"_s, Float);
    b.AddFieldDesc(u"HodZac"_s, Float);
    b.AddFieldDesc(u"HodKon"_s, Float);
    b.AddFieldDesc(u"Skladba"_s, String, 5);
    b.AddFieldDesc(u"TypSkladby"_s, String, 1);
    b.AddFieldDesc(u"Sazba"_s, Float);
    b.AddFieldDesc(u"PrumDav"_s, Float);
    b.AddFieldDesc(u"DnyOCR"_s, Float);
    b.AddFieldDesc(u"DnyMinMes"_s, Float);
    b.AddFieldDesc(u"DnyPrac"_s, Float);
    b.AddFieldDesc(u"DnyPrac1"_s, Float);
    b.AddFieldDesc(u"DnyPrac2"_s, Float);
    b.AddFieldDesc(u"HodPrac1"_s, Float);
    b.AddFieldDesc(u"HodPrac2"_s, Float);
    b.AddFieldDesc(u"UprZvT"_s, String, 30);
    b.AddFieldDesc(u"UprZv"_s, Float);
    b.AddFieldDesc(u"UprSnT"_s, String, 30);
    b.AddFieldDesc(u"UprSn"_s, Float);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Legitimace"_s, String, 15);
    b.AddFieldDesc(u"Doklad"_s, String, 10);
    b.AddFieldDesc(u"Diagnoza"_s, String, 30);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Ukonceno"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"FillStr1"_s, String, 20);
    b.AddFieldDesc(u"FillDbl1"_s, Float);
    b.AddFieldDesc(u"FillDbl2"_s, Float);
    b.AddFieldDesc(u"FillDbl3"_s, Float);
    b.AddFieldDesc(u"FillDbl4"_s, Float);
    b.AddFieldDesc(u"FillInt1"_s, Int32);
    b.AddFieldDesc(u"FillDate1"_s, Date);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // The archive is read by employee, not by wage, so Prac is indexed here where MNeodpr.DB has
    // KlicMzdy. The index ignores case, so numbers written as a1 and A1 fall together.
    b.AddIndexDesc(u"DlePrac"_s, {u"Prac"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Tax reliefs and benefits of a monthly wage; a detail of MMzdy.DB: KlicMzdy holds the wage row's
// Klic.
TableDef TableMNezdC()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MNezdC.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KlicMzdy"_s, Int32);
    // Typ and Nazev have the same types and widths as in MOpNezdC.DB, the yearly table of the
    // employee, so they can be copied by name. The amount cannot: it is Castka here, but MesCastka
    // and RocCastka there, and the copying code must choose one.
    b.AddFieldDesc(u"Typ"_s, String, 1);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // The same index name, ixKlicMzdy, is used in all the detail tables of MMzdy.DB, so code can
    // open any of them in the same way and set the range to the Klic of the current wage.
    b.AddIndexDesc(u"ixKlicMzdy"_s, {u"KlicMzdy"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Categories of workers (code Odvod).
TableDef TableModvody()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Modvody.DB"_s, 4096);
    // This code is stored in MZAMEST.DB and, per wage, in MMzdy.DB, with a width of 5 in each.
    // Renaming a code here does not change the rows that already use it.
    b.AddFieldDesc(u"Odvod"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"ZdrPoj"_s, String, 1);
    b.AddFieldDesc(u"SocPoj"_s, String, 1);
    b.AddFieldDesc(u"OSSZ"_s, String, 2);
    b.AddFieldDesc(u"Nem"_s, String, 1);
    b.AddFieldDesc(u"Popis"_s, String, 20);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Each code occurs once, so a lookup from an employee or wage row gives at most one category;
    // the caller still has to handle a code that is not found.
    b.AddPrimaryKey({u"Odvod"_s});
    return b.Finish();
}

// Tax reliefs and benefits of an employee per year; a detail of MZAMEST.DB by Prac.
TableDef TableMOpNezdC()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MOpNezdC.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"Typ"_s, String, 1);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    // The monthly and the yearly amount are stored side by side and nothing in the table makes one
    // a twelfth of the other. Code that changes one has to decide what happens to the other.
    b.AddFieldDesc(u"MesCastka"_s, Float);
    b.AddFieldDesc(u"RocCastka"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // Rok is not part of the index, so a range on Prac returns the reliefs of all years. The
    // reader has to filter by Rok to avoid mixing 2003 with 2004.
    b.AddIndexDesc(u"DlePrac"_s, {u"Prac"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Repeated wage components of an employee; a detail of MZAMEST.DB by Prac.
TableDef TableMOpSloz()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MOpSloz.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    // Skladba is a code from MSkladby.DB with the same width of 5, and DruhSkladby and TypSkladby
    // are copied beside it. Changing the kind or type of a code there leaves these copies as they
    // were.
    b.AddFieldDesc(u"Skladba"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Sazba"_s, Float);
    b.AddFieldDesc(u"DruhSkladby"_s, String, 1);
    b.AddFieldDesc(u"TypSkladby"_s, String, 1);
    // The validity belongs to the row, not to the key. One employee can thus have the same Skladba
    // twice, for instance to 30 June with one rate and from 1 July with another. The table does
    // not prevent overlapping periods, so code that picks the rows for a month can find both.
    b.AddFieldDesc(u"PlatnostOd"_s, Date);
    b.AddFieldDesc(u"PlatnostDo"_s, Date);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Poznamka"_s, String, 25);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // The index is called ixPrac here, neither DlePrac nor ixDlePrac as in the other employee
    // details. The name is part of what callers rely on, so renaming it means changing the code
    // that opens the table.
    b.AddIndexDesc(u"ixPrac"_s, {u"Prac"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Repeated deductions of an employee; a detail of MZAMEST.DB by Prac.
TableDef TableMOpsr()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MOpsr.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    // Nazev has 20 characters in both tables of deductions, here and in MSrazky.DB, against 30 in
    // the tables of wage components. Widen both together, or a repeated deduction may not fit in
    // the wage.
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    // An IBAN has at most 34 characters under ISO 13616, so the width fits any country's number
    // when it is stored without the spaces used in print.
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"Swift"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    // PlatnostOd and PlatnostDo have no counterpart in MSrazky.DB. They limit the months in which
    // a deduction applies, and a line in a wage is already bound to one month through KlicMzdy.
    b.AddFieldDesc(u"PlatnostOd"_s, Date);
    b.AddFieldDesc(u"PlatnostDo"_s, Date);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // Validity is not in the index, so a range on Prac also returns deductions that have ended or
    // not yet begun. The dates have to be tested for each row.
    b.AddIndexDesc(u"DlePrac"_s, {u"Prac"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Payroll posting parameters, edited on the payroll posting pages of the company settings.
TableDef TableMPARUCT()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MPARUCT.DB"_s, 4096);
    b.AddFieldDesc(u"ID"_s, Int32);
    // TypPar is neither in the key nor indexed. Code that wants the parameters of one type has to
    // filter the table, and several rows can have the same TypPar.
    b.AddFieldDesc(u"TypPar"_s, Int32);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"ZpAUMD"_s, String, 2);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"ZpAUD"_s, String, 2);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    // The fields from Firma to AdresaBanky, except for their order, also exist in the tables of
    // deductions with equal types and widths. Payment details can therefore be handled by the same
    // field names in all three tables.
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"Swift"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // ID alone identifies a parameter. Code that refers to a row by its ID depends on that number
    // staying the same, so do not renumber the rows.
    b.AddPrimaryKey({u"ID"_s});
    return b.Finish();
}

// Payroll processing parameters per year and month, edited on the payroll processing page of the
// company settings.
TableDef TableMPARZPR()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MPARZPR.DB"_s, 2048);
    // The settings are kept per month instead of once for the company. A changed rate or switch in
    // the row of 2004/2 leaves 2004/1 as it was, so an older month can be processed again with its
    // own values.
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"Mesic"_s, Int32);
    b.AddFieldDesc(u"MalaOrg"_s, Bool);
    b.AddFieldDesc(u"VarSymUOSSZ"_s, String, 10);
    b.AddFieldDesc(u"ZaokrPrumNahr"_s, Int32);
    b.AddFieldDesc(u"DenVyplaty"_s, Int32);
    b.AddFieldDesc(u"ZaklPremHodM"_s, Bool);
    b.AddFieldDesc(u"ZaklPremMesM"_s, Bool);
    b.AddFieldDesc(u"ZaklPremUkolM"_s, Bool);
    b.AddFieldDesc(u"ZaklPremPripl"_s, Bool);
    b.AddFieldDesc(u"UctovatZaPrac"_s, Bool);
    b.AddFieldDesc(u"Saldo331"_s, Bool);
    b.AddFieldDesc(u"Saldo366"_s, Bool);
    b.AddFieldDesc(u"RocZucMinCast"_s, Float);
    b.AddFieldDesc(u"DoklRadaU"_s, String, 5);
    b.AddFieldDesc(u"DoklRadaP"_s, String, 5);
    b.AddFieldDesc(u"DoklRadaZ"_s, String, 5);
    // TydUvazDnu and TydUvazHod exist with the same type in MZAMEST.DB too, so an employee can
    // differ from the company's figures. Which of the two applies is for the calling code to
    // decide.
    b.AddFieldDesc(u"TydUvazDnu"_s, Float);
    b.AddFieldDesc(u"TydUvazHod"_s, Float);
    b.AddFieldDesc(u"ZaklDovol"_s, Float);
    b.AddFieldDesc(u"Prescas"_s, Float);
    b.AddFieldDesc(u"Svatek"_s, Float);
    b.AddFieldDesc(u"Prostredi"_s, Float);
    b.AddFieldDesc(u"Noc"_s, Float);
    // NVOdvZa is also a field of MMzdy.DB, where each wage has its own value. Changing the switch
    // here does not by itself change wages already written.
    b.AddFieldDesc(u"NVOdvZa"_s, Bool);
    b.AddFieldDesc(u"ZakPojSazba"_s, Float);
    b.AddFieldDesc(u"ZakPojZpZaok"_s, Int32);
    b.AddFieldDesc(u"ZakPojZaok"_s, Int32);
    b.AddFieldDesc(u"LastPZ"_s, Date);
    b.AddFieldDesc(u"LastZauct"_s, Date);
    b.AddFieldDesc(u"LastPrumVyd"_s, Date);
    b.AddFieldDesc(u"LastPrumNem"_s, Date);
    b.AddFieldDesc(u"LastZakPoj"_s, Date);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    b.AddFieldDesc(u"Filler4"_s, Bool);
    b.AddFieldDesc(u"Filler5"_s, Float);
    b.AddFieldDesc(u"Filler6"_s, Float);
    b.AddFieldDesc(u"UID"_s, Int32);
    // One row per month is allowed. A new month has no row until code adds one, so a lookup by Rok
    // and Mesic has to cope with finding nothing.
    b.AddPrimaryKey({u"Rok"_s, u"Mesic"_s});
    return b.Finish();
}

// Planning calendar: one row per year and month.
TableDef TableMplankal()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Mplankal.DB"_s, 4096);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"Mesic"_s, Int32);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    // PracDny, Svatek and KalDny are separate stored figures, and the table does not check them
    // against each other or against the real length of the month.
    b.AddFieldDesc(u"PracDny"_s, Float);
    b.AddFieldDesc(u"Svatek"_s, Float);
    b.AddFieldDesc(u"KalDny"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Rok"_s, u"Mesic"_s});
    // This index turns the key around. The primary key gives 2003/1, 2003/2 and then 2004/1, while
    // PracIndex gives 1/2003, 1/2004 and then 2/2003, so the same month of different years stands
    // together. Despite its name the index has nothing to do with the field Prac, which this table
    // lacks.
    b.AddIndexDesc(u"PracIndex"_s, {u"Mesic"_s, u"Rok"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Denominations of money (Castka) with counts.
TableDef TableMplatidl()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Mplatidl.DB"_s, 4096);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"Kolik"_s, Float);
    b.AddFieldDesc(u"CelkemKolik"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The amount itself is the key, so each denomination can occur only once. It is a Float, so a
    // lookup has to use the same value that was stored; an amount that comes out of a calculation
    // can differ in its last digits.
    b.AddPrimaryKey({u"Castka"_s});
    return b.Finish();
}

// Insurance companies (code Pojistovna).
TableDef TableMPOJIST()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MPOJIST.DB"_s, 2048);
    // The width of 10 matches Pojistovna in MZAMEST.DB and MMzdy.DB, which store this code. Make a
    // change in all three tables at once.
    b.AddFieldDesc(u"Pojistovna"_s, String, 10);
    b.AddFieldDesc(u"Nazev"_s, String, 50);
    b.AddFieldDesc(u"Ulice"_s, String, 25);
    b.AddFieldDesc(u"PSC"_s, String, 10);
    b.AddFieldDesc(u"Misto"_s, String, 30);
    b.AddFieldDesc(u"Stat"_s, String, 4);
    b.AddFieldDesc(u"Telefon"_s, String, 25);
    b.AddFieldDesc(u"Fax"_s, String, 25);
    b.AddFieldDesc(u"Mobil"_s, String, 25);
    b.AddFieldDesc(u"Email"_s, String, 35);
    b.AddFieldDesc(u"WWW"_s, String, 35);
    b.AddFieldDesc(u"ICO"_s, String, 8);
    b.AddFieldDesc(u"DIC"_s, String, 14);
    // KodZP is a field of its own beside the key Pojistovna and is neither unique nor indexed.
    // References from other tables go through Pojistovna, so KodZP can change without breaking
    // them.
    b.AddFieldDesc(u"KodZP"_s, String, 5);
    b.AddFieldDesc(u"AU"_s, String, 3);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"PlatDPH"_s, Bool);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"Swift"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"Klient"_s, String, 10);
    b.AddFieldDesc(u"OrgJednotka"_s, String, 2);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Pojistovna"_s});
    return b.Finish();
}

// Code list of kinds of work (code Prace) with unit and rate.
TableDef TableMprace()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Mprace.DB"_s, 2048);
    b.AddFieldDesc(u"Prace"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Jednotka"_s, String, 3);
    // Mvykaz.DB has its own Sazba next to the code Prace. The rate here can therefore change
    // without altering the work report lines already entered.
    b.AddFieldDesc(u"Sazba"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Prace"_s});
    // The order by name ignores case, so a name in small letters stands beside the same name in
    // capitals. The index name begins with the table's name, unlike those of the other tables
    // here.
    b.AddIndexDesc(u"MPRACE_DleNazvu"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    // This second index covers the same field but runs backwards and leaves out ixCaseInsensitive,
    // so its order is not simply the reverse of the first one. It also has the same name as its
    // field, so take care whether Nazev means the field or the index when the table is opened.
    b.AddIndexDesc(u"Nazev"_s, {u"Nazev"_s}, ixDescending | ixMaintained);
    return b.Finish();
}

// Workplaces.
TableDef TableMpracov()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Mpracov.DB"_s, 2048);
    b.AddFieldDesc(u"Pracoviste"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    // The workplace has a Stredisko of its own, and so does the employee in MZAMEST.DB. The two
    // can differ, as the definition does not link them.
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Pracoviste"_s});
    return b.Finish();
}

// Surnames of an employee with their validity; a detail of MZAMEST.DB by Prac.
TableDef TableMPrijm()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MPrijm.DB"_s, 2048);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    b.AddFieldDesc(u"Prijmeni"_s, String, 20);
    b.AddFieldDesc(u"DatumOd"_s, Date);
    b.AddFieldDesc(u"DatumDo"_s, Date);
    b.AddFieldDesc(u"Poznamka"_s, String, 40);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // An employee can have each surname once, with one period. The dates are not in the key, so
    // returning to an earlier surname cannot be added as a second row with new dates. There is no
    // index on Prac as in the other employee details; the key starts with Prac and already keeps
    // the rows of an employee together.
    b.AddPrimaryKey({u"Prac"_s, u"Prijmeni"_s});
    return b.Finish();
}

// Supplements of a monthly wage; a detail of MMzdy.DB: KlicMzdy holds the wage row's Klic.
TableDef TableMPripl()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MPripl.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KlicMzdy"_s, Int32);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Skladba"_s, String, 5);
    b.AddFieldDesc(u"TypSkladby"_s, String, 1);
    // PrumVydelek is also a field of MZAMEST.DB. The supplement has its own value, so a new
    // average for the employee does not change the lines of earlier wages.
    b.AddFieldDesc(u"PrumVydelek"_s, Float);
    b.AddFieldDesc(u"Hod"_s, Float);
    b.AddFieldDesc(u"Sazba"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 25);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // The index is kept up to date as rows change, as ixMaintained asks, so a line just added to a
    // wage is found through it without a rebuild.
    b.AddIndexDesc(u"ixKlicMzdy"_s, {u"KlicMzdy"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Assessment bases of an employee per year; a detail of MZAMEST.DB by Prac.
TableDef TableMRocVz()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MRocVz.DB"_s, 2048);
    b.AddFieldDesc(u"Prac"_s, String, 10);
    b.AddFieldDesc(u"Rok"_s, Int32);
    // ZvysZP and ZvysSP stand apart from ZaklZP and ZaklSP. The definition does not say whether
    // the bases already include them, so check the code that fills the row before adding them up.
    b.AddFieldDesc(u"ZvysZP"_s, Float);
    b.AddFieldDesc(u"ZaklZP"_s, Float);
    b.AddFieldDesc(u"ZvysSP"_s, Float);
    b.AddFieldDesc(u"ZaklSP"_s, Float);
    b.AddFieldDesc(u"Fill1"_s, Float);
    b.AddFieldDesc(u"Fill2"_s, Float);
    b.AddFieldDesc(u"Fill3"_s, Int32);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The key gives one row per employee and year. Code that adds up the months of a year has to
    // update the row if it exists, since a second insert for the same pair fails.
    b.AddPrimaryKey({u"Prac"_s, u"Rok"_s});
    b.AddIndexDesc(u"DlePrac"_s, {u"Prac"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Wage composition codes (Skladba) with their kind (DruhSkladby) and type (TypSkladby); the
// payroll data module opens the table through ixDleDruhu.
TableDef TableMSkladby()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MSkladby.DB"_s, 2048);
    b.AddFieldDesc(u"Skladba"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"DruhSkladby"_s, String, 1);
    b.AddFieldDesc(u"TypSkladby"_s, String, 1);
    b.AddFieldDesc(u"Sazba"_s, Float);
    // The five Bool fields from here on belong to the code, not to the single wage line, and the
    // detail tables do not copy them. Changing a switch therefore affects every later calculation
    // that looks the code up, including one for an older month.
    b.AddFieldDesc(u"OmluvAbs"_s, Bool);
    b.AddFieldDesc(u"VyloucDoby"_s, Bool);
    b.AddFieldDesc(u"ZapList"_s, Bool);
    b.AddFieldDesc(u"MzdList"_s, Bool);
    b.AddFieldDesc(u"PrumNahr"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"FillBool1"_s, Bool);
    b.AddFieldDesc(u"FillBool2"_s, Bool);
    b.AddFieldDesc(u"FillInt"_s, Int32);
    b.AddFieldDesc(u"FillStr"_s, String, 10);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Skladba is unique across all kinds, so a benefit and a deduction cannot share a code. A line
    // that stores only Skladba is enough to find the row.
    b.AddPrimaryKey({u"Skladba"_s});
    // Many codes can have the same kind, so the index returns a group, not one row. Setting a
    // range on DruhSkladby limits a list to the codes of that kind. Because the payroll data
    // module opens the table by this name, a renamed index would make that opening fail.
    b.AddIndexDesc(u"ixDleDruhu"_s, {u"DruhSkladby"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Wage components of a monthly wage; a detail of MMzdy.DB: KlicMzdy holds the wage row's Klic.
TableDef TableMSlozky()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MSlozky.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KlicMzdy"_s, Int32);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Skladba"_s, String, 5);
    b.AddFieldDesc(u"TypSkladby"_s, String, 1);
    b.AddFieldDesc(u"Sazba"_s, Float);
    // Sazba, Zaklad and Celkem are all stored, so the total stays as written even when the rate in
    // MSkladby.DB changes. Code that edits the rate or the base of a line has to write Celkem
    // again.
    b.AddFieldDesc(u"Zaklad"_s, Float);
    b.AddFieldDesc(u"Celkem"_s, Float);
    // The width of 25 equals that of Poznamka in MOpSloz.DB, so a note fits when a repeated
    // component becomes a line of a wage. Druh, UcetMD and UcetD exist only on that side and have
    // no field here.
    b.AddFieldDesc(u"Poznamka"_s, String, 25);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    b.AddIndexDesc(u"ixKlicMzdy"_s, {u"KlicMzdy"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Deductions of a monthly wage; a detail of MMzdy.DB: KlicMzdy holds the wage row's Klic.
TableDef TableMSrazky()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MSrazky.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KlicMzdy"_s, Int32);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    // The payment details are stored on each deduction and not looked up in MOpsr.DB. A new
    // account in the repeated deduction thus leaves the lines of wages already made as they were.
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"Swift"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // All deductions of a wage share one KlicMzdy, and the index does not set an order among them.
    // If the order of the deductions matters, the reader has to sort by another field.
    b.AddIndexDesc(u"ixKlicMzdy"_s, {u"KlicMzdy"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Marital statuses.
TableDef TableMstav()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Mstav.DB"_s, 4096);
    // MZAMEST.DB stores this code under another name, RodinnyStav, with the same width of 5. A
    // search for uses of Stav alone will miss it.
    b.AddFieldDesc(u"Stav"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"DnyOCR"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Stav"_s});
    return b.Finish();
}

// Pay tariff classes with hourly and monthly tariffs.
TableDef TableMtridy()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Mtridy.DB"_s, 4096);
    b.AddFieldDesc(u"Trida"_s, String, 2);
    // The tariffs are also fields of MZAMEST.DB, next to the class code Trida. Changing a class
    // here does not reach the employees in it unless code copies the new values over.
    b.AddFieldDesc(u"HodTarif"_s, Float);
    b.AddFieldDesc(u"MesTarif"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The key is text of two characters, so it sorts as text: class 10 comes before class 2. Codes
    // written as 02 and 10 give the order of the numbers.
    b.AddPrimaryKey({u"Trida"_s});
    return b.Finish();
}

// Work report lines of a monthly wage; a detail of MMzdy.DB: KlicMzdy holds the wage row's Klic.
TableDef TableMvykaz()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Mvykaz.DB"_s, 2048);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KlicMzdy"_s, Int32);
    b.AddFieldDesc(u"Datum"_s, Date);
    // Prace is a code from Mprace.DB with the same width of 5. Only the code and Sazba are stored
    // here; the name and the unit have to be looked up there.
    b.AddFieldDesc(u"Prace"_s, String, 5);
    b.AddFieldDesc(u"Sazba"_s, Float);
    // Poznamka stands in the middle of the fields here, not just before CisPozn as in most of the
    // tables. Code that fills rows by position cannot be shared with them.
    b.AddFieldDesc(u"Poznamka"_s, String, 25);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klic"_s});
    // Datum is not in the index, so the lines of a wage do not come out in order of days. Sort by
    // Datum for a daily report.
    b.AddIndexDesc(u"ixKlicMzdy"_s, {u"KlicMzdy"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Education levels.
TableDef TableMvzdel()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Mvzdel.DB"_s, 4096);
    b.AddFieldDesc(u"Vzdelani"_s, String, 5);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The code is unique, and MZAMEST.DB stores it in a field of the same name and width. Deleting
    // a level that is in use leaves employees with a code that finds no row.
    b.AddPrimaryKey({u"Vzdelani"_s});
    return b.Finish();
}

// Employees, keyed by the personal number Prac.
TableDef TableMZAMEST()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"MZAMEST.DB"_s, 16384);
    // The detail tables store this value as Prac, so its type and its width of 10 must match in
    // all of them. Changing an employee's number means changing the rows of every detail as well,
    // because no definition here asks for a cascade.
    b.AddFieldDesc(u"Prac"_s, String, 10);
    b.AddFieldDesc(u"Titul"_s, String, 15);
    b.AddFieldDesc(u"KrestniJmeno"_s, String, 15);
    b.AddFieldDesc(u"Prijmeni"_s, String, 20);
    b.AddFieldDesc(u"ZaPrijmenim"_s, String, 5);
    b.AddFieldDesc(u"Ulice"_s, String, 25);
    b.AddFieldDesc(u"PSC"_s, String, 10);
    b.AddFieldDesc(u"Misto"_s, String, 30);
    b.AddFieldDesc(u"Telefon"_s, String, 25);
    b.AddFieldDesc(u"Mobil"_s, String, 25);
    b.AddFieldDesc(u"Email"_s, String, 35);
    b.AddFieldDesc(u"Narozeni"_s, Date);
    b.AddFieldDesc(u"MistoNarozeni"_s, String, 40);
    b.AddFieldDesc(u"RodnePrijmeni"_s, String, 15);
    b.AddFieldDesc(u"RC"_s, String, 11);
    b.AddFieldDesc(u"OP"_s, String, 15);
    // From here to Odvod the row holds several codes of other tables: RodinnyStav for Mstav.DB,
    // then Pojistovna, Vzdelani, Trida, Funkce, Pracoviste and Odvod for the tables keyed by a
    // field of that name. Each width equals the width of the key it refers to.
    b.AddFieldDesc(u"RodinnyStav"_s, String, 5);
    b.AddFieldDesc(u"Pojistovna"_s, String, 10);
    b.AddFieldDesc(u"Vzdelani"_s, String, 5);
    b.AddFieldDesc(u"Zamestnanec"_s, Bool);
    b.AddFieldDesc(u"Trida"_s, String, 2);
    b.AddFieldDesc(u"HodTarif"_s, Float);
    b.AddFieldDesc(u"MesTarif"_s, Float);
    b.AddFieldDesc(u"ZaklPrVyd"_s, Float);
    b.AddFieldDesc(u"PrumVydelek"_s, Float);
    b.AddFieldDesc(u"PrumerNemoc"_s, Float);
    b.AddFieldDesc(u"PravdepodVyd"_s, Float);
    b.AddFieldDesc(u"AU"_s, String, 3);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Funkce"_s, String, 5);
    b.AddFieldDesc(u"Pracoviste"_s, String, 5);
    b.AddFieldDesc(u"Odvod"_s, String, 5);
    b.AddFieldDesc(u"PracPravVztah"_s, String, 1);
    b.AddFieldDesc(u"ZPS"_s, String, 5);
    // Vyrazen is a flag separate from DatumUkonceni, so an employee can be marked without being
    // deleted. Deleting the row would leave wages and details whose Prac no longer finds anybody.
    b.AddFieldDesc(u"Vyrazen"_s, Bool);
    b.AddFieldDesc(u"DatumNastupu"_s, Date);
    b.AddFieldDesc(u"DatumUkonceni"_s, Date);
    b.AddFieldDesc(u"DuvodPropusteni"_s, String, 200);
    b.AddFieldDesc(u"TydUvazDnu"_s, Float);
    b.AddFieldDesc(u"TydUvazHod"_s, Float);
    b.AddFieldDesc(u"MzdaNaUcet"_s, Bool);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"Swift"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"ZdanitPrijemT"_s, String, 20);
    b.AddFieldDesc(u"ZdanitPrijem"_s, Float);
    b.AddFieldDesc(u"Prohlaseni"_s, Bool);
    b.AddFieldDesc(u"ZaklDanZv"_s, Float);
    b.AddFieldDesc(u"Duchod"_s, Float);
    b.AddFieldDesc(u"DuchodDruh"_s, String, 1);
    b.AddFieldDesc(u"DuchodOd"_s, Date);
    b.AddFieldDesc(u"ZakladDane"_s, Float);
    b.AddFieldDesc(u"OdvedUhrn"_s, Float);
    b.AddFieldDesc(u"ZakladPojistne"_s, Float);
    b.AddFieldDesc(u"OdvedPojistne"_s, Float);
    b.AddFieldDesc(u"Zaloha"_s, Float);
    b.AddFieldDesc(u"NaUcet"_s, Float);
    b.AddFieldDesc(u"MinZamestnavatel"_s, String, 5);
    b.AddFieldDesc(u"OdpracRoky"_s, Float);
    b.AddFieldDesc(u"OdpracDny"_s, Float);
    b.AddFieldDesc(u"PrehlOSSZ"_s, Bool);
    b.AddFieldDesc(u"ZPKodZmeny"_s, String, 1);
    b.AddFieldDesc(u"ZPDatumZmeny"_s, Date);
    b.AddFieldDesc(u"ZPCisloPoj"_s, String, 11);
    b.AddFieldDesc(u"PrSV"_s, String, 20);
    b.AddFieldDesc(u"PrSDne"_s, Date);
    b.AddFieldDesc(u"PrSDZkusebOd"_s, Date);
    b.AddFieldDesc(u"PrSDZkusebDo"_s, Date);
    b.AddFieldDesc(u"PrSIDDalsiUjed"_s, Int32);
    b.AddFieldDesc(u"StatOrg"_s, Bool);
    // This is the longest text field in the tables, with 255 characters. Notes of this size do not
    // fit in the Poznamka of any table here, the longest of which has 40.
    b.AddFieldDesc(u"PracSmlPozn"_s, String, 255);
    b.AddFieldDesc(u"Stat"_s, String, 20);
    b.AddFieldDesc(u"StatniObcanstvi"_s, String, 20);
    b.AddFieldDesc(u"PrechBydUlice"_s, String, 25);
    b.AddFieldDesc(u"PrechBydPSC"_s, String, 10);
    b.AddFieldDesc(u"PrechBydMisto"_s, String, 30);
    // PPSPrac has the type and width of the key Prac, so it can hold another employee's number.
    // Widen it together with Prac.
    b.AddFieldDesc(u"PPSPrac"_s, String, 10);
    b.AddFieldDesc(u"Poznamka"_s, String, 20);
    b.AddFieldDesc(u"CisObr"_s, Int32);
    b.AddFieldDesc(u"CisPozn"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"FillStr1"_s, String, 20);
    b.AddFieldDesc(u"FillStr2"_s, String, 100);
    b.AddFieldDesc(u"FillDbl1"_s, Float);
    b.AddFieldDesc(u"FillDbl2"_s, Float);
    b.AddFieldDesc(u"FillDate"_s, Date);
    b.AddFieldDesc(u"FillBool"_s, Bool);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Prac is text, so the key order is that of text: 10 comes before 9, while 009 comes before
    // 010. Numbers have to be padded to one length if lists are to follow their numeric order.
    b.AddPrimaryKey({u"Prac"_s});
    return b.Finish();
}

// The tables in the order the creator makes them: progress step i is table i.
std::vector<TableDef> BuildTablesM()
{
    std::vector<TableDef> tables;
    // The number only sets aside room in advance. The size of the list comes from the calls below,
    // so a table added without raising it costs at most a reallocation, but the two are best kept
    // equal.
    tables.reserve(33);
    // The order is alphabetical without regard to case, not master before detail. MDavky.DB is
    // step 1 while its master MMzdy.DB is step 6, and MARMZ.DB is step 0 while MZAMEST.DB comes
    // last as step 32. The definitions must therefore not require that a master table already
    // exists when its detail is made.
    tables.push_back(TableMARMZ());
    tables.push_back(TableMDavky());
    tables.push_back(TableMDeti());
    tables.push_back(TableMDoch());
    tables.push_back(TableMDovol());
    tables.push_back(TableMfunkce());
    tables.push_back(TableMMzdy());
    tables.push_back(TableMNAHR());
    tables.push_back(TableMNeodpr());
    tables.push_back(TableMNESCH());
    tables.push_back(TableMNezdC());
    tables.push_back(TableModvody());
    tables.push_back(TableMOpNezdC());
    tables.push_back(TableMOpSloz());
    tables.push_back(TableMOpsr());
    tables.push_back(TableMPARUCT());
    tables.push_back(TableMPARZPR());
    tables.push_back(TableMplankal());
    tables.push_back(TableMplatidl());
    tables.push_back(TableMPOJIST());
    tables.push_back(TableMprace());
    tables.push_back(TableMpracov());
    tables.push_back(TableMPrijm());
    tables.push_back(TableMPripl());
    tables.push_back(TableMRocVz());
    tables.push_back(TableMSkladby());
    tables.push_back(TableMSlozky());
    tables.push_back(TableMSrazky());
    tables.push_back(TableMstav());
    tables.push_back(TableMtridy());
    tables.push_back(TableMvykaz());
    tables.push_back(TableMvzdel());
    tables.push_back(TableMZAMEST());
    // The local vector is returned by name, so it is moved or built in place and the definitions
    // are not copied.
    return tables;
}

}  // namespace

// Gives callers the shared list instead of a copy. The reference stays valid until the program's
// static objects are destroyed, and being const it keeps callers from changing the definitions for
// one another.
const std::vector<TableDef>& TablesM()
{
    // The list is built on the first call and reused afterwards. C++ lets only one thread run this
    // initialisation while others wait, and if BuildTablesM throws, the next call tries again.
    static const std::vector<TableDef> tables = BuildTablesM();
    return tables;
}

// Joins the list of this group to the general creator: MakeTables does the work, and its result is
// returned unchanged. The progress callback and the pointer for failures are passed on as they
// came, so what they may be, including null, is decided by MakeTables and not here.
bool MakeTablesM(Database& db, const TMakeTablesProgress& progress, QStringList* failures)
{
    return MakeTables(db, TablesM(), progress, failures);
}

}  // namespace pelorn::tables
