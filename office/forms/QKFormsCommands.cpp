#include "office/forms/QKFormsCommands.h"

#include "data/QAgendas.h"
#include "data/QBoUser.h"
#include "foundation/QGGenUtils.h"
#include "ledger/forms/QLFormServices.h"
#include "office/data/DataModK.h"
#include "office/data/QKAgendas.h"
#include "office/forms/EKAuta.h"
#include "office/forms/EKCesty.h"
#include "office/forms/EKJizdy.h"
#include "office/forms/EKPosta.h"
#include "office/forms/EKSpotreby.h"
#include "office/forms/EKTypyPosty.h"
#include "office/forms/EKTypySpotreb.h"
#include "office/forms/EKZasilky.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pelorn::office {

TdmK& OfficeModule()
{
    if (!dmK)
        throw std::logic_error("TfmKRegisterBase: chybí datový modul kanceláře");
    return *dmK;
}

namespace {

// A window of the module: its declaration, its opener (true when the window
// existed) and the window open now, if any, and its restore; whether the
// dispatcher finds it by its class name (the registers only).
struct TKForm {
    const char* className;
    std::function<bool()> show;
    std::function<shell::TfmAbs*()> instance;
    std::function<void(const TExIniFile&)> restore;
    bool dispatched = true;
};

template <class T>
TKForm Bind(const char* className, bool (*opener)(), QPointer<T>& form, bool dispatched = true)
{
    return {className, opener, [&form] { return static_cast<shell::TfmAbs*>(form.data()); },
            [&form](const TExIniFile& ini) { shell::RestoreStartupForm(ini, form, true); }, dispatched};
}

// The registers in the dispatcher's order, then the agenda windows.
const std::vector<TKForm>& KForms()
{
    static const std::vector<TKForm> forms = {
        Bind("TfmKAuta", ShowKAutaForm, fmKAuta),
        Bind("TfmKTypySpotreb", ShowKTypySpotrebForm, fmKTypySpotreb),
        Bind("TfmKcesty", ShowKCestyForm, fmKcesty),
        Bind("TfmKTypyPosty", ShowKTypyPostyForm, fmKTypyPosty),
        Bind("TfmKZasilky", ShowKZasilkyForm, fmKZasilky),
        Bind("TfmKJizdy", ShowKJizdyForm, fmKJizdy, false),
        Bind("TfmKSpotreby", ShowKSpotrebyForm, fmKSpotreby, false),
        Bind("TfmKPosta", ShowKPostaForm, fmKPosta, false),
    };
    return forms;
}

bool SameClass(const QString& className, const char* name)
{
    return QString::localeAwareCompare(className.toLower(), QString::fromLatin1(name).toLower()) == 0;
}

// A window of the module by its class name: any of them (the restore), or
// only those the dispatcher finds.
const TKForm* FindKForm(const QString& className, bool dispatchedOnly = true)
{
    for (const TKForm& form : KForms())
        if ((form.dispatched || !dispatchedOnly) && SameClass(className, form.className))
            return &form;
    return nullptr;
}

// Brackets the restore of one window in the time measurement.
class TTimedRestore {
public:
    explicit TTimedRestore(QString label) : m_label(std::move(label)) { TimeMeasure().Start(m_label); }
    ~TTimedRestore() { TimeMeasure().Stop(m_label); }
    TTimedRestore(const TTimedRestore&) = delete;
    TTimedRestore& operator=(const TTimedRestore&) = delete;

private:
    QString m_label;
};

// In the order of the restore.
constexpr const char* kRestoreOrder[] = {"TfmKAuta",  "TfmKJizdy",     "TfmKTypySpotreb", "TfmKSpotreby",
                                         "TfmKcesty", "TfmKTypyPosty", "TfmKZasilky",     "TfmKPosta"};

}  // namespace

shell::TfmAbs* OpenKFormByClassName(const QString& className, bool& existed, bool open, bool& handled)
{
    existed = false;
    if (const TKForm* form = FindKForm(className)) {
        handled = true;
        if (open)
            existed = form->show();
        return form->instance();
    }
    return ledger::FindOrShowModuleLForm(className, existed, open, handled);
}

void RegisterOfficeKFormsCommands()
{
    for (const TKForm& form : KForms()) {
        const std::function<bool()> show = form.show;
        shell::RegisterAgendaCommand(OfficeAgenda(form.className), [show] { show(); });
    }
    // The registry asks the modules in its order; this link answers only
    // the module's own classes.
    shell::RegisterFormDispatcher(shell::TFormModule::Office,
                                  [](const QString& className, bool open) -> shell::TfmAbs* {
                                      const TKForm* form = FindKForm(className);
                                      if (!form)
                                          return nullptr;
                                      if (open)
                                          form->show();
                                      return form->instance();
                                  });
}

void UnregisterOfficeKFormsCommands()
{
    for (const TKForm& form : KForms())
        shell::RegisterAgendaCommand(OfficeAgenda(form.className), {});
    shell::RegisterFormDispatcher(shell::TFormModule::Office, {});
}

void RestoreKFormsAtStartUp(const TExIniFile& ini)
{
    if (!data::CurrentFirma())
        return;
    for (const char* className : kRestoreOrder) {
        const TKForm* form = FindKForm(QString::fromLatin1(className), false);
        TTimedRestore timed(QString::fromLatin1(className));
        form->restore(ini);
    }
}

}  // namespace pelorn::office
