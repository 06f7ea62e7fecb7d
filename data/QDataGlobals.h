#pragma once

#include <memory>

// The process-wide objects of the data layer: the data-access objects of the
// program tables, the parameters object and the current user. Created once
// before any window or data module, freed after all of them. Only CurrentUser
// is ever replaced (by the logon).
namespace pelorn::data {

class TDbSession;
class TdbSeznamSession;
class TDbUser;
class TdbUsers;
class TBoPrgParam;
class TBoUser;

extern TDbSession* DbSession;
extern TdbSeznamSession* DbSeznamSession;
extern TDbUser* DbUser;
extern TdbUsers* DbUsers;
extern TBoPrgParam* PrgParam;
extern TBoUser* CurrentUser;
// The ID of the user logged on; 0 before the logon.
int CurrentUserId();

// Creates DbSession, DbSeznamSession, DbUser, DbUsers, then PrgParam and
// CurrentUser over DbUser (ID 0, not logged on). Touches no file.
void CreateDataGlobals();
// Frees CurrentUser and PrgParam first, then the access objects, and closes
// the database of the shared program tables.
void FreeDataGlobals();
// Logs the previous current user off, puts the new one in its place and logs
// it on (the logon's last step).
void ReplaceCurrentUser(std::unique_ptr<TBoUser> user);
// Names the holder of the record locks that editing any stored table takes
// (the program's default connection context): the current user when logged
// on, this station and its station session. Runs when the data connect and
// at every logon and logoff; FreeDataGlobals ends the locks.
void SyncRecordLockOwner();

}  // namespace pelorn::data
