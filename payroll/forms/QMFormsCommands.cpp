#include "payroll/forms/QMFormsCommands.h"

#include "foundation/FMsgBoxes.h"
#include "framework/QMainCommandRegistry.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/forms/EMDoch.h"
#include "payroll/forms/EMFunkce.h"
#include "platform/dataset/DataSetTypes.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace pelorn::payroll {

TdmM& PayrollModule()
{
    if (!dmM)
        throw std::logic_error("TfmMRegisterBase: chybí datový modul mezd");
    return *dmM;
}

namespace {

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

// The windows of the module built so far, each with its opener.
const std::pair<const char*, bool (*)()> kWindows[] = {
    {"TfmMFunkce", &ShowMFunkceForm},
    {"TfmMDoch", &ShowMDochForm},
};

}  // namespace

bool ShowMFunkceForm() { return ShowMForm(fmMFunkce); }

bool ShowMDochForm() { return ShowMForm(fmMDoch); }

void RegisterPayrollFormsCommands()
{
    for (const auto& [className, opener] : kWindows) {
        bool (*open)() = opener;
        shell::RegisterAgendaCommand(PayrollAgenda(className), [open] { open(); });
    }
}

void UnregisterPayrollFormsCommands()
{
    for (const auto& window : kWindows)
        shell::RegisterAgendaCommand(PayrollAgenda(window.first), {});
}

}  // namespace pelorn::payroll
