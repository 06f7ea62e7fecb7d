#pragma once

#include "data/QGOlderEditionCopy.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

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

// --- the program-wide data as a whole ---------------------------------------------

// The rows of a table of the old program data ("DATAPRG/GDATA/S/<name>",
// a Paradox table, names found without regard to case), each by its field
// names; none when the old installation does not have the table. A table
// that is damaged or protected raises pelorn::Exception with the reader's
// Czech message.
std::optional<std::vector<QVariantMap>> ReadOldProgramTable(const QString& oldRoot, const QString& name);

// Empty when the user at work may take over the program-wide data: the
// administrator (user 1), with no other station logged on to the program
// data; otherwise the Czech refusal.
QString ProgramDataRefusal(db::Database& program);
// The question the wizard asks first: what the conversion replaces.
QString ProgramDataQuestion();

struct TProgramDataConversion {
    QString OldRoot;
    // The companies the conversion made: the old company's key (its folder
    // under "DATA") and its new ID. Rights and company access of the old
    // companies map through it; those of companies not converted are
    // dropped and listed.
    QHash<QString, int> CompanyIds;
    // The user's INI that takes the old settings; none: not converted.
    TExIniFile* UserIni = nullptr;
    data::TOlderRecordProgress RecordProgress;
};

// Takes over the program-wide data of the 2007 edition after its
// companies, for the administrator alone (ProgramDataRefusal). In one unit
// of work on the program data: the calendar merged by day, the users
// replaced (every user but the administrator, whose row and password stay)
// by the old users, each stored through the user's object, which signs its
// rows, with the old company access and rights mapped to the new companies,
// and the to-do list and the schedule replaced by the old ones. An old
// password cannot be carried over, so every user taken over gets an
// unusable one (the hash of a random secret) and is named in the protocol
// for the administrator to set one. A user the program refuses (a login
// name the administrator has) is listed and left out. Any other failure
// rolls everything back. After the commit the settings files are taken
// into the user's INI and the administrator gets the rights of the
// functions added since. Answers the protocol lines, the last being "Data
// byla převedena." or "Data nebyla převedena.".
QStringList ConvertPelornProgramData(db::Database& program, const TProgramDataConversion& conversion);

}  // namespace pelorn::exchange::conversion
