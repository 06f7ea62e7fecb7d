#pragma once

#include <cstdint>
#include <functional>

namespace pelorn::db {

class Database;

// The outermost transaction under way on a database, as a number that no
// other transaction of this process had; 0 when none is under way. A value
// read inside a transaction can be kept while the number stays the same
// (its writers in the same transaction forget it themselves).
std::uint64_t currentTransactionSerial(const Database& db);

// Runs Action once the outermost transaction under way on the database has
// committed (at once when none is under way); a rollback, or the database
// closing first, drops it. For work that shows committed data, such as a
// view read again, done once for a unit of work that stored many rows. The
// actions run in the order given; what they raise is dropped, since the
// commit has succeeded.
void runAfterOutermostCommit(Database& db, std::function<void()> action);

}  // namespace pelorn::db
