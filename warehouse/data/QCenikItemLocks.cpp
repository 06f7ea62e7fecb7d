#include "warehouse/data/QCenikItemLocks.h"

#include "warehouse/data/QSkladRules.h"

#include "foundation/FDBTable.h"
#include "platform/db/Database.h"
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
    for (const QString& key : m_taken)
        m_locks->release(m_table, key);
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
        if (m_locks->holds(m_table, key))
            continue;
        db::LockInfo holder;
        if (!m_locks->tryAcquire(m_table, key, &holder)) {
            errorText = RecordLockedText(holder.user);
            if (refused)
                *refused = item;
            return false;
        }
        m_taken << key;
    }
    return true;
}

}  // namespace pelorn::warehouse
