#include "warehouse/data/QCenikItemLocks.h"

#include "warehouse/data/QSkladRules.h"

#include "foundation/FDBTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"

#include <algorithm>

namespace pelorn::warehouse {

using namespace Qt::Literals::StringLiterals;

TCenikItemLocks::TCenikItemLocks(db::Database& database, TFTable& cenik)
    : m_locks(cenik.RecordLocks()), m_table(database.requireTable(cenik.TableName()))
{
}

TCenikItemLocks::~TCenikItemLocks()
{
    if (!m_taken.isEmpty())
        m_locks->release(m_table, m_taken);
}

bool TCenikItemLocks::AcquireAll(const std::vector<std::pair<QString, QString>>& items)
{
    if (!m_locks)
        return true;
    QStringList keys;
    for (const auto& item : items)
        if (!item.first.isEmpty() || !item.second.isEmpty())
            keys << item.first + u'\t' + item.second;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QStringList fresh;
    for (const QString& key : keys)
        if (!m_takenKeys.contains(key) && !m_locks->holds(m_table, key))
            fresh << key;
    if (fresh.isEmpty())
        return true;
    bool taken = false;
    try {
        taken = m_locks->tryAcquireAll(m_table, fresh);
    } catch (const db::EngineError&) {
        // A file database another connection is writing to: each item is
        // then taken on its own, as before.
        return false;
    }
    if (taken) {
        m_taken << fresh;
        for (const QString& key : fresh)
            m_takenKeys.insert(key);
    }
    return taken;
}

bool TCenikItemLocks::Acquire(std::vector<std::pair<QString, QString>> items, QString& errorText,
                              std::pair<QString, QString>* refused)
{
    if (!m_locks)
        return true;
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (const auto& item : items) {
        if (item.first.isEmpty() && item.second.isEmpty())
            continue;
        // The key the datasets lock a price-list row by.
        const QString key = item.first + u'\t' + item.second;
        if (m_takenKeys.contains(key) || m_locks->holds(m_table, key))
            continue;
        db::LockInfo holder;
        bool taken = false;
        try {
            taken = m_locks->tryAcquire(m_table, key, &holder);
        } catch (const db::EngineError&) {
            // A file database another connection is writing to cannot take
            // the lock now; when another station holds the item, that
            // station is named, as it would be once the writer is done.
            const std::optional<db::LockInfo> current = m_locks->holder(m_table, key);
            if (!current)
                throw;
            holder = *current;
        }
        if (!taken) {
            errorText = RecordLockedText(holder.user);
            if (refused)
                *refused = item;
            return false;
        }
        m_taken << key;
        m_takenKeys.insert(key);
    }
    return true;
}

}  // namespace pelorn::warehouse
