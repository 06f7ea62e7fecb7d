/*
 * Checks who may run a typed SQL statement, what the run reports and what it leaves in the data.
 * The fixture fills one small table with two goods codes before each test, builds update
 * statements as plain text and reads the descriptions back afterwards. Each test passes such a
 * text to RunServiceSql on the shared database, then compares the outcome and message with the
 * rows really stored. The tests are parameterized, so they run once per database engine.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "invoicing/data/QSServiceSql.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::invoicing;
using namespace Qt::Literals::StringLiterals;

namespace {

class ServiceSql : public warehouse::test::WarehouseTest {
protected:
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves the base function, so it is asked
        // for here; otherwise the inserts would run without a prepared database.
        if (IsSkipped() || HasFatalFailure())
            return;
        Insert(u"SKodyKN.DB"_s, {u"KodKN"_s, u"Popis"_s}, {u"73181500"_s, u"Šrouby"_s});
        Insert(u"SKodyKN.DB"_s, {u"KodKN"_s, u"Popis"_s}, {u"84713000"_s, u"Notebooky"_s});
    }
    // The descriptions of the goods codes in the codes' order.
    QStringList Popisy()
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).ident(u"Popis"_s).raw(u" from "_s).ident(m_shared->requireTable(u"SKodyKN.DB"_s));
        // SQL promises no row order without this. By code, 73181500 (Šrouby) comes before 84713000
        // (Notebooky), which the expected lists rely on.
        q.append(db::SqlBuilder::orderBy({u"KodKN"_s}, {false}));
        db::Statement st = m_shared->prepare(q);
        QStringList list;
        while (st.next())
            list << st.text(0);
        return list;
    }
    // A statement as the administrator types it, the table by its stored name.
    QString Update(const QString& field, const QString& value)
    {
        db::SqlBuilder s;
        s.raw(u"update "_s).ident(m_shared->requireTable(u"SKodyKN.DB"_s)).raw(u" set "_s).ident(field);
        // The value goes between the quotes as it is, so it must hold no apostrophe. There is no
        // where clause: the statement touches both rows.
        s.raw(u" = '"_s + value + u"'"_s);
        return s.sql();
    }
    std::unique_ptr<data::TBoUser> User(int id, bool loggedOn)
    {
        auto user = std::make_unique<data::TBoUser>(data::DbUser);
        user->SetID(id);
        user->SetLoggedOn(loggedOn);
        return user;
    }
};

PELORN_DATA_BOTH_ENGINES(ServiceSql);

// Only the program's administrator, logged on, may run a statement; for
// anybody else it is refused before it reaches the data, whatever rights the
// user holds.
TEST_P(ServiceSql, OnlyTheAdministratorMayRunAStatement)
{
    struct Case {
        const char* who;
        int id;
        bool loggedOn;
        bool fullRights;
    };
    const Case cases[] = {
        {"a user with full rights", 2, true, true},
        {"a user without rights", 3, true, false},
        {"the administrator not logged on", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const auto user = User(c.id, c.loggedOn);
        if (c.fullRights)
            for (int entity : {4010, 4000, 110})
                user->SetRight(data::FirmaAll, entity, true, data::RightFull);
        EXPECT_FALSE(MayRunServiceSql(user.get()));
        const TServiceSqlResult result = RunServiceSql(*m_shared, user.get(), Update(u"Popis"_s, u"Změněno"_s));
        EXPECT_EQ(result.Result, TServiceSqlResult::Outcome::Refused);
        EXPECT_EQ(result.Message, u"Příkazy SQL může provádět pouze správce programu."_s);
        // The outcome alone would not show that the statement was held back, so the rows are read
        // again for each user.
        EXPECT_EQ(Popisy(), (QStringList{u"Šrouby"_s, u"Notebooky"_s}));
    }
    // Having no user at all is refused like a wrong one, by the question and by the run.
    EXPECT_FALSE(MayRunServiceSql(nullptr));
    EXPECT_EQ(RunServiceSql(*m_shared, nullptr, Update(u"Popis"_s, u"Změněno"_s)).Result,
              TServiceSqlResult::Outcome::Refused);
    EXPECT_EQ(Popisy(), (QStringList{u"Šrouby"_s, u"Notebooky"_s}));
}

// The administrator's statement is run and kept; an empty text runs nothing.
TEST_P(ServiceSql, TheAdministratorsStatementIsRun)
{
    const auto admin = User(1, true);
    ASSERT_TRUE(MayRunServiceSql(admin.get()));
    // Blanks and a line break count as an empty text too.
    const TServiceSqlResult empty = RunServiceSql(*m_shared, admin.get(), u"  \n "_s);
    EXPECT_EQ(empty.Result, TServiceSqlResult::Outcome::Empty);
    EXPECT_EQ(empty.Message, u"SQL příkaz je prázdný"_s);
    const TServiceSqlResult done = RunServiceSql(*m_shared, admin.get(), Update(u"Popis"_s, u"Změněno"_s));
    EXPECT_EQ(done.Result, TServiceSqlResult::Outcome::Done);
    EXPECT_EQ(done.Message, u"Požadovaný příkaz byl proveden"_s);
    // Depth 0 shows that the run left no transaction open.
    EXPECT_EQ(m_shared->transactionDepth(), 0);
    // Both rows change because the update has no condition.
    EXPECT_EQ(Popisy(), (QStringList{u"Změněno"_s, u"Změněno"_s}));
}

// A statement that fails, also one that fails after changing a row (the
// second code made equal to the first), changes nothing and reports the
// engine's message; the database is usable afterwards.
TEST_P(ServiceSql, AFailingStatementChangesNothing)
{
    const auto admin = User(1, true);
    // The three fail differently: the first gives both rows the code 11111111, the second names an
    // unknown column, the third an unknown table.
    for (const QString& statement :
         {Update(u"KodKN"_s, u"11111111"_s), Update(u"NeniTakovePole"_s, u"x"_s), u"update nic set x = 1"_s}) {
        SCOPED_TRACE(statement.toStdString());
        const TServiceSqlResult result = RunServiceSql(*m_shared, admin.get(), statement);
        EXPECT_EQ(result.Result, TServiceSqlResult::Outcome::Failed);
        EXPECT_TRUE(result.Message.startsWith(u"Ve vykonávaném příkazu se vyskytly chyby:\n"_s))
            << result.Message.toStdString();
        // Longer than the heading alone, so some text of the engine must follow it.
        EXPECT_GT(result.Message.size(), QString(u"Ve vykonávaném příkazu se vyskytly chyby:\n"_s).size());
        EXPECT_EQ(m_shared->transactionDepth(), 0);
        // Checked after each statement, so the next one starts from the original rows.
        EXPECT_EQ(Popisy(), (QStringList{u"Šrouby"_s, u"Notebooky"_s}));
    }
    EXPECT_EQ(RunServiceSql(*m_shared, admin.get(), Update(u"Popis"_s, u"Po chybě"_s)).Result,
              TServiceSqlResult::Outcome::Done);
    EXPECT_EQ(Popisy(), (QStringList{u"Po chybě"_s, u"Po chybě"_s}));
}

}  // namespace
