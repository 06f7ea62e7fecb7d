#pragma once

namespace pelorn::db {

class Database;

// A long unit of work made of many savepoints (the record units of a
// conversion): while it lives, an embedded database keeps the journal of
// its savepoints in memory. Without it the journal goes to a temporary file
// once it passes 64 KiB, and a record that writes a few indexed rows passes
// that on its own, so every record wrote its pages to the file. Begin it
// before the unit's transaction and end it after; it sets and gives back a
// setting of this database's connection only (nothing on a server, where
// the server keeps the savepoints).
class SavepointJournalsInMemory {
public:
    explicit SavepointJournalsInMemory(Database& db);
    SavepointJournalsInMemory(const SavepointJournalsInMemory&) = delete;
    SavepointJournalsInMemory& operator=(const SavepointJournalsInMemory&) = delete;
    ~SavepointJournalsInMemory();

private:
    Database* m_db = nullptr;  // not owned; null when nothing was set
    int m_previous = 0;        // the setting given back
};

}  // namespace pelorn::db
