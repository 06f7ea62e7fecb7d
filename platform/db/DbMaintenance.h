#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// The engine's side of data maintenance: checking a table with the engine's
// own integrity check, compacting, and rebuilding a damaged database file
// from every row that can still be read. What differs between SQLite and
// the server stays here.
namespace pelorn::db {

class Database;

// What the engine's check found in one table and its indexes.
struct TableIntegrity {
    // The engine's messages, one per problem; empty when the table is sound.
    QStringList problems;
    // Every problem lies in an index alone: rebuilding the indexes mends it
    // and no row is at risk.
    bool indexesOnly = true;
};

// Checks one stored table with its indexes: on SQLite the engine's
// integrity check of the table, then a read of every row; on a server a
// read of every row (the server guards its own pages). Engine errors met
// while reading become problems, never exceptions, except a missing table
// (TableMissing).
TableIntegrity checkTableIntegrity(Database& db, const QString& storedTable);

// The engine's index names of a stored table ("<table>$<index>").
QStringList storedIndexNames(Database& db, const QString& storedTable);
// The columns of one of those indexes in key order (as storedIndexNames
// spells it), the row identity a non-unique index ends with left out.
QStringList storedIndexColumns(Database& db, const QString& storedIndex);

// Gives the free space of the table back: SQLite compacts the whole file
// (once is enough for all its tables), a server vacuums the table. Must run
// outside any transaction.
void compactTable(Database& db, const QString& storedTable);

// Gives the engine's planner fresh statistics of a table (its row count and
// the spread of its columns' values), also inside a unit of work, whose own
// rows written so far count. A server plans every statement by them: a table
// that grows within one long unit (a bulk posting, an import) is never
// analysed by the server's own background work before the commit, and
// without statistics the planner may take an index that matches only the
// first column of a keyed look-up and read the whole series for each row.
// Inside a unit the server holds the table against another session's
// analysis or vacuum until the unit ends; reads and writes go on. On SQLite
// nothing is done: without statistics its planner prefers the index that
// matches the most columns of a condition, and statistics taken once would
// freeze the choice while the file grows.
void updateStatistics(Database& db, const QString& storedTable);

// One table of a rebuilt file.
struct SalvagedTable {
    QString table;                 // the stored name
    std::int64_t kept = 0;         // rows copied into the rebuilt file
    std::int64_t lost = 0;         // rows known to exist (from an index) that could not be read
    bool unreadableRange = false;  // a part of the table could not be read at all
    QString problemTable;          // where the lost rows are listed; empty when nothing was lost
};

struct SalvageResult {
    std::vector<SalvagedTable> tables;  // only the tables where something was lost
    QString originalKeptAs;             // the damaged file, renamed beside the database
};

// Rebuilds a damaged SQLite database file: a new file beside it gets the
// schema of every table, index and view of the old one and every row that
// can still be read (a damaged part of a table is stepped over; the rowids of
// rows it held are taken from the table's indexes where they can be read).
// Rows that cannot be copied are listed, with the values the indexes still
// know, in one problem table per damaged table in the new file, named
// "PROBLEM_<table>_<runStamp>". The new file then takes the database's
// name; the damaged file is kept beside it as "<file>.poskozeny-<runStamp>".
// The database must be a file in this instance's exclusive use
// (ExclusiveUse held by the caller), which it keeps throughout: the use lock
// is never let go while the files are swapped. A failure before the swap
// leaves the database as it was and removes the new file. Progress gets the
// percentage done; a false answer cancels before the swap.
class FileSalvage {
public:
    static SalvageResult run(Database& db, const QString& runStamp,
                             const std::function<bool(int percent)>& progress = {});
};

}  // namespace pelorn::db
