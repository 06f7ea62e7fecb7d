/*
 * Keeps the open databases and the registered data sets as lists of pointers and acts on them as
 * groups: closing and reopening data sets around a restructure, and handing the record lock owner
 * to the databases. Both lists stay in the order of registration, which closeAllDataSets() relies
 * on when it walks the databases backwards; the guard it returns walks its own list backwards
 * again to reopen. Nothing here is owned, so an object has to be taken out of its list before it
 * is destroyed.
 */
#include "platform/db/Session.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

#include <algorithm>
#include <exception>

namespace pelorn::db {

Session& Session::defaultSession()
{
    // Never destroyed: a database kept by an object that static destruction
    // ends after this function's statics (a program-wide pointer set before
    // the first database opened) still leaves its session when it closes.
    static Session* const session = new Session;
    return *session;
}

Database* Session::findDatabase(const QString& name) const
{
    for (Database* db : m_databases)
        if (db->databaseName().compare(name, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

void Session::addDatabase(Database* db)
{
    // A repeated add is ignored: the database keeps its first place in the order and the loops
    // visit it once.
    if (std::find(m_databases.begin(), m_databases.end(), db) == m_databases.end())
        m_databases.push_back(db);
}

void Session::removeDatabase(Database* db)
{
    m_databases.erase(std::remove(m_databases.begin(), m_databases.end(), db), m_databases.end());
}

void Session::registerDataSet(DataSetClient* dataSet)
{
    if (std::find(m_dataSets.begin(), m_dataSets.end(), dataSet) == m_dataSets.end())
        m_dataSets.push_back(dataSet);
}

void Session::unregisterDataSet(DataSetClient* dataSet)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
}

std::vector<DataSetClient*> Session::openDataSets(const Database* db) const
{
    std::vector<DataSetClient*> open;
    for (DataSetClient* ds : m_dataSets)
        if (ds->dataSetDatabase() == db && ds->isDataSetOpen())
            open.push_back(ds);
    return open;
}

Session::ClosedDataSets Session::closeAllDataSets()
{
    ClosedDataSets closed(this);
    for (auto it = m_databases.rbegin(); it != m_databases.rend(); ++it)
        for (DataSetClient* ds : openDataSets(*it)) {
            // Noted before it is closed: if closeForRestructure() raises, unwinding ends the
            // guard, which reopens this data set and those closed before it.
            closed.m_closed.push_back(ds);
            ds->closeForRestructure();
        }
    return closed;
}

Session::ClosedDataSets::ClosedDataSets(ClosedDataSets&& other) noexcept
    : m_session(other.m_session), m_closed(std::move(other.m_closed))
{
    // Leaves the source nothing to reopen, so the data sets are reopened once, by the new guard.
    other.m_closed.clear();
}

Session::ClosedDataSets::~ClosedDataSets() { reopen(); }

bool Session::ClosedDataSets::reopen()
{
    bool all = true;
    for (auto it = m_closed.rbegin(); it != m_closed.rend(); ++it) {
        // A data set unregistered meanwhile is gone; skip it.
        const auto& live = m_session->m_dataSets;
        if (std::find(live.begin(), live.end(), *it) == live.end())
            continue;
        try {
            (*it)->reopenAfterRestructure();
        } catch (const std::exception&) {
            all = false;
        }
    }
    // With the list empty, the destructor does nothing after an explicit reopen(), and a second
    // call answers true even when the first answered false.
    m_closed.clear();
    return all;
}

void Session::setRecordLockOwner(const LockOwner& owner)
{
    m_lockOwner = owner;
    for (Database* db : m_databases)
        db->setRecordLockOwner(owner);
}

void Session::clearRecordLockOwner()
{
    m_lockOwner.reset();
    for (Database* db : m_databases)
        db->dropRecordLocks();
}

}  // namespace pelorn::db
