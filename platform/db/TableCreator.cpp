#include "platform/db/TableCreator.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"

#include <optional>

namespace pelorn::db {

bool MakeTables(Database& db, const std::vector<TableDef>& tables, const TMakeTablesProgress& progress,
                QStringList* failures)
{
    const int total = int(tables.size());
    if (progress && !progress(0, total, QString()))
        return false;

    // Every open data set of the program is closed for the work; the guard
    // reopens them however the work ends, also when an error goes on.
    std::optional<Session::ClosedDataSets> closed;
    if (Session* session = db.session())
        closed.emplace(session->closeAllDataSets());

    db.open();
    bool all = true;
    for (int i = 0; i < total; ++i) {
        const TableDef& def = tables[size_t(i)];
        if (progress && !progress(i + 1, total, def.name))
            return false;
        // A table that is there already is found by the creation's own
        // look-up (on the server a round trip per look-up).
        try {
            db.createTable(def);
        } catch (const EngineError& e) {
            if (e.code() == EngineErrorCode::TableExists && db.tableExists(def.storedName())) {
                // Fields and records stay; the fields a later build defines
                // are added, and the indexes are made anew from the
                // definition, each in one transaction, so a failure leaves
                // the table as it was.
                db.addMissingFields(def);
                db.rebuildIndexes(def);
                continue;
            }
            all = false;
            if (failures)
                failures->append(def.name + QStringLiteral(": ") + e.message());
        }
    }
    return all;
}

}  // namespace pelorn::db
