// The eleven fixed-asset tables of a company (folder "JDATA\S"). Several end with reserved fields
// Filler1, Filler2 ... that belong to the table format.

#include "data/tables/MakeTables.h"

#include "platform/db/TableCreator.h"

namespace pelorn::tables {

using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Tax costs of an asset per date, with accounts and the date they are claimed.
TableDef TableJDanNakl()
{
    using enum FieldType;
    // Each table function fills its own builder, so no field or key carries over from one
    // definition to the next. The calls follow one order throughout: the table name first, then
    // the fields, then the key if there is one, and Finish last, whose result is returned.
    TableDescBuilder b;
    b.NewTableDesc(u"JDanNakl.DB"_s, 2048);
    // InvCislo is String 12 in all nine tables of this list that have it, and the rows of one
    // asset are matched across tables by this value. No definition declares such a link, so the
    // lengths have to be kept equal by hand. If this one were cut to 10, a 12-character number
    // from JMajetek would no longer fit here.
    b.AddFieldDesc(u"InvCislo"_s, String, 12);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Castka"_s, Float);
    // Druh, UcetMD and UcetDal have the lengths 5, 6 and 6, as in JSplKal, so a posting can be
    // described in either table with the same codes. Change them together.
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetDal"_s, String, 6);
    b.AddFieldDesc(u"DatumUplatneni"_s, Date);
    b.AddFieldDesc(u"DokladUct"_s, String, 12);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Reserved fields are numbered per table and a number does not imply a type: Filler2 is String
    // 10 here, Int32 in JPolozky and Bool in JTechZhod. Code that puts one to use has to go by the
    // definition of its own table.
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Int32);
    b.AddFieldDesc(u"Filler4"_s, Int32);
    b.AddFieldDesc(u"Filler5"_s, Bool);
    b.AddFieldDesc(u"Filler6"_s, Bool);
    b.AddFieldDesc(u"Filler7"_s, Float);
    // The key allows one row per asset and date. Two costs of asset A1 on 31 December collide, so
    // they must be added up in one row or given different dates, while A1 and B7 can share the
    // date. The key fields are also the first fields of the table, in the same order, as in the
    // other keyed tables here.
    b.AddPrimaryKey({u"InvCislo"_s, u"Datum"_s});
    return b.Finish();
}

// Tax depreciation of an asset per date.
TableDef TableJDanOdpisy()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JDanOdpisy.DB"_s, 2048);
    b.AddFieldDesc(u"InvCislo"_s, String, 12);
    b.AddFieldDesc(u"Datum"_s, Date);
    // The row holds an amount but no document number and no accounts, unlike JDanNakl. Code
    // written for both tables can't read DokladUct, UcetMD or UcetDal from this one.
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"DatumUplatneni"_s, Date);
    b.AddFieldDesc(u"Poznamka"_s, String, 40);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Int32);
    b.AddFieldDesc(u"Filler4"_s, Int32);
    b.AddFieldDesc(u"Filler5"_s, Bool);
    b.AddFieldDesc(u"Filler6"_s, Bool);
    b.AddFieldDesc(u"Filler7"_s, Float);
    // This is the same key as in JUcOdpisy, yet the two tables are independent: an asset can have
    // a row in each for the same date, with different amounts.
    b.AddPrimaryKey({u"InvCislo"_s, u"Datum"_s});
    return b.Finish();
}

// Small assets.
TableDef TableJDrobMaj()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JDrobMaj.DB"_s, 2048);
    b.AddFieldDesc(u"InvCislo"_s, String, 12);
    b.AddFieldDesc(u"Nazev"_s, String, 50);
    b.AddFieldDesc(u"Klasifikace"_s, String, 30);
    b.AddFieldDesc(u"Typ"_s, String, 1);
    b.AddFieldDesc(u"Poznamka"_s, String, 80);
    b.AddFieldDesc(u"KlicPozn"_s, Int32);
    b.AddFieldDesc(u"VyrobniCislo"_s, String, 20);
    b.AddFieldDesc(u"Zaruka"_s, String, 10);
    // JednCena and Mnozstvi are kept apart and no field stores their product, so a reader has to
    // compute it. Both are Float, so Mnozstvi can hold a fraction such as 2.5.
    b.AddFieldDesc(u"JednCena"_s, Float);
    b.AddFieldDesc(u"Mnozstvi"_s, Float);
    b.AddFieldDesc(u"DatumPorizeni"_s, Date);
    b.AddFieldDesc(u"DokladPorizeni"_s, String, 12);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"DatumZarazeni"_s, Date);
    b.AddFieldDesc(u"DokladZarazeni"_s, String, 12);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Pracoviste"_s, String, 5);
    // JDrobMaj is the one table of this list with a Pracovnik field. JLeasing and JMajetek stop at
    // Pracoviste, so code shared by the three asset registers can't count on it.
    b.AddFieldDesc(u"Pracovnik"_s, String, 5);
    // Three groups of posting fields follow, for Zarazeni, Vyrazeni and Odpisu, each with a kind
    // of 5 characters and two accounts of 6. The last group also has its own amount, date and
    // document, because small assets have no separate depreciation table keyed to them in this
    // list that would be named for them.
    b.AddFieldDesc(u"DruhZarazeni"_s, String, 5);
    b.AddFieldDesc(u"UcetMDZarazeni"_s, String, 6);
    b.AddFieldDesc(u"UcetDalZarazeni"_s, String, 6);
    b.AddFieldDesc(u"DatumVyrazeni"_s, Date);
    b.AddFieldDesc(u"DokladVyrazeni"_s, String, 12);
    b.AddFieldDesc(u"ZpusobVyrazeni"_s, String, 30);
    b.AddFieldDesc(u"DruhVyrazeni"_s, String, 5);
    b.AddFieldDesc(u"UcetMDVyrazeni"_s, String, 6);
    b.AddFieldDesc(u"UcetDalVyrazeni"_s, String, 6);
    b.AddFieldDesc(u"DruhUctovaniOdpisu"_s, String, 5);
    b.AddFieldDesc(u"UcetMDOdpisu"_s, String, 6);
    b.AddFieldDesc(u"UcetDalOdpisu"_s, String, 6);
    b.AddFieldDesc(u"CastkaOdpisu"_s, Float);
    b.AddFieldDesc(u"DatumUctOdpisu"_s, Date);
    b.AddFieldDesc(u"DokladUctOdpisu"_s, String, 12);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Int32);
    b.AddFieldDesc(u"Filler4"_s, Int32);
    b.AddFieldDesc(u"Filler5"_s, Bool);
    b.AddFieldDesc(u"Filler6"_s, Bool);
    b.AddFieldDesc(u"Filler7"_s, Float);
    b.AddFieldDesc(u"Filler8"_s, Float);
    b.AddFieldDesc(u"Filler9"_s, Date);
    // InvCislo alone is the key, so a number occurs once in this table. JMajetek and JLeasing have
    // the same kind of key but separate ones: the definitions don't stop one number from being
    // used in all three.
    b.AddPrimaryKey({u"InvCislo"_s});
    return b.Finish();
}

// The classification register.
TableDef TableJKlasif()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JKlasif.DB"_s, 2048);
    // Klasifikace is String 30 here and in JDrobMaj, JLeasing and JMajetek, so a code from this
    // register fits into an asset row unchanged. No reference is declared: renaming or deleting a
    // code here leaves the asset rows with the old text.
    b.AddFieldDesc(u"Klasifikace"_s, String, 30);
    b.AddFieldDesc(u"Nazev"_s, String, 70);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Klasifikace"_s});
    return b.Finish();
}

// Assets on leasing.
TableDef TableJLeasing()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JLeasing.DB"_s, 2048);
    b.AddFieldDesc(u"InvCislo"_s, String, 12);
    b.AddFieldDesc(u"Nazev"_s, String, 50);
    b.AddFieldDesc(u"Klasifikace"_s, String, 30);
    b.AddFieldDesc(u"Typ"_s, String, 1);
    b.AddFieldDesc(u"Poznamka"_s, String, 80);
    b.AddFieldDesc(u"KlicPozn"_s, Int32);
    b.AddFieldDesc(u"VyrobniCislo"_s, String, 20);
    b.AddFieldDesc(u"Zaruka"_s, String, 10);
    // The leasing row has no account fields. UcetMD and UcetDal are found per payment in JSplKal
    // and per cost in JDanNakl, so a posting needs those rows and not only this one.
    b.AddFieldDesc(u"CenaCelkem"_s, Float);
    b.AddFieldDesc(u"CelkoveNajemne"_s, Float);
    b.AddFieldDesc(u"DokladPorizeni"_s, String, 12);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"DatumZarazeni"_s, Date);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Pracoviste"_s, String, 5);
    b.AddFieldDesc(u"OdecetZCenyProc"_s, Float);
    b.AddFieldDesc(u"OdecetZCenyVRoce"_s, Int32);
    b.AddFieldDesc(u"PocMesicuLeasingu"_s, Int32);
    b.AddFieldDesc(u"DatumUkonceni"_s, Date);
    b.AddFieldDesc(u"SmlouvaVarSym"_s, String, 20);
    // SplatkyCelkem, ZauctovanoCelkem and PrenesenoDoPZCelkem are ordinary stored Float values.
    // The definition has no rule that derives them from JSplKal, so code that changes the calendar
    // has to keep them in step itself.
    b.AddFieldDesc(u"SplatkyCelkem"_s, Float);
    b.AddFieldDesc(u"ZauctovanoCelkem"_s, Float);
    b.AddFieldDesc(u"PrenesenoDoPZCelkem"_s, Float);
    // These two numbers are stored values as well, with no declared tie to the rows of another
    // table.
    b.AddFieldDesc(u"PocRecSplatKal"_s, Int32);
    b.AddFieldDesc(u"PocRecDanNakl"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Int32);
    b.AddFieldDesc(u"Filler4"_s, Int32);
    b.AddFieldDesc(u"Filler5"_s, Bool);
    b.AddFieldDesc(u"Filler6"_s, Bool);
    b.AddFieldDesc(u"Filler7"_s, Float);
    b.AddFieldDesc(u"Filler8"_s, Float);
    b.AddFieldDesc(u"Filler9"_s, Date);
    b.AddPrimaryKey({u"InvCislo"_s});
    return b.Finish();
}

// Asset cards.
TableDef TableJMajetek()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JMajetek.DB"_s, 2048);
    b.AddFieldDesc(u"InvCislo"_s, String, 12);
    b.AddFieldDesc(u"Nazev"_s, String, 50);
    b.AddFieldDesc(u"Klasifikace"_s, String, 30);
    b.AddFieldDesc(u"Typ"_s, String, 1);
    b.AddFieldDesc(u"Poznamka"_s, String, 80);
    b.AddFieldDesc(u"KlicPozn"_s, Int32);
    b.AddFieldDesc(u"VyrobniCislo"_s, String, 20);
    b.AddFieldDesc(u"Zaruka"_s, String, 10);
    b.AddFieldDesc(u"CenaPorizovaci"_s, Float);
    b.AddFieldDesc(u"DatumPorizeni"_s, Date);
    b.AddFieldDesc(u"ZpusobPorizeni"_s, String, 30);
    b.AddFieldDesc(u"DokladPorizeni"_s, String, 12);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"DatumZarazeni"_s, Date);
    b.AddFieldDesc(u"DokladZarazeni"_s, String, 12);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Pracoviste"_s, String, 5);
    b.AddFieldDesc(u"DruhZarazeni"_s, String, 5);
    b.AddFieldDesc(u"UcetMDZarazeni"_s, String, 6);
    b.AddFieldDesc(u"UcetDalZarazeni"_s, String, 6);
    b.AddFieldDesc(u"DatumVyrazeni"_s, Date);
    b.AddFieldDesc(u"DokladVyrazeni"_s, String, 12);
    b.AddFieldDesc(u"ZpusobVyrazeni"_s, String, 30);
    b.AddFieldDesc(u"DruhVyrazeni"_s, String, 5);
    b.AddFieldDesc(u"UcetMDVyrazeni"_s, String, 6);
    b.AddFieldDesc(u"UcetDalVyrazeni"_s, String, 6);
    b.AddFieldDesc(u"TechZhodnoceni"_s, Float);
    b.AddFieldDesc(u"DanovaVstupniCena"_s, Float);
    // OdecetZCenyProc is Float while ZvyseniSazProc below is Int32: 12.5 can be stored in the
    // first, but the second takes whole numbers only. OdecetZCenyProc and OdecetZCenyVRoce have
    // the same types in JLeasing.
    b.AddFieldDesc(u"OdecetZCenyProc"_s, Float);
    b.AddFieldDesc(u"OdecetZCenyVRoce"_s, Int32);
    b.AddFieldDesc(u"ZpusobDanOdepisovani"_s, String, 1);
    // The group is text of at most two characters, not a number. Compared as text, "10" comes
    // before "2", so code that needs numeric order has to convert it first.
    b.AddFieldDesc(u"OdpisovaSkupina"_s, String, 2);
    b.AddFieldDesc(u"RokOdepisovani"_s, Int32);
    b.AddFieldDesc(u"RokOdepisovaniZeZvCeny"_s, Int32);
    b.AddFieldDesc(u"ZvyseniSazProc"_s, Int32);
    // The tax side and the accounting side each have their own method, input price and written-off
    // amount. ZpusobDanOdepisovani, DanovaVstupniCena and DanoveOdepsano belong together, as do
    // ZpusobUcOdepisovani, UcetniVstupniCena and UcetneOdepsano; an update of one side must not be
    // written to the other.
    b.AddFieldDesc(u"DanoveOdepsano"_s, Float);
    b.AddFieldDesc(u"ZpusobUcOdepisovani"_s, String, 1);
    b.AddFieldDesc(u"UcetniVstupniCena"_s, Float);
    b.AddFieldDesc(u"UcetneOdepsano"_s, Float);
    b.AddFieldDesc(u"DruhUctovaniOdpisu"_s, String, 5);
    b.AddFieldDesc(u"UcetMDOdpisu"_s, String, 6);
    b.AddFieldDesc(u"UcetDalOdpisu"_s, String, 6);
    // The four PocRec fields are plain Int32 values. Adding or deleting rows in another table
    // doesn't change them through anything declared here, so the code that writes those rows is
    // responsible for them.
    b.AddFieldDesc(u"PocRecPolozky"_s, Int32);
    b.AddFieldDesc(u"PocRecTechZhod"_s, Int32);
    b.AddFieldDesc(u"PocRecDanOdpisy"_s, Int32);
    b.AddFieldDesc(u"PocRecUcOdpisy"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Int32);
    b.AddFieldDesc(u"Filler4"_s, Int32);
    b.AddFieldDesc(u"Filler5"_s, Bool);
    b.AddFieldDesc(u"Filler6"_s, Bool);
    b.AddFieldDesc(u"Filler7"_s, Float);
    b.AddFieldDesc(u"Filler8"_s, Float);
    b.AddFieldDesc(u"Filler9"_s, Date);
    b.AddPrimaryKey({u"InvCislo"_s});
    return b.Finish();
}

// Parameters of the fixed-assets module (posting accounts and series), without index.
TableDef TableJParamMaj()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JParamMaj.DB"_s, 2048);
    // This table lacks the Zmeneno, Vyber and UID fields that the other ten tables of the list
    // have. Code that stamps or marks rows in a uniform way has to leave JParamMaj out.
    b.AddFieldDesc(u"ProcOdectuVRoce"_s, Float);
    b.AddFieldDesc(u"DoklRadaUcMaj"_s, String, 5);
    b.AddFieldDesc(u"UctovatPoPredmMaj"_s, Bool);
    // Accounts come in pairs by side, UcetMD and UcetD, and each pair exists once for HmMaj and
    // once for NehmMaj. The second side is called UcetD here but UcetDal in the tables with asset
    // rows, so one field name can't serve for both.
    b.AddFieldDesc(u"UcetMDZarazeniHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetMDZarazeniNehmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDZarazeniHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDZarazeniNehmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetMDOdpisuHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetMDOdpisuNehmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDOdpisuHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDOdpisuNehmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetMDVyrazeniHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetMDVyrazeniNehmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDVyrazeniHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDVyrazeniNehmMaj"_s, String, 6);
    // DoklRadaDrobMaj takes 6 characters, while DoklRadaUcMaj and the two leasing series take 5. A
    // 6-character value from here does not fit into the others.
    b.AddFieldDesc(u"DoklRadaDrobMaj"_s, String, 6);
    b.AddFieldDesc(u"UctovatPoPredmDrobMaj"_s, Bool);
    b.AddFieldDesc(u"UcetMDZarazeniDrobHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDZarazeniDrobHmMaj"_s, String, 6);
    // Field names are looked up as they are written: this one has Neh where its UcetD partner on
    // the next line has Nehm. A name put together from a pattern would miss it, so take the
    // literal from this list.
    b.AddFieldDesc(u"UcetMDZarazeniDrobNehMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDZarazeniDrobNehmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetMDOdpisuDrobHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDOdpisuDrobHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetMDOdpisuDrobNehmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDOdpisuDrobNehmMaj"_s, String, 6);
    b.AddFieldDesc(u"OdpisDrobMajPriZarazeni"_s, Float);
    b.AddFieldDesc(u"UcetMDVyrazeniDrobHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDVyrazeniDrobHmMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetMDVyrazeniDrobNehMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDVyrazeniDrobNehmMaj"_s, String, 6);
    b.AddFieldDesc(u"DoklRadaUctLeasMaj"_s, String, 5);
    b.AddFieldDesc(u"DoklRadaPZLeasMaj"_s, String, 5);
    b.AddFieldDesc(u"UctovatPoPredmleasMaj"_s, Bool);
    b.AddFieldDesc(u"UcetMDSplatkaLeasMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDSplatkaLeasMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetMDDanNaklLeasMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetDDanNaklLeasMaj"_s, String, 6);
    b.AddFieldDesc(u"UcetZalohLeasMaj"_s, String, 6);
    b.AddFieldDesc(u"ZpracovatDPHLeasing"_s, Bool);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    b.AddFieldDesc(u"Filler4"_s, Bool);
    b.AddFieldDesc(u"Filler5"_s, String, 6);
    // The reserved names go from Filler5 straight to Filler7, so a loop over consecutive numbers
    // does not fit this table.
    b.AddFieldDesc(u"Filler7"_s, String, 6);
    b.AddFieldDesc(u"Filler8"_s, Int32);
    b.AddFieldDesc(u"Filler9"_s, Float);
    // No primary key and no index.
    return b.Finish();
}

// Items of an asset card.
TableDef TableJPolozky()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JPolozky.DB"_s, 2048);
    b.AddFieldDesc(u"InvCislo"_s, String, 12);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Cena"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, Int32);
    b.AddFieldDesc(u"Filler3"_s, Float);
    // Klic has to be unique only within one asset: (A1, 1), (A1, 2) and (B7, 1) can stand side by
    // side, but a second (A1, 1) is a duplicate. A new item therefore needs a Klic that is free
    // for its own InvCislo.
    b.AddPrimaryKey({u"InvCislo"_s, u"Klic"_s});
    return b.Finish();
}

// The payment calendar of a leasing asset, numbered by PorCislo.
TableDef TableJSplKal()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JSplKal.DB"_s, 2048);
    b.AddFieldDesc(u"InvCislo"_s, String, 12);
    b.AddFieldDesc(u"PorCislo"_s, Int32);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Text"_s, String, 30);
    b.AddFieldDesc(u"DokladPZ"_s, String, 12);
    b.AddFieldDesc(u"DokladUct"_s, String, 12);
    b.AddFieldDesc(u"DatumUct"_s, Date);
    b.AddFieldDesc(u"DatumPZ"_s, Date);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetDal"_s, String, 6);
    b.AddFieldDesc(u"Castka"_s, Float);
    // SazbaDPH is text of three characters, so "21" fits and "12.5" does not. ESazbaDPH further
    // down is a Float and can hold such a value. Code that writes one of the two has to consider
    // the other, since nothing here keeps them equal.
    b.AddFieldDesc(u"SazbaDPH"_s, String, 3);
    b.AddFieldDesc(u"DPH"_s, Float);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"CastkaFinCin"_s, Float);
    b.AddFieldDesc(u"SazbaDPHFinCin"_s, String, 3);
    b.AddFieldDesc(u"DPHFinCin"_s, Float);
    b.AddFieldDesc(u"CastkaPojisteni"_s, Float);
    b.AddFieldDesc(u"SazbaDPHPojisteni"_s, String, 3);
    b.AddFieldDesc(u"DPHPojisteni"_s, Float);
    b.AddFieldDesc(u"CastkaMimoDPH"_s, Float);
    // The Zaloha fields form a second posting beside the main one, with their own document, kind,
    // accounts and amount. One calendar row can thus carry two postings, and filling one group
    // leaves the other untouched.
    b.AddFieldDesc(u"DokladUctZaloha"_s, String, 12);
    b.AddFieldDesc(u"DruhZaloha"_s, String, 5);
    b.AddFieldDesc(u"UcetMDZaloha"_s, String, 6);
    b.AddFieldDesc(u"UcetDalZaloha"_s, String, 6);
    b.AddFieldDesc(u"CastkaZaloha"_s, Float);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Float rates exist for SazbaDPH and SazbaDPHFinCin but not for SazbaDPHPojisteni, which has
    // only its text field. Both stand after UID, away from their text partners, which matters to
    // code that reads fields by position.
    b.AddFieldDesc(u"ESazbaDPH"_s, Float);
    b.AddFieldDesc(u"ESazbaDPHFinCin"_s, Float);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, String, 10);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    b.AddFieldDesc(u"Filler4"_s, Date);
    b.AddFieldDesc(u"Filler5"_s, Float);
    // Datum is not part of the key, so one asset can have two payments on the same day as long as
    // PorCislo differs. Moving a payment to another date leaves its key unchanged; renumbering it
    // does not.
    b.AddPrimaryKey({u"InvCislo"_s, u"PorCislo"_s});
    return b.Finish();
}

// Technical improvements of an asset.
TableDef TableJTechZhod()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JTechZhod.DB"_s, 2048);
    b.AddFieldDesc(u"InvCislo"_s, String, 12);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Nazev"_s, String, 30);
    b.AddFieldDesc(u"Castka"_s, Float);
    // The flag is stored per improvement, so for one asset some rows can have it set and others
    // not. Code that adds up Castka has to test it row by row if it matters to the sum.
    b.AddFieldDesc(u"ZahrnoutDoCeny"_s, Bool);
    b.AddFieldDesc(u"DatumUplatneni"_s, Date);
    b.AddFieldDesc(u"DokladUc"_s, String, 12);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Float);
    b.AddFieldDesc(u"Filler4"_s, Int32);
    b.AddFieldDesc(u"Filler5"_s, Date);
    // With Klic instead of Datum in the key, an asset can have several improvements on one date,
    // which the depreciation tables rule out for their own rows.
    b.AddPrimaryKey({u"InvCislo"_s, u"Klic"_s});
    return b.Finish();
}

// Accounting depreciation of an asset per date.
TableDef TableJUcOdpisy()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"JUcOdpisy.DB"_s, 2048);
    b.AddFieldDesc(u"InvCislo"_s, String, 12);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"DatumUplatneni"_s, Date);
    // The document field is named DokladUc here and in JTechZhod, but DokladUct in JDanNakl and
    // JSplKal. All four are String 12, so values can be copied between them, but the name has to
    // match the table.
    b.AddFieldDesc(u"DokladUc"_s, String, 12);
    b.AddFieldDesc(u"Poznamka"_s, String, 40);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Int32);
    b.AddFieldDesc(u"Filler4"_s, Float);
    b.AddFieldDesc(u"Filler5"_s, Date);
    // A second accounting depreciation of the same asset on the same date is a duplicate key.
    // Repeating a run for a date has to update or replace the row instead of adding one.
    b.AddPrimaryKey({u"InvCislo"_s, u"Datum"_s});
    return b.Finish();
}

// The tables in the order the creator makes them: progress step i is table i.
std::vector<TableDef> BuildTablesJ()
{
    std::vector<TableDef> tables;
    // The capacity matches the eleven calls below and only spares the vector from growing in
    // between. A twelfth table would still be added correctly with the old number.
    tables.reserve(11);
    // The position in this vector is what a progress step refers to: JDanNakl is at index 0,
    // JParamMaj at 6 and JUcOdpisy at 10. A table inserted in the middle shifts the index of every
    // later one.
    tables.push_back(TableJDanNakl());
    tables.push_back(TableJDanOdpisy());
    tables.push_back(TableJDrobMaj());
    tables.push_back(TableJKlasif());
    tables.push_back(TableJLeasing());
    tables.push_back(TableJMajetek());
    tables.push_back(TableJParamMaj());
    tables.push_back(TableJPolozky());
    tables.push_back(TableJSplKal());
    tables.push_back(TableJTechZhod());
    tables.push_back(TableJUcOdpisy());
    return tables;
}

}  // namespace

// Gives out a reference to one shared list that lives until the program ends, so callers can keep
// it without copying. It is const because all callers see the same definitions.
const std::vector<TableDef>& TablesJ()
{
    // The list is built on the first call and reused afterwards. C++ runs this initialisation once
    // even if several threads arrive together, and tries again on the next call if building threw
    // an exception.
    static const std::vector<TableDef> tables = BuildTablesJ();
    return tables;
}

// Binds the shared creation routine to this list of tables. The result, the progress reports and
// the entries in failures all come from MakeTables; nothing is checked or changed here, and a null
// failures pointer is passed on as it is.
bool MakeTablesJ(Database& db, const TMakeTablesProgress& progress, QStringList* failures)
{
    return MakeTables(db, TablesJ(), progress, failures);
}

}  // namespace pelorn::tables
