// The 14 accounting-document tables of a company (folder "CDATA\S"): bank statements, journal,
// internal documents, cash documents, payment orders, opening balances, receivables and payables
// and closing operations.

#include "data/tables/MakeTables.h"

#include "platform/db/TableCreator.h"

namespace pelorn::tables {

using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Bank statements.
TableDef TableCBanka()
{
    using enum FieldType;
    // The definition is put together in memory: table name, fields, primary key, secondary
    // indexes, and Finish hands over the result. The database is not touched until MakeTablesC
    // runs. Each table function has its own builder, so no field or index carries over from one
    // table to the next, and the using enum makes String, Date and the other type names usable
    // unqualified inside this function only.
    TableDescBuilder b;
    b.NewTableDesc(u"CBanka.DB"_s, 4096);
    // The number after String is the field's width in characters. The creator leaves the fields of
    // an existing table as they are, so a width changed here reaches only tables created
    // afterwards. Company folders made earlier keep the old width, and code that writes the field
    // has to fit both.
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    // At 12 characters this field is narrower than DoklRada and DoklCislo together (5 + 11 = 16),
    // so it cannot hold both at full length. Rows are identified by the pair, not by Doklad.
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"KdyVystaveno"_s, Date);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"ZaznamPS"_s, Bool);
    b.AddFieldDesc(u"CelkemKredit"_s, Float);
    b.AddFieldDesc(u"CelkemDebet"_s, Float);
    b.AddFieldDesc(u"PocetPolozek"_s, Int32);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    // A Timestamp carries a time of day, unlike the Date in KdyVystaveno, so the two compare equal
    // by day only after the time is dropped.
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    // UID is in no key or index of this table, nor in those of the other tables defined below, so
    // nothing here keeps its values unique or makes a search by it fast.
    b.AddFieldDesc(u"UID"_s, Int32);
    // One row per pair of DoklRada and DoklCislo. DoklCislo is a String and is ordered as text, so
    // "10" comes before "2" unless the numbers are padded to the same length.
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s});
    // Rows of one DoklRada lie together, in date order. For A/1 of 5 May, B/1 of 3 May and A/2 of
    // 1 May this index gives A/2, A/1, B/1. Ending with DoklCislo gives documents of the same day
    // a fixed order.
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklRada"_s, u"KdyVystaveno"_s, u"DoklCislo"_s}, ixMaintained);
    // The same three fields with the date leading: the rows of the example above come out as A/2,
    // B/1, A/1, which suits a date range across different DoklRada values. The whole primary key
    // is included, so no two rows have equal index values.
    b.AddIndexDesc(u"ixDatum"_s, {u"KdyVystaveno"_s, u"DoklRada"_s, u"DoklCislo"_s}, ixMaintained);
    return b.Finish();
}

// Items of the bank statements.
TableDef TableCBankap()
{
    using enum FieldType;
    // The first two fields repeat the key of CBanka with the same types and widths, and that is
    // how an item finds its statement. A width changed in one table has to be changed in the
    // other, or long values would no longer match.
    TableDescBuilder b;
    b.NewTableDesc(u"CBankap.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    // Klic tells apart the items that share one DoklRada and DoklCislo.
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"TypDokladuS"_s, String, 1);
    // DoklSRada and DoklSCislo have the widths of the key of Cpz, 5 and 11, so a key value from
    // there fits without being cut. This table has no index on the pair, so a search for the items
    // that refer to a given document cannot use one.
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"MenaCizi"_s, String, 3);
    b.AddFieldDesc(u"CastkaCizi"_s, Float);
    b.AddFieldDesc(u"CastkaVlastni"_s, Float);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"ZaklDPHz"_s, Float);
    b.AddFieldDesc(u"DPHz"_s, Float);
    b.AddFieldDesc(u"ZaklDPHs"_s, Float);
    b.AddFieldDesc(u"DPHs"_s, Float);
    b.AddFieldDesc(u"BezDane"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"ZpusobUctovani"_s, String, 1);
    b.AddFieldDesc(u"Uctovano"_s, String, 1);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"DatumOdepsani"_s, Date);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The longest IBAN allowed by ISO 13616 has 34 characters.
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"SWIFT"_s, String, 11);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"ESazbaDPHz"_s, Float);
    b.AddFieldDesc(u"ESazbaDPHs"_s, Float);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    b.AddFieldDesc(u"DIC"_s, String, 14);
    b.AddFieldDesc(u"ZalohaUct"_s, Bool);
    // The Filler fields appear in no key or index of this table. Their types are fixed once the
    // table exists, and they differ between tables, so check the definition at hand before storing
    // anything in them.
    b.AddFieldDesc(u"Filler1"_s, String, 10);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Date);
    b.AddFieldDesc(u"Filler4"_s, Float);
    // The statement's key comes first and Klic last, so the items of one statement are adjacent in
    // key order and can be read by giving just the first two fields.
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s});
    // Neither this index nor the other secondary ones here contain the full key, so many rows may
    // have equal index values. Those led by DoklRada are also built without ixCaseInsensitive:
    // through this one "Abc" and "ABC" are different texts, while through ixText they are the
    // same.
    b.AddIndexDesc(u"ixDoklText"_s, {u"DoklRada"_s, u"Text"_s}, ixMaintained);
    b.AddIndexDesc(u"ixDoklVarSym"_s, {u"DoklRada"_s, u"VarSym"_s}, ixMaintained);
    // The indexes on a single text field ignore case, so that a typed value finds its rows however
    // it was capitalised. The same rule holds for the single-field text indexes of the other
    // tables below.
    b.AddIndexDesc(u"ixVarSym"_s, {u"VarSym"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDoklFirma"_s, {u"DoklRada"_s, u"Firma"_s}, ixMaintained);
    return b.Finish();
}

// The journal: the posted lines of every document, numbered by Poradi within a document item.
TableDef TableCdenik()
{
    using enum FieldType;
    // Posted lines of different documents share this one table, so the key has to name the
    // document, the item within it and the line within the item. The first three key fields have
    // the same types and widths as the key of CBankap.
    TableDescBuilder b;
    b.NewTableDesc(u"Cdenik.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Klic"_s, Int32);
    // One document item can be posted as several lines; Poradi keeps them apart and gives their
    // order.
    b.AddFieldDesc(u"Poradi"_s, Int32);
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"TypDokladuS"_s, String, 1);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"DPH"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Uhrada"_s, Bool);
    // Mesic and Rok are stored as numbers of their own beside KdyUcPripad, and nothing in the
    // definition ties them to it. No index covers them, so a selection by these two cannot use
    // one, whereas a range of KdyUcPripad can use ixDatum.
    b.AddFieldDesc(u"Mesic"_s, Int32);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Two lines of one item differ only in the last field, for example A/7/1/1 and A/7/1/2. Giving
    // the first two fields reaches the lines of a whole document, and giving three reaches those
    // of one item, so the order of the fields matters.
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s});
    // Poradi is left out, so the lines of one item that have the same date also have equal index
    // values: A/7/1/1 and A/7/1/2 cannot be told apart here. Code that needs one exact line has to
    // use the primary key.
    b.AddIndexDesc(u"ixDatum"_s, {u"KdyUcPripad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDruh"_s, {u"Druh"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    // These three indexes lead with DoklRada, so a search within one DoklRada does not pass over
    // the lines of the others. They keep case apart, unlike ixDruh, ixFirma and ixText above,
    // which search the whole journal.
    b.AddIndexDesc(u"ixRadaDruh"_s, {u"DoklRada"_s, u"Druh"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaFirma"_s, {u"DoklRada"_s, u"Firma"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklRada"_s, u"Text"_s}, ixMaintained);
    // The fields of ixDatum with DoklRada moved to the front, for going through one DoklRada by
    // date. Index names are not uniform between the tables: the items of CBankap use ixDokl where
    // the journal uses ixRada, so a name has to be taken from the table being opened.
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklRada"_s, u"KdyUcPripad"_s, u"DoklCislo"_s, u"Klic"_s}, ixMaintained);
    return b.Finish();
}

// Journal lines of the closing and opening of the books (account pair UcetMD/UcetD, amount Celkem,
// text, date), numbered by Poradi and read by the closing and opening reports.
TableDef TableCdenikZO()
{
    using enum FieldType;
    // The fields are those of Cdenik in the same order, types and widths, except that DoklRada,
    // DoklCislo and Klic are missing. A line can therefore be copied between the two by field
    // name, but the reference to the document item has no place here. Keep both definitions in
    // step when a shared field changes.
    TableDescBuilder b;
    b.NewTableDesc(u"CdenikZO.DB"_s, 4096);
    b.AddFieldDesc(u"Poradi"_s, Int32);
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"TypDokladuS"_s, String, 1);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    // An address-book code, as wide as in the journal.
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"DPH"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    // A job code, as wide as in the journal.
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Uhrada"_s, Bool);
    b.AddFieldDesc(u"Mesic"_s, Int32);
    b.AddFieldDesc(u"Rok"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    // Poradi is the whole key, so it has to run through the entire table. In Cdenik it may start
    // again at 1 for each item; here a second line numbered 1 would collide with the first. There
    // are no secondary indexes, so a search by account, date or text reads the lines one after
    // another.
    b.AddPrimaryKey({u"Poradi"_s});
    return b.Finish();
}

// Internal documents.
TableDef TableCIntdokl()
{
    using enum FieldType;
    // The document holds its own amounts, tax fields and account pair, and CIntDoklSD can hold
    // items under the same DoklRada and DoklCislo. The layout is close to that of CPokl, but the
    // differences in fields and indexes matter to code that serves both.
    TableDescBuilder b;
    b.NewTableDesc(u"CIntdokl.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"TypDokladuS"_s, String, 1);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    // Both dates are stored, but only KdyUcPripad is indexed in this table. A selection by
    // KdyVystaveno has no index to use.
    b.AddFieldDesc(u"KdyVystaveno"_s, Date);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"CastkaVlastni"_s, Float);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"ZaklDPHz"_s, Float);
    b.AddFieldDesc(u"DPHz"_s, Float);
    b.AddFieldDesc(u"ZaklDPHs"_s, Float);
    b.AddFieldDesc(u"DPHs"_s, Float);
    b.AddFieldDesc(u"BezDane"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"ZpusobUctovani"_s, String, 1);
    b.AddFieldDesc(u"Uctovano"_s, String, 1);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"SlozenyDokl"_s, Bool);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"ESazbaDPHz"_s, Float);
    b.AddFieldDesc(u"ESazbaDPHs"_s, Float);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    b.AddFieldDesc(u"DIC"_s, String, 14);
    b.AddFieldDesc(u"ZalohaUct"_s, Bool);
    b.AddFieldDesc(u"PocetPolozek"_s, Int32);
    // The types behind the Filler names are shifted against those of CBankap: Filler2 is an Int32
    // here and a Bool there, Filler3 a Bool here and a Date there. Code that handles these fields
    // by name alone would mix the types up.
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, Int32);
    b.AddFieldDesc(u"Filler3"_s, Bool);
    b.AddFieldDesc(u"Filler4"_s, Float);
    b.AddFieldDesc(u"Filler5"_s, Date);
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s});
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    // VarSym is indexed both across the table and within one DoklRada, while Firma has no index
    // here. CPokl has it the other way round.
    b.AddIndexDesc(u"ixVarSym"_s, {u"VarSym"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaVarSym"_s, {u"DoklRada"_s, u"VarSym"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklRada"_s, u"Text"_s}, ixMaintained);
    // The date here is KdyUcPripad, though CPokl builds an index of the same name on KdyVystaveno.
    // Code that selects ixRadaDatum in either table by its name gets a different date order in
    // each.
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklRada"_s, u"KdyUcPripad"_s, u"DoklCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixDatum"_s, {u"KdyUcPripad"_s, u"DoklRada"_s, u"DoklCislo"_s}, ixMaintained);
    return b.Finish();
}

// Items of summary internal documents.
TableDef TableCIntDoklSD()
{
    using enum FieldType;
    // Key fields one and two match CIntdokl in type and width, and Klic numbers the items below
    // the document. Most of the document's amount, tax and account fields occur here again, so
    // each item can have its own values.
    TableDescBuilder b;
    b.NewTableDesc(u"CIntDoklSD.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"CastkaVlastni"_s, Float);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"ZaklDPHz"_s, Float);
    b.AddFieldDesc(u"DPHz"_s, Float);
    b.AddFieldDesc(u"ZaklDPHs"_s, Float);
    b.AddFieldDesc(u"DPHs"_s, Float);
    b.AddFieldDesc(u"BezDane"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    // The partner's name and address are kept with each item, while CIntdokl has only the code in
    // Firma. The widths have to stay as large as those of the fields they are copied from, or long
    // values would be cut.
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    // Copied from the partner's street (25).
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    // Copied from the partner's registration number (10).
    b.AddFieldDesc(u"FirmaICO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDIC"_s, String, 14);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"TypDokladuS"_s, String, 1);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"ZpusobUctovani"_s, String, 1);
    b.AddFieldDesc(u"Uctovano"_s, String, 1);
    b.AddFieldDesc(u"ESazbaDPHz"_s, Float);
    b.AddFieldDesc(u"ESazbaDPHs"_s, Float);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    // A field separate from FirmaDIC above, though both are 14 wide. Writing one does not set the
    // other.
    b.AddFieldDesc(u"DIC"_s, String, 14);
    b.AddFieldDesc(u"ZalohaUct"_s, Bool);
    // The definition of CPoklSD has the same fields in the same order except for this one. Code
    // shared by the two item tables must not expect Mena in both.
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 10);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Date);
    b.AddFieldDesc(u"Filler4"_s, Float);
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s});
    // Unlike the indexes led by DoklRada in CBankap, Cdenik and CIntdokl, this one and the next
    // ignore case. A search for "abc" within one DoklRada therefore also finds "ABC" here, but not
    // through ixRadaText of CIntdokl.
    b.AddIndexDesc(u"ixDoklRadaText"_s, {u"DoklRada"_s, u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDoklRadaFirma"_s, {u"DoklRada"_s, u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Cash documents.
TableDef TableCPokl()
{
    using enum FieldType;
    // A cash document has the same key as an internal one, and its items are in CPoklSD. There is
    // no Mena field here, and the partner's address is held in the document itself as well as in
    // the items.
    TableDescBuilder b;
    b.NewTableDesc(u"CPokl.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"TypDokladuS"_s, String, 1);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"KdyVystaveno"_s, Date);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"CastkaVlastni"_s, Float);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"ZaklDPHz"_s, Float);
    b.AddFieldDesc(u"DPHz"_s, Float);
    b.AddFieldDesc(u"ZaklDPHs"_s, Float);
    b.AddFieldDesc(u"DPHs"_s, Float);
    b.AddFieldDesc(u"BezDane"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"ZpusobUctovani"_s, String, 1);
    b.AddFieldDesc(u"Uctovano"_s, String, 1);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"SlozenyDokl"_s, Bool);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    // A copy of the partner's data beside the code in Firma. A later change to the partner does
    // not reach rows already written, so the document keeps the name and address it was written
    // with.
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    // Copied from the partner's street (25).
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    // Copied from the partner's registration number (10).
    b.AddFieldDesc(u"FirmaICO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDIC"_s, String, 14);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"ESazbaDPHz"_s, Float);
    b.AddFieldDesc(u"ESazbaDPHs"_s, Float);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    b.AddFieldDesc(u"DIC"_s, String, 14);
    b.AddFieldDesc(u"ZalohaUct"_s, Bool);
    b.AddFieldDesc(u"PocetPolozek"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 10);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Date);
    b.AddFieldDesc(u"Filler4"_s, Float);
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s});
    // Both date indexes of this table use KdyVystaveno; KdyUcPripad has none. Each ends with the
    // rest of the primary key, so documents of one day have a fixed order and no two rows have
    // equal index values.
    b.AddIndexDesc(u"ixDatum"_s, {u"KdyVystaveno"_s, u"DoklRada"_s, u"DoklCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklRada"_s, u"KdyVystaveno"_s, u"DoklCislo"_s}, ixMaintained);
    // Firma and Text are indexed within one DoklRada and, below, across the table. VarSym is
    // stored but not indexed, so looking up a cash document by it reads through the rows.
    b.AddIndexDesc(u"ixRadaFirma"_s, {u"DoklRada"_s, u"Firma"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklRada"_s, u"Text"_s}, ixMaintained);
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Items of summary cash documents.
TableDef TableCPoklSD()
{
    using enum FieldType;
    // Apart from the missing Mena, this definition equals that of CIntDoklSD in fields, key and
    // indexes. A change to one usually has to be made in the other too, so that code working on
    // both keeps finding the same names and widths.
    TableDescBuilder b;
    b.NewTableDesc(u"CPoklSD.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"CastkaVlastni"_s, Float);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"ZaklDPHz"_s, Float);
    b.AddFieldDesc(u"DPHz"_s, Float);
    b.AddFieldDesc(u"ZaklDPHs"_s, Float);
    b.AddFieldDesc(u"DPHs"_s, Float);
    b.AddFieldDesc(u"BezDane"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    // Copied from the partner's street (25).
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    // Copied from the partner's registration number (10).
    b.AddFieldDesc(u"FirmaICO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDIC"_s, String, 14);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"TypDokladuS"_s, String, 1);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"ZpusobUctovani"_s, String, 1);
    b.AddFieldDesc(u"Uctovano"_s, String, 1);
    b.AddFieldDesc(u"ESazbaDPHz"_s, Float);
    b.AddFieldDesc(u"ESazbaDPHs"_s, Float);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    b.AddFieldDesc(u"DIC"_s, String, 14);
    b.AddFieldDesc(u"ZalohaUct"_s, Bool);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"Filler1"_s, String, 10);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Date);
    b.AddFieldDesc(u"Filler4"_s, Float);
    // The document's key followed by Klic, so the items of one cash document are read together, in
    // the order of Klic.
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s});
    // As in CIntDoklSD, both indexes led by DoklRada ignore case, while ixRadaText and ixRadaFirma
    // of CPokl keep it apart.
    b.AddIndexDesc(u"ixDoklRadaText"_s, {u"DoklRada"_s, u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixDoklRadaFirma"_s, {u"DoklRada"_s, u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Payment orders.
TableDef TableCPrePr()
{
    using enum FieldType;
    // The order holds the account to be used and the total; the single payments are rows of
    // CPrePrP under the same DoklRada and DoklCislo.
    TableDescBuilder b;
    b.NewTableDesc(u"CPrePr.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"Datum"_s, Date);
    b.AddFieldDesc(u"DatumSpl"_s, Date);
    b.AddFieldDesc(u"NazevUctu"_s, String, 5);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Banka"_s, String, 55);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"ProVnitPotreby"_s, String, 30);
    b.AddFieldDesc(u"Inkaso"_s, Bool);
    b.AddFieldDesc(u"PocetPolozek"_s, Int32);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"SWIFT"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"Filler1"_s, String, 20);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Date);
    b.AddFieldDesc(u"Filler4"_s, Float);
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s});
    // Four indexes cover the two dates, each once across the table and once within one DoklRada.
    // All of them contain both key fields, so two orders with the same date still have different
    // index values and always come in the same order.
    b.AddIndexDesc(u"ixDatumSpl"_s, {u"DatumSpl"_s, u"DoklRada"_s, u"DoklCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixDatum"_s, {u"Datum"_s, u"DoklRada"_s, u"DoklCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklRada"_s, u"Datum"_s, u"DoklCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaDatumSpl"_s, {u"DoklRada"_s, u"DatumSpl"_s, u"DoklCislo"_s}, ixMaintained);
    return b.Finish();
}

// Items of the payment orders, each referring to a paid document by DoklSRada and DoklSCislo.
TableDef TableCPrePrP()
{
    using enum FieldType;
    // An item carries two references: DoklRada and DoklCislo lead to the order in CPrePr,
    // DoklSRada and DoklSCislo to the paid document. Both pairs have widths 5 and 11, so mixing
    // them up would raise no width error.
    TableDescBuilder b;
    b.NewTableDesc(u"CPrePrP.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    b.AddFieldDesc(u"Zprava"_s, String, 30);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"SWIFT"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"Filler1"_s, String, 10);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Date);
    b.AddFieldDesc(u"Filler4"_s, Float);
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s});
    // Despite its name the index is built on DoklSRada and DoklSCislo, not on the field DokladS.
    // The pair matches the key of Cpz, so the payment items of one receivable or payable can be
    // found from its key. Several items may refer to the same document, on one order or on
    // different ones.
    b.AddIndexDesc(u"ixDokladS"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaBaUcet"_s, {u"DoklRada"_s, u"BaUcet"_s}, ixMaintained);
    // The same reference restricted to orders of one DoklRada. A search that gives no DoklRada
    // cannot use its leading field and needs ixDokladS.
    b.AddIndexDesc(u"ixRadaDokladS"_s, {u"DoklRada"_s, u"DoklSRada"_s, u"DoklSCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaFirma"_s, {u"DoklRada"_s, u"Firma"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaVarSym"_s, {u"DoklRada"_s, u"VarSym"_s}, ixMaintained);
    b.AddIndexDesc(u"ixVarSym"_s, {u"VarSym"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixBaUcet"_s, {u"BaUcet"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Opening balances of the subledger.
TableDef TableCPSSaldo()
{
    using enum FieldType;
    // A balance row names one account in Ucet and a one-character Strana, where the journal has
    // the pair UcetMD and UcetD. Reading both tables together therefore needs a conversion between
    // the two forms.
    TableDescBuilder b;
    b.NewTableDesc(u"CPSSaldo.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Ucet"_s, String, 6);
    b.AddFieldDesc(u"Strana"_s, String, 1);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"UID"_s, Int32);
    // The primary key is the only access path here. Rows are found quickly by document, while a
    // selection by Ucet or Firma reads the whole table.
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s});
    return b.Finish();
}

// Receivables and payables, keyed by DoklSRada and DoklSCislo.
TableDef TableCpz()
{
    using enum FieldType;
    // The document's own key is DoklSRada and DoklSCislo here, the names under which the other
    // tables refer to it. There is no DoklRada or DoklCislo field, so code written for CPokl or
    // CIntdokl cannot use its key names on this table.
    TableDescBuilder b;
    b.NewTableDesc(u"Cpz.DB"_s, 4096);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"DokladS"_s, String, 12);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"DokladSkladu"_s, String, 12);
    b.AddFieldDesc(u"SouvisejiciDoklad"_s, String, 12);
    b.AddFieldDesc(u"VarSym"_s, String, 10);
    b.AddFieldDesc(u"ParZnak"_s, String, 12);
    b.AddFieldDesc(u"KonSym"_s, String, 4);
    // This field is 2 wide and is not the one-character TypDokladuS of the other tables. A
    // two-character value from here does not fit there.
    b.AddFieldDesc(u"TypDokladu"_s, String, 2);
    b.AddFieldDesc(u"KdyVystaveno"_s, Date);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"DatumSpl"_s, Date);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"Druh"_s, String, 5);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Celkem"_s, Float);
    b.AddFieldDesc(u"Zalohy"_s, Float);
    b.AddFieldDesc(u"Uhrazeno"_s, Float);
    b.AddFieldDesc(u"DatumPrvniUhrady"_s, Date);
    b.AddFieldDesc(u"DatumPoslUhrady"_s, Date);
    // Several amounts are stored twice, with and without Vlastni in the name. The spelling is not
    // regular: Celkem pairs with CelkemVlastni, but Uhrazeno with UhrazVlastni, so a name formed
    // by adding the suffix would not be found.
    b.AddFieldDesc(u"CelkemVlastni"_s, Float);
    b.AddFieldDesc(u"ZalohyVlastni"_s, Float);
    b.AddFieldDesc(u"UhrazVlastni"_s, Float);
    b.AddFieldDesc(u"UhrazenoVse"_s, Bool);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"Kurz"_s, Float);
    b.AddFieldDesc(u"KurzMn"_s, Int32);
    b.AddFieldDesc(u"TypDPH"_s, String, 5);
    b.AddFieldDesc(u"DatumDPH"_s, Date);
    b.AddFieldDesc(u"ZpracovatDPH"_s, Bool);
    b.AddFieldDesc(u"ZaklDPHz"_s, Float);
    b.AddFieldDesc(u"DPHz"_s, Float);
    b.AddFieldDesc(u"ZaklDPHs"_s, Float);
    b.AddFieldDesc(u"DPHs"_s, Float);
    b.AddFieldDesc(u"BezDane"_s, Float);
    b.AddFieldDesc(u"Stredisko"_s, String, 5);
    b.AddFieldDesc(u"Vykon"_s, String, 5);
    b.AddFieldDesc(u"Zakazka"_s, String, 12);
    b.AddFieldDesc(u"DovozVyvoz"_s, Bool);
    b.AddFieldDesc(u"Zaokrouhleni"_s, Float);
    b.AddFieldDesc(u"ZpusobUctovani"_s, String, 1);
    b.AddFieldDesc(u"Uctovano"_s, String, 1);
    b.AddFieldDesc(u"Stornovano"_s, Bool);
    b.AddFieldDesc(u"BaUcet"_s, String, 20);
    b.AddFieldDesc(u"KodBanky"_s, String, 4);
    b.AddFieldDesc(u"SpecSym"_s, String, 10);
    b.AddFieldDesc(u"Firma"_s, String, 10);
    b.AddFieldDesc(u"FirmaNazev"_s, String, 50);
    b.AddFieldDesc(u"FirmaOddeleni"_s, String, 30);
    b.AddFieldDesc(u"FirmaJmeno"_s, String, 30);
    // Copied from the partner's street (25).
    b.AddFieldDesc(u"FirmaUlice"_s, String, 25);
    // Copied from the partner's postcode (10).
    b.AddFieldDesc(u"FirmaPSC"_s, String, 10);
    b.AddFieldDesc(u"FirmaMisto"_s, String, 30);
    b.AddFieldDesc(u"FirmaStat"_s, String, 4);
    // Copied from the partner's registration number (10).
    b.AddFieldDesc(u"FirmaICO"_s, String, 10);
    b.AddFieldDesc(u"FirmaDIC"_s, String, 14);
    b.AddFieldDesc(u"ProcPenale"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"StavUhrad"_s, String, 1);
    b.AddFieldDesc(u"DatumPrevPrik"_s, Date);
    b.AddFieldDesc(u"UhrazenoPrevPrik"_s, Float);
    b.AddFieldDesc(u"UhrazenoDrive"_s, Float);
    b.AddFieldDesc(u"UhrazenoDriveVlastni"_s, Float);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"IBAN"_s, String, 34);
    // A BIC (ISO 9362) has 8 or 11 characters.
    b.AddFieldDesc(u"SWIFT"_s, String, 11);
    b.AddFieldDesc(u"AdresaBanky"_s, String, 50);
    b.AddFieldDesc(u"ESazbaDPHz"_s, Float);
    b.AddFieldDesc(u"ESazbaDPHs"_s, Float);
    b.AddFieldDesc(u"DatumUskutDPH"_s, Date);
    b.AddFieldDesc(u"DIC"_s, String, 14);
    b.AddFieldDesc(u"Filler1"_s, String, 10);
    b.AddFieldDesc(u"Filler2"_s, Bool);
    b.AddFieldDesc(u"Filler3"_s, Date);
    b.AddFieldDesc(u"Filler4"_s, Float);
    // The pair is unique here, so a reference from CBankap, Cdenik or CPrePrP that names an
    // existing DoklSRada and DoklSCislo leads to at most one row.
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s});
    // The ixRada indexes of this table lead with DoklSRada, where the same names in other tables
    // lead with DoklRada. A range set by index name works as before only if the value given is
    // that of DoklSRada.
    b.AddIndexDesc(u"ixRadaFirma"_s, {u"DoklSRada"_s, u"Firma"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklSRada"_s, u"Text"_s}, ixMaintained);
    b.AddIndexDesc(u"ixRadaVarSym"_s, {u"DoklSRada"_s, u"VarSym"_s}, ixMaintained);
    // The date is KdyVystaveno. KdyUcPripad and DatumSpl are stored but have no index, so
    // selecting by due date, for instance, reads the whole table.
    b.AddIndexDesc(u"ixDatum"_s, {u"KdyVystaveno"_s, u"DoklSRada"_s, u"DoklSCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixFirma"_s, {u"Firma"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklSRada"_s, u"KdyVystaveno"_s, u"DoklSCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixVarSym"_s, {u"VarSym"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// The payments work table of a receivable or payable, one row per DoklSRada and DoklSCislo.
TableDef TableCPZZ()
{
    using enum FieldType;
    // The key has the same names, types and widths as that of Cpz, so a row here leads straight to
    // its document. Amounts are not stored in this table and have to be read from there.
    TableDescBuilder b;
    b.NewTableDesc(u"CPZZ.DB"_s, 4096);
    b.AddFieldDesc(u"DoklSRada"_s, String, 5);
    b.AddFieldDesc(u"DoklSCislo"_s, String, 11);
    b.AddFieldDesc(u"SmerPlatby"_s, String, 1);
    b.AddFieldDesc(u"Mena"_s, String, 3);
    b.AddFieldDesc(u"UID"_s, Int32);
    // UID is not part of the key. A second row for the same document is therefore refused even
    // when its UID differs.
    b.AddPrimaryKey({u"DoklSRada"_s, u"DoklSCislo"_s});
    return b.Finish();
}

// Closing operations.
TableDef TableCUzavop()
{
    using enum FieldType;
    // Closing operations have the usual document key but no item table and no account pair. Castka
    // is the only amount, with a single Sloupec beside it.
    TableDescBuilder b;
    b.NewTableDesc(u"CUzavop.DB"_s, 4096);
    b.AddFieldDesc(u"DoklRada"_s, String, 5);
    b.AddFieldDesc(u"DoklCislo"_s, String, 11);
    b.AddFieldDesc(u"Doklad"_s, String, 12);
    b.AddFieldDesc(u"KdyUcPripad"_s, Date);
    b.AddFieldDesc(u"Text"_s, String, 40);
    b.AddFieldDesc(u"TypUzavOp"_s, String, 1);
    b.AddFieldDesc(u"KodProPriznani"_s, String, 5);
    b.AddFieldDesc(u"Sloupec"_s, String, 2);
    b.AddFieldDesc(u"Castka"_s, Float);
    b.AddFieldDesc(u"Poznamka"_s, String, 30);
    b.AddFieldDesc(u"PoznKlic"_s, Int32);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"Vyber"_s, String, 2);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"DoklRada"_s, u"DoklCislo"_s});
    b.AddIndexDesc(u"ixText"_s, {u"Text"_s}, ixCaseInsensitive | ixMaintained);
    // Within one DoklRada the text keeps case apart; across the table, through ixText, it does
    // not. The two can thus return different rows for the same typed text.
    b.AddIndexDesc(u"ixRadaText"_s, {u"DoklRada"_s, u"Text"_s}, ixMaintained);
    // The date is KdyUcPripad, the only Date field of this table. Here too the key fields complete
    // the index, so operations of one day are ordered by DoklCislo.
    b.AddIndexDesc(u"ixRadaDatum"_s, {u"DoklRada"_s, u"KdyUcPripad"_s, u"DoklCislo"_s}, ixMaintained);
    b.AddIndexDesc(u"ixDatum"_s, {u"KdyUcPripad"_s, u"DoklRada"_s, u"DoklCislo"_s}, ixMaintained);
    return b.Finish();
}

// The tables in the order the creator makes them: progress step i is table i.
std::vector<TableDef> BuildTablesC()
{
    std::vector<TableDef> tables;
    // The number matches the push_back calls below and saves the vector from moving its elements
    // while it grows. A wrong number would cost time, not tables, since push_back still enlarges
    // the vector when needed.
    tables.reserve(14);
    // The position in this list decides the progress step. A table put in the middle shifts the
    // steps of those after it, so texts shown per step have to move with it. A table function that
    // is not listed here is never created or reindexed.
    tables.push_back(TableCBanka());
    tables.push_back(TableCBankap());
    tables.push_back(TableCdenik());
    tables.push_back(TableCdenikZO());
    tables.push_back(TableCIntdokl());
    tables.push_back(TableCIntDoklSD());
    tables.push_back(TableCPokl());
    tables.push_back(TableCPoklSD());
    tables.push_back(TableCPrePr());
    tables.push_back(TableCPrePrP());
    tables.push_back(TableCPSSaldo());
    tables.push_back(TableCpz());
    tables.push_back(TableCPZZ());
    tables.push_back(TableCUzavop());
    return tables;
}

}  // namespace

// The reference stays valid until the program ends, so callers may keep it or pointers into the
// list. The list is const, which lets several readers use it at once.
const std::vector<TableDef>& TablesC()
{
    // The language guarantees that a static local is initialised once even when several threads
    // arrive together; the others wait. If BuildTablesC throws, nothing is kept and the next call
    // builds the list again.
    static const std::vector<TableDef> tables = BuildTablesC();
    return tables;
}

// Calling this on a folder that already has its tables is a normal use: it then serves to rebuild
// their indexes. The default arguments are in the header, so they must not be repeated here.
bool MakeTablesC(Database& db, const TMakeTablesProgress& progress, QStringList* failures)
{
    // The creation frame does the work; this function only supplies the list and passes on the
    // callback and the failure list, which may be null. A full run reports step 0 and then steps 1
    // to 14. If the callback answers false at step 5, CBanka to CdenikZO have been handled,
    // CIntdokl and the later tables have not, and the result is false.
    return MakeTables(db, TablesC(), progress, failures);
}

}  // namespace pelorn::tables
