#pragma once

#include "data/QGOlderEditionCopy.h"

#include <QString>
#include <QStringList>

namespace pelorn {
class TExIniFile;
}
namespace pelorn::db {
class Database;
}

// The program-wide data of the 2007 edition taken over after its companies:
// the calendar, the settings of the user at work, and the rights of
// functions added since, granted to the administrator.
namespace pelorn::exchange::conversion {

// Merges the old calendar (the table "GKalend.DB" of the old program data)
// into the program's calendar "GKALEND.DB" in one unit of work: a day the
// calendar has is updated, a new day is added, days only in the program's
// calendar stay. The rows are the converting user's (UID). Answers the
// number of old days; raises the engine's error (nothing changed).
int ConvertPelornCalendar(db::Database& old, db::Database& program, const data::TOlderRecordProgress& progress);

// The rules that take the old user INI's and the old system INI's entries
// into the user's INI ("section;key;new section;new key").
QStringList OldUserIniRules();
QStringList OldSystemIniRules();
// Takes the entries of "PelornUsr00.ini" of the old program folder and of
// "DataPrg/PelornSyst.ini" below it (names found without case; a missing
// file is skipped) into Destination by those rules. Nothing without a user
// at work: answers false.
bool ConvertPelornUserIni(const QString& oldRoot, TExIniFile& destination);

// The rights on the functions added since the older editions, granted to
// the administrator (user 1) for all companies and stored through the
// user's object, which signs them: after a conversion, and after an
// installed update. Empty, or the failure's text.
QString GrantConversionRights();
QString GrantUpdateRights();

}  // namespace pelorn::exchange::conversion
