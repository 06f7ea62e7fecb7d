/*
 * Ties the payroll windows to the rest of the program through one table, kWindows. Registration
 * walks the table to give each window its command, the dispatcher finds windows in it by class
 * name, and start-up restores windows in its order. The openers share one template that reuses an
 * existing window or creates it, with the global QPointer of each window as the only record of
 * whether it is open. Registering and unregistering are a pair: the second replaces the callbacks
 * with empty ones.
 */
#include "payroll/forms/QMFormsCommands.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/FExIniFiles.h"
#include "framework/QFDiscrepancies.h"
#include "framework/QFAbsMdiData.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/forms/EMDoch.h"
#include "payroll/forms/EMFunkce.h"
#include "payroll/forms/EMPojist.h"
#include "payroll/forms/EMRegisters.h"
#include "payroll/forms/EMMzdy.h"
#include "payroll/forms/EMObdobi.h"
#include "payroll/forms/EMZamest.h"
#include "payroll/forms/QFMPruv.h"
#include "payroll/forms/QMBulkDialogs.h"
#include "payroll/forms/QFMEldp.h"
#include "payroll/forms/QFMIspv.h"
#include "payroll/forms/QFMParPages.h"
#include "payroll/forms/QFMZakPoj.h"
#include "payroll/forms/QFMPrumer.h"
#include "platform/dataset/DataSetTypes.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

// For code that cannot work without the module: a missing one raises logic_error, whereas the
// openers below test dmM and return false.
TdmM& PayrollModule()
{
    if (!dmM)
        throw std::logic_error("TfmMRegisterBase: chybí datový modul mezd");
    return *dmM;
}

namespace {

// True means only that the window existed before the call. A window just made, a refused one and a
// missing module all give false, so a caller that needs the window must test the pointer
// afterwards.
template <class T>
bool ShowMForm(QPointer<T>& form)
{
    if (form) {
        form->ShowAndActivate();
        return true;
    }
    if (!dmM)
        return false;
    TWaitCursorScope wait;
    try {
        form = shell::CreateForm<T>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

// A window of the module as the program knows it: its declaration's class,
// its opener, the window open now, and whether the chain of the modules'
// dispatchers reaches it by its class name.
struct TMWindow {
    // Also the key by which registration looks up the agenda, so each row needs a name that
    // PayrollAgenda knows.
    const char* ClassName;
    bool (*Open)();
    // Gives null while the window is closed.
    shell::TfmAbs* (*Current)();
    // May be null, which leaves the window out of the restore at start-up.
    void (*Restore)(const TExIniFile& ini);
    // False hides the row from FindByName only; its command is registered all the same.
    bool ByName;
};

// The address of the global pointer is a template argument, so each instance is a plain function
// that fits the table without a capture. The pointer is read at the time of the call, so the
// answer follows the window's opening and closing.
template <class T, QPointer<T>* Form>
shell::TfmAbs* CurrentOf()
{
    return Form->data();
}

template <class T, QPointer<T>* Form>
void RestoreOf(const TExIniFile& ini)
{
    // A window refused for missing rights is skipped by the restore.
    shell::RestoreStartupForm(ini, *Form, true);
}

// The windows of the module built so far, in the order of their return at
// start-up ("Docházka" is neither restored nor reached by name).
const TMWindow kWindows[] = {
    {"TfmMFunkce", &ShowMFunkceForm, &CurrentOf<TfmMFunkce, &fmMFunkce>, &RestoreOf<TfmMFunkce, &fmMFunkce>, true},
    {"TfmMOdvody", &ShowMOdvodyForm, &CurrentOf<TfmMOdvody, &fmMOdvody>, &RestoreOf<TfmMOdvody, &fmMOdvody>, true},
    {"TfmMPlankal", &ShowMPlankalForm, &CurrentOf<TfmMPlankal, &fmMPlankal>, &RestoreOf<TfmMPlankal, &fmMPlankal>,
     true},
    {"TfmMPlatidl", &ShowMPlatidlForm, &CurrentOf<TfmMPlatidl, &fmMPlatidl>, &RestoreOf<TfmMPlatidl, &fmMPlatidl>,
     true},
    {"TfmMPojist", &ShowMPojistForm, &CurrentOf<TfmMPojist, &fmMPojist>, &RestoreOf<TfmMPojist, &fmMPojist>, true},
    {"TfmMPracov", &ShowMPracovForm, &CurrentOf<TfmMPracov, &fmMPracov>, &RestoreOf<TfmMPracov, &fmMPracov>, true},
    {"TfmMStav", &ShowMStavForm, &CurrentOf<TfmMStav, &fmMStav>, &RestoreOf<TfmMStav, &fmMStav>, true},
    {"TfmMTridy", &ShowMTridyForm, &CurrentOf<TfmMTridy, &fmMTridy>, &RestoreOf<TfmMTridy, &fmMTridy>, true},
    {"TfmMVzdel", &ShowMVzdelForm, &CurrentOf<TfmMVzdel, &fmMVzdel>, &RestoreOf<TfmMVzdel, &fmMVzdel>, true},
    {"TfmMPrace", &ShowMPraceForm, &CurrentOf<TfmMPrace, &fmMPrace>, &RestoreOf<TfmMPrace, &fmMPrace>, true},
    {"TfmMSkladby", &ShowMSkladbyForm, &CurrentOf<TfmMSkladby, &fmMSkladby>, &RestoreOf<TfmMSkladby, &fmMSkladby>,
     true},
    {"TfmMZamest", &ShowMZamestForm, &CurrentOf<TfmMZamest, &fmMZamest>, &RestoreOf<TfmMZamest, &fmMZamest>, true},
    {"TfmMMzdy", &ShowMMzdyForm, &CurrentOf<TfmMMzdy, &fmMMzdy>, &RestoreOf<TfmMMzdy, &fmMMzdy>, true},
    {"TfmMDoch", &ShowMDochForm, &CurrentOf<TfmMDoch, &fmMDoch>, nullptr, false},
    {"TfmMPrumVydelek", &ShowMPrumVydelekForm, &CurrentOf<TfmMPrumVydelek, &fmMPrumVydelek>, nullptr, false},
    {"TfmMPrumNem", &ShowMPrumNemForm, &CurrentOf<TfmMPrumNem, &fmMPrumNem>, nullptr, false},
};

// Case does not matter: "TFMMMZDY" finds TfmMMzdy. A name whose row has ByName false, such as
// TfmMDoch, gives null just like an unknown one.
const TMWindow* FindByName(const QString& className)
{
    for (const TMWindow& window : kWindows)
        if (window.ByName && QString::fromLatin1(window.ClassName).compare(className, Qt::CaseInsensitive) == 0)
            return &window;
    return nullptr;
}

}  // namespace

bool ShowMFunkceForm() { return ShowMForm(fmMFunkce); }

bool ShowMDochForm() { return ShowMForm(fmMDoch); }

bool ShowMPojistForm() { return ShowMForm(fmMPojist); }

bool ShowMOdvodyForm() { return ShowMForm(fmMOdvody); }

bool ShowMPlankalForm() { return ShowMForm(fmMPlankal); }

bool ShowMPlatidlForm() { return ShowMForm(fmMPlatidl); }

bool ShowMPraceForm() { return ShowMForm(fmMPrace); }

bool ShowMSkladbyForm() { return ShowMForm(fmMSkladby); }

bool ShowMPracovForm() { return ShowMForm(fmMPracov); }

bool ShowMStavForm() { return ShowMForm(fmMStav); }

bool ShowMTridyForm() { return ShowMForm(fmMTridy); }

bool ShowMVzdelForm() { return ShowMForm(fmMVzdel); }
// The refusal is asked for only when the window is missing; one already open is brought forward
// even while a wage is being inserted. A refusal returns false, the same as a newly made window.
bool ShowMMzdyForm()
{
    // A new wage being entered keeps the window from being made again.
    if (!fmMMzdy && dmM && dmM->RefuseMzdyFormWhileInserting())
        return false;
    return ShowMForm(fmMMzdy);
}
bool ShowMZamestForm() { return ShowMForm(fmMZamest); }

namespace {

// A wizard is started again on every opening.
template <class T>
bool ShowMWizard(QPointer<T>& form)
{
    // Whether the window existed has to be taken before StartWizard, and the pointer tested after
    // it, because creation may have been refused and left it empty.
    const bool existed = ShowMForm(form);
    if (form)
        form->StartWizard();
    return existed;
}

}  // namespace

bool ShowMPrumVydelekForm() { return ShowMWizard(fmMPrumVydelek); }
bool ShowMPrumNemForm() { return ShowMWizard(fmMPrumNem); }

// The opener's result is ignored, since false does not mean failure. The window is read from its
// pointer afterwards, so a refused opening gives null. With open false nothing is created and only
// a window already there is returned.
shell::TfmAbs* DispatchMForm(const QString& className, bool open)
{
    const TMWindow* window = FindByName(className);
    if (!window)
        return nullptr;
    if (open)
        window->Open();
    return window->Current();
}

void RestoreMForms(const TExIniFile& ini)
{
    // The order of the rows is the order of the restore, so moving a row changes the start-up
    // sequence.
    for (const TMWindow& window : kWindows)
        if (window.Restore)
            window.Restore(ini);
}

// The discrepancies of a payroll table's post, shown for the agenda window
// whose entity guards the table when that window is open.
bool ShowPayrollDiscrepancies(TFTable& table, const QString& caption, const data::TCheckList& errors,
                              const data::TCheckList& warnings)
{
    // Stays null when no module exists, no agenda owns the table or its window is closed; the
    // discrepancies are then shown without a form. The table is recognised by its address within
    // the module, so a copy or another table with the same contents does not match. Once a form is
    // found, the remaining agendas are no longer looked up.
    shell::TfmAbsMdiData* form = nullptr;
    if (dmM)
        for (const TMAgenda& agenda : PayrollAgendas())
            for (TFTable TdmM::*member : agenda.Tables)
                if (&(dmM->*member) == &table && !form)
                    form = dynamic_cast<shell::TfmAbsMdiData*>(
                        shell::FindModuleFormByClassName(agenda.Def.FormClassName(), false));
    return shell::ShowDiscrepanciesMdi(form, caption, errors, warnings);
}

// Passing false asks for the window without opening it.
bool IsMMzdyFormOpen() { return shell::FindModuleFormByClassName(u"TfmMMzdy"_s, false) != nullptr; }

void RegisterPayrollFormsCommands()
{
    // The monthly wages window creates a period's wages through the run of
    // the period dialog.
    TfmMMzdy::SetPeriodCreation(
        [](int& rok, int& mesic, int& count) { return dmM && AskAndCreateMesMzdy(*dmM, rok, mesic, count); });
    // Every row gets a command, including those that are not restored or reached by name. The
    // lambda copies the function pointer and drops the opener's result, because the command
    // returns nothing.
    for (const TMWindow& window : kWindows) {
        bool (*open)() = window.Open;
        shell::RegisterAgendaCommand(PayrollAgenda(window.ClassName), [open] { open(); });
    }
    shell::RegisterFormDispatcher(shell::TFormModule::Payroll, DispatchMForm);
    TdmM::SetDiscrepancyView(ShowPayrollDiscrepancies);
    RegisterMELDPReportType();
    shell::RegisterMainCommand(u"miMStat"_s, [] { ShowMStatForm(); });
    shell::RegisterMainCommand(u"miMUzav"_s, LockWagesFromMainMenu);
    shell::RegisterMainCommand(u"miMOtev"_s, UnlockWagesFromMainMenu);
    shell::RegisterMainCommand(u"miMZakPoj"_s, [] { ShowMZakPojForm(); });
    RegisterPayrollBatchCommands();
    RegisterPayrollSettingsPages();
}

// Empty functions take the place of the callbacks set at registration, so the framework and the
// module no longer call into this code. A command, hook or table-wide registration added above
// needs its counterpart here.
void UnregisterPayrollFormsCommands()
{
    TfmMMzdy::SetPeriodCreation({});
    for (const TMWindow& window : kWindows)
        shell::RegisterAgendaCommand(PayrollAgenda(window.ClassName), {});
    shell::RegisterFormDispatcher(shell::TFormModule::Payroll, {});
    TdmM::SetDiscrepancyView({});
    shell::RegisterMainCommand(u"miMUzav"_s, {});
    shell::RegisterMainCommand(u"miMStat"_s, {});
    shell::RegisterMainCommand(u"miMOtev"_s, {});
    shell::RegisterMainCommand(u"miMZakPoj"_s, {});
    UnregisterPayrollBatchCommands();
    UnregisterPayrollSettingsPages();
}

}  // namespace pelorn::payroll
