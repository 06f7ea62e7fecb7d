#pragma once

#include <QString>

#include <memory>

namespace pelorn::db {

class Database;

// The private work database of one running instance: work tables of reports,
// checks and imports. Made at start in a folder created exclusively for this
// instance (mode 0700, a unique name), removed with its folder when the
// object ends. Two instances never share it. It can be attached to a company
// database so that one query joins work tables with company tables.
class WorkDatabase {
public:
    // Creates the folder under `parentFolder` (the system's temporary folder
    // when empty) and the database in it. Raises EngineError when it cannot.
    explicit WorkDatabase(const QString& parentFolder = {});
    // The work database of this instance on a server: the temporary tables
    // of `server`'s session (its own tables, invisible to every other
    // station and instance, gone with the session). `server` is a server
    // database, open, and stays open while the work database lives.
    explicit WorkDatabase(Database& server);
    WorkDatabase(const WorkDatabase&) = delete;
    WorkDatabase& operator=(const WorkDatabase&) = delete;
    ~WorkDatabase();

    Database& database() { return *m_db; }
    // The private folder; empty on a server.
    const QString& folder() const { return m_folder; }
    QString filePath() const;
    // Attaches the work database to `db` under `schema` ("work" by default):
    // "select ... from Cdenik join work.Tmp ...". On a server `db` is the
    // server database the work database was made on; the alias then names
    // its session's temporary tables.
    void attachTo(Database& db, const QString& schema = QStringLiteral("work"));
    // Makes the work database anew, in a new private folder, when its file
    // is gone (a cleaner of the temporary folder removed it under the
    // running program): the same database() object, open on the new file,
    // with the work tables the old connection still reached. Answers
    // whether it was made anew. Nothing happens on a server, while a
    // transaction runs, or while the file is there.
    bool renewIfRemoved();

private:
    static QString makePrivateFolder(const QString& parent);
    void openFile();

    QString m_folder;
    std::unique_ptr<Database> m_db;
    Database* m_server = nullptr;  // not owned; the server database of a work database on a server
};

}  // namespace pelorn::db
