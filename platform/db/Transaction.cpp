#include "platform/db/Transaction.h"

#include "platform/db/Database.h"
#include "platform/db/SavepointJournal.h"
#include "platform/db/EngineError.h"

namespace pelorn::db {

Transaction::Transaction(Database& db) : m_db(&db), m_generation(db.m_generation) { db.beginTx(); }

Transaction::Transaction(Transaction&& other) noexcept : m_db(other.m_db), m_generation(other.m_generation)
{
    other.m_db = nullptr;
}

Transaction::~Transaction()
{
    if (!m_db || m_db->m_generation != m_generation)
        return;
    try {
        if (m_db->m_txDepth > 0)
            m_db->rollbackTx();
    } catch (const EngineError&) {
        // Destruction must not raise; the connection rolls back on close.
    }
}

void Transaction::commit()
{
    Q_ASSERT(m_db);
    Database* db = m_db;
    m_db = nullptr;  // a failed commit has rolled back already
    if (db->m_generation != m_generation || db->m_txDepth == 0)
        throw EngineError::make(EngineErrorCode::TransactionAborted);
    db->commitTx();
}

void Transaction::rollback()
{
    Q_ASSERT(m_db);
    Database* db = m_db;
    m_db = nullptr;
    if (db->m_generation == m_generation && db->m_txDepth > 0)
        db->rollbackTx();
}

Savepoint::Savepoint(Database& db)
    : m_db(&db),
      m_generation(db.m_generation),
      m_depth(db.m_txDepth),
      m_doomed(db.m_txDoomed),
      m_serial(++db.m_savepointSerial),
      m_transaction(db.m_txSerial)
{
    Q_ASSERT_X(db.m_txDepth > 0, "Savepoint", "savepoint bez transakce");
    m_level = int(db.m_savepointMarks.size()) + 1;
    try {
        db.connection().savepoint(driver::SavepointStep::Mark, m_level);
    } catch (...) {
        m_db = nullptr;
        throw;
    }
    db.m_savepointMarks.push_back(m_serial);
}

Savepoint::~Savepoint()
{
    if (!m_db)
        return;
    try {
        rollback();
    } catch (const EngineError&) {
        // Destruction must not raise; the unit still rolls back as a whole.
    }
}

bool Savepoint::stillOpen(const Database& db) const
{
    return db.m_generation == m_generation && db.m_txDepth > 0 && db.m_txSerial == m_transaction &&
           int(db.m_savepointMarks.size()) >= m_level && db.m_savepointMarks[size_t(m_level) - 1] == m_serial;
}

void Savepoint::release()
{
    Q_ASSERT(m_db);
    Database* db = m_db;
    m_db = nullptr;
    // Ended with its transaction, or with an outer savepoint.
    if (!stillOpen(*db))
        throw EngineError::make(EngineErrorCode::TransactionAborted);
    db->connection().savepoint(driver::SavepointStep::Release, m_level);
    db->m_savepointMarks.resize(size_t(m_level) - 1);
}

void Savepoint::rollback()
{
    Q_ASSERT(m_db);
    Database* db = m_db;
    m_db = nullptr;
    // The transaction it began in has ended: nothing of it is left to undo.
    if (db->m_generation != m_generation || db->m_txDepth == 0 || db->m_txSerial != m_transaction)
        return;
    // Released or undone already with an outer savepoint.
    if (!stillOpen(*db))
        throw EngineError::make(EngineErrorCode::TransactionAborted);
    db->connection().savepoint(driver::SavepointStep::RollBack, m_level);
    db->m_savepointMarks.resize(size_t(m_level) - 1);
    // What doomed the unit since the savepoint began is undone with it.
    if (db->m_txDepth == m_depth)
        db->m_txDoomed = m_doomed;
}

SavepointJournalsInMemory::SavepointJournalsInMemory(Database& db)
{
    if (!db.isOpen() || db.isServer() || db.transactionDepth() > 0 || db.connection().isServer())
        return;
    // The engine decides where a savepoint's journal goes when the write
    // transaction starts: memory when its temporary storage is memory.
    m_previous = db.scalar(QStringLiteral("pragma temp_store")).toInt();
    db.connection().execScript(QStringLiteral("pragma temp_store = memory"));
    m_db = &db;
}

SavepointJournalsInMemory::~SavepointJournalsInMemory()
{
    if (!m_db || !m_db->isOpen())
        return;
    try {
        m_db->connection().execScript(QStringLiteral("pragma temp_store = %1").arg(m_previous));
    } catch (const EngineError&) {
        // A connection that cannot take it back keeps memory for its temporary storage.
    }
}

}  // namespace pelorn::db
