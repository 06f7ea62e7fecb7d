#pragma once

#include "platform/db/TableCreator.h"
#include "platform/db/TableDef.h"

#include <QStringList>

#include <vector>

// The table structures of the program data and of every company, one unit per
// module and data part, and their creators.
//
// TablesXxx() returns the unit's definitions in the order its creator makes
// them; they are built once, on first use, and never change. MakeTablesXxx()
// makes every table of the unit in the database's folder through the creation
// frame: missing tables are created, existing ones keep their fields and
// records and get their indexes rebuilt from the definitions. The progress
// callback is called with step 0 first, then once before each table; a false
// answer stops the creator there. The result is true when every table was
// made; failures, when given, receives one line per table that could not be.
namespace pelorn::tables {

// Program data, folder "GDATA\L" (10 tables).
const std::vector<pelorn::db::TableDef>& TablesG1();
bool MakeTablesG1(pelorn::db::Database& db, const pelorn::db::TMakeTablesProgress& progress = {},
                  QStringList* failures = nullptr);

// Program data, folder "GDATA\S" (20 tables).
const std::vector<pelorn::db::TableDef>& TablesG2();
bool MakeTablesG2(pelorn::db::Database& db, const pelorn::db::TMakeTablesProgress& progress = {},
                  QStringList* failures = nullptr);

// A company's program-system tables, folder "LDATA\L" (3 tables).
const std::vector<pelorn::db::TableDef>& TablesLsys();
bool MakeTablesLsys(pelorn::db::Database& db, const pelorn::db::TMakeTablesProgress& progress = {},
                    QStringList* failures = nullptr);

// A company's ledger, folder "LDATA\S" (23 tables).
const std::vector<pelorn::db::TableDef>& TablesL();
bool MakeTablesL(pelorn::db::Database& db, const pelorn::db::TMakeTablesProgress& progress = {},
                 QStringList* failures = nullptr);

// A company's accounting documents, folder "CDATA\S" (14 tables).
const std::vector<pelorn::db::TableDef>& TablesC();
bool MakeTablesC(pelorn::db::Database& db, const pelorn::db::TMakeTablesProgress& progress = {},
                 QStringList* failures = nullptr);

// A company's office agenda, folder "KDATA\S" (9 tables).
const std::vector<pelorn::db::TableDef>& TablesK();
bool MakeTablesK(pelorn::db::Database& db, const pelorn::db::TMakeTablesProgress& progress = {},
                 QStringList* failures = nullptr);

// A company's fixed assets, folder "JDATA\S" (11 tables).
const std::vector<pelorn::db::TableDef>& TablesJ();
bool MakeTablesJ(pelorn::db::Database& db, const pelorn::db::TMakeTablesProgress& progress = {},
                 QStringList* failures = nullptr);

// A company's invoicing and warehouse, folder "SDATA\S" (28 tables).
const std::vector<pelorn::db::TableDef>& TablesS();
bool MakeTablesS(pelorn::db::Database& db, const pelorn::db::TMakeTablesProgress& progress = {},
                 QStringList* failures = nullptr);

// A company's payroll, folder "MDATA\S" (33 tables).
const std::vector<pelorn::db::TableDef>& TablesM();
bool MakeTablesM(pelorn::db::Database& db, const pelorn::db::TMakeTablesProgress& progress = {},
                 QStringList* failures = nullptr);

}  // namespace pelorn::tables
