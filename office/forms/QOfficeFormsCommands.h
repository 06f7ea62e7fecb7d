#pragma once

#include <QString>

namespace pelorn {
class TExIniFile;
}
namespace pelorn::shell {
class TfmAbs;
}

namespace pelorn::office {

// Makes the general registers' windows available: the main-window commands
// "miYBanky", "miYObce", "miYPravFrm", "miYFinUrady" and "miUSouvztaznosti",
// the opener of the client management "ShowGPoplatniciForm" (which the
// command "miSFirmy" runs in client-management mode), the opener of the
// calendar "ShowGKalendarForm" (the program map), and the dispatcher of the
// general registers by which other windows find a register by its class
// name. The program's start-up calls it once the main window exists.
void RegisterOfficeFormsCommands();
// Takes the commands and the dispatcher back.
void UnregisterOfficeFormsCommands();

// The general-register window of the class name (compared without regard to
// case, in the order TfmGObce, TfmGKalendar, TfmGBanky, TfmGPravFrm, TfmGFinUrad, TfmGSouvz): Found tells whether
// the name is one of them; with Open the window is opened or brought to the
// front, and Opened tells whether it was open before. The result is the
// window, or nullptr when it is not open and was not opened. No dispatcher
// follows this one.
shell::TfmAbs* OpenGFormByClassName(const QString& className, bool& opened, bool open, bool& found);

// Recreates the general registers' windows open at the last exit (section
// "StartUp" of the user's INI), each not bound to an open company, in the
// order calendar, municipalities, banks, legal forms, tax offices, client management,
// correspondences.
void RestoreGStartupForms(const TExIniFile& ini);

}  // namespace pelorn::office
