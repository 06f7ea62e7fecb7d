/*
 * Checks how station sessions are recorded, closed, listed and removed, and how record locks go
 * away together with the session that owns them. A logon passes from CurrentUser to PrgParam,
 * which holds the station's session id, and ends as a row read back through the session lists.
 * Other tests write rows directly with addSession and then compare ids from DbSeznamSession. The
 * tests work on shared globals and expect small fixed ids, so each one needs to start from empty
 * tables.
 */
#include "data/DataTestSupport.h"

#include "data/QBoPrgParam.h"
#include "data/QBoSession.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbSession.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"

using namespace pelorn;
using namespace pelorn::data;
using pelorn::data::test::ProgramDataTest;

namespace {

class Sessions : public ProgramDataTest {
protected:
    // Writes a row directly, without a logon, and returns its id for comparison with the lists. A
    // closed session gets a logoff one hour after its logon; an open one has no logoff time set.
    int addSession(const QString& pc, const QDateTime& logon, bool closed = false)
    {
        TBoSession s(DbSession);
        s.SetMyPCName(pc);
        s.SetCasPrihlaseni(logon);
        if (closed)
            s.SetCasOdhlaseni(logon.addSecs(3600));
        return s.Save();
    }
};

}  // namespace

// The order matters: the administrator must be stored before it can be loaded as id 1, and the
// callback must be set before the logoff that it counts.
TEST_P(Sessions, LogonRecordsAndLogoffEndsTheStationSession)
{
    PrgParam->SetIdStanice(QStringLiteral("{12345678-1234-1234-1234-123456789ABC}"));
    TBoUser admin(DbUser);
    admin.SetupAdministrator();
    ASSERT_EQ(admin.Save(), 1);

    auto user = std::make_unique<TBoUser>(DbUser);
    user->SetID(1);
    user->Load();
    int ended = 0;
    PrgParam->SetOnSessionEnded([&] { ++ended; });
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    // Ownership moves to the global here, so the local pointer is empty afterwards and the test
    // continues through CurrentUser. Putting the user in place also logs it on.
    ReplaceCurrentUser(std::move(user));
    ASSERT_TRUE(CurrentUser->LoggedOn());
    const int id = PrgParam->StationSessionId();
    EXPECT_EQ(id, 1);  // the first session of an empty table
    EXPECT_EQ(PrgParam->LastUser(), QStringLiteral("Správce"));
    EXPECT_EQ(PrgParam->LastIni(), path(QStringLiteral("prog/PelornSprávce.ini")));

    auto session = PrgParam->SessionList().LoadSession(id);
    EXPECT_EQ(session->IDUser(), 1);
    EXPECT_EQ(session->IDStanice(), QStringLiteral("{12345678-1234-1234-1234-123456789ABC}"));
    EXPECT_TRUE(session->IsOpen());
    EXPECT_GE(session->CasPrihlaseni(), before);
    EXPECT_FALSE(session->MyPath().endsWith(QLatin1Char('/')));
    EXPECT_EQ(GetSessionUserName(*session), QStringLiteral("Správce"));
    EXPECT_EQ(DbSeznamSession->ListIds(true, false)->Ids(), std::vector<int>{id});

    // A lock the station held goes with its logoff.
    db::RecordLocks locks(programDb(), db::LockOwner{QStringLiteral("Správce"), QStringLiteral("PC"), id});
    // The owner carries the session id, and nothing here releases the lock, so the missing holder
    // at the end is the effect of the logoff.
    locks.acquire(QStringLiteral("GFIRMY"), QStringLiteral("2"));
    CurrentUser->SetLoggedOn(false);
    EXPECT_EQ(PrgParam->StationSessionId(), -1);
    EXPECT_EQ(ended, 1);
    // Fetched again so that the checks concern the state after logoff, not the object obtained
    // before it.
    session = PrgParam->SessionList().LoadSession(id);
    EXPECT_FALSE(session->IsOpen());
    EXPECT_GE(session->CasOdhlaseni(), session->CasPrihlaseni());
    EXPECT_TRUE(DbSeznamSession->ListIds(true, false)->Ids().empty());
    EXPECT_EQ(DbSeznamSession->ListIds(false, true)->Ids(), std::vector<int>{id});
    EXPECT_FALSE(locks.holder(QStringLiteral("GFIRMY"), QStringLiteral("2")).has_value());
}

// Assign carries the logged-on state over, and on CurrentUser that state opens session 1. The same
// state on a separate object leaves the station id at -1.
TEST_P(Sessions, AssigningALoggedOnUserToTheCurrentUserStartsASession)
{
    TBoUser admin(DbUser);
    admin.SetupAdministrator();
    ASSERT_EQ(admin.Save(), 1);
    TBoUser other(DbUser);
    other.SetID(1);
    other.Load();
    other.SetLoggedOn(true);  // not the current user: no session
    EXPECT_EQ(PrgParam->StationSessionId(), -1);
    CurrentUser->Assign(other);
    EXPECT_TRUE(CurrentUser->LoggedOn());
    EXPECT_EQ(CurrentUser->UserName(), QStringLiteral("Správce"));
    EXPECT_EQ(PrgParam->StationSessionId(), 1);
    CurrentUser->SetLoggedOn(false);
    EXPECT_EQ(PrgParam->StationSessionId(), -1);
}

// The first Save inserts the row and the second, on the same object, updates it with the logoff
// time, so the row count stays at 1.
TEST_P(Sessions, SavingTwiceUpdatesOneRow)
{
    TBoSession s(DbSession);
    s.SetMyPCName(QStringLiteral("PC-O'Neil"));  // an apostrophe is just a character
    s.SetMyWinUser(QStringLiteral("o'neil"));
    // The setter itself shortens the text: 40 characters go in and 38 remain before any save. That
    // is the length of a braced station id: 32 digits, 4 hyphens and 2 braces.
    s.SetIDStanice(QString(40, QLatin1Char('X')));
    EXPECT_EQ(s.IDStanice().size(), 38);
    const int id = s.Save();
    ASSERT_EQ(id, 1);
    s.SetCasOdhlaseni(QDateTime(QDate(2008, 1, 1), QTime(12, 0)));
    EXPECT_EQ(s.Save(), id);
    EXPECT_EQ(programDb().rowCount(QStringLiteral("GSession")), 1);
    TSessionRow row;
    ASSERT_TRUE(DbSession->ReadSession(id, row));
    EXPECT_EQ(row.MyPCName, QStringLiteral("PC-O'Neil"));
    EXPECT_EQ(row.MyWinUser, QStringLiteral("o'neil"));
    EXPECT_EQ(row.IDStanice, QString(38, QLatin1Char('X')));
    EXPECT_EQ(row.CasOdhlaseni, QDateTime(QDate(2008, 1, 1), QTime(12, 0)));
    // A failed read also clears the caller's row. It still holds the values of the successful
    // read, and the empty name shows that they do not linger.
    EXPECT_FALSE(DbSession->ReadSession(99, row));
    EXPECT_EQ(row.MyPCName, QString());
}

// The flags ask for open and for closed sessions. Equal flags, even both false, give all three
// ids; unequal flags select one group.
TEST_P(Sessions, ListsOpenClosedAndAll)
{
    const QDateTime t(QDate(2008, 5, 1), QTime(8, 0));
    const int open1 = addSession(QStringLiteral("A"), t);
    const int closed = addSession(QStringLiteral("B"), t, true);
    const int open2 = addSession(QStringLiteral("C"), t);
    EXPECT_EQ(DbSeznamSession->ListIds(true, true)->Ids(), (std::vector<int>{open1, closed, open2}));
    EXPECT_EQ(DbSeznamSession->ListIds(false, false)->Ids(), (std::vector<int>{open1, closed, open2}));
    EXPECT_EQ(DbSeznamSession->ListIds(true, false)->Ids(), (std::vector<int>{open1, open2}));
    EXPECT_EQ(DbSeznamSession->ListIds(false, true)->Ids(), std::vector<int>{closed});
}

TEST_P(Sessions, SortedByComputerThenNewestLogonFirst)
{
    const QDateTime t(QDate(2008, 5, 1), QTime(8, 0));
    addSession(QStringLiteral("PC2"), t);
    addSession(QStringLiteral("PC1"), t);
    addSession(QStringLiteral("PC2"), t.addSecs(60));
    addSession(QStringLiteral("PC1"), t.addSecs(-60), true);
    TBoSeznamSession list(DbSession, DbSeznamSession);
    // Leaves out the closed PC1 row, so four stored rows give three items. Within PC2 the logon at
    // 8:01 then precedes the one at 8:00.
    list.ReloadOpen();
    list.LoadAllSorted();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->MyPCName(), QStringLiteral("PC1"));
    EXPECT_EQ(list.Items(1)->MyPCName(), QStringLiteral("PC2"));
    EXPECT_EQ(list.Items(1)->CasPrihlaseni(), t.addSecs(60));
    EXPECT_EQ(list.Items(2)->CasPrihlaseni(), t);
}

TEST_P(Sessions, RemovingADeadSessionClearsItsLocks)
{
    const int dead = addSession(QStringLiteral("PC-mrtvy"), QDateTime::currentDateTime());
    const int alive = addSession(QStringLiteral("PC-zivy"), QDateTime::currentDateTime());
    db::RecordLocks deadLocks(programDb(), db::LockOwner{QStringLiteral("Eva"), QStringLiteral("PC-mrtvy"), dead});
    db::RecordLocks aliveLocks(programDb(), db::LockOwner{QStringLiteral("Petr"), QStringLiteral("PC-zivy"), alive});
    deadLocks.acquire(QStringLiteral("GUSR"), QStringLiteral("1"));
    aliveLocks.acquire(QStringLiteral("GUSR"), QStringLiteral("2"));

    TBoSeznamSession list(DbSession, DbSeznamSession);
    list.ReloadOpen();
    // Must remove only the locks of the deleted session: lock 1 belongs to it, lock 2 to the
    // station still running.
    list.DeleteBo(list.FindById(dead));
    EXPECT_EQ(DbSeznamSession->ListIds(true, true)->Ids(), std::vector<int>{alive});
    EXPECT_FALSE(aliveLocks.holder(QStringLiteral("GUSR"), QStringLiteral("1")).has_value());
    EXPECT_TRUE(aliveLocks.holder(QStringLiteral("GUSR"), QStringLiteral("2")).has_value());

    // Makes no exception for a live session: its row and its remaining lock both go.
    DbSeznamSession->ClearAll();
    EXPECT_TRUE(DbSeznamSession->ListIds(true, true)->Ids().empty());
    EXPECT_FALSE(aliveLocks.holder(QStringLiteral("GUSR"), QStringLiteral("2")).has_value());
}

PELORN_DATA_BOTH_ENGINES(Sessions);
