#pragma once

#include <QString>

namespace pelorn::db {
class Database;
}  // namespace pelorn::db

namespace pelorn::data {
class TBoUser;
}  // namespace pelorn::data

namespace pelorn::invoicing {

// The service SQL console of the price list: one statement typed by the
// program's administrator, run on the company's database in one
// transaction. It goes past the rules and the rights of the agendas, so
// nobody else may run it, and a statement that fails leaves the data as
// they were.

// Whether User may use the console: only the program's administrator
// (user 1), logged on.
bool MayRunServiceSql(const data::TBoUser* user);

struct TServiceSqlResult {
    enum class Outcome { Done, Empty, Refused, Failed };
    Outcome Result = Outcome::Empty;
    // The text to show: "Požadovaný příkaz byl proveden", "SQL příkaz je
    // prázdný", the refusal, or "Ve vykonávaném příkazu se vyskytly
    // chyby:" with the engine's message.
    QString Message;
};

// Runs Text as one statement on Database for User: refused unless
// MayRunServiceSql; an empty text runs nothing; the statement runs in its
// own transaction, committed when it succeeds and rolled back when it fails.
TServiceSqlResult RunServiceSql(db::Database& database, const data::TBoUser* user, const QString& text);

}  // namespace pelorn::invoicing
