#include "office/forms/QOfficeFormsCommands.h"

#include "office/forms/EGBanky.h"
#include "office/forms/EGDane.h"
#include "office/forms/EGFinUrad.h"
#include "office/forms/EGKalendar.h"
#include "office/forms/EGKalendarN.h"
#include "office/forms/EGObce.h"
#include "office/forms/EGPoplatnici.h"
#include "office/forms/EGPravFrm.h"
#include "office/forms/EGSouvz.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <functional>

namespace pelorn::office {

namespace {

struct TGForm {
    const char* className;
    std::function<bool()> show;  // the opener: true when the window was open
    std::function<shell::TfmAbs*()> instance;
};

const TGForm* GForms()
{
    static const TGForm forms[] = {
        {"TfmGObce", ShowGObceForm, [] { return static_cast<shell::TfmAbs*>(fmGObce.data()); }},
        {"TfmGKalendar", ShowGKalendarForm, [] { return static_cast<shell::TfmAbs*>(fmGKalendar.data()); }},
        {"TfmGBanky", ShowGBankyForm, [] { return static_cast<shell::TfmAbs*>(fmGBanky.data()); }},
        {"TfmGPravFrm", ShowGPravFrmForm, [] { return static_cast<shell::TfmAbs*>(fmGPravFrm.data()); }},
        {"TfmGFinUrad", ShowGFinUradForm, [] { return static_cast<shell::TfmAbs*>(fmGFinUrad.data()); }},
        {"TfmGSouvz", ShowGSouvzForm, [] { return static_cast<shell::TfmAbs*>(fmGSouvz.data()); }},
        {nullptr, {}, {}},
    };
    return forms;
}

}  // namespace

shell::TfmAbs* OpenGFormByClassName(const QString& className, bool& opened, bool open, bool& found)
{
    opened = false;
    found = false;
    for (const TGForm* form = GForms(); form->className; ++form) {
        if (className.compare(QLatin1String(form->className), Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        if (open)
            opened = form->show();
        return form->instance();
    }
    return nullptr;
}

void RegisterOfficeFormsCommands()
{
    shell::RegisterMainCommand(QStringLiteral("miYBanky"), [] { ShowGBankyForm(); });
    shell::RegisterMainCommand(QStringLiteral("miYObce"), [] { ShowGObceForm(); });
    shell::RegisterMainCommand(QStringLiteral("miYPravFrm"), [] { ShowGPravFrmForm(); });
    shell::RegisterMainCommand(QStringLiteral("miYFinUrady"), [] { ShowGFinUradForm(); });
    shell::RegisterMainCommand(QStringLiteral("miUSouvztaznosti"), [] { ShowGSouvzForm(); });
    shell::RegisterMainCommand(QStringLiteral("ShowGPoplatniciForm"), [] { ShowGPoplatniciForm(); });
    shell::RegisterMainCommand(QStringLiteral("ShowGKalendarForm"), [] { ShowGKalendarForm(); });
    shell::RegisterMainCommand(QStringLiteral("miKKalendar"), [] { ShowGKalendarNForm(); });
    // The scheduler turns tax obligations chosen in their dialog into events.
    TfmGKalendarN::SetObligationChooser([](QWidget* owner, const QDate& date) {
        TObligationChoice choice;
        TfmnGDane dialog(owner);
        dialog.SelectDate(date);
        choice.Confirmed = dialog.exec() == TfmnGDane::ResultInsert;
        choice.SelectedCount = dialog.SelectedLineCount();
        choice.DataRows = dialog.SelectedRows();
        return choice;
    });
    shell::RegisterFormDispatcher(shell::TFormModule::GeneralRegisters,
                                  [](const QString& className, bool open) -> shell::TfmAbs* {
                                      bool opened = false;
                                      bool found = false;
                                      return OpenGFormByClassName(className, opened, open, found);
                                  });
}

void UnregisterOfficeFormsCommands()
{
    for (const char* name : {"miYBanky", "miYObce", "miYPravFrm", "miYFinUrady", "miUSouvztaznosti",
                             "ShowGPoplatniciForm", "ShowGKalendarForm", "miKKalendar"})
        shell::RegisterMainCommand(QString::fromLatin1(name), {});
    TfmGKalendarN::SetObligationChooser({});
    shell::RegisterFormDispatcher(shell::TFormModule::GeneralRegisters, {});
}

void RestoreGStartupForms(const TExIniFile& ini)
{
    shell::RestoreStartupForm(ini, fmGKalendar, false);
    shell::RestoreStartupForm(ini, fmGObce, false);
    shell::RestoreStartupForm(ini, fmGBanky, false);
    shell::RestoreStartupForm(ini, fmGPravFrm, false);
    shell::RestoreStartupForm(ini, fmGFinUrad, false);
    shell::RestoreStartupForm(ini, fmGPoplatnici, false);
    shell::RestoreStartupForm(ini, fmGSouvz, false);
}

}  // namespace pelorn::office
