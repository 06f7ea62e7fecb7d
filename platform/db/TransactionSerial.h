#pragma once

#include <cstdint>

namespace pelorn::db {

class Database;

// The outermost transaction under way on a database, as a number that no
// other transaction of this process had; 0 when none is under way. A value
// read inside a transaction can be kept while the number stays the same
// (its writers in the same transaction forget it themselves).
std::uint64_t currentTransactionSerial(const Database& db);

}  // namespace pelorn::db
