#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace pelorn::db {

class Database;
class Transaction;

// Statements whose text comes from outside the program (the SQL sections of
// editable report description files) run only as readers:
//
//   checkReadingQuery(db, sql, params, refused);  // raises when not allowed
//   ReadingScope scope(db);                       // read-only while it lives
//   ... open and read the query ...
//
// checkReadingQuery accepts one statement that only reads and reads none of
// the refused tables. On a file the engine's authorizer sees every table and
// action while the statement is compiled; on a server the plan of the
// statement with its values is examined (no change of rows, no row locks, no
// refused relation). Raises EngineError (InvalidStatement) with the reason
// in Czech; nothing has run then.
void checkReadingQuery(Database& db, const QString& sql, const QList<QPair<QString, QVariant>>& params,
                       const QStringList& refusedTables);

// While it lives, statements of a server database run in a read-only
// transaction (rolled back at the end), so that not even a function called
// by the query can change data. On a file it does nothing: the check has
// made sure the statement cannot write.
class ReadingScope {
public:
    explicit ReadingScope(Database& db);
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
    ~ReadingScope();

private:
    std::unique_ptr<Transaction> m_tx;
};

// The tables of logons, users, their rights and companies, and record
// locks: no report reads them.
QStringList tablesReportsMayNotRead();

}  // namespace pelorn::db
