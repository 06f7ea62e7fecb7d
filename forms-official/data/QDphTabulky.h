#pragma once

#include "platform/db/TableDef.h"

#include <QString>

#include <vector>

namespace pelorn::db {
class Database;
}

// The work tables of the VAT return in the instance's work database: the
// VAT records (ZazPvDPH) that the records, the record groups and the EC
// sales list read, and the messages of the checks (MsgDph) that the report
// "ChybyDPH.QR2" prints. Both are made anew at every run and stay until the
// next one; the reports read them by these names.
namespace pelorn::forms_official {

inline constexpr const char* kZazPvDphTable = "ZazPvDPH";
inline constexpr const char* kMsgDphTable = "MsgDph";

// The columns of the VAT records, in their order: Doklad, Agenda, Text,
// Firma, FirmaNazev, FirmaDIC, DatumDPH, DatumUskutDPH, TypDPH, Plneni,
// TypDokladuDPH, RadekZaklad, RadekDan, Zahranicni, EU, Kraceni, SazbaDPH,
// Sazba, Zaklad, DPH. The one list every user of the table reads (its
// creation, the group conditions, the reports). The texts are wide enough
// for the documents' own fields (a series and number of 16 characters, a
// partner name with its place).
const std::vector<db::FieldDef>& ZazPvDphColumns();
// The column of that name, compared without case; null for none.
const db::FieldDef* FindZazPvDphColumn(const QString& name);

// The columns of the check messages, in their order: Doklad, Agenda, Text,
// Firma, FirmaNazev, DatumDPH, ZaklDPHz, DPHz, ZaklDPHs, DPHs, BezDane,
// TypChyby ("Ch" error, "V" warning), Hlaseni.
const std::vector<db::FieldDef>& MsgDphColumns();
// The controls of the VAT rates (the program data's taDph) and of the VAT
// types (the ledger's taSDph) are disabled while an object of this lives:
// the checks and the computation read those tables row by row.
class TVatTablesControlsOff {
public:
    TVatTablesControlsOff();
    ~TVatTablesControlsOff();
    TVatTablesControlsOff(const TVatTablesControlsOff&) = delete;
    TVatTablesControlsOff& operator=(const TVatTablesControlsOff&) = delete;
};

// Makes the empty table of the VAT records (one of that name is replaced).
void CreateVatWorkTable(db::Database& work);
// Makes the empty table of the check messages (one of that name is replaced).
void CreateVatErrorTable(db::Database& work);

}  // namespace pelorn::forms_official
