#pragma once

#include <cstdint>
#include <functional>

namespace pelorn::db {

class Database;

// Database::transactionSerial(): a value read inside a transaction can be
// kept while the number stays the same (its writers in the same transaction
// forget it themselves).
std::uint64_t currentTransactionSerial(const Database& db);

// Database::runAfterOutermostCommit(): for work that shows committed data,
// such as a view read again, done once for a unit of work that stored many
// rows.
void runAfterOutermostCommit(Database& db, std::function<void()> action);

}  // namespace pelorn::db
