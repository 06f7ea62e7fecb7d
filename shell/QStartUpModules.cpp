#include "shell/QStartUpModules.h"

#include "admin/data/QGUdrzbaItem.h"
#include "admin/forms/QAdminCommands.h"
#include "company/forms/QCompanyFormsCommands.h"
#include "company/forms/QFBarvy.h"
#include "company/forms/QFNastPrg.h"
#include "company/forms/QFNastPrgHost.h"
#include "company/forms/QFUzivatele.h"
#include "data/QBoFirma.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLFormServices.h"
#include "shell/framework/QKalkVat.h"
#include "shell/QFMain.h"
#include "shell/framework/ELsysMsg.h"
#include "shell/framework/QFAbs.h"
#include "shell/framework/QFMsgList.h"
#include "shell/framework/QFormServices.h"

#include <QPointer>

#include <memory>

namespace pelorn::shell {

void InstallModuleServices(TfmMain& main) {
    // Check results of every data module are shown in the message list;
    // warnings only while the main window's option asks for them.
    InstallErrorWarningListView();
    SetReportWarningsSource([] { return !fmMain || fmMain->HlasitVarovani(); });
    TrackActiveDataForms();

    ledger::RegisterLedgerFormsDispatcher();
    // The calculator's VAT page rounds company rows by the company's order.
    SetFirmaVatPlacesProvider([] { return ledger::dmL ? ledger::dmL->FirmaInt(QStringLiteral("DPHZaokMist")) : 0; });
    RegisterFormDispatcher(TFormModule::Company, [](const QString& className, bool open) -> TfmAbs* {
        return company::FindUzivateleForm(className, open);
    });
    company::RegisterCompanyFormsCommands();
    company::SetProgramSettingsHost(std::make_unique<company::TMainWindowSettingsHost<TfmMain>>(main));
    SetFormColorDialog([](TfmAbs& form) { return company::ChangeFormColors(form); });
    SetMsgColorsDialog([](TfmLsysMsg& form) {
        const company::TMessageColors current{form.ErrorColor(), form.WarningColor(), form.TipColor(),
                                              form.InvalidColor()};
        QPointer<TfmLsysMsg> guard(&form);
        company::ChangeMessageColors(current, [guard](const company::TMessageColors& colors) {
            if (!guard) return;
            guard->SetErrorColor(colors.ErrorColor);
            guard->SetWarningColor(colors.WarningColor);
            guard->SetTipColor(colors.TipColor);
            guard->SetInvalidColor(colors.InvalidColor);
        });
    });

    admin::RegisterAdminFormsCommands();
    admin::TUdrzbaEnvironment& env = admin::UdrzbaEnvironment();
    env.OpenFirmaById = [](int firmaId, QString& errorText) {
        return fmMain && fmMain->OpenFirmaByIdEx(firmaId, errorText, false);
    };
    env.OpenFirmaId = [] { return fmMain && fmMain->IsFirmaOpen() && fmMain->Firma() ? fmMain->Firma()->FirmaId() : -1; };
    env.CloseFirma = [] {
        if (fmMain) fmMain->CloseFirma();
    };
    env.ReportWarnings = [] { return !fmMain || fmMain->HlasitVarovani(); };
}

void UninstallModuleServices() {
    RegisterFormDispatcher(TFormModule::Company, {});
    RegisterFormDispatcher(TFormModule::LedgerRegisters, {});
    SetFormColorDialog({});
    SetMsgColorsDialog({});
    SetFirmaVatPlacesProvider({});
    company::SetProgramSettingsHost(nullptr);
    SetReportWarningsSource({});
    admin::TUdrzbaEnvironment& env = admin::UdrzbaEnvironment();
    env.OpenFirmaById = {};
    env.OpenFirmaId = {};
    env.CloseFirma = {};
    env.ReportWarnings = {};
}

}  // namespace pelorn::shell
