#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace pelorn::db {
class Database;
class RecordLocks;
}  // namespace pelorn::db

namespace pelorn {
class TFTable;
}  // namespace pelorn

namespace pelorn::warehouse {

// The record locks of the price-list items one change of the stock or the
// prices moves, taken in key order (so two opposite transfers never wait on
// each other for ever) before its unit of work, and released when this
// object ends: after the commit or the rollback. Locks already held by this
// station stay as they are.
class TCenikItemLocks {
public:
    TCenikItemLocks(db::Database& database, TFTable& cenik);
    TCenikItemLocks(const TCenikItemLocks&) = delete;
    TCenikItemLocks& operator=(const TCenikItemLocks&) = delete;
    ~TCenikItemLocks();

    // Items are (Sklad, PolozkaSkladu); an empty pair is skipped. False when
    // another station holds one of them, with "Záznam je blokován uživatelem
    // : %s. Operaci nelze provést." naming its user, and the item in Refused.
    bool Acquire(std::vector<std::pair<QString, QString>> items, QString& errorText,
                 std::pair<QString, QString>* refused = nullptr);

    // Takes the locks of many items in a few statements, all or none;
    // false when another station holds any of them (Acquire then names it).
    bool AcquireAll(const std::vector<std::pair<QString, QString>>& items);

private:
    db::RecordLocks* m_locks;  // not owned; null when the data take no record locks
    QString m_table;
    QStringList m_taken;
    // The keys of m_taken, for a look-up that does not grow with the count.
    QSet<QString> m_takenKeys;
};

}  // namespace pelorn::warehouse
