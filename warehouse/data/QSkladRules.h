#pragma once

#include <QString>

#include <functional>

namespace pelorn {
class TFTable;
}  // namespace pelorn
namespace pelorn::db {
class Database;
class EngineError;
}  // namespace pelorn::db

namespace pelorn::warehouse {

// The access entity of the warehouse registers ("Sklady").
inline constexpr int kEntitySkladoveSeznamy = 4000;

// Whether the module's window of the class exists (the windows' hooks tell;
// without them every window counts as closed).
bool SkladWindowExists(const QString& className);

// "Záznam je blokován uživatelem : %s. Operaci nelze provést." for the user.
QString RecordLockedText(const QString& user);

// The rights of a register on entity 4000 for inserting, changing and
// deleting while its window exists; the program's own changes pass. Chained
// before the table's own rules.
void InstallRegisterRights(TFTable& table, const QString& windowClass);

// Runs Body in a unit of work that joins the caller's under a savepoint:
// what Body wrote stays when it answers true; when it answers false, or
// raises the engine's error (handed to OnError), it is undone alone and the
// caller's unit stays usable. Answers what Body answered (false after an
// engine error).
bool RunInSavepointUnit(db::Database& database, const std::function<bool()>& body,
                        const std::function<void(const db::EngineError&)>& onError);

}  // namespace pelorn::warehouse
