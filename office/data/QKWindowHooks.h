#pragma once

#include <QString>

namespace pelorn::office {

// The office windows whose navigator selection the rules compare records
// with: the vehicle log (the selected vehicle), the mail book (the selected
// mail type) and the consumption records (the selected consumption type).
enum class TOfficeWindow { Jizdy, Posta, Spotreby };

// What the office rules ask of a window while it is open. The windows layer
// installs it (SetOfficeWindowHooks) while the window exists; with none
// installed every window counts as closed, which is what batch runs and the
// tests see: the comparisons with the navigator have nothing to compare
// with and the defaults taken from the selection stay empty.
class TOfficeWindowHooks {
public:
    virtual ~TOfficeWindowHooks() = default;
    virtual bool WindowExists(TOfficeWindow window) = 0;
    // The code selected in the window's navigator (vehicle, mail type,
    // consumption type); empty when nothing is selected.
    virtual QString SelectedCode(TOfficeWindow window) = 0;
    // Puts the focus on the consumption type's editor and moves it on by one
    // Tab, when the window's active control is a detail editor.
    virtual void FocusTypeEditor(TOfficeWindow window) = 0;
};

// Installs the hooks (not owned; null takes them out); answers the previous ones.
TOfficeWindowHooks* SetOfficeWindowHooks(TOfficeWindowHooks* hooks);
TOfficeWindowHooks* OfficeWindowHooks();
bool OfficeWindowExists(TOfficeWindow window);
// The navigator's selection of an open window; empty with none.
QString OfficeSelectedCode(TOfficeWindow window);

}  // namespace pelorn::office
