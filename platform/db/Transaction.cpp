#include "platform/db/Transaction.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

namespace pelorn::db {

Transaction::Transaction(Database& db) : m_db(&db), m_generation(db.m_generation)
{
    db.beginTx();
}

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

}  // namespace pelorn::db
