#include "shell/QStartUp.h"

#include "admin/forms/QAdminCommands.h"
#include "admin/forms/QFLogon.h"
#include "admin/forms/QFUpdate.h"
#include "admin/update/QGUpdCatalog.h"
#include "admin/update/QGUpdStartup.h"
#include "data/tables/MakeTables.h"
#include "data/DataModG.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "documents/forms/QCFormServices.h"
#include "invoicing/forms/QSFormServices.h"
#include "office/forms/EGKalendar.h"
#include "office/forms/QKFormsCommands.h"
#include "office/forms/QOfficeFormsCommands.h"
#include "payroll/forms/QMFormsCommands.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "data/QGShippedRegisters.h"
#include "exchange/conversion/QCnvProgramData.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FVerInfo.h"
#include "foundation/QGGenUtils.h"
#include "foundation/forms/FMsgBoxesQt.h"
#include "foundation/forms/FScreenInfo.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Storage.h"
#include "shell/QFMain.h"
#include "shell/QStartUpModules.h"
#include "framework/ELsysMsg.h"
#include "assets/data/DataModJ.h"
#include "assets/forms/QJFormCommands.h"
#include "documents/data/DataModC.h"
#include "ledger/data/DataModL.h"
#include "invoicing/data/DataModS.h"
#include "office/data/DataModK.h"
#include "payroll/data/DataModM.h"
#include "shell/QReferenceDb.h"
#include "framework/QFUvodni.h"
#include "framework/QFormServices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTranslator>

namespace pelorn::shell {

namespace {

const QString kStartUp = QStringLiteral("StartUp");

// The refusal texts of the data connection.
QString CannotStartText(const QString& configFile, const QString& message)
{
    return QStringLiteral("Program nelze spustit.\nNastavení programu je uloženo v %1\n\n%2").arg(configFile, message);
}

QString EngineLibrariesText(const QString& message)
{
    return QStringLiteral(
               "Program nelze spustit.\n\nNastala chyba při otevírání databáze programu. "
               "Doporučujeme znovu\nnainstalovat program. Instalační balíček naleznete "
               "na internetu na stránkách ") +
           data::TBoPrgParam::MakerWebAddress() + QStringLiteral(".\n\n%1").arg(message);
}

QString DataNotFoundText(const QString& dataDir)
{
    return QStringLiteral(
               "Nebyla nalezena data programu %1.\n\nDoporučujeme nejprve zajistit dostupnost dat a poté "
               "program spustit znovu.\nPokud program přesto spustíte, budou použita lokální data "
               "programu \na nebude dostupný původní seznam firem.\n\nChcete program ukončit a zajistit "
               "nejprve dostupnost složky s daty?")
        .arg(dataDir);
}

QString AbnormalEndText(const QString& when)
{
    return QStringLiteral(
               "Program byl nestandardně ukončen.\nDatum posledního spuštění: %1\nDoporučujeme provést "
               "kontrolu dat.\nChcete spustit program na kontrolu a opravu dat?\n\nAno - spustí program na "
               "kontrolu a opravu dat\nNe - spustí program bez kontroly dat\nStorno - ukončí se")
        .arg(when);
}

QString NoPrinterText()
{
    return QStringLiteral(
        "V systému není nainstalovaná tiskárna.\nTisk na tiskárnu proto není dostupný; náhled "
        "tisku a uložení do PDF fungují.");
}

void StepIt(QProgressBar* bar)
{
    if (bar)
        bar->setValue(std::min(bar->value() + 1, bar->maximum()));
    // The start-up runs before the message loop: without this the splash
    // and the main window would stay unpainted (a black or frozen screen)
    // until the first start's reference build is over. Input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Brackets a named start-up step (the time measurement records nothing).
class TTimed {
public:
    explicit TTimed(QString label) : m_label(std::move(label)) { TimeMeasure().Start(m_label); }
    ~TTimed() { TimeMeasure().Stop(m_label); }
    TTimed(const TTimed&) = delete;
    TTimed& operator=(const TTimed&) = delete;

private:
    QString m_label;
};

// Keeps MenuUpdateSuspended off for a scope and puts the value back.
class TMenusLive {
public:
    TMenusLive() : m_was(MenuUpdateSuspended) { MenuUpdateSuspended = false; }
    ~TMenusLive() { MenuUpdateSuspended = m_was; }
    TMenusLive(const TMenusLive&) = delete;
    TMenusLive& operator=(const TMenusLive&) = delete;

private:
    bool m_was;
};

}  // namespace

QString ProgramTitle() { return data::TBoPrgParam::ProductName(); }

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1f, 0x4e, 0x8c));
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font(QStringLiteral("Sans"));
        font.setBold(true);
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("P"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void InstallProgramServices()
{
    QGuiApplication::setWindowIcon(ProgramIcon());
    InstallWindowLibraryTexts();
    InstallWindowMessageServices();
    data::TDisplayHooks hooks;
    hooks.ColorDepth = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->depth() : 0;
    };
    data::SetDisplayHooks(std::move(hooks));
}

bool InstallWindowLibraryTexts()
{
    // The window library's own texts (an edit's context menu, the standard
    // buttons of its dialogs) in Czech: once a program, from the library's
    // translations folder.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QLocale(QLocale::Czech, QLocale::CzechRepublic), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

TStartUp::TStartUp() = default;

TStartUp::~TStartUp()
{
    if (m_splash)
        FreeForm(m_splash.release());
    FreeMainWindow();
    FreeDataModules();
}

QProgressBar* TStartUp::SplashProgress() const { return m_splash ? m_splash->Progress() : nullptr; }

int TStartUp::Execute()
{
    try {
        Start();
        Run();
        Shutdown();
    } catch (const std::exception& e) {
        // An error no step reports itself (a reference database that cannot
        // be built, a data module that fails): shown once, then the run
        // ends. The marker stays set, so the next start offers the data
        // check; this instance's folders are removed all the same.
        MsgBoxError(QString(), ErrorText(e));
        AbortAfterError();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Start-up

TStartUpResult TStartUp::Start()
{
    // Menus stay as they are until the start-up is over; captionless
    // boxes show the program's title.
    MenuUpdateSuspended = true;
    QCoreApplication::setApplicationName(ProgramTitle());

    if (!CheckDisplay() || !LoadConfiguration() || !CheckAbnormalEnd() || !CheckEngineInstallation() ||
        !ConnectProgramData())
        return m_result = TStartUpResult::Refused;
    if (!CheckDiskSpace()) {
        RefuseAfterConnect();
        return m_result = TStartUpResult::Refused;
    }
    CheckPrinters();
    if (!CreateDataModulesAndMainWindow()) {
        RefuseAfterConnect();
        return m_result = TStartUpResult::Refused;
    }
    // The engine settings; a change that needs a new start ends the run
    // before the message loop.
    if (data::PrgParam->CheckBdeConfig(true))
        m_terminate = true;
    return m_result =
               (data::CurrentUser && data::CurrentUser->LoggedOn()) ? TStartUpResult::LoggedOn : TStartUpResult::NoUser;
}

bool TStartUp::CheckDisplay()
{
    // At least 256 colours; the check shows its own message.
    return data::PrgParam->CheckColorDepth();
}

bool TStartUp::LoadConfiguration()
{
    // The configuration files.
    try {
        data::PrgParam->Load();
        return true;
    } catch (const std::exception& e) {
        MsgBoxError(QString(), CannotStartText(data::PrgParam->ConfigFileName(), ErrorText(e)));
        return false;
    }
}

bool TStartUp::CheckAbnormalEnd()
{
    // Only the first instance asks: a running one keeps the marker set.
    if (!IsOnlyInstance() || !data::PrgParam->IsStartedMarkerSet())
        return true;
    const int answer =
        MsgBoxWarning(ProgramTitle(), AbnormalEndText(data::PrgParam->ReadStartedMarker()), MB_YESNOCANCEL);
    if (answer == IDCANCEL)
        return false;
    // The check and repair of the data is the program's own data
    // maintenance: this start goes on and opens it once a user is logged on.
    m_repairAsked = answer == IDYES;
    return true;
}

bool TStartUp::RepairPending() const { return m_repairAsked && !m_repairDone; }

void TStartUp::ClearMarkerUnlessRepairPending()
{
    // The data of an abnormally ended run stay unchecked until the
    // maintenance asked for has run: the next start asks again.
    if (!RepairPending())
        data::PrgParam->ClearStartedMarker();
    m_markerSet = false;
}

void TStartUp::RunAskedRepair()
{
    if (!m_repairAsked || m_repairDone || m_terminate)
        return;
    try {
        m_repairDone = admin::OpenDataMaintenance();
    } catch (const std::exception& e) {
        // A maintenance that fails is told; the marker stays for the next start.
        MsgBoxError(QString(), ErrorText(e));
    }
}

bool TStartUp::CheckEngineInstallation()
{
    // The engine is part of the program; what it needs of the machine is
    // its own folder (the program data folder with the configuration file
    // and the local tables): present, writable and not in the temporary
    // folder, whose contents the system may delete at any time.
    try {
        const QString configFile = data::PrgParam->ConfigFileName();
        if (!QFileInfo(configFile).isFile()) {
            MsgBoxError(QString(),
                        QStringLiteral("Program nelze spustit.\n\nKonfigurační soubor programu nebyl nalezen.\n%1")
                            .arg(QDir::toNativeSeparators(configFile)));
            return false;
        }
        const QString folder = QFileInfo(configFile).absolutePath();
        if (!IsDirWritable(folder)) {
            MsgBoxError(
                QString(),
                QStringLiteral("Program nelze spustit.\n\nNelze zapisovat do složky s nastavením a daty programu.\n%1")
                    .arg(QDir::toNativeSeparators(folder)));
            return false;
        }
        const QString temp = GetTempDir();
        const QString longFolder = QFileInfo(folder).canonicalFilePath();
        const QString longTemp = QFileInfo(temp).canonicalFilePath();
        if (SamePath(longFolder, longTemp) || IsPathWithin(longFolder, longTemp)) {
            MsgBoxError(QString(),
                        QStringLiteral("Program nelze spustit.\n\nSložka s nastavením a daty programu leží v dočasné "
                                       "složce, jejíž obsah systém maže.\nSložka programu: %1\nDočasná složka: %2\n\n"
                                       "Nastavte složku dat programu mimo dočasnou složku (proměnná XDG_DATA_HOME "
                                       "nebo nastavení programu).")
                            .arg(QDir::toNativeSeparators(longFolder), QDir::toNativeSeparators(longTemp)));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QStringLiteral("Program nelze spustit.\nNastala chyba:\n%1").arg(ErrorText(e)));
        return false;
    }
}

bool TStartUp::ConnectProgramData()
{
    // The marker first: a run that ends abnormally from here on is asked
    // about at the next start.
    data::TBoPrgParam& prg = *data::PrgParam;
    bool dataError = false;
    prg.SetStartedMarker();
    m_markerSet = true;
    auto connect = [&prg] {
        prg.ConnectData(false);
        QString versionError;
        if (!prg.CheckDataVersion(versionError))
            throw data::EProgramDataError(versionError);
    };
    try {
        connect();
    } catch (const db::EngineError& e) {
        dataError = true;
        if (e.code() == db::EngineErrorCode::Internal) {
            MsgBoxError(QString(), EngineLibrariesText(e.message()));
        } else if (SamePath(prg.DataDir(), data::ProgramDir())) {
            MsgBoxError(QString(), CannotStartText(prg.ConfigFileName(), e.message()));
        } else if (MsgBoxError(QString(), DataNotFoundText(prg.DataDir()), MB_YESNO) == IDNO) {
            // The local program data for this run only: the configured
            // shared folder is kept for the configuration file.
            m_configuredDataDir = prg.NetFileDirValue();
            prg.SetDataDir(data::ProgramDir());
            try {
                connect();
                dataError = false;
            } catch (const std::exception& again) {
                MsgBoxError(QString(), CannotStartText(prg.ConfigFileName(), ErrorText(again)));
            }
        }
    } catch (const std::exception& e) {
        dataError = true;
        MsgBoxError(QString(), CannotStartText(prg.ConfigFileName(), ErrorText(e)));
    }
    m_dataConnected = true;
    if (dataError) {
        RefuseAfterConnect();
        return false;
    }
    return true;
}

bool TStartUp::CheckDiskSpace()
{
    // Work space for this instance, and room in the shared data folder.
    const QString privateDir = data::PrgParam->PrivateDir();
    if (!CheckFreeDiskSpace(privateDir, 30, true, true))
        return false;
    const QString netDir = data::PrgParam->NetFileDir();
    if (!SamePath(netDir, privateDir) && !CheckFreeDiskSpace(netDir, 5, true, true))
        return false;
    return true;
}

void TStartUp::CheckPrinters()
{
    // Printing is not needed to start, and preview and PDF need no printer:
    // a missing printer is told once per station, not at every start.
    const bool installed = m_printerCheck ? m_printerCheck() : IsPrinterInstalled();
    TExIniFile ini(data::PrgParam->ConfigFileName());
    const QString section = QStringLiteral("Tisk");
    const QString told = QStringLiteral("OznamenoBezTiskarny");
    if (installed) {
        if (ini.ReadBool(section, told, false)) {
            ini.DeleteKey(section, told);
            ini.UpdateFile();
        }
        return;
    }
    if (ini.ReadBool(section, told, false))
        return;
    MsgBoxInfo(QStringLiteral("PELORN"), NoPrinterText());
    ini.WriteBool(section, told, true);
    ini.UpdateFile();
}

bool TStartUp::CreateDataModulesAndMainWindow()
{
    // The splash shows the progress of the data modules, the main window
    // and the logon; it goes in every case, also after an error.
    m_splash.reset(CreateForm<TfmUvodni>());
    TTimed total(QStringLiteral("Datamoduly celkem"));
    TWaitCursorScope wait;
    struct SplashEnd {
        TStartUp& self;
        ~SplashEnd()
        {
            if (!self.m_splash)
                return;
            if (self.m_onSplashDone)
                self.m_onSplashDone(*self.m_splash->Progress());
            FreeForm(self.m_splash.release());
        }
    } splashEnd{*this};

    QProgressBar* bar = m_splash->Progress();
    bar->setRange(0, TfmUvodni::kStartupSteps);
    bar->setValue(0);
    m_splash->show();
    m_splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QDir().mkpath(data::PrgParam->ExportsDir());
    if (!QFileInfo(data::GDataImageDir()).isDir())
        BuildReferenceDatabase(bar);

    {
        TTimed timed(QStringLiteral("dmG"));
        QString errorText;
        if (!CreateGeneralDataModule(errorText)) {
            MsgBoxError(QString(), CannotStartText(data::PrgParam->ConfigFileName(), errorText));
            return false;
        }
        StepIt(bar);
    }
    {
        TTimed timed(QStringLiteral("dmLsys"));
        m_dmLsys = std::make_unique<data::TdmLsys>();
        data::dmLsys = m_dmLsys.get();
        StepIt(bar);
    }
    {
        TTimed timed(QStringLiteral("dmL"));
        m_dmL = std::make_unique<ledger::TdmL>();
    }
    {
        TTimed timed(QStringLiteral("dmC"));
        m_dmC = std::make_unique<documents::TdmC>();
        data::TModuleDataModules modules;
        modules.Lsys = m_dmLsys.get();
        modules.L = m_dmL.get();
        modules.C = m_dmC.get();
        m_dmG->SetModules(modules);
    }
    {
        TTimed timed(QStringLiteral("dmJ"));
        m_dmJ = std::make_unique<assets::TdmJ>(*m_dmL);
        data::TModuleDataModules modules = m_dmG->Modules();
        modules.J = m_dmJ.get();
        m_dmG->SetModules(modules);
    }
    {
        TTimed timed(QStringLiteral("dmS"));
        m_dmS = std::make_unique<invoicing::TdmS>(*m_dmL);
        data::TModuleDataModules modules = m_dmG->Modules();
        modules.S = m_dmS.get();
        m_dmG->SetModules(modules);
    }
    {
        TTimed timed(QStringLiteral("dmM"));
        m_dmM = std::make_unique<payroll::TdmM>(*m_dmL);
        data::TModuleDataModules modules = m_dmG->Modules();
        modules.M = m_dmM.get();
        m_dmG->SetModules(modules);
    }
    {
        TTimed timed(QStringLiteral("dmK"));
        m_dmK = std::make_unique<office::TdmK>(*m_dmL);
        data::TModuleDataModules modules = m_dmG->Modules();
        modules.K = m_dmK.get();
        m_dmG->SetModules(modules);
    }
    m_dmG->ApplyDisplayLabels(*m_dmG);
    StepIt(bar);

    {
        TTimed timed(QStringLiteral("fmMain"));
        m_main = CreateForm<TfmMain>();
        fmMain = m_main;
        InstallModuleServices(*m_main);
        m_main->show();
        m_splash->raise();
        StepIt(bar);
    }

    // The stay-on-top splash would cover the logon window; it steps aside
    // while the user is asked.
    const bool asks = data::LogonRequired();
    if (asks)
        m_splash->hide();
    RunLogon();
    if (asks) {
        m_splash->show();
        m_splash->raise();
    }
    if (data::CurrentUser->LoggedOn()) {
        TExIniFile ini(data::CurrentUser->GetIniFileName());
        m_main->UpdateCaption();
        // The first start after an installed update: the administrator gets
        // the rights of the agendas it added.
        if (data::PrgParam)
            admin::AfterProgramUpdate(admin::TUpdateFolders::FromPrgParam(), data::PrgParam->VersionText3(),
                                      [] { return exchange::conversion::GrantUpdateRights(); });
        OpenLastFirma(ini);
        {
            TMenusLive live;
            m_main->LoadToolbarLayout();
            data::CurrentUser->DoChange();
        }
        StepIt(bar);
    }
    bar->setValue(bar->maximum());
    return true;
}

bool TStartUp::OpenProgramLocalData(QString& errorText)
{
    // The local part of the program data (the code lists of this station).
    // A new station gets its tables from the structures and the registers
    // the program carries; existing tables are left as they are.
    try {
        m_programLocal = std::make_unique<db::Database>(QStringLiteral("PelornGL"));
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        m_programLocal->setOptions(options);
        m_programLocal->setPath(db::storageFile(db::StoragePart::ProgramLocal, data::ProgramDataDir()));
        m_programLocal->open();
        bool missing = false;
        for (const db::TableDef& def : tables::TablesG1())
            if (!m_programLocal->tableExists(def.name)) {
                missing = true;
                break;
            }
        if (missing) {
            QStringList failures;
            if (!tables::MakeTablesG1(*m_programLocal, {}, &failures)) {
                errorText = failures.join(QLatin1Char('\n'));
                return false;
            }
            data::LoadShippedRegisters(*m_programLocal, data::ProgramSharedDatabase());
        } else {
            data::LoadShippedDescriptions(*m_programLocal);
        }
        return true;
    } catch (const std::exception& e) {
        errorText = ErrorText(e);
        return false;
    }
}

bool TStartUp::CreateGeneralDataModule(QString& errorText)
{
    if (!OpenProgramLocalData(errorText))
        return false;
    data::CreateCheckLists();
    m_checkLists = true;
    m_dmG = std::make_unique<data::TdmG>();
    data::dmG = m_dmG.get();
    return m_dmG->dmGCreate(m_programLocal.get(), &data::ProgramSharedDatabase(), errorText);
}

void TStartUp::RunLogon()
{
    // The window asks unless a test answers in its place.
    if (m_logonPrompt) {
        data::TLogonPrompt* previous = data::SetLogonPrompt(m_logonPrompt);
        data::LogOnUser(data::kLogonOrdinary, QString());
        data::SetLogonPrompt(previous);
    } else {
        admin::LogOnUser(data::kLogonOrdinary, QString(), m_main);
    }
}

void TStartUp::OpenLastFirma(TExIniFile& ini)
{
    // The company of the last run, when this station still works with it;
    // the switch reports its own failure in an error box.
    std::unique_ptr<data::TBoFirma> firma =
        data::TdmG::FindFirma(ini.ReadInteger(kStartUp, QStringLiteral("FirmaId"), -1));
    if (firma && !firma->IsConnectedOnStation())
        firma.reset();
    if (firma)
        OpenFirma(std::move(firma), false);
}

// ---------------------------------------------------------------------------
// Run

void TStartUp::Run()
{
    if (m_result == TStartUpResult::Refused)
        return;
    if (m_result == TStartUpResult::NoUser) {
        // Nobody logged on: no window is restored and the loop does not run.
        FreeMainWindow();
        return;
    }
    // The data maintenance asked for at the abnormal-end question, on
    // closed data windows; then the windows of the last run (the menus
    // keep still meanwhile) and the message loop.
    RunAskedRepair();
    RestoreLastWindows();
    // A day with a reminder opens the calendar on it.
    office::ShowCalendarReminders(QDate::currentDate());
    MenuUpdateSuspended = false;
    m_main->RestoreApplication();
    m_main->UpdateAllMenus();
    m_main->ApplyConfirmOptions();
    QCoreApplication::setApplicationName(ProgramTitle());
    m_main->OfferOpenFirma();
    admin::PrepareUpdateAtStart();
    admin::RunStartupUpdateCheck();
    if (!m_terminate) {
        if (m_messageLoop)
            m_messageLoop();
        else
            QApplication::exec();
    }
    CloseFirma();
    FreeMainWindow();
}

void TStartUp::RestoreLastWindows()
{
    TExIniFile ini(data::CurrentUser->GetIniFileName());
    // The windows of the program itself first, each made by the module that
    // owns its class (a module not in this program has no dispatcher, and
    // its windows stay closed); the module settings come between them and
    // the windows that need a company.
    RestoreRecordedForms(ini, {"TfmGrMapa", "TfmFirmy", "TfmUzivatele", "TfmSestavy"}, false);
    m_dmG->ReadSettingsAll(ini);
    RestoreRecordedForms(ini, {"TfmFirmaNastaveni", "TfmKTiskopisy"}, true);
    ledger::ReopenLFormsAtStartUp(ini);
    documents::forms::ReopenCFormsAtStartUp(ini);
    invoicing::forms::ReopenSFormsAtStartUp(ini);
    assets::RestoreJForms(ini);
    payroll::RestoreMForms(ini);
    office::RestoreKFormsAtStartUp(ini);
    office::RestoreGStartupForms(ini);
    RestoreRecordedForms(ini, {"TfmViewAdm"}, true);
    RestoreLsysMsgForm(ini);
    ActivateRecordedWindow(ini.ReadString(kStartUp, QStringLiteral("Active"), QString()));
}

void TStartUp::RestoreRecordedForms(const TExIniFile& ini, std::initializer_list<const char*> classNames,
                                    bool onlyWithCompany)
{
    for (const char* name : classNames) {
        const QString className = QString::fromLatin1(name);
        QPointer<TfmAbs> form;
        try {
            RestoreStartupForm(ini, className, form, onlyWithCompany,
                               [&className] { return FindModuleFormByClassName(className, true); });
        } catch (const std::exception& e) {
            // One window that cannot be made costs only itself.
            MsgBoxError(QString(), ErrorText(e));
        }
    }
}

void TStartUp::ActivateRecordedWindow(const QString& className)
{
    if (className.isEmpty())
        return;
    for (TfmAbs* form : m_main->AbsForms()) {
        if (FormClassName(form) != className)
            continue;
        if (form->WindowStateCode() == 0)
            form->ShowAndActivate();
        return;
    }
}

// ---------------------------------------------------------------------------
// Shutdown

void TStartUp::Shutdown()
{
    if (!m_dataConnected || m_shutdownDone)
        return;
    m_shutdownDone = true;
    FreeMainWindow();
    // The temporary report files of this instance.
    DeleteFilesByMask(data::PrgParam->PrivateDir(), QStringLiteral("QRP*.tmp"));
    // The station's session ends with the logoff.
    if (data::CurrentUser)
        data::CurrentUser->SetLoggedOn(false);
    FreeDataModules();
    // The normal end: marker emptied (unless the data maintenance asked
    // for has not run), instance folders removed, configuration saved.
    ClearMarkerUnlessRepairPending();
    EndConnection();
    try {
        data::PrgParam->Save();
        KeepConfiguredDataDir();
    } catch (const std::exception& e) {
        MsgBoxError(QString(), ErrorText(e));
    }
}

void TStartUp::KeepConfiguredDataDir()
{
    // After a run on the local data the configuration names the shared
    // folder it named before; nothing is written into that folder, which
    // may still be out of reach (writing there would make an empty folder
    // that the next start takes for the shared data).
    if (m_configuredDataDir.isEmpty())
        return;
    const QString configured = m_configuredDataDir;
    m_configuredDataDir.clear();
    data::PrgParam->SetNetFileDir(configured);
    TExIniFile ini(data::PrgParam->ConfigFileName());
    ini.WriteString(QStringLiteral("DataConnect"), QStringLiteral("NetFileDir"), configured);
    ini.UpdateFile();
}

void TStartUp::RefuseAfterConnect()
{
    // A start refused after the marker was written ended normally: nothing
    // to check at the next start. This instance's folders go with it.
    FreeMainWindow();
    if (data::CurrentUser)
        data::CurrentUser->SetLoggedOn(false);
    FreeDataModules();
    if (m_markerSet)
        ClearMarkerUnlessRepairPending();
    EndConnection();
    if (!m_configuredDataDir.isEmpty()) {
        data::PrgParam->SetNetFileDir(m_configuredDataDir);
        m_configuredDataDir.clear();
    }
    m_shutdownDone = true;
}

void TStartUp::AbortAfterError()
{
    if (m_splash)
        FreeForm(m_splash.release());
    FreeMainWindow();
    if (data::CurrentUser)
        data::CurrentUser->SetLoggedOn(false);
    FreeDataModules();
    if (m_dataConnected && !m_shutdownDone)
        EndConnection();
    m_shutdownDone = true;
}

void TStartUp::EndConnection()
{
    try {
        data::PrgParam->DisconnectData();
    } catch (const std::exception& e) {
        MsgBoxError(QString(), ErrorText(e));
    }
    // Other instances of this station keep their folders in the work root;
    // it goes only when none is left.
    QDir().rmdir(data::WorkRootDir());
}

void TStartUp::FreeMainWindow()
{
    if (!m_main)
        return;
    TfmMain* main = m_main;
    m_main = nullptr;
    FreeForm(main);
    if (fmMain == main)
        fmMain = nullptr;
}

void TStartUp::FreeDataModules()
{
    UninstallModuleServices();
    if (m_dmK) {
        m_dmK->CloseData();
        m_dmK.reset();
        if (m_dmG) {
            data::TModuleDataModules modules = m_dmG->Modules();
            modules.K = nullptr;
            m_dmG->SetModules(modules);
        }
    }
    if (m_dmM) {
        m_dmM->CloseData();
        m_dmM.reset();
        if (m_dmG) {
            data::TModuleDataModules modules = m_dmG->Modules();
            modules.M = nullptr;
            m_dmG->SetModules(modules);
        }
    }
    if (m_dmS) {
        m_dmS->CloseData();
        m_dmS.reset();
        if (m_dmG) {
            data::TModuleDataModules modules = m_dmG->Modules();
            modules.S = nullptr;
            m_dmG->SetModules(modules);
        }
    }
    if (m_dmJ) {
        m_dmJ->CloseData();
        m_dmJ.reset();
        if (m_dmG) {
            data::TModuleDataModules modules = m_dmG->Modules();
            modules.J = nullptr;
            m_dmG->SetModules(modules);
        }
    }
    if (m_dmC) {
        m_dmC->CloseData();
        m_dmC.reset();
        if (m_dmG) {
            data::TModuleDataModules modules = m_dmG->Modules();
            modules.C = nullptr;
            m_dmG->SetModules(modules);
        }
    }
    if (m_dmL) {
        m_dmL->CloseData();
        m_dmL.reset();
        if (m_dmG)
            m_dmG->SetModules(data::TModuleDataModules{m_dmLsys.get()});
    }
    if (m_dmLsys) {
        m_dmLsys->CloseData();
        data::dmLsys = nullptr;
        m_dmLsys.reset();
    }
    if (m_dmG) {
        m_dmG->CloseData();
        m_dmG->dmGDestroy();
        data::dmG = nullptr;
        m_dmG.reset();
    }
    if (m_checkLists) {
        data::FreeCheckLists();
        m_checkLists = false;
    }
    m_programLocal.reset();
}

}  // namespace pelorn::shell
