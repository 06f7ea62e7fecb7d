#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace pelorn::dataset {
class TDataSet;
}

namespace pelorn::data {
class TGUpdateTables;
}

namespace pelorn::admin {

struct TUpdateFolders;

// What the automatic check at start-up needs of the program; the window
// layer fills it (tests put their own).
struct TStartupCheckHooks {
    std::function<bool()> HasRight;        // right 101 on entity 7070
    std::function<int()> Interval;         // AktualizaceInterval, days
    std::function<QDateTime()> LastCheck;  // AktualizaceDatumKontroly
    std::function<void(const QDateTime&)> SetLastCheck;
    std::function<bool()> IsInternetConnected;
    std::function<bool()> SilentUpdateSearch;    // true when anything is offered
    std::function<bool()> ShowUpdateWizard;      // opens the wizard at its first page
    std::function<bool(const QString&)> AskYes;  // a Yes/No question "Aktualizace"
    std::function<QDate()> Today;                // empty: the system date
};

enum class TStartupCheckResult { NoRight, Off, NotDue, Searched, Asked, Declined };

// The check at start-up: nothing without the right, with interval 0 or
// before Interval whole days have passed since the last check; online, the
// date of the check is stored and the silent search runs; offline the user
// is asked whether to open the wizard (the date stays, so the question
// returns at the next start).
TStartupCheckResult StartupUpdateCheck(const TStartupCheckHooks& hooks);

// The question asked when the interval passed and the computer is offline.
QString StartupOfflineQuestion();

// Whether the computer has a network connection: an interface that is up
// and running, not the loopback, with an address.
bool IsInternetConnected();

// The mark an installed update leaves for the next start of the program
// (UpdateDir + "aktualizovano.txt", the files replaced one a line): the
// program knows by it that it starts for the first time after an update.
inline constexpr const char* kProgramUpdatedMark = "aktualizovano.txt";
// Writes the mark; false when it cannot be written.
bool MarkProgramUpdated(const TUpdateFolders& folders, const QStringList& installed);
// Whether the mark is there; it is removed, so it counts once.
bool TakeProgramUpdatedMark(const TUpdateFolders& folders);

// The first start after an installed update, with a user logged on: when
// the mark is there (taken, whatever follows), Grant gives the
// administrator the rights of the agendas the update added (empty, or the
// failure's text) and the information box "Byla provedena aktualizace
// programu na verzi %s." follows, or the error box "Chyba při aktualizaci
// programu na verzi %s.\n%s". Answers whether the mark was there and the
// rights were granted.
bool AfterProgramUpdate(const TUpdateFolders& folders, const QString& version, const std::function<QString()>& grant);

// Merges the tax-calendar file (the catalogue text format with a header
// line: Datum, Popis, System, Comment) into the calendar table: every date
// not yet in the calendar is appended, dates already there are left as they
// are. False with the error box "Chyba aktualizace seznamu daní.\r\n%s" when
// the file cannot be read or a row cannot be stored (rows appended before
// stay); false without a box when the file does not exist.
bool ImportTaxCalendarFile(data::TGUpdateTables& t, const QString& fileName, dataset::TDataSet& taDane);
// Dir + "dane.txt": nothing to do when missing (true); otherwise merged and,
// on success, deleted.
bool ImportTaxCalendarUpdate(data::TGUpdateTables& t, const QString& dir, dataset::TDataSet& taDane);

}  // namespace pelorn::admin
