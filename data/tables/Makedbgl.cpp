// The ten tables of the program data's L part (folder "GDATA\L"): registers of banks, tax offices,
// municipalities, legal forms, account correspondences and name days, and the descriptions of
// tables, fields and older data files.

#include "data/tables/MakeTables.h"

#include "platform/db/TableCreator.h"

namespace pelorn::tables {

using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Banks: bank code Kod, abbreviation, name and home-banking format FormatHB. The name holds the
// longest name of the Czech National Bank's list of bank codes.
TableDef TableGbanky()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Gbanky.DB"_s, 2048);
    b.AddFieldDesc(u"Kod"_s, String, 4);
    b.AddFieldDesc(u"Zkratka"_s, String, 4);
    b.AddFieldDesc(u"Nazev"_s, String, 80);
    b.AddFieldDesc(u"FormatHB"_s, String, 10);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Kod"_s});
    b.AddIndexDesc(u"PracIndex"_s, {u"Nazev"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Tax offices: number CisloFU, name, address, telephone, fax and Matrika. The name holds the
// longest name of an office or workplace of the tax administration.
TableDef TableGFinUrad()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GFinUrad.DB"_s, 4096);
    b.AddFieldDesc(u"CisloFU"_s, Int32);
    b.AddFieldDesc(u"Nazev"_s, String, 50);
    b.AddFieldDesc(u"Ulice"_s, String, 25);
    b.AddFieldDesc(u"PSC"_s, String, 5);
    b.AddFieldDesc(u"Misto"_s, String, 25);
    b.AddFieldDesc(u"Telefon"_s, String, 15);
    b.AddFieldDesc(u"Fax"_s, String, 12);
    b.AddFieldDesc(u"Matrika"_s, String, 8);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"CisloFU"_s});
    return b.Finish();
}

// Municipalities: postal code and name, UTO, district Okres, main post office flag and the number
// of the tax office CisloFU. Obec holds the longest name of a Czech municipality.
TableDef TableGobce()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Gobce.DB"_s, 4096);
    b.AddFieldDesc(u"PSC"_s, String, 5);
    b.AddFieldDesc(u"Obec"_s, String, 40);
    b.AddFieldDesc(u"UTO"_s, String, 4);
    b.AddFieldDesc(u"Okres"_s, String, 25);
    b.AddFieldDesc(u"HlavniPosta"_s, Bool);
    b.AddFieldDesc(u"CisloFU"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"PSC"_s, u"Obec"_s});
    b.AddIndexDesc(u"ixUTO"_s, {u"UTO"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixOkres"_s, {u"Okres"_s}, ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ixObec"_s, {u"Obec"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Legal forms: code and name, as long as the statistical office's list of legal forms words it.
TableDef TableGPravFrm()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GPravFrm.DB"_s, 4096);
    b.AddFieldDesc(u"PravniForma"_s, String, 3);
    b.AddFieldDesc(u"Nazev"_s, String, 110);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"PravniForma"_s});
    return b.Finish();
}

// Account correspondences (register window "Souvztažnosti"): per three-character account Ucet and
// order number Por, a text with a debit account UcetMD and a credit account UcetD.
TableDef TableGSouvz()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GSouvz.DB"_s, 4096);
    b.AddFieldDesc(u"Ucet"_s, String, 3);
    b.AddFieldDesc(u"Por"_s, Float);
    b.AddFieldDesc(u"Od"_s, String, 2);
    b.AddFieldDesc(u"Text"_s, String, 80);
    b.AddFieldDesc(u"UcetMD"_s, String, 6);
    b.AddFieldDesc(u"UcetD"_s, String, 6);
    b.AddFieldDesc(u"Kap"_s, Bool);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Ucet"_s, u"Por"_s});
    return b.Finish();
}

// Name days and holidays by month and day.
TableDef TableGSvatky()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GSvatky.DB"_s, 4096);
    b.AddFieldDesc(u"Mesic"_s, Int16);
    b.AddFieldDesc(u"Den"_s, Int16);
    b.AddFieldDesc(u"Jmeno"_s, String, 20);
    b.AddFieldDesc(u"Svatek"_s, Bool);
    b.AddFieldDesc(u"Dan"_s, String, 20);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Mesic"_s, u"Den"_s});
    return b.Finish();
}

// Field descriptions of every table, per table, field and kinds of bookkeeping ProVorm.
TableDef TableGZFields()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GZFields.DB"_s, 2048);
    b.AddFieldDesc(u"TableName"_s, String, 24);
    b.AddFieldDesc(u"FieldName"_s, String, 24);
    b.AddFieldDesc(u"ProVorm"_s, String, 3);
    b.AddFieldDesc(u"FieldOrder"_s, Int16);
    b.AddFieldDesc(u"FieldType"_s, Int16);
    b.AddFieldDesc(u"Length"_s, Int32);
    b.AddFieldDesc(u"ReadOnly"_s, Bool);
    b.AddFieldDesc(u"Visible"_s, Bool);
    b.AddFieldDesc(u"Calculated"_s, Bool);
    b.AddFieldDesc(u"LKForm"_s, String, 32);
    b.AddFieldDesc(u"LKFields"_s, String, 255);
    b.AddFieldDesc(u"DisplayLabel"_s, String, 32);
    b.AddFieldDesc(u"ShortHint"_s, String, 128);
    b.AddFieldDesc(u"Description"_s, String, 64);
    b.AddPrimaryKey({u"TableName"_s, u"FieldName"_s, u"ProVorm"_s});
    b.AddIndexDesc(u"DisplayOrder"_s, {u"TableName"_s, u"FieldOrder"_s, u"FieldName"_s, u"ProVorm"_s},
                   ixUnique | ixMaintained);
    b.AddIndexDesc(u"Pracovni docasny index"_s, {u"TableName"_s, u"ReadOnly"_s}, ixDescending | ixMaintained);
    b.AddIndexDesc(u"PracIndex"_s, {u"TableName"_s, u"Description"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// Record layouts of the data files of older program versions, per program and table: for each
// field its offset, kind Typ, name, size, the lengths L1 and L2, mask and coded flag; the
// conversion of older data builds its field readers from them.
TableDef TableGZieFlds()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GZieFlds.DB"_s, 4096);
    b.AddFieldDesc(u"Program"_s, String, 8);
    b.AddFieldDesc(u"LTable"_s, String, 8);
    b.AddFieldDesc(u"Offset"_s, Int32);
    b.AddFieldDesc(u"Typ"_s, String, 1);
    b.AddFieldDesc(u"Field"_s, String, 32);
    b.AddFieldDesc(u"Size"_s, Int32);
    b.AddFieldDesc(u"L1"_s, Int32);
    b.AddFieldDesc(u"L2"_s, Int32);
    b.AddFieldDesc(u"Mask"_s, String, 64);
    b.AddFieldDesc(u"Coded"_s, Bool);
    b.AddPrimaryKey({u"Program"_s, u"LTable"_s, u"Offset"_s});
    return b.Finish();
}

// The tables of older program versions that GZieFlds.DB describes, per program, with an indexed
// flag.
TableDef TableGZieTbls()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GZieTbls.DB"_s, 4096);
    b.AddFieldDesc(u"Program"_s, String, 8);
    b.AddFieldDesc(u"LTable"_s, String, 8);
    b.AddFieldDesc(u"Indexed"_s, Bool);
    b.AddPrimaryKey({u"Program"_s, u"LTable"_s});
    return b.Finish();
}

// Table descriptions: per table its flags KO, DK, DU, window Form, Path, display labels for
// double-entry (DisplayLabelDU), single-entry (DisplayLabelJU) and other (DisplayLabelPU)
// bookkeeping and Type.
TableDef TableGZTables()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"GZTables.DB"_s, 4096);
    b.AddFieldDesc(u"TableName"_s, String, 24);
    b.AddFieldDesc(u"KO"_s, Bool);
    b.AddFieldDesc(u"DK"_s, Bool);
    b.AddFieldDesc(u"DU"_s, Bool);
    b.AddFieldDesc(u"Form"_s, String, 32);
    b.AddFieldDesc(u"Path"_s, String, 128);
    b.AddFieldDesc(u"DisplayLabelDU"_s, String, 128);
    b.AddFieldDesc(u"DisplayLabelJU"_s, String, 128);
    b.AddFieldDesc(u"DisplayLabelPU"_s, String, 128);
    b.AddFieldDesc(u"Type"_s, String, 1);
    b.AddPrimaryKey({u"TableName"_s});
    return b.Finish();
}

// The tables in the order the creator makes them: progress step i is table i.
std::vector<TableDef> BuildTablesG1()
{
    std::vector<TableDef> tables;
    tables.reserve(10);
    tables.push_back(TableGbanky());
    tables.push_back(TableGFinUrad());
    tables.push_back(TableGobce());
    tables.push_back(TableGPravFrm());
    tables.push_back(TableGSouvz());
    tables.push_back(TableGSvatky());
    tables.push_back(TableGZFields());
    tables.push_back(TableGZieFlds());
    tables.push_back(TableGZieTbls());
    tables.push_back(TableGZTables());
    return tables;
}

}  // namespace

const std::vector<TableDef>& TablesG1()
{
    static const std::vector<TableDef> tables = BuildTablesG1();
    return tables;
}

bool MakeTablesG1(Database& db, const TMakeTablesProgress& progress, QStringList* failures)
{
    return MakeTables(db, TablesG1(), progress, failures);
}

}  // namespace pelorn::tables
