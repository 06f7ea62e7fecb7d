#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace pelorn::db {
class Database;
}

namespace pelorn::data {

// One to-do of the scheduler's list (a row of GTodo.DB); the list item that
// shows it owns it.
struct TTodoRow {
    int Klic = 0;
    int ResourceID = 0;
    QString Description;
    QDateTime DueDate;  // invalid: no due date
    QString Detail;
    bool Complete = false;

    bool operator==(const TTodoRow&) const = default;
};

// The to-dos of the user (ResourceID), in the order of their keys, read by
// one bound query over the shared program data; without showAll the
// complete ones are left out.
std::vector<TTodoRow> LoadTodos(db::Database& db, int resourceId, bool showAll);
// The text of the to-do's list item: the due date in the short date format,
// " - " and the description; the description alone without a due date.
QString TodoItemText(const TTodoRow& row);
// The to-do counts as changed when its text, due date, tick or description
// differs (the key and the owner are not edited).
bool TodoChanged(const TTodoRow& before, const TTodoRow& after);

}  // namespace pelorn::data
