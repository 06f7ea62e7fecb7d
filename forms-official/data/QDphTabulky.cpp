/*
 * Defines the columns of the two VAT work tables, creates the tables from them, and keeps the
 * controls of two VAT datasets disabled while an object lives. The column lists fix the names,
 * types and widths; the creating functions pass them on, and FindZazPvDphColumn looks names up in
 * the one for the VAT records.
 */
#include "forms-official/data/QDphTabulky.h"

#include "data/DataModG.h"
#include "ledger/data/DataModL.h"
#include "reports/data/QRepHelpers.h"

using namespace Qt::Literals::StringLiterals;

namespace pelorn::forms_official {

using db::FieldType;

// The list is built at the first call and lives until the program ends, so pointers to its columns
// stay valid. The EC sales list names FirmaDIC, RadekZaklad and Zaklad as text in its query, so
// renaming them here means changing them there too.
const std::vector<db::FieldDef>& ZazPvDphColumns()
{
    static const std::vector<db::FieldDef> columns = {
        {u"Doklad"_s, FieldType::String, 16},
        {u"Agenda"_s, FieldType::String, 2},
        {u"Text"_s, FieldType::String, 50},
        {u"Firma"_s, FieldType::String, 10},
        {u"FirmaNazev"_s, FieldType::String, 100},
        {u"FirmaDIC"_s, FieldType::String, 14},
        {u"DatumDPH"_s, FieldType::Date, 1},
        {u"DatumUskutDPH"_s, FieldType::Date, 1},
        {u"TypDPH"_s, FieldType::String, 5},
        {u"Plneni"_s, FieldType::String, 1},
        {u"TypDokladuDPH"_s, FieldType::String, 1},
        {u"RadekZaklad"_s, FieldType::String, 4},
        {u"RadekDan"_s, FieldType::String, 4},
        {u"Zahranicni"_s, FieldType::Bool, 1},
        {u"EU"_s, FieldType::Bool, 1},
        {u"Kraceni"_s, FieldType::Bool, 1},
        {u"SazbaDPH"_s, FieldType::Float, 1},
        {u"Sazba"_s, FieldType::String, 1},
        {u"Zaklad"_s, FieldType::Float, 1},
        {u"DPH"_s, FieldType::Float, 1},
    };
    return columns;
}

// Letter case does not matter: "datumdph" finds DatumDPH. Null means there is no such column, so
// the result has to be tested.
const db::FieldDef* FindZazPvDphColumn(const QString& name)
{
    for (const db::FieldDef& column : ZazPvDphColumns())
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

const std::vector<db::FieldDef>& MsgDphColumns()
{
    static const std::vector<db::FieldDef> columns = {
        {u"Doklad"_s, FieldType::String, 16},      {u"Agenda"_s, FieldType::String, 2},
        {u"Text"_s, FieldType::String, 50},        {u"Firma"_s, FieldType::String, 10},
        {u"FirmaNazev"_s, FieldType::String, 100}, {u"DatumDPH"_s, FieldType::Date, 1},
        {u"ZaklDPHz"_s, FieldType::Float, 1},      {u"DPHz"_s, FieldType::Float, 1},
        {u"ZaklDPHs"_s, FieldType::Float, 1},      {u"DPHs"_s, FieldType::Float, 1},
        {u"BezDane"_s, FieldType::Float, 1},       {u"TypChyby"_s, FieldType::String, 2},
        {u"Hlaseni"_s, FieldType::String, 255},
    };
    return columns;
}

TVatTablesControlsOff::TVatTablesControlsOff()
{
    if (data::dmG)
        data::dmG->taDph.DisableControls();
    if (ledger::dmL)
        ledger::dmL->taSDph.DisableControls();
}

// Undoes the constructor in reverse order. The modules are tested anew, so the calls pair up only
// if each module is present, or absent, at both ends.
TVatTablesControlsOff::~TVatTablesControlsOff()
{
    if (ledger::dmL)
        ledger::dmL->taSDph.EnableControls();
    if (data::dmG)
        data::dmG->taDph.EnableControls();
}

void CreateVatWorkTable(db::Database& work)
{
    reports::CreateWorkTable(work, QString::fromLatin1(kZazPvDphTable), ZazPvDphColumns());
}

void CreateVatErrorTable(db::Database& work)
{
    reports::CreateWorkTable(work, QString::fromLatin1(kMsgDphTable), MsgDphColumns());
}

}  // namespace pelorn::forms_official
