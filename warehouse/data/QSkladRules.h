#pragma once

#include <QString>

namespace pelorn {
class TFTable;
}  // namespace pelorn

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

}  // namespace pelorn::warehouse
