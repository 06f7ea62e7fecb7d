#pragma once

#include "data/QAccessEntities.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace pelorn {
class TFTable;
}  // namespace pelorn
namespace pelorn::db {
class Database;
class EngineError;
class SqlBuilder;
}  // namespace pelorn::db

namespace pelorn::warehouse {

// The access entity of the warehouse registers ("Sklady").
inline constexpr int kEntitySkladoveSeznamy = data::EntitySklady;

// Whether the module's window of the class exists (the windows' hooks tell;
// without them every window counts as closed).
bool SkladWindowExists(const QString& className);

// "Záznam je blokován uživatelem : %s. Operaci nelze provést." for the user.
QString RecordLockedText(const QString& user);

// Runs Body in a unit of work that joins the caller's under a savepoint:
// what Body wrote stays when it answers true; when it answers false, or
// raises the engine's error (handed to OnError), it is undone alone and the
// caller's unit stays usable. Answers what Body answered (false after an
// engine error).
bool RunInSavepointUnit(db::Database& database, const std::function<bool()>& body,
                        const std::function<void(const db::EngineError&)>& onError);

// The rows whose fields equal the values exactly, as SqlBuilder::equals
// selects them, written so that an index built without case (the movements'
// and reservations' index by document and line) can be searched: each text
// value is compared under the index's collation as well. Without it the
// engine reads the whole table for every row it looks up.
db::SqlBuilder IndexedEquals(const QStringList& fields, const QVariantList& values);

}  // namespace pelorn::warehouse
