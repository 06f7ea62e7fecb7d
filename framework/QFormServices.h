#pragma once

#include "data/QGParametry.h"
#include "framework/QFAbs.h"
#include "framework/QFColors.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QColorDialog;

namespace pelorn {
class TExIniFile;
}
namespace pelorn::dataset {
class TField;
}

// The window services of the program that the modules, the main window and
// the start-up share: finding a module window by its class name, recreating
// at start-up the windows open at the last exit, finding a window with an
// unsaved record, the colour dialog with the user's custom colours and the
// code list of a coded field.

namespace pelorn::shell {

// --- module window dispatchers ------------------------------------------------

// The modules whose dispatchers are asked, in the order in which they are asked.
// Company is the program's own windows of companies, users and settings.
enum class TFormModule {
    LedgerRegisters,
    GeneralRegisters,
    Documents,
    InvoicingWarehouse,
    Payroll,
    Assets,
    Office,
    Company
};

// A module's window dispatcher: the window of that class when the module owns
// the class (opened when Open is set, else only when it already exists);
// nullptr when the module does not know the class or has no such window.
using TFormDispatcher = std::function<TfmAbs*(const QString& className, bool open)>;

// Registers (or, with an empty function, removes) the dispatcher of a module.
// A module that does not exist in this program has simply not registered.
void RegisterFormDispatcher(TFormModule module, TFormDispatcher dispatcher);
// Asks the registered dispatchers in the order of TFormModule; the first
// window returned is the result, nullptr when no module knows the class.
TfmAbs* FindModuleFormByClassName(const QString& className, bool open);

// --- start-up windows -----------------------------------------------------------

// The section of the per-user INI that lists the windows open at the last
// exit: one Boolean key per window class, "Active" and "FirmaId".
inline constexpr const char* kStartUpSection = "StartUp";

// Recreates a window that was open at the last exit. Nothing when Form
// already holds a window, or when OnlyWithCompany is set and no company is
// open, or when the key named ClassName in section "StartUp" of Ini is not
// true (default false). Otherwise Create builds the window into Form.
// True when a window was created. A window refused for missing rights
// (dataset::EAbort, its message shown) is skipped with false, so that the
// start-up goes on; other errors of Create go to the caller.
bool RestoreStartupForm(const TExIniFile& ini, const QString& className, QPointer<TfmAbs>& form, bool onlyWithCompany,
                        const std::function<TfmAbs*()>& create);

// The same for a window class held in a typed global variable of its module;
// the class name is T's (FormClassName), the window is made by CreateForm<T>.
template <class T>
bool RestoreStartupForm(const TExIniFile& ini, QPointer<T>& form, bool onlyWithCompany)
{
    QPointer<TfmAbs> holder = form.data();
    const bool created = RestoreStartupForm(ini, FormClassName(&T::staticMetaObject), holder, onlyWithCompany,
                                            [] { return static_cast<TfmAbs*>(CreateForm<T>()); });
    if (created)
        form = static_cast<T*>(holder.data());
    return created;
}

// --- unsaved records ------------------------------------------------------------

// Whether one of the window's data sources has its dataset in edit, insert
// or set-key state.
bool HasUnsavedRecord(TfmAbs& form);
// The first MDI window of the main window, in the screen's order (the front
// one first), one of whose data sources has its dataset in edit, insert or
// set-key state; nullptr when none.
TfmAbs* FindUnsavedAgendaForm();
// True when FindUnsavedAgendaForm finds none; otherwise shows the information
// box "Ve formuláři %s je neuložený záznam.\nZáznam uložte nebo zrušte
// editaci. Potom můžete pokračovat." with that window's caption and answers
// false.
bool CheckNoUnsavedAgenda();
// The text of that box for a window caption.
QString UnsavedAgendaText(const QString& caption);

// --- colour dialog ----------------------------------------------------------------

// The user's custom colours of the colour dialog, kept in the per-user INI in
// section "TUserDefBarvy" ("Cnt" and "0", "1", ...). Each entry is a
// custom-colour line "ColorA=BBGGRR" ... "ColorP=...": the dialog's sixteen
// custom colours as six hexadecimal digits of their TColor. Loads itself when
// created, stores itself when destroyed.
class TUserDefBarvy : public data::TStringListIni {
public:
    // IniFileName: empty for the current user's INI.
    explicit TUserDefBarvy(const QString& iniFileName = {});
};

// The colour dialog preset with Color and the user's custom colours (any
// colour allowed, not only solid ones). On OK: the chosen colour, and the
// stored custom colours replaced by the dialog's; on Cancel: Color.
// IniFileName: the settings file of the custom colours, empty for the
// current user's INI.
TColor PickColorWithCustomColors(TColor color, const QString& iniFileName = {});
// The dialog itself, for callers that show it differently (tests answer it).
// The hook is called with the prepared dialog and returns whether it was
// accepted; none installed: the dialog is shown modally.
using TColorDialogRunner = std::function<bool(QColorDialog& dialog)>;
void SetColorDialogRunner(TColorDialogRunner runner);

// --- code lists ---------------------------------------------------------------------

// Clears Items; when the field's dataset belongs to a data module, asks that
// module for the field's code list (it fills Items and Extra, usually the
// index of the current value) and returns its answer; false otherwise.
bool GetFieldCodeList(dataset::TField* field, QStringList& items, int& extra);

}  // namespace pelorn::shell
