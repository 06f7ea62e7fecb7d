#pragma once

#include "platform/db/TableDef.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn::db {

class Database;

// Progress of a creator: (0, N, "") before anything, then (i, N, fileName)
// before table i (counted from 1). A false answer stops at that point.
using TMakeTablesProgress = std::function<bool(int step, int total, const QString& tableName)>;

// Makes every table of a unit in one database. Creates missing tables; an
// existing table keeps its fields and records, gets the fields of the
// definition it lacks (those a later build added, with their defaults), and
// its own indexes are dropped and the definition's indexes made anew, each
// step in one transaction (rolled back on failure, raising EngineError after
// the data sets were reopened). Every open data set of the database's
// session is closed before the work (after the step-0 call) and reopened
// afterwards, whatever happens.
// The database is opened when closed and left open.
// Answers true when every table was made; false when the callback stopped it
// or a table could not be created (each failure appended to *failures as
// "<table>: <Czech message>" when failures is given; the next table is still
// made).
bool MakeTables(Database& db, const std::vector<TableDef>& tables, const TMakeTablesProgress& progress = {},
                QStringList* failures = nullptr);

}  // namespace pelorn::db
