/*
 * Connects the program's modules to the main window and to each other by handing callbacks,
 * commands and form dispatchers to registries that the modules own. InstallModuleServices sets up
 * the reports first and then goes module by module; a menu command or a recorded form class name
 * later travels through these registries to the function that opens the window. The callbacks do
 * not hold the main window or the data modules: they read globals such as fmMain, dmC and dmS at
 * the moment they run and test them for null. They can therefore be installed before a company is
 * open, and answer a default or do nothing while the object is absent. UninstallModuleServices
 * puts empty callbacks in the place of installed ones.
 */
#include "shell/QStartUpModules.h"

#include "admin/data/QGUdrzbaItem.h"
#include "admin/forms/QAdminCommands.h"
#include "admin/forms/QFAbsZalohy.h"
#include "admin/forms/QFZalArchivace.h"
#include "assets/forms/QJFormCommands.h"
#include "company/forms/QCompanyFormsCommands.h"
#include "company/forms/QFBarvy.h"
#include "company/forms/QFFirmaNastaveni.h"
#include "company/forms/QFFirmy.h"
#include "company/forms/QFirmaEnvironment.h"
#include "company/forms/QFNastPrg.h"
#include "company/forms/QFNastPrgHost.h"
#include "company/forms/QFUzivatele.h"
#include "data/DataModG.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "documents/data/DataModC.h"
#include "invoicing/data/DataModS.h"
#include "documents/forms/QFCSledovaneObdobi.h"
#include "documents/forms/QCFormServices.h"
#include "exchange/conversion/modules/QCnvCImport.h"
#include "exchange/conversion/modules/QCnvLImport.h"
#include "exchange/conversion/modules/QCnvMImport.h"
#include "exchange/conversion/modules/QCnvPelorn2007Copy.h"
#include "exchange/forms/QCsvCommands.h"
#include "exchange/forms/QFImportPruv.h"
#include "forms-official/forms/QFRCheckDPH.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFPrepareUcRozvrh.h"
#include "ledger/forms/QFSelectDoklRada.h"
#include "ledger/forms/QFZauctovani.h"
#include "ledger/forms/QLFormServices.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepSeed.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/cashjournal/QRepCashJournalReports.h"
#include "reports/data/documents/QRepDocumentReports.h"
#include "reports/data/office/QRepOffice.h"
#include "reports/data/office/QRepAddressBook.h"
#include "reports/data/assets/QRepAssetLists.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll/QRepMReports1.h"
#include "reports/data/payroll/QRepMReports2.h"
#include "reports/data/payroll/QRepMEmployees.h"
#include "payroll/forms/EMObdobi.h"
#include "reports/data/invoicing/QRepInvoicingReports.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"
#include "reports/forms/QRepDialogs.h"
#include "reports/engine/QqrHooks.h"
#include "reports/functions/QRepFunctionState.h"
#include "reports/functions/QRepFunctions.h"
#include "reports/forms/QqrOutput.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QFSestavy.h"
#include "framework/QSavedFilters.h"
#include "office/forms/EGPoplatnici.h"
#include "office/forms/EKExcel.h"
#include "office/forms/EfmPivotGrid.h"
#include "office/forms/QKFormsCommands.h"
#include "forms-official/forms/QFDPHPruv.h"
#include "forms-official/forms/QFKTiskopisy.h"
#include "forms-official/forms/QFRCreateTskp.h"
#include "forms-official/forms/QFKTskpManager.h"
#include "forms-official/forms/QTskpMainLink.h"
#include "office/forms/QOfficeFormsCommands.h"
#include "payroll/forms/QMFormsCommands.h"
#include "framework/QKalkVat.h"
#include "shell/QFGrMapa.h"
#include "shell/QFMain.h"
#include "shell/QMainCommands.h"
#include "framework/QFAbsDb.h"
#include "framework/QMainCommandRegistry.h"
#include "data/QDbFirma.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/TTable.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "framework/ELsysMsg.h"
#include "framework/QFAbs.h"
#include "invoicing/forms/QSFormServices.h"
#include "invoicing/forms/QSkladPickers.h"
#include "warehouse/forms/QFSCenik.h"
#include "warehouse/forms/QFSParamPage.h"
#include "warehouse/forms/QFSklOper.h"
#include "warehouse/registers/QSRegisters.h"
#include "warehouse/posting/QFLUzavPruv.h"
#include "warehouse/posting/QFSSkladyAPruv.h"
#include "framework/QFMsgList.h"
#include "framework/QFormServices.h"

#include <QPointer>

#include <memory>

namespace pelorn::shell {

namespace {

// The main window's printer settings and print period for printing
// without the reports manager.
class TMainPrintSettings : public reports::TPrintSettingsSource {
public:
    QString CurrentPrinter() const override { return fmMain ? fmMain->PrinterName() : QString(); }
    // The main window writes its values straight into the fields of the result. Without a main
    // window the result goes back as TPrinterSettings constructs it, so the defaults of that type
    // are what a print then uses.
    reports::TPrinterSettings LoadPrinterSettings(const QString& printer) const override
    {
        reports::TPrinterSettings s;
        if (fmMain)
            fmMain->LoadPrinterSettings(printer, s.Margins.Left, s.Margins.Top, s.Margins.Right, s.Margins.Bottom,
                                        s.SmallerPlacement, s.PrintsCopies);
        return s;
    }
    // The argument order changes here: this interface pairs each flag with its date, while the
    // main window takes both dates first and then both flags. Without a main window nothing is
    // assigned, so the caller must initialise the four variables before the call.
    void ReadPrintRange(bool& fromActive, QDate& from, bool& toActive, QDate& to) const override
    {
        if (fmMain)
            fmMain->ReadPrintRange(from, to, fromActive, toActive);
    }
};

// The preview and the reports manager: the program's printer for the
// previews, the manager's command (Ctrl+P, on the active data window's
// group), the agenda windows' "Správce sestav" and the payroll report
// openers of the program map (each on its group).
void OpenReportsManagerOn(const QString& group)
{
    // The manager is opened even when no group is given; an empty group only skips the selection.
    // That is the case for the miSSestavy command while the active window is not a data window.
    reports::TfmSestavy* manager = reports::OpenReportsManager();
    if (manager && !group.isEmpty())
        manager->SelectGroup(group);
}

void InstallReportWindows()
{
    // The three callbacks are matched by position: the current printer's name, whether a given
    // printer makes the copies itself, and whether the preview is modal.
    reports::SetPreviewOptions({[] { return fmMain ? fmMain->PrinterName() : QString(); },
                                [](const QString& printer) {
                                    // LoadPrinterSettings delivers the margins, the placement and
                                    // the copies flag together; only the flag is wanted here and
                                    // the rest is dropped. The flag starts as true, so without a
                                    // main window the answer is that the printer makes the copies.
                                    // The official forms' link further down starts from false
                                    // instead.
                                    int l = 0, t = 0, r = 0, b = 0, placement = 0;
                                    bool copies = true;
                                    if (fmMain)
                                        fmMain->LoadPrinterSettings(printer, l, t, r, b, placement, copies);
                                    return copies;
                                },
                                [] { return fmMain && fmMain->UseModalPreview(); }});
    RegisterMainCommand(QStringLiteral("miSSestavy"), [] {
        // The cast gives null both when there is no active window and when the active one is not a
        // data window, so one test covers the two cases.
        auto* data = dynamic_cast<TfmAbsMdiData*>(ActiveMdiForm());
        OpenReportsManagerOn(data ? data->GetReportGroup() : QString());
    });
    TfmAbsDb::SetReportsManagerOpener(OpenReportsManagerOn);
    reports::ScheduleReportFontWarmUp();
    const std::pair<const char*, const char*> payroll[] = {{"ShowMVyplatyReports", "Vyplaty"},
                                                           {"ShowMDanReports", "Dan"},
                                                           {"ShowMZdrPojReports", "ZdrPoj"},
                                                           {"ShowMSocPojReports", "SocPoj"}};
    for (const auto& [opener, group] : payroll) {
        // The lambda keeps its own QString of the group, since it runs long after this loop has
        // ended. For example, the opener ShowMDanReports opens the manager on the group "Dan".
        const QString name = QString::fromLatin1(group);
        RegisterMainCommand(QString::fromLatin1(opener), [name] { OpenReportsManagerOn(name); });
    }
}

// The account states of a ledger report through the dialog: the period
// confirmed or changed goes back to the report.
class TAccountStateDialogPrompt : public reports::ledger::TAccountStatePrompt {
public:
    // The dialog works on copies of the two dates, so when it yields no table the report's period
    // stays as it was and the empty name tells the report that nothing was prepared. With a table,
    // the dates that come back replace the report's own. The table object is freed on return; the
    // report gets only its name and has to reach the data through that.
    QString Prepare(db::Database& company, db::Database& work, ledger::TPrepareUcRozvrhParams& params) override
    {
        // The ledger's standard source is the base, and only the two databases and DruhPS are
        // replaced by what the report asks for; the other settings of the source stay as the
        // ledger supplies them.
        ledger::TUcRozvrhSource source = ledger::LedgerUcRozvrhSource();
        source.Company = &company;
        source.Work = &work;
        source.DruhPS = params.DruhPS;
        QDate from = params.DatumOd;
        QDate to = params.DatumDo;
        const std::unique_ptr<dataset::TTable> table =
            ledger::ExecutePrepareUcRozvrh(source, from, to, 1, params.JournalFilter);
        if (!table)
            return {};
        params.DatumOd = from;
        params.DatumDo = to;
        return table->TableName();
    }
};

// The reports: the framework's report types, the shipped reports laid into
// the reports root (also after an update, which restarts the program), the
// group tree.
void InstallReports()
{
    // The reports receive the address of this object, so it must outlive the function; a plain
    // local would leave them a dangling pointer. The same holds for the report output, the
    // template generator and the account state prompt below, which are static for this reason.
    // Being static, they are also constructed only once, even if the function runs again.
    static TMainPrintSettings printSettings;
    reports::SetPrintSettingsSource(&printSettings);
    reports::InstallReportDialogs();
    forms_official::InstallVatCheckDialog();
    // The report engine: its output on printers and in PDF, the generator
    // of automatic reports, and the state its functions read.
    static reports::qr::TQrReportOutput reportOutput;
    reports::SetReportOutput(&reportOutput);
    static reports::qr::TQrAutoTemplateGenerator generator(reports::qr::ReportMeasurer());
    reports::SetAutoTemplateGenerator(&generator);
    reports::qr::SetPrintDateOption([] { return fmMain ? fmMain->PrintDate() : true; });
    reports::qr::SetCompanyNameSource([] {
        const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
        return firma ? firma->Nazev() : QString();
    });
    // The state is collected in a local object and moved away by SetReportProgramState. A new
    // callback must be added before that call, as this object no longer reaches the report
    // functions afterwards.
    reports::functions::TReportProgramState functionState;
    functionState.PrintDate = [] { return fmMain ? fmMain->PrintDate() : true; };
    functionState.PrintOznFy = [] { return fmMain ? fmMain->Options().PrintOznFy : true; };
    functionState.Adviser = [] {
        reports::functions::TTaxAdviser adviser;
        if (!fmMain)
            return adviser;
        const TMainOptions& o = fmMain->Options();
        // The values are assigned by position and must follow the member order of TTaxAdviser.
        // They are strings, so two that changed places would still compile and would only show as
        // wrong adviser data in a report.
        adviser = {o.DKEvCislo, o.DKJmeno, o.DKPrijmeni, o.DKTitul, o.DKRC,      o.DKDIC,
                   o.DKObec,    o.DKUlice, o.DKCisloPop, o.DKPSC,   o.DKTelefon, o.DKFax};
        return adviser;
    };
    functionState.UserName = [] { return fmMain ? fmMain->GetCurrentUserName() : QString(); };
    functionState.UserIniFileName = [] { return fmMain ? fmMain->GetIniFileName() : QString(); };
    reports::functions::SetReportProgramState(std::move(functionState));
    reports::functions::RegisterProgramReportFunctions();
    // The table-filter choice of a report takes the window's saved filter
    // definition of the table: its expression, its bound SQL and its text.
    reports::SetSavedFilterConversion([](TFTable& table) -> std::optional<reports::TSavedFilterForms> {
        // A definition of nothing but white space counts as no filter; the caller sees this as
        // nullopt, which is different from a filter with empty forms.
        const QString definition = table.AdvFilterDfmText();
        if (definition.trimmed().isEmpty())
            return std::nullopt;
        reports::TSavedFilterForms forms;
        forms.Expression = SavedFilterToExpression(table, definition);
        forms.Text = SavedFilterToText(definition, &table);
        const TSavedFilterSql sql = SavedFilterToSql(table, definition);
        // The conversion's "?" are its parameters, in order.
        int next = 0;
        QString piece;
        // Splits the SQL at its placeholders, so that text goes through raw() and each parameter
        // through value(). For "A = ? AND B > ?" with the parameters 5 and 7 the calls are raw "A
        // = ", value 5, raw " AND B > ", value 7. A "?" met after the parameters have run out is
        // kept as ordinary text.
        for (QChar c : sql.Sql) {
            if (c == QLatin1Char('?') && next < sql.Params.size()) {
                forms.Sql.raw(piece).value(sql.Params.at(next++));
                piece.clear();
            } else {
                piece += c;
            }
        }
        // Adds the text behind the last parameter, such as a closing bracket. Without this step it
        // would be lost, and a condition with no parameters would come out empty.
        forms.Sql.raw(piece);
        return forms;
    });
    reports::RegisterFrameworkReportTypes();
    reports::ledger::RegisterLedgerReportTypes();
    reports::cashjournal::RegisterCashJournalReportTypes();
    reports::documents::RegisterDocumentReportTypes();
    reports::office::RegisterOfficeReportTypes();
    reports::office::RegisterAddressReportTypes();
    reports::invoicing::RegisterInvoicingReportTypes();
    reports::assets::RegisterAssetReportTypes();
    reports::wages::RegisterPayrollReports1();
    reports::payroll_forms::RegisterPayrollForms();
    reports::wages::RegisterPayrollReports2();
    reports::wages::SetPayrollPeriodQuestion([](int& mesic, int& rok) {
        return payroll::AskMzOb(QStringLiteral("Zadejte mzdové období"), payroll::kAskMzObSectionR, false, mesic, rok);
    });
    // The ledger reports ask for the period of the account states with the
    // dialog "Aktualizace stavu účtů", which may also be stopped.
    static TAccountStateDialogPrompt accountStatePrompt;
    reports::ledger::SetAccountStatePrompt(&accountStatePrompt);
    reports::qr::InstallTemplateHooks();
    InstallReportWindows();
    // A failure to lay out the reports is shown to the user but does not stop the installation:
    // the group tree is still built afterwards, and InstallModuleServices goes on with the other
    // modules. Only the program's own Exception type is caught here.
    try {
        reports::SeedShippedReports(reports::ShippedReportsDir(), data::ReportsDir());
    } catch (const Exception& e) {
        MsgBoxError(QString(), e.message());
    }
    reports::BuildReportGroupTree();
}

}  // namespace

// The parameter is used directly just for the settings host and for the backup wizard's opener;
// the callbacks go through fmMain. The order matters where a local structure is filled and then
// moved into its module, as with tskpLink and zalohy: later changes to the local would have no
// effect.
void InstallModuleServices(TfmMain& main)
{
    InstallReports();
    // Check results of every data module are shown in the message list;
    // warnings only while the main window's option asks for them.
    InstallErrorWarningListView();
    // With no main window to ask, warnings are reported. The data maintenance gets the same rule
    // further down, so the two should be changed together.
    SetReportWarningsSource([] { return !fmMain || fmMain->HlasitVarovani(); });
    TrackActiveDataForms();

    ledger::RegisterLedgerFormsDispatcher();
    ledger::RegisterLedgerRegisterCommands();
    assets::RegisterAssetsFormsCommands();
    ledger::InstallSelectDoklRada();
    invoicing::InstallSkladPickers();
    // The modules' steps of the conversion of older companies.
    exchange::conversion::InstallLedgerConversion();
    exchange::conversion::InstallDocumentsConversion();
    exchange::conversion::InstallPelornDosPayrollSteps();
    exchange::conversion::InstallPelorn2007Conversion();
    // "&Import" and "&Export" of every agenda window run the CSV wizards.
    exchange::forms::InstallDataExchangeCommands([] { return fmMain ? fmMain->ImportExportDir() : QString(); },
                                                 [](const QString& dir) {
                                                     if (fmMain)
                                                         fmMain->SetImportExportDir(dir);
                                                 });
    // "Otevřít analytickou mřížku" of every agenda window.
    pelorn::office::InstallPivotGridCommand();
    // "Otevřít v tabulkovém kalkulátoru" of every agenda window, and the
    // spreadsheet of the main menu.
    pelorn::office::InstallKExcelCommand();
    // "Soubor / Import": the conversion wizard over the company switch.
    exchange::forms::TImportWizardEnvironment& conversion = exchange::forms::ImportWizardEnvironment();
    conversion.CloseDataForms = [] { return CloseAllDataForms(); };
    // Without a main window the answer is false and errorText is left untouched, so a caller
    // cannot count on a text with every failure.
    conversion.OpenFirmaById = [](int firmaId, QString& errorText) {
        return fmMain && fmMain->OpenFirmaByIdEx(firmaId, errorText, false);
    };
    conversion.CloseFirma = [] {
        if (fmMain)
            fmMain->CloseFirma();
    };
    conversion.SharedDatabase = []() -> db::Database* {
        return fmMain ? fmMain->FirmaSwitch().SharedDatabase() : nullptr;
    };
    conversion.Refresh = [] {
        if (fmMain)
            fmMain->UpdateMenus();
    };
    exchange::forms::RegisterImportCommands();
    // The posting pages of the document windows change lines under the
    // journal's rules.
    ledger::SetZauctovaniRules([](TFTable& journal) {
        if (documents::dmC)
            documents::dmC->AttachJournalRules(journal);
    });
    // The calculator's VAT page rounds company rows by the company's order.
    SetFirmaVatPlacesProvider([] { return ledger::dmL ? ledger::dmL->FirmaInt(QStringLiteral("DPHZaokMist")) : 0; });
    // The names are tried in order and the first window found is the answer; the users lookup
    // comes last, so its null means that no window matched. The open flag separates the two uses:
    // true may create the window, false only looks for an existing one. For "TfmSestavy" that
    // means OpenReportsManager or ReportsManager, and for "TfmGrMapa" the global is returned as it
    // stands, null included.
    RegisterFormDispatcher(TFormModule::Company, [](const QString& className, bool open) -> TfmAbs* {
        // The program map is the program's own window, reopened at start-up
        // as the companies and users managers are.
        if (className == QLatin1String("TfmGrMapa")) {
            if (open)
                OpenProgramMap();
            return fmGrMapa;
        }
        if (className == QLatin1String("TfmSestavy"))
            return open ? reports::OpenReportsManager() : reports::ReportsManager();
        if (TfmAbs* form = company::FindFirmyForm(className, open))
            return form;
        if (TfmAbs* form = company::FindFirmaNastaveniForm(className, open))
            return form;
        if (TfmAbs* form = forms_official::FindKTiskopisyForm(className, open))
            return form;
        return company::FindUzivateleForm(className, open);
    });
    company::TFirmaEnvironment& firmaEnv = company::FirmaEnvironment();
    // The company object is passed by value and moved on to the main window. If there is no main
    // window the move does not take place, and the object is destroyed when the callback returns.
    firmaEnv.OpenFirma = [](std::unique_ptr<data::TBoFirma> firma, QString& errorText) {
        return fmMain && fmMain->SetCurrentFirmaEx(std::move(firma), &errorText, true);
    };
    firmaEnv.CurrentFirma = []() -> data::TBoFirma* { return fmMain ? fmMain->Firma() : nullptr; };
    // The answer is taken from the state after the attempt, not from the call itself: false means
    // that a company is still open, and the caller must not go on as if it were closed. With no
    // main window there is nothing to close, which counts as success.
    firmaEnv.CloseFirma = [] {
        if (fmMain)
            fmMain->CloseFirma();
        return !fmMain || !fmMain->IsFirmaOpen();
    };
    firmaEnv.FirmaDataChanged = [] {
        if (fmMain)
            fmMain->UpdateCaption();
    };
    company::RegisterCompanyFormsCommands();
    documents::InstallDocumentsForms();
    office::RegisterOfficeFormsCommands();
    office::RegisterOfficeKFormsCommands();
    forms_official::RegisterTskpFormsCommands();
    // The official forms: the shipped form definitions laid into the local
    // forms folder, and what their windows take from the main window.
    forms_official::InstallTskpDefinitions();
    forms_official::TTskpMainLink tskpLink;
    tskpLink.Look = [] {
        // Starts from the defaults of TTskpLook, which are what a form is drawn with while there
        // is no main window. The options are read at each call, so a change of settings is seen
        // the next time a form asks for its look.
        forms_official::TTskpLook look;
        if (fmMain) {
            look.TwoDecimals = fmMain->Options().U2DD;
            look.ThousandsMode = fmMain->Options().SepThousand;
            look.CalcColour = ColorToQColor(fmMain->Options().clRCalc);
            look.ZeroAsDashes = fmMain->Options().O0P;
            look.EmptyAsDashes = fmMain->Options().NP;
            look.ItemTexts = fmMain->Options().TI;
        }
        return look;
    };
    tskpLink.StatusHint = [](const QString& hint) {
        if (fmMain)
            fmMain->SetStatusText(hint);
    };
    tskpLink.PrinterIndex = [] { return fmMain ? fmMain->PrinterIndex() : -1; };
    tskpLink.MainIniFile = [] { return fmMain ? fmMain->GetIniFileName() : QString(); };
    tskpLink.PrinterName = [] { return fmMain ? fmMain->PrinterName() : QString(); };
    // Without a main window the answer here is false, so the copies are not left to the printer;
    // the preview's callback of the same purpose answers true in that case.
    tskpLink.PrinterMakesCopies = [](const QString& printer) {
        int l = 0, t = 0, r = 0, b = 0, placement = 0;
        bool copies = false;
        if (fmMain)
            fmMain->LoadPrinterSettings(printer, l, t, r, b, placement, copies);
        return copies;
    };
    tskpLink.SetPrinterIndex = [](int index) {
        if (fmMain)
            fmMain->SetPrinterIndex(index);
    };
    tskpLink.AdviserData = [] {
        QHash<QString, QString> adviser;
        if (!fmMain)
            return adviser;
        const TMainOptions& o = fmMain->Options();
        // The table holds pointers into the main window's options, so the strings are copied only
        // when they enter the hash. The keys equal the option names: "DKDIC" leads to the value of
        // o.DKDIC. Without a main window the hash is empty, and a lookup must cope with a missing
        // key.
        const std::pair<const char*, const QString*> fields[] = {
            {"DKEvCislo", &o.DKEvCislo}, {"DKJmeno", &o.DKJmeno},     {"DKPrijmeni", &o.DKPrijmeni},
            {"DKTitul", &o.DKTitul},     {"DKRC", &o.DKRC},           {"DKDIC", &o.DKDIC},
            {"DKObec", &o.DKObec},       {"DKUlice", &o.DKUlice},     {"DKCisloPop", &o.DKCisloPop},
            {"DKPSC", &o.DKPSC},         {"DKTelefon", &o.DKTelefon}, {"DKFax", &o.DKFax}};
        for (const auto& [name, value] : fields)
            adviser.insert(QString::fromLatin1(name), *value);
        return adviser;
    };
    forms_official::SetTskpMainLink(std::move(tskpLink));
    // The payroll's forms go to the forms of the open company.
    forms_official::InstallPayrollFormWindows();
    forms_official::RegisterVatReturnWizardCommands();
    payroll::RegisterPayrollFormsCommands();
    // The client management follows the companies window and, in
    // client-management mode, takes the place of the companies manager.
    firmaEnv.FirmyChanged = [] { office::RefreshGPoplatniciForm(); };
    // The result of showing the window is kept while the current company is located in it, because
    // the caller needs that answer, not the outcome of the search. These two callbacks complete
    // the environment begun above through the same reference.
    firmaEnv.ShowClientsForm = [] {
        const bool existed = office::ShowGPoplatniciForm();
        if (office::fmGPoplatnici)
            office::fmGPoplatnici->LocateCurrentFirma();
        return existed;
    };
    office::SetGPoplatniciHost({[] { return fmMain && fmMain->SpravaKlientu(); },
                                [](const QString& text) { return CloseDataFormsOrWarn(text); },
                                {}});
    // Client-management mode is checked at each use of the command, so switching the mode takes
    // effect without a new registration. With no main window the companies manager is shown. The
    // wait cursor lasts until the command returns.
    RegisterMainCommand(QStringLiteral("miSFirmy"), [] {
        TWaitCursorScope wait;
        if (fmMain && fmMain->SpravaKlientu())
            office::ShowGPoplatniciForm();
        else
            company::ShowFirmyForm();
    });
    company::SetProgramSettingsHost(std::make_unique<company::TMainWindowSettingsHost<TfmMain>>(main));
    SetFormColorDialog([](TfmAbs& form) { return company::ChangeFormColors(form); });
    SetMsgColorsDialog([](TfmLsysMsg& form) {
        const company::TMessageColors current{form.ErrorColor(), form.WarningColor(), form.TipColor(),
                                              form.InvalidColor()};
        // The colours may be delivered after the message window has gone. QPointer becomes null
        // when its object is destroyed, so late colours are dropped; a captured reference would
        // then point to freed memory.
        QPointer<TfmLsysMsg> guard(&form);
        company::ChangeMessageColors(current, [guard](const company::TMessageColors& colors) {
            if (!guard)
                return;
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
    // The value -1 stands for no open company. Both the open state and the company pointer are
    // tested before the id is read; the backup host below uses the same convention.
    env.OpenFirmaId = [] {
        return fmMain && fmMain->IsFirmaOpen() && fmMain->Firma() ? fmMain->Firma()->FirmaId() : -1;
    };
    env.CloseFirma = [] {
        if (fmMain)
            fmMain->CloseFirma();
    };
    env.ReportWarnings = [] { return !fmMain || fmMain->HlasitVarovani(); };

    // Backup and restore close the company and the datasets around their work.
    admin::TZalohyHost zalohy;
    zalohy.OpenFirmaId = [] {
        return fmMain && fmMain->IsFirmaOpen() && fmMain->Firma() ? fmMain->Firma()->FirmaId() : -1;
    };
    zalohy.CloseFirma = [] {
        if (fmMain)
            fmMain->CloseFirma();
    };
    zalohy.OpenFirmaById = [](int firmaId) {
        QString errorText;
        if (fmMain)
            fmMain->OpenFirmaByIdEx(firmaId, errorText, false);
    };
    // Closing and reopening the datasets form a pair around the work on the data files. Each tests
    // the general data module by itself, so the pair does nothing when that module does not exist.
    zalohy.CloseAllDataSets = [] {
        if (data::dmG)
            data::dmG->CloseAllDatasets();
    };
    zalohy.ReopenDataSets = [] {
        if (data::dmG)
            data::dmG->ReopenAllDatasets();
    };
    zalohy.WriteMainSettings = [] {
        if (fmMain)
            fmMain->SaveSettings();
    };
    zalohy.ReadMainSettings = [] {
        if (fmMain)
            fmMain->LoadFormSettings();
    };
    zalohy.RefreshCompanies = [] {
        company::RefreshFirmyForm();
        company::RefreshUzivateleForm();
    };
    admin::SetZalohyHost(std::move(zalohy));
    // The cash book, bank statements, internal documents and journal.
    documents::forms::RegisterDocumentFormsServices();
    // The received invoices and the module's window openers.
    invoicing::forms::RegisterInvoicingFormsServices();
    // The stock documents.
    warehouse::forms::RegisterWarehouseFormsServices();
    // The price list.
    warehouse::forms::RegisterCenikFormServices();
    // The warehouse parameters' page of the company settings.
    warehouse::forms::RegisterSParamPage();
    // The warehouse code lists, the movements browser and the Intrastat wizard.
    warehouse::registers::RegisterWarehouseRegisters();
    // The stock posting by method A; the menu offers it only to companies
    // keeping their stock by that method.
    RegisterMainCommand(QStringLiteral("miPruvodceA"), [] {
        // The wizard takes both data modules by reference, so both must exist before they are
        // dereferenced. If either is missing the command silently does nothing.
        if (invoicing::dmS && documents::dmC)
            warehouse::ShowSSkladyAPruvForm(*invoicing::dmS, *documents::dmC);
    });
    // The data closing, with the warehouse part when the warehouse module is open;
    // it ends with the maintenance that re-posts the company.
    warehouse::SetYearEndMaintenance([] { admin::RunRepostMaintenanceOfOpenFirma(); });
    RegisterMainCommand(QStringLiteral("miLUzaverkaDat"), [] {
        // Only the documents module is required. The warehouse module goes as a pointer that may
        // be null, and the work database is tied to it: with dmS both are passed, without it both
        // are null, so the wizard never gets one without the other.
        if (documents::dmC)
            warehouse::ShowLUzavPruvForm(*documents::dmC, invoicing::dmS,
                                         invoicing::dmS ? &reports::ReportWorkDatabase() : nullptr);
    });
    // The flag is passed on to the wizard together with a callback that closes the program's main
    // window. The callback looks up fmMain when it runs, because the wizard may finish after the
    // window is gone.
    main.SetBackupWizardOpener([](bool closeAfter) {
        admin::OpenBackupWizard(closeAfter, [] {
            if (fmMain)
                fmMain->CloseAfterBackup();
        });
    });
}

// Clears by registering an empty function under the same name or by assigning an empty structure.
// When a service is added to InstallModuleServices whose callback depends on objects that end with
// the program's windows or data modules, its counterpart belongs here.
void UninstallModuleServices()
{
    RegisterFormDispatcher(TFormModule::Company, {});
    RegisterFormDispatcher(TFormModule::LedgerRegisters, {});
    assets::UnregisterAssetsFormsCommands();
    office::UnregisterOfficeFormsCommands();
    office::UnregisterOfficeKFormsCommands();
    forms_official::UnregisterTskpFormsCommands();
    forms_official::SetTskpMainLink({});
    forms_official::RemovePayrollFormWindows();
    forms_official::UnregisterVatReturnWizardCommands();
    payroll::UnregisterPayrollFormsCommands();
    office::SetGPoplatniciHost({});
    ledger::TdmL::SetSelectDoklRadaHandler({});
    warehouse::SetSkladPickers(nullptr);
    ledger::SetZauctovaniRules({});
    warehouse::SetYearEndMaintenance({});
    SetFormColorDialog({});
    SetMsgColorsDialog({});
    SetFirmaVatPlacesProvider({});
    // Releases the host that was constructed with a reference to the main window, unlike the
    // callbacks, which find the window through fmMain.
    company::SetProgramSettingsHost(nullptr);
    // Assigning an empty environment resets its members together, including the two
    // client-management callbacks that were set later than the rest.
    company::FirmaEnvironment() = {};
    SetReportWarningsSource({});
    // Here only the four callbacks set by InstallModuleServices are emptied, one by one; other
    // members of this environment keep their values. A further callback set there therefore needs
    // its own line here.
    admin::TUdrzbaEnvironment& env = admin::UdrzbaEnvironment();
    env.OpenFirmaById = {};
    env.OpenFirmaId = {};
    env.CloseFirma = {};
    env.ReportWarnings = {};
    admin::SetZalohyHost({});
    documents::forms::UnregisterDocumentFormsServices();
    warehouse::forms::UnregisterWarehouseFormsServices();
    warehouse::forms::UnregisterCenikFormServices();
    warehouse::forms::UnregisterSParamPage();
    warehouse::registers::UnregisterWarehouseRegisters();
    RegisterMainCommand(QStringLiteral("miPruvodceA"), {});
    RegisterMainCommand(QStringLiteral("miLUzaverkaDat"), {});
    exchange::forms::ImportWizardEnvironment() = {};
    for (const char* command :
         {"miSImportPelorn71xJUPU", "miSImportPelorn2KJUDU21x", "miSImportPelornDos", "miSImportVorm"})
        RegisterMainCommand(QString::fromLatin1(command), {});
    invoicing::forms::UnregisterInvoicingFormsServices();
}

}  // namespace pelorn::shell
