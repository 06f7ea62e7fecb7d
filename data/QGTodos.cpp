/*
 * Reads one user's to-dos from the database as plain rows, builds the line of text a list shows
 * for a row, and tells whether an edited copy differs from the row it came from.
 */
#include "data/QGTodos.h"

#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

using namespace Qt::Literals::StringLiterals;

namespace pelorn::data {

std::vector<TTodoRow> LoadTodos(db::Database& db, int resourceId, bool showAll)
{
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Klic"_s, u"ResourceID"_s, u"Description"_s, u"DueDate"_s, u"Detail"_s, u"Complete"_s});
    q.raw(u" from "_s).ident(db.requireTable(u"GTodo.DB"_s));
    q.raw(u" where "_s).ident(u"ResourceID"_s).raw(u" = "_s).value(resourceId);
    q.raw(u" order by "_s).ident(u"Klic"_s);
    std::vector<TTodoRow> rows;
    auto st = db.prepare(q);
    while (st.next()) {
        TTodoRow row;
        row.Klic = st.integer(0);
        row.ResourceID = st.integer(1);
        row.Description = st.text(2);
        const QDate due = st.date(3);
        row.DueDate = due.isValid() ? QDateTime(due, QTime(0, 0)) : QDateTime();
        row.Detail = st.text(4);
        row.Complete = st.boolean(5);
        // Completed rows are dropped here and not in the query, so both settings run the same
        // statement.
        if (showAll || !row.Complete)
            rows.push_back(std::move(row));
    }
    return rows;
}

QString TodoItemText(const TTodoRow& row)
{
    if (!row.DueDate.isValid())
        return row.Description;
    return row.DueDate.date().toString(u"d.M.yyyy"_s) + u" - "_s + row.Description;
}

bool TodoChanged(const TTodoRow& before, const TTodoRow& after)
{
    // Only the day counts: 5 March 00:00 equals 5 March 14:00, and two invalid dates are equal.
    return before.Description != after.Description || before.DueDate.date() != after.DueDate.date() ||
           before.Complete != after.Complete || before.Detail != after.Detail;
}

}  // namespace pelorn::data
