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

// Closes every data window that holds no unsaved record; false (after the
// box with Text and the request to save the edited records) when one does.
bool CloseDataWindowsOrWarn(const QString& text);

}  // namespace pelorn::admin
