#pragma once

#include "platform/db/RecordLock.h"

#include <QString>

#include <optional>
#include <vector>

namespace pelorn::db {

class Database;

// What the engine asks of a data set (implemented by the dataset layer): to
// be closed while the tables under it are restructured, and opened again after.
class DataSetClient {
public:
    virtual ~DataSetClient() = default;
    // The database the data set reads; not owned.
    virtual Database* dataSetDatabase() const = 0;
    virtual bool isDataSetOpen() const = 0;
    // Disables its bound controls and closes.
    virtual void closeForRestructure() = 0;
    // Opens again and enables its controls; may raise.
    virtual void reopenAfterRestructure() = 0;
};

// The connection context of the program: the databases open in it and the
// data sets registered on them (the engine's default session). Databases
// register themselves while open; data sets register while they exist.
class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The program's default context.
    static Session& defaultSession();

    // Open databases in the order they were opened.
    const std::vector<Database*>& databases() const { return m_databases; }
    // By its name, compared without case; null when none is open.
    Database* findDatabase(const QString& name) const;

    void registerDataSet(DataSetClient* dataSet);  // not owned
    void unregisterDataSet(DataSetClient* dataSet);
    // The open data sets of a database, in registration order.
    std::vector<DataSetClient*> openDataSets(const Database* db) const;

    // Closes every open data set: databases from the last opened to the
    // first, each database's data sets in order. Reopens them, from the last
    // closed to the first, when the returned guard ends or reopen() is called;
    // a data set that cannot be reopened stays closed (its error is
    // swallowed, as reopening must reach every other data set).
    class ClosedDataSets {
    public:
        ClosedDataSets(ClosedDataSets&& other) noexcept;
        ClosedDataSets(const ClosedDataSets&) = delete;
        ClosedDataSets& operator=(const ClosedDataSets&) = delete;
        ClosedDataSets& operator=(ClosedDataSets&&) = delete;
        ~ClosedDataSets();
        // Answers true when every data set opened again.
        bool reopen();
        const std::vector<DataSetClient*>& dataSets() const { return m_closed; }

    private:
        friend class Session;
        explicit ClosedDataSets(Session* session) : m_session(session) {}
        Session* m_session;  // not owned
        std::vector<DataSetClient*> m_closed;
    };
    ClosedDataSets closeAllDataSets();

    // The holder the record locks of this context name: the logged-on user,
    // the station and its session. Until an owner is set, editing takes no
    // record lock; once it is, every shared database open in the context
    // keeps its record locks (Database::recordLocks), and a new owner
    // reaches every one of them at once.
    void setRecordLockOwner(const LockOwner& owner);
    void clearRecordLockOwner();
    const std::optional<LockOwner>& recordLockOwner() const { return m_lockOwner; }

private:
    friend class Database;
    void addDatabase(Database* db);
    void removeDatabase(Database* db);

    std::vector<Database*> m_databases;      // not owned
    std::vector<DataSetClient*> m_dataSets;  // not owned
    std::optional<LockOwner> m_lockOwner;
};

}  // namespace pelorn::db
