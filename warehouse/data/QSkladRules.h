#pragma once

#include "data/QAccessEntities.h"
#include "platform/dataset/Refusal.h"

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

// The refusal of a save inside its unit of work: the code tests match,
// the text the window shows (QSRefusals.h). Messages of a save that went
// through are shown once its unit has committed (TellAfterCommit), never
// while the unit holds the company's data.
[[noreturn]] void RefuseInUnit(const QString& code, const QString& text);
// Runs Tell (a message of a save that went through) once the save under
// way has committed every database it joined, or once the database's own
// transaction has committed when no save is under way; at once when neither
// is open. Nothing is told when the save rolls back.
void TellAfterCommit(db::Database& database, std::function<void()> tell);
// Whether the table holds an unsaved record; nobody is told.
bool TableEditing(TFTable& table);

// The rights a change by statements needs when the user starts it (a
// command, a bulk path, a writer called outside any save): a new record the
// right to append on the entity, a change the right to edit all records,
// as the same change through the table's dataset would. Empty inside the
// save of a record, whose own rights were checked (the row is derived from
// it), and for no entity (0).
dataset::TRefusal EntryRightsRefusal(int entity, bool isNew);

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
