/*
 * Holds the process-wide data objects in raw pointers and manages their lifetime.
 * CreateDataGlobals builds the access objects first because the parameters and the user are
 * constructed over them, and FreeDataGlobals releases those two before the objects beneath them.
 * ReplaceCurrentUser swaps the user in between, and SyncRecordLockOwner copies user and station
 * data into the default session.
 */
#include "data/QDataGlobals.h"

#include "data/DataModG.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDb.h"
#include "data/QDbSession.h"
#include "data/QDbUser.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Session.h"

#include <algorithm>

namespace pelorn::data {

TDbSession* DbSession = nullptr;
TdbSeznamSession* DbSeznamSession = nullptr;
TDbUser* DbUser = nullptr;
TdbUsers* DbUsers = nullptr;
TBoPrgParam* PrgParam = nullptr;
TBoUser* CurrentUser = nullptr;

int CurrentUserId() { return CurrentUser ? CurrentUser->ID() : 0; }

void CreateDataGlobals()
{
    // The assignments free nothing, so a second call needs FreeDataGlobals before it.
    DbSession = new TDbSession;
    DbSeznamSession = new TdbSeznamSession;
    DbUser = new TDbUser;
    DbUsers = new TdbUsers;
    PrgParam = new TBoPrgParam(DbSession, DbSeznamSession);
    CurrentUser = new TBoUser(DbUser);
}

void FreeDataGlobals()
{
    delete CurrentUser;
    CurrentUser = nullptr;
    delete PrgParam;
    PrgParam = nullptr;
    delete DbUser;
    DbUser = nullptr;
    delete DbUsers;
    DbUsers = nullptr;
    delete DbSession;
    DbSession = nullptr;
    delete DbSeznamSession;
    DbSeznamSession = nullptr;
    // The connection goes with the objects that used it, before the
    // program's connection context ends; so do the record locks.
    db::Session::defaultSession().clearRecordLockOwner();
    CloseProgramSharedDatabase();
}

void ReplaceCurrentUser(std::unique_ptr<TBoUser> user)
{
    // The old user is logged off while CurrentUser still points to it, and only then destroyed.
    if (CurrentUser)
        CurrentUser->SetLoggedOn(false);
    delete CurrentUser;
    CurrentUser = user.release();
    // A null user is accepted: CurrentUserId then returns 0.
    if (CurrentUser)
        CurrentUser->SetLoggedOn(true);
    // The scheduler's one resource is the current user.
    if (dmG)
        dmG->SetSchedulerResource();
}

void SyncRecordLockOwner()
{
    db::LockOwner owner;
    if (CurrentUser && CurrentUser->LoggedOn())
        owner.user = CurrentUser->UserName();
    if (PrgParam) {
        owner.station = PrgParam->IdStanice();
        // A negative session ID is passed on as 0, so -1 becomes 0.
        owner.session = std::max(PrgParam->StationSessionId(), 0);
    }
    db::Session::defaultSession().setRecordLockOwner(owner);
}

}  // namespace pelorn::data
