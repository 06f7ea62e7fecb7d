#pragma once

#include <QString>

#include <cstdint>

namespace pelorn::db {

class Database;

// A scoped unit of work: begins on construction (a write transaction, so that
// two processes never deadlock upgrading a read), rolls back on destruction
// unless committed. Units nest: an inner unit joins the outer transaction;
// only the outermost commit writes. An inner rollback dooms the whole
// transaction: the outermost commit then rolls back and raises
// TransactionAborted. Every database attached to the connection takes part.
// Closing the database rolls back whatever is open; the units left over then
// commit nothing (commit raises TransactionAborted) and roll back nothing.
//
//   auto tx = db.begin();
//   ... write ...
//   tx.commit();
class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();

    void commit();
    void rollback();
    bool isActive() const { return m_db != nullptr; }

private:
    Database* m_db;    // not owned; null once finished
    int m_generation;  // the connection it began on; a closed connection took it along
};

// A part of the open unit of work that can be undone alone. Writes made
// after it began are kept by release() and undone by rollback() or by the
// destructor, which leaves the unit as it was when the savepoint began:
// usable for a retry after a refused write (a key violation, which a
// server would otherwise count against the whole transaction), and no
// longer doomed by an inner unit that rolled back since. Requires an open
// Transaction on the database; savepoints nest, and end in the reverse
// order of their start: ending an outer one ends those inside it, whose
// release then raises TransactionAborted.
//
//   db::Savepoint part(db);
//   ... write ...
//   part.release();
class Savepoint {
public:
    explicit Savepoint(Database& db);
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint();

    void release();
    void rollback();
    bool isActive() const { return m_db != nullptr; }

private:
    // Whether it is still open in the transaction it began in.
    bool stillOpen(const Database& db) const;

    Database* m_db;               // not owned; null once finished
    int m_generation;             // the connection it began on
    int m_depth;                  // the transaction depth it began at
    bool m_doomed;                // whether the transaction was doomed when it began
    int m_level = 0;              // its nesting depth among the savepoints, from 1 (names it)
    std::uint64_t m_serial;       // tells it from a later savepoint of the same depth
    std::uint64_t m_transaction;  // the transaction's serial
};

}  // namespace pelorn::db
