#pragma once

#include <cstdint>

namespace pelorn::db {

// What this process has asked of PostgreSQL servers so far, over all its
// connections: for measuring, and for the tests that keep the cost of a
// typical operation in bounds.
struct ServerRequestCount {
    std::int64_t requests = 0;    // statements, preparations, descriptions and deallocations sent
    std::int64_t roundTrips = 0;  // times the program waited for the server's answer
};

ServerRequestCount serverRequestCount();

}  // namespace pelorn::db
