#pragma once

// The main-window commands of the users, the program settings and the about
// box, and the dialogs this library lends the window framework (the user's
// properties of the agenda status bars).
namespace pelorn::company {

// Registers "miSUzivatele" (the users manager), "miYNastPrg" (the program
// settings, no page selected) and "miHOprogramu" (the about box), and
// installs TfmUzivVlast as the status bars' user-properties dialog; registers
// "miSFirmy" (the companies manager), "ShowNewFirmaWizard" (the new-company
// wizard) and "miYNastaveniFirmy" (the company settings) with the settings'
// own pages. Called once by the program's start-up.
void RegisterCompanyFormsCommands();

}  // namespace pelorn::company
