#pragma once

#include <QString>

// The main-window commands of data administration.
namespace pelorn::admin {

// Registers the handlers of the data-maintenance command ("miYUdrzbaDat",
// and the opener "OpenDataMaintenance" the program map calls).
void RegisterAdminFormsCommands();

// The data-maintenance command: refused without the right to run it
// (entity 7040); closes every data window (refused with "Údržbu dat nelze
// spustit." while one holds an unsaved record), then runs the options
// window "Údržba dat" modally. True when its OK ran the maintenance.
bool OpenDataMaintenance();

// The data maintenance with re-posting over the open company, as a data
// closing ends: the totals, turnovers, opening balances of the series and
// payment states rebuilt from the documents that stay, every module's steps
// included. Runs through RunMaintenance (its progress window closes itself
// when the run went well). False when no company is open or the run did not
// take place.
bool RunRepostMaintenanceOfOpenFirma();

// Closes every data window that holds no unsaved record; false (after the
// box with Text and the request to save the edited records) when one does.
bool CloseDataWindowsOrWarn(const QString& text);

}  // namespace pelorn::admin
