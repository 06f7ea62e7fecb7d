#pragma once

#include "admin/data/QGUdrzbaItem.h"
#include "platform/db/TableDef.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

namespace pelorn::db {
class Database;
}

// The table check and rebuild of one data folder on the program's storage:
// the engine's integrity check of every table the folder's definitions name,
// the indexes made anew from the definition, a damaged database file rebuilt
// with every readable row (rows that cannot be kept go to a problem table
// named in the protocol, never dropped silently), records without their
// master found by the folder's check rules ("OCHECK.INI") and deleted only
// when asked, and compacting.
namespace pelorn::admin {

// One master/detail rule of the check-rules file.
struct TCheckRule {
    QString Master;  // master table as written ("Kauta.DB")
    QStringList MasterFields;
    QStringList DetailFields;
};

// The rules of "OCHECK.INI" in a folder: detail table (section, as written)
// -> its rules 1, 2, ... up to the first incomplete one. A table takes part
// only when its section has rule 1. Missing file: no rules.
std::vector<std::pair<QString, std::vector<TCheckRule>>> ReadCheckRules(const QString& folder);

// The rule of a file whose names do not fit the database: "Invalid file
// OCHECK.INI for detail ...". Names read from the file reach SQL only after
// they were found in the database's schema, and then only quoted.
class EInvalidCheckRule : public std::runtime_error {
public:
    explicit EInvalidCheckRule(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

using TTableProgressEvent = std::function<int(const TCallbackRecord&)>;  // 0 go on, 2 abort
using TEngineProgressEvent = std::function<int(int clientData, int percent, const QString& text)>;

struct TCheckDatabaseParams {
    TUdrzbaItem* Item = nullptr;       // receives critical reports; not owned
    db::Database* Database = nullptr;  // not owned; in the caller's exclusive use
    QString Folder;                    // the data folder (rules file, names in reports)
    std::vector<db::TableDef> Tables;  // the folder's table definitions
    int Mode = 0;                      // TablePhaseMode
    bool Pack = false;
    bool RemoveOrphans = false;  // delete orphans (in a repairing mode only)
    QString TableName;           // one table; empty: all of the folder
    QString RunStamp;            // names the problem tables of this run
    TTableProgressEvent OnTableProgress;
    TEngineProgressEvent OnEngineProgress;
};

// The cancel the callbacks asked for (an answer 2) ends the folder with
// this exception.
class EUdrzbaAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Proces byl přerušen uživatelem"; }
};

// Checks and repairs the tables of one folder (the algorithm above); raises
// "Databáze neobsahuje tabulky" when the folder names none, EUdrzbaAbort on
// a cancel. Engine failures of a table become its messages.
void CheckDatabase(const TCheckDatabaseParams& params);

// Orphan search of one detail table (exposed for tests and the data steps):
// Found counts the detail rows without their master (or whose master is
// itself a pending orphan), Deleted those removed (only with Remove).
void FindOrphans(db::Database& database, const QString& folder, const QString& detailTable,
                 const std::vector<TCheckRule>& rules, bool remove, int& found, int& deleted,
                 const std::function<bool(int percent)>& progress = {});

// Forgets the pending orphans (a new run).
void ClearPendingOrphans();

}  // namespace pelorn::admin
