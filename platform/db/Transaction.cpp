#include "platform/db/Transaction.h"

#include "platform/db/Database.h"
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

Savepoint::Savepoint(Database& db) : m_db(&db), m_generation(db.m_generation), m_depth(db.m_txDepth)
{
    Q_ASSERT_X(db.m_txDepth > 0, "Savepoint", "savepoint bez transakce");
    m_doomed = db.m_txDoomed;
    m_name = QStringLiteral("pelorn_sp%1").arg(++db.m_savepoints);
    db.connection().execScript(QStringLiteral("savepoint ") + m_name);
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

void Savepoint::release()
{
    Q_ASSERT(m_db);
    Database* db = m_db;
    m_db = nullptr;
    if (db->m_generation != m_generation || db->m_txDepth == 0)
        throw EngineError::make(EngineErrorCode::TransactionAborted);
    db->connection().execScript(QStringLiteral("release savepoint ") + m_name);
}

void Savepoint::rollback()
{
    Q_ASSERT(m_db);
    Database* db = m_db;
    m_db = nullptr;
    if (db->m_generation != m_generation || db->m_txDepth == 0)
        return;
    db->connection().execScript(QStringLiteral("rollback to savepoint ") + m_name +
                                QStringLiteral("; release savepoint ") + m_name);
    // What doomed the unit since the savepoint began is undone with it.
    if (db->m_txDepth == m_depth)
        db->m_txDoomed = m_doomed;
}

}  // namespace pelorn::db
