#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

// The commands of the main window's menus and toolbars as one declaration
// table, and the rules that show, hide, enable and disable them by the open
// company, its kind of bookkeeping and the user's rights.
//
// Every command is declared here once: its item name, its caption with the
// accelerator, its shortcut, its icon, the submenu it lives in and its rule.
// Whether it is offered at all depends on its handler: a command is present
// only while a handler is registered under its name (QMainCommandRegistry.h);
// a submenu is present while at least one of its items is. The main window
// builds its menu bar and toolbars from the table (TMainCommandBars) and the
// program map asks the same states.

namespace pelorn::data {
struct TAgendaDef;
}

namespace pelorn::shell {

class TfmAbs;

// When an item is shown.
enum class TMainShow {
    Shown,      // always (the designed state)
    Never,      // never
    Granted,    // the user holds a granted level on Entity (an agenda's 11-15,
                // a group's 1, any right of a function); unrecorded rights
                // count as not granted
    Right,      // the user holds right Right on Entity
    TestBuild,  // only in an internal test build
    Agenda      // as the declaration of the agenda window the command opens
                // says (RegisterAgendaCommand): a granted level on its entity
                // and a company of its kinds; hidden until a module declares it
};

// The kind of bookkeeping an item needs; any kind but Any also needs an open
// company (without one the item is hidden).
enum class TMainKind { Any, PU, JU, NotHousehold };

// When a shown item is enabled.
enum class TMainEnable {
    Always,
    Company,           // a company is open
    ActiveChild,       // an MDI window is active
    ActiveDataWindow,  // the active MDI window is a grid data window
    DataViewMode,      // a grid data window in a view mode other than 1 and 2
    DefaultReport      // the active window has a default report and a printer is installed
};

// What runs before the registered handler of an item.
enum class TMainGuard {
    None,
    Maintenance,  // the data windows close first; refused while one edits
    Backup,       // the same, with the backup's text
    Restore       // the grid data windows close; refused while data windows or previews stay
};

struct TMainCommandRule {
    TMainShow Show = TMainShow::Shown;
    int Entity = 0;
    int Right = 0;
    TMainKind Kind = TMainKind::Any;
    bool VatPayer = false;            // the open company pays VAT
    const char* Condition = nullptr;  // a module's condition (RegisterMainCondition)
    TMainEnable Enable = TMainEnable::Always;
};

enum class TMainItemKind { Command, Submenu, Check };

struct TMainCommandDef {
    const char* Name;      // the item name ("miLPokladna")
    const char* Parent;    // the submenu's item name; nullptr on the menu bar
    const char* Caption;   // with "&" before the accelerator
    const char* Shortcut;  // portable key text ("Ctrl+H"), nullptr for none
    const char* Icon;      // freedesktop icon name for the toolbars, nullptr for none
    const char* Hint;
    TMainCommandRule Rule;
    TMainItemKind Kind = TMainItemKind::Command;
    TMainGuard Guard = TMainGuard::None;
};

// The declaration table, in menu order: the menu bar's submenus, then each
// submenu's items.
const std::vector<TMainCommandDef>& MainCommandDefs();
// The declaration of an item, or nullptr.
const TMainCommandDef* FindMainCommandDef(const QString& name);

// A toolbar: its name, caption and items; an empty name is a group break.
struct TMainToolbarDef {
    const char* Name;
    const char* Caption;
    std::vector<const char*> Items;
};
// "Panel Funkce" and "Panel Agendy"; the navigator bar is built apart.
const std::vector<TMainToolbarDef>& MainToolbarDefs();

// What the rules are evaluated against.
struct TMainMenuContext {
    bool FirmaOpen = false;
    bool PU = false;
    bool JU = false;
    bool Household = false;
    bool VatPayer = false;
    // A granted level on the entity; right R on the entity.
    std::function<bool(int entity)> CanOpen;
    std::function<bool(int entity, int right)> HasRight;
    // A module's condition; a handler registered under the name.
    std::function<bool(const QString& name)> Condition;
    std::function<bool(const QString& name)> Registered;
    // The declaration of the agenda window a command opens, or null.
    std::function<const data::TAgendaDef*(const QString& command)> Agenda;
    bool ActiveChild = false;
    bool ActiveDataWindow = false;
    int ActiveViewMode = 0;
    bool DefaultReport = false;
    bool PrinterInstalled = false;
    bool TestBuild = false;
};

struct TMainCommandState {
    bool Visible = false;
    bool Enabled = false;
    bool operator==(const TMainCommandState&) const = default;
};

// The state of every declared item. An item is visible when its rule shows
// it, its submenu is visible and it is present (a command: its handler is
// registered; a submenu: one of its items is visible); it is enabled when
// visible, its rule enables it and its submenu is enabled. A context without
// rights functions grants nothing.
QHash<QString, TMainCommandState> EvaluateMainCommands(const TMainMenuContext& context);

// The program's context now: the open company of the main window, the
// logged-on user's rights (nobody logged on: none), the active MDI window,
// the registered handlers and conditions.
TMainMenuContext CurrentMainMenuContext();
// The state of one item in the program's context now (hidden and disabled
// for a name not declared).
TMainCommandState MainCommandState(const QString& name);

// Runs an item: its guard, then its registered handler. False when the item
// is not visible and enabled now, has no handler or its guard refused.
// A refusal the handler raises (a silent abort) ends the command; any other
// error is shown in an error box and does not leave the call.
bool RunMainCommand(const QString& name);
// Runs the guard of a declared item and the handler registered under the
// name, without the menu's rules (the program map applies its own); the same
// handling of errors. False when no handler is registered, the guard refused
// or the handler ended with an error.
bool CallMainCommandHandler(const QString& name);

// The active MDI window of the main window, or nullptr.
TfmAbs* ActiveMdiForm();
// Closes the MDI data windows (not the client management) that hold no
// unsaved record, last to first, twice; true when no data window with an
// unsaved record is left.
bool CloseAllDataForms();
// CloseAllDataForms; when a window keeps an unsaved record, the information
// box Text + "\nUložte nejprve všechny rozpracované záznamy." and false.
bool CloseDataFormsOrWarn(const QString& text);
// Before a restore: closes the grid data windows; while an MDI data window or
// a report preview stays open, "Obnova dat nelze spustit.\nZavřete nejprve
// všechny náhledy a formuláře a poté spusťte obnovu znovu." and false.
bool CloseFormsForRestore();

}  // namespace pelorn::shell
