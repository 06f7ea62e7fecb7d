// The three program-system tables of a company (folder "LDATA\L"): agendas, persistent messages
// and pivot-table definitions.

#include "data/tables/MakeTables.h"

#include "platform/db/TableCreator.h"

namespace pelorn::tables {

using namespace pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// Describes a table with one row per Agenda code. The local builder starts the descriptor,
// collects fields and key, and Finish hands it back by value, so the functions here share no
// state.
TableDef TableLagendy()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"Lagendy.DB"_s, 4096);
    b.AddFieldDesc(u"Agenda"_s, String, 2);
    b.AddFieldDesc(u"Nazev"_s, String, 20);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"Agenda"_s});
    return b.Finish();
}

// Zmeneno is part of the key, so the same FormClass, Bookmark and Kod can be stored repeatedly as
// long as the timestamps differ; two rows with the same timestamp collide.
TableDef TableLMsg()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"LMsg.DB"_s, 4096);
    b.AddFieldDesc(u"FormClass"_s, String, 25);
    b.AddFieldDesc(u"Bookmark"_s, String, 255);
    b.AddFieldDesc(u"Kod"_s, String, 4);
    b.AddFieldDesc(u"Zmeneno"_s, Timestamp);
    b.AddFieldDesc(u"FormCaption"_s, String, 128);
    b.AddFieldDesc(u"Typ"_s, Int16);
    b.AddFieldDesc(u"Text"_s, String, 255);
    b.AddFieldDesc(u"TableName"_s, String, 25);
    b.AddFieldDesc(u"FieldName"_s, String, 25);
    b.AddFieldDesc(u"Valid"_s, Bool);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddPrimaryKey({u"FormClass"_s, u"Bookmark"_s, u"Kod"_s, u"Zmeneno"_s});
    // Descending order on Zmeneno gives the newest rows first, which the ascending primary key
    // cannot do.
    b.AddIndexDesc(u"ProZobrazeni"_s, {u"Zmeneno"_s}, ixDescending | ixCaseInsensitive | ixMaintained);
    b.AddIndexDesc(u"ProFilter"_s, {u"FormClass"_s, u"TableName"_s, u"FieldName"_s, u"Typ"_s}, ixMaintained);
    b.AddIndexDesc(u"ProTrideni"_s, {u"Kod"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

TableDef TableLPivotDefs()
{
    using enum FieldType;
    TableDescBuilder b;
    b.NewTableDesc(u"LPivotDefs.DB"_s, 4096);
    b.AddFieldDesc(u"Klic"_s, Int32);
    b.AddFieldDesc(u"UID"_s, Int32);
    b.AddFieldDesc(u"TableName"_s, String, 30);
    b.AddFieldDesc(u"Description"_s, String, 250);
    b.AddFieldDesc(u"Data"_s, BlobMemo, 1);
    b.AddPrimaryKey({u"Klic"_s});
    // Klic alone makes a row unique, so one TableName can have several definitions, and this index
    // finds them whatever the letter case.
    b.AddIndexDesc(u"ixTableName"_s, {u"TableName"_s}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

// The tables in the order the creator makes them: progress step i is table i.
std::vector<TableDef> BuildTablesLsys()
{
    std::vector<TableDef> tables;
    tables.reserve(3);
    tables.push_back(TableLagendy());
    tables.push_back(TableLMsg());
    tables.push_back(TableLPivotDefs());
    return tables;
}

}  // namespace

const std::vector<TableDef>& TablesLsys()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls build nothing.
    static const std::vector<TableDef> tables = BuildTablesLsys();
    return tables;
}

// Passes progress and failures on untouched; the result is that of MakeTables.
bool MakeTablesLsys(Database& db, const TMakeTablesProgress& progress, QStringList* failures)
{
    return MakeTables(db, TablesLsys(), progress, failures);
}

}  // namespace pelorn::tables
