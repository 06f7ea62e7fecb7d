#pragma once

#include <QString>
#include "platform/db/TableDef.h"

#include <QStringList>

#include <vector>

namespace pelorn::db {
class Database;
}

// The contents of the general registers that the program carries: the data
// files in the program's resources (":/registers/<file>.csv", UTF-8, a header
// line of field names, comma-separated, double quotes around values that hold
// a comma or a quote) and the loader that the reference database build runs.
namespace pelorn::data {

enum class TShippedPart { Local, Shared };

struct TShippedRegister {
    QString file;       // resource file name, "GSvatky.csv"
    QString tableName;  // the table it fills, "GSVATKY.DB"
    TShippedPart part;  // the program database the table lives in
};

// Every register file the program carries, in loading order.
const std::vector<TShippedRegister>& ShippedRegisters();

// The rows of one register file: the first row is the header. Raises
// std::runtime_error "Chybí data registru %1." for a file not carried.
std::vector<QStringList> ReadShippedRegister(const QString& file);
// Splits one CSV line (quotes doubled inside quoted values).
QStringList SplitCsvLine(const QString& line);
// The field of a table structure by name (compared without case); null when
// the table has no such field.
const db::FieldDef* FindFieldDef(const db::TableDef& def, const QString& name);
// A cell of a carried data file as the field stores it (logical 0/1, whole
// and decimal numbers, ISO dates, texts up to the field's size); an empty
// cell is NULL. Ok becomes false for a text that is no value of the field.
QVariant DataFileCellValue(const db::FieldDef& field, const QString& cell, bool& ok);

// Fills the general registers of the two program databases (made with
// MakeTablesG1 and MakeTablesG2) with the rows carried: a row whose primary
// key is already stored is left as the users keep it, every other row is
// inserted; into an empty table a file that repeats a key of its own fails
// as a duplicate key. The field descriptions get their FieldType and Length
// from the table structures when the file leaves them empty. One transaction per
// database: on any error nothing of that database is written and the
// EngineError (or std::runtime_error for a malformed file) reaches the
// caller. Answers the number of rows inserted.
int LoadShippedRegisters(db::Database& local, db::Database& shared);
// The same for the registers of one of the two databases.
int LoadShippedRegisters(db::Database& database, TShippedPart part);
// Only the table and field descriptions, on the same terms: a program of a
// newer release adds the descriptions of its new tables and fields to the
// program data a former release made, and what users changed stays.
int LoadShippedDescriptions(db::Database& local);

}  // namespace pelorn::data
