/*
 * Checks how one user's to-dos are loaded from the program database, and how a loaded row is
 * turned into list text and compared with its edited copy. The loading test stores its rows
 * through Add and reads them back with LoadTodos, while the item test builds its row in memory and
 * needs no database.
 */
#include "data/QGTodos.h"

#include "data/DataTestSupport.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::data;
using namespace Qt::Literals::StringLiterals;

namespace {

class Todos : public pelorn::data::test::ProgramDataTest {
protected:
    // The detail text is derived from the key, so key 3 gets "pozn. 3" and a loaded row can be
    // matched to the one stored.
    void Add(int klic, int resource, const QString& text, const QVariant& due, bool complete)
    {
        auto& db = programDb();
        db.exec(db::SqlBuilder::insert(
            db.requireTable(u"GTodo.DB"_s),
            {u"Klic"_s, u"ResourceID"_s, u"Description"_s, u"DueDate"_s, u"Complete"_s, u"Detail"_s},
            {klic, resource, text, due, complete, u"pozn. %1"_s.arg(klic)}));
    }
};

PELORN_DATA_BOTH_ENGINES(Todos);

TEST_P(Todos, LoadsTheUsersToDosAndLeavesTheCompleteOnesOutUnlessAllAreShown)
{
    // Keys go in as 3, 1, 2, 4, so a result in insertion order fails below, where key 1 must come
    // first.
    Add(3, 1, u"Mzdy"_s, QDate(2026, 1, 20), false);
    Add(1, 1, u"Přiznání DPH"_s, QVariant(QMetaType::fromType<QDate>()), true);
    Add(2, 2, u"Cizí úkol"_s, QVariant(QMetaType::fromType<QDate>()), false);
    Add(4, 1, u"Inventura"_s, QVariant(QMetaType::fromType<QDate>()), false);

    const auto open = LoadTodos(programDb(), 1, false);
    ASSERT_EQ(open.size(), 2u);
    // The stored date comes back as a date and time at midnight.
    EXPECT_EQ(open[0], (TTodoRow{3, 1, u"Mzdy"_s, QDateTime(QDate(2026, 1, 20), QTime(0, 0)), u"pozn. 3"_s, false}));
    EXPECT_EQ(open[1].Klic, 4);
    EXPECT_FALSE(open[1].DueDate.isValid());

    const auto all = LoadTodos(programDb(), 1, true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Klic, 1);
    EXPECT_TRUE(all[0].Complete);
    EXPECT_TRUE(LoadTodos(programDb(), 99, true).empty());
}

TEST(TodoItems, TextAndChange)
{
    TTodoRow row{5, 1, u"Mzdy"_s, QDateTime(QDate(2026, 1, 5), QTime(0, 0)), u"za prosinec"_s, false};
    EXPECT_EQ(TodoItemText(row), u"5.1.2026 - Mzdy"_s);
    TTodoRow noDate = row;
    noDate.DueDate = {};
    EXPECT_EQ(TodoItemText(noDate), u"Mzdy"_s);

    EXPECT_FALSE(TodoChanged(row, row));
    // Each edit works on a fresh copy of the row, so one changed field alone must count as a
    // change.
    const std::function<void(TTodoRow&)> edits[] = {
        [](TTodoRow& r) { r.Description += u"!"_s; }, [](TTodoRow& r) { r.DueDate = r.DueDate.addDays(1); },
        [](TTodoRow& r) { r.DueDate = {}; },          [](TTodoRow& r) { r.Complete = true; },
        [](TTodoRow& r) { r.Detail.clear(); },
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(i);
        TTodoRow after = row;
        edits[i](after);
        EXPECT_TRUE(TodoChanged(row, after));
    }
}

}  // namespace
