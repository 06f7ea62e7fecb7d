/*
 * Fills the main command registry with handlers that open this library's windows, each found by
 * its string name, and installs the user-properties dialog and the standard company settings
 * pages.
 */
#include "company/forms/QCompanyFormsCommands.h"

#include "company/forms/QFAbout.h"
#include "company/forms/QFFirmaNastaveni.h"
#include "company/forms/QFFirmaPruvA.h"
#include "company/forms/QFFirmy.h"
#include "company/forms/QFNastPrg.h"
#include "company/forms/QFUzivVlast.h"
#include "company/forms/QFUzivatele.h"
#include "framework/QMainCommandRegistry.h"

namespace pelorn::company {

void RegisterCompanyFormsCommands()
{
    shell::RegisterMainCommand(QStringLiteral("miSUzivatele"), [] { ShowUzivateleForm(); });
    shell::RegisterMainCommand(QStringLiteral("miYNastPrg"), [] { OpenProgramSettings(-1); });
    shell::RegisterMainCommand(QStringLiteral("miHOprogramu"), [] { ShowAbout(); });
    InstallUserPropertiesDialog();
    shell::RegisterMainCommand(QStringLiteral("miSFirmy"), [] { ShowFirmyForm(); });
    shell::RegisterMainCommand(QStringLiteral("ShowNewFirmaWizard"), [] {
        // The refresh follows once the wizard call has returned, whatever its outcome, since no
        // result is looked at here.
        ShowNewFirmaWizard();
        RefreshFirmyForm();
    });
    shell::RegisterMainCommand(QStringLiteral("miYNastaveniFirmy"), [] { ShowFirmaNastaveniForm(); });
    RegisterStandardFirmaPages();
}

}  // namespace pelorn::company
