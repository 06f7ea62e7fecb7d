#pragma once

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
    Database* m_db;  // not owned; null once finished
    int m_generation;  // the connection it began on; a closed connection took it along
};

}  // namespace pelorn::db
